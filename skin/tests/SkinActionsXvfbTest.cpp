// Actions under a real X server with real input: a change of an action
// shows on the skinned menu bar, push button and speed button linked to
// it (each looks as a control given those values directly does), and real
// clicks (XTest, through xdotool) on each of them, a menu choice and the
// action's shortcut run the action.

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QTimer>
#include <functional>
#include <memory>
#include <vector>

#include "platform/gui/Actions.h"
#include "platform/gui/Forms.h"
#include "platform/gui/ImgList.h"
#include "platform/gui/testmain/ChildRun.h"
#include "platform/gui/testmain/Patience.h"
#include "skin/se_binding_buttons.h"
#include "skin/se_engine.h"
#include "skin/se_objectclasses.h"
#include "skin/se_objectclasses2.h"
#include "skin/se_skinmenus.h"
#include "TestPaths.h"

namespace {

constexpr const char* kChildVariable = "BURNER_ACTIONS_CHILD";

std::string SkinSourcePath(const char* name) {
  return std::string(BurnerSourceDir()) + "/resources/skins/" + name + "/skin.txt";
}

// Runs the event loop (blocking between events, as the program does)
// until `done` holds or `ms` have passed; `tick` runs every 20 ms meanwhile,
// also inside menu loops that a click enters.
bool RunUntil(const std::function<bool()>& done, int ms, const std::function<void()>& tick = {}) {
  QElapsedTimer clock;
  clock.start();
  QEventLoop loop;
  QTimer timer;
  timer.setInterval(20);
  QObject::connect(&timer, &QTimer::timeout, [&] {
    if (done() || clock.elapsed() > ms) loop.quit();
    if (tick) tick();
  });
  timer.start();
  if (!done()) loop.exec();
  return done();
}

// xdotool's input goes through XTest: the X server makes the events. A
// run goes on while the test runs its event loop; the test's XdoRuns
// waits for its runs and frees them when it ends.
class XdoRuns {
 public:
  XdoRuns() { current_ = this; }
  ~XdoRuns() {
    for (const std::unique_ptr<QProcess>& run : runs_) run->waitForFinished(5000);
    current_ = nullptr;
  }
  static void Start(const QStringList& arguments) {
    current_->runs_.push_back(std::make_unique<QProcess>());
    current_->runs_.back()->start("xdotool", arguments);
  }

 private:
  static inline XdoRuns* current_ = nullptr;
  std::vector<std::unique_ptr<QProcess>> runs_;
};
void Xdo(const QStringList& arguments) { XdoRuns::Start(arguments); }
void ClickAt(QPoint screen) {
  Xdo({"mousemove", "--sync", QString::number(screen.x()), QString::number(screen.y()), "click", "1"});
}
QPoint GlobalMiddle(QWidget* widget) { return widget->mapToGlobal(widget->rect().center()); }
QPoint ItemMiddle(TSeItemView* view, TSeCustomItem* item) {
  const TRect r = view->GetItemRect(item);
  return view->Window()->mapToGlobal(QPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2));
}

// What the X server shows of a widget.
QImage GrabOnScreen(QWidget* widget) {
  const QPoint at = widget->mapToGlobal(QPoint(0, 0));
  return QGuiApplication::primaryScreen()
      ->grabWindow(0, at.x(), at.y(), widget->width(), widget->height())
      .toImage()
      .convertToFormat(QImage::Format_RGB32);
}

// The same controls twice: the upper row linked to the action, the lower
// one given the values directly, to show what the linked ones must look
// like.
struct Row {
  TSeSkinMenuBar* bar = nullptr;
  TSeSkinItem* file = nullptr;     // holds `choice`
  TSeSkinItem* choice = nullptr;   // in the File menu
  TSeSkinItem* barItem = nullptr;  // a leaf on the bar
  TSeSkinButton* button = nullptr;
  TSeSkinSpeedButton* speed = nullptr;
};

TSeSkinItem* AddItem(TSeCustomItem* parent, const QString& caption) {
  auto* item = new TSeSkinItem(nullptr);
  item->SetCaption(caption);
  parent->Add(item);
  return item;
}

Row MakeRow(TForm* form, TSeSkinEngine* engine, int top) {
  Row row;
  row.bar = Create<TSeSkinMenuBar>(form);
  row.bar->SetParent(form);
  row.bar->SetBounds(0, top, 300, 22);
  row.file = AddItem(row.bar->Items(), "&File");
  row.choice = AddItem(row.file, "&Burn");
  row.barItem = AddItem(row.bar->Items(), "&Burn");
  row.bar->SetSkinEngine(engine);
  row.button = Create<TSeSkinButton>(form);
  row.button->SetParent(form);
  row.button->SetBounds(10, top + 40, 100, 28);
  row.button->SetSkinEngine(engine);
  row.speed = Create<TSeSkinSpeedButton>(form);
  row.speed->SetParent(form);
  row.speed->SetBounds(130, top + 40, 80, 28);
  row.speed->SetSkinEngine(engine);
  return row;
}

