#!/usr/bin/env bash
# A journey of the harness itself: a command of a journey's own script that
# fails (set -e ends the journey there) is named in the failure, with its
# status and line; failures the script allows (a test in a condition, a
# command substitution answered with || true) are not taken for it. The
# test around it (check-program-end.sh, with JOURNEY_SELFTEST=failed-step.sh)
# judges how the journey ended.
#   a-command-fails  the script's own command "sh -c 'exit 3'" fails
source "$(dirname "$0")/../lib.sh"
case=$1
journey_begin
case $case in
  a-command-fails)
    allowed=$(false) || true
    grep -q "no such line" /dev/null && journey_fail "grep found a line in /dev/null"
    date +%s >"$JOURNEY_OUT/fault-at"
    sh -c 'exit 3'
    ;;
  *) journey_fail "no such case: $case" ;;
esac
journey_pass
