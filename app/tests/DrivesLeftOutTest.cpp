// What the start says of the drives it leaves out of its drive lists: each
// drive whose probe failed is named once on stderr with the probe's reason;
// the drives another program holds are said in a box as well.

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QProcess>
#include <QTemporaryDir>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/AudioBurning.h"
#include "app/DiscCheck.h"
#include "app/tests/EnvOverride.h"
#include "app/tests/WindowRig.h"
#include "platform/core/AudioExchange.h"
#include "platform/gui/testmain/Patience.h"

namespace {

using apptest::WindowRig;

// The lines of `text` that name a drive ("burner: X: ..."), in their order.
std::vector<std::string> DriveLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (line.size() > 10 && line.compare(0, 8, "burner: ") == 0 && line[9] == ':') lines.push_back(line);
  return lines;
}

// The letters of the drives in the main window's drive list.
std::string ListedLetters(TForm1& form) {
  std::string letters;
  for (int i = 0; i < form.cbDrives->Items()->Count(); ++i) {
    const QString id = form.cbDrives->Items()->Strings(i);
    letters += id.at(id.indexOf(',') + 1).toLatin1();
  }
  return letters;
}

// One machine holds a drive of each kind the probe fails on, beside one that
// answers: a real drive the user may not open, recorders whose state file is
// corrupt or whose interrupted change of disc cannot be finished, and one
// another program holds.
TEST(DrivesLeftOut, EachIsNamedOnceWithItsReason) {
  std::unique_ptr<VirtualRecorder> holder;  // the other program's hold on G
  std::string files, root;
  const auto lay_out = [&](WindowRig& r) {
    files = r.machine.files.path();
    root = r.machine.machine.dir.path();
    r.machine.machine.AddDrive(0, "0:0:0:0", true);
    r.machine.kernel.open_errors = {{O_RDWR, EACCES}, {O_RDONLY, EACCES}};
    r.machine.files.Write("F.img.state", "version = 2\n");
    const std::string other = files + "/other.txt";  // no file of H's
    r.machine.files.Write("H.img.state.journal", "burner commit journal 2\nremove " +
                                                     std::to_string(other.size()) + ":" + other + "\nend\n");
    VirtualRecorderConfig config;
    config.image_path = files + "/G.img";
    holder = VirtualRecorder::Open(config);
    r.dialogs.AnswerMessage(mrOk);
  };
  testing::internal::CaptureStderr();
  WindowRig rig({{'E', VirtualMedium::CdR},
                 {'F', VirtualMedium::CdR},
                 {'G', VirtualMedium::CdR},
                 {'H', VirtualMedium::CdR}},
                lay_out);
  const std::string said = testing::internal::GetCapturedStderr();

  const std::string left_out = "; the drive is left out of the drive lists";
  const struct {
    const char* kind;
    std::string line;
  } rows[] = {
      {"a device the user may not open",
       "burner: D: " + root + "/dev/sr0 cannot be opened: Permission denied" + left_out},
      {"a corrupt state file",
       "burner: F: Invalid virtual recorder state \"" + files +
           "/F.img.state\", line 1: version 2 is not supported (this program reads version 1)" + left_out},
      {"another program holds it (said as before)",
       "burner: G: The virtual recorder \"" + files +
           "/G.img.state\" is in use by another program (process " + std::to_string(::getpid()) +
           ", another copy of this one)"},
      {"an interrupted change of disc that cannot be finished",
       "burner: H: The virtual drive \"" + files +
           "/H.img.state\" was left half changed by a change of disc that was interrupted, and the change "
           "cannot be finished: The commit journal \"" + files + "/H.img.state.journal\" names \"" + files +
           "/other.txt\", which is none of the files it may remove. Remove \"" + files +
           "/H.img.state.journal\" and put a disc in again (vdrive insert or import)" + left_out},
  };
  const std::vector<std::string> lines = DriveLines(said);
  ASSERT_EQ(lines.size(), std::size(rows)) << said;
  for (std::size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i], rows[i].line) << rows[i].kind;

  EXPECT_EQ(ListedLetters(*rig.form), "E");
  // The drives left out for their files keep the files they had: the
  // program made none, no lock file either.
  for (const auto& [letter, kept] : {std::pair{'F', "F.img.state"}, std::pair{'H', "H.img.state.journal"}}) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(files)) {
      const std::string name = entry.path().filename().string();
      if (name.starts_with(std::string(1, letter) + ".")) names.push_back(name);
    }
    EXPECT_EQ(names, std::vector<std::string>{kept}) << letter;
  }
  // One box, for the drive in use alone, in its words.
  const auto& calls = rig.dialogs.Calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].message.text.toStdString(),
            "These drives are in use and are left out of the drive lists:\n\n" + rows[2].line.substr(8) +
                "\n\nClose the program that holds them, then start this one again to use them.");
}

