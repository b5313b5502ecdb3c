#pragma once
// The backup tasks of the schedule window without the window: how a task is
// kept in Schedule/ScheduleList.ini, when it falls due, and the lines of the
// schedule log. The window and the task editor build on these.

#include <optional>
#include <string>
#include <vector>

#include "app/RunningWork.h"
#include "platform/core/DateTime.h"

class TIniFile;
class TIniSnapshot;

inline constexpr const char* kDataTaskType = "Data CD";
inline constexpr const char* kAudioTaskType = "Audio CD";
inline constexpr const char* kNoTime = "N/A";

// One task: its section of the list file.
struct TScheduleTask {
  std::string Name;
  std::string Type = kDataTaskType;
  std::string Scheduling = "Once";  // or "<count> Days|Weeks|Months"
  std::string Description;
  std::string TaskFile;
  TDateTime BeginDate = 0;
  TDateTime EndDate = 0;
  bool UseTime = false;
  std::string Time = kNoTime;  // "hh:mm" as typed
  bool Equal = false;          // exactly at Time, rather than at or after it
  std::optional<TDateTime> LastBackup;
  // Why the task cannot run ("" when it can): a date in its section that
  // does not read. Such a task is never due and the window reports it.
  std::string Problem;

  bool IsOnce() const { return Scheduling == "Once"; }
};

// A task that fell due and waits for work to end, with the day it fell due.
struct TWaitingTask {
  TScheduleTask Task;
  TDateTime Due = 0;
};

// The longest value a task of the list file may hold, in bytes: a task
// file's path at its longest. A task with a longer value is left out of the
// list (the file keeps its lines as they are), so that no window spends its
// time on megabytes of one value.
inline constexpr std::size_t kLongestScheduleValue = 4096;
// The longest task name in bytes: with ".tsk" after it, it names a file. A
// listed task with a longer name is left out in the same way.
inline constexpr std::size_t kLongestTaskName = 251;

// The tasks in list order, from one read of the file. The index lists its
// first "Count" names, and no more than its keys hold whatever the count
// claims; names the index lists but that are empty are skipped; missing
// keys take their defaults (dates default to `today`). A task whose name the
// task editor would refuse (TaskNameProblem: too long, no plain file name,
// or a name listed before it) or holding more than kLongestScheduleValue
// bytes in a value is left out, and `leftOut` (when given) receives a
// sentence naming it and why. A count that is no number (a damaged file)
// lists the index's names that have a section of their own, and `unread`
// (when given) receives a sentence that says so; a count that disagrees
// with the index is said there too, and the names the index holds beyond
// it that have a section of their own are listed as well (no write of the
// index then drops them).
std::vector<TScheduleTask> LoadScheduleList(const TIniFile& ini, TDateTime today,
                                            std::vector<std::string>* leftOut = nullptr,
                                            std::vector<std::string>* unread = nullptr);
TScheduleTask ReadScheduleTask(const TIniSnapshot& ini, const std::string& name, TDateTime today);
// The index: "Count" and the names in order, replacing the whole index the
// file held, as the window writes it with every change.
void WriteScheduleIndex(TIniFile& ini, const std::vector<std::string>& names);
// Every key of a task's section, as the editor writes a new task.
void WriteScheduleTask(TIniFile& ini, const TScheduleTask& task);

// A repeated task's period as the editor shows it: a count of 1 to 365 and
// "Days", "Weeks" or "Months".
struct TSchedulePeriod {
  int Count = 1;
  std::string Unit = "Days";
  int Days() const;
  std::string Text() const;  // "2 Weeks"
};
std::optional<TSchedulePeriod> ParseSchedulePeriod(const std::string& scheduling);

// Why `name` cannot name a task ("" when it can): the name is a section of
// the list file and the base name of the task's file in the schedule
// folder, so it must be a plain file name that the list does not hold yet
// (names differing only in case are the same task), of at most
// kLongestTaskName bytes.
std::string TaskNameProblem(const std::string& name, const std::vector<std::string>& existing);

// The period of a repeated task in days ("2 Weeks" is 14, a month counts 30
// days); nothing when the text is not a period.
std::optional<int> SchedulePeriodDays(const std::string& scheduling);

// Whether `text` ("hh:mm" as the time box holds it) is a time of day.
bool IsScheduleTimeText(const std::string& text);

// Whether the task is to run at `now`. A task whose time text cannot be read
// is never due.
bool IsTaskDue(const TScheduleTask& task, TDateTime now);

// The first moment at or after `from` at which the task falls due, with its
// Last Backup as it is (the day of that moment is the day a run would
// count); nothing when it is not due again within its dates.
std::optional<TDateTime> NextDueMoment(const TScheduleTask& task, TDateTime from);

// The latest day on which the task fell due at a moment between `from` and
// `to` (the program was running, and no timer pass looked: a start-up box
// stood, or a task's own box) and is no longer due at `to` for that day: its
// exact minute has passed, or the day has. Nothing when there is none, or
// when the task is still due at `to` on the day it fell due.
std::optional<TDateTime> MissedDueDay(const TScheduleTask& task, TDateTime from, TDateTime to);

