// A work that waits for its drive serves the program's events, so that its
// windows paint and its Abort and the program's end act at once. Nothing
// else may reach the recorder meanwhile: the user's clicks and keys in the
// other windows are dropped, the work keeps its drive and the settings it
// started with, and an Abort or an end that comes before the first write
// (also while a command held the program) leaves the disc as it was.

#include <QApplication>
#include <QTimer>
#include <algorithm>
#include <csignal>
#include <functional>
#include <optional>

#include "app/Erase.h"
#include "app/ProgramEnd.h"
#include "app/SessionTree.h"
#include "app/Sessions.h"
#include "app/tests/DialogRig.h"
#include "effects/QRXShapeButton.h"
#include "platform/gui/Application.h"
#include "platform/gui/Dialogs.h"
#include "platform/gui/EndRequests.h"
#include "platform/gui/Grids.h"
#include "platform/gui/MessageWindow.h"

namespace {

using apptest::DialogRig;
using apptest::DriveIdOf;
using apptest::Press;
using burntest::BecomingReady;

void ClickOn(QWidget* widget) { QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center()); }

class DriveWait : public apptest::ScratchFolderTest {};

// Burns host folder `folder` to E through the burn dialog, F's command log
// cleared at the Start. `before_start` runs once the dialog is up; E then
// answers "becoming ready" to the Start's first looks at the disc, and
// `in_the_wait` runs in the pause after the third. Returns how many looks
// the burn took while E was not ready.
int BurnToEWhileItWaits(DialogRig& d, const QString& folder, const std::function<void()>& before_start,
                        const std::function<void()>& in_the_wait) {
  TForm1& main = *d.rig.form;
  main.Modified = false;
  main.btnNewClick();
  d.rig.AddFromExplorer(folder);
  VirtualRecorder& e = *d.rig.recorders.at('E');
  int looks = 0;
  d.rig.hooks.at('E')->before = [&](const ScsiCommand& command) {
    if (command.opcode() == 0x51 && !e.Faults().empty() && ++looks == 3)
      QTimer::singleShot(0, &main, in_the_wait);
  };
  d.rig.PressBurn();
  if (before_start) before_start();
  e.AddFault(BecomingReady(0x51, 6));
  d.rig.recorders.at('F')->ClearCommandLog();
  Press(d.burn->btnStartBurn);
  EXPECT_TRUE(d.WaitForFinish()) << d.Log().toStdString();
  d.rig.hooks.at('E')->before = nullptr;
  return looks;
}

// A data burn to E whose drive answers "becoming ready" to its first looks
// at the disc; while it waits, the user acts in another window, or a timer
// of the program's selects F. The burn then writes E alone, for real and
// closed as it started; F keeps what it held, the data window's drive list
// still shows E, and no box the user did not ask for comes up.
TEST_F(DriveWait, WhileABurnWaitsForItsDriveNoOtherWindowReachesTheRecorder) {
  Write("mine/file.txt", "burned while the user clicks elsewhere");
  const struct {
    const char* action;
    std::function<void(DialogRig&)> act;
  } rows[] = {
      {"the data window's drive list moved to F",
       [](DialogRig& d) {
         d.rig.form->cbDrives->setFocus();
         QTest::keyClick(d.rig.form->cbDrives, Qt::Key_Down);
       }},
      {"the data window's Eject", [](DialogRig& d) { ClickOn(d.rig.form->bEject); }},
      {"the data window's Burn",
       [](DialogRig& d) {
         ClickOn(d.rig.form->bBurn);
         // The waiting burn's window stays on the screen.
         EXPECT_TRUE(d.burn->isVisible() && d.burn->WindowState() != wsMinimized);
         EXPECT_TRUE(d.burn->gpbProgress->Visible());
       }},
      {"Options from the start page: Test Write on, Close Disc off, OK",
       [](DialogRig& d) {
         ClickOn(d.rig.start->btnOption);
         if (!d.options->isVisible()) return;
         ClickOn(d.options->cTestWrite);
         ClickOn(d.options->cCloseDisc);
         ClickOn(d.options->btnOK);
       }},
      {"Erase Disc from the start page, then its Erase",
       [](DialogRig& d) {
         ClickOn(d.rig.start->btnEraser);
         if (TEraseForm* erase = EraseForm(); erase->isVisible()) Press(erase->btnErase);
       }},
      // Not the user: something of the program's own that runs in the
      // pause (a timer) and selects a drive for itself.
      {"the recorder's drive set to F by a timer",
       [](DialogRig& d) {
         TQCDBurner& r = d.rig.form->qcdb();
         r.SetDeviceID(DriveIdOf(r, 'F').toStdString());
         ASSERT_EQ(r.GetDriveLetter(), 'F');
       }},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.action);
    DialogRig d({{'E', VirtualMedium::CdR}, {'F', VirtualMedium::CdRw}});
    TForm1& main = *d.rig.form;
    VirtualRecorder& e = *d.rig.recorders.at('E');
    VirtualRecorder& f = *d.rig.recorders.at('F');
    const int looks = BurnToEWhileItWaits(d, QPath("mine"), {}, [&] { row.act(d); });
    const QString log = d.Log();
    EXPECT_GE(looks, 3) << "the burn never waited";
    EXPECT_TRUE(log.contains("Write/Burn CD(DVD) Process done") && !log.contains("with error"))
        << log.toStdString();
    EXPECT_TRUE(log.contains("Disc Closed")) << log.toStdString();
    const VirtualDiscSummary written = e.Summary();
    EXPECT_EQ(written.status, "complete");
    EXPECT_EQ(written.tracks.size(), 1u);
    EXPECT_FALSE(burntest::WroteOrErased(f));
    EXPECT_EQ(f.Summary().status, "blank");
    EXPECT_FALSE(f.Summary().tray_open);
    EXPECT_FALSE(EraseForm()->isVisible());
    EXPECT_FALSE(d.options->isVisible());
    if (d.options->isVisible()) d.options->Close();
    EXPECT_EQ(main.cbDrives->Text().toStdString(), DriveIdOf(main.qcdb(), 'E').toStdString())
        << "the data window's drive list shows another drive than the one burned";
  }
}

