// Drive and disc queries of TSCSIDevice, and the write parameters page.

#include <algorithm>
#include <cstring>

#include "platform/core/Clock.h"
#include "recorder/xrConst.h"
#include "recorder/xrDrvLib.h"

namespace {

std::uint16_t Get16(const std::uint8_t* at) { return static_cast<std::uint16_t>((at[0] << 8) | at[1]); }

std::uint32_t Get32(const std::uint8_t* at) {
  return (std::uint32_t{at[0]} << 24) | (std::uint32_t{at[1]} << 16) | (std::uint32_t{at[2]} << 8) | at[3];
}

void Put16(std::uint8_t* at, std::uint16_t value) {
  at[0] = static_cast<std::uint8_t>(value >> 8);
  at[1] = static_cast<std::uint8_t>(value);
}

void Put32(std::uint8_t* at, std::uint32_t value) {
  at[0] = static_cast<std::uint8_t>(value >> 24);
  at[1] = static_cast<std::uint8_t>(value >> 16);
  at[2] = static_cast<std::uint8_t>(value >> 8);
  at[3] = static_cast<std::uint8_t>(value);
}

// Rests on the order of the TDiscType values: whatever sorts below dtDVDROM takes the CD paths in
// the queries below, so a DVD type must not be placed before it.
bool IsCDFamily(TDiscType type) { return type < dtDVDROM; }

// The ATIP answer names the last possible start of the lead-out as an MSF
// position, which counts the 2-second pre-gap: 150 frames more than the
// block address, and the block address is also the number of usable blocks.
std::uint32_t AtipLeadOutBlocks(const std::array<std::uint8_t, 26>& atip) {
  // A lead-out at 79:59:74 is frame 359999, so 359849 blocks are usable. A position inside the
  // pre-gap gives 0 instead of wrapping round to a huge unsigned number.
  const std::uint32_t frames = MSFToFrames(0, atip[12], atip[13], atip[14]);
  return frames >= 150 ? frames - 150 : 0;
}

bool AtipValid(const std::array<std::uint8_t, 26>& atip) {
  // The data length counts the bytes after itself; the lead-out start ends
  // at byte 14.
  return Get16(atip.data()) >= 13;
}

}  // namespace

// ------------------------------------------------------------- capabilities

