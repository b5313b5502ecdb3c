// Session import, the session start of a burn and file extraction: the
// recorder reads back what earlier sessions put on the disc.
//
// Everything here reads a disc that may be damaged or made by anyone, so
// every length is checked against its record, its sector and its volume,
// directories are read once each (a loop of extents cannot recurse), and
// whatever is passed over is said in ImportSkipped() and on the debug
// line; with ImportWhole it makes the tree no tree.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <optional>
#include <set>

#include "platform/core/Exceptions.h"
#include "recorder/xrCDBC.h"
#include "recorder/xrDriveWait.h"

namespace {

constexpr int kDirSector = 2048;
// Deeper than any file system a person makes; a crafted disc stops here.
constexpr int kMaxImportDepth = 64;
// Sectors one READ(10) of an extraction takes.
constexpr int kExtractSectors = 31;
// Descriptors a session's set may hold before its terminator: a primary,
// a Joliet one, a boot record and a few more go in well under this.
constexpr std::uint32_t kMaxDescriptors = 32;

std::uint32_t Le32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

void AppendUtf8(std::string& out, std::uint32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// UCS-2 / UTF-16 big-endian to UTF-8; a lone surrogate becomes U+FFFD.
std::string FromUtf16Be(const std::uint8_t* p, std::size_t bytes) {
  std::string out;
  for (std::size_t i = 0; i + 1 < bytes; i += 2) {
    std::uint32_t c = (static_cast<std::uint32_t>(p[i]) << 8) | p[i + 1];
    if (c >= 0xD800 && c < 0xDC00 && i + 3 < bytes) {
      const std::uint32_t low = (static_cast<std::uint32_t>(p[i + 2]) << 8) | p[i + 3];
      if (low >= 0xDC00 && low < 0xE000) {
        c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
        i += 2;
      } else {
        c = 0xFFFD;
      }
    } else if (c >= 0xD800 && c < 0xE000) {
      c = 0xFFFD;
    }
    AppendUtf8(out, c);
  }
  return out;
}

// A file identifier without its version (";1"); a folder's is left alone.
std::string WithoutVersion(std::string name) {
  const auto semi = name.rfind(';');
  if (semi != std::string::npos &&
      std::all_of(name.begin() + static_cast<std::ptrdiff_t>(semi) + 1, name.end(),
                  [](char c) { return c >= '0' && c <= '9'; })) {
    name.erase(semi);
  }
  return name;
}

// The seven-byte recording date, with its offset from GMT in quarter hours.
bool RecordTime(const std::uint8_t* d, Clock::TimePoint& out) {
  std::tm tm{};
  tm.tm_year = d[0];
  tm.tm_mon = d[1] - 1;
  tm.tm_mday = d[2];
  tm.tm_hour = d[3];
  tm.tm_min = d[4];
  tm.tm_sec = d[5];
  if (d[1] < 1 || d[1] > 12 || d[2] < 1 || d[2] > 31 || d[3] > 23 || d[4] > 59 || d[5] > 59) return false;
  const int offset = static_cast<std::int8_t>(d[6]);
  if (offset < -48 || offset > 52) return false;
  const std::time_t t = ::timegm(&tm) - static_cast<std::time_t>(offset) * 15 * 60;
  out = Clock::TimePoint(std::chrono::seconds(t));
  return true;
}

}  // namespace

void TQCDBurner::ImportSkip(const std::string& what) {
  import_skipped_.push_back(what);
  Debug(">>> IMPORT SKIPPED " + what, 4);
}

void TQCDBurner::TakeOutAllBut(TDEntry* dir, const std::set<const TFEntry*>& kept) {
  for (TFEntry* e = dir->FirstChild; e;) {
    TFEntry* next = e->Next;
    if (!kept.count(e)) tables_.RemoveEntry(dir, e);
    e = next;
  }
}

void TQCDBurner::ImportUnreadable(const std::string& what) {
  if (import_problem_.empty()) import_problem_ = what;
}

void TQCDBurner::ImportPassOver(const std::string& what) {
  ImportSkip(what);
  if (ImportWhole) ImportUnreadable(what);
}

bool TQCDBurner::ReadDiscSector(std::uint32_t lba, std::uint8_t* buffer) {
  return Read10(lba, 1, buffer, kDirSector);
}

namespace {

// A folder of the compilation as a person names it on the disc.
std::string DiscFolderName(const TDEntry* dir) {
  if (!dir->Entry()) return "the root folder";
  std::string path = dir->Path;
  std::replace(path.begin(), path.end(), '\\', '/');
  return "the folder " + path;
}

// The drive's answer to the last command, for the words of a read that failed.
std::string AnswerOf(TSCSIDevice& device) {
  if (device.TargetBusy()) return "BUSY";
  return device.LastError().empty() ? std::string("NO ANSWER") : device.LastError();
}

// ILLEGAL REQUEST, LOGICAL BLOCK ADDRESS OUT OF RANGE: nothing is recorded
// at the sector just asked for.
bool NothingRecordedThere(TSCSIDevice& device) {
  return !device.TargetBusy() && (device.LastSense()[2] & 0x0F) == 0x05 && device.LastSense()[12] == 0x21;
}

}  // namespace

bool TQCDBurner::ImportSession(int SessionNo, TDEntry* TargetDir) {
  if (!TargetDir) TargetDir = RootDir();
  import_skipped_.clear();
  import_visited_.clear();
  import_problem_.clear();
  import_stopped_ = false;
  import_foreign_session_ = 0;
  imported_label_.clear();
  imported_session_ = imported_files_ = imported_folders_ = 0;
  // What was there before: a tree that does not read whole is taken out
  // again, and only what this import brought.
  std::set<const TFEntry*> there_before;
  for (const TFEntry* e = TargetDir->FirstChild; e; e = e->Next) there_before.insert(e);
  const auto unread = [&](const std::string& what) {
    import_problem_ = what;
    Debug(">>> IMPORT STOPPED: " + what, 4);
    TakeOutAllBut(TargetDir, there_before);
    imported_files_ = imported_folders_ = 0;
    return false;
  };

  // The disc's sessions as the drive tells them, asked once: a drive that
  // does not answer tells nothing of them. The disc information and the
  // track information pass through the drive's buffers: no other thread's
  // command comes between the import's.
  const auto hold = HoldDrive();
  if (!ReadDiscInfoBlock()) return unread("the drive did not say what the disc holds: " + AnswerOf(*this));
  const int count = SessionsInDiscInfo(DiscInfoBlock.data());
  const std::uint8_t status = DiscInfoBlock[2] & 0x03;
  const std::uint8_t last_state = (DiscInfoBlock[2] >> 2) & 0x03;
  const bool ends_unfinished = status == 1 && (last_state == 1 || last_state == 2);
  if (count <= 0) return false;
  const bool last = SessionNo < 0 || SessionNo > count;
  if (last) SessionNo = count;
  if (SessionNo == 0) return false;
  // A session never closed holds what a stopped burn left: its tree may
  // name a file whose data was never written. Asked for the last session,
  // the last complete one is what the disc holds.
  if (SessionNo == count && ends_unfinished && (DiscInfoBlock[4] | (DiscInfoBlock[9] << 8)) == count) {
    ImportSkip("session " + std::to_string(SessionNo) +
               " was never closed (a burn that stopped half way): the one before it is read");
    if (!last || --SessionNo == 0) return false;
  }
  Debug(">>> IMPORTING SESSION # " + std::to_string(SessionNo), 1);
  const std::string session = "session " + std::to_string(SessionNo);
  if (!ReadTrackInformation(static_cast<std::uint32_t>(SessionNo))) {
    Debug(">>> ERROR IMPORTING SESSION # " + std::to_string(SessionNo), 4);
    return unread("the drive did not say where " + session + " starts: " + AnswerOf(*this));
  }
  const std::uint32_t start = TrackInfo.TrackStart;
  // The descriptor set is read up to its terminator, and only a set read
  // so much tells the tree: a descriptor that did not read may be the
  // Joliet one, whose names the plain tree lacks, or the primary one.
  std::vector<std::uint8_t> sector(kDirSector);
  struct Volume {
    std::array<std::uint8_t, 34> root{};
    std::int64_t end = 0;  // its volume space size
  };
  std::optional<Volume> primary, joliet_volume;
  std::string label;
  const std::uint32_t first = start + 16;
  bool terminated = false;
  for (std::uint32_t lba = first; lba < first + kMaxDescriptors && !terminated; ++lba) {
    const std::string at = "the volume descriptor of " + session + " at sector " + std::to_string(lba);
    if (!ReadDiscSector(lba, sector.data())) {
      const std::string answer = AnswerOf(*this);
      if (!NothingRecordedThere(*this)) return unread(at + " did not read: " + answer);
      // A session with nothing at all recorded where its volume would be
      // (a formatted disc never written) holds no tree to read; one
      // sector of it said to be empty amid recorded ones is a set that
      // ended early.
      bool blank = lba == first;
      for (std::uint32_t next = first + 1; blank && next < first + 16; ++next)
        blank = !ReadDiscSector(next, sector.data()) && NothingRecordedThere(*this);
      if (blank) {
        Debug(">>> ERROR IMPORTING SESSION " + std::to_string(SessionNo) + " (ISO IMAGE NOT FOUND)", 4);
        return false;
      }
      return unread(at +
                    " did not read: the drive says nothing is recorded there, so the descriptors end "
                    "before their terminator (" +
                    answer + ")");
    }
    if (std::memcmp(sector.data() + 1, "CD001", 5) != 0) {
      if (lba == first) {
        Debug(">>> ERROR IMPORTING SESSION " + std::to_string(SessionNo) + " (ISO IMAGE NOT FOUND)", 4);
        // Zeros: a session never written to, as a formatted disc reads.
        if (std::all_of(sector.begin(), sector.end(), [](std::uint8_t b) { return b == 0; })) return false;
        import_foreign_session_ = SessionNo;
        return unread(session + " is of another file system (it holds no ISO 9660 volume)");
      }
      return unread("the volume descriptors of " + session + " end at sector " + std::to_string(lba) +
                    " without their terminator");
    }
    const std::uint8_t type = sector[0];
    if (type == 255) {
      terminated = true;
      continue;
    }
    Volume volume;
    std::memcpy(volume.root.data(), sector.data() + 156, volume.root.size());
    volume.end = Le32(sector.data() + 80);
    const bool is_joliet = type == 2 && sector[88] == '%' && sector[89] == '/' &&
                           (sector[90] == '@' || sector[90] == 'C' || sector[90] == 'E');
    if (is_joliet && !joliet_volume) joliet_volume = volume;
    if (type == 1 && !primary) {
      primary = volume;
      label.assign(reinterpret_cast<const char*>(sector.data() + 40), 32);
      while (!label.empty() && (label.back() == ' ' || label.back() == '\0')) label.pop_back();
    }
  }
  if (!terminated)
    return unread("the volume descriptors of " + session + " have no terminator in their first " +
                  std::to_string(kMaxDescriptors) + " sectors");
  // Joliet first, the plain ISO tree when the disc has no Joliet.
  const bool joliet = joliet_volume.has_value();
  const auto& volume = joliet ? joliet_volume : primary;
  if (!volume) {
    Debug(">>> ERROR IMPORTING SESSION " + std::to_string(SessionNo) + " (ISO IMAGE NOT FOUND)", 4);
    import_foreign_session_ = SessionNo;
    return unread(session + " is of another file system (it holds no ISO 9660 volume)");
  }
  const std::int64_t extent = Le32(volume->root.data() + 2);
  const std::int64_t size = Le32(volume->root.data() + 10);
  if (extent <= 0 || size <= 0) return unread("the root folder of " + session + " has no place on the disc");
  import_session_words_ = " of " + session;
  // Some writers count the volume's size from the disc's start, some from
  // the session's: its folders lie before the larger of the two ends.
  import_volume_end_ = volume->end > 0 ? start + volume->end : 0;
  ImportDirectory(extent, size, TargetDir, joliet, 0);
  import_session_words_.clear();
  import_volume_end_ = 0;
  if (!import_problem_.empty()) return unread(import_problem_);
  imported_session_ = SessionNo;
  imported_label_ = label;
  return true;
}

TDriveWaitResult TQCDBurner::ImportSessionWhenReady(int SessionNo, TDEntry* TargetDir,
                                                    const std::function<bool()>& stop) {
  if (!TargetDir) TargetDir = RootDir();
  std::set<const TFEntry*> there_before;
  for (const TFEntry* e = TargetDir->FirstChild; e; e = e->Next) there_before.insert(e);
  const TDriveWaitResult result = LookWhenReady(
      [&] {
        // Each try starts from what the target held before the first.
        TakeOutAllBut(TargetDir, there_before);
        // A disc with no session to read is an answer too.
        return ImportSession(SessionNo, TargetDir) || import_problem_.empty();
      },
      stop);
  if (import_stopped_) {
    TakeOutAllBut(TargetDir, there_before);
    imported_session_ = imported_files_ = imported_folders_ = 0;
    return TDriveWaitResult::Stopped;
  }
  if (result != TDriveWaitResult::Done) {
    // What a look the wait gave up on had read is no tree either.
    if (import_problem_.empty()) ImportUnreadable("the drive did not become ready: " + AnswerOf(*this));
    TakeOutAllBut(TargetDir, there_before);
    imported_session_ = imported_files_ = imported_folders_ = 0;
  }
  return result;
}

bool TQCDBurner::ImportJolietDirectory(std::int64_t Extent, std::int64_t Size, TDEntry* Target) {
  import_problem_.clear();
  return ImportDirectory(Extent, Size, Target ? Target : RootDir(), true, 0);
}

bool TQCDBurner::ImportIsoDirectory(std::int64_t Extent, std::int64_t Size, TDEntry* Target) {
  import_problem_.clear();
  return ImportDirectory(Extent, Size, Target ? Target : RootDir(), false, 0);
}

bool TQCDBurner::ImportDirectory(std::int64_t extent, std::int64_t size, TDEntry* target, bool joliet,
                                 int depth) {
  // Said as a person names the folder: "the root folder of session 1".
  const std::string where = DiscFolderName(target) + import_session_words_;
  const auto in_here = [&](const std::string& name) { return "\"" + name + "\" in " + where; };
  if (!import_problem_.empty()) return false;
  if (extent <= 0 || size <= 0) {
    ImportPassOver(where + " has no place on the disc");
    return false;
  }
  // A folder lies within its volume: a record that says otherwise would
  // have the import read on for as long as the disc is.
  if (import_volume_end_ > 0 && extent + iso::Sectors(size) > import_volume_end_) {
    ImportPassOver(where + " is said to take " + std::to_string(size) + " bytes from sector " +
                   std::to_string(extent) + ", beyond the end of its volume (sector " +
                   std::to_string(import_volume_end_) + ")");
    return false;
  }
  if (!import_visited_.insert(extent).second) {
    ImportPassOver(where + " is reached twice: its record leads back to a folder read before (sector " +
                   std::to_string(extent) + ")");
    return false;
  }
  if (depth > kMaxImportDepth) {
    ImportPassOver(where + " lies deeper than " + std::to_string(kMaxImportDepth) + " folders");
    return false;
  }

  // A file of several extents: the records follow each other, all but the
  // last with the multi-extent flag; joined when they lie back to back.
  struct Pending {
    std::string name;
    std::int64_t start = 0, size = 0, next = 0;
    Clock::TimePoint time{};
    int attr = 0;
    bool broken = false;
  } pending;
  bool open = false;
  bool handled = false;

  const auto finish_file = [&] {
    if (!open) return;
    open = false;
    if (pending.broken) {
      ImportPassOver("the file " + in_here(pending.name) + " is in pieces that do not lie back to back");
      return;
    }
    if (pending.size > 0 && pending.start <= 0) {
      ImportPassOver("the file " + in_here(pending.name) + " has no place on the disc");
      return;
    }
    TFileInfo info;
    info.Name = pending.name;
    info.Size = pending.size;
    info.Attr = pending.attr;
    info.Time = pending.time;
    // Empty files keep address 0: they take no space and need no data.
    const std::int64_t address = pending.size > 0 ? pending.start : 0;
    const TFEntry* before = Compilation().FindChild(target, pending.name);
    if (AddFileEntry(target, info, std::string(), address, false)) {
      ++imported_files_;
    } else if (!before) {
      ImportPassOver("the file " + in_here(pending.name) + " could not be added");
    }
    handled = true;
  };

  std::vector<std::uint8_t> sector(kDirSector);
  const std::int64_t sectors = iso::Sectors(size);
  for (std::int64_t s = 0; s < sectors; ++s) {
    if (!import_problem_.empty()) return false;
    if (KeepImporting && !KeepImporting()) {
      import_stopped_ = true;
      ImportUnreadable("the reading of " + where + " was stopped");
      return false;
    }
    if (!ReadDiscSector(static_cast<std::uint32_t>(extent + s), sector.data())) {
      // A folder read in part would lose the files of the rest.
      ImportUnreadable(DiscFolderName(target) + import_session_words_ + " (sector " + std::to_string(extent + s) +
                       ") did not read: " + AnswerOf(*this));
      return false;
    }
    const std::int64_t limit = std::min<std::int64_t>(kDirSector, size - s * kDirSector);
    std::int64_t pos = 0;
    while (pos + 33 < limit) {
      const std::uint8_t* r = sector.data() + pos;
      const int len = r[0];
      // Records never cross a sector: a zero length means the rest is padding.
      if (len == 0) break;
      const int id_len = r[32];
      if (len < 34 || pos + len > limit || 33 + id_len > len) {
        ImportPassOver("a damaged directory record in " + where + " (sector " + std::to_string(extent + s) +
                       ")");
        break;
      }
      pos += len;  // system-use data after the identifier is passed over with it
      if (id_len == 1 && (r[33] == 0 || r[33] == 1)) continue;  // "." and ".."
      const std::uint8_t flags = r[25];
      std::string name;
      if (joliet) {
        name = FromUtf16Be(r + 33, static_cast<std::size_t>(id_len & ~1));
      } else {
        name.assign(reinterpret_cast<const char*>(r + 33), static_cast<std::size_t>(id_len));
      }
      const bool is_dir = (flags & 0x02) != 0;
      if (!is_dir) {
        name = WithoutVersion(name);
        // ISO 9660 wants the dot even when a name has no extension.
        if (!joliet && name.size() > 1 && name.back() == '.') name.pop_back();
      }
      if (name.empty() || name == "." || name == ".." || name.find_first_of("\\/") != std::string::npos ||
          std::any_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; })) {
        ImportPassOver("a record with a name no folder can hold in " + where);
        continue;
      }
      Clock::TimePoint time{};
      if (!RecordTime(r + 18, time))
        ImportSkip("the date of " + in_here(name) + " is no date: taken as 1970");
      const std::int64_t rec_extent = Le32(r + 2);
      const std::int64_t rec_size = Le32(r + 10);

      if (is_dir) {
        finish_file();
        TDEntry* dir = AddDirEntry(target, name, iso::IsoDirName(name), (flags & 0x01) ? kAttrHidden : 0, time);
        if (!dir) {
          ImportPassOver("the folder " + in_here(name) + " could not be added");
          continue;
        }
        handled = true;
        ++imported_folders_;
        ImportDirectory(rec_extent, rec_size, dir, joliet, depth + 1);
        if (!import_problem_.empty()) return false;
        continue;
      }
      if (open && pending.name == name) {
        if (rec_extent != pending.next) pending.broken = true;
        pending.size += rec_size;
        pending.next = rec_extent + iso::Sectors(rec_size);
      } else {
        finish_file();
        pending = Pending{};
        pending.name = name;
        pending.start = rec_extent;
        pending.size = rec_size;
        pending.next = rec_extent + iso::Sectors(rec_size);
        pending.time = time;
        pending.attr = (flags & 0x01) ? kAttrHidden : 0;
        open = true;
      }
      if (!(flags & 0x80)) finish_file();
      if (!import_problem_.empty()) return false;
    }
  }
  finish_file();
  return handled;
}

