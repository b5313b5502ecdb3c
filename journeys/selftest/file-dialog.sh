#!/usr/bin/env bash
# A journey of the harness itself: journey_answer_file_dialog gives a file
# dialog its path on a slow machine. The program, its X server and the
# journey share two cores with busy loops, four to a core
# (JOURNEY_SELFTEST_LOOPS sets how many). The folder the path names holds
# names the path begins with, so that the name field's completion list
# opens, late, as the path is typed, and closes as it goes on. The test
# around it (check-program-end.sh, with JOURNEY_SELFTEST=file-dialog.sh)
# judges how the journey ended.
#   save-and-open-under-load   the data window's Save As answered, then
#                              its Open with the file just saved
#   field-without-the-keyboard Save As whose keyboard has gone from the
#                              name field to the next of its widgets (Tab)
#                              before the step begins: the step gives it
#                              back to the field, as a click on the field
#                              does
case=$1
case $case in
  save-and-open-under-load | field-without-the-keyboard) ;;
  *) echo "no such case: $case" >&2; exit 2 ;;
esac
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
dialog=$(journey_window '^Save As')
if [ "$case" = field-without-the-keyboard ]; then
  journey_key_to "$dialog" "the file dialog" Tab
fi
journey_answer_file_dialog "$dialog" "$HOME/task.tsk"
journey_wait_for "the task file" test -s "$HOME/task.tsk"
# What the journey is for: the list came while the path was typed.
journey_assert "the name field's completion list never opened" grep -q '^input .* QListView shown ' "$JOURNEY_OUT/burner.log"
[ "$case" = field-without-the-keyboard ] || journey_open_task "$main" task
journey_pass
