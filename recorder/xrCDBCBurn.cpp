// Burning: the compilation or an image file goes to the disc through the
// read-ahead cache and the write thread, which prepares the drive, sends
// the blocks with WRITE(10), closes the track or session as the disc type
// wants and puts the drive back.
//
// On overwritable media (DVD+RW, restricted-overwrite DVD-RW, DVD-RAM) the
// volume descriptors at sectors 16 and up describe the whole disc. They are
// written only after the new session's data is on the disc and flushed:
// the first block goes out with its descriptor sectors zeroed and is
// written again whole at the end. An image's UDF recognition sectors and
// anchors are held back the same way. So a burn that fails or is aborted
// leaves the previous volume readable, and a disc that held none without
// a file system, never one that lists files it does not hold. A flush or a
// close the drive fails is a failed burn. What a cut burn left is told in
// words (CutBurnText) beside its error text.

#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "platform/core/Dispatcher.h"
#include "recorder/CutBurnText.h"
#include "recorder/xrCDBC.h"
#include "recorder/xrDriveWait.h"
#include "recorder/xrSPTI.h"

namespace {

constexpr int kBusyRetries = kDriveWaitTries;
constexpr int kBusySleepMs = kDriveWaitStepMs;
constexpr int kCloseRetries = 1000;
// Longest a drive may take to finish a format or to drain its buffer
// after the last block before the burn is called failed.
constexpr std::uint64_t kLongWaitMs = 2 * 60 * 60 * 1000;

bool IsCd(TDiscType t) { return t == dtCDR || t == dtCDRW; }
bool IsDvdWrite(TDiscType t) {
  return t == dtDVDR || t == dtDVDRWRestricted || t == dtDVDRWSequential || t == dtDVDPlusRW || t == dtDVDPlusR ||
         t == dtDVDPlusRDL;
}

std::string Thousands(unsigned value) {
  std::string digits = std::to_string(value);
  for (int i = static_cast<int>(digits.size()) - 3; i > 0; i -= 3) digits.insert(static_cast<std::size_t>(i), ",");
  return digits;
}

// The sector after the volume descriptor set's terminator in `data`, the
// sectors of a volume from its first (the descriptors start at 16); 0 when
// `data` holds no whole set.
std::size_t DescriptorSetEnd(const std::uint8_t* data, std::size_t bytes) {
  for (std::size_t s = 16; (s + 1) * kSectorSize <= bytes; ++s) {
    const std::uint8_t* d = data + s * kSectorSize;
    if (std::memcmp(d + 1, "CD001", 5) != 0) return 0;
    if (d[0] == 255) return s + 1;
  }
  return 0;
}

// Where in the first block of a volume (16 and up) the sectors end that
// make a reader take it for a file system: ISO 9660 volume descriptors,
// their set terminator and the UDF volume recognition sequence after it;
// 0 when there are none. `udf`: the UDF sequence is among them.
std::size_t RecognitionEnd(const std::uint8_t* data, std::size_t bytes, bool& udf) {
  static constexpr const char* kIds[] = {"CD001", "BEA01", "NSR02", "NSR03", "TEA01", "BOOT2", "CDW02"};
  udf = false;
  std::size_t end = 0;
  for (std::size_t s = 16; (s + 1) * kSectorSize <= bytes; ++s) {
    const std::uint8_t* d = data + s * kSectorSize;
    const auto id = std::find_if(std::begin(kIds), std::end(kIds),
                                 [d](const char* name) { return std::memcmp(d + 1, name, 5) == 0; });
    if (id == std::end(kIds)) break;
    if (id != std::begin(kIds)) udf = true;
    end = s + 1;
  }
  return end;
}

// Whether `sector`, the volume's sector `lba`, is a UDF anchor volume
// descriptor pointer: its tag says so, names that sector and sums right.
bool IsUdfAnchor(const std::uint8_t* sector, std::uint32_t lba) {
  if (sector[0] != 2 || sector[1] != 0) return false;
  const std::uint32_t location =
      sector[12] | sector[13] << 8 | sector[14] << 16 | std::uint32_t{sector[15]} << 24;
  if (location != lba) return false;
  std::uint8_t sum = 0;
  for (int i = 0; i < 16; ++i)
    if (i != 4) sum = static_cast<std::uint8_t>(sum + sector[i]);
  return sum == sector[4];
}

// ILLEGAL REQUEST with invalid command operation code or invalid field in
// CDB: the drive does not take the command in the form sent.
bool NotSupported(const std::array<std::uint8_t, kSenseAreaSize>& sense) {
  return (sense[2] & 0x0F) == 0x05 && (sense[12] == 0x20 || sense[12] == 0x24);
}

// The sense reports an error of an earlier command (response code 71h or 73h).
bool Deferred(const std::array<std::uint8_t, kSenseAreaSize>& sense) {
  return (sense[0] & 0x7F) == 0x71 || (sense[0] & 0x7F) == 0x73;
}

constexpr char kFlushFailed[] = "THE DRIVE FAILED TO WRITE OUT ITS CACHE";

// The write thread asks to run ahead of everything else; an ordinary user
// may not, and then it runs as well as it can at the best nice value left.
void RaisePriority() {
  sched_param param{};
  param.sched_priority = sched_get_priority_min(SCHED_FIFO);
  if (pthread_setschedparam(pthread_self(), SCHED_FIFO, &param) == 0) return;
  const auto tid = static_cast<id_t>(::syscall(SYS_gettid));
  for (int nice = -20; nice < 0; nice += 5) {
    if (::setpriority(PRIO_PROCESS, tid, nice) == 0) return;
  }
}

}  // namespace

