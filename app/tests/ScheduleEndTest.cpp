// How a backup task's run ends and what it writes: every way Run ends says
// something, a task that wrote nothing says why (a closed disc, a test
// write, gone sources, a file that is no task file, a drive still erasing),
// the program's end cuts a run or answers its question, and a schedule file
// that cannot be written holds nothing up.

#include "app/tests/ScheduleRig.h"

namespace {

namespace fs = std::filesystem;
using namespace scheduletest;

// A task that falls due while its drive goes on erasing the disc in it for
// an earlier run of the program: the question says that the drive is still
// erasing, with how far it has come, and asks for no disc; the disc is not
// ejected though the options eject a drive without one, and Cancel burns
// nothing.
TEST_F(ScheduleWindow, ATaskDueWhileItsDriveStillErasesSaysSoAndEjectsNothing) {
  WindowRig rig({{'E', VirtualMedium::CdRw}});
  FakeAutostart autostart;
  ScopedService<AutostartService> scoped_autostart(autostart);
  rig.clock.Set(LocalTime(2026, 3, 20, 9, 0, 0));
  Write("src/a.txt", "alpha");
  options_.Drive = rig.form->cbDrives->Text();
  options_.EjectNoDisc = true;
  TScheduleForm* schedule = MakeSchedule(rig);
  AddThroughEditor(rig, schedule,
                   {.name = "Nightly", .repeated = true, .time = "10:30", .folders = {QString::fromStdString(Path("src"))}});
  ASSERT_EQ(schedule->Tasks().size(), 1u);

  rig.clock.Set(LocalTime(2026, 3, 20, 10, 29, 55));
  VirtualRecorder& drive = *rig.recorders.at('E');
  drive.SetTimingPercent(100);
  ScsiCommand blank;
  blank.cdb = {0xA1, 0x10};  // a full blank with Immed, from the earlier run
  blank.cdb_length = 12;
  ASSERT_EQ(drive.Execute(blank).status, kScsiGood);
  rig.clock.Set(LocalTime(2026, 3, 20, 10, 30, 5));
  std::atomic<int> ejects{0};
  rig.hooks.at('E')->before = [&](const ScsiCommand& command) {
    if (command.opcode() == 0x1B && (command.cdb[4] & 0x03) == 0x02) ++ejects;
  };
  const std::size_t before = rig.dialogs.Calls().size();
  rig.dialogs.AnswerMessage(mrCancel);
  schedule->Timer1Timer();
  rig.hooks.at('E')->before = nullptr;
  EXPECT_EQ(ejects.load(), 0);
  const auto& calls = rig.dialogs.Calls();
  ASSERT_GT(calls.size(), before);
  EXPECT_EQ(
      calls[before].message.text.toStdString(),
      "The backup task \"Nightly\" waits for the drive " + rig.form->cbDrives->Text().toStdString() +
          ":\n\rDrive E: is still erasing the disc in it (0% done). Please wait until it has finished, then "
          "try again.\n\rClick OK to continue the task or click Cancel to cancel it.");
  EXPECT_EQ(calls[before].message.caption, "Information");
  EXPECT_FALSE(drive.Summary().tray_open);
  EXPECT_EQ(drive.Summary().status, "blanking");
  EXPECT_TRUE(rig.burn_view.log.empty()) << rig.burn_view.All().toStdString();
  delete schedule;
}

// A data task whose file is not a task file is refused by name before
// anything is asked of the user or the drive, and nothing burns.
TEST_F(ScheduleWindow, ARunOfAFileThatIsNoTaskFileIsRefusedByName) {
  WindowRig rig({{'E', VirtualMedium::DvdPlusRw}});
  TScheduleForm* schedule = MakeSchedule(rig);
  TScheduleTask task;
  task.Name = "Garbage";
  task.TaskFile = TScheduleForm::TaskFilePath("Garbage", kDataTaskType).toStdString();
  schedule->StoreTask(task);
  // Random bytes, and a junk line before a tree, which would become the
  // disc's name and volume id.
  const std::string files[] = {isotest::Pattern(4096, 27),
                               std::string(100000, 'X') + "\r\nMy Disc(" + dir_ + "*1()#)#\r\n"};
  for (const std::string& file : files) {
    Write(task.TaskFile.substr(dir_.size() + 1), file);
    const std::string before = SerializeTaskNode(rig.form->Editor().Save());
    std::vector<MessageRequest> shown;
    rig.dialogs.OnMessage = [&](const MessageRequest& request) { shown.push_back(request); };
    rig.dialogs.AnswerMessage(mrOk);
    schedule->RunTask(0);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].caption, "Not a task file");
    EXPECT_TRUE(shown[0].text.contains(QString::fromStdString(task.TaskFile))) << shown[0].text.toStdString();
    EXPECT_TRUE(rig.burn_view.log.empty()) << rig.burn_view.All().toStdString();
    EXPECT_EQ(SerializeTaskNode(rig.form->Editor().Save()), before);
  }
  delete schedule;
}

