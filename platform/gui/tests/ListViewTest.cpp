// The report-style list view through its host names, driven with QTest.

#include <gtest/gtest.h>

#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QTest>
#include <QTreeView>
#include <memory>
#include <vector>

#include "platform/core/StringList.h"
#include "platform/gui/Forms.h"
#include "platform/gui/ListView.h"
#include "platform/gui/Menus.h"
#include "platform/gui/testmain/PrintQString.h"

namespace {

// Owns a 400 by 240 form that the list fills, with two columns of 256 and 80 pixels. The form
// stays hidden after SetUp, so a test that sends mouse or drag events calls ShowForm first. `list`
// is a bare pointer to a control created with the form as its owner, so use it only while `form`
// lives.
class ListViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    form = CreateUnique<TForm>();
    form->SetBounds(0, 0, 400, 240);
    list = Create<TListView>(form.get());
    list->SetParent(form.get());
    list->SetAlign(alClient);
    list->SetViewStyle(vsReport);
    list->SetGridLines(true);
    list->SetRowSelect(true);
    TListColumn* name = list->Columns()->Add();
    name->SetCaption("Name (Drop files and folders here)");
    name->SetWidth(256);
    TListColumn* size = list->Columns()->Add();
    size->SetCaption("Size (Byte)");
    size->SetWidth(80);
    size->SetAlignment(taRightJustify);
  }
  // The caption is what the model gives as column 0. The first sub-item is column 1, so `size`
  // lands under "Size (Byte)".
  TListItem* AddRow(const QString& caption, const QString& size) {
    TListItem* item = list->Items()->Add();
    item->SetCaption(caption);
    item->SubItems()->Add(size);
    return item;
  }
  // Returns void because ASSERT_TRUE needs that. A failed wait ends this method and marks the test
  // as failed, but the caller's next line still runs.
  void ShowForm() {
    form->Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
  }
  // Gives a point at half the row's height, `dx` pixels in from its left edge, in viewport
  // coordinates. DisplayRect is in the list's coordinates while the mouse and drag events go to
  // the viewport, so mapFrom takes off the offset between them. A row from 20 to 38 gives y = 29
  // before that shift.
  QPoint RowPoint(TListItem* item, int dx = 20) {
    const TRect r = item->DisplayRect();
    return list->View()->viewport()->mapFrom(list, QPoint(r.Left + dx, (r.Top + r.Bottom) / 2));
  }
  std::unique_ptr<TForm> form;
  TListView* list = nullptr;
};

TEST_F(ListViewTest, ColumnsAndItemsShowInTheView) {
  int payload = 3;
  TListItem* a = AddRow("C:\\a.txt", "1,024");
  a->SetData(&payload);
  AddRow("D:\\Music", "12,345,678");
  // Inserting at 0 moves the two earlier rows down: `a` goes from 0 to 1 and "D:\\Music" from 1 to
  // 2. The row numbers used with the model below count on this.
  TListItem* first = list->Items()->Insert(0);
  first->SetCaption("E:\\first");

  EXPECT_EQ(list->Columns()->Count(), 2);
  EXPECT_EQ(list->Columns()->Items(0)->Width(), 256);
  EXPECT_EQ(list->View()->header()->sectionSize(0), 256);
  EXPECT_EQ(list->Items()->Count(), 3);
  EXPECT_EQ(a->Index(), 1);
  EXPECT_EQ(list->Items()->Item(1)->Data(), &payload);
  QAbstractItemModel* model = list->View()->model();
  EXPECT_EQ(model->headerData(1, Qt::Horizontal).toString(), "Size (Byte)");
  EXPECT_EQ(model->index(2, 1).data().toString(), "12,345,678");
  // The inserted row was given no sub-item, and its second column must then read as empty text.
  EXPECT_EQ(model->index(0, 1).data().toString(), "");
  // The change must be readable through the model pointer fetched earlier, without adding the row
  // again.
  a->SubItems()->SetStrings(0, "2,048");
  EXPECT_EQ(model->index(1, 1).data().toString(), "2,048");
  // With three rows the valid indexes are 0 to 2, so the count itself is the first index that
  // throws.
  EXPECT_THROW(list->Items()->Item(3), EListError);

  list->Items()->Delete(0);
  EXPECT_EQ(a->Index(), 0);
  EXPECT_EQ(list->Items()->IndexOf(a), 0);
  list->Items()->Clear();
  EXPECT_EQ(model->rowCount(), 0);
}

