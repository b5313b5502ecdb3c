// The combo box and the list box as widgets, driven with Qt's own input
// events: keys, clicks, the wheel, the drop-down list and completion,
// check boxes, extended selection and a million items.

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QWheelEvent>

#include "platform/gui/Clipboard.h"
#include "platform/gui/Forms.h"
#include "skin/se_combobox.h"
#include "skin/se_listbox.h"
#include "skin/se_scrollbar.h"

namespace {

// Each test gets a fresh form with its own controls and a fake clipboard. Members are destroyed in
// reverse order, so the form and its controls go first, while the clipboard objects still exist;
// keep form declared last.
class SeListWidgetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Created without an owner, so that the unique_ptr alone frees it.
    form.reset(Create<TForm>(nullptr));
    form->SetBounds(100, 100, 320, 240);
  }
  // The form is both owner and parent of the control, so the returned pointer is borrowed and a
  // test need not delete it.
  template <class T>
  T* Place(int left, int top, int width, int height) {
    T* control = Create<T>(form.get());
    control->SetParent(form.get());
    control->SetBounds(left, top, width, height);
    return control;
  }
  void ShowForm() {
    form->Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    // Makes the form the active window, so that a later SetFocus can give a control the keyboard
    // focus.
    QApplication::setActiveWindow(form.get());
  }
  // Sends a vertical wheel step straight to the widget, at its centre. A delta of 120 is one
  // notch; positive turns away from the user, towards the first item.
  static void Wheel(QWidget* w, int delta) {
    const QPointF at(w->width() / 2.0, w->height() / 2.0);
    QWheelEvent event(at, w->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(w, &event);
  }
  FakeClipboard clipboard;
  ScopedService<ClipboardService> clipboard_scope{clipboard};
  std::unique_ptr<TForm> form;
};

}  // namespace

TEST_F(SeListWidgetTest, ComboKeysPickItemsInBothStyles) {
  auto* combo = Place<TSeCustomComboBox>(10, 10, 150, 21);
  combo->SetItems({"Apple", "Banana", "Cherry", "Date", "Elder"});
  ShowForm();
  combo->SetFocus();
  QTest::keyClick(combo, Qt::Key_Up);  // from none: the first item
  EXPECT_EQ(combo->ItemIndex(), 0);
  EXPECT_EQ(combo->Text(), "Apple");
  QTest::keyClick(combo, Qt::Key_Down);
  EXPECT_EQ(combo->Text(), "Banana");
  // Back to no choice, so that Home has to find the first item from nothing.
  combo->SetItemIndex(-1);
  QTest::keyClick(combo, Qt::Key_Home);
  EXPECT_EQ(combo->ItemIndex(), 0);
  // Too large an index is clamped to the last of the five items, 4.
  combo->SetItemIndex(99);
  EXPECT_EQ(combo->ItemIndex(), 4);

  combo->SetComboStyle(kcsDropDownList);
  EXPECT_TRUE(combo->ReadOnly());
  // A page here is three items: from 4 up to 1.
  QTest::keyClick(combo, Qt::Key_PageUp);
  EXPECT_EQ(combo->ItemIndex(), 1);
  QTest::keyClick(combo, Qt::Key_End);
  EXPECT_EQ(combo->Text(), "Elder");
  Wheel(combo, 120);
  EXPECT_EQ(combo->ItemIndex(), 3);
  Wheel(combo, 60);
  Wheel(combo, 60);  // two half notches make one
  EXPECT_EQ(combo->ItemIndex(), 2);
  combo->SetComboStyle(kcsDropDown);
  EXPECT_FALSE(combo->ReadOnly());

  // An empty combo refuses every index.
  auto* empty = Place<TSeCustomComboBox>(10, 40, 150, 21);
  empty->SetItemIndex(3);
  EXPECT_EQ(empty->ItemIndex(), -1);
  empty->SetComboStyle(kcsDropDownList);
  // In the drop-down list style keys and wheel step through items; with none to step to, the index
  // must stay -1.
  QTest::keyClick(empty, Qt::Key_Down);
  Wheel(empty, -120);
  EXPECT_EQ(empty->ItemIndex(), -1);
  EXPECT_EQ(empty->Text(), "");
}

