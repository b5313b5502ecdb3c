/*
 * Checks the rules that decide when a backup task runs, what is said about its end, and how the
 * task list is kept in its ini file and log. Most tests hand a task and a made-up moment to plain
 * functions and compare the answer, so no clock, window or drive takes part. The tests of the list
 * and the log work on real files in a folder of their own, where a list written through one ini
 * object is mostly read back through another. The due tests come first because the later answers
 * (missed days, next due moment, waiting) build on the same rule of periods, dates and times.
 */
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app/scheduleTasks.h"
#include "platform/core/DateTime.h"
#include "platform/core/IniFile.h"

namespace fs = std::filesystem;

namespace {

// A fixed day, so that the expected dates and log texts can be written out as constants and no
// result depends on the day the test is run.
const TDateTime kToday = EncodeDate(2026, 3, 10);

// Days are whole numbers and the time of day is the fraction added to them, so At(12, 0, 0) is
// kToday plus a half. Adding another EncodeTime to the result can therefore carry it past
// midnight, which some tests below use.
TDateTime At(int hour, int minute, int second) { return kToday + EncodeTime(hour, minute, second, 0); }

// A task whose date range reaches 100 days to either side of kToday, so that the dates never
// decide unless a test narrows them; what is left to decide is the period and the days since the
// last backup. No time of day is set here. A caller that wants a once-only task starts from a
// plain TScheduleTask instead.
TScheduleTask Repeated(const std::string& scheduling, int days_since_last) {
  TScheduleTask task;
  task.Scheduling = scheduling;
  task.BeginDate = kToday - 100;
  task.EndDate = kToday + 100;
  task.LastBackup = kToday - days_since_last;
  return task;
}

TEST(ScheduleDue, RepeatedTasksRunOnWholePeriodsSinceTheLastBackup) {
  // A task is due when the days since its last backup are a whole multiple of its period, and not
  // zero. "1 Weeks" is due after 7 and 14 days but not after 8 or 13: a day that was missed is not
  // made up on the next one. A month counts as 30 days, so 31 is already too late. A period of
  // zero, an unknown unit or a text without a number makes a task that is not due, rather than one
  // due daily.
  struct Case {
    const char* scheduling;
    int days_since_last;
    bool due;
  } const cases[] = {
      {"1 Weeks", 7, true},        {"1 Weeks", 8, false},   {"1 Weeks", 13, false}, {"1 Weeks", 14, true},
      {"1 Weeks", 0, false},       {"1 Weeks", 6, false},   {"3 Days", 3, true},    {"3 Days", 4, false},
      {"1 Months", 30, true},      {"1 Months", 31, false}, {"2 Weeks", 14, true},  {"0 Days", 5, false},
      {"1 Fortnights", 14, false}, {"Weekly", 7, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsTaskDue(Repeated(c.scheduling, c.days_since_last), At(12, 0, 0)), c.due)
        << c.scheduling << " after " << c.days_since_last << " days";
  }
}

// The period alone would make this daily task due in each check, since its last backup was
// yesterday; the dates are what refuse it.
TEST(ScheduleDue, DatesBoundEveryTask) {
  TScheduleTask task = Repeated("1 Days", 1);
  task.BeginDate = kToday + 1;
  EXPECT_FALSE(IsTaskDue(task, At(12, 0, 0)));
  // The begin date goes back into the past first, so that the next refusal can come from the end
  // date alone.
  task.BeginDate = kToday - 5;
  task.EndDate = kToday - 1;
  EXPECT_FALSE(IsTaskDue(task, At(12, 0, 0)));
  // The end date belongs to the range: at noon on that day the task is still due, so the
  // comparison has to be made on days and not on moments.
  task.EndDate = kToday;
  EXPECT_TRUE(IsTaskDue(task, At(12, 0, 0)));
}

// A once-only task has no period, so its day and the lack of a backup on that day decide.
TEST(ScheduleDue, OnceTasksRunOnTheirDayOnly) {
  TScheduleTask once;
  once.BeginDate = once.EndDate = kToday;
  EXPECT_TRUE(IsTaskDue(once, At(9, 0, 0)));
  once.LastBackup = kToday;  // ran already
  EXPECT_FALSE(IsTaskDue(once, At(9, 0, 0)));
  // Clearing the last backup makes sure that the refusal below comes from the day having passed,
  // not from an earlier run. A once-only task that missed its day is not caught up.
  once.LastBackup.reset();
  once.BeginDate = once.EndDate = kToday - 1;
  EXPECT_FALSE(IsTaskDue(once, At(9, 0, 0)));
}

// The time is compared by the minute. Without Equal the task is due from 10:30:00 to the end of
// the day; with it, from 10:30:00 to 10:30:59.
TEST(ScheduleDue, TimeOfDayEqualOrLaterAndExactlyEqual) {
  TScheduleTask task = Repeated("1 Days", 1);
  task.UseTime = true;
  task.Time = "10:30";
  EXPECT_FALSE(IsTaskDue(task, At(10, 29, 55)));
  EXPECT_TRUE(IsTaskDue(task, At(10, 30, 5)));
  EXPECT_TRUE(IsTaskDue(task, At(18, 0, 0)));
  // The same task now has one minute a day in which it can be due, so both edges are tried:
  // 10:30:59 is the last second that counts, 10:31:00 the first that does not, and 10:29:59 is one
  // second early.
  task.Equal = true;
  EXPECT_TRUE(IsTaskDue(task, At(10, 30, 59)));
  EXPECT_FALSE(IsTaskDue(task, At(10, 31, 0)));
  EXPECT_FALSE(IsTaskDue(task, At(10, 29, 59)));
  task.Time = "__:__";  // a time box left without digits
  EXPECT_FALSE(IsTaskDue(task, At(10, 30, 0)));
  // Equal and the unreadable time are still set here. Switching UseTime off has to make both of
  // them count for nothing.
  task.UseTime = false;  // the time is not used at all
  EXPECT_TRUE(IsTaskDue(task, At(10, 30, 0)));
}

// The interval is in milliseconds for the whole list: one task with an exact time is enough to
// bring it from 10000 down to 1000.
TEST(ScheduleDue, TimerRunsEverySecondOnlyForExactTimes) {
  TScheduleTask later = Repeated("1 Days", 1);
  later.UseTime = true;
  later.Time = "08:00";
  TScheduleTask exact = later;
  exact.Equal = true;
  EXPECT_EQ(ScheduleTimerInterval({later}), 10000);
  EXPECT_EQ(ScheduleTimerInterval({later, exact}), 1000);
  // Equal without UseTime asks for no exact time, so it must not speed the timer up; an empty list
  // keeps the slow interval as well.
  exact.UseTime = false;
  EXPECT_EQ(ScheduleTimerInterval({later, exact}), 10000);
  EXPECT_EQ(ScheduleTimerInterval({}), 10000);
}

// What a timer pass does with a task while the program works: every kind
// of work, for data and audio tasks, due with no time, at an exact minute
// ("Equal") and at or after a time ("Equal or Later").
TEST(ScheduleTaskEnd, EachWayARunEndsHasItsLineItsBoxAndItsLastBackup) {
  // Half a minute past 12:09, which the log lines below show as "3/10/2026 12:09:30 PM": month and
  // day without leading zeros, and a 12-hour clock.
  const TDateTime when = kToday + EncodeTime(12, 9, 30, 0);
  const std::string file = "/data/Schedule/Second.tsk", drive = "0:1:0,E: VIRTUAL CD-R";
  const std::string closed = "THE DISC IS CLOSED: NO SESSION CAN BE ADDED";
  // Added to the log line of a run that the timer started and that wrote nothing. A run from the
  // Run button does not get it, as the user is there to start it again. The leading space parts it
  // from the text before it.
  const std::string again = " It runs again when the program next starts while the task is due.";
  const std::string box = "The backup task \"Second\" wrote nothing on the drive " + drive + ":\n" + closed;
  // A drive's words end in no full stop; the sentence after them is parted
  // by one.
  const std::string box_again =
      box + ".\n\nIt runs again when the program next starts while the task is due.";
  // This reason brings its own full stop, unlike the drive's words above, so the log line must go
  // on to the next sentence without adding a second one.
  const std::string stopped = "The burn did not start.";
  const std::string done = "The backup task \"Second\" is done: it was written on the drive " + drive + ".";
  const std::string cancelled =
      "The backup task \"Second\" was cancelled: nothing was written on the drive " + drive + ".";
  const std::string left_out = "Left out, as they were gone: /home/u/gone.";
  // Each row gives how a run ended, who started it and whether the user asked to be informed, then
  // the words expected. A run from the Run button gets a box whatever inform says; a run from the
  // timer gets one when it wrote nothing and either inform is on or the end asks for a box always.
  // TTaskBox::Never wins over both. A timer's run that was written or declined has its log line
  // and no box, even with inform on.
  const struct {
    const char* what;
    TTaskEnd end;
    TTaskStarter starter;
    bool inform;
    std::string line, box;
    // True in a single row, the disc written by a run the timer started. A run from the Run button
    // leaves the last backup as it was, so it does not shift the days on which the task falls due.
    bool last_backup;
  } cases[] = {
      {"written, due", TTaskEnd::Written(), TTaskStarter::Timer, true,
       "Backup task done 3/10/2026 12:09:30 PM " + file + " Drive " + drive, "", true},
      {"written, by Run", TTaskEnd::Written(), TTaskStarter::RunButton, false,
       "Backup task done 3/10/2026 12:09:30 PM " + file + " Drive " + drive, done, false},
      {"written without a source that was gone, by Run", TTaskEnd::Written(left_out), TTaskStarter::RunButton,
       false, "Backup task done 3/10/2026 12:09:30 PM " + file + " Drive " + drive + ": " + left_out,
       done + "\n" + left_out, false},
      {"declined, due", TTaskEnd::Declined(), TTaskStarter::Timer, true,
       "Backup task cancelled by the user:" + file + " 3/10/2026 12:09:30 PM Drive " + drive + again, "",
       false},
      {"declined, by Run", TTaskEnd::Declined(), TTaskStarter::RunButton, true,
       "Backup task cancelled by the user:" + file + " 3/10/2026 12:09:30 PM Drive " + drive, cancelled,
       false},
      {"not written, due, nobody asked", TTaskEnd::NotWritten(closed), TTaskStarter::Timer, false,
       "Backup task not written:" + file + " 3/10/2026 12:09:30 PM Drive " + drive + ": " + closed + "." +
           again,
       "", false},
      {"not written, due, informed", TTaskEnd::NotWritten(closed), TTaskStarter::Timer, true,
       "Backup task not written:" + file + " 3/10/2026 12:09:30 PM Drive " + drive + ": " + closed + "." +
           again,
       box_again, false},
      {"not written, due, a box always", TTaskEnd::NotWritten(closed, TTaskBox::Always), TTaskStarter::Timer,
       false,
       "Backup task not written:" + file + " 3/10/2026 12:09:30 PM Drive " + drive + ": " + closed + "." +
           again,
       box_again, false},
      {"not written, due, nobody to see a box", TTaskEnd::NotWritten(closed, TTaskBox::Never),
       TTaskStarter::Timer, true,
       "Backup task not written:" + file + " 3/10/2026 12:09:30 PM Drive " + drive + ": " + closed + "." +
           again,
       "", false},
      {"not written, due, its reason a whole sentence", TTaskEnd::NotWritten(stopped), TTaskStarter::Timer,
       false,
       "Backup task not written:" + file + " 3/10/2026 12:09:30 PM Drive " + drive + ": " + stopped + again,
       "", false},
      {"not written, by Run", TTaskEnd::NotWritten(closed), TTaskStarter::RunButton, false,
       "Backup task not written:" + file + " 3/10/2026 12:09:30 PM Drive " + drive + ": " + closed, box,
       false},
      {"not written, by Run, nobody to see a box", TTaskEnd::NotWritten(closed, TTaskBox::Never),
       TTaskStarter::RunButton, true,
       "Backup task not written:" + file + " 3/10/2026 12:09:30 PM Drive " + drive + ": " + closed, "",
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The moment is passed in and the words come back as values, so the rows need neither a window
    // nor a log file.
    const TTaskEndWord word = TaskEndWord(c.end, c.starter, "Second", file, drive, c.inform, when);
    EXPECT_EQ(word.LogLine, c.line);
    EXPECT_EQ(word.BoxText, c.box);
    EXPECT_EQ(word.WritesLastBackup, c.last_backup);
  }
}

// A task that fell due while no timer pass looked (a start-up box stood)
// and is due no more is found with the day it fell due; one still due, or
// one whose minute fell outside the time looked back over, is not.
TEST(ScheduleMissed, ATaskThatFellDueWhileNoPassLookedIsFoundWithItsDay) {
  // A daily task last backed up yesterday, so it is due today, but just from 18:29:00 to 18:29:59.
  // The two moments given to MissedDueDay are when passes stopped looking and when one looks
  // again.
  TScheduleTask exact = Repeated("1 Days", 1);
  exact.UseTime = true;
  exact.Time = "18:29";
  exact.Equal = true;
  // The box stood from 18:27:53 to 18:30:11.
  EXPECT_EQ(MissedDueDay(exact, At(18, 27, 53), At(18, 30, 11)), kToday);
  // Still within its minute: the pass runs it as due.
  EXPECT_EQ(MissedDueDay(exact, At(18, 27, 53), At(18, 29, 30)), std::nullopt);
  // Its minute before the box, or after the pass.
  EXPECT_EQ(MissedDueDay(exact, At(18, 30, 0), At(18, 35, 0)), std::nullopt);
  // The pass comes one second before the minute begins: nothing has fallen due yet, so nothing can
  // have been missed.
  EXPECT_EQ(MissedDueDay(exact, At(18, 20, 0), At(18, 28, 59)), std::nullopt);
  // Backed up today already: nothing was missed.
  TScheduleTask done = exact;
  // The minute again lies wholly between the two moments; the backup of today is the one
  // difference from the first check.
  done.LastBackup = kToday;
  EXPECT_EQ(MissedDueDay(done, At(18, 27, 53), At(18, 30, 11)), std::nullopt);
  // Past midnight: the day it fell due is the day before.
  exact.Time = "23:59";
  // 23:58:53 plus 1 minute 18 seconds is 00:00:11 on the next day. The answer has to be the day
  // the task fell due, not the day on which the pass looks.
  EXPECT_EQ(MissedDueDay(exact, At(23, 58, 53), At(23, 58, 53) + EncodeTime(0, 1, 18, 0)), kToday);
  // A task due at its time or later whose day passed behind the box.
  TScheduleTask later = Repeated("1 Weeks", 7);
  later.UseTime = true;
  later.Time = "23:00";
  // The look back starts at 23:50, after the task's time of 23:00, yet the task was still due then
  // and stayed so until midnight. The pass comes at 00:10, eight days after the last backup, which
  // is no multiple of seven, so the day counts as missed.
  EXPECT_EQ(MissedDueDay(later, At(23, 50, 0), At(23, 50, 0) + EncodeTime(0, 20, 0, 0)), kToday);
  // Still due now: no miss.
  EXPECT_EQ(MissedDueDay(later, At(23, 0, 0), At(23, 50, 0)), std::nullopt);
  // The clock set back.
  EXPECT_EQ(MissedDueDay(exact, At(23, 59, 30), At(12, 0, 0)), std::nullopt);
}

// The next due moment has to follow the rule the due check uses, or the user would be told a day
// on which the task then does not run.
TEST(ScheduleMissed, TheNextDueMomentComesFromTheLastBackupAndTheTime) {
  // The last backup was 8 days ago, so the day of 7 is gone and the next multiple is 14, which is
  // 6 days from today. The answer is not simply a week from now.
  TScheduleTask weekly = Repeated("1 Weeks", 8);
  // Missed on its day: due again a whole period after its last backup.
  EXPECT_EQ(NextDueMoment(weekly, At(0, 0, 43)), kToday + 6);
  TScheduleTask daily = Repeated("1 Days", 2);
  daily.UseTime = true;
  daily.Time = "23:58";
  // DateOf drops the time of day, so this line checks the day alone; the text below it checks the
  // hour.
  EXPECT_EQ(DateOf(*NextDueMoment(daily, At(0, 0, 43))), kToday);
  EXPECT_EQ(NextDueText(daily, At(0, 0, 43)),
            "it is next due on " + DateToStr(kToday) + " at 23:58 or later");
  daily.Equal = true;
  // At 23:59:00 the minute of 23:58 has just ended. With an exact time the day is lost and the
  // next one is tomorrow, where "or later" would still have been due today.
  EXPECT_EQ(DateOf(*NextDueMoment(daily, At(23, 59, 0))), kToday + 1);
  EXPECT_EQ(NextDueText(daily, At(23, 59, 0)),
            "it is next due on " + DateToStr(kToday + 1) + " at exactly 23:58");
  TScheduleTask once;
  once.BeginDate = once.EndDate = kToday - 1;
  // The single day of a once-only task lies in the past, so there is no moment to give, and the
  // text has to say so instead of showing a date.
  EXPECT_EQ(NextDueMoment(once, At(0, 0, 43)), std::nullopt);
  EXPECT_EQ(NextDueText(once, At(0, 0, 43)), "it is not due again");
}

// The log holds one entry to a line, so breaks inside a reason must go. A run of CR and LF in any
// mix becomes one space, and breaks at the end leave nothing: "a\n\n\rb\n" gives "a b".
TEST(ScheduleLog, AnEntryIsOneLine) {
  EXPECT_EQ(OneLogLine("gone:\n/a b\r\n/c\nNothing was burned."), "gone: /a b /c Nothing was burned.");
  EXPECT_EQ(OneLogLine("a\n\n\rb\n"), "a b");
  // One reason serves two places: the log line flattens its breaks, while the box keeps them so
  // that the files stand below each other.
  TTaskEnd end = TTaskEnd::NotWritten(
      "Of its files and folders these are gone:\n/x\n/y\nBurning the task "
      "without them was declined.");
  const TTaskEndWord word =
      TaskEndWord(end, TTaskStarter::Timer, "Nightly", "/s/Nightly.tsk", "0:0:0,E: VD", true, At(3, 0, 0));
  EXPECT_EQ(word.LogLine.find('\n'), std::string::npos) << word.LogLine;
  EXPECT_EQ(word.LogLine.find('\r'), std::string::npos) << word.LogLine;
  EXPECT_NE(word.LogLine.find("gone: /x /y Burning"), std::string::npos) << word.LogLine;
  EXPECT_NE(word.BoxText.find("gone:\n/x\n/y\n"), std::string::npos) << word.BoxText;
}

// The answer is the place in the list of drives, or -1. The letter and the name must both agree;
// the address in front may differ, since it can change when another drive comes or goes.
TEST(ScheduleDrive, TheKeptDriveIsFoundByItsLetterAndNameWhenItsAddressMoved) {
  const std::vector<std::string> two = {"0:0:0,D: VIRTUAL CD-R", "0:1:0,E: VIRTUAL DVD+RW"};
  EXPECT_EQ(FindScheduleDrive(two, "0:1:0,E: VIRTUAL DVD+RW"), 1);
  EXPECT_EQ(FindScheduleDrive(two, "0:0:0,E: VIRTUAL DVD+RW"), 1) << "E: moved when D: came";
  EXPECT_EQ(FindScheduleDrive(two, "0:3:0,E: OTHER DRIVE"), -1) << "another drive at E: is not the task's";
  // Address and name both match the second drive here, but the letter does not, and that alone is
  // enough to refuse it.
  EXPECT_EQ(FindScheduleDrive(two, "0:1:0,F: VIRTUAL DVD+RW"), -1) << "gone";
  EXPECT_EQ(FindScheduleDrive(two, "garbage"), -1);
  EXPECT_EQ(FindScheduleDrive({}, "0:0:0,E: VIRTUAL DVD+RW"), -1);
}

TEST(ScheduleWhileBusy, ADueTaskWaitsForAnyRunningWorkAndRunsWhenNoneRuns) {
  // None stands in the list too, so the same loop checks both answers: the task runs when nothing
  // is under way and waits for each of the other kinds.
  const TRunningWork kinds[] = {TRunningWork::None,       TRunningWork::DataBurn,  TRunningWork::CloseSession,
                                TRunningWork::ImageBurn,  TRunningWork::ImageBuild, TRunningWork::Copy,
                                TRunningWork::Erase,      TRunningWork::AudioBurn, TRunningWork::SessionImport};
  // Three ways of being due at the given moment: with no time, within an exact minute, and hours
  // after an "or later" time. Running work must hold a task in each of them.
  struct Timing {
    const char* name;
    bool use_time;
    bool equal;
    TDateTime now;
  } const timings[] = {
      {"due now", false, false, At(10, 30, 0)},
      {"Equal, in its minute", true, true, At(10, 30, 40)},
      {"Equal or Later, after its time", true, false, At(17, 0, 0)},
  };
  for (const char* type : {kDataTaskType, kAudioTaskType}) {
    for (const Timing& t : timings) {
      TScheduleTask task = Repeated("1 Days", 1);
      task.Type = type;
      task.UseTime = t.use_time;
      // Without a time the field holds kNoTime, the value that a task read from the list without a
      // time also has.
      task.Time = t.use_time ? "10:30" : kNoTime;
      task.Equal = t.equal;
      for (const TRunningWork work : kinds) {
        const TTaskStep wanted = work == TRunningWork::None ? TTaskStep::Run : TTaskStep::Wait;
        // The third argument tells whether the task was already waiting at an earlier pass. For a
        // task that is due right now it must make no difference, so both values expect the same
        // step.
        EXPECT_EQ(NextTaskStep(task, t.now, false, work), wanted)
            << type << ", " << t.name << ", while " << RunningWorkText(work);
        // Once waiting, it goes on waiting while work runs, then runs.
        EXPECT_EQ(NextTaskStep(task, t.now, true, work), wanted)
            << type << ", " << t.name << ", waiting, while " << RunningWorkText(work);
      }
    }
  }
}

// A window of work that the user has open holds a due task as running work
// does; the log line and Run's box name the window by its caption, and work
// under way is named before any window.
TEST(ScheduleWhileBusy, AWindowOfWorkTheUserHasOpenHoldsADueTaskAndIsNamed) {
  const struct {
    TWorkWindow window;
    std::string caption;
  } windows[] = {
      {TWorkWindow::Burn, "Burn data disc"},
      {TWorkWindow::Copy, "Make a copy of the disc"},
      {TWorkWindow::ImageBurn, "Burn .ISO to CD \\ DVD"},
      {TWorkWindow::ImageBuild, "Build .ISO"},
      {TWorkWindow::Erase, "Erase Disc"},
      {TWorkWindow::Audio, "Burn Audio CD"},
  };
  // Due at the chosen moment without a time of its own, so whatever holds it back is the open
  // window.
  const TScheduleTask task = Repeated("1 Days", 1);
  const TDateTime now = At(10, 30, 0);
  const std::string stamp = " " + DateToStr(now) + " " + TimeToStr(now);
  for (const auto& w : windows) {
    EXPECT_EQ(NextTaskStep(task, now, false, w.window), TTaskStep::Wait) << w.caption;
    EXPECT_EQ(NextTaskStep(task, now, true, w.window), TTaskStep::Wait) << w.caption;
    EXPECT_EQ(ScheduleWaitLogLine("/s/Nightly.tsk", w.window, now),
              "Backup task waits for the window \"" + w.caption + "\" that the user has open:/s/Nightly.tsk" +
                  stamp);
    EXPECT_EQ(ScheduleBusyText(w.window, "Nightly", "0:0:0,E: VIRTUAL CD-R"),
              "The backup task \"Nightly\" (drive 0:0:0,E: VIRTUAL CD-R) cannot run while the window \"" + w.caption +
                  "\" is open. Please run it again once that window is closed or its "
                  "work has ended.");
  }
  // An empty hold, with neither work nor a window nor a wait for a drive, lets a waiting task go.
  EXPECT_EQ(NextTaskStep(task, now, true, TTaskHold{}), TTaskStep::Run);
  // Both reasons are set at once here, and the log line has to name the copy and leave the window
  // out.
  TTaskHold both(TRunningWork::Copy);
  both.window = TWorkWindow::Burn;
  EXPECT_EQ(ScheduleWaitLogLine("/s/Nightly.tsk", both, now),
            "Backup task waits for a disc copy to end:/s/Nightly.tsk" + stamp);
  EXPECT_EQ(ScheduleWaitLogLine("/s/Nightly.tsk", TRunningWork::DataBurn, now),
            "Backup task waits for a data burn to end:/s/Nightly.tsk" + stamp);
  // A window's wait for its drive, outside any work, holds a task too.
  EXPECT_EQ(NextTaskStep(task, now, true, TTaskHold::DriveWait()), TTaskStep::Wait);
  EXPECT_EQ(
      ScheduleWaitLogLine("/s/Nightly.tsk", TTaskHold::DriveWait(), now),
      "Backup task waits for a window's wait for its drive to become ready to end:/s/Nightly.tsk" + stamp);
  // The closing advice differs from that for a window: there the user is told to run the task
  // again once the window is closed or its work has ended, here once the wait has ended.
  EXPECT_EQ(
      ScheduleBusyText(TTaskHold::DriveWait(), "Nightly", "0:0:0,E: VIRTUAL CD-R"),
      "The backup task \"Nightly\" (drive 0:0:0,E: VIRTUAL CD-R) cannot run during a window's wait for its "
      "drive to become ready. Please run it again once that wait has ended.");
}

// An exact minute can pass while a burn runs. The waiting flag keeps the task due beyond that
// minute, and the caller has to pass it back at each step, as the task itself does not hold it.
TEST(ScheduleWhileBusy, AWaitingTaskRunsOnceTheWorkEndsEvenPastItsMinuteAndOnlyThen) {
  TScheduleTask exact = Repeated("1 Days", 1);
  exact.UseTime = true;
  exact.Time = "10:30";
  exact.Equal = true;
  // Not due yet: neither a wait nor a run, whatever runs.
  EXPECT_EQ(NextTaskStep(exact, At(10, 29, 59), false, TRunningWork::DataBurn), TTaskStep::NotDue);
  EXPECT_EQ(NextTaskStep(exact, At(10, 29, 59), false, TRunningWork::None), TTaskStep::NotDue);
  // Fell due during a burn; the burn ends long after the minute.
  EXPECT_EQ(NextTaskStep(exact, At(10, 30, 1), false, TRunningWork::DataBurn), TTaskStep::Wait);
  EXPECT_EQ(NextTaskStep(exact, At(10, 52, 0), true, TRunningWork::DataBurn), TTaskStep::Wait);
  // The burn has ended and an erase has taken its place. The wait is for the absence of work, not
  // for the piece of work that first held the task.
  EXPECT_EQ(NextTaskStep(exact, At(10, 52, 0), true, TRunningWork::Erase), TTaskStep::Wait);
  // 22 minutes after its minute the task still runs, because it had been waiting; the next check
  // gives the same moment without the flag and gets nothing.
  EXPECT_EQ(NextTaskStep(exact, At(10, 52, 1), true, TRunningWork::None), TTaskStep::Run);
  // Without the wait the minute is gone.
  EXPECT_EQ(NextTaskStep(exact, At(10, 52, 1), false, TRunningWork::None), TTaskStep::NotDue);
  // A task that cannot be read never runs, waiting or not.
  exact.Problem = "The \"Begin Date\" of the task \"x\" cannot be read.";
  // The moment lies within the exact minute, the task waits and nothing is running, so the problem
  // noted in the task is the one thing that stops it.
  EXPECT_EQ(NextTaskStep(exact, At(10, 30, 1), true, TRunningWork::None), TTaskStep::NotDue);
}

// Gives each test a scratch folder that is made before it and removed with all its contents after
// it, so no list or log passes from one test to the next.
class ScheduleFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process number in the name keeps test programs that run at the same time out of each
    // other's folders.
    dir_ = fs::temp_directory_path() / ("schedule-test-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  // Gives the bytes as they stand, so CR LF can be compared. A file that cannot be opened reads as
  // an empty text, which then fails the comparison.
  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  fs::path dir_;
};

TEST_F(ScheduleFiles, ListSurvivesAWriteAndARead) {
  {
    // This ini object lives in a block of its own, so that the one opened after it has to take the
    // tasks from the file.
    TIniFile ini(Path("ScheduleList.ini"));
    TScheduleTask weekly = Repeated("2 Weeks", 14);
    weekly.Name = "Photos";
    weekly.Description = "the photo folder";
    weekly.TaskFile = "/data/Schedule/Photos.tsk";
    weekly.UseTime = true;
    weekly.Time = "21:15";
    weekly.Equal = true;
    WriteScheduleTask(ini, weekly);
    TScheduleTask once;
    once.Name = "Songs";
    once.Type = kAudioTaskType;
    once.BeginDate = once.EndDate = kToday + 2;
    WriteScheduleTask(ini, once);
    // An older, longer index leaves names beyond the count behind.
    WriteScheduleIndex(ini, {"Old0", "Old1", "Old2"});
    // The empty name stands for a place without a task. It keeps its number, so Songs stays at
    // Task2 and is not moved up to Task1, and reading the list passes over the gap: two tasks come
    // back from three places.
    WriteScheduleIndex(ini, {"Photos", "", "Songs"});
  }
  TIniFile ini(Path("ScheduleList.ini"));
  const auto tasks = LoadScheduleList(ini, kToday);
  ASSERT_EQ(tasks.size(), 2u);
  EXPECT_EQ(tasks[0].Name, "Photos");
  EXPECT_EQ(tasks[0].Scheduling, "2 Weeks");
  EXPECT_EQ(tasks[0].Description, "the photo folder");
  EXPECT_EQ(tasks[0].TaskFile, "/data/Schedule/Photos.tsk");
  EXPECT_EQ(tasks[0].BeginDate, kToday - 100);
  EXPECT_EQ(tasks[0].EndDate, kToday + 100);
  EXPECT_TRUE(tasks[0].UseTime && tasks[0].Equal);
  EXPECT_EQ(tasks[0].Time, "21:15");
  // The value is checked to be there before it is read, since a task that has never run, like
  // Songs below, has none.
  ASSERT_TRUE(tasks[0].LastBackup.has_value());
  EXPECT_EQ(*tasks[0].LastBackup, kToday - 14);
  EXPECT_EQ(tasks[1].Type, kAudioTaskType);
  EXPECT_FALSE(tasks[1].LastBackup.has_value());
  EXPECT_EQ(tasks[1].Time, kNoTime);
  EXPECT_EQ(ini.ReadString("Task", "Task2", ""), "Songs");
}

TEST_F(ScheduleFiles, MissingKeysTakeTheirDefaults) {
  {
    TIniFile ini(Path("ScheduleList.ini"));
    // Only the index names the task and no section is written for it. With a sound count such a
    // task is still listed, and each field takes its default.
    WriteScheduleIndex(ini, {"Bare"});
  }
  TIniFile ini(Path("ScheduleList.ini"));
  // The moment passed in has a time of 15:00, yet both default dates must come out as the bare
  // day: a begin date with a time in it would not equal kToday.
  const auto tasks = LoadScheduleList(ini, kToday + EncodeTime(15, 0, 0, 0));
  ASSERT_EQ(tasks.size(), 1u);
  EXPECT_EQ(tasks[0].Type, kDataTaskType);
  EXPECT_TRUE(tasks[0].IsOnce());
  EXPECT_EQ(tasks[0].BeginDate, kToday);
  EXPECT_EQ(tasks[0].EndDate, kToday);
  EXPECT_EQ(tasks[0].Time, kNoTime);
  EXPECT_FALSE(tasks[0].UseTime);
}

TEST_F(ScheduleFiles, ShorterIndexLeavesNoNameBehind) {
  TIniFile ini(Path("ScheduleList.ini"));
  // A task may be named like the index section: its keys share it.
  TScheduleTask task;
  // With this name the task's own keys and the index keys Task0, Task1 and so on stand in one
  // section. Shortening the index must therefore remove single keys, as clearing the section would
  // take the task's settings with it.
  task.Name = "Task";
  task.Description = "named like the index";
  WriteScheduleTask(ini, task);
  WriteScheduleIndex(ini, {"Task", "Old1", "Old2"});
  WriteScheduleIndex(ini, {"Task"});
  const TIniSnapshot written(ini);
  // Collects the keys made of "Task" and a digit. The digit matters, because a task's own key
  // "Task File" begins with the same letters and is no part of the index.
  std::vector<std::string> index_keys;
  for (const std::string& key : written.Keys("Task"))
    if (key.size() > 4 && key.rfind("Task", 0) == 0 && std::isdigit(static_cast<unsigned char>(key[4])))
      index_keys.push_back(key);
  EXPECT_EQ(index_keys, std::vector<std::string>{"Task0"});
  EXPECT_EQ(written.ReadInteger("Count", "Value", -1), 1);
  const auto tasks = LoadScheduleList(ini, kToday);
  ASSERT_EQ(tasks.size(), 1u);
  EXPECT_EQ(tasks[0].Description, "named like the index");
  // An empty index has to remove the last index key while the description beside it stays.
  WriteScheduleIndex(ini, {});
  EXPECT_FALSE(ini.ValueExists("Task", "Task0"));
  EXPECT_EQ(ini.ReadString("Task", "Description", ""), "named like the index");
}

// The count is what the file claims; the list is what its index holds.
TEST_F(ScheduleFiles, IndexIsReadFromWhatTheFileHolds) {
  // The names come in the order of their numbers, not of the file, and key case does not matter:
  // Task7, TASK2, Task0 give A, B, C. A key such as Task01 or Task+2 is no index key. With a count
  // that is negative or no number, a name is listed if it has a section of its own: of A, B and C
  // the first two are. A name beyond a sound count of 1 that has no section is left out.
  struct Case {
    const char* what;
    const char* file;
    std::vector<std::string> names;
  } const cases[] = {
      {"the largest count, no names", "[Count]\r\nValue=2147483647\r\n", {}},
      {"the largest count, one name", "[Count]\r\nValue=2147483647\r\n[Task]\r\nTask0=A\r\n[A]\r\n", {"A"}},
      {"negative count", "[Count]\r\nValue=-3\r\n[Task]\r\nTask0=A\r\n", {}},
      {"count as text", "[Count]\r\nValue=many\r\n[Task]\r\nTask0=A\r\n", {}},
      // A damaged count hides no task whose section is whole.
      {"count as text, sections whole",
       "[Count]\r\nValue=many\r\n[Task]\r\nTask0=A\r\nTask1=B\r\nTask2=C\r\n[A]\r\nType=Data "
       "CD\r\n[B]\r\nType=Data "
       "CD\r\n",
       {"A", "B"}},
      {"negative count, a section whole",
       "[Count]\r\nValue=-3\r\n[Task]\r\nTask0=A\r\n[A]\r\nType=Data CD\r\n",
       {"A"}},
      {"names beyond the count", "[Count]\r\nValue=1\r\n[Task]\r\nTask0=A\r\nTask1=B\r\n", {"A"}},
      {"gaps and file order",
       "[Count]\r\nValue=9\r\n[Task]\r\nTask7=C\r\nTASK2=B\r\nTask0=A\r\n",
       {"A", "B", "C"}},
      {"keys a read never finds",
       "[Count]\r\nValue=9\r\n[Task]\r\nTask01=X\r\nTask+2=Y\r\nTask=Z\r\nTaskA=W\r\n",
       {}},
      {"the first of a repeated key", "[Count]\r\nValue=2\r\n[Task]\r\nTask0=A\r\ntask0=B\r\n", {"A"}},
      {"empty names skipped", "[Count]\r\nValue=3\r\n[Task]\r\nTask0=\r\nTask1=B\r\n", {"B"}},
  };
  for (const Case& c : cases) {
    { std::ofstream(Path("ScheduleList.ini"), std::ios::binary | std::ios::trunc) << c.file; }
    // Opened anew for each row, after the file has been replaced, so no row sees the content of
    // the one before.
    const TIniFile ini(Path("ScheduleList.ini"));
    std::vector<std::string> names;
    for (const TScheduleTask& task : LoadScheduleList(ini, kToday)) names.push_back(task.Name);
    EXPECT_EQ(names, c.names) << c.what;
  }
}

// A task holding more than a task can (a name the task editor refuses, a
// value longer than the longest path) is left out and named; the others are
// read as ever.
TEST_F(ScheduleFiles, ATaskHoldingMoreThanATaskCanIsLeftOutAndNamed) {
  // One byte over the limit, which makes it 4097 bytes long, the number the expected sentences
  // give. The task file path in the table puts "/" before it and so comes to 4098.
  const std::string huge(kLongestScheduleValue + 1, 'x');
  const std::string longest(kLongestScheduleValue, 'y');
  // The longest name is 251 bytes; with ".tsk" behind it, it makes 255, the usual limit for a file
  // name on Linux. One more "n" gives the 252 of the refused row.
  const std::string longest_name(kLongestTaskName, 'n');
  const std::string name_rule = "A task name cannot hold \"/\", \"\\\", \":\", \"]\", \"..\" or control characters.";
  // Rows in pairs around each limit: a value or name at its longest is read, one byte more leaves
  // the task out. Of two names that differ only in case the first listed stays. Where a name is
  // repeated in the sentence, a control character in it is replaced by "?", so it cannot act on
  // the terminal or box that shows it.
  struct Case {
    const char* what;
    std::string file;
    std::vector<std::string> names;
    std::string said;  // in the one sentence about the task left out; "" for none
  } const cases[] = {
      {"a name too long", "[Count]\r\nValue=2\r\n[Task]\r\nTask0=" + huge + "\r\nTask1=B\r\n", {"B"},
       "The task listed as \"Task0\" has a name of 4097 bytes."},
      {"a name too long for a file", "[Count]\r\nValue=2\r\n[Task]\r\nTask0=B\r\nTask1=" + longest_name + "n\r\n",
       {"B"}, "The task listed as \"Task1\" has a name of 252 bytes."},
      {"a name at the longest", "[Count]\r\nValue=1\r\n[Task]\r\nTask0=" + longest_name + "\r\n", {longest_name}, ""},
      {"a name that is a path", "[Count]\r\nValue=2\r\n[Task]\r\nTask0=../../Escape\r\nTask1=B\r\n", {"B"},
       "The task listed as \"Task0\", \"../../Escape\": " + name_rule},
      {"a control character, shown as \"?\"", "[Count]\r\nValue=1\r\n[Task]\r\nTask0=A\x1b[2JB\r\n", {},
       "The task listed as \"Task0\", \"A?[2JB\": " + name_rule},
      {"a name listed twice", "[Count]\r\nValue=3\r\n[Task]\r\nTask0=Photos\r\nTask1=B\r\nTask2=PHOTOS\r\n",
       {"Photos", "B"}, "The task listed as \"Task2\", \"PHOTOS\": A task named \"Photos\" exists already."},
      {"a value too long", "[Count]\r\nValue=2\r\n[Task]\r\nTask0=A\r\nTask1=B\r\n[A]\r\nDescription=" + huge + "\r\n",
       {"B"}, "The \"Description\" of the task \"A\" is 4097 bytes long."},
      {"a task file path too long", "[Count]\r\nValue=1\r\n[Task]\r\nTask0=A\r\n[A]\r\nTask File=/" + huge + "\r\n",
       {}, "The \"Task File\" of the task \"A\" is 4098 bytes long."},
      {"values at the longest", "[Count]\r\nValue=1\r\n[Task]\r\nTask0=A\r\n[A]\r\nTask File=" + longest + "\r\n",
       {"A"}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    { std::ofstream(Path("ScheduleList.ini"), std::ios::binary | std::ios::trunc) << c.file; }
    const TIniFile ini(Path("ScheduleList.ini"));
    std::vector<std::string> left_out, names;
    for (const TScheduleTask& task : LoadScheduleList(ini, kToday, &left_out)) names.push_back(task.Name);
    EXPECT_EQ(names, c.names);
    // Compares the whole list of sentences, so a task left out without a word fails, and so does a
    // sentence about a task that was kept.
    EXPECT_EQ(left_out, c.said.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.said});
  }
}

// The list is read from one look at the file, however many tasks it lists
// or claims: the opens of the file are counted as the kernel reports them.
TEST_F(ScheduleFiles, TheListIsReadInOneLookAtTheFile) {
  const std::string path = Path("ScheduleList.ini");
  for (const int tasks : {1, 10, 200}) {
    SCOPED_TRACE(tasks);
    // The file of the round before goes first; its sections would otherwise still stand in the new
    // one.
    fs::remove(path);
    {
      TIniFile ini(path);
      std::vector<std::string> names;
      for (int i = 0; i < tasks; ++i) {
        TScheduleTask task = Repeated("1 Days", 1);
        task.Name = "Task " + std::to_string(i);
        WriteScheduleTask(ini, task);
        names.push_back(task.Name);
      }
      WriteScheduleIndex(ini, names);
      // Written after the index, which sets a count of its own. A reader that went through the
      // claimed numbers one by one would have over two billion to try.
      ini.WriteInteger("Count", "Value", 2147483647);  // claims far more
    }
    // Non-blocking, so that the read loop below ends once no event is left, instead of waiting for
    // one that never comes.
    const int watcher = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watcher, 0);
    // The watch is set after the writing block has ended and before the list's ini object is made,
    // so the opens made while writing stay out of it and those of the constructor fall within it.
    ASSERT_GE(::inotify_add_watch(watcher, path.c_str(), IN_OPEN), 0);
    const TIniFile ini(path);
    const std::vector<TScheduleTask> list = LoadScheduleList(ini, kToday);
    EXPECT_EQ(list.size(), std::size_t(tasks));
    int opens = 0;
    // The kernel fills the buffer with inotify_event records that are read in place, so it needs
    // their alignment.
    alignas(inotify_event) char events[4096];
    for (ssize_t n; (n = ::read(watcher, events, sizeof events)) > 0;) {
      for (char* at = events; at < events + n;) {
        const auto* event = reinterpret_cast<const inotify_event*>(at);
        if (event->mask & IN_OPEN) ++opens;
        // Records have no fixed size: each is its header plus len bytes of name, and the next one
        // starts right behind that.
        at += sizeof(inotify_event) + event->len;
      }
    }
    ::close(watcher);
    EXPECT_EQ(opens, 1);
  }
}

// Three entries written one after another must all stand in the file, in the order of the calls
// and each closed by CR LF, so an append may neither replace the file nor leave its line open.
TEST_F(ScheduleFiles, LogLinesAreAppendedWithCrLf) {
  const std::string log = Path("Log.txt");
  // 14:05:09 is shown as "2:05:09 PM": the hour has no leading zero, the minutes and seconds do.
  const TDateTime when = kToday + EncodeTime(14, 5, 9, 0);
  AppendScheduleLog(log, ScheduleWaitLogLine("/data/Schedule/Photos.tsk", TRunningWork::Erase, when));
  AppendScheduleLog(log, ScheduleStartLogLine("/data/Schedule/Photos.tsk", when));
  // Called with the moment alone, this line names neither the task file nor a drive, unlike the
  // longer "Backup task done" lines that TaskEndWord gives.
  AppendScheduleLog(log, ScheduleDoneLogLine(when));
  EXPECT_EQ(Read(log),
            "Backup task waits for an erase to end:/data/Schedule/Photos.tsk 3/10/2026 2:05:09 PM\r\n"
            "Start backup task:/data/Schedule/Photos.tsk 3/10/2026 2:05:09 PM\r\n"
            "Backup task done 3/10/2026 2:05:09 PM\r\n");
}

}  // namespace
