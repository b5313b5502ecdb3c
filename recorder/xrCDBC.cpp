#include "recorder/xrCDBC.h"
#include "recorder/xrDriveWait.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <deque>

#include "platform/core/AtomicFile.h"
#include "platform/core/DirEnum.h"
#include "platform/core/Dispatcher.h"
#include "platform/core/Exceptions.h"
#include "platform/core/FileUtils.h"
#include "platform/core/Formats.h"

namespace {

// How much an image build reads ahead of its write thread (see CreateImageFile).
constexpr int kImageQueueBytes = 1 << 20;

Clock::TimePoint FileTime(const struct stat& st) {
  return Clock::TimePoint(std::chrono::duration_cast<Clock::TimePoint::duration>(
      std::chrono::seconds(st.st_mtim.tv_sec) + std::chrono::nanoseconds(st.st_mtim.tv_nsec)));
}

std::string BaseName(const std::string& path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

TFileInfo InfoOf(const std::string& path, const struct stat& st) {
  TFileInfo info;
  info.Name = BaseName(path);
  info.Size = S_ISREG(st.st_mode) ? static_cast<std::int64_t>(st.st_size) : 0;
  info.Attr = AttributesOf(path, info.Name, st);
  info.Time = FileTime(st);
  return info;
}

// What a walk makes of a host name: what ExamineHostEntry finds, except
// that a file the program may not read is unreadable here. The burn would
// fail on it when its turn came; the user hears of it before.
std::optional<HostEntry> ExamineSource(const std::string& path) {
  std::optional<HostEntry> entry = ExamineHostEntry(path);
  if (entry && entry->kind == HostEntry::Kind::File &&
      ::faccessat(AT_FDCWD, path.c_str(), R_OK, AT_EACCESS) != 0) {
    entry->kind = HostEntry::Kind::Skipped;
    entry->reason = SkipReason::Unreadable;
    entry->error = errno;
  }
  return entry;
}

// Why a folder add leaves out `path`: `reason` for what ExamineSource found
// there, or Loop for a folder the path guard refused.
std::string LeftOutReason(SkipReason reason, const HostEntry& entry, const std::string& path) {
  switch (reason) {
    case SkipReason::SpecialFile: {
      const mode_t mode = entry.info.st_mode;
      const char* kind = S_ISFIFO(mode) ? "A FIFO" : S_ISSOCK(mode) ? "A SOCKET" : "A DEVICE";
      return std::string("NOT A REGULAR FILE (") + kind + ")";
    }
    case SkipReason::DanglingLink: {
      char target[4096];
      const ssize_t n = ::readlink(path.c_str(), target, sizeof target);
      const std::string to = n > 0 ? ": " + std::string(target, static_cast<std::size_t>(n)) : "";
      // A link to itself, or round a circle of links, leads to no file either.
      if (entry.error == ELOOP) return "LINK LOOP (IT LEADS BACK TO ITSELF" + to + ")";
      return "DANGLING LINK (IT LEADS TO NO FILE" + to + ")";
    }
    case SkipReason::Loop:
      return entry.link ? "LINK CYCLE (IT LEADS BACK INTO A FOLDER ON ITS OWN PATH)"
                        : "FOLDER LOOP (IT IS A FOLDER ON ITS OWN PATH)";
    case SkipReason::Again:
      return entry.link ? "LINK TO A FOLDER THE DISC HOLDS ELSEWHERE (ITS FILES GO ON THE DISC ONCE)"
                        : "FOLDER THE DISC HOLDS ELSEWHERE (IT IS MOUNTED AGAIN HERE; ITS FILES GO ON THE "
                          "DISC ONCE)";
    case SkipReason::Unreadable:
      break;
  }
  // A link is named as one, with what stands in the way where it leads.
  const bool file = S_ISREG(entry.info.st_mode);
  const char* what = entry.link ? (file ? "LINK TO A FILE THAT CAN'T BE READ [" : "CAN'T FOLLOW LINK [")
                                : (file ? "CAN'T READ FILE [" : "CAN'T READ [");
  return what + SysErrorMessage(entry.error) + "]";
}

// Enters a folder found in a walk: one reached through a link brings the
// folders that hold it onto the path.
FolderPathGuard::Step EnterFolder(FolderPathGuard& path, const std::string& folder, const HostEntry& entry) {
  const struct stat& st = entry.info;
  return entry.link ? path.EnterWithHolders(folder, st.st_dev, st.st_ino) : path.Enter(st.st_dev, st.st_ino);
}

// The names in a host folder, sorted so that a compilation comes out the
// same whatever order the file system lists them in. False when the folder
// cannot be read.
bool ListFolder(const std::string& folder, std::vector<std::string>& names, int& error) {
  DIR* d = ::opendir(folder.c_str());
  if (!d) {
    error = errno;
    return false;
  }
  errno = 0;
  while (const dirent* e = ::readdir(d)) {
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
    names.emplace_back(e->d_name);
  }
  error = errno;
  ::closedir(d);
  std::sort(names.begin(), names.end());
  return error == 0;
}

// The bytes GetFolderSize counts in `folder` (ending in "/"), which `path`
// has entered: what AddDir would take of it. Nothing once `count` says stop.
std::optional<std::int64_t> FolderBytes(const std::string& folder, FolderPathGuard& path,
                                        TFolderCount* count) {
  std::vector<std::string> names;
  int error = 0;
  ListFolder(folder, names, error);
  std::int64_t total = 0;
  for (const std::string& name : names) {
    if (count && count->Stop.load(std::memory_order_relaxed)) return std::nullopt;
    const std::string item = folder + name;
    const std::optional<HostEntry> entry = ExamineSource(item);
    if (!entry) continue;
    if (entry->kind == HostEntry::Kind::File) {
      total = AddSaturated(total, entry->info.st_size);
      if (count) {
        count->Files.fetch_add(1, std::memory_order_relaxed);
        count->Bytes.store(AddSaturated(count->Bytes.load(std::memory_order_relaxed), entry->info.st_size),
                           std::memory_order_relaxed);
      }
    } else if (entry->kind == HostEntry::Kind::Folder &&
               EnterFolder(path, item, *entry) == FolderPathGuard::Step::Entered) {
      const std::optional<std::int64_t> below = FolderBytes(item + "/", path, count);
      path.Leave();
      if (!below) return std::nullopt;
      total = AddSaturated(total, *below);
    }
  }
  return total;
}

std::string ToCompilationPath(std::string path) {
  std::replace(path.begin(), path.end(), '/', '\\');
  return path;
}

std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

// A file written through a small ring of buffers by a thread of its own, so
// that reading the sources and writing the image overlap; the buffers are
// small enough to stay in the processor's cache between the two copies.
// The first error sticks.
class ImageOut {
 public:
  explicit ImageOut(OutputFile& file) : file_(file) {
    for (auto& b : buffers_) b = std::make_unique<std::uint8_t[]>(kSize);
    writer_ = std::thread([this] { WriteLoop(); });
  }
  ~ImageOut() {
    {
      std::lock_guard guard(mutex_);
      stop_ = true;
    }
    changed_.notify_all();
    writer_.join();
  }
  std::int64_t Position() const { return position_; }
  bool Failed() const { return failed_; }
  // Room in the current buffer; at least one byte.
  std::uint8_t* Room(std::size_t& room) {
    if (fill_ == kSize) Handoff();
    room = kSize - fill_;
    return buffers_[current_].get() + fill_;
  }
  void Commit(std::size_t n) {
    fill_ += n;
    position_ += static_cast<std::int64_t>(n);
  }
  void Append(const std::uint8_t* p, std::size_t n) {
    while (n > 0) {
      std::size_t room;
      std::uint8_t* to = Room(room);
      const std::size_t piece = std::min(room, n);
      std::memcpy(to, p, piece);
      Commit(piece);
      p += piece;
      n -= piece;
    }
  }
  void Zeros(std::size_t n) {
    while (n > 0) {
      std::size_t room;
      std::uint8_t* to = Room(room);
      const std::size_t piece = std::min(room, n);
      std::memset(to, 0, piece);
      Commit(piece);
      n -= piece;
    }
  }
  // Writes out everything and waits for it; false on an error.
  bool Flush() {
    if (fill_ > 0) Handoff();
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return pending_.empty() && !busy_; });
    return !failed_;
  }

