#!/usr/bin/env bash
# Build ISO with Import Session on and an appendable DVD+R in the drive: the
# image file is built from the compilation alone (it cannot point into the
# disc) and the log says so. xorriso reads the image back: it holds exactly
# the folder added, every byte of it, and none of the disc's files.
# modes: openbox none
source "$(dirname "$0")/lib.sh"
journey_begin
journey_add_drive E dvd+r

# The disc in the drive: a session with a large file, open for more.
mkdir -p "$JOURNEY_OUT/old"
head -c 3000000 /dev/urandom >"$JOURNEY_OUT/old/big.bin"
echo "on the disc" >"$JOURNEY_OUT/old/notes.txt"
"$JOURNEY_BIN/mkimage" "$JOURNEY_OUT/old" "$JOURNEY_OUT/old.iso" >"$JOURNEY_OUT/mkimage.log" 2>&1 ||
  journey_fail "mkimage could not make the disc's image"
journey_vdrive import E "$JOURNEY_OUT/old.iso" dvd+r --appendable >/dev/null

# Import Session on, for the last session, as the options window saves it.
mkdir -p "$XDG_CONFIG_HOME/burner"
printf '[Burning]\r\nImportSession=1\r\nSessionNo=-1\r\n' >"$XDG_CONFIG_HOME/burner/Option.ini"

# The user's folder.
mkdir -p "$HOME/mine/sub"
echo "hello" >"$HOME/mine/a.txt"
head -c 100000 /dev/urandom >"$HOME/mine/sub/b.bin"

journey_start_program
start=$(journey_start_page)
journey_click "$start" 158 378
main=$(journey_window 'V1\.8$')

# The explorer pane: Home, then drag its "mine" folder onto the entry list
# once the list shows the home folder (" Parent", "mine").
rows=300x40+486+358
journey_region "$main" "$rows" "$JOURNEY_OUT/list-first.png"
journey_click "$main" 567 134
journey_region_changed "$main" "$rows" "$JOURNEY_OUT/list-first.png" "the list to show the home folder"
journey_geometry "$main"
journey_drag $((WX + 521)) $((WY + 384)) $((WX + 241)) $((WY + 484))
journey_shot dragged-from-explorer "$main"

# Build ISO: the image's name typed into its box, then Start.
before=$(journey_all_windows)
journey_click "$main" 862 66
dialog=$(journey_new_window "$before")
[ "$(journey_window_name "$dialog")" = "Build .ISO" ] || journey_fail "the Build .ISO window did not open"
journey_click "$dialog" 260 61
journey_focused "$dialog" "the Build .ISO window"
journey_type "$HOME/out.iso"
journey_click "$dialog" 497 383
journey_wait_for "the image file" test -s "$HOME/out.iso"
journey_shot built "$dialog"

# The image read back: the folder, byte for byte, and nothing else.
xorriso -osirrox on -joliet on -indev "$HOME/out.iso" -extract / "$JOURNEY_OUT/got" >"$JOURNEY_OUT/xorriso.log" 2>&1 ||
  journey_fail "xorriso could not read the image back: $(tail -3 "$JOURNEY_OUT/xorriso.log")"
diff -r "$HOME/mine" "$JOURNEY_OUT/got/mine" >"$JOURNEY_OUT/diff.txt" 2>&1 ||
  journey_fail "the image differs from the folder: $(head -5 "$JOURNEY_OUT/diff.txt")"
[ "$(ls -A "$JOURNEY_OUT/got")" = "mine" ] || journey_fail "the image holds more than the folder: $(ls -A "$JOURNEY_OUT/got")"

# The log, saved as the user would, says the image holds the compilation
# alone.
journey_saved_log "$dialog" build-log >"$JOURNEY_OUT/build-log.txt"
grep -q 'Process done' "$JOURNEY_OUT/build-log.txt" || journey_fail "the log does not say the image was built"
grep -q 'Import Session is on, but an image file holds only the compilation' "$JOURNEY_OUT/build-log.txt" ||
  journey_fail "the log does not say the disc's sessions are not in the image"

# The disc is as it was.
journey_vdrive show E | grep -q '^Sessions: *1$' || journey_fail "the disc in the drive changed"

journey_pass
