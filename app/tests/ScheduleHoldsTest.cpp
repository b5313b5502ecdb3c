// What holds a due task: the user's own burn and every other kind of work,
// a window of work the user has open, a Start that waits for a disc, work
// begun while a task's question stood, and a window's wait for its drive.
// The task waits, asks and sends nothing, and runs once the hold has gone.

#include "app/tests/ScheduleRig.h"

namespace {

namespace fs = std::filesystem;
using namespace scheduletest;

// A data task and an audio task fall due while the user's own data burn
// writes, with the schedule's drive set to the drive burning and to another
// one. Neither asks or sends anything: the user's dialog, its log and the
// compilation stay as they are, Run only says what runs, and the schedule
// log says once that each waits. The user's burn ends well; then the data
// task runs, once, and the audio task after it.
TEST_F(ScheduleWindow, TasksDueDuringTheUsersBurnWaitForItAndThenRunOnce) {
  Write("user/photos/a.jpg", isotest::Pattern(700000, 5));
  Write("user/notes.txt", "the user's own");
  Write("backup/data.txt", "nightly backup");
  Write("music/one.wav", "not really audio");
  for (const char target : {'E', 'F'}) {
    SCOPED_TRACE(std::string("the schedule's drive is ") + target);
    apptest::DialogRig d({{'E', VirtualMedium::DvdPlusR}, {'F', VirtualMedium::DvdPlusR}},
                         "[Burning]\r\nCloseDisc=0\r\n[General]\r\nAuto Eject_Burn Erase Done=0\r\n", true);
    WindowRig& rig = d.rig;
    TForm1& main = *rig.form;
    TScheduleForm& schedule = *d.schedule;
    // A morning: the drives' waits move the fake clock on, and the tasks'
    // day is the day they fell due, whatever the clock says at their end.
    rig.clock.Set(LocalTime(2026, 3, 20, 9, 0, 0));
    const TDateTime due_day = Date();
    const int target_index = d.options->cmbDrive->Items()->IndexOf(DriveIdOf(main.qcdb(), target));
    ASSERT_GE(target_index, 0);
    d.options->cmbDrive->SetItemIndex(target_index);
    std::vector<QStringList> audio_runs;
    // The audio process stands in: it ends well at once.
    schedule.StartScheduledAudioBurn = [&](const QStringList& tracks, const TScheduleOptions&) {
      audio_runs.push_back(tracks);
      d.rig.form->ScheduledBurnEnded(QString());
      return true;
    };

    // Two tasks due today at any time: the backup folder, and a track.
    const TScheduleTask data = StoreBackupTask(schedule, rig, QPath("backup"));
    TScheduleTask audio = data;
    audio.Name = "Music";
    audio.Type = kAudioTaskType;
    audio.TaskFile = TScheduleForm::TaskFilePath("Music", kAudioTaskType).toStdString();
    std::ofstream(audio.TaskFile, std::ios::binary) << Path("music/one.wav") << "\r\n";
    schedule.StoreTask(audio);

    // The user's own compilation, burned through the dialog to drive E and
    // held at its first block write.
    main.Modified = false;
    main.btnNewClick();
    rig.AddFromExplorer(QPath("user"));
    const std::string compilation = SerializeTaskNode(main.Editor().Save());
    const std::thread::id main_thread = std::this_thread::get_id();
    std::atomic<bool> writing{false}, release{false}, watching{false};
    std::atomic<int> sent{0};
    rig.hooks.at('E')->before = [&](const ScsiCommand& command) {
      if (watching && std::this_thread::get_id() == main_thread) ++sent;
      if (command.opcode() != 0x2A || writing.exchange(true)) return;
      // Held until the test has looked (a pass on a loaded machine under a
      // sanitizer takes well over twenty seconds), and bounded, so that a
      // pass that waits for the drive fails the test rather than hanging it.
      for (int i = 0; i < 30000 && !release; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    };
    rig.hooks.at('F')->before = [&](const ScsiCommand&) {
      if (watching) ++sent;
    };
    ASSERT_EQ(main.cbDrives->Text(), DriveIdOf(main.qcdb(), 'E'));
    rig.PressBurn();
    apptest::Press(d.burn->btnStartBurn);
    ASSERT_TRUE(QTest::qWaitFor([&] { return writing.load(); }, 60000)) << d.Log().toStdString();
    const QString log_before = d.Log();
    const QString caption = d.burn->gpbProgress->Caption();
    EXPECT_EQ(main.RunningWork(), TRunningWork::DataBurn);

    watching = true;
    const std::size_t boxes = rig.dialogs.Calls().size();
    schedule.Timer1Timer();
    schedule.Timer1Timer();
    EXPECT_EQ(rig.dialogs.Calls().size(), boxes) << "a task asked something while the burn ran";
    // Run while the burn runs says what runs, and nothing else.
    schedule.ltvTask->SetSelected(schedule.ltvTask->Items()->Item(0));
    QString said;
    rig.dialogs.OnMessage = [&](const MessageRequest& request) { said = request.text; };
    rig.dialogs.AnswerMessage(mrOk);
    rig.Click(schedule.btnRun);
    rig.dialogs.OnMessage = nullptr;
    EXPECT_EQ(said.toStdString(), "The backup task \"Nightly\" (drive " + DriveIdOf(main.qcdb(), target).toStdString() +
                                      ") cannot run while a data burn is running. Please run it again once that "
                                      "has ended.");
    watching = false;
    EXPECT_EQ(sent.load(), 0) << "a task sent commands to a drive while the burn ran";
    EXPECT_EQ(d.Log(), log_before);
    EXPECT_EQ(d.burn->gpbProgress->Caption(), caption);
    EXPECT_EQ(SerializeTaskNode(main.Editor().Save()), compilation);
    EXPECT_TRUE(audio_runs.empty());
    {
      const TIniFile ini(TScheduleForm::ListFile().toStdString());
      EXPECT_FALSE(ini.ValueExists("Nightly", "Last Backup")) << "a task that waits counts as run";
      EXPECT_FALSE(ini.ValueExists("Music", "Last Backup")) << "a task that waits counts as run";
    }
    std::string log = isotest::ReadAll(TScheduleForm::LogFile().toStdString());
    EXPECT_EQ(log.find("Start backup task:"), std::string::npos) << log;
    for (const std::string& file : {data.TaskFile, audio.TaskFile}) {
      const std::string wait = "Backup task waits for a data burn to end:" + file + " ";
      EXPECT_NE(log.find(wait), std::string::npos) << log;
      EXPECT_EQ(log.find(wait), log.rfind(wait)) << log;
    }

    release = true;
    ASSERT_TRUE(d.WaitForFinish()) << d.Log().toStdString();
    rig.hooks.at('E')->before = nullptr;
    rig.hooks.at('F')->before = nullptr;
    EXPECT_TRUE(d.Log().contains("Write/Burn CD(DVD) Process done") && !d.Log().contains("with error"))
        << d.Log().toStdString();
    EXPECT_EQ(d.burn->gpbProgress->Caption(), caption);
    EXPECT_EQ(main.RunningWork(), TRunningWork::None);

    // The burn has ended: the data task runs, and the audio task waits for
    // the task's own burn.
    schedule.Timer1Timer();
    EXPECT_TRUE(audio_runs.empty());
    ASSERT_TRUE(d.WaitForFinish()) << d.Log().toStdString();
    EXPECT_EQ(main.Operation, "Schedule");
    EXPECT_TRUE(d.Log().contains("Write/Burn CD(DVD) Process done") && !d.Log().contains("with error"))
        << d.Log().toStdString();
    schedule.Timer1Timer();
    ASSERT_EQ(audio_runs.size(), 1u);
    EXPECT_EQ(audio_runs[0], QStringList{QPath("music/one.wav")});
    schedule.Timer1Timer();
    EXPECT_EQ(audio_runs.size(), 1u);

    log = isotest::ReadAll(TScheduleForm::LogFile().toStdString());
    for (const std::string& file : {data.TaskFile, audio.TaskFile}) {
      const std::string start = "Start backup task:" + file + " ";
      EXPECT_NE(log.find(start), std::string::npos) << log;
      EXPECT_EQ(log.find(start), log.rfind(start)) << log;
      EXPECT_LT(log.find("Backup task waits for a data burn to end:" + file), log.find(start)) << log;
    }
    // Each task wrote its disc: each is done once, after its start.
    EXPECT_EQ(CountOf(log, "Backup task done "), 2) << log;
    EXPECT_LT(log.find("Start backup task:" + data.TaskFile), log.find("Backup task done ")) << log;
    EXPECT_LT(log.find("Start backup task:" + audio.TaskFile), log.rfind("Backup task done ")) << log;
    {
      const TIniFile ini(TScheduleForm::ListFile().toStdString());
      EXPECT_EQ(ini.ReadDate("Nightly", "Last Backup", 0), due_day);
      EXPECT_EQ(ini.ReadDate("Music", "Last Backup", 0), due_day);
    }

    // The user's disc holds the user's files whole; the task's disc the
    // backup, as the disc's next session or on the other drive.
    const std::string out = Path(std::string("read-") + target);
    EXPECT_EQ(SessionTree(rig, 'E', 1, out + "-user"), apptest::HostTree(Path("user")));
    EXPECT_EQ(rig.recorders.at('E')->Summary().sessions, target == 'E' ? 2u : 1u);
    EXPECT_EQ(SessionTree(rig, target, target == 'E' ? 2 : 1, out + "-task"), apptest::HostTree(Path("backup")));
    main.Modified = false;
  }
}

// A pass that comes while Open builds a large task file's trees, serving
// the events, begins no task (it would replace the trees under the
// building); the next pass runs it.
TEST_F(ScheduleWindow, ATaskDueWhileOpenBuildsTheTreesWaitsForTheNextPass) {
  Write("src/docs/a.txt", "alpha");
  const std::unique_ptr<apptest::DialogRig> d = AskingScheduleRig();
  WindowRig& rig = d->rig;
  TForm1& main = *rig.form;
  TScheduleForm& schedule = *d->schedule;
  StoreBackupTask(schedule, rig, QPath("src/docs"));
  const TTaskNode big = ParseTaskText(apptest::ManyEntriesTaskText(100));
  const std::size_t before = rig.dialogs.Calls().size();
  std::optional<std::size_t> during;
  QTimer::singleShot(0, [&] {
    schedule.Timer1Timer();
    during = rig.dialogs.Calls().size();
  });
  rig.dialogs.AnswerMessage(mrCancel);
  EXPECT_TRUE(main.LoadTaskServed(big, QPath("big.tsk")));
  ASSERT_TRUE(during.has_value()) << "no pass came while the trees were built";
  EXPECT_EQ(*during, before) << "a task began while the trees were built";
  EXPECT_EQ(SerializeTaskNode(main.Editor().Save()), SerializeTaskNode(big));
  schedule.Timer1Timer();
  ASSERT_EQ(rig.dialogs.Calls().size(), before + 1);
  EXPECT_TRUE(rig.dialogs.Calls().back().message.text.contains("is going to start."))
      << rig.dialogs.Calls().back().message.text.toStdString();
}

// The burn dialog's Start holds the drive from the first click: a task that
// falls due while Start waits for a disc waits too; once the user has given
// up the dialog is set up again and open, and the task runs once the user
// has closed it.
TEST_F(ScheduleWindow, ATaskDueWhileStartWaitsForADiscWaitsForTheUser) {
  Write("user/notes.txt", "the user's own");
  Write("backup/data.txt", "nightly backup");
  apptest::DialogRig d({{'E', VirtualMedium::DvdPlusR}}, "[General]\r\nAuto Eject_Burn Erase Done=0\r\n", true);
  WindowRig& rig = d.rig;
  TForm1& main = *rig.form;
  TScheduleForm& schedule = *d.schedule;
  const TScheduleTask task = StoreBackupTask(schedule, rig, QPath("backup"));
  rig.AddFromExplorer(QPath("user"));
  const std::string compilation = SerializeTaskNode(main.Editor().Save());
  rig.PressBurn();
  rig.recorders.at('E')->OpenTray();

  // While the dialog asks for the tray to be closed, a pass comes.
  TRunningWork seen = TRunningWork::None;
  rig.dialogs.OnMessage = [&](const MessageRequest& request) {
    if (!request.text.contains("is open")) return;
    seen = main.RunningWork();
    schedule.Timer1Timer();
  };
  rig.dialogs.AnswerMessage(mrCancel);  // "The tray of drive E: is open.": Cancel
  rig.dialogs.AnswerMessage(mrOk);      // "Abort by user"
  apptest::Press(d.burn->btnStartBurn);
  rig.dialogs.OnMessage = nullptr;
  EXPECT_EQ(seen, TRunningWork::DataBurn);
  EXPECT_EQ(SerializeTaskNode(main.Editor().Save()), compilation);
  std::string log = isotest::ReadAll(TScheduleForm::LogFile().toStdString());
  EXPECT_NE(log.find("Backup task waits for a data burn to end:" + task.TaskFile + " "), std::string::npos) << log;
  EXPECT_EQ(log.find("Start backup task:"), std::string::npos) << log;
  EXPECT_EQ(main.RunningWork(), TRunningWork::None);
  // The dialog is back in its set-up, open: the task waits on until the
  // user has closed it.
  EXPECT_EQ(main.TaskHold(), TTaskHold(TWorkWindow::Burn));
  const std::size_t boxes = rig.dialogs.Calls().size();
  schedule.Timer1Timer();
  EXPECT_EQ(rig.dialogs.Calls().size(), boxes);
  EXPECT_EQ(isotest::ReadAll(TScheduleForm::LogFile().toStdString()), log);
  apptest::Press(d.burn->btnCancel);
  EXPECT_FALSE(main.TaskHold().Holds());

  rig.recorders.at('E')->CloseTray();
  schedule.Timer1Timer();
  ASSERT_TRUE(d.WaitForFinish()) << d.Log().toStdString();
  EXPECT_TRUE(d.Log().contains("Write/Burn CD(DVD) Process done") && !d.Log().contains("with error"))
      << d.Log().toStdString();
  log = isotest::ReadAll(TScheduleForm::LogFile().toStdString());
  EXPECT_NE(log.find("Start backup task:" + task.TaskFile + " "), std::string::npos) << log;
  EXPECT_EQ(SessionTree(rig, 'E', 1, Path("read")), apptest::HostTree(Path("backup")));
  main.Modified = false;
}

// Run asks before its task starts ("Inform me" is on), and while the user
// reads the question the schedule's timer runs: a task that falls due then
// asks too, on top, and the user lets it burn. Run's task, answered OK
// after that, finds the burn under way: it says so and leaves the burn, its
// drive and its compilation alone. The due task ends well and the disc holds
// its backup alone.
TEST_F(ScheduleWindow, RunsTaskLeavesABurnThatADueTaskStartedWhileItAsked) {
  Write("user/notes.txt", "the user's own");
  Write("backup/data.txt", "nightly backup");
  Write("manual/big.bin", isotest::Pattern(300000, 7));
  const std::unique_ptr<apptest::DialogRig> asking = AskingScheduleRig();
  apptest::DialogRig& d = *asking;
  WindowRig& rig = d.rig;
  TForm1& main = *rig.form;
  TScheduleForm& schedule = *d.schedule;
  // "Manual", run by hand, is due only in five days; "Nightly" is due now.
  TScheduleTask manual = StoreBackupTask(schedule, rig, QPath("manual"));
  const std::string manual_file = TScheduleForm::TaskFilePath("Manual", kDataTaskType).toStdString();
  ASSERT_TRUE(QFile::copy(QString::fromStdString(manual.TaskFile), QString::fromStdString(manual_file)));
  manual.Name = "Manual";
  manual.TaskFile = manual_file;
  manual.BeginDate = manual.EndDate = Date() + 5;
  schedule.StoreTask(manual);
  const TScheduleTask nightly = StoreBackupTask(schedule, rig, QPath("backup"));
  ASSERT_EQ(schedule.Tasks().size(), 2u);
  const int manual_row = schedule.Tasks()[0].Name == "Manual" ? 0 : 1;

  // The due task's burn is held at its first block write.
  std::atomic<bool> writing{false}, release{false};
  HoldFirstWrite(rig, writing, release);
  std::string compilation;
  QString log_during;
  QStringList asked;
  rig.dialogs.OnMessage = [&](const MessageRequest& request) {
    asked << request.text;
    if (!request.text.startsWith("Data burning task \"Manual\"")) return;
    // A timer pass while Run's question stands.
    schedule.Timer1Timer();
    ASSERT_TRUE(QTest::qWaitFor([&] { return writing.load(); }, 60000)) << d.Log().toStdString();
    ASSERT_EQ(main.RunningWork(), TRunningWork::DataBurn);
    compilation = SerializeTaskNode(main.Editor().Save());
    log_during = d.Log();
  };
  rig.dialogs.AnswerMessage(mrOk);  // Nightly's question, on top
  rig.dialogs.AnswerMessage(mrOk);  // Run's question about Manual
  rig.dialogs.AnswerMessage(mrOk);  // what Run says then
  schedule.ltvTask->SetSelected(schedule.ltvTask->Items()->Item(manual_row));
  rig.Click(schedule.btnRun);
  rig.dialogs.OnMessage = nullptr;
  ASSERT_FALSE(compilation.empty()) << asked.join("\n").toStdString();

  ASSERT_EQ(asked.size(), 3) << asked.join("\n").toStdString();
  EXPECT_TRUE(asked[1].startsWith("Data burning task \"Nightly\"")) << asked[1].toStdString();
  EXPECT_EQ(asked[2], "The backup task \"Manual\" (drive " + DriveIdOf(main.qcdb(), 'E') +
                        ") cannot run while a data burn is running. Please run it again once that has ended.");
  EXPECT_EQ(main.RunningWork(), TRunningWork::DataBurn);
  EXPECT_EQ(SerializeTaskNode(main.Editor().Save()), compilation);
  EXPECT_EQ(d.Log(), log_during);
  std::string log = isotest::ReadAll(TScheduleForm::LogFile().toStdString());
  EXPECT_EQ(log.find("Start backup task:" + manual.TaskFile), std::string::npos) << log;

  release = true;
  ASSERT_TRUE(d.WaitForFinish()) << d.Log().toStdString();
  rig.hooks.at('E')->before = nullptr;
  EXPECT_TRUE(d.Log().contains("Write/Burn CD(DVD) Process done") && !d.Log().contains("with error"))
      << d.Log().toStdString();
  log = isotest::ReadAll(TScheduleForm::LogFile().toStdString());
  EXPECT_NE(log.find("Start backup task:" + nightly.TaskFile + " "), std::string::npos) << log;
  EXPECT_EQ(log.find("Start backup task:"), log.rfind("Start backup task:")) << log;
  EXPECT_EQ(rig.recorders.at('E')->Summary().sessions, 1u);
  EXPECT_EQ(SessionTree(rig, 'E', 1, Path("read")), apptest::HostTree(Path("backup")));
  main.Modified = false;
}

// Work that begins while a due task's question stands (here the test
// starts the user's burn from inside the box) is not taken over: the task
// goes back to waiting as one that fell due during the burn, is not counted
// as run that day, and asks again and runs once the burn has ended.
TEST_F(ScheduleWindow, ADueTaskThatMeetsWorkBegunWhileItAskedWaitsForIt) {
  Write("user/notes.txt", "the user's own");
  Write("backup/data.txt", "nightly backup");
  const std::unique_ptr<apptest::DialogRig> asking = AskingScheduleRig();
  apptest::DialogRig& d = *asking;
  WindowRig& rig = d.rig;
  TForm1& main = *rig.form;
  TScheduleForm& schedule = *d.schedule;
  const TScheduleTask task = StoreBackupTask(schedule, rig, QPath("backup"));
  rig.AddFromExplorer(QPath("user"));
  const std::string compilation = SerializeTaskNode(main.Editor().Save());

  std::atomic<bool> writing{false}, release{false};
  HoldFirstWrite(rig, writing, release);
  QString log_during;
  rig.dialogs.OnMessage = [&](const MessageRequest& request) {
    if (!request.text.startsWith("Data burning task \"Nightly\"") || writing) return;
    rig.PressBurn();
    apptest::Press(d.burn->btnStartBurn);
    ASSERT_TRUE(QTest::qWaitFor([&] { return writing.load(); }, 60000)) << d.Log().toStdString();
    log_during = d.Log();
  };
  rig.dialogs.AnswerMessage(mrOk);  // the task's question
  schedule.Timer1Timer();
  rig.dialogs.OnMessage = nullptr;
  ASSERT_FALSE(log_during.isEmpty());
  EXPECT_EQ(main.RunningWork(), TRunningWork::DataBurn);
  EXPECT_EQ(SerializeTaskNode(main.Editor().Save()), compilation);
  EXPECT_EQ(d.Log(), log_during);
  std::string log = isotest::ReadAll(TScheduleForm::LogFile().toStdString());
  const std::string wait = "Backup task waits for a data burn to end:" + task.TaskFile + " ";
  EXPECT_NE(log.find(wait), std::string::npos) << log;
  EXPECT_EQ(log.find("Start backup task:"), std::string::npos) << log;
  {
    const TIniFile ini(TScheduleForm::ListFile().toStdString());
    EXPECT_FALSE(ini.ValueExists("Nightly", "Last Backup")) << "a task that went back to waiting counts as run";
  }
  // Passes while the burn goes on add nothing.
  const std::size_t boxes = rig.dialogs.Calls().size();
  schedule.Timer1Timer();
  EXPECT_EQ(rig.dialogs.Calls().size(), boxes);

  release = true;
  ASSERT_TRUE(d.WaitForFinish()) << d.Log().toStdString();
  rig.hooks.at('E')->before = nullptr;
  EXPECT_TRUE(d.Log().contains("Write/Burn CD(DVD) Process done") && !d.Log().contains("with error"))
      << d.Log().toStdString();
  rig.dialogs.AnswerMessage(mrOk);  // the task's question, again
  schedule.Timer1Timer();
  ASSERT_TRUE(d.WaitForFinish()) << d.Log().toStdString();
  EXPECT_EQ(main.Operation, "Schedule");
  EXPECT_TRUE(d.Log().contains("Write/Burn CD(DVD) Process done") && !d.Log().contains("with error"))
      << d.Log().toStdString();
  log = isotest::ReadAll(TScheduleForm::LogFile().toStdString());
  EXPECT_EQ(log.find(wait), log.rfind(wait)) << log;
  EXPECT_LT(log.find(wait), log.find("Start backup task:" + task.TaskFile + " ")) << log;
  {
    const TIniFile ini(TScheduleForm::ListFile().toStdString());
    EXPECT_EQ(ini.ReadDate("Nightly", "Last Backup", 0), Date());
  }
  EXPECT_EQ(SessionTree(rig, 'E', 1, Path("read-user")), apptest::HostTree(Path("user")));
  EXPECT_EQ(SessionTree(rig, 'E', 2, Path("read-task")), apptest::HostTree(Path("backup")));
  main.Modified = false;
}

// A data task that falls due while the audio burning process burns waits
// for the process to end: the compilation stays, no drive hears of the
// task, and it runs afterwards on its own drive.
TEST_F(ScheduleWindow, ADataTaskDueDuringAnAudioBurnWaitsForTheProcess) {
  Write("user/notes.txt", "the user's own");
  Write("backup/data.txt", "nightly backup");
  apptest::AudioRig audio_rig({{'E', VirtualMedium::CdR}, {'F', VirtualMedium::DvdPlusR}});
  apptest::DialogRig& d = audio_rig.dialogs;
  WindowRig& rig = d.rig;
  TForm1& main = *rig.form;
  TScheduleForm& schedule = *d.schedule;
  const int target = d.options->cmbDrive->Items()->IndexOf(DriveIdOf(main.qcdb(), 'F'));
  ASSERT_GE(target, 0);
  d.options->cmbDrive->SetItemIndex(target);
  const TScheduleTask task = StoreBackupTask(schedule, rig, QPath("backup"));
  rig.AddFromExplorer(QPath("user"));
  const std::string compilation = SerializeTaskNode(main.Editor().Save());

  // The process burns until the test lets it finish.
  const QString go = audio_rig.Exchange() + ".go";
  apptest::InstallFakeProcess(audio_rig, "status 0 10 Writing; while [ ! -e \"$f.go\" ]; do sleep 0.05; done; "
                                         "status 0 100 'Write/Burn Audio CD Process done.'");
  TListItem* row = audio_rig.audio->clbox->Items()->Add();
  row->SetCaption("/music/track1.wav");
  row->SubItems()->Add("3:0");
  audio_rig.audio->RecalcTotalLength();
  audio_rig.audio->Show();
  rig.Click(audio_rig.audio->bBurn);
  ASSERT_TRUE(QTest::qWaitFor([&] { return audio_rig.LogHas(" Writing"); }, kPatienceMs))
      << audio_rig.Log().toStdString();
  EXPECT_EQ(main.RunningWork(), TRunningWork::AudioBurn);

  std::atomic<int> sent{0};
  rig.hooks.at('F')->before = [&](const ScsiCommand&) { ++sent; };
  const std::size_t boxes = rig.dialogs.Calls().size();
  schedule.Timer1Timer();
  schedule.Timer1Timer();
  rig.hooks.at('F')->before = nullptr;
  EXPECT_EQ(sent.load(), 0);
  EXPECT_EQ(rig.dialogs.Calls().size(), boxes);
  EXPECT_EQ(SerializeTaskNode(main.Editor().Save()), compilation);
  std::string log = isotest::ReadAll(TScheduleForm::LogFile().toStdString());
  const std::string wait = "Backup task waits for an audio burn to end:" + task.TaskFile + " ";
  EXPECT_NE(log.find(wait), std::string::npos) << log;
  EXPECT_EQ(log.find(wait), log.rfind(wait)) << log;
  EXPECT_EQ(log.find("Start backup task:"), std::string::npos) << log;

  QFile(go).open(QIODevice::WriteOnly);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !audio_rig.burning->Working(); }, kPatienceMs))
      << audio_rig.Log().toStdString();
  EXPECT_TRUE(audio_rig.LogHas("Write/Burn Audio CD Process done.")) << audio_rig.Log().toStdString();
  schedule.Timer1Timer();
  ASSERT_TRUE(d.WaitForFinish()) << d.Log().toStdString();
  EXPECT_TRUE(d.Log().contains("Write/Burn CD(DVD) Process done") && !d.Log().contains("with error"))
      << d.Log().toStdString();
  log = isotest::ReadAll(TScheduleForm::LogFile().toStdString());
  EXPECT_LT(log.find(wait), log.find("Start backup task:" + task.TaskFile + " ")) << log;
  EXPECT_EQ(SessionTree(rig, 'F', 1, Path("read")), apptest::HostTree(Path("backup")));
  main.Modified = false;
}

