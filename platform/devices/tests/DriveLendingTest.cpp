// A virtual recorder lent to another program: the drive map lets go of its
// recorder object (and so of the lock on the drive's state file), refuses
// its own commands meanwhile, and takes the drive back with what the other
// program did to it.

#include <gtest/gtest.h>

#include "platform/core/Exceptions.h"
#include "platform/devices/DriveMap.h"
#include "platform/devices/VirtualRecorder.h"
#include "platform/devices/WinHost.h"
#include "platform/devices/tests/DeviceFixtures.h"
#include "platform/devices/tests/MmcTestUtil.h"

namespace {

constexpr char kHolder[] = "the audio burning process";

struct LendingMachine {
  MachineTree machine;
  TempDir files;
  FakeSgKernel kernel;
  std::unique_ptr<DriveMap> map;

  LendingMachine() {
    files.Write("DriveMap.ini", "[E]\nImage=e.img\nMedium=cd-r\n");
    DriveMapOptions options;
    options.root = machine.dir.path();
    options.map_file = files / "DriveMap.ini";
    options.data_dir = files / "data";
    options.fallback_recorder = false;
    map = std::make_unique<DriveMap>(options, kernel, DefaultVirtualRecorderFactory());
  }

  // The drive as another program opens it; the message when it cannot.
  std::unique_ptr<VirtualRecorder> OtherProgram(std::string* refused = nullptr) {
    VirtualRecorderConfig config;
    config.image_path = files / "e.img";
    try {
      return VirtualRecorder::Open(config);
    } catch (const Exception& error) {
      if (refused) *refused = error.Message();
      return nullptr;
    }
  }
};

TEST(DriveLending, TheOtherProgramGetsTheDriveAndTheMapTakesItBackAsLeft) {
  LendingMachine m;
  auto handle = m.map->Open('E', true, nullptr, nullptr);
  ASSERT_NE(handle, nullptr);
  ASSERT_TRUE(mmc::TestUnitReady(*handle).ok());
  std::string refused;
  EXPECT_EQ(m.OtherProgram(&refused), nullptr) << "the map holds the drive";
  EXPECT_NE(refused.find("is in use by another program"), std::string::npos) << refused;

  std::string message;
  ASSERT_TRUE(m.map->Lend('E', kHolder, &message)) << message;
  // The program's own commands meanwhile are refused, naming who has it.
  const mmc::Reply refused_command = mmc::TestUnitReady(*handle);
  EXPECT_FALSE(refused_command.result.delivered);
  EXPECT_EQ(refused_command.result.host_error, "E: the drive is lent to the audio burning process");
  {
    auto other = m.OtherProgram(&refused);
    ASSERT_NE(other, nullptr) << refused;
    other->OpenTray();
    // Taking the drive back while the other still holds it says why.
    EXPECT_FALSE(m.map->TakeBack('E', &message));
    EXPECT_NE(message.find("is in use by another program"), std::string::npos) << message;
  }
  // The loan is over: the next command makes the recorder again, from the
  // state the other program saved.
  EXPECT_EQ(mmc::TestUnitReady(*handle).sense(), mmc::Sense(0x02, 0x3A, 0x02));
  EXPECT_TRUE(m.map->TakeBack('E', &message)) << message;
  EXPECT_EQ(m.OtherProgram(), nullptr) << "the map holds the drive again";
}

TEST(DriveLending, TakingBackMakesTheRecorderAtOnceAndRealDrivesNeedNothing) {
  LendingMachine m;
  std::string message;
  ASSERT_TRUE(m.map->Lend('E', kHolder, &message));
  {
    auto other = m.OtherProgram();
    ASSERT_NE(other, nullptr);
    other->InsertBlank(VirtualMedium::CdRw);
  }
  ASSERT_TRUE(m.map->TakeBack('E', &message)) << message;
  // Held from the take-back on, before any command of the program.
  EXPECT_EQ(m.OtherProgram(), nullptr);
  auto handle = m.map->Open('E', true, nullptr, nullptr);
  const mmc::Reply profile = mmc::GetConfiguration(*handle, 2, 0, 8);
  ASSERT_TRUE(profile.ok());
  EXPECT_EQ(mmc::Be16(&profile.data[6]), 0x000Au) << "the CD-RW the other program put in";

  EXPECT_FALSE(m.map->Lend('Q', kHolder, &message));
  EXPECT_EQ(message, "Q: no such drive");
}

TEST(DriveLending, TheHostCallsSayWhyInTheLastErrorText) {
  LendingMachine m;
  WinHost host(std::move(m.map), "/nonexistent");
  ScopedHost scoped(host);
  ASSERT_TRUE(LendDrive('E', kHolder));
  HANDLE handle =
      CreateFile("\\\\.\\E:", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(handle, INVALID_HANDLE_VALUE);
  auto other = m.OtherProgram();
  ASSERT_NE(other, nullptr);
  EXPECT_FALSE(TakeBackDrive('E'));
  EXPECT_NE(GetLastErrorText().find("is in use by another program"), std::string::npos) << GetLastErrorText();
  other.reset();
  EXPECT_TRUE(TakeBackDrive('E'));
  EXPECT_FALSE(LendDrive('Q', kHolder));
  EXPECT_EQ(GetLastErrorText(), "Q: no such drive");
  CloseHandle(handle);
}

}  // namespace
