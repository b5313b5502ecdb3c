#!/usr/bin/env bash
# The data window's size grip (the status bar's bottom-right corner) sizes
# the window as its frame's corner does, and the window never gets narrower
# than its tool row: the Help button stays whole.
# modes: openbox none
source "$(dirname "$0")/lib.sh"
journey_begin
journey_add_drive E cd-r
journey_start_program
start=$(journey_start_page)
main=$(journey_open_data_window "$start")
journey_settled_geometry "$main"
w0=$WW h0=$WH
journey_shot opened "$main"

# Drags the grip, which lies 11 px in from the window's right edge and 13 px
# up from its bottom, by DX, DY.
drag_grip() {
  journey_geometry "$main"
  local x=$((WX + WW - 11)) y=$((WY + WH - 13))
  journey_drag "$x" "$y" $((x + $1)) $((y + $2))
  # A busy program follows the motion long after the hand has let go: the
  # size is read once it has taken the release.
  journey_click_taken
  journey_settled_geometry "$main"
}
near() { [ "$1" -ge $(($2 - 2)) ] && [ "$1" -le $(($2 + 2)) ]; }

drag_grip 60 40
journey_shot larger "$main"
near "$WW" $((w0 + 60)) && near "$WH" $((h0 + 40)) ||
  journey_fail "the grip did not size the window: ${w0}x$h0 became ${WW}x$WH, not $((w0 + 60))x$((h0 + 40))"

# Far to the left: the window stops where the tool row ends. The row's last
# button (Help) ends 980 px in from the window's left edge.
drag_grip -600 -100
journey_shot narrowest "$main"
near "$WH" $((h0 - 60)) || journey_fail "the grip did not make the window lower: $WH, not $((h0 - 60))"
[ "$WW" -ge 984 ] || journey_fail "the window is $WW px wide: its tool row is cut off"
[ "$WW" -lt $((w0 + 60)) ] || journey_fail "the window did not get narrower: $WW px"
journey_pass
