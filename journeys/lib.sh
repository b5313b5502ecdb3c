# Shared verbs of the journey tests: each journey starts the real program
# under an X server of its own and drives it only through X input (XTest,
# by xdotool), then judges the result from outside: the X server's windows,
# the virtual recorders seen by vdrive, discs read back by peers.
#
# A journey script sources this file and calls journey_begin first. CTest
# runs it with JOURNEY_BIN (the build's bin folder), JOURNEY_OUT (a folder
# of its own for screenshots and logs) and JOURNEY_WM ("openbox" to run
# under a window manager, "latewm" under one that frames windows late,
# "none" without one).

set -euo pipefail

: "${JOURNEY_BIN:?JOURNEY_BIN names the build's bin folder}"
: "${JOURNEY_OUT:?JOURNEY_OUT names the journey's output folder}"
JOURNEY_WM=${JOURNEY_WM:-none}
# How long a wait may take, in seconds of a Release build; a journey may
# set it for a step that takes longer. JOURNEY_TIME_SCALE (from the build's
# configuration) stretches every wait by how much slower the build runs.
JOURNEY_TIMEOUT=${JOURNEY_TIMEOUT:-60}
JOURNEY_TIME_SCALE=${JOURNEY_TIME_SCALE:-1}

JOURNEY_PIDS=()
# Audio processes a killed program left, which the journey stopped
# (journey_stop_audio_process): the clean-up ends them.
JOURNEY_AUDIO_PROCESSES=()
JOURNEY_SHOT_COUNT=0
JOURNEY_PASSED=0

# Sets VAR to the moment (in $SECONDS) a wait begun now gives up:
# JOURNEY_TIMEOUT, or the seconds given, stretched by JOURNEY_TIME_SCALE
# (journey_deadline VAR [SECONDS]). Notes when the wait began, for
# journey_between_looks.
journey_deadline() {
  JOURNEY_WAIT_BEGAN=$SECONDS
  printf -v "$1" '%s' $((SECONDS + ${2:-$JOURNEY_TIMEOUT} * JOURNEY_TIME_SCALE))
}

# A pause of SECONDS (a fraction too) that starts no process: a read that
# times out on a pipe nobody writes to (journey_begin opens it). On a busy
# machine each process started costs tens of milliseconds, and a journey
# pauses hundreds of times.
journey_pause() {
  local nothing
  if [ -n "${JOURNEY_PAUSE_FD:-}" ]; then
    read -r -t "$1" -u "$JOURNEY_PAUSE_FD" nothing 2>/dev/null || true
  else
    sleep "$1"
  fi
}

# A moment's pause between two looks at the screen: a tenth of a second,
# stretched by JOURNEY_TIME_SCALE.
journey_moment() { journey_pause "$((JOURNEY_TIME_SCALE / 10)).$((JOURNEY_TIME_SCALE % 10))"; }

journey_log() { printf '[%(%H:%M:%S)T] %s\n' -1 "$*" >&2; }

