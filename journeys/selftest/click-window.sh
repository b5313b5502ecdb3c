#!/usr/bin/env bash
# A journey of the harness itself: a click counts as taken only when the
# window it was meant for took it (journey_click_taken, through
# journey_click_seen). The tips box stands over the start page at the
# start; a click meant for the start page at a point the box covers goes to
# the box, which takes it, and must not count as the start page's. Meant
# for the box, the same click is taken. The test around it
# (check-program-end.sh, with JOURNEY_SELFTEST=click-window.sh) judges how
# it ended.
#   taken-by-the-window-over-it
case=$1
[ "$case" = taken-by-the-window-over-it ] || { echo "no such case: $case" >&2; exit 2; }
source "$(dirname "$0")/../lib.sh"
journey_begin
journey_start_program
start=$(journey_window '^Vantor All to CD DVD Burner$')
tips=$(journey_window '^Everyday Tips')
# A point of the box's text, over the start page.
journey_geometry "$tips"
tips_x=$WX tips_y=$WY
x=$((WX + WW / 2)) y=$((WY + WH / 3))
journey_geometry "$start"
((x > WX && x < WX + WW && y > WY && y < WY + WH)) ||
  journey_fail "the tips box does not stand over the start page at ($x,$y)"
# (The start page never comes under the pointer there: after five seconds
# the click goes all the same, to the box.)
journey_click "$start" $((x - WX)) $((y - WY))
printf -v in_tips ' in window 0x%x' "$tips"
journey_wait_for "the tips box to take the click" grep -qF "release 1 at ($x,$y)$in_tips" "$JOURNEY_OUT/burner.log"
! journey_click_seen || journey_fail "a click the tips box took counted as the start page's ($JOURNEY_CLICK_LINE)"
journey_click "$tips" $((x - tips_x)) $((y - tips_y))
journey_click_taken
journey_pass
