#pragma once
// The files a virtual recorder reads and writes, taken as the untrusted
// paths they are: a FIFO with no writer would hold open() for ever, and a
// folder reads as a file of absurd length. (Outputs go through OutputFile,
// platform/core/AtomicFile.h.)

#include <sys/types.h>

#include <cstddef>
#include <string>

// "a folder", "a FIFO", "a socket", "a character device", "a block device",
// "a symbolic link", "a regular file" for a file's mode.
std::string FileKindName(mode_t mode);

// What a file is to its reader, for the messages: `name` goes before the
// path where it cannot be opened ("the disc image"; empty for none), `kind`
// after it where it is no regular file ("a disc image").
struct FileRole {
  std::string name;
  std::string kind;
};

// Opens an existing regular file without waiting for anything, for reading
// or (with `writable`) reading and writing, and returns its descriptor.
// Anything else is refused with a sentence that names the path and what it
// is ("\"x\" is a folder, not a disc image"). Raises EFOpenError.
int OpenRegularFile(const std::string& path, bool writable, const FileRole& role);

// Reads a whole regular file of at most `limit` bytes. Raises EFOpenError
// (see OpenRegularFile) and EReadError, also when the file is longer.
std::string ReadRegularFile(const std::string& path, std::size_t limit, const FileRole& role);

// Whether `path` exists, links followed. A path that cannot be looked at (a
// loop of links, a folder without search permission, a file used as a
// folder) raises EFOpenError naming why, rather than reading as missing.
bool PathExists(const std::string& path, const FileRole& role);
