// The item-parent registry: the component classes that take top-level
// items read from a form.

#include <utility>
#include <vector>

#include "skin/se_menus.h"

namespace se {

namespace {
std::vector<TSeItemParentClass>& ItemParents() {
  static std::vector<TSeItemParentClass> registry;
  return registry;
}
}  // namespace

void RegisterItemParent(const std::string& name, std::function<bool(const TComponent*)> isA,
                        std::function<void(TComponent*, TSeCustomItem*)> addItem,
                        std::function<std::string()> getItemClass) {
  auto& registry = ItemParents();
  for (TSeItemParentClass& record : registry)
    if (record.name == name) {
      record.addItem = std::move(addItem);
      record.getItemClass = std::move(getItemClass);
      ++record.count;
      return;
    }
  registry.push_back({name, std::move(isA), std::move(addItem), std::move(getItemClass), 1});
}

void UnregisterItemParent(const std::string& name) {
  auto& registry = ItemParents();
  for (auto it = registry.begin(); it != registry.end(); ++it)
    if (it->name == name) {
      if (--it->count <= 0) registry.erase(it);
      break;
    }
}

const TSeItemParentClass* FindItemParent(const TComponent* component) {
  const auto& registry = ItemParents();
  if (!component) return nullptr;
  for (auto it = registry.rbegin(); it != registry.rend(); ++it)
    if (it->isA && it->isA(component)) return &*it;
  return nullptr;
}

int ItemParentCount() { return static_cast<int>(ItemParents().size()); }

}  // namespace se
