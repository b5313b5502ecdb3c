// The menus' remaining rules: which popups open with the show animation;
// a menu bar standing on a control bar; items streamed as a form's child
// components; shortcuts whose menu is rebuilt while they are handled, and
// finding an item by its action's handler; right-to-left text flags; a
// quit or another window's mouse grab while a menu is open; the menu
// bar's actions brought up to date as the program goes idle and a menu's
// items' actions before it drops.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QEventLoop>
#include <QImage>
#include <QTest>
#include <QTimer>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/gui/Actions.h"
#include "platform/gui/Application.h"
#include "platform/gui/DrawText.h"
#include "platform/gui/Forms.h"
#include "platform/gui/StdCtrls.h"
#include "platform/gui/testmain/Patience.h"
#include "skin/se_controlbar.h"
#include "skin/se_engine.h"
#include "skin/se_menubar.h"
#include "skin/se_menus.h"
#include "skin/se_menus_stream.h"
#include "skin/se_objectclasses.h"
#include "skin/se_objectclasses2.h"
#include "skin/se_popupmenu.h"
#include "skin/se_skinmenus.h"
#include "skin/se_skinobject.h"
#include "skin/tests/MenuSteps.h"
#include "TestPaths.h"

namespace {

// Counts, per caption, the animation frames of the popups its children
// open in.
struct AnimatedItem : TSeCustomItem {
  explicit AnimatedItem(std::map<QString, int>* frames) : TSeCustomItem(nullptr), frames_(frames) {}
  TSePopupWindow* CreatePopupWindow(TComponent* owner, TSeItemView* parentView) override {
    TSePopupWindow* window = TSeCustomItem::CreatePopupWindow(owner, parentView);
    const QString caption = StripHotkey(Caption());
    (*frames_)[caption] += 0;
    window->PopupForm()->OnAnimationStep = [frames = frames_, caption](TComponent*, int) {
      ++(*frames)[caption];
    };
    return window;
  }
  std::map<QString, int>* frames_;
};

AnimatedItem* AddAnimated(TSeCustomItem* parent, const QString& caption, std::map<QString, int>* frames) {
  auto* item = new AnimatedItem(frames);
  item->SetCaption(caption);
  parent->Add(item);
  return item;
}

using menusteps::AddItem;
using menusteps::SendKey;

void EnableAnimation(TSePopupMenuOptions& options) {
  TSePopupMenuOptions wanted;
  wanted.Animation()->SetEnabled(true);
  wanted.Animation()->SetTime(50);
  options.Assign(wanted);
}

// The frames each popup showed with, as "File:yes Edit:no".
QString Animated(const std::map<QString, int>& frames) {
  QStringList parts;
  for (const auto& [caption, count] : frames) parts << caption + (count > 0 ? ":yes" : ":no");
  return parts.join(' ');
}

// Runs the event loop the way the program does between events, so that
// it goes idle (blocks) at least once.
void RunIdle(int ms = 30) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

// Every open menu is closed at the latest after `ms`, so that no test can
// hang in a menu loop; `fired` tells whether it had to.
struct MenuWatchdog {
  explicit MenuWatchdog(int ms = 5000) {
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, [this] {
      fired = true;
      se::CancelAllMenus();
    });
    timer.start(ms);
  }
  QTimer timer;
  bool fired = false;
};

}  // namespace

// ---- The show animation ----------------------------------------------------

