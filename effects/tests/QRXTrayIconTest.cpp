// The tray icon: its life in the tray service, the mouse messages turned
// into events, the owner form hidden instead of minimised or closed, and
// the animation through an image list; with the fake service and with the
// real one (the stand-in window where the desktop has no tray).

#include <gtest/gtest.h>

#include <QApplication>
#include <QCloseEvent>
#include <QTest>
#include <string>
#include <vector>

#include "effects/QRXClass.h"
#include "effects/QRXImgList.h"
#include "effects/QRXTrayIcon.h"
#include "platform/gui/Application.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Menus.h"
#include "platform/gui/Tray.h"
#include "platform/gui/testmain/Patience.h"

namespace {

// Puts the fake tray service in place and builds a form with a tray icon whose events are written
// to a log. The order of the members matters: the factory and its scope come before the form, so
// that the tray icon is created against the fake.
struct TrayRig {
  FakeTrayFactory factory;
  ScopedService<TrayFactory> scoped{factory};
  std::unique_ptr<TForm> form = std::make_unique<TForm>();
  TQRXTrayIcon* tray = Create<TQRXTrayIcon>(form.get());
  // The first icon the factory made; at() throws if there is none.
  FakeTrayIcon& icon() { return *factory.made.at(0); }
  std::vector<std::string> log;

