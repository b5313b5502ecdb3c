#pragma once
// The files a virtual recorder reads and writes, taken as the untrusted
// paths they are: a FIFO with no writer would hold open() for ever, a
// folder reads as a file of absurd length, and a rename over an output path
// would replace a link, a FIFO or a device with a regular file.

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

// A file written in one go: Write, then Commit. The path is followed
// through symbolic links to the file they name. A regular file, or a path
// where nothing is yet, is written to a temporary file beside it, renamed
// over it at Commit and keeps the permissions of the file it replaces; a
// FIFO or a device is written through as it is (a FIFO that nobody reads
// is refused rather than waited on); a folder or a socket is refused. An
// output never committed leaves nothing behind. Raises EFCreateError and
// EWriteError.
class OutputFile {
 public:
  explicit OutputFile(const std::string& path);
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  void Write(const void* data, std::size_t length);
  void Commit();

 private:
  void Close();

  std::string path_;       // as given, for messages
  std::string target_;     // the file the path names, links followed
  std::string temporary_;  // empty when writing through
  int fd_ = -1;
};
