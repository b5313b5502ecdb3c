// The journal a killed import leaves, read by whoever opens the drive next:
// vdrive from any folder, a peer through the preload library, a copy of the
// drive's folder. Each finishes the change on the drive's own files and on
// nothing else; a journal that names other files, or one of the earlier
// version read from the wrong folder, is refused with what to do; and the
// scratch files of the killed import do not stay.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tools/tests/ToolTest.h"

namespace {

using namespace tool_tests;
namespace fs = std::filesystem;

// Where the drive lies (one/e.img), an unrelated folder to run commands
// from (elsewhere/), and the two discs the import goes between.
class ImportJournal : public ToolTest {
 protected:
  void SetUp() override {
    ToolTest::SetUp();
    if (!OnPath("strace")) GTEST_SKIP() << "strace is not installed (scripts/bootstrap installs it)";
    old_disc_ = Image("old.iso", 2000, 'a');
    new_disc_ = Image("new.iso", 1686, 'n');
    fs::create_directories(Path("elsewhere"));
  }

  // A drive in one/ holding the old disc, and an import of the new one run
  // from the test's folder and killed on entry to its `nth` call of
  // `syscall`. True when it was killed; false when it finished first.
  bool KilledImport(const std::string& syscall, int nth) {
    fs::remove_all(Path("one"));
    fs::remove_all(Path("two"));
    fs::create_directories(Path("one"));
    EXPECT_EQ(Run("vdrive", {"import", "one/e.img", "old.iso", "cd-r"}).status, 0);
    const Outcome import =
        RunStruck(syscall, nth, "KILL", "vdrive", {"import", "one/e.img", "new.iso", "dvd+r"});
    if (import.status == 0) return false;
    EXPECT_EQ(import.status, 128 + SIGKILL) << import.output;
    return true;
  }

  // Every file of a folder, with what a change of it would change: where a
  // link leads, or the file's inode, size and time of change (the images
  // are sparse files of gigabytes, too long to compare). The lock file,
  // which holds the last owner's process id, is left out.
  std::map<std::string, std::string> Listing(const std::string& folder) const {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(Path(folder))) {
      const std::string name = entry.path().filename().string();
      struct stat info {};
      ::lstat(entry.path().c_str(), &info);
      if (entry.is_symlink()) {
        files[name] = "-> " + fs::read_symlink(entry.path()).string();
      } else if (!Contains(name, ".lock")) {
        files[name] = std::to_string(info.st_ino) + " " + std::to_string(info.st_size) + " " +
                      std::to_string(info.st_ctim.tv_sec) + "." + std::to_string(info.st_ctim.tv_nsec);
      }
    }
    return files;
  }

  // The scratch files in a folder.
  std::vector<std::string> Scratch(const std::string& folder) const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(Path(folder))) {
      const std::string name = entry.path().filename().string();
      if (Contains(name, ".part") || Contains(name, ".tmp")) names.push_back(name);
    }
    return names;
  }

  // The disc of the drive `image`, exported from elsewhere: the old disc or
  // the new one, whole, and `show` (its vdrive show) says which.
  void ExpectOneDisc(const std::string& image, const Outcome& show) {
    ASSERT_EQ(show.status, 0) << show.output;
    const Outcome exported = RunIn(Path("elsewhere"), "vdrive", {"export", image, Path("back.iso")});
    ASSERT_EQ(exported.status, 0) << exported.output;
    const std::string back = ReadAll(Path("back.iso"));
    if (back == new_disc_) {
      EXPECT_TRUE(Contains(show.output, "Medium:     DVD+R") &&
                  Contains(show.output, "Used:       1686 blocks"))
          << show.output;
    } else {
      EXPECT_TRUE(back == old_disc_) << "the drive holds " << back.size() / kSectorSize
                                     << " blocks that are neither disc ("
                                     << (back.compare(0, kSectorSize, new_disc_, 0, kSectorSize) == 0
                                             ? "the new disc's head"
                                             : "another head")
                                     << ")\n"
                                     << show.output;
      EXPECT_TRUE(Contains(show.output, "Medium:     CD-R") &&
                  Contains(show.output, "Used:       2000 blocks"))
          << show.output;
    }
    EXPECT_FALSE(fs::exists(image + ".state.journal"));
  }

  std::string old_disc_;
  std::string new_disc_;
};