TEST(MenuAnimation, OnlyTheFirstPopupOfABarMenuAnimates) {
  std::map<QString, int> frames;
  auto form = CreateUnique<TForm>();
  form->SetBounds(150, 120, 400, 300);
  auto* bar = Create<TSeCustomMenuBar>(form.get());
  bar->SetParent(form.get());
  bar->SetAlign(alTop);
  TSePopupMenuOptions options;
  EnableAnimation(options);
  bar->SetPopupMenuOptions(options);
  AddItem(AddAnimated(bar->Items(), "&File", &frames), "&New");
  AnimatedItem* edit = AddAnimated(bar->Items(), "&Edit", &frames);
  AddItem(edit, "&Copy");
  AddItem(AddAnimated(edit, "&More", &frames), "&Alpha");
  form->Show();
  QCoreApplication::processEvents();

  // File drops with the animation; Edit, reached with the keys in the same
  // menu, and its submenu More do not.
  menusteps::Run(
      {[&] { SendKey(form.get(), Qt::Key_Right); }, [] {}, [&] { SendKey(form.get(), Qt::Key_Down); },
       [&] { SendKey(form.get(), Qt::Key_Right); }, [] {}},
      [&] { bar->TrackMenu(QChar('F')); });
  EXPECT_EQ(Animated(frames).toStdString(), "Edit:no File:yes More:no");

  // Entering the menu again animates its first popup again.
  frames.clear();
  menusteps::Run({[] {}}, [&] { bar->TrackMenu(QChar('E')); });
  EXPECT_EQ(Animated(frames).toStdString(), "Edit:yes");

  // Without an animation in the options nothing animates.
  frames.clear();
  bar->SetPopupMenuOptions(TSePopupMenuOptions());
  menusteps::Run({[] {}}, [&] { bar->TrackMenu(QChar('F')); });
  EXPECT_EQ(Animated(frames).toStdString(), "File:no");
}

TEST(MenuAnimation, APopupMenuAnimatesItsFirstPopupAndASystemMenuEveryOne) {
  auto form = CreateUnique<TForm>();
  form->SetBounds(150, 120, 400, 300);
  form->Show();
  QCoreApplication::processEvents();
  const QPoint at = form->mapToGlobal(QPoint(40, 40));

  // A popup menu: its own popup shows the animation, the submenu does not.
  auto* menu = Create<TSeCustomPopupMenu>(form.get());
  TSePopupMenuOptions options;
  EnableAnimation(options);
  menu->SetPopupMenuOptions(options);
  std::map<QString, int> frames;
  AddItem(AddAnimated(menu->Items(), "&Sub", &frames), "&Inner");
  QStringList animatedLevels;
  auto noteLevel = [&] {
    auto* window = dynamic_cast<TSePopupWindow*>(se::InnermostMenu()->Window());
    animatedLevels << (window && window->PopupForm()->Animation()->Enabled() ? "yes" : "no");
  };
  menusteps::Run({noteLevel, [&] { SendKey(form.get(), Qt::Key_Return); }, [] {}, noteLevel},
                 [&] { menu->Popup(at.x(), at.y()); });
  EXPECT_EQ(animatedLevels.join(',').toStdString(), "yes,no");
  EXPECT_EQ(Animated(frames).toStdString(), "Sub:no");

  // A tree shown as a frame shows its system menu (no AnimateOnce): every
  // popup animates, each time.
  frames.clear();
  AnimatedItem root(&frames);
  root.SetPopupOptions(menu->PopupMenuOptions());
  AddItem(AddAnimated(&root, "&Move", &frames), "&Left");
  for (int round = 0; round < 2; ++round)
    menusteps::Run({[&] { SendKey(form.get(), Qt::Key_Return); }, [] {}},
                   [&] { root.Popup(nullptr, at.x(), at.y(), TRect{}); });
  EXPECT_GT(frames[QString()], 0) << "the system menu's own popup";
  EXPECT_GT(frames["Move"], 0) << "its submenu";
  root.SetPopupOptions(nullptr);
}

// ---- A menu bar on a control bar -------------------------------------------

