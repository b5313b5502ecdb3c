#pragma once
// The schedule window: the list of backup tasks kept in
// Schedule/ScheduleList.ini, a timer that runs each task when it falls due
// (a data task through the main window and the burn dialog, an audio task
// through the audio burning process), and the schedule log. It lives for the
// whole run, so tasks fall due while the program waits in the tray.

#include <QString>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/ScheduleOptions.h"
#include "app/TaskFile.h"
#include "app/scheduleTasks.h"
#include "platform/gui/Forms.h"

class TSeSkinForm;
class TSeSkinSListView;
class TSeSkinSpeedButton;
class TSeSkinToolBar;
class TTimer;
class TAddScheduleForm;

// The start-at-login entry that starts the program waiting in the tray.
inline const QString kScheduleRunValueName = QStringLiteral("Orvane CD DVD Burner Schedule");

class TScheduleForm : public TForm {
 public:
  explicit TScheduleForm(TComponent* owner = nullptr);
  ~TScheduleForm() override;

  TSeSkinForm* SeSkinForm1 = nullptr;
  TSeSkinSListView* ltvTask = nullptr;
  TSeSkinToolBar* tbTask = nullptr;
  TSeSkinSpeedButton *btnAdd = nullptr, *btnEdit = nullptr, *btnDelete = nullptr;
  TSeSkinSpeedButton *btnClear = nullptr, *btnRun = nullptr, *btnOption = nullptr;
  TTimer* Timer1 = nullptr;

  // The user's Schedule folder (UserDataDir/Schedule) and the files in it.
  static QString ScheduleFolder();
  static QString ListFile();
  static QString LogFile();
  // The path of a task's own file: Schedule/<name>.tsk or .atf.
  static QString TaskFilePath(const QString& name, const QString& type);

  // The tasks in list order (row i shows Tasks()[i]).
  const std::vector<TScheduleTask>& Tasks() const { return tasks_; }
  // The tasks that fell due and wait for running work to end, in list
  // order, each with the day it fell due.
  std::vector<TWaitingTask> WaitingTasks() const;
  // The program runs from `since` (main's first moment): a task that falls
  // due from then on, before the first pass (a start-up box stands), is
  // looked at by that pass. The window's making is the default.
  void WatchFrom(TDateTime since) { looked_ = since; }
  // The program's end: each task whose due moment has come and whose
  // backup was not made (DueAtEnd) says in the log that it was not run,
  // and what the next start does with it (WaitingTaskFate), and its
  // section keeps the day it fell due ("Not Made") for that start. A task
  // not in `said` (the tasks the end's own line on stderr named) is said
  // on stderr too. A write that fails is said on stderr (Kept); nothing of
  // it stops the end.
  void EndWaitingAtEnd(const std::vector<TWaitingTask>& said = {});
  // The tasks that fell due and whose backup was not made, judged from the
  // list and the clock: those waiting for work, and those due now or since
  // the last pass began that no run took (a box of another task's held the
  // pass, or the end came before a pass looked), with the day each fell
  // due. A run under way is not one: its own end says it.
  std::vector<TWaitingTask> DueAtEnd() const;
  // Reads the list file again and fills the list.
  void LoadList();
  // Adds a new task or replaces the task of the same name, shows it and
  // writes its section and the index at once.
  void StoreTask(const TScheduleTask& task);

  void UpdateTimerInterval();
  void Timer1Timer(TTimer* sender = nullptr);
  // The schedule begins: once every window a run uses is made and
  // connected and the user's options are read (FinishStartUp). Its timer
  // runs from here on, not before (a start-up box runs events, and a task
  // would run on the options' defaults), and the tasks due now are looked
  // at as soon as events are taken, not at the timer's first tick.
  void CheckAtStart();
  // Its first part: the timer runs, and Run runs tasks (before, Run says
  // that the program is still starting).
  void Begin();
  bool Begun() const { return begun_; }
  // Runs a task: its boxes, then its burn, all on the task's own drive. A
  // box runs the program's events, and work may begin while it stands
  // (another task that falls due while Run's task asks); the task then does
  // not take that work over. It returns what holds it then, or nothing when
  // it started, was cancelled or could not run. Every run ends in one word
  // (EndRun): at once when it cannot start, else when its burn ends.
  TTaskHold RunTask(int index, TTaskStarter starter = TTaskStarter::RunButton);
  // A task file run as Run runs a task, under the file's name.
  TTaskHold RunDataTask(const QString& task_file);
  TTaskHold RunAudioTask(const QString& task_file);

