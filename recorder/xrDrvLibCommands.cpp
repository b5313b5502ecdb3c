// The MMC command set of TSCSIDevice: one wrapper per command.

#include <algorithm>
#include <cstring>

#include "recorder/xrConst.h"
#include "recorder/xrDriveWait.h"
#include "recorder/xrDrvLib.h"
#include "recorder/xrSPTI.h"

namespace {

// Command fields are big-endian, so the high byte goes first: 0x1234 is stored as 12, 34. Bits
// above the low 16 are dropped without notice, and the caller must leave two bytes free at the
// target.
void Put16(std::uint8_t* at, std::uint32_t value) {
  at[0] = static_cast<std::uint8_t>(value >> 8);
  at[1] = static_cast<std::uint8_t>(value);
}

std::uint32_t Get16(const std::uint8_t* at) { return (std::uint32_t{at[0]} << 8) | at[1]; }

void Put32(std::uint8_t* at, std::uint32_t value) {
  at[0] = static_cast<std::uint8_t>(value >> 24);
  at[1] = static_cast<std::uint8_t>(value >> 16);
  at[2] = static_cast<std::uint8_t>(value >> 8);
  at[3] = static_cast<std::uint8_t>(value);
}

// Each byte is widened to 32 bits before its shift, so a top byte of 0x80 or more never lands in
// the sign bit of an int. Reading byte by byte also lets the field sit at any alignment.
std::uint32_t Get32(const std::uint8_t* at) {
  return (std::uint32_t{at[0]} << 24) | (std::uint32_t{at[1]} << 16) | (std::uint32_t{at[2]} << 8) | at[3];
}

}  // namespace

// Wipes the whole block first, so it must come before any CDBByte is set, and the command bytes a
// wrapper leaves alone keep their cleared value. Only the buffer's address is stored: the memory
// has to stay valid until Run returns.
void TSCSIDevice::PrepareSRB(TSRB& srb, std::uint8_t flags, std::uint8_t cdb_length, std::uint8_t* buffer,
                             std::uint32_t length) {
  srb = TSRB{};
  srb.SRB_Flags = static_cast<std::uint8_t>(SRB_EVENT_NOTIFY | flags);
  srb.SRB_CDBLen = cdb_length;
  srb.SRB_SenseLen = 24;
  srb.SRB_BufLen = length;
  srb.SRB_BufPointer = buffer;
}

// True means the command completed with SS_COMP. A failure is sorted into the first class that
// fits, so one failed command raises at most one of the three counters.
bool TSCSIDevice::Run(TSRB& srb, int timeout_ms) {
  ExecSCSICommand(srb, timeout_ms);
  if (srb.SRB_Status == SS_COMP) return true;
  TCommandOutcome& outcome = Outcome();
  if (DriveAsksToWait(*this)) {
    ++outcome.WaitAnswers;
    // Error and sense are copied aside next to the count, so the last wait answer can still be
    // told after later commands have changed the current outcome.
    outcome.WaitError = outcome.Error;
    outcome.WaitSense = outcome.Sense;
    outcome.WaitBusy = outcome.TargetBusy;
  } else if (DriveStuckNotReady(*this)) {
    ++outcome.StuckAnswers;
    outcome.StuckError = outcome.Error;
    outcome.StuckSense = outcome.Sense;
  } else if (DriveSaysNoMedium(*this)) {
    ++outcome.NoMediumAnswers;
  }
  return false;
}

bool TSCSIDevice::Fail(const std::string& text) {
  LastError() = text;
  return false;
}

bool TSCSIDevice::TestUnitReady(int TimeoutMs) {
  TSRB srb;
  // TEST UNIT READY has operation code 00h, so the cleared command block is already the complete
  // command.
  PrepareSRB(srb, 0, 6, nullptr, 0);
  return Run(srb, TimeoutMs);
}

bool TSCSIDevice::RezeroUnit() {
  TSRB srb;
  PrepareSRB(srb, 0, 6, nullptr, 0);
  srb.CDBByte[0] = 0x01;
  return Run(srb, 10000);
}

