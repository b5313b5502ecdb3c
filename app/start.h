#pragma once
// The start page: the borderless launcher that is the application's main
// form. It sets the program-wide strings when made, opens the data, MP3,
// audio, copy, ISO, erase, backup and options work, and waits behind its
// tray icon while backup tasks are listed.

#include <QStringList>
#include <functional>

#include "effects/QRXPanels.h"
#include "platform/gui/Forms.h"

class TImage;
class TLabel;
class TPanel;
class TPopupMenu;
class TQRXNImage;
class TQRXShapeButton;
class TQRXSimpleLabel;
class TQRXTrayIcon;
class TSpeedButton;
class TTimer;
enum class TQuitWay;  // app/QuitGuard.h

// Opens the help's contents page (by its full path) in the desktop's web
// browser through the shell; says why in a message box when it cannot.
void OpenHelpFile();

// The start-up's end, once every window is made and connected and the
// user's options are read (a start-up box may have stood meanwhile): the
// tray icon of a -Schedule start goes up, and the schedule begins, its
// timer running and the tasks due now looked at as soon as events are
// taken. main() calls it last before the message loop.
void FinishStartUp();

class TStartForm : public TForm {

 public:
  explicit TStartForm(TComponent* owner = nullptr);
  ~TStartForm() override;

  // Read by the creation handler; main() passes the command line.
  static void SetCommandLine(const QStringList& arguments);
  // Started with "-Schedule" (the first argument, exactly): the program
  // waits for its backup tasks and greets nobody.
  static bool StartedForSchedule();
  // Started so, the tray icon goes up: main() calls it once every window is
  // connected, as the icon's menu and double click open them, and a
  // window opened earlier (a start-up step runs events) would work on
  // options not yet read.
  void WaitInTrayIfScheduled();

  TQRXFill* QRXFill1 = nullptr;
  TQRXNImage *QRXNImage1 = nullptr, *QRXNImage2 = nullptr;
  TImage* Image2 = nullptr;
  TQRXSimpleLabel* labTitle = nullptr;
  TLabel *labVersion = nullptr, *labSite = nullptr, *labCompany = nullptr;
  TQRXShapeButton *btnBurn = nullptr, *btnAudioCD = nullptr, *btnMP3CD = nullptr, *btnClone = nullptr,
                  *btnISO = nullptr, *btnBackup = nullptr, *btnEraser = nullptr, *btnOption = nullptr,
                  *btnHelp = nullptr;
  TSpeedButton *btnMin = nullptr, *btnClose = nullptr;
  TPanel *Panel1 = nullptr, *Panel2 = nullptr;
  TTimer* Timer1 = nullptr;
  TQRXTrayIcon* TrayIcon = nullptr;
  TPopupMenu* PopupMenu1 = nullptr;

  bool DragFlag = false;
  int DragStartX = 0, DragStartY = 0;

  // The tray icon's tip (the schedule window shows its task count there).
  void SetTrayHint(const QString& hint);

  void btnBurnClick();
  void btnMP3CDClick();
  void btnISOClick();
  void btnCloseClick();
  void btnOptionClick();
  // Runs the version check (set by the about box's module).
  std::function<void()> CheckLatestVersion;
  // Number of backup tasks listed (set by the schedule window's module).
  std::function<int()> ScheduledTaskCount = [] { return 0; };
  // The audio, copy, erase and backup windows open through these, which
  // their modules set when the program starts.
  std::function<void()> OpenAudio, OpenClone, OpenEraser, OpenBackup;

 protected:
  void DoCreate() override;
  void DoShow() override;
  // While work runs, ending the program asks first (ProgramEnd).
  bool CloseQuery() override;

 private:
  void BuildLayout();
  void BuildTray();
  void OpenDataWindow(const QString& caption_suffix, const QString& mask, bool iso);
  // Closes the main window, then this page, which ends the program; while
  // work runs, asks first.
  void CloseProgram(TQuitWay way);
};
