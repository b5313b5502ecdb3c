// The main window driven as a user drives it: drops from the explorer, the
// task-file commands, Burn, erase, on virtual recorders; discs are read back
// by xorriso.

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <QTreeView>
#include <QUrl>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "app/About.h"
#include "app/AddSchedule.h"
#include "app/ProgramEnd.h"
#include "app/tests/DiscReadBack.h"
#include "app/tests/WindowRig.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/gui/Http.h"
#include "platform/gui/testmain/PrintQString.h"
#include "platform/gui/testmain/StderrOf.h"
#include "recorder/tests/IsoTestSupport.h"
#include "shell/EwFileExplorer28List.h"
#include "shell/EwFileExplorer28Tree.h"
#include "skin/se_binding_views.h"
#include "skin/se_engine.h"
#include "TestPaths.h"

namespace {

namespace fs = std::filesystem;
using apptest::WindowRig;

class MainWindow : public apptest::ScratchFolderTest {
 protected:
  static std::map<std::string, std::string> Tree(const std::string& root) { return apptest::HostTree(root); }
  static std::string Digest(const std::string& bytes) { return apptest::Digest(bytes); }
  // The last session of the disc in drive `letter`, extracted by xorriso.
  std::map<std::string, std::string> DiscTree(WindowRig& rig, char letter, const std::string& name) {
    const std::string image = rig.Disc(letter, Path(name + ".iso"));
    return apptest::XorrisoTree(image, apptest::LastSessionStart(*rig.recorders.at(letter)),
                                Path(name + ".out"));
  }
};

// Whether the skin draws the headers of a control that is no skinned
// wrapper (the explorer's); false when nothing binds it to the skin.
bool DecorSkinned(TComponent* control) {
  for (int i = 0; i < control->ComponentCount(); ++i)
    if (auto* decor = dynamic_cast<TSeSkinViewDecor*>(control->Components(i))) return decor->HeaderSkinned();
  return false;
}

// Watches for the adding box while the events run: the first time it
// stands, its words go to `said` and `act` is done to it.
class AddingBoxWatch {
 public:
  explicit AddingBoxWatch(std::function<void(QWidget* box)> act, int every_ms = 20) {
    QObject::connect(&look_, &QTimer::timeout, [this, act = std::move(act)] {
      if (seen) return;
      for (QWidget* window : QApplication::topLevelWidgets())
        if (window->objectName() == "AddingBox" && window->isVisible()) {
          seen = true;
          box = window;
          said = window->findChild<QLabel*>("AddingBoxText")->text();
          act(window);
          return;
        }
    });
    look_.start(every_ms);
  }
  bool seen = false;
  QPointer<QWidget> box;  // null again once the box has gone
  QString said;

