// The main window's operation drivers: the drive bar, the data burn, the
// image build and burn, erase, the progress timer and the completions. They
// follow the recorder's order of calls and report through the burn dialog's
// and erase window's views.

#include <QFile>
#include <QFileInfo>
#include <QTime>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>

#include <QApplication>
#include "app/AddingBox.h"
#include "app/AppGlobals.h"
#include "app/Audio.h"
#include "app/AudioBurning.h"
#include "app/Burning.h"
#include "app/DiscCheck.h"
#include "app/DriveWaitInput.h"
#include "app/Erase.h"
#include "app/Unit1.h"
#include "app/start.h"
#include "platform/core/AudioExchange.h"
#include "platform/core/Clock.h"
#include "platform/core/Formats.h"
#include "platform/core/StderrLines.h"

#include "platform/gui/Application.h"
#include "platform/gui/Dialogs.h"
#include "platform/gui/Power.h"
#include "platform/gui/Sound.h"
#include "platform/gui/StdCtrls.h"
#include "platform/gui/Timer.h"
#include "recorder/xrCDBC.h"
#include "recorder/xrSPTI.h"
#include "skin/se_binding_bars.h"
#include "skin/se_binding_buttons.h"
#include "skin/se_binding_lists.h"

namespace {

static_assert(kMaxTaskNodes == static_cast<std::size_t>(TForm1::kMaxCompilationFiles),
              "a task file holds no more than a compilation");
constexpr int kMaxFolderLevels = 8;
constexpr std::uint32_t kWriterCaps = capWriteCDR | capWriteDVDR | capWriteDVDRAM;

QString Now() { return QTime::currentTime().toString("h:mm:ss AP"); }

// Where a folder of the disc comes from on this machine: the host folder it
// was read from, else (a folder made in the compilation) each host file and
// folder inside it; a folder with nothing from this machine in it is named
// by its place on the disc.
QStringList HostPathsOf(const TDEntry* dir) {
  if (!dir->SourcePath.empty()) return {QString::fromStdString(dir->SourcePath)};
  QStringList paths;
  for (const TFEntry* e = dir->FirstChild; e; e = e->Next) {
    if (e->Dir)
      paths << HostPathsOf(e->Dir);
    else if (!e->SourcePath.empty())
      paths << QString::fromStdString(e->SourcePath);
  }
  if (paths.isEmpty()) paths << "the disc's folder " + QString::fromStdString(dir->Path).replace('\\', '/');
  return paths;
}

// A disc's folder tree holds at most eight levels, the root being the
// first: a folder deeper down is left out, with all it holds, and named in
// `problems` by where it comes from.
// Counts the folders and files below `dir` in the compilation.
void CountBelow(const TDEntry* dir, TQCDBurner::TLimitCount& count) {
  for (const TFEntry* e = dir->FirstChild; e; e = e->Next) {
    if (e->Dir) {
      ++count.Folders;
      CountBelow(e->Dir, count);
    } else {
      ++count.Files;
    }
  }
}

void LeaveOutTooDeepFolders(TQCDBurner& r, TDEntry* dir, int level, QStringList& problems,
                            TQCDBurner::TLimitCount& left) {
  for (TFEntry* e = dir->FirstChild; e;) {
    TFEntry* next = e->Next;
    if (TDEntry* sub = e->Dir) {
      if (level + 1 > kMaxFolderLevels) {
        TQCDBurner::TLimitCount inside;
        CountBelow(sub, inside);
        left.Folders += 1 + inside.Folders;
        left.Files += inside.Files;
        for (const QString& path : HostPathsOf(sub))
          problems << path + QString(": folders nested deeper than %1 levels (left out with %2 folders and %3 "
                                     "files below it)")
                                 .arg(kMaxFolderLevels)
                                 .arg(inside.Folders)
                                 .arg(inside.Files);
        r.RemoveDir(sub);
      } else {
        LeaveOutTooDeepFolders(r, sub, level + 1, problems, left);
      }
    }
    e = next;
  }
}

// True when nothing of the compilation reached the recorder, though every
// entry was added without a word: said in a box when the compilation held
// entries. (An entry that could not be added was named already.)
bool NothingToWrite(TQCDBurner& r, bool compilation_empty) {
  if (r.GetDirCount() != 0 || r.GetFileCount() != 0) return false;
  if (!compilation_empty)
    MessageBox("None of the files and folders of the compilation could be added. Nothing was written.", "Information",
               MB_OK | MB_ICONINFORMATION);
  return true;
}

// The whole of what the compilation's limits keep off the disc.
QString LimitCountText(std::int64_t folders, std::int64_t files) {
  return QString("Past the limits, %1 and %2 are left out.")
      .arg(QString::fromStdString(FormatFloat("#,##0", static_cast<double>(folders))) +
               (folders == 1 ? " folder" : " folders"),
           QString::fromStdString(FormatFloat("#,##0", static_cast<double>(files))) + (files == 1 ? " file" : " files"));
}

QString MegabytesText(std::int64_t bytes) {
  return QString::fromStdString(FormatFloat("#,##0.00", static_cast<double>(bytes) / 1048576.0)) + " MB";
}

// A drive that did not answer the probe (the user may not open its device,
// a recorder's files cannot be read, another program holds it) is in no
// drive list: each is named once, at start, on stderr with the probe's
// reason. Drives another program holds (a copy of this one started earlier)
// are said in a box as well, with who holds them.
void ReportDrivesLeftOut() {
  QStringList held, audio;
  for (const std::string& error : Spti().probeErrors) {
    if (error.empty()) continue;
    if (const QString writing = AudioBurnStillRunning(error); !writing.isEmpty()) {
      // Closing that process would cut the track it writes: the user is
      // told what the drive does instead.
      audio << writing;
      SayOnStderr(writing.toStdString());
    } else if (error.find(" is in use by ") != std::string::npos) {
      held << QString::fromStdString(error);
      SayOnStderr(error);
    } else {
      SayOnStderr(error + "; the drive is left out of the drive lists");
    }
  }
  if (held.isEmpty() && audio.isEmpty()) return;
  QStringList paragraphs = audio;
  if (!held.isEmpty())
    paragraphs << "These drives are in use and are left out of the drive lists:\n\n" + held.join('\n') +
                      "\n\nClose the program that holds them, then start this one again to use them.";
  MessageBox(paragraphs.join("\n\n"), "Information", MB_OK | MB_ICONINFORMATION);
}

}  // namespace

