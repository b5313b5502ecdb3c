// Two programs on one virtual drive at once: an export beside a command that
// changes the disc copies one disc whole or fails saying why, and a peer
// program refused a drive (held by another program, or one whose files
// cannot be used) is told why on stderr, once.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "tools/tests/ChildTool.h"
#include "tools/tests/ToolTest.h"

namespace {

using namespace tool_tests;
using namespace std::chrono_literals;

class ToolsAtOnce : public ToolTest {
 protected:
  std::string Tool(const std::string& name) const { return bin_ + "/" + name; }
  int Count(const std::string& text, const std::string& part) const {
    int count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
  }
};

// Reads a FIFO without waiting: what is there, until its writer is gone.
class FifoDrain {
 public:
  explicit FifoDrain(const std::string& path) : fd_(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)) {}
  ~FifoDrain() {
    if (fd_ >= 0) ::close(fd_);
  }
  bool Opened() const { return fd_ >= 0; }
  // Reads until at least `bytes` came, or the writer closed its end after
  // writing (true when they came).
  bool ReadAtLeast(std::size_t bytes, std::chrono::seconds limit = 60s) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (data_.size() < bytes && std::chrono::steady_clock::now() < until) {
      char buffer[65536];
      const ssize_t got = ::read(fd_, buffer, sizeof buffer);
      if (got > 0) {
        data_.append(buffer, static_cast<std::size_t>(got));
        continue;
      }
      if (got == 0 && !data_.empty()) return false;  // the writer is done
      std::this_thread::sleep_for(2ms);
    }
    return data_.size() >= bytes;
  }
  void ReadToEnd() { ReadAtLeast(static_cast<std::size_t>(-1)); }
  const std::string& Data() const { return data_; }

 private:
  int fd_;
  std::string data_;
};

