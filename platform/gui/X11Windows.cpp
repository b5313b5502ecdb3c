#include "platform/gui/X11Windows.h"

#include <dlfcn.h>

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>

#include "platform/gui/InputTrace.h"

namespace x11 {

namespace {

// Resolved once: the library stays loaded for as long as Qt's plugin is.
const XcbCalls* LoadCalls() {
  void* library = dlopen("libxcb.so.1", RTLD_LAZY | RTLD_NOLOAD);
  if (!library) return nullptr;
  static XcbCalls calls;
  const bool all = Resolve(library, "xcb_intern_atom", calls.intern_atom) &&
                   Resolve(library, "xcb_intern_atom_reply", calls.intern_atom_reply) &&
                   Resolve(library, "xcb_get_selection_owner", calls.get_selection_owner) &&
                   Resolve(library, "xcb_get_selection_owner_reply", calls.get_selection_owner_reply) &&
                   Resolve(library, "xcb_get_geometry", calls.get_geometry) &&
                   Resolve(library, "xcb_get_geometry_reply", calls.get_geometry_reply) &&
                   Resolve(library, "xcb_translate_coordinates", calls.translate_coordinates) &&
                   Resolve(library, "xcb_translate_coordinates_reply", calls.translate_coordinates_reply) &&
                   Resolve(library, "xcb_query_tree", calls.query_tree) &&
                   Resolve(library, "xcb_query_tree_reply", calls.query_tree_reply) &&
                   Resolve(library, "xcb_get_window_attributes", calls.get_window_attributes) &&
                   Resolve(library, "xcb_get_window_attributes_reply", calls.get_window_attributes_reply) &&
                   Resolve(library, "xcb_configure_window", calls.configure_window) &&
                   Resolve(library, "xcb_get_property", calls.get_property) &&
                   Resolve(library, "xcb_get_property_reply", calls.get_property_reply) &&
                   Resolve(library, "xcb_get_property_value", calls.get_property_value) &&
                   Resolve(library, "xcb_get_property_value_length", calls.get_property_value_length) &&
                   Resolve(library, "xcb_change_property", calls.change_property) &&
                   Resolve(library, "xcb_flush", calls.flush) &&
                   Resolve(library, "xcb_get_setup", calls.get_setup) &&
                   Resolve(library, "xcb_setup_roots_iterator", calls.setup_roots_iterator) &&
                   Resolve(library, "xcb_get_extension_data", calls.get_extension_data) &&
                   Resolve(library, "xcb_connection_has_error", calls.connection_has_error) &&
                   Resolve(library, "xcb_query_extension", calls.query_extension) &&
                   Resolve(library, "xcb_query_extension_reply", calls.query_extension_reply);
  // The reference NOLOAD took is dropped; Qt's own keeps the library in.
  dlclose(library);
  return all ? &calls : nullptr;
}

QWindow* TopLevelWindowWithId(xcb_window_t id) {
  for (QWindow* window : QGuiApplication::topLevelWindows())
    if (window->handle() && window->winId() == id) return window;
  return nullptr;
}

}  // namespace

xcb_connection_t* Connection() {
  if (QGuiApplication::platformName() != QLatin1String("xcb")) return nullptr;
  auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  return x11 ? x11->connection() : nullptr;
}

const XcbCalls* Calls() {
  if (!Connection()) return nullptr;
  static const XcbCalls* calls = LoadCalls();
  return calls;
}

bool ConnectionBroken() {
  xcb_connection_t* c = Connection();
  const XcbCalls* x = Calls();
  return c && x && x->connection_has_error(c) != 0;
}

std::optional<QRect> ServerGeometry(const QWindow* window) {
  xcb_connection_t* c = Connection();
  const XcbCalls* x = Calls();
  if (!c || !x || !window || !window->handle()) return std::nullopt;
  const auto id = static_cast<xcb_window_t>(window->winId());
  xcb_get_geometry_reply_t* geometry = x->get_geometry_reply(c, x->get_geometry(c, id), nullptr);
  if (!geometry) return std::nullopt;
  const xcb_window_t root = geometry->root;
  const QSize size(geometry->width, geometry->height);
  std::free(geometry);
  xcb_translate_coordinates_reply_t* at =
      x->translate_coordinates_reply(c, x->translate_coordinates(c, id, root, 0, 0), nullptr);
  if (!at) return std::nullopt;
  const QPoint origin(at->dst_x, at->dst_y);
  std::free(at);
  return QRect(origin, size);
}

QRect FrameGeometry(const QWidget* window) {
  const QRect inner = window->geometry();
  const QRect recorded = window->frameGeometry();
  const std::optional<QRect> real = ServerGeometry(window->windowHandle());
  if (!real) return recorded;
  const qreal ratio = window->devicePixelRatio();
  const QRect client(qRound(real->x() / ratio), qRound(real->y() / ratio), qRound(real->width() / ratio),
                     qRound(real->height() / ratio));
  return client.adjusted(
      -std::max(0, inner.left() - recorded.left()), -std::max(0, inner.top() - recorded.top()),
      std::max(0, recorded.right() - inner.right()), std::max(0, recorded.bottom() - inner.bottom()));
}

namespace {

// Where the server has `window`, in logical pixels, when Qt's record of its
// place differs and a window manager holds the window in a frame. Nothing
// when the record is true, or when the window lies on the root: then the
// record is Qt's own request, which the server is about to carry out.
std::optional<QPoint> FramedPlaceUnlikeRecord(const QWindow* window) {
  const std::optional<QRect> real = ServerGeometry(window);
  if (!real) return std::nullopt;
  // The window's geometry is what Qt maps points with; the server counts
  // device pixels.
  const qreal ratio = window->devicePixelRatio();
  const QPoint recorded = window->geometry().topLeft();
  if (QPoint(qRound(recorded.x() * ratio), qRound(recorded.y() * ratio)) == real->topLeft())
    return std::nullopt;
  xcb_connection_t* c = Connection();
  const XcbCalls* x = Calls();
  const auto id = static_cast<xcb_window_t>(window->winId());
  xcb_query_tree_reply_t* tree = x->query_tree_reply(c, x->query_tree(c, id), nullptr);
  if (!tree) return std::nullopt;
  const bool framed = tree->parent != tree->root;
  std::free(tree);
  if (!framed) return std::nullopt;
  return QPoint(qRound(real->x() / ratio), qRound(real->y() / ratio));
}

// Whether the window and every window it lies in are mapped: a frame the
// manager shows.
bool Viewable(xcb_window_t id) {
  xcb_connection_t* c = Connection();
  const XcbCalls* x = Calls();
  xcb_get_window_attributes_reply_t* attributes =
      x->get_window_attributes_reply(c, x->get_window_attributes(c, id), nullptr);
  if (!attributes) return false;
  const bool viewable = attributes->map_state == XCB_MAP_STATE_VIEWABLE;
  std::free(attributes);
  return viewable;
}

// The manager answers a request that changes nothing with a notice of
// where the window is, after every request it had before: a place it is
// still moving the window to comes back, not the server's of the moment.
// Qt takes the position of a notice that was sent at its word.
void AskTheManagerWhereItIs(const QWindow* window) {
  xcb_connection_t* c = Connection();
  const XcbCalls* x = Calls();
  const uint32_t no_border = 0;
  x->configure_window(c, static_cast<xcb_window_t>(window->winId()), XCB_CONFIG_WINDOW_BORDER_WIDTH,
                      &no_border);
  x->flush(c);
}

// Qt learns where a top-level window lies from the ConfigureNotify events
// the server sends it. A real one carries the position within the parent,
// so Qt asks the server for the root position when it reads the event. A
// reparenting window manager (openbox) puts a window that is being mapped
// into a new frame made at the screen's top-left and moves the frame to
// its place only after that: a ConfigureNotify that Qt reads in between
// (the one for the program's own move just before showing, sent while the
// window still lay on the root) reads the frame's first place, (0, 0).
// The manager sends no notice of the frame's move when the window ends up
// where it asked to be, so Qt keeps (0, 0), and every popup placed by
// mapping a point to the screen lands there.
// The position is checked when the window is mapped and whenever it is
// exposed, as the event is read and before Qt reads the next one: a
// program busy when its window came up (painting it, on a loaded machine)
// reads the map and the user's first click on the window together, and
// the click must find the record true. A record Qt read from a notice that
// was sent while the window lay on the root, once a manager had put the
// window into a frame, is checked as soon as the manager shows the frame
// (it places a frame before it shows it): where it differs from the
// server, it takes the server's place at once. Any other difference may be
// a move of the program's own that the manager has yet to carry out, so
// the manager is asked, and its answer comes after that move.
class MapWatch final : public QAbstractNativeEventFilter {
 public:
  bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
    if (type != "xcb_generic_event_t") return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    switch (event->response_type & 0x7f) {
      case XCB_CONFIGURE_NOTIFY: {
        const auto* notice = reinterpret_cast<const xcb_configure_notify_event_t*>(event);
        if (event->response_type & 0x80)
          // The manager's word on the place, which Qt takes.
          read_in_frame_.remove(notice->window);
        else if (!in_frame_.contains(notice->window))
          NoteNoticeFromTheRoot(notice->window);
        break;
      }
      case XCB_REPARENT_NOTIFY: {
        const auto* reparent = reinterpret_cast<const xcb_reparent_notify_event_t*>(event);
        if (Root(reparent->window) == reparent->parent)
          in_frame_.remove(reparent->window);
        else
          in_frame_.insert(reparent->window);
        break;
      }
      case XCB_DESTROY_NOTIFY: {
        const xcb_window_t id = reinterpret_cast<const xcb_destroy_notify_event_t*>(event)->window;
        in_frame_.remove(id);
        read_in_frame_.remove(id);
        break;
      }
      case XCB_MAP_NOTIFY: {
        const auto* map = reinterpret_cast<const xcb_map_notify_event_t*>(event);
        // Popups place themselves: no manager moves them.
        if (!map->override_redirect) Check(map->window);
        break;
      }
      case XCB_EXPOSE: {
        const auto* expose = reinterpret_cast<const xcb_expose_event_t*>(event);
        // The last of a run of exposures; a popup's check ends at once,
        // as no manager frames it.
        if (expose->count == 0) Check(expose->window);
        break;
      }
      default:
        break;
    }
    return false;
  }

