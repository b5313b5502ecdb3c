// burner-encode as the audio window runs it: a child process with the access
// code, a job in the exchange file, a virtual CD-R named in the drive map,
// tracks made by ffmpeg at test time; cdparanoia reads the disc back through
// the preload library.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/core/AudioExchange.h"
#include "platform/core/tests/HeldProcess.h"
#include "platform/devices/VirtualRecorder.h"
#include "TestPaths.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr char kAccessCode[] = "pq3vtz#rw%M7@jcx5hb#";
constexpr std::size_t kBlock = 2352;

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

int Shell(const std::string& command, std::string* output = nullptr) {
  FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return -1;
  std::string text;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) text.append(buffer, n);
  const int status = ::pclose(pipe);
  if (output != nullptr) *output = text;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string Q(const std::string& text) { return "'" + text + "'"; }

class EncodeProcess : public ::testing::Test {
 protected:
  void SetUp() override {
    if (Shell("command -v ffmpeg") != 0) GTEST_SKIP() << "ffmpeg is not installed";
    const char* bin = std::getenv("BURNER_BIN_DIR");
    encode_ = (bin != nullptr ? std::string(bin) : std::string(BurnerBinaryDir()) + "/bin") + "/burner-encode";
    ASSERT_TRUE(fs::exists(encode_)) << encode_;
    std::string pattern = (fs::temp_directory_path() / "encode-test-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    fs::create_directory(dir_ / "run");
    fs::permissions(dir_ / "run", fs::perms::owner_all);
    // The child inherits these: its exchange file and its drives are the test's.
    ::setenv("XDG_RUNTIME_DIR", (dir_ / "run").c_str(), 1);
    ::setenv("BURNER_DRIVE_MAP", (dir_ / "DriveMap.ini").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (dir_ / "data").c_str(), 1);
    std::ofstream(dir_ / "DriveMap.ini") << "[E]\nImage=e.img\nMedium=cd-r\n";
    exchange_ = audio_exchange::ExchangeFilePath();
    ASSERT_TRUE(exchange_.startsWith(QString::fromStdString((dir_ / "run").string())));
  }
  void TearDown() override {
    std::error_code ignored;
    if (!dir_.empty()) fs::remove_all(dir_, ignored);
  }

  // A file made by ffmpeg from a test source ("sine=frequency=440:duration=3").
  std::string Make(const std::string& name, const std::string& source, const std::string& options) {
    const std::string path = (dir_ / name).string();
    std::string out;
    EXPECT_EQ(Shell("ffmpeg -nostdin -v error -f lavfi -i " + Q(source) + " " + options + " -y " + Q(path), &out), 0)
        << out;
    return path;
  }

  void WriteJob(const QStringList& tracks, const QString& drive = "E:") {
    QString error;
    ASSERT_TRUE(audio_exchange::WriteJob(exchange_, {tracks, drive}, true, &error)) << error.toStdString();
  }

  // The exit status; a run past `seconds` is ended (status 124).
  int RunEncode(const std::vector<std::string>& args, int seconds = 300) {
    std::string command = Q(encode_);
    for (const std::string& arg : args) command += " " + Q(arg);
    std::string out;
    const int status =
        Shell("cd " + Q(dir_.string()) + " && timeout " + std::to_string(seconds) + " " + command, &out);
    output_ = out;
    return status;
  }

  VirtualDiscSummary Disc() {
    VirtualRecorderConfig config;
    config.image_path = (dir_ / "e.img").string();
    config.look_only = true;
    return VirtualRecorder::Open(config)->Summary();
  }

  // cdparanoia's reading of tracks `span` ("1-3") into trackNN.cdda.raw, as raw PCM.
  void Paranoia(const std::string& arguments, std::string* out) {
    const std::string preload = std::string(BurnerBinaryDir()) + "/bin/burner-preload.so";
    ASSERT_TRUE(fs::exists(preload));
    std::string device;
    for (int n = 0; device.empty(); ++n) {
      if (!fs::exists("/dev/sr" + std::to_string(n))) device = "/dev/sr" + std::to_string(n);
    }
    ASSERT_EQ(Shell("cd " + Q(dir_.string()) + " && BURNER_PRELOAD_DEVICES=" + device + "=E LD_PRELOAD=" + Q(preload) +
                        " timeout 300 cdparanoia -d " + device + " " + arguments,
                    out),
              0)
        << *out;
  }

  bool CanReadBack() const { return Shell("command -v cdparanoia") == 0; }

  fs::path dir_;
  std::string encode_;
  QString exchange_;
  std::string output_;
};

TEST_F(EncodeProcess, AnyOtherArgumentsLeaveTheExchangeFileAlone) {
  const std::string wav = Make("a.wav", "sine=duration=1", "-ac 2 -ar 44100");
  WriteJob({QString::fromStdString(wav)});
  const std::string before = ReadAll(exchange_.toStdString());
  // A bad command line exits 2, a call for help 0 with the usage.
  const struct {
    std::vector<std::string> args;
    int status;
  } calls[] = {{{}, 2},
               {{"pq3vtz#rw%M7@jcx5hb"}, 2},
               {{std::string(kAccessCode) + " "}, 2},
               {{kAccessCode, kAccessCode}, 2},
               {{"-v"}, 2},
               {{"--help"}, 0},
               {{"-h"}, 0}};
  for (const auto& call : calls) {
    EXPECT_EQ(RunEncode(call.args), call.status) << output_;
    EXPECT_NE(output_.find("usage: burner-encode"), std::string::npos) << output_;
    EXPECT_EQ(ReadAll(exchange_.toStdString()), before);
  }
  EXPECT_FALSE(fs::exists(dir_ / "e.img"));
}

TEST_F(EncodeProcess, BurnsEveryTrackAndReportsDone) {
  // CD audio as it is, mono 48 kHz FLAC and an MP3: each becomes 44.1 kHz stereo.
  const std::string wav = Make("a.wav", "sine=frequency=440:duration=3", "-ac 2 -ar 44100 -c:a pcm_s16le");
  const std::string flac = Make("b.flac", "sine=frequency=1000:duration=5", "-ac 1 -ar 48000");
  const std::string mp3 = Make("c.mp3", "sine=frequency=300:duration=6", "-ac 2 -ar 44100 -b:a 128k");
  WriteJob({QString::fromStdString(wav), QString::fromStdString(flac), QString::fromStdString(mp3)});
  ASSERT_EQ(RunEncode({kAccessCode}), 0) << output_;

  const audio_exchange::Status status = audio_exchange::ReadStatus(exchange_);
  EXPECT_EQ(status.Text.toStdString(), "Write/Burn Audio CD Process done.");
  EXPECT_EQ(status.Track, 2);
  EXPECT_EQ(status.Progress, 100);
  const VirtualDiscSummary disc = Disc();
  EXPECT_EQ(disc.status, "complete");
  ASSERT_EQ(disc.tracks.size(), 3u);
  // Three seconds are padded to the four a track needs; five and six
  // seconds take their length (mp3 frames may add a few milliseconds).
  EXPECT_EQ(disc.tracks[0].size, 300u);
  EXPECT_EQ(disc.tracks[1].size, 375u);
  EXPECT_NEAR(disc.tracks[2].size, 450.0, 5.0);
  for (const auto& track : disc.tracks) EXPECT_TRUE(track.audio);

  if (!CanReadBack()) GTEST_SKIP() << "cdparanoia is not installed or cannot be preloaded";
  std::string out;
  Paranoia("-q -r -B 1-3", &out);
  // Track 1 comes back sample for sample, then silence (padding and track 2's pre-gap).
  std::string expected;
  ASSERT_EQ(Shell("ffmpeg -nostdin -v error -i " + Q(wav) + " -f s16le -", &expected), 0);
  const std::string first = ReadAll(dir_ / "track01.cdda.raw");
  ASSERT_EQ(first.size(), (300 + 150) * kBlock);
  EXPECT_EQ(first.substr(0, expected.size()), expected);
  EXPECT_EQ(first.find_first_not_of('\0', expected.size()), std::string::npos);
  // The resampled tone is there and loud, not silence.
  const std::string second = ReadAll(dir_ / "track02.cdda.raw");
  ASSERT_EQ(second.size(), (375 + 150) * kBlock);
  int peak = 0;
  for (std::size_t i = 0; i + 1 < 375 * kBlock; i += 2) {
    peak = std::max(peak, std::abs(static_cast<std::int16_t>((static_cast<unsigned char>(second[i + 1]) << 8) |
                                                            static_cast<unsigned char>(second[i]))));
  }
  EXPECT_GT(peak, 2000);  // the tone at its level (-3 dB from mono), not silence
}

// A track whose file name holds a byte that is not UTF-8 is opened by the
// bytes the exchange file holds.
TEST_F(EncodeProcess, ATrackNameThatIsNotUtf8IsOpenedAsItIs) {
  const std::string wav = Make("a.wav", "sine=duration=1", "-ac 2 -ar 44100");
  const fs::path latin1 = dir_ / "caf\xe9.wav";  // "café" in Latin-1
  fs::rename(wav, latin1);
  std::ofstream(exchange_.toStdString(), std::ios::binary)
      << "[Count]\nValue=1\n[0]\nName=" << latin1.string() << "\n[Drive]\nValue=E:\n";
  ASSERT_EQ(RunEncode({kAccessCode}, 120), 0) << output_ << audio_exchange::ReadStatus(exchange_).Text.toStdString();
  EXPECT_EQ(audio_exchange::ReadStatus(exchange_).Text, "Write/Burn Audio CD Process done.");
  EXPECT_EQ(Disc().tracks.size(), 1u);
}

TEST_F(EncodeProcess, FailuresEndWithAnErrorStatusAndNoDiscTouched) {
  const std::string wav = Make("a.wav", "sine=duration=1", "-ac 2 -ar 44100");
  std::ofstream(dir_ / "notes.mp3") << "these are not audio frames\n";
  struct Case {
    QStringList tracks;
    QString drive;
    std::string text;
  } cases[] = {
      {{QString::fromStdString(wav), QString::fromStdString((dir_ / "notes.mp3").string())}, "E:",
       "Error: track 2 (" + (dir_ / "notes.mp3").string() + ") cannot be decoded: it is not in an audio format"},
      {{QString::fromStdString((dir_ / "gone.wav").string())}, "E:",
       "Error: track 1 (" + (dir_ / "gone.wav").string() + ") cannot be decoded: No such file or directory."},
      // A user's path is given as it is, whatever words it holds.
      {{QString::fromStdString((dir_ / "music/missing.wav").string())}, "E:",
       "Error: track 1 (" + (dir_ / "music/missing.wav").string() + ") cannot be decoded: No such file or directory."},
      {{QString::fromStdString(wav)}, "Q:", "Error: the drive \"Q:\" is not on this machine."},
      // Only regular files are tracks: a FIFO would hold the process in
      // its open for ever, a device might never end.
      {{QString::fromStdString(wav), QString::fromStdString((dir_ / "pipe.wav").string())}, "E:",
       "Error: track 2 (" + (dir_ / "pipe.wav").string() + ") cannot be decoded: Is a FIFO, not a regular file."},
      {{"/dev/zero"}, "E:", "Error: track 1 (/dev/zero) cannot be decoded: Is a device, not a regular file."},
      {{QString::fromStdString(dir_.string())}, "E:",
       "Error: track 1 (" + dir_.string() + ") cannot be decoded: Is a directory."},
  };
  ASSERT_EQ(::mkfifo((dir_ / "pipe.wav").c_str(), 0600), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    WriteJob(c.tracks, c.drive);
    EXPECT_EQ(RunEncode({kAccessCode}, 60), 1) << output_;
    const audio_exchange::Status status = audio_exchange::ReadStatus(exchange_);
    EXPECT_TRUE(status.Text.startsWith(QString::fromStdString(c.text))) << status.Text.toStdString();
    EXPECT_EQ(status.Kind, audio_exchange::StatusKind::Error);
    EXPECT_NE(output_.find(c.text.substr(7)), std::string::npos) << output_;
    EXPECT_FALSE(fs::exists(dir_ / "e.img.audio"));
  }
}

// The program's own stderr may be a pipe whose reader has gone (a terminal
// closed, a logger ended); the process inherits it. Its error line then
// fails to be written, and its exit status still says what happened.
TEST_F(EncodeProcess, AFailureEndsWithItsStatusAlsoWithNobodyReadingItsStderr) {
  WriteJob({QString::fromStdString((dir_ / "gone.wav").string())});
  int pipe_ends[2];
  ASSERT_EQ(::pipe(pipe_ends), 0);
  ::close(pipe_ends[0]);
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_adddup2(&files, pipe_ends[1], STDERR_FILENO);
  posix_spawn_file_actions_addclose(&files, pipe_ends[1]);
  // As the program starts it: SIGPIPE at its default, which ends a writer.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t default_signals;
  sigemptyset(&default_signals);
  sigaddset(&default_signals, SIGPIPE);
  posix_spawnattr_setsigdefault(&attributes, &default_signals);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
  pid_t child = 0;
  char* argv[] = {encode_.data(), const_cast<char*>(kAccessCode), nullptr};
  const int spawned = ::posix_spawn(&child, encode_.c_str(), &files, &attributes, argv, environ);
  posix_spawn_file_actions_destroy(&files);
  posix_spawnattr_destroy(&attributes);
  ::close(pipe_ends[1]);
  ASSERT_EQ(spawned, 0);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_EQ(audio_exchange::ReadStatus(exchange_).Kind, audio_exchange::StatusKind::Error);
}

TEST_F(EncodeProcess, AbortOrderStopsMidTrackAndLeavesAReadableDisc) {
  // Ten minutes of tone. The test holds the process still (SIGSTOP) once a
  // few seconds are on the disc, gives the order and lets it go on, so the
  // order always arrives in the middle of the track.
  const std::string mp3 = Make("long.mp3", "sine=frequency=500:duration=600", "-ac 2 -ar 44100 -b:a 64k");
  WriteJob({QString::fromStdString(mp3)});

  pid_t child = 0;
  char* argv[] = {encode_.data(), const_cast<char*>(kAccessCode), nullptr};
  ASSERT_EQ(::posix_spawn(&child, encode_.c_str(), nullptr, nullptr, argv, environ), 0);
  // The disc's audio image shows how far the burn has come.
  EXPECT_TRUE(held_process::WaitForSize((dir_ / "e.img.audio").string(), 5 * 176400));
  ASSERT_TRUE(held_process::HoldStill(child, exchange_.toStdString()));
  EXPECT_EQ(audio_exchange::ReadStatus(exchange_).Text.toStdString(), "Burning track 1 of 1.");
  EXPECT_TRUE(audio_exchange::WriteOrder(exchange_, "Abort"));
  ::kill(child, SIGCONT);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 3);
  const audio_exchange::Status end = audio_exchange::ReadStatus(exchange_);
  EXPECT_EQ(end.Text.toStdString(), "Burning is abort.");

