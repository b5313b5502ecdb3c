#pragma once
// A drag delivered as the window system delivers it. The offscreen
// platform runs no drag loop, so tests hand the events over themselves:
// to the deepest widget under the point, or the nearest of its parents,
// that takes drops (a view's viewport, the view over its header or frame),
// entering, moving, then dropping, each step only when the one before was
// accepted. Never to a control that merely holds that widget: a drop that
// works only there works for no user.

#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QWidget>

namespace guitest {

// The widget of `window` that a drag over `point` (window coordinates)
// reaches; null when none there takes drops.
inline QWidget* DropTargetAt(QWidget* window, const QPoint& point) {
  QWidget* widget = window->childAt(point);
  if (!widget) widget = window;
  while (!widget->isWindow() && !widget->acceptDrops()) widget = widget->parentWidget();
  return widget->acceptDrops() ? widget : nullptr;
}

struct DropOutcome {
  QWidget* target = nullptr;  // the widget the events went to
  bool dropped = false;       // the drop was accepted
  Qt::DropAction action = Qt::IgnoreAction;
};

// Drags `data` over `point` of `widget` (its coordinates) and drops it
// there, with the actions a drag source offers.
inline DropOutcome DragAndDrop(QWidget* widget, const QPoint& point, const QMimeData& data,
                               Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction) {
  QWidget* window = widget->window();
  const QPoint at = widget->mapTo(window, point);
  DropOutcome outcome;
  outcome.target = DropTargetAt(window, at);
  if (!outcome.target) return outcome;
  const QPoint local = outcome.target->mapFrom(window, at);
  QDragEnterEvent enter(local, actions, &data, Qt::LeftButton, Qt::NoModifier);
  enter.setAccepted(false);
  QApplication::sendEvent(outcome.target, &enter);
  if (!enter.isAccepted()) return outcome;
  // As Qt does: the move starts out with what the enter accepted.
  QDragMoveEvent move(local, actions, &data, Qt::LeftButton, Qt::NoModifier);
  move.setDropAction(enter.dropAction());
  move.setAccepted(enter.dropAction() != Qt::IgnoreAction);
  QApplication::sendEvent(outcome.target, &move);
  if (!move.isAccepted()) return outcome;
  QDropEvent drop(QPointF(local), actions, &data, Qt::LeftButton, Qt::NoModifier);
  drop.setDropAction(move.dropAction());
  drop.setAccepted(false);
  QApplication::sendEvent(outcome.target, &drop);
  outcome.dropped = drop.isAccepted();
  outcome.action = drop.dropAction();
  return outcome;
}

}  // namespace guitest
