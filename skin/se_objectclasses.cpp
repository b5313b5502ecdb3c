/*
 * Draws skin objects whose colours, fonts or bitmap pieces depend on their state, and runs what
 * caption buttons do to their window frame. Properties are declared through a filer, then
 * AfterLoad swaps the loaded bitmap links for ones found in the skin's bitmaps; until a link is
 * valid, the picture objects paint nothing from it. Drawing picks one link for the current state,
 * falls back to the normal picture, and ends in a shared nine-slice routine. Colour and font
 * objects instead put the state's values into the base object for one drawing and then put the old
 * ones back. The helpers in namespace se are shared with the second family of classes, which is
 * registered from here too.
 */
#include "skin/se_objectclasses.h"

#include <QApplication>
#include <QIcon>
#include <utility>

#include "platform/gui/Forms.h"
#include "skin/se_drawing.h"
#include "skin/se_objectclasses2.h"

namespace {

// Stands in the order of TscTileStyle, 0 for tsTile to 2 for tsCenter. The table is handed to the
// filer together with the enum field, so a new style needs an entry at the same position.
constexpr const char* kTileStyleNames[] = {"tsTile", "tsStretch", "tsCenter"};
// Runs parallel to TSeAction, from sbaNone at 0 to sbaCustom at 11; keep the two in step.
constexpr const char* kActionNames[] = {"sbaNone",     "sbaClose",   "sbaHelp",      "sbaMinimize",
                                        "sbaMaximize", "sbaRestore", "sbaRollUp",    "sbaRollDown",
                                        "sbaTray",     "sbaSysMenu", "sbaRollPanel", "sbaCustom"};

// Counts osPressed as hot. TSeActiveBitmap does its own test without osPressed, so the two are not
// interchangeable.
bool HotLike(TSeObjectState s) { return s == osHot || s == osPressed || s == osFocused; }

// clNone means that there is no colour, so it is returned before the conversion could turn it into
// a real one.
TColor Shifted(TColor color, int delta) {
  if (color == clNone) return color;
  return se::ArgbToColor(se::ShiftArgbHue(se::ColorToArgb(color, 255), delta));
}

void ShiftFont(TFont& font, int delta) { font.SetColor(Shifted(font.Color(), delta)); }

// Gives the target its own copy, so two objects do not share a link. The copy is built before the
// old link is released, which lets an object be assigned to itself; references taken earlier to
// the old link dangle afterwards.
void CopyLink(std::unique_ptr<TSeBitmapLink>& to, const TSeBitmapLink& from) {
  to = std::make_unique<TSeBitmapLink>(from);
}

// Corners keep their size in the picture. A zero margin makes the source empty, and nothing is
// drawn.
void DrawCorner(TCanvas& canvas, TSeBitmap& bitmap, const TRect& src, int x, int y, bool masked) {
  if (src.Width() <= 0 || src.Height() <= 0) return;
  bitmap.DrawRect(canvas, x, y, src, masked);
}

}  // namespace

