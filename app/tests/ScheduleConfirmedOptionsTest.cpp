// A backup task runs on the options the user confirmed, whatever the open
// options window shows and has not confirmed.

#include "app/tests/ScheduleRig.h"

namespace {

namespace fs = std::filesystem;
using namespace scheduletest;

// The user has the options window open and has changed a box there, not
// confirmed by OK, when a task starts: by the timer with the burn window
// hidden or shown, by Run, or by the timer of a program started with
// -Schedule that waits in the tray. Each option a task reads from its start
// to its end is changed so: the task and what follows its end act on the
// confirmed value (the drive written, the disc closed or not, Test Write,
// the question, the log, Import Session, the sound at its end, and neither
// the program's exit nor the computer's power-off after it), and the disc
// read back says so; the open window still shows the user's change, for OK
// or Cancel to decide.
TEST_F(ScheduleWindow, ATaskRunsWithTheConfirmedOptionsNotTheOpenWindowsChanges) {
  Write("backup/data.txt", "the nightly backup");
  Write("earlier/old.txt", "an earlier session");
  enum class Start { Timer, Run, ScheduleStart };
  const std::string shown = "[Schedule]\r\nDiplay Window=1\r\nHide Window=0\r\n";
  const struct {
    const char* what;
    std::string ini;
    Start start;
    std::function<void(TOptionForm&, WindowRig&)> change;
    std::function<bool(TOptionForm&)> still_shown;
    const char* disc_status;  // E's disc after the run
    bool asked;               // the start question came
    bool earlier_session;     // E holds a session before the task's
  } rows[] = {
      {"Close Disc unticked, window hidden, the timer", "[Burning]\r\nCloseDisc=1\r\n", Start::Timer,
       [](TOptionForm& o, WindowRig&) { o.cCloseDisc->SetChecked(false); },
       [](TOptionForm& o) { return !o.cCloseDisc->Checked(); }, "complete", false, false},
      {"Close Disc unticked, window shown, Run", "[Burning]\r\nCloseDisc=1\r\n" + shown, Start::Run,
       [](TOptionForm& o, WindowRig&) { o.cCloseDisc->SetChecked(false); },
       [](TOptionForm& o) { return !o.cCloseDisc->Checked(); }, "complete", false, false},
      {"Close Disc ticked, window hidden, the timer", "[Burning]\r\nCloseDisc=0\r\n", Start::Timer,
       [](TOptionForm& o, WindowRig&) { o.cCloseDisc->SetChecked(true); },
       [](TOptionForm& o) { return o.cCloseDisc->Checked(); }, "appendable", false, false},
      {"Close Disc ticked, -Schedule", "[Burning]\r\nCloseDisc=0\r\n", Start::ScheduleStart,
       [](TOptionForm& o, WindowRig&) { o.cCloseDisc->SetChecked(true); },
       [](TOptionForm& o) { return o.cCloseDisc->Checked(); }, "appendable", false, false},
      {"Test Write ticked, window hidden, the timer", "[Burning]\r\nTestWrite=0\r\nCloseDisc=1\r\n",
       Start::Timer, [](TOptionForm& o, WindowRig&) { o.cTestWrite->SetChecked(true); },
       [](TOptionForm& o) { return o.cTestWrite->Checked(); }, "complete", false, false},
      {"Test Write ticked, window shown, the timer", "[Burning]\r\nTestWrite=0\r\nCloseDisc=1\r\n" + shown,
       Start::Timer, [](TOptionForm& o, WindowRig&) { o.cTestWrite->SetChecked(true); },
       [](TOptionForm& o) { return o.cTestWrite->Checked(); }, "complete", false, false},
      {"another drive chosen, the timer", "[Burning]\r\nCloseDisc=1\r\n", Start::Timer,
       [](TOptionForm& o, WindowRig& rig) {
         o.cmbDrive->SetItemIndex(o.cmbDrive->Items()->IndexOf(DriveIdOf(rig.form->qcdb(), 'F')));
       },
       [](TOptionForm& o) { return o.cmbDrive->Text().contains("F:"); }, "complete", false, false},
      {"another drive chosen, Run", "[Burning]\r\nCloseDisc=1\r\n", Start::Run,
       [](TOptionForm& o, WindowRig& rig) {
         o.cmbDrive->SetItemIndex(o.cmbDrive->Items()->IndexOf(DriveIdOf(rig.form->qcdb(), 'F')));
       },
       [](TOptionForm& o) { return o.cmbDrive->Text().contains("F:"); }, "complete", false, false},
      {"Inform ticked, the timer", "[Burning]\r\nCloseDisc=1\r\n[Schedule]\r\nInform_Task Done=0\r\n",
       Start::Timer, [](TOptionForm& o, WindowRig&) { o.chkInform->SetChecked(true); },
       [](TOptionForm& o) { return o.chkInform->Checked(); }, "complete", false, false},
      {"Inform unticked, the timer", "[Burning]\r\nCloseDisc=1\r\n[Schedule]\r\nInform_Task Done=1\r\n",
       Start::Timer, [](TOptionForm& o, WindowRig&) { o.chkInform->SetChecked(false); },
       [](TOptionForm& o) { return !o.chkInform->Checked(); }, "complete", true, false},
      {"Record Log unticked, the timer", "[Burning]\r\nCloseDisc=1\r\n[Schedule]\r\nRecord Log=1\r\n",
       Start::Timer, [](TOptionForm& o, WindowRig&) { o.chkLog->SetChecked(false); },
       [](TOptionForm& o) { return !o.chkLog->Checked(); }, "complete", false, false},
      {"Exit ticked, window hidden, the timer", "[Burning]\r\nCloseDisc=1\r\n", Start::Timer,
       [](TOptionForm& o, WindowRig&) { o.chkExit->SetChecked(true); },
       [](TOptionForm& o) { return o.chkExit->Checked(); }, "complete", false, false},
      {"Exit ticked, window shown, the timer", "[Burning]\r\nCloseDisc=1\r\n" + shown, Start::Timer,
       [](TOptionForm& o, WindowRig&) { o.chkExit->SetChecked(true); },
       [](TOptionForm& o) { return o.chkExit->Checked(); }, "complete", false, false},
      {"Exit ticked, Run", "[Burning]\r\nCloseDisc=1\r\n", Start::Run,
       [](TOptionForm& o, WindowRig&) { o.chkExit->SetChecked(true); },
       [](TOptionForm& o) { return o.chkExit->Checked(); }, "complete", false, false},
      {"Exit ticked, -Schedule", "[Burning]\r\nCloseDisc=1\r\n", Start::ScheduleStart,
       [](TOptionForm& o, WindowRig&) { o.chkExit->SetChecked(true); },
       [](TOptionForm& o) { return o.chkExit->Checked(); }, "complete", false, false},
      {"Close Computer ticked, window hidden, the timer", "[Burning]\r\nCloseDisc=1\r\n", Start::Timer,
       [](TOptionForm& o, WindowRig&) { o.chkClose->SetChecked(true); },
       [](TOptionForm& o) { return o.chkClose->Checked(); }, "complete", false, false},
      {"Close Computer ticked, window shown, -Schedule", "[Burning]\r\nCloseDisc=1\r\n" + shown,
       Start::ScheduleStart, [](TOptionForm& o, WindowRig&) { o.chkClose->SetChecked(true); },
       [](TOptionForm& o) { return o.chkClose->Checked(); }, "complete", false, false},
      {"the end's sound made a custom file, the timer", "[Burning]\r\nCloseDisc=1\r\n", Start::Timer,
       [this](TOptionForm& o, WindowRig&) {
         o.rdbCSD->SetChecked(true);
         o.edtCSD->SetText(QString::fromStdString(Path("done.wav")));
       },
       [](TOptionForm& o) { return o.rdbCSD->Checked(); }, "complete", false, false},
      {"the end's sound made a custom file, Run", "[Burning]\r\nCloseDisc=1\r\n", Start::Run,
       [this](TOptionForm& o, WindowRig&) {
         o.rdbCSD->SetChecked(true);
         o.edtCSD->SetText(QString::fromStdString(Path("done.wav")));
       },
       [](TOptionForm& o) { return o.rdbCSD->Checked(); }, "complete", false, false},
      {"Import Session ticked, the timer", "[Burning]\r\nCloseDisc=0\r\nImportSession=0\r\n", Start::Timer,
       [](TOptionForm& o, WindowRig&) {
         o.cImportSession->SetChecked(true);
         o.eSession->SetText("-1");
       },
       [](TOptionForm& o) { return o.cImportSession->Checked(); }, "appendable", false, true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    apptest::DialogRig d({{'E', VirtualMedium::CdR}, {'F', VirtualMedium::CdR}},
                         "[General]\r\nAuto Eject_Burn Erase Done=0\r\n" + row.ini, true);
    WindowRig& rig = d.rig;
    TScheduleForm& schedule = *d.schedule;
    TOptionForm& options = *d.options;
    // The schedule's drive as the user confirmed it: E.
    options.cmbDrive->SetItemIndex(options.cmbDrive->Items()->IndexOf(DriveIdOf(rig.form->qcdb(), 'E')));
    if (row.earlier_session) d.BurnSession('E', QPath("earlier"), false);
    rig.clock.Set(LocalTime(2026, 12, 20, 12, 0, 0));
    const TScheduleTask task = StoreBackupTask(schedule, rig, QPath("backup"), "Nightly", "11:00");
    const std::string ini_before = d.Read("Option.ini").toStdString();
    struct CommandLine {
      explicit CommandLine(bool schedule) {
        if (schedule) TStartForm::SetCommandLine({"-Schedule"});
      }
      ~CommandLine() { TStartForm::SetCommandLine({}); }
    } command_line(row.start == Start::ScheduleStart);
    if (row.start == Start::ScheduleStart) {
      rig.start->WaitInTrayIfScheduled();
      ASSERT_TRUE(rig.start->TrayIcon->Active());
    }
    // The user opens the options and changes a box, and has not pressed OK.
    options.ShowFromMain();
    row.change(options, rig);
    const std::size_t boxes = rig.dialogs.Calls().size();
    const std::size_t sounds = rig.sounds.calls.size();
    if (row.asked) rig.dialogs.AnswerMessage(mrOk);  // the start question
    if (row.start == Start::Run) {
      rig.dialogs.AnswerMessage(mrOk);  // Run's end
      schedule.ltvTask->SetSelected(schedule.ltvTask->Items()->Item(0));
      schedule.btnRunClick();
    } else {
      schedule.Timer1Timer();
    }
    ASSERT_TRUE(d.WaitForFinish()) << d.Log().toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return rig.dialogs.Leftover() == 0; }, kPatienceMs))
        << "a box not asked";
    int questions = 0;
    for (std::size_t i = boxes; i < rig.dialogs.Calls().size(); ++i)
      if (rig.dialogs.Calls()[i].message.text.contains("is going to start.")) ++questions;
    EXPECT_EQ(questions, row.asked ? 1 : 0);
    const std::string log = fs::exists(TScheduleForm::LogFile().toStdString())
                                ? isotest::ReadAll(TScheduleForm::LogFile().toStdString())
                                : std::string();
    EXPECT_EQ(CountOf(log, "Start backup task:" + task.TaskFile + " "), 1) << log;
    EXPECT_EQ(CountOf(log, "Backup task done "), 1) << log << d.Log().toStdString();
    // What follows the task's end: the program goes on, the computer stays
    // on, and the end's sound is the confirmed one (the default beep).
    EXPECT_FALSE(ProgramEnding()) << "the task's end ended the program";
    EXPECT_EQ(rig.power.requests, 0) << "the task's end switched the computer off";
    for (std::size_t i = sounds; i < rig.sounds.calls.size(); ++i)
      EXPECT_FALSE(rig.sounds.calls[i].startsWith("play ")) << rig.sounds.calls[i].toStdString();
    // Written on E, as confirmed, and closed or not as confirmed; an
    // earlier session is not imported.
    const unsigned session = row.earlier_session ? 2 : 1;
    const VirtualDiscSummary e = rig.recorders.at('E')->Summary();
    EXPECT_EQ(e.sessions, session);
    EXPECT_EQ(e.status, row.disc_status);
    EXPECT_EQ(rig.recorders.at('F')->Summary().sessions, 0u);
    EXPECT_EQ(SessionTree(rig, 'E', session, Path("read")), apptest::HostTree(Path("backup")));
    fs::remove_all(Path("read"));
    // The open window still shows what the user changed; nothing was saved.
    EXPECT_TRUE(options.isVisible());
    EXPECT_TRUE(row.still_shown(options));
    EXPECT_EQ(d.Read("Option.ini").toStdString(), ini_before);
    options.btnCancelClick();
    EXPECT_FALSE(row.still_shown(options)) << "Cancel kept the change";
    ForgetProgramEndForTests();
    rig.form->Modified = false;
  }
}