// Each kind of work the program does, really under way, and each window of
// work set up and not started: a data task that falls due meanwhile waits,
// with one line in the schedule log naming that very kind, asks nothing and
// sends nothing to any drive. Once the work has ended (or the window is
// closed) the next pass runs the task on its own drive F, whose disc reads
// back as the backup; the user's compilation is the user's again after the
// task, and a finished run the burn dialog still shows stays above the
// task's lines.
TEST_F(ScheduleWindow, ADueTaskWaitsForEachKindOfWorkAndRunsOnceItHasEnded) {
  Write("user/notes.txt", "the user's own");
  Write("user/photos/a.jpg", isotest::Pattern(300000, 5));
  Write("big/data.bin", isotest::Pattern(12 * 1024 * 1024, 9));
  Write("backup/data.txt", "nightly backup");
  Write("source/old.txt", "the disc to copy");
  ASSERT_EQ(isotest::Shell("xorriso -as mkisofs -quiet -J -R -V SOURCE -o " + isotest::Q(Path("source.iso")) +
                           " " + isotest::Q(Path("source"))),
            0);
  ASSERT_EQ(isotest::Shell("xorriso -as mkisofs -quiet -J -R -V USER -o " + isotest::Q(Path("user.iso")) +
                           " " + isotest::Q(Path("user"))),
            0);

  struct Ctx {
    apptest::AudioRig& audio;
    apptest::DialogRig& d;
    WindowRig& rig;
    TForm1& main;
    TBurningForm& burn;
    DriveWatch& watch;
  };
  using Pass = std::function<void()>;
  const auto user_compilation = [&](Ctx& c, const char* folder) {
    c.main.Modified = false;
    c.main.btnNewClick();
    c.rig.AddFromExplorer(QPath(folder));
  };
  // Start pressed in the burn dialog; the work is held at its first
  // command from another thread, passed, and let end.
  const auto start_held = [&](Ctx& c, const Pass& pass) {
    c.watch.HoldWorker('E');
    apptest::Press(c.burn.btnStartBurn);
    ASSERT_TRUE(c.watch.WaitHeld()) << c.d.Log().toStdString();
    pass();
    c.watch.Release();
    ASSERT_TRUE(c.d.WaitForFinish()) << c.d.Log().toStdString();
    EXPECT_TRUE(c.d.Log().contains("Process done") && !c.d.Log().contains("with error"))
        << c.d.Log().toStdString();
  };
  const auto window = [](TWorkWindow w) {
    return "the window \"" + WorkWindowCaption(w) + "\" that the user has open";
  };

  const struct Case {
    const char* name;
    VirtualMedium user_medium;  // drive E's; F takes the task's backup
    std::string waits_for;
    std::function<void(Ctx&, const Pass&)> run;
  } cases[] = {
      {"a data burn", VirtualMedium::DvdPlusR, "a data burn to end",
       [&](Ctx& c, const Pass& pass) {
         user_compilation(c, "user");
         c.rig.PressBurn();
         start_held(c, pass);
       }},
      {"a session close", VirtualMedium::DvdR, "a data burn closing an unfinished session to end",
       [&](Ctx& c, const Pass& pass) {
         // A burn stopped half way leaves its session unfinished.
         user_compilation(c, "big");
         std::atomic<int> writes{0};
         c.watch.also = [&](char letter, const ScsiCommand& command) {
           if (letter == 'E' && command.opcode() == 0x2A && ++writes == 20) c.main.qcdb().Abort();
         };
         c.rig.PressBurn();
         apptest::Press(c.burn.btnStartBurn);
         ASSERT_TRUE(c.d.WaitForFinish()) << c.d.Log().toStdString();
         c.watch.also = nullptr;
         ASSERT_TRUE(c.d.Log().contains("with error")) << c.d.Log().toStdString();
         apptest::Press(c.burn.btnEject);
         user_compilation(c, "user");
         c.rig.PressBurn();
         start_held(c, pass);
         EXPECT_TRUE(c.d.Log().contains("closed first")) << c.d.Log().toStdString();
       }},
      {"an image burn", VirtualMedium::DvdPlusR, "an image burn to end",
       [&](Ctx& c, const Pass& pass) {
         c.rig.Click(c.main.btnBurnISO);
         c.burn.edtSourceISO->SetText(QPath("user.iso"));
         ASSERT_EQ(c.burn.cmbDriveISO->Text(), DriveIdOf(c.main.qcdb(), 'E'));
         start_held(c, pass);
       }},
      {"an image build", VirtualMedium::DvdPlusR, "an image build to end",
       [&](Ctx& c, const Pass& pass) {
         user_compilation(c, "user");
         c.rig.Click(c.main.btnBuildISO);
         c.burn.edtISO->SetText(QPath("built.iso"));
         c.burn.chkQuick->SetChecked(false);  // built by its own thread
         // The build is under way as Start's click returns: its end is
         // taken by the next turn of the event loop.
         apptest::Press(c.burn.btnStartBurn);
         pass();
         ASSERT_TRUE(c.d.WaitForFinish()) << c.d.Log().toStdString();
         EXPECT_TRUE(c.d.Log().contains("Process done") && !c.d.Log().contains("with error"))
             << c.d.Log().toStdString();
       }},
      {"a disc copy", VirtualMedium::DvdPlusR, "a disc copy to end",
       [&](Ctx& c, const Pass& pass) {
         c.rig.recorders.at('G')->ImportIso(Path("source.iso"), VirtualMedium::DvdPlusR);
         c.rig.Click(c.main.btnClone);
         ASSERT_EQ(c.burn.cmbDestination->Text(), DriveIdOf(c.main.qcdb(), 'E'));
         c.burn.cmbSource->SetItemIndex(c.burn.cmbSource->Items()->IndexOf(DriveIdOf(c.main.qcdb(), 'G')));
         start_held(c, pass);
       }},
      {"an erase", VirtualMedium::DvdPlusRw, "an erase to end",
       [&](Ctx& c, const Pass& pass) {
         c.rig.Click(c.main.btnErase);
         TEraseForm& erase = *EraseForm();
         ASSERT_TRUE(erase.isVisible());
         c.watch.HoldWorker('E');
         c.rig.dialogs.AnswerMessage(mrYes);  // all data will be lost
         apptest::Press(erase.btnErase);
         ASSERT_TRUE(c.watch.WaitHeld());
         pass();
         c.rig.dialogs.AnswerMessage(mrOk);  // "Erase process done."
         c.watch.Release();
         ASSERT_TRUE(QTest::qWaitFor([&] { return erase.btnCancel->Enabled(); }, kPatienceMs));
         // The window stays open at its end: its work has ended.
       }},
      {"an audio burn", VirtualMedium::CdR, "an audio burn to end",
       [&](Ctx& c, const Pass& pass) {
         apptest::InstallFakeProcess(
             c.audio, "status 0 10 Writing; go 1; status 0 100 'Write/Burn Audio CD Process done.'");
         TListItem* row = c.audio.audio->clbox->Items()->Add();
         row->SetCaption("/music/track1.wav");
         row->SubItems()->Add("3:0");
         c.audio.audio->RecalcTotalLength();
         c.audio.audio->Show();
         c.rig.Click(c.audio.audio->bBurn);
         ASSERT_TRUE(QTest::qWaitFor([&] { return c.audio.LogHas(" Writing"); }, kPatienceMs))
             << c.audio.Log().toStdString();
         pass();
         apptest::LetStandInGoOn(c.audio, 1);
         ASSERT_TRUE(QTest::qWaitFor([&] { return !c.audio.burning->Working(); }, kPatienceMs))
             << c.audio.Log().toStdString();
       }},
      {"a session import", VirtualMedium::DvdPlusR, "a session import to end",
       [&](Ctx& c, const Pass& pass) {
         c.d.BurnSession('E', QPath("user"), false);
         TfrmSessions sessions;
         sessions.Fill(c.main.qcdb());
         sessions.lb->SetItemIndex(0);
         int shown = 0;
         sessions.ShowViewer = [&](TfrmTree*) {
           ++shown;
           pass();
         };
         sessions.SpeedButton1Click();
         EXPECT_EQ(shown, 1);
       }},
      {"the burn dialog open before Start", VirtualMedium::DvdPlusR, window(TWorkWindow::Burn),
       [&](Ctx& c, const Pass& pass) {
         user_compilation(c, "user");
         c.rig.PressBurn();
         pass();
         // The user's Start burns the user's compilation.
         apptest::Press(c.burn.btnStartBurn);
         ASSERT_TRUE(c.d.WaitForFinish()) << c.d.Log().toStdString();
         EXPECT_EQ(SessionTree(c.rig, 'E', 1, Path("read-user")), apptest::HostTree(Path("user")));
       }},
      {"the copy window back in its set-up after a refusal", VirtualMedium::DvdPlusR,
       window(TWorkWindow::Copy),
       [&](Ctx& c, const Pass& pass) {
         c.rig.Click(c.main.btnClone);
         c.burn.cmbSource->SetItemIndex(c.burn.cmbDestination->ItemIndex());
         c.rig.dialogs.AnswerMessage(mrOk);  // the drives cannot be the same
         apptest::Press(c.burn.btnStartBurn);
         pass();
         apptest::Press(c.burn.btnCancel);
       }},
      {"the Burn ISO window", VirtualMedium::DvdPlusR, window(TWorkWindow::ImageBurn),
       [&](Ctx& c, const Pass& pass) {
         c.rig.Click(c.main.btnBurnISO);
         pass();
         apptest::Press(c.burn.btnCancel);
       }},
      {"the Build ISO window", VirtualMedium::DvdPlusR, window(TWorkWindow::ImageBuild),
       [&](Ctx& c, const Pass& pass) {
         c.rig.Click(c.main.btnBuildISO);
         pass();
         apptest::Press(c.burn.btnCancel);
       }},
      {"the erase window", VirtualMedium::DvdPlusRw, window(TWorkWindow::Erase),
       [&](Ctx& c, const Pass& pass) {
         c.rig.Click(c.main.btnErase);
         pass();
         apptest::Press(EraseForm()->btnCancel);
       }},
      {"the audio CD window", VirtualMedium::CdR, window(TWorkWindow::Audio),
       [&](Ctx& c, const Pass& pass) {
         c.audio.audio->Show();
         pass();
         c.audio.audio->Close();
       }},
  };

  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    apptest::AudioRig audio(
        {{'E', k.user_medium}, {'F', VirtualMedium::DvdPlusR}, {'G', VirtualMedium::DvdPlusR}},
        "[Burning]\r\nCloseDisc=0\r\n[General]\r\nAuto Eject_Burn Erase Done=0\r\n");
    apptest::DialogRig& d = audio.dialogs;
    WindowRig& rig = d.rig;
    TForm1& main = *rig.form;
    TScheduleForm& schedule = *d.schedule;
    // The recorder's waits pass the fake clock on: a morning leaves the
    // task's day ahead of them, however long a loaded machine polls.
    rig.clock.Set(LocalTime(2026, 3, 20, 9, 0, 0));
    const int target = d.options->cmbDrive->Items()->IndexOf(DriveIdOf(main.qcdb(), 'F'));
    ASSERT_GE(target, 0);
    d.options->cmbDrive->SetItemIndex(target);
    const TScheduleTask task = StoreBackupTask(schedule, rig, QPath("backup"));
    ASSERT_EQ(main.cbDrives->Text(), DriveIdOf(main.qcdb(), 'E'));
    DriveWatch watch(rig);
    Ctx c{audio, d, rig, main, *d.burn, watch};

    int passes = 0;
    TTaskHold seen;
    std::string log_during;
    const Pass pass = [&] {
      ++passes;
      seen = main.TaskHold();
      const std::size_t boxes = rig.dialogs.Calls().size();
      watch.counting = true;
      schedule.Timer1Timer();
      schedule.Timer1Timer();
      watch.counting = false;
      EXPECT_EQ(rig.dialogs.Calls().size(), boxes) << "a task asked something";
      EXPECT_EQ(watch.sent.load(), 0) << "a task sent commands to a drive";
      log_during = isotest::ReadAll(TScheduleForm::LogFile().toStdString());
    };
    k.run(c, pass);
    if (HasFatalFailure()) return;
    ASSERT_EQ(passes, 1);
    EXPECT_TRUE(seen.Holds());
    const std::string wait = "Backup task waits for " + k.waits_for + ":" + task.TaskFile + " ";
    EXPECT_NE(log_during.find(wait), std::string::npos) << log_during;
    EXPECT_EQ(log_during.find(wait), log_during.rfind(wait)) << log_during;
    EXPECT_EQ(log_during.find("Start backup task:"), std::string::npos) << log_during;
    {
      const TIniFile ini(TScheduleForm::ListFile().toStdString());
      EXPECT_FALSE(ini.ValueExists("Nightly", "Last Backup")) << "a task that waits counts as run";
    }

    // The work has ended, or its window is closed: the task runs once.
    EXPECT_FALSE(main.TaskHold().Holds());
    const QString finished = c.burn.isVisible() ? d.Log() : QString();
    const std::string compilation = SerializeTaskNode(main.Editor().Save());
    schedule.Timer1Timer();
    ASSERT_TRUE(d.WaitForFinish()) << d.Log().toStdString();
    EXPECT_EQ(main.Operation, "Schedule");
    EXPECT_TRUE(d.Log().contains("Write/Burn CD(DVD) Process done") && !d.Log().contains("with error"))
        << d.Log().toStdString();
    if (!finished.isEmpty()) {
      EXPECT_TRUE(d.Log().startsWith(finished)) << d.Log().toStdString();
      EXPECT_TRUE(d.Log().contains("A backup task starts here")) << d.Log().toStdString();
    }
    EXPECT_EQ(SerializeTaskNode(main.Editor().Save()), compilation);
    const std::string log = isotest::ReadAll(TScheduleForm::LogFile().toStdString());
    const std::string start = "Start backup task:" + task.TaskFile + " ";
    EXPECT_NE(log.find(start), std::string::npos) << log;
    EXPECT_EQ(log.find(start), log.rfind(start)) << log;
    EXPECT_EQ(log.find(wait), log.rfind(wait)) << log;
    EXPECT_EQ(SessionTree(rig, 'F', 1, Path("read-task")), apptest::HostTree(Path("backup")));
    if (TEraseForm* erase = EraseForm(); erase->isVisible()) apptest::Press(erase->btnCancel);
    main.Modified = false;
  }
}

