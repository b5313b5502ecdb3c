#include "platform/devices/VirtualRecorder.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>

#include "platform/core/AtomicFile.h"
#include "platform/core/Clock.h"
#include "platform/core/CommitJournal.h"
#include "platform/core/Exceptions.h"
#include "platform/core/FileUtils.h"
#include "platform/devices/VirtualCommands.h"
#include "platform/devices/VirtualDisc.h"
#include "platform/devices/VirtualDriveLock.h"
#include "platform/devices/VirtualFaults.h"
#include "platform/devices/VirtualFiles.h"
#include "platform/devices/VirtualStateFile.h"

namespace {

constexpr std::size_t kLogLimit = 200000;
constexpr std::size_t kLoggedDataLimit = 512;
// Written blocks are accounted in the state file at least this often.
constexpr std::uint32_t kWritesBetweenSaves = 256;

ScsiResult IllegalRequest(std::uint8_t asc) { return CheckCondition(0x05, asc, 0x00); }

bool ImageExists(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0;
}

// A FIFO as a drive's disc or state would hold the drive up for ever (its
// open waits for a writer, its reads for data); a device would be a disc of
// someone else's; a path through a file or into /proc keeps nothing.
void RefuseUnusableFiles(const std::string& image, const std::string& state) {
  if (const std::string problem = DriveFilesProblem(image, state); !problem.empty())
    throw EFOpenError(problem);
}

// What the state file keeps of a disc, from one model of it to another.
void TakeSavedState(VirtualDisc& to, const VirtualDisc& from) {
  to.medium = from.medium;
  to.tray_open = from.tray_open;
  to.formatted = from.formatted;
  to.finalized = from.finalized;
  to.closed_sessions = from.closed_sessions;
  to.capacity = from.capacity;
  to.written_extent = from.written_extent;
  to.tracks = from.tracks;
  to.operation = from.operation;
  to.operation_start_ms = from.operation_start_ms;
  to.operation_end_ms = from.operation_end_ms;
  to.timing_percent = from.timing_percent;
  to.write_timing_percent = from.write_timing_percent;
  to.vendor = from.vendor;
  to.product = from.product;
  to.revision = from.revision;
}

}  // namespace

VirtualRecorder::VirtualRecorder(const VirtualRecorderConfig& config)
    : image_path_(config.image_path),
      state_path_(config.state_path.empty() ? config.image_path + ".state" : config.state_path),
      persist_(config.persist),
      look_only_(config.look_only),
      faults_(std::make_unique<VirtualFaults>()),
      hold_still_(config.look_only && config.hold_still && config.persist),
      on_wait_(config.on_wait) {}

std::unique_ptr<VirtualRecorder> VirtualRecorder::Open(const VirtualRecorderConfig& config) {
  if (config.image_path.empty() && config.state_path.empty()) {
    throw Exception("A virtual recorder needs an image file or a state file");
  }
  std::unique_ptr<VirtualRecorder> recorder(new VirtualRecorder(config));
  try {
    recorder->OpenFiles(config);
  } catch (...) {
    // A recorder that did not open must not write a state file on its way
    // out, nor leave a file it made: a drive left out keeps none.
    recorder->persist_ = false;
    recorder->RemoveFilesItMade();
    throw;
  }
  return recorder;
}

