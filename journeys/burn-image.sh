#!/usr/bin/env bash
# Burn ISO, as a new user does it: start page > ISO Image > Burn ISO, the
# image chosen with "...", a drive, Start. An empty file is refused at
# Start. An image goes on a disc as it is, from the disc's first sector,
# so a disc that cannot take all of it is refused at Start, before
# anything is written, with a box that says why: a blank CD-R too small
# for the image (the box gives both sizes), a closed CD-R (found behind
# an open tray that Retry closes), an appendable DVD+R. vdrive shows each
# disc as it was. A DVD+RW holding a burn takes the image, and the log
# says first that it replaces what the disc holds; a blank CD-R and a
# blank DVD+R take it too. Each burned disc reads back as the image byte
# for byte (vdrive export) and as its files (xorriso through the preload
# library). An image shorter than the shortest track, burned onto a blank
# DVD+RW, ends with its own size as Total Size and Finished, the progress
# bar full, and the disc holds it.
# modes: openbox
source "$(dirname "$0")/lib.sh"
journey_begin

# The image: a folder of a few files, built by a peer.
mkdir -p "$HOME/photos/2024"
head -c 3000000 /dev/urandom >"$HOME/photos/2024/beach.raw"
echo "the summer's pictures" >"$HOME/photos/readme.txt"
xorriso -as mkisofs -quiet -J -R -V PHOTOS -o "$HOME/photos.iso" "$HOME/photos" 2>"$JOURNEY_OUT/mkisofs.log" ||
  journey_fail "xorriso could not build the image: $(tail -3 "$JOURNEY_OUT/mkisofs.log")"
# 744 MB (a sparse file, which takes no room here): more than a CD-R holds.
truncate -s $((381044 * 2048)) "$HOME/huge.iso"
: >"$HOME/empty.iso"
# What the used discs hold.
mkdir -p "$JOURNEY_OUT/old"
echo "an earlier burn" >"$JOURNEY_OUT/old/old.txt"
"$JOURNEY_BIN/mkimage" "$JOURNEY_OUT/old" "$JOURNEY_OUT/old.iso" >"$JOURNEY_OUT/mkimage.log" 2>&1 ||
  journey_fail "mkimage could not make the used discs' image"

# The drives, in the order the drive list shows them.
journey_add_drive E cd-r     # blank
journey_add_drive F cd-r     # closed, tray open
journey_add_drive G dvd+r    # one session, appendable
journey_add_drive H dvd+rw   # holding a burn
journey_add_drive I dvd+r    # blank
journey_add_drive J dvd+rw   # blank
journey_vdrive insert E cd-r >/dev/null
journey_vdrive import F "$JOURNEY_OUT/old.iso" cd-r >/dev/null
journey_vdrive import G "$JOURNEY_OUT/old.iso" dvd+r --appendable >/dev/null
journey_vdrive import H "$JOURNEY_OUT/old.iso" dvd+rw >/dev/null
journey_vdrive insert I dvd+r >/dev/null
journey_vdrive insert J dvd+rw >/dev/null
journey_drive_setting F tray open
for letter in E F G H I; do journey_vdrive show "$letter" >"$JOURNEY_OUT/before-$letter.txt"; done

journey_start_program
start=$(journey_start_page)
journey_click "$start" 158 378  # ISO Image
main=$(journey_window 'V1\.8$')

# Burn ISO from the data window: the dialog, the image chosen through
# "...", the drive at INDEX of the list (burn_dialog IMAGE INDEX).
burn_dialog() {
  local image=$1 index=$2 before
  before=$(journey_all_windows)
  journey_click "$main" 802 66  # Burn ISO
  dialog=$(journey_new_window "$before")
  [ "$(journey_window_name "$dialog")" = 'Burn .ISO to CD \ DVD' ] ||
    journey_fail "Burn ISO opened \"$(journey_window_name "$dialog")\""
  choose_image "$image"
  journey_choose_item "$dialog" 330 111 "$index"
}
# The image chosen in the open dialog through "...".
choose_image() {
  local before file
  before=$(journey_all_windows)
  journey_click "$dialog" 516 72  # "..."
  file=$(journey_new_window "$before")
  journey_answer_file_dialog "$file" "$1"
}

