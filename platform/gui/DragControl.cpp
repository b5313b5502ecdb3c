#include "platform/gui/DragControl.h"

#include <QApplication>
#include <QCursor>
#include <QDrag>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QPainter>
#include <QPixmap>
#include <QPolygon>
#include <QRubberBand>
#include <memory>

namespace {

// The control that took the last drop, for the end of the drag that
// brought it.
QPointer<TControl>& LastDropTarget() {
  static QPointer<TControl> target;
  return target;
}

void DrawArrow(QPainter& p) {
  const QPolygon arrow({{0, 0}, {0, 16}, {4, 12}, {7, 18}, {9, 17}, {6, 11}, {11, 11}});
  p.setPen(Qt::black);
  p.setBrush(Qt::white);
  p.drawPolygon(arrow);
}

}  // namespace

TControl* FindControlOf(QObject* object) {
  for (; object; object = object->parent())
    if (auto* control = dynamic_cast<TControl*>(object)) return control;
  return nullptr;
}

QPixmap DragCursorPixmap(TCursor cursor) {
  if (cursor != crMultiDrag && cursor != crArrow) return {};
  QPixmap pixmap(32, 32);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  DrawArrow(p);
  if (cursor == crMultiDrag) {
    // Three pages, one behind the other, below the arrow's tip.
    p.setPen(Qt::black);
    p.setBrush(Qt::white);
    for (int i = 2; i >= 0; --i) p.drawRect(12 + 3 * i, 14 + 3 * i, 9, 11);
  }
  return pixmap;
}

// --- docking drags ----------------------------------------------------------

// A control a docking drag refers to, which may be freed while the drag
// runs: null from the moment its own part is gone. Qt's guarded pointer is
// cleared only when the QObject part goes, and the widget part still sends
// events (which the drag watches) after the control's destructor has run;
// reading it as a control then would name an object that is no control.
class TDragControlRef {
 public:
  TDragControlRef(TControl* control = nullptr) : object_(control) {}
  TControl* get() const { return qobject_cast<TControl*>(object_.data()); }
  operator TControl*() const { return get(); }
  TControl* operator->() const { return get(); }

 private:
  QPointer<QObject> object_;
};

// The docking drag under way: it watches the program's mouse and keys
// while it runs and holds both through its outline window, so the mouse
// stays with it over other windows and Esc reaches it.
class TDockDragRun : public QObject {
 public:
  TDockDragRun(TControl* control, TDockDragStart start);
  ~TDockDragRun() override;
  // Ends the drag. `drop`: on the site under the mouse when it takes the
  // control (`force`: whatever it answered last), else floated; without
  // `drop` the control stays where it is.
  void Finish(bool drop, bool force);

  TDragDockObject object{this};
  TDragControlRef control;
  TDragControlRef site;  // the site the mouse is over

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void MoveTo(const QPoint& global);
  TControl* SiteAt(const QPoint& global) const;
  // Asks `at`'s DockOver; false when the drag ended meanwhile.
  bool AskSite(TControl* at, TDragState state, bool& accept);

  std::function<void(const TRect&)> float_;
  QPoint offset_;  // the outline's corner less the mouse
  QSize size_;
  std::unique_ptr<QRubberBand> outline_;
  TDragControlRef home_;  // the site the drag began over
  bool left_home_ = false;
  bool accepted_ = false;
  bool ended_ = false;
};

namespace {

TDockDragRun*& CurrentDockDrag() {
  static TDockDragRun* run = nullptr;
  return run;
}

TDragClient* ClientOf(TControl* control) { return dynamic_cast<TDragClient*>(control); }

QPoint ToQ(const TPoint& p) { return {p.X, p.Y}; }

}  // namespace

TControl* TDragDockObject::Control() const { return run_->control; }
TControl* TDragDockObject::DragTarget() const { return run_->site; }
void TDragDockObject::EndDrag(bool drop) { run_->Finish(drop, true); }

TDragDockObject* DockDragObject() {
  TDockDragRun* run = CurrentDockDrag();
  return run ? &run->object : nullptr;
}

bool BeginDockDrag(TControl* control, TDockDragStart start) {
  if (!control || CurrentDockDrag()) return false;
  TDragClient* client = ClientOf(control);
  if (client && client->dragging_) return false;
  QPointer<TControl> self(control);
  if (client && client->OnStartDock) client->OnStartDock(control);
  if (!self || CurrentDockDrag()) return false;
  new TDockDragRun(control, std::move(start));
  return true;
}

