#!/usr/bin/env bash
# modes: openbox none
# A program ended during a full erase leaves its drive blanking, as a real
# drive goes on with a blank once it has begun. E (a rewritable disc with a
# session) is erased fully from the data window, and the program is killed
# while E blanks. The next start finds E still blanking: the erase window's
# Erase, the data window's Burn and the audio window's Burn each say in a
# box that drive E is still erasing the disc in it, how far it has come,
# and to try again when it is done; none asks for a disc, and E goes on
# blanking untouched.
source "$(dirname "$0")/lib.sh"
journey_begin

work=$HOME/work
mkdir -p "$work/src"
echo "a session" >"$work/src/a.txt"
xorriso -as mkisofs -quiet -V SESSION -o "$JOURNEY_OUT/session.iso" "$work/src" 2>/dev/null
journey_add_drive E cd-rw
journey_vdrive import E "$JOURNEY_OUT/session.iso" cd-rw >/dev/null
# E blanks fully in twenty minutes, a real drive's time: the whole journey
# comes while it blanks, under any load.
journey_drive_setting E timing 100
printf 'My Disc(%s*%s()#)#\r\n' "$work/src" "10" >"$HOME/src.tsk"
journey_make_three_tracks
disc_status() { journey_vdrive show E | sed -n 's/^Status: *//p'; }
blanking() { [ "$(disc_status)" = blanking ]; }

# The box a step brings up must say what E does, and ask for no disc.
says_still_erasing() {
  local box=$1 what=$2 text
  text=$(journey_box_text "$box")
  journey_log "$what: $text"
  case "$text" in
  *"Drive E: is still erasing the disc in it ("*"% done). Please wait until it has finished, then try again."*) ;;
  *) journey_fail "$what did not say that E is still erasing: $text" ;;
  esac
  case "$text" in
  *nsert*) journey_fail "$what asked for a disc: $text" ;;
  esac
}

journey_start_program
start=$(journey_start_page)
main=$(journey_open_data_window "$start")
journey_click "$main" 871 65  # Erase
erase=$(journey_window '^Erase Disc$')
journey_choose_item "$erase" 300 108 1  # Full erase
journey_click "$erase" 200 292  # Erase
question=$(journey_window 'Want to Complete Erase')
journey_key_to "$question" "the erase question" alt+y
journey_wait_for "E to blank" blanking

# The program is ended as a crash or a kill ends it; the drive goes on.
journey_kill_program
journey_assert "E stopped blanking with the program" blanking

journey_start_program
start=$(journey_start_page)
main=$(journey_open_data_window "$start")

# The erase window's Erase.
journey_click "$main" 871 65  # Erase
erase=$(journey_window '^Erase Disc$')
journey_click "$erase" 200 292  # Erase (quick)
box=$(journey_window '^Informaiton$')
journey_shot erase-told "$box"
says_still_erasing "$box" "the erase window's Erase"
journey_key_to "$box" "the message" Return
journey_window_closed "$box" "the message"
journey_click "$erase" 297 292  # Cancel
journey_window_closed "$erase" "the erase window"

# The data window's Burn with a compilation.
main=$(journey_window 'Burn Data CD/DVD')
journey_open_task "$main" src
journey_click "$main" 791 66  # Burn
box=$(journey_window '^Information$')
journey_shot burn-told "$box"
says_still_erasing "$box" "the data window's Burn"
journey_key_to "$box" "the message" Return
journey_window_closed "$box" "the message"
journey_assert "Burn opened the burn dialog on a blanking drive" [ -z "$(journey_windows '^Burn ')" ]

# The audio window's Burn with tracks.
journey_click_close "$main"
journey_window_gone 'Burn Data CD/DVD$'
start=$(journey_window '^Vantor All to CD DVD Burner$')
journey_click "$start" 158 168  # Audio CD
audio=$(journey_window 'Burn Audio CD$')
journey_audio_add_files "$audio" "${tracks[@]}"
journey_click "$audio" 761 45  # Burn
box=$(journey_window '^Information$')
journey_shot audio-told "$box"
says_still_erasing "$box" "the audio window's Burn"
journey_key_to "$box" "the message" Return
journey_window_closed "$box" "the message"
journey_assert "the audio burning window opened on a blanking drive" [ -z "$(journey_windows '^Burn audio CD$')" ]

journey_assert "E stopped blanking" blanking
journey_assert "the program ended" journey_program_running
journey_pass
