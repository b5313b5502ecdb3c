// Query parsers against canned drive answers.

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <vector>

#include "platform/core/Clock.h"
#include "recorder/tests/FakeAspi.h"
#include "recorder/xrDrvLib.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Answers by opcode; a missing opcode fails with ILLEGAL REQUEST 20/00.
struct CannedDrive {
  FakeAspi aspi;
  // Keyed by the operation code in CDB byte 0. A test can replace or erase an entry between calls,
  // and the next command sees the change.
  std::map<std::uint8_t, std::function<void(TSRB&)>> answers;
  // Parameter lists of MODE SELECT(10), opcode 55h, in the order they were sent, refused ones
  // included.
  std::vector<Bytes> mode_selects;

  CannedDrive() {
    // The callback keeps the address of this object, so a CannedDrive has to stay where it was
    // built while commands are answered.
    aspi.exec = [this](TSRB& s) {
      // The list is copied before the answer is looked up: the buffer belongs to the caller, and a
      // test may want to see what was sent even when the answer is a refusal.
      if (s.CDBByte[0] == 0x55) mode_selects.emplace_back(s.SRB_BufPointer, s.SRB_BufPointer + s.SRB_BufLen);
      auto it = answers.find(s.CDBByte[0]);
      if (it == answers.end()) return FailWithSense(s, 5, 0x20, 0);
      it->second(s);
    };
    // MODE SELECT and TEST UNIT READY succeed unless a test says otherwise; the remaining opcodes
    // have to be given an answer first.
    answers[0x55] = Ok();
    answers[0x00] = Ok();
  }
  static std::function<void(TSRB&)> Ok() {
    return [](TSRB& s) { s.SRB_Status = SS_COMP; };
  }
  // The bytes are captured by value, so the answer outlives the vector it was made from. The copy
  // stops at the shorter of answer and request, and buffer bytes past a short answer keep what
  // they held.
  static std::function<void(TSRB&)> Data(Bytes data) {
    return [data](TSRB& s) {
      std::memcpy(s.SRB_BufPointer, data.data(), std::min<std::size_t>(data.size(), s.SRB_BufLen));
      s.SRB_Status = SS_COMP;
    };
  }
};

struct QueriedDevice : TSCSIDevice {
  QueriedDevice() { HaId = Target = Lun = 0; }
};

// MODE SENSE(10) answer: 8-byte header, then the page at offset 8.
Bytes ModeAnswer(Bytes page) {
  Bytes out(8, 0);
  // The length field does not count its own two bytes: 6 more header bytes plus the page. A
  // 28-byte page gives 34, in an answer of 36 bytes.
  const std::size_t length = 6 + page.size();
  out[0] = static_cast<std::uint8_t>(length >> 8);
  out[1] = static_cast<std::uint8_t>(length);
  out.insert(out.end(), page.begin(), page.end());
  return out;
}

// Builds a 28-byte page 2Ah whose length byte says 26, as the code and length bytes are not
// counted. Speeds are stored high byte first: 8467 becomes 21h 13h.
Bytes CapabilitiesPage(std::uint8_t read, std::uint8_t write, std::uint8_t byte4, std::uint16_t max_read,
                       std::uint16_t max_write, std::uint16_t current_write) {
  Bytes page(28, 0);
  page[0] = 0x2A;
  page[1] = 26;
  page[2] = read;
  page[3] = write;
  page[4] = byte4;
  page[8] = max_read >> 8, page[9] = max_read & 0xFF;
  page[12] = 0x08, page[13] = 0x00;  // 2 MB buffer
  page[18] = max_write >> 8, page[19] = max_write & 0xFF;
  page[20] = current_write >> 8, page[21] = current_write & 0xFF;
  return page;
}

// A GET CONFIGURATION answer of 16 bytes: the 8-byte header, then one descriptor made of a 4-byte
// head and 4 data bytes. The write flag is bit 0 of the first data byte.
Bytes Feature(std::uint16_t code, bool current_write) {
  Bytes out(16, 0);
  out[3] = 12;  // data length: header rest + one descriptor
  out[8] = code >> 8, out[9] = code & 0xFF;
  out[11] = 4;
  out[12] = current_write ? 1 : 0;
  return out;
}

