// The schedule list and the task editor: names the editor refuses, a list
// kept across a restart, a listed task that cannot be kept, and a list
// file that cannot be read whole.

#include "app/tests/ScheduleRig.h"

namespace {

namespace fs = std::filesystem;
using namespace scheduletest;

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

// A schedule list the program cannot read whole: a file of garbage, one
// whose task count is no number while its index and task sections are
// whole, or one whose count is smaller or larger than its index. The start
// says so, on stderr and in a box; the tasks whose sections are whole are
// listed; and a change to the list (a task added) keeps everything the file
// held.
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
      {"a count smaller than its index",
       "[Count]\r\nValue=3\r\n[Task]\r\nTask0=A\r\nTask1=B\r\nTask2=C\r\nTask3=D\r\nTask4=E\r\n[A]\r\n" + section +
           "[B]\r\n" + section + "[C]\r\n" + section + "[D]\r\n" + section + "[E]\r\n" + section,
       {"A", "B", "C", "D", "E"},
       "Value=3) disagrees with its index, which holds 5 task names: the tasks it names beyond the count that "
       "have a section of their own are listed too (Task3=\"D\", Task4=\"E\")."},
      {"a count larger than its index",
       "[Count]\r\nValue=5\r\n[Task]\r\nTask0=A\r\nTask1=B\r\n[A]\r\n" + section + "[B]\r\n" + section,
       {"A", "B"},
       "Value=5) disagrees with its index, which holds 2 task names: the tasks it names are listed."},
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
      for (const std::string& name : row.listed)
        EXPECT_NE(after.find("[" + name + "]\r\n" + section), std::string::npos) << after;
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

}  // namespace
