/*
 * Keeps the folder tree, a hidden tree of the whole compilation and the list of one folder's
 * entries in step. The hidden trv2 is the source of truth: loading and editing write to it, while
 * saving, sizing and walking read only from it. trvDir nodes and list rows hold raw pointers into
 * it, so a node's deletion must be matched by dropping or refilling whatever points there. Most
 * edits end in Changed, which notifies the owner. New or Load has to run first, since the other
 * methods need a disc root to work on.
 */
#include "app/Unit1Editor.h"

#include <QCoreApplication>
#include <QFileInfo>

#include "platform/core/Formats.h"
#include "platform/gui/Clipboard.h"
#include "platform/gui/ListView.h"
#include "platform/gui/TreeView.h"

namespace {

// Entries copied in the compilation leave their mark on the desktop's
// clipboard: whatever is copied after them, anywhere, takes their place
// there, and Paste pastes that instead.
const QString kEntriesFormat = QStringLiteral("Compilation Entries");

// The process id separates running instances and the counter separates copies within one, so the
// third copy in process 4120 gives "4120 3".
QByteArray NewClipMark() {
  static int copies = 0;
  return QString("%1 %2").arg(QCoreApplication::applicationPid()).arg(++copies).toUtf8();
}

// An asterisk anywhere makes the text an entry; any other text counts as a folder name.
bool IsEntryText(const QString& text) { return text.contains('*'); }

std::int64_t EntrySize(const QString& text) {
  TTaskNode node{text.toStdString(), {}};
  return ::CompilationSize(node);
}

// Folder names add nothing themselves: a folder with entries of 100 and 50 and a subfolder holding
// 25 gives 175.
std::int64_t SubtreeSize(TTreeNode* node) {
  std::int64_t total = IsEntryText(node->Text()) ? EntrySize(node->Text()) : 0;
  for (TTreeNode* child = node->GetFirstChild(); child; child = child->GetNextSibling())
    total = AddSaturated(total, SubtreeSize(child));
  return total;
}

}  // namespace

TCompilationEditor::TCompilationEditor(TTreeView* trvDir, TTreeView* trv2, TListView* clbox)
    : trvDir_(trvDir), trv2_(trv2), clbox_(clbox) {}

QString TCompilationEditor::EntryText(const QString& source, std::int64_t size) {
  return QString::fromStdString(TaskEntryText(source.toStdString(), TaskSizeText(size)));
}

// Text that does not split as an entry comes back unchanged.
QString TCompilationEditor::EntrySource(const QString& entry_text) {
  const std::optional<TTaskEntry> entry = SplitTaskEntry(entry_text.toStdString());
  return entry ? QString::fromStdString(entry->Source) : entry_text;
}

TTreeNode* TCompilationEditor::DiscRoot() const { return trvDir_->Items()->GetFirstNode(); }

// Relies on the pointer AddFolderPair stored; null passes through, so the result of SelectedFolder
// can be handed in unchecked.
TTreeNode* TCompilationEditor::Twin(TTreeNode* folder) const {
  return folder ? static_cast<TTreeNode*>(folder->Data()) : nullptr;
}

// Null only while trvDir has no nodes at all.
TTreeNode* TCompilationEditor::SelectedFolder() const {
  return trvDir_->Selected() ? trvDir_->Selected() : DiscRoot();
}

bool TCompilationEditor::Empty() const {
  TTreeNode* root = trv2_->Items()->GetFirstNode();
  return !root || root->Count() == 0;
}

// Null parents make the pair the two roots. Entries never come through here, as they have no node
// in trvDir.
TTreeNode* TCompilationEditor::AddFolderPair(TTreeNode* dir_parent, TTreeNode* all_parent, const QString& name) {
  TTreeNode* all = trv2_->Items()->AddChild(all_parent, name);
  TTreeNode* dir = trvDir_->Items()->AddChild(dir_parent, name);
  dir->SetData(all);
  const bool root = dir_parent == nullptr;
  // The root shows image 0 in both states; other folders show 1, or 2 while selected.
  dir->SetImageIndex(root ? 0 : 1);
  dir->SetSelectedIndex(root ? 0 : 2);
  return dir;
}

void TCompilationEditor::New(const QString& disc_name) {
  clbox_->Items()->Clear();
  trvDir_->Items()->Clear();
  trv2_->Items()->Clear();
  // The cut nodes lived in the tree just cleared, so their pointers must go too. With the mode at
  // None, a mark still on the clipboard no longer leads to PasteEntries.
  clip_.clear();
  clip_nodes_.clear();
  clip_mode_ = ClipMode::None;
  TTreeNode* root = AddFolderPair(nullptr, nullptr, disc_name);
  trvDir_->SetSelected(root);
  FillFileList();
}