 private:
  static constexpr std::size_t kSize = 256 << 10;
  static constexpr std::size_t kCount = 4;

  void Handoff() {
    std::unique_lock lock(mutex_);
    pending_.push_back({current_, fill_});
    changed_.notify_all();
    current_ = (current_ + 1) % kCount;
    // The next buffer is free once the writer has left it.
    changed_.wait(lock, [&] {
      if (busy_ && writing_ == current_) return false;
      for (const auto& item : pending_) {
        if (item.first == current_) return false;
      }
      return true;
    });
    fill_ = 0;
  }

  void WriteLoop() {
    std::unique_lock lock(mutex_);
    for (;;) {
      changed_.wait(lock, [&] { return stop_ || !pending_.empty(); });
      if (pending_.empty()) return;
      const auto [index, count] = pending_.front();
      pending_.pop_front();
      busy_ = true;
      writing_ = index;
      lock.unlock();
      WriteAll(buffers_[index].get(), count);
      lock.lock();
      busy_ = false;
      changed_.notify_all();
    }
  }

  void WriteAll(const std::uint8_t* p, std::size_t n) {
    if (!failed_ && !file_.Write(p, n)) failed_ = true;
  }

  OutputFile& file_;
  std::array<std::unique_ptr<std::uint8_t[]>, kCount> buffers_;
  std::size_t current_ = 0;
  std::size_t fill_ = 0;
  std::int64_t position_ = 0;
  std::atomic<bool> failed_{false};
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::pair<std::size_t, std::size_t>> pending_;
  bool busy_ = false;
  std::size_t writing_ = 0;
  bool stop_ = false;
  std::thread writer_;
};

std::string WriteErrorText(const std::string& file, const OutputFile& output) {
  return "CAN'T WRITE FILE " + Quoted(file) + " [" + output.Failure() + "]";
}

std::string CreateErrorText(const std::string& file, const OutputFile& output) {
  return "CAN'T CREATE FILE " + Quoted(file) + " [" + output.Failure() + "]";
}

}  // namespace

void PadLeftNumber(int Width, const std::string& Fill, std::string& Result, std::int64_t Value) {
  const std::string digits = std::to_string(Value);
  Result.clear();
  for (int i = static_cast<int>(digits.size()); i < Width; ++i) Result += Fill;
  Result += digits;
}

TQCDBurner::TQCDBurner() : alive_(std::make_shared<TQCDBurner*>(this)) { InitCompilation(65535, 8191); }

TQCDBurner::~TQCDBurner() {
  alive_.reset();
  abort_requested_ = true;
  JoinWriteThread();
  std::lock_guard guard(device_lock_);
  cache_.reset();
}

void TQCDBurner::Debug(const std::string& text, int level) {
  if (level >= 3) ++warnings_;
  DebugMessage(text, static_cast<std::uint8_t>(level));
}

