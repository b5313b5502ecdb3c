/*
 * Draws a second family of skin objects, in which filling, text and framing are split into small
 * steps that derived classes call with the link they choose. The picture classes resolve their
 * links after loading, choose one by state, mouse or window activity, and fall back to the normal
 * picture when the chosen one is not valid. Colour classes use a scope guard that lends the
 * state's colour and font to the object for one drawing. A caption button can also roll a panel,
 * which it finds by name in the object tree at the moment of the click. The tile style names,
 * action names, link lookup and caption button behaviour come from the first family.
 */
#include "skin/se_objectclasses2.h"

#include <QApplication>
#include <utility>

#include "platform/gui/Forms.h"
#include "skin/se_drawing.h"

namespace {

// Passed to the filer along with roll_kind_ and published through se::RollKindNames, so both users
// see the same spelling and order.
constexpr const char* kRollKindNames[] = {"rkLeft", "rkTop", "rkRight", "rkBottom"};

// Leaves out osPressed, so a pressed object that relies on this test shows its normal look.
bool HotOrFocused(TSeObjectState s) { return s == osHot || s == osFocused; }

std::unique_ptr<TSeBitmapLink> NewLink() { return std::make_unique<TSeBitmapLink>(); }

// The copy is complete before the old link is released, so the source may be the target's own
// link.
void CopyLink(std::unique_ptr<TSeBitmapLink>& to, const TSeBitmapLink& from) {
  to = std::make_unique<TSeBitmapLink>(from);
}

// Swaps a colour and a font into the object for one drawing.
class LookSwap {
 public:
  // With swap false the guard touches nothing, which lets callers create it unconditionally. The
  // colour and font arguments are used only during construction and need not live longer.
  LookSwap(TSeSkinObject& object, TColor color, const TFont& font, bool swap)
      : object_(object), swap_(swap), color_(object.Color()) {
    if (!swap_) return;
    // The old font has to be saved before SetFont replaces it.
    font_.Assign(object.Font());
    object.SetColor(color);
    object.SetFont(font);
  }
  // Runs at the end of the caller's scope, after the drawing, and also when the drawing throws, so
  // the borrowed look does not stay in the object.
  ~LookSwap() {
    if (!swap_) return;
    object_.SetColor(color_);
    object_.SetFont(font_);
  }
  // A copied guard would restore the same object a second time, perhaps after it had been changed
  // again.
  LookSwap(const LookSwap&) = delete;
  LookSwap& operator=(const LookSwap&) = delete;

 private:
  // Held by reference, so the object must outlive the guard; the callers here pass themselves and
  // keep the guard as a local.
  TSeSkinObject& object_;
  bool swap_;
  TColor color_;
  TFont font_;
};

}  // namespace

namespace se {
std::span<const char* const> RollKindNames() { return kRollKindNames; }
}  // namespace se

void RegisterSkinObjectClasses2() {
  // One class stands for the whole group, so repeated calls are harmless whether they come
  // directly or through RegisterSkinObjectClasses.
  if (FindSkinObjectClass(TSeLinkSkinObject::kClassName)) return;
  RegisterSkinObject<TSeLinkSkinObject>();
  RegisterSkinObject<TSeBitmapSkinObject>();
  RegisterSkinObject<TSeFormBitmapSkinObject>();
  RegisterSkinObject<TSeSysButtonSkinObject>();
  RegisterSkinObject<TSeActiveSkinObject>();
  RegisterSkinObject<TSeColorButtonObject>();
  RegisterSkinObject<TSeBitmapBoxObject>();
  RegisterSkinObject<TSeActiveBitmapBoxObject>();
  RegisterSkinObject<TSeButtonBitmapBoxObject>();
  RegisterSkinObject<TSeRollPanelObject>();
}

// --- TSeLinkSkinObject -----------------------------------------------------

void TSeLinkSkinObject::DefineProperties(TSePropertyFiler& f) {
  TSeSkinObject::DefineProperties(f);
  f.Text("LinkControl", link_control_);
}

void TSeLinkSkinObject::Assign(const TSeSkinObject& source) {
  TSeSkinObject::Assign(source);
  // A source of another class leaves the current link text as it is.
  if (auto* s = dynamic_cast<const TSeLinkSkinObject*>(&source)) link_control_ = s->link_control_;
}

