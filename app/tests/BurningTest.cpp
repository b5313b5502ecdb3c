// The burn dialog driven as a user drives it on virtual recorders: a data
// burn with autorun files and a custom icon, its log saved as RTF and read
// back by unrtf, an image built and then burned byte for byte, and the
// starts that must end with a message and a closable dialog.

#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "app/DiscCheck.h"
#include "app/schedule.h"
#include "app/TaskFile.h"
#include "app/tests/DialogRig.h"
#include "platform/core/Formats.h"
#include "platform/core/IniFile.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/gui/Bitmap.h"
#include "recorder/tests/IsoTestSupport.h"

namespace {

namespace fs = std::filesystem;
using apptest::DialogRig;
using apptest::Press;
using isotest::Q;
using isotest::Shell;

// The volume identifier of the first Joliet descriptor of an image.
std::u16string JolietVolumeId(const std::string& image) {
  constexpr std::size_t kSector = 2048;
  for (std::size_t at = 16 * kSector; at + kSector <= image.size(); at += kSector) {
    const auto* d = reinterpret_cast<const unsigned char*>(image.data() + at);
    if (d[0] == 255) break;  // the set's terminator
    if (d[0] != 2 || std::memcmp(d + 1, "CD001", 5) != 0) continue;
    std::u16string id;
    for (int i = 40; i < 72; i += 2) id += static_cast<char16_t>(d[i] << 8 | d[i + 1]);
    return id.substr(0, id.find_last_not_of(u' ') + 1);
  }
  return u"(no Joliet descriptor)";
}

// Files below `root` with a digest of their bytes, folders with a "/".
std::map<std::string, std::string> TreeOf(const std::string& root) {
  std::map<std::string, std::string> out;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    const std::string rel = fs::relative(it->path(), root).string();
    if (it->is_directory())
      out[rel + "/"] = "";
    else {
      const std::string bytes = isotest::ReadAll(it->path().string());
      out[rel] = std::to_string(bytes.size()) + ":" + std::to_string(std::hash<std::string>{}(bytes));
    }
  }
  return out;
}

class BurnDialog : public apptest::ScratchFolderTest {
 protected:
  // The files of the last session of the disc in `letter`, by xorriso.
  std::string DiscListing(DialogRig& d, char letter) {
    const std::string image = d.rig.Disc(letter, dir_ + "/disc.iso");
    std::string out;
    EXPECT_EQ(Shell("xorriso -indev " + Q(image) + " -find / -type f 2>/dev/null", &out), 0);
    return out;
  }
  std::string DiscFile(DialogRig& d, char letter, const std::string& name) {
    const std::string image = d.rig.Disc(letter, dir_ + "/disc.iso");
    const std::string target = dir_ + "/out-" + name;
    std::string out;
    Shell("xorriso -osirrox on -indev " + Q(image) + " -extract /" + name + " " + Q(target) + " 2>&1", &out);
    return isotest::ReadAll(target);
  }
};

TEST_F(BurnDialog, AutorunFilesGoOnTheDiscOnlyAndAPictureBecomesARealIcon) {
  Write("src/data.txt", "payload");
  Write("tools/setup.exe", "MZ not really a program");
  TBitmap bitmap;
  bitmap.SetSize(20, 10);
  bitmap.Canvas().Brush().SetColor(clRed);
  bitmap.Canvas().FillRect(Rect(0, 0, 20, 10));
  bitmap.SaveToFile(QPath("logo.bmp"));

  DialogRig d({{'E', VirtualMedium::DvdPlusR}});
  TForm1& main = *d.rig.form;
  main.btnNewClick();
  d.rig.AddFromExplorer(QPath("src"));
  const std::string task_before = SerializeTaskNode(main.Editor().Save());
  d.rig.PressBurn();
  TBurningForm& b = *d.burn;
  ASSERT_TRUE(b.isVisible());
  EXPECT_FALSE(main.isVisible());
  EXPECT_EQ(b.Caption(), "Burn data disc");
  EXPECT_TRUE(b.gpbPreference->Visible());
  EXPECT_FALSE(b.edtISO->Visible());
  EXPECT_EQ(b.cbspeed->Items()->Strings(0), "Max");

  // The program's icon is asked for before a program is named.
  d.rig.dialogs.AnswerMessage(mrOk);
  b.rdbAutoIcon->SetChecked(true);
  EXPECT_EQ(d.rig.dialogs.Calls().back().message.text, "Please enter Auto-Run Execute File first.");
  EXPECT_TRUE(b.rdbBlank->Checked());

  b.chkAutoRun->SetChecked(true);
  b.edtAutoRun->SetText(QPath("tools/setup.exe"));
  b.rdbCustom->SetChecked(true);
  b.edtIcon->SetText(QPath("logo.bmp"));
  ASSERT_FALSE(b.imgIcon->Picture()->Graphic() == nullptr);
  Press(b.btnStartBurn);
  ASSERT_TRUE(d.WaitForFinish()) << d.Log().toStdString();
  EXPECT_TRUE(d.Log().contains("Write/Burn CD(DVD) Process done")) << d.Log().toStdString();
  EXPECT_FALSE(d.Log().contains("with error"));
  EXPECT_TRUE(b.gpbProgress->Visible());
  EXPECT_EQ(b.gpbProgress->Caption(), "Progress and Log - Burning " + b.edtLabel->Text());

  const std::string listing = DiscListing(d, 'E');
  for (const char* name : {"/data.txt", "/setup.exe", "/icon.ico", "/autorun.inf"})
    EXPECT_NE(listing.find(name), std::string::npos) << name << "\n" << listing;
  EXPECT_EQ(DiscFile(d, 'E', "autorun.inf"), "[AutoRun]\r\nOPEN=setup.exe\r\nICON=icon.ico\r\n");
  const std::string icon = DiscFile(d, 'E', "icon.ico");
  ASSERT_GE(icon.size(), 6u);
  EXPECT_EQ(icon.substr(0, 4), std::string("\0\0\1\0", 4));  // an ICO header, not a BMP
  // The editor and the task file never saw them; the temporary files are gone.
  EXPECT_EQ(SerializeTaskNode(main.Editor().Save()), task_before);
  EXPECT_TRUE(main.RootFiles.isEmpty());
  EXPECT_FALSE(QFile::exists(d.Path("temp/autorun.inf")));

  // The log saved as rich text reads back with its lines.
  d.rig.dialogs.AnswerFile({QPath("log.rtf")});
  Press(b.btnSave);
  std::string text;
  ASSERT_EQ(Shell("unrtf --text " + Q(dir_ + "/log.rtf") + " 2>/dev/null", &text), 0);
  EXPECT_NE(text.find("Write/Burn CD(DVD) Process done"), std::string::npos) << text;
  EXPECT_NE(text.find(">>> " + main.Caption().toStdString()), std::string::npos) << text;
  d.rig.dialogs.AnswerFile({QPath("log.txt")}, 2);
  Press(b.btnSave);
  QFile plain(QPath("log.txt"));
  ASSERT_TRUE(plain.open(QIODevice::ReadOnly));
  EXPECT_TRUE(plain.readAll().startsWith(">>> "));

  // Done closes the dialog (the disc was ejected already) and the main
  // window comes back.
  EXPECT_EQ(b.btnEject->Caption(), "Eject && Done");
  Press(b.btnEject);
  EXPECT_FALSE(b.isVisible());
  EXPECT_TRUE(main.isVisible());

  // A second burn with the setup reset carries no autorun file.
  d.rig.recorders.at('E')->CloseTray();
  b.Setup("Burn");
  EXPECT_TRUE(b.rdbBlank->Checked());
  EXPECT_TRUE(b.edtAutoRun->Text().isEmpty());
  EXPECT_TRUE(b.btnAbort->Visible());
}