TEST(Queries, CapabilitiesFromPageAndFeatures) {
  CannedDrive canned;
  QueriedDevice drive;
  const Bytes page = ModeAnswer(CapabilitiesPage(0x3F, 0x37, 0x80, 8467, 5540, 0));
  canned.answers[0x5A] = [page](TSRB& s) {
    // The top two bits of CDB byte 2 choose current, changeable, default or saved values; masking
    // them leaves the page code, so the same page answers all four.
    const std::uint8_t code = s.CDBByte[2] & 0x3F;
    if (code != 0x2A) return FailWithSense(s, 5, 0x24, 0);
    CannedDrive::Data(page)(s);
  };
  canned.answers[0x46] = [](TSRB& s) {
    // The starting feature number, high byte first in CDB bytes 2 and 3.
    const std::uint16_t feature = (s.CDBByte[2] << 8) | s.CDBByte[3];
    if (feature == 0x2A) return CannedDrive::Data(Feature(0x2A, true))(s);
    if (feature == 0x3B) return CannedDrive::Data(Feature(0x3B, false))(s);
    CannedDrive::Data(Feature(0x2D, true))(s);  // 2Fh not there: the drive answers the next one
  };
  ASSERT_TRUE(drive.GetCapabilities());
  // Read byte 3Fh and write byte 37h supply the CD and DVD flags, and byte 4 (80h) the underrun
  // flag. Feature 3Bh comes with its write bit clear, so the double layer DVD+R flag appears for
  // reading only.
  const std::uint32_t expected =
      capReadCDR | capReadCDRW | capReadMethod2 | capReadDVD | capReadDVDR | capReadDVDRW | capReadDVDRAM |
      capWriteCDR | capWriteCDRW | capWriteTest | capWriteDVDR | capWriteDVDRW | capWriteDVDRAM |
      capUnderrunProtection | capReadDVDPR | capReadDVDPRW | capWriteDVDPR | capWriteDVDPRW | capReadDVDPRDL;
  EXPECT_EQ(drive.Capabilities, expected);
  EXPECT_EQ(drive.CapabilitiesPage.MaxReadSpeed, 8467);
  EXPECT_EQ(drive.CapabilitiesPage.MaxWriteSpeed, 5540);
  EXPECT_EQ(drive.CapabilitiesPage.CurrentWriteSpeed, 1385);  // 0 reads as DVD single speed
  EXPECT_EQ(drive.CapabilitiesPage.BufferSize, 2048);
  EXPECT_EQ(drive.DeviceMaxWriteSpeed(), 5540);
  EXPECT_EQ(drive.DeviceMaxReadSpeed(), 8467);
  EXPECT_EQ(drive.CapabilitiesPage.raw[0], 0x2A);
  EXPECT_EQ(drive.GetMaxWriteSpeed(), 5540);
  EXPECT_EQ(drive.GetCurrentWriteSpeed(), 1385);
}

// Opcode 46h has no answer here, so feature queries are refused, and GetCapabilities must still
// succeed from the mode page alone.
TEST(Queries, DvdRamWriterWithoutSpeedsAndPageAtOffsetSixteen) {
  CannedDrive canned;
  QueriedDevice drive;
  // Byte 4 of the page is 0, so the underrun flag checked below can only come from this override.
  drive.ForceUnderrunProtection = true;
  canned.answers[0x5A] = [](TSRB& s) {
    const bool defaults = s.CDBByte[2] & 0x80;
    Bytes page = CapabilitiesPage(0x20, 0x20, 0x00, 0, defaults ? 0 : 0, 0);
    Bytes answer = ModeAnswer(page);
    // A block descriptor ahead of the page.
    answer.insert(answer.begin() + 8, 8, 0);
    // The inserted descriptor adds 8 to the mode data length (34 becomes 42), and header byte 7
    // gives its size. A reader has to add that size to 8 to find the page at 16.
    answer[1] += 8;
    answer[7] = 8;
    CannedDrive::Data(answer)(s);
  };
  ASSERT_TRUE(drive.GetCapabilities());
  EXPECT_TRUE(drive.Capabilities & capWriteDVDRAM);
  EXPECT_TRUE(drive.Capabilities & capUnderrunProtection);
  EXPECT_EQ(drive.CapabilitiesPage.MaxWriteSpeed, 1385);
  EXPECT_EQ(drive.DeviceMaxWriteSpeed(), 1385);
  // A read speed of 0 is reported as 1, unlike the write speed, which falls back to 1385.
  EXPECT_EQ(drive.DeviceMaxReadSpeed(), 1);
}

