/*
 * An edit field with a drop-down list, where one list box moves between two parents. While closed,
 * the list is a hidden child of the combo; DropDown makes a new popup window and ShowList moves
 * the list into it, and CloseUp brings it back. The window must not be deleted while it holds the
 * list, so CloseUp comes first. Choices from keys, wheel or list all go through SetItemIndex,
 * which keeps the index in range. Text changes start a timer that leads to DoAutoComplete, and
 * busy_ blocks that path while the code itself sets the text.
 */
#include "skin/se_combobox.h"

#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QWheelEvent>
#include <algorithm>

#include "platform/gui/Canvas.h"
#include "platform/gui/Painters.h"
#include "skin/se_drawing.h"

namespace {

// The program-wide open list: one at a time.
struct DropDownState {
  // A QPointer turns null by itself when the combo is destroyed, so a stale pointer can't be left
  // here.
  QPointer<TSeCustomComboBox> active;
};

DropDownState& DropDowns() {
  static DropDownState state;
  return state;
}

}  // namespace

namespace se {

TSeCustomComboBox* ActiveDropDownCombo() { return DropDowns().active; }

void ActiveDropDownClose() {
  if (TSeCustomComboBox* combo = DropDowns().active) combo->CloseActiveDropDown();
}

}  // namespace se

// ---- the popup window ----

TSeComboWindow::TSeComboWindow(TSeCustomComboBox* combo) : TCustomForm(combo), combo_(combo) {
  SetBorderStyle(bsNone);
  // A Qt popup closes on a click outside it. That reaches the combo through hideEvent, not through
  // a key or a list click.
  setWindowFlags(Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint);
  setAttribute(Qt::WA_ShowWithoutActivating, true);
}

// Returns true when the key was used up. CloseUp runs before hide, so hideEvent finds the list
// already back at its combo and does not close it a second time.
bool TSeComboWindow::Key(int qtKey) {
  if (!combo_) return false;
  switch (qtKey) {
    case Qt::Key_Escape:
      combo_->CloseUp();
      hide();
      return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
      if (combo_->list_) combo_->SetItemIndex(combo_->list_->ItemIndex());
      combo_->CloseUp();
      hide();
      return true;
    default: return false;
  }
}

// ShowList installs this filter on the list, which holds the focus while open. Returning true
// keeps the key from reaching the list.
bool TSeComboWindow::eventFilter(QObject* watched, QEvent* event) {
  // The window sees the keys before its list does.
  if (event->type() == QEvent::KeyPress && Key(static_cast<QKeyEvent*>(event)->key())) return true;
  return TCustomForm::eventFilter(watched, event);
}

void TSeComboWindow::keyPressEvent(QKeyEvent* event) {
  if (!Key(event->key())) TCustomForm::keyPressEvent(event);
}

// The window test skips a popup that the combo no longer uses, and the parent test skips a list
// that CloseUp has already taken back.
void TSeComboWindow::hideEvent(QHideEvent* event) {
  TCustomForm::hideEvent(event);
  // Hidden by a click elsewhere: the list goes back to its combo.
  if (combo_ && combo_->window_ == this && combo_->list_ && combo_->list_->Parent() == this) combo_->CloseUp();
}

void TSeComboWindow::closeEvent(QCloseEvent* event) {
  // Closing only hides: the window lives until the next drop-down.
  event->ignore();
  hide();
}

// ---- the combo box ----

TSeCustomComboBox::TSeCustomComboBox(TComponent* owner) : TSeCustomEdit(owner) {}

void TSeCustomComboBox::Init() {
  TSeCustomEdit::Init();
  list_ = CreateListBox(this);
  list_->SetKeyClick(false);
  list_->SetParent(this);
  list_->SetVisible(false);
  // The parked list is still a child of the combo, so it must not become a stop of its own for the
  // Tab key.
  list_->SetTabStop(false);
  list_->OnClick = [this](TControl*) { ListBoxClick(); };
  timer_ = new TTimer(this);
  timer_->SetInterval(100);
  timer_->SetEnabled(false);
  timer_->OnTimer = [this](TTimer*) { DoAutoComplete(); };
}

TSeCustomComboBox::~TSeCustomComboBox() {
  // The list has to leave the window before the window is deleted below, since a Qt parent deletes
  // its children. Deleting a null window, when no list was ever opened, does nothing.
  if (list_) CloseUp();
  if (DropDowns().active == this) DropDowns().active = nullptr;
  if (timer_) timer_->SetEnabled(false);
  delete window_.data();
}

