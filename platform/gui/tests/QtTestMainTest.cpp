// The test programs' main() refuses to run tests on another platform than
// the one a parent test asked its child for: the Xvfb comparisons would
// otherwise pass with their child drawn offscreen.

#include <gtest/gtest.h>

#include "platform/gui/testmain/ChildRun.h"

namespace {

ChildRun RunChildHalf(const QString& expected_platform) {
  return RunThisProgram({}, "QtTestMain.ChildHalf",
                        {{"QT_QPA_PLATFORM", "offscreen"},
                         {"BURNER_EXPECT_PLATFORM", expected_platform},
                         {"BURNER_QTTESTMAIN_CHILD", "1"}},
                        60000);
}

}  // namespace

// The child half of the next test; does nothing in a normal run.
TEST(QtTestMain, ChildHalf) {
  if (!qEnvironmentVariableIsSet("BURNER_QTTESTMAIN_CHILD"))
    GTEST_SKIP() << "runs only as the child of AChildOnAnotherPlatformThanAskedRunsNoTestAndFails";
}

TEST(QtTestMain, AChildOnAnotherPlatformThanAskedRunsNoTestAndFails) {
  const ChildRun refused = RunChildHalf("xcb");
  EXPECT_EQ(refused.exit_code, 1) << refused.log.toStdString();
  EXPECT_TRUE(refused.log.contains("to be on the platform \"xcb\" but runs on \"offscreen\"")) << refused.log.toStdString();
  EXPECT_FALSE(refused.log.contains("[ RUN")) << refused.log.toStdString();

  const ChildRun asked = RunChildHalf("offscreen");
  EXPECT_TRUE(ChildPassed(asked));
  EXPECT_TRUE(asked.log.contains("[       OK ] QtTestMain.ChildHalf")) << asked.log.toStdString();
}
