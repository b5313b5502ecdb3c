#include "app/scheduleTasks.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <map>
#include <string_view>

#include "platform/core/FileUtils.h"
#include "platform/core/Formats.h"
#include "platform/core/IniFile.h"
#include "platform/core/StringList.h"

namespace {

constexpr const char* kTimeKey = "Time";
constexpr const char* kCountSection = "Count";
constexpr const char* kIndexSection = "Task";
const std::string kIndexKeyPrefix = "Task";
// A wait for a drive that a window serves outside any work, as the log and
// Run name it.
constexpr const char* kDriveWaitText = "a window's wait for its drive to become ready";

// Whole days from `from` to `to`.
int DaysBetween(TDateTime from, TDateTime to) {
  return static_cast<int>(std::floor(DateOf(to)) - std::floor(DateOf(from)));
}

// "hh:mm" as the editor's time box gives it; nothing when it does not read.
std::optional<TDateTime> TimeOfDay(const std::string& text) {
  const auto colon = text.find(':');
  if (colon == std::string::npos) return std::nullopt;
  const int hour = StrToIntDef(text.substr(0, colon), -1);
  const int minute = StrToIntDef(text.substr(colon + 1), -1);
  TDateTime time;
  if (!TryEncodeTime(hour, minute, 0, 0, time)) return std::nullopt;
  return time;
}

// The position a key of the index section stands for: n for "Task<n>" as
// the index writes it (any case), nothing for other keys.
std::optional<int> IndexPosition(const std::string& key) {
  if (key.size() <= kIndexKeyPrefix.size() ||
      !AnsiSameText(key.substr(0, kIndexKeyPrefix.size()), kIndexKeyPrefix))
    return std::nullopt;
  const std::string digits = key.substr(kIndexKeyPrefix.size());
  const int position = StrToIntDef(digits, -1);
  // "Task01" or "Task+1" is not the key a read of "Task1" finds.
  if (position < 0 || IntToStr(position) != digits) return std::nullopt;
  return position;
}

bool IsControl(char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }

// A name as a message shows it: control characters become "?".
std::string Shown(std::string name) {
  std::replace_if(name.begin(), name.end(), IsControl, '?');
  return name;
}

}  // namespace

bool IsScheduleTimeText(const std::string& text) { return TimeOfDay(text).has_value(); }

TScheduleTask ReadScheduleTask(const TIniSnapshot& ini, const std::string& name, TDateTime today) {
  TScheduleTask task;
  task.Name = name;
  task.Type = ini.ReadString(name, "Type", kDataTaskType);
  task.Scheduling = ini.ReadString(name, "Scheduling", "Once");
  task.Description = ini.ReadString(name, "Description", "");
  task.TaskFile = ini.ReadString(name, "Task File", "");
  // A date that does not read must not quietly become today: a task would
  // then fall due every day.
  auto read_date = [&](const char* key) -> std::optional<TDateTime> {
    if (!ini.ValueExists(name, key)) return std::nullopt;
    TDateTime value;
    if (TryStrToDate(ini.ReadString(name, key, ""), value)) return value;
    if (task.Problem.empty())
      task.Problem = "The \"" + std::string(key) + "\" of the task \"" + name + "\" cannot be read.";
    return std::nullopt;
  };
  task.BeginDate = read_date("Begin Date").value_or(DateOf(today));
  const std::optional<TDateTime> end = read_date("End Date");
  task.EndDate = task.IsOnce() ? task.BeginDate : end.value_or(DateOf(today));
  task.UseTime = ini.ReadBool(name, "Use Time", false);
  task.Time = ini.ReadString(name, kTimeKey, kNoTime);
  task.Equal = ini.ReadBool(name, "Equal", false);
  task.LastBackup = read_date("Last Backup");
  return task;
}

