#include "app/Audio.h"

#include <taglib/audioproperties.h>
#include <taglib/fileref.h>
#include <taglib/tfilestream.h>

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <memory>
#include <mutex>

#include <QCoreApplication>
#include <QCursor>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QScreen>
#include <QStringDecoder>
#include <cmath>

#include "app/About.h"
#include "app/AddingBox.h"
#include "app/AppGlobals.h"
#include "app/AudioBurning.h"
#include "app/Burning.h"
#include "app/DiscCheck.h"
#include "app/Erase.h"
#include "app/Monkey.h"
#include "app/Sessions.h"
#include "app/SkinnedExplorer.h"
#include "app/SkinnedScale.h"
#include "app/ToolButtons.h"
#include "app/Unit1.h"
#include "app/Unit1Views.h"
#include "app/schedule.h"
#include "app/start.h"
#include "platform/core/AtomicFile.h"
#include "platform/core/AudioExchange.h"
#include "platform/core/DirEnum.h"
#include "platform/core/Exceptions.h"
#include "platform/core/StderrLines.h"
#include "platform/gui/Application.h"
#include "platform/gui/Bitmap.h"
#include "platform/gui/Buttons.h"
#include "platform/gui/ComCtrls.h"
#include "platform/gui/Dialogs.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/gui/ListView.h"
#include "platform/gui/Menus.h"
#include "platform/gui/StdCtrls.h"
#include "recorder/xrCDBC.h"
#include "shell/BrowseDr.h"
#include "shell/EwFileExplorer28List.h"
#include "shell/EwFileExplorer28Tree.h"
#include "shell/xrExDD.h"
#include "skin/se_binding_bars.h"
#include "skin/se_binding_buttons.h"
#include "skin/se_binding_lists.h"
#include "skin/se_binding_views.h"
#include "skin/se_skinform.h"
#include "skin/se_skinmenus.h"

namespace {

constexpr int kScaleWidth = 969;
constexpr int kScaleHeight = 25;
constexpr int kSecondsPerPixel = 6;
// The track list's Length column holds "mmm:ss"; its frame takes two
// pixels a side. The list's share of the window as designed: what it needs
// beyond it widens the window, so the source pane keeps its width.
constexpr int kLengthColumnWidth = 64;
constexpr int kListFrame = 4;
constexpr int kDesignedListWidth = 516;
const QString kSaveQuestion = QStringLiteral("The task has been changed, save it?");

QString MinutesSeconds(int seconds) { return QString("%1:%2").arg(seconds / 60).arg(seconds % 60); }

// A cue sheet lists a disc's tracks in a few lines a track; anything larger
// is not one.
constexpr qint64 kMaxCueSheetBytes = 1 << 20;

QString CueSheetFileLength(const QString& cue_path) {
  QFile file(cue_path);
  if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxCueSheetBytes) return {};
  return CueSheetLength(file.read(kMaxCueSheetBytes));
}

// The scale under the playing-time bar: one pixel per six seconds, a tick
// every ten minutes, and the two common disc lengths in red.
TScaleDrawing TimeScale() {
  TScaleDrawing scale{kScaleWidth, kScaleHeight, {}, {}};
  for (int minutes = 0; minutes * 60 / kSecondsPerPixel < kScaleWidth; minutes += 10)
    scale.Ticks.push_back(minutes * 60 / kSecondsPerPixel);
  for (const int minutes : {74, 80})
    scale.Marks.push_back({minutes * 60 / kSecondsPerPixel, QString("%1 min").arg(minutes), minutes == 74});
  return scale;
}

TForm1* Main() { return AppForms().Form1; }

}  // namespace

namespace {

// A file as the tag library reads it, which ends where it stands once
// `stop` is set: the library's search of a huge file for its first frame
// then ends at once, as at the file's end.
class TStoppableStream : public TagLib::FileStream {
 public:
  TStoppableStream(const QByteArray& path, const std::atomic<bool>* stop)
      : TagLib::FileStream(path.constData(), true), stop_(stop) {}
  TagLib::ByteVector readBlock(unsigned long length) override {
    if (stop_ && stop_->load(std::memory_order_relaxed)) return {};
    return TagLib::FileStream::readBlock(length);
  }

 private:
  const std::atomic<bool>* stop_;
};

}  // namespace

