// The drive layer and the tray: what it makes of a drive whose tray is
// open or that holds no disc, the Eject button's two ways, and a drive lent
// to another program (the audio burning process) and taken back.

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "platform/core/Clock.h"
#include "platform/core/Dispatcher.h"
#include "platform/core/Exceptions.h"
#include "platform/devices/VirtualRecorder.h"
#include "recorder/tests/DriveMachine.h"
#include "recorder/xrASPI.h"
#include "recorder/xrDrvLib.h"

namespace {

constexpr char kHolder[] = "the audio burning process";

// The program's drive layer over a drive map whose virtual recorders keep
// their files, as the program's do.
struct HeldDrive {
  FakeClock clock;
  ScopedClock scoped_clock{clock};
  QueueDispatcher dispatcher;
  ScopedDispatcher scoped_dispatcher{dispatcher};
  DriveMachine machine;
  std::unique_ptr<TSCSIDevice> drive;

  explicit HeldDrive(const std::string& medium) {
    machine.factory = [](const DriveMapEntry& entry) -> std::unique_ptr<ScsiTarget> {
      VirtualRecorderConfig config;
      config.image_path = entry.image;
      config.initial_medium = *ParseMedium(entry.medium);
      auto recorder = VirtualRecorder::Open(config);
      recorder->SetTimingPercent(100);
      return recorder;
    };
    machine.Start("[E]\nImage=e.img\nMedium=" + medium + "\n");
    drive = std::make_unique<TSCSIDevice>();
  }
  bool Select() {
    if (!drive->InitializeASPI(true, "") || drive->Devices.size() != 1) return false;
    drive->SetDeviceID(drive->Devices[0]);
    return true;
  }
  std::string StatePath() { return machine.files / "e.img.state"; }
  // The drive as another program opens it; null, with why, when it cannot.
  std::unique_ptr<VirtualRecorder> OtherProgram(std::string* refused = nullptr) {
    VirtualRecorderConfig config;
    config.image_path = machine.files / "e.img";
    try {
      return VirtualRecorder::Open(config);
    } catch (const Exception& error) {
      if (refused) *refused = error.Message();
      return nullptr;
    }
  }
};

const char* StateName(TMediumState state) {
  switch (state) {
    case TMediumState::Ready:
      return "ready";
    case TMediumState::TrayOpen:
      return "tray open";
    case TMediumState::NoDisc:
      return "no disc";
    case TMediumState::Busy:
      return "busy";
    case TMediumState::NotReady:
      return "not ready";
  }
  return "?";
}

TEST(Tray, TheEjectButtonOpensAndClosesTheTrayAndTheStateSaysWhatIsWrong) {
  struct Case {
    const char* medium;
    TMediumState closed;
  } cases[] = {
      {"cd-r", TMediumState::Ready}, {"dvd+rw", TMediumState::Ready}, {"none", TMediumState::NoDisc}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.medium);
    HeldDrive h(c.medium);
    ASSERT_TRUE(h.Select());
    TSCSIDevice& d = *h.drive;
    EXPECT_STREQ(StateName(d.GetMediumState()), StateName(c.closed));
    EXPECT_FALSE(d.TrayOpen());

    ASSERT_TRUE(d.EjectMedium()) << d.LastError();
    EXPECT_TRUE(d.TrayOpen());
    EXPECT_STREQ(StateName(d.GetMediumState()), "tray open");
    EXPECT_EQ(d.LastError(), "NOT READY (MEDIUM NOT PRESENT - TRAY OPEN)");

    ASSERT_TRUE(d.LoadMedium()) << d.LastError();
    EXPECT_FALSE(d.TrayOpen());
    // A disc that came in is reported once and the command sent again.
    EXPECT_STREQ(StateName(d.GetMediumState()), StateName(c.closed));
  }
}

TEST(Tray, ADriveBusyFormattingIsBusyWithItsReason) {
  HeldDrive h("dvd+rw");
  ASSERT_TRUE(h.Select());
  TSCSIDevice& d = *h.drive;
  ASSERT_TRUE(
      d.FormatUnit(0x11, kFormatDVDPlusRW.data(), static_cast<std::uint16_t>(kFormatDVDPlusRW.size())))
      << d.LastError();
  EXPECT_STREQ(StateName(d.GetMediumState()), "busy");
  EXPECT_EQ(d.LastError(), "NOT READY (LOGICAL UNIT NOT READY, FORMAT IN PROGRESS)");
  ASSERT_TRUE(DriveWorkOf(d.LastSense().data()));
  EXPECT_EQ(DriveWorkOf(d.LastSense().data())->What, TDriveWork::Formatting);
  EXPECT_FALSE(d.TrayOpen());
}