TEST_F(ScheduleWindow, OfTwoTasksAtOneMinuteTheSecondFindsTheDiscClosedAndSaysItWroteNothing) {
  Write("first/a.txt", "the first task's");
  Write("second/b.txt", "the second task's");
  // The burn options at their defaults: the disc is closed after a burn.
  apptest::DialogRig d({{'E', VirtualMedium::CdR}},
                       "[General]\r\nAuto Eject_Burn Erase Done=0\r\n[Schedule]\r\nInform_Task Done=1\r\n", true);
  WindowRig& rig = d.rig;
  TForm1& main = *rig.form;
  TScheduleForm& schedule = *d.schedule;
  rig.clock.Set(LocalTime(2026, 3, 20, 12, 9, 0));
  const TScheduleTask first = StoreBackupTask(schedule, rig, QPath("first"), "First", "12:09");
  const TScheduleTask second = StoreBackupTask(schedule, rig, QPath("second"), "Second", "12:09");

  rig.dialogs.AnswerMessage(mrOk);  // "Data burning task "First" is going to start."
  schedule.Timer1Timer();
  ASSERT_TRUE(d.WaitForFinish()) << d.Log().toStdString();
  ASSERT_TRUE(d.Log().contains("Disc Closed") && !d.Log().contains("with error")) << d.Log().toStdString();

  // Second waited for First's burn and runs now.
  const std::size_t before = rig.dialogs.Calls().size();
  rig.dialogs.AnswerMessage(mrOk);  // Second's question
  rig.dialogs.AnswerMessage(mrOk);  // what became of it
  schedule.Timer1Timer();
  const auto& calls = rig.dialogs.Calls();
  ASSERT_EQ(calls.size(), before + 2)
      << isotest::ReadAll(TScheduleForm::LogFile().toStdString());
  const QString said = calls.back().message.text;
  EXPECT_TRUE(said.contains("The backup task \"Second\" wrote nothing on the drive " + DriveIdOf(main.qcdb(), 'E')))
      << said.toStdString();
  EXPECT_TRUE(said.contains("CLOSED")) << said.toStdString();

  const std::string log = isotest::ReadAll(TScheduleForm::LogFile().toStdString());
  EXPECT_EQ(CountOf(log, "Backup task done "), 1) << log;
  EXPECT_LT(log.find("Start backup task:" + first.TaskFile), log.find("Backup task done ")) << log;
  EXPECT_NE(log.find("Backup task not written:" + second.TaskFile), std::string::npos) << log;
  {
    const TIniFile ini(TScheduleForm::ListFile().toStdString());
    EXPECT_EQ(ini.ReadDate("First", "Last Backup", 0), Date());
    EXPECT_FALSE(ini.ValueExists("Second", "Last Backup")) << "a task that wrote nothing counts as run";
  }
  // Not tried again before the next start.
  schedule.Timer1Timer();
  EXPECT_EQ(rig.dialogs.Calls().size(), before + 2);
  EXPECT_EQ(SessionTree(rig, 'E', 1, Path("read")), apptest::HostTree(Path("first")));
  EXPECT_EQ(rig.recorders.at('E')->Summary().sessions, 1u);
}

