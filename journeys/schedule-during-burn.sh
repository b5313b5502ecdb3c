#!/usr/bin/env bash
# Backup tasks that fall due while the user's own data burn writes a CD-R
# at the slowest speed on a slowed drive wait for it. First the task is set
# to the drive that burns (the data window's, an exact minute), then, after
# a new start, to another drive through the schedule's Options (at or after
# a time). Each time the user's burn goes on untouched: no box comes, and
# its log saved while it runs holds its own lines only; it ends with no
# error, and only then the task asks to start ("Inform me" is on), runs once
# and burns. The schedule log holds one wait, one start and one end per
# task, and every session reads back byte for byte through xorriso.
# modes: openbox
source "$(dirname "$0")/lib.sh"
journey_begin
journey_add_drive E cd-r
journey_add_drive F cd-r
for letter in E F; do "$JOURNEY_BIN/vdrive" insert "$(journey_drive_image "$letter")" cd-r >/dev/null; done
image=$(journey_drive_image E)

schedule_dir="$XDG_DATA_HOME/burner/Schedule"
log="$schedule_dir/Log.txt"
mkdir -p "$XDG_CONFIG_HOME/burner" "$schedule_dir"
printf '[General]\r\nAuto Eject_Burn Erase Done=0\r\n[Burning]\r\nCloseDisc=0\r\n[Schedule]\r\nInform_Task Done=1\r\n' \
  >"$XDG_CONFIG_HOME/burner/Option.ini"

# The user's folder of some 17 MB, and a small folder for each task.
mkdir -p "$HOME/mine" "$HOME/nightly" "$HOME/other"
for i in $(seq -w 1 12); do head -c 1400000 /dev/urandom >"$HOME/mine/photo-$i.jpg"; done
head -c 150000 /dev/urandom >"$HOME/nightly/nightly.bin"
head -c 120000 /dev/urandom >"$HOME/other/other.bin"
bytes_of() { find "$1" -type f -printf '%s\n' | awk '{ s += $1 } END { print s }'; }
# A task file listing FOLDER with its size, under the disc label LABEL.
write_task() {
  local file=$1 label=$2 folder=$3
  printf '%s(%s*%s()#)#\r\n' "$label" "$folder" "$(bytes_of "$folder" | sed ':a;s/\B[0-9]\{3\}\>/,&/;ta')" >"$file"
}
write_task "$HOME/mine.tsk" "My Disc" "$HOME/mine"
mine_bytes=$(bytes_of "$HOME/mine")

# The minute the next task falls due, the first one at least 60 seconds
# (and EXTRA more) after now, in `due` and `due_epoch`. Drive E then
# writes at 4x so slowly that the user's burn, started after now, lasts
# until 35 seconds and a quarter of the wait after that minute at least
# (the drive's pace is not exact, and its error grows with the wait that
# a sanitizer build stretches): the task falls due while it writes, and
# its minute has passed when the burn ends.
plan_due() {
  local now lead=$(((60 + ${1:-0}) * JOURNEY_TIME_SCALE))
  now=$(date +%s)
  journey_task_minute $(((now + lead + 59) / 60 * 60))
  local timing=$(((due_epoch - now + 35 + (due_epoch - now) / 4) * 1000 * 70600 / mine_bytes))
  journey_slow_drive E write_timing "$timing"
  journey_log "the task falls due at $due"
}

# One task in the schedule list, due today at `due`: exactly then
# (EQUAL 1) or at or after it (EQUAL 0).
write_schedule() {
  local name=$1 folder=$2 equal=$3
  write_task "$schedule_dir/$name.tsk" "$name" "$folder"
  printf '[Count]\r\nValue=1\r\n[Task]\r\nTask0=%s\r\n[%s]\r\nType=Data CD\r\nScheduling=Once\r\nTask File=%s\r\nBegin Date=%s\r\nUse Time=1\r\nTime=%s\r\nEqual=%s\r\n' \
    "$name" "$name" "$schedule_dir/$name.tsk" "$due_date" "$due" "$equal" >"$schedule_dir/ScheduleList.ini"
}

# How many lines of the schedule log hold TEXT.
log_lines() { if [ -f "$log" ]; then grep -c -F -- "$1" "$log" || true; else echo 0; fi; }
# Whether more than N lines of the schedule log hold TEXT.
more_lines() { [ "$(log_lines "$1")" -gt "$2" ]; }
# Whether the schedule log says that the task of TASK_FILE waits, or a
# window came up that is not in the listing BEFORE.
waits_or_box() {
  grep -q -F "Backup task waits for a data burn to end:$1 " "$log" 2>/dev/null || [ -n "$(journey_new_windows "$2")" ]
}

