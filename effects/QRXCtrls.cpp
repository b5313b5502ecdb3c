#include "effects/QRXCtrls.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QResizeEvent>
#include <algorithm>

#include "effects/QRXDraw.h"
#include "effects/QRXScrollBox.h"
#include "effects/QRXText.h"
#include "platform/gui/Application.h"
#include "platform/gui/DrawText.h"
#include "platform/gui/Painters.h"

namespace {

template <class T, class V>
bool Store(T& field, V value) {
  if (field == T(value)) return false;
  field = T(value);
  return true;
}

bool IsFrameStyle(TQRXBevelStyle s) {
  return s == TQRXBevelStyle::bvFrameLowered || s == TQRXBevelStyle::bvFrameRaised;
}

// `count` one-pixel rings in `color` (only the shrinking when transparent).
void BorderRings(TCanvas& canvas, TRect& r, int count, TColor color, bool transparent) {
  for (int i = 0; i < count; ++i) {
    if (!transparent) {
      canvas.Brush().SetBitmap(nullptr);
      canvas.Brush().SetStyle(bsSolid);
      canvas.Brush().SetColor(color);
      canvas.FrameRect(r);
    }
    InflateRect(r, -1, -1);
  }
}

}  // namespace

// --- TQRXBevel ---

TQRXBevel::TQRXBevel() { ComputeExtents(); }

void TQRXBevel::ComputeExtents() {
  using enum TQRXBevelStyle;
  switch (mode_) {
    case TQRXBevelMode::bmCustom:
      if (style_inner_ == bvShadow) {
        extent_ = width_inner_ + border_inner_width_;
      } else {
        extent_ = border_width_ + border_inner_width_;
        if (style_outer_ != bvNone) extent_ += width_outer_ + (IsFrameStyle(style_outer_) ? 1 : 0);
        if (style_inner_ != bvNone) extent_ += width_inner_ + (IsFrameStyle(style_inner_) ? 1 : 0);
      }
      break;
    case TQRXBevelMode::bmStandard:
      extent_ = BorderStyleExtent(standard_style_) + border_inner_width_;
      break;
    case TQRXBevelMode::bmEdge:
      extent_ = (border_sides_.Bits() != 0 ? 2 : 0) + border_inner_width_;
      break;
    case TQRXBevelMode::bmWindows:
      extent_ = windowed_ ? 0 : border_inner_width_ + 2;
      break;
  }
  extent2_ = (mode_ == TQRXBevelMode::bmCustom && style_outer_ == bvShadow)
                 ? width_inner_ + width_outer_ + border_inner_width_
                 : extent_;
}

void TQRXBevel::Change() {
  ComputeExtents();
  TQRXObject::Change();
}

void TQRXBevel::SetMode(TQRXBevelMode v) {
  if (mode_ == v) return;
  if (windowed_ && (mode_ == TQRXBevelMode::bmWindows || v == TQRXBevelMode::bmWindows))
    frame_changed_ = true;
  mode_ = v;
  Change();
}

void TQRXBevel::SetStyle(bool inner, TQRXBevelStyle v) {
  using enum TQRXBevelStyle;
  TQRXBevelStyle& mine = inner ? style_inner_ : style_outer_;
  TQRXBevelStyle& other = inner ? style_outer_ : style_inner_;
  if (mine == v) return;
  const bool wasShadow = mine == bvShadow;
  mine = v;
  if (v == bvShadow)
    other = bvShadow;
  else if (wasShadow)
    other = bvNone;
  Change();
}

void TQRXBevel::SetWidthInner(int v) {
  CheckQRXRange(v, kQRXBevelWidthRange.low, kQRXBevelWidthRange.high, "WidthInner");
  if (Store(width_inner_, v)) Change();
}

void TQRXBevel::SetWidthOuter(int v) {
  CheckQRXRange(v, kQRXBevelWidthRange.low, kQRXBevelWidthRange.high, "WidthOuter");
  if (Store(width_outer_, v)) Change();
}

void TQRXBevel::SetColor(int index, TColor v) {
  if (Store(colors_[index], v)) Change();
}

void TQRXBevel::SetBorderSides(TQRXFrameSides v) {
  if (Store(border_sides_, v)) Change();
}