QString AudioLengthText(const QString& path, TMonkey& monkey, const std::atomic<bool>* stop) {
  if (!QFileInfo(path).isFile()) return {};
  const QString ext = QFileInfo(path).suffix().toLower();
  if (ext == "wav" || ext == "mp3" || ext == "wma" || ext == "flac" || ext == "ogg") {
    TStoppableStream stream(QFile::encodeName(path), stop);
    if (!stream.isOpen()) return {};
    const TagLib::FileRef file(&stream, true, TagLib::AudioProperties::Accurate);
    if (file.isNull() || !file.audioProperties()) return {};
    return MinutesSeconds(file.audioProperties()->lengthInMilliseconds() / 1000);
  }
  if (!monkey.ReadFromFile(QFile::encodeName(path).toStdString())) return {};
  if (monkey.IsValid()) return MinutesSeconds(static_cast<int>(std::nearbyint(monkey.GetDuration())));
  return CueSheetFileLength(path.left(path.size() - 4) + ".cue");
}

QString CueSheetLength(const QByteArray& sheet) {
  const QStringList lines = QString::fromLocal8Bit(sheet).split(QRegularExpression("\r\n|\r|\n"));
  static const QRegularExpression time("(\\d+):(\\d\\d)");
  for (auto line = lines.crbegin(); line != lines.crend(); ++line) {
    if (!line->contains("index", Qt::CaseInsensitive)) continue;
    const QRegularExpressionMatch m = time.match(*line);
    if (!m.hasMatch()) return {};
    bool minutes_read = false;
    const int minutes = m.captured(1).toInt(&minutes_read);
    const int seconds = m.captured(2).toInt();
    if (!minutes_read || minutes > kMaxLengthMinutes || seconds >= 60) return {};
    return QString("%1:%2").arg(minutes, 2, 10, QChar('0')).arg(m.captured(2));
  }
  return {};
}

int LengthTextSeconds(const QString& text) {
  const int colon = text.indexOf(':');
  if (colon < 0) return 0;
  bool minutes_ok = false, seconds_ok = false;
  const int minutes = text.left(colon).toInt(&minutes_ok);
  const int seconds = text.mid(colon + 1).toInt(&seconds_ok);
  if (!minutes_ok || !seconds_ok || minutes < 0 || seconds < 0 || minutes > kMaxLengthMinutes) return 0;
  return minutes * 60 + seconds;
}

TAudioForm::TAudioForm(TComponent* owner) : TForm(owner) {}

TAudioForm::~TAudioForm() = default;

void TAudioForm::DoCreate() {
  BuildLayout();
  CopyDrives();
  Monkey = std::make_unique<TMonkey>();
  TForm::DoCreate();
}