namespace se {

std::span<const char* const> TileStyleNames() { return kTileStyleNames; }
std::span<const char* const> ActionNames() { return kActionNames; }

// One part of a nine-slice picture. tsCenter draws unscaled and centred in
// the whole object, whatever the part's own area.
void DrawBitmapPart(TCanvas& canvas, TSeBitmap& bitmap, const TRect& src, const TRect& dest, TscTileStyle style,
              bool masked, const TRect& object) {
  // Two negative sides multiply to a positive area, -2 by -3 gives 6, so the width is tested as
  // well. The product is 64-bit so that large sides cannot overflow it.
  if (std::int64_t(src.Width()) * std::int64_t(src.Height()) <= 0 || src.Width() <= 0) return;
  switch (style) {
    case tsTile:
      bitmap.TileDraw(canvas, dest, src, masked);
      break;
    case tsStretch:
      bitmap.StretchDraw(canvas, dest, src, masked);
      break;
    case tsCenter:
      // For an object at left 10 and 100 wide, a part 40 wide starts at 10 + (100 - 40) / 2 = 40.
      // A part wider than the object gets a negative offset and sticks out on both sides.
      bitmap.DrawRect(canvas, object.Left + (object.Width() - src.Width()) / 2,
                      object.Top + (object.Height() - src.Height()) / 2, src, masked);
      break;
  }
}

// Works in two steps: the window state first decides visibility afresh, then the frame's icons may
// hide the button but never show it. A state that is not a window state, such as osHot, leaves the
// visibility as it was before the second step.
void ShowSystemButtonFor(TSeSkinObject& button, TSeAction action, TSeObjectState state) {
  TSeFrameActions* form = button.GetSkinForm();
  if (!form) return;
  // Shows the button before looking for a match, so one hidden by the previous window state comes
  // back. Actions in none of the lists, such as sbaClose, are visible in all four states.
  auto hideFor = [&](std::initializer_list<TSeAction> actions) {
    button.SetVisible(true);
    for (TSeAction a : actions)
      if (action == a) button.SetVisible(false);
  };
  switch (state) {
    case osNormal:
      hideFor({sbaRestore, sbaRollDown});
      break;
    case osMaximized:
      hideFor({sbaMaximize, sbaRollDown});
      break;
    case osMinimized:
      // Of the size-changing actions only sbaRestore stays visible on a minimized window.
      hideFor({sbaMinimize, sbaMaximize, sbaRollUp, sbaRollDown});
      break;
    case osRollup:
      // sbaRollDown takes the place of sbaRestore on a rolled-up window; both end in the same
      // Restore call.
      hideFor({sbaRestore, sbaRollUp});
      break;
    default:
      break;
  }
  const TSeBorderIcons icons = form->FrameBorderIcons();
  // Zero means that no border icon governs the action, which holds for sbaNone, sbaRollPanel and
  // sbaCustom.
  unsigned needed = 0;
  switch (action) {
    case sbaClose:
      needed = kbiClose;
      break;
    case sbaHelp:
      needed = kbiHelp;
      break;
    case sbaMinimize:
      needed = kbiMinimize;
      break;
    case sbaMaximize:
    // One icon covers both directions: without kbiMaximize a maximized window does not show its
    // restore button either.
    case sbaRestore:
      needed = kbiMaximize;
      break;
    case sbaRollUp:
    case sbaRollDown:
      needed = kbiRollup;
      break;
    case sbaTray:
      needed = kbiTray;
      break;
    case sbaSysMenu:
      needed = kbiSystemMenu;
      break;
    default:
      break;
  }
  if (needed && !(icons & needed)) button.SetVisible(false);
}

// Does nothing for a button without a frame. sbaNone and sbaRollPanel fall through to the default;
// a button that supports roll panels must handle that action before calling this.
void RunSystemButtonAction(TSeSkinObject& button, TSeAction action) {
  TSeFrameActions* form = button.GetSkinForm();
  if (!form) return;
  switch (action) {
    case sbaClose:
      form->Close();
      break;
    case sbaHelp:
      form->ContextHelp();
      break;
    case sbaMinimize:
      form->Minimize();
      break;
    case sbaMaximize:
      form->Maximize();
      break;
    case sbaRestore:
    case sbaRollDown:
      form->Restore();
      break;
    case sbaRollUp:
      form->Rollup();
      break;
    case sbaTray:
      form->MinimizeToTray();
      break;
    case sbaSysMenu:
      form->ShowSystemMenu();
      break;
    case sbaCustom:
      form->CustomAction(&button);
      break;
    default:
      break;
  }
}

void DrawWindowIcon(TCanvas& canvas, TSeSkinObject& button) {
  // Control() is used unchecked, so callers must know that it is not null. Both Draw methods get
  // here only after casting it to TCustomForm succeeded.
  QIcon icon = button.Control()->windowIcon();
  if (icon.isNull()) icon = QApplication::windowIcon();
  if (icon.isNull()) return;  // no system icon to fall back on here
  int w = GetSystemMetrics(SM_CXSMICON), h = GetSystemMetrics(SM_CYSMICON);
  // GetSystemMetrics reports failure as 0; the large icon size then stands in, separately for
  // width and height.
  if (w == 0) w = GetSystemMetrics(SM_CXICON);
  if (h == 0) h = GetSystemMetrics(SM_CYICON);
  const QImage image = icon.pixmap(w, h).toImage().convertToFormat(QImage::Format_ARGB32);
  canvas.DrawImage(QPoint(button.Left(), button.Top()), image, std::nullopt, true);
}

// On success the link object itself is replaced, so a reference obtained before the call no longer
// refers to a live link. A failed lookup keeps the old one, which means the pointer never turns
// null here.
void ResolveLink(std::unique_ptr<TSeBitmapLink>& link, TSeBitmapList* bitmaps) {
  if (!bitmaps || !link) return;
  if (auto resolved = bitmaps->GetLink(link->Name, link->Rect())) link = std::move(resolved);
}

}  // namespace se

