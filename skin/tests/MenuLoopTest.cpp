// The menus: keyboard journeys through a menu bar with submenus, disabled
// items and separators; shortcuts; a click outside; a popup menu at the
// screen's corner; a selection move with nothing selectable; a command
// that frees the form that owned its menu.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <functional>
#include <vector>

#include "platform/gui/Forms.h"
#include "skin/se_const.h"
#include "skin/se_menubar.h"
#include "skin/se_menus.h"
#include "skin/se_popupmenu.h"
#include "skin/tests/MenuSteps.h"

namespace {

using menusteps::AddItem;
using menusteps::HotChain;
using menusteps::KeyTarget;
using menusteps::SendKey;

// One entry of a script: a key to send, or a request to record the hot chain, which wins if both
// are set. With key 0 and no snapshot the entry does nothing but still uses up one timer turn.
struct Step {
  int key = 0;
  Qt::KeyboardModifiers mods = Qt::NoModifier;
  QString text;
  bool snapshot = false;
};

Step K(int key, QString text = {}) { return {key, Qt::NoModifier, text, false}; }
Step SnapStep() { return {0, Qt::NoModifier, {}, true}; }
// One turn of the event loop (what a menu posted to itself runs first).
Step IdleStep() { return {}; }

// Plays the steps one by one from the event loop (the menu loop is modal),
// then closes whatever is still open so that no test can hang.
void Script(QObject* to, std::vector<Step> steps, QStringList* snapshots, std::size_t i = 0) {
  // The timer has no context object, so it fires even after `to` is destroyed. The object must
  // therefore live until the last key step, and the snapshot list until the end entry has run.
  QTimer::singleShot(0, [to, steps, snapshots, i] {
    if (i >= steps.size()) {
      // The end entry shows what the keys left open: a bare "end:" means the menus had closed by
      // themselves, while "end:Edit>Undo" means one was still up. It must be taken before the
      // cancel below.
      if (snapshots) snapshots->append(QStringLiteral("end:") + HotChain());
      se::CancelAllMenus();
      return;
    }
    // The next step is queued first: this key may open a menu whose loop
    // runs inside SendKey.
    Script(to, steps, snapshots, i + 1);
    // Each queued step holds its own copy of the vector, so this reference stays valid while later
    // steps run in a loop nested inside SendKey.
    const Step& s = steps[i];
    // The list is used here without a null check: a script played with no list must not contain a
    // snapshot step.
    if (s.snapshot)
      snapshots->append(HotChain());
    else if (s.key != 0)
      SendKey(to, s.key, s.mods, s.text);
  });
}

// A form whose bar holds File (New, Open, separator, Exit), Edit (Undo, separator, Copy, More with
// Alpha and Beta) and Help (About). The items are given the address of `clicks`, so a rig must
// stay where it was built.
struct MenuRig {
  TForm* form;
  TSeCustomMenuBar* bar;
  QStringList clicks;
  TSeCustomItem *file, *edit, *undo, *more;

  MenuRig() {
    form = Create<TForm>(nullptr);
    form->SetBounds(150, 120, 400, 300);
    bar = Create<TSeCustomMenuBar>(form);
    bar->SetParent(form);
    bar->SetAlign(alTop);
    TSeCustomItem* root = bar->Items();
    file = AddItem(root, "&File");
    AddItem(file, "&New", &clicks, ShortCut('N', ssCtrl | ssShift));
    AddItem(file, "&Open", &clicks);
    AddItem(file, "-");
    AddItem(file, "E&xit", &clicks);
    edit = AddItem(root, "&Edit");
    undo = AddItem(edit, "&Undo", &clicks, ShortCut('Z', ssCtrl));
    // Undo is disabled but can still be selected: as Edit's first item it is the hot one when that
    // menu opens, which the journeys expect as "Edit>Undo".
    undo->SetEnabled(false);
    AddItem(edit, "-");
    AddItem(edit, "&Copy", &clicks);
    more = AddItem(edit, "&More");
    AddItem(more, "&Alpha", &clicks);
    AddItem(more, "&Beta", &clicks);
    AddItem(root, "&Help");
    // Index 2 is Help, added after File (0) and Edit (1).
    AddItem(root->Items(2), "&About", &clicks);
    form->Show();
    QCoreApplication::processEvents();
  }
  ~MenuRig() { delete form; }

