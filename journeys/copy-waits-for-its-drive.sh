#!/usr/bin/env bash
# A copy that waits for its destination keeps to its drives, whatever the
# user does meanwhile in the data window. F holds an open CD-R with one
# session, a disc the program could write to; E, the destination, holds a
# blank CD-R whose drive answers READ DISC INFORMATION with "becoming ready"
# for some seconds after the copy's Start. While the copy waits for E, the
# user closes the copy dialog (it goes aside, and the data window comes
# back) and picks F in the data window's drive list: the program drops
# those presses (its input trace notes each one), the copy goes on to E
# once the drive is ready and reads back with the source's file, and F is
# left as it was, its file still there.
# modes: openbox
source "$(dirname "$0")/lib.sh"
journey_begin

work=$HOME/work
mkdir -p "$work/source"
echo "a file worth a copy" >"$work/source/letter.txt"
xorriso -as mkisofs -quiet -V SOURCE -o "$JOURNEY_OUT/source.iso" "$work/source" 2>/dev/null
# The data window's drive list shows E, then F; the copy dialog reads F and
# writes E.
journey_add_drive E cd-r
journey_add_drive F cd-r
journey_vdrive insert E cd-r >/dev/null
journey_vdrive import F "$JOURNEY_OUT/source.iso" cd-r --appendable >/dev/null
for letter in E F; do journey_drive_setting "$letter" timing 10; done
image=$(journey_drive_image E)
field() { journey_vdrive show "$1" | sed -n "s/^$2: *//p"; }
journey_vdrive show F >"$JOURNEY_OUT/source-before.show"
journey_assert "F's disc is not open with one session: $(cat "$JOURNEY_OUT/source-before.show")" \
  [ "$(field F Status)/$(field F Sessions)" = "appendable/1" ]

# E answers READ DISC INFORMATION with "becoming ready" from the copy's
# wait for the drive on, for up to 36 looks of that wait (one each 0.6 s of
# the program's clock: 21.6 s, within the 30 s it waits at the most) and
# until the journey's three clicks below are done: the journey then
# removes the file the fault lasts by. A look takes seconds of its own
# under a sanitizer beside other builds, and a count alone would then
# outlast the wait. The four asked before it (the copy's looks at E's disc
# and its room, before the source is read) are answered: a drive that was
# not ready for those would be refused there.
looks=36
not_ready=$JOURNEY_OUT/E-not-ready-yet
: >"$not_ready"
journey_becoming_ready E 51 $looks 4 "$not_ready"
looks_left() { journey_drive_fault_left E count; }
# The copy has asked E twice and been told to wait, and its Start's work
# goes on with no box up: it waits for the drive.
start_handled() { grep -q "^input .* click on .*'&Start' in 'Make a copy of the disc' handled" "$JOURNEY_OUT/burner.log"; }
waiting() {
  local left
  left=$(looks_left)
  [ -n "$left" ] && [ "$left" -le $((looks - 2)) ] && ! start_handled && ! journey_shown '^Informa'
}
dropped='note click dropped: a work waits for its drive'

journey_start_program
start=$(journey_start_page)
main=$(journey_open_data_window "$start")
# Where the data window's drive list drops down, and F in it, seen once
# before the copy: E stays chosen.
before=$(journey_all_windows)
journey_click "$main" 578 65
popup=$(journey_new_window "$before")
journey_geometry "$popup"
f_x=$((WX + 60)) f_y=$((WY + 8 + 15))
journey_shot drive-list
journey_input_given
journey_click_at $((WX + 60)) $((WY + 8))  # E
journey_wait_for "the drive list to close" journey_window_not_shown "$popup"

journey_click "$main" 832 65  # Copy
copy=$(journey_window '^Make a copy of the disc$')
journey_shot copy-dialog "$copy"
journey_click "$copy" 497 383  # Start
journey_wait_for "the copy to wait for E" waiting

# The copy dialog's close button, which takes its click during the wait,
# puts the dialog aside and brings the data window back; there the user
# picks F in the drive list. (The screenshots come after the clicks: taking
# one can take seconds on a loaded machine, and the clicks are to come
# within the wait.)
journey_click_close "$copy"
journey_click_taken
journey_wait_for "the data window back on the screen" journey_window_shown "$main"
journey_count_lines "$dropped" "$JOURNEY_OUT/burner.log"
seen=$JOURNEY_LINES
journey_click "$main" 578 65
in_wait_noted() {
  journey_lines_more "$dropped" "$JOURNEY_OUT/burner.log" "$seen" && return 0
  # A click that came after the wait is taken as any other: say so plainly.
  ! start_handled || journey_fail "the copy's wait for E ended before the journey's click came ($(looks_left) looks left)"
  return 1
}
journey_wait_for "the press on the data window's drive list noted dropped" in_wait_noted
journey_count_lines "$dropped" "$JOURNEY_OUT/burner.log"
seen=$JOURNEY_LINES
journey_input_given
journey_click_at "$f_x" "$f_y"
journey_wait_for "the press on F's place in the list noted dropped" in_wait_noted
journey_shot f-pressed
journey_log "the clicks were dropped with $(looks_left) looks left"
rm -f "$not_ready"

# The copy ejects its disc when it is done.
JOURNEY_TIMEOUT=120 journey_wait_for "the copy to end with E's tray open" journey_tray_is "$image" open
journey_shot copied

journey_end_program
journey_vdrive show F >"$JOURNEY_OUT/source-after.show"
journey_assert "F's disc changed: $(diff "$JOURNEY_OUT/source-before.show" "$JOURNEY_OUT/source-after.show")" \
  cmp -s "$JOURNEY_OUT/source-before.show" "$JOURNEY_OUT/source-after.show"
# The copy names the file as the source's ISO 9660 tree does; the source
# reads back with its Rock Ridge name.
journey_read_last_session E "$JOURNEY_OUT/copy"
journey_same_bytes "$JOURNEY_OUT/copy/LETTER.TXT" "$work/source/letter.txt"
journey_read_last_session F "$JOURNEY_OUT/source"
journey_same_bytes "$JOURNEY_OUT/source/letter.txt" "$work/source/letter.txt"
journey_pass
