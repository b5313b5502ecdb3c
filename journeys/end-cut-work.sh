#!/usr/bin/env bash
# The program ended by the system while it writes a blank CD-R on drive D:
# by SIGHUP (the terminal it was started from closed) during a data burn
# and during a disc copy, and by the X server's end during a copy, also
# with logging rules that silence Qt's warnings. While it waits for the
# burn to stop (the drive holds its cache flush three seconds), a further
# signal is answered on stderr. Each
# time it stops the work as Abort does and says so in one line on stderr:
# D holds a track cut short, closed at its length, in a session left
# unfinished (vdrive and xorriso read it so), the copy's scratch copy of
# the source disc is gone, and the exit status tells the end: 129 (128 +
# SIGHUP) after the signal, 1 after the display's end.
# modes: openbox
source "$(dirname "$0")/lib.sh"
JOURNEY_TIMEOUT=120
journey_begin
journey_add_drive D cd-r
journey_add_drive E cd-r

src="$JOURNEY_OUT/src"
mkdir -p "$src"
head -c 30000000 /dev/urandom >"$src/big.bin"
"$JOURNEY_BIN/mkimage" --volume SOURCE "$src" "$JOURNEY_OUT/src.iso" >"$JOURNEY_OUT/mkimage.log" 2>&1 ||
  journey_fail "mkimage could not make the source disc's image"
journey_vdrive import E "$JOURNEY_OUT/src.iso" cd-r >/dev/null
mkdir -p "$HOME/mine"
for i in 0 1 2 3 4 5 6 7 8 9; do head -c 1000000 /dev/urandom >"$HOME/mine/photo-$i.jpg"; done
printf 'My Disc(%s*%s()#)#\r\n' "$HOME/mine" "10,000,000" >"$HOME/mine.tsk"
scratch="$XDG_CACHE_HOME/burner/temp/copy"

# A blank CD-R in D, slowed so that the work runs well past the end.
blank_d() {
  rm -f "$(journey_drive_image D)" "$(journey_drive_image D).state"
  journey_vdrive insert D cd-r >/dev/null
  journey_drive_setting D write_timing "$JOURNEY_SLOWEST_DRIVE"
}

# The data window burns "mine" on D at the slowest speed.
start_data_burn() {
  local start main dialog
  start=$(journey_start_page)
  main=$(journey_open_data_window "$start")
  journey_open_task "$main" mine
  dialog=$(journey_open_burn_dialog "$main")
  journey_choose_item "$dialog" 215 302 7 # the slowest speed
  journey_click "$dialog" 497 383         # Start
}

# The copy window copies E's disc to D.
start_copy() {
  local start before dialog
  start=$(journey_start_page)
  before=$(journey_all_windows)
  journey_click "$start" 158 308
  dialog=$(journey_new_window "$before")
  [ "$(journey_window_name "$dialog")" = "Make a copy of the disc" ] || journey_fail "the copy window did not open"
  journey_click "$dialog" 497 383 # Start: source E, destination D
}

# The terminal's end: SIGHUP straight to the program.
hang_up() { journey_signal_program HUP; }
# The display's end: the X server is stopped; nothing on it is looked at
# any more.
end_display() {
  local xvfb=$JOURNEY_XVFB_PID
  JOURNEY_XVFB_PID=
  journey_kill_own "$xvfb"
}

# The drive takes three seconds over the cache flush that ends an aborted
# burn, so the program's wait for the burn to stop lasts at least that.
hold_cache_flush() { journey_drive_fault D 'hold opcode=35 ms=3000 count=1'; }
cache_flush_held() { [ -z "$(journey_drive_fault_left D count)" ]; }

# While the program waits for the work to stop, a further signal is
# answered on stderr. It goes once the drive holds the flush that stops
# the burn: the program has taken the first signal by then. (Sent at once,
# it could reach the program with the first: each may be taken by another
# of its threads, and the program ends by whichever it was handed first.)
# It is sent again until the answer is there. The windows are gone by then.
further_signal() {
  journey_wait_for "the drive to be asked to flush its cache" cache_flush_held
  journey_wait_for "the answer to a further signal on stderr" further_signal_answered
  journey_window_gone 'Burn Data CD/DVD$'
}
further_signal_answered() {
  journey_signal_program TERM
  sleep 0.1
  grep -q '^burner: still ending: waiting for the data burn on drive D: to stop' "$JOURNEY_OUT/burner.log"
}

