#!/usr/bin/env bash
# A journey of the harness itself: its looks at the windows
# (journey_xquery, answered by journey-xquery) list what xdotool's search
# lists, in the same order, under a window manager that frames windows
# (journey-latewm):
# an xev window (a title, no class) and an xmessage (a title and a class,
# and children of its own). The test around it
# (check-program-end.sh, with JOURNEY_SELFTEST=xquery.sh) judges how the
# journey ended.
#   same-as-xdotool   each search as xdotool's, and the new windows since a
#                     listing as the listing's own comm would give them
source "$(dirname "$0")/../lib.sh"
case=$1
[ "$case" = same-as-xdotool ] || { echo "no such case: $case" >&2; exit 2; }
JOURNEY_WM=latewm
journey_begin
JOURNEY_PROGRAM=xev journey_start_program -name "First Tester" -geometry 300x200+10+10
journey_window '^First Tester$' >/dev/null
before=$(journey_all_windows)
journey_spawn xmessage -title "Second tester" -geometry +400+10 "a window with a class"
journey_window '^Second tester$' >/dev/null

same_as_xdotool() {
  local kind=$1 regex=$2 ours theirs
  journey_xquery "$kind" "$regex"
  ours=$(printf '%s\n' "${JOURNEY_FOUND[@]}")
  theirs=$(xdotool search --onlyvisible "--$kind" "$regex" 2>/dev/null || true)
  [ "$ours" = "$theirs" ] ||
    journey_fail "search --$kind '$regex': journey_xquery found [$(echo $ours)], xdotool [$(echo $theirs)]"
  journey_log "search --$kind '$regex': $(echo $ours)"
}
# Titles of either case, a title's part, every window, the windows without
# a title (the root among them), classes, and what matches nothing.
for regex in '^First Tester$' 'TESTER' 'tester$' '.' '^$' 'no such window'; do
  same_as_xdotool name "$regex"
done
for regex in '.' '^xmessage$' 'MESSAGE' 'openbox' '^$'; do
  same_as_xdotool class "$regex"
done
[ "$(journey_windows 'tester$')" = "$(xdotool search --onlyvisible --name 'tester$')" ] ||
  journey_fail "journey_windows prints other windows than xdotool's search"
journey_shown '^Second tester$' || journey_fail "journey_shown does not see the second window"
! journey_shown '^Third' || journey_fail "journey_shown sees a window that is not there"

# The new windows since the listing: what comm of the two sorted listings
# gives.
expected=$(comm -13 <(printf '%s\n' "$before" | sort -u) <(xdotool search --onlyvisible --class . | sort -u))
[ -n "$expected" ] || journey_fail "the second xev brought no new window"
[ "$(journey_new_windows "$before")" = "$expected" ] ||
  journey_fail "new windows: [$(journey_new_windows "$before" | tr '\n' ' ')], comm gives [$(echo $expected)]"
second=$(journey_new_window "$before")
[ "$second" = "${expected##*$'\n'}" ] || journey_fail "journey_new_window gave $second, not the newest of [$(echo $expected)]"
journey_window_shown "$second" || journey_fail "journey_window_shown does not see window $second"
! journey_window_shown 12345 || journey_fail "journey_window_shown sees a window that is not there"
journey_pass
