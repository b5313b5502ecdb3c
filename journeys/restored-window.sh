#!/usr/bin/env bash
# A window the window manager restores is restored for the program too.
# The data window, minimised with its caption's minimise button and brought
# back as a task bar, alt-tab or a pager does (_NET_ACTIVE_WINDOW), then
# closed, opens again from the start page on the screen (the window manager
# maps it, not iconified) and takes a click; its minimise button minimises
# it again, and the window manager brings it back again. The audio window
# does the same.
# modes: openbox
source "$(dirname "$0")/lib.sh"
journey_begin
journey_add_drive E cd-r
journey_start_program
start=$(journey_start_page)

managed() { [ -n "$(journey_wm_state "$1")" ]; }
no_new_windows() { [ -z "$(journey_new_windows "$1")" ]; }

# The caption's minimise button lies 56 px in from the window's right edge
# (the close button 16, the maximise button 36).
minimise_with_caption_button() {
  journey_geometry "$win"
  journey_click "$win" $((WW - 56)) 11
  journey_click_taken
  journey_wait_for "the $what to be minimised by its minimise button" journey_wm_state_is "$win" Iconic
}

# As a task bar, alt-tab or a pager restores a window: a _NET_ACTIVE_WINDOW
# message to the window manager.
restore_through_window_manager() {
  xdotool windowactivate "$win" 2>/dev/null || true
  journey_wait_for "the window manager to restore the $what" journey_wm_state_is "$win" Normal
}

# The window is on the screen and takes a click: a click at CLICK_AT drops
# a popup (a menu, a list), and Escape closes it (then KEYS_AFTER go to the
# window).
assert_on_screen_and_takes_a_click() {
  local when=$1 before
  journey_assert "$when, the window manager holds the $what as $(journey_wm_state "$win"), not Normal" \
    journey_wm_state_is "$win" Normal
  before=$(journey_all_windows)
  journey_click "$win" $click_at
  journey_poll_window "$when, no popup dropped at a click on the $what" journey_find_new_windows "$before" >/dev/null
  journey_key Escape
  journey_wait_for "the popup to close" no_new_windows "$before"
  [ -z "$keys_after" ] || journey_key_to "$win" "the $what" $keys_after
  journey_assert "$when, the $what was minimised again after the click (WM_STATE $(journey_wm_state "$win"))" \
    journey_wm_state_is "$win" Normal
}

# One window's round: WHAT names it, TITLE matches its title, OPEN_AT is
# its button on the start page, CLICK_AT a point of it that drops a popup,
# KEYS_AFTER what it is given after the popup has closed.
round() {
  what=$1 title=$2 open_at=$3 click_at=$4 keys_after=$5
  journey_click "$start" $open_at
  win=$(journey_window "$title")

  minimise_with_caption_button
  journey_shot "$what-minimised"
  restore_through_window_manager
  assert_on_screen_and_takes_a_click "restored through the window manager"

  journey_click_close "$win"
  journey_click_taken
  journey_window_gone "$title"
  start=$(journey_window '^Vantor All to CD DVD Burner$')

  # Opened again: the same window, mapped as it was last shown.
  journey_click "$start" $open_at
  journey_click_taken
  journey_wait_for "the window manager to take the $what again" managed "$win"
  journey_shot "$what-reopened"
  assert_on_screen_and_takes_a_click "opened again from the start page"
  [ "$(journey_window "$title")" = "$win" ] || journey_fail "the $what opened as another window"

  # The program knows the window is no longer minimised: its minimise
  # button minimises it, and the window manager brings it back once more.
  minimise_with_caption_button
  restore_through_window_manager
  assert_on_screen_and_takes_a_click "restored a second time"

  journey_click_close "$win"
  journey_window_gone "$title"
  start=$(journey_window '^Vantor All to CD DVD Burner$')
}

# The data window's Task menu; the second Escape leaves its menu bar.
round "data window" 'Burn Data CD/DVD' "158 98" "25 34" Escape
# The audio window's drive list.
round "audio window" 'Burn Audio CD$' "158 168" "590 44" ""
journey_pass