 private:
  // The root window, learnt from the server once.
  xcb_window_t Root(xcb_window_t any) {
    if (root_ == XCB_WINDOW_NONE) Parent(any);
    return root_;
  }
  xcb_window_t Parent(xcb_window_t id) {
    xcb_connection_t* c = Connection();
    const XcbCalls* x = Calls();
    xcb_query_tree_reply_t* tree = x->query_tree_reply(c, x->query_tree(c, id), nullptr);
    if (!tree) return XCB_WINDOW_NONE;
    root_ = tree->root;
    const xcb_window_t parent = tree->parent;
    std::free(tree);
    return parent;
  }

  // A notice the server sent while the window lay on the root, as far as
  // the program has read; Qt reads the window's place as the server has it
  // now, right after this.
  void NoteNoticeFromTheRoot(xcb_window_t id) {
    if (!TopLevelWindowWithId(id)) return;
    const xcb_window_t parent = Parent(id);
    if (parent != XCB_WINDOW_NONE && parent != root_) read_in_frame_.insert(id);
  }

  // Qt has read every event before this one, and reading a map or an
  // exposure changes nothing of its record.
  void Check(xcb_window_t id) {
    QWindow* window = TopLevelWindowWithId(id);
    if (!window) return;
    if (!read_in_frame_.contains(id)) {
      CorrectRecordedPosition(window);
      return;
    }
    // Until the frame is shown, the manager may still be placing it.
    const bool shown = Viewable(id);
    if (shown) read_in_frame_.remove(id);
    const std::optional<QPoint> place = FramedPlaceUnlikeRecord(window);
    if (!place) return;
    if (shown)
      // Qt asks the manager to keep the window where it is, which moves
      // nothing.
      window->setPosition(*place);
    else
      AskTheManagerWhereItIs(window);
  }

