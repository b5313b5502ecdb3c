#!/usr/bin/env bash
# Every popup where it belongs, from a window's first showing on: on fresh
# starts of the program, the audio and data windows' drive lists drop under
# their combo boxes, a menu of the menu bar drops under its title (clicked
# and by Alt+letter), message and question boxes open centred over the
# window they answer to and show their whole title, and the tips box lies
# over the start page. The windows' titles name the program once. Each
# list is opened as soon as its window shows, also under a window manager
# that frames windows late and answers late (latewm), where the program
# reads its window's place while the frame still lies at the screen's
# top-left.
# modes: openbox latewm none
source "$(dirname "$0")/lib.sh"
journey_begin
journey_add_drive E cd-rw

# What the disc cannot hold: a name too long for it, deep in a long path.
long_dir="$HOME/disc/$(printf 'folder%.0s' {1..12})"
mkdir -p "$long_dir"
echo "too long" >"$long_dir/$(printf 'n%.0s' {1..150}).txt"
echo "fine" >"$HOME/disc/fine.txt"
printf 'My Disc(%s*1()#)#\r\n' "$HOME/disc" >"$HOME/left-out.tsk"

program='Vantor All to CD DVD Burner'

# Sets PX PY PW PH to where window WID stands.
popup_geometry() {
  journey_geometry "$1"
  PX=$WX PY=$WY PW=$WW PH=$WH
}

# A popup lies against what was clicked: it spans the clicked point's
# column and starts just below it (a list under its combo box, a menu under
# its title).
assert_drops_below() {
  local what=$1 popup=$2 x=$3 y=$4
  popup_geometry "$popup"
  journey_log "$what at $PX,$PY ${PW}x$PH, clicked at $x,$y"
  [ "$PX" -le "$x" ] && [ "$x" -lt $((PX + PW)) ] && [ "$PY" -gt "$y" ] && [ "$PY" -le $((y + 40)) ] ||
    journey_fail "$what lies at $PX,$PY ${PW}x$PH, not under the click at $x,$y"
}

# Window WID is centred over window OWNER (within two pixels) and lies on
# the screen.
assert_centred_over() {
  local what=$1 wid=$2 owner=$3
  journey_geometry "$owner"
  local ox=$((WX + WW / 2)) oy=$((WY + WH / 2))
  popup_geometry "$wid"
  local cx=$((PX + PW / 2)) cy=$((PY + PH / 2))
  journey_log "$what centred at $cx,$cy; its owner at $ox,$oy"
  [ $((cx - ox)) -ge -2 ] && [ $((cx - ox)) -le 2 ] && [ $((cy - oy)) -ge -2 ] && [ $((cy - oy)) -le 2 ] ||
    journey_fail "$what is centred at $cx,$cy, not over its owner's centre $ox,$oy"
  [ "$PX" -ge 0 ] && [ "$PY" -ge 0 ] && [ $((PX + PW)) -le 1600 ] && [ $((PY + PH)) -le 1000 ] ||
    journey_fail "$what runs off the screen: $PX,$PY ${PW}x$PH"
}

# The X server has the window's whole title, exactly.
assert_title() {
  local wid=$1 expected=$2 name
  name=$(journey_window_name "$wid")
  [ "$name" = "$expected" ] || journey_fail "the window is titled '$name', not '$expected'"
}

# The program's name appears once in a window's title.
assert_names_program_once() {
  local name count
  name=$(journey_window_name "$1")
  count=$(grep -o "$program" <<<"$name" | wc -l)
  [ "$count" = 1 ] || journey_fail "the title '$name' names the program $count times"
}

# Clicks at DX, DY of OWNER and prints the popup that opens.
popup_from_click() {
  local owner=$1 dx=$2 dy=$3 before
  before=$(journey_all_windows)
  journey_click "$owner" "$dx" "$dy"
  journey_new_window "$before"
}

# No window has appeared since the listing BEFORE (or all that did went).
no_new_windows() { [ -z "$(journey_new_windows "$1")" ]; }

# Escape closes the popup opened since the listing BEFORE.
close_popup() {
  local before=$1
  journey_key Escape
  journey_wait_for "the popup to close" no_new_windows "$before"
}

