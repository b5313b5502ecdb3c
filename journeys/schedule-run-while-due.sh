#!/usr/bin/env bash
# While the schedule's Run asks whether one backup task may start ("Inform
# me" is on), another task falls due and asks on top of it; the user lets
# that one burn, then answers Run's question with OK. Run's task does not
# start over the burn under way: a box says, naming it and its drive, that
# it cannot run while a data burn is running, and the schedule log holds the due task's start and end
# alone. The due task ends well, and its disc holds its folder alone, read
# back by xorriso.
# modes: openbox
source "$(dirname "$0")/lib.sh"
journey_begin
journey_add_drive E cd-r
journey_vdrive insert E cd-r >/dev/null
image=$(journey_drive_image E)
# The drive writes slowly: the due task's burn of some 6 MB goes on for
# about fifty seconds.
journey_drive_setting E write_timing 10000

schedule_dir="$XDG_DATA_HOME/burner/Schedule"
log="$schedule_dir/Log.txt"
mkdir -p "$XDG_CONFIG_HOME/burner" "$schedule_dir" "$HOME/manual" "$HOME/nightly"
printf '[General]\r\nAuto Eject_Burn Erase Done=0\r\n[Burning]\r\nCloseDisc=0\r\n[Schedule]\r\nInform_Task Done=1\r\n' \
  >"$XDG_CONFIG_HOME/burner/Option.ini"
head -c 300000 /dev/urandom >"$HOME/manual/manual.bin"
head -c 6000000 /dev/urandom >"$HOME/nightly/nightly.bin"
printf 'Manual(%s*300,000()#)#\r\n' "$HOME/manual" >"$schedule_dir/Manual.tsk"
printf 'Nightly(%s*6,000,000()#)#\r\n' "$HOME/nightly" >"$schedule_dir/Nightly.tsk"
# "Manual" is due only late at night, on the day after Nightly's, and is run
# by hand; "Nightly" falls due at or after a minute two or more minutes
# ahead (in a slower build the longer), so that the user has asked Run first.
ahead=$((1 + JOURNEY_TIME_SCALE))
[ "$(date +%S)" -lt 30 ] || ahead=$((ahead + 1))
journey_task_minute $(($(date +%s) + ahead * 60))
task_section() {
  printf '[%s]\r\nType=Data CD\r\nScheduling=Once\r\nTask File=%s\r\nBegin Date=%s\r\nUse Time=1\r\nTime=%s\r\nEqual=%s\r\n' \
    "$1" "$schedule_dir/$1.tsk" "$2" "$3" "$4"
}
{
  printf '[Count]\r\nValue=2\r\n[Task]\r\nTask0=Manual\r\nTask1=Nightly\r\n'
  task_section Manual "$(date -d "@$((due_epoch + 86400))" +%-m/%-d/%Y)" 23:59 1
  task_section Nightly "$due_date" "$due" 0
} >"$schedule_dir/ScheduleList.ini"
journey_log "Nightly falls due at $due"
# The schedule log as one line, to be named in a failure.
schedule_log() { tr -d '\r' <"$log" | tr '\n' ' '; }
log_lines() { if [ -f "$log" ]; then grep -c -F -- "$1" "$log" || true; else echo 0; fi; }

# A start for the tasks; the user opens the schedule from the tray's
# stand-in and runs Manual.
journey_start_program -Schedule
standin=$(journey_window '^2 Backup Tasks$')
journey_double_click "$standin" 20 20
schedule=$(journey_window '^Schedule a backup$')
journey_click "$schedule" 100 93 # Manual's row
journey_click "$schedule" 215 45 # Run
# The program's trace says when Run acts on the click: a click it never
# acted on is told from a Run that stood still before its box.
journey_click_taken
journey_wait_for "Run to act on the click" \
  grep -q "^input .* click on .*'Run' in 'Schedule a backup' \[" "$JOURNEY_OUT/burner.log"
