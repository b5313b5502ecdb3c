// TQRXRegion and what it holds (mask, shadow, border): their properties,
// their stored form, and the region the shape gives.
#include "effects/QRXRegion.h"

#include <algorithm>

// ---- TQRXRegionMask ----

TQRXRegionMask::TQRXRegionMask()
    : border_bmp_(std::make_unique<TBitmap>()),
      border_up_bmp_(std::make_unique<TBitmap>()),
      border_dn_bmp_(std::make_unique<TBitmap>()) {}

TQRXRegionMask::~TQRXRegionMask() = default;

void TQRXRegionMask::SetRegionData(std::vector<std::uint8_t> data) {
  region_data_ = std::move(data);
  region_data_size_ = int(region_data_.size());
  Change();
}

void TQRXRegionMask::Assign(const TQRXObject* source) {
  const auto* other = dynamic_cast<const TQRXRegionMask*>(source);
  if (!other) {
    TQRXObject::Assign(source);
    return;
  }
  if (other == this) return;
  region_data_.clear();
  region_data_size_ = 0;
  if (other->region_data_size_ > 0 && std::size_t(other->region_data_size_) <= other->region_data_.size()) {
    region_data_.assign(other->region_data_.begin(), other->region_data_.begin() + other->region_data_size_);
    region_data_size_ = other->region_data_size_;
    border_bmp_->Assign(*other->border_bmp_);
    border_up_bmp_->Assign(*other->border_up_bmp_);
    border_dn_bmp_->Assign(*other->border_dn_bmp_);
  }
  Change();
}

void TQRXRegionMask::DefineProperties(TQRXFiler& filer) {
  filer.DefineBinaryProperty(
      "RegionData",
      [this](TStream& s) {
        // The size read before is a claim of the form file: it is checked
        // against what the property holds before anything is allocated.
        const std::int64_t size = region_data_size_;
        if (size < 0 || size > kMaxRegionData || size > s.Size() - s.Position())
          throw EReadError("RegionData: invalid size " + std::to_string(size));
        std::vector<std::uint8_t> data(static_cast<std::size_t>(size));
        s.ReadBuffer(data.data(), size);
        region_data_ = std::move(data);
      },
      [this](TStream& s) {
        const std::int64_t size = std::min<std::int64_t>(region_data_size_, std::int64_t(region_data_.size()));
        s.WriteBuffer(region_data_.data(), size);
      },
      region_data_size_ != 0);
  const auto bitmap = [&](const char* name, TBitmap& bmp) {
    filer.DefineBinaryProperty(
        name,
        [this, &bmp](TStream& s) {
          const bool compressed = ReadStreamByte(s) != 0;
          TBitmap read;
          ReadBitmapFromStream(s, read, compressed);
          bmp.Assign(read);
          compressed_ = compressed;
        },
        [this, &bmp](TStream& s) {
          WriteStreamByte(s, compressed_ ? 1 : 0);
          WriteBitmapToStream(s, bmp, compressed_, -1);
        },
        !bmp.Empty());
  };
  bitmap("BorderBmp", *border_bmp_);
  bitmap("BorderUpBmp", *border_up_bmp_);
  bitmap("BorderDnBmp", *border_dn_bmp_);
}

// ---- TQRXRgnShadow, TQRXRegionBorder ----

TQRXRgnShadow::TQRXRgnShadow() { SetStyle(TQRXShadowStyle::hssNone); }

void TQRXRegionBorder::SetStyle(TQRXRegionBorderStyle value) {
  if (value == style_) return;
  style_ = value;
  Change();
}

void TQRXRegionBorder::SetLightColor(TColor value) {
  if (value == light_color_) return;
  light_color_ = value;
  Change();
}

void TQRXRegionBorder::SetShadowColor(TColor value) {
  if (value == shadow_color_) return;
  shadow_color_ = value;
  Change();
}

void TQRXRegionBorder::SetSingleColor(TColor value) {
  if (value == single_color_) return;
  single_color_ = value;
  Change();
}

void TQRXRegionBorder::Assign(const TQRXObject* source) {
  const auto* other = dynamic_cast<const TQRXRegionBorder*>(source);
  if (!other) {
    TQRXObject::Assign(source);
    return;
  }
  style_ = other->style_;
  light_color_ = other->light_color_;
  shadow_color_ = other->shadow_color_;
  single_color_ = other->single_color_;
  Change();
}

// ---- TQRXRegion ----