one_start() {
  local round=$1 before popup
  journey_start_program
  local start tips
  start=$(journey_window "^$program\$")
  tips=$(journey_window '^Everyday Tips$')
  assert_title "$tips" "Everyday Tips"
  assert_centred_over "the tips box" "$tips" "$start"
  journey_click "$tips" 351 243
  journey_window_gone '^Everyday Tips'

  # The audio window's drive list.
  journey_click "$start" 158 168
  local audio
  audio=$(journey_window 'Burn Audio CD$')
  assert_names_program_once "$audio"
  before=$(journey_all_windows)
  popup=$(popup_from_click "$audio" 590 44)
  journey_geometry "$audio"
  assert_drops_below "the audio window's drive list" "$popup" $((WX + 590)) $((WY + 44))
  [ "$round" = 1 ] && journey_shot audio-drive-list
  close_popup "$before"
  # Its close button brings the start page back.
  journey_click_close "$audio"
  journey_window_gone 'Burn Audio CD$'

  # The data window: its drive list, a menu clicked and by its letter.
  start=$(journey_window "^$program\$")
  local main
  main=$(journey_open_data_window "$start")
  assert_names_program_once "$main"
  before=$(journey_all_windows)
  popup=$(popup_from_click "$main" 577 64)
  journey_geometry "$main"
  assert_drops_below "the data window's drive list" "$popup" $((WX + 577)) $((WY + 64))
  close_popup "$before"

  popup=$(popup_from_click "$main" 25 34)
  journey_geometry "$main"
  assert_drops_below "the Task menu, clicked" "$popup" $((WX + 25)) $((WY + 34))
  [ "$round" = 1 ] && journey_shot task-menu
  local clicked_at="$PX,$PY"
  close_popup "$before"
  journey_key_to "$main" "the data window" alt+t
  popup=$(journey_new_window "$before")
  popup_geometry "$popup"
  [ "$PX,$PY" = "$clicked_at" ] || journey_fail "Alt+T drops the Task menu at $PX,$PY, the click at $clicked_at"
  close_popup "$before"
  # The first Escape leaves the menu bar selected, as on the host; the
  # second leaves the menus.
  journey_key_to "$main" "the data window" Escape

  # Burn with nothing to burn: a message box over the window.
  local box
  popup=$(popup_from_click "$main" 790 63)
  box=$(journey_window '^Informaiton$')
  assert_title "$box" "Informaiton"
  assert_centred_over "the message box" "$box" "$main"
  [ "$round" = 1 ] && journey_shot empty-burn-box
  journey_focused "$box" "the message box"
  journey_key Return
  journey_window_gone '^Informaiton$'

  [ "$round" = 1 ] && questions "$main"

  journey_end_program
}

# A question over the erase window, and the list of what the disc cannot
# hold over the burn dialog.
questions() {
  local main=$1 erase question burn
  journey_click "$main" 870 65
  erase=$(journey_window '^Erase Disc$')
  journey_click "$erase" 202 292
  question=$(journey_window '^Want to Quick Erase the Disc \?$')
  assert_title "$question" "Want to Quick Erase the Disc ?"
  assert_centred_over "the erase question" "$question" "$erase"
  journey_shot erase-question
  journey_focused "$question" "the erase question"
  journey_key n
  journey_window_gone '^Want to Quick Erase'
  journey_click "$erase" 313 292
  journey_window_gone '^Erase Disc$'

  # The "disc" folder comes in with a task opened from a file.
  local before
  before=$(journey_all_windows)
  journey_click "$main" 63 66
  journey_answer_file_dialog "$(journey_new_window "$before")" "$HOME/left-out.tsk"
  journey_wait_for "the file dialog to close" no_new_windows "$before"
  before=$(journey_all_windows)
  journey_click "$main" 790 63
  burn=$(journey_new_window "$before")
  journey_click "$burn" 497 383
  question=$(journey_window '^Information$')
  assert_title "$question" "Information"
  assert_centred_over "the list of what the disc cannot hold" "$question" "$burn"
  journey_shot left-out-list
  journey_focused "$question" "the list of what the disc cannot hold"
  journey_key n
  journey_window_gone '^Information$'
}

for round in 1 2 3; do
  journey_log "fresh start $round"
  one_start "$round"
done

journey_pass
