// Runs one test program for CTest and passes its output on, so that CTest
// lists the test as skipped only when it really skipped.
//
// CTest takes a test whose output holds GoogleTest's skip marker for
// skipped, whatever its exit status; a parent test that prints its child's
// log, or a program that skipped and then failed as it ended (a sanitizer's
// report at exit), would show as skipped. Here the marker goes through only
// in the summary a program that skipped prints last and then ends with
// status 0; anywhere else it is changed so that CTest does not take it.
//
//   burner-test-runner <program> [arguments...]
//
// The program ends when the runner does (CTest ends the runner at a test's
// time limit); the runner ends as the program did, with its status or by
// its signal.
//
// One failure is not the program's: LeakSanitizer's own tracer, which
// stops the program's threads to look for leaks as it ends, now and then
// crashes on a busy machine ("LeakSanitizer has encountered a fatal
// error"), after every test passed and before any leak was looked for. A
// program that failed only that way is run once more, and says so; the
// second run's outcome is the test's.

#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

const std::string kMarker = "[  SKIPPED ]";
const std::string kQuoted = "[  skipped ]";

void WriteAll(const std::string& text) {
  const char* p = text.data();
  size_t left = text.size();
  while (left > 0) {
    const ssize_t n = write(STDOUT_FILENO, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    p += n;
    left -= size_t(n);
  }
}

std::string Quoted(std::string line) {
  for (size_t at = line.find(kMarker); at != std::string::npos; at = line.find(kMarker, at))
    line.replace(at, kMarker.size(), kQuoted);
  return line;
}

// Lines that open with the marker wait here: they are the program's summary
// of skipped tests if nothing but them comes before it ends.
class Filter {
 public:
  // True when the program's output holds `text` anywhere.
  bool Saw(const std::string& text) const { return seen_.find(text) != std::string::npos; }

  void Take(const char* data, size_t size) {
    seen_.append(data, size);
    partial_.append(data, size);
    size_t start = 0;
    for (size_t end; (end = partial_.find('\n', start)) != std::string::npos; start = end + 1)
      Line(partial_.substr(start, end + 1 - start));
    partial_.erase(0, start);
    // A long line without its end goes on, its markers changed first (one
    // may lie across the point where it is cut), all but what could be the
    // start of a marker that is still coming.
    if (partial_.size() > 65536) {
      const size_t keep = kMarker.size() - 1;
      partial_ = Quoted(std::move(partial_));
      WriteHeldAndThen(partial_.substr(0, partial_.size() - keep));
      partial_.erase(0, partial_.size() - keep);
    }
  }

  void End(bool program_passed) {
    if (!partial_.empty()) Line(partial_);
    const bool skip_summary = !held_.empty() && held_.front().find(" listed below:") != std::string::npos;
    for (const std::string& line : held_) WriteAll(program_passed && skip_summary ? line : Quoted(line));
  }

 private:
  void Line(const std::string& line) {
    if (line.rfind(kMarker, 0) == 0) {
      held_.push_back(line);
      return;
    }
    WriteHeldAndThen(Quoted(line));
  }

  // Writes the held lines, quoted, then `text` (which has no marker).
  void WriteHeldAndThen(const std::string& text) {
    for (const std::string& before : held_) WriteAll(Quoted(before));
    held_.clear();
    WriteAll(text);
  }

  std::string seen_;
  std::string partial_;
  std::vector<std::string> held_;
};

struct Run {
  int status = 0;
  bool leak_checker_crashed_alone = false;
};

// Runs the program once, its output through a filter of its own.
Run RunProgram(char** argv) {
  Run run;
  int out[2];
  if (pipe(out) != 0) {
    std::perror("pipe");
    std::exit(2);
  }
  const pid_t parent = getpid();
  const pid_t child = fork();
  if (child < 0) {
    std::perror("fork");
    std::exit(2);
  }
  if (child == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(127);
    dup2(out[1], STDOUT_FILENO);
    dup2(out[1], STDERR_FILENO);
    close(out[0]);
    close(out[1]);
    execv(argv[1], argv + 1);
    std::fprintf(stderr, "burner-test-runner: cannot run %s: %s\n", argv[1], std::strerror(errno));
    _exit(127);
  }
  close(out[1]);
  Filter filter;
  char buffer[16384];
  for (;;) {
    const ssize_t n = read(out[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    filter.Take(buffer, size_t(n));
  }
  close(out[0]);
  while (waitpid(child, &run.status, 0) < 0 && errno == EINTR) {
  }
  const bool passed = WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0;
  filter.End(passed);
  run.leak_checker_crashed_alone = WIFEXITED(run.status) && !passed &&
                                   filter.Saw("LeakSanitizer has encountered a fatal error") &&
                                   filter.Saw("[  PASSED  ]") && !filter.Saw("[  FAILED  ]") &&
                                   !filter.Saw("ERROR: ") && !filter.Saw("runtime error: ");
  return run;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s <test program> [arguments...]\n", argv[0]);
    return 2;
  }
  Run run = RunProgram(argv);
  if (run.leak_checker_crashed_alone) {
    WriteAll("burner-test-runner: every test passed but LeakSanitizer's own tracer crashed as the program "
             "ended, before it looked for leaks; running the program once more\n");
    run = RunProgram(argv);
  }
  const int status = run.status;
  if (WIFSIGNALED(status)) {
    const int signal_number = WTERMSIG(status);
    std::signal(signal_number, SIG_DFL);
    std::raise(signal_number);
    return 128 + signal_number;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}
