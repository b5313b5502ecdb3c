#!/usr/bin/env bash
# A copy of a closed CD-R (F: five files and a folder "sub" of two, long
# mixed-case Joliet names) onto a blank CD-R (E), the source drive
# answering ONE read of sub's directory sector badly as the copy reads the
# disc's files (its second reading of the tree; the first sizes the copy).
# - "becoming ready" (2/04/01): the copy waits for the drive, reads the
#   whole tree again and writes it; E reads back (xorriso) with every file
#   byte for byte under its long name, sub's two included, and the log
#   says the session read whole with its seven files and one folder.
# - "unrecovered read error" (3/11/00): the copy stops before it writes:
#   E stays blank (vdrive), and the log says in red which folder of which
#   session of drive F did not read, and that nothing was written.
# modes: openbox
source "$(dirname "$0")/lib.sh"
JOURNEY_TIMEOUT=120
journey_begin

source=$JOURNEY_OUT/source
mkdir -p "$source/sub"
head -c 3000000 /dev/urandom >"$source/Alpha Long Archive Name.bin"
head -c 700000 /dev/urandom >"$source/Bravo-Mixed-Case Photo.JPG"
printf 'Charlie notes, kept on the disc\n' >"$source/Charlie Notes Of The Week.txt"
head -c 120000 /dev/urandom >"$source/deltaLowerThenUPPER.dat"
head -c 45000 /dev/urandom >"$source/Echo Report (final).pdf"
head -c 3000000 /dev/urandom >"$source/sub/Foxtrot Inside The Folder.bin"
printf 'Golf, the second file of the folder\n' >"$source/sub/golf Second In Sub.TXT"
xorriso -as mkisofs -quiet -J -R -V SOURCE -o "$JOURNEY_OUT/source.iso" "$source" 2>/dev/null

