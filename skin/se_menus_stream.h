#pragma once
// Menu items as child components of a form: each item's published
// properties go through the skin library's property filer (se_filer.h),
// and a menu's items become a tree of component images, nested as the
// text form nests objects. Reading makes each item of the class its image
// names (the item classes register themselves here), reads its values,
// then hands it to its parent: another item, or a menu bar or popup menu
// through the item-parent registry (se_menus.h).

#include <functional>
#include <string>
#include <vector>

#include "skin/se_filer.h"

class TComponent;
class TSeCustomItem;

namespace se {

// Item classes by the name an image gives them ("TSeCustomItem" is always
// known).
void RegisterItemClass(const std::string& name, std::function<TSeCustomItem*()> make);
// A new item of that class, or null for a name no item class has.
TSeCustomItem* CreateItemOfClass(const std::string& name);

// The items a menu bar, popup menu or item writes for a form: its children
// (GetChildren) that are items, each with its own children nested. The
// items a bar makes itself (the MDI items) are not written.
std::vector<TSeComponentTree> WriteMenuItems(const TComponent* menu);
// Makes the items of `images` and places them under `parent` (an item, a
// menu bar or a popup menu), `owner` owning what no parent takes. Every
// image is checked before anything is placed: an unknown class or a bad
// value raises EReadError and leaves the menu as it was. The items are
// loaded (Loaded runs) once the whole tree is in place.
void ReadMenuItems(TComponent* owner, TComponent* parent, const std::vector<TSeComponentTree>& images);

}  // namespace se
