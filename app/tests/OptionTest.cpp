// The options window over Option.ini: every key's default and round trip,
// the file it writes byte for byte, what it applies at start, and what
// Cancel, bad numbers and the skins folder do.

#include <sys/stat.h>

#include <QCheckBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileDialog>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <random>

#include "app/OptionSkins.h"
#include "app/StartBackground.h"
#include "app/tests/DialogRig.h"
#include "app/tests/EnvOverride.h"
#include "platform/core/IniFile.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/gui/Spin.h"
#include "skin/se_skinsource.h"
#include "TestPaths.h"

namespace {

using apptest::DialogRig;

QByteArray Golden() {
  QFile file(QString(BurnerSourceDir()) + "/app/tests/golden/Option.ini");
  EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
  return file.readAll();
}

// A value of each key that differs from its default.
std::string Changed(const TOptionForm::TOptionKey& key) {
  const std::string name = key.Key;
  // Radio buttons of a group change together; the picture stays off, as
  // none is there to load.
  if (name == "Image") return "0";
  if (key.Kind == TOptionForm::TOptionKey::Bool) return key.Default == "1" ? "0" : "1";
  if (name == "Buffer") return "20";
  if (name == "SessionNo") return "-1";
  if (name == "Drive") return "";  // set by the test from the drive list
  if (key.Kind == TOptionForm::TOptionKey::Integer) return "1193046";
  return "/data/" + name + ".wav";
}

TEST(Options, EveryKeyHasItsDefaultAndTheFileIsTheGoldenOne) {
  DialogRig d({{'E', VirtualMedium::DvdPlusR}});
  TOptionForm& o = *d.options;
  for (const auto& key : o.Keys()) {
    const std::string expected = std::string(key.Key) == "Drive" ? d.rig.form->cbDrives->Text().toStdString() : key.Default;
    EXPECT_EQ(key.Get(), expected) << key.Section << "/" << key.Key;
  }
  EXPECT_EQ(d.rig.form->SkinName, "devoir");
  o.SaveOptions();
  const QByteArray written = d.Read("Option.ini");
  if (qEnvironmentVariableIsSet("BURNER_WRITE_GOLDEN")) {
    QFile out(QString(BurnerSourceDir()) + "/app/tests/golden/Option.ini");
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(written);
  }
  EXPECT_EQ(written.toStdString(), Golden().toStdString());
}

TEST(Options, EveryKeyRoundTripsThroughTheFile) {
  DialogRig d({{'E', VirtualMedium::DvdPlusR}, {'F', VirtualMedium::CdRw}});
  const QString second_drive = d.rig.form->cbDrives->Items()->Strings(1);
  // Each key changed, written, read by a new window and written again.
  std::string ini;
  std::string section;
  for (const auto& key : d.options->Keys()) {
    if (key.Section != section) ini += std::string("[") + (section = key.Section) + "]\r\n";
    const std::string value = std::string(key.Key) == "Drive" ? second_drive.toStdString() : Changed(key);
    ini += std::string(key.Key) + "=" + value + "\r\n";
  }
  d.Write("Option.ini", ini);
  std::unique_ptr<TOptionForm> loaded(CreateOptionForm());
  for (const auto& key : loaded->Keys()) {
    const std::string value = std::string(key.Key) == "Drive" ? second_drive.toStdString() : Changed(key);
    EXPECT_EQ(key.Get(), value) << key.Section << "/" << key.Key;
  }
  EXPECT_EQ(loaded->tkbBuffer->Position(), 20);
  const QByteArray before = d.Read("Option.ini");
  loaded->SaveOptions();
  std::unique_ptr<TOptionForm> again(CreateOptionForm());
  for (std::size_t i = 0; i < again->Keys().size(); ++i)
    EXPECT_EQ(again->Keys()[i].Get(), loaded->Keys()[i].Get()) << again->Keys()[i].Key;
  AppForms().OptionForm = d.options.get();
}

TEST(Options, TheFileIsAppliedToTheRecorderAtStart) {
  DialogRig d({{'E', VirtualMedium::DvdPlusR}},
              "[General]\r\nBuffer=20\r\n[Burning]\r\nCloseDisc=0\r\nJolietFS=0\r\nTestWrite=1\r\nCloseTrack=0\r\n"
              "Underrun Protection=0\r\nPerformOPC=1\r\nBootable=1\r\nBootImage=boot.img\r\nImportSession=1\r\n"
              "SessionNo=-1\r\nShowFiles=1\r\nArchiveFiles=1\r\nQuickSaveISO=1\r\n");
  const TQCDBurner& r = d.rig.form->qcdb();
  EXPECT_EQ(r.CacheSize(), 20 * 1048576);
  EXPECT_FALSE(r.FinalizeDisc());
  EXPECT_FALSE(r.JolietFileSystem());
  EXPECT_TRUE(r.TestWrite());
  EXPECT_FALSE(r.FinalizeTrack());
  EXPECT_FALSE(r.UnderrunProtection());
  EXPECT_TRUE(r.PerformOPC());
  EXPECT_TRUE(r.Bootable);
  EXPECT_EQ(r.BootImage, "boot.img");
  EXPECT_EQ(ProgramOptions().ImportSessionNo, -1);
  EXPECT_TRUE(ProgramOptions().ShowFiles);
  EXPECT_TRUE(ProgramOptions().ArchiveOnly);
  EXPECT_TRUE(ProgramOptions().QuickSaveISO);
  const TDriverOptions driver = d.rig.form->ReadOptions();
  EXPECT_EQ(driver.ImportSessionNo, -1);
  EXPECT_FALSE(driver.CloseDisc);
  // The burning page shows -1 again.
  d.options->Show();
  d.options->pgcOption->SetActivePage(d.options->tsBurning);
  EXPECT_EQ(d.options->eSession->Text(), "-1");
  d.options->btnCancelClick();
}

TEST(Options, ASessionNumberThatIsNoSignedByteFallsBackToNone) {
  for (const char* bad : {"abc", "300", "-129", "1.5"}) {
    DialogRig d({{'E', VirtualMedium::DvdPlusR}});
    d.Write("Option.ini", std::string("[Burning]\r\nImportSession=1\r\nSessionNo=") + bad + "\r\n");
    // The user hears that the number was set back.
    d.rig.dialogs.AnswerMessage(mrOk);
    d.options->LoadOptions();
    ASSERT_FALSE(d.rig.dialogs.Calls().empty());
    EXPECT_TRUE(d.rig.dialogs.Calls().back().message.text.contains(QString("[Burning] SessionNo=") + bad)) << bad;
    EXPECT_EQ(ProgramOptions().ImportSessionNo, 0) << bad;
    EXPECT_EQ(d.options->eSession->Text(), "0") << bad;
    // The rest of the file still loads.
    EXPECT_TRUE(d.options->cImportSession->Checked()) << bad;
  }
}

// What of Option.ini does not read is named in one box at start and set
// back to its default; a copy of the file as it was is kept beside it, and
// a file with lines that are no settings is written afresh at the next save.
TEST(Options, WhatDoesNotReadIsNamedOnceAndACopyOfTheFileIsKept) {
  std::mt19937 random(42);
  std::string noise(4096, '\0');
  for (char& c : noise) c = char(random() & 0xFF);
  struct Case {
    const char* what;
    std::string file;
    QStringList named;
  };
  const Case cases[] = {
      {"numbers out of range",
       "[General]\r\nBuffer=999\r\n[Burning]\r\nSessionNo=300\r\n[Interface]\r\nBK_Color=99999999999\r\n"
       "BK_Start Color=-5\r\nBK_End Color=4660\r\n",
       {"[General] Buffer=999", "[Burning] SessionNo=300", "[Interface] BK_Color=99999999999",
        "[Interface] BK_Start Color=-5"},
      },
      {"a flag that is no number", "[General]\r\nDisplay Tips=yes\r\n", {"[General] Display Tips=yes"}},
      {"a line that is no setting", "[General]\r\nBuffer=12\r\nnot a setting\r\n", {"One of its lines holds no setting (line 3)"}},
      {"random bytes", noise, {"of its lines hold no setting (lines 1, "}},
      {"a file that reads", "[General]\r\nBuffer=12\r\n; a comment\r\n\r\n", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DialogRig d({{'E', VirtualMedium::DvdPlusR}});
    d.Write("Option.ini", c.file);
    if (!c.named.isEmpty()) d.rig.dialogs.AnswerMessage(mrOk);
    const std::size_t before = d.rig.dialogs.Calls().size();
    d.options->LoadOptions();
    std::vector<QString> said;
    for (std::size_t i = before; i < d.rig.dialogs.Calls().size(); ++i)
      if (d.rig.dialogs.Calls()[i].message.caption == "Options") said.push_back(d.rig.dialogs.Calls()[i].message.text);
    if (c.named.isEmpty()) {
      EXPECT_TRUE(said.empty()) << said.front().toStdString();
      EXPECT_FALSE(QFile::exists(d.Path("Option.ini.bak")));
      continue;
    }
    ASSERT_EQ(said.size(), 1u);
    for (const QString& name : c.named) EXPECT_TRUE(said[0].contains(name)) << name.toStdString() << "\n" << said[0].toStdString();
    EXPECT_EQ(d.Read("Option.ini.bak"), QByteArray::fromStdString(c.file));
    d.options->SaveOptions();
    const TIniFile saved(d.Path("Option.ini").toStdString());
    EXPECT_TRUE(saved.UnreadLines().empty());
    if (c.file.find("Buffer=999") != std::string::npos) {
      EXPECT_EQ(saved.ReadString("General", "Buffer", ""), "6");
    }
    if (c.file.find("4660") != std::string::npos) {
      EXPECT_EQ(saved.ReadString("Interface", "BK_End Color", ""), "4660");
    }
  }
}

// Every key holds a value other than its default in Option.ini, and the
// burn dialog has not been shown yet (its boxes stand as it was made). The
// options opened from the data window, from the start page and from the
// schedule show the values of the file, and OK with nothing touched writes
// each of them as it was.
TEST(Options, OpenedTheyShowTheConfirmedValuesAndOkAloneWritesThemAsTheyWere) {
  const struct {
    const char* from;
    std::function<void(DialogRig&)> open;
  } ways[] = {
      {"the data window", [](DialogRig& d) { d.rig.form->bAdvance->Click(); }},
      {"the start page", [](DialogRig& d) { d.rig.form->ShowOptions(); }},
      {"the schedule", [](DialogRig& d) { d.schedule->btnOptionClick(); }},
  };
  for (const auto& way : ways) {
    SCOPED_TRACE(way.from);
    DialogRig d({{'E', VirtualMedium::DvdPlusR}, {'F', VirtualMedium::CdRw}}, "", true);
    const QString second_drive = d.rig.form->cbDrives->Items()->Strings(1);
    std::string ini;
    std::string section;
    std::map<std::string, std::string> values;
    for (const auto& key : d.options->Keys()) {
      if (key.Section != section) ini += std::string("[") + (section = key.Section) + "]\r\n";
      const std::string value = std::string(key.Key) == "Drive" ? second_drive.toStdString() : Changed(key);
      ini += std::string(key.Key) + "=" + value + "\r\n";
      values[std::string(key.Section) + "/" + key.Key] = value;
    }
    d.Write("Option.ini", ini);
    d.options.reset(CreateOptionForm());
    TOptionForm& o = *d.options;
    way.open(d);
    ASSERT_TRUE(o.isVisible());
    for (const auto& key : o.Keys())
      EXPECT_EQ(key.Get(), values[std::string(key.Section) + "/" + key.Key]) << key.Section << "/" << key.Key;
    o.btnOKClick();
    EXPECT_FALSE(o.isVisible());
    const TIniFile written(d.Path("Option.ini").toStdString());
    for (const auto& key : o.Keys())
      EXPECT_EQ(written.ReadString(key.Section, key.Key, "(none)"), values[std::string(key.Section) + "/" + key.Key])
          << key.Section << "/" << key.Key;
    d.rig.form->Modified = false;
  }
}

TEST(Options, CancelPutsBackWhatTheWindowShowedAndKeepsTheRecorder) {
  DialogRig d({{'E', VirtualMedium::DvdPlusR}});
  TOptionForm& o = *d.options;
  d.rig.form->bAdvance->Click();
  ASSERT_TRUE(o.isVisible());
  EXPECT_FALSE(d.rig.form->isEnabled());
  QTest::mouseClick(o.chkClose, Qt::LeftButton);  // power off when done
  EXPECT_TRUE(o.chkClose->Checked());
  o.tkbBuffer->SetPosition(30);
  o.cCloseDisc->SetChecked(false);
  EXPECT_TRUE(d.rig.form->ReadOptions().PowerOffWhenDone);
  EXPECT_EQ(o.edtBuffer->Value(), 30);
  QTest::mouseClick(o.btnCancel, Qt::LeftButton);
  EXPECT_FALSE(o.isVisible());
  EXPECT_TRUE(d.rig.form->isEnabled());
  EXPECT_FALSE(o.chkClose->Checked());
  EXPECT_FALSE(d.rig.form->ReadOptions().PowerOffWhenDone);
  EXPECT_EQ(o.tkbBuffer->Position(), 6);
  EXPECT_EQ(o.edtBuffer->Value(), 6);
  EXPECT_TRUE(o.cCloseDisc->Checked());
  EXPECT_EQ(d.rig.form->qcdb().CacheSize(), 6 * 1048576);
  EXPECT_FALSE(QFile::exists(d.Path("Option.ini")));

  // OK keeps and writes them.
  d.rig.form->bAdvance->Click();
  o.tkbBuffer->SetPosition(12);
  QTest::mouseClick(o.btnOK, Qt::LeftButton);
  EXPECT_EQ(d.rig.form->qcdb().CacheSize(), 12 * 1048576);
  EXPECT_TRUE(d.Read("Option.ini").contains("Buffer=12\r\n"));
}

TEST(Options, TheTestSoundPausesAndResumesWhereItWasAndStops) {
  DialogRig d({{'E', VirtualMedium::DvdPlusR}});
  TOptionForm& o = *d.options;
  FakeSoundPlayer& sounds = d.rig.sounds;
  d.Write("done.wav", QByteArray("RIFF"));
  d.rig.form->bAdvance->Click();
  o.cmbSound->SetItemIndex(0);
  o.Burning.Custom->SetChecked(true);
  o.Burning.File->SetText(d.Path("done.wav"));
  auto press = [](TControl* button) { QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(5, 5)); };
  press(o.btnPause);  // nothing plays yet: nothing to hold
  press(o.btnPlay);
  press(o.btnPause);
  EXPECT_TRUE(sounds.Paused());
  press(o.btnPause);
  EXPECT_FALSE(sounds.Paused());
  EXPECT_TRUE(sounds.Playing());
  press(o.btnStop);
  press(o.btnPause);  // stopped: Pause starts nothing again
  EXPECT_EQ(sounds.calls, (std::vector<QString>{"play " + d.Path("done.wav"), "pause", "resume", "stop"}));
  QTest::mouseClick(o.btnCancel, Qt::LeftButton);
}

TEST(Options, OkWritesTheRunValueOnlyWhileBackupTasksAreListed) {
  DialogRig d({{'E', VirtualMedium::DvdPlusR}});
  TOptionForm& o = *d.options;
  int tasks = 1;
  d.rig.start->ScheduledTaskCount = [&] { return tasks; };
  o.Show();
  o.btnOKClick();
  ASSERT_TRUE(d.autostart.RunValue(kScheduleRunValue).has_value());
  EXPECT_TRUE(d.autostart.RunValue(kScheduleRunValue)->endsWith("\" -Schedule"));
  tasks = 0;
  o.Show();
  o.btnOKClick();
  EXPECT_FALSE(d.autostart.RunValue(kScheduleRunValue).has_value());
}

TEST(Options, TheSkinListShowsExactlyTheSkinsThatLoad) {
  DialogRig d({{'E', VirtualMedium::DvdPlusR}});
  // One of the program's skins as the build compiles it from its source.
  QFile skin(QString(BurnerBinaryDir()) + "/bin/Skins/devoir.mskn");
  ASSERT_TRUE(skin.open(QIODevice::ReadOnly));
  const QByteArray good = skin.readAll();
  d.Write("Skins/Default.mskn", good);
  d.Write("Skins/a.b.mskn", good);
  d.Write("Skins/broken.mskn", QByteArray("TBLZ not a skin"));
  d.Write("Skins/notes.txt", QByteArray("text"));
  d.Write("Skins/Default.uskn", good);
  TOptionForm& o = *d.options;
  o.FillSkinList();
  EXPECT_EQ(o.ltbSkin->Items()->ToQStringList(), (QStringList{"None", "a.b", "Default"}));

  // Choosing one loads it; the name is what Option.ini keeps.
  o.Show();
  o.ltbSkin->SetItemIndex(1);
  o.btnOKClick();
  EXPECT_EQ(d.rig.form->SkinName, "a.b");
  EXPECT_TRUE(d.Read("Option.ini").contains("Skin=a.b\r\n"));
}

// Every file below `folder` with its size: what a run may not change.
QStringList Listing(const QString& folder) {
  QStringList files;
  QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    it.next();
    files << QDir(folder).relativeFilePath(it.filePath()) + " " + QString::number(it.fileInfo().size());
  }
  files.sort();
  return files;
}