# The block of sub's directory in the Joliet tree, the tree the copy takes
# its names from: the extent on the "." line of its listing.
sub_block=$(isoinfo -i "$JOURNEY_OUT/source.iso" -J -l |
  awk '/^Directory listing of \/sub\/$/ { inside = 1; next }
       /^Directory listing of / { inside = 0 }
       inside && / \. *$/ { sub(/.*\[ */, ""); sub(/ .*/, ""); print; exit }')
[ -n "$sub_block" ] || journey_fail "isoinfo shows no directory extent for sub"
journey_log "sub's Joliet directory is at block $sub_block"

# The copy window writes to the drive chosen in the main window, the first
# one (E), and reads from the next one (F).
journey_add_drive E cd-r
journey_add_drive F cd-r
image=$(journey_drive_image E)
show() { "$JOURNEY_BIN/vdrive" show "$image"; }
complete() { show | grep -q '^Status: *complete'; }
reads_left() { journey_drive_fault_left F after; }
answers_left() { journey_drive_fault_left F count; }

# Starts the program with F answering READ(10) of sub's directory block,
# past the first such read, with sense KEY/ASC/ASCQ once; opens the copy
# window and presses Start: sets copy. Nothing has read that block before
# the Start.
start_copy() {
  journey_vdrive insert E cd-r >/dev/null
  journey_vdrive import F "$JOURNEY_OUT/source.iso" cd-r >/dev/null
  journey_drive_fault F "sense opcode=28 key=$1 asc=$2 ascq=$3 lba=$sub_block count=1 after=1"
  journey_start_program
  local start main after count
  start=$(journey_start_page)
  main=$(journey_open_data_window "$start")
  journey_click "$main" 832 65 # Copy
  copy=$(journey_window '^Make a copy of the disc$')
  after=$(reads_left)
  count=$(answers_left)
  [ "$after" = 1 ] && [ "$count" = 1 ] ||
    journey_fail "sub's directory was read before the Start (fault left: after ${after:-none}, count ${count:-none})"
  journey_click "$copy" 497 383 # Start
}

journey_log "--- sub's directory answers \"becoming ready\" once"
start_copy 2 04 01
JOURNEY_TIMEOUT=180 journey_wait_for "the copy on E" complete
[ -z "$(answers_left)" ] || journey_fail "the copy was written, but F never answered \"becoming ready\" on sub's directory"
journey_shot copied "$copy"
journey_saved_log "$copy" copy-log >"$JOURNEY_OUT/copy-log.txt"
journey_wait_for "the copy to end" journey_burn_dialog_finishes "$copy" # Eject & Done

journey_read_last_session E "$JOURNEY_OUT/copy"
journey_assert "the copy lacks the source's label" grep -q "Volume id.*SOURCE" "$JOURNEY_OUT/copy.toc"
# Every file under its own name, byte for byte, and nothing more.
diff -r "$source" "$JOURNEY_OUT/copy" >"$JOURNEY_OUT/diff.txt" 2>&1 ||
  journey_fail "the copy differs from the source: $(head -5 "$JOURNEY_OUT/diff.txt")"
[ "$(find "$JOURNEY_OUT/copy" -type f | wc -l)" = 7 ] ||
  journey_fail "the copy holds $(find "$JOURNEY_OUT/copy" -type f | wc -l) files, not 7"
# The log says the copy waited for F, and that the session read whole,
# and what it held.
grep -q 'Waiting at most .* for drive F: to become ready' "$JOURNEY_OUT/copy-log.txt" ||
  journey_fail "the log does not say the copy waited for drive F: $(grep -v '^#' "$JOURNEY_OUT/copy-log.txt" | sed -n 7,9p)"
grep -q 'Session 1 of the disc in drive F: read whole, 7 file(s) and 1 folder(s)\.' "$JOURNEY_OUT/copy-log.txt" ||
  journey_fail "the log does not say the source's session read whole with 7 files and 1 folder: $(grep -i 'session\|source' "$JOURNEY_OUT/copy-log.txt" | head -5)"

journey_log "--- sub's directory answers \"unrecovered read error\" once"
rm -f "$image" "$image.state" "$(journey_drive_image F)" "$(journey_drive_image F).state"
start_copy 3 11 00
spent() { [ -z "$(answers_left)" ]; }
journey_wait_for "F to answer sub's directory with the read error" spent
# The log, saved as the user would, once it tells the copy's end: saved
# again (under a new name) while it does not yet.
journey_deadline deadline
tries=0
while :; do
  tries=$((tries + 1))
  journey_saved_log "$copy" "stop-log-$tries" >"$JOURNEY_OUT/stop-log.txt"
  grep -q 'Nothing was written' "$JOURNEY_OUT/stop-log.txt" && break
  grep -q 'Process done' "$JOURNEY_OUT/stop-log.txt" &&
    journey_fail "the copy was written though sub's directory did not read: $(grep -v '^#' "$JOURNEY_OUT/stop-log.txt" | tail -3)"
  journey_between_looks "the log never told the copy's end: $(tail -3 "$JOURNEY_OUT/stop-log.txt")" "$deadline"
done
journey_shot stopped "$copy"
# The log does not wrap its lines: the rest of the red line is read with
# its scroll bar's thumb dragged to the right, half way, then to the end.
journey_region "$copy" 510x240+26+180 "$JOURNEY_OUT/log-left.png"
journey_geometry "$copy"
journey_drag $((WX + 60)) $((WY + 430)) $((WX + 180)) $((WY + 430))
journey_region_changed "$copy" 510x240+26+180 "$JOURNEY_OUT/log-left.png" "the log to scroll to the right"
journey_shot stopped-log-middle "$copy"
journey_region "$copy" 510x240+26+180 "$JOURNEY_OUT/log-middle.png"
journey_drag $((WX + 180)) $((WY + 430)) $((WX + 560)) $((WY + 430))
journey_region_changed "$copy" 510x240+26+180 "$JOURNEY_OUT/log-middle.png" "the log to scroll to its end"
journey_shot stopped-log-right "$copy"
grep -q "The folder /sub of session 1 (sector $sub_block) did not read: MEDIUM ERROR (UNRECOVERED READ ERROR), on the disc in drive F: its files did not read whole\. Nothing was written\." \
  "$JOURNEY_OUT/stop-log.txt" ||
  journey_fail "the log does not name the folder that did not read: $(grep -v '^#' "$JOURNEY_OUT/stop-log.txt" | tail -3)"
grep -q 'Reading the source disc done' "$JOURNEY_OUT/stop-log.txt" &&
  journey_fail "the log says the source disc was read, though its folder did not read"
# The line is red: its colour in the saved log's colour table.
red=$(awk '/^\{\\colortbl/ { n = split($0, c, ";"); for (i = 2; i <= n; i++) if (c[i] == "\\red255\\green0\\blue0") print i - 1 }' \
  "$HOME/stop-log-$tries.rtf")
[ -n "$red" ] && grep -q "\\\\cf$red >>> .*did not read whole" "$HOME/stop-log-$tries.rtf" ||
  journey_fail "the line naming the folder is not red in the saved log"
show >"$JOURNEY_OUT/stop-show.txt"
grep -q '^Status: *blank' "$JOURNEY_OUT/stop-show.txt" ||
  journey_fail "E was written though the source's folder did not read: $(cat "$JOURNEY_OUT/stop-show.txt")"
journey_pass