TEST_F(BurnDialog, AnImageIsBuiltWithoutADiscAndBurnedByteForByte) {
  Write("src/a.txt", "alpha");
  Write("src/sub/b.bin", isotest::Pattern(300000, 3));
  DialogRig d({{'E', VirtualMedium::None}, {'F', VirtualMedium::DvdPlusR}});
  TForm1& main = *d.rig.form;
  main.btnNewClick();
  d.rig.AddFromExplorer(QPath("src"));
  // The disc renamed as the tree's in-place edit does it.
  TTreeNode* root = main.trvDir->Items()->GetFirstNode();
  root->SetText("Holiday 2024");
  main.Editor().RenameFolder(root, root->Text());
  TBurningForm& b = *d.burn;
  // A copy set up before leaves its own label (today's date) behind.
  b.Setup("Copy");
  b.Setup("BuildISO");
  b.Show();
  EXPECT_EQ(b.Caption(), "Build .ISO");
  EXPECT_FALSE(b.edtLabel->Visible());
  d.rig.dialogs.AnswerFile({QPath("out.iso")});
  Press(b.edtISO);
  EXPECT_EQ(b.edtISO->Text(), QPath("out.iso"));
  Press(b.btnStartBurn);  // drive E is empty: no question about a disc
  ASSERT_TRUE(d.WaitForFinish()) << d.Log().toStdString();
  EXPECT_TRUE(d.Log().contains("Process done")) << d.Log().toStdString();
  EXPECT_EQ(b.btnEject->Caption(), "Done");
  const std::string image = isotest::ReadAll(dir_ + "/out.iso");
  ASSERT_GT(image.size(), 300000u);
  std::string out;
  EXPECT_EQ(Shell("xorriso -indev " + Q(dir_ + "/out.iso") + " -find / -type f 2>/dev/null", &out), 0);
  EXPECT_NE(out.find("/sub/b.bin"), std::string::npos) << out;
  // The image is labelled with the compilation's disc name, in upper case
  // in the ISO 9660 descriptor and as written in the Joliet one.
  std::string info;
  ASSERT_EQ(Shell("isoinfo -d -i " + Q(dir_ + "/out.iso"), &info), 0) << info;
  EXPECT_NE(info.find("Volume id: HOLIDAY 2024\n"), std::string::npos) << info;
  EXPECT_EQ(JolietVolumeId(image), u"Holiday 2024");
  b.Close();

  b.Setup("BurnISO");
  b.Show();
  EXPECT_TRUE(b.gpbBurnISO->Visible());
  b.cmbDriveISO->SetItemIndex(1);
  b.cmbDriveISO->OnChange(b.cmbDriveISO);
  d.rig.dialogs.AnswerFile({QPath("out.iso")});
  Press(b.edtSourceISO);
  Press(b.btnStartBurn);
  ASSERT_TRUE(d.WaitForFinish()) << d.Log().toStdString();
  EXPECT_TRUE(d.Log().contains("Process done")) << d.Log().toStdString();
  EXPECT_FALSE(d.Log().contains("with error")) << d.Log().toStdString();
  const std::string disc = isotest::ReadAll(d.rig.Disc('F', dir_ + "/disc.iso"));
  ASSERT_GE(disc.size(), image.size());
  EXPECT_TRUE(disc.compare(0, image.size(), image) == 0);
}

// With Import Session on and a disc of two sessions in the drive, an image
// file holds the compilation alone (it cannot point into the disc), every
// byte of it, and the log says the earlier sessions are not in it.
TEST_F(BurnDialog, AnImageWithImportSessionOnHoldsTheCompilationAlone) {
  Write("one/first.bin", isotest::Pattern(400000, 1));
  Write("two/second.txt", "second session");
  Write("mine/sub/kept.bin", isotest::Pattern(70000, 2));
  DialogRig d({{'E', VirtualMedium::DvdPlusR}});
  TForm1& main = *d.rig.form;
  d.BurnSession('E', QPath("one"), false);
  d.BurnSession('E', QPath("two"), true);
  ASSERT_EQ(d.rig.recorders.at('E')->Summary().sessions, 2u);
  main.btnNewClick();
  d.rig.AddFromExplorer(QPath("mine"));
  ProgramOptions().ImportSessionNo = -1;
  TBurningForm& b = *d.burn;
  b.Setup("BuildISO");
  b.Show();
  d.rig.dialogs.AnswerFile({QPath("out.iso")});
  Press(b.edtISO);
  Press(b.btnStartBurn);
  ASSERT_TRUE(d.WaitForFinish()) << d.Log().toStdString();
  EXPECT_TRUE(d.Log().contains("Process done")) << d.Log().toStdString();
  EXPECT_FALSE(d.Log().contains("with error")) << d.Log().toStdString();
  EXPECT_TRUE(d.Log().contains("Import Session is on, but an image file holds only the compilation"))
      << d.Log().toStdString();
  std::string out;
  ASSERT_EQ(Shell("xorriso -osirrox on -indev " + Q(dir_ + "/out.iso") + " -extract / " + Q(dir_ + "/got") +
                      " 2>&1",
                  &out),
            0)
      << out;
  Shell("chmod -R u+w " + Q(dir_ + "/got"));
  EXPECT_EQ(TreeOf(dir_ + "/got"), TreeOf(dir_ + "/mine"));
  EXPECT_EQ(d.rig.recorders.at('E')->Summary().sessions, 2u);
}