 private:
  QTimer look_;
};

// A folder's count in `form` goes on until it is told to stop (ten seconds
// at most), then counts as ever.
void CountFoldersUntilStopped(TForm1& form) {
  form.MeasureSource = [measure = form.MeasureSource](const QString& path, bool folder,
                                                      TFolderCount& count) -> std::optional<std::int64_t> {
    if (!folder) return measure(path, folder, count);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!count.Stop && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return count.Stop ? std::nullopt : measure(path, folder, count);
  };
}

// What a user does to the adding box: Abort; and the end a signal asks.
void PressAbortIn(QWidget* box) {
  QTest::mouseClick(box->findChild<QPushButton*>("AddingBoxAbort"), Qt::LeftButton);
}
void AskTheEndBySignal(QWidget*) { EndAsked({TEndCause::Signal, SIGTERM}); }
// One way to stop an adding, and whether it ends the program.
struct AddingStop {
  const char* name;
  std::function<void(QWidget* box)> stop;
  bool ending;
};

// Names a task file and a disc must carry unchanged.
const char* const kHardNames[] = {"Photos (2019)", "with space", "Café déjà", "数据 文件", ")starts"};

TEST_F(MainWindow, TreeSurvivesSaveNewOpenAndBurnsTwoSessionsToADvdPlusR) {
  std::string expected_root;
  for (const char* name : kHardNames) {
    Write(std::string("src/") + name + "/" + name + ".txt", std::string("text of ") + name);
    Write(std::string("src/") + name + "/inner (1)/data.bin", isotest::Pattern(70000, name[0]));
  }
  Write("src/loose (file).txt", "a loose file");
  WindowRig rig({{'E', VirtualMedium::DvdPlusR}});
  TForm1& form = *rig.form;
  form.btnNewClick();

  // A disc folder named like a host folder with "(", filled from the explorer.
  TTreeNode* docs = form.Editor().CreateFolder("Docs (old)");
  ASSERT_NE(docs, nullptr);
  rig.AddFromExplorer(QPath("src"), {"Photos (2019)", "with space", "Café déjà", "数据 文件", ")starts"});
  form.trvDir->SetSelected(docs);
  rig.AddFromExplorer(QPath("src"), {"loose (file).txt"});
  EXPECT_EQ(form.clbox->Items()->Count(), 1);
  EXPECT_TRUE(form.Modified);
  const std::string before = SerializeTaskNode(form.Editor().Save());

  rig.dialogs.AnswerFile({QPath("task.tsk")});
  rig.Click(form.btnSave);
  EXPECT_FALSE(form.Modified);
  rig.Click(form.btnNew);  // saved: no question
  EXPECT_TRUE(form.Editor().Empty());
  rig.dialogs.AnswerFile({QPath("task.tsk")});
  rig.Click(form.btnOpen);
  EXPECT_EQ(SerializeTaskNode(form.Editor().Save()), before);
  EXPECT_EQ(rig.dialogs.Unanswered(), 0);
  ASSERT_EQ(form.trvDir->Items()->GetFirstNode()->Count(), 1);
  EXPECT_EQ(form.trvDir->Items()->GetFirstNode()->Item(0)->Text(), "Docs (old)");

  rig.PressBurn();
  ASSERT_TRUE(rig.WaitForBurnEnd()) << rig.burn_view.All().toStdString();
  EXPECT_TRUE(rig.burn_view.last_success) << rig.burn_view.All().toStdString();
  EXPECT_TRUE(rig.burn_view.Has("Write/Burn CD(DVD) Process done", clLogGreen));
  EXPECT_TRUE(form.isEnabled());

  std::map<std::string, std::string> expected;
  for (const auto& [rel, bytes] : Tree(Path("src")))
    if (rel.rfind("loose", 0) != 0) expected[rel] = bytes;
  expected["Docs (old)/"] = "";
  expected["Docs (old)/loose (file).txt"] = Digest("a loose file");
  EXPECT_EQ(DiscTree(rig, 'E', "first"), expected);

  // The disc came out after the burn; the user pushes the tray in again. The
  // second burn imports the first session and adds a file.
  EXPECT_TRUE(rig.recorders.at('E')->Summary().tray_open);
  rig.recorders.at('E')->CloseTray();
  Write("more/later.txt", "added later");
  rig.options.ImportSessionNo = -1;
  form.trvDir->SetSelected(form.trvDir->Items()->GetFirstNode());
  form.btnNewClick();
  rig.AddFromExplorer(QPath("more"), {"later.txt"});
  rig.PressBurn();
  ASSERT_TRUE(rig.WaitForBurnEnd()) << rig.burn_view.All().toStdString();
  EXPECT_TRUE(rig.burn_view.last_success) << rig.burn_view.All().toStdString();
  EXPECT_EQ(rig.recorders.at('E')->Summary().sessions, 2u);
  expected["later.txt"] = Digest("added later");
  EXPECT_EQ(DiscTree(rig, 'E', "second"), expected);
}

// What is not a task file (random bytes, an empty file, a junk line before
// a tree, which would become the disc's name) is refused by name and the
// compilation stays as it was.
TEST_F(MainWindow, OpenRefusesWhatIsNotATaskFile) {
  Write("a.txt", "a");
  Write("garbage.tsk", isotest::Pattern(4096, 27));
  Write("empty.tsk", "");
  Write("junk-line.tsk", std::string(100000, 'X') + "\r\nMy Disc(/a.txt*1()#)#\r\n");
  WindowRig rig({{'E', VirtualMedium::DvdPlusRw}});
  TForm1& form = *rig.form;
  form.btnNewClick();
  rig.AddFromExplorer(QString::fromStdString(dir_), {"a.txt"});
  form.Modified = false;
  const std::string before = SerializeTaskNode(form.Editor().Save());
  std::vector<MessageRequest> shown;
  rig.dialogs.OnMessage = [&](const MessageRequest& request) { shown.push_back(request); };
  const QString refused[] = {QPath("garbage.tsk"), QPath("empty.tsk"), QPath("junk-line.tsk")};
  for (const QString& file : refused) {
    rig.dialogs.AnswerFile({file});
    rig.dialogs.AnswerMessage(mrOk);
    rig.Click(form.btnOpen);
  }
  ASSERT_EQ(shown.size(), 3u);
  for (std::size_t i = 0; i < shown.size(); ++i) {
    EXPECT_EQ(shown[i].caption, "Not a task file");
    EXPECT_TRUE(shown[i].text.startsWith("\"" + refused[i] + "\" is not a task file"))
        << shown[i].text.toStdString();
  }
  EXPECT_EQ(SerializeTaskNode(form.Editor().Save()), before);
  EXPECT_FALSE(form.Modified);
}

// Sizes in a task file that no disc holds, alone or only together: the
// status line shows no negative size and Burn says the disc is too small,
// whatever the total.
TEST_F(MainWindow, SizesBeyondEveryDiscAreRefusedHoweverMany) {
  WindowRig rig({{'E', VirtualMedium::DvdPlusR}});
  TForm1& form = *rig.form;
  for (const int entries : {2, 10}) {
    SCOPED_TRACE(entries);
    std::string task = "Disc(";
    for (int i = 0; i < entries; ++i) task += "/x/e" + std::to_string(i) + ".bin*999,999,999,999,999,999()#";
    Write("huge.tsk", task + ")#\r\n");
    form.Modified = false;
    rig.dialogs.AnswerFile({QPath("huge.tsk")});
    rig.Click(form.btnOpen);
    ASSERT_EQ(form.clbox->Items()->Count(), entries);
    TSeStatusPanel* panel = form.StatusBar1->Panels()->Items(0);
    const QString shown = panel->Text();
    EXPECT_FALSE(shown.startsWith('-')) << shown.toStdString();
    EXPECT_GE(shown.section(' ', 0, 0).toLongLong(), 1907348632812LL) << shown.toStdString();
    // Shown whole: the panel keeps 12 pixels of its width for its frame,
    // margins and the painter's own room; the rest holds the text.
    const int text_width = QFontMetrics(form.StatusBar1->Font()->ToQFont()).horizontalAdvance(shown);
    EXPECT_LE(text_width, panel->Width() - 12) << shown.toStdString() << " in " << panel->Width() << " pixels";
    QString said;
    rig.dialogs.OnMessage = [&](const MessageRequest& request) { said = request.text; };
    rig.dialogs.AnswerMessage(mrOk);
    rig.PressBurn();
    EXPECT_EQ(said, "The space of the disc in not enough, please insert another disc.");
    EXPECT_TRUE(rig.burn_view.log.empty()) << rig.burn_view.All().toStdString();
  }
}

// A disc that cannot take the compilation as a new session is refused
// before the burn dialog opens, with the real reason: a closed disc, or one
// whose free space after its sessions is too small though the disc as a
// whole would hold the compilation. The disc is left as it was.
TEST_F(MainWindow, BurnRefusesAClosedDiscOrOneWithTooLittleFreeSpace) {
  Write("old/notes.txt", "on the disc");
  std::string out;
  ASSERT_EQ(isotest::Shell("xorriso -as mkisofs -o " + isotest::Q(dir_ + "/old.iso") + " " +
                               isotest::Q(dir_ + "/old") + " 2>&1",
                           &out),
            0)
      << out;
  const char* closed = "is closed: nothing more can be written to it.";
  // 690 MB: a CD-R holds 702 MB, but after a first session and the
  // lead-in and lead-out it takes, 680 MB are free.
  const char* cd_sized = "big.bin*723,517,440";
  struct Case {
    VirtualMedium medium;
    bool closed;
    const char* entry;  // the task's one entry: path*size
    const char* said;
  } const cases[] = {
      {VirtualMedium::DvdR, true, "small.bin*600,000", closed},
      {VirtualMedium::DvdPlusR, true, "small.bin*600,000", closed},
      {VirtualMedium::CdR, true, "small.bin*600,000", closed},
      {VirtualMedium::DvdPlusRDl, true, "small.bin*600,000", closed},
      {VirtualMedium::CdR, false, cd_sized, "The space of the disc in not enough, please insert another disc."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(MediumKey(c.medium) + (c.closed ? " closed" : " appendable"));
    WindowRig rig({{'E', c.medium}});
    VirtualRecorder& disc = *rig.recorders.at('E');
    disc.ImportIso(dir_ + "/old.iso", c.medium, c.closed);
    const VirtualDiscSummary before = disc.Summary();
    Write("task.tsk", std::string("Disc(/x/") + c.entry + "()#)#\r\n");
    rig.dialogs.AnswerFile({QPath("task.tsk")});
    rig.Click(rig.form->btnOpen);
    QString said;
    rig.dialogs.OnMessage = [&](const MessageRequest& request) { said = request.text; };
    rig.dialogs.AnswerMessage(mrOk);
    rig.PressBurn();
    EXPECT_TRUE(said.contains(c.said)) << said.toStdString();
    EXPECT_TRUE(rig.burn_view.log.empty()) << rig.burn_view.All().toStdString();
    EXPECT_EQ(disc.Summary().sessions, before.sessions);
    EXPECT_EQ(disc.Summary().status, before.status);
  }
}

// On a disc that holds a session already the burn's session starts after
// it, and is smaller than laid out from the disc's start: the figures end
// with that session's size, all of it written.
TEST_F(MainWindow, TheFiguresEndWithTheWholeSessionWrittenOnADiscWithSessions) {
  Write("src/small.bin", isotest::Pattern(600 * 1024, 3));
  for (const VirtualMedium medium : {VirtualMedium::CdR, VirtualMedium::DvdR, VirtualMedium::DvdPlusR}) {
    SCOPED_TRACE(MediumKey(medium));
    WindowRig rig({{'E', medium}});
    TForm1& form = *rig.form;
    form.btnNewClick();
    rig.AddFromExplorer(QPath("src"));
    for (int burn = 1; burn <= 2; ++burn) {
      SCOPED_TRACE(burn);
      rig.recorders.at('E')->CloseTray();
      rig.PressBurn();
      ASSERT_TRUE(rig.WaitForBurnEnd()) << rig.burn_view.All().toStdString();
      ASSERT_TRUE(rig.burn_view.last_success) << rig.burn_view.All().toStdString();
      EXPECT_EQ(rig.burn_view.last.Percent, 100);
      EXPECT_EQ(rig.burn_view.last.BytesWritten, rig.burn_view.track_sectors * 2048);
    }
    EXPECT_EQ(rig.recorders.at('E')->Summary().sessions, 2u);
  }
}

TEST_F(MainWindow, EntriesBelongToTheirFolderNotToItsNameAndDepth) {
  Write("a.txt", "a");
  WindowRig rig({{'E', VirtualMedium::DvdPlusRw}});
  TForm1& form = *rig.form;
  form.btnNewClick();
  TTreeNode* first = form.Editor().CreateFolder("Same");
  TTreeNode* second = form.Editor().CreateFolder("Same");
  form.trvDir->SetSelected(second);
  rig.AddFromExplorer(QString::fromStdString(dir_), {"a.txt"});
  EXPECT_EQ(form.clbox->Items()->Count(), 1);
  form.trvDir->SetSelected(first);
  EXPECT_EQ(form.clbox->Items()->Count(), 0);

  // Removing the first folder leaves the second's entry.
  form.RemoveFolderClick();
  form.trvDir->SetSelected(form.trvDir->Items()->GetFirstNode()->Item(0));
  EXPECT_EQ(form.clbox->Items()->Count(), 1);
  EXPECT_EQ(form.CompilationSize(), 1);
}

// A host path may hold the "*" that parts an entry's path from its size:
// the list, the size total, the walk the burn takes and a saved task file
// keep the whole path.
TEST_F(MainWindow, AStarInAHostPathStaysInThePath) {
  Write("take*2 (1)/mix*12.wav", std::string(2048, 'w'));
  WindowRig rig({{'E', VirtualMedium::DvdPlusRw}});
  TForm1& form = *rig.form;
  form.btnNewClick();
  const QString folder = QString::fromStdString(dir_) + "/take*2 (1)";
  rig.AddFromExplorer(folder, {"mix*12.wav"});
  rig.AddFromExplorer(QString::fromStdString(dir_), {"take*2 (1)"});
  ASSERT_EQ(form.clbox->Items()->Count(), 2);
  EXPECT_EQ(form.clbox->Items()->Item(0)->Caption(), folder + "/mix*12.wav");
  EXPECT_EQ(form.clbox->Items()->Item(0)->SubItems()->Strings(0), "2,048");
  EXPECT_EQ(form.clbox->Items()->Item(1)->Caption(), folder);
  EXPECT_EQ(form.CompilationSize(), 2 * 2048);
  QStringList sources;
  form.Editor().Walk({.Folder = nullptr,
                      .Entry = [&](const QString&, const QString& source) { sources << source; },
                      .Listed = nullptr});
  EXPECT_EQ(sources, (QStringList{folder + "/mix*12.wav", folder}));

  rig.dialogs.AnswerFile({QPath("star.tsk")});
  rig.Click(form.btnSave);
  rig.Click(form.btnNew);
  rig.dialogs.AnswerFile({QPath("star.tsk")});
  rig.Click(form.btnOpen);
  ASSERT_EQ(form.clbox->Items()->Count(), 2);
  EXPECT_EQ(form.clbox->Items()->Item(0)->Caption(), folder + "/mix*12.wav");
  EXPECT_EQ(form.CompilationSize(), 2 * 2048);
}

// A task file saved to a loop of links is refused with the reason; neither
// link is replaced.
TEST_F(MainWindow, ATaskFileIsNotSavedOverALoopOfLinks) {
  WindowRig rig({{'E', VirtualMedium::DvdPlusRw}});
  TForm1& form = *rig.form;
  form.btnNewClick();
  ASSERT_EQ(::symlink("b.tsk", QPath("a.tsk").toLocal8Bit().constData()), 0);
  ASSERT_EQ(::symlink("a.tsk", QPath("b.tsk").toLocal8Bit().constData()), 0);
  std::vector<MessageRequest> shown;
  rig.dialogs.OnMessage = [&](const MessageRequest& request) { shown.push_back(request); };
  rig.dialogs.AnswerMessage(mrOk);
  rig.dialogs.AnswerFile({QPath("a.tsk")});
  rig.Click(form.btnSave);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_TRUE(shown[0].text.contains("Too many levels of symbolic links")) << shown[0].text.toStdString();
  EXPECT_TRUE(QFileInfo(QPath("a.tsk")).isSymLink());
  EXPECT_TRUE(QFileInfo(QPath("b.tsk")).isSymLink());
}

// A disc folder renamed with a "*" would read back from its task file as
// an entry; the rename is refused by name and the folder keeps its name.
TEST_F(MainWindow, ADiscFolderCannotBeRenamedWithAStar) {
  WindowRig rig({{'E', VirtualMedium::DvdPlusRw}});
  TForm1& form = *rig.form;
  form.btnNewClick();
  TTreeNode* folder = form.Editor().CreateFolder("Photos");
  std::vector<MessageRequest> shown;
  rig.dialogs.OnMessage = [&](const MessageRequest& request) { shown.push_back(request); };
  rig.dialogs.AnswerMessage(mrOk);
  QString text = "Photos*2024";
  form.trvDir->OnEdited(form.trvDir, folder, text);
  EXPECT_EQ(text, "Photos");
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].text, "A folder name on the disc cannot contain \"*\".");
  const TTaskNode saved = form.Editor().Save();
  const std::string serialized = SerializeTaskNode(saved);
  EXPECT_EQ(serialized.find("Photos*"), std::string::npos) << serialized;

