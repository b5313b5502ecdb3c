// Start-up boxes and kept days: a task due while a start-up box stands runs
// once the start-up has ended, the program's end keeps the day of each task
// it left unmade ("Not Made"), and the next start says each such day, once,
// or runs the task when it is still due.

#include "app/tests/ScheduleRig.h"

namespace {

namespace fs = std::filesystem;
using namespace scheduletest;

// A start whose Option.ini holds a line that is no setting shows a box as
// the options load, and that box runs the program's events: the schedule's
// timer is off while it stands. The task due at the start runs once the
// start-up has ended, with the user's drive (F, not the data window's E)
// and the user's "Inform me": it asks, naming the task and F, and is
// written on F alone.
TEST_F(ScheduleWindow, ATaskDueAtAStartWithAnOptionsBoxRunsAfterItOnTheUsersDrive) {
  Write("src/docs/a.txt", "alpha");
  bool box_seen = false, timer_during_box = true;
  TScheduleTask task;
  apptest::DialogRig d({{'E', VirtualMedium::CdR}, {'F', VirtualMedium::CdR}}, "", true, [&](apptest::DialogRig& r) {
    task = StoreBackupTask(*r.schedule, r.rig, QPath("src/docs"));
    r.Write("Option.ini", "[Schedule]\r\nDrive=" + DriveIdOf(r.rig.form->qcdb(), 'F').toStdString() +
                              "\r\nInform_Task Done=1\r\nthis line holds no setting\r\n");
    r.rig.dialogs.OnMessage = [&](const MessageRequest& box) {
      if (!box.text.contains("could not be read")) return;
      box_seen = true;
      timer_during_box = r.schedule->Timer1->Enabled();
    };
    r.rig.dialogs.AnswerMessage(mrOk);  // the options' box
  });
  WindowRig& rig = d.rig;
  rig.dialogs.OnMessage = nullptr;
  ASSERT_TRUE(box_seen);
  EXPECT_FALSE(timer_during_box) << "the schedule's timer ran while the options' box stood";
  EXPECT_EQ(rig.form->cbDrives->Text(), DriveIdOf(rig.form->qcdb(), 'E'));
  const std::size_t before = rig.dialogs.Calls().size();
  rig.dialogs.AnswerMessage(mrOk);  // the task's start question
  FinishStartUp();
  ASSERT_TRUE(QTest::qWaitFor([&] { return rig.dialogs.Calls().size() > before; }, kPatienceMs)) << "no question";
  const QString asked = rig.dialogs.Calls()[before].message.text;
  EXPECT_TRUE(asked.contains("task \"Nightly\" is going to start.")) << asked.toStdString();
  EXPECT_TRUE(asked.contains(DriveIdOf(rig.form->qcdb(), 'F'))) << asked.toStdString();
  ASSERT_TRUE(d.WaitForFinish()) << d.Log().toStdString();
  const std::string log = isotest::ReadAll(TScheduleForm::LogFile().toStdString());
  EXPECT_NE(log.find("Start backup task:" + task.TaskFile), std::string::npos) << log;
  EXPECT_NE(log.find("Backup task done "), std::string::npos) << log;
  EXPECT_EQ(rig.recorders.at('F')->Summary().sessions, 1u);
  EXPECT_EQ(rig.recorders.at('E')->Summary().sessions, 0u);
}

// The program ends (a signal, with a data burn the user started) while a
// weekly, a daily and a "Once" task that fell due on Sunday wait past
// midnight. The end's words and the log say what the next start does: it
// does not run any of them for Sunday; the weekly task is next due a week
// on, the daily one that night, the "Once" task never. The next start runs
// none of them.
TEST_F(ScheduleWindow, WhatTheEndSaysOfATaskThatWaitedPastMidnightIsWhatTheNextStartDoes) {
  Write("backup/data.txt", "backup");
  apptest::DialogRig d({{'E', VirtualMedium::CdR}}, "[Schedule]\r\nRecord Log=1\r\n", true);
  WindowRig& rig = d.rig;
  TScheduleForm& schedule = *d.schedule;
  rig.clock.Set(LocalTime(2026, 3, 22, 23, 50, 0));
  const TDateTime sunday = Date();
  const QString day = QString::fromStdString(DateToStr(sunday));
  TScheduleTask weekly = StoreBackupTask(schedule, rig, QPath("backup"), "Weekly", "23:00");
  weekly.Scheduling = "1 Weeks";
  weekly.BeginDate = sunday - 21;
  weekly.EndDate = sunday + 60;
  weekly.LastBackup = sunday - 7;
  schedule.StoreTask(weekly);
  TScheduleTask daily = StoreBackupTask(schedule, rig, QPath("backup"), "Daily", "23:40");
  daily.Scheduling = "1 Days";
  daily.BeginDate = sunday - 21;
  daily.EndDate = sunday + 60;
  daily.LastBackup = sunday - 1;
  schedule.StoreTask(daily);
  const TScheduleTask once = StoreBackupTask(schedule, rig, QPath("backup"), "Once");
  QString line;
  {
    const TForm1::TWorkScope burning(rig.form, TRunningWork::DataBurn);
    schedule.Timer1Timer();
    ASSERT_EQ(schedule.WaitingTasks().size(), 3u);
    rig.clock.Set(LocalTime(2026, 3, 23, 0, 0, 43));
    const TQuitSituation s = CurrentQuitSituation(TQuitWay::Signal);
    line = QuitLeftLine(s, {});
    const QString asked = QuitQuestion(CurrentQuitSituation(TQuitWay::TrayExit)).Text;
    for (const QString& words : {line, asked}) {
      EXPECT_FALSE(words.contains("started again today")) << words.toStdString();
      for (const char* name : {"Weekly", "Daily", "Once"})
        EXPECT_TRUE(
            words.contains("\"" + QString(name) + "\"") &&
            words.count("its backup of " + day + " is not made at the next start (that day has passed)") == 3)
            << words.toStdString();
      EXPECT_TRUE(words.contains("next due on " + QString::fromStdString(DateToStr(sunday + 7)) +
                                 " at 23:00 or later"))
          << words.toStdString();
      EXPECT_TRUE(words.contains("next due on " + QString::fromStdString(DateToStr(sunday + 1)) +
                                 " at 23:40 or later"))
          << words.toStdString();
      EXPECT_TRUE(words.contains("and it is not due again")) << words.toStdString();
    }
  }
  // The program's end: the log says it of each waiting task.
  StopWorkAtEnd();
  const std::string log = isotest::ReadAll(TScheduleForm::LogFile().toStdString());
  for (const TScheduleTask* task : std::initializer_list<const TScheduleTask*>{&weekly, &daily, &once}) {
    const std::string said = "Backup task not written:" + task->TaskFile + " ";
    EXPECT_EQ(CountOf(log, said), 1) << log;
    const std::string::size_type at = log.find(said);
    const std::string entry =
        at == std::string::npos ? std::string() : log.substr(at, log.find("\r\n", at) - at);
    EXPECT_NE(entry.find("The program was ended while the task waited to run: its backup of " +
                         day.toStdString() + " is not made at the next start"),
              std::string::npos)
        << log;
  }
  ForgetProgramEndForTests();

  // The next start, at 00:01:30: none of them runs.
  rig.clock.Set(LocalTime(2026, 3, 23, 0, 1, 30));
  d.schedule.reset(Create<TScheduleForm>(nullptr));
  TScheduleForm& next = *d.schedule;
  next.ReadOptions = [] {
    TScheduleOptions options;
    options.Log = true;
    return options;
  };
  int burns = 0;
  next.StartScheduledBurn = [&](const TScheduleOptions&) {
    ++burns;
    return QString();
  };
  const std::size_t before = rig.dialogs.Calls().size();
  for (int i = 0; i < 3; ++i) rig.dialogs.AnswerMessage(mrOk);
  next.CheckAtStart();
  QCoreApplication::processEvents();
  next.Timer1Timer();
  EXPECT_EQ(burns, 0);
  const std::string then = isotest::ReadAll(TScheduleForm::LogFile().toStdString());
  EXPECT_EQ(CountOf(then, "Start backup task:"), 0);
  // It tells the user, in the log and in a box, of each backup not made.
  ASSERT_EQ(rig.dialogs.Calls().size(), before + 3);
  const QString not_made = "It fell due on " + day +
                           " and had not run when the program ended: its backup of " + day +
                           " was not made, and ";
  for (std::size_t i = 0; i < 3; ++i) {
    const QString said = rig.dialogs.Calls()[before + i].message.text;
    EXPECT_TRUE(
        said.startsWith("The backup task \"" + QString::fromStdString(next.Tasks()[i].Name) + "\" (drive ") &&
        said.contains(not_made))
        << said.toStdString();
  }
  EXPECT_EQ(CountOf(then, not_made.toStdString()), 3) << then;
  EXPECT_NE(then.find(not_made.toStdString() + "it is not due again."), std::string::npos) << then;
  // Said once: a further start says nothing more.
  {
    const TIniFile ini(TScheduleForm::ListFile().toStdString());
    EXPECT_FALSE(ini.ValueExists("Weekly", "Not Made"));
  }
  EXPECT_EQ(rig.recorders.at('E')->Summary().sessions, 0u);
  // Nor later that day, but for the daily task that night.
  for (const TScheduleTask& task : next.Tasks())
    EXPECT_EQ(IsTaskDue(task, Date() + EncodeTime(23, 41, 0, 0)), task.Name == "Daily") << task.Name;
}

// The end's words promise a task that waits on its own day that a start
// again that day runs it: the next start does, with no box about it.
TEST_F(ScheduleWindow, ATaskLeftWaitingRunsAtAStartTheSameDayAsTheEndSaid) {
  Write("backup/data.txt", "backup");
  apptest::DialogRig d({{'E', VirtualMedium::CdR}}, "", true);
  WindowRig& rig = d.rig;
  rig.clock.Set(LocalTime(2026, 3, 22, 12, 0, 0));
  const TScheduleTask task = StoreBackupTask(*d.schedule, rig, QPath("backup"), "Nightly", "11:00");
  {
    const TForm1::TWorkScope burning(rig.form, TRunningWork::DataBurn);
    d.schedule->Timer1Timer();
    ASSERT_EQ(d.schedule->WaitingTasks().size(), 1u);
    EXPECT_EQ(
        QuitLeftLine(CurrentQuitSituation(TQuitWay::Signal), {}).toStdString(),
        "the program was ended by a signal while the data burn ran on drive E:. It was stopped as Abort "
        "stops it. The backup task \"Nightly\" waited for it: it runs when the program is started again "
        "today.");
  }
  StopWorkAtEnd();
  ForgetProgramEndForTests();
  rig.clock.Set(LocalTime(2026, 3, 22, 12, 5, 0));
  d.schedule.reset(Create<TScheduleForm>(nullptr));
  MakeScheduleBurn(rig, d.schedule.get());
  const std::size_t before = rig.dialogs.Calls().size();
  d.schedule->CheckAtStart();
  QCoreApplication::processEvents();
  const std::string log = isotest::ReadAll(TScheduleForm::LogFile().toStdString());
  EXPECT_EQ(CountOf(log, "Start backup task:" + task.TaskFile + " "), 1) << log;
  EXPECT_EQ(log.find("was not made"), std::string::npos) << log;
  EXPECT_EQ(rig.dialogs.Calls().size(), before) << rig.dialogs.Calls().back().message.text.toStdString();
  // The run ends with its burn (the burn window's finishing button may
  // stand enabled from before the run: its end line is what tells).
  EXPECT_TRUE(QTest::qWaitFor(
      [] { return isotest::ReadAll(TScheduleForm::LogFile().toStdString()).find("Backup task done ") != std::string::npos; },
      120000))
      << d.Log().toStdString();
}

// The options' "could not be read" box stands at the start from Sunday
// 23:58:53 to Monday 00:00:11, over the minute of a daily task set for
// exactly 23:59. The program was running: once the box is answered the
// task runs, as Sunday's backup.
TEST_F(ScheduleWindow, AnExactMinuteThatPassedBehindAStartUpBoxStillRuns) {
  Write("src/docs/a.txt", "alpha");
  TScheduleTask task;
  bool box_seen = false;
  apptest::DialogRig d({{'E', VirtualMedium::CdR}}, "", true, [&](apptest::DialogRig& r) {
    r.rig.clock.Set(LocalTime(2026, 3, 22, 23, 58, 53));
    // As main() tells it the moment the program began.
    r.schedule->WatchFrom(Now());
    task = StoreDailyTask(*r.schedule, r.rig, QPath("src/docs"), "Exact", "23:59", Date() - 1, true);
    r.Write("Option.ini", std::string("[Schedule]\r\nRecord Log=1\r\nthis line holds no setting\r\n"));
    r.rig.dialogs.OnMessage = [&](const MessageRequest& box) {
      if (!box.text.contains("could not be read")) return;
      box_seen = true;
      r.rig.clock.Set(LocalTime(2026, 3, 23, 0, 0, 11));
    };
    r.rig.dialogs.AnswerMessage(mrOk);  // the options' box
  });
  WindowRig& rig = d.rig;
  rig.dialogs.OnMessage = nullptr;
  ASSERT_TRUE(box_seen);
  const TDateTime sunday = Date() - 1;
  FinishStartUp();
  QCoreApplication::processEvents();
  const std::string started = fs::exists(TScheduleForm::LogFile().toStdString())
                                  ? isotest::ReadAll(TScheduleForm::LogFile().toStdString())
                                  : std::string();
  ASSERT_NE(started.find("Start backup task:" + task.TaskFile), std::string::npos)
      << "the task whose minute passed behind the box never ran: " << started;
  ASSERT_TRUE(d.WaitForFinish()) << d.Log().toStdString();
  const std::string log = isotest::ReadAll(TScheduleForm::LogFile().toStdString());
  EXPECT_EQ(CountOf(log, "Backup task done "), 1) << log;
  const TIniFile ini(TScheduleForm::ListFile().toStdString());
  EXPECT_EQ(ini.ReadDate("Exact", "Last Backup", 0), sunday);
  EXPECT_EQ(rig.recorders.at('E')->Summary().sessions, 1u);
  // Runs once: later passes that day add nothing.
  d.schedule->Timer1Timer();
  EXPECT_EQ(CountOf(isotest::ReadAll(TScheduleForm::LogFile().toStdString()), "Start backup task:"), 1);
}

// The end left a task waiting on its own day and said that a start again
// that day runs it. The next start comes that day, but its start-up box
// (the options' "could not be read") is answered past the task's exact
// minute, or past midnight: the start's first pass looks back to the
// program's first moment and runs the task for that day, once, and nothing
// says that its backup was not made.
TEST_F(ScheduleWindow, AStartBehindABoxThatRunsTheTaskLeftWaitingDoesNotSayItWasNotMade) {
  Write("backup/data.txt", "backup");
  const struct {
    const char* when;
    const char* time;
    bool exactly;
    Clock::TimePoint end, start, answered;
  } rows[] = {
      {"a 12:00 task, the box answered 12:01", "12:00", true, LocalTime(2026, 12, 20, 12, 0, 20),
       LocalTime(2026, 12, 20, 12, 0, 40), LocalTime(2026, 12, 20, 12, 1, 5)},
      {"a 23:00-or-later task, the box answered past midnight", "23:00", false,
       LocalTime(2026, 12, 20, 23, 59, 10), LocalTime(2026, 12, 20, 23, 59, 30),
       LocalTime(2026, 12, 21, 0, 0, 30)},
      {"a 23:59 task, the box answered past midnight", "23:59", true, LocalTime(2026, 12, 20, 23, 59, 10),
       LocalTime(2026, 12, 20, 23, 59, 30), LocalTime(2026, 12, 21, 0, 0, 30)},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.when);
    TScheduleTask task;
    TDateTime day = 0;
    bool box_seen = false;
    apptest::DialogRig d({{'E', VirtualMedium::CdR}}, "", true, [&](apptest::DialogRig& r) {
      // The program before: the task falls due while a burn runs, and the
      // program ends with it waiting.
      r.rig.clock.Set(row.end);
      day = Date();
      task = StoreBackupTask(*r.schedule, r.rig, QPath("backup"), "Nightly", row.time);
      task.Scheduling = "1 Days";
      task.Equal = row.exactly;
      task.BeginDate = day - 7;
      task.EndDate = day + 60;
      task.LastBackup = day - 1;
      r.schedule->StoreTask(task);
      {
        const TForm1::TWorkScope burning(r.rig.form, TRunningWork::DataBurn);
        r.schedule->Timer1Timer();
      }
      ASSERT_EQ(r.schedule->WaitingTasks().size(), 1u);
      r.schedule->EndWaitingAtEnd();
      const std::string ended = isotest::ReadAll(TScheduleForm::LogFile().toStdString());
      ASSERT_NE(ended.find("The program was ended while the task waited to run: it runs"), std::string::npos)
          << ended;
      // The next start, as main() makes it.
      r.rig.clock.Set(row.start);
      r.schedule.reset(Create<TScheduleForm>(nullptr));
      r.schedule->WatchFrom(Now());
      r.Write("Option.ini", std::string("[Schedule]\r\nRecord Log=1\r\nthis line holds no setting\r\n"));
      r.rig.dialogs.OnMessage = [&](const MessageRequest& box) {
        if (!box.text.contains("could not be read")) return;
        box_seen = true;
        r.rig.clock.Set(row.answered);
      };
      r.rig.dialogs.AnswerMessage(mrOk);  // the options' box
    });
    WindowRig& rig = d.rig;
    rig.dialogs.OnMessage = nullptr;
    ASSERT_TRUE(box_seen);
    const std::size_t boxes = rig.dialogs.Calls().size();
    FinishStartUp();
    QCoreApplication::processEvents();
    ASSERT_TRUE(d.WaitForFinish()) << d.Log().toStdString();
    const std::string log = isotest::ReadAll(TScheduleForm::LogFile().toStdString());
    EXPECT_EQ(CountOf(log, "Start backup task:" + task.TaskFile + " "), 1) << log;
    EXPECT_EQ(CountOf(log, "Backup task done "), 1) << log;
    EXPECT_EQ(log.find("was not made"), std::string::npos) << log;
    for (std::size_t i = boxes; i < rig.dialogs.Calls().size(); ++i)
      EXPECT_FALSE(rig.dialogs.Calls()[i].message.text.contains("was not made"))
          << rig.dialogs.Calls()[i].message.text.toStdString();
    const TIniFile ini(TScheduleForm::ListFile().toStdString());
    EXPECT_EQ(ini.ReadDate("Nightly", "Last Backup", 0), day);
    EXPECT_FALSE(ini.ValueExists("Nightly", "Not Made"));
    EXPECT_EQ(rig.recorders.at('E')->Summary().sessions, 1u);
    rig.form->Modified = false;
  }
}