TEST_F(BurnDialog, StartsThatCannotWriteEndWithAMessageAndAClosableDialog) {
  DialogRig d({{'E', VirtualMedium::DvdPlusR}});
  TForm1& main = *d.rig.form;
  TBurningForm& b = *d.burn;
  // An image of an empty compilation.
  main.btnNewClick();
  b.Setup("BuildISO");
  b.Show();
  b.edtISO->SetText(QPath("empty.iso"));
  d.rig.dialogs.AnswerMessage(mrOk);
  Press(b.btnStartBurn);
  ASSERT_FALSE(d.rig.dialogs.Calls().empty());
  EXPECT_EQ(d.rig.dialogs.Calls().back().message.text, "Atleast one file/directory should be selected");
  EXPECT_TRUE(b.btnEject->Enabled());
  EXPECT_EQ(b.btnEject->Caption(), "Discard");
  Press(b.btnEject);
  EXPECT_FALSE(b.isVisible());

  // Every source gone: one box names it (no other follows with another
  // reason), and the dialog can be closed.
  Write("gone/x.txt", "x");
  main.btnNewClick();
  d.rig.AddFromExplorer(QPath("gone"));
  fs::remove_all(dir_ + "/gone");
  b.Setup("BuildISO");
  b.Show();
  b.edtISO->SetText(QPath("none.iso"));
  const std::size_t boxes = d.rig.dialogs.Calls().size();
  d.rig.dialogs.AnswerMessage(mrOk);
  Press(b.btnStartBurn);
  ASSERT_EQ(d.rig.dialogs.Calls().size(), boxes + 1);
  EXPECT_EQ(d.rig.dialogs.Calls().back().message.text.toStdString(),
            ("None of the chosen files and folders can go on the disc:\n\n" + QPath("gone/x.txt") +
             ": not found\n\nNothing is left to put in the image.")
                .toStdString());
  EXPECT_TRUE(b.btnEject->Enabled());
  EXPECT_FALSE(QFile::exists(QPath("none.iso")));

  // A missing image to burn and an empty image name keep the setup view.
  b.Setup("BurnISO");
  b.Show();
  b.edtSourceISO->SetText(QPath("missing.iso"));
  d.rig.dialogs.AnswerMessage(mrOk);
  Press(b.btnStartBurn);
  EXPECT_EQ(d.rig.dialogs.Calls().back().message.text, "The source .ISO file you enter does not exist.");
  EXPECT_TRUE(b.gpbBurnISO->Visible());
  EXPECT_TRUE(b.btnStartBurn->Enabled());
  b.Close();
}

// A burn started from the dialog itself, as the scheduler starts one, on a
// disc that the burn before closed: the log gives the refusal, no box
// follows with another reason, and the figures show that nothing was
// written (not those of the burn before).
TEST_F(BurnDialog, ARefusedBurnSaysWhyOnceAndItsFiguresShowNothingWritten) {
  Write("src/data.bin", isotest::Pattern(900000, 2));
  DialogRig d({{'E', VirtualMedium::DvdR}});
  TForm1& main = *d.rig.form;
  TBurningForm& b = *d.burn;
  main.btnNewClick();
  d.rig.AddFromExplorer(QPath("src"));
  for (const bool closed_before : {false, true}) {
    SCOPED_TRACE(closed_before ? "on the closed disc" : "the burn that closes the disc");
    d.rig.recorders.at('E')->CloseTray();
    b.Setup("Burn");
    b.Show();
    b.cCloseDisc->SetChecked(true);
    const std::size_t boxes = d.rig.dialogs.Calls().size();
    Press(b.btnStartBurn);
    ASSERT_TRUE(d.WaitForFinish()) << d.Log().toStdString();
    EXPECT_EQ(d.rig.dialogs.Calls().size(), boxes);
    EXPECT_EQ(d.Log().contains("THE DISC IS CLOSED: NO SESSION CAN BE ADDED"), closed_before) << d.Log().toStdString();
    EXPECT_EQ(b.labFinished->Caption(), closed_before ? "0.00 MB" : b.lSize->Caption());
    EXPECT_EQ(b.labProgress->Caption(), closed_before ? "0%" : "100%");
    Press(b.btnEject);
  }
  EXPECT_EQ(d.rig.recorders.at('E')->Summary().status, "complete");
}

// While Build ISO asks whether to leave out what cannot go into the image,
// the dialog shows that image: its size, and nothing of it written yet, as
// the window's own painting shows it over the seconds the question is up
// (after an earlier image, whose figures are no longer those of this one).
TEST_F(BurnDialog, WhileAnImageAsksAboutLeftOutFilesItsFiguresAreThoseOfTheImage) {
  Write("src/big.bin", isotest::Pattern(1500000, 7));
  DialogRig d({{'E', VirtualMedium::None}});
  TForm1& main = *d.rig.form;
  TBurningForm& b = *d.burn;
  main.btnNewClick();
  d.rig.AddFromExplorer(QPath("src"));
  b.Setup("BuildISO");
  b.Show();
  b.edtISO->SetText(QPath("first.iso"));
  Press(b.btnStartBurn);
  ASSERT_TRUE(d.WaitForFinish()) << d.Log().toStdString();
  Press(b.btnEject);

  Write("gone/x.txt", "x");
  d.rig.AddFromExplorer(QPath("gone"));
  fs::remove_all(dir_ + "/gone");
  b.Setup("BuildISO");
  b.Show();
  b.edtISO->SetText(QPath("second.iso"));
  QString asked, progress, size, finished;
  d.rig.dialogs.OnMessage = [&](const MessageRequest& request) {
    asked = request.text;
    QTest::qWait(2500);  // the question is up: the window paints, its timers tick
    progress = b.labProgress->Caption();
    size = b.lSize->Caption();
    finished = b.labFinished->Caption();
  };
  d.rig.dialogs.AnswerMessage(mrYes);
  Press(b.btnStartBurn);
  ASSERT_TRUE(d.WaitForFinish()) << d.Log().toStdString();
  d.rig.dialogs.OnMessage = nullptr;
  EXPECT_TRUE(asked.startsWith("These files and folders cannot go into the image:")) << asked.toStdString();
  EXPECT_TRUE(asked.endsWith("Build the image without them?")) << asked.toStdString();
  EXPECT_EQ(progress, "0%");
  EXPECT_EQ(finished, "0.00 MB");
  const auto image_bytes = static_cast<double>(fs::file_size(dir_ + "/second.iso"));
  EXPECT_EQ(size, QString::fromStdString(FormatFloat("#,##0.00", image_bytes / 1048576.0)) + " MB");
  EXPECT_EQ(b.lSize->Caption(), size);
  EXPECT_EQ(b.labProgress->Caption(), "100%");
  Press(b.btnEject);
}

TEST_F(BurnDialog, NoDiscAsksToRetryAndCancelGivesUp) {
  DialogRig d({{'E', VirtualMedium::None}});
  Write("src/a.txt", "a");
  TForm1& main = *d.rig.form;
  main.btnNewClick();
  d.rig.AddFromExplorer(QPath("src"));
  TBurningForm& b = *d.burn;
  b.Setup("Burn");
  b.Show();
  d.rig.dialogs.AnswerMessage(mrRetry);
  d.rig.dialogs.AnswerMessage(mrCancel);
  d.rig.dialogs.AnswerMessage(mrOk);
  Press(b.btnStartBurn);
  const auto& calls = d.rig.dialogs.Calls();
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_TRUE(calls[0].message.text.startsWith("Drive E: is not ready. Please insert a writable disc."));
  EXPECT_EQ(calls[0].message.caption, "Informaiton");
  EXPECT_EQ(calls[2].message.text, "Abort by user");
  EXPECT_TRUE(b.btnStartBurn->Enabled());
  EXPECT_TRUE(b.gpbPreference->Visible());
  b.Close();
}

