// The program's end (a signal, a quit) meeting what waits: a burn's wait
// for a drive not ready stops at its next pause, a schedule pass after the
// end does nothing, and a quit question whose words no longer hold is
// taken down while it stands. Each on the program's own clock or state, so
// that no timing of the machine decides it.

#include <QDialog>
#include <QDir>
#include <QTimer>
#include <csignal>
#include <fstream>
#include <optional>
#include <string>
#include <utility>

#include "app/ProgramEnd.h"
#include "app/TaskFile.h"
#include "app/schedule.h"
#include "app/scheduleTasks.h"
#include "app/tests/DialogRig.h"
#include "app/tests/WindowRig.h"
#include "platform/core/Clock.h"
#include "platform/core/DateTime.h"
#include "platform/core/IniFile.h"
#include "platform/gui/EndRequests.h"
#include "platform/gui/MessageWindow.h"
#include "platform/gui/testmain/Patience.h"
#include "platform/gui/testmain/StderrOf.h"
#include "recorder/tests/IsoTestSupport.h"

namespace {

using apptest::DialogRig;

class EndWhileWorkWaits : public apptest::ScratchFolderTest {
 protected:
  // The burn dialog open on a new compilation of the scratch folder
  // "user", which counts as saved.
  void OpenBurnOfUserFolder(DialogRig& d) {
    TForm1& main = *d.rig.form;
    main.Modified = false;
    main.btnNewClick();
    d.rig.AddFromExplorer(QPath("user"));
    main.Modified = false;
    d.rig.PressBurn();
  }
};

// A signal that comes while Start waits for a drive not ready ends the wait
// at the pause it comes in: the drive is asked nothing more, no time of the
// wait's own limit (30 s on the program's clock) goes by after it, and the
// log does not say the drive failed to answer but that the program is
// ending. The burn writes nothing, and the end's line on stderr says the
// burn waited for its drive and was stopped there.
TEST_F(EndWhileWorkWaits, ASignalInTheBurnsWaitForTheDriveEndsTheWaitAtItsPause) {
  Write("user/a.txt", "never written\n");
  DialogRig d({{'E', VirtualMedium::CdR}});
  apptest::WindowRig& rig = d.rig;
  TForm1& main = *rig.form;
  OpenBurnOfUserFolder(d);
  // From the Start on, once the dialog has looked at the disc.
  rig.recorders.at('E')->AddFault(burntest::BecomingReady(0x51));
  int looks = 0, looks_at_signal = 0;
  Clock::TimePoint signal_at{}, last_look_at{};
  // The signal comes as the program's loop hands it on (WatchEndRequests):
  // an event taken in the wait's pause after the third look.
  rig.hooks.at('E')->before = [&](const ScsiCommand& command) {
    if (command.opcode() != 0x51) return;
    last_look_at = TheClock().Now();
    if (++looks != 3) return;
    QTimer::singleShot(0, qApp, [&] {
      looks_at_signal = looks;
      signal_at = TheClock().Now();
      EndAsked({TEndCause::Signal, SIGTERM});
    });
  };
  apptest::Press(d.burn->btnStartBurn);
  rig.hooks.at('E')->before = nullptr;

  ASSERT_EQ(looks_at_signal, 3) << "the signal never came in the wait: " << d.Log().toStdString();
  EXPECT_EQ(looks, looks_at_signal) << "the drive was asked again after the signal";
  EXPECT_LE(last_look_at, signal_at);
  EXPECT_FALSE(main.WaitingForDrive());
  EXPECT_FALSE(d.Log().contains("THE DRIVE DID NOT SAY")) << d.Log().toStdString();
  EXPECT_TRUE(d.Log().contains(
      " THE PROGRAM IS ENDING: the wait for the drive was stopped, and nothing was written."))
      << d.Log().toStdString();
  EXPECT_EQ(rig.recorders.at('E')->Summary().status, "blank");
  EXPECT_EQ(
      StderrOf([] { StopWorkAtEnd(); }).toStdString(),
      "burner: the program was ended by a signal while the data burn ran on drive E:. It waited for the "
      "drive to become ready and was stopped there: nothing was written to the disc.\n");
}

// The end comes while the drive holds one of the burn's commands (it takes
// seconds over it), before the first write, with no wait for the drive: it
// is taken once the drive has answered, in the pause before the first
// write, and the burn writes nothing. Its words (the log's, the line on
// stderr) say the burn was stopped before its first write, and, for a
// signal, whose moment is known, that
// the drive held a command then; the quit question put in that pause says
// the burn is about to begin. No words say the burn waited for its drive
// to become ready.
TEST_F(EndWhileWorkWaits, AnEndWhileTheDriveHoldsACommandIsSaidToHaveComeThen) {
  Write("user/a.txt", "never written\n");
  const struct {
    const char* how;
    bool signal;
    const char* line;
  } cases[] = {
      {"SIGTERM", true,
       "burner: the program was ended by a signal while the data burn ran on drive E:. It was stopped before "
       "its first write: the end came while the drive held a command, and was taken once the drive had "
       "answered it; nothing was written to the disc.\n"},
      {"the tray's Exit", false,
       "burner: the program was quit by the user while the data burn ran on drive E:. It was stopped before "
       "its first write: nothing was written to the disc.\n"},
  };
  CatchEndSignals();
  WatchEndRequests(EndAsked);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    DialogRig d({{'E', VirtualMedium::CdR}});
    apptest::WindowRig& rig = d.rig;
    TForm1& main = *rig.form;
    OpenBurnOfUserFolder(d);
    // From the Start on: the drive takes 3 s over its next look at the disc.
    VirtualFault hold;
    hold.kind = VirtualFault::Kind::Hold;
    hold.opcode = 0x51;
    hold.ms = 3000;
    rig.recorders.at('E')->AddFault(hold);
    bool held = false;
    QString question;
    rig.hooks.at('E')->before = [&](const ScsiCommand& command) {
      if (command.opcode() != 0x51 || std::exchange(held, true)) return;
      if (c.signal) {
        ::raise(SIGTERM);
        return;
      }
      // The tray's Exit, clicked meanwhile, is taken where the signal is.
      QTimer::singleShot(0, qApp, [&] {
        rig.dialogs.OnMessage = [&](const MessageRequest& box) { question = box.text; };
        rig.dialogs.AnswerMessage(mrYes);
        if (ConfirmEnd(TQuitWay::TrayExit)) Application().Terminate();
      });
    };
    apptest::Press(d.burn->btnStartBurn);
    rig.hooks.at('E')->before = nullptr;
    rig.dialogs.OnMessage = nullptr;

    ASSERT_TRUE(held) << d.Log().toStdString();
    ASSERT_TRUE(ProgramEnding()) << d.Log().toStdString();
    EXPECT_TRUE(d.Log().contains(" THE BURN WAS STOPPED BEFORE ITS FIRST WRITE: NOTHING WAS WRITTEN"))
        << d.Log().toStdString();
    EXPECT_FALSE(d.Log().contains("WAIT FOR THE DRIVE", Qt::CaseInsensitive)) << d.Log().toStdString();
    EXPECT_FALSE(main.WaitingForDrive());
    EXPECT_EQ(rig.recorders.at('E')->Summary().status, "blank");
    if (!c.signal) {
      EXPECT_TRUE(
          question.startsWith("A data burn is about to begin on drive E:; nothing has been written yet.\n\n"
                              "If you quit now, it is stopped as its Abort stops it: it stops before it "
                              "begins, and nothing is written to the disc."))
          << question.toStdString();
    }
    const QString said = StderrOf([] { StopWorkAtEnd(); });
    EXPECT_EQ(said.toStdString(), c.line);
    EXPECT_FALSE(said.contains("become ready")) << said.toStdString();
  }
}

