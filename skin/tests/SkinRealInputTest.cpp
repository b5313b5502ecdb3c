// Skinned controls driven by real X input on an X server of their own
// (Xvfb): a click outside open menus closes them and presses what it
// landed on, in one click; a click on the open menu's bar item leaves the
// menu as it is. The tests run in a child of this program under Xvfb.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <memory>
#include <string>

#include "platform/gui/Forms.h"
#include "platform/gui/testmain/XvfbChild.h"
#include "skin/se_binding_buttons.h"
#include "skin/se_engine.h"
#include "skin/se_menus.h"
#include "skin/se_objectclasses.h"
#include "skin/se_objectclasses2.h"
#include "skin/se_skinmenus.h"
#include "skin/tests/RealInput.h"

namespace {

constexpr const char* kChildVariable = "BURNER_REAL_INPUT_CHILD";

using realinput::ClickAt;
using realinput::When;

TSeSkinItem* Add(TSeCustomItem* parent, const QString& caption, QStringList* chosen = nullptr) {
  auto* item = new TSeSkinItem(nullptr);
  item->SetCaption(caption);
  if (chosen) item->OnClick = [chosen, caption](TComponent*) { chosen->append(StripHotkey(caption)); };
  parent->Add(item);
  return item;
}

// "File>New" for the hot items of the open levels.
QString Chain() {
  QStringList parts;
  for (TSeItemView* v = se::InnermostMenu(); v; v = v->ParentView())
    parts.prepend(v->HotItem() ? StripHotkey(v->HotItem()->Caption()) : QStringLiteral("-"));
  return parts.join(">");
}

// A menu level shown in a popup window that the X server has put on
// screen, so a click at its place would land on it.
bool PopupOnScreen() {
  TSeItemView* view = se::InnermostMenu();
  if (!view || !view->Window() || view->IsMenuBar()) return false;
  QWindow* window = view->Window()->windowHandle();
  return window && window->isExposed();
}

QPoint Middle(QWidget* widget) { return widget->mapToGlobal(widget->rect().center()); }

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
    engine_->Source().LoadFromSourceFile(std::string(BURNER_SOURCE_DIR) + "/resources/skins/devoir/skin.txt");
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
    TSeSkinItem* file = Add(bar->Items(), "&File");
    Add(file, "&New", &chosen_);
    Add(file, "&Open", &chosen_);
    Add(Add(bar->Items(), "&Edit"), "&Copy", &chosen_);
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
    xdo.Start(ClickAt(Middle(button_)));
    EXPECT_TRUE(QTest::qWaitFor([&] { return presses_ > before; }, 10000));
    EXPECT_TRUE(xdo.Finish());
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
  Add(menu->Items(), "&Copy", &chosen_);
  Add(menu->Items(), "&Paste", &chosen_);
  menu->SetSkinEngine(engine_.get());
  realinput::XDo xdo;
  bool clicked_with_menu_open = false;
  When(PopupOnScreen, [&] {
    clicked_with_menu_open = true;
    xdo.Start(ClickAt(Middle(button_)));
  });
  const QPoint at = form_->mapToGlobal(QPoint(20, 20));
  bool popup_returned = false;
  QTimer::singleShot(0, [&] {
    menu->Popup(at.x(), at.y());
    popup_returned = true;
  });
  EXPECT_TRUE(QTest::qWaitFor([&] { return presses_ > 0; }, 10000));
  EXPECT_TRUE(xdo.Finish());
  EXPECT_TRUE(clicked_with_menu_open);
  EXPECT_TRUE(popup_returned);
  EXPECT_EQ(se::InnermostMenu(), nullptr);
  EXPECT_FALSE(menus_open_at_press_) << "the button acted while the menu was still open";
  EXPECT_TRUE(chosen_.isEmpty()) << chosen_.join(",").toStdString();
  EXPECT_EQ(presses_, 1);
  ExpectTheButtonStillTakesClicks(xdo);
  EXPECT_EQ(presses_, 2);
}

TEST_F(SkinRealInput, OneClickOnAButtonClosesAMenuBarMenuAndPressesTheButton) {
  TSeSkinMenuBar* bar = AddBar();
  Show();
  realinput::XDo xdo;
  QString open_chain;
  When(PopupOnScreen, [&] {
    open_chain = Chain();
    xdo.Start(ClickAt(Middle(button_)));
  });
  xdo.Start(ClickAt(BarItem(bar, 0)));
  EXPECT_TRUE(QTest::qWaitFor([&] { return presses_ > 0; }, 10000));
  EXPECT_TRUE(xdo.Finish());
  EXPECT_EQ(open_chain.toStdString(), "File>New");
  EXPECT_EQ(se::InnermostMenu(), nullptr);
  EXPECT_FALSE(menus_open_at_press_) << "the button acted while the menu was still open";
  EXPECT_TRUE(chosen_.isEmpty()) << chosen_.join(",").toStdString();
  EXPECT_EQ(presses_, 1);
  ExpectTheButtonStillTakesClicks(xdo);
  EXPECT_EQ(presses_, 2);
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
    before = Chain();
    // Installed now, so it sees the releases ahead of the open menu.
    spy = std::make_unique<ReleaseSpy>();
    xdo.Start(ClickAt(BarItem(bar, 0)));
    When([&] { return spy->count > 0; },
         [&] {
           // Whatever the release set going has run by the next turns.
           QTimer::singleShot(50, [&] {
             after = Chain();
             popup_after = se::InnermostMenu();
             done = true;
             se::CancelAllMenus();
           });
         });
  });
  xdo.Start(ClickAt(BarItem(bar, 0)));
  EXPECT_TRUE(QTest::qWaitFor([&] { return done; }, 10000));
  EXPECT_TRUE(xdo.Finish());
  EXPECT_EQ(before.toStdString(), "File>New");
  EXPECT_EQ(after.toStdString(), "File>New");
  // The same popup: the menu neither closed nor dropped again.
  EXPECT_EQ(popup_after, first_popup);
  EXPECT_TRUE(chosen_.isEmpty()) << chosen_.join(",").toStdString();
  EXPECT_EQ(presses_, 0);
}

TEST(SkinRealInputXvfb, UnderXvfb) {
  if (qEnvironmentVariableIsSet(kChildVariable)) GTEST_SKIP();
  if (QStandardPaths::findExecutable("xdotool").isEmpty()) GTEST_SKIP() << "xdotool is not installed";
  const XvfbChild child = RunUnderXvfb("SkinRealInput.*", {{kChildVariable, "1"}}, 180000);
  if (!child.ran) GTEST_SKIP() << "xvfb-run is not installed: the X11 run did not happen";
  EXPECT_EQ(child.exit_code, 0) << child.log.toStdString();
  EXPECT_TRUE(child.log.contains("[  PASSED  ]")) << child.log.toStdString();
  EXPECT_FALSE(child.log.contains("[  SKIPPED ]")) << child.log.toStdString();
}