// Keys in another window while a burn to E waits for its drive: arrows in
// the data window's drive list, the data window's shortcut for a new
// compilation, a mnemonic of the Options window. Each is dropped: the
// window shows what it showed, the recorder holds E at the key and after
// it, and the burn writes E alone.
TEST_F(DriveWait, KeysInAnotherWindowDuringABurnsWaitAreDropped) {
  Write("mine/file.txt", "burned while the user types elsewhere");
  const struct {
    const char* keys;
    // Readies the window the keys go to, once the burn dialog is up and
    // before its Start.
    std::function<void(DialogRig&)> before;
    std::function<void(DialogRig&)> press;
    // What the window shows, the same before the keys and after them.
    std::function<std::string(DialogRig&)> shows;
  } rows[] = {
      {"Down, then End, in the data window's drive list",
       [](DialogRig& d) { d.rig.form->cbDrives->setFocus(); },
       [](DialogRig& d) {
         QTest::keyClick(d.rig.form->cbDrives, Qt::Key_Down);
         QTest::keyClick(d.rig.form->cbDrives, Qt::Key_End);
       },
       [](DialogRig& d) { return d.rig.form->cbDrives->Text().toStdString(); }},
      // The data window is hidden while its burn runs; its menu's
      // shortcuts are taken while it is on the screen.
      {"Ctrl+N in the data window",
       [](DialogRig& d) {
         d.rig.form->Show();
         // A new compilation would not ask first.
         d.rig.form->Modified = false;
       },
       [](DialogRig& d) {
         // To the window's focus control, as the window system hands a key.
         QWidget* to = QApplication::focusWidget();
         if (!to || to->window() != d.rig.form) to = d.rig.form;
         QTest::keyClick(to, Qt::Key_N, Qt::ControlModifier);
       },
       [](DialogRig& d) {
         return std::string(d.rig.form->Editor().Empty() ? "no files" : "the files added");
       }},
      {"Alt+B, then Alt+O, in the Options window", [](DialogRig& d) { d.options->ShowFromMain(); },
       [](DialogRig& d) {
         QTest::keyClick(d.options.get(), Qt::Key_B, Qt::AltModifier);
         QTest::keyClick(d.options.get(), Qt::Key_O, Qt::AltModifier);
       },
       [](DialogRig& d) {
         return std::string(d.options->isVisible() ? "shown" : "closed") + " on page " +
                std::to_string(d.options->pgcOption->GetActivePageIndex());
       }},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.keys);
    DialogRig d({{'E', VirtualMedium::CdR}, {'F', VirtualMedium::CdR}});
    TForm1& main = *d.rig.form;
    VirtualRecorder& e = *d.rig.recorders.at('E');
    VirtualRecorder& f = *d.rig.recorders.at('F');
    const std::string drive_e = DriveIdOf(main.qcdb(), 'E').toStdString();
    ASSERT_EQ(main.cbDrives->Text().toStdString(), drive_e);
    std::string shown;
    bool pressed = false;
    BurnToEWhileItWaits(
        d, QPath("mine"),
        [&] {
          row.before(d);
          shown = row.shows(d);
        },
        [&] {
          ASSERT_TRUE(main.WaitingForDrive());
          row.press(d);
          pressed = true;
          EXPECT_EQ(row.shows(d), shown);
          EXPECT_EQ(main.qcdb().SelectedDeviceId, drive_e) << "the recorder was given another drive";
        });
    EXPECT_TRUE(pressed) << "the burn never waited";
    EXPECT_EQ(row.shows(d), shown);
    EXPECT_EQ(main.cbDrives->Text().toStdString(), drive_e);
    const QString log = d.Log();
    EXPECT_TRUE(log.contains("Write/Burn CD(DVD) Process done") && !log.contains("with error"))
        << log.toStdString();
    EXPECT_EQ(e.Summary().status, "complete");
    EXPECT_FALSE(burntest::WroteOrErased(f));
    if (d.options->isVisible()) d.options->Close();
  }
}

