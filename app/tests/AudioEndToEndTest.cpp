// An audio CD from end to end: tracks made at test time (a WAV and a WMA by
// ffmpeg, an MP3 by lame) go into the audio window through its Add menu,
// Burn starts the real burner-encode as a child process on a virtual CD-R,
// and cdparanoia reads the disc back through the preload library. For the
// abort and the killed process the test holds the process still in the
// middle of a long track, so that either always lands there.

#include <gtest/gtest.h>
#include <signal.h>

#include "app/tests/AudioRig.h"
#include "platform/core/Exceptions.h"
#include "platform/core/tests/HeldProcess.h"
#include "platform/devices/VirtualRecorder.h"
#include "recorder/xrAudio.h"
#include "TestPaths.h"

namespace apptest {
namespace {

constexpr qsizetype kBlock = 2352;
constexpr qsizetype kSecond = 44100 * 4;
const QString kDoneText = "Write/Burn Audio CD Process done.";

// A program's exit code and its standard output (its errors after them).
int RunProgram(const QString& program, const QStringList& args, QByteArray* out = nullptr) {
  QProcess p;
  p.start(program, args);
  if (!p.waitForFinished(300000)) return -1;
  if (out) *out = p.readAllStandardOutput() + p.readAllStandardError();
  return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

// The tracks as FFmpeg decodes them to CD audio: 16-bit stereo at 44.1 kHz.
QByteArray DecoderOutput(const QString& file) {
  QProcess p;
  p.start("ffmpeg", {"-nostdin", "-v", "error", "-i", file, "-f", "s16le", "-ac", "2", "-ar", "44100", "-"});
  p.waitForFinished(300000);
  return p.readAllStandardOutput();
}

class AudioEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    if (RunProgram("sh", {"-c", "command -v ffmpeg && command -v lame"}) != 0) GTEST_SKIP() << "ffmpeg or lame is missing";
    // burner-encode drives the disc in a map of its own: the rig's drive E
    // lives in this process, which the child cannot reach.
    rig.Write(rig.Media("DriveMap.ini"), "[E]\nImage=disc.img\nMedium=cd-r\n");
    drive_map_ = std::make_unique<EnvOverride>("BURNER_DRIVE_MAP", rig.Media("DriveMap.ini").toUtf8());
    // The process ships in the program folder, as it is installed.
    const QString shipped = rig.dialogs.Path(kAudioProcessName);
    ASSERT_TRUE(QFile::copy(QString(BurnerBinaryDir()) + "/bin/" + kAudioProcessName, shipped));
    QFile::setPermissions(shipped, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    rig.burning->TimProgress->SetInterval(20);
  }

  // `seconds` of pink noise from `seed`, stereo 44.1 kHz, through ffmpeg
  // with `codec`. Noise, not a tone: a reader that checks its reads by
  // their overlap can slip by whole periods in a pure tone.
  QString Noise(const QString& name, int seed, int seconds, const QString& codec) {
    const QString path = rig.Media(name);
    QByteArray out;
    EXPECT_EQ(RunProgram("ffmpeg", {"-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
                             QString("anoisesrc=color=pink:amplitude=0.3:sample_rate=44100:seed=%1:duration=%2").arg(seed).arg(seconds), "-ac", "2", "-ar",
                             "44100", "-c:a", codec, path},
                  &out),
              0)
        << out.toStdString();
    return path;
  }

  // Noise of `seconds` from `seed`, encoded by lame.
  QString LameMp3(const QString& name, int seed, int seconds) {
    const QString source = Noise(name + "-source.wav", seed, seconds, "pcm_s16le");
    const QString mp3 = rig.Media(name);
    QByteArray out;
    EXPECT_EQ(RunProgram("lame", {"--quiet", "-b", "128", source, mp3}, &out), 0) << out.toStdString();
    return mp3;
  }

  void AddThroughMenu(const QStringList& files) {
    rig.audio->Show();
    rig.Dialogs().AnswerFile(files);
    rig.ChooseFromPopup(rig.audio->btnAdd, "Add Files");
    ASSERT_EQ(rig.Column(0), files);
  }

  VirtualDiscSummary Disc(const QString& image = "disc.img") {
    VirtualRecorderConfig config;
    config.image_path = rig.Media(image).toStdString();
    config.look_only = true;
    return VirtualRecorder::Open(config)->Summary();
  }

  // `reader` (cdparanoia, icedax) on the virtual disc, run in the media
  // folder.
  int ReadBack(const QString& reader, const QStringList& args, QByteArray* out) {
    const QString preload = QString(BurnerBinaryDir()) + "/bin/burner-preload.so";
    QString device;
    for (int n = 0; device.isEmpty(); ++n)
      if (!QFileInfo::exists(QString("/dev/sr%1").arg(n))) device = QString("/dev/sr%1").arg(n);
    QString command = "cd '" + rig.Media("") + "' && BURNER_PRELOAD_DEVICES=" + device + "=E LD_PRELOAD='" + preload +
                      "' timeout 300 " + reader + " " + (reader == "icedax" ? "-D " : "-d ") + device;
    for (const QString& a : args) command += " " + a;
    return RunProgram("sh", {"-c", command}, out);
  }
  bool CanReadBack(const QString& reader = "cdparanoia") const {
    return RunProgram("sh", {"-c", "command -v " + reader}) == 0;
  }

  bool Ended(int seconds) {
    return QTest::qWaitFor([&] { return !rig.burning->Running(); }, seconds * 1000);
  }

  AudioRig rig;
  std::unique_ptr<EnvOverride> drive_map_;
};

TEST_F(AudioEndToEnd, BurnsWavMp3AndWmaThatReadBackAsTheDecoderPlaysThem) {
  const QString wav = Noise("one.wav", 1, 20, "pcm_s16le");
  const QString mp3 = LameMp3("two.mp3", 2, 20);
  QByteArray out;
  const QString wma = Noise("three.wma", 3, 20, "wmav2");
  const QStringList tracks{wav, mp3, wma};
  AddThroughMenu(tracks);

  // The figures as the window shows them, sampled while the burn runs.
  QList<int> totals;
  const auto sample = [&] {
    const int p = rig.burning->pgbTotal->Position();
    if (totals.isEmpty() || totals.last() != p) totals << p;
  };
  QTimer sampler;
  QObject::connect(&sampler, &QTimer::timeout, sample);
  sampler.start(5);
  QTest::mouseClick(rig.audio->bBurn, Qt::LeftButton, {}, QPoint(5, 5));
  ASSERT_TRUE(rig.burning->isVisible());
  ASSERT_TRUE(Ended(240)) << rig.Log().toStdString();
  sampler.stop();
  sample();

  EXPECT_EQ(rig.burning->labStatus->Caption(), kDoneText) << rig.Log().toStdString();
  EXPECT_TRUE(rig.LogHas(" " + kDoneText));
  EXPECT_FALSE(rig.LogHas("abort")) << rig.Log().toStdString();
  for (int i = 0; i < 3; ++i)
    EXPECT_TRUE(rig.LogHas(QString(" Processing: %1  (Track %2)").arg(tracks[i]).arg(i + 1)));
  EXPECT_EQ(rig.burning->labTProgress->Caption(), "100%");
  EXPECT_EQ(rig.burning->labCProgress->Caption(), "100%");
  ASSERT_FALSE(totals.isEmpty());
  EXPECT_EQ(totals.last(), 100);
  EXPECT_TRUE(std::is_sorted(totals.begin(), totals.end())) << QString::number(totals.size()).toStdString();
  EXPECT_TRUE(std::any_of(totals.begin(), totals.end(), [](int p) { return p > 0 && p < 100; }))
      << "the total bar went from nothing to full";
  EXPECT_TRUE(rig.burning->btnEject->Enabled());
  EXPECT_FALSE(QFile::exists(rig.Exchange()));

  const VirtualDiscSummary disc = Disc();
  EXPECT_EQ(disc.status, "complete");
  ASSERT_EQ(disc.tracks.size(), 3u);
  for (const auto& track : disc.tracks) EXPECT_TRUE(track.audio);

  if (!CanReadBack()) GTEST_SKIP() << "cdparanoia is not installed or cannot be preloaded";
  ASSERT_EQ(ReadBack("cdparanoia", {"-Q"}, &out), 0) << out.toStdString();
  for (const char* line : {"  1. ", "  2. ", "  3. "}) EXPECT_TRUE(out.contains(line)) << out.toStdString();
  EXPECT_FALSE(out.contains("  4. "));
  ASSERT_EQ(ReadBack("cdparanoia", {"-q", "-r", "-B", "1-3"}, &out), 0) << out.toStdString();
  // Each track is FFmpeg's decoding of its file, sample for sample (the
  // process decodes with the same libraries), then silence: the padding to
  // a whole block and, before the next track, its pre-gap.
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(tracks[i].toStdString());
    QFile read(rig.Media(QString("track%1.cdda.raw").arg(i + 1, 2, 10, QChar('0'))));
    ASSERT_TRUE(read.open(QIODevice::ReadOnly));
    const QByteArray pcm = read.readAll();
    const QByteArray expected = DecoderOutput(tracks[i]);
    ASSERT_GE(expected.size(), 19 * kSecond);
    ASSERT_GE(pcm.size(), expected.size());
    EXPECT_EQ(pcm.size() % kBlock, 0);
    EXPECT_LT(pcm.size() - expected.size(), (i < 2 ? 151 : 1) * kBlock);
    EXPECT_TRUE(pcm.left(expected.size()) == expected);
    EXPECT_EQ(pcm.mid(expected.size()).count('\0'), pcm.size() - expected.size());
  }
  // icedax's disc summary asks the drive for more than the TOC (sub-channel
  // data, CD-Text, its own read commands) and takes what it cannot have.
  if (!CanReadBack("icedax")) GTEST_SKIP() << "icedax is not installed";
  ASSERT_EQ(ReadBack("icedax", {"-J", "-v", "all"}, &out), 0) << out.toStdString();
  EXPECT_TRUE(out.contains("total tracks:3")) << out.toStdString();
  EXPECT_TRUE(out.contains("      1- 3 ")) << out.toStdString();
}

// A disc just put in: drive E says it is ready to TEST UNIT READY, but
// answers READ DISC INFORMATION "becoming ready" for a while. The audio
// burning process waits for the drive, its window telling the wait as
// every window does, and burns the track once it has
// answered; a drive that never answers ends the burn in the words every
// window uses, the window saying the burn ended on an error (the user
// aborted nothing), and the disc stays blank. A drive that must take its
// disc in again is told so at once, without a wait.
TEST_F(AudioEndToEnd, ADriveBecomingReadyIsWaitedForAndOneNeverReadyIsToldSo) {
  const QString wav = Noise("short.wav", 5, 6, "pcm_s16le");
  const QString not_ready_yet =
      "Error: Drive E: is not ready yet: it answers \"NOT READY (LOGICAL UNIT IS IN PROCESS OF BECOMING "
      "READY)\". A drive takes some seconds to take in a disc just put in. Please try again in a few "
      "seconds.";
  const struct Case {
    const char* name;
    VirtualFault fault;
    // The status the burn ends on; none: the burn is done.
    QString words;
    // The wait is told.
    bool waits;
  } cases[] = {
      {"becoming-ready", burntest::BecomingReady(0x51, 4), {}, true},
      {"never-ready", burntest::BecomingReady(0x51, -1), not_ready_yet, true},
      // NOT READY that never passes by itself is not waited for.
      {"must-take-the-disc-in-again", burntest::SenseAnswer(0x00, 0x02, 0x04, 0x02, -1),
       "Error: Drive E: is not ready: it answers \"NOT READY (LOGICAL UNIT NOT READY, INITIALIZING CMD. "
       "REQUIRED)\", which does not pass by itself. Please open its tray, close it again, and try again.",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString image = QString("disc-%1.img").arg(c.name);
    rig.Write(rig.Media("DriveMap.ini"), ("[E]\nImage=" + image + "\nMedium=cd-r\n").toUtf8());
    {
      // The drive takes its faults from its state file when it is opened.
      VirtualRecorderConfig config;
      config.image_path = rig.Media(image).toStdString();
      config.initial_medium = VirtualMedium::CdR;
      auto drive = VirtualRecorder::Open(config);
      drive->AddFault(c.fault);
    }
    rig.audio->clbox->Items()->Clear();
    AddThroughMenu({wav});
    QTest::mouseClick(rig.audio->bBurn, Qt::LeftButton, {}, QPoint(5, 5));
    ASSERT_TRUE(Ended(240)) << rig.Log().toStdString();
    EXPECT_FALSE(rig.LogHas("Burning is abort.")) << rig.Log().toStdString();
    // The wait is told once, as every window tells it.
    EXPECT_EQ(
        rig.Log().count(" Waiting at most 30 s for drive E: to become ready (it answers \"NOT READY (LOGICAL "
                        "UNIT IS IN PROCESS OF BECOMING READY)\"). Abort stops the wait; nothing is written "
                        "meanwhile."),
        c.waits ? 1 : 0)
        << rig.Log().toStdString();
    EXPECT_EQ(rig.Log().contains("Waiting at most"), c.waits) << rig.Log().toStdString();
    const VirtualDiscSummary disc = Disc(image);
    if (c.words.isEmpty()) {
      EXPECT_EQ(rig.burning->labStatus->Caption().toStdString(), kDoneText.toStdString())
          << rig.Log().toStdString();
      EXPECT_TRUE(rig.LogHas(" " + kDoneText)) << rig.Log().toStdString();
      EXPECT_EQ(disc.status, "complete");
      ASSERT_EQ(disc.tracks.size(), 1u);
      EXPECT_TRUE(disc.tracks[0].audio);
      EXPECT_EQ(disc.tracks[0].size, TAudioWriter::TrackBlocks(DecoderOutput(wav).size()));
    } else {
      const QString& words = c.words;
      EXPECT_EQ(rig.burning->labStatus->Caption().toStdString(), words.toStdString())
          << rig.Log().toStdString();
      QStringList lines = rig.Log().trimmed().split('\n');
      for (QString& line : lines) line = line.trimmed();
      ASSERT_GE(lines.size(), 2);
      EXPECT_TRUE(lines[lines.size() - 2].endsWith(" " + words)) << rig.Log().toStdString();
      EXPECT_TRUE(lines.last().endsWith(" Write/Burn Audio CD Process done with error."))
          << rig.Log().toStdString();
      EXPECT_EQ(disc.status, "blank");
      EXPECT_TRUE(disc.tracks.empty());
    }
    QTest::mouseClick(rig.burning->btnEject, Qt::LeftButton, {}, QPoint(5, 5));
    rig.dialogs.rig.form->qcdb().LoadMedium();
  }
}

TEST_F(AudioEndToEnd, AbortAndAKilledProcessEndTheRunAndLeaveTheDiscReadable) {
  const QString long_wav = Noise("long.wav", 4, 180, "pcm_s16le");
  struct Case {
    const char* name;
    bool kill;
  } const cases[] = {{"abort", false}, {"kill", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString image = QString("disc-%1.img").arg(c.name);
    rig.Write(rig.Media("DriveMap.ini"), ("[E]\nImage=" + image + "\nMedium=cd-r\n").toUtf8());
    rig.audio->clbox->Items()->Clear();
    AddThroughMenu({long_wav});
    QTest::mouseClick(rig.audio->bBurn, Qt::LeftButton, {}, QPoint(5, 5));
    QProcess* process = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
          const QList<QProcess*> children = rig.burning->findChildren<QProcess*>();
          if (children.size() == 1 && children[0]->processId() > 0) process = children[0];
          return process != nullptr;
        },
        120000))
        << rig.Log().toStdString();
    const auto child = static_cast<pid_t>(process->processId());
    // Eight seconds on the disc, then the process waits for the test.
    EXPECT_TRUE(held_process::WaitForSize(rig.Media(image + ".audio").toStdString(), 8 * kSecond));
    ASSERT_TRUE(held_process::HoldStill(child, rig.Exchange().toStdString()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return rig.LogHas("Burning track 1 of 1."); }, 120000))
        << rig.Log().toStdString();
    ASSERT_TRUE(rig.burning->Running());
    if (c.kill) {
      ASSERT_EQ(::kill(child, SIGKILL), 0);
      ASSERT_TRUE(Ended(5)) << rig.Log().toStdString();
      EXPECT_TRUE(rig.LogHas(" The audio burning process crashed before the burn was finished."))
          << rig.Log().toStdString();
      EXPECT_EQ(rig.burning->labStatus->Caption(),
                "The audio burning process crashed before the burn was finished.");
    } else {
      QTest::mouseClick(rig.burning->btnAbort, Qt::LeftButton, {}, QPoint(5, 5));
      EXPECT_TRUE(rig.LogHas(" Aborting. Please wait."));
      ::kill(child, SIGCONT);
      ASSERT_TRUE(Ended(60)) << rig.Log().toStdString();
      EXPECT_EQ(rig.burning->labStatus->Caption(), "Burning is abort.");
    }
    // A killed process says nothing more; an aborted one says what the disc
    // holds (below, the disc shows the same).
    QStringList lines = rig.Log().trimmed().split('\n');
    for (QString& line : lines) line = line.trimmed();
    const qsizetype abort_line = lines.size() - (c.kill ? 1 : 2);
    ASSERT_GE(abort_line, 0);
    EXPECT_TRUE(lines[abort_line].endsWith(" Burning is abort.")) << rig.Log().toStdString();
    EXPECT_FALSE(rig.LogHas(kDoneText));
    EXPECT_FALSE(rig.burning->btnAbort->Visible());
    EXPECT_TRUE(rig.burning->btnEject->Enabled());
    EXPECT_FALSE(QFile::exists(rig.Exchange()));
    QTest::mouseClick(rig.burning->btnEject, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_FALSE(rig.burning->isVisible());
    // However the process ended, the program has its drive back: the eject
    // that ends a run (the default) went through.
    TQCDBurner& r = rig.dialogs.rig.form->qcdb();
    EXPECT_TRUE(r.TrayOpen()) << r.LastError();
    EXPECT_TRUE(r.LoadMedium()) << r.LastError();
    if (c.kill) continue;

    // The abort closed what was written: one short audio track on a
    // closed disc, which cdparanoia lists.
    const VirtualDiscSummary disc = Disc(image);
    EXPECT_EQ(disc.status, "complete");
    ASSERT_EQ(disc.tracks.size(), 1u);
    EXPECT_TRUE(disc.tracks[0].audio);
    EXPECT_LT(disc.tracks[0].size, 180u * 75);
    const unsigned seconds = disc.tracks[0].size / 75;
    EXPECT_TRUE(lines.back().endsWith(QString(" The disc holds track 1 cut at %1:%2 of 3:00; the disc is closed.")
                                          .arg(seconds / 60)
                                          .arg(seconds % 60, 2, 10, QChar('0'))))
        << rig.Log().toStdString();
    if (!CanReadBack()) continue;
    QByteArray out;
    ASSERT_EQ(ReadBack("cdparanoia", {"-Q"}, &out), 0) << out.toStdString();
    EXPECT_TRUE(out.contains("  1. ")) << out.toStdString();
    EXPECT_FALSE(out.contains("  2. ")) << out.toStdString();
  }
}

