#pragma once
// Holding a running audio burning process still at a point of the test's
// choosing, so that an order or a kill always lands in the middle of a
// track however fast the machine burns.

#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

namespace held_process {

// Waits until the file at `path` holds at least `bytes` (the virtual disc's
// audio image, as the burn goes on), for at most `limit`.
inline bool WaitForSize(const std::string& path, long long bytes,
                        std::chrono::seconds limit = std::chrono::seconds(120)) {
  const auto end = std::chrono::steady_clock::now() + limit;
  for (;;) {
    struct stat info;
    if (::stat(path.c_str(), &info) == 0 && info.st_size >= bytes) return true;
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// Stops `child` (SIGSTOP) at a moment it holds no lock on the exchange file
// `exchange`, so that the test can read and write the file while it waits;
// false when the process ended first. SIGCONT lets it go on.
inline bool HoldStill(pid_t child, const std::string& exchange) {
  const std::string lock = exchange + ".lock";
  for (;;) {
    ::kill(child, SIGSTOP);
    int status = 0;
    if (::waitpid(child, &status, WUNTRACED) != child || !WIFSTOPPED(status)) return false;
    const int fd = ::open(lock.c_str(), O_RDWR | O_CLOEXEC);
    const bool free = fd < 0 || ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    if (fd >= 0) ::close(fd);
    if (free) return true;
    ::kill(child, SIGCONT);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

}  // namespace held_process