// A drive that blanks a disc for a program that has gone since (it was
// ended during a full erase) is busy with the disc in it, which it says with
// how far it has come; a drive that only becomes ready is not busy.
TEST(Tray, ADriveStillBlankingForAProgramThatHasGoneIsBusyWithItsProgress) {
  HeldDrive h("cd-rw");
  {
    VirtualRecorderConfig config;
    config.image_path = h.machine.files / "e.img";
    config.initial_medium = VirtualMedium::CdRw;
    const std::unique_ptr<VirtualRecorder> earlier = VirtualRecorder::Open(config);
    ScsiCommand blank;
    blank.cdb = {0xA1, 0x10};  // full blank, Immed: the drive goes on alone
    blank.cdb_length = 12;
    ASSERT_EQ(earlier->Execute(blank).status, kScsiGood);
    // A third of the blank passes before the program is gone.
    h.clock.Advance(std::chrono::seconds(400));
  }
  ASSERT_TRUE(h.Select());
  TSCSIDevice& d = *h.drive;
  EXPECT_STREQ(StateName(d.GetMediumState()), "busy");
  const std::optional<TDriveWork> work = DriveWorkOf(d.LastSense().data());
  ASSERT_TRUE(work);
  EXPECT_EQ(work->What, TDriveWork::Blanking);
  EXPECT_EQ(work->Percent, std::optional<int>(33));
  EXPECT_EQ(DriveWorkText(*work), "is still erasing the disc in it (33% done)");
  h.clock.Advance(std::chrono::seconds(800));
  EXPECT_STREQ(StateName(d.GetMediumState()), "ready");
}

// The words for each answer of a drive busy with its disc: what it does
// and, where the drive says, how far it has come; nothing for an answer
// that names no long operation.
TEST(Tray, EachLongOperationIsToldInWords) {
  struct Case {
    std::uint8_t response, key, asc, ascq, sksv, high, low;
    const char* words;  // null: no long operation
  } const cases[] = {
      {0x70, 0x02, 0x04, 0x07, 0x80, 0x80, 0x00, "is still erasing the disc in it (50% done)"},
      {0x70, 0x02, 0x04, 0x07, 0x00, 0x80, 0x00, "is still erasing the disc in it"},
      {0xF0, 0x02, 0x04, 0x07, 0x80, 0x00, 0x00, "is still erasing the disc in it (0% done)"},
      {0x70, 0x02, 0x04, 0x04, 0x80, 0x40, 0x00, "is still formatting the disc in it (25% done)"},
      {0x71, 0x02, 0x04, 0x08, 0x80, 0xFF, 0xFF,
       "is still writing the end of a track or session to the disc in it (99% done)"},
      {0x70, 0x02, 0x04, 0x01, 0x00, 0x00, 0x00, nullptr},  // becoming ready
      {0x70, 0x02, 0x04, 0x00, 0x00, 0x00, 0x00, nullptr},  // no reason given
      {0x70, 0x02, 0x3A, 0x02, 0x00, 0x00, 0x00, nullptr},  // tray open
      {0x70, 0x06, 0x04, 0x07, 0x00, 0x00, 0x00, nullptr},  // not a NOT READY
      {0x00, 0x02, 0x04, 0x07, 0x00, 0x00, 0x00, nullptr},  // no sense data
  };
  for (const Case& c : cases) {
    std::array<std::uint8_t, kSenseAreaSize> sense{};
    sense[0] = c.response;
    sense[2] = c.key;
    sense[7] = 10;
    sense[12] = c.asc;
    sense[13] = c.ascq;
    sense[15] = c.sksv;
    sense[16] = c.high;
    sense[17] = c.low;
    SCOPED_TRACE(testing::Message() << std::hex << int(c.key) << "/" << int(c.asc) << "/" << int(c.ascq));
    const std::optional<TDriveWork> work = DriveWorkOf(sense.data());
    ASSERT_EQ(work.has_value(), c.words != nullptr);
    if (work) {
      EXPECT_EQ(DriveWorkText(*work), c.words);
    }
  }
}

