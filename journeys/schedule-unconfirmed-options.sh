#!/usr/bin/env bash
# A backup task falls due while the user has the options window open on
# its schedule page and has changed it without pressing OK: "Inform me"
# ticked, and the schedule's drive set to F. The task follows the options
# the user confirmed: it asks nothing (nobody need be at the screen) and
# burns on E, which reads back as the task's folder; F stays blank. The
# options window stands as the user left it, and its Cancel (Escape)
# keeps the confirmed options in Option.ini.
# modes: openbox
source "$(dirname "$0")/lib.sh"
journey_begin
journey_add_drive E cd-r
journey_add_drive F cd-r
for letter in E F; do journey_vdrive insert "$letter" cd-r >/dev/null; done

schedule_dir="$XDG_DATA_HOME/burner/Schedule"
log="$schedule_dir/Log.txt"
options_file="$XDG_CONFIG_HOME/burner/Option.ini"
mkdir -p "$XDG_CONFIG_HOME/burner" "$schedule_dir" "$HOME/nightly"
drive_e='0:0:0,E: BURNER  VIRTUAL DVD-RW  1.00'
printf '[General]\r\nAuto Eject_Burn Erase Done=0\r\n[Schedule]\r\nDrive=%s\r\nInform_Task Done=0\r\n' "$drive_e" \
  >"$options_file"
head -c 200000 /dev/urandom >"$HOME/nightly/nightly.bin"
printf 'Nightly(%s*200,000()#)#\r\n' "$HOME/nightly" >"$schedule_dir/Nightly.tsk"
journey_once_task_ahead "$schedule_dir/Nightly.tsk" "$schedule_dir/ScheduleList.ini"
journey_log "Nightly falls due at $due"
schedule_log() { if [ -f "$log" ]; then tr -d '\r' <"$log" | tr '\n' ' '; fi; }

journey_start_program
start=$(journey_start_page)
journey_click_open "$start" 360 98 # Backup
schedule=$(journey_window '^Schedule a backup$')
journey_click_open "$schedule" 270 45 # Options, on the schedule page
opt=$(journey_window '^Option$')
[ "$(date +%s)" -lt "$due_epoch" ] || journey_fail "the task fell due before the options were open"
journey_click "$opt" 110 186 # "Inform me when the schedule task starts."
journey_choose_item "$opt" 260 132 1 # the drive list's second drive, F
journey_shot changed "$opt"

# The task falls due: no question stands in its way.
JOURNEY_TIMEOUT=$((due_epoch - $(date +%s) + 150)) journey_wait_for "the task to end" \
  grep -q -E "Backup task (done|not written)" "$log"
! journey_shown '^Information$' || journey_fail "a box waits for an answer: $(journey_box_text "$(journey_window '^Information$')")"
grep -q -F "Backup task done " "$log" || journey_fail "the task was not written: $(schedule_log)"
grep -q -F "Drive $drive_e" "$log" || journey_fail "the task did not burn on E: $(schedule_log)"
journey_assert "the task asked whether it may start" bash -c "! grep -q 'is going to start' '$JOURNEY_OUT/burner.log'"

# The options stand as the user left them; Cancel keeps the file.
journey_shown '^Option$' || journey_fail "the options window went away"
journey_shot after "$opt"
journey_key_to "$opt" "the options" Escape
journey_window_closed "$opt" "the options"
tr -d '\r' <"$options_file" >"$JOURNEY_OUT/Option.ini.after"
grep -q -x 'Inform_Task Done=0' "$JOURNEY_OUT/Option.ini.after" && grep -q -x -F "Drive=$drive_e" "$JOURNEY_OUT/Option.ini.after" ||
  journey_fail "Option.ini took what Cancel undid: $(tr '\n' ' ' <"$JOURNEY_OUT/Option.ini.after")"

f_show=$(journey_vdrive show F)
grep -q '^Sessions: *0' <<<"$f_show" || journey_fail "drive F was written: $f_show"
journey_read_session E last "$JOURNEY_OUT/got-E"
diff -r "$HOME/nightly" "$JOURNEY_OUT/got-E/nightly" >"$JOURNEY_OUT/diff-E.txt" 2>&1 ||
  journey_fail "drive E differs from the task's folder: $(head -5 "$JOURNEY_OUT/diff-E.txt")"
journey_pass