void VirtualRecorder::OpenFiles(const VirtualRecorderConfig& config) {
  RefuseUnusableFiles(image_path_, state_path_);
  if (!image_path_.empty() && persist_ && !look_only_) {
    if (const std::string why = UnstorableImageName(state_path_, image_path_); !why.empty())
      throw EFCreateError("The disc image \"" + image_path_ + "\" cannot be used: " + why +
                          ", which its state file cannot keep");
  }
  if (persist_ && !look_only_) LockStateFile();
  // Looking makes nothing: a drive that was never made has nothing to show.
  if (look_only_ && !(persist_ && PathExists(state_path_, {"the virtual recorder state", ""}))) {
    throw EFOpenError("The virtual recorder state \"" + state_path_ + "\" does not exist");
  }
  if (hold_still_) HoldStill();
  if (persist_) FinishInterruptedChange();
  if (lock_fd_ >= 0) RemoveOrphanedScratchFiles();
  // Noted once an interrupted change is finished: the files it put in
  // place are the user's disc, not this recorder's making.
  if (!look_only_) NoteFilesToMake({persist_ ? state_path_ : "", image_path_});
  const bool existing = persist_ && PathExists(state_path_, {"the virtual recorder state", ""});
  if (existing) {
    auto probe = std::make_unique<VirtualDisc>("");
    std::string named_image;
    LoadVirtualState(state_path_, *probe, *faults_, named_image);
    if (image_path_.empty() && !named_image.empty()) {
      image_path_ = named_image;
      if (!look_only_) NoteFilesToMake({image_path_});
    }
    if (image_path_.empty()) {
      throw EConvertError("Invalid virtual recorder state \"" + state_path_ + "\": it names no image");
    }
    RefuseUnusableFiles(image_path_, "");
    disc_ = std::make_unique<VirtualDisc>(image_path_);
    VirtualDisc& disc = *disc_;
    if (!ImageExists(image_path_) && probe->RecordedEnd() > 0) {
      throw EFOpenError("The disc image \"" + image_path_ + "\" of \"" + state_path_ + "\" is missing");
    }
    disc.OpenImage(!look_only_);
    TakeSavedState(disc, *probe);
    if (disc.IsReadOnly() && disc.medium != VirtualMedium::None) {
      struct stat info;
      if (::stat(image_path_.c_str(), &info) != 0 ||
          static_cast<std::uint64_t>(info.st_size) < std::uint64_t{disc.capacity} * kBlockSize) {
        throw EConvertError("The pressed disc image \"" + image_path_ + "\" is shorter than the " +
                            std::to_string(disc.capacity) + " blocks its state names");
      }
    } else if (!look_only_) {
      disc.ResizeImage(std::uint64_t{disc.capacity} * kBlockSize);
    }
    disc.media_event = disc.HasMedium();
  } else {
    if (image_path_.empty()) throw Exception("A new virtual recorder needs an image file");
    disc_ = std::make_unique<VirtualDisc>(image_path_);
    disc_->OpenImage();
    // A pressed disc only comes from an image: until one is imported the drive stays empty.
    if (SpecOf(config.initial_medium).recording == RecordingKind::ReadOnly) {
      disc_->RemoveMedium();
    } else {
      disc_->InsertBlank(config.initial_medium);
    }
    SaveLocked();
  }
  // From here on every change of the files takes the lock that keeps a
  // reader of the disc out (the image's length set above changes nothing a
  // reader sees: it reads up to the recorded end).
  WatchChanges(*disc_);
}

VirtualRecorder::~VirtualRecorder() {
  try {
    std::lock_guard lock(mutex_);
    SaveLocked();
  } catch (...) {
    // Nothing more can be done about a state file that cannot be written on the way out.
  }
  if (lock_fd_ >= 0) ::close(lock_fd_);  // closing releases the locks
  if (still_fd_ >= 0) ::close(still_fd_);
}

