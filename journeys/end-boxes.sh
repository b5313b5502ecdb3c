#!/usr/bin/env bash
# SIGTERM while a box stands never waits for a person: a second copy of
# the program, whose start-up box says that the first holds the drives,
# and the data window's save question over a changed compilation, each end
# within seconds with the box's answer for nobody there said on stderr
# (and the compilation not saved, named), and exit status 143 (128 +
# SIGTERM).
# modes: openbox
source "$(dirname "$0")/lib.sh"
journey_begin
journey_add_drive D cd-r
journey_vdrive insert D cd-r >/dev/null
mkdir -p "$HOME/mine"
echo hello >"$HOME/mine/a.txt"
printf 'My Disc(%s*%s()#)#\r\n' "$HOME/mine" "6" >"$HOME/mine.tsk"

# A first copy holds drive D; the second one's start-up box says so.
startup_box() {
  journey_start_second_copy
  first_copy=1
  box=$JOURNEY_BOX
}
startup_box_said='^burner: nobody was there to answer the box "Information" \(".*is in use by another program.*"\): it was answered OK\.$'

# The data window's close asks whether to save the changed compilation.
save_question() {
  local start main
  journey_start_program
  start=$(journey_start_page)
  main=$(journey_open_data_window "$start")
  journey_open_task "$main" mine
  journey_click "$main" 90 362 # the compilation's one entry
  journey_key Delete
  journey_click_close "$main"
  box=$(journey_window '^Query$')
}
save_question_said='^burner: nobody was there to answer the box "Query" \("The task has been changed, save it\?"\): it was answered Cancel\.$'
unsaved_said='^burner: the compilation "My Disc" in the data window had changes that were not saved: the program was ended by a signal and nobody was there to answer the save question\.$'

# what puts the box | the lines stderr must hold, each once
cases=(
  "startup_box|$startup_box_said"
  "save_question|$save_question_said|$unsaved_said"
)
n=0
for row in "${cases[@]}"; do
  IFS='|' read -r -a fields <<<"$row"
  n=$((n + 1))
  journey_log "--- case $n: SIGTERM while the box of ${fields[0]} stands"
  "${fields[0]}"
  journey_shot "box-$n"
  journey_signal_program TERM
  # Nobody answers: the program ends by itself, within seconds.
  JOURNEY_TIMEOUT=10 journey_wait_program_end
  got=$(journey_program_status "$JOURNEY_PROGRAM_FILES")
  [ "$got" = 143 ] || journey_fail "case $n: the program $(journey_program_how_ended), not with status 143$(journey_program_last_words)"
  for said in "${fields[@]:1}"; do
    [ "$(grep -c -E "$said" "$JOURNEY_OUT/burner.log" || true)" = 1 ] ||
      journey_fail "case $n: stderr does not say once /$said/: $(grep -v '^input ' "$JOURNEY_OUT/burner.log" | tail -5)"
  done
  journey_every_line_says_burner
  mv "$JOURNEY_OUT/burner.log" "$JOURNEY_OUT/burner-$n.log"
  # The first copy of the start-up case goes too.
  if [ -n "${first_copy:-}" ]; then
    journey_end_first_copy
    first_copy=
  fi
done
journey_pass
