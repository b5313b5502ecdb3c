// Accelerators through real input: on an X server of its own, the keys
// come from the keyboard as XTest makes them (xdotool); the focus must land
// where the label says, and a button must act, while an edit has the focus.

#include <gtest/gtest.h>

#include <QApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include "effects/QRXPanels.h"
#include "effects/QRXShapeButton.h"
#include "platform/gui/Forms.h"
#include "platform/gui/StdCtrls.h"
#include "platform/gui/testmain/ChildRun.h"
#include "platform/gui/testmain/Patience.h"

namespace {

// Types `keys` on the real keyboard of the display.
void PressKeys(const QString& keys) {
  QProcess xdotool;
  xdotool.start("xdotool", {"key", "--clearmodifiers", keys});
  ASSERT_TRUE(xdotool.waitForFinished(kPatienceMs));
  ASSERT_EQ(xdotool.exitCode(), 0) << xdotool.readAllStandardError().toStdString();
}

// Waits for `done` (QTRY_* would return silently out of a gtest body).
template <class F>
bool WaitFor(F done) {
  return QTest::qWaitFor(done, kPatienceMs);
}

}  // namespace

// The child half: runs only on the X server SameUnderXvfb starts.
TEST(QRXAcceleratorXvfb, Child) {
  if (!qEnvironmentVariableIsSet("BURNER_ACCEL_CHILD"))
    GTEST_SKIP() << "runs only under AltLetterMovesTheFocus";
  auto form = CreateUnique<TForm>();
  form->SetBounds(100, 100, 300, 140);
  auto* first = Create<TEdit>(form.get());
  first->SetParent(form.get());
  first->SetBounds(10, 10, 120, 24);
  auto* second = Create<TEdit>(form.get());
  second->SetParent(form.get());
  second->SetBounds(10, 80, 120, 24);
  auto* label = Create<TQRXSimpleLabel>(form.get());
  label->SetParent(form.get());
  label->SetBounds(10, 50, 100, 20);
  label->SetCaption("&Name");
  label->SetFocusControl(second);
  auto* button = Create<TQRXShapeButton>(form.get());
  button->SetParent(form.get());
  button->SetBounds(150, 10, 100, 30);
  button->SetCaption("&Go");
  int clicks = 0;
  button->OnClick = [&](TControl*) { ++clicks; };
  form->Show();
  form->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(form.get(), kPatienceMs));
  first->SetFocus();
  ASSERT_TRUE(WaitFor([&] { return first->Focused(); }));

  // Another letter, and the label's letter while it shows no accelerator,
  // leave the focus where it is.
  PressKeys("alt+x");
  label->SetShowAccelChar(false);
  PressKeys("alt+n");
  QTest::qWait(200);
  EXPECT_TRUE(first->Focused());
  EXPECT_FALSE(second->Focused());

  label->SetShowAccelChar(true);
  const QString typed = first->Text();
  PressKeys("alt+n");
  EXPECT_TRUE(WaitFor([&] { return second->Focused(); }));
  // The accelerator is no text for the edit that had the focus.
  EXPECT_EQ(first->Text().toStdString(), typed.toStdString());

  // A button's accelerator takes Alt with its letter from an edit too.
  PressKeys("alt+g");
  EXPECT_TRUE(WaitFor([&] { return clicks == 1; }));
  EXPECT_EQ(second->Text().toStdString(), "");
}

TEST(QRXAcceleratorXvfb, AltLetterMovesTheFocus) {
  if (QStandardPaths::findExecutable("xdotool").isEmpty()) GTEST_SKIP() << "xdotool is not installed";
  const ChildRun child = RunUnderXvfb("QRXAcceleratorXvfb.Child", {{"BURNER_ACCEL_CHILD", "1"}});
  if (!child.ran) GTEST_SKIP() << "xvfb-run is not installed: the real-input check did not run";
  EXPECT_TRUE(ChildPassed(child));
  EXPECT_TRUE(child.log.contains("[  PASSED  ] 1 test")) << child.log.toStdString();
}
