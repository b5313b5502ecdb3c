#!/usr/bin/env bash
# The program killed (as a crash ends it) while the copy window writes a
# copy of a disc to a slowed blank CD-R: its scratch copy of the source
# disc's files stays in the cache folder, as nothing of the program runs to
# remove it. A start while another copy of the program runs leaves it (it
# may be that copy's); the next start, finding no other copy running,
# removes it and says so on stderr in one line.
# modes: openbox
source "$(dirname "$0")/lib.sh"
journey_begin
journey_add_drive D cd-r
journey_add_drive E cd-r
"$JOURNEY_BIN/vdrive" insert "$(journey_drive_image D)" cd-r >/dev/null
journey_drive_setting D write_timing "$JOURNEY_SLOWEST_DRIVE"

src="$JOURNEY_OUT/src"
mkdir -p "$src"
head -c 30000000 /dev/urandom >"$src/big.bin"
"$JOURNEY_BIN/mkimage" --volume SOURCE "$src" "$JOURNEY_OUT/src.iso" >"$JOURNEY_OUT/mkimage.log" 2>&1 ||
  journey_fail "mkimage could not make the source disc's image"
journey_vdrive import E "$JOURNEY_OUT/src.iso" cd-r >/dev/null
scratch="$XDG_CACHE_HOME/burner/temp/copy"

journey_start_program
start=$(journey_start_page)
before=$(journey_all_windows)
journey_click "$start" 158 308
dialog=$(journey_new_window "$before")
[ "$(journey_window_name "$dialog")" = "Make a copy of the disc" ] || journey_fail "the copy window did not open"
# Source E, destination D.
journey_click "$dialog" 497 383
journey_wait_for "the copy to write to D" journey_image_past_mb "$(journey_drive_image D)" 2
[ -f "$scratch/big.bin" ] || journey_fail "the copy writes from no copy of the source in $scratch"
# Another copy of the program starts meanwhile (without drives).
: >"$JOURNEY_OUT/no-drives.ini"
BURNER_DRIVE_MAP="$JOURNEY_OUT/no-drives.ini" journey_spawn "$JOURNEY_BIN/burner" >"$JOURNEY_OUT/other.log" 2>&1
other=${JOURNEY_PIDS[-1]}
journey_wait_for "the other copy's tips" journey_window '^Everyday Tips$'
journey_kill_program
[ -f "$scratch/big.bin" ] || journey_fail "the scratch copy went with the killed program: nothing to look for"
journey_log "the killed program left $(du -sk "$scratch" | cut -f1) KB in $scratch"

# A start beside the other copy leaves the scratch copy alone, as it may
# be that copy's.
journey_start_program
journey_wait_for "the start beside the other copy to show its start page" \
  grep -q "TForm in 'Vantor All to CD DVD Burner' shown" "$JOURNEY_OUT/burner.log"
[ -f "$scratch/big.bin" ] || journey_fail "a start beside another running copy removed the scratch copy"
journey_end_program
kill "$other"
journey_wait_for "the other copy to end" journey_process_gone "$other"

journey_start_program
journey_start_page >/dev/null
[ ! -e "$scratch" ] || journey_fail "the next start leaves the dead run's scratch copy: $(ls "$scratch" | head -3)"
said=$(grep -c "^burner: an earlier run of this program ended before it could remove its scratch copy of a disc in $scratch; it is removed now$" \
  "$JOURNEY_OUT/burner.log" || true)
[ "$said" = 1 ] || journey_fail "stderr does not say once what was removed: $(grep -v '^input ' "$JOURNEY_OUT/burner.log" | tail -5)"
journey_end_program
[ "$(journey_program_status "$JOURNEY_PROGRAM_FILES")" = 143 ] ||
  journey_fail "the program $(journey_program_how_ended) after SIGTERM"
rm -f "$JOURNEY_OUT/src.iso" "$src/big.bin" "$(journey_drive_image D)" "$(journey_drive_image E)"
journey_pass
