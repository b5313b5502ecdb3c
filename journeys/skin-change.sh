#!/usr/bin/env bash
# A skin change leaves no tool button drawn hot: the data window's tool bar,
# once the skin is chosen in Options (with OK clicked, or with Return while
# the mouse rests on Burn) and the mouse has gone to the entry list, looks
# exactly as it does on a fresh start of the program in that skin, where no
# tool button was ever under the mouse.
# modes: openbox none
source "$(dirname "$0")/lib.sh"
journey_begin
journey_add_drive E cd-rw

# Offsets into the data window: the Options and Burn tool buttons, a point
# of the entry list, and the tool bar's buttons from Eject to Help (the
# drive box left of them shows the drive, not the mouse).
options_x=745 burn_x=791 tools_y=66
list_x=200 list_y=500
bar=400x44+596+46
# Rows of the skin list on the Interface & Skins page of Options.
declare -A skin_row=([None]=96 [devoir]=118 [meadow]=140 [slate]=162)

open_data_window() {
  journey_start_program
  start=$(journey_start_page)
  data=$(journey_open_data_window "$start")
  journey_geometry "$data"
  DX=$WX DY=$WY
}

# The tool bar of the data window once it is drawn and has settled (five
# looks alike, a moment apart: the window has repainted and no hint is on
# its way), saved as NAME-bar.png beside a screenshot of the window.
tool_bar_shot() {
  journey_drawn_region "$data" "$bar" "$JOURNEY_OUT/$1-bar.png" 5
  journey_shot "$1" "$data"
}

# The mouse rests on the entry list, away from every tool button.
mouse_to_list() {
  journey_pointer_move $((DX + list_x)) $((DY + list_y))
  journey_pointer_move $((DX + list_x + 5)) $((DY + list_y + 5))
}

# Chooses SKIN in Options; HOW is "click" (OK clicked) or "return" (Return
# pressed while the mouse rests on Burn, so the skin changes under it).
change_skin() {
  local skin=$1 how=$2 opt
  # Burn hot first, as a hand passes over it on the way to Options.
  journey_pointer_move $((DX + burn_x)) $((DY + tools_y))
  sleep 0.3
  journey_click "$data" "$options_x" "$tools_y"
  opt=$(journey_window '^Option$')
  journey_click "$opt" 295 43                        # Interface & Skins
  journey_click "$opt" 80 "${skin_row[$skin]}"
  if [ "$how" = return ]; then
    journey_pointer_move $((DX + burn_x)) $((DY + tools_y))
    sleep 0.3
    journey_key_to "$opt" "Options" Return
  else
    journey_click "$opt" 360 421                     # OK
  fi
  journey_window_closed "$opt" "Options"
}

# Restarts the program, which comes up in the skin chosen last.
restart_program() {
  journey_end_program
  open_data_window
}

open_data_window
for step in meadow:return slate:click None:return devoir:click; do
  skin=${step%%:*} how=${step#*:}
  journey_log "skin $skin, OK by $how"
  change_skin "$skin" "$how"
  mouse_to_list
  tool_bar_shot "$skin-changed"
  restart_program
  mouse_to_list
  tool_bar_shot "$skin-fresh"
  differing=$(compare -metric AE "$JOURNEY_OUT/$skin-changed-bar.png" "$JOURNEY_OUT/$skin-fresh-bar.png" \
    "$JOURNEY_OUT/$skin-diff.png" 2>&1 || true)
  journey_log "skin $skin: $differing pixels of the tool bar differ from a fresh start"
  [ "$differing" = 0 ] ||
    journey_fail "after the change to skin $skin a tool button is drawn hot with the mouse on the entry list ($differing pixels differ from a fresh start; see $skin-diff.png)"
done
journey_pass
