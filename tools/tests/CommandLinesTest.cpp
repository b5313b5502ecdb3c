// The command lines of the program and of every tool beside it: --help
// prints the usage on stdout and exits 0 without a display, a bad command
// line prints it on stderr and exits 2, and scripts/screenshot writes its
// picture where it is run.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/tests/ToolTest.h"
#include "TestPaths.h"

namespace {

using namespace tool_tests;
namespace fs = std::filesystem;

struct Streams {
  int status = -1;
  std::string out;
  std::string err;
};

class CommandLines : public ToolTest {
 protected:
  // Runs `command` in the test's folder with its home there, stdout and
  // stderr apart, stopped only if it hangs. `environment` goes before it
  // (env's arguments).
  Streams Shell(const std::string& environment, const std::string& command) {
    const std::string err = Path("stderr.txt");
    const std::string line =
        "cd " + Q(dir_.string()) +
        " && env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM HOME=" + Q(dir_.string()) + " " +
        environment + " timeout -k 5 " + std::to_string(kChildLimitSeconds) + " " + command + " 2>" + Q(err);
    Streams streams;
    FILE* pipe = ::popen(line.c_str(), "r");
    if (pipe == nullptr) return streams;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) streams.out.append(buffer, n);
    const int raw = ::pclose(pipe);
    streams.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    streams.err = ReadAll(err);
    fs::remove(err);
    return streams;
  }
  Streams Tool(const std::string& environment, const std::string& tool, const std::string& args) {
    return Shell(environment, Q(bin_ + "/" + tool) + " " + args);
  }
};

const char* const kEveryTool[] = {"burner", "vdrive", "mkimage", "skinc", "gui-preview", "burner-encode"};

TEST_F(CommandLines, HelpPrintsTheUsageOnStdoutAndExitsZeroWithoutADisplay) {
  for (const char* tool : kEveryTool) {
    for (const char* help : {"--help", "-h"}) {
      SCOPED_TRACE(std::string(tool) + " " + help);
      const Streams run = Tool("", tool, help);
      EXPECT_EQ(run.status, 0) << run.err;
      EXPECT_TRUE(run.out.starts_with("usage: " + std::string(tool) + " ")) << run.out;
      EXPECT_EQ(run.err, "");
    }
  }
  // The program's usage names its option.
  EXPECT_TRUE(Contains(Tool("", "burner", "--help").out, "-Schedule"));
}

TEST_F(CommandLines, ABadCommandLineExitsTwoWithTheUsageOnStderr) {
  const struct {
    const char* tool;
    const char* args;
  } mistakes[] = {
      {"burner", "--bogus"},
      {"burner", "-Schedule now"},
      {"vdrive", "no-such-command"},
      {"vdrive", ""},
      {"mkimage", "--no-such-option"},
      {"mkimage", "a b c"},
      {"skinc", ""},
      {"skinc", "--decompile a.mskn"},
      {"gui-preview", "--no-such-option"},
      {"gui-preview", ""},
      {"burner-encode", "--no-such-option"},
  };
  for (const auto& mistake : mistakes) {
    SCOPED_TRACE(std::string(mistake.tool) + " " + mistake.args);
    const Streams run = Tool("QT_QPA_PLATFORM=offscreen", mistake.tool, mistake.args);
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_TRUE(Contains(run.err, "usage: " + std::string(mistake.tool) + " ")) << run.err;
    EXPECT_EQ(run.out, "");
    // Refused before anything starts: no window, nothing kept for the user.
    EXPECT_TRUE(fs::is_empty(dir_)) << "left in the test's home: " << fs::directory_iterator(dir_)->path();
  }
}

// Qt takes its own options out of the program's command line before the
// program judges what is left.
TEST_F(CommandLines, TheProgramLeavesQtItsOwnOptions) {
  const Streams help = Tool("", "burner", "-platform offscreen --help");
  EXPECT_EQ(help.status, 0) << help.err;
  EXPECT_TRUE(help.out.starts_with("usage: burner ")) << help.out;

  const Streams bogus = Tool("", "burner", "-platform offscreen -style fusion -qwindowtitle Burner --bogus");
  EXPECT_EQ(bogus.status, 2) << bogus.err;
  EXPECT_TRUE(Contains(bogus.err, "burner: unknown argument \"--bogus\"\n")) << bogus.err;
}

// The program judges its command line before it needs a display, and a
// display it cannot open is one line of its own, not Qt's abort. No X
// server answers at :4711 (the journeys' servers take the first free
// numbers from 0).
TEST_F(CommandLines, TheCommandLineComesBeforeTheDisplay) {
  const std::string no_server =
      "burner: cannot open the X display \":4711\": no X server answers there, or it refused the "
      "connection\n";
  const struct {
    const char* environment;
    const char* args;
    int status;
    std::string err;  // what stderr holds whole; "usage" for the refusal with the usage
    bool usage_out;   // the usage on stdout
  } cases[] = {
      {"", "--bogus", 2, "usage", false},
      {"DISPLAY=:4711", "--bogus", 2, "usage", false},
      {"DISPLAY=:4711", "-Schedule now", 2, "usage", false},
      {"DISPLAY=:4711", "-platform offscreen --bogus", 2, "usage", false},
      {"DISPLAY=:4711", "--help", 0, "", true},
      {"DISPLAY=:4711", "", 1, no_server, false},
      {"DISPLAY=:4711", "-Schedule", 1, no_server, false},
      {"", "-display :4711", 1, no_server, false},
      {"", "", 1,
       "burner: no display (DISPLAY, WAYLAND_DISPLAY and QT_QPA_PLATFORM are unset, and neither "
       "-platform nor -display is given); scripts/screenshot <window> <file.png> shows its windows under "
       "Xvfb\n",
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.environment) + " burner " + c.args);
    const Streams run = Tool(c.environment, "burner", c.args);
    EXPECT_EQ(run.status, c.status) << run.err;
    if (c.err == "usage") {
      EXPECT_TRUE(run.err.starts_with("burner: unknown argument ")) << run.err;
      EXPECT_TRUE(Contains(run.err, "\n\nusage: burner ")) << run.err;
    } else {
      EXPECT_EQ(run.err, c.err);
    }
    EXPECT_EQ(run.out.starts_with("usage: burner "), c.usage_out) << run.out;
    EXPECT_TRUE(fs::is_empty(dir_)) << "left in the test's home: " << fs::directory_iterator(dir_)->path();
  }
}

// A relative output path counts from the folder the script is run in,
// not from the repository's root.
TEST_F(CommandLines, ScreenshotWritesARelativePathWhereItIsRun) {
  if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0) GTEST_SKIP() << "xvfb-run is not installed";
  const std::string name = "screenshot-test-" + std::to_string(::getpid()) + ".png";
  const fs::path in_root = fs::path(BurnerSourceDir()) / name;
  const Streams run = Shell("BUILD=" + Q(fs::path(bin_).parent_path().string()),
                            Q(std::string(BurnerSourceDir()) + "/scripts/screenshot") + " about " + Q(name));
  const bool landed_in_root = fs::exists(in_root);
  fs::remove(in_root);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_FALSE(landed_in_root);
  EXPECT_EQ(ReadAll(Path(name)).substr(0, 8), "\x89PNG\r\n\x1a\n") << run.err;
}

}  // namespace
