#include "app/Burning.h"

#include <QDate>
#include <QDir>
#include <QRegularExpression>
#include <QFile>
#include <QFileInfo>
#include <QTime>
#include <algorithm>
#include <cmath>
#include <utility>

#include "app/AppGlobals.h"
#include "app/DiscCheck.h"
#include "app/DriveWaitInput.h"
#include "app/LogFiles.h"
#include "app/SkinFrame.h"
#include "app/Option.h"
#include "app/Unit1.h"
#include "app/schedule.h"
#include "app/start.h"
#include "platform/core/Clock.h"
#include "platform/core/Formats.h"
#include "platform/gui/Application.h"
#include "platform/gui/Bitmap.h"
#include "platform/gui/Buttons.h"
#include "platform/gui/ComCtrls.h"
#include "platform/gui/Dialogs.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/gui/StdCtrls.h"
#include "platform/gui/Timer.h"
#include "recorder/xrCDBC.h"
#include "shell/IconCtls.h"
#include "skin/se_binding_bars.h"
#include "skin/se_binding_buttons.h"
#include "skin/se_binding_edits.h"
#include "skin/se_binding_lists.h"
#include "skin/se_binding_views.h"

namespace {

TSeSkinLabel* MakeLabel(TWinControl* parent, int left, int top, const QString& caption) {
  return PlaceSkinned<TSeSkinLabel>(parent, left, top, 10, 16, caption);
}

// A file name edit whose button opens a file dialog.
TSeSkinEditButton* MakeFileEdit(TWinControl* parent, int left, int top, int width) {
  auto* edit = PlaceSkinned<TSeSkinEditButton>(parent, left, top, width, 22);
  edit->SetGlyphKind(gkEllipsis);
  return edit;
}

TSeSkinComboBox* MakeDropDownList(TWinControl* parent, int left, int top, int width) {
  auto* list = PlaceSkinned<TSeSkinComboBox>(parent, left, top, width, 22);
  list->SetComboStyle(kcsDropDownList);
  return list;
}

TForm1* Main() { return AppForms().Form1; }

}  // namespace

void FillSpeedList(TSCSIDevice& drive, TSeCustomComboBox* list) {
  const TDiscType type = drive.GetDiscType();
  const bool cd = type < 4;
  // A pressed disc takes no writing and its drive reports no write speed
  // for it (which the drive object would read as DVD single speed): Max is
  // all there is to offer.
  const bool pressed = type == dtCDROM || type == dtDVDROM;
  const double divisor = cd ? 176.4 : 1385.0;
  const int step = cd ? 176 : 700;
  const std::string factor_format = cd ? "0X " : "0.0X ";
  const int remembered = list->ItemIndex();
  list->Items()->Clear();
  list->Items()->Add("Max");
  for (int s = pressed ? 0 : drive.GetMaxWriteSpeed(); s > 0; s -= step) {
    drive.SetWriteSpeed(static_cast<std::uint16_t>(s));
    const int current = drive.GetCurrentWriteSpeed();
    const QString text = QString::fromStdString(FormatFloat(factor_format, current / divisor) +
                                                FormatFloat("(#,##0 KB/s)", current));
    bool listed = false;
    for (int i = 0; i < list->Items()->Count(); ++i) listed = listed || list->Items()->Strings(i) == text;
    if (!listed) list->Items()->Add(text);
  }
  list->SetItemIndex(remembered >= 0 && remembered < list->Items()->Count() ? remembered : 0);
}

void ShowChosenDrive(TSeCustomComboBox* list, const QString& drive_id) {
  list->SetItemIndex(std::max(list->Items()->IndexOf(drive_id), 0));
}

TBurningForm::TBurningForm(TComponent* owner) : TForm(owner) {
  SetCaption("Burn data disc");
  SetBorderStyle(bsSingle);
  SetBorderIcons(biSystemMenu | biMinimize);
  SetPosition(poScreenCenter);
  SeSkinForm1 = AddSkinFrame(this, kbiClose | kbiMinimize);
  BuildLayout();
}

TBurningForm::~TBurningForm() {
  if (Main() && Main()->BurnView == this) Main()->BurnView = nullptr;
}

void TBurningForm::BuildLayout() {
  SetClientWidth(560);
  SetClientHeight(470);
  BuildPreference();
  BuildOption();
  BuildCopy();
  BuildBurnISO();
  BuildProgress();
  btnCancel = PlaceSkinned<TSeSkinButton>(this, 470, 436, 80, 25, "&Cancel");
  btnCancel->OnClick = [this](TControl*) { Close(); };
  labNote1 = MakeLabel(this, 10, 396,
                       "Note for CD-RW (DVD+/- RW): Please make sure the CD-RW (DVD+/-RW) disc is not Closed (You can "
                       "change this setting in Options.) ");
  labNote2 = MakeLabel(this, 10, 426,
                       "If the rewritable disc is closed, please erase (Quick Erase or Full Erase) the CD-RW (DVD+/-RW) "
                       "disc before the burning.");
  for (TSeSkinLabel* note : {labNote1, labNote2}) {
    note->SetAutoSize(false);
    note->SetWordWrap(true);
    note->SetBounds(note->Left(), note->Top(), 450, 28);
  }

  SaveDialog1 = CreateLogSaveDialog(this);
  SaveDialog2 = Create<TSaveDialog>(this);
  SaveDialog2->Filter = ".ISO File (*.iso)|*.iso";
  SaveDialog2->DefaultExt = "iso";
  OpenDialog1 = Create<TOpenPictureDialog>(this);
  OpenDialog1->Filter = "*.ico ; *.bmp|*.ico;*.bmp";
  OpenDialog2 = Create<TOpenDialog>(this);
  OpenDialog2->Filter = "EXE Files (*.exe)|*.exe|All Files (*.*)|*.*";
  OpenDialog3 = Create<TOpenDialog>(this);
  OpenDialog3->Filter = ".ISO File (*.iso)|*.iso";
  PrintDialog1 = Create<TPrintDialog>(this);
  PrinterSetupDialog1 = Create<TPrinterSetupDialog>(this);
}

