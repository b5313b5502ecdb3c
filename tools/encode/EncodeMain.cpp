// burner-encode: the audio burning process. The audio window starts it with
// the access code as its only argument; it reads the job (tracks and drive)
// from the exchange file, decodes each track to CD audio, burns the tracks
// track at once on the job's drive, and reports through the exchange file's
// status keys until it ends. An "Abort" order in the file stops it between
// blocks, with what was written closed so that the disc stays readable.

#include <QFileInfo>
#include <algorithm>
#include <cctype>
#include <csignal>
#include <cstdio>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/AudioExchange.h"
#include "platform/core/Clock.h"
#include "recorder/CutBurnText.h"
#include "recorder/xrAudio.h"
#include "recorder/xrDrvLib.h"
#include "recorder/xrSPTI.h"
#include "tools/encode/AudioDecoder.h"

namespace {

constexpr char kAccessCode[] = "pq3vtz#rw%M7@jcx5hb#";
constexpr char kDoneText[] = "Write/Burn Audio CD Process done.";
constexpr char kAbortText[] = "Burning is abort.";
constexpr int kMaxCdTracks = 99;

const char* const kUsage =
    "usage: burner-encode ACCESS-CODE\n"
    "\n"
    "The audio burning process. The audio CD window starts it with its access\n"
    "code; it reads the tracks and the drive from the exchange file in the\n"
    "user's runtime folder ($XDG_RUNTIME_DIR/burner/Task.ini), decodes each\n"
    "track to CD audio, burns them track at once and reports through the same\n"
    "file. Started any other way it leaves the file alone.\n"
    "\n"
    "  -h, --help   print this and exit\n"
    "\n"
    "Exits 0 when the disc is written, 1 on an error (also on stderr), 2 for a\n"
    "bad command line, 3 when the burn was aborted.\n";

class EncodeRun {
 public:
  explicit EncodeRun(QString path) : path_(std::move(path)) {}