  // One closed track, less than the whole ten minutes, on a closed disc,
  // and the status says so with the length the disc holds.
  const VirtualDiscSummary disc = Disc();
  EXPECT_EQ(disc.status, "complete");
  ASSERT_EQ(disc.tracks.size(), 1u);
  EXPECT_GE(disc.tracks[0].size, 300u);
  EXPECT_LT(disc.tracks[0].size, 600u * 75);
  const unsigned seconds = static_cast<unsigned>(disc.tracks[0].size / 75);
  char cut[16];
  std::snprintf(cut, sizeof cut, "%u:%02u", seconds / 60, seconds % 60);
  EXPECT_EQ(end.Disc.toStdString(),
            std::string("The disc holds track 1 cut at ") + cut + " of 10:00; the disc is closed.");
  if (!CanReadBack()) GTEST_SKIP() << "cdparanoia is not installed or cannot be preloaded";
  std::string out;
  Paranoia("-Q", &out);
  EXPECT_NE(out.find("  1. "), std::string::npos) << out;
  EXPECT_EQ(out.find("  2. "), std::string::npos) << out;
}

// A write error in the middle of track 2: the status says what the disc
// holds, and the drive shows the cut track open, not as a whole one.
TEST_F(EncodeProcess, AWriteErrorInATrackSaysTheDiscHoldsItInPart) {
  const std::string one = Make("a.wav", "sine=frequency=440:duration=5", "-ac 2 -ar 44100 -c:a pcm_s16le");
  const std::string two = Make("b.wav", "sine=frequency=660:duration=10", "-ac 2 -ar 44100 -c:a pcm_s16le");
  WriteJob({QString::fromStdString(one), QString::fromStdString(two)});
  {
    VirtualRecorderConfig config;
    config.image_path = (dir_ / "e.img").string();
    config.initial_medium = VirtualMedium::CdR;
    // Track 1 takes blocks 0-374, track 2 starts at 525 after its pre-gap.
    VirtualFault fault;
    fault.kind = VirtualFault::Kind::WriteError;
    fault.lba = 700;
    fault.count = 1;
    VirtualRecorder::Open(config)->AddFault(fault);
  }
  EXPECT_EQ(RunEncode({kAccessCode}), 1) << output_;
  const std::string text = audio_exchange::ReadStatus(exchange_).Text.toStdString();
  EXPECT_EQ(text.rfind("Error: track 2 (b.wav): ", 0), 0u) << text;
  const std::string holds = ". The disc holds track 1 whole and a partial track 2: 0:02 of 0:10 written, left open: "
                            "the disc is unfinished.";
  EXPECT_TRUE(text.size() > holds.size() && text.compare(text.size() - holds.size(), holds.size(), holds) == 0)
      << text;
  EXPECT_NE(output_.find("burner-encode: " + text), std::string::npos) << output_;
  const VirtualDiscSummary disc = Disc();
  EXPECT_NE(disc.status, "complete");
  ASSERT_EQ(disc.tracks.size(), 2u);
  EXPECT_EQ(disc.tracks[0].state, "complete");
  EXPECT_EQ(disc.tracks[1].state, "incomplete");
}

