#pragma once
// The locks on a virtual recorder's lock file, "<state>.lock". Its owner
// holds an flock on the whole file for as long as it has the drive, and the
// file holds the owner's process id. Apart from that, the disc's files (image,
// state, audio) change only under an exclusive lock on the file's first byte
// (an open-file-description lock, which an flock does not meet), taken by
// the owner before its first change and given back once the state file says
// again what the image holds; a reader that copies the disc holds it shared,
// so that it sees one disc from its first byte to its last. While a burn
// writes the disc, its second line says "writing".

#include <chrono>
#include <functional>
#include <string>

// Opens "<state>.lock", made when missing, for the locks below: for reading
// and writing where it may, else for reading. -1 when it cannot be made (a
// folder nobody may write to, where no owner can make it either).
int OpenDriveLockFile(const std::string& lock_path);

// Whether `lock_path` still names the file open at `fd`. An owner that
// cannot open its drive removes the lock file it made, so a lock taken on
// that file has to be taken again on the one made after it.
bool LockFileStillNamed(int fd, const std::string& lock_path);

// Takes the lock on the disc's files without waiting: true when taken.
// Taking the other kind on a descriptor that holds one changes it in one step.
bool TryLockDiscFiles(int fd, bool exclusive);
// Takes it, waiting as long as another process holds it.
void WaitLockDiscFiles(int fd, bool exclusive);
// Takes it shared, waiting up to `patience` for another process to finish
// its change; `waiting` hears once when the wait begins. False when the
// change goes on longer.
bool WaitLockDiscFilesShared(int fd, std::chrono::milliseconds patience, const std::function<void()>& waiting);
void UnlockDiscFiles(int fd);

// Who holds the drive, from the process id in its lock file, for the message
// of the one refused: " (process N, what it runs)", or empty.
std::string DriveHolderText(int lock_fd);

// The owner's note in its lock file that a burn is writing the disc, and the
// reading of it.
void MarkDriveWriting(int lock_fd, bool writing);
bool DriveBeingWritten(int lock_fd);
