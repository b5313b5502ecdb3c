#!/usr/bin/env bash
# The program started as `burner 2>&1 | tee log` from a terminal that then
# closes: tee, the reader of its stderr, goes first, then the program gets
# SIGHUP. A write on that stderr must not end it. With the quit question
# standing over a slow data burn on D, the burn is stopped as Abort stops
# it (D holds a track closed at the length written, in a session left
# unfinished) and the program ends with status 129 (128 + SIGHUP); behind
# the start-up box of a second copy, SIGTERM ends it with status 143.
# modes: openbox
source "$(dirname "$0")/lib.sh"
JOURNEY_TIMEOUT=180
journey_begin
journey_add_drive D cd-r
journey_vdrive insert D cd-r >/dev/null
mkdir -p "$HOME/mine"
for i in 0 1 2 3 4 5 6 7 8 9; do head -c 1000000 /dev/urandom >"$HOME/mine/photo-$i.jpg"; done
printf 'My Disc(%s*%s()#)#\r\n' "$HOME/mine" "10,000,000" >"$HOME/mine.tsk"
journey_slow_drive D write_timing $((640 * JOURNEY_TIME_SCALE))

# The program's stdout and stderr go through tee, which writes them on to
# burner.log; tee's pid is kept in tee.pid. Tee is no child of the
# program's (as in a shell's pipe), so that its end is not left for the
# program to reap.
cat >"$JOURNEY_OUT/through-tee" <<EOF
#!/usr/bin/env bash
rm -f "$JOURNEY_OUT/stderr.fifo"
mkfifo "$JOURNEY_OUT/stderr.fifo"
( tee <"$JOURNEY_OUT/stderr.fifo" & echo \$! >"$JOURNEY_OUT/tee.pid" )
exec "\$@" >"$JOURNEY_OUT/stderr.fifo" 2>&1
EOF
chmod +x "$JOURNEY_OUT/through-tee"
start_through_tee() {
  rm -f "$JOURNEY_OUT/tee.pid"
  JOURNEY_PROGRAM_PREFIX="$JOURNEY_OUT/through-tee" journey_start_program "$@"
  journey_wait_for "tee to start" test -s "$JOURNEY_OUT/tee.pid"
}
# The terminal closes: its SIGHUP ends tee, then reaches the program.
close_terminal() {
  local tee_pid signal=$1
  tee_pid=$(cat "$JOURNEY_OUT/tee.pid")
  kill -HUP "$tee_pid"
  journey_wait_for "tee to end" journey_process_gone "$tee_pid"
  journey_signal_program "$signal"
  journey_wait_program_end
}
# The program ended with STATUS.
ended_with() {
  local got
  got=$(journey_program_status "$JOURNEY_PROGRAM_FILES")
  [ "$got" = "$1" ] || journey_fail "$2: the program $(journey_program_how_ended), not with status $1"
}

# --- A slow data burn on D with the quit question standing.
start_through_tee -Schedule
standin=$(journey_window '^0 Backup Tasks$')
journey_standin_menu "$standin" 10 # Main Window: the start page
start=$(journey_window '^Vantor All to CD DVD Burner$')
main=$(journey_open_data_window "$start")
journey_open_task "$main" mine
dialog=$(journey_open_burn_dialog "$main")
journey_choose_item "$dialog" 215 302 7 # the slowest speed
journey_click "$dialog" 497 383         # Start
journey_wait_for "the burn to write to drive D" journey_image_past_mb "$(journey_drive_image D)" 2
journey_click_close "$dialog"
journey_window_gone '^Burn data disc$'
journey_standin_menu "$standin" 80 # Exit
box=$(journey_window '^Quit$')
grep -q -F "A data burn is writing to drive D:" <<<"$(journey_box_text "$box")" ||
  journey_fail "the quit question does not name the burn: $(journey_box_text "$box")"
journey_shot quit-question
close_terminal HUP
ended_with 129 "SIGHUP over the quit question"
journey_vdrive show D >"$JOURNEY_OUT/show.txt"
journey_log "after the end: $(tr '\n' ' ' <"$JOURNEY_OUT/show.txt")"
grep -q '^Status: *appendable' "$JOURNEY_OUT/show.txt" && grep -q '^Sessions: *1$' "$JOURNEY_OUT/show.txt" ||
  journey_fail "the end did not leave the session unfinished: $(cat "$JOURNEY_OUT/show.txt")"
track=$(awk '$1 == 1 && $2 == 1' "$JOURNEY_OUT/show.txt")
blocks=$(awk '{ print $4 }' <<<"$track")
[ -n "$blocks" ] && [ "$blocks" -gt 500 ] && [ "$blocks" -lt 4800 ] ||
  journey_fail "D holds no track cut short: $(cat "$JOURNEY_OUT/show.txt")"
[ "$(awk '{ print $5 }' <<<"$track")" = complete ] || journey_fail "the track was left open: $track"
mv "$JOURNEY_OUT/burner.log" "$JOURNEY_OUT/burner-1.log"

# --- A second copy's start-up box (the first holds drive D).
journey_start_second_copy start_through_tee
close_terminal TERM
ended_with 143 "SIGTERM behind the start-up box"
journey_end_first_copy
rm -f "$(journey_drive_image D)"
journey_pass
