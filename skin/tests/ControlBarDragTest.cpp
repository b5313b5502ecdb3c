// Dragging bands out of a control bar and back, and docking controls into
// it, with real mouse and key input: the tests run in a child of this
// program under Xvfb and move the X server's pointer with xdotool (XTest),
// so the bar sees the presses, the grabs of a held button and the release
// exactly as a user's mouse gives them.

#include <gtest/gtest.h>

#include <QApplication>
#include <QHash>
#include <QMouseEvent>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <functional>
#include <string_view>

#include "platform/gui/Forms.h"
#include "platform/gui/testmain/ChildRun.h"
#include "platform/gui/testmain/Patience.h"
#include "skin/se_controlbar.h"
#include "skin/se_listbox.h"
#include "skin/se_speedbuttons.h"

namespace {

constexpr const char* kChildVariable = "BURNER_CONTROLBAR_CHILD";

// The input the program has taken: the mouse and key events its windows
// got from the X server, counted (a window gets each once, before the
// widget it is for), and where the last mouse event was.
class TakenInput final : public QObject {
 public:
  int Count(QEvent::Type type) const { return counts_.value(type); }
  QPoint LastMouse() const { return last_mouse_; }
  static TakenInput& Of(QCoreApplication* app) {
    static TakenInput* taken = [app] {
      auto* t = new TakenInput;
      t->setParent(app);
      app->installEventFilter(t);
      return t;
    }();
    return *taken;
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (!watched->isWindowType()) return false;
    switch (event->type()) {
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseMove:
        last_mouse_ = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
        [[fallthrough]];
      case QEvent::KeyPress:
      case QEvent::KeyRelease:
        ++counts_[event->type()];
        break;
      default:
        break;
    }
    return false;
  }

