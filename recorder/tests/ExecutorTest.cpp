/*
 * Checks how a device object turns a request block into a sent command and a readable outcome,
 * with a scripted transport in place of a drive. The tests that send commands install a FakeAspi,
 * whose exec handler plays the drive by filling in the status and sense of the block it is handed.
 * They then call a TSCSIDevice and read the outcome back through LastError, LastSense and
 * TargetBusy, or look at the commands and aborts the fake recorded. Tests in which a command may
 * stay pending install a fake clock first, and the threaded ones share a single device between two
 * threads.
 */
#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/Clock.h"
#include "recorder/tests/FakeAspi.h"
#include "recorder/xrDrvLib.h"

namespace {

// The three address parts differ from each other, so a swapped pair would show. ErrorLogged starts
// false because the debug line for a failed command is written only while that latch is clear.
struct SelectedDevice : TSCSIDevice {
  SelectedDevice() {
    HaId = 1;
    Target = 2;
    Lun = 3;
    ErrorLogged = false;
  }
};

TEST(Executor, CompletesTheBlockAndJudgesByStatus) {
  FakeAspi aspi;
  SelectedDevice drive;
  TSRB seen{};
  aspi.exec = [&](TSRB& srb) {
    // Copied before the status is set, so the checks below see the block as it was sent.
    seen = srb;
    srb.SRB_Status = SS_COMP;
  };
  TSRB srb{};
  srb.CDBByte[0] = 0x00;
  srb.CDBByte[1] = 0xFF;
  srb.SRB_Flags = SRB_EVENT_NOTIFY;
  // The 1 says only that the command was sent. A command that times out returns 1 as well, so
  // success has to be judged by SRB_Status.
  EXPECT_EQ(drive.ExecSCSICommand(srb, 1000), 1);
  EXPECT_EQ(seen.SRB_Cmd, SC_EXEC_SCSI_CMD);
  EXPECT_EQ(seen.SRB_HaId, 1);
  EXPECT_EQ(seen.SRB_Target, 2);
  EXPECT_EQ(seen.SRB_Lun, 3);
  EXPECT_EQ(seen.SRB_SenseLen, 24);
  // LUN 3 shifted into bits 7-5 is 0x60, and the low five bits of 0xFF are 0x1F; together they
  // give 0x7F.
  EXPECT_EQ(seen.CDBByte[1], 0x7F);  // LUN 3 in bits 7-5, bits 4-0 kept
  EXPECT_TRUE(drive.LastError().empty());
}

TEST(Executor, ErrorTextsFromInjectedSense) {
  struct Case {
    const char* name;
    std::function<void(TSRB&)> answer;
    const char* text;
    // What TargetBusy must say afterwards; only target status 08h makes it true in this table.
    bool busy;
  };
  const std::vector<Case> cases = {
      {"tray open", [](TSRB& s) { FailWithSense(s, 0x02, 0x3A, 0x02); },
       "NOT READY (MEDIUM NOT PRESENT - TRAY OPEN)", false},
      {"unlisted pair", [](TSRB& s) { FailWithSense(s, 0x05, 0x64, 0x02); }, "ILLEGAL REQUEST (100,2)",
       false},
      {"no additional length", [](TSRB& s) { FailWithSense(s, 0x03, 0x11, 0x00, 0); }, "MEDIUM ERROR", false},
      {"deferred error code",
       [](TSRB& s) {
         // Error code 71h marks a deferred error; key and additional sense are read just as for
         // 70h.
         FailWithSense(s, 0x06, 0x28, 0x00);
         s.SenseArea[0] = 0x71;
       },
       "UNIT ATTENTION (NOT READY TO READY CHANGE, MEDIUM MAY HAVE CHANGED)", false},
      {"valid bit set",
       [](TSRB& s) {
         // F0h is 70h with the valid bit on top, which must not change how the rest is decoded.
         FailWithSense(s, 0x04, 0x09, 0x01);
         s.SenseArea[0] = 0xF0;
       },
       "HARDWARE ERROR (TRACKING SERVO FAILURE)", false},
      {"descriptor format",
       [](TSRB& s) {
         // Only the error code is changed, the other bytes stay where FailWithSense put them. With
         // 72h the key is named UNKNOWN, while the additional sense pair is still looked up.
         FailWithSense(s, 0x05, 0x24, 0x00);
         s.SenseArea[0] = 0x72;
       },
       "UNKNOWN (INVALID FIELD IN CDB)", false},
      {"key 9 keeps the status text", [](TSRB& s) { FailWithSense(s, 0x09, 0x00, 0x00); },
       "CHECK CONDITION (NO ADDITIONAL SENSE INFORMATION)", false},
      {"filemark", [](TSRB& s) { FailWithSense(s, 0x80, 0x00, 0x00, 0); }, "FILEMARK", false},
      {"busy",
       [](TSRB& s) {
         s.SRB_Status = SS_ERR;
         s.SRB_TargStat = 0x08;
       },
       "TARGET BUSY", true},
      {"no device", [](TSRB& s) { s.SRB_Status = SS_NO_DEVICE; }, "NO DEVICE", false},
      {"selection timeout",
       [](TSRB& s) {
         // The host status alone decides the text here: no target status and no sense data are
         // given.
         s.SRB_Status = SS_ERR;
         s.SRB_HaStat = 0x11;
       },
       "SELECTION TIMEOUT", false},
      // A failure without sense data still says what happened.
      {"empty sense",
       [](TSRB& s) {
         s.SRB_Status = SS_ERR;
         s.SRB_TargStat = 0x02;
       },
       "COMMAND FAILED (STATUS 04H, HOST 00H, TARGET 02H)", false},
      {"host failure without status", [](TSRB& s) { s.SRB_Status = SS_ERR; },
       "COMMAND FAILED (STATUS 04H, HOST 00H, TARGET 00H)", false},
  };
  for (const auto& c : cases) {
    FakeAspi aspi;
    SelectedDevice drive;
    aspi.exec = c.answer;
    EXPECT_FALSE(drive.TestUnitReady()) << c.name;
    EXPECT_EQ(drive.LastError(), c.text) << c.name;
    EXPECT_EQ(drive.TargetBusy(), c.busy) << c.name;
    // The next command starts clean.
    aspi.exec = [](TSRB& s) { s.SRB_Status = SS_COMP; };
    EXPECT_TRUE(drive.TestUnitReady()) << c.name;
    EXPECT_TRUE(drive.LastError().empty()) << c.name;
    EXPECT_FALSE(drive.TargetBusy()) << c.name;
    // A success also wipes the sense bytes, so a caller can't take an older failure's sense for
    // that of the last command.
    EXPECT_EQ(drive.LastSense(), (std::array<std::uint8_t, kSenseAreaSize>{})) << c.name;
  }
}

TEST(Executor, KeepsTheSenseOfTheLastFailure) {
  FakeAspi aspi;
  SelectedDevice drive;
  aspi.exec = [](TSRB& s) { FailWithSense(s, 0x02, 0x04, 0x04); };
  EXPECT_FALSE(drive.TestUnitReady());
  // In fixed-format sense data byte 2 holds the key, byte 12 the additional sense code and byte 13
  // its qualifier.
  EXPECT_EQ(drive.LastSense()[2], 0x02);
  EXPECT_EQ(drive.LastSense()[12], 0x04);
  EXPECT_EQ(drive.LastSense()[13], 0x04);
  EXPECT_EQ(drive.LastError(), "NOT READY (LOGICAL UNIT NOT READY, FORMAT IN PROGRESS)");
}

TEST(Executor, AbortsACommandThatDoesNotEndAndWaitsAtLeastTenSeconds) {
  FakeClock clock;
  ScopedClock scoped(clock);
  FakeAspi aspi;
  SelectedDevice drive;
  aspi.exec = [](TSRB&) {};  // never completes
  TSRB srb{};
  srb.CDBByte[0] = 0x00;
  const auto start = clock.TickMs();
  EXPECT_EQ(drive.ExecSCSICommand(srb, 1000), 1);
  // The caller asked for 1000 ms, but shorter timeouts are raised to 10000 ms. The 30000 ms
  // further down is above that floor and is kept as given.
  EXPECT_EQ(clock.TickMs() - start, 10000u);
  EXPECT_EQ(srb.SRB_Status, SS_ERR);
  EXPECT_EQ(srb.SRB_HaStat, 0x09);
  ASSERT_EQ(aspi.aborts.size(), 1u);
  EXPECT_EQ(aspi.aborts[0].SRB_Cmd, SC_ABORT_SRB);
  EXPECT_EQ(aspi.aborts[0].SRB_HaId, 1);
  // The abort must name the very block that is pending, by its address, not a copy of it.
  EXPECT_EQ(aspi.aborts[0].SRB_ToAbort, &srb);
  EXPECT_EQ(drive.LastError(), "COMMAND TIMEOUT");

  srb = TSRB{};
  const auto second = clock.TickMs();
  drive.ExecSCSICommand(srb, 30000);
  EXPECT_EQ(clock.TickMs() - second, 30000u);
}

TEST(Executor, NothingIsSentWithoutTransportOrDrive) {
  // A bare TSCSIDevice, not SelectedDevice, because its address has to be still unset.
  TSCSIDevice drive;
  TSRB srb{};
  {
    FakeAspi aspi;
    EXPECT_EQ(drive.ExecSCSICommand(srb, 0), 0xE2);  // no drive selected
    EXPECT_EQ(srb.SRB_Status, SS_PENDING);
    EXPECT_EQ(drive.LastError(), "NO DRIVE SELECTED");
    // A pending block is no success: the write was never made.
    EXPECT_FALSE(drive.Write10(0, 1, drive.DriveDataBuffer.data(), 2048));
    EXPECT_TRUE(aspi.sent.empty());
  }
  // Any address counts as a selected drive, 0:0:0 included, so the refusal below can come only
  // from the uninitialized layer.
  drive.HaId = drive.Target = drive.Lun = 0;
  // The layer state is shared by the whole process, so it is put back at the end for the tests
  // that follow.
  AspiLayerState saved = AspiLayer();
  AspiLayer().ASPIInitialized = false;
  EXPECT_EQ(drive.ExecSCSICommand(srb, 0), 0xE2);
  EXPECT_EQ(drive.LastError(), "SCSI LAYER NOT INITIALIZED");
  AspiLayer() = saved;
}

TEST(Executor, Write10OnlyCountsACompletedCommand) {
  FakeClock clock;
  ScopedClock scoped(clock);
  FakeAspi aspi;
  SelectedDevice drive;
  std::vector<std::uint8_t> data(2048);
  aspi.exec = [](TSRB& s) { s.SRB_Status = SS_COMP; };
  EXPECT_TRUE(drive.Write10(0, 1, data.data(), 2048));
  // A block left pending must count as a failed write. The fake clock lets the wait for it run out
  // without real time passing.
  aspi.exec = [](TSRB& s) { s.SRB_Status = SS_PENDING; };
  EXPECT_FALSE(drive.Write10(0, 1, data.data(), 2048));
  // 0x50 joins the ASPI flags for event notification (0x40) and for data going to the device
  // (0x10).
  EXPECT_EQ(aspi.sent.back().flags, 0x50);
}

TEST(Executor, OneDebugLineForAFailedFirstCommand) {
  FakeAspi aspi;
  SelectedDevice drive;
  std::vector<std::pair<std::string, int>> lines;
  drive.OnDebugMessage = [&](TSCSIDevice* sender, const std::string& text, std::uint8_t type) {
    EXPECT_EQ(sender, &drive);
    lines.emplace_back(text, type);
  };
  aspi.exec = [](TSRB& s) {
    FailWithSense(s, 0x05, 0x21, 0x00);
    // Marks the first data byte, so the debug line shows that it dumps the buffer's contents.
    if (s.SRB_BufPointer) s.SRB_BufPointer[0] = 0xAB;
  };
  // Aligned, because an unaligned buffer gets a debug line of its own and would upset the count.
  alignas(4) std::uint8_t buffer[4] = {};
  drive.Read10(0x10, 2, buffer, 3);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].second, 0);
  // After the name come the opcode, flags and CDB length, then the address 1:2:3, status 04 and
  // buffer length 3. The CDB follows without its opcode: 60 is LUN 3, then block 10h and a count
  // of 2. After the bar stand the three data bytes, host status 00, target status 02, and the
  // sense error code 70 with key 05.
  EXPECT_EQ(lines[0].first,
            "<<< READ (10)              (28) {48|0A} - 1:2:3 <04> [00003] "
            "60 00 00 00 10 00 00 02 00 00 00 00 00 00 00  |AB 00 00 = 00 02 70 05 ASC:21,ASQ:00 "
            "ILLEGAL REQUEST (LOGICAL BLOCK ADDRESS OUT OF RANGE)");
  // The latch is set by the first command, so later failures stay quiet.
  drive.Read10(0x10, 2, buffer, 3);
  EXPECT_EQ(lines.size(), 1u);
}

