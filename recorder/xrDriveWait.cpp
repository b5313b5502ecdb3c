#include "recorder/xrDriveWait.h"

#include <algorithm>
#include <array>
#include <optional>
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

namespace {

// The key, ASC and ASCQ of a sense area in fixed format; nullopt for none.
struct TSenseCode {
  std::uint8_t key = 0, asc = 0, ascq = 0;
};
std::optional<TSenseCode> SenseCodeOf(const TSCSIDevice& device) {
  const auto& sense = device.LastSense();
  const std::uint8_t response = sense[0] & 0x7F;
  if (response != 0x70 && response != 0x71) return std::nullopt;
  return TSenseCode{static_cast<std::uint8_t>(sense[2] & 0x0F), sense[12], sense[13]};
}

bool NeverPasses(const TSenseCode& code) {
  return code.asc == 0x04 && (code.ascq == 0x02 || code.ascq == 0x03);
}

std::string DriveNameOf(TSCSIDevice& device) {
  const char letter = device.GetDriveLetter();
  return letter >= 'A' && letter <= 'Z' ? std::string("Drive ") + letter + ":" : "The drive";
}

}  // namespace

bool DriveAsksToWait(const TSCSIDevice& device) {
  if (device.TargetBusy()) return true;
  const std::optional<TSenseCode> code = SenseCodeOf(device);
  if (!code || NeverPasses(*code)) return false;
  return code->asc == 0x04 || (code->asc == 0x00 && code->key == 0x02);
}

bool DriveStuckNotReady(const TSCSIDevice& device) {
  if (device.TargetBusy()) return false;
  const std::optional<TSenseCode> code = SenseCodeOf(device);
  return code && NeverPasses(*code);
}

bool DriveSaysNoMedium(const TSCSIDevice& device) {
  if (device.TargetBusy()) return false;
  const std::optional<TSenseCode> code = SenseCodeOf(device);
  return code && code->key == 0x02 && code->asc == 0x3A;
}

std::string DriveNotReadyYetText(TSCSIDevice& device) {
  if (DriveStuckNotReady(device))
    return DriveNameOf(device) + " is not ready: it answers \"" + device.LastError() +
           "\", which does not pass by itself. Please open its tray, close it again, and try again.";
  if (!DriveAsksToWait(device)) return {};
  if (device.TargetBusy())
    return DriveNameOf(device) +
           " is busy with other work: it answers \"BUSY\" and takes no command for its disc meanwhile. "
           "Please try again once that work has ended.";
  return DriveNameOf(device) + " is not ready yet: it answers \"" + device.LastError() +
         "\". A drive takes some seconds to take in a disc just put in. Please try again in a few seconds.";
}

std::string DriveWaitText(TSCSIDevice& device, const TDriveWaitNote& wait) {
  const char letter = device.GetDriveLetter();
  const std::string drive =
      letter >= 'A' && letter <= 'Z' ? std::string("drive ") + letter + ":" : "the drive";
  // What and how long come first: a log does not wrap its lines.
  return "Waiting at most " + std::to_string((wait.LimitMs + 999) / 1000) + " s for " + drive + " " +
         wait.What + " (it answers \"" + (device.TargetBusy() ? std::string("BUSY") : device.LastError()) +
         "\").";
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
  TDriveWaitNote note = wait;
  // Inside a look at the disc every wait is the look's: it is told once,
  // with the look's budget, and ends with that budget.
  if (TCommandOutcome& outcome = Outcome(); outcome.LookDepth > 0 && ms > 0) {
    note.LimitMs = static_cast<std::uint32_t>(kDiscInfoWaitMs);
    note.First = !outcome.LookPaused;
    outcome.LookPaused = true;
    const std::uint64_t now = TheClock().TickMs();
    ms = now >= outcome.LookDeadlineMs
             ? 0
             : static_cast<std::uint32_t>(std::min<std::uint64_t>(ms, outcome.LookDeadlineMs - now));
  }
  // A drive busy with other work is waited for to end it.
  if (ms > 0 && note.First && TargetBusy()) note.What = "to end the work it is busy with";
  if (pause) return pause(note, ms);
  TheClock().SleepMs(ms);
  return true;
}

void TSCSIDevice::RecallWaitAnswer() {
  TCommandOutcome& outcome = Outcome();
  outcome.Error = outcome.WaitError;
  outcome.Sense = outcome.WaitSense;
  outcome.TargetBusy = outcome.WaitBusy;
}

void TSCSIDevice::RecallStuckAnswer() {
  TCommandOutcome& outcome = Outcome();
  outcome.Error = outcome.StuckError;
  outcome.Sense = outcome.StuckSense;
  outcome.TargetBusy = false;
}

TDriveWaitResult TSCSIDevice::LookWhenReady(const std::function<bool()>& looks,
                                            const std::function<bool()>& stop) {
  // Just after a disc goes in, or after a close, the drive may answer "not
  // ready" for a while, or BUSY: such an answer says nothing of the disc,
  // and neither does a "no medium" that comes amid them (a drive settling
  // a disc may give one). Only a look whose every command the drive
  // answered describes the disc. The budget runs on the program's clock
  // from the start of the outermost look: a look inside it (an import's
  // inside the viewer's) and every wait inside them end with it.
  TCommandOutcome& outcome = Outcome();
  struct TLookScope {
    TCommandOutcome& outcome;
    explicit TLookScope(TCommandOutcome& o) : outcome(o) {
      if (outcome.LookDepth++ > 0) return;
      outcome.LookDeadlineMs = TheClock().TickMs() + kDiscInfoWaitMs;
      outcome.LookPaused = false;
      outcome.LookSettling = false;
    }
    ~TLookScope() { --outcome.LookDepth; }
  } const scope(outcome);
  // The last run met "no medium" amid answers that asked to wait.
  bool doubted_no_medium = false;
  for (;;) {
    const std::uint64_t waits = outcome.WaitAnswers;
    const std::uint64_t stuck = outcome.StuckAnswers;
    const std::uint64_t no_medium = outcome.NoMediumAnswers;
    const bool answered = looks();
    // An answer that no wait ends: the look ends on it, whatever else came.
    if (outcome.StuckAnswers != stuck) {
      RecallStuckAnswer();
      return TDriveWaitResult::Failed;
    }
    if (outcome.WaitAnswers != waits) {
      // Whatever the looks made of the other answers, the one that asked
      // to wait is what the drive said.
      outcome.LookSettling = true;
      doubted_no_medium = false;
      RecallWaitAnswer();
    } else if (outcome.NoMediumAnswers != no_medium && outcome.LookSettling && !doubted_no_medium) {
      // Believed when the next look, a pause later, says it too.
      doubted_no_medium = true;
    } else {
      return answered ? TDriveWaitResult::Done : TDriveWaitResult::Failed;
    }
    if (stop && stop()) return TDriveWaitResult::Stopped;
    if (TheClock().TickMs() >= outcome.LookDeadlineMs) {
      // The drive has not settled: its last answer that asked to wait is told.
      RecallWaitAnswer();
      return TDriveWaitResult::Failed;
    }
    if (!PauseInWait({"to become ready", static_cast<std::uint32_t>(kDiscInfoWaitMs), false},
                     kDriveWaitStepMs))
      return TDriveWaitResult::Stopped;
  }
}

TDriveWaitResult TSCSIDevice::ReadDiscInfoWhenReady(const std::function<bool()>& stop) {
  return LookWhenReady([this] { return ReadDiscInfoBlock(); }, stop);
}
