// main() of every Qt test program: one application object for the whole run,
// on the offscreen platform unless the caller chose another (Xvfb).

#include <gtest/gtest.h>

#include <QApplication>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  // A parent test that runs this program on a given platform (an X server
  // under Xvfb) names it here: a wrapper that swapped the platform would
  // otherwise have the child compare offscreen pictures with offscreen ones
  // and pass.
  const QString expected = qEnvironmentVariable("BURNER_EXPECT_PLATFORM");
  if (!expected.isEmpty() && QGuiApplication::platformName() != expected) {
    std::fprintf(stderr, "this run was to be on the platform \"%s\" but runs on \"%s\": no test ran\n",
                 qPrintable(expected), qPrintable(QGuiApplication::platformName()));
    return 1;
  }
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
