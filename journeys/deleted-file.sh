#!/usr/bin/env bash
# A folder on the list loses a file in a shell before the burn, to a blank
# DVD-R with the default options. The burn takes the folder as it is now:
# the disc, read through the preload library as a mount reads it (the last
# session's first track), holds the rest of the folder byte for byte, and
# the disc is closed, not left with a reserved track in an open session.
# modes: openbox
source "$(dirname "$0")/lib.sh"
journey_begin
journey_add_drive E dvd-r
image=$(journey_drive_image E)

# Small enough that the drive is given a track of the least size (300
# sectors), which the burn fills up with zeros.
mkdir -p "$HOME/second/inner"
echo "deleted before the burn" >"$HOME/second/after.txt"
head -c 300000 /dev/urandom >"$HOME/second/inner/data.bin"
printf 'My Disc(%s*%s()#)#\r\n' "$HOME/second" "300,024" >"$HOME/second.tsk"

journey_start_program
start=$(journey_start_page)
main=$(journey_open_data_window "$start")
journey_open_task "$main" second
rm "$HOME/second/after.txt"

before=$(journey_all_windows)
journey_click "$main" 791 66
dialog=$(journey_new_window "$before")
journey_click "$dialog" 497 383
journey_wait_for "the tray to open after the burn" \
  journey_tray_is "$image" open
journey_shot burned "$dialog"
"$JOURNEY_BIN/vdrive" show "$image" >"$JOURNEY_OUT/show.txt"
grep -Eq 'reserved|incomplete' "$JOURNEY_OUT/show.txt" &&
  journey_fail "the burn left an unfinished track: $(cat "$JOURNEY_OUT/show.txt")"

journey_read_last_session E "$JOURNEY_OUT/got"
diff -r "$HOME/second" "$JOURNEY_OUT/got/second" >"$JOURNEY_OUT/diff.txt" 2>&1 ||
  journey_fail "the disc differs from the folder: $(head -5 "$JOURNEY_OUT/diff.txt")"
[ "$(ls "$JOURNEY_OUT/got")" = second ] || journey_fail "the disc holds $(ls "$JOURNEY_OUT/got" | tr '\n' ' ')"
journey_pass
