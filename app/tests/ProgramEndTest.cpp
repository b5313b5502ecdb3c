// The program's end while it works, in the windows: the data window's close
// while the burn window is minimised, the backup tasks that wait named in
// the quit question, and a burn held at a write stopped at the end as
// Abort stops it, with one line on stderr.

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QRegularExpression>
#include <QTemporaryFile>
#include <atomic>
#include <csignal>
#include <functional>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/Burning.h"
#include "app/ProgramEnd.h"
#include "app/schedule.h"
#include "platform/gui/Application.h"
#include "platform/gui/EndRequests.h"
#include "app/tests/DialogRig.h"
#include "app/tests/WindowRig.h"
#include "platform/core/DateTime.h"
#include "platform/gui/testmain/StderrOf.h"
#include "recorder/tests/IsoTestSupport.h"
#include "recorder/xrCDBC.h"
#include "TestPaths.h"

namespace {

using apptest::DialogRig;
using apptest::WindowRig;

class ProgramEnd : public apptest::ScratchFolderTest {};

// VirtualFault for READ DISC INFORMATION that the drive refuses every time
// from now on: it no longer says what the disc holds.
VirtualFault DiscInfoRefused() {
  VirtualFault fault;
  fault.kind = VirtualFault::Kind::Sense;
  fault.opcode = 0x51;
  fault.key = 0x04;
  fault.asc = 0x44;
  fault.count = -1;
  return fault;
}

TEST_F(ProgramEnd, TheDataWindowsCloseAsksOnlyWhileTheBurnWindowIsNotOnTheScreen) {
  DialogRig d({{'E', VirtualMedium::CdR}});
  TForm1& main = *d.rig.form;
  TBurningForm& burn = *d.burn;
  const TForm1::TWorkScope burning(&main, TRunningWork::DataBurn);
  burn.Show();
  main.Show();
  main.Close();
  EXPECT_TRUE(d.rig.dialogs.Calls().empty()) << "asked though the burn window shows the burn";
  EXPECT_FALSE(main.isVisible());

  // Minimised: No keeps the data window and brings the burn window back.
  burn.SetWindowState(wsMinimized);
  main.Show();
  d.rig.dialogs.AnswerMessage(mrNo);
  main.Close();
  ASSERT_EQ(d.rig.dialogs.Calls().size(), 1u);
  const MessageRequest& box = d.rig.dialogs.Calls().back().message;
  EXPECT_EQ(box.caption, "Close");
  EXPECT_TRUE(box.text.startsWith("A data burn is writing to drive E:.")) << box.text.toStdString();
  EXPECT_EQ(box.default_button, mrNo);
  EXPECT_TRUE(main.isVisible());
  EXPECT_EQ(burn.WindowState(), wsNormal);

  // Yes closes it; the program goes on.
  burn.SetWindowState(wsMinimized);
  d.rig.dialogs.AnswerMessage(mrYes);
  main.Close();
  EXPECT_EQ(d.rig.dialogs.Calls().size(), 2u);
  EXPECT_FALSE(main.isVisible());
  EXPECT_FALSE(ProgramEnding());
}

TEST_F(ProgramEnd, TheQuitQuestionNamesTheTasksThatWaitAndWhenEachRuns) {
  DialogRig d({{'E', VirtualMedium::CdR}}, "", true);
  TScheduleForm& schedule = *d.schedule;
  int hour, minute, second, ms;
  DecodeTime(Now(), hour, minute, second, ms);
  const std::string now = QString::asprintf("%02d:%02d", hour, minute).toStdString();
  for (const auto& [name, equal] : {std::pair{"Nightly", true}, std::pair{"Weekly", false}}) {
    TScheduleTask task;
    task.Name = name;
    task.BeginDate = task.EndDate = Date();
    task.UseTime = true;
    task.Time = now;
    task.Equal = equal;
    task.TaskFile = Path(std::string(name) + ".tsk");
    schedule.StoreTask(task);
  }
  EXPECT_TRUE(CurrentQuitSituation(TQuitWay::TrayExit).Waiting.empty());
  {
    const TForm1::TWorkScope burning(d.rig.form, TRunningWork::DataBurn);
    schedule.Timer1Timer();
    const TQuitSituation s = CurrentQuitSituation(TQuitWay::TrayExit);
    EXPECT_EQ(s.Work, TRunningWork::DataBurn);
    ASSERT_EQ(s.Waiting.size(), 2u);
    const QString text = QuitQuestion(s).Text;
    // Still within its minute: a start before the next minute runs it.
    const std::string next = QString::asprintf("%02d:%02d", (hour * 60 + minute + 1) / 60 % 24, (minute + 1) % 60)
                                 .toStdString();
    EXPECT_TRUE(text.contains(QString::fromStdString(
        "\"Nightly\": if you quit now, it runs if the program is started again before " + next +
        " (it is set for exactly " + now + "); started later, its backup of " + DateToStr(Date()) +
        " is not made, and it is not due again.")))
        << text.toStdString();
    EXPECT_TRUE(
        text.contains("\"Weekly\": if you quit now, it runs when the program is started again today."))
        << text.toStdString();
  }
}

TEST_F(ProgramEnd, ABurnHeldAtAWriteIsStoppedAsAbortStopsItAndSaidOnStderr) {
  Write("user/a.bin", isotest::Pattern(3000000, 7));
  DialogRig d({{'E', VirtualMedium::CdR}});
  WindowRig& rig = d.rig;
  TForm1& main = *rig.form;
  main.Modified = false;
  main.btnNewClick();
  rig.AddFromExplorer(QString::fromStdString(Path("user")));
  // The burn held at its tenth block write until the program has asked the
  // recorder to stop.
  std::atomic<int> writes{0};
  std::atomic<bool> release{false};
  rig.hooks.at('E')->before = [&](const ScsiCommand& command) {
    if (command.opcode() != 0x2A || ++writes != 10) return;
    for (int i = 0; i < 6000 && !release; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  };
  rig.PressBurn();
  apptest::Press(d.burn->btnStartBurn);
  ASSERT_TRUE(QTest::qWaitFor([&] { return writes.load() >= 10; }, 60000)) << d.Log().toStdString();
  ASSERT_EQ(main.RunningWork(), TRunningWork::DataBurn);
  main.qcdb().Abort();
  release = true;

  const QString line = StderrOf([] { StopWorkAtEnd(); });
  rig.hooks.at('E')->before = nullptr;

  EXPECT_FALSE(main.qcdb().Writing());
  EXPECT_TRUE(
      line.startsWith("burner: the program was quit by the user while the data burn ran on drive E:. It was "
                      "stopped as Abort stops it. "))
      << line.toStdString();
  // What the recorder says the cut burn left, as the burn dialog's log has it.
  ASSERT_FALSE(main.qcdb().LeftOnDisc().empty());
  EXPECT_TRUE(line.endsWith(QString::fromStdString(main.qcdb().LeftOnDisc()) + "\n")) << line.toStdString();
  EXPECT_TRUE(line.contains("The disc holds a partial track 1: ")) << line.toStdString();
  EXPECT_TRUE(line.contains("the next burn closes the unfinished session first")) << line.toStdString();
  EXPECT_EQ(line.count('\n'), 1) << line.toStdString();
  // What Abort leaves: the track as far as it was written, the session
  // unfinished.
  const VirtualDiscSummary disc = rig.recorders.at('E')->Summary();
  EXPECT_EQ(disc.status, "appendable");
  ASSERT_EQ(disc.tracks.size(), 1u);
  EXPECT_LT(disc.tracks[0].size, 3000000u / 2048);
}

TEST_F(ProgramEnd, ASignalWhileTheQuitQuestionStandsEndsTheProgramAndNamesTheUnsavedCompilation) {
  DialogRig d({{'E', VirtualMedium::CdR}});
  TForm1& main = *d.rig.form;
  main.Modified = false;
  main.btnNewClick();
  main.Modified = true;
  const QString name = main.Editor().DiscRoot()->Text();
  ASSERT_TRUE(name.startsWith("My Disc ")) << name.toStdString();
  const TForm1::TWorkScope erasing(&main, TRunningWork::Erase);
  // SIGTERM comes while the quit question stands; the question then gets
  // the answer for nobody there (No), and so does the save question after it.
  d.rig.dialogs.OnMessage = [](const MessageRequest& box) {
    if (box.caption == "Quit") EndAsked({TEndCause::Signal, SIGTERM});
  };
  d.rig.dialogs.AnswerMessage(mrNo);
  d.rig.dialogs.AnswerMessage(mrCancel);
  EXPECT_TRUE(ConfirmEnd(TQuitWay::StartPageClose));
  EXPECT_TRUE(ProgramEnding());
  EXPECT_TRUE(Application().NobodyThere());
  EXPECT_TRUE(Application().Terminated());
  // The data window's close on the way asks nothing more of the quit, and
  // the save question's Cancel keeps the compilation unsaved.
  main.Close();
  EXPECT_TRUE(main.isVisible());
  EXPECT_EQ(d.rig.dialogs.Calls().back().message.text, "The task has been changed, save it?");
  EXPECT_EQ(ProgramExitStatus(), 128 + SIGTERM);
  // A later signal does not change how the program ended.
  EndAsked({TEndCause::Signal, SIGHUP});
  EXPECT_EQ(ProgramExitStatus(), 128 + SIGTERM);

  const QString said = StderrOf([] { StopWorkAtEnd(); });
  EXPECT_TRUE(said.contains("burner: the program was ended by a signal while the erase ran on its drive."))
      << said.toStdString();
  EXPECT_TRUE(said.contains("burner: the compilation \"" + name +
                            "\" in the data window had changes that were not saved: the program was ended "
                            "by a signal and nobody was there to answer the save question.\n"))
      << said.toStdString();
}

TEST_F(ProgramEnd, AQuitWhileASessionIsClosedKeepsItsWindowAndSaysItWaitsForTheClose) {
  DialogRig d({{'E', VirtualMedium::CdR}});
  TForm1& main = *d.rig.form;
  TBurningForm& burn = *d.burn;
  main.qcdb().SetDeviceID(main.qcdb().Devices.front());
  const TForm1::TWorkScope closing(&main, TRunningWork::CloseSession);
  burn.Show();
  const QString said = StderrOf([] { StopWorkAtEnd(); });
  // The window that says the session is being closed stays; the others go.
  EXPECT_TRUE(burn.isVisible());
  EXPECT_FALSE(main.isVisible());
  EXPECT_TRUE(
      said.contains("burner: still ending: waiting for drive E: to finish closing the unfinished "
                    "session, which it cannot cut short; at most "))
      << said.toStdString();
  // The blank disc has no session left open: the close is said done.
  EXPECT_TRUE(
      said.contains("It was stopped as Abort stops it; the drive closed the unfinished session first; "
                    "nothing of the burn was written.\n"))
      << said.toStdString();
}

TEST_F(ProgramEnd, ASessionCloseADriveSaysNothingOfIsNotCalledOpenOrClosed) {
  DialogRig d({{'E', VirtualMedium::CdR}});
  TForm1& main = *d.rig.form;
  main.qcdb().SetDeviceID(main.qcdb().Devices.front());
  const TForm1::TWorkScope closing(&main, TRunningWork::CloseSession);
  d.burn->Show();
  d.rig.recorders.at('E')->AddFault(DiscInfoRefused());
  const QString said = StderrOf([] { StopWorkAtEnd(); });
  EXPECT_TRUE(
      said.contains("It was stopped as Abort stops it; nothing of the burn was written, and the drive did "
                    "not say whether it closed the unfinished session.\n"))
      << said.toStdString();
}

// Every end while the drive closes the session of a whole track: the user's
// quit, a signal, the display's end. The close is waited for, the words say
// so, and the burn window (when there is a display) stays up saying it.
TEST_F(ProgramEnd, AnEndWhileTheDriveClosesAWholeTracksSessionWaitsForTheCloseAndSaysSo) {
  Write("user/a.bin", isotest::Pattern(600000, 3));
  const struct {
    const char* how;
    std::function<void()> end;
    const char* ended;
    bool asks;
    bool window;
    bool answers;  // the drive answers what it made of the close
  } cases[] = {
      {"the user's quit", [] { EXPECT_TRUE(ConfirmEnd(TQuitWay::TrayExit)); }, "quit by the user", true, true,
       true},
      {"SIGHUP", [] { EndAsked({TEndCause::Signal, SIGHUP}); }, "ended by a signal", false, true, false},
      {"the display's end", [] { EndAsked({TEndCause::DisplayGone, 0}); }, "ended as its display went away", false,
       false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    DialogRig d({{'E', VirtualMedium::CdR}});
    WindowRig& rig = d.rig;
    TForm1& main = *rig.form;
    TBurningForm& burn = *d.burn;
    main.Modified = false;
    main.btnNewClick();
    rig.AddFromExplorer(QString::fromStdString(Path("user")));
    // The drive holds the close of the session until the program has asked
    // the recorder to stop.
    std::atomic<bool> held{false};
    rig.hooks.at('E')->before = [&](const ScsiCommand& command) {
      if (command.opcode() != 0x5B || held.exchange(true)) return;
      for (int i = 0; i < 6000 && !main.qcdb().AbortRequested(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      if (!c.answers) rig.recorders.at('E')->AddFault(DiscInfoRefused());
    };
    rig.PressBurn();
    apptest::Press(burn.btnStartBurn);
    ASSERT_TRUE(QTest::qWaitFor([&] { return held.load(); }, 60000)) << d.Log().toStdString();
    const std::int64_t blocks = main.qcdb().SectorsToWrite();
    burn.SetWindowState(wsMinimized);
    rig.dialogs.AnswerMessage(mrYes);

    // The display's end stops the work where it is found.
    const QString said = StderrOf([&] {
      c.end();
      StopWorkAtEnd();
    });
    rig.hooks.at('E')->before = nullptr;
    EXPECT_FALSE(main.qcdb().Writing());
    // The question says the track is whole and the close cannot be cut.
    ASSERT_EQ(rig.dialogs.Calls().empty(), !c.asks);
    if (c.asks) {
      const QString question = rig.dialogs.Calls().back().message.text;
      EXPECT_TRUE(question.startsWith("A data burn has written its whole track to drive E:, and the drive is "
                                      "closing the session."))
          << question.toStdString();
      EXPECT_FALSE(question.contains("unfinished session")) << question.toStdString();
    }
    // The burn window stays up and says what the program waits for; its
    // Abort, which could stop nothing, is disabled. Nothing is shown once
    // the display has gone.
    EXPECT_EQ(d.Log().contains(" The program is ending"), c.window) << d.Log().toStdString();
    if (c.window) {
      EXPECT_TRUE(burn.isVisible());
      EXPECT_FALSE(main.isVisible());
      EXPECT_NE(burn.WindowState(), wsMinimized);
      EXPECT_TRUE(d.Log().contains(" The program is ending, waiting for drive E: to close the session of the "
                                   "data burn, whose track is whole; a drive cannot cut that short. This window "
                                   "closes once the drive is done."))
          << d.Log().toStdString();
      EXPECT_FALSE(burn.btnAbort->Enabled());
    }
    EXPECT_TRUE(said.contains("burner: still ending: waiting for drive E: to close the session of the data "
                              "burn, whose track is whole; a drive cannot cut that short; at most "))
        << said.toStdString();
    const QString left = QString("burner: the program was %1 while the data burn ran on drive E:. Its track was "
                                 "whole, and the program waited for the drive to close the session, which cannot "
                                 "be cut short; all %2 blocks of its track were written")
                             .arg(c.ended)
                             .arg(blocks);
    EXPECT_TRUE(said.contains(left + (c.answers ? " and the drive closed the session.\n"
                                                : ", but the drive did not say whether it closed the session.\n")))
        << said.toStdString();
    EXPECT_FALSE(said.contains("Abort")) << said.toStdString();
    // The disc is what a burn left alone gives: the track whole and closed.
    rig.recorders.at('E')->ClearFaults();
    const VirtualDiscSummary disc = rig.recorders.at('E')->Summary();
    ASSERT_EQ(disc.tracks.size(), 1u);
    EXPECT_EQ(disc.tracks[0].state, "complete");
    // (A CD track ends with two run-out blocks after the data.)
    EXPECT_GE(disc.tracks[0].size, static_cast<std::uint32_t>(blocks));
  }
}

// A drive still not ready to say what became of the session when the end
// asks: it is waited for as the recorder waits, and a further signal then
// is told that wait and its own limit, not the close's.
TEST_F(ProgramEnd, AFurtherSignalIsToldTheWaitUnderWayAndItsOwnLimit) {
  CatchEndSignals();
  DialogRig d({{'E', VirtualMedium::CdR}});
  TForm1& main = *d.rig.form;
  main.qcdb().SetDeviceID(main.qcdb().Devices.front());
  const TForm1::TWorkScope closing(&main, TRunningWork::CloseSession);
  d.burn->Show();
  VirtualFault becoming_ready;
  becoming_ready.kind = VirtualFault::Kind::Sense;
  becoming_ready.opcode = 0x51;
  becoming_ready.key = 0x02;
  becoming_ready.asc = 0x04;
  becoming_ready.ascq = 0x01;
  becoming_ready.count = 3;
  d.rig.recorders.at('E')->AddFault(becoming_ready);
  int looks = 0;
  d.rig.hooks.at('E')->before = [&](const ScsiCommand& command) {
    if (command.opcode() == 0x51 && ++looks == 2) ::raise(SIGTERM);
  };
  const QString said = StderrOf([] { StopWorkAtEnd(); });
  d.rig.hooks.at('E')->before = nullptr;
  EXPECT_GE(looks, 4);
  // Its own limit (30 s) less what the wait has taken so far, however slow
  // the machine: not the close's.
  const QRegularExpression told(
      "^burner: still ending: waiting for drive E: to say whether the session is closed; at most ([0-9]+) s "
      "more\\.$",
      QRegularExpression::MultilineOption);
  const QRegularExpressionMatch match = told.match(said);
  ASSERT_TRUE(match.hasMatch()) << said.toStdString();
  EXPECT_LE(match.captured(1).toInt(), 30) << said.toStdString();
  // Told once, at the end's start, the close's own wait says its limit.
  EXPECT_EQ(said.count("burner: still ending: "), 2) << said.toStdString();
  // Ready after its third answer, the drive says the session is closed.
  EXPECT_TRUE(said.contains("the drive closed the unfinished session first")) << said.toStdString();
}

// The work moves on while the quit question stands: the close it speaks
// of ends under it. A Yes to words that no longer hold ends nothing: the
// question is put again as things are now, or, once nothing runs, the
// program ends as a quit with nothing running does.
TEST_F(ProgramEnd, AQuitQuestionThatNoLongerSaysWhatRunsIsPutAgainAsThingsAreNow) {
  const struct {
    const char* how;
    TRunningWork after;
    bool ends;
  } cases[] = {
      {"the close ended and the burn writes", TRunningWork::DataBurn, false},
      {"the burn ended", TRunningWork::None, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    DialogRig d({{'E', VirtualMedium::CdR}});
    TForm1& main = *d.rig.form;
    main.qcdb().SetDeviceID(main.qcdb().Devices.front());
    std::optional<TForm1::TWorkScope> work;
    work.emplace(&main, TRunningWork::CloseSession);
    d.burn->Show();
    int asked = 0;
    d.rig.dialogs.OnMessage = [&](const MessageRequest&) {
      if (++asked != 1) return;
      work.reset();
      if (c.after != TRunningWork::None) work.emplace(&main, c.after);
    };
    d.rig.dialogs.AnswerMessage(mrYes);
    if (!c.ends) d.rig.dialogs.AnswerMessage(mrNo);
    EXPECT_EQ(ConfirmEnd(TQuitWay::TrayExit), c.ends);
    EXPECT_EQ(ProgramEnding(), c.ends);
    const auto& calls = d.rig.dialogs.Calls();
    ASSERT_EQ(calls.size(), c.ends ? 1u : 2u);
    EXPECT_TRUE(calls[0].message.text.startsWith("A data burn is closing the unfinished session on drive E:"))
        << calls[0].message.text.toStdString();
    if (!c.ends) {
      EXPECT_TRUE(calls[1].message.text.startsWith("A data burn is writing to drive E:."))
          << calls[1].message.text.toStdString();
    }
    d.rig.dialogs.OnMessage = nullptr;
    work.reset();
    ForgetProgramEndForTests();
  }
}

TEST_F(ProgramEnd, TheExitStatusTellsHowTheProgramEnded) {
  const struct {
    const char* how;
    std::function<void()> end;
    int status;
  } cases[] = {
      {"nothing asked", [] {}, 0},
      {"the user's quit", [] { ConfirmEnd(TQuitWay::TrayExit); }, 0},
      {"SIGHUP", [] { EndAsked({TEndCause::Signal, SIGHUP}); }, 129},
      {"SIGINT", [] { EndAsked({TEndCause::Signal, SIGINT}); }, 130},
      {"the session's end", [] { EndAsked({TEndCause::SessionEnd, 0}); }, 0},
      {"the display's end", [] { EndAsked({TEndCause::DisplayGone, 0}); }, kDisplayGoneStatus},
      // The user agreed, then a signal came before the end was through.
      {"a signal after the user's quit",
       [] {
         ConfirmEnd(TQuitWay::TrayExit);
         EndAsked({TEndCause::Signal, SIGTERM});
       },
       143},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    DialogRig d({{'E', VirtualMedium::CdR}});
    c.end();
    EXPECT_EQ(ProgramExitStatus(), c.status);
  }
}

// The program itself, on the offscreen platform with no drives, ended by
// `signal` once its start page shows: how it ended and what it said
// until then. With `reader_gone`, the reader of its stdout and stderr has
// gone before the signal, as `tee` has when the terminal closed.
// The input trace's line for the start page shown.
const char* const kStartPageShown = "in 'Vantor All to CD DVD Burner' shown";

struct TProgramRun {
  bool Exited = false;  // false: killed by a signal, or did not end
  int Status = -1;
  std::string Said;
};

// Reads what `fd` gives into `said` until `enough` holds, the writers have
// gone or two minutes have passed.
void ReadUntil(int fd, std::string& said, const std::function<bool()>& enough) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  char buffer[4096];
  while (!enough() && std::chrono::steady_clock::now() < deadline) {
    pollfd ready{fd, POLLIN, 0};
    if (::poll(&ready, 1, 1000) <= 0) continue;
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got <= 0) return;
    said.append(buffer, static_cast<std::size_t>(got));
  }
}

TProgramRun RunProgramAndSignal(const std::string& scratch, int signal, bool reader_gone) {
  TProgramRun run;
  std::vector<std::string> environment;
  for (char** variable = environ; *variable; ++variable) environment.emplace_back(*variable);
  for (const char* folder : {"home", "config", "data", "cache", "runtime"})
    std::filesystem::create_directories(scratch + "/" + folder);
  std::filesystem::permissions(scratch + "/runtime", std::filesystem::perms::owner_all);
  std::ofstream(scratch + "/DriveMap.ini").flush();
  for (const std::string& setting :
       {"HOME=" + scratch + "/home", "XDG_CONFIG_HOME=" + scratch + "/config",
        "XDG_DATA_HOME=" + scratch + "/data", "XDG_CACHE_HOME=" + scratch + "/cache",
        "XDG_RUNTIME_DIR=" + scratch + "/runtime", "BURNER_DRIVE_MAP=" + scratch + "/DriveMap.ini",
        std::string("QT_QPA_PLATFORM=offscreen"), std::string("BURNER_TRACE_INPUT=1")})
    environment.push_back(setting);
  std::vector<char*> envp;
  for (std::string& setting : environment) envp.push_back(setting.data());
  envp.push_back(nullptr);
  const std::string program = std::string(BurnerBinaryDir()) + "/bin/burner";
  int output[2];
  if (::pipe2(output, O_CLOEXEC) != 0) return run;
  const pid_t child = ::fork();
  if (child == 0) {
    ::dup2(output[1], 1);
    ::dup2(output[1], 2);
    // SIGPIPE as a shell in a terminal hands it on: at its default and
    // not blocked, whatever this test program has made of it (an ignored
    // or blocked SIGPIPE would pass on through exec and hide a program
    // that left it at its default).
    struct sigaction pipe_default {};
    pipe_default.sa_handler = SIG_DFL;
    sigemptyset(&pipe_default.sa_mask);
    ::sigaction(SIGPIPE, &pipe_default, nullptr);
    sigset_t pipe_signal;
    sigemptyset(&pipe_signal);
    sigaddset(&pipe_signal, SIGPIPE);
    ::sigprocmask(SIG_UNBLOCK, &pipe_signal, nullptr);
    char* const argv[] = {const_cast<char*>(program.c_str()), nullptr};
    ::execve(program.c_str(), argv, envp.data());
    ::_exit(127);
  }
  ::close(output[1]);
  // Its start page shown: its end requests are watched by then, and its
  // end has a window to hide, which its input trace writes on stderr after
  // the signal (and so after the reader has gone). An earlier signal could
  // end a start-up that has shown nothing, with nothing written after it.
  ReadUntil(output[0], run.Said, [&] { return run.Said.find(kStartPageShown) != std::string::npos; });
  if (reader_gone) ::close(output[0]);
  ::kill(child, signal);
  if (!reader_gone) {
    ReadUntil(output[0], run.Said, [] { return false; });
    ::close(output[0]);
  }
  int status = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  while (::waitpid(child, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(child, SIGKILL);
      ::waitpid(child, &status, 0);
      run.Said += "\n(did not end: killed)";
      return run;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  run.Exited = WIFEXITED(status);
  run.Status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return run;
}

TEST_F(ProgramEnd, TheProgramEndedByASignalReturnsItsStatusAlsoWithNobodyReadingItsStderr) {
  const struct {
    int signal;
    bool reader_gone;
  } cases[] = {
      {SIGHUP, false}, {SIGTERM, false}, {SIGINT, false}, {SIGHUP, true}, {SIGTERM, true},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(strsignal(c.signal)) + (c.reader_gone ? ", the reader of stderr gone" : ""));
    const TProgramRun run = RunProgramAndSignal(Path("run-" + std::to_string(++n)), c.signal, c.reader_gone);
    ASSERT_NE(run.Said.find(kStartPageShown), std::string::npos) << "the program showed no start page: " << run.Said;
    // Its own end, not the signal's default action.
    EXPECT_TRUE(run.Exited) << "ended with status " << run.Status << ": " << run.Said;
    EXPECT_EQ(run.Status, 128 + c.signal) << run.Said;
  }
}

}  // namespace