  void btnAddClick(TControl* sender = nullptr);
  void btnEditClick(TControl* sender = nullptr);
  void btnDeleteClick(TControl* sender = nullptr);
  void btnClearClick(TControl* sender = nullptr);
  void btnRunClick(TControl* sender = nullptr);
  void btnOptionClick(TControl* sender = nullptr);

  // The options in force; the options window replaces it.
  std::function<TScheduleOptions()> ReadOptions = [] { return TScheduleOptions{}; };
  // Starts the main window's prepared burn as a scheduled one: the burn
  // dialog's module sets it (shown, or hidden with the options' boxes). It
  // gives why nothing was written when the burn was refused before it
  // began ("" when it runs, has ended and said so, or the reason is not
  // known).
  std::function<QString(const TScheduleOptions&)> StartScheduledBurn;
  // Starts the audio burning process on the exchange file's tracks; false
  // when it could not; set by the audio module.
  std::function<bool(const QStringList& tracks, const TScheduleOptions&)> StartScheduledAudioBurn;
  // Opens the options window on its schedule page; set by the options module.
  std::function<void()> ShowScheduleOptions;

  TAddScheduleForm* Editor() const { return editor_; }

  // The program's end cut the run whose burn runs (after its work was
  // stopped, `detail` saying what that left): its end is said now, in the
  // log alone, and a burn end that comes after it is not said again. With
  // `written` the drive took the whole track and says it closed the
  // session: the backup is on the disc, and only the burn's own end (its
  // look at what the drive made of the close) was cut.
  void EndCutRun(const QString& detail, bool written = false);

 protected:
  void DoCreate() override;
  void DoClose(TCloseAction& action) override;