bool TSCSIDevice::RequestSense(std::uint8_t* Buffer, std::uint8_t Length) {
  TSRB srb;
  PrepareSRB(srb, SRB_DIR_IN, 6, Buffer, Length);
  // The length appears twice, as the buffer size in the SRB and as the allocation length in the
  // command; both come from the same argument and must stay equal.
  srb.CDBByte[0] = 0x03;
  srb.CDBByte[4] = Length;
  return Run(srb, 10000);
}

bool TSCSIDevice::FormatUnit(std::uint8_t CDB1, const std::uint8_t* ParamList, std::uint16_t ParamLen) {
  // Taken before ParamListBuffer is filled and kept until the command has ended, because
  // ReadCapacity, ReadBufferCapacity and SendDVDTimeStamp use the same buffer.
  const auto hold = HoldDrive();
  // A list longer than ParamListBuffer is cut to fit and sent short, with no error to the caller.
  ParamLen = std::min<std::uint16_t>(ParamLen, static_cast<std::uint16_t>(ParamListBuffer.size()));
  std::copy_n(ParamList, ParamLen, ParamListBuffer.begin());
  TSRB srb;
  PrepareSRB(srb, SRB_DIR_OUT, 6, ParamListBuffer.data(), ParamLen);
  srb.CDBByte[0] = 0x04;
  srb.CDBByte[1] = CDB1;
  return Run(srb, 10000);
}

bool TSCSIDevice::Inquiry() {
  const auto hold = HoldDrive();
  TSRB srb;
  PrepareSRB(srb, SRB_DIR_IN, 6, InquiryData.data(), 128);
  srb.CDBByte[0] = 0x12;
  srb.CDBByte[4] = 0x80;
  return Run(srb, 10000);
}

bool TSCSIDevice::StartStopUnit(bool Eject) {
  const auto hold = HoldDrive();
  // Set for this one command and taken back below whether or not it succeeded, which is why the
  // result is kept in a variable instead of being returned at once.
  SetCloseDeviceAfterCommand(true);
  TSRB srb;
  PrepareSRB(srb, 0, 6, nullptr, 0);
  srb.CDBByte[0] = 0x1B;
  // Bit 1 is load/eject and bit 0 is start: 0x02 opens the tray, 0x03 loads the disc and spins it
  // up. Passing false therefore never means stopping the drive.
  srb.CDBByte[4] = Eject ? 0x02 : 0x03;
  const bool ok = Run(srb, 20000);
  SetCloseDeviceAfterCommand(false);
  return ok;
}

bool TSCSIDevice::PreventAllowMediumRemoval(bool Allow) {
  const auto hold = HoldDrive();
  // Only unlocking asks for the device to be closed afterwards; the reset after the command runs
  // in both cases and does no harm when locking.
  if (Allow) SetCloseDeviceAfterCommand(true);
  TSRB srb;
  PrepareSRB(srb, 0, 6, nullptr, 0);
  srb.CDBByte[0] = 0x1E;
  srb.CDBByte[4] = Allow ? 0x00 : 0x01;
  const bool ok = Run(srb, 10000);
  SetCloseDeviceAfterCommand(false);
  return ok;
}

bool TSCSIDevice::ReadFormatCapacitiesRaw(std::array<std::uint8_t, 248>& answer) {
  // With the answer cleared, a drive that returns nothing leaves a list length of 0, which the
  // check below refuses.
  answer.fill(0);
  TSRB srb;
  PrepareSRB(srb, SRB_DIR_IN, 10, answer.data(), static_cast<std::uint32_t>(answer.size()));
  srb.CDBByte[0] = 0x23;
  Put16(&srb.CDBByte[7], static_cast<std::uint32_t>(answer.size()));
  if (!Run(srb, 10000)) return false;
  // The capacity list must hold at least the current/maximum descriptor.
  const std::size_t list_length = answer[3];
  if (list_length < 8 || list_length % 8 != 0)
    return Fail(std::string(kTextBadDriveAnswer) + " (FORMAT CAPACITIES)");
  return true;
}

