// The tray and the disc in it, as TSCSIDevice tells them to the user.

#include <array>
#include <string>

#include "recorder/xrDrvLib.h"

namespace {

// Bit 4 of the request asks for class 4, which is why TrayOpen looks for 0x04 in the answer.
constexpr std::uint8_t kMediaClass = 0x10;

bool NotReadyKey(const std::array<std::uint8_t, kSenseAreaSize>& sense) { return (sense[2] & 0x0F) == 0x02; }
bool NoMedium(const std::array<std::uint8_t, kSenseAreaSize>& sense) {
  return NotReadyKey(sense) && sense[12] == 0x3A;
}

}  // namespace

// Accepts only fixed-format sense (0x70 or 0x71, with or without the valid bit) that says not
// ready with code 0x04; byte 13 then names the work, and any other value there gives no answer.
std::optional<TDriveWork> DriveWorkOf(const std::uint8_t* sense) {
  if ((sense[0] & 0x7E) != 0x70 || (sense[2] & 0x0F) != 0x02 || sense[12] != 0x04) return std::nullopt;
  TDriveWork work;
  switch (sense[13]) {
    case 0x07:
      work.What = TDriveWork::Blanking;
      break;
    case 0x04:
      work.What = TDriveWork::Formatting;
      break;
    case 0x08:
      work.What = TDriveWork::Writing;
      break;
    default:
      return std::nullopt;
  }
  work.Percent = DriveProgressPercent(sense);
  return work;
}

std::string DriveWorkText(const TDriveWork& work) {
  static const char* const kDoing[] = {"is still erasing the disc in it",
                                       "is still formatting the disc in it",
                                       "is still writing the end of a track or session to the disc in it"};
  // What indexes the table, so its texts must stay in the order of the enumerators.
  std::string text = kDoing[work.What];
  if (work.Percent) text += " (" + std::to_string(*work.Percent) + "% done)";
  return text;
}

// The first failed TEST UNIT READY decides through its sense bytes: work in progress first, then
// no medium, and its byte 13 for the tray.
TMediumState TSCSIDevice::GetMediumState() {
  if (TestUnitReady(5000)) return TMediumState::Ready;
  if (DriveWorkOf(LastSense().data())) return TMediumState::Busy;
  if (!NoMedium(LastSense())) return TMediumState::NotReady;
  if (LastSense()[13] == 0x02) return TMediumState::TrayOpen;
  if (LastSense()[13] == 0x01) return TMediumState::NoDisc;
  // The sense names no tray position: the media status does. The answer of
  // TEST UNIT READY stays the one LastError() tells.
  const std::string error = LastError();
  const auto sense = LastSense();
  const bool open = TrayOpen();
  LastError() = error;
  LastSense() = sense;
  return open ? TMediumState::TrayOpen : TMediumState::NoDisc;
}

// A length of 6 means the 2 header bytes after the length field and a 4-byte media event, so byte
// 5 is valid. Without such an answer the sense of TEST UNIT READY decides, so LastSense() may
// change.
bool TSCSIDevice::TrayOpen() {
  alignas(8) std::array<std::uint8_t, 8> status{};
  // A media event descriptor follows a header that names the media class.
  if (GetEventStatusNotification(kMediaClass, status.data(), static_cast<std::uint16_t>(status.size())) &&
      ((status[0] << 8) | status[1]) >= 6 && (status[2] & 0x07) == 0x04)
    return (status[5] & 0x01) != 0;
  return !TestUnitReady(5000) && NoMedium(LastSense()) && LastSense()[13] == 0x02;
}

bool TSCSIDevice::EjectMedium() {
  SynchronizeCache(300000, false);
  PreventAllowMediumRemoval(true);
  return StartStopUnit(true);
}

bool TSCSIDevice::LoadMedium() { return StartStopUnit(false); }