TEST(MenuBarOnControlBar, ItemsLookLikeToolButtonsOnTheControlBarsBackground) {
  RegisterSkinObjectClasses();
  RegisterSkinObjectClasses2();
  auto engine = CreateUnique<TSeSkinEngine>();
  engine->Source().LoadFromSourceFile(std::string(BurnerSourceDir()) + "/resources/skins/devoir/skin.txt");
  auto form = CreateUnique<TForm>();
  form->SetBounds(150, 120, 500, 300);
  constexpr TColor kBarGreen = RGB(20, 160, 60);
  auto* controlBar = Create<TSeCustomControlBar>(form.get());
  controlBar->SetParent(form.get());
  controlBar->SetBounds(0, 0, 500, 60);
  controlBar->SetColor(kBarGreen);

  struct Case {
    const char* name;
    bool onControlBar;
  } cases[] = {{"on the control bar", true}, {"on the form", false}};
  for (const Case& c : cases) {
    auto* bar = Create<TSeSkinMenuBar>(form.get());
    bar->SetParent(c.onControlBar ? static_cast<TWinControl*>(controlBar) : form.get());
    bar->SetBounds(20, 100, 300, 24);
    TSeSkinItem* file = new TSeSkinItem(nullptr);
    file->SetCaption("&File");
    bar->Items()->Add(file);
    auto* item = new TSeSkinItem(nullptr);
    item->SetCaption("&New");
    file->Add(item);
    EXPECT_EQ(bar->Items()->ToolbarStyle(), c.onControlBar) << c.name;
    EXPECT_EQ(file->ToolbarStyle(), c.onControlBar) << c.name;
    EXPECT_FALSE(item->ToolbarStyle()) << c.name << ": a popup's items stay menu items";

    // The plain bar: its empty part shows the control bar's colour there,
    // its own elsewhere.
    form->Show();
    QCoreApplication::processEvents();
    // Sized by hand: the control bar's bands decide their controls' size.
    bar->SetAutoSize(false);
    bar->SetBounds(bar->Left(), bar->Top(), 300, 24);
    ASSERT_EQ(bar->Height(), 24) << c.name;
    const QImage plain = bar->grab().toImage();
    const QColor empty = plain.pixelColor(bar->width() - 4, bar->height() / 2);
    EXPECT_EQ(empty == QColor(20, 160, 60), c.onControlBar)
        << c.name << " " << empty.name().toStdString() << " " << bar->width() << "x" << bar->height();

    // Skinned, its items draw the skin's tool-bar item.
    bar->SetSkinEngine(engine.get());
    ASSERT_NE(file->BarItemObject(), nullptr) << c.name;
    EXPECT_EQ(file->BarItemObject()->Name(), c.onControlBar ? "ToolbarItem" : "Item") << c.name;
    delete bar;
  }
}

// ---- Streaming ------------------------------------------------------------