// A "Not Made" value the program did not write (no date, no such day, an
// empty value, a day after today: the clock was set back since the end; a
// day before the task's Begin Date, or after its End Date): the start
// ignores it, says so in one log line naming the task, and takes it out;
// the list is as it was before, and nothing says a backup was not made. A
// day on or before today within the task's dates is said as not made.
// With the list unwritable the value stays, and the log says so rather
// than that it was removed.
TEST_F(ScheduleWindow, ANotMadeValueThatIsNoDayOnOrBeforeTodayIsIgnoredSaidAndRemoved) {
  Write("backup/data.txt", "backup");
  const std::string today = DateToStr(EncodeDate(2026, 12, 20));
  const struct {
    std::string value;
    bool a_day;
    bool list_writable;
  } rows[] = {{"garbage", false, true},
              {"2/30/2026", false, true},
              {"", false, true},
              {DateToStr(EncodeDate(2030, 12, 31)), false, true},
              {DateToStr(EncodeDate(2026, 12, 21)), false, true},
              {DateToStr(EncodeDate(1900, 1, 1)), false, true},
              {DateToStr(EncodeDate(2026, 11, 30)), false, true},
              {DateToStr(EncodeDate(2026, 12, 1)), true, true},
              {DateToStr(EncodeDate(2026, 12, 19)), true, true},
              {today, true, true},
              {DateToStr(EncodeDate(1900, 1, 1)), false, false},
              {"garbage", false, false}};
  for (const auto& row : rows) {
    SCOPED_TRACE("Not Made=" + row.value + (row.list_writable ? "" : ", the list unwritable"));
    apptest::DialogRig d({{'E', VirtualMedium::CdR}}, "", true);
    WindowRig& rig = d.rig;
    rig.clock.Set(LocalTime(2026, 12, 20, 12, 0, 0));
    // Daily from 12/1/2026, not due at this start.
    TScheduleTask task = StoreBackupTask(*d.schedule, rig, QPath("backup"), "Nightly", "23:00");
    task.Scheduling = "1 Days";
    task.BeginDate = EncodeDate(2026, 12, 1);
    task.EndDate = EncodeDate(2027, 6, 30);
    d.schedule->StoreTask(task);
    {
      TIniFile ini(TScheduleForm::ListFile().toStdString());
      ini.WriteString("Nightly", "Not Made", row.value);
    }
    const std::string list = isotest::ReadAll(TScheduleForm::ListFile().toStdString());
    d.schedule.reset(Create<TScheduleForm>(nullptr));
    d.schedule->ReadOptions = [] { return TScheduleOptions{}; };
    int burns = 0;
    d.schedule->StartScheduledBurn = [&](const TScheduleOptions&) {
      ++burns;
      return QString();
    };
    // The list's writes fail as on a full disk.
    const std::string list_name = fs::path(TScheduleForm::ListFile().toStdString()).filename().string();
    std::optional<ScopedAtomicWriteFault> full;
    if (!row.list_writable)
      full.emplace([&](AtomicWriteStage, const std::string& temporary) {
        if (temporary.find(list_name) != std::string::npos)
          throw std::runtime_error("No space left on device");
      });
    const std::size_t boxes = rig.dialogs.Calls().size();
    rig.dialogs.AnswerMessage(mrOk);
    QString said;
    said = StderrOf([&] {
      d.schedule->CheckAtStart();
      QCoreApplication::processEvents();
    });
    full.reset();
    EXPECT_EQ(burns, 0);
    const std::string log = fs::exists(TScheduleForm::LogFile().toStdString())
                                ? isotest::ReadAll(TScheduleForm::LogFile().toStdString())
                                : std::string();
    if (row.a_day) {
      EXPECT_EQ(isotest::ReadAll(TScheduleForm::ListFile().toStdString()).find("Not Made"),
                std::string::npos);
      EXPECT_EQ(CountOf(log, "its backup of " + row.value + " was not made"), 1) << log;
      EXPECT_EQ(rig.dialogs.Calls().size(), boxes + 1);
      continue;
    }
    EXPECT_EQ(log.find("was not made"), std::string::npos) << log;
    EXPECT_EQ(rig.dialogs.Calls().size(), boxes) << rig.dialogs.Calls().back().message.text.toStdString();
    ASSERT_EQ(CountOf(log, "\r\n"), 1) << log;
    EXPECT_NE(log.find("\"Nightly\" held Not Made=\"" + row.value + "\""), std::string::npos) << log;
    EXPECT_NE(log.find(task.TaskFile), std::string::npos) << log;
    if (row.list_writable) {
      EXPECT_NE(log.find("it was ignored and removed."), std::string::npos) << log;
      EXPECT_EQ(isotest::ReadAll(TScheduleForm::ListFile().toStdString()).find("Not Made"),
                std::string::npos);
      continue;
    }
    // Not removed: the log does not say it was, and the value is still there.
    EXPECT_EQ(log.find("removed."), std::string::npos) << log;
    EXPECT_NE(log.find("could not be removed"), std::string::npos) << log;
    EXPECT_EQ(isotest::ReadAll(TScheduleForm::ListFile().toStdString()), list);
    EXPECT_TRUE(said.contains("\"" + TScheduleForm::ListFile() + "\"")) << said.toStdString();
    CloseNotices();
  }
}