std::vector<TScheduleTask> LoadScheduleList(const TIniFile& file, TDateTime today,
                                            std::vector<std::string>* leftOut,
                                            std::vector<std::string>* unread) {
  // One look at the file, and a list no longer than the keys it holds: the
  // count is only what the file claims.
  const TIniSnapshot ini(file);
  int count = ini.ReadInteger(kCountSection, "Value", 0);
  // A count that is no number (a damaged file) hides no task: the index's
  // names that have a section of their own are listed, and the next write
  // of the index keeps them. Without that, the first change to the list
  // would write an index of its own over theirs.
  const bool count_read =
      !ini.ValueExists(kCountSection, "Value") || ini.ReadInteger(kCountSection, "Value", -1) >= 0;
  if (!count_read) {
    count = INT_MAX;
    if (unread)
      unread->push_back("Its task count ([" + std::string(kCountSection) + "] Value=\"" +
                        Shown(ini.ReadString(kCountSection, "Value", "")).substr(0, 64) +
                        "\") is no number: the tasks its index names that have a section of their own are "
                        "listed.");
  }
  std::vector<std::pair<int, std::string>> listed;
  // A count that disagrees with its index hides no task either: a name the
  // index holds beyond the count that has a section of its own is listed
  // (the next write of the index keeps it), and the disagreement is said.
  std::vector<std::string> beyond;
  int within = 0;
  for (const std::string& key : ini.Keys(kIndexSection)) {
    const std::optional<int> position = IndexPosition(key);
    if (!position) continue;
    std::string name = ini.ReadString(kIndexSection, key, "");
    const bool has_section = !name.empty() && !ini.Keys(name).empty();
    if (*position >= count) {
      if (!has_section) continue;
      beyond.push_back(kIndexKeyPrefix + IntToStr(*position) + "=\"" + Shown(name).substr(0, 64) + "\"");
    } else {
      ++within;
      if (!count_read && !has_section) continue;
    }
    listed.emplace_back(*position, std::move(name));
  }
  if (count_read && unread && (!beyond.empty() || within < count)) {
    std::string said = "Its task count ([" + std::string(kCountSection) + "] Value=" + IntToStr(count) +
                       ") disagrees with its index, which holds " + IntToStr(within + static_cast<int>(beyond.size())) +
                       " task names";
    if (!beyond.empty()) {
      said += ": the tasks it names beyond the count that have a section of their own are listed too (";
      for (std::size_t i = 0; i < beyond.size() && i < 10; ++i) said += (i ? ", " : "") + beyond[i];
      if (beyond.size() > 10) said += ", ... and " + IntToStr(static_cast<int>(beyond.size() - 10)) + " more";
      said += ").";
    } else {
      said += ": the tasks it names are listed.";
    }
    unread->push_back(said);
  }
  std::sort(listed.begin(), listed.end());
  std::vector<TScheduleTask> tasks;
  // The names kept so far, by their lower case: names differing only in
  // case are one task.
  std::map<std::string, std::string> kept;
  auto leave_out = [&](const std::string& why) {
    if (leftOut) leftOut->push_back(why);
  };
  for (const auto& [position, name] : listed) {
    if (name.empty()) continue;
    // A name the task editor would refuse is left out as well: the timer
    // would write its section, and a name that is no plain file name would
    // lead the task's file out of the schedule folder.
    const std::string listed_as = "The task listed as \"" + kIndexKeyPrefix + IntToStr(position) + "\"";
    if (name.size() > kLongestTaskName) {
      leave_out(listed_as + " has a name of " +
                IntToStr(static_cast<int>(std::min<std::size_t>(name.size(), INT_MAX))) + " bytes.");
      continue;
    }
    const auto same = kept.find(AnsiLowerCase(name));
    const std::vector<std::string> existing =
        same == kept.end() ? std::vector<std::string>{} : std::vector<std::string>{same->second};
    if (const std::string problem = TaskNameProblem(name, existing); !problem.empty()) {
      leave_out(listed_as + ", \"" + Shown(name) + "\": " + problem);
      continue;
    }
    TScheduleTask task = ReadScheduleTask(ini, name, today);
    const std::pair<const char*, const std::string*> values[] = {{"Type", &task.Type},
                                                                 {"Scheduling", &task.Scheduling},
                                                                 {"Description", &task.Description},
                                                                 {"Task File", &task.TaskFile},
                                                                 {kTimeKey, &task.Time}};
    const auto too_long = std::find_if(std::begin(values), std::end(values),
                                       [](const auto& v) { return v.second->size() > kLongestScheduleValue; });
    if (too_long != std::end(values)) {
      leave_out("The \"" + std::string(too_long->first) + "\" of the task \"" + name + "\" is " +
                IntToStr(static_cast<int>(std::min<std::size_t>(too_long->second->size(), INT_MAX))) +
                " bytes long.");
      continue;
    }
    kept.emplace(AnsiLowerCase(name), name);
    tasks.push_back(std::move(task));
  }
  return tasks;
}

