#!/usr/bin/env bash
# Burn with a disc that cannot take the compilation: closed discs (DVD-R,
# DVD+R, CD-R, DVD+R DL) and a CD-R whose first session leaves too little
# free space, though the disc as a whole would hold the compilation. Each
# is refused at once, before the burn window opens, by a box that gives
# the real reason (copied from the box as a person copies it), and the
# disc is left as it was, as vdrive shows it.
# modes: openbox
source "$(dirname "$0")/lib.sh"
journey_begin
journey_add_drive E cd-r

mkdir -p "$JOURNEY_OUT/old" "$HOME/mine"
echo "on the disc" >"$JOURNEY_OUT/old/notes.txt"
"$JOURNEY_BIN/mkimage" "$JOURNEY_OUT/old" "$JOURNEY_OUT/old.iso" >"$JOURNEY_OUT/mkimage.log" 2>&1 ||
  journey_fail "mkimage could not make the disc's image"
head -c $((3 * 1024 * 1024)) /dev/urandom >"$HOME/mine/data.bin"
printf 'My Disc(%s*%s()#)#\r\n' "$HOME/mine" "3,145,728" >"$HOME/mine.tsk"
# 690 MB (a sparse file, which takes no room): a CD-R holds 702 MB, but
# after a first session and the lead-in and lead-out it takes, 680 MB
# are free.
mkdir -p "$HOME/huge"
truncate -s 690M "$HOME/huge/big.bin"
printf 'My Disc(%s*%s()#)#\r\n' "$HOME/huge" "723,517,440" >"$HOME/huge.tsk"

# refused MEDIUM WHAT TASK EXPECTED [--appendable]: the disc is made, the
# program started, the task opened and Burn pressed.
refused() {
  local medium=$1 what=$2 task=$3 expected=$4 appendable=${5:-}
  journey_vdrive import E "$JOURNEY_OUT/old.iso" "$medium" $appendable >/dev/null
  journey_vdrive show E >"$JOURNEY_OUT/before-$what.txt"
  journey_start_program
  local start main before box text
  start=$(journey_start_page)
  main=$(journey_open_data_window "$start")
  journey_open_task "$main" "$task"
  before=$(journey_all_windows)
  journey_click "$main" 791 66  # Burn
  box=$(journey_new_window "$before")
  journey_shot "refused-$what"
  [ "$(journey_window_name "$box")" = Information ] ||
    journey_fail "the $what opened \"$(journey_window_name "$box")\" instead of a box that refuses it"
  text=$(journey_box_text "$box")
  journey_log "the $what: $text"
  case "$text" in
  *"$expected"*) ;;
  *) journey_fail "the box for the $what does not say \"$expected\": $text" ;;
  esac
  journey_key_to "$box" "the box" Return
  journey_window_closed "$box" "the box"
  journey_assert "a burn window opened for the $what" [ -z "$(journey_windows '^Burn data disc$')" ]
  journey_end_program
  journey_vdrive show E >"$JOURNEY_OUT/after-$what.txt"
  cmp -s "$JOURNEY_OUT/before-$what.txt" "$JOURNEY_OUT/after-$what.txt" ||
    journey_fail "the $what changed: $(diff "$JOURNEY_OUT/before-$what.txt" "$JOURNEY_OUT/after-$what.txt")"
}

closed="is closed: nothing more can be written to it"
refused dvd-r closed-dvd-r mine "$closed"
refused dvd+r closed-dvd+r mine "$closed"
refused cd-r closed-cd-r mine "$closed"
refused dvd+r-dl closed-dvd+r-dl mine "$closed"
refused cd-r used-cd-r huge "The space of the disc in not enough" --appendable
journey_pass
