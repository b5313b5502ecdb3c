#include "app/Sessions.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include "app/AppGlobals.h"
#include "app/DiscCheck.h"
#include "app/FormPlacing.h"
#include "app/SessionTree.h"
#include "app/Unit1.h"
#include "app/Unit2.h"
#include "platform/core/Formats.h"
#include "platform/gui/Buttons.h"
#include "platform/gui/Dialogs.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/gui/StdCtrls.h"
#include "recorder/xrCDBC.h"
#include "recorder/xrDriveWait.h"

namespace {

QString Pad(int value, int width) { return QString::number(value).rightJustified(width, '0'); }

QString MsfText(const std::uint8_t* descriptor_address) {
  return Pad(descriptor_address[1], 3) + ":" + Pad(descriptor_address[2], 2) + ":" + Pad(descriptor_address[3], 2);
}

}  // namespace

QString SessionSizeText(std::uint32_t blocks) {
  return QString::number(static_cast<long long>(std::nearbyint(blocks / 512.0))).rightJustified(4, ' ') + " MB";
}

TfrmSessions::TfrmSessions(TComponent* owner) : TForm(owner) {
  SetCaption("Disc & Sessions Information");
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetClientWidth(360);
  SetClientHeight(300);
  auto place = [](TWinControl* parent, auto* control, int left, int top, int width, int height) {
    control->SetParent(parent);
    control->SetBounds(left, top, width, height);
    return control;
  };
  Panel1 = place(this, Create<TPanel>(this), 6, 6, 348, 72);
  Panel1->SetBevelOuter(bvLowered);
  const char* captions[] = {"Medium  :", "Disc Size  :", "Used Space  :"};
  TLabel** values[] = {&lMedium, &lDiscSize, &lUsedSpace};
  for (int i = 0; i < 3; ++i) {
    auto* caption = place(Panel1, Create<TLabel>(this), 10, 8 + i * 20, 90, 16);
    caption->SetCaption(captions[i]);
    *values[i] = place(Panel1, Create<TLabel>(this), 104, 8 + i * 20, 236, 16);
    (*values[i])->SetAutoSize(false);
  }
  Panel2 = place(this, Create<TPanel>(this), 6, 84, 348, 26);
  Panel2->SetBevelOuter(bvRaised);
  Panel2->SetAlignment(taLeftJustify);
  Panel2->SetCaption(" Number     Start     Size");
  UseFixedPitchFont(Panel2);
  SpeedButton1 = place(Panel2, Create<TSpeedButton>(this), 262, 2, 82, 22);
  SpeedButton1->SetCaption("Show Files");
  SpeedButton1->OnClick = [this](TControl*) { SpeedButton1Click(); };
  lb = place(this, Create<TListBox>(this), 6, 112, 348, 182);
  UseFixedPitchFont(lb);
  lb->OnClick = [this](TControl*) { SpeedButton1Click(); };
  lb->OnDblClick = [this](TControl*) { Button1Click(); };
  // Enter closes the window from anywhere.
  Button1 = place(this, Create<TButton>(this), -200, -200, 75, 25);
  Button1->SetCaption("OK");
  Button1->SetDefault(true);
  Button1->OnClick = [this](TControl*) { Button1Click(); };
}

void TfrmSessions::KeyPress(QChar& key) {
  if (key == QChar(27)) {
    Button1Click();
    key = QChar(0);
    return;
  }
  TForm::KeyPress(key);
}

void TfrmSessions::Button1Click() {
  SetModalResult(mrOk);
  Close();
}

