#!/usr/bin/env bash
# A copy onto a blank CD-R whose drive, E, answers READ DISC INFORMATION
# with "becoming ready" (2/04/01) for some seconds after the Start, as a
# drive does just after a disc goes in (its TEST UNIT READY says ready).
# The copy waits for the drive in its window, which says so, judges the
# disc once the drive has answered, and writes the copy: it reads back
# (xorriso) with the source's file and label. The source is F, a CD-RW
# holding a data session.
# modes: openbox
source "$(dirname "$0")/lib.sh"
JOURNEY_TIMEOUT=120
journey_begin

work=$HOME/work
mkdir -p "$work/source"
head -c 400000 /dev/urandom >"$work/source/photo.jpg"
xorriso -as mkisofs -quiet -J -V SOURCE -o "$JOURNEY_OUT/source.iso" "$work/source" 2>/dev/null
# The copy window writes to the drive chosen in the main window, the first
# one (E), and reads from the next one (F).
journey_add_drive E cd-r
journey_add_drive F cd-rw
image=$(journey_drive_image E)
journey_vdrive insert E cd-r >/dev/null
journey_vdrive import F "$JOURNEY_OUT/source.iso" cd-rw >/dev/null

# The drive takes its faults when the program opens it: the looks the
# program makes before the Start use some of them, and the copy meets the
# rest (one look each 0.6 s while it waits).
looks=30
journey_becoming_ready E 51 $looks
looks_left() { journey_drive_fault_left E count; }
show() { "$JOURNEY_BIN/vdrive" show "$image"; }
complete() { show | grep -q '^Status: *complete'; }

journey_start_program
start=$(journey_start_page)
main=$(journey_open_data_window "$start")
journey_click "$main" 832 65 # Copy
copy=$(journey_window '^Make a copy of the disc$')
at_start=$(looks_left)
journey_log "the drive answers \"becoming ready\" $at_start more times at the Start"
[ -n "$at_start" ] && [ "$at_start" -ge 8 ] ||
  journey_fail "the program used up the drive's \"becoming ready\" before the Start (${at_start:-none} left)"
journey_click "$copy" 497 383 # Start
JOURNEY_TIMEOUT=120 journey_wait_for "the copy on E" complete
journey_shot copied
journey_log "after the copy: $(show | tr '\n' ' ')"
[ -z "$(looks_left)" ] || journey_fail "the copy was written while the drive still said it was becoming ready"
journey_wait_for "the copy to end" journey_burn_dialog_finishes "$copy" # Eject & Done

journey_read_last_session E "$JOURNEY_OUT/copy"
journey_assert "the copy lacks the source's label" grep -q "Volume id.*SOURCE" "$JOURNEY_OUT/copy.toc"
journey_same_bytes "$work/source/photo.jpg" "$JOURNEY_OUT/copy/photo.jpg"
journey_pass
