#!/usr/bin/env bash
# The disc window, then its viewer, on a CD-R holding a session whose drive
# answers READ DISC INFORMATION with "becoming ready" (2/04/01) from the
# click on the session's line on, as a drive does for some seconds after a
# disc goes in. The viewer's wait puts up its "Please wait" box above the
# disc window (which is modal itself), and the box's Abort, clicked by the
# user, is taken by the box: it ends the wait, the
# drive is asked nothing more, no viewer opens, and the disc window takes
# input again. With the drive ready, the same click opens the viewer, and
# no box.
# modes: openbox
source "$(dirname "$0")/lib.sh"
JOURNEY_TIMEOUT=120
journey_begin
mkdir -p "$HOME/session"
for n in 1 2 3; do echo "file $n" >"$HOME/session/f$n.txt"; done
xorriso -as mkisofs -quiet -V SESSION -J -o "$JOURNEY_OUT/session.iso" "$HOME/session" 2>/dev/null
journey_add_drive E cd-r
journey_vdrive import E "$JOURNEY_OUT/session.iso" cd-r >/dev/null

# A drive takes its faults when it is opened, so it is told to answer
# first the looks the program makes up to the open disc window
# (becoming_ready LOOKS). A first start counts those looks.
becoming_ready() { journey_becoming_ready E 51 1000 "$1"; }
answers_left() { journey_drive_fault_left E after; }
looks_left() { journey_drive_fault_left E count; }

# Opens the data window's Disc: sets main and sessions.
open_disc_window() {
  local start
  start=$(journey_start_page)
  main=$(journey_open_data_window "$start")
  journey_click_open "$main" 695 65 # Disc
  sessions=$(journey_window '^Disc & Sessions Information$')
}

journey_log "--- The looks up to the disc window"
counted=100000
becoming_ready $counted
journey_start_program
open_disc_window
answered=$((counted - $(answers_left)))
journey_log "the drive answered $answered looks up to the disc window"
journey_end_program

journey_log "--- The viewer's wait, and its Abort"
becoming_ready "$answered"
journey_start_program
open_disc_window
[ -z "$(answers_left)" ] ||
  journey_fail "the program looked at the drive less often up to the disc window than in the first start"
journey_click "$sessions" 50 119 # the session's line: its files
box=$(journey_window '^Please wait$')
journey_above "$box" "$sessions" || journey_fail "the wait's box lies below the disc window"
journey_shot waiting
journey_click "$box" 214 110 # Abort
journey_click_taken
journey_window_closed "$box" "the wait's box"
left=$(looks_left)
journey_pause 2
[ "$(looks_left)" = "$left" ] || journey_fail "the drive was asked again after the Abort ($left looks left, then $(looks_left))"
! journey_shown 'File and Directories Viewer' || journey_fail "the viewer opened after the Abort"
! journey_shown '^Information$' || journey_fail "a box came after the Abort: $(journey_box_text "$(journey_window '^Information$')")"
journey_click "$sessions" 50 131 # the free space's line: the disc window takes input again
journey_click_taken
journey_shot after-abort

journey_log "--- The viewer's wait again, and Escape in its box"
journey_end_program
becoming_ready "$answered"
journey_start_program
open_disc_window
journey_click "$sessions" 50 119 # the session's line: its files
box=$(journey_window '^Please wait$')
journey_key_to "$box" "the wait's box" Escape
journey_window_closed "$box" "the wait's box"
left=$(looks_left)
journey_pause 2
[ "$(looks_left)" = "$left" ] || journey_fail "the drive was asked again after Escape ($left looks left, then $(looks_left))"
! journey_shown 'File and Directories Viewer' || journey_fail "the viewer opened after Escape"
! journey_shown '^Information$' || journey_fail "a box came after Escape: $(journey_box_text "$(journey_window '^Information$')")"
journey_click "$sessions" 50 131 # the free space's line: the disc window takes input again
journey_click_taken

journey_log "--- The drive ready: the viewer opens on the session"
journey_end_program
journey_drive_fault E none
journey_start_program
open_disc_window
journey_click "$sessions" 50 119 # the session's line
viewer=$(journey_window 'File and Directories Viewer')
journey_shot viewer "$viewer"
! journey_shown '^Please wait$' || journey_fail "a ready drive's viewer put up the wait's box"
journey_pass
