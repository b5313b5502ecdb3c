#pragma once
// Waiting out a drive that cannot take a command yet. A drive in the middle
// of a long write answers BUSY, or NOT READY with a cause that is in
// progress (2/04/xx: becoming ready, long write in progress...); the host
// is to send the command again after a pause. Both burns wait this way.

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

class TSCSIDevice;

// A wait for the drive, as told to whoever spends its pauses.
struct TDriveWaitNote {
  // What the drive is waited for, as a sentence goes on after "the drive":
  // "to become ready".
  const char* What = "to take the command";
  // The wait's own limit.
  std::uint32_t LimitMs = 0;
  // This is the wait's first pause.
  bool First = false;
};

// Spends one pause of `ms` in a wait for the drive; false stops the wait at
// once (nothing more is sent to the drive for it).
using TDrivePause = std::function<bool(const TDriveWaitNote& wait, std::uint32_t ms)>;

// Pauses between two tries, and how many tries before the drive is taken
// for stuck: about an hour and a half, longer than any drive drains its
// buffer or finishes a format.
inline constexpr int kDriveWaitTries = 10000;
inline constexpr int kDriveWaitStepMs = 600;

// The last command's answer asks the host to send it again: BUSY status,
// or NOT READY that will pass. An answer without sense data (the command
// never reached the drive) is a failure, not a wait, and so is NOT READY
// that never passes by itself (DriveStuckNotReady).
bool DriveAsksToWait(const TSCSIDevice& device);
// The last command's answer is NOT READY that no wait ends: an
// initializing command required (04/02) or manual intervention required
// (04/03). The disc must go out and in again (or the drive be started).
bool DriveStuckNotReady(const TSCSIDevice& device);
// The last command's answer is NOT READY, MEDIUM NOT PRESENT (3A/xx).
bool DriveSaysNoMedium(const TSCSIDevice& device);

// What every window tells the user of a drive whose last answer says
// nothing of its disc: not ready yet (what it answers) and to try again in
// a few seconds; busy with other work (BUSY) and to try again once that
// has ended; or not ready in a way that does not pass by itself, and how
// to get it going. Empty for any other answer: no disc is judged from this
// one.
std::string DriveNotReadyYetText(TSCSIDevice& device);

// What a window tells of a wait at its first pause: at most how long,
// which drive, what for, and its last answer: "Waiting at most 30 s for
// drive E: to become ready (it answers "...")."
std::string DriveWaitText(TSCSIDevice& device, const TDriveWaitNote& wait);

enum class TDriveWaitResult { Done, Failed, Stopped };

// Runs `command` until it succeeds, pausing while the drive asks to wait.
// Failed: the drive refused it otherwise, or still asked to wait after
// kDriveWaitTries tries (its last answer is in the device's LastError).
// Stopped: `stop` said so, or the device's pause (TSCSIDevice::PauseInWait)
// stopped the wait. `note` says what the pauses wait for.
TDriveWaitResult SendWhenDriveTakesIt(const TSCSIDevice& device, const std::function<bool()>& command,
                                      const std::function<bool()>& stop = {}, TDriveWaitNote note = {});

// Each thread's commands to the drives are timed on the monotonic clock
// (steady_clock: CLOCK_MONOTONIC, as a signal handler reads it). Whether
// the calling thread was in one of its last commands at `when`: the drive
// held that command then, and the thread took nothing else until the
// drive answered it.
bool InDriveCommandAt(std::chrono::steady_clock::time_point when);
// For the command executor: one command of the calling thread, sent at
// `sent` and answered at `answered`.
void NoteDriveCommand(std::chrono::steady_clock::time_point sent,
                      std::chrono::steady_clock::time_point answered);