TEST(SpeedList, EachSpeedOnceAfterMax) {
  apptest::WindowRig rig({{'E', VirtualMedium::DvdPlusR}});
  const auto list = CreateUnique<TSeSkinComboBox>();
  FillSpeedList(rig.form->qcdb(), list.get());
  const QStringList items = list->Items()->ToQStringList();
  ASSERT_GE(items.size(), 2);
  EXPECT_EQ(items[0], "Max");
  EXPECT_EQ(items.size(), QSet<QString>(items.begin(), items.end()).size());
  EXPECT_TRUE(items[1].contains("X (")) << items[1].toStdString();
  EXPECT_TRUE(items[1].endsWith(" KB/s)")) << items[1].toStdString();
  EXPECT_EQ(list->ItemIndex(), 0);
  list->SetItemIndex(1);
  FillSpeedList(rig.form->qcdb(), list.get());
  EXPECT_EQ(list->ItemIndex(), 1);
}

// The drive reports no write speed for a pressed disc: the list offers Max
// and nothing made up, and asks the drive for no speed.
TEST(SpeedList, PressedDiscOffersMaxOnly) {
  QTemporaryDir dir;
  const std::string iso = dir.filePath("pressed.iso").toStdString();
  std::ofstream(iso, std::ios::binary) << std::string(300 * 2048, 'x');
  for (VirtualMedium medium : {VirtualMedium::CdRom, VirtualMedium::DvdRom}) {
    SCOPED_TRACE(MediumKey(medium));
    apptest::WindowRig rig({{'E', VirtualMedium::CdR}});
    rig.recorders.at('E')->ImportIso(iso, medium);
    const auto list = CreateUnique<TSeSkinComboBox>();
    std::vector<std::uint8_t> opcodes;
    rig.hooks.at('E')->before = [&](const ScsiCommand& command) { opcodes.push_back(command.cdb[0]); };
    FillSpeedList(rig.form->qcdb(), list.get());
    EXPECT_EQ(list->Items()->ToQStringList().join(", ").toStdString(), "Max");
    EXPECT_EQ(std::count(opcodes.begin(), opcodes.end(), 0xBB), 0) << "SET CD SPEED";
  }
}

}  // namespace

