#!/usr/bin/env bash
# A user ends the program while a slow data burn writes a blank CD-R.
# First on drive E the burn window is closed (it minimises), then the data
# window, which asks before it leaves the burn with no window ("Yes"), then
# the start page, which asks before it quits: the safe answer, Return,
# brings the burn window back and the burn ends whole; the session reads
# back byte for byte through xorriso. Then, started for the backup tasks,
# the user burns on drive F and chooses Exit in the tray's stand-in: the
# same question, kept once with Return, then answered "Yes". The program
# ends with one line on stderr; F holds what Abort leaves: a track cut
# short in a session left unfinished (neither closed as if whole). The next
# start's burn on F tells of that session, closes it and writes its own,
# which reads back.
# modes: openbox
source "$(dirname "$0")/lib.sh"
JOURNEY_TIMEOUT=240
journey_begin
journey_add_drive E cd-r
journey_add_drive F cd-r
for letter in E F; do "$JOURNEY_BIN/vdrive" insert "$(journey_drive_image $letter)" cd-r >/dev/null; done

# 10 MB at the slowest speed (4x) on a drive slowed to some 90 seconds for
# them (at 4x a real drive takes 14), and longer in a slower build: longer
# than the steps below take on a busy machine.
mkdir -p "$HOME/mine"
for i in 0 1 2 3 4 5 6 7 8 9; do head -c 1000000 /dev/urandom >"$HOME/mine/photo-$i.jpg"; done
printf 'My Disc(%s*%s()#)#\r\n' "$HOME/mine" "10,000,000" >"$HOME/mine.tsk"
for letter in E F; do journey_slow_drive "$letter" write_timing $((640 * JOURNEY_TIME_SCALE)); done

show() { "$JOURNEY_BIN/vdrive" show "$(journey_drive_image "$1")"; }
# Whether the drive still takes the burn: its disc is not yet complete.
still_writing() { show "$1" | grep -q '^Status: *blank\|^Status: *appendable' && ! show "$1" | grep -q '^Tray: *open'; }
# The question box TITLE, its text checked for each of the words that follow.
question() {
  local title=$1 box text
  shift
  box=$(journey_window "^$title\$")
  text=$(journey_box_text "$box")
  for words in "$@"; do
    grep -q -F -- "$words" <<<"$text" || journey_fail "the \"$title\" question does not say \"$words\": $text"
  done
  printf '%s\n' "$box"
}
# Starts the burn of `mine` in the data window on the drive it shows.
start_burn() {
  local letter=$1 base
  base=$(journey_image_mb "$(journey_drive_image "$letter")")
  journey_open_task "$main" mine
  dialog=$(journey_open_burn_dialog "$main")
  journey_choose_item "$dialog" 215 302 7 # the slowest speed, the last of the list
  journey_click "$dialog" 497 383         # Start
  journey_wait_for "the burn to write to drive $letter" journey_image_past_mb "$(journey_drive_image "$letter")" $((base + 1))
}

# --- Drive E: the burn window, the data window and the start page closed.
journey_start_program
start=$(journey_start_page)
main=$(journey_open_data_window "$start")
start_burn E
journey_click_close "$dialog"
journey_window_gone '^Burn data disc$'
journey_click_close "$main"
box=$(question Close "A data burn is writing to drive E:" "Its window is not on the screen")
journey_shot close-question
journey_key_to "$box" "the data window's question" alt+y
journey_window_closed "$box" "the data window's question"
journey_window_gone 'Burn Data CD/DVD$'
start=$(journey_window '^Vantor All to CD DVD Burner$')
journey_click "$start" 555 15 # Close
box=$(question Quit "A data burn is writing to drive E:" "If you quit now, it is stopped as its Abort stops it" \
  "Quit anyway? No keeps it going.")
journey_shot quit-question
still_writing E || journey_fail "the burn on E ended before the user was asked: $(show E)"
journey_key_to "$box" "the quit question" Return # the default: keep it going
journey_window_closed "$box" "the quit question"
dialog=$(journey_window '^Burn data disc$')
journey_assert "the program ended though the user kept the burn going" journey_program_running
journey_log "the burn window is back; E holds $(journey_image_mb "$(journey_drive_image E)") MB"
journey_wait_for "the burn on E to end" journey_burn_dialog_finishes "$dialog"
journey_shot burned-E
# Nothing runs: the program ends without a question.
main=$(journey_window 'Burn Data CD/DVD$')
journey_click_close "$main"
# The start page lies under the data window: its close is clicked once the
# data window has gone, or the click lands on the data window.
journey_window_gone 'Burn Data CD/DVD$'
start=$(journey_window '^Vantor All to CD DVD Burner$')
journey_program_may_end
journey_click "$start" 555 15
journey_wait_program_end
journey_read_session E 1 "$JOURNEY_OUT/got-E"
diff -r "$HOME/mine" "$JOURNEY_OUT/got-E/mine" >"$JOURNEY_OUT/diff-E.txt" 2>&1 ||
  journey_fail "the burn the user kept going does not read back: $(head -5 "$JOURNEY_OUT/diff-E.txt")"
