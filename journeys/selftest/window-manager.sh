#!/usr/bin/env bash
# A journey of the harness itself: under openbox, the program's first
# window, mapped a moment after journey_begin returns, is taken by the
# window manager. openbox names itself on the root a moment before it
# handles the windows that ask to be mapped, and a window that asks in that
# moment is never mapped. Here that moment is made long, as a loaded
# machine makes it: openbox first reads a menu of 20,000 items (through
# XDG_CONFIG_DIRS, as a system's menu). The journey begins on three
# displays in turn (each a journey of its own, in round-N of the output
# folder) and on each maps journey-xquery's own window three tenths of a
# second after the start, as the program maps its first. The test around
# it (check-program-end.sh, with JOURNEY_SELFTEST=window-manager.sh)
# judges how it ended.
#   takes-the-first-window
case=$1
if [ "$case" = takes-the-first-window ]; then
  top=$JOURNEY_OUT
  rm -rf "$top"
  mkdir -p "$top/config/openbox"
  {
    echo '<?xml version="1.0" encoding="UTF-8"?>'
    echo '<openbox_menu xmlns="http://openbox.org/3.4/menu"><menu id="root-menu" label="Journey">'
    for ((i = 0; i < 20000; ++i)); do
      echo "<item label=\"Item $i\"><action name=\"Execute\"><command>true</command></action></item>"
    done
    echo '</menu></openbox_menu>'
  } >"$top/config/openbox/menu.xml"
  for round in 1 2 3; do
    if ! XDG_CONFIG_DIRS="$top/config:/etc/xdg" JOURNEY_OUT="$top/round-$round" JOURNEY_WM=openbox \
      bash "$0" round; then
      cp "$top/round-$round/failed" "$top/failed" 2>/dev/null || echo "round $round failed" >"$top/failed"
      exit 1
    fi
  done
  exit 0
fi
[ "$case" = round ] || { echo "no such case: $case" >&2; exit 2; }
source "$(dirname "$0")/../lib.sh"
journey_begin
journey_pause 0.3
journey_xquery managed "$((5000 * JOURNEY_TIME_SCALE))"
[ "${JOURNEY_FOUND[0]:-}" = managed ] ||
  journey_fail "openbox did not take a window mapped as the journey began (it said \"${JOURNEY_FOUND[0]:-}\")"
journey_pass