 private:
  QHash<int, int> counts_;
  QPoint last_mouse_{-1, -1};
};

// The X server's pointer, moved by XTest. Each command is done once the
// program has taken its event (`taken` holds): a busy machine hands the
// events over late, and the checks after a command judge what the program
// made of it. A moment more lets what the event set going run.
struct RealMouse {
  static void Run(
      const QStringList& args, const std::function<bool()>& taken = [] { return true; }) {
    ASSERT_EQ(QProcess::execute("xdotool", args), 0) << args.join(' ').toStdString();
    EXPECT_TRUE(QTest::qWaitFor(taken, kPatienceMs))
        << "the program never took " << args.join(' ').toStdString();
    QTest::qWait(50);
  }
  // Counts the events of `type` the program takes from now on.
  static std::function<bool()> Taken(QEvent::Type type, int events = 1) {
    const int before = TakenInput::Of(qApp).Count(type);
    return [type, events, before] { return TakenInput::Of(qApp).Count(type) >= before + events; };
  }
  static inline bool held = false;
  // A synced move to where the pointer already is would wait for motion
  // that never comes.
  static void MoveTo(QPoint p) {
    static QPoint last(-1, -1);
    if (p == last) return;
    last = p;
    // With the button held the pointer belongs to the program's window
    // wherever it goes; without, it may move where no window of the
    // program hears of it.
    Run({"mousemove", "--sync", QString::number(p.x()), QString::number(p.y())},
        [p] { return !held || TakenInput::Of(qApp).LastMouse() == p; });
  }
  static void Press() {
    Run({"mousedown", "1"}, Taken(QEvent::MouseButtonPress));
    held = true;
  }
  static void Release() {
    Run({"mouseup", "1"}, Taken(QEvent::MouseButtonRelease));
    held = false;
  }
  // Pressed at `from`, moved in steps to each point in turn; the button is
  // still held at the end.
  static void PressAndMove(QPoint from, std::initializer_list<QPoint> through) {
    MoveTo(from);
    Press();
    QPoint at = from;
    for (QPoint to : through) {
      constexpr int kSteps = 10;
      for (int i = 1; i <= kSteps; ++i) MoveTo(at + (to - at) * i / kSteps);
      at = to;
    }
  }
  static void DoubleClick(QPoint p) {
    MoveTo(p);
    Run({"click", "--repeat", "2", "--delay", "80", "1"}, Taken(QEvent::MouseButtonRelease, 2));
  }
  // Moves in steps from where the pointer is, the button held or not.
  static void MoveInSteps(QPoint from, QPoint to) {
    constexpr int kSteps = 10;
    for (int i = 1; i <= kSteps; ++i) MoveTo(from + (to - from) * i / kSteps);
  }
  static void Key(const char* action, const char* key) {
    const bool down = std::string_view(action) == "keydown";
    Run({action, key}, Taken(down ? QEvent::KeyPress : QEvent::KeyRelease));
  }
};

// What a control's docking drags did: "start end:bar start end:none".
struct DockLog {
  QStringList steps;
  void Watch(TDragClient* client, TControl* bar) {
    client->OnStartDock = [this](TControl*) { steps << "start"; };
    client->OnEndDock = [this, bar](TControl*, TControl* target, int, int) {
      steps << (target == bar ? "end:bar" : target ? "end:other" : "end:none");
    };
  }
  std::string Text() const { return steps.join(' ').toStdString(); }
};

class ControlBarDragXvfb : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!qEnvironmentVariableIsSet(kChildVariable)) GTEST_SKIP() << "runs only under UnderXvfbWithRealInput";
    ASSERT_EQ(QGuiApplication::platformName(), "xcb");
    form->SetBounds(60, 60, 500, 300);
    bar = Create<TSeCustomControlBar>(form.get());
    bar->SetParent(form.get());
    bar->SetBounds(0, 0, 500, 30);
    left = Band(11);
    right = Band(135);
    form->Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    QApplication::setActiveWindow(form.get());
    rowHeight = bar->Height();
  }
  // Placed before it joins the bar, as a form resource places it.
  TSeSpeedContainer* Band(int left) {
    auto* c = Create<TSeSpeedContainer>(form.get());
    c->SetBounds(left, 2, 100, 22);
    c->SetParent(bar);
    return c;
  }
  QPoint OnBar(int x, int y) const { return bar->mapToGlobal(QPoint(x, y)); }
  // The grabber of `control`'s band, on the screen.
  QPoint GrabberOf(TControl* control) const { return OnBar(control->Left() - 6, control->Top() + 10); }
  // The right band's grabber, and where it lies on the screen.
  QPoint RightGrabber() const { return OnBar(130, 12); }
  QPoint RightBandCorner() const { return OnBar(right->Left() - 11, right->Top() - 2); }
  TSeFloatingBand* Floating() const {
    for (QWidget* w : form->findChildren<QWidget*>())
      if (auto* floating = dynamic_cast<TSeFloatingBand*>(w)) return floating;
    return nullptr;
  }
  void Settle() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QTest::qWait(50);
  }

  std::unique_ptr<TForm> form = CreateUnique<TForm>();
  TSeCustomControlBar* bar = nullptr;
  TSeSpeedContainer* left = nullptr;
  TSeSpeedContainer* right = nullptr;
  int rowHeight = 0;
};

}  // namespace

TEST_F(ControlBarDragXvfb, ABandDraggedFarOutFloatsWhereDroppedAndGoesBackWhenDroppedOnTheBar) {
  const QPoint grab = RightGrabber();
  const QPoint corner = RightBandCorner();
  const QPoint drop = grab + QPoint(40, 150);  // far below the bar's row
  RealMouse::PressAndMove(grab, {drop});
  // Held outside: an outline follows, the band still waits in the bar.
  EXPECT_EQ(bar->DockDraggedControl(), right);
  EXPECT_EQ(right->Parent(), bar);
  RealMouse::Release();
  Settle();

  TSeFloatingBand* floating = Floating();
  ASSERT_NE(floating, nullptr);
  EXPECT_EQ(right->Parent(), floating);
  EXPECT_TRUE(floating->isVisible());
  EXPECT_TRUE(floating->isWindow());
  // Held by the same point it was grabbed at, grabber and insets around it.
  EXPECT_EQ(floating->pos(), drop - (grab - corner));
  EXPECT_EQ(floating->size(), QSize(100 + 11 + 2, 22 + 2 + 2));
  EXPECT_EQ(QRect(right->Left(), right->Top(), 100, 22), QRect(11, 2, 100, 22));
  EXPECT_EQ(bar->Bands().Bands().size(), 1u);
  EXPECT_EQ(bar->DockDraggedControl(), nullptr);

  // Moved by its grabber first, then dropped onto the bar right of `left`.
  const QPoint floatingGrab = floating->mapToGlobal(QPoint(5, 12));
  const QPoint elsewhere = floatingGrab + QPoint(120, 40);
  RealMouse::PressAndMove(floatingGrab, {elsewhere});
  RealMouse::Release();
  Settle();
  EXPECT_EQ(Floating(), floating);
  EXPECT_EQ(floating->pos(), elsewhere - QPoint(5, 12));
  RealMouse::PressAndMove(elsewhere, {OnBar(300, 12)});
  RealMouse::Release();
  Settle();

  EXPECT_EQ(Floating(), nullptr);
  EXPECT_EQ(right->Parent(), bar);
  EXPECT_EQ(bar->Bands().Bands().size(), 2u);
  EXPECT_EQ(right->Top(), left->Top());  // the same row
  EXPECT_GT(right->Left(), left->Left() + left->Width());
  EXPECT_EQ(bar->Height(), rowHeight);
}