  QSet<xcb_window_t> in_frame_;       // put into a frame, as read
  QSet<xcb_window_t> read_in_frame_;  // recorded from a notice that came from the root into a frame
  xcb_window_t root_ = XCB_WINDOW_NONE;
};

}  // namespace

bool CorrectRecordedPosition(QWindow* window) {
  if (!FramedPlaceUnlikeRecord(window)) return false;
  AskTheManagerWhereItIs(window);
  return true;
}

void KeepWindowPositionsTrue() {
  if (!Calls()) return;
  static MapWatch* watch = nullptr;
  if (watch) return;
  watch = new MapWatch;
  qApp->installNativeEventFilter(watch);
}

namespace {

// WM_HINTS (ICCCM 4.1.2.4): nine 32-bit fields, the flags first; the
// initial state (the third) counts when the flags hold StateHint.
using WmHints = std::array<uint32_t, 9>;
constexpr uint32_t kStateHint = 1u << 1;
constexpr int kInitialState = 2;
constexpr uint32_t kNormalState = 1;
constexpr uint32_t kIconicState = 3;

bool SaysIconic(const WmHints& hints) {
  return (hints[0] & kStateHint) && hints[kInitialState] == kIconicState;
}

std::optional<WmHints> ReadHints(xcb_window_t id) {
  xcb_connection_t* c = Connection();
  const XcbCalls* x = Calls();
  xcb_get_property_reply_t* reply = x->get_property_reply(
      c, x->get_property(c, 0, id, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 0, WmHints().size()), nullptr);
  if (!reply) return std::nullopt;
  std::optional<WmHints> hints;
  const int bytes = x->get_property_value_length(reply);
  if (reply->format == 32 && bytes > 0) {
    // A client of an older convention writes fewer fields.
    hints = WmHints{};
    std::memcpy(hints->data(), x->get_property_value(reply),
                std::min<std::size_t>(std::size_t(bytes), sizeof(WmHints)));
  }
  std::free(reply);
  return hints;
}

xcb_atom_t InternAtom(const char* name) {
  xcb_connection_t* c = Connection();
  const XcbCalls* x = Calls();
  xcb_intern_atom_reply_t* reply =
      x->intern_atom_reply(c, x->intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
  const xcb_atom_t a = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
  std::free(reply);
  return a;
}

xcb_atom_t WmStateAtom() {
  static xcb_atom_t atom = InternAtom("WM_STATE");
  return atom;
}

// The first 32-bit value of property `atom` of window `id`, when it has
// one of type `type`.
std::optional<uint32_t> FirstValue(xcb_window_t id, xcb_atom_t atom, xcb_atom_t type) {
  xcb_connection_t* c = Connection();
  const XcbCalls* x = Calls();
  xcb_get_property_reply_t* reply = x->get_property_reply(c, x->get_property(c, 0, id, atom, type, 0, 1), nullptr);
  if (!reply) return std::nullopt;
  std::optional<uint32_t> value;
  if (reply->format == 32 && reply->type == type && x->get_property_value_length(reply) >= 4)
    value = *static_cast<const uint32_t*>(x->get_property_value(reply));
  std::free(reply);
  return value;
}

// When the program minimises a window, Qt tells the window manager and
// writes "iconic" as the state the window is to be mapped in (WM_HINTS'
// initial state); it writes "normal" again only when the program itself
// restores the window. A window manager that restores the window (from a
// task bar, alt-tab, a pager) changes WM_STATE, which Qt reads as the
// window's new state, but the hint stays "iconic": when the program hides
// the window (its close button) and shows it again, the manager maps it
// iconified, and no window of the program is left on the screen. Each
// time the manager changes a window's WM_STATE, once Qt has read the
// change: a window Qt holds as not minimised gets "normal" for its next
// map.
class RestoreWatch final : public QAbstractNativeEventFilter {
 public:
  bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
    if (type != "xcb_generic_event_t") return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY) return false;
    const auto* notice = reinterpret_cast<const xcb_property_notify_event_t*>(event);
    if (notice->atom != WmStateAtom() || notice->state != XCB_PROPERTY_NEW_VALUE) return false;
    QWindow* window = TopLevelWindowWithId(notice->window);
    if (!window) return false;
    // Qt reads the new state after this filter.
    QTimer::singleShot(0, window, [window] {
      MapShownWhenRestored(window);
      for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->windowHandle() == window)
          QCoreApplication::postEvent(widget, new QEvent(QEvent::Type(ManagerStateChangeEvent())));
    });
    return false;
  }

 private:
  static void MapShownWhenRestored(QWindow* window) {
    if ((window->windowStates() & Qt::WindowMinimized) || !window->handle()) return;
    const auto id = static_cast<xcb_window_t>(window->winId());
    std::optional<WmHints> hints = ReadHints(id);
    if (!hints || !SaysIconic(*hints)) return;
    (*hints)[kInitialState] = kNormalState;
    xcb_connection_t* c = Connection();
    const XcbCalls* x = Calls();
    x->change_property(c, XCB_PROP_MODE_REPLACE, id, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 32,
                       uint32_t(hints->size()), hints->data());
    x->flush(c);
  }
};

}  // namespace

