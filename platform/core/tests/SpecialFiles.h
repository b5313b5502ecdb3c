#pragma once
// FIFOs, devices and links for the tests of what a writer or a reader does
// with them.

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

namespace special_files {

// What is at the path now, the link itself rather than its target.
inline std::string KindOf(const std::string& path) {
  struct stat info;
  if (::lstat(path.c_str(), &info) != 0) return "nothing";
  if (S_ISLNK(info.st_mode)) return "link";
  if (S_ISFIFO(info.st_mode)) return "fifo";
  if (S_ISCHR(info.st_mode)) return "character device";
  if (S_ISBLK(info.st_mode)) return "block device";
  if (S_ISDIR(info.st_mode)) return "folder";
  if (S_ISSOCK(info.st_mode)) return "socket";
  return "regular file";
}

// A character device node in `folder` that behaves as /dev/null ("null")
// or /dev/full ("full"). A writer that wrongly replaced it would replace
// this node, never the machine's own; where no node can be made (no
// privilege), the machine's, which such a user cannot replace. Empty when
// neither is usable.
inline std::string DeviceLike(const std::string& folder, const std::string& name) {
  const std::string own = folder + "/" + name;
  const unsigned minor = name == "null" ? 3 : 7;
  if (::mknod(own.c_str(), S_IFCHR | 0666, makedev(1, minor)) == 0) {
    const int fd = ::open(own.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd >= 0) {
      ::close(fd);
      return own;
    }
    ::unlink(own.c_str());
  }
  return ::geteuid() == 0 ? std::string() : "/dev/" + name;
}

// Ends the test program (SIGALRM) if the test is still running after
// `seconds`: a hang fails the test instead of stalling the run.
class HangGuard {
 public:
  explicit HangGuard(unsigned seconds) { ::alarm(seconds); }
  ~HangGuard() { ::alarm(0); }
  HangGuard(const HangGuard&) = delete;
  HangGuard& operator=(const HangGuard&) = delete;
};

// Reads everything a writer puts into a FIFO. The FIFO counts as read from
// the moment this exists, so a writer that opens it without waiting finds a
// reader; reading stops when the writer closes it or after `limit`.
class FifoReader {
 public:
  explicit FifoReader(const std::string& path, std::chrono::seconds limit = std::chrono::seconds(120)) {
    fd_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ >= 0) thread_ = std::thread([this, limit] { ReadUntilClosed(limit); });
  }
  ~FifoReader() { Wait(); }
  FifoReader(const FifoReader&) = delete;
  FifoReader& operator=(const FifoReader&) = delete;

  bool Opened() const { return fd_ >= 0; }
  // What was read, once the writer has closed the FIFO.
  const std::string& Wait() {
    if (thread_.joinable()) thread_.join();
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    return data_;
  }
  // True when the reading ended because the writer closed the FIFO.
  bool Closed() const { return closed_; }

 private:
  void ReadUntilClosed(std::chrono::seconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    // Until a writer has come, poll reports nothing; after it has gone, the
    // FIFO hangs up.
    while (std::chrono::steady_clock::now() < end) {
      pollfd wait{fd_, POLLIN, 0};
      if (::poll(&wait, 1, 100) <= 0) continue;
      char buffer[65536];
      const ssize_t got = ::read(fd_, buffer, sizeof buffer);
      if (got > 0) {
        data_.append(buffer, static_cast<std::size_t>(got));
      } else if (got == 0 || (wait.revents & POLLHUP) != 0) {
        closed_ = true;
        return;
      }
    }
  }

  int fd_ = -1;
  std::string data_;
  bool closed_ = false;
  std::thread thread_;
};

}  // namespace special_files
