#!/usr/bin/env bash
# The data window's caption shows the state the window is really in, and its
# buttons act from it, whatever changed the state: a maximise asked of the
# window manager (as its window menu, a pager or wmctrl asks), the caption's
# own buttons, a minimise that no manager carries out (none runs, or the
# late-framing one, which iconifies nothing). Judged from the X server: the
# window's geometry, WM_STATE and _NET_WM_STATE, and the picture of the
# caption's buttons against the one it showed at first.
# modes: openbox none latewm
source "$(dirname "$0")/lib.sh"
journey_begin
journey_add_drive E cd-r
journey_start_program
start=$(journey_start_page)
title='Burn Data CD/DVD'
win=$(journey_open_data_window "$start")

net_state() { xprop -id "$1" _NET_WM_STATE 2>/dev/null; }
manager_maximised() { net_state "$1" | grep -q _NET_WM_STATE_MAXIMIZED_HORZ; }
viewable() { xwininfo -id "$1" 2>/dev/null | grep -q 'Map State: IsViewable'; }
geometry_is() {
  journey_geometry "$1"
  [ "$WX $WY $WW $WH" = "$2" ]
}
wider_than() {
  journey_geometry "$1"
  [ "$WW" -gt "$2" ]
}

# As a pager or wmctrl asks the window manager to maximise a window: a
# _NET_WM_STATE message to the root window (EWMH), from a client of its
# own.
ask_manager_to_maximise() {
  python3 - "$1" <<'EOF' || journey_fail "the maximise request could not be sent"
import ctypes, struct, sys
xcb = ctypes.CDLL("libxcb.so.1")
xcb.xcb_connect.restype = ctypes.c_void_p
xcb.xcb_connect.argtypes = [ctypes.c_char_p, ctypes.c_void_p]
xcb.xcb_get_setup.restype = ctypes.c_void_p
xcb.xcb_get_setup.argtypes = [ctypes.c_void_p]
xcb.xcb_intern_atom.restype = ctypes.c_uint
xcb.xcb_intern_atom.argtypes = [ctypes.c_void_p, ctypes.c_uint8, ctypes.c_uint16, ctypes.c_char_p]
xcb.xcb_intern_atom_reply.restype = ctypes.POINTER(ctypes.c_uint32)
xcb.xcb_intern_atom_reply.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_void_p]
xcb.xcb_send_event.argtypes = [ctypes.c_void_p, ctypes.c_uint8, ctypes.c_uint32, ctypes.c_uint32, ctypes.c_char_p]
xcb.xcb_get_input_focus.restype = ctypes.c_uint
xcb.xcb_get_input_focus.argtypes = [ctypes.c_void_p]
xcb.xcb_get_input_focus_reply.restype = ctypes.c_void_p
xcb.xcb_get_input_focus_reply.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_void_p]
xcb.xcb_disconnect.argtypes = [ctypes.c_void_p]

class Screen(ctypes.Structure):
    _fields_ = [("root", ctypes.c_uint32)]

class Iterator(ctypes.Structure):
    _fields_ = [("data", ctypes.POINTER(Screen)), ("rem", ctypes.c_int), ("index", ctypes.c_int)]

xcb.xcb_setup_roots_iterator.restype = Iterator
xcb.xcb_setup_roots_iterator.argtypes = [ctypes.c_void_p]

c = xcb.xcb_connect(None, None)
root = xcb.xcb_setup_roots_iterator(xcb.xcb_get_setup(c)).data[0].root

def atom(name):
    reply = xcb.xcb_intern_atom_reply(c, xcb.xcb_intern_atom(c, 0, len(name), name), None)
    return reply[2]  # response_type, pad, sequence, length, then the atom

window = int(sys.argv[1], 0)
add = 1
event = struct.pack("=BBHII5I", 33, 32, 0, window, atom(b"_NET_WM_STATE"), add,
                    atom(b"_NET_WM_STATE_MAXIMIZED_VERT"), atom(b"_NET_WM_STATE_MAXIMIZED_HORZ"), 1, 0)
substructure = (1 << 19) | (1 << 20)
xcb.xcb_send_event(c, 0, root, substructure, event)
# A busy server can drop what a client sent just before it hung up (a
# third of the requests were lost so on a loaded machine): the answer to a
# later request says the server has carried the message out.
if not xcb.xcb_get_input_focus_reply(c, xcb.xcb_get_input_focus(c), None):
    sys.exit("the X server did not answer")
xcb.xcb_disconnect(c)
EOF
}