 private:
  void BuildLayout();
  void ShowRow(int index);
  void WriteIndex();
  void UpdateTrayHint();
  void OpenEditor(const QString& mode);
  void ForgetRunValueWhenEmpty();
  // One run of a task, from its first step to its end.
  struct TTaskRun {
    std::string Name;
    QString TaskFile;
    TTaskStarter Starter = TTaskStarter::RunButton;
    TScheduleOptions Options;  // Drive: the list's entry once it is found
    // The day the task fell due (a task that waited for other work keeps
    // the day it fell due, also when it begins after midnight); for Run's,
    // the day it began.
    TDateTime Due = 0;
    bool Audio = false;        // its burn is the audio burning process's
    // The recorder's Test Write when the burn started: a change made
    // while it burns (the options' OK applies at once) is not its.
    bool TestWrite = false;
    // The task's sources that were gone and that the user let it burn
    // without, for its end to name.
    std::vector<std::string> LeftOut;
  };
  TTaskRun NewRun(const std::string& name, const QString& task_file, TTaskStarter starter, TDateTime due) const;
  // RunTask for a task that fell due on `due`.
  TTaskHold RunListed(int index, TTaskStarter starter, TDateTime due);
  // A task's end when the program's end has begun before its burn: no
  // task begins then. True when it ended so.
  bool EndedBeforeBurn(const TTaskRun& run);
  // The task's sources that are gone, taken out of `root` with the user's
  // leave; false when the run has ended (nothing left, or not let) or met
  // work begun while its question stood (`met`).
  bool LeaveOutGoneSources(TTaskRun& run, TTaskNode& root, TTaskHold& met);
  // The drive a task names in its words: the one it finds in the list,
  // else the one set.
  static QString NamedDrive(const TScheduleOptions& options);
  TTaskHold RunData(TTaskRun& run);
  TTaskHold RunAudio(TTaskRun& run);
  // Asks for a disc until the drive is ready; false when the run has ended,
  // or (with `met` set) met work that began while a box stood.
  bool WaitUntilReady(TTaskRun& run, TTaskHold& met);
  // Steps shared by data and audio runs before the task file is read;
  // false as for WaitUntilReady.
  bool PrepareRun(const QString& kind, TTaskRun& run, TTaskHold& met);
  // Whether work runs now, or a window of work is open, after a box of the
  // task's: `met` tells which.
  bool WorkBegan(TTaskHold& met) const;
  // The task's drive as the main window lists it now: the schedule's (found
  // by its letter and name when its address moved), the main window's when
  // none is set; "" when it is not listed.
  static QString TaskDrive(const TScheduleOptions& options);
  // Makes `drive` the main window's and the recorder's, whatever drive
  // another window selected on the recorder last.
  static void SelectTaskDrive(const QString& drive);
  // The run's one word at its end: the log line, the box, Last Backup.
  void EndRun(const TTaskRun& run, const TTaskEnd& end);
  // After the start of a run's burn: the run ends now unless its burn runs
  // or has ended (and said so).
  void AfterBurnStart(const TTaskRun& run, const QString& refusal);
  void AnnounceStart(const QString& task_file, const TScheduleOptions& options);
  // A day the last end kept for a task ("Not Made"): the day it fell due
  // and still waited when the program ended.
  struct TNotMade {
    std::string Name;
    TDateTime Due = 0;
  };
  // The start after an end that left tasks waiting: the days kept. They
  // stay in their section until said (ForgetNotMade). A value that is no
  // day on or before today (not one the end wrote, or the clock was set
  // back since) is dropped at once, and said in the log.
  std::vector<TNotMade> TakeNotMade();
  // Adds `day` to the days the task's section keeps for the next start
  // ("Not Made"), with those it keeps already: an end never writes over a
  // day that no start has said. Through Kept; false when it failed.
  bool KeepNotMade(const std::string& name, TDateTime day);
  // Takes a day out of the task's section once a start has said it.
  void ForgetNotMade(const TNotMade& said);
  struct TNotMadeWord {
    TNotMade Day;
    QString Box;
  };
  // After the start's first pass, which looks back to the program's first
  // moment: a task whose kept day's backup that pass neither ran nor left
  // waiting for work says that it was not made, in the log and in a box,
  // with when it is next due. Gives the boxes' words; a day the pass ran or
  // left waiting is taken out of its section at once.
  std::vector<TNotMadeWord> SayNotMade(const std::vector<TNotMade>& kept);
  // Runs `write`, a write of the schedule's file `file`; `what` names what
  // it keeps. One that fails (a full disk, a read-only folder, a file that
  // cannot be read) is said in one line on stderr naming the file and what
  // was not kept, and `so`, what comes of that, and in a box while the
  // program runs (once a file); the schedule goes on. False when it failed.
  bool Kept(const QString& file, const QString& what, const std::function<void()>& write,
            const QString& so = {});
  // A box that holds nothing: shown, and the program goes on at once.
  static void ShowNotice(const QString& text, const QString& caption);
  // Appends `line` to the log, through Kept; `task` names whose line it is.
  void Log(const std::string& task, const std::string& line);
  // What a due task waits for now (TForm1::TaskHold).
  TTaskHold CurrentHold() const;
  // Notes in the log, once, that a due task waits for what `hold` names.
  void NoteWaiting(const TScheduleTask& task, TTaskHold hold, TDateTime due);

  std::vector<TScheduleTask> tasks_;
  // The run whose burn runs: its end comes from the burn's end.
  std::optional<TTaskRun> burning_;
  // The program's end said the end of the run that was burning.
  bool cut_by_program_end_ = false;
  // The day each task last ran for (the day it fell due, also when it
  // waited past midnight) in this run of the program: a task runs once for
  // a day, and one that wrote nothing is not run again for that day until
  // the next start.
  std::map<std::string, TDateTime> ran_;
  // The moment the last timer pass began (before the first, the program's
  // start): a pass looks back to it for tasks that fell due meanwhile and
  // are due no more (MissedDueDay).
  TDateTime looked_ = 0;
  // Tasks whose problem was shown already in this run.
  std::set<std::string> reported_;
  // Tasks that fell due while the program was busy, with the day each fell
  // due: each runs on the first pass after that work has ended. Kept in
  // memory only: a task still waiting when the program ends was not run,
  // and is due at the next start.
  std::map<std::string, TDateTime> waiting_;
  // The tasks whose run (RunListed) is under way, a box of theirs standing.
  std::set<std::string> running_;
  // CheckAtStart has begun the schedule.
  bool begun_ = false;
  // Files whose failed write a box has said in this run.
  std::set<QString> unwritable_;
  TAddScheduleForm* editor_ = nullptr;
};
