#!/usr/bin/env bash
# A folder of names a Linux disk allows and a disc does not hold as they
# are (a backslash, a colon, "*" and "?", a folder with a backslash), plus
# two names that would meet under one disc name, burned to a DVD+RW from a
# task file. Every name either goes on the disc under the name the log says
# before the burn, or is named in the question of what is left out; read
# back through the preload library as a mount reads it, the Joliet and the
# ISO 9660 trees hold every file that was not left out, byte for byte.
# modes: openbox
source "$(dirname "$0")/lib.sh"
journey_begin
journey_add_drive E dvd+rw
tray_is() { "$JOURNEY_BIN/vdrive" show "$(journey_drive_image E)" | grep -q "^Tray: *$1\$"; }

odd="$HOME/odd"
mkdir -p "$odd/sub\\dir"
echo "backslash" >"$odd/back\\slash.txt"
echo "colon" >"$odd/co:lon.txt"
echo "star and question" >"$odd/a*b?.txt"
echo "plain" >"$odd/plain.txt"
echo "inside" >"$odd/sub\\dir/in.txt"
echo "the colon one" >"$odd/clash:x.txt"
echo "the underscore one" >"$odd/clash_x.txt"
size=$(find "$odd" -type f -printf '%s\n' | awk '{s += $1} END {print s}')
printf 'My Disc(%s*%s()#)#\r\n' "$odd" "$size" >"$HOME/odd.tsk"

journey_start_program
start=$(journey_start_page)
main=$(journey_open_data_window "$start")
journey_open_task "$main" odd
burn=$(journey_open_burn_dialog "$main")

# Start: one of the two names that meet is left out, and the question
# says so before anything is written.
journey_click "$burn" 497 383
question=$(journey_window '^Information$')
journey_shot left-out-question "$question"
journey_click "$question" 10 10
journey_focused "$question" "the question"
journey_key Return
journey_wait_for "the tray to open after the burn" tray_is open

# The log, saved as the user would.
journey_saved_log "$burn" burn-log >"$JOURNEY_OUT/burn-log.txt"
log_says() { grep -qF -- "$1" "$JOURNEY_OUT/burn-log.txt" || journey_fail "the log does not say: $1"; }
log_says "$odd/back\\slash.txt: on the disc as back_slash.txt"
log_says "$odd/co:lon.txt: on the disc as co_lon.txt"
log_says "$odd/a*b?.txt: on the disc as a_b_.txt"
log_says "$odd/sub\\dir: on the disc as sub_dir"
# Which of the two is left out follows the folder's listing order.
if grep -qF "$odd/clash:x.txt: ITS NAME ON THE DISC" "$JOURNEY_OUT/burn-log.txt"; then
  kept="$odd/clash_x.txt"
elif grep -qF "$odd/clash_x.txt: ITS NAME ON THE DISC" "$JOURNEY_OUT/burn-log.txt"; then
  kept="$odd/clash:x.txt"
else
  journey_fail "the log names neither of the two names that meet"
fi

# Done, and the program closed: the drive is free for the peers.
journey_click "$burn" 496 460
journey_window_closed "$burn" "the burn dialog"
journey_click "$main" 615 66 # Eject closes the tray again
journey_wait_for "the tray to close" tray_is closed
journey_click_close "$main"
# The window closes at once, or first asks whether to save the list.
closed_or_asked() {
  [ -n "$(journey_windows '^Query')" ] || ! journey_program_running ||
    [ -n "$(journey_windows '^Vantor All to CD DVD Burner$')" ]
}
journey_wait_for "the data window to close or ask" closed_or_asked
query=$(journey_windows '^Query')
[ -z "$query" ] || journey_key_to "$query" "the question" alt+n
start=$(journey_window '^Vantor All to CD DVD Burner$')
journey_program_may_end
journey_click "$start" 555 15
journey_wait_program_end

# What a reader must find: each name as the log said, the kept one of the two.
want="$JOURNEY_OUT/want"
mkdir -p "$want/odd/sub_dir"
cp "$odd/back\\slash.txt" "$want/odd/back_slash.txt"
cp "$odd/co:lon.txt" "$want/odd/co_lon.txt"
cp "$odd/a*b?.txt" "$want/odd/a_b_.txt"
cp "$odd/plain.txt" "$want/odd/plain.txt"
cp "$odd/sub\\dir/in.txt" "$want/odd/sub_dir/in.txt"
cp "$kept" "$want/odd/clash_x.txt"

device=
for n in $(seq 0 31); do [ -e "/dev/sr$n" ] || { device=/dev/sr$n; break; }; done
peer() { BURNER_PRELOAD_DEVICES="$device=E" LD_PRELOAD="$JOURNEY_BIN/burner-preload.so" "$@"; }
peer xorriso -osirrox on -joliet on -indev "$device" -extract / "$JOURNEY_OUT/got" >"$JOURNEY_OUT/xorriso.log" 2>&1 ||
  journey_fail "xorriso could not read the disc back: $(tail -3 "$JOURNEY_OUT/xorriso.log")"
diff -r "$want" "$JOURNEY_OUT/got" >"$JOURNEY_OUT/diff.txt" 2>&1 ||
  journey_fail "the Joliet tree differs from what the log said: $(head -5 "$JOURNEY_OUT/diff.txt")"

# The ISO 9660 tree holds the same files under their upper-case names.
peer isoinfo -f -i "$device" | sed 's/;1$//' | LC_ALL=C sort >"$JOURNEY_OUT/iso.list"
printf '%s\n' /ODD /ODD/A_B_.TXT /ODD/BACK_SLASH.TXT /ODD/CLASH_X.TXT /ODD/CO_LON.TXT /ODD/PLAIN.TXT \
  /ODD/SUB_DIR /ODD/SUB_DIR/IN.TXT | LC_ALL=C sort >"$JOURNEY_OUT/iso-want.list"
diff "$JOURNEY_OUT/iso-want.list" "$JOURNEY_OUT/iso.list" >/dev/null ||
  journey_fail "the ISO 9660 tree differs: $(diff "$JOURNEY_OUT/iso-want.list" "$JOURNEY_OUT/iso.list" | head -5)"
for pair in A_B_.TXT:a_b_.txt BACK_SLASH.TXT:back_slash.txt CLASH_X.TXT:clash_x.txt CO_LON.TXT:co_lon.txt \
  PLAIN.TXT:plain.txt SUB_DIR/IN.TXT:sub_dir/in.txt; do
  peer isoinfo -i "$device" -x "/ODD/${pair%%:*};1" | cmp -s - "$want/odd/${pair#*:}" ||
    journey_fail "the ISO 9660 file /ODD/${pair%%:*} differs from the source"
done

journey_pass
