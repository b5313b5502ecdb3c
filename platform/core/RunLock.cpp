#include "platform/core/RunLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

TRunLock::TRunLock(const std::string& path, const std::function<void()>& when_alone) {
  std::error_code ignored;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
  // Close-on-exec: a process the program starts (the audio burning process,
  // which may outlive it) is no copy of the program.
  fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd_ < 0) return;
  if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) {
    alone_ = true;
    if (when_alone) when_alone();
  }
  // Shared with every other copy from here on; a copy still tidying holds
  // it alone for a moment, which this one waits out.
  int got;
  do {
    got = ::flock(fd_, LOCK_SH);
  } while (got != 0 && errno == EINTR);
}

TRunLock::~TRunLock() {
  if (fd_ >= 0) ::close(fd_);
}