void TBurningForm::BuildPreference() {
  gpbPreference = PlaceSkinned<TSeSkinGroupBox>(this, 8, 6, 544, 240, "Preference");
  TSeSkinGroupBox* g = gpbPreference;
  LabLabel = MakeLabel(g, 12, 24, "Volume Label of Disc");
  edtLabel = PlaceSkinned<TSeSkinEdit>(g, 150, 20, 240, 22);
  labISO = MakeLabel(g, 12, 24, ".ISO File Name:");
  edtISO = MakeFileEdit(g, 110, 20, 280);
  edtISO->OnButtonClick = [this](TControl*) {
    if (SaveDialog2->Execute()) edtISO->SetText(SaveDialog2->FileName);
  };
  chkQuick = PlaceSkinned<TSeSkinCheckBox>(g, 400, 22, 130, 19, "Quick save .ISO");
  chkQuick->OnClick = [this](TControl*) {
    ProgramOptions().QuickSaveISO = chkQuick->Checked();
    if (TOptionForm* o = AppForms().OptionForm) o->cQuickSaveISO->SetChecked(chkQuick->Checked());
  };

  GroupBox3 = PlaceSkinned<TSeSkinGroupBox>(g, 12, 50, 520, 108, "Disk Icon");
  sbxIcon = PlaceSkinned<TSeSkinScrollBox>(GroupBox3, 10, 24, 48, 48);
  imgIcon = Place<TImage>(sbxIcon, 6, 6, 32, 32);
  imgIcon->SetCenter(true);
  rdbBlank = PlaceSkinned<TSeSkinRadioButton>(GroupBox3, 70, 20, 180, 19, "Blank (Default)");
  rdbCustom = PlaceSkinned<TSeSkinRadioButton>(GroupBox3, 70, 46, 112, 19, "Custom Icon");
  rdbAutoIcon = PlaceSkinned<TSeSkinRadioButton>(GroupBox3, 70, 76, 260, 19, "Icon of Auto Run Execute File");
  edtIcon = MakeFileEdit(GroupBox3, 190, 44, 318);
  rdbBlank->SetChecked(true);
  edtIcon->SetEnabled(false);
  rdbBlank->OnClick = [this](TControl*) {
    edtIcon->SetEnabled(false);
    imgIcon->Picture()->SetGraphic(nullptr);
  };
  rdbCustom->OnClick = [this](TControl*) {
    edtIcon->SetEnabled(true);
    if (QFileInfo(edtIcon->Text()).isFile())
      LoadIconPicture(edtIcon->Text());
    else
      imgIcon->Picture()->SetGraphic(nullptr);
  };
  rdbAutoIcon->OnClick = [this](TControl*) {
    edtIcon->SetEnabled(false);
    if (chkAutoRun->Checked()) {
      ShowProgramIcon();
      return;
    }
    MessageBox("Please enter Auto-Run Execute File first.", "Information", MB_OK | MB_ICONINFORMATION);
    rdbBlank->SetChecked(true);
  };
  edtIcon->OnButtonClick = [this](TControl*) {
    if (!OpenDialog1->Execute()) return;
    edtIcon->SetText(OpenDialog1->FileName);
  };
  edtIcon->OnChange = [this](TControl*) {
    if (rdbCustom->Checked() && QFileInfo(edtIcon->Text()).isFile()) LoadIconPicture(edtIcon->Text());
  };

  gpbAutoRun = PlaceSkinned<TSeSkinGroupBox>(g, 12, 164, 520, 68, "Auto Run Execute File");
  chkAutoRun = PlaceSkinned<TSeSkinCheckBox>(gpbAutoRun, 10, 20, 240, 19, "Use Auto-Run Execute File");
  edtAutoRun = MakeFileEdit(gpbAutoRun, 10, 40, 498);
  edtAutoRun->SetEnabled(false);
  chkAutoRun->OnClick = [this](TControl*) { edtAutoRun->SetEnabled(chkAutoRun->Checked()); };
  edtAutoRun->OnButtonClick = [this](TControl*) {
    if (OpenDialog2->Execute()) edtAutoRun->SetText(OpenDialog2->FileName);
  };
  edtAutoRun->OnChange = [this](TControl*) {
    if (rdbAutoIcon->Checked()) ShowProgramIcon();
  };
  iconlist1 = Place<TwpnIconListBox>(this, 0, 0, 40, 40);
  iconlist1->Hide();
}