  int Run() {
    QString error;
    const std::optional<audio_exchange::Job> job = audio_exchange::ReadJob(path_, &error);
    if (!job) return Fail(-1, "the task cannot be read: " + error.toStdString());
    if (job->Tracks.isEmpty()) return Fail(-1, "the task lists no track.");
    if (job->Tracks.size() > kMaxCdTracks) {
      return Fail(-1, "an audio CD holds at most 99 tracks; the task lists " + std::to_string(job->Tracks.size()) +
                          ".");
    }
    const int count = static_cast<int>(job->Tracks.size());
    track_count_ = count;
    Report(0, 0, "Preparing. Decoding " + std::to_string(count) + (count == 1 ? " track." : " tracks."));

    // Every file is opened before the disc is touched, so an unreadable one
    // costs no disc.
    std::vector<std::unique_ptr<AudioDecoder>> decoders;
    for (int i = 0; i < count; ++i) {
      const std::string& file = job->TrackFiles[static_cast<std::size_t>(i)];
      std::string reason;
      auto decoder = AudioDecoder::Open(file, reason);
      if (!decoder) {
        return Fail(i, "track " + std::to_string(i + 1) + " (" + file + ") cannot be decoded: " + reason + ".");
      }
      decoders.push_back(std::move(decoder));
    }
    if (AbortOrdered(true)) return Aborted(0, 0);

    TSCSIDevice device;
    if (!device.InitializeASPI(true, ""))
      return Fail(0, "the drives cannot be reached: " + device.LastError());
    if (!SelectDrive(device, job->Drive.toStdString())) {
      const std::string name = "the drive \"" + job->Drive.toStdString() + "\"";
      // A drive the machine has but that did not answer (another program
      // holds it) is named with the reason.
      const std::string why = ProbeError(job->Drive.toStdString());
      if (!why.empty()) return Fail(0, name + " cannot be reached: " + why);
      return Fail(0, name + " is not on this machine.");
    }

    std::vector<TAudioSource> sources;
    for (auto& decoder : decoders) {
      TAudioSource source;
      source.ExpectedBytes = decoder->ExpectedBytes();
      AudioDecoder* d = decoder.get();
      source.Read = [d](std::uint8_t* buffer, std::size_t length, std::string& reason) {
        return d->Read(buffer, length, reason);
      };
      sources.push_back(std::move(source));
    }
    TAudioWriter writer(device);
    writer.OnProgress = [this](int track, int percent) {
      track_ = track;
      percent_ = percent;
      if (track == track_count_ - 1 && percent == 100) {
        Report(track, percent, "Closing the disc.");
      } else {
        Report(track, percent,
               "Burning track " + std::to_string(track + 1) + " of " + std::to_string(track_count_) + ".");
      }
    };
    writer.ShouldAbort = [this] { return AbortOrdered(false); };
    // A drive that asks to wait is waited for as every window waits: the
    // wait is told once, at its first pause, and the abort order ends it.
    device.SpendWaitPausesIn([this, &device](const TDriveWaitNote& wait, std::uint32_t ms) {
      if (wait.First && ms > 0)
        Report(std::max(track_, 0), std::max(percent_, 0),
               DriveWaitText(device, wait) + " Abort stops the wait; nothing is written meanwhile.");
      for (std::uint32_t left = ms; left > 0;) {
        if (AbortOrdered(true)) return false;
        const std::uint32_t slice = std::min<std::uint32_t>(left, 100);
        TheClock().SleepMs(slice);
        left -= slice;
      }
      return !AbortOrdered(true);
    });
    const TAudioBurnResult result = writer.Write(sources);
    // Aborted before the first track (while the drive was waited for) is
    // told at the first track, as an abort before the disc was touched.
    if (result.Aborted) return Aborted(std::max(track_, 0), std::max(percent_, 0), WhatAnAbortLeft(result));
    if (!result.Ok) {
      std::string text = result.Error;
      if (track_ >= 0 && track_ < count) {
        text = "track " + std::to_string(track_ + 1) + " (" + QFileInfo(job->Tracks[track_]).fileName().toStdString() +
               "): " + text;
      }
      if (result.PartialTrack >= 0) {
        if (text.empty() || text.back() != '.') text += '.';
        text += " " + WhatTheDiscHolds(result);
      }
      return Fail(std::max(track_, 0), text);
    }
    Report(count - 1, 100, kDoneText);
    return 0;
  }

 private:
  void Report(int track, int percent, const std::string& text, const std::string& disc = {},
              audio_exchange::StatusKind kind = audio_exchange::StatusKind::Step) {
    audio_exchange::Status status;
    status.Track = track;
    status.Progress = percent;
    status.Text = QString::fromStdString(text);
    status.Kind = kind;
    status.Disc = QString::fromStdString(disc);
    // A window that has gone (and removed the file) no longer listens.
    audio_exchange::WriteStatus(path_, status);
  }

  int Fail(int track, const std::string& text) {
    // The status says it is an error in a key of its own: the text, a
    // user's path in it too, is given as it is.
    Report(track, percent_ < 0 ? 0 : percent_, "Error: " + text, {}, audio_exchange::StatusKind::Error);
    // Also for whoever started it from a terminal or keeps its output.
    std::fprintf(stderr, "burner-encode: Error: %s\n", text.c_str());
    return 1;
  }

  static TCutAudioBurn Cut(const TAudioBurnResult& result) {
    TCutAudioBurn cut;
    cut.TracksWritten = result.TracksWritten;
    cut.PartialTrack = result.PartialTrack;
    cut.PartialLength = Duration(result.PartialBlocks);
    if (result.PartialTrackBlocks != 0) cut.PartialTrackLength = Duration(result.PartialTrackBlocks);
    cut.PartialClosed = result.PartialClosed;
    cut.SessionClosed = result.SessionClosed;
    return cut;
  }

