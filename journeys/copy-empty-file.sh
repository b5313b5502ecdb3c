#!/usr/bin/env bash
# A disc copied from one drive to another with the copy window: the source
# disc, made by our own image writer, holds an empty file (which it records
# at extent 0), a small file and a deeper folder. The copy is read back by
# xorriso and must hold every name and every byte, the empty file included.
# modes: openbox none
source "$(dirname "$0")/lib.sh"
journey_begin
journey_add_drive D dvd+r
journey_add_drive E dvd+r

src="$JOURNEY_OUT/src"
mkdir -p "$src/plain" "$src/deep/er"
: >"$src/plain/empty.bin"
echo "text" >"$src/plain/text.txt"
head -c 200000 /dev/urandom >"$src/deep/er/data.bin"
"$JOURNEY_BIN/mkimage" --volume SOURCE "$src" "$JOURNEY_OUT/src.iso" >"$JOURNEY_OUT/mkimage.log" 2>&1 ||
  journey_fail "mkimage could not make the source disc's image"
journey_vdrive import E "$JOURNEY_OUT/src.iso" dvd+r >/dev/null
# The source disc as a peer sees it: plain/empty.bin is there, 0 bytes.
isoinfo -J -l -i "$JOURNEY_OUT/src.iso" | grep -q ' 0 .*empty.bin' ||
  journey_fail "the source disc does not hold the empty file"

journey_start_program
start=$(journey_start_page)
before=$(journey_all_windows)
journey_click "$start" 158 308
dialog=$(journey_new_window "$before")
[ "$(journey_window_name "$dialog")" = "Make a copy of the disc" ] || journey_fail "the copy window did not open"
journey_shot copy-window "$dialog"

# Source E (the other drive), destination D (the one the main window
# chose): Start, and the copy ejects D when it is done.
journey_click "$dialog" 497 383
journey_wait_for "the copy to end with D's tray open" \
  journey_tray_is "$(journey_drive_image D)" open
journey_shot copied "$dialog"

journey_vdrive export D "$JOURNEY_OUT/copy.iso" >/dev/null
xorriso -osirrox on -joliet on -indev "$JOURNEY_OUT/copy.iso" -extract / "$JOURNEY_OUT/got" >"$JOURNEY_OUT/xorriso.log" 2>&1 ||
  journey_fail "xorriso could not read the copy back"
diff -r "$src" "$JOURNEY_OUT/got" >"$JOURNEY_OUT/diff.txt" 2>&1 ||
  journey_fail "the copy differs from the source: $(head -5 "$JOURNEY_OUT/diff.txt")"
[ -f "$JOURNEY_OUT/got/plain/empty.bin" ] && [ ! -s "$JOURNEY_OUT/got/plain/empty.bin" ] ||
  journey_fail "the copy lacks the empty file"

journey_pass
