// Right-to-left text in menus: it applies only in the Middle-East locales,
// which the program never reads from the system (a test or a caller sets
// it), and then by each item's BiDiMode.

#include "platform/gui/DrawText.h"
#include "skin/se_menus.h"
#include "skin/se_skinobject.h"

namespace se {

namespace {
bool& MiddleEast() {
  static bool middleEast = false;
  return middleEast;
}
}  // namespace

bool MenuMiddleEastLocale() { return MiddleEast(); }
void SetMenuMiddleEastLocale(bool value) { MiddleEast() = value; }

}  // namespace se

void TSeCustomItem::SetBiDiModeAll(int value) {
  bidi_mode_ = value;
  for (auto& child : items_) child->bidi_mode_ = value;
}

bool TSeCustomItem::UseRightToLeftReading() const {
  return se::MenuMiddleEastLocale() && bidi_mode_ != bdLeftToRight;
}

bool TSeCustomItem::UseRightToLeftAlignment() const {
  return se::MenuMiddleEastLocale() && bidi_mode_ == bdRightToLeft;
}

unsigned TSeCustomItem::DrawTextBiDiModeFlags(unsigned flags) const {
  if (UseRightToLeftAlignment()) {
    if (flags & DT_RIGHT)
      flags &= ~DT_RIGHT;
    else if (!(flags & DT_CENTER))
      flags |= DT_RIGHT;
  }
  if (UseRightToLeftReading()) flags |= DT_RTLREADING;
  return flags;
}
