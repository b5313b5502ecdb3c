/*
 * Sends ASPI request blocks to a manager whose drives come from an imitation device tree and whose
 * kernel is a callback, so no real hardware takes part. A block goes through SendCommand, is
 * turned away there or passed on to the fake kernel or fake recorder, and comes back with its
 * status and output fields filled in. The tests compare the returned code with those fields and
 * with what the kernel recorded. The drive map keeps using the kernel object it was given, so a
 * test may replace the kernel's answer after the manager is built.
 */
#include "platform/devices/AspiManager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/devices/DriveMap.h"
#include "platform/devices/WinHost.h"
#include "platform/devices/tests/DeviceFixtures.h"

namespace {

// Two real drives (kernel hosts 4 and 2) and the stand-in recorder.
struct AspiFixture {
  MachineTree machine;
  TempDir files;
  FakeSgKernel kernel;
  // Not owned here: the factory below hands the object over and keeps only this pointer. It stays
  // null until the drive map calls the factory, and must not be used once the manager is gone.
  FakeTarget* recorder = nullptr;
  // Declared last so that it is destroyed first, while the kernel and the directories it works
  // with still exist.
  std::unique_ptr<AspiManager> manager;

  explicit AspiFixture(bool with_drives = true) {
    if (with_drives) {
      // The device numbers run against the host numbers on purpose: sr0 sits on host 4 and sr1 on
      // host 2, so a manager that ordered adapters by device name would fail the tests.
      machine.AddDrive(0, "4:0:0:0", false);
      machine.AddDrive(1, "2:0:3:0", false);
    }
    // INQUIRY succeeds but delivers only 36 bytes, whatever was asked for: a 96-byte request
    // leaves a residual of 60. Any other command fails with the sense below.
    kernel.answer = [](sg_io_hdr_t& hdr) {
      if (hdr.cmdp[0] == 0x12) {
        std::memset(hdr.dxferp, 0, hdr.dxfer_len);
        static_cast<std::uint8_t*>(hdr.dxferp)[0] = 0x05;
        hdr.resid = static_cast<int>(hdr.dxfer_len) - 36;
        return 0;
      }
      const std::uint8_t sense[] = {0x70, 0, 0x02, 0, 0, 0, 0, 10, 0, 0, 0, 0, 0x3A, 0x01, 0, 0, 0, 0};
      std::memcpy(hdr.sbp, sense, sizeof sense);
      hdr.sb_len_wr = sizeof sense;
      hdr.status = 0x02;
      return 0;
    };
    DriveMapOptions options;
    options.root = machine.dir.path();
    options.data_dir = files / "data";
    // The factory captures this, so the fixture has to stay at the address where it was built.
    manager = std::make_unique<AspiManager>(
        std::make_unique<DriveMap>(options, kernel, [this](const DriveMapEntry&) {
          auto target = std::make_unique<FakeTarget>();
          recorder = target.get();
          return target;
        }));
  }
};

// Builds a valid block for one test to send or spoil. Opcodes from 0x20 on get a 10-byte CDB and
// lower ones 6 bytes, so 0x25 gets 10 and 0x12 gets 6. The buffer is only pointed to and must
// outlive the block. For INQUIRY the length also goes into one CDB byte, so it must not exceed
// 255.
SRB_ExecSCSICmd Exec(BYTE ha, BYTE target, BYTE opcode, BYTE flags, BYTE* buffer, DWORD length) {
  SRB_ExecSCSICmd srb{};
  srb.SRB_Cmd = SC_EXEC_SCSI_CMD;
  srb.SRB_HaId = ha;
  srb.SRB_Target = target;
  srb.SRB_Flags = flags;
  srb.SRB_BufLen = length;
  srb.SRB_BufPointer = buffer;
  srb.SRB_SenseLen = 24;
  srb.SRB_CDBLen = opcode >= 0x20 ? 10 : 6;
  srb.CDBByte[0] = opcode;
  srb.CDBByte[4] = opcode == 0x12 ? static_cast<BYTE>(length) : 0;
  return srb;
}

}  // namespace