bool TCompilationEditor::LoadChildren(const TTaskNode& node, TTreeNode* dir_parent, TTreeNode* all_parent,
                                      const std::function<bool()>& go_on) {
  for (const TTaskNode& child : node.Children) {
    if (go_on && !go_on()) return false;
    const QString text = QString::fromStdString(child.Text);
    if (child.IsEntry()) {
      trv2_->Items()->AddChild(all_parent, text);
    } else {
      TTreeNode* dir = AddFolderPair(dir_parent, all_parent, text);
      // A stop deep in the tree ends the loops of all outer levels as well.
      if (!LoadChildren(child, dir, Twin(dir), go_on)) return false;
    }
  }
  return true;
}

bool TCompilationEditor::Load(const TTaskNode& root, const std::function<bool()>& go_on) {
  trvDir_->Items()->BeginUpdate();
  trv2_->Items()->BeginUpdate();
  New(QString::fromStdString(root.Text));
  // The result is kept instead of returned at once, so that both EndUpdate calls run after a
  // stopped load too.
  const bool whole = LoadChildren(root, DiscRoot(), Twin(DiscRoot()), go_on);
  trv2_->Items()->EndUpdate();
  trvDir_->Items()->EndUpdate();
  DiscRoot()->Expand(false);
  trvDir_->SetSelected(DiscRoot());
  // New filled the list while the root was still empty, so it is filled again from the loaded
  // nodes.
  FillFileList();
  return whole;
}

void TCompilationEditor::SaveNode(TTreeNode* node, TTaskNode& out) const {
  out.Text = node->Text().toStdString();
  for (TTreeNode* child = node->GetFirstChild(); child; child = child->GetNextSibling()) {
    out.Children.emplace_back();
    // The reference stays valid during the recursion, which grows only the child's own Children
    // and not this vector.
    SaveNode(child, out.Children.back());
  }
}

TTaskNode TCompilationEditor::Save() const {
  TTaskNode root;
  if (TTreeNode* node = trv2_->Items()->GetFirstNode()) SaveNode(node, root);
  return root;
}

TTreeNode* TCompilationEditor::AppendEntry(TTreeNode* folder_twin, const QString& text) {
  return trv2_->Items()->AddChild(folder_twin, text);
}

bool TCompilationEditor::AddSources(const QStringList& paths) {
  if (!trvDir_->Selected()) trvDir_->SetSelected(DiscRoot());
  if (!Twin(SelectedFolder())) return false;
  // Every source is measured before any is added: a count that was
  // stopped leaves the compilation as it was.
  QStringList texts;
  // Works on a copy of the path: "/data/music//" becomes "/data/music", while "/" alone is kept.
  for (QString path : paths) {
    while (path.size() > 1 && path.endsWith('/')) path.chop(1);
    const bool folder = QFileInfo(path).isDir();
    // Without a SizeOf callback every source is listed with size 0.
    const std::optional<std::int64_t> size = SizeOf ? SizeOf(path, folder) : std::optional<std::int64_t>(0);
    if (!size) return false;
    texts << EntryText(path, *size);
  }
  // The folder is looked up again: the window's events ran meanwhile.
  TTreeNode* target = Twin(SelectedFolder());
  if (!target) return false;
  for (const QString& text : texts) AppendEntry(target, text);
  FillFileList();
  Changed();
  return true;
}

void TCompilationEditor::FillFileList() {
  TTreeNode* twin = Twin(SelectedFolder());
  if (!twin) return;
  TListItems* items = clbox_->Items();
  items->BeginUpdate();
  items->Clear();
  for (TTreeNode* child = twin->GetFirstChild(); child; child = child->GetNextSibling()) {
    const std::optional<TTaskEntry> entry = SplitTaskEntry(child->Text().toStdString());
    // Subfolders are children of the twin too, but their names do not split as entries.
    if (!entry) continue;
    TListItem* item = items->Add();
    item->SetCaption(QString::fromStdString(entry->Source));
    item->SubItems()->Add(QString::fromStdString(entry->SizeText));
    // Removing and cutting reach the entry through this pointer, so a row must not outlive its
    // node.
    item->SetData(child);
  }
  items->EndUpdate();
}

void TCompilationEditor::RemoveSelectedEntries() {
  if (clbox_->SelCount() == 0) return;
  TListItems* items = clbox_->Items();
  // Runs backwards so that deleting a row does not shift those still to be visited: with rows 1
  // and 2 selected, 2 goes first and 1 keeps its index.
  for (int i = items->Count() - 1; i >= 0; --i) {
    TListItem* item = items->Item(i);
    if (!item->Selected()) continue;
    if (auto* node = static_cast<TTreeNode*>(item->Data())) node->Delete();
    items->Delete(i);
  }
  Changed();
}

// Affects only the entries listed for the current folder; its subfolders stay.
void TCompilationEditor::RemoveAllEntries() {
  TListItems* items = clbox_->Items();
  while (items->Count() > 0) {
    if (auto* node = static_cast<TTreeNode*>(items->Item(0)->Data())) node->Delete();
    items->Delete(0);
  }
  Changed();
}

