#include "app/ProgramEnd.h"

#include <QApplication>
#include <QBackingStore>
#include <QDialog>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>

#include "app/AppGlobals.h"
#include "app/AudioBurning.h"
#include "app/Burning.h"
#include "app/Unit1.h"
#include "app/schedule.h"
#include "app/start.h"
#include "platform/core/Clock.h"
#include "platform/core/StderrLines.h"
#include "platform/gui/Application.h"
#include "platform/gui/Dialogs.h"
#include "platform/gui/MessageWindow.h"
#include "recorder/xrCDBC.h"
#include "recorder/xrDriveWait.h"
#include "recorder/xrDrvLib.h"

namespace {

// The module's one object: how the program is ending.
struct TProgramEndState {
  bool Ending = false;
  TQuitWay Way = TQuitWay::StartPageClose;
  // The signal that asked, for TQuitWay::Signal.
  int SignalNumber = 0;
  // StopWorkAtEnd has done its work.
  bool WorkStopped = false;
  // The work that waited for its drive when the end came: the end stops
  // that wait, and the work is over before StopWorkAtEnd looks.
  std::optional<TQuitSituation> StoppedWait;
};

TProgramEndState& State() {
  static TProgramEndState state;
  return state;
}

// The window that shows `work`; null when it has none of its own.
TForm* WorkWindow(TRunningWork work) {
  switch (work) {
    case TRunningWork::None:
    case TRunningWork::Erase:
    case TRunningWork::SessionImport:
    case TRunningWork::DiscRead:
      return nullptr;
    case TRunningWork::AudioBurn:
      return AppForms().AudioBurningForm;
    default:
      return AppForms().BurningForm;
  }
}

bool OnScreen(const TForm* form) { return form && form->isVisible() && form->WindowState() != wsMinimized; }

// A minimised work window comes back when the user keeps the work going.
void BringBack(TForm* form) {
  if (!form || !form->isVisible()) return;
  if (form->WindowState() == wsMinimized) form->SetWindowState(wsNormal);
  form->raise();
  form->activateWindow();
}

// The ways of ending the system asks for, as the quit's words name them.
TQuitWay WayOf(TEndCause cause) {
  switch (cause) {
    case TEndCause::Signal:
      return TQuitWay::Signal;
    case TEndCause::SessionEnd:
      return TQuitWay::SessionEnd;
    case TEndCause::DisplayGone:
      return TQuitWay::DisplayGone;
  }
  return TQuitWay::Signal;
}

// A DVD-R kind's drive empties its buffer in its own time, polled.
bool LongDrain() {
  const auto type = static_cast<TDiscType>(DrvLib().CurrentDiscType.load());
  return type == dtDVDR || type == dtDVDRWRestricted || type == dtDVDRWSequential;
}

// Paints `form` now, without handling any event (no timer, socket or
// queued call runs): a window that has not been on the screen yet is taken
// to be, and its whole picture goes out again at each call, for a window
// manager slow to put it up (a busy machine) takes in nothing sent before.
// A repaint sends only what it painted, the form's own parts and not the
// controls over them, so the picture goes out from the backing store.
void PaintWithoutEvents(QWidget* form) {
  if (!form->isVisible()) return;
  form->setAttribute(Qt::WA_Mapped);
  form->repaint();
  QBackingStore* store = form->backingStore();
  if (store && form->windowHandle()) store->flush(QRegion(form->rect()), form->windowHandle());
}

// The data window's compilation, changed and not saved, when nobody was
// there to be asked: named on stderr, since nothing keeps it.
void SayUnsavedCompilation(TQuitWay way) {
  TForm1* main = AppForms().Form1;
  if (!main || !main->Modified || !NobodyThere(way)) return;
  const TTreeNode* root = main->Editor().DiscRoot();
  const QString file = main->SaveDialog1 ? main->SaveDialog1->FileName : QString();
  SayOnStderr(UnsavedCompilationLine(way, root ? root->Text() : QString(), file).toStdString());
}

}  // namespace