// The erase's start waits for a drive that answers TEST UNIT READY with
// "becoming ready"; Abort in that wait stops it before the erase began:
// the disc keeps its session, and the box says so.
TEST_F(DriveWait, AbortInTheErasesWaitErasesNothingAndSaysSo) {
  Write("mine/file.txt", "kept on the CD-RW");
  DialogRig d({{'E', VirtualMedium::CdRw}});
  d.BurnSession('E', QPath("mine"), false);
  VirtualRecorder& e = *d.rig.recorders.at('E');
  const VirtualDiscSummary before = e.Summary();
  ASSERT_EQ(before.sessions, 1u);
  TEraseForm* erase = EraseForm();
  OpenEraseWindow(d.rig.form->cbDrives->Text(), d.rig.form);
  int looks = 0;
  // What the window said of the wait when Abort was pressed.
  QString said;
  d.rig.hooks.at('E')->before = [&](const ScsiCommand& command) {
    if (command.opcode() == 0x00 && !e.Faults().empty() && ++looks == 3)
      QTimer::singleShot(0, erase, [&] {
        said = erase->labWait->Visible() ? erase->labWait->Caption() : QString("(nothing)");
        Press(erase->btnAbort);
      });
  };
  d.rig.dialogs.AnswerMessage(mrYes);  // All Data on the CD will be lost
  d.rig.dialogs.AnswerMessage(mrOk);   // what the Abort did
  e.AddFault(BecomingReady(0x00, -1, 2));
  e.ClearCommandLog();
  Press(erase->btnErase);
  d.rig.hooks.at('E')->before = nullptr;
  e.ClearFaults();
  EXPECT_GE(looks, 3);
  const auto& calls = d.rig.dialogs.Calls();
  ASSERT_FALSE(calls.empty());
  EXPECT_TRUE(calls.back().message.text.contains("The erase was stopped before it began: nothing was erased"))
      << calls.back().message.text.toStdString();
  const auto ops = e.CommandLog();
  EXPECT_TRUE(std::none_of(ops.begin(), ops.end(), [](const auto& op) { return op.opcode() == 0xA1; }));
  EXPECT_EQ(e.Summary().sessions, 1u);
  EXPECT_EQ(e.Summary().status, before.status);
  EXPECT_FALSE(d.rig.form->qcdb().Erasing());
  EXPECT_TRUE(said.startsWith("Waiting at most ") && said.contains(" for drive E: to become ready (it answers \"") &&
              said.endsWith("\"). Abort stops the wait; nothing is erased meanwhile."))
      << said.toStdString();
  EXPECT_FALSE(d.Log().contains("Waiting at most")) << "the erase's wait went to the burn log";
  EXPECT_FALSE(erase->labWait->Visible());
  EXPECT_TRUE(erase->labQuick1->Visible()) << "the method's words did not come back";
  erase->Close();
}