void TQCDBurner::SetCacheSize(int v) {
  if (v < 2097152) v = 2097152;
  cache_size_ = v / 2048 * 2048;
}

bool TQCDBurner::InitCompilation(int MaxFiles, int MaxDirs) {
  std::vector<std::uint8_t>().swap(header_);
  tables_.Init(MaxFiles, MaxDirs);
  layout_ = TLayoutFigures{};
  adding_stopped_ = false;
  left_by_limits_ = TLimitCount{};
  return true;
}

std::string TQCDBurner::FolderLimitText() const {
  // The root is a folder of the table too.
  if (tables_.DirsFull()) return "THE DISC HOLDS AT MOST " + std::to_string(tables_.MaxDirs() - 1) + " FOLDERS";
  return FileLimitText();
}

std::string TQCDBurner::FileLimitText() const {
  return "A COMPILATION HOLDS AT MOST " + std::to_string(tables_.MaxFiles()) + " FILES AND FOLDERS";
}

bool TQCDBurner::CountPastLimit(const std::string& folder, const std::string& mask, bool archive_only,
                                FolderPathGuard& path, TLimitCount& count) {
  std::vector<std::string> names;
  int error = 0;
  ListFolder(folder, names, error);
  const FileMask file_mask(mask);
  for (const std::string& name : names) {
    if (adding_stopped_ || (KeepAdding && !KeepAdding())) {
      adding_stopped_ = true;
      return false;
    }
    const std::string item = folder + name;
    const std::optional<HostEntry> entry = ExamineSource(item);
    if (!entry) continue;
    if (entry->kind == HostEntry::Kind::Folder) {
      if (EnterFolder(path, item, *entry) != FolderPathGuard::Step::Entered) continue;
      ++count.Folders;
      const bool went_on = CountPastLimit(item + "/", mask, archive_only, path, count);
      path.Leave();
      if (!went_on) return false;
    } else if (entry->kind == HostEntry::Kind::File && file_mask.Matches(name) &&
               (!archive_only || (InfoOf(item, entry->info).Attr & kAttrArchive))) {
      ++count.Files;
    }
  }
  return true;
}

bool TQCDBurner::LeaveOutFolderPastLimit(const std::string& source) {
  std::string folder = source;
  if (!folder.empty() && folder.back() == '/') folder.pop_back();
  TLimitCount inside;
  struct stat st;
  if (::stat(folder.c_str(), &st) == 0) {
    FolderPathGuard path;
    path.EnterWithHolders(folder + "/", st.st_dev, st.st_ino);
    if (!CountPastLimit(folder + "/", "*.*", false, path, inside)) return false;
  }
  left_by_limits_.Folders += 1 + inside.Folders;
  left_by_limits_.Files += inside.Files;
  LeaveOut(folder, "LEFT OUT WITH ALL IT HOLDS (" + std::to_string(inside.Folders) + " FOLDERS, " +
                       std::to_string(inside.Files) + " FILES): " + FolderLimitText());
  return true;
}

TDEntry* TQCDBurner::FindDirByPath(const std::string& Path) const {
  if (Path.empty() || Path == "\\") return tables_.Root();
  std::string path = Path;
  if (path.back() == '\\') path.pop_back();
  return tables_.FindDir(path);
}

TDEntry* TQCDBurner::AddDirEntry(TDEntry* parent, const std::string& name, const std::string& short_name,
                                 int attr, Clock::TimePoint time) {
  if (TFEntry* existing = tables_.FindChild(parent, name); existing && existing->IsDirectory()) {
    return existing->Dir;
  }
  const std::string path = (parent == tables_.Root() ? std::string() : parent->Path) + "\\" + name;
  if (const TFEntry* clash = tables_.FindChild(parent, name); clash && !clash->IsDirectory()) {
    Debug("A FILE OF THE SAME NAME EXISTS: " + path, 3);
    return nullptr;
  }
  if (tables_.DirsFull()) {
    Debug(">>> MAXIMUM DIRECTORIES CAN BE " + std::to_string(tables_.MaxDirs()), 3);
    return nullptr;
  }
  if (tables_.FilesFull()) {
    Debug("MAXIMUM FILES CAN BE " + std::to_string(tables_.MaxFiles()), 3);
    return nullptr;
  }
  TDEntry* dir = tables_.AddDirRecord(parent, name, short_name);
  dir->Entry()->Attr = attr | kAttrDirectory;
  dir->Entry()->DateTime = time;
  return dir;
}

TDEntry* TQCDBurner::CreateDir(const std::string& DestPath, const std::string& Name) {
  TDEntry* parent = FindDirByPath(DestPath);
  if (!parent) {
    Debug("INVALID DESTINATION PATH", 4);
    return nullptr;
  }
  std::string name = Name;
  if (!name.empty() && name.front() == '\\') name.erase(0, 1);
  if (!name.empty() && name.back() == '\\') name.pop_back();
  if (name.empty() || name.find('\\') != std::string::npos) {
    Debug("INVALID FOLDER NAME: " + Quoted(Name), 3);
    return nullptr;
  }
  if (!iso::JolietNameFits(name, false)) {
    Debug("NAME TOO LONG: " + Quoted(name), 3);
    return nullptr;
  }
  return AddDirEntry(parent, name, iso::IsoDirName(name), kAttrDirectory, TheClock().Now());
}