// The line under a row: the host's button face on a list of the window
// colour, and a shade of the list's own colours on one that has them (a
// dark skin's list would otherwise carry glaring light lines).
TEST_F(ListViewTest, GridLinesTakeAShadeOfTheListsOwnColours) {
  AddRow("C:\\a.txt", "1,024");
  AddRow("C:\\b.txt", "2,048");
  ShowForm();
  // The expected shades mix two parts of `back` with one part of `text`, with the fraction
  // dropped. Red in the dark case is (2 * 36 + 232) / 3 = 101, and in the light case (2 * 250 +
  // 32) / 3 = 177. The first case uses system colours and expects the button face instead of a
  // mix.
  struct Case {
    TColor back, text, line;
  } const cases[] = {
      {clWindow, clWindowText, clBtnFace},
      {RGB(36, 38, 42), RGB(232, 232, 232), RGB(101, 102, 105)},
      {RGB(250, 250, 235), RGB(32, 48, 24), RGB(177, 182, 164)},
  };
  for (const Case& c : cases) {
    list->SetColor(c.back);
    // The font is copied and set back whole, so that its colour is the one thing that differs from
    // what the list had.
    TFont font = *list->Font();
    font.SetColor(c.text);
    list->SetFont(font);
    const QImage shown = list->View()->viewport()->grab().toImage();
    // The second row: the first is the current one, framed by the style.
    const TRect r = list->Items()->Item(1)->DisplayRect();
    // x = 200 is inside the 256 pixel first column and well to the right of an eight-letter
    // caption, so the pixel shows line and not text. Bottom - 1 is the last pixel line of the row,
    // where the grid line is drawn.
    const QPoint under = list->View()->viewport()->mapFrom(list, QPoint(200, r.Bottom - 1));
    EXPECT_EQ(QColor(shown.pixel(under)), ColorToQColor(c.line)) << std::hex << c.back;
  }
}

TEST_F(ListViewTest, SelectionByMouseAndCodeReportsEachChangeOnce) {
  list->SetMultiSelect(true);
  TListItem* a = AddRow("a", "1");
  TListItem* b = AddRow("b", "2");
  TListItem* c = AddRow("c", "3");
  ShowForm();
  std::vector<std::pair<QString, bool>> events;
  list->OnSelectItem = [&](TControl*, TListItem* item, bool selected) {
    events.emplace_back(item->Caption(), selected);
  };
  QTest::mouseClick(list->View()->viewport(), Qt::LeftButton, {}, RowPoint(a));
  EXPECT_EQ(events, (std::vector<std::pair<QString, bool>>{{"a", true}}));
  // With Ctrl the click adds `c` and leaves `a` selected. Selected() then answers `a`, although
  // `c` was clicked last.
  QTest::mouseClick(list->View()->viewport(), Qt::LeftButton, Qt::ControlModifier, RowPoint(c));
  EXPECT_EQ(list->SelCount(), 2);
  EXPECT_TRUE(a->Selected());
  EXPECT_FALSE(b->Selected());
  EXPECT_EQ(list->Selected(), a);

  events.clear();
  // Changes made by code report through the same handler as clicks. The exact list of events also
  // shows that selecting `b` leaves the others alone while MultiSelect is on.
  b->SetSelected(true);
  a->SetSelected(false);
  EXPECT_EQ(events, (std::vector<std::pair<QString, bool>>{{"b", true}, {"a", false}}));

  // Deleting selected items from the last to the first, as the editor does.
  events.clear();
  // `b` and `c` are selected here. Going backwards, a deletion shifts only rows that were already
  // visited: 2 goes, then 1, and "a" stays at 0. Counting up would skip the row that moves into
  // the freed place.
  for (int i = list->Items()->Count() - 1; i >= 0; --i)
    if (list->Items()->Item(i)->Selected()) list->Items()->Delete(i);
  // Deleting a selected row is not reported as a deselection.
  EXPECT_TRUE(events.empty());
  ASSERT_EQ(list->Items()->Count(), 1);
  EXPECT_EQ(list->Items()->Item(0)->Caption(), "a");

  // Without MultiSelect, selecting one clears the other.
  list->SetMultiSelect(false);
  TListItem* d = AddRow("d", "4");
  list->Items()->Item(0)->SetSelected(true);
  d->SetSelected(true);
  EXPECT_EQ(list->SelCount(), 1);
  EXPECT_EQ(list->ItemIndex(), 1);
}

