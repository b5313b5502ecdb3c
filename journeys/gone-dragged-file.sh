#!/usr/bin/env bash
# A file dropped onto the data window by another program goes in a shell
# before the burn. Start says so in one box, which names the file (copied
# from the box as a person copies it), and no other box follows: the log
# can be saved at once, and it names the file too. Nothing is written:
# vdrive shows the disc blank.
# modes: openbox
source "$(dirname "$0")/lib.sh"
journey_begin
journey_add_drive E cd-r
journey_vdrive insert E cd-r >/dev/null

mkdir -p "$HOME/work"
gone=$HOME/work/gone.txt
echo "dropped, then deleted" >"$gone"

journey_start_program
start=$(journey_start_page)
main=$(journey_open_data_window "$start")
journey_geometry "$main"
list_x=$((WX + 240)) list_y=$((WY + 420))
journey_spawn "$JOURNEY_TOOLS/journey-dragsource" "$gone" >"$JOURNEY_OUT/dragsource.log" 2>&1
source_window=$(journey_window '^Journey drag source$')
journey_geometry "$source_window"
journey_drag_in $((WX + WW / 2)) $((WY + WH / 2)) "$list_x" "$list_y"
journey_wait_for "the drag source to hear the drop's outcome" grep -q '^drop ' "$JOURNEY_OUT/dragsource.log"
journey_assert "the drop was refused" grep -q '^drop accepted' "$JOURNEY_OUT/dragsource.log"
rm "$gone"

dialog=$(journey_open_burn_dialog "$main")
journey_click "$dialog" 497 383  # Start
box=$(journey_window '^Information$')
journey_shot gone "$box"
text=$(journey_box_text "$box")
journey_log "the box: $text"
case "$text" in
*"$gone: not found"*) ;;
*) journey_fail "the box does not name the file that went: $text" ;;
esac
journey_key_to "$box" "the box" Return
journey_window_closed "$box" "the box"

# No second box: the dialog takes the next click.
for other in $(journey_windows '^Information$'); do
  journey_fail "another box followed: $(journey_box_text "$other")"
done
journey_saved_log "$dialog" gone-log >"$JOURNEY_OUT/gone-log.txt"
grep -qF "$gone: not found" "$JOURNEY_OUT/gone-log.txt" || journey_fail "the log does not name the file that went"
grep -q 'Nothing was written' "$JOURNEY_OUT/gone-log.txt" || journey_fail "the log does not say nothing was written"
journey_vdrive show E | grep -q '^Status: *blank' || journey_fail "the disc is not blank: $(journey_vdrive show E)"
journey_pass