void TAudioForm::BuildLayout() {
  SetBounds(0, 0, 1016, 680);
  SetPosition(poScreenCenter);
  SeSkinForm1 = Create<TSeSkinForm>(this);
  SeSkinForm1->SetBorderIcons(kbiClose | kbiSystemMenu | kbiMinimize | kbiMaximize);
  SeSkinForm1->SetSkinEngine(AppSkinEngine());
  const TAppStrings& s = AppStrings();
  SetTitle(s.ProductName + " V" + s.ProductVersion + " - Burn Audio CD");
  BuildToolBar();

  auto* bottom = Create<TPanel>(this);
  bottom->SetParent(this);
  bottom->SetAlign(alBottom);
  bottom->SetHeight(kScaleHeight + 4);
  bottom->SetBevelOuter(bvNone);
  Image3 = Create<TImage>(this);
  Image3->SetParent(bottom);
  Image3->SetBounds(2, 2, kScaleWidth, kScaleHeight);
  ShowSkinnedScale(Image3, AppSkinEngine(), TimeScale());
  ProgressBar1 = Create<TSeSkinProgressBar>(this);
  ProgressBar1->SetSkinEngine(AppSkinEngine());
  ProgressBar1->SetParent(bottom);
  ProgressBar1->SetBounds(2, 2 + kScaleHeight - 8, 0, 8);
  ProgressBar1->SetMax(1);
  ProgressBar1->SetPosition(1);
  ProgressBar1->SetHint("00:00");

  gbList = Create<TSeSkinGroupBox>(this);
  gbList->SetSkinEngine(AppSkinEngine());
  gbList->SetParent(this);
  gbList->SetAlign(alLeft);
  gbList->SetCaption("Burning List");
  clbox = Create<TSeSkinSListView>(this);
  clbox->SetSkinEngine(AppSkinEngine());
  clbox->SetParent(gbList);
  clbox->SetAlign(alClient);
  clbox->SetViewStyle(vsReport);
  clbox->SetGridLines(true);
  clbox->SetMultiSelect(true);
  clbox->SetRowSelect(true);
  clbox->SetReadOnly(true);
  clbox->SetDragMode(dmAutomatic);
  TListColumn* name = clbox->Columns()->Add();
  name->SetCaption("Name (Drop files & folders here)       Drag & Drop to change the order of tracks");
  name->SetWidth(name->CaptionWidth());
  TListColumn* length = clbox->Columns()->Add();
  length->SetCaption("Length");
  length->SetWidth(std::max(length->CaptionWidth(), kLengthColumnWidth));
  // The list shows both columns whole, with room for a vertical scroll bar,
  // and the window grows by as much, as far as the screen allows.
  const int list_width = name->Width() + length->Width() + kListFrame + GetSystemMetrics(SM_CXVSCROLL);
  gbList->SetWidth(list_width);
  int grown = Width() + std::max(0, list_width - kDesignedListWidth);
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    grown = std::min(grown, screen->availableGeometry().width());
  SetWidth(std::max(Width(), grown));
  clbox->OnEditing = [](TControl*, TListItem*, bool& allow) { allow = false; };
  clbox->OnKeyDown = [this](TControl*, int& key, TShiftState) {
    if (key == VK_DELETE) btnRemoveClick();
  };
  // Rows dragged within the list swap places; files and folders from the
  // explorer pane or a file manager arrive through the drop target below.
  clbox->OnDragOver = [this](TControl*, TControl* source, int, int, TDragState, bool& accept) {
    accept = source == clbox;
  };
  clbox->OnDragDrop = [this](TControl*, TControl* source, int, int) {
    if (source != clbox || !clbox->DropTarget()) return;
    SwapWithSelected(clbox->DropTarget()->Index());
  };
  drop_ = Create<TExDragDrop>(this);
  drop_->SetControl(clbox);
  drop_->OnDropped = [this](TComponent*, int) { AddDropped(drop_->Items()); };

  gbSource = Create<TSeSkinGroupBox>(this);
  gbSource->SetSkinEngine(AppSkinEngine());
  gbSource->SetParent(this);
  gbSource->SetAlign(alClient);
  gbSource->SetCaption("Source List ( Drag folders and files here and drop them into Buring List )");
  Dirlist = Create<TEwDirTree21>(this);
  Dirlist->SetParent(gbSource);
  Dirlist->SetAlign(alTop);
  Dirlist->SetHeight(250);
  lbFiles = Create<TEwFilelistView28>(this);
  lbFiles->SetParent(gbSource);
  lbFiles->SetAlign(alClient);
  Dirlist->SetFileList(lbFiles);
  lbFiles->SetMask(kAudioFileMask);
  SkinExplorer(Dirlist, lbFiles, AppSkinEngine());

  DirDialog1 = Create<TwpnBrowseDirectoryDlg>(this);
  OpenDialog2 = Create<TOpenDialog>(this);
  OpenDialog2->AllowMultiSelect = true;
  OpenDialog2->Filter = QString("All (*.MP3; *.WAV; *.WMA; *.FLAC; *.APE; *.OGG)|") + kAudioFileMask +
                        "|MP3 Files (*.MP3)|*.mp3|WAV Files (*.WAV)|*.wav|WMA Files (*.WMA)|*.wma|FLAC Files "
                        "(*.FLAC)|*.flac|APE Files (*.APE)|*.ape|OGG Files (*.OGG)|*.ogg|*.*|*.*";
  OpenDialog1 = Create<TOpenDialog>(this);
  OpenDialog1->Filter = "Audio Task File (*.atf)|*.atf";
  SaveDialog1 = Create<TSaveDialog>(this);
  SaveDialog1->Filter = "Audio Task File (*.atf)|*.atf";
  SaveDialog1->DefaultExt = "atf";
  BuildPopups();
}

void TAudioForm::SetTitle(const QString& title) {
  SetCaption(title);
  SeSkinForm1->SetCaption(title);
}

