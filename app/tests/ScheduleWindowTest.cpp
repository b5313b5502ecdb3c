// The schedule window and the task editor driven as a user drives them:
// tasks added and edited through the editor's controls, the timer passes
// run on a fake clock, and a due data task burns its task file to a virtual
// DVD+RW that xorriso reads back. A task that falls due while the user's
// own burn runs (or any other kind of work, or while the user has a window
// of work open) waits for it, with the real burn dialog, and works with its
// own drive.

#include <QDateTime>
#include <QFile>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <memory>
#include <optional>
#include <thread>
#include <tuple>

#include "app/AddSchedule.h"
#include "app/Erase.h"
#include "app/ProgramEnd.h"
#include "app/Sessions.h"
#include "app/TaskFile.h"
#include "app/schedule.h"
#include "app/start.h"
#include "app/tests/AudioRig.h"
#include "app/tests/DialogRig.h"
#include "app/tests/DiscReadBack.h"
#include "app/tests/WindowRig.h"
#include "effects/QRXTrayIcon.h"
#include "platform/core/AtomicFile.h"
#include "platform/core/IniFile.h"
#include "platform/gui/Autostart.h"
#include "platform/gui/MessageWindow.h"
#include "platform/gui/testmain/Patience.h"
#include "platform/gui/testmain/StderrOf.h"
#include "recorder/tests/IsoTestSupport.h"
#include "skin/se_binding_buttons.h"
#include "skin/se_binding_edits.h"
#include "skin/se_binding_lists.h"
#include "skin/se_binding_views.h"

namespace {

namespace fs = std::filesystem;
using apptest::DriveIdOf;
using apptest::WindowRig;

Clock::TimePoint LocalTime(int year, int month, int day, int hour, int minute, int second) {
  const QDateTime at(QDate(year, month, day), QTime(hour, minute, second));
  return Clock::TimePoint(std::chrono::seconds(at.toSecsSinceEpoch()));
}

// How many times `part` stands in `text`.
int CountOf(const std::string& text, const std::string& part) {
  int count = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
  return count;
}

// A drive command held (the moment between two commands a test acts in)
// until `release`, and for a minute at most, so that a test that never
// releases it fails rather than hangs; `held` says it has come.
struct CommandHold {
  std::atomic<bool> held{false}, release{false};
};
void HoldCommand(WindowRig& rig, char letter, std::uint8_t opcode, int nth, CommandHold& hold) {
  auto seen = std::make_shared<std::atomic<int>>(0);
  rig.hooks.at(letter)->before = [&hold, seen, opcode, nth](const ScsiCommand& command) {
    if (command.opcode() != opcode || ++*seen != nth) return;
    hold.held = true;
    for (int i = 0; i < 6000 && !hold.release; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  };
}

class ScheduleWindow : public apptest::ScratchFolderTest {
 protected:
  void SetUp() override {
    ScratchFolderTest::SetUp();
    if (HasFatalFailure()) return;
    fs::create_directories(dir_ + "/app");
  }

  // The schedule window over the rig's main window, as main() makes it.
  // Begun (its timer on, Run running tasks) unless `begin` is false: the
  // start-up's end then begins it.
  TScheduleForm* MakeSchedule(WindowRig& rig, bool begin = true) {
    // The start page has set the program's folder; the schedule lives in
    // the test's own.
    AppStrings().UseSingleFolder(QString::fromStdString(dir_ + "/app"));
    auto* schedule = Create<TScheduleForm>(nullptr);
    schedule->Show();
    schedule->ReadOptions = [this] { return options_; };
    MakeScheduleBurn(rig, schedule);
    if (begin) schedule->Begin();
    return schedule;
  }
  static void MakeScheduleBurn(WindowRig& rig, TScheduleForm* schedule) {
    schedule->StartScheduledBurn = [&rig](const TScheduleOptions&) {
      rig.form->BurnDataDisc();
      return QString();
    };
  }

  // Fills the editor through its controls and presses OK.
  struct NewTask {
    QString name;
    bool repeated = false;
    int period = 1;
    QString unit = "Days";
    QString time;  // "" leaves "Time:" unticked
    bool exactly = false;
    QStringList folders;
  };
  void AddThroughEditor(WindowRig& rig, TScheduleForm* schedule, const NewTask& task) {
    rig.Click(schedule->btnAdd);
    TAddScheduleForm* editor = schedule->Editor();
    ASSERT_NE(editor, nullptr);
    // A control character cannot be typed into the box; it can be pasted.
    if (task.name.contains('\t'))
      editor->edtTaskName->SetText(task.name);
    else
      QTest::keyClicks(editor->edtTaskName, task.name);
    editor->cmbType->SetItemIndex(task.repeated ? 1 : 0);
    editor->cmbTypeChange();
    if (task.repeated) {
      editor->spePeriodicity->SetText(QString::number(task.period));
      editor->cmbUnit->SetItemIndex(editor->cmbUnit->Items()->IndexOf(task.unit));
      editor->tpkREndDate->SetDate(Date() + 30);
    }
    if (!task.time.isEmpty()) {
      TSeSkinCheckBox* check = task.repeated ? editor->chkRTime : editor->chkOTime;
      check->SetChecked(true);
      TSeSkinMaskEdit* box = task.repeated ? editor->mseRTime : editor->mseOTime;
      box->SetText(task.time);
    }
    (task.exactly ? editor->rdbEqual : editor->rdbEqualLater)->SetChecked(true);
    for (const QString& folder : task.folders) editor->AddFolderEntry(folder);
    rig.Click(editor->btnOK);
  }

  TScheduleOptions options_;
};

TEST_F(ScheduleWindow, DailyTaskBurnsAtItsMinuteOnceADayAndTheDiscReadsBack) {
  WindowRig rig({{'E', VirtualMedium::DvdPlusRw}});
  FakeAutostart autostart;
  ScopedService<AutostartService> scoped_autostart(autostart);
  rig.clock.Set(LocalTime(2026, 3, 20, 9, 0, 0));
  Write("src/docs/a.txt", "alpha");
  Write("src/docs/deep/b (1).txt", std::string(70000, 'b'));
  options_.Drive = rig.form->cbDrives->Text();
  options_.Inform = true;

  TScheduleForm* schedule = MakeSchedule(rig);
  AddThroughEditor(rig, schedule,
                   {.name = "Nightly", .repeated = true, .time = "10:30", .folders = {QString::fromStdString(Path("src/docs"))}});
  ASSERT_EQ(schedule->Tasks().size(), 1u);
  const TScheduleTask task = schedule->Tasks()[0];
  EXPECT_EQ(task.Scheduling, "1 Days");
  EXPECT_EQ(task.Time, "10:30");
  ASSERT_TRUE(task.LastBackup.has_value());
  EXPECT_EQ(DateOf(*task.LastBackup), Date() - 1);
  EXPECT_EQ(schedule->ltvTask->Items()->Item(0)->SubItems()->Strings(7), "10:30");
  EXPECT_EQ(schedule->ltvTask->Items()->Item(0)->SubItems()->Strings(8), "Equal or Later");
  // The index is on disk at once, and the program starts with the session.
  {
    const TIniFile ini(TScheduleForm::ListFile().toStdString());
    EXPECT_EQ(ini.ReadInteger("Count", "Value", 0), 1);
    EXPECT_EQ(ini.ReadString("Task", "Task0", ""), "Nightly");
  }
  ASSERT_TRUE(autostart.RunValue("Orvane CD DVD Burner Schedule").has_value());
  EXPECT_TRUE(autostart.RunValue("Orvane CD DVD Burner Schedule")->endsWith("\" -Schedule"));
  EXPECT_EQ(schedule->Timer1->Interval(), 10000);

  rig.clock.Set(LocalTime(2026, 3, 20, 10, 29, 55));
  schedule->Timer1Timer();
  EXPECT_TRUE(rig.burn_view.log.empty()) << "not due before its minute";

  rig.clock.Set(LocalTime(2026, 3, 20, 10, 30, 5));
  rig.dialogs.AnswerMessage(mrOk);  // "Data burning task "Nightly" is going to start."
  schedule->Timer1Timer();
  ASSERT_TRUE(rig.WaitForBurnEnd());
  EXPECT_TRUE(rig.burn_view.last_success) << rig.burn_view.All().toStdString();
  EXPECT_EQ(rig.form->Operation, "Schedule");

  const std::string image = rig.Disc('E', Path("disc.iso"));
  std::string listing;
  ASSERT_EQ(isotest::Shell("xorriso -indev " + isotest::Q(image) + " -find / -type f 2>/dev/null", &listing), 0);
  EXPECT_NE(listing.find("/docs/a.txt"), std::string::npos) << listing;
  EXPECT_NE(listing.find("/docs/deep/b (1).txt"), std::string::npos) << listing;

  std::string log = isotest::ReadAll(TScheduleForm::LogFile().toStdString());
  EXPECT_NE(log.find("Start backup task:" + TScheduleForm::TaskFilePath("Nightly", kDataTaskType).toStdString()),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("Backup task done "), std::string::npos) << log;
  {
    const TIniFile ini(TScheduleForm::ListFile().toStdString());
    EXPECT_EQ(ini.ReadDate("Nightly", "Last Backup", 0), Date());
  }

  // Later that day it is not due again; the next day it is.
  const auto runs = rig.burn_view.done_calls;
  rig.clock.Set(LocalTime(2026, 3, 20, 11, 0, 0));
  schedule->Timer1Timer();
  EXPECT_EQ(rig.burn_view.done_calls, runs);
  EXPECT_TRUE(IsTaskDue(schedule->Tasks()[0], DateOf(Now()) + 1 + 10.75 / 24));
  delete schedule;
}

// A task that falls due while its drive goes on erasing the disc in it for
// an earlier run of the program: the question says that the drive is still
// erasing, with how far it has come, and asks for no disc; the disc is not
// ejected though the options eject a drive without one, and Cancel burns
// nothing.
TEST_F(ScheduleWindow, ATaskDueWhileItsDriveStillErasesSaysSoAndEjectsNothing) {
  WindowRig rig({{'E', VirtualMedium::CdRw}});
  FakeAutostart autostart;
  ScopedService<AutostartService> scoped_autostart(autostart);
  rig.clock.Set(LocalTime(2026, 3, 20, 9, 0, 0));
  Write("src/a.txt", "alpha");
  options_.Drive = rig.form->cbDrives->Text();
  options_.EjectNoDisc = true;
  TScheduleForm* schedule = MakeSchedule(rig);
  AddThroughEditor(rig, schedule,
                   {.name = "Nightly", .repeated = true, .time = "10:30", .folders = {QString::fromStdString(Path("src"))}});
  ASSERT_EQ(schedule->Tasks().size(), 1u);

  rig.clock.Set(LocalTime(2026, 3, 20, 10, 29, 55));
  VirtualRecorder& drive = *rig.recorders.at('E');
  drive.SetTimingPercent(100);
  ScsiCommand blank;
  blank.cdb = {0xA1, 0x10};  // a full blank with Immed, from the earlier run
  blank.cdb_length = 12;
  ASSERT_EQ(drive.Execute(blank).status, kScsiGood);
  rig.clock.Set(LocalTime(2026, 3, 20, 10, 30, 5));
  std::atomic<int> ejects{0};
  rig.hooks.at('E')->before = [&](const ScsiCommand& command) {
    if (command.opcode() == 0x1B && (command.cdb[4] & 0x03) == 0x02) ++ejects;
  };
  const std::size_t before = rig.dialogs.Calls().size();
  rig.dialogs.AnswerMessage(mrCancel);
  schedule->Timer1Timer();
  rig.hooks.at('E')->before = nullptr;
  EXPECT_EQ(ejects.load(), 0);
  const auto& calls = rig.dialogs.Calls();
  ASSERT_GT(calls.size(), before);
  EXPECT_EQ(
      calls[before].message.text.toStdString(),
      "The backup task \"Nightly\" waits for the drive " + rig.form->cbDrives->Text().toStdString() +
          ":\n\rDrive E: is still erasing the disc in it (0% done). Please wait until it has finished, then "
          "try again.\n\rClick OK to continue the task or click Cancel to cancel it.");
  EXPECT_EQ(calls[before].message.caption, "Information");
  EXPECT_FALSE(drive.Summary().tray_open);
  EXPECT_EQ(drive.Summary().status, "blanking");
  EXPECT_TRUE(rig.burn_view.log.empty()) << rig.burn_view.All().toStdString();
  delete schedule;
}

TEST_F(ScheduleWindow, EditorRefusesHostileAndDuplicateNamesAndKeepsPeriodAndKindOnEdit) {
  WindowRig rig({{'E', VirtualMedium::DvdPlusRw}});
  FakeAutostart autostart;
  ScopedService<AutostartService> scoped_autostart(autostart);
  TScheduleForm* schedule = MakeSchedule(rig);
  AddThroughEditor(
      rig, schedule,
      {.name = "Photos", .repeated = true, .period = 2, .unit = "Weeks", .time = "", .folders = {}});
  ASSERT_EQ(schedule->Tasks().size(), 1u);
  EXPECT_EQ(schedule->Tasks()[0].Scheduling, "2 Weeks");
  EXPECT_EQ(DateOf(*schedule->Tasks()[0].LastBackup), Date() - 14);

  const QString bad = R"(A task name cannot hold "/", "\", ":", "]", ".." or control characters.)";
  const struct {
    QString name;
    QString message;
  } refused[] = {
      {"", "Please enter the Task Name."},
      {"a/b", bad},
      {"a\\b", bad},
      {"..", bad},
      {"x:y", bad},
      {"a]b", bad},
      {"tab\tname", bad},
      {"PHOTOS", "A task named \"Photos\" exists already."},
      {QString(252, u'n'), "A task name can be at most 251 bytes long: it names the task's file."},
  };
  QString shown;
  rig.dialogs.OnMessage = [&](const MessageRequest& request) { shown = request.text; };
  for (const auto& c : refused) {
    shown.clear();
    rig.dialogs.AnswerMessage(mrOk);
    AddThroughEditor(rig, schedule, {.name = c.name, .time = "", .folders = {}});
    EXPECT_EQ(shown, c.message) << c.name.toStdString();
    EXPECT_TRUE(schedule->Editor()->Visible()) << c.name.toStdString();
    EXPECT_EQ(schedule->Tasks().size(), 1u) << c.name.toStdString();
    schedule->Editor()->Close();
  }
  rig.dialogs.OnMessage = nullptr;
  EXPECT_FALSE(fs::exists(Path("app/Schedule/a")));

  // Editing shows the stored period and the kind cannot change.
  schedule->ltvTask->SetSelected(schedule->ltvTask->Items()->Item(0));
  rig.Click(schedule->btnEdit);
  TAddScheduleForm* editor = schedule->Editor();
  EXPECT_EQ(editor->Caption(), "Edit Backup Task");
  EXPECT_EQ(editor->spePeriodicity->Text(), "2");
  EXPECT_EQ(editor->cmbUnit->Text(), "Weeks");
  EXPECT_FALSE(editor->cmbType2->Enabled());
  EXPECT_FALSE(editor->edtTaskName->Enabled());
  QTest::keyClicks(editor->edtDescription, "every other week");
  rig.Click(editor->btnOK);
  ASSERT_EQ(schedule->Tasks().size(), 1u);
  EXPECT_EQ(schedule->Tasks()[0].Scheduling, "2 Weeks");
  EXPECT_EQ(schedule->Tasks()[0].Description, "every other week");
  EXPECT_EQ(schedule->Tasks()[0].Type, kDataTaskType);

  // Delete rewrites the index at once; the start-at-login entry goes with
  // the last task; the log stays.
  Write("app/Schedule/Log.txt", "earlier run\r\n");
  rig.Click(schedule->btnDelete);
  EXPECT_TRUE(schedule->Tasks().empty());
  {
    const TIniFile ini(TScheduleForm::ListFile().toStdString());
    EXPECT_EQ(ini.ReadInteger("Count", "Value", -1), 0);
    EXPECT_FALSE(ini.SectionExists("Photos"));
    EXPECT_FALSE(ini.ValueExists("Task", "Task0")) << "the deleted task's index key stayed";
  }
  EXPECT_FALSE(fs::exists(Path("app/Schedule/Photos.tsk")));
  EXPECT_FALSE(autostart.RunValue("Orvane CD DVD Burner Schedule").has_value());
  EXPECT_TRUE(fs::exists(Path("app/Schedule/Log.txt")));
  delete schedule;
}

TEST_F(ScheduleWindow, ListSurvivesARestartAndABadDateIsReportedOnceAndNeverRuns) {
  WindowRig rig({{'E', VirtualMedium::DvdPlusRw}});
  FakeAutostart autostart;
  ScopedService<AutostartService> scoped_autostart(autostart);
  TScheduleForm* schedule = MakeSchedule(rig);
  AddThroughEditor(rig, schedule, {.name = "First", .time = "", .folders = {}});
  AddThroughEditor(rig, schedule, {.name = "Second", .time = "08:15", .exactly = true, .folders = {}});
  EXPECT_EQ(schedule->Timer1->Interval(), 1000) << "an exact time needs a pass every second";
  delete schedule;

  // A damaged begin date must not make the task due every day.
  {
    TIniFile ini(TScheduleForm::ListFile().toStdString());
    ini.WriteString("First", "Begin Date", "not a date");
  }
  schedule = MakeSchedule(rig);
  ASSERT_EQ(schedule->Tasks().size(), 2u) << isotest::ReadAll(TScheduleForm::ListFile().toStdString());
  EXPECT_EQ(schedule->Tasks()[0].Name, "First");
  EXPECT_EQ(schedule->Tasks()[1].Name, "Second");
  EXPECT_EQ(schedule->ltvTask->Items()->Item(1)->SubItems()->Strings(8), "Equal");
  EXPECT_FALSE(schedule->Tasks()[0].Problem.empty());
  int shown = 0;
  rig.dialogs.OnMessage = [&](const MessageRequest& request) {
    if (request.text.contains("First")) ++shown;
  };
  rig.dialogs.AnswerMessage(mrOk);
  schedule->Timer1Timer();
  schedule->Timer1Timer();
  EXPECT_EQ(shown, 1);
  EXPECT_TRUE(rig.burn_view.log.empty());
  delete schedule;
}

// A listed task whose name the task editor would refuse (a name of more
// than 251 bytes, a path, a name listed before it) is named once at start,
// as the longer ones are, and left out: a timer pass writes no section for
// it, and the index written at the close no longer names it.
TEST_F(ScheduleWindow, AListedNameTheEditorRefusesIsNamedAtStartAndNeverWritten) {
  WindowRig rig({{'E', VirtualMedium::DvdPlusRw}});
  const std::string long_name(300, 'n');
  Write("app/Schedule/ScheduleList.ini", "[Count]\r\nValue=4\r\n[Task]\r\nTask0=" + long_name +
                                             "\r\nTask1=../Escape\r\nTask2=Kept\r\nTask3=KEPT\r\n");
  {
    // The task kept is not due today.
    TIniFile ini(Path("app/Schedule/ScheduleList.ini"));
    TScheduleTask kept;
    kept.Name = "Kept";
    kept.BeginDate = kept.EndDate = Date() + 1;
    WriteScheduleTask(ini, kept);
  }
  const std::string before = isotest::ReadAll(Path("app/Schedule/ScheduleList.ini"));
  const std::size_t calls = rig.dialogs.Calls().size();
  rig.dialogs.AnswerMessage(mrOk);
  TScheduleForm* schedule = MakeSchedule(rig);
  ASSERT_EQ(TScheduleForm::ListFile().toStdString(), Path("app/Schedule/ScheduleList.ini"));
  EXPECT_EQ(schedule->Tasks().size(), 1u);
  ASSERT_FALSE(schedule->Tasks().empty());
  EXPECT_EQ(schedule->Tasks()[0].Name, "Kept");
  ASSERT_EQ(rig.dialogs.Calls().size(), calls + 1);
  const QString said = rig.dialogs.Calls().back().message.text;
  for (const char* words : {"The task listed as \"Task0\" has a name of 300 bytes.", "\"Task1\", \"../Escape\": ",
                            "\"Task3\", \"KEPT\": A task named \"Kept\" exists already."})
    EXPECT_TRUE(said.contains(words)) << words << " not in: " << said.toStdString();

  schedule->Timer1Timer();
  EXPECT_EQ(rig.dialogs.Calls().size(), calls + 1) << "a left-out task ran";
  EXPECT_EQ(isotest::ReadAll(Path("app/Schedule/ScheduleList.ini")), before);
  schedule->Close();
  const std::string after = isotest::ReadAll(Path("app/Schedule/ScheduleList.ini"));
  EXPECT_LE(after.size(), before.size());
  const TIniFile ini(Path("app/Schedule/ScheduleList.ini"));
  EXPECT_EQ(ini.ReadInteger("Count", "Value", -1), 1);
  EXPECT_EQ(ini.ReadString("Task", "Task0", ""), "Kept");
  EXPECT_FALSE(ini.SectionExists(long_name));
  EXPECT_FALSE(ini.SectionExists("../Escape"));
  delete schedule;
}

// A data task whose file is not a task file is refused by name before
// anything is asked of the user or the drive, and nothing burns.
TEST_F(ScheduleWindow, ARunOfAFileThatIsNoTaskFileIsRefusedByName) {
  WindowRig rig({{'E', VirtualMedium::DvdPlusRw}});
  TScheduleForm* schedule = MakeSchedule(rig);
  TScheduleTask task;
  task.Name = "Garbage";
  task.TaskFile = TScheduleForm::TaskFilePath("Garbage", kDataTaskType).toStdString();
  schedule->StoreTask(task);
  // Random bytes, and a junk line before a tree, which would become the
  // disc's name and volume id.
  const std::string files[] = {isotest::Pattern(4096, 27),
                               std::string(100000, 'X') + "\r\nMy Disc(" + dir_ + "*1()#)#\r\n"};
  for (const std::string& file : files) {
    Write(task.TaskFile.substr(dir_.size() + 1), file);
    const std::string before = SerializeTaskNode(rig.form->Editor().Save());
    std::vector<MessageRequest> shown;
    rig.dialogs.OnMessage = [&](const MessageRequest& request) { shown.push_back(request); };
    rig.dialogs.AnswerMessage(mrOk);
    schedule->RunTask(0);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].caption, "Not a task file");
    EXPECT_TRUE(shown[0].text.contains(QString::fromStdString(task.TaskFile))) << shown[0].text.toStdString();
    EXPECT_TRUE(rig.burn_view.log.empty()) << rig.burn_view.All().toStdString();
    EXPECT_EQ(SerializeTaskNode(rig.form->Editor().Save()), before);
  }
  delete schedule;
}

