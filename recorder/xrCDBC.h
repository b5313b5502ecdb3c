#pragma once
// TQCDBurner, the recorder component: the compilation (the tree of folders
// and files to write), its ISO 9660 / Joliet / El Torito layout and header,
// and the image-file build, directly or through the cache and write threads.
//
// The drive half (selecting a drive, sending commands, burning and erasing)
// comes from the drive object it extends.

#include <sys/types.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/Clock.h"
#include "platform/core/DirEnum.h"
#include "recorder/xrCache.h"
#include "recorder/xrDrvLib.h"
#include "recorder/xrISOLib.h"

// A folder count under way on another thread: how far it has come, and the
// word that stops it.
struct TFolderCount {
  std::atomic<bool> Stop{false};
  std::atomic<std::int64_t> Files{0};
  std::atomic<std::int64_t> Bytes{0};
};

class TQCDBurner;

// The bytes of host file `path`, or of every file below host folder `path`
// (ending in "/") as AddDir would take them, found from the host alone:
// `count` says how far it has come, and its Stop ends it with nothing.
std::optional<std::int64_t> HostSourceSize(const std::string& path, TFolderCount& count);

// The recorder says why Skip starts True in Reason (empty when it does not);
// a handler that renames an entry can clear Skip.
using TAddFileEvent = std::function<void(
    TQCDBurner* Sender, const std::string& FullPath, std::string& LongFileName, std::string& ShortFileName,
    Clock::TimePoint& DateTime, int Attr, std::int64_t FileSize, bool& Skip, const std::string& Reason)>;
using TAddDirEvent = std::function<void(TQCDBurner* Sender, std::string& LongName, std::string& ShortName,
                                        bool& Skip, const std::string& Reason)>;
// A host file or folder a folder add leaves out whatever a handler would
// say: a FIFO, socket or device, a link that leads nowhere, a link back
// into a folder on its own path (a cycle), what cannot be read. Reason says
// which; the caller names it to the user.
using TLeftOutEvent =
    std::function<void(TQCDBurner* Sender, const std::string& FullPath, const std::string& Reason)>;
// A host file or folder whose name the disc holds otherwise: a character
// that Joliet reserves ("a:b.txt" goes on the disc as "a_b.txt").
using TNameMappedEvent =
    std::function<void(TQCDBurner* Sender, const std::string& FullPath, const std::string& DiscName)>;
using TWriteDoneEvent = std::function<void(TQCDBurner* Sender, const std::string& Error)>;
using TNotifyEvent = std::function<void(TQCDBurner* Sender)>;

// What the recorder knows of one host file or folder.
struct TFileInfo {
  std::string Name;
  std::int64_t Size = 0;
  int Attr = 0;
  Clock::TimePoint Time{};
};

// A name safe to create in a host folder: no separators, control
// characters, "." or "..".
std::string SafeFileName(const std::string& name);

// The burn's words for a file (or a folder's files) whose size is no longer
// the size it had when it was added.
std::string SizeChangedText(bool folder, const std::string& path, std::int64_t was, std::int64_t now);

// Value in decimal, preceded by Fill as often as the digits fall short of Width.
void PadLeftNumber(int Width, const std::string& Fill, std::string& Result, std::int64_t Value);

class TQCDBurner : public TSCSIDevice {
 public:
  TQCDBurner();
  ~TQCDBurner() override;
  TQCDBurner(const TQCDBurner&) = delete;
  TQCDBurner& operator=(const TQCDBurner&) = delete;

  // --- Properties
  bool ReplaceFile() const { return replace_file_; }
  void SetReplaceFile(bool v) { replace_file_ = v; }
  bool FinalizeTrack() const { return finalize_track_; }
  void SetFinalizeTrack(bool v) { finalize_track_ = v; }
  bool PerformOPC() const { return perform_opc_; }
  void SetPerformOPC(bool v) { perform_opc_ = v; }
  bool WritePostGap() const { return write_post_gap_; }
  void SetWritePostGap(bool v) { write_post_gap_ = v; }
  bool JolietFileSystem() const { return joliet_; }
  void SetJolietFileSystem(bool v) { joliet_ = v; }
  int CacheSize() const { return cache_size_; }
  void SetCacheSize(int v);
  const std::string& ISOFileName() const { return iso_file_name_; }
  void SetISOFileName(const std::string& v) { iso_file_name_ = v; }
  // The library version; assigning it changes nothing.
  std::string Version() const { return "1.23"; }
  void SetVersion(const std::string&) {}