TQRXRegion::TQRXRegion(TComponent* owner)
    : mask_(std::make_unique<TQRXRegionMask>()),
      shadow_(std::make_unique<TQRXRgnShadow>()),
      points_(std::make_unique<TQRXPointList>()),
      border_(std::make_unique<TQRXRegionBorder>()),
      owner_(owner) {
  const auto forward = [this](TQRXObject*) { Change(); };
  mask_->OnChange = forward;
  shadow_->OnChange = forward;
  border_->OnChange = forward;
  points_->OnChange = [this](TQRXPointList*) { BuildPointListRegion(); };
}

TQRXRegion::~TQRXRegion() {
  points_->OnChange = nullptr;
  mask_->OnChange = nullptr;
  shadow_->OnChange = nullptr;
  border_->OnChange = nullptr;
  owner_ = nullptr;
}

bool TQRXRegion::OwnerDesigning() const { return owner_ && owner_->Designing(); }
bool TQRXRegion::OwnerDestroying() const { return owner_ && owner_->Destroying(); }

void TQRXRegion::SetShape(TQRXRegionShape value) {
  if (value == shape_) return;
  shape_ = value;
  if (shape_ == TQRXRegionShape::rsPointList) BuildPointListRegion();
  Change();
}

namespace {

bool UsesRounding(TQRXRegionShape shape) {
  return shape == TQRXRegionShape::rsRoundRect || shape == TQRXRegionShape::rsRoundNoseRect ||
         shape == TQRXRegionShape::rsRoundThinkBubble;
}

}  // namespace

void TQRXRegion::SetRoundX(int value) {
  if (value == round_x_) return;
  round_x_ = value;
  if (UsesRounding(shape_)) Change();
}

void TQRXRegion::SetRoundY(int value) {
  if (value == round_y_) return;
  round_y_ = value;
  if (UsesRounding(shape_)) Change();
}

void TQRXRegion::SetExtPos(TQRXExtPos value) {
  if (value == ext_pos_) return;
  ext_pos_ = value;
  Change();
}

void TQRXRegion::StoreRegionData(const QRegion& region) {
  stored_ = RegionToData(region);
  // The region itself stands in for its data, which is read back only when
  // it would be refused (coordinates past what a region record takes, or a
  // record larger than one is allowed to be).
  stored_region_.reset();
  if (std::int64_t(stored_.size()) > kMaxRegionData) return;
  const QRect box = region.boundingRect();
  if (region.isEmpty() || (box.left() >= -kRegionCoordinateLimit && box.top() >= -kRegionCoordinateLimit &&
                           box.right() < kRegionCoordinateLimit && box.bottom() < kRegionCoordinateLimit))
    stored_region_ = region;
}

bool TQRXRegion::StoredRegion(QRegion& region) const {
  if (stored_.empty()) return false;
  if (stored_region_) {
    region = *stored_region_;
    return true;
  }
  return RegionFromData(stored_, region);
}

void TQRXRegion::BuildPointListRegion() {
  if (points_->Count() < 1 || shape_ != TQRXRegionShape::rsPointList) return;
  std::vector<TPoint> points;
  for (int i = 0; i < points_->Count(); ++i) points.push_back(points_->Point(i));
  StoreRegionData(PolygonRegion(points));
}

