// Docking drags between the class library's controls: how dock sites are
// asked (GetSiteInfo, DockOver, DockDrop) and how a drag ends, driven by
// mouse and key events sent to the program's widgets the way the window
// system delivers them. The outline is placed beside the mouse so that it
// never hides the site under it (the offscreen platform cannot see through
// a window).

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTest>
#include <functional>

#include "platform/gui/DragControl.h"
#include "platform/gui/Forms.h"
#include "platform/gui/StdCtrls.h"

namespace {

// A control that takes docking drags.
class TSite : public TWinControl, public TDragClient {
 public:
  explicit TSite(TComponent* owner) : TWinControl(owner), TDragClient(this) { SetDockSite(true); }
};

class DockDrag : public ::testing::Test {
 public:
  void SetUp() override {
    form->SetBounds(100, 100, 400, 300);
    a = Site("A", 10, 10);
    b = Site("B", 200, 10);
    button = Create<TButton>(form.get());
    button->SetParent(form.get());
    button->SetBounds(10, 200, 80, 30);
    button->OnStartDock = [this](TControl*) { log << "start"; };
    button->OnEndDock = [this](TControl*, TControl* target, int, int) {
      log << "end:" + (target ? target->objectName() : QStringLiteral("none"));
    };
    form->Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
  }
  void TearDown() override {
    // A drag a failed check left running.
    if (TDragDockObject* drag = DockDragObject()) drag->EndDrag(false);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  TSite* Site(const char* name, int left, int top) {
    auto* site = Create<TSite>(form.get());
    site->setObjectName(name);
    site->SetParent(form.get());
    site->SetBounds(left, top, 150, 100);
    site->OnDockOver = [this, site](TControl*, TDragDockObject& source, int, int, TDragState state,
                                    bool& accept) {
      static const char* const kStates[] = {"enter", "leave", "move"};
      log << site->objectName() + ":" + kStates[state];
      EXPECT_EQ(source.Control(), button);
      if (refuse == site) accept = false;
    };
    return site;
  }
  QPoint In(QWidget* w, int x = 20, int y = 20) const { return w->mapToGlobal(QPoint(x, y)); }
  // An empty spot of the form.
  QPoint Nowhere() const { return In(form.get(), 300, 250); }
  // Starts a docking drag of the button with the mouse at `from`; the
  // outline lies below right of the mouse.
  bool Begin(QPoint from, std::function<void(const TRect&)> floatAt = {}) {
    return BeginDockDrag(
        button, {Bounds(from.x() + 5, from.y() + 5, 80, 30), Point(from.x(), from.y()), std::move(floatAt)});
  }
  void Mouse(QEvent::Type type, QPoint global, Qt::MouseButtons buttons) {
    QMouseEvent e(type, form->mapFromGlobal(global), global,
                  type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(form.get(), &e);
  }
  void Move(QPoint global) { Mouse(QEvent::MouseMove, global, Qt::LeftButton); }
  void Release(QPoint global) { Mouse(QEvent::MouseButtonRelease, global, Qt::NoButton); }
  void Key(int key) {
    QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(form.get(), &e);
  }
  std::string Log() const { return log.join(' ').toStdString(); }

  std::unique_ptr<TForm> form = CreateUnique<TForm>();
  TSite* a = nullptr;
  TSite* b = nullptr;
  TSite* refuse = nullptr;  // its OnDockOver says no
  TButton* button = nullptr;
  QStringList log;
};

}  // namespace

TEST_F(DockDrag, SitesAreAskedAsTheDragEntersMovesOverAndLeavesThem) {
  refuse = b;
  ASSERT_TRUE(Begin(Nowhere()));
  EXPECT_TRUE(button->Dragging());
  Move(In(a));
  Move(In(a, 40, 30));
  EXPECT_EQ(DockDragObject()->DragTarget(), a);
  EXPECT_EQ(DockDragObject()->DragPos(), Point(In(a, 40, 30).x(), In(a, 40, 30).y()));
  Move(In(b));
  Move(Nowhere());
  EXPECT_EQ(DockDragObject()->DragTarget(), nullptr);
  // Released over a site that says no (asked once more where the release
  // is): nothing takes the button.
  Move(In(b));
  Release(In(b));
  EXPECT_EQ(Log(), "start A:enter A:move A:leave B:enter B:leave B:enter B:move B:leave end:none");
  EXPECT_EQ(button->Parent(), form.get());
  EXPECT_FALSE(button->Dragging());
  EXPECT_EQ(DockDragObject(), nullptr);
}

TEST_F(DockDrag, ADropDocksTheControlIntoTheSiteWhereTheOutlineLies) {
  TPoint dropAt;
  a->OnDockDrop = [&](TControl*, TDragDockObject& source, int x, int y) {
    log << "drop";
    EXPECT_EQ(source.Control(), button);
    dropAt = Point(x, y);
  };
  ASSERT_TRUE(Begin(Nowhere()));
  Move(In(a, 30, 40));
  Release(In(a, 30, 40));
  EXPECT_EQ(Log(), "start A:enter A:move drop end:A");
  EXPECT_EQ(button->Parent(), a);
  // The outline's corner, 5 pixels below right of the mouse.
  EXPECT_EQ(QRect(button->Left(), button->Top(), button->Width(), button->Height()), QRect(35, 45, 80, 30));
  EXPECT_EQ(dropAt, Point(30, 40));
  EXPECT_EQ(DockDragObject(), nullptr);
}

// Ended without a drop on a site: the control stays where it is, or goes
// where the drag's starter floats it.
TEST_F(DockDrag, EscOrAReleaseOverNoSiteDocksNothing) {
  struct Case {
    const char* what;
    std::function<void(DockDrag&)> end;
    bool floats;  // the drag is given a float
    const char* log;
    bool floated;
  };
  const Case cases[] = {
      {"Esc over a site", [](DockDrag& t) { t.Key(Qt::Key_Escape); }, true, "start A:enter A:leave end:none",
       false},
      {"release over no site, floated",
       [](DockDrag& t) {
         t.Move(t.Nowhere());
         t.Release(t.Nowhere());
       },
       true, "start A:enter A:leave end:none", true},
      {"release over no site, nothing floats it",
       [](DockDrag& t) {
         t.Move(t.Nowhere());
         t.Release(t.Nowhere());
       },
       false, "start A:enter A:leave end:none", false},
      {"EndDrag(false) from code", [](DockDrag&) { DockDragObject()->EndDrag(false); }, true,
       "start A:enter A:leave end:none", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    log.clear();
    TRect floatedAt;
    bool floated = false;
    ASSERT_TRUE(Begin(Nowhere(), c.floats ? std::function<void(const TRect&)>([&](const TRect& frame) {
                        floated = true;
                        floatedAt = frame;
                      })
                                          : nullptr));
    Move(In(a));
    c.end(*this);
    EXPECT_EQ(Log(), c.log);
    EXPECT_EQ(floated, c.floated);
    if (c.floated) {
      const QPoint n = Nowhere();
      EXPECT_EQ(floatedAt, Bounds(n.x() + 5, n.y() + 5, 80, 30));
    }
    EXPECT_EQ(button->Parent(), form.get());
    EXPECT_EQ(DockDragObject(), nullptr);
    EXPECT_FALSE(button->Dragging());
    // Events after the end reach the program again.
    Move(In(a));
    EXPECT_EQ(Log(), c.log);
  }
}

TEST_F(DockDrag, WhichSitesTakeTheControl) {
  // A site's influence may be narrowed (or refused) through OnGetSiteInfo.
  a->OnGetSiteInfo = [](TControl*, TControl*, TRect& influence, const TPoint&, bool&) {
    influence.Right = influence.Left + 50;
  };
  b->OnGetSiteInfo = [](TControl*, TControl*, TRect&, const TPoint&, bool& canDock) { canDock = false; };
  ASSERT_TRUE(Begin(Nowhere()));
  Move(In(a, 100, 20));  // outside A's influence
  Move(In(b));
  Move(In(a, 20, 20));
  DockDragObject()->EndDrag(false);
  EXPECT_EQ(Log(), "start A:enter A:leave end:none");

  // A site never takes itself, nor a control it lies inside.
  log.clear();
  auto* inner = Create<TSite>(form.get());
  inner->setObjectName("inner");
  inner->SetParent(a);
  inner->SetBounds(60, 10, 80, 80);
  inner->OnDockOver = [this](TControl*, TDragDockObject&, int, int, TDragState, bool&) { log << "inner"; };
  a->OnGetSiteInfo = nullptr;
  const QPoint from = Nowhere();
  ASSERT_TRUE(
      BeginDockDrag(a, {Bounds(from.x() + 5, from.y() + 5, 150, 100), Point(from.x(), from.y()), {}}));
  Move(In(a));
  Move(In(inner));
  Move(In(b));
  DockDragObject()->EndDrag(false);
  EXPECT_EQ(Log(), "");
}

// A drag that begins over a site (the control is being dragged out of it)
// leaves that site alone until the mouse has been outside it.
TEST_F(DockDrag, TheSiteADragBeginsOverTakesPartOnlyOnceLeft) {
  const QPoint start = In(a);
  ASSERT_TRUE(Begin(start));
  Move(In(a, 60, 60));
  EXPECT_EQ(Log(), "start");
  Move(Nowhere());
  Move(In(a));
  Release(In(a));
  EXPECT_EQ(Log(), "start A:enter A:move end:A");
  EXPECT_EQ(button->Parent(), a);
}

TEST_F(DockDrag, OneDragAtATimeAndItEndsWithItsControl) {
  ASSERT_TRUE(Begin(Nowhere()));
  auto* other = Create<TButton>(form.get());
  other->SetParent(form.get());
  EXPECT_FALSE(BeginDockDrag(other, {Bounds(0, 0, 10, 10), Point(0, 0), {}}));
  EXPECT_EQ(DockDragObject()->Control(), button);
  Move(In(a));
  TButton* doomed = button;
  button = nullptr;
  delete doomed;
  Move(In(a, 30, 30));
  EXPECT_EQ(DockDragObject(), nullptr);
  EXPECT_EQ(Log(), "start A:enter A:leave");
  // The mouse goes to the controls again.
  ASSERT_TRUE(BeginDockDrag(other, {Bounds(0, 0, 10, 10), Point(0, 0), {}}));
  DockDragObject()->EndDrag(false);
}

// BeginDrag of a dkDock control starts its docking drag (no window-system
// drag), which runs on after the call.
TEST_F(DockDrag, BeginDragOfADockControlStartsItsDockingDrag) {
  button->SetDragKind(dkDock);
  int plainDrags = 0;
  button->OnStartDrag = [&](TControl*) { ++plainDrags; };
  button->BeginDrag(true);
  ASSERT_NE(DockDragObject(), nullptr);
  EXPECT_EQ(DockDragObject()->Control(), button);
  EXPECT_EQ(DockDragObject()->DockRect().Width(), 80);
  EXPECT_EQ(DockDragObject()->DockRect().Height(), 30);
  EXPECT_TRUE(button->Dragging());
  Key(Qt::Key_Escape);
  EXPECT_EQ(DockDragObject(), nullptr);
  EXPECT_EQ(Log(), "start end:none");
  EXPECT_EQ(plainDrags, 0);
}
