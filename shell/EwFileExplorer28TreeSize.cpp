// Tree sizes: the bytes of every file under a folder on the folder's own
// file system. A walk from "/" would otherwise read /proc, /sys and every
// mount; those are counted as left out instead. The counting can take long,
// so the window that waits on it shows how far it is, keeps the program's
// windows painted and lets the user stop it.

#include <sys/stat.h>

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <memory>
#include <optional>

#include "platform/core/Clock.h"
#include "platform/core/DirEnum.h"
#include "platform/core/Formats.h"
#include "platform/gui/Application.h"
#include "platform/gui/Forms.h"
#include "shell/EwFileExplorer28.h"

namespace {

// How long a count runs before its window comes up, and how often the
// window is brought up to date (and the program's events run).
constexpr std::uint64_t kShowAfterMs = 300;
constexpr std::uint64_t kSliceMs = 50;

QString MegabytesText(std::int64_t bytes) {
  return QString::fromStdString(FormatFloat("#,##0.0", static_cast<double>(bytes) / 1048576.0)) + " MB";
}

// The window of a count that takes a while: the folder being read, what has
// been counted so far, and Stop. It blocks the other windows while it is up,
// so nothing else starts while the walk is under way.
class TreeSizeProgress {
 public:
  explicit TreeSizeProgress(const QString& path)
      : path_(path), started_(TheClock().TickMs()), last_(started_) {
    wait_.emplace();
  }

  // Called at every entry of the walk; false once the user asked to stop,
  // or the program ends.
  bool Update(const TreeSize& so_far, const std::string& at) {
    const std::uint64_t now = TheClock().TickMs();
    if (now - last_ < kSliceMs) return GoingOn();
    last_ = now;
    if (!form_) {
      if (now - started_ < kShowAfterMs) return GoingOn();
      MakeWindow();
    }
    label_->setText("Counting the files of \"" + path_ + "\"\n\n" + QString::fromStdString(at) + "\n\n" +
                    QString::number(so_far.files) + " files, " + MegabytesText(so_far.bytes));
    Application().ProcessMessages();
    return GoingOn();
  }

 private:
  bool GoingOn() const { return !stop_ && !Application().Terminated(); }

  void MakeWindow() {
    wait_.reset();  // the window says the program is busy, and Stop wants the arrow
    form_.reset(Create<TForm>(nullptr));
    form_->setObjectName("TreeSizeProgress");
    form_->SetBorderStyle(bsToolWindow);
    form_->SetPosition(poScreenCenter);
    form_->SetCaption("Tree Size");
    form_->SetBounds(0, 0, 420, 170);
    form_->setWindowModality(Qt::ApplicationModal);
    form_->OnClose = [this](TControl*, TCloseAction&) { stop_ = true; };
    auto* layout = new QVBoxLayout(form_.get());
    label_ = new QLabel(form_.get());
    label_->setObjectName("TreeSizeProgressText");
    label_->setWordWrap(true);
    layout->addWidget(label_, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* stop = new QPushButton(QStringLiteral("&Stop"), form_.get());
    stop->setObjectName("TreeSizeProgressStop");
    QObject::connect(stop, &QPushButton::clicked, stop, [this] { stop_ = true; });
    buttons->addWidget(stop);
    layout->addLayout(buttons);
    form_->Show();
  }

  QString path_;
  std::uint64_t started_, last_;
  std::optional<WaitCursor> wait_;
  std::unique_ptr<TForm> form_;
  QLabel* label_ = nullptr;
  bool stop_ = false;
};

}  // namespace

std::optional<TreeSize> CountTreeFiles(
    const QString& path, const std::function<bool(const TreeSize&, const std::string&)>& going_on) {
  TreeSize count;
  const std::string root = RemoveBackslash(path).toStdString();
  struct stat start {};
  if (::stat(root.c_str(), &start) != 0) return count;
  bool stopped = false;
  WalkDirectory(root, WalkOptions{}, [&](const std::string& at, const TSearchRec& rec) {
    if (going_on && !going_on(count, at)) {
      stopped = true;
      return WalkAction::Stop;
    }
    const bool folder = rec.Attr & faDirectory;
    if (rec.Device != start.st_dev) {
      if (folder) ++count.other_file_systems;
      return WalkAction::SkipFolder;
    }
    if (!folder) {
      count.bytes = AddSaturated(count.bytes, rec.Size);
      ++count.files;
    }
    return WalkAction::Continue;
  });
  if (stopped) return std::nullopt;
  return count;
}

std::optional<TreeSize> CountTreeFilesShowingProgress(const QString& path) {
  TreeSizeProgress progress(path);
  return CountTreeFiles(
      path, [&](const TreeSize& so_far, const std::string& at) { return progress.Update(so_far, at); });
}
