// The command-line tools interrupted in the middle of a write, and given
// names they cannot keep or follow: what was there before stays whole, no
// scratch file is left, and every refusal names its reason.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tools/tests/ToolTest.h"
#include "TestPaths.h"

namespace {

using namespace tool_tests;
namespace fs = std::filesystem;
using special_files::KindOf;

class Interrupted : public ToolTest {};

const int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP};

// SIGINT, SIGTERM or SIGHUP while an image is being written ends the tool
// by that signal; the old file at the target stays and the scratch file
// beside it goes.
TEST_F(Interrupted, AnImageWriteLeavesTheOldFileAndNoScratchFile) {
  fs::create_directories(Path("src/sub"));
  Write("src/a.txt", std::string(300000, 'a'));
  Write("src/sub/b.txt", "b contents\n");
  Write("in.iso", std::string(40 * kSectorSize, 'x'));
  const Outcome import = Run("vdrive", {"import", "e.img", "in.iso", "cd-r"});
  ASSERT_EQ(import.status, 0) << import.output;
  Write("victim.iso", "the old image");

  const struct {
    std::string tool;
    std::vector<std::string> args;
  } writers[] = {
      {"mkimage", {"src", "victim.iso"}},
      {"mkimage", {"--threaded", "src", "victim.iso"}},
      {"vdrive", {"export", "e.img", "victim.iso"}},
  };
  for (const auto& w : writers) {
    for (const int signal_number : kEndingSignals) {
      SCOPED_TRACE(w.tool + " " + w.args[0] + ", signal " + std::to_string(signal_number));
      const Outcome run = RunInterrupted(w.tool, w.args, "output-written", signal_number);
      EXPECT_NE(run.status, kDidNotEnd) << w.tool << " did not end within a minute of the signal and was killed";
      EXPECT_EQ(run.status, 128 + signal_number) << run.output;
      EXPECT_EQ(ReadAll(Path("victim.iso")), "the old image");
      EXPECT_EQ(NamesHolding(".part"), std::vector<std::string>{});
    }
  }
}

// An import interrupted while it copies leaves the disc that was there,
// its state and its image together; the import run again then succeeds.
TEST_F(Interrupted, AnImportLeavesTheOldDisc) {
  std::string small(200 * kSectorSize, 's'), big(3000 * kSectorSize, 'b');
  small.back() = 'S';
  Write("small.iso", small);
  Write("big.iso", big);
  const Outcome first = Run("vdrive", {"import", "d3.img", "small.iso", "cd-r"});
  ASSERT_EQ(first.status, 0) << first.output;

  const Outcome cut = RunInterrupted("vdrive", {"import", "d3.img", "big.iso", "dvd+r"}, "import-copied", SIGINT);
  EXPECT_EQ(cut.status, 128 + SIGINT) << cut.output;
  const Outcome show = Run("vdrive", {"show", "d3.img"});
  EXPECT_EQ(show.status, 0) << show.output;
  EXPECT_TRUE(Contains(show.output, "Medium:     CD-R")) << show.output;
  EXPECT_TRUE(Contains(show.output, "Status:     complete")) << show.output;
  EXPECT_TRUE(Contains(show.output, "Used:       200 blocks")) << show.output;
  const Outcome back = Run("vdrive", {"export", "d3.img", "back.iso"});
  EXPECT_EQ(back.status, 0) << back.output;
  EXPECT_TRUE(ReadAll(Path("back.iso")) == small) << "the exported disc is not the first image";
  EXPECT_EQ(NamesHolding(".part"), std::vector<std::string>{});
  EXPECT_EQ(NamesHolding(".tmp"), std::vector<std::string>{});

  const Outcome again = Run("vdrive", {"import", "d3.img", "big.iso", "dvd+r"});
  ASSERT_EQ(again.status, 0) << again.output;
  EXPECT_TRUE(Contains(Run("vdrive", {"show", "d3.img"}).output, "Used:       3000 blocks"));
  ASSERT_EQ(Run("vdrive", {"export", "d3.img", "back.iso"}).status, 0);
  EXPECT_TRUE(ReadAll(Path("back.iso")) == big) << "the exported disc is not the second image";
}

// An output path that is a loop of links is refused with the system's
// reason, and neither link is replaced.
TEST_F(ToolTest, AnOutputThatIsALoopOfLinksIsRefused) {
  fs::create_directories(Path("src"));
  Write("src/a.txt", "a\n");
  fs::copy(fs::path(BurnerSourceDir()) / "resources/skins/slate", Path("skin"), fs::copy_options::recursive);
  const struct {
    std::string tool;
    std::vector<std::string> args;
    std::string loop;  // the link named, which points to "other-" + loop
  } cases[] = {
      {"mkimage", {"src", "a.iso"}, "a.iso"},
      {"mkimage", {"--threaded", "src", "a.iso"}, "a.iso"},
      {"skinc", {"skin/skin.txt", "a.mskn"}, "a.mskn"},
      {"gui-preview", {"about", "--output", "a.png"}, "a.png"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tool + " " + c.args[0]);
    fs::create_symlink("other-" + c.loop, Path(c.loop));
    fs::create_symlink(c.loop, Path("other-" + c.loop));
    const Outcome run = Run(c.tool, c.args);
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_TRUE(Contains(run.output, "Too many levels of symbolic links")) << run.output;
    EXPECT_EQ(KindOf(Path(c.loop)), "link");
    EXPECT_EQ(KindOf(Path("other-" + c.loop)), "link");
    fs::remove(Path(c.loop));
    fs::remove(Path("other-" + c.loop));
  }
}

