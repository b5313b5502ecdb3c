#include "app/schedule.h"

#include <QApplication>
#include <QFile>
#include <QTimer>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>

#include "app/AddSchedule.h"
#include "app/AppGlobals.h"
#include "app/DiscCheck.h"
#include "app/ProgramEnd.h"
#include "app/QuitGuard.h"
#include "app/TaskFile.h"
#include "app/ToolButtons.h"
#include "app/Unit1.h"
#include "app/start.h"
#include "effects/QRXTrayIcon.h"
#include "platform/core/DateTime.h"
#include "platform/core/Exceptions.h"
#include "platform/core/FileUtils.h"
#include "platform/core/IniFile.h"
#include "platform/core/StderrLines.h"
#include "platform/core/StringList.h"
#include "platform/gui/Application.h"
#include "platform/gui/Autostart.h"
#include "platform/gui/Dialogs.h"
#include "platform/gui/InputTrace.h"
#include "platform/gui/ListView.h"
#include "platform/gui/MessageWindow.h"
#include "platform/gui/StdCtrls.h"
#include "platform/gui/Timer.h"
#include "recorder/xrCDBC.h"
#include "skin/se_binding_bars.h"
#include "skin/se_binding_buttons.h"
#include "skin/se_binding_views.h"
#include "skin/se_skinform.h"

namespace {

const char* const kColumns[] = {"Task Name", "Disc Volume", "Type",     "Scheduling",     "Description",
                                "Task File", "Begin Date",  "End Date", "Time",           "Equal or Later"};
constexpr int kColumnWidths[] = {110, 90, 70, 80, 120, 200, 80, 80, 50, 90};

QString Q(const std::string& s) { return QString::fromStdString(s); }
std::string S(const QString& s) { return s.toStdString(); }

// The task's file name without its folder and its four-character extension,
// as the start question names it.
QString TaskTitle(const QString& task_file) {
  const QString name = QFileInfo(task_file).fileName();
  return name.left(std::max<int>(0, name.size() - 4));
}

// The task file's text; empty, with why in `problem`, when it cannot be read.
std::string TaskText(const QString& path, QString& problem) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    problem = "The task file \"" + path + "\" cannot be read: " + file.errorString() + ".";
    return {};
  }
  return file.readAll().toStdString();
}

// How many of a task's gone sources its words name: a task of a whole disk
// whose files have all gone names a few, and how many more, not megabytes.
constexpr std::size_t kNamedSources = 20;

// The first kNamedSources of `sources`, each after `before`, and how many
// more there are.
std::string NamedSources(const std::vector<std::string>& sources, const std::string& before) {
  std::string text;
  const std::size_t named = std::min(sources.size(), kNamedSources);
  for (std::size_t i = 0; i < named; ++i) text += before + sources[i];
  if (sources.size() > named) text += before + "... and " + std::to_string(sources.size() - named) + " more";
  return text;
}

// What a written run's end adds about the sources it burned without.
std::string LeftOutNote(const std::vector<std::string>& left_out) {
  if (left_out.empty()) return {};
  std::string note = "Left out, as they were gone:";
  note += NamedSources(left_out, " ") + ".";
  return note;
}

// "Its line 3 is", "Its lines 1, 2 and 7 are", at most ten of them named.
QString UnreadLinesText(const std::vector<int>& lines) {
  const std::size_t named = std::min<std::size_t>(lines.size(), 10);
  QString text = lines.size() == 1 ? QString("Its line ") : QString("Its lines ");
  for (std::size_t i = 0; i < named; ++i) {
    if (i > 0) text += i + 1 == named && named == lines.size() ? " and " : ", ";
    text += QString::number(lines[i]);
  }
  if (lines.size() > named) text += QString(" and %1 more").arg(lines.size() - named);
  return text + (lines.size() == 1 ? " is" : " are");
}

// The key of a task's section that keeps, from the program's end until a
// start has said them, the days a task fell due and whose backup was not
// made; several days stand one after the other, each followed by "; " but
// the last.
constexpr const char* kNotMadeKey = "Not Made";
constexpr char kNotMadeSeparator = ';';

// The days "Not Made" holds, as text, in order.
std::vector<std::string> NotMadePieces(const std::string& value) {
  std::vector<std::string> pieces;
  std::string::size_type from = 0;
  for (;;) {
    const auto at = value.find(kNotMadeSeparator, from);
    pieces.push_back(Trim(value.substr(from, at == std::string::npos ? std::string::npos : at - from)));
    if (at == std::string::npos) break;
    from = at + 1;
  }
  return pieces;
}

std::string NotMadeValue(const std::vector<std::string>& pieces) {
  std::string value;
  for (const std::string& piece : pieces) value += (value.empty() ? "" : std::string(1, kNotMadeSeparator) + " ") + piece;
  return value;
}

// Why a run cut by the program's end wrote nothing (or what it left).
std::string ProgramEndReason(const QString& detail) {
  // The recorder's words about a cut burn end as sentences.
  if (detail.isEmpty()) return "The program was ended while the task ran.";
  return "The program was ended while the task ran: " + S(detail) + (detail.endsWith('.') ? "" : ".");
}

}  // namespace

TScheduleForm::TScheduleForm(TComponent* owner) : TForm(owner), looked_(Now()) {}

TScheduleForm::~TScheduleForm() = default;

QString TScheduleForm::ScheduleFolder() { return AppStrings().UserDataPath("Schedule"); }
QString TScheduleForm::ListFile() { return ScheduleFolder() + "/ScheduleList.ini"; }
QString TScheduleForm::LogFile() { return ScheduleFolder() + "/Log.txt"; }

QString TScheduleForm::TaskFilePath(const QString& name, const QString& type) {
  return ScheduleFolder() + "/" + name + (type == kAudioTaskType ? ".atf" : ".tsk");
}

