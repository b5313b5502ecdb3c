#pragma once
// How long a test waits for a state that must come when something outside
// the test's own code brings it: an X server's answer (under Xvfb), real
// input from xdotool, a window manager, a child process. A busy machine
// (the whole suite run beside the sanitizer builds) stretches those many
// times over. A test that passes never waits this long, and one that fails
// waits it out once; it is never a measure of how fast something is (a
// test judges what happened, not how soon).

inline constexpr int kPatienceMs = 60000;

// The last resort against a child program that hangs (a tool or the
// program run by a test through `timeout`): it is stopped after this many
// seconds. A sanitizer build on a loaded machine takes minutes for what
// takes a second alone, so a limit shorter than this fails the suite for
// no fault of the program.
inline constexpr int kChildLimitSeconds = 600;
