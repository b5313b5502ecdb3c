/*
 * Paints a rectangle according to a chosen fill style, blends that fill into a picture, and runs a
 * picture through a chain of effects. The three layers nest: the bitmap effects own an alpha
 * blend, and the blend owns a fill object. Pixels flow from the effects' Apply into the blend's
 * Apply, which has the fill painted by DoFill. Changes flow the other way, through OnChange
 * handlers that each constructor sets and each destructor clears. An image-list picture is copied
 * into the fill beforehand, so painting does not consult the list.
 */
#include "effects/QRXFillObject.h"

#include <cstdio>

#include "effects/QRXDraw.h"
#include "effects/QRXPixelFormat.h"
#include "effects/QRXUtils.h"

namespace {

// Stores value and tells whether the field changed, so setters notify only on a real change. The
// comparison is made after conversion to the field's type. Two template parameters let an int be
// stored into a 16-bit or enum field.
template <class T, class V>
bool Store(T& field, V value) {
  if (field == T(value)) return false;
  field = T(value);
  return true;
}

void SolidFill(TCanvas& canvas, const TRect& rect, TColor color) {
  // Takes off any pattern bitmap the canvas brush still carries, so that the rectangle is filled
  // with the plain colour.
  canvas.Brush().SetBitmap(nullptr);
  canvas.Brush().SetStyle(bsSolid);
  canvas.Brush().SetColor(color);
  canvas.FillRect(rect);
}

}  // namespace

// --- TQRXShapeFill ---

TQRXShapeFill::TQRXShapeFill()
    : bitmap_(std::make_unique<TBitmap>()),
      list_bitmap_(std::make_unique<TBitmap>()),
      gradient_(std::make_unique<TQRXGradient>()) {
  // list_bitmap_ gets no handler on purpose of the calling order: whoever loads it must notify, as
  // TQRXAlphaObject::UpdateListBitmap does.
  bitmap_->OnChange = [this](TGraphic*) { GetChange(this); };
  gradient_->OnChange = [this](TQRXObject* sender) { GetChange(sender); };
}

TQRXShapeFill::~TQRXShapeFill() {
  // The handlers capture this, so they are cleared before the members are destroyed; a late change
  // must not call into a half-destroyed object.
  bitmap_->OnChange = nullptr;
  gradient_->OnChange = nullptr;
}

void TQRXShapeFill::SetStyle(TQRXFillStyle v) {
  if (Store(style_, v)) Change();
}

void TQRXShapeFill::SetTileMode(TQRXTileMode v) {
  if (Store(tile_mode_, v)) Change();
}

TBitmap* TQRXShapeFill::CurrentBitmap() {
  if (style_ == TQRXFillStyle::sfBitmap) return bitmap_.get();
  if (style_ == TQRXFillStyle::sfBitmapList) return list_bitmap_.get();
  return nullptr;
}

// Only the two picture styles look at their content; apart from sfNone, the remaining styles
// report that there is something to paint.
bool TQRXShapeFill::IsEmpty() const {
  switch (style_) {
    case TQRXFillStyle::sfNone:
      return true;
    case TQRXFillStyle::sfBitmap:
      return bitmap_->Empty();
    case TQRXFillStyle::sfBitmapList:
      return list_bitmap_->Empty();
    default:
      return false;
  }
}

TQRXPaletteHandle TQRXShapeFill::GetPalette() const {
  // Bitmaps draw on true-colour surfaces without a palette of their own.
  if (style_ == TQRXFillStyle::sfGradient) return gradient_->Palette();
  return nullptr;
}

void TQRXShapeFill::Assign(const TQRXObject* source) {
  const auto* other = dynamic_cast<const TQRXShapeFill*>(source);
  if (!other) return TQRXObject::Assign(source);
  // The sub-objects' own change reports are held back while they are copied, and style_ and
  // tile_mode_ are written directly instead of through their setters. Listeners thus hear of the
  // finished copy from EndUpdate.
  BeginUpdate();
  bitmap_->Assign(*other->bitmap_);
  list_bitmap_->Assign(*other->list_bitmap_);
  gradient_->Assign(other->gradient_.get());
  style_ = other->style_;
  tile_mode_ = other->tile_mode_;
  EndUpdate(true);
}

void TQRXShapeFill::LoadListBitmap(const TQRXCustomImageList* list, int listIndex, int imageIndex) {
  // The indexes are checked before the list is asked for the item. Otherwise an empty bitmap
  // replaces the old one, so a picture from an earlier list or index cannot linger.
  if (list && list->IsValid(listIndex, imageIndex))
    list->GetBitmap(listIndex, imageIndex, *list_bitmap_);
  else
    list_bitmap_->Assign(TBitmap());
}