void TScheduleForm::DoCreate() {
  AppForms().ScheduleForm = this;
  BuildLayout();
  LoadList();
  UpdateTimerInterval();
  UpdateTrayHint();
  if (TStartForm* start = AppForms().StartForm) {
    start->OpenBackup = [this] { Show(); };
    start->ScheduledTaskCount = [this] { return static_cast<int>(tasks_.size()); };
  }
  if (TForm1* main = AppForms().Form1) {
    main->ScheduledBurnEnded = [this, main](const QString& error) {
      // The run's end was said when the program's end cut it.
      if (!burning_ && cut_by_program_end_) return;
      // A burn the schedule did not start as a task's (none is known) is
      // still said in the log.
      TTaskRun run;
      if (burning_) {
        run = *burning_;
      } else {
        run.Starter = TTaskStarter::Timer;
        run.Options = ReadOptions();
        run.TestWrite = main->qcdb().BurnTestWrite();
      }
      burning_.reset();
      // A test write goes through the burn and leaves the disc as it was:
      // no backup was made. The Test Write in force when the burn started
      // decides, whatever the options set since.
      const bool simulated = !run.Audio && run.TestWrite;
      // The words say how it stands now: the options may have turned Test
      // Write off while the burn ran.
      const std::string test_write =
          std::string(
              "Test Write was on (Options, Burning) when the burn began: the drive only simulated the "
              "burn, and the disc is as it was before. ") +
          (main->qcdb().TestWrite() ? "Uncheck Test Write to back the task up."
                                    : "Test Write is off now: the task's next run writes its disc.");
      EndRun(run, !error.isEmpty() ? TTaskEnd::NotWritten(S(error))
                  : simulated      ? TTaskEnd::NotWritten(test_write, TTaskBox::Always)
                                   : TTaskEnd::Written(LeftOutNote(run.LeftOut)));
    };
  }
  TForm::DoCreate();
}

void TScheduleForm::BuildLayout() {
  SetCaption("Schedule a backup");
  SetFormStyle(fsStayOnTop);
  SetBounds(0, 0, 760, 380);
  SetPosition(poScreenCenter);

  SeSkinForm1 = Create<TSeSkinForm>(this);
  SeSkinForm1->SetBorderIcons(kbiClose | kbiSystemMenu | kbiMinimize | kbiMaximize);
  SeSkinForm1->SetSkinEngine(AppSkinEngine());

  tbTask = Create<TSeSkinToolBar>(this);
  tbTask->SetSkinEngine(AppSkinEngine());
  tbTask->SetParent(this);
  tbTask->SetAlign(alTop);
  tbTask->SetHeight(kToolButtonHeight + 4);
  tbTask->SetBorderWidth(2);
  tbTask->SetButtonAutoSize(false);
  // The bar lines its buttons up in the order of their positions.
  TToolRow row{this, tbTask, AppSkinEngine()};
  auto button = [&](const QString& caption, TToolGlyph glyph, int width, void (TScheduleForm::*handler)(TControl*)) {
    TSeSkinSpeedButton* b = AddToolButton(row, caption, QString(), glyph, width);
    b->OnClick = [this, handler](TControl* c) { (this->*handler)(c); };
    return b;
  };
  btnAdd = button("Add", TToolGlyph::AddTask, 44, &TScheduleForm::btnAddClick);
  btnEdit = button("Edit", TToolGlyph::EditTask, 44, &TScheduleForm::btnEditClick);
  btnDelete = button("Delete", TToolGlyph::DeleteTask, 50, &TScheduleForm::btnDeleteClick);
  btnClear = button("Clear", TToolGlyph::Clear, 44, &TScheduleForm::btnClearClick);
  AddToolDivider(row, 6);
  btnRun = button("Run", TToolGlyph::Run, 44, &TScheduleForm::btnRunClick);
  AddToolDivider(row, 6);
  btnOption = button("Options", TToolGlyph::Options, 54, &TScheduleForm::btnOptionClick);

  ltvTask = Create<TSeSkinSListView>(this);
  ltvTask->SetSkinEngine(AppSkinEngine());
  ltvTask->SetParent(this);
  ltvTask->SetAlign(alClient);
  ltvTask->SetViewStyle(vsReport);
  ltvTask->SetRowSelect(true);
  ltvTask->SetReadOnly(true);
  for (int i = 0; i < 10; ++i) {
    TListColumn* column = ltvTask->Columns()->Add();
    column->SetCaption(kColumns[i]);
    column->SetWidth(kColumnWidths[i]);
  }
  ltvTask->OnDblClick = [this](TControl* c) { btnEditClick(c); };

  Timer1 = Create<TTimer>(this);
  Timer1->SetInterval(10000);
  Timer1->OnTimer = [this](TTimer* t) { Timer1Timer(t); };
  // Off until the start-up has ended (CheckAtStart).
  Timer1->SetEnabled(false);
}

void TScheduleForm::LoadList() {
  ltvTask->Items()->Clear();
  tasks_.clear();
  std::vector<std::string> left_out, unread;
  std::vector<int> unread_lines;
  if (FileExists(S(ListFile()))) {
    const TIniFile ini(S(ListFile()));
    tasks_ = LoadScheduleList(ini, Date(), &left_out, &unread);
    unread_lines = ini.UnreadLines();
  }
  // A list the program cannot read whole (a damaged file) is said: its
  // tasks would else vanish without a word. Nothing of it is dropped: the
  // list's writes keep the lines they do not understand.
  if (!unread_lines.empty() || !unread.empty()) {
    QString text = QString("The schedule list \"%1\" cannot be read whole.").arg(ListFile());
    if (!unread_lines.empty()) text += "\n" + UnreadLinesText(unread_lines) + " no section or setting.";
    for (const std::string& why : unread) text += "\n" + Q(why);
    text +=
        "\n\nWhat was not read stays in the file as it is: a change to the schedule does not remove it. A "
        "task it held that is not listed does not run until it is added again or the file is mended.";
    InputTraceNote("schedule: " + Q(OneLogLine(S(text))));
    SayOnStderr(OneLogLine(S(text)));
    MessageBox(text, "Schedule", MB_OK | MB_ICONWARNING);
  }
  if (!left_out.empty()) {
    QString text = QString("The schedule list \"%1\" holds tasks that cannot be kept: a name the task editor "
                           "refuses (more than %2 bytes, no plain file name, or named twice) or a value of more "
                           "than %3 bytes.\n")
                       .arg(ListFile())
                       .arg(kLongestTaskName)
                       .arg(kLongestScheduleValue);
    for (const std::string& why : left_out) text += "\n" + Q(why);
    text += "\n\nSuch tasks are left out of the list; their lines stay in the file as they are.";
    SayOnStderr(text.toLocal8Bit().toStdString());
    MessageBox(text, "Schedule", MB_OK | MB_ICONWARNING);
  }
  for (int i = 0; i < static_cast<int>(tasks_.size()); ++i) {
    ltvTask->Items()->Add();
    ShowRow(i);
  }
}

