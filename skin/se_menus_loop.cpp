// The menu loop: a nested event loop per open level, an application-wide
// event filter that gives the innermost level every key and mouse event,
// and a popup's run from opening to closing.

#include <QApplication>
#include <QCursor>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <memory>
#include <vector>

#include "platform/gui/Application.h"
#include "skin/se_drawing.h"
#include "skin/se_form.h"
#include "skin/se_menus.h"
#include "skin/se_menus_forwarder.h"
#include "skin/se_popupmenu.h"

namespace {

constexpr int kVkTab = 0x09;
constexpr int kVkReturn = 0x0D;
constexpr int kVkMenu = 0x12;
constexpr int kVkEscape = 0x1B;
constexpr int kVkSpace = 0x20;
constexpr int kVkLeft = 0x25;
constexpr int kVkUp = 0x26;
constexpr int kVkRight = 0x27;
constexpr int kVkDown = 0x28;
constexpr int kVkF10 = 0x79;

}  // namespace

namespace se {

QPoint& LastMenuMousePos() {
  static QPoint pos(-100000, -100000);
  return pos;
}

namespace {
std::vector<QPointer<TSeItemView>>& Running() {
  static std::vector<QPointer<TSeItemView>> views;
  return views;
}
}  // namespace

TSeItemView* InnermostMenu() {
  auto& v = Running();
  while (!v.empty() && !v.back()) v.pop_back();
  // Levels that were told to end but have not returned yet do not count.
  for (auto it = v.rbegin(); it != v.rend(); ++it)
    if (*it && (*it)->Tracking()) return it->data();
  return nullptr;
}

void CancelAllMenus() {
  if (TSeItemView* view = InnermostMenu()) view->CancelMenus();
}

}  // namespace se

bool TSeCustomItem::Popup(TSeItemView* parentView, int x, int y, const TRect& excludeRect) {
  const auto anyVisible = [this] {
    return std::any_of(items_.begin(), items_.end(), [](const auto& child) { return child->Visible(); });
  };
  if (!anyVisible()) return false;
  std::weak_ptr<int> alive = alive_;
  if (OnBeforeDropDown) OnBeforeDropDown(this);
  if (alive.expired()) return false;
  // The entries show their actions as they are now (an update may hide
  // every one of them).
  for (int i = 0; i < Count(); ++i) {
    TSeCustomItem* child = Items(i);
    CallGuarded(child, [child] { child->InitiateAction(); });
    if (alive.expired()) return false;
  }
  if (!anyVisible()) return false;
  std::unique_ptr<TSePopupWindow> window(CreatePopupWindow(nullptr, parentView));
  if (!window) return false;
  window->PlaceAt(x, y, excludeRect, parentView);
  TSeCustomForm* frame = FindFormFrame();
  if (frame) frame->DisableFramePaint();
  window->ShowPopup();
  if (frame && !alive.expired()) frame->EnableFramePaint();
  if (parentView) parentView->child_view_ = window->View();
  // The view that opened this menu may go while it runs (a handler freed
  // its owner).
  QPointer<TSeItemView> opener(parentView);
  window->View()->TrackLoop();
  if (opener) opener->child_view_ = nullptr;
  window->hide();
  if (se::Forwarder().Holding()) {
    // The click that closed the menus may still send its release here.
    window->View()->SetItems(nullptr);
    window->View()->SetParentView(nullptr);
    se::Forwarder().KeepWindow(std::move(window));
  }
  return true;
}

void TSeItemView::StartScrollTimer() {
  if (submenu_open_ && child_view_) child_view_->PostKey(kVkEscape);
  if (scroll_timer_) return;
  scroll_timer_ = std::make_unique<QTimer>();
  scroll_timer_->setInterval(100);
  QObject::connect(scroll_timer_.get(), &QTimer::timeout, this, [this] {
    if (!items_) return;
    if (scroll_direction_ == 1 && items_->ScrollOffset() > 0) SelectPrevious();
    if (scroll_direction_ == 2 && items_->Count() > items_->ScrollOffset() + items_->ScrollCount()) SelectNext();
  });
  scroll_timer_->start();
}

void TSeItemView::StopScrollTimer() {
  scroll_timer_.reset();
  scroll_direction_ = 0;
}

// ---- The loop -------------------------------------------------------------

bool TSeItemView::IsTrackingNow() const {
  if (!tracking_) return false;
  // Another window that took the mouse ends every menu.
  QWidget* grabber = QWidget::mouseGrabber();
  return !grabber || se::CaptureCount() == 0 || grabber == captured_;
}

