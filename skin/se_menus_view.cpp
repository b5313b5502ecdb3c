// TSeItemView: laying out and painting one item's children, and tracking
// the mouse and the keys' selection over them.

#include <QEventLoop>
#include <QTimer>
#include <algorithm>

#include "skin/se_menus.h"

namespace {

constexpr int kScrollBand = 10;

}  // namespace

// ---- TSeItemView ----------------------------------------------------------

TSeItemView::TSeItemView(bool isMenuBar, bool horizontal) : is_menu_bar_(isMenuBar), horizontal_(horizontal) {
  measure_bitmap_.SetSize(4, 4);
}

TSeItemView::~TSeItemView() {
  StopScrollTimer();
  if (loop_) loop_->exit();
  // The menus opened from this one end with it, and no longer know it or
  // the items it showed them.
  for (TSeItemView* inner = child_view_; inner; inner = inner->child_view_) {
    inner->EndLoop();
    inner->items_ = nullptr;
    inner->hot_item_ = nullptr;
  }
  if (child_view_) child_view_->parent_view_ = nullptr;
  if (parent_view_ && parent_view_->child_view_ == this) parent_view_->child_view_ = nullptr;
}

TCanvas& TSeItemView::Canvas() { return measure_bitmap_.Canvas(); }

int TSeItemView::ShownCount() const {
  if (!items_) return 0;
  const int count = items_->Count();
  if (items_->Scrolled() && items_->ScrollCount() >= 1)
    return std::min(items_->ScrollCount(), std::max(0, count - items_->ScrollOffset()));
  return count;
}

void TSeItemView::UpdateLayout() {
  if (!items_) return;
  const int shown = ShownCount();
  const bool scrolled = items_->Scrolled() && items_->ScrollCount() >= 1;
  for (int i = 0; i < items_->Count(); ++i) items_->Items(i)->ItemRect() = {};
  if (items_->Count() > 0) GetItemRect(items_->Items(items_->Count() - 1));
  int width = 0, height = 0;
  const int first = scrolled ? items_->ScrollOffset() : 0;
  for (int i = first; i < first + shown && i < items_->Count(); ++i) {
    TSeCustomItem* child = items_->Items(i);
    if (!child->Visible()) continue;
    const TRect r = GetItemRect(child);
    if (horizontal_) {
      height = std::max(height, r.Height());
      width += r.Width();
    } else {
      width = std::max(width, r.Width());
      height += r.Height();
    }
  }
  if (scrolled && !horizontal_) height += 2 * kScrollBand;
  SetViewSize({width, height});
  view_width_ = width;
  view_height_ = height;
}

TRect TSeItemView::GetItemRect(TSeCustomItem* item) {
  if (!item || !item->Visible() || !items_) return {};
  if (!item->ItemRect().IsEmpty()) return item->ItemRect();
  TCanvas& canvas = Canvas();
  canvas.SetFont(se::MenuFont());
  if (item->Kind() != 0) {
    int w = 0, h = 0;
    item->MeasureItem(canvas, *this, w, h);
    const int W = owner_control_ ? owner_control_->width() : 0;
    TRect r;
    switch (item->Kind()) {
      case 1: r = Rect(W - w, 0, W, h); break;
      case 2: r = Rect(W - 2 * w, 0, W - w, h); break;
      case 3: r = Rect(W - 3 * w, 0, W - 2 * w, h); break;
      default: r = Rect(0, 0, w, h); break;
    }
    item->ItemRect() = Rect(r.Left + origin_.X, r.Top + origin_.Y, r.Right + origin_.X, r.Bottom + origin_.Y);
    return item->ItemRect();
  }
  const bool scrolled = items_->Scrolled() && items_->ScrollCount() >= 1;
  const int first = scrolled ? items_->ScrollOffset() : 0;
  const int last = scrolled ? first + ShownCount() : items_->Count();
  int running = 0, widest = 0, tallest = 0;
  for (int i = 0; i < items_->Count(); ++i) {
    TSeCustomItem* child = items_->Items(i);
    // In a bar a shown MDI icon (first) takes its place before the items.
    if (!child->Visible() || (child->Kind() != 0 && !(horizontal_ && child->Kind() == 4))) continue;
    int w = 0, h = 0;
    child->MeasureItem(canvas, *this, w, h);
    if (horizontal_) {
      running += w;
      tallest = std::max(tallest, h);
      if (child == item) {
        item->ItemRect() =
            Rect(origin_.X + running - w, origin_.Y, origin_.X + running, origin_.Y + tallest);
        return item->ItemRect();
      }
    } else {
      widest = std::max(widest, w);
      // Items above the shown window lie above the view; those below, under it.
      if (i >= first && i < last) running += h;
      const int top = i < first ? -100000 : (i >= last ? 100000 : running - h);
      const int shift = scrolled ? kScrollBand : 0;
      child->ItemRect() = Rect(origin_.X, origin_.Y + top + shift, origin_.X + widest, origin_.Y + top + h + shift);
    }
  }
  if (!horizontal_) {
    for (int i = 0; i < items_->Count(); ++i) {
      TSeCustomItem* child = items_->Items(i);
      if (child->Visible() && child->Kind() == 0) child->ItemRect().Right = origin_.X + widest;
    }
  }
  return item->ItemRect();
}