  text = "Photos 2024";
  form.trvDir->OnEdited(form.trvDir, folder, text);
  EXPECT_EQ(text, "Photos 2024");
  EXPECT_EQ(shown.size(), 1u);
}

TEST_F(MainWindow, CutAndPasteMoveEntriesAndTheBarFollowsTheSize) {
  Write("f1.bin", std::string(3 * 1048576, 'x'));
  Write("f2.bin", std::string(1048576, 'y'));
  WindowRig rig({{'E', VirtualMedium::DvdPlusRw}});
  TForm1& form = *rig.form;
  form.btnNewClick();
  TTreeNode* target = form.Editor().CreateFolder("Target");
  rig.AddFromExplorer(QString::fromStdString(dir_), {"f1.bin", "f2.bin"});
  EXPECT_EQ(form.ProgressBar1->Hint(), "4 MB");
  form.clbox->SelectAll();
  rig.Click(form.btnCut);
  form.trvDir->SetSelected(target);
  rig.Click(form.btnPaste);
  EXPECT_EQ(form.clbox->Items()->Count(), 2);
  form.trvDir->SetSelected(form.trvDir->Items()->GetFirstNode());
  EXPECT_EQ(form.clbox->Items()->Count(), 0);
  // A second paste does nothing; the size is unchanged by the move.
  rig.Click(form.btnPaste);
  EXPECT_EQ(form.CompilationSize(), 4 * 1048576);
  EXPECT_EQ(form.ProgressBar1->Hint(), "4 MB");
}

// The entry list takes files wherever the window system hands the drop
// over: its rows, the empty part below them, its header, its border; from
// the explorer pane and from another program (the raw URL list such a
// program sends). Files dropped together arrive in the order dragged.
TEST_F(MainWindow, FilesDroppedAnywhereOnTheEntryListAreAddedInTheirOrder) {
  Write("src/b.txt", "b");
  Write("src/a.txt", "a");
  Write("src/folder/c.txt", "c");
  WindowRig rig({{'E', VirtualMedium::DvdPlusRw}});
  TForm1& form = *rig.form;
  form.btnNewClick();
  TListView* list = form.clbox;
  QTreeView* view = list->View();
  auto entries = [&] {
    QStringList out;
    for (int i = 0; i < list->Items()->Count(); ++i) out << list->Items()->Item(i)->Caption();
    return out;
  };
  // Dragged by the explorer as its view drags a selection.
  rig.SelectInExplorer(QPath("src"), {"b.txt", "a.txt", "folder"});
  std::unique_ptr<QMimeData> explorer(form.lbFiles->ListView()->model()->mimeData(
      form.lbFiles->ListView()->selectionModel()->selectedIndexes()));
  // Another program's drag: its URL list as it arrives.
  QMimeData outside;
  outside.setData("text/uri-list", QUrl::fromLocalFile(QPath("src/b.txt")).toEncoded() + "\r\n" +
                                       QUrl::fromLocalFile(QPath("src/a.txt")).toEncoded() + "\r\n");
  const QStringList from_explorer = {QPath("src/folder"), QPath("src/a.txt"), QPath("src/b.txt")};
  const QStringList from_outside = {QPath("src/b.txt"), QPath("src/a.txt")};
  struct Case {
    const char* where;
    QWidget* widget;
    QPoint point;
    const QMimeData* data;
    const QStringList* added;
  } const cases[] = {
      {"the rows", view->viewport(), QPoint(40, 10), explorer.get(), &from_explorer},
      {"below the rows", view->viewport(), QPoint(40, view->viewport()->height() - 10), &outside,
       &from_outside},
      {"the header", view->header(), view->header()->rect().center(), explorer.get(), &from_explorer},
      {"the border", list, QPoint(1, list->Height() / 2), &outside, &from_outside},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    form.Modified = false;
    form.btnNewClick();
    EXPECT_TRUE(rig.DropOn(c.widget, c.point, *c.data));
    EXPECT_EQ(entries().join(", ").toStdString(), c.added->join(", ").toStdString());
    EXPECT_TRUE(form.Modified);
  }
}

// Paste pastes what was copied last: files copied in the explorer pane or
// in another program, or entries copied in the compilation itself.
TEST_F(MainWindow, PasteTakesFilesCopiedInTheExplorerAndEntriesCopiedHere) {
  Write("src/one.txt", "1");
  Write("src/two.txt", "22");
  Write("other/three.txt", "333");
  WindowRig rig({{'E', VirtualMedium::DvdPlusRw}});
  TForm1& form = *rig.form;
  form.btnNewClick();
  TTreeNode* root = form.trvDir->Items()->GetFirstNode();
  TTreeNode* folder = form.Editor().CreateFolder("Folder");
  // The entries of a disc folder, as its list shows them.
  auto entries = [&](TTreeNode* node) {
    form.trvDir->SetSelected(node);
    QStringList out;
    for (int i = 0; i < form.clbox->Items()->Count(); ++i) out << form.clbox->Items()->Item(i)->Caption();
    return out.join(", ").toStdString();
  };

  // Ctrl+C in the explorer's list, Paste in the compilation.
  rig.SelectInExplorer(QPath("src"), {"two.txt", "one.txt"});
  QTest::keyClick(form.lbFiles->ListView(), Qt::Key_C, Qt::ControlModifier);
  form.trvDir->SetSelected(root);
  rig.Click(form.btnPaste);
  EXPECT_EQ(entries(root), Path("src/one.txt") + ", " + Path("src/two.txt"));
  EXPECT_EQ(form.CompilationSize(), 3);

  // An entry copied here goes to another folder.
  form.clbox->Items()->Item(1)->SetSelected(true);
  rig.Click(form.btnCopy);
  form.trvDir->SetSelected(folder);
  rig.Click(form.btnPaste);
  EXPECT_EQ(entries(folder), Path("src/two.txt"));

  // Copied here, then files copied in another program: those are pasted.
  form.clbox->Items()->Item(0)->SetSelected(true);
  rig.Click(form.btnCopy);
  ClipboardContent files;
  files.files = {QPath("other/three.txt")};
  rig.clipboard.SetContent(files);
  rig.Click(form.btnPaste);
  const std::string pasted = Path("src/two.txt") + ", " + Path("other/three.txt");
  EXPECT_EQ(entries(folder), pasted);
  EXPECT_EQ(form.CompilationSize(), 3 + 2 + 3);

  // Text on the clipboard is no file: nothing is pasted.
  rig.clipboard.SetText(QPath("src/one.txt"));
  rig.Click(form.btnPaste);
  EXPECT_EQ(entries(folder), pasted);
}

TEST_F(MainWindow, CancellingTheSaveDialogAfterYesCancelsNewOpenAndClose) {
  Write("a.txt", "a");
  WindowRig rig({{'E', VirtualMedium::DvdPlusRw}});
  TForm1& form = *rig.form;
  form.btnNewClick();
  rig.AddFromExplorer(QString::fromStdString(dir_), {"a.txt"});
  const std::string before = SerializeTaskNode(form.Editor().Save());

  rig.dialogs.AnswerMessage(mrYes);
  rig.dialogs.AnswerFile({});  // the save dialog is cancelled
  rig.Click(form.btnNew);
  EXPECT_EQ(SerializeTaskNode(form.Editor().Save()), before);
  EXPECT_TRUE(form.Modified);

  rig.dialogs.AnswerMessage(mrYes);
  rig.dialogs.AnswerFile({});
  rig.Click(form.btnOpen);
  EXPECT_EQ(SerializeTaskNode(form.Editor().Save()), before);

  rig.dialogs.AnswerMessage(mrYes);
  rig.dialogs.AnswerFile({});
  form.Close();
  EXPECT_TRUE(form.isVisible());
  EXPECT_TRUE(form.Modified);

  rig.dialogs.AnswerMessage(mrNo);
  form.Close();
  EXPECT_FALSE(form.isVisible());
  EXPECT_EQ(rig.dialogs.Unanswered(), 0);
  EXPECT_EQ(rig.dialogs.Leftover(), 0u);
}