bool TSeItemView::TrackLoop(const std::function<void()>& start) {
  tracking_ = true;
  QPointer<TSeItemView> self(this);
  if (window_) window_->setCursor(Qt::ArrowCursor);
  if (items_ && items_->Count() > 0) {
    hot_item_ = items_->Items(items_->Count() - 1);
    const int offset = items_->ScrollOffset();
    if (offset >= 0 && offset < items_->Count()) {
      TSeCustomItem* first = items_->Items(offset);
      if (first->Kind() != 0 && offset + 1 < items_->Count()) first = items_->Items(offset + 1);
      hot_item_ = first;
    }
    InvalidateView();
    HotTrack(QCursor::pos());
  }
  se::BeginMenuCapture(window_);
  captured_ = QWidget::mouseGrabber();
  qApp->installEventFilter(this);
  se::Running().push_back(this);
  // A quit closes the menus, so that it reaches the loops below them.
  const int quitHook = TApplication::AddTerminateHook([] { se::CancelAllMenus(); });
  // Another window that takes the mouse ends the menus, even when no
  // event comes to show it.
  QTimer grabWatch;
  grabWatch.setInterval(50);
  QObject::connect(&grabWatch, &QTimer::timeout, this, [this] {
    if (se::InnermostMenu() == this && !IsTrackingNow()) se::CancelAllMenus();
  });
  grabWatch.start();
  QEventLoop loop;
  loop_ = &loop;
  if (start && IsTrackingNow()) start();
  if (self && IsTrackingNow()) loop.exec();
  TApplication::RemoveTerminateHook(quitHook);
  grabWatch.stop();
  if (!self) {
    // Freed while it ran (its owner went from a handler): the mouse is
    // still let go, or no other window would get it again.
    se::EndMenuCapture();
    se::Forwarder().DeliverWhenFree();
    return true;
  }
  loop_ = nullptr;
  qApp->removeEventFilter(this);
  auto& running = se::Running();
  running.erase(std::remove(running.begin(), running.end(), QPointer<TSeItemView>(this)), running.end());
  if (parent_view_) parent_view_->InvalidateView();
  tracking_ = false;
  StopScrollTimer();
  se::EndMenuCapture();
  InvalidateView();
  se::Forwarder().DeliverWhenFree();
  return true;
}

void TSeItemView::EndLoop() {
  tracking_ = false;
  if (loop_) loop_->exit();
}

void TSeItemView::CancelMenus() {
  for (TSeItemView* v = this; v; v = v->parent_view_) {
    v->hot_item_ = nullptr;
    v->submenu_open_ = false;
    v->EndLoop();
    v->InvalidateView();
  }
}

bool TSeItemView::OpenSubmenu() {
  if (!hot_item_ || !hot_item_->Enabled() || hot_item_->Count() == 0 || scroll_direction_ != 0) return false;
  const TRect r = GetItemRect(hot_item_);
  const QPoint tl = window_ ? window_->mapToGlobal(QPoint(r.Left, r.Top)) : QPoint(r.Left, r.Top);
  const int dx = tl.x() - r.Left;
  const int dy = tl.y() - r.Top;
  const TRect screen = Rect(r.Left + dx, r.Top + dy, r.Right + dx, r.Bottom + dy);
  const TPoint at = is_menu_bar_ ? TPoint{screen.Left, screen.Bottom} : TPoint{screen.Right, screen.Top};
  submenu_open_ = true;
  QPointer<TSeItemView> self(this);
  const bool shown = hot_item_->Popup(this, at.X, at.Y, screen);
  if (!self) return shown;
  return shown;
}

void TSeItemView::PostCommand(std::function<void()> command, int tries) {
  QPointer<TSeItemView> self(this);
  QMetaObject::invokeMethod(
      qApp,
      [self, command, tries] {
        if (!self || !self->tracking_) return;
        // Only the innermost running level acts; an outer one waits until
        // the levels inside it have ended.
        const bool inner = (self->child_view_ && self->child_view_->tracking_) || se::InnermostMenu() != self;
        if (inner && tries < 1000) {
          self->PostCommand(command, tries + 1);
          return;
        }
        command();
      },
      Qt::QueuedConnection);
}

void TSeItemView::PostKey(int key) {
  PostCommand([this, key] { HandleKey(key); });
}

void TSeItemView::PostOpenSubmenu() {
  PostCommand([this] { OpenSubmenu(); });
}

void TSeItemView::HandleChar(QChar ch) {
  if (!items_) return;
  if (TSeCustomItem* item = items_->FindAccelItem(ch)) {
    SetHotItem(item);
    HandleKey(kVkReturn);
  }
}

void TSeItemView::EnterHotItem() { HandleKey(kVkReturn); }