TEST(MenuStreaming, ABarsItemsTravelAsNestedComponentImages) {
  const int registered = se::ItemParentCount();
  auto form = CreateUnique<TForm>();
  auto* bar = Create<TSeSkinMenuBar>(form.get());
  TSeCustomItem* file = AddItem(bar->Items(), "&File");
  TSeCustomItem* open = AddItem(file, "&Open...", nullptr, ShortCut('O', ssCtrl));
  open->SetHint("Opens a compilation");
  TSeCustomItem* recent = AddItem(file, "&Recent");
  recent->SetScrolled(true);
  recent->SetScrollCount(5);
  AddItem(recent, "one.iso")->SetChecked(true);
  AddItem(file, "-")->SetEnabled(false);
  AddItem(bar->Items(), "&Help")->SetVisible(false);
  // An item that shows an action: what the action gives is not written.
  auto action = CreateUnique<TAction>();
  action->SetCaption("&Burn");
  action->SetShortCut(ShortCut('B', ssCtrl));
  TSeCustomItem* burn = AddItem(file, "");
  burn->SetAction(action.get());

  // Through the text form, as a form resource would hold it.
  TSeSkinText text;
  text.objects = se::WriteMenuItems(bar);
  const std::string source = se::SkinTextToString(text);
  EXPECT_NE(source.find("object TSeCustomItem"), std::string::npos) << source;
  EXPECT_EQ(source.find("Burn"), std::string::npos) << "the action's caption is the action's\n" << source;
  const std::vector<TSeComponentTree> images = se::SkinTextFromString(source).objects;

  auto* copy = Create<TSeSkinMenuBar>(form.get());
  ASSERT_NE(se::FindItemParent(copy), nullptr);
  EXPECT_EQ(se::FindItemParent(copy)->name, "TSeSkinMenuBar");
  copy->BeginLoading();
  se::ReadMenuItems(form.get(), copy, images);
  copy->EndLoading();
  ASSERT_EQ(copy->Items()->Count(), 2);
  TSeCustomItem* file2 = copy->Items()->Items(0);
  ASSERT_EQ(file2->Count(), 4);
  EXPECT_EQ(file2->Caption(), "&File");
  EXPECT_EQ(file2->Items(0)->ShortCut(), ShortCut('O', ssCtrl));
  EXPECT_EQ(file2->Items(0)->Hint(), "Opens a compilation");
  EXPECT_TRUE(file2->Items(1)->Scrolled());
  EXPECT_EQ(file2->Items(1)->ScrollCount(), 5);
  EXPECT_TRUE(file2->Items(1)->Items(0)->Checked());
  EXPECT_FALSE(file2->Items(2)->Enabled());
  EXPECT_FALSE(copy->Items()->Items(1)->Visible());
  EXPECT_TRUE(file2->Items(3)->Caption().isEmpty());
  // The parents a form reader sees.
  EXPECT_EQ(file2->GetParentComponent(), copy);
  EXPECT_EQ(file2->Items(1)->Items(0)->GetParentComponent(), file2->Items(1));
  EXPECT_TRUE(file2->HasParent());
  // And the copy writes what the original wrote.
  TSeSkinText again;
  again.objects = se::WriteMenuItems(copy);
  EXPECT_EQ(se::SkinTextToString(again), source);
  form.reset();
  EXPECT_EQ(se::ItemParentCount(), registered);
}

TEST(MenuStreaming, AnItemJoinsWhatItIsGivenAsParent) {
  auto form = CreateUnique<TForm>();
  auto* bar = Create<TSeCustomMenuBar>(form.get());
  auto* menu = Create<TSeSkinPopupMenu>(form.get());
  TSeCustomItem* file = AddItem(bar->Items(), "&File");
  auto* item = new TSeCustomItem(nullptr);
  item->SetCaption("&Item");

  item->SetParentComponent(file);
  EXPECT_EQ(item->Parent(), file);
  // From an item to a popup menu: it leaves the first and joins the
  // menu's root; the skinned menu's class names the skinned item class.
  item->SetParentComponent(menu);
  EXPECT_EQ(file->Count(), 0);
  EXPECT_EQ(item->Parent(), menu->Items());
  EXPECT_EQ(item->GetParentComponent(), menu);
  ASSERT_NE(se::FindItemParent(menu), nullptr);
  EXPECT_EQ(se::FindItemParent(menu)->getItemClass(), "TSeSkinItem");
  ASSERT_NE(se::FindItemParent(bar), nullptr);
  EXPECT_EQ(se::FindItemParent(bar)->getItemClass(), "TSeCustomItem");
  // A component no item parent class knows: the item is left detached.
  item->SetParentComponent(form.get());
  EXPECT_EQ(item->Parent(), nullptr);
  EXPECT_EQ(menu->Items()->Count(), 0);
  std::vector<TComponent*> children;
  bar->GetChildren([&](TComponent* c) { children.push_back(c); });
  EXPECT_EQ(children, std::vector<TComponent*>{file});
  delete item;
}

