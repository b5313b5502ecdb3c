#pragma once
// The fixture of the tools' tests: a folder of the test's own, and the
// tools of build/bin run in it as child processes, as a user runs them.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/tests/NonRegularFiles.h"
#include "platform/gui/testmain/Patience.h"
#include "tools/tests/ChildTool.h"
#include "TestPaths.h"

namespace tool_tests {

namespace fs = std::filesystem;
using special_files::FifoReader;
using special_files::KindOf;

inline constexpr int kSectorSize = 2048;
inline constexpr int kTimedOut = 124;  // timeout(1)'s status for a run it ended
inline constexpr int kNeverPaused = -2;  // RunInterrupted: the tool never reached the pause point
inline constexpr int kDidNotEnd = -3;    // RunInterrupted: the signal did not end the tool

inline std::string Q(const std::string& text) { return "'" + text + "'"; }

inline std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

inline bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// An image's volume descriptors, as a reader of the disc finds them.
inline bool LooksLikeAnImage(const std::string& bytes) {
  return bytes.size() >= 18 * kSectorSize && bytes.size() % kSectorSize == 0 &&
         bytes.compare(16 * kSectorSize + 1, 5, "CD001") == 0;
}

struct Outcome {
  int status = -1;     // the exit status, 128 + the signal for a killed tool
  std::string output;  // stdout and stderr together
};

class ToolTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "tools-test-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    const char* bin = std::getenv("BURNER_BIN_DIR");
    bin_ = bin != nullptr ? std::string(bin) : std::string(BurnerBinaryDir()) + "/bin";
  }
  void TearDown() override {
    std::error_code ignored;
    // Folders a test closed to everyone must open again to be removed.
    for (const auto& entry : fs::recursive_directory_iterator(dir_, ignored))
      if (entry.is_directory(ignored)) fs::permissions(entry.path(), fs::perms::owner_all, ignored);
    fs::permissions(dir_, fs::perms::owner_all, ignored);
    fs::remove_all(dir_, ignored);
  }

  std::string Path(const std::string& name) const { return (dir_ / name).string(); }

  // Runs a tool of build/bin in the test's folder, for at most a minute.
  // `as_user` runs it as an ordinary user when the test runs as root, for
  // whom no permission bit would make a folder unreadable.
  Outcome Run(const std::string& tool, const std::vector<std::string>& args, bool as_user = false,
              const std::string& program = {}) {
    return RunIn(dir_.string(), tool, args, as_user, program);
  }
  // The same, run in `folder`.
  Outcome RunIn(const std::string& folder, const std::string& tool, const std::vector<std::string>& args,
                bool as_user = false, const std::string& program = {}) {
    std::string command = "cd " + Q(folder) + " && QT_QPA_PLATFORM=offscreen timeout -k 5 " +
                          std::to_string(kChildLimitSeconds) + " ";
    if (as_user && ::geteuid() == 0) command += "setpriv --reuid=65534 --regid=65534 --clear-groups ";
    command += Q(program.empty() ? bin_ + "/" + tool : program);
    for (const std::string& arg : args) command += " " + Q(arg);
    Outcome outcome;
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr) return outcome;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
      outcome.output.append(buffer, n);
    const int raw = ::pclose(pipe);
    outcome.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : WIFSIGNALED(raw) ? 128 + WTERMSIG(raw) : -1;
    return outcome;
  }

  // An image of `blocks` blocks whose every block differs from the others
  // and from zeros, so that a copy of the wrong disc, or a half-made one,
  // shows.
  std::string Image(const std::string& name, int blocks, char seed) {
    std::string bytes(static_cast<std::size_t>(blocks) * kSectorSize, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i)
      bytes[i] = static_cast<char>(seed + (i / kSectorSize) * 7 + i % 251 + 1);
    Write(name, bytes);
    return bytes;
  }

  // Runs a tool of build/bin in the test's folder under strace, which sends
  // it `signal_name` on entry to its `nth` call of `syscall`; returns how it
  // ended.
  Outcome RunStruck(const std::string& syscall, int nth, const std::string& signal_name, const std::string& tool,
                    const std::vector<std::string>& args) {
    std::vector<std::string> argv = {"strace", "-f", "-qq", "-o", "/dev/null", "-e", "trace=" + syscall, "-e",
                                     "inject=" + syscall + ":signal=" + signal_name + ":when=" + std::to_string(nth),
                                     bin_ + "/" + tool};
    argv.insert(argv.end(), args.begin(), args.end());
    ChildTool child(dir_.string(), argv, dir_.string() + ".log");
    Outcome outcome;
    outcome.status = child.Wait();
    outcome.output = child.Output();
    fs::remove(dir_.string() + ".log");
    return outcome;
  }

  // The preload library, which shows peer programs (xorriso, sg_raw) the
  // virtual drives of a drive map, and whether it and xorriso are there.
  std::string Preload() const { return bin_ + "/burner-preload.so"; }
  bool PeerUsable() const {
    return fs::exists(Preload()) && OnPath("xorriso");
  }
  // Where peers find drive E: the first device name the kernel has not taken.
  static std::string PeerDevice() {
    for (int n = 0;; ++n) {
      const std::string path = "/dev/sr" + std::to_string(n);
      if (!fs::exists(path)) return path;
    }
  }
  // Runs a peer program in `folder` through the preload library, with the
  // drive-map file `map` and its drive E at PeerDevice().
  Outcome RunPeer(const std::string& folder, const std::string& map, const std::vector<std::string>& command) {
    std::vector<std::string> args = {"BURNER_DRIVE_MAP=" + map, "BURNER_PRELOAD_DEVICES=" + PeerDevice() + "=E",
                                     "LD_PRELOAD=" + Preload()};
    args.insert(args.end(), command.begin(), command.end());
    return RunIn(folder, "env", args, false, "env");
  }

  // Runs a tool in the test's folder until it reaches the pause point
  // `point` (BURNER_TEST_PAUSE, see TestPausePoint in
  // platform/core/AtomicFile.h), sends it `signal_number` there and returns
  // how it ended. A tool that never reaches the point is killed; its status
  // is then kNeverPaused. One the signal does not end within a minute is
  // killed; its status is then kDidNotEnd.
  Outcome RunInterrupted(const std::string& tool, const std::vector<std::string>& args, const std::string& point,
                         int signal_number) {
    // The FIFO lies beside the folder, which then holds only what the tool left.
    const std::string fifo = dir_.string() + ".pause";
    ::unlink(fifo.c_str());
    Outcome outcome;
    if (::mkfifo(fifo.c_str(), 0600) != 0) return outcome;
    int output[2];
    if (::pipe2(output, O_CLOEXEC) != 0) return outcome;
    const std::string program = bin_ + "/" + tool;
    std::vector<std::string> words = {program};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    const std::string pause = point + "=" + fifo;
    const pid_t child = ::fork();
    if (child == 0) {
      ::dup2(output[1], 1);
      ::dup2(output[1], 2);
      for (const int s : {SIGINT, SIGTERM, SIGHUP}) ::signal(s, SIG_DFL);
      ::setenv("BURNER_TEST_PAUSE", pause.c_str(), 1);
      ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
      if (::chdir(dir_.c_str()) == 0) ::execv(program.c_str(), argv.data());
      ::_exit(127);
    }
    ::close(output[1]);
    bool reached = false;
    if (child > 0) {
      FifoReader paused(fifo, std::chrono::seconds(60));
      // "POINT TID": the signal goes to the thread that waits there (see
      // TestPausePoint).
      const std::string line = paused.Wait();
      const std::string prefix = point + " ";
      const pid_t waiting = line.starts_with(prefix) && line.ends_with("\n")
                                ? static_cast<pid_t>(std::atoi(line.c_str() + prefix.size()))
                                : 0;
      reached = waiting > 0;
      if (!reached || ::syscall(SYS_tgkill, child, waiting, signal_number) != 0) ::kill(child, SIGKILL);
    }
    // The signal must end the tool within a minute; one that has not ended
    // by then is killed.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    bool ended = true;
    char buffer[4096];
    for (;;) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      pollfd wait_for{output[0], POLLIN, 0};
      if (ended && (left.count() <= 0 || ::poll(&wait_for, 1, static_cast<int>(left.count())) == 0)) {
        ended = false;
        if (child > 0) ::kill(child, SIGKILL);
      }
      const ssize_t n = ::read(output[0], buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      outcome.output.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(output[0]);
    int raw = 0;
    if (child > 0 && ::waitpid(child, &raw, 0) == child)
      outcome.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : WIFSIGNALED(raw) ? 128 + WTERMSIG(raw) : -1;
    if (!reached) outcome.status = kNeverPaused;
    if (reached && !ended) outcome.status = kDidNotEnd;
    ::unlink(fifo.c_str());
    return outcome;
  }

  // The names in the test's folder that hold `part` (leftovers of a write).
  std::vector<std::string> NamesHolding(const std::string& part) const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_)) {
      const std::string name = entry.path().filename().string();
      if (Contains(name, part)) names.push_back(name);
    }
    return names;
  }

  // Lets an ordinary user (see Run) into the test's folder.
  void OpenToUsers() const {
    fs::permissions(dir_, fs::perms::all & ~fs::perms::others_write & ~fs::perms::group_write);
  }

  void Write(const std::string& name, const std::string& text) const { std::ofstream(Path(name)) << text; }
  void MakeFifo(const std::string& name) const { ASSERT_EQ(::mkfifo(Path(name).c_str(), 0666), 0); }

  fs::path dir_;
  std::string bin_;
};

}  // namespace tool_tests