# Every way Run ends says something, and the program's trace names the way
# it took ("note schedule: ..."): a Run that stands still is named by it.
run_said() { sed -n 's/^input *[0-9.]* note schedule: //p' "$JOURNEY_OUT/burner.log" | tr '\n' ';'; }
journey_deadline run_deadline
until [ -n "$(journey_windows '^Information$')" ]; do
  [ $SECONDS -lt "$run_deadline" ] ||
    journey_fail "Run showed no box; the program said of Run: $(run_said)"
  journey_between_looks "Run showed no box" $((run_deadline + 5))
done
run_box=$(journey_window '^Information$')
grep -q -F 'Data burning task "Manual" is going to start.' <<<"$(journey_box_text "$run_box")" ||
  journey_fail "Run did not ask about Manual: $(journey_box_text "$run_box")"
[ "$(date +%s)" -lt "$due_epoch" ] ||
  journey_fail "Run asked only after Nightly fell due at $due: the machine is slower than this journey allows"
journey_shot run-asks

# Nightly falls due and asks on top; the user lets it start.
before=$(journey_all_windows)
due_box=$(JOURNEY_TIMEOUT=$((due_epoch - $(date +%s) + 60)) journey_new_window "$before")
grep -q -F 'Data burning task "Nightly" is going to start.' <<<"$(journey_box_text "$due_box")" ||
  journey_fail "instead of Nightly's question: $(journey_box_text "$due_box")"
journey_shot two-questions
base=$(journey_image_mb "$image")
journey_key_to "$due_box" "Nightly's question" Return
journey_wait_for "Nightly to start" grep -q -F "Start backup task:$schedule_dir/Nightly.tsk " "$log"
journey_wait_for "Nightly's burn to write" journey_image_past_mb "$image" $((base + 1))
journey_assert "Run's question went while Nightly started" journey_window_shown "$run_box"
[ "$(log_lines "Backup task done ")" = 0 ] && [ "$(journey_image_mb "$image")" -lt $((base + 4)) ] ||
  journey_fail "Nightly's burn was nearly through ($(journey_image_mb "$image") MB) before Run's question could be answered: the machine is slower than this journey allows"

# OK to Run's question: Manual does not start over the burn.
before=$(journey_all_windows)
journey_key_to "$run_box" "Run's question" Return
manual_started() { [ "$(log_lines "Start backup task:$schedule_dir/Manual.tsk")" != 0 ]; }
box_or_start() { manual_started || [ -n "$(journey_new_windows "$before")" ]; }
journey_wait_for "a box, or Manual's start" box_or_start
journey_shot run-answered
! manual_started || journey_fail "Manual started while Nightly's burn ran: $(schedule_log)"
said=$(journey_new_window "$before")
text=$(journey_box_text "$said")
grep -q -F "The backup task \"Manual\" (drive 0:0:0,E: " <<<"$text" &&
  grep -q -F ") cannot run while a data burn is running. Please run it again once that has ended." <<<"$text" ||
  journey_fail "Run's task, answered after Nightly's burn began, did not say that it cannot run: $text; the schedule log: $(schedule_log)"
journey_key_to "$said" "the box" Return

JOURNEY_TIMEOUT=180 journey_wait_for "Nightly to end" grep -q -F "Backup task done " "$log"
journey_assert "the schedule log holds more than Nightly's start and end: $(schedule_log)" \
  test "$(log_lines "Start backup task:")/$(log_lines "Backup task done ")" = 1/1
journey_read_last_session E "$JOURNEY_OUT/got"
grep -q '^Sessions: *1' "$JOURNEY_OUT/got.show" || journey_fail "drive E: $(cat "$JOURNEY_OUT/got.show")"
diff -r "$HOME/nightly" "$JOURNEY_OUT/got/nightly" >"$JOURNEY_OUT/diff.txt" 2>&1 ||
  journey_fail "the disc differs from Nightly's folder: $(head -5 "$JOURNEY_OUT/diff.txt")"
journey_pass
