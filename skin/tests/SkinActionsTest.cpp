// Actions on the skin's menu items, push buttons and speed buttons: what
// each takes from its action and keeps following, when its link counts a
// property as the action's, and what its click, menu choice or shortcut
// runs.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <functional>
#include <memory>
#include <vector>

#include "platform/gui/Actions.h"
#include "platform/gui/Forms.h"
#include "platform/gui/ImgList.h"
#include "skin/se_binding_buttons.h"
#include "skin/se_menus_actions.h"
#include "skin/se_skinmenus.h"
#include "platform/gui/testmain/PrintQString.h"

namespace {

constexpr TColor kRed = RGB(200, 0, 0);
constexpr TColor kBlue = RGB(0, 0, 200);
constexpr TColor kGreen = RGB(0, 200, 0);

// Reaches the protected hooks the tests drive.
struct TestItem : TSeSkinItem {
  using TSeSkinItem::TSeSkinItem;
};
struct TestButton : TSeSkinButton {
  using TControl::ActionLink;
  using TSeSkinButton::TSeSkinButton;
};
struct TestSpeedButton : TSeSkinSpeedButton {
  using TControl::ActionLink;
  using TSeSkinSpeedButton::TSeSkinSpeedButton;
};

// A form with an action in a list with two 16 x 16 images (red, blue); the
// action's execute reports the client it ran for.
struct Scene {
  std::unique_ptr<TForm> form = CreateUnique<TForm>();
  TActionList* list = Create<TActionList>(form.get());
  TImageList* images = Create<TImageList>(form.get());
  TAction* action = Create<TAction>(nullptr);
  std::vector<TComponent*> ranFor;

