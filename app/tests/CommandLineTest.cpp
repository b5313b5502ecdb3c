// The command line as the program judges it before Qt starts: Qt's own
// options with their values are passed over, whatever else is the
// program's or a mistake.

#include "app/CommandLine.h"

#include <gtest/gtest.h>

#include <sstream>

#include "app/tests/EnvOverride.h"

namespace {

// The brackets keep the bounds of each argument visible in a failure trace, so an empty argument
// shows as [] and an empty list as nothing.
std::string Joined(const Arguments& arguments) {
  std::ostringstream text;
  for (const std::string& argument : arguments) text << "[" << argument << "]";
  return text.str();
}

// A value is consumed whatever it looks like: in "-qwindowtitle --help" the second word is the
// title, so help stays false. Help and a mistake are reported independently, as "-bogus --help"
// sets both.
TEST(CommandLine, QtsOptionsArePassedOverWithTheirValues) {
  const struct {
    Arguments arguments;
    bool help;
    // The first argument that is not accepted, or empty when there is none.
    std::string unknown;
  } cases[] = {
      {{}, false, ""},
      {{"-Schedule"}, false, ""},
      {{"--help"}, true, ""},
      {{"-platform", "offscreen", "-h"}, true, ""},
      {{"--platform", "offscreen", "-display", ":0", "-Schedule"}, false, ""},
      {{"-style", "fusion", "-style=fusion", "-stylesheet", "a.qss", "-stylesheet=a.qss"}, false, ""},
      {{"-qwindowtitle", "--help", "-qwindowgeometry", "10x10", "-qwindowicon", "i.png"}, false, ""},
      {{"-platformpluginpath", "p", "-platformtheme", "t", "-plugin", "x", "-session", "s", "-geometry",
        "1x1"},
       false,
       ""},
      {{"-reverse", "-widgetcount", "-qmljsdebugger=port:1"}, false, ""},
      {{"--bogus"}, false, "--bogus"},
      {{"-Schedule", "now"}, false, "now"},
      {{"-platform"}, false, "-platform"},  // no value: Qt leaves it
      {{"-style", "fusion", "-bogus", "--help"}, true, "-bogus"},
      {{"-schedule"}, false, "-schedule"},
      {{"-platform=xcb"}, false, "-platform=xcb"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Joined(c.arguments));
    const CommandLineRequest request = ReadCommandLine(c.arguments);
    EXPECT_EQ(request.help, c.help);
    EXPECT_EQ(request.unknown, c.unknown);
  }
  // "-display" is here the title's value, so the search must step over option and value together.
  // A plain word search would return "--display" instead of ":7".
  EXPECT_EQ(QtOptionValue({"-qwindowtitle", "-display", "--display", ":7"}, "-display"), ":7");
  EXPECT_EQ(QtOptionValue({"-display"}, "-display"), "");
}

// The display is tried only where Qt will use X; a server that does not
// answer is named in one line.
TEST(CommandLine, AnXDisplayThatDoesNotAnswerIsNamed) {
  // Either variable, inherited from the shell running the tests, could make the answer empty
  // before any display is tried.
  const apptest::EnvOverride wayland("WAYLAND_DISPLAY", QByteArray());
  const apptest::EnvOverride platform("QT_QPA_PLATFORM", QByteArray());
  const apptest::EnvOverride display("DISPLAY", ":4711");
  const std::string failure = XDisplayFailure({});
  if (failure.empty()) GTEST_SKIP() << "libxcb cannot be loaded here, or an X server answers at :4711";
  EXPECT_EQ(failure,
            "cannot open the X display \":4711\": no X server answers there, or it refused the connection");
  // DISPLAY still says :4711, so naming :4712 shows that the command line's option wins.
  EXPECT_EQ(XDisplayFailure({"-display", ":4712"}),
            "cannot open the X display \":4712\": no X server answers there, or it refused the connection");
  EXPECT_EQ(XDisplayFailure({"-platform", "offscreen"}), "");
  // What follows the colon does not change the platform: this is still xcb, so DISPLAY is tried
  // and fails.
  EXPECT_EQ(XDisplayFailure({"--platform", "xcb:someoption"}).empty(), false);
  {
    // Kept in its own block, since offscreen would also empty the Wayland answer below.
    const apptest::EnvOverride other("QT_QPA_PLATFORM", "offscreen");
    EXPECT_EQ(XDisplayFailure({}), "");
  }
  {
    const apptest::EnvOverride session("WAYLAND_DISPLAY", "wayland-9");
    EXPECT_EQ(XDisplayFailure({}), "") << "Qt starts on Wayland there";
  }
}

}  // namespace
