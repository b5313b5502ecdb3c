#!/usr/bin/env bash
# A journey of the harness itself: a virtual recorder set up out of what
# it takes fails the journey at once, a slow-down stretched past it is
# held at its slowest, and a drive's fault is read back as it was given. The test around it (check-program-end.sh, with
# JOURNEY_SELFTEST=drive-setting.sh) judges how the journey ended.
#   set-out-of-range       journey_drive_setting E write_timing 24000
#   added-out-of-range     a state file set so by hand, then journey_add_drive
#   no-such-setting        journey_drive_setting E speed 10 (no such line)
#   slowed-past-the-recorder
#                          journey_slow_drive E write_timing 24000: the drive is
#                          slowed to 10000, which vdrive shows
#   fault-misspelt         journey_drive_fault E 'busy opcode=2a cnt=1'
#   fault-read-back        a fault given, read back, replaced, taken away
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
  fault-misspelt)
    journey_add_drive E cd-r
    journey_drive_fault E 'busy opcode=2a cnt=1'
    ;;
  fault-read-back)
    journey_add_drive E cd-r
    left() { printf '%s/%s' "$(journey_drive_fault_left E count)" "$(journey_drive_fault_left E after)"; }
    journey_drive_fault E 'busy opcode=2a count=60 after=200'
    journey_assert "a fault yet to begin reads back as $(left)" [ "$(left)" = 60/200 ]
    ! journey_drive_fault_answering E || journey_fail "a fault yet to begin is said to be answered"
    journey_becoming_ready E 51 30
    journey_assert "the fault that replaced it reads back as $(left)" [ "$(left)" = 30/ ]
    journey_assert "the drive holds $(grep -c '^fault' "$image.state") faults" [ "$(grep -c '^fault' "$image.state")" = 1 ]
    journey_drive_fault_answering E || journey_fail "a fault begun is not said to be answered"
    journey_drive_fault E none
    journey_assert "a fault taken away reads back as $(left)" [ "$(left)" = / ]
    ! journey_drive_fault_answering E || journey_fail "a drive without a fault is said to answer one"
    ;;
  *) journey_fail "no such case: $case" ;;
esac
journey_pass
