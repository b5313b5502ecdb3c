#pragma once
// The audio burning window: starts the audio burning process (burner-encode)
// on the job in the exchange file, follows its status once a second with
// progress figures and a coloured log, passes on the user's abort order,
// and runs the end-of-burn actions. It watches the process too: one that
// cannot start, dies, or stops reporting ends the run as failed.
//
// The program holds its drives (a virtual recorder is locked by the one
// object that owns it), so the window lends the job's drive to the process
// for the burn and takes it back when the process has ended, however it
// ends; the end-of-burn actions that need the drive (the eject) wait for
// that.

#include <QElapsedTimer>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "app/ScheduleOptions.h"
#include "platform/gui/Forms.h"

class QProcess;
class TLabel;
class TPrintDialog;
class TPrinterSetupDialog;
class TRichEdit;
class TSaveDialog;
class TSeSkinButton;
class TSeSkinForm;
class TSeSkinGroupBox;
class TSeSkinLabel;
class TSeSkinProgressBar;
class TTimer;

// The one argument the audio burning process accepts.
inline constexpr const char* kAudioProcessAccessCode = "pq3vtz#rw%M7@jcx5hb#";
// The process's file name, beside the program and where it is installed.
inline constexpr const char* kAudioProcessName = "burner-encode";

class TAudioBurningForm : public TForm {
 public:
  explicit TAudioBurningForm(TComponent* owner = nullptr);
  ~TAudioBurningForm() override;

  TSeSkinForm* SeSkinForm1 = nullptr;
  TSeSkinGroupBox* gbProgress = nullptr;
  TSeSkinLabel *labLength = nullptr, *labFinished = nullptr, *labElapse = nullptr, *labRemain = nullptr,
               *labFileBurning = nullptr, *labStatus = nullptr, *labCProgress = nullptr, *labTProgress = nullptr;
  TSeSkinProgressBar *pgbCurrent = nullptr, *pgbTotal = nullptr;
  TRichEdit* memo1 = nullptr;
  TSeSkinButton *btnClear = nullptr, *btnAbort = nullptr, *btnEject = nullptr, *btnSave = nullptr,
                *btnPrint = nullptr;
  TTimer *timStart = nullptr, *TimProgress = nullptr;
  TSaveDialog* SaveDialog1 = nullptr;  // the log
  TPrintDialog* PrintDialog1 = nullptr;
  TPrinterSetupDialog* PrinterSetupDialog1 = nullptr;

  int ElapsedSeconds = 0;
  int RemainSeconds = 0;
  QString LastStatusText;
  QString StatusText;
  // What the process last said the disc holds (after an abort).
  QString DiscText;
  int LastTrack = -1;
  int CurrentTrack = -1;
  QString Mode;  // "Burn" or "Schedule"
  bool ReturnToAudioForm = false;
  int TotalSeconds = 0;
  int DoneSeconds = 0;
  int TrackSeconds = 0;
  // A process that writes nothing for this long has stopped working.
  int ReportTimeoutSeconds = 180;
  // A process still running this long after its run ended is stopped.
  int ExitGraceSeconds = 10;

  // True from the start of a run until its end.
  bool Running() const;
  // The window of a run that goes on brought back in front (restored when
  // it was put aside); false, doing nothing, when no run goes on. The ways
  // into an audio burn (the audio window's Burn, the start page's Audio CD)
  // lead here while a run goes on, and closing the window during a run
  // shows the window it was opened from.
  bool ShowRunningBurn();
  // True while a run goes on or its process has not yet gone: the process
  // holds the run's drive until then.
  bool Working() const;
  // The tracks of the run and their lengths in seconds: taken from the audio
  // window when a burn starts, brought along by a scheduled run.
  const QStringList& RunTracks() const { return tracks_; }

  // A scheduled audio task: writes the job (a file left by an earlier run
  // goes first), measures the tracks, and starts, showing the window when
  // the options say so. False (with the reason logged) when the job cannot
  // be written.
  bool StartScheduled(const QStringList& tracks, const TScheduleOptions& options);

  void timStartTimer(TTimer* sender = nullptr);
  void TimProgressTimer(TTimer* sender = nullptr);
  void btnAbortClick(TControl* sender = nullptr);
  void btnEjectClick(TControl* sender = nullptr);
  void FinishBurn();
  void AddLogLine(const QString& text, unsigned colour);
  // Waits for the process of a run that has ended to go (it is stopped
  // after ExitGraceSeconds), so that its drive is the program's again.
  void AwaitProcessEnd();
  // "E:": the drive of the run's job; empty when the job names none.
  QString DriveLetter() const;
  // The program ends while the process runs: it is given Abort's order and
  // waited for (killed only when it stops reporting for
  // ReportTimeoutSeconds), and its drive taken back. What the process says
  // the disc holds comes back (its last status when it says nothing of it).
  // Needs no message loop.
  QString StopForQuit();

 protected:
  void DoShow() override;
  bool CloseQuery() override;
  void DoClose(TCloseAction& action) override;

 private:
  // The options of the run: a scheduled task's own copy, taken at its start
  // (StartScheduled), else the ones in force.
  TDriverOptions RunOptions() const;
  std::optional<TDriverOptions> task_options_;
  void BuildLayout();
  // Show steps 1-3: the log's header, the figures emptied.
  void PrepareDisplay();
  // Puts the process in the per-user folder; returns the program to run.
  QString InstallProcess();
  void Arm();
  void StartProcess();
  // The job's drive lent to the process; false (the run failed) when the
  // drive cannot be let go.
  bool LendDrive();
  // Takes the lent drive back; a drive that cannot be had is named in red.
  void ReturnDrive();
  // The process has gone, whatever way (`process` may be an older run's).
  void ProcessGone(QProcess* process);
  void ProcessEnded();
  // The end-of-burn actions: eject, sounds, exit, power-off.
  void Conclude();
  // Ends the run as failed with `reason` in red.
  void Fail(const QString& reason);
  void UpdateTotals();
  void EjectAudioDrive();
  bool ReportedSince();

  QStringList tracks_;
  std::vector<int> lengths_;
  QString exchange_;
  QPointer<QProcess> process_;
  // The letter of the drive lent to the process, 0 when none is.
  char lent_drive_ = 0;
  // The run has ended and its actions wait for the process to go.
  bool conclusion_due_ = false;
  TTimer* exit_grace_ = nullptr;
  QElapsedTimer last_report_;
  QString report_signature_;
  bool prepared_ = false;
  // The next run's log keeps the lines of the finished run above its own.
  bool keep_log_ = false;
};

// The text "h:m:s" of a number of seconds, each part unpadded (3725 is 1:2:5).
QString HoursMinutesSeconds(int seconds);
