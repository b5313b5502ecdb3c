// When a backup task falls due and where it runs: its minute, its day and
// its dates, a start with -Schedule waiting in the tray, a start with a task
// due, a burn or a wait that ends after midnight, and the task's own drive
// wherever the drive map moved it or whatever drive another window used.

#include "app/tests/ScheduleRig.h"

namespace {

namespace fs = std::filesystem;
using namespace scheduletest;

TEST_F(ScheduleWindow, DailyTaskBurnsAtItsMinuteOnceADayAndTheDiscReadsBack) {
  WindowRig rig({{'E', VirtualMedium::DvdPlusRw}});
  FakeAutostart autostart;
  ScopedService<AutostartService> scoped_autostart(autostart);
  rig.clock.Set(LocalTime(2026, 3, 20, 9, 0, 0));
  Write("src/docs/a.txt", "alpha");
  Write("src/docs/deep/b (1).txt", std::string(70000, 'b'));
  options_.Drive = rig.form->cbDrives->Text();
  options_.Inform = true;

  TScheduleForm* schedule = MakeSchedule(rig);
  AddThroughEditor(rig, schedule,
                   {.name = "Nightly", .repeated = true, .time = "10:30", .folders = {QString::fromStdString(Path("src/docs"))}});
  ASSERT_EQ(schedule->Tasks().size(), 1u);
  const TScheduleTask task = schedule->Tasks()[0];
  EXPECT_EQ(task.Scheduling, "1 Days");
  EXPECT_EQ(task.Time, "10:30");
  ASSERT_TRUE(task.LastBackup.has_value());
  EXPECT_EQ(DateOf(*task.LastBackup), Date() - 1);
  EXPECT_EQ(schedule->ltvTask->Items()->Item(0)->SubItems()->Strings(7), "10:30");
  EXPECT_EQ(schedule->ltvTask->Items()->Item(0)->SubItems()->Strings(8), "Equal or Later");
  // The index is on disk at once, and the program starts with the session.
  {
    const TIniFile ini(TScheduleForm::ListFile().toStdString());
    EXPECT_EQ(ini.ReadInteger("Count", "Value", 0), 1);
    EXPECT_EQ(ini.ReadString("Task", "Task0", ""), "Nightly");
  }
  ASSERT_TRUE(autostart.RunValue("Orvane CD DVD Burner Schedule").has_value());
  EXPECT_TRUE(autostart.RunValue("Orvane CD DVD Burner Schedule")->endsWith("\" -Schedule"));
  EXPECT_EQ(schedule->Timer1->Interval(), 10000);

  rig.clock.Set(LocalTime(2026, 3, 20, 10, 29, 55));
  schedule->Timer1Timer();
  EXPECT_TRUE(rig.burn_view.log.empty()) << "not due before its minute";

  rig.clock.Set(LocalTime(2026, 3, 20, 10, 30, 5));
  rig.dialogs.AnswerMessage(mrOk);  // "Data burning task "Nightly" is going to start."
  schedule->Timer1Timer();
  ASSERT_TRUE(rig.WaitForBurnEnd());
  EXPECT_TRUE(rig.burn_view.last_success) << rig.burn_view.All().toStdString();
  EXPECT_EQ(rig.form->Operation, "Schedule");

  const std::string image = rig.Disc('E', Path("disc.iso"));
  std::string listing;
  ASSERT_EQ(isotest::Shell("xorriso -indev " + isotest::Q(image) + " -find / -type f 2>/dev/null", &listing), 0);
  EXPECT_NE(listing.find("/docs/a.txt"), std::string::npos) << listing;
  EXPECT_NE(listing.find("/docs/deep/b (1).txt"), std::string::npos) << listing;

  std::string log = isotest::ReadAll(TScheduleForm::LogFile().toStdString());
  EXPECT_NE(log.find("Start backup task:" + TScheduleForm::TaskFilePath("Nightly", kDataTaskType).toStdString()),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("Backup task done "), std::string::npos) << log;
  {
    const TIniFile ini(TScheduleForm::ListFile().toStdString());
    EXPECT_EQ(ini.ReadDate("Nightly", "Last Backup", 0), Date());
  }

  // Later that day it is not due again; the next day it is.
  const auto runs = rig.burn_view.done_calls;
  rig.clock.Set(LocalTime(2026, 3, 20, 11, 0, 0));
  schedule->Timer1Timer();
  EXPECT_EQ(rig.burn_view.done_calls, runs);
  EXPECT_TRUE(IsTaskDue(schedule->Tasks()[0], DateOf(Now()) + 1 + 10.75 / 24));
  delete schedule;
}

TEST_F(ScheduleWindow, ScheduleStartWaitsInTheTrayAndRunsAOnceTaskOnceAndNeverATaskOutOfItsDates) {
  struct CommandLine {
    CommandLine() { TStartForm::SetCommandLine({"-Schedule"}); }
    ~CommandLine() { TStartForm::SetCommandLine({}); }
  } schedule_start;
  WindowRig rig({{'E', VirtualMedium::DvdPlusRw}});
  FakeAutostart autostart;
  ScopedService<AutostartService> scoped_autostart(autostart);
  rig.clock.Set(LocalTime(2026, 3, 20, 9, 0, 0));
  Write("src/once/a.txt", "once");
  options_.Drive = rig.form->cbDrives->Text();

  TScheduleForm* schedule = MakeSchedule(rig);
  AddThroughEditor(rig, schedule, {.name = "Once", .time = "10:30", .folders = {QString::fromStdString(Path("src/once"))}});
  // A daily task whose last day has passed and a once task of a later day,
  // both with a task file that would burn.
  const QString file = QString::fromStdString(schedule->Tasks()[0].TaskFile);
  for (const auto& [name, begin, end, scheduling] :
       {std::tuple{"Ended", Date() - 10, Date() - 1, "1 Days"}, std::tuple{"Later", Date() + 5, Date() + 5, "Once"}}) {
    TScheduleTask task;
    task.Name = name;
    task.Scheduling = scheduling;
    task.BeginDate = begin;
    task.EndDate = end;
    task.LastBackup = begin - 1;
    task.TaskFile = TScheduleForm::TaskFilePath(name, kDataTaskType).toStdString();
    ASSERT_TRUE(QFile::copy(file, QString::fromStdString(task.TaskFile)));
    schedule->StoreTask(task);
  }
  ASSERT_EQ(schedule->Tasks().size(), 3u);
  // Its windows connected, the program waits in the tray, its tip counting
  // the tasks.
  EXPECT_FALSE(rig.start->TrayIcon->Active());
  rig.start->WaitInTrayIfScheduled();
  EXPECT_TRUE(rig.start->TrayIcon->Active());
  EXPECT_EQ(rig.start->TrayIcon->Hint(), "3 Backup Tasks");

  const struct {
    Clock::TimePoint at;
    int runs;
  } passes[] = {
      {LocalTime(2026, 3, 20, 10, 29, 55), 0},
      {LocalTime(2026, 3, 20, 10, 30, 5), 1},
      {LocalTime(2026, 3, 20, 10, 45, 0), 1},
      {LocalTime(2026, 3, 21, 10, 30, 5), 1},
      {LocalTime(2026, 3, 22, 10, 30, 5), 1},
  };
  for (const auto& pass : passes) {
    rig.clock.Set(pass.at);
    schedule->Timer1Timer();
    if (rig.burn_view.done_calls < pass.runs) {
      ASSERT_TRUE(rig.WaitForBurnEnd());
    }
    EXPECT_EQ(rig.burn_view.done_calls, pass.runs) << DateTimeToStr(Now());
  }
  EXPECT_TRUE(rig.burn_view.last_success) << rig.burn_view.All().toStdString();
  const std::string log = isotest::ReadAll(TScheduleForm::LogFile().toStdString());
  EXPECT_EQ(log.find("Start backup task:"), log.rfind("Start backup task:")) << log;
  EXPECT_NE(log.find("Once.tsk"), std::string::npos) << log;
  delete schedule;
}

// A daily task set for 23:40 whose burn ends after midnight was that day's
// backup: Last Backup is the day it began, and the task runs again that
// night at 23:40, not a day later.
TEST_F(ScheduleWindow, ADailyTaskWhoseBurnEndsAfterMidnightRunsAgainThatNight) {
  Write("src/docs/a.txt", "alpha");
  WindowRig rig({{'E', VirtualMedium::DvdPlusRw}});
  rig.clock.Set(LocalTime(2026, 3, 20, 23, 40, 5));
  options_.Drive = rig.form->cbDrives->Text();
  TScheduleForm* schedule = MakeSchedule(rig);
  TScheduleTask task = StoreBackupTask(*schedule, rig, QPath("src/docs"), "Nightly", "23:40");
  task.Scheduling = "1 Days";
  task.EndDate = Date() + 30;
  task.LastBackup = Date() - 1;
  schedule->StoreTask(task);

  schedule->Timer1Timer();
  ASSERT_EQ(CountOf(isotest::ReadAll(TScheduleForm::LogFile().toStdString()), "Start backup task:"), 1);
  // The burn ends on the program's clock after midnight.
  rig.clock.Set(LocalTime(2026, 3, 21, 0, 15, 0));
  ASSERT_TRUE(rig.WaitForBurnEnd());
  ASSERT_TRUE(rig.burn_view.last_success) << rig.burn_view.All().toStdString();
  {
    const TIniFile ini(TScheduleForm::ListFile().toStdString());
    EXPECT_EQ(ini.ReadDate("Nightly", "Last Backup", 0), Date() - 1) << "counted as the next day's backup";
  }
  const auto runs = rig.burn_view.done_calls;
  schedule->Timer1Timer();
  EXPECT_EQ(rig.burn_view.done_calls, runs) << "ran again before its time";
  rig.clock.Set(LocalTime(2026, 3, 21, 23, 40, 5));
  schedule->Timer1Timer();
  ASSERT_EQ(CountOf(isotest::ReadAll(TScheduleForm::LogFile().toStdString()), "Start backup task:"), 2)
      << "that night's backup never ran";
  ASSERT_TRUE(rig.WaitForBurnEnd());
  const std::string log = isotest::ReadAll(TScheduleForm::LogFile().toStdString());
  EXPECT_EQ(CountOf(log, "Backup task done "), 2) << log;
  delete schedule;
}

// Tasks due when the program starts are looked at as soon as its windows
// are there, before the timer's first tick.
TEST_F(ScheduleWindow, ATaskDueAtTheStartRunsAtOnce) {
  Write("src/docs/a.txt", "alpha");
  WindowRig rig({{'E', VirtualMedium::DvdPlusRw}});
  rig.clock.Set(LocalTime(2026, 3, 20, 9, 0, 0));
  options_.Drive = rig.form->cbDrives->Text();
  TScheduleForm* first = MakeSchedule(rig);
  StoreBackupTask(*first, rig, QPath("src/docs"));
  delete first;

  // Made, and not begun: its timer is off and Run runs nothing until the
  // start-up's end, which main() calls last.
  TScheduleForm* schedule = MakeSchedule(rig, false);
  EXPECT_FALSE(schedule->Timer1->Enabled());
  rig.dialogs.AnswerMessage(mrOk);  // "The program is still starting ..."
  schedule->RunTask(0);
  ASSERT_FALSE(rig.dialogs.Calls().empty());
  EXPECT_TRUE(rig.dialogs.Calls().back().message.text.contains("still starting"));
  EXPECT_FALSE(fs::exists(TScheduleForm::LogFile().toStdString()));
  EXPECT_EQ(rig.burn_view.done_calls, 0);
  FinishStartUp();
  EXPECT_TRUE(schedule->Timer1->Enabled());
  QCoreApplication::processEvents();
  const std::string log = fs::exists(TScheduleForm::LogFile().toStdString())
                              ? isotest::ReadAll(TScheduleForm::LogFile().toStdString())
                              : std::string();
  ASSERT_NE(log.find("Start backup task:"), std::string::npos) << "not looked at before the timer's tick";
  EXPECT_TRUE(rig.WaitForBurnEnd());
  delete schedule;
}

// A weekly task falls due late on its day while the user has the burn
// dialog open, and runs after midnight once the user has closed it: its
// Last Backup is the day it fell due, so it stays on its weekday.
TEST_F(ScheduleWindow, ATaskThatWaitedPastMidnightKeepsTheDayItFellDue) {
  Write("user/notes.txt", "the user's own");
  Write("backup/data.txt", "weekly backup");
  apptest::DialogRig d({{'E', VirtualMedium::CdR}}, "[General]\r\nAuto Eject_Burn Erase Done=0\r\n", true);
  WindowRig& rig = d.rig;
  TForm1& main = *rig.form;
  TScheduleForm& schedule = *d.schedule;
  rig.clock.Set(LocalTime(2026, 3, 20, 23, 50, 0));
  const TDateTime due_day = Date();
  TScheduleTask task = StoreBackupTask(schedule, rig, QPath("backup"));
  task.Scheduling = "1 Weeks";
  task.BeginDate = due_day - 7;
  task.EndDate = due_day + 60;
  task.LastBackup = due_day - 7;
  schedule.StoreTask(task);
  ASSERT_TRUE(IsTaskDue(schedule.Tasks()[0], Now()));
  rig.AddFromExplorer(QPath("user"));
  rig.PressBurn();
  ASSERT_EQ(main.TaskHold(), TTaskHold(TWorkWindow::Burn));
  schedule.Timer1Timer();
  rig.clock.Set(LocalTime(2026, 3, 21, 0, 20, 0));
  apptest::Press(d.burn->btnCancel);
  ASSERT_FALSE(main.TaskHold().Holds());
  schedule.Timer1Timer();
  ASSERT_TRUE(d.WaitForFinish()) << d.Log().toStdString();
  const std::string log = isotest::ReadAll(TScheduleForm::LogFile().toStdString());
  EXPECT_NE(log.find("Backup task done "), std::string::npos) << log;
  const TIniFile ini(TScheduleForm::ListFile().toStdString());
  EXPECT_EQ(ini.ReadDate("Nightly", "Last Backup", 0), due_day);
  EXPECT_TRUE(IsTaskDue(schedule.Tasks()[0], due_day + 7 + 0.5)) << "moved off its weekday";
  main.Modified = false;
}

// Sunday 22 March 2026: a daily task set for 23:58 or later waits past
// midnight for the burn dialog the user has open and runs once it is
// closed, as Sunday's backup. In the same run of the program it runs again
// on Monday night, as Monday's: the day it ran for is the day it fell due.
TEST_F(ScheduleWindow, ADailyTaskThatWaitedPastMidnightRunsAgainTheNextNight) {
  Write("user/notes.txt", "the user's own");
  Write("backup/data.txt", "nightly backup");
  apptest::DialogRig d({{'E', VirtualMedium::DvdPlusR}},
                       "[Burning]\r\nCloseDisc=0\r\n[General]\r\nAuto Eject_Burn Erase Done=0\r\n", true);
  WindowRig& rig = d.rig;
  TForm1& main = *rig.form;
  TScheduleForm& schedule = *d.schedule;
  rig.clock.Set(LocalTime(2026, 3, 22, 23, 58, 30));
  const TDateTime sunday = Date();
  TScheduleTask task = StoreBackupTask(schedule, rig, QPath("backup"), "Daily", "23:58");
  task.Scheduling = "1 Days";
  task.BeginDate = sunday - 7;
  task.EndDate = sunday + 60;
  task.LastBackup = sunday - 1;
  schedule.StoreTask(task);
  rig.AddFromExplorer(QPath("user"));
  rig.PressBurn();
  ASSERT_EQ(main.TaskHold(), TTaskHold(TWorkWindow::Burn));
  schedule.Timer1Timer();
  rig.clock.Set(LocalTime(2026, 3, 23, 0, 0, 51));
  apptest::Press(d.burn->btnCancel);
  ASSERT_FALSE(main.TaskHold().Holds());
  main.Modified = false;
  schedule.Timer1Timer();
  ASSERT_TRUE(d.WaitForFinish()) << d.Log().toStdString();
  {
    const TIniFile ini(TScheduleForm::ListFile().toStdString());
    EXPECT_EQ(ini.ReadDate("Daily", "Last Backup", 0), sunday);
  }
  ASSERT_EQ(CountOf(isotest::ReadAll(TScheduleForm::LogFile().toStdString()), "Backup task done "), 1);
  // Monday before its time: not due.
  rig.clock.Set(LocalTime(2026, 3, 23, 12, 0, 0));
  schedule.Timer1Timer();
  EXPECT_EQ(CountOf(isotest::ReadAll(TScheduleForm::LogFile().toStdString()), "Start backup task:"), 1);
  // Monday night: Monday's backup.
  d.burn->Close();
  rig.clock.Set(LocalTime(2026, 3, 23, 23, 58, 30));
  ASSERT_FALSE(main.TaskHold().Holds());
  schedule.Timer1Timer();
  std::string log = isotest::ReadAll(TScheduleForm::LogFile().toStdString());
  ASSERT_EQ(CountOf(log, "Start backup task:" + task.TaskFile + " "), 2)
      << "Monday's backup never ran: " << log;
  rig.clock.Set(LocalTime(2026, 3, 24, 0, 0, 20));
  ASSERT_TRUE(d.WaitForFinish()) << d.Log().toStdString();
  log = isotest::ReadAll(TScheduleForm::LogFile().toStdString());
  EXPECT_EQ(CountOf(log, "Backup task done "), 2) << log;
  {
    const TIniFile ini(TScheduleForm::ListFile().toStdString());
    EXPECT_EQ(ini.ReadDate("Daily", "Last Backup", 0), sunday + 1);
  }
  EXPECT_EQ(rig.recorders.at('E')->Summary().sessions, 2u);
  main.Modified = false;
}

TEST_F(ScheduleWindow, ATaskWhoseDriveMovedInTheDriveMapRunsOnItsDriveAndAGoneDriveIsNamed) {
  Write("src/docs/a.txt", "alpha");
  // A drive joined the map before the task's: E: was the first drive when
  // the schedule kept it, and is the second now.
  WindowRig rig({{'D', VirtualMedium::CdR}, {'E', VirtualMedium::DvdPlusRw}});
  rig.clock.Set(LocalTime(2026, 3, 20, 9, 0, 0));
  const QString listed = DriveIdOf(rig.form->qcdb(), 'E');
  QString kept = listed;
  kept.replace(0, kept.indexOf(','), "0:0:0");
  ASSERT_NE(kept, listed);
  options_.Drive = kept;
  rig.form->cbDrives->SetItemIndex(rig.form->cbDrives->Items()->IndexOf(DriveIdOf(rig.form->qcdb(), 'D')));
  TScheduleForm* schedule = MakeSchedule(rig);
  const TScheduleTask task = StoreBackupTask(*schedule, rig, QPath("src/docs"));

  schedule->Timer1Timer();
  ASSERT_TRUE(rig.WaitForBurnEnd());
  EXPECT_TRUE(rig.burn_view.last_success) << rig.burn_view.All().toStdString();
  EXPECT_EQ(rig.recorders.at('E')->Summary().sessions, 1u);
  EXPECT_EQ(rig.recorders.at('D')->Summary().sessions, 0u);
  EXPECT_EQ(SessionTree(rig, 'E', 1, Path("read")), apptest::HostTree(Path("src/docs")));
  {
    const TIniFile ini(TScheduleForm::ListFile().toStdString());
    EXPECT_EQ(ini.ReadDate("Nightly", "Last Backup", 0), Date());
  }

  // Next day the drive kept is one the machine no longer has: a box and the
  // log name it and the task, and the task is not counted as run.
  rig.clock.Set(LocalTime(2026, 3, 21, 9, 0, 0));
  TScheduleTask daily = task;
  daily.Scheduling = "1 Days";
  daily.BeginDate = Date() - 1;
  daily.EndDate = Date() + 1;
  daily.LastBackup = Date() - 1;
  schedule->StoreTask(daily);
  options_.Drive = "0:4:0,G: VIRTUAL BD-R";
  const std::size_t before = rig.dialogs.Calls().size();
  rig.dialogs.AnswerMessage(mrOk);
  schedule->Timer1Timer();
  ASSERT_EQ(rig.dialogs.Calls().size(), before + 1);
  const QString said = rig.dialogs.Calls().back().message.text;
  EXPECT_TRUE(said.contains("\"Nightly\"") && said.contains("0:4:0,G: VIRTUAL BD-R")) << said.toStdString();
  const std::string log = isotest::ReadAll(TScheduleForm::LogFile().toStdString());
  EXPECT_NE(log.find("Backup task not written:" + task.TaskFile), std::string::npos) << log;
  EXPECT_NE(log.find("Drive 0:4:0,G: VIRTUAL BD-R: "), std::string::npos) << log;
  const TIniFile ini(TScheduleForm::ListFile().toStdString());
  EXPECT_EQ(ini.ReadDate("Nightly", "Last Backup", 0), Date() - 1);
  EXPECT_EQ(rig.recorders.at('D')->Summary().sessions, 0u);
}

// The schedule's drive is the main window's, E. An image burn on F has just
// ended with "Eject the disc after done": F's tray is open and F is the
// drive the one recorder has selected. A task due now checks, asks about
// and burns E alone: F's tray stays open and no box names F. With E's tray
// open as well, the one box names E, and OK closes E's tray.
TEST_F(ScheduleWindow, ATaskChecksAsksAboutAndBurnsItsOwnDriveWhateverAnotherWindowUsedLast) {
  Write("backup/data.txt", "nightly backup");
  Write("user/notes.txt", "the user's own");
  ASSERT_EQ(isotest::Shell("xorriso -as mkisofs -quiet -J -R -V USER -o " + isotest::Q(Path("user.iso")) +
                           " " + isotest::Q(Path("user"))),
            0);
  for (const bool e_open : {false, true}) {
    SCOPED_TRACE(e_open ? "E's tray open too" : "E ready");
    apptest::DialogRig d({{'E', VirtualMedium::DvdPlusR}, {'F', VirtualMedium::DvdPlusR}},
                         "[Burning]\r\nCloseDisc=0\r\n[General]\r\nAuto Eject_Burn Erase Done=0\r\n", true);
    WindowRig& rig = d.rig;
    TForm1& main = *rig.form;
    TScheduleForm& schedule = *d.schedule;
    TBurningForm& burn = *d.burn;
    rig.clock.Set(LocalTime(2026, 3, 20, 9, 0, 0));  // the task's day ahead of the recorder's waits
    d.options->rdbQuery->SetChecked(true);           // a drive not ready is asked about
    const int target = d.options->cmbDrive->Items()->IndexOf(DriveIdOf(main.qcdb(), 'E'));
    ASSERT_GE(target, 0);
    d.options->cmbDrive->SetItemIndex(target);
    const TScheduleTask task = StoreBackupTask(schedule, rig, QPath("backup"));
    ASSERT_EQ(main.cbDrives->Text(), DriveIdOf(main.qcdb(), 'E'));

    rig.Click(main.btnBurnISO);
    burn.edtSourceISO->SetText(QPath("user.iso"));
    burn.cmbDriveISO->SetItemIndex(burn.cmbDriveISO->Items()->IndexOf(DriveIdOf(main.qcdb(), 'F')));
    burn.cmbDriveISO->OnChange(burn.cmbDriveISO);
    rig.Click(burn.cEject);
    ASSERT_TRUE(burn.cEject->Checked());
    apptest::Press(burn.btnStartBurn);
    ASSERT_TRUE(d.WaitForFinish()) << d.Log().toStdString();
    ASSERT_TRUE(d.Log().contains("Process done") && !d.Log().contains("with error")) << d.Log().toStdString();
    ASSERT_TRUE(rig.recorders.at('F')->Summary().tray_open);
    ASSERT_EQ(main.qcdb().SelectedDeviceId, DriveIdOf(main.qcdb(), 'F').toStdString());
    if (e_open) rig.recorders.at('E')->OpenTray();

    std::vector<std::uint8_t> to_f;
    rig.hooks.at('F')->before = [&](const ScsiCommand& command) { to_f.push_back(command.opcode()); };
    const std::size_t before = rig.dialogs.Calls().size();
    if (e_open) rig.dialogs.AnswerMessage(mrOk);  // E's tray is open: OK
    schedule.Timer1Timer();
    ASSERT_TRUE(d.WaitForFinish()) << d.Log().toStdString();
    rig.hooks.at('F')->before = nullptr;
    EXPECT_TRUE(d.Log().contains("Write/Burn CD(DVD) Process done") && !d.Log().contains("with error"))
        << d.Log().toStdString();
    const auto& calls = rig.dialogs.Calls();
    ASSERT_EQ(calls.size(), before + (e_open ? 1 : 0));
    for (std::size_t i = before; i < calls.size(); ++i) {
      EXPECT_FALSE(calls[i].message.text.contains("F:")) << calls[i].message.text.toStdString();
      EXPECT_TRUE(calls[i].message.text.startsWith("The backup task \"Nightly\" waits for the drive " +
                                                   DriveIdOf(rig.form->qcdb(), 'E') +
                                                   ":\n\rThe tray of drive E: is open."))
          << calls[i].message.text.toStdString();
    }
    EXPECT_TRUE(to_f.empty()) << "the task sent " << to_f.size() << " commands to drive F";
    EXPECT_TRUE(rig.recorders.at('F')->Summary().tray_open);
    EXPECT_EQ(rig.recorders.at('F')->Summary().sessions, 1u);
    EXPECT_EQ(SessionTree(rig, 'E', 1, Path("read-task")), apptest::HostTree(Path("backup")));
    const std::string log = isotest::ReadAll(TScheduleForm::LogFile().toStdString());
    EXPECT_NE(log.find("Start backup task:" + task.TaskFile + " "), std::string::npos) << log;
    main.Modified = false;
  }
}

}  // namespace