TEST_F(ScheduleWindow, ScheduleStartWaitsInTheTrayAndRunsAOnceTaskOnceAndNeverATaskOutOfItsDates) {
  struct CommandLine {
    CommandLine() { TStartForm::SetCommandLine({"-Schedule"}); }
    ~CommandLine() { TStartForm::SetCommandLine({}); }
  } schedule_start;
  WindowRig rig({{'E', VirtualMedium::DvdPlusRw}});
  FakeAutostart autostart;
  ScopedService<AutostartService> scoped_autostart(autostart);
  rig.clock.Set(LocalTime(2026, 3, 20, 9, 0, 0));
  Write("src/once/a.txt", "once");
  options_.Drive = rig.form->cbDrives->Text();

  TScheduleForm* schedule = MakeSchedule(rig);
  AddThroughEditor(rig, schedule, {.name = "Once", .time = "10:30", .folders = {QString::fromStdString(Path("src/once"))}});
  // A daily task whose last day has passed and a once task of a later day,
  // both with a task file that would burn.
  const QString file = QString::fromStdString(schedule->Tasks()[0].TaskFile);
  for (const auto& [name, begin, end, scheduling] :
       {std::tuple{"Ended", Date() - 10, Date() - 1, "1 Days"}, std::tuple{"Later", Date() + 5, Date() + 5, "Once"}}) {
    TScheduleTask task;
    task.Name = name;
    task.Scheduling = scheduling;
    task.BeginDate = begin;
    task.EndDate = end;
    task.LastBackup = begin - 1;
    task.TaskFile = TScheduleForm::TaskFilePath(name, kDataTaskType).toStdString();
    ASSERT_TRUE(QFile::copy(file, QString::fromStdString(task.TaskFile)));
    schedule->StoreTask(task);
  }
  ASSERT_EQ(schedule->Tasks().size(), 3u);
  // Its windows connected, the program waits in the tray, its tip counting
  // the tasks.
  EXPECT_FALSE(rig.start->TrayIcon->Active());
  rig.start->WaitInTrayIfScheduled();
  EXPECT_TRUE(rig.start->TrayIcon->Active());
  EXPECT_EQ(rig.start->TrayIcon->Hint(), "3 Backup Tasks");

  const struct {
    Clock::TimePoint at;
    int runs;
  } passes[] = {
      {LocalTime(2026, 3, 20, 10, 29, 55), 0},
      {LocalTime(2026, 3, 20, 10, 30, 5), 1},
      {LocalTime(2026, 3, 20, 10, 45, 0), 1},
      {LocalTime(2026, 3, 21, 10, 30, 5), 1},
      {LocalTime(2026, 3, 22, 10, 30, 5), 1},
  };
  for (const auto& pass : passes) {
    rig.clock.Set(pass.at);
    schedule->Timer1Timer();
    if (rig.burn_view.done_calls < pass.runs) {
      ASSERT_TRUE(rig.WaitForBurnEnd());
    }
    EXPECT_EQ(rig.burn_view.done_calls, pass.runs) << DateTimeToStr(Now());
  }
  EXPECT_TRUE(rig.burn_view.last_success) << rig.burn_view.All().toStdString();
  const std::string log = isotest::ReadAll(TScheduleForm::LogFile().toStdString());
  EXPECT_EQ(log.find("Start backup task:"), log.rfind("Start backup task:")) << log;
  EXPECT_NE(log.find("Once.tsk"), std::string::npos) << log;
  delete schedule;
}

// The files of session `session` of the disc in drive `letter`, read by
// xorriso from the session's first track.
apptest::FileTree SessionTree(WindowRig& rig, char letter, unsigned session, const std::string& out) {
  const VirtualDiscSummary summary = rig.recorders.at(letter)->Summary();
  std::uint32_t start = 0;
  bool found = false;
  for (const auto& track : summary.tracks)
    if (track.session == session && !found) {
      start = track.start;
      found = true;
    }
  EXPECT_TRUE(found) << "drive " << letter << " holds no session " << session;
  if (!found) return {};
  return apptest::XorrisoTree(rig.Disc(letter, out + ".iso"), start, out);
}

// A data task for the backup folder, due today at any time, stored in the
// schedule; the main window's compilation is left empty.
TScheduleTask StoreBackupTask(TScheduleForm& schedule, WindowRig& rig, const QString& folder,
                              const std::string& name = "Nightly", const std::string& from = "") {
  TForm1& main = *rig.form;
  main.Modified = false;
  main.btnNewClick();
  rig.AddFromExplorer(folder);
  TScheduleTask task;
  task.Name = name;
  task.BeginDate = task.EndDate = Date();
  // At `from` or later, when given.
  task.UseTime = !from.empty();
  if (task.UseTime) task.Time = from;
  task.TaskFile = TScheduleForm::TaskFilePath(QString::fromStdString(name), kDataTaskType).toStdString();
  QDir().mkpath(TScheduleForm::ScheduleFolder());
  std::ofstream(task.TaskFile, std::ios::binary) << SerializeTaskNode(main.Editor().Save()) << "\r\n";
  schedule.StoreTask(task);
  main.Modified = false;
  main.btnNewClick();
  return task;
}

// A data task and an audio task fall due while the user's own data burn
// writes, with the schedule's drive set to the drive burning and to another
// one. Neither asks or sends anything: the user's dialog, its log and the
// compilation stay as they are, Run only says what runs, and the schedule
// log says once that each waits. The user's burn ends well; then the data
// task runs, once, and the audio task after it.
TEST_F(ScheduleWindow, TasksDueDuringTheUsersBurnWaitForItAndThenRunOnce) {
  Write("user/photos/a.jpg", isotest::Pattern(700000, 5));
  Write("user/notes.txt", "the user's own");
  Write("backup/data.txt", "nightly backup");
  Write("music/one.wav", "not really audio");
  for (const char target : {'E', 'F'}) {
    SCOPED_TRACE(std::string("the schedule's drive is ") + target);
    apptest::DialogRig d({{'E', VirtualMedium::DvdPlusR}, {'F', VirtualMedium::DvdPlusR}},
                         "[Burning]\r\nCloseDisc=0\r\n[General]\r\nAuto Eject_Burn Erase Done=0\r\n", true);
    WindowRig& rig = d.rig;
    TForm1& main = *rig.form;
    TScheduleForm& schedule = *d.schedule;
    // A morning: the drives' waits move the fake clock on, and the tasks'
    // day is the day they fell due, whatever the clock says at their end.
    rig.clock.Set(LocalTime(2026, 3, 20, 9, 0, 0));
    const TDateTime due_day = Date();
    const int target_index = d.options->cmbDrive->Items()->IndexOf(DriveIdOf(main.qcdb(), target));
    ASSERT_GE(target_index, 0);
    d.options->cmbDrive->SetItemIndex(target_index);
    std::vector<QStringList> audio_runs;
    // The audio process stands in: it ends well at once.
    schedule.StartScheduledAudioBurn = [&](const QStringList& tracks, const TScheduleOptions&) {
      audio_runs.push_back(tracks);
      d.rig.form->ScheduledBurnEnded(QString());
      return true;
    };

    // Two tasks due today at any time: the backup folder, and a track.
    const TScheduleTask data = StoreBackupTask(schedule, rig, QPath("backup"));
    TScheduleTask audio = data;
    audio.Name = "Music";
    audio.Type = kAudioTaskType;
    audio.TaskFile = TScheduleForm::TaskFilePath("Music", kAudioTaskType).toStdString();
    std::ofstream(audio.TaskFile, std::ios::binary) << Path("music/one.wav") << "\r\n";
    schedule.StoreTask(audio);

    // The user's own compilation, burned through the dialog to drive E and
    // held at its first block write.
    main.Modified = false;
    main.btnNewClick();
    rig.AddFromExplorer(QPath("user"));
    const std::string compilation = SerializeTaskNode(main.Editor().Save());
    const std::thread::id main_thread = std::this_thread::get_id();
    std::atomic<bool> writing{false}, release{false}, watching{false};
    std::atomic<int> sent{0};
    rig.hooks.at('E')->before = [&](const ScsiCommand& command) {
      if (watching && std::this_thread::get_id() == main_thread) ++sent;
      if (command.opcode() != 0x2A || writing.exchange(true)) return;
      // Held until the test has looked (a pass on a loaded machine under a
      // sanitizer takes well over twenty seconds), and bounded, so that a
      // pass that waits for the drive fails the test rather than hanging it.
      for (int i = 0; i < 30000 && !release; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    };
    rig.hooks.at('F')->before = [&](const ScsiCommand&) {
      if (watching) ++sent;
    };
    ASSERT_EQ(main.cbDrives->Text(), DriveIdOf(main.qcdb(), 'E'));
    rig.PressBurn();
    apptest::Press(d.burn->btnStartBurn);
    ASSERT_TRUE(QTest::qWaitFor([&] { return writing.load(); }, 60000)) << d.Log().toStdString();
    const QString log_before = d.Log();
    const QString caption = d.burn->gpbProgress->Caption();
    EXPECT_EQ(main.RunningWork(), TRunningWork::DataBurn);

    watching = true;
    const std::size_t boxes = rig.dialogs.Calls().size();
    schedule.Timer1Timer();
    schedule.Timer1Timer();
    EXPECT_EQ(rig.dialogs.Calls().size(), boxes) << "a task asked something while the burn ran";
    // Run while the burn runs says what runs, and nothing else.
    schedule.ltvTask->SetSelected(schedule.ltvTask->Items()->Item(0));
    QString said;
    rig.dialogs.OnMessage = [&](const MessageRequest& request) { said = request.text; };
    rig.dialogs.AnswerMessage(mrOk);
    rig.Click(schedule.btnRun);
    rig.dialogs.OnMessage = nullptr;
    EXPECT_EQ(said.toStdString(), "The backup task \"Nightly\" (drive " + DriveIdOf(main.qcdb(), target).toStdString() +
                                      ") cannot run while a data burn is running. Please run it again once that "
                                      "has ended.");
    watching = false;
    EXPECT_EQ(sent.load(), 0) << "a task sent commands to a drive while the burn ran";
    EXPECT_EQ(d.Log(), log_before);
    EXPECT_EQ(d.burn->gpbProgress->Caption(), caption);
    EXPECT_EQ(SerializeTaskNode(main.Editor().Save()), compilation);
    EXPECT_TRUE(audio_runs.empty());
    {
      const TIniFile ini(TScheduleForm::ListFile().toStdString());
      EXPECT_FALSE(ini.ValueExists("Nightly", "Last Backup")) << "a task that waits counts as run";
      EXPECT_FALSE(ini.ValueExists("Music", "Last Backup")) << "a task that waits counts as run";
    }
    std::string log = isotest::ReadAll(TScheduleForm::LogFile().toStdString());
    EXPECT_EQ(log.find("Start backup task:"), std::string::npos) << log;
    for (const std::string& file : {data.TaskFile, audio.TaskFile}) {
      const std::string wait = "Backup task waits for a data burn to end:" + file + " ";
      EXPECT_NE(log.find(wait), std::string::npos) << log;
      EXPECT_EQ(log.find(wait), log.rfind(wait)) << log;
    }

    release = true;
    ASSERT_TRUE(d.WaitForFinish()) << d.Log().toStdString();
    rig.hooks.at('E')->before = nullptr;
    rig.hooks.at('F')->before = nullptr;
    EXPECT_TRUE(d.Log().contains("Write/Burn CD(DVD) Process done") && !d.Log().contains("with error"))
        << d.Log().toStdString();
    EXPECT_EQ(d.burn->gpbProgress->Caption(), caption);
    EXPECT_EQ(main.RunningWork(), TRunningWork::None);

    // The burn has ended: the data task runs, and the audio task waits for
    // the task's own burn.
    schedule.Timer1Timer();
    EXPECT_TRUE(audio_runs.empty());
    ASSERT_TRUE(d.WaitForFinish()) << d.Log().toStdString();
    EXPECT_EQ(main.Operation, "Schedule");
    EXPECT_TRUE(d.Log().contains("Write/Burn CD(DVD) Process done") && !d.Log().contains("with error"))
        << d.Log().toStdString();
    schedule.Timer1Timer();
    ASSERT_EQ(audio_runs.size(), 1u);
    EXPECT_EQ(audio_runs[0], QStringList{QPath("music/one.wav")});
    schedule.Timer1Timer();
    EXPECT_EQ(audio_runs.size(), 1u);

    log = isotest::ReadAll(TScheduleForm::LogFile().toStdString());
    for (const std::string& file : {data.TaskFile, audio.TaskFile}) {
      const std::string start = "Start backup task:" + file + " ";
      EXPECT_NE(log.find(start), std::string::npos) << log;
      EXPECT_EQ(log.find(start), log.rfind(start)) << log;
      EXPECT_LT(log.find("Backup task waits for a data burn to end:" + file), log.find(start)) << log;
    }
    // Each task wrote its disc: each is done once, after its start.
    EXPECT_EQ(CountOf(log, "Backup task done "), 2) << log;
    EXPECT_LT(log.find("Start backup task:" + data.TaskFile), log.find("Backup task done ")) << log;
    EXPECT_LT(log.find("Start backup task:" + audio.TaskFile), log.rfind("Backup task done ")) << log;
    {
      const TIniFile ini(TScheduleForm::ListFile().toStdString());
      EXPECT_EQ(ini.ReadDate("Nightly", "Last Backup", 0), due_day);
      EXPECT_EQ(ini.ReadDate("Music", "Last Backup", 0), due_day);
    }

    // The user's disc holds the user's files whole; the task's disc the
    // backup, as the disc's next session or on the other drive.
    const std::string out = Path(std::string("read-") + target);
    EXPECT_EQ(SessionTree(rig, 'E', 1, out + "-user"), apptest::HostTree(Path("user")));
    EXPECT_EQ(rig.recorders.at('E')->Summary().sessions, target == 'E' ? 2u : 1u);
    EXPECT_EQ(SessionTree(rig, target, target == 'E' ? 2 : 1, out + "-task"), apptest::HostTree(Path("backup")));
    main.Modified = false;
  }
}

// The burn dialog's Start holds the drive from the first click: a task that
// falls due while Start waits for a disc waits too; once the user has given
// up the dialog is set up again and open, and the task runs once the user
// has closed it.
TEST_F(ScheduleWindow, ATaskDueWhileStartWaitsForADiscWaitsForTheUser) {
  Write("user/notes.txt", "the user's own");
  Write("backup/data.txt", "nightly backup");
  apptest::DialogRig d({{'E', VirtualMedium::DvdPlusR}}, "[General]\r\nAuto Eject_Burn Erase Done=0\r\n", true);
  WindowRig& rig = d.rig;
  TForm1& main = *rig.form;
  TScheduleForm& schedule = *d.schedule;
  const TScheduleTask task = StoreBackupTask(schedule, rig, QPath("backup"));
  rig.AddFromExplorer(QPath("user"));
  const std::string compilation = SerializeTaskNode(main.Editor().Save());
  rig.PressBurn();
  rig.recorders.at('E')->OpenTray();

  // While the dialog asks for the tray to be closed, a pass comes.
  TRunningWork seen = TRunningWork::None;
  rig.dialogs.OnMessage = [&](const MessageRequest& request) {
    if (!request.text.contains("is open")) return;
    seen = main.RunningWork();
    schedule.Timer1Timer();
  };
  rig.dialogs.AnswerMessage(mrCancel);  // "The tray of drive E: is open.": Cancel
  rig.dialogs.AnswerMessage(mrOk);      // "Abort by user"
  apptest::Press(d.burn->btnStartBurn);
  rig.dialogs.OnMessage = nullptr;
  EXPECT_EQ(seen, TRunningWork::DataBurn);
  EXPECT_EQ(SerializeTaskNode(main.Editor().Save()), compilation);
  std::string log = isotest::ReadAll(TScheduleForm::LogFile().toStdString());
  EXPECT_NE(log.find("Backup task waits for a data burn to end:" + task.TaskFile + " "), std::string::npos) << log;
  EXPECT_EQ(log.find("Start backup task:"), std::string::npos) << log;
  EXPECT_EQ(main.RunningWork(), TRunningWork::None);
  // The dialog is back in its set-up, open: the task waits on until the
  // user has closed it.
  EXPECT_EQ(main.TaskHold(), TTaskHold(TWorkWindow::Burn));
  const std::size_t boxes = rig.dialogs.Calls().size();
  schedule.Timer1Timer();
  EXPECT_EQ(rig.dialogs.Calls().size(), boxes);
  EXPECT_EQ(isotest::ReadAll(TScheduleForm::LogFile().toStdString()), log);
  apptest::Press(d.burn->btnCancel);
  EXPECT_FALSE(main.TaskHold().Holds());

  rig.recorders.at('E')->CloseTray();
  schedule.Timer1Timer();
  ASSERT_TRUE(d.WaitForFinish()) << d.Log().toStdString();
  EXPECT_TRUE(d.Log().contains("Write/Burn CD(DVD) Process done") && !d.Log().contains("with error"))
      << d.Log().toStdString();
  log = isotest::ReadAll(TScheduleForm::LogFile().toStdString());
  EXPECT_NE(log.find("Start backup task:" + task.TaskFile + " "), std::string::npos) << log;
  EXPECT_EQ(SessionTree(rig, 'E', 1, Path("read")), apptest::HostTree(Path("backup")));
  main.Modified = false;
}

// A burn dialog and schedule whose tasks ask before they start; discs stay
// open and in their drive.
std::unique_ptr<apptest::DialogRig> AskingScheduleRig() {
  auto d = std::make_unique<apptest::DialogRig>(
      std::vector<apptest::Drive>{{'E', VirtualMedium::DvdPlusR}},
      "[Burning]\r\nCloseDisc=0\r\n[General]\r\nAuto Eject_Burn Erase Done=0\r\n", true);
  d->options->chkInform->SetChecked(true);
  return d;
}

// Holds drive E's first block write until `release` (20 s at most, so that
// a pass that waits for the drive fails the test rather than hanging it);
// `writing` tells that it came.
void HoldFirstWrite(WindowRig& rig, std::atomic<bool>& writing, std::atomic<bool>& release) {
  rig.hooks.at('E')->before = [&](const ScsiCommand& command) {
    if (command.opcode() != 0x2A || writing.exchange(true)) return;
    for (int i = 0; i < 2000 && !release; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  };
}

// Run asks before its task starts ("Inform me" is on), and while the user
// reads the question the schedule's timer runs: a task that falls due then
// asks too, on top, and the user lets it burn. Run's task, answered OK
// after that, finds the burn under way: it says so and leaves the burn, its
// drive and its compilation alone. The due task ends well and the disc holds
// its backup alone.
TEST_F(ScheduleWindow, RunsTaskLeavesABurnThatADueTaskStartedWhileItAsked) {
  Write("user/notes.txt", "the user's own");
  Write("backup/data.txt", "nightly backup");
  Write("manual/big.bin", isotest::Pattern(300000, 7));
  const std::unique_ptr<apptest::DialogRig> asking = AskingScheduleRig();
  apptest::DialogRig& d = *asking;
  WindowRig& rig = d.rig;
  TForm1& main = *rig.form;
  TScheduleForm& schedule = *d.schedule;
  // "Manual", run by hand, is due only in five days; "Nightly" is due now.
  TScheduleTask manual = StoreBackupTask(schedule, rig, QPath("manual"));
  const std::string manual_file = TScheduleForm::TaskFilePath("Manual", kDataTaskType).toStdString();
  ASSERT_TRUE(QFile::copy(QString::fromStdString(manual.TaskFile), QString::fromStdString(manual_file)));
  manual.Name = "Manual";
  manual.TaskFile = manual_file;
  manual.BeginDate = manual.EndDate = Date() + 5;
  schedule.StoreTask(manual);
  const TScheduleTask nightly = StoreBackupTask(schedule, rig, QPath("backup"));
  ASSERT_EQ(schedule.Tasks().size(), 2u);
  const int manual_row = schedule.Tasks()[0].Name == "Manual" ? 0 : 1;

  // The due task's burn is held at its first block write.
  std::atomic<bool> writing{false}, release{false};
  HoldFirstWrite(rig, writing, release);
  std::string compilation;
  QString log_during;
  QStringList asked;
  rig.dialogs.OnMessage = [&](const MessageRequest& request) {
    asked << request.text;
    if (!request.text.startsWith("Data burning task \"Manual\"")) return;
    // A timer pass while Run's question stands.
    schedule.Timer1Timer();
    ASSERT_TRUE(QTest::qWaitFor([&] { return writing.load(); }, 60000)) << d.Log().toStdString();
    ASSERT_EQ(main.RunningWork(), TRunningWork::DataBurn);
    compilation = SerializeTaskNode(main.Editor().Save());
    log_during = d.Log();
  };
  rig.dialogs.AnswerMessage(mrOk);  // Nightly's question, on top
  rig.dialogs.AnswerMessage(mrOk);  // Run's question about Manual
  rig.dialogs.AnswerMessage(mrOk);  // what Run says then
  schedule.ltvTask->SetSelected(schedule.ltvTask->Items()->Item(manual_row));
  rig.Click(schedule.btnRun);
  rig.dialogs.OnMessage = nullptr;
  ASSERT_FALSE(compilation.empty()) << asked.join("\n").toStdString();

  ASSERT_EQ(asked.size(), 3) << asked.join("\n").toStdString();
  EXPECT_TRUE(asked[1].startsWith("Data burning task \"Nightly\"")) << asked[1].toStdString();
  EXPECT_EQ(asked[2], "The backup task \"Manual\" (drive " + DriveIdOf(main.qcdb(), 'E') +
                        ") cannot run while a data burn is running. Please run it again once that has ended.");
  EXPECT_EQ(main.RunningWork(), TRunningWork::DataBurn);
  EXPECT_EQ(SerializeTaskNode(main.Editor().Save()), compilation);
  EXPECT_EQ(d.Log(), log_during);
  std::string log = isotest::ReadAll(TScheduleForm::LogFile().toStdString());
  EXPECT_EQ(log.find("Start backup task:" + manual.TaskFile), std::string::npos) << log;

  release = true;
  ASSERT_TRUE(d.WaitForFinish()) << d.Log().toStdString();
  rig.hooks.at('E')->before = nullptr;
  EXPECT_TRUE(d.Log().contains("Write/Burn CD(DVD) Process done") && !d.Log().contains("with error"))
      << d.Log().toStdString();
  log = isotest::ReadAll(TScheduleForm::LogFile().toStdString());
  EXPECT_NE(log.find("Start backup task:" + nightly.TaskFile + " "), std::string::npos) << log;
  EXPECT_EQ(log.find("Start backup task:"), log.rfind("Start backup task:")) << log;
  EXPECT_EQ(rig.recorders.at('E')->Summary().sessions, 1u);
  EXPECT_EQ(SessionTree(rig, 'E', 1, Path("read")), apptest::HostTree(Path("backup")));
  main.Modified = false;
}

// Work that begins while a due task's question stands (here the test
// starts the user's burn from inside the box) is not taken over: the task
// goes back to waiting as one that fell due during the burn, is not counted
// as run that day, and asks again and runs once the burn has ended.
TEST_F(ScheduleWindow, ADueTaskThatMeetsWorkBegunWhileItAskedWaitsForIt) {
  Write("user/notes.txt", "the user's own");
  Write("backup/data.txt", "nightly backup");
  const std::unique_ptr<apptest::DialogRig> asking = AskingScheduleRig();
  apptest::DialogRig& d = *asking;
  WindowRig& rig = d.rig;
  TForm1& main = *rig.form;
  TScheduleForm& schedule = *d.schedule;
  const TScheduleTask task = StoreBackupTask(schedule, rig, QPath("backup"));
  rig.AddFromExplorer(QPath("user"));
  const std::string compilation = SerializeTaskNode(main.Editor().Save());

  std::atomic<bool> writing{false}, release{false};
  HoldFirstWrite(rig, writing, release);
  QString log_during;
  rig.dialogs.OnMessage = [&](const MessageRequest& request) {
    if (!request.text.startsWith("Data burning task \"Nightly\"") || writing) return;
    rig.PressBurn();
    apptest::Press(d.burn->btnStartBurn);
    ASSERT_TRUE(QTest::qWaitFor([&] { return writing.load(); }, 60000)) << d.Log().toStdString();
    log_during = d.Log();
  };
  rig.dialogs.AnswerMessage(mrOk);  // the task's question
  schedule.Timer1Timer();
  rig.dialogs.OnMessage = nullptr;
  ASSERT_FALSE(log_during.isEmpty());
  EXPECT_EQ(main.RunningWork(), TRunningWork::DataBurn);
  EXPECT_EQ(SerializeTaskNode(main.Editor().Save()), compilation);
  EXPECT_EQ(d.Log(), log_during);
  std::string log = isotest::ReadAll(TScheduleForm::LogFile().toStdString());
  const std::string wait = "Backup task waits for a data burn to end:" + task.TaskFile + " ";
  EXPECT_NE(log.find(wait), std::string::npos) << log;
  EXPECT_EQ(log.find("Start backup task:"), std::string::npos) << log;
  {
    const TIniFile ini(TScheduleForm::ListFile().toStdString());
    EXPECT_FALSE(ini.ValueExists("Nightly", "Last Backup")) << "a task that went back to waiting counts as run";
  }
  // Passes while the burn goes on add nothing.
  const std::size_t boxes = rig.dialogs.Calls().size();
  schedule.Timer1Timer();
  EXPECT_EQ(rig.dialogs.Calls().size(), boxes);

  release = true;
  ASSERT_TRUE(d.WaitForFinish()) << d.Log().toStdString();
  rig.hooks.at('E')->before = nullptr;
  EXPECT_TRUE(d.Log().contains("Write/Burn CD(DVD) Process done") && !d.Log().contains("with error"))
      << d.Log().toStdString();
  rig.dialogs.AnswerMessage(mrOk);  // the task's question, again
  schedule.Timer1Timer();
  ASSERT_TRUE(d.WaitForFinish()) << d.Log().toStdString();
  EXPECT_EQ(main.Operation, "Schedule");
  EXPECT_TRUE(d.Log().contains("Write/Burn CD(DVD) Process done") && !d.Log().contains("with error"))
      << d.Log().toStdString();
  log = isotest::ReadAll(TScheduleForm::LogFile().toStdString());
  EXPECT_EQ(log.find(wait), log.rfind(wait)) << log;
  EXPECT_LT(log.find(wait), log.find("Start backup task:" + task.TaskFile + " ")) << log;
  {
    const TIniFile ini(TScheduleForm::ListFile().toStdString());
    EXPECT_EQ(ini.ReadDate("Nightly", "Last Backup", 0), Date());
  }
  EXPECT_EQ(SessionTree(rig, 'E', 1, Path("read-user")), apptest::HostTree(Path("user")));
  EXPECT_EQ(SessionTree(rig, 'E', 2, Path("read-task")), apptest::HostTree(Path("backup")));
  main.Modified = false;
}

// A data task that falls due while the audio burning process burns waits
// for the process to end: the compilation stays, no drive hears of the
// task, and it runs afterwards on its own drive.
TEST_F(ScheduleWindow, ADataTaskDueDuringAnAudioBurnWaitsForTheProcess) {
  Write("user/notes.txt", "the user's own");
  Write("backup/data.txt", "nightly backup");
  apptest::AudioRig audio_rig({{'E', VirtualMedium::CdR}, {'F', VirtualMedium::DvdPlusR}});
  apptest::DialogRig& d = audio_rig.dialogs;
  WindowRig& rig = d.rig;
  TForm1& main = *rig.form;
  TScheduleForm& schedule = *d.schedule;
  const int target = d.options->cmbDrive->Items()->IndexOf(DriveIdOf(main.qcdb(), 'F'));
  ASSERT_GE(target, 0);
  d.options->cmbDrive->SetItemIndex(target);
  const TScheduleTask task = StoreBackupTask(schedule, rig, QPath("backup"));
  rig.AddFromExplorer(QPath("user"));
  const std::string compilation = SerializeTaskNode(main.Editor().Save());

  // The process burns until the test lets it finish.
  const QString go = audio_rig.Exchange() + ".go";
  apptest::InstallFakeProcess(audio_rig, "status 0 10 Writing; while [ ! -e \"$f.go\" ]; do sleep 0.05; done; "
                                         "status 0 100 'Write/Burn Audio CD Process done.'");
  TListItem* row = audio_rig.audio->clbox->Items()->Add();
  row->SetCaption("/music/track1.wav");
  row->SubItems()->Add("3:0");
  audio_rig.audio->RecalcTotalLength();
  audio_rig.audio->Show();
  rig.Click(audio_rig.audio->bBurn);
  ASSERT_TRUE(QTest::qWaitFor([&] { return audio_rig.LogHas(" Writing"); }, kPatienceMs))
      << audio_rig.Log().toStdString();
  EXPECT_EQ(main.RunningWork(), TRunningWork::AudioBurn);

  std::atomic<int> sent{0};
  rig.hooks.at('F')->before = [&](const ScsiCommand&) { ++sent; };
  const std::size_t boxes = rig.dialogs.Calls().size();
  schedule.Timer1Timer();
  schedule.Timer1Timer();
  rig.hooks.at('F')->before = nullptr;
  EXPECT_EQ(sent.load(), 0);
  EXPECT_EQ(rig.dialogs.Calls().size(), boxes);
  EXPECT_EQ(SerializeTaskNode(main.Editor().Save()), compilation);
  std::string log = isotest::ReadAll(TScheduleForm::LogFile().toStdString());
  const std::string wait = "Backup task waits for an audio burn to end:" + task.TaskFile + " ";
  EXPECT_NE(log.find(wait), std::string::npos) << log;
  EXPECT_EQ(log.find(wait), log.rfind(wait)) << log;
  EXPECT_EQ(log.find("Start backup task:"), std::string::npos) << log;

  QFile(go).open(QIODevice::WriteOnly);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !audio_rig.burning->Working(); }, kPatienceMs))
      << audio_rig.Log().toStdString();
  EXPECT_TRUE(audio_rig.LogHas("Write/Burn Audio CD Process done.")) << audio_rig.Log().toStdString();
  schedule.Timer1Timer();
  ASSERT_TRUE(d.WaitForFinish()) << d.Log().toStdString();
  EXPECT_TRUE(d.Log().contains("Write/Burn CD(DVD) Process done") && !d.Log().contains("with error"))
      << d.Log().toStdString();
  log = isotest::ReadAll(TScheduleForm::LogFile().toStdString());
  EXPECT_LT(log.find(wait), log.find("Start backup task:" + task.TaskFile + " ")) << log;
  EXPECT_EQ(SessionTree(rig, 'F', 1, Path("read")), apptest::HostTree(Path("backup")));
  main.Modified = false;
}

