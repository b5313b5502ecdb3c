// The system's ways of asking the program to end: a signal reaches the
// program as one call in its message loop, with the signal's number and
// when it came; while the program ends, a further signal says on stderr
// what it waits for; and boxes standing or coming when nobody is there get
// the answer for nobody there, said on stderr.

#include "platform/gui/EndRequests.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <QApplication>
#include <QFile>
#include <QTemporaryFile>
#include <QTest>
#include <QTimer>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <vector>

#include "platform/gui/Application.h"
#include "platform/gui/Dialogs.h"
#include "platform/gui/MessageWindow.h"
#include "platform/gui/X11Windows.h"
#include "platform/gui/testmain/ChildRun.h"
#include "platform/gui/testmain/StderrOf.h"

namespace {

TEST(EndRequests, ASignalIsHandedOnInTheLoopAndAFurtherOneDuringTheEndSaysWhatWaits) {
  CatchEndSignals();
  std::vector<TEndRequest> asked;
  WatchEndRequests([&](const TEndRequest& request) { asked.push_back(request); });

  const auto before = std::chrono::steady_clock::now();
  ::raise(SIGHUP);
  const auto after = std::chrono::steady_clock::now();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !asked.empty(); }, 10000));
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].Cause, TEndCause::Signal);
  EXPECT_EQ(asked[0].SignalNumber, SIGHUP);
  // When it came, not when the loop handed it on.
  EXPECT_LE(before, asked[0].CameAt);
  EXPECT_LE(asked[0].CameAt, after);

  // The program ends and waits: the next signal is answered on stderr.
  SayWhileEnding("waiting for the data burn on drive E: to stop", 300);
  const QString said = StderrOf([] { ::raise(SIGTERM); });
  const QString head = "burner: still ending: waiting for the data burn on drive E: to stop; at most ";
  ASSERT_TRUE(said.startsWith(head)) << said.toStdString();
  // However slow the machine, the time left is the bound or less.
  bool number = false;
  const int left = said.mid(head.size()).section(' ', 0, 0).toInt(&number);
  EXPECT_TRUE(number && left >= 0 && left <= 300) << said.toStdString();
  EXPECT_TRUE(said.endsWith(" s more.\n")) << said.toStdString();
  QTest::qWait(0);
  EXPECT_EQ(asked.size(), 1u) << "a signal during the end was handed on as a new request";

  // A wait without a bound of its own says none; taken back, signals are
  // handed on again.
  SayWhileEnding("waiting for the audio burning process", 0);
  EXPECT_EQ(StderrOf([] { ::raise(SIGINT); }), "burner: still ending: waiting for the audio burning process.\n");
  SayWhileEnding({}, 0);
  ::raise(SIGINT);
  ASSERT_TRUE(QTest::qWaitFor([&] { return asked.size() == 2; }, 10000));
  EXPECT_EQ(asked[1].SignalNumber, SIGINT);
  EXPECT_GT(asked[1].CameAt, after);
}

TEST(EndRequests, AWriteToAPipeWhoseReaderHasGoneFailsAndTheProgramLivesOn) {
  CatchEndSignals();
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  ::close(fds[0]);
  errno = 0;
  EXPECT_EQ(::write(fds[1], "burner: x\n", 10), -1);
  EXPECT_EQ(errno, EPIPE);
  ::close(fds[1]);
  // A process started from the program has SIGPIPE as usual, not ignored,
  // also one started past QProcess (which puts SIGPIPE back by itself), as
  // a library's popen or spawn starts it: an ignored SIGPIPE would pass on
  // through exec, a handler does not.
  FILE* child = ::popen("sed -n 's/^SigIgn:[[:space:]]*//p' /proc/$$/status", "r");
  ASSERT_NE(child, nullptr);
  char line[64] = {};
  const bool read = std::fgets(line, sizeof line, child) != nullptr;
  ASSERT_EQ(::pclose(child), 0);
  ASSERT_TRUE(read);
  bool number = false;
  const qulonglong ignored = QString::fromLatin1(line).trimmed().toULongLong(&number, 16);
  ASSERT_TRUE(number) << line;
  EXPECT_EQ(ignored & (1ULL << (SIGPIPE - 1)), 0u) << "SigIgn: " << line;
}

TEST(EndRequests, TheLineAFurtherSignalWrites) {
  EXPECT_EQ(WhileEndingLine("waiting for drive E:", 42, true), "burner: still ending: waiting for drive E:; at most 42 s more.\n");
  EXPECT_EQ(WhileEndingLine("waiting for drive E:", -3, true), "burner: still ending: waiting for drive E:; at most 0 s more.\n");
  EXPECT_EQ(WhileEndingLine("waiting for drive E:", 42, false), "burner: still ending: waiting for drive E:.\n");
}