TEST(AspiManager, AdaptersAndDevices) {
  AspiFixture f;
  // Kernel host 2 -> adapter 0 (sr1, target 3), host 4 -> adapter 1 (sr0),
  // the recorder on adapter 2.
  EXPECT_EQ(f.manager->GetSupportInfo(), (DWORD{SS_COMP} << 8) | 3);
  EXPECT_TRUE(f.manager->Problems().empty());

  SRB_HAInquiry inquiry{};
  inquiry.SRB_Cmd = SC_HA_INQUIRY;
  inquiry.SRB_HaId = 2;
  EXPECT_EQ(f.manager->SendCommand(&inquiry), SS_COMP);
  EXPECT_EQ(inquiry.SRB_Status, SS_COMP);
  EXPECT_EQ(inquiry.HA_Count, 3);
  EXPECT_EQ(inquiry.HA_SCSI_ID, 7);
  // The manager name fills its 16 bytes with trailing spaces and is therefore read by length,
  // while the adapter name is compared as a C string and needs its terminator.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(inquiry.HA_ManagerId), 16), "ASPI FOR LINUX  ");
  EXPECT_STREQ(reinterpret_cast<char*>(inquiry.HA_Identifier), "VIRTUAL 2");
  EXPECT_EQ(inquiry.HA_Unique[3], 8);
  inquiry.SRB_HaId = 3;
  EXPECT_EQ(f.manager->SendCommand(&inquiry), SS_INVALID_HA);
  EXPECT_EQ(inquiry.HA_Count, 3) << "the count is told even for an adapter that does not exist";

  struct Case {
    BYTE ha, target, lun;
    BYTE status, type;
    char letter;
  };
  // After the three devices come an empty target on a valid adapter, a second LUN on a drive that
  // has only LUN 0, and an adapter out of range. The type in that last row is never compared.
  const Case cases[] = {
      {0, 3, 0, SS_COMP, DTYPE_CDROM, 'E'},      {1, 0, 0, SS_COMP, DTYPE_CDROM, 'D'},
      {2, 0, 0, SS_COMP, DTYPE_CDROM, 'F'},      {0, 0, 0, SS_NO_DEVICE, DTYPE_UNKNOWN, 0},
      {1, 0, 1, SS_NO_DEVICE, DTYPE_UNKNOWN, 0}, {7, 0, 0, SS_INVALID_HA, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.ha) << ":" << int(c.target) << ":" << int(c.lun));
    SRB_GDEVBlock device{};
    device.SRB_Cmd = SC_GET_DEV_TYPE;
    device.SRB_HaId = c.ha;
    device.SRB_Target = c.target;
    device.SRB_Lun = c.lun;
    EXPECT_EQ(f.manager->SendCommand(&device), c.status);
    if (c.status != SS_INVALID_HA) {
      EXPECT_EQ(device.SRB_DeviceType, c.type);
    }

    SRB_GetDiskInfo disk{};
    disk.SRB_Cmd = SC_GET_DISK_INFO;
    disk.SRB_HaId = c.ha;
    disk.SRB_Target = c.target;
    disk.SRB_Lun = c.lun;
    EXPECT_EQ(f.manager->SendCommand(&disk), c.status);
    if (c.status == SS_COMP) {
      // The drive is reported as an index counted from A, so E comes back as 4.
      EXPECT_EQ(disk.SRB_Int13HDriveInfo, c.letter - 'A');
    }
  }
}