TDEntry* TQCDBurner::ForcePath(const std::string& path) {
  if (TDEntry* d = FindDirByPath(path)) return d;
  std::string p = path;
  if (!p.empty() && p.back() == '\\') p.pop_back();
  const auto cut = p.find_last_of('\\');
  const std::string head = cut == std::string::npos ? std::string() : p.substr(0, cut);
  const std::string last = cut == std::string::npos ? p : p.substr(cut + 1);
  TDEntry* parent = head.empty() ? tables_.Root() : ForcePath(head);
  if (!parent || last.empty()) return parent;
  if (!iso::JolietNameFits(last, false)) {
    Debug("NAME TOO LONG: " + Quoted(last), 3);
    return nullptr;
  }
  return AddDirEntry(parent, last, iso::IsoDirName(last), kAttrDirectory, TheClock().Now());
}

namespace {
// The name an entry had on the host: its source's, else its own.
std::string HostNameOf(const TFEntry& entry) {
  if (!entry.SourcePath.empty()) return BaseName(entry.SourcePath);
  if (entry.Dir && !entry.Dir->SourcePath.empty()) return BaseName(entry.Dir->SourcePath);
  return entry.LongName;
}
}  // namespace

bool TQCDBurner::DiscNameTaken(const TDEntry* dir, const std::string& long_name, const std::string& host_name,
                               const std::string& full_path) {
  const std::string disc_name = iso::DiscName(long_name);
  const TFEntry* other = tables_.FindByDiscName(dir, disc_name);
  // The same host name again is the caller's to settle: a folder merges,
  // a file replaces or is refused.
  if (!other || (other->LongName == long_name && HostNameOf(*other) == host_name)) return false;
  const std::string other_path = !other->SourcePath.empty()                       ? other->SourcePath
                                 : other->Dir && !other->Dir->SourcePath.empty() ? other->Dir->SourcePath
                                                                                 : other->LongName;
  LeaveOut(full_path, "ITS NAME ON THE DISC, " + Quoted(disc_name) + ", IS TAKEN BY " + Quoted(other_path));
  return true;
}

void TQCDBurner::ReportDiscName(const std::string& full_path, const std::string& host_name,
                                const std::string& long_name) {
  // Without Joliet every name goes on the disc in its ISO 9660 form.
  if (!joliet_ || !OnNameMapped) return;
  const std::string disc_name = iso::DiscName(long_name);
  if (disc_name != host_name) OnNameMapped(this, full_path, disc_name);
}

int TQCDBurner::AddFileEntry(TDEntry* Dir, const TFileInfo& Info, const std::string& FullPath,
                             std::int64_t Address, bool ArchiveOnly) {
  std::string long_name = FullPath.empty() ? Info.Name : iso::CompilationName(Info.Name);
  std::string short_name = iso::IsoFileName(long_name);
  Clock::TimePoint time = Info.Time;
  const TFEntry* existing = tables_.FindChild(Dir, long_name);
  std::string reason;
  if (!iso::JolietNameFits(long_name, true)) {
    reason = "NAME TOO LONG";
  } else if (existing && existing->IsDirectory()) {
    reason = "A FOLDER OF THE SAME NAME EXISTS";
  }
  bool skip = !reason.empty();
  if (OnAddFile) OnAddFile(this, FullPath, long_name, short_name, time, Info.Attr, Info.Size, skip, reason);
  if (skip) {
    if (!reason.empty()) Debug(reason + ": " + Quoted(FullPath), 3);
    return 0;
  }
  // The handler may have renamed the entry: check again what it chose.
  if (long_name.empty() || long_name.find('\\') != std::string::npos) {
    Debug("INVALID FILE NAME: " + Quoted(FullPath), 3);
    return 0;
  }
  if (!iso::JolietNameFits(long_name, true)) {
    Debug("NAME TOO LONG: " + Quoted(FullPath), 3);
    return 0;
  }
  if (!FullPath.empty() && DiscNameTaken(Dir, long_name, Info.Name, FullPath)) return 0;
  TFEntry* entry = tables_.FindChild(Dir, long_name);
  if (entry && entry->IsDirectory()) {
    // A file replaces a file, never a folder with all it holds.
    Debug("A FOLDER OF THE SAME NAME EXISTS: " + Quoted(FullPath), 3);
    return 0;
  }
  if (entry && !replace_file_) return 0;
  if (!entry) {
    if (tables_.FilesFull()) {
      if (FullPath.empty()) {
        Debug("MAXIMUM FILES CAN BE " + std::to_string(tables_.MaxFiles()), 3);
      } else {
        ++left_by_limits_.Files;
        LeaveOut(FullPath, FileLimitText());
      }
      return 0;
    }
    entry = tables_.AddFileRecord(Dir);
  }
  tables_.Rename(Dir, entry, long_name);
  entry->ShortName = iso::IsoFileName(short_name);
  entry->IsoSize = entry->JolietSize = Info.Size;
  entry->Attr = Info.Attr;
  entry->DateTime = time;
  entry->SourcePath = FullPath;
  entry->ArchiveOnly = ArchiveOnly;
  // An entry without a host file comes from the disc: its data lies at
  // Address, and an empty one (address 0) has none to read.
  entry->Imported = Address != 0 || FullPath.empty();
  if (entry->Imported) {
    entry->IsoAddress = entry->JolietAddress = Address;
  } else {
    ReportDiscName(FullPath, Info.Name, long_name);
  }
  return 1;
}