void TScheduleForm::ShowRow(int index) {
  const TScheduleTask& task = tasks_[index];
  TListItem* item = ltvTask->Items()->Item(index);
  item->SetCaption(Q(task.Name));
  TStrings* columns = item->SubItems();
  columns->Clear();
  const bool timed = task.UseTime && task.Time != kNoTime;
  for (const std::string& text :
       {task.Name, task.Type, task.Scheduling, task.Description, task.TaskFile, DateToStr(task.BeginDate),
        DateToStr(task.EndDate), timed ? task.Time : std::string(kNoTime),
        timed ? std::string(task.Equal ? "Equal" : "Equal or Later") : std::string(kNoTime)})
    columns->Add(Q(text));
}

void TScheduleForm::StoreTask(const TScheduleTask& task) {
  ForceDirectories(S(ScheduleFolder()));
  {
    TIniFile ini(S(ListFile()));
    WriteScheduleTask(ini, task);
  }
  auto same = std::find_if(tasks_.begin(), tasks_.end(), [&](const TScheduleTask& t) { return t.Name == task.Name; });
  int index;
  if (same == tasks_.end()) {
    tasks_.push_back(task);
    ltvTask->Items()->Add();
    index = static_cast<int>(tasks_.size()) - 1;
  } else {
    *same = task;
    index = static_cast<int>(same - tasks_.begin());
  }
  reported_.erase(task.Name);
  // An edited task falls due by what it says now.
  waiting_.erase(task.Name);
  ran_.erase(task.Name);
  ShowRow(index);
  // The index goes to disk with every change: a crash must not bring back
  // a deleted task or lose a new one.
  WriteIndex();
  UpdateTrayHint();
}

void TScheduleForm::WriteIndex() {
  ForceDirectories(S(ScheduleFolder()));
  std::vector<std::string> names;
  for (const TScheduleTask& task : tasks_) names.push_back(task.Name);
  TIniFile ini(S(ListFile()));
  WriteScheduleIndex(ini, names);
}

void TScheduleForm::UpdateTrayHint() {
  if (TStartForm* start = AppForms().StartForm) start->TrayIcon->SetHint(QString::number(tasks_.size()) + " Backup Tasks");
}

void TScheduleForm::DoClose(TCloseAction& action) {
  WriteIndex();
  UpdateTrayHint();
  TForm::DoClose(action);
}

void TScheduleForm::Begin() {
  begun_ = true;
  Timer1->SetEnabled(!ProgramEnding());
}

void TScheduleForm::CheckAtStart() {
  Begin();
  QTimer::singleShot(0, this, [this] {
    CallGuarded(this, [this] {
      const std::vector<TNotMade> kept = TakeNotMade();
      // Not inside a pass (a box of a task's stands). The pass looks back
      // to the program's first moment: a task still due for its kept day
      // then (a start-up box may have stood past its minute, or past
      // midnight) runs in it.
      if (Timer1->Enabled()) Timer1Timer(Timer1);
      // A day stays kept until its box has been shown: an end that comes
      // first leaves it for the next start to say.
      for (const TNotMadeWord& word : SayNotMade(kept)) {
        if (ProgramEnding()) break;
        MessageBox(word.Box, "Information", MB_OK | MB_ICONINFORMATION);
        if (!ProgramEnding()) ForgetNotMade(word.Day);
      }
    });
  });
}

std::vector<TScheduleForm::TNotMade> TScheduleForm::TakeNotMade() {
  std::vector<TNotMade> kept;
  if (!FileExists(S(ListFile()))) return kept;
  const TDateTime now = Now();
  TIniFile ini(S(ListFile()));
  for (const TScheduleTask& task : tasks_) {
    if (!ini.ValueExists(task.Name, kNotMadeKey)) continue;
    const std::string value = ini.ReadString(task.Name, kNotMadeKey, "");
    // The days stay in the section until each has been said (ForgetNotMade);
    // what is no day is dropped now.
    std::vector<std::string> days, dropped;
    for (const std::string& piece : NotMadePieces(value)) {
      TDateTime day = 0;
      // The end writes a day the task fell due: on or before today, and
      // within the task's dates.
      const bool read = TryStrToDate(piece, day) && DateOf(day) <= DateOf(now) &&
                        DateOf(day) >= DateOf(task.BeginDate) && DateOf(day) <= DateOf(task.EndDate);
      if (!read) {
        dropped.push_back(piece);
        continue;
      }
      days.push_back(piece);
      kept.push_back({task.Name, DateOf(day)});
    }
    if (dropped.empty()) continue;
    const bool removed = Kept(
        ListFile(),
        "the removal of \"" + QString(kNotMadeKey) + "\" from the backup task \"" + Q(task.Name) + "\"",
        [&] {
          if (days.empty())
            ini.DeleteKey(task.Name, kNotMadeKey);
          else
            ini.WriteString(task.Name, kNotMadeKey, NotMadeValue(days));
        },
        "The next start reads it again.");
    for (const std::string& piece : dropped) {
      const std::string why =
          "The task \"" + task.Name + "\" held " + kNotMadeKey + "=\"" + piece +
          "\" in the schedule list, which is no day on or before today within the task's dates (" +
          DateToStr(task.BeginDate) + " to " + DateToStr(task.EndDate) + "): it was ignored" +
          (removed ? " and removed." : ", and could not be removed: the next start reads it again.");
      InputTraceNote("schedule: " + Q(why));
      if (ReadOptions().Log)
        Log(task.Name, "Backup task day not kept:" + task.TaskFile + " " + DateToStr(now) + " " +
                           TimeToStr(now) + ": " + why);
    }
  }
  return kept;
}

bool TScheduleForm::KeepNotMade(const std::string& name, TDateTime day) {
  const std::string text = DateToStr(DateOf(day));
  return Kept(
      ListFile(),
      "the day on which the backup task \"" + Q(name) + "\" fell due and was not made (" + Q(text) + ")",
      [&] {
        TIniFile ini(S(ListFile()));
        // The days kept before and not said yet stay: an end never writes
        // over a day no start has said.
        std::vector<std::string> days;
        if (ini.ValueExists(name, kNotMadeKey)) days = NotMadePieces(ini.ReadString(name, kNotMadeKey, ""));
        std::erase_if(days, [](const std::string& piece) { return piece.empty(); });
        if (std::find(days.begin(), days.end(), text) == days.end()) days.push_back(text);
        ini.WriteString(name, kNotMadeKey, NotMadeValue(days));
      },
      "The next start cannot say whether that day's backup was made.");
}

