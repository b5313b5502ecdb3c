#include "app/CommandLine.h"

#include <dlfcn.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string_view>

namespace {

constexpr const char* kScheduleOption = "-Schedule";

// Qt's own options, as its documentation lists them for every program and
// for X11: those followed by a value, those that carry it after "=", and
// those that stand alone.
constexpr std::array<std::string_view, 12> kWithValue = {
    "-platform",        "-platformpluginpath", "-platformtheme", "-plugin",
    "-qwindowgeometry", "-qwindowicon",        "-qwindowtitle",  "-session",
    "-display",         "-geometry",           "-style",         "-stylesheet"};
constexpr std::array<std::string_view, 3> kWithEquals = {"-style=", "-stylesheet=", "-qmljsdebugger="};
constexpr std::array<std::string_view, 2> kAlone = {"-reverse", "-widgetcount"};

// "--name" as Qt reads it: "-name".
std::string_view SingleDash(std::string_view argument) {
  if (argument.size() > 2 && argument[0] == '-' && argument[1] == '-') argument.remove_prefix(1);
  return argument;
}

template <std::size_t N>
bool Among(const std::array<std::string_view, N>& names, std::string_view argument) {
  return std::find(names.begin(), names.end(), argument) != names.end();
}

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

}  // namespace

int QtOptionSpan(const Arguments& arguments, std::size_t at) {
  const std::string_view argument = SingleDash(arguments[at]);
  if (Among(kAlone, argument)) return 1;
  if (std::any_of(kWithEquals.begin(), kWithEquals.end(),
                  [&](std::string_view prefix) { return argument.starts_with(prefix); }))
    return 1;
  if (Among(kWithValue, argument) && at + 1 < arguments.size()) return 2;
  return 0;
}

CommandLineRequest ReadCommandLine(const Arguments& arguments) {
  CommandLineRequest request;
  for (std::size_t at = 0; at < arguments.size();) {
    if (const int span = QtOptionSpan(arguments, at); span > 0) {
      at += static_cast<std::size_t>(span);
      continue;
    }
    const std::string& argument = arguments[at++];
    if (argument == "-h" || argument == "--help") {
      request.help = true;
    } else if (argument != kScheduleOption && request.unknown.empty()) {
      request.unknown = argument;
    }
  }
  return request;
}

std::string QtOptionValue(const Arguments& arguments, const std::string& name) {
  for (std::size_t at = 0; at < arguments.size();) {
    const int span = QtOptionSpan(arguments, at);
    if (span == 2 && SingleDash(arguments[at]) == name) return arguments[at + 1];
    at += static_cast<std::size_t>(std::max(span, 1));
  }
  return {};
}

std::string XDisplayFailure(const Arguments& arguments) {
  // The platform Qt starts on: the command line's, the environment's, else
  // X11 where there is an X display and no Wayland session.
  std::string platform = QtOptionValue(arguments, "-platform");
  if (platform.empty()) platform = Environment("QT_QPA_PLATFORM");
  if (platform.empty() && !Environment("WAYLAND_DISPLAY").empty()) return {};
  if (!platform.empty() && platform.substr(0, platform.find_first_of(":;")) != "xcb") return {};
  std::string display = QtOptionValue(arguments, "-display");
  if (display.empty()) display = Environment("DISPLAY");

  // Qt's X11 platform talks to the server through libxcb; so does this
  // try. Without the library Qt cannot start on X either, and says so.
  void* library = dlopen("libxcb.so.1", RTLD_LAZY | RTLD_LOCAL);
  if (!library) return {};
  using Connect = void* (*)(const char*, int*);
  using HasError = int (*)(void*);
  using Disconnect = void (*)(void*);
  const auto connect = reinterpret_cast<Connect>(dlsym(library, "xcb_connect"));
  const auto has_error = reinterpret_cast<HasError>(dlsym(library, "xcb_connection_has_error"));
  const auto disconnect = reinterpret_cast<Disconnect>(dlsym(library, "xcb_disconnect"));
  std::string failure;
  if (connect && has_error && disconnect) {
    void* connection = connect(display.empty() ? nullptr : display.c_str(), nullptr);
    if (has_error(connection) != 0) {
      failure = display.empty() ? "cannot open an X display: none is named (DISPLAY is unset)"
                                : "cannot open the X display \"" + display +
                                      "\": no X server answers there, or it refused the connection";
    }
    disconnect(connection);
  }
  // The library stays loaded: Qt's X11 platform loads it again at once.
  return failure;
}
