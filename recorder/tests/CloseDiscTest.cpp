// Close Disc as the drive and a peer see it: with FinalizeDisc a burn
// closes the disc (no further session), without it the disc stays open,
// and DiscClosed says what the drive reports after the burn.

#include <gtest/gtest.h>

#include <filesystem>

#include "recorder/tests/BurnFixture.h"
#include "TestPaths.h"

namespace {

using burntest::BurnRig;
using isotest::Pattern;
using isotest::Q;
using isotest::Shell;
using isotest::WriteFile;

class CloseDisc : public isotest::ImageTest {};

TEST_F(CloseDisc, TheDiscIsClosedExactlyWhenAsked) {
  const bool xorriso = Shell("command -v xorriso >/dev/null") == 0;
  const std::string preload = std::string(BurnerBinaryDir()) + "/bin/burner-preload.so";
  // The peer checks need both xorriso and the preload library. Without them the test still checks
  // DiscClosed and the recorder's own summary, so a pass alone does not show that a peer agreed.
  const bool peer = xorriso && std::filesystem::exists(preload);
  const std::string device = burntest::FreeDevicePath();
  WriteFile(Path("one/readme.txt"), "closed or not\n");
  WriteFile(Path("one/data.bin"), Pattern(900000, 3));

  for (const auto medium : {VirtualMedium::DvdR, VirtualMedium::DvdPlusR, VirtualMedium::CdR,
                            VirtualMedium::DvdPlusRDl}) {
    // Both settings run on every medium, so an answer stuck at closed or at open fails one of the
    // two.
    for (const bool close : {true, false}) {
      SCOPED_TRACE(MediumKey(medium) + (close ? " closed" : " left open"));
      BurnRig rig(medium, true);
      rig.rec->SetFinalizeDisc(close);
      rig.Add(Path("one"));
      ASSERT_EQ(rig.BurnCompilation(), "");
      EXPECT_EQ(rig.rec->DiscClosed(), close);
      EXPECT_EQ(rig.vrec->Summary().status, close ? "complete" : "appendable");
      if (!peer) continue;
      rig.ReleaseDrive();
      const std::string files = rig.machine.files.path();
      // A prefix for one shell command: the variables reach only that command and what it starts,
      // and the trailing space lets the tool's name follow. A peer that hangs is ended after 300
      // seconds, and the non-zero exit of timeout then fails the ASSERT on Shell.
      const std::string client = "cd " + Q(files) + " && BURNER_DRIVE_MAP=" + Q(files + "/DriveMap.ini") +
                                 " BURNER_PRELOAD_DEVICES=" + device + "=E XDG_DATA_HOME=" + Q(files + "/data") +
                                 " LD_PRELOAD=" + Q(preload) + " timeout 300 ";
      std::string out;
      ASSERT_EQ(Shell(client + "xorriso -indev " + device + " -toc 2>&1", &out), 0) << out;
      EXPECT_NE(out.find(close ? "is closed" : "is appendable"), std::string::npos) << out;
      // This second opinion is for DVD media and is optional: CD-R goes without it, and so does a
      // machine that lacks the tool.
      if (medium != VirtualMedium::CdR && Shell("command -v dvd+rw-mediainfo >/dev/null") == 0) {
        ASSERT_EQ(Shell(client + "dvd+rw-mediainfo " + device + " 2>&1", &out), 0) << out;
        EXPECT_NE(out.find(close ? "Disc status:           complete" : "Disc status:           appendable"),
                  std::string::npos)
            << out;
      }
    }
  }
}

}  // namespace