  TrayRig() {
    tray->OnClick = [this](TComponent*) { log.push_back("click"); };
    tray->OnDblClick = [this](TComponent*) { log.push_back("dblclick"); };
    tray->OnPopUp = [this](TComponent*) { log.push_back("popup"); };
    tray->OnMouseDown = [this](TComponent*, TMouseButton b, TShiftState s, int x, int y) {
      // A press is logged as button, a "d" for a double click, and the position: "down0d@5,7" is a
      // double press of button 0 at (5, 7).
      log.push_back("down" + std::to_string(b) + (s & ssDouble ? "d" : "") + "@" + std::to_string(x) + "," +
                    std::to_string(y));
    };
    tray->OnMouseUp = [this](TComponent*, TMouseButton b, TShiftState, int, int) {
      log.push_back("up" + std::to_string(b));
    };
  }
  // The log is declared after the form and would be destroyed before it, so the form goes first,
  // while the tray's handlers can still write.
  ~TrayRig() { form.reset(); }
  // A new tray icon already reports Active without being shown, so it is switched off first to
  // make the second call a real change.
  void Activate() {
    tray->SetActive(false);
    tray->SetActive(true);
  }
};

TEST(QRXTrayIcon, ShowsOnlyOnceActivatedAndTheTipIsCutTo63Characters) {
  TrayRig rig;
  ASSERT_EQ(rig.factory.made.size(), 1u);
  EXPECT_TRUE(rig.tray->Active());
  EXPECT_FALSE(rig.icon().Visible());
  EXPECT_FALSE(rig.tray->Hooked());

  // Set while inactive: nothing is sent, the next add carries it.
  rig.tray->SetActive(false);
  // Longer than the limit on purpose: of the 100 characters, 63 must arrive.
  const QString hint(100, 'h');
  rig.tray->SetHint(hint);
  EXPECT_EQ(rig.icon().Hint(), "");
  rig.tray->SetActive(true);
  EXPECT_TRUE(rig.icon().Visible());
  EXPECT_EQ(rig.icon().Hint(), hint.left(63));
  EXPECT_TRUE(rig.tray->Hooked());
  // While the tray icon is active the application is told not to show its main form; deactivating
  // undoes this, as checked at the end.
  EXPECT_FALSE(Application().ShowMainForm());

  rig.tray->SetHint("3 Backup Tasks");
  EXPECT_EQ(rig.icon().Hint(), "3 Backup Tasks");

  rig.tray->SetActive(false);
  EXPECT_FALSE(rig.icon().Visible());
  EXPECT_FALSE(rig.tray->Hooked());
  EXPECT_TRUE(Application().ShowMainForm());
}

TEST(QRXTrayIcon, ClicksBecomeThePressAndReleaseEvents) {
  struct Case {
    TrayEvent event;
    std::vector<std::string> expected;
  };
  // One event from the service stands for a whole press and release, so each row lists several log
  // entries. Buttons are numbered 0 left, 1 right and 2 middle; a double click reports dblclick
  // before its press.
  const Case cases[] = {
      {TrayEvent::Click, {"down0@5,7", "click", "up0"}},
      {TrayEvent::DoubleClick, {"dblclick", "down0d@5,7", "click", "up0"}},
      {TrayEvent::RightClick, {"down1@5,7", "click", "up1"}},
      {TrayEvent::MiddleClick, {"down2@5,7", "click", "up2"}},
  };
  for (const Case& c : cases) {
    // A new rig for each case, so that the log starts empty.
    TrayRig rig;
    rig.Activate();
    rig.icon().Fire(c.event, QPoint(5, 7));
    EXPECT_EQ(rig.log, c.expected) << int(c.event);
  }
}

TEST(QRXTrayIcon, RightButtonOpensThePopupMenuAtTheCursorAfterOnPopUp) {
  TrayRig rig;
  rig.Activate();
  TPopupMenu* menu = Create<TPopupMenu>(rig.form.get());
  NewItem(menu, "Exit");
  // NewItem made the menu the owner of the item, so the item is its component 0.
  menu->Items()->Add(static_cast<TMenuItem*>(menu->Components(0)));
  rig.tray->SetPopupMenu(menu);
  // Only the press is sent, so neither a click nor a release appears in the log.
  rig.tray->TrayMessage(TQRXTrayIcon::kRButtonDown, TPoint{40, 50});
  EXPECT_EQ(rig.log, (std::vector<std::string>{"down1@40,50", "popup"}));
  ASSERT_NE(menu->Shown(), nullptr);
  EXPECT_EQ(menu->PopupComponent(), rig.tray);
  menu->Shown()->close();

  // The menu's going clears the reference.
  delete menu;
  EXPECT_EQ(rig.tray->PopupMenu(), nullptr);
  rig.log.clear();
  rig.tray->TrayMessage(TQRXTrayIcon::kRButtonDown, TPoint{1, 2});
  // With no menu assigned, OnPopUp is not called either; the press is still reported.
  EXPECT_EQ(rig.log, (std::vector<std::string>{"down1@1,2"}));
}

TEST(QRXTrayIcon, SystemCloseHidesTheFormOnlyWithNoCloseWhileActive) {
  for (const bool noClose : {false, true}) {
    TrayRig rig;
    rig.tray->SetNoClose(noClose);
    rig.Activate();
    rig.form->Show();
    // The form ends up hidden in both cases, so only this flag tells whether its own close
    // protocol ran.
    bool closeRan = false;
    rig.form->OnClose = [&](TControl*, TCloseAction&) { closeRan = true; };
    QCloseEvent close;
    QApplication::sendEvent(rig.form.get(), &close);
    QApplication::processEvents();
    // Without NoClose the form's own close protocol runs (it hides a form
    // that is not the main one); with it the form never hears of it.
    EXPECT_EQ(rig.form->Visible(), false) << noClose;
    EXPECT_EQ(closeRan, !noClose);
  }
}

TEST(QRXTrayIcon, MinimisingHidesTheFormUnlessTheTaskBarButtonIsKept) {
  for (const bool keep : {false, true}) {
    TrayRig rig;
    rig.tray->SetShowMinimizedIcon(keep);
    rig.Activate();
    rig.form->Show();
    rig.form->showMinimized();
    QApplication::processEvents();
    // The second pass handles events posted during the first.
    QApplication::processEvents();
    EXPECT_EQ(rig.form->Visible(), keep) << keep;
  }
}

// The program minimised hides the owner in the tray; shown again (by the
// tray's menu or anything else) it comes back restored, not minimised, and
// the program is restored with it, so it minimises again.
TEST(QRXTrayIcon, TheOwnerShownFromTheTrayIsRestoredAndTheProgramWithIt) {
  TrayRig rig;
  rig.Activate();
  int minimised = 0;
  int restored = 0;
  // Declared after the counters and the rig, so it is destroyed before them, even when an ASSERT
  // leaves the test early. Restore comes first, while the counter that OnRestore may raise still
  // exists.
  struct Handlers {
    ~Handlers() {
      Application().Restore();
      Application().OnMinimize = nullptr;
      Application().OnRestore = nullptr;
    }
  } handlers;
  Application().OnMinimize = [&](TComponent*) { ++minimised; };
  Application().OnRestore = [&](TComponent*) { ++restored; };
  rig.form->Show();
  // The second round shows that the first really restored the program: Minimize must hide the
  // owner and call OnMinimize once more. On entering round 2, minimised becomes 2 while restored
  // is still 1.
  for (int round = 1; round <= 2; ++round) {
    Application().Minimize();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !rig.form->Visible(); }, kPatienceMs)) << round;
    EXPECT_TRUE(Application().IsMinimized()) << round;
    EXPECT_EQ(minimised, round);
    EXPECT_EQ(restored, round - 1);

    rig.form->Show();
    EXPECT_TRUE(QTest::qWaitFor([&] { return restored == round; }, kPatienceMs)) << round;
    EXPECT_TRUE(rig.form->Visible()) << round;
    EXPECT_EQ(rig.form->WindowState(), wsNormal) << round;
    EXPECT_FALSE(Application().IsMinimized()) << round;
  }
}

