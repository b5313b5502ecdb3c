// The audio CD window and the audio burning window on the program's forms:
// files added through the real buttons, menus, drops and keys, lengths read
// from WAV and MP3 files made here with ffmpeg and APE headers made here;
// the burning window against stand-in processes (small scripts that play
// the process's side of the exchange file).

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <cstdint>
#include <filesystem>

#include "app/tests/AudioRig.h"
#include "platform/core/AudioExchange.h"
#include "app/Burning.h"
#include "app/DiscCheck.h"
#include "app/Unit1.h"
#include "app/start.h"
#include "effects/QRXShapeButton.h"
#include "platform/gui/ListView.h"
#include "platform/gui/testmain/Patience.h"
#include "shell/EwFileExplorer28List.h"
#include "skin/se_binding_lists.h"
#include "skin/se_engine.h"
#include "skin/se_skinform.h"
#include "TestPaths.h"

namespace apptest {
namespace {

// Little-endian fields of an APE file of version 3.95 and its playing time.
QByteArray ApeFile(double seconds) {
  const std::int64_t samples = std::llround(seconds * 44100);
  const std::int64_t per_frame = 294912;
  const std::int32_t frames = static_cast<std::int32_t>(samples / per_frame + 1);
  const std::int32_t final_blocks = static_cast<std::int32_t>(samples - per_frame * (frames - 1));
  QByteArray b("MAC ");
  auto put16 = [&b](std::uint16_t v) { b.append(char(v & 0xFF)).append(char(v >> 8)); };
  auto put32 = [&b](std::int32_t v) {
    for (int i = 0; i < 4; ++i) b.append(char(static_cast<std::uint32_t>(v) >> (8 * i)));
  };
  put16(3950), put16(2000), put16(0), put16(2);
  put32(44100), put32(52), put32(0), put32(frames), put32(final_blocks), put32(0), put32(0);
  b.append(400, '\x5A');
  return b;
}

TEST(CueSheet, TheLengthIsTheTimeOfTheLastIndexLine) {
  const struct {
    const char* sheet;
    const char* length;
  } cases[] = {
      {"TRACK 01 AUDIO\r\n  INDEX 01 00:00:00\r\nTRACK 02 AUDIO\r\n  INDEX 01 3:07:12\r\n\r\n", "03:07"},
      {"track 01 audio\n  index 00 12:59:74\n", "12:59"},
      {"TRACK 01 AUDIO\r  INDEX 01 104:12:33\r", "104:12"},
      {"TRACK 01 AUDIO\n  INDEX 01 100000:00:00\n", "100000:00"},
      // The last INDEX line decides, even when it holds no time.
      {"INDEX 01 05:00:00\nINDEX 02\n", ""},
      {"FILE \"a.ape\" WAVE\n  TRACK 01 AUDIO\n", ""},
      {"", ""},
      // No playing time: seconds past a minute, minutes beyond any disc.
      {"INDEX 01 04:75:00\n", ""},
      {"INDEX 01 100001:00:00\n", ""},
      {"INDEX 01 99999999999999999999:00:00\n", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sheet);
    EXPECT_EQ(CueSheetLength(c.sheet), c.length);
  }
}

TEST(AudioWindow, AddFilesShowsEachLengthAndTheTotal) {
  AudioRig rig;
  if (!rig.Tone("tone.wav", 65.4) || !rig.Tone("tone.mp3", 10)) GTEST_SKIP() << "ffmpeg cannot make test tones";
  rig.Write(rig.Media("even.ape"), ApeFile(59.5));
  rig.Write(rig.Media("down.ape"), ApeFile(58.5));
  rig.Write(rig.Media("long.ape"), QByteArray(200, 'x'));  // not an APE header: its cue sheet counts
  rig.Write(rig.Media("long.cue"),
            "FILE \"long.ape\" WAVE\r\n  TRACK 01 AUDIO\r\n    INDEX 01 00:00:00\r\n  TRACK 02 AUDIO\r\n"
            "    INDEX 01 104:12:33\r\n");
  rig.Write(rig.Media("song.ogg"), QByteArray(300, 'o'));
  const QStringList files{rig.Media("tone.wav"), rig.Media("tone.mp3"), rig.Media("even.ape"),
                          rig.Media("down.ape"), rig.Media("long.ape"), rig.Media("song.ogg")};
  rig.audio->Show();
  rig.Dialogs().AnswerFile(files);
  rig.ChooseFromPopup(rig.audio->btnAdd, "Add Files");
  ASSERT_TRUE(QTest::qWaitFor([&] { return rig.audio->clbox->Items()->Count() == 6; }));
  EXPECT_EQ(rig.Column(0), files);
  EXPECT_EQ(rig.Column(1), (QStringList{"1:5", "0:10", "1:0", "0:58", "104:12", ""}));
  const int total = 65 + 10 + 60 + 58 + 104 * 60 + 12;
  EXPECT_EQ(rig.audio->TotalSeconds, total);
  EXPECT_EQ(rig.audio->ProgressBar1->Hint(), QString("%1:%2").arg(total / 60).arg(total % 60));
  EXPECT_EQ(rig.audio->ProgressBar1->Width(), 1074);  // 6445 / 6 = 1074.17
  EXPECT_TRUE(rig.audio->Modified);
  rig.audio->Modified = false;
}

TEST(AudioWindow, TaskFilesDropsRemoveAndClear) {
  AudioRig rig;
  if (!rig.Tone("a.wav", 3) || !rig.Tone("sub/b.wav", 4)) GTEST_SKIP() << "ffmpeg cannot make test tones";
  rig.Write(rig.Media("folder/2.ape"), ApeFile(5));
  rig.Write(rig.Media("folder/1.ape"), ApeFile(7));
  rig.Write(rig.Media("folder/skip.txt"), "not audio");
  rig.Write(rig.Media("folder/deeper/3.ape"), ApeFile(9));
  rig.audio->Show();
  // A folder adds its own audio files in name order, not those below it.
  rig.DropOnList({rig.Media("a.wav"), rig.Media("folder")});
  EXPECT_EQ(rig.Column(0), (QStringList{rig.Media("a.wav"), rig.Media("folder/1.ape"), rig.Media("folder/2.ape")}));
  EXPECT_EQ(rig.audio->TotalSeconds, 3 + 7 + 5);
  EXPECT_TRUE(rig.audio->Modified);

  const QString task = rig.Media("mix.atf");
  rig.Dialogs().AnswerFile({task});
  QTest::mouseClick(rig.audio->btnSave, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_FALSE(rig.audio->Modified);
  QFile saved(task);
  ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
  EXPECT_EQ(saved.readAll(),
            (rig.Media("a.wav") + "\r\n" + rig.Media("folder/1.ape") + "\r\n" + rig.Media("folder/2.ape") + "\r\n")
                .toUtf8());

  // New empties the list and the bar; Open of a task whose file went
  // missing lists it with no length, counted as nothing.
  QTest::mouseClick(rig.audio->btnNew, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_EQ(rig.audio->clbox->Items()->Count(), 0);
  EXPECT_EQ(rig.audio->ProgressBar1->Hint(), "00:00");
  EXPECT_EQ(rig.audio->ProgressBar1->Width(), 0);
  ASSERT_TRUE(QFile::remove(rig.Media("folder/1.ape")));
  rig.Dialogs().AnswerFile({task});
  QTest::mouseClick(rig.audio->btnOpen, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_EQ(rig.Column(1), (QStringList{"0:3", "", "0:5"}));
  EXPECT_EQ(rig.audio->TotalSeconds, 8);
  EXPECT_EQ(rig.audio->ProgressBar1->Hint(), "0:8");
  EXPECT_FALSE(rig.audio->Modified);

  // The Delete key removes the selected rows and marks the list changed.
  rig.audio->clbox->SetSelected(rig.audio->clbox->Items()->Item(0));
  QTest::keyClick(rig.audio->clbox->View(), Qt::Key_Delete);
  EXPECT_EQ(rig.Column(0), (QStringList{rig.Media("folder/1.ape"), rig.Media("folder/2.ape")}));
  EXPECT_EQ(rig.audio->TotalSeconds, 5);
  EXPECT_TRUE(rig.audio->Modified);
  rig.audio->Modified = false;
  QTest::mouseClick(rig.audio->btnClear, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_EQ(rig.audio->clbox->Items()->Count(), 0);
  EXPECT_EQ(rig.audio->ProgressBar1->Hint(), "00:00");
  EXPECT_TRUE(rig.audio->Modified);

  // Closing a changed list asks; Cancel keeps the window, No closes it and
  // brings the start page back.
  rig.Dialogs().AnswerMessage(mrCancel);
  rig.audio->Close();
  EXPECT_TRUE(rig.audio->isVisible());
  EXPECT_TRUE(rig.audio->Modified);
  rig.Dialogs().AnswerMessage(mrNo);
  rig.audio->Close();
  EXPECT_FALSE(rig.audio->isVisible());
  EXPECT_TRUE(rig.dialogs.rig.start->isVisible());
  int questions = 0;
  for (const auto& call : rig.Dialogs().Calls())
    if (call.message.text == "The task has been changed, save it?" && call.message.caption == "Query") ++questions;
  EXPECT_EQ(questions, 2);
}

// A track list is read with the care of a task file: a list of more tracks
// than an audio CD holds (two real paths over 200,000 lines), random bytes,
// text in Latin-1 and text with control characters are refused by name before anything is
// read into the list, which stays as it was; a list the window saved opens.
TEST(AudioWindow, OpenRefusesWhatIsNoTrackList) {
  AudioRig rig;
  rig.Write(rig.Media("folder/1.ape"), ApeFile(7));
  rig.Write(rig.Media("folder/2.ape"), ApeFile(5));
  const QByteArray two = (rig.Media("folder/1.ape") + "\r\n" + rig.Media("folder/2.ape") + "\r\n").toUtf8();
  QByteArray random(4096, '\0');
  std::uint32_t seed = 27;
  for (char& c : random) c = static_cast<char>((seed = seed * 1664525u + 1013904223u) >> 24);
  struct Case {
    const char* name;
    QByteArray bytes;
    const char* why;
  } const refused[] = {
      {"huge.atf", two.repeated(109227),
       "bytes long, far more than the paths of the 99 tracks an audio CD holds"},
      {"hundred.atf", two.repeated(50), "it names 100 tracks, and an audio CD holds at most 99"},
      {"random.atf", random, "it is not text"},
      {"control.atf", two + "\x01\x02\r\n", "it is not text (it holds control characters)"},
      // A list written in Latin-1: no control character, only bytes that
      // are not UTF-8.
      {"latin1.atf", two + "/music/Caf\xe9 d\xe9j\xe0 vu.ape\r\n",
       "it is not text (it holds bytes that are not UTF-8)"},
  };
  rig.audio->Show();
  rig.DropOnList({rig.Media("folder/1.ape")});
  rig.audio->Modified = false;
  for (const Case& c : refused) {
    SCOPED_TRACE(c.name);
    const QString file = rig.Media(c.name);
    rig.Write(file, c.bytes);
    const std::size_t before = rig.Dialogs().Calls().size();
    rig.Dialogs().AnswerFile({file});
    rig.Dialogs().AnswerMessage(mrOk);
    QTest::mouseClick(rig.audio->btnOpen, Qt::LeftButton, {}, QPoint(5, 5));
    ASSERT_GT(rig.Dialogs().Calls().size(), before + 1);
    const MessageRequest& box = rig.Dialogs().Calls().back().message;
    EXPECT_EQ(box.caption, "Not a track list");
    EXPECT_TRUE(box.text.startsWith("\"" + file + "\" is not a track list: ")) << box.text.toStdString();
    EXPECT_TRUE(box.text.contains(c.why)) << box.text.toStdString();
    EXPECT_EQ(rig.Column(0), QStringList{rig.Media("folder/1.ape")});
    EXPECT_FALSE(rig.audio->Modified);
  }
  rig.Write(rig.Media("two.atf"), two);
  rig.Dialogs().AnswerFile({rig.Media("two.atf")});
  QTest::mouseClick(rig.audio->btnOpen, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_EQ(rig.Column(0), (QStringList{rig.Media("folder/1.ape"), rig.Media("folder/2.ape")}));
  EXPECT_EQ(rig.audio->TotalSeconds, 12);
}

// A folder of many tracks puts up a box with Abort while its lengths are
// read; Abort (or the program's end) stops the adding, and nothing of the
// drop stays, the file dropped before the folder neither. The list is as
// it was, and not marked changed.
TEST(AudioWindow, AbortStopsAFolderOfManyTracksAndAddsNoneOfTheDrop) {
  AudioRig rig;
  rig.Write(rig.Media("one.ape"), ApeFile(7));
  for (int i = 0; i < 39; ++i)
    rig.Write(rig.Media(QString("many/%1.ape").arg(i, 2, 10, QChar('0'))), ApeFile(3));
  // The lengths are read off the window's thread: the last track, a
  // gigabyte of zeros the tag library looks through for a first frame,
  // keeps the adding going until Abort.
  const QString zeros = rig.Media("many/zz.mp3");
  rig.Write(zeros, {});
  std::filesystem::resize_file(zeros.toStdString(), std::uintmax_t{1} << 30);
  rig.audio->Show();
  rig.DropOnList({rig.Media("one.ape")});
  rig.audio->Modified = false;
  // The box comes up at once, and its Abort is clicked at the fifth track.
  rig.audio->AddingBoxAfterMs = 0;
  QString said;
  bool clicked = false;
  QTimer look;
  QObject::connect(&look, &QTimer::timeout, [&] {
    if (clicked || rig.audio->clbox->Items()->Count() < 1 + 5) return;
    for (QWidget* window : QApplication::topLevelWidgets())
      if (window->objectName() == "AddingBox" && window->isVisible()) {
        said = window->findChild<QLabel*>("AddingBoxText")->text();
        clicked = true;
        QTest::mouseClick(window->findChild<QPushButton*>("AddingBoxAbort"), Qt::LeftButton);
      }
  });
  look.start(0);
  rig.DropOnList({rig.Media("one.ape"), rig.Media("many")});
  look.stop();
  ASSERT_TRUE(clicked) << "no box while the folder's tracks were added";
  EXPECT_TRUE(said.startsWith("Adding the tracks of \"" + rig.Media("many") + "\": ")) << said.toStdString();
  EXPECT_TRUE(said.endsWith(" of 40.\n\nAbort adds none of them.")) << said.toStdString();
  EXPECT_EQ(rig.Column(0), QStringList{rig.Media("one.ape")});
  EXPECT_EQ(rig.audio->TotalSeconds, 7);
  EXPECT_FALSE(rig.audio->Modified);
  for (QWidget* window : QApplication::topLevelWidgets())
    EXPECT_FALSE(window->objectName() == "AddingBox" && window->isVisible());
  // Not stopped, the folder is added whole.
  std::filesystem::remove(zeros.toStdString());
  rig.Write(rig.Media("many/39.ape"), ApeFile(3));
  rig.DropOnList({rig.Media("many")});
  EXPECT_EQ(rig.audio->clbox->Items()->Count(), 1 + 40);
  EXPECT_EQ(rig.audio->TotalSeconds, 7 + 40 * 3);
}

// The list's own row dragged onto another: row 5 picked by a click, then
// the drop as the drag machinery delivers it (the offscreen platform runs
// no drag loop). Files dragged over the rows still reach the drop target.
TEST(AudioWindow, DraggingARowOntoAnotherSwapsTheTwo) {
  AudioRig rig;
  TListView* list = rig.audio->clbox;
  for (int i = 1; i <= 6; ++i) {
    TListItem* row = list->Items()->Add();
    row->SetCaption(QString("/music/%1.wav").arg(i));
    row->SubItems()->Add(QString("0:%1").arg(i));
  }
  rig.audio->Show();
  QWidget* viewport = list->View()->viewport();
  auto centre = [&](int index) {
    const TRect r = list->Items()->Item(index)->DisplayRect();
    return QPoint(r.Left + 30, (r.Top + r.Bottom) / 2);
  };
  QTest::mouseClick(viewport, Qt::LeftButton, {}, viewport->mapFrom(list, centre(4)));
  ASSERT_EQ(list->Selected(), list->Items()->Item(4));
  bool accepted = false;
  list->OnDragOver(list, list, centre(1).x(), centre(1).y(), dsDragMove, accepted);
  EXPECT_TRUE(accepted);
  list->SetDropTarget(list->Items()->Item(1));
  list->DragDrop(list, centre(1).x(), centre(1).y());
  auto column = [&](int c) {
    QStringList out;
    for (int i = 0; i < list->Items()->Count(); ++i)
      out << (c == 0 ? list->Items()->Item(i)->Caption().section('/', -1)
                     : list->Items()->Item(i)->SubItems()->Strings(0));
    return out;
  };
  EXPECT_EQ(column(0), (QStringList{"1.wav", "5.wav", "3.wav", "4.wav", "2.wav", "6.wav"}));
  EXPECT_EQ(column(1), (QStringList{"0:1", "0:5", "0:3", "0:4", "0:2", "0:6"}));
  EXPECT_TRUE(rig.audio->Modified);
  // A drop on the row itself, or on no row, changes nothing.
  list->SetDropTarget(list->Items()->Item(4));
  list->DragDrop(list, centre(4).x(), centre(4).y());
  list->SetDropTarget(nullptr);
  list->DragDrop(list, 5, 5);
  EXPECT_EQ(column(0), (QStringList{"1.wav", "5.wav", "3.wav", "4.wav", "2.wav", "6.wav"}));

  // A file from a file manager dropped over the rows is added.
  rig.Write(rig.Media("x.ape"), ApeFile(5));
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(rig.Media("x.ape"))});
  EXPECT_TRUE(guitest::DragAndDrop(viewport, viewport->mapFrom(list, centre(2)), data).dropped);
  EXPECT_EQ(column(0).last(), "x.ape");
  EXPECT_EQ(column(1).last(), "0:5");
  rig.audio->Modified = false;
}

// The track list's column captions show whole, under every skin, and both
// columns lie within the list.
TEST(AudioWindow, TheTrackListShowsItsColumnCaptionsWhole) {
  AudioRig rig;
  TAudioForm& a = *rig.audio;
  a.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&a));
  for (const char* skin : {"", "devoir", "slate", "meadow"}) {
    SCOPED_TRACE(*skin ? skin : "none");
    AppSkinEngine()->SetSkinFile(*skin ? std::string(BurnerBinaryDir()) + "/bin/Skins/" + skin + ".mskn" : "");
    QTest::qWait(20);
    int total = 0;
    for (int i = 0; i < a.clbox->Columns()->Count(); ++i) {
      TListColumn* column = a.clbox->Columns()->Items(i);
      EXPECT_GE(column->Width(), column->CaptionWidth()) << column->Caption().toStdString();
      total += column->Width();
    }
    EXPECT_LE(total, a.clbox->View()->viewport()->width());
  }
  AppSkinEngine()->SetSkinFile("");
}

// Both windows follow the program's skin engine: a skin loaded after they
// were made reaches their frames and every skinned control, and going back
// to no skin leaves them all plain.
TEST(AudioWindow, BothWindowsFollowTheProgramsSkin) {
  AudioRig rig;
  const QString skin = QString(BurnerBinaryDir()) + "/bin/Skins/devoir.mskn";
  if (!QFileInfo::exists(skin)) GTEST_SKIP() << "the shipped skins are not built";
  TAudioForm& a = *rig.audio;
  TAudioBurningForm& b = *rig.burning;
  const std::vector<std::pair<const char*, TSeSkinBinding*>> controls = {
      {"tool bar", &a.tbAudio->Binding()},       {"New", &a.btnNew->Binding()},
      {"Burn", &a.bBurn->Binding()},             {"drives", &a.cbDrives->Binding()},
      {"track list", &a.clbox->Binding()},       {"list group", &a.gbList->Binding()},
      {"length bar", &a.ProgressBar1->Binding()}, {"progress group", &b.gbProgress->Binding()},
      {"status", &b.labStatus->Binding()},       {"total bar", &b.pgbTotal->Binding()},
      {"Abort", &b.btnAbort->Binding()},         {"Done and Eject", &b.btnEject->Binding()},
  };
  for (const bool skinned : {true, false}) {
    SCOPED_TRACE(skinned ? "skin" : "none");
    AppSkinEngine()->SetSkinFile(skinned ? skin.toStdString() : std::string());
    EXPECT_EQ(a.SeSkinForm1->UseSkin(), skinned);
    EXPECT_EQ(b.SeSkinForm1->UseSkin(), skinned);
    for (const auto& [name, binding] : controls) EXPECT_EQ(binding->UseSkin(), skinned) << name;
    // The drive box shows whole ids, and the tool bar still holds every button.
    apptest::ExpectWholeDriveIds(a.cbDrives);
    EXPECT_LE(a.btnHelp->Left() + a.btnHelp->Width(), a.tbAudio->ClientWidth());
  }
}

void AddRows(TAudioForm& audio, const QStringList& lengths) {
  for (int i = 0; i < lengths.size(); ++i) {
    TListItem* row = audio.clbox->Items()->Add();
    row->SetCaption(QString("/music/track%1.wav").arg(i + 1));
    row->SubItems()->Add(lengths[i]);
  }
  audio.RecalcTotalLength();
}

TEST(AudioBurningWindow, FollowsTheProcessToEachEnd) {
  struct Case {
    const char* name;
    const char* body;
    bool click_abort;
    QStringList expected;  // log lines, in this order
    QStringList unexpected;
  } const cases[] = {
      // Each status stays until the test has seen the window take it
      // ("go N"): a busy machine may leave the window's tick behind a
      // status that stays only a moment. Track 2 passes between two
      // looks, and is named all the same.
      {"Done",
       "status 0 50 Writing; go 1; status 2 50 'Writing track 3'; go 2; "
       "status 2 100 'Write/Burn Audio CD Process done.'",
       false,
       {" Preparing. Please wait.", " Processing: /music/track1.wav  (Track 1)", " Writing",
        " Processing: /music/track2.wav  (Track 2)", " Processing: /music/track3.wav  (Track 3)",
        " Writing track 3", " Write/Burn Audio CD Process done."},
       {"abort"}},
      // Whether a status is an error or a notice is said by its kind, never
      // by a word of its text: a step may say "Error", and an error may
      // name a track whose path says "missing".
      {"Failed",
       "status 0 5 'Error correction is on'; go 1; status 0 10 'the disc is missing' '' Notice; go 2; "
       "status 0 20 'Error: track 1 (/music/missing.wav) cannot be decoded' '' Error; sleep 10",
       false,
       {" Error correction is on", " Error: track 1 (/music/missing.wav) cannot be decoded",
        " Write/Burn Audio CD Process done with error."},
       {"the disc is missing", "absent", "Burning is abort."}},
      {"Aborted",
       "status 0 10 Writing; while ! grep -q 'Message=Abort' \"$f\"; do sleep 0.1; done; "
       "status 1 40 'Burning is abort.' 'The disc holds track 1 whole and track 2 cut at 1:36 of 4:00; the disc "
       "is closed.'",
       true,
       {" Writing", " Aborting. Please wait.", " Burning is abort.",
        " The disc holds track 1 whole and track 2 cut at 1:36 of 4:00; the disc is closed."},
       {}},
      {"Dies", "exit 3", false, {" The audio burning process ended with code 3", " Burning is abort."}, {}},
      {"NeverReports", "sleep 30", false, {" has not reported", " Burning is abort."}, {}},
  };
  AudioRig rig;
  // The stand-in that reports a failure and sleeps on is stopped soon after.
  rig.burning->ExitGraceSeconds = 1;
  AddRows(*rig.audio, {"3:0", "4:0", "5:1"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Only the stand-in that never reports is waited for briefly; the
    // others wait for the test between two reports, as long as it takes.
    const bool never_reports = std::string(c.name) == "NeverReports";
    rig.burning->ReportTimeoutSeconds = never_reports ? 2 : 600;
    InstallFakeProcess(rig, c.body);
    rig.audio->Show();
    QTest::mouseClick(rig.audio->bBurn, Qt::LeftButton, {}, QPoint(5, 5));
    ASSERT_TRUE(rig.burning->isVisible());
    EXPECT_FALSE(rig.audio->isVisible());
    EXPECT_TRUE(rig.burning->Running());
    if (c.click_abort) {
      ASSERT_TRUE(QTest::qWaitFor([&] { return rig.LogHas(" Writing"); }, kPatienceMs)) << rig.Log().toStdString();
      QTest::mouseClick(rig.burning->btnAbort, Qt::LeftButton, {}, QPoint(5, 5));
    }
    if (std::string(c.name) == "Failed") {
      // The step with "Error" in it neither ends the burn nor goes unlogged;
      // the notice is shown, and not logged.
      ASSERT_TRUE(QTest::qWaitFor([&] { return rig.LogHas(" Error correction is on"); }, kPatienceMs))
          << rig.Log().toStdString();
      EXPECT_TRUE(rig.burning->Running());
      LetStandInGoOn(rig, 1);
      EXPECT_TRUE(QTest::qWaitFor([&] { return rig.burning->labStatus->Caption() == "the disc is missing"; },
                                  kPatienceMs));
      EXPECT_TRUE(rig.burning->Running());
      LetStandInGoOn(rig, 2);
    }
    if (std::string(c.name) == "Done") {
      EXPECT_TRUE(QTest::qWaitFor([&] { return rig.LogHas(" Writing"); }, kPatienceMs)) << rig.Log().toStdString();
      LetStandInGoOn(rig, 1);
      // Track 3 at half: 180 + 240 seconds before it, and half of 301
      // rounded to the even 150.
      EXPECT_TRUE(QTest::qWaitFor([&] { return rig.burning->DoneSeconds == 570; }, kPatienceMs));
      EXPECT_EQ(rig.burning->labFinished->Caption(), "570 Seconds");
      LetStandInGoOn(rig, 2);
    }
    if (never_reports) {
      // Closing during a run only minimises the window.
      rig.burning->Close();
      EXPECT_TRUE(rig.burning->isVisible());
      EXPECT_EQ(rig.burning->WindowState(), wsMinimized);
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return rig.burning->btnEject->Enabled(); }, kPatienceMs))
        << rig.Log().toStdString();
    EXPECT_FALSE(rig.burning->Running());
    EXPECT_FALSE(rig.burning->btnAbort->Visible());
    EXPECT_FALSE(QFile::exists(rig.Exchange()));
    EXPECT_EQ(rig.burning->labLength->Caption(), "721 Seconds");
    const QString log = rig.Log();
    qsizetype at = 0;
    for (const QString& line : c.expected) {
      const qsizetype found = log.indexOf(line, at);
      EXPECT_GE(found, 0) << line.toStdString() << "\n" << log.toStdString();
      if (found >= 0) at = found;
    }
    for (const QString& line : c.unexpected) EXPECT_FALSE(log.contains(line)) << log.toStdString();
    QTest::mouseClick(rig.burning->btnEject, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_FALSE(rig.burning->isVisible());
    EXPECT_TRUE(rig.audio->isVisible());
    rig.burning->SetWindowState(wsNormal);
    // Every run ends with the disc ejected (the default); pushed in again
    // for the next.
    VirtualRecorder& drive = *rig.dialogs.rig.recorders.at('E');
    EXPECT_TRUE(drive.Summary().tray_open);
    drive.CloseTray();
  }
  EXPECT_EQ(rig.burning->memo1->Lines()->Strings(0), ">>> " + rig.audio->Caption());
}

// Closing the burning window during a burn puts it aside, never ends the
// program's last visible window: the audio window it came from comes back,
// and the ways into an audio burn (its Burn, the start page's Audio CD) lead
// back to the burn that goes on rather than start another. The burn's end
// brings its window back too.
TEST(AudioBurningWindow, ClosedDuringABurnItLeavesAWayBackToTheBurn) {
  AudioRig rig;
  TStartForm& start = *rig.dialogs.rig.start;
  AddRows(*rig.audio, {"3:0", "4:0"});
  InstallFakeProcess(rig, "status 0 10 Writing; go 1; status 1 100 'Write/Burn Audio CD Process done.'");
  rig.audio->Show();
  QTest::mouseClick(rig.audio->bBurn, Qt::LeftButton, {}, QPoint(5, 5));
  ASSERT_TRUE(QTest::qWaitFor([&] { return rig.LogHas(" Writing"); }, kPatienceMs))
      << rig.Log().toStdString();
  const auto put_aside = [&] {
    rig.burning->Close();
    EXPECT_TRUE(rig.burning->Running());
    EXPECT_EQ(rig.burning->WindowState(), wsMinimized);
  };
  const auto brought_back = [&] {
    EXPECT_TRUE(rig.burning->isVisible());
    EXPECT_EQ(rig.burning->WindowState(), wsNormal);
    EXPECT_TRUE(rig.burning->Running());
    // Nothing new began: one run, its job as it was.
    EXPECT_EQ(rig.Log().count(" Preparing. Please wait."), 1) << rig.Log().toStdString();
    EXPECT_TRUE(rig.Log().contains(" Writing"));
  };
  put_aside();
  EXPECT_TRUE(rig.audio->isVisible());
  // Asked for meanwhile, the drive lent to the process is named so, with no
  // call for a disc.
  EXPECT_EQ(
      DiscProblem(rig.dialogs.rig.form->qcdb(), "Please insert a disc.").toStdString(),
      "Drive E: cannot be used now: the drive is lent to the audio burning process, which writes an audio "
      "CD to it.");
  QTest::mouseClick(rig.audio->bBurn, Qt::LeftButton, {}, QPoint(5, 5));
  brought_back();
  EXPECT_FALSE(rig.audio->isVisible());

  // The audio window closed meanwhile, the start page is what is left; its
  // Audio CD leads to the burn as well.
  put_aside();
  ASSERT_TRUE(rig.audio->isVisible());
  rig.audio->Modified = false;
  rig.audio->Close();
  ASSERT_TRUE(start.isVisible());
  QTest::mouseClick(start.btnAudioCD, Qt::LeftButton, {}, start.btnAudioCD->rect().center());
  brought_back();
  EXPECT_FALSE(rig.audio->isVisible());
  EXPECT_EQ(rig.audio->clbox->Items()->Count(), 2);  // the list the burn came from, not a new one

  // Put aside once more, the window comes back at the burn's end.
  put_aside();
  LetStandInGoOn(rig, 1);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !rig.burning->Running(); }, kPatienceMs))
      << rig.Log().toStdString();
  EXPECT_TRUE(rig.burning->isVisible());
  EXPECT_EQ(rig.burning->WindowState(), wsNormal);
  EXPECT_TRUE(rig.LogHas(" Write/Burn Audio CD Process done."));
  QTest::mouseClick(rig.burning->btnEject, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_FALSE(rig.burning->isVisible());
}

// The process writes its last report and exits at once; the window's tick
// that reads the report can come before the window has heard of the exit.
// Showing that report must not let the exit be handled in the middle of
// it: the run ends once, and says once what the disc holds.
TEST(AudioBurningWindow, AnExitHeardWhileTheLastReportIsShownEndsTheRunOnce) {
  AudioRig rig;
  AddRows(*rig.audio, {"3:0", "4:0"});
  const QString disc = "The disc holds track 1 whole and track 2 cut at 2:24 of 4:00; the disc is closed.";
  InstallFakeProcess(rig,
                     "status 0 10 Writing; while ! grep -q 'Message=Abort' \"$f\"; do sleep 0.1; done; "
                     "status 1 60 'Burning is abort.' '" +
                         disc + "'");
  rig.audio->Show();
  QTest::mouseClick(rig.audio->bBurn, Qt::LeftButton, {}, QPoint(5, 5));
  ASSERT_TRUE(QTest::qWaitFor([&] { return rig.LogHas(" Writing"); }, kPatienceMs)) << rig.Log().toStdString();
  const QList<QProcess*> processes = rig.burning->findChildren<QProcess*>();
  ASSERT_EQ(processes.size(), 1);
  const auto pid = static_cast<pid_t>(processes[0]->processId());
  // From here the test gives the window its tick, at the moment that matters.
  rig.burning->TimProgress->SetEnabled(false);
  QTest::mouseClick(rig.burning->btnAbort, Qt::LeftButton, {}, QPoint(5, 5));
  // No event is handled while the process answers and exits.
  QElapsedTimer clock;
  clock.start();
  auto exited = [pid] {
    QFile stat(QString("/proc/%1/stat").arg(pid));
    return !stat.open(QIODevice::ReadOnly) || stat.readAll().contains(") Z ");
  };
  while (!exited() && clock.elapsed() < kPatienceMs) QThread::msleep(10);
  ASSERT_TRUE(exited()) << "the stand-in process did not answer the abort";
  ASSERT_TRUE(rig.burning->Running());

  rig.burning->TimProgressTimer();
  ASSERT_TRUE(QTest::qWaitFor([&] { return rig.burning->btnEject->Enabled(); }, kPatienceMs))
      << rig.Log().toStdString();
  const QString log = rig.Log();
  EXPECT_EQ(log.count(" Burning is abort."), 1) << log.toStdString();
  EXPECT_EQ(log.count(disc), 1) << log.toStdString();
  EXPECT_FALSE(rig.burning->Running());
  QTest::mouseClick(rig.burning->btnEject, Qt::LeftButton, {}, QPoint(5, 5));
}

TEST(AudioBurningWindow, AMissingProcessEndsTheRunAtOnce) {
  AudioRig rig;
  EnvOverride bin("BURNER_BIN_DIR", rig.dialogs.Path("nowhere").toUtf8());
  rig.audio->Show();
  QTest::mouseClick(rig.audio->bBurn, Qt::LeftButton, {}, QPoint(5, 5));
  ASSERT_TRUE(QTest::qWaitFor([&] { return rig.burning->btnEject->Enabled(); }, 5000));
  EXPECT_TRUE(rig.LogHas("The audio burning process (burner-encode) cannot be found.")) << rig.Log().toStdString();
  rig.burning->Close();
  EXPECT_FALSE(rig.burning->isVisible());
}

TEST(AudioBurningWindow, SaveAndPrintKeepTheLogAsTheBurnDialogDoes) {
  AudioRig rig;
  EnvOverride bin("BURNER_BIN_DIR", rig.dialogs.Path("nowhere").toUtf8());
  rig.audio->Show();
  QTest::mouseClick(rig.audio->bBurn, Qt::LeftButton, {}, QPoint(5, 5));
  ASSERT_TRUE(QTest::qWaitFor([&] { return rig.burning->btnEject->Enabled(); }, 5000));
  const QString reason = "The audio burning process (burner-encode) cannot be found.";

  rig.Dialogs().AnswerFile({rig.Media("log.txt")}, 2);
  Press(rig.burning->btnSave);
  QFile plain(rig.Media("log.txt"));
  ASSERT_TRUE(plain.open(QIODevice::ReadOnly));
  const QString saved = QString::fromUtf8(plain.readAll());
  EXPECT_TRUE(saved.startsWith(">>> ")) << saved.toStdString();
  EXPECT_TRUE(saved.contains(reason)) << saved.toStdString();
  // Rich text by default, read back by a peer.
  rig.Dialogs().AnswerFile({rig.Media("log.rtf")});
  Press(rig.burning->btnSave);
  QProcess unrtf;
  unrtf.start("unrtf", {"--text", rig.Media("log.rtf")});
  ASSERT_TRUE(unrtf.waitForFinished(kPatienceMs) && unrtf.exitCode() == 0);
  EXPECT_TRUE(QString::fromUtf8(unrtf.readAllStandardOutput()).contains(reason));

  rig.Dialogs().AnswerPrinterSetup(true);
  rig.Dialogs().AnswerPrint(true);
  Press(rig.burning->btnPrint);
  ASSERT_EQ(rig.dialogs.printing.Jobs().size(), 1u);
  EXPECT_TRUE(rig.dialogs.printing.Jobs()[0].text.contains(reason));
  EXPECT_EQ(rig.Dialogs().Leftover(), 0u);
  rig.burning->Close();
}

// The copy window writes to the drive chosen in the audio window, not to
// the main window's.
TEST(AudioWindow, CopyOpensTheCopyWindowOverItOnItsDrive) {
  AudioRig rig({{'E', VirtualMedium::CdR}, {'F', VirtualMedium::CdR}, {'G', VirtualMedium::CdR}});
  TForm1& main = *AppForms().Form1;
  main.cbDrives->SetItemIndex(0);
  rig.audio->cbDrives->SetItemIndex(2);
  rig.audio->cbDrivesChange();
  rig.audio->Show();
  main.Hide();
  QTest::mouseClick(rig.audio->btnClone, Qt::LeftButton, {}, QPoint(5, 5));
  TBurningForm* copy = rig.dialogs.burn.get();
  ASSERT_TRUE(copy->isVisible());
  EXPECT_EQ(copy->Caption(), "Make a copy of the disc");
  EXPECT_TRUE(copy->gpbCopy->Visible());
  EXPECT_TRUE(copy->cmbDestination->Text().contains(",G:")) << copy->cmbDestination->Text().toStdString();
  EXPECT_EQ(copy->cmbDestination->Text(), rig.audio->cbDrives->Text());
  EXPECT_NE(copy->cmbSource->Text(), copy->cmbDestination->Text());
  EXPECT_TRUE(main.cbDrives->Text().contains(",E:")) << "the main window keeps its choice";
  // Closing it leaves the audio window where it was, not the data window.
  copy->Close();
  EXPECT_TRUE(rig.audio->isVisible());
  EXPECT_FALSE(AppForms().Form1->isVisible());
}

TEST(AudioWindow, TheSourceListAndAddFolderTakeEveryKindTheProgramReads) {
  AudioRig rig;
  const QStringList audio{"a.mp3", "b.WAV", "c.wma", "d.flac", "e.ape", "f.ogg"};
  for (const QString& name : audio + QStringList{"notes.txt", "cover.jpg"})
    rig.Write(rig.Media("cd/" + name), "x");
  rig.audio->Show();
  TEwFilelistView28* list = rig.audio->lbFiles;
  list->SetDirectory(rig.Media("cd"));
  for (const QString& name : audio)
    EXPECT_GE(list->IndexOfPath(rig.Media("cd/" + name)), 0) << name.toStdString();
  for (const QString& name : QStringList{"notes.txt", "cover.jpg"})
    EXPECT_LT(list->IndexOfPath(rig.Media("cd/" + name)), 0) << name.toStdString();

  rig.DropOnList({rig.Media("cd")});
  QStringList added;
  for (const QString& name : audio) added << rig.Media("cd/" + name);
  QStringList listed = rig.Column(0);
  listed.sort(Qt::CaseInsensitive);
  EXPECT_EQ(listed, added);
  rig.audio->Modified = false;
}

TEST(AudioBurningWindow, AScheduledRunBringsItsOwnLengthsAndClearsAStaleFile) {
  AudioRig rig;
  if (!rig.Tone("a.wav", 3) || !rig.Tone("b.wav", 4)) GTEST_SKIP() << "ffmpeg cannot make test tones";
  // A file left by a run that never ended, with its abort order.
  ASSERT_TRUE(audio_exchange::WriteJob(rig.Exchange(), {{"/old.wav"}, "E"}, true, nullptr));
  ASSERT_TRUE(audio_exchange::WriteOrder(rig.Exchange(), "Abort"));
  InstallFakeProcess(rig,
                     "grep -q 'Message=Abort' \"$f\" && { status 0 0 'Error: stale order' '' Error; exit 0; }\n"
                     "grep -q 'b.wav' \"$f\" || { status 0 0 'Error: no job' '' Error; exit 0; }\n"
                     "status 1 100 'Write/Burn Audio CD Process done.'");
  TScheduleOptions options;
  options.ShowBurningWindow = false;
  ASSERT_TRUE(rig.dialogs.schedule->StartScheduledAudioBurn);
  rig.dialogs.schedule->StartScheduledAudioBurn({rig.Media("a.wav"), rig.Media("b.wav")}, options);
  EXPECT_FALSE(rig.burning->isVisible());
  ASSERT_TRUE(QTest::qWaitFor([&] { return !rig.burning->Running(); }, kPatienceMs));
  EXPECT_TRUE(rig.LogHas("Write/Burn Audio CD Process done.")) << rig.Log().toStdString();
  EXPECT_EQ(rig.burning->TotalSeconds, 7);
  EXPECT_EQ(rig.burning->DoneSeconds, 7);
  EXPECT_FALSE(QFile::exists(rig.Exchange()));
}

// A scheduled audio task that follows the user's finished run in the
// burning window still on the screen starts there, whether the options show
// the window or not, and the user's lines, its last one included, stay
// above the task's.
TEST(AudioBurningWindow, AScheduledRunAfterTheUsersFinishedRunKeepsItsLinesAbove) {
  for (const bool show : {true, false}) {
    SCOPED_TRACE(show ? "the options show the window" : "the options hide the window");
    AudioRig rig;
    InstallFakeProcess(rig, "status 0 100 'Write/Burn Audio CD Process done.'");
    AddRows(*rig.audio, {"3:0"});
    rig.audio->Show();
    QTest::mouseClick(rig.audio->bBurn, Qt::LeftButton, {}, QPoint(5, 5));
    ASSERT_TRUE(QTest::qWaitFor([&] { return rig.burning->btnEject->Enabled() && !rig.burning->Working(); },
                                kPatienceMs))
        << rig.Log().toStdString();
    const QString users = rig.Log();
    ASSERT_TRUE(users.contains("Write/Burn Audio CD Process done.")) << users.toStdString();
    ASSERT_TRUE(rig.burning->isVisible());

    TScheduleOptions options;
    options.ShowBurningWindow = show;
    rig.dialogs.schedule->StartScheduledAudioBurn({rig.Media("a.wav")}, options);
    ASSERT_TRUE(QTest::qWaitFor([&] { return rig.Log().count("Write/Burn Audio CD Process done.") == 2; },
                                kPatienceMs))
        << rig.Log().toStdString();
    EXPECT_TRUE(rig.Log().startsWith(users)) << rig.Log().toStdString();
    EXPECT_TRUE(rig.Log().contains("A backup task starts here")) << rig.Log().toStdString();
    EXPECT_EQ(rig.burning->Mode, "Schedule");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !rig.burning->Working(); }, kPatienceMs));
    rig.audio->Modified = false;
  }
}

