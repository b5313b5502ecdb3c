// The question before the program ends while it works: every kind of work
// against every way of ending, what the question names, and the line left
// on stderr.

#include <gtest/gtest.h>

#include <QDateTime>
#include <chrono>

#include "app/QuitGuard.h"
#include "platform/core/Clock.h"

namespace {

constexpr TRunningWork kEveryWork[] = {
    TRunningWork::DataBurn,   TRunningWork::CloseSession,  TRunningWork::ImageBurn,
    TRunningWork::ImageBuild, TRunningWork::Copy,          TRunningWork::Erase,
    TRunningWork::AudioBurn,  TRunningWork::SessionImport, TRunningWork::DiscRead,
};

const char* WayName(TQuitWay way) {
  switch (way) {
    case TQuitWay::StartPageClose:
      return "start page close";
    case TQuitWay::TrayExit:
      return "tray exit";
    case TQuitWay::MainWindowClose:
      return "main window close";
    case TQuitWay::Signal:
      return "signal";
    case TQuitWay::SessionEnd:
      return "session end";
    case TQuitWay::DisplayGone:
      return "display gone";
  }
  return "?";
}

// A daily task of 20 March 2026 on, last backed up the day before.
TScheduleTask Task(const std::string& name, bool equal, const std::string& time = "10:30") {
  TScheduleTask task;
  task.Name = name;
  task.Scheduling = "1 Days";
  task.BeginDate = EncodeDate(2026, 3, 20);
  task.EndDate = EncodeDate(2026, 12, 31);
  task.LastBackup = EncodeDate(2026, 3, 19);
  task.UseTime = true;
  task.Time = time;
  task.Equal = equal;
  return task;
}

// The program's clock at a local time.
Clock::TimePoint LocalAt(int year, int month, int day, int hour, int minute, int second) {
  const QDateTime at(QDate(year, month, day), QTime(hour, minute, second));
  return Clock::TimePoint(std::chrono::seconds(at.toSecsSinceEpoch()));
}

// The task waiting since it fell due on 20 March 2026.
TWaitingTask Waits(const TScheduleTask& task) { return {task, EncodeDate(2026, 3, 20)}; }

TEST(QuitGuard, EveryWorkAgainstEveryWayOfEnding) {
  // Asked: the start page's close and the tray's Exit always; the data
  // window's close only when no window shows the work (never for an erase,
  // which runs on without its window); a signal or the session's end never.
  const struct {
    TQuitWay way;
    bool work_window_shown;
    bool asked;
    bool asked_for_erase;
  } ways[] = {
      {TQuitWay::StartPageClose, true, true, true},    {TQuitWay::StartPageClose, false, true, true},
      {TQuitWay::TrayExit, true, true, true},          {TQuitWay::TrayExit, false, true, true},
      {TQuitWay::MainWindowClose, true, false, false}, {TQuitWay::MainWindowClose, false, true, false},
      {TQuitWay::Signal, false, false, false},         {TQuitWay::SessionEnd, false, false, false},
      {TQuitWay::DisplayGone, false, false, false},
  };
  for (const TRunningWork work : kEveryWork) {
    for (const auto& w : ways) {
      SCOPED_TRACE(RunningWorkText(work) + ", " + WayName(w.way) +
                   (w.work_window_shown ? ", shown" : ", not shown"));
      TQuitSituation s;
      s.Work = work;
      s.Where = work == TRunningWork::ImageBuild ? "/home/me/disc.iso" : "E:";
      s.Way = w.way;
      s.WorkWindowShown = w.work_window_shown;
      const TQuitQuestion q = QuitQuestion(s);
      const bool asked = work == TRunningWork::Erase ? w.asked_for_erase : w.asked;
      EXPECT_EQ(q.Ask, asked);
      if (!q.Ask) {
        EXPECT_TRUE(q.Text.isEmpty());
        continue;
      }
      // It names where the work goes on, and says what the user is asked.
      EXPECT_TRUE(q.Text.contains(work == TRunningWork::ImageBuild ? "\"/home/me/disc.iso\"" : "E:"))
          << q.Text.toStdString();
      if (w.way == TQuitWay::MainWindowClose) {
        EXPECT_EQ(q.Caption, "Close");
        EXPECT_TRUE(q.Text.contains("Close this window anyway? No keeps it open")) << q.Text.toStdString();
      } else {
        EXPECT_EQ(q.Caption, "Quit");
        EXPECT_TRUE(q.Text.contains("if you quit now,", Qt::CaseInsensitive)) << q.Text.toStdString();
        EXPECT_TRUE(q.Text.endsWith("Quit anyway? No keeps it going.")) << q.Text.toStdString();
      }
    }
  }
}

TEST(QuitGuard, NothingRunningAsksNothing) {
  for (const TQuitWay way : {TQuitWay::StartPageClose, TQuitWay::TrayExit, TQuitWay::MainWindowClose,
                             TQuitWay::Signal, TQuitWay::SessionEnd, TQuitWay::DisplayGone}) {
    SCOPED_TRACE(WayName(way));
    TQuitSituation s;
    s.Way = way;
    s.Where = "E:";
    s.Waiting = {Waits(Task("Nightly", true))};
    EXPECT_FALSE(QuitQuestion(s).Ask);
  }
}

TEST(QuitGuard, TheQuestionSaysWhatQuittingCostsEachWork) {
  const struct {
    TRunningWork work;
    const char* opens;
    const char* cost;
    bool waiting_for_drive = false;
    const char* wait_for = "";
  } cases[] = {
      {TRunningWork::DataBurn, "A data burn is writing to drive E:.", "unfinished session"},
      // Not begun: the start waits for its drive, and nothing is written.
      {TRunningWork::DataBurn,
       "A data burn waits for drive E: to become ready; nothing has been written yet.",
       "If you quit now, it is stopped as its Abort stops it: the wait ends at once, and nothing is written "
       "to the disc.",
       true, "to become ready"},
      {TRunningWork::Copy, "A disc copy waits for drive E: to take the command;",
       "nothing is written to the disc.", true, "to take the command"},
      // In the pause just before its first write, which waits for nothing.
      {TRunningWork::DataBurn, "A data burn is about to begin on drive E:; nothing has been written yet.",
       "If you quit now, it is stopped as its Abort stops it: it stops before it begins, and nothing is "
       "written to the disc.",
       true},
      {TRunningWork::Copy, "A disc copy is being made on drive E:.", "unfinished session"},
      // The close cannot be cut short: the program waits for it.
      {TRunningWork::CloseSession, "A data burn is closing the unfinished session on drive E:",
       "the program ends once the drive has closed it, which can take some minutes, and nothing of this burn "
       "is written."},
      {TRunningWork::ImageBurn, "An image is being burned to drive E:.", "no usable copy"},
      {TRunningWork::Erase, "Drive E: is erasing its disc.", "goes on erasing after the program has ended"},
      {TRunningWork::AudioBurn, "An audio burn is writing to drive E:.", "once the audio burning process"},
      {TRunningWork::SessionImport, "A session of the disc in drive E: is being read.",
       "The disc is not changed."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.opens);
    TQuitSituation s;
    s.Work = c.work;
    s.Where = "E:";
    s.WaitingForDrive = c.waiting_for_drive;
    s.WaitFor = c.wait_for;
    const QString text = QuitQuestion(s).Text;
    EXPECT_TRUE(text.startsWith(c.opens)) << text.toStdString();
    EXPECT_TRUE(text.contains(c.cost)) << text.toStdString();
  }
}

TEST(QuitGuard, TheQuestionNamesTheWaitingTasksAndWhenEachRuns) {
  FakeClock clock(LocalAt(2026, 3, 20, 12, 0, 0));
  ScopedClock scoped(clock);
  TQuitSituation s;
  s.Work = TRunningWork::DataBurn;
  s.Where = "E:";
  s.Way = TQuitWay::TrayExit;
  s.Waiting = {Waits(Task("Nightly", true)), Waits(Task("Other", false, "09:15"))};
  const QString text = QuitQuestion(s).Text;
  EXPECT_TRUE(text.contains("Backup tasks wait for it to end, then run:")) << text.toStdString();
  const QString today = QString::fromStdString(DateToStr(EncodeDate(2026, 3, 20)));
  const QString tomorrow = QString::fromStdString(DateToStr(EncodeDate(2026, 3, 21)));
  EXPECT_TRUE(
      text.contains("\"Nightly\": if you quit now, its backup of " + today +
                    " is not made at the next start (it is set for exactly 10:30), and it is next due on " +
                    tomorrow + " at exactly 10:30."))
      << text.toStdString();
  EXPECT_TRUE(text.contains("\"Other\": if you quit now, it runs when the program is started again today."))
      << text.toStdString();
  // The data window's close keeps the program, and the tasks run after the work.
  s.Way = TQuitWay::MainWindowClose;
  EXPECT_FALSE(QuitQuestion(s).Text.contains("Nightly"));
}

TEST(QuitGuard, ATaskSetForAnExactMinuteRunsAtAStartWithinThatMinuteOnly) {
  const TDateTime today = EncodeDate(2026, 3, 20);
  const QString day = QString::fromStdString(DateToStr(today));
  const QString next_day = QString::fromStdString(DateToStr(today + 1));
  TScheduleTask task = Task("Nightly", true, "12:09");
  task.Scheduling = "Once";
  task.BeginDate = task.EndDate = today;
  task.LastBackup.reset();
  EXPECT_EQ(
      WaitingTaskFate(task, today, today + EncodeTime(12, 9, 40, 0)),
      "it runs if the program is started again before 12:10 (it is set for exactly 12:09); started later, "
      "its backup of " +
          day + " is not made, and it is not due again");
  EXPECT_EQ(WaitingTaskFate(task, today, today + EncodeTime(12, 10, 0, 0)),
            "its backup of " + day +
                " is not made at the next start (it is set for exactly 12:09), and it is not "
                "due again");
  task = Task("Nightly", true, "23:59");
  EXPECT_EQ(
      WaitingTaskFate(task, today, today + EncodeTime(23, 59, 1, 0)),
      "it runs if the program is started again before 00:00 (it is set for exactly 23:59); started later, "
      "its backup of " +
          day + " is not made, and it is next due on " + next_day + " at exactly 23:59");
}

// A task that waited past midnight is not run for its day at the next
// start: the words say that day's backup is not made, and when the task is
// next due (the same day for a daily task, a week on for a weekly one,
// never for a "Once" task).
TEST(QuitGuard, ATaskThatWaitedPastMidnightIsNotPromisedToTheNextStart) {
  const TDateTime sunday = EncodeDate(2026, 3, 22);
  const TDateTime monday = sunday + 1;
  const TDateTime now = monday + EncodeTime(0, 0, 43, 0);
  const QString day = QString::fromStdString(DateToStr(sunday));
  TScheduleTask weekly = Task("Weekly", false, "23:00");
  weekly.Scheduling = "1 Weeks";
  weekly.BeginDate = sunday - 21;
  weekly.LastBackup = sunday - 7;
  EXPECT_EQ(WaitingTaskFate(weekly, sunday, now),
            "its backup of " + day +
                " is not made at the next start (that day has passed), and it is next due on " +
                QString::fromStdString(DateToStr(sunday + 7)) + " at 23:00 or later");
  TScheduleTask once = Task("Once", false, "23:00");
  once.Scheduling = "Once";
  once.BeginDate = once.EndDate = sunday;
  once.LastBackup.reset();
  EXPECT_EQ(WaitingTaskFate(once, sunday, now),
            "its backup of " + day +
                " is not made at the next start (that day has passed), and it is not due again");
  TScheduleTask daily = Task("Daily", false, "23:58");
  daily.LastBackup = sunday - 1;
  EXPECT_EQ(WaitingTaskFate(daily, sunday, now),
            "its backup of " + day +
                " is not made at the next start (that day has passed), and it is next due on " +
                QString::fromStdString(DateToStr(monday)) + " at 23:58 or later");
}

TEST(QuitGuard, TheLineLeftOnStderrSaysWhatWasLeft) {
  TQuitSituation s;
  s.Work = TRunningWork::DataBurn;
  s.Where = "E:";
  s.Way = TQuitWay::Signal;
  s.Waiting = {Waits(Task("Nightly", true))};
  {
    FakeClock clock(LocalAt(2026, 3, 20, 12, 0, 0));
    ScopedClock scoped(clock);
    EXPECT_EQ(
        QuitLeftLine(s, "the disc holds 1,892 of 14,799 blocks"),
        "the program was ended by a signal while the data burn ran on drive E:. It was stopped as Abort "
        "stops it; the disc holds 1,892 of 14,799 blocks. The backup task \"Nightly\" waited for it: its "
        "backup of " +
            QString::fromStdString(DateToStr(EncodeDate(2026, 3, 20))) +
            " is not made at the next start (it is set for exactly 10:30), and it is next due on " +
            QString::fromStdString(DateToStr(EncodeDate(2026, 3, 21))) + " at exactly 10:30.");
  }
  s.Work = TRunningWork::Erase;
  s.Way = TQuitWay::SessionEnd;
  s.Waiting.clear();
  EXPECT_EQ(QuitLeftLine(s, {}),
            "the program was ended with the desktop session while the erase ran on drive E:. A drive cannot "
            "stop an "
            "erase: it goes on erasing its disc.");
  EXPECT_FALSE(QuitLeftLine(s, {}).contains('\n'));
  // The audio process's own sentence keeps its one full stop.
  s.Work = TRunningWork::AudioBurn;
  EXPECT_TRUE(QuitLeftLine(s, "it says: the disc is closed.").endsWith("it says: the disc is closed."));
}

// A work stopped in a pause for its drive, before anything was written:
// what the pause waited for, or, in the pause before the first write, that
// the drive held a command when the end came.
TEST(QuitGuard, TheLineOfAWorkStoppedBeforeItBeganSaysWhereItWasStopped) {
  const struct {
    TRunningWork work;
    const char* wait_for;
    bool held;
    const char* said;
  } cases[] = {
      {TRunningWork::DataBurn, "to become ready", false,
       "It waited for the drive to become ready and was stopped there: nothing was written to the disc."},
      {TRunningWork::Copy, "to take the command", true,
       "It waited for the drive to take the command and was stopped there: nothing was written to the disc."},
      {TRunningWork::Erase, "to become ready", false,
       "It waited for the drive to become ready and was stopped there: nothing was erased."},
      {TRunningWork::DataBurn, "", false,
       "It was stopped before its first write: nothing was written to the disc."},
      {TRunningWork::ImageBurn, "", true,
       "It was stopped before its first write: the end came while the drive held a command, and was taken "
       "once the drive had answered it; nothing was written to the disc."},
      {TRunningWork::Erase, "", true,
       "It was stopped before the erase began: the end came while the drive held a command, and was taken "
       "once the drive had answered it; nothing was erased."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.said);
    TQuitSituation s;
    s.Work = c.work;
    s.Where = "E:";
    s.Way = TQuitWay::Signal;
    s.WaitingForDrive = true;
    s.WaitFor = c.wait_for;
    s.CommandHeld = c.held;
    const QString line = QuitLeftLine(s, {});
    EXPECT_TRUE(line.startsWith("the program was ended by a signal while ")) << line.toStdString();
    EXPECT_TRUE(line.endsWith(QString(" ran on drive E:. ") + c.said)) << line.toStdString();
  }
}

// The disc information window and the session viewer only read the disc.
// Waiting for their drive, about to read, or reading, what they are and
// what quitting costs are said as reading: nothing is or was to be
// written, and the disc window's read is no session import.
TEST(QuitGuard, AWorkThatOnlyReadsIsSaidAsReadingInEveryWord) {
  const struct {
    TRunningWork work;
    const char* names;  // the work as the words name it
  } works[] = {{TRunningWork::DiscRead, "read of the disc's information"},
               {TRunningWork::SessionImport, "session import"}};
  const struct {
    const char* what;
    bool waiting;
    const char* wait_for;
    const char* left;  // the end's line, after the work and its drive
  } moments[] = {
      {"waiting for its drive", true, "to become ready",
       "It waited for the drive to become ready and was stopped there. It only reads the disc: nothing was "
       "written to it, nor was to be."},
      {"about to read", true, "",
       "It was stopped before it read the disc. It only reads the disc: nothing was written to it, nor was "
       "to "
       "be."},
      {"reading", false, "", "The reading was stopped; the disc was not changed."},
  };
  for (const auto& w : works)
    for (const auto& m : moments) {
      SCOPED_TRACE(std::string(w.names) + ", " + m.what);
      TQuitSituation s;
      s.Work = w.work;
      s.Where = "E:";
      s.WaitingForDrive = m.waiting;
      s.WaitFor = m.wait_for;
      s.Way = TQuitWay::TrayExit;
      const QString question = QuitQuestion(s).Text;
      EXPECT_FALSE(question.contains("written yet")) << question.toStdString();
      EXPECT_FALSE(question.contains("Abort")) << question.toStdString();
      if (m.waiting) {
        EXPECT_TRUE(question.contains("only reads the disc")) << question.toStdString();
      }
      s.Way = TQuitWay::Signal;
      const QString line = QuitLeftLine(s, {});
      EXPECT_EQ(line.toStdString(), "the program was ended by a signal while the " + std::string(w.names) +
                                        " ran on drive E:. " + m.left);
      const std::string waits =
          ScheduleWaitLogLine("/t/Nightly.tsk", TTaskHold(w.work), EncodeDate(2026, 3, 20));
      EXPECT_EQ(waits.find(std::string("Backup task waits for a ") + w.names + " to end:/t/Nightly.tsk"), 0u)
          << waits;
    }
}

TEST(QuitGuard, WhatAStoppedBurnLeftOnTheDisc) {
  // A burn that wrote is told in the recorder's words for its disc.
  const QString left =
      "The disc holds 1,892 of the new volume's 14,799 blocks (3.70 of 28.90 MB), but not its "
      "volume descriptors, so it holds no file system, as before the burn.";
  for (const TRunningWork work : {TRunningWork::DataBurn, TRunningWork::Copy, TRunningWork::ImageBurn}) {
    EXPECT_EQ(CutBurnDetail(work, left), left);
    EXPECT_EQ(CutBurnDetail(work, {}), "nothing was written to the disc");
  }
  // A session being closed: whether the drive has closed it by the end.
  EXPECT_EQ(CutBurnDetail(TRunningWork::CloseSession, {}, TSessionClose::Closed),
            "the drive closed the unfinished session first; nothing of the burn was written");
  EXPECT_EQ(
      CutBurnDetail(TRunningWork::CloseSession, {}, TSessionClose::Open),
      "nothing of the burn was written, and the unfinished session is still open: the next data burn on "
      "the disc closes it first");
  // A drive that does not answer is not taken to have closed it, nor to
  // have left it open.
  EXPECT_EQ(CutBurnDetail(TRunningWork::CloseSession, {}, TSessionClose::NotSaid),
            "nothing of the burn was written, and the drive did not say whether it closed the unfinished "
            "session");
  EXPECT_TRUE(CutBurnDetail(TRunningWork::ImageBuild, left).isEmpty());
  EXPECT_TRUE(CutBurnDetail(TRunningWork::Erase, left).isEmpty());
}

TEST(QuitGuard, WhatTheEndWaitsForAndAtMostHowLong) {
  const struct {
    TRunningWork work;
    bool long_drain;
    const char* what;
    int at_most;
  } cases[] = {
      {TRunningWork::DataBurn, false,
       "waiting for the data burn on drive E: to stop as Abort stops it: the drive finishes its last write "
       "and empties its buffer",
       360},
      {TRunningWork::Copy, true,
       "waiting for the disc copy on drive E: to stop as Abort stops it: the drive finishes its last write "
       "and empties its buffer",
       120 + 1800 + 7200},
      {TRunningWork::CloseSession, false,
       "waiting for drive E: to finish closing the unfinished session, which it cannot cut short", 12360},
      {TRunningWork::AudioBurn, false,
       "waiting for the audio burning process on drive E: to close its track and the disc's session; it is "
       "stopped once it has said nothing for 180 s",
       0},
      {TRunningWork::Erase, false, "", 0},
      {TRunningWork::None, false, "", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(RunningWorkText(c.work));
    TQuitSituation s;
    s.Work = c.work;
    s.Where = "E:";
    const TEndWait wait = EndWait(s, c.long_drain, 180);
    EXPECT_EQ(wait.What, c.what);
    EXPECT_EQ(wait.AtMostSeconds, c.at_most);
  }
}

TEST(QuitGuard, AChangedCompilationNobodyCouldSaveIsNamed) {
  EXPECT_EQ(UnsavedCompilationLine(TQuitWay::Signal, "My Disc", "/home/me/backup.tsk"),
            "the compilation \"My Disc\" in the data window had changes that were not saved to "
            "\"/home/me/backup.tsk\": the program was ended by a signal and nobody was there to answer the "
            "save question.");
  EXPECT_EQ(UnsavedCompilationLine(TQuitWay::DisplayGone, "My Disc", ""),
            "the compilation \"My Disc\" in the data window had changes that were not saved: the program was "
            "ended as its display went away and no window could be shown any more.");
  for (const TQuitWay way : {TQuitWay::Signal, TQuitWay::SessionEnd, TQuitWay::DisplayGone})
    EXPECT_TRUE(NobodyThere(way));
  for (const TQuitWay way : {TQuitWay::StartPageClose, TQuitWay::TrayExit, TQuitWay::MainWindowClose})
    EXPECT_FALSE(NobodyThere(way));
}

// A burn whose whole track is on the drive, which is closing the session:
// quitting cuts nothing, and every word says so, whichever work it is.
TEST(QuitGuard, ABurnWhoseTrackIsWholeIsWaitedForWhileTheDriveClosesTheSession) {
  const struct {
    TRunningWork work;
    const char* opens;
    const char* name;
  } cases[] = {{TRunningWork::DataBurn, "A data burn", "data burn"},
               {TRunningWork::ImageBurn, "An image burn", "image burn"},
               {TRunningWork::Copy, "A disc copy", "disc copy"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TQuitSituation s;
    s.Work = c.work;
    s.Where = "E:";
    s.Way = TQuitWay::TrayExit;
    s.ClosingSession = true;
    const QString text = QuitQuestion(s).Text;
    EXPECT_TRUE(text.startsWith(QString(c.opens) +
                                " has written its whole track to drive E:, and the drive is closing the session."
                                "\n\nA drive cannot stop closing a session once it has begun: if you quit now, "
                                "the program ends once the drive has closed it, which can take some minutes, and "
                                "the disc keeps the whole track."))
        << text.toStdString();
    EXPECT_FALSE(text.contains("Abort")) << text.toStdString();

    const TEndWait wait = EndWait(s, false, 180);
    EXPECT_EQ(wait.What, QString("waiting for drive E: to close the session of the ") + c.name +
                             ", whose track is whole; a drive cannot cut that short");
    // The flush, then the close sent again while busy, the ready wait and
    // the close read back; a DVD-R kind drains its buffer first.
    EXPECT_EQ(wait.AtMostSeconds, 240 + 1000 + 240 + 7200);
    EXPECT_EQ(EndWait(s, true, 180).AtMostSeconds, 1800 + 7200 + 1000 + 240 + 7200);

    s.Way = TQuitWay::Signal;
    const QString line = QuitLeftLine(s, ClosedTrackDetail(5040, TSessionClose::Closed));
    EXPECT_EQ(line, QString("the program was ended by a signal while the ") + c.name +
                        " ran on drive E:. Its track was whole, and the program waited for the drive to close "
                        "the session, which cannot be cut short; all 5040 blocks of its track were written and "
                        "the drive closed the session.");
  }
  EXPECT_EQ(ClosedTrackDetail(5040, TSessionClose::Open),
            "all 5040 blocks of its track were written, but the drive left the session open: the next data burn "
            "on the disc closes it first");
  EXPECT_EQ(ClosedTrackDetail(5040, TSessionClose::NotSaid),
            "all 5040 blocks of its track were written, but the drive did not say whether it closed the session");
}

}  // namespace