TSeCustomListBox* TSeCustomComboBox::CreateListBox(TComponent* owner) { return Create<TSeCustomListBox>(owner); }

void TSeCustomComboBox::Loaded() {
  // Text set while loading must not start auto-complete; Change tests busy_ before it starts the
  // timer.
  busy_ = true;
  TSeCustomEdit::Loaded();
  busy_ = false;
  typed_.clear();
}

// In the list style the edit's own text is kept empty by SetComboStyle, so the current item
// supplies the text.
QString TSeCustomComboBox::Text() const {
  if (style_ == kcsDropDownList && list_ && item_index_ >= 0 && item_index_ < list_->Items()->Count())
    return list_->Items()->Strings(item_index_);
  return TSeCustomEdit::Text();
}

// With index 4 and three new items, SetItemIndex brings the index down to 2; with no items it
// becomes -1. An index that is still in range stays, even if it now names another string.
void TSeCustomComboBox::SetItems(const QStringList& items) {
  if (!list_) return;
  list_->SetItems(items);
  // The current item must still name one.
  if (item_index_ >= list_->Items()->Count()) SetItemIndex(item_index_);
}

void TSeCustomComboBox::SetFlat(bool value) {
  if (list_) list_->SetFlat(value);
}
void TSeCustomComboBox::SetShowCheckBoxes(bool value) {
  if (list_) list_->SetShowCheckBoxes(value);
}
void TSeCustomComboBox::SetSorted(bool value) {
  if (list_) list_->SetSorted(value);
}
void TSeCustomComboBox::SetWordWrap(bool value) {
  if (list_) list_->SetWordWrap(value);
}

void TSeCustomComboBox::SetListStyle(TSeListBoxStyle value) {
  if (!list_) return;
  // For the four styles below the list's item height is copied back. DropDown writes item_height_
  // into the list and sizes the window by it, so an old value would undo the style's height.
  list_->SetListStyle(value);
  if (value == lbFonts || value == lbFontSamples || value == lbColors || value == lbColorNames)
    item_height_ = list_->ItemHeight();
  Invalidate();
}

void TSeCustomComboBox::SetItemIndex(int value) {
  item_index_ = value;
  // While loading, the editable style stores the value unchecked, as the items may not be there
  // yet.
  if (style_ == kcsDropDown && Loading()) return;
  const int count = list_ ? list_->Items()->Count() : 0;
  // The lower limit must come before the upper one: with an empty list, -5 becomes 0 here and then
  // -1 below. The value -1 itself passes and means no item.
  if (item_index_ < -1) item_index_ = 0;
  if (item_index_ > count - 1) item_index_ = count - 1;
  if (style_ == kcsDropDown && item_index_ >= 0) TSeCustomEdit::SetText(list_->Items()->Strings(item_index_));
  // The index is not compared with the old one, so setting the same item again also reports a
  // change.
  if (style_ == kcsDropDownList && !Loading()) Change();
  Invalidate();
}

void TSeCustomComboBox::SetComboStyle(TSeComboStyle value) {
  const bool changed = value != style_;
  style_ = value;
  if (value == kcsDropDown) {
    // Coming back from the list style, this restores the read-only setting the edit had before
    // that style forced it on.
    if (!Loading() && changed) SetReadOnly(saved_read_only_);
    if (IsFocused()) ShowCaret();
    saved_read_only_ = ReadOnly();
  } else {
    // style_ is already the new one, so this call follows the list style's rules. With an empty
    // list the index goes back to -1.
    if (item_index_ == -1) SetItemIndex(0);
    // Only the edit's own setting is kept, not the one this style forced.
    if (changed) saved_read_only_ = ReadOnly();
    SetReadOnly(true);
    TSeCustomEdit::SetText(QString());
    HideCaret();
  }
  Invalidate();
}

void TSeCustomComboBox::SetButtonAlign(TSeComboButtonAlign value) {
  button_align_ = value;
  Invalidate();
}

// Leaves out the button's width on its side and cuts the height to one line. GetButtonRect starts
// from this result, so a change here moves the button too.
TRect TSeCustomComboBox::GetEditRect() const {
  TRect r = TSeCustomEdit::GetEditRect();
  if (button_align_ == cbaLeft)
    r.Left += GetButtonWidth();
  else
    r.Right -= GetButtonWidth();
  r.Bottom = r.Top + LineHeight();
  return r;
}