// Killed on entry to each rename and each write it makes from the commit
// on, the import is then met by each kind of reader: vdrive run from
// another folder with the drive's absolute path, xorriso through the
// preload library run from another folder, and vdrive on a copy of the
// drive's folder, which leaves the original as it was. Each finds one disc.
// The import's scratch files are named by show and gone once a command
// takes the drive.
TEST_F(ImportJournal, AKilledImportIsFinishedWhereverTheDriveIsOpenedFrom) {
  constexpr int kMostKills = 48;
  const bool peer = PeerUsable();
  if (!peer) std::cerr << "xorriso or the preload library is missing: no peer reads the drive\n";
  const std::string drive = Path("one/e.img");
  for (const std::string syscall : {"rename", "write"}) {
    // A sanitizer's runtime makes writes of its own before the import's
    // (probes of memory through a pipe), so the kills go on until the
    // import gets through; the bound only stops a runaway.
    bool finished = false;
    for (int nth = 1; nth <= kMostKills && !finished; ++nth) {
      for (const std::string reader : {"another folder", "a peer", "a copied folder"}) {
        SCOPED_TRACE("killed at " + syscall + " " + std::to_string(nth) + ", opened from " + reader);
        if (reader == "a peer" && !peer) continue;
        finished = !KilledImport(syscall, nth);
        if (finished) break;
        Outcome show;
        if (reader == "another folder") {
          // What the journal did not put in place is named, to be removed
          // by a command that takes the drive.
          show = RunIn(Path("elsewhere"), "vdrive", {"show", drive});
          for (const std::string& name : Scratch("one"))
            EXPECT_TRUE(Contains(show.output, "Scratch:    " + Path("one/" + name))) << show.output;
        } else if (reader == "a peer") {
          Write("elsewhere/DriveMap.ini", "[E]\nImage=" + drive + "\n");
          const Outcome toc = RunPeer(Path("elsewhere"), Path("elsewhere/DriveMap.ini"),
                                      {"xorriso", "-outdev", PeerDevice(), "-toc"});
          EXPECT_EQ(toc.status, 0) << toc.output;
          // The peer took the drive: nobody will finish what the import left.
          EXPECT_EQ(Scratch("one"), std::vector<std::string>{});
          show = RunIn(Path("elsewhere"), "vdrive", {"show", drive});
        } else {
          ASSERT_EQ(std::system(("cp -a " + Q(Path("one")) + " " + Q(Path("two"))).c_str()), 0);
          const auto original = Listing("one");
          show = Run("vdrive", {"show", "two/e.img"});
          EXPECT_TRUE(Listing("one") == original) << "opening the copy changed the original";
          ExpectOneDisc(Path("two/e.img"), show);
          continue;
        }
        ExpectOneDisc(drive, show);
        ASSERT_EQ(RunIn(Path("elsewhere"), "vdrive", {"close", drive}).status, 0);
        EXPECT_EQ(Scratch("one"), std::vector<std::string>{});
      }
    }
    EXPECT_TRUE(finished) << "the import was killed at every " << syscall << " tried";
  }
}