  // After a failure: the tracks the disc holds whole, and the one it holds
  // in part, which is left open.
  static std::string WhatTheDiscHolds(const TAudioBurnResult& result) {
    return WhatAFailedAudioBurnLeft(Cut(result));
  }

  // After an abort: the tracks the disc holds whole, the one the abort cut
  // (filled up and closed), and whether the disc was closed.
  static std::string WhatAnAbortLeft(const TAudioBurnResult& result) {
    return WhatAnAbortedAudioBurnLeft(Cut(result));
  }

  // Minutes and seconds of a number of audio blocks (75 a second).
  static std::string Duration(std::uint32_t blocks) {
    const std::uint32_t seconds = blocks / 75;
    char text[32];
    std::snprintf(text, sizeof text, "%u:%02u", seconds / 60, seconds % 60);
    return text;
  }

  int Aborted(int track, int percent, const std::string& disc = {}) {
    Report(track, percent, kAbortText, disc);
    if (!disc.empty()) std::fprintf(stderr, "burner-encode: %s %s\n", kAbortText, disc.c_str());
    return 3;
  }

  // The file is read at most ten times a second, however fast blocks go.
  // An order once read stays given.
  bool AbortOrdered(bool now) {
    if (abort_ordered_) return true;
    const auto time = std::chrono::steady_clock::now();
    if (!now && time - last_order_check_ < std::chrono::milliseconds(100)) return false;
    last_order_check_ = time;
    abort_ordered_ = audio_exchange::ReadOrder(path_) == "Abort";
    return abort_ordered_;
  }

  // The drive letter a job names: "E", "E:", or the letter of a drive id
  // ("1:0:0,E: VENDOR..."); 0 when it names none.
  static char LetterOf(const std::string& drive) {
    std::string letter = drive;
    if (const auto comma = letter.find(','); comma != std::string::npos && letter.find(':') < comma) {
      letter = letter.substr(comma + 1, 2);
    }
    if (letter.size() == 2 && letter[1] == ':') letter.resize(1);
    if (letter.size() != 1 || !std::isalpha(static_cast<unsigned char>(letter[0]))) return 0;
    return static_cast<char>(std::toupper(static_cast<unsigned char>(letter[0])));
  }

  // The drive as the program's drive list names it, or by its letter alone
  // (an id whose address changed still names its letter).
  static bool SelectDrive(TSCSIDevice& device, const std::string& drive) {
    for (const std::string& id : device.Devices) {
      if (id == drive) {
        device.SetDeviceID(id);
        return true;
      }
    }
    const char letter = LetterOf(drive);
    if (letter == 0) return false;
    for (const std::string& id : device.Devices) {
      device.SetDeviceID(id);
      if (std::toupper(static_cast<unsigned char>(device.GetDriveLetter())) == letter) return true;
    }
    return false;
  }

  // Why the drive a job names did not answer when the drives were looked
  // for; empty when it was not there at all.
  static std::string ProbeError(const std::string& drive) {
    const char letter = LetterOf(drive);
    return letter == 0 ? std::string() : Spti().probeErrors[static_cast<std::size_t>(letter - 'A')];
  }

  QString path_;
  int track_count_ = 0;
  int track_ = -1;
  int percent_ = -1;
  std::chrono::steady_clock::time_point last_order_check_{};
  bool abort_ordered_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && (std::strcmp(argv[1], "-h") == 0 || std::strcmp(argv[1], "--help") == 0)) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  // Started by hand or by anything but the audio window: leave the exchange
  // file alone.
  if (argc != 2 || std::strcmp(argv[1], kAccessCode) != 0) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  // The stderr it inherits may be a pipe nobody reads any more: a line
  // written there then fails (EPIPE) instead of ending the process, whose
  // exit status still tells how the burn ended. It starts no process that
  // would inherit the setting.
  std::signal(SIGPIPE, SIG_IGN);
  return EncodeRun(audio_exchange::ExchangeFilePath()).Run();
}
