#!/usr/bin/env bash
# A burn aborted at about a quarter, then the next task burned to the same
# blank DVD-R, with Import Session on and Close disc off (set in the user's
# Option.ini). The aborted burn leaves a partly written reservation in an
# unfinished session; the next burn must give a disc whose last session,
# read from its first track as a mount reads it, holds the new folder byte
# for byte and nothing of the aborted file.
# modes: openbox
source "$(dirname "$0")/lib.sh"
# The second burn waits out what is left of the stall below.
JOURNEY_TIMEOUT=180
journey_begin
journey_add_drive E dvd-r
image=$(journey_drive_image E)
"$JOURNEY_BIN/vdrive" insert "$image" dvd-r >/dev/null
# 256 MB go out in 64 KB writes: after about a quarter of them the drive
# answers BUSY for a while, long enough for a person to press Abort.
journey_drive_fault E 'busy opcode=2a count=60 after=1000'

mkdir -p "$XDG_CONFIG_HOME/burner"
printf '[Burning]\r\nImportSession=1\r\nSessionNo=-1\r\nCloseDisc=0\r\n' >"$XDG_CONFIG_HOME/burner/Option.ini"

mkdir -p "$HOME/big" "$HOME/second/inner"
head -c $((256 * 1024 * 1024)) /dev/urandom >"$HOME/big/aborted.bin"
echo "after the abort" >"$HOME/second/after.txt"
head -c 300000 /dev/urandom >"$HOME/second/inner/data.bin"
printf 'My Disc(%s*%s()#)#\r\n' "$HOME/big" "268,435,456" >"$HOME/big.tsk"
printf 'My Disc(%s*%s()#)#\r\n' "$HOME/second" "300,016" >"$HOME/second.tsk"

journey_start_program
start=$(journey_start_page)
main=$(journey_open_data_window "$start")

stalled() { journey_drive_fault_answering E; }

journey_open_task "$main" big
dialog=$(journey_open_burn_dialog "$main")
journey_click "$dialog" 497 383
journey_wait_for "the drive to stall a quarter into the burn" stalled
journey_shot stalled "$dialog"
journey_click "$dialog" 242 460
# Discard closes the dialog once the aborted burn has ended.
journey_wait_for "the aborted burn to end" journey_burn_dialog_finishes "$dialog"
"$JOURNEY_BIN/vdrive" show "$image" >"$JOURNEY_OUT/show-aborted.txt"
grep -q 'reserved' "$JOURNEY_OUT/show-aborted.txt" ||
  journey_fail "the abort left no partly written reservation: $(cat "$JOURNEY_OUT/show-aborted.txt")"

# A new task, burned with the default eject at the end.
journey_click "$main" 25 66
journey_open_task "$main" second
dialog=$(journey_open_burn_dialog "$main")
journey_click "$dialog" 497 383
journey_wait_for "the tray to open after the second burn" \
  journey_tray_is "$image" open
journey_shot burned-second "$dialog"
"$JOURNEY_BIN/vdrive" show "$image" >"$JOURNEY_OUT/show.txt"

# A mount reads the last session from the first track in it.
start_block=$(awk '/^Sessions:/ { last = $2 } /^ *[0-9]+ +[0-9]+ +[0-9]+/ && $2 == last && start == "" { start = $3 }
  END { print start }' "$JOURNEY_OUT/show.txt")
[ -n "$start_block" ] || journey_fail "vdrive shows no track in the last session: $(cat "$JOURNEY_OUT/show.txt")"
journey_log "the last session starts at block $start_block"

journey_vdrive export E "$JOURNEY_OUT/disc.iso" >/dev/null
xorriso -osirrox on -joliet on -indev "$JOURNEY_OUT/disc.iso" -load sbsector "$start_block" \
  -extract / "$JOURNEY_OUT/got" >"$JOURNEY_OUT/xorriso.log" 2>&1 ||
  journey_fail "xorriso could not read the last session at block $start_block"
[ "$(ls "$JOURNEY_OUT/got")" = second ] ||
  journey_fail "the last session holds $(ls "$JOURNEY_OUT/got" | tr '\n' ' ')instead of the second folder alone"
diff -r "$HOME/second" "$JOURNEY_OUT/got/second" >"$JOURNEY_OUT/diff.txt" 2>&1 ||
  journey_fail "the last session differs from the second folder: $(head -5 "$JOURNEY_OUT/diff.txt")"

# The big files have served; a passing run keeps its logs only.
rm -f "$JOURNEY_OUT/disc.iso" "$HOME/big/aborted.bin" "$image"
journey_pass
