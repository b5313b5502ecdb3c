#!/usr/bin/env bash
# An audio CD of three WAVs (37, 44 and 51 seconds) on a blank CD-R, on a
# drive slowed to a thirtieth of its speed, aborted by the user while the
# process burns track 3 (which then takes some twenty seconds: at a
# fifteenth, a busy machine's abort came three of its twelve seconds in). The disc is closed with tracks 1 and 2 whole and
# track 3 cut; the log, saved as the user would, says just that: which
# tracks are whole, that track 3 was cut and at what length (the length
# the drive shows and cdparanoia rips), and that the disc is closed.
# modes: openbox
source "$(dirname "$0")/lib.sh"
JOURNEY_TIMEOUT=120
journey_begin
journey_add_drive E cd-r
image=$(journey_drive_image E)
"$JOURNEY_BIN/vdrive" insert "$image" cd-r >/dev/null
journey_drive_setting E write_timing 3000
show() { "$JOURNEY_BIN/vdrive" show "$image"; }
exchange="$XDG_RUNTIME_DIR/burner/Task.ini"

journey_make_three_tracks
journey_start_program
journey_burn_audio_files "${tracks[@]}"
# Abort once track 3 is under way, as the window's status shows it.
in_track_3() { grep -q '^Status=Burning track 3 of 3\.' "$exchange" 2>/dev/null && grep -q '^Progress=[1-9]' "$exchange"; }
journey_wait_for "the burn of track 3" in_track_3
journey_click "$burning" 348 460 # Abort
journey_wait_for "the tray to open after the abort" journey_tray_is "$image" open
journey_shot aborted "$burning"

show >"$JOURNEY_OUT/show.txt"
grep -q '^Status: *complete' "$JOURNEY_OUT/show.txt" || journey_fail "the disc is not closed: $(cat "$JOURNEY_OUT/show.txt")"
tracks_shown=$(awk '$1 ~ /^[0-9]+$/ && NF >= 5 { print $1, $5, $6 }' "$JOURNEY_OUT/show.txt")
[ "$tracks_shown" = "$(printf '1 complete, audio\n2 complete, audio\n3 complete, audio')" ] ||
  journey_fail "the drive does not show three closed tracks: $(cat "$JOURNEY_OUT/show.txt")"
cut_blocks=$(awk '$1 == 3 { print $4 }' "$JOURNEY_OUT/show.txt")
[ "$cut_blocks" -lt 3825 ] || journey_fail "track 3 is whole ($cut_blocks blocks): the abort came too late"
cut=$(printf '%d:%02d' $((cut_blocks / 75 / 60)) $((cut_blocks / 75 % 60)))
journey_log "track 3 holds $cut_blocks blocks ($cut)"

# The log, saved as plain text.
before=$(journey_all_windows)
journey_click "$burning" 50 460 # Save
save=$(journey_new_window "$before")
journey_answer_file_dialog "$save" "$HOME/audio-log.txt"
journey_wait_for "the saved log" test -s "$HOME/audio-log.txt"
cp "$HOME/audio-log.txt" "$JOURNEY_OUT/audio-log.txt"
grep -q 'Burning is abort\.' "$JOURNEY_OUT/audio-log.txt" || journey_fail "the log does not say the burn was aborted"
grep -q "The disc holds tracks 1 to 2 whole and track 3 cut at $cut of 0:51; the disc is closed\." \
  "$JOURNEY_OUT/audio-log.txt" ||
  journey_fail "the log does not say what the disc holds (track 3 cut at $cut): $(tail -4 "$JOURNEY_OUT/audio-log.txt")"

# Done and Eject, the tray pushed in with the audio window's Eject, the
# program closed: cdparanoia reads the disc through the preload library.
journey_audio_done_and_quit E
journey_rip_audio E "$JOURNEY_OUT/rip"
ripped="$JOURNEY_OUT/rip/track03.cdda.raw"
[ -f "$ripped" ] && [ ! -e "$JOURNEY_OUT/rip/track04.cdda.raw" ] || journey_fail "cdparanoia does not find three tracks"
[ "$(stat -c %s "$ripped")" = $((cut_blocks * 2352)) ] ||
  journey_fail "cdparanoia reads track 3 as $(stat -c %s "$ripped") bytes, not $cut_blocks blocks"
# What is on the disc of track 3 is the start of its file.
ffmpeg -nostdin -v error -i "${tracks[2]}" -f s16le -ac 2 -ar 44100 - >"$JOURNEY_OUT/expected3.pcm"
cmp -s -n $((cut_blocks * 2352)) "$JOURNEY_OUT/expected3.pcm" "$ripped" ||
  journey_fail "track 3 is not the start of ${tracks[2]}"
journey_pass
