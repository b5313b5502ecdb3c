#include "app/ProgramEnd.h"

#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QPointer>
#include <QSocketNotifier>
#include <QWidget>
#include <atomic>
#include <cerrno>
#include <csignal>

#if QT_CONFIG(sessionmanager)
#include <QSessionManager>
#endif

#include "app/AppGlobals.h"
#include "app/AudioBurning.h"
#include "app/Burning.h"
#include "app/Unit1.h"
#include "app/schedule.h"
#include "app/start.h"
#include "platform/core/StderrLines.h"
#include "platform/gui/Application.h"
#include "platform/gui/Dialogs.h"
#include "recorder/xrCDBC.h"

namespace {

// Written by the signal handler, which may do no more than write(2).
std::atomic<int> end_pipe_write{-1};
static_assert(std::atomic<int>::is_always_lock_free);

extern "C" void OnEndSignal(int signal_number) {
  const int saved = errno;
  const int fd = end_pipe_write.load();
  const auto byte = static_cast<unsigned char>(signal_number);
  if (fd >= 0) {
    const ssize_t written = ::write(fd, &byte, 1);
    static_cast<void>(written);
  }
  errno = saved;
}

// The module's one object: how the program is ending.
struct TProgramEndState {
  // The start page of the program whose end was agreed: a new one (a
  // test's next window rig) starts afresh.
  QPointer<TStartForm> StartPage;
  bool HadStartPage = false;
  bool Ending = false;
  TQuitWay Way = TQuitWay::StartPageClose;
  int PipeRead = -1;
};

TProgramEndState& State() {
  static TProgramEndState state;
  TStartForm* page = AppForms().StartForm;
  if (state.StartPage.data() != page || state.HadStartPage != (page != nullptr)) {
    state.StartPage = page;
    state.HadStartPage = page != nullptr;
    state.Ending = false;
    state.Way = TQuitWay::StartPageClose;
  }
  return state;
}

// The window that shows `work`; null when it has none of its own.
TForm* WorkWindow(TRunningWork work) {
  switch (work) {
    case TRunningWork::None:
    case TRunningWork::Erase:
    case TRunningWork::SessionImport:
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

// A signal or the session's end: the program ends as by Exit, without a
// question. The boxes standing (the quit question among them) are
// answered as by Escape, so that nothing holds the end up.
void EndWithoutAsking(TQuitWay way) {
  TProgramEndState& state = State();
  if (state.Ending) return;
  state.Ending = true;
  state.Way = way;
  Application().Terminate();
  for (QWidget* window : QApplication::topLevelWidgets()) {
    auto* dialog = qobject_cast<QDialog*>(window);
    if (dialog && dialog->isVisible() && dialog->isModal()) dialog->reject();
  }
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
  // A session is read while its viewer stands, which is modal.
  s.WorkWindowShown = s.Work == TRunningWork::SessionImport || OnScreen(WorkWindow(s.Work));
  if (const TScheduleForm* schedule = AppForms().ScheduleForm) s.Waiting = schedule->WaitingTasks();
  return s;
}

bool ConfirmEnd(TQuitWay way) {
  if (State().Ending) return true;
  const TQuitSituation s = CurrentQuitSituation(way);
  const TQuitQuestion question = QuitQuestion(s);
  if (question.Ask &&
      MessageBox(question.Text, question.Caption, MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) != IDYES) {
    // A signal that came while the question stood ends the program anyway.
    if (State().Ending) return true;
    BringBack(WorkWindow(CurrentQuitSituation(way).Work));
    return false;
  }
  if (way != TQuitWay::MainWindowClose) {
    State().Ending = true;
    State().Way = way;
  }
  return true;
}

bool ProgramEnding() { return State().Ending; }

void CatchEndSignals() {
  int fds[2];
  if (::pipe2(fds, O_NONBLOCK | O_CLOEXEC) != 0) return;
  State().PipeRead = fds[0];
  end_pipe_write = fds[1];
  for (const int signal_number : {SIGTERM, SIGINT}) {
    struct sigaction current {};
    // A signal ignored by whoever started the program (SIGINT for a
    // background job) stays ignored.
    if (sigaction(signal_number, nullptr, &current) == 0 && current.sa_handler == SIG_IGN) continue;
    struct sigaction action {};
    action.sa_handler = OnEndSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(signal_number, &action, nullptr);
  }
}

void WatchEndRequests() {
  if (State().PipeRead >= 0) {
    const int fd = State().PipeRead;
    auto* notifier = new QSocketNotifier(fd, QSocketNotifier::Read, qApp);
    QObject::connect(notifier, &QSocketNotifier::activated, qApp, [fd] {
      unsigned char byte;
      while (::read(fd, &byte, 1) > 0) {
      }
      EndWithoutAsking(TQuitWay::Signal);
    });
  }
#if QT_CONFIG(sessionmanager)
  QObject::connect(qApp, &QGuiApplication::commitDataRequest, qApp,
                   [](QSessionManager&) { EndWithoutAsking(TQuitWay::SessionEnd); });
#endif
}

void StopWorkAtEnd() {
  TForm1* main = AppForms().Form1;
  if (!main) return;
  const TQuitSituation s = CurrentQuitSituation(State().Way);
  if (s.Work != TRunningWork::None) {
    // Nothing more is painted: no window stands frozen while the work is
    // waited for.
    for (QWidget* window : QApplication::topLevelWidgets()) window->hide();
  }
  QString detail;
  switch (s.Work) {
    case TRunningWork::None:
    case TRunningWork::Erase:
    case TRunningWork::SessionImport:
      break;
    case TRunningWork::AudioBurn:
      if (TAudioBurningForm* audio = AppForms().AudioBurningForm) detail = audio->StopForQuit();
      break;
    default: {
      TQCDBurner& r = main->qcdb();
      r.AbortAndWait();
      detail = CutBurnDetail(s.Work, r.BytesWritten() / 2048, r.SectorsToWrite());
      break;
    }
  }
  // The write that read the copy's files has ended.
  if (TBurningForm* burning = AppForms().BurningForm) burning->RemoveCopyFiles();
  if (s.Work != TRunningWork::None) SayOnStderr(QuitLeftLine(s, detail).toStdString());
}
