#include "platform/devices/VirtualFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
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

// A descriptor without O_NONBLOCK again: it was only there for the open.
void ClearNonBlocking(int fd) { ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK); }

}  // namespace

int OpenRegularFile(const std::string& path, bool writable, const FileRole& role) {
  const int fd = ::open(path.c_str(), (writable ? O_RDWR : O_RDONLY) | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    const int error = errno;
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

bool ScratchFile::Orphaned() const { return pid > 0 && ::kill(pid, 0) != 0 && errno == ESRCH; }

std::vector<ScratchFile> ScratchFilesOf(const std::vector<std::string>& targets) {
  std::vector<ScratchFile> found;
  for (const std::string& target : targets) {
    const std::filesystem::path path(target);
    const std::string name = path.filename().string();
    std::filesystem::path folder = path.parent_path();
    if (folder.empty()) folder = ".";
    std::error_code error;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error)) {
      ScratchFile file;
      if (!IsTemporaryName(it->path().filename().string(), name, &file.pid)) continue;
      file.path = (path.parent_path() / it->path().filename()).string();
      if (std::none_of(found.begin(), found.end(), [&](const ScratchFile& f) { return f.path == file.path; }))
        found.push_back(file);
    }
  }
  return found;
}
