#!/usr/bin/env bash
# A journey of the harness itself: it starts the program and then, while
# one of lib.sh's waits runs or after the last, the program ends in the way
# CASE names. The test around it (check-program-end.sh) judges how the
# journey ended.
#   killed-in-wait-for     SIGKILL to the program while journey_wait_for waits
#   killed-in-window       the same while a window is awaited (journey_poll_window)
#   killed-in-picture      the same while a part of a window settles (journey_settled_region)
#   crashed-in-window-gone SIGSEGV (a crash) while the journey waits for the
#                          start page to go, which the crash brings
#   crashed-in-wait-for-gone
#                          the same while journey_wait_for waits for it
#   crashed-while-quitting the journey says the program may end (as before a
#                          click on Quit), and it crashes while the journey
#                          waits for its window to go
#   crashed-in-end-wait    a crash while the journey waits for the program's
#                          end (bash -c "! kill -0 ...")
#   crashed-after-last-wait
#                          a crash after the journey's last wait, before journey_pass
#   crashed-at-clean-up    a stand-in program that crashes when the clean-up ends it
#   crashed-on-asked-end   the same stand-in ended by journey_end_program
#   wrong-status-on-asked-end
#                          a stand-in that exits 3 when journey_end_program ends it
#   signalled-by-another   SIGHUP from outside the journey (not through JOURNEY_PROGRAM_PID):
#                          a signal the program does not take for itself
#   asked-to-end           the journey sends SIGTERM to JOURNEY_PROGRAM_PID, then waits on
#   signalled-end-ends-with-signal
#                          a stand-in that exits 128 + 15 when journey_end_program ends it
#   killed-by-the-journey  journey_kill_program, then a wait
#   announced-end          journey_program_may_end, then the user quits
#   waited-end             the user quits while the journey waits for the
#                          program's end, then the journey waits on for something else
#   killed-after-its-end   the user quits, and then journey_kill_program, with the
#                          program's pid now another's, JOURNEY_FOREIGN_PID: the
#                          kill must leave that one alone
#   clean-up-in-a-subshell a subshell that runs the journey's clean-up, as one
#                          signalled before it drops the shell's traps does:
#                          the program and the X server must live on
#   pid-gone-to-another    a pid the journey kept (of a process of its own that
#                          ended) now names another's process, JOURNEY_FOREIGN_PID:
#                          the clean-up must leave that one alone
source "$(dirname "$0")/../lib.sh"
case=$1
# A SIGSEGV sent from outside stands for a crash: in a sanitizer build the
# sanitizer's own handler would take it and end the program with status 1
# and a report of a crash that is not one.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}handle_segv=0"
export TSAN_OPTIONS="${TSAN_OPTIONS:+$TSAN_OPTIONS }handle_segv=0"
journey_begin
killed_at="$JOURNEY_OUT/fault-at"
# A stand-in in the program's place, ending as END says on a signal
# (journeys/selftest/standin.c), started and ready for the signal.
start_standin() {
  JOURNEY_PROGRAM="$JOURNEY_TOOLS/journey-standin" journey_start_program "$1"
  journey_wait_for "the stand-in to be ready" grep -q "^ready $JOURNEY_PROGRAM_OWN_PID\$" "$JOURNEY_OUT/burner.log"
}
case $case in
  crashed-at-clean-up)
    start_standin segv
    date +%s >"$killed_at"
    journey_pass
    exit 0
    ;;
  crashed-on-asked-end | wrong-status-on-asked-end | signalled-end-ends-with-signal)
    case $case in
      crashed-on-asked-end) start_standin segv ;;
      wrong-status-on-asked-end) start_standin 3 ;;
      *) start_standin signal ;;
    esac
    date +%s >"$killed_at"
    journey_end_program
    journey_pass
    exit 0
    ;;
esac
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
    date +%s >"$killed_at"
  ) &
}
# The user's quit: the tips over the start page closed, then its Exit.
quit() {
  start=$(journey_start_page)
  journey_program_may_end
  journey_click "$start" 555 15
}
no_start_page() { [ -z "$(journey_windows '^Vantor All to CD DVD Burner$')" ]; }
# A look that never sees what it looks for; the first one lets the killer go.
nothing_yet() {
  : >>"$looking"
  return 1
}
no_window_yet() { : >>"$looking"; JOURNEY_FOUND=(); }
# What the journey waits for after an end that is no failure: the file
# after-end, written only once the wait has twice looked for it in vain
# after the end, so that the wait must live through the end.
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
  crashed-in-window-gone)
    kill_while_looking SEGV
    : >"$looking"
    journey_window_gone '^Vantor All to CD DVD Burner$'
    ;;
  crashed-in-wait-for-gone)
    kill_while_looking SEGV
    : >"$looking"
    journey_wait_for "the start page to go" no_start_page
    ;;
  crashed-while-quitting)
    kill_while_looking SEGV
    journey_program_may_end
    : >"$looking"
    journey_window_gone '^Vantor All to CD DVD Burner$'
    ;;
  crashed-in-end-wait)
    kill_while_looking SEGV
    : >"$looking"
    journey_wait_for "the program to end" bash -c "! kill -0 $JOURNEY_PROGRAM_PID"
    ;;
  crashed-after-last-wait)
    kill -SEGV "$own"
    date +%s >"$killed_at"
    while ! journey_program_ended; do sleep 0.05; done
    ;;
  killed-by-the-journey)
    mark_after_end
    journey_kill_program
    journey_wait_for "the mark after the end" seen_after_end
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
    quit
    journey_wait_for "the mark after the end" seen_after_end
    ;;
  waited-end)
    mark_after_end
    quit
    journey_wait_for "the program to end" bash -c "! kill -0 $JOURNEY_PROGRAM_PID"
    journey_wait_for "the mark after the end" seen_after_end
    ;;
  killed-after-its-end)
    quit
    journey_wait_program_end
    JOURNEY_PROGRAM_OWN_PID=$JOURNEY_FOREIGN_PID
    journey_kill_program
    ;;
  clean-up-in-a-subshell)
    (
      trap journey_cleanup EXIT
      exit 1
    ) || true
    kill -0 "$JOURNEY_PROGRAM_OWN_PID" 2>/dev/null || journey_fail "a subshell's clean-up ended the program"
    journey_check_display "a subshell's clean-up ended it"
    journey_window '^Vantor All to CD DVD Burner$' >/dev/null
    ;;
  pid-gone-to-another)
    journey_spawn sleep 0.01
    wait "${JOURNEY_PIDS[-1]}"
    JOURNEY_PIDS[-1]=$JOURNEY_FOREIGN_PID
    ;;
  *) journey_fail "no such case: $case" ;;
esac
journey_pass
