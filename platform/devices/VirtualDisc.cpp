/*
 * Models a writable disc on two host files: data blocks sit at lba * 2048 in the image, audio
 * sectors at lba * 2352 in a file beside it. A write passes CheckWrite, goes to its file, and then
 * advances the track list or the written extent. On sequential media the next writable address,
 * free space and status are derived from the tracks, closed_sessions and finalized, so closing a
 * track or session moves them on. OpenImage must have opened the image for writing before anything
 * stores or resizes it. Refused commands return a SenseError; host file errors are thrown.
 */
#include "platform/devices/VirtualDisc.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "platform/core/Clock.h"
#include "platform/core/Exceptions.h"
#include "platform/devices/VirtualFiles.h"

namespace {

// Values are sense key, ASC and ASCQ in the order of SenseError's fields. Key 05h is ILLEGAL
// REQUEST, so the host learns that its command was refused, not that the medium failed.
constexpr SenseError kInvalidAddressForWrite{0x05, 0x21, 0x02};
constexpr SenseError kLbaOutOfRange{0x05, 0x21, 0x00};
constexpr SenseError kInvalidFieldInCdb{0x05, 0x24, 0x00};
constexpr SenseError kCommandSequenceError{0x05, 0x2C, 0x00};
constexpr SenseError kProgramAreaEmpty{0x05, 0x2C, 0x04};
constexpr SenseError kCannotWriteIncompatible{0x05, 0x30, 0x05};
constexpr SenseError kMediumNotFormatted{0x05, 0x30, 0x10};
constexpr SenseError kIllegalModeForTrack{0x05, 0x64, 0x00};
constexpr SenseError kInvalidFieldInParameterList{0x05, 0x26, 0x00};

// DVD media are written in ECC blocks of 16 sectors.
constexpr std::uint32_t kEccBlock = 16;

}  // namespace

// Time comes through TheClock(), the same object TakeIntoBuffer sleeps on, so waiting and
// measuring use one source.
std::int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(TheClock().Now().time_since_epoch()).count();
}

// Opens no file; it stores the path and sets the default write parameters. OpenImage and OpenAudio
// acquire the descriptors later.
VirtualDisc::VirtualDisc(std::string image_path) : image_path_(std::move(image_path)) { ResetWritePage(); }

// The object owns both descriptors. Copying is deleted in the class, so no second object closes
// them again.
VirtualDisc::~VirtualDisc() {
  if (fd_ >= 0) ::close(fd_);
  if (audio_fd_ >= 0) ::close(audio_fd_);
}