bool TQCDBurner::DriveBusy() const { return DriveAsksToWait(*this); }

bool TQCDBurner::ReadyOrWait(int budget_ms, int step_ms) {
  // The drive's wait starts with a sleep; a drive that is ready already
  // (nearly always) is not kept waiting for it.
  if (TestUnitReady(5000)) return true;
  return WaitForReady(budget_ms, step_ms);
}

bool TQCDBurner::WaitWhileNotReady(std::uint32_t step_ms) {
  const std::uint64_t start = TheClock().TickMs();
  // Its pauses go to whoever serves this thread's waits: on the main
  // thread the windows paint, and Abort or the end stop the wait.
  TDriveWaitNote note{"to become ready", static_cast<std::uint32_t>(kLongWaitMs), true};
  do {
    if (!PauseInWait(note, step_ms)) {
      wait_stopped_ = true;
      return false;
    }
    note.First = false;
    if (ReadDiscInfoBlock() || LastSense()[12] != 0x04) return true;
  } while (TheClock().TickMs() - start < kLongWaitMs);
  return false;
}

bool TQCDBurner::StoppedBeforeWriting() {
  // What came while a command held this thread (an Abort, the program's
  // end) is taken before the first write, and stops the burn there: no
  // wait for the drive was stopped then.
  const bool wait_stopped = wait_stopped_;
  if (!PauseInWait({"to take the first write", 0, false}, 0)) wait_stopped_ = true;
  if (!abort_requested_ && !wait_stopped_) return false;
  FailBeforeWriting(abort_requested_ ? "OPERATION ABORTED BY USER"
                    : wait_stopped
                        ? "THE WAIT FOR THE DRIVE WAS STOPPED, SO THE BURN DID NOT START: NOTHING WAS WRITTEN"
                        : "THE BURN WAS STOPPED BEFORE ITS FIRST WRITE: NOTHING WAS WRITTEN");
  return true;
}

TCacheThread::Params TQCDBurner::BurnCacheParams(int block_size) {
  TCacheThread::Params params;
  params.CacheSize = cache_size_;
  params.PadShortTrack = write_post_gap_;
  params.BlockSize = block_size;
  return params;
}

bool TQCDBurner::PrimeAndStart(TCacheThread::Params params) {
  {
    std::lock_guard guard(device_lock_);
    cache_ = std::make_unique<TCacheThread>(std::move(params), device_lock_);
  }
  for (;;) {
    if (cache_->Primed()) return StartWriteThread(false);
    const std::string status = cache_->Status();
    if (!status.empty()) {
      cache_->WaitFor();
      {
        std::lock_guard guard(device_lock_);
        cache_.reset();
      }
      last_write_result_ = status;
      if (OnWriteDone) OnWriteDone(this, status);
      return false;
    }
    TheClock().SleepMs(100);
  }
}

void TQCDBurner::FailBeforeWriting(const std::string& text) {
  last_write_result_ = text;
  if (OnWriteDone) OnWriteDone(this, text);
}

std::string SizeChangedText(bool folder, const std::string& path, std::int64_t was, std::int64_t now) {
  return std::string(folder ? "FOLDER" : "FILE") + " \"" + path + "\" CHANGED SIZE SINCE IT WAS ADDED (" +
         std::to_string(was) + " -> " + std::to_string(now) + " BYTES)";
}

std::string TQCDBurner::CheckSources() {
  // The cache reads the files while the disc is written; one that went or
  // changed size since it was added would stop the burn half way, leaving
  // a write-once disc with an unfinished session. It is named now instead.
  for (const TCacheItem& item : CacheItems()) {
    struct stat st;
    const bool found = ::stat(item.Path.c_str(), &st) == 0;
    const bool gone = !found && errno == ENOENT;
    if (!found || !S_ISREG(st.st_mode)) {
      return "CAN'T OPEN FILE \"" + item.Path + "\" OR FILE IS IN USES BY OTHER SOFTWARE" +
             (gone ? " [THE FILE IS GONE SINCE IT WAS ADDED]" : "");
    }
    if (st.st_size != item.Size) return SizeChangedText(false, item.Path, item.Size, st.st_size);
  }
  return {};
}

TQCDBurner::SessionRoom TQCDBurner::RoomForSession(std::int64_t sectors) {
  // On sequential media the new track goes into the blank space after the
  // last one; the close of an unfinished session has just used some.
  SessionRoom room;
  const TDiscType type = GetDiscType();
  room.Needed = IsCd(type) ? sectors : (sectors + 31) / 32 * 32;
  if (IsOverwritable(type) || type == dtDVDRAM) return room;
  const DiscSpace space = ReadDiscSpace();
  room.Closed = space.Status == 2;
  room.Free = space.Free;
  return room;
}

TQCDBurner::DiscSpace TQCDBurner::ReadDiscSpace() {
  DiscSpace space;
  if (!ReadDiscInfoBlock()) return space;
  space.Status = DiscInfoBlock[2] & 0x03;
  // A closed disc has no blank track left to ask about.
  const unsigned last = DiscInfoBlock[6] | (DiscInfoBlock[11] << 8);
  if (space.Status != 2 && ReadTrackInformation(last) && (TrackInfo.raw[6] & 0x40) != 0)
    space.Free = TrackInfo.FreeBlocks;
  return space;
}