void WriteFile(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
  file.write(bytes);
}

// An installed program's folder is only read: the options come from the
// Option.ini shipped there until the user has one of their own, skins come
// from both places (the user's first), and every file the program keeps
// for the user goes to the user's XDG folders.
TEST(Options, UserFilesLiveInTheXdgFoldersAndTheProgramFolderIsOnlyRead) {
  const TAppStrings saved = AppStrings();
  DialogRig d({{'E', VirtualMedium::DvdPlusR}}, "", true);
  QTemporaryDir scratch;
  const QString program = scratch.filePath("program"), home = scratch.filePath("home");
  QFile shipped_skin(QString(BurnerBinaryDir()) + "/bin/Skins/devoir.mskn");
  ASSERT_TRUE(shipped_skin.open(QIODevice::ReadOnly));
  const QByteArray skin = shipped_skin.readAll();
  WriteFile(program + "/Option.ini", "[General]\r\nVersion=2.0\r\nBuffer=9\r\n");
  WriteFile(program + "/Skins/devoir.mskn", skin);
  WriteFile(program + "/Skins/slate.mskn", skin);
  WriteFile(home + "/data/burner/Skins/slate.mskn", skin);
  WriteFile(home + "/data/burner/Skins/mine.mskn", skin);
  const QStringList shipped = Listing(program);
  ASSERT_EQ(::chmod(QFile::encodeName(program + "/Skins").constData(), 0555), 0);
  ASSERT_EQ(::chmod(QFile::encodeName(program).constData(), 0555), 0);
  const QString qt_settings = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
  apptest::EnvOverride config("XDG_CONFIG_HOME", (home + "/config").toUtf8());
  apptest::EnvOverride data("XDG_DATA_HOME", (home + "/data").toUtf8());
  apptest::EnvOverride cache("XDG_CACHE_HOME", (home + "/cache").toUtf8());
  SetProgramStrings(program + "/burner");

  const TAppStrings& s = AppStrings();
  EXPECT_EQ(s.AppDir, program);
  EXPECT_EQ(s.ProductVersion, "2.0");
  EXPECT_EQ(TOptionForm::FileName(), home + "/config/burner/Option.ini");
  EXPECT_EQ(TScheduleForm::ListFile(), home + "/data/burner/Schedule/ScheduleList.ini");
  EXPECT_EQ(s.TempPath("autorun.inf"), home + "/cache/burner/temp/autorun.inf");
  EXPECT_EQ(s.SkinFile("slate"), home + "/data/burner/Skins/slate.mskn");
  EXPECT_EQ(s.SkinFile("devoir"), program + "/Skins/devoir.mskn");
  // Qt's file dialog keeps its recent folders beside the options, not in a
  // QtProject.conf of its own in the user's settings folder.
  { const QFileDialog dialog(nullptr, "Open", home); }
  EXPECT_TRUE(QFile::exists(home + "/config/burner/QtProject.conf"));
  EXPECT_FALSE(QFile::exists(home + "/config/QtProject.conf"));
  // A user's skin that is a loop of links is named as the user's, with the reason.
  const QString loop = home + "/data/burner/Skins/loop.mskn";
  ASSERT_TRUE(QFile::link("loop-back.mskn", loop));
  ASSERT_TRUE(QFile::link("loop.mskn", home + "/data/burner/Skins/loop-back.mskn"));
  EXPECT_EQ(s.SkinFile("loop"), loop);
  EXPECT_EQ(SkinFileMissing(s.SkinFile("loop").toStdString()),
            "Cannot load the skin file \"" + loop.toStdString() + "\". Too many levels of symbolic links");
  QFile::remove(loop);
  QFile::remove(home + "/data/burner/Skins/loop-back.mskn");

  TOptionForm& o = *d.options;
  o.LoadOptions();
  EXPECT_EQ(o.edtBuffer->Value(), 9) << "the shipped defaults serve the first start";
  o.FillSkinList();
  EXPECT_EQ(o.ltbSkin->Items()->ToQStringList(), (QStringList{"None", "devoir", "mine", "slate"}));

  // A shipped skin cannot be deleted; the user's own can.
  QStringList told;
  d.rig.dialogs.OnMessage = [&](const MessageRequest& request) { told << request.text; };
  o.ltbSkin->SetItemIndex(1);
  d.rig.dialogs.AnswerMessage(mrOk);
  apptest::Press(o.btnDelete);
  ASSERT_EQ(told.size(), 1);
  EXPECT_EQ(told[0], "The skin \"devoir\" comes with the program and cannot be deleted.");
  o.ltbSkin->SetItemIndex(2);
  d.rig.dialogs.AnswerMessage(mrYes);
  apptest::Press(o.btnDelete);
  EXPECT_FALSE(QFile::exists(home + "/data/burner/Skins/mine.mskn"));
  EXPECT_EQ(o.ltbSkin->Items()->ToQStringList(), (QStringList{"None", "devoir", "slate"}));
  d.rig.dialogs.OnMessage = nullptr;

  // The options and a backup task are written for this user alone.
  o.Show();
  o.tkbBuffer->SetPosition(12);
  o.btnOKClick();
  QFile written(home + "/config/burner/Option.ini");
  ASSERT_TRUE(written.open(QIODevice::ReadOnly));
  EXPECT_TRUE(written.readAll().contains("Buffer=12\r\n"));
  o.LoadOptions();
  EXPECT_EQ(o.edtBuffer->Value(), 12) << "the user's own file is read once it exists";
  TScheduleTask task;
  task.Name = "Photos";
  d.schedule->StoreTask(task);
  EXPECT_TRUE(QFile::exists(home + "/data/burner/Schedule/ScheduleList.ini"));

  EXPECT_EQ(Listing(program), shipped) << "the program's folder changed";
  ::chmod(QFile::encodeName(program).constData(), 0755);
  ::chmod(QFile::encodeName(program + "/Skins").constData(), 0755);
  AppStrings() = saved;
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, qt_settings);
}