TEST(AspiManager, ExecutesCommandsAndSignalsCompletion) {
  AspiFixture f;
  // This host serves only to create and wait on events; the commands under test go through the
  // fixture's manager.
  WinHost host(std::make_unique<DriveMap>(DriveMapOptions{f.machine.dir.path(), "", f.files / "x", false},
                                          f.kernel, nullptr),
               "");
  // A manual-reset event stays set after a wait, so it has to be reset before the next command or
  // the old signal would pass for the new one. The waits use a zero timeout because the event must
  // already be set when SendCommand returns.
  HANDLE event = host.CreateEvent(nullptr, TRUE, FALSE, nullptr);

  BYTE data[96];
  SRB_ExecSCSICmd inquiry = Exec(0, 3, 0x12, SRB_DIR_IN | SRB_EVENT_NOTIFY, data, sizeof data);
  inquiry.SRB_PostProc = event;
  EXPECT_EQ(f.manager->SendCommand(&inquiry), SS_COMP);
  EXPECT_EQ(inquiry.SRB_Status, SS_COMP);
  EXPECT_EQ(data[0], 0x05);
  EXPECT_EQ(host.WaitForSingleObject(event, 0), WAIT_OBJECT_0) << "the event is set on completion";
  EXPECT_EQ(f.kernel.commands.back().timeout, AspiManager::kCommandTimeoutMs);

  // A failed command: target status and the sense the caller asked for.
  ResetEvent(event);
  SRB_ExecSCSICmd tur = Exec(0, 3, 0x00, SRB_EVENT_NOTIFY, nullptr, 0);
  tur.SRB_PostProc = event;
  // The filler tells cleared bytes from untouched ones. The kernel supplies 18 sense bytes and the
  // block asks for 24, so bytes 18 to 23 must become zero and byte 24 must keep 0xEE.
  std::memset(tur.SenseArea, 0xEE, sizeof tur.SenseArea);
  EXPECT_EQ(f.manager->SendCommand(&tur), SS_ERR);
  EXPECT_EQ(tur.SRB_HaStat, HASTAT_OK);
  EXPECT_EQ(tur.SRB_TargStat, 0x02);
  EXPECT_EQ(tur.SenseArea[2], 0x02);
  EXPECT_EQ(tur.SenseArea[12], 0x3A);
  EXPECT_EQ(tur.SenseArea[13], 0x01);
  EXPECT_EQ(tur.SenseArea[23], 0) << "the rest of the asked-for sense is cleared";
  EXPECT_EQ(tur.SenseArea[24], 0xEE) << "nothing past SRB_SenseLen is written";
  EXPECT_EQ(host.WaitForSingleObject(event, 0), WAIT_OBJECT_0);
  host.CloseHandle(event);

  // The recorder: a command that is not delivered reports a host time-out.
  SRB_ExecSCSICmd read = Exec(2, 0, 0x25, SRB_DIR_IN | SRB_ENABLE_RESIDUAL_COUNT, data, 8);
  EXPECT_EQ(f.manager->SendCommand(&read), SS_ERR);
  EXPECT_EQ(read.SRB_TargStat, 0x02);
  // Stops the test here if the factory has not run, since the next line dereferences the pointer.
  ASSERT_NE(f.recorder, nullptr);
  f.recorder->deliver = false;
  EXPECT_EQ(f.manager->SendCommand(&read), SS_ERR);
  EXPECT_EQ(read.SRB_HaStat, HASTAT_COMMAND_TIMEOUT);

  // The residual count, when asked for.
  SRB_ExecSCSICmd counted = Exec(1, 0, 0x12, SRB_DIR_IN | SRB_ENABLE_RESIDUAL_COUNT, data, 96);
  EXPECT_EQ(f.manager->SendCommand(&counted), SS_COMP);
  // SRB_BufLen is both input and output when the residual is asked for: it went in as 96 and
  // returns as 60. A block that is sent again needs its length set anew.
  EXPECT_EQ(counted.SRB_BufLen, 96u - 36u);
}

TEST(AspiManager, PostingRoutineIsCalledWithTheBlock) {
  AspiFixture f;
  // The posting routine is a plain function pointer, which a lambda can become only without
  // captures, so its results travel through statics.
  static void* posted = nullptr;
  static BYTE status_seen = 0;
  BYTE data[36];
  SRB_ExecSCSICmd srb = Exec(1, 0, 0x12, SRB_DIR_IN | SRB_POSTING, data, sizeof data);
  srb.SRB_PostProc = reinterpret_cast<void*>(+[](void* block) {
    posted = block;
    status_seen = static_cast<SRB_ExecSCSICmd*>(block)->SRB_Status;
  });
  EXPECT_EQ(f.manager->SendCommand(&srb), SS_COMP);
  EXPECT_EQ(posted, &srb);
  EXPECT_EQ(status_seen, SS_COMP) << "the status is final before the routine runs";
}

