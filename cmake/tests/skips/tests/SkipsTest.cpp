// Cases that print what a parent test prints of its child's run, skip for
// real, or end as a crash of the leak checker alone does; CheckSkips.cmake
// holds the outcome CTest must give each.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

// What a child run of a test program prints when one of its tests skipped.
const char* const kChildLog =
    "[==========] 2 tests from 1 test suite ran. (5 ms total)\n"
    "[  PASSED  ] 1 test.\n"
    "[  SKIPPED ] 1 test, listed below:\n"
    "[  SKIPPED ] Child.Skipped\n";

TEST(Skips, AFailureThatShowsAChildLogFails) { ADD_FAILURE() << "the child failed:\n" << kChildLog; }

TEST(Skips, APassThatPrintsAChildLogPasses) { std::fputs(kChildLog, stdout); }

TEST(Skips, ACrashAfterAChildLogIsACrash) {
  std::fputs(kChildLog, stdout);
  std::fflush(stdout);
  std::abort();
}

// A line longer than the runner takes in one piece, without its end, whose
// marker lies across the point where the runner cuts it.
TEST(Skips, AFailureWhoseLongLineEndsInAMarkerFails) {
  std::fputs(std::string(65530, 'x').c_str(), stdout);
  std::fflush(stdout);
  std::fputs("[  SKIPPED ] T.B", stdout);
  std::fflush(stdout);
  _exit(1);
}

TEST(Skips, ASkipIsSkipped) { GTEST_SKIP() << "nothing to do here"; }

// As a sanitizer's report at exit fails a program whose tests all passed
// or skipped.
TEST(Skips, ASkipWhoseProgramFailsAtExitFails) {
  std::atexit([] {
    std::fputs("ERROR: the program failed as it ended\n", stderr);
    std::fflush(stdout);
    _exit(1);
  });
  GTEST_SKIP() << "skipped, then the program fails";
}

// A mark beside the program, named for the runner: the runner stays the
// parent of every run it makes of one test.
std::string RunMark() {
  char self[4096] = {};
  if (readlink("/proc/self/exe", self, sizeof self - 1) <= 0) return "skips-run-mark";
  std::string path = self;
  return path.substr(0, path.rfind('/') + 1) + "run-mark-" + std::to_string(getppid());
}

bool SecondRun() {
  FILE* f = std::fopen(RunMark().c_str(), "r");
  if (f) std::fclose(f);
  return f != nullptr;
}

// What LeakSanitizer prints when its own tracer crashes as a program ends
// whose tests passed: in every run, or only in the first run under one
// runner.
void LeakCheckerCrashesAtExit(bool only_first_run) {
  static bool once;
  once = only_first_run;
  std::atexit([] {
    if (once) {
      if (SecondRun()) return;
      if (FILE* f = std::fopen(RunMark().c_str(), "w")) std::fclose(f);
    }
    std::fflush(stdout);
    std::fputs("Tracer caught signal 11: addr=0x7e8 pc=0x7f0000000000 sp=0x7f0000000000\n"
               "==1==LeakSanitizer has encountered a fatal error.\n",
               stderr);
    _exit(1);
  });
}

TEST(Skips, ALeakCheckerThatCrashedOnceIsRunAgain) { LeakCheckerCrashesAtExit(true); }

TEST(Skips, ALeakCheckerThatCrashesEveryTimeFails) { LeakCheckerCrashesAtExit(false); }

// Run again, it would pass.
TEST(Skips, AFailedTestIsNotRunAgainForALeakCheckerCrash) {
  LeakCheckerCrashesAtExit(true);
  EXPECT_TRUE(SecondRun()) << "failed before the leak checker crashed";
}

// As a box waiting for a person would hold a test for ever: CTest ends it at
// the project's time limit and names it. It gives up by itself long after,
// should it outlive the kill.
TEST(Skips, AHangIsEndedAtItsTimeLimit) {
  for (int slept = 0; slept < 120; ++slept) sleep(1);
}

}  // namespace
