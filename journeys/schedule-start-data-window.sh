#!/usr/bin/env bash
# A start for the backup tasks (with "-Schedule", the tray's stand-in as its
# icon): the data window, opened from the start page, is minimised with its
# own caption button. The stand-in's "Main Window" shows the start page, and
# its Data CD/DVD must bring the data window back on the screen, not hide
# the start page and leave the data window minimised (an empty screen).
# modes: openbox
source "$(dirname "$0")/lib.sh"
journey_begin
journey_add_drive E cd-r
journey_start_program -Schedule
standin=$(journey_window '^0 Backup Tasks$')

# The state the window manager gives window WID (WM_STATE).
wm_state() { xprop -id "$1" WM_STATE 2>/dev/null | sed -n 's/^[[:space:]]*window state: *//p'; }
state_is() { [ "$(wm_state "$1")" = "$2" ]; }

for round in 1 2; do
  journey_standin_menu "$standin" 10 # Main Window
  journey_click_taken
  start=$(journey_window '^Vantor All to CD DVD Burner$')
  journey_wait_for "round $round: the start page on the screen" state_is "$start" Normal
  main=$(journey_open_data_window "$start")
  journey_wait_for "round $round: the data window on the screen, not minimised" state_is "$main" Normal
  journey_window_gone '^Vantor All to CD DVD Burner$'
  journey_shot "data-window-$round"
  # The data window's own minimise button, left of its maximise and close.
  journey_geometry "$main"
  journey_click "$main" $((WW - 56)) 11
  journey_click_taken
  journey_wait_for "round $round: the data window minimised by its minimise button" state_is "$main" Iconic
done
journey_pass
