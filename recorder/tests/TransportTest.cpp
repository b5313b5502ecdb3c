/*
 * Checks how drives are found, named and sent SCSI commands, through the emulated layer or a
 * loaded ASPI library, with the machine, the drives and the library loader under the test's
 * control. A test sets the drive factory first, then calls Start with a drive map, and only then
 * brings up a layer and looks at the device list, the answers or the error text. The settings
 * behind DrvLib() and AspiLayer() and the close-after-command switch live outside the drive
 * object, so tests that change them put them back at the end.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/core/Exceptions.h"
#include "platform/devices/VirtualRecorder.h"
#include "recorder/tests/DriveMachine.h"
#include "recorder/tests/FakeAspi.h"
#include "recorder/xrASPI.h"
#include "recorder/xrDrvLib.h"
#include "recorder/xrSPTI.h"

namespace {

// Builds the 28 identity bytes of a SCSI inquiry: vendor in 8, product in 16 and revision in 4,
// filled with spaces. resize also cuts a name that is too long, so the length holds for any input.
std::string Ident(const std::string& vendor, const std::string& product, const std::string& revision) {
  std::string out = vendor;
  out.resize(8, ' ');
  std::string p = product;
  p.resize(16, ' ');
  std::string r = revision;
  r.resize(4, ' ');
  return out + p + r;
}

const char kTwoRecorders[] =
    "[E]\nImage=e.img\nMedium=cd-rw\n"
    "[G]\nImage=g.img\nMedium=dvd+rw\n";

TEST(Transport, EmulationListsTheDriveMapByDeviceIdString) {
  DriveMachine m;
  // The factory reads this map by reference, and the expected device strings below are built from
  // the same entries.
  std::map<char, std::string> idents = {{'E', Ident("ORVANE", "VIRTUAL CD-RW", "1.0")},
                                        {'G', Ident("ORVANE", "VIRTUAL DVD+RW", "2.01")}};
  m.factory = [&](const DriveMapEntry& entry) {
    return std::make_unique<IdentifiedTarget>(idents[entry.letter]);
  };
  m.Start(kTwoRecorders);

  TSCSIDevice drive;
  ASSERT_TRUE(drive.InitializeASPI(true, ""));
  EXPECT_EQ(ActiveLayerName(), "KVASPI32");
  EXPECT_EQ(drive.AdapterCount, 1);
  // An id string is adapter:target:lun, then the drive letter and the padded identity. Targets
  // follow the place in the map, not the letter: G is the second entry and so gets target 1.
  EXPECT_EQ(drive.Devices, (std::vector<std::string>{"0:0:0,E: " + idents['E'], "0:1:0,G: " + idents['G']}));

  drive.SetDeviceID(drive.Devices[1]);
  EXPECT_EQ(drive.HaId, 0);
  EXPECT_EQ(drive.Target, 1);
  // The padding stays and one space joins the fields: "ORVANE" has two spaces of padding plus the
  // joint, which makes three.
  EXPECT_EQ(drive.DeviceName, "ORVANE   VIRTUAL DVD+RW   2.01");
  EXPECT_EQ(drive.GetDriveLetter(), 'G');
  EXPECT_EQ(drive.DeviceType, 5);
}

// A real drive on SCSI host 12 still gets a one-digit adapter number, and
// the virtual recorders sit on the adapter after the real ones.
TEST(Transport, RealDrivesOnHighHostNumbersKeepOneDigitAdapters) {
  DriveMachine m;
  m.machine.AddDrive(0, "12:0:3:0", true);
  // The host number sits in the top byte and the target in the lowest, so this says host 12,
  // target 3, in agreement with the 12:0:3:0 of the drive above.
  m.kernel.idlun = std::make_pair(std::uint32_t{(12u << 24) | 3u}, std::uint32_t{0});
  const std::string real = Ident("REAL", "SG DRIVE", "9.99");
  // Plays the kernel's side of SG_IO. Every command succeeds with clean status and no sense, but
  // only INQUIRY (0x12) brings data back.
  m.kernel.answer = [&](sg_io_hdr_t& hdr) {
    const auto* cdb = hdr.cmdp;
    hdr.status = 0;
    hdr.masked_status = 0;
    hdr.host_status = 0;
    hdr.driver_status = 0;
    hdr.sb_len_wr = 0;
    hdr.resid = 0;
    if (cdb[0] == 0x12) {
      // Type 5 is a CD/DVD device and 0x80 marks removable media. The 31 counts the bytes after
      // the fifth, 36 in all, and the identity fills bytes 8 to 35.
      std::uint8_t inquiry[36] = {0x05, 0x80, 0x05, 0x32, 31};
      std::memcpy(inquiry + 8, real.data(), 28);
      std::memcpy(hdr.dxferp, inquiry, std::min<unsigned>(hdr.dxfer_len, sizeof inquiry));
      // The residual is the part of the request left unfilled: a 96-byte request gets 36 bytes and
      // reports 60.
      hdr.resid = hdr.dxfer_len > sizeof inquiry ? static_cast<int>(hdr.dxfer_len - sizeof inquiry) : 0;
    }
    return 0;
  };
  m.factory = [](const DriveMapEntry&) { return std::make_unique<IdentifiedTarget>(Ident("V", "P", "R")); };
  m.Start("[E]\nImage=e.img\n");
  TSCSIDevice drive;
  ASSERT_TRUE(drive.InitializeASPI(true, ""));
  // Host 12 is listed as adapter 0 with its target 3 kept, which moves the virtual recorder to
  // adapter 1.
  EXPECT_EQ(drive.Devices,
            (std::vector<std::string>{"0:3:0,D: " + real, "1:0:0,E: " + Ident("V", "P", "R")}));
  for (const auto& id : drive.Devices) {
    drive.SetDeviceID(id);
    EXPECT_NE(drive.HaId, 254) << id;
  }
}

// The drive scan reaches eight virtual recorders. A ninth in the map is
// left out of the drive lists and left alone: the start of the drive layer
// makes none of its files and takes no lock on it, so another program may
// use it meanwhile, while the eighth is the program's.
TEST(Transport, ANinthVirtualRecorderIsLeftAlone) {
  DriveMachine m;
  // The default factory is used here because the test looks at image, state and lock files on
  // disk.
  m.factory = DefaultVirtualRecorderFactory();
  std::string map;
  // E to M makes nine sections, one more than the scan takes. The eighth, L, ends up as target 7.
  for (char letter = 'E'; letter <= 'M'; ++letter) map += std::string("[") + letter + "]\nImage=" + letter + ".img\n";
  m.Start(map);
  TSCSIDevice drive;
  ASSERT_TRUE(drive.InitializeASPI(true, ""));
  ASSERT_EQ(drive.Devices.size(), 8u);
  EXPECT_EQ(drive.Devices.back().substr(0, 9), "0:7:0,L: ");
  EXPECT_TRUE(Spti().probeErrors['M' - 'A'].empty()) << Spti().probeErrors['M' - 'A'];
  for (const char* file : {"M.img", "M.img.state", "M.img.state.lock"})
    EXPECT_FALSE(std::filesystem::exists(m.files / file)) << file;

  // Opens the letter's image directly, as another program would, and gives back the error text, or
  // an empty string when the open succeeds. The opened recorder is not kept.
  auto other_program = [&](char letter) -> std::string {
    VirtualRecorderConfig config;
    config.image_path = m.files / (std::string(1, letter) + ".img");
    try {
      VirtualRecorder::Open(config);
      return "";
    } catch (const Exception& error) {
      return error.Message();
    }
  };
  EXPECT_EQ(other_program('M'), "");
  EXPECT_NE(other_program('L').find("is in use by"), std::string::npos);
}

TEST(Transport, EmulationHostAdapterAndDeviceTypeRequests) {
  DriveMachine m;
  m.factory = [](const DriveMapEntry&) { return std::make_unique<IdentifiedTarget>(Ident("V", "P", "R")); };
  m.Start(kTwoRecorders);
  // The first call returns the number of recorders found. Further down, a second call returns 0
  // because nothing new was built.
  ASSERT_EQ(SptiInitialize(), 2);
  // The status is in the second byte and the adapter count in the lowest.
  EXPECT_EQ(SptiGetASPI32SupportInfo(), (std::uint32_t{SS_COMP} << 8) | 1);

  SRB_HAInquiry ha{};
  ha.SRB_Cmd = SC_HA_INQUIRY;
  EXPECT_EQ(SptiSendASPI32Command(&ha), SS_COMP);
  EXPECT_EQ(ha.HA_Count, 1);
  EXPECT_EQ(ha.HA_SCSI_ID, 7);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(ha.HA_Identifier)), "SPTI 0");
  EXPECT_EQ(ha.HA_Unique[3], 8);
  EXPECT_EQ(ha.HA_Unique[6], 0xFF);
  // There is only adapter 0, so the next number up must be refused.
  ha.SRB_HaId = 1;
  EXPECT_EQ(SptiSendASPI32Command(&ha), SS_INVALID_HA);

  SRB_GDEVBlock dev{};
  dev.SRB_Cmd = SC_GET_DEV_TYPE;
  dev.SRB_Target = 1;
  EXPECT_EQ(SptiSendASPI32Command(&dev), SS_COMP);
  EXPECT_EQ(dev.SRB_DeviceType, 5);
  // The block still holds type 5 from the call before, so the 0x1F expected below shows that a
  // failed lookup overwrites the field.
  dev.SRB_Target = 5;
  EXPECT_EQ(SptiSendASPI32Command(&dev), SS_NO_DEVICE);
  EXPECT_EQ(dev.SRB_DeviceType, 0x1F);

  SRB_Abort abort{};
  abort.SRB_Cmd = SC_ABORT_SRB;
  EXPECT_EQ(SptiSendASPI32Command(&abort), SS_ERR);
  EXPECT_EQ(SptiSendASPI32Command(nullptr), SS_ERR);
  EXPECT_EQ(SptiGetDriveLetter(0, 0, 0), 'E');
  // 127 is the answer for an address that has no drive.
  EXPECT_EQ(SptiGetDriveLetter(0, 7, 0), 127);
  // The table is built once.
  EXPECT_EQ(SptiInitialize(), 0);
  EXPECT_TRUE(SptiFinalize());
  EXPECT_FALSE(SptiFinalize());
}

TEST(Transport, EmulationInquiryComesFromTheTableAndRespectsTheBuffer) {
  DriveMachine m;
  IdentifiedTarget* target = nullptr;
  m.factory = [&](const DriveMapEntry&) {
    auto t = std::make_unique<IdentifiedTarget>(Ident("VENDOR", "PRODUCT", "REV"));
    // A plain pointer is kept because ownership goes back to the caller; it is used only to read
    // the command count.
    target = t.get();
    return t;
  };
  m.Start("[E]\nImage=e.img\n");
  ASSERT_EQ(SptiInitialize(), 1);
  // Bringing up the table has already sent commands to the drive, so the count is compared with
  // this value and not with zero.
  const int probed = target->commands;
  std::uint8_t small[20];
  // The buffer is four bytes longer than the request and filled with 0xEE, so a copy that runs
  // past 16 bytes changes small[16]. Sixteen bytes reach just to the end of the vendor field.
  std::memset(small, 0xEE, sizeof small);
  std::vector<std::uint8_t> guard(64, 0xEE);
  TSRB srb{};
  srb.SRB_Cmd = SC_EXEC_SCSI_CMD;
  srb.SRB_Flags = SRB_DIR_IN;
  srb.SRB_CDBLen = 6;
  srb.CDBByte[0] = 0x12;
  srb.CDBByte[4] = 16;
  srb.SRB_BufLen = 16;
  srb.SRB_BufPointer = small;
  EXPECT_EQ(SptiSendASPI32Command(&srb), SS_COMP);
  EXPECT_EQ(target->commands, probed);  // the drive was not asked again
  EXPECT_EQ(std::string(reinterpret_cast<char*>(small + 8), 6), "VENDOR");
  EXPECT_EQ(small[16], 0xEE);  // nothing past the 16 bytes given
}

TEST(Transport, EmulationReportsDriveFailuresWithSense) {
  DriveMachine m;
  m.factory = [](const DriveMapEntry&) { return std::make_unique<IdentifiedTarget>(Ident("V", "P", "R")); };
  m.Start("[E]\nImage=e.img\n");
  TSCSIDevice drive;
  ASSERT_TRUE(drive.InitializeASPI(true, ""));
  drive.SetDeviceID(drive.Devices.at(0));
  std::uint32_t last = 0, length = 0;
  // The target refuses this command, and its sense data must come out of LastError as readable
  // text.
  EXPECT_FALSE(drive.ReadCapacity(last, length));
  EXPECT_EQ(drive.LastError(), "ILLEGAL REQUEST (INVALID COMMAND OPERATION CODE)");
  EXPECT_TRUE(drive.TestUnitReady());
  // Handles are closed after each command unless a caller keeps them open.
  EXPECT_EQ(m.host->OpenHandleCount(), 0u);
  SetCloseDeviceAfterCommand(false);
  EXPECT_TRUE(drive.TestUnitReady());
  EXPECT_EQ(m.host->OpenHandleCount(), 1u);
  // Switching the setting back is followed by one more command, after which the handle kept open
  // so far must be gone. Later tests also count on handles being closed.
  SetCloseDeviceAfterCommand(true);
  EXPECT_TRUE(drive.TestUnitReady());
  EXPECT_EQ(m.host->OpenHandleCount(), 0u);
}

TEST(Transport, ModelQuirksFollowTheSelectedDrive) {
  struct Case {
    std::string vendor, product;
    bool force_underrun, link_size, wait_drive, close_immediate, wait_not_ready;
  };
  // The order of the rows matters, as two of the flags outlive the drive object. TDK turns
  // wait_drive on and the TD row after it expects it off, so selecting a drive must also clear
  // what the last one set. Likewise ACME turns close_immediate off and PIONEER expects it on
  // again.
  const std::vector<Case> cases = {
      {"PLAIN", "DVD RECORDER", false, false, false, true, false},
      {"RICOH", "CD-W512EB", true, false, false, true, false},
      {"CANON", "CRX175E", false, true, false, true, false},
      {"SONY", "CD-RW  CRX800E", false, true, false, true, false},
      {"MATSHITA", "UJDA740", false, false, true, true, false},
      {"TDK", "VELOCD", false, false, true, true, false},
      {"TD", "UJD", false, false, false, true, false},  // short names match nothing
      {"ACME", "CDRW321040X", false, false, false, false, false},
      {"PIONEER", "DVD-RW  DVR-104", false, false, false, true, true},
  };
  for (const auto& c : cases) {
    DriveMachine m;
    m.factory = [&](const DriveMapEntry&) {
      return std::make_unique<IdentifiedTarget>(Ident(c.vendor, c.product, "1"));
    };
    m.Start("[E]\nImage=e.img\n");
    TSCSIDevice drive;
    int changes = 0;
    drive.OnDeviceChange = [&](TSCSIDevice* sender) {
      EXPECT_EQ(sender, &drive);
      ++changes;
    };
    ASSERT_TRUE(drive.InitializeASPI(true, ""));
    drive.SetDeviceID(drive.Devices.at(0));
    // Selecting a device reports the change exactly once; listing the devices beforehand reports
    // nothing.
    EXPECT_EQ(changes, 1) << c.product;
    EXPECT_EQ(drive.ForceUnderrunProtection, c.force_underrun) << c.product;
    EXPECT_EQ(drive.SetLinkSizeValid, c.link_size) << c.product;
    EXPECT_EQ(DrvLib().WaitNotReadyDrive.load(), c.wait_drive) << c.product;
    EXPECT_EQ(DrvLib().CloseSessionImmediate.load(), c.close_immediate) << c.product;
    EXPECT_EQ(drive.WaitNotReady, c.wait_not_ready) << c.product;
  }
  // Both flags are shared through DrvLib(), so they go back to the values a plain drive gets.
  DrvLib().WaitNotReadyDrive = false;
  DrvLib().CloseSessionImmediate = true;
}

TEST(Transport, WriteOnceDevicesAreListedAsNotSupported) {
  DriveMachine m;
  m.factory = [](const DriveMapEntry& entry) {
    // Type 4 is a write-once device and type 0 a disk. The first is listed with a note, the second
    // is left out.
    return std::make_unique<IdentifiedTarget>(Ident("V", "WORM", "1"), entry.letter == 'E' ? 4 : 0);
  };
  m.Start("[E]\nImage=e.img\n[F]\nImage=f.img\n");
  TSCSIDevice drive;
  ASSERT_TRUE(drive.InitializeASPI(true, ""));
  // F: answers as a disk (type 0): not listed.
  EXPECT_EQ(drive.Devices,
            (std::vector<std::string>{"0:0:0,E: " + Ident("V", "WORM", "1") + " (not supported)"}));
}

// The order in which the layer is chosen, watched through the library loader.
struct LoaderWatch {
  // Paths in the order they were asked for, including those that could not be opened.
  std::vector<std::string> tried;
  std::map<std::string, std::vector<std::string>> libraries;  // path -> exported names
  std::vector<void*> closed;

  // Reports success with one adapter, in the same layout as SptiGetASPI32SupportInfo.
  static std::uint32_t Info() { return std::uint32_t{SS_COMP} << 8 | 1; }
  static std::uint32_t Send(void*) { return SS_COMP; }

  // The functions returned here hold a pointer to this object, so it must outlive their use; the
  // tests put the host loader back before the watch goes out of scope.
  AspiLibraryLoader Loader() {
    AspiLibraryLoader loader;
    loader.open = [this](const std::string& path) -> void* {
      tried.push_back(path);
      auto it = libraries.find(path);
      // The handle is the address of the library's name list inside the map, and symbol casts it
      // back to search that list. The map entry must therefore stay in place while the library is
      // open.
      return it == libraries.end() ? nullptr : &it->second;
    };
    loader.symbol = [](void* library, const char* name) -> void* {
      auto& names = *static_cast<std::vector<std::string>*>(library);
      if (std::find(names.begin(), names.end(), name) == names.end()) return nullptr;
      return std::string(name) == "SendASPI32Command" ? reinterpret_cast<void*>(&Send)
                                                      : reinterpret_cast<void*>(&Info);
    };
    loader.close = [this](void* library) {
      closed.push_back(library);
      return true;
    };
    return loader;
  }
};

TEST(Transport, InitAspiFallbackOrder) {
  const std::vector<std::string> both = {"GetASPI32SupportInfo", "SendASPI32Command"};
  struct Case {
    const char* name;
    bool use_spti;
    bool drives;
    std::string dll_path;
    std::map<std::string, std::vector<std::string>> libraries;
    std::vector<std::string> tried;
    const char* layer;  // "" when none starts
  };
  // Each row gives the libraries that exist and the exact paths that must be tried. In the first
  // row a usable library is there, yet nothing is tried because emulation starts. In the second,
  // emulation is asked for, but an empty drive map sends the search on to the library.
  const std::vector<Case> cases = {
      {"emulation first when asked", true, true, "", {{"WNASPI32.DLL", both}}, {}, "KVASPI32"},
      {"library when no drive letters",
       true,
       false,
       "",
       {{".\\WNASPI32.DLL", both}},
       {".\\WNASPI32.DLL"},
       "WNASPI32.DLL"},
      {"caller's path first",
       false,
       true,
       "/opt/aspi.so",
       {{"/opt/aspi.so", both}, {"WNASPI32.DLL", both}},
       {"/opt/aspi.so"},
       "WNASPI32.DLL"},
      {"then the folder, then the search path",
       false,
       true,
       "/opt/aspi.so",
       {{"WNASPI32.DLL", both}},
       {"/opt/aspi.so", ".\\WNASPI32.DLL", "WNASPI32.DLL"},
       "WNASPI32.DLL"},
      {"emulation when no library", false, true, "", {}, {".\\WNASPI32.DLL", "WNASPI32.DLL"}, "KVASPI32"},
      // A library without both entry points is not used.
      {"incomplete library is skipped",
       false,
       true,
       "",
       {{".\\WNASPI32.DLL", {"SendASPI32Command"}}, {"WNASPI32.DLL", both}},
       {".\\WNASPI32.DLL", "WNASPI32.DLL"},
       "WNASPI32.DLL"},
      {"nothing at all",
       true,
       false,
       "",
       {{"WNASPI32.DLL", {"GetASPI32SupportInfo"}}},
       {".\\WNASPI32.DLL", "WNASPI32.DLL"},
       ""},
  };
  for (const auto& c : cases) {
    DriveMachine m;
    m.factory = [](const DriveMapEntry&) { return std::make_unique<IdentifiedTarget>(Ident("V", "P", "R")); };
    m.Start(c.drives ? "[E]\nImage=e.img\n" : "");
    LoaderWatch watch;
    watch.libraries = c.libraries;
    // The loader has to be replaced before InitASPI, or the search would go to the host's own
    // libraries.
    AspiLayer().loader = watch.Loader();
    const bool up = InitASPI(c.use_spti, c.dll_path);
    EXPECT_EQ(up, std::string(c.layer) != "") << c.name;
    EXPECT_EQ(ASPIInitialized(), up) << c.name;
    EXPECT_EQ(watch.tried, c.tried) << c.name;
    if (up) {
      // A library loaded from the caller's own path is still reported as WNASPI32.DLL.
      EXPECT_EQ(ActiveLayerName(), c.layer) << c.name;
    }
    if (!up) {
      // No command can go through a missing entry point.
      SRB_HAInquiry ha{};
      ha.SRB_Cmd = SC_HA_INQUIRY;
      EXPECT_EQ(SendASPI32Command(&ha), SS_NO_ADAPTERS) << c.name;
      // The refusal comes only as the return value; the status field in the block is left as it
      // was.
      EXPECT_EQ(ha.SRB_Status, 0) << c.name;
    }
    for (const auto& [path, names] : c.libraries) {
      // A library that was tried but lacks an entry point must have been closed again. This is
      // counted before ShutdownASPI, so a close made there cannot hide a missing one.
      if (names.size() < 2 && std::find(c.tried.begin(), c.tried.end(), path) != c.tried.end()) {
        EXPECT_EQ(watch.closed.size(), 1u) << c.name;
      }
    }
    EXPECT_EQ(AspiLayer().UseSPTIChoice, c.use_spti);
    // Shutdown runs while the watch's loader is still in place, because an open handle points into
    // the watch and means nothing to the host loader.
    ShutdownASPI();
    AspiLayer().loader = HostLibraryLoader();
  }
}

TEST(Transport, ReinitLooksForTheLibraryOnlyUnderItsOwnNames) {
  DriveMachine m;
  m.factory = [](const DriveMapEntry&) { return std::make_unique<IdentifiedTarget>(Ident("V", "P", "R")); };
  m.Start("");
  LoaderWatch watch;
  watch.libraries = {{"/opt/aspi.so", {"GetASPI32SupportInfo", "SendASPI32Command"}}};
  AspiLayer().loader = watch.Loader();
  ASSERT_TRUE(InitASPI(false, "/opt/aspi.so"));
  // Forgets the successful start, so that only the paths tried by the reinit are compared.
  watch.tried.clear();
  // The result is true although no layer is up afterwards, so callers have to ask ASPIInitialized.
  // The caller's path from the first start is not tried again, and the empty drive map leaves no
  // emulation to fall back on.
  EXPECT_TRUE(ReinitASPI());
  EXPECT_EQ(watch.tried, (std::vector<std::string>{".\\WNASPI32.DLL", "WNASPI32.DLL"}));
  EXPECT_FALSE(ASPIInitialized());
  EXPECT_TRUE(UnloadASPI());  // nothing left to free
  AspiLayer().loader = HostLibraryLoader();
}

}  // namespace