// The task's next run in words, for one whose backup of `due` was not made:
// "it is next due on 23/03/2026 at 23:58 or later", or that it is not due
// again.
std::string NextDueText(const TScheduleTask& task, TDateTime from);

// What a timer pass does with a task.
enum class TTaskStep { NotDue, Run, Wait };
// A task runs when it is due at `now`, or fell due earlier and is
// `waiting`, and nothing holds it; while `hold` holds it (work runs, or the
// user has a window of work open) it waits (a task due at an exact minute
// that passes meanwhile still runs once the hold has gone).
TTaskStep NextTaskStep(const TScheduleTask& task, TDateTime now, bool waiting, TTaskHold hold);

// The schedule timer's interval: every second as soon as one task must start
// at an exact time, else every ten seconds.
int ScheduleTimerInterval(const std::vector<TScheduleTask>& tasks);

// The start and wait lines name the drive after the time, when given.
std::string ScheduleStartLogLine(const std::string& taskFile, TDateTime now, const std::string& drive = {});
// The done line names the task's file and its drive after the time.
std::string ScheduleDoneLogLine(TDateTime now, const std::string& taskFile = {}, const std::string& drive = {});
// The line of a due task that waits for what `hold` names: work to end, or
// a window of work the user has open.
std::string ScheduleWaitLogLine(const std::string& taskFile, TTaskHold hold, TDateTime now,
                                const std::string& drive = {});
// What the Run button says while `hold` holds: no task runs then. It names
// the task and the drive it would have used.
std::string ScheduleBusyText(TTaskHold hold, const std::string& taskName, const std::string& drive);

// How a task's run ended: it wrote its disc (and the burn read it back), the
// user declined it at its start question, or it wrote nothing, for a reason.
enum class TTaskEndKind { Written, Declined, NotWritten };
// When a due task that wrote nothing says so in a box: with "Inform me" on
// (a run that nobody watches says it in the log alone), always (the drive is
// gone, the task file is missing, the burn only simulated), or never, as
// nobody can see one (the program is ending). Run's task always says its
// end in a box but when nobody can see one.
enum class TTaskBox { IfInformed, Always, Never };
struct TTaskEnd {
  TTaskEndKind Kind = TTaskEndKind::NotWritten;
  std::string Reason;  // why nothing was written; for a written one, what it adds
  TTaskBox Box = TTaskBox::IfInformed;
  std::string Caption = "Information";  // the box's
  static TTaskEnd Written(std::string note = {}) {
    TTaskEnd end = Of(TTaskEndKind::Written);
    end.Reason = std::move(note);
    return end;
  }
  static TTaskEnd Declined() { return Of(TTaskEndKind::Declined); }
  static TTaskEnd NotWritten(std::string reason, TTaskBox box = TTaskBox::IfInformed) {
    TTaskEnd end = Of(TTaskEndKind::NotWritten);
    end.Reason = std::move(reason);
    end.Box = box;
    return end;
  }

 private:
  static TTaskEnd Of(TTaskEndKind kind) {
    TTaskEnd end;
    end.Kind = kind;
    return end;
  }
};
// Who started the run: the timer, for a task that fell due, or the
// window's Run button.
enum class TTaskStarter { Timer, RunButton };
// What the program says at the end of a task's run. Only a written task is
// "done", and only a run the timer started that wrote its disc counts as
// the day's run (Last Backup, the day the run began): a task that wrote
// nothing, or that the user declined, is not run again while the program
// runs, and falls due again at the next start while its schedule allows.
struct TTaskEndWord {
  std::string LogLine;  // for the schedule log (when it is kept)
  std::string BoxText;  // "" when no box is shown
  bool WritesLastBackup = false;
};
// `drive` is the drive's text in the drive list; `inform` the options' "Inform
// me".
TTaskEndWord TaskEndWord(const TTaskEnd& end, TTaskStarter starter, const std::string& taskName,
                         const std::string& taskFile, const std::string& drive, bool inform, TDateTime now);

// The drive-list entry ("0:1:0,E: NAME") that stands for the drive kept as
// `wanted`: the same text, or else the one with the same letter and name (a
// drive's address changes as other drives come and go); -1 when none is.
int FindScheduleDrive(const std::vector<std::string>& items, const std::string& wanted);

// `text` as one line of the log: its line ends become blanks, so that every
// entry of the log is one line that names its task and its day.
std::string OneLogLine(const std::string& text);

// The line of a task that still waited when the program ended: not written,
// and `fate` says what the next start does with it.
std::string ScheduleEndedWaitingLogLine(const std::string& taskFile, TDateTime now, const std::string& drive,
                                        const std::string& fate);

// Adds one line to the log file, creating it when missing; lines end in CR LF.
// A line end within `line` becomes a blank (OneLogLine).
void AppendScheduleLog(const std::string& logFile, const std::string& line);
