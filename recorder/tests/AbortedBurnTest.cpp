// A burn stopped while its data flows, then the next burn: wherever the
// abort lands and however large the stopped track was, the next session
// is the disc's last, reads back byte for byte from its first track (as a
// mount reads it) and shows nothing of the stopped one.

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>

#include "recorder/tests/BurnFixture.h"

namespace {

using burntest::BurnRig;
using isotest::Pattern;
using isotest::Q;
using isotest::Shell;
using isotest::WriteFile;

class AbortedBurn : public isotest::ImageTest {
 protected:
  // A file of `bytes` zeros that takes no room on the disk.
  void SparseFile(const std::string& path, std::uint64_t bytes) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path).close();
    std::filesystem::resize_file(path, bytes);
  }

  // xorriso's view of the session at `sector`, extracted into `out`.
  void ExtractSession(const std::string& disc, std::uint32_t sector, const std::string& out) {
    std::filesystem::remove_all(out);
    std::string text;
    ASSERT_EQ(Shell("xorriso -abort_on FAILURE -indev " + Q(disc) + " -load sbsector " + std::to_string(sector) +
                        " -osirrox on -extract / " + Q(out),
                    &text),
              0)
        << text;
    std::filesystem::permissions(out, std::filesystem::perms::owner_all, std::filesystem::perm_options::add);
    for (auto& e : std::filesystem::recursive_directory_iterator(out)) {
      std::filesystem::permissions(e.path(), std::filesystem::perms::owner_all, std::filesystem::perm_options::add);
    }
  }

  // Where a mount looks: the first track of the last session.
  std::uint32_t LastSessionStart(BurnRig& rig) {
    const auto summary = rig.vrec->Summary();
    for (const auto& track : summary.tracks) {
      EXPECT_EQ(track.state, "complete") << "track " << track.number;
      if (track.session == summary.sessions) return track.start;
    }
    ADD_FAILURE() << "no track in the last session";
    return 0;
  }
};

TEST_F(AbortedBurn, TheNextBurnIsTheDiscsLastSessionWhereverTheAbortLanded) {
  constexpr std::uint64_t kMiB = 1024 * 1024;
  // The next task is small: its track is filled up to the least size,
  // and each case's is a little larger, so the tracks end at every few
  // sectors of a 32-sector block.
  int next_size = 280000;
  struct Case {
    VirtualMedium medium;
    std::uint64_t bytes;
  };
  for (const Case c : {Case{VirtualMedium::DvdR, 200 * kMiB}, Case{VirtualMedium::DvdR, 1100 * kMiB},
                       Case{VirtualMedium::DvdPlusR, 200 * kMiB}, Case{VirtualMedium::DvdPlusR, 1100 * kMiB},
                       Case{VirtualMedium::CdR, 200 * kMiB}}) {
    for (const double at : {0.02, 0.25, 0.95}) {
      SCOPED_TRACE(MediumKey(c.medium) + ", " + std::to_string(c.bytes / kMiB) + " MiB aborted at " +
                   std::to_string(static_cast<int>(at * 100)) + "%");
      const std::string big = Path("big/aborted.bin");
      SparseFile(big, c.bytes);
      next_size += 5 * 2048;
      std::filesystem::remove_all(Path("next"));
      WriteFile(Path("next/readme.txt"), "burned after the abort\n");
      WriteFile(Path("next/inner/data.bin"), Pattern(next_size, 7));
      BurnRig rig(c.medium);
      rig.Add(Path("big"));
      const auto sectors = static_cast<std::int64_t>(c.bytes / 2048);
      std::optional<std::int64_t> first;
      rig.hook->before = [&](const ScsiCommand& cmd) {
        if (cmd.opcode() != 0x2A) return;
        const std::int64_t lba = (std::int64_t{cmd.cdb[2]} << 24) | (cmd.cdb[3] << 16) | (cmd.cdb[4] << 8) | cmd.cdb[5];
        if (!first) first = lba;
        if (lba - *first >= static_cast<std::int64_t>(sectors * at)) rig.rec->Abort();
      };
      ASSERT_EQ(rig.BurnCompilation(), "OPERATION ABORTED BY USER");
      rig.hook->before = nullptr;
      std::filesystem::remove(big);

      rig.rec->InitCompilation(600000, 20000);
      EXPECT_FALSE(rig.rec->ImportSession(-1, nullptr));
      rig.Add(Path("next"));
      ASSERT_EQ(rig.BurnCompilation(), "");
      EXPECT_EQ(rig.vrec->Summary().sessions, 2u);
      const std::uint32_t start = LastSessionStart(rig);
      // The drive's image holds every block where it lies on the disc.
      ExtractSession(rig.vrec->ImagePath(), start, Path("got"));
      ExpectSameTree(Path("next"), Path("got"));
    }
  }
}