// The disc window's viewer reads a session through the recorder's
// compilation; the drive answers "becoming ready" to that read, and "Show
// Files" comes again meanwhile. Two guards keep it out, each checked alone:
// the user's click is dropped before it reaches the button, and a Show
// Files that comes past the input (the button clicked by the program) is
// refused by the viewer. Either way one viewer opens, on the session asked
// for, whole.
TEST_F(DriveWait, ASecondShowFilesInTheViewersWaitIsNotTaken) {
  Write("one/first.txt", "first session");
  Write("two/second.txt", "second session");
  const struct {
    const char* how;
    bool by_the_user;
  } rows[] = {
      {"a click on Show Files", true},
      {"Show Files clicked by the program", false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.how);
    DialogRig d({{'E', VirtualMedium::DvdPlusR}});
    d.BurnSession('E', QPath("one"), false);
    d.BurnSession('E', QPath("two"), true);
    VirtualRecorder& e = *d.rig.recorders.at('E');
    ASSERT_EQ(e.Summary().sessions, 2u);
    TfrmSessions sessions;
    sessions.Fill(d.rig.form->qcdb());
    sessions.Show();
    std::vector<std::vector<std::string>> viewers;
    sessions.ShowViewer = [&](TfrmTree* viewer) {
      viewer->Show();
      std::vector<std::string> names;
      for (int line = 1; line < viewer->fl->RowCount(); ++line)
        names.push_back(viewer->fl->Cells(0, line).toStdString());
      viewers.push_back(names);
      viewer->Close();
    };
    // What reached the button while the drive was waited for.
    int taken_in_wait = 0;
    const auto show_files = sessions.SpeedButton1->OnClick;
    sessions.SpeedButton1->OnClick = [&](TControl* button) {
      if (d.rig.form->WaitingForDrive()) ++taken_in_wait;
      show_files(button);
    };
    int looks = 0;
    d.rig.hooks.at('E')->before = [&](const ScsiCommand& command) {
      if (command.opcode() != 0x51 || e.Faults().empty() || ++looks != 3) return;
      QTimer::singleShot(0, &sessions, [&] {
        if (row.by_the_user)
          ClickOn(sessions.SpeedButton1);
        else
          sessions.SpeedButton1->Click();
      });
    };
    // The import asks what the disc holds first, and waits while the
    // drive answers that it is becoming ready.
    e.AddFault(BecomingReady(0x51, 5));
    sessions.lb->SetItemIndex(1);
    ClickOn(sessions.SpeedButton1);
    d.rig.hooks.at('E')->before = nullptr;
    e.ClearFaults();
    EXPECT_GE(looks, 3) << "the viewer never waited for the drive";
    if (row.by_the_user) {
      EXPECT_EQ(taken_in_wait, 0) << "the click reached Show Files while the drive was waited for";
    } else {
      EXPECT_EQ(taken_in_wait, 1) << "the program's click never came in the wait";
    }
    ASSERT_EQ(viewers.size(), 1u);
    EXPECT_EQ(viewers[0], (std::vector<std::string>{" 1 first.txt", " 2 second.txt"}));
    sessions.Close();
  }
}

// A DVD-RW written in place is formatted before the burn, and the drive is
// not ready for a while after; a command the drive holds keeps the program
// from its events until it answers. An Abort or a signal that comes in
// either is acted on before the first write: the burn ends with nothing
// written, as Abort before the write leaves the disc. One that comes in the
// format's wait is acted on at that wait's next pause: the drive is not
// asked again whether it is ready yet.
enum class StopComes { InTheWaitAfterTheFormat, WhileACommandHeldTheProgram };
enum class StopBy { Abort, Sigterm };