std::string TQCDBurner::CheckFreeSpace() {
  const SessionRoom room = RoomForSession(GetTrackSectors());
  if (room.Closed) return "THE DISC IS CLOSED: NO SESSION CAN BE ADDED";
  if (room.Fits()) return {};
  return "NOT ENOUGH FREE SPACE ON THE DISC: THE SESSION TAKES " + std::to_string(room.Needed) + " BLOCKS, " +
         std::to_string(room.Free) + " ARE FREE";
}

TQCDBurner::ImageRoom TQCDBurner::RoomForImage(std::int64_t sectors) {
  ImageRoom room;
  const TDiscType type = GetDiscType();
  // A DVD-R track is reserved, and a restricted-overwrite DVD-RW written,
  // in whole 32-block units; elsewhere the image's last write carries only
  // the blocks it has.
  room.Needed = type == dtDVDR || type == dtDVDRWRestricted ? (sectors + 31) / 32 * 32 : sectors;
  if (IsOverwritable(type)) {
    if (const std::uint32_t capacity = GetDiscCapacity(); capacity != 0) room.Free = capacity;
    return room;
  }
  const DiscSpace space = ReadDiscSpace();
  if (space.Status < 0) room.Unanswered = LastError().empty() ? "NO ANSWER" : LastError();
  room.Closed = space.Status == 2;
  room.HoldsData = space.Status == 1 || space.Status == 3;
  if (space.Status == 0) room.Free = space.Free;
  return room;
}

std::string TQCDBurner::CheckImageRoom() {
  const ImageRoom room = RoomForImage(layout_.TrackSectors);
  // Written from sector 0 onto a disc that may hold sessions, it would be
  // refused half way or go over them.
  if (!room.Unanswered.empty())
    return "THE DRIVE DID NOT SAY WHETHER THE DISC IS BLANK, SO THE BURN DID NOT START: NOTHING WAS WRITTEN [" +
           room.Unanswered + "]";
  if (room.Closed) return "THE DISC IS CLOSED: NOTHING MORE CAN BE WRITTEN TO IT";
  if (room.HoldsData)
    return "THE DISC ALREADY HOLDS DATA: AN IMAGE IS WRITTEN FROM ITS FIRST SECTOR AND NEEDS A BLANK DISC";
  if (room.Fits()) return {};
  return "NOT ENOUGH SPACE ON THE DISC: THE IMAGE TAKES " + std::to_string(room.Needed) + " BLOCKS, " +
         std::to_string(room.Free) + " ARE FREE";
}

bool TQCDBurner::BurnCompilation() {
  JoinWriteThread();
  burn_test_write_ = TestWrite();
  wait_stopped_ = false;
  disc_closed_ = false;
  track_sent_whole_ = false;
  // A burn refused before writing wrote nothing, whatever the last one did.
  bytes_written_ = 0;
  left_on_disc_.clear();
  abort_requested_ = false;
  if (const std::string text = CheckSources(); !text.empty()) {
    FailBeforeWriting(text);
    return false;
  }
  // A burn that stopped half way left its session open. Continued, the
  // session would begin with that burn's data, and a reader takes the
  // volume from a session's first track: the new files would not show.
  // The session is closed first, and the new one becomes the disc's last.
  // On a real drive that pads a large reservation, which takes minutes: it
  // runs in a thread, and the burn goes on from the main thread after it.
  const int unfinished = burn_test_write_ ? 0 : UnfinishedSessionOrUnknown();
  if (unfinished < 0) {
    // Written at a guessed address, the session could land inside one
    // left open, or where the drive refuses it.
    FailBeforeWriting("THE DRIVE DID NOT SAY WHETHER THE DISC ENDS IN AN UNFINISHED SESSION [" + LastError() + "]");
    return false;
  }
  if (unfinished == 0) return ContinueBurn(std::string());
  writing_ = true;
  close_started_ = false;
  RunWriteThread([this] {
    std::string refusal;
    if (!CloseUnfinishedSession()) {
      // The close looks at the disc again first; a drive that does not
      // answer that look had nothing tried on it.
      refusal = close_started_ ? "THE DISC ENDS IN AN UNFINISHED SESSION THAT CANNOT BE CLOSED [" + LastError() + "]"
                               : "THE DRIVE DID NOT SAY WHAT THE DISC ENDS IN, SO THE BURN DID NOT START: THE "
                                 "UNFINISHED SESSION WAS NOT CLOSED AND NOTHING WAS WRITTEN [" +
                                     LastError() + "]";
    }
    std::weak_ptr<TQCDBurner*> token = alive_;
    TheDispatcher().Post([token, refusal] {
      if (auto self = token.lock()) {
        TQCDBurner* r = *self;
        if (refusal.empty() && r->OnUnfinishedSessionClosed) r->OnUnfinishedSessionClosed(r);
        r->ContinueBurn(refusal);
      }
    });
  });
  return true;
}