TQuitSituation CurrentQuitSituation(TQuitWay way) {
  TQuitSituation s;
  s.Way = way;
  TForm1* main = AppForms().Form1;
  if (!main) return s;
  s.Work = main->RunningWork();
  TQCDBurner& r = main->qcdb();
  switch (s.Work) {
    case TRunningWork::None:
      return s;
    case TRunningWork::ImageBuild:
      s.Where = QString::fromStdString(r.ISOFileName());
      break;
    case TRunningWork::Erase:
      s.Where = main->ErasingDriveLetter();
      break;
    case TRunningWork::AudioBurn:
      if (const TAudioBurningForm* audio = AppForms().AudioBurningForm) s.Where = audio->DriveLetter();
      break;
    default:
      s.Where = DriveLetterText(QString::fromStdString(r.SelectedDeviceId));
      break;
  }
  // A burn's whole track is on the drive, which closes it.
  s.ClosingSession = (s.Work == TRunningWork::DataBurn || s.Work == TRunningWork::Copy ||
                      s.Work == TRunningWork::ImageBurn) &&
                     r.Writing() && r.TrackSentWhole();
  s.WaitingForDrive = main->WaitingForDrive();
  s.WaitFor = main->DriveWaitFor();
  if (s.Work == TRunningWork::DataBurn || s.Work == TRunningWork::Copy || s.Work == TRunningWork::ImageBurn)
    s.AbortLeaves = QString::fromStdString(r.WhatAnAbortWouldLeave());
  // A session is read while its viewer stands, which is modal.
  s.WorkWindowShown = OnlyReads(s.Work) || OnScreen(WorkWindow(s.Work));
  if (const TScheduleForm* schedule = AppForms().ScheduleForm) s.Waiting = schedule->WaitingTasks();
  return s;
}

namespace {

// The end, which came at `came_at` (the clock's epoch: not known), stops
// the work's pause for its drive.
void NoteStoppedWait(std::chrono::steady_clock::time_point came_at = {}) {
  TQuitSituation s = CurrentQuitSituation(State().Way);
  if (!s.WaitingForDrive) return;
  // The main thread, which serves the pause, was in a command then.
  s.CommandHeld = came_at != std::chrono::steady_clock::time_point{} && InDriveCommandAt(came_at);
  State().StoppedWait = s;
}

}  // namespace

bool ConfirmEnd(TQuitWay way) {
  if (State().Ending) return true;
  // The work may move on while the question stands (the drive ends the
  // close the question speaks of): the question no longer says what
  // quitting stops, so it is taken down and put again as things are now,
  // or not at all once nothing runs. An answer to it is no answer.
  const auto words = [way] { return QuitQuestion(CurrentQuitSituation(way)); };
  for (TQuitQuestion question = words(); question.Ask; question = words()) {
    bool outdated = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
      if (outdated || words().Text == question.Text) return;
      outdated = true;
      // Only the question is taken down: a box put up over it (a work
      // that ended meanwhile says so) stays for the user.
      for (QWidget* window : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<TMessageWindow*>(window);
            box && box->isVisible() && box->Request().text == question.Text)
          static_cast<QDialog*>(box)->reject();
    });
    watch.start(200);
    const int answer = MessageBox(question.Text, question.Caption, MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2);
    watch.stop();
    // A signal that came while the question stood ends the program anyway.
    if (State().Ending) return true;
    if (outdated || words().Text != question.Text) continue;
    if (answer == IDYES) break;
    BringBack(WorkWindow(CurrentQuitSituation(way).Work));
    return false;
  }
  if (way != TQuitWay::MainWindowClose) {
    State().Ending = true;
    State().Way = way;
    NoteStoppedWait();
  }
  return true;
}

bool ProgramEnding() { return State().Ending; }

void EndAsked(const TEndRequest& request) {
  TProgramEndState& state = State();
  // The display's end always stops the work: the process ends after it.
  if (request.Cause == TEndCause::DisplayGone) {
    if (!NobodyThere(state.Way) || !state.Ending) {
      state.Way = TQuitWay::DisplayGone;
      state.SignalNumber = 0;
    }
    state.Ending = true;
    StopWorkAtEnd();
    return;
  }
  // The first end the system asked for is the one the program ends by;
  // one the user agreed to, still on its way (a save question standing),
  // gives way to it.
  if (state.Ending && NobodyThere(state.Way)) return;
  state.Ending = true;
  state.Way = WayOf(request.Cause);
  state.SignalNumber = request.SignalNumber;
  NoteStoppedWait(request.CameAt);
  Application().EndWithNobodyThere();
}

int ProgramExitStatus() {
  const TProgramEndState& state = State();
  if (!state.Ending) return 0;
  switch (state.Way) {
    case TQuitWay::Signal:
      return 128 + state.SignalNumber;
    case TQuitWay::DisplayGone:
      return kDisplayGoneStatus;
    default:
      return 0;
  }
}

void ForgetProgramEndForTests() { State() = TProgramEndState{}; }

