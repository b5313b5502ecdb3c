/*
 * Checks the text of the input trace in two ways. InputTraceLine turns a widget and a hand-built
 * event into one line, or an empty one, and needs no trace installed. Clicks and notes write to
 * stderr only while a trace is installed, so those tests capture stderr once without it and once
 * with it. The trace belongs to the whole process: a test that installs it must remove it again,
 * or later tests would run with it on.
 */
#include "platform/gui/InputTrace.h"

#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/gui/Buttons.h"
#include "platform/gui/Forms.h"

TEST(InputTrace, NamesTheClickTheWidgetItsWindowAndWhoHoldsTheMouse) {
  QWidget window;
  window.setWindowTitle("Burn Audio CD");
  auto* button = new QPushButton("Add", &window);
  button->setObjectName("add");
  // The three points are local, scene and global. The line must report the global one, (405,204),
  // not the (3,4) inside the button.
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(3, 4), QPointF(3, 4), QPointF(405, 204), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  const QString line = InputTraceLine(button, &press);
  // Only the start is compared here; the bracketed state that follows is looked at separately.
  EXPECT_TRUE(line.startsWith("press 1 at (405,204) on QPushButton#add in 'Burn Audio CD' (sent)"))
      << line.toStdString();
  // Nothing grabs the mouse and no modal or popup window is open, so each of the three shows a
  // dash.
  EXPECT_TRUE(line.contains("[grab -, modal -, popup -")) << line.toStdString();
  // A disabled button takes no click, and its line says so.
  button->setEnabled(false);
  const QString disabled = InputTraceLine(button, &press);
  EXPECT_TRUE(
      disabled.startsWith("press 1 at (405,204) on QPushButton#add in 'Burn Audio CD' (sent) (disabled) ["))
      << disabled.toStdString();
  // Once the window is on the screen, the window system's window that took
  // the click is named by its id beside the point.
  button->setEnabled(true);
  window.show();
  // The id part needs a native window, which this one has only after show(); the lines above, made
  // earlier, go straight from the point to the widget.
  ASSERT_NE(window.windowHandle(), nullptr);
  const QString shown = InputTraceLine(button, &press);
  EXPECT_TRUE(shown.startsWith("press 1 at (405,204) in window 0x" + QString::number(window.winId(), 16) +
                               " on QPushButton#add in 'Burn Audio CD' (sent) ["))
      << shown.toStdString();
}

TEST(InputTrace, FollowsWindowsButNotTheirChildrenNorKeys) {
  QWidget window;
  window.setWindowTitle("Open");
  QWidget child(&window);
  QEvent shown(QEvent::Show);
  QEvent blocked(QEvent::WindowBlocked);
  QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
  EXPECT_TRUE(InputTraceLine(&window, &shown).startsWith("QWidget in 'Open' shown"));
  EXPECT_TRUE(InputTraceLine(&window, &blocked).startsWith("QWidget in 'Open' blocked"));
  // An empty line means the event is not traced. The child gets the very event that gave its
  // window a line, and the key press goes to the window itself.
  EXPECT_TRUE(InputTraceLine(&child, &shown).isEmpty());
  EXPECT_TRUE(InputTraceLine(&window, &key).isEmpty());
}

// A control that acts on a click says so before and after its handler:
// a click the control never acted on is told from a handler that stood
// still, and the control is named by its caption among its like.
TEST(InputTrace, TellsAControlsClickAroundItsHandler) {
  auto form = CreateUnique<TForm>();
  form->SetCaption("Schedule a backup");
  auto* run = Create<TSpeedButton>(form.get());
  run->SetParent(form.get());
  run->SetCaption("Run");
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(3, 4), QPointF(3, 4), QPointF(215, 45), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  const QString line = InputTraceLine(run, &press);
  EXPECT_TRUE(line.startsWith("press 1 at (215,45) on TSpeedButton 'Run' in 'Schedule a backup'"))
      << line.toStdString();
  // A form is named by its title after "in" and does not repeat it as a caption of its own.
  EXPECT_TRUE(InputTraceLine(form.get(), &press).contains("on TForm in 'Schedule a backup'"));

  // The handler writes to the same stderr as the trace, so positions in the captured text show
  // which came first.
  run->OnClick = [](TControl*) { std::fputs("the handler runs\n", stderr); };
  // Without a trace a click says nothing.
  testing::internal::CaptureStderr();
  run->Click();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "the handler runs\n");

  // The variable is read while installing, so it can be unset straight after; the trace stays on
  // until RemoveInputTrace.
  setenv("BURNER_TRACE_INPUT", "1", 1);
  InstallInputTraceFromEnvironment();
  unsetenv("BURNER_TRACE_INPUT");
  testing::internal::CaptureStderr();
  run->Click();
  const std::string said = testing::internal::GetCapturedStderr();
  // Removed before the first ASSERT, because a failing ASSERT leaves the test at once and would
  // leave the trace on.
  RemoveInputTrace();
  // The "[" right after the window title keeps this search from matching the later line, which has
  // "handled" in that place.
  const std::size_t before = said.find("click on TSpeedButton 'Run' in 'Schedule a backup' [");
  const std::size_t handler = said.find("the handler runs\n");
  const std::size_t after = said.find("click on TSpeedButton 'Run' in 'Schedule a backup' handled [");
  ASSERT_NE(before, std::string::npos) << said;
  ASSERT_NE(handler, std::string::npos) << said;
  ASSERT_NE(after, std::string::npos) << said;
  EXPECT_LT(before, handler) << said;
  EXPECT_LT(handler, after) << said;
  // rfind from position 0 can match only at the very start, so this tests that the output begins
  // with "input ".
  EXPECT_EQ(said.rfind("input ", 0), 0U) << said;
}

TEST(InputTrace, ANoteIsALineOfTheTraceAndNothingWithoutOne) {
  testing::internal::CaptureStderr();
  InputTraceNote("schedule: the task \"Manual\" begins (Run)");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

  setenv("BURNER_TRACE_INPUT", "1", 1);
  InstallInputTraceFromEnvironment();
  unsetenv("BURNER_TRACE_INPUT");
  testing::internal::CaptureStderr();
  InputTraceNote("schedule: the task \"Manual\" begins (Run)");
  const std::string said = testing::internal::GetCapturedStderr();
  RemoveInputTrace();
  EXPECT_EQ(said.rfind("input ", 0), 0U) << said;
  // The note must come through unchanged, quotes included, and end its line.
  EXPECT_NE(said.find(" note schedule: the task \"Manual\" begins (Run)\n"), std::string::npos) << said;
}
