#pragma once
// Ending the program while it works: which ways of ending ask the user
// first, the question's words (the work, its drive, what quitting costs, the
// backup tasks that wait for it), and the line said on stderr once the work
// was stopped. The windows gather the facts and stop the work; nothing here
// touches a window or a drive.

#include <QString>
#include <cstdint>
#include <vector>

#include "app/RunningWork.h"
#include "app/scheduleTasks.h"

enum class TQuitWay {
  // The start page's Close, or its window closed by the window manager.
  StartPageClose,
  // Exit in the tray icon's menu (or in its stand-in window's).
  TrayExit,
  // The data window's close: the program goes on, with the start page.
  MainWindowClose,
  // SIGTERM, SIGINT or SIGHUP: nobody is there to answer.
  Signal,
  // The desktop session ends.
  SessionEnd,
  // The X display has ended: nothing can be shown any more.
  DisplayGone,
};

// A way of ending that nobody is there for: no question is put, every box
// gets the answer for nobody there.
bool NobodyThere(TQuitWay way);

struct TQuitSituation {
  TRunningWork Work = TRunningWork::None;
  // Where the work writes or reads: "E:" for a drive, the path of an image
  // file being built; empty when not known.
  QString Where;
  TQuitWay Way = TQuitWay::StartPageClose;
  // A window that shows the work is on the screen (neither minimised nor
  // hidden).
  bool WorkWindowShown = false;
  // Backup tasks that fell due and wait for the work to end.
  std::vector<TWaitingTask> Waiting;
  // A burn (data, image or copy) has handed its whole track to the drive,
  // which is closing it and the session: that cannot be cut short, and the
  // end waits for it.
  bool ClosingSession = false;
  // The work has not begun to write (or erase): it is in a pause for its
  // drive, and quitting stops it there.
  bool WaitingForDrive = false;
  // What that pause waits for the drive to do, as a sentence goes on after
  // "the drive": "to become ready". Empty for the pause just before the
  // first write (or the erase), in which what came while the drive
  // answered the work's commands is taken.
  QString WaitFor;
  // The end came while the drive held one of the work's commands, and was
  // taken once the drive had answered it.
  bool CommandHeld = false;
  // What an Abort of the burn would leave on its disc, as the recorder
  // words it for the disc in the drive (`WhatAnAbortWouldLeave`); empty
  // when not known, for words that hold on any disc.
  QString AbortLeaves;
};

struct TQuitQuestion {
  bool Ask = false;
  QString Caption;
  // Put with Yes and No, No the default: Yes ends the program (closes the
  // window, for the data window's close), No keeps the work going.
  QString Text;
};

// Whether ending the program (or closing the data window) this way asks
// first, and the question. Nothing running asks nothing; the start page's
// Close and the tray's Exit always ask while work runs; the data window's
// close asks only when no other window would show the work; a signal and
// the session's end cannot ask.
TQuitQuestion QuitQuestion(const TQuitSituation& situation);

// What stopping `work` at the program's end left, as one line for stderr
// (without the program's prefix): the work, where, how it was stopped,
// `detail` (what the disc holds, when known), the waiting tasks.
QString QuitLeftLine(const TQuitSituation& situation, const QString& detail);

// What the next start does with a backup task that fell due on `due` and
// waits now, if the program ends before the work does (a task missed while
// the program is closed waits for its next day): a task still due now runs
// if the program is started again that day (one set for an exact minute,
// within that minute); a task whose day has passed (it waited past
// midnight), or whose exact minute has, does not: that day's backup is not
// made, and the words say when the task is next due.
QString WaitingTaskFate(const TScheduleTask& task, TDateTime due, TDateTime now = Now());

// What the program waits for while it stops `situation`'s work at its end,
// for a further signal to say: the words, and at most how many seconds it
// takes (0: the wait has no bound of its own to tell). `long_drain`: the
// disc is a DVD-R kind, whose drive may take long to empty its buffer.
struct TEndWait {
  QString What;
  int AtMostSeconds = 0;
};
TEndWait EndWait(const TQuitSituation& situation, bool long_drain, int audio_silence_seconds);

// The line said on stderr when the data window's compilation, changed
// since it was last saved, is lost because nobody was there to answer the
// save question: `name` is the disc's name, `file` the task file it was
// last saved to or loaded from (empty: none).
QString UnsavedCompilationLine(TQuitWay way, const QString& name, const QString& file);

// What the drive says, after the end's wait, of a session being closed.
enum class TSessionClose { Open, Closed, NotSaid };

// What a burn stopped at the program's end left on the disc, for
// QuitLeftLine: `left_on_disc` is the recorder's words for what its cut
// burn left (`LeftOnDisc`, empty when it wrote nothing). Empty for work
// that writes no disc. For a burn stopped while it closed an unfinished
// session, `close` tells what the drive says of it.
QString CutBurnDetail(TRunningWork work, const QString& left_on_disc,
                      TSessionClose close = TSessionClose::Open);

// What a burn whose whole track was written (ClosingSession) left, once
// the end waited for the drive's close of its session.
QString ClosedTrackDetail(std::int64_t track_blocks, TSessionClose close);
