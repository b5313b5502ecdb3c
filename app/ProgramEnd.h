#pragma once
// How the program ends while it works. The user's ways of ending (the start
// page's Close, the tray's Exit, the data window's close) ask first, in
// QuitGuard's words; SIGTERM, SIGINT and the desktop session's end ask
// nothing. Once the message loop has ended, the work still running is
// stopped as its Abort stops it and waited for (the audio burning process
// too), the copy's scratch files go, and one line on stderr says what was
// left.

#include "app/QuitGuard.h"

// The running work as the windows show it now, for ending `way`.
TQuitSituation CurrentQuitSituation(TQuitWay way);

// Puts the quit question when `way` calls for one. True when the program
// may end (for the data window's close: the window may close); false when
// the user keeps the work going, and its window, if minimised, comes back.
bool ConfirmEnd(TQuitWay way);

// True once the program is on its way out (the user agreed, or a signal or
// the session's end asked for it): the windows that close on the way ask
// nothing more.
bool ProgramEnding();

// SIGTERM and SIGINT no longer end the program at once: their handler only
// writes to a pipe. Set before anything else (before Qt starts), so no
// earlier handler takes them.
void CatchEndSignals();

// Reads that pipe in the message loop, and listens for the desktop
// session's end: either ends the program as Exit does, asking nothing.
// Once the application and its forms exist.
void WatchEndRequests();

// After the message loop: stops the work that still runs as its Abort
// stops it and waits for it, removes this run's copy of a source disc, and
// says on stderr what was left.
void StopWorkAtEnd();