void TAudioForm::BuildToolBar() {
  tbAudio = Create<TSeSkinToolBar>(this);
  tbAudio->SetSkinEngine(AppSkinEngine());
  tbAudio->SetParent(this);
  tbAudio->SetAlign(alTop);
  tbAudio->SetHeight(kToolButtonHeight + 4);
  tbAudio->SetBorderWidth(2);
  tbAudio->SetButtonAutoSize(false);
  // The bar lines its children up in the order of their positions.
  TToolRow row{this, tbAudio, AppSkinEngine()};
  constexpr int kButton = kToolButtonWidth;
  btnNew = AddToolButton(row, "New", "Creates a new task", TToolGlyph::New, kButton);
  btnOpen = AddToolButton(row, "Open", "Opens an existing task", TToolGlyph::Open, kButton);
  btnSave = AddToolButton(row, "Save", "Saves current task", TToolGlyph::Save, kButton);
  AddToolDivider(row, 6);
  btnAdd = AddToolButton(row, "Add", "Add audio files / Folders", TToolGlyph::Add, kButton);
  btnRemove = AddToolButton(row, "Remove", "Remove", TToolGlyph::Remove, kButton + 8);
  btnClear = AddToolButton(row, "Clear", "Clear", TToolGlyph::Clear, kButton);
  AddToolDivider(row, 6);
  TSeSpeedContainer* drive = AddToolHolder(row, 54 + kDriveComboWidth + 4);
  lDrive = Create<TLabel>(this);
  lDrive->SetAutoSize(false);
  lDrive->SetTransparent(true);
  lDrive->SetLayout(tlCenter);
  lDrive->SetBounds(0, 0, 54, kToolButtonHeight);
  lDrive->SetCaption("  Drive :");
  lDrive->SetParent(drive);
  cbDrives = Create<TSeSkinComboBox>(this);
  cbDrives->SetSkinEngine(AppSkinEngine());
  cbDrives->SetBounds(54, kToolComboTop, kDriveComboWidth, kToolComboHeight);
  cbDrives->SetComboStyle(kcsDropDownList);
  cbDrives->SetDropDownCount(8);
  cbDrives->SetHint("Selects a CD \\ DVD drive");
  cbDrives->SetParent(drive);
  AddToolDivider(row, 6);
  bEject = AddToolButton(row, "Eject", "Ejects the disc", TToolGlyph::Eject, kButton);
  bCaps = AddToolButton(row, "Drive", "Displays the information of the drive", TToolGlyph::Drive, kButton);
  bDisc = AddToolButton(row, "Disc", "Displays the information of the disc", TToolGlyph::Disc, kButton);
  AddToolDivider(row, 6);
  bBurn = AddToolButton(row, "Burn", "Burns the current task", TToolGlyph::Burn, kButton);
  btnClone = AddToolButton(row, "Copy", "Creates a copy of CD \\ DVD", TToolGlyph::CopyDisc, kButton);
  btnErase = AddToolButton(row, "Erase", "Erases a CD \\ DVD", TToolGlyph::Erase, kButton);
  AddToolDivider(row, 6);
  bAdvance = AddToolButton(row, "Options", "Options", TToolGlyph::Options, kButton + 8);
  btnAbout = AddToolButton(row, "About", "About", TToolGlyph::About, kButton);
  btnHelp = AddToolButton(row, "Help", "Help", TToolGlyph::Help, kButton);

  btnNew->OnClick = [this](TControl* c) { btnNewClick(c); };
  btnOpen->OnClick = [this](TControl* c) { btnOpenClick(c); };
  btnSave->OnClick = [this](TControl* c) { btnSaveClick(c); };
  btnAdd->OnClick = [this](TControl* c) { btnAddClick(c); };
  btnRemove->OnClick = [this](TControl* c) { btnRemoveClick(c); };
  btnClear->OnClick = [this](TControl* c) { btnClearClick(c); };
  cbDrives->OnChange = [this](TControl* c) { cbDrivesChange(c); };
  bEject->OnClick = [this](TControl* c) { bEjectClick(c); };
  bBurn->OnClick = [this](TControl* c) { bBurnClick(c); };
  // These act on the recorder through the main window's own buttons.
  const auto forward = []<class Button>(Button* TForm1::*button) {
    return [button](TControl*) {
      if (Main() && Main()->*button) (Main()->*button)->Click();
    };
  };
  // The drive and disc windows and the erase window act on the drive
  // chosen here, not on the main window's.
  bCaps->OnClick = [this](TControl*) { ShowDriveInformation(cbDrives->Text()); };
  bDisc->OnClick = [this](TControl*) { ShowDiscInformation(cbDrives->Text()); };
  bAdvance->OnClick = forward(&TForm1::bAdvance);
  btnErase->OnClick = [this](TControl*) { OpenEraseWindow(cbDrives->Text(), this); };
  // The copy window opens over this one, as from the start page, and
  // writes to the drive chosen here.
  btnClone->OnClick = [this](TControl*) { OpenCopyWindow(cbDrives->Text()); };
  btnAbout->OnClick = [](TControl*) { ShowAboutBox(); };
  btnHelp->OnClick = [](TControl*) { OpenHelpFile(); };
}