// --- TSeActiveSkinObject ---------------------------------------------------

void TSeActiveSkinObject::DefineProperties(TSePropertyFiler& f) {
  TSeSkinObject::DefineProperties(f);
  f.Color("ActiveColor", active_color_);
  f.Font("ActiveFont", active_font_);
}

void TSeActiveSkinObject::Assign(const TSeSkinObject& source) {
  TSeSkinObject::Assign(source);
  if (auto* s = dynamic_cast<const TSeActiveSkinObject*>(&source)) {
    active_color_ = s->active_color_;
    active_font_.Assign(s->active_font_);
  }
}

void TSeActiveSkinObject::Draw(TCanvas& canvas) {
  if (Width() < 1 || Height() < 1) return;
  // The guard needs a name: an unnamed temporary would be destroyed at once and restore the normal
  // look before the drawing. The window being active plays no part in this choice.
  LookSwap look(*this, active_color_, active_font_, HotOrFocused(State()));
  TSeSkinObject::Draw(canvas);
}

void TSeActiveSkinObject::ChangeHue(int delta) {
  TSeSkinObject::ChangeHue(delta);
  // clNone is skipped, because converting it would turn a missing colour into a real one.
  if (active_color_ != clNone) active_color_ = se::ArgbToColor(se::ShiftArgbHue(se::ColorToArgb(active_color_), delta));
  if (active_font_.Color() != clNone)
    active_font_.SetColor(se::ArgbToColor(se::ShiftArgbHue(se::ColorToArgb(active_font_.Color()), delta)));
}

void TSeActiveSkinObject::MouseEnter() {
  // The state itself selects the look in Draw, so it is set before the repaint is requested.
  SetState(osHot);
  Invalidate();
}

void TSeActiveSkinObject::MouseLeave() {
  // Goes to osNormal whatever the state was, so an osFocused state does not survive the mouse
  // leaving.
  SetState(osNormal);
  Invalidate();
}

// --- TSeBitmapSkinObject ---------------------------------------------------

TSeBitmapSkinObject::TSeBitmapSkinObject(TComponent* owner) : TSeSkinObject(owner), bitmap_(NewLink()) {}

void TSeBitmapSkinObject::DefineProperties(TSePropertyFiler& f) {
  TSeSkinObject::DefineProperties(f);
  f.Link("Bitmap", *bitmap_);
  // Uses the same name table as the first family, so a tile style is spelled alike in both.
  f.Enum("TileStyle", tile_style_, se::TileStyleNames());
}

void TSeBitmapSkinObject::Assign(const TSeSkinObject& source) {
  TSeSkinObject::Assign(source);
  if (auto* s = dynamic_cast<const TSeBitmapSkinObject*>(&source)) {
    CopyLink(bitmap_, *s->bitmap_);
    tile_style_ = s->tile_style_;
  }
}

void TSeBitmapSkinObject::AfterLoad() {
  TSeSkinObject::AfterLoad();
  // Looks the link up by the name and rectangle just loaded, so it has to follow the loading of
  // the properties.
  se::ResolveLink(bitmap_, Bitmaps());
}

// Fills the whole bounds with one piece of picture and adds the text. Unlike the first family's
// routine it neither aligns nor draws children.
void TSeBitmapSkinObject::DrawFill(TCanvas& canvas, const TSeBitmapLink& link) {
  if (!Visible() || !link.Valid() || Width() < 1 || Height() < 1) return;
  se::DrawBitmapPart(canvas, *link.Bitmap, link.Rect(), BoundsRect(), tile_style_, Masked(), BoundsRect());
  DrawText(canvas);
}

void TSeBitmapSkinObject::Draw(TCanvas& canvas) { DrawFill(canvas, *bitmap_); }

