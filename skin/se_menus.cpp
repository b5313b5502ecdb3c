#include "skin/se_menus.h"

#include <QApplication>
#include <algorithm>
#include <vector>

#include "platform/core/StringList.h"
#include "platform/gui/Application.h"
#include "platform/gui/DrawText.h"
#include "platform/gui/Icon.h"
#include "platform/gui/ImgList.h"
#include "platform/gui/Painters.h"
#include "skin/se_const.h"
#include "skin/se_drawing.h"
#include "skin/se_form.h"
#include "skin/se_menus_actions.h"
#include "skin/se_popupmenu.h"
#include "skin/se_skinobject.h"

namespace {

// The square image column of a popup item, and the width that shortcut
// text keeps free on the right.
constexpr int kImageArea = 22;
constexpr int kSeparatorHeight = 15;

void Raised(TCanvas& c, const TRect& r) { se::DrawBevelRect(c, r, clBtnHighlight, clBtnShadow); }
void Sunken(TCanvas& c, const TRect& r) { se::DrawBevelRect(c, r, clBtnShadow, clBtnHighlight); }

// The caption drawn greyed: a light copy one pixel down-right, then the
// caption in shadow colour.
void DrawEmbossed(TCanvas& c, const QString& text, TRect r, unsigned flags, bool emboss) {
  if (emboss) {
    TRect shifted = Rect(r.Left + 1, r.Top + 1, r.Right + 1, r.Bottom + 1);
    c.Font().SetColor(clBtnHighlight);
    se::DrawWideText(c, text, shifted, flags);
  }
  c.Font().SetColor(clBtnShadow);
  se::DrawWideText(c, text, r, flags);
}

}  // namespace

namespace se {

TFont& MenuFont() {
  static TFont font = [] {
    TFont f;
    f.SetName("DejaVu Sans");
    f.SetHeight(-12);
    return f;
  }();
  return font;
}

int MenuItemWidth() { return std::max(20, GetSystemMetrics(SM_CXMENUSIZE)); }
int MenuItemHeight() { return std::max(20, GetSystemMetrics(SM_CYMENUSIZE)); }

}  // namespace se

// ---- TSeCustomItem --------------------------------------------------------

TSeCustomItem::TSeCustomItem(TComponent* owner) : TComponent(owner) {}

TSeCustomItem::~TSeCustomItem() {
  MarkDestroying();
  alive_.reset();
  while (!items_.empty()) items_.pop_back();
  if (parent_) {
    auto& siblings = parent_->items_;
    for (auto it = siblings.begin(); it != siblings.end(); ++it)
      if (it->get() == this) {
        it->release();
        siblings.erase(it);
        break;
      }
  }
}

TSeCustomItem* TSeCustomItem::Items(int index) const {
  if (index < 0 || index >= Count()) throw EListError("List index out of bounds (" + std::to_string(index) + ")");
  return items_[static_cast<std::size_t>(index)].get();
}

void TSeCustomItem::Insert(int index, TSeCustomItem* item) {
  if (!item) return;
  if (item->parent_) throw ETbItemError(se::SItemAlreadyInserted);
  index = std::clamp(index, 0, Count());
  // The tree owns its children; an owner component lets go of it.
  if (item->Owner()) item->Owner()->RemoveComponent(item);
  items_.insert(items_.begin() + index, std::unique_ptr<TSeCustomItem>(item));
  item->parent_ = this;
  item->popup_options_ = popup_options_;
  item->owner_window_ = owner_window_;
  item->foreground_popup_ = foreground_popup_;
  Changed();
}

void TSeCustomItem::Delete(int index) {
  if (index < 0 || index >= Count()) throw EListError("List index out of bounds (" + std::to_string(index) + ")");
  TSeCustomItem* item = items_[static_cast<std::size_t>(index)].release();
  items_.erase(items_.begin() + index);
  item->parent_ = nullptr;
  delete item;
  Changed();
}

int TSeCustomItem::IndexOf(const TSeCustomItem* item) const {
  for (int i = 0; i < Count(); ++i)
    if (items_[static_cast<std::size_t>(i)].get() == item) return i;
  return -1;
}

void TSeCustomItem::Remove(TSeCustomItem* item) {
  const int i = IndexOf(item);
  if (i >= 0) Delete(i);
}

TSeCustomItem* TSeCustomItem::Root() {
  TSeCustomItem* r = this;
  while (r->parent_) r = r->parent_;
  return r;
}

void TSeCustomItem::SetCaption(const QString& value) {
  if (value == caption_) return;
  caption_ = value;
  Changed();
}

void TSeCustomItem::SetChecked(bool value) {
  if (value == checked_) return;
  checked_ = value;
  Changed();
}

