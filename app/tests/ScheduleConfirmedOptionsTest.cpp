// A backup task runs on the options the user confirmed, whatever the open
// options window shows and has not confirmed.

#include "app/tests/ScheduleRig.h"

namespace {

namespace fs = std::filesystem;
using namespace scheduletest;

// The user has the options window open and has changed a box there, not
// confirmed by OK, when a task starts: by the timer or by Run, with the
// burn window hidden or shown. The task runs with the confirmed options,
// and the disc read back says so; the open window still shows the user's
// change, for OK or Cancel to decide.
TEST_F(ScheduleWindow, ATaskRunsWithTheConfirmedOptionsNotTheOpenWindowsChanges) {
  Write("backup/data.txt", "the nightly backup");
  enum class Start { Timer, Run };
  const struct {
    const char* what;
    std::string ini;
    Start start;
    std::function<void(TOptionForm&, WindowRig&)> change;
    std::function<bool(TOptionForm&)> still_shown;
    const char* disc_status;  // E's disc after the run
    bool asked;               // the start question came
    bool on_f;                // the task burned on F
  } rows[] = {
      {"Close Disc unticked, window hidden, the timer", "[Burning]\r\nCloseDisc=1\r\n", Start::Timer,
       [](TOptionForm& o, WindowRig&) { o.cCloseDisc->SetChecked(false); },
       [](TOptionForm& o) { return !o.cCloseDisc->Checked(); }, "complete", false, false},
      {"Close Disc unticked, window shown, Run",
       "[Burning]\r\nCloseDisc=1\r\n[Schedule]\r\nDiplay Window=1\r\nHide Window=0\r\n", Start::Run,
       [](TOptionForm& o, WindowRig&) { o.cCloseDisc->SetChecked(false); },
       [](TOptionForm& o) { return !o.cCloseDisc->Checked(); }, "complete", false, false},
      {"Close Disc ticked, window hidden, the timer", "[Burning]\r\nCloseDisc=0\r\n", Start::Timer,
       [](TOptionForm& o, WindowRig&) { o.cCloseDisc->SetChecked(true); },
       [](TOptionForm& o) { return o.cCloseDisc->Checked(); }, "appendable", false, false},
      {"Test Write ticked, window hidden, the timer", "[Burning]\r\nTestWrite=0\r\nCloseDisc=1\r\n",
       Start::Timer, [](TOptionForm& o, WindowRig&) { o.cTestWrite->SetChecked(true); },
       [](TOptionForm& o) { return o.cTestWrite->Checked(); }, "complete", false, false},
      {"Test Write ticked, window shown, the timer",
       "[Burning]\r\nTestWrite=0\r\nCloseDisc=1\r\n[Schedule]\r\nDiplay Window=1\r\nHide Window=0\r\n",
       Start::Timer, [](TOptionForm& o, WindowRig&) { o.cTestWrite->SetChecked(true); },
       [](TOptionForm& o) { return o.cTestWrite->Checked(); }, "complete", false, false},
      {"another drive chosen, the timer", "[Burning]\r\nCloseDisc=1\r\n", Start::Timer,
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
    rig.clock.Set(LocalTime(2026, 12, 20, 12, 0, 0));
    const TScheduleTask task = StoreBackupTask(schedule, rig, QPath("backup"), "Nightly", "11:00");
    const std::string ini_before = d.Read("Option.ini").toStdString();
    // The user opens the options and changes a box, and has not pressed OK.
    options.ShowFromMain();
    row.change(options, rig);
    const std::size_t boxes = rig.dialogs.Calls().size();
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
    // Written on E, as confirmed, and closed or not as confirmed.
    const VirtualDiscSummary e = rig.recorders.at('E')->Summary();
    EXPECT_EQ(e.sessions, 1u);
    EXPECT_EQ(e.status, row.disc_status);
    EXPECT_EQ(rig.recorders.at('F')->Summary().sessions, 0u);
    EXPECT_EQ(SessionTree(rig, 'E', 1, Path("read")), apptest::HostTree(Path("backup")));
    fs::remove_all(Path("read"));
    // The open window still shows what the user changed; nothing was saved.
    EXPECT_TRUE(options.isVisible());
    EXPECT_TRUE(row.still_shown(options));
    EXPECT_EQ(d.Read("Option.ini").toStdString(), ini_before);
    options.btnCancelClick();
    EXPECT_FALSE(row.still_shown(options)) << "Cancel kept the change";
    rig.form->Modified = false;
  }
}

}  // namespace
