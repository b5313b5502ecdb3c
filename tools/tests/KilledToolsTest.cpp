// The tools killed or interrupted at every step of putting a file in place,
// with strace choosing the step: an import killed anywhere leaves the old
// disc or the new one, never a mixture, and a signal in the first moments
// of a write leaves no scratch file.

#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tools/tests/ChildTool.h"
#include "tools/tests/ToolTest.h"

namespace {

using namespace tool_tests;

class KilledTools : public ToolTest {
 protected:
  void SetUp() override {
    ToolTest::SetUp();
    if (!OnPath("strace")) GTEST_SKIP() << "strace is not installed (scripts/bootstrap installs it)";
  }
};

// vdrive import killed (SIGKILL, no cleaning up) on entry to each of its
// renames: the next command finds the old disc or the new one, whole,
// image and state alike.
TEST_F(KilledTools, AnImportKilledAtAnyRenameLeavesOneDisc) {
  const std::string old_disc = Image("old.iso", 2000, 'a');
  const std::string new_disc = Image("new.iso", 1686, 'n');
  bool finished = false;
  for (int nth = 1; nth <= 8 && !finished; ++nth) {
    SCOPED_TRACE("killed at rename " + std::to_string(nth));
    ASSERT_EQ(Run("vdrive", {"import", "e.img", "old.iso", "cd-r"}).status, 0);
    const Outcome import = RunStruck("rename", nth, "KILL", "vdrive", {"import", "e.img", "new.iso", "dvd+r"});
    finished = import.status == 0;  // it made fewer renames than that
    if (!finished) {
      EXPECT_EQ(import.status, 128 + SIGKILL) << import.output;
    }

    const Outcome show = Run("vdrive", {"show", "e.img"});
    ASSERT_EQ(show.status, 0) << show.output;
    const Outcome exported = Run("vdrive", {"export", "e.img", "back.iso"});
    ASSERT_EQ(exported.status, 0) << exported.output;
    const std::string back = ReadAll(Path("back.iso"));
    if (back == new_disc) {
      EXPECT_TRUE(Contains(show.output, "Medium:     DVD+R") && Contains(show.output, "Used:       1686 blocks"))
          << show.output;
    } else {
      EXPECT_TRUE(back == old_disc) << "the drive holds " << back.size() / kSectorSize
                                    << " blocks that are neither disc\n"
                                    << show.output;
      EXPECT_TRUE(Contains(show.output, "Medium:     CD-R") && Contains(show.output, "Used:       2000 blocks"))
          << show.output;
    }
    // The drive is a whole one again: nothing of the change is left to do.
    EXPECT_FALSE(std::filesystem::exists(Path("e.img.state.journal")));
  }
  EXPECT_TRUE(finished) << "the import was killed at every rename tried";
}

// A journal left by a killed import that cannot be carried out (here, one
// made unreadable): every command says the drive is damaged and what to
// do, and doing that brings the drive back.
TEST_F(KilledTools, AnImportThatCannotBeFinishedIsNamedWithWhatToDo) {
  Image("old.iso", 200, 'a');
  const std::string new_disc = Image("new.iso", 100, 'n');
  ASSERT_EQ(Run("vdrive", {"import", "e.img", "old.iso", "cd-r"}).status, 0);
  const Outcome killed = RunStruck("rename", 2, "KILL", "vdrive", {"import", "e.img", "new.iso", "dvd+r"});
  ASSERT_EQ(killed.status, 128 + SIGKILL) << killed.output;
  ASSERT_EQ(NamesHolding(".journal"), std::vector<std::string>{"e.img.state.journal"});
  Write("e.img.state.journal", "burner commit journal 1\nfrom 999:x\n");

  for (const std::vector<std::string>& command :
       {std::vector<std::string>{"show", "e.img"}, {"export", "e.img", "back.iso"}, {"eject", "e.img"}}) {
    SCOPED_TRACE(command[0]);
    const Outcome run = Run("vdrive", command);
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_TRUE(Contains(run.output, "was left half changed") &&
                Contains(run.output, "Remove \"e.img.state.journal\" and put a disc in again"))
        << run.output;
  }
  std::filesystem::remove(Path("e.img.state.journal"));
  ASSERT_EQ(Run("vdrive", {"import", "e.img", "new.iso", "dvd+r"}).status, 0);
  ASSERT_EQ(Run("vdrive", {"export", "e.img", "back.iso"}).status, 0);
  EXPECT_TRUE(ReadAll(Path("back.iso")) == new_disc);
}

// SIGINT on entry to each of the first calls that set or ask a signal's
// action, that is from the first moments of a write on: the tool ends by
// the signal (or finishes) and leaves no scratch file, and the file it was
// to replace stays as it was.
TEST_F(KilledTools, ASignalInTheFirstMomentsOfAWriteLeavesNoScratchFile) {
  std::filesystem::create_directories(Path("src"));
  Write("src/a.txt", std::string(100000, 'a'));
  Image("in.iso", 300, 'i');
  ASSERT_EQ(Run("vdrive", {"import", "e.img", "in.iso", "cd-r"}).status, 0);
  const struct {
    std::string tool;
    std::vector<std::string> args;
    std::string target;  // an old file there stays when the tool is interrupted; empty: none
  } writers[] = {
      {"mkimage", {"src", "out.iso"}, "out.iso"},
      {"mkimage", {"--threaded", "src", "out.iso"}, "out.iso"},
      {"vdrive", {"export", "e.img", "out.iso"}, "out.iso"},
      {"vdrive", {"import", "f.img", "in.iso", "cd-r"}, ""},
  };
  for (const auto& w : writers) {
    for (int nth = 1; nth <= 4; ++nth) {
      SCOPED_TRACE(w.tool + " " + w.args[0] + ", SIGINT at call " + std::to_string(nth));
      if (!w.target.empty()) Write(w.target, "the old file");
      const Outcome run = RunStruck("rt_sigaction", nth, "INT", w.tool, w.args);
      EXPECT_TRUE(run.status == 0 || run.status == 128 + SIGINT) << run.output;
      EXPECT_EQ(NamesHolding(".part"), std::vector<std::string>{}) << run.output;
      EXPECT_EQ(NamesHolding(".tmp"), std::vector<std::string>{}) << run.output;
      if (run.status != 0 && !w.target.empty()) {
        EXPECT_EQ(ReadAll(Path(w.target)), "the old file");
      }
      // Each case on its own: nothing of this one is left for the next.
      std::vector<std::string> made = {"f.img", "f.img.state", "f.img.state.lock", "out.iso"};
      for (const char* part : {".part", ".tmp"})
        for (const std::string& name : NamesHolding(part)) made.push_back(name);
      for (const std::string& name : made) std::filesystem::remove(Path(name));
    }
  }
}

}  // namespace
