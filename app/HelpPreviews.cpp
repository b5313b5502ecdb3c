// The main window as the help pictures it, for gui-preview: the default skin,
// a small compilation made of sample folders, and an explorer that shows a
// scratch home folder instead of the machine's disks. "help-main-window" is
// the data disc window, "help-main-window-iso" the image window and
// "help-audio" the audio CD window.

#include <fcntl.h>
#include <sys/stat.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <algorithm>
#include <memory>

#include "app/AppPreviews.h"
#include "app/Audio.h"
#include "app/Unit1.h"
#include "app/Unit1Editor.h"
#include "platform/gui/ComCtrls.h"
#include "platform/gui/Preview.h"
#include "platform/gui/TreeView.h"
#include "shell/EwFileExplorer28List.h"
#include "shell/EwFileExplorer28Tree.h"
#include "shell/EwFileExplorer28Volumes.h"
#include "skin/se_binding_bars.h"
#include "skin/se_engine.h"

namespace {

// A home folder with documents, pictures and music (sparse files, so they
// have sizes without taking the space), shown as the explorer's only disk.
// Its place and times are always the same, so that the pictures taken of it
// are too.
class SampleHome {
 public:
  SampleHome() : root_(QDir::tempPath() + "/burner-help-home") {
    QDir(root_).removeRecursively();
    const struct {
      const char* path;
      qint64 size;
    } files[] = {
        {"Documents/Letters/To the bank.odt", 24576},
        {"Documents/Letters/Thank you.odt", 18432},
        {"Documents/Taxes 2024.pdf", 1843200},
        {"Documents/Recipes.txt", 8192},
        {"Pictures/Holiday/Harbour.jpg", 3250176},
        {"Pictures/Holiday/Lighthouse.jpg", 2977792},
        {"Pictures/Holiday/Sunset over the bay.jpg", 3514368},
        {"Pictures/Holiday/Boats.jpg", 2811904},
        {"Pictures/Garden.jpg", 2150400},
        {"Music/Harbour Lights/01 Morning Tide.mp3", 6045696},
    };
    for (const auto& f : files) {
      const QString path = Path(f.path);
      QDir().mkpath(QFileInfo(path).absolutePath());
      QFile file(path);
      if (file.open(QIODevice::WriteOnly)) file.resize(f.size);
    }
    // Files first, then folders from the deepest up: making an entry
    // changes its folder's time.
    const timespec taken{QDateTime(QDate(2024, 6, 14), QTime(10, 30)).toSecsSinceEpoch(), 0};
    const timespec times[2] = {taken, taken};
    QStringList entries{root_};
    QDirIterator it(root_, QDir::AllEntries | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) entries << it.next();
    std::sort(entries.begin(), entries.end(),
              [](const QString& a, const QString& b) { return a.count('/') > b.count('/'); });
    for (const QString& entry : entries)
      ::utimensat(AT_FDCWD, QFile::encodeName(entry).constData(), times, 0);
    volumes_.volumes = {{"Home", root_ + "/", kDriveFixed}};
  }
  ~SampleHome() { QDir(root_).removeRecursively(); }
  QString Path(const QString& relative) const { return root_ + "/" + relative; }
  FakeVolumes& Volumes() { return volumes_; }

 private:
  QString root_;
  FakeVolumes volumes_;
};

SampleHome& Home() {
  static SampleHome home;
  static ScopedService<VolumeSource> shown(home.Volumes());
  return home;
}

std::unique_ptr<TCustomForm> MainWindowWithCompilation(bool image_mode) {
  SampleHome& home = Home();
  UsePreviewDrives();
  std::unique_ptr<TForm1> form(Create<TForm1>(nullptr));
  const QString skin = QCoreApplication::applicationDirPath() + "/Skins/devoir.mskn";
  form->SeSkinEngine1->SetSkinFile(skin.toStdString());
  form->btnNewClick();
  TTreeNode* disc = form->trvDir->Items()->GetFirstNode();
  disc->SetText("Family Backup");
  form->Editor().RenameFolder(disc, disc->Text());
  // Documents at the top of the disc, the holiday pictures in a folder of
  // the disc's own, which is what the list shows.
  form->Editor().AddSources({home.Path("Documents")});
  TTreeNode* photos = form->Editor().CreateFolder("Photos");
  photos->SetText("Photos");
  form->trvDir->SetSelected(photos);
  form->Editor().AddSources({home.Path("Pictures/Holiday"), home.Path("Pictures/Garden.jpg")});
  form->Dirlist->SelectPath(home.Path("Pictures"));
  form->lbFiles->SetDirectory(home.Path("Pictures"));
  if (image_mode) {
    form->tbBurn->SetVisible(false);
    form->tbISO->SetVisible(true);
    form->tbISO->SetLeft(form->tbDrive->Left() + form->tbDrive->Width());
    form->tbHelp->SetLeft(form->tbISO->Left() + form->tbISO->Width());
  }
  return std::unique_ptr<TCustomForm>(std::move(form));
}

std::unique_ptr<TCustomForm> AudioWindowOverSampleHome() {
  SampleHome& home = Home();
  std::unique_ptr<TCustomForm> form = AudioWindowPreview("devoir");
  auto* audio = static_cast<TAudioForm*>(form.get());
  audio->Dirlist->SelectPath(home.Path("Music/Harbour Lights"));
  audio->lbFiles->SetDirectory(home.Path("Music/Harbour Lights"));
  return form;
}

}  // namespace

void RegisterHelpPreviews() {
  RegisterPreviewWindow("help-main-window", [] { return MainWindowWithCompilation(false); });
  RegisterPreviewWindow("help-main-window-iso", [] { return MainWindowWithCompilation(true); });
  RegisterPreviewWindow("help-audio", [] { return AudioWindowOverSampleHome(); });
}
