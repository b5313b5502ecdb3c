// Skinned controls driven by real X input on an X server of their own
// (Xvfb): a click outside open menus closes them and presses what it
// landed on, in one click; a click on the open menu's bar item leaves the
// menu as it is; a shortcut key chooses its item once; a quit while a
// menu is open closes it and ends the program's loop; a skinned list's
// item dragged with the mouse reaches the control it is dropped on, as a
// drag or as a docking drag, from a single or a multi-select list; the
// frame's help button makes the next click on a control show what the
// control is instead of pressing it. The tests run in a child of this
// program under Xvfb.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QCursor>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>
#include <QWhatsThis>
#include <QWindow>
#include <memory>
#include <string>

#include "platform/gui/Application.h"
#include "platform/gui/Forms.h"
#include "platform/gui/StdCtrls.h"
#include "platform/gui/testmain/ChildRun.h"
#include "skin/se_binding_buttons.h"
#include "skin/se_binding_lists.h"
#include "skin/se_engine.h"
#include "skin/se_form.h"
#include "skin/se_menus.h"
#include "skin/se_objectclasses.h"
#include "skin/se_objectclasses2.h"
#include "skin/se_skinmenus.h"
#include "skin/tests/MenuSteps.h"
#include "skin/tests/RealInput.h"
#include "TestPaths.h"

namespace {

constexpr const char* kChildVariable = "BURNER_REAL_INPUT_CHILD";

using menusteps::HotChain;
using realinput::ClickAt;
using realinput::When;

TSeSkinItem* AddChosenItem(TSeCustomItem* parent, const QString& caption, QStringList* chosen = nullptr) {
  auto* item = new TSeSkinItem(nullptr);
  item->SetCaption(caption);
  if (chosen) item->OnClick = [chosen, caption](TComponent*) { chosen->append(StripHotkey(caption)); };
  parent->Add(item);
  return item;
}

// A menu level shown in a popup window that the X server has put on
// screen, so a click at its place would land on it.
bool PopupOnScreen() {
  TSeItemView* view = se::InnermostMenu();
  if (!view || !view->Window() || view->IsMenuBar()) return false;
  QWindow* window = view->Window()->windowHandle();
  return window && window->isExposed();
}

QPoint ScreenMiddle(QWidget* widget) { return widget->mapToGlobal(widget->rect().center()); }
// A point of `widget` far enough from its middle that a click there right
// after one in the middle is no double click.
QPoint AsideMiddle(QWidget* widget) { return ScreenMiddle(widget) + QPoint(widget->width() / 4, 0); }

// Counts the releases of the left button the X server delivers, ahead of
// every filter installed before it (an open menu's among them).
class ReleaseSpy final : public QObject {
 public:
  ReleaseSpy() { qApp->installEventFilter(this); }
  ~ReleaseSpy() override { qApp->removeEventFilter(this); }
  int count = 0;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched->isWindowType() && event->spontaneous() && event->type() == QEvent::MouseButtonRelease)
      ++count;
    return false;
  }
};

