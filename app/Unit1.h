#pragma once
// The main window: the compilation editor (Unit1Editor) beside the file
// explorer, the drive bar, and the operation drivers (Unit1Drivers) that
// turn the compilation and the burn dialog's choices into recorder calls.
// The window owns the program's one recorder.

#include <QPointer>
#include <QString>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

#include "app/DriveWaitBox.h"
#include "app/RunningWork.h"
#include "app/Unit1Editor.h"
#include "app/Unit1Options.h"
#include "app/Unit1Views.h"
#include "platform/gui/Forms.h"
#include "skin/se_binding_bars.h"
#include "skin/se_binding_buttons.h"
#include "skin/se_binding_lists.h"
#include "skin/se_binding_views.h"
#include "skin/se_skinform.h"
#include "skin/se_skinhints.h"
#include "skin/se_skinmenus.h"

class TQCDBurner;
struct TDriveWaitNote;
struct TFolderCount;
class TTreeNode;
class TImage;
class TTimer;
class TEwDirTree21;
class TEwFilelistView28;
class TExDragDrop;
class TOpenDialog;
class TSaveDialog;
class TSeSkinEngine;

// "F:" from a drive id string ("1:0:0,F: VENDOR ..."); empty without one.
QString DriveLetterText(const QString& drive_id);

class TForm1 : public TForm {

 public:
  explicit TForm1(TComponent* owner = nullptr);
  ~TForm1() override;

  // --- The skinned frame, menus and hints
  TSeSkinForm* SeSkinForm1 = nullptr;
  TSeSkinMenuBar* SeSkinMenuBar1 = nullptr;
  TSeSkinHint* SeSkinHint1 = nullptr;

  // --- The compilation editor
  TSeSkinLabel* labDestination = nullptr;
  TSeSkinSTreeView* trvDir = nullptr;
  TSeSkinSTreeView* trv2 = nullptr;
  TSeSkinSListView* clbox = nullptr;
  TSeSkinProgressBar* ProgressBar1 = nullptr;
  TImage* Image3 = nullptr;
  TSeSkinStatusBar* StatusBar1 = nullptr;
  TEwDirTree21* Dirlist = nullptr;
  TEwFilelistView28* lbFiles = nullptr;
  TSeSkinPopupMenu* PopupMenu1 = nullptr;  // folders
  TSeSkinPopupMenu* PopupMenu2 = nullptr;  // entries
  TOpenDialog* OpenDialog1 = nullptr;
  TSaveDialog* SaveDialog1 = nullptr;

  // --- Tool bars, all in one row (tbTools): the start page shows tbBurn or
  // tbISO and places tbHelp after it.
  TSeSkinToolBar* tbTools = nullptr;
  TSeSkinToolBar* tbFile = nullptr;
  TSeSkinToolBar* tbDrive = nullptr;
  TSeSkinToolBar* tbBurn = nullptr;
  TSeSkinToolBar* tbISO = nullptr;
  TSeSkinToolBar* tbHelp = nullptr;
  TSeSkinSpeedButton *btnNew = nullptr, *btnOpen = nullptr, *btnSave = nullptr;
  TSeSkinSpeedButton *btnCut = nullptr, *btnCopy = nullptr, *btnPaste = nullptr;
  TSeSkinSpeedButton *bEject = nullptr, *bCaps = nullptr, *bDisc = nullptr, *bAdvance = nullptr;
  TSeSkinSpeedButton *bBurn = nullptr, *btnClone = nullptr, *btnErase = nullptr;
  TSeSkinSpeedButton *btnBurnISO = nullptr, *btnBuildISO = nullptr;
  TSeSkinSpeedButton *btnAbout = nullptr, *btnHelp = nullptr;
  TSeSkinComboBox* cbDrives = nullptr;
  TSeSkinLabel* lDrive = nullptr;
  TTimer* Timer1 = nullptr;
  // The one skin engine every window follows (made by the options window).
  TSeSkinEngine* SeSkinEngine1 = nullptr;
  // The chosen skin's name; "None" for the plain look.
  QString SkinName = QStringLiteral("None");

  // The menu item with this caption path ("&Help/Con&tact Us/&Report Bug"),
  // or null.
  TSeSkinItem* MenuItem(const QString& path) const;

  TQCDBurner& qcdb() { return *qcdb_; }
  TCompilationEditor& Editor() { return *editor_; }

  // --- Editor state
  bool Modified = false;
  int FolderCounter = 0;
  bool IsClosed = false;