std::uint32_t TQCDBurner::FindLastVolumeDescriptor() { return VolumeEndOnDisc().value_or(0); }

std::optional<std::uint32_t> TQCDBurner::VolumeEndOnDisc() {
  std::vector<std::uint8_t> sector(kDirSector);
  std::string unanswered;
  for (std::uint32_t lba = 32; lba >= 16; --lba) {
    if (!ReadDiscSector(lba, sector.data())) {
      // ILLEGAL REQUEST: the drive says nothing is recorded there (an
      // unformatted disc). Anything else leaves the sector unknown.
      if ((LastSense()[2] & 0x0F) != 0x05 && unanswered.empty())
        unanswered = LastError().empty() ? "NO ANSWER" : LastError();
      continue;
    }
    if (std::memcmp(sector.data() + 1, "CD001", 5) != 0) continue;
    if (sector[0] != 1 && sector[0] != 2) continue;
    return Le32(sector.data() + 80);
  }
  if (unanswered.empty()) return 0u;
  LastError() = unanswered;
  return std::nullopt;
}

int TQCDBurner::UnfinishedSessionOrUnknown() {
  if (ReadDiscInfoWhenReady() != TDriveWaitResult::Done) return -1;
  const std::uint8_t status = DiscInfoBlock[2] & 0x03;
  const std::uint8_t last_state = (DiscInfoBlock[2] >> 2) & 0x03;
  // An appendable disc whose last session is incomplete (written to and
  // not closed) or damaged; an empty last session is where the next begins.
  if (status != 1 || (last_state != 1 && last_state != 2)) return 0;
  return DiscInfoBlock[4] | (DiscInfoBlock[9] << 8);
}