class SkinRealInput : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!qEnvironmentVariableIsSet(kChildVariable)) GTEST_SKIP() << "runs only under SkinRealInputXvfb";
    ASSERT_TRUE(realinput::Available()) << "needs the xcb platform and xdotool";
    RegisterSkinObjectClasses();
    RegisterSkinObjectClasses2();
    engine_ = CreateUnique<TSeSkinEngine>();
    engine_->Source().LoadFromSourceFile(std::string(BurnerSourceDir()) + "/resources/skins/devoir/skin.txt");
    form_ = CreateUnique<TForm>();
    form_->SetBounds(100, 100, 420, 320);
    form_->SetCaption("Real input");
    button_ = Create<TSeSkinButton>(form_.get());
    button_->SetParent(form_.get());
    button_->SetBounds(250, 240, 120, 32);
    button_->SetCaption("Burn");
    button_->SetSkinEngine(engine_.get());
    button_->OnClick = [this](TControl*) {
      ++presses_;
      if (se::InnermostMenu()) menus_open_at_press_ = true;
    };
    // A menu left open would hold the test in its loop for good: past the
    // deadline every menu is closed, and the test fails on what it checks.
    watchdog_.setInterval(100);
    QObject::connect(&watchdog_, &QTimer::timeout, [this] {
      if (deadline_.hasExpired()) se::CancelAllMenus();
    });
    watchdog_.start();
  }
  void TearDown() override {
    se::CancelAllMenus();
    if (QWhatsThis::inWhatsThisMode()) QWhatsThis::leaveWhatsThisMode();
    form_.reset();
    engine_.reset();
  }

  void Show() {
    form_->Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form_.get()));
  }

  // A skinned menu bar: File (New, Open) and Edit (Copy).
  TSeSkinMenuBar* AddBar() {
    auto* bar = Create<TSeSkinMenuBar>(form_.get());
    bar->SetParent(form_.get());
    bar->SetAlign(alTop);
    TSeSkinItem* file = AddChosenItem(bar->Items(), "&File");
    AddChosenItem(file, "&New", &chosen_);
    AddChosenItem(file, "&Open", &chosen_);
    AddChosenItem(AddChosenItem(bar->Items(), "&Edit"), "&Copy", &chosen_);
    bar->SetSkinEngine(engine_.get());
    return bar;
  }

  QPoint BarItem(TSeSkinMenuBar* bar, int index) {
    const TRect r = bar->View()->GetItemRect(bar->Items()->Items(index));
    return bar->mapToGlobal(QPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2));
  }

  // A second real click on the button, with no menu open, presses it once
  // more: nothing of the first click was left holding the mouse.
  void ExpectTheButtonStillTakesClicks(realinput::XDo& xdo) {
    const int before = presses_;
    xdo.Start(ClickAt(AsideMiddle(button_)));
    EXPECT_TRUE(QTest::qWaitFor([&] { return presses_ > before; }, kPatienceMs));
    EXPECT_TRUE(xdo.Finish());
  }

  // The click that landed on the button with a menu open closed every
  // menu, chose no item and pressed the button once, after the menus had
  // gone; the button then takes the next click as usual.
  void ExpectOneClickClosedTheMenusAndPressedTheButton(realinput::XDo& xdo) {
    EXPECT_EQ(se::InnermostMenu(), nullptr);
    EXPECT_FALSE(menus_open_at_press_) << "the button acted while the menu was still open";
    EXPECT_TRUE(chosen_.isEmpty()) << chosen_.join(",").toStdString();
    EXPECT_EQ(presses_, 1);
    ExpectTheButtonStillTakesClicks(xdo);
    EXPECT_EQ(presses_, 2);
  }

  QDeadlineTimer deadline_{20000};
  QTimer watchdog_;
  std::unique_ptr<TSeSkinEngine> engine_;
  std::unique_ptr<TForm> form_;
  TSeSkinButton* button_ = nullptr;
  int presses_ = 0;
  bool menus_open_at_press_ = false;
  QStringList chosen_;
};

}  // namespace

TEST_F(SkinRealInput, OneClickOnAButtonClosesAPopupMenuAndPressesTheButton) {
  Show();
  auto* menu = Create<TSeSkinPopupMenu>(form_.get());
  AddChosenItem(menu->Items(), "&Copy", &chosen_);
  AddChosenItem(menu->Items(), "&Paste", &chosen_);
  menu->SetSkinEngine(engine_.get());
  realinput::XDo xdo;
  bool clicked_with_menu_open = false;
  When(PopupOnScreen, [&] {
    clicked_with_menu_open = true;
    xdo.Start(ClickAt(ScreenMiddle(button_)));
  });
  const QPoint at = form_->mapToGlobal(QPoint(20, 20));
  bool popup_returned = false;
  QTimer::singleShot(0, [&] {
    menu->Popup(at.x(), at.y());
    popup_returned = true;
  });
  EXPECT_TRUE(QTest::qWaitFor([&] { return presses_ > 0; }, kPatienceMs));
  EXPECT_TRUE(xdo.Finish());
  EXPECT_TRUE(clicked_with_menu_open);
  EXPECT_TRUE(popup_returned);
  ExpectOneClickClosedTheMenusAndPressedTheButton(xdo);
}

// The what's-this popup Qt shows for a control, when one is on screen.
QWidget* WhatsThisPopup() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible() && w->inherits("QWhatsThat")) return w;
  return nullptr;
}

