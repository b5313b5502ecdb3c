#include "recorder/xrDriveWait.h"

#include "platform/core/Clock.h"
#include "recorder/xrDrvLib.h"

bool DriveAsksToWait(const TSCSIDevice& device) {
  if (device.TargetBusy()) return true;
  const auto& sense = device.LastSense();
  const std::uint8_t response = sense[0] & 0x7F;
  if (response != 0x70 && response != 0x71) return false;
  const std::uint8_t key = sense[2] & 0x0F;
  const std::uint8_t asc = sense[12];
  return asc == 0x04 || (asc == 0x00 && key == 0x02);
}

TDriveWaitResult SendWhenDriveTakesIt(const TSCSIDevice& device, const std::function<bool()>& command,
                                      const std::function<bool()>& stop) {
  for (int tries = 1;; ++tries) {
    if (command()) return TDriveWaitResult::Done;
    if (!DriveAsksToWait(device) || tries >= kDriveWaitTries) return TDriveWaitResult::Failed;
    if (stop && stop()) return TDriveWaitResult::Stopped;
    TheClock().SleepMs(kDriveWaitStepMs);
  }
}