TEST(Executor, NoDebugLineForQuietCommandsOrLongWrite) {
  for (int variant = 0; variant < 2; ++variant) {
    FakeAspi aspi;
    SelectedDevice drive;
    int lines = 0;
    drive.OnDebugMessage = [&](TSCSIDevice*, const std::string&, std::uint8_t) { ++lines; };
    if (variant == 0) {
      aspi.exec = [](TSRB& s) { FailWithSense(s, 0x02, 0x3A, 0x00); };
      drive.TestUnitReady();  // opcode 00h is one of the quiet ones
    } else {
      aspi.exec = [](TSRB& s) { FailWithSense(s, 0x02, 0x04, 0x08); };
      std::uint8_t data[4] = {};
      drive.Write10(0, 1, data, 4);
    }
    // The latch is set even though no line was written, which is why the Read10 below, a failure
    // that would be logged if it came first, stays quiet too.
    EXPECT_TRUE(drive.ErrorLogged);
    aspi.exec = [](TSRB& s) { FailWithSense(s, 0x05, 0x21, 0x00); };
    std::uint8_t buffer[4] = {};
    drive.Read10(0, 1, buffer, 4);
    EXPECT_EQ(lines, 0) << variant;
  }
}

TEST(Executor, UnalignedBufferLine) {
  FakeAspi aspi;
  SelectedDevice drive;
  // With the latch already set no failure line can appear, so the one line expected is the
  // alignment notice, which ignores the latch.
  drive.ErrorLogged = true;
  std::vector<std::string> lines;
  drive.OnDebugMessage = [&](TSCSIDevice*, const std::string& text, std::uint8_t) { lines.push_back(text); };
  alignas(8) std::uint8_t buffer[16] = {};
  drive.Read10(0, 1, buffer + 1, 8);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "aaaa" + std::to_string(reinterpret_cast<std::uintptr_t>(buffer + 1)));
}