TEST(Queries, GarbageOrShortModePagesFailWithAText) {
  struct Case {
    const char* name;
    Bytes answer;
  };
  Bytes wrong_code = ModeAnswer(CapabilitiesPage(1, 1, 0, 1, 1, 1));
  // The length still fits, so only the page code can give this answer away.
  wrong_code[8] = 0x07;
  Bytes overlong = ModeAnswer(CapabilitiesPage(1, 1, 0, 1, 1, 1));
  // The header announces 34 bytes, which leaves room for a page of 28, while the page itself
  // claims 252.
  overlong[9] = 250;  // page claims more than the mode data holds
  Bytes short_data = ModeAnswer(CapabilitiesPage(1, 1, 0, 1, 1, 1));
  short_data[0] = 0, short_data[1] = 6;  // header only
  // The last two attack the header itself: zeros announce no mode data at all, and ones announce
  // 65535 bytes with a block descriptor of 65535 ahead of the page, far outside the buffer.
  const std::vector<Case> cases = {{"wrong page", wrong_code},
                                   {"overlong page", overlong},
                                   {"short", short_data},
                                   {"all zero", Bytes(255, 0)},
                                   {"all ones", Bytes(255, 0xFF)}};
  for (const auto& c : cases) {
    CannedDrive canned;
    QueriedDevice drive;
    // The same answer serves whichever page is asked for, so the later request for page 05h meets
    // the bad data too.
    canned.answers[0x5A] = CannedDrive::Data(c.answer);
    EXPECT_FALSE(drive.GetCapabilities()) << c.name;
    EXPECT_EQ(drive.LastError(), "INVALID DRIVE ANSWER (MODE PAGE 2AH)") << c.name;
    EXPECT_EQ(drive.GetMaxWriteSpeed(), 0) << c.name;
    EXPECT_FALSE(drive.SetWriteParameters(false, false, false, dtCDR)) << c.name;
    EXPECT_EQ(drive.LastError(), "INVALID DRIVE ANSWER (MODE PAGE 05H)") << c.name;
    // A page that could not be read must not be changed and sent back.
    EXPECT_TRUE(canned.mode_selects.empty()) << c.name;
  }
}