  // --- Operation state
  QString Operation;  // "Burn", "Build ISO", "Burn ISO", "Copy Dual Disc", "Schedule"
  int TickCount = 0;
  int RemainSeconds = 0;
  QString ISOSourceFile;
  // Files put at the disc's root for one operation only (the burn dialog's
  // autorun files; a folder ending in "/" gives its contents, a disc copy);
  // never part of the compilation the user edits.
  QStringList RootFiles;
  bool ASPIReady = false;

  // The windows that show a running operation; set by them.
  TBurnProgressView* BurnView = nullptr;
  TEraseProgressView* EraseView = nullptr;
  // The options in force; the options window replaces it.
  std::function<TDriverOptions()> ReadOptions = [] { return TDriverOptions{}; };

  // --- Editor commands
  void btnNewClick(TControl* sender = nullptr);
  void btnOpenClick(TControl* sender = nullptr);
  // False when the user cancelled the save dialog.
  bool btnSaveClick(TControl* sender = nullptr);
  void btnCutClick(TControl* sender = nullptr);
  void btnCopyClick(TControl* sender = nullptr);
  void btnPasteClick(TControl* sender = nullptr);
  void RemoveEntriesClick(TControl* sender = nullptr);
  void RemoveAllEntriesClick(TControl* sender = nullptr);
  void CreateFolderClick(TControl* sender = nullptr);
  void RemoveFolderClick(TControl* sender = nullptr);
  // The Delete key in the entry list removes the selected entries.
  void clboxKeyDown(int& key);
  // --- Help menu, About and the version check
  void btnHelpClick(TControl* sender = nullptr);
  void btnAboutClick(TControl* sender = nullptr);
  void CheckLatestVersionClick();
  // The task file at `path` (Open and the scheduler). A file that is not a
  // task file is refused with a message naming it, titled "Not a task
  // file", one that cannot be read with the reason; nothing comes back then.
  static std::optional<TTaskNode> ReadTaskFileOrRefuse(const QString& path);
  // What a read of a task file came to: its tree, or what the read threw.
  struct TTaskFileRead {
    std::optional<TTaskNode> Root;
    std::exception_ptr Error;
  };
  // Reads the task file at `path` on a thread of its own while the windows
  // are served, with a box and Abort when that takes a moment; nullopt
  // when Abort or the program's end stopped it (the end says so on stderr).
  static std::optional<TTaskFileRead> ReadTaskFileServed(const QString& path);
  // Replaces the compilation with a task file's tree.
  void LoadTask(const TTaskNode& root);
  // The same for Open: the windows are served while the trees are built,
  // with the box and Abort after a moment; Abort or the program's end puts
  // back the compilation that stood before (the end says so on stderr).
  // False then.
  bool LoadTaskServed(const TTaskNode& root, const QString& path);
  // A task file's trees are being built while the windows are served: a
  // backup task's pass waits, as it would replace them.
  bool LoadingTask() const { return loading_task_; }
  // Adds host files and folders to the selected folder.
  void AddSources(const QStringList& paths);
  std::int64_t CompilationSize() const;
  void UpdateCapacityBar();
  // The size of a host file, or of all files below a host folder, for a new
  // entry; nothing once `count` says stop. A folder is measured on a worker
  // thread while the window keeps painting, its status line names what is
  // being added and, when that takes a while, a box shows how far the count
  // has come, with Abort.
  std::function<std::optional<std::int64_t>(const QString& path, bool folder, TFolderCount& count)>
      MeasureSource;
  // What a count is for, as its box, the status line and the end say it: a
  // source added to the compilation or to a backup task's list (the end
  // then says on stderr that nothing of it was added).
  enum class TCountFor { Compilation, TaskList };
  // MeasureSource with the window served meanwhile; nothing when the
  // user's Abort or the program's end stopped the count (the end then
  // says on stderr that nothing of the source was added).
  std::optional<std::int64_t> MeasureWhilePainting(const QString& path, bool folder,
                                                   TCountFor count_for = TCountFor::Compilation);
  // How long a count, the walk of the list's folders when a burn or an
  // image build starts, or Open's building of a task file's trees goes on
  // before its box with Abort comes up.
  int AddingBoxAfterMs = 300;
  // What a compilation holds at most: folders (the root among them; the
  // path tables number a folder's parent in 16 bits) and records of files
  // and folders. Smaller figures let a test reach them with a small tree.
  static constexpr int kMaxCompilationDirs = 65535;
  static constexpr int kMaxCompilationFiles = 600000;
  int MaxCompilationDirs = kMaxCompilationDirs;
  int MaxCompilationFiles = kMaxCompilationFiles;

