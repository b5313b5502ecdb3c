#!/usr/bin/env bash
# modes: openbox none
# The audio window's Drive, Disc and Erase act on the drive chosen in the
# audio window, not on the main window's. Three rewritable discs each hold
# a session (F's larger than the others). The drive and disc windows the
# main window shows for F and for E are kept as pictures; with E chosen in
# the main window and F in the audio window, the audio window's Drive and
# Disc show F's pictures, its Erase opens on F and blanks F alone (vdrive
# shows every drive before and after), and while the erase window is open
# the audio window takes no click: neither its Drive nor its Eject does
# anything.
# (A click on the disabled audio window lets the window manager raise it
# over the erase window, so those clicks come last.)
source "$(dirname "$0")/lib.sh"
journey_begin

work=$HOME/work
mkdir -p "$work/small" "$work/large"
echo "a small session" >"$work/small/a.txt"
head -c 3000000 /dev/urandom >"$work/large/b.bin"
xorriso -as mkisofs -quiet -V SMALL -o "$JOURNEY_OUT/small.iso" "$work/small" 2>/dev/null
xorriso -as mkisofs -quiet -V LARGE -o "$JOURNEY_OUT/large.iso" "$work/large" 2>/dev/null
for letter in E F G; do journey_add_drive $letter cd-rw; done
journey_vdrive import E "$JOURNEY_OUT/small.iso" cd-rw >/dev/null
journey_vdrive import F "$JOURNEY_OUT/large.iso" cd-rw >/dev/null
journey_vdrive import G "$JOURNEY_OUT/small.iso" cd-rw >/dev/null
# The virtual drives work ten times as fast as real ones.
for letter in E F G; do journey_drive_setting "$letter" timing 10; done
disc_status() { journey_vdrive show "$1" | sed -n 's/^Status: *//p'; }
tray() { journey_vdrive show "$1" | sed -n 's/^Tray: *//p'; }
all_drives() { for l in E F G; do printf '%s:%s/%s ' "$l" "$(disc_status $l)" "$(tray $l)"; done; }
journey_log "before: $(all_drives)"
journey_assert "every disc holds a session" [ "$(all_drives)" = "E:complete/closed F:complete/closed G:complete/closed " ]

# The top of the drive window (the drive's id) and of the disc window
# (medium, size, used space) that button DX DY of window WID opens, and
# the button 40 px right of it. Without EXPECTED they are kept as
# NAME-drive.png and NAME-disc.png once their painting has settled; with
# it, each window must come to show EXPECTED-drive.png, EXPECTED-disc.png.
keep_pictures() {
  local wid=$1 dx=$2 dy=$3 name=$4 expected=${5:-} shown
  journey_click "$wid" "$dx" "$dy"
  shown=$(journey_window '^Device Capabilities$')
  look_at "$shown" 360x28+0+0 "$name-drive" "$expected" "the drive window of $name to look like $expected's"
  click_inside "$shown" 190 308  # Close
  journey_window_closed "$shown" "the drive window"
  journey_click "$wid" $((dx + 40)) "$dy"
  shown=$(journey_window '^Disc & Sessions Information$')
  look_at "$shown" 360x80+0+0 "$name-disc" "$expected" "the disc window of $name to look like $expected's"
  journey_key_to "$shown" "the disc window" Escape
  journey_window_closed "$shown" "the disc window"
}
look_at() {
  local wid=$1 geometry=$2 name=$3 expected=$4 what=$5
  if [ -z "$expected" ]; then
    journey_settled_region "$wid" "$geometry" "$JOURNEY_OUT/$name.png"
  else
    journey_wait_for "$what" shows "$wid" "$geometry" "$name" "${expected}-${name##*-}"
  fi
}
shows() {
  journey_region "$1" "$2" "$JOURNEY_OUT/$3.png"
  journey_same_pictures "$JOURNEY_OUT/$3.png" "$JOURNEY_OUT/$4.png"
}
# A click at DX DY into window WID by the X server's own idea of where the
# window lies (a dialog that the window manager frames is placed lower by
# xdotool's).
click_inside() {
  local x y
  x=$(xwininfo -id "$1" | sed -n 's/^ *Absolute upper-left X: *//p')
  y=$(xwininfo -id "$1" | sed -n 's/^ *Absolute upper-left Y: *//p')
  journey_click_at $((x + $2)) $((y + $3))
}
other_picture() { ! journey_same_pictures "$JOURNEY_OUT/$1.png" "$JOURNEY_OUT/$2.png"; }

journey_start_program
start=$(journey_start_page)
main=$(journey_open_data_window "$start")
journey_choose_item "$main" 578 65 1
keep_pictures "$main" 655 65 main-F
journey_choose_item "$main" 578 65 0
keep_pictures "$main" 655 65 main-E
journey_assert "F's drive window looks like E's" other_picture main-F-drive main-E-drive
journey_assert "F's disc window looks like E's" other_picture main-F-disc main-E-disc

# E stays chosen in the main window; the audio window from the start page.
journey_click_close "$main"
journey_window_gone 'Burn Data CD/DVD'
start=$(journey_window '^Vantor All to CD DVD Burner$')
journey_click "$start" 158 168 # Audio CD
audio=$(journey_window 'Burn Audio CD$')
journey_choose_item "$audio" 460 44 1
keep_pictures "$audio" 676 45 audio main-F

# Erase opens on F and blanks it.
journey_click "$audio" 841 45
erase=$(journey_window '^Erase Disc$')
journey_shot erase-window "$erase"
journey_click "$erase" 200 292  # Erase
question=$(journey_window 'Want to Quick Erase')
journey_key_to "$question" "the erase question" alt+y
done_box=$(journey_window '^Information')  # "Erase process done."
journey_shot erase-done
journey_key_to "$done_box" "the message that the erase is done" Return
journey_window_gone '^Information'

# The erased disc came out (the options eject after an erase): F's tray,
# no other. With the erase window still open the audio window takes no
# click.
trays() { printf '%s/%s/%s' "$(tray E)" "$(tray F)" "$(tray G)"; }
journey_assert "the erase ejected another drive than F" [ "$(trays)" = closed/open/closed ]
journey_click "$audio" 676 45  # Drive
journey_click "$audio" 635 45  # Eject
journey_click_taken
sleep 1  # a window or a tray the clicks moved would have moved by now
journey_assert "the audio window's Drive opened its window beside the erase window" \
  [ -z "$(journey_windows '^Device Capabilities$')" ]
journey_assert "the audio window's Eject moved a tray beside the erase window" \
  [ "$(trays)" = closed/open/closed ]
journey_log "after: $(all_drives)"
journey_assert "F alone is blank after the audio window's erase" \
  [ "$(all_drives)" = "E:complete/closed F:blank/open G:complete/closed " ]
journey_pass
