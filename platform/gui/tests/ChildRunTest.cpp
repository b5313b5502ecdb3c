// ChildPassed, the judge of every parent test's child run, on stand-in
// children: small shell scripts run in this program's place through
// RunThisProgram, each printing the end of a GoogleTest log and ending as
// a real child might.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/gui/testmain/ChildRun.h"

namespace {

struct Case {
  const char* name;
  std::string script;  // run by sh in place of this program
  const char* fault;   // what the judge names; nullptr: the child passed
  int timeout_ms = 60000;
};

const std::string kPassingLog =
    "printf '[==========] 1 test from 1 test suite ran. (3 ms total)\\n[  PASSED  ] 1 test.\\n'";

const std::vector<Case> kCases = {
    {"a normal pass", kPassingLog, nullptr},
    {"status 1 after a passing log", kPassingLog + "; exit 1", "ended with status 1"},
    {"killed by a signal after its passing log", kPassingLog + "; kill -KILL $$", "crashed"},
    {"still running at its time limit", kPassingLog + "; exec sleep 60", "did not end within its time limit",
     500},
    {"every test skipped",
     "printf '[==========] 2 tests from 1 test suite ran. (0 ms total)\\n[  PASSED  ] 0 tests.\\n"
     "[  SKIPPED ] 2 tests, listed below:\\n[  SKIPPED ] A.B\\n[  SKIPPED ] A.C\\n'",
     "ran no test"},
    {"one test passed, one skipped",
     "printf '[==========] 2 tests from 1 test suite ran. (0 ms total)\\n[  PASSED  ] 1 test.\\n"
     "[  SKIPPED ] 1 test, listed below:\\n[  SKIPPED ] A.C\\n'",
     "skipped tests"},
    {"no test matched the filter",
     "printf '[==========] 0 tests from 0 test suites ran. (0 ms total)\\n[  PASSED  ] 0 tests.\\n'",
     "ran no test"},
    {"nothing printed, status 0", "exit 0", "ran no test"},
};

TEST(ChildRun, ChildPassedJudgesEachWayAChildEnds) {
  for (const Case& c : kCases) {
    const ChildRun child =
        RunThisProgram({"sh", "-c", QString::fromStdString(c.script), "sh"}, "*", {}, c.timeout_ms);
    const ::testing::AssertionResult verdict = ChildPassed(child);
    if (c.fault == nullptr) {
      EXPECT_TRUE(verdict) << c.name;
    } else {
      EXPECT_FALSE(verdict) << c.name << ": passed";
      EXPECT_NE(std::string(verdict.message()).find(std::string("the child run ") + c.fault),
                std::string::npos)
          << c.name << ": " << verdict.message();
    }
  }
}

}  // namespace