void TQRXBevel::SetBorderWidth(int v) {
  CheckQRXRange(v, kQRXBorderWidthRange.low, kQRXBorderWidthRange.high, "BorderWidth");
  if (Store(border_width_, v)) Change();
}

void TQRXBevel::SetBorderInnerWidth(int v) {
  CheckQRXRange(v, kQRXBorderWidthRange.low, kQRXBorderWidthRange.high, "BorderInnerWidth");
  if (Store(border_inner_width_, v)) Change();
}

void TQRXBevel::SetEdgeStyle(TQRXEdgeStyle v) {
  if (Store(edge_style_, v)) Change();
}

void TQRXBevel::SetStandardStyle(TQRXBorderStyle v) {
  if (!Store(standard_style_, v)) return;
  if (mode_ == TQRXBevelMode::bmStandard)
    Change();
  else
    ComputeExtents();
}

void TQRXBevel::SetWindowed(bool v) {
  windowed_ = v;
  ComputeExtents();
}

void TQRXBevel::PaintBevel(TCanvas& canvas, const TRect& rect, TRect& inner, bool transparent) const {
  using enum TQRXBevelStyle;
  inner = rect;
  if (extent_ == 0) return;
  TRect r = rect;
  switch (mode_) {
    case TQRXBevelMode::bmCustom:
      if (style_outer_ != bvShadow) {
        DrawBevelFrame(canvas, r, style_outer_, LightColor(), ShadowColor(), width_outer_);
        BorderRings(canvas, r, border_width_, BorderColor(), transparent);
        DrawBevelFrame(canvas, r, style_inner_, LightColor(), ShadowColor(), width_inner_);
      } else {
        DrawShadowFrame(canvas, r, LightColor(), ShadowColor(), BorderColor(), width_outer_, width_inner_,
                        transparent);
      }
      break;
    case TQRXBevelMode::bmStandard:
      DrawEdgeFrame(canvas, r, standard_style_, 0);
      break;
    case TQRXBevelMode::bmEdge:
      if (border_sides_.Bits() != 0) {
        static constexpr unsigned kEdges[] = {BDR_RAISEDINNER, BDR_RAISEDOUTER, BDR_SUNKENINNER,
                                              BDR_SUNKENOUTER, EDGE_BUMP,       EDGE_ETCHED,
                                              EDGE_RAISED,     EDGE_SUNKEN};
        unsigned sides = 0;
        if (border_sides_.Contains(TQRXFrameSide::fsBottom)) sides |= BF_BOTTOM;
        if (border_sides_.Contains(TQRXFrameSide::fsTop)) sides |= BF_TOP;
        if (border_sides_.Contains(TQRXFrameSide::fsRight)) sides |= BF_RIGHT;
        if (border_sides_.Contains(TQRXFrameSide::fsLeft)) sides |= BF_LEFT;
        TRect edge = r;
        DrawEdge(canvas, edge, kEdges[std::size_t(edge_style_)], sides);
        InflateRect(r, -2, -2);
      }
      break;
    case TQRXBevelMode::bmWindows:
      DrawEdgeFrame(canvas, r, TQRXBorderStyle::lsLoweredExt, 0);
      break;
  }
  BorderRings(canvas, r, border_inner_width_, BorderColor(), transparent);
  inner = r;
}

void TQRXBevel::Assign(const TQRXObject* source) {
  const auto* other = dynamic_cast<const TQRXBevel*>(source);
  if (!other) return TQRXObject::Assign(source);
  mode_ = other->mode_;
  style_inner_ = other->style_inner_;
  style_outer_ = other->style_outer_;
  width_inner_ = other->width_inner_;
  width_outer_ = other->width_outer_;
  for (int i = 0; i < 3; ++i) colors_[i] = other->colors_[i];
  border_sides_ = other->border_sides_;
  border_width_ = other->border_width_;
  border_inner_width_ = other->border_inner_width_;
  edge_style_ = other->edge_style_;
  standard_style_ = other->standard_style_;
  windowed_ = other->windowed_;
  Change();
}

std::string TQRXBevel::GetSummary() const {
  static constexpr const char* kNames[] = {"Custom style", "Standard style", "Etged style", "Windows style"};
  return std::string("{") + kNames[std::size_t(mode_)] + "}";
}

// --- TQRXCaption ---