void WriteScheduleIndex(TIniFile& ini, const std::vector<std::string>& names) {
  ini.WriteInteger(kCountSection, "Value", static_cast<int>(names.size()));
  for (std::size_t i = 0; i < names.size(); ++i)
    ini.WriteString(kIndexSection, kIndexKeyPrefix + IntToStr(static_cast<int>(i)), names[i]);
  // A shorter list leaves no name behind it. Only the index keys go: a task
  // named like the index section keeps its own keys there.
  ini.DeleteKeys(kIndexSection, [&](const std::string& key) {
    const std::optional<int> position = IndexPosition(key);
    return position && static_cast<std::size_t>(*position) >= names.size();
  });
}

void WriteScheduleTask(TIniFile& ini, const TScheduleTask& task) {
  const std::string& s = task.Name;
  ini.WriteString(s, "Type", task.Type);
  ini.WriteString(s, "Scheduling", task.Scheduling);
  ini.WriteString(s, "Description", task.Description);
  ini.WriteString(s, "Task File", task.TaskFile);
  ini.WriteDate(s, "Begin Date", task.BeginDate);
  ini.WriteDate(s, "End Date", task.EndDate);
  ini.WriteBool(s, "Use Time", task.UseTime);
  ini.WriteString(s, kTimeKey, task.Time);
  ini.WriteBool(s, "Equal", task.Equal);
  if (task.LastBackup) ini.WriteDate(s, "Last Backup", *task.LastBackup);
}

int TSchedulePeriod::Days() const {
  if (Unit == "Weeks") return 7 * Count;
  if (Unit == "Months") return 30 * Count;
  return Count;
}

std::string TSchedulePeriod::Text() const { return IntToStr(Count) + " " + Unit; }

std::optional<TSchedulePeriod> ParseSchedulePeriod(const std::string& scheduling) {
  const auto blank = scheduling.find(' ');
  if (blank == std::string::npos) return std::nullopt;
  TSchedulePeriod period;
  period.Count = StrToIntDef(scheduling.substr(0, blank), 0);
  period.Unit = scheduling.substr(blank + 1);
  if (period.Count <= 0) return std::nullopt;
  if (period.Unit != "Days" && period.Unit != "Weeks" && period.Unit != "Months") return std::nullopt;
  return period;
}

std::optional<int> SchedulePeriodDays(const std::string& scheduling) {
  const std::optional<TSchedulePeriod> period = ParseSchedulePeriod(scheduling);
  if (!period) return std::nullopt;
  return period->Days();
}