void TBurningForm::BuildOption() {
  gpbOption = PlaceSkinned<TSeSkinGroupBox>(this, 8, 250, 544, 140, "");
  TSeSkinGroupBox* g = gpbOption;
  Label6 = MakeLabel(g, 12, 22, "Burning Speed:");
  cbspeed = MakeDropDownList(g, 110, 18, 200);
  cCloseDisc = PlaceSkinned<TSeSkinCheckBox>(g, 12, 50, 200, 19, "Close disk (Finialize)");
  cTestWrite = PlaceSkinned<TSeSkinCheckBox>(g, 12, 74, 200, 19, "Test write");
  cEject = PlaceSkinned<TSeSkinCheckBox>(g, 12, 98, 220, 19, "Eject the disc after done");
  cBootable = PlaceSkinned<TSeSkinCheckBox>(g, 250, 50, 150, 19, "Bootable");
  cShowFiles = PlaceSkinned<TSeSkinCheckBox>(g, 250, 74, 200, 19, "Show files before buring");
  cCloseDisc->SetChecked(true);
  cEject->SetChecked(true);
  btnAdvance = PlaceSkinned<TSeSkinButton>(g, 440, 60, 90, 25, "&Advance");
  btnStartBurn = PlaceSkinned<TSeSkinButton>(g, 440, 96, 90, 30, "&Start");
  TOptionForm* (*options)() = [] { return AppForms().OptionForm; };
  cCloseDisc->OnClick = [this, options](TControl*) {
    if (Main()) Main()->qcdb().SetFinalizeDisc(cCloseDisc->Checked());
    if (options() && !taking_options_) options()->cCloseDisc->SetChecked(cCloseDisc->Checked());
  };
  cTestWrite->OnClick = [this, options](TControl*) {
    if (Main()) Main()->qcdb().SetTestWrite(cTestWrite->Checked());
    if (options() && !taking_options_) options()->cTestWrite->SetChecked(cTestWrite->Checked());
  };
  cBootable->OnClick = [this, options](TControl*) {
    if (Main()) {
      Main()->qcdb().Bootable = cBootable->Checked();
      if (options()) Main()->qcdb().BootImage = options()->labBootImage->Caption().toStdString();
    }
    if (options() && !taking_options_) options()->cBootable->SetChecked(cBootable->Checked());
  };
  cShowFiles->OnClick = [this, options](TControl*) {
    // The program's value is the one the options' OK applied; a box set
    // from the options does not change it.
    if (taking_options_) return;
    ProgramOptions().ShowFiles = cShowFiles->Checked();
    if (options()) options()->cShowFiles->SetChecked(cShowFiles->Checked());
  };
  cEject->OnClick = [this, options](TControl*) {
    if (options() && !taking_options_) options()->chkEjectDone->SetChecked(cEject->Checked());
  };
  btnAdvance->OnClick = [options](TControl*) {
    if (options()) options()->Show();
  };
  btnStartBurn->OnClick = [this](TControl*) { btnStartBurnClick(); };
}

void TBurningForm::BuildCopy() {
  gpbCopy = PlaceSkinned<TSeSkinGroupBox>(this, 8, 6, 544, 240, "Make a copy of the disc");
  TSeSkinGroupBox* g = gpbCopy;
  LabSource = MakeLabel(g, 20, 36, "Source:");
  cmbSource = MakeDropDownList(g, 110, 32, 400);
  LabDestination = MakeLabel(g, 20, 76, "Destination:");
  cmbDestination = MakeDropDownList(g, 110, 72, 400);
  cmbDestination->OnChange = [this](TControl*) {
    SelectWriter();
    if (Main()) FillSpeedList(Main()->qcdb(), cbspeed);
  };
  MakeLabel(g, 20, 130, "Steps: 1. Insert the source disc into the dirve.");
  MakeLabel(g, 62, 154, "2. Click Start button. ");
}

void TBurningForm::BuildBurnISO() {
  gpbBurnISO = PlaceSkinned<TSeSkinGroupBox>(this, 8, 6, 544, 240, "Burn .ISO to CD \\ DVD");
  TSeSkinGroupBox* g = gpbBurnISO;
  Label1 = MakeLabel(g, 20, 36, "Source .ISO File:");
  edtSourceISO = MakeFileEdit(g, 130, 32, 388);
  edtSourceISO->SetReadOnly(true);
  edtSourceISO->OnButtonClick = [this](TControl*) {
    if (OpenDialog3->Execute()) edtSourceISO->SetText(OpenDialog3->FileName);
  };
  Label8 = MakeLabel(g, 20, 76, "Destination Drive");
  cmbDriveISO = MakeDropDownList(g, 130, 72, 388);
  cmbDriveISO->OnChange = [this](TControl*) {
    SelectWriter();
    if (Main()) FillSpeedList(Main()->qcdb(), cbspeed);
  };
}

TSeSkinComboBox* TBurningForm::WriterList() const {
  if (gpbCopy->Visible()) return cmbDestination;
  if (gpbBurnISO->Visible()) return cmbDriveISO;
  return nullptr;
}

void TBurningForm::SelectWriter() {
  TForm1* main = Main();
  if (!main) return;
  TQCDBurner& r = main->qcdb();
  // A copy and an image burn write to the drive this window names; the
  // other modes to the main window's.
  const QString id = WriterList() ? WriterList()->Text() : main->cbDrives->Text();
  if (!id.isEmpty() && r.SelectedDeviceId != id.toStdString()) r.SetDeviceID(id.toStdString());
}

