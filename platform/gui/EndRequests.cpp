#include "platform/gui/EndRequests.h"

#include <fcntl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QSocketNotifier>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <set>
#include <string>
#include <utility>

#if QT_CONFIG(sessionmanager)
#include <QSessionManager>
#endif

#include "platform/gui/X11Windows.h"

namespace {

constexpr const char* kStillEnding = "burner: still ending: ";

// Written by the signal handler, which may do no more than write(2) and
// read the clock.
std::atomic<int> end_pipe_write{-1};
int end_pipe_read = -1;
static_assert(std::atomic<int>::is_always_lock_free);
// When the first signal not yet handed on came: CLOCK_MONOTONIC
// nanoseconds, 0 for none.
std::atomic<long long> signal_came_ns{0};
static_assert(std::atomic<long long>::is_always_lock_free);

// What a further signal answers while the program ends: two slots, the one
// in force named by `answer_slot` (-1: none, the signal is passed on). The
// other is filled before it is put in force, so the handler never reads a
// slot being written.
struct TAnswer {
  char Head[1024] = {};
  std::size_t Length = 0;
  bool Bounded = false;
  // CLOCK_MONOTONIC seconds at which the wait gives up.
  long Deadline = 0;
};
TAnswer answers[2];
std::atomic<int> answer_slot{-1};
static_assert(std::atomic<long>::is_always_lock_free);

long MonotonicSeconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long>(now.tv_sec);
}

