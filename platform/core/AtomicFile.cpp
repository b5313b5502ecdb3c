#include "platform/core/AtomicFile.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/Clock.h"
#include "platform/core/CommitJournal.h"
#include "platform/core/Exceptions.h"
#include "platform/core/FileUtils.h"

namespace {

std::atomic<const ScopedAtomicWriteFault::Hook*> current_fault{nullptr};

std::string FolderOf(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// Makes the renames and removals in a file's folder survive a power cut.
void FlushFolder(const std::string& path) {
  const int dir = open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    fsync(dir);
    close(dir);
  }
}

// Temporary files being written, for the signal handlers to remove. A slot
// holds the path's characters while its OutputFile lives; reading it and
// unlinking are all a handler may safely do.
constexpr int kSignalSlots = 64;
std::atomic<const char*> temporaries[kSignalSlots];

extern "C" void RemoveTemporariesAndEnd(int signal_number) {
  const int saved = errno;
  for (auto& slot : temporaries) {
    if (const char* path = slot.load()) unlink(path);
  }
  // The action is the default again (SA_RESETHAND): the signal, raised once
  // more, ends the program as it would have without us.
  errno = saved;
  raise(signal_number);
}

void RemoveTemporariesOnSignals() {
  static std::once_flag once;
  std::call_once(once, [] {
    for (const int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
      struct sigaction current {};
      // A signal the program ignores or handles itself is left to it.
      if (sigaction(signal_number, nullptr, &current) != 0 || (current.sa_flags & SA_SIGINFO) != 0 ||
          current.sa_handler != SIG_DFL)
        continue;
      struct sigaction action {};
      action.sa_handler = RemoveTemporariesAndEnd;
      sigemptyset(&action.sa_mask);
      action.sa_flags = SA_RESETHAND;
      sigaction(signal_number, &action, nullptr);
    }
  });
}

int RememberTemporary(const char* path) {
  for (int i = 0; i < kSignalSlots; ++i) {
    const char* empty = nullptr;
    if (temporaries[i].compare_exchange_strong(empty, path)) return i;
  }
  return -1;  // more writes at once than slots: this one is not cleaned up after a signal
}

// SIGINT, SIGTERM and SIGHUP wait in this thread while it lives.
class EndingSignalsHeldBack {
 public:
  EndingSignalsHeldBack() {
    sigset_t ending;
    sigemptyset(&ending);
    for (const int signal_number : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&ending, signal_number);
    pthread_sigmask(SIG_BLOCK, &ending, &previous_);
  }
  ~EndingSignalsHeldBack() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
  EndingSignalsHeldBack(const EndingSignalsHeldBack&) = delete;
  EndingSignalsHeldBack& operator=(const EndingSignalsHeldBack&) = delete;

 private:
  sigset_t previous_;
};

// Writing to a FIFO whose reader has gone raises SIGPIPE, which would end
// the whole program. Held back in this thread for the length of a write, it
// leaves the write to fail with EPIPE, which the writer reports.
class SigpipeHeldBack {
 public:
  SigpipeHeldBack() {
    sigemptyset(&pipe_);
    sigaddset(&pipe_, SIGPIPE);
    sigset_t pending;
    sigpending(&pending);
    was_pending_ = sigismember(&pending, SIGPIPE) == 1;
    pthread_sigmask(SIG_BLOCK, &pipe_, &previous_);
  }
  ~SigpipeHeldBack() {
    sigset_t pending;
    if (!was_pending_ && sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1) {
      const timespec now{};
      while (sigtimedwait(&pipe_, nullptr, &now) < 0 && errno == EINTR) {
      }
    }
    pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
  }
  SigpipeHeldBack(const SigpipeHeldBack&) = delete;
  SigpipeHeldBack& operator=(const SigpipeHeldBack&) = delete;

 private:
  sigset_t pipe_;
  sigset_t previous_;
  bool was_pending_ = false;
};

constexpr char kHiddenLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
constexpr int kHiddenRandomLength = 8;

std::string HiddenTemporaryName(const std::string& target) {
  const auto slash = target.rfind('/');
  const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
  std::string path = FolderOf(target) + "/." + name + ".";
  for (int i = 0; i < kHiddenRandomLength; ++i)
    path += kHiddenLetters[TheRandom().Next(sizeof kHiddenLetters - 1)];
  return path + ".tmp";
}

std::string PartTemporaryName(const std::string& target) {
  static std::atomic<unsigned> counter{0};
  return target + ".part" + std::to_string(getpid()) + "-" + std::to_string(counter++);
}

void Stage(AtomicWriteStage stage, const std::string& temporary) {
  if (const auto* hook = current_fault.load()) (*hook)(stage, temporary);
}

}  // namespace

