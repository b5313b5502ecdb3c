#pragma once
// The pass-through emulation: a small ASPI manager of the program's own. It
// finds the CD/DVD drives by drive letter, gives each an adapter/target/LUN
// address and carries each command out with the host's pass-through request
// on the drive's device handle.

#include <array>
#include <atomic>
#include <cstdint>
#include <string>

struct SptiDriveRecord {
  std::uint8_t adapter = 0;
  std::uint8_t target = 0;
  std::uint8_t lun = 0;
  std::uint8_t letter = 0;  // A = 0
  bool present = false;
  void* handle = nullptr;  // the host's invalid handle value when closed
  std::array<std::uint8_t, 40> inquiry{};
};

// The module-wide state of the emulation.
struct SptiState {
  std::uint8_t adapterCount = 0;
  std::array<SptiDriveRecord, 27> drives{};
  bool built = false;
  std::uint8_t noAddressCounter = 0;
  // Set by the drive object around its own commands and by the burn's
  // write thread when it ends, read by every command.
  std::atomic<bool> CloseDeviceAfterCommand{true};
  std::array<std::uint8_t, 96> probeBuffer{};
  // Why the probe found no drive at a letter the host maps (A = 0): the
  // host's text led by the letter ("E: ..."), so "no drive" can say what
  // stood in the way.
  std::array<std::string, 27> probeErrors{};
};
SptiState& Spti();

int SptiInitialize();
bool SptiFinalize();
std::uint8_t SptiAdapterCount();
char SptiGetDriveLetter(std::uint8_t Adapter, std::uint8_t Target, std::uint8_t Lun);
void SetCloseDeviceAfterCommand(bool Value);
// Closes the emulation's handle on the drive at `letter` (A = 0), so that
// nothing of this program keeps the device open; the next command opens it
// again.
void SptiCloseDrive(std::uint8_t letter);
// The host's text for the last command of this thread that the host could
// not deliver (empty when it was delivered): the reason a drive gave no
// status at all.
const std::string& SptiLastHostError();

std::uint32_t SptiGetASPI32SupportInfo();
std::uint32_t SptiSendASPI32Command(void* srb);

// The drive letter whose device reports this adapter and target through the
// host's address query (letters B to Z), 0 when none. Used when the manager
// library is the active layer.
char HostDriveLetterOfAddress(std::uint8_t Adapter, std::uint8_t Target);
