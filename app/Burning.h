#pragma once
// The burn dialog: where a data burn, a disc copy, an image build and an
// image burn are set up, started and watched. Setup picks the mode's groups;
// Start waits for a disc and runs the mode's start routine, and the dialog
// turns into its progress view, which the main window's drivers fill
// through TBurnProgressView. The autorun files are made in
// BurningAutorun.cpp, and a disc copy's steps are in BurningCopy.cpp.

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "app/RunningWork.h"
#include "app/ScheduleOptions.h"
#include "app/Unit1Views.h"
#include "platform/gui/Forms.h"
#include "recorder/xrDriveWait.h"
// Other windows read and set the dialog's boxes directly.
#include "skin/se_binding_buttons.h"

class TImage;
class TOpenDialog;
class TOpenPictureDialog;
class TPanel;
class TPrintDialog;
class TPrinterSetupDialog;
class TRichEdit;
class TSaveDialog;
class TSCSIDevice;
class TSeCustomComboBox;
class TSeSkinComboBox;
class TSeSkinEdit;
class TSeSkinEditButton;
class TSeSkinForm;
class TSeSkinProgressBar;
class TSeSkinScrollBox;
class TwpnIconListBox;

// Rebuilds a speed list for the recorder's selected drive: "Max", then one
// item per speed step the drive takes, each listed once. The item that was
// current stays current when it still exists.
void FillSpeedList(TSCSIDevice& drive, TSeCustomComboBox* list);
// Sets a list of drive ids to `drive_id`, the drive chosen in the window
// the list's window was opened from (its first item when it lacks that
// drive): a window that acts on a drive opens on the one the user picked,
// never silently on another.
void ShowChosenDrive(TSeCustomComboBox* list, const QString& drive_id);

class TBurningForm : public TForm, public TBurnProgressView {
 public:
  explicit TBurningForm(TComponent* owner = nullptr);
  ~TBurningForm() override;

  TSeSkinForm* SeSkinForm1 = nullptr;

  // Preference; the file edits' buttons open their file dialogs.
  TSeSkinGroupBox* gpbPreference = nullptr;
  TSeSkinLabel *LabLabel = nullptr, *labISO = nullptr;
  TSeSkinEdit* edtLabel = nullptr;
  TSeSkinEditButton *edtISO = nullptr, *edtIcon = nullptr, *edtAutoRun = nullptr;
  TSeSkinCheckBox *chkQuick = nullptr, *chkAutoRun = nullptr;
  TSeSkinGroupBox *GroupBox3 = nullptr, *gpbAutoRun = nullptr;
  TSeSkinScrollBox* sbxIcon = nullptr;
  TImage* imgIcon = nullptr;
  TSeSkinRadioButton *rdbBlank = nullptr, *rdbCustom = nullptr, *rdbAutoIcon = nullptr;
  TwpnIconListBox* iconlist1 = nullptr;

  // Option
  TSeSkinGroupBox* gpbOption = nullptr;
  TSeSkinLabel* Label6 = nullptr;
  TSeSkinComboBox* cbspeed = nullptr;
  TSeSkinCheckBox *cCloseDisc = nullptr, *cTestWrite = nullptr, *cEject = nullptr, *cBootable = nullptr,
                  *cShowFiles = nullptr;
  TSeSkinButton *btnAdvance = nullptr, *btnStartBurn = nullptr;

  // Copy
  TSeSkinGroupBox* gpbCopy = nullptr;
  TSeSkinLabel *LabSource = nullptr, *LabDestination = nullptr;
  TSeSkinComboBox *cmbSource = nullptr, *cmbDestination = nullptr;

  // Burn ISO
  TSeSkinGroupBox* gpbBurnISO = nullptr;
  TSeSkinLabel *Label1 = nullptr, *Label8 = nullptr;
  TSeSkinEditButton* edtSourceISO = nullptr;
  TSeSkinComboBox* cmbDriveISO = nullptr;

  // Progress and log
  TSeSkinGroupBox* gpbProgress = nullptr;
  TSeSkinLabel *lSize = nullptr, *labFinished = nullptr, *labElapse = nullptr, *labRemain = nullptr,
               *labProgress = nullptr;
  TSeSkinProgressBar *pcd = nullptr, *pBuf = nullptr, *pHBuf = nullptr;
  TPanel *PanSoftBuff = nullptr, *PanDeviceBuff = nullptr;
  TRichEdit* memo1 = nullptr;
  TSeSkinButton *btnSave = nullptr, *btnPrint = nullptr, *btnClear = nullptr, *btnAbort = nullptr,
                *btnSaveISO = nullptr, *btnCloseTrack = nullptr, *btnEject = nullptr;

  TSeSkinButton* btnCancel = nullptr;
  TSeSkinLabel *labNote1 = nullptr, *labNote2 = nullptr;

  TSaveDialog* SaveDialog1 = nullptr;  // the log
  TSaveDialog* SaveDialog2 = nullptr;  // image file to build
  TOpenPictureDialog* OpenDialog1 = nullptr;  // custom icon
  TOpenDialog* OpenDialog2 = nullptr;  // autorun program
  TOpenDialog* OpenDialog3 = nullptr;  // image file to burn
  TPrintDialog* PrintDialog1 = nullptr;
  TPrinterSetupDialog* PrinterSetupDialog1 = nullptr;

  bool ReturnToMain = false;