void TSeCustomItem::SetEnabled(bool value) {
  if (value == enabled_) return;
  enabled_ = value;
  Changed();
}

void TSeCustomItem::SetVisible(bool value) {
  if (value == visible_) return;
  visible_ = value;
  Changed();
}

void TSeCustomItem::Changed() {
  if (Loading() || Destroying()) return;
  if (OnChange) OnChange(this);
  TSeCustomItem* root = Root();
  if (root != this && root->OnChange) root->OnChange(root);
}

void TSeCustomItem::SetTree(const std::function<void(TSeCustomItem*)>& set) {
  set(this);
  for (auto& child : items_) child->SetTree(set);
}

void TSeCustomItem::SetMDIForm(TSeCustomForm* value) {
  const std::weak_ptr<int> alive = value ? value->AliveToken() : std::weak_ptr<int>();
  SetTree([value, alive](TSeCustomItem* i) {
    i->mdi_form_ = value;
    i->mdi_form_alive_ = alive;
  });
}

void TSeCustomItem::SetAnimatePending(bool value) {
  SetTree([value](TSeCustomItem* i) { i->animate_pending_ = value; });
}
void TSeCustomItem::SetAnimateOnce(bool value) {
  SetTree([value](TSeCustomItem* i) { i->animate_once_ = value; });
}
void TSeCustomItem::SetPopupOptions(TSePopupMenuOptions* value) {
  SetTree([value](TSeCustomItem* i) { i->popup_options_ = value; });
}
void TSeCustomItem::SetOwnerWindow(TWinControl* value) {
  SetTree([value](TSeCustomItem* i) { i->owner_window_ = value; });
}
void TSeCustomItem::SetPaintLocked(bool value) {
  SetTree([value](TSeCustomItem* i) { i->paint_locked_ = value; });
}
void TSeCustomItem::SetForegroundPopup(bool value) {
  SetTree([value](TSeCustomItem* i) { i->foreground_popup_ = value; });
}
void TSeCustomItem::SetToolbarStyle(bool value) {
  toolbar_style_ = value;
  for (auto& child : items_) child->toolbar_style_ = value;
}

TImageList* TSeCustomItem::GetImages() const {
  if (images_) return images_;
  const TSeCustomItem* r = this;
  while (r->parent_) r = r->parent_;
  return r->images_;
}

int TSeCustomItem::GetImageAreaWidth() const {
  TImageList* images = GetImages();
  if (images && images->Width() > se::MenuItemHeight()) return images->Width() + 6;
  return kImageArea;
}

TSeCustomForm* TSeCustomItem::FindFormFrame() const {
  TWinControl* owner = owner_window_;
  if (!owner) return nullptr;
  for (int i = 0; i < owner->ComponentCount(); ++i)
    if (auto* f = dynamic_cast<TSeCustomForm*>(owner->Components(i))) return f;
  return nullptr;
}

TSeCustomItem* TSeCustomItem::FindAccelItem(QChar ch) const {
  const QString key = QStringLiteral("&") + ch.toUpper();
  for (const auto& child : items_) {
    const QString caption = child->caption_.toUpper();
    // "&&" is a literal ampersand, not an accelerator.
    for (int at = caption.indexOf(QLatin1Char('&')); at >= 0; at = caption.indexOf(QLatin1Char('&'), at + 2)) {
      if (caption.mid(at, 2) == key && key != QLatin1String("&&")) return child.get();
      if (caption.mid(at, 2) == QLatin1String("&&")) continue;
    }
  }
  return nullptr;
}

TSeCustomItem* TSeCustomItem::FindItem(std::uint64_t value, TFindItemKind kind) {
  switch (kind) {
    case fkShortCut:
      if (value != 0 && shortcut_ == value) return this;
      break;
    case fkClickCode:
      // Only an action's handler has a code to be found by.
      if (value != 0 && value != UINT64_MAX && EventCode(OnClick) == value) return this;
      break;
  }
  for (auto& child : items_)
    if (TSeCustomItem* found = child->FindItem(value, kind)) return found;
  return nullptr;
}