// The write parameters page each disc type gets from a drive that can test
// write and protect against underrun.
TEST(Queries, WriteParametersByDiscType) {
  struct Case {
    TDiscType type;
    bool test, underrun, finalize, dl_multi;
    // In byte 2 the low four bits are the write type, 10h is test write, 20h marks the link size
    // as valid and 40h is underrun protection: 51h is track at once with test and protection. In
    // byte 3, C0h allows another session, 20h means fixed packets and the low four bits are the
    // track mode.
    std::uint8_t byte2, byte3, link;
    std::uint32_t packet;
  };
  // For CD types both finalizing and test writing drop C0h from byte 3. The DVD-R, DVD-RW and
  // DVD+R rows keep it even with finalize set, and double layer DVD+R has it only with dl_multi.
  const std::vector<Case> cases = {
      {dtCDR, false, false, false, false, 0x01, 0xC4, 0, 0},
      {dtCDR, true, false, false, false, 0x11, 0x04, 0, 0},
      {dtCDR, false, true, false, false, 0x41, 0xC4, 0, 0},
      {dtCDRW, false, false, true, false, 0x01, 0x04, 0, 0},
      {dtUnknown, true, true, true, false, 0x51, 0x04, 0, 0},
      {dtDVDROM, false, false, false, false, 0x01, 0xC4, 0, 0},
      {dtDDCDRW, false, false, false, false, 0x01, 0xC4, 0, 0},
      {dtDVDR, false, false, false, false, 0x20, 0xE5, 16, 16},
      {dtDVDR, true, true, false, false, 0x70, 0xE5, 16, 16},
      {dtDVDRWRestricted, true, false, false, false, 0x30, 0xC5, 16, 0},  // test write kept
      {dtDVDRWSequential, true, true, true, false, 0x70, 0xC5, 16, 0},
      {dtDVDPlusRW, false, false, false, false, 0x22, 0x04, 16, 0},
      {dtDVDPlusRW, true, true, false, false, 0x72, 0x04, 16, 0},
      {dtDVDPlusR, false, false, false, false, 0x22, 0xC4, 0, 16},
      {dtDVDPlusR, true, true, true, false, 0x72, 0xC4, 0, 16},
      {dtDVDPlusRDL, false, false, false, true, 0x22, 0xC4, 0, 0},
      {dtDVDPlusRDL, true, true, false, false, 0x72, 0x04, 0, 0},
  };
  for (const auto& c : cases) {
    CannedDrive canned;
    QueriedDevice drive;
    Bytes page05(52, 0);
    page05[0] = 0x85;  // the drive reports the page savable; a page sent back must not say so
    page05[1] = 0x32;
    page05[3] = 0x3F;  // junk the drive had in the field
    canned.answers[0x5A] = CannedDrive::Data(ModeAnswer(page05));
    // Set by hand because GetCapabilities is not called here; without these the test and underrun
    // requests would have no support to rest on.
    drive.Capabilities = capWriteTest | capUnderrunProtection;
    drive.CapabilitiesPage.raw[4] = 0x80;
    // Finalizing is a setting of the device and not an argument, so it has to be set before the
    // page is built.
    drive.SetFinalizeDisc(c.finalize);
    ASSERT_TRUE(drive.SetWriteParameters(c.test, c.underrun, c.dl_multi, c.type)) << int(c.type);
    ASSERT_EQ(canned.mode_selects.size(), 1u);
    const Bytes& list = canned.mode_selects[0];
    // The 8-byte mode header plus the 52-byte page.
    ASSERT_EQ(list.size(), 60u);
    const std::uint8_t* p = &list[8];
    EXPECT_EQ(p[0], 0x05);
    EXPECT_EQ(p[1], 0x32);
    EXPECT_EQ(p[2], c.byte2) << int(c.type) << " T" << c.test << " U" << c.underrun;
    EXPECT_EQ(p[3], c.byte3) << int(c.type) << " T" << c.test << " F" << c.finalize;
    // Data block type 8 is Mode 1 with 2048 user bytes.
    EXPECT_EQ(p[4], 0x08);
    EXPECT_EQ(p[5], c.link) << int(c.type);
    // The packet size is a 32-bit number, high byte first. The first byte is widened to unsigned
    // so that shifting it by 24 cannot reach a sign bit.
    EXPECT_EQ((std::uint32_t{p[10]} << 24) | (p[11] << 16) | (p[12] << 8) | p[13], c.packet) << int(c.type);
    // Audio pause length in frames; at 75 frames a second, 150 is two seconds.
    EXPECT_EQ((p[14] << 8) | p[15], 150);
  }
  // DVD-RAM needs no write parameters.
  CannedDrive canned;
  QueriedDevice drive;
  // Only commands sent by the call below may count.
  canned.aspi.sent.clear();
  EXPECT_TRUE(drive.SetWriteParameters(false, false, false, dtDVDRAM));
  EXPECT_TRUE(canned.aspi.sent.empty());
}

TEST(Queries, WriteTypeProbe) {
  CannedDrive canned;
  QueriedDevice drive;
  Bytes page05(60, 0);  // the drive's page is longer than ours: the copy stops at our end
  page05[0] = 0x85;
  page05[1] = 58;
  canned.answers[0x5A] = CannedDrive::Data(ModeAnswer(page05));
  ASSERT_TRUE(drive.ProbeWriteTypes());
  // Each accepted write type adds one bit, so three accepted types give 7.
  EXPECT_EQ(drive.WriteTypes, 7);
  ASSERT_EQ(canned.mode_selects.size(), 3u);
  const Bytes& last = canned.mode_selects.back();
  EXPECT_EQ(last.size(), 8u + 54u);
  EXPECT_EQ(last[8], 0x05);    // parameters-savable bit cleared
  EXPECT_EQ(last[8 + 1], 52);  // the page length we send matches what we send
  EXPECT_EQ(last[8 + 2], 1);   // track at once is the last accepted
  // The probe runs from raw (3) through session at once (2) down to track at once (1), one MODE
  // SELECT each.
  EXPECT_EQ(canned.mode_selects[0][8 + 2], 3);
  // Raw writing needs a raw data block type to match; type 1 is raw data with P and Q subchannel.
  EXPECT_EQ(canned.mode_selects[0][8 + 4], 1);
  EXPECT_EQ(canned.mode_selects[1][8 + 2], 2);
  // A drive that accepts only session at once.
  canned.answers[0x55] = [](TSRB& s) {
    // The other write types are refused with 26/00, invalid field in parameter list.
    if (s.SRB_BufPointer[8 + 2] == 2) return CannedDrive::Ok()(s);
    FailWithSense(s, 5, 0x26, 0);
  };
  // The second probe must start from nothing: bits left from the 7 above would show in the result.
  drive.ProbeWriteTypes();
  EXPECT_EQ(drive.WriteTypes, 2);
}