bool TSCSIDevice::GetCapabilities() {
  // Mode page 0x2A is read twice. The first answer fills the capability bits and device maxima,
  // the feature queries then add to the bits, and the second answer supplies the speed fields of
  // CapabilitiesPage and decides the result. A false return can therefore leave capability bits
  // from the first read in place.
  const auto hold = HoldDrive();
  Capabilities = 0;
  DeviceMaxWriteSpeed_ = 0;
  DeviceMaxReadSpeed_ = 0;
  SpeedsDiscType_ = 0;
  CapabilitiesPage = TCapabilitiesPage{};

  // The page's length byte leaves out its own two leading bytes, hence the + 2, and the copy stops
  // at the end of ModePageBuffer. Clearing first makes the bytes that a shorter page lacks read as
  // 0.
  const auto keep_page = [this](std::size_t offset) {
    const std::size_t length =
        std::min<std::size_t>(std::size_t{ModePageBuffer[offset + 1]} + 2, ModePageBuffer.size() - offset);
    CapabilitiesPage.raw.fill(0);
    std::copy_n(ModePageBuffer.begin() + static_cast<std::ptrdiff_t>(offset), length,
                CapabilitiesPage.raw.begin());
  };

  std::size_t offset = 0;
  bool have_default = false;
  if (ModeSense10(0x2A, ModePageBuffer.data(), 255, 255, true) &&
      FindModePage(ModePageBuffer.data(), 255, 0x2A, offset)) {
    have_default = true;
    keep_page(offset);
  }
  if (have_default) {
    const auto& page = CapabilitiesPage.raw;
    const std::uint8_t read = page[2], write = page[3];
    if (read & 0x01) Capabilities |= capReadCDR;
    if (read & 0x02) Capabilities |= capReadCDRW;
    if (read & 0x04) Capabilities |= capReadMethod2;
    if (read & 0x08) Capabilities |= capReadDVD;
    if (read & 0x10) Capabilities |= capReadDVDR | capReadDVDRW;
    if (read & 0x20) Capabilities |= capReadDVDRAM;
    if (write & 0x01) Capabilities |= capWriteCDR;
    if (write & 0x02) Capabilities |= capWriteCDRW;
    if (write & 0x04) Capabilities |= capWriteTest;
    if (write & 0x10) Capabilities |= capWriteDVDR | capWriteDVDRW;
    if (write & 0x20) Capabilities |= capWriteDVDRAM;
    if (page[4] & 0x80) Capabilities |= capUnderrunProtection;
    const bool dvdram_writer = (write & 0x20) != 0;
    const std::uint16_t max_write = Get16(&page[18]);
    const std::uint16_t max_read = Get16(&page[8]);
    // A drive that writes DVD-RAM but reports speed 0 gets 1, which keeps the maximum non-zero;
    // the std::max at the end replaces it by a real, larger speed.
    DeviceMaxWriteSpeed_ = max_write != 0 ? max_write : (dvdram_writer ? 1 : 0);
    DeviceMaxReadSpeed_ = max_read != 0 ? max_read : (dvdram_writer ? 1 : 0);
    if (HasPage30() || ForceUnderrunProtection) Capabilities |= capUnderrunProtection;

    struct Feature {
      std::uint16_t code;
      std::uint32_t read_bits, write_bits;
    };
    static constexpr Feature kFeatures[] = {
        {0x002A, capReadDVDPR | capReadDVDPRW, capWriteDVDPR | capWriteDVDPRW},
        {0x003B, capReadDVDPRDL, capWriteDVDPRDL},
        {0x002F, capReadDVDR | capReadDVDRW, capWriteDVDR | capWriteDVDRW},
    };
    for (const auto& feature : kFeatures) {
      FeatureBuffer.fill(0);
      if (!GetConfiguration(2, feature.code, FeatureBuffer.data(),
                            static_cast<std::uint16_t>(FeatureBuffer.size())))
        continue;
      // Every answer's header names the disc loaded now.
      SpeedsDiscType_ = DiscTypeOfProfile(Get16(&FeatureBuffer[6]));
      // A feature descriptor is there only when the data length covers it.
      if (Get32(&FeatureBuffer[0]) < 4 + 8 || Get16(&FeatureBuffer[8]) != feature.code) continue;
      Capabilities |= feature.read_bits;
      if (FeatureBuffer[12] == 0x01) Capabilities |= feature.write_bits;
    }
  }

  if (!ModeSense10(0x2A, ModePageBuffer.data(), 255, 128, false)) return false;
  if (!FindModePage(ModePageBuffer.data(), 128, 0x2A, offset)) return false;
  keep_page(offset);
  auto& page = CapabilitiesPage;
  page.MaxReadSpeed = Get16(&page.raw[8]);
  page.BufferSize = Get16(&page.raw[12]);
  page.CurrentReadSpeed = Get16(&page.raw[14]);
  page.MaxWriteSpeed = Get16(&page.raw[18]);
  page.CurrentWriteSpeed = Get16(&page.raw[20]);
  // A drive that reports no write speed gets DVD single speed.
  if (page.CurrentWriteSpeed == 0) page.CurrentWriteSpeed = 1385;
  if (page.MaxWriteSpeed == 0) page.MaxWriteSpeed = 1385;
  DeviceMaxWriteSpeed_ = std::max(DeviceMaxWriteSpeed_, page.MaxWriteSpeed);
  DeviceMaxReadSpeed_ = std::max(DeviceMaxReadSpeed_, page.MaxReadSpeed);
  return true;
}

// ------------------------------------------------------------- write parameters