void TBurningForm::BuildProgress() {
  gpbProgress = PlaceSkinned<TSeSkinGroupBox>(this, 8, 6, 544, 456, "Progress and Log");
  TSeSkinGroupBox* g = gpbProgress;
  auto figure = [g](int left, int top, const QString& caption) {
    MakeLabel(g, left, top, caption);
    auto* value = PlaceSkinned<TSeSkinLabel>(g, left + 112, top, 140, 16);
    value->SetAutoSize(false);
    return value;
  };
  lSize = figure(12, 22, "Total Size:");
  labFinished = figure(280, 22, "Finished:");
  labElapse = figure(12, 42, "Elapsed Time:");
  labRemain = figure(280, 42, "Remaining Time:");
  MakeLabel(g, 12, 64, "Progress:");
  pcd = PlaceSkinned<TSeSkinProgressBar>(g, 160, 64, 320, 16);
  labProgress = PlaceSkinned<TSeSkinLabel>(g, 486, 64, 48, 16);
  labProgress->SetAutoSize(false);
  MakeLabel(g, 12, 86, "Software Buffer Status:");
  PanSoftBuff = Place<TPanel>(g, 160, 86, 320, 16);
  MakeLabel(g, 12, 108, "Device Buffer Status:");
  PanDeviceBuff = Place<TPanel>(g, 160, 108, 320, 16);
  for (TPanel* panel : {PanSoftBuff, PanDeviceBuff}) {
    panel->SetBevelOuter(bvNone);
    panel->SetParentColor(true);
  }
  pBuf = PlaceSkinned<TSeSkinProgressBar>(PanSoftBuff, 0, 0, 320, 16);
  pHBuf = PlaceSkinned<TSeSkinProgressBar>(PanDeviceBuff, 0, 0, 320, 16);
  pHBuf->SetMax(1);
  MakeLabel(g, 12, 130, "Log:");
  memo1 = Place<TRichEdit>(g, 12, 148, 520, 260);
  memo1->SetReadOnly(true);
  memo1->SetScrollBars(ssBoth);
  memo1->SetWordWrap(false);
  const char* captions[] = {"S&ave", "&Print", "&Clear", "&Abort", "Save &ISO", "&Close Track", "&Done and Eject"};
  TSeSkinButton** buttons[] = {&btnSave, &btnPrint, &btnClear, &btnAbort, &btnSaveISO, &btnCloseTrack, &btnEject};
  const int widths[] = {56, 56, 56, 60, 72, 84, 112};
  int x = 12;
  for (int i = 0; i < 7; ++i) {
    *buttons[i] = PlaceSkinned<TSeSkinButton>(g, x, 418, widths[i], 26, captions[i]);
    x += widths[i] + 4;
  }
  btnSave->OnClick = [this](TControl*) { btnSaveClick(); };
  btnPrint->OnClick = [this](TControl*) { btnPrintClick(); };
  btnClear->OnClick = [this](TControl*) { memo1->Clear(); };
  btnAbort->OnClick = [](TControl*) {
    if (Main()) Main()->AbortWork();
  };
  TakesInputWhileWorkWaits(btnAbort);
  btnCloseTrack->OnClick = [](TControl*) {
    if (Main()) Main()->qcdb().CloseTrackSession(false, false, false);
  };
  btnSaveISO->OnClick = [](TControl*) {
    if (Main()) Main()->btnSaveClick();
  };
  btnEject->OnClick = [this](TControl*) { btnEjectClick(); };
}

void TBurningForm::Setup(const QString& mode, const QString& drive_id) {
  // The window of a start that waits for its drive keeps its progress view.
  if (Main() && Main()->WaitingForDrive()) return;
  task_options_.reset();
  rdbBlank->SetChecked(true);
  edtIcon->SetText("");
  edtAutoRun->SetText("");
  imgIcon->Picture()->SetGraphic(nullptr);
  chkAutoRun->SetChecked(false);
  for (TSeSkinButton* b : {btnAdvance, btnStartBurn, btnCancel, btnAbort}) b->Show();
  for (TSeSkinProgressBar* bar : {pcd, pBuf, pHBuf}) bar->SetPosition(0);
  auto groups = [this](bool preference, bool option, bool copy, bool burn_iso) {
    gpbPreference->SetVisible(preference);
    gpbOption->SetVisible(option);
    gpbCopy->SetVisible(copy);
    gpbBurnISO->SetVisible(burn_iso);
    gpbProgress->Hide();
    labNote1->Show();
    labNote2->Show();
  };
  TForm1* main = Main();
  // The speeds shown are those of the chosen drive.
  if (main) main->SelectComboDrive();
  // A data disc and an image are labelled with the compilation's disc name,
  // the root of its tree.
  auto take_disc_name = [this, main] {
    const TTreeNode* root = main ? main->trvDir->Items()->GetFirstNode() : nullptr;
    edtLabel->SetText(root ? root->Text() : QString());
  };
  if (mode == "Burn") {
    SetCaption("Burn data disc");
    labISO->Hide();
    edtISO->Hide();
    chkQuick->Hide();
    LabLabel->Show();
    edtLabel->Show();
    take_disc_name();
    groups(true, true, false, false);
  } else if (mode == "Copy") {
    SetCaption("Make a copy of the disc");
    edtLabel->SetText(QString::fromStdString(FormatDateTime(TheFormatSettings().ShortDateFormat, Now())));
    groups(false, true, true, false);
    cmbSource->Items()->Clear();
    cmbDestination->Items()->Clear();
    if (main)
      for (const std::string& id : main->qcdb().Devices) {
        cmbSource->Items()->Add(QString::fromStdString(id));
        cmbDestination->Items()->Add(QString::fromStdString(id));
      }
    // The copy goes to the chosen drive and is read from another one.
    ShowChosenDrive(cmbDestination, !drive_id.isEmpty() ? drive_id : main ? main->cbDrives->Text() : QString());
    cmbSource->SetItemIndex(cmbDestination->ItemIndex() == 0 && cmbSource->Items()->Count() > 1 ? 1 : 0);
  } else if (mode == "BuildISO") {
    SetCaption("Build .ISO");
    LabLabel->Hide();
    edtLabel->Hide();
    take_disc_name();
    labISO->Show();
    edtISO->Show();
    edtISO->SetText("");
    chkQuick->Show();
    chkQuick->SetChecked(ProgramOptions().QuickSaveISO);
    groups(true, true, false, false);
  } else if (mode == "BurnISO") {
    SetCaption("Burn .ISO to CD \\ DVD");
    groups(false, true, false, true);
    edtSourceISO->SetText("");
    cmbDriveISO->Items()->Clear();
    if (main)
      for (const std::string& id : main->qcdb().Devices) cmbDriveISO->Items()->Add(QString::fromStdString(id));
    ShowChosenDrive(cmbDriveISO, main ? main->cbDrives->Text() : QString());
  }
}