TEST(AspiManager, BadBlocksAreRefused) {
  AspiFixture f;
  BYTE data[8];
  struct Case {
    const char* name;
    std::function<void(SRB_ExecSCSICmd&)> spoil;
    BYTE status;
  };
  // Each row spoils one aspect of a block that is otherwise valid. The last row is refused because
  // an event handle and a posting routine would both need SRB_PostProc.
  const Case cases[] = {
      {"no such adapter", [](SRB_ExecSCSICmd& s) { s.SRB_HaId = 9; }, SS_INVALID_HA},
      {"no such target", [](SRB_ExecSCSICmd& s) { s.SRB_Target = 6; }, SS_NO_DEVICE},
      {"both directions", [](SRB_ExecSCSICmd& s) { s.SRB_Flags |= SRB_DIR_OUT; }, SS_INVALID_SRB},
      {"data without direction", [](SRB_ExecSCSICmd& s) { s.SRB_Flags = 0; }, SS_INVALID_SRB},
      {"no buffer", [](SRB_ExecSCSICmd& s) { s.SRB_BufPointer = nullptr; }, SS_INVALID_SRB},
      {"CDB too long", [](SRB_ExecSCSICmd& s) { s.SRB_CDBLen = 17; }, SS_INVALID_SRB},
      {"no CDB", [](SRB_ExecSCSICmd& s) { s.SRB_CDBLen = 0; }, SS_INVALID_SRB},
      {"event and posting", [](SRB_ExecSCSICmd& s) { s.SRB_Flags |= SRB_POSTING | SRB_EVENT_NOTIFY; },
       SS_INVALID_SRB},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SRB_ExecSCSICmd srb = Exec(1, 0, 0x25, SRB_DIR_IN, data, sizeof data);
    c.spoil(srb);
    EXPECT_EQ(f.manager->SendCommand(&srb), c.status);
    EXPECT_EQ(srb.SRB_Status, c.status);
  }
  // Has to be checked after the loop: it shows that refusal happens before a command is passed on,
  // not after the drive has failed it.
  EXPECT_TRUE(f.kernel.commands.empty()) << "nothing reached a drive";

  SRB_Header unknown{};
  unknown.SRB_Cmd = SC_RESET_DEV;
  EXPECT_EQ(f.manager->SendCommand(&unknown), SS_INVALID_CMD);
  EXPECT_EQ(f.manager->SendCommand(nullptr), SS_INVALID_SRB);

  SRB_Abort abort{};
  abort.SRB_Cmd = SC_ABORT_SRB;
  EXPECT_EQ(f.manager->SendCommand(&abort), SS_INVALID_SRB);
  // This block is never sent, so the manager cannot be running it and the abort has nothing to do.
  SRB_ExecSCSICmd done = Exec(1, 0, 0x12, SRB_DIR_IN, data, sizeof data);
  abort.SRB_ToAbort = &done;
  EXPECT_EQ(f.manager->SendCommand(&abort), SS_COMP) << "a block that is not running has nothing to abort";
  abort.SRB_HaId = 5;
  EXPECT_EQ(f.manager->SendCommand(&abort), SS_INVALID_HA);
}

// Holds a command inside the kernel on a second thread while this thread asks to abort it. The
// manager must accept the abort meanwhile; if it made requests wait for one another, the test
// would hang.
TEST(AspiManager, AbortOfARunningCommandFails) {
  AspiFixture f;
  std::mutex gate;
  std::unique_lock hold(gate);
  std::atomic<bool> started{false};
  f.kernel.answer = [&](sg_io_hdr_t&) {
    // Set before blocking on the gate, so the main thread sends its abort only once the command
    // has reached the kernel.
    started = true;
    std::lock_guard wait(gate);
    return 0;
  };
  BYTE data[8];
  SRB_ExecSCSICmd srb = Exec(1, 0, 0x25, SRB_DIR_IN, data, sizeof data);
  std::thread runner([&] { f.manager->SendCommand(&srb); });
  while (!started) std::this_thread::yield();
  SRB_Abort abort{};
  abort.SRB_Cmd = SC_ABORT_SRB;
  abort.SRB_HaId = 1;
  abort.SRB_ToAbort = &srb;
  // An EXPECT and not an ASSERT, because leaving early would destroy a thread that has not been
  // joined and end the process.
  EXPECT_EQ(f.manager->SendCommand(&abort), SS_ABORT_FAIL);
  // The gate must open before the join, or the runner would never finish. The block's status is
  // read only after the join, when no other thread can be writing it.
  hold.unlock();
  runner.join();
  EXPECT_EQ(srb.SRB_Status, SS_COMP);
}

