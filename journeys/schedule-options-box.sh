#!/usr/bin/env bash
# A start for the backup tasks (as at login, with "-Schedule") whose
# Option.ini holds a line that is no setting: the box that says so stands
# while a data task is due, the schedule's drive is F and "Inform me" is
# on. No task begins while the box stands (the schedule's timer would have
# ticked twice meanwhile). Once the box is answered the task asks whether
# it may start, naming F, and is written on F; E, the data window's drive,
# stays blank.
# modes: openbox
source "$(dirname "$0")/lib.sh"
journey_begin
journey_add_drive E cd-r
journey_add_drive F cd-r
for letter in E F; do journey_vdrive insert "$letter" cd-r >/dev/null; done

schedule_dir="$XDG_DATA_HOME/burner/Schedule"
log="$schedule_dir/Log.txt"
mkdir -p "$XDG_CONFIG_HOME/burner" "$schedule_dir" "$HOME/nightly"
# The drive list names a virtual recorder by its address, letter and name;
# the schedule finds its drive by letter and name too.
drive_f='0:1:0,F: BURNER  VIRTUAL DVD-RW  1.00'
{
  printf '[General]\r\nAuto Eject_Burn Erase Done=0\r\n'
  printf '[Schedule]\r\nDrive=%s\r\nInform_Task Done=1\r\n' "$drive_f"
  printf 'this line holds no setting\r\n'
} >"$XDG_CONFIG_HOME/burner/Option.ini"
head -c 200000 /dev/urandom >"$HOME/nightly/nightly.bin"
printf 'Nightly(%s*200,000()#)#\r\n' "$HOME/nightly" >"$schedule_dir/Nightly.tsk"
# Due today at any time: due at the start.
printf '[Count]\r\nValue=1\r\n[Task]\r\nTask0=Nightly\r\n[Nightly]\r\nType=Data CD\r\nScheduling=Once\r\nTask File=%s\r\nUse Time=0\r\nTime=N/A\r\nEqual=0\r\n' \
  "$schedule_dir/Nightly.tsk" >"$schedule_dir/ScheduleList.ini"
began() { grep -q '^input .* note schedule: the task "Nightly" begins' "$JOURNEY_OUT/burner.log"; }

journey_start_program -Schedule
box=$(journey_window '^Options$')
grep -q -F "could not be read" <<<"$(journey_box_text "$box")" ||
  journey_fail "the options' box says: $(journey_box_text "$box")"
# While the box stands, no task begins: looked at for two of the
# schedule's timer periods (ten seconds each).
journey_deadline quiet_until 25
while [ $SECONDS -lt "$quiet_until" ]; do
  journey_check_alive "the program while the options' box stood"
  ! began || journey_fail "the task began while the options' box stood: $(grep 'note schedule' "$JOURNEY_OUT/burner.log" | tail -3)"
  sleep 0.5
done
journey_shot options-box "$box"
journey_key_to "$box" "the options box" Return
journey_window_closed "$box" "the options box"

# Then the task asks, naming the user's drive F.
question=$(journey_window '^Information$')
text=$(journey_box_text "$question")
grep -q -F 'Data burning task "Nightly" is going to start.' <<<"$text" ||
  journey_fail "the task did not ask whether it may start: $text"
grep -q -F 'F: BURNER' <<<"$text" || journey_fail "the question does not name F: $text"
journey_shot question "$question"
journey_key_to "$question" "the start question" Return
journey_window_closed "$question" "the start question"
JOURNEY_TIMEOUT=180 journey_wait_for "the task to end" grep -q -E "Backup task (done|not written)" "$log"
grep -q "Backup task done .*Drive $drive_f" "$log" ||
  journey_fail "the task was not written on F: $(tr -d '\r' <"$log")"

# F holds the task's folder; E is blank.
e_show=$(journey_vdrive show E)
grep -q '^Sessions: *0' <<<"$e_show" || journey_fail "drive E was written: $e_show"
journey_read_session F last "$JOURNEY_OUT/got-F"
diff -r "$HOME/nightly" "$JOURNEY_OUT/got-F/nightly" >"$JOURNEY_OUT/diff-F.txt" 2>&1 ||
  journey_fail "drive F differs from the task's folder: $(head -5 "$JOURNEY_OUT/diff-F.txt")"
journey_pass