// The user unticks Joliet File System and Close Disc in the options and
// presses OK, and a box of OK's own stands (a session number of 0 to
// import): a task that falls due then takes every option from before that
// OK, the recorder's too. Its disc is closed and holds its Joliet tree;
// once the box is answered OK puts the new values in force and writes them.
TEST_F(ScheduleWindow, ATaskDueWhileABoxOfTheOptionsOkStandsTakesTheOptionsOfBefore) {
  Write("backup/data.txt", "the nightly backup");
  apptest::DialogRig d({{'E', VirtualMedium::CdR}},
                       "[General]\r\nAuto Eject_Burn Erase Done=0\r\n[Burning]\r\nCloseDisc=1\r\nJolietFS=1\r\n", true);
  WindowRig& rig = d.rig;
  TOptionForm& options = *d.options;
  rig.clock.Set(LocalTime(2026, 12, 20, 12, 0, 0));
  StoreBackupTask(*d.schedule, rig, QPath("backup"), "Nightly", "11:00");
  options.ShowFromMain();
  options.cJoliet->SetChecked(false);
  options.cCloseDisc->SetChecked(false);
  options.cImportSession->SetChecked(true);
  options.eSession->SetText("0");
  bool stood = false, joliet_meanwhile = false;
  rig.dialogs.OnMessage = [&](const MessageRequest& box) {
    if (!box.text.contains("Zero means not to import")) return;
    stood = true;
    joliet_meanwhile = rig.form->qcdb().JolietFileSystem();
    d.schedule->Timer1Timer();
    ASSERT_TRUE(d.WaitForFinish()) << d.Log().toStdString();
  };
  rig.dialogs.AnswerMessage(mrOk);  // OK's box
  options.btnOKClick();
  rig.dialogs.OnMessage = nullptr;
  ASSERT_TRUE(stood);
  EXPECT_TRUE(joliet_meanwhile) << "OK put a value in force before its box was answered";
  const std::string log = isotest::ReadAll(TScheduleForm::LogFile().toStdString());
  EXPECT_EQ(CountOf(log, "Backup task done "), 1) << log << d.Log().toStdString();
  EXPECT_EQ(rig.recorders.at('E')->Summary().status, "complete");
  const std::string image = isotest::ReadAll(rig.Disc('E', Path("disc.iso")));
  EXPECT_NE(isotest::JolietPlacesOf(image, 0).descriptor, 0u) << "the task's disc has no Joliet tree";
  EXPECT_FALSE(rig.form->qcdb().JolietFileSystem());
  EXPECT_TRUE(d.Read("Option.ini").contains("JolietFS=0\r\n")) << d.Read("Option.ini").toStdString();
  rig.form->Modified = false;
}

}  // namespace
