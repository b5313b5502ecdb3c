// mkimage [--threaded] [--no-joliet] [--boot FILE] [--volume NAME] SOURCE IMAGE
//
// Builds an ISO 9660 + Joliet image of the folder SOURCE (its contents become
// the root of the disc) and prints how long each step took.
//
// Exits 0 when the image holds all of SOURCE but its empty folders, which
// a disc keeps none of (each is named on stderr, as it is left out); 1 when
// no image was made (the source or the boot file cannot be read, the image
// cannot be written); 2 for a bad command line; 3 when the image was made
// without some entries of SOURCE, each named on stderr (an unreadable
// folder or file, a FIFO or device, a name too long for the disc).

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/Dispatcher.h"
#include "platform/core/Exceptions.h"
#include "platform/core/FileUtils.h"
#include "recorder/xrCDBC.h"

namespace {

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

constexpr int kFailed = 1;
constexpr int kIncomplete = 3;

const char* const kUsage =
    "usage: mkimage [--threaded] [--no-joliet] [--boot FILE] [--volume NAME] SOURCE IMAGE\n"
    "\n"
    "Builds an ISO 9660 + Joliet image of the folder SOURCE (its contents become\n"
    "the root of the disc) and prints how long each step took.\n"
    "\n"
    "  --threaded      write through the cache and write threads, as a burn does\n"
    "  --no-joliet     ISO 9660 names only\n"
    "  --boot FILE     make the image bootable (El Torito) with FILE\n"
    "  --volume NAME   the volume label (default CDROM)\n"
    "  -h, --help      print this and exit\n"
    "\n"
    "Exits 0 when the image holds all of SOURCE but its empty folders (a disc keeps\n"
    "none: each is named on stderr), 1 when no image was made, 2 for a bad command\n"
    "line, 3 when the image was made without the other entries it names.\n";

int Usage() {
  std::fputs(kUsage, stderr);
  return 2;
}

// Why the folder cannot be the source of an image; empty when it can.
std::string SourceFailure(const std::string& folder) {
  DIR* listing = ::opendir(folder.c_str());
  if (listing == nullptr) return SysErrorMessage(errno);
  ::closedir(listing);
  return {};
}

// Why the file cannot be the boot image; empty when it can.
std::string BootFailure(const std::string& file) {
  std::string reason;
  const int fd = OpenRegularFileForReading(file, reason);
  if (fd < 0) return reason;
  struct stat info;
  if (::fstat(fd, &info) == 0 && info.st_size == 0) reason = "The file is empty";
  ::close(fd);
  return reason;
}

// The host folders the compilation holds, from its folder records.
void KeptFolders(const TDEntry& dir, std::set<std::string>& kept) {
  for (const TFEntry* entry = dir.FirstChild; entry; entry = entry->Next) {
    if (!entry->Dir) continue;
    if (!entry->Dir->SourcePath.empty()) kept.insert(entry->Dir->SourcePath);
    KeptFolders(*entry->Dir, kept);
  }
}

// The names in a folder, "." and ".." aside; false when it cannot be read.
bool Names(const std::string& folder, std::vector<std::string>& names) {
  DIR* listing = ::opendir(folder.c_str());
  if (listing == nullptr) return false;
  while (const dirent* entry = ::readdir(listing)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  ::closedir(listing);
  return true;
}

// Whether a folder holds folders alone, down to the last (links followed,
// each folder looked at once); false for one that holds anything else or
// cannot be read, which the walk has named if it left it out.
bool OnlyEmptyFolders(const std::string& folder, std::set<std::pair<dev_t, ino_t>>& seen) {
  struct stat info;
  if (::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return false;
  if (!seen.emplace(info.st_dev, info.st_ino).second) return true;
  std::vector<std::string> names;
  if (!Names(folder, names)) return false;
  return std::all_of(names.begin(), names.end(),
                     [&](const std::string& name) { return OnlyEmptyFolders(folder + "/" + name, seen); });
}

// The folders of SOURCE that the image lacks for holding nothing: the walk
// takes them out without a word (a folder that ends empty is removed, as a
// data burn does). Only the topmost of a tree of them is named; the paths
// are written as the walk writes them, `source` ending in "/".
void EmptyFoldersLeftOut(const std::string& source, const std::set<std::string>& kept,
                         const std::set<std::string>& named, std::vector<std::string>& empty) {
  std::vector<std::string> names;
  if (!Names(source, names)) return;
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    const std::string path = source + name;
    struct stat info;
    if (::stat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || named.count(path)) continue;
    if (kept.count(path)) {
      EmptyFoldersLeftOut(path + "/", kept, named, empty);
    } else if (std::set<std::pair<dev_t, ino_t>> seen; OnlyEmptyFolders(path, seen)) {
      empty.push_back(path);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  bool threaded = false, joliet = true;
  std::string boot, volume = "CDROM", source, image;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "-h" || arg == "--help") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (arg == "--threaded") {
      threaded = true;
    } else if (arg == "--no-joliet") {
      joliet = false;
    } else if (arg == "--boot" && i + 1 < argc) {
      boot = argv[++i];
    } else if (arg == "--volume" && i + 1 < argc) {
      volume = argv[++i];
    } else if (source.empty()) {
      source = arg;
    } else if (image.empty()) {
      image = arg;
    } else {
      return Usage();
    }
  }
  if (source.empty() || image.empty()) return Usage();

  if (const std::string failure = SourceFailure(source); !failure.empty()) {
    std::fprintf(stderr, "mkimage: cannot read the source folder \"%s\": %s\n", source.c_str(),
                 failure.c_str());
    return kFailed;
  }
  if (!boot.empty()) {
    if (const std::string failure = BootFailure(boot); !failure.empty()) {
      std::fprintf(stderr, "mkimage: cannot use the boot file \"%s\": %s\n", boot.c_str(), failure.c_str());
      return kFailed;
    }
  }

  QueueDispatcher dispatcher;
  ScopedDispatcher scoped(dispatcher);
  TQCDBurner rec;
  // While the folder is added, the recorder warns (level 3 and up) of each
  // entry it leaves out, and of nothing else.
  std::atomic<int> warnings{0};
  rec.OnDebugMessage = [&warnings](TSCSIDevice*, const std::string& message, std::uint8_t level) {
    if (level < 3) return;
    ++warnings;
    std::fprintf(stderr, "mkimage: %s\n", message.c_str());
  };
  std::set<std::string> named;
  rec.OnLeftOut = [&named](TQCDBurner*, const std::string& path, const std::string&) { named.insert(path); };
  // A file that cannot be read is left out and named here, as the walk does
  // with a folder it cannot read; the image is then written without it.
  rec.OnAddFile = [&warnings](TQCDBurner*, const std::string& path, std::string&, std::string&,
                              Clock::TimePoint&, int, std::int64_t, bool& skip, const std::string&) {
    if (skip) return;
    std::string reason;
    const int fd = OpenRegularFileForReading(path, reason);
    if (fd >= 0) {
      ::close(fd);
      return;
    }
    skip = true;
    ++warnings;
    std::fprintf(stderr, "mkimage: CAN'T READ FILE [%s]: \"%s\"\n", reason.c_str(), path.c_str());
  };
  rec.InitCompilation(600000, 20000);
  rec.SetJolietFileSystem(joliet);
  rec.SetIdVolume(volume);
  rec.SetWritePostGap(false);
  if (!boot.empty()) {
    rec.Bootable = true;
    rec.BootImage = boot;
  }
  auto start = std::chrono::steady_clock::now();
  rec.AddDir("\\", source, "*.*", 63, true, false, false);
  const int left_out = warnings.load();
  std::set<std::string> kept;
  KeptFolders(*rec.RootDir(), kept);
  std::vector<std::string> empty;
  EmptyFoldersLeftOut(source.ends_with('/') ? source : source + "/", kept, named, empty);
  for (const std::string& folder : empty)
    std::fprintf(stderr, "mkimage: EMPTY FOLDER LEFT OUT (A DISC KEEPS NONE): \"%s\"\n", folder.c_str());
  std::fprintf(stderr, "mkimage: added %d entries in %d folders in %.3f s\n", rec.GetFileCount(),
               rec.GetDirCount(), Seconds(start));

  bool done = false;
  std::string error;
  rec.OnWriteDone = [&](TQCDBurner*, const std::string& e) {
    done = true;
    error = e;
  };
  start = std::chrono::steady_clock::now();
  rec.CreateImageFile(image, !threaded);
  dispatcher.RunUntil([&] { return done; }, std::chrono::hours(24));
  if (!error.empty()) {
    std::fprintf(stderr, "mkimage: %s\n", error.c_str());
    return kFailed;
  }
  std::fprintf(stderr, "mkimage: wrote %lld sectors in %.3f s\n", static_cast<long long>(rec.TrackSectors()),
               Seconds(start));
  if (!boot.empty() && !rec.Bootable) {
    // The file changed after it was checked.
    std::fprintf(stderr, "mkimage: the boot file \"%s\" could not be read; the image has no boot record\n",
                 boot.c_str());
    return kFailed;
  }
  if (left_out > 0) {
    std::fprintf(stderr, "mkimage: the image lacks the %d entr%s named above\n", left_out,
                 left_out == 1 ? "y" : "ies");
    return kIncomplete;
  }
  return 0;
}