// The close of what a stopped burn left runs off the main thread (a real
// drive pads a large reservation for minutes), is told when it is done,
// and the space it used is counted before the next session is written.
TEST_F(AbortedBurn, TheCloseRunsOffTheMainThreadAndTheSpaceItUsedIsCounted) {
  constexpr std::uint64_t kMiB = 1024 * 1024;
  SparseFile(Path("big/aborted.bin"), 3000 * kMiB);
  WriteFile(Path("small/new.txt"), "fits\n");
  SparseFile(Path("large/too-big.bin"), 2000 * kMiB);
  BurnRig rig(VirtualMedium::DvdR);
  rig.Add(Path("big"));
  int writes = 0;
  rig.hook->before = [&](const ScsiCommand& cmd) {
    if (cmd.opcode() == 0x2A && ++writes == 50) rig.rec->Abort();
  };
  ASSERT_EQ(rig.BurnCompilation(), "OPERATION ABORTED BY USER");

  // A test write changes nothing: the reservation stays as it was.
  rig.rec->InitCompilation(600000, 20000);
  rig.Add(Path("small"));
  rig.rec->SetTestWrite(true);
  rig.hook->before = nullptr;
  EXPECT_EQ(rig.BurnCompilation(), "");
  rig.rec->SetTestWrite(false);
  ASSERT_EQ(rig.vrec->Summary().tracks.size(), 1u);
  EXPECT_EQ(rig.vrec->Summary().tracks[0].state, "reserved");

  // What no longer fits once the close has padded the reservation.
  rig.rec->InitCompilation(600000, 20000);
  rig.Add(Path("large"));
  const auto main_thread = std::this_thread::get_id();
  std::atomic<bool> closed_elsewhere{false};
  rig.hook->before = [&](const ScsiCommand& cmd) {
    if (cmd.opcode() == 0x5B && std::this_thread::get_id() != main_thread) closed_elsewhere = true;
  };
  int told = 0;
  rig.rec->OnUnfinishedSessionClosed = [&](TQCDBurner*) {
    EXPECT_EQ(std::this_thread::get_id(), main_thread);
    ++told;
  };
  rig.vrec->ClearCommandLog();
  const std::string text = rig.BurnCompilation();
  EXPECT_EQ(text.rfind("NOT ENOUGH FREE SPACE ON THE DISC", 0), 0u) << text;
  EXPECT_TRUE(closed_elsewhere);
  EXPECT_EQ(told, 1);
  const auto ops = rig.Opcodes();
  EXPECT_EQ(std::count(ops.begin(), ops.end(), 0x2A), 0);
  EXPECT_EQ(std::count(ops.begin(), ops.end(), 0x53), 0);
  const auto summary = rig.vrec->Summary();
  ASSERT_EQ(summary.tracks.size(), 1u);
  EXPECT_EQ(summary.tracks[0].state, "complete");
  EXPECT_EQ(summary.status, "appendable");

  // What fits goes on as the disc's last session.
  rig.rec->InitCompilation(600000, 20000);
  rig.Add(Path("small"));
  ASSERT_EQ(rig.BurnCompilation(), "");
  EXPECT_EQ(told, 1);
  EXPECT_EQ(rig.vrec->Summary().sessions, 2u);
}

}  // namespace