  const std::string& IdVolume() const { return ids_.Volume; }
  void SetIdVolume(const std::string& v) { ids_.Volume = v; }
  const std::string& IdSystem() const { return ids_.System; }
  void SetIdSystem(const std::string& v) { ids_.System = v; }
  const std::string& IdVolumeSet() const { return ids_.VolumeSet; }
  void SetIdVolumeSet(const std::string& v) { ids_.VolumeSet = v; }
  const std::string& IdPublisher() const { return ids_.Publisher; }
  void SetIdPublisher(const std::string& v) { ids_.Publisher = v; }
  const std::string& IdPreparer() const { return ids_.Preparer; }
  void SetIdPreparer(const std::string& v) { ids_.Preparer = v; }
  const std::string& IdApplication() const { return ids_.Application; }
  void SetIdApplication(const std::string& v) { ids_.Application = v; }
  const std::string& FileCopyright() const { return ids_.Copyright; }
  void SetFileCopyright(const std::string& v) { ids_.Copyright = v; }
  const std::string& FileAbstract() const { return ids_.Abstract; }
  void SetFileAbstract(const std::string& v) { ids_.Abstract = v; }
  const std::string& FileBibliographic() const { return ids_.Bibliographic; }
  void SetFileBibliographic(const std::string& v) { ids_.Bibliographic = v; }
  Clock::TimePoint DateCreation() const { return ids_.JolietCreation; }
  void SetDateCreation(Clock::TimePoint v) { ids_.JolietCreation = v; }
  Clock::TimePoint DateModification() const { return ids_.JolietModification; }
  void SetDateModification(Clock::TimePoint v) { ids_.JolietModification = v; }
  // Kept for the caller; no descriptor uses them.
  Clock::TimePoint DateEffective() const { return date_effective_; }
  void SetDateEffective(Clock::TimePoint v) { date_effective_ = v; }
  Clock::TimePoint DateExpiration() const { return date_expiration_; }
  void SetDateExpiration(Clock::TimePoint v) { date_expiration_ = v; }

  // --- Events
  TAddFileEvent OnAddFile;
  TAddDirEvent OnAddDir;
  TLeftOutEvent OnLeftOut;
  TNameMappedEvent OnNameMapped;
  TWriteDoneEvent OnWriteDone;
  TNotifyEvent OnFinalizingTrack;
  // A burn closed the session an earlier, stopped burn left unfinished
  // (on the main thread, before the burn lays out and writes).
  TNotifyEvent OnUnfinishedSessionClosed;

  // --- Public fields
  bool Bootable = false;
  std::string BootImage;
  int SessionToImport = 0;
  // Folders added from the host keep a folder that is empty there (one
  // emptied by what was left out of it still goes): a disc's copy holds
  // the folders the disc held, empty ones too.
  bool KeepEmptyFolders = false;
  // Asked at each name a walk of AddDir comes to, so that the walk of a
  // folder of very many files can serve its caller's windows; false stops
  // the walk there, and AddingStopped says so until the next compilation.
  std::function<bool()> KeepAdding;
  bool AddingStopped() const { return adding_stopped_; }
  // An import that passes anything of the session over (a damaged record,
  // a file in pieces, a folder reached twice or nested too deep, a name no
  // host takes, an entry not added) reads no tree: on, the first such
  // thing ends it as a read that failed does (ImportProblem). The session
  // viewer turns it off to show what did read, with ImportSkipped beside.
  bool ImportWhole = true;
  // Asked at each folder sector an import reads, so that a long read can
  // serve its caller's windows; false stops the import (no tree, and
  // ImportSessionWhenReady answers Stopped).
  std::function<bool()> KeepImporting;

