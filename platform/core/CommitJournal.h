#pragma once
// The journal of a change of two files that must change together
// (CommitTogether, AtomicFile.h): the text it holds, and what it asks of
// the program that finishes the change after a crash, which may touch only
// the files it is given.
//
// A journal names a file by its name alone when the file lies in the
// journal's own folder, else by its absolute path. So it means the same
// files whichever folder the program that reads it runs in, and a copy of
// the folder means the copy's files. The first version of the format named
// the files as its writer had, relative to the folder it ran in: such a
// journal is read relative to the reader's folder, and refused when that
// leads elsewhere than the files it may touch.

#include <string>
#include <utility>
#include <vector>

// The text of a journal at `journal` for `renames` (from, to: a temporary
// file onto its target, in order) and then `removals`.
std::string CommitJournalText(const std::string& journal,
                              const std::vector<std::pair<std::string, std::string>>& renames,
                              const std::vector<std::string>& removals);

// The files a journal may name: the targets its renames may put a file on,
// each from a temporary file of OutputFile's (a regular file) beside it,
// and the files it may remove. A path and a link to the same folder name
// the same place.
struct CommitBounds {
  std::vector<std::string> targets;
  std::vector<std::string> removals;
};

// What a journal says is left to do, every path absolute.
struct CommitSteps {
  std::vector<std::pair<std::string, std::string>> renames;  // from, to, in order
  std::vector<std::string> removals;
};

// Reads the text of the journal at `journal`. Raises EReadError for a text
// that makes no sense or names a file outside `bounds`.
CommitSteps ReadCommitJournal(const std::string& journal, const std::string& text,
                              const CommitBounds& bounds);
