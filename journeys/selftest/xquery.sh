#!/usr/bin/env bash
# A journey of the harness itself: its looks at the windows
# (journey_xquery, answered by journey-xquery) list what xdotool's search
# lists, in the same order, under a window manager that frames windows
# (journey-latewm):
# an xev window (a title, no class) and an xmessage (a title and a class,
# and children of its own). The test around it
# (check-program-end.sh, with JOURNEY_SELFTEST=xquery.sh) judges how the
# journey ended.
#   same-as-xdotool   each search as xdotool's, the new windows since a
#                     listing as the listing's own comm would give them,
#                     each window's geometry as xdotool's and its state as
#                     xprop's, and the pointer
#                     moved and clicked as xdotool would
#   same-as-import    each picture (journey_picture) holds the pixels
#                     ImageMagick's import takes of the same part, its hash
#                     and colours tell pictures apart, and a window that is
#                     not there gives none
#   settled-after-a-late-change  a part that changes after three looks
#                     alike, within the span a settled part must hold (a
#                     busy program repaints that late), settles on what it
#                     changed to
source "$(dirname "$0")/../lib.sh"
case=$1
case $case in
  same-as-xdotool | same-as-import | settled-after-a-late-change) ;;
  *) echo "no such case: $case" >&2; exit 2 ;;
esac
JOURNEY_WM=latewm
journey_begin
JOURNEY_PROGRAM=xev journey_start_program -name "First Tester" -geometry 300x200+10+10
first=$(journey_window '^First Tester$')
before=$(journey_all_windows)
journey_spawn xmessage -title "Second tester" -geometry +400+10 "a window with a class"
second=$(journey_window '^Second tester$')

if [ "$case" = settled-after-a-late-change ]; then
  # The screen's part inside the second window shows it until the window
  # goes, at the third pause between looks, by when three looks have seen
  # it alike; then what lies below. The span a settled part must hold, set
  # long here, keeps a slow machine's looks from reaching it first.
  journey_geometry "$second"
  part=20x20+$((WX + 20))+$((WY + 20))
  journey_picture root "$part" "$JOURNEY_OUT/before.png"
  before=$JOURNEY_PICTURE_HASH
  pauses=0
  journey_moment() {
    pauses=$((pauses + 1))
    [ "$pauses" != 3 ] || xdotool windowunmap --sync "$second"
    journey_pause 0.1
  }
  JOURNEY_SETTLED_US=5000000
  journey_settled_region root "$part" "$JOURNEY_OUT/settled.png"
  settled=$JOURNEY_PICTURE_HASH
  [ "$pauses" -ge 3 ] || xdotool windowunmap --sync "$second"
  journey_picture root "$part" "$JOURNEY_OUT/after.png"
  [ "$before" != "$JOURNEY_PICTURE_HASH" ] || journey_fail "the part looks the same with the window gone (before.png, after.png)"
  [ "$settled" = "$JOURNEY_PICTURE_HASH" ] ||
    journey_fail "the part settled on what it showed before the window went (settled.png, after.png)"
  journey_pass
  exit 0
fi