// The program holds its own drive: the recorder made when the drive list
// was filled locks the drive's files. The burn borrows that very drive and
// the program has it back afterwards, whether the burn worked or not.
TEST_F(AudioEndToEnd, TheProgramLendsTheDriveItHoldsForTheBurnAndTakesItBack) {
  const std::string held = rig.dialogs.rig.machine.files / "E.img";
  rig.Write(rig.Media("DriveMap.ini"), ("[E]\nImage=" + held + "\nMedium=cd-r\n").c_str());
  const auto another_program_can_open = [&] {
    VirtualRecorderConfig config;
    config.image_path = held;
    try {
      VirtualRecorder::Open(config);
      return true;
    } catch (const Exception&) {
      return false;
    }
  };
  ASSERT_FALSE(another_program_can_open()) << "the program holds its drive before the burn";

  const QString wav = Noise("one.wav", 5, 6, "pcm_s16le");
  const QString mp3 = LameMp3("two.mp3", 6, 6);
  const QString flac = Noise("three.flac", 7, 6, "flac");
  AddThroughMenu({wav, mp3, flac});
  QTest::mouseClick(rig.audio->bBurn, Qt::LeftButton, {}, QPoint(5, 5));
  ASSERT_TRUE(Ended(240)) << rig.Log().toStdString();
  EXPECT_EQ(rig.burning->labStatus->Caption(), kDoneText) << rig.Log().toStdString();
  EXPECT_FALSE(rig.LogHas("cannot be reached")) << rig.Log().toStdString();

  // Back with the program, which ejected the disc at the end as its
  // options say, and holds the drive again.
  TQCDBurner& r = rig.dialogs.rig.form->qcdb();
  ASSERT_TRUE(QTest::qWaitFor([&] { return r.TrayOpen(); }, 20000)) << r.LastError();
  EXPECT_FALSE(another_program_can_open());
  const VirtualDiscSummary disc = rig.dialogs.rig.recorders.at('E')->Summary();
  EXPECT_EQ(disc.status, "complete");
  ASSERT_EQ(disc.tracks.size(), 3u);
  for (const auto& track : disc.tracks) EXPECT_TRUE(track.audio);

  // A burn that fails gives the drive back as well.
  QTest::mouseClick(rig.burning->btnEject, Qt::LeftButton, {}, QPoint(5, 5));
  ASSERT_FALSE(rig.burning->isVisible());
  rig.dialogs.rig.recorders.at('E')->InsertBlank(VirtualMedium::CdR);
  rig.Write(rig.Media("notes.mp3"), "these are not audio frames\n");
  rig.audio->clbox->Items()->Clear();
  AddThroughMenu({rig.Media("notes.mp3")});
  QTest::mouseClick(rig.audio->bBurn, Qt::LeftButton, {}, QPoint(5, 5));
  ASSERT_TRUE(Ended(60)) << rig.Log().toStdString();
  EXPECT_TRUE(rig.burning->labStatus->Caption().startsWith("Error: track 1")) << rig.Log().toStdString();
  EXPECT_TRUE(QTest::qWaitFor([&] { return r.TrayOpen(); }, 20000)) << r.LastError();
  EXPECT_FALSE(another_program_can_open());
}

}  // namespace
}  // namespace apptest