void TScheduleForm::ForgetNotMade(const TNotMade& said) {
  Kept(
      ListFile(),
      "the removal of the day " + Q(DateToStr(said.Due)) + " from \"" + QString(kNotMadeKey) +
          "\" of the backup task \"" + Q(said.Name) + "\"",
      [&] {
        TIniFile ini(S(ListFile()));
        if (!ini.ValueExists(said.Name, kNotMadeKey)) return;
        std::vector<std::string> days = NotMadePieces(ini.ReadString(said.Name, kNotMadeKey, ""));
        std::erase_if(days, [&](const std::string& piece) {
          TDateTime day = 0;
          return piece.empty() || (TryStrToDate(piece, day) && DateOf(day) == said.Due);
        });
        if (days.empty())
          ini.DeleteKey(said.Name, kNotMadeKey);
        else
          ini.WriteString(said.Name, kNotMadeKey, NotMadeValue(days));
      },
      "The next start says that day again.");
}

std::vector<TScheduleForm::TNotMadeWord> TScheduleForm::SayNotMade(const std::vector<TNotMade>& kept) {
  std::vector<TNotMadeWord> words;
  const TScheduleOptions options = ReadOptions();
  const TDateTime now = Now();
  for (const TNotMade& not_made : kept) {
    const auto task = std::find_if(tasks_.begin(), tasks_.end(),
                                   [&](const TScheduleTask& t) { return t.Name == not_made.Name; });
    if (task == tasks_.end()) continue;
    // The pass ran it for that day (its run's end has said how it went),
    // or it waits for work to end and runs then (and an end before that
    // keeps the day again).
    const auto for_day = [&](const std::map<std::string, TDateTime>& days) {
      const auto day = days.find(not_made.Name);
      return day != days.end() && DateOf(day->second) == not_made.Due;
    };
    if (for_day(ran_) || for_day(waiting_)) {
      ForgetNotMade(not_made);
      continue;
    }
    const std::string day = DateToStr(not_made.Due);
    const std::string what = "It fell due on " + day +
                             " and had not run when the program ended: its backup of " + day +
                             " was not made, and " + NextDueText(*task, now) + ".";
    const QString drive = NamedDrive(options);
    InputTraceNote("schedule: the task \"" + Q(task->Name) + "\" was not made at the end: " + Q(what));
    if (options.Log)
      Log(task->Name, "Backup task not written:" + task->TaskFile + " " + DateToStr(now) + " " +
                          TimeToStr(now) + " Drive " +
                          (drive.isEmpty() ? std::string("(none set)") : S(drive)) + ": " + what);
    words.push_back({not_made, "The backup task \"" + Q(task->Name) + "\" (drive " +
                                   (drive.isEmpty() ? QString("(none set)") : drive) + "):\n" + Q(what)});
  }
  return words;
}

bool TScheduleForm::Kept(const QString& file, const QString& what, const std::function<void()>& write,
                         const QString& so) {
  QString error;
  try {
    if (!ForceDirectories(S(ScheduleFolder())))
      error = "the folder \"" + ScheduleFolder() + "\" cannot be made";
    else
      write();
  } catch (const std::exception& e) {
    error = QString::fromLocal8Bit(e.what());
  }
  if (error.isEmpty()) return true;
  // One line, whatever the error's words hold.
  const QString said =
      Q(OneLogLine(S("the schedule could not write \"" + file + "\": " + what + " was not kept (" + error +
                     ")." + (so.isEmpty() ? QString() : " " + so))));
  InputTraceNote("schedule: " + said);
  SayOnStderr(said.toLocal8Bit().toStdString());
  // Nobody is there to read a box once the program is ending. The box
  // holds nothing: a pass or a run that meets the failure goes on at once,
  // as a backup may be due with nobody there to answer.
  if (!ProgramEnding() && unwritable_.insert(file).second)
    ShowNotice(said.left(1).toUpper() + said.mid(1), "Schedule");
  return false;
}

void TScheduleForm::ShowNotice(const QString& text, const QString& caption) {
  MessageRequest request;
  request.text = text;
  request.caption = caption;
  request.icon = MessageIcon::Warning;
  request.buttons = {mrOk};
  request.default_button = mrOk;
  request.escape_button = mrOk;
  auto* box = new TMessageWindow(request, nullptr);
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setModal(false);
  box->setWindowModality(Qt::NonModal);
  // Above the schedule window, which stays on top.
  box->setWindowFlag(Qt::WindowStaysOnTopHint);
  box->show();
}

void TScheduleForm::Log(const std::string& task, const std::string& line) {
  Kept(LogFile(), "the log line of the backup task \"" + Q(task) + "\" (" + Q(OneLogLine(line)) + ")",
       [&] { AppendScheduleLog(S(LogFile()), line); });
}

void TScheduleForm::UpdateTimerInterval() { Timer1->SetInterval(ScheduleTimerInterval(tasks_)); }

std::vector<TWaitingTask> TScheduleForm::WaitingTasks() const {
  std::vector<TWaitingTask> waiting;
  for (const TScheduleTask& task : tasks_)
    if (const auto waits = waiting_.find(task.Name); waits != waiting_.end())
      waiting.push_back({task, waits->second});
  return waiting;
}

std::vector<TWaitingTask> TScheduleForm::DueAtEnd() const {
  // Judged from the list and the clock, not from what a pass reached: a
  // task waiting for work, one that fell due behind a box of another
  // task's (no pass looks while it stands), and one due when the end came
  // before any pass looked, alike.
  std::vector<TWaitingTask> due;
  const TDateTime now = Now();
  for (const TScheduleTask& task : tasks_) {
    if (const auto waits = waiting_.find(task.Name); waits != waiting_.end()) {
      due.push_back({task, waits->second});
      continue;
    }
    // A task that cannot run, and a run under way, whose own end says
    // what became of it.
    if (!task.Problem.empty() || running_.count(task.Name) > 0 || (burning_ && burning_->Name == task.Name))
      continue;
    const auto ran = ran_.find(task.Name);
    const auto ran_for = [&](TDateTime day) { return ran != ran_.end() && ran->second == DateOf(day); };
    if (IsTaskDue(task, now) && !ran_for(now)) {
      due.push_back({task, DateOf(now)});
      continue;
    }
    if (const std::optional<TDateTime> missed = MissedDueDay(task, looked_, now); missed && !ran_for(*missed))
      due.push_back({task, DateOf(*missed)});
  }
  return due;
}