std::optional<bool> MapsIconified(const QWindow* window) {
  if (!Calls() || !window || !window->handle()) return std::nullopt;
  const std::optional<WmHints> hints = ReadHints(static_cast<xcb_window_t>(window->winId()));
  if (!hints || !((*hints)[0] & kStateHint)) return std::nullopt;
  return SaysIconic(*hints);
}

std::optional<bool> ManagerRuns() {
  xcb_connection_t* c = Connection();
  const XcbCalls* x = Calls();
  if (!c || !x) return std::nullopt;
  const xcb_window_t root = x->setup_roots_iterator(x->get_setup(c)).data->root;
  // A manager's check window names itself; a name left behind by a
  // manager that has gone names a window that is gone too.
  const xcb_atom_t check = InternAtom("_NET_SUPPORTING_WM_CHECK");
  if (const std::optional<uint32_t> named = FirstValue(root, check, XCB_ATOM_WINDOW))
    if (FirstValue(*named, check, XCB_ATOM_WINDOW) == named) return true;
  xcb_get_selection_owner_reply_t* owner =
      x->get_selection_owner_reply(c, x->get_selection_owner(c, InternAtom("WM_S0")), nullptr);
  const bool owned = owner && owner->owner != XCB_WINDOW_NONE;
  std::free(owner);
  return owned;
}

