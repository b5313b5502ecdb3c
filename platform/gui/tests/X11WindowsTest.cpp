// The X11 half runs in a child of this program under Xvfb, where the test
// itself plays a reparenting window manager the way openbox behaves when it
// maps a window: the frame is made at the screen's top-left and moved to
// its place later, without a notice to the window when that is where the
// window asked to be; a request that changes nothing it answers, as every
// manager must, with a notice of where the window is.

#include "platform/gui/X11Windows.h"

#include <gtest/gtest.h>

#include <QAbstractNativeEventFilter>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QSet>
#include <QTest>
#include <QWidget>
#include <QWindow>
#include <cstdlib>
#include <functional>

#include "platform/gui/Forms.h"
#include "platform/gui/testmain/ChildRun.h"
#include "platform/gui/testmain/Patience.h"

namespace {

bool OnX11() { return QGuiApplication::platformName() == QLatin1String("xcb"); }

bool WaitFor(const std::function<bool()>& done, int ms = kPatienceMs) {
  QElapsedTimer timer;
  timer.start();
  while (!done()) {
    if (timer.elapsed() > ms) return false;
    QTest::qWait(10);
  }
  return true;
}

// A window manager in miniature on a connection of its own: it takes the
// map and configure requests of top-level windows and answers them itself.
class MiniManager {
 public:
  MiniManager() : c_(xcb_connect(nullptr, nullptr)) {
    root_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT;
    xcb_generic_error_t* error =
        xcb_request_check(c_, xcb_change_window_attributes_checked(c_, root_, XCB_CW_EVENT_MASK, &mask));
    owns_root_ = error == nullptr;
    std::free(error);
  }
  ~MiniManager() { xcb_disconnect(c_); }
  bool OwnsRoot() const { return owns_root_; }

  // Carries out configure requests as they come, until a window asks to be
  // mapped; that window is put into a new frame at (0, 0) and returned.
  xcb_window_t FrameTheNextMappedWindow() {
    for (;;) {
      xcb_generic_event_t* event = xcb_wait_for_event(c_);
      if (!event) return XCB_WINDOW_NONE;
      const int type = event->response_type & 0x7f;
      if (type == XCB_CONFIGURE_REQUEST) {
        const auto* request = reinterpret_cast<xcb_configure_request_event_t*>(event);
        const uint32_t values[] = {uint32_t(request->x), uint32_t(request->y), request->width,
                                   request->height};
        xcb_configure_window(
            c_, request->window,
            XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT,
            values);
      } else if (type == XCB_MAP_REQUEST) {
        client_ = reinterpret_cast<xcb_map_request_event_t*>(event)->window;
        std::free(event);
        xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(c_, xcb_get_geometry(c_, client_), nullptr);
        want_ = {g->x, g->y};
        frame_ = xcb_generate_id(c_);
        // Requests of the window in its frame come to the manager too.
        const uint32_t redirect = XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT;
        xcb_create_window(c_, XCB_COPY_FROM_PARENT, frame_, root_, 0, 0, g->width, g->height, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &redirect);
        std::free(g);
        xcb_reparent_window(c_, client_, frame_, 0, 0);
        Sync();
        return client_;
      }
      std::free(event);
    }
  }

  // Answers the framed window's configure requests, which change nothing
  // here, with a notice of where it is on the screen.
  void AnswerRequests() {
    while (xcb_generic_event_t* event = xcb_poll_for_event(c_)) {
      if ((event->response_type & 0x7f) == XCB_CONFIGURE_REQUEST &&
          reinterpret_cast<xcb_configure_request_event_t*>(event)->window == client_) {
        xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(c_, xcb_get_geometry(c_, client_), nullptr);
        xcb_configure_notify_event_t notice{};
        notice.response_type = XCB_CONFIGURE_NOTIFY;
        notice.event = notice.window = client_;
        notice.x = int16_t(want_.x());
        notice.y = int16_t(want_.y());
        notice.width = g->width;
        notice.height = g->height;
        std::free(g);
        xcb_send_event(c_, 0, client_, XCB_EVENT_MASK_STRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&notice));
        xcb_flush(c_);
      }
      std::free(event);
    }
  }

