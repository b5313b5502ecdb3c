/*
 * Checks, against a fake ASPI layer, the bytes TSCSIDevice sends to a drive and how it reads the
 * answers. FakeAspi keeps what was sent in `sent`, with CDB, flags, length and outgoing data; a
 * test that needs a particular answer puts a function in `exec`, which fills the command's buffer
 * and sets its status. Each test creates the fake before the drive, so that it is there when the
 * first command goes out. One table covers the CDB layouts, and the other tests cover parameter
 * lists, settings kept between commands, and the choice among format capacities.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "recorder/tests/FakeAspi.h"
#include "recorder/xrDrvLib.h"

namespace {

// A drive with its address already filled in, so a test can send commands without looking for a
// device first.
struct Selected : TSCSIDevice {
  Selected() {
    HaId = 0;
    Target = 1;
    Lun = 0;
  }
};

std::vector<std::uint8_t> Bytes(std::initializer_list<int> values) {
  std::vector<std::uint8_t> out;
  for (int v : values) out.push_back(static_cast<std::uint8_t>(v));
  return out;
}

TEST(CommandSet, CdbLayouts) {
  // `call` gets the drive and a scratch buffer, which commands without caller data ignore. In
  // `flags`, 0x40 alone means no data, 0x48 data from the drive and 0x50 data to it; `length` is
  // the size of that data in bytes.
  struct Case {
    const char* name;
    std::function<void(TSCSIDevice&, std::uint8_t*)> call;
    std::vector<std::uint8_t> cdb;
    std::uint8_t flags;
    std::uint32_t length;
  };
  // Numbers of several bytes go out high byte first: Read10 of block 0x01020304 and count 0x0506
  // gives 1, 2, 3, 4 and then 5, 6. Some arguments change on the way: a speed of 0 becomes FF FF,
  // and the default mode page 0x2A becomes 0xAA because the page control bits share its byte.
  const std::vector<Case> cases = {
      {"test unit ready", [](TSCSIDevice& d, std::uint8_t*) { d.TestUnitReady(); }, Bytes({0, 0, 0, 0, 0, 0}), 0x40,
       0},
      {"rezero", [](TSCSIDevice& d, std::uint8_t*) { d.RezeroUnit(); }, Bytes({1, 0, 0, 0, 0, 0}), 0x40, 0},
      {"request sense", [](TSCSIDevice& d, std::uint8_t* b) { d.RequestSense(b, 40); }, Bytes({3, 0, 0, 0, 40, 0}),
       0x48, 40},
      {"format unit",
       [](TSCSIDevice& d, std::uint8_t*) { d.FormatUnit(0x11, kFormatDVDPlusRW.data(), 12); },
       Bytes({4, 0x11, 0, 0, 0, 0}), 0x50, 12},
      {"inquiry", [](TSCSIDevice& d, std::uint8_t*) { d.Inquiry(); }, Bytes({0x12, 0, 0, 0, 0x80, 0}), 0x48, 128},
      {"eject", [](TSCSIDevice& d, std::uint8_t*) { d.StartStopUnit(true); }, Bytes({0x1B, 0, 0, 0, 2, 0}), 0x40, 0},
      {"load", [](TSCSIDevice& d, std::uint8_t*) { d.StartStopUnit(false); }, Bytes({0x1B, 0, 0, 0, 3, 0}), 0x40, 0},
      {"prevent", [](TSCSIDevice& d, std::uint8_t*) { d.PreventAllowMediumRemoval(false); },
       Bytes({0x1E, 0, 0, 0, 1, 0}), 0x40, 0},
      {"allow", [](TSCSIDevice& d, std::uint8_t*) { d.PreventAllowMediumRemoval(true); },
       Bytes({0x1E, 0, 0, 0, 0, 0}), 0x40, 0},
      {"read format capacities",
       [](TSCSIDevice& d, std::uint8_t*) {
         std::uint32_t a, b;
         d.ReadFormatCapacities(a, b);
       },
       Bytes({0x23, 0, 0, 0, 0, 0, 0, 0, 0xF8, 0}), 0x48, 248},
      {"read capacity",
       [](TSCSIDevice& d, std::uint8_t*) {
         std::uint32_t a, b;
         d.ReadCapacity(a, b);
       },
       Bytes({0x25, 0, 0, 0, 0, 0, 0, 0, 0, 0}), 0x48, 8},
      {"read 10", [](TSCSIDevice& d, std::uint8_t* b) { d.Read10(0x01020304, 0x0506, b, 2048); },
       Bytes({0x28, 0, 1, 2, 3, 4, 0, 5, 6, 0}), 0x48, 2048},
      {"write 10", [](TSCSIDevice& d, std::uint8_t* b) { d.Write10(0x10, 32, b, 65536); },
       Bytes({0x2A, 0, 0, 0, 0, 0x10, 0, 0, 32, 0}), 0x50, 65536},
      {"synchronize immed", [](TSCSIDevice& d, std::uint8_t*) { d.SynchronizeCache(30000, true); },
       Bytes({0x35, 2, 0, 0, 0, 0, 0, 0, 0, 0}), 0x40, 0},
      // Allocation lengths keep both bytes.
      {"read toc", [](TSCSIDevice& d, std::uint8_t* b) { d.ReadTOC(4, b, 300, 1, true, 0x40); },
       Bytes({0x43, 2, 4, 0, 0, 0, 1, 0x01, 0x2C, 0x40}), 0x48, 300},
      {"get configuration", [](TSCSIDevice& d, std::uint8_t* b) { d.GetConfiguration(2, 0x012A, b, 0x0172); },
       Bytes({0x46, 2, 0x01, 0x2A, 0, 0, 0, 0x01, 0x72, 0}), 0x48, 0x172},
      {"read disc information", [](TSCSIDevice& d, std::uint8_t* b) { d.ReadDiscInformation(b, 56); },
       Bytes({0x51, 0, 0, 0, 0, 0, 0, 0, 56, 0}), 0x48, 56},
      {"read track information", [](TSCSIDevice& d, std::uint8_t*) { d.ReadTrackInformation(0xFF); },
       Bytes({0x52, 1, 0, 0, 0, 0xFF, 0, 0, 0x28, 0}), 0x48, 40},
      {"reserve track", [](TSCSIDevice& d, std::uint8_t*) { d.ReserveTrack(0x00123456); },
       Bytes({0x53, 0, 0, 0, 0, 0x00, 0x12, 0x34, 0x56, 0, 0, 0}), 0x40, 0},
      {"send opc", [](TSCSIDevice& d, std::uint8_t*) { d.SendOPCInformation(); },
       Bytes({0x54, 1, 0, 0, 0, 0, 0, 0, 0, 0}), 0x40, 0},
      {"mode select", [](TSCSIDevice& d, std::uint8_t* b) { d.ModeSelect10(b, 300); },
       Bytes({0x55, 0x10, 0, 0, 0, 0, 0, 0x01, 0x2C, 0}), 0x50, 300},
      {"mode sense default", [](TSCSIDevice& d, std::uint8_t* b) { d.ModeSense10(0x2A, b, 255, 255, true); },
       Bytes({0x5A, 0, 0xAA, 0, 0, 0, 0, 0, 0xFF, 0}), 0x48, 255},
      {"close track", [](TSCSIDevice& d, std::uint8_t*) { d.CloseTrackSession(true, true, false); },
       Bytes({0x5B, 1, 1, 0, 0, 0xFF, 0, 0, 0, 0}), 0x40, 0},
      {"close session", [](TSCSIDevice& d, std::uint8_t*) { d.CloseTrackSession(false, false, false); },
       Bytes({0x5B, 0, 2, 0, 0, 0, 0, 0, 0, 0}), 0x40, 0},
      {"finalize wins over track", [](TSCSIDevice& d, std::uint8_t*) { d.CloseTrackSession(true, false, true); },
       Bytes({0x5B, 0, 5, 0, 0, 0xFF, 0, 0, 0, 0}), 0x40, 0},
      {"close ex", [](TSCSIDevice& d, std::uint8_t*) { d.CloseTrackSessionEx(false, 3, 7, 8, 9); },
       Bytes({0x5B, 0, 3, 7, 8, 9, 0, 0, 0, 0}), 0x40, 0},
      {"buffer capacity",
       [](TSCSIDevice& d, std::uint8_t*) {
         std::uint32_t a, b;
         d.ReadBufferCapacity(a, b);
       },
       Bytes({0x5C, 0, 0, 0, 0, 0, 0, 0, 0x20, 0}), 0x48, 32},
      {"cue sheet", [](TSCSIDevice& d, std::uint8_t* b) { d.SendCueSheet(b, 0x0123); },
       Bytes({0x5D, 0, 0, 0, 0, 0, 0, 0x01, 0x23, 0}), 0x50, 0x123},
      {"set streaming", [](TSCSIDevice& d, std::uint8_t*) { d.SetStreaming(kStreamingDVDR.data(), 28); },
       Bytes({0xB6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 28, 0}), 0x50, 28},
      {"speed maximum", [](TSCSIDevice& d, std::uint8_t*) { d.SetCDSpeed(0, 0); },
       Bytes({0xBB, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0}), 0x40, 0},
      {"speed", [](TSCSIDevice& d, std::uint8_t*) { d.SetCDSpeed(1764, 5540); },
       Bytes({0xBB, 0, 0x06, 0xE4, 0x15, 0xA4, 0, 0, 0, 0, 0, 0}), 0x40, 0},
      {"send dvd structure", [](TSCSIDevice& d, std::uint8_t* b) { d.SendDVDStructure(0x0F, b, 22); },
       Bytes({0xBF, 0, 0, 0, 0, 0, 0, 0x0F, 0, 22, 0, 0}), 0x50, 22},
  };
  // Large enough for the longest transfer in the table, the WRITE(10) of 32 blocks: 32 * 2048 =
  // 65536.
  std::vector<std::uint8_t> buffer(65536);
  for (const auto& c : cases) {
    FakeAspi aspi;
    Selected drive;
    // Drops whatever was recorded before the call, so the count below belongs to this case alone.
    aspi.sent.clear();
    c.call(drive, buffer.data());
    // A fatal check, since the lines after it index the first entry. It also fails a method that
    // sends a second command along with the expected one.
    ASSERT_EQ(aspi.sent.size(), 1u) << c.name;
    EXPECT_EQ(aspi.sent[0].cdb, c.cdb) << c.name;
    EXPECT_EQ(aspi.sent[0].flags, c.flags) << c.name;
    EXPECT_EQ(aspi.sent[0].length, c.length) << c.name;
  }
}

TEST(CommandSet, ParameterListsAndSettings) {
  FakeAspi aspi;
  Selected drive;
  aspi.sent.clear();
  drive.FormatUnit(0x11, kFormatDVDRAMFull.data(), 12);
  // Four header bytes, with 8 as the length of what follows, then one descriptor: 0x00222120 =
  // 2236704 blocks, and 0x000800 = 2048 in its last three bytes.
  EXPECT_EQ(aspi.sent.back().data_out, Bytes({0, 0x82, 0, 8, 0, 0x22, 0x21, 0x20, 0, 0, 8, 0}));
  // The list built from arguments must equal the ready-made table byte for byte, so a change to
  // either one alone fails here.
  drive.SetStreamingPerformance(99, 0x0023127F, 43965, 1418, 1000, 1000);
  EXPECT_EQ(aspi.sent.back().data_out,
            std::vector<std::uint8_t>(kStreamingDVDR.begin(), kStreamingDVDR.end()));
  std::tm when{};
  // struct tm counts years from 1900 and months from 0, so this is 29 February 2024, a leap day.
  // The one-digit minute and second show that the stamp pads with zeros.
  when.tm_year = 2024 - 1900;
  when.tm_mon = 1;
  when.tm_mday = 29;
  when.tm_hour = 13;
  when.tm_min = 5;
  when.tm_sec = 9;
  // Lets mktime work out whether summer time applies, so the hour stays 13 in the local zone.
  when.tm_isdst = -1;
  drive.SendDVDTimeStamp(std::mktime(&when));
  const auto& stamp = aspi.sent.back().data_out;
  ASSERT_EQ(stamp.size(), 22u);
  // The length field does not count its own two bytes: 22 - 2 = 20 = 0x14. The 14 digits of the
  // stamp start after 8 bytes of header.
  EXPECT_EQ(stamp[1], 0x14);
  EXPECT_EQ(std::string(stamp.begin() + 8, stamp.end()), "20240229130509");

  // Eject and removal commands leave device handles open afterwards.
  drive.StartStopUnit(true);
  EXPECT_TRUE(aspi.sent.back().close_after);
  EXPECT_FALSE(Spti().CloseDeviceAfterCommand);
  drive.PreventAllowMediumRemoval(true);
  EXPECT_TRUE(aspi.sent.back().close_after);
  // Preventing removal is the exception: it goes out without the request to close the handle that
  // eject and allow carry.
  drive.PreventAllowMediumRemoval(false);
  EXPECT_FALSE(aspi.sent.back().close_after);
  SetCloseDeviceAfterCommand(true);

  // The write speed is kept even when the drive refuses it.
  aspi.exec = [](TSRB& s) { FailWithSense(s, 5, 0x24, 0); };
  drive.SetReadSpeed(1000);
  drive.SetWriteSpeed(2822);
  EXPECT_EQ(drive.WriteSpeed(), 2822);
  // The read speed survives its refusal as well: the CDB for the write speed carries 1000 = 0x03E8
  // next to 2822 = 0x0B06.
  EXPECT_EQ(aspi.sent.back().cdb, Bytes({0xBB, 0, 0x03, 0xE8, 0x0B, 0x06, 0, 0, 0, 0, 0, 0}));
}

TEST(CommandSet, BufferCapacity) {
  FakeAspi aspi;
  Selected drive;
  std::uint32_t blank_reported = 0xFFFFFFFFu;
  // The function captures blank_reported by reference, so assigning to it later changes the
  // drive's next answer.
  aspi.exec = [&](TSRB& s) {
    std::uint8_t* d = s.SRB_BufPointer;
    d[4] = 0x00, d[5] = 0x20, d[6] = 0x00, d[7] = 0x00;  // 2 MB
    d[8] = blank_reported >> 24, d[9] = blank_reported >> 16, d[10] = blank_reported >> 8,
    d[11] = blank_reported;
    s.SRB_Status = SS_COMP;
  };
  std::uint32_t length = 0, blank = 0;
  ASSERT_TRUE(drive.ReadBufferCapacity(length, blank));
  EXPECT_EQ(length, 0x200000u);
  EXPECT_EQ(blank, 0xFFFFFFFFu);
  EXPECT_EQ(drive.DeviceBufferSize(), 0x200000u);
  // A free size of 0xFFFFFFFF is handed back as it came in `blank`, but DeviceFreeBufferSize gives
  // the whole buffer length in its place.
  EXPECT_EQ(drive.DeviceFreeBufferSize(), 0x200000u);
  blank_reported = 0x1000;
  ASSERT_TRUE(drive.ReadBufferCapacity(length, blank));
  EXPECT_EQ(drive.DeviceFreeBufferSize(), 0x1000u);
  aspi.exec = [](TSRB& s) { FailWithSense(s, 2, 0x3A, 0); };
  EXPECT_FALSE(drive.ReadBufferCapacity(length, blank));
  // A failed query clears the free size, so the 0x1000 from the answer before it does not linger.
  EXPECT_EQ(drive.DeviceFreeBufferSize(), 0u);
}

TEST(CommandSet, FormatCapacitiesPreference) {
  using List = std::vector<std::uint8_t>;
  struct Case {
    const char* name;
    List answer;
    std::uint32_t blocks;
  };
  // A 4-byte header, whose last byte gives 24 bytes of list, then three 8-byte descriptors at
  // offsets 4, 12 and 20. Each holds a 4-byte block count, a type byte and a 3-byte block length.
  const List current2048 = {0, 0, 0,    24, 0, 0, 0x10, 0, 0, 0, 8, 0,  // current: 4096 blocks of 2048
                            0, 0, 0x20, 0,  0, 0, 8,    0,              // first: 8192, type 00h
                            0, 0, 0x30, 0,  0, 0, 8,    0};             // second: 12288
  List unformatted = current2048;
  unformatted[8] = 0x02;  // descriptor type: unformatted media
  List type26 = unformatted;
  // The format type sits in the upper six bits: 0x26 << 2 = 0x98. The block length is zeroed too,
  // yet 2048 is still expected as the size.
  type26[16] = 0x98, type26[17] = 0, type26[18] = 0, type26[19] = 0;
  List second_only = unformatted;
  // Makes the first formattable entry's block length 0x000400 = 1024, so it is passed over for the
  // second, with 0x3000 blocks.
  second_only[18] = 0x04;
  List none = second_only;
  // Now neither formattable entry has 2048-byte blocks, and the current descriptor is used
  // although its type says unformatted.
  none[26] = 0x04;
  const std::vector<Case> cases = {
      {"current", current2048, 0x1000},      {"first formattable", unformatted, 0x2000},
      {"format type 26h", type26, 0x2000},   {"second formattable", second_only, 0x3000},
      {"fallback to current", none, 0x1000},
  };
  for (const auto& c : cases) {
    FakeAspi aspi;
    Selected drive;
    aspi.exec = [&](TSRB& s) {
      // Copies no more than the command's buffer holds, whatever length the driver asked for.
      std::memcpy(s.SRB_BufPointer, c.answer.data(), std::min<std::size_t>(c.answer.size(), s.SRB_BufLen));
      s.SRB_Status = SS_COMP;
    };
    std::uint32_t blocks = 0, size = 0;
    ASSERT_TRUE(drive.ReadFormatCapacities(blocks, size)) << c.name;
    EXPECT_EQ(blocks, c.blocks) << c.name;
    EXPECT_EQ(size, 2048u) << c.name;
  }
  // A list too short to hold a descriptor is refused with a text.
  FakeAspi aspi;
  Selected drive;
  aspi.exec = [](TSRB& s) {
    // Announces 4 bytes of list, half of one 8-byte descriptor.
    s.SRB_BufPointer[3] = 4;
    s.SRB_Status = SS_COMP;
  };
  std::uint32_t blocks = 0, size = 0;
  EXPECT_FALSE(drive.ReadFormatCapacities(blocks, size));
  EXPECT_EQ(drive.LastError(), "INVALID DRIVE ANSWER (FORMAT CAPACITIES)");
}

}  // namespace