# Stops every process the journey started, newest first. Screenshots stay
# when the journey failed; a passing journey leaves only its logs.
journey_cleanup() {
  local status=$?
  local i
  # A subshell (a command substitution, say) signalled as it is made,
  # before it has dropped the shell's traps, runs this trap too: the
  # journey's world is the journey's shell's to end, and the subshell leaves
  # it alone.
  [ "$BASHPID" = "$JOURNEY_SHELL_PID" ] || return "$status"
  [ ! -e "$JOURNEY_OUT/failed" ] || [ "$status" != 0 ] || status=1
  # A step that failed on its own (set -e) leaves the scene too.
  if [ "$status" != 0 ] && [ ! -e "$JOURNEY_OUT/failed" ] && [ -n "${JOURNEY_FAILED_STEP:-}" ]; then
    journey_note_failure "a step of the journey: $JOURNEY_FAILED_STEP"
  elif [ "$status" != 0 ] && [ ! -e "$JOURNEY_OUT/scene.txt" ]; then
    { printf '[%(%H:%M:%S)T] the journey ended with status %s\n' -1 "$status" && journey_report_scene; } \
      >"$JOURNEY_OUT/scene.txt" 2>&1 || true
  fi
  # An audio process the journey stopped, which a program asked to end
  # would wait for.
  for i in "${JOURNEY_AUDIO_PROCESSES[@]}"; do journey_kill_audio_process "$i"; done
  # The program first, straight to it (not through its watcher, which
  # would pass the signal on only once it got a turn), and to its end: it
  # must not find its X server gone first, which ends it another way (at
  # exit, where a sanitizer looks for leaks).
  if journey_program_running; then
    journey_signal_program TERM
    wait "$JOURNEY_PROGRAM_PID" 2>/dev/null || true
  fi
  # How every start of the program ended: a crash, also one as the
  # clean-up ends it, fails a journey that would pass.
  local fault
  fault=$(journey_program_ends_fault)
  if [ -n "$fault" ] && [ "$status" = 0 ]; then
    journey_note_failure "$fault"
    JOURNEY_PASSED=0
    status=1
  elif [ -n "$fault" ]; then
    journey_log "besides: $fault"
  fi
  for ((i = ${#JOURNEY_PIDS[@]} - 1; i >= 0; i--)); do
    journey_kill_own "${JOURNEY_PIDS[i]}"
  done
  for ((i = ${#JOURNEY_PIDS[@]} - 1; i >= 0; i--)); do
    wait "${JOURNEY_PIDS[i]}" 2>/dev/null || true
  done
  rm -f "$JOURNEY_OUT/.running"
  # In a sanitizer build a report from any program of ours fails the
  # journey, also one made as a program ended (a leak, a race at exit).
  local report
  report=$(grep -h -m1 -E 'SUMMARY: [A-Za-z]+Sanitizer|runtime error: ' "$JOURNEY_OUT"/*.log 2>/dev/null | head -1 || true)
  if [ -n "$report" ]; then
    journey_log "a sanitizer reported: $report (see the logs in $JOURNEY_OUT)"
    JOURNEY_PASSED=0
    [ "$status" != 0 ] || status=1
  fi
  if [ "$JOURNEY_PASSED" = 1 ] && [ "${JOURNEY_KEEP_SHOTS:-0}" != 1 ]; then
    rm -f "$JOURNEY_OUT"/*.png
  fi
  [ "$status" = 0 ] || journey_log "FAILED (exit $status); screenshots and logs in $JOURNEY_OUT"
  return "$status"
}

# Sends SIGTERM to PID if it is a process of the journey's own that still
# runs (in the journey's main shell). The pid of one that has ended (a
# program started again, an X server tried again) is soon another's on a
# busy machine, where pids go round in minutes: maybe another journey's
# program, which a kill would end without a word.
# (The shell's jobs go through a file, read by the shell itself: a command
# substitution would list its own, none.)
journey_kill_own() {
  local running pids=()
  jobs -rp >"$JOURNEY_OUT/.running" 2>/dev/null || true
  { mapfile -t pids <"$JOURNEY_OUT/.running"; } 2>/dev/null || true
  running=" ${pids[*]} "
  # One the journey holds stopped (journey_hold_window_manager) takes the
  # signal once it runs again.
  [[ $running != *" $1 "* ]] || { kill "$1" && kill -CONT "$1"; } 2>/dev/null || true
}

# Stops the window manager until journey_release_window_manager: a manager
# that handles nothing meanwhile, as one far behind on a busy machine.
journey_hold_window_manager() {
  [ -n "${JOURNEY_WM_PID:-}" ] || journey_fail "there is no window manager to hold (JOURNEY_WM=$JOURNEY_WM)"
  kill -STOP "$JOURNEY_WM_PID"
}
journey_release_window_manager() { kill -CONT "$JOURNEY_WM_PID"; }

# Marks the journey as passed; call it last. Every start of the program
# must have ended well, if it has ended (journey_program_end_fault); the
# clean-up judges the end of one that still runs.
journey_pass() {
  # A failure inside a command substitution ends only that subshell.
  [ ! -e "$JOURNEY_OUT/failed" ] || exit 1
  local fault
  fault=$(journey_program_ends_fault)
  [ -z "$fault" ] || journey_fail "$fault"
  JOURNEY_PASSED=1
  journey_log "passed"
}

# Fails the journey. Only the first failure is told: a step that failed
# in a subshell leaves the next ones failing after it. The failure and the
# scene (journey_report_scene) go to stderr and stay in the output folder,
# beside the screenshots: the failure in "failed", the scene in scene.txt.
journey_fail() {
  journey_note_failure "$@"
  exit 1
}

# The part of journey_fail that keeps the failure, for the clean-up, which
# must go on after it.
journey_note_failure() {
  [ ! -e "$JOURNEY_OUT/failed" ] || return 0
  printf '%s\n' "$*" >"$JOURNEY_OUT/failed"
  journey_log "FAIL: $*"
  journey_shot "failure" || true
  { printf '[%(%H:%M:%S)T] FAIL: %s\n' -1 "$*" && journey_report_scene; } >"$JOURNEY_OUT/scene.txt" 2>&1 || true
  tail -n +2 "$JOURNEY_OUT/scene.txt" >&2 || true
}

# What the screen held when a journey failed: the windows from the top of
# the stack down, where the mouse was, whether the program still ran, and
# its last input.
journey_report_scene() {
  if [ -n "${JOURNEY_PROGRAM_PID:-}" ]; then
    echo "--- the program $(journey_program_how_ended)"
    journey_program_running && journey_program_threads
  fi
  if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
    echo "--- windows, topmost first:"
    xwininfo -root -children 2>/dev/null | grep -E '^ +0x' | grep -v '1x1+' | head -20
    echo "--- mouse: $(xdotool getmouselocation 2>/dev/null)"
  else
    echo "--- no X server answers on display ${DISPLAY:-(none)}"
  fi
  if [ -f "$JOURNEY_OUT/burner.log" ]; then
    echo "--- the program's last lines, its input trace aside:"
    grep -v '^input ' "$JOURNEY_OUT/burner.log" | tail -10
    echo "--- the program's last input:"
    grep '^input ' "$JOURNEY_OUT/burner.log" | tail -25
  fi
}

# Where each thread of the running program stands, in threads.txt of the
# output folder (by gdb, when the machine has it): whether a program that
# stood still was waiting or hung, and on what.
journey_program_threads() {
  command -v gdb >/dev/null || return 0
  timeout 120 gdb -p "$JOURNEY_PROGRAM_OWN_PID" -batch -nx -ex 'thread apply all bt 30' \
    >"$JOURNEY_OUT/threads.txt" 2>&1 || true
  echo "--- where its threads stood: threads.txt ($(grep -c '^Thread ' "$JOURNEY_OUT/threads.txt" || true) threads)"
}

# Runs "$@" in the background, remembered for the clean-up.
journey_spawn() {
  "$@" &
  JOURNEY_PIDS+=($!)
}

# A scratch world of the journey's own: a home folder that holds only what
# the journey puts there (the XDG folders lie beside it, so the explorer
# pane lists nothing else there),
# an X server (with the window manager JOURNEY_WM names) and the program's drive
# map, whose recorders keep their discs in $JOURNEY_OUT/drives.
journey_begin() {
  rm -rf "$JOURNEY_OUT"
  mkdir -p "$JOURNEY_OUT"
  # The pipe journey_pause waits on: opened for reading and writing, it
  # never ends.
  mkfifo "$JOURNEY_OUT/.pause"
  exec {JOURNEY_PAUSE_FD}<>"$JOURNEY_OUT/.pause"
  rm -f "$JOURNEY_OUT/.pause"
  JOURNEY_SHELL_PID=$BASHPID
  trap journey_cleanup EXIT
  # A step of the script itself that fails (set -e) is named when the
  # journey ends: "xorriso ... failed (status 1, line 19)". (Not inherited
  # by functions or subshells: a helper that fails says why itself.)
  trap 'JOURNEY_FAILED_STEP="$BASH_COMMAND failed (status $?, line $LINENO)"' ERR
  export HOME="$JOURNEY_OUT/home"
  export XDG_CONFIG_HOME="$JOURNEY_OUT/xdg/config"
  export XDG_DATA_HOME="$JOURNEY_OUT/xdg/data"
  export XDG_CACHE_HOME="$JOURNEY_OUT/xdg/cache"
  export XDG_RUNTIME_DIR="$JOURNEY_OUT/xdg/runtime"
  mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR" "$JOURNEY_OUT/drives"
  chmod 700 "$XDG_RUNTIME_DIR"
  export QT_QPA_PLATFORM=xcb
  unset WAYLAND_DISPLAY SESSION_MANAGER
  export BURNER_DRIVE_MAP="$JOURNEY_OUT/drives/DriveMap.ini"
  : >"$BURNER_DRIVE_MAP"
  journey_start_display
}

# The X server's last word, if it said any, as ' ("...")'.
# The lines a server writes for each display number it finds taken, on its
# way to a free one, are no word on how it ended and are left out.
journey_xvfb_said() {
  local said
  said=$(grep -v -e '^[[:space:]]*$' -e '^_XSERVTrans' "$JOURNEY_OUT/xvfb.log" 2>/dev/null | tail -1)
  [ -z "$said" ] || printf ' ("%s")' "$said"
}

# How the X server ended, in JOURNEY_XVFB_ENDED: " (killed by signal 9)"
# or " (status 1)" where this shell can still tell (the server is its
# child: not in a command substitution), else nothing.
journey_xvfb_how_ended() {
  local status=0
  JOURNEY_XVFB_ENDED=""
  wait "$JOURNEY_XVFB_PID" 2>/dev/null || status=$?
  if [ "$status" -gt 128 ] && [ "$status" -ne 255 ]; then
    JOURNEY_XVFB_ENDED=" (killed by signal $((status - 128)))"
  elif [ "$status" -ne 127 ]; then
    JOURNEY_XVFB_ENDED=" (status $status)"
  fi
}

# The X server takes the first display number no other server holds and
# names it once it answers there (-displayfd). A server that ends first, or
# whose display then does not answer, is tried again; after the third the
# journey fails with its last word. -noreset: the server must not reset
# when the check's client leaves, while the program makes its first
# connection (a program once found no display there). -r: no key repeats
# itself. xdotool holds each key it types down for a moment, and on a
# loaded machine its release can reach the server after the repeat delay:
# the key would come twice or more ("jouuuurneys"), as a person's never
# does. JOURNEY_XVFB_ARGS, when set, are further arguments for the server
# (words split at blanks; the harness's own tests make its repeat delay
# tiny with them).
journey_start_display() {
  local fdfile="$JOURNEY_OUT/display" attempt
  for attempt in 1 2 3; do
    : >"$fdfile"
    # shellcheck disable=SC2086
    Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp -noreset -r ${JOURNEY_XVFB_ARGS:-} \
      3>"$fdfile" 2>"$JOURNEY_OUT/xvfb.log" &
    JOURNEY_XVFB_PID=$!
    JOURNEY_PIDS+=("$JOURNEY_XVFB_PID")
    local deadline
    journey_deadline deadline
    while [ ! -s "$fdfile" ] && kill -0 "$JOURNEY_XVFB_PID" 2>/dev/null && [ $SECONDS -lt $deadline ]; do journey_pause 0.05; done
    if [ -s "$fdfile" ]; then
      export DISPLAY=":$(tr -d '[:space:]' <"$fdfile")"
      xdpyinfo >/dev/null 2>&1 && break
      unset DISPLAY
    fi
    journey_kill_own "$JOURNEY_XVFB_PID"
    wait "$JOURNEY_XVFB_PID" 2>/dev/null || true
    [ "$attempt" -lt 3 ] ||
      journey_fail "the X server could not start$(journey_xvfb_said)"
  done
  journey_log "display $DISPLAY (X server pid $JOURNEY_XVFB_PID), window manager: $JOURNEY_WM"
  journey_start_xquery
  if [ "$JOURNEY_WM" = openbox ]; then
    # Debian's own openbox settings (/etc/xdg/openbox), as a user has them.
    journey_spawn openbox --sm-disable >"$JOURNEY_OUT/openbox.log" 2>&1
    JOURNEY_WM_PID=$!
    # openbox names itself on the root a moment before it handles the
    # windows that ask to be mapped, and a window that asks in that moment
    # is never mapped: the program starts once openbox has taken a window
    # mapped after its start.
    journey_wait_for "the window manager to name itself" journey_manager_named
    journey_wait_for "the window manager to take a window" journey_manager_takes_windows
  elif [ "$JOURNEY_WM" = latewm ]; then
    # A manager that is behind on everything and frames windows late
    # (journeys/latewm.c); it names itself once it manages the screen.
    journey_spawn "$JOURNEY_TOOLS/journey-latewm" >"$JOURNEY_OUT/latewm.log" 2>&1
    JOURNEY_WM_PID=$!
    journey_wait_for "the window manager to name itself" journey_manager_named
  fi
}

# Whether a window manager has named itself on the root
# (_NET_SUPPORTING_WM_CHECK; xprop's status is 0 also while there is none).
journey_manager_named() {
  [[ $(xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null) == *"window id"* ]]
}

# Whether the window manager takes a window mapped now (journey-xquery's
# own, destroyed again) within two seconds, stretched by JOURNEY_TIME_SCALE.
journey_manager_takes_windows() {
  journey_xquery managed "$((2000 * JOURNEY_TIME_SCALE))"
  [ "${JOURNEY_FOUND[0]:-}" = managed ]
}

# Adds a virtual recorder to the drive map: journey_add_drive E cd-r.
# Its image is $JOURNEY_OUT/drives/drive-E.img. A drive whose disc is
# there already must be one the recorder takes (journey_vdrive).
journey_add_drive() {
  local letter=$1 medium=$2
  printf '[%s]\nImage=%s\nMedium=%s\n\n' "$letter" "$(journey_drive_image "$letter")" "$medium" >>"$BURNER_DRIVE_MAP"
  [ ! -e "$(journey_drive_image "$letter").state" ] || journey_vdrive show "$letter" >/dev/null
}

journey_drive_image() { printf '%s' "$JOURNEY_OUT/drives/drive-$1.img"; }

# The megabytes written into disc image IMAGE so far (the blocks it takes
# on disk: an image is sparse until written), in JOURNEY_IMAGE_MB (the
# look of a wait starts du alone); journey_image_mb prints them. 0 while
# there is no image.
journey_measure_image() {
  local kb=''
  { read -r kb _ < <(du -k "$1" 2>/dev/null); } 2>/dev/null || true
  JOURNEY_IMAGE_MB=$((${kb:-0} / 1024))
}
journey_image_mb() {
  journey_measure_image "$1"
  printf '%s\n' "$JOURNEY_IMAGE_MB"
}

# Succeeds once IMAGE holds MB megabytes or more: a condition for
# journey_wait_for.
journey_image_past_mb() { journey_measure_image "$1" && [ "$JOURNEY_IMAGE_MB" -ge "$2" ]; }

# Succeeds while the tray of the drive whose disc image is IMAGE is open
# (journey_tray_is IMAGE open) or closed: the drive's state file read
# without starting a process (the recorder writes it whole, through a file
# renamed over it), as vdrive show tells it.
journey_tray_is() {
  local line
  { while IFS= read -r line; do
    [ "$line" != "tray = $2" ] || return 0
  done <"$1.state"; } 2>/dev/null
  return 1
}

# vdrive on a drive of the map: journey_vdrive show E. Its status and
# output are vdrive's, but a drive whose state the recorder refuses (a
# setting out of its range) fails the journey at once, with vdrive's
# words: the program leaves such a drive out of its drive lists, and the
# journey would fail only much later, waiting for what the drive never does.
journey_vdrive() {
  local verb=$1 letter=$2 status=0 said
  shift 2
  { said=$("$JOURNEY_BIN/vdrive" "$verb" "$(journey_drive_image "$letter")" "$@" 2>&1 >&3 3>&-) || status=$?; } 3>&1
  [ -z "$said" ] || printf '%s\n' "$said" >&2
  case $said in
    *"Invalid virtual recorder state"*) journey_fail "the recorder refuses drive $letter: $said" ;;
  esac
  return "$status"
}

# Sets KEY of the state of drive L's disc (the state file vdrive insert or
# import made) to VALUE, and fails the journey at once unless the recorder
# takes it (journey_vdrive): journey_drive_setting L KEY VALUE.
journey_drive_setting() {
  local letter=$1 key=$2 value=$3 state
  state="$(journey_drive_image "$letter").state"
  grep -q "^$key = " "$state" 2>/dev/null || journey_fail "drive $letter has no setting \"$key\" in $state"
  sed -i "s/^$key = .*/$key = $value/" "$state"
  journey_vdrive show "$letter" >/dev/null
}

# Gives drive L one fault, FAULT in the recorder's words, in place of any
# it had (none: no fault), and fails the journey at once unless the
# recorder takes it (journey_vdrive): journey_drive_fault E 'busy
# opcode=2a count=60 after=200' answers BUSY to 60 WRITE(10)s once 200
# have been served. The recorder takes a drive's faults when the program
# opens the drive, and writes back what is left of them as it answers.
journey_drive_fault() {
  local letter=$1 fault=$2 state
  state="$(journey_drive_image "$letter").state"
  [ -e "$state" ] || journey_fail "drive $letter has no disc to give a fault: $state"
  sed -i '/^fault = /d' "$state"
  [ "$fault" = none ] || printf 'fault = %s\n' "$fault" >>"$state"
  journey_vdrive show "$letter" >/dev/null
}

# Drive L answers OPCODE (hex) COUNT times with NOT READY, "becoming
# ready" (2/04/01), once AFTER commands (0 when not given) have been
# answered, and, given a FILE, only while it exists: removing it makes the
# drive ready at a moment of the journey's choosing, however slowly the
# program went (journey_becoming_ready E 51 30 4 "$JOURNEY_OUT/held").
journey_becoming_ready() {
  local after='' gate=''
  [ "${4:-0}" = 0 ] || after=" after=$4"
  [ -z "${5:-}" ] || gate=" while=$5"
  journey_drive_fault "$1" "sense opcode=$2 key=2 asc=04 ascq=01 count=$3$after$gate"
}

# What is left of drive L's fault (journey_drive_fault): with count, the
# answers it still gives; with after, the commands still to be answered
# before it begins (journey_drive_fault_left E count). Empty once that is
# spent: the recorder drops "after" when it reaches 0, and the fault when
# its count does.
journey_drive_fault_left() {
  sed -n "s/^fault = .* $2=\([0-9]*\).*\$/\1/p" "$(journey_drive_image "$1").state" 2>/dev/null
}

# Succeeds while drive L's fault is being answered: begun, and not spent.
journey_drive_fault_answering() {
  [ -z "$(journey_drive_fault_left "$1" after)" ] && [ -n "$(journey_drive_fault_left "$1" count)" ]
}

# The most a recorder's timing and write_timing take: a hundredth of a real
# drive's pace.
JOURNEY_SLOWEST_DRIVE=10000

# Slows drive L: its KEY (timing for blanking and formatting, write_timing
# for writing) set to PERCENT of a real drive's time, or to the most the
# recorder takes (JOURNEY_SLOWEST_DRIVE) when PERCENT, stretched for a
# slower build, would pass it; the log tells the percent set
# (journey_slow_drive L KEY PERCENT).
journey_slow_drive() {
  local letter=$1 key=$2 percent=$3 held=''
  if [ "$percent" -gt "$JOURNEY_SLOWEST_DRIVE" ]; then
    held=" (held there from $percent, past what the recorder takes)"
    percent=$JOURNEY_SLOWEST_DRIVE
  fi
  journey_drive_setting "$letter" "$key" "$percent"
  journey_log "drive $letter: $key $percent% of a real drive's time$held"
}

# Starts the program with the given arguments and waits for nothing: its
# first window is awaited with journey_window or journey_start_page.
#
# JOURNEY_PROGRAM_PREFIX, when set, is a command the program is run
# through (words split at blanks), as "env --default-signal=INT".
# JOURNEY_PROGRAM, when set, is run in the program's place (the harness's
# own tests run a stand-in).
#
# The program runs under a watcher, a subshell whose pid is
# JOURNEY_PROGRAM_PID: it stands for the program (a signal sent to it goes
# on to the program, and it ends when the program ends, with its status, so
# `kill` and `wait` on JOURNEY_PROGRAM_PID act on the program) and writes
# how the program ended to program-N.status, N counting the starts of the
# journey (JOURNEY_PROGRAM_FILES is "$JOURNEY_OUT/program-N"). The
# program's own pid is JOURNEY_PROGRAM_OWN_PID. Every wait reads the status
# file and fails at once when the program has ended unannounced or badly
# (journey_check_program); so do journey_pass and the clean-up, for every
# start of the journey.
journey_start_program() {
  # The program started before must have ended well by now, if it has ended.
  [ -z "${JOURNEY_PROGRAM_PID:-}" ] || journey_check_program "the program was started again"
  # Started from the home folder, as from a desktop: file dialogs open there.
  cd "$HOME"
  JOURNEY_PROGRAM_COUNT=$((${JOURNEY_PROGRAM_COUNT:-0} + 1))
  JOURNEY_PROGRAM_FILES="$JOURNEY_OUT/program-$JOURNEY_PROGRAM_COUNT"
  local files=$JOURNEY_PROGRAM_FILES
  rm -f "$files".* "$JOURNEY_OUT/input-mark"
  # Each click, focus change and window the program sees goes to its log.
  (
    own=
    # A signal the journey sends asks the program to end; the program may
    # end with status 0 or 128 + the signal's number then.
    for signal in TERM HUP INT USR1 USR2; do
      # shellcheck disable=SC2064
      trap "trapped=1; echo $signal >>'$files.asked'; kill -$signal \"\${own:-\$(cat '$files.pid')}\" 2>/dev/null || true" "$signal"
    done
    # The program's status is taken by a shell of its own, which no signal
    # interrupts: the watcher's wait, ended early by a trapped signal, may
    # lose it (bash has taken the program's end by then and gives -1 after).
    # shellcheck disable=SC2016,SC2086
    # Its own words on a program killed by a signal ("Killed") stay out of
    # the program's log.
    BURNER_TRACE_INPUT=1 bash -c 'exec 3>&2 2>/dev/null; "$@" 2>&3 3>&- & echo "$!" >"$0.pid"; wait "$!"
      echo "$?" >"$0.exit.new"; mv -f "$0.exit.new" "$0.exit"' \
      "$files" ${JOURNEY_PROGRAM_PREFIX:-} "${JOURNEY_PROGRAM:-$JOURNEY_BIN/burner}" "$@" \
      >"$JOURNEY_OUT/burner.log" 2>&1 &
    taker=$!
    # Paused with sleep, not journey_pause: a signal's trap that bash runs
    # inside read -t can be cut short by read's own timer, and the signal
    # would never reach the program (a journey's kill here, as soon as the
    # program had started, then waited for ever: 28 of 300 tries).
    until [ -s "$files.pid" ] || ! kill -0 "$taker" 2>/dev/null; do sleep 0.01; done
    { read -r own <"$files.pid"; } 2>/dev/null || true
    # A trapped signal ends the wait early: it is waited for again until a
    # wait ends with no trap run.
    while :; do
      trapped=0
      taken=0
      wait "$taker" || taken=$?
      [ "$trapped" = 1 ] || break
    done
    status=''
    { read -r status <"$files.exit"; } 2>/dev/null || true
    echo "${status:-$taken}" >"$files.status.new"
    mv -f "$files.status.new" "$files.status"
    exit "${status:-$taken}"
  ) 2>/dev/null &
  JOURNEY_PIDS+=($!)
  JOURNEY_PROGRAM_PID=$!
  until [ -s "$files.pid" ]; do
    kill -0 "$JOURNEY_PROGRAM_PID" 2>/dev/null || journey_fail "the program could not be started"
    journey_pause 0.01
  done
  read -r JOURNEY_PROGRAM_OWN_PID <"$files.pid" || [ -n "$JOURNEY_PROGRAM_OWN_PID" ]
}

# Whether the program journey_start_program started still runs. Its own
# pid is not another's while this holds: the shell that takes its status
# notes its end (program-N.exit) as soon as it has taken it.
journey_program_running() {
  [ -n "${JOURNEY_PROGRAM_PID:-}" ] && [ ! -e "$JOURNEY_PROGRAM_FILES.status" ] &&
    [ ! -e "$JOURNEY_PROGRAM_FILES.exit" ] && kill -0 "$JOURNEY_PROGRAM_PID" 2>/dev/null
}

# Succeeds once the program has ended: a condition for journey_wait_for.
journey_program_ended() { ! journey_program_running; }

# Succeeds once there is no process PID any more (kill -0 fails: a zombie
# not yet taken still counts): a condition for journey_wait_for that
# starts no process.
journey_process_gone() { ! kill -0 "$1" 2>/dev/null; }

# How the program ended, as "exited with status 0" or "was killed by
# signal 9 (SIGKILL)"; "is still running" while it runs. FILES names the
# start (program-N) when not the last.
journey_program_how_ended() {
  local files=${1:-${JOURNEY_PROGRAM_FILES:-}} status
  if [ "$files" = "${JOURNEY_PROGRAM_FILES:-}" ] && journey_program_running; then
    printf 'is still running'
    return 0
  fi
  status=$(journey_program_status "$files")
  if [ -z "$status" ]; then
    printf 'has ended, how is not known (its watcher was stopped)'
  elif [ "$status" -gt 128 ] && kill -l $((status - 128)) >/dev/null 2>&1; then
    printf 'was killed by signal %d (SIG%s)' $((status - 128)) "$(kill -l $((status - 128)))"
  else
    printf 'exited with status %d' "$status"
  fi
}

# The status of the program of start FILES (program-N) as its watcher
# wrote it, or as the shell that takes it noted it first; nothing while it
# runs.
journey_program_status() {
  local status=''
  { read -r status <"$1.status" || [ -n "$status" ] || read -r status <"$1.exit"; } 2>/dev/null || true
  printf '%s' "$status"
}

# What is wrong with how the program of start FILES (program-N; the last
# start when not given) ended, on one line, or nothing when nothing is. A
# program that runs has not ended wrong. One the journey said would end
# (journey_program_may_end: a Quit) may end with status 0; one the journey
# sent a signal (to JOURNEY_PROGRAM_PID, whose watcher notes it, or by
# journey_signal_program) with status 0 or 128 + the signal's number.
# Anything else is a fault: a signal nobody sent (a crash, SIGKILL from
# outside), a status nobody expected, an end the journey did not bring
# about. An earlier start whose watcher has not told its end yet is left
# to the clean-up, which ends it.
journey_program_end_fault() {
  local files=${1:-${JOURNEY_PROGRAM_FILES:-}} status asked='' allowed signal number words=''
  [ -n "$files" ] && [ -e "$files.pid" ] || return 0
  if [ "$files" = "${JOURNEY_PROGRAM_FILES:-}" ]; then
    ! journey_program_running || return 0
    words=$(journey_program_last_words)
  elif [ -z "$(journey_program_status "$files")" ]; then
    return 0
  fi
  status=$(journey_program_status "$files")
  [ ! -e "$files.asked" ] || asked=$(sort -u "$files.asked")
  if [ -z "$status" ]; then
    allowed=''
  elif [ -n "$asked" ] || [ -e "$files.expected" ]; then
    [ "$status" != 0 ] || return 0
    allowed='status 0'
    for number in $(cat "$files.expected" 2>/dev/null); do
      [ "$status" != "$number" ] || return 0
      allowed+=" or $number"
    done
    for signal in $asked; do
      number=$((128 + $(kill -l "$signal")))
      [ "$status" != "$number" ] || return 0
      allowed+=" or $number (after the journey's SIG$signal)"
    done
    allowed=", where it was to end with $allowed"
  else
    allowed=', an end the journey did not bring about'
  fi
  printf 'the program %s%s%s' "$(journey_program_how_ended "$files")" "$words" "$allowed"
}

# The first fault of journey_program_end_fault among every start of the
# journey, or nothing.
journey_program_ends_fault() {
  local n fault
  for ((n = 1; n <= ${JOURNEY_PROGRAM_COUNT:-0}; n++)); do
    fault=$(journey_program_end_fault "$JOURNEY_OUT/program-$n")
    [ -z "$fault" ] || { printf '%s' "$fault"; return 0; }
  done
}

# The program's last lines on stderr (its input trace aside), on one line
# as ' (its last lines: "..." | "...")', or nothing when it wrote none.
journey_program_last_words() {
  local said
  said=$(grep -v -e '^input ' -e '^[[:space:]]*$' "$JOURNEY_OUT/burner.log" 2>/dev/null | tail -3 |
    sed 's/.*/"&"/' | paste -sd '|' - | sed 's/|/ | /g' || true)
  [ -z "$said" ] || printf ' (its last lines: %s)' "$said"
}

# Where the program's log (burner.log) ends now: the mark from which
# journey_program_errors_since looks.
journey_program_log_mark() {
  journey_xquery size "$JOURNEY_OUT/burner.log"
  printf '%s\n' "${JOURNEY_FOUND[0]:-0}"
}

# Notes where the program's log stands as the journey gives input (each
# click, key and drag notes it before it is sent): what the program says
# from there on may be its answer to that input (journey_wait_for). A
# file, as a command substitution's variables are lost.
journey_input_given() {
  journey_xquery size "$JOURNEY_OUT/burner.log"
  printf '%s\n' "${JOURNEY_FOUND[0]:-0}" >"$JOURNEY_OUT/input-mark"
}

# The errors the program said since MARK (journey_program_log_mark): the
# lines its work log showed in red ("CAN'T CREATE FILE ..."), which its
# input trace notes as "said in red", on one line as '"..." | "..."', or
# nothing when it said none. A log begun afresh since (the program started
# again) is read from its start. (A log with no such line anywhere is read
# by one grep: a wait for a file asks at every look.)
journey_program_errors_since() {
  local mark=$1 log="$JOURNEY_OUT/burner.log"
  grep -q -F ' note said in red: ' "$log" 2>/dev/null || return 0
  [ "$(journey_program_log_mark)" -ge "$mark" ] || mark=0
  tail -c +$((mark + 1)) "$log" 2>/dev/null |
    sed -n 's/^input  *[0-9.]* note said in red: \(.*\)$/"\1"/p' | paste -sd '|' - | sed 's/|/ | /g' || true
}

# Says that the program may end from now on, with status 0 (a click on
# Quit, a window whose closing ends it) or STATUS when given (the end of
# its display): the waits no longer fail when it has ended so. The next journey_start_program forgets it. A wait for the
# program's end (journey_wait_program_end, or a journey_wait_for whose
# command names JOURNEY_PROGRAM_PID) says it too.
journey_program_may_end() {
  [ -z "${JOURNEY_PROGRAM_FILES:-}" ] || echo "${1:-}" >>"$JOURNEY_PROGRAM_FILES.expected"
}

# Sends signal SIGNAL (TERM, INT, KILL...) straight to the program, not
# through its watcher (which cannot pass on SIGKILL, and as a script's
# background job does not take SIGINT), and notes it as the journey's: the
# program may end with status 0 or 128 + the signal's number then. Only
# while the program still runs, as the clean-up does: its pid, once it has
# ended, is soon another's on a busy machine. With "group", to the whole
# process group the program leads (started under setsid), as a terminal's
# Ctrl+C reaches every process of its foreground job.
journey_signal_program() {
  journey_program_running || return 0
  echo "$1" >>"$JOURNEY_PROGRAM_FILES.asked"
  if [ "${2:-}" = group ]; then
    kill -"$1" -- "-$JOURNEY_PROGRAM_OWN_PID" 2>/dev/null || true
  else
    kill -"$1" "$JOURNEY_PROGRAM_OWN_PID" 2>/dev/null || true
  fi
}

# Waits for the program to end by itself (after Quit), logs how it did and
# fails the journey when it ended badly (journey_program_end_fault).
journey_wait_program_end() {
  journey_program_may_end
  journey_wait_for "the program to end" journey_program_ended
  journey_log "the program $(journey_program_how_ended)"
}

# Asks the program to end (SIGTERM) and waits until it has, so that it has
# let its drives go.
journey_end_program() {
  journey_program_running || return 0
  kill "$JOURNEY_PROGRAM_PID" 2>/dev/null || true
  journey_wait_program_end
}

# Kills the program as a crash does (SIGKILL, which its watcher cannot pass
# on, so straight to the program) and waits until it has gone.
journey_kill_program() {
  journey_signal_program KILL
  journey_wait_program_end
}

# Fails unless every line the program wrote (its input trace aside) starts
# with "burner:", so that `grep '^burner:'` keeps each message whole.
journey_every_line_says_burner() {
  local stray
  # A sanitizer build's LeakSanitizer ends the log with the suppressions it
  # used: the runtime's words, not the program's, so the log is read up to them.
  stray=$(sed '/^-\{10,\}$/{N;/\nSuppressions used:$/Q;}' "$JOURNEY_OUT/burner.log" |
    grep -n -v -e '^input ' -e '^burner:' | head -3 || true)
  journey_assert "burner.log holds lines that do not start with \"burner:\" (line:text) $stray" test -z "$stray"
}

# Fails at once, naming WHAT, when the X server has ended: nothing the
# journey waits for can come any more.
journey_check_display() {
  [ -z "${JOURNEY_XVFB_PID:-}" ] || kill -0 "$JOURNEY_XVFB_PID" 2>/dev/null || {
    journey_xvfb_how_ended
    journey_fail "the X server ended${JOURNEY_XVFB_ENDED}$(journey_xvfb_said): $1"
  }
}

# Fails at once, naming WHAT, when the program has ended badly or when
# nobody said it would (journey_program_end_fault): nothing it was to do
# can come any more. The failure says how it ended and its last words. A
# wait passes WHAT as its failure at the deadline; "timed out" is left out
# of it here.
journey_check_program() {
  local fault
  journey_program_settle
  # (A program that runs has not ended wrong: no need to ask.)
  ! journey_program_running || return 0
  fault=$(journey_program_end_fault)
  [ -z "$fault" ] || journey_fail "$fault: ${1#timed out }"
}

# Waits until the watcher has told the end of a program whose process has
# ended (it is gone, or a zombie its watcher has not taken yet): a look
# that saw the end's effect (its windows gone) before the watcher could
# tell would miss it.
journey_program_settle() {
  # (A wait of its own: the wait it serves keeps its beginning.)
  local stat='' state deadline JOURNEY_WAIT_BEGAN
  journey_program_running || return 0
  { read -r stat <"/proc/$JOURNEY_PROGRAM_OWN_PID/stat"; } 2>/dev/null || true
  state=${stat##*) }
  state=${state%% *}
  [ -z "$state" ] || [ "$state" = Z ] || return 0
  journey_deadline deadline
  while journey_program_running && [ $SECONDS -lt "$deadline" ]; do journey_pause 0.01; done
}

# Both checks: what every wait does before it looks again.
journey_check_alive() {
  journey_check_display "$1"
  journey_check_program "$1"
}

# What every wait does after a look that did not see what it waits for:
# fails with FAILURE when the X server or the program has ended (see
# journey_check_alive) or at DEADLINE, and otherwise pauses a moment. A
# wait that saw what it waits for checks the program once more
# (journey_check_program): an end nobody announced may itself have brought
# it (a window gone), and it is a failure all the same:
# journey_between_looks FAILURE DEADLINE.
#
# The pause is a tenth of a second for the first three seconds of a wait
# (journey_deadline notes its beginning), where most waits end, and three
# tenths after: a burn or an erase awaited for minutes is then looked at
# three times a second, not ten. Each look starts a process or two, and
# four journeys looking ten times a second took most of two busy cores
# from the programs they waited for.
journey_between_looks() {
  journey_check_alive "$1"
  [ $SECONDS -lt "$2" ] || journey_fail "$1"
  if [ $((SECONDS - ${JOURNEY_WAIT_BEGAN:-0})) -lt 3 ]; then
    journey_pause 0.1
  else
    journey_pause 0.3
  fi
}

# Polls "$@" until it succeeds, for at most JOURNEY_TIMEOUT seconds:
# journey_wait_for "what we wait for" command args... A wait whose command
# names the program's pid (bash -c "! kill -0 $JOURNEY_PROGRAM_PID") waits
# for its end, which is then no failure when it is a good one.
#
# A wait for a file (test -s, -e or -f PATH: an image, a saved log or task
# the program is to write) fails at once, naming it, when the program says
# an error (journey_program_errors_since) after the journey's last input
# (the click on Start that the error answers may come before the wait) or
# while it waits: the file is not coming. Any other wait that times out
# names the errors said meanwhile.
journey_wait_for() {
  local what=$1
  shift
  local deadline mark said failure file_wait=''
  journey_deadline deadline
  { read -r mark <"$JOURNEY_OUT/input-mark"; } 2>/dev/null || mark=$(journey_program_log_mark)
  case "$1 ${2:-}" in "test -s" | "test -e" | "test -f") file_wait=1 ;; esac
  if [ -n "${JOURNEY_PROGRAM_PID:-}" ]; then
    case " $* " in *[!0-9]"$JOURNEY_PROGRAM_PID"[!0-9]*) journey_program_may_end ;; esac
  fi
  until "$@" >/dev/null 2>&1; do
    failure="timed out waiting for $what"
    # (In the last second too: the failure at the deadline names them.)
    if [ -n "$file_wait" ] || [ $SECONDS -ge $((deadline - 1)) ]; then
      said=$(journey_program_errors_since "$mark")
      if [ -n "$said" ] && [ -n "$file_wait" ]; then
        journey_check_alive "waiting for $what"
        journey_fail "the program said an error while the journey waited for $what: $said"
      fi
      [ -z "$said" ] || failure+="; the program had said an error since the journey's last input: $said"
    fi
    journey_between_looks "$failure" "$deadline"
  done
  journey_check_program "waiting for $what"
}

# The journey's looks at the X server's windows go to one journey-xquery
# (journeys/xquery.c), a coprocess started with the display: a look starts
# no process (each one started costs tens of milliseconds of a busy
# machine's processor, and a journey looks several times a second).
journey_start_xquery() {
  JOURNEY_XQUERY_ASKED=0
  coproc JOURNEY_XQUERY { exec "$JOURNEY_TOOLS/journey-xquery"; }
  JOURNEY_PIDS+=("$JOURNEY_XQUERY_PID")
}

# Sets JOURNEY_FOUND to the viewable windows whose title (journey_xquery
# name REGEX) or class (journey_xquery class REGEX) matches REGEX, as
# xdotool's search --onlyvisible --name/--class lists them. A command
# substitution may ask too: an answer that one of them left unread when it
# was cut short is passed over by its token.
journey_xquery() {
  local token="$BASHPID.$((++JOURNEY_XQUERY_ASKED))" line
  JOURNEY_FOUND=()
  { printf '%s\t%s\t%s\n' "$token" "$1" "$2" >&"${JOURNEY_XQUERY[1]}"; } 2>/dev/null || journey_xquery_gone
  while :; do
    IFS= read -r line <&"${JOURNEY_XQUERY[0]}" || journey_xquery_gone
    case $line in
      "end $token") return 0 ;;
      "end "*) JOURNEY_FOUND=() ;;
      *) JOURNEY_FOUND+=("$line") ;;
    esac
  done
}
journey_xquery_gone() {
  journey_check_display "looking at the X server's windows"
  journey_fail "journey-xquery, which answers the journey's looks at the X server's windows, has ended"
}

# Sets JOURNEY_FOUND to the visible top-level windows whose title matches
# REGEX (journey_windows prints them, one id per line), or says whether
# there is one (journey_shown: a condition for journey_wait_for).
journey_find_windows() { journey_xquery name "$1"; }
journey_windows() {
  journey_find_windows "$1"
  [ ${#JOURNEY_FOUND[@]} = 0 ] || printf '%s\n' "${JOURNEY_FOUND[@]}"
}
journey_shown() { journey_find_windows "$1" && [ ${#JOURNEY_FOUND[@]} -gt 0 ]; }

# Runs FINDER ARGS (a journey_find_* that sets JOURNEY_FOUND, newest last)
# until it finds a window and prints the newest; fails with WHAT at the
# deadline, or when the program has ended.
journey_poll_window() {
  local what=$1 deadline
  journey_deadline deadline
  shift
  while :; do
    "$@"
    if [ ${#JOURNEY_FOUND[@]} -gt 0 ]; then
      journey_check_program "as the window awaited appeared ($*)"
      printf '%s\n' "${JOURNEY_FOUND[-1]}"
      return 0
    fi
    # A window the program had not shown cannot come after its end.
    journey_between_looks "$what" "$deadline"
  done
}

# Waits for a visible window whose title matches REGEX and prints its id
# (the newest when several match).
journey_window() { journey_poll_window "no window titled /$1/ appeared" journey_find_windows "$1"; }

# Waits until no visible window's title matches REGEX.
journey_window_gone() {
  local regex=$1 deadline
  journey_deadline deadline
  while journey_shown "$regex"; do
    journey_between_looks "window /$regex/ did not go" "$deadline"
  done
  journey_check_program "waiting for window /$regex/ to go"
}

# Waits until window WID is no longer shown: WHAT names it in the failure.
journey_window_closed() {
  local wid=$1 what=$2
  journey_wait_for "$what to close" journey_window_not_shown "$wid"
}
# Whether window WID is shown (a condition for journey_wait_for), or not.
journey_window_shown() {
  local id
  journey_xquery class .
  for id in "${JOURNEY_FOUND[@]}"; do [ "$id" != "$1" ] || return 0; done
  return 1
}
journey_window_not_shown() { ! journey_window_shown "$1"; }

# Waits until window WID holds the keyboard: keys typed before would go to
# the window that had it. WHAT names it in the failure.
journey_focused() {
  local wid=$1 what=$2
  journey_wait_for "$what to take the keyboard" journey_holds_keyboard "$wid"
}
journey_holds_keyboard() { [ "$(xdotool getwindowfocus)" = "$1" ]; }

# Sends KEYS to window WID once it holds the keyboard (a key sent before
# goes to the window that had it): journey_key_to WID WHAT KEYS...
journey_key_to() {
  local wid=$1 what=$2
  shift 2
  journey_focused "$wid" "$what"
  journey_key "$@"
}

# Answers the file dialog DIALOG (Open, Save As) with PATH and waits for it
# to close, so that the next click reaches the window under it
# (journey_answer_file_dialog DIALOG PATH). It goes as a person who looks
# does on a slow machine, by what the dialog shows.
#
# The dialog is clicked first, once the window manager has placed it (a new
# dialog is read at one place and framed at another on a loaded machine),
# on its name field itself: a manager may leave a new dialog without the
# keyboard, and the field must have it (a click on the field's label gives
# it nothing). The program's input trace must show the click taken by the
# field.
#
# The name field's completion list comes and goes as the program reads the
# folders of the path, the later the busier the machine. While it shows it
# holds the mouse and takes the next Return for itself, and only closes;
# keys the program takes as it hides the list are lost; and a list shown
# and hidden before the program has read that it took the keyboard can be
# left holding it, hidden, after the dialog got it back, so that no key
# reaches the field. So before each look at the field the step finishes
# what the list does (journey_file_dialog_list): a list open, or one that
# holds the keyboard, is ended by a click on the field, as a person clicks
# into the field they mean to type in, and the step looks again once the
# trace shows the list gone and the dialog holding the keyboard. Only then
# is the field read back (journey_file_dialog_field, which the program
# answers only once it has taken every key sent before), PATH typed again
# while the field holds anything else, and Return pressed while it holds
# PATH, until the input trace shows the dialog hidden. Keys go out only
# while the dialog holds the keyboard: sent then, they reach the dialog,
# also when the program closes it before it reads them. A step that cannot
# finish says what the dialog showed: the field's text, the list, and who
# held the keyboard.
journey_answer_file_dialog() {
  local dialog=$1 path=$2 deadline seen field='(not read)' title clicks=0
  JOURNEY_FILE_DIALOG_SEEN="the dialog was not looked at yet"
  title=$(journey_window_name "$dialog")
  journey_settled_geometry "$dialog"
  seen=$(wc -l <"$JOURNEY_OUT/burner.log")
  journey_file_dialog_click_field "$dialog" "$title"
  journey_focused "$dialog" "the file dialog"
  journey_type "$path"
  journey_deadline deadline
  until journey_file_dialog_hidden "$title" "$seen"; do
    journey_file_dialog_list "$dialog" "$title"
    if [ "$JOURNEY_FILE_DIALOG_LIST" != ready ]; then
      # (A click at the point of the one before waits out the double-click
      # time: a list open for seconds is clicked every second or so.)
      journey_log "the file dialog: $JOURNEY_FILE_DIALOG_LIST: its name field clicked"
      journey_file_dialog_click_field "$dialog" "$title" any
      clicks=$((clicks + 1))
    else
      field=$(journey_file_dialog_field)
      # The list may have come since, and taken the keys that read it.
      journey_file_dialog_list "$dialog" "$title"
      if [ "$JOURNEY_FILE_DIALOG_LIST" != ready ]; then
        :
      elif [ "$field" = "$path" ]; then
        journey_key Return
      else
        journey_log "the file dialog's name field holds \"$field\": typed again"
        journey_key ctrl+a
        journey_type "$path"
      fi
    fi
    journey_between_looks "the file dialog '$title' did not take $path: its name field last held \"$field\"; at the last look $JOURNEY_FILE_DIALOG_SEEN ($clicks clicks on the field); the program's last word on it: $(journey_file_dialog_last_line "$title")" "$deadline"
  done
  journey_window_closed "$dialog" "the file dialog"
}

# Whether the program's input trace shows the file dialog titled TITLE
# hidden after its line SEEN (journey_file_dialog_hidden TITLE SEEN).
journey_file_dialog_hidden() {
  tail -n +$(($2 + 1)) "$JOURNEY_OUT/burner.log" |
    grep -F " QFileDialog#QFileDialog in '$1' hidden [" >/dev/null
}

# Clicks the name field of file dialog DIALOG (titled TITLE): in the middle
# of its width, on the row of its "File name:" label. Unless ANY is given,
# the program's input trace must show the release taken by the field
# (its QLineEdit#fileNameEdit); else the step fails, saying what took
# it. With ANY (a click that ends the completion list, which takes the
# press itself) it is not waited for, and a dialog gone meanwhile (it took
# the path, and its trace line is yet to come) is not clicked.
journey_file_dialog_click_field() {
  local dialog=$1 title=$2 got
  if [ -n "${3:-}" ]; then
    journey_xquery geometry "$dialog"
    [ "${JOURNEY_FOUND[0]:-gone}" != gone ] || return 0
  fi
  journey_geometry "$dialog"
  journey_click "$dialog" $((WW / 2)) $((WH - 54))
  [ -z "${3:-}" ] || return 0
  journey_click_taken
  got=$(grep -F "$JOURNEY_CLICK_LINE" "$JOURNEY_OUT/burner.log" | tail -1)
  case $got in
    *"#fileNameEdit in '$title' "*) ;;
    *) journey_fail "the click on the name field of the file dialog '$title' was taken by another widget: \"$got\"" ;;
  esac
}

# What the completion list of file dialog DIALOG (titled TITLE) does, in
# JOURNEY_FILE_DIALOG_LIST: "ready" when it is not shown and the dialog
# holds the keyboard, in the X server and in the program (the last line of
# its input trace names the dialog active and no popup); else what stands
# in the way, in words for the log. JOURNEY_FILE_DIALOG_SEEN says it in
# words for a failure, "ready" too.
journey_file_dialog_list() {
  local dialog=$1 title=$2 state focus
  state=$(journey_file_dialog_trace_state)
  focus=$(xdotool getwindowfocus 2>/dev/null || true)
  if [[ $state == *"popup QListView"* ]]; then
    JOURNEY_FILE_DIALOG_LIST="the completion list is open"
  elif [[ $state != *", active QFileDialog#QFileDialog in '$title']"* ]]; then
    JOURNEY_FILE_DIALOG_LIST="the program's keyboard is not with the dialog (${state:-no trace line})"
  elif [ "$focus" != "$dialog" ]; then
    JOURNEY_FILE_DIALOG_LIST="the X server has the keyboard with window ${focus:-none}, not the dialog"
  else
    JOURNEY_FILE_DIALOG_LIST=ready
    JOURNEY_FILE_DIALOG_SEEN="no completion list was open and the dialog held the keyboard"
    return 0
  fi
  JOURNEY_FILE_DIALOG_SEEN=$JOURNEY_FILE_DIALOG_LIST
}

# The state the last line of the program's input trace ends with: who held
# the mouse and the keyboard ("[grab ..., modal ..., popup ..., active ...]").
journey_file_dialog_trace_state() {
  grep '^input .* \[grab .*, active .*\]$' "$JOURNEY_OUT/burner.log" | tail -1 | sed 's/.* \(\[grab .*\]\)$/\1/'
}

# The last line of the program's input trace about the file dialog titled
# TITLE or its completion list, without its time.
journey_file_dialog_last_line() {
  grep -E "^input .*( in '$1'|QListView)" "$JOURNEY_OUT/burner.log" | tail -1 | sed 's/^input  *[0-9.]* //'
}

# The text of the name field of the file dialog that holds the keyboard,
# as a person copies it (Ctrl+A, Ctrl+C) to paste it elsewhere; nothing
# when none was copied.
journey_file_dialog_field() {
  "$JOURNEY_TOOLS/journey-clipboard" --clear
  journey_key ctrl+a ctrl+c
  "$JOURNEY_TOOLS/journey-clipboard" 2>>"$JOURNEY_OUT/clipboard.log" || true
}

journey_window_name() { xdotool getwindowname "$1"; }

# The window of the screen's that holds WID: WID itself without a window
# manager, else the frame it was put in.
journey_screen_window() {
  local id=$1 root parent
  root=$(xwininfo -root | sed -n 's/.*Window id: \(0x[0-9a-f]*\).*/\1/p')
  for _ in 1 2 3 4 5 6 7 8; do
    parent=$(xwininfo -tree -id "$id" 2>/dev/null | sed -n 's/^ *Parent window id: \(0x[0-9a-f]*\).*/\1/p')
    [ -n "$parent" ] && [ "$((parent))" != "$((root))" ] && [ "$((parent))" != 0 ] || break
    id=$parent
  done
  printf '%d' "$id"
}

# Whether window A lies above window B on the screen (the root's children
# are listed top-most first): journey_above A B.
journey_above() {
  local a b order
  a=$(journey_screen_window "$1")
  b=$(journey_screen_window "$2")
  order=$(xwininfo -root -children | sed -n 's/^ *\(0x[0-9a-f]*\) .*/\1/p' | while read -r w; do printf '%d\n' "$w"; done)
  [ "$(grep -n -x -e "$a" -e "$b" <<<"$order" | head -1 | cut -d: -f2)" = "$a" ]
}

# The state the window manager gives window WID (its WM_STATE as xprop
# names it: Normal, Iconic or Withdrawn), or nothing while no manager holds
# it; journey_wm_state_is WID STATE says whether it is STATE (a condition
# for journey_wait_for).
journey_wm_state() {
  journey_xquery wmstate "$1"
  printf '%s\n' "${JOURNEY_FOUND[0]:-}"
}
journey_wm_state_is() {
  journey_xquery wmstate "$1"
  [ "${JOURNEY_FOUND[0]:-}" = "$2" ]
}

# Sets WX, WY, WW, WH to where the window stands on the screen.
journey_geometry() {
  journey_xquery geometry "$1"
  if [ "${JOURNEY_FOUND[0]:-gone}" = gone ]; then
    journey_check_alive "window $1 has no geometry"
    journey_fail "window $1 has no geometry: it is not there"
  fi
  read -r WX WY WW WH <<<"${JOURNEY_FOUND[0]}"
}

# journey_geometry once the window has stopped moving and changing size: a
# drag on its frame or grip ends before a slow program has followed the
# last motion. Three looks in a row alike, a moment apart, over
# JOURNEY_SETTLED_US at least; fails at the deadline if the window keeps
# changing.
journey_settled_geometry() {
  local wid=$1 same=1 last deadline changed
  journey_deadline deadline
  journey_geometry "$wid"
  last="$WX $WY $WW $WH"
  journey_clock_us
  changed=$JOURNEY_CLOCK_US
  while [ "$same" -lt 3 ] || [ $((JOURNEY_CLOCK_US - changed)) -lt "$JOURNEY_SETTLED_US" ]; do
    journey_moment
    journey_geometry "$wid"
    journey_clock_us
    if [ "$WX $WY $WW $WH" = "$last" ]; then
      same=$((same + 1))
    else
      same=1 last="$WX $WY $WW $WH" changed=$JOURNEY_CLOCK_US
    fi
    journey_check_alive "window $wid kept moving or changing size"
    [ $SECONDS -lt "$deadline" ] || journey_fail "window $wid kept moving or changing size"
  done
}

# Every visible window of a program (popups with no title too; a window
# manager's frames, which carry no class, are left out), one id per line.
journey_all_windows() {
  journey_xquery class .
  [ ${#JOURNEY_FOUND[@]} = 0 ] || printf '%s\n' "${JOURNEY_FOUND[@]}" | sort -u
}

# Sets JOURNEY_FOUND to the windows that appeared since a listing BEFORE
# taken with journey_all_windows, in the order `sort` gives (the newest
# last); journey_new_windows prints them.
journey_find_new_windows() {
  local before=$'\n'$1$'\n' id new=() i
  journey_xquery class .
  for id in "${JOURNEY_FOUND[@]}"; do
    case $before in *$'\n'"$id"$'\n'*) continue ;; esac
    before+="$id"$'\n'
    # (An insertion into the few new ones, in sort's order.)
    for ((i = ${#new[@]}; i > 0; i--)); do
      [[ ${new[i - 1]} > $id ]] || break
      new[i]=${new[i - 1]}
    done
    new[i]=$id
  done
  JOURNEY_FOUND=("${new[@]}")
}
journey_new_windows() {
  journey_find_new_windows "$1"
  [ ${#JOURNEY_FOUND[@]} = 0 ] || printf '%s\n' "${JOURNEY_FOUND[@]}"
}

# Waits for a window that was not in the listing BEFORE and prints its id.
journey_new_window() { journey_poll_window "no new window appeared" journey_find_new_windows "$1"; }

# The pointer, as a hand moves it and presses its buttons, through
# journey-xquery (no process started): journey_pointer_move X Y (screen
# point; back once the server has the pointer there), journey_pointer
# press|release|click BUTTON.
journey_pointer_move() {
  journey_xquery move "$1 $2"
  [ "${JOURNEY_FOUND[0]:-}" = moved ] || journey_fail "the pointer could not be moved to ($1,$2): journey-xquery said \"${JOURNEY_FOUND[*]}\""
}
journey_pointer() {
  journey_xquery "$1" "$2"
  [ "${JOURNEY_FOUND[0]:-}" = done ] || journey_fail "the pointer's button $2 could not $1: journey-xquery said \"${JOURNEY_FOUND[*]}\""
}
# Moves the pointer to screen point (X, Y) and clicks BUTTON (1 unless
# given): journey_click_at X Y [BUTTON].
# A click at the point of the one before comes 0.6 s after that one at the
# earliest: sooner, it is a double-click (Qt's time is 0.4 s, openbox's
# 0.5 s), also when the program took no click from the first press (Qt
# counts a press it kept from a blocked window), and a double-click makes
# no click of a button. journey_double_click gives its second click itself.
journey_click_at() {
  local wait_us
  journey_clock_us
  if [ "${JOURNEY_LAST_CLICK_AT:-}" = "$1,$2" ]; then
    wait_us=$((JOURNEY_LAST_CLICK_US + 600000 - JOURNEY_CLOCK_US))
    if ((wait_us > 0)); then journey_pause "$((wait_us / 1000000)).$(printf '%06d' $((wait_us % 1000000)))"; fi
  fi
  journey_pointer_move "$1" "$2"
  journey_pointer click "${3:-1}"
  journey_clock_us
  JOURNEY_LAST_CLICK_AT="$1,$2" JOURNEY_LAST_CLICK_US=$JOURNEY_CLOCK_US
}

# Moves the mouse to window-relative point (DX, DY) of window WID and clicks
# once the X server has WID under the pointer there (journey_pointer_over).
journey_click() {
  local wid=$1 dx=$2 dy=$3 button=${4:-1}
  journey_geometry "$wid"
  journey_click_lines $((WX + dx)) $((WY + dy)) "$button" $((WX + dx)) $((WY + dy)) "$wid"
  journey_input_given
  journey_pointer_move $((WX + dx)) $((WY + dy))
  journey_pointer_over "$wid"
  journey_click_at $((WX + dx)) $((WY + dy)) "$button"
}

# Waits until the X server has window WID under the pointer. A window that
# has just gone from over that point can leave its window manager's frame
# there until the manager has read its unmap, and a press on the frame goes
# to the manager, not to the program: with two busy cores, openbox's frame
# of a closed box, and of the audio burning window, took the press of the
# journey's next click on the window below. A window left over the point
# on purpose is clicked through after five seconds, and the journey's log
# says so (journey_pointer_over WID).
journey_pointer_over() {
  local deadline=$((SECONDS + 5 * JOURNEY_TIME_SCALE))
  until journey_pointer_on "$1"; do
    if [ $SECONDS -ge "$deadline" ]; then
      journey_log "window $1 is not under the pointer (${JOURNEY_FOUND[*]}): clicked all the same"
      return 0
    fi
    journey_pause 0.05
  done
}
# Whether the X server has window WID under the pointer, JOURNEY_FOUND set
# to the windows it has there (journey_pointer_on WID).
journey_pointer_on() {
  local wid
  printf -v wid '0x%x' "$1"
  journey_xquery over ""
  [[ " ${JOURNEY_FOUND[*]} " == *" $wid "* ]]
}

# Notes what the program's input trace will show of a click pressed with
# BUTTON at screen point (X, Y) and released at (RX, RY), and how many such
# lines it holds before (journey_click_taken): the release as a widget got
# it; the press as its X input got it, written before Qt reads the press;
# the note of a press on a window that a modal blocks, which Qt then drops
# (journey_click_lines X Y BUTTON RX RY [WID]). With WID, the window the
# click is meant for, each line names that window: a click another window
# of the program took at that point (one over it) is not taken.
journey_click_lines() {
  local log="$JOURNEY_OUT/burner.log" in_window='' on_window=''
  if [ -n "${6:-}" ]; then
    printf -v in_window ' in window 0x%x' "$6"
    printf -v on_window 'on window 0x%x ' "$6"
  fi
  JOURNEY_CLICK_LINE="release $((($3 == 3) ? 2 : ($3 == 2) ? 4 : $3)) at ($4,$5)$in_window"
  JOURNEY_CLICK_X11_LINE="note x11 press $3 at ($1,$2) $on_window"
  journey_count_lines "$JOURNEY_CLICK_LINE" "$log"
  JOURNEY_CLICK_BEFORE=$JOURNEY_LINES
  journey_count_lines "$JOURNEY_CLICK_X11_LINE" "$log"
  JOURNEY_CLICK_X11_BEFORE=$JOURNEY_LINES
  journey_count_lines " while blocked: " "$log"
  JOURNEY_CLICK_BLOCKED_BEFORE=$JOURNEY_LINES
}

# A click meant to open a window (a button of the start page, a menu's
# item): journey_click, then journey_click_taken, so that a press the
# program never got fails here, saying where it went, and not at the
# wait for the window.
journey_click_open() {
  journey_click "$@"
  JOURNEY_CLICK_OPENS=1 journey_click_taken
}

# Waits until the program has taken the last click of journey_click, or the
# drop of journey_drag onto its own window (its input trace shows the
# release): what the click does in the program comes before any input given
# after this, and every motion before it has been handled. A click the
# program does not take fails the journey, saying where its press went:
# a click meant to open a window (journey_click_open) at once when it came
# to a window a modal blocks (Qt drops it), else at the deadline, with the
# program's X input and the X server's view. (A click on a blocked window
# on purpose is taken: the blocker comes back, and the release follows the
# note of the blocked press.)
journey_click_taken() {
  local deadline log="$JOURNEY_OUT/burner.log"
  journey_deadline deadline
  until journey_click_seen; do
    # (A journey that waits for the note itself names no press line.)
    if [ -n "${JOURNEY_CLICK_OPENS:-}" ] && [ -n "${JOURNEY_CLICK_X11_LINE:-}" ] &&
      journey_lines_more " while blocked: " "$log" "${JOURNEY_CLICK_BLOCKED_BEFORE:-0}" &&
      journey_lines_more "$JOURNEY_CLICK_X11_LINE" "$log" "${JOURNEY_CLICK_X11_BEFORE:-0}" &&
      ! journey_click_seen; then
      journey_fail "the program did not take the click ($JOURNEY_CLICK_LINE): $(journey_click_fate)"
    fi
    [ $SECONDS -lt "$deadline" ] || journey_fail "the program did not take the click ($JOURNEY_CLICK_LINE): $(journey_click_fate)"
    journey_between_looks "the program to take the click ($JOURNEY_CLICK_LINE)" "$deadline"
  done
  journey_check_program "waiting for the program to take the click ($JOURNEY_CLICK_LINE)"
}

# Whether the program's input trace shows the release of the last click of
# journey_click (in the window it was meant for) or of journey_drag.
journey_click_seen() { journey_lines_more "$JOURNEY_CLICK_LINE" "$JOURNEY_OUT/burner.log" "${JOURNEY_CLICK_BEFORE:-0}"; }

# Where the press of the last journey_click went, when the program's input
# trace shows no release for it: into the program's X input (to which
# window, and whether a modal blocked it) or never there, and then what the
# X server says of the pointer (the windows under it, and whether another
# client, the window manager, holds it).
journey_click_fate() {
  local log="$JOURNEY_OUT/burner.log" got
  if [ -z "${JOURNEY_CLICK_X11_LINE:-}" ]; then
    printf 'no click of journey_click to follow'
    return
  fi
  got=$(grep -F "$JOURNEY_CLICK_X11_LINE" "$log" 2>/dev/null | tail -n +$((${JOURNEY_CLICK_X11_BEFORE:-0} + 1)) | tail -1)
  if [ -n "$got" ]; then
    printf 'its press reached the program, whose X input shows "%s"' "${got#input }"
    if journey_lines_more " while blocked: " "$log" "${JOURNEY_CLICK_BLOCKED_BEFORE:-0}"; then
      printf ', on a window that a modal blocked (Qt drops such a press): "%s"' \
        "$(grep -F ' while blocked: ' "$log" | tail -1)"
    else
      printf ', and no widget had it'
    fi
  else
    printf 'its press never reached that window of the program (its X input holds no "%s" since the click' "${JOURNEY_CLICK_X11_LINE% }"
    # A press at the point that another window of the program took.
    got=$(grep -F "${JOURNEY_CLICK_X11_LINE%%on window *}" "$log" 2>/dev/null | tail -1)
    [ -z "$got" ] || printf '; its last press there: "%s"' "${got#input }"
    printf ')'
  fi
  journey_xquery under ""
  printf '; the X server: the pointer %s' "${JOURNEY_FOUND[*]}"
}
# Whether FILE holds more than COUNT lines that hold TEXT:
# journey_lines_more TEXT FILE COUNT.
journey_lines_more() {
  journey_count_lines "$1" "$2"
  [ "$JOURNEY_LINES" -gt "$3" ]
}
# Sets JOURNEY_LINES to how many lines of FILE hold TEXT, as grep -cF counts
# them (0 when FILE does not exist): journey_count_lines TEXT FILE.
journey_count_lines() {
  journey_xquery count "$1"$'\t'"$2"
  JOURNEY_LINES=${JOURNEY_FOUND[0]:-0}
}

# How long the program itself took from one input it traced to another:
# the milliseconds on its own clock (the seconds its input trace starts each
# line with) from the last line that holds FROM to the first line after it
# that holds TO. The journey's own clock would count its polls and a busy
# machine's delays too. Fails the journey when the trace lacks either line
# (journey_program_ms FROM TO).
journey_program_ms() {
  local from=$1 to=$2 ms
  ms=$(awk -v from="$from" -v to="$to" '
    $1 != "input" { next }
    index($0, from) { start = $2; end = ""; next }
    start != "" && end == "" && index($0, to) { end = $2 }
    END { if (start != "" && end != "") printf "%d\n", (end - start) * 1000 + 0.5 }' "$JOURNEY_OUT/burner.log")
  [ -n "$ms" ] || journey_fail "the program's input trace holds no \"$to\" after \"$from\""
  printf '%s\n' "$ms"
}

# Clicks the close button of a program window's own caption, which lies
# 16 px in from its right edge however wide the window has grown.
journey_click_close() {
  journey_geometry "$1"
  journey_click "$1" $((WW - 16)) 11
}

journey_double_click() {
  local wid=$1 dx=$2 dy=$3
  journey_geometry "$wid"
  journey_input_given
  journey_click_at $((WX + dx)) $((WY + dy))
  journey_pause 0.08
  journey_pointer click 1
}

# A drag with the left button from screen point (X0, Y0) to (X1, Y1), in
# steps with pauses, as a hand moves: Qt starts a drag only past its start
# distance, and the X drag-and-drop protocol needs motion over the target.
journey_drag() {
  local x0=$1 y0=$2 x1=$3 y1=$4 steps=${5:-12} i
  # The release as the program traces it when the drop is its own (a drag
  # of its window's grip or within its lists): journey_click_taken.
  journey_click_lines "$x0" "$y0" 1 "$x1" "$y1"
  journey_input_given
  # (The pauses are those of the steps as xdotool took them: each start
  # of it cost some 50 ms more.)
  journey_pointer_move "$x0" "$y0"
  journey_pointer press 1
  journey_pause 0.15
  for ((i = 1; i <= steps; i++)); do
    journey_pointer_move $((x0 + (x1 - x0) * i / steps)) $((y0 + (y1 - y0) * i / steps))
    journey_pause 0.1
  done
  # A few moves on the target itself, as a hand settles before letting go.
  journey_pointer_move $((x1 + 1)) "$y1"
  journey_pause 0.1
  journey_pointer_move "$x1" "$y1"
  journey_pause 0.15
  [ -z "${JOURNEY_DRAG_HELD_UNTIL:-}" ] || journey_wait_for "the drop's target to take it" "$JOURNEY_DRAG_HELD_UNTIL"
  journey_pointer release 1
}

# journey_drag from journey-dragsource, another program, whose output goes
# to $JOURNEY_OUT/dragsource.log, onto the program: the hand lets go once
# the source has heard the target under it take the drop. A slow program
# answers the source late, and a drop let go before the answer is refused
# (journey_drag_in X0 Y0 X1 Y1 [STEPS]).
journey_drag_in() { JOURNEY_DRAG_HELD_UNTIL=journey_drag_taken journey_drag "$@"; }
journey_drag_taken() { [ "$(grep '^target ' "$JOURNEY_OUT/dragsource.log" | tail -1)" = "target accepts" ]; }

# Keys to the focused window: journey_key ctrl+s.
journey_key() {
  journey_input_given
  xdotool key --delay 30 "$@"
}
journey_type() {
  journey_input_given
  xdotool type --delay 20 "$1"
}

# Saves a screenshot of the screen (or of window WID) as NN-NAME.png.
journey_shot() {
  local name=$1 wid=${2:-root}
  [ -n "${DISPLAY:-}" ] || return 0
  JOURNEY_SHOT_COUNT=$((JOURNEY_SHOT_COUNT + 1))
  local file
  file=$(printf '%s/%02d-%s.png' "$JOURNEY_OUT" "$JOURNEY_SHOT_COUNT" "$name")
  journey_picture "$wid" whole "$file"
}

# Saves the part GEOMETRY (WxH+X+Y inside the window, cut at its edge;
# "whole" for all of it) of window WID ("root": the screen) as the PNG
# picture FILE, as the screen shows it, through journey-xquery (no process
# started). Sets JOURNEY_PICTURE_HASH to a hash of the picture (its size and
# pixels) and JOURNEY_PICTURE_COLOURS to 1 when it holds one colour only, 2
# when more. Fails (status 1) when the window does not exist.
journey_picture() {
  local tab=$'\t'
  journey_xquery picture "$1$tab$2$tab$3"
  case ${JOURNEY_FOUND[0]:-} in
    gone) return 1 ;;
    *[0-9a-f]" "[12])
      JOURNEY_PICTURE_HASH=${JOURNEY_FOUND[0]% *}
      JOURNEY_PICTURE_COLOURS=${JOURNEY_FOUND[0]#* }
      ;;
    *) journey_fail "no picture of window $1 at $2 could be saved as $3: journey-xquery said \"${JOURNEY_FOUND[*]}\"" ;;
  esac
}

# Saves the part GEOMETRY (WxH+X+Y, inside the window) of window WID as the
# picture FILE: journey_region WID 360x28+0+0 FILE.
# A wait for a region's picture (journey_settled_region, journey_drawn_region)
# names in JOURNEY_REGION_SEEN what its last looks saw, for the failure of a
# look that cannot be taken (the window gone meanwhile).
journey_region() {
  journey_picture "$1" "$2" "$3" && return 0
  local why="no picture of window $1 could be taken${JOURNEY_REGION_SEEN:+ (${JOURNEY_REGION_SEEN})}"
  journey_check_alive "$why"
  journey_fail "$why"
}

# Succeeds when pictures A and B hold the same pixels, fails (status 1) when
# they do not; a comparison that cannot be made fails the journey, as it
# says nothing of the pictures (compare also calls pictures of two sizes
# alike when the smaller matches a corner of the larger).
journey_same_pictures() {
  local a=$1 b=$2 size_a size_b said status=0
  size_a=$(identify -format '%wx%h' "$a" 2>&1) || journey_fail "picture $a cannot be read: $size_a"
  size_b=$(identify -format '%wx%h' "$b" 2>&1) || journey_fail "picture $b cannot be read: $size_b"
  [ "$size_a" = "$size_b" ] || return 1
  said=$(compare -metric AE "$a" "$b" null: 2>&1) || status=$?
  case $status in
    0) return 0 ;;
    1) return 1 ;;
    *) journey_fail "pictures $a and $b could not be compared: $said" ;;
  esac
}

# Microseconds on the shell's own clock (no process started).
journey_clock_us() { JOURNEY_CLOCK_US=${EPOCHREALTIME//[!0-9]/}; }

# How long a window's picture or place must stay unchanged to count as
# settled, in microseconds: a second, stretched by JOURNEY_TIME_SCALE. A
# look takes a millisecond, and a busy program may repaint the part of a
# window a resize uncovered, or follow a drag, a good while later.
JOURNEY_SETTLED_US=$((1000000 * JOURNEY_TIME_SCALE))

# Saves the part GEOMETRY of window WID as FILE once its painting has
# settled: LOOKS looks in a row alike (3 unless given), a moment apart,
# over JOURNEY_SETTLED_US at least (a window just mapped or resized may not
# have drawn yet, the longer the slower the program runs). Fails at the
# deadline if it keeps changing. Each look replaces FILE, and looks are
# told apart by their hashes.
journey_settled_region() {
  local wid=$1 geometry=$2 file=$3 looks=${4:-3} same=1 deadline last changed
  local began=$SECONDS changes=0
  journey_deadline deadline
  JOURNEY_REGION_SEEN=${JOURNEY_DRAWN_SEEN:-}
  journey_region "$wid" "$geometry" "$file"
  last=$JOURNEY_PICTURE_HASH
  journey_clock_us
  changed=$JOURNEY_CLOCK_US
  while [ "$same" -lt "$looks" ] || [ $((JOURNEY_CLOCK_US - changed)) -lt "$JOURNEY_SETTLED_US" ]; do
    journey_moment
    journey_region "$wid" "$geometry" "$file"
    journey_clock_us
    if [ "$JOURNEY_PICTURE_HASH" = "$last" ]; then
      same=$((same + 1))
    else
      same=1
      changes=$((changes + 1))
      last=$JOURNEY_PICTURE_HASH
      changed=$JOURNEY_CLOCK_US
    fi
    JOURNEY_REGION_SEEN="${JOURNEY_DRAWN_SEEN:-}${JOURNEY_DRAWN_SEEN:+; }at $2 it changed $changes times in $((SECONDS - began)) s, the last look in $file"
    journey_check_alive "the picture of window $1 at $2 kept changing"
    [ $SECONDS -lt "$deadline" ] || journey_fail "the picture of window $1 at $2 kept changing"
  done
  JOURNEY_REGION_SEEN=
}

# journey_settled_region of a part that holds a drawing once it is drawn:
# a window that has not painted yet shows one colour, and keeps showing it
# as long as a busy machine keeps the program from painting.
journey_drawn_region() {
  local wid=$1 geometry=$2 file=$3 looks=${4:-3} deadline began=$SECONDS blank=0
  journey_deadline deadline
  while :; do
    journey_settled_region "$wid" "$geometry" "$file" "$looks"
    if [ "$JOURNEY_PICTURE_COLOURS" -gt 1 ]; then
      JOURNEY_DRAWN_SEEN=
      return 0
    fi
    blank=$((blank + 1))
    JOURNEY_DRAWN_SEEN="it showed one colour only, $(convert "$file" -format '%[pixel:p{0,0}]' info:), $blank times in $((SECONDS - began)) s"
    journey_check_alive "window $wid was never drawn at $geometry ($JOURNEY_DRAWN_SEEN)"
    [ $SECONDS -lt "$deadline" ] || journey_fail "window $wid was never drawn at $geometry ($JOURNEY_DRAWN_SEEN)"
  done
}

# Waits until the part GEOMETRY of window WID shows something else than the
# picture BEFORE and has settled there (journey_settled_region); WHAT names
# the change awaited.
journey_region_changed() {
  local wid=$1 geometry=$2 before=$3 what=$4 now deadline
  now="$JOURNEY_OUT/$(basename "$before" .png).after.png"
  journey_deadline deadline
  while :; do
    journey_settled_region "$wid" "$geometry" "$now"
    journey_same_pictures "$now" "$before" || break
    journey_check_alive "timed out waiting for $what"
    [ $SECONDS -lt "$deadline" ] || journey_fail "timed out waiting for $what"
  done
}

# Fails unless the two files hold the same bytes.
journey_same_bytes() {
  cmp -s "$1" "$2" || journey_fail "$1 and $2 differ"
}

journey_assert() {
  local what=$1
  shift
  "$@" || journey_fail "$what"
}

# --- The program's own first steps -----------------------------------------

# Waits for the start page, closes the tips box that opens over it at start
# (with its OK button) and prints the start page's window id.
journey_start_page() {
  local start tips
  start=$(journey_window '^Vantor All to CD DVD Burner$')
  tips=$(journey_window '^Everyday Tips')
  journey_click_open "$tips" 351 243
  journey_window_gone '^Everyday Tips'
  printf '%s\n' "$start"
}

# From the start page, opens the data disc window with its "Data CD/DVD"
# button and prints the window's id.
journey_open_data_window() {
  local start=$1
  journey_click_open "$start" 158 98
  journey_window 'Burn Data CD/DVD'
}

# Task > Open in the data window MAIN: opens $HOME/NAME.tsk through the file
# dialog (journey_open_task MAIN NAME).
journey_open_task() {
  local main=$1 name=$2 before dialog
  before=$(journey_all_windows)
  journey_click_open "$main" 63 66
  dialog=$(journey_new_window "$before")
  journey_answer_file_dialog "$dialog" "$HOME/$name.tsk"
}

# Picks item INDEX (0 first) of the drop-down list whose box lies at DX DY
# of window WID, and waits for the list to close
# (journey_choose_item WID DX DY INDEX).
# The list is opened on a window that holds the keyboard. A press on one
# that does not, with no window manager, has Qt ask for the keyboard for it
# as the list opens, and the keyboard's move then closes the list: Qt waits
# 0.1 s of its reading for the keyboard to reach another window of the
# program before it counts the program inactive, and a program slowed down
# enough (under ThreadSanitizer) overran that wait (the list hidden, then
# the window the keyboard left deactivated, and only later the clicked one
# activated). So a window without the keyboard is first clicked on its
# caption, as a person clicks a window to work in it.
journey_choose_item() {
  local wid=$1 dx=$2 dy=$3 index=$4 before popup
  if ! journey_holds_keyboard "$wid"; then
    journey_log "window $wid, of a drop-down list, lacks the keyboard: its caption is clicked first"
    journey_geometry "$wid"
    journey_click "$wid" $((WW / 2)) 11
    journey_click_taken
    journey_focused "$wid" "the window of the drop-down list"
  fi
  before=$(journey_all_windows)
  journey_click "$wid" "$dx" "$dy"
  popup=$(journey_new_window "$before")
  journey_geometry "$popup"
  journey_input_given
  journey_click_at $((WX + 60)) $((WY + 8 + 15 * index))
  journey_wait_for "the drop-down list to close" journey_window_not_shown "$popup"
}

# Ends the program, so that it lets its drives go, closes the tray of drive
# LETTER and reads the disc as a mount does: xorriso through the preload
# library, from the first track of the last session, extracted into folder
# OUT. The drive's `vdrive show` goes to OUT.show, xorriso's table of
# contents (which tells whether the disc is closed) to OUT.toc
# (journey_read_last_session LETTER OUT).
journey_read_last_session() { journey_read_session "$1" last "$2"; }

# As journey_read_last_session, from the first track of session SESSION (a
# number, or "last") (journey_read_session LETTER SESSION OUT).
journey_read_session() {
  local letter=$1 session=$2 out=$3 device= n start_block named="session $2"
  [ "$session" != last ] || named="the last session"
  journey_end_program
  for n in $(seq 0 31); do [ -e "/dev/sr$n" ] || { device=/dev/sr$n; break; }; done
  journey_vdrive close "$letter" >/dev/null
  journey_vdrive show "$letter" >"$out.show"
  start_block=$(awk -v wanted="$session" '/^Sessions:/ { last = $2 }
    /^ *[0-9]+ +[0-9]+ +[0-9]+/ && $2 == (wanted == "last" ? last : wanted) && start == "" { start = $3 }
    END { print start }' "$out.show")
  [ -n "$start_block" ] || journey_fail "vdrive shows no track in $named: $(cat "$out.show")"
  journey_log "drive $letter: $named starts at block $start_block"
  rm -rf "$out"
  (cd "$JOURNEY_OUT/drives" && BURNER_PRELOAD_DEVICES="$device=$letter" LD_PRELOAD="$JOURNEY_BIN/burner-preload.so" \
    xorriso -indev "$device" -toc) >"$out.toc" 2>&1 ||
    journey_fail "xorriso could not read the table of contents: $(tail -3 "$out.toc")"
  (cd "$JOURNEY_OUT/drives" && BURNER_PRELOAD_DEVICES="$device=$letter" LD_PRELOAD="$JOURNEY_BIN/burner-preload.so" \
    xorriso -osirrox on -joliet on -indev "$device" -load sbsector "$start_block" -extract / "$out") \
    >"$out.log" 2>&1 ||
    journey_fail "xorriso could not read $named at block $start_block: $(tail -3 "$out.log")"
}

# The item at DY of the menu of the tray's stand-in STANDIN (a "-Schedule"
# start on a desktop with no tray): "Main Window" at 10, "Schedule List" at
# 30, "Exit" at 80 (journey_standin_menu STANDIN DY).
journey_standin_menu() {
  local standin=$1 dy=$2 before menu
  before=$(journey_all_windows)
  journey_geometry "$standin"
  journey_input_given
  journey_click_at $((WX + WW / 2)) $((WY + WH / 2)) 3
  menu=$(journey_new_window "$before")
  journey_click "$menu" 40 "$dy"
}

# A second copy of the program, started by STARTER... (journey_start_program
# when none is given) while a first copy holds the drives: waits for the
# second's start-up box, which must say that a drive is in use, and sets
# JOURNEY_BOX to it and JOURNEY_FIRST_COPY to the first copy's watcher (its
# words go on to burner-first.log).
journey_start_second_copy() {
  journey_start_program
  journey_start_page >/dev/null
  JOURNEY_FIRST_COPY=$JOURNEY_PROGRAM_PID
  mv "$JOURNEY_OUT/burner.log" "$JOURNEY_OUT/burner-first.log"
  "${@:-journey_start_program}"
  JOURNEY_BOX=$(journey_window '^Information$')
  grep -q -F "is in use by another program" <<<"$(journey_box_text "$JOURNEY_BOX")" ||
    journey_fail "the second copy's box does not say the drive is in use: $(journey_box_text "$JOURNEY_BOX")"
}

# Ends the first copy of journey_start_second_copy (SIGTERM through its
# watcher) and waits until it has gone.
journey_end_first_copy() {
  kill "$JOURNEY_FIRST_COPY"
  journey_wait_for "the first copy to end" journey_process_gone "$JOURNEY_FIRST_COPY"
}

# The minute a backup task falls due: the one that holds the time EPOCH
# (seconds). Sets `due` (HH:MM, the task's Time), `due_date` (the task's
# Begin Date, as the program writes dates) and `due_epoch` (the minute's
# first second). A task listed without a Begin Date begins on the day the
# program reads the list, so a journey that starts before midnight for a
# task due after it must name the day: without it the task would never
# fall due, and "HH:MM" alone read back as a time today would lie a day
# behind.
journey_task_minute() {
  due_epoch=$(($1 / 60 * 60))
  due=$(date -d "@$due_epoch" +%H:%M)
  due_date=$(date -d "@$due_epoch" +%-m/%-d/%Y)
}

# The schedule list LIST holding one data-CD task "Nightly" of task file
# TASK, run once at a minute two or more minutes ahead (in a slower build
# the longer), so that a journey can open a window before it falls due:
# sets what journey_task_minute sets (journey_once_task_ahead TASK LIST).
journey_once_task_ahead() {
  local ahead=$((1 + JOURNEY_TIME_SCALE))
  [ "$(date +%S)" -lt 30 ] || ahead=$((ahead + 1))
  journey_task_minute $(($(date +%s) + ahead * 60))
  printf '[Count]\r\nValue=1\r\n[Task]\r\nTask0=Nightly\r\n[Nightly]\r\nType=Data CD\r\nScheduling=Once\r\nTask File=%s\r\nBegin Date=%s\r\nUse Time=1\r\nTime=%s\r\nEqual=0\r\n' \
    "$1" "$due_date" "$due" >"$2"
}

# The start page START's Schedule, its Options: the backup tasks' drive set
# to item INDEX of the drive list (0 first), OK, and the schedule closed
# (journey_schedule_drive START INDEX).
journey_schedule_drive() {
  local start=$1 index=$2 schedule opt
  journey_click_open "$start" 360 98
  schedule=$(journey_window '^Schedule a backup$')
  journey_click_open "$schedule" 270 45
  opt=$(journey_window '^Option$')
  journey_choose_item "$opt" 260 132 "$index"
  journey_click "$opt" 360 420
  journey_window_closed "$opt" "the options"
  journey_click_close "$schedule"
  journey_window_closed "$schedule" "the schedule"
}

# The data window's Burn button: opens the burn dialog and prints its id.
journey_open_burn_dialog() {
  local main=$1 before
  before=$(journey_all_windows)
  journey_click_open "$main" 791 66
  journey_new_window "$before"
}

# Saves the burn dialog's log with its Save button, as the user would, as
# $HOME/NAME.rtf and prints it as plain text, by unrtf
# (journey_saved_log DIALOG NAME).
journey_saved_log() {
  local dialog=$1 name=$2 before save
  before=$(journey_all_windows)
  journey_click_open "$dialog" 51 458
  save=$(journey_new_window "$before")
  [ "$(journey_window_name "$save")" = "Save As" ] ||
    journey_fail "Save opened \"$(journey_window_name "$save")\" instead of the file dialog"
  journey_answer_file_dialog "$save" "$HOME/$name.rtf"
  journey_wait_for "the saved log" test -s "$HOME/$name.rtf"
  unrtf --text "$HOME/$name.rtf" 2>/dev/null
}

# The words of message box BOX, as a person copies them (Ctrl+C) to paste
# them elsewhere: its caption, an empty line and its text. What the
# clipboard held before is let go first, so the words are this box's.
journey_box_text() {
  local box=$1
  "$JOURNEY_TOOLS/journey-clipboard" --clear
  journey_key_to "$box" "the message box" ctrl+c
  "$JOURNEY_TOOLS/journey-clipboard" 2>>"$JOURNEY_OUT/clipboard.log" ||
    journey_fail "the words of the message box could not be copied: $(tail -1 "$JOURNEY_OUT/clipboard.log")"
}

# Fails the journey, naming WHAT, unless the progress bar of burn dialog
# DIALOG is full as a person sees it: the last tenth of its inside (310
# pixels) looks as its first.
journey_progress_bar_full() {
  local dialog=$1 what=$2 bar=$JOURNEY_OUT/bar.png first last
  journey_settled_region "$dialog" 310x8+176+97 "$bar"
  first=$(convert "$bar" -crop 31x8+0+0 +repage -format '%[fx:mean]' info:)
  last=$(convert "$bar" -crop 31x8+279+0 +repage -format '%[fx:mean]' info:)
  journey_log "the bar's first tenth $first, its last $last"
  awk -v a="$first" -v b="$last" 'BEGIN { d = a - b; if (d < 0) d = -d; exit !(d < 0.05) }' ||
    journey_fail "$what has ended, but the progress bar is not full (its first tenth $first, its last $last)"
}

# Clicks the burn dialog's finishing button (Discard, or Eject & Done) and
# succeeds once the dialog has closed; poll it with journey_wait_for, as the
# button takes the click only once the burn has ended. The program's input
# trace tells a click the disabled button took (the burn runs on: it fails,
# to be tried again) from one it acted on, after which the dialog closes.
# A press the disabled button took makes no click, also when the burn ends
# before the release; Qt traces a press soon after the last as a
# double-click.
journey_burn_dialog_finishes() {
  local dialog=$1 seen taken
  seen=$(wc -l <"$JOURNEY_OUT/burner.log")
  journey_click "$dialog" 496 460
  journey_click_taken
  taken=$(tail -n +$((seen + 1)) "$JOURNEY_OUT/burner.log" | grep -E '^input +[0-9.]+ (press|double-click|release) 1 ' || true)
  case $taken in *'(disabled)'*) return 1 ;; esac
  journey_window_closed "$dialog" "the burn dialog"
}

# The audio window's Add, Add Files, and each file's path typed into the
# file dialog, one file after another.
journey_audio_add_files() {
  local audio=$1 file before menu dialog
  shift
  for file in "$@"; do
    before=$(journey_all_windows)
    journey_click "$audio" 151 45 # its menu opens on the press and takes the release
    menu=$(journey_new_window "$before")
    before=$(journey_all_windows)
    journey_click "$menu" 40 12 # a popup menu of its own, which the input trace does not follow
    dialog=$(journey_new_window "$before")
    journey_answer_file_dialog "$dialog" "$file"
  done
}

# Three WAV tracks of pink noise, 37, 44 and 51 seconds long, in
# $HOME/music (t1.wav, t2.wav, t3.wav); sets `tracks` to their paths.
journey_make_three_tracks() {
  local music="$HOME/music" length seed seconds
  mkdir -p "$music"
  tracks=()
  for length in 1:37 2:44 3:51; do
    seed=${length%:*} seconds=${length#*:}
    ffmpeg -nostdin -v error -y -f lavfi \
      -i "anoisesrc=color=pink:amplitude=0.3:sample_rate=44100:seed=$seed:duration=$seconds" \
      -ac 2 -ar 44100 -c:a pcm_s16le "$music/t$seed.wav" || journey_fail "ffmpeg could not make a track"
    tracks+=("$music/t$seed.wav")
  done
}

# From a started program: the start page's Audio CD, each FILE added, and
# the audio window's Burn. Sets `start`, `audio` and `burning` to the start
# page, the audio window and the audio burning window.
journey_burn_audio_files() {
  start=$(journey_start_page)
  journey_click_open "$start" 158 168 # Audio CD
  audio=$(journey_window 'Burn Audio CD$')
  journey_audio_add_files "$audio" "$@"
  journey_click_open "$audio" 761 45
  burning=$(journey_window '^Burn audio CD$')
}

# After an audio burn on drive L: the audio burning window's Done and
# Eject, the tray pushed in with the audio window's Eject, then the audio
# window closed without saving its list and the program ended from the
# start page, so that the drive is free for a peer. Uses `burning`,
# `audio` and `start` as journey_burn_audio_files sets them.
journey_audio_done_and_quit() {
  local image query
  image=$(journey_drive_image "$1")
  journey_click "$burning" 470 460
  journey_window_gone '^Burn audio CD$'
  journey_click "$audio" 635 45
  journey_wait_for "the tray to close" bash -c "'$JOURNEY_BIN/vdrive' show '$image' | grep -q '^Tray: *closed'"
  journey_click_close "$audio"
  query=$(journey_window '^Query')
  journey_key_to "$query" "the question" alt+n # the list is not saved
  journey_window_gone 'Burn Audio CD$'
  start=$(journey_window '^Vantor All to CD DVD Burner$')
  journey_click "$start" 555 15
  journey_wait_program_end
}

# Rips every audio track of drive L with cdparanoia through the preload
# library into OUT (trackNN.cdda.raw); the program must have let the drive go.
journey_rip_audio() {
  local letter=$1 out=$2 device= n
  for n in $(seq 0 31); do [ -e "/dev/sr$n" ] || { device=/dev/sr$n; break; }; done
  mkdir -p "$out"
  (cd "$out" && BURNER_PRELOAD_DEVICES="$device=$letter" LD_PRELOAD="$JOURNEY_BIN/burner-preload.so" \
    cdparanoia -d "$device" -q -r -B 1-) >"$out.log" 2>&1 ||
    journey_fail "cdparanoia could not read the disc: $(tail -3 "$out.log")"
}

# --- An earlier run's audio process, held where a journey needs it ---------

# The audio burning process writes its status to the exchange file under
# the file's lock. Waits until CONDITION... holds while a process of the
# journey's own holds that lock, and keeps it held (journey_let_exchange_go):
# the audio process then stands at its next report, whatever the load, and
# the status CONDITION saw stays. The program's own looks at the file wait
# too: only to be held while the program is to be killed
# (journey_hold_exchange WHAT CONDITION...).
journey_hold_exchange() {
  local what=$1 deadline held="$JOURNEY_OUT/exchange-held"
  shift
  journey_deadline deadline
  while :; do
    rm -f "$held"
    journey_spawn bash -c 'exec 9>>"$1" && flock -x 9 && : >"$2" && exec sleep 100000' _ \
      "$XDG_RUNTIME_DIR/burner/Task.ini.lock" "$held"
    JOURNEY_EXCHANGE_HOLDER=$!
    journey_wait_for "the exchange file's lock" test -e "$held"
    "$@" && return 0
    journey_let_exchange_go
    journey_between_looks "timed out waiting for $what" "$deadline"
  done
}

journey_let_exchange_go() {
  kill "$JOURNEY_EXCHANGE_HOLDER"
  wait "$JOURNEY_EXCHANGE_HOLDER" 2>/dev/null || true
}

# Stops the audio process PID (SIGSTOP) and waits until it stands: it
# keeps its drive, and the status it wrote last, whatever the load; SIGCONT
# lets it go on. Stop it only while the exchange file's lock is the
# journey's (journey_hold_exchange), or the program's looks at the file
# would wait for it. One stopped while its program runs must go on before
# the program ends: its process group, left without the program then,
# gets SIGHUP. The clean-up ends it (journey_kill_audio_process) before it
# ends the program, which would wait for it.
journey_stop_audio_process() {
  JOURNEY_AUDIO_PROCESSES+=("$1")
  # Pids go round fast on a busy machine: never stop one that is no longer
  # the audio process (another journey's window manager, say).
  [ "$(cat "/proc/$1/comm" 2>/dev/null)" = burner-encode ] ||
    journey_fail "the audio process $1 ended before the journey could hold it"
  kill -STOP "$1"
  journey_wait_for "the audio process $1 to stop" \
    bash -c '[ "$(sed "s/.*) //" "/proc/$1/stat" 2>/dev/null | cut -d" " -f1)" = T ]' _ "$1"
}

# Keeps the audio process PID, stopped (journey_stop_audio_process) while
# its program watches it, reporting: the program gives up a process that
# has not reported for three minutes, and a journey's steps in a slow build
# can take longer than that. Once a minute the process goes on until it
# has rewritten its status once (at most half a minute), and stands again,
# stopped under the exchange file's lock as journey_stop_audio_process
# asks. A burn moves on by a report or two a minute so: what the journey
# checks of its status must allow that. Ends with
# journey_stop_keeping_audio_process_reporting, which may leave the
# process going on or stopped.
journey_keep_audio_process_reporting() {
  journey_spawn bash -c '
    pid=$1 exchange=$2
    status_written() { stat -c %i/%s/%y "$exchange" 2>/dev/null || true; }
    state() { sed "s/.*) //" "/proc/$pid/stat" 2>/dev/null | cut -d" " -f1; }
    # Stopped, or ended meanwhile (gone, or a zombie): no longer running.
    stopped() { case "$(state)" in T | Z | "") true ;; *) false ;; esac; }
    while sleep 60; do
      before=$(status_written)
      kill -CONT "$pid" 2>/dev/null || exit 0
      for _ in $(seq 300); do
        [ "$(status_written)" = "$before" ] || break
        sleep 0.1
      done
      exec 9>>"$exchange.lock"
      flock -x 9
      kill -STOP "$pid" 2>/dev/null || exit 0
      until stopped; do sleep 0.05; done
      exec 9>&-
    done' _ "$1" "$XDG_RUNTIME_DIR/burner/Task.ini"
  JOURNEY_AUDIO_REPORTER=$!
}

journey_stop_keeping_audio_process_reporting() {
  kill "$JOURNEY_AUDIO_REPORTER" 2>/dev/null || true
  wait "$JOURNEY_AUDIO_REPORTER" 2>/dev/null || true
}

# Ends the audio process PID (SIGKILL, which also ends a stopped one) if it
# still runs as the audio process: its pid, once it has ended, may be
# another's.
journey_kill_audio_process() {
  [ "$(cat "/proc/$1/comm" 2>/dev/null)" != burner-encode ] || kill -KILL "$1" 2>/dev/null || true
}
