#!/usr/bin/env bash
# A backup task falls due while the user has the burn dialog open, and
# waits for it. The schedule list then cannot be written (a folder stands
# where it was: a full disk or a read-only folder does the same) and the
# program gets SIGTERM. It ends with status 143 as after any SIGTERM, not
# by an abort: one line on stderr names the list and the day it could not
# keep, and the schedule log still holds the task's end line.
# modes: openbox
source "$(dirname "$0")/lib.sh"
journey_begin
journey_add_drive E cd-r
journey_vdrive insert E cd-r >/dev/null

schedule_dir="$XDG_DATA_HOME/burner/Schedule"
log="$schedule_dir/Log.txt"
list="$schedule_dir/ScheduleList.ini"
mkdir -p "$XDG_CONFIG_HOME/burner" "$schedule_dir" "$HOME/mine" "$HOME/nightly"
printf '[Schedule]\r\nRecord Log=1\r\n' >"$XDG_CONFIG_HOME/burner/Option.ini"
echo "the user's own" >"$HOME/mine/notes.txt"
echo "nightly" >"$HOME/nightly/nightly.txt"
printf 'My Disc(%s*15()#)#\r\n' "$HOME/mine" >"$HOME/mine.tsk"
printf 'Nightly(%s*8()#)#\r\n' "$HOME/nightly" >"$schedule_dir/Nightly.tsk"
# The task falls due two or more minutes ahead, so that the dialog is open
# first.
journey_once_task_ahead "$schedule_dir/Nightly.tsk" "$list"
journey_log "the task falls due at $due"
log_lines() { if [ -f "$log" ]; then grep -c -F -- "$1" "$log" || true; else echo 0; fi; }

journey_start_program
start=$(journey_start_page)
main=$(journey_open_data_window "$start")
journey_open_task "$main" mine
dialog=$(journey_open_burn_dialog "$main")
[ "$(date +%s)" -lt "$due_epoch" ] ||
  journey_fail "the dialog was open only after the task fell due at $due: the machine is slower than this journey allows"
JOURNEY_TIMEOUT=$((due_epoch - $(date +%s) + 60)) journey_wait_for "the task to wait for the dialog" \
  grep -q -F "Backup task waits for the window \"Burn data disc\" that the user has open:$schedule_dir/Nightly.tsk " "$log"

rm -f "$list"
mkdir "$list"
journey_signal_program TERM
JOURNEY_TIMEOUT=20 journey_wait_program_end
got=$(journey_program_status "$JOURNEY_PROGRAM_FILES")
[ "$got" = 143 ] || journey_fail "the program $(journey_program_how_ended), not with status 143$(journey_program_last_words)"
said='^burner: the schedule could not write "'"$list"'": the day on which the backup task "Nightly" fell due and was not made \('"$due_date"'\) was not kept \(.*\)\. The next start cannot say whether that day.s backup was made\.$'
[ "$(grep -c -E "$said" "$JOURNEY_OUT/burner.log" || true)" = 1 ] ||
  journey_fail "stderr does not say once what the list did not keep: $(grep -v '^input ' "$JOURNEY_OUT/burner.log" | tail -5)"
journey_assert "the schedule log does not end the waiting task once: $(cat "$log")" \
  test "$(log_lines "Backup task not written:$schedule_dir/Nightly.tsk ")" = 1
journey_assert "the task's end line does not say the program ended while it waited: $(cat "$log")" \
  grep -q -F "The program was ended while the task waited to run:" "$log"
journey_every_line_says_burner
journey_pass
