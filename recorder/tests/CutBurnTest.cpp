// A data burn cut half way, by a write error or an Abort, on write-once
// and overwritable discs: its words say what the disc holds now, as
// `vdrive show` and xorriso (through the preload library) find it, and an
// overwritable disc never shows a file system whose files are not there.

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <regex>

#include "TestPaths.h"
#include "platform/core/Formats.h"
#include "recorder/tests/BurnFixture.h"

namespace {

using burntest::BurnRig;
using isotest::Pattern;
using isotest::Q;
using isotest::Shell;
using isotest::WriteFile;

std::string Blocks(std::uint32_t n) { return FormatFloat("#,##0", n); }

// What `vdrive show` prints of the disc.
struct Shown {
  std::string status;
  std::uint32_t used = 0;
  struct Track {
    std::uint32_t number, start, size;
    std::string state;
  };
  std::vector<Track> tracks;
};

Shown Parse(const std::string& out) {
  Shown shown;
  std::smatch m;
  if (std::regex_search(out, m, std::regex("Status: +(\\S+)"))) shown.status = m[1];
  if (std::regex_search(out, m, std::regex("Used: +(\\d+) blocks"))) shown.used = std::stoul(m[1]);
  const std::regex row(" *(\\d+) +\\d+ +(\\d+) +(\\d+) +(\\w+)");
  for (auto it = std::sregex_iterator(out.begin(), out.end(), row); it != std::sregex_iterator(); ++it) {
    shown.tracks.push_back({static_cast<std::uint32_t>(std::stoul((*it)[1])),
                            static_cast<std::uint32_t>(std::stoul((*it)[2])),
                            static_cast<std::uint32_t>(std::stoul((*it)[3])), (*it)[4]});
  }
  return shown;
}

class CutBurn : public isotest::ImageTest {
 protected:
  // A program run on the rig's drive files while the rig holds no drive;
  // with `as_device`, the drive shows as that /dev/srN through the preload.
  std::string Client(BurnRig& rig, const std::string& device = "") {
    const std::string files = rig.machine.files.path();
    std::string env = "cd " + Q(files) + " && BURNER_DRIVE_MAP=" + Q(files + "/DriveMap.ini") +
                      " XDG_DATA_HOME=" + Q(files + "/data") + " ";
    if (!device.empty()) {
      env += "BURNER_PRELOAD_DEVICES=" + device +
             "=E LD_PRELOAD=" + Q(std::string(BurnerBinaryDir()) + "/bin/burner-preload.so") + " ";
    }
    return env + "timeout 300 ";
  }
};

TEST_F(CutBurn, TheWordsSayWhatTheDiscHoldsAndNoEmptyFileIsListed) {
  if (Shell("command -v xorriso >/dev/null") != 0) GTEST_SKIP() << "xorriso is not installed";
  // Five files of about 1 MB: the 21st WRITE(10) lands in the third.
  for (int i = 0; i < 5; ++i)
    WriteFile(Path("new/file" + std::to_string(i) + ".bin"), Pattern(1040000, i + 3));
  WriteFile(Path("old/earlier.txt"), "burned before\n");
  WriteFile(Path("old/earlier.bin"), Pattern(300000, 9));
  WriteFile(Path("next/next.txt"), "burned after the cut\n");
  const std::string device = burntest::FreeDevicePath();

  struct Case {
    VirtualMedium medium;
    bool earlier;  // the disc holds an earlier burn
    bool image;    // the new files go as an image file, from sector 0
  };
  for (const Case c :
       {Case{VirtualMedium::CdR, false, false}, Case{VirtualMedium::DvdR, false, false},
        Case{VirtualMedium::DvdPlusRw, false, false}, Case{VirtualMedium::DvdPlusRw, true, false},
        Case{VirtualMedium::DvdPlusRw, true, true}}) {
    for (const bool abort : {false, true}) {
      SCOPED_TRACE(MediumKey(c.medium) + (c.earlier ? " with an earlier burn" : "") +
                   (c.image ? ", image" : "") + (abort ? ", Abort" : ", write error"));
      BurnRig rig(c.medium, true);
      if (c.earlier) {
        rig.Add(Path("old"));
        ASSERT_EQ(rig.BurnCompilation(), "");
        // The new session carries the earlier one on, as the program's
        // import does: its descriptors would name both trees.
        rig.rec->InitCompilation(600000, 20000);
        if (!c.image) {
          ASSERT_TRUE(rig.rec->ImportSession(-1, nullptr));
        }
      }
      rig.Add(Path("new"));
      const std::string image = Path("new.iso");
      if (c.image) {
        ASSERT_EQ(rig.Run([&] { return rig.rec->CreateImageFile(image, true) == 1; }), "");
      }
      std::atomic<int> writes{0};
      if (abort) {
        rig.hook->before = [&](const ScsiCommand& cmd) {
          if (cmd.opcode() == 0x2A && ++writes == 21) rig.rec->Abort();
        };
      } else {
        rig.vrec->AddFault(burntest::SenseAnswer(0x2A, 0x03, 0x0C, 0x00, 1, 20));
      }
      const std::string text =
          c.image ? rig.Run([&] { return rig.rec->BurnImageFile(image); }) : rig.BurnCompilation();
      rig.hook->before = nullptr;
      rig.vrec->ClearFaults();
      // The error texts stay as they were; the words come beside them.
      EXPECT_EQ(text, abort ? "OPERATION ABORTED BY USER" : "WRITER ERROR [MEDIUM ERROR (WRITE ERROR)]");
      const std::string words = rig.rec->LeftOnDisc();
      const auto says = [&](const std::string& part) {
        EXPECT_NE(words.find(part), std::string::npos) << "\"" << part << "\" not in: " << words;
      };
      const auto track = static_cast<std::uint32_t>(rig.rec->GetTrackSectors());
      const auto start = static_cast<std::uint32_t>(rig.rec->Layout().SessionStart);
      rig.ReleaseDrive();

      std::string out;
      ASSERT_EQ(Shell(Client(rig) + std::string(BurnerBinaryDir()) + "/bin/vdrive show E 2>&1", &out), 0)
          << out;
      const Shown shown = Parse(out);
      ASSERT_EQ(shown.tracks.size(), 1u) << out;
      ASSERT_GT(shown.used, start) << out;
      const std::uint32_t written = shown.used - start;
      Shell(
          Client(rig, device) + "xorriso -abort_on NEVER -indev " + device + " -toc -find / -exec lsdl 2>&1",
          &out);
      const bool lists_new_files = out.find("'/file0.bin'") != std::string::npos;

      if (c.medium == VirtualMedium::CdR || c.medium == VirtualMedium::DvdR) {
        EXPECT_EQ(shown.status, "appendable");
        says("The disc holds a partial track " + std::to_string(shown.tracks[0].number) + ": " +
             Blocks(written) + " of " + Blocks(track) + " blocks");
        says("its session left open: the disc is unfinished.");
        says("past its first " + Blocks(written) + " blocks was not written.");
        says("the next burn closes the unfinished session first");
        if (c.medium == VirtualMedium::DvdR) {
          EXPECT_EQ(shown.tracks[0].state, "reserved");
          says("with " + Blocks(shown.tracks[0].size) + " blocks reserved for it");
        }
        // A reader that lists the files finds the session incomplete.
        if (lists_new_files) {
          EXPECT_NE(out.find("Incomplete session"), std::string::npos) << out;
        }
      } else if (!c.earlier || c.image) {
        says("The disc holds " + Blocks(written) + " of the new volume's " + Blocks(track) + " blocks");
        says("so it holds no file system");
        if (c.image) says("what it held before is gone from its first " + Blocks(written) + " blocks");
        EXPECT_EQ(out.find("earlier.txt"), std::string::npos) << out;
        // No file reads back as zeros under its full size: none is listed.
        EXPECT_FALSE(lists_new_files) << out;
        EXPECT_EQ(out.find("ISO session"), std::string::npos) << out;
      } else {
        says("The disc holds " + Blocks(written) + " of the new session's " + Blocks(track) + " blocks");
        says("its earlier contents are still there and read as before");
        EXPECT_FALSE(lists_new_files) << out;
        const std::string got = Path("got");
        std::filesystem::remove_all(got);
        ASSERT_EQ(Shell(Client(rig, device) + "xorriso -abort_on FAILURE -osirrox on -indev " + device +
                            " -extract / " + Q(got) + " 2>&1",
                        &out),
                  0)
            << out;
        Shell("chmod -R u+w " + Q(got));
        ExpectSameTree(Path("old"), got);
      }

      // As the words say, the disc takes another burn, which reads back.
      rig.Attach();
      rig.rec->InitCompilation(600000, 20000);
      rig.Add(Path("next"));
      ASSERT_EQ(rig.BurnCompilation(), "");
      EXPECT_EQ(rig.rec->LeftOnDisc(), "");
    }
  }
}

}  // namespace