TEST_F(MainWindow, NamesTheDiscCannotHoldAreShownBeforeAnythingIsWritten) {
  const std::string long_name = std::string(120, 'n') + ".txt";
  Write("src/" + long_name, "too long");
  Write("src/ok.txt", "fine");
  WindowRig rig({{'E', VirtualMedium::DvdPlusR}});
  TForm1& form = *rig.form;
  form.btnNewClick();
  rig.AddFromExplorer(QPath("src"));
  QString shown;
  rig.dialogs.OnMessage = [&](const MessageRequest& request) { shown = request.text; };
  rig.dialogs.AnswerMessage(mrNo);
  rig.PressBurn();
  EXPECT_TRUE(shown.contains(QString::fromStdString(long_name))) << shown.toStdString();
  EXPECT_FALSE(rig.burn_view.Has("Start burning", clLogBlue));
  EXPECT_EQ(rig.recorders.at('E')->Summary().sessions, 0u);
  EXPECT_TRUE(form.isEnabled());
}

// When none of what the user chose can go on the disc there is nothing to
// burn: the program says so and asks nothing. With Import Session on, a
// session written anyway would be a relabelled copy of the last one.
TEST_F(MainWindow, WhenNothingChosenCanGoOnTheDiscNothingIsBurned) {
  Write("old/kept.txt", "from the first session");
  Write("src/" + std::string(120, 'n') + ".txt", "too long");
  std::string out;
  ASSERT_EQ(isotest::Shell("xorriso -as mkisofs -quiet -J -o " + isotest::Q(Path("old.iso")) + " " +
                               isotest::Q(Path("old")),
                           &out),
            0)
      << out;
  WindowRig rig({{'E', VirtualMedium::DvdPlusR}});
  rig.recorders.at('E')->ImportIso(Path("old.iso"), VirtualMedium::DvdPlusR, false);
  rig.options.ImportSessionNo = -1;
  TForm1& form = *rig.form;
  form.btnNewClick();
  rig.AddFromExplorer(QPath("src"));
  std::vector<MessageRequest> shown;
  rig.dialogs.OnMessage = [&](const MessageRequest& request) { shown.push_back(request); };
  // Were the user asked whether to burn without them, the answer is yes.
  rig.dialogs.AnswerMessage(mrYes);
  rig.PressBurn();
  if (rig.burn_view.Has("Start burning", clLogBlue)) {
    rig.WaitForBurnEnd();
    ADD_FAILURE() << "a session was burned: " << rig.burn_view.All().toStdString();
  }
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_TRUE(shown[0].text.contains(QString::fromStdString(std::string(120, 'n')))) << shown[0].text.toStdString();
  EXPECT_TRUE(shown[0].text.contains("Nothing is left to burn")) << shown[0].text.toStdString();
  EXPECT_EQ(shown[0].buttons, std::vector<TModalResult>{mrOk});
  EXPECT_EQ(rig.recorders.at('E')->Summary().sessions, 1u);
  EXPECT_TRUE(form.isEnabled());
}

// A link to a parent folder must not bring a second copy of the tree; what
// cannot go on the disc (a dangling link, a link to itself, a FIFO, a socket, a link cycle) is
// named in the question before the burn, a FIFO dropped on its own too; the
// size the editor shows is what the disc gets.
TEST_F(MainWindow, LinksAndSpecialFilesAreNamedAndNoCycleIsFollowed) {
  Write("src/a.txt", "aaa");
  Write("src/sub/b.txt", "bbbbb");
  Write("other/c.txt", "ccccccc");
  fs::create_directory_symlink("..", Path("src/sub/up"));
  fs::create_directory_symlink(dir_, Path("src/sub/top"));
  fs::create_directory_symlink(Path("other"), Path("src/outside"));
  fs::create_symlink("nowhere", Path("src/dangling"));
  fs::create_symlink("self", Path("src/self"));
  ASSERT_EQ(::mkfifo(Path("src/fifo").c_str(), 0600), 0);
  ASSERT_EQ(::mkfifo(Path("pipe").c_str(), 0600), 0);
  const isotest::BoundSocket socket_file(Path("src/socket"));
  // A folder that holds only what is left out.
  fs::create_directories(Path("src/emptied"));
  ASSERT_EQ(::mkfifo(Path("src/emptied/fifo").c_str(), 0600), 0);

  WindowRig rig({{'E', VirtualMedium::DvdPlusR}});
  TForm1& form = *rig.form;
  form.btnNewClick();
  rig.AddFromExplorer(QString::fromStdString(dir_), {"src"});
  QMimeData dropped;
  dropped.setUrls({QUrl::fromLocalFile(QPath("pipe"))});
  rig.Drop(dropped);
  EXPECT_EQ(form.clbox->Items()->Count(), 2);
  EXPECT_EQ(form.CompilationSize(), 3 + 5 + 7) << "the size counts what the disc gets";

  QString shown;
  rig.dialogs.OnMessage = [&](const MessageRequest& request) { shown = request.text; };
  rig.dialogs.AnswerMessage(mrYes);
  rig.PressBurn();
  ASSERT_TRUE(rig.WaitForBurnEnd()) << rig.burn_view.All().toStdString();
  EXPECT_TRUE(rig.burn_view.last_success) << rig.burn_view.All().toStdString();
  for (const std::string& named :
       {Path("src/dangling") + ": DANGLING LINK", Path("src/self") + ": LINK LOOP (IT LEADS BACK TO ITSELF",
        Path("src/fifo") + ": NOT A REGULAR FILE (A FIFO)",
        Path("src/socket") + ": NOT A REGULAR FILE (A SOCKET)",
        Path("pipe") + ": NOT A REGULAR FILE (A FIFO)", Path("src/sub/up") + ": LINK CYCLE",
        Path("src/sub/top") + ": LINK CYCLE", Path("src/emptied/fifo") + ": NOT A REGULAR FILE (A FIFO)",
        Path("src/emptied") + ": FOLDER LEFT OUT WITH ALL IT HOLDS"})
    EXPECT_TRUE(shown.contains(QString::fromStdString(named))) << named << "\nin\n" << shown.toStdString();
  const std::map<std::string, std::string> expected = {
      {"src/", ""},         {"src/a.txt", Digest("aaa")},
      {"src/outside/", ""}, {"src/outside/c.txt", Digest("ccccccc")},
      {"src/sub/", ""},     {"src/sub/b.txt", Digest("bbbbb")}};
  EXPECT_EQ(DiscTree(rig, 'E', "disc"), expected);
}

// A name the disc holds otherwise is logged with its disc name before the
// burn; two names that would meet on the disc are never written over one
// another: the second is named in the question.
TEST_F(MainWindow, NamesTheDiscHoldsOtherwiseAreSaidBeforeTheBurn) {
  Write("src/back\\slash.txt", "b");
  Write("src/co:lon.txt", "c");
  Write("src/same_name.txt", "u");
  Write("src/same:name.txt", "s");
  Write("odd\\dir/in.txt", "i");

  WindowRig rig({{'E', VirtualMedium::DvdPlusRw}});
  TForm1& form = *rig.form;
  form.btnNewClick();
  rig.AddFromExplorer(QString::fromStdString(dir_), {"src", "odd\\dir"});
  QString shown;
  rig.dialogs.OnMessage = [&](const MessageRequest& request) { shown = request.text; };
  rig.dialogs.AnswerMessage(mrYes);
  rig.PressBurn();
  ASSERT_TRUE(rig.WaitForBurnEnd()) << rig.burn_view.All().toStdString();
  EXPECT_TRUE(rig.burn_view.last_success) << rig.burn_view.All().toStdString();
  for (const std::string& line : {Path("src/back\\slash.txt") + ": on the disc as back_slash.txt",
                                  Path("src/co:lon.txt") + ": on the disc as co_lon.txt",
                                  Path("odd\\dir") + ": on the disc as odd_dir"})
    EXPECT_TRUE(rig.burn_view.Has(QString::fromStdString(line), clLogBlue)) << line << "\nin\n"
                                                                           << rig.burn_view.All().toStdString();
  const bool colon_out = shown.contains(QString::fromStdString(Path("src/same:name.txt") + ": ITS NAME ON THE DISC"));
  const bool underscore_out =
      shown.contains(QString::fromStdString(Path("src/same_name.txt") + ": ITS NAME ON THE DISC"));
  EXPECT_NE(colon_out, underscore_out) << shown.toStdString();
  const std::map<std::string, std::string> expected = {
      {"src/", ""},
      {"src/back_slash.txt", Digest("b")},
      {"src/co_lon.txt", Digest("c")},
      {"src/same_name.txt", Digest(colon_out ? "u" : "s")},
      {"odd_dir/", ""},
      {"odd_dir/in.txt", Digest("i")}};
  EXPECT_EQ(DiscTree(rig, 'E', "disc"), expected);
}