void TScheduleForm::EndWaitingAtEnd(const std::vector<TWaitingTask>& said) {
  const TScheduleOptions options = ReadOptions();
  for (const TWaitingTask& waiting : DueAtEnd()) {
    const QString fate = WaitingTaskFate(waiting.Task, waiting.Due);
    InputTraceNote("schedule: the task \"" + Q(waiting.Task.Name) +
                   "\" waited as the program ended: " + fate);
    // The end's line on stderr named the tasks that waited for its work;
    // any other is said in a line of its own.
    const bool named = std::any_of(said.begin(), said.end(),
                                   [&](const TWaitingTask& w) { return w.Task.Name == waiting.Task.Name; });
    if (!named)
      SayOnStderr(S("the backup task \"" + Q(waiting.Task.Name) + "\" fell due on " +
                    Q(DateToStr(waiting.Due)) + " and had not run when the program ended: " + fate + "."));
    // Each write is tried whatever became of the other: the log keeps the
    // task's line though the list cannot keep its day.
    KeepNotMade(waiting.Task.Name, waiting.Due);
    if (!options.Log) continue;
    Log(waiting.Task.Name,
        ScheduleEndedWaitingLogLine(waiting.Task.TaskFile, Now(), S(NamedDrive(options)), S(fate)));
  }
  waiting_.clear();
}

TTaskHold TScheduleForm::CurrentHold() const {
  const TForm1* main = AppForms().Form1;
  return main ? main->TaskHold() : TTaskHold{};
}

void TScheduleForm::NoteWaiting(const TScheduleTask& task, TTaskHold hold, TDateTime due) {
  if (!waiting_.emplace(task.Name, due).second || !ReadOptions().Log) return;
  Log(task.Name, ScheduleWaitLogLine(task.TaskFile, hold, Now(), S(NamedDrive(ReadOptions()))));
}

void TScheduleForm::Timer1Timer(TTimer*) {
  // Open is building the compilation's trees, serving the events: a task
  // would replace them under it. The next pass looks again, at the tasks
  // that fell due meanwhile too.
  if (const TForm1* main = AppForms().Form1; main && main->LoadingTask()) return;
  Timer1->SetEnabled(false);
  // The passes go on after this one, whatever it meets.
  struct TResume {
    TScheduleForm* form;
    ~TResume() { form->Timer1->SetEnabled(form->begun_ && !ProgramEnding()); }
  } resume{this};
  // The tasks that fell due since the last pass began (or the program's
  // start) and are due no more are looked at too: a start-up box, or a
  // task's own, held the passes up meanwhile.
  const TDateTime looked_from = looked_;
  looked_ = Now();
  for (std::size_t i = 0; i < tasks_.size(); ++i) {
    // Once the program is ending no task begins: a box of the task before
    // may have been answered by the end.
    if (ProgramEnding()) {
      InputTraceNote("schedule: the program is ending; no task begins");
      break;
    }
    TScheduleTask& task = tasks_[i];
    if (!task.Problem.empty()) {
      if (reported_.insert(task.Name).second)
        MessageBox(Q(task.Problem) + "\nThe task does not run until it is edited.", "Information",
                   MB_OK | MB_ICONINFORMATION);
      continue;
    }
    const TDateTime now = Now();
    const auto waits = waiting_.find(task.Name);
    bool waiting = waits != waiting_.end();
    TDateTime due = waiting ? waits->second : DateOf(now);
    const auto ran = ran_.find(task.Name);
    // A task runs once for a day in a run of the program, whatever its run
    // said: one that wrote nothing is tried again at the next start. The
    // day is the one it fell due, also when it ran after midnight.
    const auto ran_for = [&](TDateTime day) { return ran != ran_.end() && ran->second == DateOf(day); };
    if (!waiting) {
      // Fell due while no pass looked, and is due no more: it runs now, as
      // a task that waited for work does.
      if (const std::optional<TDateTime> missed = MissedDueDay(task, looked_from, now);
          missed && !ran_for(*missed)) {
        InputTraceNote("schedule: the task \"" + Q(task.Name) + "\" fell due on " + Q(DateToStr(*missed)) +
                       " while no pass looked; it runs now");
        waiting = true;
        due = DateOf(*missed);
      }
    }
    if (!waiting && ran_for(now)) continue;
    // A task never takes over work under way (a burn would lose its disc,
    // its dialog and its compilation to it), nor a window of work the user
    // has open: it waits for that to end or close.
    const TTaskHold hold = CurrentHold();
    const TTaskStep step = NextTaskStep(task, now, waiting, hold);
    if (step == TTaskStep::NotDue) continue;
    if (step == TTaskStep::Wait) {
      NoteWaiting(task, hold, due);
      continue;
    }
    waiting_.erase(task.Name);
    const std::string name = task.Name;
    const TTaskHold met = RunListed(static_cast<int>(i), TTaskStarter::Timer, due);
    // The task's boxes ran the program's events: the list may have changed.
    const auto listed =
        std::find_if(tasks_.begin(), tasks_.end(), [&](const TScheduleTask& t) { return t.Name == name; });
    if (listed == tasks_.end()) continue;
    if (met.Holds()) {
      NoteWaiting(*listed, met, due);
      continue;
    }
    // Its end (now, or when its burn ends) has said what became of it, and
    // written Last Backup for a day's run: the day it fell due, which is
    // the day it ran for.
    ran_[name] = DateOf(due);
  }
}

TScheduleForm::TTaskRun TScheduleForm::NewRun(const std::string& name, const QString& task_file,
                                              TTaskStarter starter, TDateTime due) const {
  TTaskRun run;
  run.Name = name;
  run.TaskFile = task_file;
  run.Starter = starter;
  run.Options = ReadOptions();
  run.Due = DateOf(due);
  InputTraceNote("schedule: the task \"" + Q(name) + "\" begins (" +
                 (starter == TTaskStarter::Timer ? "due" : "Run") + ")");
  return run;
}