// Looks through up to three 8-byte descriptors, at offsets 4, 12 and 20, for one that fits
// 2048-byte blocks, and falls back to the first. BlockSize is set to 2048 even when the command
// fails; Blocks is then left untouched.
bool TSCSIDevice::ReadFormatCapacities(std::uint32_t& Blocks, std::uint32_t& BlockSize) {
  alignas(8) std::array<std::uint8_t, 248> answer;
  BlockSize = 2048;
  if (!ReadFormatCapacitiesRaw(answer)) return false;
  const std::size_t list_end = 4 + std::size_t{answer[3]};
  // Compared with the second half of a descriptor: one byte with the type in its upper six bits,
  // then a three-byte block length. k2048 is type 0 with length 0x000800; kType26 is 0x26 shifted
  // left by two, which gives 0x98, with length 0.
  static constexpr std::uint8_t k2048[4] = {0x00, 0x00, 0x08, 0x00};
  static constexpr std::uint8_t kType26[4] = {0x98, 0x00, 0x00, 0x00};
  // Tests that a descriptor lies wholly inside the reported list. With a list length of 16 the
  // list ends at 20, so the one at 12 counts (12 + 8 = 20) and the one at 20 does not. The first
  // needs no test, since a list under 8 bytes was already refused.
  const auto has = [&](std::size_t descriptor) { return descriptor + 8 <= list_end; };
  const auto matches = [&](std::size_t at, const std::uint8_t* pattern) {
    return std::memcmp(&answer[at], pattern, 4) == 0;
  };
  if (matches(8, k2048)) {
    Blocks = Get32(&answer[4]);
  } else if (has(12) && (matches(16, k2048) || matches(16, kType26))) {
    Blocks = Get32(&answer[12]);
  } else if (has(20) && matches(24, k2048)) {
    Blocks = Get32(&answer[20]);
  } else {
    Blocks = Get32(&answer[4]);
  }
  return true;
}

bool TSCSIDevice::ReadCapacity(std::uint32_t& LastLBA, std::uint32_t& BlockLength) {
  const auto hold = HoldDrive();
  std::fill_n(ParamListBuffer.begin(), 8, 0);
  TSRB srb;
  PrepareSRB(srb, SRB_DIR_IN, 10, ParamListBuffer.data(), 8);
  srb.CDBByte[0] = 0x25;
  if (!Run(srb, 10000)) return false;
  // The drive reports the address of the last block, so the number of blocks is one more than
  // this.
  LastLBA = Get32(&ParamListBuffer[0]);
  BlockLength = Get32(&ParamListBuffer[4]);
  return true;
}

// Count is in blocks and BufLen in bytes, and nothing here compares them: 32 blocks of 2048 bytes
// need a BufLen of 65536.
bool TSCSIDevice::Read10(std::uint32_t LBA, std::uint16_t Count, std::uint8_t* Buffer, std::uint32_t BufLen) {
  TSRB srb;
  PrepareSRB(srb, SRB_DIR_IN, 10, Buffer, BufLen);
  srb.CDBByte[0] = 0x28;
  Put32(&srb.CDBByte[2], LBA);
  Put16(&srb.CDBByte[7], Count);
  return Run(srb, 10000);
}

bool TSCSIDevice::Write10(std::uint32_t LBA, std::uint16_t Count, const std::uint8_t* Buffer,
                          std::uint32_t BufLen, std::uint8_t Flags) {
  TSRB srb;
  PrepareSRB(srb, 0, 10, const_cast<std::uint8_t*>(Buffer), BufLen);
  // Replaces the flags from PrepareSRB instead of adding to them, so SRB_EVENT_NOTIFY and the
  // transfer direction are set only if Flags carries them.
  srb.SRB_Flags = Flags;
  srb.CDBByte[0] = 0x2A;
  Put32(&srb.CDBByte[2], LBA);
  Put16(&srb.CDBByte[7], Count);
  // Only a completed command wrote anything; a block still pending never
  // reached the drive.
  return Run(srb, 120000);
}

bool TSCSIDevice::SynchronizeCache(int TimeoutMs, bool Immed) {
  TSRB srb;
  PrepareSRB(srb, 0, 10, nullptr, 0);
  srb.CDBByte[0] = 0x35;
  // With the immediate bit the drive answers before its cache is written out, so success then
  // means only that the flush was accepted.
  srb.CDBByte[1] = Immed ? 0x02 : 0x00;
  return Run(srb, TimeoutMs);
}