# Start, and the box that refuses the disc: its words must hold EXPECTED;
# the dialog stays as it was for another choice (refused WHAT EXPECTED).
refused() {
  local what=$1 expected=$2 box text
  box=$(journey_window '^Information$')
  journey_shot "refused-$what"
  text=$(journey_box_text "$box")
  journey_log "$what: $text"
  case "$text" in
  *"$expected"*) ;;
  *) journey_fail "the box for $what does not say \"$expected\": $text" ;;
  esac
  journey_key_to "$box" "the box" Return
  journey_window_closed "$box" "the box"
  journey_assert "the dialog left its setup view for $what" \
    [ "$(journey_window_name "$dialog")" = 'Burn .ISO to CD \ DVD' ]
}

# 0. An empty file, chosen by mistake: nothing to burn, whatever the disc.
burn_dialog "$HOME/empty.iso" 0
journey_click "$dialog" 497 383  # Start
refused "the empty image" "The source .ISO file you enter is empty: there is nothing in it to burn."

# 1. A blank CD-R, an image larger than it.
choose_image "$HOME/huge.iso"
journey_click "$dialog" 497 383  # Start
refused "the blank CD-R" \
  'The image "huge.iso" takes 744.23 MB, but the disc in drive E: has room for 702.83 MB. Please insert a larger blank disc.'

# 2. The closed CD-R behind an open tray: Retry closes it, then the refusal.
journey_choose_item "$dialog" 330 111 1
journey_click "$dialog" 497 383
tray=$(journey_window '^Informaiton$')
journey_key_to "$tray" "the open-tray message" alt+r  # Retry
journey_window_closed "$tray" "the open-tray message"
refused "the closed CD-R" \
  "The disc in drive F: is closed: nothing more can be written to it. An image is written from the disc's first sector, so it needs a blank disc: please insert one into it."

# 3. The appendable DVD+R.
journey_choose_item "$dialog" 330 111 2
journey_click "$dialog" 497 383
refused "the appendable DVD+R" \
  "The disc in drive G: already holds data. An image is written from the disc's first sector, so it needs a blank disc: please insert one into it."
journey_click_close "$dialog"
journey_window_closed "$dialog" "the Burn ISO dialog"

for letter in E G; do
  journey_vdrive show "$letter" >"$JOURNEY_OUT/after-$letter.txt"
  cmp -s "$JOURNEY_OUT/before-$letter.txt" "$JOURNEY_OUT/after-$letter.txt" ||
    journey_fail "drive $letter changed: $(diff "$JOURNEY_OUT/before-$letter.txt" "$JOURNEY_OUT/after-$letter.txt")"
done
# F's tray was closed by Retry; its disc is the same.
journey_vdrive show F | grep -v '^Tray:' >"$JOURNEY_OUT/after-F.txt"
grep -v '^Tray:' "$JOURNEY_OUT/before-F.txt" | cmp -s - "$JOURNEY_OUT/after-F.txt" ||
  journey_fail "drive F's disc changed: $(grep -v '^Tray:' "$JOURNEY_OUT/before-F.txt" | diff - "$JOURNEY_OUT/after-F.txt")"