TEST(MenuStreaming, ADamagedImageLeavesTheMenuAsItWas) {
  auto form = CreateUnique<TForm>();
  auto* menu = Create<TSeCustomPopupMenu>(form.get());
  AddItem(menu->Items(), "&Keep");
  const std::string good =
      "object TSeCustomItem\n  Caption = 'A'\n  object TSeCustomItem\n    Caption = 'B'\n  end\nend\n";
  struct Case {
    const char* name;
    std::string nested;
  } cases[] = {
      {"unknown class", "object TSeNoSuchItem\n  Caption = 'C'\nend\n"},
      {"shortcut out of range", "object TSeCustomItem\n  ShortCut = 70000\nend\n"},
      {"image index below -1", "object TSeCustomItem\n  ImageIndex = -2\nend\n"},
      {"a property items do not have", "object TSeCustomItem\n  Colour = 3\nend\n"},
  };
  for (const Case& c : cases) {
    const auto images = se::SkinTextFromString(good + c.nested).objects;
    EXPECT_THROW(se::ReadMenuItems(form.get(), menu, images), EReadError) << c.name;
    ASSERT_EQ(menu->Items()->Count(), 1) << c.name;
    EXPECT_EQ(menu->Items()->Items(0)->Caption(), "&Keep") << c.name;
  }
  se::ReadMenuItems(form.get(), menu, se::SkinTextFromString(good).objects);
  ASSERT_EQ(menu->Items()->Count(), 2);
  EXPECT_EQ(menu->Items()->Items(1)->Items(0)->Caption(), "B");
}

// ---- Shortcuts ------------------------------------------------------------

TEST(MenuShortcuts, TheClickRunsAfterTheKeyAndFollowsARebuiltMenu) {
  struct Case {
    const char* name;
    // What the File menu's OnBeforeDropDown does to its items.
    std::function<void(TSeCustomItem* root, TSeCustomItem* file, QStringList* clicks)> rebuild;
    bool result;
    QString clicked;
  } cases[] = {
      {"menu unchanged", [](TSeCustomItem*, TSeCustomItem*, QStringList*) {}, true, "Save"},
      {"the item made anew under the same menu",
       [](TSeCustomItem*, TSeCustomItem* file, QStringList* clicks) {
         file->Delete(0);
         AddItem(file, "&Save again", clicks, ShortCut('S', ssCtrl));
       },
       true, "Save again"},
      {"the item takes another shortcut",
       [](TSeCustomItem*, TSeCustomItem* file, QStringList*) {
         file->Items(0)->SetShortCut(ShortCut('T', ssCtrl));
       },
       false, ""},
      {"the shortcut moves to another menu",
       [](TSeCustomItem* root, TSeCustomItem* file, QStringList* clicks) {
         file->Items(0)->SetShortCut(0);
         AddItem(root->Items(1), "&Elsewhere", clicks, ShortCut('S', ssCtrl));
       },
       true, ""},
  };
  for (const Case& c : cases) {
    QStringList clicks;
    TSeCustomItem root;
    TSeCustomItem* file = AddItem(&root, "&File");
    AddItem(file, "&Save", &clicks, ShortCut('S', ssCtrl));
    AddItem(&root, "&Edit");
    int drops = 0;
    file->OnBeforeDropDown = [&](TComponent*) {
      if (++drops == 1) c.rebuild(&root, file, &clicks);
    };
    EXPECT_EQ(root.IsShortCut('S', ssCtrl), c.result) << c.name;
    EXPECT_TRUE(clicks.isEmpty()) << c.name << ": the click waits for the key to be handled";
    QCoreApplication::processEvents();
    EXPECT_EQ(clicks.join(',').toStdString(), c.clicked.toStdString()) << c.name;
    EXPECT_EQ(drops, 1) << c.name;
  }
}

