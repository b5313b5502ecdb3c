#!/usr/bin/env bash
# SIGTERM while an audio CD of three WAVs burns on a slowed blank CD-R,
# during track 2. The program stops the burn as the audio window's Abort
# does and waits for the audio burning process: once the program has
# ended, no burner-encode it started runs on. The disc holds what Abort
# leaves: track 1 whole, track 2 cut short and closed, the disc closed;
# cdparanoia rips the cut track at the length the drive shows, and stderr
# says in one line what was left.
#
# quit-audio-ctrl-c runs this journey with the signal a terminal's Ctrl+C
# sends to the program's whole process group: it sets
# JOURNEY_AUDIO_SIGNAL_GROUP=1 before it sources this file.
# modes: openbox
source "$(dirname "$0")/lib.sh"
group=${JOURNEY_AUDIO_SIGNAL_GROUP:-0}
JOURNEY_TIMEOUT=120
journey_begin
journey_add_drive E cd-r
image=$(journey_drive_image E)
"$JOURNEY_BIN/vdrive" insert "$image" cd-r >/dev/null
journey_drive_setting E write_timing 3000
exchange="$XDG_RUNTIME_DIR/burner/Task.ini"

journey_make_three_tracks
if [ "$group" = 1 ]; then
  # As a shell in a terminal starts it: in a process group of its own,
  # where SIGINT is not ignored as it is for a script's background job.
  JOURNEY_PROGRAM_PREFIX="setsid env --default-signal=INT" journey_start_program
  [ "$(ps -o pgid= -p "$JOURNEY_PROGRAM_OWN_PID" | tr -d ' ')" = "$JOURNEY_PROGRAM_OWN_PID" ] ||
    journey_fail "the program does not lead a process group of its own"
else
  journey_start_program
fi
journey_burn_audio_files "${tracks[@]}"
in_track_2() { grep -q '^Status=Burning track 2 of 3\.' "$exchange" 2>/dev/null && grep -q '^Progress=[1-9]' "$exchange"; }
journey_wait_for "the burn of track 2" in_track_2
encoder=$(pgrep -P "$JOURNEY_PROGRAM_OWN_PID" -x burner-encode || true)
[ -n "$encoder" ] || journey_fail "no burner-encode runs under the program while it burns"
if [ "$group" = 1 ]; then
  journey_log "burner-encode $encoder burns track 2; SIGINT to the program's process group, as Ctrl+C sends it"
  journey_signal_program INT group
  signal_status=130
else
  journey_log "burner-encode $encoder burns track 2; SIGTERM to the program"
  journey_signal_program TERM
  signal_status=143
fi
journey_wait_program_end
! kill -0 "$encoder" 2>/dev/null || journey_fail "burner-encode $encoder runs on after the program has ended"
# A signal's end gives 128 + its number, as shells show it.
status=$(journey_program_status "$JOURNEY_PROGRAM_FILES")
[ "$status" = "$signal_status" ] ||
  journey_fail "the program $(journey_program_how_ended) after the signal"

"$JOURNEY_BIN/vdrive" show "$image" >"$JOURNEY_OUT/show.txt"
journey_log "$(tr '\n' ' ' <"$JOURNEY_OUT/show.txt")"
grep -q '^Status: *complete' "$JOURNEY_OUT/show.txt" || journey_fail "the disc is not closed: $(cat "$JOURNEY_OUT/show.txt")"
tracks_shown=$(awk '$1 ~ /^[0-9]+$/ && NF >= 5 { print $1, $5, $6 }' "$JOURNEY_OUT/show.txt")
[ "$tracks_shown" = "$(printf '1 complete, audio\n2 complete, audio')" ] ||
  journey_fail "the drive does not show two closed tracks: $(cat "$JOURNEY_OUT/show.txt")"
cut_blocks=$(awk '$1 == 2 { print $4 }' "$JOURNEY_OUT/show.txt")
[ "$cut_blocks" -lt 3300 ] || journey_fail "track 2 is whole ($cut_blocks blocks): the signal came too late"
cut=$(printf '%d:%02d' $((cut_blocks / 75 / 60)) $((cut_blocks / 75 % 60)))
said=$(grep -c "^burner: the program was ended by a signal while the audio burn ran on drive E:\. It was stopped as Abort stops it; the audio burning process says: The disc holds track 1 whole and track 2 cut at $cut of 0:44; the disc is closed\.$" \
  "$JOURNEY_OUT/burner.log" || true)
[ "$said" = 1 ] || journey_fail "stderr does not say once what the signal left (track 2 cut at $cut): $(grep -v '^input ' "$JOURNEY_OUT/burner.log" | tail -5)"

journey_vdrive close E >/dev/null
journey_rip_audio E "$JOURNEY_OUT/rip"
ripped="$JOURNEY_OUT/rip/track02.cdda.raw"
[ -f "$ripped" ] && [ ! -e "$JOURNEY_OUT/rip/track03.cdda.raw" ] || journey_fail "cdparanoia does not find two tracks"
[ "$(stat -c %s "$ripped")" = $((cut_blocks * 2352)) ] ||
  journey_fail "cdparanoia reads track 2 as $(stat -c %s "$ripped") bytes, not $cut_blocks blocks"
journey_pass