  Scene() {
    for (TColor color : {kRed, kBlue}) {
      TBitmap image;
      image.SetSize(16, 16);
      image.Canvas().Brush().SetColor(color);
      image.Canvas().FillRect(Rect(0, 0, 16, 16));
      images->Add(image);
    }
    list->SetImages(images);
    list->AddAction(action);
    action->SetCaption("&Burn");
    action->SetHint("Writes the disc");
    action->SetShortCut(ShortCut('B', ssCtrl));
    action->SetOnExecute([this](TComponent*) { ranFor.push_back(action->ActionComponent()); });
  }
  // A root item with one child linked to the action.
  std::unique_ptr<TSeCustomItem> root = std::make_unique<TSeCustomItem>(nullptr);
  TestItem* Item() {
    auto* item = new TestItem(nullptr);
    root->Add(item);
    item->SetAction(action);
    return item;
  }
  TestButton* Button() {
    auto* b = Create<TestButton>(form.get());
    b->SetParent(form.get());
    b->SetAction(action);
    return b;
  }
  TestSpeedButton* Speed() {
    auto* b = Create<TestSpeedButton>(form.get());
    b->SetParent(form.get());
    b->SetAction(action);
    return b;
  }
};

TColor GlyphMiddle(const TBitmap* glyph) { return const_cast<TBitmap*>(glyph)->Canvas().Pixel(8, 8); }

TEST(SkinActions, AMenuItemShowsItsActionAndFollowsEveryChange) {
  Scene s;
  TestItem* item = s.Item();
  EXPECT_EQ(item->Caption(), "&Burn");
  EXPECT_EQ(item->Hint(), "Writes the disc");
  EXPECT_EQ(item->ShortCut(), ShortCut('B', ssCtrl));
  int relayouts = 0;
  s.root->OnChange = [&](TSeCustomItem*) { ++relayouts; };

  struct Case {
    const char* name;
    std::function<void(TAction&)> change;
    std::function<bool(const TSeCustomItem&)> shows;
    int relayouts;  // what the menu bar hears (the look or the size changed)
  };
  const Case cases[] = {
      {"caption", [](TAction& a) { a.SetCaption("&Erase"); }, [](auto& i) { return i.Caption() == "&Erase"; },
       1},
      {"checked", [](TAction& a) { a.SetChecked(true); }, [](auto& i) { return i.Checked(); }, 1},
      {"enabled", [](TAction& a) { a.SetEnabled(false); }, [](auto& i) { return !i.Enabled(); }, 1},
      {"help context", [](TAction& a) { a.SetHelpContext(42); },
       [](auto& i) { return i.HelpContext() == 42; }, 0},
      {"hint", [](TAction& a) { a.SetHint("Blanks it"); }, [](auto& i) { return i.Hint() == "Blanks it"; },
       0},
      {"image index", [](TAction& a) { a.SetImageIndex(1); }, [](auto& i) { return i.ImageIndex() == 1; }, 0},
      {"shortcut", [](TAction& a) { a.SetShortCut(ShortCut('E', ssCtrl)); },
       [](auto& i) { return i.ShortCut() == ShortCut('E', ssCtrl); }, 0},
      {"visible", [](TAction& a) { a.SetVisible(false); }, [](auto& i) { return !i.Visible(); }, 1},
  };
  for (const Case& c : cases) {
    relayouts = 0;
    c.change(*s.action);
    EXPECT_TRUE(c.shows(*item)) << c.name;
    EXPECT_EQ(relayouts, c.relayouts) << c.name;
  }
}

TEST(SkinActions, AnItemsLinkCountsAPropertyAsTheActionsOnlyWhileTheyAgree) {
  Scene s;
  TestItem* item = s.Item();
  TSeCustomItemActionLink* link = item->ActionLink();
  ASSERT_NE(link, nullptr);
  struct Case {
    const char* name;
    std::function<bool()> linked;
    std::function<void()> own;  // the item gets a value of its own
  };
  const Case cases[] = {
      {"caption", [&] { return link->IsCaptionLinked(); }, [&] { item->SetCaption("Mine"); }},
      {"checked", [&] { return link->IsCheckedLinked(); }, [&] { item->SetChecked(true); }},
      {"enabled", [&] { return link->IsEnabledLinked(); }, [&] { item->SetEnabled(false); }},
      {"help context", [&] { return link->IsHelpContextLinked(); }, [&] { item->SetHelpContext(9); }},
      {"hint", [&] { return link->IsHintLinked(); }, [&] { item->SetHint("Mine"); }},
      {"image index", [&] { return link->IsImageIndexLinked(); }, [&] { item->SetImageIndex(0); }},
      {"shortcut", [&] { return link->IsShortCutLinked(); },
       [&] { item->SetShortCut(ShortCut('M', ssAlt)); }},
      {"visible", [&] { return link->IsVisibleLinked(); }, [&] { item->SetVisible(false); }},
      {"click", [&] { return link->IsOnExecuteLinked(); }, [&] { item->OnClick = [](TComponent*) {}; }},
  };
  for (const Case& c : cases) {
    item->SetAction(nullptr);
    item->SetAction(s.action);
    link = item->ActionLink();
    EXPECT_TRUE(c.linked()) << c.name;
    c.own();
    EXPECT_FALSE(c.linked()) << c.name;
  }
  // Told of a new value, the link writes only what is still the action's.
  item->SetAction(nullptr);
  item->SetAction(s.action);
  link = item->ActionLink();
  item->SetHint("Mine");
  link->SetHint("New");
  link->SetCaption("New");
  EXPECT_EQ(item->Hint(), "Mine");
  EXPECT_EQ(item->Caption(), "New");
}

TEST(SkinActions, AChosenItemRunsItsActionUnlessItHasAHandlerOfItsOwn) {
  struct Case {
    const char* name;
    bool ownHandler;
    bool actionEnabled;
    int ownRuns;
    int actionRuns;
  };
  const Case cases[] = {
      {"the action's handler: the action runs for the item", false, true, 0, 1},
      {"a handler of its own runs instead", true, true, 1, 0},
      {"a disabled action runs nothing", false, false, 0, 0},
  };
  for (const Case& c : cases) {
    Scene s;
    TestItem* item = s.Item();
    int own = 0;
    if (c.ownHandler) item->OnClick = [&](TComponent*) { ++own; };
    s.action->SetEnabled(c.actionEnabled);
    item->SetEnabled(true);
    // The click a menu choice queues runs once the menus are gone.
    item->Click();
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    EXPECT_EQ(own, c.ownRuns) << c.name;
    EXPECT_EQ(s.ranFor, std::vector<TComponent*>(static_cast<std::size_t>(c.actionRuns), item)) << c.name;
  }
}

TEST(SkinActions, TheActionsShortcutChoosesTheItem) {
  Scene s;
  TestItem* item = s.Item();
  // The click runs once the key's handling is over.
  EXPECT_TRUE(s.root->IsShortCut('B', ssCtrl));
  EXPECT_TRUE(s.ranFor.empty());
  QCoreApplication::processEvents();
  EXPECT_EQ(s.ranFor, std::vector<TComponent*>{item});
  // A new shortcut of the action is the item's at once.
  s.action->SetShortCut(ShortCut('W', ssCtrl | ssShift));
  EXPECT_FALSE(s.root->IsShortCut('B', ssCtrl));
  EXPECT_TRUE(s.root->IsShortCut('W', ssCtrl | ssShift));
  QCoreApplication::processEvents();
  EXPECT_EQ(s.ranFor.size(), 2u);
  // Disabled through its action, the item is found but not run.
  s.action->SetEnabled(false);
  EXPECT_TRUE(s.root->IsShortCut('W', ssCtrl | ssShift));
  QCoreApplication::processEvents();
  EXPECT_EQ(s.ranFor.size(), 2u);
}

TEST(SkinActions, AnItemReadFromAFormKeepsWhatItHad) {
  Scene s;
  auto* item = Create<TestItem>(s.form.get());
  s.form->BeginLoading();
  item->SetCaption("Own caption");
  item->SetImageIndex(0);
  item->SetAction(s.action);
  s.form->EndLoading();
  EXPECT_EQ(item->Caption(), "Own caption");
  EXPECT_EQ(item->ImageIndex(), 0);
  EXPECT_EQ(item->Hint(), "Writes the disc");
  EXPECT_EQ(item->ShortCut(), ShortCut('B', ssCtrl));
  item->DoClick();
  EXPECT_EQ(s.ranFor, std::vector<TComponent*>{item});
}

TEST(SkinActions, FreeingTheActionOrTheItemLeavesNoLink) {
  Scene s;
  TestItem* item = s.Item();
  TestButton* button = s.Button();
  TestSpeedButton* speed = s.Speed();
  EXPECT_EQ(s.action->ClientCount(), 3);
  s.root->Remove(item);
  EXPECT_EQ(s.action->ClientCount(), 2);
  std::vector<TComponent*> senders;
  s.action->SetOnExecute([&](TComponent* sender) { senders.push_back(sender); });
  delete s.action;
  EXPECT_EQ(button->Action(), nullptr);
  EXPECT_EQ(speed->Action(), nullptr);
  // The handler the buttons took stays theirs, as one given directly.
  button->Click();
  speed->Click();
  EXPECT_EQ(senders, (std::vector<TComponent*>{button, speed}));
}

TEST(SkinActions, APushButtonTakesCaptionImageAndClickFromItsAction) {
  Scene s;
  s.action->SetImageIndex(0);
  TestButton* button = s.Button();
  button->SetModalResult(mrOk);
  EXPECT_EQ(button->Caption(), "&Burn");
  EXPECT_EQ(button->Hint(), "Writes the disc");
  EXPECT_EQ(button->Glyph()->Width(), 16);
  EXPECT_EQ(button->NumGlyphs(), 1);
  EXPECT_EQ(GlyphMiddle(button->Glyph()), kRed);

  s.action->SetImageIndex(1);
  EXPECT_EQ(GlyphMiddle(button->Glyph()), kBlue);
  s.action->SetCaption("&Erase");
  s.action->SetEnabled(false);
  s.action->SetVisible(false);
  EXPECT_EQ(button->Caption(), "&Erase");
  EXPECT_FALSE(button->Enabled());
  EXPECT_FALSE(button->Visible());

  s.action->SetEnabled(true);
  button->Click();
  EXPECT_EQ(s.ranFor, std::vector<TComponent*>{button});
  EXPECT_EQ(s.form->ModalResult(), mrOk);

  // Read from a form, the button still takes the action's caption and
  // click, whatever it had.
  s.form->BeginLoading();
  button->SetCaption("Own");
  int own = 0;
  button->OnClick = [&](TControl*) { ++own; };
  s.form->EndLoading();
  EXPECT_EQ(button->Caption(), "&Erase");
  button->Click();
  EXPECT_EQ(own, 0);
  EXPECT_EQ(s.ranFor.size(), 2u);
}

TEST(SkinActions, ASpeedButtonTakesTheActionsImageOnlyInPlaceOfNone) {
  Scene s;
  s.action->SetImageIndex(0);
  TestSpeedButton* speed = s.Speed();
  EXPECT_EQ(speed->Caption(), "&Burn");
  EXPECT_EQ(GlyphMiddle(speed->Glyph()), kRed);
  s.action->SetImageIndex(1);
  EXPECT_EQ(GlyphMiddle(speed->Glyph()), kBlue);

  // A glyph of the button's own stays.
  TestSpeedButton* own = s.Speed();
  TBitmap mine;
  mine.SetSize(16, 16);
  mine.Canvas().Brush().SetColor(kGreen);
  mine.Canvas().FillRect(Rect(0, 0, 16, 16));
  own->SetGlyph(mine);
  s.action->SetImageIndex(0);
  EXPECT_EQ(GlyphMiddle(own->Glyph()), kGreen);
  EXPECT_EQ(GlyphMiddle(speed->Glyph()), kRed);

  s.action->SetCaption("&Erase");
  s.action->SetEnabled(false);
  EXPECT_EQ(speed->Caption(), "&Erase");
  EXPECT_FALSE(speed->Enabled());
  s.action->SetEnabled(true);
  speed->Click();
  EXPECT_EQ(s.ranFor, std::vector<TComponent*>{speed});
}

TEST(SkinActions, InitiateActionRunsTheActionsUpdate) {
  Scene s;
  int updates = 0;
  s.action->OnUpdate = [&](TComponent*) {
    ++updates;
    s.action->SetChecked(!s.action->Checked());
  };
  TestItem* item = s.Item();
  TestButton* button = s.Button();
  TestSpeedButton* speed = s.Speed();
  item->InitiateAction();
  EXPECT_TRUE(item->Checked());
  button->InitiateAction();
  speed->InitiateAction();
  EXPECT_EQ(updates, 3);

  // A menu bar updates the actions of its items.
  auto* bar = Create<TSeSkinMenuBar>(s.form.get());
  auto* top = new TestItem(nullptr);
  bar->Items()->Add(top);
  top->SetAction(s.action);
  bar->InitiateAction();
  EXPECT_EQ(updates, 4);
}

}  // namespace
