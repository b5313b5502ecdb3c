#pragma once
// What the X server knows about our windows, asked directly: where a
// top-level window really lies, and the watch that keeps Qt's record of it
// true. Qt reaches the server through libxcb, which its platform plugin
// loads; these calls use that same library, found at run time, so the
// program links no X library and does nothing on other platforms.

#include <dlfcn.h>

#include <QPoint>
#include <QRect>
#include <optional>

#include <xcb/xcb.h>

class QWidget;
class QWindow;

namespace x11 {

// The few libxcb entry points we call, resolved from the library Qt loaded.
struct XcbCalls {
  xcb_intern_atom_cookie_t (*intern_atom)(xcb_connection_t*, uint8_t, uint16_t, const char*);
  xcb_intern_atom_reply_t* (*intern_atom_reply)(xcb_connection_t*, xcb_intern_atom_cookie_t,
                                                xcb_generic_error_t**);
  xcb_get_selection_owner_cookie_t (*get_selection_owner)(xcb_connection_t*, xcb_atom_t);
  xcb_get_selection_owner_reply_t* (*get_selection_owner_reply)(xcb_connection_t*,
                                                                xcb_get_selection_owner_cookie_t,
                                                                xcb_generic_error_t**);
  xcb_get_geometry_cookie_t (*get_geometry)(xcb_connection_t*, xcb_drawable_t);
  xcb_get_geometry_reply_t* (*get_geometry_reply)(xcb_connection_t*, xcb_get_geometry_cookie_t,
                                                  xcb_generic_error_t**);
  xcb_translate_coordinates_cookie_t (*translate_coordinates)(xcb_connection_t*, xcb_window_t, xcb_window_t,
                                                              int16_t, int16_t);
  xcb_translate_coordinates_reply_t* (*translate_coordinates_reply)(xcb_connection_t*,
                                                                    xcb_translate_coordinates_cookie_t,
                                                                    xcb_generic_error_t**);
  xcb_query_tree_cookie_t (*query_tree)(xcb_connection_t*, xcb_window_t);
  xcb_query_tree_reply_t* (*query_tree_reply)(xcb_connection_t*, xcb_query_tree_cookie_t,
                                              xcb_generic_error_t**);
  xcb_get_window_attributes_cookie_t (*get_window_attributes)(xcb_connection_t*, xcb_window_t);
  xcb_get_window_attributes_reply_t* (*get_window_attributes_reply)(xcb_connection_t*,
                                                                    xcb_get_window_attributes_cookie_t,
                                                                    xcb_generic_error_t**);
  xcb_void_cookie_t (*configure_window)(xcb_connection_t*, xcb_window_t, uint16_t, const void*);
  xcb_get_property_cookie_t (*get_property)(xcb_connection_t*, uint8_t, xcb_window_t, xcb_atom_t, xcb_atom_t,
                                            uint32_t, uint32_t);
  xcb_get_property_reply_t* (*get_property_reply)(xcb_connection_t*, xcb_get_property_cookie_t,
                                                  xcb_generic_error_t**);
  void* (*get_property_value)(const xcb_get_property_reply_t*);
  int (*get_property_value_length)(const xcb_get_property_reply_t*);
  xcb_void_cookie_t (*change_property)(xcb_connection_t*, uint8_t, xcb_window_t, xcb_atom_t, xcb_atom_t,
                                       uint8_t, uint32_t, const void*);
  int (*flush)(xcb_connection_t*);
  const xcb_setup_t* (*get_setup)(xcb_connection_t*);
  xcb_screen_iterator_t (*setup_roots_iterator)(const xcb_setup_t*);
  const xcb_query_extension_reply_t* (*get_extension_data)(xcb_connection_t*, xcb_extension_t*);
  int (*connection_has_error)(xcb_connection_t*);
  xcb_query_extension_cookie_t (*query_extension)(xcb_connection_t*, uint16_t, const char*);
  xcb_query_extension_reply_t* (*query_extension_reply)(xcb_connection_t*, xcb_query_extension_cookie_t,
                                                        xcb_generic_error_t**);
};

// Looks `name` up in `library` (a dlopen handle) and stores it in
// `function`; false when the library lacks it.
template <typename F>
bool Resolve(void* library, const char* name, F& function) {
  function = reinterpret_cast<F>(dlsym(library, name));
  return function != nullptr;
}

// The program's X connection and the calls above, or null when the program
// does not run on X (another platform, or the library lacks a call).
xcb_connection_t* Connection();
const XcbCalls* Calls();
// True once the program's connection to the X server has broken (the
// server ended, or the connection was cut): it never works again.
bool ConnectionBroken();

// Where the X server has the window and how large it is, in root
// coordinates; nothing when the window is not on the X server.
std::optional<QRect> ServerGeometry(const QWindow* window);

// Where top-level widget `window` stands with its window manager's frame,
// in logical pixels, for centring other windows on it. On X the window's
// place and size come from the server and the frame's margins from Qt,
// taken as none when Qt's are out of true: a window the manager reframes
// is first held in a 1 x 1 frame, and Qt keeps margins measured against it
// (a 568 x 498 dialog gave a frame of 1 x 1). Off X, Qt's record.
QRect FrameGeometry(const QWidget* window);

// When Qt's record of where a window lies differs from the X server's and
// a window manager holds the window in a frame, asks the manager to tell
// the window where it is (a request that changes nothing, which the
// manager answers with the window's place); true when it asked.
bool CorrectRecordedPosition(QWindow* window);

// Whether the hint the window manager reads when it maps `window`
// (WM_HINTS' initial state) asks for the window iconified; nothing when
// the window has no such hint or is not on the X server.
std::optional<bool> MapsIconified(const QWindow* window);

// Whether a window manager runs on the display: one that names itself on
// the root window (_NET_SUPPORTING_WM_CHECK, naming a window that names
// itself) or holds the screen's manager selection (WM_S0). Without one
// nothing iconifies or maximises a window. Nothing off X.
std::optional<bool> ManagerRuns();

// The state the window manager gives a window (WM_STATE, ICCCM 4.1.3.1).
enum class ManagerState { Withdrawn = 0, Normal = 1, Iconic = 3 };

// The window's WM_STATE on the X server; nothing off X, for a window not
// on the server, or while no manager has given it one.
std::optional<ManagerState> StateOnServer(const QWindow* window);

// The event a top-level widget gets (posted to it) each time the window
// manager changes its window's WM_STATE, once Qt has read the change. A
// window the program asked to be iconified is not, for Qt, told when the
// manager has done it (Qt holds it minimised from the request on), nor
// when the manager never does. Registered by KeepRestoredWindowsShown.
int ManagerStateChangeEvent();

// The event a top-level widget gets (sent to it) for each mouse button
// press the X server delivers into its window, before Qt reads the press:
// Qt gives a window that a modal window blocks no mouse event at all.
// Registered by HearPressesOnEveryWindow.
int WindowPressEvent();

// From now on, every press on a window of the program is told to its
// top-level widget (WindowPressEvent). Safe to call more than once; does
// nothing off X.
void HearPressesOnEveryWindow();

// From now on, every top-level window of the program has its recorded
// position checked as it is mapped (see X11Windows.cpp for why). Safe to
// call more than once; does nothing off X.
void KeepWindowPositionsTrue();

// From now on, a top-level window that the window manager restores (from a
// task bar, alt-tab or a pager) after the program minimised it is mapped
// as shown the next time the program shows it, not iconified (see
// X11Windows.cpp for why), and each change of a window's WM_STATE is
// posted to its widget (ManagerStateChangeEvent). Safe to call more than
// once; does nothing off X.
void KeepRestoredWindowsShown();

}  // namespace x11
