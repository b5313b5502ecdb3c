// The program's entry point: every module's registrations, then the
// long-lived forms in their fixed order (the start page first, which becomes
// the main form), then the message loop until the start page closes.

#include <QApplication>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>

#include "app/About.h"
#include "app/AppGlobals.h"
#include "app/Audio.h"
#include "app/Burning.h"
#include "app/CommandLine.h"
#include "app/DiscLayout.h"
#include "app/Erase.h"
#include "app/ModuleInit.h"
#include "app/Option.h"
#include "app/ProgramEnd.h"
#include "app/Sessions.h"
#include "app/Tip.h"
#include "app/Unit1.h"
#include "app/schedule.h"
#include "app/start.h"
#include "platform/core/StderrLines.h"
#include "platform/gui/Application.h"
#include "platform/gui/EndRequests.h"
#include "platform/gui/InputTrace.h"
#include "skin/se_controls.h"

namespace {

const char* const kUsage =
    "usage: burner [-Schedule] [Qt options]\n"
    "\n"
    "The CD/DVD burning program. Started without options it opens its start page.\n"
    "\n"
    "  -Schedule    wait in the tray and burn the backup tasks that fall due\n"
    "               (the start-at-login entry starts it so)\n"
    "  -h, --help   print this and exit\n"
    "\n"
    "Qt's own options (-platform NAME, -display DISPLAY, -style STYLE, ...) work\n"
    "as in any Qt program; any other option is refused with exit status 2. Without\n"
    "a display it can open, the program says so in one line and exits with status 1.\n"
    "\n"
    "While it runs, the program's messages go to stderr, each line starting with\n"
    "\"burner:\". BURNER_DRIVE_MAP names the drive-map file (default: DriveMap.ini\n"
    "beside the program).\n";

// A display to open: named in the environment, or on the command line as
// Qt takes it ("-platform NAME", "-display DISPLAY", either with "--").
bool HaveDisplay(const Arguments& arguments) {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
    const char* value = std::getenv(name);
    if (value && *value) return true;
  }
  return !QtOptionValue(arguments, "-platform").empty() || !QtOptionValue(arguments, "-display").empty();
}

// Set while Qt starts: a platform that cannot start then ends the program
// with status 1, its words on stderr, rather than with an abort.
bool g_starting_qt = false;

void RefuseArgument(const std::string& argument) {
  std::fprintf(stderr, "burner: unknown argument \"%s\"\n\n%s", argument.c_str(), kUsage);
}

// Qt's own messages (a platform plugin that cannot start, a desktop service
// with nothing to open a page) go out as the program's do, every line
// behind its name.
void SayQtMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  SayOnStderr(qFormatLogMessage(type, context, message).toLocal8Bit().toStdString());
  if (type == QtFatalMsg && g_starting_qt) std::_Exit(1);
}

// The skinned windows place, move and shape themselves, which a Wayland
// compositor does not let a client do: in a Wayland session with XWayland
// the program runs through X11, unless the user chose a platform.
void PreferX11UnderWayland() {
  const char* chosen = std::getenv("QT_QPA_PLATFORM");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  const char* x11 = std::getenv("DISPLAY");
  if ((chosen && *chosen) || !wayland || !*wayland || !x11 || !*x11) return;
  setenv("QT_QPA_PLATFORM", "xcb", 1);
}

}  // namespace

int main(int argc, char** argv) {
  qInstallMessageHandler(SayQtMessage);
  // The command line is judged before anything needs the display.
  const Arguments given(argv + 1, argv + argc);
  const CommandLineRequest request = ReadCommandLine(given);
  if (request.help) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (!request.unknown.empty()) {
    RefuseArgument(request.unknown);
    return 2;
  }
  if (!HaveDisplay(given)) {
    std::fputs(
        "burner: no display (DISPLAY, WAYLAND_DISPLAY and QT_QPA_PLATFORM are unset, and neither -platform "
        "nor -display is given); "
        "scripts/screenshot <window> <file.png> shows its windows under Xvfb\n",
        stderr);
    return 1;
  }
  PreferX11UnderWayland();
  // From here on SIGTERM, SIGINT and SIGHUP end the program as Exit does.
  CatchEndSignals();
  if (const std::string failure = XDisplayFailure(given); !failure.empty()) {
    SayOnStderr(failure);
    return 1;
  }
  // Qt takes its own options (-platform, -display, -style, ...) out of the
  // command line; what it leaves must be the program's.
  g_starting_qt = true;
  QApplication qt(argc, argv);
  g_starting_qt = false;
  QStringList arguments = QCoreApplication::arguments();
  arguments.removeFirst();
  const auto unknown = std::find_if(arguments.cbegin(), arguments.cend(),
                                    [](const QString& argument) { return argument != "-Schedule"; });
  if (unknown != arguments.cend()) {
    RefuseArgument(unknown->toLocal8Bit().toStdString());
    return 2;
  }
  InitializeModules();
  TApplication application;
  // Before any window or box: an end the system asks for is taken while
  // the start-up boxes stand too.
  WatchEndRequests(EndAsked);
  InstallInputTraceFromEnvironment();
  // The skin library's start-up: the paint buffer its controls share and
  // the default message settings, which the application object owns.
  InitializeSkinControls();
  application.SetTitle("");
  TStartForm::SetCommandLine(arguments);

  // A task that falls due from here on, while a start-up box stands, runs
  // once the schedule has begun.
  const TDateTime started = Now();
  // Each form's creation handler runs as it is made, in this order.
  application.CreateForm<TStartForm>();
  AppForms().Form1 = application.CreateForm<TForm1>();
  application.CreateForm<TScheduleForm>()->WatchFrom(started);
  CreateBurningForm();
  CreateOptionForm();
  CreateAudioForms();
  ConnectEraseWindow();
  ConnectInformationDialogs();
  ConnectLayoutDialog();
  ConnectVersionCheck();
  // Only now does the schedule's timer run: no task before the user's
  // options are read and every window is connected.
  FinishStartUp();
  ShowTipsAtStart();
  application.Run();
  // Whatever ended the loop, no work runs on, and no process, after it.
  // What the end cannot do is said, and the program ends with its own
  // status all the same.
  try {
    StopWorkAtEnd();
  } catch (const std::exception& e) {
    SayOnStderr(std::string("the program's end was cut short: ") + e.what());
  }
  FinalizeSkinControls();
  FinalizeModules();
  return ProgramExitStatus();
}