TEST(QRXTrayIcon, PoolIntervalIsRoundedUpToTheTick) {
  struct Case {
    std::uint16_t interval, expected;
  };
  // The tick is 50: 120 goes up to 150, 1 to 50, and 200 stays. 65535 would round up to 65550,
  // which does not fit in 16 bits, so it becomes 65500, the largest multiple that does.
  for (const Case c : {Case{120, 150}, Case{200, 200}, Case{1, 50}, Case{65535, 65500}}) {
    TrayRig rig;
    rig.tray->SetInterval(c.interval);
    rig.tray->SetAnimated(true);
    EXPECT_EQ(rig.tray->Interval(), c.expected) << c.interval;
    ASSERT_NE(rig.tray->PoolTimer(), 0);
    TQRXTimerItem* item = QRXApplication().GetTimerItem(rig.tray->PoolTimer());
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(item->Enabled());
    EXPECT_EQ(item->Interval(), c.expected);
    // Kept because the lookup after switching off needs the old number; the item must be gone from
    // the pool, not merely disabled.
    const std::uint16_t ident = rig.tray->PoolTimer();
    rig.tray->SetAnimated(false);
    EXPECT_EQ(QRXApplication().GetTimerItem(ident), nullptr);
  }
}

// A list of frames of distinct solid colours.
void AddFrames(TQRXImageList& list, const std::vector<TColor>& colours) {
  // All the frames go into one list item, as its successive images.
  auto* item = static_cast<TQRXImageListItem*>(list.Items(list.Add()));
  for (TColor colour : colours) {
    TBitmap frame;
    frame.SetSize(16, 16);
    frame.Canvas().Brush().SetColor(colour);
    frame.Canvas().FillRect(Rect(0, 0, 16, 16));
    item->Add(&frame);
  }
}

// Reads one pixel from the middle of the icon, without its alpha, which is enough for solid
// frames.
QRgb Shown(FakeTrayIcon& icon) { return icon.icon.pixmap(16, 16).toImage().pixel(8, 8) & 0xFFFFFF; }

TEST(QRXTrayIcon, AnimationCyclesThroughTheImagesInOrder) {
  TrayRig rig;
  TQRXImageList* list = Create<TQRXImageList>(rig.form.get());
  AddFrames(*list, {clRed, clLime, clBlue});
  rig.tray->SetImageList(list);
  rig.Activate();
  std::vector<QRgb> shown;
  // Five steps over three images: the first step shows the first image, and the fourth wraps round
  // to it. NextFrame is called directly, so no timer is involved.
  for (int i = 0; i < 5; ++i) {
    rig.tray->NextFrame();
    shown.push_back(Shown(rig.icon()));
  }
  EXPECT_EQ(shown, (std::vector<QRgb>{0xFF0000, 0x00FF00, 0x0000FF, 0xFF0000, 0x00FF00}));

  // One image: that image every time. The list's going leaves no reference.
  TQRXImageList* single = Create<TQRXImageList>(rig.form.get());
  AddFrames(*single, {clYellow});
  rig.tray->SetImageList(single);
  rig.tray->NextFrame();
  rig.tray->NextFrame();
  EXPECT_EQ(Shown(rig.icon()), 0xFFFF00u);
  delete single;
  EXPECT_EQ(rig.tray->ImageList(), nullptr);
  // With the list gone there is nothing to show; the call only has to return.
  rig.tray->NextFrame();
}

