#include "platform/gui/X11Windows.h"

#include <dlfcn.h>

#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <QPointer>
#include <QSet>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cstdlib>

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
                   Resolve(library, "xcb_configure_window", calls.configure_window) &&
                   Resolve(library, "xcb_flush", calls.flush) &&
                   Resolve(library, "xcb_get_extension_data", calls.get_extension_data);
  // The reference NOLOAD took is dropped; Qt's own keeps the library in.
  dlclose(library);
  return all ? &calls : nullptr;
}

QWindow* TopLevelWindowWithId(xcb_window_t id) {
  for (QWindow* window : QGuiApplication::topLevelWindows())
    if (window->handle() && window->winId() == id) return window;
  return nullptr;
}

// Qt learns where a top-level window lies from the ConfigureNotify events
// the server sends it. A real one carries the position within the parent,
// so Qt asks the server for the root position when it reads the event. A
// reparenting window manager (openbox) puts a window that is being mapped
// into a new frame made at the screen's top-left and moves the frame to
// its place only after that: a ConfigureNotify that Qt reads in between
// (the one for the program's own move just before showing) reads the
// frame's first place, (0, 0). The manager sends no notice of the frame's
// move when the window ends up where it asked to be, so Qt keeps (0, 0),
// and every popup placed by mapping a point to the screen lands there.
// The position is checked when the window is mapped and again whenever it
// is exposed: the manager maps the window inside its frame before it has
// placed the frame, and a busy machine can let the program look while the
// frame still lies at (0, 0); the frame is placed before it is shown, and
// showing it exposes the window.
class MapWatch final : public QAbstractNativeEventFilter {
 public:
  bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
    if (type != "xcb_generic_event_t") return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    switch (event->response_type & 0x7f) {
      case XCB_MAP_NOTIFY: {
        const auto* map = reinterpret_cast<const xcb_map_notify_event_t*>(event);
        // Popups place themselves: no manager moves them.
        if (!map->override_redirect) CheckLater(map->window);
        break;
      }
      case XCB_EXPOSE: {
        const auto* expose = reinterpret_cast<const xcb_expose_event_t*>(event);
        // The last of a run of exposures; a popup's check ends at once,
        // as no manager frames it.
        if (expose->count == 0) CheckLater(expose->window);
        break;
      }
      default:
        break;
    }
    return false;
  }

 private:
  // After Qt has read the event, and every one before it; once for a run
  // of events that come together.
  void CheckLater(xcb_window_t id) {
    if (pending_.contains(id)) return;
    pending_.insert(id);
    QMetaObject::invokeMethod(
        qApp,
        [this, id] {
          pending_.remove(id);
          if (QWindow* window = TopLevelWindowWithId(id)) CorrectRecordedPosition(window);
        },
        Qt::QueuedConnection);
  }

  QSet<xcb_window_t> pending_;
};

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

bool CorrectRecordedPosition(QWindow* window) {
  const std::optional<QRect> real = ServerGeometry(window);
  if (!real) return false;
  // The window's geometry is what Qt maps points with; the server counts
  // device pixels.
  const qreal ratio = window->devicePixelRatio();
  const QPoint recorded = window->geometry().topLeft();
  if (QPoint(qRound(recorded.x() * ratio), qRound(recorded.y() * ratio)) == real->topLeft()) return false;
  // Without a manager's frame the record is Qt's own request, which the
  // server is about to carry out.
  xcb_connection_t* c = Connection();
  const XcbCalls* x = Calls();
  const auto id = static_cast<xcb_window_t>(window->winId());
  xcb_query_tree_reply_t* tree = x->query_tree_reply(c, x->query_tree(c, id), nullptr);
  if (!tree) return false;
  const bool framed = tree->parent != tree->root;
  std::free(tree);
  if (!framed) return false;
  // The manager answers a request that changes nothing with a notice of
  // where the window is, after every request it had before: a place it is
  // still moving the window to comes back, not the server's of the moment.
  // Qt takes the position of a notice that was sent at its word.
  const uint32_t no_border = 0;
  x->configure_window(c, id, XCB_CONFIG_WINDOW_BORDER_WIDTH, &no_border);
  x->flush(c);
  return true;
}

void KeepWindowPositionsTrue() {
  if (!Calls()) return;
  static MapWatch* watch = nullptr;
  if (watch) return;
  watch = new MapWatch;
  qApp->installNativeEventFilter(watch);
}

}  // namespace x11