void StopBeforeTheFirstWrite(const QString& folder, StopComes when, StopBy by) {
  DialogRig d({{'E', VirtualMedium::DvdRwRestricted}});
  TForm1& main = *d.rig.form;
  main.Modified = false;
  main.btnNewClick();
  d.rig.AddFromExplorer(folder);
  VirtualRecorder& e = *d.rig.recorders.at('E');
  bool formatted = false, stopped = false, acted = false;
  // The drive's commands after the stop was queued: before it was acted
  // on, and after.
  int sent_while_queued = 0, sent_after = 0;
  const auto stop = [&] {
    acted = true;
    if (by == StopBy::Abort)
      Press(d.burn->btnAbort);
    else
      EndAsked({TEndCause::Signal, SIGTERM});
  };
  d.rig.hooks.at('E')->before = [&](const ScsiCommand& command) {
    if (acted)
      ++sent_after;
    else if (stopped)
      ++sent_while_queued;
    if (command.opcode() == 0x04) {
      formatted = true;
      // The drive is not ready for a while after its format.
      if (when == StopComes::InTheWaitAfterTheFormat) e.AddFault(BecomingReady(0x51, 4));
      return;
    }
    // A look after the format: what is queued now is handled only once
    // the program takes events again (a wait's pause, or after the
    // command the drive held).
    if (command.opcode() == 0x51 && formatted && !stopped) {
      stopped = true;
      QTimer::singleShot(0, &main, stop);
    }
  };
  d.rig.PressBurn();
  e.ClearCommandLog();
  Press(d.burn->btnStartBurn);
  if (by == StopBy::Abort) {
    ASSERT_TRUE(d.WaitForFinish()) << d.Log().toStdString();
    EXPECT_TRUE(d.Log().contains("OPERATION ABORTED BY USER")) << d.Log().toStdString();
  } else {
    EXPECT_TRUE(QTest::qWaitFor([&] { return main.RunningWork() == TRunningWork::None; }));
    EXPECT_TRUE(Application().Terminated());
  }
  d.rig.hooks.at('E')->before = nullptr;
  EXPECT_TRUE(formatted);
  EXPECT_TRUE(acted);
  EXPECT_EQ(sent_after, 0) << "the drive was sent commands after the stop";
  // The format's wait serves the program's events in its pauses; sleeping
  // them through, it would ask the drive until it was ready.
  if (when == StopComes::InTheWaitAfterTheFormat) {
    EXPECT_EQ(sent_while_queued, 0) << "the format's wait went on asking the drive with the stop queued";
  }
  // Stopped before the write thread began: not only before its first
  // write, which a quick Abort after the start could still reach.
  EXPECT_FALSE(d.Log().contains(" Start burning.")) << d.Log().toStdString();
  EXPECT_FALSE(burntest::WroteOrErased(e)) << d.Log().toStdString();
  EXPECT_FALSE(main.qcdb().Writing());
}

TEST_F(DriveWait, AbortInTheWaitAfterADvdRwFormatWritesNothing) {
  Write("mine/file.txt", "never written");
  StopBeforeTheFirstWrite(QPath("mine"), StopComes::InTheWaitAfterTheFormat, StopBy::Abort);
}

TEST_F(DriveWait, AbortWhileACommandHeldTheProgramWritesNothing) {
  Write("mine/file.txt", "never written");
  StopBeforeTheFirstWrite(QPath("mine"), StopComes::WhileACommandHeldTheProgram, StopBy::Abort);
}

// A signal ends the program once per process: one test each.
TEST_F(DriveWait, SigtermInTheWaitAfterADvdRwFormatWritesNothing) {
  Write("mine/file.txt", "never written");
  StopBeforeTheFirstWrite(QPath("mine"), StopComes::InTheWaitAfterTheFormat, StopBy::Sigterm);
}

TEST_F(DriveWait, SigtermWhileACommandHeldTheProgramWritesNothing) {
  Write("mine/file.txt", "never written");
  StopBeforeTheFirstWrite(QPath("mine"), StopComes::WhileACommandHeldTheProgram, StopBy::Sigterm);
}

// The quit question is taken down when its words no longer hold (the work
// it speaks of ended under it); a box that the work's end put up over it
// meanwhile stays for the user.
TEST_F(DriveWait, TheQuitQuestionTakesDownOnlyItself) {
  DialogRig d({{'E', VirtualMedium::CdRw}});
  TForm1& main = *d.rig.form;
  QtDialogService real;
  ScopedDialogService shown(real);
  std::optional<TForm1::TWorkScope> working;
  working.emplace(&main, TRunningWork::Erase);
  bool done_stood = false, question_stood = false;
  QTimer::singleShot(100, &main, [&] {
    // The work ends; its end says so in a box of its own.
    working.reset();
    MessageRequest done;
    done.text = "Erase process done.";
    done.caption = "Information";
    done.buttons = {mrOk};
    done.escape_button = mrOk;
    TMessageWindow box(done, nullptr);
    QTimer::singleShot(1000, &box, [&] {
      done_stood = box.isVisible();
      for (QWidget* window : QApplication::topLevelWidgets())
        if (auto* other = qobject_cast<TMessageWindow*>(window); other && other != &box && other->isVisible())
          question_stood = true;
      box.done(QDialog::Accepted);
    });
    box.Execute();
  });
  // Never left standing for ever: a question still up at the end is
  // answered No.
  QTimer::singleShot(3000, &main, [] {
    for (QWidget* window : QApplication::topLevelWidgets())
      if (auto* box = qobject_cast<TMessageWindow*>(window); box && box->isVisible())
        static_cast<QDialog*>(box)->reject();
  });
  // Nothing runs once the question is down: the quit goes on.
  EXPECT_TRUE(ConfirmEnd(TQuitWay::StartPageClose));
  EXPECT_TRUE(done_stood) << "the work's own box was taken down with the question";
  EXPECT_FALSE(question_stood) << "the question stood with words that no longer held";
}

