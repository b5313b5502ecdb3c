#include "platform/core/StderrLines.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

TEST(StderrLines, EveryLineGetsThePrefix) {
  const struct {
    const char* text;
    const char* lines;
  } cases[] = {
      {"one line", "p: one line\n"},
      {"one line\n", "p: one line\n"},
      {"first\nsecond\nthird", "p: first\np: second\np: third\n"},
      {"head\n\nafter a blank\n\n", "p: head\np:\np: after a blank\np:\n"},
      {"dos\r\nlines\r\n", "p: dos\np: lines\n"},
      {"\nleading blank", "p:\np: leading blank\n"},
      {"", "p:\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(PrefixEveryLine("p: ", c.text), c.lines) << c.text;
}

TEST(StderrLines, SayOnStderrNamesTheProgramOnEachLine) {
  const std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("stderr-lines-" + std::to_string(::getpid()));
  std::fflush(stderr);
  const int saved = ::dup(2);
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(fd, 0);
  ::dup2(fd, 2);
  ::close(fd);
  SayOnStderr("Option.ini holds lines that are no setting:\n\nline 4\n");
  ::dup2(saved, 2);
  ::close(saved);
  std::ostringstream written;
  written << std::ifstream(file).rdbuf();
  std::filesystem::remove(file);
  EXPECT_EQ(written.str(), "burner: Option.ini holds lines that are no setting:\nburner:\nburner: line 4\n");
}

}  // namespace
