#!/usr/bin/env bash
# Two data discs in a row on one rewritable disc, with the default options:
# the first burn ejects the disc when it is done (the tray stays open);
# Burn then says the tray is open, the user closes it with the main
# window's Eject button, and the second burn succeeds. vdrive shows the tray
# at each step; xorriso reads the second disc back. The compilations come
# from task files opened with the Open button.
# modes: openbox none
source "$(dirname "$0")/lib.sh"
journey_begin
journey_add_drive E dvd+rw
tray() { "$JOURNEY_BIN/vdrive" show "$(journey_drive_image E)" | sed -n 's/^Tray: *//p'; }
tray_is() { [ "$(tray)" = "$1" ]; }

for n in first second; do
  mkdir -p "$HOME/$n"
  echo "the $n burn" >"$HOME/$n/$n.txt"
  head -c 200000 /dev/urandom >"$HOME/$n/$n.bin"
  printf 'My Disc(%s*%s()#)#\r\n' "$HOME/$n" "200,013" >"$HOME/$n.tsk"
done

journey_start_program
start=$(journey_start_page)
main=$(journey_open_data_window "$start")

# Burn, then Start in the burn dialog; when the disc is out, Eject & Done
# (which ejects nothing more: the burn did) brings the main window back.
burn() {
  local before dialog
  before=$(journey_all_windows)
  journey_click "$main" 791 66
  dialog=$(journey_new_window "$before")
  journey_shot "burn-dialog-$1" "$dialog"
  journey_click "$dialog" 497 383
  journey_wait_for "the tray to open after the $1 burn" tray_is open
  journey_shot "burned-$1" "$dialog"
  journey_click "$dialog" 496 460
  journey_window_closed $dialog "the burn dialog"
}

journey_open_task "$main" first
burn first

# Burn with the tray still open: the program says so, and burns nothing.
journey_open_task "$main" second
before=$(journey_all_windows)
journey_click "$main" 791 66
message=$(journey_new_window "$before")
journey_shot tray-open-message "$message"
case "$(journey_window_name "$message")" in
Information*) ;;
*) journey_fail "Burn with the tray open opened \"$(journey_window_name "$message")\" instead of saying the tray is open" ;;
esac
journey_focused "$message" "the message"
journey_key Return
journey_window_closed $message "the message"
tray_is open || journey_fail "the tray moved by itself"

# The Eject button closes the tray, as a drive's own button does.
journey_click "$main" 615 66
journey_wait_for "the tray to close" tray_is closed
journey_shot tray-closed "$main"

burn second
"$JOURNEY_BIN/vdrive" show "$(journey_drive_image E)" >"$JOURNEY_OUT/show.txt"
grep -q '^Medium: *DVD+RW' "$JOURNEY_OUT/show.txt" || journey_fail "vdrive shows no DVD+RW: $(cat "$JOURNEY_OUT/show.txt")"
grep -q '^Sessions: *1$' "$JOURNEY_OUT/show.txt" || journey_fail "the disc holds no session: $(cat "$JOURNEY_OUT/show.txt")"

# The disc holds the second compilation, byte for byte, and nothing else.
journey_vdrive export E "$JOURNEY_OUT/disc.iso" >/dev/null
xorriso -osirrox on -joliet on -indev "$JOURNEY_OUT/disc.iso" -extract / "$JOURNEY_OUT/got" >"$JOURNEY_OUT/xorriso.log" 2>&1 ||
  journey_fail "xorriso could not read the disc back"
diff -r "$HOME/second" "$JOURNEY_OUT/got/second" >"$JOURNEY_OUT/diff.txt" 2>&1 ||
  journey_fail "the disc differs from the second folder: $(head -5 "$JOURNEY_OUT/diff.txt")"
[ "$(ls "$JOURNEY_OUT/got")" = second ] || journey_fail "the disc holds more than the second folder: $(ls "$JOURNEY_OUT/got")"

journey_pass
