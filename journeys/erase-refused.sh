#!/usr/bin/env bash
# modes: openbox none
# An erase asked for while another runs on is refused and leaves the erase
# window as it was. F (a rewritable disc with a session) is erased fully
# from the data window; Abort tells that the drive cannot stop, and the
# window is closed while F blanks. Then the audio window's Erase is pressed
# on E (a CD-R with a session), with the quick erase: the program says F is
# still being erased, and after OK the window takes a new choice at once
# (it does not stay busy as if E were erasing). E keeps its session, and F
# goes on blanking. Under a window manager the erase window stays above
# the audio window it came from, even after a click on that window.
source "$(dirname "$0")/lib.sh"
journey_begin

work=$HOME/work
mkdir -p "$work/src"
echo "a session" >"$work/src/a.txt"
xorriso -as mkisofs -quiet -V SESSION -o "$JOURNEY_OUT/session.iso" "$work/src" 2>"$JOURNEY_OUT/mkisofs.log"
journey_add_drive E cd-r
journey_vdrive import E "$JOURNEY_OUT/session.iso" cd-r >/dev/null
journey_add_drive F cd-rw
journey_vdrive import F "$JOURNEY_OUT/session.iso" cd-rw >/dev/null
# F blanks fully in 10 minutes, half a real drive's time: long enough for
# the audio window's steps under any load.
journey_drive_setting F timing 50
disc_status() { journey_vdrive show "$1" | sed -n 's/^Status: *//p'; }
blanking() { [ "$(disc_status F)" = blanking ]; }
e_before=$(journey_vdrive show E)
journey_assert "E holds no session" [ "$(journey_vdrive show E | sed -n 's/^Sessions: *//p')" = 1 ]

# Whether window A lies above window B in the window manager's stacking
# list (bottom first).
above() {
  local order ia ib
  order=$(xprop -root _NET_CLIENT_LIST_STACKING | grep -o '0x[0-9a-f]*' | tac)
  ia=$(printf '%s\n' "$order" | grep -n -x "$(printf '0x%x' "$1")" | cut -d: -f1)
  ib=$(printf '%s\n' "$order" | grep -n -x "$(printf '0x%x' "$2")" | cut -d: -f1)
  [ -n "$ia" ] && [ -n "$ib" ] && [ "$ia" -lt "$ib" ]
}

journey_start_program
start=$(journey_start_page)
main=$(journey_open_data_window "$start")
journey_choose_item "$main" 578 65 1  # F
journey_click "$main" 871 65  # Erase
erase=$(journey_window '^Erase Disc$')
journey_choose_item "$erase" 300 108 1  # Full erase
journey_click "$erase" 200 292  # Erase
question=$(journey_window 'Want to Complete Erase')
journey_key_to "$question" "the erase question" alt+y
journey_wait_for "F to blank" blanking
journey_click "$erase" 200 292  # Abort
message=$(journey_window '^Information$')  # the drive cannot stop the erase
journey_key_to "$message" "the message" Return
journey_window_closed "$message" "the abort message"
journey_shot erase-progress "$erase"  # the bar and Remain Time move
journey_click "$erase" 297 292  # Cancel
journey_window_closed "$erase" "the erase window"

# The audio window from the start page, E chosen in it, and its Erase.
journey_click_close "$main"
journey_window_gone 'Burn Data CD/DVD'
start=$(journey_window '^Vantor All to CD DVD Burner$')
journey_click "$start" 158 168  # Audio CD
audio=$(journey_window 'Burn Audio CD$')
journey_choose_item "$audio" 460 44 0  # E
journey_click "$audio" 841 45  # Erase
erase=$(journey_window '^Erase Disc$')
if [ "$JOURNEY_WM" = openbox ]; then
  journey_click "$audio" 676 45  # Drive, on the disabled audio window
  # The window manager takes a click before the program does.
  journey_click_taken
  sleep 1  # a restack the click set going has come by now
  journey_assert "a click on the audio window raised it over the erase window" above "$erase" "$audio"
fi
journey_shot erase-on-E "$erase"
journey_click "$erase" 200 292  # Erase (quick)
refusal=$(journey_window '^Information$')  # F is still being erased
journey_shot refused
journey_key_to "$refusal" "the refusal" Return
journey_window_closed "$refusal" "the refusal"

# The window takes a new choice: its method list drops down.
before=$(journey_all_windows)
journey_click "$erase" 300 108
list_open() { [ -n "$(journey_new_windows "$before")" ]; }
journey_wait_for "the erase window to take a choice after the refusal (it stayed busy)" list_open
journey_shot idle-after-refusal
journey_key Escape
list_closed() { [ -z "$(journey_new_windows "$before")" ]; }
journey_wait_for "the method list to close" list_closed
journey_assert "E changed after the refused erase" [ "$(journey_vdrive show E)" = "$e_before" ]
journey_assert "F stopped blanking" blanking
journey_click "$erase" 297 292  # Cancel
journey_window_closed "$erase" "the erase window"
journey_pass