// Watches what reaches every drive of the rig: commands the test's own
// thread sends while `counting` are counted (a due task's pass runs there),
// and the first command another thread (a burn's, an erase's, a close's)
// sends to the drive named by HoldWorker waits until Release, so that the
// work is under way for as long as the test needs. The wait is bounded by
// the patience: a pass that waits for the drive fails the test rather than
// hanging it.
class DriveWatch {
 public:
  explicit DriveWatch(WindowRig& rig) : rig_(rig) {
    for (const auto& [letter, hook] : rig.hooks)
      hook->before = [this, l = letter](const ScsiCommand& command) { Before(l, command); };
  }
  ~DriveWatch() {
    release_ = true;
    for (const auto& [letter, hook] : rig_.hooks) hook->before = nullptr;
  }
  void HoldWorker(char letter) { hold_letter_ = letter; }
  bool WaitHeld() {
    return QTest::qWaitFor([&] { return held_.load(); }, kPatienceMs);
  }
  void Release() { release_ = true; }
  // Runs first for every command, on the thread that sends it.
  std::function<void(char letter, const ScsiCommand&)> also;
  std::atomic<bool> counting{false};
  std::atomic<int> sent{0};

 private:
  void Before(char letter, const ScsiCommand& command) {
    if (also) also(letter, command);
    if (std::this_thread::get_id() == main_thread_) {
      if (counting) ++sent;
      return;
    }
    if (letter != hold_letter_ || held_.exchange(true)) return;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kPatienceMs);
    while (!release_ && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }

  WindowRig& rig_;
  const std::thread::id main_thread_ = std::this_thread::get_id();
  std::atomic<char> hold_letter_{0};
  std::atomic<bool> held_{false}, release_{false};
};

