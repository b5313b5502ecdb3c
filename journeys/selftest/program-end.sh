#!/usr/bin/env bash
# A journey of the harness itself: it starts the program and then, while
# one of lib.sh's waits runs, the program ends in the way CASE names. The
# test around it (check-program-end.sh) judges how the journey ended.
#   killed-in-wait-for     SIGKILL to the program while journey_wait_for waits
#   killed-in-window       the same while a window is awaited (journey_poll_window)
#   killed-in-picture      the same while a part of a window settles (journey_settled_region)
#   signalled-by-another   SIGHUP from outside the journey (not through JOURNEY_PROGRAM_PID):
#                          a signal the program does not take for itself
#   asked-to-end           the journey sends SIGTERM to JOURNEY_PROGRAM_PID, then waits on
#   announced-end          journey_program_may_end, then the program ends
#   waited-end             the program ends while the journey waits for its end,
#                          then the journey waits on for something else
#   pid-gone-to-another    a pid the journey kept (of a process of its own that
#                          ended) now names another's process, JOURNEY_FOREIGN_PID:
#                          the clean-up must leave that one alone
source "$(dirname "$0")/../lib.sh"
case=$1
journey_begin
journey_start_program
start=$(journey_window '^Vantor All to CD DVD Burner$')
own=$JOURNEY_PROGRAM_OWN_PID
looking="$JOURNEY_OUT/looking"
after_end="$JOURNEY_OUT/after-end"

# Kills the program with SIGNAL once a wait has taken its first look, and
# notes when.
kill_while_looking() {
  local signal=$1
  (
    until [ -e "$looking" ]; do sleep 0.05; done
    kill -"$signal" "$own"
    date +%s >"$JOURNEY_OUT/killed-at"
  ) &
}
# A look that never sees what it looks for; the first one lets the killer go.
nothing_yet() {
  : >>"$looking"
  return 1
}
no_window_yet() { : >>"$looking"; }
# What the journey waits for after an end that is no failure: the file
# after-end, written only once the wait has twice looked for it in vain
# after the end (the second time is the look again a wait takes when it
# finds the program ended), so that the wait must live through the end.
looks_after_end="$JOURNEY_OUT/looks-after-end"
mark_after_end() {
  (
    until [ "$(wc -c <"$looks_after_end" 2>/dev/null || echo 0)" -ge 2 ]; do sleep 0.05; done
    : >"$after_end"
  ) &
}
seen_after_end() {
  [ ! -e "$after_end" ] || return 0
  journey_program_running || printf x >>"$looks_after_end"
  return 1
}

case $case in
  killed-in-wait-for)
    kill_while_looking KILL
    journey_wait_for "something that never comes" nothing_yet
    ;;
  killed-in-window)
    kill_while_looking KILL
    journey_poll_window "no window that never comes appeared" no_window_yet
    ;;
  killed-in-picture)
    kill_while_looking KILL
    : >"$looking"
    journey_settled_region "$start" 100x100+0+0 "$JOURNEY_OUT/region.png" 1000000
    ;;
  signalled-by-another)
    kill_while_looking HUP
    journey_wait_for "something that never comes" nothing_yet
    ;;
  asked-to-end)
    mark_after_end
    kill "$JOURNEY_PROGRAM_PID"
    journey_wait_for "the mark after the end" seen_after_end
    ;;
  announced-end)
    mark_after_end
    journey_program_may_end
    kill -KILL "$own"
    journey_wait_for "the mark after the end" seen_after_end
    ;;
  waited-end)
    mark_after_end
    kill -KILL "$own"
    journey_wait_for "the program to end" bash -c "! kill -0 $JOURNEY_PROGRAM_PID"
    journey_wait_for "the mark after the end" seen_after_end
    ;;
  pid-gone-to-another)
    journey_spawn sleep 0.01
    wait "${JOURNEY_PIDS[-1]}"
    JOURNEY_PIDS[-1]=$JOURNEY_FOREIGN_PID
    ;;
  *) journey_fail "no such case: $case" ;;
esac
journey_pass