  // Alt+letter (or another first key) enters the menus; the rest plays
  // inside the loop.
  QStringList Journey(Step first, std::vector<Step> rest) {
    QStringList snapshots;
    // Queued before the first key, because that key may enter the modal menu loop and SendKey then
    // returns only when the loop ends. The steps play inside it.
    Script(form, rest, &snapshots);
    // A chosen item's command may delete this rig, so from here on only locals and parameters may
    // be used, no members.
    SendKey(form, first.key, first.mods, first.text);
    // The rest of the script, and the chosen item's click.
    for (int i = 0; i < 40; ++i) QCoreApplication::processEvents();
    // The script writes to this local through a pointer, so its end entry must have run by now.
    // The longest journey has seven steps and the end entry, well within the 40 turns above.
    return snapshots;
  }
};

Step AltStep(int key) { return {key, Qt::AltModifier, {}, false}; }

}  // namespace

// Each case enters the menus with one key and plays the rest from inside the loop. For "return in
// a submenu", Alt+E lands on Undo, Up wraps to More, Right opens its submenu on Alpha, Down moves
// to Beta and Return runs it, so the click list reads "Beta".
TEST(MenuLoop, KeyboardJourneys) {
  struct Case {
    const char* name;
    Step first;
    std::vector<Step> rest;
    // All clicks joined by commas, so an item that ran twice ("New,New") fails too; empty when no
    // command may run.
    QString clicked;
    // One chain for each SnapStep, in order, then the end entry. Menu levels are joined by ">",
    // and an empty chain means nothing is selected.
    QStringList snapshots;
  } cases[] = {
      {"accelerator opens, first item chosen",
       AltStep(Qt::Key_F),
       {SnapStep(), K(Qt::Key_Return)},
       "New",
       {"File>New", "end:"}},
      {"down then return", AltStep(Qt::Key_F), {K(Qt::Key_Down), K(Qt::Key_Return)}, "Open", {"end:"}},
      {"separator skipped",
       AltStep(Qt::Key_F),
       {K(Qt::Key_Down), K(Qt::Key_Down), SnapStep(), K(Qt::Key_Return)},
       "Exit",
       {"File>Exit", "end:"}},
      {"up wraps to the last",
       AltStep(Qt::Key_F),
       {K(Qt::Key_Up), SnapStep(), K(Qt::Key_Escape), K(Qt::Key_Escape)},
       "",
       {"File>Exit", "end:"}},
      {"mnemonic inside a popup", AltStep(Qt::Key_F), {K(Qt::Key_X, "x")}, "Exit", {"end:"}},
      {"return on a disabled item keeps the menu",
       AltStep(Qt::Key_E),
       {K(Qt::Key_Return), SnapStep(), K(Qt::Key_Escape), SnapStep(), K(Qt::Key_Escape)},
       "",
       {"Edit>Undo", "Edit", "end:"}},
      {"submenu by right, escape closes only it",
       AltStep(Qt::Key_E),
       {K(Qt::Key_Up), K(Qt::Key_Right), SnapStep(), K(Qt::Key_Escape), SnapStep(), K(Qt::Key_Escape),
        K(Qt::Key_Escape)},
       "",
       {"Edit>More>Alpha", "Edit>More", "end:"}},
      {"return in a submenu",
       AltStep(Qt::Key_E),
       {K(Qt::Key_Up), K(Qt::Key_Right), K(Qt::Key_Down), K(Qt::Key_Return)},
       "Beta",
       {"end:"}},
      {"right on a leaf moves to the next bar menu",
       AltStep(Qt::Key_F),
       {K(Qt::Key_Right), IdleStep(), SnapStep()},
       "",
       {"Edit>Undo", "end:Edit>Undo"}},
      {"left from a submenu's parent moves back",
       AltStep(Qt::Key_E),
       {K(Qt::Key_Left), IdleStep(), SnapStep()},
       "",
       {"File>New", "end:File>New"}},
      {"F10 selects without opening",
       K(Qt::Key_F10),
       {SnapStep(), K(Qt::Key_Right), K(Qt::Key_Down), SnapStep()},
       "",
       {"File", "Edit>Undo", "end:Edit>Undo"}},
      {"alt inside a menu closes everything", AltStep(Qt::Key_H), {K(Qt::Key_Alt), SnapStep()}, "", {"", "end:"}},
  };
  // A fresh rig for each case, so that no clicks or selection carry over from the one before.
  for (const Case& k : cases) {
    MenuRig rig;
    const QStringList snapshots = rig.Journey(k.first, k.rest);
    EXPECT_EQ(rig.clicks.join(",").toStdString(), k.clicked.toStdString()) << k.name;
    EXPECT_EQ(snapshots.join(" | ").toStdString(), k.snapshots.join(" | ").toStdString()) << k.name;
    EXPECT_EQ(se::InnermostMenu(), nullptr) << k.name;
  }
}