  // What the compilation's limits (MaxDirs, MaxFiles of InitCompilation)
  // kept out of the walks since InitCompilation: every folder and file so
  // kept is named through OnLeftOut, and counted here with all it holds.
  struct TLimitCount {
    std::int64_t Folders = 0;
    std::int64_t Files = 0;
  };
  const TLimitCount& LeftOutByLimits() const { return left_by_limits_; }
  // Whether a folder more (or a file more) still fits the tables.
  bool FolderTableFull() const { return tables_.DirsFull() || tables_.FilesFull(); }
  bool FileTableFull() const { return tables_.FilesFull(); }
  // The limit reached, as said to the user: "THE DISC HOLDS AT MOST 65534
  // FOLDERS" (its path tables number no more), or "A COMPILATION HOLDS AT
  // MOST 600000 FILES AND FOLDERS".
  std::string FolderLimitText() const;
  std::string FileLimitText() const;
  // A host folder that the full tables keep out, named with what it holds
  // and counted. False when KeepAdding stopped the count.
  bool LeaveOutFolderPastLimit(const std::string& source);

  TDEntry* RootDir() const { return tables_.Root(); }
  TCompilation& Compilation() { return tables_; }
  std::vector<std::uint8_t>& HeaderStream() { return header_; }
  const std::vector<std::uint8_t>& DescriptorCopy() const { return descriptor_copy_; }
  const TLayoutFigures& Layout() const { return layout_; }
  std::int64_t TrackSectors() const { return layout_.TrackSectors; }
  std::int64_t BytesWritten() const { return bytes_written_; }
  bool Writing() const { return writing_; }

  // --- Compilation
  bool InitCompilation(int MaxFiles, int MaxDirs);
  TDEntry* CreateDir(const std::string& DestPath, const std::string& Name);
  // Adds a host folder's files (and, Recursive, its folders). Symbolic links
  // are taken as what they point to, except a link to a folder already on
  // the path or holding it (a cycle); what is left out goes to OnLeftOut.
  // -1 when KeepAdding stopped the walk.
  int AddDir(const std::string& DestPath, const std::string& SourceDir, const std::string& Mask, int Attr,
             bool Recursive, bool SavePath, bool ArchiveOnly);
  int AddFile(const std::string& DestPath, const std::string& FileName, bool SavePath);
  // One file entry from what is known of the file. An entry of the disc
  // (session import) has no FullPath and its data already lies at Address
  // (0 for an empty file); a non-zero Address marks it so too. 1 added, 0 not.
  int AddFileEntry(TDEntry* Dir, const TFileInfo& Info, const std::string& FullPath, std::int64_t Address,
                   bool ArchiveOnly);
  TDEntry* FindDirByPath(const std::string& Path) const;
  void RemoveEntry(TDEntry*& Dir, TFEntry*& Entry);
  bool RemoveDir(TDEntry*& Dir);

  int GetDirCount() const { return tables_.DirCount() - 1; }
  int GetFileCount() const { return tables_.FileCount(); }
  std::int64_t GetTrackSectors() const;
  // The sectors the operation under way (or the last one) sends to the
  // drive or the image file, which is what BytesWritten reaches when it
  // ends well: the track, filled up to the shortest track where
  // WritePostGap asks for it (GetTrackSectors); an image file burned, or
  // an image built directly, goes out as it is, never filled up, so its
  // own sectors, however few.
  std::int64_t SectorsToWrite() const { return unpadded_ ? layout_.TrackSectors : GetTrackSectors(); }
  int GetCacheFillPercent() const;
  // Bytes of a host file, or (Path ending in "/") of every file a recursive
  // AddDir of the folder would take: the same links followed, the same
  // cycles and special files left out.
  std::int64_t GetFolderSize(const std::string& Path) const;
  // The same count, made on another thread while the one that waits for it
  // shows how far it is and may stop it: nothing when it was stopped.
  std::optional<std::int64_t> GetFolderSize(const std::string& Path, TFolderCount& count) const;
  // Clears the archive bit of the files added archive-only; false when one
  // could not be cleared.
  bool ClearArchiveBits();

  // --- Layout and images
  bool Prepare(bool ImageOnly, TDEntry* ImportTarget);
  bool PrepareLayout(bool ImageOnly, TDEntry* ImportTarget);
  void BuildFileSystemHeader();
  // Direct: builds the whole image before returning 1 (0 when it failed);
  // otherwise -1 and the threads do the work. Either way OnWriteDone tells
  // the end, with an empty text on success. A failed build leaves no file.
  // A compilation holding files of an imported session is refused: their
  // data lies on the disc, not in the image.
  int CreateImageFile(const std::string& FileName, bool Direct);
  void Abort() { abort_requested_ = true; }
  bool AbortRequested() const { return abort_requested_; }
  // Abort, then waits for the write thread to end (the program ending
  // while it writes): it leaves the disc as Abort does. Its end is still
  // posted to OnWriteDone, for a message loop that may never run it.
  // `meanwhile` runs on the calling thread every 100 ms while it waits.
  void AbortAndWait(const std::function<void()>& meanwhile = {});