void VirtualRecorder::LockStateFile() {
  const std::string lock_path = state_path_ + ".lock";
  // An owner that cannot open the drive removes the lock file it made
  // (RemoveFilesItMade): a lock taken on a file gone meanwhile is taken
  // again on the one that replaced it.
  for (;;) {
    bool made = false;
    lock_fd_ = ::open(lock_path.c_str(), O_RDWR | O_CLOEXEC);
    if (lock_fd_ < 0 && errno == ENOENT) {
      lock_fd_ = ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
      made = lock_fd_ >= 0;
      // Made by another program meanwhile, or a link that leads nowhere yet.
      if (lock_fd_ < 0 && errno == EEXIST)
        lock_fd_ = ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    }
    if (lock_fd_ < 0) {
      throw EFOpenError("Cannot open the lock file \"" + lock_path + "\": " + std::strerror(errno));
    }
    if (::flock(lock_fd_, LOCK_EX | LOCK_NB) != 0) {
      const int error = errno;
      ::close(lock_fd_);
      lock_fd_ = -1;
      if (error == EWOULDBLOCK) {
        const int peek = ::open(lock_path.c_str(), O_RDONLY | O_CLOEXEC);
        const std::string holder = peek >= 0 ? DriveHolderText(peek) : std::string();
        if (peek >= 0) ::close(peek);
        throw Exception("The virtual recorder \"" + state_path_ + "\" is in use by another program" + holder);
      }
      throw EFOpenError("Cannot lock \"" + lock_path + "\": " + std::strerror(error));
    }
    if (LockFileStillNamed(lock_fd_, lock_path)) {
      if (made) files_made_.push_back(lock_path);
      break;
    }
    ::close(lock_fd_);
    lock_fd_ = -1;
  }
  // The holder's process id, for a program that finds the recorder taken.
  const std::string pid = std::to_string(::getpid()) + "\n";
  if (::ftruncate(lock_fd_, 0) == 0) {
    [[maybe_unused]] const ssize_t written = ::pwrite(lock_fd_, pid.data(), pid.size(), 0);
  }
}

void VirtualRecorder::HoldStill() {
  const std::string lock_path = state_path_ + ".lock";
  // Taken again on a lock file made anew meanwhile (see LockStateFile).
  do {
    if (still_fd_ >= 0) ::close(still_fd_);
    still_fd_ = OpenDriveLockFile(lock_path);
    // Where no lock file can be made, no owner can make one either.
    if (still_fd_ < 0) return;
    const auto waiting = [&] {
      if (on_wait_)
        on_wait_("waiting for the program that is changing the disc in \"" + state_path_ + "\"" +
                 DriveHolderText(still_fd_) + " to finish");
    };
    if (!WaitLockDiscFilesShared(still_fd_, std::chrono::seconds(5), waiting)) {
      throw Exception("The disc in \"" + state_path_ + "\" is being " +
                      (DriveBeingWritten(still_fd_) ? "written" : "changed") + " by another program" +
                      DriveHolderText(still_fd_) + "; try again when it is done");
    }
  } while (!LockFileStillNamed(still_fd_, lock_path));
}

void VirtualRecorder::NoteFilesToMake(std::initializer_list<std::string> paths) {
  for (const std::string& path : paths) {
    struct stat info;
    if (path.empty() || ::lstat(path.c_str(), &info) == 0 || errno != ENOENT) continue;
    files_made_.push_back(path);
    // The image's audio sectors go beside it.
    if (path == image_path_) NoteFilesToMake({path + ".audio"});
  }
}

void VirtualRecorder::RemoveFilesItMade() {
  std::lock_guard lock(mutex_);
  // Newest first: the lock file goes last, still held, so that no other
  // program takes the drive before its files are gone.
  for (auto path = files_made_.rbegin(); path != files_made_.rend(); ++path) {
    if (*path == state_path_) persist_ = false;
    ::unlink(path->c_str());
  }
  files_made_.clear();
}