// Retry in the box of the wait for a disc gives the drive a few seconds
// before it looks again; the program's events are served meanwhile (its
// windows paint), as in every wait for a drive. The drive here never
// takes the disc in: the user cancels at the second box.
TEST_F(DriveWait, TheRetryOfTheWaitForADiscServesEventsInItsPause) {
  const struct {
    const char* window;
    char drive;
    std::function<void(DialogRig&)> prepare;
  } rows[] = {
      {"Burn ISO", 'E',
       [](DialogRig& d) {
         d.burn->Setup("BurnISO");
         d.burn->Show();
         d.burn->cmbDriveISO->SetItemIndex(0);
         d.burn->cmbDriveISO->OnChange(d.burn->cmbDriveISO);
       }},
      {"the copy's source", 'F',
       [](DialogRig& d) {
         d.burn->Setup("Copy");
         d.burn->Show();
         d.burn->cmbSource->SetItemIndex(1);
         d.burn->cmbDestination->SetItemIndex(0);
       }},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.window);
    DialogRig d({{'E', VirtualMedium::CdR}, {'F', VirtualMedium::DvdPlusR}});
    row.prepare(d);
    d.rig.recorders.at(row.drive)->AddFault(BecomingReady(0x00));
    auto& dialogs = d.rig.dialogs;
    dialogs.AnswerMessage(mrRetry);
    dialogs.AnswerMessage(mrCancel);
    dialogs.AnswerMessage(mrOk);  // Abort by user
    // The program's clock when each box came, and when events were served
    // after the first.
    std::vector<std::uint64_t> boxes, served;
    QTimer events;
    QObject::connect(&events, &QTimer::timeout, [&] { served.push_back(TheClock().TickMs()); });
    dialogs.OnMessage = [&](const MessageRequest&) {
      boxes.push_back(TheClock().TickMs());
      if (boxes.size() == 1) events.start(0);
      if (boxes.size() == 2) events.stop();
    };
    Press(d.burn->btnStartBurn);
    dialogs.OnMessage = nullptr;
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_GE(boxes[1] - boxes[0], 5000u) << "the drive was not given its few seconds";
    EXPECT_TRUE(std::any_of(served.begin(), served.end(), [&](std::uint64_t at) {
      return at > boxes[0] && at < boxes[0] + 5000;
    })) << "no event was served in the pause";
  }
}

}  // namespace

namespace {

// Close Disc changed in Options while a burn runs is the next burn's: the
// running one closes as it started, and takes the user's choice at its
// end. While only an erase runs on in its drive, the choice applies at once.
TEST_F(DriveWait, CloseDiscChangedDuringABurnIsTheNextBurns) {
  DialogRig d({{'E', VirtualMedium::CdRw}});
  TForm1& main = *d.rig.form;
  TQCDBurner& r = main.qcdb();
  d.options->cCloseDisc->SetChecked(true);
  ClickOn(d.options->btnOK);
  ASSERT_TRUE(r.FinalizeDisc());
  {
    const TForm1::TWorkScope burning(&main, TRunningWork::DataBurn);
    d.options->cCloseDisc->SetChecked(false);
    ClickOn(d.options->btnOK);
    EXPECT_TRUE(r.FinalizeDisc()) << "a running burn's Close Disc was changed";
    d.options->ShowFromMain();
    EXPECT_FALSE(d.options->cCloseDisc->Checked()) << "Options showed the burn's setting, not the user's";
    d.options->Close();
  }
  d.burn->OperationDone(true);
  EXPECT_FALSE(r.FinalizeDisc()) << "the user's choice did not come back at the burn's end";
  {
    const TForm1::TWorkScope erasing(&main, TRunningWork::Erase);
    d.options->cCloseDisc->SetChecked(true);
    ClickOn(d.options->btnOK);
    EXPECT_TRUE(r.FinalizeDisc()) << "an erase kept the user's Close Disc from the next burn";
  }
}

}  // namespace