std::string OutputTarget(const std::string& path, std::string& failure) {
  // As many links as the system itself follows in one path.
  constexpr int kMostLinks = 40;
  std::string at = path;
  for (int links = 0; links <= kMostLinks; ++links) {
    struct stat info;
    // Not a link (or nothing there yet): the write goes here. A folder on
    // the way that cannot be looked at fails the write with its own reason.
    if (lstat(at.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return at;
    char next[PATH_MAX];
    const ssize_t length = readlink(at.c_str(), next, sizeof next - 1);
    if (length <= 0) return at;
    const std::string link(next, static_cast<std::size_t>(length));
    at = link.front() == '/' ? link : FolderOf(at) + "/" + link;
  }
  failure = SysErrorMessage(ELOOP);
  return {};
}

bool IsTemporaryName(const std::string& name, const std::string& target_name, pid_t* pid) {
  if (pid != nullptr) *pid = 0;
  // ".<name>.XXXXXXXX.tmp"
  const std::string hidden_head = "." + target_name + ".";
  if (name.size() == hidden_head.size() + kHiddenRandomLength + 4 && name.rfind(hidden_head, 0) == 0 &&
      name.compare(name.size() - 4, 4, ".tmp") == 0 &&
      name.find_first_not_of(kHiddenLetters, hidden_head.size()) == name.size() - 4)
    return true;
  // "<name>.part<pid>-<n>"
  const std::string part_head = target_name + ".part";
  if (name.rfind(part_head, 0) != 0) return false;
  const std::string rest = name.substr(part_head.size());
  const std::size_t dash = rest.find('-');
  const auto digits = [](const std::string& text) {
    return !text.empty() && text.size() <= 9 && text.find_first_not_of("0123456789") == std::string::npos;
  };
  if (dash == std::string::npos || !digits(rest.substr(0, dash)) || !digits(rest.substr(dash + 1)))
    return false;
  if (pid != nullptr) *pid = static_cast<pid_t>(std::stoul(rest.substr(0, dash)));
  return true;
}

void TestPausePoint(const char* point) {
  static std::atomic<bool> reached{false};
  static const char* const wanted = std::getenv("BURNER_TEST_PAUSE");
  if (wanted == nullptr) return;
  const char* equals = std::strchr(wanted, '=');
  if (equals == nullptr || std::string_view(wanted, static_cast<std::size_t>(equals - wanted)) != point ||
      reached.exchange(true))
    return;
  const int fd = open(equals + 1, O_WRONLY | O_CLOEXEC);
  if (fd >= 0) {
    // The thread that waits is named, so that the test's signal reaches
    // it: a signal sent to the process goes to its main thread, and
    // ThreadSanitizer holds one back there until that thread calls into it
    // again, which a main thread waiting for this one never does.
    const std::string line = std::string(point) + " " + std::to_string(gettid()) + "\n";
    [[maybe_unused]] const ssize_t ignored = write(fd, line.data(), line.size());
    close(fd);
  }
  // Waits for the signal that ends the program, the signals blocked now kept
  // blocked. ThreadSanitizer holds a signal back until the thread calls
  // into it again, and loses some that come while the thread sleeps in
  // usleep, pause or poll; sigsuspend is handed each one.
  sigset_t blocked;
  pthread_sigmask(SIG_BLOCK, nullptr, &blocked);
  for (;;) sigsuspend(&blocked);
}

OutputFile::OutputFile(const std::string& path, Temporary naming) {
  target_ = OutputTarget(path, failure_);
  if (target_.empty()) return;
  struct stat info;
  if (stat(target_.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
    if (S_ISFIFO(info.st_mode) || S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode)) {
      if (OpenInPlace(target_)) return;
      if (!failure_.empty()) return;
      // It became a regular file meanwhile: replace it as one.
    } else {
      failure_ = NotRegularFileReason(info.st_mode);
      return;
    }
  }
  OpenTemporary(target_, naming);
}

OutputFile::~OutputFile() {
  if (fd_ >= 0) close(fd_);
  if (remove_temporary_) unlink(writing_to_.c_str());
  ForgetTemporary();
}

void OutputFile::ForgetTemporary() {
  if (signal_slot_ >= 0) temporaries[signal_slot_].store(nullptr);
  signal_slot_ = -1;
}

bool OutputFile::OpenInPlace(const std::string& target) {
  // Not blocking: a FIFO's open would otherwise wait for a reader.
  do {
    fd_ = open(target.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  } while (fd_ < 0 && errno == EINTR);
  struct stat info;
  if (fd_ < 0) {
    const int error = errno;
    if (error == ENXIO && stat(target.c_str(), &info) == 0 && S_ISFIFO(info.st_mode)) {
      failure_ = "No process is reading the FIFO";
    } else {
      Fail(error);
    }
    return false;
  }
  if (fstat(fd_, &info) != 0) {
    Fail(errno);
    return false;
  }
  if (S_ISREG(info.st_mode)) {
    close(fd_);
    fd_ = -1;
    return false;
  }
  if (fcntl(fd_, F_SETFL, fcntl(fd_, F_GETFL) & ~O_NONBLOCK) != 0) {
    Fail(errno);
    return false;
  }
  writing_to_ = target;
  through_ = true;
  fifo_ = S_ISFIFO(info.st_mode);
  block_device_ = S_ISBLK(info.st_mode);
  return true;
}

bool OutputFile::OpenTemporary(const std::string& target, Temporary naming) {
  // The handlers that remove temporary files are in place before the first
  // one exists, and the name is known to them before the file is made (the
  // signals wait meanwhile in this thread), so a signal at any moment ends
  // the program without leaving one behind.
  RemoveTemporariesOnSignals();
  int error = 0;
  {
    EndingSignalsHeldBack held;
    for (int attempt = 0; attempt < 100; ++attempt) {
      ForgetTemporary();
      writing_to_ = naming == Temporary::Hidden ? HiddenTemporaryName(target) : PartTemporaryName(target);
      signal_slot_ = RememberTemporary(writing_to_.c_str());
      // Mode 0666, so that the umask shapes a new file's permissions just as a
      // plain create would.
      fd_ = open(writing_to_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (fd_ >= 0) break;
      error = errno;
      if (error != EEXIST) break;
    }
    if (fd_ < 0) ForgetTemporary();
  }
  if (fd_ < 0) {
    Fail(error);
    return false;
  }
  remove_temporary_ = true;
  // A replaced file keeps its permissions.
  struct stat old;
  if (stat(target.c_str(), &old) == 0 && fchmod(fd_, old.st_mode & 07777) != 0) {
    Fail(errno);
    close(fd_);
    fd_ = -1;
    return false;
  }
  return true;
}

void OutputFile::Fail(int error) {
  if (failure_.empty()) failure_ = SysErrorMessage(error);
}

bool OutputFile::Write(const void* data, std::size_t size) {
  if (fd_ < 0 || !failure_.empty()) return false;
  std::optional<SigpipeHeldBack> held;
  if (fifo_) held.emplace();
  const auto* bytes = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t done = write(fd_, bytes, size);
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) {
      Fail(done < 0 ? errno : ENOSPC);
      return false;
    }
    bytes += done;
    size -= static_cast<std::size_t>(done);
  }
  if (!through_) TestPausePoint("output-written");
  return true;
}

bool OutputFile::Flush() {
  if (fd_ < 0 || !failure_.empty()) return false;
  // A FIFO or a character device holds nothing that a flush would keep.
  if ((!through_ || block_device_) && fsync(fd_) != 0) {
    Fail(errno);
    return false;
  }
  flushed_ = true;
  return true;
}

bool OutputFile::Close() {
  if (fd_ < 0 || !failure_.empty()) return false;
  const int fd = fd_;
  fd_ = -1;
  if (close(fd) != 0) {
    Fail(errno);
    return false;
  }
  return true;
}

bool OutputFile::PutInPlace() {
  if (through_) return true;
  if (rename(writing_to_.c_str(), target_.c_str()) != 0) {
    Fail(errno);
    return false;
  }
  remove_temporary_ = false;
  ForgetTemporary();
  // Make the rename itself survive a power cut. Failing here changes nothing
  // the caller could act on: the file is already whole.
  if (flushed_) FlushFolder(target_);
  return true;
}

void OutputFile::KeepTemporary() {
  remove_temporary_ = false;
  ForgetTemporary();
}

bool OutputFile::Commit() { return Close() && PutInPlace(); }

namespace {

bool Exists(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0;
}

constexpr std::size_t kJournalLimit = 1 << 20;

}  // namespace

bool CommitTogether(OutputFile& first, OutputFile& second, const std::string& journal,
                    const std::vector<std::string>& remove_after) {
  EndingSignalsHeldBack held;
  if (!first.Close() || !second.Close()) return false;
  // A target written in place has nothing to rename, and nothing to journal.
  std::vector<std::pair<std::string, std::string>> renames;
  for (const OutputFile* file : {&first, &second})
    if (!file->through_) renames.emplace_back(file->writing_to_, file->target_);
  try {
    WriteFileAtomically(journal, CommitJournalText(journal, renames, remove_after));
  } catch (const Exception& error) {
    first.failure_ = error.Message();
    return false;
  }
  // From here on the change is decided: a crash leaves the journal, which
  // says what is left to do.
  if (!first.PutInPlace()) {
    unlink(journal.c_str());
    return false;
  }
  if (!second.PutInPlace()) {
    second.KeepTemporary();  // the journal names it
    return false;
  }
  for (const std::string& path : remove_after) unlink(path.c_str());
  unlink(journal.c_str());
  FlushFolder(journal);
  return true;
}

bool FinishInterruptedCommit(const std::string& journal, const CommitBounds& bounds) {
  if (!Exists(journal)) return false;
  std::string reason;
  const int fd = OpenRegularFileForReading(journal, reason);
  if (fd < 0) throw EReadError("Cannot read the commit journal \"" + journal + "\": " + reason);
  std::string text;
  char buffer[65536];
  for (;;) {
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    text.append(buffer, static_cast<std::size_t>(got));
    if (text.size() > kJournalLimit) break;
  }
  close(fd);
  const CommitSteps steps = ReadCommitJournal(journal, text, bounds);
  // The renames were made in order: the ones whose file has gone are done,
  // and the first one still to do is followed only by others still to do.
  bool pending = false;
  for (const auto& [from, to] : steps.renames) {
    if (!Exists(from)) {
      if (pending)
        throw EReadError("The commit journal \"" + journal + "\" names \"" + from +
                         "\", which is missing although a rename before it was never made");
      continue;
    }
    pending = true;
  }
  EndingSignalsHeldBack held;
  for (const auto& [from, to] : steps.renames) {
    if (Exists(from) && rename(from.c_str(), to.c_str()) != 0) {
      const int error = errno;
      throw EWriteError("Cannot rename \"" + from + "\" to \"" + to + "\": " + SysErrorMessage(error));
    }
  }
  for (const std::string& path : steps.removals) unlink(path.c_str());
  if (unlink(journal.c_str()) != 0 && errno != ENOENT) {
    const int error = errno;
    throw EWriteError("Cannot remove the commit journal \"" + journal + "\": " + SysErrorMessage(error));
  }
  FlushFolder(journal);
  return true;
}

ScopedAtomicWriteFault::ScopedAtomicWriteFault(Hook hook)
    : hook_(std::move(hook)), previous_(current_fault.exchange(&hook_)) {}

ScopedAtomicWriteFault::~ScopedAtomicWriteFault() { current_fault.store(previous_); }

void WriteFileAtomically(const std::string& path, std::string_view bytes) {
  OutputFile file(path, OutputFile::Temporary::Hidden);
  if (!file.Opened()) throw EFCreateError("Cannot create file \"" + path + "\". " + file.Failure());
  const auto fail = [&] { throw EWriteError("Unable to write to " + path + ". " + file.Failure()); };
  Stage(AtomicWriteStage::TemporaryCreated, file.WritingTo());
  const std::size_t half = bytes.size() / 2;
  if (!file.Write(bytes.data(), half)) fail();
  Stage(AtomicWriteStage::HalfWritten, file.WritingTo());
  if (!file.Write(bytes.data() + half, bytes.size() - half)) fail();
  Stage(AtomicWriteStage::Written, file.WritingTo());
  if (!file.Flush()) fail();
  Stage(AtomicWriteStage::Flushed, file.WritingTo());
  if (!file.Commit()) fail();
}

std::string ReadWholeFile(const std::string& path) {
  struct stat info;
  if (stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode))
    throw EReadError("Cannot read file \"" + path + "\". " + NotRegularFileReason(info.st_mode));
  std::string reason;
  const int fd = OpenRegularFileForReading(path, reason);
  if (fd < 0) throw EFOpenError("Cannot open file \"" + path + "\". " + reason);
  std::string data;
  char buffer[65536];
  for (;;) {
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      const int error = errno;
      close(fd);
      throw EReadError("Cannot read file \"" + path + "\". " + SysErrorMessage(error));
    }
    if (got == 0) break;
    data.append(buffer, static_cast<std::size_t>(got));
  }
  close(fd);
  return data;
}