std::string TaskNameProblem(const std::string& name, const std::vector<std::string>& existing) {
  if (Trim(name).empty()) return "Please enter the Task Name.";
  if (name.size() > kLongestTaskName)
    return "A task name can be at most " + IntToStr(static_cast<int>(kLongestTaskName)) +
           " bytes long: it names the task's file.";
  // The list file would read the name back without them.
  if (Trim(name) != name) return "A task name cannot begin or end with a blank.";
  const bool bad_character = std::any_of(name.begin(), name.end(), [](char c) {
    return IsControl(c) || std::string_view("/\\:]").find(c) != std::string_view::npos;
  });
  if (bad_character || name == "." || name.find("..") != std::string::npos)
    return "A task name cannot hold \"/\", \"\\\", \":\", \"]\", \"..\" or control characters.";
  for (const std::string& other : existing) {
    if (AnsiSameText(other, name)) return "A task named \"" + other + "\" exists already.";
  }
  return {};
}

bool IsTaskDue(const TScheduleTask& task, TDateTime now) {
  if (!task.Problem.empty()) return false;
  const TDateTime today = DateOf(now);
  if (today < DateOf(task.BeginDate) || today > DateOf(task.EndDate)) return false;
  if (task.IsOnce()) {
    const TDateTime last = task.LastBackup ? DateOf(*task.LastBackup) : today - 1;
    if (last == today || DateOf(task.BeginDate) != today) return false;
  } else {
    const std::optional<int> period = SchedulePeriodDays(task.Scheduling);
    if (!period) return false;
    const int days = task.LastBackup ? DaysBetween(*task.LastBackup, today) : 0;
    // A task missed on its day waits for the next whole period.
    if (days <= 0 || days < *period || days % *period != 0) return false;
  }
  if (!task.UseTime || task.Time == kNoTime) return true;
  const std::optional<TDateTime> at = TimeOfDay(task.Time);
  if (!at) return false;
  int hour, minute, second, ms;
  DecodeTime(now, hour, minute, second, ms);
  int set_hour, set_minute, set_second, set_ms;
  DecodeTime(*at, set_hour, set_minute, set_second, set_ms);
  const int now_minutes = hour * 60 + minute, set_minutes = set_hour * 60 + set_minute;
  // The timer ticks about once a second, and a message box can hold it up:
  // "exactly at" means anywhere within the set minute.
  return task.Equal ? now_minutes == set_minutes : now_minutes >= set_minutes;
}

namespace {

// A task's moments of day `day` at which it may fall due: from `first`
// until before `last`.
struct TDueWindow {
  TDateTime first = 0, last = 0;
};
std::optional<TDueWindow> DueWindow(const TScheduleTask& task, TDateTime day) {
  const TDateTime second = EncodeTime(0, 0, 1, 0);
  if (!task.UseTime || task.Time == kNoTime) return TDueWindow{day, day + 1};
  const std::optional<TDateTime> at = TimeOfDay(task.Time);
  if (!at) return std::nullopt;
  // A second into the minute, so that no rounding takes it to the minute
  // before.
  const TDateTime first = day + *at + second;
  return TDueWindow{first, task.Equal ? day + *at + EncodeTime(0, 1, 0, 0) : day + 1};
}

// The longest a search for a task's next day goes: a period of 365 months.
constexpr int kLongestSearchDays = 365 * 30 + 1;

}  // namespace

std::optional<TDateTime> NextDueMoment(const TScheduleTask& task, TDateTime from) {
  if (!task.Problem.empty()) return std::nullopt;
  const TDateTime today = DateOf(from);
  const TDateTime last = std::min<TDateTime>(DateOf(task.EndDate), today + kLongestSearchDays);
  for (TDateTime day = std::max<TDateTime>(today, DateOf(task.BeginDate)); day <= last; day += 1) {
    const std::optional<TDueWindow> window = DueWindow(task, day);
    if (!window) return std::nullopt;
    if (window->last <= from) continue;
    const TDateTime probe = std::max(window->first, from);
    if (IsTaskDue(task, probe)) return probe;
  }
  return std::nullopt;
}