// The next start after an end that kept tasks' days: a new schedule
// window at `at`, begun, with `answers` boxes answered OK; its boxes'
// texts and how many burns it started.
struct NextStart {
  QStringList boxes;
  int burns = 0;
};
NextStart StartAgain(apptest::DialogRig& d, Clock::TimePoint at, int answers) {
  NextStart next;
  d.rig.clock.Set(at);
  d.schedule.reset(Create<TScheduleForm>(nullptr));
  d.schedule->ReadOptions = [] { return TScheduleOptions{}; };
  d.schedule->StartScheduledBurn = [&next](const TScheduleOptions&) {
    ++next.burns;
    return QString();
  };
  const std::size_t before = d.rig.dialogs.Calls().size();
  for (int i = 0; i < answers; ++i) d.rig.dialogs.AnswerMessage(mrOk);
  d.schedule->CheckAtStart();
  QCoreApplication::processEvents();
  for (std::size_t i = before; i < d.rig.dialogs.Calls().size(); ++i)
    next.boxes << d.rig.dialogs.Calls()[i].message.text;
  d.schedule->StartScheduledBurn = nullptr;
  return next;
}

// The program ends (SIGTERM) while a timer pass stands in a box of a task
// listed first: its start question, its question for a disc, its question
// about sources that are gone, or the box of a task that cannot run. A
// task listed after it falls due at its exact minute while the box
// stands, and no pass looks at it. The end says its day all the same (on
// stderr and in the log), the list keeps the day, and the next start says
// that day's backup was not made. The task whose own question stood keeps
// its day too, and a start the next morning says it.
TEST_F(ScheduleWindow, ATaskDueWhileAPassStandsInABoxIsSaidAtTheEndAndAtTheNextStart) {
  const struct {
    const char* box;
    std::string ini;
    QString words;        // of the box that stands
    TModalResult answer;  // for nobody there
    bool first_kept;      // the box is the first task's own question
  } rows[] = {
      {"the start question", "[Schedule]\r\nInform_Task Done=1\r\n", "is going to start.", mrCancel, true},
      {"the question for a disc", "[Schedule]\r\nQuery=1\r\nCancel Task=0\r\n", "waits for the drive",
       mrCancel, true},
      {"the question about gone sources", "", "Burn the task without them?", mrNo, true},
      {"the box of a task that cannot run", "", "does not run until it is edited", mrOk, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.box);
    fs::remove_all(Path("first"));
    Write("first/kept.txt", "kept");
    Write("first/gone/a.txt", "gone");
    Write("second/b.txt", "second");
    apptest::DialogRig d({{'E', VirtualMedium::CdR}}, "[Schedule]\r\nRecord Log=1\r\n" + row.ini, true);
    WindowRig& rig = d.rig;
    rig.clock.Set(LocalTime(2026, 12, 20, 12, 0, 30));
    const TDateTime day = Date();
    StoreBackupTask(*d.schedule, rig, QPath("first"), "First", "12:00");
    TScheduleTask second = StoreBackupTask(*d.schedule, rig, QPath("second"), "Second", "12:01");
    second.Scheduling = "1 Days";
    second.Equal = true;
    second.BeginDate = day - 7;
    second.EndDate = day + 60;
    second.LastBackup = day - 1;
    d.schedule->StoreTask(second);
    if (row.words == "waits for the drive") rig.recorders.at('E')->RemoveMedium();
    if (row.words == "Burn the task without them?") fs::remove_all(Path("first/gone"));
    if (row.words == "does not run until it is edited") {
      TIniFile(TScheduleForm::ListFile().toStdString()).WriteString("First", "Begin Date", "no day");
      d.schedule->LoadList();
    }
    bool stood = false;
    rig.dialogs.OnMessage = [&](const MessageRequest& box) {
      if (!box.text.contains(row.words)) return;
      stood = true;
      // Second's minute comes while the box stands; then the signal.
      rig.clock.Set(LocalTime(2026, 12, 20, 12, 1, 20));
      EndAsked({TEndCause::Signal, SIGTERM});
    };
    rig.dialogs.AnswerMessage(row.answer);
    d.schedule->Timer1Timer();
    rig.dialogs.OnMessage = nullptr;
    ASSERT_TRUE(stood);
    const QString said = StderrOf([] { StopWorkAtEnd(); });
    ForgetProgramEndForTests();
    const QStringList lines = said.split('\n', Qt::SkipEmptyParts).filter("\"Second\"");
    ASSERT_EQ(lines.size(), 1) << said.toStdString();
    EXPECT_TRUE(lines[0].contains(QString::fromStdString(DateToStr(day))) && lines[0].contains("12:02"))
        << lines[0].toStdString();
    const std::string log = isotest::ReadAll(TScheduleForm::LogFile().toStdString());
    EXPECT_EQ(CountOf(log, "Backup task not written:" + second.TaskFile + " "), 1) << log;
    EXPECT_EQ(TIniFile(TScheduleForm::ListFile().toStdString()).ReadString("Second", "Not Made", ""),
              DateToStr(day));
    EXPECT_EQ(TIniFile(TScheduleForm::ListFile().toStdString()).ReadString("First", "Not Made", ""),
              row.first_kept ? DateToStr(day) : "");
    EXPECT_EQ(rig.recorders.at('E')->Summary().sessions, 0u);

    // The next start, that day after Second's minute: only Second listed.
    {
      TIniFile ini(TScheduleForm::ListFile().toStdString());
      WriteScheduleIndex(ini, {"Second"});
    }
    rig.clock.Set(LocalTime(2026, 12, 20, 12, 5, 0));
    d.schedule.reset(Create<TScheduleForm>(nullptr));
    d.schedule->ReadOptions = [] { return TScheduleOptions{}; };
    int burns = 0;
    d.schedule->StartScheduledBurn = [&](const TScheduleOptions&) {
      ++burns;
      return QString();
    };
    const std::size_t boxes = rig.dialogs.Calls().size();
    rig.dialogs.AnswerMessage(mrOk);
    d.schedule->CheckAtStart();
    QCoreApplication::processEvents();
    EXPECT_EQ(burns, 0);
    ASSERT_EQ(rig.dialogs.Calls().size(), boxes + 1);
    const QString box = rig.dialogs.Calls().back().message.text;
    EXPECT_TRUE(box.contains("\"Second\"") &&
                box.contains("its backup of " + QString::fromStdString(DateToStr(day)) + " was not made"))
        << box.toStdString();
    if (row.first_kept) {
      // The first task listed again, a start the next morning.
      {
        TIniFile ini(TScheduleForm::ListFile().toStdString());
        WriteScheduleIndex(ini, {"First"});
      }
      const NextStart next = StartAgain(d, LocalTime(2026, 12, 21, 9, 0, 0), 1);
      EXPECT_EQ(next.burns, 0);
      ASSERT_EQ(next.boxes.size(), 1) << next.boxes.join("\n").toStdString();
      EXPECT_TRUE(next.boxes[0].contains("\"First\"") &&
                  next.boxes[0].contains("its backup of " + QString::fromStdString(DateToStr(day)) + " was not made"))
          << next.boxes[0].toStdString();
      EXPECT_FALSE(TIniFile(TScheduleForm::ListFile().toStdString()).ValueExists("First", "Not Made"));
    }
    rig.form->Modified = false;
  }
}

