#!/usr/bin/env bash
# Burns aborted while the data flows to a DVD-R, with no stall, at two
# points: a 3 GB file early on, and later a file just under 1 GB near its
# end. After each abort the next task is burned (Import Session on, Close
# disc off). The disc's last session, read as a mount reads it (xorriso
# through the preload library, from the session's first track), holds the
# new folders byte for byte and nothing of the aborted files.
# modes: openbox
source "$(dirname "$0")/lib.sh"
JOURNEY_TIMEOUT=240
journey_begin
journey_add_drive E dvd-r
image=$(journey_drive_image E)
"$JOURNEY_BIN/vdrive" insert "$image" dvd-r >/dev/null
# The drive writes at four times a real one's pace at the speed the burn
# asks for (some 20 MB/s), not at the speed of the page cache, so each
# abort lands while the data still flows however busy the machine is.
journey_drive_setting E write_timing 25

mkdir -p "$XDG_CONFIG_HOME/burner"
printf '[Burning]\r\nImportSession=1\r\nSessionNo=-1\r\nCloseDisc=0\r\n' >"$XDG_CONFIG_HOME/burner/Option.ini"

# The aborted files' bytes never matter: sparse files spare the disk.
mkdir -p "$HOME/big" "$HOME/huge" "$HOME/second/inner" "$HOME/third"
truncate -s 3000000000 "$HOME/huge/aborted.bin"
truncate -s 1000000000 "$HOME/big/aborted-later.bin"
echo "after the first abort" >"$HOME/second/after.txt"
# Small tasks: the drive is given a track of the least size, which the
# burn fills up with zeros after the data.
head -c 212288 /dev/urandom >"$HOME/second/inner/data.bin"
head -c 150000 /dev/urandom >"$HOME/third/more.bin"
printf 'My Disc(%s*%s()#)#\r\n' "$HOME/huge" "3,000,000,000" >"$HOME/huge.tsk"
printf 'My Disc(%s*%s()#)#\r\n' "$HOME/big" "1,000,000,000" >"$HOME/big.tsk"
printf 'My Disc(%s*%s()#)#\r\n' "$HOME/second" "212,310" >"$HOME/second.tsk"
printf 'My Disc(%s*%s()#)#\r\n' "$HOME/third" "150,000" >"$HOME/third.tsk"

journey_start_program
start=$(journey_start_page)
main=$(journey_open_data_window "$start")

# Bytes the drive has put into its disc image so far.
# Starts the task's burn and aborts it once the image has grown past MB.
burn_and_abort() {
  local task=$1 mb=$2
  journey_click "$main" 25 66
  journey_open_task "$main" "$task"
  dialog=$(journey_open_burn_dialog "$main")
  journey_click "$dialog" 497 383
  journey_wait_for "the $task burn to pass $mb MB" journey_image_past_mb "$image" "$mb"
  journey_click "$dialog" 242 460
  journey_wait_for "the aborted $task burn to end" journey_burn_dialog_finishes "$dialog"
  journey_log "the $task burn was aborted with $(journey_image_mb "$image") MB in the image"
  "$JOURNEY_BIN/vdrive" show "$image" >"$JOURNEY_OUT/show-aborted-$task.txt"
  grep -q 'reserved' "$JOURNEY_OUT/show-aborted-$task.txt" ||
    journey_fail "the $task burn ended before the abort: $(cat "$JOURNEY_OUT/show-aborted-$task.txt")"
}
burn_to_end() {
  local task=$1
  journey_click "$main" 25 66
  journey_open_task "$main" "$task"
  dialog=$(journey_open_burn_dialog "$main")
  journey_click "$dialog" 497 383
  journey_wait_for "the tray to open after the $task burn" \
    journey_tray_is "$image" open
  journey_shot "burned-$task" "$dialog"
  # Done, then the data window's Eject closes the tray for the next burn.
  journey_click "$dialog" 496 460
  journey_window_closed "$dialog" "the burn dialog"
  journey_click "$main" 614 66
  journey_wait_for "the tray to close" \
    journey_tray_is "$image" closed
}

base=$(journey_image_mb "$image")
burn_and_abort huge $((base + 240))
burn_to_end second
base=$(journey_image_mb "$image")
burn_and_abort big $((base + 700))
burn_to_end third

journey_read_last_session E "$JOURNEY_OUT/got"
[ "$(ls "$JOURNEY_OUT/got" | tr '\n' ' ')" = "second third " ] ||
  journey_fail "the last session holds $(ls "$JOURNEY_OUT/got" | tr '\n' ' ')instead of the two new folders"
for folder in second third; do
  diff -r "$HOME/$folder" "$JOURNEY_OUT/got/$folder" >"$JOURNEY_OUT/diff-$folder.txt" 2>&1 ||
    journey_fail "the last session's $folder differs: $(head -5 "$JOURNEY_OUT/diff-$folder.txt")"
done

# The big files have served; a passing run keeps its logs only.
rm -f "$image" "$HOME/huge/aborted.bin" "$HOME/big/aborted-later.bin"
journey_pass