void VirtualRecorder::FinishInterruptedChange() {
  const std::string journal = JournalPath();
  struct stat info;
  if (::lstat(journal.c_str(), &info) != 0) return;
  // Only with the disc's files to itself: an owner waits for the readers to
  // finish; one that looks goes on without it while a program is changing
  // the disc (which finishes its own change), and one that holds the disc
  // still must have them to itself.
  int fd = lock_fd_ >= 0 ? lock_fd_ : still_fd_;
  bool own_fd = false;
  if (fd < 0) {
    fd = OpenDriveLockFile(state_path_ + ".lock");
    own_fd = fd >= 0;
  }
  struct CloseOnExit {
    int fd;
    bool close;
    ~CloseOnExit() {
      if (close) ::close(fd);
    }
  } closer{fd, own_fd};
  if (lock_fd_ >= 0) {
    BeginChange();
  } else if (fd < 0 || !TryLockDiscFiles(fd, true)) {
    if (still_fd_ >= 0) {
      throw Exception("The disc in \"" + state_path_ + "\" is being changed by another program" +
                      DriveHolderText(fd) + "; try again when it is done");
    }
    if (fd >= 0) return;
  }
  try {
    FinishInterruptedCommit(journal, OwnFiles());
  } catch (const Exception& error) {
    throw EFOpenError("The virtual drive \"" + state_path_ +
                      "\" was left half changed by a change of disc that was interrupted, and the change "
                      "cannot be finished: " + error.Message() + ". Remove \"" + journal +
                      "\" and put a disc in again (vdrive insert or import)");
  }
  if (lock_fd_ >= 0) {
    EndChange();
  } else if (still_fd_ >= 0) {
    TryLockDiscFiles(still_fd_, false);  // back to holding it shared
  }
}

CommitBounds VirtualRecorder::OwnFiles() const {
  // A drive opened by its state file alone learns its image from it; both
  // versions of the file a change leaves name the same image.
  std::string image = image_path_;
  if (image.empty()) {
    try {
      VirtualDisc probe("");
      VirtualFaults faults;
      LoadVirtualState(state_path_, probe, faults, image);
    } catch (const Exception&) {
      image.clear();  // a journal that names an image is refused then
    }
  }
  CommitBounds bounds;
  std::string failure;
  for (const std::string& file : {state_path_, image}) {
    if (file.empty()) continue;
    const std::string target = OutputTarget(file, failure);
    if (!target.empty()) bounds.targets.push_back(target);
  }
  if (!image.empty()) bounds.removals.push_back(image + ".audio");
  return bounds;
}

std::vector<ScratchFile> VirtualRecorder::ScratchFiles() const {
  CommitBounds own = OwnFiles();
  std::string failure;
  const std::string journal = OutputTarget(JournalPath(), failure);
  if (!journal.empty()) own.targets.push_back(journal);
  return ScratchFilesOf(own.targets);
}

void VirtualRecorder::RemoveOrphanedScratchFiles() {
  // Only an owner writes the drive's files, so with the drive held, a
  // temporary file of theirs is one that nobody will finish, unless its
  // name holds a process that still runs.
  for (const ScratchFile& file : ScratchFiles()) {
    if (file.pid == 0 || file.Orphaned()) ::unlink(file.path.c_str());
  }
}

void VirtualRecorder::BeginChange() {
  if (changing_ || lock_fd_ < 0) return;
  if (!TryLockDiscFiles(lock_fd_, true)) {
    if (on_wait_) on_wait_("waiting for another program to finish reading the disc in \"" + state_path_ + "\"");
    WaitLockDiscFiles(lock_fd_, true);
  }
  changing_ = true;
}

void VirtualRecorder::Burning(bool burning) {
  if (burning == burning_ || lock_fd_ < 0) return;
  burning_ = burning;
  MarkDriveWriting(lock_fd_, burning);
}

void VirtualRecorder::EndChange() {
  if (!changing_) return;
  UnlockDiscFiles(lock_fd_);
  changing_ = false;
}

void VirtualRecorder::WatchChanges(VirtualDisc& disc) {
  disc.before_change = [this] { BeginChange(); };
}

void VirtualRecorder::SaveLocked() {
  if (!persist_ || look_only_ || !disc_) return;
  BeginChange();
  SaveVirtualState(state_path_, *disc_, *faults_);
  unsaved_writes_ = 0;
  // The state file says again what the image holds, unless a burn goes on.
  if (!burning_) EndChange();
}

void VirtualRecorder::Save() {
  std::lock_guard lock(mutex_);
  SaveLocked();
}

void VirtualRecorder::MaybeSaveLocked(bool structural) {
  if (!structural && unsaved_writes_ < kWritesBetweenSaves) return;
  try {
    SaveLocked();
  } catch (const Exception&) {
    // The command itself succeeded; the state is written again with the next change.
  }
}