bool TSCSIDevice::SetWriteParameters(bool TestWriteOn, bool Underrun, bool DLMultiSession,
                                     std::uint16_t DiscType) {
  // Reads the drive's page 0x05, edits it in WriteParametersPage and sends it back. The blocks
  // below run from general to special and overwrite each other's bytes, so their order is part of
  // the result. FinalizeDisc_ and SetLinkSizeValid steer the edits besides the arguments, and
  // Capabilities and CapabilitiesPage must be filled before, or the underrun and test-write bits
  // stay off.
  const auto hold = HoldDrive();
  if (DiscType == dtDVDRAM) return true;
  alignas(8) std::array<std::uint8_t, 512> mode{};
  if (!ModeSense10(0x05, mode.data(), mode.size() - 1, static_cast<std::uint16_t>(mode.size()), false))
    return false;
  std::size_t offset = 0;
  if (!FindModePage(mode.data(), mode.size(), 0x05, offset)) return false;
  auto& p = WriteParametersPage;
  p.fill(0);
  const std::size_t length =
      std::min<std::size_t>({std::size_t{mode[offset + 1]} + 2, p.size(), mode.size() - offset});
  std::copy_n(mode.begin() + static_cast<std::ptrdiff_t>(offset), length, p.begin());

  const auto set_packet = [&p](std::uint32_t blocks) { Put32(&p[10], blocks); };
  // 50 bytes follow these two, 52 in all, the number copied into the list at the end. It replaces
  // whatever length the drive reported.
  p[1] = 0x32;
  if (DiscType == dtDVDR) {
    p[2] = 0x60;
    p[3] = 0xE5;
    p[5] = 16;
    set_packet(16);
  } else {
    p[2] = 0x01;
    p[3] = 0x04;
    p[5] = 0;
    set_packet(0);
  }
  p[4] = 0x08;
  if (DiscType == dtDVDPlusR || DiscType == dtDVDPlusRW) {
    p[2] = 0x22;
    p[3] |= 0xC0;
  }
  if (SetLinkSizeValid) p[2] |= 0x20;
  switch (DiscType) {
    case dtDVDR:
    case dtDVDRW:
    case dtDVDRWRestricted:
    case dtDVDRWSequential:
    case dtDVDPlusR:
      p[3] |= 0xE0;
      break;
    default:
      // A CD starts with 0x04: when neither testing nor finalizing it becomes 0xC4, which leaves
      // the disc open for another session, and otherwise it keeps 0x04.
      if (!TestWriteOn && !FinalizeDisc_) {
        p[3] |= 0xC0;
      } else if ((p[3] & 0xC0) == 0xC0) {
        p[3] &= 0x3F;
      }
  }
  const auto set_bit = [&p](std::uint8_t mask, bool on) {
    p[2] = on ? static_cast<std::uint8_t>(p[2] | mask) : static_cast<std::uint8_t>(p[2] & ~mask);
  };
  set_bit(0x40, (Capabilities & capUnderrunProtection) && Underrun);
  set_bit(0x10, (Capabilities & capWriteTest) && TestWriteOn);
  p[6] = p[7] = p[8] = p[9] = 0;
  if (DiscType == dtDVDPlusR) {
    p[6] = 0x10;
    set_packet(16);
  }
  // Rebuilding byte 2 drops the underrun bit set above; the Underrun test further down can put it
  // back, so this block has to come first.
  if (DiscType == dtDVDRWRestricted || DiscType == dtDVDRWSequential) {
    // The test-write bit survives: without it a test write is a real one.
    p[2] = static_cast<std::uint8_t>(0x20 | (p[2] & 0x10));
    p[3] = 0xC5;
    p[5] = 16;
  }
  if (DiscType == dtDVDPlusR) {
    p[3] = 0xC4;
    p[6] = 0;
  }
  if (DiscType == dtDVDPlusRDL) {
    p[2] = static_cast<std::uint8_t>((p[2] & 0xF0) | 0x02 | 0x20);
    // On dual layer, DLMultiSession alone decides the multi-session bits, whatever the switch
    // above chose: 0xC4 with it, 0x04 without.
    p[3] = static_cast<std::uint8_t>((p[3] & 0x10) | 0x04 | (DLMultiSession ? 0xC0 : 0x00));
    p[5] = p[6] = 0;
    set_packet(0);
  } else if (Underrun && (CapabilitiesPage.raw[4] & 0x80)) {
    p[2] |= 0x40;
  }
  if (DiscType == dtDVDPlusRW) {
    p[3] = 0x04;
    p[5] = 16;
  }
  // A DVD-R (or sequential DVD-RW) session closed with no next session
  // allowed closes the disc: asked for, and not on a test write, the
  // multi-session field says so.
  if ((DiscType == dtDVDR || DiscType == dtDVDRWSequential) && FinalizeDisc_ && !TestWriteOn) p[3] &= 0x3F;
  Put16(&p[14], 150);

  alignas(8) std::array<std::uint8_t, 8 + 52> list{};
  std::copy_n(p.begin(), 52, list.begin() + 8);
  return ModeSelect10(list.data(), static_cast<std::uint16_t>(list.size()));
}