  // --- Drive bar and operations (Unit1Drivers.cpp)
  void InitializeDrives();
  void cbDrivesChange(TControl* sender = nullptr);
  void bEjectClick(TControl* sender = nullptr);
  void bBurnClick(TControl* sender = nullptr);
  // The drive of the combo becomes the recorder's drive.
  void SelectComboDrive();
  // Burns the compilation on the drive `drive_id` names (a copy names its
  // destination), or on the combo's drive when it is empty.
  void BurnDataDisc(const QString& drive_id = {});
  void BuildISOImage();
  // The burn dialog's Total Size: the recorder's prepared track.
  void ShowTrackSize();
  void BurnISOImage();
  // The log line that the recorder has begun writing.
  void LogWriteStarted();
  // The work window's Abort: stops the recorder's work, and a wait for the
  // drive under way at once.
  void AbortWork();
  // The log's words for a start whose wait for its drive was stopped: by
  // Abort, or by the program's end.
  QString WaitStoppedText() const;
  // The main thread waits for a drive that is not ready yet or busy (a
  // burn's first looks at the disc, an erase's start): the windows paint
  // and take input meanwhile, so nothing else may start on the recorder.
  bool WaitingForDrive() const { return drive_waits_ > 0; }
  // What the pause being served waits for the drive to do ("to become
  // ready"); empty for the pause of nothing just before a work's first
  // write or its erase, and when no pause is served.
  const QString& DriveWaitFor() const { return drive_wait_for_; }
  // With Test Write on, whether the drive can simulate the burn, said in
  // the log; a test write it cannot simulate is not started.
  bool TestWriteCanRun();
  // Whether the burn may go on with the sources as they are: each whose
  // size as the burn's walk took it (what goes on the disc; a folder's: all
  // the files below it) differs from the list's is named in the log. A file the user listed stops the burn; a folder, and
  // every source of a scheduled backup, is burned as it is now.
  bool SourcesAsListed();
  // Says in the log when the burn replaces what the disc holds: a
  // restricted-overwrite DVD-RW is formatted before a data burn, and an
  // image burn writes over any overwritable disc from its first sector.
  void LogDiscReplaced();
  void QuickErase(const QString& drive_id, const QString& speed_text);
  void CompleteErase(const QString& drive_id, const QString& speed_text);
  // One erase runs at a time: while one runs on, an erase asked for on
  // `drive_id` is refused with a message that names the drive still
  // blanking (and the one asked for, when it is another); true then.
  bool RefuseEraseWhileErasing(const QString& drive_id);
  // "F:" for the drive of the running (or last) erase.
  QString ErasingDriveLetter() const;
  void AddLogLine(const QString& text, unsigned colour);
  // Walks the compilation into the recorder; false (after telling the user)
  // when nothing is to be burned or the user stops at the list of sources
  // that could not be added. `before_question` runs, with what could be
  // added in the recorder, just before that list is put to the user.
  bool AddCompilationToRecorder(const std::function<void()>& before_question = {});
  // The program's end stopped the walk of the list's sources at a burn's
  // (or image build's) start: said on stderr, with the work it stopped.
  void SayWalkStoppedAtEnd() const;
  // Reads session `session_no` of the disc (-1: the last complete one)
  // into the recorder's empty compilation, for the new session to carry
  // its files on, waiting for a drive still taking the disc in. False,
  // with the reason in the burn log, when it did not read whole or the
  // wait was stopped: nothing may be written then.
  bool CarryOnEarlierSession(int session_no);
  void Timer1Timer(TTimer* sender = nullptr);
  void qcdbWriteDone(const std::string& error);
  void qcdbEraseDone(bool with_error);
  void qcdbFinalizingTrack();
  // Starts an operation's clock.
  void StartOperation(const QString& operation);
  // A backup task's burn ("Schedule"): from here to its end (or
  // EndTaskOperation, when it never began) the drivers follow `options`,
  // the copy the task took at its start, and nothing of ReadOptions.
  void StartTaskOperation(const TDriverOptions& options);
  void EndTaskOperation() { task_options_.reset(); }
  bool RunsTask() const { return task_options_.has_value(); }
  // The options the operation under way follows: the task's own copy, or
  // else the ones in force (ReadOptions).
  TDriverOptions WorkOptions() const { return task_options_ ? *task_options_ : ReadOptions(); }