unsigned AlignmentTextFlags(TQRXAlignment alignment) {
  using enum TQRXAlignment;
  switch (alignment) {
    case agTopLeft:
      return 0;
    case agTopCenter:
      return DT_CENTER;
    case agTopRight:
      return DT_RIGHT;
    case agCenterLeft:
      return DT_VCENTER;
    case agCenter:
      return DT_CENTER | DT_VCENTER;
    case agCenterRight:
      return DT_RIGHT | DT_VCENTER;
    case agBottomLeft:
      return DT_BOTTOM;
    case agBottomCenter:
      return DT_CENTER | DT_BOTTOM;
    case agBottomRight:
      return DT_RIGHT | DT_BOTTOM;
  }
  return 0;
}

TQRXCaption::TQRXCaption() : font_(std::make_unique<TFont>()), font_fx_(std::make_unique<TQRXFxCaption>()) {
  font_->OnChange = [this](TGraphicsObject*) { FontChanged(true); };
  font_fx_->OnChange = [this](TQRXObject*) { FontChanged(false); };
}

TQRXCaption::~TQRXCaption() {
  font_->OnChange = nullptr;
  font_fx_->OnChange = nullptr;
}

void TQRXCaption::FontChanged(bool fromFont) {
  // Every face here is an outline font, so rotation never has to be undone
  // nor the face replaced.
  if (font_fx_->Angle() != 0 && !IsTrueTypeFont(*font_)) {
    if (fromFont)
      font_fx_->SetAngle(0);
    else
      font_->SetName("Arial");
  }
  GetChange(this);
}

void TQRXCaption::SetAlignment(TQRXAlignment v) {
  if (Store(alignment_, v)) Change();
}

void TQRXCaption::SetCaption(const QString& v) {
  if (Store(caption_, v)) Change();
}

void TQRXCaption::SetMultiLine(bool v) {
  if (Store(multi_line_, v)) Change();
}

void TQRXCaption::DrawCaption(TCanvas& canvas, const QString& text, const TRect& rect, unsigned flags,
                              TColor color, std::uint32_t clipOffset) const {
  (void)clipOffset;
  const TRect clip = rect;
  const bool rotated = font_fx_->Angle() != 0;
  unsigned format = AlignmentTextFlags(alignment_) | DT_EXPANDTABS | DT_WORDBREAK;
  if (!(flags & 0x0010)) format |= DT_NOPREFIX;
  if (rotated || !multi_line_) format |= DT_SINGLELINE;
  TRect r = rect;
  const bool lowerAligned = alignment_ != TQRXAlignment::agTopLeft &&
                            alignment_ != TQRXAlignment::agTopCenter &&
                            alignment_ != TQRXAlignment::agTopRight;
  if ((multi_line_ && !rotated && lowerAligned) || (rotated && alignment_ != TQRXAlignment::agTopLeft))
    r = CalcAlignedTextRect(alignment_, text, font_fx_.get(), rect, *font_, multi_line_,
                            (flags & 0x0010) != 0, format & ~(DT_VCENTER | DT_BOTTOM));
  canvas.Brush().SetStyle(bsClear);
  canvas.Brush().SetColor(color);
  canvas.SetFont(*font_);
  Draw3DText(canvas, text, font_fx_.get(), r, format, flags & ~0x0010u, &clip);
}

void TQRXCaption::Assign(const TQRXObject* source) {
  const auto* other = dynamic_cast<const TQRXCaption*>(source);
  if (!other) return TQRXObject::Assign(source);
  BeginUpdate();
  font_->Assign(*other->font_);
  font_fx_->Assign(other->font_fx_.get());
  alignment_ = other->alignment_;
  caption_ = other->caption_;
  multi_line_ = other->multi_line_;
  EndUpdate(true);
}

std::string TQRXCaption::GetSummary() const { return "{" + caption_.toStdString() + "}"; }

// --- Dialog characters ---

