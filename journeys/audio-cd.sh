#!/usr/bin/env bash
# An audio CD from the audio window while the program runs: three tracks of
# different formats (WAV, MP3 by lame, FLAC, made here) added through the
# Add menu and the file dialog, burned to a virtual CD-R by the audio
# burning process on the drive the program itself holds, the tray closed
# again with the window's Eject button, and the disc ripped by cdparanoia:
# each track is FFmpeg's decoding of its file, sample for sample, then
# silence.
# modes: openbox none
source "$(dirname "$0")/lib.sh"
journey_begin
journey_add_drive E cd-r
show() { "$JOURNEY_BIN/vdrive" show "$(journey_drive_image E)"; }
tray_is() { show | grep -q "^Tray: *$1\$"; }
audio_tracks() { [ "$(show | grep -c ' complete, audio$')" = "$1" ]; }

# Pink noise, not a tone: a reader that checks its reads by their overlap
# can slip by whole periods in a pure tone.
music="$HOME/music"
mkdir -p "$music"
noise() { # seed seconds options... file
  local seed=$1 seconds=$2
  shift 2
  ffmpeg -nostdin -v error -y -f lavfi \
    -i "anoisesrc=color=pink:amplitude=0.3:sample_rate=44100:seed=$seed:duration=$seconds" "$@" ||
    journey_fail "ffmpeg could not make a track"
}
noise 1 7 -ac 2 -ar 44100 -c:a pcm_s16le "$music/one.wav"
noise 2 6 -ac 2 -ar 44100 -c:a pcm_s16le "$JOURNEY_OUT/two-source.wav"
lame --quiet -b 128 "$JOURNEY_OUT/two-source.wav" "$music/two.mp3" || journey_fail "lame could not make the MP3"
noise 3 5 -ac 1 -ar 48000 -c:a flac "$music/three.flac"
tracks=("$music/one.wav" "$music/two.mp3" "$music/three.flac")

journey_start_program
start=$(journey_start_page)
journey_click "$start" 158 168 # Audio CD
audio=$(journey_window 'Burn Audio CD$')

journey_audio_add_files "$audio" "${tracks[@]}"
journey_shot tracks-added "$audio"

# Burn: the audio burning window follows the process to its end, and the
# disc comes out as the options say.
journey_click "$audio" 761 45
burning=$(journey_window '^Burn audio CD$')
JOURNEY_TIMEOUT=240 journey_wait_for "three audio tracks on the disc" audio_tracks 3
journey_wait_for "the tray to open after the burn" tray_is open
journey_shot burned "$burning"
show >"$JOURNEY_OUT/show.txt"
grep -q '^Status: *complete' "$JOURNEY_OUT/show.txt" || journey_fail "the disc is not closed: $(cat "$JOURNEY_OUT/show.txt")"
grep -q 'cannot be reached' "$JOURNEY_OUT/burner.log" && journey_fail "the process could not reach the drive"

# Done and Eject, then the audio window's Eject closes the tray again (the
# program has its drive back), and the program closed without saving the
# list: the drive is free for cdparanoia, which reads it through the
# preload library.
journey_audio_done_and_quit E
journey_rip_audio E "$JOURNEY_OUT/rip"
for i in 0 1 2; do
  ripped="$JOURNEY_OUT/rip/track0$((i + 1)).cdda.raw"
  expected="$JOURNEY_OUT/expected$((i + 1)).pcm"
  ffmpeg -nostdin -v error -i "${tracks[i]}" -f s16le -ac 2 -ar 44100 - >"$expected"
  size=$(stat -c %s "$expected")
  [ "$size" -gt $((4 * 176400)) ] || journey_fail "FFmpeg decoded little of ${tracks[i]}"
  cmp -s -n "$size" "$expected" "$ripped" || journey_fail "track $((i + 1)) differs from FFmpeg's decoding of ${tracks[i]}"
  # Then silence: the padding to a whole block and the next track's pre-gap.
  tail -c +$((size + 1)) "$ripped" | cmp -s - <(head -c $(($(stat -c %s "$ripped") - size)) /dev/zero) ||
    journey_fail "track $((i + 1)) holds more than its audio"
done

journey_pass