if [ "$case" = same-as-import ]; then
  # The screen, a window whole, a part of it, a part reaching past its edge
  # (cut there), and the part of a window another one covers (the screen's
  # pixels there, as import takes them).
  # The third window is in colours: a channel read from the wrong bits shows.
  journey_spawn xmessage -title "Third tester" -geometry +450+40 -bg '#c04020' -fg '#2080f0' "above the second"
  third=$(journey_window '^Third tester$')
  picture=0
  for look in "root whole" "$second whole" "$second 60x20+3+4" "$second 5000x5000+10+10" "$second 200x60+40+20" "$third whole"; do
    read -r wid part <<<"$look"
    picture=$((picture + 1))
    ours="$JOURNEY_OUT/ours-$picture.png" theirs="$JOURNEY_OUT/import-$picture.png"
    journey_picture "$wid" "$part" "$ours" || journey_fail "no picture of $wid at $part"
    if [ "$part" = whole ]; then
      import -window "$wid" "$theirs"
    else
      import -window "$wid" -crop "$part" +repage "$theirs"
    fi
    journey_same_pictures "$ours" "$theirs" ||
      journey_fail "the picture of $wid at $part differs from import's: $(identify -format '%wx%h ' "$ours" "$theirs")"
    hashes[$picture]=$JOURNEY_PICTURE_HASH
    journey_log "picture of $wid at $part: $JOURNEY_PICTURE_HASH, colours $JOURNEY_PICTURE_COLOURS"
  done
  [ "$JOURNEY_PICTURE_COLOURS" = 2 ] || journey_fail "a part holding text counted as one colour"
  [ "${hashes[2]}" != "${hashes[3]}" ] && [ "${hashes[3]}" != "${hashes[5]}" ] ||
    journey_fail "pictures of other parts share a hash: ${hashes[*]}"
  journey_picture "$second" 60x20+3+4 "$JOURNEY_OUT/again.png"
  [ "$JOURNEY_PICTURE_HASH" = "${hashes[3]}" ] || journey_fail "the same part, unchanged, got another hash"
  # xmessage's border, one pixel wide, is one colour.
  journey_picture "$second" 1x10+0+0 "$JOURNEY_OUT/border.png"
  [ "$JOURNEY_PICTURE_COLOURS" = 1 ] || journey_fail "a part of one colour counted as more"
  ! journey_picture 12345 whole "$JOURNEY_OUT/none.png" || journey_fail "a picture of a window that is not there"
  journey_pass
  exit 0
fi

# The pointer: where journey_pointer_move puts it xdotool finds it, and a
# click there reaches the window under it (xev, which prints what it gets
# into the program's log) as a press and a release of that button, there.
journey_geometry "$first"
journey_click_at $((WX + 50)) $((WY + 40)) 3
[ "$(xdotool getmouselocation | cut -d' ' -f1,2)" = "x:$((WX + 50)) y:$((WY + 40))" ] ||
  journey_fail "the pointer is at $(xdotool getmouselocation), not at ($((WX + 50)),$((WY + 40)))"
journey_wait_for "xev to see the button's release" grep -q '^ButtonRelease' "$JOURNEY_OUT/burner.log"
for event in ButtonPress ButtonRelease; do
  grep -A2 "^$event" "$JOURNEY_OUT/burner.log" | tr '\n' ' ' | grep -q '(50,40),.* button 3,' ||
    journey_fail "xev saw no $event of button 3 at (50,40): $(grep -A2 "^$event" "$JOURNEY_OUT/burner.log" | tr '\n' ' ')"
done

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
# Where each window lies, as xdotool's getwindowgeometry gives it: the
# windows the manager framed and its frames (the root's own children).
frames=$(xwininfo -root -children | sed -n 's/^ *\(0x[0-9a-f]*\) .*/\1/p' | while read -r w; do printf '%d\n' "$w"; done)
for wid in "$second" $(journey_windows '^First Tester$') $frames; do
  journey_geometry "$wid"
  theirs=$(xdotool getwindowgeometry --shell "$wid" | sed -n 's/^\(X\|Y\|WIDTH\|HEIGHT\)=//p' | paste -sd ' ')
  [ "$WX $WY $WW $WH" = "$theirs" ] || journey_fail "window $wid: journey_geometry gave $WX $WY $WW $WH, xdotool $theirs"
  theirs=$(xprop -id "$wid" WM_STATE | sed -n 's/^[[:space:]]*window state: *//p')
  [ "$(journey_wm_state "$wid")" = "$theirs" ] ||
    journey_fail "window $wid: journey_wm_state gave \"$(journey_wm_state "$wid")\", xprop \"$theirs\""
  journey_log "window $wid at $WX $WY, $WW x $WH, state \"$theirs\""
done
! journey_window_shown 12345 || journey_fail "journey_window_shown sees a window that is not there"
journey_pass