void RegisterSkinObjectClasses() {
  // The base class serves as the marker for the whole set: once it is registered, a further call
  // returns at once. It therefore has to stay among the classes registered below.
  if (FindSkinObjectClass(TSeSkinObject::kClassName)) return;
  RegisterSkinObject<TSeSkinObject>();
  RegisterSkinObject<TSeActiveObject>();
  RegisterSkinObject<TSeBitmapObject>();
  RegisterSkinObject<TSeActiveBitmap>();
  RegisterSkinObject<TSeSystemButton>();
  RegisterSkinObject<TSeButtonObject>();
  RegisterSkinObject<TSeTextObject>();
  RegisterSkinObjectClasses2();
}

// --- TSeActiveObject -----------------------------------------------------

void TSeActiveObject::DefineProperties(TSePropertyFiler& f) {
  TSeSkinObject::DefineProperties(f);
  f.Color("ActiveColor", active_color_);
  f.Font("ActiveFont", active_font_);
}

void TSeActiveObject::Assign(const TSeSkinObject& source) {
  TSeSkinObject::Assign(source);
  // A source of another class still passes on its base properties; the active look is copied only
  // when the source has one.
  if (auto* s = dynamic_cast<const TSeActiveObject*>(&source)) {
    active_color_ = s->active_color_;
    active_font_.Assign(s->active_font_);
  }
}

// Looks at the object's state alone. The active window is handled in Draw, which puts the active
// font into the object itself.
const TFont& TSeActiveObject::GetFont() { return HotLike(State()) ? active_font_ : TSeSkinObject::GetFont(); }

// The base class knows one colour and one font, so the active pair is lent to it for a single
// drawing. Leaving out the restoring calls would make the active look permanent.
void TSeActiveObject::Draw(TCanvas& canvas) {
  if (Width() < 1 || Height() < 1) return;
  if (!Active() && !HotLike(State())) {
    TSeSkinObject::Draw(canvas);
    return;
  }
  const TColor color = Color();
  // Taken by value, because ReplaceFont below changes the object's font and the old one is needed
  // again afterwards.
  const TFont font = Font();
  SetColor(active_color_);
  ReplaceFont(active_font_);
  TSeSkinObject::Draw(canvas);
  SetColor(color);
  ReplaceFont(font);
}

void TSeActiveObject::ChangeHue(int delta) {
  TSeSkinObject::ChangeHue(delta);
  // The base call shifts what the base class holds; the active colour and font are known only here
  // and need their own shift.
  active_color_ = Shifted(active_color_, delta);
  ShiftFont(active_font_, delta);
}

void TSeActiveObject::SetCharset(int charset) {
  TSeSkinObject::SetCharset(charset);
  active_font_.SetCharset(charset);
}

// --- TSeBitmapObject -------------------------------------------------------

TSeBitmapObject::TSeBitmapObject(TComponent* owner)
    : TSeSkinObject(owner), bitmap_(std::make_unique<TSeBitmapLink>()) {}