// New's shortcut works without its menu ever being opened. In the packed value 0x604E the low byte
// 0x4E is the letter N, and the two modifiers make up the 0x6000.
TEST(MenuLoop, ShortcutsFireOnceAndOnlyWhenEnabled) {
  MenuRig rig;
  SendKey(rig.form, Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier, {});
  QCoreApplication::processEvents();
  EXPECT_EQ(rig.clicks, QStringList{"New"});
  // The bar knows the shortcut of a disabled item: it is taken, not run.
  EXPECT_EQ(ShortCut('N', ssCtrl | ssShift), 0x604E);
  EXPECT_TRUE(rig.bar->IsShortCut('Z', ssCtrl));
  EXPECT_FALSE(rig.bar->IsShortCut('Q', ssCtrl));
  // Another turn of the event loop, so that a click queued by the IsShortCut calls would show up
  // in the list.
  QCoreApplication::processEvents();
  EXPECT_EQ(rig.clicks, QStringList{"New"});
}

TEST(MenuLoop, AClickOutsideClosesEveryMenu) {
  MenuRig rig;
  QStringList snapshots;
  // Queued before Alt+E is sent below, since that call stays in the menu loop; the lambda runs
  // inside the loop with the menu open.
  QTimer::singleShot(0, [&] {
    snapshots << HotChain();
    const QPoint outside = rig.form->mapToGlobal(QPoint(300, 250));
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(300, 250), QPointF(outside), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(rig.form, &press);
    // Taken before the cancel, so an empty chain proves that the click itself closed the menus.
    // Joined with the first snapshot it gives "Edit>Undo | ", with nothing after the bar.
    snapshots << HotChain();
    se::CancelAllMenus();  // in case the click did not
  });
  SendKey(rig.form, Qt::Key_E, Qt::AltModifier, {});
  EXPECT_EQ(snapshots.join(" | ").toStdString(), "Edit>Undo | ");
  EXPECT_TRUE(rig.clicks.isEmpty());
}

TEST(MenuLoop, PopupMenuAtTheScreenCornerOpensOnScreen) {
  TSeCustomPopupMenu menu;
  QStringList clicks;
  for (const char* c : {"&One", "&Two", "&Three"}) AddItem(menu.Items(), c, &clicks);
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  QRect shown;
  QTimer::singleShot(0, [&] {
    TSeItemView* v = se::InnermostMenu();
    // With no menu open `shown` stays empty, and the assertion after the loop reports it.
    if (!v) return;
    shown = v->Window()->geometry();
    // One is selected when the popup opens, so Down moves to Two and Return runs that.
    SendKey(v->Window(), Qt::Key_Down, Qt::NoModifier, {});
    SendKey(v->Window(), Qt::Key_Return, Qt::NoModifier, {});
  });
  // QRect's right() and bottom() name the last pixel inside the rectangle, so a popup laid out
  // right and down from this point would leave the screen. It has to be shifted to pass the
  // containment check.
  menu.Popup(screen.right(), screen.bottom());
  QCoreApplication::processEvents();
  ASSERT_FALSE(shown.isEmpty());
  EXPECT_TRUE(screen.contains(shown))
      << shown.x() << "," << shown.y() << " " << shown.width() << "x" << shown.height();
  EXPECT_EQ(clicks.join(",").toStdString(), "Two");
  EXPECT_EQ(se::ActivePopupMenu(), nullptr);
}

// Separators and a hidden item are all skipped, so a move has nowhere to stop: it must give up and
// leave no hot item instead of going round forever.
TEST(MenuLoop, SelectionMovesEndWhenNothingIsSelectable) {
  TSeCustomItem root;
  AddItem(&root, "-");
  AddItem(&root, "Hidden")->SetVisible(false);
  AddItem(&root, "-");
  TSeItemView view(false, false);
  view.SetItems(&root);
  view.SelectNext();
  EXPECT_EQ(view.HotItem(), nullptr);
  view.SelectPrevious();
  EXPECT_EQ(view.HotItem(), nullptr);
  // One selectable item: both moves land on it.
  TSeCustomItem* only = AddItem(&root, "&Only");
  // The item was added after SetItems, and the view finds it without being given the tree again.
  view.SelectNext();
  EXPECT_EQ(view.HotItem(), only);
  view.SelectPrevious();
  EXPECT_EQ(view.HotItem(), only);
}

