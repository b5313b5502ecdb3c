#pragma once
// The data task file: a compilation tree as one line of text. A node is its
// text, "(", its children one after another and ")#"; an entry (a file or
// folder of the hard disk) is "source path*size text" with no children.
// A "(" in a name is written "()[" and a ")" that begins a name "()]"; files
// written without these escapes read as before. An entry's size text never
// holds a "*", so the entry splits at its last "*" and a "*" in the source
// path stays in the path. The main window and the scheduler both read these
// files.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Exceptions.h"

struct TTaskNode {
  std::string Text;
  std::vector<TTaskNode> Children;

  // Entries carry "*" and their size text; folders never do.
  bool IsEntry() const { return Text.find('*') != std::string::npos; }
};

// An entry's source path and size text.
struct TTaskEntry {
  std::string Source;
  std::string SizeText;
};
// Split at the last "*"; nullopt for a text without one (a folder).
std::optional<TTaskEntry> SplitTaskEntry(std::string_view text);
std::string TaskEntryText(std::string_view source, std::string_view size_text);

// Deeper trees are refused as damaged: no disc holds them, and reading them
// would only exhaust the stack.
inline constexpr int kMaxTaskDepth = 1000;
// A tree of more nodes (entries and folders) is refused too: each stands
// for one entry of the disc at least, and a compilation holds no more
// (the data window's kMaxFiles); loading it would keep the window from
// its events for minutes.
inline constexpr std::size_t kMaxTaskNodes = 600000;

// Reads the root node from the start of `text`; what follows the root (the
// line end) is ignored. Text that breaks the grammar ends at the end of the
// text. Raises EReadError for a tree deeper than kMaxTaskDepth or of more
// than kMaxTaskNodes nodes.
TTaskNode ParseTaskText(std::string_view text);
std::string SerializeTaskNode(const TTaskNode& node);

// A file offered as a task file that is none; the message names the file.
class ENotTaskFile : public EReadError {
  using EReadError::EReadError;
};

// No compilation the program allows comes near this as a task file.
inline constexpr std::int64_t kMaxTaskFileBytes = std::int64_t{256} << 20;

// The tree of a task file's text, taken only when the text is one: no NUL
// byte, the root closed by its ")#" with nothing but blanks and line ends
// after it, and no disc or folder name holding a line break, another
// control character or bytes that are not UTF-8 (what every task file ever
// written holds). Anything else (an empty file, random bytes, another kind
// of file, junk before a tree, a tree deeper than kMaxTaskDepth or of more
// than kMaxTaskNodes nodes) raises
// ENotTaskFile naming `file_name`.
TTaskNode ReadTaskFileText(std::string_view text, const std::string& file_name);
// The same for the file at `path`, which must be a regular file of at most
// kMaxTaskFileBytes; raises EFOpenError or EReadError when it cannot be read.
TTaskNode ReadTaskFile(const std::string& path);

// Takes the entries for which `gone` holds out of the tree under `node`
// (folders stay) and gives their source paths in tree order.
std::vector<std::string> TakeOutEntries(TTaskNode& node, const std::function<bool(const std::string& source)>& gone);
// How many entries the tree under `node` holds.
std::size_t CountEntries(const TTaskNode& node);

// The byte total of the entries at and under `node`: the digits of each
// entry's size text; an entry whose size text holds no digit counts one
// byte. A total (or a size text) beyond 64 bits is held at the largest
// 64-bit value.
std::int64_t CompilationSize(const TTaskNode& node);

// "size text" of an entry: the size with thousands grouped ("1,024"); empty
// for 0 bytes.
std::string TaskSizeText(std::int64_t size);

// The main window's capacity bar: whole megabytes and the bar width on the
// 969-pixel scale of 5250 MB.
struct TCapacityBar {
  std::int64_t Megabytes = 0;
  std::int64_t Width = 0;
  std::string Hint;
};
TCapacityBar CapacityBarFor(std::int64_t bytes);