TEST_F(ScheduleWindow, EveryWayRunEndsSaysSomething) {
  Write("src/docs/a.txt", "alpha");
  Write("not-a-task.tsk", "this is no task file");
  WindowRig rig({{'E', VirtualMedium::DvdPlusRw}});
  TScheduleForm* schedule = MakeSchedule(rig);
  const TScheduleTask task = StoreBackupTask(*schedule, rig, QPath("src/docs"));
  const std::string log_file = TScheduleForm::LogFile().toStdString();
  const QString drive = rig.form->cbDrives->Text();
  Write("empty.atf", "\r\n");
  std::unique_ptr<TForm1::TWorkScope> work;
  const struct {
    const char* what;
    std::function<void()> set_up;
    int boxes;           // boxes Run shows, all answered OK but the question (Cancel)
    QStringList said;    // in the last box
    const char* logged;  // in the schedule log's last line ("" for none)
  } cases[] = {
      {"no row selected", [&] { schedule->ltvTask->SetSelected(nullptr); }, 1, {"Please select a task first."}, ""},
      {"a row that holds no task",
       [&] {
         schedule->ltvTask->Items()->Add();
         schedule->ltvTask->SetSelected(schedule->ltvTask->Items()->Item(1));
       },
       1, {"Please select a task first."}, ""},
      {"the task file missing",
       [&] {
         TScheduleTask gone = task;
         gone.TaskFile = Path("gone.tsk");
         schedule->StoreTask(gone);
       },
       1, {"The task file does not exists.", "\"Nightly\" wrote nothing on the drive " + drive, "gone.tsk"},
       "Backup task not written:"},
      {"no task file in its section",
       [&] {
         TScheduleTask none = task;
         none.TaskFile.clear();
         schedule->StoreTask(none);
       },
       1,
       {"The task file does not exists. Missing: " + TScheduleForm::TaskFilePath("Nightly", kDataTaskType),
        "the task \"Nightly\" in \"" + TScheduleForm::ListFile() + "\" names no \"Task File\"",
        "\"Nightly\" wrote nothing on the drive " + drive},
       "Backup task not written:"},
      {"no task file", [&] {
         TScheduleTask odd = task;
         odd.TaskFile = Path("not-a-task.tsk");
         schedule->StoreTask(odd);
       },
       1, {"is not a task file", "\"Nightly\" wrote nothing on the drive " + drive, "not-a-task.tsk"},
       "Backup task not written:"},
      {"an audio task whose file names no track",
       [&] {
         TScheduleTask audio = task;
         audio.Type = kAudioTaskType;
         audio.TaskFile = Path("empty.atf");
         schedule->StoreTask(audio);
       },
       1, {"\"Nightly\" wrote nothing on the drive " + drive, "empty.atf\" names no track"},
       "Backup task not written:"},
      {"declined at its question", [&] { options_.Inform = true; }, 2,
       {"\"Nightly\" was cancelled: nothing was written on the drive " + drive}, "Backup task cancelled by the user:"},
      {"its drive gone", [&] { options_.Drive = "0:4:0,G: VIRTUAL BD-R"; }, 1, {"0:4:0,G: VIRTUAL BD-R"},
       "Backup task not written:"},
      {"no disc, and the options cancel the task",
       [&] {
         options_.QueryNotReady = false;
         rig.recorders.at('E')->OpenTray();
       },
       1, {"wrote nothing"}, "Backup task not written:"},
      {"no burn dialog to start", [&] { schedule->StartScheduledBurn = nullptr; }, 1,
       {"The burn dialog is not there yet."}, "Backup task not written:"},
      {"work running", [&] { work = std::make_unique<TForm1::TWorkScope>(rig.form, TRunningWork::DataBurn); }, 1,
       {"The backup task \"Nightly\" (drive " + drive + ") cannot run while a data burn is running."}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(log_file);
    schedule->StoreTask(task);
    schedule->ltvTask->SetSelected(schedule->ltvTask->Items()->Item(0));
    options_ = {};
    options_.Drive = rig.form->cbDrives->Text();
    c.set_up();
    const std::size_t before = rig.dialogs.Calls().size();
    for (int i = 0; i < c.boxes; ++i) rig.dialogs.AnswerMessage(options_.Inform && i == 0 ? mrCancel : mrOk);
    rig.Click(schedule->btnRun);
    ASSERT_EQ(rig.dialogs.Calls().size(), before + c.boxes);
    for (const QString& part : c.said)
      EXPECT_TRUE(rig.dialogs.Calls().back().message.text.contains(part))
          << rig.dialogs.Calls().back().message.text.toStdString();
    const std::string log = fs::exists(log_file) ? isotest::ReadAll(log_file) : std::string();
    if (*c.logged) EXPECT_NE(log.find(c.logged), std::string::npos) << log;
    if (*c.logged) EXPECT_NE(log.find(std::string(c.logged) + "/"), std::string::npos) << "no file named: " << log;
    else EXPECT_EQ(log, "");
    EXPECT_EQ(rig.recorders.at('E')->Summary().sessions, 0u) << "Run wrote something";
    // Back as it was.
    rig.recorders.at('E')->CloseTray();
    work.reset();
    while (schedule->ltvTask->Items()->Count() > 1) schedule->ltvTask->Items()->Delete(1);
    MakeScheduleBurn(rig, schedule);
  }
  // A task that Run burns well says so in a box too, though the options
  // neither inform nor keep a log.
  schedule->StoreTask(task);
  schedule->ltvTask->SetSelected(schedule->ltvTask->Items()->Item(0));
  options_ = {};
  options_.Drive = drive;
  options_.Log = false;
  const std::size_t before = rig.dialogs.Calls().size();
  rig.dialogs.AnswerMessage(mrOk);
  rig.Click(schedule->btnRun);
  ASSERT_TRUE(rig.WaitForBurnEnd());
  ASSERT_TRUE(rig.burn_view.last_success) << rig.burn_view.All().toStdString();
  ASSERT_EQ(rig.dialogs.Calls().size(), before + 1) << "Run's burn ended without a word";
  EXPECT_EQ(rig.dialogs.Calls().back().message.text,
            "The backup task \"Nightly\" is done: it was written on the drive " + drive + ".");
  EXPECT_FALSE(fs::exists(log_file));
  EXPECT_EQ(rig.recorders.at('E')->Summary().sessions, 1u);
  // An audio task's burn ends in a box as well: done, or failed with the
  // process's own words, a track's path as it is.
  Write("music.atf", "/music/missing.wav\r\n");
  TScheduleTask audio = task;
  audio.Type = kAudioTaskType;
  audio.TaskFile = Path("music.atf");
  schedule->StoreTask(audio);
  options_.Log = true;
  for (const QString& status : {QString(), QString("Error: track 1 (/music/missing.wav) cannot be decoded")}) {
    SCOPED_TRACE(status.toStdString());
    schedule->StartScheduledAudioBurn = [&](const QStringList&, const TScheduleOptions&) {
      rig.form->ScheduledBurnEnded(status);
      return true;
    };
    fs::remove(log_file);
    const std::size_t asked = rig.dialogs.Calls().size();
    rig.dialogs.AnswerMessage(mrOk);
    rig.Click(schedule->btnRun);
    ASSERT_EQ(rig.dialogs.Calls().size(), asked + 1);
    const QString said = rig.dialogs.Calls().back().message.text;
    const std::string log = isotest::ReadAll(log_file);
    if (status.isEmpty()) {
      EXPECT_EQ(said, "The backup task \"Nightly\" is done: it was written on the drive " + drive + ".");
      EXPECT_NE(log.find("Backup task done "), std::string::npos) << log;
    } else {
      EXPECT_EQ(said, "The backup task \"Nightly\" wrote nothing on the drive " + drive + ":\n" + status);
      EXPECT_NE(log.find("Drive " + drive.toStdString() + ": " + status.toStdString()), std::string::npos) << log;
    }
  }
  const TIniFile ini(TScheduleForm::ListFile().toStdString());
  EXPECT_EQ(ini.ReadDate("Nightly", "Last Backup", 0), task.LastBackup.value_or(0)) << "Run wrote Last Backup";
}

// With Test Write on in the options, a due task's burn only simulates: the
// disc stays blank, so the task is not done and not counted, and a box and
// the log say why, though nobody asked to be informed.
TEST_F(ScheduleWindow, ADueTaskWhoseBurnOnlySimulatedIsNotDoneAndSaysWhy) {
  Write("src/docs/a.txt", "alpha");
  apptest::DialogRig d({{'E', VirtualMedium::CdR}}, "[Burning]\r\nTestWrite=1\r\n", true);
  WindowRig& rig = d.rig;
  TScheduleForm& schedule = *d.schedule;
  rig.clock.Set(LocalTime(2026, 3, 20, 12, 0, 0));
  const TScheduleTask task = StoreBackupTask(schedule, rig, QPath("src/docs"));
  const std::size_t before = rig.dialogs.Calls().size();
  rig.dialogs.AnswerMessage(mrOk);
  schedule.Timer1Timer();
  ASSERT_TRUE(d.WaitForFinish()) << d.Log().toStdString();
  ASSERT_TRUE(QTest::qWaitFor([&] { return rig.dialogs.Calls().size() > before; }, kPatienceMs))
      << "nothing said";
  const QString said = rig.dialogs.Calls().back().message.text;
  EXPECT_TRUE(said.contains("The backup task \"Nightly\" wrote nothing on the drive " + DriveIdOf(rig.form->qcdb(), 'E')))
      << said.toStdString();
  EXPECT_TRUE(said.contains("Test Write was on (Options, Burning) when the burn began"))
      << said.toStdString();
  EXPECT_TRUE(said.contains("Uncheck Test Write to back the task up.")) << said.toStdString();
  const std::string log = isotest::ReadAll(TScheduleForm::LogFile().toStdString());
  EXPECT_EQ(log.find("Backup task done "), std::string::npos) << log;
  EXPECT_NE(log.find("Backup task not written:" + task.TaskFile), std::string::npos) << log;
  EXPECT_NE(log.find("Test Write"), std::string::npos) << log;
  const TIniFile ini(TScheduleForm::ListFile().toStdString());
  EXPECT_FALSE(ini.ValueExists("Nightly", "Last Backup")) << "a simulated burn counts as the day's backup";
  EXPECT_EQ(rig.recorders.at('E')->Summary().sessions, 0u);
}

// A signal that comes while a due task asks whether it may start ends the
// program: the question gets the answer for nobody there, and the task's
// end says that the program ended, not that the user cancelled it.
TEST_F(ScheduleWindow, AQuestionTheProgramsEndAnswersIsNoCancelOfTheUsers) {
  Write("src/docs/a.txt", "alpha");
  apptest::DialogRig d({{'E', VirtualMedium::CdR}}, "[Schedule]\r\nInform_Task Done=1\r\n", true);
  WindowRig& rig = d.rig;
  TScheduleForm& schedule = *d.schedule;
  const TScheduleTask task = StoreBackupTask(schedule, rig, QPath("src/docs"));
  // A second task due in the same pass does not begin once the end has.
  const TScheduleTask second = StoreBackupTask(schedule, rig, QPath("src/docs"), "Second");
  rig.dialogs.OnMessage = [](const MessageRequest& box) {
    if (box.text.contains("is going to start.")) EndAsked({TEndCause::Signal, SIGTERM});
  };
  const std::size_t before = rig.dialogs.Calls().size();
  rig.dialogs.AnswerMessage(mrCancel);  // nobody there
  schedule.Timer1Timer();
  EXPECT_EQ(rig.dialogs.Calls().size(), before + 1) << "a box after the program's end";
  const std::string log = fs::exists(TScheduleForm::LogFile().toStdString())
                              ? isotest::ReadAll(TScheduleForm::LogFile().toStdString())
                              : std::string();
  EXPECT_EQ(log.find("cancelled by the user"), std::string::npos) << log;
  EXPECT_NE(log.find("Backup task not written:" + task.TaskFile), std::string::npos) << log;
  EXPECT_NE(log.find("The program was ended while the task ran."), std::string::npos) << log;
  EXPECT_EQ(log.find(second.TaskFile), std::string::npos) << "a task began after the program's end: " << log;
  EXPECT_EQ(CountOf(log, "Backup task "), 1) << log;
  EXPECT_FALSE(schedule.Timer1->Enabled()) << "the timer runs on after the program's end";
  EXPECT_EQ(rig.recorders.at('E')->Summary().sessions, 0u);
  ForgetProgramEndForTests();
}

// A due task whose task file is large reads it while the windows are
// served: the program's end stops the read, the task is not written and
// stays due (its day is kept as not made), one stderr line names the file,
// and the main window's compilation is not touched.
TEST_F(ScheduleWindow, TheProgramsEndStopsTheReadOfALargeTaskFile) {
  Write("src/docs/a.txt", "alpha");
  apptest::DialogRig d({{'E', VirtualMedium::CdR}}, "[Schedule]\r\nInform_Task Done=1\r\n", true);
  WindowRig& rig = d.rig;
  TScheduleForm& schedule = *d.schedule;
  const TScheduleTask task = StoreBackupTask(schedule, rig, QPath("src/docs"));
  std::ofstream(task.TaskFile, std::ios::binary) << apptest::ManyEntriesTaskText(300, dir_ + "/src/docs/a.txt")
                                                  << "\r\n";
  rig.AddFromExplorer(QPath("src"), {"docs"});
  const std::string before = SerializeTaskNode(rig.form->Editor().Save());
  // The end comes as soon as the events are served.
  QTimer::singleShot(0, [] { EndAsked({TEndCause::Signal, SIGTERM}); });
  rig.dialogs.AnswerMessage(mrCancel);  // nobody there
  const std::string said = StderrOf([&] { schedule.Timer1Timer(); }).toStdString();
  EXPECT_EQ(CountOf(said, "\n"), 1) << said;
  EXPECT_NE(said.find("the reading of the task file \"" + task.TaskFile + "\" was stopped"), std::string::npos)
      << said;
  const std::string log = isotest::ReadAll(TScheduleForm::LogFile().toStdString());
  EXPECT_EQ(CountOf(log, "Backup task not written:" + task.TaskFile), 1) << log;
  EXPECT_NE(log.find("The program was ended while the task ran: its task file was being read."), std::string::npos)
      << log;
  const TIniFile ini(TScheduleForm::ListFile().toStdString());
  EXPECT_EQ(ini.ReadString("Nightly", "Not Made", ""), DateToStr(Date()));
  EXPECT_FALSE(ini.ValueExists("Nightly", "Last Backup"));
  EXPECT_EQ(SerializeTaskNode(rig.form->Editor().Save()), before);
  EXPECT_EQ(rig.recorders.at('E')->Summary().sessions, 0u);
  ForgetProgramEndForTests();
  rig.form->Modified = false;
}

// A data task whose source folder has gone says that in its end, with the
// task and the drive, not the time of a last word; so does Run. No box of
// the burn's own stands in the way. A task with two folders, one gone,
// asks (naming the task and the drive) whether to burn without it, and its
// end says what it left out.
TEST_F(ScheduleWindow, ATaskWhoseFolderHasGoneNamesItInItsEnd) {
  Write("gone/a.txt", "alpha");
  Write("kept/b.txt", "beta");
  apptest::DialogRig d({{'E', VirtualMedium::CdR}}, "", true);
  WindowRig& rig = d.rig;
  TScheduleForm& schedule = *d.schedule;
  const QString drive = DriveIdOf(rig.form->qcdb(), 'E');
  StoreBackupTask(schedule, rig, QPath("gone"));
  fs::remove_all(Path("gone"));
  schedule.ltvTask->SetSelected(schedule.ltvTask->Items()->Item(0));
  std::size_t before = rig.dialogs.Calls().size();
  rig.dialogs.AnswerMessage(mrOk);  // the task's end
  rig.Click(schedule.btnRun);
  ASSERT_TRUE(QTest::qWaitFor([&] { return rig.dialogs.Calls().size() >= before + 1; }, kPatienceMs));
  EXPECT_EQ(rig.dialogs.Calls().size(), before + 1) << "a box of the burn's own came";
  QString said = rig.dialogs.Calls().back().message.text;
  EXPECT_TRUE(said.contains("The backup task \"Nightly\" wrote nothing on the drive " + drive)) << said.toStdString();
  EXPECT_TRUE(said.contains(QPath("gone"))) << said.toStdString();
  EXPECT_FALSE(said.contains(QRegularExpression("\\d:\\d\\d:\\d\\d"))) << said.toStdString();
  std::string log = isotest::ReadAll(TScheduleForm::LogFile().toStdString());
  EXPECT_NE(log.find(Path("gone")), std::string::npos) << log;
  // Each entry of the log is one line that names the task's file and the
  // drive.
  const std::string task_file = TScheduleForm::TaskFilePath("Nightly", kDataTaskType).toStdString();
  for (const QString& line : QString::fromStdString(log).split("\r\n", Qt::SkipEmptyParts)) {
    EXPECT_TRUE(line.contains(QString::fromStdString(task_file)) && line.contains(drive))
        << line.toStdString();
    EXPECT_FALSE(line.contains('\n') || line.contains('\r')) << line.toStdString();
  }
  EXPECT_NE(log.find("there any more: " + Path("gone")), std::string::npos) << log;
  EXPECT_NE(log.find(" Nothing was burned."), std::string::npos) << log;

  // Two folders, one gone: the user lets it burn without it.
  Write("gone/a.txt", "alpha");
  TForm1& main = *rig.form;
  main.btnNewClick();
  rig.AddFromExplorer(QPath("gone"));
  rig.AddFromExplorer(QPath("kept"));
  std::ofstream(TScheduleForm::TaskFilePath("Nightly", kDataTaskType).toStdString(), std::ios::binary)
      << SerializeTaskNode(main.Editor().Save()) << "\r\n";
  main.Modified = false;
  main.btnNewClick();
  fs::remove_all(Path("gone"));
  before = rig.dialogs.Calls().size();
  rig.dialogs.AnswerMessage(mrYes);  // burn without it
  rig.dialogs.AnswerMessage(mrOk);   // the task's end
  rig.Click(schedule.btnRun);
  ASSERT_TRUE(d.WaitForFinish()) << d.Log().toStdString();
  ASSERT_TRUE(QTest::qWaitFor([&] { return rig.dialogs.Calls().size() >= before + 2; }, kPatienceMs));
  const QString asked = rig.dialogs.Calls()[before].message.text;
  EXPECT_TRUE(asked.contains("The backup task \"Nightly\" on the drive " + drive)) << asked.toStdString();
  EXPECT_TRUE(asked.contains(QPath("gone"))) << asked.toStdString();
  said = rig.dialogs.Calls().back().message.text;
  EXPECT_TRUE(said.contains("is done")) << said.toStdString();
  EXPECT_TRUE(said.contains("Left out, as they were gone: " + QPath("gone"))) << said.toStdString();
  log = isotest::ReadAll(TScheduleForm::LogFile().toStdString());
  EXPECT_NE(log.find("Left out, as they were gone: " + Path("gone")), std::string::npos) << log;
  EXPECT_EQ(rig.recorders.at('E')->Summary().sessions, 1u);
}

// A due task's burn cut by the program's end ends its run in one log line
// that says so, and the burn's end coming after that adds none. Cut while
// it writes, nothing counts; cut once the drive has taken the whole track
// (its close cannot be cut short) and says it closed the session, the
// backup is on the disc: the run is done and counts, and its line says
// that the burn's own check of the disc after the close was cut.
TEST_F(ScheduleWindow, ARunCutByTheProgramsEndIsJudgedByWhatItWrote) {
  const struct {
    const char* when;
    std::uint8_t opcode;  // the command held until the end has come
    int nth;
    bool done;
    std::string says;
  } cases[] = {
      {"at its tenth block write", 0x2A, 10, false, "The program was ended while the task ran: "},
      {"at the flush after its last block", 0x35, 1, true,
       "and the drive closed the session; the burn's own check of the disc after the close was cut short."},
  };
  Write("src/docs/a.bin", isotest::Pattern(3000000, 7));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.when);
    apptest::DialogRig d({{'E', VirtualMedium::CdR}}, "", true);
    WindowRig& rig = d.rig;
    TScheduleForm& schedule = *d.schedule;
    rig.clock.Set(LocalTime(2026, 3, 20, 12, 0, 0));
    const TDateTime due_day = Date();
    const TScheduleTask task = StoreBackupTask(schedule, rig, QPath("src/docs"));
    CommandHold hold;
    HoldCommand(rig, 'E', c.opcode, c.nth, hold);
    schedule.Timer1Timer();
    ASSERT_TRUE(QTest::qWaitFor([&] { return hold.held.load(); }, kPatienceMs)) << d.Log().toStdString();
    EXPECT_EQ(rig.form->qcdb().TrackSentWhole(), c.done);
    // The end asks the recorder to stop, then waits for it.
    rig.form->qcdb().Abort();
    hold.release = true;
    StopWorkAtEnd();
    rig.hooks.at('E')->before = nullptr;
    // The burn's end, queued meanwhile, comes (as the loop would take it
    // after the display's end) and says nothing more.
    ASSERT_TRUE(d.WaitForFinish()) << d.Log().toStdString();
    const std::string log = isotest::ReadAll(TScheduleForm::LogFile().toStdString());
    EXPECT_NE(log.find("Start backup task:" + task.TaskFile), std::string::npos) << log;
    EXPECT_EQ(CountOf(log, "Backup task "), 1) << log;
    EXPECT_NE(log.find(c.done ? "Backup task done " : "Backup task not written:" + task.TaskFile), std::string::npos)
        << log;
    EXPECT_NE(log.find(c.says), std::string::npos) << log;
    const TIniFile ini(TScheduleForm::ListFile().toStdString());
    if (c.done) {
      EXPECT_EQ(log.find("runs again"), std::string::npos) << log;
      EXPECT_EQ(ini.ReadDate("Nightly", "Last Backup", 0), due_day);
      EXPECT_EQ(rig.recorders.at('E')->Summary().sessions, 1u);
    } else {
      EXPECT_FALSE(ini.ValueExists("Nightly", "Last Backup"));
    }
    ForgetProgramEndForTests();
  }
}