namespace {

// A copy waits for and names its own drives: an open tray in the drive
// chosen in the main window is none of its business, an open tray in its
// destination is named and closed by Retry, and the main window keeps its
// choice.
TEST_F(BurnDialog, ACopyChecksAndNamesItsOwnDrives) {
  Write("src/file.txt", "to be copied");
  DialogRig d({{'E', VirtualMedium::CdRw}, {'F', VirtualMedium::DvdPlusR}, {'G', VirtualMedium::DvdPlusR}});
  TForm1& main = *d.rig.form;
  main.cbDrives->SetItemIndex(1);
  d.BurnSession('F', QPath("src"), false);
  main.cbDrives->SetItemIndex(0);
  const QString main_drive = main.cbDrives->Text();
  d.rig.recorders.at('E')->OpenTray();
  d.rig.recorders.at('G')->OpenTray();

  TBurningForm& b = *d.burn;
  b.Setup("Copy");
  b.Show();
  b.cmbSource->SetItemIndex(1);
  b.cmbDestination->SetItemIndex(2);
  const std::size_t before = d.rig.dialogs.Calls().size();
  d.rig.dialogs.AnswerMessage(mrRetry);
  Press(b.btnStartBurn);
  ASSERT_TRUE(d.WaitForFinish()) << d.Log().toStdString();
  EXPECT_FALSE(d.Log().contains("with error")) << d.Log().toStdString();
  const auto& calls = d.rig.dialogs.Calls();
  ASSERT_EQ(calls.size(), before + 1);
  EXPECT_TRUE(calls.back().message.text.startsWith("The tray of drive G: is open.")) << calls.back().message.text.toStdString();
  EXPECT_EQ(d.rig.recorders.at('G')->Summary().sessions, 1u);
  EXPECT_EQ(main.cbDrives->Text(), main_drive);
  Press(b.btnEject);
}

// What a copy's destination is told, disc by disc, for a copy of 400
// blocks.
TEST_F(BurnDialog, ACopysDestinationIsToldWhatItsDiscCannotTake) {
  Write("data/a.txt", "a");
  std::string out;
  ASSERT_EQ(Shell("xorriso -as mkisofs -o " + Q(dir_ + "/data.iso") + " " + Q(dir_ + "/data") + " 2>&1", &out), 0)
      << out;
  // An overwritable disc whose volume fills it but for 10 blocks.
  const std::uint32_t plus_rw = SpecOf(VirtualMedium::DvdPlusRw).capacity;
  std::string full(20 * 2048, '\0');
  full[16 * 2048] = 1;
  full.replace(16 * 2048 + 1, 5, "CD001");
  for (int i = 0; i < 4; ++i) full[16 * 2048 + 80 + i] = static_cast<char>(((plus_rw - 10) >> (8 * i)) & 0xFF);
  full[17 * 2048] = static_cast<char>(0xFF);
  full.replace(17 * 2048 + 1, 5, "CD001");
  Write("full.iso", full);
  struct Case {
    VirtualMedium medium;
    enum { Blank, Appendable, Closed } state;
    std::uint32_t take_away;  // a capability the drive lacks
    const char* told;         // the start of the message; "" for none
  } const cases[] = {
      {VirtualMedium::CdR, Case::Blank, 0, ""},
      {VirtualMedium::DvdPlusR, Case::Appendable, 0, ""},
      {VirtualMedium::DvdPlusRw, Case::Closed, 0, ""},
      {VirtualMedium::DvdRom, Case::Closed, 0,
       "The disc in drive E: is a pressed DVD-ROM, which cannot be written. Please insert a blank or appendable "
       "disc into it."},
      {VirtualMedium::DvdPlusR, Case::Closed, 0,
       "The disc in drive E: is closed: nothing more can be written to it. Please insert a blank or appendable "
       "disc into it."},
      {VirtualMedium::CdRw, Case::Closed, 0,
       "The disc in drive E: is closed: nothing more can be written to it. Please insert a blank or appendable "
       "disc into it. (Erasing it makes it blank again.)"},
      {VirtualMedium::DvdPlusR, Case::Blank, capWriteDVDPR,
       "Drive E: cannot write DVD+R discs. Please insert a disc it writes."},
      {VirtualMedium::DvdPlusRw, Case::Appendable, 0,
       "The copy needs 0.78 MB, but the disc in drive E: has only 0.02 MB free. Please insert a larger blank disc."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(MediumKey(c.medium) + " " + std::to_string(c.state));
    apptest::WindowRig rig({{'E', c.medium}});
    VirtualRecorder& disc = *rig.recorders.at('E');
    const bool full_disc = c.medium == VirtualMedium::DvdPlusRw && c.state == Case::Appendable;
    if (c.state != Case::Blank) disc.ImportIso(full_disc ? Path("full.iso") : Path("data.iso"), c.medium, c.state == Case::Closed);
    TQCDBurner& r = rig.form->qcdb();
    r.Capabilities &= ~c.take_away;
    EXPECT_EQ(CopyDestinationProblem(r, 400).toStdString(), c.told);
  }
}

// A copy looks at both discs before it reads anything: the source's open
// tray is named at once with Retry (which closes it), a source without
// data names its drive, and a destination that cannot take the copy says
// why before the source is read, leaving the setup view to try again.
TEST_F(BurnDialog, ACopyLooksAtBothDiscsBeforeReading) {
  Write("src/file.txt", "to be copied");
  DialogRig d({{'E', VirtualMedium::DvdPlusR}, {'F', VirtualMedium::DvdPlusR}, {'G', VirtualMedium::CdR}});
  TForm1& main = *d.rig.form;
  main.cbDrives->SetItemIndex(1);
  d.BurnSession('F', QPath("src"), false);
  main.cbDrives->SetItemIndex(0);
  std::string out;
  ASSERT_EQ(Shell("xorriso -as mkisofs -o " + Q(dir_ + "/pressed.iso") + " " + Q(dir_ + "/src") + " 2>&1", &out), 0)
      << out;
  d.rig.recorders.at('E')->ImportIso(Path("pressed.iso"), VirtualMedium::DvdRom);
  d.rig.recorders.at('F')->OpenTray();

  TBurningForm& b = *d.burn;
  b.Setup("Copy");
  b.Show();
  b.cmbSource->SetItemIndex(1);       // F
  b.cmbDestination->SetItemIndex(0);  // E, a DVD-ROM
  auto& dialogs = d.rig.dialogs;
  const std::size_t before = dialogs.Calls().size();
  dialogs.AnswerMessage(mrRetry);
  dialogs.AnswerMessage(mrOk);
  Press(b.btnStartBurn);
  const auto& calls = dialogs.Calls();
  ASSERT_EQ(calls.size(), before + 2);
  EXPECT_EQ(calls[before].message.caption, "Informaiton");
  EXPECT_TRUE(calls[before].message.text.startsWith(
      "The tray of drive F: is open. Put the source disc in it, then click button Retry to close it."))
      << calls[before].message.text.toStdString();
  EXPECT_EQ(calls[before].message.buttons, (std::vector<TModalResult>{mrRetry, mrCancel}));
  EXPECT_FALSE(d.rig.recorders.at('F')->Summary().tray_open);
  EXPECT_TRUE(calls[before + 1].message.text.startsWith("The disc in drive E: is a pressed DVD-ROM"))
      << calls[before + 1].message.text.toStdString();
  EXPECT_FALSE(d.Log().contains("Reading the source disc")) << d.Log().toStdString();
  EXPECT_FALSE(QDir(d.Path("temp/copy")).exists());
  EXPECT_FALSE(b.gpbProgress->Visible());
  EXPECT_TRUE(b.gpbCopy->Visible());
  EXPECT_TRUE(b.btnStartBurn->Enabled());

  // A blank source: its drive is named.
  b.cmbSource->SetItemIndex(2);       // G, blank
  b.cmbDestination->SetItemIndex(1);  // F
  dialogs.AnswerMessage(mrOk);
  Press(b.btnStartBurn);
  EXPECT_EQ(dialogs.Calls().back().message.text,
            "Please insert source disc into your source drive G: (the disc in it holds no data to copy).");
  EXPECT_TRUE(b.btnStartBurn->Enabled());

  // A destination that takes it: the copy is made.
  b.cmbSource->SetItemIndex(1);       // F
  b.cmbDestination->SetItemIndex(2);  // G
  Press(b.btnStartBurn);
  ASSERT_TRUE(d.WaitForFinish()) << d.Log().toStdString();
  EXPECT_FALSE(d.Log().contains("with error")) << d.Log().toStdString();
  EXPECT_EQ(d.rig.recorders.at('G')->Summary().sessions, 1u);
  Press(b.btnEject);
}

TEST_F(BurnDialog, ACopyOfATwoSessionDiscReadsBackTheSameAndLeavesTheCompilation) {
  Write("one/first.txt", "first session");
  Write("one/deep/er/file.bin", isotest::Pattern(90000, 9));
  Write("one/plain/empty.bin", "");  // written at extent 0
  Write("two/second.bin", isotest::Pattern(300000, 4));
  Write("mine/keep.txt", "the user's own compilation");
  DialogRig d({{'E', VirtualMedium::DvdPlusR}, {'F', VirtualMedium::DvdPlusR}});
  TForm1& main = *d.rig.form;
  d.rig.form->cbDrives->SetItemIndex(0);
  d.BurnSession('E', QPath("one"), false);
  d.BurnSession('E', QPath("two"), true);
  ASSERT_EQ(d.rig.recorders.at('E')->Summary().sessions, 2u);
  main.btnNewClick();
  d.rig.AddFromExplorer(QPath("mine"));
  const std::string compilation = SerializeTaskNode(main.Editor().Save());
  const bool close_disc = main.qcdb().FinalizeDisc();

  TBurningForm& b = *d.burn;
  b.Setup("Copy");
  b.Show();
  EXPECT_EQ(b.Caption(), "Make a copy of the disc");
  ASSERT_EQ(b.cmbSource->Items()->Count(), 2);
  // The copy goes to the drive chosen in the main window and comes from
  // the other one.
  EXPECT_EQ(b.cmbDestination->Text(), main.cbDrives->Text());
  EXPECT_EQ(b.cmbSource->ItemIndex(), 1);
  // The same drive twice is refused with nothing else done.
  b.cmbSource->SetItemIndex(0);
  d.rig.dialogs.AnswerMessage(mrOk);
  Press(b.btnStartBurn);
  EXPECT_EQ(d.rig.dialogs.Calls().back().message.text, "The Source Drive and Destination Drive can not be the same.");
  EXPECT_TRUE(b.gpbCopy->Visible());

  b.cmbSource->SetItemIndex(0);
  b.cmbDestination->SetItemIndex(1);
  Press(b.btnStartBurn);
  ASSERT_TRUE(d.WaitForFinish()) << d.Log().toStdString();
  EXPECT_FALSE(d.Log().contains("with error")) << d.Log().toStdString();
  EXPECT_EQ(b.gpbProgress->Caption(), "Progress and Log - Making a copy of disc");
  EXPECT_EQ(d.rig.recorders.at('F')->Summary().sessions, 1u);
  EXPECT_EQ(main.qcdb().FinalizeDisc(), close_disc);
  EXPECT_EQ(SerializeTaskNode(main.Editor().Save()), compilation);
  EXPECT_FALSE(QDir(d.Path("temp/copy")).exists());

  // Both discs read back by xorriso: the copy holds the source's newest
  // session, byte for byte, under the source's volume label.
  auto extract = [&](char letter, const std::string& name) {
    const auto summary = d.rig.recorders.at(letter)->Summary();
    std::uint32_t start = 0;
    for (const auto& track : summary.tracks)
      if (track.session == summary.sessions) start = track.start;
    const std::string image = d.rig.Disc(letter, dir_ + "/" + name + ".iso");
    std::string out;
    EXPECT_EQ(Shell("xorriso -osirrox on -indev " + Q(image) + " -load sbsector " + std::to_string(start) +
                        " -extract / " + Q(dir_ + "/" + name) + " 2>&1",
                    &out),
              0)
        << out;
    Shell("chmod -R u+w " + Q(dir_ + "/" + name));
    std::string pvd;
    Shell("xorriso -indev " + Q(image) + " -load sbsector " + std::to_string(start) + " -pvd_info 2>&1", &pvd);
    return std::make_pair(TreeOf(dir_ + "/" + name), pvd);
  };
  const auto [source, source_info] = extract('E', "source");
  const auto [copy, copy_info] = extract('F', "copy");
  EXPECT_EQ(copy, source);
  EXPECT_EQ(source.count("deep/er/file.bin"), 1u);
  EXPECT_EQ(copy.count("plain/empty.bin"), 1u);
  const auto volume = [](const std::string& info) {
    const auto at = info.find("Volume Id");
    return at == std::string::npos ? std::string() : info.substr(at, info.find('\n', at) - at);
  };
  EXPECT_FALSE(volume(source_info).empty()) << source_info;
  EXPECT_EQ(volume(copy_info), volume(source_info));
}

}  // namespace

namespace {

// A source whose size is no longer the list's: a file listed by a drop or
// by a task file stops the burn before anything is written, named with
// both sizes; a folder, and a scheduled backup's file, go on the disc as
// they are now, and the log says they changed.
TEST_F(BurnDialog, ASourceThatChangedSizeSinceItWasListedIsNamed) {
  struct Case {
    const char* name;
    const char* listed;  // "drop" of the file, "folder" drop, "task" or "schedule" with the file's old size
    bool stops;
    const char* said;
  } const cases[] = {
      {"dropped file", "drop", true, "FILE \"%1\" CHANGED SIZE SINCE IT WAS ADDED (205000 -> 210000 BYTES)"},
      {"task file", "task", true, "FILE \"%1\" CHANGED SIZE SINCE IT WAS ADDED (205000 -> 210000 BYTES)"},
      {"file in a dropped folder", "folder", false,
       "FOLDER \"%2\" CHANGED SIZE SINCE IT WAS ADDED (205000 -> 210000 BYTES): it is burned as it is now."},
      {"scheduled backup", "schedule", false,
       "FILE \"%1\" CHANGED SIZE SINCE IT WAS ADDED (205000 -> 210000 BYTES): it is burned as it is now."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string listed = c.listed;
    fs::remove_all(dir_ + "/src");
    Write("src/grown.bin", isotest::Pattern(205000, 3));
    DialogRig d({{'E', VirtualMedium::DvdPlusR}}, "", listed == "schedule");
    TForm1& main = *d.rig.form;
    main.btnNewClick();
    const std::string task = "My Disc(" + dir_ + "/src/grown.bin*205,000()#)#\r\n";
    if (listed == "drop") d.rig.AddFromExplorer(QPath("src"), {"grown.bin"});
    if (listed == "folder") d.rig.AddFromExplorer(QString::fromStdString(dir_), {"src"});
    if (listed == "task") main.LoadTask(ParseTaskText(task));
    if (listed == "schedule") Write("task.tsk", task);
    {
      std::ofstream grow(dir_ + "/src/grown.bin", std::ios::app | std::ios::binary);
      grow << std::string(5000, 'x');
    }
    if (listed == "schedule") {
      d.rig.dialogs.AnswerMessage(mrOk);  // the run's end, as Run says it
      d.schedule->RunDataTask(QPath("task.tsk"));
    } else {
      d.rig.PressBurn();
      Press(d.burn->btnStartBurn);
    }
    ASSERT_TRUE(d.WaitForFinish()) << d.Log().toStdString();
    const QString log = d.Log();
    const QString said = QString(c.said).replace("%1", QPath("src/grown.bin")).replace("%2", QPath("src"));
    EXPECT_TRUE(log.contains(said)) << log.toStdString();
    EXPECT_EQ(log.contains("Nothing was written"), c.stops) << log.toStdString();
    EXPECT_EQ(log.contains("Process done"), !c.stops) << log.toStdString();
    const VirtualDiscSummary disc = d.rig.recorders.at('E')->Summary();
    EXPECT_EQ(disc.sessions, c.stops ? 0u : 1u);
    if (!c.stops) {
      const std::string name = listed == "folder" ? "src/grown.bin" : "grown.bin";
      EXPECT_EQ(DiscFile(d, 'E', name).size(), 210000u);
    }
    main.Modified = false;
  }
}

// A DVD-RW burned once holds a volume; the next burn formats it, and the
// log says so before anything is written. The first burn, on a blank
// disc, has nothing to replace.
TEST_F(BurnDialog, ABurnOverAnEarlierOneOnADvdRwSaysItReplacesIt) {
  Write("first/one.txt", "first burn");
  Write("second/two.txt", "second burn");
  DialogRig d({{'E', VirtualMedium::DvdRwSequential}});
  const QString replaced = "The DVD-RW holds an earlier burn. It is formatted before writing: what it holds now is "
                           "replaced by this burn.";
  for (const char* folder : {"first", "second"}) {
    SCOPED_TRACE(folder);
    TForm1& main = *d.rig.form;
    main.Modified = false;
    main.btnNewClick();
    d.rig.AddFromExplorer(QPath(folder));
    main.bBurn->Click();
    Press(d.burn->btnStartBurn);
    ASSERT_TRUE(d.WaitForFinish()) << d.Log().toStdString();
    const QString log = d.Log();
    ASSERT_TRUE(log.contains("Process done") && !log.contains("with error")) << log.toStdString();
    const bool second = std::string(folder) == "second";
    EXPECT_EQ(log.contains(replaced), second) << log.toStdString();
    if (second) {
      EXPECT_LT(log.indexOf(replaced), log.indexOf("Start burning")) << log.toStdString();
    }
    Press(d.burn->btnEject);
    d.rig.recorders.at('E')->CloseTray();
  }
  const std::string listing = DiscListing(d, 'E');
  EXPECT_NE(listing.find("'/two.txt'"), std::string::npos) << listing;
  EXPECT_EQ(listing.find("one.txt"), std::string::npos) << listing;
}

// An image goes on a disc as it is, from the disc's first sector. Start
// refuses a disc that holds a session or has too little room with a box
// that says why, keeps the setup view for another choice and leaves the
// disc as it was; a DVD+RW holding a burn takes the image, and the log says
// before writing that what it holds is replaced.
TEST_F(BurnDialog, AnImageIsRefusedByADiscThatCannotTakeItWholeAndReplacesADvdPlusRw) {
  Write("old/old.txt", "the earlier burn");
  Write("src/a.bin", isotest::Pattern(300000, 5));
  std::string out;
  for (const char* name : {"old", "src"}) {
    ASSERT_EQ(Shell("xorriso -as mkisofs -quiet -J -o " + Q(dir_ + "/" + name + ".iso") + " " + Q(dir_ + "/" + name),
                    &out),
              0)
        << out;
  }
  Write("big.iso", "");
  fs::resize_file(dir_ + "/big.iso", std::uintmax_t{5} << 30);  // sparse
  Write("empty.iso", "");
  DialogRig d({{'E', VirtualMedium::DvdPlusR}, {'F', VirtualMedium::DvdPlusRw}});
  d.rig.recorders.at('E')->ImportIso(dir_ + "/old.iso", VirtualMedium::DvdPlusR, false);
  d.rig.recorders.at('F')->ImportIso(dir_ + "/old.iso", VirtualMedium::DvdPlusRw);
  TBurningForm& b = *d.burn;
  struct Case {
    int drive;
    const char* image;
    QString text;
  };
  const Case refused[] = {
      {1, "empty.iso", "The source .ISO file you enter is empty: there is nothing in it to burn."},
      {0, "src.iso",
       "The disc in drive E: already holds data. An image is written from the disc's first sector, so it needs a "
       "blank disc: please insert one into it."},
      {1, "big.iso",
       "The image \"big.iso\" takes 5,120.00 MB, but the disc in drive F: has room for " +
           QString::fromStdString(FormatFloat("#,##0.00", d.rig.recorders.at('F')->Summary().capacity / 512.0)) +
           " MB. Please insert a larger disc."},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.image);
    const char letter = static_cast<char>('E' + c.drive);
    const auto before = d.rig.recorders.at(letter)->Summary();
    b.Setup("BurnISO");
    b.Show();
    b.cmbDriveISO->SetItemIndex(c.drive);
    b.cmbDriveISO->OnChange(b.cmbDriveISO);
    b.edtSourceISO->SetText(QPath(c.image));
    d.rig.dialogs.AnswerMessage(mrOk);
    Press(b.btnStartBurn);
    ASSERT_FALSE(d.rig.dialogs.Calls().empty());
    EXPECT_EQ(d.rig.dialogs.Calls().back().message.text, c.text);
    EXPECT_TRUE(b.gpbBurnISO->Visible());
    EXPECT_TRUE(b.btnStartBurn->Enabled());
    const auto after = d.rig.recorders.at(letter)->Summary();
    EXPECT_EQ(after.used, before.used);
    EXPECT_EQ(after.sessions, before.sessions);
    b.Close();
  }

  b.Setup("BurnISO");
  b.Show();
  b.cmbDriveISO->SetItemIndex(1);
  b.cmbDriveISO->OnChange(b.cmbDriveISO);
  b.edtSourceISO->SetText(QPath("src.iso"));
  Press(b.btnStartBurn);
  ASSERT_TRUE(d.WaitForFinish()) << d.Log().toStdString();
  const QString log = d.Log();
  ASSERT_TRUE(log.contains("Process done") && !log.contains("with error")) << log.toStdString();
  const QString replaced =
      "The DVD+RW holds an earlier burn. The image is written from its first sector: what it holds now is "
      "replaced by the image.";
  EXPECT_TRUE(log.contains(replaced)) << log.toStdString();
  EXPECT_LT(log.indexOf(replaced), log.indexOf("Start burning.")) << log.toStdString();
  const std::string image = isotest::ReadAll(dir_ + "/src.iso");
  const std::string disc = isotest::ReadAll(d.rig.Disc('F', dir_ + "/disc.iso"));
  ASSERT_GE(disc.size(), image.size());
  EXPECT_TRUE(disc.compare(0, image.size(), image) == 0) << "the DVD+RW does not hold the image";
}

TEST_F(BurnDialog, AScheduledRunWithTheWindowHiddenBurnsWithTheOptionsBoxes) {
  Write("src/backup.txt", "backed up");
  DialogRig d({{'E', VirtualMedium::DvdPlusR}}, "[Burning]\r\nCloseDisc=0\r\n", true);
  ASSERT_NE(d.schedule, nullptr);
  TForm1& main = *d.rig.form;
  main.btnNewClick();
  d.rig.AddFromExplorer(QPath("src"));
  Write("task.tsk", SerializeTaskNode(main.Editor().Save()) + "\r\n");
  main.Modified = false;
  main.btnNewClick();
  d.burn->cCloseDisc->SetChecked(true);  // the options' box wins for a hidden run
  d.options->cCloseDisc->SetChecked(false);
  d.rig.dialogs.AnswerMessage(mrOk);  // the run's end, as Run says it
  d.schedule->RunDataTask(QPath("task.tsk"));
  ASSERT_TRUE(d.WaitForFinish()) << d.Log().toStdString();
  EXPECT_FALSE(d.burn->isVisible());
  EXPECT_FALSE(d.burn->cCloseDisc->Checked());
  EXPECT_EQ(main.Operation, "Schedule");
  EXPECT_TRUE(d.Log().contains("Process done") && !d.Log().contains("with error")) << d.Log().toStdString();
  EXPECT_EQ(d.rig.recorders.at('E')->Summary().sessions, 1u);
  EXPECT_TRUE(QFile::exists(d.Path("Schedule/Log.txt")));
}

}  // namespace

namespace {

// A drive that answers "becoming ready" from the Start on, as one does for
// a while after a disc goes in, for a data burn, for a scheduled one with
// its window shown and for Burn ISO: the start waits for it once, its window saying
// for what and at most how long, and serves events meanwhile: an Abort
// pressed during the wait (a press queued then, which only a wait that
// serves events takes) ends it at once, with nothing more asked of the
// drive and nothing written. A drive that never becomes ready is waited
// for once, and the burn says why it stops.
TEST_F(BurnDialog, AStartWaitingForItsDriveServesEventsAndAbortEndsTheWaitWithNothingWritten) {
  Write("mine/file.txt", "waits for the drive");
  Write("image.iso", std::string(64 * 2048, 'i'));
  enum class Start { Burn, Scheduled, Image };
  const struct {
    const char* how;
    Start start;
    bool abort;
    const char* told;
  } cases[] = {
      {"a data burn aborted", Start::Burn, true,
       "OPERATION ABORTED BY USER: the wait for the drive was stopped."},
      {"a scheduled burn aborted", Start::Scheduled, true,
       "OPERATION ABORTED BY USER: the wait for the drive was stopped."},
      {"Burn ISO aborted", Start::Image, true,
       "OPERATION ABORTED BY USER: the wait for the drive was stopped."},
      {"a data burn whose drive never becomes ready", Start::Burn, false,
       "Drive E: is not ready yet: it answers \"NOT READY (LOGICAL UNIT IS IN PROCESS OF BECOMING READY)\"."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    DialogRig d({{'E', VirtualMedium::CdR}}, "[Schedule]\r\nDiplay Window=1\r\nHide Window=0\r\n", true);
    TForm1& main = *d.rig.form;
    TBurningForm& b = *d.burn;
    main.Modified = false;
    main.btnNewClick();
    d.rig.AddFromExplorer(QPath("mine"));
    VirtualRecorder& drive = *d.rig.recorders.at('E');
    int looks = 0;
    bool pressed = false;
    int looks_after_abort = 0;
    d.rig.hooks.at('E')->before = [&](const ScsiCommand& command) {
      if (command.opcode() != 0x51 || drive.Faults().empty()) return;
      if (pressed) ++looks_after_abort;
      if (++looks == 3 && c.abort)
        QTimer::singleShot(0, &b, [&] {
          pressed = true;
          Press(b.btnAbort);
        });
    };
    if (c.start == Start::Scheduled) {
      Write("task.tsk", SerializeTaskNode(main.Editor().Save()) + "\r\n");
      main.Modified = false;
      main.btnNewClick();
      d.rig.dialogs.AnswerMessage(mrOk);  // the run's end, as Run says it
      drive.AddFault(burntest::BecomingReady(0x51));
      drive.ClearCommandLog();
      d.schedule->RunDataTask(QPath("task.tsk"));
    } else if (c.start == Start::Image) {
      b.Setup("BurnISO");
      b.Show();
      b.cmbDriveISO->SetItemIndex(0);
      b.cmbDriveISO->OnChange(b.cmbDriveISO);
      b.edtSourceISO->SetText(QPath("image.iso"));
      drive.AddFault(burntest::BecomingReady(0x51));
      drive.ClearCommandLog();
      Press(b.btnStartBurn);
    } else {
      d.rig.PressBurn();
      drive.AddFault(burntest::BecomingReady(0x51));
      drive.ClearCommandLog();
      Press(b.btnStartBurn);
    }
    ASSERT_TRUE(d.WaitForFinish()) << d.Log().toStdString();
    d.rig.hooks.at('E')->before = nullptr;
    const QString log = d.Log();
    EXPECT_EQ(pressed, c.abort) << log.toStdString();
    EXPECT_EQ(looks_after_abort, 0) << "the drive was asked again after Abort";
    EXPECT_EQ(log.count(" Waiting at most 30 s for drive E: to become ready (it answers \"NOT READY (LOGICAL UNIT "
                        "IS IN PROCESS OF BECOMING READY)\"). Abort stops the wait; nothing is written meanwhile."),
              1)
        << log.toStdString();
    EXPECT_TRUE(log.contains(c.told)) << log.toStdString();
    EXPECT_TRUE(log.contains("Nothing was written.")) << log.toStdString();
    // One wait of at most 30 s, a look each 0.6 s: not one per look of the burn.
    EXPECT_LE(looks, 52);
    EXPECT_FALSE(main.WaitingForDrive());
    const auto ops = drive.CommandLog();
    EXPECT_TRUE(std::none_of(ops.begin(), ops.end(), [](const auto& op) { return op.opcode() == 0x2A; }));
    EXPECT_TRUE(drive.Summary().tracks.empty());
    drive.ClearFaults();
  }
}

}  // namespace

namespace {

// Options stands open while a data burn runs, its Close Disc ticked and
// not confirmed, as the burn ends; then Cancel. The burn's end gives the
// recorder the user's confirmed choice (off, from the file), not the box:
// the next burn leaves its disc open, and the next Options shows it off.
TEST_F(BurnDialog, CloseDiscAtABurnsEndIsTheConfirmedChoiceNotTheOpenOptionsBox) {
  Write("one/a.txt", "the first session");
  Write("two/b.txt", "the second session");
  DialogRig d({{'E', VirtualMedium::CdR}}, "[Burning]\r\nCloseDisc=0\r\n");
  TForm1& main = *d.rig.form;
  TQCDBurner& r = main.qcdb();
  VirtualRecorder& drive = *d.rig.recorders.at('E');
  ASSERT_FALSE(r.FinalizeDisc());
  const auto burn = [&](const QString& folder) {
    main.Modified = false;
    main.btnNewClick();
    d.rig.AddFromExplorer(folder);
    d.rig.PressBurn();
    Press(d.burn->btnStartBurn);
  };
  burn(QPath("one"));
  d.options->ShowFromMain();
  QTest::mouseClick(d.options->cCloseDisc, Qt::LeftButton, {}, QPoint(6, 6));
  ASSERT_TRUE(d.options->cCloseDisc->Checked());
  ASSERT_FALSE(d.burn->btnEject->Enabled()) << "the burn ended before Close Disc was ticked";
  ASSERT_TRUE(d.WaitForFinish()) << d.Log().toStdString();
  EXPECT_FALSE(r.FinalizeDisc()) << "the burn's end took a Close Disc the user had not confirmed";
  Press(d.options->btnCancel);
  EXPECT_FALSE(d.options->isVisible());
  EXPECT_FALSE(d.options->cCloseDisc->Checked());
  EXPECT_FALSE(r.FinalizeDisc());
  ASSERT_EQ(drive.Summary().status, "appendable");
  Press(d.burn->btnEject);
  drive.CloseTray();

  burn(QPath("two"));
  ASSERT_TRUE(d.WaitForFinish()) << d.Log().toStdString();
  EXPECT_TRUE(d.Log().contains("Process done") && !d.Log().contains("with error")) << d.Log().toStdString();
  EXPECT_EQ(drive.Summary().sessions, 2u);
  EXPECT_EQ(drive.Summary().status, "appendable") << "the next burn closed its disc against the saved choice";
  Press(d.burn->btnEject);
  d.options->ShowFromMain();
  EXPECT_FALSE(d.options->cCloseDisc->Checked()) << "Options showed a Close Disc the user never confirmed";
  Press(d.options->btnCancel);
  main.Modified = false;
}

}  // namespace
