#pragma once
// Runs this test program again, for the tests a gtest filter names, and
// judges how that run went: the child half of a test that must hold in
// another process or on a real X server under Xvfb (the X11 half of tests
// that must hold on both platforms).

#include <gtest/gtest.h>

#include "TestPaths.h"

#include <QCoreApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QString>
#include <utility>
#include <vector>

struct ChildRun {
  bool ran = false;    // false: xvfb-run is not installed
  bool ended = false;  // false: killed at its time limit
  bool crashed = false;
  int exit_code = -1;
  QString log;
};

using ChildEnvironment = std::vector<std::pair<QString, QString>>;

// Runs the program as `wrapper` (a command and its arguments, or nothing)
// followed by this program and the filter, with `environment` added to this
// process's own.
inline ChildRun RunThisProgram(const QStringList& wrapper, const QString& filter,
                               const ChildEnvironment& environment, int timeout_ms = 120000) {
  ChildRun result;
  QProcess child;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.remove("BURNER_WRITE_GOLDEN");
  for (const auto& [name, value] : environment) env.insert(name, value);
  child.setProcessEnvironment(env);
  child.setProcessChannelMode(QProcess::MergedChannels);
  QStringList command =
      wrapper + QStringList{QCoreApplication::applicationFilePath(), "--gtest_filter=" + filter};
  child.start(command.takeFirst(), command);
  result.ran = true;
  if (!child.waitForStarted()) {
    result.ended = true;
    result.log = "could not start the child run: " + child.errorString();
    return result;
  }
  result.ended = child.waitForFinished(timeout_ms);
  if (!result.ended) {
    child.kill();
    child.waitForFinished();
  }
  result.crashed = result.ended && child.exitStatus() == QProcess::CrashExit;
  if (result.ended && !result.crashed) result.exit_code = child.exitCode();
  result.log = QString::fromLocal8Bit(child.readAll());
  return result;
}

// How long a child run under Xvfb may take before it is killed: a last
// resort against a child that hangs, far past what the slowest takes on a
// busy machine in a sanitizer build.
inline constexpr int kXvfbChildLimitMs = 600000;

// Runs the program under xvfb-run, on the X server's platform. With
// `window_manager` "openbox" the child starts once openbox owns the screen
// and has taken a window mapped after its start (journey-xquery's own, when
// the build has it): openbox names itself on the root a moment before it
// handles the windows that ask to be mapped, and a window that asks in that
// moment is never mapped. An openbox that ends before it owns the screen is
// started again, said on the child's log with its last words; the run fails,
// saying so with what openbox said, when openbox has not taken the screen
// after three minutes (on a machine loaded far past its cores, a minute was
// seen to pass without it). `server_args` go to the Xvfb server.
inline ChildRun RunUnderXvfb(const QString& filter, const ChildEnvironment& environment,
                             int timeout_ms = kXvfbChildLimitMs, const QString& window_manager = {},
                             const QString& server_args = QStringLiteral("-screen 0 1024x768x24")) {
  const QString xvfb = QStandardPaths::findExecutable("xvfb-run");
  if (xvfb.isEmpty()) return {};
  ChildEnvironment env = {{"QT_QPA_PLATFORM", "xcb"},
                          {"BURNER_EXPECT_PLATFORM", "xcb"}};  // the child refuses to run anywhere else
  env.insert(env.end(), environment.begin(), environment.end());
  QStringList wrapper = {xvfb, "-a", "-s", server_args};
  if (window_manager == QLatin1String("openbox"))
    wrapper += QStringList{
        "sh", "-c",
        "xquery=$1; shift\n"
        "said=$(mktemp)\n"
        "openbox --sm-disable >\"$said\" 2>&1 & manager=$!\n"
        "deadline=$(($(date +%s) + 180))\n"
        "while [ \"$(date +%s)\" -lt $deadline ]; do\n"
        "  if xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' &&\n"
        "     { [ ! -x \"$xquery\" ] || [ \"$(printf 'p\\tmanaged\\t2000\\n' | \"$xquery\" | head -n 1)\" = managed ]; }; then\n"
        "    rm -f \"$said\"; exec \"$@\"\n"
        "  fi\n"
        "  if ! kill -0 $manager 2>/dev/null; then\n"
        "    echo \"openbox ended before it owned the screen ($(tail -n 3 \"$said\" | tr '\\n' ' ')); started again\" >&2\n"
        "    openbox --sm-disable >\"$said\" 2>&1 & manager=$!\n"
        "  fi\n"
        "  sleep 0.1\n"
        "done\n"
        "echo \"openbox never owned the screen; it said: $(cat \"$said\")\" >&2\n"
        "rm -f \"$said\"\n"
        "exit 1",
        "sh", QString::fromUtf8(BurnerBinaryDir()) + "/journeys/journey-xquery"};
  return RunThisProgram(wrapper, filter, env, timeout_ms);
}

// Success when the child ended by itself with status 0, ran at least one
// test and skipped none: a child that failed, crashed, was killed, or
// skipped every test it was given (its variables lost on the way) fails the
// parent, with the child's log.
inline ::testing::AssertionResult ChildPassed(const ChildRun& child) {
  QString fault;
  const QRegularExpressionMatch passed =
      QRegularExpression(R"(\[  PASSED  \] (\d+) tests?\.)").match(child.log);
  if (!child.ended)
    fault = "did not end within its time limit and was killed";
  else if (child.crashed)
    fault = "crashed";
  else if (child.exit_code != 0)
    fault = QString("ended with status %1").arg(child.exit_code);
  else if (!passed.hasMatch() || passed.captured(1).toInt() == 0)
    fault = "ran no test";
  else if (child.log.contains("[  SKIPPED ]"))
    fault = "skipped tests";
  if (fault.isEmpty()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "the child run " << fault.toStdString() << ":\n"
                                       << child.log.toStdString();
}
