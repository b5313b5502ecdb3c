#include "app/Erase.h"

#include <QPointer>
#include <QWindow>

#include "app/AppGlobals.h"
#include "app/Burning.h"
#include "app/DiscCheck.h"
#include "app/DriveWaitInput.h"
#include "app/SkinFrame.h"
#include "app/ToolButtons.h"
#include "app/Audio.h"
#include "app/Unit1.h"
#include "app/start.h"
#include "platform/gui/Dialogs.h"
#include "platform/gui/Timer.h"
#include "recorder/xrCDBC.h"
#include "skin/se_binding_bars.h"
#include "skin/se_binding_buttons.h"
#include "skin/se_binding_lists.h"

namespace {

TSeSkinLabel* MakeLabel(TWinControl* parent, int left, int top, const QString& caption) {
  return PlaceSkinned<TSeSkinLabel>(parent, left, top, 10, 16, caption);
}

QPointer<TEraseForm>& Instance() {
  static QPointer<TEraseForm> form;
  return form;
}

}  // namespace

TEraseForm::TEraseForm(TComponent* owner) : TForm(owner) {
  SetCaption("Erase Disc");
  SetBorderStyle(bsSingle);
  SetBorderIcons(biSystemMenu);
  SetPosition(poScreenCenter);
  // The frame first: the client size set below is kept inside it.
  SeSkinForm1 = AddSkinFrame(this, kbiClose);
  // Wide enough for the drive box to show a whole drive id.
  SetClientWidth(160 + kDriveComboWidth + 16);
  SetClientHeight(300);
  Label1 = MakeLabel(this, 16, 16, "Select the drive");
  cbDrives = PlaceSkinned<TSeSkinComboBox>(this, 160, 12, kDriveComboWidth, 22);
  Label8 = MakeLabel(this, 16, 48, "Select the erase speed");
  cmbSpeed = PlaceSkinned<TSeSkinComboBox>(this, 160, 44, kDriveComboWidth, 22);
  Label2 = MakeLabel(this, 16, 80, "Select the erase method");
  cmbMethod = PlaceSkinned<TSeSkinComboBox>(this, 160, 76, kDriveComboWidth, 22);
  for (TSeSkinComboBox* list : {cbDrives, cmbSpeed, cmbMethod}) list->SetComboStyle(kcsDropDownList);
  cbDrives->OnChange = [this](TControl*) { cbDrivesChange(); };
  cmbMethod->Items()->Add("Quick erase rewritable disc");
  cmbMethod->Items()->Add("Full erase rewritable disc");
  cmbMethod->SetItemIndex(0);
  cmbMethod->OnChange = [this](TControl*) { cmbMethodChange(); };
  labQuick1 = MakeLabel(this, 16, 112, "The disc appear to be empty but data is not physically");
  labQuick2 = MakeLabel(this, 16, 128, "erased. Use this option with caution if the disc contains");
  labQuick3 = MakeLabel(this, 16, 144, "confidential data.");
  labFull1 = MakeLabel(this, 16, 112, "Select this option will physically erase all data in the ");
  labFull2 = MakeLabel(this, 16, 128, "disc. Note: Physicall erasing will take more time.");
  labWait = PlaceSkinned<TSeSkinLabel>(this, 16, 112, 430, 50);
  labWait->SetAutoSize(false);
  labWait->SetWordWrap(true);
  labWait->Hide();
  Label9 = MakeLabel(this, 16, 178, "Progress");
  pbprogress = PlaceSkinned<TSeSkinProgressBar>(this, 80, 178, kDriveComboWidth + 26, 16);
  labProgress = PlaceSkinned<TSeSkinLabel>(this, 116 + kDriveComboWidth, 178, 44, 16);
  labProgress->SetAutoSize(false);
  MakeLabel(this, 16, 206, "Elapse Time:");
  LabElapse = PlaceSkinned<TSeSkinLabel>(this, 100, 206, 80, 16);
  MakeLabel(this, 210, 206, "Remain Time:");
  LabRemain = PlaceSkinned<TSeSkinLabel>(this, 300, 206, 80, 16);
  for (TSeSkinLabel* l : {LabElapse, LabRemain}) l->SetAutoSize(false);
  btnErase = PlaceSkinned<TSeSkinButton>(this, 157, 256, 84, 28, "&Erase");
  btnAbort = PlaceSkinned<TSeSkinButton>(this, 157, 256, 84, 28, "&Abort");
  btnCancel = PlaceSkinned<TSeSkinButton>(this, 253, 256, 84, 28, "&Cancel");
  btnAbort->Hide();
  TakesInputWhileWorkWaits(btnAbort);
  btnErase->OnClick = [this](TControl*) { btnEraseClick(); };
  btnAbort->OnClick = [this](TControl*) { btnAbortClick(); };
  btnCancel->OnClick = [this](TControl*) { Close(); };
  cmbMethodChange();
}