// The probe's reason for a drive another program holds, read for the audio
// burning process of an earlier run of this program: only that process as
// the lock's holder makes the drive one still writing an audio CD.
TEST(DrivesLeftOut, OnlyTheAudioProcessAsTheHolderMakesADriveStillWritingAnAudioCd) {
  const std::string held =
      "G: The virtual recorder \"/d/G.img.state\" is in use by another program (process 4711";
  const QString left_out =
      "). The drive is left out of the drive lists until that burn has ended: the process finishes the disc "
      "and "
      "ends by itself. Start this program again then to use the drive.";
  const struct {
    std::string error;
    int track, tracks;
    QString words;  // empty: not the audio process
  } rows[] = {
      {held + ", burner-encode)", -1, 0,
       "Drive G: is still writing an audio CD for an earlier run of this program (its audio burning process "
       "burner-encode, process 4711" +
           left_out},
      {held + ", burner-encode)", 1, 3,
       "Drive G: is still writing an audio CD for an earlier run of this program (its audio burning process "
       "burner-encode, process 4711, at track 2 of 3" +
           left_out},
      {held + ", burner-encode)", 3, 3,
       "Drive G: is still writing an audio CD for an earlier run of this program (its audio burning process "
       "burner-encode, process 4711" +
           left_out},
      {held + ", another copy of this one)", 1, 3, {}},
      {held + ", burner-encoder)", -1, 0, {}},
      {held + ")", -1, 0, {}},
      {"G: /dev/sr0 cannot be opened: Permission denied (process 4711, burner-encode)", -1, 0, {}},
      {"", -1, 0, {}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.error);
    EXPECT_EQ(AudioBurnLeftRunningText(row.error, row.track, row.tracks).toStdString(),
              row.words.toStdString());
  }
}

// A start while the audio burning process of an earlier run still writes
// to drive G (the program was ended, the process was not): the start says
// so in words, with the track the exchange file names, and asks nobody to
// close that process; a drive another copy holds is said as before.
TEST(DrivesLeftOut, ADriveTheAudioProcessOfAnEarlierRunHoldsIsSaidToBeStillWriting) {
  std::unique_ptr<VirtualRecorder> other_copy;  // another copy's hold on F
  QProcess audio_process;                       // the earlier run's hold on G
  const QTemporaryDir exchange_dir;
  const apptest::EnvOverride exchange_env("BURNER_EXCHANGE_FILE",
                                          (exchange_dir.path() + "/Task.ini").toUtf8());
  std::string files;
  const auto lay_out = [&](WindowRig& r) {
    files = r.machine.files.path();
    VirtualRecorderConfig config;
    config.image_path = files + "/F.img";
    other_copy = VirtualRecorder::Open(config);
    // A process named as the audio burning process holds G's lock, and its
    // id is in the lock file, as the recorder it opened left it.
    // (A shell takes the lock and becomes a program of that name, which
    // keeps it: one process, that the test ends.)
    const QString holder = QString::fromStdString(files) + "/" + kAudioProcessName;
    ASSERT_TRUE(QFile::copy("/usr/bin/sleep", holder));
    const QString lock = QString::fromStdString(files) + "/G.img.state.lock";
    std::ofstream(lock.toStdString()).flush();
    audio_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    audio_process.start("bash", {"-c", "exec 9<\"$1\" && flock 9 && exec \"$2\" 600", "-", lock, holder});
    ASSERT_TRUE(audio_process.waitForStarted());
    // Written in place: the lock goes with the file the process opened.
    std::ofstream(lock.toStdString()) << audio_process.processId() << "\n";
    const std::string comm = "/proc/" + std::to_string(audio_process.processId()) + "/comm";
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
          std::string name;
          std::getline(std::ifstream(comm), name);
          return name == kAudioProcessName;
        },
        kPatienceMs));
    audio_exchange::Job job;
    job.Tracks = QStringList{"/music/a.wav", "/music/b.wav", "/music/c.wav"};
    job.Drive = "0:0:2,G: VIRTUAL RECORDER";
    ASSERT_TRUE(audio_exchange::WriteJob(audio_exchange::ExchangeFilePath(), job, true, nullptr));
    audio_exchange::Status status;
    status.Track = 1;
    status.Progress = 40;
    status.Text = "Writing";
    ASSERT_TRUE(audio_exchange::WriteStatus(audio_exchange::ExchangeFilePath(), status));
    r.dialogs.AnswerMessage(mrOk);
  };
  testing::internal::CaptureStderr();
  WindowRig rig({{'E', VirtualMedium::CdR}, {'F', VirtualMedium::CdR}, {'G', VirtualMedium::CdR}}, lay_out);
  const std::string said = testing::internal::GetCapturedStderr();
  const std::shared_ptr<void> stop(nullptr, [&](void*) {
    audio_process.kill();
    audio_process.waitForFinished();
  });
  ASSERT_EQ(audio_process.state(), QProcess::Running);

  const std::string writing =
      "Drive G: is still writing an audio CD for an earlier run of this program (its audio burning process "
      "burner-encode, process " +
      std::to_string(audio_process.processId()) +
      ", at track 2 of 3). The drive is left out of the drive lists until that burn has ended: the process "
      "finishes the disc and ends by itself. Start this program again then to use the drive.";
  EXPECT_NE(said.find("burner: " + writing + "\n"), std::string::npos) << said;
  EXPECT_EQ(ListedLetters(*rig.form), "E");
  const auto& calls = rig.dialogs.Calls();
  ASSERT_EQ(calls.size(), 1u);
  const std::string box = calls[0].message.text.toStdString();
  EXPECT_EQ(box,
            writing +
                "\n\nThese drives are in use and are left out of the drive lists:\n\nF: The virtual "
                "recorder \"" +
                files + "/F.img.state\" is in use by another program (process " + std::to_string(::getpid()) +
                ", another copy of this one)\n\nClose the program that holds them, then start this one again "
                "to use them.");
  // Nobody is asked to close the process that writes the audio CD.
  EXPECT_EQ(box.find("burner-encode)"), std::string::npos) << box;
}

}  // namespace