// Equal names under one parent are accepted, as pairs are linked by pointer and not by name.
TTreeNode* TCompilationEditor::CreateFolder(const QString& name) {
  TTreeNode* parent = SelectedFolder();
  if (!parent) return nullptr;
  TTreeNode* dir = AddFolderPair(parent, Twin(parent), name);
  parent->Expand(false);
  Changed();
  return dir;
}

void TCompilationEditor::RemoveSelectedFolder() {
  TTreeNode* folder = trvDir_->Selected();
  if (!folder || folder == DiscRoot()) return;
  // Cut entries inside the folder go with it.
  TTreeNode* twin = Twin(folder);
  // Must run before the twin is deleted, because HasAsParent reads nodes that would be gone
  // afterwards.
  std::erase_if(clip_nodes_, [twin](TTreeNode* n) { return n == twin || n->HasAsParent(twin); });
  twin->Delete();
  folder->Delete();
  FillFileList();
  Changed();
}

// Sets only the twin's text; the label in trvDir is not touched here.
void TCompilationEditor::RenameFolder(TTreeNode* folder, const QString& text) {
  if (TTreeNode* twin = Twin(folder)) twin->SetText(text);
  Changed();
}

void TCompilationEditor::CopyToClipboard(bool cut) {
  // With nothing selected, an earlier cut or copy stays available.
  if (clbox_->SelCount() == 0) return;
  clip_mode_ = cut ? ClipMode::Cut : ClipMode::Copy;
  clip_.clear();
  clip_nodes_.clear();
  TListItems* items = clbox_->Items();
  for (int i = 0; i < items->Count(); ++i) {
    TListItem* item = items->Item(i);
    if (!item->Selected()) continue;
    auto* node = static_cast<TTreeNode*>(item->Data());
    clip_ << node->Text();
    // Filled only for a cut; PasteEntries relies on it being empty after a copy.
    if (cut) clip_nodes_.push_back(node);
  }
  clip_mark_ = NewClipMark();
  Clipboard().SetData(kEntriesFormat, clip_mark_);
}

void TCompilationEditor::Cut() { CopyToClipboard(true); }
void TCompilationEditor::Copy() { CopyToClipboard(false); }

bool TCompilationEditor::Paste() {
  if (EntriesOnClipboard()) return PasteEntries();
  // Files copied in the explorer pane or in a file manager.
  const QStringList files = Clipboard().Files();
  if (files.isEmpty()) return false;
  return AddSources(files);
}

bool TCompilationEditor::EntriesOnClipboard() const {
  return clip_mode_ != ClipMode::None && !clip_.isEmpty() && Clipboard().Data(kEntriesFormat) == clip_mark_;
}

bool TCompilationEditor::PasteEntries() {
  if (!trvDir_->Selected()) return false;
  TTreeNode* target = Twin(trvDir_->Selected());
  // Entries cut from the folder they are pasted into stay where they are.
  const bool same_folder = !clip_nodes_.empty() && clip_nodes_.front()->Parent() == target;
  // The first node speaks for all, since a cut takes its rows from one folder's list. A copy
  // pasted into its own folder adds duplicates.
  if (clip_mode_ == ClipMode::Copy || !same_folder)
    for (const QString& text : clip_) AppendEntry(target, text);
  if (!same_folder)
    for (TTreeNode* node : clip_nodes_) node->Delete();
  clip_nodes_.clear();
  // Cut and copied entries alike can be pasted once; the next Paste looks for files instead.
  clip_mode_ = ClipMode::None;
  FillFileList();
  Changed();
  return true;
}

std::int64_t TCompilationEditor::CompilationSize() const {
  TTreeNode* root = trv2_->Items()->GetFirstNode();
  return root ? SubtreeSize(root) : 0;
}

void TCompilationEditor::WalkNode(TTreeNode* node, const QString& path, const Visitor& visitor) const {
  for (TTreeNode* child = node->GetFirstChild(); child; child = child->GetNextSibling()) {
    const QString text = child->Text();
    if (IsEntryText(text)) {
      if (visitor.Entry) visitor.Entry(path, EntrySource(text));
      if (visitor.Listed) visitor.Listed(EntrySource(text), EntrySize(text));
    } else {
      // A folder is reported before its contents. For A holding B, the calls are Folder("\", "A")
      // and then Folder("\A\", "B"); the root itself is not reported.
      if (visitor.Folder) visitor.Folder(path, text);
      WalkNode(child, path + text + "\\", visitor);
    }
  }
}

void TCompilationEditor::Walk(const Visitor& visitor) const {
  if (TTreeNode* root = trv2_->Items()->GetFirstNode()) WalkNode(root, "\\", visitor);
}

void TCompilationEditor::Changed() {
  if (OnChanged) OnChanged();
}