namespace {

// The program's default skin as the build compiles it from its source.
QByteArray ShippedDefaultSkin() {
  QFile skin(QString(BurnerBinaryDir()) + "/bin/Skins/devoir.mskn");
  EXPECT_TRUE(skin.open(QIODevice::ReadOnly));
  return skin.readAll();
}

// The default skin with one picture a pixel wider than a skin picture may be.
QByteArray SkinWithTooWideAPicture(const QString& folder) {
  const std::string path = QDir(folder).filePath("wide.mskn").toStdString();
  {
    QFile out(QString::fromStdString(path));
    EXPECT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(ShippedDefaultSkin());
  }
  TSeSkinSource skin;
  skin.LoadFromFile(path);
  auto wide = std::make_unique<TSeBitmap>();
  wide->SetName("Banner");
  wide->SetSize(kMaxSkinPictureSide + 1, 1);
  skin.Bitmaps().Add(std::move(wide));
  skin.SaveToFile(path);
  QFile in(QString::fromStdString(path));
  EXPECT_TRUE(in.open(QIODevice::ReadOnly));
  return in.readAll();
}

}  // namespace

// A skin named in Option.ini that the loader refuses, or whose file is not
// there, is named with the reason once, and the default skin stands in
// (the plain look when that one will not do either); a folder or a FIFO in
// its place is named for what it is, and the FIFO is never waited on.
// Only the default skin may be missing without a word: the other option
// tests run in such a folder.
TEST(Options, ASkinTheLoaderRefusesIsNamedOnceAndTheDefaultLookStandsIn) {
  QTemporaryDir scratch;
  const QByteArray wide = SkinWithTooWideAPicture(scratch.path());
  const QByteArray damaged("TBLZ not a skin");
  struct Case {
    const char* chosen;
    QByteArray chosen_file, default_file;
    const char* why;
    QString shown;  // the look the program goes on with
    const char* odd = nullptr;  // "folder" or "fifo": that stands where the chosen skin file should be
  };
  const QByteArray missing;  // no file at all: a mistyped or deleted skin
  const Case cases[] = {
      {"wide", wide, ShippedDefaultSkin(), "a side may be at most 4096", "devoir"},
      {"broken", damaged, ShippedDefaultSkin(), "Compressed skin data is damaged", "devoir"},
      {"devoir", wide, wide, "a side may be at most 4096", "None"},
      {"broken", damaged, wide, "Compressed skin data is damaged", "None"},
      {"typo", missing, ShippedDefaultSkin(), "typo.mskn\". No such file or directory", "devoir"},
      {"typo", missing, missing, "typo.mskn\". No such file or directory", "None"},
      {"folder", missing, ShippedDefaultSkin(), "folder.mskn\". Is a directory", "devoir", "folder"},
      {"pipe", missing, ShippedDefaultSkin(), "pipe.mskn\". Is a FIFO, not a regular file", "devoir", "fifo"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.chosen) + " over " + c.shown.toStdString());
    DialogRig d({{'E', VirtualMedium::DvdPlusR}});
    if (!c.default_file.isNull()) d.Write("Skins/devoir.mskn", c.default_file);
    if (!c.chosen_file.isNull()) d.Write("Skins/" + QString(c.chosen) + ".mskn", c.chosen_file);
    const QString odd_path = d.Path("Skins/" + QString(c.chosen) + ".mskn");
    if (c.odd && std::string(c.odd) == "folder") {
      ASSERT_TRUE(QDir().mkpath(odd_path));
    }
    if (c.odd && std::string(c.odd) == "fifo") {
      ASSERT_TRUE(QDir().mkpath(d.Path("Skins")));
      ASSERT_EQ(::mkfifo(odd_path.toLocal8Bit().constData(), 0600), 0);
    }
    d.Write("Option.ini", "[Interface]\r\nSkin=" + std::string(c.chosen) + "\r\n");
    ScriptedDialogService& dialogs = d.rig.dialogs;
    const std::size_t before = dialogs.Calls().size();
    dialogs.AnswerMessage(mrOk);
    std::unique_ptr<TOptionForm> options(CreateOptionForm());
    ASSERT_EQ(dialogs.Calls().size(), before + 1);
    const QString said = dialogs.Calls().back().message.text;
    EXPECT_TRUE(said.contains(QString("\"%1\"").arg(c.chosen))) << said.toStdString();
    EXPECT_TRUE(said.contains(c.why)) << said.toStdString();
    EXPECT_EQ(d.rig.form->SkinName, c.shown);
    EXPECT_EQ(HoldsSkin(d.rig.form->SeSkinEngine1), c.shown != "None");

    // Once: OK with the look the program wears says nothing more, and
    // Option.ini then names that look.
    options->Show();
    options->FillSkinList();
    options->btnOKClick();
    EXPECT_EQ(dialogs.Calls().size(), before + 1);
    EXPECT_TRUE(d.Read("Option.ini").contains(("Skin=" + c.shown + "\r\n").toUtf8()));
    AppForms().OptionForm = d.options.get();
  }
}

