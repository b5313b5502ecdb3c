#pragma once
// A tool run as a child process that the test keeps going beside others:
// what it prints is gathered in a file and watched while it runs, it can be
// stopped, continued or killed at a moment the test chooses, and its end is
// waited for with a limit. Programs are looked up on PATH (strace) or given
// with their path (the tools of build/bin).

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace tool_tests {

class ChildTool {
 public:
  // Starts `argv` in `folder`, its output going to `log`, with the
  // environment's variables and `env` ("NAME=value") besides.
  ChildTool(const std::string& folder, std::vector<std::string> argv, const std::string& log,
            const std::vector<std::string>& env = {})
      : log_(log) {
    std::vector<char*> words;
    for (std::string& word : argv) words.push_back(word.data());
    words.push_back(nullptr);
    // LeakSanitizer cannot work under ptrace and fails a traced tool at its
    // end: a tool run under strace in a sanitizer build goes without it.
    const char* asan = std::getenv("ASAN_OPTIONS");
    const std::string untraced_leaks = std::string(asan ? asan : "") + ":detect_leaks=0";
    const bool traced = argv.front() == "strace";
    pid_ = ::fork();
    if (pid_ == 0) {
      const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
      if (out < 0 || ::chdir(folder.c_str()) != 0) ::_exit(127);
      ::dup2(out, 1);
      ::dup2(out, 2);
      for (const int s : {SIGINT, SIGTERM, SIGHUP}) ::signal(s, SIG_DFL);
      for (const std::string& pair : env) ::putenv(const_cast<char*>(pair.c_str()));
      ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
      if (traced) ::setenv("ASAN_OPTIONS", untraced_leaks.c_str(), 1);
      ::execvp(words[0], words.data());
      ::_exit(127);
    }
  }
  ~ChildTool() {
    if (Running()) {
      ::kill(pid_, SIGKILL);
      Wait(std::chrono::seconds(10));
    }
  }
  ChildTool(const ChildTool&) = delete;
  ChildTool& operator=(const ChildTool&) = delete;

  pid_t Pid() const { return pid_; }
  bool Running() {
    Reap(false);
    return pid_ > 0 && status_ == kRunning;
  }

  // What it printed so far.
  std::string Output() const {
    std::ifstream in(log_, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  // Waits until it printed `part` (true) or ended without doing so (false).
  bool WaitForOutput(const std::string& part, std::chrono::seconds limit = std::chrono::seconds(60)) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < until) {
      if (Output().find(part) != std::string::npos) return true;
      if (!Running()) return Output().find(part) != std::string::npos;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }

  // Waits until its process (or a process it started, for a tool run under
  // strace) is stopped by a signal; false when it ended or the limit passed.
  // A tracer's own short stops at each system call do not count: the
  // process must stay stopped for a while.
  bool WaitUntilStopped(std::chrono::seconds limit = std::chrono::seconds(60)) {
    const auto until = std::chrono::steady_clock::now() + limit;
    pid_t candidate = -1;
    int samples = 0;
    while (std::chrono::steady_clock::now() < until && Running()) {
      pid_t now = -1;
      for (const pid_t pid : Family()) {
        const char state = StateOf(pid);
        if (state == 't' || state == 'T') now = pid;
      }
      samples = now > 0 && now == candidate ? samples + 1 : 0;
      candidate = now;
      if (samples >= 30) {
        stopped_ = candidate;
        return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }
  // Continues the process WaitUntilStopped found.
  void Continue() {
    if (stopped_ > 0) ::kill(stopped_, SIGCONT);
  }

  // Its exit status (128 + the signal for one killed), waiting at most
  // `limit`; a tool still running then is killed and -2 returned.
  int Wait(std::chrono::seconds limit = std::chrono::seconds(60)) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (Running()) {
      if (std::chrono::steady_clock::now() >= until) {
        ::kill(pid_, SIGKILL);
        Reap(true);
        return -2;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return status_;
  }

 private:
  static constexpr int kRunning = -1000;

  void Reap(bool block) {
    if (pid_ <= 0 || status_ != kRunning) return;
    int raw = 0;
    if (::waitpid(pid_, &raw, block ? 0 : WNOHANG) == pid_) {
      status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : WIFSIGNALED(raw) ? 128 + WTERMSIG(raw) : -1;
    }
  }

  // The process's line in /proc, or nothing once it has gone: a process
  // can end between the opening and the reading, which then fails with
  // ESRCH (a stream would throw there).
  static std::string StatOf(pid_t pid) {
    const int fd = ::open(("/proc/" + std::to_string(pid) + "/stat").c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {};
    std::string text;
    char chunk[512];
    ssize_t got = 0;
    while ((got = ::read(fd, chunk, sizeof chunk)) > 0) text.append(chunk, static_cast<size_t>(got));
    ::close(fd);
    return got < 0 ? std::string() : text;
  }

  static char StateOf(pid_t pid) {
    const std::string text = StatOf(pid);
    const auto paren = text.rfind(')');
    return paren == std::string::npos || paren + 2 >= text.size() ? '?' : text[paren + 2];
  }

  static pid_t ParentOf(pid_t pid) {
    const std::string text = StatOf(pid);
    const auto paren = text.rfind(')');
    if (paren == std::string::npos) return 0;
    std::istringstream rest(text.substr(paren + 2));
    char state = 0;
    pid_t parent = 0;
    rest >> state >> parent;
    return parent;
  }

  // The process and its children.
  std::vector<pid_t> Family() const {
    std::vector<pid_t> family = {pid_};
    if (DIR* proc = ::opendir("/proc")) {
      while (const dirent* entry = ::readdir(proc)) {
        const pid_t pid = static_cast<pid_t>(std::atoi(entry->d_name));
        if (pid > 0 && ParentOf(pid) == pid_) family.push_back(pid);
      }
      ::closedir(proc);
    }
    return family;
  }

  std::string log_;
  pid_t pid_ = -1;
  pid_t stopped_ = -1;
  int status_ = kRunning;
};

// Whether a program is on PATH.
inline bool OnPath(const std::string& program) {
  return std::system(("command -v " + program + " >/dev/null 2>&1").c_str()) == 0;
}

}  // namespace tool_tests
