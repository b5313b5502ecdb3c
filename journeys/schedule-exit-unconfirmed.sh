#!/usr/bin/env bash
# Two backup tasks fall due a few minutes apart while the user has the
# options window open and has ticked "Exit program when burning is
# finished." there without pressing OK; nobody is at the screen after
# that. The first task's end follows the options the user confirmed: the
# program runs on, the later task runs too, and each writes its session on
# E. The options window stands as the user left it; its Cancel (Escape)
# keeps "Exit Program=0" in Option.ini.
# modes: openbox
source "$(dirname "$0")/lib.sh"
journey_begin
journey_add_drive E cd-r
journey_vdrive insert E cd-r >/dev/null

schedule_dir="$XDG_DATA_HOME/burner/Schedule"
log="$schedule_dir/Log.txt"
options_file="$XDG_CONFIG_HOME/burner/Option.ini"
mkdir -p "$XDG_CONFIG_HOME/burner" "$schedule_dir" "$HOME/first" "$HOME/later"
printf '[General]\r\nAuto Eject_Burn Erase Done=0\r\nExit Program=0\r\nClose Computer=0\r\n[Burning]\r\nCloseDisc=0\r\n[Schedule]\r\nInform_Task Done=0\r\n' \
  >"$options_file"
head -c 200000 /dev/urandom >"$HOME/first/first.bin"
head -c 150000 /dev/urandom >"$HOME/later/later.bin"
printf 'First(%s*200,000()#)#\r\n' "$HOME/first" >"$schedule_dir/First.tsk"
printf 'Later(%s*150,000()#)#\r\n' "$HOME/later" >"$schedule_dir/Later.tsk"
# The first task a few minutes ahead, so that the options can be opened
# before it falls due; the later one two minutes after it.
ahead=$((1 + JOURNEY_TIME_SCALE))
[ "$(date +%S)" -lt 30 ] || ahead=$((ahead + 1))
journey_task_minute $(($(date +%s) + ahead * 60))
first_due=$due first_epoch=$due_epoch first_date=$due_date
journey_task_minute $((first_epoch + 120))
later_due=$due later_epoch=$due_epoch later_date=$due_date
task_section() { # NAME DATE TIME
  printf '[%s]\r\nType=Data CD\r\nScheduling=Once\r\nTask File=%s\r\nBegin Date=%s\r\nUse Time=1\r\nTime=%s\r\nEqual=0\r\n' \
    "$1" "$schedule_dir/$1.tsk" "$2" "$3"
}
{
  printf '[Count]\r\nValue=2\r\n[Task]\r\nTask0=First\r\nTask1=Later\r\n'
  task_section First "$first_date" "$first_due"
  task_section Later "$later_date" "$later_due"
} >"$schedule_dir/ScheduleList.ini"
journey_log "First falls due at $first_due, Later at $later_due"
schedule_log() { if [ -f "$log" ]; then tr -d '\r' <"$log" | tr '\n' ' '; fi; }

journey_start_program
start=$(journey_start_page)
journey_click_open "$start" 360 98 # Backup
schedule=$(journey_window '^Schedule a backup$')
journey_click_open "$schedule" 270 45 # Options, on the schedule page
opt=$(journey_window '^Option$')
journey_click "$opt" 40 43 # the "General" tab
journey_click "$opt" 98 122 # "Exit program when burning is finished."
journey_wait_for "the tick of \"Exit program when burning is finished.\"" \
  grep -q -F "'Exit program when burning is finished.'" "$JOURNEY_OUT/burner.log"
journey_shot ticked "$opt"
[ "$(date +%s)" -lt "$first_epoch" ] || journey_fail "the first task fell due before the options were set"

# Nobody at the screen: the first task runs and ends, and the program
# runs on to the later one.
JOURNEY_TIMEOUT=$((first_epoch - $(date +%s) + 150)) journey_wait_for "the first task to end" \
  grep -q -E "Backup task (done|not written).*First\.tsk|Backup task not written:.*First\.tsk" "$log"
journey_program_running || journey_fail "the program ended after the first task: $(journey_program_how_ended); log: $(schedule_log)"
JOURNEY_TIMEOUT=$((later_epoch - $(date +%s) + 150)) journey_wait_for "the later task to end" \
  grep -q -E "Backup task (done .*|not written:.*)Later\.tsk" "$log"
journey_program_running || journey_fail "the program ended after the later task: $(journey_program_how_ended)"
[ "$(grep -c -F 'Backup task done ' "$log")" = 2 ] || journey_fail "not both tasks were written: $(schedule_log)"
! journey_shown '^Information$' || journey_fail "a box waits for an answer: $(journey_box_text "$(journey_window '^Information$')")"

# The options stand as the user left them; Cancel keeps the file.
journey_shown '^Option$' || journey_fail "the options window went away"
journey_shot after "$opt"
journey_key_to "$opt" "the options" Escape
journey_window_closed "$opt" "the options"
tr -d '\r' <"$options_file" >"$JOURNEY_OUT/Option.ini.after"
grep -q -x 'Exit Program=0' "$JOURNEY_OUT/Option.ini.after" ||
  journey_fail "Option.ini took what Cancel undid: $(tr '\n' ' ' <"$JOURNEY_OUT/Option.ini.after")"

e_show=$(journey_vdrive show E)
grep -q '^Sessions: *2' <<<"$e_show" || journey_fail "drive E does not hold both tasks' sessions: $e_show"
journey_read_session E last "$JOURNEY_OUT/got-E"
diff -r "$HOME/later" "$JOURNEY_OUT/got-E/later" >"$JOURNEY_OUT/diff-E.txt" 2>&1 ||
  journey_fail "drive E's last session differs from the later task's folder: $(head -5 "$JOURNEY_OUT/diff-E.txt")"
journey_pass