// Works like the region of TSeBitmapObject but does not ask for Masked(): any object outside the
// client kind is outlined by its drawn pixels.
QRegion TSeBitmapSkinObject::GetRegion() {
  if (!bitmap_->Valid() || Width() < 1 || Height() < 1) return {};
  if (Kind() == skClient) return TSeSkinObject::GetRegion();
  const TRect saved = BoundsRect();
  // Moved to the origin for the drawing, since Draw uses the object's own position and the surface
  // is only as large as the object.
  SetBoundsRect(Rect(0, 0, saved.Width(), saved.Height()));
  TSeBitmap surface;
  surface.SetSize(saved.Width(), saved.Height());
  // Untouched pixels must read as the key colour, or they would count as part of the object.
  surface.Clear(KeyColor);
  // The virtual call makes the outline follow the derived class, for example a nine-sliced box or
  // an inactive window's picture.
  Draw(surface.Canvas());
  const QRegion region = se::CreateRegionFromBitmap(surface, saved.Left, saved.Top);
  // Put back before returning, because the saved position is the object's real place in the
  // window.
  SetBoundsRect(saved);
  return region;
}

// --- TSeFormBitmapSkinObject -----------------------------------------------

TSeFormBitmapSkinObject::TSeFormBitmapSkinObject(TComponent* owner)
    : TSeBitmapSkinObject(owner), inactive_(NewLink()) {}

void TSeFormBitmapSkinObject::DefineProperties(TSePropertyFiler& f) {
  TSeBitmapSkinObject::DefineProperties(f);
  f.Link("InactiveBitmap", *inactive_);
}

void TSeFormBitmapSkinObject::Assign(const TSeSkinObject& source) {
  TSeBitmapSkinObject::Assign(source);
  if (auto* s = dynamic_cast<const TSeFormBitmapSkinObject*>(&source)) CopyLink(inactive_, *s->inactive_);
}

void TSeFormBitmapSkinObject::AfterLoad() {
  TSeBitmapSkinObject::AfterLoad();
  se::ResolveLink(inactive_, Bitmaps());
}

void TSeFormBitmapSkinObject::Draw(TCanvas& canvas) {
  // The extra picture is for the inactive window, the reverse of TSeActiveBitmap, where it is for
  // the active one.
  DrawFill(canvas, !Active() && inactive_->Valid() ? *inactive_ : *bitmap_);
}

// --- TSeSysButtonSkinObject ------------------------------------------------

TSeSysButtonSkinObject::TSeSysButtonSkinObject(TComponent* owner)
    : TSeCaptionButton(owner), hover_(NewLink()), down_(NewLink()) {
  SetKind(skSysButton);
}

void TSeSysButtonSkinObject::DefineProperties(TSePropertyFiler& f) {
  TSeBitmapSkinObject::DefineProperties(f);
  f.Enum("Action", action_, se::ActionNames());
  f.Link("BitmapHover", *hover_);
  f.Link("BitmapDown", *down_);
  // Kept as a name and not resolved in AfterLoad; DoAction searches for the panel on each click.
  f.Text("RollPanel", roll_panel_);
}

void TSeSysButtonSkinObject::Assign(const TSeSkinObject& source) {
  TSeBitmapSkinObject::Assign(source);
  if (auto* s = dynamic_cast<const TSeSysButtonSkinObject*>(&source)) {
    // The pressed or hot state is left out, so a copy keeps its own mouse state.
    action_ = s->action_;
    CopyLink(hover_, *s->hover_);
    CopyLink(down_, *s->down_);
    roll_panel_ = s->roll_panel_;
  }
}

void TSeSysButtonSkinObject::AfterLoad() {
  TSeBitmapSkinObject::AfterLoad();
  se::ResolveLink(hover_, Bitmaps());
  se::ResolveLink(down_, Bitmaps());
}

void TSeSysButtonSkinObject::SetState(TSeObjectState state) {
  TSeBitmapSkinObject::SetState(state);
  // The base call stores the state first; the helper then decides from it and from the frame's
  // icons whether the button is visible.
  se::ShowSystemButtonFor(*this, action_, state);
}

void TSeSysButtonSkinObject::Draw(TCanvas& canvas) {
  if (Width() < 1 || Height() < 1) return;
  // On a form, the system menu button shows the window's icon and its own pictures are not used.
  if (action_ == sbaSysMenu && dynamic_cast<TCustomForm*>(Control())) {
    se::DrawWindowIcon(canvas, *this);
    return;
  }
  // The mouse state decides here, not State() or Active(), so the button reacts to the mouse in an
  // inactive window as well. A missing hover or down picture leaves the normal one.
  const TSeBitmapLink* look = bitmap_.get();
  if (button_state_ == bsHot && hover_->Valid()) look = hover_.get();
  if (button_state_ == bsPressed && down_->Valid()) look = down_.get();
  DrawFill(canvas, *look);
}

