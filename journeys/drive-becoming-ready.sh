#!/usr/bin/env bash
# A data burn on a blank CD-R whose drive answers READ DISC INFORMATION with
# "becoming ready" (2/04/01) from the Start on, as a drive does for some
# seconds after a disc goes in. The burn waits for the drive, and the
# program stays alive meanwhile: its Abort, pressed five looks (three
# seconds) into the wait, is taken at once (read from the program's own
# input trace), long before the wait's 50 looks, and ends the wait and the
# burn there, the drive asked nothing more and the disc left blank
# (vdrive). Then the same wait with SIGTERM: the program
# ends within 20 s, with status 143, the disc still blank, and its line on
# stderr says the burn waited for the drive and was stopped there.
# modes: openbox
source "$(dirname "$0")/lib.sh"
JOURNEY_TIMEOUT=120
journey_begin
journey_add_drive E cd-r
image=$(journey_drive_image E)
"$JOURNEY_BIN/vdrive" insert "$image" cd-r >/dev/null
mkdir -p "$HOME/mine"
head -c 300000 /dev/urandom >"$HOME/mine/photo.jpg"
printf 'My Disc(%s*%s()#)#\r\n' "$HOME/mine" "300,000" >"$HOME/mine.tsk"

# The drive answers "becoming ready" far longer than any wait of the burn,
# from the Start on. A drive takes its faults when it is opened, so it is
# told to answer first the looks the program makes up to the open burn
# dialog (becoming_ready LOOKS): the data window's Burn looks at the disc
# once and says a drive not ready yet is not ready, and opens no dialog.
# A first start counts those looks.
looks=1000
becoming_ready() { journey_becoming_ready E 51 $looks "$1"; }
looks_left() { journey_drive_fault_left E count; }
answers_left() { journey_drive_fault_left E after; }
# The program has asked the drive five times since the Start: three
# seconds of its wait, one look each 0.6 s.
waited() {
  local left
  left=$(looks_left)
  [ -n "$left" ] && [ "$left" -le $((at_start - 5)) ]
}
show() { "$JOURNEY_BIN/vdrive" show "$image"; }
blank() { show | grep -q '^Status: *blank'; }

# Opens the task's burn dialog: sets dialog.
open_burn_dialog() {
  local start main
  start=$(journey_start_page)
  main=$(journey_open_data_window "$start")
  journey_open_task "$main" mine
  dialog=$(journey_open_burn_dialog "$main")
}

# Opens the task's burn dialog, presses Start
# and waits three seconds into the wait: sets dialog and start_line.
start_waiting_burn() {
  open_burn_dialog
  [ -z "$(answers_left)" ] ||
    journey_fail "the program looked at the drive less often up to the burn dialog than in the first start"
  at_start=$(looks_left)
  journey_click "$dialog" 497 383 # Start
  start_line=$JOURNEY_CLICK_LINE
  journey_wait_for "three seconds of the burn's wait for the drive" waited
}

journey_log "--- The looks up to the burn dialog"
counted=100000
becoming_ready $counted
journey_start_program
open_burn_dialog
answered=$((counted - $(answers_left)))
journey_log "the drive answered $answered looks up to the burn dialog"
journey_end_program

journey_log "--- Abort during the wait"
becoming_ready "$answered"
journey_start_program
start_waiting_burn
journey_shot waiting
sent=$(date +%s%N)
journey_click "$dialog" 242 460 # Abort
journey_click_taken
journey_log "Abort seen taken $((($(date +%s%N) - sent) / 1000000)) ms after the journey sent it"
# The press came five looks into the wait. A program that waits without
# serving its events reads it only once its wait has ended, after the
# whole wait's looks (30 s of pauses, a look each 0.6 s: 50), and has
# ended the Start's work by then; one that serves them takes it as it
# comes, however late a busy machine lets the journey send it. Counted in
# the drive's looks, which no machine's pace changes: on a loaded machine
# under ThreadSanitizer each look took seconds, and the five looks some
# 40 s of the program's clock. (The drive is asked nothing after the
# Abort: checked below.)
taken_ms=$(journey_program_ms "$start_line" "$JOURNEY_CLICK_LINE")
looked=$((at_start - $(looks_left)))
journey_log "Abort taken $taken_ms ms after the Start, after $looked looks of the wait"
[ "$looked" -lt 50 ] ||
  journey_fail "Abort, pressed five looks into the wait, was taken after $looked looks, as late as the wait's own end"
# The Start's work ends right after the Abort: the burn stopped there.
start_handled() { grep -q "^input .* click on .*'&Start' in 'Burn data disc' handled" "$JOURNEY_OUT/burner.log"; }
journey_wait_for "the Start's work to end" start_handled
ended_ms=$(journey_program_ms "$JOURNEY_CLICK_LINE" "'&Start' in 'Burn data disc' handled")
journey_log "the burn ended $ended_ms ms after the Abort"
[ "$ended_ms" -le $((1000 * JOURNEY_TIME_SCALE)) ] ||
  journey_fail "the burn ended $ended_ms ms after the Abort"
left=$(looks_left)
journey_wait_for "the aborted burn to end" journey_burn_dialog_finishes "$dialog" # Discard
[ "$(looks_left)" = "$left" ] || journey_fail "the drive was asked again after the Abort ($left looks left, then $(looks_left))"
journey_log "after the Abort: $(show | tr '\n' ' ')"
blank || journey_fail "the aborted burn wrote to the disc: $(show)"
journey_end_program

journey_log "--- SIGTERM during the wait"
becoming_ready "$answered"
journey_start_program
start_waiting_burn
journey_signal_program TERM
JOURNEY_TIMEOUT=20 journey_wait_for "the program to end within 20 s of SIGTERM" journey_program_ended
status=$(journey_program_status "$JOURNEY_PROGRAM_FILES")
journey_log "the program $(journey_program_how_ended)"
[ "$status" = 143 ] || journey_fail "the program $(journey_program_how_ended), not with status 143$(journey_program_last_words)"
blank || journey_fail "the burn ended by SIGTERM wrote to the disc: $(show)"
grep -qxF "burner: the program was ended by a signal while the data burn ran on drive E:. It waited for the drive to become ready and was stopped there: nothing was written to the disc." "$JOURNEY_OUT/burner.log" ||
  journey_fail "stderr does not say that the burn was stopped in its wait for the drive: $(grep -v '^input ' "$JOURNEY_OUT/burner.log" | tail -5)"
journey_pass