void TSeBitmapObject::DefineProperties(TSePropertyFiler& f) {
  TSeSkinObject::DefineProperties(f);
  // Dereferencing is fine because bitmap_ is never null: the constructor creates an empty link,
  // and copying or resolving puts in another existing one.
  f.Link("Bitmap", *bitmap_);
  f.Enum("TileStyle", tile_style_, kTileStyleNames);
  f.Enum("BorderTileStyle", border_tile_style_, kTileStyleNames);
  f.Boolean("MaskedBorder", masked_border_);
  f.Boolean("MaskedAngles", masked_angles_);
}

void TSeBitmapObject::Assign(const TSeSkinObject& source) {
  TSeSkinObject::Assign(source);
  if (auto* s = dynamic_cast<const TSeBitmapObject*>(&source)) {
    CopyLink(bitmap_, *s->bitmap_);
    tile_style_ = s->tile_style_;
    border_tile_style_ = s->border_tile_style_;
    masked_border_ = s->masked_border_;
    masked_angles_ = s->masked_angles_;
  }
}

// Must run after the properties are loaded, since the lookup uses the link's name and rectangle.
void TSeBitmapObject::AfterLoad() {
  TSeSkinObject::AfterLoad();
  se::ResolveLink(bitmap_, Bitmaps());
}

// Cuts the picture by the margins into a middle, four edges and four corners. With a 30 by 30
// picture at 0,0, margins of 10 and an object of 100 by 50, the middle 10,10 to 20,20 fills 10,10
// to 90,40 of the object, the top edge 10,0 to 20,10 fills 10,0 to 90,10, and the bottom right
// corner lands at 90,40.
void TSeBitmapObject::DrawWithLink(TCanvas& canvas, const TSeBitmapLink& link) {
  if (!Visible() || !link.Valid() || Width() < 1 || Height() < 1) return;
  TSeBitmap& bitmap = *link.Bitmap;
  const TRect object = BoundsRect();
  const int l = link.Left, t = link.Top, r = link.Right, b = link.Bottom;
  const int ml = MarginLeft(), mt = MarginTop(), mr = MarginRight(), mb = MarginBottom();
  const int w = Width(), h = Height();
  const int x = Left(), y = Top();
  // Without margins there are no edges or corners, so the whole picture is one part and the border
  // style and border masks have no effect.
  if (ml == 0 && mt == 0 && mr == 0 && mb == 0) {
    se::DrawBitmapPart(canvas, bitmap, link.Rect(), object, tile_style_, Masked(), object);
  } else {
    // Takes the four edges relative to the object's top left, not a position and a size.
    auto dest = [&](int a, int bb, int c, int d) { return Rect(x + a, y + bb, x + c, y + d); };
    // The middle goes first and the corners last, so later parts win where they overlap. An object
    // 15 wide with side margins of 10 has its left corner on 0 to 10 and its right corner on 5 to
    // 15.
    se::DrawBitmapPart(canvas, bitmap, Rect(l + ml, t + mt, r - mr, b - mb), dest(ml, mt, w - mr, h - mb), tile_style_,
             Masked(), object);
    // The edges have their own fill style and mask flag, and the corners a third flag, so a solid
    // frame can surround a masked middle.
    se::DrawBitmapPart(canvas, bitmap, Rect(l + ml, t, r - mr, t + mt), dest(ml, 0, w - mr, mt), border_tile_style_,
             masked_border_, object);
    se::DrawBitmapPart(canvas, bitmap, Rect(l + ml, b - mb, r - mr, b), dest(ml, h - mb, w - mr, h), border_tile_style_,
             masked_border_, object);
    se::DrawBitmapPart(canvas, bitmap, Rect(l, t + mt, l + ml, b - mb), dest(0, mt, ml, h - mb), border_tile_style_,
             masked_border_, object);
    se::DrawBitmapPart(canvas, bitmap, Rect(r - mr, t + mt, r, b - mb), dest(w - mr, mt, w, h - mb), border_tile_style_,
             masked_border_, object);
    DrawCorner(canvas, bitmap, Rect(l, t, l + ml, t + mt), x, y, masked_angles_);
    DrawCorner(canvas, bitmap, Rect(r - mr, t, r, t + mt), x + w - mr, y, masked_angles_);
    DrawCorner(canvas, bitmap, Rect(l, b - mb, l + ml, b), x, y + h - mb, masked_angles_);
    DrawCorner(canvas, bitmap, Rect(r - mr, b - mb, r, b), x + w - mr, y + h - mb, masked_angles_);
  }
  DrawText(canvas);
  // Children are laid out before they are drawn, so they appear at positions that fit the current
  // bounds.
  AlignObjects();
  DrawChildren(canvas);
}