void TScheduleForm::EndRun(const TTaskRun& run, const TTaskEnd& end) {
  const TDateTime now = Now();
  // A run that ended before its drive was looked at names the drive it
  // would have used.
  const TTaskEndWord word =
      TaskEndWord(end, run.Starter, run.Name, S(run.TaskFile), S(NamedDrive(run.Options)), run.Options.Inform, now);
  InputTraceNote("schedule: the task \"" + Q(run.Name) + "\" ends: " + Q(word.LogLine) +
                 (word.BoxText.empty() ? QString() : QString(" (a box says so)")));
  if (run.Options.Log) Log(run.Name, word.LogLine);
  // A due task that the program's end kept from writing (its question
  // stood, or its burn was cut) keeps its day like a task that waited: the
  // next start says that day's backup was not made.
  if (run.Starter == TTaskStarter::Timer && end.Kind != TTaskEndKind::Written && ProgramEnding())
    KeepNotMade(run.Name, run.Due);
  if (word.WritesLastBackup) {
    const auto task =
        std::find_if(tasks_.begin(), tasks_.end(), [&](const TScheduleTask& t) { return t.Name == run.Name; });
    if (task != tasks_.end()) {
      // The backup is that of the day the task fell due, also when it
      // waited for other work or its burn ended after midnight: a weekly
      // task stays on its weekday.
      task->LastBackup = run.Due;
      Kept(
          ListFile(),
          "the Last Backup of the backup task \"" + Q(task->Name) + "\" (" + Q(DateToStr(run.Due)) + ")",
          [&] {
            TIniFile ini(S(ListFile()));
            ini.WriteDate(task->Name, "Last Backup", *task->LastBackup);
          },
          "A start of the program may run the task again for that day.");
    }
  }
  if (!word.BoxText.empty()) MessageBox(Q(word.BoxText), Q(end.Caption), MB_OK | MB_ICONWARNING);
}

TTaskHold TScheduleForm::RunTask(int index, TTaskStarter starter) { return RunListed(index, starter, Now()); }

TTaskHold TScheduleForm::RunListed(int index, TTaskStarter starter, TDateTime due) {
  // Before the start-up has ended the options may not be the user's yet,
  // and once the program is ending no task begins.
  if (!begun_ || ProgramEnding()) {
    InputTraceNote(begun_ ? QString("schedule: the program is ending; the task does not begin")
                          : QString("schedule: the schedule has not begun; the task does not begin"));
    if (!ProgramEnding())
      MessageBox("The program is still starting: its options are not read yet. Please run the task again in a "
                 "moment.",
                 "Information", MB_OK | MB_ICONINFORMATION);
    return {};
  }
  if (index < 0 || index >= static_cast<int>(tasks_.size())) {
    // The row stands for no task the window holds (the list changed under
    // it): nothing to run, and the user is told so.
    InputTraceNote("schedule: row " + QString::number(index) + " holds no task");
    MessageBox("Please select a task first.", "Information", MB_OK | MB_ICONINFORMATION);
    return {};
  }
  const TScheduleTask& task = tasks_[index];
  // A section without "Task File" names the file the task editor keeps for
  // the task: the words of a task that cannot run name a file.
  const QString task_file =
      task.TaskFile.empty() ? TaskFilePath(Q(task.Name), Q(task.Type)) : Q(task.TaskFile);
  TTaskRun run = NewRun(task.Name, task_file, starter, due);
  // Its boxes run the program's events: the end may come while one
  // stands, and the run's own end says what became of it.
  struct TRunning {
    std::set<std::string>& names;
    std::string name;
    bool added;
    ~TRunning() {
      if (added) names.erase(name);
    }
  } running{running_, task.Name, running_.insert(task.Name).second};
  if (task.TaskFile.empty() || !QFileInfo(run.TaskFile).isFile()) {
    std::string missing = "The task file does not exists. Missing: " + S(run.TaskFile);
    if (task.TaskFile.empty())
      missing += " (the task \"" + task.Name + "\" in \"" + S(ListFile()) +
                 "\" names no \"Task File\"; this is the file the task editor keeps for it)";
    EndRun(run, TTaskEnd::NotWritten(missing, TTaskBox::Always));
    return {};
  }
  return task.Type == kDataTaskType ? RunData(run) : RunAudio(run);
}

TTaskHold TScheduleForm::RunDataTask(const QString& task_file) {
  TTaskRun run = NewRun(S(TaskTitle(task_file)), task_file, TTaskStarter::RunButton, Now());
  return RunData(run);
}

TTaskHold TScheduleForm::RunAudioTask(const QString& task_file) {
  TTaskRun run = NewRun(S(TaskTitle(task_file)), task_file, TTaskStarter::RunButton, Now());
  return RunAudio(run);
}

bool TScheduleForm::WorkBegan(TTaskHold& met) const {
  met = CurrentHold();
  if (met.Holds()) InputTraceNote("schedule: the task met work begun while it asked");
  return met.Holds();
}

QString TScheduleForm::NamedDrive(const TScheduleOptions& options) {
  const QString listed = TaskDrive(options);
  return listed.isEmpty() ? options.Drive : listed;
}

QString TScheduleForm::TaskDrive(const TScheduleOptions& options) {
  const TForm1* main = AppForms().Form1;
  if (!main) return {};
  if (options.Drive.isEmpty()) return main->cbDrives->Text();
  std::vector<std::string> items;
  for (int i = 0; i < main->cbDrives->Items()->Count(); ++i) items.push_back(S(main->cbDrives->Items()->Strings(i)));
  const int found = FindScheduleDrive(items, S(options.Drive));
  return found < 0 ? QString() : Q(items[found]);
}

void TScheduleForm::SelectTaskDrive(const QString& drive) {
  TForm1* main = AppForms().Form1;
  if (!main || drive.isEmpty()) return;
  if (main->cbDrives->Text() != drive) {
    main->cbDrives->SetText(drive);
    main->cbDrivesChange(main->cbDrives);
  }
  // The one recorder may have been switched to another drive by any window
  // since (an image burn's, a copy's, the audio window's): the task's checks
  // and boxes are about its own drive.
  TQCDBurner& recorder = main->qcdb();
  if (recorder.SelectedDeviceId != drive.toStdString()) recorder.SetDeviceID(drive.toStdString());
}

bool TScheduleForm::PrepareRun(const QString& kind, TTaskRun& run, TTaskHold& met) {
  const TScheduleOptions& options = run.Options;
  if (options.Inform) {
    const QString question = kind + " burning task \"" + TaskTitle(run.TaskFile) + "\" is going to start.\n\r" +
                             "It burns on the drive " + NamedDrive(options) + ".\n\r" +
                             "Click OK to start or click Cancel to abort.";
    if (MessageBox(question, "Information", MB_OKCANCEL | MB_ICONINFORMATION) == IDCANCEL) {
      // The program's end answers the box for nobody there.
      EndRun(run, ProgramEnding() ? TTaskEnd::NotWritten(ProgramEndReason({}), TTaskBox::Never)
                                  : TTaskEnd::Declined());
      return false;
    }
    if (WorkBegan(met)) return false;
  }
  if (!AppForms().Form1) {
    EndRun(run, TTaskEnd::NotWritten("The program's main window is not there yet."));
    return false;
  }
  const QString drive = TaskDrive(options);
  if (drive.isEmpty()) {
    // The drive set is gone (or was never a recorder here): the task does
    // not run on whatever drive happens to be selected instead.
    EndRun(run, TTaskEnd::NotWritten("The drive is not in the list of recorders: it is gone, or it is no CD \\ "
                                     "DVD Recorder. Please plug it in, or select another drive in the options.",
                                     TTaskBox::Always));
    return false;
  }
  run.Options.Drive = drive;
  SelectTaskDrive(drive);
  return true;
}

