#include "platform/gui/InputTrace.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QPointer>
#include <QWidget>
#include <QWindow>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/gui/Controls.h"

namespace {

// A control's caption names it (the many buttons of one class), cut short
// and on one line.
QString CaptionOf(const QObject* object) {
  const auto* control = dynamic_cast<const TControl*>(object);
  if (!control || control->isWindow() || control->Caption().isEmpty()) return {};
  QString caption = control->Caption().simplified();
  if (caption.size() > 40) caption = caption.left(40) + QStringLiteral("...");
  return " '" + caption + "'";
}

QString Describe(const QObject* object) {
  if (!object) return QStringLiteral("-");
  QString text = QString::fromLatin1(object->metaObject()->className());
  QString title;
  if (const auto* widget = qobject_cast<const QWidget*>(object))
    title = widget->window()->windowTitle();
  else if (const auto* window = qobject_cast<const QWindow*>(object))
    title = window->title();
  if (!object->objectName().isEmpty()) text += '#' + object->objectName();
  text += CaptionOf(object);
  if (!title.isEmpty()) text += " in '" + title + "'";
  return text;
}

const char* MouseVerb(QEvent::Type type) {
  switch (type) {
    case QEvent::MouseButtonPress:
      return "press";
    case QEvent::MouseButtonRelease:
      return "release";
    case QEvent::MouseButtonDblClick:
      return "double-click";
    default:
      return nullptr;
  }
}

const char* WindowVerb(QEvent::Type type) {
  switch (type) {
    case QEvent::Show:
      return "shown";
    case QEvent::Hide:
      return "hidden";
    case QEvent::WindowActivate:
      return "activated";
    case QEvent::WindowDeactivate:
      return "deactivated";
    case QEvent::WindowBlocked:
      return "blocked";
    case QEvent::WindowUnblocked:
      return "unblocked";
    case QEvent::Enter:
      return "entered";
    case QEvent::Leave:
      return "left";
    default:
      return nullptr;
  }
}

// Who holds the mouse and which windows stand over the rest.
QString State() {
  return QStringLiteral(" [grab %1, modal %2, popup %3, active %4]")
      .arg(Describe(QWidget::mouseGrabber()), Describe(QApplication::activeModalWidget()),
           Describe(QApplication::activePopupWidget()), Describe(QApplication::activeWindow()));
}

class InputTrace : public QObject {
 public:
  InputTrace() { clock_.start(); }

  void Write(const QString& line) const {
    std::fprintf(stderr, "input %8.3f %s\n", static_cast<double>(clock_.nsecsElapsed()) / 1e9,
                 line.toLocal8Bit().constData());
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    const QString line = InputTraceLine(watched, event);
    if (!line.isEmpty()) Write(line);
    return false;
  }

 private:
  QElapsedTimer clock_;
};

// The trace in force, if one is installed (on the main thread, as every
// control's click comes there).
QPointer<InputTrace> installed;

}  // namespace

InputTraceClick::InputTraceClick(const QObject* control) {
  if (!installed) return;
  name_ = Describe(control);
  installed->Write("click on " + name_ + State());
}

InputTraceClick::~InputTraceClick() {
  if (installed && !name_.isEmpty()) installed->Write("click on " + name_ + " handled" + State());
}

QString InputTraceLine(QObject* receiver, QEvent* event) {
  if (const char* verb = MouseVerb(event->type())) {
    // The widget that gets the click; its window's copy says nothing more.
    // A disabled widget takes no click: the journeys tell such a click from
    // one that acts.
    if (!receiver->isWidgetType()) return {};
    const auto* mouse = static_cast<QMouseEvent*>(event);
    const QPoint global = mouse->globalPosition().toPoint();
    const auto* widget = static_cast<const QWidget*>(receiver);
    QString marks;
    if (!event->spontaneous()) marks += QStringLiteral(" (sent)");
    if (!widget->isEnabled()) marks += QStringLiteral(" (disabled)");
    // The window system's window that took it, by its id, next to the
    // point: two windows of the program may lie at one point.
    QString where;
    if (const QWindow* window = widget->window()->windowHandle(); window && window->handle())
      where = QStringLiteral(" in window 0x") + QString::number(window->winId(), 16);
    return QStringLiteral("%1 %2 at (%3,%4)%5 on %6%7%8")
        .arg(QLatin1String(verb))
        .arg(static_cast<int>(mouse->button()))
        .arg(global.x())
        .arg(global.y())
        .arg(where, Describe(receiver), marks, State());
  }
  if (const char* verb = WindowVerb(event->type())) {
    const auto* widget = qobject_cast<const QWidget*>(receiver);
    if (!widget || !widget->isWindow()) return {};
    return QStringLiteral("%1 %2%3").arg(Describe(receiver), QLatin1String(verb), State());
  }
  return {};
}

void InputTraceNote(const QString& text) {
  if (installed) installed->Write("note " + text);
}

void InstallInputTraceFromEnvironment() {
  const char* value = std::getenv("BURNER_TRACE_INPUT");
  if (!value || !*value || std::strcmp(value, "0") == 0 || !qApp) return;
  auto* trace = new InputTrace;
  trace->setParent(qApp);
  qApp->installEventFilter(trace);
  installed = trace;
}

void RemoveInputTrace() { delete installed.data(); }