TEST(Queries, DiscTypeFallbacksWithoutProfile) {
  struct Case {
    const char* name;
    // Bit 7 set with bit 6 clear means recordable, and bit 6 set as well means rewritable: 80h is
    // CD-R, C0h is CD-RW. With neither bit the disc counts as pressed.
    int atip6;       // -1: no ATIP
    // Bit 4 of the disc information's byte 2 is the erasable flag, which tells CD-RW from CD-R
    // when there is no ATIP.
    int disc_info2;  // -1: no disc information
    bool ready;
    TDiscType type;
  };
  const std::vector<Case> cases = {
      {"atip rw", 0xC0, -1, true, dtCDRW},       {"atip r", 0x80, -1, true, dtCDR},
      {"atip pressed", 0x00, -1, true, dtCDROM}, {"erasable disc info", -1, 0x10, true, dtCDRW},
      {"disc info", -1, 0x00, true, dtCDR},      {"only ready", -1, -1, true, dtCDROM},
      {"nothing", -1, -1, false, dtUnknown},
  };
  for (const auto& c : cases) {
    CannedDrive canned;
    QueriedDevice drive;
    canned.answers[0x46] = CannedDrive::Data(Bytes(8, 0));  // no current profile
    canned.answers[0x46] = [](TSRB& s) {
      Bytes header(8, 0);
      // The length covers the header's remaining 4 bytes, so no descriptor follows, and the
      // current profile in bytes 6 and 7 is 0.
      header[3] = 4;
      CannedDrive::Data(header)(s);
    };
    if (c.atip6 >= 0) {
      Bytes atip(26, 0);
      atip[1] = 22;
      atip[6] = static_cast<std::uint8_t>(c.atip6);
      canned.answers[0x43] = CannedDrive::Data(atip);
    }
    if (c.disc_info2 >= 0) {
      Bytes info(34, 0);
      info[1] = 32;
      info[2] = static_cast<std::uint8_t>(c.disc_info2);
      canned.answers[0x51] = CannedDrive::Data(info);
    }
    // Without this entry TEST UNIT READY is refused as well, which takes away the last fallback.
    if (!c.ready) canned.answers.erase(0x00);
    EXPECT_EQ(drive.GetDiscType(), c.type) << c.name;
  }
}

TEST(Queries, SessionCountAndShortDiscInformation) {
  // The drive's count includes an empty last session, which must not be counted: 01h with 3
  // sessions gives 2, while 0Dh, whose last session is complete, gives 3. A blank disc gives 0
  // although the drive says 1, and a count of 0 must not drop to -1.
  struct Case {
    std::uint8_t byte2, sessions;
    std::int16_t count;
  };
  // status in bits 1-0, last session state in bits 3-2
  const std::vector<Case> cases = {{0x00, 1, 0}, {0x0E, 2, 2}, {0x01, 3, 2}, {0x0D, 3, 3}, {0x01, 0, 0}};
  for (const auto& c : cases) {
    CannedDrive canned;
    QueriedDevice drive;
    Bytes info(34, 0);
    info[1] = 32;
    info[2] = c.byte2;
    info[4] = c.sessions;
    canned.answers[0x51] = CannedDrive::Data(info);
    EXPECT_EQ(drive.GetSessionCount(), c.count) << int(c.byte2) << " " << int(c.sessions);
  }
  CannedDrive canned;
  QueriedDevice drive;
  Bytes info(34, 0);
  info[1] = 2;  // too short to hold the disc status
  info[2] = 0x0E;
  info[4] = 5;
  canned.answers[0x51] = CannedDrive::Data(info);
  EXPECT_EQ(drive.GetSessionCount(), 0);
  EXPECT_EQ(drive.LastError(), "INVALID DRIVE ANSWER (DISC INFORMATION)");
  // -1 keeps an unknown status apart from 0, which is a blank disc.
  EXPECT_EQ(drive.GetDiscStatus(), -1);
}