# 4. The image on the DVD+RW holding a burn, the blank CD-R, the blank
# DVD+R: each burns, and the DVD+RW's log says what the image replaces.
burned() {
  local letter=$1 index=$2
  burn_dialog "$HOME/photos.iso" "$index"
  journey_click "$dialog" 497 383  # Start
  # "Eject the disc after done" is on: the tray opens once the burn is done.
  JOURNEY_TIMEOUT=120 journey_wait_for "the tray of $letter to open after the burn" \
    journey_tray_is "$(journey_drive_image "$letter")" open
  journey_saved_log "$dialog" "log-$letter" >"$JOURNEY_OUT/log-$letter.txt"
  grep -q 'Write/Burn CD(DVD) Process done$' "$JOURNEY_OUT/log-$letter.txt" ||
    journey_fail "the burn on $letter did not end well: $(grep '>>>' "$JOURNEY_OUT/log-$letter.txt" | tail -3)"
  journey_wait_for "the dialog to close" journey_burn_dialog_finishes "$dialog"
}
burned H 3
replaced='The DVD+RW holds an earlier burn. The image is written from its first sector: what it holds now is replaced by the image.'
grep -qF "$replaced" "$JOURNEY_OUT/log-H.txt" || journey_fail "the DVD+RW's log does not say the image replaces its burn"
[ "$(grep -nF "$replaced" "$JOURNEY_OUT/log-H.txt" | cut -d: -f1)" -lt \
  "$(grep -n 'Start burning\.$' "$JOURNEY_OUT/log-H.txt" | cut -d: -f1)" ] ||
  journey_fail "the DVD+RW's log says what is replaced only after the burn started"
burned E 0
grep -qF 'holds an earlier burn' "$JOURNEY_OUT/log-E.txt" && journey_fail "the blank CD-R's log says it held a burn"
burned I 4

# 5. An image of 200 blocks (under the shortest track, 300 blocks) on the
# blank DVD+RW: the burn ends with the image's size as the total, all of
# it finished (the two read the same, pixel for pixel) and the progress
# bar full.
head -c $((200 * 2048)) /dev/urandom >"$HOME/short.iso"
burn_dialog "$HOME/short.iso" 5
journey_click "$dialog" 497 383  # Start
JOURNEY_TIMEOUT=120 journey_wait_for "the tray of J to open after the burn" \
  journey_tray_is "$(journey_drive_image J)" open
journey_shot short-burned "$dialog"
journey_settled_region "$dialog" 140x16+136+52 "$JOURNEY_OUT/total.png"
journey_settled_region "$dialog" 140x16+404+52 "$JOURNEY_OUT/finished.png"
journey_same_pictures "$JOURNEY_OUT/total.png" "$JOURNEY_OUT/finished.png" ||
  journey_fail "the short image's burn ended with Finished short of its Total Size"
journey_progress_bar_full "$dialog" "the short image's burn"
journey_wait_for "the dialog to close" journey_burn_dialog_finishes "$dialog"

# Each disc, read back: the image byte for byte, and its files.
journey_end_program
size=$(stat -c %s "$HOME/photos.iso")
for letter in H E I; do
  journey_vdrive close "$letter" >/dev/null
  journey_vdrive export "$letter" "$JOURNEY_OUT/disc-$letter.iso" >/dev/null
  head -c "$size" "$JOURNEY_OUT/disc-$letter.iso" >"$JOURNEY_OUT/head-$letter.iso"
  journey_same_bytes "$HOME/photos.iso" "$JOURNEY_OUT/head-$letter.iso"
  journey_read_last_session "$letter" "$JOURNEY_OUT/read-$letter"
  diff -r "$HOME/photos" "$JOURNEY_OUT/read-$letter" >"$JOURNEY_OUT/diff-$letter.txt" 2>&1 ||
    journey_fail "drive $letter's files differ from the image's: $(head -5 "$JOURNEY_OUT/diff-$letter.txt")"
  grep -q 'old.txt' <(ls -R "$JOURNEY_OUT/read-$letter") && journey_fail "drive $letter still shows the earlier burn"
done
journey_vdrive close J >/dev/null
journey_vdrive export J "$JOURNEY_OUT/disc-J.iso" >/dev/null
head -c $((200 * 2048)) "$JOURNEY_OUT/disc-J.iso" >"$JOURNEY_OUT/head-J.iso"
journey_same_bytes "$HOME/short.iso" "$JOURNEY_OUT/head-J.iso"

journey_pass
