/*
 * Opens and reads files that must be regular, explains why a path cannot serve as a drive's file,
 * and finds leftover scratch files. OpenRegularFile, ReadRegularFile and PathExists report failure
 * by throwing. The chain from DriveFilesProblem through CannotBeUsedText to UnusableFileReason
 * returns text instead, where empty means that no obstacle was found.
 */
#include "platform/devices/VirtualFiles.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <signal.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>

#include "platform/core/AtomicFile.h"
#include "platform/core/Exceptions.h"
#include "platform/core/FileUtils.h"


namespace {

std::string Quoted(const std::string& path) { return "\"" + path + "\""; }

std::string Named(const FileRole& role, const std::string& path) {
  return (role.name.empty() ? std::string() : role.name + " ") + Quoted(path);
}

// The kernel's own file systems show its state as files, and take no file
// of anybody else's.
std::string KernelFileSystemReason(const std::string& path) {
  struct statfs info;
  // A path that cannot be asked about raises no objection here.
  if (::statfs(path.c_str(), &info) != 0) return {};
  if (info.f_type == PROC_SUPER_MAGIC) return "Lies in the kernel's /proc file system, which keeps no files";
  if (info.f_type == SYSFS_MAGIC) return "Lies in the kernel's /sys file system, which keeps no files";
  return {};
}

// A descriptor without O_NONBLOCK again: it was only there for the open.
void ClearNonBlocking(int fd) { ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK); }

}  // namespace

int OpenRegularFile(const std::string& path, bool writable, const FileRole& role) {
  // With O_NONBLOCK, opening a FIFO for reading does not hang until a writer comes, and O_NOCTTY
  // keeps a terminal from becoming the controlling one. The type is then checked on the
  // descriptor, so the file checked is the file returned, even if the path changes meanwhile.
  const int fd = ::open(path.c_str(), (writable ? O_RDWR : O_RDONLY) | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    const int error = errno;
    throw EFOpenError("Cannot open " + Named(role, path) + ": " + SysErrorMessage(error));
  }
  struct stat info;
  if (::fstat(fd, &info) != 0) {
    // Saved first, because close may change errno.
    const int error = errno;
    ::close(fd);
    throw EFOpenError("Cannot open " + Named(role, path) + ": " + SysErrorMessage(error));
  }
  if (!S_ISREG(info.st_mode)) {
    ::close(fd);
    throw EFOpenError("Cannot open " + Named(role, path) + ": " + NotRegularFileReason(info.st_mode));
  }
  ClearNonBlocking(fd);
  return fd;
}

std::string ReadRegularFile(const std::string& path, std::size_t limit, const FileRole& role) {
  const int fd = OpenRegularFile(path, false, role);
  std::string text;
  char buffer[65536];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      const int error = errno;
      ::close(fd);
      throw EReadError("Cannot read " + Named(role, path) + ": " + SysErrorMessage(error));
    }
    if (got == 0) break;
    text.append(buffer, static_cast<std::size_t>(got));
    // Checked after each piece, so memory stays within `limit` plus one buffer even if the file
    // grows while it is read. Exactly `limit` bytes are accepted.
    if (text.size() > limit) {
      ::close(fd);
      throw EReadError(Quoted(path) + " is too large to be " + role.kind);
    }
  }
  ::close(fd);
  return text;
}

bool PathExists(const std::string& path, const FileRole& role) {
  struct stat info;
  if (::stat(path.c_str(), &info) == 0) return true;
  // A dangling symbolic link also counts as missing, since stat follows links; any other failure
  // throws, so that false means absent.
  if (errno == ENOENT) return false;
  throw EFOpenError("Cannot open " + Named(role, path) + ": " + SysErrorMessage(errno));
}

std::string UnusableFileReason(const std::string& path) {
  struct stat info;
  if (::stat(path.c_str(), &info) == 0)
    return S_ISREG(info.st_mode) ? KernelFileSystemReason(path) : NotRegularFileReason(info.st_mode);
  const int error = errno;
  if (error != ENOENT && error != ENOTDIR) return SysErrorMessage(error);
  // The file is missing: it is made in the nearest folder of its path that
  // is there, with the folders between. That one must be a folder (a file
  // there is why the path failed with ENOTDIR) that keeps files.
  std::filesystem::path at = std::filesystem::path(path).parent_path();
  // With only /data there, "/data/a/b/disc.iso" tries /data/a/b, then /data/a, and is judged by
  // /data. A relative path ends at the empty path, which stands for the current folder.
  for (;;) {
    const std::string folder = at.empty() ? "." : at.string();
    if (::stat(folder.c_str(), &info) == 0) {
      if (!S_ISDIR(info.st_mode)) return Quoted(folder) + " is not a folder";
      return KernelFileSystemReason(folder);
    }
    if (const int why = errno; why != ENOENT && why != ENOTDIR)
      return Quoted(folder) + ": " + SysErrorMessage(why);
    // The root is its own parent, so without this test the walk would never end; the error
    // reported is that of the path first asked about.
    if (at.empty() || at == at.parent_path()) return SysErrorMessage(error);
    at = at.parent_path();
  }
}

std::string CannotBeUsedText(const std::string& what, const std::string& path) {
  const std::string reason = UnusableFileReason(path);
  // An empty reason is passed on bare, so that callers can test the result for emptiness.
  return reason.empty() ? reason : "The " + what + " " + Quoted(path) + " cannot be used: " + reason;
}

std::string DriveFilesProblem(const std::string& image, const std::string& state) {
  if (!image.empty()) {
    if (std::string problem = CannotBeUsedText("disc image", image); !problem.empty()) return problem;
  }
  return state.empty() ? std::string() : CannotBeUsedText("state file", state);
}

// Signal 0 only probes. ESRCH alone proves the process gone, while EPERM means it runs under
// another user. The test for a positive pid matters because kill takes 0 and negative numbers for
// process groups.
bool ScratchFile::Orphaned() const { return pid > 0 && ::kill(pid, 0) != 0 && errno == ESRCH; }

std::vector<ScratchFile> ScratchFilesOf(const std::vector<std::string>& targets) {
  std::vector<ScratchFile> found;
  for (const std::string& target : targets) {
    const std::filesystem::path path(target);
    const std::string name = path.filename().string();
    std::filesystem::path folder = path.parent_path();
    if (folder.empty()) folder = ".";
    std::error_code error;
    // A folder that cannot be read, or fails midway, ends its own scan without an error; what was
    // found so far is kept.
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error)) {
      ScratchFile file;
      if (!IsTemporaryName(it->path().filename().string(), name, &file.pid)) continue;
      // Built from the target's own parent rather than `folder`, so a bare "disc.iso" yields bare
      // names without "./".
      file.path = (path.parent_path() / it->path().filename()).string();
      // Targets may repeat, or their names may fit the same scratch file; each path is listed
      // once.
      if (std::none_of(found.begin(), found.end(), [&](const ScratchFile& f) { return f.path == file.path; }))
        found.push_back(file);
    }
  }
  return found;
}