bool TScheduleForm::WaitUntilReady(TTaskRun& run, TTaskHold& met) {
  const TScheduleOptions& options = run.Options;
  TQCDBurner& recorder = AppForms().Form1->qcdb();
  for (;;) {
    SelectTaskDrive(options.Drive);
    if (recorder.TestUnitReady(5000)) break;
    TMediumState state = TMediumState::Ready;
    const QString problem =
        DiscProblem(recorder, "The drive is not ready. Please insert a writable disc.", &state);
    if (problem.isEmpty()) break;
    if (!options.QueryNotReady) {
      EndRun(run, TTaskEnd::NotWritten(S(problem) + " The options cancel a task whose drive is not ready."));
      return false;
    }
    const bool tray_open = state == TMediumState::TrayOpen;
    if (options.EjectNoDisc && !tray_open && state != TMediumState::Busy) recorder.EjectMedium();
    const QString text = "The backup task \"" + Q(run.Name) + "\" waits for the drive " + options.Drive +
                         ":\n\r" + problem +
                         "\n\rClick OK to continue the task or click Cancel to cancel it.";
    if (MessageBox(text, "Information", MB_OKCANCEL | MB_ICONINFORMATION) == IDCANCEL) {
      EndRun(run, ProgramEnding() ? TTaskEnd::NotWritten(S(problem) + " " + ProgramEndReason({}), TTaskBox::Never)
                                  : TTaskEnd::NotWritten(S(problem) + " The task was cancelled."));
      return false;
    }
    if (WorkBegan(met)) return false;
    // OK closes an open tray, as nobody may be at the drive to push it in.
    SelectTaskDrive(options.Drive);
    if (tray_open) recorder.LoadMedium();
  }
  return true;
}

void TScheduleForm::AnnounceStart(const QString& task_file, const TScheduleOptions& options) {
  if (options.Log) Log(S(TaskTitle(task_file)), ScheduleStartLogLine(S(task_file), Now(), S(options.Drive)));
  PlayCompletionSound(options.StartSound);
}

void TScheduleForm::AfterBurnStart(const TTaskRun& run, const QString& refusal) {
  // The burn's end has said what became of the run already.
  if (!burning_) return;
  TForm1* main = AppForms().Form1;
  const bool under_way = main && main->Timer1->Enabled();
  if (under_way) return;
  if (main) main->EndTaskOperation();
  burning_.reset();
  EndRun(run, TTaskEnd::NotWritten(refusal.isEmpty() ? "The burn did not start." : S(refusal)));
}

TTaskHold TScheduleForm::RunData(TTaskRun& run) {
  // A file that is no task file is refused before the user or the drive is
  // asked for anything, in the task's own word.
  // A large file is read while the windows are served; the program's end
  // stops the read, and the task then wrote nothing.
  std::optional<TForm1::TTaskFileRead> read = TForm1::ReadTaskFileServed(run.TaskFile);
  if (!read) {
    EndRun(run, ProgramEnding()
                    ? TTaskEnd::NotWritten(ProgramEndReason("its task file was being read"), TTaskBox::Never)
                    : TTaskEnd::NotWritten("The reading of its task file was aborted."));
    return {};
  }
  std::optional<TTaskNode> root;
  try {
    if (read->Error) std::rethrow_exception(read->Error);
    root = std::move(read->Root);
  } catch (const ENotTaskFile& e) {
    TTaskEnd end = TTaskEnd::NotWritten(e.Message() + " Nothing was loaded.", TTaskBox::Always);
    end.Caption = "Not a task file";
    EndRun(run, end);
    return {};
  } catch (const Exception& e) {
    EndRun(run, TTaskEnd::NotWritten("The task file cannot be read: " + e.Message(), TTaskBox::Always));
    return {};
  }
  TTaskHold met;
  if (!PrepareRun("Data", run, met)) return met;
  TForm1* main = AppForms().Form1;
  if (!main->bBurn->Enabled()) {
    EndRun(run, TTaskEnd::NotWritten("The drive you set is not a CD \\ DVD Recorder, please select another drive.",
                                     run.Options.QueryNotReady ? TTaskBox::Always : TTaskBox::IfInformed));
    return {};
  }
  if (!WaitUntilReady(run, met)) return met;
  if (!LeaveOutGoneSources(run, *root, met)) return met;
  if (!StartScheduledBurn) {
    EndRun(run, TTaskEnd::NotWritten("The burn dialog is not there yet."));
    return {};
  }
  if (EndedBeforeBurn(run)) return {};
  // The task's tree goes through the main window's compilation into the
  // recorder; the user's compilation, changed or not, comes back after.
  const TTaskNode users = main->Editor().Save();
  const bool modified = main->Modified;
  main->LoadTask(*root);
  AnnounceStart(run.TaskFile, run.Options);
  // The burn and its end follow the task's copy of the options alone.
  main->StartTaskOperation(TaskDriverOptions(run.Options));
  burning_ = run;
  const QString refusal = StartScheduledBurn(run.Options);
  // The burn has set the recorder up (the dialog's Test Write, or the
  // options'): what is in force now is the burn's.
  if (burning_) burning_->TestWrite = main->qcdb().TestWrite();
  main->LoadTask(users);
  main->Modified = modified;
  AfterBurnStart(run, refusal);
  return {};
}

bool TScheduleForm::EndedBeforeBurn(const TTaskRun& run) {
  if (!ProgramEnding()) return false;
  EndRun(run, TTaskEnd::NotWritten(ProgramEndReason("its burn had not begun"), TTaskBox::Never));
  return true;
}