// Each kind of work the program does, really under way, and each window of
// work set up and not started: a data task that falls due meanwhile waits,
// with one line in the schedule log naming that very kind, asks nothing and
// sends nothing to any drive. Once the work has ended (or the window is
// closed) the next pass runs the task on its own drive F, whose disc reads
// back as the backup; the user's compilation is the user's again after the
// task, and a finished run the burn dialog still shows stays above the
// task's lines.
TEST_F(ScheduleWindow, ADueTaskWaitsForEachKindOfWorkAndRunsOnceItHasEnded) {
  Write("user/notes.txt", "the user's own");
  Write("user/photos/a.jpg", isotest::Pattern(300000, 5));
  Write("big/data.bin", isotest::Pattern(12 * 1024 * 1024, 9));
  Write("backup/data.txt", "nightly backup");
  Write("source/old.txt", "the disc to copy");
  ASSERT_EQ(isotest::Shell("xorriso -as mkisofs -quiet -J -R -V SOURCE -o " + isotest::Q(Path("source.iso")) +
                           " " + isotest::Q(Path("source"))),
            0);
  ASSERT_EQ(isotest::Shell("xorriso -as mkisofs -quiet -J -R -V USER -o " + isotest::Q(Path("user.iso")) +
                           " " + isotest::Q(Path("user"))),
            0);

  struct Ctx {
    apptest::AudioRig& audio;
    apptest::DialogRig& d;
    WindowRig& rig;
    TForm1& main;
    TBurningForm& burn;
    DriveWatch& watch;
  };
  using Pass = std::function<void()>;
  const auto user_compilation = [&](Ctx& c, const char* folder) {
    c.main.Modified = false;
    c.main.btnNewClick();
    c.rig.AddFromExplorer(QPath(folder));
  };
  // Start pressed in the burn dialog; the work is held at its first
  // command from another thread, passed, and let end.
  const auto start_held = [&](Ctx& c, const Pass& pass) {
    c.watch.HoldWorker('E');
    apptest::Press(c.burn.btnStartBurn);
    ASSERT_TRUE(c.watch.WaitHeld()) << c.d.Log().toStdString();
    pass();
    c.watch.Release();
    ASSERT_TRUE(c.d.WaitForFinish()) << c.d.Log().toStdString();
    EXPECT_TRUE(c.d.Log().contains("Process done") && !c.d.Log().contains("with error"))
        << c.d.Log().toStdString();
  };
  const auto window = [](TWorkWindow w) {
    return "the window \"" + WorkWindowCaption(w) + "\" that the user has open";
  };

  const struct Case {
    const char* name;
    VirtualMedium user_medium;  // drive E's; F takes the task's backup
    std::string waits_for;
    std::function<void(Ctx&, const Pass&)> run;
  } cases[] = {
      {"a data burn", VirtualMedium::DvdPlusR, "a data burn to end",
       [&](Ctx& c, const Pass& pass) {
         user_compilation(c, "user");
         c.rig.PressBurn();
         start_held(c, pass);
       }},
      {"a session close", VirtualMedium::DvdR, "a data burn closing an unfinished session to end",
       [&](Ctx& c, const Pass& pass) {
         // A burn stopped half way leaves its session unfinished.
         user_compilation(c, "big");
         std::atomic<int> writes{0};
         c.watch.also = [&](char letter, const ScsiCommand& command) {
           if (letter == 'E' && command.opcode() == 0x2A && ++writes == 20) c.main.qcdb().Abort();
         };
         c.rig.PressBurn();
         apptest::Press(c.burn.btnStartBurn);
         ASSERT_TRUE(c.d.WaitForFinish()) << c.d.Log().toStdString();
         c.watch.also = nullptr;
         ASSERT_TRUE(c.d.Log().contains("with error")) << c.d.Log().toStdString();
         apptest::Press(c.burn.btnEject);
         user_compilation(c, "user");
         c.rig.PressBurn();
         start_held(c, pass);
         EXPECT_TRUE(c.d.Log().contains("closed first")) << c.d.Log().toStdString();
       }},
      {"an image burn", VirtualMedium::DvdPlusR, "an image burn to end",
       [&](Ctx& c, const Pass& pass) {
         c.rig.Click(c.main.btnBurnISO);
         c.burn.edtSourceISO->SetText(QPath("user.iso"));
         ASSERT_EQ(c.burn.cmbDriveISO->Text(), DriveIdOf(c.main.qcdb(), 'E'));
         start_held(c, pass);
       }},
      {"an image build", VirtualMedium::DvdPlusR, "an image build to end",
       [&](Ctx& c, const Pass& pass) {
         user_compilation(c, "user");
         c.rig.Click(c.main.btnBuildISO);
         c.burn.edtISO->SetText(QPath("built.iso"));
         c.burn.chkQuick->SetChecked(false);  // built by its own thread
         // The build is under way as Start's click returns: its end is
         // taken by the next turn of the event loop.
         apptest::Press(c.burn.btnStartBurn);
         pass();
         ASSERT_TRUE(c.d.WaitForFinish()) << c.d.Log().toStdString();
         EXPECT_TRUE(c.d.Log().contains("Process done") && !c.d.Log().contains("with error"))
             << c.d.Log().toStdString();
       }},
      {"a disc copy", VirtualMedium::DvdPlusR, "a disc copy to end",
       [&](Ctx& c, const Pass& pass) {
         c.rig.recorders.at('G')->ImportIso(Path("source.iso"), VirtualMedium::DvdPlusR);
         c.rig.Click(c.main.btnClone);
         ASSERT_EQ(c.burn.cmbDestination->Text(), DriveIdOf(c.main.qcdb(), 'E'));
         c.burn.cmbSource->SetItemIndex(c.burn.cmbSource->Items()->IndexOf(DriveIdOf(c.main.qcdb(), 'G')));
         start_held(c, pass);
       }},
      {"an erase", VirtualMedium::DvdPlusRw, "an erase to end",
       [&](Ctx& c, const Pass& pass) {
         c.rig.Click(c.main.btnErase);
         TEraseForm& erase = *EraseForm();
         ASSERT_TRUE(erase.isVisible());
         c.watch.HoldWorker('E');
         c.rig.dialogs.AnswerMessage(mrYes);  // all data will be lost
         apptest::Press(erase.btnErase);
         ASSERT_TRUE(c.watch.WaitHeld());
         pass();
         c.rig.dialogs.AnswerMessage(mrOk);  // "Erase process done."
         c.watch.Release();
         ASSERT_TRUE(QTest::qWaitFor([&] { return erase.btnCancel->Enabled(); }, kPatienceMs));
         // The window stays open at its end: its work has ended.
       }},
      {"an audio burn", VirtualMedium::CdR, "an audio burn to end",
       [&](Ctx& c, const Pass& pass) {
         apptest::InstallFakeProcess(
             c.audio, "status 0 10 Writing; go 1; status 0 100 'Write/Burn Audio CD Process done.'");
         TListItem* row = c.audio.audio->clbox->Items()->Add();
         row->SetCaption("/music/track1.wav");
         row->SubItems()->Add("3:0");
         c.audio.audio->RecalcTotalLength();
         c.audio.audio->Show();
         c.rig.Click(c.audio.audio->bBurn);
         ASSERT_TRUE(QTest::qWaitFor([&] { return c.audio.LogHas(" Writing"); }, kPatienceMs))
             << c.audio.Log().toStdString();
         pass();
         apptest::LetStandInGoOn(c.audio, 1);
         ASSERT_TRUE(QTest::qWaitFor([&] { return !c.audio.burning->Working(); }, kPatienceMs))
             << c.audio.Log().toStdString();
       }},
      {"a session import", VirtualMedium::DvdPlusR, "a session import to end",
       [&](Ctx& c, const Pass& pass) {
         c.d.BurnSession('E', QPath("user"), false);
         TfrmSessions sessions;
         sessions.Fill(c.main.qcdb());
         sessions.lb->SetItemIndex(0);
         int shown = 0;
         sessions.ShowViewer = [&](TfrmTree*) {
           ++shown;
           pass();
         };
         sessions.SpeedButton1Click();
         EXPECT_EQ(shown, 1);
       }},
      {"the burn dialog open before Start", VirtualMedium::DvdPlusR, window(TWorkWindow::Burn),
       [&](Ctx& c, const Pass& pass) {
         user_compilation(c, "user");
         c.rig.PressBurn();
         pass();
         // The user's Start burns the user's compilation.
         apptest::Press(c.burn.btnStartBurn);
         ASSERT_TRUE(c.d.WaitForFinish()) << c.d.Log().toStdString();
         EXPECT_EQ(SessionTree(c.rig, 'E', 1, Path("read-user")), apptest::HostTree(Path("user")));
       }},
      {"the copy window back in its set-up after a refusal", VirtualMedium::DvdPlusR,
       window(TWorkWindow::Copy),
       [&](Ctx& c, const Pass& pass) {
         c.rig.Click(c.main.btnClone);
         c.burn.cmbSource->SetItemIndex(c.burn.cmbDestination->ItemIndex());
         c.rig.dialogs.AnswerMessage(mrOk);  // the drives cannot be the same
         apptest::Press(c.burn.btnStartBurn);
         pass();
         apptest::Press(c.burn.btnCancel);
       }},
      {"the Burn ISO window", VirtualMedium::DvdPlusR, window(TWorkWindow::ImageBurn),
       [&](Ctx& c, const Pass& pass) {
         c.rig.Click(c.main.btnBurnISO);
         pass();
         apptest::Press(c.burn.btnCancel);
       }},
      {"the Build ISO window", VirtualMedium::DvdPlusR, window(TWorkWindow::ImageBuild),
       [&](Ctx& c, const Pass& pass) {
         c.rig.Click(c.main.btnBuildISO);
         pass();
         apptest::Press(c.burn.btnCancel);
       }},
      {"the erase window", VirtualMedium::DvdPlusRw, window(TWorkWindow::Erase),
       [&](Ctx& c, const Pass& pass) {
         c.rig.Click(c.main.btnErase);
         pass();
         apptest::Press(EraseForm()->btnCancel);
       }},
      {"the audio CD window", VirtualMedium::CdR, window(TWorkWindow::Audio),
       [&](Ctx& c, const Pass& pass) {
         c.audio.audio->Show();
         pass();
         c.audio.audio->Close();
       }},
  };

  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    apptest::AudioRig audio(
        {{'E', k.user_medium}, {'F', VirtualMedium::DvdPlusR}, {'G', VirtualMedium::DvdPlusR}},
        "[Burning]\r\nCloseDisc=0\r\n[General]\r\nAuto Eject_Burn Erase Done=0\r\n");
    apptest::DialogRig& d = audio.dialogs;
    WindowRig& rig = d.rig;
    TForm1& main = *rig.form;
    TScheduleForm& schedule = *d.schedule;
    // The recorder's waits pass the fake clock on: a morning leaves the
    // task's day ahead of them, however long a loaded machine polls.
    rig.clock.Set(LocalTime(2026, 3, 20, 9, 0, 0));
    const int target = d.options->cmbDrive->Items()->IndexOf(DriveIdOf(main.qcdb(), 'F'));
    ASSERT_GE(target, 0);
    d.options->cmbDrive->SetItemIndex(target);
    const TScheduleTask task = StoreBackupTask(schedule, rig, QPath("backup"));
    ASSERT_EQ(main.cbDrives->Text(), DriveIdOf(main.qcdb(), 'E'));
    DriveWatch watch(rig);
    Ctx c{audio, d, rig, main, *d.burn, watch};

    int passes = 0;
    TTaskHold seen;
    std::string log_during;
    const Pass pass = [&] {
      ++passes;
      seen = main.TaskHold();
      const std::size_t boxes = rig.dialogs.Calls().size();
      watch.counting = true;
      schedule.Timer1Timer();
      schedule.Timer1Timer();
      watch.counting = false;
      EXPECT_EQ(rig.dialogs.Calls().size(), boxes) << "a task asked something";
      EXPECT_EQ(watch.sent.load(), 0) << "a task sent commands to a drive";
      log_during = isotest::ReadAll(TScheduleForm::LogFile().toStdString());
    };
    k.run(c, pass);
    if (HasFatalFailure()) return;
    ASSERT_EQ(passes, 1);
    EXPECT_TRUE(seen.Holds());
    const std::string wait = "Backup task waits for " + k.waits_for + ":" + task.TaskFile + " ";
    EXPECT_NE(log_during.find(wait), std::string::npos) << log_during;
    EXPECT_EQ(log_during.find(wait), log_during.rfind(wait)) << log_during;
    EXPECT_EQ(log_during.find("Start backup task:"), std::string::npos) << log_during;
    {
      const TIniFile ini(TScheduleForm::ListFile().toStdString());
      EXPECT_FALSE(ini.ValueExists("Nightly", "Last Backup")) << "a task that waits counts as run";
    }

    // The work has ended, or its window is closed: the task runs once.
    EXPECT_FALSE(main.TaskHold().Holds());
    const QString finished = c.burn.isVisible() ? d.Log() : QString();
    const std::string compilation = SerializeTaskNode(main.Editor().Save());
    schedule.Timer1Timer();
    ASSERT_TRUE(d.WaitForFinish()) << d.Log().toStdString();
    EXPECT_EQ(main.Operation, "Schedule");
    EXPECT_TRUE(d.Log().contains("Write/Burn CD(DVD) Process done") && !d.Log().contains("with error"))
        << d.Log().toStdString();
    if (!finished.isEmpty()) {
      EXPECT_TRUE(d.Log().startsWith(finished)) << d.Log().toStdString();
      EXPECT_TRUE(d.Log().contains("A backup task starts here")) << d.Log().toStdString();
    }
    EXPECT_EQ(SerializeTaskNode(main.Editor().Save()), compilation);
    const std::string log = isotest::ReadAll(TScheduleForm::LogFile().toStdString());
    const std::string start = "Start backup task:" + task.TaskFile + " ";
    EXPECT_NE(log.find(start), std::string::npos) << log;
    EXPECT_EQ(log.find(start), log.rfind(start)) << log;
    EXPECT_EQ(log.find(wait), log.rfind(wait)) << log;
    EXPECT_EQ(SessionTree(rig, 'F', 1, Path("read-task")), apptest::HostTree(Path("backup")));
    if (TEraseForm* erase = EraseForm(); erase->isVisible()) apptest::Press(erase->btnCancel);
    main.Modified = false;
  }
}

// The schedule's drive is the main window's, E. An image burn on F has just
// ended with "Eject the disc after done": F's tray is open and F is the
// drive the one recorder has selected. A task due now checks, asks about
// and burns E alone: F's tray stays open and no box names F. With E's tray
// open as well, the one box names E, and OK closes E's tray.
TEST_F(ScheduleWindow, ATaskChecksAsksAboutAndBurnsItsOwnDriveWhateverAnotherWindowUsedLast) {
  Write("backup/data.txt", "nightly backup");
  Write("user/notes.txt", "the user's own");
  ASSERT_EQ(isotest::Shell("xorriso -as mkisofs -quiet -J -R -V USER -o " + isotest::Q(Path("user.iso")) +
                           " " + isotest::Q(Path("user"))),
            0);
  for (const bool e_open : {false, true}) {
    SCOPED_TRACE(e_open ? "E's tray open too" : "E ready");
    apptest::DialogRig d({{'E', VirtualMedium::DvdPlusR}, {'F', VirtualMedium::DvdPlusR}},
                         "[Burning]\r\nCloseDisc=0\r\n[General]\r\nAuto Eject_Burn Erase Done=0\r\n", true);
    WindowRig& rig = d.rig;
    TForm1& main = *rig.form;
    TScheduleForm& schedule = *d.schedule;
    TBurningForm& burn = *d.burn;
    rig.clock.Set(LocalTime(2026, 3, 20, 9, 0, 0));  // the task's day ahead of the recorder's waits
    d.options->rdbQuery->SetChecked(true);           // a drive not ready is asked about
    const int target = d.options->cmbDrive->Items()->IndexOf(DriveIdOf(main.qcdb(), 'E'));
    ASSERT_GE(target, 0);
    d.options->cmbDrive->SetItemIndex(target);
    const TScheduleTask task = StoreBackupTask(schedule, rig, QPath("backup"));
    ASSERT_EQ(main.cbDrives->Text(), DriveIdOf(main.qcdb(), 'E'));

    rig.Click(main.btnBurnISO);
    burn.edtSourceISO->SetText(QPath("user.iso"));
    burn.cmbDriveISO->SetItemIndex(burn.cmbDriveISO->Items()->IndexOf(DriveIdOf(main.qcdb(), 'F')));
    burn.cmbDriveISO->OnChange(burn.cmbDriveISO);
    rig.Click(burn.cEject);
    ASSERT_TRUE(burn.cEject->Checked());
    apptest::Press(burn.btnStartBurn);
    ASSERT_TRUE(d.WaitForFinish()) << d.Log().toStdString();
    ASSERT_TRUE(d.Log().contains("Process done") && !d.Log().contains("with error")) << d.Log().toStdString();
    ASSERT_TRUE(rig.recorders.at('F')->Summary().tray_open);
    ASSERT_EQ(main.qcdb().SelectedDeviceId, DriveIdOf(main.qcdb(), 'F').toStdString());
    if (e_open) rig.recorders.at('E')->OpenTray();

    std::vector<std::uint8_t> to_f;
    rig.hooks.at('F')->before = [&](const ScsiCommand& command) { to_f.push_back(command.opcode()); };
    const std::size_t before = rig.dialogs.Calls().size();
    if (e_open) rig.dialogs.AnswerMessage(mrOk);  // E's tray is open: OK
    schedule.Timer1Timer();
    ASSERT_TRUE(d.WaitForFinish()) << d.Log().toStdString();
    rig.hooks.at('F')->before = nullptr;
    EXPECT_TRUE(d.Log().contains("Write/Burn CD(DVD) Process done") && !d.Log().contains("with error"))
        << d.Log().toStdString();
    const auto& calls = rig.dialogs.Calls();
    ASSERT_EQ(calls.size(), before + (e_open ? 1 : 0));
    for (std::size_t i = before; i < calls.size(); ++i) {
      EXPECT_FALSE(calls[i].message.text.contains("F:")) << calls[i].message.text.toStdString();
      EXPECT_TRUE(calls[i].message.text.startsWith("The backup task \"Nightly\" waits for the drive " +
                                                   DriveIdOf(rig.form->qcdb(), 'E') +
                                                   ":\n\rThe tray of drive E: is open."))
          << calls[i].message.text.toStdString();
    }
    EXPECT_TRUE(to_f.empty()) << "the task sent " << to_f.size() << " commands to drive F";
    EXPECT_TRUE(rig.recorders.at('F')->Summary().tray_open);
    EXPECT_EQ(rig.recorders.at('F')->Summary().sessions, 1u);
    EXPECT_EQ(SessionTree(rig, 'E', 1, Path("read-task")), apptest::HostTree(Path("backup")));
    const std::string log = isotest::ReadAll(TScheduleForm::LogFile().toStdString());
    EXPECT_NE(log.find("Start backup task:" + task.TaskFile + " "), std::string::npos) << log;
    main.Modified = false;
  }
}

TEST_F(ScheduleWindow, OfTwoTasksAtOneMinuteTheSecondFindsTheDiscClosedAndSaysItWroteNothing) {
  Write("first/a.txt", "the first task's");
  Write("second/b.txt", "the second task's");
  // The burn options at their defaults: the disc is closed after a burn.
  apptest::DialogRig d({{'E', VirtualMedium::CdR}},
                       "[General]\r\nAuto Eject_Burn Erase Done=0\r\n[Schedule]\r\nInform_Task Done=1\r\n", true);
  WindowRig& rig = d.rig;
  TForm1& main = *rig.form;
  TScheduleForm& schedule = *d.schedule;
  rig.clock.Set(LocalTime(2026, 3, 20, 12, 9, 0));
  const TScheduleTask first = StoreBackupTask(schedule, rig, QPath("first"), "First", "12:09");
  const TScheduleTask second = StoreBackupTask(schedule, rig, QPath("second"), "Second", "12:09");

  rig.dialogs.AnswerMessage(mrOk);  // "Data burning task "First" is going to start."
  schedule.Timer1Timer();
  ASSERT_TRUE(d.WaitForFinish()) << d.Log().toStdString();
  ASSERT_TRUE(d.Log().contains("Disc Closed") && !d.Log().contains("with error")) << d.Log().toStdString();

  // Second waited for First's burn and runs now.
  const std::size_t before = rig.dialogs.Calls().size();
  rig.dialogs.AnswerMessage(mrOk);  // Second's question
  rig.dialogs.AnswerMessage(mrOk);  // what became of it
  schedule.Timer1Timer();
  const auto& calls = rig.dialogs.Calls();
  ASSERT_EQ(calls.size(), before + 2)
      << isotest::ReadAll(TScheduleForm::LogFile().toStdString());
  const QString said = calls.back().message.text;
  EXPECT_TRUE(said.contains("The backup task \"Second\" wrote nothing on the drive " + DriveIdOf(main.qcdb(), 'E')))
      << said.toStdString();
  EXPECT_TRUE(said.contains("CLOSED")) << said.toStdString();

  const std::string log = isotest::ReadAll(TScheduleForm::LogFile().toStdString());
  EXPECT_EQ(CountOf(log, "Backup task done "), 1) << log;
  EXPECT_LT(log.find("Start backup task:" + first.TaskFile), log.find("Backup task done ")) << log;
  EXPECT_NE(log.find("Backup task not written:" + second.TaskFile), std::string::npos) << log;
  {
    const TIniFile ini(TScheduleForm::ListFile().toStdString());
    EXPECT_EQ(ini.ReadDate("First", "Last Backup", 0), Date());
    EXPECT_FALSE(ini.ValueExists("Second", "Last Backup")) << "a task that wrote nothing counts as run";
  }
  // Not tried again before the next start.
  schedule.Timer1Timer();
  EXPECT_EQ(rig.dialogs.Calls().size(), before + 2);
  EXPECT_EQ(SessionTree(rig, 'E', 1, Path("read")), apptest::HostTree(Path("first")));
  EXPECT_EQ(rig.recorders.at('E')->Summary().sessions, 1u);
}

TEST_F(ScheduleWindow, ATaskWhoseDriveMovedInTheDriveMapRunsOnItsDriveAndAGoneDriveIsNamed) {
  Write("src/docs/a.txt", "alpha");
  // A drive joined the map before the task's: E: was the first drive when
  // the schedule kept it, and is the second now.
  WindowRig rig({{'D', VirtualMedium::CdR}, {'E', VirtualMedium::DvdPlusRw}});
  rig.clock.Set(LocalTime(2026, 3, 20, 9, 0, 0));
  const QString listed = DriveIdOf(rig.form->qcdb(), 'E');
  QString kept = listed;
  kept.replace(0, kept.indexOf(','), "0:0:0");
  ASSERT_NE(kept, listed);
  options_.Drive = kept;
  rig.form->cbDrives->SetItemIndex(rig.form->cbDrives->Items()->IndexOf(DriveIdOf(rig.form->qcdb(), 'D')));
  TScheduleForm* schedule = MakeSchedule(rig);
  const TScheduleTask task = StoreBackupTask(*schedule, rig, QPath("src/docs"));

  schedule->Timer1Timer();
  ASSERT_TRUE(rig.WaitForBurnEnd());
  EXPECT_TRUE(rig.burn_view.last_success) << rig.burn_view.All().toStdString();
  EXPECT_EQ(rig.recorders.at('E')->Summary().sessions, 1u);
  EXPECT_EQ(rig.recorders.at('D')->Summary().sessions, 0u);
  EXPECT_EQ(SessionTree(rig, 'E', 1, Path("read")), apptest::HostTree(Path("src/docs")));
  {
    const TIniFile ini(TScheduleForm::ListFile().toStdString());
    EXPECT_EQ(ini.ReadDate("Nightly", "Last Backup", 0), Date());
  }

  // Next day the drive kept is one the machine no longer has: a box and the
  // log name it and the task, and the task is not counted as run.
  rig.clock.Set(LocalTime(2026, 3, 21, 9, 0, 0));
  TScheduleTask daily = task;
  daily.Scheduling = "1 Days";
  daily.BeginDate = Date() - 1;
  daily.EndDate = Date() + 1;
  daily.LastBackup = Date() - 1;
  schedule->StoreTask(daily);
  options_.Drive = "0:4:0,G: VIRTUAL BD-R";
  const std::size_t before = rig.dialogs.Calls().size();
  rig.dialogs.AnswerMessage(mrOk);
  schedule->Timer1Timer();
  ASSERT_EQ(rig.dialogs.Calls().size(), before + 1);
  const QString said = rig.dialogs.Calls().back().message.text;
  EXPECT_TRUE(said.contains("\"Nightly\"") && said.contains("0:4:0,G: VIRTUAL BD-R")) << said.toStdString();
  const std::string log = isotest::ReadAll(TScheduleForm::LogFile().toStdString());
  EXPECT_NE(log.find("Backup task not written:" + task.TaskFile), std::string::npos) << log;
  EXPECT_NE(log.find("Drive 0:4:0,G: VIRTUAL BD-R: "), std::string::npos) << log;
  const TIniFile ini(TScheduleForm::ListFile().toStdString());
  EXPECT_EQ(ini.ReadDate("Nightly", "Last Backup", 0), Date() - 1);
  EXPECT_EQ(rig.recorders.at('D')->Summary().sessions, 0u);
}

