#!/usr/bin/env bash
# A journey of the harness itself: a click on a window waits until the X
# server has that window under the pointer (journey_pointer_over). A box
# that has just closed over the point leaves openbox's frame of it there
# until openbox has read its unmap, and a press on that frame goes to
# openbox, never to the program: on two busy cores, the start page's Data
# CD/DVD clicked right after the tips box had gone, and the audio window's
# Eject right after the burning window had. Here openbox is held while the
# tips box closes (with its OK key, which openbox does not take), and let go
# a second after the click on the start page's button below the box began.
# The test around it (check-program-end.sh, with
# JOURNEY_SELFTEST=closed-frame.sh) judges how it ended.
#   waits-out-a-closed-frame
case=$1
[ "$case" = waits-out-a-closed-frame ] || { echo "no such case: $case" >&2; exit 2; }
export JOURNEY_WM=openbox
source "$(dirname "$0")/../lib.sh"
journey_begin
journey_start_program
start=$(journey_window '^Vantor All to CD DVD Burner$')
tips=$(journey_window '^Everyday Tips')
journey_focused "$tips" "the tips box"
journey_hold_window_manager
journey_key Return
journey_window_gone '^Everyday Tips'
# The start page's Data CD/DVD lies below where the box was: openbox's
# frame of the box still covers it.
journey_geometry "$start"
journey_pointer_move $((WX + 158)) $((WY + 98))
! journey_pointer_on "$start" ||
  journey_fail "the start page lay under the pointer while openbox was held: ${JOURNEY_FOUND[*]}"
journey_log "with openbox held: ${JOURNEY_FOUND[*]}"
(
  journey_pause 1
  journey_release_window_manager
) &
journey_click_open "$start" 158 98
journey_window 'Burn Data CD/DVD'
journey_pass