TEST_F(MainWindow, WriteErrorEndsTheBurnWithTheDriveTextAndTheWindowStaysUsable) {
  Write("src/big.bin", isotest::Pattern(4 * 1048576, 7));
  WindowRig rig({{'E', VirtualMedium::DvdPlusR}});
  TForm1& form = *rig.form;
  form.btnNewClick();
  rig.AddFromExplorer(QPath("src"));
  VirtualFault fault;
  fault.kind = VirtualFault::Kind::WriteError;
  fault.opcode = 0x2A;
  fault.lba = 600;
  rig.recorders.at('E')->AddFault(fault);
  rig.PressBurn();
  ASSERT_TRUE(rig.WaitForBurnEnd()) << rig.burn_view.All().toStdString();
  EXPECT_FALSE(rig.burn_view.last_success);
  EXPECT_TRUE(rig.burn_view.Has("Process done with error", clLogRed));
  EXPECT_TRUE(rig.burn_view.Has("WRITER ERROR [", clLogRed)) << rig.burn_view.All().toStdString();
  EXPECT_TRUE(form.isEnabled());
  EXPECT_FALSE(form.Timer1->Enabled());
  // The recorder's tables are empty again; the editor keeps the compilation.
  EXPECT_EQ(form.qcdb().GetFileCount(), 0);
  EXPECT_FALSE(form.Editor().Empty());
}

// The log says what became of the disc: an aborted or failed burn neither
// closed it nor left it open for more, a test write wrote nothing, and only
// a burn that ended well says whether the disc was closed. A close the
// drive refuses is a failed burn, said with what the disc holds.
TEST_F(MainWindow, TheLogSaysWhatBecameOfTheDisc) {
  Write("src/big.bin", isotest::Pattern(4 * 1048576, 7));
  struct Case {
    const char* what;
    bool test_write, abort, close;
    const char* said;  // the line about the disc, or nothing
    unsigned sessions;
    VirtualMedium medium = VirtualMedium::CdR;
    bool refuse_close = false;  // the drive will not close the session
  } const cases[] = {
      {"aborted", false, true, false, nullptr, 0},  // sessions not looked at
      {"test write", true, false, false, "Test Write -> Nothing was written", 0},
      {"left open", false, false, false, "Disc not Closed -> ", 1},
      {"closed", false, false, true, "Disc Closed -> ", 1},
      {"DVD-R closed", false, false, true, "Disc Closed -> ", 1, VirtualMedium::DvdR},
      {"DVD+R closed", false, false, true, "Disc Closed -> ", 1, VirtualMedium::DvdPlusR},
      {"DVD-R the drive refuses the close", false, false, true, nullptr, 1, VirtualMedium::DvdR, true},
  };
  // A drive that cannot test write would burn for real: nothing starts.
  {
    WindowRig rig({{'E', VirtualMedium::CdR}});
    rig.form->btnNewClick();
    rig.AddFromExplorer(QPath("src"));
    TQCDBurner& r = rig.form->qcdb();
    r.SetTestWrite(true);
    r.Capabilities &= ~std::uint32_t{capWriteTest};
    rig.PressBurn();
    EXPECT_TRUE(
        rig.burn_view.Has("Test Write -> This drive cannot test write, so nothing was burned", clLogRed))
        << rig.burn_view.All().toStdString();
    EXPECT_FALSE(rig.burn_view.All().contains("Start burning")) << rig.burn_view.All().toStdString();
    QTest::qWait(100);
    EXPECT_EQ(rig.recorders.at('E')->Summary().sessions, 0u);
    EXPECT_TRUE(rig.form->isEnabled());
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WindowRig rig({{'E', c.medium}});
    TForm1& form = *rig.form;
    form.btnNewClick();
    rig.AddFromExplorer(QPath("src"));
    TQCDBurner& r = form.qcdb();
    if (c.refuse_close) {
      VirtualFault refuse;
      refuse.kind = VirtualFault::Kind::Sense;
      refuse.opcode = 0x5B;
      refuse.key = 0x05;
      refuse.asc = 0x2C;
      refuse.count = -1;
      rig.recorders.at('E')->AddFault(refuse);
    }
    r.SetTestWrite(c.test_write);
    r.SetFinalizeDisc(c.close);
    rig.hooks.at('E')->before = [&](const ScsiCommand& command) {
      if (c.abort && command.cdb[0] == 0x2A) r.Abort();
    };
    rig.PressBurn();
    ASSERT_TRUE(rig.WaitForBurnEnd()) << rig.burn_view.All().toStdString();
    rig.hooks.at('E')->before = nullptr;
    EXPECT_EQ(rig.burn_view.last_success, !c.abort && !c.refuse_close) << rig.burn_view.All().toStdString();
    const QString all = rig.burn_view.All();
    for (const char* line : {"Test Write -> Nothing was written", "Disc not Closed -> ", "Disc Closed -> "})
      EXPECT_EQ(all.contains(line), c.said && std::string(c.said) == line) << line << "\n"
                                                                           << all.toStdString();
    EXPECT_EQ(all.contains("Test Write -> The drive goes through the burn without writing"), c.test_write)
        << all.toStdString();
    // An aborted burn finalizes no track.
    EXPECT_EQ(all.contains("Finalizing track"), !c.abort) << all.toStdString();
    // Close Disc was asked and the drive refused the close: said, not hidden.
    EXPECT_EQ(all.contains("The drive failed to close it, its session left open"), c.refuse_close)
        << all.toStdString();
    if (c.close && !c.abort && !c.test_write) {
      EXPECT_EQ(rig.recorders.at('E')->Summary().status, c.refuse_close ? "appendable" : "complete");
    }
    // What an aborted burn leaves on a write-once disc is the recorder's
    // matter; a test write leaves it blank.
    if (!c.abort) {
      EXPECT_EQ(rig.recorders.at('E')->Summary().sessions, c.sessions);
    }
  }
}

TEST_F(MainWindow, QuickEraseOfACdRwThenABurn) {
  Write("src/one.txt", "first burn");
  Write("src2/two.txt", "after the erase");
  WindowRig rig({{'E', VirtualMedium::CdRw}});
  TForm1& form = *rig.form;
  form.btnNewClick();
  rig.AddFromExplorer(QPath("src"));
  rig.PressBurn();
  ASSERT_TRUE(rig.WaitForBurnEnd());
  ASSERT_TRUE(rig.burn_view.last_success) << rig.burn_view.All().toStdString();
  rig.recorders.at('E')->CloseTray();

  rig.dialogs.AnswerMessage(mrYes);  // "All Data on the CD will be lost"
  rig.dialogs.AnswerMessage(mrOk);   // "Erase process done."
  form.QuickErase(form.cbDrives->Text(), "Max");
  ASSERT_TRUE(QTest::qWaitFor([&] { return rig.erase_view.done > 0; }, 60000))
      << rig.erase_view.declined << " " << form.qcdb().Erasing() << " " << form.qcdb().LastError();
  EXPECT_FALSE(rig.erase_view.with_error);
  EXPECT_EQ(rig.recorders.at('E')->Summary().sessions, 0u);
  // The erase ejected the disc; the Eject button brings it back in.
  ASSERT_TRUE(rig.recorders.at('E')->Summary().tray_open);
  rig.Click(form.bEject);
  ASSERT_FALSE(rig.recorders.at('E')->Summary().tray_open);

  rig.dialogs.AnswerMessage(mrNo);  // the changed compilation is not saved
  form.btnNewClick();
  rig.AddFromExplorer(QPath("src2"));
  rig.PressBurn();
  ASSERT_TRUE(rig.WaitForBurnEnd());
  EXPECT_TRUE(rig.burn_view.last_success) << rig.burn_view.All().toStdString();
  EXPECT_EQ(DiscTree(rig, 'E', "cd"),
            (std::map<std::string, std::string>{{"two.txt", Digest("after the erase")}}));
}

TEST_F(MainWindow, TheBurnGoesToTheDriveTheComboShows) {
  Write("src/x.txt", "x");
  WindowRig rig({{'E', VirtualMedium::DvdPlusR}, {'F', VirtualMedium::DvdPlusR}});
  TForm1& form = *rig.form;
  ASSERT_EQ(form.cbDrives->Items()->Count(), 2);
  const QString first = form.cbDrives->Items()->Strings(0);
  const QString second = form.cbDrives->Items()->Strings(1);
  // A drive named by text (as the scheduler picks one) becomes the item
  // shown and the recorder's drive.
  form.cbDrives->SetText(second);
  form.cbDrivesChange(form.cbDrives);
  EXPECT_EQ(form.cbDrives->ItemIndex(), 1);
  EXPECT_EQ(QString::fromStdString(form.qcdb().SelectedDeviceId), second);
  form.cbDrives->SetItemIndex(0);
  EXPECT_EQ(QString::fromStdString(form.qcdb().SelectedDeviceId), first);
  EXPECT_EQ(form.cbDrives->Text(), first);
  form.cbDrives->SetItemIndex(1);
  form.btnNewClick();
  rig.AddFromExplorer(QPath("src"));
  rig.PressBurn();
  ASSERT_TRUE(rig.WaitForBurnEnd());
  EXPECT_TRUE(rig.burn_view.last_success) << rig.burn_view.All().toStdString();
  EXPECT_EQ(rig.recorders.at('E')->Summary().sessions, 0u);
  EXPECT_EQ(rig.recorders.at('F')->Summary().sessions, 1u);
  EXPECT_TRUE(rig.burn_view.Has("F: ", clLogBlue));
}