// Journals planted beside a drive that name files outside it: by absolute
// path, by a way up (".."), through a symbolic link out of the folder, or
// from the folder its program ran in (a journal of the earlier version).
// Neither a command that looks nor one that takes the drive carries one
// out: each says why and what to do, and nothing outside the drive changes.
TEST_F(ImportJournal, AJournalThatNamesFilesOutsideTheDriveIsRefused) {
  ASSERT_EQ(Run("vdrive", {"import", "e.img", "old.iso", "cd-r"}).status, 0);
  fs::create_directories(Path("out"));
  Write("out/src.txt", "src");
  Write("out/dst.txt", "dst");
  Write("out/victim.txt", "victim");
  fs::create_symlink(Path("out"), Path("outside"));
  fs::create_symlink(Path("out/src.txt"), Path(".e.img.state.AAAAAAAA.tmp"));
  const auto record = [](const std::string& word, const std::string& path) {
    return word + " " + std::to_string(path.size()) + ":" + path + "\n";
  };
  const std::string head = "burner commit journal 2\n";
  const struct {
    const char* name;
    std::string journal;
    std::string why;  // what the refusal says
  } cases[] = {
      {"absolute paths",
       head + record("from", Path("out/src.txt")) + record("to", Path("out/dst.txt")) +
           record("remove", Path("out/victim.txt")) + "end\n",
       "names \"" + Path("out/dst.txt") + "\", which is none of the files it may replace"},
      {"a way up", head + record("remove", "../" + dir_.filename().string() + "/out/victim.txt") + "end\n",
       "is neither a name in its folder nor an absolute path"},
      {"an absolute way up", head + record("remove", Path("out/../out/victim.txt")) + "end\n",
       "which is none of the files it may remove"},
      {"a link to a folder outside",
       head + record("from", Path("outside/.e.img.state.BBBBBBBB.tmp")) +
           record("to", Path("outside/e.img.state")) + "end\n",
       "which is none of the files it may replace"},
      {"a scratch file that links outside",
       head + record("from", ".e.img.state.AAAAAAAA.tmp") + record("to", "e.img.state") + "end\n",
       "which is not the temporary file it was but a symbolic link"},
      {"the earlier version's, from another folder",
       "burner commit journal 1\n" + record("from", "out/src.txt") + record("to", "out/dst.txt") + "end\n",
       "run the command from that folder to finish the change"},
  };
  const auto outside = Listing("out");
  const auto drive = Listing(".");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Write("e.img.state.journal", c.journal);
    for (const std::vector<std::string>& command :
         {std::vector<std::string>{"show", "e.img"}, {"close", "e.img"}, {"export", "e.img", "back.iso"}}) {
      SCOPED_TRACE(command[0]);
      const Outcome run = Run("vdrive", command);
      EXPECT_EQ(run.status, 1) << run.output;
      EXPECT_TRUE(Contains(run.output, c.why)) << run.output;
      EXPECT_TRUE(Contains(run.output, "Remove \"e.img.state.journal\" and put a disc in again"))
          << run.output;
    }
    EXPECT_TRUE(Listing("out") == outside) << "a file outside the drive changed";
    fs::remove(Path("e.img.state.journal"));
    EXPECT_TRUE(Listing(".") == drive) << "the drive's folder changed";
  }
}

// A journal of the earlier version, which named files from the folder its
// program ran in: finished when read from that folder, refused with what to
// do from any other, and never carried out on the files of a copy.
TEST_F(ImportJournal, AJournalOfTheEarlierVersionIsFinishedOnlyFromItsFolder) {
  // The journal of an import killed between its two renames, written again
  // as the earlier version wrote it, from the test's folder.
  ASSERT_TRUE(KilledImport("rename", 3));
  const std::string text = ReadAll(Path("one/e.img.state.journal"));
  std::string earlier = "burner commit journal 1\n";
  for (std::size_t at = text.find('\n') + 1; text.compare(at, 4, "end\n") != 0;) {
    const std::size_t space = text.find(' ', at), colon = text.find(':', space);
    const std::size_t length = std::stoul(text.substr(space + 1, colon - space - 1));
    const std::string path = "one/" + text.substr(colon + 1, length);
    earlier += text.substr(at, space - at) + " " + std::to_string(path.size()) + ":" + path + "\n";
    at = colon + 2 + length;
  }
  Write("one/e.img.state.journal", earlier + "end\n");

  const Outcome elsewhere = RunIn(Path("elsewhere"), "vdrive", {"show", Path("one/e.img")});
  EXPECT_EQ(elsewhere.status, 1) << elsewhere.output;
  EXPECT_TRUE(Contains(elsewhere.output, "run the command from that folder to finish the change") &&
              Contains(elsewhere.output, "and put a disc in again"))
      << elsewhere.output;
  ASSERT_EQ(std::system(("cp -a " + Q(Path("one")) + " " + Q(Path("two"))).c_str()), 0);
  const auto original = Listing("one");
  const Outcome copy = Run("vdrive", {"show", "two/e.img"});
  EXPECT_EQ(copy.status, 1) << copy.output;
  EXPECT_TRUE(Listing("one") == original) << "the copy's journal changed the original";
  ExpectOneDisc(Path("one/e.img"), Run("vdrive", {"show", "one/e.img"}));
}

}  // namespace
