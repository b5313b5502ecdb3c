#pragma once
// What the schedule window's tests share: the schedule window and the task
// editor driven as a user drives them (tasks added through the editor's
// controls, the timer passes run on a fake clock), data tasks stored for a
// backup folder, and watches on the drives' commands. A due data task burns
// its task file to a virtual disc that xorriso reads back.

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

namespace scheduletest {

using apptest::DriveIdOf;

using apptest::WindowRig;

inline Clock::TimePoint LocalTime(int year, int month, int day, int hour, int minute, int second) {
  const QDateTime at(QDate(year, month, day), QTime(hour, minute, second));
  return Clock::TimePoint(std::chrono::seconds(at.toSecsSinceEpoch()));
}

// How many times `part` stands in `text`.
inline int CountOf(const std::string& text, const std::string& part) {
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

inline void HoldCommand(WindowRig& rig, char letter, std::uint8_t opcode, int nth, CommandHold& hold) {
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
    std::filesystem::create_directories(dir_ + "/app");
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

// The files of session `session` of the disc in drive `letter`, read by
// xorriso from the session's first track.
inline apptest::FileTree SessionTree(WindowRig& rig, char letter, unsigned session, const std::string& out) {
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
inline TScheduleTask StoreBackupTask(TScheduleForm& schedule, WindowRig& rig, const QString& folder,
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

// StoreBackupTask's task made daily, due at `from` or later (exactly then
// with `exactly`), from a week before today to two months on, and last
// backed up on `last`.
inline TScheduleTask StoreDailyTask(TScheduleForm& schedule, WindowRig& rig, const QString& folder,
                                    const std::string& name, const std::string& from, TDateTime last,
                                    bool exactly = false) {
  TScheduleTask task = StoreBackupTask(schedule, rig, folder, name, from);
  task.Scheduling = "1 Days";
  task.Equal = exactly;
  task.BeginDate = Date() - 7;
  task.EndDate = Date() + 60;
  task.LastBackup = last;
  schedule.StoreTask(task);
  return task;
}

// A burn dialog and schedule whose tasks ask before they start; discs stay
// open and in their drive.
inline std::unique_ptr<apptest::DialogRig> AskingScheduleRig() {
  auto d = std::make_unique<apptest::DialogRig>(
      std::vector<apptest::Drive>{{'E', VirtualMedium::DvdPlusR}},
      "[Burning]\r\nCloseDisc=0\r\n[General]\r\nAuto Eject_Burn Erase Done=0\r\n", true);
  d->options->chkInform->SetChecked(true);
  return d;
}

// Holds drive E's first block write until `release` (20 s at most, so that
// a pass that waits for the drive fails the test rather than hanging it);
// `writing` tells that it came.
inline void HoldFirstWrite(WindowRig& rig, std::atomic<bool>& writing, std::atomic<bool>& release) {
  rig.hooks.at('E')->before = [&](const ScsiCommand& command) {
    if (command.opcode() != 0x2A || writing.exchange(true)) return;
    for (int i = 0; i < 2000 && !release; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  };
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

// A file of the schedule made unwritable in a way root cannot get round
// either: a folder where the file was.
inline void MakeUnwritable(const QString& file) {
  std::filesystem::remove(file.toStdString());
  std::filesystem::create_directory(file.toStdString());
}

// The texts of the boxes that stand without holding anything (shown, not
// waited for), as the schedule puts them up.
inline QStringList StandingNotices() {
  QStringList texts;
  for (QWidget* window : QApplication::topLevelWidgets())
    if (auto* box = qobject_cast<TMessageWindow*>(window); box && box->isVisible())
      texts << box->Request().text;
  return texts;
}

inline void CloseNotices() {
  for (QWidget* window : QApplication::topLevelWidgets())
    if (auto* box = qobject_cast<TMessageWindow*>(window); box && box->isVisible()) box->close();
  QCoreApplication::processEvents();
}

}  // namespace scheduletest
