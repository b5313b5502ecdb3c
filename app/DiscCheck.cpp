#include "app/DiscCheck.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cmath>
#include <optional>
#include <utility>

#include "app/AddingBox.h"
#include "app/AudioBurning.h"
#include "app/Unit1.h"
#include "platform/core/AudioExchange.h"
#include "platform/core/Formats.h"
#include "platform/gui/Dialogs.h"
#include "recorder/xrSPTI.h"

namespace {

// "drive E:", for the middle of a sentence.
QString DriveName(TSCSIDevice& drive) {
  const char letter = drive.GetDriveLetter();
  return letter >= 'A' && letter <= 'Z' ? QString("drive %1:").arg(QChar(letter)) : QString("the drive");
}

QString Capitalized(QString text) {
  if (!text.isEmpty()) text[0] = text[0].toUpper();
  return text;
}

// The capability a drive needs to write a disc of `type`; 0 for a kind no
// drive writes (pressed discs) or one it cannot tell.
std::uint32_t WriteCapabilityFor(TDiscType type) {
  switch (type) {
    case dtCDR:
      return capWriteCDR;
    case dtCDRW:
      return capWriteCDRW;
    case dtDVDR:
    case dtDVDRW:
    case dtDVDRWRestricted:
    case dtDVDRWSequential:
      return capWriteDVDR;
    case dtDVDRAM:
      return capWriteDVDRAM;
    case dtDVDPlusR:
      return capWriteDVDPR;
    case dtDVDPlusRW:
      return capWriteDVDPRW;
    case dtDVDPlusRDL:
      return capWriteDVDPRDL;
    default:
      return 0;
  }
}

QString Megabytes(std::int64_t sectors) {
  return QString::fromStdString(FormatFloat("#,##0.00", static_cast<double>(sectors) / 512.0)) + " MB";
}

QString Blocks(std::int64_t sectors) {
  return QString::fromStdString(FormatFloat("#,##0", static_cast<double>(sectors))) + " blocks";
}

// The texts of a size asked for and the room it was refused: in megabytes,
// unless both read the same there (a disc one block short), then in blocks,
// the first with its megabytes beside it.
std::pair<QString, QString> SizeAndRoom(std::int64_t needed, std::int64_t room) {
  const QString needed_mb = Megabytes(needed), room_mb = Megabytes(room);
  if (needed_mb != room_mb) return {needed_mb, room_mb};
  return {Blocks(needed) + " (" + needed_mb + ")", Blocks(room)};
}

constexpr const char* kInsertWritable = "Please insert a blank or appendable disc into it.";
constexpr const char* kImageNeedsBlank =
    "An image is written from the disc's first sector, so it needs a blank disc: please insert one into it.";

QString ErasingHint(bool erasable) { return erasable ? " (Erasing it makes it blank again.)" : ""; }

QString ClosedDiscText(const QString& name, bool erasable, const char* what_to_do = kInsertWritable) {
  return "The disc in " + name + " is closed: nothing more can be written to it. " + what_to_do +
         ErasingHint(erasable);
}

}  // namespace

QString JudgedOnceAnswered(TSCSIDevice& drive, const std::function<QString()>& judge) {
  const std::uint64_t waits = drive.WaitAnswers();
  const std::uint64_t stuck = drive.StuckAnswers();
  QString words = judge();
  // NOT READY that never passes by itself is told first: no wait ends it.
  if (drive.StuckAnswers() != stuck) {
    drive.RecallStuckAnswer();
  } else if (drive.WaitAnswers() != waits) {
    drive.RecallWaitAnswer();
  } else {
    return words;
  }
  return QString::fromStdString(DriveNotReadyYetText(drive));
}