bool TSCSIDevice::ReadTOC(std::uint8_t Format, std::uint8_t* Buffer, std::uint16_t AllocLen,
                          std::uint8_t Track, bool MSF, std::uint8_t Control) {
  TSRB srb;
  PrepareSRB(srb, SRB_DIR_IN, 10, Buffer, AllocLen);
  srb.CDBByte[0] = 0x43;
  srb.CDBByte[1] = MSF ? 0x02 : 0x00;
  srb.CDBByte[2] = Format;
  srb.CDBByte[6] = Track;
  Put16(&srb.CDBByte[7], AllocLen);
  srb.CDBByte[9] = Control;
  return Run(srb, 10000);
}

bool TSCSIDevice::GetConfiguration(std::uint8_t RT, std::uint16_t StartFeature, std::uint8_t* Buffer,
                                   std::uint16_t AllocLen) {
  TSRB srb;
  PrepareSRB(srb, SRB_DIR_IN, 10, Buffer, AllocLen);
  srb.CDBByte[0] = 0x46;
  srb.CDBByte[1] = RT;
  Put16(&srb.CDBByte[2], StartFeature);
  Put16(&srb.CDBByte[7], AllocLen);
  return Run(srb, 30000);
}

bool TSCSIDevice::ReadDiscInformation(std::uint8_t* Buffer, std::uint16_t Length) {
  const auto hold = HoldDrive();
  // Cleared before the command even though the answer goes to Buffer, so after any failure no
  // information about an earlier disc is left behind.
  DiscInfoBlock.fill(0);
  TSRB srb;
  PrepareSRB(srb, SRB_DIR_IN, 10, Buffer, Length);
  srb.CDBByte[0] = 0x51;
  Put16(&srb.CDBByte[7], Length);
  return Run(srb, 10000);
}

bool TSCSIDevice::ReadDiscInfoBlock() {
  // Held across the nested call, which takes the hold again, so HoldDrive has to allow the same
  // thread to nest it.
  const auto hold = HoldDrive();
  alignas(8) std::array<std::uint8_t, 56> answer{};
  if (!ReadDiscInformation(answer.data(), static_cast<std::uint16_t>(answer.size()))) return false;
  const std::uint16_t length = static_cast<std::uint16_t>((answer[0] << 8) | answer[1]);
  // The standard part of the answer is 34 bytes: length word plus 32.
  if (length < 32) return Fail(std::string(kTextBadDriveAnswer) + " (DISC INFORMATION)");
  DiscInfoBlock = answer;
  // The length word is stored low byte first, unlike the drive's answer: a length of 0x0020
  // becomes 20, 00. Code reading the block must not treat these two bytes as big-endian; the bytes
  // after them stay as the drive sent them.
  DiscInfoBlock[0] = static_cast<std::uint8_t>(length);
  DiscInfoBlock[1] = static_cast<std::uint8_t>(length >> 8);
  return true;
}

// Returns the two status bits of byte 2 (0 empty, 1 incomplete, 2 complete), or -1 when the block
// could not be read. A byte of 0x0E gives 2.
int TSCSIDevice::GetDiscStatus() {
  const auto hold = HoldDrive();
  if (!ReadDiscInfoBlock()) return -1;
  return DiscInfoBlock[2] & 0x03;
}

bool TSCSIDevice::ReadTrackInformation(std::uint32_t Track) {
  const auto hold = HoldDrive();
  alignas(8) std::array<std::uint8_t, 40> answer{};
  TSRB srb;
  PrepareSRB(srb, SRB_DIR_IN, 10, answer.data(), static_cast<std::uint32_t>(answer.size()));
  srb.CDBByte[0] = 0x52;
  srb.CDBByte[1] = 0x01;
  Put32(&srb.CDBByte[2], Track);
  Put16(&srb.CDBByte[7], 0x28);
  if (!Run(srb, 60000)) return false;
  const std::uint16_t length = static_cast<std::uint16_t>((answer[0] << 8) | answer[1]);
  // Up to the last recorded address field: bytes 2-27 after the length word.
  if (length < 26) return Fail(std::string(kTextBadDriveAnswer) + " (TRACK INFORMATION)");
  // TrackInfo is written only after the length check, so a failed call leaves the previous track's
  // values in place.
  TrackInfo.raw = answer;
  TrackInfo.DataLength = length;
  TrackInfo.TrackStart = Get32(&answer[8]);
  TrackInfo.NextWritable = Get32(&answer[12]);
  TrackInfo.FreeBlocks = Get32(&answer[16]);
  TrackInfo.FixedPacketSize = Get32(&answer[20]);
  TrackInfo.TrackSize = Get32(&answer[24]);
  // This field ends at byte 31, which is 30 bytes after the length word. A shorter but valid
  // answer reports 0 here instead of failing.
  TrackInfo.LastRecorded = length >= 30 ? Get32(&answer[28]) : 0;
  return true;
}