TEST_F(ScheduleWindow, EveryWayRunEndsSaysSomething) {
  Write("src/docs/a.txt", "alpha");
  Write("not-a-task.tsk", "this is no task file");
  WindowRig rig({{'E', VirtualMedium::DvdPlusRw}});
  TScheduleForm* schedule = MakeSchedule(rig);
  const TScheduleTask task = StoreBackupTask(*schedule, rig, QPath("src/docs"));
  const std::string log_file = TScheduleForm::LogFile().toStdString();
  const QString drive = rig.form->cbDrives->Text();
  Write("empty.atf", "\r\n");
  std::unique_ptr<TForm1::TWorkScope> work;
  const struct {
    const char* what;
    std::function<void()> set_up;
    int boxes;           // boxes Run shows, all answered OK but the question (Cancel)
    QStringList said;    // in the last box
    const char* logged;  // in the schedule log's last line ("" for none)
  } cases[] = {
      {"no row selected", [&] { schedule->ltvTask->SetSelected(nullptr); }, 1, {"Please select a task first."}, ""},
      {"a row that holds no task",
       [&] {
         schedule->ltvTask->Items()->Add();
         schedule->ltvTask->SetSelected(schedule->ltvTask->Items()->Item(1));
       },
       1, {"Please select a task first."}, ""},
      {"the task file missing",
       [&] {
         TScheduleTask gone = task;
         gone.TaskFile = Path("gone.tsk");
         schedule->StoreTask(gone);
       },
       1, {"The task file does not exists.", "\"Nightly\" wrote nothing on the drive " + drive, "gone.tsk"},
       "Backup task not written:"},
      {"no task file", [&] {
         TScheduleTask odd = task;
         odd.TaskFile = Path("not-a-task.tsk");
         schedule->StoreTask(odd);
       },
       1, {"is not a task file", "\"Nightly\" wrote nothing on the drive " + drive, "not-a-task.tsk"},
       "Backup task not written:"},
      {"an audio task whose file names no track",
       [&] {
         TScheduleTask audio = task;
         audio.Type = kAudioTaskType;
         audio.TaskFile = Path("empty.atf");
         schedule->StoreTask(audio);
       },
       1, {"\"Nightly\" wrote nothing on the drive " + drive, "empty.atf\" names no track"},
       "Backup task not written:"},
      {"declined at its question", [&] { options_.Inform = true; }, 2,
       {"\"Nightly\" was cancelled: nothing was written on the drive " + drive}, "Backup task cancelled by the user:"},
      {"its drive gone", [&] { options_.Drive = "0:4:0,G: VIRTUAL BD-R"; }, 1, {"0:4:0,G: VIRTUAL BD-R"},
       "Backup task not written:"},
      {"no disc, and the options cancel the task",
       [&] {
         options_.QueryNotReady = false;
         rig.recorders.at('E')->OpenTray();
       },
       1, {"wrote nothing"}, "Backup task not written:"},
      {"no burn dialog to start", [&] { schedule->StartScheduledBurn = nullptr; }, 1,
       {"The burn dialog is not there yet."}, "Backup task not written:"},
      {"work running", [&] { work = std::make_unique<TForm1::TWorkScope>(rig.form, TRunningWork::DataBurn); }, 1,
       {"The backup task \"Nightly\" (drive " + drive + ") cannot run while a data burn is running."}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(log_file);
    schedule->StoreTask(task);
    schedule->ltvTask->SetSelected(schedule->ltvTask->Items()->Item(0));
    options_ = {};
    options_.Drive = rig.form->cbDrives->Text();
    c.set_up();
    const std::size_t before = rig.dialogs.Calls().size();
    for (int i = 0; i < c.boxes; ++i) rig.dialogs.AnswerMessage(options_.Inform && i == 0 ? mrCancel : mrOk);
    rig.Click(schedule->btnRun);
    ASSERT_EQ(rig.dialogs.Calls().size(), before + c.boxes);
    for (const QString& part : c.said)
      EXPECT_TRUE(rig.dialogs.Calls().back().message.text.contains(part))
          << rig.dialogs.Calls().back().message.text.toStdString();
    const std::string log = fs::exists(log_file) ? isotest::ReadAll(log_file) : std::string();
    if (*c.logged) EXPECT_NE(log.find(c.logged), std::string::npos) << log;
    else EXPECT_EQ(log, "");
    EXPECT_EQ(rig.recorders.at('E')->Summary().sessions, 0u) << "Run wrote something";
    // Back as it was.
    rig.recorders.at('E')->CloseTray();
    work.reset();
    while (schedule->ltvTask->Items()->Count() > 1) schedule->ltvTask->Items()->Delete(1);
    MakeScheduleBurn(rig, schedule);
  }
  // A task that Run burns well says so in a box too, though the options
  // neither inform nor keep a log.
  schedule->StoreTask(task);
  schedule->ltvTask->SetSelected(schedule->ltvTask->Items()->Item(0));
  options_ = {};
  options_.Drive = drive;
  options_.Log = false;
  const std::size_t before = rig.dialogs.Calls().size();
  rig.dialogs.AnswerMessage(mrOk);
  rig.Click(schedule->btnRun);
  ASSERT_TRUE(rig.WaitForBurnEnd());
  ASSERT_TRUE(rig.burn_view.last_success) << rig.burn_view.All().toStdString();
  ASSERT_EQ(rig.dialogs.Calls().size(), before + 1) << "Run's burn ended without a word";
  EXPECT_EQ(rig.dialogs.Calls().back().message.text,
            "The backup task \"Nightly\" is done: it was written on the drive " + drive + ".");
  EXPECT_FALSE(fs::exists(log_file));
  EXPECT_EQ(rig.recorders.at('E')->Summary().sessions, 1u);
  // An audio task's burn ends in a box as well: done, or failed with the
  // process's own words, a track's path as it is.
  Write("music.atf", "/music/missing.wav\r\n");
  TScheduleTask audio = task;
  audio.Type = kAudioTaskType;
  audio.TaskFile = Path("music.atf");
  schedule->StoreTask(audio);
  options_.Log = true;
  for (const QString& status : {QString(), QString("Error: track 1 (/music/missing.wav) cannot be decoded")}) {
    SCOPED_TRACE(status.toStdString());
    schedule->StartScheduledAudioBurn = [&](const QStringList&, const TScheduleOptions&) {
      rig.form->ScheduledBurnEnded(status);
      return true;
    };
    fs::remove(log_file);
    const std::size_t asked = rig.dialogs.Calls().size();
    rig.dialogs.AnswerMessage(mrOk);
    rig.Click(schedule->btnRun);
    ASSERT_EQ(rig.dialogs.Calls().size(), asked + 1);
    const QString said = rig.dialogs.Calls().back().message.text;
    const std::string log = isotest::ReadAll(log_file);
    if (status.isEmpty()) {
      EXPECT_EQ(said, "The backup task \"Nightly\" is done: it was written on the drive " + drive + ".");
      EXPECT_NE(log.find("Backup task done "), std::string::npos) << log;
    } else {
      EXPECT_EQ(said, "The backup task \"Nightly\" wrote nothing on the drive " + drive + ":\n" + status);
      EXPECT_NE(log.find("Drive " + drive.toStdString() + ": " + status.toStdString()), std::string::npos) << log;
    }
  }
  const TIniFile ini(TScheduleForm::ListFile().toStdString());
  EXPECT_EQ(ini.ReadDate("Nightly", "Last Backup", 0), task.LastBackup.value_or(0)) << "Run wrote Last Backup";
}

// A daily task set for 23:40 whose burn ends after midnight was that day's
// backup: Last Backup is the day it began, and the task runs again that
// night at 23:40, not a day later.
TEST_F(ScheduleWindow, ADailyTaskWhoseBurnEndsAfterMidnightRunsAgainThatNight) {
  Write("src/docs/a.txt", "alpha");
  WindowRig rig({{'E', VirtualMedium::DvdPlusRw}});
  rig.clock.Set(LocalTime(2026, 3, 20, 23, 40, 5));
  options_.Drive = rig.form->cbDrives->Text();
  TScheduleForm* schedule = MakeSchedule(rig);
  TScheduleTask task = StoreBackupTask(*schedule, rig, QPath("src/docs"), "Nightly", "23:40");
  task.Scheduling = "1 Days";
  task.EndDate = Date() + 30;
  task.LastBackup = Date() - 1;
  schedule->StoreTask(task);

  schedule->Timer1Timer();
  ASSERT_EQ(CountOf(isotest::ReadAll(TScheduleForm::LogFile().toStdString()), "Start backup task:"), 1);
  // The burn ends on the program's clock after midnight.
  rig.clock.Set(LocalTime(2026, 3, 21, 0, 15, 0));
  ASSERT_TRUE(rig.WaitForBurnEnd());
  ASSERT_TRUE(rig.burn_view.last_success) << rig.burn_view.All().toStdString();
  {
    const TIniFile ini(TScheduleForm::ListFile().toStdString());
    EXPECT_EQ(ini.ReadDate("Nightly", "Last Backup", 0), Date() - 1) << "counted as the next day's backup";
  }
  const auto runs = rig.burn_view.done_calls;
  schedule->Timer1Timer();
  EXPECT_EQ(rig.burn_view.done_calls, runs) << "ran again before its time";
  rig.clock.Set(LocalTime(2026, 3, 21, 23, 40, 5));
  schedule->Timer1Timer();
  ASSERT_EQ(CountOf(isotest::ReadAll(TScheduleForm::LogFile().toStdString()), "Start backup task:"), 2)
      << "that night's backup never ran";
  ASSERT_TRUE(rig.WaitForBurnEnd());
  const std::string log = isotest::ReadAll(TScheduleForm::LogFile().toStdString());
  EXPECT_EQ(CountOf(log, "Backup task done "), 2) << log;
  delete schedule;
}

// Tasks due when the program starts are looked at as soon as its windows
// are there, before the timer's first tick.
TEST_F(ScheduleWindow, ATaskDueAtTheStartRunsAtOnce) {
  Write("src/docs/a.txt", "alpha");
  WindowRig rig({{'E', VirtualMedium::DvdPlusRw}});
  rig.clock.Set(LocalTime(2026, 3, 20, 9, 0, 0));
  options_.Drive = rig.form->cbDrives->Text();
  TScheduleForm* first = MakeSchedule(rig);
  StoreBackupTask(*first, rig, QPath("src/docs"));
  delete first;

  // Made, and not begun: its timer is off and Run runs nothing until the
  // start-up's end, which main() calls last.
  TScheduleForm* schedule = MakeSchedule(rig, false);
  EXPECT_FALSE(schedule->Timer1->Enabled());
  rig.dialogs.AnswerMessage(mrOk);  // "The program is still starting ..."
  schedule->RunTask(0);
  ASSERT_FALSE(rig.dialogs.Calls().empty());
  EXPECT_TRUE(rig.dialogs.Calls().back().message.text.contains("still starting"));
  EXPECT_FALSE(fs::exists(TScheduleForm::LogFile().toStdString()));
  EXPECT_EQ(rig.burn_view.done_calls, 0);
  FinishStartUp();
  EXPECT_TRUE(schedule->Timer1->Enabled());
  QCoreApplication::processEvents();
  const std::string log = fs::exists(TScheduleForm::LogFile().toStdString())
                              ? isotest::ReadAll(TScheduleForm::LogFile().toStdString())
                              : std::string();
  ASSERT_NE(log.find("Start backup task:"), std::string::npos) << "not looked at before the timer's tick";
  EXPECT_TRUE(rig.WaitForBurnEnd());
  delete schedule;
}

// With Test Write on in the options, a due task's burn only simulates: the
// disc stays blank, so the task is not done and not counted, and a box and
// the log say why, though nobody asked to be informed.
TEST_F(ScheduleWindow, ADueTaskWhoseBurnOnlySimulatedIsNotDoneAndSaysWhy) {
  Write("src/docs/a.txt", "alpha");
  apptest::DialogRig d({{'E', VirtualMedium::CdR}}, "[Burning]\r\nTestWrite=1\r\n", true);
  WindowRig& rig = d.rig;
  TScheduleForm& schedule = *d.schedule;
  rig.clock.Set(LocalTime(2026, 3, 20, 12, 0, 0));
  const TScheduleTask task = StoreBackupTask(schedule, rig, QPath("src/docs"));
  const std::size_t before = rig.dialogs.Calls().size();
  rig.dialogs.AnswerMessage(mrOk);
  schedule.Timer1Timer();
  ASSERT_TRUE(d.WaitForFinish()) << d.Log().toStdString();
  ASSERT_TRUE(QTest::qWaitFor([&] { return rig.dialogs.Calls().size() > before; }, kPatienceMs))
      << "nothing said";
  const QString said = rig.dialogs.Calls().back().message.text;
  EXPECT_TRUE(said.contains("The backup task \"Nightly\" wrote nothing on the drive " + DriveIdOf(rig.form->qcdb(), 'E')))
      << said.toStdString();
  EXPECT_TRUE(said.contains("Test Write was on (Options, Burning) when the burn began"))
      << said.toStdString();
  EXPECT_TRUE(said.contains("Uncheck Test Write to back the task up.")) << said.toStdString();
  const std::string log = isotest::ReadAll(TScheduleForm::LogFile().toStdString());
  EXPECT_EQ(log.find("Backup task done "), std::string::npos) << log;
  EXPECT_NE(log.find("Backup task not written:" + task.TaskFile), std::string::npos) << log;
  EXPECT_NE(log.find("Test Write"), std::string::npos) << log;
  const TIniFile ini(TScheduleForm::ListFile().toStdString());
  EXPECT_FALSE(ini.ValueExists("Nightly", "Last Backup")) << "a simulated burn counts as the day's backup";
  EXPECT_EQ(rig.recorders.at('E')->Summary().sessions, 0u);
}

// A signal that comes while a due task asks whether it may start ends the
// program: the question gets the answer for nobody there, and the task's
// end says that the program ended, not that the user cancelled it.
TEST_F(ScheduleWindow, AQuestionTheProgramsEndAnswersIsNoCancelOfTheUsers) {
  Write("src/docs/a.txt", "alpha");
  apptest::DialogRig d({{'E', VirtualMedium::CdR}}, "[Schedule]\r\nInform_Task Done=1\r\n", true);
  WindowRig& rig = d.rig;
  TScheduleForm& schedule = *d.schedule;
  const TScheduleTask task = StoreBackupTask(schedule, rig, QPath("src/docs"));
  // A second task due in the same pass does not begin once the end has.
  const TScheduleTask second = StoreBackupTask(schedule, rig, QPath("src/docs"), "Second");
  rig.dialogs.OnMessage = [](const MessageRequest& box) {
    if (box.text.contains("is going to start.")) EndAsked({TEndCause::Signal, SIGTERM});
  };
  const std::size_t before = rig.dialogs.Calls().size();
  rig.dialogs.AnswerMessage(mrCancel);  // nobody there
  schedule.Timer1Timer();
  EXPECT_EQ(rig.dialogs.Calls().size(), before + 1) << "a box after the program's end";
  const std::string log = fs::exists(TScheduleForm::LogFile().toStdString())
                              ? isotest::ReadAll(TScheduleForm::LogFile().toStdString())
                              : std::string();
  EXPECT_EQ(log.find("cancelled by the user"), std::string::npos) << log;
  EXPECT_NE(log.find("Backup task not written:" + task.TaskFile), std::string::npos) << log;
  EXPECT_NE(log.find("The program was ended while the task ran."), std::string::npos) << log;
  EXPECT_EQ(log.find(second.TaskFile), std::string::npos) << "a task began after the program's end: " << log;
  EXPECT_EQ(CountOf(log, "Backup task "), 1) << log;
  EXPECT_FALSE(schedule.Timer1->Enabled()) << "the timer runs on after the program's end";
  EXPECT_EQ(rig.recorders.at('E')->Summary().sessions, 0u);
  ForgetProgramEndForTests();
}

// A data task whose source folder has gone says that in its end, with the
// task and the drive, not the time of a last word; so does Run. No box of
// the burn's own stands in the way. A task with two folders, one gone,
// asks (naming the task and the drive) whether to burn without it, and its
// end says what it left out.
TEST_F(ScheduleWindow, ATaskWhoseFolderHasGoneNamesItInItsEnd) {
  Write("gone/a.txt", "alpha");
  Write("kept/b.txt", "beta");
  apptest::DialogRig d({{'E', VirtualMedium::CdR}}, "", true);
  WindowRig& rig = d.rig;
  TScheduleForm& schedule = *d.schedule;
  const QString drive = DriveIdOf(rig.form->qcdb(), 'E');
  StoreBackupTask(schedule, rig, QPath("gone"));
  fs::remove_all(Path("gone"));
  schedule.ltvTask->SetSelected(schedule.ltvTask->Items()->Item(0));
  std::size_t before = rig.dialogs.Calls().size();
  rig.dialogs.AnswerMessage(mrOk);  // the task's end
  rig.Click(schedule.btnRun);
  ASSERT_TRUE(QTest::qWaitFor([&] { return rig.dialogs.Calls().size() >= before + 1; }, kPatienceMs));
  EXPECT_EQ(rig.dialogs.Calls().size(), before + 1) << "a box of the burn's own came";
  QString said = rig.dialogs.Calls().back().message.text;
  EXPECT_TRUE(said.contains("The backup task \"Nightly\" wrote nothing on the drive " + drive)) << said.toStdString();
  EXPECT_TRUE(said.contains(QPath("gone"))) << said.toStdString();
  EXPECT_FALSE(said.contains(QRegularExpression("\\d:\\d\\d:\\d\\d"))) << said.toStdString();
  std::string log = isotest::ReadAll(TScheduleForm::LogFile().toStdString());
  EXPECT_NE(log.find(Path("gone")), std::string::npos) << log;
  // Each entry of the log is one line that names the task's file and the
  // drive.
  const std::string task_file = TScheduleForm::TaskFilePath("Nightly", kDataTaskType).toStdString();
  for (const QString& line : QString::fromStdString(log).split("\r\n", Qt::SkipEmptyParts)) {
    EXPECT_TRUE(line.contains(QString::fromStdString(task_file)) && line.contains(drive))
        << line.toStdString();
    EXPECT_FALSE(line.contains('\n') || line.contains('\r')) << line.toStdString();
  }
  EXPECT_NE(log.find("there any more: " + Path("gone")), std::string::npos) << log;
  EXPECT_NE(log.find(" Nothing was burned."), std::string::npos) << log;

  // Two folders, one gone: the user lets it burn without it.
  Write("gone/a.txt", "alpha");
  TForm1& main = *rig.form;
  main.btnNewClick();
  rig.AddFromExplorer(QPath("gone"));
  rig.AddFromExplorer(QPath("kept"));
  std::ofstream(TScheduleForm::TaskFilePath("Nightly", kDataTaskType).toStdString(), std::ios::binary)
      << SerializeTaskNode(main.Editor().Save()) << "\r\n";
  main.Modified = false;
  main.btnNewClick();
  fs::remove_all(Path("gone"));
  before = rig.dialogs.Calls().size();
  rig.dialogs.AnswerMessage(mrYes);  // burn without it
  rig.dialogs.AnswerMessage(mrOk);   // the task's end
  rig.Click(schedule.btnRun);
  ASSERT_TRUE(d.WaitForFinish()) << d.Log().toStdString();
  ASSERT_TRUE(QTest::qWaitFor([&] { return rig.dialogs.Calls().size() >= before + 2; }, kPatienceMs));
  const QString asked = rig.dialogs.Calls()[before].message.text;
  EXPECT_TRUE(asked.contains("The backup task \"Nightly\" on the drive " + drive)) << asked.toStdString();
  EXPECT_TRUE(asked.contains(QPath("gone"))) << asked.toStdString();
  said = rig.dialogs.Calls().back().message.text;
  EXPECT_TRUE(said.contains("is done")) << said.toStdString();
  EXPECT_TRUE(said.contains("Left out, as they were gone: " + QPath("gone"))) << said.toStdString();
  log = isotest::ReadAll(TScheduleForm::LogFile().toStdString());
  EXPECT_NE(log.find("Left out, as they were gone: " + Path("gone")), std::string::npos) << log;
  EXPECT_EQ(rig.recorders.at('E')->Summary().sessions, 1u);
}

// A start whose Option.ini holds a line that is no setting shows a box as
// the options load, and that box runs the program's events: the schedule's
// timer is off while it stands. The task due at the start runs once the
// start-up has ended, with the user's drive (F, not the data window's E)
// and the user's "Inform me": it asks, naming the task and F, and is
// written on F alone.
TEST_F(ScheduleWindow, ATaskDueAtAStartWithAnOptionsBoxRunsAfterItOnTheUsersDrive) {
  Write("src/docs/a.txt", "alpha");
  bool box_seen = false, timer_during_box = true;
  TScheduleTask task;
  apptest::DialogRig d({{'E', VirtualMedium::CdR}, {'F', VirtualMedium::CdR}}, "", true, [&](apptest::DialogRig& r) {
    task = StoreBackupTask(*r.schedule, r.rig, QPath("src/docs"));
    r.Write("Option.ini", "[Schedule]\r\nDrive=" + DriveIdOf(r.rig.form->qcdb(), 'F').toStdString() +
                              "\r\nInform_Task Done=1\r\nthis line holds no setting\r\n");
    r.rig.dialogs.OnMessage = [&](const MessageRequest& box) {
      if (!box.text.contains("could not be read")) return;
      box_seen = true;
      timer_during_box = r.schedule->Timer1->Enabled();
    };
    r.rig.dialogs.AnswerMessage(mrOk);  // the options' box
  });
  WindowRig& rig = d.rig;
  rig.dialogs.OnMessage = nullptr;
  ASSERT_TRUE(box_seen);
  EXPECT_FALSE(timer_during_box) << "the schedule's timer ran while the options' box stood";
  EXPECT_EQ(rig.form->cbDrives->Text(), DriveIdOf(rig.form->qcdb(), 'E'));
  const std::size_t before = rig.dialogs.Calls().size();
  rig.dialogs.AnswerMessage(mrOk);  // the task's start question
  FinishStartUp();
  ASSERT_TRUE(QTest::qWaitFor([&] { return rig.dialogs.Calls().size() > before; }, kPatienceMs)) << "no question";
  const QString asked = rig.dialogs.Calls()[before].message.text;
  EXPECT_TRUE(asked.contains("task \"Nightly\" is going to start.")) << asked.toStdString();
  EXPECT_TRUE(asked.contains(DriveIdOf(rig.form->qcdb(), 'F'))) << asked.toStdString();
  ASSERT_TRUE(d.WaitForFinish()) << d.Log().toStdString();
  const std::string log = isotest::ReadAll(TScheduleForm::LogFile().toStdString());
  EXPECT_NE(log.find("Start backup task:" + task.TaskFile), std::string::npos) << log;
  EXPECT_NE(log.find("Backup task done "), std::string::npos) << log;
  EXPECT_EQ(rig.recorders.at('F')->Summary().sessions, 1u);
  EXPECT_EQ(rig.recorders.at('E')->Summary().sessions, 0u);
}

// A due task's burn cut by the program's end ends its run in one log line
// that says so, and the burn's end coming after that adds none. Cut while
// it writes, nothing counts; cut once the drive has taken the whole track
// (its close cannot be cut short) and says it closed the session, the
// backup is on the disc: the run is done and counts, and its line says
// that the burn's own check of the disc after the close was cut.
TEST_F(ScheduleWindow, ARunCutByTheProgramsEndIsJudgedByWhatItWrote) {
  const struct {
    const char* when;
    std::uint8_t opcode;  // the command held until the end has come
    int nth;
    bool done;
    std::string says;
  } cases[] = {
      {"at its tenth block write", 0x2A, 10, false, "The program was ended while the task ran: "},
      {"at the flush after its last block", 0x35, 1, true,
       "and the drive closed the session; the burn's own check of the disc after the close was cut short."},
  };
  Write("src/docs/a.bin", isotest::Pattern(3000000, 7));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.when);
    apptest::DialogRig d({{'E', VirtualMedium::CdR}}, "", true);
    WindowRig& rig = d.rig;
    TScheduleForm& schedule = *d.schedule;
    rig.clock.Set(LocalTime(2026, 3, 20, 12, 0, 0));
    const TDateTime due_day = Date();
    const TScheduleTask task = StoreBackupTask(schedule, rig, QPath("src/docs"));
    CommandHold hold;
    HoldCommand(rig, 'E', c.opcode, c.nth, hold);
    schedule.Timer1Timer();
    ASSERT_TRUE(QTest::qWaitFor([&] { return hold.held.load(); }, kPatienceMs)) << d.Log().toStdString();
    EXPECT_EQ(rig.form->qcdb().TrackSentWhole(), c.done);
    // The end asks the recorder to stop, then waits for it.
    rig.form->qcdb().Abort();
    hold.release = true;
    StopWorkAtEnd();
    rig.hooks.at('E')->before = nullptr;
    // The burn's end, queued meanwhile, comes (as the loop would take it
    // after the display's end) and says nothing more.
    ASSERT_TRUE(d.WaitForFinish()) << d.Log().toStdString();
    const std::string log = isotest::ReadAll(TScheduleForm::LogFile().toStdString());
    EXPECT_NE(log.find("Start backup task:" + task.TaskFile), std::string::npos) << log;
    EXPECT_EQ(CountOf(log, "Backup task "), 1) << log;
    EXPECT_NE(log.find(c.done ? "Backup task done " : "Backup task not written:" + task.TaskFile), std::string::npos)
        << log;
    EXPECT_NE(log.find(c.says), std::string::npos) << log;
    const TIniFile ini(TScheduleForm::ListFile().toStdString());
    if (c.done) {
      EXPECT_EQ(log.find("runs again"), std::string::npos) << log;
      EXPECT_EQ(ini.ReadDate("Nightly", "Last Backup", 0), due_day);
      EXPECT_EQ(rig.recorders.at('E')->Summary().sessions, 1u);
    } else {
      EXPECT_FALSE(ini.ValueExists("Nightly", "Last Backup"));
    }
    ForgetProgramEndForTests();
  }
}

