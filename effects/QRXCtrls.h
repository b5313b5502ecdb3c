#pragma once
// The bases of the visual-effects controls: windowless graphic controls
// (mouse enter and exit, the change handler their property objects report
// to, an image-list link, a bitmap-effect object, transparency and the way
// they repaint, a bevel frame), the windowed base that offers its
// background to transparent children, and the two property objects every
// control uses: the bevel (frames in four modes) and the caption.
//
// The library's private messages go through TControl::Perform; a windowed
// base forwards "background changed" to its children the same way.

#include <QObject>
#include <QPointer>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

#include "effects/QRXBase.h"
#include "effects/QRXCont.h"
#include "effects/QRXFillObject.h"
#include "effects/QRXProps.h"
#include "platform/gui/Controls.h"
#include "platform/gui/Graphics.h"
#include "platform/gui/WidgetHost.h"

// Library messages.
inline constexpr unsigned CM_QRXTRANSPARENTCHANGED = 0xB0CD;
inline constexpr unsigned CM_QRXBACKGROUNDCHANGED = 0xB0CE;
inline constexpr unsigned CM_QRXGOTFOCUS = 0xB0CF;
inline constexpr unsigned CM_QRXLOSTFOCUS = 0xB0D0;
inline constexpr unsigned CM_QRXBEVELASSIGNED = 0xB0D1;
inline constexpr unsigned CM_QRXREFRESHCHILDREN = 0xB0D4;

// --- Property objects ---

class TQRXBevel : public TQRXObject {
 public:
  TQRXBevel();

  TQRXBevelMode Mode() const { return mode_; }
  void SetMode(TQRXBevelMode v);
  TQRXBevelStyle StyleInner() const { return style_inner_; }
  void SetStyleInner(TQRXBevelStyle v) { SetStyle(true, v); }
  TQRXBevelStyle StyleOuter() const { return style_outer_; }
  void SetStyleOuter(TQRXBevelStyle v) { SetStyle(false, v); }
  // 0..50.
  int WidthInner() const { return width_inner_; }
  void SetWidthInner(int v);
  int WidthOuter() const { return width_outer_; }
  void SetWidthOuter(int v);
  TColor BorderColor() const { return colors_[0]; }
  void SetBorderColor(TColor v) { SetColor(0, v); }
  TColor LightColor() const { return colors_[1]; }
  void SetLightColor(TColor v) { SetColor(1, v); }
  TColor ShadowColor() const { return colors_[2]; }
  void SetShadowColor(TColor v) { SetColor(2, v); }
  TQRXFrameSides BorderSides() const { return border_sides_; }
  void SetBorderSides(TQRXFrameSides v);
  // 0..255.
  int BorderWidth() const { return border_width_; }
  void SetBorderWidth(int v);
  int BorderInnerWidth() const { return border_inner_width_; }
  void SetBorderInnerWidth(int v);
  TQRXEdgeStyle EdgeStyle() const { return edge_style_; }
  void SetEdgeStyle(TQRXEdgeStyle v);
  TQRXBorderStyle StandardStyle() const { return standard_style_; }
  void SetStandardStyle(TQRXBorderStyle v);

  // The frame's width on every side, and on the right and bottom for the
  // shadow look.
  int Extent() const { return extent_; }
  int Extent2() const { return extent2_; }
  // Set by a windowed owner, whose own client edge stands for bmWindows.
  bool Windowed() const { return windowed_; }
  void SetWindowed(bool v);
  // Set when the mode moved to or from bmWindows on a windowed owner.
  bool FrameChanged() const { return frame_changed_; }
  void ClearFrameChanged() { frame_changed_ = false; }

  // Draws the frame inside rect and answers what it leaves; with extent 0
  // nothing is drawn. Transparent leaves the border rings unpainted.
  void PaintBevel(TCanvas& canvas, const TRect& rect, TRect& inner, bool transparent) const;

  void Change() override;
  void Assign(const TQRXObject* source) override;
  std::string GetSummary() const override;
  const char* ClassName() const override { return "TQRXBevel"; }

 private:
  void SetStyle(bool inner, TQRXBevelStyle v);
  void SetColor(int index, TColor v);
  void ComputeExtents();