// Audio tracks go on a CD that holds a data session as a further session,
// and the disc is closed behind them: a CD player reads the first session
// alone. The log says so, as the data burn says what it replaces, before
// the process writes; it says nothing of the kind for a blank CD-R, a
// closed disc (which takes no session) or a DVD+R (which takes no audio).
TEST(AudioBurningWindow, ADataSessionOnTheDiscIsNamedBeforeTheTracksAreWritten) {
  AudioRig rig;
  rig.Write(rig.Media("data/notes.txt"), "an earlier burn\n");
  QProcess mkisofs;
  mkisofs.start("xorriso", {"-as", "mkisofs", "-quiet", "-o", rig.Media("data.iso"), rig.Media("data")});
  ASSERT_TRUE(mkisofs.waitForFinished(60000) && mkisofs.exitCode() == 0)
      << mkisofs.readAllStandardError().toStdString();
  InstallFakeProcess(rig, "status 0 50 Writing; go 1; status 0 100 'Write/Burn Audio CD Process done.'");
  AddRows(*rig.audio, {"3:0"});
  const QString further =
      " already holds a data session. The audio tracks are written as a further session and the disc is "
      "closed: "
      "most CD players play only the first session, which holds the data.";
  struct Case {
    const char* name;
    VirtualMedium medium;
    bool data, closed;
    QString said;  // "" for nothing
  } const cases[] = {
      {"a blank CD-R", VirtualMedium::CdR, false, false, ""},
      {"a CD-R holding a data session", VirtualMedium::CdR, true, false, "The CD-R" + further},
      {"a CD-RW holding a data session", VirtualMedium::CdRw, true, false, "The CD-RW" + further},
      {"a closed CD-R", VirtualMedium::CdR, true, true, ""},
      {"a DVD+R holding a data session", VirtualMedium::DvdPlusR, true, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VirtualRecorder& drive = *rig.dialogs.rig.recorders.at('E');
    if (c.data)
      drive.ImportIso(rig.Media("data.iso").toStdString(), c.medium, c.closed);
    else
      drive.InsertBlank(c.medium);
    rig.audio->Show();
    QTest::mouseClick(rig.audio->bBurn, Qt::LeftButton, {}, QPoint(5, 5));
    ASSERT_TRUE(QTest::qWaitFor([&] { return rig.LogHas(" Writing"); }, kPatienceMs)) << rig.Log().toStdString();
    LetStandInGoOn(rig, 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return rig.burning->btnEject->Enabled(); }, kPatienceMs))
        << rig.Log().toStdString();
    const QString log = rig.Log();
    ASSERT_TRUE(log.contains(" Write/Burn Audio CD Process done.")) << log.toStdString();
    EXPECT_EQ(log.count("session"), c.said.isEmpty() ? 0 : 3) << log.toStdString();
    if (!c.said.isEmpty()) {
      const qsizetype at = log.indexOf(c.said);
      ASSERT_GE(at, 0) << log.toStdString();
      EXPECT_LT(at, log.indexOf(" Writing")) << log.toStdString();
      // In the colour of the data burn's words on what it replaces.
      rig.burning->memo1->SetSelStart(static_cast<int>(at));
      rig.burning->memo1->SetSelLength(static_cast<int>(c.said.size()));
      EXPECT_EQ(rig.burning->memo1->SelAttributes()->Color(), static_cast<TColor>(clLogBlue));
    }
    QTest::mouseClick(rig.burning->btnEject, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_FALSE(rig.burning->isVisible());
  }
}

}  // namespace
}  // namespace apptest