// Test Write is judged as it was when the burn started: turned off in the
// options while a simulated burn runs (their OK applies at once), the run
// is still a test write that wrote nothing, not a backup.
TEST_F(ScheduleWindow, TheTestWriteInForceAtTheBurnsStartDecides) {
  Write("src/docs/a.bin", isotest::Pattern(300000, 3));
  apptest::DialogRig d({{'E', VirtualMedium::CdR}}, "[Burning]\r\nTestWrite=1\r\n", true);
  WindowRig& rig = d.rig;
  TScheduleForm& schedule = *d.schedule;
  rig.clock.Set(LocalTime(2026, 3, 20, 12, 0, 0));
  StoreBackupTask(schedule, rig, QPath("src/docs"));
  // Held at the flush after the last block, while the options change.
  CommandHold hold;
  HoldCommand(rig, 'E', 0x35, 1, hold);
  rig.dialogs.AnswerMessage(mrOk);  // the simulated burn's box
  schedule.Timer1Timer();
  ASSERT_TRUE(QTest::qWaitFor([&] { return hold.held.load(); }, kPatienceMs)) << d.Log().toStdString();
  rig.form->qcdb().SetTestWrite(false);  // as the options' OK sets it
  hold.release = true;
  ASSERT_TRUE(d.WaitForFinish()) << d.Log().toStdString();
  rig.hooks.at('E')->before = nullptr;
  ASSERT_TRUE(QTest::qWaitFor([&] { return rig.dialogs.Leftover() == 0; }, kPatienceMs)) << "no box said why";
  const std::string log = isotest::ReadAll(TScheduleForm::LogFile().toStdString());
  EXPECT_EQ(log.find("Backup task done "), std::string::npos) << log;
  // The words say it was on when the burn began, and do not ask the user to
  // turn off what is off already.
  const QString said = rig.dialogs.Calls().back().message.text;
  for (const QString& words : {QString::fromStdString(log), said}) {
    EXPECT_TRUE(words.contains("Test Write was on (Options, Burning) when the burn began"))
        << words.toStdString();
    EXPECT_TRUE(words.contains("Test Write is off now")) << words.toStdString();
    EXPECT_FALSE(words.contains("Uncheck Test Write")) << words.toStdString();
  }
  const TIniFile ini(TScheduleForm::ListFile().toStdString());
  EXPECT_FALSE(ini.ValueExists("Nightly", "Last Backup")) << "a simulated burn counts as the day's backup";
  EXPECT_EQ(rig.recorders.at('E')->Summary().sessions, 0u);
}

// A weekly task falls due late on its day while the user has the burn
// dialog open, and runs after midnight once the user has closed it: its
// Last Backup is the day it fell due, so it stays on its weekday.
TEST_F(ScheduleWindow, ATaskThatWaitedPastMidnightKeepsTheDayItFellDue) {
  Write("user/notes.txt", "the user's own");
  Write("backup/data.txt", "weekly backup");
  apptest::DialogRig d({{'E', VirtualMedium::CdR}}, "[General]\r\nAuto Eject_Burn Erase Done=0\r\n", true);
  WindowRig& rig = d.rig;
  TForm1& main = *rig.form;
  TScheduleForm& schedule = *d.schedule;
  rig.clock.Set(LocalTime(2026, 3, 20, 23, 50, 0));
  const TDateTime due_day = Date();
  TScheduleTask task = StoreBackupTask(schedule, rig, QPath("backup"));
  task.Scheduling = "1 Weeks";
  task.BeginDate = due_day - 7;
  task.EndDate = due_day + 60;
  task.LastBackup = due_day - 7;
  schedule.StoreTask(task);
  ASSERT_TRUE(IsTaskDue(schedule.Tasks()[0], Now()));
  rig.AddFromExplorer(QPath("user"));
  rig.PressBurn();
  ASSERT_EQ(main.TaskHold(), TTaskHold(TWorkWindow::Burn));
  schedule.Timer1Timer();
  rig.clock.Set(LocalTime(2026, 3, 21, 0, 20, 0));
  apptest::Press(d.burn->btnCancel);
  ASSERT_FALSE(main.TaskHold().Holds());
  schedule.Timer1Timer();
  ASSERT_TRUE(d.WaitForFinish()) << d.Log().toStdString();
  const std::string log = isotest::ReadAll(TScheduleForm::LogFile().toStdString());
  EXPECT_NE(log.find("Backup task done "), std::string::npos) << log;
  const TIniFile ini(TScheduleForm::ListFile().toStdString());
  EXPECT_EQ(ini.ReadDate("Nightly", "Last Backup", 0), due_day);
  EXPECT_TRUE(IsTaskDue(schedule.Tasks()[0], due_day + 7 + 0.5)) << "moved off its weekday";
  main.Modified = false;
}

// Sunday 22 March 2026: a daily task set for 23:58 or later waits past
// midnight for the burn dialog the user has open and runs once it is
// closed, as Sunday's backup. In the same run of the program it runs again
// on Monday night, as Monday's: the day it ran for is the day it fell due.
TEST_F(ScheduleWindow, ADailyTaskThatWaitedPastMidnightRunsAgainTheNextNight) {
  Write("user/notes.txt", "the user's own");
  Write("backup/data.txt", "nightly backup");
  apptest::DialogRig d({{'E', VirtualMedium::DvdPlusR}},
                       "[Burning]\r\nCloseDisc=0\r\n[General]\r\nAuto Eject_Burn Erase Done=0\r\n", true);
  WindowRig& rig = d.rig;
  TForm1& main = *rig.form;
  TScheduleForm& schedule = *d.schedule;
  rig.clock.Set(LocalTime(2026, 3, 22, 23, 58, 30));
  const TDateTime sunday = Date();
  TScheduleTask task = StoreBackupTask(schedule, rig, QPath("backup"), "Daily", "23:58");
  task.Scheduling = "1 Days";
  task.BeginDate = sunday - 7;
  task.EndDate = sunday + 60;
  task.LastBackup = sunday - 1;
  schedule.StoreTask(task);
  rig.AddFromExplorer(QPath("user"));
  rig.PressBurn();
  ASSERT_EQ(main.TaskHold(), TTaskHold(TWorkWindow::Burn));
  schedule.Timer1Timer();
  rig.clock.Set(LocalTime(2026, 3, 23, 0, 0, 51));
  apptest::Press(d.burn->btnCancel);
  ASSERT_FALSE(main.TaskHold().Holds());
  main.Modified = false;
  schedule.Timer1Timer();
  ASSERT_TRUE(d.WaitForFinish()) << d.Log().toStdString();
  {
    const TIniFile ini(TScheduleForm::ListFile().toStdString());
    EXPECT_EQ(ini.ReadDate("Daily", "Last Backup", 0), sunday);
  }
  ASSERT_EQ(CountOf(isotest::ReadAll(TScheduleForm::LogFile().toStdString()), "Backup task done "), 1);
  // Monday before its time: not due.
  rig.clock.Set(LocalTime(2026, 3, 23, 12, 0, 0));
  schedule.Timer1Timer();
  EXPECT_EQ(CountOf(isotest::ReadAll(TScheduleForm::LogFile().toStdString()), "Start backup task:"), 1);
  // Monday night: Monday's backup.
  d.burn->Close();
  rig.clock.Set(LocalTime(2026, 3, 23, 23, 58, 30));
  ASSERT_FALSE(main.TaskHold().Holds());
  schedule.Timer1Timer();
  std::string log = isotest::ReadAll(TScheduleForm::LogFile().toStdString());
  ASSERT_EQ(CountOf(log, "Start backup task:" + task.TaskFile + " "), 2)
      << "Monday's backup never ran: " << log;
  rig.clock.Set(LocalTime(2026, 3, 24, 0, 0, 20));
  ASSERT_TRUE(d.WaitForFinish()) << d.Log().toStdString();
  log = isotest::ReadAll(TScheduleForm::LogFile().toStdString());
  EXPECT_EQ(CountOf(log, "Backup task done "), 2) << log;
  {
    const TIniFile ini(TScheduleForm::ListFile().toStdString());
    EXPECT_EQ(ini.ReadDate("Daily", "Last Backup", 0), sunday + 1);
  }
  EXPECT_EQ(rig.recorders.at('E')->Summary().sessions, 2u);
  main.Modified = false;
}

// The program ends (a signal, with a data burn the user started) while a
// weekly, a daily and a "Once" task that fell due on Sunday wait past
// midnight. The end's words and the log say what the next start does: it
// does not run any of them for Sunday; the weekly task is next due a week
// on, the daily one that night, the "Once" task never. The next start runs
// none of them.
TEST_F(ScheduleWindow, WhatTheEndSaysOfATaskThatWaitedPastMidnightIsWhatTheNextStartDoes) {
  Write("backup/data.txt", "backup");
  apptest::DialogRig d({{'E', VirtualMedium::CdR}}, "[Schedule]\r\nRecord Log=1\r\n", true);
  WindowRig& rig = d.rig;
  TScheduleForm& schedule = *d.schedule;
  rig.clock.Set(LocalTime(2026, 3, 22, 23, 50, 0));
  const TDateTime sunday = Date();
  const QString day = QString::fromStdString(DateToStr(sunday));
  TScheduleTask weekly = StoreBackupTask(schedule, rig, QPath("backup"), "Weekly", "23:00");
  weekly.Scheduling = "1 Weeks";
  weekly.BeginDate = sunday - 21;
  weekly.EndDate = sunday + 60;
  weekly.LastBackup = sunday - 7;
  schedule.StoreTask(weekly);
  TScheduleTask daily = StoreBackupTask(schedule, rig, QPath("backup"), "Daily", "23:40");
  daily.Scheduling = "1 Days";
  daily.BeginDate = sunday - 21;
  daily.EndDate = sunday + 60;
  daily.LastBackup = sunday - 1;
  schedule.StoreTask(daily);
  const TScheduleTask once = StoreBackupTask(schedule, rig, QPath("backup"), "Once");
  QString line;
  {
    const TForm1::TWorkScope burning(rig.form, TRunningWork::DataBurn);
    schedule.Timer1Timer();
    ASSERT_EQ(schedule.WaitingTasks().size(), 3u);
    rig.clock.Set(LocalTime(2026, 3, 23, 0, 0, 43));
    const TQuitSituation s = CurrentQuitSituation(TQuitWay::Signal);
    line = QuitLeftLine(s, {});
    const QString asked = QuitQuestion(CurrentQuitSituation(TQuitWay::TrayExit)).Text;
    for (const QString& words : {line, asked}) {
      EXPECT_FALSE(words.contains("started again today")) << words.toStdString();
      for (const char* name : {"Weekly", "Daily", "Once"})
        EXPECT_TRUE(
            words.contains("\"" + QString(name) + "\"") &&
            words.count("its backup of " + day + " is not made at the next start (that day has passed)") == 3)
            << words.toStdString();
      EXPECT_TRUE(words.contains("next due on " + QString::fromStdString(DateToStr(sunday + 7)) +
                                 " at 23:00 or later"))
          << words.toStdString();
      EXPECT_TRUE(words.contains("next due on " + QString::fromStdString(DateToStr(sunday + 1)) +
                                 " at 23:40 or later"))
          << words.toStdString();
      EXPECT_TRUE(words.contains("and it is not due again")) << words.toStdString();
    }
  }
  // The program's end: the log says it of each waiting task.
  StopWorkAtEnd();
  const std::string log = isotest::ReadAll(TScheduleForm::LogFile().toStdString());
  for (const TScheduleTask* task : std::initializer_list<const TScheduleTask*>{&weekly, &daily, &once}) {
    const std::string said = "Backup task not written:" + task->TaskFile + " ";
    EXPECT_EQ(CountOf(log, said), 1) << log;
    const std::string::size_type at = log.find(said);
    const std::string entry =
        at == std::string::npos ? std::string() : log.substr(at, log.find("\r\n", at) - at);
    EXPECT_NE(entry.find("The program was ended while the task waited to run: its backup of " +
                         day.toStdString() + " is not made at the next start"),
              std::string::npos)
        << log;
  }
  ForgetProgramEndForTests();

  // The next start, at 00:01:30: none of them runs.
  rig.clock.Set(LocalTime(2026, 3, 23, 0, 1, 30));
  d.schedule.reset(Create<TScheduleForm>(nullptr));
  TScheduleForm& next = *d.schedule;
  next.ReadOptions = [] {
    TScheduleOptions options;
    options.Log = true;
    return options;
  };
  int burns = 0;
  next.StartScheduledBurn = [&](const TScheduleOptions&) {
    ++burns;
    return QString();
  };
  const std::size_t before = rig.dialogs.Calls().size();
  for (int i = 0; i < 3; ++i) rig.dialogs.AnswerMessage(mrOk);
  next.CheckAtStart();
  QCoreApplication::processEvents();
  next.Timer1Timer();
  EXPECT_EQ(burns, 0);
  const std::string then = isotest::ReadAll(TScheduleForm::LogFile().toStdString());
  EXPECT_EQ(CountOf(then, "Start backup task:"), 0);
  // It tells the user, in the log and in a box, of each backup not made.
  ASSERT_EQ(rig.dialogs.Calls().size(), before + 3);
  const QString not_made = "It fell due on " + day +
                           " and had not run when the program ended: its backup of " + day +
                           " was not made, and ";
  for (std::size_t i = 0; i < 3; ++i) {
    const QString said = rig.dialogs.Calls()[before + i].message.text;
    EXPECT_TRUE(
        said.startsWith("The backup task \"" + QString::fromStdString(next.Tasks()[i].Name) + "\" (drive ") &&
        said.contains(not_made))
        << said.toStdString();
  }
  EXPECT_EQ(CountOf(then, not_made.toStdString()), 3) << then;
  EXPECT_NE(then.find(not_made.toStdString() + "it is not due again."), std::string::npos) << then;
  // Said once: a further start says nothing more.
  {
    const TIniFile ini(TScheduleForm::ListFile().toStdString());
    EXPECT_FALSE(ini.ValueExists("Weekly", "Not Made"));
  }
  EXPECT_EQ(rig.recorders.at('E')->Summary().sessions, 0u);
  // Nor later that day, but for the daily task that night.
  for (const TScheduleTask& task : next.Tasks())
    EXPECT_EQ(IsTaskDue(task, Date() + EncodeTime(23, 41, 0, 0)), task.Name == "Daily") << task.Name;
}

// The end's words promise a task that waits on its own day that a start
// again that day runs it: the next start does, with no box about it.
TEST_F(ScheduleWindow, ATaskLeftWaitingRunsAtAStartTheSameDayAsTheEndSaid) {
  Write("backup/data.txt", "backup");
  apptest::DialogRig d({{'E', VirtualMedium::CdR}}, "", true);
  WindowRig& rig = d.rig;
  rig.clock.Set(LocalTime(2026, 3, 22, 12, 0, 0));
  const TScheduleTask task = StoreBackupTask(*d.schedule, rig, QPath("backup"), "Nightly", "11:00");
  {
    const TForm1::TWorkScope burning(rig.form, TRunningWork::DataBurn);
    d.schedule->Timer1Timer();
    ASSERT_EQ(d.schedule->WaitingTasks().size(), 1u);
    EXPECT_EQ(
        QuitLeftLine(CurrentQuitSituation(TQuitWay::Signal), {}).toStdString(),
        "the program was ended by a signal while the data burn ran on drive E:. It was stopped as Abort "
        "stops it. The backup task \"Nightly\" waited for it: it runs when the program is started again "
        "today.");
  }
  StopWorkAtEnd();
  ForgetProgramEndForTests();
  rig.clock.Set(LocalTime(2026, 3, 22, 12, 5, 0));
  d.schedule.reset(Create<TScheduleForm>(nullptr));
  MakeScheduleBurn(rig, d.schedule.get());
  const std::size_t before = rig.dialogs.Calls().size();
  d.schedule->CheckAtStart();
  QCoreApplication::processEvents();
  const std::string log = isotest::ReadAll(TScheduleForm::LogFile().toStdString());
  EXPECT_EQ(CountOf(log, "Start backup task:" + task.TaskFile + " "), 1) << log;
  EXPECT_EQ(log.find("was not made"), std::string::npos) << log;
  EXPECT_EQ(rig.dialogs.Calls().size(), before) << rig.dialogs.Calls().back().message.text.toStdString();
  // The run ends with its burn (the burn window's finishing button may
  // stand enabled from before the run: its end line is what tells).
  EXPECT_TRUE(QTest::qWaitFor(
      [] { return isotest::ReadAll(TScheduleForm::LogFile().toStdString()).find("Backup task done ") != std::string::npos; },
      120000))
      << d.Log().toStdString();
}