TEST_F(SkinRealInput, TheHelpButtonMakesTheNextClickAskTheControlWhatItIs) {
  auto* frame = Create<TSeCustomForm>(form_.get());
  frame->Gravitation()->SetEnabled(false);
  frame->SetMinimizeApplication(false);
  frame->SetBorderIcons(frame->BorderIcons() | kbiHelp);
  button_->setWhatsThis("Writes the compilation to the disc.");
  Show();
  const TRect help = frame->GetBorderIconRect(kbiHelp);
  ASSERT_FALSE(help.IsEmpty());
  realinput::XDo xdo;
  xdo.Start(ClickAt(form_->mapToGlobal(QPoint((help.Left + help.Right) / 2, (help.Top + help.Bottom) / 2))));
  EXPECT_TRUE(QTest::qWaitFor([] { return QWhatsThis::inWhatsThisMode(); }, kPatienceMs));
  EXPECT_TRUE(xdo.Finish());
  ASSERT_TRUE(QWhatsThis::inWhatsThisMode()) << "the help button left the program as it was";

  // Over a control with something to say the pointer is a question mark.
  xdo.Start(realinput::MoveTo(ScreenMiddle(button_)));
  EXPECT_TRUE(xdo.Finish());
  EXPECT_TRUE(QTest::qWaitFor(
      [] {
        const QCursor* cursor = QGuiApplication::overrideCursor();
        return cursor && cursor->shape() == Qt::WhatsThisCursor;
      },
      10000));

  // The click shows what the button is, and does not press it.
  xdo.Start(ClickAt(ScreenMiddle(button_)));
  EXPECT_TRUE(QTest::qWaitFor([] { return WhatsThisPopup() != nullptr; }, kPatienceMs));
  EXPECT_TRUE(xdo.Finish());
  EXPECT_EQ(presses_, 0);
  EXPECT_FALSE(QWhatsThis::inWhatsThisMode());
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);

  // A click aside closes the text; the button then takes clicks as usual.
  xdo.Start(ClickAt(form_->mapToGlobal(QPoint(60, 200))));
  EXPECT_TRUE(QTest::qWaitFor([] { return WhatsThisPopup() == nullptr; }, kPatienceMs));
  EXPECT_TRUE(xdo.Finish());
  ExpectTheButtonStillTakesClicks(xdo);
  EXPECT_EQ(presses_, 1);
}

TEST_F(SkinRealInput, OneClickOnAButtonClosesAMenuBarMenuAndPressesTheButton) {
  TSeSkinMenuBar* bar = AddBar();
  Show();
  realinput::XDo xdo;
  QString open_chain;
  When(PopupOnScreen, [&] {
    open_chain = HotChain();
    xdo.Start(ClickAt(ScreenMiddle(button_)));
  });
  xdo.Start(ClickAt(BarItem(bar, 0)));
  EXPECT_TRUE(QTest::qWaitFor([&] { return presses_ > 0; }, kPatienceMs));
  EXPECT_TRUE(xdo.Finish());
  EXPECT_EQ(open_chain.toStdString(), "File>New");
  ExpectOneClickClosedTheMenusAndPressedTheButton(xdo);
}

TEST_F(SkinRealInput, AClickOnTheOpenMenusBarItemLeavesTheMenuAsItIs) {
  TSeSkinMenuBar* bar = AddBar();
  Show();
  realinput::XDo xdo;
  std::unique_ptr<ReleaseSpy> spy;
  TSeItemView* first_popup = nullptr;
  QString before, after;
  TSeItemView* popup_after = nullptr;
  bool done = false;
  When(PopupOnScreen, [&] {
    first_popup = se::InnermostMenu();
    before = HotChain();
    // Installed now, so it sees the releases ahead of the open menu.
    spy = std::make_unique<ReleaseSpy>();
    xdo.Start(ClickAt(BarItem(bar, 0)));
    When([&] { return spy->count > 0; },
         [&] {
           // Whatever the release set going has run by the next turns.
           QTimer::singleShot(50, [&] {
             after = HotChain();
             popup_after = se::InnermostMenu();
             done = true;
             se::CancelAllMenus();
           });
         });
  });
  xdo.Start(ClickAt(BarItem(bar, 0)));
  EXPECT_TRUE(QTest::qWaitFor([&] { return done; }, kPatienceMs));
  EXPECT_TRUE(xdo.Finish());
  EXPECT_EQ(before.toStdString(), "File>New");
  EXPECT_EQ(after.toStdString(), "File>New");
  // The same popup: the menu neither closed nor dropped again.
  EXPECT_EQ(popup_after, first_popup);
  EXPECT_TRUE(chosen_.isEmpty()) << chosen_.join(",").toStdString();
  EXPECT_EQ(presses_, 0);
}