void StopWorkAtEnd() {
  TProgramEndState& state = State();
  if (state.WorkStopped) return;
  TForm1* main = AppForms().Form1;
  TQuitSituation s = CurrentQuitSituation(state.Way);
  // Nothing is shown once the display has gone.
  const bool shown = state.Way != TQuitWay::DisplayGone;
  // A session being closed cannot be cut short: the wait may take minutes.
  const bool closing = s.Work == TRunningWork::CloseSession || s.ClosingSession;
  TBurningForm* keep = closing && shown ? AppForms().BurningForm : nullptr;
  if (s.Work != TRunningWork::None && shown) {
    // Nothing more is handled: no window stands frozen while the work is
    // waited for, but the burn window of a session being closed, which
    // says so, until it is closed.
    for (QWidget* window : QApplication::topLevelWidgets())
      if (window != keep) window->hide();
  }
  const TAudioBurningForm* audio = AppForms().AudioBurningForm;
  const TEndWait wait = EndWait(s, LongDrain(), audio ? audio->ReportTimeoutSeconds : 0);
  if (!wait.What.isEmpty()) {
    SayWhileEnding(wait.What.toStdString(), wait.AtMostSeconds);
    // The only wait that may take minutes with no way to cut it short is
    // said at once, on stderr and in its window.
    if (closing) {
      std::fputs(WhileEndingLine(wait.What.toStdString(), wait.AtMostSeconds, true).c_str(), stderr);
      if (keep) keep->ShowEndWait(wait.What);
    }
  }
  QString detail;
  // The burn's whole track went to the drive, which says it closed the
  // session: a backup task's run wrote its disc.
  bool track_closed = false;
  switch (s.Work) {
    case TRunningWork::None:
    case TRunningWork::Erase:
    case TRunningWork::SessionImport:
    case TRunningWork::DiscRead:
      break;
    case TRunningWork::AudioBurn:
      if (TAudioBurningForm* audio_form = AppForms().AudioBurningForm) detail = audio_form->StopForQuit();
      break;
    default: {
      TQCDBurner& r = main->qcdb();
      // The window kept up is painted while the drive closes the session;
      // nothing else runs meanwhile.
      r.AbortAndWait(keep ? std::function<void()>([keep] { PaintWithoutEvents(keep); }) : nullptr);
      // What the drive says of the session now: a drive that does not
      // answer is taken to have neither closed it nor left it open. A
      // drive not ready yet is waited for as the recorder waits, the kept
      // window painted; a further signal is told this wait and its limit.
      const auto session = [&r, &s, keep] {
        const QString drive = s.Where.isEmpty() ? QString("the drive") : "drive " + s.Where;
        SayWhileEnding(("waiting for " + drive + " to say whether the session is closed").toStdString(),
                       static_cast<int>(TQCDBurner::kDiscInfoWaitMs / 1000));
        r.SpendWaitPausesIn([keep](const TDriveWaitNote&, std::uint32_t ms) {
          for (std::uint32_t left = ms; left > 0;) {
            if (keep) PaintWithoutEvents(keep);
            const std::uint32_t slice = std::min<std::uint32_t>(left, 100);
            TheClock().SleepMs(slice);
            left -= slice;
          }
          return true;
        });
        const int left = r.UnfinishedSessionOrUnknown();
        return left < 0 ? TSessionClose::NotSaid : left == 0 ? TSessionClose::Closed : TSessionClose::Open;
      };
      // The track may have gone whole to the drive while it was being stopped.
      s.ClosingSession = s.Work != TRunningWork::CloseSession && r.TrackSentWhole();
      // A burn that failed after its whole track went (the flush, the
      // volume descriptors, the close) says what it left, as a cut one does.
      if (s.ClosingSession && r.LeftOnDisc().empty()) {
        const TSessionClose close = session();
        track_closed = close == TSessionClose::Closed;
        detail = ClosedTrackDetail(r.SectorsToWrite(), close);
      } else
        detail = CutBurnDetail(s.Work, QString::fromStdString(r.LeftOnDisc()),
                               s.Work == TRunningWork::CloseSession ? session() : TSessionClose::Open);
      break;
    }
  }
  SayWhileEnding({}, 0);
  // The write that read the copy's files has ended.
  if (TBurningForm* burning = AppForms().BurningForm) burning->RemoveCopyFiles();
  // The tasks the line names as waiting for the work.
  std::vector<TWaitingTask> said;
  if (s.Work != TRunningWork::None) {
    SayOnStderr(QuitLeftLine(s, detail).toStdString());
    said = s.Waiting;
  } else if (state.StoppedWait) {
    TQuitSituation stopped = *state.StoppedWait;
    stopped.Way = state.Way;
    SayOnStderr(QuitLeftLine(stopped, {}).toStdString());
    said = stopped.Waiting;
  }
  // A backup task's run that this cut ends in its one log line.
  if (TScheduleForm* schedule = AppForms().ScheduleForm) {
    schedule->EndCutRun(detail, track_closed);
    // A task still waiting, or due and not run, says that it was not run,
    // and what the next start does with it.
    schedule->EndWaitingAtEnd(said);
  }
  SayUnsavedCompilation(state.Way);
  state.WorkStopped = true;
}