void TSeSysButtonSkinObject::DoAction() {
  // Needs a frame even for rolling a panel, although the search below does not use it.
  if (!GetSkinForm()) return;
  // The shared helper does nothing for sbaRollPanel, so that action is kept back and handled
  // below.
  if (action_ != sbaRollPanel) {
    se::RunSystemButtonAction(*this, action_);
    return;
  }
  // Climbs to the top of the tree so that the panel may sit in another branch. A button without a
  // parent starts the search at itself.
  TSeSkinObject* root = this;
  while (root->Parent()) root = root->Parent();
  // The cast gives null both when no object has the name and when the object found is not a roll
  // panel; either way the click has no effect.
  if (auto* panel = dynamic_cast<TSeRollPanelObject*>(root->FindObjectByName(roll_panel_))) panel->Toggle();
}

// --- TSeColorButtonObject --------------------------------------------------

void TSeColorButtonObject::DefineProperties(TSePropertyFiler& f) {
  TSeSkinObject::DefineProperties(f);
  f.Color("HotColor", hot_color_);
  f.Font("HotFont", hot_font_);
  f.Color("PressedColor", pressed_color_);
  f.Font("PressedFont", pressed_font_);
  f.Color("FocusedColor", focused_color_);
  f.Font("FocusedFont", focused_font_);
  f.Color("DisabledColor", disabled_color_);
  f.Font("DisabledFont", disabled_font_);
}

void TSeColorButtonObject::Assign(const TSeSkinObject& source) {
  TSeSkinObject::Assign(source);
  if (auto* s = dynamic_cast<const TSeColorButtonObject*>(&source)) {
    // The colours and fonts of a state belong together in Draw, so both halves are copied for all
    // four states.
    hot_color_ = s->hot_color_;
    pressed_color_ = s->pressed_color_;
    focused_color_ = s->focused_color_;
    disabled_color_ = s->disabled_color_;
    hot_font_.Assign(s->hot_font_);
    pressed_font_.Assign(s->pressed_font_);
    focused_font_.Assign(s->focused_font_);
    disabled_font_.Assign(s->disabled_font_);
  }
}

void TSeColorButtonObject::Draw(TCanvas& canvas) {
  if (Width() < 1 || Height() < 1) return;
  // Null stands for a state without a look of its own. Both pointers are set together, so testing
  // the colour alone is enough below.
  const TColor* color = nullptr;
  const TFont* font = nullptr;
  switch (State()) {
    case osHot:
      color = &hot_color_, font = &hot_font_;
      break;
    case osPressed:
      color = &pressed_color_, font = &pressed_font_;
      break;
    case osFocused:
      color = &focused_color_, font = &focused_font_;
      break;
    case osDisabled:
      color = &disabled_color_, font = &disabled_font_;
      break;
    default:
      break;
  }
  // With no special look the object's own values are passed merely to fill the parameters, and the
  // guard stays idle. Otherwise it restores them when this method returns.
  LookSwap look(*this, color ? *color : Color(), font ? *font : Font(), color != nullptr);
  TSeSkinObject::Draw(canvas);
}

// --- Boxes -------------------------------------------------------------------

void TSeBitmapBoxObject::DefineProperties(TSePropertyFiler& f) {
  TSeBitmapSkinObject::DefineProperties(f);
  f.Enum("BorderTileStyle", border_tile_style_, se::TileStyleNames());
}

void TSeBitmapBoxObject::Assign(const TSeSkinObject& source) {
  TSeBitmapSkinObject::Assign(source);
  if (auto* s = dynamic_cast<const TSeBitmapBoxObject*>(&source)) border_tile_style_ = s->border_tile_style_;
}

