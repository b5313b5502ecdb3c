#!/usr/bin/env bash
# A start for the backup tasks (as at login, with "-Schedule") while the
# schedule log cannot be written (a folder stands where it was: a full
# disk or an immutable file does the same), and a task is due. Nobody is
# at the screen: the task's burn starts and ends with no key pressed and
# the disc reads back as the task's folder. A box names the log and what
# it did not keep without holding anything; the user closes it later with
# the keyboard, and the program ends with its own status.
# modes: openbox
source "$(dirname "$0")/lib.sh"
journey_begin
journey_add_drive E cd-r
journey_vdrive insert E cd-r >/dev/null

schedule_dir="$XDG_DATA_HOME/burner/Schedule"
log="$schedule_dir/Log.txt"
mkdir -p "$XDG_CONFIG_HOME/burner" "$schedule_dir" "$HOME/nightly" "$log"
printf '[General]\r\nAuto Eject_Burn Erase Done=0\r\n[Schedule]\r\nRecord Log=1\r\n' >"$XDG_CONFIG_HOME/burner/Option.ini"
head -c 200000 /dev/urandom >"$HOME/nightly/nightly.bin"
printf 'Nightly(%s*200,000()#)#\r\n' "$HOME/nightly" >"$schedule_dir/Nightly.tsk"
# Due today at any time: due at the start.
printf '[Count]\r\nValue=1\r\n[Task]\r\nTask0=Nightly\r\n[Nightly]\r\nType=Data CD\r\nScheduling=Once\r\nTask File=%s\r\nUse Time=0\r\nTime=N/A\r\nEqual=0\r\n' \
  "$schedule_dir/Nightly.tsk" >"$schedule_dir/ScheduleList.ini"
ended() { grep -q '^input .* note schedule: the task "Nightly" ends: Backup task done' "$JOURNEY_OUT/burner.log"; }

journey_start_program -Schedule
# No key is pressed, nothing clicked: the task's run ends on its own.
JOURNEY_TIMEOUT=120 journey_wait_for "the task to be written with nobody at the screen" ended
box=$(journey_window '^Schedule$')
text=$(journey_box_text "$box")
grep -q -F "The schedule could not write \"$log\"" <<<"$text" && grep -q -F "was not kept" <<<"$text" ||
  journey_fail "the box does not name the log and what it did not keep: $text"
grep -q -F "burner: the schedule could not write \"$log\"" "$JOURNEY_OUT/burner.log" ||
  journey_fail "stderr does not name the log: $(grep -v '^input ' "$JOURNEY_OUT/burner.log" | tail -5)"
journey_shot box "$box"
journey_key_to "$box" "the box naming the log" Return
journey_window_closed "$box" "the box naming the log"
journey_read_session E last "$JOURNEY_OUT/got-E"
diff -r "$HOME/nightly" "$JOURNEY_OUT/got-E/nightly" >"$JOURNEY_OUT/diff-E.txt" 2>&1 ||
  journey_fail "drive E differs from the task's folder: $(head -5 "$JOURNEY_OUT/diff-E.txt")"
journey_pass
