#!/usr/bin/env bash
# modes: openbox none
# An audio CD of three WAVs on a CD-R in a drive slowed to a sixtieth of
# its speed (in a slower build less, down to the recorder's slowest, a
# hundredth). Closing the audio burning window while it burns puts it aside
# (under a window manager it goes off the screen) and brings the audio
# window back, whose Burn shows the same burn again: one audio process,
# its status not begun anew. Then the program is killed; its audio process
# goes on writing, and the next start says in a box that drive E is still
# writing an audio CD for an earlier run of this program, and asks nobody
# to close that process. The process finishes the disc, whose three tracks
# are whole.
source "$(dirname "$0")/lib.sh"
JOURNEY_TIMEOUT=120
journey_begin
journey_add_drive E cd-r
image=$(journey_drive_image E)
"$JOURNEY_BIN/vdrive" insert "$image" cd-r >/dev/null
# The burn takes some two minutes (longer in a slower build): the steps up
# to the box of the next start come while the process writes track 1.
journey_slow_drive E write_timing $((6000 * (JOURNEY_TIME_SCALE > 2 ? JOURNEY_TIME_SCALE / 2 : 1)))
exchange="$XDG_RUNTIME_DIR/burner/Task.ini"
show() { "$JOURNEY_BIN/vdrive" show "$image"; }

journey_make_three_tracks
journey_start_program
journey_burn_audio_files "${tracks[@]}"
burning_track() { grep -q "^Status=Burning track $1 of 3\." "$exchange" 2>/dev/null; }
# How far the process has come, as one number that only grows in a burn.
come() {
  awk -F= '{ sub(/\r$/, "", $2) } $1 == "Track" { t = $2 } $1 == "Progress" { p = $2 } END { print t * 1000 + p }' \
    "$exchange"
}
# The journey holds the process in track 1 while it closes the burning
# window and brings it back, whatever the load, so that the burn cannot
# end meanwhile: the exchange file's lock held from a report of track 1,
# the process stopped and the lock let go (journey_hold_exchange,
# journey_stop_audio_process). The program gives up a process that has not
# reported for three minutes, and in a slow build these steps can take
# longer: the process reports once a minute meanwhile
# (journey_keep_audio_process_reporting), and its status only grows.
journey_hold_exchange "the burn of track 1" burning_track 1
# The program's own audio process, found while it is still the program's child.
encoder=$(pgrep -P "$JOURNEY_PROGRAM_OWN_PID" -x burner-encode || true)
[ -n "$encoder" ] || journey_fail "no audio process of the program runs"
journey_stop_audio_process "$encoder"
journey_let_exchange_go
journey_keep_audio_process_reporting "$encoder"

before_close=$(come)
journey_click_close "$burning"
# xdotool matches titles whatever their case: 'Burn Audio CD$' alone would
# also find the burning window while it is still going.
audio=$(journey_window ' - Burn Audio CD$')
journey_shot closed
if [ "$JOURNEY_WM" = openbox ]; then
  journey_window_gone '^Burn audio CD$'
fi
# The audio window, shown again, may still be on its way to where the
# manager puts it: Burn is clicked once it stands, and must take the click.
journey_settled_geometry "$audio"
seen=$(wc -l <"$JOURNEY_OUT/burner.log")
journey_click "$audio" 761 45  # Burn
journey_wait_for "Burn to take the click" bash -c \
  'tail -n +$(($2 + 1)) "$1" | grep "^input .* click on TGraphicControl '"'Burn'"' in .*Burn Audio CD.* handled " >/dev/null' \
  _ "$JOURNEY_OUT/burner.log" "$seen"
back=$(journey_window '^Burn audio CD$')
journey_assert "Burn opened another window ($back) than the burn's ($burning)" [ "$back" = "$burning" ]
journey_shot brought-back "$burning"
journey_assert "the audio process is not the one that began the burn" [ "$(pgrep -P "$JOURNEY_PROGRAM_OWN_PID" -x burner-encode)" = "$encoder" ]
journey_assert "the burn's status began anew (at $(come), before at $before_close)" [ "$(come)" -ge "$before_close" ]
journey_stop_keeping_audio_process_reporting

# Killed, the program leaves its audio process writing. The journey holds
# it there until the next start has said so, whatever the load: the
# process let go on (stopped, it would get SIGHUP as the program ends), the
# exchange file's lock held from a report of a track, the program killed,
# the process stopped again and the lock let go.
kill -CONT "$encoder"
journey_hold_exchange "the burn of a track" grep -q '^Status=Burning track' "$exchange"
journey_kill_program
journey_assert "the audio process ended with the program" kill -0 "$encoder"
journey_stop_audio_process "$encoder"
journey_let_exchange_go

journey_start_program
box=$(journey_window '^Information$')
journey_shot start-told "$box"
text=$(journey_box_text "$box")
journey_log "the start said: $text"
case "$text" in
*"Drive E: is still writing an audio CD for an earlier run of this program (its audio burning process burner-encode, process $encoder"*"). The drive is left out of the drive lists until that burn has ended"*) ;;
*) journey_fail "the start did not say that E is still writing an audio CD: $text" ;;
esac
case "$text" in
*"Close the program"*) journey_fail "the start asks to close the audio process: $text" ;;
esac
journey_key_to "$box" "the message" Return
journey_window_closed "$box" "the message"
start=$(journey_start_page)

# Let go on, the process finishes the disc by itself.
kill -CONT "$encoder"
JOURNEY_TIMEOUT=600 journey_wait_for "the audio process to end" journey_process_gone "$encoder"
show >"$JOURNEY_OUT/show.txt"
tracks_shown=$(awk '$1 ~ /^[0-9]+$/ && NF >= 5 { print $1, $5, $6 }' "$JOURNEY_OUT/show.txt")
[ "$tracks_shown" = "$(printf '1 complete, audio\n2 complete, audio\n3 complete, audio')" ] ||
  journey_fail "the drive does not show three whole tracks: $(cat "$JOURNEY_OUT/show.txt")"
journey_pass
