#include "recorder/xrDriveWait.h"

#include <algorithm>
#include <array>
#include <utility>

#include "platform/core/Clock.h"
#include "recorder/xrDrvLib.h"

namespace {

// The calling thread's last commands, the oldest written over first: more
// than a burn's start sends between two pauses of its waits.
struct TCommandSpans {
  using Time = std::chrono::steady_clock::time_point;
  std::array<std::pair<Time, Time>, 256> Spans{};
  std::size_t Next = 0;
  std::size_t Count = 0;
};
thread_local TCommandSpans command_spans;

}  // namespace

void NoteDriveCommand(std::chrono::steady_clock::time_point sent,
                      std::chrono::steady_clock::time_point answered) {
  TCommandSpans& spans = command_spans;
  spans.Spans[spans.Next] = {sent, answered};
  spans.Next = (spans.Next + 1) % spans.Spans.size();
  spans.Count = std::min(spans.Count + 1, spans.Spans.size());
}

bool InDriveCommandAt(std::chrono::steady_clock::time_point when) {
  const TCommandSpans& spans = command_spans;
  return std::any_of(spans.Spans.begin(), spans.Spans.begin() + static_cast<std::ptrdiff_t>(spans.Count),
                     [when](const auto& span) { return span.first <= when && when <= span.second; });
}

bool DriveAsksToWait(const TSCSIDevice& device) {
  if (device.TargetBusy()) return true;
  const auto& sense = device.LastSense();
  const std::uint8_t response = sense[0] & 0x7F;
  if (response != 0x70 && response != 0x71) return false;
  const std::uint8_t key = sense[2] & 0x0F;
  const std::uint8_t asc = sense[12];
  return asc == 0x04 || (asc == 0x00 && key == 0x02);
}

std::string DriveNotReadyYetText(TSCSIDevice& device) {
  if (!DriveAsksToWait(device)) return {};
  const std::string answer = device.TargetBusy() ? std::string("BUSY") : device.LastError();
  const char letter = device.GetDriveLetter();
  const std::string name =
      letter >= 'A' && letter <= 'Z' ? std::string("Drive ") + letter + ":" : "The drive";
  return name + " is not ready yet: it answers \"" + answer +
         "\". A drive takes some seconds to take in a disc just put in. Please try again in a few seconds.";
}

TDriveWaitResult SendWhenDriveTakesIt(const TSCSIDevice& device, const std::function<bool()>& command,
                                      const std::function<bool()>& stop, TDriveWaitNote note) {
  if (note.LimitMs == 0) note.LimitMs = static_cast<std::uint32_t>(kDriveWaitTries) * kDriveWaitStepMs;
  for (int tries = 1;; ++tries) {
    if (command()) return TDriveWaitResult::Done;
    if (!DriveAsksToWait(device) || tries >= kDriveWaitTries) return TDriveWaitResult::Failed;
    if (stop && stop()) return TDriveWaitResult::Stopped;
    note.First = tries == 1;
    if (!device.PauseInWait(note, kDriveWaitStepMs)) return TDriveWaitResult::Stopped;
  }
}

void TSCSIDevice::SpendWaitPausesIn(TDrivePause pause) {
  std::lock_guard guard(wait_pause_mutex_);
  wait_pause_ = std::move(pause);
  wait_pause_thread_ = std::this_thread::get_id();
}

bool TSCSIDevice::PauseInWait(const TDriveWaitNote& wait, std::uint32_t ms) const {
  TDrivePause pause;
  {
    std::lock_guard guard(wait_pause_mutex_);
    if (wait_pause_thread_ == std::this_thread::get_id()) pause = wait_pause_;
  }
  if (pause) return pause(wait, ms);
  TheClock().SleepMs(ms);
  return true;
}

void TSCSIDevice::RecallWaitAnswer() {
  TCommandOutcome& outcome = Outcome();
  outcome.Error = outcome.WaitError;
  outcome.Sense = outcome.WaitSense;
  outcome.TargetBusy = outcome.WaitBusy;
}

TDriveWaitResult TSCSIDevice::LookWhenReady(const std::function<bool()>& looks,
                                            const std::function<bool()>& stop) {
  // Just after a disc goes in, or after a close, the drive may answer "not
  // ready" for a while: that answer says nothing of the disc. The budget
  // is the drive's time, its commands and the pauses between them: a pause
  // that served a box the user answered (the quit question) took the
  // user's time too.
  std::uint64_t drive_ms = 0;
  bool out_of_time = false;
  const auto command = [&] {
    const std::uint64_t sent = TheClock().TickMs();
    const std::uint64_t waits = WaitAnswers();
    const bool answered = looks();
    drive_ms += TheClock().TickMs() - sent;
    if (WaitAnswers() == waits) return answered;
    // Whatever the looks made of the other answers, the one that asked to
    // wait is what the drive said.
    RecallWaitAnswer();
    return false;
  };
  const TDriveWaitResult result = SendWhenDriveTakesIt(
      *this, command,
      [&] {
        if (stop && stop()) return true;
        out_of_time = drive_ms >= kDiscInfoWaitMs;
        drive_ms += kDriveWaitStepMs;
        return out_of_time;
      },
      {"to become ready", static_cast<std::uint32_t>(kDiscInfoWaitMs)});
  return out_of_time ? TDriveWaitResult::Failed : result;
}

TDriveWaitResult TSCSIDevice::ReadDiscInfoWhenReady(const std::function<bool()>& stop) {
  return LookWhenReady([this] { return ReadDiscInfoBlock(); }, stop);
}
