#!/usr/bin/env bash
# The explorer's "File System" row dragged onto the entry list: the whole
# file system is counted for its size, kernel folders among it, which link
# across each other by the thousand. The count goes on, so a box says how
# far it has come, with Abort. Abort takes the click: the box goes, nothing
# was added, and the data window takes clicks again (its explorer shows
# the folder clicked). Dropped again, SIGTERM while the box stands ends
# the program with status 143 and one line on stderr saying the adding was
# stopped: at once, not when the count has walked the file system (which
# takes minutes). The bound leaves room for a machine loaded by other
# builds.
# modes: openbox
source "$(dirname "$0")/lib.sh"
journey_begin
journey_add_drive E cd-r

journey_start_program
start=$(journey_start_page)
main=$(journey_open_data_window "$start")
journey_geometry "$main"
main_x=$WX main_y=$WY
# The explorer's tree: "File System" and "Home" below it; the entry list.
file_system_y=$((main_y + 116))
home_y=$((main_y + 134))
tree_x=$((main_x + 565))
list_x=$((main_x + 240)) list_y=$((main_y + 420))
rows=300x60+486+358 # the explorer's file list, its first rows

# The drop, and the box it brings. On a machine loaded as a sanitizer build
# beside other builds loads it, the program once took the drag's press and
# release as a click and began no drag (none of the motion between them
# reached it as a drag's): as a person would, the journey drags again.
drop_file_system() {
  local seen tries
  for tries in 1 2 3; do
    seen=$(wc -l <"$JOURNEY_OUT/burner.log")
    journey_drag "$tree_x" "$file_system_y" "$list_x" "$list_y"
    journey_wait_for "the adding box, or the drag's release taken as a click" box_or_click "$seen"
    if journey_shown '^Adding to the Disc$'; then
      journey_window '^Adding to the Disc$'
      return
    fi
    journey_log "the program took the drag as a click and began no drag: dragged again"
  done
  journey_fail "the program took the drag as a click $tries times"
}
box_or_click() {
  journey_shown '^Adding to the Disc$' ||
    tail -n +$(($1 + 1)) "$JOURNEY_OUT/burner.log" | grep -q "^input .* release 1 at ($list_x,$list_y) "
}

# --- Abort
box=$(drop_file_system)
journey_shot adding-box
journey_geometry "$box"
# Abort, at the box's bottom right.
journey_click "$box" $((WW - 50)) $((WH - 22))
journey_click_taken
journey_window_gone '^Adding to the Disc$'
journey_shot aborted
# The data window takes clicks: Home in the explorer's tree fills its file
# list with the home folder.
journey_region "$main" "$rows" "$JOURNEY_OUT/rows-before.png"
journey_click "$main" $((tree_x - main_x)) $((home_y - main_y))
journey_click_taken
journey_region_changed "$main" "$rows" "$JOURNEY_OUT/rows-before.png" "the file list to show the home folder"
journey_assert "nothing stands over the data window" [ -z "$(journey_windows '^Adding to the Disc$')" ]

# --- SIGTERM while the count goes on
journey_click "$main" $((tree_x - main_x)) $((file_system_y - main_y))
journey_click_taken
drop_file_system >/dev/null
mark=$(journey_program_log_mark)
journey_signal_program TERM
JOURNEY_TIMEOUT=10 journey_wait_program_end
got=$(journey_program_status "$JOURNEY_PROGRAM_FILES")
[ "$got" = 143 ] || journey_fail "the program $(journey_program_how_ended), not with status 143$(journey_program_last_words)"
# The program's own lines (a sanitizer build's runtime adds its report
# after them); journey_every_line_says_burner finds any other.
said=$(tail -c +$((mark + 1)) "$JOURNEY_OUT/burner.log" | grep '^burner:' || true)
expected='burner: the program is ending: the adding of "/" to the compilation was stopped, and nothing of it was added'
[ "$said" = "$expected" ] || journey_fail "stderr said, after the signal: ${said:-nothing}"
journey_every_line_says_burner
journey_pass
