#!/usr/bin/env bash
# A user quits while the drive finishes a data burn on a blank CD-R: every
# block of the track has gone to the drive, which closes the session (held
# for a minute and a half). The burn window was minimised and the data
# window closed; the start page's Close asks, and the question says the
# track is whole and the close cannot be cut short. After "Yes" the burn
# window comes back, drawn, while the program waits for the drive; then the
# program ends with status 0 and says on stderr that the track was whole
# and the drive closed the session. The disc holds the whole session,
# closed, and it reads back byte for byte. The window manager is held from
# the answer until the program waits for the drive, as a busy machine's
# manager is late to put the burn window up: the window is drawn all the
# same once it is up.
# modes: openbox
source "$(dirname "$0")/lib.sh"
JOURNEY_TIMEOUT=240
journey_begin
journey_add_drive E cd-r
"$JOURNEY_BIN/vdrive" insert "$(journey_drive_image E)" cd-r >/dev/null

# The drive answers BUSY to the close of the session for a minute and a
# half (the close is sent again each second), as a slow drive takes its
# time to write the session's lead-in and lead-out.
mkdir -p "$HOME/mine"
head -c 3000000 /dev/urandom >"$HOME/mine/photo.jpg"
printf 'My Disc(%s*%s()#)#\r\n' "$HOME/mine" "3,000,000" >"$HOME/mine.tsk"
hold=$((90 * JOURNEY_TIME_SCALE))
journey_drive_fault E "busy opcode=5b count=$hold"

show() { "$JOURNEY_BIN/vdrive" show "$(journey_drive_image E)"; }
# The drive still refuses the close.
still_closing() { [ -n "$(journey_drive_fault_left E count)" ]; }
# The drive has begun to refuse the close: the track is on it, whole.
closing() {
  local left
  left=$(journey_drive_fault_left E count)
  [ -n "$left" ] && [ "$left" -lt "$hold" ]
}

journey_start_program
start=$(journey_start_page)
main=$(journey_open_data_window "$start")
journey_open_task "$main" mine
dialog=$(journey_open_burn_dialog "$main")
journey_click "$dialog" 497 383 # Start
journey_wait_for "the drive to close the session" closing
journey_log "the drive closes the session: $(show | tr '\n' ' ')"

journey_click_close "$dialog"
journey_window_gone '^Burn data disc$'
journey_click_close "$main"
box=$(journey_window '^Close$')
journey_key_to "$box" "the data window's question" alt+y
journey_window_closed "$box" "the data window's question"
journey_window_gone 'Burn Data CD/DVD$'
start=$(journey_window '^Vantor All to CD DVD Burner$')
journey_click "$start" 555 15 # Close
box=$(journey_window '^Quit$')
text=$(journey_box_text "$box")
for words in "A data burn has written its whole track to drive E:, and the drive is closing the session." \
  "A drive cannot stop closing a session once it has begun: if you quit now, the program ends once the drive has closed it"; do
  grep -q -F -- "$words" <<<"$text" || journey_fail "the quit question does not say \"$words\": $text"
done
grep -q 'unfinished session' <<<"$text" && journey_fail "the quit question speaks of an unfinished session: $text"
still_closing || journey_fail "the drive closed the session before the user was asked: $(show)"
journey_program_may_end
journey_focused "$box" "the quit question"
journey_hold_window_manager
journey_key_to "$box" "the quit question" alt+y
journey_window_closed "$box" "the quit question"
journey_wait_for "the program to wait for the drive" grep -q '^burner: still ending: ' "$JOURNEY_OUT/burner.log"
# The program paints the window it shows while the manager is held.
journey_pause 1
journey_release_window_manager

# The burn window stands, drawn, while the program waits for the drive.
dialog=$(journey_window '^Burn data disc$')
# Drawn whole: the caption of its progress group, which nothing updates.
journey_drawn_region "$dialog" 180x8+30+33 "$JOURNEY_OUT/waiting.png"
journey_shot waiting-for-the-close
still_closing || journey_log "the close ended before the burn window was seen"
journey_wait_program_end

said=$(grep -c "^burner: still ending: waiting for drive E: to close the session of the data burn, whose track is whole; a drive cannot cut that short; at most [0-9]* s more\.$" \
  "$JOURNEY_OUT/burner.log" || true)
[ "$said" = 1 ] || journey_fail "stderr does not say once what the end waits for: $(grep -v '^input ' "$JOURNEY_OUT/burner.log" | tail -5)"
said=$(grep -c "^burner: the program was quit by the user while the data burn ran on drive E:\. Its track was whole, and the program waited for the drive to close the session, which cannot be cut short; all [0-9]* blocks of its track were written and the drive closed the session\.$" \
  "$JOURNEY_OUT/burner.log" || true)
[ "$said" = 1 ] || journey_fail "stderr does not say once what the quit left: $(grep -v '^input ' "$JOURNEY_OUT/burner.log" | tail -5)"
grep -q 'Abort\|unfinished' <(grep '^burner: ' "$JOURNEY_OUT/burner.log") &&
  journey_fail "stderr speaks of Abort or an unfinished session: $(grep '^burner: ' "$JOURNEY_OUT/burner.log")"

journey_read_session E 1 "$JOURNEY_OUT/got"
diff -r "$HOME/mine" "$JOURNEY_OUT/got/mine" >"$JOURNEY_OUT/diff.txt" 2>&1 ||
  journey_fail "the burn does not read back: $(head -5 "$JOURNEY_OUT/diff.txt")"
grep -q '^Sessions: *1$' "$JOURNEY_OUT/got.show" || journey_fail "drive E: $(cat "$JOURNEY_OUT/got.show")"
[ "$(awk '$1 == 1 && $2 == 1 { print $5 }' "$JOURNEY_OUT/got.show")" = complete ] ||
  journey_fail "the track was not closed: $(cat "$JOURNEY_OUT/got.show")"
journey_pass
