// A tree past the compilation's limits (its folders, its records of files
// and folders) burned from the data window and run as a backup task. The
// limits are set small here; the real ones take the same path. Nothing is
// written without the user's yes, a backup task with nobody there writes
// nothing and says why, and with the yes the disc, read back by xorriso,
// holds the tree less exactly what the question named and counted. An
// Abort of the walk says once that nothing was written.

#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QTimer>
#include <QRegularExpression>
#include <algorithm>
#include <filesystem>
#include <fstream>

#include "app/TaskFile.h"
#include "app/schedule.h"
#include "app/tests/DialogRig.h"
#include "app/tests/DiscReadBack.h"
#include "app/tests/WindowRig.h"
#include "platform/core/DateTime.h"
#include "recorder/tests/IsoTestSupport.h"

namespace {

namespace fs = std::filesystem;
using apptest::FileTree;
using apptest::WindowRig;

// What a question about the left-out says: each folder left out whole,
// with its counts, each folder some of whose files were, and the total.
struct LeftOutWords {
  std::vector<std::string> whole;  // host paths
  std::int64_t folders = 0, files = 0;
  std::int64_t total_folders = -1, total_files = -1;
};

LeftOutWords ReadLeftOut(const QString& text) {
  LeftOutWords words;
  static const QRegularExpression whole(
      "^(.+): LEFT OUT WITH ALL IT HOLDS \\((\\d+) FOLDERS, (\\d+) FILES\\): (THE DISC|A COMPILATION) HOLDS AT MOST \\d+ ");
  static const QRegularExpression deep(
      "^(.+): folders nested deeper than 8 levels \\(left out with (\\d+) folders and (\\d+) files below it\\)$");
  static const QRegularExpression some("^(.+): (\\d+) OF THE FILES IN IT LEFT OUT: (THE DISC|A COMPILATION) HOLDS AT MOST \\d+ ");
  static const QRegularExpression total("Past the limits, (\\d+) folders? and (\\d+) files? are left out\\.");
  for (const QString& line : text.split('\n')) {
    const auto d = deep.match(line);
    if (const auto m = d.hasMatch() ? d : whole.match(line); m.hasMatch()) {
      words.whole.push_back(m.captured(1).toStdString());
      words.folders += 1 + m.captured(2).toLongLong();
      words.files += m.captured(3).toLongLong();
    } else if (const auto n = some.match(line); n.hasMatch()) {
      words.files += n.captured(2).toLongLong();
    }
  }
  if (const auto m = total.match(text); m.hasMatch()) {
    words.total_folders = m.captured(1).toLongLong();
    words.total_files = m.captured(2).toLongLong();
  }
  return words;
}

std::int64_t Folders(const FileTree& tree) {
  return std::count_if(tree.begin(), tree.end(), [](const auto& e) { return e.first.back() == '/'; });
}
std::int64_t Files(const FileTree& tree) { return static_cast<std::int64_t>(tree.size()) - Folders(tree); }

class CompilationLimits : public apptest::ScratchFolderTest {
 protected:
  // big/k0..k3, each with two files of its own and five folders of one
  // file, and big/deep, a chain of folders nested two levels deeper than a
  // disc holds (the root being the first): 33 folders and 29 files in all.
  void MakeTree() {
    Write("big/deep/1/2/3/4/5/6/7/f.txt", "deep");
    for (int k = 0; k < 4; ++k) {
      const std::string kk = "big/k" + std::to_string(k);
      Write(kk + "/own-a.txt", "a" + std::to_string(k));
      Write(kk + "/own-b.txt", "b" + std::to_string(k));
      for (int d = 0; d < 5; ++d) Write(kk + "/d" + std::to_string(d) + "/f.txt", kk + std::to_string(d));
    }
  }
  // The scratch folder's "big" as the disc would hold it whole.
  FileTree BigTree() {
    FileTree tree;
    for (const auto& [path, digest] : apptest::HostTree(dir_))
      if (path.rfind("big/", 0) == 0) tree[path] = digest;
    return tree;
  }

