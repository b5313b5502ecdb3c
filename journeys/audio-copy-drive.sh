#!/usr/bin/env bash
# modes: openbox none
# The audio window's Copy opens the copy window on the drive chosen in the
# audio window. E holds a data disc and is chosen in the main window; F and
# G hold blank CD-Rs. With G chosen in the audio window, its Copy and Start
# copy E's disc onto G: F stays blank and E as it was.
source "$(dirname "$0")/lib.sh"
journey_begin

work=$HOME/work
mkdir -p "$work/source"
echo "a file worth a copy" >"$work/source/letter.txt"
xorriso -as mkisofs -quiet -V SOURCE -o "$JOURNEY_OUT/source.iso" "$work/source" 2>/dev/null
for letter in E F G; do journey_add_drive $letter cd-rw; done
journey_vdrive import E "$JOURNEY_OUT/source.iso" cd-rw >/dev/null
journey_vdrive insert F cd-r >/dev/null
journey_vdrive insert G cd-r >/dev/null
for letter in E F G; do journey_drive_setting "$letter" timing 10; done
disc_status() { journey_vdrive show "$1" | sed -n 's/^Status: *//p'; }
statuses() { printf '%s/%s/%s' "$(disc_status E)" "$(disc_status F)" "$(disc_status G)"; }
journey_assert "the discs are not as the journey made them" [ "$(statuses)" = complete/blank/blank ]

journey_start_program
start=$(journey_start_page)
journey_click "$start" 158 168 # Audio CD
audio=$(journey_window 'Burn Audio CD$')
journey_choose_item "$audio" 460 44 2  # G
journey_click "$audio" 801 45          # Copy
copy=$(journey_window '^Make a copy of the disc$')
journey_shot copy-window "$copy"
journey_click "$copy" 497 383  # Start

# The copy goes onto G; a message instead means it went elsewhere.
copied_or_told() { [ "$(disc_status G)" = complete ] || [ -n "$(journey_windows '^Informa')" ]; }
JOURNEY_TIMEOUT=120 journey_wait_for "the copy on G (or a message)" copied_or_told
journey_shot after
journey_log "after: $(statuses)"
journey_assert "the copy did not go onto G, the audio window's drive" [ "$(statuses)" = complete/blank/complete ]
journey_vdrive export G "$JOURNEY_OUT/copy.iso" >/dev/null
journey_assert "G's disc lacks the source's label" bash -c "isoinfo -d -i '$JOURNEY_OUT/copy.iso' | grep -q '^Volume id: SOURCE'"
journey_pass