bool TQCDBurner::ContinueBurn(const std::string& refusal) {
  JoinWriteThread();
  writing_ = false;
  if (!refusal.empty()) {
    FailBeforeWriting(refusal);
    return false;
  }
  // Abort pressed while a wait for the drive served the main thread's
  // events (the layout's, the free space check's): the write thread would
  // start afresh and never see it, and a wait it cut short is no answer of
  // the drive's.
  const auto stopped_before_writing = [this] { return StoppedBeforeWriting(); };
  if (stopped_before_writing()) return false;
  const TDiscType loaded = GetDiscType();
  const int block_size = IsCd(loaded) ? 55296 : 65536;
  const std::string boot_file = Bootable ? BootImage : std::string();

  // A sequential DVD-RW is formatted (which empties it) only while blank;
  // with sessions on it the new one is appended as on any sequential disc.
  const TDiscType current = static_cast<TDiscType>(DrvLib().CurrentDiscType.load());
  const bool blank_sequential = current == dtDVDRWSequential && ReadDiscInfoBlock() && (DiscInfoBlock[2] & 0x03) == 0;
  // A test write changes nothing on the disc, its format included.
  if (!burn_test_write_ && (current == dtDVDRWRestricted || blank_sequential)) {
    const auto& list = current == dtDVDRWSequential ? kFormatDVDRWQuickDCRT : kFormatDVDRWQuickGrow;
    if (!FormatUnit(0x11, list.data(), static_cast<std::uint16_t>(list.size()))) {
      FormatUnit(0x11, kFormatDVDRWQuick.data(), static_cast<std::uint16_t>(kFormatDVDRWQuick.size()));
    }
    if (!WaitWhileNotReady(5000)) {
      if (!stopped_before_writing()) FailBeforeWriting("WRITER ERROR [" + LastError() + "]");
      return false;
    }
  }

  burn_layout_ = true;
  PrepareLayout(false, nullptr);
  BuildFileSystemHeader();
  burn_layout_ = false;
  if (stopped_before_writing()) return false;
  // Written from a guessed address, the session could go over one already
  // on the disc (an overwritable disc takes such a write).
  if (!session_start_unknown_.empty()) {
    // A drive not ready yet is told as every window tells it.
    FailBeforeWriting(
        !session_start_not_yet_.empty()
            ? session_start_not_yet_ + " Nothing was written."
            : "THE DRIVE DID NOT SAY WHERE THE NEW SESSION STARTS, SO THE BURN DID NOT START: NOTHING "
              "WAS WRITTEN [" +
                  session_start_unknown_ + "]");
    return false;
  }
  if (!session_import_unread_.empty()) {
    FailBeforeWriting("THE SESSION TO CARRY ON DID NOT READ WHOLE, SO THE BURN DID NOT START: NOTHING WAS WRITTEN [" +
                      session_import_unread_ + "]");
    return false;
  }
  // Imported files lie where the disc already holds data: without the
  // disc's next writable address the new session would overwrite them.
  const auto& files = Compilation().Files();
  if (layout_.SessionStart == 0 &&
      std::any_of(files.begin(), files.end(), [](const auto& e) { return e->Imported; })) {
    FailBeforeWriting("ERROR GETTING NEXT WRITABLE ADDRESS");
    return false;
  }
  if (!burn_test_write_) {
    if (const std::string text = CheckFreeSpace(); !text.empty()) {
      FailBeforeWriting(text);
      return false;
    }
  }

  TCacheThread::Params params = BurnCacheParams(block_size);
  params.Header = std::move(header_);
  header_.clear();
  params.TrackBytes = layout_.TrackSectors * kSectorSize;
  if (!boot_file.empty()) {
    params.BootFile = boot_file;
    params.BootImageBytes = layout_options_.BootImageBytes;
  }
  params.Files = CacheItems();
  image_burn_ = false;
  if (stopped_before_writing()) return false;
  return PrimeAndStart(std::move(params));
}

bool TQCDBurner::BurnImageFile(const std::string& FileName) {
  JoinWriteThread();
  burn_test_write_ = TestWrite();
  wait_stopped_ = false;
  abort_requested_ = false;
  bytes_written_ = 0;
  left_on_disc_.clear();
  track_sent_whole_ = false;
  const TDiscType loaded = GetDiscType();
  const int block_size = IsCd(loaded) ? 55296 : 65536;
  struct stat st;
  const int fd = ::open(FileName.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    if (fd >= 0) ::close(fd);
    const std::string text = "CAN'T OPEN FILE \"" + FileName + "\" OR FILE IS IN USES BY OTHER SOFTWARE";
    last_write_result_ = text;
    if (OnWriteDone) OnWriteDone(this, text);
    return false;
  }
  ::close(fd);
  // An empty file is no image: "burned", it would end as a burn done well
  // with nothing on the disc.
  if (st.st_size == 0) {
    FailBeforeWriting("THE IMAGE FILE \"" + FileName + "\" IS EMPTY: THERE IS NOTHING TO WRITE");
    return false;
  }
  // The image says where everything lies: it goes to the disc from sector 0.
  layout_ = TLayoutFigures{};
  layout_.SessionStart = 0;
  layout_.TrackSectors = iso::Sectors(st.st_size);
  layout_.VolumeEnd = layout_.TrackSectors;
  descriptor_copy_.clear();
  unpadded_ = true;
  // A disc that cannot take the whole image is left as it is: written
  // until the drive refuses, a write-once disc would be spoilt.
  if (const std::string text = CheckImageRoom(); !text.empty()) {
    FailBeforeWriting(text);
    return false;
  }
  TCacheThread::Params params = BurnCacheParams(block_size);
  params.TrackBytes = layout_.TrackSectors * kSectorSize;
  params.ImageFileName = FileName;
  params.PadShortTrack = false;
  image_burn_ = true;
  if (StoppedBeforeWriting()) return false;
  return PrimeAndStart(std::move(params));
}