TRect TSeCustomComboBox::GetButtonRect() const {
  TRect r = GetEditRect();
  // Without auto-size the button follows the control's height, with the same margin below as
  // above.
  if (!AutoSize()) r.Bottom = PaintedHeight() - r.Top;
  r = se::GrowRect(r, 2);
  const int w = GetButtonWidth();
  if (button_align_ == cbaRight) {
    // A strip as wide as the button is taken inside the edge and then moved outward by its own
    // width, into the space GetEditRect left free. With the edge at 82 and a width of 17 it goes
    // from 65 to 82, then to 82 to 99.
    r.Left = r.Right - w;
    OffsetRect(r, w, 0);
  } else {
    r.Right = r.Left + w;
    OffsetRect(r, -w, 0);
  }
  return r;
}

// ---- painting ----

void TSeCustomComboBox::PaintEditBackground(const TRect& rect, TCanvas& canvas) {
  // The background is widened on the button's side, so the area next to and behind the button is
  // filled before the button is drawn.
  TRect r = rect;
  if (button_align_ == cbaRight)
    r.Right += BorderWidth() + 1;
  else
    r.Left -= BorderWidth() + 1;
  TSeCustomEdit::PaintEditBackground(r, canvas);
  TRect button = GetButtonRect();
  unsigned state = DFCS_SCROLLCOMBOBOX;
  if (button_pressed_) state |= DFCS_PUSHED;
  if (!Enabled()) state |= DFCS_INACTIVE;
  DrawFrameControl(canvas, button, DFC_SCROLL, state);
  if (style_ == kcsDropDownList) PaintListItemText(se::GrowRect(rect, 1));
}

void TSeCustomComboBox::PaintListItemText(const TRect& rect) {
  if (!list_ || item_index_ < 0 || item_index_ >= list_->Items()->Count()) {
    if (IsFocused()) se::DrawFocusRectColor(*Canvas(), rect, clBlack);
    return;
  }
  TRect r = rect;
  r.Right = std::min(r.Right, GetEditRect().Right + 1);
  // The list draws the item by its own selection flag, so the flag is set to the combo's focus for
  // this one call and put back afterwards.
  const bool was = list_->GetSelected(item_index_);
  list_->SetSelected(item_index_, IsFocused());
  list_->PaintItem(*Canvas(), item_index_, r);
  list_->SetSelected(item_index_, was);
  if (IsFocused()) se::DrawFocusRectColor(*Canvas(), r, clBlack);
}

// ---- drop-down ----

void TSeCustomComboBox::DropDown() {
  if (!list_) return;
  // A window from an earlier drop-down may still exist, hidden. The list is taken out of it before
  // it is deleted.
  if (window_) {
    CloseUp();
    delete window_.data();
  }
  window_ = new TSeComboWindow(this);
  const TPoint p = ClientToScreen({0, PaintedHeight()});
  const TRect listInner = list_->GetBorderClientRect();
  // The frame is the list's border above plus the one below its inner area.
  const int frame = listInner.Top + (list_->PaintedHeight() - listInner.Bottom);
  // As tall as its items, up to the drop-down count.
  const int shown = std::min(std::max(1, drop_down_count_), std::max(1, list_->Items()->Count()));
  // Three items of height 16 with a drop-down count of 8 give 48, plus the frame. An empty list
  // still gets one row.
  const int rows = shown * std::max(1, item_height_);
  const int height = rows + frame;
  int left = p.X, top = p.Y;
  const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
  if (screen) {
    // QRect's bottom and right name the last pixel inside, hence the + 1 below. On a screen 1080
    // high, a 50 high list at y 1060 would end at 1110, so above a combo 21 high it starts at 989.
    const QRect area = screen->geometry();
    // Not enough room below: the list opens above the combo.
    if (area.bottom() + 1 < p.Y + height) top = p.Y - PaintedHeight() - height;
    if (area.right() + 1 < p.X + Width()) left = area.right() + 1 - Width();
    // These limits come last, so that a list larger than the screen still shows its top left
    // corner.
    top = std::max(top, area.top());
    left = std::max(left, area.left());
  }
  window_->setGeometry(left, top, Width(), height);
  // The current item (or the first) is where the keys start.
  for (int i = 0; i < list_->Items()->Count(); ++i) list_->SetSelected(i, false);
  list_->SetItemHeight(item_height_);
  list_->SetColor(Color());
  const int count = list_->Items()->Count();
  // Only the list's index is set. A combo without an item keeps -1 until the user picks one.
  if (item_index_ >= 0)
    list_->SetItemIndex(item_index_);
  else if (count > 0)
    list_->SetItemIndex(0);
  list_->SelectRange();
  window_->show();
  ShowList();
  list_->SetBounds(0, 0, window_->width(), window_->height());
  list_->UpdateScrollBar();
  // The same index is set again now that the list has its final size and scroll range.
  list_->SetItemIndex(list_->ItemIndex());
  list_->setFocus(Qt::PopupFocusReason);
  list_->Invalidate();
}

