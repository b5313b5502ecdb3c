#!/usr/bin/env bash
# A file another program drops onto the list (205,000 bytes) grows by 5,000
# bytes in a shell before the burn to a blank CD-R. The burn stops before
# anything is written: the log, saved as the user would, names the file
# with both sizes, and the drive shows the disc still blank.
# modes: openbox
source "$(dirname "$0")/lib.sh"
journey_begin
journey_add_drive E cd-r
image=$(journey_drive_image E)
"$JOURNEY_BIN/vdrive" insert "$image" cd-r >/dev/null

mkdir -p "$HOME/work"
file="$HOME/work/grown.bin"
head -c 205000 /dev/urandom >"$file"

journey_start_program
start=$(journey_start_page)
main=$(journey_open_data_window "$start")
journey_geometry "$main"
main_x=$WX main_y=$WY
journey_spawn "$JOURNEY_TOOLS/journey-dragsource" "$file" >"$JOURNEY_OUT/dragsource.log" 2>&1
source_window=$(journey_window '^Journey drag source$')
journey_geometry "$source_window"
journey_drag_in $((WX + WW / 2)) $((WY + WH / 2)) $((main_x + 240)) $((main_y + 420))
journey_wait_for "the drag source to hear the drop's outcome" grep -q '^drop ' "$JOURNEY_OUT/dragsource.log"
journey_assert "the drop was refused" grep -q '^drop accepted' "$JOURNEY_OUT/dragsource.log"
journey_shot dropped "$main"

head -c 5000 /dev/urandom >>"$file"

# The drag source held the keyboard: a click gives it back to the data window.
journey_click_at $((main_x + 300)) $((main_y + 200))
dialog=$(journey_open_burn_dialog "$main")
journey_click "$dialog" 497 383 # Start
journey_click_taken
journey_shot started "$dialog"

journey_saved_log "$dialog" burn-log >"$JOURNEY_OUT/burn-log.txt"
grep -qF "FILE \"$file\" CHANGED SIZE SINCE IT WAS ADDED (205000 -> 210000 BYTES)" "$JOURNEY_OUT/burn-log.txt" ||
  journey_fail "the log does not name the grown file: $(tail -5 "$JOURNEY_OUT/burn-log.txt")"
grep -q 'Nothing was written' "$JOURNEY_OUT/burn-log.txt" || journey_fail "the log does not say nothing was written"

journey_wait_for "the dialog to close with Discard" journey_burn_dialog_finishes "$dialog"
"$JOURNEY_BIN/vdrive" show "$image" >"$JOURNEY_OUT/show.txt"
grep -q '^Status: *blank' "$JOURNEY_OUT/show.txt" || journey_fail "the disc was written: $(cat "$JOURNEY_OUT/show.txt")"
journey_pass
