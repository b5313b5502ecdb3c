#!/usr/bin/env bash
# A start for the backup tasks (with "-Schedule", the tray's stand-in as its
# icon): the data window, opened from the start page, is minimised with its
# own caption button. The stand-in's "Main Window" shows the start page, and
# its Data CD/DVD must bring the data window back on the screen, not hide
# the start page and leave the data window minimised (an empty screen). The
# same with the audio window and the start page's Audio CD.
# modes: openbox
source "$(dirname "$0")/lib.sh"
journey_begin
journey_add_drive E cd-r
journey_start_program -Schedule
standin=$(journey_window '^0 Backup Tasks$')

# The start page from the stand-in's Main Window, then its button at BX BY:
# the window titled TITLE must come on the screen in the start page's place
# (prints its id). WHAT names the step.
open_from_start_page() {
  local bx=$1 by=$2 title=$3 what=$4 start wid
  journey_standin_menu "$standin" 10 # Main Window
  journey_click_taken
  start=$(journey_window '^Vantor All to CD DVD Burner$')
  journey_wait_for "$what: the start page on the screen" journey_wm_state_is "$start" Normal
  journey_click "$start" "$bx" "$by"
  journey_click_taken
  journey_window_gone '^Vantor All to CD DVD Burner$'
  wid=$(journey_window "$title")
  journey_wait_for "$what: the window on the screen, not minimised" journey_wm_state_is "$wid" Normal
  printf '%s\n' "$wid"
}

# Each window the start page opens in its place, by its button and title.
for window in "158 98 Burn Data CD/DVD$" "158 168 Burn Audio CD$"; do
  read -r bx by title <<<"$window"
  for round in 1 2; do
    what="$title (round $round)"
    wid=$(open_from_start_page "$bx" "$by" "$title" "$what")
    journey_shot "$(tr -c "[:alnum:]\n" - <<<"$title")-$round"
    # The window's own minimise button, left of its maximise and close.
    journey_geometry "$wid"
    journey_click "$wid" $((WW - 56)) 11
    journey_click_taken
    journey_wait_for "$what: the window minimised by its minimise button" journey_wm_state_is "$wid" Iconic
  done
  # Back once more, and closed: the start page takes its place.
  wid=$(open_from_start_page "$bx" "$by" "$title" "$title (last)")
  journey_click_close "$wid"
  journey_window_gone "$title"
  journey_window '^Vantor All to CD DVD Burner$' >/dev/null
done
journey_pass
