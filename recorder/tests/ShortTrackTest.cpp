// Small sessions and sources that change under a burn: a track shorter
// than the least size is filled up within the room the drive reserved, and
// a file that went or changed size since it was added is named before the
// disc is touched.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "recorder/tests/BurnFixture.h"

namespace {

using burntest::BurnRig;
using isotest::Pattern;
using isotest::Q;
using isotest::Shell;
using isotest::WriteFile;

class ShortTrack : public isotest::ImageTest {
 protected:
  void Extract(const std::string& image, const std::string& out) {
    std::filesystem::remove_all(out);
    std::string text;
    ASSERT_EQ(Shell("xorriso -abort_on FAILURE -indev " + Q(image) + " -osirrox on -extract / " + Q(out), &text), 0)
        << text;
  }
};

// Every size of data under the least track fills the rest of it with
// zeros in the blocks that follow the data, never more than the drive took.
TEST_F(ShortTrack, AShortTrackIsFilledUpWithinItsReservation) {
  for (const auto medium : {VirtualMedium::DvdR, VirtualMedium::DvdPlusR, VirtualMedium::CdR}) {
    for (const int bytes : {1, 60000, 120000, 200000, 260000, 300000, 330000, 400000, 560000}) {
      SCOPED_TRACE(MediumKey(medium) + ", " + std::to_string(bytes) + " bytes");
      const std::string dir = Path("src" + std::to_string(bytes));
      WriteFile(dir + "/readme.txt", "short\n");
      WriteFile(dir + "/inner/data.bin", Pattern(bytes, bytes % 251));
      BurnRig rig(medium);
      rig.Add(dir);
      ASSERT_EQ(rig.BurnCompilation(), "");
      const auto summary = rig.vrec->Summary();
      ASSERT_EQ(summary.tracks.size(), 1u);
      EXPECT_EQ(summary.tracks[0].state, "complete");
      EXPECT_GE(summary.tracks[0].recorded, 300u);
      Extract(rig.vrec->ImagePath(), Path("got"));
      ExpectSameTree(dir, Path("got"));
    }
  }
}

// A source that went, shrank or grew between the add and the burn stops
// the burn before anything reaches the disc, and is named.
TEST_F(ShortTrack, ASourceThatChangedSinceItWasAddedIsNamedBeforeTheDiscIsTouched) {
  struct Case {
    const char* what;
    std::function<void(const std::string&)> change;
    const char* says;
  };
  const Case cases[] = {
      {"gone", [](const std::string& f) { std::filesystem::remove(f); }, "THE FILE IS GONE SINCE IT WAS ADDED"},
      {"shrank", [](const std::string& f) { std::filesystem::resize_file(f, 10); }, "CHANGED SIZE SINCE IT WAS ADDED"},
      {"grew", [](const std::string& f) { WriteFile(f, Pattern(3000000, 1)); }, "CHANGED SIZE SINCE IT WAS ADDED"},
  };
  for (const auto medium : {VirtualMedium::DvdR, VirtualMedium::CdR}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(MediumKey(medium) + std::string(", a file that ") + c.what);
      WriteFile(Path("second/after.txt"), "here when added\n");
      WriteFile(Path("second/inner/data.bin"), Pattern(300000, 2));
      BurnRig rig(medium);
      rig.Add(Path("second"));
      c.change(Path("second/after.txt"));
      const std::string text = rig.BurnCompilation();
      EXPECT_NE(text.find(Path("second/after.txt")), std::string::npos) << text;
      EXPECT_NE(text.find(c.says), std::string::npos) << text;
      const auto ops = rig.Opcodes();
      for (const std::uint8_t op : {0x2A, 0x53, 0x5B}) EXPECT_EQ(std::count(ops.begin(), ops.end(), op), 0) << int{op};
      EXPECT_EQ(rig.vrec->Summary().status, "blank");
    }
  }
}

}  // namespace
