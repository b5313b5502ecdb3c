#pragma once
// Waiting out a drive that cannot take a command yet. A drive in the middle
// of a long write answers BUSY, or NOT READY with a cause that is in
// progress (2/04/xx: becoming ready, long write in progress...); the host
// is to send the command again after a pause. Both burns wait this way.

#include <functional>

class TSCSIDevice;

// Pauses between two tries, and how many tries before the drive is taken
// for stuck: about an hour and a half, longer than any drive drains its
// buffer or finishes a format.
inline constexpr int kDriveWaitTries = 10000;
inline constexpr int kDriveWaitStepMs = 600;

// The last command's answer asks the host to send it again: BUSY status,
// or NOT READY that will pass. An answer without sense data (the command
// never reached the drive) is a failure, not a wait.
bool DriveAsksToWait(const TSCSIDevice& device);

enum class TDriveWaitResult { Done, Failed, Stopped };

// Runs `command` until it succeeds, pausing while the drive asks to wait.
// Failed: the drive refused it otherwise, or still asked to wait after
// kDriveWaitTries tries (its last answer is in the device's LastError).
// Stopped: `stop` said so during a pause.
TDriveWaitResult SendWhenDriveTakesIt(const TSCSIDevice& device, const std::function<bool()>& command,
                                      const std::function<bool()>& stop = {});
