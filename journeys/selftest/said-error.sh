#!/usr/bin/env bash
# A journey of the harness itself: a wait for a file the program is to
# write stops as soon as the program says an error (a line its work log
# shows in red, which its input trace notes), naming it; an error said
# before the journey's last input stops nothing. A stand-in in the
# program's place says the error and writes the file once the journey lets
# it go on (its input: the error may come before the wait begins). The
# test around it (check-program-end.sh, with JOURNEY_SELFTEST=said-error.sh)
# judges how the journey ended.
#   error-in-a-file-wait   let go, the stand-in says "CAN'T CREATE FILE" and
#                          writes nothing, while the journey waits for the file
#   error-before-the-input it says the error at once and, let go, writes the
#                          file, while the journey waits for it
source "$(dirname "$0")/../lib.sh"
case=$1
journey_begin
image="$JOURNEY_OUT/out.iso"
go="$JOURNEY_OUT/go"
error="CAN'T CREATE FILE \"$image\" [No such file or directory]"
# The stand-in: says its error before it is let go (WHEN "before") or after
# ("after"), and then writes the file unless it said it after.
start_standin() {
  # shellcheck disable=SC2016
  JOURNEY_PROGRAM=bash journey_start_program -c '
    say() { echo "input    1.000 note said in red: >>> 12:00:00 $1" >&2; }
    [ "$2" = before ] && say "$1"
    until [ -e "$0" ]; do sleep 0.05; done
    if [ "$2" = after ]; then say "$1"; else echo image >"$3"; fi
    exec sleep 100000' "$go" "$error" "$1" "$image"
}
case $case in
  error-in-a-file-wait)
    start_standin after
    date +%s >"$JOURNEY_OUT/fault-at"
    journey_input_given
    touch "$go"
    journey_wait_for "the image file" test -s "$image"
    ;;
  error-before-the-input)
    start_standin before
    journey_wait_for "the stand-in's error" grep -q 'said in red' "$JOURNEY_OUT/burner.log"
    journey_input_given
    touch "$go"
    journey_wait_for "the image file" test -s "$image"
    ;;
  *) journey_fail "no such case: $case" ;;
esac
journey_pass