bool TQCDBurner::StartWriteThread(bool ImageMode) {
  if (ImageMode) {
    StartImageWriteThread();
    return true;
  }
  JoinWriteThread();
  abort_requested_ = false;
  writing_ = true;
  RunWriteThread([this] { WriteBurnThread(); });
  return true;
}

void TQCDBurner::PostNotice(bool finalizing, const std::string& text) {
  std::weak_ptr<TQCDBurner*> token = alive_;
  TheDispatcher().Post([token, finalizing, text] {
    if (auto self = token.lock()) {
      TQCDBurner* r = *self;
      if (finalizing) {
        if (r->OnFinalizingTrack) r->OnFinalizingTrack(r);
      } else {
        r->last_write_result_ = text;
        if (r->OnWriteDone) r->OnWriteDone(r, text);
      }
    }
  });
}

void TQCDBurner::WriteBurnThread() {
  RaisePriority();
  bytes_written_ = 0;
  disc_closed_ = false;
  track_sent_whole_ = false;
  TCacheThread* cache;
  {
    std::lock_guard guard(device_lock_);
    cache = cache_.get();
  }
  const auto fail = [&](const std::string& text) {
    std::lock_guard guard(device_lock_);
    if (cache->Status().empty()) cache->SetStatus(text);
    cache->Abort();
  };
  const auto failed = [&] { return !cache->Status().empty(); };

  // Drive set-up.
  std::uint32_t buffer_length = 0, blank_length = 0;
  bool buffer_readings = ReadBufferCapacity(buffer_length, blank_length);
  const TDiscType type = GetDiscType();
  DrvLib().CurrentDiscType = type;
  StartStopUnit(false);
  if (type != dtDVDPlusRW) RezeroUnit();
  SetCDSpeed(ReadSpeed(), WriteSpeed());
  ReadyOrWait(10000, 1000);
  const std::uint16_t speed = GetCurrentWriteSpeed();
  const bool finalize = FinalizeDisc();
  SetFinalizeDisc(true);
  SetWriteParameters(burn_test_write_, UnderrunProtection(), true, type);
  SetFinalizeDisc(finalize);

  const std::int64_t start = image_burn_ ? 0 : layout_.SessionStart;
  const std::int64_t track_sectors = GetTrackSectors();
  if (IsDvdWrite(type)) {
    SetStreamingPerformance(static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(start + track_sectors),
                            static_cast<std::uint32_t>(ReadSpeed() / 1385.0 * 1440.25),
                            static_cast<std::uint32_t>(WriteSpeed() / 1385.0 * 1440.25), 1000, 1000);
  }
  const int sessions = std::max<int>(GetSessionCount(), 0);
  if (type == dtDVDR) {
    SetStreaming(kStreamingDVDR.data(), static_cast<std::uint16_t>(kStreamingDVDR.size()));
    SendDVDTimeStamp(std::chrono::system_clock::to_time_t(TheClock().Now()));
    ReserveTrack(static_cast<std::uint32_t>((track_sectors + 31) / 32 * 32));
    ReadyOrWait(10000, 1000);
  }
  if (PerformOPC() && type != dtDVDRAM && !burn_test_write_) SendOPCInformation();
  {
    char line[160];
    const unsigned kbs = speed;
    if (type >= dtDVDR && type <= dtDVDPlusR) {
      std::snprintf(line, sizeof line, "%.1f", kbs / 1385.0);
    } else {
      std::snprintf(line, sizeof line, "%.0f", kbs / 176.4);
    }
    Debug(">>> STARTING WRITE PROCESS ON " + DiscTypeName(type) + " AT " + line + "X (" + Thousands(kbs) + " KB/s)",
          1);
    if (burn_test_write_) Debug(">>> TEST/DUMMY WRITE", 1);
  }

  // Data.
  const int block_size = cache->BlockSize();
  auto buffer = std::make_unique<std::uint8_t[]>(static_cast<std::size_t>(block_size));
  const std::int64_t limit = track_sectors * kSectorSize;
  // A compilation on DVD goes out in whole 32-sector blocks; so does an
  // image on a restricted-overwrite DVD-RW, which takes whole ECC blocks
  // only (elsewhere an image's last write carries the sectors it has).
  const bool whole_blocks = !IsCd(type) && (!image_burn_ || type == dtDVDRWRestricted);
  // Drives simulate a write only on sequential media; on overwritable ones
  // a test write would be a real one, so the blocks are counted, not sent.
  const bool count_only = burn_test_write_ && IsOverwritable(type);
  // On overwritable media what makes a reader take the disc for a file
  // system goes out zeroed and is written again at the end, once the data
  // is flushed: the first block's volume descriptors (and an image's UDF
  // recognition sequence), and every block holding a UDF anchor.
  const bool descriptors_last = IsOverwritable(type) && !count_only;
  struct HeldBlock {
    std::uint32_t Lba;
    std::vector<std::uint8_t> Data;
  };
  std::vector<HeldBlock> held;  // the first block's first, when it holds any
  // No more anchor blocks than this are kept in memory (a real image has
  // a few); past it the words say what a UDF reader may find.
  constexpr std::size_t kMostHeldBlocks = 64;
  bool descriptors_held = false, udf_held = false;
  bool descriptors_sent = false, anchor_refused = false;
  TCutStage stage = TCutStage::Data;
  std::int64_t sectors = 0;
  int blocks = 0;
  bool formatted_once = false;
  int n;
  {
    std::lock_guard guard(device_lock_);
    n = cache->GetBlock(buffer.get());
  }
  while (n != 0 && !failed()) {
    if (n > 0) {
      int count = n;
      if (whole_blocks && count < block_size) {
        // The last block goes out whole, filled with zeros, not stale data.
        std::memset(buffer.get() + count, 0, static_cast<std::size_t>(block_size - count));
        count = block_size;
      }
      if (descriptors_last) {
        const auto lba = static_cast<std::uint32_t>(start + sectors);
        std::vector<std::uint8_t> whole;
        if (sectors == 0) {
          bool udf = false;
          const std::size_t end = RecognitionEnd(buffer.get(), static_cast<std::size_t>(count), udf);
          if (end != 0) {
            whole.assign(buffer.get(), buffer.get() + count);
            std::memset(buffer.get() + 16 * kSectorSize, 0, (end - 16) * kSectorSize);
            descriptors_held = true;
            udf_held = udf_held || udf;
          }
        }
        if (image_burn_ && held.size() < kMostHeldBlocks) {
          for (int i = 0; i < count / kSectorSize; ++i) {
            std::uint8_t* sector = buffer.get() + static_cast<std::size_t>(i) * kSectorSize;
            if (!IsUdfAnchor(sector, static_cast<std::uint32_t>(sectors + i))) continue;
            if (whole.empty()) whole.assign(buffer.get(), buffer.get() + count);
            std::memset(sector, 0, kSectorSize);
            udf_held = true;
          }
        }
        if (!whole.empty()) held.push_back({lba, std::move(whole)});
      }
      if (++blocks % 5 == 1 && blocks > 1 && buffer_readings) {
        buffer_readings = ReadBufferCapacity(buffer_length, blank_length);
      }
      int busy = 0;
      for (;;) {
        if (abort_requested_) {
          fail("OPERATION ABORTED BY USER");
          break;
        }
        const auto lba = static_cast<std::uint32_t>(start + sectors);
        if (count_only) break;
        if (Write10(lba, static_cast<std::uint16_t>(count / kSectorSize), buffer.get(),
                    static_cast<std::uint32_t>(count))) {
          break;
        }
        if (type == dtDVDPlusRW && LastSense()[12] == 0x30 && !formatted_once) {
          // A DVD+RW that was never formatted refuses to be written.
          formatted_once = true;
          if (FormatUnit(0x11, kFormatDVDPlusRW.data(), static_cast<std::uint16_t>(kFormatDVDPlusRW.size())) &&
              !WaitWhileNotReady(2000)) {
            fail("WRITER ERROR [" + LastError() + "]");
            break;
          }
          continue;
        }
        if (DriveBusy()) {
          if (++busy >= kBusyRetries) {
            fail("WRITER BUSY/BUFFER FULL");
            break;
          }
          TheClock().SleepMs(kBusySleepMs);
          continue;
        }
        fail("WRITER ERROR [" + LastError() + "]");
        break;
      }
      if (failed()) break;
      // The figures count what the drive took, not what was offered.
      bytes_written_ = std::min<std::int64_t>(bytes_written_ + n, limit);
      sectors += count / kSectorSize;
    }
    if (abort_requested_) {
      fail("OPERATION ABORTED BY USER");
      break;
    }
    for (;;) {
      {
        std::lock_guard guard(device_lock_);
        n = cache->GetBlock(buffer.get());
      }
      if (failed()) {
        n = 0;
        break;
      }
      if (n != -1) break;
      TheClock().SleepMs(1);
    }
  }
  if (!failed() && cache->BytesToDeliver() != 0) fail("INTERNAL ERROR 0005");
  // From here on Abort changes nothing: the drive flushes the track and
  // closes it, which it cannot cut short.
  const bool closes = !burn_test_write_ && type != dtDVDRAM && FinalizeTrack();
  if (!failed()) {
    stage = TCutStage::Flush;
    if (closes) track_sent_whole_ = true;
  }

  // Flush. A drive that fails it has not written what it took: the burn
  // fails, and nothing held back goes after it.
  if (type != dtDVDRAM) ReadBufferCapacity(buffer_length, blank_length);
  // The track is finalized only when all its data went out: a burn that
  // was aborted or failed has the drive flushed but closes nothing.
  if (!failed()) PostNotice(true, std::string());
  // A DVD-R kind's drive may take long to empty its buffer: it is sent the
  // flush with Immed and polled, the buffer figure falling meanwhile.
  const bool drains = type == dtDVDR || type == dtDVDRWRestricted || type == dtDVDRWSequential;
  if (const std::string text = FlushCache(drains ? 1800000 : 120000, drains, drains); !text.empty()) {
    fail(text);
  } else if (!failed()) {
    stage = TCutStage::Recognition;
  }
  SetDeviceBufferSize(0);
  SetDeviceFreeBufferSize(0);

  // The new volume becomes the disc's: its descriptors go to sector 16 of
  // the session, and for a session after the disc's first to sector 16 of
  // the disc too; an image's UDF anchors after its descriptors, so a UDF
  // reader finds the image only once an ISO 9660 one does.
  for (const HeldBlock& block : held) {
    if (failed()) break;
    const bool first = &block == &held.front() && descriptors_held;
    bool sent = false;
    const bool written = WriteWhole(block.Lba, block.Data.data(),
                                    static_cast<std::uint32_t>(block.Data.size() / kSectorSize), sent);
    if (first) descriptors_sent = sent && start == 0;
    // Past the descriptors only anchors are held: the ISO 9660 volume is whole.
    if (!written && !first) anchor_refused = descriptors_held;
  }
  if (!failed() && !burn_test_write_ && !image_burn_ && IsOverwritable(type) && start > 0) {
    WriteDescriptors(descriptors_sent);
  }
  if (!failed()) stage = TCutStage::Close;

  // Close, each answer looked at: a session the drive did not close is a
  // failed burn, said as such.
  if (!failed() && closes) {
    // With the real Close Disc setting: the session close reads it from
    // here on CD, DVD-R and sequential DVD-RW.
    SetWriteParameters(burn_test_write_, UnderrunProtection(), FinalizeDisc(), type);
    // The burn's own track, the first of the disc's last session, as the
    // drive says once it is ready (the session count read at the start may
    // have met a drive not ready yet, and a closed unfinished session adds
    // a track).
    std::uint16_t next = static_cast<std::uint16_t>(sessions + 1);
    if (!IsCd(type) && AwaitImmed({}, false).empty() && ReadDiscInfoBlock())
      next = static_cast<std::uint16_t>(DiscInfoBlock[5] | (DiscInfoBlock[10] << 8));
    std::string text;
    const auto step = [&](bool immed, std::uint8_t function, std::uint16_t track) {
      if (text.empty()) text = CloseStep(immed, function, track);
    };
    switch (type) {
      case dtDVDPlusR:
        step(false, 1, next);
        // A DVD+R session close always leaves room for another; closing
        // the disc is a close function of its own.
        step(false, FinalizeDisc() ? 6 : 2, FinalizeDisc() ? 0 : 0xFF);
        break;
      case dtDVDPlusRDL:
        step(false, 1, next);
        step(false, FinalizeDisc() ? 6 : 2, 0);
        break;
      case dtDVDR:
        step(true, 1, next);
        // The invisible track after the reservation holds nothing to
        // close: a drive that refuses the command for it has closed all.
        if (text.empty()) {
          text = CloseStep(true, 1, static_cast<std::uint16_t>(next + 1));
          if (!text.empty() && (LastSense()[2] & 0x0F) == 0x05 && !Deferred(LastSense())) text.clear();
        }
        step(true, 2, static_cast<std::uint16_t>(next + 2));
        break;
      case dtDVDRWRestricted:
      case dtDVDRWSequential:
        step(true, 2, 0);
        break;
      case dtDVDPlusRW:
        step(false, 3, 0xFF);
        break;
      default: {
        const bool immed = DrvLib().CloseSessionImmediate;
        bool retried = false;
        for (int i = 0;; ++i) {
          if (CloseTrackSession(false, immed, false)) {
            if (immed) text = AwaitImmed("THE DRIVE DID NOT CLOSE THE SESSION", false);
            break;
          }
          if ((TargetBusy() || LastSense()[12] == 0x04) && i + 1 < kCloseRetries) {
            TheClock().SleepMs(1000);
          } else if (!retried) {
            retried = true;
          } else {
            text = "WRITER ERROR [THE DRIVE DID NOT CLOSE THE SESSION: " + LastError() + "]";
            break;
          }
        }
        break;
      }
    }
    if (!text.empty()) fail(text);
  }
  // Put the drive back, after a failure too, so it is usable at once.
  ReadyOrWait(240000, 5000);
  // What the drive made of the close, as any reader will find the disc.
  if (!failed() && !burn_test_write_) disc_closed_ = ReadDiscClosed();
  // Cut short: what the disc holds now, as the burn wrote it and the
  // drive tells it.
  left_on_disc_.clear();
  if (failed()) {
    TCutBurn cut;
    cut.Type = type;
    cut.Image = image_burn_;
    cut.Start = start;
    cut.TrackSectors = track_sectors;
    cut.Written = count_only ? 0 : std::min(sectors, track_sectors);
    cut.Reserved = type == dtDVDR ? (track_sectors + 31) / 32 * 32 : 0;
    cut.Stage = stage;
    cut.DescriptorsHeld = descriptors_held;
    cut.DescriptorsSent = descriptors_sent;
    cut.UdfHeld = udf_held;
    cut.AnchorRefused = anchor_refused;
    if (!burn_test_write_ && ReadDiscInfoBlock()) {
      cut.DiscStatus = DiscInfoBlock[2] & 0x03;
      cut.LastSessionState = (DiscInfoBlock[2] >> 2) & 0x03;
      cut.Track = DiscInfoBlock[5] | (DiscInfoBlock[10] << 8);
    }
    left_on_disc_ = burn_test_write_ ? "It was a test write: nothing was written, and the disc is as it was."
                                     : WhatACutBurnLeft(cut);
  }
  if (type != dtDVDRAM) ReadBufferCapacity(buffer_length, blank_length);
  // Test write off: a drive left simulating would fake the next program's burn.
  SetWriteParameters(false, UnderrunProtection(), false, dtCDROM);
  SetCDSpeed(GetMaxReadSpeed(), 2);
  RezeroUnit();
  PreventAllowMediumRemoval(true);
  StartStopUnit(false);
  RezeroUnit();
  TestUnitReady(5000);

  std::string text;
  {
    std::lock_guard guard(device_lock_);
    text = cache->Status();
  }
  writing_ = false;
  // The drive commands above leave the device open; other programs want it.
  SetCloseDeviceAfterCommand(true);
  cache->WaitFor();
  {
    std::lock_guard guard(device_lock_);
    if (text.empty()) text = cache->Status();
    cache_.reset();
  }
  PostNotice(false, text);
}