  // --- Burning (xrCDBCBurn.cpp)
  // True when the burn is under way and OnWriteDone will tell its end;
  // false when it ended before (OnWriteDone has told why). A disc that ends
  // in an unfinished session has it closed first, in a thread of its own.
  bool BurnCompilation();
  bool BurnImageFile(const std::string& FileName);
  // Starts the write thread: into ISOFileName, or to the drive.
  bool StartWriteThread(bool ImageMode);
  // The text OnWriteDone last received.
  const std::string& LastWriteResult() const { return last_write_result_; }
  // After a burn that ended well: the drive reports the disc closed (no
  // further session can be added), as read back after the close.
  bool DiscClosed() const { return disc_closed_; }
  // The running (or last) burn handed every block of its track to the
  // drive and goes on to close it: Abort no longer stops it, since a drive
  // cannot cut a close short. With Writing(), the close is under way.
  bool TrackSentWhole() const { return track_sent_whole_; }
  // After a burn that failed or was aborted once it began to write: what
  // the disc holds now (how much of the track, whether its session is
  // open, whether the disc takes another burn, whether earlier contents
  // of an overwritable disc are still there). Empty after a burn that
  // ended well or never began to write.
  const std::string& LeftOnDisc() const { return left_on_disc_; }
  // What an Abort of the burn under way would leave on its disc, in the
  // words a question puts before it (CutBurnText).
  std::string WhatAnAbortWouldLeave() const;
  // The Test Write the running (or last) burn took at its start. A change
  // of the setting meanwhile (the options window applies it at once) is
  // for the next burn: a burn the drive simulates is never closed or
  // given volume descriptors half way, nor a real one left open.
  bool BurnTestWrite() const { return burn_test_write_; }
  // Whether the disc in the drive takes a new session of `sectors` blocks
  // after what it holds: a closed disc takes none, and the blank space
  // after its last track must hold the session (on DVD in whole 32-block
  // units). Free is -1 where the disc does not say or the session goes
  // elsewhere (overwritable discs and DVD-RAM, whose volume is rewritten).
  struct SessionRoom {
    bool Closed = false;
    std::int64_t Needed = 0;
    std::int64_t Free = -1;
    bool Fits() const { return !Closed && (Free < 0 || Needed <= Free); }
  };
  SessionRoom RoomForSession(std::int64_t sectors);
  // Whether the disc in the drive takes an image of `sectors` blocks. An
  // image is written as it is from the disc's first sector, so only a blank
  // disc, or one written in place (DVD+RW, restricted-overwrite DVD-RW,
  // DVD-RAM), can take it, and it must hold the whole image: the blank
  // disc's free blocks, the overwritable disc's capacity. Free is -1 where
  // the drive does not say. Unanswered holds the drive's answer when it
  // did not say whether a write-once disc is blank (the burn refuses it).
  struct ImageRoom {
    bool Closed = false;
    bool HoldsData = false;  // a write-once disc that is not blank
    std::string Unanswered;
    std::int64_t Needed = 0;
    std::int64_t Free = -1;
    bool Fits() const { return !Closed && !HoldsData && (Free < 0 || Needed <= Free); }
  };
  ImageRoom RoomForImage(std::int64_t sectors);