bool TQCDBurner::CloseUnfinishedSession() {
  const int session = UnfinishedSessionOrUnknown();
  if (session <= 0) return session == 0;
  close_started_ = true;
  const unsigned first = DiscInfoBlock[5] | (DiscInfoBlock[10] << 8);
  const unsigned last = DiscInfoBlock[6] | (DiscInfoBlock[11] << 8);
  Debug(">>> CLOSING SESSION # " + std::to_string(session) + ", LEFT UNFINISHED BY A BURN THAT STOPPED", 1);
  const TDiscType type = GetDiscType();
  DrvLib().CurrentDiscType = type;
  // Closed with room for the next session, whatever this burn will do.
  const bool finalize = FinalizeDisc();
  SetFinalizeDisc(false);
  SetWriteParameters(false, UnderrunProtection(), true, type);
  SetFinalizeDisc(finalize);
  for (unsigned track = std::max(first, 1u); track <= last; ++track) {
    if (!ReadTrackInformation(track)) continue;
    const bool reserved = (TrackInfo.raw[6] & 0x80) != 0;
    const bool blank = (TrackInfo.raw[6] & 0x40) != 0;
    const bool writable = (TrackInfo.raw[7] & 0x01) != 0;
    // A written track left open, and a reservation (which the drive pads),
    // are closed; the empty track after them is no track yet.
    if (!writable || (blank && !reserved)) continue;
    if (!CloseTrackSessionEx(true, 1, 0, static_cast<std::uint8_t>(track >> 8), static_cast<std::uint8_t>(track)) ||
        !WaitWhileNotReady(1000)) {
      return false;
    }
  }
  if (!CloseTrackSessionEx(true, 2, 0, 0, 0) || !WaitWhileNotReady(1000)) return false;
  // Closed only when the drive says so.
  const int left = UnfinishedSessionOrUnknown();
  if (left == 0) return true;
  if (left > 0) LastError() = "THE DRIVE LEFT THE SESSION OPEN";
  return false;
}