  // The frame goes where the window asked to be, and both are mapped.
  void PlaceAndMap() {
    PlaceTheFrame();
    xcb_map_window(c_, client_);
    xcb_map_window(c_, frame_);
    Sync();
  }

  // The window is mapped in its frame; the frame itself is not shown yet.
  void MapTheWindow() {
    xcb_map_window(c_, client_);
    Sync();
  }

  // The frame goes where the window asked to be and is shown.
  void PlaceAndMapTheFrame() {
    PlaceTheFrame();
    xcb_map_window(c_, frame_);
    Sync();
  }

 private:
  void PlaceTheFrame() {
    const uint32_t at[] = {uint32_t(want_.x()), uint32_t(want_.y())};
    xcb_configure_window(c_, frame_, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, at);
  }
  void Sync() { std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr)); }

  xcb_connection_t* c_;
  xcb_window_t root_ = XCB_WINDOW_NONE;
  xcb_window_t frame_ = XCB_WINDOW_NONE;
  xcb_window_t client_ = XCB_WINDOW_NONE;
  QPoint want_;
  bool owns_root_ = false;
};

// Moves the window to (240, 160) and shows it under `manager`, which frames
// it at (0, 0); returns once Qt has taken that stale place for the
// window's.
void ShowFramedAtTheOrigin(QWidget& window, MiniManager& manager) {
  window.move(240, 160);
  window.show();
  x11::Calls()->flush(x11::Connection());
  ASSERT_EQ(manager.FrameTheNextMappedWindow(), window.winId());
  // Qt reads the notice of its move now, while the frame is at (0, 0).
  ASSERT_TRUE(WaitFor([&] { return window.windowHandle()->geometry().topLeft() == QPoint(0, 0); }))
      << "the stale position did not come about";
}

// Whether Qt comes to map the window's origin to (240, 160), with the
// manager answering the window's requests meanwhile.
testing::AssertionResult OriginComesTrue(const QWidget& window, MiniManager& manager) {
  if (WaitFor([&] {
        manager.AnswerRequests();
        return window.mapToGlobal(QPoint(0, 0)) == QPoint(240, 160);
      }))
    return testing::AssertionSuccess();
  const QPoint origin = window.mapToGlobal(QPoint(0, 0));
  return testing::AssertionFailure() << "Qt maps the window's origin to " << origin.x() << "," << origin.y();
}

// Notes the map notices the program reads.
class MapNotices final : public QAbstractNativeEventFilter {
 public:
  MapNotices() { qApp->installNativeEventFilter(this); }
  ~MapNotices() override { qApp->removeNativeEventFilter(this); }
  bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
    if (type != "xcb_generic_event_t") return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7f) == XCB_MAP_NOTIFY)
      mapped_.insert(reinterpret_cast<const xcb_map_notify_event_t*>(event)->window);
    return false;
  }
  bool Read(WId window) const { return mapped_.contains(xcb_window_t(window)); }

 private:
  QSet<xcb_window_t> mapped_;
};

// Where the window lies in the root's stacking order, bottom first; -1 when
// it is no child of the root.
int StackingPlace(xcb_window_t window) {
  xcb_connection_t* c = x11::Connection();
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
  xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr);
  if (!tree) return -1;
  const xcb_window_t* children = xcb_query_tree_children(tree);
  int place = -1;
  for (int i = 0; i < xcb_query_tree_children_length(tree); ++i)
    if (children[i] == window) place = i;
  std::free(tree);
  return place;
}

}  // namespace

TEST(X11Windows, AStayOnTopFormStaysAboveFormsShownAfterIt) {
  if (!OnX11()) GTEST_SKIP() << "runs under Xvfb, as the child of X11WindowsXvfb.SameUnderXvfb";
  // No window manager runs here: X stacks a window mapped later on top.
  auto tips = CreateUnique<TForm>();
  tips->SetFormStyle(fsStayOnTop);
  tips->SetBounds(200, 150, 300, 200);
  auto page = CreateUnique<TForm>();
  page->SetBounds(100, 100, 500, 400);
  auto later = CreateUnique<TForm>();
  later->SetBounds(150, 120, 400, 300);
  tips->Show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(tips.get()));
  for (TForm* form : {page.get(), later.get()}) {
    form->Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
    // The program raises the stay-on-top form again once the new one is
    // mapped, from its event loop.
    EXPECT_TRUE(WaitFor([&] { return StackingPlace(tips->winId()) > StackingPlace(form->winId()); }))
        << "the stay-on-top form went under a form shown after it";
  }
}

