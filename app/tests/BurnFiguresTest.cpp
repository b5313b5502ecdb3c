// The figures the burn dialog gives for a burn: its Total Size, Finished,
// Progress and Remaining Time at the end of an image burn and a data burn
// on every kind of writable disc, small and large, done well or failed
// half way.

#include <filesystem>

#include "app/tests/DialogRig.h"
#include "platform/core/Formats.h"
#include "recorder/tests/IsoTestSupport.h"

namespace {

using apptest::DialogRig;
using apptest::Press;

std::string Megabytes(std::int64_t bytes) {
  return FormatFloat("#,##0.00", static_cast<double>(bytes) / 1048576.0) + " MB";
}

// The dialog's four end figures, read as the user reads them.
struct EndFigures {
  std::string total, finished, progress, remaining;
};
EndFigures ReadFigures(const TBurningForm& b) {
  return {b.lSize->Caption().toStdString(), b.labFinished->Caption().toStdString(),
          b.labProgress->Caption().toStdString(), b.labRemain->Caption().toStdString()};
}
std::ostream& operator<<(std::ostream& out, const EndFigures& f) {
  return out << "Total " << f.total << ", Finished " << f.finished << ", Progress " << f.progress
             << ", Remaining " << f.remaining;
}

class BurnFigures : public apptest::ScratchFolderTest {
 protected:
  // Burns image file `image` from the Burn ISO dialog onto drive E.
  void BurnImage(DialogRig& d, const std::string& image) {
    TBurningForm& b = *d.burn;
    b.Setup("BurnISO");
    b.Show();
    b.cmbDriveISO->SetItemIndex(0);
    b.cmbDriveISO->OnChange(b.cmbDriveISO);
    b.edtSourceISO->SetText(QPath(image));
    Press(b.btnStartBurn);
    ASSERT_TRUE(d.WaitForFinish()) << d.Log().toStdString();
  }
  // Burns host folder `folder` as a data disc, as the data window's Burn
  // and the dialog's Start do.
  void BurnData(DialogRig& d, const std::string& folder) {
    TForm1& main = *d.rig.form;
    main.Modified = false;
    main.btnNewClick();
    d.rig.AddFromExplorer(QPath(folder));
    main.bBurn->Click();
    ASSERT_TRUE(d.burn->isVisible());
    Press(d.burn->btnStartBurn);
    ASSERT_TRUE(d.WaitForFinish()) << d.Log().toStdString();
    main.Modified = false;
  }
  // The dialog closed with its finishing button, and a blank disc in E.
  void NextDisc(DialogRig& d, VirtualMedium medium) {
    Press(d.burn->btnEject);
    d.rig.recorders.at('E')->InsertBlank(medium);
  }
  // Bytes of the WRITE(10)s drive E took since its log was cleared.
  static std::int64_t TakenBytes(DialogRig& d) {
    std::int64_t taken = 0;
    for (const auto& cmd : d.rig.recorders.at('E')->CommandLog())
      if (cmd.opcode() == 0x2A && cmd.result.ok()) taken += ((cmd.cdb[7] << 8) | cmd.cdb[8]) * 2048;
    return taken;
  }
};

const VirtualMedium kWritable[] = {
    VirtualMedium::CdR,
    VirtualMedium::CdRw,
    VirtualMedium::DvdR,
    VirtualMedium::DvdRwSequential,
    VirtualMedium::DvdRwRestricted,
    VirtualMedium::DvdPlusR,
    VirtualMedium::DvdPlusRw,
    VirtualMedium::DvdRam,
};

// A burn done well ends with the total it wrote, all of it Finished, 100 %
// and nothing remaining, on every writable disc and for any size: an image
// shorter than the shortest track is written as it is (on a DVD+RW too),
// a compilation that short is filled up to it.
TEST_F(BurnFigures, ABurnDoneWellEndsWithItsWholeTotalFinished) {
  // Images of a block's part, of 200 blocks (the shortest track is 300),
  // of half a block short of 300, and of a little over 1000 blocks.
  const std::int64_t image_bytes[] = {1, 200 * 2048, 299 * 2048 + 1024, 1000 * 2048 + 1};
  for (const std::int64_t bytes : image_bytes)
    Write("image-" + std::to_string(bytes) + ".iso", std::string(bytes, 'i'));
  // Folders of a one-byte file, of 200 KB (a session under 300 blocks
  // with its file system), of 600 KB and of 3 MB.
  const int file_bytes[] = {1, 200 * 1024, 600 * 1024, 3 * 1024 * 1024};
  for (const int bytes : file_bytes)
    Write("data-" + std::to_string(bytes) + "/file.bin", isotest::Pattern(bytes, bytes % 251));

  for (const VirtualMedium medium : kWritable) {
    DialogRig d({{'E', medium}});
    for (const std::int64_t bytes : image_bytes) {
      SCOPED_TRACE(MediumKey(medium) + ", an image of " + std::to_string(bytes) + " bytes");
      BurnImage(d, "image-" + std::to_string(bytes) + ".iso");
      ASSERT_TRUE(d.Log().contains("Process done") && !d.Log().contains("with error"))
          << d.Log().toStdString();
      const EndFigures f = ReadFigures(*d.burn);
      // The image's blocks, its last one filled up.
      const std::string written = Megabytes((bytes + 2047) / 2048 * 2048);
      EXPECT_EQ(f.total, written) << f;
      EXPECT_EQ(f.finished, written) << f;
      EXPECT_EQ(f.progress, "100%") << f;
      EXPECT_EQ(f.remaining, "0:0:0") << f;
      NextDisc(d, medium);
    }
    for (const int bytes : file_bytes) {
      SCOPED_TRACE(MediumKey(medium) + ", a folder of " + std::to_string(bytes) + " bytes");
      BurnData(d, "data-" + std::to_string(bytes));
      ASSERT_TRUE(d.Log().contains("Process done") && !d.Log().contains("with error"))
          << d.Log().toStdString();
      const EndFigures f = ReadFigures(*d.burn);
      EXPECT_EQ(f.finished, f.total) << f;
      EXPECT_EQ(f.progress, "100%") << f;
      EXPECT_EQ(f.remaining, "0:0:0") << f;
      // The shortest track at least, and more than the file.
      EXPECT_GE(QString::fromStdString(f.total).chopped(3).remove(',').toDouble(),
                std::max(0.59, bytes / 1048576.0))
          << f;
      NextDisc(d, medium);
    }
  }
}

// A burn the drive stops half way keeps what the drive took as Finished,
// under the total the burn would have written, and never shows 100 %.
TEST_F(BurnFigures, AFailedBurnShowsWhatTheDriveTook) {
  Write("image.iso", isotest::Pattern(3 * 1024 * 1024, 7));
  Write("data/file.bin", isotest::Pattern(3 * 1024 * 1024, 8));
  for (const VirtualMedium medium : {VirtualMedium::CdR, VirtualMedium::DvdR, VirtualMedium::DvdPlusRw}) {
    for (const bool image : {true, false}) {
      SCOPED_TRACE(MediumKey(medium) + (image ? ", the image" : ", the folder"));
      DialogRig d({{'E', medium}});
      VirtualRecorder& drive = *d.rig.recorders.at('E');
      VirtualFault fault;
      fault.kind = VirtualFault::Kind::WriteError;
      fault.opcode = 0x2A;
      fault.lba = 900;
      drive.AddFault(fault);
      drive.ClearCommandLog();
      if (image)
        BurnImage(d, "image.iso");
      else
        BurnData(d, "data");
      ASSERT_TRUE(d.Log().contains("done with error")) << d.Log().toStdString();
      const EndFigures f = ReadFigures(*d.burn);
      const std::int64_t taken = TakenBytes(d);
      EXPECT_GT(taken, 0);
      EXPECT_EQ(f.finished, Megabytes(taken)) << f;
      EXPECT_NE(f.progress, "100%") << f;
      if (image) {
        EXPECT_EQ(f.total, Megabytes(3 * 1024 * 1024)) << f;
      }
      EXPECT_NE(f.total, f.finished) << f;
      Press(d.burn->btnEject);
    }
  }
}

// Build ISO ends as a burn does: its total is the image file it made, all
// of it finished, built through the threads (a short compilation filled up
// to the shortest track) or in one go with Quick Save (never filled up),
// whatever was built before.
TEST_F(BurnFigures, AnImageBuildEndsWithTheWholeFileItMadeFinished) {
  Write("small/a.txt", "a");
  Write("large/a.bin", isotest::Pattern(1000000, 3));
  DialogRig d({{'E', VirtualMedium::None}});
  TForm1& main = *d.rig.form;
  TBurningForm& b = *d.burn;
  struct Case {
    const char* folder;
    bool quick;
  } const cases[] = {{"large", true}, {"small", false}, {"small", true}, {"large", false}, {"large", true}};
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.folder) + (c.quick ? ", Quick Save" : ", through the threads"));
    main.Modified = false;
    main.btnNewClick();
    d.rig.AddFromExplorer(QPath(c.folder));
    b.Setup("BuildISO");
    b.Show();
    b.chkQuick->SetChecked(c.quick);
    ProgramOptions().QuickSaveISO = c.quick;
    const std::string image = "image-" + std::to_string(++n) + ".iso";
    b.edtISO->SetText(QPath(image));
    Press(b.btnStartBurn);
    ASSERT_TRUE(d.WaitForFinish()) << d.Log().toStdString();
    ASSERT_TRUE(d.Log().contains("Process done") && !d.Log().contains("with error")) << d.Log().toStdString();
    const EndFigures f = ReadFigures(b);
    const std::string made = Megabytes(static_cast<std::int64_t>(std::filesystem::file_size(Path(image))));
    EXPECT_EQ(f.total, made) << f;
    EXPECT_EQ(f.finished, made) << f;
    EXPECT_EQ(f.progress, "100%") << f;
    Press(b.btnEject);
  }
}

}  // namespace