// A drive name that a line of the state file cannot hold is refused before
// anything is made; the drives named well still work.
TEST_F(ToolTest, VdriveRefusesADriveNameItsStateFileCannotKeep) {
  for (const std::string name : {"a\nb.img", " lead.img", "trail.img ", "tab.img\t"}) {
    const Outcome run = Run("vdrive", {"insert", name, "cd-r"});
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_TRUE(Contains(run.output, "which its state file cannot keep")) << run.output;
    EXPECT_TRUE(fs::is_empty(dir_)) << "files were made for \"" << name << "\"";
  }
  const Outcome good = Run("vdrive", {"insert", "in between.img", "cd-r"});
  EXPECT_EQ(good.status, 0) << good.output;
  EXPECT_TRUE(Contains(Run("vdrive", {"show", "in between.img"}).output, "Status:     blank"));
}

// vdrive list names a drive whose state file is a loop of links as
// unusable, with the reason, and lists the drives after it.
TEST_F(ToolTest, VdriveListGoesOnPastAStateFileItCannotLookAt) {
  Write("map.ini", "[E]\nImage=e.img\nMedium=cd-r\n[F]\nImage=f.img\nMedium=dvd+r\n");
  fs::create_symlink("loop", Path("e.img.state"));
  fs::create_symlink("e.img.state", Path("loop"));
  ASSERT_EQ(Run("vdrive", {"insert", "f.img", "dvd+r"}).status, 0);
  const Outcome list = Run("vdrive", {"list", "map.ini"});
  EXPECT_EQ(list.status, 1) << list.output;
  EXPECT_TRUE(Contains(list.output, "E:  unusable")) << list.output;
  EXPECT_TRUE(
      Contains(list.output,
               "vdrive: The state file \"e.img.state\" cannot be used: Too many levels of symbolic links\n"))
      << list.output;
  EXPECT_TRUE(Contains(list.output, "F:  DVD+R")) << list.output;
  EXPECT_FALSE(Contains(list.output, "filesystem error")) << list.output;
}

// What the walk loses with a folder deeper than a path can reach is named
// from its top: the folder that went with all it held. A folder emptied by
// a FIFO is named the same way; an empty folder is no loss, and is named
// as what it is.
TEST_F(ToolTest, MkimageNamesTheFoldersItLeftOutWhole) {
  fs::create_directories(Path("src/fifo-only/inner"));
  fs::create_directories(Path("src/empty"));
  Write("src/top.txt", "top contents\n");
  MakeFifo("src/fifo-only/inner/pipe");
  // A chain of 1000 folders, far longer than PATH_MAX: made one below the
  // other, each from the descriptor of the one above.
  int at = ::open(Path("src").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  for (int level = 0; level < 1000 && at >= 0; ++level) {
    ASSERT_EQ(::mkdirat(at, "folder", 0755), 0);
    const int next = ::openat(at, "folder", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ::close(at);
    at = next;
  }
  ASSERT_GE(at, 0);
  ::close(at);

  const Outcome run = Run("mkimage", {"src", "deep.iso"});
  EXPECT_EQ(run.status, 3) << run.output.substr(0, 2000);
  EXPECT_TRUE(Contains(run.output, "File name too long")) << run.output.substr(0, 2000);
  const std::string whole = "FOLDER LEFT OUT WITH ALL IT HOLDS (NOTHING IN IT COULD BE ADDED): ";
  EXPECT_TRUE(Contains(run.output, whole + "\"src/folder\"\n")) << run.output.substr(0, 2000);
  EXPECT_TRUE(Contains(run.output, whole + "\"src/fifo-only\"\n")) << run.output.substr(0, 2000);
  EXPECT_FALSE(Contains(run.output, whole + "\"src/empty\"")) << run.output.substr(0, 2000);
  EXPECT_TRUE(Contains(run.output, "mkimage: EMPTY FOLDER LEFT OUT (A DISC KEEPS NONE): \"src/empty\"\n"))
      << run.output.substr(0, 2000);
  EXPECT_TRUE(Contains(run.output, "the image lacks the 4 entries named above")) << run.output.substr(0, 2000);
  const std::string image = ReadAll(Path("deep.iso"));
  EXPECT_TRUE(LooksLikeAnImage(image));
  EXPECT_TRUE(Contains(image, "top contents"));
  // A reader of the disc finds the file and nothing of what was left out.
  const Outcome listing = Run("", {"-f", "-J", "-i", "deep.iso"}, false, "isoinfo");
  EXPECT_EQ(listing.status, 0) << listing.output;
  EXPECT_EQ(listing.output, "/top.txt;1\n");
  // rm walks a tree deeper than a path can name; the fixture's clean-up cannot.
  EXPECT_EQ(std::system(("rm -rf " + Q(Path("src"))).c_str()), 0);
}

}  // namespace