// Slices the picture by the margins as the first family does, but with Masked() for all nine parts
// and without children. The link is passed in so that derived boxes can supply the picture for
// their state.
void TSeBitmapBoxObject::DrawBox(TCanvas& canvas, const TSeBitmapLink& link) {
  if (!Visible() || !link.Valid() || Width() < 1 || Height() < 1) return;
  const int ml = MarginLeft(), mt = MarginTop(), mr = MarginRight(), mb = MarginBottom();
  if (ml == 0 && mt == 0 && mr == 0 && mb == 0) {
    // DrawFill already draws the text, so returning here keeps it from being drawn twice.
    DrawFill(canvas, link);
    return;
  }
  TSeBitmap& bitmap = *link.Bitmap;
  const TRect object = BoundsRect();
  const int l = link.Left, t = link.Top, r = link.Right, b = link.Bottom;
  const int w = Width(), h = Height(), x = Left(), y = Top();
  const bool masked = Masked();
  // Turns edges relative to the object into canvas coordinates: with the object at 5,5 and 60
  // wide, and margins of 4, the top edge (4, 0, 56, 4) becomes (9, 5, 61, 9).
  auto dest = [&](int a, int bb, int c, int d) { return Rect(x + a, y + bb, x + c, y + d); };
  auto part = [&](const TRect& src, const TRect& to, TscTileStyle style) {
    // Margins larger than the picture turn a part inside out: a picture 10 wide with side margins
    // of 6 leaves a width of -2. If the height is negative too, the product is positive, and the
    // width test catches it.
    if (std::int64_t(src.Width()) * src.Height() <= 0 || src.Width() <= 0) return;
    se::DrawBitmapPart(canvas, bitmap, src, to, style, masked, object);
  };
  // Only the middle follows the inherited tile style; the four edges below share the border style.
  part(Rect(l + ml, t + mt, r - mr, b - mb), dest(ml, mt, w - mr, h - mb), TileStyle());
  part(Rect(l + ml, t, r - mr, t + mt), dest(ml, 0, w - mr, mt), border_tile_style_);
  part(Rect(l + ml, b - mb, r - mr, b), dest(ml, h - mb, w - mr, h), border_tile_style_);
  part(Rect(l, t + mt, l + ml, b - mb), dest(0, mt, ml, h - mb), border_tile_style_);
  part(Rect(r - mr, t + mt, r, b - mb), dest(w - mr, mt, w, h - mb), border_tile_style_);
  // Corners are copied at their own size, so stretching the object does not distort them.
  auto corner = [&](const TRect& src, int cx, int cy) {
    if (src.Width() > 0 && src.Height() > 0) bitmap.DrawRect(canvas, cx, cy, src, masked);
  };
  corner(Rect(l, t, l + ml, t + mt), x, y);
  // Right and bottom corners are placed from the far edges: in an object 60 wide with a right
  // margin of 4, this one starts at x + 56.
  corner(Rect(r - mr, t, r, t + mt), x + w - mr, y);
  corner(Rect(l, b - mb, l + ml, b), x, y + h - mb);
  corner(Rect(r - mr, b - mb, r, b), x + w - mr, y + h - mb);
  DrawText(canvas);
}

void TSeBitmapBoxObject::Draw(TCanvas& canvas) { DrawBox(canvas, *bitmap_); }

TSeActiveBitmapBoxObject::TSeActiveBitmapBoxObject(TComponent* owner)
    : TSeBitmapBoxObject(owner), focused_(NewLink()) {}

void TSeActiveBitmapBoxObject::DefineProperties(TSePropertyFiler& f) {
  TSeBitmapBoxObject::DefineProperties(f);
  f.Link("FocusedBitmap", *focused_);
}

void TSeActiveBitmapBoxObject::Assign(const TSeSkinObject& source) {
  TSeBitmapBoxObject::Assign(source);
  if (auto* s = dynamic_cast<const TSeActiveBitmapBoxObject*>(&source)) CopyLink(focused_, *s->focused_);
}

void TSeActiveBitmapBoxObject::AfterLoad() {
  TSeBitmapBoxObject::AfterLoad();
  se::ResolveLink(focused_, Bitmaps());
}

void TSeActiveBitmapBoxObject::Draw(TCanvas& canvas) {
  // The focused picture also serves the hot state. If it is not valid, the box keeps its normal
  // picture.
  DrawBox(canvas, HotOrFocused(State()) && focused_->Valid() ? *focused_ : *bitmap_);
}

TSeButtonBitmapBoxObject::TSeButtonBitmapBoxObject(TComponent* owner)
    : TSeBitmapBoxObject(owner), focused_(NewLink()), hot_(NewLink()), pressed_(NewLink()), disabled_(NewLink()) {}

