#!/usr/bin/env bash
# Two burns in a row on one DVD-RW with the default options (Close Disc
# on): the first leaves the disc complete; the second formats it again
# before writing, and its log, saved as the user would, says before the
# burn starts that what the disc holds is replaced by this burn. xorriso,
# through the preload library, finds the second folder alone on the disc.
# modes: openbox
source "$(dirname "$0")/lib.sh"
journey_begin
journey_add_drive E dvd-rw
image=$(journey_drive_image E)
"$JOURNEY_BIN/vdrive" insert "$image" dvd-rw >/dev/null
# The drive formats at twenty times a real one's pace: seconds, not a minute.
journey_drive_setting E timing 5
tray_is() { "$JOURNEY_BIN/vdrive" show "$image" | grep -q "^Tray: *$1\$"; }

# The folders' sizes as the list gives them: the text line and the 200,000 bytes.
set -- first 200,015 second 200,016
while [ $# -gt 0 ]; do
  n=$1
  mkdir -p "$HOME/$n"
  echo "the $n burn" >"$HOME/$n/$n.txt"
  head -c 200000 /dev/urandom >"$HOME/$n/$n.bin"
  printf 'My Disc(%s*%s()#)#\r\n' "$HOME/$n" "$2" >"$HOME/$n.tsk"
  shift 2
done

journey_start_program
start=$(journey_start_page)
main=$(journey_open_data_window "$start")

# Burn, Start, and the burn's end: the disc comes out (prints the dialog).
burn() {
  local dialog
  journey_open_task "$main" "$1"
  dialog=$(journey_open_burn_dialog "$main")
  journey_click "$dialog" 497 383
  journey_wait_for "the tray to open after the $1 burn" tray_is open
  journey_shot "burned-$1" "$dialog"
  printf '%s\n' "$dialog"
}

dialog=$(burn first)
"$JOURNEY_BIN/vdrive" show "$image" >"$JOURNEY_OUT/show-first.txt"
grep -q '^Status: *complete' "$JOURNEY_OUT/show-first.txt" ||
  journey_fail "the first burn left the disc $(sed -n 's/^Status: *//p' "$JOURNEY_OUT/show-first.txt")"
journey_click "$dialog" 496 460
journey_window_closed "$dialog" "the burn dialog"
journey_click "$main" 615 66 # Eject closes the tray
journey_wait_for "the tray to close" tray_is closed

dialog=$(burn second)
journey_saved_log "$dialog" burn-log >"$JOURNEY_OUT/burn-log.txt"
line_of() { grep -n -F "$1" "$JOURNEY_OUT/burn-log.txt" | head -1 | cut -d: -f1 || true; }
said=$(line_of 'The DVD-RW holds an earlier burn. It is formatted before writing: what it holds now is replaced by this burn.')
started=$(line_of 'Start burning CD(DVD)')
[ -n "$said" ] || journey_fail "the log does not say the disc's earlier burn is replaced: $(cat "$JOURNEY_OUT/burn-log.txt")"
[ -n "$started" ] && [ "$said" -lt "$started" ] || journey_fail "the log says it only after the burn started"
grep -q 'Process done' "$JOURNEY_OUT/burn-log.txt" || journey_fail "the second burn did not end well"

journey_read_last_session E "$JOURNEY_OUT/got"
[ "$(ls "$JOURNEY_OUT/got")" = second ] || journey_fail "the disc holds $(ls "$JOURNEY_OUT/got" | tr '\n' ' ')"
diff -r "$HOME/second" "$JOURNEY_OUT/got/second" >"$JOURNEY_OUT/diff.txt" 2>&1 ||
  journey_fail "the disc differs from the second folder: $(head -5 "$JOURNEY_OUT/diff.txt")"
journey_pass
