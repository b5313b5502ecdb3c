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
#include <QHash>
#include <QSet>
#include <QTest>
#include <QWidget>
#include <QWindow>
#include <cstdlib>
#include <functional>
#include <optional>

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
        CarryOut(reinterpret_cast<xcb_configure_request_event_t*>(event));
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
        ++answered_;
      }
      std::free(event);
    }
  }

  // How many notices AnswerRequests sent.
  int Answered() const { return answered_; }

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

  // Something for the window to read right behind what showing it brought
  // (a notice of our own, standing in for the user's first click on it).
  void SendFirstInput() {
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = client_;
    message.type = XCB_ATOM_STRING;
    xcb_send_event(c_, 0, client_, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
    Sync();
  }

  // The window is told to paint itself again, as when a window over it goes.
  void ExposeTheWindow() {
    xcb_clear_area(c_, 1, client_, 0, 0, 0, 0);
    Sync();
  }

  // The frame goes where the window asked to be and is shown.
  void PlaceAndMapTheFrame() {
    PlaceTheFrame();
    xcb_map_window(c_, frame_);
    Sync();
  }

  // Carries out what the windows asked since the last call, without
  // frames: each window that asks to be mapped is mapped where it is and
  // given the state Normal (WM_STATE).
  void ServeInPlace() {
    while (xcb_generic_event_t* event = xcb_poll_for_event(c_)) {
      const int type = event->response_type & 0x7f;
      if (type == XCB_CONFIGURE_REQUEST) {
        CarryOut(reinterpret_cast<xcb_configure_request_event_t*>(event));
      } else if (type == XCB_MAP_REQUEST) {
        const xcb_window_t window = reinterpret_cast<xcb_map_request_event_t*>(event)->window;
        xcb_map_window(c_, window);
        SetState(window, x11::ManagerState::Normal);
      }
      std::free(event);
    }
    Sync();
  }

  // The manager iconifies the window, as when the user minimises it from
  // its frame or a task bar.
  void Iconify(xcb_window_t window) {
    xcb_unmap_window(c_, window);
    SetState(window, x11::ManagerState::Iconic);
    Sync();
  }

  // A press of the first button on `window`, as the server delivers it to
  // the program that made the window.
  void PressOn(xcb_window_t window, xcb_timestamp_t time) {
    xcb_button_press_event_t press{};
    press.response_type = XCB_BUTTON_PRESS;
    press.detail = 1;
    press.time = time;
    press.root = root_;
    press.event = window;
    press.same_screen = 1;
    xcb_send_event(c_, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&press));
    Sync();
  }

 private:
  void CarryOut(const xcb_configure_request_event_t* request) {
    const uint32_t values[] = {uint32_t(request->x), uint32_t(request->y), request->width, request->height};
    xcb_configure_window(
        c_, request->window,
        XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, values);
  }
  void SetState(xcb_window_t window, x11::ManagerState state) {
    xcb_intern_atom_reply_t* atom =
        xcb_intern_atom_reply(c_, xcb_intern_atom(c_, 0, sizeof "WM_STATE" - 1, "WM_STATE"), nullptr);
    const uint32_t value[] = {uint32_t(state), XCB_WINDOW_NONE};
    xcb_change_property(c_, XCB_PROP_MODE_REPLACE, window, atom->atom, atom->atom, 32, 2, value);
    std::free(atom);
  }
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
  int answered_ = 0;
};

// A frameless window with a child at (30, 40), made before it is placed
// (as the program's windows are) and watched by KeepWindowPositionsTrue,
// and a window manager in miniature on the display.
struct WindowAndManager {
  WindowAndManager() {
    x11::KeepWindowPositionsTrue();
    child->setGeometry(30, 40, 50, 20);
    window.setGeometry(0, 0, 300, 200);
    window.winId();
  }
  QWidget window{nullptr, Qt::Window | Qt::FramelessWindowHint};
  QWidget* child = new QWidget(&window);
  MiniManager manager;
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

// Counts, for each window, the events of one kind the program reads.
class Notices final : public QAbstractNativeEventFilter {
 public:
  explicit Notices(int kind) : kind_(kind) { qApp->installNativeEventFilter(this); }
  ~Notices() override { qApp->removeNativeEventFilter(this); }
  bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
    if (type != "xcb_generic_event_t") return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // A kind with the sent bit counts only events another client sent.
    const int kind = (kind_ & 0x80) ? event->response_type : event->response_type & 0x7f;
    if (kind == kind_) ++read_[WindowOf(event)];
    return false;
  }
  bool Read(WId window) const { return Count(window) > 0; }
  int Count(WId window) const { return read_.value(xcb_window_t(window)); }

