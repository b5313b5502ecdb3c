// Session import, the session start of a burn and file extraction: the
// recorder reads back what earlier sessions put on the disc.
//
// Everything here reads a disc that may be damaged or made by anyone, so
// every length is checked against its record and its sector, directories
// are read once each (a loop of extents cannot recurse), and whatever is
// passed over is said in ImportSkipped() and on the debug line.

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

}  // namespace

bool TQCDBurner::ImportSession(int SessionNo, TDEntry* TargetDir) {
  if (!TargetDir) TargetDir = RootDir();
  import_skipped_.clear();
  import_visited_.clear();
  import_problem_.clear();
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
    ImportSkip("session # " + std::to_string(SessionNo) + ": never closed (a burn that stopped half way)");
    if (!last || --SessionNo == 0) return false;
  }
  Debug(">>> IMPORTING SESSION # " + std::to_string(SessionNo), 1);
  const std::string session = "session " + std::to_string(SessionNo);
  if (!ReadTrackInformation(static_cast<std::uint32_t>(SessionNo))) {
    Debug(">>> ERROR IMPORTING SESSION # " + std::to_string(SessionNo), 4);
    return unread("the drive did not say where " + session + " starts: " + AnswerOf(*this));
  }
  const std::uint32_t start = TrackInfo.TrackStart;
  // Every descriptor up to the set's end is read: a descriptor that did
  // not read may be the Joliet one, whose names the plain tree lacks.
  std::vector<std::uint8_t> sector(kDirSector);
  std::optional<std::array<std::uint8_t, 34>> primary_root, joliet_root;
  for (std::uint32_t lba = start + 16; lba <= start + 36; ++lba) {
    if (!ReadDiscSector(lba, sector.data())) {
      // ILLEGAL REQUEST: nothing is recorded there, so the set ended.
      if ((LastSense()[2] & 0x0F) == 0x05 && !TargetBusy()) break;
      return unread("the volume descriptor of " + session + " at sector " + std::to_string(lba) +
                    " did not read: " + AnswerOf(*this));
    }
    if (std::memcmp(sector.data() + 1, "CD001", 5) != 0) continue;
    const std::uint8_t type = sector[0];
    if (type == 255) break;
    std::array<std::uint8_t, 34> root{};
    std::memcpy(root.data(), sector.data() + 156, root.size());
    const bool is_joliet = type == 2 && sector[88] == '%' && sector[89] == '/' &&
                           (sector[90] == '@' || sector[90] == 'C' || sector[90] == 'E');
    if (is_joliet && !joliet_root) joliet_root = root;
    if (type == 1 && !primary_root) primary_root = root;
  }
  // Joliet first, the plain ISO tree when the disc has no Joliet.
  const bool joliet = joliet_root.has_value();
  const auto& root = joliet ? joliet_root : primary_root;
  // A session of another file system holds nothing this program can
  // carry on: there is no tree to read, which is no failure to read one.
  if (!root) {
    Debug(">>> ERROR IMPORTING SESSION " + std::to_string(SessionNo) + " (ISO IMAGE NOT FOUND)", 4);
    ImportSkip(session + ": no ISO 9660 volume");
    return false;
  }
  const std::int64_t extent = Le32(root->data() + 2);
  const std::int64_t size = Le32(root->data() + 10);
  if (extent <= 0 || size <= 0) return unread("the root folder of " + session + " has no place on the disc");
  import_session_words_ = " of " + session;
  ImportDirectory(extent, size, TargetDir, joliet, 0);
  import_session_words_.clear();
  if (!import_problem_.empty()) return unread(import_problem_);
  imported_session_ = SessionNo;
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
  const std::string where = target->Path;
  if (!import_problem_.empty()) return false;
  if (extent <= 0 || size <= 0) {
    ImportSkip("EMPTY DIRECTORY EXTENT IN " + where);
    return false;
  }
  if (!import_visited_.insert(extent).second) {
    ImportSkip("DIRECTORY EXTENT " + std::to_string(extent) + " REACHED TWICE IN " + where);
    return false;
  }
  if (depth > kMaxImportDepth) {
    ImportSkip("FOLDERS NESTED TOO DEEP IN " + where);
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
      ImportSkip("FILE IN PIECES NOT BACK TO BACK " + where + "\\" + pending.name);
      return;
    }
    if (pending.size > 0 && pending.start <= 0) {
      ImportSkip("FILE WITHOUT DATA ADDRESS " + where + "\\" + pending.name);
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
      ImportSkip("FILE NOT ADDED " + where + "\\" + pending.name);
    }
    handled = true;
  };

  std::vector<std::uint8_t> sector(kDirSector);
  const std::int64_t sectors = iso::Sectors(size);
  for (std::int64_t s = 0; s < sectors; ++s) {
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
        ImportSkip("DAMAGED DIRECTORY RECORD IN " + where);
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
        ImportSkip("INVALID NAME IN " + where);
        continue;
      }
      Clock::TimePoint time{};
      if (!RecordTime(r + 18, time)) ImportSkip("INVALID DATE OF " + where + "\\" + name + " (TAKEN AS 1970)");
      const std::int64_t rec_extent = Le32(r + 2);
      const std::int64_t rec_size = Le32(r + 10);

      if (is_dir) {
        finish_file();
        TDEntry* dir = AddDirEntry(target, name, iso::IsoDirName(name), (flags & 0x01) ? kAttrHidden : 0, time);
        if (!dir) {
          ImportSkip("FOLDER NOT ADDED " + where + "\\" + name);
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
