// A trace of what the window system gives the program: clicks, focus and
// windows shown, hidden or blocked, one line each on standard error, each
// starting with the seconds since the trace began on a monotonic clock. The
// journeys turn it on (BURNER_TRACE_INPUT=1) so that a click the program
// lost can be told from a click that never came, and read from it how long
// the program itself took between two of its lines.
#pragma once

#include <QString>

class QEvent;
class QObject;

// Installs the trace on the application when BURNER_TRACE_INPUT is set and
// not "0"; otherwise does nothing.
void InstallInputTraceFromEnvironment();

// Takes the installed trace away again (tests).
void RemoveInputTrace();

// The trace's line for EVENT sent to RECEIVER, or an empty string when the
// event is not one the trace follows.
QString InputTraceLine(QObject* receiver, QEvent* event);

// Writes "note TEXT" into the trace, when one is installed: what the
// program did with an input that shows nothing by itself.
void InputTraceNote(const QString& text);

// While a control acts on a click (TControl::Click), made around its
// handler: the trace says "click on CONTROL" before and "click on CONTROL
// handled" after, so that a click the control never acted on can be told
// from a handler that stood still (or runs a box). Nothing without a trace.
class InputTraceClick {
 public:
  explicit InputTraceClick(const QObject* control);
  ~InputTraceClick();
  InputTraceClick(const InputTraceClick&) = delete;
  InputTraceClick& operator=(const InputTraceClick&) = delete;

 private:
  QString name_;
};
