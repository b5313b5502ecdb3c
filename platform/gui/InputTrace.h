// A trace of what the window system gives the program: clicks, focus and
// windows shown, hidden or blocked, one line each on standard error, each
// starting with the seconds since the trace began on a monotonic clock. The
// journeys turn it on (BURNER_TRACE_INPUT=1) so that a click the program
// lost can be told from a click that never came, and read from it how long
// the program itself took between two of its lines.
#pragma once

class QEvent;
class QObject;
class QString;

// Installs the trace on the application when BURNER_TRACE_INPUT is set and
// not "0"; otherwise does nothing.
void InstallInputTraceFromEnvironment();

// The trace's line for EVENT sent to RECEIVER, or an empty string when the
// event is not one the trace follows.
QString InputTraceLine(QObject* receiver, QEvent* event);