bool TQCDBurner::ReadDiscClosed() {
  const std::uint64_t start = TheClock().TickMs();
  // A close sent with Immed may still run: the drive is not ready till then.
  while (!ReadDiscInfoBlock()) {
    if (LastSense()[12] != 0x04 || TheClock().TickMs() - start >= kLongWaitMs) return false;
    TheClock().SleepMs(1000);
  }
  return (DiscInfoBlock[2] & 0x03) == 2;
}

bool TQCDBurner::WriteDescriptors(bool& sent) {
  // The system area and every descriptor up to the set terminator.
  const std::size_t count = DescriptorSetEnd(descriptor_copy_.data(), descriptor_copy_.size());
  if (count == 0) return false;
  // Whole 16-sector blocks (restricted overwrite takes no less); what
  // follows the descriptors in the last block is kept as the disc has it.
  const std::size_t whole = (count + 15) / 16 * 16;
  std::vector<std::uint8_t> data(whole * kSectorSize);
  std::memcpy(data.data(), descriptor_copy_.data(), count * kSectorSize);
  if (whole > count && !Read10(static_cast<std::uint32_t>(count), static_cast<std::uint16_t>(whole - count),
                               data.data() + count * kSectorSize,
                               static_cast<std::uint32_t>((whole - count) * kSectorSize))) {
    std::lock_guard guard(device_lock_);
    if (cache_) cache_->SetStatus("WRITER ERROR [" + LastError() + "]");
    return false;
  }
  return WriteWhole(0, data.data(), static_cast<std::uint32_t>(whole), sent);
}