// TEST UNIT READY finds the tray open, REZERO UNIT finds the drive busy:
// two outcomes no thread can mistake for the other's.
void TrayOpenOrBusy(TSRB& s) {
  if (s.CDBByte[0] == 0x00) {
    FailWithSense(s, 0x02, 0x3A, 0x02);
  } else {
    s.SRB_Status = SS_ERR;
    s.SRB_TargStat = 0x08;
  }
}

TEST(Executor, EachThreadReadsTheOutcomeOfItsOwnCommand) {
  FakeAspi aspi;
  SelectedDevice drive;
  aspi.exec = TrayOpenOrBusy;
  EXPECT_FALSE(drive.TestUnitReady());
  // Another thread's command ends before this thread looks at its outcome.
  std::string other_error;
  bool other_busy = false;
  std::thread([&] {
    EXPECT_FALSE(drive.RezeroUnit());
    other_error = drive.LastError();
    other_busy = drive.TargetBusy();
  }).join();
  // Had the outcome been kept once per device, this would now read TARGET BUSY from the other
  // thread's command.
  EXPECT_EQ(drive.LastError(), "NOT READY (MEDIUM NOT PRESENT - TRAY OPEN)");
  EXPECT_EQ(drive.LastSense()[12], 0x3A);
  EXPECT_FALSE(drive.TargetBusy());
  EXPECT_EQ(other_error, "TARGET BUSY");
  EXPECT_TRUE(other_busy);
}

