#include "platform/devices/VirtualFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <utility>

#include "platform/core/Exceptions.h"


namespace {

std::string Quoted(const std::string& path) { return "\"" + path + "\""; }

std::string Named(const FileRole& role, const std::string& path) {
  return (role.name.empty() ? std::string() : role.name + " ") + Quoted(path);
}

// A descriptor without O_NONBLOCK again: it was only there for the open.
void ClearNonBlocking(int fd) { ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK); }

}  // namespace

std::string FileKindName(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISLNK(mode)) return "a symbolic link";
  return "a regular file";
}

int OpenRegularFile(const std::string& path, bool writable, const FileRole& role) {
  const int fd = ::open(path.c_str(), (writable ? O_RDWR : O_RDONLY) | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    const int error = errno;
    if (error == EISDIR) throw EFOpenError(Quoted(path) + " is a folder, not " + role.kind);
    throw EFOpenError("Cannot open " + Named(role, path) + ": " + SysErrorMessage(error));
  }
  struct stat info;
  if (::fstat(fd, &info) != 0) {
    const int error = errno;
    ::close(fd);
    throw EFOpenError("Cannot open " + Named(role, path) + ": " + SysErrorMessage(error));
  }
  if (!S_ISREG(info.st_mode)) {
    ::close(fd);
    throw EFOpenError(Quoted(path) + " is " + FileKindName(info.st_mode) + ", not " + role.kind);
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
  if (errno == ENOENT) return false;
  throw EFOpenError("Cannot open " + Named(role, path) + ": " + SysErrorMessage(errno));
}
