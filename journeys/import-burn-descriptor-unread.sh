#!/usr/bin/env bash
# A burn with Import Session on (the last session, as the options window
# saves it) onto a DVD+RW that holds one session (one-a.txt, one-b.bin,
# deep/one-c.bin), a new folder dragged onto the compilation from the
# explorer pane, the drive answering the READ(10) of the session's first
# volume descriptor (block 16) ONCE with ILLEGAL REQUEST, "nothing
# recorded there" (5/21/00), from the Start on, as the burn reads the
# disc's session to carry it on. The descriptors end only at their
# terminator: the burn writes nothing, and its saved log says which
# descriptor did not read and that nothing was written. The disc, read
# back from its last session (xorriso), still holds the three earlier
# files byte for byte and nothing of the new folder.
# modes: openbox
source "$(dirname "$0")/lib.sh"
JOURNEY_TIMEOUT=120
source "$(dirname "$0")/lib-import-burn.sh"

answers_left() { journey_drive_fault_left E count; }
reads_left() { journey_drive_fault_left E after; }
# Drive E answers the READ(10) of block 16 once with ILLEGAL REQUEST, once
# it has answered AFTER of them.
illegal_request() { journey_drive_fault E "sense opcode=28 key=5 asc=21 ascq=00 lba=16 count=1 after=$1"; }

# A drive takes its faults when the program opens it: the fault is set to
# begin after the reads of block 16 the program makes up to the open burn
# dialog, counted in a first start.
journey_log "--- The reads of block 16 up to the burn dialog"
journey_vdrive import E "$JOURNEY_OUT/old.iso" dvd+rw >/dev/null
counted=100000
illegal_request $counted
journey_start_program
open_burn_dialog
read_before=$((counted - $(reads_left)))
journey_log "the program read block 16 $read_before time(s) up to the burn dialog"
journey_end_program

journey_log "--- The burn"
rm -f "$image" "$image.state"
journey_vdrive import E "$JOURNEY_OUT/old.iso" dvd+rw >/dev/null
illegal_request "$read_before"
journey_start_program
open_burn_dialog
after=$(reads_left)
count=$(answers_left)
{ [ -z "$after" ] || [ "$after" = 0 ]; } ||
  journey_fail "the program read block 16 a different number of times up to the burn dialog than in the first start (fault left: after ${after:-none})"
[ "$count" = 1 ] || journey_fail "block 16 was answered with ILLEGAL REQUEST before the Start (count left: ${count:-none})"
journey_click "$dialog" 497 383 # Start
spent() { [ -z "$(answers_left)" ]; }
journey_wait_for "E to answer block 16 with ILLEGAL REQUEST" spent
# The log, saved as the user would, once it tells the burn's end: saved
# again (under a new name) while it does not yet.
journey_deadline deadline
tries=0
while :; do
  tries=$((tries + 1))
  journey_saved_log "$dialog" "burn-log-$tries" >"$JOURNEY_OUT/burn-log.txt"
  grep -q 'Nothing was written\|nothing was written' "$JOURNEY_OUT/burn-log.txt" && break
  grep -q 'Process done' "$JOURNEY_OUT/burn-log.txt" &&
    journey_fail "the burn was done though the session's first descriptor did not read: $(grep -v '^#' "$JOURNEY_OUT/burn-log.txt" | tail -3)"
  journey_between_looks "the log never told the burn's end: $(tail -3 "$JOURNEY_OUT/burn-log.txt")" "$deadline"
done
journey_shot stopped "$dialog"
grep -q 'The volume descriptor of session 1 at sector 16 did not read: the drive says nothing is recorded there' \
  "$JOURNEY_OUT/burn-log.txt" ||
  journey_fail "the log does not name the descriptor that did not read: $(grep -v '^#' "$JOURNEY_OUT/burn-log.txt" | tail -3)"
grep -q 'so the burn did not start: nothing was written' "$JOURNEY_OUT/burn-log.txt" ||
  journey_fail "the log does not say that nothing was written: $(grep -v '^#' "$JOURNEY_OUT/burn-log.txt" | tail -3)"
grep -q 'read whole,' "$JOURNEY_OUT/burn-log.txt" &&
  journey_fail "the log says the session read whole, though its first descriptor did not read"

# The disc, as a mount reads it: the earlier session, byte for byte, and
# nothing of the new folder.
journey_read_last_session E "$JOURNEY_OUT/got"
diff -r "$JOURNEY_OUT/old" "$JOURNEY_OUT/got" >"$JOURNEY_OUT/diff.txt" 2>&1 ||
  journey_fail "the disc differs from its earlier session: $(head -5 "$JOURNEY_OUT/diff.txt")"
journey_pass
