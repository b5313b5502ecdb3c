/*
 * Carries out the SCSI commands of the virtual recorder on a VirtualDisc. FindRule looks up what
 * is known of an opcode, and RunCommand passes the command to its handler by the same opcode. A
 * handler decodes the CDB, answers a bad request with sense data, reads or changes the disc, and
 * returns any answer block through DataIn. Changes are reported in CommandEffects: `wrote` for
 * recorded blocks, `structural` for changes of layout or state. RunCommand tests neither the rule
 * table nor the drive's readiness, so both have to be settled before it is called.
 */
#include "platform/devices/VirtualCommands.h"

#include <algorithm>
#include <cstring>

#include "platform/core/Clock.h"
#include "platform/devices/CdSector.h"

namespace vrec {

namespace {

constexpr ScsiDirection kNone = ScsiDirection::None;
constexpr ScsiDirection kIn = ScsiDirection::In;
constexpr ScsiDirection kOut = ScsiDirection::Out;

// Every command the drive knows, with its CDB length and data direction.
constexpr CommandRule kRules[] = {
    {0x00, 6, kNone, true, false, "TEST UNIT READY"},
    {0x01, 6, kNone, true, false, "REZERO UNIT"},
    {0x03, 6, kIn, false, true, "REQUEST SENSE"},
    {0x04, 6, kOut, true, false, "FORMAT UNIT"},
    {0x12, 6, kIn, false, true, "INQUIRY"},
    {0x15, 6, kOut, false, false, "MODE SELECT(6)"},
    {0x1A, 6, kIn, false, true, "MODE SENSE(6)"},
    {0x1B, 6, kNone, false, false, "START STOP UNIT"},
    {0x1E, 6, kNone, false, true, "PREVENT ALLOW MEDIUM REMOVAL"},
    {0x23, 10, kIn, true, false, "READ FORMAT CAPACITIES"},
    {0x25, 10, kIn, true, false, "READ CAPACITY"},
    {0x28, 10, kIn, true, false, "READ(10)"},
    {0x2A, 10, kOut, true, false, "WRITE(10)"},
    {0x35, 10, kNone, true, false, "SYNCHRONIZE CACHE"},
    {0x43, 10, kIn, true, false, "READ TOC/PMA/ATIP"},
    {0x46, 10, kIn, false, true, "GET CONFIGURATION"},
    {0x4A, 10, kIn, false, true, "GET EVENT STATUS NOTIFICATION"},
    {0x51, 10, kIn, true, false, "READ DISC INFORMATION"},
    {0x52, 10, kIn, true, false, "READ TRACK INFORMATION"},
    {0x53, 10, kNone, true, false, "RESERVE TRACK"},
    {0x54, 10, kOut, true, false, "SEND OPC INFORMATION"},
    {0x55, 10, kOut, false, false, "MODE SELECT(10)"},
    {0x5A, 10, kIn, false, true, "MODE SENSE(10)"},
    {0xBE, 12, kIn, true, false, "READ CD"},
    {0x42, 10, kIn, true, false, "READ SUB-CHANNEL"},
    {0x44, 10, kIn, true, false, "READ HEADER"},
    {0x5B, 10, kNone, true, false, "CLOSE TRACK/SESSION"},
    {0x5C, 10, kIn, false, true, "READ BUFFER CAPACITY"},
    {0x5D, 10, kOut, true, false, "SEND CUE SHEET"},
    {0xA1, 12, kNone, true, false, "BLANK"},
    {0xAC, 12, kIn, true, false, "GET PERFORMANCE"},
    {0xAD, 12, kIn, true, false, "READ DISC STRUCTURE"},
    {0xB6, 12, kOut, false, false, "SET STREAMING"},
    {0xBB, 12, kNone, false, false, "SET CD SPEED"},
    {0xBD, 12, kIn, false, true, "MECHANISM STATUS"},
    {0xBF, 12, kOut, true, false, "SEND DISC STRUCTURE"},
};

// The values are sense key, ASC and ASCQ. Key 5 is ILLEGAL REQUEST: the command cannot be carried
// out as it was sent.
constexpr SenseError kInvalidField{0x05, 0x24, 0x00};
constexpr SenseError kParameterListLength{0x05, 0x1A, 0x00};
constexpr SenseError kInvalidParameter{0x05, 0x26, 0x00};
constexpr SenseError kIncompatibleMedium{0x05, 0x30, 0x00};
constexpr SenseError kCannotFormat{0x05, 0x30, 0x06};

// Real-drive durations in seconds.
constexpr std::uint32_t kCdRwQuickBlankSeconds = 90;
constexpr std::uint32_t kCdRwFullBlankSeconds = 1200;
constexpr std::uint32_t kDvdRwQuickBlankSeconds = 120;
constexpr std::uint32_t kDvdRwFullBlankSeconds = 1500;
constexpr std::uint32_t kDvdPlusRwFormatSeconds = 20;
constexpr std::uint32_t kDvdRwQuickFormatSeconds = 60;
constexpr std::uint32_t kDvdRwFullFormatSeconds = 1500;
constexpr std::uint32_t kDvdRwGrowSeconds = 5;
constexpr std::uint32_t kDvdRamFormatSeconds = 3600;

ScsiResult Good() { return ScsiResult{}; }

// Gives null when the command does not send data, so handlers can treat a wrong direction like a
// missing parameter list.
const std::uint8_t* DataOut(const ScsiCommand& command) {
  return command.direction == ScsiDirection::Out ? command.data : nullptr;
}

// A format or blank: with Immed the command ends at once and the drive
// reports NOT READY until the work is done; without it the command itself
// takes that long, or times out when its time-out is shorter.
ScsiResult LongOperation(VirtualDisc& disc, const ScsiCommand& command, VirtualOperation op,
                         std::uint32_t seconds, bool immed) {
  // The work starts before the time-out is looked at, so a command that times out leaves the
  // operation started on the disc. When no operation is pending after this call, there is nothing
  // to wait for.
  disc.StartOperation(op, seconds);
  if (immed || disc.operation == VirtualOperation::None) return Good();
  // With the default time-out of 120000 ms, a wait of 90 s is slept through, while one of 1200 s
  // (1200000 ms) is reported as timed out at once, without sleeping.
  const std::int64_t remaining = disc.operation_end_ms - disc.operation_start_ms;
  if (remaining > static_cast<std::int64_t>(command.timeout_ms)) {
    ScsiResult result;
    result.delivered = false;
    result.timed_out = true;
    result.host_error = "command timed out";
    return result;
  }
  TheClock().SleepMs(static_cast<std::uint32_t>(remaining));
  // The result is not used; the call is made for its effect on the disc once the wait is over.
  disc.OperationRunning();
  return Good();
}

// Readiness is not tested here, so a drive that is not ready has to be answered before the command
// gets this far.
ScsiResult TestUnitReady(VirtualDisc&) { return Good(); }

// The drive's state travels as data with good status, not as CHECK CONDITION. A host can thus poll
// a running format or blank and read its progress from the sense bytes. When nothing is wrong the
// key is 0, no sense.
ScsiResult RequestSense(VirtualDisc& disc, const ScsiCommand& command) {
  ScsiResult sense;
  if (disc.OperationRunning() || !disc.HasMedium()) {
    sense = NotReadyResult(disc);
  } else {
    sense = CheckCondition(0x00, 0x00, 0x00);
  }
  std::vector<std::uint8_t> answer(sense.sense.begin(), sense.sense.begin() + sense.sense_length);
  return DataIn(command, answer, command.cdb[4]);
}

// The format type and its parameter come from the host's list when FmtData is set, else from a
// default for the medium. The medium then decides which types it accepts. All checks come before
// Wipe, so a refused command leaves the disc as it was.
ScsiResult FormatUnit(VirtualDisc& disc, const ScsiCommand& command, CommandEffects& effects) {
  const std::uint8_t* cdb = command.cdb.data();
  const bool fmt_data = (cdb[1] & 0x10) != 0;
  std::uint8_t type;
  // FFFFFFFFh asks for the largest size and so passes the size check below.
  std::uint32_t blocks = 0xFFFFFFFF;
  std::uint32_t parameter = 0;
  bool immed = false;
  if (fmt_data) {
    if ((cdb[1] & 0x07) != 1) return Sense(kInvalidField);
    const std::uint8_t* list = DataOut(command);
    // The list is a 4-byte header and one 8-byte format descriptor. The header's length field at
    // bytes 2-3 must therefore say 8.
    if (list == nullptr || command.data_length < 12) return Sense(kParameterListLength);
    if (Get16(list + 2) != 8) return Sense(kInvalidParameter);
    immed = (list[1] & 0x02) != 0;
    blocks = Get32(list + 4);
    // The type fills the upper six bits of the byte: 98h >> 2 is 26h, the DVD+RW format. The next
    // three bytes are a parameter whose meaning depends on the type.
    type = list[8] >> 2;
    parameter = Get24(list + 9);
  } else {
    if ((cdb[1] & 0x07) != 0) return Sense(kInvalidField);
    // Without a list `immed` stays false, so the command itself takes as long as the format. The
    // values set here are the ones that the checks below accept for the same medium.
    switch (disc.medium) {
      case VirtualMedium::DvdPlusRw:
        type = 0x26;
        break;
      case VirtualMedium::DvdRam:
        type = 0x00;
        parameter = kBlockSize;
        break;
      default:
        type = 0x10;
        parameter = 16;
        break;
    }
  }
  // The size is only checked against the capacity. It is not stored, so a smaller request still
  // formats the whole disc.
  const bool size_ok = blocks == 0xFFFFFFFF || blocks <= disc.capacity;
  switch (disc.medium) {
    case VirtualMedium::DvdPlusRw:
      if (type != 0x26 || !size_ok) return Sense(kInvalidParameter);
      disc.Wipe();
      disc.formatted = true;
      effects.structural = true;
      return LongOperation(disc, command, VirtualOperation::Format, kDvdPlusRwFormatSeconds, immed);
    case VirtualMedium::DvdRwSequential:
    case VirtualMedium::DvdRwRestricted: {
      const bool restricted = disc.medium == VirtualMedium::DvdRwRestricted;
      // This must stay ahead of the checks below: they would refuse types 11h and 13h, and the
      // path after them wipes the disc.
      if ((type == 0x13 || type == 0x11) && restricted && parameter == 16) {
        // Growing the formatted area of a fully formatted disc leaves its data alone.
        effects.structural = true;
        return LongOperation(disc, command, VirtualOperation::Format, kDvdRwGrowSeconds, immed);
      }
      const bool full = (type == 0x10 && parameter == 16) || (type == 0x00 && parameter == kBlockSize);
      const bool quick = type == 0x15 && parameter == 16;
      if (!(full || quick) || !size_ok) return Sense(kInvalidParameter);
      // The medium is changed first because Spec() takes no argument and answers for the disc as
      // it stands. Either DVD-RW kind ends up as restricted overwrite.
      disc.medium = VirtualMedium::DvdRwRestricted;
      disc.capacity = disc.Spec().capacity;
      disc.Wipe();
      disc.formatted = true;
      effects.structural = true;
      return LongOperation(disc, command, VirtualOperation::Format,
                           quick ? kDvdRwQuickFormatSeconds : kDvdRwFullFormatSeconds, immed);
    }
    case VirtualMedium::DvdRam:
      // Type 00h needs the block size as its parameter, while type 01h is taken with any
      // parameter.
      if (!((type == 0x00 && parameter == kBlockSize) || type == 0x01) || !size_ok)
        return Sense(kInvalidParameter);
      disc.Wipe();
      disc.formatted = true;
      effects.structural = true;
      return LongOperation(disc, command, VirtualOperation::Format, kDvdRamFormatSeconds, immed);
    case VirtualMedium::CdRw:
      // Fixed-packet formatting of CD-RW is not something this drive does.
      return Sense(kInvalidParameter);
    default:
      return Sense(kCannotFormat);
  }
}

// The two low bits of byte 4 choose the action: 02h ejects, 03h loads, 01h starts and 00h stops.
ScsiResult StartStopUnit(VirtualDisc& disc, const ScsiCommand& command, CommandEffects& effects) {
  const std::uint8_t flags = command.cdb[4];
  const bool load_eject = (flags & 0x02) != 0;
  const bool start = (flags & 0x01) != 0;
  if ((flags & 0xF0) != 0) return Good();  // power conditions: nothing to do
  if (load_eject) {
    if (!start) {
      if (disc.prevent_removal) return Sense(0x05, 0x53, 0x02);  // medium removal prevented
      // Ejecting with the tray already open, or loading with it closed, succeeds without a change.
      // MediumArrived is thus called only when an open tray closes, not at each load command.
      if (!disc.tray_open) {
        disc.tray_open = true;
        effects.structural = true;
      }
    } else if (disc.tray_open) {
      disc.tray_open = false;
      disc.MediumArrived();
      effects.structural = true;
    }
    return Good();
  }
  // Only a plain start reports a missing medium; a load answers good even for an empty tray.
  if (start && !disc.HasMedium()) return NotReadyResult(disc);
  return Good();
}

// The lock is looked at by StartStopUnit when it is asked to eject. Bit 0 alone counts, and no
// effect is reported for it.
ScsiResult PreventAllow(VirtualDisc& disc, const ScsiCommand& command) {
  disc.prevent_removal = (command.cdb[4] & 0x01) != 0;
  return Good();
}

ScsiResult Read10(VirtualDisc& disc, const ScsiCommand& command) {
  const std::uint32_t lba = Get32(&command.cdb[2]);
  const std::uint32_t count = Get16(&command.cdb[7]);
  const std::uint64_t bytes = std::uint64_t{count} * kBlockSize;
  // A count of zero is no error and needs no buffer, so it is answered before the buffer is
  // checked.
  if (count == 0) return Good();
  if (command.direction != ScsiDirection::In || command.data_length < bytes) return Sense(kInvalidField);
  // The blocks go straight into the caller's buffer, which the check above has found large enough.
  if (auto error = disc.Read(lba, count, command.data)) return Sense(*error);
  ScsiResult result;
  result.transferred = static_cast<std::uint32_t>(bytes);
  return result;
}

// The Q sub-channel of an audio block in its formatted 16-byte form:
// control and ADR, track, index, relative and absolute time (binary MSF).
void PutQ(std::uint8_t* out, const VirtualTrack& track, std::uint32_t lba) {
  std::memset(out, 0, 16);
  // The high nibble is the control field, where 4 marks a data track; the low nibble is ADR 1,
  // position data.
  out[0] = track.audio ? 0x01 : 0x41;
  out[1] = static_cast<std::uint8_t>(track.number);
  // Index 0 is the pre-gap, index 1 the track proper.
  out[2] = lba < track.start ? 0 : 1;
  // In the pre-gap the relative time counts down to the track's start.
  const std::uint32_t relative = lba < track.start ? track.start - lba : lba - track.start;
  // There are 75 frames to a second and 4500 to a minute: block 4725 of a track gives 1 minute, 3
  // seconds, 0 frames. No 150-frame offset applies here, unlike the absolute time that PutMsf
  // writes.
  out[3] = static_cast<std::uint8_t>(relative / 4500);
  out[4] = static_cast<std::uint8_t>(relative / 75 % 60);
  out[5] = static_cast<std::uint8_t>(relative % 75);
  PutMsf(out + 7, lba);
}

// READ CD of the sectors this drive records: audio blocks whole (2352
// bytes, with the formatted Q sub-channel when asked), data blocks (mode 1)
// as any run of their sync pattern, header, user data and EDC/ECC, built
// from the user data the disc keeps. C2 and raw sub-channel data are not
// kept, so asking for them is refused, as is a sector type the track does
// not hold.
ScsiResult ReadCd(VirtualDisc& disc, const ScsiCommand& command) {
  // The sector type the host expects: 0 takes any, 1 is CD-DA, 2 is mode 1. Higher values name
  // types this drive does not record.
  const std::uint8_t expected = (command.cdb[1] >> 2) & 0x07;
  const std::uint32_t lba = Get32(&command.cdb[2]);
  const std::uint32_t count = Get24(&command.cdb[6]);
  const std::uint8_t flags = command.cdb[9];
  const std::uint8_t subchannel = command.cdb[10] & 0x07;
  if (!disc.IsCd()) return Sense(0x05, 0x30, 0x02);  // cannot read medium, incompatible format
  if (expected > 2) return Sense(0x05, 0x64, 0x00);  // illegal mode for this track
  if (count == 0) return Good();
  // The track of the first block decides whether the whole request is read as audio or data. A
  // disc that is not sequential has no track looked up and is read as data.
  const VirtualTrack* first = disc.IsSequential() ? disc.TrackHolding(lba) : nullptr;
  const bool audio = first != nullptr && first->audio;
  if (first == nullptr && disc.IsSequential()) return Sense(0x05, 0x21, 0x00);  // nothing recorded there
  if ((expected == 1 && !audio) || (expected == 2 && audio)) return Sense(0x05, 0x64, 0x00);
  // Bits 1 and 2 ask for C2 error data. Of the sub-channel forms only 2, formatted Q, can be made.
  if ((flags & 0x06) != 0 || (subchannel != 0 && subchannel != 2)) return Sense(kInvalidField);
  const bool sync = flags & 0x80, header = flags & 0x20, user = flags & 0x10, edc = flags & 0x08;
  // A mode 1 sector has no sub-header: "all headers" is its header alone.
  // The sync pattern comes only with the header, the EDC/ECC only with the data.
  if (!audio && (subchannel != 0 || (sync && !header) || (edc && !user))) return Sense(kInvalidField);
  // The parts of the raw sector asked for, which always follow each other.
  const std::uint32_t from = sync     ? CdMode1Layout::kSync
                             : header ? CdMode1Layout::kHeader
                                      : CdMode1Layout::kUser;
  // `from` is the start of the first part asked for, `to` the end of the last. Flags F8h give the
  // whole 2352-byte sector, 10h the 2048 user bytes alone. With no part asked for, `to` is 0, and
  // the std::min below brings the length to 0 instead of wrapping.
  const std::uint32_t to = edc      ? kCdRawSectorSize
                           : user   ? CdMode1Layout::kEdc
                           : header ? CdMode1Layout::kUser
                                    : 0;
  // An audio sector has no sync, header or EDC: any of them asks for the whole sector.
  const std::uint32_t main_bytes =
      audio ? ((flags & 0xF8) != 0 ? kAudioBlockSize : 0) : to - std::min(from, to);
  // An audio block with Q takes 2352 + 16 = 2368 bytes in the answer.
  const std::uint32_t per_sector = main_bytes + (subchannel == 2 ? 16 : 0);
  if (per_sector == 0) return Good();
  // The product needs 64 bits: a 24-bit count times 2352 can pass 4 GiB. Once it is known to fit
  // data_length, the cast to 32 bits at the end loses nothing.
  const std::uint64_t bytes = std::uint64_t{count} * per_sector;
  if (command.direction != ScsiDirection::In || command.data_length < bytes) return Sense(kInvalidField);
  const std::uint32_t block = audio ? kAudioBlockSize : kBlockSize;
  // Allocated after the length check, so the count is already bounded by the caller's buffer. The
  // blocks are read here first because the answer may hold more or less per sector than the disc
  // keeps.
  std::vector<std::uint8_t> blocks(std::size_t{count} * block);
  if (auto error = disc.Read(lba, count, blocks.data(), audio)) return Sense(*error);
  std::uint8_t* out = command.data;
  std::uint8_t raw[kCdRawSectorSize];
  for (std::uint32_t i = 0; i < count; ++i) {
    const auto source = blocks.begin() + std::ptrdiff_t{i} * block;
    if (audio) {
      // With sub-channel data alone asked for, main_bytes is 0 and only the Q bytes go out.
      if (main_bytes != 0) out = std::copy_n(source, kAudioBlockSize, out);
    } else if (main_bytes != 0) {
      // The full raw sector is built each time, and the part asked for is cut out of it.
      EncodeCdMode1Sector(lba + i, &*source, raw);
      out = std::copy(raw + from, raw + to, out);
    }
    if (subchannel == 2) {
      PutQ(out, *disc.TrackHolding(lba + i), lba + i);
      out += 16;
    }
  }
  ScsiResult result;
  result.transferred = static_cast<std::uint32_t>(bytes);
  return result;
}

// READ HEADER: the header of a data sector (mode 1 here) and its address,
// as LBA or MSF; audio sectors have none.
ScsiResult ReadHeader(VirtualDisc& disc, const ScsiCommand& command) {
  const bool msf = (command.cdb[1] & 0x02) != 0;
  const std::uint32_t lba = Get32(&command.cdb[2]);
  if (!disc.IsCd()) return Sense(0x05, 0x30, 0x02);  // cannot read medium, incompatible format
  const VirtualTrack* track = disc.IsSequential() ? disc.TrackHolding(lba) : nullptr;
  // On a sequential disc the address must lie in a track; on any other CD it must lie below the
  // end of the recorded area.
  if (disc.IsSequential() ? track == nullptr : lba >= disc.RecordedEnd()) return Sense(0x05, 0x21, 0x00);
  if (track != nullptr && track->audio) return Sense(0x05, 0x64, 0x00);  // illegal mode for this track
  std::vector<std::uint8_t> answer(8, 0);
  answer[0] = 0x01;  // mode 1
  if (msf) {
    // An MSF address takes bytes 5-7 and leaves byte 4 zero, while an LBA fills bytes 4-7.
    PutMsf(&answer[5], lba);
  } else {
    Put32(&answer[4], lba);
  }
  return DataIn(command, answer, Get16(&command.cdb[7]));
}

// READ SUB-CHANNEL: the drive plays nothing, so the current position is
// the start of the first track; no catalogue number or ISRC is recorded.
ScsiResult ReadSubChannel(VirtualDisc& disc, const ScsiCommand& command) {
  const bool msf = (command.cdb[1] & 0x02) != 0;
  const bool subq = (command.cdb[2] & 0x40) != 0;
  const std::uint8_t format = command.cdb[3];
  std::vector<std::uint8_t> answer(4, 0);
  answer[1] = 0x15;  // no current audio status to return
  // Without the SubQ bit the answer is the 4-byte header alone, with a data length of 0.
  if (subq) {
    switch (format) {
      case 1: {
        answer.resize(16, 0);
        answer[4] = 0x01;
        const VirtualTrack* track = disc.tracks.empty() ? nullptr : &disc.tracks.front();
        // ADR is in the high nibble and control in the low one, the other way round from PutQ. A
        // disc without tracks is reported as data (14h).
        answer[5] = track != nullptr && track->audio ? 0x10 : 0x14;
        answer[6] = 1;
        answer[7] = 1;
        const std::uint32_t at = track != nullptr ? track->start : 0;
        // The relative address (bytes 12-15) stays zero: the track's start.
        if (msf) {
          PutMsf(&answer[9], at);
        } else {
          Put32(&answer[8], at);
        }
        break;
      }
      case 2:
      case 3:
        // Formats 2 and 3 ask for the catalogue number and the ISRC. The valid flag stays zero,
        // and the track number is echoed only for the ISRC.
        answer.resize(24, 0);
        answer[4] = format;
        if (format == 3) answer[6] = command.cdb[6];
        break;
      default:
        return Sense(kInvalidField);
    }
    // The length leaves out the 4-byte header: 12 for the position, 20 for the other two formats.
    Put16(&answer[2], static_cast<std::uint32_t>(answer.size() - 4));
  }
  return DataIn(command, answer, Get16(&command.cdb[7]));
}

ScsiResult Write10(VirtualDisc& disc, const ScsiCommand& command, CommandEffects& effects) {
  const std::uint32_t lba = Get32(&command.cdb[2]);
  const std::uint32_t count = Get16(&command.cdb[7]);
  // A pending cue sheet takes precedence over the block size and track mode, which are not looked
  // at on this path.
  if (disc.cue_next) {
    // Session at once: the cue sheet says what the blocks are; addresses
    // before the program area are negative.
    const std::uint64_t bytes = std::uint64_t{count} * kBlockSize;
    if (count == 0) return Good();
    if (command.direction != ScsiDirection::Out || command.data_length < bytes) return Sense(kInvalidField);
    // The address is read as signed: FFFFFF6Ah is block -150, in the gap ahead of the program
    // area.
    if (auto error = disc.WriteAtOnce(static_cast<std::int32_t>(lba), count, command.data))
      return Sense(*error);
    // A test write goes through the same steps but is not reported as recorded.
    effects.wrote = !disc.TestWriteMode();
    ScsiResult result;
    result.transferred = static_cast<std::uint32_t>(bytes);
    return result;
  }
  const std::uint32_t block = disc.DataBlockSize();
  // The drive takes user data in 2048-byte blocks (mode 1 or mode 2 form 1)
  // and CD-DA in raw 2352-byte blocks, the latter track at once only.
  const bool audio_mode = disc.IsCd() && disc.AudioTrackMode();
  const bool audio = block == kAudioBlockSize && audio_mode && disc.TrackAtOnce();
  // Block size and track mode must agree. 2352-byte blocks with a data track mode are refused, and
  // so are 2048-byte blocks with an audio one.
  if (!audio && (block != kBlockSize || audio_mode)) return Sense(0x05, 0x64, 0x00);
  const std::uint64_t bytes = std::uint64_t{count} * block;
  if (count == 0) return Good();
  if (command.direction != ScsiDirection::Out || command.data_length < bytes) return Sense(kInvalidField);
  if (auto error = disc.Write(lba, count, command.data, audio)) return Sense(*error);
  // `structural` is added only when the open track holds exactly this command's blocks, which
  // marks its first write. Later writes report `wrote` alone.
  effects.wrote = !disc.TestWriteMode();
  // A new track is part of the layout: the state file must know it at once.
  if (effects.wrote && disc.OpenTrack() != nullptr && disc.OpenTrack()->recorded == count) effects.structural = true;
  // Counted only after a successful write. ReadBufferCapacity reports the fill that this adds to.
  disc.TakeIntoBuffer(bytes);
  ScsiResult result;
  result.transferred = static_cast<std::uint32_t>(bytes);
  return result;
}

// Ends whatever recording is under way. The write mode is not tested here, so all three Finish
// calls are made each time, and the state is reported as changed even if nothing was pending.
ScsiResult SynchronizeCache(VirtualDisc& disc, CommandEffects& effects) {
  disc.buffer_fill = 0;
  disc.buffer_time_ms = NowMs();
  disc.FinishDiscAtOnce();
  disc.FinishSessionAtOnce();
  disc.FinishTrackAtOnce();
  effects.structural = true;
  return Good();
}

ScsiResult ReserveTrack(VirtualDisc& disc, const ScsiCommand& command, CommandEffects& effects) {
  if ((command.cdb[1] & 0x01) != 0) return Sense(kInvalidField);  // reservation by address: not supported
  // Bytes 5-8 hold the size of the reservation in blocks.
  if (auto error = disc.ReserveTrack(Get32(&command.cdb[5]))) return Sense(*error);
  effects.structural = true;
  return Good();
}

// The command is not passed in, so power calibration values sent by the host are ignored. Only the
// medium decides the answer.
ScsiResult SendOpc(VirtualDisc& disc) {
  if (disc.IsReadOnly()) return Sense(kIncompatibleMedium);
  return Good();
}

ScsiResult CloseTrackSession(VirtualDisc& disc, const ScsiCommand& command, CommandEffects& effects) {
  const std::uint8_t function = command.cdb[2] & 0x07;
  const std::uint32_t number = Get16(&command.cdb[4]);
  if (disc.IsReadOnly()) return Sense(kInvalidField);
  // Overwritable media are answered before the switch, so none of the close calls below is made
  // for them.
  if (disc.IsOverwrite()) {
    // Stopping a background format or closing the single session of an
    // overwritable disc leaves nothing to do for this drive.
    if (function > 3) return Sense(kInvalidField);
    return Good();
  }
  const bool plus = disc.medium == VirtualMedium::DvdPlusR || disc.medium == VirtualMedium::DvdPlusRDl;
  std::optional<SenseError> error;
  switch (function) {
    case 1:
      // The track number is used by this function only; the session functions ignore it.
      error = disc.CloseTrack(number);
      break;
    // The argument true closes the disc for good, as functions 5 and 6 do. A DVD+R therefore
    // passes false here, and a CD-R passes true when its write parameters allow no next session.
    case 2:
      // CD and DVD-R leave the disc open only when the write parameters allow
      // a next session; a DVD+R session close always does.
      error = disc.CloseSession(!plus && !disc.NextSessionAllowed());
      break;
    case 5:
      error = disc.CloseSession(true);
      break;
    case 6:
      // Function 6 exists here for DVD+R alone, where it finalises the disc just as function 5
      // does.
      if (!plus) return Sense(kInvalidField);
      error = disc.CloseSession(true);
      break;
    default:
      return Sense(kInvalidField);
  }
  if (error) return Sense(*error);
  effects.structural = true;
  return Good();
}

ScsiResult ReadBufferCapacity(VirtualDisc& disc, const ScsiCommand& command) {
  // The fill must be brought up to date first, or the host would see the level of an earlier
  // moment and wait longer than needed.
  disc.DrainBuffer();
  const std::uint32_t free_bytes = static_cast<std::uint32_t>(VirtualDisc::kBufferSize - disc.buffer_fill);
  std::vector<std::uint8_t> answer(12, 0);
  // The length field does not count its own two bytes: 12 - 2 = 10.
  Put16(&answer[0], 10);
  if ((command.cdb[1] & 0x01) != 0) {
    answer[3] = 0x01;
    // Whole blocks only, rounded down: 5000 free bytes are reported as 2 blocks.
    Put32(&answer[8], free_bytes / kBlockSize);
  } else {
    Put32(&answer[4], VirtualDisc::kBufferSize);
    Put32(&answer[8], free_bytes);
  }
  return DataIn(command, answer, Get16(&command.cdb[7]));
}

ScsiResult SendCueSheet(VirtualDisc& disc, const ScsiCommand& command, CommandEffects& effects) {
  if (!disc.IsCd() || !disc.IsSequential()) return Sense(kInvalidField);
  const std::uint32_t length = Get24(&command.cdb[6]);
  // Each line of a cue sheet is 8 bytes, so any other length means a line cut short.
  if (length % 8 != 0) return Sense(kInvalidParameter);
  if (length > command.data_length) return Sense(kParameterListLength);
  if (auto error = disc.TakeCueSheet(command.data, length)) return Sense(*error);
  // The accepted sheet changes how later writes are taken, so it is reported as a change of state.
  effects.structural = true;
  ScsiResult result;
  result.transferred = length;
  return result;
}

ScsiResult Blank(VirtualDisc& disc, const ScsiCommand& command, CommandEffects& effects) {
  const bool immed = (command.cdb[1] & 0x10) != 0;
  const std::uint8_t type = command.cdb[1] & 0x07;
  const bool cd = disc.medium == VirtualMedium::CdRw;
  const bool dvd =
      disc.medium == VirtualMedium::DvdRwSequential || disc.medium == VirtualMedium::DvdRwRestricted;
  if (!cd && !dvd) return Sense(kIncompatibleMedium);
  // Type 0 blanks the whole disc, type 1 only as much as makes it look blank. Here both wipe it
  // alike and differ in the time they take.
  if (type > 1) return Sense(kInvalidField);
  if (dvd) {
    // Blanking a restricted-overwrite disc returns it to sequential recording.
    disc.medium = VirtualMedium::DvdRwSequential;
    // Read after the medium is set, since the capacity belongs to the new recording mode.
    disc.capacity = disc.Spec().capacity;
  }
  disc.Wipe();
  // FormatUnit sets this flag after its Wipe; a blank has to clear it, or the disc would still
  // count as formatted.
  disc.formatted = false;
  effects.structural = true;
  const std::uint32_t seconds = cd ? (type == 0 ? kCdRwFullBlankSeconds : kCdRwQuickBlankSeconds)
                                   : (type == 0 ? kDvdRwFullBlankSeconds : kDvdRwQuickBlankSeconds);
  return LongOperation(disc, command, VirtualOperation::Blank, seconds, immed);
}

ScsiResult SetStreaming(VirtualDisc& disc, const ScsiCommand& command) {
  const std::uint8_t type = command.cdb[8];
  const std::uint32_t length = Get16(&command.cdb[9]);
  if (type != 0) return Sense(kInvalidField);
  // The performance descriptor is 28 bytes, and the fields read below reach its last byte.
  if (length < 28 || length > command.data_length || DataOut(command) == nullptr)
    return Sense(kParameterListLength);
  const std::uint8_t* p = command.data;
  const std::uint32_t read_size = Get32(p + 12);
  const std::uint32_t read_time = Get32(p + 16);
  const std::uint32_t write_size = Get32(p + 20);
  const std::uint32_t write_time = Get32(p + 24);
  // Both times are divisors further down, so zero must be turned away first.
  if (read_time == 0 || write_time == 0) return Sense(kInvalidParameter);
  if ((p[0] & 0x04) != 0) {  // restore drive defaults
    // Zero stands for the drive's default speed, as in SetCdSpeed.
    disc.read_speed = disc.write_speed = 0;
    return Good();
  }
  // Sizes in kilobytes over times in milliseconds give kB/s in thousands.
  disc.read_speed = static_cast<std::uint32_t>(std::uint64_t{read_size} * 1000 / read_time);
  // A size of 5540 over 500 ms gives 11080 kB/s. The multiplication is done in 64 bits because a
  // large size times 1000 would overflow 32.
  disc.write_speed = static_cast<std::uint32_t>(std::uint64_t{write_size} * 1000 / write_time);
  return Good();
}

ScsiResult SetCdSpeed(VirtualDisc& disc, const ScsiCommand& command) {
  const std::uint32_t read = Get16(&command.cdb[2]);
  const std::uint32_t write = Get16(&command.cdb[4]);
  // FFFFh asks for the highest speed, which is kept as 0, the default.
  disc.read_speed = read == 0xFFFF ? 0 : read;
  disc.write_speed = write == 0xFFFF ? 0 : write;
  return Good();
}

// Takes only the time stamp structure (0Fh) and only on the DVD-R and DVD-RW media. The stamp is
// checked but not stored.
ScsiResult SendDvdStructure(VirtualDisc& disc, const ScsiCommand& command) {
  const std::uint8_t format = command.cdb[7];
  const std::uint32_t length = Get16(&command.cdb[8]);
  const bool dash = disc.medium == VirtualMedium::DvdR || disc.medium == VirtualMedium::DvdRwSequential ||
                    disc.medium == VirtualMedium::DvdRwRestricted;
  if (!dash || format != 0x0F) return Sense(kInvalidField);
  // Four header bytes, four more before the stamp and its 14 digits make 22.
  if (length < 22 || length > command.data_length || DataOut(command) == nullptr)
    return Sense(kParameterListLength);
  // The time stamp is 14 decimal digits.
  for (int i = 8; i < 22; ++i) {
    if (command.data[i] < '0' || command.data[i] > '9') return Sense(kInvalidParameter);
  }
  return Good();
}

ScsiResult GetEventStatus(VirtualDisc& disc, const ScsiCommand& command) {
  if ((command.cdb[1] & 0x01) == 0) return Sense(kInvalidField);  // only polled operation
  const std::uint8_t classes = command.cdb[4];
  const bool media = (classes & 0x10) != 0;
  // The 4-byte header alone, or with a 4-byte media event after it. The length field leaves out
  // its own two bytes, so it is 2 or 6.
  std::vector<std::uint8_t> answer(media ? 8 : 4, 0);
  answer[3] = 0x10;  // media class supported
  if (!media) {
    answer[2] = 0x80;  // no event available
    Put16(&answer[0], 2);
  } else {
    answer[2] = 0x04;
    Put16(&answer[0], 6);
    answer[4] = disc.media_event ? 0x02 : 0x00;  // new media
    // Bit 1 says a medium is present, bit 0 that the tray is open. A disc lying in an open tray
    // gives 03h.
    answer[5] =
        static_cast<std::uint8_t>((disc.medium != VirtualMedium::None ? 0x02 : 0) | (disc.tray_open ? 1 : 0));
    // Each arrival is reported once: the next poll gets no new-media event until the flag is set
    // again.
    disc.media_event = false;
  }
  return DataIn(command, answer, Get16(&command.cdb[7]));
}

// The header alone: one tray, no changer slots. The door bit is what a
// program that asks before it loads looks at.
ScsiResult MechanismStatus(VirtualDisc& disc, const ScsiCommand& command) {
  std::vector<std::uint8_t> answer(8, 0);
  answer[1] = disc.tray_open ? 0x10 : 0x00;
  return DataIn(command, answer, Get16(&command.cdb[8]));
}

}  // namespace

// Returns a pointer into the static table, or null for an unknown opcode. The rows are not in
// numeric order, so the search has to be linear. A new command needs a row there and a case in
// RunCommand.
const CommandRule* FindRule(std::uint8_t opcode) {
  for (const CommandRule& rule : kRules) {
    if (rule.opcode == opcode) return &rule;
  }
  return nullptr;
}

// Sends the shortest of three lengths: the answer, the host's allocation and the buffer. An
// 18-byte answer with an allocation of 8 moves 8 bytes and is still good status, as SCSI wants.
// With no buffer, or a command that reads nothing, the result is good with 0 bytes.
ScsiResult DataIn(const ScsiCommand& command, const std::vector<std::uint8_t>& answer,
                  std::uint32_t allocation) {
  ScsiResult result;
  std::uint32_t length = std::min<std::uint32_t>(allocation, static_cast<std::uint32_t>(answer.size()));
  if (command.direction != ScsiDirection::In || command.data == nullptr) length = 0;
  length = std::min(length, command.data_length);
  if (length != 0) std::memcpy(command.data, answer.data(), length);
  result.transferred = length;
  return result;
}

ScsiResult Sense(std::uint8_t key, std::uint8_t asc, std::uint8_t ascq) {
  return CheckCondition(key, asc, ascq);
}
ScsiResult Sense(const SenseError& error) { return CheckCondition(error.key, error.asc, error.ascq); }

void PutMsf(std::uint8_t* p, std::int64_t lba) {
  // Block 0 is at 00:02:00, 150 frames into the disc's time.
  std::int64_t frames = lba + 150;
  // Block -151 gives -1, which becomes 449999 and so 99:59:74, the last frame before the time
  // wraps to zero.
  if (frames < 0) frames += 450000;  // lead-in times wrap below zero
  p[0] = static_cast<std::uint8_t>(frames / 4500);
  p[1] = static_cast<std::uint8_t>(frames / 75 % 60);
  p[2] = static_cast<std::uint8_t>(frames % 75);
}

// The progress is a fraction of 65536, high byte first, so 8000h is half done. The result must
// already carry 18 bytes of sense, as CheckCondition makes it.
void PutProgress(ScsiResult& result, std::uint16_t progress) {
  result.sense[15] = 0x80;  // SKSV: the progress indication is valid
  result.sense[16] = static_cast<std::uint8_t>(progress >> 8);
  result.sense[17] = static_cast<std::uint8_t>(progress);
}

// A running operation is reported first, since its progress is what a polling host waits for.
// 04/04 is a format in progress, 04/07 another long operation.
ScsiResult NotReadyResult(VirtualDisc& disc) {
  if (disc.OperationRunning()) {
    ScsiResult result = CheckCondition(0x02, 0x04, disc.operation == VirtualOperation::Format ? 0x04 : 0x07);
    PutProgress(result, disc.OperationProgress());
    return result;
  }
  // Both are "medium not present"; the qualifier tells a closed tray (01h) from an open one (02h).
  if (disc.medium == VirtualMedium::None) return CheckCondition(0x02, 0x3A, disc.tray_open ? 0x02 : 0x01);
  if (disc.tray_open) return CheckCondition(0x02, 0x3A, 0x02);
  // Reached with a medium in a closed tray and no operation running: not ready, with no cause
  // given.
  return CheckCondition(0x02, 0x04, 0x00);
}

// Handlers set `structural` but do not clear it, so `effects` has to start out cleared for each
// command.
ScsiResult RunCommand(VirtualDisc& disc, const ScsiCommand& command, CommandEffects& effects) {
  switch (command.opcode()) {
    case 0x00:
      return TestUnitReady(disc);
    // REZERO UNIT is an old seek command; there is no head to move, so it just succeeds.
    case 0x01:
      return Good();
    case 0x03:
      return RequestSense(disc, command);
    case 0x04:
      return FormatUnit(disc, command, effects);
    case 0x12:
      return Inquiry(disc, command);
    case 0x1B:
      return StartStopUnit(disc, command, effects);
    case 0x1E:
      return PreventAllow(disc, command);
    case 0x23:
      return ReadFormatCapacities(disc, command);
    case 0x25:
      return ReadCapacity(disc, command);
    case 0x28:
      return Read10(disc, command);
    case 0x2A:
      return Write10(disc, command, effects);
    case 0x35:
      return SynchronizeCache(disc, effects);
    case 0x43:
      return ReadToc(disc, command);
    case 0x46:
      return GetConfiguration(disc, command);
    case 0x4A:
      return GetEventStatus(disc, command);
    case 0x51:
      return ReadDiscInformation(disc, command);
    case 0x52:
      return ReadTrackInformation(disc, command);
    case 0x53:
      return ReserveTrack(disc, command, effects);
    case 0x54:
      return SendOpc(disc);
    case 0x55:
      return ModeSelect10(disc, command);
    case 0x15:
      return ModeSelect6(disc, command);
    case 0x1A:
      return ModeSense6(disc, command);
    case 0x5A:
      return ModeSense10(disc, command);
    case 0xBE:
      return ReadCd(disc, command);
    case 0x42:
      return ReadSubChannel(disc, command);
    case 0x44:
      return ReadHeader(disc, command);
    case 0x5B:
      return CloseTrackSession(disc, command, effects);
    case 0x5C:
      return ReadBufferCapacity(disc, command);
    case 0x5D:
      return SendCueSheet(disc, command, effects);
    case 0xA1:
      return Blank(disc, command, effects);
    case 0xAC:
      return GetPerformance(disc, command);
    case 0xAD:
      return ReadDvdStructure(disc, command);
    case 0xB6:
      return SetStreaming(disc, command);
    case 0xBB:
      return SetCdSpeed(disc, command);
    case 0xBD:
      return MechanismStatus(disc, command);
    case 0xBF:
      return SendDvdStructure(disc, command);
    default:
      // 20h is "invalid command operation code", the standard answer by which a host learns that a
      // command is not supported.
      return Sense(0x05, 0x20, 0x00);
  }
}

}  // namespace vrec