TEST(AspiManager, NoDrivesNoAdapters) {
  MachineTree machine;
  TempDir files;
  FakeSgKernel kernel;
  DriveMapOptions options{machine.dir.path(), "", files / "data", false};
  AspiManager manager(std::make_unique<DriveMap>(options, kernel, nullptr));
  EXPECT_EQ(manager.GetSupportInfo(), DWORD{SS_NO_ADAPTERS} << 8);
  // The zeroed block is already an adapter inquiry for adapter 0, as SC_HA_INQUIRY is command 0.
  SRB_HAInquiry inquiry{};
  EXPECT_EQ(manager.SendCommand(&inquiry), SS_INVALID_HA);
  EXPECT_EQ(inquiry.HA_Count, 0);
}

TEST(AspiManager, DrivesWithoutAddressShareAnExtraAdapter) {
  MachineTree machine;
  TempDir files;
  FakeSgKernel kernel;
  machine.dir.Write("dev/sr0", "");  // no sysfs: no kernel address
  machine.dir.Write("dev/sr1", "");
  DriveMapOptions options{machine.dir.path(), "", files / "data", false};
  AspiManager manager(std::make_unique<DriveMap>(options, kernel, nullptr));
  EXPECT_EQ(manager.GetSupportInfo() & 0xFF, 1u);
  // The shared adapter is number 0, taken from the zeroed block, and targets follow device order:
  // sr0 is target 0 with letter D, sr1 is target 1 with letter E.
  for (BYTE target : {0, 1}) {
    SRB_GetDiskInfo disk{};
    disk.SRB_Cmd = SC_GET_DISK_INFO;
    disk.SRB_Target = target;
    EXPECT_EQ(manager.SendCommand(&disk), SS_COMP);
    EXPECT_EQ(disk.SRB_Int13HDriveInfo, 'D' - 'A' + target);
  }
}

// The drive scan reaches targets 0 to 7: a ninth virtual recorder is no
// device of the manager, so no request can make its recorder, and the
// manager opens nothing of it (the map names it among its problems).
TEST(AspiManager, ANinthVirtualRecorderIsNoDevice) {
  MachineTree machine;
  TempDir files;
  FakeSgKernel kernel;
  std::string text;
  // E to M makes nine recorders, one more than the eight targets.
  for (char letter = 'E'; letter <= 'M'; ++letter) text += std::string("[") + letter + "]\nImage=" + letter + ".img\n";
  files.Write("DriveMap.ini", text);
  DriveMapOptions options{machine.dir.path(), files / "DriveMap.ini", files / "data", false};
  std::string made;
  AspiManager manager(std::make_unique<DriveMap>(options, kernel, [&made](const DriveMapEntry& entry) {
    made += entry.letter;
    return std::make_unique<FakeTarget>();
  }));
  EXPECT_TRUE(manager.Problems().empty());
  for (BYTE target = 0; target <= 8; ++target) {
    SCOPED_TRACE(int(target));
    const BYTE status = target < 8 ? SS_COMP : SS_NO_DEVICE;
    SRB_GDEVBlock device{};
    device.SRB_Cmd = SC_GET_DEV_TYPE;
    device.SRB_Target = target;
    EXPECT_EQ(manager.SendCommand(&device), status);
    BYTE buffer[36] = {};
    SRB_ExecSCSICmd inquiry = Exec(0, target, 0x12, SRB_DIR_IN, buffer, sizeof buffer);
    EXPECT_EQ(manager.SendCommand(&inquiry), status);
  }
  // Each target was asked twice, yet each letter appears once: a recorder is made a single time
  // and then kept. M, which would be target 8, is never made.
  EXPECT_EQ(made, "EFGHIJKL");
}