TEST_F(SeListWidgetTest, ComboDropDownWithKeyboardAndMouse) {
  auto* combo = Place<TSeCustomComboBox>(10, 10, 150, 21);
  combo->SetItems({"Apple", "Banana", "Cherry"});
  int drops = 0, closes = 0;
  combo->OnDropDown = [&](TControl*) { ++drops; };
  combo->OnCloseUp = [&](TControl*) { ++closes; };
  ShowForm();
  combo->SetFocus();
  QTest::keyClick(combo, Qt::Key_Down, Qt::AltModifier);
  ASSERT_TRUE(combo->DroppedDown());
  EXPECT_EQ(se::ActiveDropDownCombo(), combo);
  EXPECT_EQ(drops, 1);
  // Below the combo, as wide as it.
  const QRect popup = combo->DropDownWindow()->geometry();
  // Local y equal to the height is the first pixel row below the combo, so the popup touches it
  // without covering it.
  EXPECT_EQ(popup.top(), combo->mapToGlobal(QPoint(0, combo->height())).y());
  EXPECT_EQ(popup.width(), combo->width());
  TSeCustomListBox* list = combo->ListBox();
  // The open list takes the keys itself. Two steps end on Cherry, index 2, so the list starts from
  // item 0 although the combo had nothing chosen.
  QTest::keyClick(list, Qt::Key_Down);
  QTest::keyClick(list, Qt::Key_Down);
  // Moving through the list must not close it; Return does that and hands the item to the combo.
  EXPECT_FALSE(combo->DroppedDown() == false);
  QTest::keyClick(list, Qt::Key_Return);
  EXPECT_FALSE(combo->DroppedDown());
  EXPECT_EQ(combo->Text(), "Cherry");
  EXPECT_EQ(closes, 1);
  EXPECT_EQ(se::ActiveDropDownCombo(), nullptr);

  // Escape closes and keeps the item.
  QTest::keyClick(combo, Qt::Key_Down, Qt::AltModifier);
  // Up moves the list to Banana, so Escape has a change to throw away.
  QTest::keyClick(list, Qt::Key_Up);
  QTest::keyClick(list, Qt::Key_Escape);
  EXPECT_FALSE(combo->DroppedDown());
  EXPECT_EQ(combo->Text(), "Cherry");

  // The button opens it; a click on an item picks it, unless refused.
  const TRect button = combo->GetButtonRect();
  QTest::mouseClick(combo, Qt::LeftButton, {}, QPoint(button.Left + 3, button.Top + 3));
  ASSERT_TRUE(combo->DroppedDown());
  const TRect first = list->ItemRect(0);
  // The pointer moves onto the item before the click, as a real mouse would, so the list has
  // tracked it there first.
  QTest::mouseMove(list, QPoint(first.Left + 5, first.Top + 3));
  QTest::mouseClick(list, Qt::LeftButton, {}, QPoint(first.Left + 5, first.Top + 3));
  EXPECT_FALSE(combo->DroppedDown());
  EXPECT_EQ(combo->Text(), "Apple");
  // A refused change still closes the list, but the combo keeps Apple.
  combo->OnAllowChange = [](TControl*, int, const QString&, bool& allow) { allow = false; };
  combo->DropDown();
  const TRect second = list->ItemRect(1);
  QTest::mouseMove(list, QPoint(second.Left + 5, second.Top + 3));
  QTest::mouseClick(list, Qt::LeftButton, {}, QPoint(second.Left + 5, second.Top + 3));
  EXPECT_FALSE(combo->DroppedDown());
  EXPECT_EQ(combo->Text(), "Apple");
}