void TSeItemView::HandleKey(int key) {
  QPointer<TSeItemView> self(this);
  TSeItemView* parent = parent_view_;
  // Sideways out of a popup: a bar's menu hands the key to the bar, which
  // opens the neighbouring menu; a submenu closes.
  auto leaveSideways = [&] {
    if (parent->IsMenuBar()) {
      parent->PostKey(key);
      EndLoop();
    } else {
      HandleKey(kVkEscape);
    }
  };
  switch (key) {
    case kVkLeft:
      if (is_menu_bar_)
        SelectPrevious();
      else if (parent)
        leaveSideways();
      break;
    case kVkRight:
      if (is_menu_bar_) {
        SelectNext();
      } else if (parent) {
        if (OpenSubmenu()) break;
        if (!self) return;
        leaveSideways();
      }
      break;
    case kVkUp:
      if (!is_menu_bar_) SelectPrevious();
      break;
    case kVkDown:
      if (is_menu_bar_)
        OpenSubmenu();
      else
        SelectNext();
      break;
    case kVkReturn: {
      TSeCustomItem* hot = hot_item_;
      if (!hot) break;
      hot->Click();
      if (OpenSubmenu()) break;
      if (!self) return;
      if (hot_item_ == hot && hot->Enabled() && !hot->IsSeparator()) CancelMenus();
      break;
    }
    case kVkEscape:
      if (parent) parent->submenu_open_ = false;
      hot_item_ = nullptr;
      InvalidateView();
      EndLoop();
      break;
    case kVkMenu:
    case kVkF10:
      CancelMenus();
      break;
    default:
      break;
  }
}

bool TSeItemView::InHotItemOfChain(const QPoint& screenPoint) const {
  for (const TSeItemView* v = this; v; v = v->parent_view_) {
    if (!v->hot_item_) continue;
    const TRect r = const_cast<TSeItemView*>(v)->GetItemRect(v->hot_item_);
    if (PtInRect(r, v->ScreenToView(screenPoint))) return true;
  }
  return false;
}

void TSeItemView::MouseMoved(const QPoint& screenPoint) {
  if (screenPoint == se::LastMenuMousePos()) return;
  se::LastMenuMousePos() = screenPoint;
  TSeItemView* outer = this;
  while (outer->parent_view_) outer = outer->parent_view_;
  for (TSeItemView* v = outer; v; v = v->child_view_) {
    TSeCustomItem* before = v->hot_item_;
    v->HotTrack(screenPoint);
    if (v != this && v->hot_item_ != before) {
      // An outer level chose another item: the levels inside it close and
      // it opens the new item's menu.
      for (TSeItemView* inner = v->child_view_; inner; inner = inner->child_view_)
        if (inner != this) inner->PostKey(kVkEscape);
      v->PostOpenSubmenu();
      EndLoop();
      return;
    }
  }
}

bool TSeItemView::eventFilter(QObject* watched, QEvent* event) {
  (void)watched;
  if (!tracking_) return false;
  // Nested levels each have a filter; only the innermost running one acts.
  if (child_view_ && child_view_->tracking_) return false;
  if (!IsTrackingNow()) {
    // Another window took the mouse: the menus close, and the event is
    // that window's.
    se::CancelAllMenus();
    return false;
  }
  switch (event->type()) {
    case QEvent::KeyPress: {
      auto* ke = static_cast<QKeyEvent*>(event);
      if (QApplication::mouseButtons() & Qt::LeftButton) return true;
      const int vk = VirtualKeyFromQt(ke->key());
      switch (vk) {
        case kVkLeft:
        case kVkRight:
        case kVkUp:
        case kVkDown:
        case kVkReturn:
        case kVkEscape:
        case kVkMenu:
        case kVkF10:
          HandleKey(vk);
          return true;
        case kVkTab:
        case kVkSpace:
          return true;
        default:
          break;
      }
      if (!ke->text().isEmpty() && ke->text().at(0).isPrint()) HandleChar(ke->text().at(0));
      return true;
    }
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::ContextMenu:
    case QEvent::Wheel:
      return true;
    case QEvent::MouseMove: {
      auto* me = static_cast<QMouseEvent*>(event);
      MouseMoved(me->globalPosition().toPoint());
      return true;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseButtonRelease: {
      auto* me = static_cast<QMouseEvent*>(event);
      // Menus answer the left button only; the others' clicks are dropped.
      if (me->button() != Qt::LeftButton) return true;
      const QPoint g = me->globalPosition().toPoint();
      if (hot_item_ && PtInRect(GetItemRect(hot_item_), ScreenToView(g))) {
        PostKey(kVkReturn);
        return true;
      }
      // On the item whose menu is open (the bar's item, say): nothing
      // changes, so the menu neither closes nor drops a second time.
      if (InHotItemOfChain(g)) return true;
      // Outside every menu: all of them close, and a press goes on to
      // whatever it landed on.
      CancelMenus();
      if (event->type() == QEvent::MouseButtonPress) se::Forwarder().Hold(*me);
      return true;
    }
    default:
      return false;
  }
}
