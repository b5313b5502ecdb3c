/*
 * Coordinates the processes that share one virtual recorder through a single lock file. Locks on
 * its first byte guard the disc's files, while its text tells who has the drive and whether a burn
 * is under way. The functions work on the caller's descriptor, normally the one from
 * OpenDriveLockFile, and keep no state of their own. The text is read and written at explicit
 * offsets, so the descriptor's file position never moves.
 */
#include "platform/devices/VirtualDriveLock.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>


namespace {

struct flock DiscFilesRange(short type) {
  // Zeroed because the F_OFD_ commands demand l_pid == 0 and fail with EINVAL otherwise.
  struct flock range {};
  range.l_type = type;
  range.l_whence = SEEK_SET;
  range.l_start = 0;
  range.l_len = 1;
  return range;
}

}  // namespace

int OpenDriveLockFile(const std::string& lock_path) {
  // Read-write comes first, since an exclusive lock needs a descriptor open for writing; a
  // read-only one can still take the shared lock.
  for (const int access : {O_RDWR, O_RDONLY}) {
    int fd = ::open(lock_path.c_str(), access | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT) fd = ::open(lock_path.c_str(), access | O_CREAT | O_CLOEXEC, 0644);
    if (fd >= 0) return fd;
  }
  return -1;
}

bool LockFileStillNamed(int fd, const std::string& lock_path) {
  // Device and inode together identify a file, so a file made anew under the same name does not
  // match.
  struct stat held, named;
  return ::fstat(fd, &held) == 0 && ::stat(lock_path.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
         held.st_ino == named.st_ino;
}

bool TryLockDiscFiles(int fd, bool exclusive) {
  struct flock range = DiscFilesRange(exclusive ? F_WRLCK : F_RDLCK);
  while (::fcntl(fd, F_OFD_SETLK, &range) != 0) {
    // A lock held elsewhere and any other error both end here, so false alone does not prove that
    // there is another holder.
    if (errno != EINTR) return false;
  }
  return true;
}

void WaitLockDiscFiles(int fd, bool exclusive) {
  struct flock range = DiscFilesRange(exclusive ? F_WRLCK : F_RDLCK);
  while (::fcntl(fd, F_OFD_SETLKW, &range) != 0 && errno == EINTR) {
  }
}

bool WaitLockDiscFilesShared(int fd, std::chrono::milliseconds patience, const std::function<void()>& waiting) {
  // Polled rather than waited on, so that the wait has an end.
  const auto until = std::chrono::steady_clock::now() + patience;
  bool told = false;
  // The first try comes before the clock is looked at, so a patience of zero still takes a free
  // lock.
  while (!TryLockDiscFiles(fd, false)) {
    if (std::chrono::steady_clock::now() >= until) return false;
    if (!told && waiting) waiting();
    told = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

void UnlockDiscFiles(int fd) {
  struct flock range = DiscFilesRange(F_UNLCK);
  ::fcntl(fd, F_OFD_SETLK, &range);
}

std::string DriveHolderText(int lock_fd) {
  char buffer[32] = {};
  const ssize_t got = ::pread(lock_fd, buffer, sizeof buffer - 1, 0);
  const long pid = got > 0 ? std::strtol(buffer, nullptr, 10) : 0;
  if (pid <= 0) return {};
  std::error_code ec;
  const auto theirs = std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", ec);
  const auto ours = std::filesystem::read_symlink("/proc/self/exe", ec);
  // A link that cannot be read gives an empty path; without the first test, two failures would
  // pass for the same program.
  if (!theirs.empty() && theirs == ours) return " (process " + std::to_string(pid) + ", another copy of this one)";
  std::string name;
  std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
  std::getline(comm, name);
  return " (process " + std::to_string(pid) + (name.empty() ? "" : ", " + name) + ")";
}

namespace {

constexpr char kWritingNote[] = "writing\n";

// Where the note goes: after the process id's line.
off_t WritingNoteOffset(int lock_fd) {
  char buffer[32] = {};
  const ssize_t got = ::pread(lock_fd, buffer, sizeof buffer - 1, 0);
  const char* end =
      got > 0 ? static_cast<const char*>(std::memchr(buffer, '\n', static_cast<std::size_t>(got))) : nullptr;
  // For "1234\n" the newline is at 4 and the note goes to 5; without a newline in the first 31
  // bytes there is no place for it.
  return end == nullptr ? -1 : static_cast<off_t>(end - buffer + 1);
}

}  // namespace

void MarkDriveWriting(int lock_fd, bool writing) {
  const off_t at = WritingNoteOffset(lock_fd);
  if (at < 0) return;
  if (writing) {
    [[maybe_unused]] const ssize_t put = ::pwrite(lock_fd, kWritingNote, sizeof kWritingNote - 1, at);
  } else {
    // Cutting at the note's offset leaves the process id's line whole.
    [[maybe_unused]] const int cut = ::ftruncate(lock_fd, at);
  }
}

bool DriveBeingWritten(int lock_fd) {
  const off_t at = WritingNoteOffset(lock_fd);
  char note[sizeof kWritingNote] = {};
  return at >= 0 && ::pread(lock_fd, note, sizeof note - 1, at) == static_cast<ssize_t>(sizeof note - 1) &&
         std::memcmp(note, kWritingNote, sizeof note - 1) == 0;
}
