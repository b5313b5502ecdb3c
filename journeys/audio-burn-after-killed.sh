#!/usr/bin/env bash
# The program killed during an audio burn leaves its audio process writing
# drive E, the only recorder, which the next start leaves out of the drive
# lists. That start's audio window's Burn refuses in a box, saying that an
# earlier run's audio process still writes E, and starts nothing: no burn
# window, no audio process, the earlier run's job untouched in the shared
# exchange file. Once that process has gone, Burn with the empty drive list
# says there is no drive, and starts nothing either.
#
# The journey holds its own set-up whatever the load: the earlier process
# must still hold the drive, in track 2, when the next start's Burn comes.
# It holds the exchange file's lock once the process reports track 2, so
# that the process stands at its next report, kills the program, stops
# the process and lets the lock go (journey_hold_exchange,
# journey_stop_audio_process).
# modes: openbox
source "$(dirname "$0")/lib.sh"
JOURNEY_TIMEOUT=120
journey_begin
journey_add_drive E cd-r
image=$(journey_drive_image E)
"$JOURNEY_BIN/vdrive" insert "$image" cd-r >/dev/null
# Track 2 lasts some twenty seconds (longer in a slower build): the wait
# for it sees it.
journey_slow_drive E write_timing $((3000 * JOURNEY_TIME_SCALE))
exchange="$XDG_RUNTIME_DIR/burner/Task.ini"
job_count() { sed -n '/^\[Count\]/,/^\[/s/^Value=\([0-9]*\).*/\1/p' "$exchange"; }
journey_make_three_tracks
journey_start_program
journey_burn_audio_files "${tracks[@]}"
in_track_2() { grep -q '^Status=Burning track 2 of 3\.' "$exchange" 2>/dev/null && grep -q '^Progress=[1-9]' "$exchange"; }
journey_hold_exchange "the burn of track 2" in_track_2
encoder=$(pgrep -P "$JOURNEY_PROGRAM_OWN_PID" -x burner-encode || true)
[ -n "$encoder" ] || journey_fail "no burner-encode runs under the program while it burns"
journey_kill_program
kill -0 "$encoder" || journey_fail "the audio process ended with the program"
journey_stop_audio_process "$encoder"
journey_let_exchange_go

journey_start_program
box=$(journey_window '^Information$')
journey_key_to "$box" "the start's message" Return
journey_window_closed "$box" "the start's message"
start=$(journey_start_page)
journey_click "$start" 158 168 # Audio CD
audio=$(journey_window 'Burn Audio CD$')
journey_audio_add_files "$audio" "${tracks[0]}"

# Burn answers with a box and starts nothing: BOX's words must hold WORDS.
burn_refused() {
  local words=$1 before box text
  before=$(journey_all_windows)
  journey_click "$audio" 761 45 # Burn
  box=$(journey_new_window "$before")
  [ "$(journey_window_name "$box")" = Information ] ||
    journey_fail "Burn opened \"$(journey_window_name "$box")\", not a box that refuses"
  text=$(journey_box_text "$box")
  journey_log "Burn said: $text"
  [[ $text == *"$words"* ]] || journey_fail "Burn's box does not say \"$words\": $text"
  journey_key_to "$box" "Burn's message" Return
  journey_window_closed "$box" "Burn's message"
  [ -z "$(journey_windows '^Burn audio CD$')" ] || journey_fail "Burn opened the audio burning window"
  [ -z "$(pgrep -P "$JOURNEY_PROGRAM_OWN_PID" -x burner-encode || true)" ] ||
    journey_fail "Burn started an audio process"
}
burn_refused "Drive E: is still writing an audio CD for an earlier run of this program (its audio burning process burner-encode, process $encoder, at track 2 of 3). The drive is left out of the drive lists until that burn has ended"
[ "$(job_count)" = 3 ] || journey_fail "the earlier run's job was replaced: the exchange file names $(job_count) tracks"
kill -0 "$encoder" || journey_fail "the earlier run's audio process ended meanwhile"

# That process gone, the drive list stays empty until the next start.
kill -KILL "$encoder"
journey_wait_for "the earlier audio process to go" journey_process_gone "$encoder"
burn_refused "There is no drive to burn the audio CD on"

journey_end_program
[ "$(journey_program_status "$JOURNEY_PROGRAM_FILES")" = 143 ] || journey_fail "the program $(journey_program_how_ended) after SIGTERM"
journey_pass
