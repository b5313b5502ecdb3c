#!/usr/bin/env bash
# The audio window's source pane follows its folder tree however the tree's
# selection moves: a click on a row's blank part left of its caption, and a
# name typed into the tree. The files each folder shows are dragged into the
# burning list, and the list saved as an audio task file names them. Then
# the window's Copy button opens the copy window over it.
# modes: openbox none
source "$(dirname "$0")/lib.sh"
journey_begin
journey_add_drive E cd-r
mkdir -p "$HOME/music"
printf 'RIFF' >"$HOME/one.wav"
printf 'RIFF' >"$HOME/music/two.wav"

journey_start_program
start=$(journey_start_page)
journey_click "$start" 158 168 # Audio CD
audio=$(journey_window 'Burn Audio CD$')

# The rows of the list a drag starts from: a file is dragged once the list
# shows another folder than before (and has settled there). The picture
# before is of the list drawn with its first folder: a slow program shows
# the window with the list still empty, and the list filled then was no
# sign of the click.
rows=300x60+560+350  # " Parent" and the two rows below it
journey_drawn_region "$audio" "$rows" "$JOURNEY_OUT/list-first.png"

# The tree's "Home" row, clicked left of its expand button; the list then
# shows the home folder: " Parent", "music", "one.wav".
journey_click "$audio" 605 127
journey_region_changed "$audio" "$rows" "$JOURNEY_OUT/list-first.png" "the list to show the home folder"
journey_geometry "$audio"
journey_drag $((WX + 640)) $((WY + 394)) $((WX + 300)) $((WY + 300))
journey_shot home-shown "$audio"

# Back in the tree (the same row, so nothing moves), open "Home" with the
# right arrow and type the start of "music": the list shows " Parent",
# "two.wav".
journey_region "$audio" "$rows" "$JOURNEY_OUT/list-home.png"
journey_click "$audio" 605 127
journey_key_to "$audio" "the audio window" Right
journey_type mu
journey_region_changed "$audio" "$rows" "$JOURNEY_OUT/list-home.png" "the list to show the music folder"
journey_drag $((WX + 640)) $((WY + 376)) $((WX + 300)) $((WY + 300))
journey_shot music-shown "$audio"

# Save: the task file names the two tracks, in the order they came.
before=$(journey_all_windows)
journey_click "$audio" 105 45
dialog=$(journey_new_window "$before")
journey_answer_file_dialog "$dialog" "$HOME/tracks.atf"
journey_wait_for "the task file" test -s "$HOME/tracks.atf"
tracks=$(tr -d '\r' <"$HOME/tracks.atf")
[ "$tracks" = "$HOME/one.wav"$'\n'"$HOME/music/two.wav" ] ||
  journey_fail "the burning list holds what the list showed before the tree moved: $tracks"

# Copy opens the copy window; closing it leaves the audio window.
journey_click "$audio" 801 45
copy=$(journey_window '^Make a copy of the disc$')
journey_shot copy-window
journey_click_close "$copy"
journey_window_gone '^Make a copy of the disc$'
journey_assert "the audio window went away" test -n "$(journey_windows 'Burn Audio CD$')"
journey_pass