TEST_F(ListViewTest, EditingIsAskedAndReadOnlyRefuses) {
  TListItem* a = AddRow("Track 1", "3:5");
  ShowForm();
  int asked = 0;
  // `allow` is the handler's answer. Setting it to false stops the edit, while the second handler
  // below leaves it untouched and the edit goes ahead.
  list->OnEditing = [&](TControl*, TListItem*, bool& allow) {
    ++asked;
    allow = false;
  };
  EXPECT_FALSE(a->EditCaption());
  EXPECT_EQ(asked, 1);
  list->OnEditing = [&](TControl*, TListItem*, bool&) { ++asked; };
  QString reported;
  list->OnEdited = [&](TControl*, TListItem*, QString& text) { reported = text; };
  ASSERT_TRUE(a->EditCaption());
  QLineEdit* editor = nullptr;
  // The view creates its editor as a child of the viewport, so it has to be searched for there.
  // The visibility check passes over an editor that is hidden.
  for (QLineEdit* e : list->View()->viewport()->findChildren<QLineEdit*>())
    if (e->isVisible()) editor = e;
  ASSERT_NE(editor, nullptr);
  // Typing replaces the selection, so the caption ends as "Intro" with nothing left of "Track 1".
  editor->selectAll();
  QTest::keyClicks(editor, "Intro");
  QTest::keyClick(editor, Qt::Key_Return);
  // Qt's item delegate queues the commit after Return, so the events must run before the new
  // caption can be read.
  QCoreApplication::processEvents();
  EXPECT_EQ(reported, "Intro");
  EXPECT_EQ(a->Caption(), "Intro");
  list->SetReadOnly(true);
  EXPECT_FALSE(a->EditCaption());
  // Still 2, one refused and one allowed request: a read-only list refuses without calling
  // OnEditing.
  EXPECT_EQ(asked, 2);
}

TEST_F(ListViewTest, DropsNameTheSourceAndTheRowUnderTheMouse) {
  TListItem* a = AddRow("a", "1");
  TListItem* b = AddRow("b", "2");
  ShowForm();
  std::vector<TDragState> states;
  list->OnDragOver = [&](TControl* sender, TControl* source, int, int, TDragState state, bool& accept) {
    states.push_back(state);
    accept = source == nullptr || source == sender;
  };
  TListItem* target = nullptr;
  int drops = 0;
  list->OnDragDrop = [&](TControl*, TControl* source, int, int) {
    ++drops;
    EXPECT_EQ(source, nullptr);
    // Read inside the handler, because the drop target is cleared once the drop is over.
    target = list->DropTarget();
  };
  // A drag from another program: no source control.
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile("/tmp/x.mp3")});
  QWidget* viewport = list->View()->viewport();
  // The events go straight to the viewport in the order of a real drag: enter, move, drop. They
  // keep only a pointer to `data`, which must therefore outlive them.
  QDragEnterEvent enter(RowPoint(b), Qt::CopyAction, &data, Qt::LeftButton, {});
  QCoreApplication::sendEvent(viewport, &enter);
  EXPECT_TRUE(enter.isAccepted());
  QDragMoveEvent move(RowPoint(b), Qt::CopyAction, &data, Qt::LeftButton, {});
  QCoreApplication::sendEvent(viewport, &move);
  EXPECT_TRUE(move.isAccepted());
  EXPECT_EQ(list->DropTarget(), b);
  QDropEvent drop(RowPoint(b), Qt::CopyAction, &data, Qt::LeftButton, {});
  QCoreApplication::sendEvent(viewport, &drop);
  EXPECT_EQ(drops, 1);
  EXPECT_EQ(target, b);
  EXPECT_EQ(list->DropTarget(), nullptr);
  // The drop adds no state of its own to OnDragOver, not even a leaving one.
  EXPECT_EQ(states, (std::vector<TDragState>{dsDragEnter, dsDragMove}));
  EXPECT_EQ(FindControlOf(viewport), list);
  // GetItemAt takes the list's coordinates, so the viewport's offset, which RowPoint took off, is
  // added back to y.
  EXPECT_EQ(list->GetItemAt(5, RowPoint(a).y() + list->View()->viewport()->y()), a);

  // Without OnDragOver nothing is accepted.
  list->OnDragOver = nullptr;
  QDragMoveEvent refused(RowPoint(a), Qt::CopyAction, &data, Qt::LeftButton, {});
  QCoreApplication::sendEvent(viewport, &refused);
  EXPECT_FALSE(refused.isAccepted());
}

