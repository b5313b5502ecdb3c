#!/usr/bin/env bash
# modes: openbox
# The schedule list's index names a task of ten megabytes. The program must
# say once, at start, that such a task is left out, never list it, and never
# write the list back larger than it read it (a due task of that name would
# get a section of its own).
source "$(dirname "$0")/lib.sh"
journey_begin
journey_add_drive E dvd+rw

list="$XDG_DATA_HOME/burner/Schedule/ScheduleList.ini"
mkdir -p "$(dirname "$list")"
{
  printf '[Count]\r\nValue=1\r\n[Task]\r\nTask0='
  head -c 10485760 /dev/zero | tr '\0' t
  printf '\r\n'
} >"$list"
before=$(stat -c %s "$list")

started=$SECONDS
journey_start_program
box=$(journey_window '^Schedule$')
journey_log "the schedule box came after $((SECONDS - started)) s"
journey_shot schedule-box "$box"
journey_geometry "$box"
journey_assert "the schedule box is ${WH} px tall" test "$WH" -lt 500
journey_key_to "$box" "the schedule box" Return
journey_window_closed "$box" "the schedule box"
start=$(journey_start_page)
journey_log "start page and tips closed after $((SECONDS - started)) s"
journey_assert "the log does not say why the task was left out" \
  grep -q 'The task listed as "Task0" has a name of 10485760 bytes' "$JOURNEY_OUT/burner.log"

# Past the schedule timer's first ticks (every ten seconds), then the end
# of the program, when the list's index is written.
sleep 12
journey_program_may_end
journey_click "$start" 555 15
journey_wait_program_end
journey_every_line_says_burner
after=$(stat -c %s "$list")
journey_log "the list held $before bytes and holds $after"
journey_assert "the list grew from $before to $after bytes" test "$after" -le "$before"
journey_pass
