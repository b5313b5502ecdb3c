#!/usr/bin/env bash
# modes: openbox none
# With every eject option off (set in the user's Option.ini), a burn that
# the user aborts and then discards leaves the tray closed, and the next
# Burn goes ahead on the same disc instead of stopping on an open tray.
# vdrive shows the tray after the Discard and the new session after the
# second burn. The log of the aborted burn tells the abort and finalizes
# no track.
source "$(dirname "$0")/lib.sh"
# The second burn waits out what is left of the stall below.
JOURNEY_TIMEOUT=180
journey_begin
journey_add_drive E dvd-r
image=$(journey_drive_image E)
"$JOURNEY_BIN/vdrive" insert "$image" dvd-r >/dev/null
# 64 MB go out in 64 KB writes: after 200 of them the drive answers BUSY
# for a while, long enough for a person to press Abort.
journey_drive_fault E 'busy opcode=2a count=60 after=200'
tray() { "$JOURNEY_BIN/vdrive" show "$image" | sed -n 's/^Tray: *//p'; }

mkdir -p "$XDG_CONFIG_HOME/burner"
printf '[General]\r\nAuto Eject_No Disc=0\r\nAuto Eject_Burn Erase Done=0\r\n' >"$XDG_CONFIG_HOME/burner/Option.ini"

mkdir -p "$HOME/big" "$HOME/second"
head -c $((64 * 1024 * 1024)) /dev/urandom >"$HOME/big/aborted.bin"
echo "after the abort" >"$HOME/second/after.txt"
printf 'My Disc(%s*%s()#)#\r\n' "$HOME/big" "67,108,864" >"$HOME/big.tsk"
printf 'My Disc(%s*%s()#)#\r\n' "$HOME/second" "16" >"$HOME/second.tsk"

journey_start_program
start=$(journey_start_page)
main=$(journey_open_data_window "$start")

stalled() { journey_drive_fault_answering E; }

journey_open_task "$main" big
dialog=$(journey_open_burn_dialog "$main")
journey_click "$dialog" 497 383  # Start
journey_wait_for "the drive to stall in the burn" stalled
button=100x20+440+450  # the finishing button, disabled while the burn runs
journey_settled_region "$dialog" "$button" "$JOURNEY_OUT/finishing-button.png"
journey_click "$dialog" 242 460  # Abort
journey_region_changed "$dialog" "$button" "$JOURNEY_OUT/finishing-button.png" "the aborted burn to end"
# The log, saved as the user would, tells the abort; no track was
# finalized, so none is said to be.
journey_saved_log "$dialog" aborted-log >"$JOURNEY_OUT/aborted-log.txt"
grep -q 'OPERATION ABORTED BY USER' "$JOURNEY_OUT/aborted-log.txt" || journey_fail "the log does not tell the abort"
grep -q 'Finalizing track' "$JOURNEY_OUT/aborted-log.txt" &&
  journey_fail "the log says an aborted burn finalizes its track: $(grep 'Finalizing' "$JOURNEY_OUT/aborted-log.txt")"
journey_wait_for "the aborted burn to end" journey_burn_dialog_finishes "$dialog"  # Discard
journey_shot discarded
"$JOURNEY_BIN/vdrive" show "$image" >"$JOURNEY_OUT/show-aborted.txt"
journey_assert "Discard opened the tray with every eject option off" [ "$(tray)" = closed ]

# The next task burns on the same disc.
journey_click "$main" 25 66  # New
journey_open_task "$main" second
sessions_before=$(sed -n 's/^Sessions: *//p' "$JOURNEY_OUT/show-aborted.txt")
dialog=$(journey_open_burn_dialog "$main")
journey_click "$dialog" 497 383  # Start
# Until the burn has begun the finishing button is Cancel: it is pressed
# once the drive shows the new session.
sessions() { "$JOURNEY_BIN/vdrive" show "$image" | sed -n 's/^Sessions: *//p'; }
session_added() { [ "$(sessions)" -gt "$sessions_before" ]; }
journey_wait_for "the second burn to add a session (the disc held $sessions_before)" session_added
journey_wait_for "the second burn to end" journey_burn_dialog_finishes "$dialog"  # Eject & Done
rm -f "$HOME/big/aborted.bin" "$image"
journey_pass
