#!/usr/bin/env bash
# A burn with Import Session on (the last session, as the options window
# saves it) onto a DVD+RW that holds one session (one-a.txt, one-b.bin,
# deep/one-c.bin), a new folder dragged onto the compilation from the
# explorer pane, the drive answering ONE READ TRACK INFORMATION with
# "becoming ready" (2/04/01) from the Start on, as the burn reads the
# disc's session to carry it on. The burn waits for the drive, reads the
# session whole and writes it with the new folder: the disc, read back
# from its last session (xorriso), holds the three earlier files byte for
# byte and the new folder's files, and the saved log says the session read
# whole and is carried on.
# modes: openbox
source "$(dirname "$0")/lib.sh"
JOURNEY_TIMEOUT=120
source "$(dirname "$0")/lib-import-burn.sh"

looks_left() { journey_drive_fault_left E count; }
answers_left() { journey_drive_fault_left E after; }
# Drive E answers READ TRACK INFORMATION once with "becoming ready", once
# it has answered AFTER of them.
becoming_ready() { journey_becoming_ready E 52 1 "$1"; }

# A drive takes its faults when the program opens it: the fault is set to
# begin after the READ TRACK INFORMATIONs the program sends up to the open
# burn dialog, counted in a first start.
journey_log "--- The looks up to the burn dialog"
journey_vdrive import E "$JOURNEY_OUT/old.iso" dvd+rw >/dev/null
counted=100000
becoming_ready $counted
journey_start_program
open_burn_dialog
answered=$((counted - $(answers_left)))
journey_log "the drive answered $answered READ TRACK INFORMATIONs up to the burn dialog"
journey_end_program

journey_log "--- The burn"
rm -f "$image" "$image.state"
journey_vdrive import E "$JOURNEY_OUT/old.iso" dvd+rw >/dev/null
becoming_ready "$answered"
journey_start_program
open_burn_dialog
after=$(answers_left)
count=$(looks_left)
[ -z "$after" ] && [ "$count" = 1 ] ||
  journey_fail "the program asked for track information a different number of times up to the burn dialog than in the first start (fault left: after ${after:-none}, count ${count:-none})"
journey_click "$dialog" 497 383 # Start
journey_wait_for "the tray to open after the burn" journey_tray_is "$image" open
[ -z "$(looks_left)" ] || journey_fail "the burn ended, but the drive never answered \"becoming ready\""
journey_shot burned "$dialog"
journey_saved_log "$dialog" burn-log >"$JOURNEY_OUT/burn-log.txt"

# The disc, as a mount reads it: the earlier files and the new folder,
# byte for byte, and nothing more.
journey_read_last_session E "$JOURNEY_OUT/got"
cp -r "$HOME/added" "$JOURNEY_OUT/old/added"
diff -r "$JOURNEY_OUT/old" "$JOURNEY_OUT/got" >"$JOURNEY_OUT/diff.txt" 2>&1 ||
  journey_fail "the disc differs from the earlier session and the new folder: $(head -5 "$JOURNEY_OUT/diff.txt")"

# The log, saved as the user would, says the earlier session read whole
# and is carried on.
grep -q 'Process done' "$JOURNEY_OUT/burn-log.txt" || journey_fail "the log does not say the burn was done"
grep -q 'Waiting at most .* for drive E: to become ready' "$JOURNEY_OUT/burn-log.txt" ||
  journey_fail "the log does not say the burn waited for drive E"
grep -q 'Session 1 of the disc in drive E: read whole, 3 file(s) and 1 folder(s)\. The new session carries them on\.' \
  "$JOURNEY_OUT/burn-log.txt" ||
  journey_fail "the log does not say the disc's session read whole and is carried on: $(grep -v '^#' "$JOURNEY_OUT/burn-log.txt" | tail -5)"
journey_pass
