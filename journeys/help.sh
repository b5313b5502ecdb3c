#!/usr/bin/env bash
# The help opens in the desktop's browser from the start page's Help
# button, from F1 in the data window and from its Help menu. The desktop's
# opener is a stand-in that writes down what it was asked to open.
# modes: openbox none
source "$(dirname "$0")/lib.sh"
journey_begin

mkdir -p "$JOURNEY_OUT/opener"
opened="$JOURNEY_OUT/opened.txt"
cat >"$JOURNEY_OUT/opener/xdg-open" <<OPENER
#!/bin/sh
printf '%s\n' "\$*" >>"$opened"
OPENER
chmod +x "$JOURNEY_OUT/opener/xdg-open"
export PATH="$JOURNEY_OUT/opener:$PATH"
: >"$opened"

want="file://$JOURNEY_BIN/help/index.html"
[ -s "$JOURNEY_BIN/help/index.html" ] || journey_fail "no help is shipped at $JOURNEY_BIN/help/index.html"

# Waits for the Nth request to the opener and checks it names the help.
expect_help_opened() {
  local n=$1 how=$2
  journey_wait_for "the help opened $how" bash -c "[ \$(wc -l <'$opened') -ge $n ]"
  local got
  got=$(sed -n "${n}p" "$opened")
  [ "$got" = "$want" ] || journey_fail "$how opened '$got', not '$want'"
}

journey_start_program
start=$(journey_start_page)
journey_click "$start" 420 307
expect_help_opened 1 "from the start page's Help button"

main=$(journey_open_data_window "$start")
journey_click "$main" 241 484 # the entry list takes the focus
journey_key_to "$main" "the data window" F1
expect_help_opened 2 "by F1 in the data window"

journey_key alt+h
journey_key n # Co&ntent
expect_help_opened 3 "from the Help menu"
journey_shot after-help-menu "$main"
[ "$(wc -l <"$opened")" = 3 ] || journey_fail "the help was opened more often than asked: $(cat "$opened")"
journey_pass
