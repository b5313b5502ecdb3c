/*
 * Shows the recorder's folder tree in a tree view, lists the selected folder in a grid, and copies
 * files from there to the hard disk. Tree nodes and grid rows hold bare pointers to the recorder's
 * own entries, so its compilation must not be reset while the window is in use. SetRecorder has to
 * come before showing: DoShow builds the tree, the selected node fills the grid, and both ways of
 * extracting take their entries back from the grid's rows. Both then go through ExtractWhenReady,
 * which waits for the drive and words a failure.
 */
#include "app/SessionTree.h"

#include <QDir>
#include <QFileInfo>

#include "app/AppGlobals.h"
#include "app/FormPlacing.h"
#include "app/Unit1.h"
#include "platform/core/StderrLines.h"
#include "platform/gui/Dialogs.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/gui/Grids.h"
#include "platform/gui/TreeView.h"
#include "recorder/xrCDBC.h"
#include "recorder/xrDriveWait.h"

// Recurses once per folder level and leaves files out, since those belong to the grid. A null
// `dir` adds nothing. Each node carries the folder's TDEntry, which tvDirClick casts back, so no
// other type may be stored there.
void FillFolderNodes(TTreeView* tree, TTreeNode* node, TDEntry* dir) {
  for (TFEntry* e = dir ? dir->FirstChild : nullptr; e; e = e->Next)
    if ((e->Attr & kAttrDirectory) && e->Dir) {
      TTreeNode* child = tree->Items()->AddChildObject(node, QString::fromStdString(e->LongName), e->Dir);
      FillFolderNodes(tree, child, e->Dir);
    }
}

void BuildFolderTree(TTreeView* tree, TQCDBurner& recorder) {
  tree->Items()->Clear();
  TTreeNode* root = tree->Items()->AddObject(nullptr, "CDROOT", recorder.RootDir());
  FillFolderNodes(tree, root, recorder.RootDir());
  tree->SetSelected(root);
}

TfrmTree::TfrmTree(TComponent* owner) : TForm(owner) {
  SetCaption("File and Directories Viewer and Extractor (Double Click on a file name to extract)");
  SetPosition(poScreenCenter);
  SetClientWidth(560);
  SetClientHeight(380);
  Msg = Create<TPanel>(this);
  Msg->SetParent(this);
  Msg->SetAlign(alBottom);
  Msg->SetHeight(22);
  Msg->SetBevelOuter(bvLowered);
  Msg->SetAlignment(taLeftJustify);
  Msg->OnClick = [this](TControl*) { MsgClick(); };
  tvDir = Create<TTreeView>(this);
  tvDir->SetParent(this);
  tvDir->SetAlign(alLeft);
  tvDir->SetWidth(121);
  tvDir->SetReadOnly(true);
  tvDir->SetHideSelection(false);
  tvDir->OnChange = [this](TControl*, TTreeNode*) { tvDirClick(); };
  fl = Create<TStringGrid>(this);
  fl->SetParent(this);
  fl->SetAlign(alClient);
  fl->SetColCount(2);
  fl->SetRowCount(2);
  fl->SetColWidths(0, 361);
  fl->SetColWidths(1, 71);
  // The numbers and sizes are padded with spaces in tvDirClick, and line up only in a fixed-pitch
  // font.
  UseFixedPitchFont(fl);
  fl->SetHint("Double click on a file name to extract");
  fl->SetShowHint(true);
  fl->OnDblClick = [this](TControl*) { Extract1Click(); };
}

void TfrmTree::FillDirTree(TTreeNode* node, TDEntry* dir) { FillFolderNodes(tvDir, node, dir); }

// The tree is built anew at each showing. Without a recorder it is left alone, and the direct call
// to tvDirClick still puts the headings into the grid.
void TfrmTree::DoShow() {
  if (recorder_) BuildFolderTree(tvDir, *recorder_);
  tvDirClick();
  TForm::DoShow();
  if (fl->CanFocus()) fl->SetFocus();
}

void TfrmTree::KeyPress(QChar& key) {
  if (key == QChar(27)) {
    // The key is zeroed so that Escape counts as used up, and it is not passed on to
    // TForm::KeyPress.
    key = QChar(0);
    Close();
    return;
  }
  TForm::KeyPress(key);
}

void TfrmTree::tvDirClick() {
  fl->SetCells(0, 0, "File Name");
  fl->SetCells(1, 0, "File Size");
  TTreeNode* node = tvDir->Selected();
  auto* dir = node ? static_cast<TDEntry*>(node->Data()) : nullptr;
  int i = 0;
  for (TFEntry* e = dir ? dir->FirstChild : nullptr; e; e = e->Next) ++i;
  // One row goes to the headings and at least one stays below them: 3 entries give 4 rows, an
  // empty folder gives 2.
  fl->SetRowCount(std::max(i + 1, 2));
  // An empty folder writes nothing into row 1, which would otherwise go on showing the folder
  // listed before.
  fl->ClearRow(1);
  i = 0;
  for (TFEntry* e = dir ? dir->FirstChild : nullptr; e; e = e->Next) {
    ++i;
    fl->SetCells(0, i, QString::number(i).rightJustified(2, ' ') + " " + QString::fromStdString(e->LongName));
    fl->SetCells(1, i,
                 (e->Attr & kAttrDirectory) ? QString(" < DIR > ") : QString::number(e->IsoSize).rightJustified(9, ' '));
    // The entry sits in column 1 of its row, where RowEntry looks for it; the two must keep to the
    // same column.
    fl->SetObjects(1, i, e);
  }
}

