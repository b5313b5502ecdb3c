#!/usr/bin/env bash
# modes: openbox
# Option.ini holds numbers out of their range and lines that are no
# settings. The program says once, at start, which settings it set back to
# their defaults and that the other lines are not kept, keeps a copy of the
# file as it was, and then writes the file afresh.
source "$(dirname "$0")/lib.sh"
journey_begin
journey_add_drive E dvd+rw

options="$XDG_CONFIG_HOME/burner/Option.ini"
mkdir -p "$(dirname "$options")"
{
  printf '[General]\r\nBuffer=999\r\nDisplay Tips=1\r\n'
  printf 'this line holds no setting\r\n'
  printf '[Interface]\r\nBK_Color=99999999999\r\nBK_Start Color=255\r\n'
} >"$options"
cp "$options" "$JOURNEY_OUT/Option.ini.before"

journey_start_program
box=$(journey_window '^Options$')
journey_shot options-box "$box"
journey_key_to "$box" "the options box" Return
journey_window_closed "$box" "the options box"
journey_start_page >/dev/null
for said in '[General] Buffer=999' '[Interface] BK_Color=99999999999' 'line 4'; do
  journey_assert "the log does not name $said" grep -qF "$said" "$JOURNEY_OUT/burner.log"
done
journey_every_line_says_burner
journey_assert "the copy of the file as it was is missing or differs" \
  cmp -s "$JOURNEY_OUT/Option.ini.before" "$options.bak"
# The tips' OK saves the options: the defaults, and no stray line.
journey_wait_for "Option.ini to hold the default buffer" grep -q $'^Buffer=6\r$' "$options"
journey_assert "Option.ini kept the line that holds no setting" \
  bash -c "! grep -q 'this line holds no setting' '$options'"
journey_assert "Option.ini lost a setting it read well" grep -q $'^BK_Start Color=255\r$' "$options"
journey_pass
