#!/usr/bin/env bash
# An audio CD of three WAVs (37, 44 and 51 seconds) burned to a blank CD-R
# from the audio window while the drive answers one WRITE in the middle of
# track 2 with BUSY, as a real drive may during a long write. The burn must
# wait the stall out: the disc is closed with three whole audio tracks, and
# cdparanoia reads each one back sample for sample.
# modes: openbox
source "$(dirname "$0")/lib.sh"
journey_begin
journey_add_drive E cd-r
image=$(journey_drive_image E)
"$JOURNEY_BIN/vdrive" insert "$image" cd-r >/dev/null
# Track 1 takes about 103 writes of 27 blocks: the 151st is in track 2.
journey_drive_fault E 'busy opcode=2a count=1 after=150'
show() { "$JOURNEY_BIN/vdrive" show "$image"; }
disc_closed() { show | grep -q '^Status: *complete'; }

journey_make_three_tracks
journey_start_program
journey_burn_audio_files "${tracks[@]}"
JOURNEY_TIMEOUT=300 journey_wait_for "the burn to close the disc" disc_closed
journey_shot burned "$burning"
show >"$JOURNEY_OUT/show.txt"
[ -z "$(journey_drive_fault_left E count)" ] || journey_fail "the drive never answered BUSY"
[ "$(grep -c ' complete, audio$' "$JOURNEY_OUT/show.txt")" = 3 ] ||
  journey_fail "the disc does not hold three whole audio tracks: $(cat "$JOURNEY_OUT/show.txt")"
grep -q 'Error' "$JOURNEY_OUT/burner.log" && journey_fail "the burn reported an error: $(grep Error "$JOURNEY_OUT/burner.log")"

# Done and Eject, close the program, and rip the disc with cdparanoia.
journey_wait_for "the tray to open after the burn" journey_tray_is "$image" open
journey_audio_done_and_quit E
journey_rip_audio E "$JOURNEY_OUT/rip"
for i in 0 1 2; do
  ripped="$JOURNEY_OUT/rip/track0$((i + 1)).cdda.raw"
  expected="$JOURNEY_OUT/expected$((i + 1)).pcm"
  ffmpeg -nostdin -v error -i "${tracks[i]}" -f s16le -ac 2 -ar 44100 - >"$expected"
  size=$(stat -c %s "$expected")
  cmp -s -n "$size" "$expected" "$ripped" || journey_fail "track $((i + 1)) differs from ${tracks[i]}"
  # Then silence: the padding to a whole block and the next track's pre-gap.
  tail -c +$((size + 1)) "$ripped" | cmp -s - <(head -c $(($(stat -c %s "$ripped") - size)) /dev/zero) ||
    journey_fail "track $((i + 1)) holds more than its audio"
done

journey_pass