TFEntry* TfrmTree::RowEntry(int row) const { return static_cast<TFEntry*>(fl->Objects(1, row)); }

// Callers check `recorder_` first, as it is used here untested. `why` is filled only for Failed;
// after Stopped it stays empty, so callers tell the two apart by the result.
TDriveWaitResult TfrmTree::ExtractWhenReady(TFEntry* e, const QString& target, bool overwrite, QString& why) {
  why.clear();
  TDriveWaitResult read = TDriveWaitResult::Done;
  {
    // A drive still taking its disc in is waited for, in a box of the
    // wait's own with its Abort, as the viewer's reading of the session was.
    const TForm1::TWaitInItsOwnBox shows_its_wait(AppForms().Form1);
    read = recorder_->LookWhenReady([&] { return recorder_->ExtractFile(e, target.toStdString(), overwrite); });
  }
  if (read == TDriveWaitResult::Failed) {
    const QString not_yet = QString::fromStdString(DriveNotReadyYetText(*recorder_));
    // A drive that is not ready yet is the reason given first; the extraction's own problem is
    // named only when there is no such text.
    why = not_yet.isEmpty() ? QString::fromStdString(recorder_->ExtractProblem()) : not_yet;
  }
  return read;
}

// The blank row of an empty folder has no entry to extract, hence the null test. A stopped wait
// ends without a message; only Failed is reported.
void TfrmTree::Extract1Click() {
  TFEntry* e = RowEntry(fl->Row());
  if (!e || !recorder_) return;
  const QString name = QString::fromStdString(e->LongName);
  if (e->Attr & kAttrDirectory) {
    ShowMessage("You can not extract directory, " + name + " is a directory");
    return;
  }
  // The disc's name is offered only in a form the host folder can take.
  QString target = QString::fromStdString(SafeFileName(e->LongName));
  if (!InputQuery("Extract File", "Enter Filename and Path", target) || target.trimmed().isEmpty()) return;
  bool overwrite = false;
  if (QFileInfo(target).isFile()) {
    if (MessageBox("The file " + target + " exists already. Replace it?", "Query", MB_YESNO | MB_ICONQUESTION) !=
        IDYES)
      return;
    overwrite = true;
  }
  QString why;
  if (ExtractWhenReady(e, target, overwrite, why) == TDriveWaitResult::Failed)
    MessageBox("The file " + name + " could not be extracted to " + target + ": " + why, "Information",
               MB_OK | MB_ICONINFORMATION);
}

// Works through the rows of the grid, so it takes the files of the selected folder only:
// subfolders are skipped, not entered.
void TfrmTree::MsgClick() {
  if (!recorder_) return;
  QString folder;
  if (!SelectDirectory("Extract all files of this folder to", "", folder) || folder.isEmpty()) return;
  QStringList failed;
  bool replace_all = false;
  for (int row = 1; row < fl->RowCount(); ++row) {
    TFEntry* e = RowEntry(row);
    if (!e || (e->Attr & kAttrDirectory)) continue;
    Msg->SetCaption("Extracting " + QString::fromStdString(e->LongName));
    const QString target = QDir(folder).filePath(QString::fromStdString(SafeFileName(e->LongName)));
    // Stays false for a name that was free when checked, unless Yes to All was given earlier; that
    // answer holds for the rest of this run only.
    bool overwrite = replace_all;
    if (QFileInfo::exists(target) && !replace_all) {
      const TModalResult answer =
          MessageDlg("The file " + target + " exists already. Replace it?", TMsgDlgType::mtConfirmation,
                     {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo, TMsgDlgBtn::mbYesToAll, TMsgDlgBtn::mbCancel});
      if (answer == mrCancel) return;
      if (answer == mrNo) continue;
      replace_all = answer == mrYesToAll;
      overwrite = true;
    }
    QString why;
    const TDriveWaitResult read = ExtractWhenReady(e, target, overwrite, why);
    // Abort in the wait's box, or the program's end, stops the rest too.
    if (read == TDriveWaitResult::Stopped) {
      failed << QString::fromStdString(e->LongName) + ": the wait for the drive was stopped, and the files after "
                                                      "it were not extracted";
      // The remaining files would need the same drive, so the loop ends with one line standing for
      // them all.
      break;
    }
    if (read == TDriveWaitResult::Failed) failed << QString::fromStdString(e->LongName) + ": " + why;
  }
  if (failed.isEmpty()) return;
  // The box names a few; all of them go to the error output as well.
  SayOnStderr(("Not extracted from the disc:\n" + failed.join('\n')).toStdString());
  // Keeps the box to a readable height: 18 failures show 15 lines and "... and 3 more", while
  // exactly 15 show no such line.
  constexpr int kNamed = 15;
  QString list = failed.mid(0, kNamed).join('\n');
  if (failed.size() > kNamed) list += QString("\n... and %1 more").arg(failed.size() - kNamed);
  MessageBox(QString("%1 file(s) could not be extracted:\n\n").arg(failed.size()) + list, "Information",
             MB_OK | MB_ICONINFORMATION);
}