// The options' "could not be read" box stands at the start from Sunday
// 23:58:53 to Monday 00:00:11, over the minute of a daily task set for
// exactly 23:59. The program was running: once the box is answered the
// task runs, as Sunday's backup.
TEST_F(ScheduleWindow, AnExactMinuteThatPassedBehindAStartUpBoxStillRuns) {
  Write("src/docs/a.txt", "alpha");
  TScheduleTask task;
  bool box_seen = false;
  apptest::DialogRig d({{'E', VirtualMedium::CdR}}, "", true, [&](apptest::DialogRig& r) {
    r.rig.clock.Set(LocalTime(2026, 3, 22, 23, 58, 53));
    // As main() tells it the moment the program began.
    r.schedule->WatchFrom(Now());
    task = StoreBackupTask(*r.schedule, r.rig, QPath("src/docs"), "Exact", "23:59");
    task.Scheduling = "1 Days";
    task.Equal = true;
    task.BeginDate = Date() - 7;
    task.EndDate = Date() + 60;
    task.LastBackup = Date() - 1;
    r.schedule->StoreTask(task);
    r.Write("Option.ini", std::string("[Schedule]\r\nRecord Log=1\r\nthis line holds no setting\r\n"));
    r.rig.dialogs.OnMessage = [&](const MessageRequest& box) {
      if (!box.text.contains("could not be read")) return;
      box_seen = true;
      r.rig.clock.Set(LocalTime(2026, 3, 23, 0, 0, 11));
    };
    r.rig.dialogs.AnswerMessage(mrOk);  // the options' box
  });
  WindowRig& rig = d.rig;
  rig.dialogs.OnMessage = nullptr;
  ASSERT_TRUE(box_seen);
  const TDateTime sunday = Date() - 1;
  FinishStartUp();
  QCoreApplication::processEvents();
  const std::string started = fs::exists(TScheduleForm::LogFile().toStdString())
                                  ? isotest::ReadAll(TScheduleForm::LogFile().toStdString())
                                  : std::string();
  ASSERT_NE(started.find("Start backup task:" + task.TaskFile), std::string::npos)
      << "the task whose minute passed behind the box never ran: " << started;
  ASSERT_TRUE(d.WaitForFinish()) << d.Log().toStdString();
  const std::string log = isotest::ReadAll(TScheduleForm::LogFile().toStdString());
  EXPECT_EQ(CountOf(log, "Backup task done "), 1) << log;
  const TIniFile ini(TScheduleForm::ListFile().toStdString());
  EXPECT_EQ(ini.ReadDate("Exact", "Last Backup", 0), sunday);
  EXPECT_EQ(rig.recorders.at('E')->Summary().sessions, 1u);
  // Runs once: later passes that day add nothing.
  d.schedule->Timer1Timer();
  EXPECT_EQ(CountOf(isotest::ReadAll(TScheduleForm::LogFile().toStdString()), "Start backup task:"), 1);
}

// A file of the schedule made unwritable in a way root cannot get round
// either: a folder where the file was.
void MakeUnwritable(const QString& file) {
  fs::remove(file.toStdString());
  fs::create_directory(file.toStdString());
}

// The texts of the boxes that stand without holding anything (shown, not
// waited for), as the schedule puts them up.
QStringList StandingNotices() {
  QStringList texts;
  for (QWidget* window : QApplication::topLevelWidgets())
    if (auto* box = qobject_cast<TMessageWindow*>(window); box && box->isVisible())
      texts << box->Request().text;
  return texts;
}
void CloseNotices() {
  for (QWidget* window : QApplication::topLevelWidgets())
    if (auto* box = qobject_cast<TMessageWindow*>(window); box && box->isVisible()) box->close();
  QCoreApplication::processEvents();
}

// The program's end (SIGTERM) while a task waits for the burn dialog the
// user has open, with the schedule list, the log or both unwritable (a
// full disk or a read-only folder does the same): the end goes on and
// ends with its own status; each file that could not be written is named
// in one line on stderr with what it did not keep, and the file that can
// be written keeps its part.
TEST_F(ScheduleWindow, AWriteThatFailsAtTheEndIsSaidOnStderrAndTheEndKeepsItsStatus) {
  Write("backup/data.txt", "backup");
  Write("user/mine.txt", "the user's own");
  const struct {
    const char* unwritable;
    bool list, log;
  } rows[] = {{"the list", true, false}, {"the log", false, true}, {"the list and the log", true, true}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.unwritable);
    apptest::DialogRig d({{'E', VirtualMedium::CdR}}, "[Schedule]\r\nRecord Log=1\r\n", true);
    WindowRig& rig = d.rig;
    TForm1& main = *rig.form;
    TScheduleForm& schedule = *d.schedule;
    rig.clock.Set(LocalTime(2026, 12, 20, 12, 0, 0));
    const TScheduleTask task = StoreBackupTask(schedule, rig, QPath("backup"), "Nightly", "11:00");
    rig.AddFromExplorer(QPath("user"));
    rig.PressBurn();
    ASSERT_EQ(main.TaskHold(), TTaskHold(TWorkWindow::Burn));
    schedule.Timer1Timer();
    ASSERT_EQ(schedule.WaitingTasks().size(), 1u);
    for (const auto& [unwritable, file] :
         {std::pair(row.list, TScheduleForm::ListFile()), std::pair(row.log, TScheduleForm::LogFile())})
      if (unwritable) MakeUnwritable(file);
    const std::size_t boxes = rig.dialogs.Calls().size();
    EndAsked({TEndCause::Signal, SIGTERM});
    QString said;
    EXPECT_NO_THROW(said = StderrOf([] { StopWorkAtEnd(); }));
    EXPECT_EQ(ProgramExitStatus(), 128 + SIGTERM);
    EXPECT_EQ(rig.dialogs.Calls().size(), boxes) << "a box at the end, with nobody there";
    const QStringList lines = said.split('\n', Qt::SkipEmptyParts);
    const QString day = QString::fromStdString(DateToStr(Date()));
    for (const auto& [unwritable, file] :
         {std::pair(row.list, TScheduleForm::ListFile()), std::pair(row.log, TScheduleForm::LogFile())}) {
      const QStringList naming = lines.filter("\"" + file + "\"");
      if (!unwritable) {
        EXPECT_TRUE(naming.isEmpty()) << said.toStdString();
        continue;
      }
      ASSERT_EQ(naming.size(), 1) << said.toStdString();
      EXPECT_TRUE(naming[0].startsWith("burner: ") && naming[0].contains("\"Nightly\"") &&
                  naming[0].contains("was not kept"))
          << said.toStdString();
      // What was not kept: the day the task fell due, or its log line.
      const QString kept = file == TScheduleForm::ListFile()
                               ? day
                               : "Backup task not written:" + QString::fromStdString(task.TaskFile);
      EXPECT_TRUE(naming[0].contains(kept)) << said.toStdString();
    }
    if (!row.log) {
      const std::string log = isotest::ReadAll(TScheduleForm::LogFile().toStdString());
      EXPECT_EQ(CountOf(log, "Backup task not written:" + task.TaskFile + " "), 1) << log;
    }
    if (!row.list) {
      const TIniFile ini(TScheduleForm::ListFile().toStdString());
      EXPECT_EQ(ini.ReadString("Nightly", "Not Made", ""), day.toStdString());
    }
    ForgetProgramEndForTests();
    main.Modified = false;
  }
}

// A write that fails in a timer pass (the log made unwritable while tasks
// wait for the burn dialog the user has open) leaves the pass as any
// other: the tasks wait, the timer goes on, and a box names the file,
// once; the box holds nothing and nobody need answer it.
TEST_F(ScheduleWindow, AWriteThatFailsInATimerPassIsSaidOnceAndThePassesGoOn) {
  Write("backup/data.txt", "backup");
  Write("user/mine.txt", "the user's own");
  apptest::DialogRig d({{'E', VirtualMedium::CdR}}, "[Schedule]\r\nRecord Log=1\r\n", true);
  WindowRig& rig = d.rig;
  TScheduleForm& schedule = *d.schedule;
  rig.clock.Set(LocalTime(2026, 12, 20, 12, 0, 0));
  StoreBackupTask(schedule, rig, QPath("backup"), "Nightly", "11:00");
  StoreBackupTask(schedule, rig, QPath("backup"), "Weekly", "11:30");
  rig.AddFromExplorer(QPath("user"));
  rig.PressBurn();
  MakeUnwritable(TScheduleForm::LogFile());
  const std::size_t boxes = rig.dialogs.Calls().size();
  for (int pass = 0; pass < 2; ++pass) {
    EXPECT_NO_THROW(StderrOf([&] { schedule.Timer1Timer(); }));
    EXPECT_TRUE(schedule.Timer1->Enabled());
  }
  EXPECT_EQ(schedule.WaitingTasks().size(), 2u);
  EXPECT_EQ(rig.dialogs.Calls().size(), boxes) << "a box that waits for an answer";
  const QStringList said = StandingNotices();
  ASSERT_EQ(said.size(), 1) << said.join("\n").toStdString();
  EXPECT_TRUE(said[0].contains("\"" + TScheduleForm::LogFile() + "\"") && said[0].contains("was not kept"))
      << said[0].toStdString();
  CloseNotices();
  rig.form->Modified = false;
}

// The log, the list or both cannot be written (a full disk, a read-only
// folder) when a task falls due with nobody at the screen: the task's burn
// starts and ends with no click, the disc reads back, and each failure is
// said on stderr and in a box that stands without holding anything.
TEST_F(ScheduleWindow, AFileThatCannotBeWrittenHoldsNoDueBackup) {
  Write("backup/data.txt", "backup");
  const struct {
    const char* unwritable;
    bool list, log;
  } rows[] = {{"the log", false, true}, {"the list", true, false}, {"the list and the log", true, true}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.unwritable);
    apptest::DialogRig d({{'E', VirtualMedium::CdR}}, "[Schedule]\r\nRecord Log=1\r\n", true);
    WindowRig& rig = d.rig;
    TScheduleForm& schedule = *d.schedule;
    rig.clock.Set(LocalTime(2026, 12, 20, 12, 0, 0));
    StoreBackupTask(schedule, rig, QPath("backup"), "Nightly", "11:00");
    const std::vector<std::pair<bool, QString>> files = {{row.list, TScheduleForm::ListFile()},
                                                         {row.log, TScheduleForm::LogFile()}};
    for (const auto& [unwritable, file] : files)
      if (unwritable) MakeUnwritable(file);
    const std::size_t boxes = rig.dialogs.Calls().size();
    QString said;
    EXPECT_NO_THROW(
        said = StderrOf([&] {
          schedule.Timer1Timer();
          ASSERT_TRUE(d.WaitForFinish()) << d.Log().toStdString();
          // The run's end, and its Last Backup's write.
          ASSERT_TRUE(QTest::qWaitFor(
              [&] {
                return !row.list ||
                       !StandingNotices().filter("\"" + TScheduleForm::ListFile() + "\"").isEmpty();
              },
              kPatienceMs));
        }));
    EXPECT_EQ(rig.dialogs.Calls().size(), boxes)
        << "a box that waits for an answer: " << rig.dialogs.Calls().back().message.text.toStdString();
    EXPECT_TRUE(d.Log().contains("Process done") && !d.Log().contains("with error")) << d.Log().toStdString();
    EXPECT_EQ(SessionTree(rig, 'E', 1, Path("read")), apptest::HostTree(Path("backup")));
    fs::remove_all(Path("read"));
    const QStringList standing = StandingNotices();
    for (const auto& [unwritable, file] : files) {
      const QString named = "\"" + file + "\"";
      EXPECT_EQ(said.split('\n').filter(named).isEmpty(), !unwritable) << said.toStdString();
      EXPECT_EQ(standing.filter(named).size(), unwritable ? 1 : 0) << standing.join("\n").toStdString();
    }
    if (!row.log) {
      EXPECT_EQ(CountOf(isotest::ReadAll(TScheduleForm::LogFile().toStdString()), "Backup task done "), 1);
    }
    CloseNotices();
    rig.form->Modified = false;
  }
}

// The end left a task waiting on its own day and said that a start again
// that day runs it. The next start comes that day, but its start-up box
// (the options' "could not be read") is answered past the task's exact
// minute, or past midnight: the start's first pass looks back to the
// program's first moment and runs the task for that day, once, and nothing
// says that its backup was not made.
TEST_F(ScheduleWindow, AStartBehindABoxThatRunsTheTaskLeftWaitingDoesNotSayItWasNotMade) {
  Write("backup/data.txt", "backup");
  const struct {
    const char* when;
    const char* time;
    bool exactly;
    Clock::TimePoint end, start, answered;
  } rows[] = {
      {"a 12:00 task, the box answered 12:01", "12:00", true, LocalTime(2026, 12, 20, 12, 0, 20),
       LocalTime(2026, 12, 20, 12, 0, 40), LocalTime(2026, 12, 20, 12, 1, 5)},
      {"a 23:00-or-later task, the box answered past midnight", "23:00", false,
       LocalTime(2026, 12, 20, 23, 59, 10), LocalTime(2026, 12, 20, 23, 59, 30),
       LocalTime(2026, 12, 21, 0, 0, 30)},
      {"a 23:59 task, the box answered past midnight", "23:59", true, LocalTime(2026, 12, 20, 23, 59, 10),
       LocalTime(2026, 12, 20, 23, 59, 30), LocalTime(2026, 12, 21, 0, 0, 30)},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.when);
    TScheduleTask task;
    TDateTime day = 0;
    bool box_seen = false;
    apptest::DialogRig d({{'E', VirtualMedium::CdR}}, "", true, [&](apptest::DialogRig& r) {
      // The program before: the task falls due while a burn runs, and the
      // program ends with it waiting.
      r.rig.clock.Set(row.end);
      day = Date();
      task = StoreBackupTask(*r.schedule, r.rig, QPath("backup"), "Nightly", row.time);
      task.Scheduling = "1 Days";
      task.Equal = row.exactly;
      task.BeginDate = day - 7;
      task.EndDate = day + 60;
      task.LastBackup = day - 1;
      r.schedule->StoreTask(task);
      {
        const TForm1::TWorkScope burning(r.rig.form, TRunningWork::DataBurn);
        r.schedule->Timer1Timer();
      }
      ASSERT_EQ(r.schedule->WaitingTasks().size(), 1u);
      r.schedule->EndWaitingAtEnd();
      const std::string ended = isotest::ReadAll(TScheduleForm::LogFile().toStdString());
      ASSERT_NE(ended.find("The program was ended while the task waited to run: it runs"), std::string::npos)
          << ended;
      // The next start, as main() makes it.
      r.rig.clock.Set(row.start);
      r.schedule.reset(Create<TScheduleForm>(nullptr));
      r.schedule->WatchFrom(Now());
      r.Write("Option.ini", std::string("[Schedule]\r\nRecord Log=1\r\nthis line holds no setting\r\n"));
      r.rig.dialogs.OnMessage = [&](const MessageRequest& box) {
        if (!box.text.contains("could not be read")) return;
        box_seen = true;
        r.rig.clock.Set(row.answered);
      };
      r.rig.dialogs.AnswerMessage(mrOk);  // the options' box
    });
    WindowRig& rig = d.rig;
    rig.dialogs.OnMessage = nullptr;
    ASSERT_TRUE(box_seen);
    const std::size_t boxes = rig.dialogs.Calls().size();
    FinishStartUp();
    QCoreApplication::processEvents();
    ASSERT_TRUE(d.WaitForFinish()) << d.Log().toStdString();
    const std::string log = isotest::ReadAll(TScheduleForm::LogFile().toStdString());
    EXPECT_EQ(CountOf(log, "Start backup task:" + task.TaskFile + " "), 1) << log;
    EXPECT_EQ(CountOf(log, "Backup task done "), 1) << log;
    EXPECT_EQ(log.find("was not made"), std::string::npos) << log;
    for (std::size_t i = boxes; i < rig.dialogs.Calls().size(); ++i)
      EXPECT_FALSE(rig.dialogs.Calls()[i].message.text.contains("was not made"))
          << rig.dialogs.Calls()[i].message.text.toStdString();
    const TIniFile ini(TScheduleForm::ListFile().toStdString());
    EXPECT_EQ(ini.ReadDate("Nightly", "Last Backup", 0), day);
    EXPECT_FALSE(ini.ValueExists("Nightly", "Not Made"));
    EXPECT_EQ(rig.recorders.at('E')->Summary().sessions, 1u);
    rig.form->Modified = false;
  }
}

// A "Not Made" value the program did not write (no date, no such day, an
// empty value, a day after today: the clock was set back since the end; a
// day before the task's Begin Date, or after its End Date): the start
// ignores it, says so in one log line naming the task, and takes it out;
// the list is as it was before, and nothing says a backup was not made. A
// day on or before today within the task's dates is said as not made.
// With the list unwritable the value stays, and the log says so rather
// than that it was removed.
TEST_F(ScheduleWindow, ANotMadeValueThatIsNoDayOnOrBeforeTodayIsIgnoredSaidAndRemoved) {
  Write("backup/data.txt", "backup");
  const std::string today = DateToStr(EncodeDate(2026, 12, 20));
  const struct {
    std::string value;
    bool a_day;
    bool list_writable;
  } rows[] = {{"garbage", false, true},
              {"2/30/2026", false, true},
              {"", false, true},
              {DateToStr(EncodeDate(2030, 12, 31)), false, true},
              {DateToStr(EncodeDate(2026, 12, 21)), false, true},
              {DateToStr(EncodeDate(1900, 1, 1)), false, true},
              {DateToStr(EncodeDate(2026, 11, 30)), false, true},
              {DateToStr(EncodeDate(2026, 12, 1)), true, true},
              {DateToStr(EncodeDate(2026, 12, 19)), true, true},
              {today, true, true},
              {DateToStr(EncodeDate(1900, 1, 1)), false, false},
              {"garbage", false, false}};
  for (const auto& row : rows) {
    SCOPED_TRACE("Not Made=" + row.value + (row.list_writable ? "" : ", the list unwritable"));
    apptest::DialogRig d({{'E', VirtualMedium::CdR}}, "", true);
    WindowRig& rig = d.rig;
    rig.clock.Set(LocalTime(2026, 12, 20, 12, 0, 0));
    // Daily from 12/1/2026, not due at this start.
    TScheduleTask task = StoreBackupTask(*d.schedule, rig, QPath("backup"), "Nightly", "23:00");
    task.Scheduling = "1 Days";
    task.BeginDate = EncodeDate(2026, 12, 1);
    task.EndDate = EncodeDate(2027, 6, 30);
    d.schedule->StoreTask(task);
    {
      TIniFile ini(TScheduleForm::ListFile().toStdString());
      ini.WriteString("Nightly", "Not Made", row.value);
    }
    const std::string list = isotest::ReadAll(TScheduleForm::ListFile().toStdString());
    d.schedule.reset(Create<TScheduleForm>(nullptr));
    d.schedule->ReadOptions = [] { return TScheduleOptions{}; };
    int burns = 0;
    d.schedule->StartScheduledBurn = [&](const TScheduleOptions&) {
      ++burns;
      return QString();
    };
    // The list's writes fail as on a full disk.
    const std::string list_name = fs::path(TScheduleForm::ListFile().toStdString()).filename().string();
    std::optional<ScopedAtomicWriteFault> full;
    if (!row.list_writable)
      full.emplace([&](AtomicWriteStage, const std::string& temporary) {
        if (temporary.find(list_name) != std::string::npos)
          throw std::runtime_error("No space left on device");
      });
    const std::size_t boxes = rig.dialogs.Calls().size();
    rig.dialogs.AnswerMessage(mrOk);
    QString said;
    said = StderrOf([&] {
      d.schedule->CheckAtStart();
      QCoreApplication::processEvents();
    });
    full.reset();
    EXPECT_EQ(burns, 0);
    const std::string log = fs::exists(TScheduleForm::LogFile().toStdString())
                                ? isotest::ReadAll(TScheduleForm::LogFile().toStdString())
                                : std::string();
    if (row.a_day) {
      EXPECT_EQ(isotest::ReadAll(TScheduleForm::ListFile().toStdString()).find("Not Made"),
                std::string::npos);
      EXPECT_EQ(CountOf(log, "its backup of " + row.value + " was not made"), 1) << log;
      EXPECT_EQ(rig.dialogs.Calls().size(), boxes + 1);
      continue;
    }
    EXPECT_EQ(log.find("was not made"), std::string::npos) << log;
    EXPECT_EQ(rig.dialogs.Calls().size(), boxes) << rig.dialogs.Calls().back().message.text.toStdString();
    ASSERT_EQ(CountOf(log, "\r\n"), 1) << log;
    EXPECT_NE(log.find("\"Nightly\" held Not Made=\"" + row.value + "\""), std::string::npos) << log;
    EXPECT_NE(log.find(task.TaskFile), std::string::npos) << log;
    if (row.list_writable) {
      EXPECT_NE(log.find("it was ignored and removed."), std::string::npos) << log;
      EXPECT_EQ(isotest::ReadAll(TScheduleForm::ListFile().toStdString()).find("Not Made"),
                std::string::npos);
      continue;
    }
    // Not removed: the log does not say it was, and the value is still there.
    EXPECT_EQ(log.find("removed."), std::string::npos) << log;
    EXPECT_NE(log.find("could not be removed"), std::string::npos) << log;
    EXPECT_EQ(isotest::ReadAll(TScheduleForm::ListFile().toStdString()), list);
    EXPECT_TRUE(said.contains("\"" + TScheduleForm::ListFile() + "\"")) << said.toStdString();
    CloseNotices();
  }
}