// The log tells the burn's steps in the order they happen, however short
// the burn: it starts before its track is finalized.
TEST_F(MainWindow, TheLogSaysTheBurnStartedBeforeItsTrackIsFinalized) {
  Write("src/x.txt", "x");
  WindowRig rig({{'E', VirtualMedium::DvdPlusR}});
  TForm1& form = *rig.form;
  form.btnNewClick();
  rig.AddFromExplorer(QPath("src"));
  rig.PressBurn();
  ASSERT_TRUE(rig.WaitForBurnEnd());
  ASSERT_TRUE(rig.burn_view.last_success) << rig.burn_view.All().toStdString();
  const QString log = rig.burn_view.All();
  const qsizetype started = log.indexOf("Start burning.");
  const qsizetype finalizing = log.indexOf("Finalizing track");
  ASSERT_GE(started, 0) << log.toStdString();
  ASSERT_GE(finalizing, 0) << log.toStdString();
  EXPECT_LT(started, finalizing) << log.toStdString();
  EXPECT_EQ(log.count("Start burning."), 1) << log.toStdString();
}

TEST_F(MainWindow, BurnRefusesAnEmptyCompilation) {
  WindowRig rig({{'E', VirtualMedium::DvdPlusR}});
  rig.form->btnNewClick();
  rig.dialogs.AnswerMessage(mrOk);
  rig.PressBurn();
  ASSERT_EQ(rig.dialogs.Calls().size(), 1u);
  EXPECT_EQ(rig.dialogs.Calls()[0].message.text, "Please add files or folders to the Burning List.");
  EXPECT_TRUE(rig.burn_view.log.empty());
}

TEST_F(MainWindow, TheDeleteKeyInTheEntryListRemovesTheSelectedEntries) {
  Write("a.txt", "a");
  Write("b.txt", "bb");
  WindowRig rig({{'E', VirtualMedium::DvdPlusRw}});
  TForm1& form = *rig.form;
  struct Case {
    Qt::Key key;
    int left;
  } const cases[] = {{Qt::Key_Period, 2}, {Qt::Key_Backspace, 2}, {Qt::Key_Delete, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    form.Modified = false;  // no question at New
    form.btnNewClick();
    rig.AddFromExplorer(QString::fromStdString(dir_), {"a.txt", "b.txt"});
    form.Modified = false;
    form.clbox->Items()->Item(0)->SetSelected(true);
    QWidget* keys = form.clbox->focusProxy() ? form.clbox->focusProxy() : form.clbox;
    QTest::keyClick(keys, c.key);
    EXPECT_EQ(form.clbox->Items()->Count(), c.left);
    EXPECT_EQ(form.Modified, c.left == 1);
    EXPECT_EQ(form.CompilationSize(), c.left == 1 ? 2 : 3);
  }
}

TEST_F(MainWindow, TheWindowPaintsOnAndSaysWhatItAddsWhileALargeFolderIsMeasured) {
  Write("big/a.txt", "a");
  WindowRig rig({{'E', VirtualMedium::DvdPlusR}});
  TForm1& form = *rig.form;
  form.btnNewClick();
  // The folder takes long to measure: it is done only once the window has
  // run its timers three times, which it can only do when it keeps serving
  // its events meanwhile (the wait gives up after ten seconds, so a window
  // that blocks fails the test instead of hanging it). The status line names
  // the folder meanwhile.
  std::atomic<int> ticks = 0;
  const auto measure = form.MeasureSource;
  form.MeasureSource = [measure, &ticks](const QString& path, bool folder, TFolderCount& count) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (folder && ticks < 3 && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return measure(path, folder, count);
  };
  QString shown;
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, [&] {
    if (shown.isEmpty()) shown = form.StatusBar1->Panels()->Items(1)->Text();
    ++ticks;
  });
  timer.start(20);
  rig.AddFromExplorer(QPath(""), {"big"});
  timer.stop();
  EXPECT_GE(ticks, 3);
  EXPECT_EQ(shown, "Adding " + QDir::toNativeSeparators(QPath("big")) + " ...");
  EXPECT_EQ(form.StatusBar1->Panels()->Items(1)->Text(), "");
  ASSERT_EQ(form.clbox->Items()->Count(), 1);
  EXPECT_EQ(form.CompilationSize(), 1);
}