  struct Limit {
    const char* what;
    int dirs, files;
  };
  static constexpr Limit kLimits[] = {
      // The root and 15 folders: the walk reaches the limit inside k2.
      {"folders", 16, TForm1::kMaxCompilationFiles},
      // 30 records of files and folders: reached inside k1.
      {"files and folders", TForm1::kMaxCompilationDirs, 30},
  };
};

// The data window's burn: the question names what the limits (and the
// depth a disc holds) keep out and counts it; No writes nothing; Yes writes the rest, and the disc holds
// the tree less exactly that.
TEST_F(CompilationLimits, TheBurnNamesWhatThePastTheLimitsAndWritesOnlyWithTheUsersYes) {
  MakeTree();
  const FileTree host = BigTree();
  ASSERT_EQ(Folders(host), 33);
  ASSERT_EQ(Files(host), 29);
  for (const Limit& limit : kLimits) {
    SCOPED_TRACE(limit.what);
    for (const bool yes : {false, true}) {
      SCOPED_TRACE(yes ? "burned without them" : "cancelled");
      WindowRig rig({{'E', VirtualMedium::DvdPlusRw}});
      TForm1& form = *rig.form;
      form.MaxCompilationDirs = limit.dirs;
      form.MaxCompilationFiles = limit.files;
      form.btnNewClick();
      rig.AddFromExplorer(QPath(""), {"big"});
      std::vector<MessageRequest> asked;
      rig.dialogs.OnMessage = [&](const MessageRequest& request) { asked.push_back(request); };
      rig.dialogs.AnswerMessage(yes ? mrYes : mrNo);
      rig.PressBurn();
      ASSERT_EQ(asked.size(), 1u) << rig.burn_view.All().toStdString();
      const QString question = asked[0].text;
      EXPECT_TRUE(question.endsWith("Burn without them?")) << question.toStdString();
      const LeftOutWords words = ReadLeftOut(question);
      ASSERT_FALSE(words.whole.empty()) << question.toStdString();
      EXPECT_EQ(words.total_folders, words.folders) << question.toStdString();
      EXPECT_EQ(words.total_files, words.files) << question.toStdString();
      if (!yes) {
        EXPECT_FALSE(rig.burn_view.All().contains("Start burning")) << rig.burn_view.All().toStdString();
        EXPECT_EQ(rig.recorders.at('E')->Summary().sessions, 0u);
        continue;
      }
      ASSERT_TRUE(rig.WaitForBurnEnd()) << rig.burn_view.All().toStdString();
      EXPECT_TRUE(rig.burn_view.last_success) << rig.burn_view.All().toStdString();
      const FileTree disc = apptest::XorrisoTree(rig.Disc('E', Path("disc.iso")),
                                                 apptest::LastSessionStart(*rig.recorders.at('E')),
                                                 Path(std::string("disc-") + limit.what));
      // What the disc holds is the host's, less what was named.
      for (const auto& [path, digest] : disc) {
        const auto on_host = host.find(path);
        EXPECT_TRUE(on_host != host.end() && on_host->second == digest) << path;
      }
      for (const std::string& left : words.whole) {
        const std::string rel = fs::relative(left, dir_).string() + "/";
        EXPECT_TRUE(host.count(rel)) << rel;
        for (const auto& [path, digest] : disc) EXPECT_NE(path.rfind(rel, 0), 0u) << path << " is on the disc";
      }
      EXPECT_EQ(Folders(disc), Folders(host) - words.folders);
      EXPECT_EQ(Files(disc), Files(host) - words.files);
    }
  }
}

// A backup task over the same tree, due with nobody there: it asks nothing,
// writes nothing, and its log line says it was not written, what the limits
// keep out, and that it runs again.
TEST_F(CompilationLimits, ABackupTaskPastTheLimitsWritesNothingAndSaysWhy) {
  MakeTree();
  for (const Limit& limit : kLimits) {
    SCOPED_TRACE(limit.what);
    apptest::DialogRig d({{'E', VirtualMedium::DvdPlusRw}}, "[Schedule]\r\nRecord Log=1\r\n", true);
    WindowRig& rig = d.rig;
    TForm1& main = *rig.form;
    main.MaxCompilationDirs = limit.dirs;
    main.MaxCompilationFiles = limit.files;
    main.Modified = false;
    main.btnNewClick();
    rig.AddFromExplorer(QPath(""), {"big"});
    TScheduleTask task;
    task.Name = std::string("Nightly ") + limit.what;
    task.BeginDate = task.EndDate = Date();
    task.TaskFile =
        TScheduleForm::TaskFilePath(QString::fromStdString(task.Name), kDataTaskType).toStdString();
    QDir().mkpath(TScheduleForm::ScheduleFolder());
    std::ofstream(task.TaskFile, std::ios::binary) << SerializeTaskNode(main.Editor().Save()) << "\r\n";
    d.schedule->StoreTask(task);
    main.Modified = false;
    main.btnNewClick();
    fs::remove(TScheduleForm::LogFile().toStdString());
    const std::size_t calls = rig.dialogs.Calls().size();
    d.schedule->Timer1Timer();
    ASSERT_TRUE(QTest::qWaitFor([&] { return fs::exists(TScheduleForm::LogFile().toStdString()) &&
                                             isotest::ReadAll(TScheduleForm::LogFile().toStdString())
                                                     .find(" not written:") != std::string::npos; },
                                60000));
    const std::string log = isotest::ReadAll(TScheduleForm::LogFile().toStdString());
    const auto at = log.find("Backup task not written:" + task.TaskFile);
    ASSERT_NE(at, std::string::npos) << log;
    const QString line = QString::fromStdString(log.substr(at, log.find("\r\n", at) - at));
    EXPECT_TRUE(line.contains("Past the limits, ")) << line.toStdString();
    EXPECT_TRUE(line.contains("LEFT OUT WITH ALL IT HOLDS")) << line.toStdString();
    EXPECT_TRUE(line.contains("nothing was written")) << line.toStdString();
    EXPECT_TRUE(line.contains("It runs again")) << line.toStdString();
    for (std::size_t i = calls; i < rig.dialogs.Calls().size(); ++i)
      EXPECT_FALSE(rig.dialogs.Calls()[i].message.text.contains("without them"))
          << "asked: " << rig.dialogs.Calls()[i].message.text.toStdString();
    EXPECT_EQ(rig.recorders.at('E')->Summary().sessions, 0u);
  }
}

// Abort in the burn's walk of the list's folders: the burn dialog's log
// says once that nothing was written, and nothing is.
TEST_F(CompilationLimits, AnAbortOfTheBurnsWalkSaysNothingWasWrittenOnce) {
  MakeTree();
  apptest::DialogRig d({{'E', VirtualMedium::DvdPlusR}});
  TForm1& main = *d.rig.form;
  main.btnNewClick();
  d.rig.AddFromExplorer(QPath(""), {"big"});
  main.AddingBoxAfterMs = 0;
  bool pressed = false;
  QTimer look;
  QObject::connect(&look, &QTimer::timeout, [&] {
    for (QWidget* window : QApplication::topLevelWidgets())
      if (!pressed && window->objectName() == "AddingBox" && window->isVisible()) {
        pressed = true;
        QTest::mouseClick(window->findChild<QPushButton*>("AddingBoxAbort"), Qt::LeftButton);
      }
  });
  look.start(0);
  d.rig.PressBurn();
  apptest::Press(d.burn->btnStartBurn);
  ASSERT_TRUE(d.WaitForFinish()) << d.Log().toStdString();
  look.stop();
  ASSERT_TRUE(pressed);
  const QString log = d.Log();
  EXPECT_TRUE(log.contains("The adding of the folders on the list was stopped.")) << log.toStdString();
  EXPECT_EQ(log.count("nothing was written", Qt::CaseInsensitive), 1) << log.toStdString();
  EXPECT_EQ(d.rig.recorders.at('E')->Summary().sessions, 0u);
}

}  // namespace
