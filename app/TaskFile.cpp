#include "app/TaskFile.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <limits>

#include "platform/core/AtomicFile.h"
#include "platform/core/Formats.h"
#include "platform/core/Utf8.h"

namespace {

// A "(" in a name, and a ")" that begins one, would break the grammar. They
// are written as "()" and a third character: no file written without the
// escapes holds "()" followed by anything but "#" (a name cannot begin with
// ")"), so those files read as they always did.
constexpr std::string_view kEscapedOpen = "()[";
constexpr std::string_view kEscapedLeadingClose = "()]";
constexpr std::size_t kEscapeLength = 3;

class TaskReader {
 public:
  explicit TaskReader(std::string_view text) : text_(text) {}

  // Reads a node whose name starts at the current position, with its
  // children, and steps past its ")#". False when the text ran out first.
  bool ReadNode(TTaskNode& node, int depth) {
    if (depth > kMaxTaskDepth) throw EReadError(kTooDeep);
    if (++nodes_ > kMaxTaskNodes) {
      too_many_ = true;
      throw EReadError(kTooMany);
    }
    node.Text = ReadName();
    while (pos_ < text_.size()) {
      if (text_.substr(pos_, 2) == ")#") {
        pos_ += 2;
        return true;
      }
      if (text_[pos_] == ')') {
        // A name cannot begin with ")": the character is passed over, so a
        // damaged file still comes to an end.
        ++pos_;
        continue;
      }
      node.Children.emplace_back();
      if (!ReadNode(node.Children.back(), depth + 1)) return false;
    }
    return false;
  }

  std::string_view Rest() const { return text_.substr(pos_); }
  // The read stopped at kMaxTaskNodes.
  bool TooMany() const { return too_many_; }

  static constexpr const char* kTooDeep = "The task file is damaged: its folders are nested too deeply.";
  static constexpr const char* kTooMany = "The task file holds more entries and folders than a disc holds.";

 private:
  std::string ReadName() {
    std::string name;
    for (;;) {
      const std::size_t open = text_.find('(', pos_);
      if (open == std::string_view::npos) {
        name += text_.substr(pos_);
        pos_ = text_.size();
        return name;
      }
      name += text_.substr(pos_, open - pos_);
      const char escaped = EscapedAt(open);
      if (escaped == 0) {
        pos_ = open + 1;
        return name;
      }
      name += escaped;
      pos_ = open + kEscapeLength;
    }
  }

  // The character an escape at `open` stands for, or 0 when the "(" there
  // opens the children.
  char EscapedAt(std::size_t open) const {
    if (text_.substr(open, 2) != "()" || open + 2 >= text_.size()) return 0;
    if (text_[open + 2] == kEscapedOpen[2]) return '(';
    if (text_[open + 2] == kEscapedLeadingClose[2]) return ')';
    return 0;
  }

  std::string_view text_;
  std::size_t pos_ = 0;
  std::size_t nodes_ = 0;
  bool too_many_ = false;
};

void Serialize(const TTaskNode& node, std::string& out) {
  for (std::size_t i = 0; i < node.Text.size(); ++i) {
    const char c = node.Text[i];
    if (c == '(')
      out += kEscapedOpen;
    else if (c == ')' && i == 0)
      out += kEscapedLeadingClose;
    else
      out += c;
  }
  out += '(';
  for (const TTaskNode& child : node.Children) Serialize(child, out);
  out += ")#";
}

std::int64_t EntrySize(const std::string& text) {
  const std::optional<TTaskEntry> entry = SplitTaskEntry(text);
  if (!entry || entry->SizeText.empty()) return 0;
  std::int64_t size = 0;
  bool digits = false;
  for (const char ch : entry->SizeText) {
    const unsigned char c = static_cast<unsigned char>(ch);
    if (!std::isdigit(c)) continue;
    digits = true;
    // A size beyond 64 bits is held at the largest, so that no disc is
    // taken to hold it.
    if (__builtin_mul_overflow(size, 10, &size)) return std::numeric_limits<std::int64_t>::max();
    size = AddSaturated(size, c - '0');
  }
  return digits ? size : 1;
}

// What is wrong with the name of a disc or folder for the program, which
// never writes one holding a line break or another control character (a
// name is typed on one line), or bytes that are not UTF-8: "" when
// nothing is. An entry's source path is a host path, which may hold either.
std::string NameProblem(const std::string& name) {
  for (std::size_t i = 0; i < name.size();) {
    const unsigned char c = static_cast<unsigned char>(name[i]);
    if (c == '\r' || c == '\n') return "a line break";
    if (c < 0x20 || c == 0x7F) return "a control character";
    if (IsRawByte(DecodeUtf8(name, i))) return "bytes that are no text";
  }
  return {};
}

// The first name in the tree under `node` (`node` too when `root`) that
// the program never writes, as the refusal says it; "" when there is none.
std::string FirstNameProblem(const TTaskNode& node, bool root) {
  if (root || !node.IsEntry())
    if (const std::string problem = NameProblem(node.Text); !problem.empty())
      return (root ? "the name of its disc holds " : "a folder name in it holds ") + problem;
  for (const TTaskNode& child : node.Children)
    if (std::string problem = FirstNameProblem(child, false); !problem.empty()) return problem;
  return {};
}

}  // namespace

