#!/usr/bin/env bash
# A small folder (600 KB) burned onto a DVD+R that holds a session already:
# the burn's session starts after that one, and is smaller than the same
# folder laid out on a blank disc. When the burn has ended the progress bar
# is full, as a person sees it, and vdrive shows the disc's two sessions.
# modes: openbox
source "$(dirname "$0")/lib.sh"
journey_begin
journey_add_drive E dvd+r

mkdir -p "$JOURNEY_OUT/old" "$HOME/small"
echo "on the disc" >"$JOURNEY_OUT/old/notes.txt"
"$JOURNEY_BIN/mkimage" "$JOURNEY_OUT/old" "$JOURNEY_OUT/old.iso" >"$JOURNEY_OUT/mkimage.log" 2>&1 ||
  journey_fail "mkimage could not make the disc's image"
journey_vdrive import E "$JOURNEY_OUT/old.iso" dvd+r --appendable >/dev/null
head -c $((600 * 1024)) /dev/urandom >"$HOME/small/data.bin"
printf 'My Disc(%s*%s()#)#\r\n' "$HOME/small" "614,400" >"$HOME/small.tsk"

journey_start_program
start=$(journey_start_page)
main=$(journey_open_data_window "$start")
journey_open_task "$main" small
dialog=$(journey_open_burn_dialog "$main")
journey_click "$dialog" 497 383  # Start
journey_wait_for "the tray to open after the burn" \
  journey_tray_is "$(journey_drive_image E)" open
journey_shot burned "$dialog"
journey_vdrive show E | grep -q '^Sessions: *2$' || journey_fail "the disc does not hold two sessions: $(journey_vdrive show E)"

journey_progress_bar_full "$dialog" "the burn"
journey_pass