void TSeBitmapObject::Draw(TCanvas& canvas) { DrawWithLink(canvas, *bitmap_); }

// Finds the outline by drawing the object off screen and collecting the pixels that differ from
// the key colour. An object with no valid picture or no area yields an empty region.
QRegion TSeBitmapObject::GetRegion() {
  if (!bitmap_->Valid() || Width() < 1 || Height() < 1) return {};
  if (Kind() == skClient || !Masked()) return TSeSkinObject::GetRegion();
  const TRect saved = BoundsRect();
  // Draw paints at the object's own position, so the object is moved to the origin to land on the
  // small surface. One at 40,10 is drawn at 0,0, and 40,10 is passed along when the region is
  // built.
  SetBoundsRect(Rect(0, 0, saved.Width(), saved.Height()));
  TSeBitmap surface;
  surface.SetSize(saved.Width(), saved.Height());
  // Must precede the drawing: pixels that Draw leaves alone keep the key colour and so stay
  // outside the region.
  surface.Clear(KeyColor);
  // Draw is virtual, so the outline follows the picture that a derived class shows in its current
  // state, text and children included.
  Draw(surface.Canvas());
  const QRegion region = se::CreateRegionFromBitmap(surface, saved.Left, saved.Top);
  SetBoundsRect(saved);
  return region;
}

// --- TSeActiveBitmap ---------------------------------------------------------

TSeActiveBitmap::TSeActiveBitmap(TComponent* owner)
    : TSeBitmapObject(owner), active_bitmap_(std::make_unique<TSeBitmapLink>()) {}

void TSeActiveBitmap::DefineProperties(TSePropertyFiler& f) {
  TSeBitmapObject::DefineProperties(f);
  f.Link("ActiveBitmap", *active_bitmap_);
  f.Font("ActiveFont", active_font_);
}

void TSeActiveBitmap::Assign(const TSeSkinObject& source) {
  TSeBitmapObject::Assign(source);
  if (auto* s = dynamic_cast<const TSeActiveBitmap*>(&source)) {
    CopyLink(active_bitmap_, *s->active_bitmap_);
    active_font_.Assign(s->active_font_);
  }
}

void TSeActiveBitmap::AfterLoad() {
  TSeBitmapObject::AfterLoad();
  se::ResolveLink(active_bitmap_, Bitmaps());
}

const TFont& TSeActiveBitmap::GetFont() {
  // The active font needs a hot or focused object; an active window alone selects the active
  // picture in Draw but not this font.
  return (State() == osHot || State() == osFocused) ? active_font_ : TSeBitmapObject::GetFont();
}

void TSeActiveBitmap::Draw(TCanvas& canvas) {
  const bool active = Active() || State() == osHot || State() == osFocused;
  // An active look without a valid picture falls back to the normal one instead of leaving a hole.
  DrawWithLink(canvas, active && active_bitmap_->Valid() ? *active_bitmap_ : *bitmap_);
}

void TSeActiveBitmap::SetCharset(int charset) {
  TSeBitmapObject::SetCharset(charset);
  active_font_.SetCharset(charset);
}

// --- TSeSystemButton ---------------------------------------------------------

TSeSystemButton::TSeSystemButton(TComponent* owner)
    : TSeCaptionButton(owner),
      bitmap_hot_(std::make_unique<TSeBitmapLink>()),
      bitmap_pressed_(std::make_unique<TSeBitmapLink>()) {
  SetKind(skSysButton);
}

