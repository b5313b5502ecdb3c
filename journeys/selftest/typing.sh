#!/usr/bin/env bash
# A journey of the harness itself: journey_type gives the focused window
# each key once, also where the X server's repeat delay is tiny (here a few
# milliseconds, JOURNEY_XVFB_ARGS): on a loaded machine the release of a
# key xdotool types can reach the server that late, and a server that
# repeats keys would type it again. xev, in the program's place, prints
# the keys its window got. The test around it (check-program-end.sh, with
# JOURNEY_SELFTEST=typing.sh) judges how the journey ended.
#   typed-once     a path typed into xev's window, read back from xev
source "$(dirname "$0")/../lib.sh"
case=$1
[ "$case" = typed-once ] || { echo "no such case: $case" >&2; exit 2; }
export JOURNEY_XVFB_ARGS="-ardelay 5 -arinterval 5"
journey_begin
JOURNEY_PROGRAM=xev journey_start_program -geometry 400x300+0+0 -event keyboard
tester=$(journey_window '^Event Tester$')
xdotool windowfocus --sync "$tester"
journey_focused "$tester" "xev's window"
text="$JOURNEY_OUT/build-iso-import/out.iso"
journey_type "$text"
# Return last: once xev has it, it has every key typed before.
journey_key Return
journey_wait_for "xev to get Return" grep -q 'keysym 0xff0d, Return' "$JOURNEY_OUT/burner.log"
got=$(sed -n '/^KeyPress event/,/^$/ s/^ *XLookupString gives 1 bytes: ([0-9a-f]*) "\(.\)"$/\1/p' "$JOURNEY_OUT/burner.log" |
  tr -d '\r\n')
[ "$got" = "$text" ] || journey_fail "typed \"$text\", the window got \"$got\""
journey_pass