TEST_F(ListViewTest, DoubleClickAndDeletionEvents) {
  AddRow("a", "1");
  TListItem* b = AddRow("b", "2");
  ShowForm();
  int dbl = 0;
  list->OnDblClick = [&](TControl*) { ++dbl; };
  QTest::mouseDClick(list->View()->viewport(), Qt::LeftButton, {}, RowPoint(b, 100));
  EXPECT_EQ(dbl, 1);
  EXPECT_EQ(list->Selected(), b);
  std::vector<QString> deleted;
  // Set just before Clear. The handler can still read the captions, and the rows are reported from
  // first to last.
  list->OnDeletion = [&](TControl*, TListItem* item) { deleted.push_back(item->Caption()); };
  list->Items()->Clear();
  EXPECT_EQ(deleted, (std::vector<QString>{"a", "b"}));
  EXPECT_EQ(list->Selected(), nullptr);
}

TEST_F(ListViewTest, RightClickShowsThePopupMenu) {
  AddRow("a", "1");
  ShowForm();
  auto* popup = Create<TPopupMenu>(form.get());
  popup->Items()->Add(NewItem(form.get(), "&Remove"));
  EXPECT_EQ(list->View()->viewport()->contextMenuPolicy(), Qt::DefaultContextMenu);
  list->SetPopupMenu(popup);
  // With this policy Qt delivers right button events to the viewport as plain mouse events and
  // opens no context menu of its own. The list can then select the row and show the popup itself.
  EXPECT_EQ(list->View()->viewport()->contextMenuPolicy(), Qt::PreventContextMenu);
  QTest::mouseClick(list->View()->viewport(), Qt::RightButton, {}, RowPoint(list->Items()->Item(0)));
  ASSERT_NE(popup->Shown(), nullptr);
  EXPECT_EQ(popup->PopupComponent(), list);
  EXPECT_EQ(list->Selected(), list->Items()->Item(0));
  popup->Shown()->close();
  // The list must forget a popup that is freed before it, or PopupMenu() would return a dangling
  // pointer.
  delete popup;
  EXPECT_EQ(list->PopupMenu(), nullptr);
}

TEST_F(ListViewTest, ScrollsByPixelsAndReportsItsBars) {
  // BeginUpdate and EndUpdate go in pairs around the bulk insertion. The 200 rows are far more
  // than a 240 pixel form can show, so a vertical bar is needed.
  list->Items()->BeginUpdate();
  for (int i = 0; i < 200; ++i) AddRow(QStringLiteral("row %1").arg(i), "0");
  list->Items()->EndUpdate();
  ShowForm();
  QCoreApplication::processEvents();
  TScrollInfo info;
  ASSERT_TRUE(list->ScrollInfo(sbVertical, info));
  EXPECT_TRUE(info.Visible);
  list->Scroll(0, 37);
  ASSERT_TRUE(list->ScrollInfo(sbVertical, info));
  EXPECT_EQ(info.Position, 37);
  // Holds as long as a row is no higher than the 37 pixels scrolled. Position counts pixels here,
  // not rows.
  EXPECT_NE(list->TopItem(), list->Items()->Item(0));
}

}  // namespace
