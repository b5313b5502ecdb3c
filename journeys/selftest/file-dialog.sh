#!/usr/bin/env bash
# A journey of the harness itself: journey_answer_file_dialog gives a file
# dialog its path on a slow machine. The program, its X server and the
# journey share two cores with busy loops, four to a core. The data
# window's Save As is answered with a path whose folder holds names it
# begins with, and then Open with the file just saved, whose name is the
# beginning of another's: the name field's completion list opens, late,
# as the path is typed, and holds on to the last name. The test around
# it (check-program-end.sh, with JOURNEY_SELFTEST=file-dialog.sh) judges
# how the journey ended.
#   save-and-open-under-load
case=$1
[ "$case" = save-and-open-under-load ] || { echo "no such case: $case" >&2; exit 2; }
# Two cores of those the test may use, taken for the whole journey: the
# loops weigh on what runs there, not on the rest of the machine.
if [ -z "${JOURNEY_SELFTEST_CORES:-}" ]; then
  cores=$(taskset -pc $$ | sed 's/.*: *//' | tr ',' '\n' |
    awk -F- '{ for (c = $1; c <= (NF > 1 ? $2 : $1); c++) print c }' | head -2 | paste -sd, -)
  exec env JOURNEY_SELFTEST_CORES="$cores" taskset -c "$cores" bash "$0" "$@"
fi
source "$(dirname "$0")/../lib.sh"
journey_begin
loops=$((${JOURNEY_SELFTEST_LOOPS:-4} * $(tr ',' '\n' <<<"$JOURNEY_SELFTEST_CORES" | wc -l)))
for ((i = 0; i < loops; i++)); do
  journey_spawn bash -c 'while :; do :; done'
done
journey_log "$loops busy loops on cores $JOURNEY_SELFTEST_CORES"
# Names the typed path begins with, in the folder it names.
mkdir -p "$HOME/tasks"
: >"$HOME/task-old.tsk"
: >"$HOME/task-2.tsk"
journey_start_program
start=$(journey_start_page)
main=$(journey_open_data_window "$start")
journey_key_to "$main" "the data window" ctrl+s
journey_answer_file_dialog "$(journey_window '^Save As')" "$HOME/task.tsk"
journey_wait_for "the task file" test -s "$HOME/task.tsk"
journey_open_task "$main" task
journey_pass
