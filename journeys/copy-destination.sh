#!/usr/bin/env bash
# modes: openbox none
# A copy looks at both of its discs before it reads anything. The source,
# S, holds a data disc behind an open tray; the destination, J, holds a
# pressed DVD-ROM; T holds a blank CD-R. Start at once names S's open tray
# with Retry, as it does for a destination, and Retry closes that tray.
# Then it says that J cannot take the copy, before a byte of the source
# went to the hard disk, and J is left as it was. With T as the
# destination the copy is made, and reads back with the source's file and
# label.
source "$(dirname "$0")/lib.sh"
journey_begin

work=$HOME/work
mkdir -p "$work/source" "$work/pressed"
echo "a file worth a copy" >"$work/source/letter.txt"
echo "a film" >"$work/pressed/film.txt"
xorriso -as mkisofs -quiet -V SOURCE -o "$JOURNEY_OUT/source.iso" "$work/source" 2>/dev/null
xorriso -as mkisofs -quiet -V PRESSED -o "$JOURNEY_OUT/pressed.iso" "$work/pressed" 2>/dev/null
# The copy window writes to the drive chosen in the main window, the first
# one (J), and reads from the next one (S).
journey_add_drive J dvd-rom
journey_add_drive S cd-rw
journey_add_drive T cd-r
journey_vdrive import J "$JOURNEY_OUT/pressed.iso" dvd-rom >/dev/null
journey_vdrive import S "$JOURNEY_OUT/source.iso" cd-rw >/dev/null
journey_vdrive insert T cd-r >/dev/null
for letter in J S T; do journey_drive_setting "$letter" timing 10; done
journey_drive_setting S tray open
field() { journey_vdrive show "$1" | sed -n "s/^$2: *//p"; }
drives() { for l in J S T; do printf '%s:%s/%s ' "$l" "$(field $l Status)" "$(field $l Tray)"; done; }
journey_log "before: $(drives)"
journey_assert "the discs are not as the journey made them" \
  [ "$(drives)" = "J:complete/closed S:complete/open T:blank/closed " ]
copy_folder=$XDG_CACHE_HOME/burner/temp/copy

journey_start_program
start=$(journey_start_page)
main=$(journey_open_data_window "$start")
journey_click "$main" 832 65  # Copy
copy=$(journey_window '^Make a copy of the disc$')
journey_shot drives "$copy"

# Start: the source's open tray is named at once, with Retry. The program
# asks the drive whether it is ready and shows the box without waiting on
# it: any wait on a drive that is not ready (the wait for a disc to come
# ready, a Retry's pause) sleeps five seconds at least. How long the
# program took is read from its own input trace, from the release of the
# click to the box shown: the time this journey takes to see the box is
# the machine's load as much as the program's.
journey_click "$copy" 497 383
message=$(journey_window '^Informaiton$')
journey_shot source-tray-open
waited_ms=$(journey_program_ms "$JOURNEY_CLICK_LINE" "in 'Informaiton' shown")
journey_log "the program named the source's tray $waited_ms ms after the click"
journey_assert "the program named the source's open tray only $waited_ms ms after the click: it waited on the drive" \
  [ "$waited_ms" -lt 5000 ]
journey_key_to "$message" "the source's tray message" alt+r  # Retry closes S's tray
journey_window_closed "$message" "the source's tray message"
journey_wait_for "S's tray to close" journey_tray_is "$(journey_drive_image S)" closed

# J's DVD-ROM cannot take the copy: said before the source is read.
message=$(journey_window '^Information$')
journey_shot destination-refused
journey_assert "the source was read before J's disc was looked at" [ ! -e "$copy_folder" ]
journey_key_to "$message" "the message that J cannot take the copy" Return
journey_window_closed "$message" "the message that J cannot take the copy"
journey_assert "a disc moved" [ "$(drives)" = "J:complete/closed S:complete/closed T:blank/closed " ]

# T as the destination: the copy is made.
journey_choose_item "$copy" 512 111 2
journey_click "$copy" 497 383  # Start
JOURNEY_TIMEOUT=120 journey_wait_for "the copy on T" bash -c \
  "[ \"\$($JOURNEY_BIN/vdrive show $(journey_drive_image T) | sed -n 's/^Status: *//p')\" = complete ]"
journey_shot copied
journey_log "after: $(drives)"
journey_assert "J's disc changed" [ "$(field J Status)/$(field J Medium)" = "complete/DVD-ROM (profile 0010h)" ]
journey_vdrive export T "$JOURNEY_OUT/copy.iso" >/dev/null
journey_assert "the copy lacks the source's label" bash -c "isoinfo -d -i '$JOURNEY_OUT/copy.iso' | grep -q '^Volume id: SOURCE'"
journey_assert "the copy's file differs" bash -c \
  "isoinfo -i '$JOURNEY_OUT/copy.iso' -x '/LETTER.TXT;1' | cmp -s - '$work/source/letter.txt'"
journey_pass