TEST_F(SkinRealInput, AClickOnAPopupsBorderClosesTheMenusAndReachesNothingBelow) {
  Show();
  auto* menu = Create<TSeSkinPopupMenu>(form_.get());
  AddChosenItem(menu->Items(), "&Copy", &chosen_);
  AddChosenItem(menu->Items(), "&Paste", &chosen_);
  menu->SetSkinEngine(engine_.get());
  // The popup's left border lies over the button.
  const QPoint at = ScreenMiddle(button_) - QPoint(1, 10);
  realinput::XDo xdo;
  bool clicked = false;
  When(PopupOnScreen, [&] {
    QWidget* popup = se::InnermostMenu()->Window();
    const QPoint border = popup->mapToGlobal(QPoint(1, 10));
    clicked =
        QApplication::topLevelAt(border) == popup && button_->rect().contains(button_->mapFromGlobal(border));
    xdo.Start(ClickAt(border));
  });
  bool returned = false;
  QTimer::singleShot(0, [&] {
    menu->Popup(at.x(), at.y());
    returned = true;
  });
  EXPECT_TRUE(QTest::qWaitFor([&] { return returned; }, kPatienceMs));
  EXPECT_TRUE(xdo.Finish());
  EXPECT_TRUE(clicked) << "the border was not over the button";
  // Whatever the click set going has run by now.
  QTest::qWait(100);
  EXPECT_EQ(se::InnermostMenu(), nullptr);
  EXPECT_EQ(presses_, 0);
  EXPECT_TRUE(chosen_.isEmpty()) << chosen_.join(",").toStdString();
}

TEST_F(SkinRealInput, AClickOnTheButtonThatOpenedAPopupMenuClosesItAndClicksTheButtonOnce) {
  Show();
  auto* menu = Create<TSeSkinPopupMenu>(form_.get());
  AddChosenItem(menu->Items(), "&Copy", &chosen_);
  const QPoint at = form_->mapToGlobal(QPoint(20, 20));
  int clicks = 0;
  button_->OnClick = [&](TControl*) {
    ++clicks;
    menu->Popup(at.x(), at.y());
  };
  realinput::XDo xdo;
  bool reopened = false;
  When([&] { return clicks == 1 && PopupOnScreen(); },
       [&] {
         xdo.Start(ClickAt(AsideMiddle(button_)));
         When([&] { return clicks == 2 && PopupOnScreen(); },
              [&] {
                reopened = true;
                se::CancelAllMenus();
              });
       });
  xdo.Start(ClickAt(ScreenMiddle(button_)));
  EXPECT_TRUE(QTest::qWaitFor([&] { return reopened; }, kPatienceMs));
  EXPECT_TRUE(xdo.Finish());
  // One click, one OnClick: the menu it opened closed, and it opened
  // again from the button, as any click on the button would.
  EXPECT_EQ(clicks, 2);
  EXPECT_EQ(se::InnermostMenu(), nullptr);
  EXPECT_TRUE(chosen_.isEmpty()) << chosen_.join(",").toStdString();
}

TEST_F(SkinRealInput, AShortcutKeyChoosesItsItemOnce) {
  TSeSkinMenuBar* bar = AddBar();
  bar->Items()->Items(0)->Items(0)->SetShortCut(ShortCut('N', ssCtrl | ssShift));
  Show();
  realinput::XDo xdo;
  // A click on the form's empty part gives it the keyboard, with a window
  // manager or without one.
  xdo.Start(ClickAt(form_->mapToGlobal(QPoint(60, 160)))
            << QStringLiteral("key") << QStringLiteral("--delay") << QStringLiteral("30")
            << QStringLiteral("ctrl+shift+n"));
  EXPECT_TRUE(QTest::qWaitFor([&] { return !chosen_.isEmpty(); }, kPatienceMs));
  EXPECT_TRUE(xdo.Finish());
  QTest::qWait(200);
  EXPECT_EQ(chosen_.join(",").toStdString(), "New");
  EXPECT_EQ(se::InnermostMenu(), nullptr);
}