grep -q '^Status: *complete' "$JOURNEY_OUT/got-E.show" || journey_fail "drive E: $(cat "$JOURNEY_OUT/got-E.show")"

# --- Drive F: started for the backup tasks, ended by the stand-in's Exit.
mv "$JOURNEY_OUT/burner.log" "$JOURNEY_OUT/burner-1.log"
journey_start_program -Schedule
standin=$(journey_window '^0 Backup Tasks$')
journey_standin_menu "$standin" 10 # Main Window: the start page
start=$(journey_window '^Vantor All to CD DVD Burner$')
main=$(journey_open_data_window "$start")
journey_choose_item "$main" 578 65 1 # F
start_burn F
journey_click_close "$dialog"
journey_window_gone '^Burn data disc$'
exit_from_standin() { journey_standin_menu "$standin" 80; }
exit_from_standin
box=$(question Quit "A data burn is writing to drive F:" "If you quit now, it is stopped as its Abort stops it")
journey_key_to "$box" "the quit question" Return
journey_window_closed "$box" "the quit question"
dialog=$(journey_window '^Burn data disc$')
journey_assert "the program ended though the user kept the burn going" journey_program_running
exit_from_standin
box=$(question Quit "A data burn is writing to drive F:")
still_writing F || journey_fail "the burn on F ended before the user quit: $(show F)"
journey_program_may_end
journey_key_to "$box" "the quit question" alt+y
journey_wait_program_end
show F >"$JOURNEY_OUT/show-quit.txt"
journey_log "after the quit: $(tr '\n' ' ' <"$JOURNEY_OUT/show-quit.txt")"
grep -q '^Status: *appendable' "$JOURNEY_OUT/show-quit.txt" ||
  journey_fail "the quit did not leave the session unfinished: $(cat "$JOURNEY_OUT/show-quit.txt")"
grep -q '^Sessions: *1$' "$JOURNEY_OUT/show-quit.txt" || journey_fail "drive F: $(cat "$JOURNEY_OUT/show-quit.txt")"
# The track holds what was written before the quit, not the whole burn.
track_blocks=$(awk '$1 == 1 && $2 == 1 { print $4 }' "$JOURNEY_OUT/show-quit.txt")
[ -n "$track_blocks" ] && [ "$track_blocks" -lt 4800 ] ||
  journey_fail "the quit left a whole track on F: $(cat "$JOURNEY_OUT/show-quit.txt")"
said=$(grep -c '^burner: the program was quit by the user while the data burn ran on drive F:\. It was stopped as Abort stops it' \
  "$JOURNEY_OUT/burner.log" || true)
[ "$said" = 1 ] || journey_fail "stderr does not say once what the quit left: $(grep -v '^input ' "$JOURNEY_OUT/burner.log" | tail -5)"

# --- The next start's burn on F tells of the unfinished session.
mv "$JOURNEY_OUT/burner.log" "$JOURNEY_OUT/burner-2.log"
journey_drive_setting F write_timing 0
journey_start_program
start=$(journey_start_page)
main=$(journey_open_data_window "$start")
journey_choose_item "$main" 578 65 1 # F
journey_open_task "$main" mine
dialog=$(journey_open_burn_dialog "$main")
journey_click "$dialog" 497 383
journey_wait_for "the tray of F to open after the burn" journey_tray_is "$(journey_drive_image F)" open
log=$(journey_saved_log "$dialog" next-burn)
grep -q 'The unfinished session is closed; the burn goes on.' <<<"$log" ||
  journey_fail "the next burn does not tell of the session the quit left: $log"
journey_read_session F last "$JOURNEY_OUT/got-F"
diff -r "$HOME/mine" "$JOURNEY_OUT/got-F/mine" >"$JOURNEY_OUT/diff-F.txt" 2>&1 ||
  journey_fail "the next burn on F does not read back: $(head -5 "$JOURNEY_OUT/diff-F.txt")"
rm -f "$(journey_drive_image E)" "$(journey_drive_image F)"
journey_pass