TEST(MenuLoop, ItemTreeRulesAndAccelerators) {
  TSeCustomItem root;
  TSeCustomItem* task = AddItem(&root, "&Task");
  task->SetVisible(false);
  // Accelerators match without regard to case, and a hidden item is still found.
  EXPECT_EQ(root.FindAccelItem('t'), task);
  EXPECT_EQ(root.FindAccelItem('q'), nullptr);
  TSeCustomItem other;
  // An item that already has a parent can't be added to another one. The failed Add must leave it
  // where it was, hence the count of 1 in the old parent.
  EXPECT_THROW(other.Add(task), ETbItemError);
  EXPECT_EQ(root.Count(), 1);
  EXPECT_THROW(root.Delete(5), Exception);
  int changes = 0;
  // The root hears of changes in its children. The handler is set after the tree is built, so the
  // count starts with the calls below: a new image index isn't reported, a new caption is reported
  // once.
  root.OnChange = [&](TSeCustomItem*) { ++changes; };
  task->SetImageIndex(3);
  EXPECT_EQ(changes, 0);
  task->SetCaption("&Task list");
  EXPECT_EQ(changes, 1);
}

TEST(MenuLoop, ACommandMayFreeTheFormThatOwnedItsMenu) {
  // On the heap because the command deletes it; the test must neither delete it again nor touch it
  // after the journey.
  auto* rig = new MenuRig;
  rig->file->Items(0)->OnClick = [rig](TComponent*) { delete rig; };
  rig->Journey(AltStep(Qt::Key_F), {K(Qt::Key_Return)});
  QCoreApplication::processEvents();
  EXPECT_EQ(se::InnermostMenu(), nullptr);
}

TEST(MenuLoop, ALoneAltSelectsTheFirstBarItemWithoutOpeningIt) {
  // The keys arrive as QTest types them, and as a server that reports
  // Alt's own press without the Alt modifier.
  struct Case {
    const char* name;
    // Sends the raw key events to the widget KeyTarget picks for the form.
    std::function<void(QWidget*)> keys;
    QString chain;  // inside the loop; "none" when no loop ran
  } cases[] = {
      {"press and release",
       [](QWidget* w) {
         QTest::keyPress(w, Qt::Key_Alt);
         QTest::keyRelease(w, Qt::Key_Alt);
       },
       "File"},
      {"press without the modifier",
       [](QWidget* w) {
         QKeyEvent press(QEvent::KeyPress, Qt::Key_Alt, Qt::NoModifier);
         QCoreApplication::sendEvent(w, &press);
         QKeyEvent release(QEvent::KeyRelease, Qt::Key_Alt, Qt::NoModifier);
         QCoreApplication::sendEvent(w, &release);
       },
       "File"},
      {"another key between: no menu",
       [](QWidget* w) {
         QTest::keyPress(w, Qt::Key_Alt);
         // Q is no mnemonic of the bar, so this key opens nothing itself; it only makes the Alt
         // press no longer a lone one.
         QTest::keyClick(w, Qt::Key_Q, Qt::AltModifier);
         QTest::keyRelease(w, Qt::Key_Alt);
       },
       "none"},
      {"with shift held: no menu",
       [](QWidget* w) {
         QTest::keyPress(w, Qt::Key_Shift);
         QTest::keyPress(w, Qt::Key_Alt, Qt::ShiftModifier);
         QTest::keyRelease(w, Qt::Key_Alt, Qt::ShiftModifier);
         QTest::keyRelease(w, Qt::Key_Shift);
       },
       "none"},
  };
  for (const Case& k : cases) {
    MenuRig rig;
    QString inside = "none";
    QStringList after;
    // If the keys start the menu loop, this runs inside it. Otherwise it runs in the event turns
    // below, finds no menu and leaves "none" in place.
    QTimer::singleShot(0, [&] {
      if (!se::InnermostMenu()) return;
      inside = HotChain();
      // Arrows work in the keyboard mode; Escape leaves it.
      SendKey(rig.form, Qt::Key_Right, Qt::NoModifier, {});
      // Right moves from File to Edit on the bar without opening a menu, so the chain is "Edit"
      // and not "Edit>Undo".
      after << HotChain();
      SendKey(rig.form, Qt::Key_Escape, Qt::NoModifier, {});
      se::CancelAllMenus();
    });
    k.keys(static_cast<QWidget*>(KeyTarget(rig.form)));
    // The timer's lambda refers to this iteration's locals, so it must have fired before they go
    // out of scope, also when no menu loop ran.
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    EXPECT_EQ(inside.toStdString(), k.chain.toStdString()) << k.name;
    if (k.chain != "none") {
      EXPECT_EQ(after, QStringList{"Edit"}) << k.name;
    }
    EXPECT_TRUE(rig.clicks.isEmpty()) << k.name;
    EXPECT_EQ(se::InnermostMenu(), nullptr) << k.name;
  }
}