namespace {

// What the window shows of the disc in a drive.
struct TDiscShown {
  // No disc to show: the one line that says why.
  QString problem;
  // Each line with its session's number (0: the Free line).
  std::vector<std::pair<QString, int>> lines;
  QString medium, size, used;
};

TDiscShown DescribeDisc(TQCDBurner& r) {
  TDiscShown shown;
  TDisc disc;
  r.GetDiscInfo(disc);
  if (!disc.Present) {
    const QString problem = DiscProblem(r);
    shown.problem = problem.isEmpty() ? QString("Error getting session information") : problem;
    return shown;
  }
  std::array<std::uint8_t, 248> toc{};
  for (int s = disc.FirstSession; s <= disc.LastSession; ++s) {
    toc.fill(0);
    std::uint32_t start = 0;
    QString start_text;
    if (r.ReadTOC(0, toc.data(), 248, static_cast<std::uint8_t>(s), true)) {
      start = MSFToFrames(0, toc[9], toc[10], toc[11]);
      start_text = MsfText(&toc[8]);
    }
    if (start == 0) continue;
    const std::uint32_t first_block = start - 150;
    std::uint32_t track_size = 0;
    if (r.ReadTrackInformation(static_cast<std::uint32_t>(s))) track_size = r.TrackInfo.TrackSize;
    std::array<std::uint8_t, 2048> pvd{};
    QString size = "???? MB";
    if (r.Read10(first_block + 16, 1, pvd.data(), 2048)) {
      const std::uint32_t volume = pvd[80] | pvd[81] << 8 | pvd[82] << 16 | std::uint32_t{pvd[83]} << 24;
      if (volume != 0) size = SessionSizeText(track_size != 0 ? track_size : volume);
    }
    // The line keeps its session's number: lines of unreadable sessions are
    // left out, so a line's position is not its session.
    shown.lines.emplace_back("  " + Pad(s, 3) + "      " + start_text + "  " + size, s);
  }
  toc.fill(0);
  QString lead_out = "00:00:00";
  std::uint32_t recorded_end = 0;
  if (r.ReadTOC(0, toc.data(), 248, 0xAA, true)) {
    lead_out = MsfText(&toc[8]);
    recorded_end = std::max<std::uint32_t>(MSFToFrames(0, toc[9], toc[10], toc[11]), 150) - 150;
  }
  shown.lines.emplace_back(" Free      " + lead_out + "  " + SessionSizeText(r.GetFreeBlocks()), 0);

  r.GetDiscInfo(disc);
  const TDiscType type = r.GetDiscType();
  shown.medium = QString::fromStdString(DiscTypeName(type));
  const std::uint32_t capacity = r.GetDiscCapacity();
  // The space the sessions take: up to the last session's lead-out on discs
  // written in sessions and on pressed ones (not the next writable address,
  // which counts the next session's lead-in too). The one track of an
  // overwritable disc spans all of it: there the volume ends where its
  // last volume descriptor says, as the next burn finds it.
  const std::uint32_t used = IsOverwritable(type) ? r.FindLastVolumeDescriptor() : recorded_end;
  shown.size = QString::fromStdString(FormatFloat("0.00", capacity / 512.0)) + " MB";
  shown.used = QString::fromStdString(FormatFloat("0.00", used / 512.0)) + " MB";
  return shown;
}

// The words for a drive that did not describe its disc in the wait: not
// ready yet; none when Abort or the program's end stopped the wait.
void SayNotDescribed(TQCDBurner& r, TDriveWaitResult read) {
  if (read == TDriveWaitResult::Failed)
    MessageBox(QString::fromStdString(DriveNotReadyYetText(r)), "Information", MB_OK | MB_ICONINFORMATION);
}

}  // namespace

TDriveWaitResult TfrmSessions::Fill(TQCDBurner& r) {
  recorder_ = &r;
  lb->Items()->Clear();
  // Nothing is shown of a disc that its drive has not described: the
  // window waits while the drive answers that it is becoming ready.
  TDiscShown shown;
  const TForm1::TWaitInItsOwnBox shows_its_wait(AppForms().Form1);
  const TDriveWaitResult read = r.LookWhenReady([&] {
    shown = DescribeDisc(r);
    return true;
  });
  if (read != TDriveWaitResult::Done) return read;
  if (!shown.problem.isEmpty()) {
    lb->Items()->Add("     " + shown.problem);
    return read;
  }
  for (const auto& [line, session] : shown.lines)
    lb->Items()->AddObject(line, reinterpret_cast<void*>(static_cast<std::intptr_t>(session)));
  lMedium->SetCaption(shown.medium);
  lDiscSize->SetCaption(shown.size);
  lUsedSpace->SetCaption(shown.used);
  return read;
}