QChar DialogCharOf(const QKeyEvent& key) {
  const auto mods = key.modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
  if (mods != Qt::NoModifier && mods != Qt::AltModifier) return {};
  const QString text = key.text();
  QChar ch = text.isEmpty() ? QChar() : text.at(0);
  // With Alt the text may be empty or shifted: the key code names the key.
  if (ch.isNull() || mods & Qt::AltModifier) {
    if (key.key() >= Qt::Key_A && key.key() <= Qt::Key_Z) ch = QChar('A' + (key.key() - Qt::Key_A));
    if (key.key() >= Qt::Key_0 && key.key() <= Qt::Key_9) ch = QChar('0' + (key.key() - Qt::Key_0));
  }
  return !ch.isNull() && ch.isLetterOrNumber() ? ch : QChar();
}

TQRXDialogCharWatch::TQRXDialogCharWatch(TControl* control, std::function<bool(QChar)> handler)
    : control_(control), handler_(std::move(handler)) {
  control_->installEventFilter(this);
  // Alt keys are looked at before any widget of the window gets them.
  if (QCoreApplication* app = QCoreApplication::instance()) app->installEventFilter(this);
  Follow();
}

TQRXDialogCharWatch::~TQRXDialogCharWatch() {
  if (QCoreApplication* app = QCoreApplication::instance()) app->removeEventFilter(this);
  if (window_) window_->removeEventFilter(this);
  control_->removeEventFilter(this);
}

void TQRXDialogCharWatch::Follow() {
  QWidget* w = control_->window();
  QWidget* target = w != control_ ? w : nullptr;
  if (target == window_) return;
  if (window_) window_->removeEventFilter(this);
  window_ = target;
  if (target) target->installEventFilter(this);
}

bool TQRXDialogCharWatch::Offer(QChar key) {
  bool taken = false;
  CallGuarded(control_, [&] { taken = handler_(key); });
  return taken;
}

bool TQRXDialogCharWatch::eventFilter(QObject* watched, QEvent* event) {
  if (watched == control_) {
    if (event->type() == QEvent::ParentChange || event->type() == QEvent::Show) Follow();
    return false;
  }
  if (event->type() != QEvent::KeyPress || !window_ || !watched->isWidgetType()) return false;
  const auto& key = *static_cast<QKeyEvent*>(event);
  const QChar ch = DialogCharOf(key);
  if (ch.isNull()) return false;
  const bool alt = key.modifiers() & Qt::AltModifier;
  // The application hands the filter every widget the key passes on its
  // way up; the window's own filter sees what was left unhandled.
  if (alt ? static_cast<QWidget*>(watched)->window() == window_ : watched == window_) return Offer(ch);
  return false;
}

// --- TQRXControl ---

TQRXControl::TQRXControl(TComponent* owner) : TGraphicControl(owner) {}

void TQRXControl::SetBounds(int left, int top, int width, int height) {
  const TRect before = BoundsRect();
  TGraphicControl::SetBounds(left, top, width, height);
  const TRect after = BoundsRect();
  if (Loading() || before == after) return;
  TQRXBoundsChange change = 0;
  if (before.Width() != after.Width() || before.Height() != after.Height()) change |= kQRXSizeChanged;
  if (before.Left != after.Left || before.Top != after.Top) change |= kQRXPositionChanged;
  BoundsChanged(change);
}

void TQRXControl::BoundsChanged(TQRXBoundsChange change) {
  if (OnBoundsChange) OnBoundsChange(this, change);
}

void TQRXControl::GetChange(TQRXObject*) {
  if (!Loading()) Invalidate();
}

void TQRXControl::MouseEnter() {
  if (Enabled() && OnMouseEnter) OnMouseEnter(this);
}

void TQRXControl::MouseLeave() { MouseExit(); }

void TQRXControl::MouseExit() {
  if (Enabled() && OnMouseExit) OnMouseExit(this);
}

// --- TQRXControlLists ---

TQRXControlLists::TQRXControlLists(TComponent& owner, std::function<void(TComponent*)> listChanged,
                                   std::function<void(TQRXObject*)> effectChanged)
    : owner_(owner),
      back_fx_(std::make_unique<TQRXBitmapEffectObject>()),
      effect_changed_(std::move(effectChanged)) {
  link_.OnChange = std::move(listChanged);
  back_fx_->OnChange = [this](TQRXObject* sender) {
    FollowEffectList();
    effect_changed_(sender);
  };
}

TQRXControlLists::~TQRXControlLists() {
  back_fx_->OnChange = nullptr;
  link_.OnChange = nullptr;
}