std::optional<ManagerState> StateOnServer(const QWindow* window) {
  if (!Calls() || !window || !window->handle() || WmStateAtom() == XCB_ATOM_NONE) return std::nullopt;
  const std::optional<uint32_t> state =
      FirstValue(static_cast<xcb_window_t>(window->winId()), WmStateAtom(), WmStateAtom());
  if (!state) return std::nullopt;
  switch (*state) {
    case uint32_t(ManagerState::Normal): return ManagerState::Normal;
    case uint32_t(ManagerState::Iconic): return ManagerState::Iconic;
    default: return ManagerState::Withdrawn;
  }
}

int ManagerStateChangeEvent() {
  static const int type = QEvent::registerEventType();
  return type;
}

int WindowPressEvent() {
  static const int type = QEvent::registerEventType();
  return type;
}

namespace {

// The X input extension's opcode, which its events carry (Qt takes the
// mouse through it when the server has it); 0 without it.
uint8_t InputExtensionOpcode() {
  xcb_connection_t* c = Connection();
  const XcbCalls* x = Calls();
  static constexpr char kName[] = "XInputExtension";
  xcb_query_extension_reply_t* reply =
      x->query_extension_reply(c, x->query_extension(c, sizeof kName - 1, kName), nullptr);
  const uint8_t opcode = reply && reply->present ? reply->major_opcode : 0;
  std::free(reply);
  return opcode;
}

// A button press: the window it went to and the server's time of it, the
// button and where on the screen.
struct Press {
  xcb_window_t window;
  xcb_timestamp_t time;
  uint32_t button = 0;
  int x = 0, y = 0;
  bool operator==(const Press& other) const { return window == other.window && time == other.time; }
};

// A button press read from a core event or from the input extension's
// (version 2) device event, whose wire format has the event type at byte 8
// (ButtonPress is 4), the time at byte 12, the button at 16 and the event
// window at byte 24; its screen position (16.16 fixed point) comes after
// the first 32 bytes, which the X library moves on by the 4 bytes of the
// full sequence number it puts at byte 32.
std::optional<Press> ReadPress(const xcb_generic_event_t* event, uint8_t input_opcode) {
  const uint8_t type = event->response_type & 0x7f;
  if (type == XCB_BUTTON_PRESS) {
    const auto* press = reinterpret_cast<const xcb_button_press_event_t*>(event);
    return Press{press->event, press->time, press->detail, press->root_x, press->root_y};
  }
  if (type != XCB_GE_GENERIC || input_opcode == 0) return std::nullopt;
  const auto* bytes = reinterpret_cast<const uint8_t*>(event);
  if (bytes[1] != input_opcode) return std::nullopt;
  uint16_t event_type;
  std::memcpy(&event_type, bytes + 8, sizeof event_type);
  if (event_type != 4) return std::nullopt;
  Press press;
  std::memcpy(&press.time, bytes + 12, sizeof press.time);
  std::memcpy(&press.button, bytes + 16, sizeof press.button);
  std::memcpy(&press.window, bytes + 24, sizeof press.window);
  int32_t x, y;
  std::memcpy(&x, bytes + 36, sizeof x);
  std::memcpy(&y, bytes + 40, sizeof y);
  press.x = x >> 16;
  press.y = y >> 16;
  return press;
}

class PressWatch final : public QAbstractNativeEventFilter {
 public:
  bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
    if (type != "xcb_generic_event_t") return false;
    const std::optional<Press> press = ReadPress(static_cast<const xcb_generic_event_t*>(message), input_opcode_);
    // One press may come from the pointer and from the device behind it.
    if (!press || press == last_) return false;
    last_ = press;
    QWidget* target = nullptr;
    // The window it counts for: a native child window's press counts for
    // its top-level window.
    WId top = press->window;
    for (QWindow* window : QGuiApplication::allWindows()) {
      if (!window->handle() || window->winId() != press->window) continue;
      while (window->parent()) window = window->parent();
      top = window->winId();
      for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->windowHandle() == window) {
          target = widget;
          break;
        }
      break;
    }
    // Before Qt reads it: a press Qt then drops (on a window a modal
    // blocks) is told from one that never reached the program.
    InputTraceNote(
        QStringLiteral("x11 press %1 at (%2,%3) on window 0x%4 '%5'%6")
            .arg(press->button)
            .arg(press->x)
            .arg(press->y)
            .arg(top, 0, 16)
            .arg(target ? target->windowTitle() : QString(),
                 target && target->isActiveWindow() ? QString() : QStringLiteral(" (not active)")));
    // Sent now, before Qt reads the press: the widget sees the program as
    // the press found it.
    if (target) {
      QEvent pressed{QEvent::Type(WindowPressEvent())};
      QCoreApplication::sendEvent(target, &pressed);
    }
    return false;
  }

 private:
  const uint8_t input_opcode_ = InputExtensionOpcode();
  std::optional<Press> last_;
};

}  // namespace

void HearPressesOnEveryWindow() {
  if (!Calls()) return;
  static PressWatch* watch = nullptr;
  if (watch) return;
  watch = new PressWatch;
  qApp->installNativeEventFilter(watch);
}

void KeepRestoredWindowsShown() {
  if (!Calls() || WmStateAtom() == XCB_ATOM_NONE) return;
  static RestoreWatch* watch = nullptr;
  if (watch) return;
  watch = new RestoreWatch;
  qApp->installNativeEventFilter(watch);
}

}  // namespace x11