// Test Write is judged as it was when the burn started: turned off in the
// options while a simulated burn runs (their OK applies at once), the run
// is still a test write that wrote nothing, not a backup.
TEST_F(ScheduleWindow, TheTestWriteInForceAtTheBurnsStartDecides) {
  Write("src/docs/a.bin", isotest::Pattern(300000, 3));
  apptest::DialogRig d({{'E', VirtualMedium::CdR}}, "[Burning]\r\nTestWrite=1\r\n", true);
  WindowRig& rig = d.rig;
  TScheduleForm& schedule = *d.schedule;
  rig.clock.Set(LocalTime(2026, 3, 20, 12, 0, 0));
  StoreBackupTask(schedule, rig, QPath("src/docs"));
  // Held at the flush after the last block, while the options change.
  CommandHold hold;
  HoldCommand(rig, 'E', 0x35, 1, hold);
  rig.dialogs.AnswerMessage(mrOk);  // the simulated burn's box
  schedule.Timer1Timer();
  ASSERT_TRUE(QTest::qWaitFor([&] { return hold.held.load(); }, kPatienceMs)) << d.Log().toStdString();
  rig.form->qcdb().SetTestWrite(false);  // as the options' OK sets it
  hold.release = true;
  ASSERT_TRUE(d.WaitForFinish()) << d.Log().toStdString();
  rig.hooks.at('E')->before = nullptr;
  ASSERT_TRUE(QTest::qWaitFor([&] { return rig.dialogs.Leftover() == 0; }, kPatienceMs)) << "no box said why";
  const std::string log = isotest::ReadAll(TScheduleForm::LogFile().toStdString());
  EXPECT_EQ(log.find("Backup task done "), std::string::npos) << log;
  // The words say it was on when the burn began, and do not ask the user to
  // turn off what is off already.
  const QString said = rig.dialogs.Calls().back().message.text;
  for (const QString& words : {QString::fromStdString(log), said}) {
    EXPECT_TRUE(words.contains("Test Write was on (Options, Burning) when the burn began"))
        << words.toStdString();
    EXPECT_TRUE(words.contains("Test Write is off now")) << words.toStdString();
    EXPECT_FALSE(words.contains("Uncheck Test Write")) << words.toStdString();
  }
  const TIniFile ini(TScheduleForm::ListFile().toStdString());
  EXPECT_FALSE(ini.ValueExists("Nightly", "Last Backup")) << "a simulated burn counts as the day's backup";
  EXPECT_EQ(rig.recorders.at('E')->Summary().sessions, 0u);
}

