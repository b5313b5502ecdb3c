#pragma once
// An MMC optical recorder in software. It answers SCSI commands as a real
// CD/DVD writer does, keeps its disc in a sparse image file (one 2048-byte
// block per logical block address) and the rest of the disc's state (tracks,
// sessions, format, tray, pending faults) in a small text state file beside
// it, so that a disc survives from one process to the next.
//
// It is the drive of every recorder test and the drive of machines that
// have no writer. Time (formatting, blanking, the drive buffer draining)
// runs on TheClock(), so tests drive it with a FakeClock.
//
// Thread safety: Execute and every other public method serialise on one
// lock. One recorder object per image at a time: two objects on the same
// files would overwrite each other's state.

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/devices/ScsiTarget.h"
#include "platform/devices/VirtualFiles.h"
#include "platform/devices/VirtualMedia.h"

struct VirtualRecorderConfig {
  // The disc's data. Created (sparse) when missing.
  std::string image_path;
  // The disc's state; empty means image_path + ".state".
  std::string state_path;
  // Inserted blank when the state file does not exist yet.
  VirtualMedium initial_medium = VirtualMedium::DvdPlusRw;
  // False keeps everything in memory: no state file is read or written and
  // the image file is still used for data.
  bool persist = true;
  // Looks at a drive another object or program may own: the state file is
  // read but never locked or written (listing, showing, exporting).
  bool look_only = false;
  // With look_only: the disc stays as it was found while the recorder
  // lives (exporting it). The recorder waits a few seconds at most for the
  // drive's owner to finish a change, and then holds the lock that such
  // changes take, shared; it raises when the change goes on longer.
  bool hold_still = false;
  // Told once, in a sentence, whenever the recorder waits for another
  // program (to finish a change of the disc, or to finish reading it).
  std::function<void(const std::string&)> on_wait;
};

// A fault the recorder plays back to the caller instead of (or besides)
// doing the command. Injected through the API or listed in the state file.
struct VirtualFault {
  enum class Kind : std::uint8_t {
    Sense,          // CHECK CONDITION with key/asc/ascq
    Busy,           // status BUSY
    NotReady,       // NOT READY 04/01 (becoming ready) to readiness-checked commands
    WriteError,     // WRITE(10) touching `lba` fails with key/asc/ascq (default 03/0C/00)
    MediumRemoved,  // after `after` more commands the medium is gone (tray closed, empty)
    Timeout,        // the command is not delivered: timed_out, host_error set
    Hold,           // the drive takes `ms` over the command, then carries it out
    // READ TRACK INFORMATION answered with no next writable address (its
    // valid bit clear, the address 0), as a drive may for a track that
    // takes no more
    NoNextWritable,
  };
  Kind kind = Kind::Sense;
  int opcode = -1;  // -1: any command (Sense, Busy, Timeout, Hold)
  std::uint8_t key = 0;
  std::uint8_t asc = 0;
  std::uint8_t ascq = 0;
  std::uint32_t lba = 0;
  // Sense, Busy, Timeout: only for a read of blocks (READ(10), READ(12),
  // READ CD) that covers `lba`.
  bool at_lba = false;
  // Sense: the error is reported as deferred (response code 71h). With an
  // opcode, that command is carried out and answered GOOD, as a drive takes
  // an Immed command or a write into its cache, and the error is reported
  // to the next command of any kind.
  bool deferred = false;
  std::uint32_t ms = 0;     // Hold: how long the command takes
  int count = 1;            // how many times it fires; -1: every time
  std::uint32_t after = 0;  // commands let through before it arms
  // When set, the fault lasts only while this file exists: a test ends it
  // at a moment of its own by removing the file, whatever the count left.
  std::string while_file;
};

// One command as the recorder saw it.
struct VirtualCommandRecord {
  std::array<std::uint8_t, 16> cdb{};
  std::uint8_t cdb_length = 0;
  ScsiDirection direction = ScsiDirection::None;
  std::uint32_t data_length = 0;
  // The data sent with the command, kept for parameter lists (up to 512 bytes).
  std::vector<std::uint8_t> data_out;
  ScsiResult result;

  std::uint8_t opcode() const { return cdb[0]; }
};

// What `vdrive show` prints and tests assert on.
struct VirtualTrackSummary {
  std::uint32_t number = 0;
  std::uint32_t session = 0;
  std::uint32_t start = 0;
  std::uint32_t size = 0;      // blocks the track occupies (reserved size or recorded)
  std::uint32_t recorded = 0;  // blocks written
  std::string state;           // "complete", "incomplete", "reserved", "blank"
  bool audio = false;          // CD-DA track (2352-byte blocks)
  std::uint32_t pregap = 0;    // silent blocks before `start`
};

struct VirtualDiscSummary {
  VirtualMedium medium = VirtualMedium::None;
  bool tray_open = false;
  std::string status;  // "none", "blank", "appendable", "complete", "formatting", "blanking"
  std::uint32_t capacity = 0;
  std::uint32_t used = 0;  // blocks up to the end of the last recorded data
  std::uint32_t free_blocks = 0;
  std::uint32_t next_writable = 0;  // only meaningful on sequential media
  bool formatted = false;
  std::uint32_t sessions = 0;  // closed or holding data
  std::vector<VirtualTrackSummary> tracks;
};

class VirtualDisc;
class VirtualFaults;
struct CommitBounds;

