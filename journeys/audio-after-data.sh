#!/usr/bin/env bash
# An audio CD burned onto a CD-R that holds a data session and is still
# open: the tracks go on as a second session and the disc is closed, which
# CD players, reading only the first session, never show. The log, saved
# as the user would, says so before anything is written; vdrive shows the
# data track in session 1 and the audio track in session 2 of a closed
# disc.
# modes: openbox
source "$(dirname "$0")/lib.sh"
journey_begin
journey_add_drive E cd-r

mkdir -p "$JOURNEY_OUT/old"
echo "an earlier burn" >"$JOURNEY_OUT/old/notes.txt"
"$JOURNEY_BIN/mkimage" "$JOURNEY_OUT/old" "$JOURNEY_OUT/old.iso" >"$JOURNEY_OUT/mkimage.log" 2>&1 ||
  journey_fail "mkimage could not make the disc's image"
journey_vdrive import E "$JOURNEY_OUT/old.iso" cd-r --appendable >/dev/null
mkdir -p "$HOME/music"
ffmpeg -nostdin -v error -y -f lavfi -i "anoisesrc=color=pink:amplitude=0.3:sample_rate=44100:seed=1:duration=6" \
  -ac 2 -ar 44100 -c:a pcm_s16le "$HOME/music/song.wav" || journey_fail "ffmpeg could not make a track"

journey_start_program
journey_burn_audio_files "$HOME/music/song.wav"
# The options eject the disc once the burn is done.
JOURNEY_TIMEOUT=120 journey_wait_for "the tray to open after the burn" \
  journey_tray_is "$(journey_drive_image E)" open
journey_shot burned "$burning"
# A closed disc: the data track in session 1, the audio track in session 2.
journey_vdrive show E >"$JOURNEY_OUT/show.txt"
disc=$(awk '/^Status:/ { print $2 } $1 ~ /^[0-9]+$/ && NF >= 5 { print $1, $2, $5 $6 }' "$JOURNEY_OUT/show.txt")
[ "$disc" = "$(printf 'complete\n1 1 complete\n2 2 complete,audio')" ] ||
  journey_fail "the drive does not show the data session, then the audio one, closed: $(cat "$JOURNEY_OUT/show.txt")"

# The log, saved as the user saves it.
journey_saved_log "$burning" audio-log >"$JOURNEY_OUT/audio-log.txt"
said='The CD-R already holds a data session. The audio tracks are written as a further session and the disc is closed: most CD players play only the first session, which holds the data.'
grep -qF "$said" "$JOURNEY_OUT/audio-log.txt" ||
  journey_fail "the log does not say the tracks go after the data session: $(cat "$JOURNEY_OUT/audio-log.txt")"
grep -q 'Write/Burn Audio CD Process done\.' "$JOURNEY_OUT/audio-log.txt" || journey_fail "the burn did not end well"
[ "$(grep -nF "$said" "$JOURNEY_OUT/audio-log.txt" | cut -d: -f1)" -lt \
  "$(grep -n 'Processing: .*(Track 1)' "$JOURNEY_OUT/audio-log.txt" | head -1 | cut -d: -f1)" ] ||
  journey_fail "the log says where the tracks go only once they are written: $(cat "$JOURNEY_OUT/audio-log.txt")"
journey_pass