TEST(MenuShortcuts, FindItemByShortCutOrByTheActionsHandler) {
  TSeCustomItem root;
  TSeCustomItem* file = AddItem(&root, "&File");
  TSeCustomItem* save = AddItem(file, "&Save", nullptr, ShortCut('S', ssCtrl));
  TSeCustomItem* own = AddItem(file, "&Own");
  own->OnClick = [](TComponent*) {};
  auto action = CreateUnique<TAction>();
  action->SetOnExecute([](TComponent*) {});
  TSeCustomItem* linked = AddItem(file, "");
  linked->SetAction(action.get());
  const std::uint64_t code = action->ExecuteHandler().code;
  ASSERT_NE(code, 0u);
  EXPECT_EQ(root.FindItem(ShortCut('S', ssCtrl), TSeCustomItem::fkShortCut), save);
  EXPECT_EQ(root.FindItem(code, TSeCustomItem::fkClickCode), linked);
  // A handler of the item's own has no code to be found by, and 0 finds
  // nothing.
  EXPECT_EQ(root.FindItem(UINT64_MAX, TSeCustomItem::fkClickCode), nullptr);
  EXPECT_EQ(root.FindItem(0, TSeCustomItem::fkShortCut), nullptr);
  // A new OnExecute is another handler: the item now holds that one.
  action->SetOnExecute([](TComponent*) {});
  EXPECT_EQ(root.FindItem(code, TSeCustomItem::fkClickCode), nullptr);
  EXPECT_EQ(root.FindItem(action->ExecuteHandler().code, TSeCustomItem::fkClickCode), linked);
}

TEST(MenuBiDi, TextFlagsTurnOnlyForRightToLeftUnderAMiddleEastLocale) {
  struct Case {
    bool middleEast;
    int mode;
    unsigned in, out;
  } cases[] = {
      {false, bdRightToLeft, DT_LEFT, DT_LEFT},
      {true, bdLeftToRight, DT_LEFT, DT_LEFT},
      {true, bdRightToLeft, DT_LEFT, DT_RIGHT | DT_RTLREADING},
      {true, bdRightToLeft, DT_RIGHT, DT_LEFT | DT_RTLREADING},
      {true, bdRightToLeft, DT_CENTER, DT_CENTER | DT_RTLREADING},
      {true, bdRightToLeftReadingOnly, DT_LEFT, DT_LEFT | DT_RTLREADING},
      {true, bdRightToLeftNoAlign, DT_CENTER, DT_CENTER | DT_RTLREADING},
  };
  TSeCustomItem root;
  TSeCustomItem* file = AddItem(&root, "&File");
  TSeCustomItem* deep = AddItem(file, "&Deep");
  for (const Case& c : cases) {
    se::SetMenuMiddleEastLocale(c.middleEast);
    root.SetBiDiModeAll(c.mode);
    EXPECT_EQ(file->DrawTextBiDiModeFlags(c.in), c.out) << c.middleEast << " " << c.mode << " " << c.in;
  }
  se::SetMenuMiddleEastLocale(false);
  EXPECT_EQ(deep->BiDiMode(), bdLeftToRight) << "only the direct children take the mode";

  // A popup menu hands its mode to its items when loaded.
  auto menu = CreateUnique<TSeCustomPopupMenu>();
  TSeCustomItem* item = AddItem(menu->Items(), "&Item");
  menu->SetBiDiMode(bdRightToLeft);
  menu->BeginLoading();
  menu->EndLoading();
  EXPECT_EQ(item->BiDiMode(), bdRightToLeft);
}

// ---- A quit or another window's grab while a menu is open -----------------

TEST(MenuLoopEnds, AQuitClosesTheMenusAndStillEndsTheApplicationsLoop) {
  TApplication app;
  auto form = CreateUnique<TForm>();
  form->SetBounds(150, 120, 400, 300);
  auto* bar = Create<TSeCustomMenuBar>(form.get());
  bar->SetParent(form.get());
  bar->SetAlign(alTop);
  QStringList clicks;
  AddItem(AddItem(AddItem(bar->Items(), "&File"), "&More"), "&Deep", &clicks);
  form->Show();
  QCoreApplication::processEvents();

  MenuWatchdog watchdog;
  QString openAtQuit;
  bool barLoopReturned = false;
  // The bar's menu and a submenu are open when the program quits.
  QTimer::singleShot(0, [&] {
    menusteps::Run({[&] { SendKey(form.get(), Qt::Key_Right); }, [] {},
                    [&] {
                      openAtQuit = menusteps::HotChain();
                      app.Terminate();
                    }},
                   [&] {
                     bar->TrackMenu(QChar('F'));
                     barLoopReturned = true;
                   });
  });
  QEventLoop loop;
  app.RunLoop(loop);
  EXPECT_FALSE(watchdog.fired) << "the quit did not end the menus";
  EXPECT_TRUE(barLoopReturned);
  EXPECT_EQ(openAtQuit.toStdString(), "File>More>Deep");
  EXPECT_EQ(se::InnermostMenu(), nullptr);
  EXPECT_TRUE(app.Terminated());
  EXPECT_TRUE(clicks.isEmpty());
}