bool TQRXRegion::CreateRegion(QRegion& region, const TRect& r) const {
  const int w = r.Right - r.Left;
  const int h = r.Bottom - r.Top;
  switch (shape_) {
    case TQRXRegionShape::rsRect:
      region = QRegion(r.Left, r.Top, std::max(0, w), std::max(0, h));
      return true;
    case TQRXRegionShape::rsRoundRect:
      region = RoundRectRegion(r, round_x_, round_y_);
      return true;
    case TQRXRegionShape::rsBitmap:
      return mask_->RegionDataSize() != 0 && RegionFromData(mask_->RegionData(), region);
    case TQRXRegionShape::rsNoseRect:
      region = NoseRectRegion(r, w / 10, ext_pos_);
      return true;
    case TQRXRegionShape::rsRoundNoseRect:
      region = RoundNoseRectRegion(r, w / 10, round_x_, round_y_, ext_pos_);
      return true;
    case TQRXRegionShape::rsElliptic:
      region = EllipseRegion(r.Left, r.Top, r.Right, r.Bottom);
      return true;
    case TQRXRegionShape::rsStar:
      region = StarRegion(r);
      return true;
    case TQRXRegionShape::rsRoundShield:
      region = RoundShieldRegion(r);
      return true;
    case TQRXRegionShape::rsSharpShield:
      region = SharpShieldRegion(r);
      return true;
    case TQRXRegionShape::rsDiamond:
      region = DiamondRegion(r);
      return true;
    case TQRXRegionShape::rsOctagon:
      region = OctagonRegion(r);
      return true;
    case TQRXRegionShape::rsComb:
      region = CombRegion(r);
      return true;
    case TQRXRegionShape::rsHalfRound:
      region = EllipseRegion(r.Left, r.Top - h, r.Right, r.Bottom);
      return true;
    case TQRXRegionShape::rsUserRegion:
      if (OwnerDesigning()) {
        region = QRegion(r.Left, r.Top, std::max(0, w), std::max(0, h));
        return true;
      }
      return StoredRegion(region);
    case TQRXRegionShape::rsThinkBubble:
      region = ThinkBubbleRegion(r, w / 6, kBubbleCount, ext_pos_);
      return true;
    case TQRXRegionShape::rsRoundThinkBubble:
      region = RoundThinkBubbleRegion(r, w / 6, kBubbleCount, ext_pos_, round_x_, round_y_);
      return true;
    case TQRXRegionShape::rsEllipticThinkBubble:
      region = EllipticThinkBubbleRegion(r, w / 6, kBubbleCount, ext_pos_);
      return true;
    case TQRXRegionShape::rsPointList:
      return StoredRegion(region);
  }
  return false;
}

void TQRXRegion::UpdateRegion(TRect r) {
  if (OwnerDestroying()) return;
  region_ = QRegion();
  if (shadow_->Style() != TQRXShadowStyle::hssNone) {
    r.Right -= shadow_->Depth();
    r.Bottom -= shadow_->Depth();
  }
  QRegion built;
  has_region_ = CreateRegion(built, r);
  if (has_region_) region_ = built;
}

void TQRXRegion::SetRectRegion(const TRect& r) {
  if (OwnerDestroying()) return;
  region_ = QRegion(r.Left, r.Top, std::max(0, r.Right - r.Left), std::max(0, r.Bottom - r.Top));
  has_region_ = true;
}

void TQRXRegion::Assign(const TQRXObject* source) {
  const auto* other = dynamic_cast<const TQRXRegion*>(source);
  if (!other) {
    TQRXObject::Assign(source);
    return;
  }
  if (other == this) return;
  BeginUpdate();
  shape_ = other->shape_;
  round_x_ = other->round_x_;
  round_y_ = other->round_y_;
  shadow_->Assign(other->shadow_.get());
  ext_pos_ = other->ext_pos_;
  border_->Assign(other->border_.get());
  mask_->Assign(other->mask_.get());
  EndUpdate(false);
  Change();
}

void TQRXRegion::DefineProperties(TQRXFiler& filer) {
  // "PointList": i32 count of integers, then X1, Y1, X2, Y2, ... (the
  // form file's list of integers).
  filer.DefineBinaryProperty(
      "PointList",
      [this](TStream& s) {
        const std::int32_t n = ReadStreamInteger(s);
        if (n < 0 || n % 2 != 0 || std::int64_t(n) * 4 > s.Size() - s.Position())
          throw EReadError("PointList: invalid count " + std::to_string(n));
        // The list keeps 16-bit points: a value past them would wrap to
        // another point, anywhere in the plane.
        std::vector<TPoint> read;
        read.reserve(std::size_t(n / 2));
        for (std::int32_t i = 0; i < n; i += 2) {
          const int x = ReadStreamInteger(s);
          const int y = ReadStreamInteger(s);
          if (x < INT16_MIN || x > INT16_MAX || y < INT16_MIN || y > INT16_MAX)
            throw EReadError("PointList: point " + std::to_string(i / 2) + " (" + std::to_string(x) + ", " +
                             std::to_string(y) + ") lies outside -32768..32767");
          read.push_back({x, y});
        }
        points_->BeginUpdate();
        for (const TPoint& p : read) points_->AddPoint(p);
        points_->EndUpdate();
        points_->Changed();
      },
      [this](TStream& s) {
        WriteStreamInteger(s, points_->Count() * 2);
        for (int i = 0; i < points_->Count(); ++i) {
          const TPoint p = points_->Point(i);
          WriteStreamInteger(s, p.X);
          WriteStreamInteger(s, p.Y);
        }
      },
      points_->Count() > 0);
}