  // --- Earlier sessions (xrCDBCSession.cpp)
  // SessionNo -1 or beyond the last session means the last complete one:
  // an unfinished session (see UnfinishedSession) is never imported, and
  // asked for by its number the import fails.
  // A tree is read whole or not at all: true only when every descriptor
  // and every folder of the session read. False with ImportProblem empty
  // when the disc holds no such session (a blank disc, an unfinished one);
  // false with ImportProblem set when something did not read (the disc
  // information, the session's track, a volume descriptor, a folder), and
  // then what this import had added to TargetDir is taken out again.
  // It sends each command once: ImportSessionWhenReady waits for a drive
  // that asks to.
  bool ImportSession(int SessionNo, TDEntry* TargetDir);
  // The import made again, from the start, while the drive answers that it
  // is becoming ready (TSCSIDevice::LookWhenReady): Done once one whole
  // read got an answer to every command (ImportSession's result then says
  // whether there was a session to read), Failed with ImportProblem (or a
  // drive still not ready, its answer recalled), Stopped by `stop` or the
  // wait's pause hook.
  TDriveWaitResult ImportSessionWhenReady(int SessionNo, TDEntry* TargetDir,
                                          const std::function<bool()>& stop = {});
  // What kept the last import's tree from reading whole, in words, what
  // did not read first ("the folder /deep of session 2 (sector 27) did not
  // read: MEDIUM ERROR ..."); empty after a whole read or when there was
  // nothing to read.
  const std::string& ImportProblem() const { return import_problem_; }
  // The last whole import: the session it read (0 for none) and the files
  // and folders it brought in.
  int ImportedSession() const { return imported_session_; }
  int ImportedFiles() const { return imported_files_; }
  int ImportedFolders() const { return imported_folders_; }
  // The number of the last session when the disc ends in one that was
  // written to and never closed (what a burn that stopped half way leaves
  // on write-once media), else 0. What it holds is no volume anyone may
  // read: the descriptors may promise files that were never written.
  // A drive still taking the disc in ("not ready") is waited for; one that
  // does not say gives 0 here, and -1 from UnfinishedSessionOrUnknown (its
  // answer in LastError).
  int UnfinishedSession() { return std::max(UnfinishedSessionOrUnknown(), 0); }
  int UnfinishedSessionOrUnknown();
  // Closes that session, so that the next one starts after it and is the
  // disc's last; a reservation in it is padded by the drive. True when the
  // disc no longer ends in an unfinished session; else the reason is in
  // LastError.
  bool CloseUnfinishedSession();
  bool ImportJolietDirectory(std::int64_t Extent, std::int64_t Size, TDEntry* Target);
  bool ImportIsoDirectory(std::int64_t Extent, std::int64_t Size, TDEntry* Target);
  // What the last import passed over, and why, in words ("a damaged
  // directory record in the root folder of session 1"); with ImportWhole
  // the first of them is the ImportProblem too. A date no calendar holds
  // is said here as well, the file taken all the same.
  const std::vector<std::string>& ImportSkipped() const { return import_skipped_; }
  // The volume label of the session the last whole import read.
  const std::string& ImportedLabel() const { return imported_label_; }
  // KeepImporting stopped the last import.
  bool ImportStopped() const { return import_stopped_; }
  // The session the last import found to hold no ISO 9660 volume (a disc
  // of another file system), else 0.
  int ImportForeignSession() const { return import_foreign_session_; }
  // Copies an imported file to FileName (a folder gets the entry's name,
  // made safe); an existing file is replaced only with Overwrite. False,
  // with the reason in ExtractProblem and on the debug line, when the disc
  // or the file fails or the entry was added from the host rather than
  // imported. A failed extraction leaves no file behind.
  bool ExtractFile(TFEntry* Entry, const std::string& FileName, bool Overwrite = false);
  // Why the last ExtractFile failed, in words; empty after one that worked.
  const std::string& ExtractProblem() const { return extract_problem_; }
  // Where the next session starts on the loaded disc (into the layout):
  // false, with the drive's answer in LastError, when the drive did not
  // say (a blank disc says 0, and a closed one leaves it 0 for the free
  // space check to refuse).
  bool GetSessionStart();
  // Where the volume on an overwritable disc ends (0 for none); 0 too
  // when its descriptors cannot be read.
  std::uint32_t FindLastVolumeDescriptor();
  // The same, but nothing when the drive did not answer a read of the
  // descriptors (not ready, no answer, a medium error), its answer then in
  // LastError; a read the drive refuses (nothing recorded there) is no
  // volume.
  std::optional<std::uint32_t> VolumeEndOnDisc();

