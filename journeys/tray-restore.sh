#!/usr/bin/env bash
# A start for the backup tasks (with "-Schedule", the tray's stand-in as
# its icon): the start page, shown from the stand-in's "Main Window", goes
# to the tray with its own minimise button, and "Main Window" brings it back
# on the screen (the window manager holds it as Normal, not iconified),
# where its minimise button works again. Then the schedule, shown from the
# stand-in's "Schedule List" while the program is in the tray, minimises
# with its caption's minimise button.
# modes: openbox
source "$(dirname "$0")/lib.sh"
journey_begin
journey_add_drive E cd-r
journey_start_program -Schedule
standin=$(journey_window '^0 Backup Tasks$')

managed() { [ -n "$(journey_wm_state "$1")" ]; }
# The stand-in's menu item at DY, taken by the program.
standin_menu() {
  journey_standin_menu "$standin" "$1"
  journey_click_taken
}
# The start page's minimise button, left of its close button in its own
# title bar.
minimise_start_page() {
  journey_click "$start" 531 15
  journey_click_taken
  journey_window_gone '^Vantor All to CD DVD Burner$'
}

standin_menu 10
start=$(journey_window '^Vantor All to CD DVD Burner$')
for round in 1 2; do
  minimise_start_page
  journey_shot "in-the-tray-$round"
  standin_menu 10
  journey_wait_for "the window manager to take the start page again" managed "$start"
  journey_shot "main-window-$round"
  journey_assert "round $round: the stand-in's Main Window brought the start page back as $(journey_wm_state "$start"), not Normal" \
    journey_wm_state_is "$start" Normal
  [ "$(journey_window '^Vantor All to CD DVD Burner$')" = "$start" ] ||
    journey_fail "the start page came back as another window"
done

# The schedule from the tray while the program waits there: on the screen,
# and its caption's minimise button (56 px in from its right edge)
# minimises it.
minimise_start_page
standin_menu 30
schedule=$(journey_window '^Schedule a backup$')
journey_wait_for "the window manager to show the schedule" journey_wm_state_is "$schedule" Normal
journey_geometry "$schedule"
journey_click "$schedule" $((WW - 56)) 11
journey_click_taken
journey_wait_for "the schedule to be minimised by its minimise button" journey_wm_state_is "$schedule" Iconic
# The stand-in's Schedule List brings it back from there too.
standin_menu 30
journey_wait_for "the stand-in's Schedule List to bring the schedule back" journey_wm_state_is "$schedule" Normal
journey_pass