bool TSCSIDevice::ReserveTrack(std::uint32_t Size) {
  TSRB srb;
  PrepareSRB(srb, 0, 12, nullptr, 0);
  srb.CDBByte[0] = 0x53;
  Put32(&srb.CDBByte[5], Size);
  return Run(srb, 10000);
}

bool TSCSIDevice::SendOPCInformation() {
  TSRB srb;
  PrepareSRB(srb, 0, 10, nullptr, 0);
  srb.CDBByte[0] = 0x54;
  srb.CDBByte[1] = 0x01;
  return Run(srb, 150000);
}

bool TSCSIDevice::ModeSelect10(const std::uint8_t* Buffer, std::uint16_t Length) {
  const auto hold = HoldDrive();
  Length = static_cast<std::uint16_t>(std::min<std::size_t>(Length, DriveDataBuffer.size()));
  // The pages are changed below, so the work is done on a copy and the caller's buffer stays as it
  // was.
  std::copy_n(Buffer, Length, DriveDataBuffer.begin());
  // Pages come from MODE SENSE with the parameters-savable bit set by the
  // drive; sent back with it, a drive refuses the page.
  for (std::size_t pos = 8 + Get16(&DriveDataBuffer[6]); pos + 2 <= Length;
       pos += 2 + DriveDataBuffer[pos + 1]) {
    DriveDataBuffer[pos] &= 0x7F;
  }
  TSRB srb;
  PrepareSRB(srb, SRB_DIR_OUT, 10, DriveDataBuffer.data(), Length);
  srb.CDBByte[0] = 0x55;
  srb.CDBByte[1] = 0x10;
  Put16(&srb.CDBByte[7], Length);
  return Run(srb, 10000);
}

// LastIndex is the last valid index of Buffer, not its size: a 128-byte buffer passes 127. Buffer
// is cleared up front and filled only on success, so a failed call leaves zeros in it.
bool TSCSIDevice::ModeSense10(std::uint8_t PageCode, std::uint8_t* Buffer, std::uint32_t LastIndex,
                              std::uint16_t AllocLen, bool Default) {
  const auto hold = HoldDrive();
  std::fill_n(Buffer, LastIndex + 1, 0);
  // Never ask for more than the caller can take.
  AllocLen = static_cast<std::uint16_t>(std::min<std::uint32_t>(AllocLen, LastIndex + 1));
  std::fill_n(DriveDataBuffer.begin(), AllocLen, 0);
  TSRB srb;
  PrepareSRB(srb, SRB_DIR_IN, 10, DriveDataBuffer.data(), AllocLen);
  srb.CDBByte[0] = 0x5A;
  // The top two bits choose which values are returned: 00 the current ones, 10 (0x80) the drive's
  // defaults.
  srb.CDBByte[2] = static_cast<std::uint8_t>(PageCode | (Default ? 0x80 : 0x00));
  Put16(&srb.CDBByte[7], AllocLen);
  if (!Run(srb, 20000)) return false;
  std::copy_n(DriveDataBuffer.begin(), AllocLen, Buffer);
  return true;
}

