#!/usr/bin/env bash
# modes: openbox
# Nine virtual recorders in the drive map: the drive scan reaches eight, so
# the program says at start that the ninth (M:) is left out of the drive
# lists, and leaves it alone. It makes none of M's files and holds no lock
# on it: vdrive puts a disc into M and ejects it while the program runs,
# as it cannot on L, the eighth, which the program holds.
source "$(dirname "$0")/lib.sh"
journey_begin
for letter in E F G H I J K L M; do journey_add_drive "$letter" dvd+rw; done
m_files() { compgen -G "$(journey_drive_image M)*" || true; }

journey_start_program
start=$(journey_start_page)
journey_assert "the program did not say that M: is left out" \
  grep -q "^burner: M: (.*) is left out of the drive lists" "$JOURNEY_OUT/burner.log"
# The drives are opened in letter order; L is the last the program takes.
journey_wait_for "the program to hold L:" bash -c "! '$JOURNEY_BIN/vdrive' eject '$(journey_drive_image L)' 2>'$JOURNEY_OUT/eject-L.txt'"
journey_assert "vdrive did not say that L: is in use: $(cat "$JOURNEY_OUT/eject-L.txt")" \
  grep -q "is in use by" "$JOURNEY_OUT/eject-L.txt"
journey_assert "the program made files of M: $(m_files)" test -z "$(m_files)"

journey_vdrive insert M dvd-r >"$JOURNEY_OUT/insert-M.txt" 2>&1 ||
  journey_fail "vdrive could not put a disc into M: $(cat "$JOURNEY_OUT/insert-M.txt")"
journey_vdrive eject M >"$JOURNEY_OUT/eject-M.txt" 2>&1 ||
  journey_fail "vdrive could not eject M: $(cat "$JOURNEY_OUT/eject-M.txt")"
journey_shot start-page "$start"

# The program ends (the start page's close) and leaves M as vdrive left it.
journey_program_may_end
journey_click "$start" 555 15
journey_wait_program_end
journey_vdrive show M >"$JOURNEY_OUT/show-M.txt" 2>&1
journey_assert "M: is no longer as vdrive left it: $(cat "$JOURNEY_OUT/show-M.txt")" \
  grep -q "^Medium: *none" "$JOURNEY_OUT/show-M.txt"
journey_pass