bool TQCDBurner::WriteWhole(std::uint32_t lba, const std::uint8_t* data, std::uint32_t count, bool& sent) {
  ErrorLogged = true;
  sent = false;
  int busy = 0;
  while (!Write10(lba, static_cast<std::uint16_t>(count), data, count * kSectorSize)) {
    if (!DriveBusy() || ++busy >= kBusyRetries) {
      std::lock_guard guard(device_lock_);
      if (cache_) {
        cache_->SetStatus(busy ? "WRITER BUSY/BUFFER FULL" : "WRITER ERROR [" + LastError() + "]");
      }
      return false;
    }
    TheClock().SleepMs(kBusySleepMs);
  }
  sent = true;
  if (const std::string text = FlushCache(1800000, false, false); !text.empty()) {
    std::lock_guard guard(device_lock_);
    if (cache_) cache_->SetStatus(text);
    return false;
  }
  return true;
}

std::string TQCDBurner::FlushCache(int timeout_ms, bool immed, bool drain) {
  if (!SynchronizeCache(timeout_ms, immed)) {
    // Only a drive that does not take this form gets the other; any other
    // answer is the flush's own.
    if (!NotSupported(LastSense()) || !SynchronizeCache(timeout_ms, !immed))
      return std::string("WRITER ERROR [") + kFlushFailed + ": " + LastError() + "]";
    immed = !immed;
  }
  return immed ? AwaitImmed(kFlushFailed, drain) : std::string();
}