TEST(EndRequests, BoxesStandingOrComingGetTheAnswerForNobodyThere) {
  TApplication application;
  MessageRequest question;
  question.caption = "Query";
  question.text = "The task has been changed,\nsave it?";
  question.buttons = {mrYes, mrNo, mrCancel};
  question.default_button = mrYes;
  question.escape_button = mrCancel;  // as MB_YESNOCANCEL puts it
  // A box standing when the end comes: answered as by Escape.
  QTimer::singleShot(50, [&] { application.EndWithNobodyThere(); });
  QtDialogService dialogs;
  TModalResult answer = mrNone;
  const QString said = StderrOf([&] { answer = dialogs.Message(question); });
  EXPECT_EQ(answer, mrCancel);
  EXPECT_EQ(said,
            "burner: nobody was there to answer the box \"Query\" (\"The task has been changed, save it?\"): it "
            "was answered Cancel.\n");
  EXPECT_TRUE(application.Terminated());
  // One coming later is not shown at all.
  question.caption = "Information";
  question.text = "Done.";
  question.buttons = {mrOk};
  question.escape_button = mrOk;
  bool shown = false;
  QTimer::singleShot(0, [&] {
    for (QWidget* window : QApplication::topLevelWidgets()) shown |= window->isVisible() && qobject_cast<TMessageWindow*>(window);
  });
  EXPECT_EQ(StderrOf([&] { answer = dialogs.Message(question); }),
            "burner: nobody was there to answer the box \"Information\" (\"Done.\"): it was answered OK.\n");
  EXPECT_EQ(answer, mrOk);
  QTest::qWait(0);
  EXPECT_FALSE(shown);
  EXPECT_FALSE(dialogs.Input({}).has_value());
}

// A box taken down while somebody was there (a question whose words no
// longer held, under the box of the work's end that came over it) is no box
// nobody answered, though its answer comes back only after the end, once
// the box over it has gone: only that box is said on stderr.
TEST(EndRequests, ABoxTakenDownBeforeTheEndIsNotSaidToBeAnsweredByNobody) {
  TApplication application;
  QtDialogService dialogs;
  MessageRequest question;
  question.caption = "Quit";
  question.text = "Drive E: is erasing its disc.\n\nQuit anyway? No keeps it going.";
  question.buttons = {mrYes, mrNo};
  question.default_button = mrNo;
  question.escape_button = mrNo;
  MessageRequest done;
  done.caption = "Information";
  done.text = "Erase process done.";
  done.buttons = {mrOk};
  done.escape_button = mrOk;
  TModalResult done_answer = mrNone;
  bool taken_down = false;
  QTimer::singleShot(0, [&] {
    QTimer::singleShot(0, [&] {
      for (QWidget* window : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<TMessageWindow*>(window);
            box && box->isVisible() && box->Request().caption == "Quit") {
          static_cast<QDialog*>(box)->reject();
          taken_down = true;
        }
      QTimer::singleShot(0, [&] { application.EndWithNobodyThere(); });
    });
    done_answer = dialogs.Message(done);
  });
  TModalResult answer = mrNone;
  const QString said = StderrOf([&] { answer = dialogs.Message(question); });
  EXPECT_TRUE(taken_down);
  EXPECT_EQ(answer, mrNo);
  EXPECT_EQ(done_answer, mrOk);
  EXPECT_EQ(
      said.toStdString(),
      "burner: nobody was there to answer the box \"Information\" (\"Erase process done.\"): it was answered "
      "OK.\n");
}

// The child half of the next test; does nothing in a normal run. The X
// connection is cut under Qt, as a server that dies cuts it: Qt finds it
// broken and ends the process; the program's end must have run first.
TEST(EndRequests, DisplayEndChild) {
  if (qEnvironmentVariableIsEmpty("BURNER_DISPLAY_END_CHILD"))
    GTEST_SKIP() << "runs only as the child of EndRequestsXvfb.TheDisplaysEndIsSeenWhateverTheLoggingRules";
  ASSERT_EQ(QGuiApplication::platformName(), "xcb");
  WatchEndRequests([](const TEndRequest& request) {
    if (request.Cause == TEndCause::DisplayGone) std::fputs("the display's end reached the program\n", stdout);
    std::fflush(stdout);
  });
  xcb_connection_t* connection = x11::Connection();
  ASSERT_NE(connection, nullptr);
  ::shutdown(xcb_get_file_descriptor(connection), SHUT_RDWR);
  (void)QTest::qWaitFor([] { return false; }, 60000);  // the display's end ends the process first
  ADD_FAILURE() << "the process outlived its display";
}

TEST(EndRequestsXvfb, TheDisplaysEndIsSeenWhateverTheLoggingRules) {
  if (QGuiApplication::platformName() == "xcb") GTEST_SKIP() << "runs as the parent, off X11";
  QTemporaryFile ini;
  ASSERT_TRUE(ini.open());
  ini.write("[Rules]\n*.warning=false\n");
  ini.flush();
  // Qt's own word of the broken connection is a warning: rules that
  // silence warnings keep it from any message handler.
  const struct {
    const char* rules;
    ChildEnvironment environment;
  } cases[] = {
      {"none", {}},
      {"QT_LOGGING_RULES=*.warning=false", {{"QT_LOGGING_RULES", "*.warning=false"}}},
      {"QT_LOGGING_RULES=default.warning=false", {{"QT_LOGGING_RULES", "default.warning=false"}}},
      {"a qtlogging.ini that silences warnings", {{"QT_LOGGING_CONF", ini.fileName()}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rules);
    ChildEnvironment environment = c.environment;
    environment.emplace_back("BURNER_DISPLAY_END_CHILD", "1");
    const ChildRun child = RunUnderXvfb("EndRequests.DisplayEndChild", environment);
    if (!child.ran) GTEST_SKIP() << "xvfb-run is not installed: the display's end was not tried";
    // Its status is left alone: a failed test's is the display's end's
    // too, and xvfb-run's own clean-up may put another in its place.
    EXPECT_TRUE(child.ended && !child.crashed) << child.log.toStdString();
    EXPECT_TRUE(child.log.contains("the display's end reached the program")) << child.log.toStdString();
    EXPECT_FALSE(child.log.contains("outlived its display")) << child.log.toStdString();
    // Rules the user set still hold for what the program says.
    EXPECT_EQ(child.log.contains("X11 connection broke"), c.environment.empty()) << child.log.toStdString();
  }
}

}  // namespace
