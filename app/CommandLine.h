#pragma once
// The program's command line, judged before Qt starts: Qt takes its own
// options out of it as it starts, and starting it needs a display, so the
// program reads those options itself to tell a mistyped option from one of
// Qt's, and to try the display before Qt would abort on it.

#include <string>
#include <vector>

// The arguments after the program's name.
using Arguments = std::vector<std::string>;

// How many arguments, from `at` on, Qt takes as one of its own options:
// 1 for a lone option or one with "=VALUE" ("-reverse", "-style=fusion"),
// 2 for one with its value after it ("-platform offscreen"), 0 for an
// argument Qt leaves to the program (also an option whose value is
// missing). "--platform" counts as "-platform", as Qt reads it.
int QtOptionSpan(const Arguments& arguments, std::size_t at);

// What the command line asks for, Qt's options aside.
struct CommandLineRequest {
  bool help = false;    // -h or --help
  std::string unknown;  // the first argument neither Qt's nor the program's; empty when none
};
CommandLineRequest ReadCommandLine(const Arguments& arguments);

// The value of Qt's option `name` ("-platform", "-display") on the command
// line, "--" or "-" before it; empty when it is not given.
std::string QtOptionValue(const Arguments& arguments, const std::string& name);

// Why the X display Qt is about to open cannot be opened, as one line
// ("cannot open the X display \":99\": ..."); empty when it opens, and when
// Qt will start on another platform (-platform or QT_QPA_PLATFORM naming
// another, a Wayland session) or libxcb cannot be loaded to try.
std::string XDisplayFailure(const Arguments& arguments);
