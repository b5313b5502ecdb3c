#!/usr/bin/env bash
# Two backup tasks, "First" and "Second", are set for the same minute on E:,
# which holds a blank CD-R; the burn options are left at their defaults, so
# the first burn closes the disc. The program waits in the tray ("-Schedule")
# and asks before each task starts ("Inform me"); the burn window is shown,
# and a drive that is not ready cancels the task. The user lets both start.
# First burns its folder and is done. Second finds the disc closed: a box
# names the task, the drive and why nothing was written, and the schedule
# log says "not written" for Second and holds one "done" alone. The disc
# holds First's folder alone, read back by xorriso.
# modes: openbox
source "$(dirname "$0")/lib.sh"
journey_begin
journey_add_drive E cd-r
journey_vdrive insert E cd-r >/dev/null

schedule_dir="$XDG_DATA_HOME/burner/Schedule"
log="$schedule_dir/Log.txt"
mkdir -p "$XDG_CONFIG_HOME/burner" "$schedule_dir" "$HOME/first" "$HOME/second"
printf '[General]\r\nAuto Eject_Burn Erase Done=0\r\n[Schedule]\r\nDiplay Window=1\r\nHide Window=0\r\nQuery=0\r\nCancel Task=1\r\nRecord Log=1\r\nInform_Task Done=1\r\n' \
  >"$XDG_CONFIG_HOME/burner/Option.ini"
head -c 200000 /dev/urandom >"$HOME/first/first.bin"
head -c 100000 /dev/urandom >"$HOME/second/second.bin"
printf 'First(%s*200,000()#)#\r\n' "$HOME/first" >"$schedule_dir/First.tsk"
printf 'Second(%s*100,000()#)#\r\n' "$HOME/second" >"$schedule_dir/Second.tsk"
# Both fall due at the same minute, one or more minutes ahead.
ahead=$JOURNEY_TIME_SCALE
[ "$(date +%S)" -lt 40 ] || ahead=$((ahead + 1))
journey_task_minute $(($(date +%s) + ahead * 60))
task_section() {
  printf '[%s]\r\nType=Data CD\r\nScheduling=Once\r\nTask File=%s\r\nBegin Date=%s\r\nUse Time=1\r\nTime=%s\r\nEqual=1\r\n' \
    "$1" "$schedule_dir/$1.tsk" "$due_date" "$due"
}
{
  printf '[Count]\r\nValue=2\r\n[Task]\r\nTask0=First\r\nTask1=Second\r\n'
  task_section First
  task_section Second
} >"$schedule_dir/ScheduleList.ini"
journey_log "both tasks fall due at $due"
schedule_log() { tr -d '\r' <"$log" | tr '\n' ' '; }
log_lines() { if [ -f "$log" ]; then grep -c -F -- "$1" "$log" || true; else echo 0; fi; }

journey_start_program -Schedule
journey_window '^2 Backup Tasks$' >/dev/null

# First asks, and the user lets it start.
first_box=$(JOURNEY_TIMEOUT=$((ahead * 60 + 120)) journey_window '^Information$')
text=$(journey_box_text "$first_box")
grep -q -F 'Data burning task "First" is going to start.' <<<"$text" ||
  journey_fail "instead of First's question: $text"
journey_key_to "$first_box" "First's question" Return
journey_window_closed "$first_box" "First's question"
JOURNEY_TIMEOUT=180 journey_wait_for "First to be done" grep -q -F "Backup task done " "$log"
journey_shot first-done

# Second waited for First's burn and asks now; the user lets it start.
second_box=$(JOURNEY_TIMEOUT=120 journey_window '^Information$')
text=$(journey_box_text "$second_box")
grep -q -F 'Data burning task "Second" is going to start.' <<<"$text" ||
  journey_fail "instead of Second's question: $text; the schedule log: $(schedule_log)"
before=$(journey_all_windows)
journey_key_to "$second_box" "Second's question" Return

# What became of Second: a box says that it wrote nothing, and why.
said=$(JOURNEY_TIMEOUT=120 journey_new_window "$before")
journey_shot second-said "$said"
text=$(journey_box_text "$said")
grep -q -F 'The backup task "Second" wrote nothing on the drive ' <<<"$text" && grep -q -F 'E:' <<<"$text" &&
  grep -q -i 'closed' <<<"$text" ||
  journey_fail "Second did not say that it wrote nothing on E: for its closed disc: $text; the schedule log: $(schedule_log)"
journey_key_to "$said" "Second's box" Return
journey_window_closed "$said" "Second's box"

journey_wait_for "Second's line in the schedule log" \
  grep -q -F "Backup task not written:$schedule_dir/Second.tsk " "$log"
journey_assert "the schedule log does not hold First's start, one done, and Second's start and end: $(schedule_log)" \
  test "$(log_lines "Start backup task:$schedule_dir/First.tsk ")/$(log_lines "Backup task done ")/$(log_lines "Start backup task:$schedule_dir/Second.tsk ")/$(log_lines "Backup task not written:")" = 1/1/1/1
journey_read_last_session E "$JOURNEY_OUT/got"
grep -q '^Sessions: *1' "$JOURNEY_OUT/got.show" || journey_fail "drive E: $(cat "$JOURNEY_OUT/got.show")"
[ "$(ls "$JOURNEY_OUT/got")" = first ] || journey_fail "drive E holds $(ls "$JOURNEY_OUT/got" | tr '\n' ' ')instead of first"
diff -r "$HOME/first" "$JOURNEY_OUT/got/first" >"$JOURNEY_OUT/diff.txt" 2>&1 ||
  journey_fail "the disc differs from First's folder: $(head -5 "$JOURNEY_OUT/diff.txt")"
journey_pass