std::optional<TDateTime> MissedDueDay(const TScheduleTask& task, TDateTime from, TDateTime to) {
  if (!task.Problem.empty() || from >= to) return std::nullopt;
  const TDateTime first_day = std::max<TDateTime>(DateOf(from), DateOf(to) - kLongestSearchDays);
  for (TDateTime day = DateOf(to); day >= first_day; day -= 1) {
    const std::optional<TDueWindow> window = DueWindow(task, day);
    if (!window) return std::nullopt;
    if (window->last <= from || window->first > to) continue;
    if (!IsTaskDue(task, std::max(window->first, from))) continue;
    // Still due now on that day: the pass runs it as it is.
    if (day == DateOf(to) && IsTaskDue(task, to)) return std::nullopt;
    return day;
  }
  return std::nullopt;
}

std::string NextDueText(const TScheduleTask& task, TDateTime from) {
  const std::optional<TDateTime> next = NextDueMoment(task, from);
  if (!next) return "it is not due again";
  std::string text = "it is next due on " + DateToStr(*next);
  if (task.UseTime && task.Time != kNoTime)
    text += task.Equal ? " at exactly " + task.Time : " at " + task.Time + " or later";
  return text;
}

TTaskStep NextTaskStep(const TScheduleTask& task, TDateTime now, bool waiting, TTaskHold hold) {
  if (!task.Problem.empty()) return TTaskStep::NotDue;
  if (!waiting && !IsTaskDue(task, now)) return TTaskStep::NotDue;
  return hold.Holds() ? TTaskStep::Wait : TTaskStep::Run;
}

int ScheduleTimerInterval(const std::vector<TScheduleTask>& tasks) {
  for (const TScheduleTask& task : tasks) {
    if (task.UseTime && task.Time != kNoTime && task.Equal) return 1000;
  }
  return 10000;
}

std::string ScheduleStartLogLine(const std::string& taskFile, TDateTime now, const std::string& drive) {
  return "Start backup task:" + taskFile + " " + DateToStr(now) + " " + TimeToStr(now) +
         (drive.empty() ? "" : " Drive " + drive);
}

std::string ScheduleDoneLogLine(TDateTime now, const std::string& taskFile, const std::string& drive) {
  std::string line = "Backup task done " + DateToStr(now) + " " + TimeToStr(now);
  if (!taskFile.empty()) line += " " + taskFile;
  if (!drive.empty()) line += " Drive " + drive;
  return line;
}

std::string ScheduleWaitLogLine(const std::string& taskFile, TTaskHold hold, TDateTime now,
                                const std::string& drive) {
  const std::string what =
      hold.work != TRunningWork::None ? RunningWorkText(hold.work) + " to end"
      : hold.drive_wait               ? std::string(kDriveWaitText) + " to end"
                        : "the window \"" + WorkWindowCaption(hold.window) + "\" that the user has open";
  return "Backup task waits for " + what + ":" + taskFile + " " + DateToStr(now) + " " + TimeToStr(now) +
         (drive.empty() ? "" : " Drive " + drive);
}

std::string ScheduleBusyText(TTaskHold hold, const std::string& taskName, const std::string& drive) {
  const std::string task = "The backup task \"" + taskName + "\" (drive " +
                           (drive.empty() ? std::string("(none set)") : drive) + ")";
  if (hold.work == TRunningWork::None && hold.drive_wait)
    return task + " cannot run during " + kDriveWaitText + ". Please run it again once that wait has ended.";
  if (hold.work == TRunningWork::None)
    return task + " cannot run while the window \"" + WorkWindowCaption(hold.window) +
           "\" is open. Please run it again once that window is closed or its work has ended.";
  return task + " cannot run while " + RunningWorkText(hold.work) +
         " is running. Please run it again once that has ended.";
}

std::string OneLogLine(const std::string& text) {
  std::string line;
  line.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c != '\r' && c != '\n') {
      line += c;
      continue;
    }
    // A line end (CR LF, LF, CR, or several) is one blank.
    while (i + 1 < text.size() && (text[i + 1] == '\r' || text[i + 1] == '\n')) ++i;
    if (!line.empty() && line.back() != ' ' && i + 1 < text.size()) line += ' ';
  }
  return line;
}