# work | end | what the line says ended it | exit status | Qt's logging rules | then
cases=(
  "start_data_burn|hang_up|ended by a signal|the data burn|129||further_signal"
  "start_copy|hang_up|ended by a signal|the disc copy|129||"
  "start_copy|end_display|ended as its display went away|the disc copy|1||"
  "start_copy|end_display|ended as its display went away|the disc copy|1|*.warning=false|"
)
n=0
for row in "${cases[@]}"; do
  IFS='|' read -r start_work end_it how work status rules then <<<"$row"
  n=$((n + 1))
  journey_log "--- case $n: $start_work, then $end_it${rules:+, with QT_LOGGING_RULES=$rules}"
  # The display a case before ended is started again.
  [ -n "${JOURNEY_XVFB_PID:-}" ] || journey_start_display
  blank_d
  [ -z "$then" ] || hold_cache_flush
  if [ -n "$rules" ]; then export QT_LOGGING_RULES=$rules; else unset QT_LOGGING_RULES; fi
  journey_start_program
  unset QT_LOGGING_RULES
  "$start_work"
  journey_wait_for "$work to write to D" journey_image_past_mb "$(journey_drive_image D)" 2
  [ "$work" != "the disc copy" ] || [ -f "$scratch/big.bin" ] ||
    journey_fail "the copy writes from no copy of the source in $scratch"
  journey_program_may_end "$status"
  "$end_it"
  [ -z "$then" ] || "$then"
  journey_wait_program_end
  [ -z "$then" ] || cache_flush_held || journey_fail "case $n: the drive was never asked to flush its cache"
  got=$(journey_program_status "$JOURNEY_PROGRAM_FILES")
  [ "$got" = "$status" ] || journey_fail "case $n: the program $(journey_program_how_ended), not with status $status$(journey_program_last_words)"
  [ ! -e "$scratch" ] || journey_fail "case $n: the copy of the source disc stays after the program ended: $(ls -R "$scratch" | head -5)"
  said=$(grep -c "^burner: the program was $how while $work ran on drive D:\\. It was stopped as Abort stops it\\. The disc holds a partial track 1: [0-9,]* of [0-9,]* blocks .*, its session left open: the disc is unfinished\\." \
    "$JOURNEY_OUT/burner.log" || true)
  [ "$said" = 1 ] || journey_fail "case $n: stderr does not say once what the end left: $(grep -v '^input ' "$JOURNEY_OUT/burner.log" | tail -5)"

  # What Abort leaves, read by the peers: one session, unfinished, whose
  # one track is closed at the length written.
  journey_vdrive show D >"$JOURNEY_OUT/show-$n.txt"
  journey_log "$(tr '\n' ' ' <"$JOURNEY_OUT/show-$n.txt")"
  grep -q '^Status: *appendable' "$JOURNEY_OUT/show-$n.txt" && grep -q '^Sessions: *1$' "$JOURNEY_OUT/show-$n.txt" ||
    journey_fail "case $n: the end did not leave the session unfinished: $(cat "$JOURNEY_OUT/show-$n.txt")"
  track=$(awk '$1 == 1 && $2 == 1' "$JOURNEY_OUT/show-$n.txt")
  blocks=$(awk '{ print $4 }' <<<"$track")
  [ -n "$blocks" ] && [ "$blocks" -gt 500 ] && [ "$blocks" -lt 14000 ] ||
    journey_fail "case $n: D holds no cut track: $(cat "$JOURNEY_OUT/show-$n.txt")"
  [ "$(awk '{ print $5 }' <<<"$track")" = complete ] || journey_fail "case $n: the track was left open: $track"
  # xorriso, through the drive as a reader: the blocks written, readable.
  # (It takes a disc whose last session is unfinished for one it cannot
  # write, and finds no table of contents there.)
  used=$(awk '/^Used:/ { print $2 }' "$JOURNEY_OUT/show-$n.txt")
  for device_n in $(seq 0 31); do [ -e "/dev/sr$device_n" ] || break; done
  (cd "$JOURNEY_OUT/drives" && BURNER_PRELOAD_DEVICES="/dev/sr$device_n=D" LD_PRELOAD="$JOURNEY_BIN/burner-preload.so" \
    xorriso -return_with FAILURE 32 -outdev "/dev/sr$device_n" -toc) >"$JOURNEY_OUT/toc-$n.txt" 2>&1 ||
    journey_fail "case $n: xorriso could not read D: $(tail -3 "$JOURNEY_OUT/toc-$n.txt")"
  journey_log "xorriso: $(grep -E '^Media (status|blocks)' "$JOURNEY_OUT/toc-$n.txt" | sort -u | tr '\n' ' ')"
  grep -q "^Media blocks : $used readable" "$JOURNEY_OUT/toc-$n.txt" ||
    journey_fail "case $n: xorriso does not read the $used blocks vdrive shows: $(grep '^Media' "$JOURNEY_OUT/toc-$n.txt")"
  mv "$JOURNEY_OUT/burner.log" "$JOURNEY_OUT/burner-$n.log"
done
rm -f "$JOURNEY_OUT/src.iso" "$src/big.bin" "$(journey_drive_image D)" "$(journey_drive_image E)"
journey_pass