bool TSeCustomItem::IsShortCut(int key, TShiftState shift) {
  const TShortCut shortcut = ::ShortCut(key, shift);
  if (shortcut == 0) return false;
  // The chain of `item` below this item, from the top.
  auto chainOf = [this](TSeCustomItem* item) {
    std::vector<TSeCustomItem*> chain;
    for (TSeCustomItem* i = item; i && i != this; i = i->parent_) chain.insert(chain.begin(), i);
    return chain;
  };
  TSeCustomItem* found = FindItemByShortCut(shortcut);
  if (!found) return false;
  std::vector<TSeCustomItem*> chain = chainOf(found);
  // Every level must be enabled for the item to be clicked; each level
  // above it sees OnBeforeDropDown as its menu would open. A handler may
  // rebuild the menu below it: when the found item has gone or carries
  // another shortcut, the search runs again and the walk goes on from the
  // same depth in the new chain, as long as that still hangs below the
  // level just passed. The depth only grows, so the walk ends.
  for (std::size_t depth = 0; depth < chain.size(); ++depth) {
    TSeCustomItem* level = chain[depth];
    if (!level->Enabled()) return true;
    const std::weak_ptr<int> foundAlive = found->alive_;
    if (level != found) {
      if (level->OnBeforeDropDown) CallGuarded(level, [&] { level->OnBeforeDropDown(level); });
    } else {
      CallGuarded(level, [&] { level->Click(); });
    }
    if (!foundAlive.expired() && found->ShortCut() == shortcut) continue;
    // Moved.
    const std::weak_ptr<int> levelAlive = level->alive_;
    found = FindItemByShortCut(shortcut);
    if (!found) return false;
    const std::vector<TSeCustomItem*> next = chainOf(found);
    if (levelAlive.expired() || depth + 1 >= next.size() || next[depth] != level) return true;
    chain = next;
  }
  return true;
}

TSePopupWindow* TSeCustomItem::CreatePopupWindow(TComponent* owner, TSeItemView* parentView) {
  return TSePopupWindow::CreatePopup(owner, this, parentView);
}

void TSeCustomItem::MeasureItem(TCanvas& canvas, TSeItemView& view, int& width, int& height) {
  canvas.SetFont(se::MenuFont());
  width = se::MenuItemWidth();
  height = se::MenuItemHeight();
  if (view.IsMenuBar()) {
    width = se::WideTextWidth(canvas, StripHotkey(caption_), DT_NOPREFIX) + 12;
    if (kind_ != 0) width = height;
    return;
  }
  width = se::WideTextWidth(canvas, StripHotkey(caption_), DT_NOPREFIX) + GetImageAreaWidth() + 42;
  if (shortcut_ != 0) width += se::WideTextWidth(canvas, ShortCutToText(shortcut_), DT_NOPREFIX);
  if (IsSeparator()) {
    height = kSeparatorHeight;
    return;
  }
  if (TImageList* images = GetImages(); images && images->Height() > height) height = images->Height() + 4;
}

