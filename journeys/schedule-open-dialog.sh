#!/usr/bin/env bash
# A backup task never takes over a window the user is working in. The user
# opens a task file in the data window, opens the burn dialog and chooses a
# speed, and leaves it open before Start while a task falls due: the task
# waits, with one line in the schedule log naming the dialog, and the
# dialog stays as the user left it. The user's Start then burns the user's
# compilation whole; once that has ended, the task runs once in the same
# dialog, below the user's lines, which stay readable. The disc holds the
# user's folder as session 1 and the task's as session 2, read back by
# xorriso.
# modes: openbox
source "$(dirname "$0")/lib.sh"
journey_begin
journey_add_drive E cd-r
journey_vdrive insert E cd-r >/dev/null

schedule_dir="$XDG_DATA_HOME/burner/Schedule"
log="$schedule_dir/Log.txt"
mkdir -p "$XDG_CONFIG_HOME/burner" "$schedule_dir" "$HOME/mine" "$HOME/nightly"
printf '[General]\r\nAuto Eject_Burn Erase Done=0\r\n[Burning]\r\nCloseDisc=0\r\n' >"$XDG_CONFIG_HOME/burner/Option.ini"
head -c 400000 /dev/urandom >"$HOME/mine/photo.jpg"
echo "the user's own" >"$HOME/mine/notes.txt"
head -c 150000 /dev/urandom >"$HOME/nightly/nightly.bin"
mine_bytes=$(find "$HOME/mine" -type f -printf '%s\n' | awk '{ s += $1 } END { print s }')
printf 'My Disc(%s*%s()#)#\r\n' "$HOME/mine" "$(sed ':a;s/\B[0-9]\{3\}\>/,&/;ta' <<<"$mine_bytes")" >"$HOME/mine.tsk"
printf 'Nightly(%s*150,000()#)#\r\n' "$HOME/nightly" >"$schedule_dir/Nightly.tsk"
# The task falls due two or more minutes ahead, so that the dialog is open
# first.
journey_once_task_ahead "$schedule_dir/Nightly.tsk" "$schedule_dir/ScheduleList.ini"
journey_log "the task falls due at $due"
log_lines() { if [ -f "$log" ]; then grep -c -F -- "$1" "$log" || true; else echo 0; fi; }

journey_start_program
start=$(journey_start_page)
main=$(journey_open_data_window "$start")
journey_open_task "$main" mine
dialog=$(journey_open_burn_dialog "$main")
[ "$(journey_window_name "$dialog")" = 'Burn data disc' ] || journey_fail "Burn opened \"$(journey_window_name "$dialog")\""
journey_choose_item "$dialog" 215 302 1 # a speed
[ "$(date +%s)" -lt "$due_epoch" ] ||
  journey_fail "the dialog was open only after the task fell due at $due: the machine is slower than this journey allows"
journey_shot set-up "$dialog"
journey_settled_region "$dialog" 540x440+10+10 "$JOURNEY_OUT/set-up.png"

# The task falls due and waits for the dialog; nothing else happens.
waits_or_starts() { [ "$(log_lines "Backup task waits for ")" -gt 0 ] || [ "$(log_lines "Start backup task:")" -gt 0 ]; }
JOURNEY_TIMEOUT=$((due_epoch - $(date +%s) + 60)) journey_wait_for "the task to fall due" waits_or_starts
journey_assert "the task took the user's open dialog over: $(cat "$log")" \
  test "$(log_lines "Start backup task:")" = 0
journey_assert "the schedule log does not name the dialog the task waits for: $(cat "$log")" \
  test "$(log_lines "Backup task waits for the window \"Burn data disc\" that the user has open:$schedule_dir/Nightly.tsk ")" = 1
journey_assert "the dialog's title changed to \"$(journey_window_name "$dialog")\"" \
  test "$(journey_window_name "$dialog")" = 'Burn data disc'
journey_settled_region "$dialog" 540x440+10+10 "$JOURNEY_OUT/waiting.png"
journey_same_pictures "$JOURNEY_OUT/set-up.png" "$JOURNEY_OUT/waiting.png" ||
  journey_fail "the dialog changed while the task waited"

# The user's Start burns the user's compilation; then the task runs once.
journey_click "$dialog" 497 383
JOURNEY_TIMEOUT=180 journey_wait_for "the task to end" grep -q -F 'Backup task done ' "$log"
journey_shot task-ran "$dialog"
journey_assert "the schedule log does not say once that the task waited, started and ended: $(cat "$log")" \
  test "$(log_lines "Backup task waits for ")/$(log_lines "Start backup task:")/$(log_lines "Backup task done ")" = 1/1/1
text=$(journey_saved_log "$dialog" after-task)
user_done=$(grep -n 'Write/Burn CD(DVD) Process done$' <<<"$text" | head -1 | cut -d: -f1)
parting=$(grep -n 'A backup task starts here' <<<"$text" | head -1 | cut -d: -f1)
task_done=$(grep -n 'Write/Burn CD(DVD) Process done$' <<<"$text" | tail -1 | cut -d: -f1)
[ -n "$user_done" ] && [ -n "$parting" ] && [ "$user_done" -lt "$parting" ] && [ "$parting" -lt "$task_done" ] ||
  journey_fail "the dialog's log does not hold the user's burn above the task's: $text"
! grep -q 'with error' <<<"$text" || journey_fail "a burn ended with an error: $text"

journey_read_session E 1 "$JOURNEY_OUT/got-1"
[ "$(ls "$JOURNEY_OUT/got-1")" = mine ] || journey_fail "session 1 holds $(ls "$JOURNEY_OUT/got-1" | tr '\n' ' ')instead of mine"
diff -r "$HOME/mine" "$JOURNEY_OUT/got-1/mine" >"$JOURNEY_OUT/diff-1.txt" 2>&1 ||
  journey_fail "session 1 differs from the user's folder: $(head -5 "$JOURNEY_OUT/diff-1.txt")"
journey_read_session E 2 "$JOURNEY_OUT/got-2"
[ "$(ls "$JOURNEY_OUT/got-2")" = nightly ] || journey_fail "session 2 holds $(ls "$JOURNEY_OUT/got-2" | tr '\n' ' ')instead of nightly"
diff -r "$HOME/nightly" "$JOURNEY_OUT/got-2/nightly" >"$JOURNEY_OUT/diff-2.txt" 2>&1 ||
  journey_fail "session 2 differs from the task's folder: $(head -5 "$JOURNEY_OUT/diff-2.txt")"
grep -q '^Sessions: *2' "$JOURNEY_OUT/got-2.show" || journey_fail "drive E: $(cat "$JOURNEY_OUT/got-2.show")"
journey_pass
