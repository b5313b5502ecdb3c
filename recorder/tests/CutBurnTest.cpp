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