// `value` in decimal at `out` (room for 20 digits); returns its length.
// Async-signal-safe.
std::size_t Digits(long value, char* out) {
  char reversed[24];
  std::size_t n = 0;
  do {
    reversed[n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value > 0 && n < sizeof reversed);
  for (std::size_t i = 0; i < n; ++i) out[i] = reversed[n - 1 - i];
  return n;
}

// The answer's tail: "; at most N s more.\n" or ".\n". Async-signal-safe.
std::size_t Tail(bool bounded, long left, char* out) {
  std::size_t n = 0;
  auto put = [&](const char* text) {
    const std::size_t length = std::strlen(text);
    std::memcpy(out + n, text, length);
    n += length;
  };
  if (bounded) {
    put("; at most ");
    n += Digits(std::max(0L, left), out + n);
    put(" s more");
  }
  put(".\n");
  return n;
}

void WriteAll(int fd, const char* text, std::size_t length) {
  while (length > 0) {
    const ssize_t written = ::write(fd, text, length);
    if (written <= 0) return;
    text += written;
    length -= static_cast<std::size_t>(written);
  }
}

extern "C" void OnEndSignal(int signal_number) {
  const int saved = errno;
  const int slot = answer_slot.load();
  if (slot >= 0) {
    const TAnswer& answer = answers[slot];
    char tail[64];
    const std::size_t tail_length = Tail(answer.Bounded, answer.Deadline - MonotonicSeconds(), tail);
    WriteAll(2, answer.Head, answer.Length);
    WriteAll(2, tail, tail_length);
  } else if (const int fd = end_pipe_write.load(); fd >= 0) {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    long long none = 0;
    signal_came_ns.compare_exchange_strong(none, now.tv_sec * 1'000'000'000LL + now.tv_nsec);
    const auto byte = static_cast<unsigned char>(signal_number);
    WriteAll(fd, reinterpret_cast<const char*>(&byte), 1);
  }
  errno = saved;
}

// A write to a pipe whose reader has gone (stderr into `tee` when the
// terminal closed) fails with EPIPE instead of ending the program. A
// handler rather than SIG_IGN: exec puts a handled signal back at its
// default but keeps an ignored one, and not every process started from
// the program goes through QProcess (which resets SIGPIPE itself): a
// library's popen or spawn would pass SIG_IGN on.
extern "C" void OnBrokenPipe(int) {}

std::function<void(const TEndRequest&)>& Ended() {
  static std::function<void(const TEndRequest&)> ended;
  return ended;
}

// Logging rules (QT_LOGGING_RULES, qtlogging.ini) that silence warnings
// would keep Qt's warning of a broken connection from the message handler,
// and the process would end without the program's end. The program's own
// filter lets every category's warnings through and keeps the names of
// those the rules silenced: the handler drops their words, but still
// looks at the connection.
std::atomic<QLoggingCategory::CategoryFilter> rules_filter{nullptr};

// Qt's threads make categories and warn up to the process's last moment,
// after the static objects are destroyed: the names live as long as the
// process does.
struct TSilencedWarnings {
  std::mutex Mutex;
  std::set<std::string> Names;
};
TSilencedWarnings& SilencedWarnings() {
  static auto* const silenced = new TSilencedWarnings;
  return *silenced;
}

void LetWarningsThrough(QLoggingCategory* category) {
  if (const QLoggingCategory::CategoryFilter rules = rules_filter.load()) rules(category);
  const bool silenced = !category->isWarningEnabled();
  {
    TSilencedWarnings& warnings = SilencedWarnings();
    const std::lock_guard<std::mutex> lock(warnings.Mutex);
    if (silenced)
      warnings.Names.insert(category->categoryName());
    else
      warnings.Names.erase(category->categoryName());
  }
  category->setEnabled(QtWarningMsg, true);
}

bool SilencedByRules(QtMsgType type, const QMessageLogContext& context) {
  if (type != QtWarningMsg) return false;
  TSilencedWarnings& warnings = SilencedWarnings();
  const std::lock_guard<std::mutex> lock(warnings.Mutex);
  return warnings.Names.count(context.category ? context.category : "default") > 0;
}

void LetWarningsThroughFromNowOn() {
  if (rules_filter.load()) return;
  rules_filter = QLoggingCategory::installFilter(LetWarningsThrough);
  // The categories that exist were filtered before the rules' filter was
  // known: once more, with the rules.
  QLoggingCategory::installFilter(LetWarningsThrough);
}

// The display's end, found where Qt says something: Qt warns that its
// connection broke before it ends the process, and any later word of it is
// said on a broken connection too. The program's end runs here, in the
// main thread, once.
QtMessageHandler previous_handler = nullptr;
bool display_end_running = false;

void WatchForDisplayEnd(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (!SilencedByRules(type, context)) {
    if (previous_handler)
      previous_handler(type, context, message);
    else
      std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
  }
  if (display_end_running || !qApp || QThread::currentThread() != qApp->thread()) return;
  if (!x11::ConnectionBroken()) return;
  display_end_running = true;
  if (Ended()) Ended()({TEndCause::DisplayGone, 0});
  std::fflush(stdout);
  std::fflush(stderr);
  std::_Exit(kDisplayGoneStatus);
}

// A signal ignored by whoever started the program stays ignored.
void HandleUnlessIgnored(int signal_number, void (*handler)(int)) {
  struct sigaction current {};
  if (sigaction(signal_number, nullptr, &current) == 0 && current.sa_handler == SIG_IGN) return;
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(signal_number, &action, nullptr);
}

}  // namespace

void CatchEndSignals() {
  if (end_pipe_read >= 0) return;
  int fds[2];
  if (::pipe2(fds, O_NONBLOCK | O_CLOEXEC) != 0) return;
  end_pipe_read = fds[0];
  end_pipe_write = fds[1];
  for (const int signal_number : {SIGTERM, SIGINT, SIGHUP}) HandleUnlessIgnored(signal_number, OnEndSignal);
  HandleUnlessIgnored(SIGPIPE, OnBrokenPipe);
}

void WatchEndRequests(std::function<void(const TEndRequest&)> ended) {
  Ended() = std::move(ended);
  if (end_pipe_read >= 0) {
    const int fd = end_pipe_read;
    auto* notifier = new QSocketNotifier(fd, QSocketNotifier::Read, qApp);
    QObject::connect(notifier, &QSocketNotifier::activated, qApp, [fd] {
      unsigned char byte = 0;
      int signal_number = 0;
      while (::read(fd, &byte, 1) > 0) {
        // The first signal is the one that asked.
        if (signal_number == 0) signal_number = byte;
      }
      const long long came_ns = signal_came_ns.exchange(0);
      if (signal_number != 0 && Ended())
        Ended()({TEndCause::Signal, signal_number,
                 std::chrono::steady_clock::time_point(std::chrono::nanoseconds(came_ns))});
    });
  }
#if QT_CONFIG(sessionmanager)
  QObject::connect(qApp, &QGuiApplication::commitDataRequest, qApp, [](QSessionManager&) {
    if (Ended()) Ended()({TEndCause::SessionEnd, 0});
  });
#endif
  if (QGuiApplication::platformName() == QLatin1String("xcb") && !previous_handler) {
    previous_handler = qInstallMessageHandler(WatchForDisplayEnd);
    LetWarningsThroughFromNowOn();
  }
}

std::string WhileEndingLine(const std::string& waiting_for, long left_seconds, bool bounded) {
  char tail[64];
  const std::size_t length = Tail(bounded, left_seconds, tail);
  return kStillEnding + waiting_for + std::string(tail, length);
}

void SayWhileEnding(const std::string& waiting_for, int at_most_seconds) {
  if (waiting_for.empty()) {
    answer_slot = -1;
    return;
  }
  const int slot = answer_slot.load() == 0 ? 1 : 0;
  TAnswer& answer = answers[slot];
  const std::string head = kStillEnding + waiting_for;
  answer.Length = std::min(head.size(), sizeof answer.Head);
  std::memcpy(answer.Head, head.data(), answer.Length);
  answer.Bounded = at_most_seconds > 0;
  answer.Deadline = MonotonicSeconds() + at_most_seconds;
  answer_slot = slot;
}
