// The self-drawn frame on a real form: caption drags move it, border points
// size it the right way with the minimum size kept, a double click on the
// caption maximizes and restores, caption buttons act only on a release
// over them, moves snap to the work area, and the system menu follows the
// state. The same tests run again under Xvfb on the X11 platform.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <chrono>
#include <memory>
#include <vector>

#include "skin/tests/ScreenMouse.h"
#include "platform/core/Clock.h"

#include "platform/gui/Application.h"
#include "platform/gui/Forms.h"
#include "platform/gui/StdCtrls.h"
#include "platform/gui/testmain/ChildRun.h"
#include "skin/se_form.h"
#include "skin/se_menubar.h"
#include "skin/se_menus.h"

namespace {

// Each test builds a rig, a shown 300 by 200 form with a self-drawn frame on it, and sends it
// mouse events at screen points. The events go through ScreenMouse to the form, and the tests read
// the outcome from the form's bounds and the frame's state. Points are given in window coordinates
// and turned into screen points just before a press. Two tests need more: one runs the suite again
// in a child process under Xvfb, and one drives the show animation with a fake clock.
struct FrameRig {
  TForm* form;
  TSeCustomForm* frame;

  // The frame is attached before Show, so the window first appears with it. processEvents then
  // delivers the pending window events before a test measures anything.
  FrameRig() {
    form = Create<TForm>(nullptr);
    form->SetBounds(200, 150, 300, 200);
    form->SetCaption("Frame test");
    frame = Create<TSeCustomForm>(form);
    // Snapping would change where a dragged window ends up, and the drag tests compare exact
    // pixels. The snapping test turns it on again.
    frame->Gravitation()->SetEnabled(false);
    frame->SetMinimizeApplication(false);
    form->Show();
    QCoreApplication::processEvents();
  }
  // The form owns the frame and the controls the tests create on it, so this one delete frees them
  // all.
  ~FrameRig() { delete form; }

