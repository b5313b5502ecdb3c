#!/usr/bin/env bash
# modes: openbox none
# A copy checks its own drives, not the one chosen in the main window. E is
# chosen in the main window and its tray is open; the copy reads F and
# writes G, whose tray is open too. Start names G's open tray (and Retry
# closes that tray so that the copy goes on), E's tray is never touched, and the copy on G reads
# back with the source's file and label.
source "$(dirname "$0")/lib.sh"
journey_begin

work=$HOME/work
mkdir -p "$work/source"
echo "a file worth a copy" >"$work/source/letter.txt"
xorriso -as mkisofs -quiet -V SOURCE -o "$JOURNEY_OUT/source.iso" "$work/source" 2>/dev/null
journey_add_drive E cd-rw
journey_add_drive F cd-rw
journey_add_drive G cd-r
journey_vdrive import F "$JOURNEY_OUT/source.iso" cd-rw >/dev/null
journey_vdrive insert E cd-rw >/dev/null
journey_vdrive insert G cd-r >/dev/null
for letter in E F G; do journey_drive_setting "$letter" timing 10; done
for letter in E G; do journey_drive_setting "$letter" tray open; done
tray() { journey_vdrive show "$1" | sed -n 's/^Tray: *//p'; }
disc_status() { journey_vdrive show "$1" | sed -n 's/^Status: *//p'; }
trays() { printf '%s/%s/%s' "$(tray E)" "$(tray F)" "$(tray G)"; }
journey_assert "the trays of E and G are not open" [ "$(trays)" = open/closed/open ]

journey_start_program
start=$(journey_start_page)
main=$(journey_open_data_window "$start")  # E, the first drive, is chosen
journey_click "$main" 832 65               # Copy
copy=$(journey_window '^Make a copy of the disc$')
# The destination's list: G, the third drive (the source shows F already).
journey_choose_item "$copy" 512 111 2
journey_shot chosen "$copy"

journey_click "$copy" 497 383  # Start
message=$(journey_window '^Informaiton$')  # the tray is open: Retry or Cancel
journey_shot tray-open
journey_assert "the copy looked at the main window's drive E" [ "$(trays)" = open/closed/open ]
journey_key_to "$message" "the message" alt+r  # Retry closes the tray named
journey_window_closed "$message" "the tray message"
copied_or_moved() { [ "$(disc_status G)" = complete ] || [ "$(tray E)" = closed ]; }
JOURNEY_TIMEOUT=120 journey_wait_for "the copy on G (or E's tray to move)" copied_or_moved
journey_shot copied
journey_assert "Retry or the copy moved E's tray" [ "$(tray E)" = open ]

journey_vdrive export G "$JOURNEY_OUT/copy.iso" >/dev/null
journey_assert "the copy lacks the source's label" bash -c "isoinfo -d -i '$JOURNEY_OUT/copy.iso' | grep -q '^Volume id: SOURCE'"
journey_assert "the copy's file differs" bash -c \
  "isoinfo -i '$JOURNEY_OUT/copy.iso' -x '/LETTER.TXT;1' | cmp -s - '$work/source/letter.txt'"
journey_pass
