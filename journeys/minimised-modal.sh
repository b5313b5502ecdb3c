#!/usr/bin/env bash
# A message box minimised by the window manager goes alone: the data window
# it keeps from input looks as ever. A click on that window (its caption's
# close button, which cannot act while the box stands) brings the box back
# on the screen, above the data window and with the keyboard, so the user
# can answer it; then the data window works again.
# The erase window is the start page's own secondary window: the window
# manager minimises the two together and brings them back together when
# the start page is restored (from a task bar or a pager), the erase window
# above it.
# modes: openbox
source "$(dirname "$0")/lib.sh"
journey_begin
journey_add_drive E cd-rw
echo "no task" >"$HOME/bad.tsk"

journey_start_program
start=$(journey_start_page)
main=$(journey_open_data_window "$start")
journey_open_task "$main" bad
box=$(journey_window '^Not a task file$')
journey_wait_for "the message box to be shown" journey_wm_state_is "$box" Normal
xdotool windowminimize "$box"
journey_wait_for "the window manager to minimise the message box" journey_wm_state_is "$box" Iconic
journey_assert "the data window went with the message box" journey_wm_state_is "$main" Normal
journey_shot box-minimised
journey_click_close "$main"
# The program hears of the press, which Qt keeps from the blocked window.
JOURNEY_CLICK_LINE="note press on $(journey_window_name "$main") while blocked"
JOURNEY_CLICK_BEFORE=0 JOURNEY_CLICK_X11_LINE=
journey_click_taken
journey_wait_for "the message box back on the screen after a click on the data window" journey_wm_state_is "$box" Normal
journey_wait_for "the message box above the data window" journey_above "$box" "$main"
journey_focused "$box" "the message box"
journey_shot box-back
[ -n "$(journey_windows 'Burn Data CD/DVD$')" ] || journey_fail "the data window's close acted behind the message box"
journey_key Return
journey_window_closed "$box" "the message box"
journey_click_close "$main"
journey_window_gone 'Burn Data CD/DVD$'
start=$(journey_window '^Vantor All to CD DVD Burner$')

journey_click "$start" 423 168 # Erase
erase=$(journey_window '^Erase Disc$')
journey_wait_for "the erase window to be shown" journey_wm_state_is "$erase" Normal
xdotool windowminimize "$erase"
journey_wait_for "the window manager to minimise the erase window" journey_wm_state_is "$erase" Iconic
xdotool windowactivate "$start"
journey_wait_for "the start page back from a pager" journey_wm_state_is "$start" Normal
journey_wait_for "the erase window back with the start page" journey_wm_state_is "$erase" Normal
journey_wait_for "the erase window above the start page" journey_above "$erase" "$start"
journey_shot erase-window-back
journey_click "$erase" 297 292 # Cancel
journey_window_closed "$erase" "the erase window"

journey_program_may_end
journey_click_close "$start"
journey_wait_program_end
[ "$(journey_program_status "$JOURNEY_PROGRAM_FILES")" = 0 ] || journey_fail "the program $(journey_program_how_ended) after its Close"
journey_pass