 private:
  static xcb_window_t WindowOf(const xcb_generic_event_t* event) {
    switch (event->response_type & 0x7f) {
      case XCB_MAP_NOTIFY:
        return reinterpret_cast<const xcb_map_notify_event_t*>(event)->window;
      case XCB_EXPOSE:
        return reinterpret_cast<const xcb_expose_event_t*>(event)->window;
      case XCB_CONFIGURE_NOTIFY:
        return reinterpret_cast<const xcb_configure_notify_event_t*>(event)->window;
      default:
        return XCB_WINDOW_NONE;
    }
  }
  int kind_;
  QHash<xcb_window_t, int> read_;
};

// Where Qt maps the origin of `widget` at the moment the program reads the
// manager's stand-in for the user's first input.
class OriginAtFirstInput final : public QAbstractNativeEventFilter {
 public:
  explicit OriginAtFirstInput(const QWidget& widget) : widget_(widget) {
    qApp->installNativeEventFilter(this);
  }
  ~OriginAtFirstInput() override { qApp->removeNativeEventFilter(this); }
  bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
    if (type != "xcb_generic_event_t") return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7f) == XCB_CLIENT_MESSAGE) origin_ = widget_.mapToGlobal(QPoint(0, 0));
    return false;
  }
  const std::optional<QPoint>& Origin() const { return origin_; }

 private:
  const QWidget& widget_;
  std::optional<QPoint> origin_;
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
  WindowAndManager late;
  ASSERT_TRUE(late.manager.OwnsRoot()) << "another window manager runs on this display";
  ASSERT_NO_FATAL_FAILURE(ShowFramedAtTheOrigin(late.window, late.manager));
  late.manager.PlaceAndMap();
  EXPECT_EQ(x11::ServerGeometry(late.window.windowHandle()), QRect(240, 160, 300, 200));
  EXPECT_TRUE(OriginComesTrue(late.window, late.manager));
  EXPECT_EQ(late.child->mapToGlobal(QPoint(0, 0)), QPoint(270, 200));
  EXPECT_EQ(late.window.pos(), QPoint(240, 160));
}

// A manager slowed down by a busy machine maps the window in its frame
// while the frame still lies unplaced at (0, 0): when the program reads
// that the window is mapped, its record and the server agree on (0, 0).
// The frame is placed and shown after that.
TEST(X11Windows, AWindowMappedBeforeItsFrameIsPlacedKeepsItsTruePosition) {
  if (!OnX11()) GTEST_SKIP() << "runs under Xvfb, as the child of X11WindowsXvfb.SameUnderXvfb";
  WindowAndManager late;
  ASSERT_TRUE(late.manager.OwnsRoot()) << "another window manager runs on this display";
  Notices notices(XCB_MAP_NOTIFY);
  ASSERT_NO_FATAL_FAILURE(ShowFramedAtTheOrigin(late.window, late.manager));
  late.manager.MapTheWindow();
  ASSERT_TRUE(WaitFor([&] { return notices.Read(late.window.winId()); })) << "the program never read the map";
  // What the program does on reading the map, it has done.
  QCoreApplication::processEvents();
  ASSERT_EQ(x11::ServerGeometry(late.window.windowHandle()), QRect(0, 0, 300, 200));
  late.manager.PlaceAndMapTheFrame();
  EXPECT_TRUE(OriginComesTrue(late.window, late.manager));
}

// A manager behind on a busy machine places and shows the frame and is slow
// to answer the window's requests; the program, busy too, reads the map
// together with the user's first click on the window. The click finds the
// window where it lies, with no word from the manager, and the manager,
// answering at last, leaves the window there.
TEST(X11Windows, TheFirstInputOnAWindowFramedLateFindsItsTruePosition) {
  if (!OnX11()) GTEST_SKIP() << "runs under Xvfb, as the child of X11WindowsXvfb.SameUnderXvfb";
  WindowAndManager late;
  ASSERT_TRUE(late.manager.OwnsRoot()) << "another window manager runs on this display";
  ASSERT_NO_FATAL_FAILURE(ShowFramedAtTheOrigin(late.window, late.manager));
  OriginAtFirstInput first(*late.child);
  late.manager.PlaceAndMap();
  late.manager.SendFirstInput();
  ASSERT_TRUE(WaitFor([&] { return first.Origin().has_value(); }))
      << "the program never read the first input";
  EXPECT_EQ(*first.Origin(), QPoint(270, 200))
      << "the first input found the child at " << first.Origin()->x() << "," << first.Origin()->y();
  EXPECT_TRUE(OriginComesTrue(late.window, late.manager));
  EXPECT_EQ(x11::ServerGeometry(late.window.windowHandle()), QRect(240, 160, 300, 200));
}