ScsiResult VirtualRecorder::Execute(const ScsiCommand& command) {
  std::lock_guard lock(mutex_);
  VirtualCommandRecord record;
  record.cdb = command.cdb;
  record.cdb_length = command.cdb_length;
  record.direction = command.direction;
  record.data_length = command.data_length;
  if (command.direction == ScsiDirection::Out && command.data != nullptr &&
      command.data_length <= kLoggedDataLimit) {
    record.data_out.assign(command.data, command.data + command.data_length);
  }
  ScsiResult result;
  bool structural = false;
  try {
    result = ExecuteLocked(command);
  } catch (const Exception& error) {
    // The image could not be read or written: a medium error, as a drive reports it.
    result = CheckCondition(0x03, command.opcode() == 0x2A ? 0x0C : 0x11, 0x00);
    structural = true;
  }
  record.result = result;
  log_.push_back(std::move(record));
  if (log_.size() > kLogLimit) log_.pop_front();
  (void)structural;
  return result;
}

ScsiResult VirtualRecorder::ExecuteLocked(const ScsiCommand& command) {
  VirtualDisc& disc = *disc_;
  const vrec::CommandRule* rule = vrec::FindRule(command.opcode());
  if (rule == nullptr) return IllegalRequest(0x20);
  // ATAPI carries every CDB in a 12-byte packet, so a shorter command may come padded.
  const std::uint8_t longest = std::max<std::uint8_t>(rule->cdb_length, 12);
  if (command.cdb_length < rule->cdb_length || command.cdb_length > longest) return IllegalRequest(0x24);
  if (command.data_length != 0) {
    if (command.direction != rule->direction || command.data == nullptr) return IllegalRequest(0x24);
  }

  bool fault_changed = faults_->DropReleased();
  const std::uint32_t hold_ms = faults_->HoldMs(command, fault_changed);
  if (fault_changed) MaybeSaveLocked(true);
  if (hold_ms > 0) TheClock().SleepMs(hold_ms);
  fault_changed = false;
  std::optional<ScsiResult> injected = faults_->BeforeCommand(command, disc, fault_changed);
  if (fault_changed) MaybeSaveLocked(true);
  if (injected) return *injected;

  // Identification and status commands never carry a unit attention; the
  // first other command after a medium change does, once.
  const bool status_command = command.opcode() == 0x03 || command.opcode() == 0x12 || command.opcode() == 0x46 ||
                              command.opcode() == 0x4A;
  if (disc.unit_attention && !status_command) {
    disc.unit_attention = false;
    return vrec::Sense(0x06, 0x28, 0x00);
  }
  if (!rule->during_operation && disc.OperationRunning()) return vrec::NotReadyResult(disc);
  if (rule->needs_medium) {
    fault_changed = false;
    injected = faults_->NotReady(fault_changed);
    if (fault_changed) MaybeSaveLocked(true);
    if (injected) return *injected;
    if (!disc.HasMedium()) return vrec::NotReadyResult(disc);
  }
  if (command.opcode() == 0x2A) {
    fault_changed = false;
    injected = faults_->WriteError(vrec::Get32(&command.cdb[2]), vrec::Get16(&command.cdb[7]), fault_changed);
    if (fault_changed) MaybeSaveLocked(true);
    if (injected) return *injected;
  }

  vrec::CommandEffects effects;
  ScsiResult result = vrec::RunCommand(disc, command, effects);
  // A track's next writable address withheld: the valid bit (byte 7, bit
  // 0) cleared and the address (bytes 12-15) zero.
  if (command.opcode() == 0x52 && result.ok() && result.transferred >= 16 && (command.data[7] & 0x01) != 0) {
    fault_changed = false;
    if (faults_->HideNextWritable(fault_changed)) {
      command.data[7] &= static_cast<std::uint8_t>(~0x01);
      std::fill(command.data + 12, command.data + 16, std::uint8_t{0});
    }
    if (fault_changed) MaybeSaveLocked(true);
  }
  // A command that took its parameter list took all of it.
  if (result.ok() && command.direction == ScsiDirection::Out && result.transferred == 0) {
    result.transferred = command.data_length;
  }
  if (effects.wrote) ++unsaved_writes_;
  // A burn's writes are one change of the disc, which a reader must not see
  // half made (a program may write the disc's first blocks last): held from
  // the first WRITE until a command that is none settles the layout (the
  // cache flush, closing a track or session, blanking, a tray move).
  if (effects.wrote) {
    Burning(true);
  } else if (effects.structural) {
    Burning(false);
  }
  MaybeSaveLocked(effects.structural);
  return result;
}

