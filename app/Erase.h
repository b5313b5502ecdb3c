#pragma once
// The erase window: erases a rewritable disc quickly or fully through the
// main window's erase drivers, and shows their progress. It cannot be
// closed while an erase runs.

#include "app/Unit1Views.h"
#include "platform/gui/Forms.h"

class TSeSkinButton;
class TSeSkinComboBox;
class TSeSkinForm;
class TSeSkinLabel;
class TSeSkinProgressBar;

class TEraseForm : public TForm, public TEraseProgressView {
 public:
  explicit TEraseForm(TComponent* owner = nullptr);
  ~TEraseForm() override;

  TSeSkinForm* SeSkinForm1 = nullptr;
  TSeSkinLabel *Label1 = nullptr, *Label8 = nullptr, *Label2 = nullptr, *Label9 = nullptr;
  TSeSkinComboBox *cbDrives = nullptr, *cmbSpeed = nullptr, *cmbMethod = nullptr;
  TSeSkinLabel *labQuick1 = nullptr, *labQuick2 = nullptr, *labQuick3 = nullptr;
  TSeSkinLabel *labFull1 = nullptr, *labFull2 = nullptr;
  // In the method's place while the erase waits for its drive.
  TSeSkinLabel* labWait = nullptr;
  TSeSkinProgressBar* pbprogress = nullptr;
  TSeSkinLabel *labProgress = nullptr, *LabElapse = nullptr, *LabRemain = nullptr;
  TSeSkinButton *btnErase = nullptr, *btnCancel = nullptr, *btnAbort = nullptr;

  // The drive the window opens on: the one chosen in the window it was
  // opened from (a device id string); the first drive when empty.
  QString OpeningDrive;

  void btnEraseClick();
  void btnAbortClick();
  void cmbMethodChange();
  // The drive picked here becomes the recorder's; the speeds follow it.
  void cbDrivesChange();

  // TEraseProgressView
  void ShowEraseProgress(int percent, const QString& elapsed, const QString& remaining) override;
  void EraseDone(bool with_error) override;
  void EraseDeclined() override;
  void ShowDriveWait(const QString& text) override;

 protected:
  void DoShow() override;
  void DoClose(TCloseAction& action) override;
  bool CloseQuery() override;

 private:
  // An erase started from this opening of the window runs: its figures
  // and its end are shown here.
  bool watching_ = false;
  void ResetProgress();
  // The method's words back in place of the wait's.
  void HideDriveWait();
  // Drive, speed and method open to choose, Erase and Cancel offered.
  void ShowIdle();
  void SetMainWindowsEnabled(bool enabled);
};

// The erase window, made (owned by the main window) at its first opening.
TEraseForm* EraseForm();
// Opens the erase window on the drive `drive_id` names, kept above
// `opener`, the window it was opened from.
void OpenEraseWindow(const QString& drive_id, TCustomForm* opener);
// Ties the main window's Erase button and the start page's to the window.
void ConnectEraseWindow();
// The erase window is open with its drive, speed and method to choose: no
// erase of this opening runs or has ended.
bool EraseWindowOpenNotStarted();