int TForm1::SpeedTextToKBps(const QString& speed_text, int disc_type) {
  if (speed_text.isEmpty() || speed_text == "Max") return 0;
  bool ok = false;
  const double factor = speed_text.section('X', 0, 0).trimmed().toDouble(&ok);
  if (!ok) return 0;
  return static_cast<int>(std::lround(factor * (disc_type < 4 ? 177 : 1385)));
}

QString TForm1::SecondsText(int seconds) {
  return QString("%1:%2:%3").arg(seconds / 3600).arg(seconds % 3600 / 60).arg(seconds % 60);
}

void TForm1::InitializeDrives() {
  TQCDBurner& r = *qcdb_;
  r.SetUnderrunProtection(true);
  r.SetCacheSize(4194304);
  r.SetWritePostGap(true);
  r.SetFinalizeDisc(false);
  r.SetTestWrite(false);
  r.SetReplaceFile(false);
  r.SetPerformOPC(false);
  r.SetReadSpeed(0);
  r.SetWriteSpeed(0);
  r.OnWriteDone = [this](TQCDBurner*, const std::string& error) { qcdbWriteDone(error); };
  r.OnEraseDone = [this](TSCSIDevice*, bool with_error) { qcdbEraseDone(with_error); };
  r.OnFinalizingTrack = [this](TQCDBurner*) { qcdbFinalizingTrack(); };
  r.OnUnfinishedSessionClosed = [this](TQCDBurner*) {
    closing_session_ = false;
    AddLogLine(">>> " + Now() + " The unfinished session is closed; the burn goes on.", clLogBlue);
  };
  r.SpendWaitPausesIn([this](const TDriveWaitNote& wait, std::uint32_t ms) { return ServeDriveWait(wait, ms); });

  ASPIReady = r.InitializeASPI(true, "");
  ReportDrivesLeftOut();
  if (!ASPIReady) {
    SetEnabled(false);
    MessageBox("Error initializing ASPI Layer, Please visit support page, " + AppStrings().SupportURL, "Error",
               MB_OK | MB_ICONERROR);
    return;
  }
  cbDrives->Items()->Clear();
  for (const std::string& id : r.Devices) {
    r.SetDeviceID(id);
    if (r.Capabilities & kWriterCaps) cbDrives->Items()->Add(QString::fromStdString(id));
  }
  if (cbDrives->Items()->Count() > 0) {
    cbDrives->SetItemIndex(0);
    cbDrivesChange();
  }
}

void TForm1::SelectComboDrive() {
  const std::string id = cbDrives->Text().toStdString();
  if (!id.empty() && qcdb_->SelectedDeviceId != id) qcdb_->SetDeviceID(id);
}

void TForm1::cbDrivesChange(TControl*) {
  if (syncing_drive_) return;
  // The pick-only combo keeps written text apart from its items: a drive
  // named by text (the scheduler picks its drive so) becomes the current
  // item, so the drive used is the one the combo shows.
  const QString named = cbDrives->TSeCustomEdit::Text();
  if (!named.isEmpty()) {
    syncing_drive_ = true;
    cbDrives->SetText(QString());
    const int index = cbDrives->Items()->IndexOf(named);
    if (index >= 0) cbDrives->SetItemIndex(index);
    syncing_drive_ = false;
  }
  SelectComboDrive();
  cbDrives->SetHint(cbDrives->Text());
  const char letter = qcdb_->GetDriveLetter();
  lDrive->SetCaption(letter == 0 ? QString("  Drive :") : QString("Drive %1:").arg(QChar(letter)));
}

void TForm1::bEjectClick(TControl*) {
  SelectComboDrive();
  ToggleTray(*qcdb_);
}

