// journey-standin: a tiny program the harness's own tests run in the
// program's place, so that a test of how the harness reads a program's
// end can start it hundreds of times in a few seconds.
//
//   journey-standin END
//
// It prints "ready PID" once it takes SIGTERM, SIGINT and SIGHUP, then
// waits for one of them and ends as END says: a number (its exit status),
// "signal" (exits with 128 + the signal's number, as a program that tells
// how it was ended) or "segv" (dies of SIGSEGV, as a program that crashes
// while it ends).

#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static int status_on_end;
static int crash_on_end;
static int exit_with_signal;

static void OnEnd(int signal_number) {
  if (crash_on_end) {
    // The handler is gone after a crash: the SIGSEGV raised here kills.
    struct sigaction fallback;
    memset(&fallback, 0, sizeof fallback);
    fallback.sa_handler = SIG_DFL;
    sigaction(SIGSEGV, &fallback, NULL);
    // ThreadSanitizer runs a handler with every signal blocked: raised
    // then, the SIGSEGV would wait for the end of the handler, and the
    // _exit below would end the stand-in with status 0 before it came.
    sigset_t crash;
    sigemptyset(&crash);
    sigaddset(&crash, SIGSEGV);
    sigprocmask(SIG_UNBLOCK, &crash, NULL);
    raise(SIGSEGV);
  }
  _exit(exit_with_signal ? 128 + signal_number : status_on_end);
}

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: journey-standin STATUS|signal|segv\n");
    return 2;
  }
  if (strcmp(argv[1], "segv") == 0) {
    crash_on_end = 1;
  } else if (strcmp(argv[1], "signal") == 0) {
    exit_with_signal = 1;
  } else {
    char* end = NULL;
    const long status = strtol(argv[1], &end, 10);
    if (*argv[1] == '\0' || *end != '\0' || status < 0 || status > 255) {
      fprintf(stderr, "journey-standin: \"%s\" is no exit status\n", argv[1]);
      return 2;
    }
    status_on_end = (int)status;
  }
  struct sigaction action;
  memset(&action, 0, sizeof action);
  action.sa_handler = OnEnd;
  sigemptyset(&action.sa_mask);
  const int signals[] = {SIGTERM, SIGINT, SIGHUP};
  for (size_t i = 0; i < sizeof signals / sizeof signals[0]; i++) sigaction(signals[i], &action, NULL);
  printf("ready %ld\n", (long)getpid());
  fflush(stdout);
  for (;;) pause();
}