void TSeSystemButton::DefineProperties(TSePropertyFiler& f) {
  TSeActiveBitmap::DefineProperties(f);
  f.Enum("Action", action_, kActionNames);
  f.Link("BitmapHot", *bitmap_hot_);
  f.Link("BitmapPressed", *bitmap_pressed_);
}

void TSeSystemButton::Assign(const TSeSkinObject& source) {
  TSeActiveBitmap::Assign(source);
  if (auto* s = dynamic_cast<const TSeSystemButton*>(&source)) {
    // The mouse state is not copied; it belongs to the button on screen, not to its description.
    action_ = s->action_;
    CopyLink(bitmap_hot_, *s->bitmap_hot_);
    CopyLink(bitmap_pressed_, *s->bitmap_pressed_);
  }
}

void TSeSystemButton::AfterLoad() {
  TSeActiveBitmap::AfterLoad();
  se::ResolveLink(bitmap_hot_, Bitmaps());
  se::ResolveLink(bitmap_pressed_, Bitmaps());
}

// The state passed in may be the window's, so setting it also decides whether this button is
// visible.
void TSeSystemButton::SetState(TSeObjectState state) {
  TSeActiveBitmap::SetState(state);
  se::ShowSystemButtonFor(*this, action_, state);
}

// Draws through the inherited Draw, which knows only the normal and active pictures. The wanted
// picture is put in the normal one's place, and Active is turned off so that the active picture
// does not win; a State() of osHot or osFocused would still select it.
void TSeSystemButton::DrawLook(TCanvas& canvas, std::unique_ptr<TSeBitmapLink>& look,
                               TSeObjectState childState) {
  // Remembered now, because after the first exchange look holds the normal picture and its
  // validity would answer another question.
  const bool swap = look->Valid();
  if (swap) std::swap(bitmap_, look);
  SetActive(false);
  // Lets children, such as a text with a font per state, match the button's look during this
  // drawing.
  for (int i = 0; i < Count(); ++i) Objects(i)->SetState(childState);
  TSeActiveBitmap::Draw(canvas);
  // Setting true restores the former value, since Draw comes here only while the object is active.
  SetActive(true);
  // Children go back to osNormal, whatever state they had before.
  for (int i = 0; i < Count(); ++i) Objects(i)->SetState(osNormal);
  // Returns both links to their owners; without it the next normal drawing would show the hot or
  // pressed picture.
  if (swap) std::swap(bitmap_, look);
}

void TSeSystemButton::Draw(TCanvas& canvas) {
  if (Width() < 1 || Height() < 1) return;
  // The window icon replaces the pictures entirely, so hot, pressed and inactive looks do not
  // apply to this button.
  if (action_ == sbaSysMenu && dynamic_cast<TCustomForm*>(Control())) {
    se::DrawWindowIcon(canvas, *this);
    return;
  }
  // An inactive window ignores the mouse state: even a hot button gets the plain drawing, with its
  // children shown as disabled.
  if (!Active()) {
    for (int i = 0; i < Count(); ++i) Objects(i)->SetState(osDisabled);
    TSeActiveBitmap::Draw(canvas);
    for (int i = 0; i < Count(); ++i) Objects(i)->SetState(osNormal);
    return;
  }
  switch (button_state_) {
    case bsNormal:
      TSeActiveBitmap::Draw(canvas);
      break;
    case bsHot:
      DrawLook(canvas, bitmap_hot_, osHot);
      break;
    case bsPressed:
      DrawLook(canvas, bitmap_pressed_, osPressed);
      break;
  }
}

void TSeSystemButton::DoAction() { se::RunSystemButtonAction(*this, action_); }

// --- TSeButtonObject -----------------------------------------------------------

TSeButtonObject::TSeButtonObject(TComponent* owner)
    : TSeBitmapObject(owner),
      focused_(std::make_unique<TSeBitmapLink>()),
      hot_(std::make_unique<TSeBitmapLink>()),
      pressed_(std::make_unique<TSeBitmapLink>()),
      disabled_(std::make_unique<TSeBitmapLink>()) {}