// The program moves its window; the manager, behind, has not carried the
// move out when the window is exposed. The record keeps the place the
// program asked for: the window is not sent back to where it was.
TEST(X11Windows, AMoveTheManagerHasYetToCarryOutStands) {
  if (!OnX11()) GTEST_SKIP() << "runs under Xvfb, as the child of X11WindowsXvfb.SameUnderXvfb";
  WindowAndManager late;
  ASSERT_TRUE(late.manager.OwnsRoot()) << "another window manager runs on this display";
  ASSERT_NO_FATAL_FAILURE(ShowFramedAtTheOrigin(late.window, late.manager));
  Notices answers(XCB_CONFIGURE_NOTIFY | 0x80);
  late.manager.PlaceAndMap();
  ASSERT_TRUE(OriginComesTrue(late.window, late.manager));
  // Every answer the manager sent has been read.
  ASSERT_TRUE(WaitFor([&] {
    late.manager.AnswerRequests();
    return answers.Count(late.window.winId()) == late.manager.Answered();
  }));
  late.window.move(400, 300);
  ASSERT_EQ(late.window.windowHandle()->geometry().topLeft(), QPoint(400, 300));
  Notices exposures(XCB_EXPOSE);
  late.manager.ExposeTheWindow();
  ASSERT_TRUE(WaitFor([&] { return exposures.Read(late.window.winId()); }))
      << "the program never read the exposure";
  QCoreApplication::processEvents();
  const QPoint recorded = late.window.windowHandle()->geometry().topLeft();
  EXPECT_EQ(recorded, QPoint(400, 300)) << "the record went back to " << recorded.x() << "," << recorded.y();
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

// The user minimises a box from the window manager and at once presses on
// the window it blocks: the program reads the manager's change and the
// press together, the press first, as the server delivers it before Qt
// has passed the change on. The box still comes back.
TEST(X11Windows, APressRightAfterTheManagerIconifiedABlockerBringsItBack) {
  if (!OnX11()) GTEST_SKIP() << "runs under Xvfb, as the child of X11WindowsXvfb.SameUnderXvfb";
  MiniManager manager;
  ASSERT_TRUE(manager.OwnsRoot()) << "another window manager runs on this display";
  x11::HearPressesOnEveryWindow();
  const auto comes_to = [&](QWidget* form, x11::ManagerState state) {
    return WaitFor([&] {
      manager.ServeInPlace();
      return x11::StateOnServer(form->windowHandle()) == state &&
             form->isMinimized() == (state == x11::ManagerState::Iconic);
    });
  };
  auto main = CreateUnique<TForm>();
  main->SetBounds(100, 100, 400, 300);
  main->Show();
  ASSERT_TRUE(comes_to(main.get(), x11::ManagerState::Normal));

  auto box = CreateUnique<TForm>();
  box->SetBounds(200, 150, 200, 100);
  bool shown = false, back = false;
  QTimer::singleShot(0, [&] {
    shown = comes_to(box.get(), x11::ManagerState::Normal);
    manager.Iconify(box->winId());
    manager.PressOn(main->winId(), 1);
    // Long enough for Qt's reader of the connection to have both, which
    // the program then reads in one pass.
    QTest::qSleep(100);
    back = comes_to(box.get(), x11::ManagerState::Normal);
    box->SetModalResult(mrOk);
  });
  box->ShowModal();
  ASSERT_TRUE(shown);
  EXPECT_TRUE(back) << "the box stayed minimised after the press";
}

TEST(X11WindowsXvfb, SameUnderXvfb) {
  if (OnX11()) GTEST_SKIP() << "already on X11";
  const ChildRun child = RunUnderXvfb("X11Windows.*", {});
  if (!child.ran) GTEST_SKIP() << "xvfb-run is not installed: the X11 run did not happen";
  EXPECT_TRUE(ChildPassed(child));
}