void TSeButtonBitmapBoxObject::DefineProperties(TSePropertyFiler& f) {
  TSeBitmapBoxObject::DefineProperties(f);
  f.Link("FocusedBitmap", *focused_);
  f.Link("HotBitmap", *hot_);
  f.Link("PressedBitmap", *pressed_);
  f.Link("DisabledBitmap", *disabled_);
}

void TSeButtonBitmapBoxObject::Assign(const TSeSkinObject& source) {
  TSeBitmapBoxObject::Assign(source);
  if (auto* s = dynamic_cast<const TSeButtonBitmapBoxObject*>(&source)) {
    CopyLink(focused_, *s->focused_);
    CopyLink(hot_, *s->hot_);
    CopyLink(pressed_, *s->pressed_);
    CopyLink(disabled_, *s->disabled_);
  }
}

void TSeButtonBitmapBoxObject::AfterLoad() {
  TSeBitmapBoxObject::AfterLoad();
  // The list holds the addresses of the owning pointers, since a successful lookup exchanges the
  // link they own.
  for (auto* link : {&focused_, &hot_, &pressed_, &disabled_}) se::ResolveLink(*link, Bitmaps());
}

void TSeButtonBitmapBoxObject::Draw(TCanvas& canvas) {
  // Starts from the normal picture, which stays when the state has none of its own. The states
  // exclude each other, so the order of the tests is free.
  const TSeBitmapLink* look = bitmap_.get();
  if (State() == osFocused && focused_->Valid())
    look = focused_.get();
  else if (State() == osHot && hot_->Valid())
    look = hot_.get();
  else if (State() == osDisabled && disabled_->Valid())
    look = disabled_.get();
  else if (State() == osPressed && pressed_->Valid())
    look = pressed_.get();
  DrawBox(canvas, *look);
}

// --- TSeRollPanelObject --------------------------------------------------------

void TSeRollPanelObject::DefineProperties(TSePropertyFiler& f) {
  TSeSkinObject::DefineProperties(f);
  f.Enum("RollKind", roll_kind_, kRollKindNames);
  f.Extent("RollValue", roll_value_);
}

void TSeRollPanelObject::Assign(const TSeSkinObject& source) {
  TSeSkinObject::Assign(source);
  if (auto* s = dynamic_cast<const TSeRollPanelObject*>(&source)) {
    roll_kind_ = s->roll_kind_;
    // The remembered full size is not copied; Toggle records it when it rolls the panel up.
    roll_value_ = s->roll_value_;
  }
}

// Switches between the rolled size and the size before rolling. An rkTop panel at top 20 with
// height 80 and roll value 10 goes to top 20 + 80 - 10 = 90 with height 10; the next call gives
// top 90 + 10 - 80 = 20 and height 80, so the bottom stays at 100.
void TSeRollPanelObject::Toggle() {
  if (!Parent()) return;
  // Left and right rolls change the width, top and bottom rolls the height.
  const bool horizontal = roll_kind_ == rkLeft || roll_kind_ == rkRight;
  const int size = horizontal ? Width() : Height();
  int wanted;
  // There is no flag for being rolled up: the panel counts as rolled exactly when its size equals
  // the roll value. Any other size is remembered as the full one, so a resize between clicks is
  // kept.
  if (size != roll_value_) {
    unrolled_size_ = size;
    wanted = roll_value_;
  } else {
    wanted = unrolled_size_;
  }
  // The far edge stays for a left or top roll, the near edge otherwise.
  switch (roll_kind_) {
    case rkLeft:
      SetBoundsRect(Rect(Left() + Width() - wanted, Top(), Left() + Width(), Top() + Height()));
      break;
    case rkTop:
      SetBoundsRect(Rect(Left(), Top() + Height() - wanted, Left() + Width(), Top() + Height()));
      break;
    case rkRight:
      SetWidth(wanted);
      break;
    case rkBottom:
      SetHeight(wanted);
      break;
  }
  // The frame repaints itself (and takes its new outline) on the change.
  if (GetSkinForm()) {
    TSeSkinObject* root = this;
    while (root->Parent()) root = root->Parent();
    // The whole tree is repainted from its top, because a change in the panel's size also affects
    // what lies around it.
    root->Invalidate();
    // Handles waiting events at once, so the repaint need not wait for the caller to finish. Other
    // events can run here as well and change this panel, so keep it as the last step.
    QApplication::processEvents();
  }
}