TEST_F(SkinRealInput, AQuitWhileABarMenuIsOpenClosesItAndTheProgramsLoopEnds) {
  TSeSkinMenuBar* bar = AddBar();
  Show();
  TApplication app;
  realinput::XDo xdo;
  QString openAtQuit;
  When(PopupOnScreen, [&] {
    openAtQuit = HotChain();
    app.Terminate();
  });
  xdo.Start(ClickAt(BarItem(bar, 0)));
  QEventLoop loop;
  // Should the menu never open, or the quit not end the loop, the loop
  // still ends, and the test says which.
  bool endedByTheBackstop = false;
  QTimer::singleShot(kPatienceMs, &loop, [&] {
    endedByTheBackstop = true;
    app.Terminate();
  });
  app.RunLoop(loop);
  EXPECT_FALSE(endedByTheBackstop) << "the quit waited for the menu, or the menu never opened";
  EXPECT_TRUE(xdo.Finish());
  EXPECT_EQ(openAtQuit.toStdString(), "File>New");
  EXPECT_EQ(se::InnermostMenu(), nullptr);
  EXPECT_TRUE(chosen_.isEmpty()) << chosen_.join(",").toStdString();
  // Nothing of the menu still holds the mouse.
  ExpectTheButtonStillTakesClicks(xdo);
}

namespace {

// The text of the list's current item ("-" for none).
QString Current(TSeCustomListBox* list) {
  const int i = list->ItemIndex();
  return i >= 0 && i < list->Items()->Count() ? list->Items()->Strings(i) : QStringLiteral("-");
}

// The selected items, joined by ",".
QString Selection(TSeCustomListBox* list) {
  QStringList selected;
  for (int i = 0; i < list->Items()->Count(); ++i)
    if (list->GetSelected(i)) selected << list->Items()->Strings(i);
  return selected.join(",");
}

// Where item `index` of `list` shows, on the screen.
QPoint ItemOnScreen(TSeCustomListBox* list, int index) {
  const TRect r = list->ItemRect(index);
  return list->mapToGlobal(QPoint(r.Left + 20, (r.Top + r.Bottom) / 2));
}

// What one drag did, as the source's and the target's events saw it:
// "start:Beta over:Beta drop:Beta end:target".
struct DragLog {
  QStringList steps;
  bool drawn_cursor = false;  // over the target, after it accepted
  void Add(const QString& step) {
    if (steps.isEmpty() || steps.last() != step) steps << step;
  }
  QString Text() const { return steps.join(" "); }
};

// Hooks a source list and a target control to `log`.
void Watch(TSeCustomListBox* source, TDragClient* target, TControl* targetControl, bool accept,
           DragLog& log) {
  auto current = [source] { return Current(source); };
  auto end = [&log, targetControl](const char* what, TControl* to) {
    log.Add(QString::fromLatin1(what) + (to == targetControl ? "target" : to ? "other" : "none"));
  };
  source->OnStartDrag = [&log, current](TControl*) { log.Add("start:" + current()); };
  source->OnEndDrag = [end](TControl*, TControl* to, int, int) { end("end:", to); };
  source->OnStartDock = [&log, current](TControl*) { log.Add("startdock:" + current()); };
  source->OnEndDock = [end](TControl*, TControl* to, int, int) { end("enddock:", to); };
  target->OnDragOver = [&log, source, accept](TControl*, TControl* from, int, int, TDragState state,
                                              bool& ok) {
    if (state == dsDragLeave) return;
    log.Add(from == source ? "over:" + Current(source) : QStringLiteral("over:?"));
    if (state == dsDragMove) {
      const QCursor* cursor = QGuiApplication::overrideCursor();
      log.drawn_cursor = cursor && !cursor->pixmap().isNull();
    }
    ok = accept && from == source;
  };
  target->OnDragDrop = [&log, source](TControl*, TControl* from, int, int) {
    log.Add(from == source ? "drop:" + Current(source) : QStringLiteral("drop:?"));
  };
}

}  // namespace

