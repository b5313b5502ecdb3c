#include "platform/core/RunLock.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

namespace {

namespace fs = std::filesystem;

class RunLockTest : public testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/burner-runlock-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }
  // A copy of the program starting: whether it tidied.
  std::unique_ptr<TRunLock> Start(bool* tidied) {
    *tidied = false;
    return std::make_unique<TRunLock>(path_(), [tidied] { *tidied = true; });
  }
  std::string path_() const { return dir_ + "/cache/running.lock"; }
  std::string dir_;
};

TEST_F(RunLockTest, OnlyTheCopyThatFindsNoOtherTidies) {
  bool tidied = false;
  auto first = Start(&tidied);
  EXPECT_TRUE(tidied);
  EXPECT_TRUE(first->WasAlone());
  EXPECT_TRUE(first->Held());
  EXPECT_TRUE(fs::exists(path_()));

  auto second = Start(&tidied);
  EXPECT_FALSE(tidied);
  EXPECT_FALSE(second->WasAlone());

  // The first ends; the second still runs, so a third does not tidy either.
  first.reset();
  auto third = Start(&tidied);
  EXPECT_FALSE(tidied);

  second.reset();
  third.reset();
  auto fourth = Start(&tidied);
  EXPECT_TRUE(tidied);
}

// A process the program started and that outlives it (the audio burning
// process) is no copy of the program: the next start tidies.
TEST_F(RunLockTest, AProcessStartedByTheProgramHoldsNoLock) {
  bool tidied = false;
  auto first = Start(&tidied);
  ASSERT_TRUE(tidied);
  pid_t child = 0;
  char sleep_path[] = "/bin/sleep";
  char seconds[] = "60";
  char* argv[] = {sleep_path, seconds, nullptr};
  ASSERT_EQ(posix_spawn(&child, sleep_path, nullptr, nullptr, argv, environ), 0);
  first.reset();
  auto next = Start(&tidied);
  EXPECT_TRUE(tidied);
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
}

TEST_F(RunLockTest, AFileThatCannotBeOpenedTidiesNothing) {
  fs::create_directories(path_());  // a folder where the file should be
  bool tidied = false;
  auto lock = Start(&tidied);
  EXPECT_FALSE(tidied);
  EXPECT_FALSE(lock->WasAlone());
  EXPECT_FALSE(lock->Held());
}

}  // namespace