std::optional<ScsiAddress> VirtualRecorder::Address() const {
  std::lock_guard lock(mutex_);
  return address_;
}

void VirtualRecorder::SetAddress(std::optional<ScsiAddress> address) {
  std::lock_guard lock(mutex_);
  address_ = address;
}

std::string VirtualRecorder::Describe() const {
  std::lock_guard lock(mutex_);
  const VirtualDisc& disc = *disc_;
  std::string text = "Virtual recorder " + disc.vendor + disc.product + disc.revision + " (";
  if (disc.medium == VirtualMedium::None) {
    text += "no medium";
  } else {
    text += disc.Spec().display_name;
    if (disc.tray_open) text += ", tray open";
  }
  return text + ") " + image_path_;
}

void VirtualRecorder::InsertBlank(VirtualMedium medium) {
  std::lock_guard lock(mutex_);
  Burning(false);
  if (medium != VirtualMedium::None && SpecOf(medium).recording == RecordingKind::ReadOnly) {
    throw Exception(std::string("A blank ") + SpecOf(medium).display_name +
                    " does not exist: import an image to make a pressed disc");
  }
  if (medium == VirtualMedium::None) {
    disc_->RemoveMedium();
  } else {
    disc_->InsertBlank(medium);
    disc_->MediumArrived();
  }
  SaveLocked();
}

void VirtualRecorder::RemoveMedium() {
  std::lock_guard lock(mutex_);
  Burning(false);
  disc_->RemoveMedium();
  disc_->tray_open = false;
  SaveLocked();
}

void VirtualRecorder::OpenTray() {
  std::lock_guard lock(mutex_);
  Burning(false);
  disc_->tray_open = true;
  SaveLocked();
}

void VirtualRecorder::CloseTray() {
  std::lock_guard lock(mutex_);
  Burning(false);
  if (disc_->tray_open) disc_->MediumArrived();
  disc_->tray_open = false;
  SaveLocked();
}

