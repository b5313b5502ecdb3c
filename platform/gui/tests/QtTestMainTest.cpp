// The test programs' main() refuses to run tests on another platform than
// the one a parent test asked its child for: the Xvfb comparisons would
// otherwise pass with their child drawn offscreen.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>

namespace {

struct ChildRun {
  int exit_code = -1;
  QString log;
};

ChildRun RunThisProgram(const QString& expected_platform) {
  QProcess child;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QT_QPA_PLATFORM", "offscreen");
  env.insert("BURNER_EXPECT_PLATFORM", expected_platform);
  child.setProcessEnvironment(env);
  child.setProcessChannelMode(QProcess::MergedChannels);
  child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=QtTestMain.ChildHalf"});
  ChildRun run;
  if (child.waitForFinished(60000)) run.exit_code = child.exitCode();
  run.log = QString::fromLocal8Bit(child.readAll());
  return run;
}

}  // namespace

// The child half of the next test: passes wherever it runs.
TEST(QtTestMain, ChildHalf) { SUCCEED(); }

TEST(QtTestMain, AChildOnAnotherPlatformThanAskedRunsNoTestAndFails) {
  const ChildRun refused = RunThisProgram("xcb");
  EXPECT_EQ(refused.exit_code, 1) << refused.log.toStdString();
  EXPECT_TRUE(refused.log.contains("to be on the platform \"xcb\" but runs on \"offscreen\"")) << refused.log.toStdString();
  EXPECT_FALSE(refused.log.contains("[ RUN")) << refused.log.toStdString();

  const ChildRun asked = RunThisProgram("offscreen");
  EXPECT_EQ(asked.exit_code, 0) << asked.log.toStdString();
  EXPECT_TRUE(asked.log.contains("[       OK ] QtTestMain.ChildHalf")) << asked.log.toStdString();
}
