#!/usr/bin/env bash
# A start for the backup tasks (as at login, with "-Schedule") on a desktop
# with no tray: it waits quietly (no tips), its stand-in for the tray icon
# keeps to the screen's bottom-right corner without covering other windows,
# and when a task falls due while the user has the schedule open, the burn
# window it shows comes to the front.
# modes: openbox none
source "$(dirname "$0")/lib.sh"
journey_begin
journey_add_drive E cd-r

# The options show the burn window of a scheduled run; one data task falls
# due in a minute and a half or more (in a slower build the longer), so that
# on a busy machine too the schedule is open first: the program's clock
# brings the task, whatever the journey's steps took.
mkdir -p "$XDG_CONFIG_HOME/burner" "$XDG_DATA_HOME/burner/Schedule"
printf '[Schedule]\r\nDiplay Window=1\r\nHide Window=0\r\n' >"$XDG_CONFIG_HOME/burner/Option.ini"
printf 'scheduled backup\n' >"$HOME/notes.txt"
task="$XDG_DATA_HOME/burner/Schedule/Nightly.tsk"
printf 'Nightly(%s*1 KB()#)#' "$HOME/notes.txt" >"$task"
ahead=$((1 + JOURNEY_TIME_SCALE))
[ "$(date +%S)" -lt 30 ] || ahead=$((ahead + 1))
journey_task_minute $(($(date +%s) + ahead * 60))
printf '[Count]\r\nValue=1\r\n[Task]\r\nTask0=Nightly\r\n[Nightly]\r\nType=Data CD\r\nScheduling=Once\r\nTask File=%s\r\nBegin Date=%s\r\nUse Time=1\r\nTime=%s\r\n' \
  "$task" "$due_date" "$due" >"$XDG_DATA_HOME/burner/Schedule/ScheduleList.ini"

journey_start_program -Schedule
standin=$(journey_window '^1 Backup Tasks$')
journey_shot started

# The stand-in lies in the corner (a window manager's frame and how xdotool
# reports a framed window shift its rectangle a little), and is not kept
# above other windows.
journey_geometry "$standin"
near_corner() { [ "$1" -ge $(($2 - 30)) ] && [ "$1" -le $(($2 + 30)) ]; }
near_corner $((WX + WW)) 1600 && near_corner $((WY + WH)) 1000 ||
  journey_fail "the tray's stand-in lies at ${WX},${WY} (${WW}x${WH}), not in the screen's bottom-right corner"
xprop -id "$standin" _NET_WM_STATE | grep -q _NET_WM_STATE_ABOVE &&
  journey_fail "the tray's stand-in is kept above every other window"

# It lies whole on the screen, frame and all (once the window manager has
# framed it), and under openbox its title bar has room for its title in
# openbox's title font (DejaVu Sans Bold, 8 points) beside the window's
# icon and three buttons, which take 84 pixels there.
info() { xwininfo -id "$standin" | sed -n "s/^ *$1: *//p"; }
frame() { xprop -id "$standin" _NET_FRAME_EXTENTS 2>/dev/null | grep -o '[0-9][0-9, ]*$' | tr -d ' ' || true; }
[ "$JOURNEY_WM" = none ] || journey_wait_for "the window manager to frame the stand-in" bash -c "xprop -id $standin _NET_FRAME_EXTENTS | grep -q ="
IFS=, read -r left right top bottom <<<"$(frame)"
left=${left:-0} right=${right:-0} top=${top:-0} bottom=${bottom:-0}
whole_on_screen() {
  local x y w h
  x=$(info 'Absolute upper-left X') y=$(info 'Absolute upper-left Y') w=$(info Width) h=$(info Height)
  [ $((x - left)) -ge 0 ] && [ $((y - top)) -ge 0 ] && [ $((x + w + right)) -le 1600 ] && [ $((y + h + bottom)) -le 1000 ]
}
journey_wait_for "the tray's stand-in to lie whole on the screen (its window at $(info 'Absolute upper-left X'),$(info 'Absolute upper-left Y'), $(info Width)x$(info Height), frame $left,$right,$top,$bottom)" whole_on_screen
if [ "$JOURNEY_WM" = openbox ]; then
  title=$(xdotool getwindowname "$standin")
  title_width=$(convert -density 96 -font DejaVu-Sans-Bold -pointsize 8 label:"$title" -format %w info:)
  [ $(($(info Width) + left + right)) -ge $((title_width + 84)) ] ||
    journey_fail "the stand-in's title bar ($(($(info Width) + left + right)) pixels) cuts its title \"$title\" ($title_width pixels beside 84 for the icon and buttons)"
fi

# The user opens the schedule from the stand-in (again, should the window
# manager still have been moving it into its corner) and works in it.
open_schedule() {
  journey_double_click "$standin" 20 20
  local i
  for i in $(seq 30); do
    [ -z "$(journey_windows '^Schedule a backup$')" ] || return 0
    sleep 0.1
  done
  return 1
}
journey_wait_for "the schedule window" open_schedule
schedule=$(journey_window '^Schedule a backup$')
journey_click "$schedule" 200 120
journey_assert "a start for the tasks greeted the user with the tips" test -z "$(journey_windows '^Everyday Tips')"

# The task falls due: its burn window is shown above the schedule.
burn=$(JOURNEY_TIMEOUT=180 journey_window '^Burn data disc$')
# The program showed the schedule first: the task fell due while it was open.
opened_first=$(journey_program_ms "in 'Schedule a backup' shown" "in 'Burn data disc' shown")
journey_log "the task's burn window came $opened_first ms after the schedule"
# The program's windows from the bottom of the stack up: the window
# manager's list, else the X server's order of the root's children.
stacking() {
  if xprop -root _NET_CLIENT_LIST_STACKING 2>/dev/null | grep -q '#'; then
    xprop -root _NET_CLIENT_LIST_STACKING | sed 's/.*# //; s/, /\n/g' | while read -r id; do printf '%d\n' "$id"; done
  else
    xwininfo -root -children | grep -oE '^ +0x[0-9a-f]+' | tac | while read -r id; do printf '%d\n' "$id"; done
  fi
}
above() { # is window $1 stacked above window $2?
  local order
  order=$(stacking)
  local a b
  a=$(printf '%s\n' "$order" | grep -nx "$1" | cut -d: -f1)
  b=$(printf '%s\n' "$order" | grep -nx "$2" | cut -d: -f1)
  [ -n "$a" ] && [ -n "$b" ] && [ "$a" -gt "$b" ]
}
journey_wait_for "the burn window above the schedule" above "$burn" "$schedule"
journey_shot burn-window
journey_pass