void TSeButtonObject::DefineProperties(TSePropertyFiler& f) {
  TSeBitmapObject::DefineProperties(f);
  f.Link("BitmapFocused", *focused_);
  f.Link("BitmapHot", *hot_);
  f.Link("BitmapPressed", *pressed_);
  f.Link("BitmapDisabled", *disabled_);
}

void TSeButtonObject::Assign(const TSeSkinObject& source) {
  TSeBitmapObject::Assign(source);
  if (auto* s = dynamic_cast<const TSeButtonObject*>(&source)) {
    CopyLink(focused_, *s->focused_);
    CopyLink(hot_, *s->hot_);
    CopyLink(pressed_, *s->pressed_);
    CopyLink(disabled_, *s->disabled_);
  }
}

void TSeButtonObject::AfterLoad() {
  TSeBitmapObject::AfterLoad();
  // Pointers to the owning pointers are listed, because resolving replaces the link object and not
  // just its contents.
  for (auto* link : {&focused_, &hot_, &pressed_, &disabled_}) se::ResolveLink(*link, Bitmaps());
}

void TSeButtonObject::Draw(TCanvas& canvas) {
  // The normal picture is required even when the current state has a valid picture of its own.
  if (!bitmap_->Valid() || Width() < 1 || Height() < 1) return;
  const TSeBitmapLink* look = bitmap_.get();
  // State() holds one value, so at most one of these tests succeeds and their order does not
  // matter. A state without a valid picture keeps the normal one.
  if (State() == osFocused && focused_->Valid()) look = focused_.get();
  if (State() == osHot && hot_->Valid()) look = hot_.get();
  if (State() == osDisabled && disabled_->Valid()) look = disabled_.get();
  if (State() == osPressed && pressed_->Valid()) look = pressed_.get();
  DrawWithLink(canvas, *look);
}

// --- TSeTextObject -------------------------------------------------------------

void TSeTextObject::DefineProperties(TSePropertyFiler& f) {
  TSeSkinObject::DefineProperties(f);
  f.Font("FontHot", font_hot_);
  f.Font("FontFocused", font_focused_);
  f.Font("FontPressed", font_pressed_);
  f.Font("FontDisabled", font_disabled_);
}

void TSeTextObject::Assign(const TSeSkinObject& source) {
  TSeSkinObject::Assign(source);
  if (auto* s = dynamic_cast<const TSeTextObject*>(&source)) {
    font_hot_.Assign(s->font_hot_);
    font_focused_.Assign(s->font_focused_);
    font_pressed_.Assign(s->font_pressed_);
    font_disabled_.Assign(s->font_disabled_);
  }
}

const TFont& TSeTextObject::GetFont() {
  switch (State()) {
    case osHot:
      return font_hot_;
    case osPressed:
      return font_pressed_;
    case osFocused:
      return font_focused_;
    case osDisabled:
      return font_disabled_;
    default:
      return TSeSkinObject::GetFont();
  }
}

void TSeTextObject::Draw(TCanvas& canvas) {
  if (Width() < 1 || Height() < 1) return;
  const TFont saved = Font();
  // Also a copy: in the default case GetFont returns the base class's font, which the next call
  // may overwrite.
  const TFont state = GetFont();
  ReplaceFont(state);
  TSeSkinObject::Draw(canvas);
  ReplaceFont(saved);
}

void TSeTextObject::ChangeHue(int delta) {
  TSeSkinObject::ChangeHue(delta);
  // ShiftFont leaves a font colour of clNone unchanged, so an unset state colour stays unset.
  for (TFont* f : {&font_hot_, &font_focused_, &font_pressed_, &font_disabled_}) ShiftFont(*f, delta);
}

void TSeTextObject::SetCharset(int charset) {
  TSeSkinObject::SetCharset(charset);
  for (TFont* f : {&font_hot_, &font_focused_, &font_pressed_, &font_disabled_}) f->SetCharset(charset);
}
