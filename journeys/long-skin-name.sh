#!/usr/bin/env bash
# modes: openbox
# Option.ini names a skin of a megabyte of letters. The program must come
# up promptly all the same: the box that says the skin could not be loaded
# shows the name shortened to its start and end (a box of a few lines, not
# one as tall as the screen whose text scrolls), and after it the start page.
source "$(dirname "$0")/lib.sh"
journey_begin
journey_add_drive E dvd+rw

mkdir -p "$XDG_CONFIG_HOME/burner"
{
  printf '[Interface]\r\nSkin='
  head -c 1048576 /dev/zero | tr '\0' n
  printf '\r\n'
} >"$XDG_CONFIG_HOME/burner/Option.ini"

started=$SECONDS
journey_start_program
box=$(journey_window '^Skin$')
journey_log "the skin box came after $((SECONDS - started)) s"
journey_shot skin-box "$box"
journey_geometry "$box"
journey_assert "the skin box is ${WH} px tall: its text was not shortened" test "$WH" -lt 500
journey_key_to "$box" "the skin box" Return
journey_window_closed "$box" "the skin box"
start=$(journey_start_page)
journey_log "start page and tips closed after $((SECONDS - started)) s"
# The tips' OK saves the options: the look the program wears, not the name.
journey_wait_for "Option.ini to name the default skin" \
  grep -q $'^Skin=devoir\r$' "$XDG_CONFIG_HOME/burner/Option.ini"
journey_pass
