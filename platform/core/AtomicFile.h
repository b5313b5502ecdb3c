#pragma once
// Writing a whole file so that no failure ever leaves half of it, the one
// way every writer of the program (settings, task files, skins, images)
// puts a file where a path leads.
//
// A regular file, or a name not yet taken, is written to a temporary file in
// the same folder, flushed to the disk and renamed over the target: a crash,
// a kill or a full disk at any point leaves either the old file or the new
// one, never a mixture. The new file keeps the permission bits of the one it
// replaces. A symbolic link is followed, so the file it points at is written
// and the link stays; a loop of links is refused, and nothing is replaced.
//
// A temporary file is also removed when SIGINT, SIGTERM or SIGHUP ends the
// program in the middle of a write (the program then ends by that signal as
// it would have). The handlers are set before the first temporary file is
// made, for each of those signals that still has its default action.
//
// A FIFO or a device cannot be replaced (a rename would put a regular file
// where it was), so it is written in place, as a copy to it would be. A FIFO
// that no process is reading is refused rather than waited on, and a reader
// that goes away makes the write fail instead of ending the program. A
// folder or a socket is refused.

#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/CommitJournal.h"

// One whole new content for the file a path leads to.
class OutputFile {
 public:
  // Where the bytes wait beside a regular target until they are complete.
  enum class Temporary {
    Hidden,  // ".<name>.XXXXXXXX.tmp", for the small files the program keeps
    Part,    // "<name>.part<pid>-<n>", for images, large and long in the writing
  };

  // Opens what `path` leads to; Opened() says whether that worked.
  OutputFile(const std::string& path, Temporary naming);
  // Without Commit the temporary file is removed and the target untouched.
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  bool Opened() const { return fd_ >= 0; }
  // Why opening, a write or the commit failed, in the system's words.
  const std::string& Failure() const { return failure_; }
  // True for a FIFO or a device, which are written in place.
  bool WritesThrough() const { return through_; }
  // The file the bytes go to: the temporary file, or the FIFO or device.
  const std::string& WritingTo() const { return writing_to_; }
  // The file the bytes end up in: where the path's links lead.
  const std::string& Target() const { return target_; }

  // Writes all of `data`; false, with Failure() set, when that failed.
  bool Write(const void* data, std::size_t size);
  // Flushes what was written to the disk, so that the rename cannot outlive
  // the content in a power cut. Images skip it: gigabytes would wait for the
  // disk, and an image is easily made again.
  bool Flush();
  // Closes the file and, for a regular target, renames the temporary file
  // over it. False, with Failure() set, when that failed.
  bool Commit();

 private:
  friend bool CommitTogether(OutputFile& first, OutputFile& second, const std::string& journal,
                             const std::vector<std::string>& remove_after);
  bool Close();
  bool PutInPlace();
  void KeepTemporary();
  bool OpenInPlace(const std::string& target);
  void ForgetTemporary();
  bool OpenTemporary(const std::string& target, Temporary naming);
  void Fail(int error);

  std::string target_;
  std::string writing_to_;
  std::string failure_;
  int fd_ = -1;
  bool through_ = false;
  bool fifo_ = false;
  bool block_device_ = false;
  bool remove_temporary_ = false;
  bool flushed_ = false;
  int signal_slot_ = -1;  // where the signal handlers find the temporary file
};

// Commits two files as one change (a disc image and its state), which
// neither a signal nor a crash splits. Before the first rename `journal` is
// written with the renames and the removals of `remove_after` still to do;
// it goes once they are done. A program killed between the two renames
// leaves the journal, and FinishInterruptedCommit completes the change.
// SIGINT, SIGTERM and SIGHUP wait meanwhile. False when the change could
// not be made (see each file's Failure()): nothing changed then, unless the
// second rename failed after the first, when the journal stays for
// FinishInterruptedCommit to complete.
bool CommitTogether(OutputFile& first, OutputFile& second, const std::string& journal,
                    const std::vector<std::string>& remove_after = {});

// Completes the change a journal of CommitTogether describes: the renames
// not yet done, the removals, then the journal goes. False when there is no
// journal. Raises EReadError, and changes nothing, for a journal that
// cannot be read, makes no sense or names a file outside `bounds` (see
// CommitJournal.h); raises EWriteError when a rename fails (the journal then
// stays). The caller makes sure that nobody else is committing meanwhile.
bool FinishInterruptedCommit(const std::string& journal, const CommitBounds& bounds);

// Whether `name` (a file name without its folder) is one OutputFile gives a
// temporary file for a target named `target_name`, of either kind; a Part
// name's process id goes to `pid` (0 for a Hidden name).
bool IsTemporaryName(const std::string& name, const std::string& target_name, pid_t* pid = nullptr);

// The file a write to `path` replaces: where its chain of symbolic links
// ends, or `path` itself when it is no link. A loop of links (or a chain
// too long to follow) gives an empty string and its reason in `failure`.
std::string OutputTarget(const std::string& path, std::string& failure);

// Raises EFCreateError when the file cannot be opened (the temporary file
// cannot be made, a FIFO has no reader, the target is a folder) and
// EWriteError when writing, flushing or renaming fails; the old file is then
// untouched and the temporary file is removed.
void WriteFileAtomically(const std::string& path, std::string_view bytes);

// Reads a whole regular file. Raises EFOpenError when it cannot be opened and
// EReadError when it is not a regular file (a folder, a FIFO, a device) or
// reading fails.
std::string ReadWholeFile(const std::string& path);

// The points of an atomic write at which a test can make it fail.
enum class AtomicWriteStage {
  TemporaryCreated,  // the temporary file exists, nothing written yet
  HalfWritten,       // the first half of the bytes is in the temporary file
  Written,           // all bytes written, not yet flushed
  Flushed,           // flushed to the disk, not yet renamed
};

// While one of these lives, every atomic write calls the hook at each stage
// with the temporary file's path. A hook that throws makes the write fail
// there (as an I/O error would); a hook that ends the process stands for a
// crash or a kill. Tests only.
// A point at which a test that runs the program as a child process can
// interrupt it, at a moment it knows rather than after a guess at a delay.
// When the environment holds BURNER_TEST_PAUSE=POINT=FIFO and the process
// reaches POINT for the first time, it writes "POINT TID\n" to the FIFO
// (waiting for the test to open it), TID the thread that reached it, and
// then waits in that thread for a signal, which the test sends to that
// thread. Points:
// "output-written" (the first bytes of a new file are in its temporary file)
// and "import-copied" (the first block of an imported disc image is copied).
void TestPausePoint(const char* point);

class ScopedAtomicWriteFault {
 public:
  using Hook = std::function<void(AtomicWriteStage stage, const std::string& temporaryPath)>;
  explicit ScopedAtomicWriteFault(Hook hook);
  ~ScopedAtomicWriteFault();
  ScopedAtomicWriteFault(const ScopedAtomicWriteFault&) = delete;
  ScopedAtomicWriteFault& operator=(const ScopedAtomicWriteFault&) = delete;

 private:
  Hook hook_;
  const Hook* previous_;
};