void TAudioForm::BuildPopups() {
  auto item = [this](TSeSkinPopupMenu* menu, const QString& caption, std::function<void()> action) {
    auto* it = Create<TSeSkinItem>(this);
    it->SetCaption(caption);
    if (action) it->OnClick = [action](TComponent*) { action(); };
    menu->Items()->Add(it);
    return it;
  };
  ppmAdd = Create<TSeSkinPopupMenu>(this);
  ppmAdd->SetSkinEngine(AppSkinEngine());
  cmiAddFile = item(ppmAdd, "Add Files", [this] { cmiAddFileClick(); });
  item(ppmAdd, "-", nullptr);
  cmiAddFolder = item(ppmAdd, "Add Folder", [this] { cmiAddFolderClick(); });
  ppmList = Create<TSeSkinPopupMenu>(this);
  ppmList->SetSkinEngine(AppSkinEngine());
  item(ppmList, "Add Files", [this] { cmiAddFile->DoClick(); });
  item(ppmList, "Add Folder", [this] { cmiAddFolder->DoClick(); });
  item(ppmList, "-", nullptr);
  item(ppmList, "Remove", [this] { btnRemoveClick(); });
  item(ppmList, "Clear", [this] { btnClearClick(); });
  clbox->SetPopupMenu(ppmList);
}

void TAudioForm::CopyDrives() {
  cbDrives->Items()->Clear();
  if (Main()) {
    TStrings* writers = Main()->cbDrives->Items();
    for (int i = 0; i < writers->Count(); ++i) cbDrives->Items()->Add(writers->Strings(i));
  }
  if (cbDrives->Items()->Count() > 0) {
    cbDrives->SetItemIndex(0);
    cbDrivesChange();
  }
}

TTrackList ReadTrackList(const QString& file_name) {
  TTrackList list;
  const auto refuse = [&](const QString& why) {
    list.Refusal = "\"" + file_name + "\" is not a track list: " + why + ".";
    return list;
  };
  const std::string native = QFile::encodeName(file_name).toStdString();
  struct stat info {};
  if (::stat(native.c_str(), &info) != 0) return refuse(QString::fromStdString(SysErrorMessage(errno)));
  // A pipe would keep the read waiting.
  if (!S_ISREG(info.st_mode)) return refuse("it is no regular file");
  if (info.st_size > kMaxTrackListBytes)
    return refuse(QString("it is %1 bytes long, far more than the paths of the %2 tracks an audio CD holds")
                      .arg(static_cast<qint64>(info.st_size))
                      .arg(kMaxAudioCdTracks));
  std::string text;
  try {
    text = ReadWholeFile(native);
  } catch (const Exception& e) {
    return refuse(QString::fromStdString(e.Message()));
  }
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  const QString decoded = utf8(QByteArrayView(text.data(), qsizetype(text.size())));
  if (utf8.hasError()) return refuse("it is not text (it holds bytes that are not UTF-8)");
  const bool control = std::any_of(decoded.cbegin(), decoded.cend(), [](QChar c) {
    return (c.unicode() < 0x20 && c != '\r' && c != '\n' && c != '\t') || c.unicode() == 0x7F;
  });
  if (control) return refuse("it is not text (it holds control characters)");
  for (const QString& line : decoded.split(QRegularExpression("\r\n|\r|\n")))
    if (!line.isEmpty()) list.Tracks << line;
  if (list.Tracks.size() > kMaxAudioCdTracks) {
    const qsizetype count = list.Tracks.size();
    list.Tracks.clear();
    return refuse(
        QString("it names %1 tracks, and an audio CD holds at most %2").arg(count).arg(kMaxAudioCdTracks));
  }
  return list;
}

namespace {

// What the reading thread has found so far, taken in by the window.
struct TReadLengths {
  std::mutex lock;
  QStringList lengths;
};

// Reads the lengths of `files` in turn into `into`, until `stop`.
void ReadLengths(const QStringList& files, TReadLengths& into, const std::atomic<bool>& stop) {
  TMonkey monkey;
  for (const QString& file : files) {
    if (stop) return;
    const QString length = AudioLengthText(file, monkey, &stop);
    const std::lock_guard guard(into.lock);
    into.lengths << length;
  }
}

}  // namespace

bool TracksFitAnAudioCd(int listed, int adding) {
  if (listed + adding <= kMaxAudioCdTracks) return true;
  MessageBox(QString("An audio CD holds at most %1 tracks. The list holds %2, and these %3 would make %4: none of "
                     "them was added.")
                 .arg(kMaxAudioCdTracks)
                 .arg(listed)
                 .arg(adding)
                 .arg(listed + adding),
             "Information", MB_OK | MB_ICONINFORMATION);
  return false;
}