bool TQCDBurner::GetSessionStart() {
  layout_options_.SessionStart = 0;
  ReadyOrWait(10000, 500);
  const TDiscType type = GetDiscType();
  DrvLib().CurrentDiscType = type;
  const bool finalize = FinalizeDisc();
  SetFinalizeDisc(true);
  SetWriteParameters(burn_test_write_, UnderrunProtection(), true, type);
  SetFinalizeDisc(finalize);
  ReadyOrWait(10000, 500);
  // Overwritable media have one growing volume: the next session starts
  // where the last volume descriptor says the volume ends.
  if (IsOverwritable(type)) {
    // On a whole 32-sector block: restricted overwrite takes nothing else,
    // and the blocks after it go out whole.
    // A volume the drive could not read may be there all the same: a
    // session put at 0 would go over it.
    const std::optional<std::uint32_t> end = VolumeEndOnDisc();
    if (!end) return false;
    layout_options_.SessionStart = (std::int64_t{*end} + 31) / 32 * 32;
    return true;
  }
  // A sequential DVD-RW still sequential here holds sessions (a blank one
  // is formatted to restricted overwrite first): it is appended to at the
  // next track like any write-once disc.
  // Counted from an answer of the drive once ready: a drive not ready yet
  // would count none, and the session would go over the first one.
  if (ReadDiscInfoWhenReady() != TDriveWaitResult::Done) return false;
  // A closed disc has no next session: the free space check says so.
  if ((DiscInfoBlock[2] & 0x03) == 2) return true;
  const int sessions = SessionsInDiscInfo(DiscInfoBlock.data());
  if (!ReadTrackInformation(static_cast<std::uint32_t>(sessions + 1))) return false;
  if ((TrackInfo.raw[7] & 0x01) == 0) {
    LastError() = "NO NEXT WRITABLE ADDRESS GIVEN FOR TRACK " + std::to_string(sessions + 1);
    return false;
  }
  layout_options_.SessionStart = TrackInfo.NextWritable;
  return true;
}