bool TQRXControlLists::SetImageList(TQRXCustomImageList* list) {
  if (list == image_list_) return false;
  TQRXCustomImageList* old = image_list_;
  if (old) old->UnregisterChanges(&link_);
  image_list_ = list;
  ForgetList(old);
  if (list) {
    list->RegisterChanges(&link_);
    owner_.FreeNotification(list);
  }
  return true;
}

void TQRXControlLists::FollowEffectList() {
  TQRXCustomImageList* now = back_fx_->AlphaBlend().ImageList();
  if (now == effect_list_) return;
  TQRXCustomImageList* old = effect_list_;
  effect_list_ = now;
  if (now) owner_.FreeNotification(now);
  ForgetList(old);
}

void TQRXControlLists::ForgetList(TQRXCustomImageList* list) {
  if (list && list != image_list_ && list != effect_list_) owner_.RemoveFreeNotification(list);
}

bool TQRXControlLists::Removed(TComponent* component) {
  if (component == effect_list_) {
    effect_list_ = nullptr;
    back_fx_->AlphaBlend().SetImageList(nullptr);
  }
  if (component != image_list_) return false;
  image_list_ = nullptr;
  return true;
}

// --- TQRXBaseControl ---

TQRXBaseControl::TQRXBaseControl(TComponent* owner)
    : TQRXControl(owner),
      lists_(
          *this, [this](TComponent* sender) { ImageListChanged(sender); },
          [this](TQRXObject* sender) { GetChange(sender); }) {}

TQRXBaseControl::~TQRXBaseControl() = default;

void TQRXBaseControl::SetImageList(TQRXCustomImageList* list) {
  if (lists_.SetImageList(list)) ImageListChanged(this);
}

void TQRXBaseControl::SetIndex(int which, int v) {
  if (v < 0) return;
  int& field = which == 0 ? image_index_ : list_index_;
  if (field == v) return;
  field = v;
  if (ImageList()) ImageListChanged(this);
}

bool TQRXBaseControl::HasNoImage() const {
  return !ImageList() || !ImageList()->IsValid(list_index_, image_index_);
}

void TQRXBaseControl::ImageListChanged(TComponent*) { GetChange(nullptr); }

void TQRXBaseControl::DefineProperties(TQRXFiler& filer) {
  DefineGlobalListRef(filer, "Internal", ImageList(),
                      [this](TQRXCustomImageList* list) { SetImageList(list); });
}

void TQRXBaseControl::Notification(TComponent* component, TOperation operation) {
  TQRXControl::Notification(component, operation);
  if (operation == TOperation::opRemove && lists_.Removed(component)) ImageListChanged(this);
}

void TQRXBaseControl::Loaded() {
  TQRXControl::Loaded();
  if (ImageList()) ImageListChanged(this);
}

void TQRXBaseControl::Dispatch(TMessage& message) {
  if (message.Msg == CM_QRXBACKGROUNDCHANGED) {
    BackgroundChanged();
    return;
  }
  TQRXControl::Dispatch(message);
}

void TQRXBaseControl::BackgroundChanged() { BackFX().InvalidateBuffer(); }

// --- TQRXBaseGraphicControl ---