namespace {

// The drive's answer to `opcode` reported as deferred: the command is taken
// and the next one, whatever it is, says it failed.
VirtualFault DeferredError(std::uint8_t opcode) {
  VirtualFault fault = burntest::SenseAnswer(opcode, 0x03, 0x0C, 0x00, 1);
  fault.deferred = true;
  return fault;
}

std::uint32_t WriteLba(const VirtualCommandRecord& c) {
  return std::uint32_t{c.cdb[2]} << 24 | std::uint32_t{c.cdb[3]} << 16 | std::uint32_t{c.cdb[4]} << 8 |
         c.cdb[5];
}

// What is wrong at the burn's end.
enum class EndFault {
  Flush,            // SYNCHRONIZE CACHE after the data refused
  FlushOtherForm,   // refused as not supported, then refused in its other form (Immed or not)
  FlushDeferred,    // taken (with Immed), its error told at the poll after it
  FirstBlock,       // the held-back first block's write refused
  FirstBlockFlush,  // the flush after that write refused
  SectorZero,       // the copy of a later session's descriptors at sector 0 refused
  SectorZeroFlush,  // the flush after it refused
  Close,            // CLOSE TRACK/SESSION refused
  CloseDeferred,    // the close taken with Immed, its error told at the poll after it
};

// What a reader lists on the disc afterwards.
enum class Reads { NoFileSystem, EarlierTree, NewFiles, SessionOpen };

}  // namespace

