#include "platform/core/CommitJournal.h"

#include <sys/stat.h>

#include <filesystem>

#include "platform/core/AtomicFile.h"
#include "platform/core/Exceptions.h"
#include "platform/core/FileUtils.h"

namespace {

// Its first line, then one record a line, each a word and a path with its
// length ("from 12:e.img.part1-0"), so that any name reads back; "end"
// closes it. Version 1 named paths as its writer had them.
constexpr char kHeadRelativeToWriter[] = "burner commit journal 1\n";
constexpr char kHead[] = "burner commit journal 2\n";

std::filesystem::path Absolute(const std::string& path) {
  std::error_code ignored;
  return std::filesystem::absolute(path, ignored).lexically_normal();
}

// The journal's name for `path`: its name alone in the journal's folder.
std::string NameInJournal(const std::string& journal, const std::string& path) {
  const std::filesystem::path absolute = Absolute(path);
  if (absolute.parent_path() == Absolute(journal).parent_path()) return absolute.filename().string();
  return absolute.string();
}

std::string JournalRecord(const char* word, const std::string& path) {
  return std::string(word) + " " + std::to_string(path.size()) + ":" + path + "\n";
}

bool SameFolder(const std::filesystem::path& a, const std::filesystem::path& b) {
  if (a == b) return true;
  struct stat one, other;
  return stat(a.c_str(), &one) == 0 && stat(b.c_str(), &other) == 0 && one.st_dev == other.st_dev &&
         one.st_ino == other.st_ino;
}

// Whether two absolute paths name the same place: the same name in the
// same folder, however the folder is reached.
bool SamePlace(const std::filesystem::path& a, const std::filesystem::path& b) {
  return a == b || (a.filename() == b.filename() && SameFolder(a.parent_path(), b.parent_path()));
}

bool AmongPlaces(const std::filesystem::path& path, const std::vector<std::string>& places) {
  for (const std::string& place : places)
    if (SamePlace(path, Absolute(place))) return true;
  return false;
}

struct JournalSteps {
  std::vector<std::pair<std::string, std::string>> renames;  // from, to: absolute paths
  std::vector<std::string> removals;
  bool relative_to_writer = false;
};

JournalSteps ReadJournal(const std::string& journal, const std::string& text) {
  const auto damaged = [&](const std::string& why) {
    return EReadError("The commit journal \"" + journal + "\" is damaged: " + why);
  };
  JournalSteps steps;
  steps.relative_to_writer = text.rfind(kHeadRelativeToWriter, 0) == 0;
  if (!steps.relative_to_writer && text.rfind(kHead, 0) != 0) throw damaged("it does not start as one");
  static_assert(sizeof kHead == sizeof kHeadRelativeToWriter);
  const std::filesystem::path folder = Absolute(journal).parent_path();
  std::size_t at = sizeof kHead - 1;
  std::string from;
  for (;;) {
    const std::size_t space = text.find_first_of(" \n", at);
    if (space == std::string::npos) throw damaged("it ends early");
    const std::string word = text.substr(at, space - at);
    if (word == "end" && text[space] == '\n' && space + 1 == text.size()) break;
    if (text[space] != ' ') throw damaged("a record has no path");
    const std::size_t colon = text.find(':', space + 1);
    std::size_t length = 0;
    const std::string digits =
        colon == std::string::npos ? std::string() : text.substr(space + 1, colon - space - 1);
    if (digits.empty() || digits.size() > 6 || digits.find_first_not_of("0123456789") != std::string::npos)
      throw damaged("a record has no length");
    length = std::stoul(digits);
    if (length == 0 || colon + 1 + length >= text.size() || text[colon + 1 + length] != '\n')
      throw damaged("a record's length is wrong");
    std::string path = text.substr(colon + 1, length);
    at = colon + 2 + length;
    if (!steps.relative_to_writer && path.front() != '/') {
      if (path.find('/') != std::string::npos || path == "." || path == "..")
        throw damaged("\"" + path + "\" is neither a name in its folder nor an absolute path");
      path = (folder / path).string();
    }
    path = Absolute(path).string();
    if (word == "from" && from.empty() && steps.removals.empty()) {
      from = path;
    } else if (word == "to" && !from.empty()) {
      steps.renames.emplace_back(from, path);
      from.clear();
    } else if (word == "remove" && from.empty()) {
      steps.removals.push_back(path);
    } else {
      throw damaged("the record \"" + word + "\" is out of place");
    }
  }
  if (!from.empty()) throw damaged("a rename has no target");
  return steps;
}

// Refuses a journal that names anything but the files of `bounds`, before
// anything is touched.
void CheckBounds(const std::string& journal, const JournalSteps& steps, const CommitBounds& bounds) {
  const auto refuse = [&](const std::string& path, const std::string& why) {
    throw EReadError("The commit journal \"" + journal + "\" names \"" + path + "\", " + why +
                     (steps.relative_to_writer
                          ? " (the journal is of an earlier version, which named files from the folder its "
                            "program ran in: run the command from that folder to finish the change)"
                          : ""));
  };
  for (const auto& [from, to] : steps.renames) {
    const std::filesystem::path target(to), temporary(from);
    if (!AmongPlaces(target, bounds.targets)) refuse(to, "which is none of the files it may replace");
    if (!SameFolder(temporary.parent_path(), target.parent_path()) ||
        !IsTemporaryName(temporary.filename().string(), target.filename().string()))
      refuse(from, "which is no temporary file of \"" + to + "\"");
    struct stat info;
    if (lstat(from.c_str(), &info) == 0 && !S_ISREG(info.st_mode))
      refuse(from, "which is not the temporary file it was but " +
                       (S_ISLNK(info.st_mode) ? std::string("a symbolic link")
                                              : NotRegularFileReason(info.st_mode)));
  }
  for (const std::string& path : steps.removals)
    if (!AmongPlaces(path, bounds.removals)) refuse(path, "which is none of the files it may remove");
}

}  // namespace

std::string CommitJournalText(const std::string& journal,
                              const std::vector<std::pair<std::string, std::string>>& renames,
                              const std::vector<std::string>& removals) {
  std::string text = kHead;
  for (const auto& [from, to] : renames)
    text +=
        JournalRecord("from", NameInJournal(journal, from)) + JournalRecord("to", NameInJournal(journal, to));
  for (const std::string& path : removals) text += JournalRecord("remove", NameInJournal(journal, path));
  return text + "end\n";
}

CommitSteps ReadCommitJournal(const std::string& journal, const std::string& text,
                              const CommitBounds& bounds) {
  const JournalSteps steps = ReadJournal(journal, text);
  CheckBounds(journal, steps, bounds);
  return {steps.renames, steps.removals};
}