// ------------------------------------------------------------- disc type and information

TDiscType TSCSIDevice::GetDiscType() {
  // Asks one source after the other: current profile, ATIP, disc information, and at last whether
  // the unit is ready. dtUnknown remains when all of them fail. It refills FeatureBuffer and,
  // without a known profile, AtipData and DiscInfoBlock too, so callers must not expect their
  // earlier content afterwards. Callers of this method already hold the drive, so HoldDrive has to
  // nest within one thread.
  const auto hold = HoldDrive();
  TDiscType code = dtUnknown;
  FeatureBuffer.fill(0);
  if (GetConfiguration(2, 0, FeatureBuffer.data(), static_cast<std::uint16_t>(FeatureBuffer.size())) &&
      Get32(&FeatureBuffer[0]) >= 4) {
    code = DiscTypeOfProfile(Get16(&FeatureBuffer[6]));
  }
  if (code != dtUnknown) return code;
  AtipData.fill(0);
  if (ReadTOC(4, AtipData.data(), static_cast<std::uint16_t>(AtipData.size()), 0, true) &&
      AtipValid(AtipData)) {
    if (AtipData[6] & 0x80) {
      code = (AtipData[6] & 0x40) ? dtCDRW : dtCDR;
    } else {
      code = dtCDROM;
    }
  }
  // The read comes first in the condition, so DiscInfoBlock is refreshed even when the ATIP has
  // settled the type.
  if (ReadDiscInfoBlock() && code == dtUnknown) code = (DiscInfoBlock[2] & 0x10) ? dtCDRW : dtCDR;
  if (code == dtUnknown && TestUnitReady(5000)) code = dtCDROM;
  return code;
}

// Collects the answers in DiscInfo and copies it to Disc at each exit, so a missing disc yields a
// cleared record with Present false. Later sources overwrite earlier ones: ATIP, then profile and
// track, then disc information.
void TSCSIDevice::GetDiscInfo(TDisc& Disc) {
  // The wait for a disc sleeps between its commands, so it leaves the drive
  // to other threads; the answers after it are read in one go.
  bool present = TestUnitReady(5000);
  if (!present) {
    WaitForReady(3000, 1000);
    present = TestUnitReady(5000);
  }
  const auto hold = HoldDrive();
  DiscInfo = TDisc{};
  DiscInfo.Present = present;
  if (!present) {
    Disc = DiscInfo;
    return;
  }
  alignas(8) std::array<std::uint8_t, 114> toc{};
  if (ReadTOC(0, toc.data(), static_cast<std::uint16_t>(toc.size()), 0, false)) {
    alignas(8) std::array<std::uint8_t, 4> sessions{};
    if (ReadTOC(1, sessions.data(), 4, 0, false)) {
      DiscInfo.FirstSession = sessions[2];
      DiscInfo.LastSession = sessions[3];
    }
    AtipData.fill(0);
    DiscInfo.Capacity = ReadTOC(4, AtipData.data(), static_cast<std::uint16_t>(AtipData.size()), 0, true) &&
                                AtipValid(AtipData)
                            ? AtipLeadOutBlocks(AtipData)
                            : 0;
    DiscInfo.ProfileName = "CD-ROM";
  }
  FeatureBuffer.fill(0);
  if (GetConfiguration(2, 0, FeatureBuffer.data(), static_cast<std::uint16_t>(FeatureBuffer.size())) &&
      Get32(&FeatureBuffer[0]) >= 4) {
    const std::uint16_t profile = Get16(&FeatureBuffer[6]);
    DiscInfo.Profile = profile;
    DiscInfo.ProfileName = ProfileName(profile);
    DiscInfo.Erasable = profile == 0x03 || profile == 0x0A || profile == 0x13 || profile == 0x14 ||
                        profile == 0x1A || profile == 0x22;
    // GetDiscType fills FeatureBuffer anew, so the profile has to be copied out before.
    const TDiscType type = GetDiscType();
    if (ReadTrackInformation(IsCDFamily(type) ? 0xFF : 1)) {
      DiscInfo.Start = TrackInfo.NextWritable;
      DiscInfo.Capacity = TrackInfo.NextWritable + TrackInfo.FreeBlocks;
      DiscInfo.BlockSize = 2048;
    } else if (ReadFormatCapacities(DiscInfo.Start, DiscInfo.BlockSize)) {
      DiscInfo.Capacity = std::max(DiscInfo.Capacity, DiscInfo.Start);
    }
  }
  if (ReadDiscInfoBlock()) {
    DiscInfo.LastSessionState = (DiscInfoBlock[2] >> 2) & 0x03;
    DiscInfo.DiscStatus = DiscInfoBlock[2] & 0x03;
    DiscInfo.Erasable = (DiscInfoBlock[2] & 0x10) != 0;
  } else {
    ReadCapacity(DiscInfo.Start, DiscInfo.BlockSize);
    if (ReadTrackInformation(0)) DiscInfo.ProfileName = "CD-ROM";
  }
  DiscInfo.Capacity = std::max(DiscInfo.Capacity, DiscInfo.Start);
  Disc = DiscInfo;
}

