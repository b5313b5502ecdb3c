#!/usr/bin/env bash
# A backup task works with its own drive, whatever drive another window used
# last. The schedule's drive is E, the data window's drive too. The user
# burns an image with Burn ISO on drive F (slowed, at its slowest speed) with
# "Eject the disc after done" on, and the task falls due while it writes: it
# waits for the image burn, which ends with F's tray open. Then the task runs
# on E: no box names F (the one recorder was last switched to F), F's tray
# stays open and its disc holds the image alone, and E holds the task's
# folder, read back by xorriso.
# modes: openbox
source "$(dirname "$0")/lib.sh"
journey_begin
journey_add_drive E cd-r
journey_add_drive F cd-r
for letter in E F; do journey_vdrive insert "$letter" cd-r >/dev/null; done
image_f=$(journey_drive_image F)

schedule_dir="$XDG_DATA_HOME/burner/Schedule"
log="$schedule_dir/Log.txt"
mkdir -p "$XDG_CONFIG_HOME/burner" "$schedule_dir" "$HOME/photos" "$HOME/nightly"
printf '[General]\r\nAuto Eject_Burn Erase Done=1\r\n[Burning]\r\nCloseDisc=0\r\n' >"$XDG_CONFIG_HOME/burner/Option.ini"
for i in $(seq -w 1 12); do head -c 1400000 /dev/urandom >"$HOME/photos/photo-$i.jpg"; done
head -c 150000 /dev/urandom >"$HOME/nightly/nightly.bin"
xorriso -as mkisofs -quiet -J -R -V PHOTOS -o "$HOME/photos.iso" "$HOME/photos" 2>"$JOURNEY_OUT/mkisofs.log" ||
  journey_fail "xorriso could not build the image: $(tail -3 "$JOURNEY_OUT/mkisofs.log")"
image_bytes=$(stat -c %s "$HOME/photos.iso")
printf 'Nightly(%s*150,000()#)#\r\n' "$HOME/nightly" >"$schedule_dir/Nightly.tsk"

# The task falls due at or after a minute at least two minutes ahead (in a
# slower build the longer): the journey's clicks up to the image burn's
# Start took 75 s on a machine whose every core ran the whole suite; drive
# F then writes at 4x so slowly that the image burn, started after now,
# lasts until 35 seconds and a quarter of the wait after that minute at
# least.
now=$(date +%s)
journey_task_minute $(((now + 120 * JOURNEY_TIME_SCALE + 59) / 60 * 60))
timing=$(((due_epoch - now + 35 + (due_epoch - now) / 4) * 1000 * 70600 / image_bytes))
journey_slow_drive F write_timing "$timing"
journey_log "the task falls due at $due"
printf '[Count]\r\nValue=1\r\n[Task]\r\nTask0=Nightly\r\n[Nightly]\r\nType=Data CD\r\nScheduling=Once\r\nTask File=%s\r\nBegin Date=%s\r\nUse Time=1\r\nTime=%s\r\nEqual=0\r\n' \
  "$schedule_dir/Nightly.tsk" "$due_date" "$due" >"$schedule_dir/ScheduleList.ini"
log_lines() { if [ -f "$log" ]; then grep -c -F -- "$1" "$log" || true; else echo 0; fi; }
tray_of() { "$JOURNEY_BIN/vdrive" show "$(journey_drive_image "$1")" | sed -n 's/^Tray: *//p'; }

journey_start_program
start=$(journey_start_page)

# The schedule's Options: the task's drive is E, the first drive.
journey_schedule_drive "$start" 0

# Burn ISO on drive F, at the slowest speed, ejecting when done.
journey_click "$start" 158 378 # ISO Image
main=$(journey_window 'V1\.8$')
before=$(journey_all_windows)
journey_click "$main" 802 66 # Burn ISO
dialog=$(journey_new_window "$before")
[ "$(journey_window_name "$dialog")" = 'Burn .ISO to CD \ DVD' ] ||
  journey_fail "Burn ISO opened \"$(journey_window_name "$dialog")\""
before=$(journey_all_windows)
journey_click "$dialog" 516 72 # "..."
journey_answer_file_dialog "$(journey_new_window "$before")" "$HOME/photos.iso"
journey_choose_item "$dialog" 330 111 1 # drive F
journey_choose_item "$dialog" 215 302 7 # the slowest speed
journey_click "$dialog" 497 383         # Start
written_kb() { du -k "$image_f" | cut -f1; }
past_kb() { [ "$(written_kb)" -ge "$1" ]; }
journey_wait_for "the image burn to write past the drive's buffer" past_kb 4096
[ "$(date +%s)" -lt "$due_epoch" ] ||
  journey_fail "the image burn began writing only after the task fell due at $due: the machine is slower than this journey allows"

# The task falls due and waits for the image burn.
JOURNEY_TIMEOUT=$((due_epoch - $(date +%s) + 60)) journey_wait_for "the task to wait for the image burn" \
  grep -q -F "Backup task waits for an image burn to end:$schedule_dir/Nightly.tsk " "$log"
journey_assert "the task started while the image burn ran: $(cat "$log")" \
  test "$(log_lines "Start backup task:")" = 0

# The image burn ends and F's tray opens; the task then runs on E. A box
# that comes meanwhile is read and fails the journey.
JOURNEY_TIMEOUT=180 journey_wait_for "the image burn to end with F's tray open" journey_tray_is "$image_f" open
before=$(journey_all_windows)
task_done_or_box() {
  [ "$(log_lines "Backup task done ")" -gt 0 ] || [ -n "$(journey_new_windows "$before")" ]
}
JOURNEY_TIMEOUT=180 journey_wait_for "the task to end" task_done_or_box
for box in $(journey_new_windows "$before"); do
  text=$(journey_box_text "$box")
  journey_shot box "$box"
  journey_fail "a box came up as the task ran: $text"
done
journey_shot task-ran "$dialog"
journey_assert "the schedule log does not say once that the task waited, started and ended: $(cat "$log")" \
  test "$(log_lines "Backup task waits for an image burn to end:")/$(log_lines "Start backup task:$schedule_dir/Nightly.tsk ")/$(log_lines "Backup task done ")" = 1/1/1
text=$(journey_saved_log "$dialog" after-task)
grep -q "Start burning CD(DVD) on .*E:" <<<"$text" || journey_fail "the task did not burn on E: $text"
journey_assert "F's tray was closed: $(journey_vdrive show F)" test "$(tray_of F)" = open

# F holds the image alone; E the task's folder.
journey_read_session F last "$JOURNEY_OUT/got-F"
grep -q '^Sessions: *1' "$JOURNEY_OUT/got-F.show" || journey_fail "drive F: $(cat "$JOURNEY_OUT/got-F.show")"
diff -r "$HOME/photos" "$JOURNEY_OUT/got-F" >"$JOURNEY_OUT/diff-F.txt" 2>&1 ||
  journey_fail "drive F differs from the image's folder: $(head -5 "$JOURNEY_OUT/diff-F.txt")"
journey_read_session E 1 "$JOURNEY_OUT/got-E"
[ "$(ls "$JOURNEY_OUT/got-E")" = nightly ] || journey_fail "drive E holds $(ls "$JOURNEY_OUT/got-E" | tr '\n' ' ')instead of nightly"
diff -r "$HOME/nightly" "$JOURNEY_OUT/got-E/nightly" >"$JOURNEY_OUT/diff-E.txt" 2>&1 ||
  journey_fail "drive E differs from the task's folder: $(head -5 "$JOURNEY_OUT/diff-E.txt")"
journey_pass
