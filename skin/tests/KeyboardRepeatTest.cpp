// Keyboard repeat timings come from the desktop: on X from the server's
// auto-repeat delay and interval, put on the classic settings' scale, and
// the scroll bar's held buttons repeat at them.

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QStyleHints>
#include <QTest>
#include <memory>

#include "platform/gui/Forms.h"
#include "platform/gui/X11Keyboard.h"
#include "platform/gui/testmain/ChildRun.h"
#include "skin/se_drawing.h"
#include "skin/se_scrollbar.h"

// Milliseconds and rates to the nearest step of the scale.
TEST(KeyboardRepeat, DesktopTimingsGoToTheNearestStep) {
  struct DelayCase {
    int ms;
    int setting;
  };
  for (const DelayCase c : {DelayCase{0, 0}, DelayCase{250, 0}, DelayCase{300, 1}, DelayCase{450, 1},
                            DelayCase{660, 2}, DelayCase{800, 3}, DelayCase{5000, 3}, DelayCase{-20, 0}})
    EXPECT_EQ(se::KeyboardDelaySettingFor(c.ms), c.setting) << c.ms;
  struct RateCase {
    double perSecond;
    int setting;
  };
  for (const RateCase c : {RateCase{0, 0}, RateCase{-4, 0}, RateCase{2.3, 0}, RateCase{20, 8},
                           RateCase{25, 10}, RateCase{30, 12}, RateCase{73.6, 31}, RateCase{1000, 31}})
    EXPECT_EQ(se::KeyboardSpeedSettingFor(c.perSecond), c.setting) << c.perSecond;
  // Every step's timing comes back through the scale unchanged (the fastest
  // steps share their rounded interval, so the step itself may not).
  for (int s = 0; s <= 3; ++s) EXPECT_EQ(se::KeyboardDelaySettingFor(se::GetKeyboardDelayMs(s)), s);
  for (int s = 0; s <= 31; ++s) {
    const int ms = se::GetKeyboardRepeatMs(s);
    EXPECT_EQ(se::GetKeyboardRepeatMs(se::KeyboardSpeedSettingFor(1000.0 / ms)), ms) << s;
  }
}

// Off X the rate is the one Qt's platform reports, the delay the default step.
TEST(KeyboardRepeat, OffXTheRateIsQtsAndTheDelayTheDefault) {
  if (QGuiApplication::platformName() == QLatin1String("xcb")) GTEST_SKIP() << "runs off X";
  EXPECT_FALSE(x11::KeyboardRepeatSettings().has_value());
  EXPECT_EQ(se::GetKeyboardDelayMs(), 400);
  const int rate = QGuiApplication::styleHints()->keyboardAutoRepeatRate();
  EXPECT_EQ(se::GetKeyboardRepeatMs(), se::GetKeyboardRepeatMs(se::KeyboardSpeedSettingFor(rate)));
}

// The child half of the next test: the server was started with a delay of
// 250 ms and an interval of 50 ms (20 a second).
TEST(KeyboardRepeatXvfb, Child) {
  if (!qEnvironmentVariableIsSet("BURNER_KEYREPEAT_CHILD"))
    GTEST_SKIP() << "runs only under ServerSettingsAreRead";
  ASSERT_EQ(QGuiApplication::platformName(), "xcb");
  const auto repeat = x11::KeyboardRepeatSettings();
  ASSERT_TRUE(repeat.has_value());
  EXPECT_EQ(repeat->delay_ms, 250);
  EXPECT_EQ(repeat->interval_ms, 50);
  EXPECT_EQ(se::KeyboardDelaySetting(), 0);
  EXPECT_EQ(se::KeyboardSpeedSetting(), 8);
  EXPECT_EQ(se::GetKeyboardDelayMs(), 200);
  EXPECT_EQ(se::GetKeyboardRepeatMs(), 48);

  // A held scroll-bar button waits the delay, then repeats at the rate.
  auto form = CreateUnique<TForm>();
  form->SetBounds(0, 0, 100, 240);
  auto* bar = Create<TSeCustomScrollBar>(form.get());
  bar->SetParent(form.get());
  bar->SetKind(sbVertical);
  bar->SetBounds(10, 10, 18, 200);
  form->Show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
  QTest::mousePress(bar, Qt::LeftButton, {}, QPoint(8, 190));
  ASSERT_NE(bar->Timer(), nullptr);
  EXPECT_EQ(bar->Timer()->Interval(), 200u);
  bar->Timer()->OnTimer(bar->Timer());
  EXPECT_EQ(bar->Timer()->Interval(), 48u);
  QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(8, 190));
}

TEST(KeyboardRepeatXvfb, ServerSettingsAreRead) {
  if (qEnvironmentVariableIsSet("BURNER_KEYREPEAT_CHILD")) GTEST_SKIP();
  const ChildRun child =
      RunUnderXvfb("KeyboardRepeatXvfb.Child", {{"BURNER_KEYREPEAT_CHILD", "1"}}, kXvfbChildLimitMs, {},
                   "-screen 0 640x480x24 -ardelay 250 -arinterval 50");
  if (!child.ran) GTEST_SKIP() << "xvfb-run is not installed: the X11 run did not happen";
  EXPECT_TRUE(ChildPassed(child));
  EXPECT_TRUE(child.log.contains("[  PASSED  ] 1 test")) << child.log.toStdString();
}