bool TScheduleForm::LeaveOutGoneSources(TTaskRun& run, TTaskNode& root, TTaskHold& met) {
  run.LeftOut = TakeOutEntries(root, [](const std::string& source) { return !QFileInfo::exists(Q(source)); });
  if (run.LeftOut.empty()) return true;
  const QString list = Q(NamedSources(run.LeftOut, "\n"));
  if (CountEntries(root) == 0) {
    EndRun(run, TTaskEnd::NotWritten("None of its files and folders is there any more:" + S(list) +
                                     "\nNothing was burned."));
    return false;
  }
  const QString question = "The backup task \"" + Q(run.Name) + "\" on the drive " + run.Options.Drive +
                           ": these of its files and folders are gone:\n" + list + "\n\nBurn the task without them?";
  if (MessageBox(question, "Information", MB_YESNO | MB_ICONEXCLAMATION) != IDYES) {
    EndRun(run, ProgramEnding() ? TTaskEnd::NotWritten(ProgramEndReason({}), TTaskBox::Never)
                                : TTaskEnd::NotWritten("Of its files and folders these are gone:" + S(list) +
                                                       "\nBurning the task without them was declined."));
    return false;
  }
  return !WorkBegan(met);
}

TTaskHold TScheduleForm::RunAudio(TTaskRun& run) {
  TTaskHold met;
  if (!PrepareRun("Audio", run, met)) return met;
  if (!WaitUntilReady(run, met)) return met;
  QString problem;
  const QString text = QString::fromStdString(TaskText(run.TaskFile, problem));
  QStringList tracks = text.split(QRegularExpression("\r?\n"), Qt::SkipEmptyParts);
  if (tracks.isEmpty()) {
    if (problem.isEmpty()) problem = "The task file \"" + run.TaskFile + "\" names no track.";
    EndRun(run, TTaskEnd::NotWritten(S(problem)));
    return {};
  }
  if (!StartScheduledAudioBurn) {
    EndRun(run, TTaskEnd::NotWritten("The audio burning window is not there yet."));
    return {};
  }
  if (EndedBeforeBurn(run)) return {};
  AnnounceStart(run.TaskFile, run.Options);
  run.Audio = true;
  burning_ = run;
  if (!StartScheduledAudioBurn(tracks, run.Options) && burning_) {
    burning_.reset();
    EndRun(run, TTaskEnd::NotWritten("The audio burning process could not start."));
  }
  return {};
}

void TScheduleForm::EndCutRun(const QString& detail, bool written) {
  cut_by_program_end_ = true;
  if (!burning_) return;
  const TTaskRun run = *burning_;
  burning_.reset();
  // The drive took the whole track and closed the session: the backup is
  // on the disc and counts, though the burn's own look at the close, at
  // its end, was cut. A test write wrote nothing whatever the drive says.
  if (written && !run.Audio && !run.TestWrite) {
    std::string note = "The program was ended as the burn ended: " + S(detail) +
                       "; the burn's own check of the disc after the close was cut short.";
    if (const std::string left = LeftOutNote(run.LeftOut); !left.empty()) note += " " + left;
    TTaskEnd end = TTaskEnd::Written(note);
    end.Box = TTaskBox::Never;
    EndRun(run, end);
    return;
  }
  EndRun(run, TTaskEnd::NotWritten(ProgramEndReason(detail), TTaskBox::Never));
}

void TScheduleForm::OpenEditor(const QString& mode) {
  if (!editor_) {
    editor_ = Create<TAddScheduleForm>(this);
    editor_->Schedule = this;
  }
  editor_->InitEditor(mode);
  editor_->Show();
}

void TScheduleForm::btnAddClick(TControl*) { OpenEditor("Add"); }

void TScheduleForm::btnEditClick(TControl*) {
  if (!ltvTask->Selected()) return;
  OpenEditor("Edit");
}

void TScheduleForm::btnDeleteClick(TControl*) {
  TListItem* item = ltvTask->Selected();
  if (!item) return;
  const int index = item->Index();
  const TScheduleTask task = tasks_[index];
  {
    TIniFile ini(S(ListFile()));
    if (ini.SectionExists(task.Name)) ini.EraseSection(task.Name);
  }
  const std::string own_file = S(TaskFilePath(Q(task.Name), Q(task.Type)));
  if (FileExists(own_file)) DeleteFile(own_file);
  tasks_.erase(tasks_.begin() + index);
  waiting_.erase(task.Name);
  ran_.erase(task.Name);
  ltvTask->Items()->Delete(index);
  WriteIndex();
  UpdateTimerInterval();
  UpdateTrayHint();
  ForgetRunValueWhenEmpty();
}

void TScheduleForm::ForgetRunValueWhenEmpty() {
  // With no task left there is nothing to wait for in the tray at login.
  if (tasks_.empty() && Autostart().RunValue(kScheduleRunValueName)) Autostart().DeleteRunValue(kScheduleRunValueName);
}

void TScheduleForm::btnClearClick(TControl*) {
  if (MessageBox("Are you sure to delete all backup tasks?", "Query", MB_YESNO | MB_ICONQUESTION) != IDYES) return;
  tasks_.clear();
  waiting_.clear();
  ran_.clear();
  ltvTask->Items()->Clear();
  const std::string folder = S(ScheduleFolder());
  if (DirectoryExists(folder)) {
    for (const QFileInfo& file : QDir(ScheduleFolder()).entryInfoList(QDir::Files | QDir::Hidden))
      DeleteFile(S(file.filePath()));
  }
  UpdateTimerInterval();
  UpdateTrayHint();
  ForgetRunValueWhenEmpty();
}

void TScheduleForm::btnRunClick(TControl*) {
  // Every way out of here says something: a box, the task's question, or
  // the task's end (EndRun); the input trace names which.
  TListItem* item = ltvTask->Selected();
  if (!item) {
    InputTraceNote("schedule: Run with no row selected");
    MessageBox("Please select a task first.", "Information", MB_OK | MB_ICONINFORMATION);
    return;
  }
  const int index = item->Index();
  const std::string name = index < static_cast<int>(tasks_.size()) ? tasks_[index].Name : std::string();
  TTaskHold hold = CurrentHold();
  // Work that begins while the task asks (another task that falls due
  // meanwhile and starts) keeps the drive just the same.
  if (!hold.Holds()) hold = RunTask(index);
  if (hold.Holds()) {
    InputTraceNote("schedule: Run's task cannot run while work runs");
    MessageBox(Q(ScheduleBusyText(hold, name, S(NamedDrive(ReadOptions())))), "Information",
               MB_OK | MB_ICONINFORMATION);
  }
}

void TScheduleForm::btnOptionClick(TControl*) {
  if (ShowScheduleOptions) ShowScheduleOptions();
}
