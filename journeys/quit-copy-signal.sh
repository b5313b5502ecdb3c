#!/usr/bin/env bash
# SIGINT (a Ctrl+C in the terminal the program was started from) while the
# copy window writes a copy of a disc to a slowed blank CD-R. The program
# stops the copy as Abort does and ends: its copy of the source disc's
# files in the cache folder is gone, the destination holds what Abort
# leaves (a track cut short in a session left unfinished), and stderr says
# so in one line.
# modes: openbox
source "$(dirname "$0")/lib.sh"
journey_begin
journey_add_drive D cd-r
journey_add_drive E cd-r
"$JOURNEY_BIN/vdrive" insert "$(journey_drive_image D)" cd-r >/dev/null
journey_drive_setting D write_timing 10000

src="$JOURNEY_OUT/src"
mkdir -p "$src"
head -c 30000000 /dev/urandom >"$src/big.bin"
"$JOURNEY_BIN/mkimage" --volume SOURCE "$src" "$JOURNEY_OUT/src.iso" >"$JOURNEY_OUT/mkimage.log" 2>&1 ||
  journey_fail "mkimage could not make the source disc's image"
journey_vdrive import E "$JOURNEY_OUT/src.iso" cd-r >/dev/null
scratch="$XDG_CACHE_HOME/burner/temp/copy"

# Started as from a terminal, where SIGINT is not ignored as it is for a
# script's background job.
JOURNEY_PROGRAM_PREFIX="env --default-signal=INT" journey_start_program
start=$(journey_start_page)
before=$(journey_all_windows)
journey_click "$start" 158 308
dialog=$(journey_new_window "$before")
[ "$(journey_window_name "$dialog")" = "Make a copy of the disc" ] || journey_fail "the copy window did not open"
# Source E, destination D.
journey_click "$dialog" 497 383
journey_wait_for "the copy to write to D" journey_image_past_mb "$(journey_drive_image D)" 2
[ -f "$scratch/big.bin" ] || journey_fail "the copy writes from no copy of the source in $scratch"
# Straight to the program: its watcher, a script's background job, may
# not take SIGINT to pass it on.
journey_signal_program INT
journey_wait_program_end
[ ! -e "$scratch" ] || journey_fail "the copy of the source disc stays after the program ended: $(ls -R "$scratch" | head -5)"

"$JOURNEY_BIN/vdrive" show "$(journey_drive_image D)" >"$JOURNEY_OUT/show.txt"
journey_log "$(tr '\n' ' ' <"$JOURNEY_OUT/show.txt")"
grep -q '^Status: *appendable' "$JOURNEY_OUT/show.txt" && grep -q '^Sessions: *1$' "$JOURNEY_OUT/show.txt" ||
  journey_fail "the signal did not leave the copy's session unfinished: $(cat "$JOURNEY_OUT/show.txt")"
track_blocks=$(awk '$1 == 1 && $2 == 1 { print $4 }' "$JOURNEY_OUT/show.txt")
[ -n "$track_blocks" ] && [ "$track_blocks" -lt 14000 ] ||
  journey_fail "the signal left a whole track on D: $(cat "$JOURNEY_OUT/show.txt")"
said=$(grep -c '^burner: the program was ended by a signal while the disc copy ran on drive D:\. It was stopped as Abort stops it\. The disc holds a partial track 1: [0-9,]* of [0-9,]* blocks .*, its session left open: the disc is unfinished\.' \
  "$JOURNEY_OUT/burner.log" || true)
[ "$said" = 1 ] || journey_fail "stderr does not say once what the signal left: $(grep -v '^input ' "$JOURNEY_OUT/burner.log" | tail -5)"
# The big files have served; a passing run keeps its logs only.
rm -f "$JOURNEY_OUT/src.iso" "$src/big.bin" "$(journey_drive_image D)" "$(journey_drive_image E)"
journey_pass