// An export under way when another vdrive command changes the disc (the
// export is held in the middle of its copy by the slow reader of its FIFO):
// the change waits for the copy, saying so, and the copy is the old disc,
// whole.
TEST_F(ToolsAtOnce, AnExportHeldInItsCopyIsTheOldDiscWhole) {
  const std::string old_disc = Image("old.iso", 2000, 'a');
  Image("new.iso", 1500, 'n');
  const struct {
    const char* name;
    std::vector<std::string> change;  // after "vdrive"
    const char* medium_after;         // what `vdrive show` says the drive holds then
  } cases[] = {
      {"eject", {"eject", "e.img"}, "Medium:     none"},
      {"insert", {"insert", "e.img", "dvd+rw"}, "Medium:     DVD+RW"},
      {"import", {"import", "e.img", "new.iso", "dvd+r"}, "Medium:     DVD+R"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(Run("vdrive", {"import", "e.img", "old.iso", "cd-r"}).status, 0);
    ::unlink(Path("out.fifo").c_str());
    MakeFifo("out.fifo");
    FifoDrain reader(Path("out.fifo"));
    ASSERT_TRUE(reader.Opened());
    ChildTool exporter(dir_.string(), {Tool("vdrive"), "export", "e.img", "out.fifo"}, Path("export.log"));
    // The export has read the disc's state and its first blocks, and waits
    // for the FIFO to take the rest.
    ASSERT_TRUE(reader.ReadAtLeast(64 * 1024)) << exporter.Output();

    std::vector<std::string> argv = {Tool("vdrive")};
    argv.insert(argv.end(), c.change.begin(), c.change.end());
    ChildTool change(dir_.string(), argv, Path("change.log"));
    // Today the change either ends at once or waits for the copy and says so.
    const bool waits = change.WaitForOutput("waiting for");
    EXPECT_TRUE(waits || !change.Running()) << change.Output();
    reader.ReadToEnd();
    const int exported = exporter.Wait();
    EXPECT_EQ(change.Wait(), 0) << change.Output();

    if (exported == 0) {
      EXPECT_TRUE(reader.Data() == old_disc)
          << "the export exited 0 with " << reader.Data().size() / kSectorSize << " blocks that are not the old disc ("
          << old_disc.size() / kSectorSize << " blocks)";
    } else {
      EXPECT_TRUE(Contains(exporter.Output(), "vdrive: ")) << exporter.Output();
    }
    const Outcome show = Run("vdrive", {"show", "e.img"});
    EXPECT_TRUE(Contains(show.output, c.medium_after)) << show.output;
  }
}

// An import stopped in the middle of putting the new disc in place (right
// after its first rename, under strace): an export meanwhile gives one of the
// two discs whole or fails saying the disc is being changed; once the import
// goes on, the export gives the new disc.
TEST_F(ToolsAtOnce, AnExportBesideAnImportPuttingItsDiscInPlaceGivesOneDisc) {
  if (!OnPath("strace")) GTEST_SKIP() << "strace is not installed (scripts/bootstrap installs it)";
  const std::string old_disc = Image("old.iso", 2000, 'a');
  const std::string new_disc = Image("new.iso", 1500, 'n');
  ASSERT_EQ(Run("vdrive", {"import", "e.img", "old.iso", "cd-r"}).status, 0);

  ChildTool import(dir_.string(),
                   {"strace", "-f", "-qq", "-o", "/dev/null", "-e", "trace=rename", "-e",
                    "inject=rename:signal=STOP:when=1", Tool("vdrive"), "import", "e.img", "new.iso", "dvd+r"},
                   Path("import.log"));
  ASSERT_TRUE(import.WaitUntilStopped()) << import.Output();

  const Outcome during = Run("vdrive", {"export", "e.img", "during.iso"});
  if (during.status == 0) {
    const std::string got = ReadAll(Path("during.iso"));
    EXPECT_TRUE(got == old_disc || got == new_disc)
        << "the export exited 0 with " << got.size() / kSectorSize << " blocks that are neither disc";
  } else {
    EXPECT_TRUE(Contains(during.output, "is being changed by another program")) << during.output;
  }

  import.Continue();
  EXPECT_EQ(import.Wait(), 0) << import.Output();
  const Outcome after = Run("vdrive", {"export", "e.img", "after.iso"});
  ASSERT_EQ(after.status, 0) << after.output;
  EXPECT_TRUE(ReadAll(Path("after.iso")) == new_disc) << "the export after the import is not the new disc";
}

class PeerOnHeldDrive : public ToolsAtOnce {
 protected:
  void SetUp() override {
    ToolsAtOnce::SetUp();
    device_ = PeerDevice();
  }
  // xorriso asked for the table of contents of drive E through the preload
  // library, with `map` as the drive map.
  Outcome XorrisoToc(const std::string& map) {
    Write("DriveMap.ini", map);
    return RunPeer(dir_.string(), Path("DriveMap.ini"), {"xorriso", "-outdev", device_, "-toc"});
  }
  bool Usable() const { return PeerUsable(); }
  std::string device_;
};

// A peer on a drive another program holds is told who holds it, once.
TEST_F(PeerOnHeldDrive, IsToldWhoHoldsTheDriveOnce) {
  if (!Usable()) GTEST_SKIP() << "xorriso or the preload library is missing";
  Image("old.iso", 2000, 'a');
  Image("big.iso", 6000, 'b');
  ASSERT_EQ(Run("vdrive", {"import", "e.img", "old.iso", "cd-r"}).status, 0);
  // The holder: an import waiting in the middle of its copy.
  const std::string fifo = dir_.string() + ".pause";
  ::unlink(fifo.c_str());
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  ChildTool holder(dir_.string(), {Tool("vdrive"), "import", "e.img", "big.iso", "cd-r"}, Path("holder.log"),
                   {"BURNER_TEST_PAUSE=import-copied=" + fifo});
  special_files::FifoReader paused(fifo, std::chrono::seconds(60));
  ASSERT_TRUE(paused.Wait().starts_with("import-copied ")) << holder.Output();

  const Outcome peer = XorrisoToc("[E]\nImage=" + Path("e.img") + "\n");
  const std::string reason = "is in use by another program (process " + std::to_string(holder.Pid());
  EXPECT_EQ(Count(peer.output, reason), 1) << peer.output;
  EXPECT_TRUE(Contains(peer.output, "burner-preload: " + device_ + ": E: ")) << peer.output;
  ::kill(holder.Pid(), SIGKILL);
  holder.Wait();
  ::unlink(fifo.c_str());
}

// A drive map whose image names a FIFO or a device: the peer is told which
// file and why it cannot be a disc.
TEST_F(PeerOnHeldDrive, IsToldWhyTheDrivesImageCannotBeUsed) {
  if (!Usable()) GTEST_SKIP() << "xorriso or the preload library is missing";
  MakeFifo("disc.fifo");
  const struct {
    std::string image;
    std::string why;
  } cases[] = {
      {Path("disc.fifo"), "FIFO"},
      {"/dev/zero", "device"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.image);
    const Outcome peer = XorrisoToc("[E]\nImage=" + c.image + "\nState=" + Path("e.state") + "\n");
    EXPECT_NE(peer.status, 0) << peer.output;
    const std::string named = "\"" + c.image + "\"";
    EXPECT_TRUE(Contains(peer.output, "burner-preload: " + device_ + ": ")) << peer.output;
    EXPECT_TRUE(Contains(peer.output, named) && Contains(peer.output, c.why)) << peer.output;
  }
}

// A peer's burn stalled between two writes: xorriso (as cdrecord) burns
// through the preload library from a FIFO that gives it the first 8192
// blocks and then waits, so that the burn stops right after the drive has
// saved what the disc holds so far. An export meanwhile must not pass those
// blocks off as the disc: it says that the disc is being written and by
// whom, and fails. Once the burn is done, the export is the burned data.
TEST_F(PeerOnHeldDrive, AnExportDuringAPeersBurnSaysTheDiscIsBeingWritten) {
  if (!Usable()) GTEST_SKIP() << "xorriso or the preload library is missing";
  const std::string data = Image("data.bin", 12000, 'd');
  const std::size_t first = 8192 * std::size_t{kSectorSize};
  ASSERT_EQ(Run("vdrive", {"insert", "e.img", "dvd+rw"}).status, 0);
  // The blank disc's format done at once, as the burn asks for one.
  std::string state = ReadAll(Path("e.img.state"));
  const std::string timing = "\ntiming = 100\n";
  state.replace(state.find(timing), timing.size(), "\ntiming = 0\n");
  Write("e.img.state", state);
  Write("DriveMap.ini", "[E]\nImage=" + Path("e.img") + "\n");
  MakeFifo("src.fifo");
  ChildTool burn(dir_.string(),
                 {"xorriso", "-as", "cdrecord", "-nopad", "dev=" + device_, "tsize=12000s", Path("src.fifo")},
                 Path("burn.log"),
                 {"BURNER_DRIVE_MAP=" + Path("DriveMap.ini"), "BURNER_PRELOAD_DEVICES=" + device_ + "=E",
                  "LD_PRELOAD=" + Preload()});
  int source = -1;
  for (int tries = 0; source < 0 && tries < 6000 && burn.Running(); ++tries) {
    source = ::open(Path("src.fifo").c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (source < 0) std::this_thread::sleep_for(10ms);
  }
  ASSERT_GE(source, 0) << "xorriso never opened its source\n" << burn.Output();
  ::fcntl(source, F_SETFL, 0);
  ASSERT_EQ(::write(source, data.data(), first), static_cast<ssize_t>(first));
  // The drive has saved the first blocks, and the burn waits for more.
  bool stalled = false;
  for (int tries = 0; !stalled && tries < 600; ++tries) {
    stalled = Contains(Run("vdrive", {"show", "e.img"}).output, "Used:       8192 blocks");
    if (!stalled) std::this_thread::sleep_for(100ms);
  }
  ASSERT_TRUE(stalled) << burn.Output();

  const Outcome during = Run("vdrive", {"export", "e.img", "during.iso"});
  EXPECT_NE(during.status, 0) << "the export passed " << ReadAll(Path("during.iso")).size() / kSectorSize
                              << " blocks of a disc being burned off as the disc";
  EXPECT_TRUE(Contains(during.output, "is being written by another program (process " +
                                          std::to_string(burn.Pid()) + ", xorriso)"))
      << during.output;
  EXPECT_FALSE(std::filesystem::exists(Path("during.iso")));

  ASSERT_EQ(::write(source, data.data() + first, data.size() - first),
            static_cast<ssize_t>(data.size() - first));
  ::close(source);
  ASSERT_EQ(burn.Wait(), 0) << burn.Output();
  const Outcome after = Run("vdrive", {"export", "e.img", "after.iso"});
  ASSERT_EQ(after.status, 0) << after.output;
  EXPECT_TRUE(ReadAll(Path("after.iso")) == data) << "the burned disc is not the data burned";
}

}  // namespace