std::string ScheduleEndedWaitingLogLine(const std::string& taskFile, TDateTime now, const std::string& drive,
                                        const std::string& fate) {
  return OneLogLine("Backup task not written:" + taskFile + " " + DateToStr(now) + " " + TimeToStr(now) +
                    " Drive " + (drive.empty() ? std::string("(none set)") : drive) +
                    ": The program was ended while the task waited to run: " + fate + ".");
}

namespace {

// `text` ended as a sentence, for words that follow it: a drive's own
// words ("... NO SESSION CAN BE ADDED") often end in none.
std::string Sentence(std::string text) {
  while (!text.empty() &&
         (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n'))
    text.pop_back();
  if (!text.empty() && text.back() != '.' && text.back() != '!' && text.back() != '?') text += '.';
  return text;
}

}  // namespace

TTaskEndWord TaskEndWord(const TTaskEnd& end, TTaskStarter starter, const std::string& taskName,
                         const std::string& taskFile, const std::string& drive, bool inform, TDateTime now) {
  const std::string when = DateToStr(now) + " " + TimeToStr(now);
  const bool by_timer = starter == TTaskStarter::Timer;
  const std::string again = "It runs again when the program next starts while the task is due.";
  const std::string on = drive.empty() ? std::string("(none set)") : drive;
  const std::string task = "The backup task \"" + taskName + "\"";
  TTaskEndWord word;
  bool boxed = !by_timer && end.Box != TTaskBox::Never;
  switch (end.Kind) {
    case TTaskEndKind::Written:
      word.LogLine = ScheduleDoneLogLine(now, taskFile, on) + (end.Reason.empty() ? "" : ": " + end.Reason);
      word.WritesLastBackup = by_timer;
      word.BoxText = task + " is done: it was written on the drive " + on + "." +
                     (end.Reason.empty() ? "" : "\n" + end.Reason);
      break;
    case TTaskEndKind::Declined:
      word.LogLine = "Backup task cancelled by the user:" + taskFile + " " + when + " Drive " + on +
                     (by_timer ? " " + again : "");
      word.BoxText = task + " was cancelled: nothing was written on the drive " + on + ".";
      break;
    case TTaskEndKind::NotWritten:
      word.LogLine = "Backup task not written:" + taskFile + " " + when + " Drive " + on + ": " +
                     (by_timer ? Sentence(end.Reason) + " " + again : end.Reason);
      word.BoxText = task + " wrote nothing on the drive " + on + ":\n" +
                     (by_timer ? Sentence(end.Reason) + "\n\n" + again : end.Reason);
      boxed = boxed || end.Box == TTaskBox::Always || (end.Box == TTaskBox::IfInformed && inform);
      break;
  }
  if (!boxed) word.BoxText.clear();
  word.LogLine = OneLogLine(word.LogLine);
  return word;
}

int FindScheduleDrive(const std::vector<std::string>& items, const std::string& wanted) {
  const auto exact = std::find(items.begin(), items.end(), wanted);
  if (exact != items.end()) return static_cast<int>(exact - items.begin());
  // "ADDRESS,L: NAME": what follows the address is the drive's letter and
  // name, which stay when the drive's address moves.
  const auto comma = wanted.find(',');
  if (comma == std::string::npos || wanted.size() < comma + 3) return -1;
  const std::string own = wanted.substr(comma + 1);
  for (std::size_t i = 0; i < items.size(); ++i) {
    const auto at = items[i].find(',');
    if (at != std::string::npos && items[i].compare(at + 1, std::string::npos, own) == 0) return static_cast<int>(i);
  }
  return -1;
}

void AppendScheduleLog(const std::string& logFile, const std::string& line) {
  TStringList lines;
  if (FileExists(logFile)) lines.LoadFromFile(logFile);
  lines.Add(OneLogLine(line));
  lines.SaveToFile(logFile);
}
