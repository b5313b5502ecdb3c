#!/usr/bin/env bash
# modes: openbox none
# A full erase that the user aborts runs on in its drive, and the program
# stays usable meanwhile. F (a rewritable disc with a session) is erased
# fully from the main window; Abort tells that the drive cannot stop the
# erase, and the window is closed while F is still blanking. Then E is
# chosen and the copy window is opened and closed twice: it comes up whole
# each time and the main window comes back. The erase's end is told only
# once F is blank (not at the first look at E), E keeps its session, and a
# window of the program is on the screen after it.
source "$(dirname "$0")/lib.sh"
journey_begin

work=$HOME/work
mkdir -p "$work/src"
echo "a session" >"$work/src/a.txt"
xorriso -as mkisofs -quiet -V SESSION -o "$JOURNEY_OUT/session.iso" "$work/src" 2>/dev/null
for letter in E F; do
  journey_add_drive $letter cd-rw
  journey_vdrive import $letter "$JOURNEY_OUT/session.iso" cd-rw >/dev/null
done
# F blanks fully in three minutes, three twentieths of a real drive's
# time, and longer in a slower build: the steps below must come while it
# blanks, and on a busy machine they took 40 seconds (at load 25) of the
# minute a twentieth gave, and at a fiftieth the erase ended before the
# second copy round.
timing=$((5 * JOURNEY_TIME_SCALE > 15 ? 5 * JOURNEY_TIME_SCALE : 15))
journey_slow_drive F timing "$timing"
disc_status() { journey_vdrive show "$1" | sed -n 's/^Status: *//p'; }
blanking() { [ "$(disc_status F)" = blanking ]; }

journey_start_program
start=$(journey_start_page)
main=$(journey_open_data_window "$start")
journey_choose_item "$main" 578 65 1  # F
journey_click "$main" 871 65  # Erase
erase=$(journey_window '^Erase Disc$')
journey_choose_item "$erase" 300 108 1  # Full erase
journey_click "$erase" 200 292  # Erase
question=$(journey_window 'Want to Complete Erase')
journey_key_to "$question" "the erase question" alt+y
journey_wait_for "F to blank" blanking
journey_click "$erase" 200 292  # Abort
message=$(journey_window '^Information$')  # the drive cannot stop the erase
journey_shot abort-told
journey_assert "Abort said nothing (the first message came with the erase's end)" blanking
journey_key_to "$message" "the message" Return
journey_window_closed "$message" "the abort message"
journey_click "$erase" 297 292  # Cancel
journey_window_closed "$erase" "the erase window"
journey_assert "F stopped blanking" blanking

# E chosen, and Copy opened and closed twice while F blanks.
journey_choose_item "$main" 578 65 0
for round in 1 2; do
  journey_click "$main" 832 65  # Copy
  copy=$(journey_window '^Make a copy of the disc$')
  journey_shot "copy-$round" "$copy"
  journey_click "$copy" 510 470  # Cancel
  journey_window_closed "$copy" "the copy window"
  main=$(journey_window 'Burn Data CD/DVD')
done

# The erase's end, told when F is blank.
JOURNEY_TIMEOUT=300 journey_wait_for "the erase's end" journey_shown '^Information$'
journey_assert "the erase's end was told while F was still blanking" [ "$(disc_status F)" = blank ]
journey_assert "E lost its session" [ "$(disc_status E)" = complete ]
journey_shot erase-done
journey_key_to "$(journey_window '^Information$')" "the message that the erase is done" Return
journey_window_gone '^Information$'
journey_assert "no window of the program is on the screen" [ -n "$(journey_windows 'Burn Data CD/DVD')" ]
journey_pass
