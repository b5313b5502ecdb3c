#include "skin/se_menus_forwarder.h"

#include <QApplication>
#include <QCoreApplication>
#include <QTimer>
#include <QWindow>

#include "skin/se_drawing.h"

namespace se {

void PressForwarder::Hold(const QMouseEvent& press) {
  if (held_.empty()) {
    qApp->installEventFilter(this);
    // Should the menus never let go of the mouse, the mouse is not held
    // back for good.
    const int generation = ++generation_;
    QTimer::singleShot(2000, this, [this, generation] {
      if (generation == generation_) Deliver();
    });
    // The window it lands on now: a press on a menu's own window (its
    // border) goes nowhere, as that window closes with the menus.
    target_ = QApplication::topLevelAt(press.globalPosition().toPoint());
  }
  Keep(press);
}

void PressForwarder::KeepWindow(std::unique_ptr<QWidget> window) {
  static auto* const kept = new std::vector<QWidget*>;
  QWidget* widget = window.release();
  kept->push_back(widget);
  QObject::connect(widget, &QObject::destroyed, [widget] { std::erase(*kept, widget); });
  QTimer::singleShot(2000, widget, &QObject::deleteLater);
}

void PressForwarder::DeliverWhenFree() {
  if (held_.empty() || CaptureCount() > 0) return;
  // Queued: the window of the outermost popup goes only after its loop
  // has returned.
  QMetaObject::invokeMethod(
      this, [this] { Deliver(); }, Qt::QueuedConnection);
}

bool PressForwarder::eventFilter(QObject* watched, QEvent* event) {
  // Real input only, as the window system gives it to a window; what we
  // send below is neither.
  if (held_.empty() || !watched->isWindowType() || !event->spontaneous()) return false;
  switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
      Keep(*static_cast<QMouseEvent*>(event));
      return true;
    default:
      return false;
  }
}

void PressForwarder::Keep(const QMouseEvent& e) {
  held_.push_back({e.type(), e.globalPosition().toPoint(), e.button(), e.buttons(), e.modifiers()});
}

void PressForwarder::Deliver() {
  if (held_.empty()) return;
  const std::vector<Held> held = std::move(held_);
  held_.clear();
  qApp->removeEventFilter(this);
  // Something took the mouse again in between (a new menu): the click
  // belonged to the menus that are gone, and is dropped.
  if (CaptureCount() > 0) return;
  // Sent to the window under the press as the window system would: the
  // window picks the widget, and that widget gets the rest of the click.
  QPointer<QWindow> window = target_ && target_->isVisible() ? target_->windowHandle() : nullptr;
  for (const Held& e : held) {
    if (!window) return;
    const QPointF local = window->mapFromGlobal(e.global);
    QMouseEvent event(e.type, local, local, QPointF(e.global), e.button, e.buttons, e.modifiers);
    QCoreApplication::sendEvent(window, &event);
  }
}

PressForwarder& Forwarder() {
  static PressForwarder forwarder;
  return forwarder;
}

}  // namespace se
