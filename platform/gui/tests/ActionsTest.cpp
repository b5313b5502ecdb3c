// Actions: what a control takes from its action, when its click runs the
// action and when its own handler, and action lists that own, run and
// update their actions (also when the program goes idle).

#include <gtest/gtest.h>

#include <QEventLoop>
#include <QTimer>
#include <functional>
#include <memory>
#include <vector>

#include "platform/gui/Actions.h"
#include "platform/gui/Application.h"
#include "platform/gui/Controls.h"
#include "platform/gui/Forms.h"
#include "platform/gui/testmain/PrintQString.h"

namespace {

// A control whose action link and action change the test can reach.
class TActionControl : public TGraphicControl {
 public:
  using TControl::ActionLink;
  using TGraphicControl::TGraphicControl;
};

// Runs the event loop the way the program does between events, so that
// it goes idle (blocks) at least once.
void RunIdle(int ms = 30) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

struct Fixture {
  std::unique_ptr<TForm> form = CreateUnique<TForm>();
  TActionList* list = Create<TActionList>(form.get());
  TAction* action = Create<TAction>(form.get());
  TActionControl* control = Create<TActionControl>(form.get());
  std::vector<TComponent*> executed;
  std::vector<TComponent*> clients;  // ActionComponent while executing

  Fixture() {
    list->AddAction(action);
    action->SetCaption("&Burn");
    action->SetHint("Writes the disc");
    action->SetOnExecute([this](TComponent* sender) {
      executed.push_back(sender);
      clients.push_back(action->ActionComponent());
    });
  }
};

TEST(Actions, AControlShowsItsActionAndFollowsEveryChange) {
  Fixture f;
  f.control->SetAction(f.action);
  EXPECT_EQ(f.control->Caption(), "&Burn");
  EXPECT_EQ(f.control->Hint(), "Writes the disc");
  EXPECT_EQ(f.action->ClientCount(), 1);

  struct Case {
    const char* name;
    std::function<void(TAction&)> change;
    std::function<bool(const TControl&)> shows;
  };
  const Case cases[] = {
      {"caption", [](TAction& a) { a.SetCaption("&Erase"); },
       [](const TControl& c) { return c.Caption() == "&Erase"; }},
      {"enabled", [](TAction& a) { a.SetEnabled(false); }, [](const TControl& c) { return !c.Enabled(); }},
      {"hint", [](TAction& a) { a.SetHint("Blanks it"); },
       [](const TControl& c) { return c.Hint() == "Blanks it"; }},
      {"visible", [](TAction& a) { a.SetVisible(false); }, [](const TControl& c) { return !c.Visible(); }},
  };
  for (const Case& c : cases) {
    c.change(*f.action);
    EXPECT_TRUE(c.shows(*f.control)) << c.name;
  }
}

TEST(Actions, ALinkFollowsOnlyWhileItsClientShowsTheActionsValue) {
  Fixture f;
  TActionControl* c = f.control;
  TControlActionLink* link = nullptr;
  // A fresh link: the control shows every value of the action.
  auto relink = [&] {
    c->SetAction(nullptr);
    c->SetEnabled(true);
    c->SetVisible(true);
    c->SetAction(f.action);
    link = f.control->ActionLink();
  };
  struct Case {
    const char* name;
    std::function<bool()> linked;
    std::function<void()> own;   // the control gets a value of its own
    std::function<void()> tell;  // the link hears of a new value
    std::function<bool()> showsNew;
  };
  const Case cases[] = {
      {"caption", [&] { return link->IsCaptionLinked(); }, [&] { c->SetCaption("Mine"); },
       [&] { link->SetCaption("New"); }, [&] { return c->Caption() == "New"; }},
      {"enabled", [&] { return link->IsEnabledLinked(); }, [&] { c->SetEnabled(false); },
       [&] { link->SetEnabled(false); }, [&] { return !c->Enabled(); }},
      {"hint", [&] { return link->IsHintLinked(); }, [&] { c->SetHint("Mine"); },
       [&] { link->SetHint("New"); }, [&] { return c->Hint() == "New"; }},
      {"visible", [&] { return link->IsVisibleLinked(); }, [&] { c->SetVisible(false); },
       [&] { link->SetVisible(false); }, [&] { return !c->Visible(); }},
      {"click", [&] { return link->IsOnExecuteLinked(); }, [&] { c->OnClick = [](TControl*) {}; },
       [&] { link->SetOnExecute({}); }, [&] { return !c->OnClick; }},
  };
  for (const Case& k : cases) {
    relink();
    EXPECT_TRUE(k.linked()) << k.name;
    k.tell();
    EXPECT_TRUE(k.showsNew()) << k.name;
    relink();
    k.own();
    EXPECT_FALSE(k.linked()) << k.name;
  }
  // A value of the control's own stays when the link hears of a new one.
  relink();
  c->SetHint("Mine");
  link->SetHint("New");
  EXPECT_EQ(c->Hint(), "Mine");

  // An action of the base kind has no caption: only the click is linked
  // (neither has a handler).
  TBasicAction basic;
  c->OnClick = nullptr;
  c->SetAction(&basic);
  EXPECT_FALSE(c->ActionLink()->IsCaptionLinked());
  EXPECT_TRUE(c->ActionLink()->IsOnExecuteLinked());
  c->SetAction(nullptr);
}

TEST(Actions, AClickRunsTheActionUnlessTheControlHasAHandlerOfItsOwn) {
  struct Case {
    const char* name;
    bool withAction;
    bool ownHandler;
    bool enabled;
    int ownRuns;
    int actionRuns;
  };
  const Case cases[] = {
      {"no action: its own handler", false, true, true, 1, 0},
      {"the action's handler: the action runs, for the control", true, false, true, 0, 1},
      {"a handler of its own wins over the action", true, true, true, 1, 0},
      {"a disabled action does not run", true, false, false, 0, 0},
  };
  for (const Case& c : cases) {
    Fixture f;
    int own = 0;
    if (c.withAction) f.control->SetAction(f.action);
    if (c.ownHandler) f.control->OnClick = [&](TControl*) { ++own; };
    f.action->SetEnabled(c.enabled);
    f.control->SetEnabled(true);
    f.control->Click();
    EXPECT_EQ(own, c.ownRuns) << c.name;
    ASSERT_EQ(static_cast<int>(f.executed.size()), c.actionRuns) << c.name;
    if (c.actionRuns) {
      EXPECT_EQ(f.executed[0], f.action) << c.name;
      EXPECT_EQ(f.clients[0], f.control) << c.name;
      EXPECT_EQ(f.action->ActionComponent(), nullptr) << c.name;
    }
  }
}

TEST(Actions, ANewExecuteHandlerReachesTheClients) {
  Fixture f;
  f.control->SetAction(f.action);
  EXPECT_TRUE(f.control->ActionLink()->IsOnExecuteLinked());
  const auto old = f.control->OnClick;
  int second = 0;
  f.action->SetOnExecute([&](TComponent*) { ++second; });
  EXPECT_TRUE(f.control->ActionLink()->IsOnExecuteLinked());
  // The control's OnClick is the new handler itself, also without the
  // link; the handler it had before is no longer the action's.
  f.control->OnClick(f.control);
  EXPECT_EQ(second, 1);
  EXPECT_FALSE(f.action->IsExecuteHandler(old));
  f.control->Click();
  EXPECT_EQ(second, 2);
  EXPECT_TRUE(f.executed.empty());
}

TEST(Actions, AControlReadFromAFormKeepsWhatItHadAndTakesTheRest) {
  auto form = CreateUnique<TForm>();
  auto* action = Create<TAction>(form.get());
  auto* control = Create<TActionControl>(form.get());
  form->BeginLoading();
  action->SetCaption("Burn");
  action->SetHint("Writes the disc");
  action->SetEnabled(false);
  action->SetOnExecute([](TComponent*) {});
  control->SetCaption("Own caption");
  int own = 0;
  control->OnClick = [&](TControl*) { ++own; };
  control->SetAction(action);
  form->EndLoading();
  EXPECT_EQ(control->Caption(), "Own caption");
  EXPECT_EQ(control->Hint(), "Writes the disc");
  EXPECT_FALSE(control->Enabled());
  control->Click();
  EXPECT_EQ(own, 1);
}

TEST(Actions, FreeingEitherSideLeavesNoDanglingLink) {
  Fixture f;
  f.control->SetAction(f.action);
  delete f.control;
  EXPECT_EQ(f.action->ClientCount(), 0);
  f.action->SetCaption("After");  // reaches no freed client

  // A freed action takes its link along, not the click handler the control
  // took from it: that stays the control's own and runs for the control.
  // The handler here touches nothing of the action, so a click that still
  // went through the freed action shows as a sender other than the control
  // (or as a crash), in every build.
  std::vector<TComponent*> senders;
  auto* doomed = Create<TAction>(f.form.get());
  f.list->AddAction(doomed);
  doomed->SetOnExecute([&senders](TComponent* sender) { senders.push_back(sender); });
  auto* control = Create<TActionControl>(f.form.get());
  control->SetAction(doomed);
  delete doomed;
  EXPECT_EQ(control->Action(), nullptr);
  EXPECT_EQ(control->ActionLink(), nullptr);
  EXPECT_EQ(f.list->ActionCount(), 1);
  control->Click();
  EXPECT_EQ(senders, std::vector<TComponent*>{control});
}

TEST(Actions, AnUnchangedValueTellsNoClient) {
  Fixture f;
  int changes = 0;
  TActionLink link;
  link.SetAction(f.action);
  link.OnChange = [&](TBasicAction*) { ++changes; };
  f.action->SetCaption("&Burn");
  f.action->SetEnabled(true);
  f.action->SetImageIndex(-1);
  EXPECT_EQ(changes, 0);
  f.action->SetChecked(true);
  f.action->SetShortCut(ShortCut('B', ssCtrl));
  f.action->SetHelpContext(7);
  EXPECT_EQ(changes, 3);
  link.SetAction(nullptr);
  EXPECT_EQ(f.action->ClientCount(), 0);
}

TEST(ActionLists, OwnTheirActionsAndMayTakeTheirExecuteAndUpdate) {
  auto list = CreateUnique<TActionList>();
  auto* a = Create<TAction>(nullptr);
  auto* b = Create<TAction>(nullptr);
  a->SetActionList(list.get());
  list->AddAction(b);
  EXPECT_EQ(list->ActionCount(), 2);
  EXPECT_EQ(a->Owner(), list.get());
  EXPECT_EQ(b->Index(), 1);

  int aRuns = 0, updates = 0;
  a->SetOnExecute([&](TComponent*) { ++aRuns; });
  a->OnUpdate = [&](TComponent*) { ++updates; };
  std::vector<TBasicAction*> seen;
  bool take = true;
  list->OnExecute = [&](TBasicAction* action, bool& handled) {
    seen.push_back(action);
    handled = take;
  };
  EXPECT_TRUE(a->Execute());
  EXPECT_EQ(aRuns, 0);
  take = false;
  EXPECT_TRUE(a->Execute());
  EXPECT_EQ(aRuns, 1);
  EXPECT_EQ(seen, (std::vector<TBasicAction*>{a, a}));
  // An action's execute updates it first (the list did not take it).
  EXPECT_EQ(updates, 2);

  list->OnUpdate = [&](TBasicAction*, bool& handled) { handled = true; };
  EXPECT_TRUE(a->Update());
  EXPECT_EQ(updates, 2);
  list->OnUpdate = nullptr;

  // Taken out, the action is the caller's; the rest goes with the list.
  b->SetActionList(nullptr);
  EXPECT_EQ(b->Owner(), nullptr);
  EXPECT_EQ(list->ActionCount(), 1);
  std::unique_ptr<TAction> own(b);
  bool aGone = false;
  struct Watch : TComponent {
    bool* gone;
    Watch(bool* g, TComponent* of) : gone(g) { FreeNotification(of); }
    void Notification(TComponent*, TOperation op) override {
      if (op == TOperation::opRemove) *gone = true;
    }
  } watch(&aGone, a);
  list.reset();
  EXPECT_TRUE(aGone);
  EXPECT_EQ(own->ActionList(), nullptr);
}

TEST(ActionLists, UpdateEveryActionWhenAskedAndWhenTheProgramGoesIdle) {
  auto list = CreateUnique<TActionList>();
  std::vector<int> updates(3, 0);
  for (int i = 0; i < 3; ++i) {
    auto* action = Create<TAction>(nullptr);
    list->AddAction(action);
    action->OnUpdate = [&updates, i](TComponent*) { ++updates[static_cast<std::size_t>(i)]; };
  }
  list->UpdateActions();
  EXPECT_EQ(updates, (std::vector<int>{1, 1, 1}));
  RunIdle();
  for (int n : updates) EXPECT_GT(n, 1);

  // An update that fails reaches the exception hook; the others still run.
  std::vector<std::string> errors;
  Application().OnException = [&](TComponent*, const std::exception& e) { errors.push_back(e.what()); };
  list->Actions(0)->OnUpdate = [](TComponent*) { throw Exception("update failed"); };
  const std::vector<int> before = updates;
  list->UpdateActions();
  Application().OnException = nullptr;
  EXPECT_EQ(errors, std::vector<std::string>{"update failed"});
  EXPECT_EQ(updates[2], before[2] + 1);

  // A list being read from a form does not update.
  list->Actions(0)->OnUpdate = nullptr;
  list->BeginLoading();
  const std::vector<int> loading = updates;
  RunIdle();
  EXPECT_EQ(updates, loading);
  list->EndLoading();
}

TEST(Actions, InitiateActionRunsTheActionsUpdate) {
  Fixture f;
  int updates = 0;
  f.action->OnUpdate = [&](TComponent* sender) {
    ++updates;
    static_cast<TAction*>(sender)->SetEnabled(false);
  };
  f.control->InitiateAction();
  EXPECT_EQ(updates, 0);
  f.control->SetAction(f.action);
  f.control->InitiateAction();
  EXPECT_EQ(updates, 1);
  EXPECT_FALSE(f.control->Enabled());
}

}  // namespace
