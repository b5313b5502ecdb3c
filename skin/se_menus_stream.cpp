#include "skin/se_menus_stream.h"

#include <climits>
#include <map>
#include <memory>

#include "platform/gui/Controls.h"
#include "skin/se_menubar.h"
#include "skin/se_menus.h"
#include "skin/se_menus_actions.h"
#include "skin/se_popupmenu.h"

namespace {

std::map<std::string, std::function<TSeCustomItem*()>>& ItemClasses() {
  static std::map<std::string, std::function<TSeCustomItem*()>> classes = {
      {"TSeCustomItem", [] { return new TSeCustomItem(nullptr); }}};
  return classes;
}

// Every item a reading made, with where it goes.
struct ReadItem {
  std::unique_ptr<TSeCustomItem> item;
  const TSeComponentTree* image;
  int parent;  // index into the list, -1 for the menu itself
};

void ReadImages(const std::vector<TSeComponentTree>& images, int parent, std::vector<ReadItem>& out) {
  for (const TSeComponentTree& tree : images) {
    std::unique_ptr<TSeCustomItem> item(se::CreateItemOfClass(tree.image.className));
    if (!item) throw EReadError("Menu item class " + tree.image.className + " not found");
    item->BeginLoading();
    if (!tree.image.name.empty()) {
      try {
        item->SetName(tree.image.name);
      } catch (const EComponentError& e) {
        throw EReadError(e.what());
      }
    }
    TSePropertyReader reader(tree.image);
    item->DefineProperties(reader);
    reader.CheckAllUsed(tree.image.className);
    out.push_back({std::move(item), &tree, parent});
    ReadImages(tree.children, static_cast<int>(out.size()) - 1, out);
  }
}

}  // namespace

// ---- TSeCustomItem: streaming ---------------------------------------------

void TSeCustomItem::GetChildren(const std::function<void(TComponent*)>& proc) const {
  for (const auto& child : items_) proc(child.get());
}

TComponent* TSeCustomItem::GetParentComponent() const {
  if (!parent_) return nullptr;
  if (!parent_->parent_) return parent_->parent_component_;
  return parent_;
}

void TSeCustomItem::SetParentComponent(TComponent* value) {
  if (parent_) {
    // Leaves without being freed: whoever placed it next owns it.
    TSeCustomItem* old = parent_;
    auto& siblings = old->items_;
    for (auto it = siblings.begin(); it != siblings.end(); ++it)
      if (it->get() == this) {
        it->release();
        siblings.erase(it);
        break;
      }
    parent_ = nullptr;
    old->Changed();
  }
  if (!value) return;
  if (auto* item = dynamic_cast<TSeCustomItem*>(value)) {
    item->Add(this);
    return;
  }
  if (const se::TSeItemParentClass* record = se::FindItemParent(value); record && record->addItem)
    record->addItem(value, this);
}

void TSeCustomItem::DefineProperties(TSePropertyFiler& filer) {
  const bool reading = filer.Reading();
  TSeCustomItemActionLink* link = action_link_.get();
  // Written when the item's own value differs from a new item's; a value
  // the action gives is the action's to bring.
  auto stored = [&](bool linked, bool isDefault) { return reading || (!(link && linked) && !isDefault); };
  if (stored(link && link->IsCaptionLinked(), caption_.isEmpty()))
    if (std::string v = caption_.toStdString(); filer.Text("Caption", v) && reading)
      SetCaption(QString::fromStdString(v));
  if (stored(link && link->IsCheckedLinked(), !checked_))
    if (bool v = checked_; filer.Boolean("Checked", v) && reading) SetChecked(v);
  if (stored(link && link->IsEnabledLinked(), enabled_))
    if (bool v = enabled_; filer.Boolean("Enabled", v) && reading) SetEnabled(v);
  if (stored(link && link->IsHelpContextLinked(), help_context_ == 0))
    if (int v = help_context_; filer.Integer("HelpContext", v) && reading) SetHelpContext(v);
  if (stored(link && link->IsHintLinked(), hint_.isEmpty()))
    if (std::string v = hint_.toStdString(); filer.Text("Hint", v) && reading)
      SetHint(QString::fromStdString(v));
  if (stored(link && link->IsImageIndexLinked(), image_index_ == -1))
    if (int v = image_index_; filer.Bounded("ImageIndex", v, -1, INT_MAX) && reading) SetImageIndex(v);
  if (stored(false, !scrolled_))
    if (bool v = scrolled_; filer.Boolean("Scrolled", v) && reading) SetScrolled(v);
  if (stored(false, scroll_count_ == 0))
    if (int v = scroll_count_; filer.Bounded("ScrollCount", v, 0, INT_MAX) && reading) SetScrollCount(v);
  if (stored(link && link->IsShortCutLinked(), shortcut_ == 0))
    if (int v = shortcut_; filer.Bounded("ShortCut", v, 0, 0xFFFF) && reading)
      SetShortCut(static_cast<TShortCut>(v));
  if (stored(link && link->IsVisibleLinked(), visible_))
    if (bool v = visible_; filer.Boolean("Visible", v) && reading) SetVisible(v);
}

namespace se {

void RegisterItemClass(const std::string& name, std::function<TSeCustomItem*()> make) {
  ItemClasses()[name] = std::move(make);
}

TSeCustomItem* CreateItemOfClass(const std::string& name) {
  const auto& classes = ItemClasses();
  const auto it = classes.find(name);
  return it == classes.end() ? nullptr : it->second();
}

std::vector<TSeComponentTree> WriteMenuItems(const TComponent* menu) {
  std::vector<TComponent*> children;
  auto take = [&children](TComponent* c) { children.push_back(c); };
  if (auto* item = dynamic_cast<const TSeCustomItem*>(menu))
    item->GetChildren(take);
  else if (auto* bar = dynamic_cast<const TSeCustomMenuBar*>(menu))
    bar->GetChildren(take);
  else if (auto* popup = dynamic_cast<const TSeCustomPopupMenu*>(menu))
    popup->GetChildren(take);
  std::vector<TSeComponentTree> trees;
  for (TComponent* child : children) {
    auto* item = dynamic_cast<TSeCustomItem*>(child);
    if (!item || item->Kind() != 0) continue;
    TSeComponentTree tree;
    tree.image.className = item->ClassName();
    tree.image.name = item->Name();
    TSePropertyWriter writer(tree.image);
    item->DefineProperties(writer);
    tree.children = WriteMenuItems(item);
    trees.push_back(std::move(tree));
  }
  return trees;
}

void ReadMenuItems(TComponent* owner, TComponent* parent, const std::vector<TSeComponentTree>& images) {
  std::vector<ReadItem> read;
  ReadImages(images, -1, read);
  // Everything read well: the items take their places, parents first.
  std::vector<std::weak_ptr<int>> alive;
  std::vector<TSeCustomItem*> placed;
  for (ReadItem& r : read) {
    TSeCustomItem* item = r.item.release();
    if (owner) owner->InsertComponent(item);
    item->SetParentComponent(r.parent < 0 ? parent : placed[static_cast<std::size_t>(r.parent)]);
    // Nobody took it and nobody owns it: nothing would ever free it.
    if (!item->Parent() && !item->Owner()) {
      delete item;
      item = nullptr;
    }
    placed.push_back(item);
    alive.push_back(item ? item->AliveToken() : std::weak_ptr<int>());
  }
  for (std::size_t i = 0; i < placed.size(); ++i)
    if (!alive[i].expired()) placed[i]->EndLoading();
}

}  // namespace se
