#pragma once
// The region a shaped window or button takes: TQRXRegion describes the
// outline (a built-in shape, a polygon, or a region stored with the form in
// TQRXRegionMask, with the picture drawn inside it), its drop shadow
// (TQRXRgnShadow) and its three-dimensional border (TQRXRegionBorder). The
// outlines themselves are in QRXRegionGeometry, the border painters in
// QRXRegionPainters.cpp, and the shaped form in QRXFormShape.

#include <QRegion>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "effects/QRXBmpStream.h"
#include "effects/QRXRegionGeometry.h"
#include "effects/QRXShape.h"
#include "effects/QRXShapeGeometry.h"
#include "platform/gui/Bitmap.h"
#include "platform/gui/Geometry.h"

class TCanvas;

enum class TQRXRegionShape : std::uint8_t {
  rsRect,
  rsRoundRect,
  rsBitmap,
  rsNoseRect,
  rsRoundNoseRect,
  rsElliptic,
  rsStar,
  rsRoundShield,
  rsSharpShield,
  rsDiamond,
  rsOctagon,
  rsComb,
  rsHalfRound,
  rsUserRegion,
  rsThinkBubble,
  rsRoundThinkBubble,
  rsEllipticThinkBubble,
  rsPointList
};

enum class TQRXRegionBorderStyle : std::uint8_t {
  rbNone,
  rbLowered,
  rbRaised,
  rbSingle,
  rbSingleRaised,
  rbSingleLowered,
  rbRaisedpsb,
  rbLoweredpsb
};

// ---- description objects ----

class TQRXRegionMask : public TQRXObject {
 public:
  TQRXRegionMask();
  ~TQRXRegionMask() override;

  const std::vector<std::uint8_t>& RegionData() const { return region_data_; }
  void SetRegionData(std::vector<std::uint8_t> data);
  // The published size; its setter only stores the number (the form reader
  // sets it before "RegionData").
  int RegionDataSize() const { return region_data_size_; }
  void SetRegionDataSize(int value) { region_data_size_ = value; }
  TBitmap& BorderBmp() { return *border_bmp_; }
  TBitmap& BorderUpBmp() { return *border_up_bmp_; }
  TBitmap& BorderDnBmp() { return *border_dn_bmp_; }
  TQRXSavePixelFormat PixelFormat() const { return pixel_format_; }
  void SetPixelFormat(TQRXSavePixelFormat value) { pixel_format_ = value; }
  bool Compressed() const { return compressed_; }
  void SetCompressed(bool value) { compressed_ = value; }

  void Assign(const TQRXObject* source) override;
  void DefineProperties(TQRXFiler& filer) override;
  const char* ClassName() const override { return "TQRXRegionMask"; }

 private:
  std::vector<std::uint8_t> region_data_;
  int region_data_size_ = 0;
  std::unique_ptr<TBitmap> border_bmp_;
  std::unique_ptr<TBitmap> border_up_bmp_;
  std::unique_ptr<TBitmap> border_dn_bmp_;
  TQRXSavePixelFormat pixel_format_ = TQRXSavePixelFormat::spfDefault;
  bool compressed_ = false;
};

class TQRXRgnShadow : public TQRXShadow {
 public:
  TQRXRgnShadow();
  const char* ClassName() const override { return "TQRXRgnShadow"; }
};

class TQRXRegionBorder : public TQRXObject {
 public:
  TQRXRegionBorderStyle Style() const { return style_; }
  void SetStyle(TQRXRegionBorderStyle value);
  TColor LightColor() const { return light_color_; }
  void SetLightColor(TColor value);
  TColor ShadowColor() const { return shadow_color_; }
  void SetShadowColor(TColor value);
  TColor SingleColor() const { return single_color_; }
  void SetSingleColor(TColor value);

  void Assign(const TQRXObject* source) override;
  const char* ClassName() const override { return "TQRXRegionBorder"; }