// A folder whose count goes on (a whole file system) puts up a box with
// Abort. Abort, or the program's end, stops the adding at once and nothing
// of the drop is added, the files dropped with the folder neither; the
// window takes the next drop as ever. The end says so in one line. Neither
// waits for a count held up where it cannot hear the stop (a file system
// slow to answer).
TEST_F(MainWindow, AnAddingThatGoesOnIsStoppedByAbortOrTheEndAndAddsNothing) {
  Write("small.txt", "abc");
  Write("big/a.txt", "a");
  Write("big/b.txt", "bb");
  const AddingStop cases[] = {
      {"Abort", PressAbortIn, false},
      {"the box's close", [](QWidget* box) { box->close(); }, false},
      {"Escape", [](QWidget* box) { QTest::keyClick(box, Qt::Key_Escape); }, false},
      {"SIGTERM", AskTheEndBySignal, true},
  };
  for (const AddingStop& c : cases) {
    SCOPED_TRACE(c.name);
    ForgetProgramEndForTests();
    WindowRig rig({{'E', VirtualMedium::DvdPlusR}});
    TForm1& form = *rig.form;
    form.btnNewClick();
    // The count runs until the test lets it go, once the drop has returned
    // (or ten seconds have gone, when a window that waited for it has
    // failed the test already).
    std::atomic<bool> counting = false, let_go = false, let_go_heard = false, count_ended = false;
    const auto measure = form.MeasureSource;
    form.MeasureSource = [&, measure](const QString& path, bool folder,
                                      TFolderCount& count) -> std::optional<std::int64_t> {
      if (!folder) return measure(path, folder, count);
      counting = true;
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      while (!let_go && std::chrono::steady_clock::now() < deadline) {
        count.Files += 1;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
      let_go_heard = let_go.load();
      count_ended = true;
      return count.Stop ? std::nullopt : std::optional<std::int64_t>(1);
    };
    const AddingBoxWatch watch(c.stop);
    QMimeData dropped;
    dropped.setUrls({QUrl::fromLocalFile(QPath("small.txt")), QUrl::fromLocalFile(QPath("big"))});
    // The program's own lines (the offscreen platform has its say too).
    const QStringList lines = StderrOf([&] { rig.Drop(dropped); })
                                  .split('\n', Qt::SkipEmptyParts)
                                  .filter(QRegularExpression("^burner:"));
    let_go = true;
    while (counting && !count_ended) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_TRUE(let_go_heard) << "the drop waited for a count that could not stop";
    ASSERT_TRUE(counting);
    ASSERT_TRUE(watch.seen) << "no box came up while the folder was counted";
    EXPECT_TRUE(watch.box.isNull()) << "the box stayed";
    EXPECT_EQ(form.clbox->Items()->Count(), 0);
    EXPECT_EQ(form.CompilationSize(), 0);
    EXPECT_FALSE(form.Modified);
    if (c.ending) {
      EXPECT_TRUE(Application().Terminated());
      EXPECT_EQ(lines, QStringList{"burner: the program is ending: the adding of \"" + QPath("big") +
                                   "\" to the compilation was stopped, and nothing of it was added"});
      continue;
    }
    EXPECT_EQ(lines, QStringList{});
    EXPECT_EQ(form.StatusBar1->Panels()->Items(1)->Text(),
              "Nothing was added: the adding of \"" + QPath("big") + "\" was stopped.");
    form.MeasureSource = measure;
    rig.Drop(dropped);
    EXPECT_EQ(form.clbox->Items()->Count(), 2);
    EXPECT_EQ(form.CompilationSize(), 3 + 1 + 2);
  }
  ForgetProgramEndForTests();
}

// A folder added to a backup task's list is counted as one added to the
// compilation, and its box, the status line and the end speak of the
// task's list: stopped, nothing of it goes on that list.
TEST_F(MainWindow, AFolderCountedForATasksListIsToldAsTheTasksList) {
  Write("big/a.txt", "a");
  const AddingStop cases[] = {
      {"Abort", PressAbortIn, false},
      {"SIGTERM", AskTheEndBySignal, true},
  };
  const QString big = "\"" + QDir::toNativeSeparators(QPath("big")) + "\"";
  for (const AddingStop& c : cases) {
    SCOPED_TRACE(c.name);
    ForgetProgramEndForTests();
    WindowRig rig({{'E', VirtualMedium::DvdPlusR}});
    TForm1& form = *rig.form;
    CountFoldersUntilStopped(form);
    std::unique_ptr<TAddScheduleForm> editor(Create<TAddScheduleForm>(nullptr));
    QString status_meanwhile;
    const AddingBoxWatch watch([&](QWidget* box) {
      status_meanwhile = form.StatusBar1->Panels()->Items(1)->Text();
      c.stop(box);
    });
    const QStringList lines = StderrOf([&] { editor->AddFolderEntry(QPath("big")); })
                                  .split('\n', Qt::SkipEmptyParts)
                                  .filter(QRegularExpression("^burner:"));
    ASSERT_TRUE(watch.seen) << "no box came up while the folder was counted";
    EXPECT_TRUE(watch.said.startsWith("Adding " + big + " to the task's list: counting the files it holds."))
        << watch.said.toStdString();
    EXPECT_EQ(status_meanwhile,
              "Adding " + QDir::toNativeSeparators(QPath("big")) + " to the task's list ...");
    EXPECT_EQ(editor->ltvFile->Items()->Count(), 0);
    if (c.ending) {
      EXPECT_EQ(lines, QStringList{"burner: the program is ending: the adding of " + big +
                                   " to the task's list was stopped, and nothing of it was added"});
      continue;
    }
    EXPECT_EQ(lines, QStringList{});
    EXPECT_EQ(form.StatusBar1->Panels()->Items(1)->Text(),
              "Nothing was added to the task's list: the adding of " + big + " was stopped.");
  }
  ForgetProgramEndForTests();
}

// Open builds the trees of a large task file while the windows are
// served, with the box: Abort or the end puts back the compilation that
// stood before, as it was, and nothing of the file stays; the end says so
// in one line.
TEST_F(MainWindow, TheLoadingOfALargeTaskFileIsStoppedByAbortOrTheEndAndLoadsNothing) {
  Write("a.txt", "a");
  // Nearly as many entries as a task file may hold.
  const TTaskNode big = ParseTaskText(apptest::ManyEntriesTaskText(599));
  const AddingStop cases[] = {
      {"Abort", PressAbortIn, false},
      {"SIGTERM", AskTheEndBySignal, true},
  };
  for (const AddingStop& c : cases) {
    SCOPED_TRACE(c.name);
    ForgetProgramEndForTests();
    WindowRig rig({{'E', VirtualMedium::DvdPlusR}});
    TForm1& form = *rig.form;
    form.btnNewClick();
    rig.AddFromExplorer(QString::fromStdString(dir_), {"a.txt"});
    ASSERT_TRUE(form.Modified);
    // The box at once: a machine fast at building trees shows it too.
    form.AddingBoxAfterMs = 0;
    const std::string before = SerializeTaskNode(form.Editor().Save());
    const AddingBoxWatch watch(c.stop);
    bool loaded = true;
    const QStringList lines = StderrOf([&] { loaded = form.LoadTaskServed(big, QPath("big.tsk")); })
                                  .split('\n', Qt::SkipEmptyParts)
                                  .filter(QRegularExpression("^burner:"));
    ASSERT_TRUE(watch.seen) << "no box came up while the trees were built";
    EXPECT_TRUE(watch.said.startsWith("Loading the task file \"" + QDir::toNativeSeparators(QPath("big.tsk")) + "\""))
        << watch.said.toStdString();
    EXPECT_TRUE(watch.box.isNull()) << "the box stayed";
    EXPECT_FALSE(loaded);
    EXPECT_EQ(SerializeTaskNode(form.Editor().Save()), before);
    EXPECT_EQ(form.clbox->Items()->Count(), 1);
    EXPECT_TRUE(form.Modified);
    EXPECT_EQ(lines, c.ending ? QStringList{"burner: the program is ending: the loading of the task file \"" +
                                            QPath("big.tsk") + "\" was stopped, and nothing of it was loaded"}
                              : QStringList{});
    form.Modified = false;
  }
  ForgetProgramEndForTests();
}

// A folder that grew since it was listed is logged at the size the burn's
// walk took, which is what the disc holds: a file that came into it while
// the walk went on, after the walk had read its folder, is in neither.
TEST_F(MainWindow, AFolderThatGrewIsLoggedAtTheSizeTheDiscHolds) {
  Write("big/a.txt", "a");
  Write("big/sub/c.txt", "c");
  WindowRig rig({{'E', VirtualMedium::DvdPlusRw}});
  TForm1& form = *rig.form;
  form.btnNewClick();
  rig.AddFromExplorer(QPath(""), {"big"});
  ASSERT_EQ(form.CompilationSize(), 2);
  Write("big/b.txt", "bb");
  form.AddingBoxAfterMs = 0;
  const AddingBoxWatch watch([this](QWidget*) { Write("big/late.txt", std::string(10, 'l')); }, 0);
  rig.PressBurn();
  ASSERT_TRUE(rig.WaitForBurnEnd()) << rig.burn_view.All().toStdString();
  ASSERT_TRUE(watch.seen);
  EXPECT_TRUE(rig.burn_view.Has(QString::fromStdString("FOLDER \"" + Path("big") +
                                                       "\" CHANGED SIZE SINCE IT WAS ADDED (2 -> 4 BYTES): it is "
                                                       "burned as it is now."),
                                clLogBlue))
      << rig.burn_view.All().toStdString();
  const std::map<std::string, std::string> expected = {{"big/", ""},
                                                       {"big/a.txt", Digest("a")},
                                                       {"big/b.txt", Digest("bb")},
                                                       {"big/sub/", ""},
                                                       {"big/sub/c.txt", Digest("c")}};
  EXPECT_EQ(DiscTree(rig, 'E', "disc"), expected);
}

// When a burn starts, the folders on the list are walked once more to put
// their files on the disc. A folder of very many files takes a while: the
// same box with Abort comes up, and Abort or the program's end stops the
// burn there, before anything is written.
TEST_F(MainWindow, TheBurnsWalkOfTheListsFoldersIsStoppedByAbortOrTheEndBeforeWriting) {
  Write("big/a.txt", "a");
  Write("big/b.txt", "bb");
  Write("big/sub/c.txt", "c");
  struct Case {
    const char* name;
    std::function<void(QWidget* box)> stop;
  } const cases[] = {
      {"Abort", PressAbortIn},
      {"SIGTERM", AskTheEndBySignal},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ForgetProgramEndForTests();
    WindowRig rig({{'E', VirtualMedium::DvdPlusR}});
    TForm1& form = *rig.form;
    form.btnNewClick();
    rig.AddFromExplorer(QPath(""), {"big"});
    ASSERT_EQ(form.clbox->Items()->Count(), 1);
    // The walk of a folder this small is over at once: its box is asked to
    // come up at the first name, and is stopped as soon as it stands.
    form.AddingBoxAfterMs = 0;
    const AddingBoxWatch watch(c.stop, 0);
    bool stopped = false;
    const QString err = StderrOf([&] {
      rig.PressBurn();
      stopped = rig.WaitForLog("The adding of the folders on the list was stopped.", 20);
    });
    ASSERT_TRUE(stopped) << rig.burn_view.All().toStdString();
    const QString said = watch.said;
    EXPECT_TRUE(said.startsWith("Taking in the files of the folders on the list: ")) << said.toStdString();
    // The end's line names the burn it stopped.
    EXPECT_EQ(err.contains("burner: the program is ending: the data burn was stopped while it took in the files "
                           "and folders on the list, before it began to write: nothing was written to the disc"),
              std::string(c.name) == "SIGTERM")
        << err.toStdString();
    EXPECT_FALSE(rig.burn_view.All().contains("Start burning.")) << rig.burn_view.All().toStdString();
    EXPECT_EQ(form.clbox->Items()->Count(), 1) << "the list stays as it was";
  }
  ForgetProgramEndForTests();
}

// The walk's box goes when the walk is done: the question about what the
// disc cannot hold comes alone, over the burn window, not over a box that
// still says files are being taken in.
TEST_F(MainWindow, TheBurnsWalkBoxIsGoneBeforeTheQuestionAboutWhatTheDiscCannotHold) {
  Write("big/a.txt", "a");
  Write("big/" + std::string(120, 'n') + ".txt", "too long");
  WindowRig rig({{'E', VirtualMedium::DvdPlusR}});
  TForm1& form = *rig.form;
  form.btnNewClick();
  rig.AddFromExplorer(QPath(""), {"big"});
  form.AddingBoxAfterMs = 0;
  const AddingBoxWatch watch([](QWidget*) {}, 0);
  QStringList boxes_under_the_question;
  rig.dialogs.OnMessage = [&](const MessageRequest&) {
    for (QWidget* window : QApplication::topLevelWidgets())
      if (window->objectName() == "AddingBox" && window->isVisible())
        boxes_under_the_question.push_back(window->findChild<QLabel*>("AddingBoxText")->text());
  };
  rig.dialogs.AnswerMessage(mrYes);
  rig.PressBurn();
  rig.WaitForBurnEnd();
  ASSERT_TRUE(watch.seen) << "the walk put up no box";
  EXPECT_TRUE(watch.said.startsWith("Taking in the files of the folders on the list: "))
      << watch.said.toStdString();
  EXPECT_TRUE(boxes_under_the_question.isEmpty()) << boxes_under_the_question.join('|').toStdString();
  EXPECT_EQ(rig.recorders.at('E')->Summary().sessions, 1u);
}

TEST_F(MainWindow, HelpItemsOpenTheHelpFileByItsFullPathAndTheMakersAddresses) {
  WindowRig rig({{'E', VirtualMedium::DvdPlusR}});
  TForm1& form = *rig.form;
  const TAppStrings& s = AppStrings();
  ASSERT_TRUE(QFileInfo(s.HelpFile()).isAbsolute()) << s.HelpFile().toStdString();
  struct Case {
    const char* item;
    QString target;
  } const cases[] = {
      {"&Help/Co&ntent", s.HelpFile()},
      {"&Help/Con&tact Us/Te&chnical Support", "mailto:" + s.ContactMail},
      {"&Help/Con&tact Us/Sa&le Support", "mailto:" + s.SalesMail},
      {"&Help/Con&tact Us/&Report Bug", "mailto:" + s.BugReportMail},
      {"&Help/O&ur Homepage", s.ProductURL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    TSeSkinItem* item = form.MenuItem(c.item);
    ASSERT_NE(item, nullptr);
    const std::size_t before = rig.shell.Calls().size();
    item->Click();  // runs once the menus have closed
    ASSERT_TRUE(QTest::qWaitFor([&] { return rig.shell.Calls().size() > before; }, 5000));
    EXPECT_EQ(rig.shell.Calls().back().target, c.target);
  }
  // The tool button and F1 open the same file.
  rig.Click(form.btnHelp);
  EXPECT_EQ(rig.shell.Calls().back().target, s.HelpFile());
  const std::size_t before = rig.shell.Calls().size();
  // F1 goes where a key goes: to the focused control of the window.
  QWidget* focused = QApplication::focusWidget();
  QTest::keyClick(focused && focused->window() == &form ? focused : &form, Qt::Key_F1);
  ASSERT_TRUE(QTest::qWaitFor([&] { return rig.shell.Calls().size() > before; }, 5000));
  EXPECT_EQ(rig.shell.Calls().back().target, s.HelpFile());
}

TEST_F(MainWindow, AboutAndTheVersionCheckRunFromTheMenu) {
  WindowRig rig({{'E', VirtualMedium::DvdPlusR}});
  TForm1& form = *rig.form;
  FakeHttpClient http;  // knows no address: the check fails
  ScopedService<HttpClient> scoped_http(http);
  rig.dialogs.AnswerMessage(mrOk);
  form.MenuItem("Too&ls/&Check the latest version")->Click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !rig.dialogs.Calls().empty(); }, 5000));
  EXPECT_EQ(rig.dialogs.Calls().back().message.text, kMenuCheckFailure);
  ASSERT_EQ(http.requested.size(), 1u);
  EXPECT_TRUE(http.requested[0].endsWith("/update.txt")) << http.requested[0].toStdString();

  const auto about_shown = [] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (dynamic_cast<TAboutForm*>(w) && w->isVisible()) return static_cast<TAboutForm*>(w);
    return static_cast<TAboutForm*>(nullptr);
  };
  for (const auto& open : std::vector<std::function<void()>>{[&] { form.MenuItem("&Help/&About")->Click(); },
                                                             [&] { rig.Click(form.btnAbout); }}) {
    open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return about_shown() != nullptr; }, 5000));
    about_shown()->Close();
    EXPECT_EQ(about_shown(), nullptr);
  }
}

