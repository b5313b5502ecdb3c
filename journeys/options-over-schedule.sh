#!/usr/bin/env bash
# The schedule stays on top of the program's other windows, and its Options
# opens the options window, which keeps the schedule from input while it is
# open. The options must stay where the user can answer them: above the
# schedule as they open, above it again (with the keyboard) after a click on
# the schedule, and so also over a schedule maximised to the whole screen.
# Then their Cancel gives the schedule back.
# modes: openbox
source "$(dirname "$0")/lib.sh"
journey_begin
journey_add_drive E cd-r
journey_start_program
start=$(journey_start_page)

journey_click "$start" 360 98 # Backup
schedule=$(journey_window '^Schedule a backup$')
for round in normal maximised; do
  if [ "$round" = maximised ]; then
    journey_geometry "$schedule"
    before_width=$WW
    journey_double_click "$schedule" 60 11
    journey_wait_for "the schedule to be maximised by a double click on its caption" \
      bash -c '[ "$(xdotool getwindowgeometry --shell "$1" | sed -n "s/^WIDTH=//p")" -gt "$2" ]' _ "$schedule" "$before_width"
  fi
  journey_click "$schedule" 270 45 # Options
  opt=$(journey_window '^Option$')
  journey_wait_for "$round: the options above the schedule as they open" journey_above "$opt" "$schedule"
  journey_shot "options-$round"
  # A click on the schedule beside the options (the schedule is blocked).
  journey_geometry "$opt"
  ox=$WX
  journey_geometry "$schedule"
  journey_click "$schedule" $(((ox - WX) / 2)) 200
  journey_click_taken
  journey_wait_for "$round: the options above the schedule clicked" journey_above "$opt" "$schedule"
  journey_focused "$opt" "$round: the options, after the click on the schedule,"
  journey_shot "clicked-$round"
  journey_key Escape
  journey_window_closed "$opt" "the options"
done
journey_click_close "$schedule"
journey_window_closed "$schedule" "the schedule"
journey_pass