  ScreenMouse<TForm> mouse{form};
  QPoint Screen(const QPoint& window) const { return mouse.Screen(window); }
  void Send(QEvent::Type type, QPoint global, Qt::MouseButton button, Qt::MouseButtons buttons) {
    mouse.Send(type, global, button, buttons);
  }
  // Press at a window point, move the mouse by `delta` on the screen in
  // two steps, release.
  void Drag(QPoint at, QPoint delta) {
    // Worked out once, before the press. The window moves during the drag, so converting the point
    // again later would give another screen position.
    const QPoint g = Screen(at);
    Send(QEvent::MouseButtonPress, g, Qt::LeftButton, Qt::LeftButton);
    // A move event names no button of its own; the held one is in the last argument. Rounding an
    // odd delta in half does no harm, because the next move goes to the full delta.
    Send(QEvent::MouseMove, g + delta / 2, Qt::NoButton, Qt::LeftButton);
    Send(QEvent::MouseMove, g + delta, Qt::NoButton, Qt::LeftButton);
    // In Qt the buttons of a release no longer include the one that was let go.
    Send(QEvent::MouseButtonRelease, g + delta, Qt::LeftButton, Qt::NoButton);
  }
  void Click(QPoint at) {
    const QPoint g = Screen(at);
    Send(QEvent::MouseButtonPress, g, Qt::LeftButton, Qt::LeftButton);
    Send(QEvent::MouseButtonRelease, g, Qt::LeftButton, Qt::NoButton);
  }
  void DoubleClick(QPoint at) { mouse.DoubleClick(at); }
  // The middle of a caption button in window coordinates. The rectangle is read on each call, so
  // the point stays right after the window has changed size or state.
  QPoint Center(unsigned icon) {
    const TRect r = frame->GetBorderIconRect(icon);
    return {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
  }
  TRect Bounds() const { return form->BoundsRect(); }
};

}  // namespace

TEST(FormFrame, TakesTheWindowAndKeepsChildrenInTheClientArea) {
  FrameRig rig;
  const TRect c = rig.frame->GetClientArea();
  EXPECT_TRUE(rig.form->windowFlags() & Qt::FramelessWindowHint);
  EXPECT_EQ(rig.form->ClientWidth(), c.Width());
  EXPECT_EQ(rig.form->ClientHeight(), c.Height());
  auto* button = Create<TButton>(rig.form);
  button->SetParent(rig.form);
  button->SetBounds(0, 0, 50, 20);
  // Left() counts from the client area and Qt's x() from the window corner, so a child at 0 really
  // sits at c.Left, to the right of the border.
  EXPECT_EQ(button->Left(), 0);
  EXPECT_EQ(button->x(), c.Left);
  EXPECT_EQ(button->y(), c.Top);
}

TEST(FormFrame, ItsMenuBarLinkIsDroppedWhenTheBarGoes) {
  FrameRig rig;
  auto* bar = Create<TSeCustomMenuBar>(rig.form);
  bar->SetParent(rig.form);
  rig.frame->SetMenuBar(bar);
  EXPECT_EQ(rig.frame->MenuBar(), bar);
  // The form still takes new components with the link in place.
  auto* button = Create<TButton>(rig.form);
  button->SetParent(rig.form);
  EXPECT_EQ(button->Owner(), rig.form);
  // The form owns the bar, but deleting it early is allowed. The frame holds only a link, which
  // has to be cleared or MenuBar() would return a dangling pointer.
  delete bar;
  EXPECT_EQ(rig.frame->MenuBar(), nullptr);
}

TEST(FormFrame, DraggingTheCaptionMovesTheWindow) {
  FrameRig rig;
  const TRect before = rig.Bounds();
  rig.Drag({150, 12}, {37, 21});
  // All four edges shift by the same delta, so the size stays 300 by 200: from (200, 150) the
  // window goes to (237, 171).
  EXPECT_EQ(rig.Bounds(), Rect(before.Left + 37, before.Top + 21, before.Right + 37, before.Bottom + 21));
  EXPECT_FALSE(rig.frame->DragInProgress());
}

TEST(FormFrame, BorderPointsSizeInTheirDirection) {
  struct Case {
    const char* name;
    // The press point in the 300 by 200 window and the mouse travel. The four side cases also move
    // a little along the border, which must have no effect.
    QPoint at, delta;
    // The expected change of the left, top, right and bottom edges.
    int dl, dt, dr, db;
  } cases[] = {
      {"left", {1, 100}, {-20, 5}, -20, 0, 0, 0},
      {"right", {298, 100}, {25, 5}, 0, 0, 25, 0},
      {"top", {150, 1}, {5, -15}, 0, -15, 0, 0},
      {"bottom", {150, 198}, {5, 18}, 0, 0, 0, 18},
      {"top-left", {2, 2}, {-10, -12}, -10, -12, 0, 0},
      {"top-right", {297, 2}, {11, -9}, 0, -9, 11, 0},
      {"bottom-left", {2, 197}, {-8, 13}, -8, 0, 0, 13},
      {"bottom-right", {297, 197}, {14, 16}, 0, 0, 14, 16},
  };
  for (const Case& k : cases) {
    // A new rig for each case, since a drag changes the size and the press points fit only a 300
    // by 200 window.
    FrameRig rig;
    const TRect b = rig.Bounds();
    rig.Drag(k.at, k.delta);
    // For top-left, a delta of (-10, -12) moves just the left and top edges, and the window grows
    // to 310 by 212.
    EXPECT_EQ(rig.Bounds(), Rect(b.Left + k.dl, b.Top + k.dt, b.Right + k.dr, b.Bottom + k.db)) << k.name;
  }
}

TEST(FormFrame, SizingKeepsTheMinimumSize) {
  {
    FrameRig rig;
    const TRect b = rig.Bounds();
    rig.Drag({1, 100}, {250, 0});  // the left edge far past the right one
    // 300 - 250 would leave a width of 50, so the left edge stops 150 short of the right one, at
    // 350. The right edge must stay at 500 and not be pushed along.
    EXPECT_EQ(rig.Bounds(), Rect(b.Right - 150, b.Top, b.Right, b.Bottom));
  }
  {
    FrameRig rig;
    const TRect b = rig.Bounds();
    rig.Drag({150, 198}, {0, -190});
    // 200 - 190 would leave a height of 10, so the bottom edge stops 40 below the top.
    EXPECT_EQ(rig.Bounds(), Rect(b.Left, b.Top, b.Right, b.Top + 40));
  }
  {
    FrameRig rig;
    // The first value replaces the default minimum width of 150: the drag below asks for 50 and
    // gets 200.
    rig.frame->SetConstraints({200, 120, 0, 0});
    const TRect b = rig.Bounds();
    rig.Drag({298, 100}, {-250, 0});
    EXPECT_EQ(rig.Bounds(), Rect(b.Left, b.Top, b.Left + 200, b.Bottom));
  }
}

TEST(FormFrame, DoubleClickOnTheCaptionMaximizesAndRestores) {
  FrameRig rig;
  const TRect normal = rig.Bounds();
  rig.DoubleClick({150, 12});
  EXPECT_EQ(rig.frame->WindowState(), kwsMaximized);
  EXPECT_EQ(rig.Bounds(), rig.frame->GetMaximizedRect());
  // The maximized window covers the work area of its own screen, its
  // border just outside it.
  const TRect work = rig.frame->GetWorkArea();
  // The client area starts right after the left border, so its Left is the border width.
  const int f = rig.frame->GetClientArea().Left;
  EXPECT_EQ(rig.Bounds(), Rect(work.Left - f, work.Top - f, work.Right + f, work.Bottom + f));
  // The point counts from the window corner, so it still hits the caption now that the window is
  // maximized.
  rig.DoubleClick({150, 12});
  EXPECT_EQ(rig.frame->WindowState(), kwsNormal);
  // The frame has to remember the bounds from before maximizing to bring them back exactly.
  EXPECT_EQ(rig.Bounds(), normal);
  // Without a maximize button the double click does nothing.
  rig.frame->SetBorderIcons(kbiClose | kbiSystemMenu);
  rig.DoubleClick({150, 12});
  EXPECT_EQ(rig.frame->WindowState(), kwsNormal);
}

TEST(FormFrame, CaptionButtonsActOnlyOnReleaseOverThem) {
  FrameRig rig;
  // Pressed, moved off, released elsewhere: nothing.
  const QPoint close = rig.Center(kbiClose);
  // The press, the move and the release all derive from this one screen point.
  const QPoint g = rig.Screen(close);
  rig.Send(QEvent::MouseButtonPress, g, Qt::LeftButton, Qt::LeftButton);
  EXPECT_EQ(rig.frame->PressedPart(), kfpCloseButton);
  rig.Send(QEvent::MouseMove, g - QPoint(80, 0), Qt::NoButton, Qt::LeftButton);
  rig.Send(QEvent::MouseButtonRelease, g - QPoint(80, 0), Qt::LeftButton, Qt::NoButton);
  EXPECT_TRUE(rig.form->isVisible());
  // The release 80 pixels to the left did not trigger another caption button either: a button
  // needs both the press and the release.
  EXPECT_EQ(rig.frame->WindowState(), kwsNormal);
  const TRect normal = rig.Bounds();

  rig.Click(rig.Center(kbiMaximize));
  EXPECT_EQ(rig.frame->WindowState(), kwsMaximized);
  rig.Click(rig.Center(kbiMaximize));  // now the restore button
  EXPECT_EQ(rig.frame->WindowState(), kwsNormal);
  EXPECT_EQ(rig.Bounds(), normal);
  rig.Click(rig.Center(kbiMinimize));
  EXPECT_EQ(rig.frame->WindowState(), kwsMinimized);
  // Restored by a call and not by a click, since the window is minimized.
  rig.frame->Restore();
  EXPECT_EQ(rig.frame->WindowState(), kwsNormal);
  EXPECT_EQ(rig.Bounds(), normal);
  rig.Click(rig.Center(kbiRollup));
  EXPECT_EQ(rig.frame->WindowState(), kwsRollup);
  EXPECT_EQ(rig.Bounds().Height(), rig.frame->GetRollupRect().Height());
  // The same button undoes the roll-up, and the full height comes back with the old bounds.
  rig.Click(rig.Center(kbiRollup));
  EXPECT_EQ(rig.Bounds(), normal);
  rig.Click(rig.Center(kbiClose));
  // Closing hides the form but does not free it; the rig still deletes it.
  EXPECT_FALSE(rig.form->isVisible());
}

TEST(FormFrame, HandlersMayCancelAnAction) {
  FrameRig rig;
  int asked = 0;
  rig.frame->OnClose = [&](TComponent*, bool& callDefault) {
    ++asked;
    // The flag is passed by reference, and setting it to false keeps the frame from closing the
    // form. The form therefore stays visible although the click reached the button.
    callDefault = false;
  };
  rig.Click(rig.Center(kbiClose));
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(rig.form->isVisible());
}

TEST(FormFrame, MovesSnapToTheWorkAreaWithinTheDistance) {
  FrameRig rig;
  rig.frame->Gravitation()->SetEnabled(true);
  const TRect w = rig.frame->GetWorkArea();
  // 19 pixels from the edge still snaps and 20 does not, so the distance itself is already outside
  // the range.
  const TRect at19 = Bounds(w.Left + 19, w.Top + 100, 300, 200);
  EXPECT_EQ(rig.frame->ApplyGravitation(at19), Bounds(w.Left, w.Top + 100, 300, 200));
  const TRect at20 = Bounds(w.Left + 20, w.Top + 100, 300, 200);
  EXPECT_EQ(rig.frame->ApplyGravitation(at20), at20);
  // The frame snaps, not its shadow band.
  rig.frame->Shadow()->SetEnabled(true);
  // With the shadow on, the window is 4 pixels wider than the frame. Its right edge starts at
  // w.Right - 1, which puts the frame's edge at w.Right - 5. Snapping brings the frame's edge to
  // w.Right, and the window then ends at w.Right + 4.
  const TRect nearRight = Bounds(w.Right - 300 + 4 - 5, w.Top + 100, 300, 200);
  EXPECT_EQ(rig.frame->ApplyGravitation(nearRight).Right, w.Right + 4);
}

TEST(FormFrame, SystemMenuFollowsTheState) {
  FrameRig rig;
  // Rebuilds the menu on each call, because the items depend on the state at the time of building,
  // and joins the captions into one string to compare.
  auto captions = [&] {
    rig.frame->BuildSystemMenu();
    QStringList list;
    for (int i = 0; i < rig.frame->SystemMenu()->Count(); ++i) list << rig.frame->SystemMenu()->Items(i)->Caption();
    return list.join("|");
  };
  EXPECT_EQ(captions(), "Mi&nimize|Ma&ximize|Ro&llup|Minimize to &Tray|-|&Close");
  rig.frame->Maximize();
  EXPECT_EQ(captions(), "&Restore|Mi&nimize|Ro&llup|Minimize to &Tray|-|&Close");
  // Choosing an item acts on the frame.
  rig.frame->BuildSystemMenu();
  // While maximized the menu starts with Restore, so item 0 brings the window back to normal.
  rig.frame->SystemMenuClick(rig.frame->SystemMenu()->Items(0));
  EXPECT_EQ(rig.frame->WindowState(), kwsNormal);
}

TEST(FormFrame, ShadowBandFadesOutward) {
  FrameRig rig;
  rig.frame->Shadow()->SetEnabled(true);
  EXPECT_EQ(rig.frame->FrameWidth(), rig.form->width() - 4);
  if (rig.frame->Composited()) GTEST_SKIP() << "a compositor draws the band";
  const QImage image = rig.form->grab().toImage();
  // Over a black snapshot the band's grey shows its alpha: 63 * a / 255.
  const int y = 100;
  const int x0 = rig.frame->FrameWidth();
  // Above any 8-bit colour value, so the first column passes and the later ones must each be
  // darker than the one before.
  int last = 256;
  for (int i = 0; i < 4; ++i) {
    // One channel is enough because the band is grey.
    const int g = qGreen(image.pixel(x0 + i, y));
    EXPECT_LT(g, last) << i;
    last = g;
  }
}

// The child half of the next test; does nothing in a normal run.
TEST(FormFrameXvfb, Child) {
  if (!qEnvironmentVariableIsSet("BURNER_FRAME_CHILD")) GTEST_SKIP() << "runs only under SameUnderXvfb";
  // Proves that the child really runs on X11 and did not fall back to another platform.
  EXPECT_EQ(QGuiApplication::platformName(), "xcb");
}

TEST(FormFrameXvfb, SameUnderXvfb) {
  // Keeps the child from starting a child of its own. The filter below leaves this test out as
  // well.
  if (qEnvironmentVariableIsSet("BURNER_FRAME_CHILD")) GTEST_SKIP();
  // The variable marks the process as the child, which lets the Child test run its check there.
  const ChildRun child =
      RunUnderXvfb("FormFrame.*:FormFrameXvfb.Child:MenuLoop.*", {{"BURNER_FRAME_CHILD", "1"}});
  if (!child.ran) GTEST_SKIP() << "xvfb-run is not installed: the X11 run did not happen";
  EXPECT_TRUE(ChildPassed(child));
}

TEST(FormFrame, ShowEffectEndsOnTheFormsOwnPicture) {
  FakeClock clock;
  // Puts the fake clock in place for this scope, so the number of frames does not depend on the
  // speed of the machine.
  ScopedClock useClock(clock);
  for (int effect = 1; effect <= 14; ++effect) {
    TForm* form = Create<TForm>(nullptr);
    form->SetBounds(120, 100, 200, 120);
    auto* frame = Create<TSeCustomForm>(form);
    frame->Animation()->SetEnabled(true);
    frame->Animation()->SetEffect(static_cast<TkeEffect>(effect));
    frame->Animation()->SetTime(200);
    std::vector<int> steps;
    // Set before Show, which plays the effect. Each step moves the fake time on by 50 ms; without
    // that the animation would see no time pass.
    frame->OnAnimationStep = [&](TComponent*, int step) {
      steps.push_back(step);
      clock.Advance(std::chrono::milliseconds(50));
    };
    form->Show();
    QCoreApplication::processEvents();
    // 0, 50, 100 and 150 ms: four frames in the 200 ms.
    EXPECT_EQ(steps.size(), 4u) << effect;
    const QImage after = form->grab().toImage();
    // With the effect off, the repaint gives the plain picture to compare with. A difference would
    // mean the effect left something of its own on the form.
    frame->Animation()->SetEnabled(false);
    form->repaint();
    EXPECT_EQ(after, form->grab().toImage()) << effect;
    // Done inside the loop, so the handler, which refers to steps, is gone before steps is.
    delete form;
  }
}