std::string TQRXShapeFill::GetSummary() const {
  switch (style_) {
    case TQRXFillStyle::sfNone:
      return "{Disabled}";
    case TQRXFillStyle::sfBrush:
      return "{Brush}";
    case TQRXFillStyle::sfBitmap:
      return "{Bitmap}";
    case TQRXFillStyle::sfBitmapList:
      return "{BitmapList}";
    case TQRXFillStyle::sfGradient:
      return "{Gradient}";
    default:
      return "{}";
  }
}

// --- TQRXFillObject ---

TQRXFillObject::TQRXFillObject() : brush_(std::make_unique<TBrush>()) {
  // The base class starts as sfBrush; a fill object starts switched off instead.
  InitStyle(TQRXFillStyle::sfNone);
  brush_->OnChange = [this](TGraphicsObject*) { GetChange(this); };
}

TQRXFillObject::~TQRXFillObject() { brush_->OnChange = nullptr; }

// Alignment and offsets are read only by the tmNone branch of DoFill, so in other modes changing
// them needs no repaint.
bool TQRXFillObject::ShowsPlacement() const {
  return (Style() == TQRXFillStyle::sfBitmap || Style() == TQRXFillStyle::sfBitmapList) &&
         TileMode() == TQRXTileMode::tmNone;
}

void TQRXFillObject::SetAlignment(TQRXAlignment v) {
  // Store comes first in the condition, so the value is kept even when placement is not showing
  // and takes effect once tmNone is chosen.
  if (Store(alignment_, v) && ShowsPlacement()) Change();
}

void TQRXFillObject::SetOffsetX(int v) {
  if (Store(offset_x_, v) && ShowsPlacement()) Change();
}

void TQRXFillObject::SetOffsetY(int v) {
  if (Store(offset_y_, v) && ShowsPlacement()) Change();
}

void TQRXFillObject::SetOptions(TQRXFillOptions v) {
  if (Store(options_, v)) Change();
}

void TQRXFillObject::FillInner(TCanvas& canvas, const TRect& rect, TColor backColor) const {
  if (options_.Contains(TQRXFillOption::foFillInner)) SolidFill(canvas, rect, backColor);
}

// Paints with the current style and returns whether the fill itself was drawn. Apart from tiling
// it sets no clip, so a picture placed with offsets may reach beyond rect; FillRect is the clipped
// way in.
bool TQRXFillObject::DoFill(TCanvas& canvas, const TRect& rect, TColor backColor) {
  using enum TQRXFillStyle;
  switch (Style()) {
    case sfNone:
      return false;
    case sfBrushBitmap: {
      // Our brushes take any pattern size, as the NT line does.
      TBrush& brush = canvas.Brush();
      if (!Bitmap().Empty()) brush.SetBitmap(&Bitmap());
      try {
        canvas.FillRect(rect);
      } catch (...) {
        // The pattern is taken off the canvas brush on the throwing path as well as the normal
        // one, so later drawing on this canvas does not go on using it.
        brush.SetBitmap(nullptr);
        throw;
      }
      brush.SetBitmap(nullptr);
      return true;
    }
    case sfBrush:
      canvas.Brush().Assign(*brush_);
      canvas.Pen().SetColor(backColor);
      // Hatches lie on the back colour, as on an opaque background.
      if (brush_->Style() != bsSolid && brush_->Style() != bsClear && !brush_->Bitmap()) {
        const TBitmap hatch = MakeOpaqueHatch(brush_->Style(), brush_->Color(), backColor);
        TBitmap pattern = hatch;
        canvas.Brush().SetBitmap(&pattern);
        canvas.FillRect(rect);
        // pattern is a local variable, so the brush has to let go of it before the block ends.
        canvas.Brush().SetBitmap(nullptr);
        return true;
      }
      canvas.FillRect(rect);
      return true;
    case sfBitmap:
    case sfBitmapList: {
      TBitmap& bitmap = Style() == sfBitmap ? Bitmap() : ListBitmap();
      // An empty picture may still get the back colour here, yet the result is false because no
      // picture was drawn.
      if (bitmap.Empty()) {
        FillInner(canvas, rect, backColor);
        return false;
      }
      const unsigned palette = options_.Contains(TQRXFillOption::foQuickDraw) ? 0 : kQRXDrawPalette;
      switch (TileMode()) {
        case TQRXTileMode::tmNone: {
          FillInner(canvas, rect, backColor);
          TRect place = AlignRect(alignment_, Rect(0, 0, bitmap.Width(), bitmap.Height()), rect);
          // The offsets shift the aligned rectangle without resizing it: (10, 10, 42, 42) with
          // offsets 5 and 3 becomes (15, 13, 47, 45).
          OffsetRect(place, offset_x_, offset_y_);
          DrawListBitmap(canvas, place, bitmap, palette, clNone);
          break;
        }
        case TQRXTileMode::tmCenter:
          FillInner(canvas, rect, backColor);
          DrawListBitmap(canvas, rect, bitmap, palette | kQRXDrawCenter, clNone);
          break;
        // The stretched picture spans the whole rectangle, so no back colour is laid first, unlike
        // the two modes above.
        case TQRXTileMode::tmStretch:
          DrawListBitmap(canvas, rect, bitmap, palette | kQRXDrawStretch, clNone);
          break;
        case TQRXTileMode::tmTile: {
          // Tiles past the rectangle stay inside it.
          TQRXClipScope clip(canvas, rect);
          DrawListBitmap(canvas, rect, bitmap, palette | kQRXDrawTile, clNone);
          break;
        }
      }
      return true;
    }
    case sfGradient: {
      const TQRXGradient& g = Gradient();
      unsigned flags = 0;
      if (options_.Contains(TQRXFillOption::foGrUseBitmap)) flags |= kQRXDrawOffscreen;
      if (g.PaletteRealize()) flags |= kQRXDrawPalette;
      DrawGradient(canvas, rect, g.Style(), &g.ColorTable(), g.Palette(), flags, 0);
      return true;
    }
  }
  return false;
}