// The list that drops down is as tall as its items, up to the drop-down
// count; whenever it cannot show them all it shows a scroll bar, and when it
// can, it shows them from the first whichever item is chosen.
TEST_F(SeListWidgetTest, ComboListFitsItsItemsAndScrollsOnlyWithABar) {
  struct Case {
    int items;
    int chosen;
  };
  // One list shorter than the limit of 8, two exactly at it with the last and the first item
  // chosen, and one past it, which needs the bar.
  for (const Case c : {Case{3, 2}, Case{8, 7}, Case{8, 0}, Case{12, 11}}) {
    SCOPED_TRACE(testing::Message() << c.items << " items, item " << c.chosen << " chosen");
    auto* combo = Place<TSeCustomComboBox>(10, 10, 150, 21);
    QStringList items;
    for (int i = 0; i < c.items; ++i) items << QString("drive %1").arg(i);
    combo->SetItems(items);
    combo->SetComboStyle(kcsDropDownList);
    combo->SetDropDownCount(8);
    ShowForm();
    // Chosen before the list opens, since the test is about where the list stands on opening.
    combo->SetItemIndex(c.chosen);
    combo->DropDown();
    ASSERT_TRUE(combo->DroppedDown());
    TSeCustomListBox* list = combo->ListBox();
    const int shown = std::min(c.items, 8);
    const TRect inner = list->GetBorderClientRect();
    // The inside must be a whole number of rows: a few pixels less would cut off the last item
    // with no bar to reach it.
    EXPECT_EQ(inner.Bottom - inner.Top, shown * list->ItemHeight());
    // The list may have no scroll bar object at all, so the pointer is tested before its
    // visibility.
    const bool bar = list->ScrollBar() && list->ScrollBar()->Visible();
    EXPECT_EQ(bar, c.items > 8);
    if (!bar) {
      EXPECT_EQ(list->FirstVisible(), 0);
    }
    // The chosen item must be fully in view. With 12 items and 8 rows, item 11 shows only if the
    // list opens scrolled to item 4 or later.
    const TRect chosen = list->ItemRect(c.chosen);
    EXPECT_TRUE(chosen.Top >= inner.Top && chosen.Bottom <= inner.Bottom) << chosen.Top << " " << chosen.Bottom;
    // Closed before the combo is deleted, so that no open list outlasts its combo; the next round
    // puts a new one in the same place.
    combo->CloseActiveDropDown();
    delete combo;
  }
}

TEST_F(SeListWidgetTest, ComboOpensAboveNearTheScreenBottom) {
  auto* combo = Place<TSeCustomComboBox>(10, 10, 150, 21);
  combo->SetItems({"a", "b"});
  ShowForm();
  const QRect screen = combo->screen()->geometry();
  // Window frame aside, the combo's lower edge ends up about 60 - 10 - 21 = 29 pixels above the
  // screen bottom, which the test relies on being too little for the list.
  form->move(form->x(), screen.bottom() - 60);
  // Lets the move take effect before DropDown works out where the list fits.
  QApplication::processEvents();
  combo->DropDown();
  ASSERT_TRUE(combo->DroppedDown());
  // QRect's bottom is the last row inside the popup, so this allows it to reach the combo's top
  // row but go no lower.
  EXPECT_LT(combo->DropDownWindow()->geometry().bottom(), combo->mapToGlobal(QPoint(0, 0)).y() + 1);
  combo->CloseActiveDropDown();
  EXPECT_FALSE(combo->DroppedDown());
}

TEST_F(SeListWidgetTest, ComboCompletesTypedTextAndNeverOnDeleting) {
  auto* combo = Place<TSeCustomComboBox>(10, 10, 150, 21);
  combo->SetItems({"Apple", "Banana"});
  combo->SetAutoComplete(true);
  ShowForm();
  combo->SetFocus();
  QTest::keyClicks(combo, "b");
  ASSERT_TRUE(combo->AutoCompleteTimer()->Enabled());
  // The handler is called by hand, so the test need not wait for the interval.
  combo->AutoCompleteTimer()->OnTimer(combo->AutoCompleteTimer());
  EXPECT_EQ(combo->Text(), "Banana");
  // The added part is left selected, so the next key typed replaces it: "x" turns "Banana" into
  // "Bx", keeping the item's capital B.
  EXPECT_EQ(combo->SelText(), "anana");
  QTest::keyClicks(combo, "x");
  EXPECT_EQ(combo->Text(), "Bx");
  combo->AutoCompleteTimer()->OnTimer(combo->AutoCompleteTimer());
  EXPECT_EQ(combo->Text(), "Bx");  // nothing starts so
  QTest::keyClick(combo, Qt::Key_Backspace);
  // "B" would match Banana again, so only the memory of the deletion keeps the text from being
  // completed.
  combo->AutoCompleteTimer()->OnTimer(combo->AutoCompleteTimer());
  EXPECT_EQ(combo->Text(), "B");  // deleting does not complete
}