// Opens on first use and keeps the descriptor, which is mutable so that the const Read can call
// this. O_CREAT means that even a read makes an empty file when none exists; Read then fills the
// missing bytes with zeros.
void VirtualDisc::OpenAudio() const {
  if (audio_fd_ >= 0) return;
  audio_fd_ = ::open(AudioPath().c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (audio_fd_ < 0) {
    // errno is copied first because building the message may allocate and overwrite it. The other
    // error paths do the same.
    const int error = errno;
    throw EFOpenError("Cannot open the audio image \"" + AudioPath() + "\": " + SysErrorMessage(error));
  }
}

// The descriptor is closed before the unlink: an open one would keep the file's blocks in use, and
// later audio writes would go to a file without a name. With -1 set, the next OpenAudio creates a
// new file.
void VirtualDisc::DropAudio() {
  Changing();
  if (audio_fd_ >= 0) {
    ::close(audio_fd_);
    audio_fd_ = -1;
  }
  // With an empty image path the name would be just ".audio" in the working directory, which does
  // not belong to this disc.
  if (image_path_.empty()) return;
  // Removing it returns its blocks; a disc without audio has no such file.
  if (::unlink(AudioPath().c_str()) != 0 && errno != ENOENT) {
    const int error = errno;
    throw EWriteError("Cannot remove the audio image \"" + AudioPath() + "\": " + SysErrorMessage(error));
  }
}

// Once a descriptor is held, a further call changes nothing, not even the access mode.
void VirtualDisc::OpenImage(bool writable) {
  if (fd_ >= 0) return;
  const FileRole role{"the disc image", "a disc image"};
  if (!PathExists(image_path_, role)) {
    // fd_ stays -1 here, which ReadImage takes as a disc full of zeros.
    if (!writable) return;
    // O_EXCL makes this call create the file or fail. EEXIST is accepted because another process
    // may have made it since the check. The descriptor is closed again so that new and existing
    // images both go through OpenRegularFile.
    const int made = ::open(image_path_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (made < 0 && errno != EEXIST) {
      const int error = errno;
      throw EFOpenError("Cannot open the disc image \"" + image_path_ + "\": " + SysErrorMessage(error));
    }
    if (made >= 0) ::close(made);
  }
  fd_ = OpenRegularFile(image_path_, writable, role);
}

void VirtualDisc::ReadImage(std::uint64_t offset, std::uint8_t* data, std::size_t length) const {
  if (fd_ < 0) {  // an image only looked at, never made
    std::memset(data, 0, length);
    return;
  }
  // pread may deliver fewer bytes than asked for or be interrupted by a signal, so the loop
  // continues from `done` until the request is filled or the file ends.
  std::size_t done = 0;
  while (done < length) {
    const ssize_t got = ::pread(fd_, data + done, length - done, static_cast<off_t>(offset + done));
    if (got < 0) {
      if (errno == EINTR) continue;
      const int error = errno;
      throw EReadError("Cannot read the disc image \"" + image_path_ + "\": " + SysErrorMessage(error));
    }
    if (got == 0) {  // past the end of a short image: unwritten blocks read as zeros
      std::memset(data + done, 0, length - done);
      return;
    }
    done += static_cast<std::size_t>(got);
  }
}

void VirtualDisc::WriteImage(std::uint64_t offset, const std::uint8_t* data, std::size_t length) {
  // Runs ahead of the first byte, so the recorder can take its lock before a reader could see a
  // half-changed image. If a later pwrite fails, the bytes already stored stay in the file.
  Changing();
  std::size_t done = 0;
  while (done < length) {
    const ssize_t put = ::pwrite(fd_, data + done, length - done, static_cast<off_t>(offset + done));
    if (put < 0) {
      if (errno == EINTR) continue;
      const int error = errno;
      throw EWriteError("Cannot write the disc image \"" + image_path_ + "\": " + SysErrorMessage(error));
    }
    done += static_cast<std::size_t>(put);
  }
}

// Growing the file leaves a hole that reads as zeros and takes no space on file systems with
// sparse files; shrinking discards what lies beyond the new end.
void VirtualDisc::ResizeImage(std::uint64_t bytes) {
  Changing();
  if (::ftruncate(fd_, static_cast<off_t>(bytes)) != 0) {
    const int error = errno;
    throw EWriteError("Cannot resize the disc image \"" + image_path_ + "\": " + SysErrorMessage(error));
  }
}

// These defaults make TrackAtOnce() true and leave TestWriteMode() and NextSessionAllowed() false.
// A simulated address or a cue sheet taken under the old parameters no longer applies, so both are
// dropped.
void VirtualDisc::ResetWritePage() {
  write_page.fill(0);
  write_page[0] = 0x05;
  // The page length leaves out the two header bytes: 0x32 is 50, and 50 + 2 fills the 52-byte
  // array.
  write_page[1] = 0x32;
  write_page[2] = 0x01;  // track at once
  write_page[3] = 0x04;  // track mode 4: data, uninterrupted
  write_page[4] = 0x08;  // mode 1, 2048 bytes
  write_page[14] = 0x00;
  write_page[15] = 150;  // audio pause length
  test_write_next.reset();
  cue_next.reset();
}

void VirtualDisc::Wipe() {
  // Truncating to zero first returns the old blocks to the file system, so a
  // blanked disc costs no space.
  ResizeImage(0);
  // capacity must already be that of the present medium. A capacity of 1000 blocks gives a file of
  // 2,048,000 bytes. The `formatted` flag and the write page are left to the caller.
  ResizeImage(static_cast<std::uint64_t>(capacity) * kBlockSize);
  DropAudio();
  tracks.clear();
  closed_sessions = 0;
  finalized = false;
  written_extent = 0;
  test_write_next.reset();
  cue_next.reset();
  buffer_fill = 0;
}

void VirtualDisc::InsertBlank(VirtualMedium new_medium) {
  medium = new_medium;
  tray_open = false;
  // Spec() looks up the medium set above, and Wipe sizes the image from this capacity, so these
  // three steps depend on their order.
  capacity = Spec().capacity;
  operation = VirtualOperation::None;
  Wipe();
  // These two accept writes straight away. Any other overwrite medium answers kMediumNotFormatted
  // until the flag is set.
  formatted = new_medium == VirtualMedium::DvdRwRestricted || new_medium == VirtualMedium::DvdRam;
  ResetWritePage();
}

void VirtualDisc::RemoveMedium() {
  medium = VirtualMedium::None;
  capacity = 0;
  tracks.clear();
  closed_sessions = 0;
  finalized = false;
  formatted = false;
  written_extent = 0;
  operation = VirtualOperation::None;
  ResizeImage(0);
  DropAudio();
}

// Uses End(), so reserved space and run-out blocks count as occupied. Sessions are numbered from
// 1, so with none closed no track matches and the result is 0.
std::uint32_t VirtualDisc::ClosedSessionsEnd() const {
  std::uint32_t end = 0;
  for (const VirtualTrack& track : tracks) {
    if (track.session <= closed_sessions) end = std::max(end, track.End());
  }
  return end;
}

// The gap after the first session may differ from later ones. If session 1 ended at 1000 and
// first_session_gap were 11400, the next would start at 12400. The sum is made in 64 bits and held
// to capacity, and CloseSession takes a result equal to capacity as a full disc.
std::uint32_t VirtualDisc::OpenSessionStart() const {
  if (closed_sessions == 0) return 0;
  const std::uint32_t end = ClosedSessionsEnd();
  const MediumSpec& medium_spec = Spec();
  const std::uint64_t start = static_cast<std::uint64_t>(end) +
                              (closed_sessions == 1 ? medium_spec.first_session_gap : medium_spec.later_session_gap);
  return start > capacity ? capacity : static_cast<std::uint32_t>(start);
}

// Starts at the open session and moves past the end of its tracks. With one reserved track
// covering 0 to 1599 in the first session, the answer is 1600. An unreserved track still being
// written gives nullopt, as no second one may begin beside it.
std::optional<std::uint32_t> VirtualDisc::InvisibleStart() const {
  if (!IsSequential() || finalized) return std::nullopt;
  std::uint32_t start = OpenSessionStart();
  for (const VirtualTrack& track : tracks) {
    if (track.session == OpenSession()) {
      if (!track.closed && track.reserved == 0) return std::nullopt;  // the open track is the invisible one
      start = std::max(start, track.End());
    }
  }
  if (start >= capacity) return std::nullopt;
  return start;
}

std::uint32_t VirtualDisc::PendingPregap() const {
  // Only track at once: written at once, the cue sheet places every pre-gap.
  if (!IsCd() || !TrackAtOnce()) return 0;
  auto start = InvisibleStart();
  // The first track of a session has its pre-gap before the program area.
  if (!start || *start == OpenSessionStart()) return 0;
  // Limited to the space left, so that adding it to the start cannot pass capacity.
  return std::min(kAudioPregap, capacity - *start);
}

std::optional<std::uint32_t> VirtualDisc::InvisibleNextWritable() const {
  auto start = InvisibleStart();
  if (!start) return std::nullopt;
  // Example for a CD written track at once: 300 data blocks plus 2 run-out blocks end the first
  // track at 302, and 150 pre-gap blocks put the next writable address at 452.
  const std::uint32_t next = *start + PendingPregap();
  if (next >= capacity) return std::nullopt;
  return next;
}

std::optional<std::uint32_t> VirtualDisc::InvisibleTrackNumber() const {
  // A track being written answers with its own number. It has to be looked for first, because
  // InvisibleStart is empty while it exists.
  for (const VirtualTrack& track : tracks) {
    if (!track.closed && track.reserved == 0) return track.number;
  }
  if (InvisibleStart()) return LastTrackNumber() + 1;
  return std::nullopt;
}

// The pointer goes into `tracks`, so adding or removing tracks invalidates it.
VirtualTrack* VirtualDisc::OpenTrack() {
  for (VirtualTrack& track : tracks) {
    if (!track.closed && track.reserved == 0) return &track;
  }
  return nullptr;
}

const VirtualTrack* VirtualDisc::FindTrack(std::uint32_t number) const {
  for (const VirtualTrack& track : tracks) {
    if (track.number == number) return &track;
  }
  return nullptr;
}

bool VirtualDisc::OpenSessionHasTracks() const {
  return std::any_of(tracks.begin(), tracks.end(),
                     [&](const VirtualTrack& track) { return track.session == OpenSession(); });
}

std::uint32_t VirtualDisc::RecordedEnd() const {
  if (IsReadOnly()) return capacity;
  if (IsOverwrite()) return written_extent;
  // Run-out blocks hold nothing to read or export.
  std::uint32_t end = 0;
  for (const VirtualTrack& track : tracks) end = std::max(end, track.NextWritable());
  return end;
}

bool VirtualDisc::IsBlank() const {
  if (IsReadOnly()) return false;
  // A formatted overwrite disc does not count as blank, even with nothing written on it.
  if (IsOverwrite()) return !formatted;
  return tracks.empty() && closed_sessions == 0;
}

// Values follow READ DISC INFORMATION: 0 is empty, 1 incomplete and appendable, 2 complete.
std::uint8_t VirtualDisc::DiscStatus() const {
  if (IsReadOnly()) return 2;
  if (IsOverwrite()) {
    if (medium == VirtualMedium::DvdRam) return 3;  // random-access medium
    return formatted ? 2 : 0;
  }
  if (finalized) return 2;
  if (IsBlank()) return 0;
  return 1;
}

// Here 0 is an empty session, 1 an incomplete one and 3 a complete one. A new session on an
// appendable disc stays 0 until its first track exists.
std::uint8_t VirtualDisc::LastSessionState() const {
  if (IsReadOnly()) return 3;
  if (IsOverwrite()) return formatted ? 3 : 0;
  if (finalized) return 3;
  return OpenSessionHasTracks() ? 1 : 0;
}

std::uint32_t VirtualDisc::SessionCountForDiscInfo() const {
  if (!IsSequential()) return 1;
  // An appendable disc counts its empty or incomplete last session.
  return finalized ? std::max<std::uint32_t>(closed_sessions, 1) : closed_sessions + 1;
}

std::uint32_t VirtualDisc::FirstTrackOfLastSession() const {
  if (!IsSequential()) return 1;
  // After finalizing, OpenSession() names a session that will not be written, so the last closed
  // one is used instead.
  const std::uint32_t session = finalized ? closed_sessions : OpenSession();
  for (const VirtualTrack& track : tracks) {
    if (track.session == session) return track.number;
  }
  if (auto number = InvisibleTrackNumber()) return *number;
  return std::max<std::uint32_t>(LastTrackNumber(), 1);
}

std::uint32_t VirtualDisc::LastTrackOfLastSession() const {
  if (!IsSequential()) return 1;
  if (!finalized) {
    // An appendable disc counts the track still to come: with tracks 1 and 2 closed and room left,
    // the answer is 3. When nothing more fits, the last real track is used.
    if (auto number = InvisibleTrackNumber()) return *number;
  }
  return std::max<std::uint32_t>(LastTrackNumber(), 1);
}

std::uint32_t VirtualDisc::FreeBlocks() const {
  if (IsReadOnly()) return 0;
  if (IsOverwrite()) return capacity > written_extent ? capacity - written_extent : 0;
  for (const VirtualTrack& track : tracks) {
    // A track being written has used the space up to its next block. Without one, the count starts
    // where the next track's pre-gap would begin.
    if (!track.closed && track.reserved == 0) return capacity - track.NextWritable();
  }
  if (auto start = InvisibleStart()) return capacity - *start;
  return 0;
}

std::uint32_t VirtualDisc::DataBlockSize() const {
  if (!IsCd()) return kBlockSize;
  // The low four bits of page byte 4 hold the data block type. A code not listed gives 0, which is
  // no usable block size.
  switch (write_page[4] & 0x0F) {
    case 0:
      return 2352;
    case 1:
      return 2368;
    case 2:
    case 3:
      return 2448;
    case 8:
    case 10:
      return 2048;
    case 9:
      return 2336;
    case 11:
      return 2056;
    case 12:
      return 2324;
    case 13:
      return 2332;
    default:
      return 0;
  }
}

std::optional<SenseError> VirtualDisc::CheckWrite(std::uint32_t lba, std::uint32_t count) const {
  if (IsReadOnly()) return kCannotWriteIncompatible;
  // Added in 64 bits: lba 0xFFFFFFFF with count 2 would wrap to 1 in 32 bits and pass the range
  // checks.
  const std::uint64_t end = static_cast<std::uint64_t>(lba) + count;
  if (IsOverwrite()) {
    if (!formatted) return kMediumNotFormatted;
    if (end > capacity) return kLbaOutOfRange;
    if (medium == VirtualMedium::DvdRwRestricted) {
      // Restricted overwrite rewrites whole ECC blocks only.
      if (lba % kEccBlock != 0) return kInvalidAddressForWrite;
      if (count % kEccBlock != 0) return kInvalidFieldInCdb;
    }
    return std::nullopt;
  }
  if (finalized) return kInvalidAddressForWrite;
  if (lba >= capacity || end > capacity) return kLbaOutOfRange;
  // Simulated writes leave the track list alone, so the address that follows one is known only
  // from test_write_next.
  if (TestWriteMode() && test_write_next && lba == *test_write_next) return std::nullopt;
  for (const VirtualTrack& track : tracks) {
    // Several reserved tracks can be open at once, and each accepts a write at its own next block.
    if (track.closed) continue;
    if (lba != track.NextWritable()) continue;
    // A reserved track at 1600 with 160 blocks, 144 of them recorded, takes its next write at
    // 1744. Sixteen blocks end exactly at 1760 and fit; more are refused.
    if (track.reserved != 0 && end > track.End()) return kInvalidAddressForWrite;
    return std::nullopt;
  }
  // No existing track continues here, so this address would begin a new one.
  if (auto next = InvisibleNextWritable(); next && lba == *next) return std::nullopt;
  return kInvalidAddressForWrite;
}

std::optional<SenseError> VirtualDisc::Write(std::uint32_t lba, std::uint32_t count, const std::uint8_t* data,
                                             bool audio) {
  // Checks come first and the layout changes last. If a file write throws, the track list and the
  // written extent still describe the disc as it was.
  if (auto error = CheckWrite(lba, count)) return error;
  if (audio && !IsCd()) return kIllegalModeForTrack;
  // Stays null when the write begins a new track.
  VirtualTrack* open = nullptr;
  if (IsSequential()) {
    for (VirtualTrack& track : tracks) {
      if (!track.closed && lba == track.NextWritable()) open = &track;
    }
    // A track holds one kind of sector; a reserved track takes the kind of its first write.
    if (open != nullptr && open->recorded != 0 && open->audio != audio) return kIllegalModeForTrack;
  } else if (audio) {
    return kIllegalModeForTrack;
  }
  // An empty write still has its address checked, but must stop here or it would add a track with
  // no blocks.
  if (count == 0) return std::nullopt;
  // Taken before the new track is added: once that track is in the list, InvisibleStart is empty
  // and the pre-gap would come out as 0.
  const std::uint32_t pregap = open == nullptr ? PendingPregap() : 0;
  if (TestWriteMode()) {
    // A simulated write moves the laser along, and nothing else.
    test_write_next = lba + count;
    return std::nullopt;
  }
  if (audio) {
    // Audio bypasses WriteImage, so the notice is given here, ahead of OpenAudio, which may create
    // the file.
    Changing();
    OpenAudio();
    // The offset uses the audio sector size: lba 452 lies at byte 1,063,104. The pre-gap before it
    // is not written and reads as zeros.
    const std::uint64_t offset = std::uint64_t{lba} * kAudioBlockSize;
    const std::size_t length = std::size_t{count} * kAudioBlockSize;
    std::size_t done = 0;
    while (done < length) {
      const ssize_t put = ::pwrite(audio_fd_, data + done, length - done, static_cast<off_t>(offset + done));
      if (put < 0) {
        if (errno == EINTR) continue;
        const int error = errno;
        throw EWriteError("Cannot write the audio image \"" + AudioPath() + "\": " + SysErrorMessage(error));
      }
      done += static_cast<std::size_t>(put);
    }
  } else {
    WriteImage(static_cast<std::uint64_t>(lba) * kBlockSize, data, static_cast<std::size_t>(count) * kBlockSize);
  }
  if (IsOverwrite()) {
    // Rewriting lower blocks must not shrink the extent, hence the maximum.
    written_extent = std::max(written_extent, lba + count);
    return std::nullopt;
  }
  if (open != nullptr) {
    if (open->recorded == 0) open->audio = audio;
    open->recorded += count;
    return std::nullopt;
  }
  // Left unreserved and not closed, this becomes the track being written, and a write at start +
  // recorded extends it.
  VirtualTrack track;
  track.number = LastTrackNumber() + 1;
  track.session = OpenSession();
  track.start = lba;
  track.recorded = count;
  track.audio = audio;
  track.pregap = pregap;
  tracks.push_back(track);
  return std::nullopt;
}

const VirtualTrack* VirtualDisc::TrackHolding(std::uint32_t lba) const {
  for (const VirtualTrack& track : tracks) {
    if (lba >= track.Begin() && lba < track.NextWritable()) return &track;
  }
  return nullptr;
}

bool VirtualDisc::InRunOut(std::uint32_t lba) const {
  return std::any_of(tracks.begin(), tracks.end(), [&](const VirtualTrack& track) {
    return track.runout != 0 && lba >= track.NextWritable() && lba < track.End();
  });
}

std::optional<SenseError> VirtualDisc::Read(std::uint32_t lba, std::uint32_t count, std::uint8_t* data,
                                            bool audio) const {
  const std::uint64_t end = static_cast<std::uint64_t>(lba) + count;
  if (IsSequential()) {
    // Every block must lie in the recorded part of a track (pre-gaps
    // included): gaps between sessions and unwritten space cannot be read.
    std::uint64_t pos = lba;
    // Moves from track to track, so one read may cross a border between tracks of the same kind.
    // With audio blocks 0 to 299 and a second track whose pre-gap begins at 300, reading 20 blocks
    // from 290 steps to 300 and then to 310. TrackHolding returns a track that ends past `pos`, so
    // the loop advances each time.
    while (pos < end) {
      const VirtualTrack* holder = TrackHolding(static_cast<std::uint32_t>(pos));
      // A run-out block is there, but holds no user data of any mode.
      if (holder == nullptr)
        return InRunOut(static_cast<std::uint32_t>(pos)) ? kIllegalModeForTrack : kLbaOutOfRange;
      if (holder->audio != audio) return kIllegalModeForTrack;
      pos = std::min<std::uint64_t>(end, holder->NextWritable());
    }
  } else {
    if (audio) return kIllegalModeForTrack;
    if (IsOverwrite() && !formatted) return kLbaOutOfRange;
    // Without a track list the capacity is the only bound, and blocks missing from the image come
    // back as zeros.
    if (end > capacity) return kLbaOutOfRange;
  }
  if (count == 0) return std::nullopt;
  if (!audio) {
    ReadImage(static_cast<std::uint64_t>(lba) * kBlockSize, data, std::size_t{count} * kBlockSize);
    return std::nullopt;
  }
  OpenAudio();
  const std::uint64_t offset = std::uint64_t{lba} * kAudioBlockSize;
  const std::size_t length = std::size_t{count} * kAudioBlockSize;
  std::size_t done = 0;
  while (done < length) {
    const ssize_t got = ::pread(audio_fd_, data + done, length - done, static_cast<off_t>(offset + done));
    if (got < 0) {
      if (errno == EINTR) continue;
      const int error = errno;
      throw EReadError("Cannot read the audio image \"" + AudioPath() + "\": " + SysErrorMessage(error));
    }
    if (got == 0) {  // pre-gaps and blocks past the end of the file are silence
      std::memset(data + done, 0, length - done);
      break;
    }
    done += static_cast<std::size_t>(got);
  }
  return std::nullopt;
}

std::optional<SenseError> VirtualDisc::ReserveTrack(std::uint32_t size) {
  if (!IsSequential()) return kCannotWriteIncompatible;
  if (size == 0) return kInvalidFieldInCdb;
  auto start = InvisibleStart();
  // On a disc that is not finalized, a missing start means that an unreserved track is being
  // written or no room is left.
  if (!start) return finalized ? kInvalidAddressForWrite : kCommandSequenceError;
  // DVD reservations cover whole ECC blocks: 100 sectors become 115 / 16 * 16 = 112.
  if (!IsCd()) size = (size + kEccBlock - 1) / kEccBlock * kEccBlock;
  if (static_cast<std::uint64_t>(*start) + size > capacity) return kLbaOutOfRange;
  if (TestWriteMode()) return std::nullopt;
  VirtualTrack track;
  track.number = LastTrackNumber() + 1;
  track.session = OpenSession();
  track.start = *start;
  // A nonzero reservation sets the track's Size() at once, so InvisibleStart moves behind it and
  // another track can be reserved before this one is written.
  track.reserved = size;
  tracks.push_back(track);
  return std::nullopt;
}

void VirtualDisc::FinishDiscAtOnce() {
  const bool dvd_minus = medium == VirtualMedium::DvdR || medium == VirtualMedium::DvdRwSequential;
  const bool disc_at_once = (write_page[2] & 0x0F) == 2;
  if (!dvd_minus || !disc_at_once || TestWriteMode() || finalized) return;
  for (const VirtualTrack& track : tracks) {
    // With 112 blocks reserved for a 100-block recording, 100 + 16 is above 112 and the track
    // counts as done. At 96 recorded the sum is exactly 112, so a whole block is still due.
    if (track.session != OpenSession() || track.closed) continue;
    // The reservation is rounded up to whole ECC blocks; the drive pads the
    // last block of a recording that ends inside it.
    if (track.reserved == 0 || track.recorded + kEccBlock <= track.reserved) return;  // still being written
  }
  // Without this, CloseSession(true) on a disc with earlier sessions would finalize it although
  // nothing new was written.
  if (!OpenSessionHasTracks()) return;
  CloseSession(true);
}

// Works in three passes: reads the entries, groups them by track, then checks that the tracks join
// without holes. The cue_ members are set at the very end, so a rejected sheet leaves them as they
// were.
std::optional<SenseError> VirtualDisc::TakeCueSheet(const std::uint8_t* sheet, std::uint32_t length) {
  if (!SessionAtOnce() || finalized) return kCommandSequenceError;
  auto start = InvisibleStart();
  // The sheet describes a whole session, so the open one must not have tracks yet.
  if (!start || *start != OpenSessionStart() || OpenSessionHasTracks()) return kCommandSequenceError;
  // One entry of eight bytes: control/ADR, track, index, data form, SCMS,
  // then the address as minute, second, frame.
  struct Entry {
    std::uint8_t track, index, form;
    bool data;
    std::int64_t lba;
  };
  std::vector<Entry> entries;
  // A trailing piece shorter than eight bytes is ignored.
  for (std::uint32_t at = 0; at + 8 <= length; at += 8) {
    const std::uint8_t* e = sheet + at;
    if ((e[0] & 0x0F) != 1) continue;  // catalogue number and ISRC entries
    if (e[6] > 59 || e[7] > 74) return kInvalidFieldInParameterList;
    // 75 frames make a second, and address 00:02:00 is block 0: (0 * 60 + 2) * 75 + 0 - 150 = 0.
    // Address 00:00:00 gives -150, which is why the value is signed.
    const std::int64_t lba = (std::int64_t{e[5]} * 60 + e[6]) * 75 + e[7] - 150;
    entries.push_back({e[1], e[2], e[3], (e[0] & 0x40) != 0, lba});
  }
  // The least a sheet can hold is the lead-in (track 0), one track entry and the lead-out (track
  // 0xAA).
  if (entries.size() < 3 || entries.front().track != 0 || entries.back().track != 0xAA) {
    return kInvalidFieldInParameterList;
  }
  const std::int64_t lead_out = entries.back().lba;
  // Each track: where its pre-gap (index 0) and its data (index 1) begin.
  struct Laid {
    std::uint32_t number;
    std::optional<std::int64_t> pregap, start;
  };
  std::vector<Laid> laid;
  for (std::size_t i = 1; i + 1 < entries.size(); ++i) {
    const Entry& e = entries[i];
    // Mode 1 data, sent by the host as 2048-byte blocks, is what this drive
    // writes at once; audio and other sector forms are refused.
    if (!e.data || e.form != 0x10 || e.index > 1) return kInvalidFieldInParameterList;
    if (laid.empty() || e.track != laid.back().number) {
      // Numbering continues from the disc: after two existing tracks the sheet must list 3, 4 and
      // so on without a gap.
      if (e.track != LastTrackNumber() + 1 + laid.size()) return kInvalidFieldInParameterList;
      laid.push_back({e.track, std::nullopt, std::nullopt});
    }
    std::optional<std::int64_t>& address = e.index == 0 ? laid.back().pregap : laid.back().start;
    // Refuses an index given twice, and an index 0 that comes after its track's index 1.
    if (address || (e.index == 0 && laid.back().start)) return kInvalidFieldInParameterList;
    address = e.lba;
  }
  if (laid.empty()) return kInvalidFieldInParameterList;
  std::vector<VirtualTrack> layout;
  // From here on it holds the block where the next track must begin, pre-gap included.
  std::int64_t previous_end = laid.front().pregap.value_or(*start);
  const std::int64_t first_block = previous_end;
  for (std::size_t i = 0; i < laid.size(); ++i) {
    const Laid& l = laid[i];
    // A pre-gap must begin exactly where the previous track ended, and a track without index 0 is
    // taken to begin there.
    if (!l.start || *l.start < previous_end || l.pregap.value_or(previous_end) != previous_end) {
      return kInvalidFieldInParameterList;
    }
    // A track runs to the next one's pre-gap, or its start when it has none, and the last runs to
    // the lead-out. With pre-gap -150 and start 0, then pre-gap 300 and start 450, and lead-out
    // 1000, the tracks get 300 and 550 blocks.
    const std::int64_t end =
        i + 1 < laid.size() ? laid[i + 1].pregap.value_or(laid[i + 1].start.value_or(-1)) : lead_out;
    if (end <= *l.start) return kInvalidFieldInParameterList;
    VirtualTrack track;
    track.number = l.number;
    track.session = OpenSession();
    track.start = static_cast<std::uint32_t>(*l.start);
    // The first track's pre-gap lies before the program area (or in the gap
    // before a later session) and is not kept.
    track.pregap = i == 0 ? 0 : static_cast<std::uint32_t>(*l.start - previous_end);
    track.reserved = static_cast<std::uint32_t>(end - *l.start);
    layout.push_back(track);
    previous_end = end;
  }
  // The first track's data must begin where the open session does, or its blocks would not match
  // the disc's layout.
  if (layout.front().start != *start) return kInvalidFieldInParameterList;
  if (lead_out > capacity) return kLbaOutOfRange;
  cue_tracks = std::move(layout);
  cue_next = first_block;
  cue_lead_out = lead_out;
  return std::nullopt;
}

std::optional<SenseError> VirtualDisc::WriteAtOnce(std::int64_t lba, std::uint32_t count,
                                                   const std::uint8_t* data) {
  if (!cue_next) return kCommandSequenceError;
  // Blocks must arrive strictly in order; a repeated or skipped address is refused.
  if (lba != *cue_next) return kInvalidAddressForWrite;
  if (lba + count > cue_lead_out) return kLbaOutOfRange;
  // Blocks before the session's first track are its pre-gap's: nothing keeps them.
  const std::int64_t skip = std::clamp<std::int64_t>(std::int64_t{OpenSessionStart()} - lba, 0, count);
  const std::int64_t first = lba + skip;
  const std::uint32_t kept = count - static_cast<std::uint32_t>(skip);
  // A test write stores nothing, but the address below still moves on, so the final flush can see
  // that the session is complete.
  if (kept > 0 && !TestWriteMode()) {
    WriteImage(static_cast<std::uint64_t>(first) * kBlockSize, data + skip * kBlockSize,
               std::size_t{kept} * kBlockSize);
    // One write may cover the end of one track and the start of the next. For tracks 0 to 299 and
    // 450 to 999, writing 200 blocks at 290 brings the first to 300 recorded and the second to 490
    // - 450 = 40.
    for (VirtualTrack& track : cue_tracks) {
      const std::int64_t end = std::min<std::int64_t>(first + kept, track.End());
      if (end > track.start)
        track.recorded = std::max(track.recorded, static_cast<std::uint32_t>(end - track.start));
    }
  }
  *cue_next += count;
  return std::nullopt;
}

void VirtualDisc::FinishSessionAtOnce() {
  if (!cue_next || *cue_next != cue_lead_out) return;  // the host has not written the whole session
  // Cleared first, so another flush finds no session to finish.
  cue_next.reset();
  if (TestWriteMode()) return;
  // The tracks join the disc before CloseSession, which would otherwise find the session empty and
  // answer kProgramAreaEmpty.
  tracks.insert(tracks.end(), cue_tracks.begin(), cue_tracks.end());
  cue_tracks.clear();
  CloseSession(!NextSessionAllowed());
}

void VirtualDisc::FinishTrackAtOnce() {
  if (!IsCd() || !IsSequential() || !TrackAtOnce()) return;
  if (TestWriteMode()) {
    // The next simulated write starts again from the real layout.
    test_write_next.reset();
    return;
  }
  VirtualTrack* open = OpenTrack();
  if (open != nullptr && open->recorded != 0) CloseOne(*open);
}

// Changes the track's record and not the disc files, so padding and run-out take up addresses
// without being written.
void VirtualDisc::CloseOne(VirtualTrack& track) const {
  if (track.reserved != 0) {
    // A reserved track is padded to its reserved size.
    track.recorded = track.reserved;
  } else if (IsCd() && !track.audio) {
    // A data track written track at once ends in run-out blocks, where the
    // drive leaves the track (the next track's pre-gap or the lead-out
    // comes after them).
    track.runout = std::min(kRunOutBlocks, capacity - track.NextWritable());
  }
  track.closed = true;
}

std::optional<SenseError> VirtualDisc::CloseTrack(std::uint32_t number) {
  if (!IsSequential()) return kInvalidFieldInCdb;
  // Nothing was recorded in test mode, so closing just ends the simulated run.
  if (TestWriteMode()) {
    test_write_next.reset();
    return std::nullopt;
  }
  for (VirtualTrack& track : tracks) {
    if (track.number != number) continue;
    if (track.closed) {
      // A flush closed the track-at-once track already.
      const bool flushed = IsCd() && track.session == OpenSession();
      return flushed ? std::nullopt : std::optional<SenseError>(kInvalidFieldInCdb);
    }
    CloseOne(track);
    return std::nullopt;
  }
  // Closing the empty invisible track has nothing to do.
  if (auto invisible = InvisibleTrackNumber(); invisible && *invisible == number) return std::nullopt;
  return kInvalidFieldInCdb;
}

std::optional<SenseError> VirtualDisc::CloseSession(bool finalize) {
  if (!IsSequential()) return kInvalidFieldInCdb;
  if (TestWriteMode()) {
    test_write_next.reset();
    return std::nullopt;
  }
  if (finalized) return kCommandSequenceError;
  if (!OpenSessionHasTracks()) {
    // An appendable disc may be closed for good without a new session.
    if (finalize && closed_sessions > 0) {
      finalized = true;
      return std::nullopt;
    }
    return kProgramAreaEmpty;
  }
  // Must come before the session count goes up, because OpenSession() is derived from it and would
  // then name the next session.
  for (VirtualTrack& track : tracks) {
    if (track.session != OpenSession() || track.closed) continue;
    CloseOne(track);
  }
  ++closed_sessions;
  // The count has been raised, so this is where the following session would start, gap included.
  // When that reaches capacity no further session fits and the disc is final.
  if (finalize || OpenSessionStart() >= capacity) finalized = true;
  return std::nullopt;
}

// No timer ends an operation; it ends when this is called at or after the end time. Until then
// `operation` keeps its value even if the time has passed.
bool VirtualDisc::OperationRunning() {
  if (operation == VirtualOperation::None) return false;
  if (NowMs() >= operation_end_ms) {
    operation = VirtualOperation::None;
    return false;
  }
  return true;
}

std::uint16_t VirtualDisc::OperationProgress() const {
  const std::int64_t span = operation_end_ms - operation_start_ms;
  // Guards the division below; an operation without duration reports itself complete.
  if (span <= 0) return 0xFFFF;
  const std::int64_t done = std::clamp<std::int64_t>(NowMs() - operation_start_ms, 0, span);
  // 15 s into a 60 s operation gives 15000 * 65535 / 60000 = 16383.
  return static_cast<std::uint16_t>(done * 65535 / span);
}

void VirtualDisc::StartOperation(VirtualOperation op, std::uint32_t real_seconds) {
  operation = op;
  operation_start_ms = NowMs();
  // timing_percent scales the real duration: 60 seconds at 10 percent take 6000 ms. At 0 the end
  // equals the start, and the operation is over at once.
  operation_end_ms = operation_start_ms + std::int64_t{real_seconds} * 1000 * timing_percent / 100;
  if (operation_end_ms <= operation_start_ms) operation = VirtualOperation::None;
}

std::uint32_t VirtualDisc::MaxWriteSpeed() const {
  const MediumSpec& medium_spec = Spec();
  if (HasMedium()) {
    // A pressed disc takes no writing: the drive reports no write speed for it.
    return medium_spec.write_speeds.empty() ? 0 : medium_spec.write_speeds.front();
  }
  return 8467;  // CD 48x while no medium tells otherwise
}

std::uint32_t VirtualDisc::MaxReadSpeed() const {
  if (HasMedium()) return Spec().read_speed;
  return 8467;
}

std::uint32_t VirtualDisc::CurrentWriteSpeed() const {
  const std::uint32_t max = MaxWriteSpeed();
  // 0 means that the host chose no speed, and a request above the maximum is held to it.
  if (write_speed == 0 || write_speed >= max) return max;
  const std::vector<std::uint32_t>& speeds = Spec().write_speeds;
  if (!HasMedium() || speeds.empty()) return std::max<std::uint32_t>(write_speed, 176);
  // The drive picks the fastest speed it has that is not above the request.
  for (std::uint32_t speed : speeds) {
    if (speed <= write_speed) return speed;
  }
  // The request is below the slowest speed listed, so the slowest is used.
  return speeds.back();
}

std::uint32_t VirtualDisc::CurrentReadSpeed() const {
  const std::uint32_t max = MaxReadSpeed();
  if (read_speed == 0 || read_speed >= max) return max;
  return std::max<std::uint32_t>(read_speed, IsCd() ? 176 : 1385);
}

std::uint64_t VirtualDisc::BufferDrainPerMs() const {
  // kB/s equals bytes per millisecond.
  const std::uint64_t real = CurrentWriteSpeed();
  // The percentage stretches time, so the rate changes inversely: at 50 percent, 8467 kB/s drains
  // as 16934 bytes per millisecond.
  return write_timing_percent == 0 ? real : real * 100 / write_timing_percent;
}

void VirtualDisc::DrainBuffer() {
  const std::int64_t now = NowMs();
  // A clock set back would give a negative span, which would become a huge amount when made
  // unsigned and empty the buffer.
  const std::int64_t elapsed = std::max<std::int64_t>(0, now - buffer_time_ms);
  const std::uint64_t drained = static_cast<std::uint64_t>(elapsed) * BufferDrainPerMs();
  buffer_fill = buffer_fill > drained ? buffer_fill - drained : 0;
  // Moved on even when the buffer is empty, so idle time is not credited to data that arrives
  // later.
  buffer_time_ms = now;
}

void VirtualDisc::TakeIntoBuffer(std::uint64_t bytes) {
  // The fill level is only brought up to date when asked for, so the room can be judged after this
  // call and not before.
  DrainBuffer();
  const std::uint64_t rate = BufferDrainPerMs();
  if (write_timing_percent > 0 && rate > 0 && buffer_fill + bytes > kBufferSize) {
    // Rounded up to whole milliseconds so that enough room is free after the sleep. With 2,000,000
    // bytes waiting and 200,000 arriving, 102,848 must leave the 2,097,152-byte buffer, which
    // takes 13 ms at 8467 bytes per millisecond.
    const std::uint64_t room_needed = buffer_fill + bytes - kBufferSize;
    TheClock().SleepMs(static_cast<std::uint32_t>((room_needed + rate - 1) / rate));
    DrainBuffer();
  }
  // With write timing off nothing waits, and a single write can exceed the whole buffer, so the
  // level is capped at its size.
  buffer_fill = std::min<std::uint64_t>(kBufferSize, buffer_fill + bytes);
}