void VirtualRecorder::ImportIso(const std::string& iso_path, VirtualMedium medium, bool finalize) {
  std::lock_guard lock(mutex_);
  if (medium == VirtualMedium::None) throw Exception("Choose the medium to put the image on");
  // Everything about the image is checked before the disc is touched.
  const int fd = OpenRegularFile(iso_path, false, {"", "an ISO image"});
  struct CloseOnExit {
    int fd;
    ~CloseOnExit() { ::close(fd); }
  } closer{fd};
  struct stat info;
  if (::fstat(fd, &info) != 0)
    throw EFOpenError("Cannot open \"" + iso_path + "\": " + SysErrorMessage(errno));
  const std::uint64_t size = static_cast<std::uint64_t>(info.st_size);
  if (size == 0) throw Exception("\"" + iso_path + "\" is empty");
  const std::uint64_t blocks64 = (size + kBlockSize - 1) / kBlockSize;
  const MediumSpec& medium_spec = SpecOf(medium);
  if (medium_spec.recording != RecordingKind::ReadOnly && blocks64 > medium_spec.capacity) {
    throw Exception("\"" + iso_path + "\" needs " + std::to_string(blocks64) + " blocks; a " +
                    medium_spec.display_name + " holds " + std::to_string(medium_spec.capacity));
  }
  if (blocks64 > 0x7FFFFFFF) throw Exception("\"" + iso_path + "\" is too large for a disc");
  const std::uint32_t blocks = static_cast<std::uint32_t>(blocks64);

  // The new disc is made beside the old one: its image in a scratch file
  // next to the old image, its state in memory. Both files replace the old
  // ones together at the end, so an import that fails or is interrupted
  // leaves the old disc whole.
  OutputFile image(image_path_, OutputFile::Temporary::Part);
  if (!image.Opened())
    throw EFCreateError("Cannot create the disc image \"" + image_path_ + "\": " + image.Failure());
  VirtualDisc disc(image.WritingTo());
  disc.OpenImage();
  TakeSavedState(disc, *disc_);
  if (medium_spec.recording == RecordingKind::ReadOnly) {
    disc.medium = medium;
    disc.tray_open = false;
    disc.capacity = blocks;
    disc.operation = VirtualOperation::None;
    disc.Wipe();
    disc.ResetWritePage();
  } else {
    disc.InsertBlank(medium);
  }
  std::vector<std::uint8_t> buffer(1024 * 1024);
  std::uint64_t offset = 0;
  while (offset < size) {
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), size - offset));
    if (ReadFullyAt(fd, buffer.data(), static_cast<std::int64_t>(want), static_cast<std::int64_t>(offset)) !=
        static_cast<std::int64_t>(want)) {
      const int error = errno;
      throw EReadError("Cannot read \"" + iso_path + "\": " + SysErrorMessage(error));
    }
    disc.WriteImage(offset, buffer.data(), want);
    offset += want;
    TestPausePoint("import-copied");
  }
  switch (medium_spec.recording) {
    case RecordingKind::ReadOnly:
      disc.written_extent = blocks;
      break;
    case RecordingKind::Overwrite:
      disc.formatted = true;
      disc.written_extent = blocks;
      break;
    case RecordingKind::Sequential: {
      VirtualTrack track;
      track.number = 1;
      track.session = 1;
      track.recorded = blocks;
      track.closed = true;
      disc.tracks.push_back(track);
      disc.closed_sessions = 1;
      disc.finalized = finalize || disc.OpenSessionStart() >= disc.capacity;
      break;
    }
  }

  std::optional<OutputFile> state;
  if (persist_ && !look_only_) {
    state.emplace(state_path_, OutputFile::Temporary::Hidden);
    if (!state->Opened()) throw EFCreateError("Cannot create \"" + state_path_ + "\": " + state->Failure());
    const std::string text = VirtualStateText(state_path_, image_path_, disc, *faults_);
    if (!state->Write(text.data(), text.size()))
      throw EWriteError("Cannot write \"" + state_path_ + "\": " + state->Failure());
  }
  // Image and state replace the old ones as one change, which a reader of
  // the disc never sees half made and a crash never leaves half made; an
  // old disc's audio tracks go with it.
  const std::string audio = disc_->AudioPath();
  Burning(false);
  BeginChange();
  if (state ? !CommitTogether(image, *state, JournalPath(), {audio}) : !image.Commit()) {
    const bool image_failed = !image.Failure().empty();
    throw EWriteError("Cannot write \"" + (image_failed ? image_path_ : state_path_) +
                      "\": " + (image_failed ? image : *state).Failure());
  }
  // The recorder's disc is the new one from here on.
  auto imported = std::make_unique<VirtualDisc>(image_path_);
  imported->OpenImage();
  TakeSavedState(*imported, disc);
  disc_ = std::move(imported);
  if (!state) ::unlink(audio.c_str());
  WatchChanges(*disc_);
  disc_->MediumArrived();
  if (state) EndChange();
}