// A task falls due while a window looks at the disc of a drive still
// becoming ready, outside any work: that look waits for the drive and
// serves the program's events meanwhile, so a timer pass comes inside it.
// The task does not start there (its burn would meet the wait and start
// nothing): it waits, and the log says for what. A scheduled burn its
// dialog refuses in such a wait gives that refusal's own reason. Once the
// wait has ended the next pass runs the task, once, and it writes its disc.
TEST_F(ScheduleWindow, ATaskDueInAServedWaitForADriveWaitsAndRunsOnceItEnds) {
  Write("backup/data.txt", "backup");
  apptest::DialogRig d({{'E', VirtualMedium::CdR}}, "[Schedule]\r\nRecord Log=1\r\n", true);
  WindowRig& rig = d.rig;
  TForm1& main = *rig.form;
  TScheduleForm& schedule = *d.schedule;
  rig.clock.Set(LocalTime(2026, 12, 20, 12, 0, 0));
  const TScheduleTask task = StoreBackupTask(schedule, rig, QPath("backup"), "Nightly", "11:00");
  TQCDBurner& r = main.qcdb();
  r.SetDeviceID(main.cbDrives->Text().toStdString());
  VirtualRecorder& drive = *rig.recorders.at('E');
  drive.AddFault(burntest::BecomingReady(0x51, 3));
  int passes = 0;
  TTaskHold held;
  QString refusal;
  rig.hooks.at('E')->before = [&](const ScsiCommand& command) {
    if (command.opcode() != 0x51 || passes > 0) return;
    QTimer::singleShot(0, &schedule, [&] {
      ++passes;
      held = main.TaskHold();
      schedule.Timer1Timer();
      TScheduleOptions hidden = schedule.ReadOptions();
      hidden.ShowBurningWindow = false;
      refusal = schedule.StartScheduledBurn(hidden);
    });
  };
  EXPECT_EQ(r.ReadDiscInfoWhenReady(), TDriveWaitResult::Done);
  rig.hooks.at('E')->before = nullptr;
  ASSERT_EQ(passes, 1) << "no pass came inside the wait";
  EXPECT_FALSE(main.WaitingForDrive());
  EXPECT_EQ(held, TTaskHold::DriveWait());
  EXPECT_EQ(refusal.toStdString(),
            "Another window of the program waits for its drive to become ready: the burn did not start.");
  EXPECT_EQ(schedule.WaitingTasks().size(), 1u);
  std::string log = isotest::ReadAll(TScheduleForm::LogFile().toStdString());
  EXPECT_EQ(CountOf(log, "Backup task waits for a window's wait for its drive to become ready to end:" +
                             task.TaskFile + " "),
            1)
      << log;
  EXPECT_EQ(CountOf(log, "Start backup task:"), 0) << log;
  EXPECT_EQ(log.find("not written"), std::string::npos) << log;
  EXPECT_TRUE(drive.Summary().tracks.empty());

  schedule.Timer1Timer();
  ASSERT_TRUE(d.WaitForFinish()) << d.Log().toStdString();
  log = isotest::ReadAll(TScheduleForm::LogFile().toStdString());
  EXPECT_EQ(CountOf(log, "Start backup task:" + task.TaskFile + " "), 1) << log;
  EXPECT_EQ(CountOf(log, "Backup task done "), 1) << log;
  EXPECT_EQ(log.find("not written"), std::string::npos) << log;
  EXPECT_EQ(drive.Summary().sessions, 1u);
  schedule.Timer1Timer();
  EXPECT_EQ(CountOf(isotest::ReadAll(TScheduleForm::LogFile().toStdString()), "Start backup task:"), 1);
  main.Modified = false;
}

// The user has the options window open and has changed a box there, not
// confirmed by OK, when a task starts: by the timer or by Run, with the
// burn window hidden or shown. The task runs with the confirmed options,
// and the disc read back says so; the open window still shows the user's
// change, for OK or Cancel to decide.
TEST_F(ScheduleWindow, ATaskRunsWithTheConfirmedOptionsNotTheOpenWindowsChanges) {
  Write("backup/data.txt", "the nightly backup");
  enum class Start { Timer, Run };
  const struct {
    const char* what;
    std::string ini;
    Start start;
    std::function<void(TOptionForm&, WindowRig&)> change;
    std::function<bool(TOptionForm&)> still_shown;
    const char* disc_status;  // E's disc after the run
    bool asked;               // the start question came
    bool on_f;                // the task burned on F
  } rows[] = {
      {"Close Disc unticked, window hidden, the timer", "[Burning]\r\nCloseDisc=1\r\n", Start::Timer,
       [](TOptionForm& o, WindowRig&) { o.cCloseDisc->SetChecked(false); },
       [](TOptionForm& o) { return !o.cCloseDisc->Checked(); }, "complete", false, false},
      {"Close Disc unticked, window shown, Run",
       "[Burning]\r\nCloseDisc=1\r\n[Schedule]\r\nDiplay Window=1\r\nHide Window=0\r\n", Start::Run,
       [](TOptionForm& o, WindowRig&) { o.cCloseDisc->SetChecked(false); },
       [](TOptionForm& o) { return !o.cCloseDisc->Checked(); }, "complete", false, false},
      {"Close Disc ticked, window hidden, the timer", "[Burning]\r\nCloseDisc=0\r\n", Start::Timer,
       [](TOptionForm& o, WindowRig&) { o.cCloseDisc->SetChecked(true); },
       [](TOptionForm& o) { return o.cCloseDisc->Checked(); }, "appendable", false, false},
      {"Test Write ticked, window hidden, the timer", "[Burning]\r\nTestWrite=0\r\nCloseDisc=1\r\n",
       Start::Timer, [](TOptionForm& o, WindowRig&) { o.cTestWrite->SetChecked(true); },
       [](TOptionForm& o) { return o.cTestWrite->Checked(); }, "complete", false, false},
      {"Test Write ticked, window shown, the timer",
       "[Burning]\r\nTestWrite=0\r\nCloseDisc=1\r\n[Schedule]\r\nDiplay Window=1\r\nHide Window=0\r\n",
       Start::Timer, [](TOptionForm& o, WindowRig&) { o.cTestWrite->SetChecked(true); },
       [](TOptionForm& o) { return o.cTestWrite->Checked(); }, "complete", false, false},
      {"another drive chosen, the timer", "[Burning]\r\nCloseDisc=1\r\n", Start::Timer,
       [](TOptionForm& o, WindowRig& rig) {
         o.cmbDrive->SetItemIndex(o.cmbDrive->Items()->IndexOf(DriveIdOf(rig.form->qcdb(), 'F')));
       },
       [](TOptionForm& o) { return o.cmbDrive->Text().contains("F:"); }, "complete", false, false},
      {"Inform ticked, the timer", "[Burning]\r\nCloseDisc=1\r\n[Schedule]\r\nInform_Task Done=0\r\n",
       Start::Timer, [](TOptionForm& o, WindowRig&) { o.chkInform->SetChecked(true); },
       [](TOptionForm& o) { return o.chkInform->Checked(); }, "complete", false, false},
      {"Inform unticked, the timer", "[Burning]\r\nCloseDisc=1\r\n[Schedule]\r\nInform_Task Done=1\r\n",
       Start::Timer, [](TOptionForm& o, WindowRig&) { o.chkInform->SetChecked(false); },
       [](TOptionForm& o) { return !o.chkInform->Checked(); }, "complete", true, false},
      {"Record Log unticked, the timer", "[Burning]\r\nCloseDisc=1\r\n[Schedule]\r\nRecord Log=1\r\n",
       Start::Timer, [](TOptionForm& o, WindowRig&) { o.chkLog->SetChecked(false); },
       [](TOptionForm& o) { return !o.chkLog->Checked(); }, "complete", false, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    apptest::DialogRig d({{'E', VirtualMedium::CdR}, {'F', VirtualMedium::CdR}},
                         "[General]\r\nAuto Eject_Burn Erase Done=0\r\n" + row.ini, true);
    WindowRig& rig = d.rig;
    TScheduleForm& schedule = *d.schedule;
    TOptionForm& options = *d.options;
    // The schedule's drive as the user confirmed it: E.
    options.cmbDrive->SetItemIndex(options.cmbDrive->Items()->IndexOf(DriveIdOf(rig.form->qcdb(), 'E')));
    rig.clock.Set(LocalTime(2026, 12, 20, 12, 0, 0));
    const TScheduleTask task = StoreBackupTask(schedule, rig, QPath("backup"), "Nightly", "11:00");
    const std::string ini_before = d.Read("Option.ini").toStdString();
    // The user opens the options and changes a box, and has not pressed OK.
    options.ShowFromMain();
    row.change(options, rig);
    const std::size_t boxes = rig.dialogs.Calls().size();
    if (row.asked) rig.dialogs.AnswerMessage(mrOk);  // the start question
    if (row.start == Start::Run) {
      rig.dialogs.AnswerMessage(mrOk);  // Run's end
      schedule.ltvTask->SetSelected(schedule.ltvTask->Items()->Item(0));
      schedule.btnRunClick();
    } else {
      schedule.Timer1Timer();
    }
    ASSERT_TRUE(d.WaitForFinish()) << d.Log().toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return rig.dialogs.Leftover() == 0; }, kPatienceMs))
        << "a box not asked";
    int questions = 0;
    for (std::size_t i = boxes; i < rig.dialogs.Calls().size(); ++i)
      if (rig.dialogs.Calls()[i].message.text.contains("is going to start.")) ++questions;
    EXPECT_EQ(questions, row.asked ? 1 : 0);
    const std::string log = fs::exists(TScheduleForm::LogFile().toStdString())
                                ? isotest::ReadAll(TScheduleForm::LogFile().toStdString())
                                : std::string();
    EXPECT_EQ(CountOf(log, "Start backup task:" + task.TaskFile + " "), 1) << log;
    EXPECT_EQ(CountOf(log, "Backup task done "), 1) << log << d.Log().toStdString();
    // Written on E, as confirmed, and closed or not as confirmed.
    const VirtualDiscSummary e = rig.recorders.at('E')->Summary();
    EXPECT_EQ(e.sessions, 1u);
    EXPECT_EQ(e.status, row.disc_status);
    EXPECT_EQ(rig.recorders.at('F')->Summary().sessions, 0u);
    EXPECT_EQ(SessionTree(rig, 'E', 1, Path("read")), apptest::HostTree(Path("backup")));
    fs::remove_all(Path("read"));
    // The open window still shows what the user changed; nothing was saved.
    EXPECT_TRUE(options.isVisible());
    EXPECT_TRUE(row.still_shown(options));
    EXPECT_EQ(d.Read("Option.ini").toStdString(), ini_before);
    options.btnCancelClick();
    EXPECT_FALSE(row.still_shown(options)) << "Cancel kept the change";
    rig.form->Modified = false;
  }
}

// The program ends (SIGTERM) while a timer pass stands in a box of a task
// listed first: its start question, its question for a disc, its question
// about sources that are gone, or the box of a task that cannot run. A
// task listed after it falls due at its exact minute while the box
// stands, and no pass looks at it. The end says its day all the same (on
// stderr and in the log), the list keeps the day, and the next start says
// that day's backup was not made.
TEST_F(ScheduleWindow, ATaskDueWhileAPassStandsInABoxIsSaidAtTheEndAndAtTheNextStart) {
  const struct {
    const char* box;
    std::string ini;
    QString words;        // of the box that stands
    TModalResult answer;  // for nobody there
  } rows[] = {
      {"the start question", "[Schedule]\r\nInform_Task Done=1\r\n", "is going to start.", mrCancel},
      {"the question for a disc", "[Schedule]\r\nQuery=1\r\nCancel Task=0\r\n", "waits for the drive",
       mrCancel},
      {"the question about gone sources", "", "Burn the task without them?", mrNo},
      {"the box of a task that cannot run", "", "does not run until it is edited", mrOk},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.box);
    fs::remove_all(Path("first"));
    Write("first/kept.txt", "kept");
    Write("first/gone/a.txt", "gone");
    Write("second/b.txt", "second");
    apptest::DialogRig d({{'E', VirtualMedium::CdR}}, "[Schedule]\r\nRecord Log=1\r\n" + row.ini, true);
    WindowRig& rig = d.rig;
    rig.clock.Set(LocalTime(2026, 12, 20, 12, 0, 30));
    const TDateTime day = Date();
    StoreBackupTask(*d.schedule, rig, QPath("first"), "First", "12:00");
    TScheduleTask second = StoreBackupTask(*d.schedule, rig, QPath("second"), "Second", "12:01");
    second.Scheduling = "1 Days";
    second.Equal = true;
    second.BeginDate = day - 7;
    second.EndDate = day + 60;
    second.LastBackup = day - 1;
    d.schedule->StoreTask(second);
    if (row.words == "waits for the drive") rig.recorders.at('E')->RemoveMedium();
    if (row.words == "Burn the task without them?") fs::remove_all(Path("first/gone"));
    if (row.words == "does not run until it is edited") {
      TIniFile(TScheduleForm::ListFile().toStdString()).WriteString("First", "Begin Date", "no day");
      d.schedule->LoadList();
    }
    bool stood = false;
    rig.dialogs.OnMessage = [&](const MessageRequest& box) {
      if (!box.text.contains(row.words)) return;
      stood = true;
      // Second's minute comes while the box stands; then the signal.
      rig.clock.Set(LocalTime(2026, 12, 20, 12, 1, 20));
      EndAsked({TEndCause::Signal, SIGTERM});
    };
    rig.dialogs.AnswerMessage(row.answer);
    d.schedule->Timer1Timer();
    rig.dialogs.OnMessage = nullptr;
    ASSERT_TRUE(stood);
    const QString said = StderrOf([] { StopWorkAtEnd(); });
    ForgetProgramEndForTests();
    const QStringList lines = said.split('\n', Qt::SkipEmptyParts).filter("\"Second\"");
    ASSERT_EQ(lines.size(), 1) << said.toStdString();
    EXPECT_TRUE(lines[0].contains(QString::fromStdString(DateToStr(day))) && lines[0].contains("12:02"))
        << lines[0].toStdString();
    const std::string log = isotest::ReadAll(TScheduleForm::LogFile().toStdString());
    EXPECT_EQ(CountOf(log, "Backup task not written:" + second.TaskFile + " "), 1) << log;
    EXPECT_EQ(TIniFile(TScheduleForm::ListFile().toStdString()).ReadString("Second", "Not Made", ""),
              DateToStr(day));
    EXPECT_EQ(rig.recorders.at('E')->Summary().sessions, 0u);

    // The next start, that day after Second's minute: only Second listed.
    {
      TIniFile ini(TScheduleForm::ListFile().toStdString());
      WriteScheduleIndex(ini, {"Second"});
    }
    rig.clock.Set(LocalTime(2026, 12, 20, 12, 5, 0));
    d.schedule.reset(Create<TScheduleForm>(nullptr));
    d.schedule->ReadOptions = [] { return TScheduleOptions{}; };
    int burns = 0;
    d.schedule->StartScheduledBurn = [&](const TScheduleOptions&) {
      ++burns;
      return QString();
    };
    const std::size_t boxes = rig.dialogs.Calls().size();
    rig.dialogs.AnswerMessage(mrOk);
    d.schedule->CheckAtStart();
    QCoreApplication::processEvents();
    EXPECT_EQ(burns, 0);
    ASSERT_EQ(rig.dialogs.Calls().size(), boxes + 1);
    const QString box = rig.dialogs.Calls().back().message.text;
    EXPECT_TRUE(box.contains("\"Second\"") &&
                box.contains("its backup of " + QString::fromStdString(DateToStr(day)) + " was not made"))
        << box.toStdString();
    rig.form->Modified = false;
  }
}

// A schedule list the program cannot read whole: a file of garbage, or one
// whose task count is no number while its index and task sections are
// whole. The start says so, on stderr and in a box; the tasks whose
// sections are whole are listed; and a change to the list (a task added)
// keeps everything the file held.
TEST_F(ScheduleWindow, AListThatCannotBeReadWholeIsSaidAndNothingOfItIsDropped) {
  const std::string section =
      "Type=Data CD\r\nScheduling=1 Days\r\nBegin Date=12/1/2026\r\nEnd Date=6/30/2027\r\n"
      "Use Time=1\r\nTime=23:00\r\nEqual=0\r\n";
  const struct {
    const char* list;
    std::string text;
    std::vector<std::string> listed;
    const char* said;
  } rows[] = {
      {"garbage",
       "\x7f"
       "ELF garbage \x01\x02 no setting\r\nmore garbage\r\n\xff\xfe\r\n",
       {},
       "Its lines 1, 2 and 3 are"},
      {"a count that is no number",
       "[Count]\r\nValue=lots\r\n[Task]\r\nTask0=Nightly\r\nTask1=Weekly\r\n[Nightly]\r\n" + section +
           "[Weekly]\r\n" + section,
       {"Nightly", "Weekly"},
       "Value=\"lots\") is no number"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.list);
    apptest::DialogRig d({{'E', VirtualMedium::CdR}}, "", true);
    WindowRig& rig = d.rig;
    rig.clock.Set(LocalTime(2026, 12, 20, 12, 0, 0));
    QDir().mkpath(TScheduleForm::ScheduleFolder());
    { std::ofstream(TScheduleForm::ListFile().toStdString(), std::ios::binary) << row.text; }
    const std::size_t boxes = rig.dialogs.Calls().size();
    rig.dialogs.AnswerMessage(mrOk);
    QString said = StderrOf([&] { d.schedule.reset(Create<TScheduleForm>(nullptr)); });
    d.schedule->ReadOptions = [] { return TScheduleOptions{}; };
    ASSERT_EQ(rig.dialogs.Calls().size(), boxes + 1);
    const QString box = rig.dialogs.Calls().back().message.text;
    for (const QString& words : {box, said}) {
      EXPECT_TRUE(words.contains("\"" + TScheduleForm::ListFile() + "\" cannot be read whole") &&
                  words.contains(row.said))
          << words.toStdString();
    }
    std::vector<std::string> listed;
    for (const TScheduleTask& task : d.schedule->Tasks()) listed.push_back(task.Name);
    EXPECT_EQ(listed, row.listed);
    // A task added: the file keeps what it held, and a start lists them all.
    Write("added/a.txt", "added");
    StoreBackupTask(*d.schedule, rig, QPath("added"), "Added", "23:30");
    const std::string after = isotest::ReadAll(TScheduleForm::ListFile().toStdString());
    if (row.listed.empty()) {
      EXPECT_NE(after.find("ELF garbage \x01\x02 no setting\r\nmore garbage\r\n\xff\xfe\r\n"),
                std::string::npos)
          << after;
    } else {
      EXPECT_NE(after.find("[Nightly]\r\n" + section), std::string::npos) << after;
      EXPECT_NE(after.find("[Weekly]\r\n" + section), std::string::npos) << after;
    }
    rig.dialogs.AnswerMessage(mrOk);  // garbage stays, and is said again
    d.schedule.reset(Create<TScheduleForm>(nullptr));
    std::vector<std::string> again;
    for (const TScheduleTask& task : d.schedule->Tasks()) again.push_back(task.Name);
    std::vector<std::string> expected = row.listed;
    expected.push_back("Added");
    EXPECT_EQ(again, expected);
    rig.form->Modified = false;
  }
}

// A task whose files are all gone names a bounded number of them in its
// log line and how many more, not every path of a whole disk's task.
TEST_F(ScheduleWindow, ATaskWhoseManyFilesAreGoneNamesAFewAndHowManyMore) {
  for (int i = 0; i < 400; ++i) Write("many/file-" + std::to_string(i) + ".txt", "x");
  apptest::DialogRig d({{'E', VirtualMedium::CdR}}, "[Schedule]\r\nRecord Log=1\r\n", true);
  WindowRig& rig = d.rig;
  rig.clock.Set(LocalTime(2026, 12, 20, 12, 0, 0));
  const TScheduleTask task = StoreBackupTask(*d.schedule, rig, QPath("many"), "Nightly", "11:00");
  const std::size_t entries = CountEntries(ReadTaskFile(task.TaskFile));
  ASSERT_GE(entries, 400u);
  fs::remove_all(Path("many"));
  d.schedule->Timer1Timer();
  const std::string log = isotest::ReadAll(TScheduleForm::LogFile().toStdString());
  const auto at = log.find("Backup task not written:" + task.TaskFile);
  ASSERT_NE(at, std::string::npos) << log;
  const std::string line = log.substr(at, log.find("\r\n", at) - at);
  EXPECT_LT(line.size(), 8000u) << line;
  EXPECT_NE(line.find("... and " + std::to_string(entries - 20) + " more"), std::string::npos) << line;
  EXPECT_EQ(rig.recorders.at('E')->Summary().sessions, 0u);
}

}  // namespace