TWorkWindow TBurningForm::OpenNotStarted() const {
  if (!isVisible() || gpbProgress->Visible()) return TWorkWindow::None;
  if (gpbCopy->Visible()) return TWorkWindow::Copy;
  if (gpbBurnISO->Visible()) return TWorkWindow::ImageBurn;
  return LabLabel->Visible() ? TWorkWindow::Burn : TWorkWindow::ImageBuild;
}

void TBurningForm::DoShow() {
  // Shown again after it was minimized, it comes up whole: the program is
  // never left with no window on the screen.
  if (WindowState() == wsMinimized) SetWindowState(wsNormal);
  btnStartBurn->SetEnabled(true);
  if (TForm1* main = Main()) {
    main->BurnView = this;
    // The speeds are those of the drive written to.
    SelectWriter();
    FillSpeedList(main->qcdb(), cbspeed);
  }
  // The options as the user confirmed them: a change the open options
  // window has not confirmed is not taken.
  if (const TOptionForm* o = AppForms().OptionForm) TakeBoxes(o->ScheduleOptions());
  TForm::DoShow();
}

void TBurningForm::TakeBoxes(const TScheduleOptions& options) {
  const bool taking = std::exchange(taking_options_, true);
  cCloseDisc->SetChecked(options.CloseDisc);
  cTestWrite->SetChecked(options.TestWrite);
  cEject->SetChecked(options.EjectDone);
  cBootable->SetChecked(options.Bootable);
  cShowFiles->SetChecked(options.ShowFiles);
  taking_options_ = taking;
}

void TBurningForm::TakeTaskOptions(const TScheduleOptions& options) {
  task_options_ = options;
  TakeBoxes(options);
  // The recorder burns what the boxes say, whatever a box changed last.
  if (TForm1* main = Main()) {
    main->qcdb().SetFinalizeDisc(options.CloseDisc);
    main->qcdb().SetTestWrite(options.TestWrite);
    main->qcdb().Bootable = options.Bootable;
  }
}

void TBurningForm::DoClose(TCloseAction& action) {
  TForm1* main = Main();
  // The window cannot go while its own operation runs (an erase running
  // on in the background is not one).
  // A start waiting for its drive is such an operation.
  if (main && ((main->Timer1->Enabled() && main->Operation != "Erase") || main->WaitingForDrive()))
    action = caMinimize;
  TForm::DoClose(action);
  if (ReturnToMain && main) main->Show();
}

void TBurningForm::EjectSequence() {
  if (!Main()) return;
  Main()->qcdb().EjectMedium();
}

bool TBurningForm::WaitForDisc(bool source) {
  TQCDBurner& r = Main()->qcdb();
  if (source)
    r.SetDeviceID(cmbSource->Text().toStdString());
  else
    SelectWriter();
  btnStartBurn->SetEnabled(false);
  const QString wanted = source ? "the source disc" : "a writable disc";
  for (;;) {
    Application().ProcessMessages();
    TMediumState state = TMediumState::Ready;
    const QString problem = DiscProblem(
        r, QString("Drive %1: is not ready. Please insert %2.").arg(QChar(r.GetDriveLetter())).arg(wanted), &state);
    if (problem.isEmpty()) break;
    const bool tray_open = state == TMediumState::TrayOpen;
    // A drive busy with its disc keeps it, and one that must take its disc
    // in again holds it: there is nothing to take out or put in.
    const bool busy = state == TMediumState::Busy || DriveStuckNotReady(r);
    if (!tray_open && !busy)
      if (EjectsDriveWithoutDisc()) EjectSequence();
    // The main window with its Eject button is hidden behind this dialog:
    // Retry closes an open tray itself.
    const QString hint =
        tray_open ? " Put " + wanted + " in it, then click button Retry to close it."
        : busy    ? " Click button Retry to look again."
                  : "\nIf you have inserted the disc,please be patient and wait a few seconds for your "
                    "drive to detect the disc. Then click button Retry";
    const int answer = MessageBox(problem + hint, "Informaiton", MB_RETRYCANCEL | MB_ICONEXCLAMATION);
    if (answer != IDRETRY) {
      refusal_ = problem + " The wait for a disc was cancelled.";
      MessageBox("Abort by user", "Information", MB_OK | MB_ICONINFORMATION);
      btnStartBurn->SetEnabled(true);
      return false;
    }
    if (tray_open) {
      r.LoadMedium();
      continue;
    }
    // The few seconds given to the drive are served as every wait for a
    // drive is: the windows paint, and the program's end stops the wait.
    if (!r.PauseInWait({"to detect the disc", 5000, false}, 5000)) {
      btnStartBurn->SetEnabled(true);
      return false;
    }
  }
  AddLogLine(">>> Detecting disc done", clLogGreen);
  return true;
}