// Once the end has begun, a pass of the schedule's timer (one already
// queued when the signal came) does nothing at all: a task that would
// wait for running work is not noted as waiting, a task whose list entry
// is damaged is not reported in a box, and a due task does not begin.
TEST_F(EndWhileWorkWaits, AScheduleTimerPassAfterTheEndHasBegunDoesNothing) {
  Write("backup/data.txt", "nightly backup");
  DialogRig d({{'E', VirtualMedium::CdR}}, "", true);
  apptest::WindowRig& rig = d.rig;
  TForm1& main = *rig.form;
  TScheduleForm& schedule = *d.schedule;
  int burns = 0;
  schedule.StartScheduledBurn = [&](const TScheduleOptions&) {
    ++burns;
    return QString();
  };
  main.Modified = false;
  main.btnNewClick();
  rig.AddFromExplorer(QPath("backup"));
  QDir().mkpath(TScheduleForm::ScheduleFolder());
  for (const std::string name : {"Nightly", "Damaged"}) {
    TScheduleTask task;
    task.Name = name;
    task.BeginDate = task.EndDate = Date();
    task.TaskFile = TScheduleForm::TaskFilePath(QString::fromStdString(name), kDataTaskType).toStdString();
    std::ofstream(task.TaskFile, std::ios::binary) << SerializeTaskNode(main.Editor().Save()) << "\r\n";
    schedule.StoreTask(task);
  }
  main.Modified = false;
  {
    TIniFile ini(TScheduleForm::ListFile().toStdString());
    ini.WriteString("Damaged", "Begin Date", "not a date");
  }
  schedule.LoadList();
  ASSERT_EQ(schedule.Tasks().size(), 2u);
  ASSERT_FALSE(schedule.Tasks()[1].Problem.empty());
  const std::string log_before = isotest::ReadAll(TScheduleForm::LogFile().toStdString());
  const std::size_t boxes_before = rig.dialogs.Calls().size();

  EndAsked({TEndCause::Signal, SIGTERM});
  std::optional<TForm1::TWorkScope> work;
  for (const bool working : {true, false}) {
    SCOPED_TRACE(working ? "while a data burn runs" : "with nothing running");
    if (working) work.emplace(&main, TRunningWork::DataBurn);
    schedule.Timer1Timer();
    work.reset();
    EXPECT_EQ(rig.dialogs.Calls().size(), boxes_before) << "a box came after the end had begun";
    EXPECT_EQ(isotest::ReadAll(TScheduleForm::LogFile().toStdString()), log_before);
    EXPECT_TRUE(schedule.WaitingTasks().empty());
    EXPECT_EQ(burns, 0);
    EXPECT_FALSE(schedule.Timer1->Enabled());
  }
}