TEST_F(SeListWidgetTest, ListBoxClicksChecksAndExtendedSelection) {
  auto* list = Place<TSeCustomListBox>(10, 10, 150, 100);
  QStringList items;
  for (int i = 0; i < 30; ++i) items << QString("Item %1").arg(i);
  list->SetItems(items);
  list->SetMultiSelect(true);
  list->SetShowCheckBoxes(true);
  ShowForm();
  // Aims at the check box, 7 pixels in, or at the text, 40 pixels in. The rectangle is asked for
  // at each click because scrolling moves the rows.
  auto clickAt = [&](int index, bool onCheck, Qt::KeyboardModifiers mods = {}) {
    const TRect r = list->ItemRect(index);
    const QPoint p(onCheck ? r.Left + 7 : r.Left + 40, (r.Top + r.Bottom) / 2);
    QTest::mouseMove(list, p);
    QTest::mouseClick(list, Qt::LeftButton, mods, p);
  };
  clickAt(2, false);
  EXPECT_EQ(list->ItemIndex(), 2);
  EXPECT_EQ(list->GetState(2), csUnchecked);
  clickAt(3, true);
  EXPECT_EQ(list->ItemIndex(), 3);
  EXPECT_EQ(list->GetState(3), csChecked);
  clickAt(5, false, Qt::ShiftModifier);
  EXPECT_EQ(list->SelCount(), 3);  // 3..5
  // Control adds item 0 to 3, 4 and 5, and makes it both the current item and the new anchor; the
  // Space and Shift+Down below depend on that.
  clickAt(0, false, Qt::ControlModifier);
  EXPECT_EQ(list->SelCount(), 4);
  EXPECT_TRUE(list->GetSelected(0));
  QTest::keyClick(list, Qt::Key_Space);
  EXPECT_EQ(list->GetState(0), csChecked);
  QTest::keyClick(list, Qt::Key_Down, Qt::ShiftModifier);
  EXPECT_EQ(list->SelCount(), 2);  // from the anchor 0 to 1
  // The wheel scrolls three rows a notch; the current item stays.
  Wheel(list, -120);
  EXPECT_EQ(list->ScrollBar()->Position(), 3);
  // Item 1 has now scrolled out above the top row, yet remains current.
  EXPECT_EQ(list->ItemIndex(), 1);
}

TEST_F(SeListWidgetTest, ListBoxTakesAMillionItems) {
  auto* list = Place<TSeCustomListBox>(10, 10, 150, 100);
  QStringList items;
  items.reserve(1000000);
  for (int i = 0; i < 1000000; ++i) items.append(QString::number(i));
  list->SetItems(items);
  ShowForm();
  list->SetFocus();
  QTest::keyClick(list, Qt::Key_End);
  EXPECT_EQ(list->ItemIndex(), 999999);
  // Paints at once with the view at the far end of the list.
  list->repaint();
  QTest::keyClick(list, Qt::Key_PageUp);
  EXPECT_LT(list->ItemIndex(), 999999);
  // Cleared through the strings and not the list box, which must still drop its current item. The
  // key and repaint that follow would trip over an index left from the old items.
  list->Items()->Clear();
  EXPECT_EQ(list->ItemIndex(), -1);
  QTest::keyClick(list, Qt::Key_Down);
  list->repaint();
  EXPECT_EQ(list->ItemIndex(), -1);
}
