#!/usr/bin/env bash
# The audio burn of audio-busy, with a drive that fails a WRITE in the
# middle of track 2 for good (a write error). The burn ends with the error,
# and neither the disc nor the log passes the cut track off as whole: the
# log says the disc holds track 1 whole and a partial track 2 left open,
# and the drive shows track 1 complete, track 2 incomplete, no track 3 and
# an unfinished disc.
# modes: openbox
source "$(dirname "$0")/lib.sh"
journey_begin
journey_add_drive E cd-r
image=$(journey_drive_image E)
"$JOURNEY_BIN/vdrive" insert "$image" cd-r >/dev/null
# Track 1 fills blocks 0-2774; track 2 starts at 2925 after its pre-gap.
journey_drive_fault E 'write-error lba=4200 count=1'
show() { "$JOURNEY_BIN/vdrive" show "$image"; }

journey_make_three_tracks
journey_start_program
journey_burn_audio_files "${tracks[@]}"
JOURNEY_TIMEOUT=300 journey_wait_for "the tray to open after the burn" \
  journey_tray_is "$image" open
journey_shot failed "$burning"
show >"$JOURNEY_OUT/show.txt"
grep -q '^Status: *complete' "$JOURNEY_OUT/show.txt" &&
  journey_fail "the disc is closed as if its tracks were whole: $(cat "$JOURNEY_OUT/show.txt")"
tracks_shown=$(awk '$1 ~ /^[0-9]+$/ && NF >= 5 { $1 = $1; print $1, $5, $6 }' "$JOURNEY_OUT/show.txt")
[ "$tracks_shown" = "$(printf '1 complete, audio\n2 incomplete, audio')" ] ||
  journey_fail "the drive does not show track 1 whole and track 2 cut: $(cat "$JOURNEY_OUT/show.txt")"

# The process's status goes to the window's log and to its error output.
error=$(grep 'burner-encode: Error' "$JOURNEY_OUT/burner.log")
case "$error" in
*"track 2 (t2.wav)"*"The disc holds track 1 whole and a partial track 2: "*" of 0:44 written, left open"*) ;;
*) journey_fail "the error does not say what the disc holds: $error" ;;
esac

journey_pass
