#!/usr/bin/env bash
# modes: openbox none
# Files reach a data disc by the mouse, and Erase acts on the drive the user
# chose. At start the tips lie over the start page and keep it from taking
# clicks until they are closed. In the data window a folder dragged from the
# explorer pane onto the entry list, another onto the list's header and two
# files dropped by another program all end up in the task file the user
# saves, in the order dropped. Then drive F (not the first) is chosen,
# Erase opens on it, and after the erase vdrive shows F blank while E keeps
# its session.
source "$(dirname "$0")/lib.sh"
journey_begin

work=$HOME/work
mkdir -p "$work/src/folder" "$HOME/alpha"
echo "first file" >"$work/src/folder/one.txt"
echo "second file" >"$work/src/two.txt"
echo "from another program" >"$work/outside.txt"

# Two rewritable discs that each hold a session.
journey_add_drive E cd-rw
journey_add_drive F cd-rw
xorriso -as mkisofs -quiet -V SESSION -o "$JOURNEY_OUT/session.iso" "$work/src" 2>/dev/null
journey_vdrive import E "$JOURNEY_OUT/session.iso" cd-rw >/dev/null
journey_vdrive import F "$JOURNEY_OUT/session.iso" cd-rw >/dev/null
# The virtual drives work ten times as fast as real ones: an erase takes
# seconds, not minutes.
for letter in E F; do journey_drive_setting "$letter" timing 10; done
disc_status() { journey_vdrive show "$1" | sed -n 's/^Status: *//p'; }
journey_assert "both discs hold a session" [ "$(disc_status E)/$(disc_status F)" = complete/complete ]

# Whether window A lies above window B: the window manager's stacking list
# (bottom first), or without one the root's children (top first).
above() {
  local a=$1 b=$2 order
  if [ "$JOURNEY_WM" = openbox ]; then
    order=$(xprop -root _NET_CLIENT_LIST_STACKING | grep -o '0x[0-9a-f]*' | tac)
  else
    order=$(xwininfo -root -children | grep -o '^ *0x[0-9a-f]*' | tr -d ' ')
  fi
  local ia ib
  ia=$(printf '%s\n' "$order" | grep -n -x "$(printf '0x%x' "$a")" | cut -d: -f1)
  ib=$(printf '%s\n' "$order" | grep -n -x "$(printf '0x%x' "$b")" | cut -d: -f1)
  [ -n "$ia" ] && [ -n "$ib" ] && [ "$ia" -lt "$ib" ]
}

journey_start_program
start=$(journey_window '^Vantor All to CD DVD Burner$')
tips=$(journey_window '^Everyday Tips')
journey_wait_for "the tips over the start page" above "$tips" "$start"
journey_shot tips-over-start

# A click on the start page's "Data CD/DVD" button, beside the tips: the
# page takes no click while the tips are up, and they stay above it.
journey_geometry "$start"
journey_click_at $((WX + 80)) $((WY + 82))
sleep 1  # a window the click opened would be up by now
journey_assert "the start page took a click under the tips" [ -z "$(journey_windows 'Burn Data CD/DVD')" ]
journey_assert "the tips went below the start page" above "$tips" "$start"
journey_geometry "$tips"
journey_click_at $((WX + WW - 60)) $((WY + WH - 30))  # OK
journey_window_gone '^Everyday Tips'

# The data window from the start page.
journey_click "$start" 158 98
main=$(journey_window 'Burn Data CD/DVD')
journey_shot data-window

# The explorer pane: Home in its tree, then from the home folder (Parent,
# alpha, work) "work" dragged onto the entry list's rows and "alpha" onto
# its header.
journey_geometry "$main"
main_x=$WX main_y=$WY
row_y() { printf '%s' $((main_y + 366 + 18 * $1)); }
rows=300x60+486+358  # " Parent" and the two rows below it
journey_region "$main" "$rows" "$JOURNEY_OUT/list-first.png"
journey_click_at $((main_x + 565)) $((main_y + 134))
journey_region_changed "$main" "$rows" "$JOURNEY_OUT/list-first.png" "the list to show the home folder"
list_x=$((main_x + 240)) list_y=$((main_y + 420))
journey_drag $((main_x + 524)) "$(row_y 2)" "$list_x" "$list_y"
journey_drag $((main_x + 524)) "$(row_y 1)" "$list_x" $((main_y + 348))
journey_shot folders-dropped

# Another program drags two files onto the list.
journey_spawn "$JOURNEY_TOOLS/journey-dragsource" "$work/outside.txt" "$work/src/two.txt" \
  >"$JOURNEY_OUT/dragsource.log" 2>&1
source_window=$(journey_window '^Journey drag source$')
journey_geometry "$source_window"
journey_drag_in $((WX + WW / 2)) $((WY + WH / 2)) "$list_x" $((list_y + 60))
journey_wait_for "the drag source to hear the drop's outcome" grep -q '^drop ' "$JOURNEY_OUT/dragsource.log"
journey_assert "the other program's drop was refused" grep -q '^drop accepted' "$JOURNEY_OUT/dragsource.log"
journey_shot outside-dropped

# Task > Save, as a user saves the compilation.
# The drag source held the keyboard: the keys wait until the click has
# given it back to the data window.
journey_click_at $((main_x + 300)) $((main_y + 200))
journey_key_to "$main" "the data window" ctrl+s
journey_answer_file_dialog "$(journey_window '^Save As')" "$HOME/task.tsk"
journey_window_gone '^Save As'
journey_wait_for "the task file" test -s "$HOME/task.tsk"
task=$(cat "$HOME/task.tsk")
journey_log "task file: $task"
case "$task" in *"($work*"*"#$HOME/alpha*"*"#$work/outside.txt*"*"#$work/src/two.txt*"*) ;;
  *) journey_fail "the task file lacks the dropped files in their order: $task" ;;
esac

# Drive F chosen in the drive box (its list drops down below it), then Erase.
journey_choose_item "$main" 578 65 1
journey_click_at $((main_x + 870)) $((main_y + 65))
erase=$(journey_window '^Erase Disc')
journey_shot erase-window
journey_click "$erase" 200 292  # Erase
question=$(journey_window 'Want to Quick Erase')
journey_shot erase-question
journey_focused "$question" "the erase question"
journey_key alt+y  # Yes: all data on the disc will be lost
done_box=$(journey_window '^Information')  # "Erase process done."
journey_shot erase-done
journey_focused "$done_box" "the message that the erase is done"
journey_key Return
journey_window_gone '^Information'

journey_assert "F is not blank after its erase" [ "$(disc_status F)" = blank ]
journey_assert "E lost its session" [ "$(disc_status E)" = complete ]
journey_pass