std::optional<TTaskEntry> SplitTaskEntry(std::string_view text) {
  const std::size_t star = text.rfind('*');
  if (star == std::string_view::npos) return std::nullopt;
  return TTaskEntry{std::string(text.substr(0, star)), std::string(text.substr(star + 1))};
}

std::string TaskEntryText(std::string_view source, std::string_view size_text) {
  std::string text(source);
  text += '*';
  text += size_text;
  return text;
}

TTaskNode ReadTaskFileText(std::string_view text, const std::string& file_name) {
  const auto refuse = [&](const std::string& why) {
    throw ENotTaskFile("\"" + file_name + "\" is not a task file" + why + ".");
  };
  if (text.find('\0') != std::string_view::npos) refuse("");
  TTaskNode root;
  TaskReader reader(text);
  bool closed = false;
  try {
    closed = reader.ReadNode(root, 0);
  } catch (const EReadError&) {
    if (reader.TooMany())
      refuse(": it holds more than " + std::to_string(kMaxTaskNodes) +
             " entries and folders, more than a disc holds");
    refuse(": its folders are nested too deeply");
  }
  if (!closed || reader.Rest().find_first_not_of(" \t\r\n") != std::string_view::npos) refuse("");
  if (const std::string problem = FirstNameProblem(root, true); !problem.empty()) refuse(": " + problem);
  return root;
}

TTaskNode ReadTaskFile(const std::string& path) {
  struct stat info;
  if (::stat(path.c_str(), &info) == 0) {
    // A pipe would keep the read waiting, and a disc image is no task file.
    if (!S_ISREG(info.st_mode))
      throw ENotTaskFile("\"" + path + "\" is not a task file: it is no regular file.");
    if (info.st_size > kMaxTaskFileBytes)
      throw ENotTaskFile("\"" + path + "\" is not a task file: it is too large.");
  }
  return ReadTaskFileText(ReadWholeFile(path), path);
}

TTaskNode ParseTaskText(std::string_view text) {
  TTaskNode root;
  TaskReader(text).ReadNode(root, 0);
  return root;
}

std::string SerializeTaskNode(const TTaskNode& node) {
  std::string out;
  Serialize(node, out);
  return out;
}

std::int64_t CompilationSize(const TTaskNode& node) {
  std::int64_t total = EntrySize(node.Text);
  for (const TTaskNode& child : node.Children) total = AddSaturated(total, CompilationSize(child));
  return total;
}

std::string TaskSizeText(std::int64_t size) { return FormatFloat("#,##", static_cast<double>(size)); }

TCapacityBar CapacityBarFor(std::int64_t bytes) {
  TCapacityBar bar;
  bar.Megabytes = Round(static_cast<double>(bytes) / 1048576.0);
  // A window is no wider than this: a compilation far beyond every disc
  // fills the bar's row, and no more.
  bar.Width = std::min<std::int64_t>(Round(static_cast<double>(bar.Megabytes) * 969 / 5250.0), 32767);
  bar.Hint = std::to_string(bar.Megabytes) + " MB";
  return bar;
}

std::vector<std::string> TakeOutEntries(TTaskNode& node, const std::function<bool(const std::string& source)>& gone) {
  std::vector<std::string> taken;
  std::vector<TTaskNode> kept;
  for (TTaskNode& child : node.Children) {
    if (child.IsEntry()) {
      const std::optional<TTaskEntry> entry = SplitTaskEntry(child.Text);
      if (entry && gone(entry->Source)) {
        taken.push_back(entry->Source);
        continue;
      }
    } else {
      std::vector<std::string> under = TakeOutEntries(child, gone);
      taken.insert(taken.end(), under.begin(), under.end());
    }
    kept.push_back(std::move(child));
  }
  node.Children = std::move(kept);
  return taken;
}

std::size_t CountEntries(const TTaskNode& node) {
  std::size_t count = 0;
  for (const TTaskNode& child : node.Children) count += child.IsEntry() ? 1 : CountEntries(child);
  return count;
}
