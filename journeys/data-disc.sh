#!/usr/bin/env bash
# A data disc composed with the mouse: a folder dragged from the explorer
# pane and a file dropped from another program, the task saved, cleared and
# opened again, burned to a virtual DVD+RW and read back by xorriso and
# isoinfo. The folder holds names of every kind and things no disc can
# hold (a link back to its parent, a FIFO), which the program must leave
# out and name.
# modes: openbox none
source "$(dirname "$0")/lib.sh"
journey_begin
journey_add_drive E dvd+rw

# What the disc must hold: $want/disc, and $want/extra.bin from outside.
want="$JOURNEY_OUT/want"
mkdir -p "$want/disc"
(
  cd "$want/disc"
  echo "plain" >plain.txt
  echo "accents" >"Unicode é ü ß 中文.txt"
  echo "astral" >"Astral 😀 𝄞.txt"
  echo "lower" >Readme.txt
  echo "upper" >README.TXT
  echo "long" >"$(printf 'L%.0s' {1..90}).txt"
  mkdir -p deep/2/3/4/5/6
  echo "deep" >deep/2/3/4/5/6/deep.txt
  head -c 300000 /dev/urandom >random.bin
)
head -c 70000 /dev/urandom >"$want/extra.bin"

# What the user has: the same, plus a link back up and a FIFO.
cp -a "$want/disc" "$HOME/disc"
ln -s .. "$HOME/disc/deep/up"
mkfifo "$HOME/disc/pipe"
mkdir -p "$JOURNEY_OUT/elsewhere"
cp "$want/extra.bin" "$JOURNEY_OUT/elsewhere/extra.bin"

journey_start_program
start=$(journey_start_page)
main=$(journey_open_data_window "$start")

# The explorer pane: Home, then drag its "disc" folder onto the entry list.
journey_click "$main" 567 134
journey_click_taken
journey_geometry "$main"
journey_drag $((WX + 521)) $((WY + 384)) $((WX + 241)) $((WY + 484))
journey_shot dragged-from-explorer "$main"

# Another program's file, dropped on the same list.
"$JOURNEY_TOOLS/journey-dragsource" "$JOURNEY_OUT/elsewhere/extra.bin" >"$JOURNEY_OUT/dragsource.log" 2>&1 &
JOURNEY_PIDS+=($!)
source_window=$(journey_window '^Journey drag source$')
journey_geometry "$source_window"
sx=$((WX + WW / 2)) sy=$((WY + WH / 2))
journey_geometry "$main"
journey_drag_in "$sx" "$sy" $((WX + 241)) $((WY + 560)) 20
journey_wait_for "the drop's outcome" grep -q '^drop' "$JOURNEY_OUT/dragsource.log"
grep -q '^drop accepted' "$JOURNEY_OUT/dragsource.log" || journey_fail "the entry list refused a drop from another program"
journey_shot dropped-from-outside "$main"

# Save, New, Open: what comes back is what was saved.
journey_save_task() {
  local before dialog
  before=$(journey_all_windows)
  journey_click "$main" 101 66
  dialog=$(journey_new_window "$before")
  journey_answer_file_dialog "$dialog" "$1"
  journey_wait_for "the saved task file $1" test -s "$1"
}
journey_save_task "$HOME/first.tsk"
grep -q "disc" "$HOME/first.tsk" || journey_fail "the saved task lacks the dragged folder"
grep -q "extra.bin" "$HOME/first.tsk" || journey_fail "the saved task lacks the dropped file"

journey_click "$main" 25 66
journey_shot after-new "$main"
journey_save_task "$HOME/empty.tsk"
grep -q "extra.bin" "$HOME/empty.tsk" && journey_fail "New left the old entries in place"

before=$(journey_all_windows)
journey_click "$main" 63 66
dialog=$(journey_new_window "$before")
journey_answer_file_dialog "$dialog" "$HOME/first.tsk"
journey_save_task "$HOME/reopened.tsk"
cmp -s "$HOME/first.tsk" "$HOME/reopened.tsk" || journey_fail "the task opened again differs from the one saved"

# Burn with the default options; the program names what it leaves out and
# asks whether to burn without it.
before=$(journey_all_windows)
journey_click "$main" 791 66
burn=$(journey_new_window "$before")
journey_shot burn-dialog "$burn"
journey_click "$burn" 497 383
question=$(journey_window '^Information$')
journey_shot left-out-question "$question"
journey_click "$question" 10 10
journey_focused "$question" "the question"
journey_key Return
journey_wait_for "the tray to open after the burn" \
  journey_tray_is "$(journey_drive_image E)" open
journey_shot burned "$burn"

# The log, saved as the user would, names both things left out.
before=$(journey_all_windows)
journey_click "$burn" 51 458
dialog=$(journey_new_window "$before")
journey_answer_file_dialog "$dialog" "$HOME/burn-log.rtf"
journey_wait_for "the saved burn log" test -s "$HOME/burn-log.rtf"
unrtf --text "$HOME/burn-log.rtf" >"$JOURNEY_OUT/burn-log.txt" 2>/dev/null
grep -q 'deep.up' "$JOURNEY_OUT/burn-log.txt" || journey_fail "the log does not name the link back to the parent folder"
grep -q 'disc.pipe' "$JOURNEY_OUT/burn-log.txt" || journey_fail "the log does not name the FIFO"

# The disc, read back by two peers: every name and every byte.
journey_vdrive export E "$JOURNEY_OUT/disc.iso" >/dev/null
xorriso -osirrox on -joliet on -indev "$JOURNEY_OUT/disc.iso" -extract / "$JOURNEY_OUT/got" >"$JOURNEY_OUT/xorriso.log" 2>&1 ||
  journey_fail "xorriso could not read the disc back"
diff -r "$want" "$JOURNEY_OUT/got" >"$JOURNEY_OUT/diff.txt" 2>&1 || journey_fail "the disc differs from the source: $(head -5 "$JOURNEY_OUT/diff.txt")"
(cd "$want" && find . -mindepth 1 | sed 's|^\.||' | sort) >"$JOURNEY_OUT/want.list"
# isoinfo prints Joliet names in Latin-1, with "_" for each UTF-16 unit
# beyond it: the names we want, as isoinfo shows them.
perl -CI -ne 'print map { my $o = ord; $o < 256 ? chr($o) : $o < 0x10000 ? "_" : "__" } split //' \
  <"$JOURNEY_OUT/want.list" | LC_ALL=C sort >"$JOURNEY_OUT/want-latin1.list"
isoinfo -J -f -i "$JOURNEY_OUT/disc.iso" | sed 's/;1$//' | LC_ALL=C sort >"$JOURNEY_OUT/isoinfo.list"
diff "$JOURNEY_OUT/want-latin1.list" "$JOURNEY_OUT/isoinfo.list" >/dev/null ||
  journey_fail "isoinfo's Joliet listing differs: $(diff "$JOURNEY_OUT/want-latin1.list" "$JOURNEY_OUT/isoinfo.list" | head -5)"
isoinfo -l -i "$JOURNEY_OUT/disc.iso" >/dev/null || journey_fail "isoinfo cannot read the ISO 9660 tree"

journey_pass