// Byte 4 also counts a last session that is still empty; it holds nothing and is taken off. With
// byte 2 = 0x01 and byte 4 = 2 the disc status is 1 and the last session's state 0, so the answer
// is 1. An empty disc gives 0 whatever byte 4 says.
std::int16_t SessionsInDiscInfo(const std::uint8_t* info) {
  const std::uint8_t status = info[2] & 0x03;
  const std::uint8_t last_state = (info[2] >> 2) & 0x03;
  if (status == 0) return 0;
  std::int16_t count = info[4];
  if (last_state == 0 && count > 0) --count;
  return count;
}

std::int16_t TSCSIDevice::GetSessionCount() {
  const auto hold = HoldDrive();
  if (!ReadDiscInfoBlock()) return 0;
  const std::int16_t count = SessionsInDiscInfo(DiscInfoBlock.data());
  // Leaves only the last session's state in byte 2: 0x0E becomes 0x03. Whoever needs the disc
  // status or the erasable bit after this call must read the block again.
  DiscInfoBlock[2] = (DiscInfoBlock[2] >> 2) & 0x03;
  return count;
}

// Walks the volume descriptors from sector 16 and answers the size field of the first primary or
// supplementary one, from its little-endian half at byte 80. A sector that cannot be read is
// passed over, and 0 means that none was found.
std::uint32_t TSCSIDevice::GetISOVolumeSize() {
  alignas(8) std::array<std::uint8_t, 2048> block;
  for (std::uint32_t lba = 16; lba <= 32; ++lba) {
    block.fill(0);
    if (!Read10(lba, 1, block.data(), static_cast<std::uint32_t>(block.size()))) continue;
    if (std::memcmp(&block[1], "CD001", 5) == 0 && (block[0] == 1 || block[0] == 2)) {
      return std::uint32_t{block[80]} | (std::uint32_t{block[81]} << 8) | (std::uint32_t{block[82]} << 16) |
             (std::uint32_t{block[83]} << 24);
    }
  }
  return 0;
}

// Shared first step of the three capacity queries. SetWriteParameters looks at FinalizeDisc_, so
// the flag is raised for this call only and then put back. Byte 6, the last track number, is
// zeroed so that one from an earlier disc does not linger.
void TSCSIDevice::PrepareCapacityQuery() {
  const auto hold = HoldDrive();
  const bool finalize = FinalizeDisc_;
  FinalizeDisc_ = true;
  SetWriteParameters(false, UnderrunProtection_, true, DrvLib().CurrentDiscType);
  FinalizeDisc_ = finalize;
  DiscInfoBlock[6] = 0;
  ReadDiscInfoBlock();
}