// Whether thread `tid` of this process sleeps in the kernel waiting for a
// lock (a futex), by what the kernel says the thread is in.
bool WaitsForALock(pid_t tid) {
  std::ifstream in("/proc/self/task/" + std::to_string(tid) + "/syscall");
  long call = -1;
  // The kernel writes the number of the system call the thread is blocked in, or the word
  // "running", which fails to parse as a number and so gives false, as does a file that can't be
  // opened.
  return in >> call && call == SYS_futex;
}

TEST(Executor, ACommandFromAnotherThreadWaitsForTheOneInFlight) {
  FakeAspi aspi;
  SelectedDevice drive;
  std::mutex mutex;
  std::condition_variable changed;
  bool other_sending = false, other_arrived = false;
  std::atomic<pid_t> other_tid{0};
  std::atomic<bool> in_flight{false};
  bool overlapped = false, held_back = false;
  std::string other_error;
  // Started inside the exec handler but joined by the test body, so it has to outlive the
  // handler's call.
  std::thread other;
  aspi.exec = [&](TSRB& s) {
    // Only the other thread's REZERO UNIT comes this way. It notes whether the first command was
    // still with the drive and answers at once.
    if (s.CDBByte[0] != 0x00) {
      overlapped = in_flight;
      {
        std::lock_guard lock(mutex);
        other_arrived = true;
      }
      changed.notify_all();
      TrayOpenOrBusy(s);
      return;
    }
    // While this TEST UNIT READY is with the drive, the other thread sends
    // its command. It must not reach the drive before this one has ended:
    // this one ends once the other thread has reached the drive after all,
    // or sleeps waiting for a lock, held back, at every look for 50 ms in a
    // row (however long the machine takes to run it that far).
    in_flight = true;
    other = std::thread([&] {
      other_tid = static_cast<pid_t>(syscall(SYS_gettid));
      {
        std::lock_guard lock(mutex);
        other_sending = true;
      }
      changed.notify_all();
      drive.RezeroUnit();
      other_error = drive.LastError();
    });
    {
      std::unique_lock lock(mutex);
      // The other thread stores its id before it sets other_sending, so from here on other_tid is
      // valid.
      changed.wait(lock, [&] { return other_sending; });
      for (int waiting_looks = 0; !other_arrived && waiting_looks < 50;) {
        // One look that finds the thread not waiting starts the count again: 49 sleeping looks and
        // one running look leave it at 0.
        waiting_looks = WaitsForALock(other_tid) ? waiting_looks + 1 : 0;
        // The wait gives up the mutex for its length. If the other command did reach the handler,
        // it can then take the mutex and report itself, and is not mistaken for one held back.
        changed.wait_for(lock, std::chrono::milliseconds(1), [&] { return other_arrived; });
      }
      held_back = !other_arrived;
    }
    // Cleared before this handler returns, since the held-back command may reach the drive as soon
    // as it does.
    in_flight = false;
    TrayOpenOrBusy(s);
  };
  aspi.sent.clear();  // the scan's
  EXPECT_FALSE(drive.TestUnitReady());
  // The join comes before the checks because overlapped and other_error are written by the other
  // thread without a lock.
  other.join();
  EXPECT_FALSE(overlapped);
  EXPECT_TRUE(held_back);
  EXPECT_EQ(drive.LastError(), "NOT READY (MEDIUM NOT PRESENT - TRAY OPEN)");
  EXPECT_EQ(other_error, "TARGET BUSY");
  EXPECT_EQ(aspi.Opcodes(), (std::vector<std::uint8_t>{0x00, 0x01}));
}