TEST_F(MainWindow, EveryPartOfTheWindowWearsTheSkinAndDropsIt) {
  Write("a.txt", "a");
  WindowRig rig({{'E', VirtualMedium::DvdPlusR}});
  TForm1& form = *rig.form;
  EXPECT_EQ(form.SeSkinForm1->SkinEngine(), form.SeSkinEngine1);
  EXPECT_EQ(form.SeSkinForm1->SkinObject(), "Form");
  EXPECT_EQ(form.SeSkinForm1->BorderIcons(), kbiClose | kbiSystemMenu | kbiMinimize | kbiMaximize);
  EXPECT_EQ(form.SeSkinForm1->Caption(), form.Caption());
  const std::vector<std::pair<const char*, std::function<bool()>>> parts = {
      {"frame", [&] { return form.SeSkinForm1->UseSkin(); }},
      {"menu bar", [&] { return form.SeSkinMenuBar1->UseSkin(); }},
      {"menu items", [&] { return form.MenuItem("&Task/&New")->UseSkin(); }},
      {"popup items",
       [&] { return dynamic_cast<TSeSkinItem*>(form.PopupMenu2->Items()->Items(0))->UseSkin(); }},
      {"hint", [&] { return form.SeSkinHint1->UseSkin(); }},
      {"tool bar", [&] { return form.tbFile->Binding().UseSkin(); }},
      {"tool button", [&] { return form.bBurn->Binding().UseSkin(); }},
      {"drive combo", [&] { return form.cbDrives->Binding().UseSkin(); }},
      {"drive label", [&] { return form.lDrive->Binding().UseSkin(); }},
      {"folder tree", [&] { return form.trvDir->Binding().UseSkin(); }},
      {"entry list", [&] { return form.clbox->Binding().UseSkin(); }},
      {"capacity bar", [&] { return form.ProgressBar1->Binding().UseSkin(); }},
      {"status bar", [&] { return form.StatusBar1->Binding().UseSkin(); }},
      {"entry list headers", [&] { return form.clbox->HeaderDecor()->HeaderSkinned(); }},
      {"explorer tree", [&] { return DecorSkinned(form.Dirlist); }},
      {"explorer file list", [&] { return DecorSkinned(form.lbFiles); }},
  };
  for (const auto& [name, skinned] : parts) EXPECT_FALSE(skinned()) << name;
  form.SeSkinEngine1->SetSkinFile(std::string(BurnerBinaryDir()) + "/bin/Skins/devoir.mskn");
  for (const auto& [name, skinned] : parts) EXPECT_TRUE(skinned()) << name;
  // The editor works on under the skin: a drop lands, the bar and the
  // status line follow.
  form.btnNewClick();
  rig.AddFromExplorer(QString::fromStdString(dir_), {"a.txt"});
  EXPECT_EQ(form.clbox->Items()->Count(), 1);
  EXPECT_EQ(form.ProgressBar1->Hint(), "0 MB");
  EXPECT_EQ(form.StatusBar1->Panels()->Items(0)->Text(), "0 MB");
  form.SeSkinEngine1->SetSkinFile("");
  for (const auto& [name, skinned] : parts) EXPECT_FALSE(skinned()) << name;
}

// The scale under the capacity bar is drawn on the entry list's ground with
// its text colour: white without a skin, dark under a dark skin, and white
// again when the skin goes.
TEST_F(MainWindow, TheCapacityScaleTakesTheListsColours) {
  WindowRig rig({{'E', VirtualMedium::DvdPlusR}});
  TForm1& form = *rig.form;
  const auto ground = [&] { return QColor(form.Image3->Picture()->Bitmap().ToQImage().pixel(20, 4)); };
  // Pixels of the labels written in `ink`.
  const auto inked = [&](TColor ink) {
    const QImage scale = form.Image3->Picture()->Bitmap().ToQImage();
    int n = 0;
    for (int y = 0; y < scale.height(); ++y)
      for (int x = 0; x < scale.width(); ++x) n += QColor(scale.pixel(x, y)) == ColorToQColor(ink);
    return n;
  };
  EXPECT_EQ(ground(), QColor(Qt::white));
  EXPECT_GT(inked(clBlack), 20);
  form.SeSkinEngine1->SetSkinFile(std::string(BurnerBinaryDir()) + "/bin/Skins/slate.mskn");
  ASSERT_TRUE(form.clbox->Binding().UseSkin());
  EXPECT_EQ(ground(), ColorToQColor(form.clbox->Color()));
  EXPECT_LT(ground().lightness(), 64) << "slate's lists are dark";
  EXPECT_GT(inked(form.clbox->Font()->Color()), 20);
  form.SeSkinEngine1->SetSkinFile("");
  EXPECT_EQ(ground(), QColor(Qt::white));
}

TEST_F(MainWindow, TheDriveComboShowsWholeDriveNames) {
  WindowRig rig({{'E', VirtualMedium::DvdPlusR}});
  TForm1& form = *rig.form;
  for (const char* skin : {"", "slate", "devoir", "meadow"}) {
    SCOPED_TRACE(skin);
    form.SeSkinEngine1->SetSkinFile(*skin ? std::string(BurnerBinaryDir()) + "/bin/Skins/" + skin + ".mskn"
                                          : "");
    apptest::ExpectWholeDriveIds(form.cbDrives);
    // The whole row of tool bars still fits the window, with either bar of
    // the burn buttons.
    EXPECT_LE(form.tbHelp->Left() + form.tbHelp->Width(), form.tbTools->ClientWidth());
    EXPECT_LE(form.tbISO->Width(), form.tbBurn->Width());
  }
  form.SeSkinEngine1->SetSkinFile("");
}

TEST(DriverFigures, SpeedsAndTimes) {
  EXPECT_EQ(TForm1::SpeedTextToKBps("16X", 1), 2832);
  EXPECT_EQ(TForm1::SpeedTextToKBps("4X", 10), 5540);
  EXPECT_EQ(TForm1::SpeedTextToKBps("Max", 10), 0);
  EXPECT_EQ(TForm1::SpeedTextToKBps("", 1), 0);
  EXPECT_EQ(TForm1::SpeedTextToKBps("2.4X", 10), 3324);
  EXPECT_EQ(TForm1::SecondsText(3725), "1:2:5");
}

}  // namespace
