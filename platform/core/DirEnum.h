#pragma once
// Directory enumeration with the host's rules, on POSIX directories.
//
// Masks: "*" matches any run of characters, "?" exactly one; a mask ending
// in ".*" also matches names without a dot (so "*.*" matches every name and
// "readme.*" matches "readme"); a mask ending in "." matches names without
// an extension ("*." matches "Makefile" but not "a.txt"). Several masks may
// be given separated by ";" (blanks around each are ignored); an empty list
// means "*.*". Comparison ignores case for ASCII, Latin-1, Latin
// Extended-A, Greek and Cyrillic letters; other characters compare exactly.
// The short 8.3 names of the host do not exist here and are never matched.
//
// Listing: entries come sorted by name ignoring case (then byte order), "."
// and ".." first, as the host's file system lists them; "." and ".." are
// reported for every folder but "/" unless skipDots is set. Symbolic links
// are followed: an entry describes what its link points at. Devices, FIFOs,
// sockets, dangling links (and links in a circle of links) and entries that
// cannot be examined are passed over and reported through onSkip when it is
// set; an entry that vanished since its folder was read is simply gone.
//
// The attribute filter is the host's: normal files always match, hidden
// entries and folders only when the attribute word asks for them (faHidden,
// faDirectory). Attributes are those of FileUtils.h.

#include <sys/stat.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "platform/core/FileUtils.h"

// Loop: a folder on the walk's own path (a link to a parent folder).
// Again: a folder the walk has been through already, reached once more
// along another path (a link across the tree, a folder mounted twice).
enum class SkipReason { SpecialFile, DanglingLink, Unreadable, Loop, Again };

// What one name of a folder is to every walk of host folders (the listing
// here, the recorder's folder add and its size count): a symbolic link is
// taken as what it points to.
struct HostEntry {
  enum class Kind { File, Folder, Skipped };
  Kind kind = Kind::Skipped;
  SkipReason reason = SkipReason::Unreadable;  // why, when Skipped
  bool link = false;                           // reached through a symbolic link
  struct stat info {};                         // what it is, after links
  int error = 0;                               // the errno, when Unreadable
};
// Nothing when the entry is gone (it vanished since its folder was read).
std::optional<HostEntry> ExamineHostEntry(const std::string& path);

struct FindOptions {
  bool skipDots = false;
  // Full path of an entry passed over, and why.
  std::function<void(const std::string& path, SkipReason reason)> onSkip;
};

struct FindState;

struct TSearchRec {
  std::string Name;
  std::int64_t Size = 0;  // 0 for a folder
  int Attr = 0;
  std::chrono::system_clock::time_point Time;  // last modification, to the nanosecond
  // What the entry is on disk (after links), for spotting a folder seen before.
  std::uint64_t Device = 0;
  std::uint64_t Inode = 0;
  bool Link = false;  // the name is a symbolic link
  // The open search; copies share it, the last one closes it.
  std::shared_ptr<FindState> FindHandle;
};

// Starts a search for path, a folder followed by "/" and a mask list
// ("/home/me/*.mp3;*.wav"). A last part without "*" or "?" that names an
// existing entry finds exactly that entry. Returns 0 and fills rec with the
// first match, or the errno of the failure: ENOENT when nothing matches.
int FindFirst(const std::string& path, int attr, TSearchRec& rec, const FindOptions& options = {});
// The next match: 0, or ENOENT when there is none left.
int FindNext(TSearchRec& rec);
void FindClose(TSearchRec& rec);

// Whether name matches one mask of a ";"-separated list, by the rules above.
bool MatchesMask(const std::string& name, const std::string& maskList);

// A compiled mask list, for matching many names.
class FileMask {
 public:
  explicit FileMask(const std::string& maskList);
  bool Matches(const std::string& name) const;

 private:
  struct Pattern {
    std::vector<char32_t> glob;
    // Also matches a name without a dot against this, when not empty (".*" ending).
    std::vector<char32_t> withoutDot;
    bool extensionless = false;  // the "." ending: only names without a dot
  };
  std::vector<Pattern> patterns_;
};