void LinkRow(const Row& row, TAction* action) {
  row.choice->SetAction(action);
  row.barItem->SetAction(action);
  row.button->SetAction(action);
  row.speed->SetAction(action);
}

// A square of `color` on white (a glyph's bottom-left colour is its
// transparent one).
TBitmap Square(TColor color) {
  TBitmap image;
  image.SetSize(16, 16);
  image.Canvas().Brush().SetColor(clWhite);
  image.Canvas().FillRect(Rect(0, 0, 16, 16));
  image.Canvas().Brush().SetColor(color);
  image.Canvas().FillRect(Rect(3, 3, 13, 13));
  return image;
}

// What an action gives, given directly: caption, enablement and image.
void ShowDirectly(const Row& row, const QString& caption, bool enabled, const TBitmap& glyph) {
  row.button->SetGlyph(glyph);
  row.speed->SetGlyph(glyph);
  for (TSeCustomItem* item : {row.choice, row.barItem}) {
    item->SetCaption(caption);
    item->SetEnabled(enabled);
  }
  for (TControl* control : std::initializer_list<TControl*>{row.button, row.speed}) {
    control->SetCaption(caption);
    control->SetEnabled(enabled);
  }
}

TEST(SkinActionsXvfb, Child) {
  if (!qEnvironmentVariableIsSet(kChildVariable)) GTEST_SKIP() << "runs only under RealInputRunsTheAction";
  ASSERT_EQ(QGuiApplication::platformName(), "xcb");
  ASSERT_FALSE(QStandardPaths::findExecutable("xdotool").isEmpty());
  const XdoRuns xdoRuns;
  RegisterSkinObjectClasses();
  RegisterSkinObjectClasses2();
  auto engine = CreateUnique<TSeSkinEngine>();
  engine->Source().LoadFromSourceFile(SkinSourcePath("devoir"));

  auto form = CreateUnique<TForm>();
  form->SetBounds(60, 60, 320, 200);
  auto* list = Create<TActionList>(form.get());
  auto* images = Create<TImageList>(form.get());
  const TBitmap red = Square(RGB(200, 0, 0)), blue = Square(RGB(0, 0, 200));
  images->Add(red);
  images->Add(blue);
  list->SetImages(images);
  auto* action = Create<TAction>(nullptr);
  list->AddAction(action);
  action->SetImageIndex(0);
  action->SetCaption("&Burn");
  action->SetShortCut(ShortCut('B', ssCtrl));
  std::vector<TComponent*> ranFor;
  action->SetOnExecute([&](TComponent*) { ranFor.push_back(action->ActionComponent()); });
  int updates = 0;
  action->OnUpdate = [&](TComponent*) { ++updates; };

  const Row linked = MakeRow(form.get(), engine.get(), 0);
  const Row shown = MakeRow(form.get(), engine.get(), 100);
  LinkRow(linked, action);
  ShowDirectly(shown, "&Burn", true, red);
  form->Show();
  // Nothing hot: the pointer rests away from the form.
  Xdo({"mousemove", "--sync", "900", "700"});
  ASSERT_TRUE(RunUntil([&] { return form->isVisible() && !GrabOnScreen(linked.button).isNull(); }, kPatienceMs));
  // The list updates its action while the program waits for events.
  EXPECT_TRUE(RunUntil([&] { return updates > 0; }, kPatienceMs));

  // A change of the action shows on every linked control as the same
  // values given directly do, once the X server shows what they painted.
  const auto buttonsAlike = [&] {
    return GrabOnScreen(linked.button) == GrabOnScreen(shown.button) &&
           GrabOnScreen(linked.speed) == GrabOnScreen(shown.speed);
  };
  const auto rowsAlike = [&] { return GrabOnScreen(linked.bar) == GrabOnScreen(shown.bar) && buttonsAlike(); };
  RunUntil(buttonsAlike, kPatienceMs);
  EXPECT_EQ(GrabOnScreen(linked.button), GrabOnScreen(shown.button));
  EXPECT_EQ(GrabOnScreen(linked.speed), GrabOnScreen(shown.speed));
  const QImage barBefore = GrabOnScreen(linked.bar), buttonBefore = GrabOnScreen(linked.button),
               speedBefore = GrabOnScreen(linked.speed);
  action->SetCaption("&Erase");
  action->SetEnabled(false);
  action->SetImageIndex(1);
  ShowDirectly(shown, "&Erase", false, blue);
  RunUntil(
      [&] {
        return GrabOnScreen(linked.bar) != barBefore && GrabOnScreen(linked.button) != buttonBefore &&
               GrabOnScreen(linked.speed) != speedBefore && rowsAlike();
      },
      kPatienceMs);
  EXPECT_NE(GrabOnScreen(linked.bar), barBefore);
  EXPECT_NE(GrabOnScreen(linked.button), buttonBefore);
  EXPECT_NE(GrabOnScreen(linked.speed), speedBefore);
  EXPECT_EQ(GrabOnScreen(linked.bar), GrabOnScreen(shown.bar));
  EXPECT_EQ(GrabOnScreen(linked.button), GrabOnScreen(shown.button));
  EXPECT_EQ(GrabOnScreen(linked.speed), GrabOnScreen(shown.speed));
  EXPECT_EQ(linked.choice->Caption(), "&Erase");
  EXPECT_FALSE(linked.choice->Enabled());

  action->SetEnabled(true);
  ShowDirectly(shown, "&Erase", true, blue);
  RunUntil(rowsAlike, kPatienceMs);
  EXPECT_EQ(GrabOnScreen(linked.bar), GrabOnScreen(shown.bar));
  EXPECT_EQ(GrabOnScreen(linked.button), GrabOnScreen(shown.button));
  EXPECT_EQ(GrabOnScreen(linked.speed), GrabOnScreen(shown.speed));

  // Real clicks on the push button, the speed button and the bar's item
  // each run the action once, for that control.
  struct Click {
    const char* name;
    QPoint at;
    TComponent* client;
  };
  const Click clicks[] = {
      {"push button", GlobalMiddle(linked.button), linked.button},
      {"speed button", GlobalMiddle(linked.speed), linked.speed},
      {"menu bar item", ItemMiddle(linked.bar->View(), linked.barItem), linked.barItem},
  };
  for (const Click& c : clicks) {
    const std::size_t before = ranFor.size();
    ClickAt(c.at);
    ASSERT_TRUE(RunUntil([&] { return ranFor.size() > before; }, kPatienceMs)) << c.name;
    RunUntil([] { return false; }, 200);
    ASSERT_EQ(ranFor.size(), before + 1) << c.name;
    EXPECT_EQ(ranFor.back(), c.client) << c.name;
  }

  // A menu choice: File opens its menu; a click on the linked item there
  // runs the action once the menu has closed.
  {
    const std::size_t before = ranFor.size();
    bool chosen = false;
    ClickAt(ItemMiddle(linked.bar->View(), linked.file));
    auto chooseInOpenMenu = [&] {
      TSeItemView* open = se::InnermostMenu();
      if (chosen || !open || open->Items() != linked.file || !open->Window() || !open->Window()->isVisible())
        return;
      chosen = true;
      ClickAt(ItemMiddle(open, linked.choice));
    };
    ASSERT_TRUE(RunUntil([&] { return ranFor.size() > before; }, kPatienceMs, chooseInOpenMenu))
        << "menu choice";
    EXPECT_TRUE(chosen);
    EXPECT_EQ(ranFor.back(), linked.choice);
    EXPECT_EQ(se::InnermostMenu(), nullptr);
  }

  // The action's shortcut, typed in the form, runs it through its item.
  {
    const std::size_t before = ranFor.size();
    ClickAt(form->mapToGlobal(QPoint(300, 180)));
    ASSERT_TRUE(RunUntil([&] { return form->isActiveWindow(); }, kPatienceMs))
        << "the form never took the keyboard";
    Xdo({"key", "ctrl+b"});
    ASSERT_TRUE(RunUntil([&] { return ranFor.size() > before; }, kPatienceMs)) << "shortcut";
    EXPECT_EQ(ranFor.back(), linked.choice);
  }
}

TEST(SkinActionsXvfb, RealInputRunsTheAction) {
  if (qEnvironmentVariableIsSet(kChildVariable)) GTEST_SKIP();
  const ChildRun child = RunUnderXvfb("SkinActionsXvfb.Child", {{kChildVariable, "1"}});
  if (!child.ran) GTEST_SKIP() << "xvfb-run is not installed: the X11 run did not happen";
  EXPECT_TRUE(ChildPassed(child));
}

}  // namespace