// The program's end (SIGTERM) while a task waits for the burn dialog the
// user has open, with the schedule list, the log or both unwritable (a
// full disk or a read-only folder does the same): the end goes on and
// ends with its own status; each file that could not be written is named
// in one line on stderr with what it did not keep, and the file that can
// be written keeps its part.
TEST_F(ScheduleWindow, AWriteThatFailsAtTheEndIsSaidOnStderrAndTheEndKeepsItsStatus) {
  Write("backup/data.txt", "backup");
  Write("user/mine.txt", "the user's own");
  const struct {
    const char* unwritable;
    bool list, log;
  } rows[] = {{"the list", true, false}, {"the log", false, true}, {"the list and the log", true, true}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.unwritable);
    apptest::DialogRig d({{'E', VirtualMedium::CdR}}, "[Schedule]\r\nRecord Log=1\r\n", true);
    WindowRig& rig = d.rig;
    TForm1& main = *rig.form;
    TScheduleForm& schedule = *d.schedule;
    rig.clock.Set(LocalTime(2026, 12, 20, 12, 0, 0));
    const TScheduleTask task = StoreBackupTask(schedule, rig, QPath("backup"), "Nightly", "11:00");
    rig.AddFromExplorer(QPath("user"));
    rig.PressBurn();
    ASSERT_EQ(main.TaskHold(), TTaskHold(TWorkWindow::Burn));
    schedule.Timer1Timer();
    ASSERT_EQ(schedule.WaitingTasks().size(), 1u);
    for (const auto& [unwritable, file] :
         {std::pair(row.list, TScheduleForm::ListFile()), std::pair(row.log, TScheduleForm::LogFile())})
      if (unwritable) MakeUnwritable(file);
    const std::size_t boxes = rig.dialogs.Calls().size();
    EndAsked({TEndCause::Signal, SIGTERM});
    QString said;
    EXPECT_NO_THROW(said = StderrOf([] { StopWorkAtEnd(); }));
    EXPECT_EQ(ProgramExitStatus(), 128 + SIGTERM);
    EXPECT_EQ(rig.dialogs.Calls().size(), boxes) << "a box at the end, with nobody there";
    const QStringList lines = said.split('\n', Qt::SkipEmptyParts);
    const QString day = QString::fromStdString(DateToStr(Date()));
    for (const auto& [unwritable, file] :
         {std::pair(row.list, TScheduleForm::ListFile()), std::pair(row.log, TScheduleForm::LogFile())}) {
      const QStringList naming = lines.filter("\"" + file + "\"");
      if (!unwritable) {
        EXPECT_TRUE(naming.isEmpty()) << said.toStdString();
        continue;
      }
      ASSERT_EQ(naming.size(), 1) << said.toStdString();
      EXPECT_TRUE(naming[0].startsWith("burner: ") && naming[0].contains("\"Nightly\"") &&
                  naming[0].contains("was not kept"))
          << said.toStdString();
      // What was not kept: the day the task fell due, or its log line.
      const QString kept = file == TScheduleForm::ListFile()
                               ? day
                               : "Backup task not written:" + QString::fromStdString(task.TaskFile);
      EXPECT_TRUE(naming[0].contains(kept)) << said.toStdString();
    }
    if (!row.log) {
      const std::string log = isotest::ReadAll(TScheduleForm::LogFile().toStdString());
      EXPECT_EQ(CountOf(log, "Backup task not written:" + task.TaskFile + " "), 1) << log;
    }
    if (!row.list) {
      const TIniFile ini(TScheduleForm::ListFile().toStdString());
      EXPECT_EQ(ini.ReadString("Nightly", "Not Made", ""), day.toStdString());
    }
    ForgetProgramEndForTests();
    main.Modified = false;
  }
}