  TQRXBevelMode mode_ = TQRXBevelMode::bmCustom;
  TQRXBevelStyle style_inner_ = TQRXBevelStyle::bvNone;
  TQRXBevelStyle style_outer_ = TQRXBevelStyle::bvNone;
  int width_inner_ = 1;
  int width_outer_ = 1;
  TColor colors_[3] = {clBtnFace, clBtnHighlight, clBtnShadow};
  TQRXFrameSides border_sides_{TQRXFrameSide::fsBottom, TQRXFrameSide::fsLeft, TQRXFrameSide::fsRight,
                               TQRXFrameSide::fsTop};
  int border_width_ = 0;
  int border_inner_width_ = 0;
  TQRXEdgeStyle edge_style_ = TQRXEdgeStyle::etEtched;
  TQRXBorderStyle standard_style_ = TQRXBorderStyle::lsSingleLowered;
  int extent_ = 0;
  int extent2_ = 0;
  bool windowed_ = false;
  bool frame_changed_ = false;
};

class TQRXCaption : public TQRXObject {
 public:
  TQRXCaption();
  ~TQRXCaption() override;

  TQRXAlignment Alignment() const { return alignment_; }
  void SetAlignment(TQRXAlignment v);
  const QString& Caption() const { return caption_; }
  void SetCaption(const QString& v);
  TFont& Font() { return *font_; }
  const TFont& Font() const { return *font_; }
  void SetFont(const TFont& v) { font_->Assign(v); }
  TQRXFxCaption& FontFX() { return *font_fx_; }
  const TQRXFxCaption& FontFX() const { return *font_fx_; }
  void SetFontFX(const TQRXFxCaption& v) { font_fx_->Assign(&v); }
  bool MultiLine() const { return multi_line_; }
  void SetMultiLine(bool v);

  // Flags: kQRXTextEnabled and friends, 0x0008 to clip to rect, 0x0010 to
  // show accelerators. The clip offset is the owner's position (see
  // QRXDraw.h).
  void DrawCaption(TCanvas& canvas, const QString& text, const TRect& rect, unsigned flags, TColor color,
                   std::uint32_t clipOffset) const;

  void Assign(const TQRXObject* source) override;
  std::string GetSummary() const override;
  const char* ClassName() const override { return "TQRXCaption"; }

 private:
  void FontChanged(bool fromFont);

  TQRXAlignment alignment_ = TQRXAlignment::agCenter;
  QString caption_;
  std::unique_ptr<TFont> font_;
  std::unique_ptr<TQRXFxCaption> font_fx_;
  bool multi_line_ = false;
};

// The DrawText alignment flags of an alignment.
unsigned AlignmentTextFlags(TQRXAlignment alignment);

// --- Controls ---

class TQRXCustomControl;
class QKeyEvent;

// The host's dialog character of a key press: a letter or digit typed
// alone or with Alt (Shift aside); null for anything else.
QChar DialogCharOf(const QKeyEvent& key);

// Hands a control the dialog characters of its window, as the host does:
// Alt with a letter before the control with the focus sees the key (it is
// never text there), the letter alone once the key reached the window
// unhandled. Follows the control to whatever window it sits in; the
// handler answers whether the control took the character.
class TQRXDialogCharWatch : public QObject {
 public:
  TQRXDialogCharWatch(TControl* control, std::function<bool(QChar)> handler);
  ~TQRXDialogCharWatch() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Follow();
  bool Offer(QChar key);

  TControl* control_;
  QPointer<QWidget> window_;
  std::function<bool(QChar)> handler_;
};

// Which bounds changed: bit 0 the size, bit 1 the position.
using TQRXBoundsChange = std::uint8_t;
inline constexpr TQRXBoundsChange kQRXSizeChanged = 1;
inline constexpr TQRXBoundsChange kQRXPositionChanged = 2;

class TQRXControl : public TGraphicControl {
 public:
  explicit TQRXControl(TComponent* owner = nullptr);

  void SetBounds(int left, int top, int width, int height) override;
  // The handler property objects report to: repaints.
  virtual void GetChange(TQRXObject* sender);
  // True when the control has nothing of its own to paint.
  virtual bool IsBlank() const { return true; }

  // OnMouseEnter is the class library's.
  std::function<void(TControl*)> OnMouseExit;
  std::function<void(TControl* sender, TQRXBoundsChange change)> OnBoundsChange;