TRect TSeItemView::GetScrollButtonRect(int which) {
  if (!items_ || !items_->Scrolled() || items_->ScrollCount() < 1 || horizontal_) return {};
  if (which == 1) return Rect(origin_.X, origin_.Y, origin_.X + view_width_, origin_.Y + kScrollBand);
  return Rect(origin_.X, origin_.Y + view_height_ - kScrollBand, origin_.X + view_width_, origin_.Y + view_height_);
}

void TSeItemView::PaintItems(TCanvas& canvas) {
  if (!items_) return;
  canvas.SetFont(se::MenuFont());
  const bool scrolled = items_->Scrolled() && items_->ScrollCount() >= 1 && !horizontal_;
  if (scrolled) {
    items_->PaintScrollButton(canvas, *this, GetScrollButtonRect(1), 1, scroll_direction_ == 1);
    items_->PaintScrollButton(canvas, *this, GetScrollButtonRect(2), 2, scroll_direction_ == 2);
  }
  const int first = scrolled ? items_->ScrollOffset() : 0;
  const int last = scrolled ? first + ShownCount() : items_->Count();
  for (int i = 0; i < items_->Count(); ++i) {
    TSeCustomItem* child = items_->Items(i);
    if (!child->Visible() || child->PaintLocked()) continue;
    if (child->Kind() == 0 && (i < first || i >= last)) continue;
    const TRect r = GetItemRect(child);
    if (r.IsEmpty()) continue;
    child->PaintItem(canvas, *this, r, child == hot_item_, !tracking_);
  }
}

TPoint TSeItemView::ScreenToView(const QPoint& screenPoint) const {
  if (!window_) return {screenPoint.x(), screenPoint.y()};
  const QPoint p = window_->mapFromGlobal(screenPoint);
  return {p.x(), p.y()};
}

void TSeItemView::SetHotItem(TSeCustomItem* item) {
  if (item == hot_item_) return;
  TSeCustomItem* old = hot_item_;
  hot_item_ = item;
  if (old) InvalidateItem(old);
  if (item) InvalidateItem(item);
}

void TSeItemView::HotTrack(const QPoint& screenPoint) {
  if (!window_ || !items_) return;
  const TPoint p = ScreenToView(screenPoint);
  TSeCustomItem* old = hot_item_;
  if (!tracking_) hot_item_ = nullptr;
  if (items_->Scrolled() && items_->ScrollCount() >= 1 && !horizontal_) {
    if (PtInRect(GetScrollButtonRect(1), p)) {
      scroll_direction_ = 1;
      InvalidateScrollButton(1);
      StartScrollTimer();
    } else if (PtInRect(GetScrollButtonRect(2), p)) {
      scroll_direction_ = 2;
      InvalidateScrollButton(2);
      StartScrollTimer();
    } else if (scroll_direction_ != 0) {
      StopScrollTimer();
      InvalidateScrollButton(1);
      InvalidateScrollButton(2);
    }
  }
  const bool scrolled = items_->Scrolled() && items_->ScrollCount() >= 1;
  const int first = scrolled ? items_->ScrollOffset() : 0;
  const int last = scrolled ? first + ShownCount() : items_->Count();
  for (int i = 0; i < items_->Count(); ++i) {
    TSeCustomItem* child = items_->Items(i);
    if (!child->Visible() || (child->Kind() == 0 && (i < first || i >= last))) continue;
    if (PtInRect(GetItemRect(child), p)) {
      hot_item_ = child;
      break;
    }
  }
  if (hot_item_ != old) {
    if (old) InvalidateItem(old);
    if (hot_item_) InvalidateItem(hot_item_);
  }
}

void TSeItemView::Move(bool forward) {
  if (!items_ || items_->Count() == 0) return;
  const int count = items_->Count();
  const int start = hot_item_ ? items_->IndexOf(hot_item_) : -1;
  int index = start;
  TSeCustomItem* found = nullptr;
  // At most one round: a list with nothing selectable leaves the selection.
  for (int step = 0; step < count; ++step) {
    if (forward)
      index = index < 0 || index >= count - 1 ? 0 : index + 1;
    else
      index = index <= 0 ? count - 1 : index - 1;
    TSeCustomItem* candidate = items_->Items(index);
    if (candidate->Visible() && !candidate->IsSeparator()) {
      found = candidate;
      break;
    }
  }
  if (!found) return;
  if (items_->Scrolled() && items_->ScrollCount() >= 1) {
    const int offset = items_->ScrollOffset();
    const int shownCount = items_->ScrollCount();
    int next = offset;
    if (forward) {
      if (index == 0)
        next = 0;
      else if (index >= offset + shownCount)
        next = index - shownCount + 1;
    } else {
      if (index < offset)
        next = index;
      else if (index == count - 1)
        next = std::max(0, count - shownCount);
    }
    if (next != offset) {
      items_->SetScrollOffset(next);
      UpdateLayout();
      InvalidateView();
    }
  }
  if (found != hot_item_) {
    SetHotItem(found);
    if (submenu_open_) OpenSubmenu();
  }
}

void TSeItemView::SelectNext() { Move(true); }
void TSeItemView::SelectPrevious() { Move(false); }

bool TSeItemView::HotHasSubmenu() const { return hot_item_ && hot_item_->Count() > 0; }

void TSeItemView::UpdateActions() {
  if (!items_) return;
  for (int i = 0; i < items_->Count(); ++i) items_->Items(i)->InitiateAction();
}