std::string TQCDBurner::AwaitImmed(const std::string& what, bool drain) {
  if (drain) SetDeviceFreeBufferSize(DeviceBufferSize());
  const std::uint64_t begin = TheClock().TickMs();
  while (!ReadDiscInfoBlock()) {
    // The command's own error, told to the first command after it.
    if (Deferred(LastSense())) return "WRITER ERROR [" + what + ", AS IT SAID LATER: " + LastError() + "]";
    // Any other error is the poll's own: the drive does not say more of
    // the command, and what follows finds out what it made of it.
    if (!TargetBusy() && LastSense()[12] != 0x04) return {};
    if (TheClock().TickMs() - begin >= kLongWaitMs)
      return "WRITER ERROR [THE DRIVE DID NOT FINISH WRITING: " + LastError() + "]";
    if (drain) {
      const std::uint32_t step = DeviceBufferSize() / 960;
      SetDeviceFreeBufferSize(DeviceFreeBufferSize() > step ? DeviceFreeBufferSize() - step : 0);
    }
    TheClock().SleepMs(1000);
  }
  return {};
}

std::string TQCDBurner::CloseStep(bool immed, std::uint8_t function, std::uint16_t track) {
  const std::string what = function == 1   ? "THE DRIVE DID NOT CLOSE THE TRACK"
                           : function == 2 ? "THE DRIVE DID NOT CLOSE THE SESSION"
                                           : "THE DRIVE DID NOT CLOSE THE DISC";
  const auto high = static_cast<std::uint8_t>(track >> 8), low = static_cast<std::uint8_t>(track);
  for (int i = 0; !CloseTrackSessionEx(immed, function, 0, high, low); ++i) {
    // A drive still at an earlier close says it is busy or not ready.
    if (!(TargetBusy() || LastSense()[12] == 0x04) || i + 1 >= kCloseRetries)
      return "WRITER ERROR [" + what + ": " + LastError() + "]";
    TheClock().SleepMs(1000);
  }
  return immed ? AwaitImmed(what, false) : std::string();
}

std::string TQCDBurner::WhatAnAbortWouldLeave() const {
  const auto type = static_cast<TDiscType>(DrvLib().CurrentDiscType.load());
  return ::WhatAnAbortWouldLeave(type, image_burn_, !image_burn_ && layout_.SessionStart > 0);
}