bool TAudioForm::AddTracks(const QStringList& files, const std::function<QString(int read, int of)>& doing) {
  if (files.isEmpty()) return true;
  const int before = clbox->Items()->Count();
  if (!TracksFitAnAudioCd(before, static_cast<int>(files.size()))) return false;
  const bool was_modified = Modified;
  auto read = std::make_shared<TReadLengths>();
  int shown = 0;
  // The rows come as their lengths are read.
  const auto take_in = [&] {
    QStringList lengths;
    {
      const std::lock_guard guard(read->lock);
      lengths = read->lengths.mid(shown);
    }
    for (const QString& length : lengths) {
      TListItem* row = clbox->Items()->Add();
      row->SetCaption(files[shown++]);
      row->SubItems()->Add(length);
    }
  };
  TAddingBox box{std::chrono::milliseconds(AddingBoxAfterMs)};
  const bool whole = RunWhileServing(
      box, [files, read](const std::atomic<bool>& stop) { ReadLengths(files, *read, stop); },
      [&] { return doing(shown, static_cast<int>(files.size())); }, take_in);
  box.Close();
  if (!whole) {
    while (clbox->Items()->Count() > before) clbox->Items()->Delete(clbox->Items()->Count() - 1);
    Modified = was_modified;
    return false;
  }
  Modified = true;
  return true;
}

bool TAudioForm::AddFolder(const QString& folder) {
  QString path = folder;
  while (path.size() > 1 && path.endsWith('/')) path.chop(1);
  TSearchRec rec;
  const std::string native = QFile::encodeName(path).toStdString();
  if (FindFirst(native + "/" + kAudioFileMask, 0, rec) != 0) return true;
  QStringList names;
  do {
    names << QFile::decodeName(QByteArray::fromStdString(rec.Name));
  } while (FindNext(rec) == 0);
  FindClose(rec);
  // A folder of many tracks puts up a box with Abort after a moment; Abort
  // and the program's end stop the adding, and none of the folder's tracks
  // stays.
  QStringList files;
  for (const QString& name : names) files << path + "/" + name;
  return AddTracks(files, [&](int added, int of) {
    return QString("Adding the tracks of \"%1\": %2 of %3.\n\nAbort adds none of them.").arg(path).arg(added).arg(of);
  });
}

void TAudioForm::AddDropped(const QStringList& paths) {
  const int before = clbox->Items()->Count();
  const bool was_modified = Modified;
  for (const QString& path : paths) {
    if (Application().Terminated()) break;
    const bool added = QFileInfo(path).isDir() ? AddFolder(path) : AddTracks({path}, [&](int, int) {
      return QString("Reading the length of \"%1\".\n\nAbort adds none of the tracks dropped.").arg(path);
    });
    if (!added) {
      // Nothing of a drop that was stopped stays.
      while (clbox->Items()->Count() > before) clbox->Items()->Delete(clbox->Items()->Count() - 1);
      Modified = was_modified;
      RecalcTotalLength();
      return;
    }
  }
  RecalcTotalLength();
  Modified = true;
}

void TAudioForm::SwapWithSelected(int target) {
  TListItem* selected = clbox->Selected();
  if (!selected || target < 0 || target >= clbox->Items()->Count() || target == selected->Index()) return;
  TListItem* other = clbox->Items()->Item(target);
  const QString caption = selected->Caption();
  const QString length = selected->SubItems()->Strings(0);
  selected->SetCaption(other->Caption());
  selected->SubItems()->SetStrings(0, other->SubItems()->Strings(0));
  other->SetCaption(caption);
  other->SubItems()->SetStrings(0, length);
  Modified = true;
}

QStringList TAudioForm::Tracks() const {
  QStringList tracks;
  for (int i = 0; i < clbox->Items()->Count(); ++i) tracks << clbox->Items()->Item(i)->Caption();
  return tracks;
}

int TAudioForm::TrackSeconds(int row) const {
  if (row < 0 || row >= clbox->Items()->Count()) return 0;
  const TStrings* sub = clbox->Items()->Item(row)->SubItems();
  return sub->Count() > 0 ? LengthTextSeconds(sub->Strings(0)) : 0;
}

