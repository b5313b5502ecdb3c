#include "platform/devices/VirtualFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <utility>

#include "platform/core/Exceptions.h"

namespace fs = std::filesystem;

namespace {

// As many links as the kernel follows before it gives up with ELOOP.
constexpr int kMaxLinks = 40;

std::string Quoted(const std::string& path) { return "\"" + path + "\""; }

std::string Named(const FileRole& role, const std::string& path) {
  return (role.name.empty() ? std::string() : role.name + " ") + Quoted(path);
}

// A descriptor without O_NONBLOCK again: it was only there for the open.
void ClearNonBlocking(int fd) { ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK); }

// The file a path names, links followed one by one, so that a link to a
// file that does not exist yet names where that file will be.
std::string FollowLinks(const std::string& path) {
  std::string current = path;
  for (int hops = 0; hops <= kMaxLinks; ++hops) {
    struct stat info;
    if (::lstat(current.c_str(), &info) != 0) {
      if (errno == ENOENT) return current;
      throw EFCreateError("Cannot write " + Quoted(path) + ": " + SysErrorMessage(errno));
    }
    if (!S_ISLNK(info.st_mode)) return current;
    std::error_code error;
    const fs::path link = fs::read_symlink(current, error);
    if (error) throw EFCreateError("Cannot write " + Quoted(path) + ": " + error.message());
    current = link.is_absolute() ? link.string() : (fs::path(current).parent_path() / link).string();
  }
  throw EFCreateError("Cannot write " + Quoted(path) + ": " + SysErrorMessage(ELOOP));
}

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

OutputFile::OutputFile(const std::string& path) : path_(path), target_(FollowLinks(path)) {
  struct stat info;
  bool replaces = false;
  if (::stat(target_.c_str(), &info) == 0) {
    if (S_ISFIFO(info.st_mode) || S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode)) {
      // Written through: a rename would put a regular file in its place.
      fd_ = ::open(target_.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
      if (fd_ < 0) {
        const int error = errno;
        if (error == ENXIO && S_ISFIFO(info.st_mode))
          throw EFCreateError("Cannot write " + Quoted(path) + ": it is a FIFO that no program reads");
        throw EFCreateError("Cannot write " + Quoted(path) + ": " + SysErrorMessage(error));
      }
      ClearNonBlocking(fd_);
      return;
    }
    if (!S_ISREG(info.st_mode))
      throw EFCreateError("Cannot write " + Quoted(path) + ": it is " + FileKindName(info.st_mode));
    replaces = true;
  } else if (errno != ENOENT) {
    throw EFCreateError("Cannot write " + Quoted(path) + ": " + SysErrorMessage(errno));
  }
  static std::atomic<unsigned> counter{0};
  for (;;) {
    temporary_ = target_ + ".part" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
    fd_ = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd_ >= 0 || errno != EEXIST) break;
  }
  if (fd_ < 0) {
    const int error = errno;
    temporary_.clear();
    throw EFCreateError("Cannot create " + Quoted(path) + ": " + SysErrorMessage(error));
  }
  if (replaces) ::fchmod(fd_, info.st_mode & 07777);
}

OutputFile::~OutputFile() {
  Close();
  if (!temporary_.empty()) ::unlink(temporary_.c_str());
}

void OutputFile::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

void OutputFile::Write(const void* data, std::size_t length) {
  const auto* bytes = static_cast<const char*>(data);
  for (std::size_t done = 0; done < length;) {
    const ssize_t put = ::write(fd_, bytes + done, length - done);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0)
      throw EWriteError("Cannot write " + Quoted(path_) + ": " + SysErrorMessage(put < 0 ? errno : EIO));
    done += static_cast<std::size_t>(put);
  }
}

void OutputFile::Commit() {
  if (temporary_.empty()) {
    const int closed = ::close(std::exchange(fd_, -1));
    if (closed != 0) throw EWriteError("Cannot write " + Quoted(path_) + ": " + SysErrorMessage(errno));
    return;
  }
  if (::fsync(fd_) != 0 || ::close(std::exchange(fd_, -1)) != 0 ||
      ::rename(temporary_.c_str(), target_.c_str()) != 0)
    throw EWriteError("Cannot write " + Quoted(path_) + ": " + SysErrorMessage(errno));
  temporary_.clear();
}