 private:
  void Debug(const std::string& text, int level);
  TDEntry* AddDirEntry(TDEntry* parent, const std::string& name, const std::string& short_name, int attr,
                       Clock::TimePoint time);
  TDEntry* ForcePath(const std::string& path);
  int AddDirContents(TDEntry* dest, const std::string& source, const std::string& mask, int attr,
                     bool recursive, bool archive_only, FolderPathGuard& path);
  // A folder found by AddDirContents, with what it holds: 1 when it was
  // left out (and named), else what adding its contents gave; -1 when
  // KeepAdding stopped the walk.
  int AddFolderEntry(TDEntry* dest, const std::string& source, const TFileInfo& info, const std::string& mask,
                     int attr, bool archive_only, FolderPathGuard& path);
  void LeaveOut(const std::string& path, const std::string& reason);
  // Counts into `count` what a recursive add of `folder` (ending in "/")
  // would take; false when KeepAdding stopped it.
  bool CountPastLimit(const std::string& folder, const std::string& mask, bool archive_only, FolderPathGuard& path,
                      TLimitCount& count);
  // Before a host file or folder enters `dir` as `long_name`: true, with it
  // left out and named, when another entry already goes on the disc under
  // the name it would get there.
  bool DiscNameTaken(const TDEntry* dir, const std::string& long_name, const std::string& host_name,
                     const std::string& full_path);
  // Once it has entered: OnNameMapped when the disc holds its name otherwise.
  void ReportDiscName(const std::string& full_path, const std::string& host_name, const std::string& long_name);
  std::string WriteImageDirect(const std::string& file_name);
  // The write thread in image mode; the drive half adds the burn mode.
  void StartImageWriteThread();
  void WriteImageThread();
  void JoinWriteThread();
  // Starts `body` as the write thread, which says when it has ended.
  void RunWriteThread(std::function<void()> body);
  void FireWriteDone(const std::string& error);
  std::vector<TCacheItem> CacheItems();
  bool DriveBusy() const;
  // Waits while the drive says it is becoming ready (after a format, a
  // close); false when it did not within a long bound or the wait's pause
  // was stopped.
  bool WaitWhileNotReady(std::uint32_t step_ms);
  // True, with the burn ended before writing, when Abort or a stopped wait
  // came before the first write.
  bool StoppedBeforeWriting();
  bool ReadyOrWait(int budget_ms, int step_ms);
  TCacheThread::Params BurnCacheParams(int block_size);
  bool PrimeAndStart(TCacheThread::Params params);
  void PostNotice(bool finalizing, const std::string& text);
  void WriteBurnThread();
  // The disc's copy of the new volume's descriptors, at sector 0 on.
  bool WriteDescriptors(bool& sent);
  // `count` sectors at `lba`, waiting out a busy drive, then flushed; on
  // failure the burn's text is set. `sent`: the drive took the write.
  bool WriteWhole(std::uint32_t lba, const std::uint8_t* data, std::uint32_t count, bool& sent);
  // Empties the drive's cache: SYNCHRONIZE CACHE, with Immed when `immed`.
  // Only a drive that says it does not take that form (ILLEGAL REQUEST,
  // invalid command or field) is sent the other; after one sent with Immed
  // the drive is polled until it is ready, and an error it reports then
  // (deferred) fails the flush. Empty, or the burn's failure text.
  // `drain`: lower the drive buffer figure while it is polled.
  std::string FlushCache(int timeout_ms, bool immed, bool drain);
  // Polls the drive after a command sent with Immed until it is ready:
  // empty, or the failure text ("WRITER ERROR [...]", `what` naming the
  // command) for a deferred error, the command's own told late, or a
  // drive that never gets ready. A poll that fails otherwise ends it.
  std::string AwaitImmed(const std::string& what, bool drain);
  // One CLOSE TRACK/SESSION of the burn's end (`track` in CDB bytes 4-5),
  // sent again while the drive is busy; empty, or the failure text.
  std::string CloseStep(bool immed, std::uint8_t function, std::uint16_t track);
  void FailBeforeWriting(const std::string& text);
  std::string CheckSources();
  std::string CheckFreeSpace();
  std::string CheckImageRoom();
  // What READ DISC INFORMATION says of the disc: its status (0 blank,
  // 1 appendable, 2 complete, 3 other; -1 when the drive does not answer)
  // and, unless it is closed, the free blocks of its last track while that
  // track is blank (else -1).
  struct DiscSpace {
    int Status = -1;
    std::int64_t Free = -1;
  };
  DiscSpace ReadDiscSpace();
  // The burn from the layout on, once no unfinished session is left.
  // `refusal` is why no session may follow (an unfinished one left as it
  // was); empty to go on.
  bool ContinueBurn(const std::string& refusal);
  bool ReadDiscClosed();
  void ImportSkip(const std::string& what);
  // Something of the session left out: said, and with ImportWhole no tree.
  void ImportPassOver(const std::string& what);
  // Notes the first thing that kept the import's tree from reading whole.
  void ImportUnreadable(const std::string& what);
  // Takes every entry of `dir` out of the compilation but those in `kept`.
  void TakeOutAllBut(TDEntry* dir, const std::set<const TFEntry*>& kept);
  bool ReadDiscSector(std::uint32_t lba, std::uint8_t* buffer);
  bool ImportDirectory(std::int64_t extent, std::int64_t size, TDEntry* target, bool joliet, int depth);