namespace {

// The checks below, made of the drive's answers as they come.
QString CopyDestinationProblemOf(TSCSIDevice& drive, std::int64_t sectors) {
  const TDiscType type = drive.GetDiscType();
  const QString kind = QString::fromStdString(DiscTypeName(type));
  const QString name = DriveName(drive);
  if (type == dtCDROM || type == dtDVDROM || type == dtDDCDROM)
    return "The disc in " + name + " is a pressed " + kind + ", which cannot be written. " + kInsertWritable;
  if (const std::uint32_t needed = WriteCapabilityFor(type); needed != 0 && !(drive.Capabilities & needed))
    return Capitalized(name) + " cannot write " + kind + " discs. Please insert a disc it writes.";
  TDisc disc;
  drive.GetDiscInfo(disc);
  // A closed disc takes no new session; an overwritable one is written
  // after its volume whatever its status says.
  if (!IsOverwritable(type) && disc.DiscStatus == 2) return ClosedDiscText(name, disc.Erasable);
  const std::uint32_t free = drive.GetFreeBlocks();
  if (sectors > static_cast<std::int64_t>(free)) {
    const auto [needed, room] = SizeAndRoom(sectors, free);
    return QString(
               "The copy needs %1, but the disc in %2 has only %3 free. Please insert a larger blank disc.")
        .arg(needed, name, room);
  }
  return {};
}

QString NewSessionProblemOf(TQCDBurner& recorder, std::int64_t bytes) {
  const TQCDBurner::SessionRoom room = recorder.RoomForSession(bytes / 2048 + (bytes % 2048 != 0));
  if (room.Closed) {
    TDisc disc;
    recorder.GetDiscInfo(disc);
    return ClosedDiscText(DriveName(recorder), disc.Erasable);
  }
  const double megabytes = std::nearbyint(static_cast<double>(bytes) / 1048576.0);
  if (!room.Fits() || recorder.GetDiscCapacity() / 512.0 < megabytes)
    return "The space of the disc in not enough, please insert another disc.";
  return {};
}

QString ImageBurnProblemOf(TQCDBurner& recorder, const QString& image, std::int64_t bytes) {
  const std::int64_t sectors = bytes / 2048 + (bytes % 2048 != 0);
  const TQCDBurner::ImageRoom room = recorder.RoomForImage(sectors);
  if (room.Fits()) return {};
  const QString name = DriveName(recorder);
  TDisc disc;
  if (room.Closed || room.HoldsData) recorder.GetDiscInfo(disc);
  if (room.Closed) return ClosedDiscText(name, disc.Erasable, kImageNeedsBlank);
  if (room.HoldsData)
    return "The disc in " + name + " already holds data. " + kImageNeedsBlank + ErasingHint(disc.Erasable);
  const QString file = QFileInfo(image).fileName();
  const auto [needed, free] = SizeAndRoom(room.Needed, room.Free);
  return QString(
             "The image \"%1\" takes %2, but the disc in %3 has room for %4. Please insert a larger %5disc.")
      .arg(file, needed, name, free, IsOverwritable(recorder.GetDiscType()) ? "" : "blank ");
}

}  // namespace

QString CopyDestinationProblem(TSCSIDevice& drive, std::int64_t sectors) {
  return JudgedOnceAnswered(drive, [&drive, sectors] { return CopyDestinationProblemOf(drive, sectors); });
}

QString NewSessionProblem(TQCDBurner& recorder, std::int64_t bytes) {
  return JudgedOnceAnswered(recorder, [&recorder, bytes] { return NewSessionProblemOf(recorder, bytes); });
}

QString ImageBurnProblem(TQCDBurner& recorder, const QString& image, std::int64_t bytes) {
  return JudgedOnceAnswered(recorder, [&] { return ImageBurnProblemOf(recorder, image, bytes); });
}

QString DriveBusyText(char letter, const std::uint8_t* sense) {
  const std::optional<TDriveWork> work = DriveWorkOf(sense);
  if (!work) return {};
  const QString name = letter >= 'A' && letter <= 'Z' ? QString("Drive %1:").arg(QChar(letter)) : "The drive";
  return name + " " + QString::fromStdString(DriveWorkText(*work)) +
         ". Please wait until it has finished, then try again.";
}

namespace {

// The drive and the process id a probe's reason names when the audio
// burning process holds the drive; nothing for any other reason. Only the
// lock's holder is believed: the process of that name started by this
// program (installed under that name) writes audio CDs and nothing else.
std::optional<std::pair<QString, QString>> AudioProcessHolder(const std::string& probe_error) {
  static const QRegularExpression kHeld(
      QString(R"(^([A-Z]): .* is in use by another program \(process (\d+), %1\)$)")
          .arg(QRegularExpression::escape(kAudioProcessName)));
  const QRegularExpressionMatch held = kHeld.match(QString::fromStdString(probe_error));
  if (!held.hasMatch()) return std::nullopt;
  return std::pair{held.captured(1), held.captured(2)};
}

// Whether process `pid` still runs as the audio burning process: a pid
// given to another program since is not it.
bool AudioProcessRuns(const QString& pid) {
  QFile comm("/proc/" + pid + "/comm");
  return comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == kAudioProcessName;
}

}  // namespace

QString AudioBurnLeftRunningText(const std::string& probe_error, int track, int tracks) {
  const auto holder = AudioProcessHolder(probe_error);
  if (!holder) return {};
  QString text = QString(
                     "Drive %1: is still writing an audio CD for an earlier run of this program (its audio "
                     "burning process %2, process %3")
                     .arg(holder->first, kAudioProcessName, holder->second);
  if (track >= 0 && track < tracks) text += QString(", at track %1 of %2").arg(track + 1).arg(tracks);
  return text +
         "). The drive is left out of the drive lists until that burn has ended: the process finishes the "
         "disc and ends by itself. Start this program again then to use the drive.";
}

QString AudioBurnStillRunning(const std::string& probe_error) {
  int track = -1, tracks = 0;
  const QString exchange = audio_exchange::ExchangeFilePath();
  if (const std::optional<audio_exchange::Job> job = audio_exchange::ReadJob(exchange, nullptr);
      job && !probe_error.empty() &&
      DriveLetterText(job->Drive) == QString("%1:").arg(QChar(probe_error[0]))) {
    track = audio_exchange::ReadStatus(exchange).Track;
    tracks = static_cast<int>(job->Tracks.size());
  }
  return AudioBurnLeftRunningText(probe_error, track, tracks);
}