TEST(Queries, IsoVolumeSizeReadsBlocksSixteenToThirtyTwo) {
  CannedDrive canned;
  QueriedDevice drive;
  std::vector<std::uint32_t> read;
  canned.answers[0x28] = [&](TSRB& s) {
    const std::uint32_t lba =
        (s.CDBByte[2] << 24) | (s.CDBByte[3] << 16) | (s.CDBByte[4] << 8) | s.CDBByte[5];
    read.push_back(lba);
    std::memset(s.SRB_BufPointer, 0, s.SRB_BufLen);
    // Block 16 comes back as zeros and must be passed over. Block 17 is a descriptor of type 2
    // with its volume size at byte 80, low byte first: 34h 12h is 1234h.
    if (lba == 17) {
      s.SRB_BufPointer[0] = 2;
      std::memcpy(s.SRB_BufPointer + 1, "CD001", 5);
      s.SRB_BufPointer[80] = 0x34, s.SRB_BufPointer[81] = 0x12;
    }
    s.SRB_Status = SS_COMP;
  };
  EXPECT_EQ(drive.GetISOVolumeSize(), 0x1234u);
  EXPECT_EQ(read, (std::vector<std::uint32_t>{16, 17}));
  read.clear();
  canned.answers[0x28] = [&](TSRB& s) {
    // The low address byte is enough, as the blocks expected here are 16 to 32.
    read.push_back(s.CDBByte[5]);
    std::memset(s.SRB_BufPointer, 0, s.SRB_BufLen);
    s.SRB_Status = SS_COMP;
  };
  EXPECT_EQ(drive.GetISOVolumeSize(), 0u);
  // With no descriptor found the search ends after block 32: 17 reads and a size of 0.
  EXPECT_EQ(read.size(), 17u);
}

}  // namespace

namespace {

// A drive whose every answer is noise: each query must end, stay inside its
// buffers (the sanitizer builds check that) and explain a refusal.
TEST(Queries, NoiseAnswersNeverCrashOrHang) {
  FakeClock clock;
  ScopedClock scoped(clock);
  // The seed fixes the whole run of answers, and the failure messages print it, so a failing case
  // can be repeated alone.
  for (std::uint32_t seed = 1; seed <= 150; ++seed) {
    SeededRandom random(seed);
    CannedDrive canned;
    QueriedDevice drive;
    // This replaces the callback set by CannedDrive, so its table of answers plays no part here.
    canned.aspi.exec = [&](TSRB& s) {
      if ((s.SRB_Flags & SRB_DIR_IN) && s.SRB_BufPointer) {
        for (std::uint32_t i = 0; i < s.SRB_BufLen; ++i)
          s.SRB_BufPointer[i] = static_cast<std::uint8_t>(random.Next(256));
      }
      // One answer in eight is a failure with random sense and one has random status bytes. The
      // other six report success with noise as data, which sends the parsers deeper than refusals
      // would.
      switch (random.Next(8)) {
        case 0:
          FailWithSense(s, static_cast<std::uint8_t>(random.Next(16)),
                        static_cast<std::uint8_t>(random.Next(256)),
                        static_cast<std::uint8_t>(random.Next(256)));
          break;
        case 1:
          s.SRB_Status = static_cast<std::uint8_t>(random.Next(256));
          s.SRB_HaStat = static_cast<std::uint8_t>(random.Next(256));
          s.SRB_TargStat = static_cast<std::uint8_t>(random.Next(256));
          for (auto& b : s.SenseArea) b = static_cast<std::uint8_t>(random.Next(256));
          break;
        default:
          s.SRB_Status = SS_COMP;
      }
    };
    if (!drive.GetCapabilities()) {
      EXPECT_FALSE(drive.LastError().empty()) << seed;
    }
    drive.ProbeWriteTypes();
    const TDiscType type = drive.GetDiscType();
    // Even noise has to end in a known disc type, as the value is used as one just below.
    EXPECT_LE(type, dtDDCDRW);
    DrvLib().CurrentDiscType = type;
    TDisc disc;
    drive.GetDiscInfo(disc);
    drive.GetSessionCount();
    drive.GetNextWritableAddress();
    drive.GetFreeBlocks();
    drive.GetDiscCapacity();
    drive.IsDiscErasable();
    drive.GetISOVolumeSize();
    drive.WaitForReady(10000, 500);
    // Each disc type is tried, not just the one detected, since the page is built differently for
    // each.
    for (TDiscType t = 0; t <= dtDDCDRW; ++t) {
      if (!drive.SetWriteParameters(true, true, true, t)) {
        EXPECT_FALSE(drive.LastError().empty()) << seed;
      }
    }
    std::uint32_t a = 0, b = 0;
    drive.ReadFormatCapacities(a, b);
    drive.ReadBufferCapacity(a, b);
    drive.RefreshDevice();
  }
  // This value lives outside the drive objects, so the last seed's type would otherwise carry over
  // into later tests.
  DrvLib().CurrentDiscType = 0;
}

}  // namespace