# The user burns their folder on drive E while the task NAME falls due;
# SETUP runs first, once the start page is up.
burn_while_task_falls_due() {
  local name=$1 setup=$2 start main dialog before box text base
  local task_file="$schedule_dir/$name.tsk" done_before
  done_before=$(log_lines "Backup task done ")
  journey_start_program
  start=$(journey_start_page)
  "$setup" "$start"
  main=$(journey_open_data_window "$start")
  journey_open_task "$main" mine
  dialog=$(journey_open_burn_dialog "$main")
  # The slowest speed, the last of the list.
  journey_choose_item "$dialog" 215 302 7
  base=$(journey_image_mb "$image")
  journey_click "$dialog" 497 383
  journey_wait_for "the user's burn to write past the drive's buffer" journey_image_past_mb "$image" $((base + 3))
  [ "$(date +%s)" -lt "$due_epoch" ] ||
    journey_fail "the user's burn began writing only after the task fell due at $due: the machine is slower than this journey allows"
  before=$(journey_all_windows)

  # The task falls due and waits: one line says so, and nothing else
  # happens while the burn writes.
  JOURNEY_TIMEOUT=$((due_epoch - $(date +%s) + 30)) journey_wait_for "the task $name to wait for the burn" \
    waits_or_box "$task_file" "$before"
  [ -z "$(journey_new_windows "$before")" ] ||
    journey_fail "when the task $name fell due a box came up over the user's running burn: \"$(journey_window_name "$(journey_new_windows "$before" | tail -1)")\""
  journey_log "the task $name waits; the image holds $(journey_image_mb "$image") MB"
  journey_assert "the task $name started while the user's burn ran: $(cat "$log")" \
    test "$(log_lines "Start backup task:$task_file ")" = 0
  text=$(journey_saved_log "$dialog" "during-$name")
  grep -q "Add files / dirs to CD(DVD) done." <<<"$text" ||
    journey_fail "the burn's log lost the user's lines once the task $name fell due: $text"
  ! grep -q -e "$name" -e "Process done" -e "with error" <<<"$text" ||
    journey_fail "the burn's log, saved while it ran after the task $name fell due, holds: $text"
  journey_assert "a box came up while the user's burn ran: $(journey_new_windows "$before")" \
    test -z "$(journey_new_windows "$before")"

  # The burn ends; then the task asks to start.
  box=$(JOURNEY_TIMEOUT=180 journey_window '^Information$')
  text=$(journey_box_text "$box")
  grep -q -F "Data burning task \"$name\" is going to start." <<<"$text" ||
    journey_fail "instead of the task's question: $text"
  journey_shot "asks-$name" "$dialog"
  ended_well "$dialog" "$name" || journey_fail "the user's burn did not end well: its log shows a red line, or its last line is not green"
  journey_assert "the task $name started before it asked: $(cat "$log")" \
    test "$(log_lines "Start backup task:$task_file ")" = 0
  journey_key_to "$box" "the task's question" Return
  JOURNEY_TIMEOUT=120 journey_wait_for "the task $name to end" more_lines "Backup task done " "$done_before"
  journey_shot "ran-$name"
  journey_assert "the schedule log does not say once that $name waited, started and ended: $(cat "$log")" \
    test "$(log_lines "Backup task waits for a data burn to end:$task_file ")/$(log_lines "Start backup task:$task_file ")/$(log_lines "Backup task done ")" = "1/1/$((done_before + 1))"
  journey_end_program
}

no_setup() { :; }

# The schedule's Options set the task's drive to F.
choose_drive_f() { journey_schedule_drive "$1" 1; }

# Pixels of COLOUR in picture FILE.
pixels_of() { convert "$1" -fuzz 20% -fill black +opaque "$2" -fill white -opaque "$2" -colorspace gray -format '%[fx:round(mean*w*h)]' info:; }
# Whether the burn dialog DIALOG's log, as it shows, ended well: no line in
# red (an error), and its last line in green ("Process done" is, and
# "Process done with error" is red). NAME names the pictures.
ended_well() {
  local dialog=$1 name=$2 text=$JOURNEY_OUT/log-$name.png last=$JOURNEY_OUT/last-line-$name.png box
  journey_region "$dialog" 500x235+28+182 "$text"
  box=$(convert "$text" -fuzz 10% -format '%@' info:)
  local height=${box#*x}
  height=${height%%+*}
  local top=${box##*+}
  convert "$text" -crop "500x12+0+$((top + height - 12))" +repage "$last"
  journey_log "the log's text ends at row $((top + height)): red $(pixels_of "$text" red), last line green $(pixels_of "$last" '#008000'), blue $(pixels_of "$last" '#0000FF')"
  [ "$(pixels_of "$text" red)" = 0 ] && [ "$(pixels_of "$last" '#008000')" -gt 0 ] && [ "$(pixels_of "$last" '#0000FF')" = 0 ]
}

plan_due
write_schedule Nightly "$HOME/nightly" 1
burn_while_task_falls_due Nightly no_setup

plan_due 15
write_schedule Other "$HOME/other" 0
burn_while_task_falls_due Other choose_drive_f

# Drive E holds the user's folder as sessions 1 and 3 and the first task's
# as session 2; drive F the second task's, each as the one folder listed.
check_session() {
  local letter=$1 session=$2 folder=$3
  journey_read_session "$letter" "$session" "$JOURNEY_OUT/got-$letter-$session"
  [ "$(ls "$JOURNEY_OUT/got-$letter-$session")" = "$(basename "$folder")" ] ||
    journey_fail "session $session of drive $letter holds $(ls "$JOURNEY_OUT/got-$letter-$session" | tr '\n' ' ')instead of $(basename "$folder")"
  diff -r "$folder" "$JOURNEY_OUT/got-$letter-$session/$(basename "$folder")" >"$JOURNEY_OUT/diff-$letter-$session.txt" 2>&1 ||
    journey_fail "session $session of drive $letter differs from $folder: $(head -5 "$JOURNEY_OUT/diff-$letter-$session.txt")"
}
check_session E 1 "$HOME/mine"
check_session E 2 "$HOME/nightly"
check_session E 3 "$HOME/mine"
check_session F 1 "$HOME/other"
grep -q '^Sessions: *3' "$JOURNEY_OUT/got-E-3.show" || journey_fail "drive E: $(cat "$JOURNEY_OUT/got-E-3.show")"
journey_pass