void TBurningForm::btnStartBurnClick() {
  if (!Main()) return;
  // One start at a time: a start waiting for its drive serves events. The
  // reasons of a start of this dialog's that waits are its own; a wait of
  // another window's (outside any work) is this start's reason.
  if (Main()->WaitingForDrive()) {
    if (Main()->RunningWork() == TRunningWork::None)
      refusal_ = "Another window of the program waits for its drive to become ready: the burn did not start.";
    return;
  }
  refusal_.clear();
  const bool build_iso = gpbPreference->Visible() && !LabLabel->Visible();
  // From here the dialog holds the recorder, though nothing may be written
  // until the user has answered its questions.
  const TRunningWork work = build_iso                 ? TRunningWork::ImageBuild
                            : gpbPreference->Visible() ? TRunningWork::DataBurn
                            : gpbCopy->Visible()       ? TRunningWork::Copy
                                                       : TRunningWork::ImageBurn;
  const TForm1::TWorkScope starting(Main(), work);
  if (gpbCopy->Visible() && !CopyDrivesAccepted()) return;
  // A copy's source disc is there before anything else is looked at.
  if (gpbCopy->Visible() && !WaitForDisc(true)) return;
  // The disc waited for is in the drive written to, whatever drive was
  // selected last (the main window's, another window's).
  if (!build_iso && !WaitForDisc(false)) return;
  // The program began to end while the disc was waited for.
  if (Application().Terminated()) return;
  if (gpbPreference->Visible() && LabLabel->Visible())
    StartDataBurn();
  else if (gpbPreference->Visible())
    StartBuildISO();
  else if (gpbCopy->Visible())
    StartDualCopy();
  else if (gpbBurnISO->Visible())
    StartBurnISO();
  if (!gpbProgress->Visible()) btnStartBurn->SetEnabled(true);
}

QString TBurningForm::TempPath(const QString& name) const { return AppStrings().TempPath(name); }

void TBurningForm::ClearTemporaryFiles() {
  QDir().mkpath(AppStrings().TempPath(QString()));
  QFile::remove(TempPath("autorun.inf"));
  QFile::remove(TempPath("icon.ico"));
}

bool TBurningForm::DriveReady(const QString& id) {
  TQCDBurner& r = Main()->qcdb();
  if (!id.isEmpty()) r.SetDeviceID(id.toStdString());
  TMediumState state = TMediumState::Ready;
  const QString problem =
      DiscProblem(r,
                  QString("Drive %1: is not ready. Please insert a writable disc into it first.")
                      .arg(QChar(r.GetDriveLetter())),
                  &state);
  if (problem.isEmpty()) return true;
  // A drive busy with its disc, or one that must take it in again, holds it.
  const bool holds_disc = state == TMediumState::Busy || DriveStuckNotReady(r);
  refusal_ = problem;
  MessageBox(problem, "Informaiton", MB_OK | MB_ICONINFORMATION);
  if (EjectsDriveWithoutDisc() && !holds_disc) EjectSequence();
  return false;
}

bool TBurningForm::EjectsDriveWithoutDisc() const {
  if (task_options_) return task_options_->EjectNoDisc;
  const TOptionForm* o = AppForms().OptionForm;
  return o && o->ConfirmedBool("General", "Auto Eject_No Disc");
}

void TBurningForm::StartDataBurn() {
  TForm1* main = Main();
  ClearTemporaryFiles();
  main->RootFiles.clear();
  if (!DriveReady(main->cbDrives->Text())) {
    btnStartBurn->SetEnabled(true);
    return;
  }
  if (!PrepareAutorun()) {
    refusal_ = "The autorun program or the icon file named in the burn dialog does not exist.";
    return;
  }
  main->qcdb().SetIdVolume(edtLabel->Text().toStdString());
  ShowProgressView("Progress and Log - Burning " + edtLabel->Text(), "Eject && Done", " Initialize ASPI successfully.",
                   false);
  // A task's burn is the schedule's ("Schedule"), on the task's options.
  main->Operation = main->RunsTask() ? "Schedule" : "Burn";
  main->BurnDataDisc();
  EndIfNothingStarted();
}