bool TQRXFillObject::FillRect(TCanvas& canvas, const TRect& rect, std::uint32_t offset, TColor backColor) {
  (void)offset;
  // A gradient drawn offscreen goes without a clip scope; everything else is held inside rect for
  // the duration of the call.
  if (Style() == TQRXFillStyle::sfGradient && options_.Contains(TQRXFillOption::foGrUseBitmap))
    return DoFill(canvas, rect, backColor);
  TQRXClipScope clip(canvas, rect);
  return DoFill(canvas, rect, backColor);
}

// Mirrors DoFill: a centred or singly placed picture leaves bare areas, and foFillInner covers
// them with the back colour. As that option is on by default, a centred bitmap reports false until
// it is removed.
bool TQRXFillObject::IsTransparent() const {
  using enum TQRXFillStyle;
  const bool inner = options_.Contains(TQRXFillOption::foFillInner);
  switch (Style()) {
    case sfNone:
      return true;
    case sfBrush:
      return brush_->Style() != bsSolid && !inner;
    case sfBitmap:
    case sfBitmapList:
      return (TileMode() == TQRXTileMode::tmNone || TileMode() == TQRXTileMode::tmCenter) && !inner;
    default:
      return false;
  }
}

void TQRXFillObject::Assign(const TQRXObject* source) {
  const auto* other = dynamic_cast<const TQRXFillObject*>(source);
  if (!other) return TQRXShapeFill::Assign(source);
  // The brush and options are copied before the base call because that call ends with the
  // notification, and listeners should already find them in place.
  BeginUpdate();
  brush_->Assign(*other->brush_);
  options_ = other->options_;
  TQRXShapeFill::Assign(source);  // its EndUpdate releases the lock and notifies once
}

// --- TQRXAlphaObject ---

void DefineGlobalListRef(TQRXFiler& filer, const std::string& name, const TQRXCustomImageList* list,
                         const std::function<void(TQRXCustomImageList*)>& set) {
  // The property is a length followed by that many characters, so "QRXIML30" is stored as 8 and
  // then its eight bytes. The last argument keeps the property out of the form file unless the
  // list is a library-wide one.
  filer.DefineBinaryProperty(
      name,
      [name, set](TStream& s) {
        const std::int32_t n = ReadStreamInteger(s);
        // The length is checked against both a fixed limit and the bytes left in the stream before
        // it is used to size the string.
        if (n < 0 || n > 64 || n > s.Size() - s.Position())
          throw EReadError(name + ": invalid list reference");
        std::string ref(std::size_t(n), '\0');
        s.ReadBuffer(ref.data(), n);
        set(dynamic_cast<TQRXCustomImageList*>(ReadGlobalListRef(ref)));
      },
      [list](TStream& s) {
        const std::string ref = WriteGlobalListRef(list);
        WriteStreamInteger(s, std::int32_t(ref.size()));
        s.WriteBuffer(ref.data(), std::int64_t(ref.size()));
      },
      list && IsGlobalImageList(list));
}