TQRXBaseGraphicControl::TQRXBaseGraphicControl(TComponent* owner) : TQRXBaseControl(owner) {
  TGraphicControl::SetBounds(0, 0, 30, 30);
  setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void TQRXBaseGraphicControl::SetTransparent(bool v) {
  if (transparent_ == v) return;
  transparent_ = v;
  // An opaque control paints every pixel itself: Qt need not paint what
  // lies beneath it first.
  setAttribute(Qt::WA_OpaquePaintEvent, !v);
  Perform(CM_QRXTRANSPARENTCHANGED);
  RepaintControl();
}

void TQRXBaseGraphicControl::RepaintControl() {
  if (transparent_ || Designing() || !isVisible())
    Invalidate();
  else
    repaint();
}

void TQRXBaseGraphicControl::GetChange(TQRXObject*) { RepaintControl(); }

bool TQRXBaseGraphicControl::BackgroundAvailable() const {
  if (!transparent_) return false;
  if (auto* parent = dynamic_cast<TQRXCustomControl*>(Parent())) return parent->HasBackground();
  return FormBackgroundShape(Parent()) != nullptr;
}

void TQRXBaseGraphicControl::Paint() {
  if (!Designing()) return;
  TCanvas& c = *Canvas();
  c.Pen().SetStyle(psDash);
  c.Pen().SetColor(clBlack);
  c.Pen().SetMode(pmCopy);
  c.Brush().SetStyle(bsClear);
  c.Rectangle(ClientRect());
}

void TQRXBaseGraphicControl::BackgroundChanged() {
  if (!Loading() && BackgroundAvailable()) GetChange(nullptr);
  TQRXBaseControl::BackgroundChanged();
}

// --- TQRXGraphicControl ---

TQRXGraphicControl::TQRXGraphicControl(TComponent* owner)
    : TQRXBaseGraphicControl(owner), bevel_(std::make_unique<TQRXBevel>()) {
  bevel_->OnChange = [this](TQRXObject* sender) { GetChange(sender); };
}

TQRXGraphicControl::~TQRXGraphicControl() { bevel_->OnChange = nullptr; }

void TQRXGraphicControl::SetBevel(const TQRXBevel& v) {
  bevel_->Assign(&v);
  Perform(CM_QRXBEVELASSIGNED);
}

void TQRXGraphicControl::Paint() {
  if (Loading()) return;
  if (IsBlank() && BevelExtent() == 0) {
    TQRXBaseGraphicControl::Paint();
    return;
  }
  TRect inner;
  bevel_->PaintBevel(*Canvas(), ClientRect(), inner, Transparent());
}

// --- TQRXCustomControl ---

TQRXCustomControl::TQRXCustomControl(TComponent* owner)
    : TCustomControl(owner),
      lists_(
          *this, [this](TComponent* sender) { ImageListChanged(sender); },
          [this](TQRXObject* sender) { GetChange(sender); }) {
  SetBounds(0, 0, 100, 40);
  SetTabStop(false);
}

TQRXCustomControl::~TQRXCustomControl() = default;

bool TQRXCustomControl::SeesThrough() const {
  return IsTransparentMode() || (transparency_mode_ == TQRXTransparencyMode::trParentPaints && transparent_);
}

void TQRXCustomControl::ApplyTransparency() {
  // Erasing would cover what the control wants to show through.
  SetOpaqueBackground(!SeesThrough());
  Invalidate();
}

void TQRXCustomControl::SetTransparent(bool v) {
  if (transparent_ == v) return;
  transparent_ = v;
  ApplyTransparency();
}

void TQRXCustomControl::SetTransparencyMode(TQRXTransparencyMode v) {
  if (transparency_mode_ == v) return;
  transparency_mode_ = v;
  ApplyTransparency();
}

void TQRXCustomControl::SetBorderStyle(TBorderStyle v) {
  if (border_style_ == v) return;
  border_style_ = v;
  ApplyFrame();
}

void TQRXCustomControl::SetCtl3D(bool v) {
  if (ctl3d_ == v) return;
  ctl3d_ = v;
  ApplyFrame();
}

int TQRXCustomControl::FrameWidth() const {
  if (border_style_ == bsNone) return 0;
  return ctl3d_ ? 4 : 1;
}

TRect TQRXCustomControl::ClientRect() const {
  const int f = FrameWidth();
  return Rect(0, 0, std::max(0, Width() - 2 * f), std::max(0, Height() - 2 * f));
}

void TQRXCustomControl::ApplyFrame() {
  const int f = FrameWidth();
  const int dx = f - client_offset_.X, dy = f - client_offset_.Y;
  client_offset_ = {f, f};
  if (dx || dy)
    for (int i = 0; i < ControlCount(); ++i) {
      TControl* c = Controls(i);
      c->move(c->x() + dx, c->y() + dy);
    }
  Realign();
  Invalidate();
}

void TQRXCustomControl::SetImageList(TQRXCustomImageList* list) {
  if (lists_.SetImageList(list)) ImageListChanged(this);
}

void TQRXCustomControl::ImageListChanged(TComponent*) { GetChange(nullptr); }

void TQRXCustomControl::Notification(TComponent* component, TOperation operation) {
  TCustomControl::Notification(component, operation);
  if (operation == TOperation::opRemove && lists_.Removed(component)) ImageListChanged(this);
}

void TQRXCustomControl::GetChange(TQRXObject*) {
  if (repaint_on_change_) Invalidate();
}

TQRXPaletteHandle TQRXCustomControl::GetBackgroundPalette() const {
  if (HasBackground()) return nullptr;
  auto* parent = dynamic_cast<TQRXCustomControl*>(Parent());
  TBitmap* back = parent ? parent->GetBackgroundBitmap() : nullptr;
  if (!back || back->Palette().empty()) return nullptr;
  auto palette = std::make_shared<TQRXPalette>();
  for (const TRGBQuad& q : back->Palette()) palette->colors.push_back(RGB(q.rgbRed, q.rgbGreen, q.rgbBlue));
  return palette;
}

void TQRXCustomControl::PaintBackground() {
  if (transparency_mode_ == TQRXTransparencyMode::trParentPaints) return;
  if (IsTransparentMode() && BackgroundHook()) return;
  TCanvas& c = *Canvas();
  c.Brush().SetBitmap(nullptr);
  c.Brush().SetStyle(bsSolid);
  c.Brush().SetColor(Color());
  TRect client = ClientRect();
  OffsetRect(client, client_offset_.X, client_offset_.Y);
  c.FillRect(client);
}

void TQRXCustomControl::Paint() { PaintBackground(); }

void TQRXCustomControl::paintEvent(QPaintEvent*) {
  PaintWith(this, *Font(), Color(), [this] {
    Paint();
    PaintNonClient(*Canvas());
  });
}

void TQRXCustomControl::PaintNonClient(TCanvas& canvas) {
  if (FrameWidth() == 0) return;
  TRect r = Rect(0, 0, Width(), Height());
  canvas.Brush().SetBitmap(nullptr);
  canvas.Brush().SetStyle(bsSolid);
  canvas.Brush().SetColor(clWindowFrame);
  canvas.FrameRect(r);
  if (!ctl3d_) return;
  InflateRect(r, -1, -1);
  canvas.Brush().SetColor(clBtnFace);
  canvas.FrameRect(r);
  InflateRect(r, -1, -1);
  DrawEdge(canvas, r, EDGE_SUNKEN, BF_RECT);
}

void TQRXCustomControl::MouseEnter() {
  if (OnMouseEnter) OnMouseEnter(this);
  mouse_inside_ = true;
}

void TQRXCustomControl::MouseLeave() { MouseExit(); }

void TQRXCustomControl::MouseExit() {
  mouse_inside_ = false;
  if (!focused_) DoLeave();
  if (OnMouseExit) OnMouseExit(this);
}

void TQRXCustomControl::DoEnter() {
  TCustomControl::DoEnter();
  focused_ = true;
  PostMessage(this, CM_QRXGOTFOCUS);
}

void TQRXCustomControl::DoExit() {
  TCustomControl::DoExit();
  focused_ = false;
  PostMessage(this, CM_QRXLOSTFOCUS);
}

void TQRXCustomControl::ForwardBackgroundChanged() {
  TMessage forward{CM_QRXBACKGROUNDCHANGED, 0, 0, 0};
  Broadcast(forward);
}

void TQRXCustomControl::Dispatch(TMessage& message) {
  switch (message.Msg) {
    case CM_QRXGOTFOCUS:
      if (OnGotFocus) OnGotFocus(this);
      return;
    case CM_QRXLOSTFOCUS:
      if (OnLostFocus) OnLostFocus(this);
      return;
    case CM_QRXBACKGROUNDCHANGED:
      if (SeesThrough()) {
        Invalidate();
        ForwardBackgroundChanged();
      }
      return;
    case CM_QRXREFRESHCHILDREN:
      if (SeesThrough() || HasBackground()) ForwardBackgroundChanged();
      return;
    default:
      TCustomControl::Dispatch(message);
  }
}

void TQRXCustomControl::resizeEvent(QResizeEvent* event) {
  TCustomControl::resizeEvent(event);
  if (!SeesThrough()) {
    Invalidate();
    return;
  }
  // What shows through moved with the control: draw it again now.
  repaint();
  ForwardBackgroundChanged();
}

void TQRXCustomControl::moveEvent(QMoveEvent* event) {
  TCustomControl::moveEvent(event);
  if (SeesThrough())
    repaint();
  else
    Invalidate();
}