class VirtualRecorder final : public ScsiTarget {
 public:
  // Opens the recorder on its files: loads the state file when it exists,
  // else inserts a blank `initial_medium` and writes a new state file.
  // Raises Exception (EFOpenError, EReadError, EConvertError) with a message
  // that names the file and line when the state is unreadable or invalid.
  // A drive that does not open keeps no file that the attempt made: its
  // lock file, image or state.
  static std::unique_ptr<VirtualRecorder> Open(const VirtualRecorderConfig& config);
  ~VirtualRecorder() override;

  VirtualRecorder(const VirtualRecorder&) = delete;
  VirtualRecorder& operator=(const VirtualRecorder&) = delete;

  // ScsiTarget
  ScsiResult Execute(const ScsiCommand& command) override;
  std::optional<ScsiAddress> Address() const override;
  std::string Describe() const override;
  void SetAddress(std::optional<ScsiAddress> address);

  // The medium, as a person handles it.
  void InsertBlank(VirtualMedium medium);  // empties the image; closes the tray
  void RemoveMedium();                     // tray closed, no medium
  void OpenTray();                         // the medium stays in the tray
  void CloseTray();
  // Puts an ISO image on a new disc: pressed (CD-ROM, DVD-ROM) or recorded
  // on write-once or rewritable media as one closed session; `finalize`
  // closes the disc to further sessions. Raises EFOpenError / Exception.
  void ImportIso(const std::string& iso_path, VirtualMedium medium, bool finalize = true);
  // Writes the disc's recorded data (block 0 up to the end of the last
  // recorded data) to a file. Raises EFCreateError / EWriteError / Exception.
  void ExportIso(const std::string& iso_path) const;
  VirtualDiscSummary Summary() const;
  VirtualMedium Medium() const;

  // Writes the state file now (also done after every command that changes
  // the disc's layout, periodically while writing, and on destruction).
  void Save();
  const std::string& StatePath() const { return state_path_; }
  // Temporary files of writes of the drive's files still beside them: of a
  // change under way, or of a program that ended before it finished one.
  // An owner removes those nobody will finish when it opens the drive.
  std::vector<ScratchFile> ScratchFiles() const;
  const std::string& ImagePath() const { return image_path_; }
  // Removes the drive's files that did not exist before this recorder
  // opened them (its lock file, state, image, audio sectors), for a command
  // that made a drive and then failed: the mistake leaves nothing behind. A
  // drive without a state file afterwards is not saved again.
  void RemoveFilesItMade();

  // Fault injection.
  void AddFault(const VirtualFault& fault);
  void ClearFaults();
  std::vector<VirtualFault> Faults() const;

  // The command log, oldest first (bounded; the oldest records are dropped).
  std::vector<VirtualCommandRecord> CommandLog() const;
  void ClearCommandLog();

  // Durations of formatting and blanking in percent of a real drive's
  // (100 by default; 0 finishes them at once). Stored in the state file.
  void SetTimingPercent(std::uint32_t percent);
  // How long a WRITE takes once the drive buffer is full, in percent of a
  // real drive's time at the current speed (0 by default: at once). Stored
  // in the state file.
  void SetWriteTimingPercent(std::uint32_t percent);

 private:
  explicit VirtualRecorder(const VirtualRecorderConfig& config);
  void OpenFiles(const VirtualRecorderConfig& config);
  void LockStateFile();
  // Notes the drive's files at `paths` that do not exist yet, which this
  // recorder is about to make.
  void NoteFilesToMake(std::initializer_list<std::string> paths);
  void HoldStill();
  void FinishInterruptedChange();
  std::string JournalPath() const { return state_path_ + ".journal"; }
  // The files a journal may name: the image, the state (where their links
  // lead) and the image's audio sectors.
  CommitBounds OwnFiles() const;
  void RemoveOrphanedScratchFiles();
  // The owner's changes of the disc's files, between two points where the
  // state file says what the image holds (see VirtualDriveLock.h).
  void BeginChange();
  void EndChange();
  // A burn under way keeps the change going across the state's saves, and
  // the lock file says so (see VirtualDriveLock.h).
  void Burning(bool burning);
  void WatchChanges(VirtualDisc& disc);
  ScsiResult ExecuteLocked(const ScsiCommand& command);
  void SaveLocked();
  void MaybeSaveLocked(bool structural);

  std::string image_path_;
  std::string state_path_;
  bool persist_ = true;
  bool look_only_ = false;
  std::optional<ScsiAddress> address_;
  mutable std::mutex mutex_;
  std::unique_ptr<VirtualDisc> disc_;
  std::unique_ptr<VirtualFaults> faults_;
  std::deque<VirtualCommandRecord> log_;
  std::uint32_t unsaved_writes_ = 0;
  // Held while this object owns the state file, so that a second program
  // (or a second object) never writes over it: "<state>.lock", flock'ed.
  int lock_fd_ = -1;
  // The drive's files this recorder made when it opened, lock file first.
  std::vector<std::string> files_made_;
  // A hold_still recorder's descriptor of the lock file, holding the disc's
  // files shared.
  int still_fd_ = -1;
  bool hold_still_ = false;
  bool changing_ = false;  // the owner holds the disc's files exclusively
  bool burning_ = false;   // WRITEs came, and nothing has settled the layout since
  std::function<void(const std::string&)> on_wait_;
};