TQRXAlphaObject::TQRXAlphaObject() : fill_(std::make_unique<TQRXFillObject>()) {
  fill_->OnChange = [this](TQRXObject* sender) { GetChange(sender); };
  // When the list reports a change, its item is copied again, since the fill holds a copy and not
  // a reference.
  link_.OnChange = [this](TComponent*) { UpdateListBitmap(); };
}

TQRXAlphaObject::~TQRXAlphaObject() {
  link_.OnChange = nullptr;
  fill_->OnChange = nullptr;
}

void TQRXAlphaObject::Link(TQRXCustomImageList* list) {
  // The old list is reached through the link's Sender and not through image_list_, because that
  // plain pointer may outlive its list. The pointer is not owned, and passing null just
  // disconnects.
  if (TQRXBaseContainer* old = link_.Sender()) old->UnregisterChanges(&link_);
  image_list_ = list;
  if (list) list->RegisterChanges(&link_);
}

void TQRXAlphaObject::SetImageList(TQRXCustomImageList* list) {
  Link(list);
  UpdateListBitmap();
}

void TQRXAlphaObject::SetImageIndex(int v) {
  // There is no equality check here: setting the same index again reloads the picture and
  // notifies. An index the list lacks leaves the fill's list picture empty.
  image_index_ = v;
  UpdateListBitmap();
}

void TQRXAlphaObject::SetListIndex(int v) {
  list_index_ = v;
  UpdateListBitmap();
}

void TQRXAlphaObject::UpdateListBitmap() {
  fill_->LoadListBitmap(ImageList(), list_index_, image_index_);
  GetChange(fill_.get());
}

void TQRXAlphaObject::DefineProperties(TQRXFiler& filer) {
  DefineGlobalListRef(filer, "Internal", ImageList(),
                      [this](TQRXCustomImageList* list) { SetImageList(list); });
}

void TQRXAlphaObject::SetStrength(float v) {
  if (Store(strength_, v)) GetChange(this);
}

void TQRXAlphaObject::Apply(TBitmap& bitmap) {
  // With the fill switched off the picture is left untouched, including its pixel format.
  if (fill_->Style() == TQRXFillStyle::sfNone || bitmap.Empty()) return;
  TBitmap fill;
  fill.SetSize(bitmap.Width(), bitmap.Height());
  // The fill is painted on a scratch bitmap of the picture's size, starting at the origin, so the
  // two match pixel for pixel in the blend.
  fill_->DoFill(fill.Canvas(), Rect(0, 0, fill.Width(), fill.Height()), clWhite);
  fill.SetTransparentColor(fill_->Bitmap().TransparentColor());
  // Both bitmaps are brought to the same 24-bit format before blending; the picture then serves as
  // both source and destination.
  bitmap.SetPixelFormat(pf24bit);
  fill.SetPixelFormat(pf24bit);
  AlphaBlendBitmaps(bitmap, fill, Rect(0, 0, bitmap.Width(), bitmap.Height()), Point(0, 0), bitmap, strength_,
                    Point(0, 0));
}

void TQRXAlphaObject::Assign(const TQRXObject* source) {
  const auto* other = dynamic_cast<const TQRXAlphaObject*>(source);
  if (!other) return TQRXObject::Assign(source);
  BeginUpdate();
  // This also copies the fill's list picture, so the item need not be fetched again after linking
  // below.
  fill_->Assign(other->fill_.get());
  strength_ = other->strength_;
  image_index_ = other->image_index_;
  list_index_ = other->list_index_;
  // The copy hears the list too: a reference without the link would keep
  // an old picture, and could outlive the list unnoticed.
  Link(other->ImageList());
  EndUpdate(true);
}

std::string TQRXAlphaObject::GetSummary() const {
  using enum TQRXFillStyle;
  const TQRXFillStyle style = fill_->Style();
  if (style == sfNone) return "{Disabled}";
  const char* kind = style == sfBrush                               ? "brush"
                     : (style == sfBitmap || style == sfBitmapList) ? "bmp"
                     : style == sfGradient                          ? "grad"
                                                                    : "";
  char strength[32];
  // Three decimals are shown, so a brush fill at the default strength reads "{Enabled (brush),
  // strength: 0.600}".
  std::snprintf(strength, sizeof strength, "%.3f", double(strength_));
  return std::string("{Enabled (") + kind + "), strength: " + strength + "}";
}