 protected:
  virtual void BoundsChanged(TQRXBoundsChange change);
  void MouseEnter() override;
  void MouseLeave() override;
  virtual void MouseExit();
};

// The lists a control draws from: its own image list, heard through a
// change link, and the one the blend of its effect object uses. The
// control hears of either list's end (it passes its removal notices on
// through Removed), and the reference then goes.
class TQRXControlLists {
 public:
  // `listChanged` runs when the own list changes (its content included),
  // `effectChanged` when the effect object does.
  TQRXControlLists(TComponent& owner, std::function<void(TComponent*)> listChanged,
                   std::function<void(TQRXObject*)> effectChanged);
  ~TQRXControlLists();
  TQRXControlLists(const TQRXControlLists&) = delete;
  TQRXControlLists& operator=(const TQRXControlLists&) = delete;

  TQRXCustomImageList* ImageList() const { return image_list_; }
  // False when it was the list already.
  bool SetImageList(TQRXCustomImageList* list);
  TQRXBitmapEffectObject& BackFX() { return *back_fx_; }
  // A component went: true when it was the own list (the reference is
  // gone, the caller reacts to the change).
  bool Removed(TComponent* component);

 private:
  void FollowEffectList();
  // Drops the free notification of a list neither reference uses now.
  void ForgetList(TQRXCustomImageList* list);

  TComponent& owner_;
  TQRXCustomImageList* image_list_ = nullptr;
  TQRXChangeLink link_;
  std::unique_ptr<TQRXBitmapEffectObject> back_fx_;
  TQRXCustomImageList* effect_list_ = nullptr;
  std::function<void(TQRXObject*)> effect_changed_;
};

class TQRXBaseControl : public TQRXControl {
 public:
  explicit TQRXBaseControl(TComponent* owner = nullptr);
  ~TQRXBaseControl() override;

  TQRXCustomImageList* ImageList() const { return lists_.ImageList(); }
  void SetImageList(TQRXCustomImageList* list);
  int ImageIndex() const { return image_index_; }
  void SetImageIndex(int v) { SetIndex(0, v); }
  int ListIndex() const { return list_index_; }
  void SetListIndex(int v) { SetIndex(1, v); }
  // No list, or the list lacks item (ListIndex, ImageIndex).
  bool HasNoImage() const;

  TQRXBitmapEffectObject& BackFX() { return lists_.BackFX(); }
  void SetBackFX(const TQRXBitmapEffectObject& v) { lists_.BackFX().Assign(&v); }

  virtual bool BackgroundAvailable() const { return false; }
  virtual void ImageListChanged(TComponent* sender);
  // Form-file data: "Internal", the reference to a library-wide ImageList
  // (another list is an ordinary component reference).
  virtual void DefineProperties(TQRXFiler& filer);

 protected:
  void Notification(TComponent* component, TOperation operation) override;
  void Loaded() override;
  void Dispatch(TMessage& message) override;
  virtual void BackgroundChanged();

 private:
  void SetIndex(int which, int v);

  int image_index_ = 0;
  int list_index_ = 0;
  TQRXControlLists lists_;
};

class TQRXBaseGraphicControl : public TQRXBaseControl {
 public:
  explicit TQRXBaseGraphicControl(TComponent* owner = nullptr);

  bool Transparent() const { return transparent_; }
  void SetTransparent(bool v);
  // Transparent (or designed) controls invalidate and let the parent's
  // background show first; opaque ones repaint at once over themselves.
  void RepaintControl();
  void GetChange(TQRXObject* sender) override;
  bool BackgroundAvailable() const override;

 protected:
  void Paint() override;
  void BackgroundChanged() override;

 private:
  bool transparent_ = true;
};

class TQRXGraphicControl : public TQRXBaseGraphicControl {
 public:
  explicit TQRXGraphicControl(TComponent* owner = nullptr);
  ~TQRXGraphicControl() override;

  TQRXBevel& Bevel() { return *bevel_; }
  const TQRXBevel& Bevel() const { return *bevel_; }
  void SetBevel(const TQRXBevel& v);
  int BevelExtent() const { return bevel_->Extent(); }
  int BevelExtent2() const { return 2 * bevel_->Extent(); }