TEST(Options, TheStartPageFillTakesColourGradientOrPictureAndKeepsItsStyleOnABadPicture) {
  QTemporaryDir dir;
  TBitmap picture;
  picture.SetSize(3, 2);
  picture.Canvas().SetPixel(2, 1, static_cast<TColor>(0x00336699));
  picture.SaveToFile(dir.filePath("back.bmp"));
  QFile bad(dir.filePath("bad.bmp"));
  ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
  bad.write("BM not a bitmap");
  bad.close();

  std::unique_ptr<TQRXFill> fill(Create<TQRXFill>(nullptr));
  TQRXFillObject& object = fill->FillObject();
  using K = TStartBackground::TKind;
  const TColor colour = 14653050, top = 255, bottom = 16711680;
  auto restyle = [&](K kind, const QString& file = {}) {
    return RestyleStartFill(fill.get(), TStartBackground{kind, colour, top, bottom, file});
  };
  ASSERT_TRUE(restyle(K::Gradient));
  EXPECT_EQ(object.Style(), TQRXFillStyle::sfGradient);
  EXPECT_EQ(object.Gradient().Color(), top);
  EXPECT_EQ(object.Gradient().EndColor(), bottom);
  ASSERT_TRUE(restyle(K::Colour));
  EXPECT_EQ(object.Style(), TQRXFillStyle::sfBrush);
  EXPECT_EQ(object.Brush().Color(), colour);
  fill->SetBounds(0, 0, 40, 30);
  EXPECT_EQ(fill->grab().toImage().pixel(20, 15) & 0xFFFFFFu, qRgb(0x7A, 0x96, 0xDF) & 0xFFFFFFu);
  ASSERT_TRUE(restyle(K::Image, dir.filePath("back.bmp")));
  EXPECT_EQ(object.Style(), TQRXFillStyle::sfBitmap);
  ASSERT_EQ(object.Bitmap().Width(), 3);
  EXPECT_EQ(object.Bitmap().Canvas().Pixel(2, 1), static_cast<TColor>(0x00336699));
  // A picture that does not read leaves the fill as it was.
  ASSERT_TRUE(restyle(K::Colour));
  for (const QString& file : {dir.filePath("bad.bmp"), dir.filePath("missing.bmp"), QString()}) {
    EXPECT_FALSE(restyle(K::Image, file)) << file.toStdString();
    EXPECT_EQ(object.Style(), TQRXFillStyle::sfBrush);
  }
}

