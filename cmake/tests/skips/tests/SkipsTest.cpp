// Cases that print what a parent test prints of its child's run, or skip
// for real; CheckSkips.cmake holds the outcome CTest must give each.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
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

}  // namespace
