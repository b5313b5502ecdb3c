#!/usr/bin/env bash
# A daily backup task, set for 23:58 or later, falls due on Sunday night
# while the user's own data burn writes a CD-R on a slowed drive. It waits
# for the burn past midnight, then runs, as Sunday's backup (its Last
# Backup is Sunday). In the same run of the program it runs again on Monday
# night, as Monday's backup. The program's clock is moved by libfaketime
# (an offset from the real time in a file it reads each second; its
# monotonic clock, which its timers go by, is left alone); the journey's
# own clock is not moved. The disc holds the user's folder and the task's
# folder twice, each read back by xorriso.
# modes: openbox
source "$(dirname "$0")/lib.sh"
journey_begin
journey_add_drive E cd-r
journey_vdrive insert E cd-r >/dev/null
image=$(journey_drive_image E)
# The user's burn of some 6 MB goes on for about fifty seconds.
journey_drive_setting E write_timing 10000

faketime_lib=
for candidate in /usr/lib/*/faketime/libfaketimeMT.so.1 /usr/lib/faketime/libfaketimeMT.so.1; do
  [ -e "$candidate" ] && { faketime_lib=$candidate; break; }
done
[ -n "$faketime_lib" ] || journey_fail "libfaketime is not installed (scripts/bootstrap installs it)"
clock_file="$JOURNEY_OUT/program-clock"
# Sets the program's clock to the local time WHEN ("2026-03-22 23:58:05"):
# the offset from the real time that libfaketime reads.
program_clock() {
  local target
  target=$(date -d "$1" +%s)
  printf '%+d\n' $((target - $(date +%s))) >"$clock_file.new"
  mv -f "$clock_file.new" "$clock_file"
  journey_log "the program's clock set to $1"
}
program_clock "2026-03-22 23:57:00"
# A sanitizer's runtime would ask to come first among the preloaded.
JOURNEY_PROGRAM_PREFIX="env LD_PRELOAD=$faketime_lib FAKETIME_TIMESTAMP_FILE=$clock_file FAKETIME_CACHE_DURATION=1 FAKETIME_DONT_FAKE_MONOTONIC=1 NO_FAKE_STAT=1 ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0"

schedule_dir="$XDG_DATA_HOME/burner/Schedule"
log="$schedule_dir/Log.txt"
list="$schedule_dir/ScheduleList.ini"
task_file="$schedule_dir/Daily.tsk"
mkdir -p "$XDG_CONFIG_HOME/burner" "$schedule_dir" "$HOME/mine" "$HOME/nightly"
printf '[General]\r\nAuto Eject_Burn Erase Done=0\r\n[Burning]\r\nCloseDisc=0\r\n' >"$XDG_CONFIG_HOME/burner/Option.ini"
head -c 6000000 /dev/urandom >"$HOME/mine/photos.bin"
head -c 150000 /dev/urandom >"$HOME/nightly/nightly.bin"
printf 'My Disc(%s*6,000,000()#)#\r\n' "$HOME/mine" >"$HOME/mine.tsk"
printf 'Daily(%s*150,000()#)#\r\n' "$HOME/nightly" >"$task_file"
# Daily at 23:58 or later, last backed up on Saturday.
printf '[Count]\r\nValue=1\r\n[Task]\r\nTask0=Daily\r\n[Daily]\r\nType=Data CD\r\nScheduling=1 Days\r\nTask File=%s\r\nBegin Date=3/1/2026\r\nEnd Date=4/30/2026\r\nUse Time=1\r\nTime=23:58\r\nEqual=0\r\nLast Backup=3/21/2026\r\n' \
  "$task_file" >"$list"

schedule_log() { if [ -f "$log" ]; then tr -d '\r' <"$log" | tr '\n' ' '; fi; }
log_lines() { if [ -f "$log" ]; then grep -c -F -- "$1" "$log" || true; else echo 0; fi; }
at_least_lines() { [ "$(log_lines "$1")" -ge "$2" ]; }
last_backup() { tr -d '\r' <"$list" | sed -n 's/^Last Backup=//p'; }

journey_start_program
start=$(journey_start_page)
main=$(journey_open_data_window "$start")
journey_open_task "$main" mine
dialog=$(journey_open_burn_dialog "$main")
base=$(journey_image_mb "$image")
journey_click "$dialog" 497 383 # Start
journey_wait_for "the user's burn to write" journey_image_past_mb "$image" $((base + 1))

# Sunday 23:58: the task falls due and waits for the burn.
program_clock "2026-03-22 23:58:05"
JOURNEY_TIMEOUT=60 journey_wait_for "the task to wait for the user's burn" \
  grep -q -F "Backup task waits for a data burn to end:$task_file " "$log"
journey_assert "the task started while the user's burn ran: $(schedule_log)" \
  test "$(log_lines "Start backup task:")" = 0
# Past midnight while the burn writes.
program_clock "2026-03-23 00:00:30"
journey_assert "the user's burn ended before midnight came: the machine is slower than this journey allows; $(schedule_log)" \
  test "$(log_lines "Start backup task:")" = 0

# The burn ends; the task runs, after midnight, as Sunday's backup.
JOURNEY_TIMEOUT=240 journey_wait_for "the waiting task to run and end" at_least_lines "Backup task done " 1
journey_shot "ran-after-midnight"
journey_assert "the waiting task did not start on Monday: $(schedule_log)" \
  grep -q -F "Start backup task:$task_file 3/23/2026 " "$log"
journey_assert "the run after midnight was not counted as Sunday's backup: Last Backup=$(last_backup)" \
  test "$(last_backup)" = 3/22/2026

# Monday night, in the same run of the program: Monday's backup.
program_clock "2026-03-23 23:58:05"
JOURNEY_TIMEOUT=60 journey_wait_for "the task to run on Monday night" at_least_lines "Start backup task:$task_file " 2
JOURNEY_TIMEOUT=240 journey_wait_for "Monday night's run to end" at_least_lines "Backup task done " 2
journey_shot "ran-monday-night"
journey_assert "the schedule log does not hold one wait, two starts and two ends: $(schedule_log)" \
  test "$(log_lines "Backup task waits for ")/$(log_lines "Start backup task:")/$(log_lines "Backup task done ")/$(log_lines "not written")" = 1/2/2/0
journey_assert "Monday night's run was not counted as Monday's backup: Last Backup=$(last_backup)" \
  test "$(last_backup)" = 3/23/2026

# The disc: the user's folder, then the task's twice.
check_session() {
  local session=$1 folder=$2 got="$JOURNEY_OUT/got-$1"
  journey_read_session E "$session" "$got"
  [ "$(ls "$got")" = "$(basename "$folder")" ] ||
    journey_fail "session $session holds $(ls "$got" | tr '\n' ' ')instead of $(basename "$folder")"
  diff -r "$folder" "$got/$(basename "$folder")" >"$got.diff" 2>&1 ||
    journey_fail "session $session differs from $folder: $(head -5 "$got.diff")"
}
check_session 1 "$HOME/mine"
check_session 2 "$HOME/nightly"
check_session 3 "$HOME/nightly"
grep -q '^Sessions: *3' "$JOURNEY_OUT/got-3.show" || journey_fail "drive E: $(cat "$JOURNEY_OUT/got-3.show")"
journey_pass