// The quit question stands while the work moves on under it: once its
// words no longer say what runs (the session's close ended), it is taken
// down where it stands, without an answer from anybody, and the program
// ends as a quit with nothing running does. The box here is a modal
// dialog of the test's own, standing as the real one does; a question
// left up with its outdated words stands until the test gives up on it.
TEST_F(EndWhileWorkWaits, AQuitQuestionWhoseWordsNoLongerHoldIsTakenDownWhereItStands) {
  DialogRig d({{'E', VirtualMedium::CdR}});
  TForm1& main = *d.rig.form;
  main.qcdb().SetDeviceID(main.qcdb().Devices.front());
  std::optional<TForm1::TWorkScope> work;
  work.emplace(&main, TRunningWork::CloseSession);
  d.burn->Show();
  int asked = 0;
  bool taken_down = false, gave_up = false;
  // The question as the real dialogs put it up: the watch takes down that
  // box, found by its words, and no other.
  d.rig.dialogs.OnMessage = [&](const MessageRequest& question) {
    if (++asked != 1) return;
    TMessageWindow box(question, nullptr);
    box.setModal(true);
    QTimer::singleShot(0, &box, [&] { work.reset(); });
    QTimer::singleShot(kPatienceMs, &box, [&] {
      gave_up = true;
      box.accept();
    });
    box.exec();
    taken_down = !gave_up && !box.isVisible();
  };
  // The answer the box would give (a Yes to words that no longer hold).
  d.rig.dialogs.AnswerMessage(mrYes);
  EXPECT_TRUE(ConfirmEnd(TQuitWay::TrayExit));
  d.rig.dialogs.OnMessage = nullptr;
  EXPECT_FALSE(gave_up) << "the quit question stood on with words that no longer held";
  EXPECT_TRUE(taken_down);
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(ProgramEnding());
  ForgetProgramEndForTests();
}

}  // namespace
