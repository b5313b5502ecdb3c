#pragma once
// How the program ends while it works. The user's ways of ending (the start
// page's Close, the tray's Exit, the data window's close) ask first, in
// QuitGuard's words; an end the system asks for (a signal, the desktop
// session's end, the display's end: platform/gui/EndRequests.h) asks
// nothing, and every box gets the answer for nobody there. Once the message
// loop has ended, the work still running is stopped as its Abort stops it
// and waited for (the audio burning process too), the copy's scratch files
// go, and one line on stderr says what was left.

#include "app/QuitGuard.h"
#include "platform/gui/EndRequests.h"

// The running work as the windows show it now, for ending `way`.
TQuitSituation CurrentQuitSituation(TQuitWay way);

// Puts the quit question when `way` calls for one. True when the program
// may end (for the data window's close: the window may close); false when
// the user keeps the work going, and its window, if minimised, comes back.
bool ConfirmEnd(TQuitWay way);

// True once the program is on its way out (the user agreed, or the system
// asked for it): the windows that close on the way ask nothing more.
bool ProgramEnding();

// The system asks the program to end: it ends as by Exit, asking nothing,
// and the boxes standing or coming get the answer for nobody there. The
// display's end stops the work here and now (StopWorkAtEnd), since the
// process ends right after.
void EndAsked(const TEndRequest& request);

// After the message loop: stops the work that still runs as its Abort
// stops it and waits for it, removes this run's copy of a source disc, and
// says on stderr what was left, and which changed compilation was not saved
// because nobody was there to answer.
void StopWorkAtEnd();

// What the program returns: 0 after the user's own quit (and the desktop
// session's end); 128 + the signal's number after a signal, as shells show
// it; kDisplayGoneStatus after the display's end.
int ProgramExitStatus();

// Tests make a program's windows again and again in one process: each rig
// starts with no end asked for.
void ForgetProgramEndForTests();