void TAudioForm::RecalcTotalLength() {
  long long total = 0;
  for (int i = 0; i < clbox->Items()->Count(); ++i) total += TrackSeconds(i);
  TotalSeconds = static_cast<int>(std::min<long long>(total, INT32_MAX));
  ProgressBar1->SetHint(MinutesSeconds(TotalSeconds));
  ProgressBar1->SetWidth(static_cast<int>(std::nearbyint(TotalSeconds / double(kSecondsPerPixel))));
}

void TAudioForm::EmptyList() {
  clbox->Items()->Clear();
  TotalSeconds = 0;
  ProgressBar1->SetHint("00:00");
  ProgressBar1->SetWidth(0);
}

void TAudioForm::btnAddClick(TControl*) {
  const QPoint at = QCursor::pos();
  ppmAdd->Popup(at.x(), at.y());
}

void TAudioForm::cmiAddFileClick(TComponent*) {
  if (OpenDialog2->Execute())
    AddTracks(OpenDialog2->Files, [](int read, int of) {
      return QString("Adding the tracks chosen: %1 of %2.\n\nAbort adds none of them.").arg(read).arg(of);
    });
  RecalcTotalLength();
}

void TAudioForm::cmiAddFolderClick(TComponent*) {
  if (DirDialog1->Execute()) AddFolder(DirDialog1->Selection());
  RecalcTotalLength();
}

void TAudioForm::btnRemoveClick(TControl*) {
  if (clbox->SelCount() == 0) return;
  clbox->Items()->BeginUpdate();
  for (int i = clbox->Items()->Count() - 1; i >= 0; --i)
    if (clbox->Items()->Item(i)->Selected()) clbox->Items()->Delete(i);
  clbox->Items()->EndUpdate();
  RecalcTotalLength();
  Modified = true;
}

void TAudioForm::btnClearClick(TControl*) {
  if (clbox->Items()->Count() > 0) Modified = true;
  EmptyList();
}

bool TAudioForm::QuerySave() {
  if (!Modified) return true;
  const int answer = MessageBox(kSaveQuestion, "Query", MB_YESNOCANCEL | MB_ICONQUESTION);
  if (answer == IDCANCEL) return false;
  if (answer == IDYES) btnSaveClick();
  return true;
}

void TAudioForm::btnNewClick(TControl*) {
  if (!QuerySave()) return;
  EmptyList();
  Modified = false;
}

void TAudioForm::SayOpenStopped(const QString& file) {
  // An Abort of the user's own leaves the list as it was, which says enough.
  if (Application().Terminated())
    SayOnStderr(("the program is ending: the opening of \"" + file +
                 "\" in the audio CD window was stopped, and none of its tracks was loaded")
                    .toStdString());
}

void TAudioForm::btnOpenClick(TControl*) {
  if (!OpenDialog1->Execute()) return;
  const QString file = OpenDialog1->FileName;
  // The list, and then each track's length, are read off this thread: a
  // list on a slow file system, or naming huge files, holds neither the
  // windows, Abort nor the program's end.
  auto list = std::make_shared<TTrackList>();
  {
    TAddingBox box{std::chrono::milliseconds(AddingBoxAfterMs)};
    const bool read = RunWhileServing(
        box, [file, list](const std::atomic<bool>&) { *list = ReadTrackList(file); },
        [&] { return QString("Opening \"%1\".\n\nAbort loads nothing.").arg(file); });
    if (!read) {
      SayOpenStopped(file);
      return;
    }
  }
  if (!list->Refusal.isEmpty()) {
    MessageBox(list->Refusal + "\nNothing was loaded.", "Not a track list", MB_OK | MB_ICONERROR);
    return;
  }
  // The list shown stays until the new one is read whole.
  const QStringList shown = Tracks();
  QStringList lengths;
  for (int i = 0; i < clbox->Items()->Count(); ++i) lengths << clbox->Items()->Item(i)->SubItems()->Strings(0);
  const bool was_modified = Modified;
  EmptyList();
  const bool whole = AddTracks(list->Tracks, [&](int read, int of) {
    return QString("Opening \"%1\": the lengths of %2 of its %3 tracks read.\n\nAbort loads none of them.")
        .arg(file)
        .arg(read)
        .arg(of);
  });
  if (!whole) {
    for (int i = 0; i < shown.size(); ++i) {
      TListItem* row = clbox->Items()->Add();
      row->SetCaption(shown[i]);
      row->SubItems()->Add(lengths[i]);
    }
    Modified = was_modified;
    RecalcTotalLength();
    SayOpenStopped(file);
    return;
  }
  Modified = false;
  RecalcTotalLength();
}