// A write that fails in a timer pass (the log made unwritable while tasks
// wait for the burn dialog the user has open) leaves the pass as any
// other: the tasks wait, the timer goes on, and a box names the file,
// once; the box holds nothing and nobody need answer it.
TEST_F(ScheduleWindow, AWriteThatFailsInATimerPassIsSaidOnceAndThePassesGoOn) {
  Write("backup/data.txt", "backup");
  Write("user/mine.txt", "the user's own");
  apptest::DialogRig d({{'E', VirtualMedium::CdR}}, "[Schedule]\r\nRecord Log=1\r\n", true);
  WindowRig& rig = d.rig;
  TScheduleForm& schedule = *d.schedule;
  rig.clock.Set(LocalTime(2026, 12, 20, 12, 0, 0));
  StoreBackupTask(schedule, rig, QPath("backup"), "Nightly", "11:00");
  StoreBackupTask(schedule, rig, QPath("backup"), "Weekly", "11:30");
  rig.AddFromExplorer(QPath("user"));
  rig.PressBurn();
  MakeUnwritable(TScheduleForm::LogFile());
  const std::size_t boxes = rig.dialogs.Calls().size();
  for (int pass = 0; pass < 2; ++pass) {
    EXPECT_NO_THROW(StderrOf([&] { schedule.Timer1Timer(); }));
    EXPECT_TRUE(schedule.Timer1->Enabled());
  }
  EXPECT_EQ(schedule.WaitingTasks().size(), 2u);
  EXPECT_EQ(rig.dialogs.Calls().size(), boxes) << "a box that waits for an answer";
  const QStringList said = StandingNotices();
  ASSERT_EQ(said.size(), 1) << said.join("\n").toStdString();
  EXPECT_TRUE(said[0].contains("\"" + TScheduleForm::LogFile() + "\"") && said[0].contains("was not kept"))
      << said[0].toStdString();
  CloseNotices();
  rig.form->Modified = false;
}

