#pragma once
// Real X input for the tests that run on an X server (under Xvfb): xdotool
// sends XTest events, which reach the program as a mouse's would, through
// the X server, its grabs and Qt's whole delivery. Commands start without
// waiting, so a modal loop (an open menu, a drag) keeps turning meanwhile;
// what the test waits for is polled, with a deadline, on whichever event
// loop is running.

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QPoint>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>
#include <vector>

#include "platform/gui/testmain/Patience.h"

namespace realinput {

// On an X server with xdotool at hand.
inline bool Available() {
  return QGuiApplication::platformName() == QLatin1String("xcb") &&
         !QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty();
}

// Without --sync, which waits for the pointer to move and so hangs when it
// is there already: the X server takes one client's XTest events in order,
// so a click after the move lands where the move went.
inline QStringList MoveTo(QPoint screen) {
  return {QStringLiteral("mousemove"), QString::number(screen.x()), QString::number(screen.y())};
}

// A click of the left button at a screen point.
inline QStringList ClickAt(QPoint screen) {
  return MoveTo(screen) << QStringLiteral("click") << QStringLiteral("1");
}

// A drag with the left button from `from` to `to`: a press, then `steps`
// moves 50 ms apart (the drag threshold has to be passed and the target
// has to see motion before the drop), then the release.
inline QStringList DragArgs(QPoint from, QPoint to, int steps = 10) {
  QStringList args = MoveTo(from) << QStringLiteral("mousedown") << QStringLiteral("1");
  for (int i = 1; i <= steps; ++i) {
    const QPoint p = from + (to - from) * i / steps;
    args << QStringLiteral("sleep") << QStringLiteral("0.05") << MoveTo(p);
  }
  return args << QStringLiteral("sleep") << QStringLiteral("0.05") << QStringLiteral("mouseup")
              << QStringLiteral("1");
}

// xdotool commands run in the background.
class XDo {
 public:
  ~XDo() { Finish(); }
  void Start(const QStringList& args) {
    auto process = std::make_unique<QProcess>();
    process->setProcessChannelMode(QProcess::MergedChannels);
    process->start(QStringLiteral("xdotool"), args);
    processes_.push_back(std::move(process));
  }
  // Waits, running the event loop, until every command has ended; false
  // when one failed or did not end within `ms`.
  bool Finish(int ms = kPatienceMs) {
    bool ok = true;
    for (auto& process : processes_) {
      const bool ended = QTest::qWaitFor([&] { return process->state() == QProcess::NotRunning; }, ms);
      if (!ended) process->kill();
      ok = ok && ended && process->exitStatus() == QProcess::NormalExit && process->exitCode() == 0;
    }
    processes_.clear();
    return ok;
  }
  bool Running() const {
    for (const auto& process : processes_)
      if (process->state() != QProcess::NotRunning) return true;
    return false;
  }

 private:
  std::vector<std::unique_ptr<QProcess>> processes_;
};

// Runs `then` once `ready` holds, checked every 10 ms on whichever event
// loop turns (a modal one included). After `ms` it gives up and `then`
// never runs, which the test sees as the step not taken.
inline void When(std::function<bool()> ready, std::function<void()> then, int ms = kPatienceMs) {
  auto* timer = new QTimer;
  auto deadline = std::make_shared<QDeadlineTimer>(ms);
  timer->setInterval(10);
  QObject::connect(timer, &QTimer::timeout, [timer, deadline, ready, then] {
    const bool now = ready();
    if (!now && !deadline->hasExpired()) return;
    // Stopped first: `then` may run a modal loop of its own.
    timer->stop();
    timer->deleteLater();
    if (now) then();
  });
  timer->start();
}

}  // namespace realinput
