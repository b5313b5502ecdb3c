#pragma once
// Runs this test program again, on a real X server under Xvfb, for the
// tests a gtest filter names: the X11 half of tests that must hold on both
// platforms.

#include <QCoreApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <utility>
#include <vector>

struct XvfbChild {
  bool ran = false;  // false: xvfb-run is not installed
  int exit_code = -1;
  QString log;
};

// With `window_manager` "openbox" the child starts once openbox owns the
// screen (a window manager that comes after the program's connection
// leaves its first window unmapped). `server_args` go to the Xvfb server.
inline XvfbChild RunUnderXvfb(const QString& filter,
                              const std::vector<std::pair<QString, QString>>& environment,
                              int timeout_ms = 300000, const QString& window_manager = {},
                              const QString& server_args = QStringLiteral("-screen 0 1024x768x24")) {
  XvfbChild result;
  const QString xvfb = QStandardPaths::findExecutable("xvfb-run");
  if (xvfb.isEmpty()) return result;
  QProcess child;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QT_QPA_PLATFORM", "xcb");
  env.insert("BURNER_EXPECT_PLATFORM", "xcb");  // the child refuses to run anywhere else
  env.remove("BURNER_WRITE_GOLDEN");
  for (const auto& [name, value] : environment) env.insert(name, value);
  child.setProcessEnvironment(env);
  child.setProcessChannelMode(QProcess::MergedChannels);
  QStringList command = {QCoreApplication::applicationFilePath(), "--gtest_filter=" + filter};
  if (window_manager == QLatin1String("openbox"))
    command = QStringList{"sh", "-c",
                          "openbox --sm-disable >/dev/null 2>&1 &\n"
                          "for i in $(seq 100); do\n"
                          "  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break\n"
                          "  sleep 0.1\n"
                          "done\n"
                          "exec \"$@\"",
                          "sh"} +
              command;
  child.start(xvfb, QStringList{"-a", "-s", server_args} + command);
  result.ran = true;
  if (child.waitForFinished(timeout_ms)) result.exit_code = child.exitCode();
  result.log = QString::fromLocal8Bit(child.readAll());
  return result;
}
