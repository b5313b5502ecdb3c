#!/usr/bin/env bash
# A journey of the harness itself: the watcher of journey_start_program
# tells the program's own status. 100 starts of a stand-in that exits 0 on
# SIGTERM (journeys/selftest/standin.c), each sent SIGTERM once it takes
# it. Now and then the program ends while the watcher's trap for a signal
# runs: the watcher must record status 0 all the same, and end with it.
# The test around it is check-program-end.sh, with
# JOURNEY_SELFTEST=watcher-status.sh.
#   status-after-sigterm       SIGTERM to JOURNEY_PROGRAM_PID, as a journey's
#                              `kill` and journey_end_program send it
#   status-after-two-sigterms  SIGTERM straight to the program and then to
#                              JOURNEY_PROGRAM_PID (the clean-up's signal and
#                              a journey's, together)
#   sigterm-as-it-starts       SIGTERM to JOURNEY_PROGRAM_PID as soon as
#                              journey_start_program returns, while the
#                              watcher may still be starting: the program
#                              ends, with 0 or, when the signal came before
#                              it took it, 143
# Each time the watcher must end within ten seconds of the signal.
source "$(dirname "$0")/../lib.sh"
# A hundred runs: the races this catches came in 24 of 200 runs and in 127
# of 300, so a hundred meet them all but surely; two hundred took a loaded
# machine's run 19 minutes, near a journey's limit of twenty.
case=$1 runs=100
case $case in
  status-after-sigterm | status-after-two-sigterms | sigterm-as-it-starts) ;;
  *) echo "watcher-status.sh: no such case: $case" >&2; exit 2 ;;
esac
journey_begin
JOURNEY_PROGRAM="$JOURNEY_TOOLS/journey-standin"
for ((run = 1; run <= runs; run++)); do
  journey_start_program 0
  [ "$case" = sigterm-as-it-starts ] ||
    journey_wait_for "the stand-in to be ready" grep -q "^ready $JOURNEY_PROGRAM_OWN_PID\$" "$JOURNEY_OUT/burner.log"
  if [ "$case" = status-after-two-sigterms ]; then
    journey_signal_program TERM
    # The first may have ended the program, and its watcher with it, by now.
    kill "$JOURNEY_PROGRAM_PID" 2>/dev/null || true
  else
    kill "$JOURNEY_PROGRAM_PID"
  fi
  JOURNEY_TIMEOUT=10 journey_wait_for "run $run of $runs: the watcher to end after SIGTERM" journey_program_ended
  watcher=0
  wait "$JOURNEY_PROGRAM_PID" || watcher=$?
  recorded=$(cat "$JOURNEY_PROGRAM_FILES.status" 2>/dev/null || true)
  own=0
  [ "$case" != sigterm-as-it-starts ] || [ "$recorded" != 143 ] || own=143
  [ "$recorded" = "$own" ] && [ "$watcher" = "$own" ] ||
    journey_fail "run $run of $runs: the program exited with status $own on SIGTERM, but its watcher recorded \"$recorded\" (the program $(journey_program_how_ended)) and ended with status $watcher"
done
journey_log "$runs runs: the watcher recorded the program's status and ended with it each time"
journey_pass