void TfrmSessions::SpeedButton1Click() {
  const int index = lb->ItemIndex();
  if (index < 0) {
    ShowMessage("Select session from list");
    return;
  }
  if (lb->Items()->Count() < 2 || index == lb->Items()->Count() - 1 || !recorder_) return;
  // A click that comes while a read waits for the drive would read into
  // the compilation that read is filling.
  if (const TForm1* main = AppForms().Form1; main && main->WaitingForDrive()) return;
  // Nor is a session read into the compilation a running work (a backup's
  // burn that fell due meanwhile) is writing from.
  if (const TForm1* main = AppForms().Form1) {
    if (const TRunningWork work = main->RunningWork(); work != TRunningWork::None) {
      MessageBox(
          QString("The files of the session cannot be shown now: %1 is running, and its files are read "
                  "from the same place the session would be read into. Please try again once it has "
                  "ended.")
              .arg(QString::fromStdString(RunningWorkText(work))),
          "Information", MB_OK | MB_ICONINFORMATION);
      return;
    }
  }
  const int session = static_cast<int>(reinterpret_cast<std::intptr_t>(lb->Items()->Objects(index)));
  // The viewer reads the files of the session from the disc through the
  // recorder's compilation until it closes.
  const TForm1::TWorkScope importing(AppForms().Form1, TRunningWork::SessionImport);
  // A drive still becoming ready reads no session: the viewer waits for
  // it, and shows no session it has not read. Of a session that read, it
  // shows what is sound and says in a box what it passed over (a damaged
  // record, a file in pieces): nothing is written from it.
  TDriveWaitResult read = TDriveWaitResult::Done;
  {
    const TForm1::TWaitInItsOwnBox shows_its_wait(AppForms().Form1);
    // A long read (very many folders, or a hostile disc) has its box with
    // Abort.
    const TSessionReadBox reading(*recorder_, AppForms().Form1 ? AppForms().Form1->AddingBoxAfterMs : 300);
    recorder_->InitCompilation(65535, 8191);
    recorder_->ImportWhole = false;
    read = recorder_->ImportSessionWhenReady(session, recorder_->RootDir());
    recorder_->ImportWhole = true;
  }
  if (read != TDriveWaitResult::Done || recorder_->ImportedSession() != session) {
    const bool unread = read == TDriveWaitResult::Failed && !recorder_->ImportProblem().empty() &&
                        DriveNotReadyYetText(*recorder_).empty();
    const QString problem = QString::fromStdString(recorder_->ImportProblem());
    recorder_->InitCompilation(65535, 8191);
    // A session shown in part would hide the files of what did not read.
    if (unread)
      MessageBox(QString("The files of session %1 could not be shown: %2.").arg(session).arg(problem),
                 "Information", MB_OK | MB_ICONINFORMATION);
    else if (read == TDriveWaitResult::Done)
      MessageBox(QString("Session %1 holds no files this program can read.").arg(session), "Information",
                 MB_OK | MB_ICONINFORMATION);
    else
      SayNotDescribed(*recorder_, read);
    return;
  }
  if (const auto& skipped = recorder_->ImportSkipped(); !skipped.empty()) {
    constexpr int kNamed = 15;
    QStringList lines;
    for (std::size_t i = 0; i < skipped.size() && i < kNamed; ++i)
      lines << QString::fromStdString(skipped[i]);
    if (skipped.size() > kNamed) lines << QString("... and %1 more").arg(skipped.size() - kNamed);
    MessageBox(
        QString("Session %1 did not read whole: the viewer shows what did. Passed over:\n\n").arg(session) +
            lines.join('\n'),
        "Information", MB_OK | MB_ICONEXCLAMATION);
  }
  auto* viewer = Create<TfrmTree>(this);
  viewer->SetRecorder(recorder_);
  if (ShowViewer)
    ShowViewer(viewer);
  else
    viewer->ShowModal();
  delete viewer;
}

namespace {

// Selects the drive a window names for the recorder; true when there is one.
bool SelectDrive(TQCDBurner& r, const QString& drive_id) {
  const std::string id = drive_id.toStdString();
  if (id.empty()) return false;
  if (r.SelectedDeviceId != id) r.SetDeviceID(id);
  return r.SelectedDeviceId == id;
}

}  // namespace

void ShowDriveInformation(const QString& drive_id) {
  TForm1* main = AppForms().Form1;
  if (!main || !SelectDrive(main->qcdb(), drive_id)) return;
  std::unique_ptr<TForm2> caps(Create<TForm2>(main));
  caps->ShowDrive(main->qcdb());
  caps->ShowModal();
}

void ShowDiscInformation(const QString& drive_id) {
  TForm1* main = AppForms().Form1;
  if (!main || !SelectDrive(main->qcdb(), drive_id)) return;
  if (!ConfirmDiscReady(main->qcdb())) return;
  std::unique_ptr<TfrmSessions> sessions(Create<TfrmSessions>(main));
  TDriveWaitResult read = TDriveWaitResult::Done;
  {
    const TForm1::TWorkScope reading(main, TRunningWork::DiscRead);
    read = sessions->Fill(main->qcdb());
  }
  if (read != TDriveWaitResult::Done) {
    SayNotDescribed(main->qcdb(), read);
    return;
  }
  sessions->ShowModal();
}

void ConnectInformationDialogs() {
  TForm1* main = AppForms().Form1;
  if (!main) return;
  main->bCaps->OnClick = [main](TControl*) { ShowDriveInformation(main->cbDrives->Text()); };
  main->bDisc->OnClick = [main](TControl*) { ShowDiscInformation(main->cbDrives->Text()); };
}