// A burn whose data all went to the drive, but whose flush, held-back
// descriptors or close the drive failed, never says it is done: it fails
// with the drive's answer, and its words say what the disc holds, as
// `vdrive show` and xorriso find it. On overwritable media nothing held
// back is written after a flush the drive failed.
TEST_F(CutBurn, AFlushOrCloseTheDriveFailsIsAFailedBurnThatSaysWhatTheDiscHolds) {
  if (Shell("command -v xorriso >/dev/null") != 0) GTEST_SKIP() << "xorriso is not installed";
  for (int i = 0; i < 3; ++i)
    WriteFile(Path("new/file" + std::to_string(i) + ".bin"), Pattern(200000, i + 3));
  WriteFile(Path("old/earlier.txt"), "burned before\n");
  WriteFile(Path("next/next.txt"), "burned after the failed end\n");
  const std::string device = burntest::FreeDevicePath();
  using M = VirtualMedium;
  const std::string lost = "failed to write them out of its cache";
  const std::string no_fs = "it holds no file system, as before the burn.";
  const std::string earlier =
      "its earlier contents are still there and read as before, without the new files.";
  const std::string may_show = "the disc may show the new volume; read it back before you trust it.";
  struct Case {
    M medium;
    bool earlier;  // the disc holds an earlier burn
    EndFault fault;
    std::vector<std::string> says;
    Reads reads;
  };
  const Case cases[] = {
      {M::CdR,
       false,
       EndFault::Flush,
       {lost, "its session left open: the disc is unfinished."},
       Reads::SessionOpen},
      {M::CdR, false, EndFault::FlushOtherForm, {lost}, Reads::SessionOpen},
      {M::CdR, false, EndFault::FlushDeferred, {lost}, Reads::SessionOpen},
      {M::CdR,
       false,
       EndFault::Close,
       {"whole: all ", "The drive failed to close it, its session left open"},
       Reads::SessionOpen},
      {M::DvdR, false, EndFault::Flush, {lost, "reserved for it"}, Reads::SessionOpen},
      {M::DvdR, false, EndFault::FlushOtherForm, {lost}, Reads::SessionOpen},
      {M::DvdR, false, EndFault::FlushDeferred, {lost}, Reads::SessionOpen},
      {M::DvdR,
       false,
       EndFault::Close,
       {"The drive failed to close it, its session left open"},
       Reads::SessionOpen},
      {M::DvdR, false, EndFault::CloseDeferred, {"The drive failed to close it"}, Reads::SessionOpen},
      {M::DvdPlusRw,
       false,
       EndFault::Flush,
       {lost, "its volume descriptors did not go to the disc", no_fs},
       Reads::NoFileSystem},
      {M::DvdPlusRw, false, EndFault::FlushOtherForm, {lost, no_fs}, Reads::NoFileSystem},
      {M::DvdPlusRw, false, EndFault::FlushDeferred, {lost, no_fs}, Reads::NoFileSystem},
      {M::DvdPlusRw,
       false,
       EndFault::FirstBlock,
       {"failed to write the volume descriptors", no_fs},
       Reads::NoFileSystem},
      {M::DvdPlusRw, false, EndFault::FirstBlockFlush, {may_show}, Reads::NewFiles},
      {M::DvdPlusRw,
       false,
       EndFault::Close,
       {"failed to close the disc: a reader finds the new volume"},
       Reads::NewFiles},
      {M::DvdPlusRw, true, EndFault::Flush, {lost, earlier}, Reads::EarlierTree},
      {M::DvdPlusRw, true, EndFault::FlushDeferred, {lost, earlier}, Reads::EarlierTree},
      {M::DvdPlusRw,
       true,
       EndFault::FirstBlock,
       {"failed to write the volume descriptors", earlier},
       Reads::EarlierTree},
      {M::DvdPlusRw,
       true,
       EndFault::SectorZero,
       {"failed to write the volume descriptors", earlier},
       Reads::EarlierTree},
      {M::DvdPlusRw, true, EndFault::SectorZeroFlush, {may_show}, Reads::NewFiles},
      {M::DvdPlusRw, true, EndFault::Close, {"failed to close the disc"}, Reads::NewFiles},
      {M::DvdRwRestricted, false, EndFault::Flush, {lost, no_fs}, Reads::NoFileSystem},
      {M::DvdRwRestricted, false, EndFault::FlushOtherForm, {lost, no_fs}, Reads::NoFileSystem},
      {M::DvdRwRestricted, false, EndFault::FlushDeferred, {lost, no_fs}, Reads::NoFileSystem},
      {M::DvdRwRestricted,
       false,
       EndFault::FirstBlock,
       {"failed to write the volume descriptors", no_fs},
       Reads::NoFileSystem},
      {M::DvdRwRestricted, false, EndFault::Close, {"failed to close the disc"}, Reads::NewFiles},
      {M::DvdRwRestricted, false, EndFault::CloseDeferred, {"failed to close the disc"}, Reads::NewFiles},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(MediumKey(c.medium) + (c.earlier ? " with an earlier burn" : "") + ", fault " +
                 std::to_string(static_cast<int>(c.fault)));
    BurnRig rig(c.medium, true);
    if (c.earlier) {
      rig.Add(Path("old"));
      ASSERT_EQ(rig.BurnCompilation(), "");
      rig.rec->InitCompilation(600000, 20000);
      ASSERT_TRUE(rig.rec->ImportSession(-1, nullptr));
    }
    rig.Add(Path("new"));
    // A DVD-R kind's drive is sent its flush with Immed first.
    const bool immed_first = c.medium == M::DvdR || c.medium == M::DvdRwRestricted;
    const VirtualFault refused = burntest::SenseAnswer(0x35, 0x03, 0x0C, 0x00, 1);
    const VirtualFault not_supported = burntest::SenseAnswer(0x35, 0x05, 0x20, 0x00, 1);
    bool flushed = false;
    switch (c.fault) {
      case EndFault::Flush:
        rig.vrec->AddFault(refused);
        break;
      case EndFault::FlushOtherForm:
        rig.vrec->AddFault(not_supported);
        rig.vrec->AddFault(refused);
        break;
      case EndFault::FlushDeferred:
        if (!immed_first) rig.vrec->AddFault(not_supported);
        rig.vrec->AddFault(DeferredError(0x35));
        break;
      case EndFault::FirstBlock:
        // The first write after the data's flush is the first block's.
        rig.hook->before = [&](const ScsiCommand& cmd) {
          if (cmd.opcode() == 0x35 && !flushed) {
            flushed = true;
            rig.vrec->AddFault(burntest::SenseAnswer(0x2A, 0x03, 0x0C, 0x00, 1));
          }
        };
        break;
      case EndFault::FirstBlockFlush:
        rig.vrec->AddFault(burntest::SenseAnswer(0x35, 0x03, 0x0C, 0x00, 1, 1));
        break;
      case EndFault::SectorZero: {
        VirtualFault f;
        f.kind = VirtualFault::Kind::WriteError;
        f.lba = 0;
        rig.vrec->AddFault(f);
        break;
      }
      case EndFault::SectorZeroFlush:
        rig.vrec->AddFault(burntest::SenseAnswer(0x35, 0x03, 0x0C, 0x00, 1, 2));
        break;
      case EndFault::Close:
        rig.vrec->AddFault(burntest::SenseAnswer(0x5B, 0x03, 0x0C, 0x00, -1));
        break;
      case EndFault::CloseDeferred:
        rig.vrec->AddFault(DeferredError(0x5B));
        break;
    }
    rig.vrec->ClearCommandLog();
    const std::string text = rig.BurnCompilation();
    rig.hook->before = nullptr;
    rig.vrec->ClearFaults();
    // Never "done": the drive's answer is the burn's failure.
    EXPECT_EQ(text.rfind("WRITER ERROR [", 0), 0u) << text;
    if (c.fault == EndFault::FlushDeferred || c.fault == EndFault::CloseDeferred) {
      EXPECT_NE(text.find("AS IT SAID LATER"), std::string::npos) << text;
    }
    const std::string words = rig.rec->LeftOnDisc();
    for (const std::string& part : c.says)
      EXPECT_NE(words.find(part), std::string::npos) << "\"" << part << "\" not in: " << words;
    const auto start = static_cast<std::uint32_t>(rig.rec->Layout().SessionStart);

    // The held-back first block goes out only after a flush of the data
    // that the drive answered GOOD, and never after one it failed.
    if (IsOverwritable(rig.rec->GetDiscType())) {
      const auto log = rig.vrec->CommandLog();
      // The data's first block is the first write there the drive took
      // (a blank DVD+RW refuses the first one, and is formatted); any
      // later one is its rewrite.
      std::vector<std::size_t> at_start;
      for (std::size_t i = 0; i < log.size(); ++i)
        if (log[i].opcode() == 0x2A && WriteLba(log[i]) == start && (!at_start.empty() || log[i].result.ok()))
          at_start.push_back(i);
      ASSERT_FALSE(at_start.empty());
      const bool data_flush_failed = c.fault == EndFault::Flush || c.fault == EndFault::FlushOtherForm ||
                                     c.fault == EndFault::FlushDeferred;
      if (data_flush_failed) {
        EXPECT_EQ(at_start.size(), 1u) << "the first block went out again after a failed flush";
      } else {
        ASSERT_GE(at_start.size(), 2u);
        const std::size_t rewrite = at_start[1];
        std::size_t last_data = 0;
        for (std::size_t i = 0; i < rewrite; ++i)
          if (log[i].opcode() == 0x2A) last_data = i;
        bool good_flush = false;
        for (std::size_t i = last_data; i < rewrite; ++i)
          if (log[i].opcode() == 0x35 && log[i].result.ok()) good_flush = true;
        EXPECT_TRUE(good_flush) << "the first block went out before the data's flush";
      }
    }
    rig.ReleaseDrive();

    std::string out;
    ASSERT_EQ(Shell(Client(rig) + std::string(BurnerBinaryDir()) + "/bin/vdrive show E 2>&1", &out), 0)
        << out;
    const Shown shown = Parse(out);
    Shell(Client(rig, device) + "xorriso -abort_on NEVER -indev " + device + " -toc -find / -exec lsdl 2>&1",
          &out);
    const bool lists_new = out.find("'/file0.bin'") != std::string::npos;
    const bool lists_earlier = out.find("'/earlier.txt'") != std::string::npos;
    switch (c.reads) {
      case Reads::NoFileSystem:
        EXPECT_FALSE(lists_new) << out;
        EXPECT_EQ(out.find("ISO session"), std::string::npos) << out;
        break;
      case Reads::EarlierTree:
        EXPECT_TRUE(lists_earlier) << out;
        EXPECT_FALSE(lists_new) << out;
        break;
      case Reads::NewFiles:
        EXPECT_TRUE(lists_new) << out;
        break;
      case Reads::SessionOpen:
        EXPECT_EQ(shown.status, "appendable") << out;
        if (lists_new) {
          EXPECT_NE(out.find("Incomplete session"), std::string::npos) << out;
        }
        break;
    }

    // As the words say, the disc takes another burn, which reads back.
    rig.Attach();
    rig.rec->InitCompilation(600000, 20000);
    rig.Add(Path("next"));
    ASSERT_EQ(rig.BurnCompilation(), "");
    EXPECT_EQ(rig.rec->LeftOnDisc(), "");
  }
}