  // The work under way that a backup task must not interrupt: one being
  // started from its window (a scope below), a burn, image build or copy
  // on this window's recorder, an erase, the audio burning process.
  TRunningWork RunningWork() const;
  // What a due backup task waits for: RunningWork(), else a wait for a
  // drive served outside any work (WaitingForDrive), else a window of work
  // the user has open and has not started (the burn dialog in any of its
  // modes, the erase window, the audio CD window). A window whose work has
  // ended holds nothing: its log stays readable above the task's.
  TTaskHold TaskHold() const;
  // While one lives the program counts as doing `work`: a window starting
  // an operation (its checks, questions and waits let other timers run)
  // or reading a disc's session into the recorder. The newest counts.
  class TWorkScope {
   public:
    TWorkScope(TForm1* main, TRunningWork work);
    ~TWorkScope();
    TWorkScope(const TWorkScope&) = delete;
    TWorkScope& operator=(const TWorkScope&) = delete;

   private:
    QPointer<TForm1> main_;
    TRunningWork before_ = TRunningWork::None;
  };
  // While one lives, a wait for the drive that no window of work shows
  // (the disc window's, the session viewer's) puts up a box of its own at
  // its first pause: what it waits for, and an Abort that stops it. The
  // box goes with the scope.
  class TWaitInItsOwnBox {
   public:
    explicit TWaitInItsOwnBox(TForm1* main);
    ~TWaitInItsOwnBox();
    TWaitInItsOwnBox(const TWaitInItsOwnBox&) = delete;
    TWaitInItsOwnBox& operator=(const TWaitInItsOwnBox&) = delete;

   private:
    QPointer<TForm1> main_;
  };
  // The box of the wait being served in its own box, if one is up.
  TDriveWaitBox* DriveWaitBox() const { return wait_box_; }

  // Runs after the burn button's checks pass: shows the burn dialog in
  // "Burn" mode (set by the burn dialog's module).
  std::function<void()> ShowBurnDialog;
  // Runs when Options is chosen (set by the options window's module).
  std::function<void()> ShowOptions;
  // Shows the prepared tree for removals before a burn (the layout dialog).
  std::function<void()> ShowLayout;
  // Tells the schedule that its scheduled burn has ended: written, or not
  // written for the reason `error` gives.
  std::function<void(const QString& error)> ScheduledBurnEnded;

  static int SpeedTextToKBps(const QString& speed_text, int disc_type);
  static QString SecondsText(int seconds);

 protected:
  void DoCreate() override;
  void DoShow() override;
  void DoClose(TCloseAction& action) override;
  bool CloseQuery() override;
  void Resize() override;

 private:
  // The options of the backup task whose burn this is (StartTaskOperation).
  std::optional<TDriverOptions> task_options_;
  // The window is never narrower than its tool row, inside whatever frame
  // the skin draws: sizing with the frame, the size grip or the window
  // manager stops there.
  void KeepToolRowWhole();
  void BuildLayout();
  void BuildToolBars();
  void BuildEditor();
  void BuildExplorer();
  void BuildPopups();
  void BuildMenu();
  void BuildStatusBar();
  // Asks to save a changed compilation; false when the user cancels (at the
  // question or in the save dialog).
  bool QuerySave();
  // One pause of a wait for the drive on the main thread: the events are
  // served for `ms`; false when Abort or the program's end stops the wait.
  bool ServeDriveWait(const TDriveWaitNote& wait, std::uint32_t ms);
  bool DriveWaitStopped() const;
  void Erase(bool quick, const QString& drive_id, const QString& speed_text);

  std::unique_ptr<TQCDBurner> qcdb_;
  std::unique_ptr<TCompilationEditor> editor_;
  TExDragDrop* drop_ = nullptr;
  // A burn, image build or copy runs on the recorder (Operation says which).
  bool busy_ = false;
  // That burn first closes an unfinished session.
  bool closing_session_ = false;
  TRunningWork scoped_work_ = TRunningWork::None;
  // Pauses of drive waits being served (one, unless a pause's events start
  // another wait), and Abort pressed since the work started.
  int drive_waits_ = 0;
  QString drive_wait_for_;
  bool wait_aborted_ = false;
  int own_box_waits_ = 0;
  bool loading_task_ = false;
  // The Abort of the box of a wait in its own box: it stops that wait only.
  bool box_wait_aborted_ = false;
  QPointer<TDriveWaitBox> wait_box_;
  bool syncing_drive_ = false;
  // The drive of the running erase, which its end ejects.
  std::string erase_drive_;
};