TEST(QRXTrayIcon, PoolTimerDrivesTheAnimationAndOwnTimersReplaceIt) {
  TrayRig rig;
  TQRXImageList* list = Create<TQRXImageList>(rig.form.get());
  AddFrames(*list, {clRed, clLime});
  rig.tray->SetImageList(list);
  rig.tray->SetInterval(50);
  rig.tray->SetAnimated(true);
  rig.Activate();
  TQRXTimerPool& pool = QRXApplication().TimerPool();
  // Ticked by hand rather than waiting. The interval of 50 equals one tick, so a single call
  // advances the animation by one frame.
  pool.Tick();
  EXPECT_EQ(Shown(rig.icon()), 0xFF0000u);
  EXPECT_EQ(rig.tray->FrameCounter(), 1);

  // Changing the mode during the animation drops the pool timer at once and creates the new one.
  rig.tray->SetTimerMode(tmHiTimer);
  EXPECT_EQ(rig.tray->PoolTimer(), 0);
  ASSERT_NE(rig.tray->HiTimer(), nullptr);
  EXPECT_FALSE(rig.tray->HiTimer()->UseThread());
  // The new timer starts disabled until the animation is enabled again.
  EXPECT_FALSE(rig.tray->HiTimer()->Enabled());
  // Switching the animation off frees the timer, so the next SetAnimated(true) creates one for the
  // mode set in between.
  rig.tray->SetAnimated(false);
  EXPECT_EQ(rig.tray->HiTimer(), nullptr);
  rig.tray->SetTimerMode(tmThreaded);
  rig.tray->SetAnimated(true);
  ASSERT_NE(rig.tray->HiTimer(), nullptr);
  EXPECT_TRUE(rig.tray->HiTimer()->UseThread());
  EXPECT_TRUE(rig.tray->HiTimer()->Enabled());
  const int before = rig.tray->FrameCounter();
  // Waits for any change of the counter, since how many frames pass by then depends on timing.
  EXPECT_TRUE(QTest::qWaitFor([&] { return rig.tray->FrameCounter() != before; }, 5000));
}

TEST(QRXTrayIcon, RealServiceShowsTheIconAndAnswersClicks) {
  // No fake: the offscreen platform has no tray, so the stand-in shows.
  TForm form;
  TQRXTrayIcon* tray = Create<TQRXTrayIcon>(&form);
  int clicks = 0;
  tray->OnDblClick = [&](TComponent*) { ++clicks; };
  TIcon icon;
  QImage picture(16, 16, QImage::Format_ARGB32);
  picture.fill(Qt::red);
  icon.SetImage(picture);
  tray->SetIcon(icon);
  tray->SetHint("2 Backup Tasks");
  // Off and on again, because the tray icon is not shown until it is activated explicitly.
  tray->SetActive(false);
  tray->SetActive(true);
  ASSERT_NE(tray->Tray(), nullptr);
  EXPECT_TRUE(tray->Tray()->Visible());
  EXPECT_EQ(tray->Tray()->Hint(), "2 Backup Tasks");
  QWidget* window = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible() && w->windowTitle() == "2 Backup Tasks") window = w;
  ASSERT_NE(window, nullptr);
  QTest::mouseDClick(window, Qt::LeftButton, {}, QPoint(2, 2));
  // The simulated double click is made of several mouse events, yet OnDblClick must run just once.
  EXPECT_EQ(clicks, 1);
  tray->SetActive(false);
  EXPECT_FALSE(window->isVisible());
}

}  // namespace