void TBurningForm::ShowProgressView(const QString& caption, const QString& eject_caption, const QString& aspi_line,
                                    bool hide_start) {
  TForm1* main = Main();
  btnCancel->Hide();
  if (hide_start) {
    btnAdvance->Hide();
    btnStartBurn->Hide();
  }
  btnAbort->Show();
  btnSaveISO->SetEnabled(false);
  btnCloseTrack->SetEnabled(false);
  btnEject->SetCaption(eject_caption);
  btnEject->SetEnabled(false);
  failed_ = false;
  for (TSeSkinGroupBox* g : {gpbPreference, gpbOption, gpbCopy, gpbBurnISO}) g->Hide();
  labNote1->Hide();
  labNote2->Hide();
  gpbProgress->SetCaption(caption);
  gpbProgress->Show();
  for (TSeSkinLabel* l : {lSize, labFinished, labElapse, labRemain, labProgress}) l->SetCaption("");
  BeginRunLog(memo1, std::exchange(keep_log_, false));
  const TAppStrings& s = AppStrings();
  for (const QString& line : {main->Caption(), s.CompanyName, s.CompanyURL, s.ProductURL})
    AddLogLine(">>> " + line, clLogNavy);
  AddLogLine(">>> " + LogTimeText() + aspi_line, clLogGreen);
  AddLogLine(">>> " + LogTimeText() + " Drive is ready.", clLogGreen);
  main->TickCount = 0;
  main->RemainSeconds = 0;
}

void TBurningForm::StartBuildISO() {
  TForm1* main = Main();
  if (edtISO->Text().isEmpty()) {
    MessageBox("Please enter path and name of the destination .ISO file.", "Information", MB_OK | MB_ICONINFORMATION);
    if (edtISO->CanFocus()) edtISO->SetFocus();
    return;
  }
  ClearTemporaryFiles();
  main->RootFiles.clear();
  if (!PrepareAutorun()) return;
  main->qcdb().SetIdVolume(edtLabel->Text().toStdString());
  ShowProgressView("Progress and Log - Build .ISO", "Done", " Initialize ASPI Successfully.", true);
  main->qcdb().SetISOFileName(edtISO->Text().toStdString());
  main->Operation = "Build ISO";
  main->BuildISOImage();
  EndIfNothingStarted();
}

void TBurningForm::StartBurnISO() {
  TForm1* main = Main();
  QFileInfo image(edtSourceISO->Text());
  const char* unusable = nullptr;
  if (!image.isFile())
    unusable = "The source .ISO file you enter does not exist.";
  else if (image.size() == 0)
    unusable = "The source .ISO file you enter is empty: there is nothing in it to burn.";
  if (unusable) {
    MessageBox(unusable, "Information", MB_OK | MB_ICONINFORMATION);
    if (edtSourceISO->CanFocus()) edtSourceISO->SetFocus();
    return;
  }
  if (!DriveReady(cmbDriveISO->Text())) return;
  // A disc that cannot take the whole image from its first sector is
  // refused before the burn starts, so none is spoilt half way. A drive
  // still taking the disc in is waited for first, as a burn waits, and the
  // disc judged once the drive has answered every look at it. The image
  // is looked at again: the wait for the drive may have been long.
  TStartLooks start{"Progress and Log - Burn .ISO to CD \\ DVD", true};
  QString problem;
  const TDriveWaitResult answered = LookWhenAnswered(start, [&] {
    image.refresh();
    problem = ImageBurnProblem(main->qcdb(), image.filePath(), image.size());
    return true;
  });
  if (answered == TDriveWaitResult::Stopped) return;
  if (answered == TDriveWaitResult::Failed && problem.isEmpty())
    problem = QString::fromStdString(DriveNotReadyYetText(main->qcdb()));
  if (!problem.isEmpty()) {
    RefuseStart(start, problem);
    return;
  }
  ShowStartProgress(start);
  main->ISOSourceFile = edtSourceISO->Text();
  main->Operation = "Burn ISO";
  main->BurnISOImage();
  EndIfNothingStarted();
}

void TBurningForm::EndIfNothingStarted() {
  TForm1* main = Main();
  // Running, or ended already: a burn refused before writing has said why
  // in the log, and its finishing button is enabled.
  if (main->Timer1->Enabled() || btnEject->Enabled()) return;
  // The driver stopped before writing (nothing to add, the user declined,
  // the layout failed) and has said why: the dialog must still be closable.
  // The failure said before it is the reason, not this last word.
  const QString why = refusal_;
  AddLogLine(">>> " + LogTimeText() + " Nothing was written.", clLogRed);
  if (!why.isEmpty()) refusal_ = why;
  main->RootFiles.clear();
  OperationDone(false);
}

void TBurningForm::btnSaveClick() { SaveLog(memo1, SaveDialog1); }

void TBurningForm::btnPrintClick() { PrintLog(memo1, PrinterSetupDialog1, PrintDialog1); }

void TBurningForm::btnEjectClick() {
  // Ejects, whatever the tray did meanwhile: the main window's button would
  // close a tray that is open. Discard, after an operation that failed or
  // was aborted, only closes: the disc stays in for the next try.
  if (!cEject->Checked() && !failed_ && Main()) {
    SelectWriter();
    EjectSequence();
  }
  Close();
}

// --- TBurnProgressView

void TBurningForm::AddLogLine(const QString& text, unsigned colour) {
  // Why a start wrote nothing: every failure the log names since Start, its
  // cause first, each without the line's mark and time.
  if (colour == clLogRed) {
    static const QRegularExpression mark("^>>> (\\d{1,2}:\\d\\d:\\d\\d( [AP]M)? )?");
    const QString said = QString(text).remove(mark);
    refusal_ = refusal_.isEmpty() ? said : refusal_ + (refusal_.endsWith('.') ? " " : ". ") + said;
  }
  AddColouredLine(memo1, text, colour);
}

