#pragma once
// What the program says outside its windows: every line of a message goes to
// stderr behind the program's name, so that `grep '^burner:'` keeps each
// message whole, however many lines it has. Writing is left to stdio.

#include <string>
#include <string_view>

// What goes before each line the program writes on stderr.
inline constexpr std::string_view kStderrPrefix = "burner: ";

// `text` with `prefix` before each of its lines, each line ended by "\n".
// A line break at the very end ends the last line and starts no other; an
// empty line gets the prefix without its trailing blanks; "\r\n" counts
// as one line break.
std::string PrefixEveryLine(std::string_view prefix, std::string_view text);

// PrefixEveryLine(kStderrPrefix, text) on stderr in one write, so that the
// lines of two messages never mix.
void SayOnStderr(std::string_view text);
