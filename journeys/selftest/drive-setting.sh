#!/usr/bin/env bash
# A journey of the harness itself: a virtual recorder set up out of what
# it takes fails the journey at once, and a slow-down stretched past it is
# held at its slowest. The test around it (check-program-end.sh, with
# JOURNEY_SELFTEST=drive-setting.sh) judges how the journey ended.
#   set-out-of-range       journey_drive_setting E write_timing 24000
#   added-out-of-range     a state file set so by hand, then journey_add_drive
#   no-such-setting        journey_drive_setting E speed 10 (no such line)
#   slowed-past-the-recorder
#                          journey_slow_drive E write_timing 24000: the drive is
#                          slowed to 10000, which vdrive shows
source "$(dirname "$0")/../lib.sh"
case=$1
journey_begin
image=$(journey_drive_image E)
"$JOURNEY_BIN/vdrive" insert "$image" cd-r >/dev/null
date +%s >"$JOURNEY_OUT/fault-at"
case $case in
  set-out-of-range)
    journey_add_drive E cd-r
    journey_drive_setting E write_timing 24000
    ;;
  added-out-of-range)
    sed -i 's/^write_timing = .*/write_timing = 24000/' "$image.state"
    journey_add_drive E cd-r
    ;;
  no-such-setting)
    journey_add_drive E cd-r
    journey_drive_setting E speed 10
    ;;
  slowed-past-the-recorder)
    journey_add_drive E cd-r
    journey_slow_drive E write_timing 24000
    journey_assert "drive E is not slowed to the recorder's slowest: $(grep '^write_timing' "$image.state")" \
      grep -qx 'write_timing = 10000' "$image.state"
    ;;
  *) journey_fail "no such case: $case" ;;
esac
journey_pass