bool TSCSIDevice::FindModePage(const std::uint8_t* answer, std::size_t size, std::uint8_t page,
                               std::size_t& offset) {
  // The mode data length says how much of the answer is real; a page must
  // lie wholly inside it.
  const std::size_t data_end = std::min<std::size_t>(size, std::size_t{2} + ((answer[0] << 8) | answer[1]));
  // The page can follow the header directly at 8 or an 8-byte block descriptor at 16; 7 is tried
  // last. The mask drops the two flag bits above the page code.
  for (const std::size_t at : {std::size_t{16}, std::size_t{8}, std::size_t{7}}) {
    if (at + 2 <= data_end && (answer[at] & 0x3F) == page) {
      // A page that runs past the end is refused without trying the other places. With a length
      // word of 58 the data ends at 60, so a page at 8 with a length byte of 50 just fits.
      if (at + 2 + answer[at + 1] > data_end) break;
      offset = at;
      return true;
    }
  }
  char code[8];
  std::snprintf(code, sizeof code, "%02XH", page);
  return Fail(std::string(kTextBadDriveAnswer) + " (MODE PAGE " + code + ")");
}

bool TSCSIDevice::CloseTrackSession(bool Track, bool Immed, bool Finalize, int /*Unused*/) {
  TSRB srb;
  PrepareSRB(srb, 0, 10, nullptr, 0);
  srb.CDBByte[0] = 0x5B;
  srb.CDBByte[1] = Immed ? 0x01 : 0x00;
  // Finalize wins over Track: function 5 is sent whatever Track says, although Track still sets
  // byte 5 below. Without Finalize it is 1 for the track or 2 for the session.
  srb.CDBByte[2] = Finalize ? 0x05 : (Track ? 0x01 : 0x02);
  if (Track) srb.CDBByte[5] = 0xFF;
  return Run(srb, 180000);
}

bool TSCSIDevice::CloseTrackSessionEx(bool Immed, std::uint8_t Function, std::uint8_t Byte3,
                                      std::uint8_t Byte4, std::uint8_t Byte5) {
  TSRB srb;
  PrepareSRB(srb, 0, 10, nullptr, 0);
  srb.CDBByte[0] = 0x5B;
  srb.CDBByte[1] = Immed ? 0x01 : 0x00;
  srb.CDBByte[2] = Function;
  srb.CDBByte[3] = Byte3;
  srb.CDBByte[4] = Byte4;
  srb.CDBByte[5] = Byte5;
  return Run(srb, 180000);
}

bool TSCSIDevice::ReadBufferCapacity(std::uint32_t& BufferLength, std::uint32_t& BlankLength) {
  const auto hold = HoldDrive();
  std::fill_n(ParamListBuffer.begin(), 32, 0);
  TSRB srb;
  PrepareSRB(srb, SRB_DIR_IN, 10, ParamListBuffer.data(), 32);
  srb.CDBByte[0] = 0x5C;
  Put16(&srb.CDBByte[7], 0x20);
  if (!Run(srb, 10000)) {
    // After a failure the buffer counts as having no free space, while DeviceBufferSize_ keeps its
    // last known value.
    DeviceFreeBufferSize_ = 0;
    return false;
  }
  BufferLength = Get32(&ParamListBuffer[4]);
  BlankLength = Get32(&ParamListBuffer[8]);
  DeviceBufferSize_ = BufferLength;
  // All ones means the drive gives no free figure; the whole buffer is then taken as free, so the
  // member never holds 0xFFFFFFFF as a size unless the buffer length itself is that. BlankLength
  // still hands the raw value to the caller.
  DeviceFreeBufferSize_ = BlankLength == 0xFFFFFFFFu ? BufferLength : BlankLength;
  return true;
}

bool TSCSIDevice::SendCueSheet(const std::uint8_t* Buffer, std::uint32_t Length) {
  TSRB srb;
  PrepareSRB(srb, SRB_DIR_OUT, 10, const_cast<std::uint8_t*>(Buffer), Length);
  srb.CDBByte[0] = 0x5D;
  // The cue sheet length has 24 bits, in bytes 6-8: 0x012345 is sent as 01, 23, 45.
  srb.CDBByte[6] = static_cast<std::uint8_t>(Length >> 16);
  Put16(&srb.CDBByte[7], Length & 0xFFFF);
  return Run(srb, 30000);
}