// Moves the list into the window unless it is already shown there. It is made visible after the
// move, because Qt hides a widget whose parent changes.
void TSeCustomComboBox::ShowList() {
  if (!list_->Visible() || list_->Parent() != window_) {
    list_->SetParent(window_);
    list_->installEventFilter(window_);
    list_->SetFont(*Font());
    list_->SetVisible(true);
    DropDowns().active = this;
  }
  if (OnDropDown) OnDropDown(this);
}

void TSeCustomComboBox::CloseUp() {
  if (!list_) return;
  // A list that is already parked ends the call here, so repeated calls neither move the focus nor
  // fire OnCloseUp again.
  if (!list_->Visible() && list_->Parent() == this) {
    if (DropDowns().active == this) DropDowns().active = nullptr;
    return;
  }
  // The button stays pressed as long as the list is open; MouseUp leaves it alone and this line
  // releases it.
  button_pressed_ = false;
  list_->SetVisible(false);
  if (window_) list_->removeEventFilter(window_);
  list_->SetParent(this);
  Invalidate();
  if (Enabled() && CanFocus()) {
    // Taking the focus back is no activation of the form.
    TCustomForm* form = GetParentForm(this);
    auto activate = form ? std::exchange(form->OnActivate, nullptr) : nullptr;
    SetFocus();
    if (form) form->OnActivate = activate;
  }
  if (OnCloseUp) OnCloseUp(this);
  // Cleared after OnCloseUp, so during that event ActiveDropDownCombo still returns this combo.
  if (DropDowns().active == this) DropDowns().active = nullptr;
}

void TSeCustomComboBox::CloseActiveDropDown() {
  if (!window_) return;
  CloseUp();
  window_->hide();
}

// OnAllowChange can refuse the new item, but the list closes either way. The window is tested
// again at the end because the events fired in between may have removed it.
void TSeCustomComboBox::ListBoxClick() {
  if (!window_ || !list_) return;
  if (OnListBoxClick) OnListBoxClick(this);
  bool allow = true;
  const int index = list_->ItemIndex();
  if (OnAllowChange && index >= 0 && index < list_->Items()->Count())
    OnAllowChange(this, index, list_->Items()->Strings(index), allow);
  if (allow && index >= 0) SetItemIndex(index);
  CloseUp();
  if (window_) window_->hide();
}

// ---- auto-complete ----

void TSeCustomComboBox::Change() {
  TSeCustomEdit::Change();
  // The timer delays completion until after the key press. DoAutoComplete turns it off again, so
  // each start leads to one run.
  if (!Loading() && auto_complete_ && !busy_ && timer_) timer_->SetEnabled(true);
}

// With "Ti" typed and an item "Times", the text becomes "Times" with "mes" selected, so the next
// key replaces the added part. typed_ keeps "Ti"; deleting the selection gives "Ti" again, which
// equals typed_ and is not completed anew.
void TSeCustomComboBox::DoAutoComplete() {
  if (timer_) timer_->SetEnabled(false);
  const QString typed = Text();
  if (typed.size() < typed_.size()) {
    typed_ = typed;  // deleting never completes
    return;
  }
  if (typed == typed_ || busy_ || !list_ || typed.isEmpty()) return;
  typed_ = typed;
  busy_ = true;
  const TVexListBoxItems& items = *list_->Items();
  // The first match in list order wins. Case is ignored, and the item's own spelling replaces the
  // typed letters.
  for (int i = 0; i < items.Count(); ++i) {
    const QString item = items.List()[i];
    if (!item.startsWith(typed, Qt::CaseInsensitive)) continue;
    TSeCustomEdit::SetText(item);
    SetSelLength(0);
    SetCaretIndex(static_cast<int>(item.size()));
    SetSelStart(static_cast<int>(typed.size()));
    SetSelLength(static_cast<int>(item.size() - typed.size()));
    break;
  }
  busy_ = false;
}

// ---- input ----

