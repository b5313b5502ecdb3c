#pragma once
// The files a virtual recorder reads and writes, taken as the untrusted
// paths they are: a FIFO with no writer would hold open() for ever, and a
// folder reads as a file of absurd length. (Outputs go through OutputFile,
// platform/core/AtomicFile.h.)

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <vector>

// What a file is to its reader, for the messages: `name` goes before the
// path where it cannot be opened ("the disc image"; empty for none), `kind`
// where it is too large to be one ("a disc image").
struct FileRole {
  std::string name;
  std::string kind;
};

// Opens an existing regular file without waiting for anything, for reading
// or (with `writable`) reading and writing, and returns its descriptor.
// Anything else is refused with a sentence that names the path and what it
// is ("Cannot open the disc image \"x\": Is a FIFO, not a regular file").
// Raises EFOpenError.
int OpenRegularFile(const std::string& path, bool writable, const FileRole& role);

// Reads a whole regular file of at most `limit` bytes. Raises EFOpenError
// (see OpenRegularFile) and EReadError, also when the file is longer.
std::string ReadRegularFile(const std::string& path, std::size_t limit, const FileRole& role);

// Whether `path` exists, links followed. A path that cannot be looked at (a
// loop of links, a folder without search permission, a file used as a
// folder) raises EFOpenError naming why, rather than reading as missing.
bool PathExists(const std::string& path, const FileRole& role);

// Why a virtual recorder cannot keep a file where `path` names it, in the
// words that follow "cannot be used: " ("Is a FIFO, not a regular file",
// "\"/a/notes.txt\" is not a folder", "Lies in the kernel's /proc file
// system, which keeps no files"); empty when it can: a regular file, or a
// missing one whose folders are there or can be made.
std::string UnusableFileReason(const std::string& path);

// The sentence naming the file by what it is to the drive (`what`: "disc
// image", "state file"): "The disc image \"x\" cannot be used: Is a FIFO,
// not a regular file"; empty when the file can be used.
std::string CannotBeUsedText(const std::string& what, const std::string& path);

// The first file of a drive that cannot be used, said as above (its disc
// image, then its state file; an empty path is skipped); empty when both
// can. The program's drive map, vdrive and the recorder all word it so.
std::string DriveFilesProblem(const std::string& image, const std::string& state);

// A temporary file that a write of one of a drive's files made beside it
// and that is still there: the write is under way, or its program ended
// before it finished (killed).
struct ScratchFile {
  std::string path;
  pid_t pid = 0;  // the process that made it, where its name says (an image's)
  // Whether that process has ended, so that nobody will finish the write.
  bool Orphaned() const;
};

// The temporary files beside `targets` (a drive's files, where their links
// lead) whose names OutputFile gives a temporary file of theirs.
std::vector<ScratchFile> ScratchFilesOf(const std::vector<std::string>& targets);
