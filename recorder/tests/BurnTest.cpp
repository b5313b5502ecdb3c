// Burning on the virtual recorder: every medium, image files, test writes,
// faults and aborts. The disc afterwards is compared byte for byte with the
// image the same compilation makes, and the command log with what each
// disc type needs.

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <thread>

#include "recorder/tests/BurnFixture.h"

namespace {

using burntest::BurnRig;
using isotest::Pattern;
using isotest::Q;
using isotest::ReadAll;
using isotest::Shell;
using isotest::WriteFile;

class Burn : public isotest::ImageTest {
 protected:
  void MakeSource(const std::string& dir, unsigned seed) {
    WriteFile(Path(dir + "/readme.txt"), "session " + std::to_string(seed) + "\n");
    WriteFile(Path(dir + "/data/block" + std::to_string(seed) + ".bin"), Pattern(300000 + seed * 4097, seed));
    WriteFile(Path(dir + "/data/empty" + std::to_string(seed)), "");
  }
  // The creation time of the volume whose descriptor is at `pvd`.
  static Clock::TimePoint VolumeTime(const std::string& disc, std::size_t pvd) {
    const char* d = disc.data() + pvd * 2048 + 813;
    auto num = [&](int at, int n) { return std::stoi(std::string(d + at, static_cast<std::size_t>(n))); };
    std::tm tm{};
    tm.tm_year = num(0, 4) - 1900;
    tm.tm_mon = num(4, 2) - 1;
    tm.tm_mday = num(6, 2);
    tm.tm_hour = num(8, 2);
    tm.tm_min = num(10, 2);
    tm.tm_sec = num(12, 2);
    const int offset = static_cast<std::int8_t>(d[16]);
    return Clock::TimePoint(std::chrono::seconds(::timegm(&tm) - offset * 15 * 60) +
                            std::chrono::milliseconds(num(14, 2) * 10));
  }
  // The image the compilation makes when built at the disc's time.
  std::string Reference(BurnRig& rig, const std::string& disc) {
    rig.clock.Set(VolumeTime(disc, 16));
    EXPECT_EQ(rig.rec->CreateImageFile(Path("reference.iso"), true), 1);
    return ReadAll(Path("reference.iso"));
  }
};

struct Closing {
  std::uint8_t function;
  std::uint8_t track;
  bool immed;
  bool operator==(const Closing&) const = default;
};

std::vector<Closing> Closings(const BurnRig& rig) {
  std::vector<Closing> out;
  for (const auto& c : rig.vrec->CommandLog()) {
    if (c.opcode() == 0x5B) out.push_back({static_cast<std::uint8_t>(c.cdb[2] & 7), c.cdb[5], (c.cdb[1] & 1) != 0});
  }
  return out;
}

bool Sent(const BurnRig& rig, std::uint8_t opcode) {
  const auto ops = rig.Opcodes();
  return std::find(ops.begin(), ops.end(), opcode) != ops.end();
}

// The drive is put back the same way after every burn, failed ones too.
void ExpectRestored(const BurnRig& rig) {
  const auto ops = rig.Opcodes();
  // SET CD SPEED, REZERO, ALLOW REMOVAL, START STOP (load), REZERO, TEST UNIT READY.
  const std::vector<std::uint8_t> tail = {0xBB, 0x01, 0x1E, 0x1B, 0x01, 0x00};
  ASSERT_GE(ops.size(), tail.size());
  EXPECT_TRUE(std::equal(tail.begin(), tail.end(), ops.end() - static_cast<std::ptrdiff_t>(tail.size())))
      << "drive not put back";
  const auto log = rig.vrec->CommandLog();
  for (auto it = log.rbegin(); it != log.rend(); ++it) {
    if (it->opcode() != 0x55) continue;
    // Write parameters page: test write off.
    ASSERT_GT(it->data_out.size(), 10u);
    EXPECT_EQ(it->data_out[8 + 2] & 0x10, 0);
    break;
  }
}

struct MediumCase {
  const char* name;
  VirtualMedium medium;
  bool finalize_disc;
  std::vector<Closing> closings;
  bool reserve;  // RESERVE TRACK, time stamp, streaming of DVD-R
  bool format;   // FORMAT UNIT before the data
  const char* status;
};

const MediumCase kMedia[] = {
    {"CD-R", VirtualMedium::CdR, false, {{2, 0, true}}, false, false, "appendable"},
    {"CD-RW", VirtualMedium::CdRw, false, {{2, 0, true}}, false, false, "appendable"},
    {"DVD-R", VirtualMedium::DvdR, false, {{1, 1, true}, {1, 2, true}, {2, 3, true}}, true, false, "appendable"},
    {"DVD-RW seq", VirtualMedium::DvdRwSequential, false, {{2, 0, true}}, false, true, "complete"},
    {"DVD-RW ro", VirtualMedium::DvdRwRestricted, false, {{2, 0, true}}, false, true, "complete"},
    {"DVD+R", VirtualMedium::DvdPlusR, false, {{1, 1, false}, {2, 0xFF, false}}, false, false, "appendable"},
    {"DVD+R DL", VirtualMedium::DvdPlusRDl, false, {{1, 1, false}, {2, 0, false}}, false, false, "appendable"},
    {"DVD+R DL final", VirtualMedium::DvdPlusRDl, true, {{1, 1, false}, {6, 0, false}}, false, false, "complete"},
    {"DVD+RW", VirtualMedium::DvdPlusRw, false, {{3, 0xFF, false}}, false, true, "complete"},
    {"DVD-RAM", VirtualMedium::DvdRam, false, {}, false, false, "complete"},
};

TEST_F(Burn, EveryMediumHoldsTheImageAndIsClosedAsAsked) {
  MakeSource("src", 1);
  for (const auto& c : kMedia) {
    SCOPED_TRACE(c.name);
    BurnRig rig(c.medium);
    rig.rec->SetFinalizeDisc(c.finalize_disc);
    rig.rec->SetPerformOPC(true);
    rig.Add(Path("src"));
    DrvLib().CurrentDiscType = rig.rec->GetDiscType();
    ASSERT_EQ(rig.BurnCompilation(), "");
    EXPECT_EQ(rig.finalizing_calls, 1);
    EXPECT_EQ(rig.rec->BytesWritten(), rig.rec->GetTrackSectors() * 2048);

    EXPECT_EQ(Closings(rig), c.closings);
    EXPECT_EQ(Sent(rig, 0x53), c.reserve);
    EXPECT_EQ(Sent(rig, 0xBF), c.reserve);
    EXPECT_EQ(Sent(rig, 0x04), c.format);
    EXPECT_EQ(Sent(rig, 0x54), c.medium != VirtualMedium::DvdRam);  // power calibration
    ExpectRestored(rig);
    // The writes: whole 32-sector blocks on DVD, 27 sectors at most on CD,
    // one after the other from sector 0. On overwritable media the first
    // block, which holds the volume descriptors, goes out again last.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> writes;
    for (const auto& cmd : rig.vrec->CommandLog()) {
      if (cmd.opcode() != 0x2A || !cmd.result.ok()) continue;
      writes.emplace_back((cmd.cdb[2] << 24) | (cmd.cdb[3] << 16) | (cmd.cdb[4] << 8) | cmd.cdb[5],
                          (cmd.cdb[7] << 8) | cmd.cdb[8]);
    }
    if (IsOverwritable(rig.rec->GetDiscType())) {
      ASSERT_GE(writes.size(), 2u);
      EXPECT_EQ(writes.back(), writes.front());
      writes.pop_back();
    }
    std::uint32_t next = 0;
    for (const auto& [lba, count] : writes) {
      EXPECT_EQ(lba, next);
      if (SpecOf(c.medium).cd) {
        EXPECT_LE(count, 27u);
      } else {
        EXPECT_EQ(count, 32u);
      }
      next = lba + count;
    }

    const auto summary = rig.vrec->Summary();
    EXPECT_EQ(summary.status, c.status);
    const std::string disc = rig.Disc(dir_);
    const std::string image = Reference(rig, disc);
    ASSERT_GE(disc.size(), image.size());
    EXPECT_TRUE(disc.compare(0, image.size(), image) == 0) << "the disc differs from the image";
    EXPECT_EQ(disc.find_first_not_of('\0', image.size()), std::string::npos) << "padding is not zeros";
  }
}

TEST_F(Burn, TestWriteStoresNothingAndSucceeds) {
  MakeSource("src", 2);
  for (const auto& c : kMedia) {
    SCOPED_TRACE(c.name);
    BurnRig rig(c.medium);
    rig.rec->SetTestWrite(true);
    rig.Add(Path("src"));
    const auto before = rig.vrec->Summary();
    ASSERT_EQ(rig.BurnCompilation(), "");
    EXPECT_TRUE(Closings(rig).empty());
    // Only sequential media can simulate; elsewhere nothing is sent.
    const bool overwritable = SpecOf(c.medium).recording == RecordingKind::Overwrite;
    EXPECT_EQ(Sent(rig, 0x2A), !overwritable);
    EXPECT_FALSE(Sent(rig, 0x04));
    EXPECT_FALSE(Sent(rig, 0x54));  // no power calibration for a test
    ExpectRestored(rig);
    const auto after = rig.vrec->Summary();
    EXPECT_EQ(after.used, before.used);
    EXPECT_EQ(after.sessions, before.sessions);
  }
}

// The options window applies Test Write at once, also while a burn runs:
// the burn keeps the setting it started with. Turned off under a test
// write, the drive's simulation would get a track close, and a DVD+RW
// volume descriptors pointing at a session never written.
TEST_F(Burn, ATestWriteStaysATestWriteWhenTheSettingChangesDuringIt) {
  MakeSource("src", 2);
  for (const auto medium : {VirtualMedium::CdR, VirtualMedium::DvdPlusRw}) {
    SCOPED_TRACE(MediumKey(medium));
    BurnRig rig(medium);
    rig.Add(Path("src"));
    DrvLib().CurrentDiscType = rig.rec->GetDiscType();
    ASSERT_EQ(rig.BurnCompilation(), "");  // a first session, so a DVD+RW's next starts after it
    rig.rec->InitCompilation(600000, 20000);
    rig.Add(Path("src"));
    const auto before = rig.vrec->Summary();
    const std::string disc_before = rig.Disc(dir_);
    rig.rec->SetTestWrite(true);
    const auto test_thread = std::this_thread::get_id();
    rig.hook->before = [&](const ScsiCommand&) {
      if (std::this_thread::get_id() != test_thread) rig.rec->SetTestWrite(false);
    };
    rig.vrec->ClearCommandLog();
    ASSERT_EQ(rig.BurnCompilation(), "");
    rig.hook->before = nullptr;
    ASSERT_FALSE(rig.rec->TestWrite()) << "the setting was never changed during the burn";
    EXPECT_TRUE(rig.rec->BurnTestWrite());
    EXPECT_TRUE(Closings(rig).empty());
    EXPECT_FALSE(Sent(rig, 0x04));
    EXPECT_FALSE(Sent(rig, 0x54));
    EXPECT_EQ(Sent(rig, 0x2A), medium == VirtualMedium::CdR);  // simulated on CD-R, counted on DVD+RW
    const auto after = rig.vrec->Summary();
    EXPECT_EQ(after.used, before.used);
    EXPECT_EQ(after.sessions, before.sessions);
    EXPECT_TRUE(rig.Disc(dir_) == disc_before) << "the test write changed the disc";
  }
}

TEST_F(Burn, ImageFileFromAPeerGoesOnTheDiscAsItIs) {
  MakeSource("src", 3);
  std::string out;
  ASSERT_EQ(Shell("xorriso -as mkisofs -quiet -R -J -o " + Q(Path("peer.iso")) + " " + Q(Path("src")), &out), 0)
      << out;
  const std::string image = ReadAll(Path("peer.iso"));
  for (const auto medium : {VirtualMedium::CdR, VirtualMedium::DvdPlusR, VirtualMedium::DvdPlusRw}) {
    SCOPED_TRACE(MediumKey(medium));
    BurnRig rig(medium);
    DrvLib().CurrentDiscType = rig.rec->GetDiscType();
    ASSERT_EQ(rig.Run([&] { return rig.rec->BurnImageFile(Path("peer.iso")); }), "");
    const std::string disc = rig.Disc(dir_);
    ASSERT_GE(disc.size(), image.size());
    EXPECT_TRUE(disc.compare(0, image.size(), image) == 0);
    EXPECT_EQ(rig.rec->BytesWritten(), static_cast<std::int64_t>(image.size()));
  }
  BurnRig rig(VirtualMedium::DvdPlusR);
  EXPECT_EQ(rig.Run([&] { return rig.rec->BurnImageFile(Path("missing.iso")); }),
            "CAN'T OPEN FILE \"" + Path("missing.iso") + "\" OR FILE IS IN USES BY OTHER SOFTWARE");
  EXPECT_FALSE(Sent(rig, 0x2A));
}

TEST_F(Burn, AnImageGoesOnlyToADiscThatTakesItWholeFromItsFirstSector) {
  MakeSource("src", 4);
  MakeSource("old", 5);
  std::string out;
  for (const char* name : {"src", "old"}) {
    ASSERT_EQ(Shell("xorriso -as mkisofs -quiet -R -J -o " + Q(Path(std::string(name) + ".iso")) + " " +
                        Q(Path(name)),
                    &out),
              0)
        << out;
  }
  const std::string image = ReadAll(Path("src.iso"));
  ASSERT_NE(image.size() % (32 * 2048), 0u) << "the image must end in a part of a 32-block unit";
  // A block more than a blank CD-R has free, and 5 GB: sparse files, which
  // take no room here.
  const auto sparse = [&](const std::string& name, std::uintmax_t bytes) {
    WriteFile(Path(name), "");
    std::filesystem::resize_file(Path(name), bytes);
    return Path(name);
  };
  const std::uint32_t cd_free = BurnRig(VirtualMedium::CdR).vrec->Summary().free_blocks;
  const std::string over_cd = sparse("over-cd.iso", (std::uintmax_t{cd_free} + 1) * 2048);
  const std::string five_gb = sparse("five-gb.iso", std::uintmax_t{5} << 30);

  enum class Before { Blank, Appendable, Closed };
  struct Case {
    const char* name;
    VirtualMedium medium;
    Before before;
    std::string image;
    std::string refusal;  // empty: the image is burned
    bool not_ready = false;  // the drive answers "becoming ready" to READ DISC INFORMATION
  };
  const std::string closed = "THE DISC IS CLOSED: NOTHING MORE CAN BE WRITTEN TO IT";
  const std::string holds = "THE DISC ALREADY HOLDS DATA: AN IMAGE IS WRITTEN FROM ITS FIRST SECTOR AND NEEDS A "
                            "BLANK DISC";
  const std::string no_room = "NOT ENOUGH SPACE ON THE DISC: THE IMAGE TAKES ";
  const Case cases[] = {
      {"blank CD-R, an empty image", VirtualMedium::CdR, Before::Blank, sparse("empty.iso", 0),
       "THE IMAGE FILE \"" + Path("empty.iso") + "\" IS EMPTY: THERE IS NOTHING TO WRITE"},
      {"DVD+RW holding a burn, an empty image", VirtualMedium::DvdPlusRw, Before::Closed, Path("empty.iso"),
       "THE IMAGE FILE \"" + Path("empty.iso") + "\" IS EMPTY: THERE IS NOTHING TO WRITE"},
      {"blank CD-R, a block too small", VirtualMedium::CdR, Before::Blank, over_cd,
       no_room + std::to_string(cd_free + 1) + " BLOCKS, " + std::to_string(cd_free) + " ARE FREE"},
      {"blank DVD+R, 5 GB", VirtualMedium::DvdPlusR, Before::Blank, five_gb, no_room},
      {"closed CD-R", VirtualMedium::CdR, Before::Closed, Path("src.iso"), closed},
      {"closed DVD+R", VirtualMedium::DvdPlusR, Before::Closed, Path("src.iso"), closed},
      {"closed sequential DVD-RW", VirtualMedium::DvdRwSequential, Before::Closed, Path("src.iso"), closed},
      {"appendable CD-R", VirtualMedium::CdR, Before::Appendable, Path("src.iso"), holds},
      {"appendable DVD+R", VirtualMedium::DvdPlusR, Before::Appendable, Path("src.iso"), holds},
      {"appendable CD-R, the drive not saying what it holds", VirtualMedium::CdR, Before::Appendable,
       Path("src.iso"), "THE DRIVE DID NOT SAY WHETHER THE DISC IS BLANK, SO THE BURN DID NOT START: NOTHING WAS "
       "WRITTEN [NOT READY", true},
      {"DVD+RW holding a burn, 5 GB", VirtualMedium::DvdPlusRw, Before::Closed, five_gb, no_room},
      {"DVD+RW holding a burn", VirtualMedium::DvdPlusRw, Before::Closed, Path("src.iso"), ""},
      {"restricted-overwrite DVD-RW holding a burn", VirtualMedium::DvdRwRestricted, Before::Closed,
       Path("src.iso"), ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    BurnRig rig(c.medium);
    if (c.before != Before::Blank) rig.vrec->ImportIso(Path("old.iso"), c.medium, c.before == Before::Closed);
    const auto before = rig.vrec->Summary();
    // A blank disc holds nothing to export.
    const auto recorded = [&] { return rig.vrec->Summary().used ? rig.Disc(dir_) : std::string(); };
    const std::string disc_before = recorded();
    if (c.not_ready) rig.vrec->AddFault(burntest::BecomingReady(0x51));
    rig.vrec->ClearCommandLog();
    const std::string text = rig.Run([&] { return rig.rec->BurnImageFile(c.image); });
    rig.vrec->ClearFaults();
    if (!c.refusal.empty()) {
      EXPECT_EQ(text.substr(0, c.refusal.size()), c.refusal) << text;
      // Refused before the drive was set up for writing: the disc is as it was.
      EXPECT_FALSE(Sent(rig, 0x2A));
      EXPECT_FALSE(Sent(rig, 0x53));
      EXPECT_FALSE(Sent(rig, 0x5B));
      EXPECT_EQ(rig.rec->BytesWritten(), 0);
      const auto after = rig.vrec->Summary();
      EXPECT_EQ(after.status, before.status);
      EXPECT_EQ(after.sessions, before.sessions);
      EXPECT_EQ(after.used, before.used);
      EXPECT_TRUE(recorded() == disc_before) << "the disc changed";
      continue;
    }
    ASSERT_EQ(text, "");
    const std::string disc = rig.Disc(dir_);
    ASSERT_GE(disc.size(), image.size());
    EXPECT_TRUE(disc.compare(0, image.size(), image) == 0) << "the disc does not hold the image";
    EXPECT_EQ(rig.rec->BytesWritten(), static_cast<std::int64_t>(image.size()));
  }
}

}  // namespace