// A daily task kept a day that no start has said yet (12/19) when the
// program starts again on 12/20 at 12:02, and the end comes (a signal)
// while the start's options box stands, the task being due that day at
// 12:00 or later. The end keeps 12/20 beside 12/19, not over it, and the
// next start says both days' backups were not made, then forgets them.
TEST_F(ScheduleWindow, AnEndWhileAStartUpBoxStandsKeepsTheDayNotYetSaid) {
  Write("backup/data.txt", "backup");
  TScheduleTask task;
  bool box_seen = false;
  apptest::DialogRig d({{'E', VirtualMedium::CdR}}, "", true, [&](apptest::DialogRig& r) {
    r.rig.clock.Set(LocalTime(2026, 12, 20, 12, 2, 0));
    r.schedule->WatchFrom(Now());
    task = StoreDailyTask(*r.schedule, r.rig, QPath("backup"), "A", "12:00", Date() - 2);
    TIniFile(TScheduleForm::ListFile().toStdString()).WriteString("A", "Not Made", DateToStr(Date() - 1));
    r.Write("Option.ini", std::string("[Schedule]\r\nRecord Log=1\r\nthis line holds no setting\r\n"));
    r.rig.dialogs.OnMessage = [&](const MessageRequest& box) {
      if (!box.text.contains("could not be read")) return;
      box_seen = true;
      r.rig.clock.Set(LocalTime(2026, 12, 20, 12, 2, 13));
      EndAsked({TEndCause::Signal, SIGTERM});
    };
    r.rig.dialogs.AnswerMessage(mrOk);  // the options' box
  });
  WindowRig& rig = d.rig;
  rig.dialogs.OnMessage = nullptr;
  ASSERT_TRUE(box_seen);
  const TDateTime today = Date();
  StderrOf([] { StopWorkAtEnd(); });
  ForgetProgramEndForTests();
  EXPECT_EQ(TIniFile(TScheduleForm::ListFile().toStdString()).ReadString("A", "Not Made", ""),
            DateToStr(today - 1) + "; " + DateToStr(today));

  const NextStart next = StartAgain(d, LocalTime(2026, 12, 21, 9, 0, 0), 2);
  EXPECT_EQ(next.burns, 0);
  ASSERT_EQ(next.boxes.size(), 2) << next.boxes.join("\n").toStdString();
  for (const TDateTime day : {today - 1, today}) {
    const QString words = "its backup of " + QString::fromStdString(DateToStr(day)) + " was not made";
    EXPECT_EQ(next.boxes.filter(words).size(), 1) << words.toStdString() << ": " << next.boxes.join("\n").toStdString();
  }
  EXPECT_FALSE(TIniFile(TScheduleForm::ListFile().toStdString()).ValueExists("A", "Not Made"));
  rig.form->Modified = false;
}

}  // namespace