bool TSCSIDevice::SetStreaming(const std::uint8_t* Buffer, std::uint16_t Length) {
  TSRB srb;
  PrepareSRB(srb, SRB_DIR_OUT, 12, const_cast<std::uint8_t*>(Buffer), Length);
  srb.CDBByte[0] = 0xB6;
  Put16(&srb.CDBByte[9], Length);
  return Run(srb, 10000);
}

bool TSCSIDevice::SetStreamingPerformance(std::uint32_t /*StartLBA*/, std::uint32_t EndLBA,
                                          std::uint32_t ReadSize, std::uint32_t WriteSize,
                                          std::uint32_t ReadTime, std::uint32_t WriteTime) {
  // The start address is not used: bytes 4-7 stay zero, so the range begins at block 0. Each size
  // is followed by its own time in the descriptor, while the parameters list both sizes first.
  alignas(8) std::array<std::uint8_t, 28> descriptor{};
  Put32(&descriptor[8], EndLBA);
  Put32(&descriptor[12], ReadSize);
  Put32(&descriptor[16], ReadTime);
  Put32(&descriptor[20], WriteSize);
  Put32(&descriptor[24], WriteTime);
  return SetStreaming(descriptor.data(), static_cast<std::uint16_t>(descriptor.size()));
}

bool TSCSIDevice::SetCDSpeed(std::uint16_t ReadSpeedKBs, std::uint16_t WriteSpeedKBs) {
  TSRB srb;
  PrepareSRB(srb, 0, 12, nullptr, 0);
  srb.CDBByte[0] = 0xBB;
  // Zero stands for no limit and is sent as FFFFh, which asks the drive for its fastest speed.
  Put16(&srb.CDBByte[2], ReadSpeedKBs == 0 ? 0xFFFF : ReadSpeedKBs);
  Put16(&srb.CDBByte[4], WriteSpeedKBs == 0 ? 0xFFFF : WriteSpeedKBs);
  return Run(srb, 10000);
}

bool TSCSIDevice::SendDVDStructure(std::uint8_t Format, const std::uint8_t* Buffer, std::uint16_t Length) {
  TSRB srb;
  PrepareSRB(srb, SRB_DIR_OUT, 12, const_cast<std::uint8_t*>(Buffer), Length);
  srb.CDBByte[0] = 0xBF;
  srb.CDBByte[7] = Format;
  Put16(&srb.CDBByte[8], Length);
  return Run(srb, 10000);
}

bool TSCSIDevice::SendDVDTimeStamp(std::time_t Time) {
  const auto hold = HoldDrive();
  std::tm parts{};
  localtime_r(&Time, &parts);
  char stamp[16];
  std::strftime(stamp, sizeof stamp, "%Y%m%d%H%M%S", &parts);
  std::fill_n(ParamListBuffer.begin(), 22, 0);
  // The length counts the bytes after its own two-byte field: 22 - 2 = 20, or 0x14.
  ParamListBuffer[1] = 0x14;
  // Only the 14 digits of local time are copied, filling bytes 8-21 to the end of the list; the
  // terminating zero stays out.
  std::memcpy(&ParamListBuffer[8], stamp, 14);
  return SendDVDStructure(0x0F, ParamListBuffer.data(), 22);
}

// False also covers a MODE SENSE that failed, so it does not prove that the drive lacks the page.
bool TSCSIDevice::HasPage30() {
  const auto hold = HoldDrive();
  ModePageBuffer.fill(0);
  if (!ModeSense10(0x30, ModePageBuffer.data(), 127, 128, false)) return false;
  return ModePageBuffer[16] == 0x30 || ModePageBuffer[8] == 0x30 || ModePageBuffer[7] == 0x30;
}

bool TSCSIDevice::GetEventStatusNotification(std::uint8_t Classes, std::uint8_t* Buffer,
                                             std::uint16_t Length) {
  TSRB srb;
  PrepareSRB(srb, SRB_DIR_IN, 10, Buffer, Length);
  srb.CDBByte[0] = 0x4A;
  srb.CDBByte[1] = 0x01;  // polled: the program asks, the drive does not call
  // Classes is a bit mask, so one call can ask about several event classes.
  srb.CDBByte[4] = Classes;
  Put16(&srb.CDBByte[7], Length);
  return Run(srb, 10000);
}
