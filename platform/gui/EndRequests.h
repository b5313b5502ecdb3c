#pragma once
// The ways the system asks the program to end without a person at its
// windows: SIGTERM, SIGINT and SIGHUP (the terminal it was started from
// closed), the desktop session's end, and the end of the X display (a
// server that stopped or crashed, a dropped remote display). Each reaches
// the program as one call, TEndRequest; the program's own end (what runs,
// stopping it) is the program's.
//
// A display that ends takes the program with it: Qt's X connection warns
// once it has found the server gone and then ends the process. The warning
// goes through the program's message handler, whatever logging rules the
// user set (the words they silence are dropped there), where the
// connection is checked: a broken one hands the program its end at once,
// and the process ends with kDisplayGoneStatus when that call returns.

#include <chrono>
#include <functional>
#include <string>

enum class TEndCause {
  Signal,
  SessionEnd,
  DisplayGone,
};

struct TEndRequest {
  TEndCause Cause = TEndCause::Signal;
  // For a signal: SIGTERM, SIGINT or SIGHUP.
  int SignalNumber = 0;
  // For a signal: when it came, on the monotonic clock (steady_clock), which
  // may be well before the request is handed on (the main thread was busy
  // meanwhile). The clock's epoch when not known.
  std::chrono::steady_clock::time_point CameAt{};
};

// The exit status after the display's end, as Qt's own (and as a program
// that finds no display at its start).
inline constexpr int kDisplayGoneStatus = 1;

// From now on SIGTERM, SIGINT and SIGHUP no longer end the program at
// once: they are kept for WatchEndRequests. Call before Qt starts, so that
// no earlier handler takes them. A signal ignored by whoever started the
// program (SIGINT for a background job, SIGHUP under nohup) stays ignored.
// SIGPIPE ends the program no more: a write to a pipe whose reader has
// gone (stderr into `tee`, when the terminal closed) is dropped.
void CatchEndSignals();

// Once the application object exists (before any window or box): hands
// `ended` each request as it comes. A signal and the session's end come in
// the message loop (a box's loop too). The display's end comes where Qt
// found it: `ended` must then finish the program's end before it returns,
// and paint nothing; the process ends right after.
void WatchEndRequests(std::function<void(const TEndRequest&)> ended);

// While the program ends and waits for its work: a further end signal is
// not passed on, but answered on stderr with "burner: still ending: "
// `waiting_for`, and, when `at_most_seconds` is above 0, how much of that
// time is left. An empty `waiting_for` takes the answer back (the signals
// are passed on again).
void SayWhileEnding(const std::string& waiting_for, int at_most_seconds);

// The words a further signal writes now, with `left_seconds` of the wait
// left (for tests: the handler builds the same line).
std::string WhileEndingLine(const std::string& waiting_for, long left_seconds, bool bounded);