  // "Burn", "Copy", "BuildISO" or "BurnISO". A copy is written to the
  // drive `drive_id` names, else to the main window's.
  void Setup(const QString& mode, const QString& drive_id = {});
  void btnStartBurnClick();
  void StartDataBurn();
  void StartBuildISO();
  void StartBurnISO();
  void StartDualCopy();
  void btnSaveClick();
  void btnPrintClick();
  void btnEjectClick();
  // Adds a file to the disc root for this operation only.
  void AddFileAtRoot(const QString& path);
  // Removes the hard disk's copy of a source disc that a copy left (the
  // program ends while it writes): once nothing reads it any more.
  void RemoveCopyFiles();
  // The program ends once its drive is done with a close that cannot be
  // cut short: the window comes back on the screen, its log says what the
  // program waits for, and Abort, which can stop nothing now, is disabled.
  void ShowEndWait(const QString& waiting_for);
  // The mode the dialog is set up for while it is open and its work has not
  // started (None once Start has shown the progress view, and when closed).
  TWorkWindow OpenNotStarted() const;
  // A copy runs with Close Disc on, whatever the user chose: the user's
  // choice stays in the options, which apply it again once the copy ends.
  bool ForcesCloseDisc() const { return restore_close_disc_.has_value(); }
  // The next progress view keeps the log above the new run's lines: the
  // dialog still shows a finished run the user may not have read.
  void KeepLogForNextRun() { keep_log_ = true; }
  // A scheduled run's boxes (Close Disc, Test Write, Eject, Bootable, Show
  // files) and the recorder's settings they stand for, from the options the
  // run follows. The open options window, whose changes are not the user's
  // until OK, is left as it is. Until the dialog is set up again the start
  // follows these options alone (the eject of a drive with no disc).
  void TakeTaskOptions(const TScheduleOptions& options);
  // Why the last Start wrote nothing when it was refused before the burn
  // began: its box's text, or the log's last red line ("" when not known).
  const QString& Refusal() const { return refusal_; }

  // TBurnProgressView
  void AddLogLine(const QString& text, unsigned colour) override;
  QString SpeedText() override;
  void SetDriveBufferSize(std::uint32_t bytes) override;
  void SetTrackSize(std::int64_t sectors, const QString& size_text) override;
  void ShowFigures(const Figures& figures) override;
  void OperationDone(bool success) override;

 protected:
  void DoShow() override;
  void DoClose(TCloseAction& action) override;

 private:
  void BuildLayout();
  void BuildPreference();
  void BuildOption();
  void BuildCopy();
  void BuildBurnISO();
  void BuildProgress();
  // The ready-disc wait in the drive written to, or in a copy's source
  // drive; false when the user gave up.
  bool WaitForDisc(bool source);
  // The list naming the drive written to (a copy's destination, an image
  // burn's drive); null when the main window's drive is written to.
  TSeSkinComboBox* WriterList() const;
  // The drive written to becomes the recorder's.
  void SelectWriter();
  // A copy's source and destination differ and the destination writes;
  // otherwise the reason, told, and false.
  bool CopyDrivesAccepted();
  // Autorun program, icon and autorun.inf into the temporary folder and
  // onto the disc root; false (after telling the user) when a named file
  // is missing.
  bool PrepareAutorun();
  void ClearTemporaryFiles();
  void ShowProgressView(const QString& caption, const QString& eject_caption, const QString& aspi_line,
                        bool hide_start);
  void LoadIconPicture(const QString& file);
  void ShowProgramIcon();
  // Drive `id` selected and ready; otherwise the not-ready message (and
  // the eject when the options say so) and false.
  bool DriveReady(const QString& id);
  void EjectSequence();
  void EndIfNothingStarted();
  // A start's looks at a disc before it writes (the copy's, the image
  // burn's): a drive still taking its disc in is waited for in the
  // progress view, shown at the first pause with `caption`, as a burn
  // waits; Abort and the program's end stop the wait, and the start ends
  // then with nothing written. `shown` says whether the view is up.
  struct TStartLooks {
    QString caption;
    bool hide_start = false;
    bool shown = false;
  };
  void ShowStartProgress(TStartLooks& start);
  TDriveWaitResult LookWhenAnswered(TStartLooks& start, const std::function<bool()>& looks);
  // The start ends on `problem`: in a box, and in the log when its view is up.
  void RefuseStart(const TStartLooks& start, const QString& problem);
  QString TempPath(const QString& name) const;

  // The source disc's files while a copy runs.
  QString copy_dir_;
  // The close-disc choice a copy overrides, put back when it ends.
  std::optional<bool> restore_close_disc_;
  // The last operation failed or was aborted: its finishing button discards.
  bool failed_ = false;
  bool keep_log_ = false;
  QString refusal_;
  // The boxes are set from the options: their changes are not passed back
  // to the options window.
  bool taking_options_ = false;
  // The options of the backup task whose start this is, from
  // TakeTaskOptions to the next Setup; nothing for the user's own start.
  std::optional<TScheduleOptions> task_options_;
  // "Auto eject the drive if there is no disc in it." for this start.
  bool EjectsDriveWithoutDisc() const;
  // Sets the boxes from `options` quietly.
  void TakeBoxes(const TScheduleOptions& options);
};

// Makes the burn dialog and ties it to the main window and start page.
TBurningForm* CreateBurningForm();
// Opens the copy window over the window it is called from, writing to the
// drive `drive_id` names (the drive chosen in that window).
void OpenCopyWindow(const QString& drive_id);