 private:
  TQRXRegionBorderStyle style_ = TQRXRegionBorderStyle::rbSingle;
  TColor light_color_ = clBtnHighlight;
  TColor shadow_color_ = clBtnShadow;
  TColor single_color_ = clBlack;
};

class TQRXRegion : public TQRXObject {
 public:
  static constexpr int kBubbleCount = 4;

  explicit TQRXRegion(TComponent* owner = nullptr);
  ~TQRXRegion() override;

  TQRXRegionShape Shape() const { return shape_; }
  void SetShape(TQRXRegionShape value);
  TQRXRegionMask& Mask() { return *mask_; }
  void SetMask(const TQRXRegionMask& value) { mask_->Assign(&value); }
  int RoundX() const { return round_x_; }
  void SetRoundX(int value);
  int RoundY() const { return round_y_; }
  void SetRoundY(int value);
  TQRXExtPos ExtPos() const { return ext_pos_; }
  void SetExtPos(TQRXExtPos value);
  TQRXRgnShadow& Shadow() { return *shadow_; }
  void SetShadow(const TQRXShadow& value) { shadow_->Assign(&value); }
  TQRXPointList& Points() { return *points_; }
  TQRXRegionBorder& Border() { return *border_; }
  TComponent* Owner() const { return owner_; }
  void SetOwner(TComponent* owner) { owner_ = owner; }

  // The region last built (empty when the shape gave none), and whether
  // there is one.
  const QRegion& RegionHandle() const { return region_; }
  bool HasRegion() const { return has_region_; }
  // The region of the point list or of a user region, as stored data.
  const std::vector<std::uint8_t>& StoredRegionData() const { return stored_; }
  void StoreRegionData(const QRegion& region);

  // Builds the region for r (moved in by a shadow's depth).
  virtual void UpdateRegion(TRect r);
  // Shadow and border of the shape in r.
  virtual void PaintBorder(TCanvas& canvas, TRect r);
  // The shape's region in r; false when the shape gives none.
  bool CreateRegion(QRegion& region, const TRect& r) const;
  void SetRectRegion(const TRect& r);
  void BuildPointListRegion();

  void Assign(const TQRXObject* source) override;
  void DefineProperties(TQRXFiler& filer) override;
  const char* ClassName() const override { return "TQRXRegion"; }

 private:
  bool OwnerDesigning() const;
  bool OwnerDestroying() const;
  void PaintShadow(TCanvas& canvas, TRect& r);
  bool StoredRegion(QRegion& region) const;

  TQRXRegionShape shape_ = TQRXRegionShape::rsRoundRect;
  std::unique_ptr<TQRXRegionMask> mask_;
  int round_x_ = 20;
  int round_y_ = 20;
  TQRXExtPos ext_pos_ = TQRXExtPos::epLeftTop;
  std::unique_ptr<TQRXRgnShadow> shadow_;
  std::unique_ptr<TQRXPointList> points_;
  std::unique_ptr<TQRXRegionBorder> border_;
  QRegion region_;
  bool has_region_ = false;
  std::vector<std::uint8_t> stored_;
  std::optional<QRegion> stored_region_;
  TComponent* owner_ = nullptr;
};

// A region that publishes its border.
class TQRXBorderRegion : public TQRXRegion {
 public:
  using TQRXRegion::TQRXRegion;
  void SetBorder(const TQRXRegionBorder& value) { Border().Assign(&value); }
  const char* ClassName() const override { return "TQRXBorderRegion"; }
};

// Paints the border of `region`'s shape in r with the style and colours of
// its Border(): a point list along its own points, nothing for a bitmap or
// a user region. For a nose or a bubble trail r shrinks as the region's
// does, the nose's joint is left open and the trail's bubbles are ringed;
// what it excludes for them stays out of the canvas's clip.
void PaintRegionBorder(TCanvas& canvas, TRect r, TQRXRegion& region);