std::uint32_t TSCSIDevice::GetNextWritableAddress() {
  const auto hold = HoldDrive();
  const TDiscType type = GetDiscType();
  PrepareCapacityQuery();
  if (IsCDFamily(type)) {
    const std::uint32_t track = static_cast<std::uint32_t>(GetSessionCount()) + 1;
    if (ReadTrackInformation(track)) {
      // 0xFFFFFFFF means that no next writable address is known, so the track's size stands in. A
      // 0 is believed only for a CD-ROM; other CDs go on to the fallbacks.
      const std::uint32_t value =
          TrackInfo.NextWritable == 0xFFFFFFFFu ? TrackInfo.TrackSize : TrackInfo.NextWritable;
      if (type == dtCDROM || value != 0) return value;
    }
    std::uint32_t last = 0, block_length = 0;
    if (!ReadCapacity(last, block_length)) return ReadTrackInformation(track) ? TrackInfo.FreeBlocks : 0;
    if (last > 0x7F000000u) {
      std::uint32_t blocks = 0, size = 0;
      return ReadFormatCapacities(blocks, size) ? blocks : 0;
    }
    return last;
  }
  if (!ReadTrackInformation(DiscInfoBlock[6]) || TrackInfo.TrackSize == 0xFFFFFFFFu) return 0;
  if (type == dtDVDRWRestricted || type == dtDVDRWSequential) {
    const TTrackInfo track = TrackInfo;
    std::uint32_t blocks = 0, size = 0;
    // When the whole track is free, writing starts at 0; otherwise it goes on behind the track's
    // size.
    if (ReadFormatCapacities(blocks, size)) return track.TrackSize == track.FreeBlocks ? 0 : track.TrackSize;
    return track.NextWritable;
  }
  // These types are overwritten in place, so the end of the data is found from the file system,
  // not from the track.
  if (type == dtDVDRAM || type == dtDVDPlusRW) return GetISOVolumeSize();
  return TrackInfo.NextWritable;
}

std::uint32_t TSCSIDevice::GetFreeBlocks() {
  const auto hold = HoldDrive();
  const TDiscType type = GetDiscType();
  PrepareCapacityQuery();
  if (IsCDFamily(type)) {
    SetWriteParameters(false, UnderrunProtection_, true, DrvLib().CurrentDiscType);
    if ((DiscInfoBlock[2] & 0x03) == 2) return 0;
    const std::uint8_t last_track = DiscInfoBlock[6];
    if (ReadTrackInformation(last_track) || ReadTrackInformation(last_track)) {
      return std::max(TrackInfo.FreeBlocks, TrackInfo.TrackSize);
    }
    return 0;
  }
  if (!ReadTrackInformation(DiscInfoBlock[6])) return 0;
  const TTrackInfo track = TrackInfo;
  if (type == dtDVDRWRestricted) {
    if (track.NextWritable != 0) return track.FreeBlocks;
    std::uint32_t blocks = 0, size = 0;
    if (ReadFormatCapacities(blocks, size)) {
      // An untouched track is free as a whole; otherwise the track's size is taken off the format
      // capacity, with 0 instead of an unsigned wrap.
      if (track.FreeBlocks == track.TrackSize) return track.FreeBlocks;
      return blocks > track.TrackSize ? blocks - track.TrackSize : 0;
    }
  } else if (type == dtDVDRAM || type == dtDVDPlusRW) {
    const std::uint32_t used = GetISOVolumeSize();
    return track.TrackSize > used ? track.TrackSize - used : 0;
  }
  if (track.TrackSize == 0xFFFFFFFFu) return 0;
  if (track.LastRecorded == 0) return track.TrackSize;
  return track.FreeBlocks;
}

std::uint32_t TSCSIDevice::GetDiscCapacity() {
  const auto hold = HoldDrive();
  const TDiscType type = GetDiscType();
  PrepareCapacityQuery();
  if (IsCDFamily(type)) {
    const std::uint32_t n = static_cast<std::uint32_t>(GetSessionCount());
    std::uint32_t answer = 0;
    AtipData.fill(0);
    if (ReadTOC(4, AtipData.data(), static_cast<std::uint16_t>(AtipData.size()), 0, true) &&
        AtipValid(AtipData)) {
      answer = AtipLeadOutBlocks(AtipData);
      std::uint32_t last = 0, block_length = 0;
      // A lead-out below 20000 blocks, less than four and a half minutes, is doubted, and the
      // readable size wins if it is larger: 15000 against 300000 gives 300000.
      if (answer < 20000 && ReadCapacity(last, block_length) && last > answer) answer = last;
    } else {
      std::uint32_t blocks = 0, size = 0;
      if (ReadFormatCapacities(blocks, size)) {
        if (blocks == 0xFFFD0001u) {
          // Track n + 1 is tried as the open one behind n sessions; if it cannot be read, track n
          // serves.
          answer = (ReadTrackInformation(n + 1) || ReadTrackInformation(n))
                       ? TrackInfo.FreeBlocks + TrackInfo.TrackStart
                       : 0;
        } else {
          answer = blocks;
        }
      } else if (ReadTrackInformation(n)) {
        answer = TrackInfo.FreeBlocks + TrackInfo.TrackStart;
      } else if (ReadFormatCapacities(blocks, size)) {
        answer = blocks;
      }
    }
    if (answer == 0xFFFFFFFFu) answer = GetNextWritableAddress();
    return answer;
  }
  // ReadCapacity gives the address of the last block, so a DVD-ROM answering 999 holds 1000
  // blocks.
  std::uint32_t blocks = 0, size = 0;
  // A pressed disc holds what it holds: its readable size.
  if (type == dtDVDROM) return ReadCapacity(blocks, size) && blocks != 0 ? blocks + 1 : 0;
  if (!ReadTrackInformation(DiscInfoBlock[6])) return 0;
  const TTrackInfo track = TrackInfo;
  if (IsOverwritable(type) && ReadFormatCapacities(blocks, size)) return blocks;
  // The next writable address and the free blocks after it count while
  // the disc takes more; a closed disc names no next writable address, and
  // its capacity is the medium's, as for an open one.
  const bool next_writable_valid = (track.raw[7] & 0x01) != 0;
  if (next_writable_valid) return track.FreeBlocks + track.NextWritable;
  if (ReadFormatCapacities(blocks, size) && blocks != 0) return blocks;
  return track.TrackStart + track.TrackSize;
}

