#pragma once
// The option values a scheduled run follows (the options window's schedule,
// general, burning and sound pages), as the user confirmed them. A task takes
// one copy when it starts and follows it to its end: the burn dialog, the
// main window's drivers and the audio burning process are handed that copy
// (TaskDriverOptions for the drivers) and read nothing of the options
// window while the task runs. The options window fills them; until it does
// (or in a test) they hold the options' defaults.

#include <QString>

#include "app/Unit1Options.h"

struct TScheduleOptions {
  bool Inform = false;           // ask before a task starts
  QString Drive;                 // the drive scheduled runs burn on ("" keeps the main window's)
  bool QueryNotReady = true;     // ask for a disc; false: cancel the task
  bool EjectNoDisc = false;      // open the tray before asking for a disc
  bool ShowBurningWindow = false;
  bool Log = true;               // write start and end lines to Schedule/Log.txt
  bool AutoExecute = true;       // start with the desktop session, waiting in the tray
  TCompletionSound StartSound{false, true, {}};
  // The burn dialog's boxes for a run with the window hidden.
  bool CloseDisc = true;
  bool TestWrite = false;
  bool EjectDone = true;
  bool Bootable = false;
  bool ShowFiles = false;
  // The end of the task's burn.
  bool ExitWhenDone = false;
  bool PowerOffWhenDone = false;
  TCompletionSound DoneSound{true, true, {}};
  int ImportSessionNo = 0;  // 0: none
  bool ArchiveOnly = false;
};

// What the main window's drivers and the audio burning process follow for a
// task's burn: the task's own copy, whatever the options window shows.
inline TDriverOptions TaskDriverOptions(const TScheduleOptions& o) {
  TDriverOptions d;
  d.CloseDisc = o.CloseDisc;
  d.EjectDone = o.EjectDone;
  d.ExitWhenDone = o.ExitWhenDone;
  d.PowerOffWhenDone = o.PowerOffWhenDone;
  d.ArchiveOnly = o.ArchiveOnly;
  d.ShowFiles = o.ShowFiles;
  d.ScheduleLog = o.Log;
  d.ImportSessionNo = o.ImportSessionNo;
  d.ScheduleDone = o.DoneSound;
  return d;
}