TEraseForm::~TEraseForm() {
  if (TForm1* main = AppForms().Form1; main && main->EraseView == this) main->EraseView = nullptr;
}

void TEraseForm::cmbMethodChange() {
  labWait->Hide();
  const bool quick = cmbMethod->ItemIndex() == 0;
  for (TSeSkinLabel* l : {labQuick1, labQuick2, labQuick3}) l->SetVisible(quick);
  for (TSeSkinLabel* l : {labFull1, labFull2}) l->SetVisible(!quick);
}

void TEraseForm::cbDrivesChange() {
  TForm1* main = AppForms().Form1;
  if (!main) return;
  TQCDBurner& r = main->qcdb();
  const std::string id = cbDrives->Text().toStdString();
  if (!id.empty() && r.SelectedDeviceId != id) r.SetDeviceID(id);
  FillSpeedList(r, cmbSpeed);
}

void TEraseForm::ResetProgress() {
  pbprogress->SetMax(100);
  pbprogress->SetPosition(0);
  labProgress->SetCaption("0%");
  LabElapse->SetCaption("");
  LabRemain->SetCaption("");
}

void TEraseForm::SetMainWindowsEnabled(bool enabled) {
  // Every window that can send a drive command waits while this one is
  // open, below it: one shown meanwhile (the start page, as the data window
  // closes) must not hide it.
  const std::vector<TCustomForm*> windows{AppForms().Form1, AppForms().AudioForm, AppForms().StartForm};
  if (!enabled) {
    BlockWhileShown(windows);
    return;
  }
  for (TCustomForm* window : windows)
    if (window) window->SetEnabled(true);
}

void TEraseForm::DoShow() {
  TForm1* main = AppForms().Form1;
  if (main) {
    main->EraseView = this;
    cbDrives->Items()->Assign(main->cbDrives->Items()->ToQStringList());
    ShowChosenDrive(cbDrives, OpeningDrive);  // its change fills the speeds
  }
  ShowIdle();
  cmbMethod->SetItemIndex(0);
  cmbMethodChange();
  ResetProgress();
  SetMainWindowsEnabled(false);
  TForm::DoShow();
}

void TEraseForm::ShowDriveWait(const QString& text) {
  if (!watching_) return;
  if (text.isEmpty()) {
    HideDriveWait();
    return;
  }
  for (TSeSkinLabel* l : {labQuick1, labQuick2, labQuick3, labFull1, labFull2}) l->Hide();
  labWait->SetCaption(text);
  labWait->Show();
}

void TEraseForm::HideDriveWait() {
  if (labWait->Visible()) cmbMethodChange();
}

void TEraseForm::ShowIdle() {
  HideDriveWait();
  for (TSeSkinComboBox* list : {cbDrives, cmbMethod, cmbSpeed}) list->SetEnabled(true);
  btnAbort->Hide();
  btnErase->Show();
  btnCancel->SetCaption("&Cancel");
  btnCancel->SetEnabled(true);
}

