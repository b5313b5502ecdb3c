#include "app/DriveWaitInput.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>
#include <algorithm>

#include "platform/gui/InputTrace.h"

namespace {

// The tray's stand-in window (platform/gui/Tray.cpp) carries it too.
constexpr const char* kTakesInput = "burnerTakesInputWhileWorkWaits";

bool IsPointer(int type) {
  switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
      return true;
    default:
      return false;
  }
}

bool IsUserInput(int type) {
  if (IsPointer(type)) return true;
  switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
      return true;
    default:
      return false;
  }
}

}  // namespace

void TakesInputWhileWorkWaits(QWidget* control) {
  if (control) control->setProperty(kTakesInput, true);
}

TDriveWaitInput::TDriveWaitInput() {
  for (QWidget* window : QApplication::topLevelWidgets()) windows_.emplace_back(window);
  qApp->installEventFilter(this);
}

TDriveWaitInput::~TDriveWaitInput() { qApp->removeEventFilter(this); }

bool TDriveWaitInput::Drops(const QWidget* widget, int type) const {
  if (!IsUserInput(type)) return false;
  const QWidget* window = widget->window();
  if (std::none_of(windows_.begin(), windows_.end(), [window](const auto& w) { return w.data() == window; }))
    return false;
  for (const QWidget* w = widget; w; w = w->parentWidget())
    if (w->property(kTakesInput).toBool()) return false;
  // The window's own frame: its caption moves it, its buttons minimise or
  // close it (a close that would end anything asks first).
  return !(widget == window && IsPointer(type));
}

bool TDriveWaitInput::eventFilter(QObject* watched, QEvent* event) {
  if (!watched->isWidgetType()) {
    // A shortcut goes to its action, not to a widget: it is taken only in
    // a box put up during the wait.
    if (event->type() != QEvent::Shortcut) return false;
    const QWidget* active = QApplication::activeWindow();
    return !active || Drops(active, QEvent::KeyPress);
  }
  if (!Drops(static_cast<QWidget*>(watched), event->type())) return false;
  if (event->type() == QEvent::MouseButtonPress)
    InputTraceNote("click dropped: a work waits for its drive");
  return true;
}