std::string SafeFileName(const std::string& name) {
  std::string out;
  for (const char c : name) {
    const auto u = static_cast<unsigned char>(c);
    out += (u < 0x20 || u == 0x7F || c == '/' || c == '\\') ? '_' : c;
  }
  if (out.empty() || out == "." || out == "..") out = "_" + out;
  return out;
}

bool TQCDBurner::ExtractFile(TFEntry* Entry, const std::string& FileName, bool Overwrite) {
  extract_problem_.clear();
  const auto fail = [this](const std::string& problem) {
    extract_problem_ = problem;
    Debug(">>> " + problem, 4);
    return false;
  };
  if (!Entry) return fail("NO FILE TO EXTRACT");
  if (Entry->IsDirectory()) return fail("CAN'T EXTRACT FOLDER " + Entry->LongName + ": ONLY FILES ARE EXTRACTED");
  // Only an imported entry's address is a place on the disc; a host file's
  // is where the next session would put it.
  if (!Entry->Imported)
    return fail("CAN'T EXTRACT FILE " + Entry->LongName + ": IT IS NOT ON THE DISC BUT ADDED FROM \"" +
                Entry->SourcePath + "\"");
  std::string target = FileName;
  struct stat st;
  if (!target.empty() && (target.back() == '/' || (::stat(target.c_str(), &st) == 0 && S_ISDIR(st.st_mode)))) {
    if (target.back() != '/') target += '/';
    target += SafeFileName(Entry->LongName);
  }
  Debug(">>> EXTRACTING FILE " + Entry->LongName + " TO " + target, 1);
  if (!Overwrite && ::lstat(target.c_str(), &st) == 0) return fail("FILE EXISTS: " + target);
  const std::string temp = target + ".part";
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0) return fail("CAN'T CREATE FILE \"" + target + "\" [" + SysErrorMessage(errno) + "]");
  std::vector<std::uint8_t> buffer(65536);
  std::int64_t left = Entry->IsoSize;
  std::int64_t lba = Entry->IsoAddress;
  std::string error;
  while (left > 0 && error.empty()) {
    const std::int64_t bytes = std::min<std::int64_t>(left, kExtractSectors * kSectorSize);
    const auto count = static_cast<std::uint16_t>(iso::Sectors(bytes));
    if (!Read10(static_cast<std::uint32_t>(lba), count, buffer.data(), count * static_cast<std::uint32_t>(kSectorSize))) {
      error = "CAN'T READ SECTOR " + std::to_string(lba) + " [" + LastError() + "]";
      break;
    }
    const std::uint8_t* p = buffer.data();
    std::size_t n = static_cast<std::size_t>(bytes);
    while (n > 0) {
      const ssize_t w = ::write(fd, p, n);
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) {
        error = "CAN'T WRITE FILE \"" + target + "\" [" + SysErrorMessage(w < 0 ? errno : ENOSPC) + "]";
        break;
      }
      p += w;
      n -= static_cast<std::size_t>(w);
    }
    left -= bytes;
    lba += count;
  }
  if (error.empty()) {
    const auto secs = std::chrono::duration_cast<std::chrono::seconds>(Entry->DateTime.time_since_epoch()).count();
    const struct timespec times[2] = {{secs, 0}, {secs, 0}};
    ::futimens(fd, times);
  }
  if (::close(fd) != 0 && error.empty()) error = "CAN'T WRITE FILE \"" + target + "\" [" + SysErrorMessage(errno) + "]";
  if (error.empty()) {
    // Without Overwrite the name is taken only if it is still free.
    const int r = Overwrite ? ::rename(temp.c_str(), target.c_str()) : ::link(temp.c_str(), target.c_str());
    if (r != 0) error = "CAN'T CREATE FILE \"" + target + "\" [" + SysErrorMessage(errno) + "]";
  }
  ::unlink(temp.c_str());
  if (!error.empty()) return fail(error);
  return true;
}
