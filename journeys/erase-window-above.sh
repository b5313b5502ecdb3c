#!/usr/bin/env bash
# The erase window keeps the program's other windows from input while it is
# open, and it stays above them. During a full erase the data window is
# closed from its caption: the start page it brings back comes up below the
# erase window, not over it, and a click on the start page (which a window
# manager answers by raising it) leaves the erase window above it too. So
# the user reaches the erase window (its Abort says the drive cannot stop),
# closes it, and quits from the start page (which asks, as the erase goes
# on in its drive).
# modes: openbox none latewm
source "$(dirname "$0")/lib.sh"
journey_begin

work=$HOME/work
mkdir -p "$work/src"
echo "a session" >"$work/src/a.txt"
xorriso -as mkisofs -quiet -V SESSION -o "$JOURNEY_OUT/session.iso" "$work/src" 2>/dev/null
journey_add_drive E cd-rw
journey_vdrive import E "$JOURNEY_OUT/session.iso" cd-rw >/dev/null
# A full erase of some minutes: the steps below come while it blanks.
timing=$((5 * JOURNEY_TIME_SCALE > 15 ? 5 * JOURNEY_TIME_SCALE : 15))
journey_slow_drive E timing "$timing"
blanking() { [ "$(journey_vdrive show E | sed -n 's/^Status: *//p')" = blanking ]; }

journey_start_program
start=$(journey_start_page)
main=$(journey_open_data_window "$start")
journey_click "$main" 871 65 # Erase
erase=$(journey_window '^Erase Disc$')
journey_choose_item "$erase" 300 108 1 # Full erase
journey_click "$erase" 200 292         # Erase
question=$(journey_window 'Want to Complete Erase')
journey_key_to "$question" "the erase question" alt+y
journey_wait_for "E to blank" blanking

journey_click_close "$main"
journey_window_gone 'Burn Data CD/DVD$'
start=$(journey_window '^Vantor All to CD DVD Burner$')
journey_wait_for "the erase window above the start page it brought back" journey_above "$erase" "$start"
journey_shot start-page-back
# A click on the start page, beside the erase window.
journey_click "$start" 30 300
journey_click_taken
journey_wait_for "the erase window above the start page clicked" journey_above "$erase" "$start"

journey_click "$erase" 200 292 # Abort
message=$(journey_window '^Information$')
journey_key_to "$message" "the message" Return
journey_window_closed "$message" "the abort message"
journey_click "$erase" 297 292 # Cancel
journey_window_closed "$erase" "the erase window"
journey_click_close "$start"
# The erase goes on in its drive: the program asks before it quits.
quit=$(journey_window '^Quit$')
journey_program_may_end
journey_key_to "$quit" "the quit question" alt+y
journey_wait_program_end
[ "$(journey_program_status "$JOURNEY_PROGRAM_FILES")" = 0 ] || journey_fail "the program $(journey_program_how_ended) after its Close"
journey_pass