// --- TQRXBitmapEffectObject ---

TQRXBitmapEffectObject::TQRXBitmapEffectObject() : alpha_(std::make_unique<TQRXAlphaObject>()) {
  alpha_->OnChange = [this](TQRXObject* sender) { GetChange(sender); };
}

TQRXBitmapEffectObject::~TQRXBitmapEffectObject() { alpha_->OnChange = nullptr; }

// Changes of this object and of its alpha blend both arrive here, so either one makes the buffered
// result stale.
void TQRXBitmapEffectObject::GetChange(TQRXObject* sender) {
  TQRXObject::GetChange(sender);
  InvalidateBuffer();
}

void TQRXBitmapEffectObject::SetFlag(int index, bool v) {
  if (flags_[index] == v) return;
  flags_[index] = v;
  // Index 4 is the buffering flag. Switching it on creates an empty bitmap that the next Apply
  // fills; switching it off frees the memory.
  if (index == 4) {
    buffer_valid_ = false;
    if (v)
      buffer_ = std::make_unique<TBitmap>();
    else
      buffer_.reset();
  }
  GetChange(this);
}

void TQRXBitmapEffectObject::SetBrightness(int v) {
  // The range is checked on the full int, before Store narrows it to 16 bits; 65536 would
  // otherwise turn into 0.
  CheckQRXRange(v, -255, 255, "Brightness");
  if (Store(brightness_, v)) GetChange(this);
}

void TQRXBitmapEffectObject::Apply(TBitmap& bitmap) {
  // The buffer is not compared with the incoming picture. A caller that passes a different picture
  // under unchanged settings must call InvalidateBuffer first.
  if (Buffered() && buffer_valid_ && buffer_) {
    bitmap.Canvas().Draw(0, 0, *buffer_);
    return;
  }
  if (bitmap.Empty()) return;
  // The effects run in place and in a fixed order, each working on the result of the one before;
  // the blend comes last, so the fill itself is not flipped, greyed or inverted.
  bitmap.SetPixelFormat(pf24bit);
  const TRect whole = Rect(0, 0, bitmap.Width(), bitmap.Height());
  if (FlipVertical()) FlipBitmapLeftRight(bitmap, whole, bitmap, Point(0, 0));
  if (FlipHorizontal()) FlipBitmapTopBottom(bitmap, whole, bitmap, Point(0, 0));
  if (GrayScale()) GrayScaleBitmap(bitmap, whole, bitmap, Point(0, 0));
  if (Invert()) InvertBitmap(bitmap, whole, bitmap, Point(0, 0));
  if (Monochrome()) {
    bitmap.SetMonochrome(true);
    // Monochrome reduces the picture's format, so 24-bit is restored for the brightness and blend
    // steps that follow.
    bitmap.SetPixelFormat(pf24bit);
  }
  if (brightness_ != 0) ChangeBrightness(bitmap, whole, bitmap, Point(0, 0), brightness_);
  alpha_->Apply(bitmap);
  if (Buffered() && buffer_) {
    // Stored after the blend, so a later call can draw the finished picture and skip every step.
    buffer_->Assign(bitmap);
    buffer_valid_ = true;
  }
}

void TQRXBitmapEffectObject::Assign(const TQRXObject* source) {
  const auto* other = dynamic_cast<const TQRXBitmapEffectObject*>(source);
  if (!other) return TQRXObject::Assign(source);
  BeginUpdate();
  for (int i = 0; i < 4; ++i) flags_[i] = other->flags_[i];
  brightness_ = other->brightness_;
  // Goes through the setter because the flag and buffer_ must change together: a flag copied
  // directly would leave no bitmap to store into.
  SetBuffered(other->Buffered());
  alpha_->Assign(other->alpha_.get());
  EndUpdate(true);
  InvalidateBuffer();
}

std::string TQRXBitmapEffectObject::GetSummary() const {
  std::string marks;
  // Puts a comma only between marks, so grey scale with a brightness of 10 gives "{GS,B}" and no
  // marks at all gives "{Disabled}".
  auto add = [&](bool on, const char* mark) {
    if (!on) return;
    if (!marks.empty()) marks += ",";
    marks += mark;
  };
  add(alpha_->FillObject().Style() != TQRXFillStyle::sfNone, "alpha");
  add(FlipVertical(), "FV");
  add(FlipHorizontal(), "FH");
  add(GrayScale(), "GS");
  add(Invert(), "INV");
  add(brightness_ != 0, "B");
  return marks.empty() ? "{Disabled}" : "{" + marks + "}";
}
