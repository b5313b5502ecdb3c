#pragma once
// Region geometry: the outlines a shaped window or button can take (ellipse,
// rounded rectangle, star, shields, noses and bubble trails), the even-odd
// scan conversion of polygons into regions, and the stored region record.
// The objects that choose among them are in QRXRegion.
//
// Regions are QRegions. Stored region data is the host's region record
// (little-endian): a 32-byte header (u32 header size 32, u32 type 1, u32
// rectangle count N, u32 size of the rectangles in bytes, the bounding box
// as four i32) followed by N rectangles of four i32 (left, top, right,
// bottom; right and bottom exclusive). Data that does not hold together is
// refused and counts as no region.

#include <QRegion>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/gui/Geometry.h"

// The corner a nose or bubble trail sits at and the side it leaves from.
enum class TQRXExtPos : std::uint8_t {
  epLeftTop,
  epTopLeft,
  epTopRight,
  epRightTop,
  epRightBottom,
  epBottomRight,
  epBottomLeft,
  epLeftBottom
};

// ---- region data ----

// Region records larger than this are refused.
inline constexpr std::int64_t kMaxRegionData = std::int64_t(1) << 26;
// A region record's coordinates lie within this many pixels of the origin
// either way.
inline constexpr std::int64_t kRegionCoordinateLimit = std::int64_t(1) << 24;
std::vector<std::uint8_t> RegionToData(const QRegion& region);
// False (region untouched) for data that is not a sound region record.
bool RegionFromData(std::span<const std::uint8_t> data, QRegion& region);

// ---- region builders ----

QRegion DiamondRegion(const TRect& r);
QRegion StarRegion(const TRect& r);
QRegion OctagonRegion(const TRect& r);
QRegion CombRegion(const TRect& r);
// Shields are built from the width and height alone, at (0, 0).
QRegion RoundShieldRegion(const TRect& r);
QRegion SharpShieldRegion(const TRect& r);
QRegion NoseRectRegion(const TRect& r, int n, TQRXExtPos pos);
QRegion RoundNoseRectRegion(const TRect& r, int n, int roundX, int roundY, TQRXExtPos pos);
QRegion ThinkBubbleRegion(const TRect& r, int n, int count, TQRXExtPos pos);
QRegion EllipticThinkBubbleRegion(const TRect& r, int n, int count, TQRXExtPos pos);
QRegion RoundThinkBubbleRegion(const TRect& r, int n, int count, TQRXExtPos pos, int roundX, int roundY);

// The star's ten corners in r: the outline of the star region and of the
// star shape (BuildShapePolygon).
std::vector<TPoint> StarPoints(const TRect& r);
std::vector<TPoint> OctagonPoints(const TRect& r);
std::vector<TPoint> CombPoints(const TRect& r);
std::vector<TPoint> DiamondPoints(const TRect& r);
// Shrinks r by n at the corner of pos; fills the tip p0 and the base p1, p2.
void NosePoints(TRect& r, int n, TQRXExtPos pos, int offset, TPoint& p0, TPoint& p1, TPoint& p2);
// How far from the corner a rounded nose's base starts: the rounding along
// the side it leaves from.
int NoseOffset(TQRXExtPos pos, int roundX, int roundY);

struct TQRXBubble {
  int diameter = 0;
  int x = 0;
  int y = 0;
  friend bool operator==(const TQRXBubble&, const TQRXBubble&) = default;
};
// Shrinks r as for noses and returns count + 3 bubbles.
std::vector<TQRXBubble> BubbleTrail(TRect& r, int n, int count, TQRXExtPos pos);
QRegion BubbleTrailRegion(TRect& r, int n, int count, TQRXExtPos pos);

// Elliptic and rounded-rectangle regions of the host's bounding boxes.
QRegion EllipseRegion(int x1, int y1, int x2, int y2);
QRegion RoundRectRegion(const TRect& r, int roundX, int roundY);
// The even-odd region of a polygon; `steps`, when given, counts the rows
// the scan stopped at, and `written` the rectangles it wrote.
QRegion PolygonRegion(std::span<const TPoint> points, std::int64_t* steps = nullptr,
                      std::int64_t* written = nullptr);