# The picture of the caption's buttons (minimise, maximise or restore,
# close, 56 to 16 px in from the window's right edge), with the mouse off
# them, and NAME.glyphs.png, their white glyphs alone: an active and an
# inactive window's caption differ in colour, not in glyphs.
caption_buttons() {
  local file="$JOURNEY_OUT/$1"
  journey_geometry "$win"
  journey_pointer_move $((WX + WW / 2)) $((WY + WH / 2))
  journey_drawn_region "$win" 64x18+$((WW - 68))+2 "$file.png"
  convert "$file.png" -colorspace gray -threshold 85% "$file.glyphs.png" ||
    journey_fail "the glyphs of $file.png could not be taken"
}
caption_shows_first_buttons() {
  caption_buttons "$1"
  journey_same_pictures "$JOURNEY_OUT/$1.glyphs.png" "$JOURNEY_OUT/caption-first.glyphs.png"
}
# The caption shows its buttons as at first (minimise, maximise, close), or
# not (NOT given: restore in maximise's place). A caption restored with its
# window may be painted a while after the window has its size back (a
# sanitizer build on a loaded machine showed the bare caption for seconds),
# so the buttons of a normal window are waited for.
caption_normal() {
  local name=$1 not=${2:-}
  if [ -z "$not" ]; then
    journey_wait_for "$name: the caption to show the buttons of a normal window (see $name.png)" \
      caption_shows_first_buttons "$name"
  else
    caption_buttons "$name"
    ! journey_same_pictures "$JOURNEY_OUT/$name.glyphs.png" "$JOURNEY_OUT/caption-first.glyphs.png" ||
      journey_fail "$name: the caption shows the buttons of a normal window (see $name.png)"
  fi
}

# A click on the caption's title, which does nothing: once the program has
# taken it, it has done what every click before it asked.
clicks_handled() {
  journey_click "$win" 120 11
  journey_click_taken
}

# The caption's maximise button maximises the window and its restore button
# gives the size back.
maximise_and_restore_with_caption() {
  local when=$1 size
  journey_geometry "$win"
  size="$WX $WY $WW $WH"
  journey_click "$win" $((WW - 36)) 11
  journey_wait_for "$when: the caption's maximise button to maximise the window" wider_than "$win" "$WW"
  caption_normal "$when-maximised" not
  journey_click "$win" $((WW - 36)) 11
  journey_wait_for "$when: the caption's restore button to give the window its size back" geometry_is "$win" "$size"
  caption_normal "$when-restored"
}

journey_settled_geometry "$win"
first="$WX $WY $WW $WH" first_width=$WW
caption_buttons caption-first

# Maximised as the window manager's menu or a pager maximises it. openbox
# does, and the caption's restore button gives the window its size back;
# where no manager carries the request out, the window and its caption stay
# as they were.
if [ "$JOURNEY_WM" = openbox ]; then
  ask_manager_to_maximise "$win"
  journey_wait_for "the window manager to maximise the window" manager_maximised "$win"
  journey_wait_for "the window to take the maximised size" wider_than "$win" "$first_width"
  journey_shot manager-maximised
  caption_normal manager-maximised not
  journey_click "$win" $((WW - 36)) 11
  journey_wait_for "the caption's restore button to give the window its size back" geometry_is "$win" "$first"
  journey_assert "the window manager still holds the window maximised: $(net_state "$win")" \
    eval '! manager_maximised "$win"'
else
  ask_manager_to_maximise "$win"
  clicks_handled
  journey_assert "the window changed its size or place with no manager to maximise it" geometry_is "$win" "$first"
fi
caption_normal after-manager-maximise
maximise_and_restore_with_caption "after-manager-maximise"

# Minimised with the caption's button. openbox iconifies the window and
# gives it back as a task bar does; where nothing iconifies it, the window
# stays on the screen with the caption of a normal window.
journey_click "$win" $((WW - 56)) 11
if [ "$JOURNEY_WM" = openbox ]; then
  journey_wait_for "the window to be minimised by its minimise button" journey_wm_state_is "$win" Iconic
  xdotool windowactivate "$win" 2>/dev/null || true
  journey_wait_for "the window manager to restore the window" journey_wm_state_is "$win" Normal
else
  clicks_handled
  journey_assert "the window left the screen with nothing to iconify it" viewable "$win"
  journey_assert "the window is held iconified: WM_STATE $(journey_wm_state "$win")" eval '! journey_wm_state_is "$win" Iconic'
fi
journey_shot after-minimise
caption_normal after-minimise
maximise_and_restore_with_caption "after-minimise"

# Closed and opened again: the caption is still a normal window's.
journey_click_close "$win"
journey_window_gone "$title"
start=$(journey_window '^Vantor All to CD DVD Burner$')
win=$(journey_open_data_window "$start")
journey_settled_geometry "$win"
caption_normal reopened
maximise_and_restore_with_caption "reopened"
journey_click_close "$win"
journey_window_gone "$title"
journey_pass