// The log, the list or both cannot be written (a full disk, a read-only
// folder) when a task falls due with nobody at the screen: the task's burn
// starts and ends with no click, the disc reads back, and each failure is
// said on stderr and in a box that stands without holding anything.
TEST_F(ScheduleWindow, AFileThatCannotBeWrittenHoldsNoDueBackup) {
  Write("backup/data.txt", "backup");
  const struct {
    const char* unwritable;
    bool list, log;
  } rows[] = {{"the log", false, true}, {"the list", true, false}, {"the list and the log", true, true}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.unwritable);
    apptest::DialogRig d({{'E', VirtualMedium::CdR}}, "[Schedule]\r\nRecord Log=1\r\n", true);
    WindowRig& rig = d.rig;
    TScheduleForm& schedule = *d.schedule;
    rig.clock.Set(LocalTime(2026, 12, 20, 12, 0, 0));
    StoreBackupTask(schedule, rig, QPath("backup"), "Nightly", "11:00");
    const std::vector<std::pair<bool, QString>> files = {{row.list, TScheduleForm::ListFile()},
                                                         {row.log, TScheduleForm::LogFile()}};
    for (const auto& [unwritable, file] : files)
      if (unwritable) MakeUnwritable(file);
    const std::size_t boxes = rig.dialogs.Calls().size();
    QString said;
    EXPECT_NO_THROW(
        said = StderrOf([&] {
          schedule.Timer1Timer();
          ASSERT_TRUE(d.WaitForFinish()) << d.Log().toStdString();
          // The run's end, and its Last Backup's write.
          ASSERT_TRUE(QTest::qWaitFor(
              [&] {
                return !row.list ||
                       !StandingNotices().filter("\"" + TScheduleForm::ListFile() + "\"").isEmpty();
              },
              kPatienceMs));
        }));
    EXPECT_EQ(rig.dialogs.Calls().size(), boxes)
        << "a box that waits for an answer: " << rig.dialogs.Calls().back().message.text.toStdString();
    EXPECT_TRUE(d.Log().contains("Process done") && !d.Log().contains("with error")) << d.Log().toStdString();
    EXPECT_EQ(SessionTree(rig, 'E', 1, Path("read")), apptest::HostTree(Path("backup")));
    fs::remove_all(Path("read"));
    const QStringList standing = StandingNotices();
    for (const auto& [unwritable, file] : files) {
      const QString named = "\"" + file + "\"";
      EXPECT_EQ(said.split('\n').filter(named).isEmpty(), !unwritable) << said.toStdString();
      EXPECT_EQ(standing.filter(named).size(), unwritable ? 1 : 0) << standing.join("\n").toStdString();
    }
    if (!row.log) {
      EXPECT_EQ(CountOf(isotest::ReadAll(TScheduleForm::LogFile().toStdString()), "Backup task done "), 1);
    }
    CloseNotices();
    rig.form->Modified = false;
  }
}