int TQCDBurner::AddFile(const std::string& DestPath, const std::string& FileName, bool SavePath) {
  TDEntry* dest;
  if (SavePath) {
    const auto slash = FileName.find_last_of('/');
    const std::string folder = slash == std::string::npos ? std::string() : FileName.substr(0, slash + 1);
    const std::string path = ToCompilationPath(folder);
    ForcePath(path);
    dest = FindDirByPath(path);
  } else {
    dest = FindDirByPath(DestPath);
  }
  if (!dest) {
    Debug("INVALID DESTINATION PATH", 4);
    return 0;
  }
  const std::optional<HostEntry> entry = ExamineSource(FileName);
  // What leads to no file is the caller's "not found".
  if (!entry || (entry->kind == HostEntry::Kind::Skipped && entry->reason == SkipReason::DanglingLink))
    return -1;
  if (entry->kind == HostEntry::Kind::Skipped) {
    LeaveOut(FileName, LeftOutReason(entry->reason, *entry, FileName));
    return 1;
  }
  if (entry->kind == HostEntry::Kind::Folder) {
    Debug("NOT A REGULAR FILE, LEFT OUT: " + Quoted(FileName), 3);
    return 1;
  }
  AddFileEntry(dest, InfoOf(FileName, entry->info), FileName, 0, false);
  return 1;
}

int TQCDBurner::AddDir(const std::string& DestPath, const std::string& SourceDir, const std::string& Mask,
                       int Attr, bool Recursive, bool SavePath, bool ArchiveOnly) {
  TDEntry* dest = FindDirByPath(DestPath);
  if (!dest) {
    Debug("INVALID DESTINATION PATH", 4);
    return 0;
  }
  std::string source = SourceDir;
  if (SavePath) {
    std::string path = ToCompilationPath(source);
    if (!path.empty() && path.back() == '\\') path.pop_back();
    if (dest != tables_.Root()) path = dest->Path + path;
    ForcePath(path);
    dest = FindDirByPath(path);
    if (!dest) {
      Debug("INVALID DESTINATION PATH", 4);
      return 0;
    }
  }
  if (source.empty() || source.back() != '/') source += '/';
  // A folder of the compilation that takes a host folder's contents is
  // that folder on the disc.
  if (dest != tables_.Root() && dest->SourcePath.empty() && !dest->FirstChild)
    dest->SourcePath = source.size() > 1 ? source.substr(0, source.size() - 1) : source;
  FolderPathGuard path;
  struct stat st;
  if (::stat(source.c_str(), &st) == 0) path.EnterWithHolders(source, st.st_dev, st.st_ino);
  emptied_folders_.clear();
  const int result = AddDirContents(dest, source, Mask.empty() ? "*.*" : Mask, Attr, Recursive, ArchiveOnly, path);
  if (adding_stopped_) {
    emptied_folders_.clear();
    return -1;
  }
  for (const std::string& folder : emptied_folders_)
    LeaveOut(folder, "FOLDER LEFT OUT WITH ALL IT HOLDS (NOTHING IN IT COULD BE ADDED)");
  emptied_folders_.clear();
  return result;
}

void TQCDBurner::LeaveOut(const std::string& path, const std::string& reason) {
  Debug(reason + ": " + Quoted(path), 3);
  if (OnLeftOut) OnLeftOut(this, path, reason);
}

int TQCDBurner::AddDirContents(TDEntry* dest, const std::string& source, const std::string& mask, int attr,
                               bool recursive, bool archive_only, FolderPathGuard& path) {
  std::vector<std::string> names;
  int error = 0;
  if (!ListFolder(source, names, error)) {
    unreadable_folder_ = source.substr(0, source.size() - 1);
    LeaveOut(unreadable_folder_, "CAN'T READ FOLDER [" + SysErrorMessage(error) + "]");
    return 0;
  }
  struct Item {
    std::string path;
    HostEntry entry;
  };
  std::vector<Item> folders, files;
  const FileMask file_mask(mask);
  for (const std::string& name : names) {
    if (adding_stopped_ || (KeepAdding && !KeepAdding())) {
      adding_stopped_ = true;
      return -1;
    }
    std::string item = source + name;
    std::optional<HostEntry> entry = ExamineSource(item);
    if (!entry) continue;  // gone since the folder was read
    if (entry->kind == HostEntry::Kind::Folder) {
      if (recursive) folders.push_back({std::move(item), *entry});
    } else if (file_mask.Matches(name)) {
      if (entry->kind == HostEntry::Kind::File)
        files.push_back({std::move(item), *entry});
      else
        LeaveOut(item, LeftOutReason(entry->reason, *entry, item));
    }
  }
  int result = 0;
  for (const Item& folder : folders) {
    if (adding_stopped_) return -1;
    result = 1;
    if (const FolderPathGuard::Step step = EnterFolder(path, folder.path, folder.entry);
        step != FolderPathGuard::Step::Entered) {
      const SkipReason why = step == FolderPathGuard::Step::Cycle ? SkipReason::Loop : SkipReason::Again;
      LeaveOut(folder.path, LeftOutReason(why, folder.entry, folder.path));
      continue;
    }
    const int added = AddFolderEntry(dest, folder.path, InfoOf(folder.path, folder.entry.info), mask, attr,
                                     archive_only, path);
    path.Leave();
    if (adding_stopped_) return -1;
    if (added < 0) return 0;
    result = added;
  }
  if (adding_stopped_) return -1;
  // Files the full table keeps out are named once for their folder.
  std::int64_t past_limit = 0;
  for (const Item& file : files) {
    const TFileInfo info = InfoOf(file.path, file.entry.info);
    if (archive_only && !(info.Attr & kAttrArchive)) continue;
    if (tables_.FilesFull() && !tables_.FindChild(dest, iso::CompilationName(info.Name))) {
      ++past_limit;
      continue;
    }
    result = AddFileEntry(dest, info, file.path, 0, archive_only);
  }
  if (past_limit > 0) {
    left_by_limits_.Files += past_limit;
    LeaveOut(source.substr(0, source.size() - 1),
             std::to_string(past_limit) + " OF THE FILES IN IT LEFT OUT: " + FileLimitText());
  }
  return result;
}