TEST_F(SkinRealInput, AListItemDraggedWithTheMouseReachesTheControlItIsDroppedOn) {
  auto* source = Create<TSeSkinListBox>(form_.get());
  source->SetParent(form_.get());
  source->SetBounds(20, 40, 150, 150);
  source->SetSkinEngine(engine_.get());
  source->SetItems({"Alpha", "Beta", "Gamma"});
  source->SetDragMode(dmAutomatic);
  auto* skinned = Create<TSeSkinListBox>(form_.get());
  skinned->SetParent(form_.get());
  skinned->SetBounds(220, 40, 150, 150);
  skinned->SetSkinEngine(engine_.get());
  auto* plain = Create<TListBox>(form_.get());
  plain->SetParent(form_.get());
  plain->SetBounds(220, 40, 150, 150);
  Show();
  const struct {
    const char* name;
    TControl* target;
    bool accept;
    TDragKind kind;
    TCursor cursor;
    const char* log;
    bool drawn_cursor;
  } cases[] = {
      {"onto a skinned list that takes it", skinned, true, dkDrag, crDrag,
       "start:Beta over:Beta drop:Beta end:target", false},
      {"onto a class library list, with a drawn cursor", plain, true, dkDrag, crMultiDrag,
       "start:Beta over:Beta drop:Beta end:target", true},
      {"onto a list that refuses it", skinned, false, dkDrag, crDrag, "start:Beta over:Beta end:none", false},
      {"docking onto a list that is no dock site", skinned, true, dkDock, crDrag,
       "startdock:Beta enddock:none", false},
  };
  for (const auto& c : cases) {
    skinned->setVisible(c.target == skinned);
    plain->setVisible(c.target == plain);
    source->SetItemIndex(0);
    source->SetDragKind(c.kind);
    source->SetDragCursor(c.cursor);
    DragLog log;
    Watch(source, dynamic_cast<TDragClient*>(c.target), c.target, c.accept, log);
    realinput::XDo xdo;
    xdo.Start(realinput::DragArgs(ItemOnScreen(source, 1), ScreenMiddle(c.target)));
    EXPECT_TRUE(xdo.Finish()) << c.name;
    EXPECT_TRUE(QTest::qWaitFor([&] { return log.steps.size() > 0 && log.steps.last().startsWith("end"); },
                                kPatienceMs))
        << c.name;
    EXPECT_EQ(log.Text().toStdString(), c.log) << c.name;
    EXPECT_EQ(log.drawn_cursor, c.drawn_cursor) << c.name;
    EXPECT_FALSE(source->Dragging()) << c.name;
    EXPECT_EQ(Current(source).toStdString(), "Beta") << c.name;
  }
}

TEST_F(SkinRealInput, DraggingASelectedItemOfAMultiSelectListKeepsTheSelection) {
  auto* source = Create<TSeSkinListBox>(form_.get());
  source->SetParent(form_.get());
  source->SetBounds(20, 40, 150, 150);
  source->SetSkinEngine(engine_.get());
  source->SetItems({"Alpha", "Beta", "Gamma", "Delta"});
  source->SetMultiSelect(true);
  source->SetDragMode(dmAutomatic);
  auto* target = Create<TSeSkinListBox>(form_.get());
  target->SetParent(form_.get());
  target->SetBounds(220, 40, 150, 150);
  target->SetSkinEngine(engine_.get());
  Show();
  source->SetSelected(0, true);
  source->SetSelected(2, true);
  QStringList seen;
  target->OnDragOver = [&](TControl*, TControl* from, int, int, TDragState, bool& ok) {
    ok = from == source;
  };
  target->OnDragDrop = [&](TControl*, TControl* from, int, int) {
    if (from == source) seen << Selection(source);
  };
  int clicks = 0;
  source->OnClick = [&](TControl*) { ++clicks; };
  bool ended = false;
  source->OnEndDrag = [&](TControl*, TControl* to, int, int) { ended = to == target; };
  realinput::XDo xdo;
  xdo.Start(realinput::DragArgs(ItemOnScreen(source, 2), ScreenMiddle(target)));
  EXPECT_TRUE(xdo.Finish());
  EXPECT_TRUE(QTest::qWaitFor([&] { return ended; }, kPatienceMs));
  EXPECT_EQ(seen.join("|").toStdString(), "Alpha,Gamma");
  EXPECT_EQ(Selection(source).toStdString(), "Alpha,Gamma");
  EXPECT_EQ(clicks, 0);
}

// A window manager changes where a click lands first (frames, focus,
// passive grabs): the child runs with one and without.
TEST(SkinRealInputXvfb, UnderXvfbWithAndWithoutAWindowManager) {
  if (qEnvironmentVariableIsSet(kChildVariable)) GTEST_SKIP();
  for (const char* tool : {"xdotool", "openbox", "xprop"})
    if (QStandardPaths::findExecutable(tool).isEmpty()) GTEST_SKIP() << tool << " is not installed";
  for (const char* manager : {"none", "openbox"}) {
    const ChildRun child =
        RunUnderXvfb("SkinRealInput.*", {{kChildVariable, "1"}}, kXvfbChildLimitMs, manager);
    if (!child.ran) GTEST_SKIP() << "xvfb-run is not installed: the X11 run did not happen";
    EXPECT_TRUE(ChildPassed(child)) << manager;
  }
}