void TEraseForm::btnEraseClick() {
  TForm1* main = AppForms().Form1;
  if (!main) return;
  // The drive chosen here is the recorder's from now on, also while the
  // user is asked whether to erase.
  const TForm1::TWorkScope starting(main, TRunningWork::Erase);
  TQCDBurner& r = main->qcdb();
  // A drive still blanking from an earlier erase is named before any look
  // at the chosen one (which may be that very drive, not ready meanwhile).
  if (main->RefuseEraseWhileErasing(cbDrives->Text())) return;
  if (!cbDrives->Text().isEmpty()) r.SetDeviceID(cbDrives->Text().toStdString());
  const QString problem =
      DiscProblem(r, QString("Drive %1: is not ready. Please insert a rewritable disc into it first.")
                         .arg(QChar(r.GetDriveLetter())));
  if (!problem.isEmpty()) {
    MessageBox(problem, "Informaiton", MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  main->TickCount = 0;
  main->RemainSeconds = 0;
  for (TSeSkinComboBox* list : {cbDrives, cmbMethod, cmbSpeed}) list->SetEnabled(false);
  btnErase->Hide();
  btnCancel->SetEnabled(false);
  btnAbort->Show();
  main->EraseView = this;
  watching_ = true;
  if (cmbMethod->ItemIndex() == 0)
    main->QuickErase(cbDrives->Text(), cmbSpeed->Text());
  else
    main->CompleteErase(cbDrives->Text(), cmbSpeed->Text());
}

void TEraseForm::btnAbortClick() {
  TForm1* main = AppForms().Form1;
  // Before its command the erase is only a wait for the drive: stopped
  // there, nothing is erased (the start says so as it ends).
  if (main && main->WaitingForDrive()) {
    main->AbortWork();
    return;
  }
  // The erase itself runs on to its end; the window can be closed meanwhile.
  if (main) main->qcdb().Abort();
  // The drive named is the one blanking, whatever the list shows by now.
  MessageBox(QString("A drive cannot stop an erase once it has begun: drive %1 goes on until the disc is "
                     "erased, and stays busy until then. You can close this window meanwhile; the program "
                     "tells you when the erase has ended.")
                 .arg(main ? main->ErasingDriveLetter() : DriveLetterText(cbDrives->Text())),
             "Information", MB_OK | MB_ICONINFORMATION);
  btnCancel->SetEnabled(true);
}

void TEraseForm::ShowEraseProgress(int percent, const QString& elapsed, const QString& remaining) {
  // An erase started before the window was closed and opened again is not
  // this opening's: its figures would look like those of the drive shown.
  if (!watching_) return;
  HideDriveWait();
  pbprogress->SetMax(100);
  pbprogress->SetPosition(percent);
  labProgress->SetCaption(QString::number(percent) + "%");
  LabElapse->SetCaption(elapsed);
  LabRemain->SetCaption(remaining);
}

void TEraseForm::EraseDone(bool with_error) {
  if (!watching_) return;
  watching_ = false;
  HideDriveWait();
  btnAbort->Hide();
  if (!with_error) btnCancel->SetCaption("&Finish");
  btnCancel->SetEnabled(true);
}

void TEraseForm::EraseDeclined() {
  watching_ = false;
  ShowIdle();
}

bool TEraseForm::CloseQuery() { return btnCancel->Enabled() && TForm::CloseQuery(); }

void TEraseForm::DoClose(TCloseAction& action) {
  watching_ = false;
  ResetProgress();
  SetMainWindowsEnabled(true);
  TForm::DoClose(action);
}

TEraseForm* EraseForm() {
  QPointer<TEraseForm>& form = Instance();
  if (!form) form = Create<TEraseForm>(AppForms().Form1);
  return form;
}

bool EraseWindowOpenNotStarted() {
  const TEraseForm* form = Instance();
  return form && form->isVisible() && form->btnErase->Visible();
}

void OpenEraseWindow(const QString& drive_id, TCustomForm* opener) {
  TEraseForm* form = EraseForm();
  form->OpeningDrive = drive_id;
  // The window it was opened from is disabled meanwhile; as its transient
  // the erase window stays above it, also when a click on that window makes
  // a window manager raise it. Only the window system hears of the tie (a
  // parent widget would hand its disabled state down), and it ties dialogs
  // alone: the skinned frame leaves an ordinary window, so the type is set
  // here, before the tie.
  if (opener && opener != form) {
    form->setWindowFlags((form->windowFlags() & ~Qt::WindowType_Mask) | Qt::Dialog);
    form->winId();
    opener->winId();
    form->windowHandle()->setTransientParent(opener->windowHandle());
  }
  // Shown again, it comes up over the windows opened since it was made.
  form->ShowInFront();
}

void ConnectEraseWindow() {
  if (TForm1* main = AppForms().Form1)
    main->btnErase->OnClick = [main](TControl*) { OpenEraseWindow(main->cbDrives->Text(), main); };
  if (TStartForm* start = AppForms().StartForm)
    start->OpenEraser = [start] {
      TForm1* main = AppForms().Form1;
      if (main) main->Hide();
      OpenEraseWindow(main ? main->cbDrives->Text() : QString(), start);
    };
}