int TQCDBurner::AddFolderEntry(TDEntry* dest, const std::string& source, const TFileInfo& info,
                               const std::string& mask, int attr, bool archive_only, FolderPathGuard& path) {
  std::string long_name = iso::CompilationName(info.Name);
  std::string short_name = iso::IsoDirName(long_name);
  const std::string reason = iso::JolietNameFits(long_name, false) ? "" : "NAME TOO LONG";
  bool skip = !reason.empty();
  if (OnAddDir) OnAddDir(this, long_name, short_name, skip, reason);
  if (skip) {
    // Named by its whole path, as every folder left out is.
    if (!reason.empty()) LeaveOut(source, reason);
    return 1;
  }
  if (long_name.empty() || long_name.find('\\') != std::string::npos ||
      !iso::JolietNameFits(long_name, false)) {
    Debug("NAME TOO LONG: " + Quoted(source), 3);
    return 1;
  }
  if (DiscNameTaken(dest, long_name, info.Name, source)) return 1;
  const TFEntry* same = tables_.FindChild(dest, long_name);
  if (!(same && same->IsDirectory()) && FolderTableFull()) {
    // The walk goes on past the limit, to name and count all it keeps out.
    TLimitCount inside;
    if (!CountPastLimit(source + "/", mask, archive_only, path, inside)) return -1;
    left_by_limits_.Folders += 1 + inside.Folders;
    left_by_limits_.Files += inside.Files;
    LeaveOut(source, "LEFT OUT WITH ALL IT HOLDS (" + std::to_string(inside.Folders) + " FOLDERS, " +
                         std::to_string(inside.Files) + " FILES): " + FolderLimitText());
    return 1;
  }
  TDEntry* dir = AddDirEntry(dest, long_name, iso::IsoDirName(short_name), info.Attr, info.Time);
  if (!dir) {
    LeaveOut(source, "FOLDER LEFT OUT WITH ALL IT HOLDS: A FILE OF THE SAME NAME GOES ON THE DISC");
    return 1;
  }
  dir->SourcePath = source;
  const std::size_t warnings_before = warnings_;
  const std::int64_t limited_before = left_by_limits_.Files + left_by_limits_.Folders;
  const int result = AddDirContents(dir, source + "/", mask, attr, true, archive_only, path);
  if (dir->FirstChild) ReportDiscName(source, info.Name, long_name);
  // A folder whose contents the limits kept out stays, as it was counted.
  const bool limited = left_by_limits_.Files + left_by_limits_.Folders != limited_before;
  if (!dir->FirstChild && !limited && !(KeepEmptyFolders && warnings_ == warnings_before)) {
    RemoveDir(dir);
    // An empty folder is no loss; one emptied by what was left out of it is,
    // and it is named in place of the emptied folders beneath it.
    if (warnings_ > warnings_before && unreadable_folder_ != source) {
      const std::string beneath = source + "/";
      std::erase_if(emptied_folders_, [&](const std::string& f) { return f.rfind(beneath, 0) == 0; });
      emptied_folders_.push_back(source);
    }
  }
  return result;
}

void TQCDBurner::RemoveEntry(TDEntry*& Dir, TFEntry*& Entry) {
  if (!Dir || !Entry) return;
  tables_.RemoveEntry(Dir, Entry);
  Entry = nullptr;
}

bool TQCDBurner::RemoveDir(TDEntry*& Dir) {
  if (!Dir || Dir == tables_.Root()) return false;
  tables_.RemoveEntry(Dir->Parent, Dir->Entry());
  Dir = nullptr;
  return true;
}

std::int64_t TQCDBurner::GetTrackSectors() const {
  return write_post_gap_ ? std::max<std::int64_t>(300, layout_.TrackSectors) : layout_.TrackSectors;
}

int TQCDBurner::GetCacheFillPercent() const {
  std::lock_guard guard(device_lock_);
  if (!writing_ || !cache_) return 0;
  const double capacity = static_cast<double>(cache_->Capacity()) * cache_->BlockSize();
  return static_cast<int>(std::nearbyint(static_cast<double>(cache_->BytesInCache()) * 100.0 / capacity));
}

std::int64_t TQCDBurner::GetFolderSize(const std::string& Path) const {
  TFolderCount count;
  return GetFolderSize(Path, count).value_or(0);
}

std::optional<std::int64_t> TQCDBurner::GetFolderSize(const std::string& Path, TFolderCount& count) const {
  return HostSourceSize(Path, count);
}