 protected:
  void Paint() override;

 private:
  std::unique_ptr<TQRXBevel> bevel_;
};

// How a transparent windowed control shows what lies behind it: the
// background its parent offers (as a library control does), or the parent
// painting itself under the control first.
enum class TQRXTransparencyMode : std::uint8_t { trBackground, trParentPaints };

// The windowed base: a frame, transparency over a background its parent
// offers, focus callbacks, an image list and bitmap effects. Children take
// its background when it has one.
//
// The frame stands for the host's non-client area (BorderStyle bsSingle):
// the client area, where children are placed, starts inside it. Paint
// draws in the window's coordinates; the frame is drawn over it.
class TQRXCustomControl : public TCustomControl {
 public:
  explicit TQRXCustomControl(TComponent* owner = nullptr);
  ~TQRXCustomControl() override;

  bool Transparent() const { return transparent_; }
  void SetTransparent(bool v);
  TQRXTransparencyMode TransparencyMode() const { return transparency_mode_; }
  void SetTransparencyMode(TQRXTransparencyMode v);
  // A property object's change repaints the control.
  bool RepaintOnChange() const { return repaint_on_change_; }
  void SetRepaintOnChange(bool v) { repaint_on_change_ = v; }
  bool MouseInside() const { return mouse_inside_; }
  // The focus is here (set as it arrives, cleared as it leaves).
  bool HoldsFocus() const { return focused_; }

  TBorderStyle BorderStyle() const { return border_style_; }
  void SetBorderStyle(TBorderStyle v);
  bool Ctl3D() const { return ctl3d_; }
  void SetCtl3D(bool v);
  // The frame's width on each side: 4 with Ctl3D (window frame, face and a
  // sunken edge), 1 without, 0 without a border.
  int FrameWidth() const;
  TRect ClientRect() const override;

  TQRXCustomImageList* ImageList() const { return lists_.ImageList(); }
  void SetImageList(TQRXCustomImageList* list);
  TQRXBitmapEffectObject& BackFX() { return lists_.BackFX(); }
  void SetBackFX(const TQRXBitmapEffectObject& v) { lists_.BackFX().Assign(&v); }

  virtual void GetChange(TQRXObject* sender);
  virtual bool IsTransparentMode() const { return transparent_ && HasBackground(); }
  virtual void ImageListChanged(TComponent* sender);
  virtual TBitmap* GetBackgroundBitmap() { return nullptr; }
  virtual bool HasBackground() const { return false; }
  virtual TPoint GetBackgroundOffset(TPoint p) const { return p; }
  // Null while the control offers a background of its own, else the
  // palette of the background its library parent offers.
  virtual TQRXPaletteHandle GetBackgroundPalette() const;

  std::function<void(TQRXCustomControl*)> OnGotFocus;
  std::function<void(TQRXCustomControl*)> OnLostFocus;
  std::function<void(TControl*)> OnMouseExit;

 protected:
  // With trParentPaints the parent has painted the area already; otherwise
  // fills the client area, unless a background hook painted it.
  virtual void PaintBackground();
  virtual bool BackgroundHook() { return false; }
  // The mouse left while the control has no focus: drop a hover look.
  virtual void DoLeave() {}
  void Paint() override;
  void paintEvent(QPaintEvent* event) override;
  void PaintNonClient(TCanvas& canvas);
  void MouseEnter() override;
  void MouseLeave() override;
  virtual void MouseExit();
  void Dispatch(TMessage& message) override;
  void Notification(TComponent* component, TOperation operation) override;
  void DoEnter() override;
  void DoExit() override;
  void resizeEvent(QResizeEvent* event) override;
  void moveEvent(QMoveEvent* event) override;

 private:
  // Nothing of the control's colour is laid under it: it is transparent.
  bool SeesThrough() const;
  void ApplyTransparency();
  void ApplyFrame();
  void ForwardBackgroundChanged();

  bool transparent_ = false;
  TQRXTransparencyMode transparency_mode_ = TQRXTransparencyMode::trBackground;
  bool repaint_on_change_ = true;
  bool mouse_inside_ = false;
  bool focused_ = false;
  TBorderStyle border_style_ = bsNone;
  bool ctl3d_ = true;
  TQRXControlLists lists_;
};