void TForm1::bBurnClick(TControl*) {
  if (editor_->Empty()) {
    MessageBox("Please add files or folders to the Burning List.", "Informaiton", MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  SelectComboDrive();
  if (!ConfirmDiscReady(*qcdb_)) return;
  if (const QString problem = NewSessionProblem(*qcdb_, CompilationSize()); !problem.isEmpty()) {
    MessageBox(problem, "Information", MB_OK | MB_ICONINFORMATION);
    return;
  }
  if (!ShowBurnDialog) return;
  Hide();
  ShowBurnDialog();
}

void TForm1::AddLogLine(const QString& text, unsigned colour) {
  if (BurnView) BurnView->AddLogLine(text, colour);
}

void TForm1::StartOperation(const QString& operation) {
  Operation = operation;
  TickCount = 0;
  RemainSeconds = 0;
}

void TForm1::StartTaskOperation(const TDriverOptions& options) {
  task_options_ = options;
  StartOperation("Schedule");
}

void TForm1::SayWalkStoppedAtEnd() const {
  // The walk is the burn's (or the image build's) first step: no work runs
  // yet that the end's own line could name.
  if (!Application().Terminated()) return;
  const QString work = Operation == "Build ISO" ? "the image build" : Operation == "Schedule" ? "the backup task's burn" : "the data burn";
  SayOnStderr(("the program is ending: " + work +
               " was stopped while it took in the files and folders on the list, before it began to write: nothing "
               "was written" + (Operation == "Build ISO" ? " and no image file was made" : " to the disc"))
                  .toStdString());
}

bool TForm1::AddCompilationToRecorder(const std::function<void()>& before_question) {
  TQCDBurner& r = *qcdb_;
  const TDriverOptions options = WorkOptions();
  // A disc copy writes the source disc alone: no earlier session, none of
  // the compilation the user is editing.
  const bool copy = Operation == "Copy Dual Disc";
  // An image file stands alone and cannot point into a disc: it holds the
  // compilation without the earlier session (BuildISOImage says so).
  if (options.ImportSessionNo != 0 && !copy && Operation != "Build ISO") {
    r.SessionToImport = 0;
    if (!CarryOnEarlierSession(options.ImportSessionNo)) return false;
  }
  if ((copy || editor_->Empty()) && RootFiles.isEmpty()) {
    MessageBox("Atleast one file/directory should be selected", "Information", MB_OK | MB_ICONINFORMATION);
    return false;
  }
  // What the recorder leaves out is gathered and shown before anything is
  // written, so no file goes missing from a disc unnoticed.
  QStringList problems;
  r.OnAddFile = [&](TQCDBurner*, const std::string& path, std::string&, std::string&, Clock::TimePoint&, int,
                    std::int64_t, bool& skip, const std::string& reason) {
    if (skip && !reason.empty()) problems << QString::fromStdString(path + ": " + reason);
  };
  // FIFOs, sockets and devices, links that lead nowhere or round a cycle,
  // folders whose names are too long or that lost all they held.
  r.OnLeftOut = [&](TQCDBurner*, const std::string& path, const std::string& reason) {
    problems << QString::fromStdString(path + ": " + reason);
  };
  // Names the disc holds otherwise (a character Joliet reserves) are said
  // before anything is written.
  QStringList mapped;
  const auto note_disc_name = [&](const QString& what, const std::string& host_name, const std::string& name) {
    const std::string disc_name = iso::DiscName(name);
    if (r.JolietFileSystem() && disc_name != host_name)
      mapped << what + ": on the disc as " + QString::fromStdString(disc_name);
  };
  r.OnNameMapped = [&](TQCDBurner*, const std::string& path, const std::string& disc_name) {
    mapped << QString::fromStdString(path) + ": on the disc as " + QString::fromStdString(disc_name);
  };
  TCompilationEditor::Visitor visitor;
  visitor.Folder = [&](const QString& parent, const QString& name) {
    if (r.AddingStopped()) return;
    const bool full = r.FolderTableFull();
    if (!r.CreateDir(parent.toStdString(), name.toStdString())) {
      if (full)
        r.LeaveOutFolderPastLimit((parent + name).toStdString());
      else
        problems << QString("%1%2: the folder could not be made on the disc").arg(parent, name);
    } else {
      note_disc_name(parent + name, name.toStdString(), name.toStdString());
    }
  };
  visitor.Entry = [&](const QString& parent, const QString& source) {
    if (r.AddingStopped()) return;
    const QFileInfo info(source);
    const std::string dest = parent.toStdString();
    if (info.isDir()) {
      const std::string host_name = info.fileName().toStdString();
      const std::string name = iso::CompilationName(host_name);
      const bool full = r.FolderTableFull();
      if (!r.CreateDir(dest, name)) {
        // Past the limits the folder is named with all it holds.
        if (full)
          r.LeaveOutFolderPastLimit(source.toStdString());
        else
          problems << source + ": the folder could not be made on the disc";
        return;
      }
      note_disc_name(source, host_name, name);
      r.AddDir(dest + name, source.toStdString(), "*.*", 63, true, false, options.ArchiveOnly);
    } else if (!info.exists()) {
      problems << source + ": not found";
    } else if (r.AddFile(dest, source.toStdString(), false) <= 0) {
      problems << source + ": could not be added";
    }
  };
  // A folder of very many files takes a while to walk: the windows paint
  // on, and a box with Abort comes up.
  TAddingBox box{std::chrono::milliseconds(AddingBoxAfterMs)};
  r.KeepAdding = [&] {
    return box.GoOn([&] {
      return "Taking in the files of the folders on the list: " + FilesText(r.GetFileCount()) +
             " so far.\n\nAbort writes nothing.";
    });
  };
  if (!copy) editor_->Walk(visitor);
  // A copy is the disc copied: its empty folders too.
  r.KeepEmptyFolders = copy;
  for (const QString& file : RootFiles) {
    if (r.AddingStopped()) break;
    // A folder named with a trailing "/" gives its contents to the root.
    if (file.endsWith('/')) {
      if (r.AddDir("\\", file.toStdString(), "*.*", 63, true, false, false) < 0)
        problems << file + ": could not be added";
    } else if (r.AddFile("\\", file.toStdString(), false) <= 0) {
      problems << file + ": could not be added";
    }
  }
  r.KeepEmptyFolders = false;
  box.Close();
  r.KeepAdding = nullptr;
  r.OnAddFile = nullptr;
  r.OnLeftOut = nullptr;
  r.OnNameMapped = nullptr;
  if (r.AddingStopped()) {
    // The dialog's end says that nothing was written.
    AddLogLine(">>> " + Now() + " The adding of the folders on the list was stopped.", clLogRed);
    SayWalkStoppedAtEnd();
    return false;
  }
  for (const QString& line : mapped) AddLogLine(">>> " + line, clLogBlue);
  // What the limits keep out is counted whole: a folder with all it holds.
  TQCDBurner::TLimitCount past = r.LeftOutByLimits();
  LeaveOutTooDeepFolders(r, r.RootDir(), 1, problems, past);
  if (problems.isEmpty()) return true;
  // A backup task asks nobody: it writes the whole task or nothing.
  const bool backup = Operation == "Schedule";
  for (const QString& p : problems) AddLogLine(">>> " + p, backup ? clLogNavy : clLogRed);
  const int shown = std::min<int>(problems.size(), 15);
  QString list = problems.mid(0, shown).join('\n');
  if (problems.size() > shown) list += QString("\n... and %1 more (see the log)").arg(problems.size() - shown);
  if (past.Folders != 0 || past.Files != 0)
    list = LimitCountText(past.Folders, past.Files) + "\n\n" + list;
  if (backup) {
    const bool limited = past.Folders != 0 || past.Files != 0;
    AddLogLine(">>> " + Now() + " " + QString::number(problems.size()) +
                   " of the task's files and folders cannot go on the disc, among them " + problems.first() +
                   (limited ? ". " + LimitCountText(past.Folders, past.Files) : QString(".")) +
                   " A backup task is written whole or not at all: nothing was written.",
               clLogRed);
    return false;
  }
  // Without a file of the user's own the disc would get nothing new: with
  // Import Session on, only the last session again under a new label.
  const auto& files = r.Compilation().Files();
  if (std::none_of(files.begin(), files.end(), [](const auto& e) { return !e->Imported && !e->IsDirectory(); })) {
    const QString nothing = Operation == "Build ISO" ? "Nothing is left to put in the image." : "Nothing is left to burn.";
    AddLogLine(">>> " + nothing, clLogRed);
    MessageBox("None of the chosen files and folders can go on the disc:\n\n" + list + "\n\n" + nothing,
               "Information", MB_OK | MB_ICONINFORMATION);
    return false;
  }
  if (before_question) before_question();
  const bool image = Operation == "Build ISO";
  return MessageBox(QString(image ? "These files and folders cannot go into the image:\n\n"
                                  : "These files and folders cannot go on the disc:\n\n") +
                        list + (image ? "\n\nBuild the image without them?" : "\n\nBurn without them?"),
                    "Information", MB_YESNO | MB_ICONEXCLAMATION) == IDYES;
}

bool TForm1::CarryOnEarlierSession(int session_no) {
  TQCDBurner& r = *qcdb_;
  // Read before anything of the compilation goes in, whole or not at all:
  // a new session that lacked some of the disc's files, or held them under
  // other names, would lose them from what the disc shows (and on a disc
  // written in place, from the disc), so a tree that does not read whole
  // (anything of it passed over included) stops the burn before it writes.
  const TDriveWaitResult read = ReadSessionWhole(r, session_no, AddingBoxAfterMs);
  const char letter = r.GetDriveLetter();
  if (read == TDriveWaitResult::Stopped || DriveWaitStopped()) {
    const QString stopped = SessionReadStoppedText(r, letter);
    AddLogLine(
        ">>> " + Now() + " " + (stopped.isEmpty() ? WaitStoppedText() : stopped + " Nothing was written."),
        clLogRed);
    return false;
  }
  if (read == TDriveWaitResult::Failed) {
    const QString session = session_no < 0 || session_no > 99 ? QString("the disc's last session")
                                                              : QString("session %1").arg(session_no);
    AddLogLine(">>> " + Now() + " " + SessionUnreadText(r, letter) +
                   " Import Session is on: a new session without the files of " + session +
                   " would lose them, so the burn did not start: nothing was written." +
                   (r.ImportForeignSession() > 0
                        ? " To write a new session without them, untick Import Session (Options, Burning)."
                        : ""),
               clLogRed);
    return false;
  }
  if (const QString text = SessionReadText(r, letter); !text.isEmpty()) {
    AddLogLine(">>> " + Now() + " " + text + " The new session carries them on.", clLogGreen);
    for (const std::string& skipped : r.ImportSkipped())
      AddLogLine(">>> On the disc: " + QString::fromStdString(skipped), clLogBlue);
  }
  return true;
}

void TForm1::BurnDataDisc(const QString& drive_id) {
  TQCDBurner& r = *qcdb_;
  if (drive_id.isEmpty())
    SelectComboDrive();
  else if (r.SelectedDeviceId != drive_id.toStdString())
    r.SetDeviceID(drive_id.toStdString());
  std::uint32_t buffer = 0, blank = 0;
  r.ReadBufferCapacity(buffer, blank);
  if (BurnView) BurnView->SetDriveBufferSize(buffer);
  r.SetWriteSpeed(SpeedTextToKBps(BurnView ? BurnView->SpeedText() : QString(), r.GetDiscType()));
  if (!TestWriteCanRun()) return;
  r.InitCompilation(MaxCompilationFiles, MaxCompilationDirs);
  if (!AddCompilationToRecorder() || !SourcesAsListed()) return;
  AddLogLine(">>> " + Now() + " Add files / dirs to CD(DVD) done.", clLogGreen);
  if (NothingToWrite(r, editor_->Empty())) return;
  LogDiscReplaced();
  // The one wait for a drive still taking the disc in: once it has
  // answered, the burn's later looks are answered at once; one that never
  // answers stops the burn here, before anything is laid out or written.
  const int unfinished = r.UnfinishedSessionOrUnknown();
  if (unfinished < 0) {
    // A drive still not ready at the wait's end is told as every window
    // tells it.
    const QString not_yet = QString::fromStdString(DriveNotReadyYetText(r));
    AddLogLine(">>> " + Now() + " " +
                   (DriveWaitStopped()   ? WaitStoppedText()
                    : !not_yet.isEmpty() ? not_yet
                                         : "THE DRIVE DID NOT SAY WHETHER THE DISC ENDS IN AN UNFINISHED SESSION [" +
                                               QString::fromStdString(r.LastError()) + "]"),
               clLogRed);
    return;
  }
  closing_session_ = unfinished != 0 && !r.TestWrite();
  if (unfinished) {
    // A test write changes nothing on the disc: it leaves the session as it
    // is and says what the burn would do.
    if (r.TestWrite())
      AddLogLine(QString(">>> Test Write -> Session %1 on the disc was left unfinished by a burn that stopped. "
                         "The test write leaves it as it is; a real burn closes it first (the drive fills up what "
                         "the stopped burn reserved, which uses space and can take minutes).")
                     .arg(unfinished),
                 clLogBlue);
    else
      AddLogLine(QString(">>> " + Now() + " Session %1 on the disc was left unfinished by a burn that stopped; it is "
                         "closed first (the drive fills up what the stopped burn reserved, which can take minutes), "
                         "and nothing of it goes into the new session.")
                     .arg(unfinished),
                 clLogBlue);
  }
  if (ShowLayout && WorkOptions().ShowFiles) ShowLayout();
  if (!r.Prepare(false, nullptr)) {
    AddLogLine(">>> " + Now() + " " + QString::fromStdString(r.LastWriteResult()), clLogRed);
    return;
  }
  // Stopped in a wait of the layout's, which the recorder does not count
  // as a failure.
  if (DriveWaitStopped()) {
    AddLogLine(">>> " + Now() + " " + WaitStoppedText(), clLogRed);
    return;
  }
  ShowTrackSize();
  Timer1->SetEnabled(true);
  AddLogLine(">>> " + Now() + " Start burning CD(DVD) on " + QString::fromStdString(r.SelectedDeviceId),
             clLogBlue);
  AddLogLine(">>> Smart-Burn Actived", clLogGreen);
  AddLogLine(">>> Burn-Proof Actived", clLogGreen);
  AddLogLine(">>> " + Now() + " It costs about 30 seconds to prepare and lead-in before burning. Please wait.",
             clLogBlue);
  SetEnabled(false);
  busy_ = true;
  if (r.BurnCompilation()) LogWriteStarted();
}

bool TForm1::TestWriteCanRun() {
  TQCDBurner& r = *qcdb_;
  if (!r.TestWrite()) return true;
  // A drive simulates a burn only when it can test write (on overwritable
  // media the recorder sends no data at all); anything else would burn a
  // disc the user only meant to try.
  if ((r.Capabilities & capWriteTest) || IsOverwritable(r.GetDiscType())) {
    AddLogLine(">>> Test Write -> The drive goes through the burn without writing: nothing goes on the disc.",
               clLogBlue);
    return true;
  }
  AddLogLine(
      ">>> Test Write -> This drive cannot test write, so nothing was burned. Uncheck Test Write to burn "
      "the disc.",
      clLogRed);
  return false;
}

bool TForm1::SourcesAsListed() {
  // A file on the list stands for the file as it was added; a folder for
  // what it holds when the burn starts (the list shows only its total). A
  // backup runs from a task saved long before, to burn its files as they
  // are now. A disc copy burns none of the list.
  if (Operation == "Copy Dual Disc") return true;
  TQCDBurner& r = *qcdb_;
  const bool backup = Operation == "Schedule";
  // What the walk took of each source is what goes on the disc: its sizes
  // are compared, not those of a later look at the source, which may have
  // grown since.
  std::vector<std::pair<std::string, std::int64_t>> taken;
  for (const auto& e : r.Compilation().Files())
    if (!e->IsDirectory() && !e->Imported && !e->SourcePath.empty()) taken.emplace_back(e->SourcePath, e->IsoSize);
  std::sort(taken.begin(), taken.end());
  const auto taken_of = [&](const std::string& source, bool folder) -> std::optional<std::int64_t> {
    if (!folder) {
      const auto at = std::lower_bound(taken.begin(), taken.end(), std::make_pair(source, std::int64_t{-1}));
      if (at == taken.end() || at->first != source) return std::nullopt;
      return at->second;
    }
    const std::string prefix = source + "/";
    std::int64_t bytes = 0;
    for (auto at = std::lower_bound(taken.begin(), taken.end(), std::make_pair(prefix, std::int64_t{-1}));
         at != taken.end() && at->first.compare(0, prefix.size(), prefix) == 0; ++at)
      bytes += at->second;
    return bytes;
  };
  // What the limits kept out of a folder was named already; its size is
  // not what was listed, and is no change.
  const bool limited = r.LeftOutByLimits().Files != 0 || r.LeftOutByLimits().Folders != 0;
  bool stop = false;
  TCompilationEditor::Visitor visitor;
  visitor.Listed = [&](const QString& source, std::int64_t listed) {
    const QFileInfo info(source);
    // A source that went, or was left out, is named when the compilation is added.
    if (!info.exists()) return;
    const bool folder = info.isDir();
    if (folder && limited) return;
    const std::optional<std::int64_t> now = taken_of(source.toStdString(), folder);
    if (!now || *now == listed) return;
    const bool stops = !folder && !backup;
    stop = stop || stops;
    AddLogLine(">>> " + Now() + " " +
                   QString::fromStdString(SizeChangedText(folder, source.toStdString(), listed, *now)) +
                   (stops ? QString() : QString(": it is burned as it is now.")),
               stops ? clLogRed : clLogBlue);
  };
  editor_->Walk(visitor);
  if (!stop) return true;
  AddLogLine(
      ">>> " + Now() +
          " The list no longer shows what would be burned: add the file again to burn it as it is now.",
      clLogRed);
  return false;
}

void TForm1::LogDiscReplaced() {
  TQCDBurner& r = *qcdb_;
  if (r.TestWrite()) return;
  const TDiscType type = r.GetDiscType();
  // An image goes over any disc written in place from its first sector; a
  // data burn adds its session after what such a disc holds, except on a
  // restricted-overwrite DVD-RW, which it formats first.
  const bool image = Operation == "Burn ISO";
  if (image ? !IsOverwritable(type) : type != dtDVDRWRestricted) return;
  // Files carried over from the disc by Import Session are written again.
  const auto& files = r.Compilation().Files();
  if (!image && std::any_of(files.begin(), files.end(), [](const auto& e) { return e->Imported; })) return;
  std::array<std::uint8_t, 2048> descriptor{};
  if (!r.Read10(16, 1, descriptor.data(), 2048) || std::memcmp(&descriptor[1], "CD001", 5) != 0) return;
  const QString kind = QString::fromStdString(DiscTypeName(type));
  AddLogLine(">>> " + Now() + " The " + kind + " holds an earlier burn. " +
                 (image ? "The image is written from its first sector: what it holds now is replaced by the image."
                        : "It is formatted before writing: what it holds now is replaced by this burn."),
             clLogBlue);
}

void TForm1::LogWriteStarted() {
  // Said once the write thread runs, before any notice it posts: the first
  // tick of the progress timer may come only after a short burn's end.
  AddLogLine(">>> " + Now() + " Start burning.", clLogBlue);
}

void TForm1::BuildISOImage() {
  TQCDBurner& r = *qcdb_;
  r.InitCompilation(MaxCompilationFiles, MaxCompilationDirs);
  // While the user is asked about what cannot go into the image, the
  // dialog shows the image as it would be built without it, not a word of
  // progress: the clock starts once the build does.
  const auto show_image_to_build = [this, &r] {
    r.Prepare(true, nullptr);
    ShowTrackSize();
    TBurnProgressView::Figures nothing_yet;
    nothing_yet.Elapsed = nothing_yet.Remaining = SecondsText(0);
    if (BurnView) BurnView->ShowFigures(nothing_yet);
  };
  if (!AddCompilationToRecorder(show_image_to_build) || NothingToWrite(r, editor_->Empty())) return;
  Timer1->SetEnabled(true);
  AddLogLine(">>> " + Now() + " Add files / dirs to .ISO done.", clLogGreen);
  if (ReadOptions().ImportSessionNo != 0)
    AddLogLine(
        ">>> Import Session is on, but an image file holds only the compilation: the files of the "
        "disc's earlier sessions are not in it. Burn to the disc to keep them.",
        clLogNavy);
  AddLogLine(">>> " + Now() + " Start building .ISO file", clLogBlue);
  SetEnabled(false);
  busy_ = true;
  r.Prepare(true, nullptr);
  ShowTrackSize();
  r.CreateImageFile(r.ISOFileName(), ReadOptions().QuickSaveISO);
}

void TForm1::ShowTrackSize() {
  // What the operation sends: an image burn writes no sector beyond the
  // image, a short compilation's track is filled up.
  const std::int64_t sectors = qcdb_->SectorsToWrite();
  if (BurnView) BurnView->SetTrackSize(sectors, MegabytesText(sectors * 2048));
}

void TForm1::BurnISOImage() {
  // The burn dialog selected the drive it names for the image.
  TQCDBurner& r = *qcdb_;
  if (!TestWriteCanRun()) return;
  std::uint32_t buffer = 0, blank = 0;
  r.ReadBufferCapacity(buffer, blank);
  if (BurnView) BurnView->SetDriveBufferSize(buffer);
  r.SetWriteSpeed(SpeedTextToKBps(BurnView ? BurnView->SpeedText() : QString(), r.GetDiscType()));
  Timer1->SetEnabled(true);
  AddLogLine(">>> " + Now() + " Start burning .ISO Image on " + QString::fromStdString(r.SelectedDeviceId),
             clLogBlue);
  SetEnabled(false);
  busy_ = true;
  AddLogLine(">>> Smart-Burn Actived", clLogGreen);
  AddLogLine(">>> Burn-Proof Actived", clLogGreen);
  LogDiscReplaced();
  if (r.BurnImageFile(ISOSourceFile.toStdString())) LogWriteStarted();
  ShowTrackSize();
}

void TForm1::QuickErase(const QString& drive_id, const QString& speed_text) { Erase(true, drive_id, speed_text); }
void TForm1::CompleteErase(const QString& drive_id, const QString& speed_text) { Erase(false, drive_id, speed_text); }

QString DriveLetterText(const QString& drive_id) { return drive_id.section(',', 1, 1).left(2); }

QString TForm1::ErasingDriveLetter() const { return DriveLetterText(QString::fromStdString(erase_drive_)); }

bool TForm1::RefuseEraseWhileErasing(const QString& drive_id) {
  if (!qcdb_->Erasing()) return false;
  // One erase is watched at a time; the last one runs on in its drive.
  const QString busy = ErasingDriveLetter();
  const QString asked = DriveLetterText(drive_id);
  QString text = QString("Drive %1 is still being erased.").arg(busy);
  if (!asked.isEmpty() && asked != busy)
    text += QString(" One disc is erased at a time: please erase the disc in drive %1 once that erase has ended.")
                .arg(asked);
  else
    text += " Please wait until that erase has ended.";
  MessageBox(text, "Information", MB_OK | MB_ICONINFORMATION);
  if (EraseView) EraseView->EraseDeclined();
  return true;
}

namespace {

// An Abort in an erase's wait for its drive; the program's end asks nobody.
void SayEraseStoppedBeforeItBegan(const std::string& drive_id) {
  if (Application().Terminated()) return;
  MessageBox(QString("The erase was stopped before it began: nothing was erased, and the disc in drive %1 is as "
                     "it was.")
                 .arg(DriveLetterText(QString::fromStdString(drive_id))),
             "Information", MB_OK | MB_ICONINFORMATION);
}

}  // namespace

void TForm1::Erase(bool quick, const QString& drive_id, const QString& speed_text) {
  // Its waits for the drive are told in the erase window.
  const TWorkScope starting(this, TRunningWork::Erase);
  TQCDBurner& r = *qcdb_;
  if (RefuseEraseWhileErasing(drive_id)) return;
  if (!drive_id.isEmpty()) r.SetDeviceID(drive_id.toStdString());
  if (!ConfirmDiscReady(r)) {
    if (EraseView) EraseView->EraseDeclined();
    return;
  }
  // Whether the disc can be erased is judged once the drive answers: one
  // still taking the disc in is waited for, the windows alive, and a wait
  // that Abort or the program's end stopped erases nothing and asks nothing.
  const TDriveWaitResult answered = r.ReadDiscInfoWhenReady();
  if (EraseView) EraseView->ShowDriveWait({});
  const QString not_yet =
      answered == TDriveWaitResult::Failed ? QString::fromStdString(DriveNotReadyYetText(r)) : QString();
  if (answered == TDriveWaitResult::Stopped || !not_yet.isEmpty()) {
    if (!not_yet.isEmpty()) MessageBox(not_yet, "Information", MB_OK | MB_ICONINFORMATION);
    if (answered == TDriveWaitResult::Stopped) SayEraseStoppedBeforeItBegan(r.SelectedDeviceId);
    if (EraseView) EraseView->EraseDeclined();
    return;
  }
  if (!r.IsDiscErasable() && !(quick && r.GetDiscType() == dtDVDRAM)) {
    MessageBox("Disc is not Erasable", "Information", MB_OK | MB_ICONINFORMATION);
    if (EraseView) EraseView->EraseDeclined();
    return;
  }
  const QString caption = quick ? "Want to Quick Erase the Disc ?" : "Want to Complete Erase the Disc ? (may take 10-70 mins)";
  if (MessageBox("All Data on the CD will be lost", caption, MB_YESNO | MB_ICONEXCLAMATION | MB_DEFBUTTON2) != IDYES) {
    if (EraseView) EraseView->EraseDeclined();
    return;
  }
  StartOperation("Erase");
  erase_drive_ = r.SelectedDeviceId;
  Timer1->SetEnabled(true);
  r.SetWriteSpeed(SpeedTextToKBps(speed_text, r.GetDiscType()));
  if (!r.Erase(quick ? 1 : 0)) {
    Timer1->SetEnabled(false);
    // Abort or the program's end stopped the wait for the drive before the
    // erase began: nothing was erased. The end asks nobody.
    if (DriveWaitStopped()) {
      SayEraseStoppedBeforeItBegan(erase_drive_);
      if (EraseView) EraseView->EraseDone(true);
      return;
    }
    MessageBox("Erase process done with error.\n" + QString::fromStdString(r.LastError()), "Information",
               MB_OK | MB_ICONINFORMATION);
    if (EraseView) EraseView->EraseDone(true);
  }
}

void TForm1::Timer1Timer(TTimer*) {
  TQCDBurner& r = *qcdb_;
  ++TickCount;
  // An erase that runs on after its window was closed leaves the figures
  // to the operation started since.
  if (r.Erasing() && Operation == "Erase") {
    const int p = r.GetEraseProgress();
    if (p != 0) RemainSeconds = static_cast<int>(std::lround((100 - p) * (TickCount / static_cast<double>(p))));
    if (EraseView) EraseView->ShowEraseProgress(p, SecondsText(TickCount), SecondsText(RemainSeconds));
    return;
  }
  // A burn lays its session out again from where it starts on the disc
  // (after the sessions there): its size is shown as that layout gives it.
  ShowTrackSize();
  TBurnProgressView::Figures f;
  f.CachePercent = r.GetCacheFillPercent();
  f.BytesWritten = r.BytesWritten();
  const std::int64_t sectors = r.SectorsToWrite();
  f.TrackComplete = sectors > 0 && f.BytesWritten / 2048 >= sectors;
  if (r.DeviceFreeBufferSize() <= r.DeviceBufferSize())
    f.DriveBufferFill = r.DeviceBufferSize() - r.DeviceFreeBufferSize();
  // No figure comes from a zero maximum: the bar simply stays at 0.
  f.Percent = sectors > 0 ? static_cast<int>(std::lround(std::min<double>(f.BytesWritten / 2048, sectors) * 100.0 / sectors)) : 0;
  if (f.Percent != 0) RemainSeconds = static_cast<int>(std::lround(TickCount / double(f.Percent) * (100 - f.Percent)));
  f.Elapsed = SecondsText(TickCount);
  f.Remaining = SecondsText(RemainSeconds);
  if (BurnView) BurnView->ShowFigures(f);
}

void TForm1::qcdbFinalizingTrack() {
  AddLogLine(">>> " + Now() + " Finalizing track...Please wait.", clLogBlue);
}

void PlayCompletionSound(const TCompletionSound& sound) {
  if (!sound.Enabled) return;
  if (sound.DefaultBeep) {
    QApplication::beep();
    return;
  }
  Sounds().Stop();
  Sounds().Play(sound.File);
}

void TForm1::qcdbWriteDone(const std::string& error_text) {
  TQCDBurner& r = *qcdb_;
  // A task's burn ends on the task's own options, whatever the options
  // window shows now; the task's hold on the drivers ends with it.
  const TDriverOptions options = WorkOptions();
  task_options_.reset();
  const QString error = QString::fromStdString(error_text);
  Timer1->SetEnabled(false);
  SetEnabled(true);
  busy_ = false;
  Timer1Timer(Timer1);
  // What became of the disc, as the recorder burned it (a copy is always
  // closed): only a burn that ended well closed it or left it open, and a
  // test write changed nothing.
  const auto burned_type = static_cast<TDiscType>(DrvLib().CurrentDiscType.load());
  if (Operation != "Build ISO" && error.isEmpty()) {
    if (r.BurnTestWrite())
      AddLogLine(
          ">>> Test Write -> Nothing was written: the disc is as it was before. Uncheck Test Write to burn "
          "it.",
          clLogGreen);
    else if (r.FinalizeDisc() && !r.DiscClosed() && !IsOverwritable(burned_type) && burned_type != dtDVDRAM)
      AddLogLine(">>> Disc not Closed -> Close Disc was asked, but the drive left the disc open: more sessions "
                 "can still be added to it.",
                 clLogRed);
    else if (r.FinalizeDisc())
      AddLogLine(">>> Disc Closed -> This disc can not be add files or folders in next burning. (rewritable disc "
                 "should be erased before next burning)You can change this setting in Options",
                 clLogGreen);
    else
      AddLogLine(">>> Disc not Closed -> This disc can be read and burned in all CD(DVD) RW drives but maybe not in "
                 "some CD-Rom drives.You can change this setting in Options",
                 clLogGreen);
  }
  if (!error.isEmpty()) {
    AddLogLine(">>> " + Now() + " Write/Burn CD(DVD) Process done with error", clLogRed);
    AddLogLine(">>> " + Now() + " " + error, clLogRed);
    // A burn cut once it began to write says what it left on the disc.
    if (!r.LeftOnDisc().empty())
      AddLogLine(">>> " + Now() + " " + QString::fromStdString(r.LeftOnDisc()), clLogRed);
  } else {
    AddLogLine(">>> " + Now() + " Write/Burn CD(DVD) Process done", clLogGreen);
    if (options.ArchiveOnly) r.ClearArchiveBits();
  }
  if (BurnView) BurnView->OperationDone(error.isEmpty());
  if (error.isEmpty() && options.EjectDone &&
      (Operation == "Burn" || Operation == "Burn ISO" || Operation == "Copy Dual Disc"))
    r.StartStopUnit(true);
  r.InitCompilation(MaxCompilationFiles, MaxCompilationDirs);
  if (Operation == "Burn") PlayCompletionSound(options.BurnDone);
  else if (Operation == "Build ISO") PlayCompletionSound(options.ISODone);
  else if (Operation == "Copy Dual Disc") PlayCompletionSound(options.CopyDone);
  else if (Operation == "Schedule") {
    // The task's log line says what a cut burn left, in the same words.
    if (ScheduledBurnEnded)
      ScheduledBurnEnded(error.isEmpty() || r.LeftOnDisc().empty()
                             ? error
                             : error + ". " + QString::fromStdString(r.LeftOnDisc()));
    PlayCompletionSound(options.ScheduleDone);
  }
  AddLogLine("", clLogWhite);
  RootFiles.clear();
  QFile::remove(AppStrings().TempPath("autorun.inf"));
  QFile::remove(AppStrings().TempPath("icon.ico"));
  if (options.ExitWhenDone) {
    try {
      Close();
      if (AppForms().StartForm) AppForms().StartForm->Close();
    } catch (...) {
      if (AppForms().StartForm) AppForms().StartForm->Close();
    }
  }
  if (options.PowerOffWhenDone) Power().PowerOff();
}

void TForm1::qcdbEraseDone(bool with_error) {
  TQCDBurner& r = *qcdb_;
  const TDriverOptions options = ReadOptions();
  // An erase whose window was closed may end while another operation owns
  // the recorder (and its timer, windows and selected drive): it is only
  // reported then.
  const bool erase_owns_recorder = Operation == "Erase";
  if (erase_owns_recorder) {
    Timer1->SetEnabled(false);
    r.Abort();
  }
  PlayCompletionSound(options.EraseDone);
  if (options.EjectDone && erase_owns_recorder) {
    // The erased disc comes out, whichever drive is chosen by now.
    if (!erase_drive_.empty() && r.SelectedDeviceId != erase_drive_) r.SetDeviceID(erase_drive_);
    r.EjectMedium();
  }
  if (EraseView && !with_error) EraseView->ShowEraseProgress(100, SecondsText(TickCount), SecondsText(0));
  MessageBox(with_error ? "Erase process done with error." : "Erase process done.", "Information",
             MB_OK | MB_ICONINFORMATION);
  if (EraseView) EraseView->EraseDone(with_error);
}

void TForm1::AbortWork() {
  wait_aborted_ = true;
  qcdb_->Abort();
}

// The program's end (the user's quit closes the start page, the main form;
// a signal) terminates the application.
bool TForm1::DriveWaitStopped() const {
  return wait_aborted_ || box_wait_aborted_ || Application().Terminated();
}

QString TForm1::WaitStoppedText() const {
  // The program's end is nobody's Abort.
  return wait_aborted_ || box_wait_aborted_ || !Application().Terminated()
             ? QString("OPERATION ABORTED BY USER: the wait for the drive was stopped.")
             : QString("THE PROGRAM IS ENDING: the wait for the drive was stopped, and nothing was written.");
}

bool TForm1::ServeDriveWait(const TDriveWaitNote& wait, std::uint32_t ms) {
  if (DriveWaitStopped()) return false;
  if (wait.First) {
    const QString waiting = QString::fromStdString(DriveWaitText(*qcdb_, wait));
    if (own_box_waits_ > 0) {
      if (!wait_box_) {
        wait_box_ = Create<TDriveWaitBox>(
            this, waiting + " Abort stops the wait; nothing of the disc is shown meanwhile.",
            [this] { box_wait_aborted_ = true; });
        wait_box_->ShowInFront();
      }
    } else if (scoped_work_ == TRunningWork::Erase && EraseView) {
      EraseView->ShowDriveWait(waiting + " Abort stops the wait; nothing is erased meanwhile.");
    } else {
      AddLogLine(QString(">>> %1 %2 Abort stops the wait; nothing is written meanwhile.").arg(Now(), waiting),
                 clLogBlue);
    }
  }
  // Served in slices on the program's clock, which tests run fast: input
  // is taken within a slice, and Abort or the end stops the wait after it.
  // The work keeps its drive: only its Abort, the end and the boxes put up
  // meanwhile take input, and a drive selected by anything else that ran
  // (a timer) is put back before the next command.
  constexpr std::uint32_t kSliceMs = 20;
  const std::string work_drive = qcdb_->SelectedDeviceId;
  const TDriveWaitInput only_abort_and_end;
  ++drive_waits_;
  const QString outer_wait_for = drive_wait_for_;
  drive_wait_for_ = ms > 0 ? QString(wait.What) : QString();
  // A pause of nothing takes what came while a command held the thread.
  std::uint32_t left = ms;
  do {
    Application().ProcessMessages();
    const std::uint32_t slice = std::min(left, kSliceMs);
    if (slice > 0 && !DriveWaitStopped()) TheClock().SleepMs(slice);
    left -= slice;
  } while (left > 0 && !DriveWaitStopped());
  --drive_waits_;
  drive_wait_for_ = outer_wait_for;
  if (!work_drive.empty() && qcdb_->SelectedDeviceId != work_drive) qcdb_->SetDeviceID(work_drive);
  return !DriveWaitStopped();
}

TRunningWork TForm1::RunningWork() const {
  if (scoped_work_ != TRunningWork::None) return scoped_work_;
  if (busy_) {
    if (Operation == "Build ISO") return TRunningWork::ImageBuild;
    if (Operation == "Burn ISO") return TRunningWork::ImageBurn;
    if (Operation == "Copy Dual Disc") return TRunningWork::Copy;
    return closing_session_ ? TRunningWork::CloseSession : TRunningWork::DataBurn;
  }
  // An erase runs on in its drive after its window has closed.
  if (qcdb_->Erasing()) return TRunningWork::Erase;
  if (const TAudioBurningForm* audio = AppForms().AudioBurningForm; audio && audio->Working())
    return TRunningWork::AudioBurn;
  return TRunningWork::None;
}

TTaskHold TForm1::TaskHold() const {
  if (const TRunningWork work = RunningWork(); work != TRunningWork::None) return work;
  if (WaitingForDrive()) return TTaskHold::DriveWait();
  if (const TBurningForm* burn = AppForms().BurningForm)
    if (const TWorkWindow window = burn->OpenNotStarted(); window != TWorkWindow::None) return window;
  if (EraseWindowOpenNotStarted()) return TWorkWindow::Erase;
  if (const TAudioForm* audio = AppForms().AudioForm; audio && audio->isVisible()) return TWorkWindow::Audio;
  return {};
}

TForm1::TWorkScope::TWorkScope(TForm1* main, TRunningWork work) : main_(main) {
  if (!main_) return;
  before_ = main_->scoped_work_;
  // An Abort of an earlier work stops no wait of this one.
  if (before_ == TRunningWork::None) main_->wait_aborted_ = false;
  main_->scoped_work_ = work;
}

TForm1::TWorkScope::~TWorkScope() {
  if (main_) main_->scoped_work_ = before_;
}

TForm1::TWaitInItsOwnBox::TWaitInItsOwnBox(TForm1* main) : main_(main) {
  if (main_) ++main_->own_box_waits_;
}

TForm1::TWaitInItsOwnBox::~TWaitInItsOwnBox() {
  if (!main_ || --main_->own_box_waits_ > 0) return;
  // The box's Abort stopped this wait alone: the next wait is not stopped
  // by it.
  main_->box_wait_aborted_ = false;
  if (TDriveWaitBox* box = main_->wait_box_) {
    box->TakeDown();
    delete box;
  }
}
