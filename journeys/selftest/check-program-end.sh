#!/usr/bin/env bash
# Runs the harness journey program-end.sh (or JOURNEY_SELFTEST, another
# of journeys/selftest) with CASE and judges how it ended:
# check-program-end.sh CASE pass, or CASE fail WORDS, where WORDS must
# stand in the journey's failure and in the scene it kept, and the failure
# must have come well before the wait's deadline after the fault the
# journey made (it notes the moment in fault-at: a kill, a crash, a drive
# setting out of range).
set -euo pipefail
case=$1 expected=$2 words=${3:-}
out="$JOURNEY_OUT"
# A wait that missed the end would give up only after this; the failure
# must come well before.
export JOURNEY_TIMEOUT=120
scale=${JOURNEY_TIME_SCALE:-1}
# A process of another, whose pid the journey is made to hold as if its
# own had been given it again.
sleep 100000 &
foreign=$!
trap 'kill "$foreign" 2>/dev/null || true' EXIT
status=0
JOURNEY_FOREIGN_PID=$foreign bash "$(dirname "$0")/${JOURNEY_SELFTEST:-program-end.sh}" "$case" || status=$?
ended=$(date +%s)
failure=$(cat "$out/failed" 2>/dev/null || true)
problem() {
  echo "check-program-end: $case: $*" >&2
  exit 1
}
kill -0 "$foreign" 2>/dev/null || problem "the journey killed a process not its own"
if [ "$expected" = pass ]; then
  [ "$status" = 0 ] || problem "the journey failed (status $status): $failure"
  exit 0
fi
[ "$status" != 0 ] || problem "the journey passed, though it made a fault it must fail on"
[ -n "$failure" ] || problem "the journey failed (status $status) without saying why"
grep -qF -- "$words" <<<"$failure" || problem "the failure does not say \"$words\": $failure"
grep -qF -- "$words" "$out/scene.txt" 2>/dev/null || problem "scene.txt does not say \"$words\": $(cat "$out/scene.txt" 2>&1)"
[ -s "$out/fault-at" ] || problem "the journey never made its fault: $failure"
took=$((ended - $(cat "$out/fault-at")))
[ "$took" -lt $((JOURNEY_TIMEOUT * scale / 2)) ] ||
  problem "the journey failed ${took} s after its fault, near the wait's deadline: $failure"
echo "check-program-end: $case failed as it should, ${took} s after its fault: $failure"
