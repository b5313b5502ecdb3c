// The burn dialog's disc-to-disc copy: the source disc's label and the
// size of its copy, its files read onto the hard disk, and the copy
// written from them to the destination drive.
#include <QDir>
#include <functional>
#include <optional>
#include <utility>

#include "app/AppGlobals.h"
#include "app/Burning.h"
#include "app/DiscCheck.h"
#include "app/FormPlacing.h"
#include "app/Unit1.h"
#include "platform/gui/Application.h"
#include "platform/gui/Dialogs.h"
#include "recorder/xrCDBC.h"
#include "skin/se_binding_lists.h"

namespace {

TForm1* Main() { return AppForms().Form1; }

// The blocks a copy of the disc in the selected drive takes: its newest
// session's tree, read whole, laid out as the copy lays it out, every file
// written anew; its volume label in `label`. -1 when the tree cannot be
// read (ImportProblem says why; empty when the disc holds no session). The
// recorder's compilation is left empty.
std::int64_t CopySectors(TQCDBurner& r, QString& label) {
  r.InitCompilation(65535, 8191);
  std::int64_t sectors = -1;
  label.clear();
  if (r.ImportSession(-1, r.RootDir())) {
    label = QString::fromStdString(r.ImportedLabel()).trimmed();
    for (const auto& entry : r.Compilation().Files()) entry->Imported = false;
    const bool debug = r.DoDebug();
    r.PrepareLayout(true, nullptr);
    r.SetDoDebug(debug);
    sectors = r.GetTrackSectors();
  }
  r.InitCompilation(65535, 8191);
  return sectors;
}

// Copies every file of the imported tree below `dir` into the host folder
// `target`, waiting for a drive that asks to; false at the first file that
// cannot be read (its name and why in `failed`), or when a wait for the
// drive was stopped or the program ends (`failed` left empty).
bool ExtractTree(TQCDBurner& r, TDEntry* dir, const QString& target, QString& failed) {
  QDir().mkpath(target);
  for (TFEntry* e = dir->FirstChild; e; e = e->Next) {
    const QString path = QDir(target).filePath(QString::fromStdString(SafeFileName(e->LongName)));
    if (e->Dir) {
      if (!ExtractTree(r, e->Dir, path, failed)) return false;
    } else if (const TDriveWaitResult read =
                   r.LookWhenReady([&] { return r.ExtractFile(e, path.toStdString(), true); });
               read != TDriveWaitResult::Done) {
      if (read == TDriveWaitResult::Failed) {
        const QString not_yet = QString::fromStdString(DriveNotReadyYetText(r));
        failed = QString::fromStdString(e->LongName) + " (" +
                 (not_yet.isEmpty() ? QString::fromStdString(r.ExtractProblem()) : not_yet) + ")";
      }
      return false;
    }
    Application().ProcessMessages();
    // The program is ending: the copy stops here.
    if (Application().Terminated()) return false;
  }
  return true;
}

}  // namespace

void TBurningForm::ShowStartProgress(TStartLooks& start) {
  if (std::exchange(start.shown, true)) return;
  ShowProgressView(start.caption, "Eject && Done", " Initialize ASPI successfully.", start.hide_start);
}

TDriveWaitResult TBurningForm::LookWhenAnswered(TStartLooks& start, const std::function<bool()>& looks) {
  TForm1* main = Main();
  // The view comes up before the wait's first pause, which is told in its log.
  const TDriveWaitResult read = main->qcdb().LookWhenReady(looks, [&] {
    ShowStartProgress(start);
    return false;
  });
  if (read == TDriveWaitResult::Stopped) {
    if (!Application().Terminated())
      AddLogLine(">>> " + LogTimeText() + " " + main->WaitStoppedText(), clLogRed);
    EndIfNothingStarted();
  }
  return read;
}

void TBurningForm::RefuseStart(const TStartLooks& start, const QString& problem) {
  if (start.shown) AddLogLine(">>> " + LogTimeText() + " " + problem, clLogRed);
  MessageBox(problem, "Information", MB_OK | MB_ICONINFORMATION);
  if (start.shown) {
    refusal_ = problem;
    EndIfNothingStarted();
  }
}

bool TBurningForm::CopyDrivesAccepted() {
  if (cmbSource->Text() == cmbDestination->Text()) {
    MessageBox("The Source Drive and Destination Drive can not be the same.", "Information",
               MB_OK | MB_ICONINFORMATION);
    return false;
  }
  if (Main() && Main()->cbDrives->Items()->IndexOf(cmbDestination->Text()) < 0) {
    MessageBox("The destination drive cannot write discs. Please choose a writer as the destination.",
               "Information", MB_OK | MB_ICONINFORMATION);
    return false;
  }
  return true;
}