TEST(MenuLoopEnds, AnotherWindowTakingTheMouseClosesTheMenus) {
  auto form = CreateUnique<TForm>();
  form->SetBounds(150, 120, 400, 300);
  auto* button = Create<TButton>(form.get());
  button->SetParent(form.get());
  button->SetBounds(200, 200, 80, 25);
  auto* menu = Create<TSeCustomPopupMenu>(form.get());
  QStringList clicks;
  AddItem(menu->Items(), "&Copy", &clicks);
  form->Show();
  QCoreApplication::processEvents();
  const QPoint at = form->mapToGlobal(QPoint(20, 20));

  // Only the menus' own watch on the grab closes them: the watchdog ends
  // them otherwise, and says so.
  MenuWatchdog watchdog(kPatienceMs);
  QWidget* grabberWhileOpen = nullptr;
  bool grabbed = false;
  QTimer::singleShot(50, [&] {
    if (!se::InnermostMenu()) return;
    grabberWhileOpen = QWidget::mouseGrabber();
    // No event follows: the menus notice by themselves.
    button->grabMouse();
    grabbed = true;
  });
  menu->Popup(at.x(), at.y());
  EXPECT_NE(grabberWhileOpen, nullptr) << "the menu held the mouse";
  EXPECT_TRUE(grabbed) << "the menu closed before another window took the mouse";
  EXPECT_FALSE(watchdog.fired) << "the menus did not notice that another window took the mouse";
  EXPECT_EQ(QWidget::mouseGrabber(), button) << "the closing menus left the new grab alone";
  button->releaseMouse();
  EXPECT_TRUE(clicks.isEmpty());
}

// ---- Actions ---------------------------------------------------------------

TEST(MenuActions, TheBarUpdatesItsActionsWhenIdleAndAMenuItsItemsBeforeItDrops) {
  auto form = CreateUnique<TForm>();
  form->SetBounds(150, 120, 400, 300);
  auto* bar = Create<TSeCustomMenuBar>(form.get());
  bar->SetParent(form.get());
  bar->SetAlign(alTop);
  // Two actions in no action list: only their clients update them.
  bool canBurn = false;
  auto burn = CreateUnique<TAction>();
  burn->SetCaption("&Burn");
  burn->OnUpdate = [&](TComponent*) { burn->SetEnabled(canBurn); };
  bool canErase = false;
  auto erase = CreateUnique<TAction>();
  erase->SetCaption("&Erase");
  erase->OnUpdate = [&](TComponent*) { erase->SetEnabled(canErase); };
  TSeCustomItem* top = AddItem(bar->Items(), "");
  top->SetAction(burn.get());
  TSeCustomItem* disc = AddItem(bar->Items(), "&Disc");
  TSeCustomItem* inner = AddItem(disc, "");
  inner->SetAction(erase.get());
  form->Show();
  QCoreApplication::processEvents();

  RunIdle();
  EXPECT_FALSE(top->Enabled());
  canBurn = true;
  RunIdle();
  EXPECT_TRUE(top->Enabled()) << "the bar's item follows its action as the program goes idle";

  // The Disc menu's entry is brought up to date as the menu drops.
  canErase = true;
  bool enabledWhenShown = false;
  menusteps::Run({[&] { enabledWhenShown = inner->Enabled(); }}, [&] { bar->TrackMenu(QChar('D')); });
  EXPECT_TRUE(enabledWhenShown);

  // A hidden bar is left alone.
  bar->Hide();
  canBurn = false;
  RunIdle();
  EXPECT_TRUE(top->Enabled());
}