void VirtualRecorder::ExportIso(const std::string& iso_path) const {
  std::lock_guard lock(mutex_);
  const VirtualDisc& disc = *disc_;
  if (disc.medium == VirtualMedium::None) throw Exception("The drive holds no disc");
  const std::uint32_t end = disc.RecordedEnd();
  if (end == 0) throw Exception("The disc holds no data");
  OutputFile out(iso_path, OutputFile::Temporary::Part);
  if (!out.Opened()) throw EFCreateError("Cannot create \"" + iso_path + "\": " + out.Failure());
  std::vector<std::uint8_t> buffer(512 * kBlockSize);
  for (std::uint32_t lba = 0; lba < end;) {
    const std::uint32_t count = std::min<std::uint32_t>(512, end - lba);
    disc.ReadImage(std::uint64_t{lba} * kBlockSize, buffer.data(), std::size_t{count} * kBlockSize);
    if (!out.Write(buffer.data(), std::size_t{count} * kBlockSize)) break;
    lba += count;
  }
  if (!out.Commit()) throw EWriteError("Cannot write \"" + iso_path + "\": " + out.Failure());
}

VirtualMedium VirtualRecorder::Medium() const {
  std::lock_guard lock(mutex_);
  return disc_->medium;
}

VirtualDiscSummary VirtualRecorder::Summary() const {
  std::lock_guard lock(mutex_);
  VirtualDisc& disc = *disc_;
  VirtualDiscSummary summary;
  summary.medium = disc.medium;
  summary.tray_open = disc.tray_open;
  summary.capacity = disc.capacity;
  summary.formatted = disc.formatted;
  if (disc.medium == VirtualMedium::None) {
    summary.status = "none";
    return summary;
  }
  if (disc.OperationRunning()) {
    summary.status = disc.operation == VirtualOperation::Format ? "formatting" : "blanking";
  } else {
    static const char* const kStatus[] = {"blank", "appendable", "complete", "complete"};
    summary.status = kStatus[disc.DiscStatus()];
  }
  summary.used = disc.RecordedEnd();
  summary.free_blocks = disc.FreeBlocks();
  if (auto start = disc.InvisibleNextWritable()) summary.next_writable = *start;
  for (const VirtualTrack& track : disc.tracks) {
    VirtualTrackSummary t;
    t.number = track.number;
    t.session = track.session;
    t.start = track.start;
    t.size = track.Size();
    t.recorded = track.recorded;
    t.audio = track.audio;
    t.pregap = track.pregap;
    if (!track.closed && track.reserved == 0) summary.next_writable = track.NextWritable();
    t.state = track.closed ? "complete" : track.reserved != 0 ? "reserved" : "incomplete";
    summary.tracks.push_back(t);
  }
  std::uint32_t sessions = disc.closed_sessions;
  if (disc.OpenSessionHasTracks()) ++sessions;
  if (!disc.IsSequential()) sessions = disc.IsBlank() ? 0 : 1;
  summary.sessions = sessions;
  if (!disc.IsSequential() && !disc.IsBlank()) {
    summary.tracks.push_back({1, 1, 0, disc.capacity, disc.written_extent, "complete"});
  }
  return summary;
}

void VirtualRecorder::AddFault(const VirtualFault& fault) {
  std::lock_guard lock(mutex_);
  VirtualFault copy = fault;
  if (copy.count == 0) copy.count = 1;
  faults_->list.push_back(copy);
  SaveLocked();
}

void VirtualRecorder::ClearFaults() {
  std::lock_guard lock(mutex_);
  faults_->list.clear();
  SaveLocked();
}

std::vector<VirtualFault> VirtualRecorder::Faults() const {
  std::lock_guard lock(mutex_);
  return faults_->list;
}

std::vector<VirtualCommandRecord> VirtualRecorder::CommandLog() const {
  std::lock_guard lock(mutex_);
  return {log_.begin(), log_.end()};
}

void VirtualRecorder::ClearCommandLog() {
  std::lock_guard lock(mutex_);
  log_.clear();
}

void VirtualRecorder::SetTimingPercent(std::uint32_t percent) {
  std::lock_guard lock(mutex_);
  disc_->timing_percent = percent;
  SaveLocked();
}

void VirtualRecorder::SetWriteTimingPercent(std::uint32_t percent) {
  std::lock_guard lock(mutex_);
  disc_->write_timing_percent = percent;
  SaveLocked();
}
