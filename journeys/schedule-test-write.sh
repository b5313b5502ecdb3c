#!/usr/bin/env bash
# A backup task falls due while Test Write is on in the options (the
# schedule's burns follow them): the drive only goes through the burn, and
# the CD-R stays blank. The task is not done and not counted as the day's
# backup: though "Inform me" is off, a box names the task, its drive and
# the reason, and the user closes it with the keyboard; the schedule log
# says the same, Last Backup stays unwritten, and at the next start the
# task runs again.
# modes: openbox
source "$(dirname "$0")/lib.sh"
journey_begin
journey_add_drive E cd-r
journey_vdrive insert E cd-r >/dev/null

schedule_dir="$XDG_DATA_HOME/burner/Schedule"
log="$schedule_dir/Log.txt"
list="$schedule_dir/ScheduleList.ini"
mkdir -p "$XDG_CONFIG_HOME/burner" "$schedule_dir" "$HOME/nightly"
printf '[Burning]\r\nTestWrite=1\r\n' >"$XDG_CONFIG_HOME/burner/Option.ini"
head -c 300000 /dev/urandom >"$HOME/nightly/nightly.bin"
printf 'Nightly(%s*300,000()#)#\r\n' "$HOME/nightly" >"$schedule_dir/Nightly.tsk"
# Due today at any time: no dates (today), no time, never backed up.
printf '[Count]\r\nValue=1\r\n[Task]\r\nTask0=Nightly\r\n[Nightly]\r\nType=Data CD\r\nScheduling=Once\r\nTask File=%s\r\n' \
  "$schedule_dir/Nightly.tsk" >"$list"
schedule_log() { if [ -f "$log" ]; then tr -d '\r' <"$log" | tr '\n' ' '; fi; }
log_lines() { if [ -f "$log" ]; then grep -c -F -- "$1" "$log" || true; else echo 0; fi; }

# The task's end, said in a box that the user reads and closes.
task_box() {
  local box text
  box=$(JOURNEY_TIMEOUT=120 journey_window '^Information$')
  text=$(journey_box_text "$box")
  grep -q -F "The backup task \"Nightly\" wrote nothing on the drive " <<<"$text" && grep -q -F "Test Write" <<<"$text" ||
    journey_fail "the box does not say that Nightly wrote nothing because of Test Write: $text; the schedule log: $(schedule_log)"
  journey_shot "$1"
  journey_key_to "$box" "the task's box" Return
  journey_window_closed "$box" "the task's box"
}

journey_start_program -Schedule
journey_window '^1 Backup Tasks$' >/dev/null
task_box said
journey_assert "the schedule log calls the simulated burn a backup: $(schedule_log)" test "$(log_lines "Backup task done ")" = 0
journey_assert "the schedule log does not say why Nightly wrote nothing: $(schedule_log)" \
  grep -q -F "Backup task not written:$schedule_dir/Nightly.tsk " "$log"
journey_assert "the log line names no Test Write: $(schedule_log)" grep -q -F "Test Write" "$log"
journey_assert "the simulated burn was counted as the day's backup: $(tr -d '\r' <"$list" | tr '\n' ' ')" \
  bash -c "! grep -q 'Last Backup' '$list'"
journey_end_program
journey_vdrive show E >"$JOURNEY_OUT/disc.show"
grep -q '^Status: *blank' "$JOURNEY_OUT/disc.show" && grep -q '^Sessions: *0' "$JOURNEY_OUT/disc.show" ||
  journey_fail "the disc was written: $(cat "$JOURNEY_OUT/disc.show")"

# The next start runs it again.
journey_start_program -Schedule
journey_window '^1 Backup Tasks$' >/dev/null
task_box again
journey_assert "the next start did not run the task again: $(schedule_log)" \
  test "$(log_lines "Start backup task:$schedule_dir/Nightly.tsk ")/$(log_lines "Backup task not written:")" = 2/2
journey_pass