TDockDragRun::TDockDragRun(TControl* dragged, TDockDragStart start)
    : control(dragged), float_(std::move(start.Float)) {
  // Current before the first site is asked: a site may end it at once.
  CurrentDockDrag() = this;
  if (TDragClient* client = ClientOf(dragged)) client->dragging_ = true;
  const QPoint from = ToQ(start.From);
  offset_ = QPoint(start.Frame.Left, start.Frame.Top) - from;
  size_ = QSize(start.Frame.Width(), start.Frame.Height());
  outline_ = std::make_unique<QRubberBand>(QRubberBand::Rectangle);
  outline_->setGeometry(QRect(from + offset_, size_));
  outline_->show();
  outline_->grabMouse();
  outline_->grabKeyboard();
  home_ = SiteAt(from);
  qApp->installEventFilter(this);
  MoveTo(from);
}

TDockDragRun::~TDockDragRun() {
  if (CurrentDockDrag() == this) CurrentDockDrag() = nullptr;
}

TControl* TDockDragRun::SiteAt(const QPoint& global) const {
  if (!control) return nullptr;
  for (QWidget* w = QApplication::widgetAt(global); w; w = w->parentWidget()) {
    auto* at = dynamic_cast<TControl*>(w);
    TDragClient* client = ClientOf(at);
    if (!client || !client->DockSite() || !at->isEnabled()) continue;
    TRect influence;
    bool canDock = true;
    client->GetSiteInfo(control, influence, Point(global.x(), global.y()), canDock);
    if (canDock && PtInRect(influence, Point(global.x(), global.y()))) return at;
  }
  return nullptr;
}

bool TDockDragRun::AskSite(TControl* at, TDragState state, bool& accept) {
  const QPoint p = state == dsDragLeave ? QPoint(-1, -1) : at->mapFromGlobal(ToQ(object.drag_pos_));
  ClientOf(at)->DockOver(object, p.x(), p.y(), state, accept);
  return !ended_;
}

void TDockDragRun::MoveTo(const QPoint& global) {
  object.drag_pos_ = Point(global.x(), global.y());
  const QRect frame(global + offset_, size_);
  object.dock_rect_ = Bounds(frame.x(), frame.y(), frame.width(), frame.height());
  outline_->setGeometry(frame);
  TControl* now = SiteAt(global);
  if (now != home_)
    left_home_ = true;
  else if (!left_home_)
    now = nullptr;
  if (now != site) {
    if (TControl* old = site) {
      site = nullptr;
      accepted_ = false;
      bool ignored = false;
      if (!AskSite(old, dsDragLeave, ignored)) return;
    }
    site = now;
    if (!now) return;
    bool accept = true;
    if (!AskSite(now, dsDragEnter, accept)) return;
    accepted_ = accept;
    return;
  }
  if (!now) return;
  bool accept = true;
  if (AskSite(now, dsDragMove, accept)) accepted_ = accept;
}

void TDockDragRun::Finish(bool drop, bool force) {
  if (ended_) return;
  ended_ = true;
  qApp->removeEventFilter(this);
  outline_->releaseKeyboard();
  outline_->releaseMouse();
  outline_->hide();
  if (CurrentDockDrag() == this) CurrentDockDrag() = nullptr;
  deleteLater();
  TDragControlRef target = drop && site && (accepted_ || force) ? site : nullptr;
  if (TControl* at = site; at && !target) {
    bool ignored = false;
    AskSite(at, dsDragLeave, ignored);  // the run has ended: its answer is moot
  }
  if (target && control) {
    const QPoint p = target->mapFromGlobal(ToQ(object.drag_pos_));
    ClientOf(target)->DockDrop(object, p.x(), p.y());
  } else if (drop && float_ && control) {
    float_(object.dock_rect_);
  }
  if (!control) return;
  TDragClient* client = ClientOf(control);
  if (!client) return;
  client->dragging_ = false;
  const QPoint p = control->mapFromGlobal(ToQ(object.drag_pos_));
  if (client->OnEndDock) client->OnEndDock(control, target, p.x(), p.y());
}

bool TDockDragRun::eventFilter(QObject* watched, QEvent* event) {
  if (ended_ || !watched->isWidgetType()) return false;
  if (!control) {
    Finish(false, false);
    return false;
  }
  switch (event->type()) {
    case QEvent::MouseMove: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      MoveTo(mouse->globalPosition().toPoint());
      // A release the drag never saw ends it like one.
      if (!ended_ && !(mouse->buttons() & Qt::LeftButton)) Finish(true, false);
      return true;
    }
    case QEvent::MouseButtonRelease: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (mouse->button() == Qt::LeftButton) {
        MoveTo(mouse->globalPosition().toPoint());
        Finish(true, false);
      }
      return true;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
      return true;
    case QEvent::KeyPress:
      if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) Finish(false, false);
      return true;
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
      return true;
    default:
      return false;
  }
}

// --- dock sites ----------------------------------------------------------------

void TDragClient::GetSiteInfo(TControl* client, TRect& influenceRect, const TPoint& mousePos, bool& canDock) {
  const QPoint corner = control_->mapToGlobal(QPoint(0, 0));
  influenceRect = Bounds(corner.x(), corner.y(), control_->width(), control_->height());
  if (client == control_ || (client && client->isAncestorOf(control_))) canDock = false;
  if (OnGetSiteInfo) OnGetSiteInfo(control_, client, influenceRect, mousePos, canDock);
}

