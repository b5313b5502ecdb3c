#!/usr/bin/env bash
# modes: openbox
# A hostile start: the program runs from a folder nobody may write, its
# schedule list claims 2147483647 tasks (said in a box), its drive map names recorders
# whose files cannot be used, and the user opens a task file of random
# bytes. The start page must come up promptly, each unusable recorder must
# be named on stderr with its reason and be missing from the drive list,
# the file must be refused in a box titled "Not a task file", and what the
# program keeps for the user must land in the XDG folders, never beside
# the program.
source "$(dirname "$0")/lib.sh"
journey_begin
journey_add_drive E dvd+rw
# F's image is a FIFO, G's path runs through a file, H's lies in /proc; J's
# state file is of a version this program does not read (the program makes
# none of J's files); I's folder is missing, which is no fault: it is made
# at the drive's first use.
drives=$JOURNEY_OUT/drives
mkfifo "$drives/fifo.img"
echo "a note" >"$drives/notes.txt"
echo "version = 2" >"$drives/j.img.state"
printf '[F]\nImage=%s\n\n[G]\nImage=%s\n\n[H]\nImage=%s\n\n[I]\nImage=%s\n\n[J]\nImage=%s\n\n' "$drives/fifo.img" \
  "$drives/notes.txt/g.img" "/proc/burner-journey.img" "$drives/new/i.img" "$drives/j.img" >>"$BURNER_DRIVE_MAP"
left_out=("F: The disc image \"$drives/fifo.img\" cannot be used: Is a FIFO, not a regular file"
  "G: The disc image \"$drives/notes.txt/g.img\" cannot be used: \"$drives/notes.txt\" is not a folder"
  "H: The disc image \"/proc/burner-journey.img\" cannot be used: Lies in the kernel's /proc file system, which keeps no files"
  "J: Invalid virtual recorder state \"$drives/j.img.state\", line 1: version 2 is not supported (this program reads version 1)")

# An installed copy of the program, made read-only. Root may write there all
# the same, so the folder's listing before and after the run is what shows
# that nothing went there.
program="$JOURNEY_OUT/program"
cp -a "$JOURNEY_BIN" "$program"
chmod -R a-w "$program"
trap 'chmod -R u+w "$program"; journey_cleanup' EXIT
listing() { (cd "$program" && find . -printf '%p %y %s %T@\n' | sort); }
listing >"$JOURNEY_OUT/program-before.txt"
JOURNEY_BIN=$program

mkdir -p "$XDG_DATA_HOME/burner/Schedule"
printf '[Count]\nValue=2147483647\n' >"$XDG_DATA_HOME/burner/Schedule/ScheduleList.ini"
garbage="$HOME/garbage.tsk"
head -c 4096 /dev/urandom >"$garbage"

started=$SECONDS
journey_start_program
# Promptly: the list is read from what the file holds, not from its count
# (a count of that many tasks would keep the start page away for minutes,
# past any wait of a journey). The count that disagrees with the list's
# index is said in a box first, which a person answers with Return.
box=$(journey_window '^Schedule$')
said=$(journey_box_text "$box")
journey_assert "the box at start does not say the count disagrees with the index: $said" \
  grep -q 'Value=2147483647) disagrees with its index' <<<"$said"
journey_key_to "$box" "the schedule list's box" Return
journey_window_gone '^Schedule$'
start=$(journey_start_page)
journey_log "start page and tips closed after $((SECONDS - started)) s"
journey_shot start-page
# The tips box's OK keeps the options: in the user's configuration folder.
journey_wait_for "Option.ini in XDG_CONFIG_HOME" test -s "$XDG_CONFIG_HOME/burner/Option.ini"

for line in "${left_out[@]}"; do
  journey_assert "the program did not say once: $line" \
    test "$(grep -cxF "burner: $line; the drive is left out of the drive lists" "$JOURNEY_OUT/burner.log")" = 1
done
# A recorder left out keeps the files it had: no lock file of the program's.
j_made=$(cd "$drives" && ls -A | grep '^j\.img' | grep -vx 'j\.img\.state' || true)
journey_assert "the program made files of J:, which it leaves out: $j_made" test -z "$j_made"
journey_assert "the program named a drive it uses: $(grep -E '^burner: [EI]:' "$JOURNEY_OUT/burner.log")" \
  bash -c "! grep -qE '^burner: [EI]:' '$JOURNEY_OUT/burner.log'"
journey_wait_for "I's folder, made at its first use" test -d "$drives/new"

# The data window's drive list holds E and I alone: two rows of 15 pixels.
main=$(journey_open_data_window "$start")
before=$(journey_all_windows)
journey_click "$main" 578 65
popup=$(journey_new_window "$before")
journey_geometry "$popup"
journey_shot drive-list
journey_log "the drive list is ${WH} pixels high"
journey_assert "the drive list is not two rows high (${WH} pixels)" bash -c "[ $WH -ge 30 ] && [ $WH -lt 45 ]"
journey_key Escape
journey_window_closed "$popup" "the drive list"

# Task > Open (the tool button) with the garbage file typed into the dialog.
before=$(journey_all_windows)
journey_click "$main" 63 65
dialog=$(journey_new_window "$before")
journey_answer_file_dialog "$dialog" "$garbage"
box=$(journey_window '^Not a task file')
journey_shot refused
journey_geometry "$box"
journey_click "$box" $((WW / 2)) $((WH - 25))
journey_window_gone '^Not a task file'
journey_assert "the main window went away" test -n "$(journey_windows 'Burn Data CD/DVD')"

# The program ends: the main window's close, then the start page's.
journey_click "$main" 986 11
start=$(journey_window '^Vantor All to CD DVD Burner$')
journey_program_may_end
journey_click "$start" 555 15
journey_wait_program_end

listing >"$JOURNEY_OUT/program-after.txt"
journey_assert "something was written beside the program (program-before.txt, program-after.txt)" \
  cmp -s "$JOURNEY_OUT/program-before.txt" "$JOURNEY_OUT/program-after.txt"
journey_assert "the schedule list left the user's folder" \
  test -s "$XDG_DATA_HOME/burner/Schedule/ScheduleList.ini"
journey_every_line_says_burner
journey_pass