// A task whose files are all gone names a bounded number of them in its
// log line and how many more, not every path of a whole disk's task.
TEST_F(ScheduleWindow, ATaskWhoseManyFilesAreGoneNamesAFewAndHowManyMore) {
  for (int i = 0; i < 400; ++i) Write("many/file-" + std::to_string(i) + ".txt", "x");
  apptest::DialogRig d({{'E', VirtualMedium::CdR}}, "[Schedule]\r\nRecord Log=1\r\n", true);
  WindowRig& rig = d.rig;
  rig.clock.Set(LocalTime(2026, 12, 20, 12, 0, 0));
  const TScheduleTask task = StoreBackupTask(*d.schedule, rig, QPath("many"), "Nightly", "11:00");
  const std::size_t entries = CountEntries(ReadTaskFile(task.TaskFile));
  ASSERT_GE(entries, 400u);
  fs::remove_all(Path("many"));
  d.schedule->Timer1Timer();
  const std::string log = isotest::ReadAll(TScheduleForm::LogFile().toStdString());
  const auto at = log.find("Backup task not written:" + task.TaskFile);
  ASSERT_NE(at, std::string::npos) << log;
  const std::string line = log.substr(at, log.find("\r\n", at) - at);
  EXPECT_LT(line.size(), 8000u) << line;
  EXPECT_NE(line.find("... and " + std::to_string(entries - 20) + " more"), std::string::npos) << line;
  EXPECT_EQ(rig.recorders.at('E')->Summary().sessions, 0u);
}

}  // namespace