// A task falls due while a window looks at the disc of a drive still
// becoming ready, outside any work: that look waits for the drive and
// serves the program's events meanwhile, so a timer pass comes inside it.
// The task does not start there (its burn would meet the wait and start
// nothing): it waits, and the log says for what. A scheduled burn its
// dialog refuses in such a wait gives that refusal's own reason. Once the
// wait has ended the next pass runs the task, once, and it writes its disc.
TEST_F(ScheduleWindow, ATaskDueInAServedWaitForADriveWaitsAndRunsOnceItEnds) {
  Write("backup/data.txt", "backup");
  apptest::DialogRig d({{'E', VirtualMedium::CdR}}, "[Schedule]\r\nRecord Log=1\r\n", true);
  WindowRig& rig = d.rig;
  TForm1& main = *rig.form;
  TScheduleForm& schedule = *d.schedule;
  rig.clock.Set(LocalTime(2026, 12, 20, 12, 0, 0));
  const TScheduleTask task = StoreBackupTask(schedule, rig, QPath("backup"), "Nightly", "11:00");
  TQCDBurner& r = main.qcdb();
  r.SetDeviceID(main.cbDrives->Text().toStdString());
  VirtualRecorder& drive = *rig.recorders.at('E');
  drive.AddFault(burntest::BecomingReady(0x51, 3));
  int passes = 0;
  TTaskHold held;
  QString refusal;
  rig.hooks.at('E')->before = [&](const ScsiCommand& command) {
    if (command.opcode() != 0x51 || passes > 0) return;
    QTimer::singleShot(0, &schedule, [&] {
      ++passes;
      held = main.TaskHold();
      schedule.Timer1Timer();
      TScheduleOptions hidden = schedule.ReadOptions();
      hidden.ShowBurningWindow = false;
      refusal = schedule.StartScheduledBurn(hidden);
    });
  };
  EXPECT_EQ(r.ReadDiscInfoWhenReady(), TDriveWaitResult::Done);
  rig.hooks.at('E')->before = nullptr;
  ASSERT_EQ(passes, 1) << "no pass came inside the wait";
  EXPECT_FALSE(main.WaitingForDrive());
  EXPECT_EQ(held, TTaskHold::DriveWait());
  EXPECT_EQ(refusal.toStdString(),
            "Another window of the program waits for its drive to become ready: the burn did not start.");
  EXPECT_EQ(schedule.WaitingTasks().size(), 1u);
  std::string log = isotest::ReadAll(TScheduleForm::LogFile().toStdString());
  EXPECT_EQ(CountOf(log, "Backup task waits for a window's wait for its drive to become ready to end:" +
                             task.TaskFile + " "),
            1)
      << log;
  EXPECT_EQ(CountOf(log, "Start backup task:"), 0) << log;
  EXPECT_EQ(log.find("not written"), std::string::npos) << log;
  EXPECT_TRUE(drive.Summary().tracks.empty());

  schedule.Timer1Timer();
  ASSERT_TRUE(d.WaitForFinish()) << d.Log().toStdString();
  log = isotest::ReadAll(TScheduleForm::LogFile().toStdString());
  EXPECT_EQ(CountOf(log, "Start backup task:" + task.TaskFile + " "), 1) << log;
  EXPECT_EQ(CountOf(log, "Backup task done "), 1) << log;
  EXPECT_EQ(log.find("not written"), std::string::npos) << log;
  EXPECT_EQ(drive.Summary().sessions, 1u);
  schedule.Timer1Timer();
  EXPECT_EQ(CountOf(isotest::ReadAll(TScheduleForm::LogFile().toStdString()), "Start backup task:"), 1);
  main.Modified = false;
}

}  // namespace