// The entries of one folder as a range:
//   for (const TSearchRec& f : DirectoryListing(dir, "*.mp3")) ...
class DirectoryListing {
 public:
  DirectoryListing(const std::string& dir, const std::string& masks = "*.*", int attr = faAnyFile,
                   FindOptions options = {true, {}});
  DirectoryListing(const DirectoryListing&) = delete;
  DirectoryListing& operator=(const DirectoryListing&) = delete;

  class iterator {
   public:
    using value_type = TSearchRec;
    using difference_type = std::ptrdiff_t;
    iterator() = default;
    const TSearchRec& operator*() const { return listing_->rec_; }
    const TSearchRec* operator->() const { return &listing_->rec_; }
    iterator& operator++();
    void operator++(int) { ++*this; }
    bool operator==(const iterator& other) const { return listing_ == other.listing_; }

   private:
    friend class DirectoryListing;
    explicit iterator(DirectoryListing* listing) : listing_(listing) {}
    DirectoryListing* listing_ = nullptr;
  };

  iterator begin() { return iterator(result_ == 0 ? this : nullptr); }
  iterator end() { return iterator(); }
  // 0 when the search found something, else its errno (ENOENT: nothing matched).
  int Error() const { return error_; }

 private:
  TSearchRec rec_;
  int result_;
  int error_;
};

// The folders a walk stands in, by device and inode: those on the way from
// its root to where it stands and, for the root and for every folder reached
// through a link, the folders that hold it on the disk up to "/". A folder
// among them would lead the walk back over where it already is (a link to a
// parent folder above all), so it is a cycle: left out, never followed.
// A walk also goes through each folder once: one it has been through
// already, reached again along another path, is left out too (Again), and
// so is a link to a folder of the walk's own tree, which the walk reaches
// where the folder stands. So no tree of links (kernel folders link across
// each other by the thousand) makes a walk longer than the folders it
// really holds.
class FolderPathGuard {
 public:
  enum class Step { Entered, Cycle, Again };
  // Enters a folder found in the folder entered last. Nothing is entered
  // when the folder is on the path (Cycle) or was entered before (Again).
  Step Enter(std::uint64_t device, std::uint64_t inode);
  // Enters the walk's root (the first folder entered), or a folder reached
  // through a link, at `path`, with the folders that hold it. Refused as
  // Enter, and as Again when the link leads into the root's own tree.
  Step EnterWithHolders(const std::string& path, std::uint64_t device, std::uint64_t inode);
  // Leaves the folder entered last.
  void Leave();
  // How many folders the walk has entered so far.
  std::size_t FoldersEntered() const { return seen_.size(); }

 private:
  bool OnPath(std::uint64_t device, std::uint64_t inode) const;
  struct FolderHash {
    std::size_t operator()(const std::pair<std::uint64_t, std::uint64_t>& id) const {
      return std::hash<std::uint64_t>()(id.second * 0x9E3779B97F4A7C15ULL ^ id.first);
    }
  };

  std::vector<std::pair<std::uint64_t, std::uint64_t>> path_;
  // How long path_ was before each folder still entered.
  std::vector<std::size_t> entered_;
  // Every folder entered.
  std::unordered_set<std::pair<std::uint64_t, std::uint64_t>, FolderHash> seen_;
  // Where the walk's root really is, links resolved.
  std::string root_;
};

enum class WalkAction { Continue, SkipFolder, Stop };

struct WalkOptions {
  std::string masks = "*.*";  // for files; every folder is walked
  int attr = faAnyFile;       // faHidden leaves out hidden files and folders when absent
  std::function<void(const std::string& path, SkipReason reason)> onSkip;
};

// Visits every folder (before its contents) and every matching file under
// root, with its full path. A folder for which visit answers SkipFolder is
// not entered; Stop ends the walk. Returns 0, or the errno when root cannot
// be listed. A folder the FolderPathGuard finds on the path (a link to a
// parent folder) is skipped as a Loop; a folder reached again along another
// path is skipped as Again, so each folder is walked once, where the walk
// (in listing order) reached it first.
int WalkDirectory(const std::string& root, const WalkOptions& options,
                  const std::function<WalkAction(const std::string& path, const TSearchRec& rec)>& visit);
