#include "platform/gui/DragControl.h"

#include <QApplication>
#include <QCursor>
#include <QDrag>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QPainter>
#include <QPixmap>
#include <QPolygon>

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

void TDragClient::BeginDrag(bool immediate, int threshold) {
  if (dragging_) return;
  if (immediate) {
    pending_ = false;
    RunDrag();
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
  RunDrag();
  return true;
}

void TDragClient::RunDrag() {
  QPointer<TControl> self(control_);
  const bool dock = drag_kind_ == dkDock;
  if (dock ? bool(OnStartDock) : bool(OnStartDrag)) (dock ? OnStartDock : OnStartDrag)(control_);
  if (!self) return;
  auto* data = new QMimeData;
  data->setData(dock ? kControlDockMime : kControlDragMime, QByteArray());
  if (!dock) FillDragData(*data);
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
  auto& end = dock ? OnEndDock : OnEndDrag;
  if (end) end(control_, target, p.x(), p.y());
}

void TDragClient::HandleDragEvent(QEvent* event, const QPoint& p) {
  QPointer<TControl> self(control_);
  if (event->type() == QEvent::DragLeave) {
    DragOver(nullptr, -1, -1, dsDragLeave);
    if (self) DragEnded();
    return;
  }
  auto* drop = static_cast<QDropEvent*>(event);
  // No control is a dock site.
  if (drop->mimeData() && drop->mimeData()->hasFormat(kControlDockMime)) {
    drop->ignore();
    return;
  }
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
