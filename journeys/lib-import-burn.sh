# What the import-burn journeys share: drive E, a DVD+RW that holds one
# session (one-a.txt, one-b.bin, deep/one-c.bin) in $JOURNEY_OUT/old.iso,
# Import Session on for the last session as the options window saves it,
# the user's new folder "added" in the home folder, and open_burn_dialog,
# which drags that folder onto the compilation and opens the burn dialog
# (sets dialog). Sourced after lib.sh.
journey_begin
journey_add_drive E dvd+rw
image=$(journey_drive_image E)

# The disc's session.
mkdir -p "$JOURNEY_OUT/old/deep"
printf 'the first session, kept\n' >"$JOURNEY_OUT/old/one-a.txt"
head -c 1500000 /dev/urandom >"$JOURNEY_OUT/old/one-b.bin"
head -c 800000 /dev/urandom >"$JOURNEY_OUT/old/deep/one-c.bin"
xorriso -as mkisofs -quiet -J -R -V FIRST -o "$JOURNEY_OUT/old.iso" "$JOURNEY_OUT/old" 2>/dev/null

# Import Session on, for the last session, as the options window saves it.
mkdir -p "$XDG_CONFIG_HOME/burner"
printf '[Burning]\r\nImportSession=1\r\nSessionNo=-1\r\n' >"$XDG_CONFIG_HOME/burner/Option.ini"

# The user's new folder, the only one in the home folder.
mkdir -p "$HOME/added/inner"
printf 'added in the second burn\n' >"$HOME/added/two-a.txt"
head -c 600000 /dev/urandom >"$HOME/added/inner/two-b.bin"

# The program, the data window, the new folder dragged from the explorer
# pane (Home, then its "added" folder once the list shows the home folder)
# onto the entry list, and the burn dialog: sets dialog.
open_burn_dialog() {
  local start main rows=300x40+486+358
  start=$(journey_start_page)
  main=$(journey_open_data_window "$start")
  journey_region "$main" "$rows" "$JOURNEY_OUT/list-first.png"
  journey_click "$main" 567 134
  journey_region_changed "$main" "$rows" "$JOURNEY_OUT/list-first.png" "the list to show the home folder"
  journey_geometry "$main"
  journey_drag $((WX + 521)) $((WY + 384)) $((WX + 241)) $((WY + 484))
  journey_shot dragged-from-explorer "$main"
  dialog=$(journey_open_burn_dialog "$main")
}