void TDragClient::DockOver(TDragDockObject& source, int x, int y, TDragState state, bool& accept) {
  if (OnDockOver) OnDockOver(control_, source, x, y, state, accept);
}

void TDragClient::DockDrop(TDragDockObject& source, int x, int y) {
  TControl* control = source.Control();
  auto* site = dynamic_cast<TWinControl*>(control_);
  if (control && site) {
    const QPoint corner = control_->mapFromGlobal(QPoint(source.DockRect().Left, source.DockRect().Top));
    control->SetParent(site);
    control->SetBounds(corner.x(), corner.y(), control->Width(), control->Height());
  }
  if (OnDockDrop) OnDockDrop(control_, source, x, y);
}

// --- drags -----------------------------------------------------------------------

void TDragClient::BeginDrag(bool immediate, int threshold) {
  if (dragging_) return;
  if (immediate) {
    pending_ = false;
    const QPoint from = QCursor::pos();
    RunDrag(from, control_->mapFromGlobal(from));
    return;
  }
  BeginDragFrom(control_->mapFromGlobal(QCursor::pos()), threshold);
}

void TDragClient::BeginDragFrom(const QPoint& from, int threshold) {
  if (dragging_) return;
  pending_ = true;
  pending_from_ = from;
  pending_threshold_ = threshold < 0 ? QApplication::startDragDistance() : threshold;
}

bool TDragClient::DragMouseMove(const QPoint& p, Qt::MouseButtons buttons) {
  if (!pending_) return false;
  if (!(buttons & Qt::LeftButton)) {
    pending_ = false;
    return false;
  }
  if ((p - pending_from_).manhattanLength() < pending_threshold_) return false;
  pending_ = false;
  RunDrag(control_->mapToGlobal(p), pending_from_);
  return true;
}

void TDragClient::RunDrag(const QPoint& from, const QPoint& grip) {
  if (drag_kind_ == dkDock) {
    // The outline is held where the press took the control.
    const QPoint corner = from - grip;
    BeginDockDrag(control_, {Bounds(corner.x(), corner.y(), control_->width(), control_->height()),
                             Point(from.x(), from.y()),
                             {}});
    return;
  }
  QPointer<TControl> self(control_);
  if (OnStartDrag) OnStartDrag(control_);
  if (!self) return;
  auto* data = new QMimeData;
  data->setData(kControlDragMime, QByteArray());
  FillDragData(*data);
  auto* drag = new QDrag(DragSource());
  drag->setMimeData(data);
  const QPixmap cursor = DragCursorPixmap(drag_cursor_);
  if (!cursor.isNull()) {
    drag->setDragCursor(cursor, Qt::MoveAction);
    drag->setDragCursor(cursor, Qt::CopyAction);
  }
  LastDropTarget() = nullptr;
  dragging_ = true;
  drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::MoveAction);
  if (!self) return;
  dragging_ = false;
  TControl* target = LastDropTarget();
  LastDropTarget() = nullptr;
  const QPoint p = control_->mapFromGlobal(QCursor::pos());
  if (OnEndDrag) OnEndDrag(control_, target, p.x(), p.y());
}

void TDragClient::HandleDragEvent(QEvent* event, const QPoint& p) {
  QPointer<TControl> self(control_);
  if (event->type() == QEvent::DragLeave) {
    DragOver(nullptr, -1, -1, dsDragLeave);
    if (self) DragEnded();
    return;
  }
  auto* drop = static_cast<QDropEvent*>(event);
  TControl* source = drop->source() ? FindControlOf(drop->source()) : nullptr;
  if (event->type() == QEvent::Drop) {
    DragHover(p.x(), p.y());
    drop->acceptProposedAction();
    LastDropTarget() = control_;
    DragDrop(source, p.x(), p.y());
    if (self) DragEnded();
    return;
  }
  DragHover(p.x(), p.y());
  const bool accept =
      DragOver(source, p.x(), p.y(), event->type() == QEvent::DragEnter ? dsDragEnter : dsDragMove);
  if (accept) {
    drop->setDropAction(drop->proposedAction() == Qt::IgnoreAction ? Qt::CopyAction : drop->proposedAction());
    drop->accept();
  } else {
    drop->ignore();
  }
  // A drag enter must be accepted for moves to follow; the answer of each
  // move decides the cursor and the drop.
  if (event->type() == QEvent::DragEnter) event->accept();
}

bool TDragClient::DragOver(TControl* source, int x, int y, TDragState state) {
  if (!OnDragOver) return false;
  bool accept = true;
  OnDragOver(control_, source, x, y, state, accept);
  return accept;
}

void TDragClient::DragDrop(TControl* source, int x, int y) {
  if (OnDragDrop) OnDragDrop(control_, source, x, y);
}
