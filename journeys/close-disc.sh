#!/usr/bin/env bash
# With Close Disc on (the default), a burn closes a blank DVD-R and a blank
# DVD+R: the drive and xorriso (through the preload library) report the
# disc closed, and its one session holds the folder byte for byte.
# modes: openbox
source "$(dirname "$0")/lib.sh"
journey_begin
journey_add_drive E dvd-r
image=$(journey_drive_image E)

mkdir -p "$HOME/folder/inner"
echo "closed for good" >"$HOME/folder/readme.txt"
head -c 900000 /dev/urandom >"$HOME/folder/inner/data.bin"
printf 'My Disc(%s*%s()#)#\r\n' "$HOME/folder" "900,016" >"$HOME/folder.tsk"

for medium in dvd-r dvd+r; do
  "$JOURNEY_BIN/vdrive" insert "$image" "$medium" >/dev/null
  journey_start_program
  start=$(journey_start_page)
  main=$(journey_open_data_window "$start")
  journey_open_task "$main" folder
  before=$(journey_all_windows)
  journey_click "$main" 791 66
  dialog=$(journey_new_window "$before")
  journey_click "$dialog" 497 383
  journey_wait_for "the tray to open after the burn to $medium" \
    journey_tray_is "$image" open
  journey_shot "burned-$medium" "$dialog"

  got="$JOURNEY_OUT/got-$medium"
  journey_read_last_session E "$got"
  grep -q '^Status: *complete' "$got.show" || journey_fail "the $medium is still open: $(cat "$got.show")"
  grep -q 'is closed' "$got.toc" || journey_fail "xorriso finds the $medium open: $(grep -i 'media status' "$got.toc")"
  diff -r "$HOME/folder" "$got/folder" >"$got.diff" 2>&1 ||
    journey_fail "the $medium differs from the folder: $(head -5 "$got.diff")"
done
journey_pass