void TBurningForm::StartDualCopy() {
  TForm1* main = Main();
  TQCDBurner& r = main->qcdb();
  // Start has accepted the two drives and waited for both discs. Both
  // discs are looked at before anything is read: the source's tree tells
  // the size of the copy, and the destination's disc must take it.
  r.SetDeviceID(cmbSource->Text().toStdString());
  const QChar source_letter(r.GetDriveLetter());
  // A drive still taking its disc in says nothing of the disc yet: the copy
  // judges each disc once its drive has answered every look at it. Abort
  // and the program's end stop the wait. The source's tree is read whole,
  // anything of it passed over included: a copy without some of the disc's
  // files, or under other names, is no copy. A long read puts up a box
  // with Abort.
  TStartLooks start{"Progress and Log - Making a copy of disc", false};
  std::optional<TSessionReadBox> reading(std::in_place, r, main->AddingBoxAfterMs);
  QString label;
  std::int64_t sectors = -1;
  const TDriveWaitResult source = LookWhenAnswered(start, [&] {
    sectors = CopySectors(r, label);
    return true;
  });
  reading.reset();
  if (source == TDriveWaitResult::Stopped) return;
  if (source == TDriveWaitResult::Failed) {
    RefuseStart(start, QString::fromStdString(DriveNotReadyYetText(r)));
    return;
  }
  if (r.ImportStopped()) {
    // Abort in the reading's box: the log says so, and no box more.
    if (start.shown) {
      AddLogLine(">>> " + LogTimeText() + " " + SessionReadStoppedText(r, source_letter.toLatin1()),
                 clLogRed);
      EndIfNothingStarted();
    }
    return;
  }
  if (sectors < 0 && !r.ImportProblem().empty()) {
    RefuseStart(
        start, SessionUnreadText(r, source_letter.toLatin1()) + " It cannot be copied: nothing was written.");
    return;
  }
  if (sectors < 0) {
    const QString problem = DiscProblem(r);
    RefuseStart(start,
                problem.isEmpty()
                    ? QString("Please insert source disc into your source drive %1: (the disc in it holds "
                              "no data to copy).")
                          .arg(source_letter)
                    : problem);
    return;
  }
  if (label.isEmpty()) {
    RefuseStart(start,
                QString("The disc in the source drive %1: has no volume label, so it cannot be copied.")
                    .arg(source_letter));
    return;
  }
  if (!DriveReady(cmbDestination->Text())) {
    if (start.shown) EndIfNothingStarted();
    return;
  }
  QString problem;
  const TDriveWaitResult destination = LookWhenAnswered(start, [&] {
    problem = CopyDestinationProblem(r, sectors);
    return true;
  });
  if (destination == TDriveWaitResult::Stopped) return;
  if (!problem.isEmpty()) {
    RefuseStart(start, problem);
    return;
  }

  // The source disc's files come to the hard disk first, so that the
  // destination can be written from them; the user's compilation is left
  // alone.
  ShowStartProgress(start);
  AddLogLine(">>> " + LogTimeText() + " Reading the source disc " + label + "...", clLogBlue);
  r.SetDeviceID(cmbSource->Text().toStdString());
  ClearTemporaryFiles();
  copy_dir_ = TempPath("copy");
  QDir(copy_dir_).removeRecursively();
  r.InitCompilation(65535, 8191);
  // The copy is the disc copied: a tree that did not read whole, or a
  // file that did not, stops it before anything is written.
  QString failed;
  reading.emplace(r, main->AddingBoxAfterMs);
  const TDriveWaitResult read = r.ImportSessionWhenReady(-1, r.RootDir());
  reading.reset();
  const bool imported = read == TDriveWaitResult::Done && r.ImportedSession() > 0;
  const QString session_read = SessionReadText(r, source_letter.toLatin1());
  if (!imported || !ExtractTree(r, r.RootDir(), copy_dir_, failed)) {
    // A wait the user stopped (in the import or a file's) names no file.
    const bool stopped = read == TDriveWaitResult::Stopped || (imported && failed.isEmpty());
    if (Application().Terminated() || stopped) {
      const QString import_stopped = SessionReadStoppedText(r, source_letter.toLatin1());
      if (!Application().Terminated())
        AddLogLine(">>> " + LogTimeText() + " " +
                       (import_stopped.isEmpty() ? main->WaitStoppedText()
                                                 : import_stopped + " Nothing was written."),
                   clLogRed);
      r.InitCompilation(65535, 8191);
      QDir(copy_dir_).removeRecursively();
      OperationDone(false);
      return;
    }
    const QString why = imported ? "The file " + failed + " of the source disc could not be read."
                        : read == TDriveWaitResult::Failed
                            ? SessionUnreadText(r, source_letter.toLatin1())
                            : QString("The source disc holds no session to copy.");
    AddLogLine(">>> " + LogTimeText() + " " + why + " Nothing was written.", clLogRed);
    r.InitCompilation(65535, 8191);
    QDir(copy_dir_).removeRecursively();
    OperationDone(false);
    return;
  }
  for (const std::string& skipped : r.ImportSkipped())
    AddLogLine(">>> On the source disc: " + QString::fromStdString(skipped), clLogBlue);
  r.InitCompilation(65535, 8191);
  AddLogLine(">>> " + LogTimeText() + " Reading the source disc done. " + session_read, clLogGreen);

  main->RootFiles = QStringList{copy_dir_ + "/"};
  r.SetIdVolume(label.toStdString());
  main->Operation = "Copy Dual Disc";
  // A copy is always closed; the user's choice comes back when it ends.
  restore_close_disc_ = r.FinalizeDisc();
  r.SetFinalizeDisc(true);
  main->BurnDataDisc(cmbDestination->Text());
  EndIfNothingStarted();
}