bool TAudioForm::btnSaveClick(TControl*) {
  if (!SaveDialog1->Execute()) return false;
  QString text;
  for (const QString& track : Tracks()) text += track + "\r\n";
  WriteFileAtomically(QFile::encodeName(SaveDialog1->FileName).toStdString(), text.toUtf8().toStdString());
  Modified = false;
  return true;
}

void TAudioForm::bBurnClick(TControl*) {
  // A burn that goes on (its window put aside) is shown, not replaced.
  if (TAudioBurningForm* burning = AppForms().AudioBurningForm; burning && burning->ShowRunningBurn()) {
    Hide();
    return;
  }
  // The drive of a run that just ended comes back with its process.
  if (TAudioBurningForm* burning = AppForms().AudioBurningForm) burning->AwaitProcessEnd();
  // Refused before anything is written or started: an earlier run's audio
  // process would take this run's job for its own and show its progress in
  // this run's window.
  if (const QString earlier = EarlierAudioBurnRunning(); !earlier.isEmpty()) {
    MessageBox(earlier + " No other audio CD can be burned while it writes.", "Information", MB_OK | MB_ICONINFORMATION);
    return;
  }
  if (cbDrives->Text().isEmpty()) {
    MessageBox("There is no drive to burn the audio CD on: no recorder of this machine is free for this "
               "program. Start the program again once a recorder is connected and free.",
               "Information", MB_OK | MB_ICONINFORMATION);
    return;
  }
  if (Main()) {
    TQCDBurner& r = Main()->qcdb();
    const std::string id = cbDrives->Text().toStdString();
    if (r.SelectedDeviceId != id) r.SetDeviceID(id);
    if (!ConfirmDiscReady(r)) return;
  }
  audio_exchange::Job job;
  job.Tracks = Tracks();
  job.Drive = cbDrives->Text();
  QString error;
  if (!audio_exchange::WriteJob(audio_exchange::ExchangeFilePath(), job, true, &error)) {
    MessageBox("The audio CD cannot be burned: " + error, "Information", MB_OK | MB_ICONINFORMATION);
    return;
  }
  TAudioBurningForm* burning = AppForms().AudioBurningForm;
  if (!burning) return;
  burning->Mode = "Burn";
  burning->ReturnToAudioForm = true;
  Hide();
  burning->Show();
}

void TAudioForm::cbDrivesChange(TControl*) {
  cbDrives->SetHint(cbDrives->Text());
  char letter = 0;
  if (Main() && !cbDrives->Text().isEmpty()) {
    TQCDBurner& r = Main()->qcdb();
    const std::string id = cbDrives->Text().toStdString();
    if (r.SelectedDeviceId != id) r.SetDeviceID(id);
    letter = r.GetDriveLetter();
  }
  lDrive->SetCaption(letter == 0 ? QString("  Drive :") : QString("Drive %1:").arg(QChar(letter)));
}

void TAudioForm::bEjectClick(TControl*) {
  if (!Main() || cbDrives->Text().isEmpty()) return;
  TQCDBurner& r = Main()->qcdb();
  const std::string id = cbDrives->Text().toStdString();
  if (r.SelectedDeviceId != id) r.SetDeviceID(id);
  ToggleTray(r);
}

bool TAudioForm::CloseQuery() {
  if (!QuerySave()) return false;
  Modified = false;
  return TForm::CloseQuery();
}

void TAudioForm::DoClose(TCloseAction& action) {
  TForm::DoClose(action);
  if (AppForms().StartForm) AppForms().StartForm->Show();
}

TAudioForm* CreateAudioForms() {
  auto* audio = Create<TAudioForm>(nullptr);
  AppForms().AudioForm = audio;
  auto* burning = Create<TAudioBurningForm>(nullptr);
  AppForms().AudioBurningForm = burning;
  if (TStartForm* start = AppForms().StartForm) {
    start->OpenAudio = [start, audio] {
      // While an audio CD is burned, the way into audio burning leads to it.
      if (TAudioBurningForm* running = AppForms().AudioBurningForm; running && running->ShowRunningBurn())
        return;
      start->Hide();
      const TAppStrings& s = AppStrings();
      audio->SetTitle(s.ProductName + " V" + s.ProductVersion + " - Burn Audio CD");
      audio->ShowOnScreen();
      audio->btnNew->Click();
    };
  }
  if (TScheduleForm* schedule = AppForms().ScheduleForm) {
    schedule->StartScheduledAudioBurn = [burning](const QStringList& tracks,
                                                  const TScheduleOptions& options) {
      return burning->StartScheduled(tracks, options);
    };
  }
  return audio;
}
