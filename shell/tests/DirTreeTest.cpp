/*
 * Exercises the folder tree against real temporary folders: lazy loading, selection, renaming,
 * deleting, copying, the popup menu, the size count and the contents dialog. Nodes are reached
 * from the computer node through its first volume, and folders appear below a node once it is
 * expanded or a path is selected. Changes reported by the tree collect in changes_, and message
 * boxes are read back through Messages(). Modal or long-running calls are driven by a zero timer
 * set beforehand, which fires when the call lets events run.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QUrl>

#include "ExplorerFixture.h"
#include "platform/core/Clock.h"
#include "platform/gui/Application.h"
#include "shell/EwFileExplorer28.h"
#include "shell/EwFileExplorer28Icons.h"
#include "shell/EwFileExplorer28List.h"
#include "shell/EwFileExplorer28Tree.h"

namespace {

class DirTreeTest : public ExplorerTest {
 protected:
  void SetUp() override {
    ExplorerTest::SetUp();
    // The mixed case of the names shows the sort order, .hidden must stay out of the tree, and the
    // 500 bytes of five.bin are what the size tests count.
    MakeDir("Alpha/Sub/Deeper");
    MakeDir("beta");
    MakeDir("Gamma");
    MakeDir(".hidden");
    MakeFile("file.txt", 10);
    MakeFile("Alpha/Sub/five.bin", 500);
    tree_.reset(Create<TEwDirTree21>(nullptr));
    tree_->SetBounds(0, 0, 240, 300);
    tree_->OnDirChange = [this](TControl* sender, const QString& path) {
      EXPECT_EQ(sender, tree_.get());
      changes_.push_back(path);
    };
  }
  void TearDown() override {
    list_.reset();
    tree_.reset();
    ExplorerTest::TearDown();
  }

  // Looked up anew on each call, so no node pointer is held across a ReloadTree.
  QTreeWidgetItem* Volume() { return tree_->ComputerNode()->child(0); }
  // Gives only the nodes loaded so far; a folder that was never opened yields an empty list.
  static QStringList Children(QTreeWidgetItem* node) {
    QStringList names;
    for (int i = 0; i < node->childCount(); ++i) names.push_back(node->child(i)->text(0));
    return names;
  }
  // Clicks a node's label as the user would.
  void ClickNode(QTreeWidgetItem* node, Qt::MouseButton button = Qt::LeftButton) {
    QTreeWidget* view = tree_->TreeView();
    // The item's rectangle is in viewport coordinates, so the node has to be scrolled into view
    // for the click to land on it.
    view->scrollToItem(node);
    QTest::mouseClick(view->viewport(), button, {}, view->visualItemRect(node).center());
  }

  std::unique_ptr<TEwDirTree21> tree_;
  std::unique_ptr<TEwFilelistView28> list_;
  QStringList changes_;
};

TEST_F(DirTreeTest, ListsFoldersOfAVolumeLazilyWithoutHiddenOnes) {
  QTreeWidgetItem* computer = tree_->ComputerNode();
  ASSERT_NE(computer, nullptr);
  EXPECT_EQ(computer->text(0), "Computer");
  ASSERT_EQ(computer->childCount(), 1);
  QTreeWidgetItem* volume = Volume();
  EXPECT_EQ(volume->text(0), "Data");
  EXPECT_EQ(tree_->GetNodePath(volume), root_ + "/");
  // Nothing is read below a volume until it opens.
  EXPECT_EQ(volume->childCount(), 0);
  EXPECT_EQ(volume->childIndicatorPolicy(), QTreeWidgetItem::ShowIndicator);

  volume->setExpanded(true);
  // Case is ignored in the order; by character code Gamma would come before beta. The file and the
  // hidden folder are absent.
  EXPECT_EQ(Children(volume), (QStringList{"Alpha", "beta", "Gamma"}));
  QTreeWidgetItem* alpha = volume->child(0);
  // Alpha shows an expander because it has a subfolder, though no child node exists yet. The empty
  // beta shows none.
  EXPECT_EQ(alpha->childIndicatorPolicy(), QTreeWidgetItem::ShowIndicator);
  EXPECT_EQ(alpha->childCount(), 0);
  EXPECT_EQ(volume->child(1)->childIndicatorPolicy(), QTreeWidgetItem::DontShowIndicatorWhenChildless);
  alpha->setExpanded(true);
  EXPECT_EQ(Children(alpha), QStringList{"Sub"});
  // A folder node's path has no trailing slash, while the path of a volume node ends with one.
  EXPECT_EQ(tree_->GetNodePath(alpha->child(0)), Path("Alpha/Sub"));
  EXPECT_EQ(tree_->GetNodePath(computer), "");
  EXPECT_EQ(tree_->GetNodePath(nullptr), "");
}

TEST_F(DirTreeTest, SelectPathShowsTheFolderAndFiresEveryTime) {
  tree_->SelectPath(Path("Alpha/Sub"));
  ASSERT_NE(tree_->Selected(), nullptr);
  EXPECT_EQ(tree_->Selected()->text(0), "Sub");
  EXPECT_EQ(tree_->SelectedPath(), Path("Alpha/Sub/"));
  // The same folder with a trailing slash is accepted and reported again, although the selection
  // does not move.
  tree_->SelectPath(Path("Alpha/Sub/"));
  EXPECT_EQ(changes_, (QStringList{Path("Alpha/Sub/"), Path("Alpha/Sub/")}));

  // Missing folders, hidden folders and empty texts change nothing.
  for (const QString& bad : {Path("Missing"), Path(".hidden"), QString()}) {
    tree_->SelectPath(bad);
    EXPECT_EQ(tree_->SelectedPath(), Path("Alpha/Sub/")) << bad.toStdString();
  }
  EXPECT_EQ(changes_.size(), 2);
}

TEST_F(DirTreeTest, ClickingNodesSetsThePathAndDrivesTheList) {
  list_.reset(Create<TEwFilelistView28>(nullptr));
  tree_->SetFileList(list_.get());
  EXPECT_EQ(list_->DirTree(), tree_.get());
  tree_->show();
  Volume()->setExpanded(true);
  ClickNode(Volume()->child(0));
  // A clicked node gives its path without the trailing slash that SelectPath adds. The list's
  // directory has the slash in both cases.
  EXPECT_EQ(tree_->SelectedPath(), Path("Alpha"));
  EXPECT_EQ(list_->Directory(), Path("Alpha/"));
  EXPECT_EQ(changes_, QStringList{Path("Alpha")});

  ClickNode(tree_->ComputerNode());
  // The computer node has no folder of its own, so "Drives" stands in as its path and makes the
  // list show the volumes.
  EXPECT_EQ(tree_->SelectedPath(), "Drives");
  EXPECT_EQ(list_->Directory(), "Drives");
  EXPECT_EQ(list_->Caption(0), "Data");

  // The arrow keys choose too; other keys do not.
  int key_ups = 0;
  tree_->OnKeyUp = [&](TControl*, int&, TShiftState) { ++key_ups; };
  tree_->TreeView()->setFocus();
  // Down moves from the computer node to the first volume below it.
  QTest::keyClick(tree_->TreeView(), Qt::Key_Down);
  EXPECT_EQ(tree_->SelectedPath(), root_ + "/");
  EXPECT_EQ(key_ups, 1);
  QTest::keyClick(tree_->TreeView(), Qt::Key_A);
  // The count stays at 1, so the letter key did not reach OnKeyUp.
  EXPECT_EQ(key_ups, 1);
}

TEST_F(DirTreeTest, TheListFollowsTheSelectionOnTheRowsBlankPartAndByTypedNames) {
  list_.reset(Create<TEwFilelistView28>(nullptr));
  tree_->SetFileList(list_.get());
  tree_->show();
  Volume()->setExpanded(true);
  QTreeWidget* view = tree_->TreeView();
  QTreeWidgetItem* gamma = Volume()->child(2);
  // Left of the label, in the row's indentation.
  const QRect label = view->visualItemRect(gamma);
  // Makes sure that the click at x = 2 below falls outside the label.
  ASSERT_GT(label.left(), 4);
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(2, label.center().y()));
  EXPECT_EQ(tree_->Selected(), gamma);
  EXPECT_EQ(list_->Directory(), Path("Gamma/"));

  view->setFocus();
  // Typing uses the view's keyboard search, and the list must follow that selection as it follows
  // a click.
  QTest::keyClicks(view, "be");
  EXPECT_EQ(tree_->Selected(), Volume()->child(1));
  EXPECT_EQ(tree_->SelectedPath(), Path("beta"));
  EXPECT_EQ(list_->Directory(), Path("beta/"));
  EXPECT_EQ(changes_, (QStringList{Path("Gamma"), Path("beta")}));

  // The list leading the tree into a folder is not read again.
  tree_->SelectPath(Path("Alpha/Sub"));
  EXPECT_EQ(changes_.last(), Path("Alpha/Sub/"));
  // Three changes in all: the click, the typed name and this one SelectPath.
  EXPECT_EQ(changes_.size(), 3);
}

TEST_F(DirTreeTest, NotReadyRemovableVolumeWarnsAndKeepsTheFolderShown) {
  // The folder "unplugged" is not created, so the volume's root is missing, as with an empty
  // drive.
  volumes_.volumes.push_back({"Stick", Path("unplugged/"), kDriveRemovable});
  tree_->ReloadTree();
  list_.reset(Create<TEwFilelistView28>(nullptr));
  tree_->SetFileList(list_.get());
  tree_->show();
  tree_->ComputerNode()->setExpanded(true);
  Volume()->setExpanded(true);
  ClickNode(Volume()->child(0));
  // Drops the change made by selecting Alpha, so that anything recorded from here on comes from
  // the failing click.
  changes_.clear();
  ClickNode(tree_->ComputerNode()->child(1));
  // The path stays the folder the list shows, so files dragged from the
  // list are never taken for files of the missing drive.
  EXPECT_EQ(tree_->SelectedPath(), Path("Alpha"));
  EXPECT_TRUE(changes_.isEmpty());
  EXPECT_EQ(list_->Directory(), Path("Alpha/"));
  ASSERT_EQ(Messages().size(), 1);
  EXPECT_TRUE(Messages()[0].startsWith("There is no disk in Drive ")) << Messages()[0].toStdString();
}

TEST_F(DirTreeTest, NewFolderStartsAnEditThatRenamesWithoutAsking) {
  tree_->show();
  tree_->SelectPath(Path("Gamma"));
  // A null node means the selected folder, and an empty name means the default "New Folder".
  ASSERT_TRUE(tree_->MakeNewFolder(nullptr, {}));
  EXPECT_TRUE(QDir(Path("Gamma/New Folder")).exists());
  EXPECT_EQ(tree_->SelectedPath(), Path("Gamma/New Folder/"));
  QTreeWidget* view = tree_->TreeView();
  auto* editor = view->findChild<QLineEdit*>();
  ASSERT_NE(editor, nullptr) << "the in-place edit should be open";
  editor->selectAll();
  QTest::keyClicks(editor, "Music");
  QTest::keyClick(editor, Qt::Key_Return);
  Settle();
  EXPECT_TRUE(QDir(Path("Gamma/Music")).exists());
  EXPECT_FALSE(QDir(Path("Gamma/New Folder")).exists());
  // Naming a folder just made asks no question, unlike the Edit call in the rename test below.
  EXPECT_TRUE(Messages().isEmpty()) << Messages().join("|").toStdString();

  // A second default folder gets a number rather than failing.
  tree_->SelectPath(Path("Gamma"));
  ASSERT_TRUE(tree_->MakeNewFolder(nullptr, {}));
  // The folder just made is now selected, so its parent is Gamma again and the default name is
  // already taken there.
  ASSERT_TRUE(tree_->MakeNewFolder(tree_->Selected()->parent(), {}));
  EXPECT_TRUE(QDir(Path("Gamma/New Folder(2)")).exists());

  // The computer node takes no folder; bad names are refused.
  EXPECT_FALSE(tree_->MakeNewFolder(tree_->ComputerNode(), "x"));
  tree_->SelectPath(Path("Gamma"));
  EXPECT_FALSE(tree_->MakeNewFolder(nullptr, "a:b"));
  EXPECT_EQ(Messages(), (QStringList{"Can't add drives", "Folder Name contains invalid characters"}));
}

TEST_F(DirTreeTest, RenameAsksFirstAndRefusesBadNames) {
  list_.reset(Create<TEwFilelistView28>(nullptr));
  tree_->SetFileList(list_.get());
  tree_->SelectPath(Path("beta"));
  QTreeWidgetItem* beta = tree_->Selected();

  dialogs_.AnswerMessage(mrNo);
  // Answering No leaves the folder on disk as it was.
  EXPECT_FALSE(tree_->Edit(beta, "Beta2"));
  EXPECT_TRUE(QDir(Path("beta")).exists());

  EXPECT_FALSE(tree_->Edit(beta, "a:b"));
  EXPECT_FALSE(tree_->Edit(beta, ""));

  dialogs_.AnswerMessage(mrYes);
  EXPECT_TRUE(tree_->Edit(beta, "Beta2"));
  EXPECT_TRUE(QDir(Path("Beta2")).exists());
  EXPECT_FALSE(QDir(Path("beta")).exists());
  EXPECT_EQ(beta->text(0), "Beta2");
  // The selection and the list move to the parent, whose path still exists.
  EXPECT_EQ(tree_->SelectedPath(), root_ + "/");
  EXPECT_EQ(list_->Directory(), root_ + "/");

  const QStringList messages = Messages();
  // The two questions and the error for "a:b" make three, so the empty name is refused without a
  // message box.
  ASSERT_EQ(messages.size(), 3);
  EXPECT_EQ(messages[0], "Do you want to rename the selected folder\r\r    From  : beta\r    To     : Beta2");
  EXPECT_EQ(messages[1], "Error - Invalid Directory Name\ra:b");
  // Volumes and the computer node cannot be renamed.
  EXPECT_FALSE(tree_->CanEdit(Volume()));
  EXPECT_FALSE(tree_->CanEdit(tree_->ComputerNode()));
}

TEST_F(DirTreeTest, DeleteGoesToTheTrashAfterConfirmation) {
  UseFakeFileOps();
  tree_->SelectPath(Path("Gamma"));
  dialogs_.AnswerMessage(mrNo);
  EXPECT_FALSE(tree_->DeleteFolder(tree_->Selected()));
  // No file operation may start before the question is answered with Yes.
  EXPECT_TRUE(fake_ops_.Calls().empty());

  dialogs_.AnswerMessage(mrYes);
  // Taken before the deletion, because the node of the deleted folder leaves the tree.
  QTreeWidgetItem* volume = tree_->Selected()->parent();
  EXPECT_TRUE(tree_->DeleteFolder(tree_->Selected()));
  ASSERT_EQ(fake_ops_.Calls().size(), 1u);
  EXPECT_EQ(fake_ops_.Calls()[0].op, "trash");
  EXPECT_EQ(fake_ops_.Calls()[0].from, Path("Gamma"));
  EXPECT_EQ(Children(volume), (QStringList{"Alpha", "beta"}));
  // The selection passes to the parent of the deleted folder.
  EXPECT_EQ(tree_->Selected(), volume);

  // A folder that went away meanwhile is reported, not trashed.
  tree_->SelectPath(Path("beta"));
  // Removed behind the tree's back, so its node is still there and selected when DeleteFolder
  // runs.
  QDir(Path("beta")).removeRecursively();
  EXPECT_FALSE(tree_->DeleteFolder(tree_->Selected()));
  EXPECT_EQ(Messages().last(), Path("beta") + "not found");
  // Still the one call from Gamma.
  EXPECT_EQ(fake_ops_.Calls().size(), 1u);
}

TEST_F(DirTreeTest, CopyAndPasteAFolderOnce) {
  tree_->SelectPath(Path("Alpha/Sub"));
  TEwDirTree21PopUp* popup = tree_->PopUp();
  tree_->CutCopyFolder(FO_COPY);
  tree_->SelectPath(Path("beta"));
  popup->UpdateStates();
  EXPECT_TRUE(popup->Item("PasteNode")->isEnabled());
  // 6 is the paste entry: the menu numbers its items from 1, in the order listed in the popup test
  // below.
  popup->ItemClick(6);
  EXPECT_TRUE(QFile::exists(Path("beta/Sub/five.bin")));
  EXPECT_TRUE(QFile::exists(Path("Alpha/Sub/five.bin")));
  EXPECT_EQ(tree_->SelectedPath(), Path("beta/"));
  popup->UpdateStates();
  // One paste uses up the copied folder, so the entry is disabled again.
  EXPECT_FALSE(popup->Item("PasteNode")->isEnabled());

  // Cut moves.
  tree_->SelectPath(Path("Gamma"));
  tree_->CutCopyFolder(FO_MOVE);
  tree_->SelectPath(Path("beta/Sub"));
  tree_->PasteFolder();
  // After a cut, the folder has to be in the new place and gone from the old one.
  EXPECT_TRUE(QDir(Path("beta/Sub/Gamma")).exists());
  EXPECT_FALSE(QDir(Path("Gamma")).exists());
}

TEST_F(DirTreeTest, PopupStatesFollowTheSelection) {
  TEwDirTree21PopUp* popup = tree_->PopUp();
  const QStringList names = {"AddNode",
                             "EditNode",
                             "DelNode",
                             "CutNode",
                             "CopyNode",
                             "PasteNode",
                             "GetTreeSize",
                             "ShowFolderContents",
                             "ConnectNetResource",
                             "DisConnectNetResource",
                             "ItemProperty"};
  // Returns one digit for each entry of names, in that order, with 1 for enabled. The states are
  // refreshed first, so each string reflects the current selection.
  auto states = [&] {
    popup->UpdateStates();
    QString s;
    for (const QString& name : names) s += popup->Item(name)->isEnabled() ? '1' : '0';
    return s;
  };
  tree_->SetSelected(tree_->ComputerNode());
  // On the computer node only the two network entries are enabled.
  EXPECT_EQ(states(), "00000000110");
  tree_->SetSelected(Volume());
  // A volume takes new folders and can be measured, listed and shown in its properties, but not
  // renamed, deleted, cut or copied.
  EXPECT_EQ(states(), "10000011111");
  tree_->SelectPath(Path("beta"));
  // A plain folder allows everything except pasting, as nothing has been cut or copied.
  EXPECT_EQ(states(), "11111011111");
  EXPECT_EQ(popup->Item("AddNode")->text(), "&New Folder");
  EXPECT_EQ(popup->Item("AddNode")->data().toInt(), 1);
  EXPECT_EQ(popup->Item("ItemProperty")->data().toInt(), 11);

  tree_->show();
  popup->Popup(20, 30);
  // The menu opens 10 pixels right of and below the given point: 20, 30 becomes 30, 40.
  EXPECT_EQ(popup->pos(), tree_->mapToGlobal(QPoint(30, 40)));
  popup->hide();
}

TEST_F(DirTreeTest, TreeSizeReportsKilobytesAndMegabytes) {
  tree_->SelectPath(Path("Alpha"));
  // The return value is the exact byte count. The message shows 1.00 KB although 500 bytes are
  // only about 0.49 KB.
  EXPECT_EQ(tree_->ShowTreeSize(), 500.0);
  EXPECT_EQ(Messages().last(), "=== TREE SIZE ===\r\rFolder \"Alpha\"\rand all its Sub-Folders  =  1.00 KB");

  QFile big(Path("Gamma/big.bin"));
  ASSERT_TRUE(big.open(QIODevice::WriteOnly));
  // Sets the length without writing the content. 200000 KB divided by 1024 is 195.3125, shown as
  // 195.31 MB.
  ASSERT_TRUE(big.resize(200000LL * 1024));
  big.close();
  tree_->SelectPath(Path("Gamma"));
  EXPECT_EQ(tree_->ShowTreeSize(), 200000.0 * 1024);
  EXPECT_TRUE(Messages().last().endsWith("=  195.31 MB")) << Messages().last().toStdString();
}

TEST_F(DirTreeTest, TreeSizeStaysOnTheFileSystemOfTheFolder) {
  // A folder of another file system inside the tree: the memory file
  // system, reached by a link, stands for a mount point.
  struct stat here {};
  struct stat memory {};
  // Without a writable /dev/shm on a different device there is no second file system to test with,
  // so the test is skipped.
  if (::stat("/dev/shm", &memory) != 0 || ::stat(root_.toLocal8Bit().constData(), &here) != 0 ||
      memory.st_dev == here.st_dev || ::access("/dev/shm", W_OK) != 0)
    GTEST_SKIP() << "no writable /dev/shm on a file system of its own";
  QTemporaryDir elsewhere("/dev/shm/burner-tree-size-XXXXXX");
  ASSERT_TRUE(elsewhere.isValid());
  QFile far(elsewhere.path() + "/far.bin");
  ASSERT_TRUE(far.open(QIODevice::WriteOnly));
  far.write(QByteArray(7000, 'y'));
  far.close();
  ASSERT_TRUE(QFile::link(elsewhere.path(), Path("Alpha/mounted")));

  const std::optional<TreeSize> count = CountTreeFiles(Path("Alpha"));
  ASSERT_TRUE(count);
  // Only five.bin counts. The 7000 bytes of far.bin, reached through the link, must not be added,
  // and the linked folder is reported once in other_file_systems.
  EXPECT_EQ(count->bytes, 500);
  EXPECT_EQ(count->files, 1);
  EXPECT_EQ(count->other_file_systems, 1);
  tree_->SelectPath(Path("Alpha"));
  EXPECT_EQ(tree_->ShowTreeSize(), 500.0);
  EXPECT_EQ(Messages().last(),
            "=== TREE SIZE ===\r\rFolder \"Alpha\"\rand all its Sub-Folders  =  1.00 KB\r\rNot counted: 1 "
            "folder(s) holding other file systems (mounted disks, /proc, /sys).");
}

// A clock whose every reading is 100 ms after the one before, so that every
// entry of a walk is a new slice.
class SteppingClock final : public Clock {
 public:
  TimePoint Now() const override { return TimePoint(std::chrono::milliseconds(TickMs())); }
  // Now() reads through this too, so both kinds of reading advance the same counter.
  std::uint64_t TickMs() const override { return ticks_ += 100; }
  void SleepMs(std::uint32_t) override {}

 private:
  // Mutable because the clock's reading methods are const but still have to advance it.
  mutable std::uint64_t ticks_ = 0;
};

TEST_F(DirTreeTest, ALongTreeSizeShowsItsProgressRunsTheEventsAndStopsOnRequestOrAtTheProgramsEnd) {
  // Forty entries at 100 ms a reading make the walk look long to the size count, while the test
  // itself takes little real time.
  for (int i = 0; i < 40; ++i) MakeFile(QString("Gamma/f%1.bin").arg(i), 10);
  SteppingClock clock;
  ScopedClock scoped_clock(clock);
  tree_->SelectPath(Path("Gamma"));
  // Compared later to tell a stopped count, which shows no result box, from a finished one, which
  // shows exactly one.
  const qsizetype boxes_before = Messages().size();
  QString shown;
  bool was_visible = false;
  // Runs only if the walk lets the program's events through.
  QTimer::singleShot(0, [&] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (w->objectName() != "TreeSizeProgress") continue;
      was_visible = w->isVisible();
      shown = w->findChild<QLabel*>("TreeSizeProgressText")->text();
      // Presses Stop from inside the running walk, so the ShowTreeSize call below returns early.
      QTest::mouseClick(w->findChild<QPushButton*>("TreeSizeProgressStop"), Qt::LeftButton);
    }
  });
  // A stopped count returns 0, not the part counted so far.
  EXPECT_EQ(tree_->ShowTreeSize(), 0.0);
  EXPECT_TRUE(was_visible);
  EXPECT_TRUE(shown.startsWith("Counting the files of \"" + Path("Gamma") + "\"")) << shown.toStdString();
  EXPECT_TRUE(shown.contains(" files, ")) << shown.toStdString();
  // Stopped: no result is shown, and the window is gone.
  EXPECT_EQ(Messages().size(), boxes_before);
  for (QWidget* w : QApplication::topLevelWidgets()) EXPECT_NE(w->objectName(), "TreeSizeProgress");
  // Let to run, the same walk counts everything.
  EXPECT_EQ(tree_->ShowTreeSize(), 400.0);
  EXPECT_EQ(Messages().size(), boxes_before + 1);

  // The program's end stops it as Stop does.
  TApplication application;
  bool counting = false;
  QTimer::singleShot(0, [&] {
    // Records that the progress window was open when the end was requested, which proves that the
    // walk was interrupted and had not already finished.
    for (QWidget* w : QApplication::topLevelWidgets()) counting |= w->objectName() == "TreeSizeProgress";
    application.Terminate();
  });
  EXPECT_EQ(tree_->ShowTreeSize(), 0.0);
  EXPECT_TRUE(counting);
  // Only the completed run added a box; the one ended by Terminate added none.
  EXPECT_EQ(Messages().size(), boxes_before + 1);
  for (QWidget* w : QApplication::topLevelWidgets()) EXPECT_NE(w->objectName(), "TreeSizeProgress");
}

TEST_F(DirTreeTest, DraggedFoldersCarryFileUrls) {
  tree_->SelectPath(Path("Alpha/Sub"));
  QTreeWidget* view = tree_->TreeView();
  const QModelIndex index = view->currentIndex();
  // The caller owns the object that mimeData returns, hence the unique_ptr.
  std::unique_ptr<QMimeData> data(view->model()->mimeData({index}));
  ASSERT_NE(data, nullptr);
  ASSERT_EQ(data->urls().size(), 1);
  // The URL names the folder without the trailing slash that SelectedPath carries after
  // SelectPath.
  EXPECT_EQ(data->urls()[0], QUrl::fromLocalFile(Path("Alpha/Sub")));
  EXPECT_TRUE(view->dragEnabled());
}

TEST_F(DirTreeTest, FolderContentsPicksAFile) {
  tree_->SelectPath(Path("Alpha/Sub"));
  QString picked;
  tree_->OnFileChange = [&](TControl*, const QString& file) { picked = file; };
  // Set up before ShowFolderContents, which does not return until the dialog closes. The timer
  // fires in the dialog's event loop, picks the file and presses OK.
  QTimer::singleShot(0, [] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (!w->isVisible() || !w->windowTitle().startsWith("Files in")) continue;
      EXPECT_EQ(w->windowTitle(), "Files in \" ../Sub \"");
      auto* list = w->findChild<QListWidget*>("FolderContentsList");
      ASSERT_NE(list, nullptr);
      ASSERT_EQ(list->count(), 1);
      list->item(0)->setSelected(true);
      list->setCurrentRow(0);
      w->findChild<QPushButton*>("FolderContentsOK")->click();
    }
  });
  tree_->ShowFolderContents();
  EXPECT_EQ(picked, Path("Alpha/Sub/five.bin"));
  EXPECT_EQ(tree_->SelectedFile(), Path("Alpha/Sub/five.bin"));
  // Picking a file sets SelectedFile and leaves the selected folder alone.
  EXPECT_EQ(tree_->SelectedPath(), Path("Alpha/Sub/"));
}

}  // namespace