// The erasable bit of the disc information decides when it can be read. Only otherwise is the type
// asked for, and then it is also stored in DrvLib().CurrentDiscType, which PrepareCapacityQuery
// and WaitForReady use.
bool TSCSIDevice::IsDiscErasable() {
  const auto hold = HoldDrive();
  if (ReadDiscInfoBlock()) return (DiscInfoBlock[2] & 0x10) != 0;
  const TDiscType type = GetDiscType();
  DrvLib().CurrentDiscType = type;
  return type == dtDVDRAM || type == dtDVDRWRestricted || type == dtDVDRWSequential || type == dtDVDPlusRW;
}

// ------------------------------------------------------------- ready wait

bool TSCSIDevice::WaitForReady(int BudgetMs, int StepMs) {
  // Waits in up to four stages that share one budget: the optional not-ready loop, the disc
  // information, TEST UNIT READY and REQUEST SENSE. Only the steps are charged, not the time the
  // commands take, so the real wait can be longer than BudgetMs.
  long long budget = BudgetMs;
  alignas(8) std::array<std::uint8_t, 40> sense{};
  TDriveWaitNote note{"to become ready", static_cast<std::uint32_t>(std::max(BudgetMs, 0)), true};
  // The pauses go to whoever serves them; a stop ends the wait unready.
  const auto pause = [&](int ms) {
    const bool go_on = PauseInWait(note, static_cast<std::uint32_t>(ms));
    note.First = false;
    return go_on;
  };
  if (WaitNotReady || DrvLib().WaitNotReadyDrive) {
    do {
      if (!pause(1500)) return false;
      budget -= 1500;
      // Running out here ends the stage, not the wait: from 3000 the budget goes 1500, 0, -1500,
      // and the next stage meets it negative.
      if (budget < 0) break;
      TestUnitReady(5000);
    } while (NotReady());
  }
  // A DVD-RAM skips the disc information and, through the marked sense[12], also the early success
  // below, so it has to pass the REQUEST SENSE stage.
  if (DrvLib().CurrentDiscType == dtDVDRAM) {
    sense[12] = 0x04;
  } else {
    do {
      if (!pause(StepMs)) return false;
      ReadDiscInfoBlock();
      budget -= StepMs;
      if (budget < 0) return false;
    } while (NotReady());
  }
  if (TestUnitReady(5000) && sense[12] == 0) return true;
  do {
    if (!pause(StepMs)) return false;
    budget -= StepMs;
    if (budget < 0) return false;
    TestUnitReady(5000);
  } while (NotReady());
  do {
    sense.fill(0);
    RequestSense(sense.data(), static_cast<std::uint8_t>(sense.size()));
    // Charged on every pass, so the loop ends even when a sense code other than 0x04 skips the
    // pause.
    budget -= StepMs;
    if (budget < 0) return false;
    if (sense[0] == 0xF0) sense[12] = 0x04;
    if (sense[12] == 0x04 && !pause(StepMs)) return false;
  } while (sense[12] != 0);
  return true;
}