// A drive that another program holds (here the test, as the program would
// while it keeps its drive) or whose tray is open: the error names the
// reason, where an empty text once followed the colon. Installed, the
// process runs without the ASPI manager library beside it, and finds no
// drive at all; beside the library it finds the drive map empty.
TEST_F(EncodeProcess, ADriveThatCannotBeUsedIsNamedWithTheReason) {
  const std::string wav = Make("a.wav", "sine=duration=1", "-ac 2 -ar 44100");
  const std::string state = (dir_ / "e.img.state").string();
  // The holder is this test program, named by its process number and name.
  std::string holder_name;
  std::getline(std::ifstream("/proc/self/comm"), holder_name);
  const std::string held = "E: The virtual recorder \"" + state + "\" is in use by another program (process " +
                           std::to_string(::getpid()) + ", " + holder_name + ")";
  const fs::path installed = dir_ / "installed";
  fs::create_directory(installed);
  fs::copy_file(encode_, installed / "burner-encode");
  VirtualRecorderConfig config;
  config.image_path = (dir_ / "e.img").string();
  config.initial_medium = VirtualMedium::CdR;
  {
    auto holder = VirtualRecorder::Open(config);
    struct Case {
      std::string program;
      std::string text;
    } cases[] = {
        {(installed / "burner-encode").string(),
         "Error: the drives cannot be reached: NO CD OR DVD DRIVE ANSWERED: " + held},
        {encode_, "Error: the drive \"E:\" cannot be reached: " + held},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.program);
      WriteJob({QString::fromStdString(wav)});
      encode_ = c.program;
      EXPECT_EQ(RunEncode({kAccessCode}), 1) << output_;
      EXPECT_EQ(audio_exchange::ReadStatus(exchange_).Text.toStdString(), c.text);
    }
    holder->OpenTray();
  }
  WriteJob({QString::fromStdString(wav)});
  EXPECT_EQ(RunEncode({kAccessCode}), 1) << output_;
  EXPECT_EQ(audio_exchange::ReadStatus(exchange_).Text.toStdString(),
            "Error: The drive's tray is open: close it with a CD-R or CD-RW in it.");
  EXPECT_FALSE(fs::exists(dir_ / "e.img.audio"));
}

}  // namespace
