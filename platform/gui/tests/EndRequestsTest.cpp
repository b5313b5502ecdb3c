// The system's ways of asking the program to end: a signal reaches the
// program as one call in its message loop, with the signal's number; while
// the program ends, a further signal says on stderr what it waits for; and
// boxes standing or coming when nobody is there get the answer for nobody
// there, said on stderr.

#include "platform/gui/EndRequests.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QFile>
#include <QTemporaryFile>
#include <QTest>
#include <QTimer>
#include <csignal>
#include <cstdio>
#include <vector>

#include "platform/gui/Application.h"
#include "platform/gui/Dialogs.h"
#include "platform/gui/MessageWindow.h"
#include "platform/gui/testmain/StderrOf.h"

namespace {

TEST(EndRequests, ASignalIsHandedOnInTheLoopAndAFurtherOneDuringTheEndSaysWhatWaits) {
  CatchEndSignals();
  std::vector<TEndRequest> asked;
  WatchEndRequests([&](const TEndRequest& request) { asked.push_back(request); });

  ::raise(SIGHUP);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !asked.empty(); }, 10000));
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].Cause, TEndCause::Signal);
  EXPECT_EQ(asked[0].SignalNumber, SIGHUP);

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

}  // namespace