// An image with a UDF bridge cut half way on a DVD+RW, blank or holding an
// earlier burn: its UDF recognition sequence and anchors were held back
// with its ISO 9660 descriptors, so no reader takes the disc for a file
// system, neither xorriso nor 7z, which would open the UDF volume and
// list its files at full size over blocks never written.
TEST_F(CutBurn, ACutUdfBridgeImageLeavesNothingAReaderLists) {
  if (Shell(
          "command -v xorriso >/dev/null && command -v 7z >/dev/null && command -v genisoimage >/dev/null") !=
      0)
    GTEST_SKIP() << "xorriso, 7z or genisoimage is not installed";
  for (int i = 0; i < 5; ++i)
    WriteFile(Path("src/part" + std::to_string(i) + ".bin"), Pattern(300000, i + 11));
  WriteFile(Path("old/earlier.txt"), "burned before\n");
  const std::string image = Path("udf.iso");
  std::string out;
  ASSERT_EQ(Shell("genisoimage -quiet -udf -o " + Q(image) + " " + Q(Path("src")) + " 2>&1", &out), 0) << out;
  // Whole, the image lists its files in both readers.
  ASSERT_EQ(Shell("7z l " + Q(image) + " 2>&1", &out), 0) << out;
  ASSERT_NE(out.find("part0.bin"), std::string::npos) << out;
  const std::string device = burntest::FreeDevicePath();
  for (const bool earlier : {false, true}) {
    SCOPED_TRACE(earlier ? "a disc with an earlier burn" : "a blank disc");
    BurnRig rig(VirtualMedium::DvdPlusRw, true);
    if (earlier) {
      rig.Add(Path("old"));
      ASSERT_EQ(rig.BurnCompilation(), "");
    }
    // Past the anchor at sector 256, before the image's end.
    rig.vrec->AddFault(burntest::SenseAnswer(0x2A, 0x03, 0x0C, 0x00, 1, 20));
    EXPECT_EQ(rig.Run([&] { return rig.rec->BurnImageFile(image); }),
              "WRITER ERROR [MEDIUM ERROR (WRITE ERROR)]");
    rig.vrec->ClearFaults();
    const std::string words = rig.rec->LeftOnDisc();
    EXPECT_NE(words.find("neither its volume descriptors nor its UDF recognition sectors and anchors, so it "
                         "holds no file system"),
              std::string::npos)
        << words;
    const std::string disc = Path("disc.iso");
    rig.vrec->ExportIso(disc);
    rig.ReleaseDrive();
    Shell("7z l " + Q(disc) + " 2>&1", &out);
    EXPECT_EQ(out.find("part"), std::string::npos) << out;
    EXPECT_EQ(out.find("earlier.txt"), std::string::npos) << out;
    Shell(Client(rig, device) + "xorriso -abort_on NEVER -indev " + device + " -toc -find / -exec lsdl 2>&1",
          &out);
    EXPECT_EQ(out.find("part0"), std::string::npos) << out;
    EXPECT_EQ(out.find("ISO session"), std::string::npos) << out;
  }
}
