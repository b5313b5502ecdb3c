// The two sizes a refusal compares: what is asked for and the room there
// is, as the user reads them.

#include "app/DiscCheck.h"
#include "app/tests/WindowRig.h"

namespace {

class RefusedSizes : public apptest::ScratchFolderTest {};

// A refusal that compares what is asked for with the room there is gives
// both in megabytes, unless the two read the same there (the disc a block
// or two short): then in blocks, however each was rounded to read so.
TEST_F(RefusedSizes, TwoSizesThatReadTheSameAreGivenInBlocks) {
  struct Case {
    VirtualMedium medium;
    std::int64_t volume_free;  // for a DVD+RW: the blocks its volume leaves free; else 0 (a blank disc)
    const char* what;          // "image" or "copy"
    std::int64_t blocks_over;  // asked for beyond the room, in blocks
    std::int64_t bytes_off;    // taken from the image's size in bytes
    QString said;              // after "takes" or "needs"
    QString room;              // after "has room for" or "has only"
  };
  // A blank CD-R has room for 359,849 blocks (702.830 MB, which reads
  // 702.83), a blank DVD-RW for 2,297,888 (4,488.0625), a DVD-RAM for
  // 2,236,704 (4,368.5625); the DVD+RW is left 359,847 free (702.826).
  const Case cases[] = {
      // Both read down to the same text.
      {VirtualMedium::CdR, 0, "image", 1, 0, "359,850 blocks (702.83 MB)", "359,849 blocks"},
      {VirtualMedium::CdR, 0, "image", 2, 0, "359,851 blocks (702.83 MB)", "359,849 blocks"},
      {VirtualMedium::DvdRwSequential, 0, "image", 1, 0, "2,297,889 blocks (4,488.06 MB)",
       "2,297,888 blocks"},
      {VirtualMedium::DvdRam, 0, "image", 1, 0, "2,236,705 blocks (4,368.56 MB)", "2,236,704 blocks"},
      {VirtualMedium::CdR, 0, "copy", 1, 0, "359,850 blocks (702.83 MB)", "359,849 blocks"},
      // A byte over the room is a block over.
      {VirtualMedium::CdR, 0, "image", 1, 2047, "359,850 blocks (702.83 MB)", "359,849 blocks"},
      // Both read up.
      {VirtualMedium::DvdPlusRw, 359847, "copy", 1, 0, "359,848 blocks (702.83 MB)", "359,847 blocks"},
      // What is asked for reads down (702.832), the room up.
      {VirtualMedium::DvdPlusRw, 359847, "copy", 3, 0, "359,850 blocks (702.83 MB)", "359,847 blocks"},
      // Texts that differ stay in megabytes, a hundredth apart or more.
      {VirtualMedium::CdR, 0, "image", 3, 0, "702.84 MB", "702.83 MB"},
      {VirtualMedium::CdR, 0, "image", 381044 - 359849, 0, "744.23 MB", "702.83 MB"},
      {VirtualMedium::DvdRam, 0, "image", 2, 0, "4,368.57 MB", "4,368.56 MB"},
      {VirtualMedium::DvdPlusRw, 359847, "copy", 5, 0, "702.84 MB", "702.83 MB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(MediumKey(c.medium) + " " + c.what + ", " + std::to_string(c.blocks_over) + " blocks over");
    apptest::WindowRig rig({{'E', c.medium}});
    TQCDBurner& r = rig.form->qcdb();
    if (c.volume_free != 0) {
      // Sectors 16 and 17: a volume descriptor whose volume fills the disc
      // but for `volume_free` blocks, and the set's terminator.
      const std::uint32_t size = SpecOf(c.medium).capacity - static_cast<std::uint32_t>(c.volume_free);
      std::string volume(18 * 2048, '\0');
      volume[16 * 2048] = 1;
      volume.replace(16 * 2048 + 1, 5, "CD001");
      for (int i = 0; i < 4; ++i) volume[16 * 2048 + 80 + i] = static_cast<char>((size >> (8 * i)) & 0xFF);
      volume[17 * 2048] = static_cast<char>(0xFF);
      volume.replace(17 * 2048 + 1, 5, "CD001");
      Write("volume.iso", volume);
      rig.recorders.at('E')->ImportIso(Path("volume.iso"), c.medium);
    }
    const std::int64_t room = c.medium == VirtualMedium::DvdRam ? r.GetDiscCapacity() : r.GetFreeBlocks();
    const std::int64_t blocks = room + c.blocks_over;
    const bool image = std::string(c.what) == "image";
    const QString said = image ? ImageBurnProblem(r, "/x/big.iso", blocks * 2048 - c.bytes_off)
                               : CopyDestinationProblem(r, blocks);
    const QString expected =
        image
            ? "The image \"big.iso\" takes " + c.said + ", but the disc in drive E: has room for " + c.room +
                  ". Please insert a larger " + (c.medium == VirtualMedium::DvdRam ? "" : "blank ") + "disc."
            : "The copy needs " + c.said + ", but the disc in drive E: has only " + c.room +
                  " free. Please insert a larger blank disc.";
    EXPECT_EQ(said.toStdString(), expected.toStdString());
  }
}

}  // namespace