void TSeCustomItem::PaintItem(TCanvas& canvas, TSeItemView& view, const TRect& rect, bool selected, bool hover) {
  canvas.SetFont(se::MenuFont());
  canvas.Brush().SetStyle(bsClear);
  if (view.IsMenuBar() && kind_ != 0) {
    // A maximized MDI child's icon and buttons.
    se::FillRectColor(canvas, rect, clMenu);
    if (kind_ == 4) {
      TSeCustomForm* frame = MDIForm();
      if (!frame) return;
      if (selected) {
        if (hover)
          Raised(canvas, rect);
        else
          Sunken(canvas, rect);
      }
      TIcon* icon = frame->GetFormIcon();
      if (icon && !icon->Empty())
        icon->Draw(canvas, Bounds(rect.Left + 1, rect.Top + 1, icon->Width(), icon->Height()));
      return;
    }
    TRect r = Rect(rect.Left + 2, rect.Top + 2, rect.Right - 1, rect.Bottom - 3);
    static constexpr unsigned kGlyphs[] = {DFCS_CAPTIONCLOSE, DFCS_CAPTIONRESTORE, DFCS_CAPTIONMIN};
    const unsigned state = selected ? (hover ? DFCS_HOT : DFCS_PUSHED) : 0;
    DrawFrameControl(canvas, r, DFC_CAPTION, kGlyphs[std::clamp(kind_, 1, 3) - 1] | state);
    return;
  }
  if (view.IsMenuBar()) {
    se::FillRectColor(canvas, rect, clMenu);
    if (enabled_ && selected) {
      if (hover)
        Raised(canvas, rect);
      else
        Sunken(canvas, rect);
    }
    TRect r = rect;
    const unsigned flags = DrawTextBiDiModeFlags(DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    if (!enabled_) {
      DrawEmbossed(canvas, caption_, r, flags, true);
    } else {
      canvas.Font().SetColor(clMenuText);
      se::DrawWideText(canvas, caption_, r, flags);
    }
    return;
  }
  if (IsSeparator()) {
    se::FillRectColor(canvas, rect, clMenu);
    TRect line = Rect(rect.Left + 2, rect.Top + 7, rect.Right - 2, rect.Top + 9);
    Sunken(canvas, line);
    return;
  }
  se::FillRectColor(canvas, rect, selected ? clHighlight : clMenu);
  TColor textColor = selected ? clHighlightText : clMenuText;
  TImageList* images = GetImages();
  const bool hasImage = images && image_index_ >= 0 && image_index_ < images->Count();
  const int area = GetImageAreaWidth();
  if (checked_ || hasImage) {
    se::FillRectColor(canvas, Rect(rect.Left, rect.Top, rect.Left + area, rect.Bottom), clBtnFace);
    const TRect box = Rect(rect.Left, rect.Top, rect.Left + rect.Height(), rect.Bottom);
    if (checked_) {
      if (selected) {
        Sunken(canvas, box);
      } else {
        se::FillDitherRect(canvas, box, clBtnFace, clWhite);
        Sunken(canvas, box);
      }
    } else if (selected) {
      Raised(canvas, box);
    }
    if (hasImage) {
      images->Draw(canvas, box.Left + (box.Width() - images->Width()) / 2,
                   box.Top + (box.Height() - images->Height()) / 2, image_index_, enabled_);
    } else if (checked_) {
      const int cx = (box.Left + box.Right) / 2 - 2;
      const int cy = (box.Top + box.Bottom) / 2 + 1;
      const TPoint black[] = {{cx - 2, cy - 2}, {cx, cy},     {cx + 4, cy - 4}, {cx + 4, cy - 3},
                              {cx, cy + 1},     {cx - 2, cy - 1}, {cx - 2, cy - 2}};
      const TPoint white[] = {{cx - 3, cy - 2}, {cx - 3, cy - 1}, {cx, cy + 2}, {cx + 5, cy - 3}, {cx + 5, cy - 5}};
      canvas.Pen().SetColor(clBlack);
      canvas.Polyline(black);
      canvas.Pen().SetColor(clWhite);
      canvas.Polyline(white);
    }
  }
  TRect text = Rect(rect.Left + area + 4, rect.Top, rect.Right, rect.Bottom);
  const unsigned flags = DrawTextBiDiModeFlags(DT_VCENTER | DT_SINGLELINE);
  canvas.Brush().SetStyle(bsClear);
  if (!enabled_) {
    DrawEmbossed(canvas, caption_, text, flags, !selected);
  } else {
    canvas.Font().SetColor(textColor);
    se::DrawWideText(canvas, caption_, text, flags);
  }
  if (shortcut_ != 0) {
    TRect sc = Rect(text.Left, text.Top, text.Right - 22, text.Bottom);
    if (!enabled_) {
      DrawEmbossed(canvas, ShortCutToText(shortcut_), sc, flags | DT_RIGHT | DT_NOPREFIX, !selected);
    } else {
      canvas.Font().SetColor(textColor);
      se::DrawWideText(canvas, ShortCutToText(shortcut_), sc, flags | DT_RIGHT | DT_NOPREFIX);
    }
  }
  if (!items_.empty()) {
    // The submenu arrow: a small solid triangle in the text colour.
    const int right = rect.Right - 2;
    const int left = right - 22;
    const int cx = (left + right) / 2;
    const int cy = (rect.Top + rect.Bottom) / 2;
    const TPoint arrow[] = {{cx - 2, cy - 4}, {cx + 2, cy}, {cx - 2, cy + 4}};
    se::FillPolygon(canvas, arrow, enabled_ ? textColor : clBtnShadow);
  }
}

void TSeCustomItem::PaintScrollButton(TCanvas& canvas, TSeItemView& view, const TRect& rect, int which,
                                      bool pressed) {
  (void)view;
  se::FillRectColor(canvas, rect, clMenu);
  if (pressed) Sunken(canvas, rect);
  TRect box = Rect(0, 0, 7, 4);
  se::CenterRect(box, rect);
  const int mid = (box.Right - 1 + box.Left) / 2;
  if (which == 1) {
    const TPoint up[] = {{box.Left, box.Bottom - 1}, {box.Right - 1, box.Bottom - 1}, {mid, box.Top}};
    se::FillPolygon(canvas, up, clMenuText);
  } else {
    const TPoint down[] = {{box.Left, box.Top}, {box.Right - 1, box.Top}, {mid, box.Bottom - 1}};
    se::FillPolygon(canvas, down, clMenuText);
  }
}

void TSeCustomItem::Click() {
  if (IsSeparator() || !items_.empty() || !enabled_) return;
  // The click runs once the menus are gone: whatever it does (even free
  // the window that owned the menu) happens outside every menu loop.
  std::weak_ptr<int> alive = alive_;
  QMetaObject::invokeMethod(
      qApp,
      [this, alive] {
        if (alive.expired()) return;
        Application().ProcessMessages();
        if (alive.expired()) return;
        CallGuarded(this, [this] { DoClick(); });
      },
      Qt::QueuedConnection);
}

void TSeCustomItem::DoClick() { DispatchActionClick(this, OnClick, action_link_.get()); }