// A moment while the drive had a command of the calling thread's is known
// to lie in that command; one in another thread's command is not the
// calling thread's.
TEST(Executor, KnowsWhetherAMomentLayInOneOfTheThreadsCommands) {
  using Time = std::chrono::steady_clock::time_point;
  FakeAspi aspi;
  SelectedDevice drive;
  Time during{}, during_other{};
  aspi.exec = [&](TSRB& s) {
    (s.CDBByte[0] == 0x00 ? during : during_other) = std::chrono::steady_clock::now();
    s.SRB_Status = SS_COMP;
  };
  EXPECT_TRUE(drive.TestUnitReady());
  std::thread([&] {
    EXPECT_TRUE(drive.RezeroUnit());
    // Asked on the thread that sent the command; the same moment asked from the main thread below
    // must give false.
    EXPECT_TRUE(InDriveCommandAt(during_other));
  }).join();
  EXPECT_TRUE(InDriveCommandAt(during));
  EXPECT_FALSE(InDriveCommandAt(during_other));
}

TEST(Executor, CommandNamesAndByteOrder) {
  EXPECT_EQ(ScsiCommandName(0x00), "TEST UNIT READY       ");
  EXPECT_EQ(ScsiCommandName(0x23), "READ FORMAT CAPACITIES");
  EXPECT_EQ(ScsiCommandName(0xBF), "SEND DVD STRUCTURE    ");
  EXPECT_EQ(ScsiCommandName(0x02), "02");
  EXPECT_EQ(ScsiCommandName(0xFE), "FE");
  int named = 0;
  // A named opcode gives a text padded to 22 characters and an unnamed one just two hex digits, so
  // the length tells them apart. Naming another opcode changes the total below.
  for (int op = 0; op < 256; ++op) named += ScsiCommandName(static_cast<std::uint8_t>(op)).size() == 22;
  EXPECT_EQ(named, 51);
  EXPECT_EQ(SwapWord(0x1234), 0x3412);
  EXPECT_EQ(SwapDWord(0x12345678u), 0x78563412u);
  const std::uint8_t from[3] = {1, 2, 3};
  std::uint8_t to[3] = {};
  ReverseBytes(from, to, 3);
  EXPECT_EQ(to[0], 3);
  EXPECT_EQ(to[2], 1);
  // A second has 75 frames and a minute 4500, so this is 355500 + 4425 + 74 = 359999. It is a
  // plain count of frames, with no lead-in offset taken off.
  EXPECT_EQ(MSFToFrames(0, 79, 59, 74), 79u * 4500 + 59 * 75 + 74);
  EXPECT_EQ(MSFToFrames(1, 0, 0, 0), 270000u);
}

}  // namespace