// The session number is typed over what the field holds: Ctrl+A selects
// it all, as in any text field.
TEST(Options, CtrlASelectsTheSessionNumberToTypeOverIt) {
  DialogRig d({{'E', VirtualMedium::DvdPlusR}});
  TOptionForm& o = *d.options;
  o.Show();
  o.pgcOption->SetActivePage(o.tsBurning);
  o.eSession->SetFocus();
  QTest::keyClick(o.eSession, Qt::Key_End);
  QTest::keyClick(o.eSession, Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(o.eSession->SelText(), "0");
  QTest::keyClicks(o.eSession, "-1");
  EXPECT_EQ(o.eSession->Text(), "-1");
  o.btnCancelClick();
}

TEST(Options, TheBufferEditAndBarShowOneValueWhicheverTheUserMoves) {
  DialogRig d({{'E', VirtualMedium::DvdPlusR}});
  TOptionForm& o = *d.options;
  o.Show();
  o.edtBuffer->SetFocus();
  QTest::keyClick(o.edtBuffer, Qt::Key_Up);
  EXPECT_EQ(o.edtBuffer->Text(), "7");
  EXPECT_EQ(o.tkbBuffer->Position(), 7);
  o.tkbBuffer->SetFocus();
  QTest::keyClick(o.tkbBuffer, Qt::Key_End);
  QTest::mouseMove(o.tkbBuffer, QPoint(2, 2));
  EXPECT_EQ(o.tkbBuffer->Position(), 50);
  EXPECT_EQ(o.edtBuffer->Text(), "50");
  o.btnOKClick();
  EXPECT_EQ(d.rig.form->qcdb().CacheSize(), 50 * 1048576);
}

TEST(Options, WhileOpenTheMainAndScheduleWindowsWait) {
  DialogRig d({{'E', VirtualMedium::DvdPlusR}}, "", true);
  d.rig.form->bAdvance->Click();
  for (TForm* form : std::initializer_list<TForm*>{d.rig.start, d.rig.form, d.schedule.get()})
    EXPECT_FALSE(form->Enabled()) << form->Caption().toStdString();
  d.options->btnCancelClick();
  for (TForm* form : std::initializer_list<TForm*>{d.rig.start, d.rig.form, d.schedule.get()})
    EXPECT_TRUE(form->Enabled()) << form->Caption().toStdString();
  // The schedule window's Options opens the schedule page; each window the
  // options keep from input brings them back above it when clicked.
  d.schedule->Show();
  d.schedule->btnOptionClick();
  EXPECT_TRUE(d.options->isVisible());
  EXPECT_EQ(d.options->pgcOption->GetActivePageIndex(), 2);
  for (TForm* form : std::initializer_list<TForm*>{d.rig.start, d.rig.form, d.schedule.get()}) {
    const std::vector<QWidget*> blockers = form->Blockers();
    EXPECT_NE(std::find(blockers.begin(), blockers.end(), d.options.get()), blockers.end())
        << form->Caption().toStdString();
  }
  d.options->btnCancelClick();
  EXPECT_TRUE(d.schedule->Enabled());
}

}  // namespace