  TCompilation tables_;
  TVolumeIds ids_;
  TLayoutFigures layout_;
  TLayoutOptions layout_options_;
  std::vector<std::uint8_t> header_;
  std::vector<std::uint8_t> descriptor_copy_;
  Clock::TimePoint date_effective_{}, date_expiration_{};
  std::string iso_file_name_;
  int cache_size_ = 4194304;
  bool replace_file_ = false;
  bool finalize_track_ = true;
  bool perform_opc_ = false;
  bool write_post_gap_ = true;
  bool joliet_ = true;

  // The drive's lock, shared by the cache and the write thread.
  class DriveLock final : public TDeviceLock {
   public:
    explicit DriveLock(TSCSIDevice& drive) : drive_(drive) {}
    void lock() override { drive_.Lock(); }
    void unlock() override { drive_.Unlock(); }

   private:
    TSCSIDevice& drive_;
  };
  mutable DriveLock device_lock_{*this};
  std::unique_ptr<TCacheThread> cache_;
  std::thread write_thread_;
  std::atomic<bool> write_thread_ended_{true};
  std::atomic<bool> abort_requested_{false};
  std::atomic<bool> writing_{false};
  std::atomic<std::int64_t> bytes_written_{0};
  // Calls posted to the main thread check it, so none reaches a recorder
  // that is gone.
  std::shared_ptr<TQCDBurner*> alive_;

  std::vector<std::string> import_skipped_;
  std::string import_problem_;
  // " of session N" while the import reads that session's folders.
  std::string import_session_words_;
  // The sector the session's volume ends at: no folder lies beyond it.
  std::int64_t import_volume_end_ = 0;
  bool import_stopped_ = false;
  int import_foreign_session_ = 0;
  std::string imported_label_;
  int imported_session_ = 0;
  int imported_files_ = 0;
  int imported_folders_ = 0;
  std::string extract_problem_;
  // While a folder is added: the warnings so far (each names an entry left
  // out), and the folders that went because nothing in them could be added,
  // the highest of each such branch only; named when the add ends.
  std::size_t warnings_ = 0;
  std::vector<std::string> emptied_folders_;
  std::string unreadable_folder_;  // the last folder that could not be listed, named already
  bool adding_stopped_ = false;    // KeepAdding said no: what the walks added is not the list
  TLimitCount left_by_limits_;
  std::set<std::int64_t> import_visited_;
  // Set around the layout a burn makes, so it reads the session start.
  bool burn_layout_ = false;
  // Why the last burn layout has no session start: the drive's answer when
  // it did not say where the new session starts; empty when it did.
  std::string session_start_unknown_;
  // Why the session the layout was to carry on did not read whole.
  std::string session_import_unread_;
  // The words for a drive that asked to wait until the end, or never
  // passes its NOT READY, when it was asked where the session starts.
  std::string session_start_not_yet_;
  // The close of an unfinished session got past its look at the disc.
  std::atomic<bool> close_started_{false};
  bool image_burn_ = false;
  // Taken from TestWrite() as a burn starts, on the main thread before its
  // threads run; the burn reads only this.
  bool burn_test_write_ = false;
  // A wait of this burn's start was stopped (Abort, the program's end).
  bool wait_stopped_ = false;
  // The last layout goes out as it is, not filled up to the shortest
  // track: an image file's to burn, or a direct image build's. Any
  // compilation laid out since clears it.
  bool unpadded_ = false;
  std::atomic<bool> disc_closed_{false};
  std::atomic<bool> track_sent_whole_{false};
  std::string last_write_result_;
  std::string left_on_disc_;
};