void TBurningForm::ShowEndWait(const QString& waiting_for) {
  // Shown afresh rather than restored: no word of the window manager on
  // the restore will be handled any more, and the window is painted
  // without it.
  if (WindowState() == wsMinimized) {
    hide();
    SetWindowState(wsNormal);
  }
  Show();
  raise();
  AddLogLine(">>> " + LogTimeText() + " The program is ending, " + waiting_for +
                 ". This window closes once the drive is done.",
             clLogBlue);
  btnAbort->SetEnabled(false);
}

QString TBurningForm::SpeedText() { return cbspeed->Text(); }

void TBurningForm::SetDriveBufferSize(std::uint32_t bytes) {
  // A bar with no range shows as busy: a drive that gave no size keeps 1.
  pHBuf->SetMax(static_cast<int>(std::clamp<std::uint32_t>(bytes, 1, INT32_MAX)));
}

void TBurningForm::SetTrackSize(std::int64_t sectors, const QString& size_text) {
  pcd->SetMax(static_cast<int>(std::min<std::int64_t>(sectors, INT32_MAX)));
  lSize->SetCaption(size_text);
}

void TBurningForm::ShowFigures(const Figures& f) {
  pBuf->SetPosition(f.CachePercent);
  pBuf->SetHint(QString::number(f.CachePercent) + "%");
  PanSoftBuff->SetHint(pBuf->Hint());
  if (pcd->Position() != pcd->Max()) {
    labFinished->SetCaption(QString::fromStdString(FormatFloat("#,##0.00", f.BytesWritten / 1048576.0)) + " MB");
    pcd->SetPosition(static_cast<int>(std::min<std::int64_t>(f.BytesWritten / 2048, INT32_MAX)));
  }
  labProgress->SetCaption(QString::number(f.Percent) + "%");
  if (f.DriveBufferFill >= 0) {
    pHBuf->SetPosition(static_cast<int>(f.DriveBufferFill));
    if (pHBuf->Max() != 0)
      pHBuf->SetHint(QString::number(std::lround(pHBuf->Position() * 100.0 / pHBuf->Max())) + "%");
    PanDeviceBuff->SetHint(pHBuf->Hint());
  }
  labElapse->SetCaption(f.Elapsed);
  labRemain->SetCaption(f.Remaining);
}

void TBurningForm::RemoveCopyFiles() {
  if (copy_dir_.isEmpty()) return;
  QDir(copy_dir_).removeRecursively();
  copy_dir_.clear();
}

void TBurningForm::OperationDone(bool success) {
  // The user's Close Disc as it stands now: the options' OK may have
  // changed it while the work ran (a change the open options window has
  // not confirmed is not the user's yet), and a copy closed its disc
  // whatever it was.
  const TOptionForm* options = AppForms().OptionForm;
  if (TForm1* main = Main(); main && (options || restore_close_disc_))
    main->qcdb().SetFinalizeDisc(options ? options->CloseDiscChoice() : *restore_close_disc_);
  restore_close_disc_.reset();
  RemoveCopyFiles();
  btnAbort->Hide();
  btnSaveISO->SetEnabled(success);
  btnCloseTrack->SetEnabled(success);
  failed_ = !success;
  if (!success) btnEject->SetCaption("Discard");
  btnEject->SetEnabled(true);
}

TBurningForm* CreateBurningForm() {
  auto* form = Create<TBurningForm>(nullptr);
  AppForms().BurningForm = form;
  if (TForm1* main = Main()) {
    main->BurnView = form;
    main->ShowBurnDialog = [form] {
      form->Setup("Burn");
      form->Show();
      form->ReturnToMain = true;
    };
    auto open = [main, form](const QString& mode) {
      main->Hide();
      form->Setup(mode);
      form->Show();
      form->ReturnToMain = true;
    };
    main->btnClone->OnClick = [open](TControl*) { open("Copy"); };
    main->btnBurnISO->OnClick = [open](TControl*) { open("BurnISO"); };
    main->btnBuildISO->OnClick = [open](TControl*) { open("BuildISO"); };
  }
  if (TScheduleForm* schedule = AppForms().ScheduleForm) {
    // A scheduled data run: the dialog shown, or hidden with the options'
    // boxes, and its Start clicked.
    schedule->StartScheduledBurn = [form](const TScheduleOptions& options) -> QString {
      // A due task never finds the dialog set up or working (it waits for
      // that): shown now, it holds a finished run, whose log stays above
      // the task's. A window the user had open comes back when the
      // dialog closes.
      const bool shown = form->isVisible();
      if (shown) form->KeepLogForNextRun();
      const bool back_to_main = (Main() && Main()->isVisible()) || (shown && form->ReturnToMain);
      form->Setup("Burn");
      if (options.ShowBurningWindow) {
        if (Main()) Main()->Hide();
        form->ShowInFront();
        form->ReturnToMain = back_to_main;
      } else if (Main()) {
        FillSpeedList(Main()->qcdb(), form->cbspeed);
      }
      // Shown or hidden, the run burns with the options it follows.
      form->TakeTaskOptions(options);
      form->btnStartBurnClick();
      return form->Refusal();
    };
  }
  if (TStartForm* start = AppForms().StartForm)
    start->OpenClone = [] { OpenCopyWindow(Main() ? Main()->cbDrives->Text() : QString()); };
  return form;
}

void OpenCopyWindow(const QString& drive_id) {
  TBurningForm* form = AppForms().BurningForm;
  if (!form) return;
  if (Main()) Main()->Hide();
  form->Setup("Copy", drive_id);
  form->Show();
  form->ReturnToMain = false;
}