void TSeCustomComboBox::KeyDown(int& key, TShiftState shift) {
  TSeCustomEdit::KeyDown(key, shift);
  // A key of 0 means the edit has already used it.
  if (key == 0) return;
  const int qt = QtKeyFromVirtualKey(key);
  if (qt == Qt::Key_Down && (shift & ssAlt)) {
    DropDown();
    return;
  }
  const int count = list_ ? list_->Items()->Count() : 0;
  bool moved = true;
  switch (qt) {
    case Qt::Key_Up: SetItemIndex(item_index_ - 1); break;
    case Qt::Key_Down: SetItemIndex(item_index_ + 1); break;
    case Qt::Key_PageUp:
      // A page is three items. From index 1 this asks for -2, which SetItemIndex turns into 0.
      if (style_ == kcsDropDownList) SetItemIndex(item_index_ - 3);
      break;
    case Qt::Key_PageDown:
      if (style_ == kcsDropDownList) SetItemIndex(item_index_ + 3);
      break;
    case Qt::Key_Home:
      if (style_ == kcsDropDownList) SetItemIndex(0);
      break;
    case Qt::Key_End:
      if (style_ == kcsDropDownList) SetItemIndex(count - 1);
      break;
    default: moved = false; break;
  }
  // Up from index 0 gives -1, which SetItemIndex accepts as no item; this returns to the first
  // one.
  if (moved && item_index_ < 0 && count > 0) SetItemIndex(0);
}

void TSeCustomComboBox::UpdateCursor(int x, int y) {
  const bool arrow = style_ == kcsDropDownList || PtInRect(GetButtonRect(), {x, y});
  setCursor(arrow ? Qt::ArrowCursor : Qt::IBeamCursor);
}

void TSeCustomComboBox::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  // A click on the button never reaches the edit, whichever mouse button it was, but only the left
  // one opens the list.
  if (PtInRect(GetButtonRect(), {x, y})) {
    if (CanFocus() && !hasFocus()) SetFocus();
    if (button == mbLeft) {
      button_pressed_ = true;
      Invalidate();
      DropDown();
    }
    return;
  }
  TSeCustomEdit::MouseDown(button, shift, x, y);
  // In the list style the whole field works like the button, except for the right mouse button.
  if (style_ == kcsDropDownList && button != mbRight) DropDown();
}

void TSeCustomComboBox::MouseMove(TShiftState shift, int x, int y) {
  TSeCustomEdit::MouseMove(shift, x, y);
  const bool hot = PtInRect(GetButtonRect(), {x, y});
  if (hot != button_hot_) {
    button_hot_ = hot;
    Invalidate();
  }
  UpdateCursor(x, y);
}

void TSeCustomComboBox::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  TSeCustomEdit::MouseUp(button, shift, x, y);
  if (button_pressed_ && !DroppedDown()) {
    button_pressed_ = false;
    Invalidate();
  }
}

void TSeCustomComboBox::MouseLeave() {
  TSeCustomEdit::MouseLeave();
  if (button_hot_) {
    button_hot_ = false;
    Invalidate();
  }
}

void TSeCustomComboBox::FocusEnter() {
  TSeCustomEdit::FocusEnter();
  // This style has no text to edit, so the caret is hidden again each time the focus arrives.
  if (style_ == kcsDropDownList) HideCaret();
  Invalidate();
}

void TSeCustomComboBox::FocusExit() {
  TSeCustomEdit::FocusExit();
  Invalidate();
}

void TSeCustomComboBox::contextMenuEvent(QContextMenuEvent* event) {
  if (style_ == kcsDropDownList) {
    // Accepting the event without a menu keeps Qt from passing it on to the parent.
    event->accept();
    return;
  }
  TSeCustomEdit::contextMenuEvent(event);
}

void TSeCustomComboBox::wheelEvent(QWheelEvent* event) {
  // A notch is one item.
  const int delta = event->angleDelta().y();
  // Accepted before the tests below, so that the parent does not scroll when the combo has nothing
  // to move.
  event->accept();
  if (delta == 0) return;
  const int d = se::WheelLines(wheel_rest_, delta, 1);
  if (d == 0) return;
  const int count = list_ ? list_->Items()->Count() : 0;
  if (count == 0) return;
  // A positive d moves toward the first item and stops at 0. The other end is left to
  // SetItemIndex: in a list of five, index 4 with d at -1 asks for 5 and stays at 4.
  SetItemIndex(std::max(0, item_index_ - d));
  Invalidate();
}