TEST_F(ControlBarDragXvfb, BroughtBackOverTheBarBeforeTheReleaseItStaysABand) {
  const QPoint grab = RightGrabber();
  // Out far enough to leave, then back to the bar's left end.
  RealMouse::PressAndMove(grab, {grab + QPoint(0, 150), OnBar(2, 12)});
  EXPECT_EQ(bar->DockDraggedControl(), nullptr);
  RealMouse::Release();
  Settle();
  EXPECT_EQ(Floating(), nullptr);
  EXPECT_EQ(right->Parent(), bar);
  // The drag went on as a band drag: the bands swapped.
  EXPECT_EQ(right->Left(), 11);
  EXPECT_GT(left->Left(), right->Left());
}

TEST_F(ControlBarDragXvfb, NothingLeavesWithoutAutoDragOrWhenTheBandDragIsRefused) {
  struct Case {
    const char* what;
    std::function<void(TSeCustomControlBar&)> set;
  };
  const Case cases[] = {
      {"AutoDrag off", [](TSeCustomControlBar& b) { b.SetAutoDrag(false); }},
      {"OnBandDrag refuses",
       [](TSeCustomControlBar& b) { b.OnBandDrag = [](TControl*, TControl*, bool& drag) { drag = false; }; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.set(*bar);
    const QPoint grab = RightGrabber();
    RealMouse::PressAndMove(grab, {grab + QPoint(0, 150)});
    EXPECT_EQ(bar->DockDraggedControl(), nullptr);
    RealMouse::Release();
    Settle();
    EXPECT_EQ(Floating(), nullptr);
    EXPECT_EQ(right->Parent(), bar);
    EXPECT_EQ(bar->Bands().Bands().size(), 2u);
    bar->SetAutoDrag(true);
    bar->OnBandDrag = nullptr;
  }
}

TEST_F(ControlBarDragXvfb, ADoubleClickOnAGrabberFloatsTheBandWhereItLies) {
  const QPoint corner = RightBandCorner();
  RealMouse::DoubleClick(RightGrabber());
  Settle();
  TSeFloatingBand* floating = Floating();
  ASSERT_NE(floating, nullptr);
  EXPECT_EQ(right->Parent(), floating);
  EXPECT_EQ(floating->pos(), corner);
}

// With AutoDock or AutoDrag off a docking drag over the bar stays one: the
// control goes in where it is released, not as the drag comes over the bar.
TEST_F(ControlBarDragXvfb, WithoutAutoDockOrAutoDragAFloatingBandGoesInWhereReleased) {
  struct Case {
    const char* what;
    bool autoDock, autoDrag;
    int dropX;  // on the bar, clear of where the band floats
  };
  for (const Case& c : {Case{"AutoDock off", false, true, 300}, Case{"AutoDrag off", true, false, 460}}) {
    SCOPED_TRACE(c.what);
    RealMouse::DoubleClick(GrabberOf(right));
    Settle();
    TSeFloatingBand* floating = Floating();
    ASSERT_NE(floating, nullptr);
    bar->SetAutoDock(c.autoDock);
    bar->SetAutoDrag(c.autoDrag);
    const QPoint floatingGrab = floating->mapToGlobal(QPoint(5, 12));
    // Over the bar, clear of the floating window (a window the drag holds
    // is no site).
    const QPoint drop = OnBar(c.dropX, 12);
    ASSERT_FALSE(floating->geometry().contains(drop));
    RealMouse::PressAndMove(floatingGrab, {floatingGrab + QPoint(0, 60), drop});
    // Held over the bar: the outline is over a site that takes it.
    ASSERT_NE(DockDragObject(), nullptr);
    EXPECT_EQ(DockDragObject()->DragTarget(), bar);
    EXPECT_EQ(right->Parent(), floating);
    EXPECT_EQ(bar->DraggedControl(), nullptr);
    RealMouse::Release();
    Settle();
    EXPECT_EQ(DockDragObject(), nullptr);
    EXPECT_EQ(Floating(), nullptr);
    EXPECT_EQ(right->Parent(), bar);
    EXPECT_EQ(bar->Bands().Bands().size(), 2u);
    EXPECT_EQ(right->Top(), left->Top());
    EXPECT_GT(right->Left(), left->Left() + left->Width());
    bar->SetAutoDock(true);
    bar->SetAutoDrag(true);
  }
}

TEST_F(ControlBarDragXvfb, EscEndsADragOutAndLeavesTheBandWhereItWas) {
  const QPoint grab = GrabberOf(right);
  RealMouse::PressAndMove(grab, {grab + QPoint(0, 150)});
  ASSERT_EQ(bar->DockDraggedControl(), right);
  // Where the band drag had taken it before it left the bar.
  const TRect before = right->BoundsRect();
  RealMouse::Key("key", "Escape");
  EXPECT_EQ(DockDragObject(), nullptr);
  EXPECT_EQ(bar->DockDraggedControl(), nullptr);
  // The button still held moves nothing any more, and its release floats
  // nothing.
  RealMouse::MoveInSteps(grab + QPoint(0, 150), grab + QPoint(60, 120));
  RealMouse::Release();
  Settle();
  EXPECT_EQ(Floating(), nullptr);
  EXPECT_EQ(right->Parent(), bar);
  EXPECT_EQ(right->BoundsRect(), before);
  EXPECT_EQ(bar->Bands().Bands().size(), 2u);
}

TEST_F(ControlBarDragXvfb, CtrlTurnsABandDragIntoADragOut) {
  const QPoint grab = GrabberOf(right);
  const QPoint corner = RightBandCorner();
  RealMouse::PressAndMove(grab, {grab + QPoint(3, 0)});
  EXPECT_EQ(bar->DraggedControl(), right);
  EXPECT_EQ(bar->DockDraggedControl(), nullptr);
  RealMouse::Key("keydown", "ctrl");
  // The key alone, the mouse still over the bar.
  EXPECT_EQ(bar->DockDraggedControl(), right);
  EXPECT_EQ(bar->DraggedControl(), nullptr);
  // Released close under the bar, where a band drag would have stayed a
  // band drag (a new row).
  const QPoint drop = grab + QPoint(3, 36);
  RealMouse::MoveInSteps(grab + QPoint(3, 0), drop);
  RealMouse::Release();
  RealMouse::Key("keyup", "ctrl");
  Settle();
  TSeFloatingBand* floating = Floating();
  ASSERT_NE(floating, nullptr);
  EXPECT_EQ(right->Parent(), floating);
  EXPECT_EQ(floating->pos(), drop - (grab - corner));
  EXPECT_EQ(bar->Bands().Bands().size(), 1u);
}

// A band's drag out is its control's docking drag: a control that is a drag
// client sees it start and end, with the bar as the target when it came
// back in.
TEST_F(ControlBarDragXvfb, ABandsDragOutIsItsControlsDockingDrag) {
  auto* list = Create<TSeCustomListBox>(form.get());
  list->SetBounds(260, 2, 100, 22);
  list->SetParent(bar);
  DockLog log;
  log.Watch(list, bar);
  QPoint grab = GrabberOf(list);

  RealMouse::PressAndMove(grab, {grab + QPoint(0, 150)});
  EXPECT_EQ(bar->DockDraggedControl(), list);
  const TRect before = list->BoundsRect();
  EXPECT_TRUE(list->Dragging());
  RealMouse::Key("key", "Escape");
  EXPECT_FALSE(list->Dragging());
  RealMouse::Release();
  Settle();
  EXPECT_EQ(log.Text(), "start end:none");
  EXPECT_EQ(list->Parent(), bar);
  EXPECT_EQ(list->BoundsRect(), before);

  // Out and back: in as a band at once, the drag goes on inside the bar.
  log.steps.clear();
  grab = GrabberOf(list);
  RealMouse::PressAndMove(grab, {grab + QPoint(0, 150), OnBar(2, 12)});
  EXPECT_EQ(log.Text(), "start end:bar");
  EXPECT_EQ(bar->DraggedControl(), list);
  RealMouse::Release();
  Settle();
  EXPECT_EQ(bar->DraggedControl(), nullptr);
  EXPECT_EQ(list->Parent(), bar);
  EXPECT_EQ(list->Left(), 11);  // first in the row now
  EXPECT_EQ(Floating(), nullptr);

  // Out and released: it floats, and no site took it.
  log.steps.clear();
  grab = GrabberOf(list);
  RealMouse::PressAndMove(grab, {grab + QPoint(0, 150)});
  RealMouse::Release();
  Settle();
  EXPECT_EQ(log.Text(), "start end:none");
  ASSERT_NE(Floating(), nullptr);
  EXPECT_EQ(list->Parent(), Floating());
}

// A control whose DragKind is dkDock, dragged onto the bar, docks into it:
// with AutoDock as the drag comes over the bar (and is then dragged as a
// band), without it where it is released.
TEST_F(ControlBarDragXvfb, AListBoxDockDraggedOntoTheBarBecomesABand) {
  for (const bool autoDock : {true, false}) {
    SCOPED_TRACE(autoDock ? "AutoDock" : "AutoDock off");
    bar->SetAutoDock(autoDock);
    auto* list = Create<TSeCustomListBox>(form.get());
    list->SetParent(form.get());
    list->SetBounds(40, 120, 90, 24);
    list->SetItems({"Alpha", "Beta"});
    list->SetDragKind(dkDock);
    list->SetDragMode(dmAutomatic);
    list->Show();
    DockLog log;
    log.Watch(list, bar);
    const size_t bands = bar->Bands().Bands().size();
    const QPoint drop = OnBar(400, 12);
    RealMouse::PressAndMove(list->mapToGlobal(QPoint(30, 10)), {drop});
    if (autoDock) {
      EXPECT_EQ(log.Text(), "start end:bar");
      EXPECT_EQ(list->Parent(), bar);
      EXPECT_EQ(bar->DraggedControl(), list);
    } else {
      EXPECT_EQ(log.Text(), "start");
      EXPECT_EQ(list->Parent(), form.get());
      ASSERT_NE(DockDragObject(), nullptr);
      EXPECT_EQ(DockDragObject()->DragTarget(), bar);
    }
    RealMouse::Release();
    Settle();
    EXPECT_EQ(log.Text(), "start end:bar");
    EXPECT_EQ(list->Parent(), bar);
    EXPECT_FALSE(list->Dragging());
    EXPECT_EQ(bar->Bands().Bands().size(), bands + 1);
    EXPECT_EQ(bar->DraggedControl(), nullptr);
    // In the bar's first row, right of the other bands, its grabber left
    // of it.
    EXPECT_EQ(list->Top(), 2);
    EXPECT_GT(list->Left(), right->Left() + right->Width());
    // The bar has let go of the mouse: a press elsewhere reaches its window.
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
    EXPECT_EQ(QWidget::keyboardGrabber(), nullptr);
    delete list;
    Settle();
  }
}

TEST(ControlBarDrag, UnderXvfbWithRealInput) {
  if (qEnvironmentVariableIsSet(kChildVariable)) GTEST_SKIP();
  if (QStandardPaths::findExecutable("xdotool").isEmpty()) GTEST_SKIP() << "xdotool is not installed";
  const ChildRun child = RunUnderXvfb("ControlBarDragXvfb.*", {{kChildVariable, "1"}});
  if (!child.ran) GTEST_SKIP() << "xvfb-run is not installed: the X11 run did not happen";
  EXPECT_TRUE(ChildPassed(child));
  EXPECT_TRUE(child.log.contains("[  PASSED  ] 9 tests")) << child.log.toStdString();
}