std::optional<std::int64_t> HostSourceSize(const std::string& Path, TFolderCount& count) {
  if (Path.empty() || Path.back() != '/') {
    const std::optional<HostEntry> entry = ExamineSource(Path);
    return entry && entry->kind == HostEntry::Kind::File ? static_cast<std::int64_t>(entry->info.st_size) : 0;
  }
  struct stat st;
  if (::stat(Path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return 0;
  FolderPathGuard path;
  path.EnterWithHolders(Path, st.st_dev, st.st_ino);
  return FolderBytes(Path, path, &count);
}

bool TQCDBurner::ClearArchiveBits() {
  bool all = true;
  for (const auto& e : tables_.Files()) {
    if (e->IsDirectory() || !(e->Attr & kAttrArchive) || !e->ArchiveOnly || e->SourcePath.empty()) continue;
    if (FileSetAttr(e->SourcePath, e->Attr & ~kAttrArchive) != 0) {
      Debug("CAN'T CLEAR THE ARCHIVE BIT OF " + Quoted(e->SourcePath), 3);
      all = false;
    }
  }
  return all;
}

bool TQCDBurner::Prepare(bool ImageOnly, TDEntry* ImportTarget) {
  return PrepareLayout(ImageOnly, ImportTarget);
}

bool TQCDBurner::PrepareLayout(bool ImageOnly, TDEntry* ImportTarget) {
  layout_options_ = TLayoutOptions{};
  unpadded_ = false;
  session_start_unknown_.clear();
  session_import_unread_.clear();
  session_start_not_yet_.clear();
  if (!ImageOnly) {
    DrvLib().CurrentDiscType = GetDiscType();
    if (burn_layout_) {
      // A drive still taking the disc in, or busy, is waited for as every
      // look at the disc waits: where the session starts is judged only
      // from an answer of the drive. Laid out from 0 all the same when it
      // does not answer; the burn refuses to write it.
      const TDriveWaitResult start = LookWhenReady([this] { return GetSessionStart(); });
      if (start == TDriveWaitResult::Stopped) {
        wait_stopped_ = true;
      } else if (start != TDriveWaitResult::Done) {
        session_start_not_yet_ = DriveNotReadyYetText(*this);
        session_start_unknown_ = LastError().empty() ? "NO ANSWER" : LastError();
        Debug(">>> ERROR GETTING NEXT WRITABLE ADDRESS [" + session_start_unknown_ + "]", 0);
      }
      if (layout_options_.SessionStart > 0xFF000000LL) layout_options_.SessionStart = 0;
    }
    // The burn refuses a session that would lose files of the one it
    // carries on.
    if (SessionToImport != 0 && ImportSessionWhenReady(SessionToImport, ImportTarget) != TDriveWaitResult::Done)
      session_import_unread_ = ImportProblem();
  }
  const std::int64_t session_start = layout_options_.SessionStart;
  if (Bootable) {
    struct stat st;
    if (BootImage.empty() || ::stat(BootImage.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size == 0) {
      Bootable = false;
    } else {
      layout_options_.BootImageBytes = st.st_size;
      layout_options_.BootName = ExtractFileName(BootImage);
    }
  }
  SetDoDebug(false);
  layout_options_.Bootable = Bootable;
  layout_options_.Joliet = joliet_;
  layout_options_.SessionStart = session_start;
  layout_ = iso::Layout(tables_, layout_options_);
  return true;
}

void TQCDBurner::BuildFileSystemHeader() {
  iso::BuildHeader(tables_, layout_, layout_options_, ids_, TheClock().Now(), header_, descriptor_copy_);
  layout_.TrackSectors = layout_.VolumeEnd - layout_.SessionStart;
  SetDoDebug(true);
}

std::vector<TCacheItem> TQCDBurner::CacheItems() {
  std::vector<TCacheItem> items;
  for (const auto& e : tables_.Files()) {
    if (e->IsDirectory() || e->SourcePath.empty() || e->Imported) continue;
    items.push_back({e->SourcePath, e->IsoSize});
  }
  return items;
}

std::string TQCDBurner::WriteImageDirect(const std::string& file_name) {
  OutputFile file(file_name, OutputFile::Temporary::Part);
  if (!file.Opened()) return CreateErrorText(file_name, file);
  ImageOut out(file);
  std::string error;

  // Copies exactly `size` bytes and zeros up to the sector end; a source
  // that is shorter or longer now than when it was added fails the build.
  const auto copy = [&](const std::string& path, std::int64_t size) -> std::string {
    TSourceFile source(path, size);
    std::string failure = source.OpenFailure();
    std::int64_t left = size;
    while (left > 0 && failure.empty()) {
      std::size_t room;
      std::uint8_t* to = out.Room(room);
      const auto piece = static_cast<std::size_t>(std::min<std::int64_t>(room, left));
      failure = source.ReadExactly(to, static_cast<std::int64_t>(piece));
      if (failure.empty()) out.Commit(piece);
      left -= static_cast<std::int64_t>(piece);
    }
    if (failure.empty()) failure = source.CheckEnd();
    if (failure.empty()) out.Zeros(static_cast<std::size_t>(iso::Sectors(size) * kSectorSize - size));
    return failure;
  };

  out.Append(header_.data(), header_.size());
  if (layout_options_.Bootable) error = copy(BootImage, layout_options_.BootImageBytes);
  for (const auto& e : tables_.Files()) {
    if (!error.empty() || out.Failed()) break;
    if (e->IsDirectory() || e->SourcePath.empty() || e->Imported) continue;
    if (e->IsoSize > 0) {
      const std::int64_t expected = layout_.FirstFileSector + e->IsoAddress;
      const std::int64_t actual = out.Position() / kSectorSize;
      if (expected != actual) {
        Debug(">>> INTERNAL ERROR 0004 " + e->SourcePath + " " + std::to_string(expected) + "<>" +
                  std::to_string(actual),
              4);
      }
    }
    error = copy(e->SourcePath, e->IsoSize);
  }
  // The writer must be done with the file before it is put in place.
  if (!out.Flush() && error.empty()) error = WriteErrorText(file_name, file);
  if (error.empty() && !file.Commit()) error = WriteErrorText(file_name, file);
  return error;
}

int TQCDBurner::CreateImageFile(const std::string& FileName, bool Direct) {
  JoinWriteThread();
  // An image file is no disc: nothing of one is told.
  left_on_disc_.clear();
  // An image stands alone: a file of an imported session has its data on
  // the disc, and its record would point past the image's end.
  const auto& files = tables_.Files();
  const auto on_disc = std::count_if(files.begin(), files.end(),
                                     [](const auto& e) { return !e->Dir && e->Imported && e->IsoSize > 0; });
  if (on_disc > 0) {
    const std::string error = "AN IMAGE FILE CAN'T HOLD FILES THAT LIE ON A DISC (" +
                              std::to_string(on_disc) + " OF AN IMPORTED SESSION)";
    Debug(">>> " + error, 4);
    if (OnWriteDone) OnWriteDone(this, error);
    return Direct ? 0 : -1;
  }
  PrepareLayout(true, nullptr);
  BuildFileSystemHeader();
  if (Direct) {
    // Built in one go, with no padding after the last file's data: the
    // figures jump from nothing to the whole image.
    unpadded_ = true;
    bytes_written_ = 0;
    const std::string error = WriteImageDirect(FileName);
    if (error.empty()) bytes_written_ = layout_.TrackSectors * kSectorSize;
    if (OnWriteDone) OnWriteDone(this, error);
    return error.empty() ? 1 : 0;
  }
  iso_file_name_ = FileName;
  TCacheThread::Params params;
  // A file never runs dry the way a drive does, so the queue stays short:
  // a block is written while the reading thread's copy of it is still in
  // the processor's cache. Queued as deep as a burn's cache (4 MB and up),
  // every block had left the cache again before its write, and the
  // threaded build ran about a third slower than the direct one.
  params.CacheSize = std::min(cache_size_, kImageQueueBytes);
  params.Header = std::move(header_);
  header_.clear();
  params.TrackBytes = layout_.TrackSectors * kSectorSize;
  if (layout_options_.Bootable) {
    params.BootFile = BootImage;
    params.BootImageBytes = layout_options_.BootImageBytes;
  }
  params.PadShortTrack = write_post_gap_;
  params.BlockSize = 65536;
  params.Files = CacheItems();
  {
    std::lock_guard guard(device_lock_);
    cache_ = std::make_unique<TCacheThread>(std::move(params), device_lock_);
  }
  for (;;) {
    const std::uint64_t seen = cache_->Changes();
    if (cache_->Primed()) {
      StartImageWriteThread();
      return -1;
    }
    const std::string status = cache_->Status();
    if (!status.empty()) {
      cache_->WaitFor();
      {
        std::lock_guard guard(device_lock_);
        cache_.reset();
      }
      if (OnWriteDone) OnWriteDone(this, status);
      return -1;
    }
    cache_->WaitForChange(seen, 100);
  }
}

void TQCDBurner::StartImageWriteThread() {
  JoinWriteThread();
  // An abort asked for before the writer runs has no effect; clearing it
  // here rather than in the thread keeps a later abort (or the destructor's)
  // from being lost to a thread that starts late.
  abort_requested_ = false;
  writing_ = true;
  RunWriteThread([this] { WriteImageThread(); });
}

void TQCDBurner::JoinWriteThread() {
  if (write_thread_.joinable()) write_thread_.join();
}

void TQCDBurner::RunWriteThread(std::function<void()> body) {
  write_thread_ended_ = false;
  write_thread_ = std::thread([this, body = std::move(body)] {
    body();
    write_thread_ended_ = true;
  });
}

void TQCDBurner::AbortAndWait(const std::function<void()>& meanwhile) {
  abort_requested_ = true;
  if (meanwhile) {
    while (write_thread_.joinable() && !write_thread_ended_) {
      meanwhile();
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  }
  JoinWriteThread();
}

void TQCDBurner::WriteImageThread() {
  bytes_written_ = 0;
  TCacheThread* cache;
  {
    std::lock_guard guard(device_lock_);
    cache = cache_.get();
  }
  const std::string target = iso_file_name_;
  const std::int64_t limit = GetTrackSectors() * kSectorSize;
  std::string text;
  {
    OutputFile file(target, OutputFile::Temporary::Part);
    if (!file.Opened()) {
      cache->SetStatus(CreateErrorText(target, file));
      cache->Abort();
    } else {
      // Each block goes to the file from the cache's own buffer: no copy
      // in between, and the cache's lock only for taking the block (the
      // device lock is that lock; no drive is written here). A copy into a
      // staging buffer, under the lock, made the threaded build slower than
      // the direct one.
      TCacheThread::Block block;
      for (;;) {
        const std::uint64_t seen = cache->Changes();
        const int n = cache->TakeBlock(block);
        if (n == 0 || !cache->Status().empty()) break;
        if (n < 0) {
          cache->WaitForChange(seen, 10);
          continue;
        }
        const bool written = file.Write(block.data.get(), static_cast<std::size_t>(n));
        cache->Release(block);
        if (!written) {
          cache->SetStatus(WriteErrorText(target, file));
          cache->Abort();
          break;
        }
        bytes_written_ = std::min(bytes_written_ + n, limit);
        if (abort_requested_) {
          cache->SetStatus("OPERATION ABORTED BY USER");
          cache->Abort();
          break;
        }
      }
      cache->Release(block);
    }
    {
      std::lock_guard guard(device_lock_);
      text = cache->Status();
      if (text.empty() && cache->BytesToDeliver() != 0) text = "INTERNAL ERROR 0005";
    }
    writing_ = false;
    cache->WaitFor();
    {
      std::lock_guard guard(device_lock_);
      text = cache->Status().empty() ? text : cache->Status();
      cache_.reset();
    }
    if (text.empty() && !file.Commit()) text = WriteErrorText(target, file);
  }  // an unfinished temporary file is gone before anyone hears of the end
  FireWriteDone(text);
}

void TQCDBurner::FireWriteDone(const std::string& error) {
  std::weak_ptr<TQCDBurner*> token = alive_;
  TheDispatcher().Post([token, error] {
    if (auto self = token.lock()) {
      if ((*self)->OnWriteDone) (*self)->OnWriteDone(*self, error);
    }
  });
}