TEST(X11Windows, AWindowKeepsItsTruePositionWhenAManagerFramesItLate) {
  if (!OnX11()) GTEST_SKIP() << "runs under Xvfb, as the child of X11WindowsXvfb.SameUnderXvfb";
  x11::KeepWindowPositionsTrue();
  QWidget window(nullptr, Qt::Window | Qt::FramelessWindowHint);
  auto* child = new QWidget(&window);
  child->setGeometry(30, 40, 50, 20);
  // Made before it is placed, as the program's windows are.
  window.setGeometry(0, 0, 300, 200);
  window.winId();
  MiniManager manager;
  ASSERT_TRUE(manager.OwnsRoot()) << "another window manager runs on this display";
  ASSERT_NO_FATAL_FAILURE(ShowFramedAtTheOrigin(window, manager));
  manager.PlaceAndMap();
  EXPECT_EQ(x11::ServerGeometry(window.windowHandle()), QRect(240, 160, 300, 200));
  EXPECT_TRUE(OriginComesTrue(window, manager));
  EXPECT_EQ(child->mapToGlobal(QPoint(0, 0)), QPoint(270, 200));
  EXPECT_EQ(window.pos(), QPoint(240, 160));
}

// A manager slowed down by a busy machine maps the window in its frame
// while the frame still lies unplaced at (0, 0): when the program reads
// that the window is mapped, its record and the server agree on (0, 0).
// The frame is placed and shown after that.
TEST(X11Windows, AWindowMappedBeforeItsFrameIsPlacedKeepsItsTruePosition) {
  if (!OnX11()) GTEST_SKIP() << "runs under Xvfb, as the child of X11WindowsXvfb.SameUnderXvfb";
  x11::KeepWindowPositionsTrue();
  QWidget window(nullptr, Qt::Window | Qt::FramelessWindowHint);
  window.setGeometry(0, 0, 300, 200);
  window.winId();
  MiniManager manager;
  ASSERT_TRUE(manager.OwnsRoot()) << "another window manager runs on this display";
  MapNotices notices;
  ASSERT_NO_FATAL_FAILURE(ShowFramedAtTheOrigin(window, manager));
  manager.MapTheWindow();
  ASSERT_TRUE(WaitFor([&] { return notices.Read(window.winId()); })) << "the program never read the map";
  // What the program does on reading the map, it has done.
  QCoreApplication::processEvents();
  ASSERT_EQ(x11::ServerGeometry(window.windowHandle()), QRect(0, 0, 300, 200));
  manager.PlaceAndMapTheFrame();
  EXPECT_TRUE(OriginComesTrue(window, manager));
}

TEST(X11Windows, ARecordThatIsRightIsLeftAlone) {
  if (!OnX11()) GTEST_SKIP() << "runs under Xvfb, as the child of X11WindowsXvfb.SameUnderXvfb";
  QWidget window(nullptr, Qt::Window | Qt::FramelessWindowHint);
  window.setGeometry(120, 90, 200, 100);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  EXPECT_EQ(x11::ServerGeometry(window.windowHandle()), QRect(120, 90, 200, 100));
  EXPECT_EQ(x11::FrameGeometry(&window), QRect(120, 90, 200, 100));
  EXPECT_FALSE(x11::CorrectRecordedPosition(window.windowHandle()));
}

TEST(X11WindowsXvfb, SameUnderXvfb) {
  if (OnX11()) GTEST_SKIP() << "already on X11";
  const ChildRun child = RunUnderXvfb("X11Windows.*", {});
  if (!child.ran) GTEST_SKIP() << "xvfb-run is not installed: the X11 run did not happen";
  EXPECT_TRUE(ChildPassed(child));
}