// A drive whose sense names no tray position (3A/00): its media status
// tells, and a drive without one reads as empty.
class PlainNoMediumDrive final : public ScsiTarget {
 public:
  explicit PlainNoMediumDrive(int tray_open) : tray_open_(tray_open) {}
  ScsiResult Execute(const ScsiCommand& command) override {
    if (command.opcode() == 0x12) {
      const std::uint8_t inquiry[36] = {5, 0x80, 0x05, 0x32, 31, 0, 0, 0, 'P', 'L', 'A', 'I', 'N'};
      const auto n = std::min<std::uint32_t>(command.data_length, sizeof inquiry);
      std::memcpy(command.data, inquiry, n);
      ScsiResult result;
      result.transferred = n;
      return result;
    }
    if (command.opcode() == 0x4A && tray_open_ >= 0) {
      const std::uint8_t status[8] = {0, 6, 0x04, 0x10, 0, static_cast<std::uint8_t>(tray_open_), 0, 0};
      const auto n = std::min<std::uint32_t>(command.data_length, sizeof status);
      std::memcpy(command.data, status, n);
      ScsiResult result;
      result.transferred = n;
      return result;
    }
    if (command.opcode() == 0x00) return CheckCondition(0x02, 0x3A, 0x00);
    return CheckCondition(0x05, 0x20, 0x00);
  }
  std::optional<ScsiAddress> Address() const override { return std::nullopt; }
  std::string Describe() const override { return "plain"; }

 private:
  int tray_open_;  // -1: no media status at all
};

TEST(Tray, WithoutATrayPositionInTheSenseTheMediaStatusDecides) {
  struct Case {
    int tray_open;
    TMediumState state;
  } cases[] = {{1, TMediumState::TrayOpen}, {0, TMediumState::NoDisc}, {-1, TMediumState::NoDisc}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tray_open);
    FakeClock clock;
    ScopedClock scoped_clock{clock};
    DriveMachine machine;
    machine.factory = [&c](const DriveMapEntry&) {
      return std::make_unique<PlainNoMediumDrive>(c.tray_open);
    };
    machine.Start("[E]\nImage=e.img\n");
    TSCSIDevice d;
    ASSERT_TRUE(d.InitializeASPI(true, ""));
    ASSERT_EQ(d.Devices.size(), 1u);
    d.SetDeviceID(d.Devices[0]);
    EXPECT_STREQ(StateName(d.GetMediumState()), StateName(c.state));
    // The text stays the one of TEST UNIT READY.
    EXPECT_EQ(d.LastError(), "NOT READY (MEDIUM NOT PRESENT)");
  }
}

TEST(Lending, TheOtherProgramHasTheDriveUntilItIsTakenBack) {
  HeldDrive h("cd-r");
  ASSERT_TRUE(h.Select());
  TSCSIDevice& d = *h.drive;
  std::string refused;
  EXPECT_EQ(h.OtherProgram(&refused), nullptr) << "the program holds the drive after its scan";
  EXPECT_NE(refused.find("is in use by another program"), std::string::npos) << refused;

  std::string error;
  ASSERT_TRUE(HandOverDrive('E', kHolder, error)) << error;
  // The program's own commands meanwhile say who has the drive.
  EXPECT_FALSE(d.TestUnitReady());
  EXPECT_EQ(d.LastError(), "E: the drive is lent to the audio burning process");
  {
    auto other = h.OtherProgram(&refused);
    ASSERT_NE(other, nullptr) << refused;
    other->OpenTray();
    EXPECT_FALSE(ReclaimDrive('E', error));
    EXPECT_NE(error.find("is in use by another program"), std::string::npos) << error;
  }
  ASSERT_TRUE(ReclaimDrive('E', error)) << error;
  EXPECT_EQ(h.OtherProgram(), nullptr) << "held again";
  EXPECT_TRUE(d.TrayOpen()) << "what the other program did is seen";
}

TEST(Lending, NoDriveToBeHadIsNamedWithItsReason) {
  HeldDrive h("cd-r");
  std::string refused;
  auto other = h.OtherProgram(&refused);
  ASSERT_NE(other, nullptr) << refused;
  EXPECT_FALSE(h.drive->InitializeASPI(true, ""));
  // The holder is named: here this very test program holds the drive.
  EXPECT_EQ(h.drive->LastError(), "NO CD OR DVD DRIVE ANSWERED: E: The virtual recorder \"" + h.StatePath() +
                                    "\" is in use by another program (process " + std::to_string(::getpid()) +
                                    ", another copy of this one)");
}

TEST(Lending, AMachineWithoutDrivesSaysSo) {
  FakeClock clock;
  ScopedClock scoped_clock{clock};
  DriveMachine machine;
  machine.Start("");
  TSCSIDevice d;
  EXPECT_FALSE(d.InitializeASPI(true, ""));
  EXPECT_EQ(d.LastError().rfind("NO CD OR DVD DRIVE FOUND (the ASPI manager library did not load: ", 0), 0u)
      << d.LastError();
}

}  // namespace