QString EarlierAudioBurnRunning() {
  for (const std::string& error : Spti().probeErrors) {
    const auto holder = AudioProcessHolder(error);
    if (holder && AudioProcessRuns(holder->second)) return AudioBurnStillRunning(error);
  }
  return {};
}

QString DiscProblem(TSCSIDevice& drive, const QString& not_ready_text, TMediumState* told) {
  const TMediumState state = drive.GetMediumState();
  if (told) *told = state;
  if (state == TMediumState::Ready) return {};
  if (state == TMediumState::TrayOpen) return "The tray of " + DriveName(drive) + " is open.";
  // The disc is in the drive, which works on it by itself (an erase that
  // outlived the program that began it): no disc is to be inserted.
  if (state == TMediumState::Busy) return DriveBusyText(drive.GetDriveLetter(), drive.LastSense().data());
  // No answer from the drive at all: the host says why (the drive is lent
  // to the audio burning process, its files cannot be used), not the disc.
  if (drive.LastSense()[0] == 0 && !drive.TargetBusy() && !drive.LastError().empty()) {
    QString why = QString::fromStdString(drive.LastError());
    if (const QString own = QString("%1: ").arg(QChar(drive.GetDriveLetter())); why.startsWith(own))
      why.remove(0, own.size());
    return Capitalized(DriveName(drive)) + " cannot be used now: " + why + ".";
  }
  // NOT READY that never passes by itself (04/02, 04/03): the disc is in
  // the drive, which must take it in again; no disc is asked for.
  if (DriveStuckNotReady(drive)) return QString::fromStdString(DriveNotReadyYetText(drive));
  if (!not_ready_text.isEmpty()) return not_ready_text;
  if (state == TMediumState::NoDisc)
    return "There is no disc in " + DriveName(drive) + ". Please insert a disc and try again.";
  return Capitalized(DriveName(drive)) + " is not ready: " + QString::fromStdString(drive.LastError());
}

bool ConfirmDiscReady(TSCSIDevice& drive) {
  TMediumState state = TMediumState::Ready;
  QString problem = DiscProblem(drive, {}, &state);
  if (problem.isEmpty()) return true;
  if (state == TMediumState::TrayOpen)
    problem += " The Eject button closes it; put a disc in first if there is none.";
  MessageBox(problem, "Information", MB_OK | MB_ICONINFORMATION);
  return false;
}

void ToggleTray(TSCSIDevice& drive) {
  const bool open = drive.TrayOpen();
  if (open ? drive.LoadMedium() : drive.EjectMedium()) return;
  MessageBox(
      QString("The tray of %1 cannot be %2: %3")
          .arg(DriveName(drive), open ? "closed" : "opened", QString::fromStdString(drive.LastError())),
      "Information", MB_OK | MB_ICONINFORMATION);
}

QString SessionReadText(const TQCDBurner& recorder, char letter) {
  if (recorder.ImportedSession() <= 0) return {};
  return QString("Session %1 of the disc in drive %2: read whole, %3 file(s) and %4 folder(s).")
      .arg(recorder.ImportedSession())
      .arg(QChar(letter))
      .arg(recorder.ImportedFiles())
      .arg(recorder.ImportedFolders());
}

QString SessionUnreadText(TQCDBurner& recorder, char letter) {
  if (const QString not_yet = QString::fromStdString(DriveNotReadyYetText(recorder)); !not_yet.isEmpty())
    return not_yet;
  // What did not read comes first: the log does not wrap its lines.
  QString problem = QString::fromStdString(recorder.ImportProblem());
  if (!problem.isEmpty()) problem[0] = problem[0].toUpper();
  return QString("%1, on the disc in drive %2: its files did not read whole.").arg(problem).arg(QChar(letter));
}

QString SessionReadStoppedText(const TQCDBurner& recorder, char letter) {
  if (!recorder.ImportStopped()) return {};
  return QString("OPERATION ABORTED BY USER: the reading of the files of the disc in drive %1: was stopped.")
      .arg(QChar(letter));
}

TSessionReadBox::TSessionReadBox(TQCDBurner& recorder, int box_after_ms)
    : recorder_(recorder), box_(std::make_unique<TAddingBox>(std::chrono::milliseconds(box_after_ms))) {
  recorder_.KeepImporting = [this] {
    return box_->GoOn([this] {
      return QString(
                 "Reading the files of the disc in drive %1: %2 so far.\n\nAbort stops the reading; nothing "
                 "is written.")
          .arg(QChar(recorder_.GetDriveLetter()))
          .arg(FilesText(recorder_.ImportedFiles()));
    });
  };
}

TSessionReadBox::~TSessionReadBox() {
  box_->Close();
  recorder_.KeepImporting = nullptr;
}

TDriveWaitResult ReadSessionWhole(TQCDBurner& recorder, int session_no, int box_after_ms) {
  const TSessionReadBox box(recorder, box_after_ms);
  recorder.ImportWhole = true;
  return recorder.ImportSessionWhenReady(session_no, recorder.RootDir());
}
