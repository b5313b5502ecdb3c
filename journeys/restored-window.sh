#!/usr/bin/env bash
# A window the window manager restores is restored for the program too.
# The data window, minimised with its caption's minimise button and brought
# back as a task bar, alt-tab or a pager does (_NET_ACTIVE_WINDOW), then
# closed, opens again from the start page on the screen (the window manager
# maps it, not iconified) and takes a click; its minimise button minimises
# it again, and the window manager brings it back again.
# modes: openbox
source "$(dirname "$0")/lib.sh"
journey_begin
journey_add_drive E cd-r
journey_start_program
start=$(journey_start_page)
main=$(journey_open_data_window "$start")

# The state the window manager gives window WID (WM_STATE): Normal, Iconic,
# or nothing while it does not manage the window (withdrawn).
wm_state() { xprop -id "$1" WM_STATE 2>/dev/null | sed -n 's/^[[:space:]]*window state: *//p'; }
state_is() { [ "$(wm_state "$1")" = "$2" ]; }
managed() { [ -n "$(wm_state "$1")" ]; }

# The caption's minimise button lies 56 px in from the window's right edge
# (the close button 16, the maximise button 36).
minimise_with_caption_button() {
  journey_geometry "$main"
  journey_click "$main" $((WW - 56)) 11
  journey_click_taken
  journey_wait_for "the data window to be minimised by its minimise button" state_is "$main" Iconic
}

# As a task bar, alt-tab or a pager restores a window: a _NET_ACTIVE_WINDOW
# message to the window manager.
restore_through_window_manager() {
  xdotool windowactivate "$main" 2>/dev/null || true
  journey_wait_for "the window manager to restore the data window" state_is "$main" Normal
}

# The data window is on the screen and takes a click: its Task menu drops,
# and Escape closes it.
assert_on_screen_and_takes_a_click() {
  local when=$1 before
  journey_assert "$when, the window manager holds the data window as $(wm_state "$main"), not Normal" \
    state_is "$main" Normal
  before=$(journey_all_windows)
  journey_click "$main" 25 34
  journey_poll_window "$when, the data window's Task menu did not drop at a click" journey_new_windows "$before" >/dev/null
  journey_key Escape
  journey_wait_for "the Task menu to close" bash -c '[ -z "$(comm -13 <(printf "%s\n" "$1" | sort -u) <(xdotool search --onlyvisible --class . 2>/dev/null | sort -u))" ]' _ "$before"
  journey_key_to "$main" "the data window" Escape
  journey_assert "$when, the data window was minimised again after the click (WM_STATE $(wm_state "$main"))" \
    state_is "$main" Normal
}

minimise_with_caption_button
journey_shot minimised
restore_through_window_manager
assert_on_screen_and_takes_a_click "restored through the window manager"

journey_click_close "$main"
journey_click_taken
journey_window_gone 'Burn Data CD/DVD'
start=$(journey_window '^Vantor All to CD DVD Burner$')

# Opened again: the same window, mapped as it was last shown.
journey_click "$start" 158 98
journey_click_taken
journey_wait_for "the window manager to take the data window again" managed "$main"
journey_shot reopened
assert_on_screen_and_takes_a_click "opened again from the start page"
[ "$(journey_window 'Burn Data CD/DVD')" = "$main" ] || journey_fail "the data window opened as another window"

# The program knows the window is no longer minimised: its minimise button
# minimises it, and the window manager brings it back once more.
minimise_with_caption_button
restore_through_window_manager
assert_on_screen_and_takes_a_click "restored a second time"
journey_pass
