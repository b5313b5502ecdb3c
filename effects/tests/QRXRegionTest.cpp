// Regions and shaped windows: the shapes' geometry (corner tables and
// areas against their analytic values), region records, the border
// painters, and a form whose window takes the shape, drags by its client
// area and, under a real X server, shows exactly its mask.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QPolygon>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <utility>

#include "effects/QRXFormShape.h"
#include "effects/QRXRegion.h"
#include "platform/gui/Canvas.h"
#include "platform/gui/Forms.h"
#include "platform/gui/StdCtrls.h"
#include "platform/gui/testmain/ChildRun.h"
#include "platform/gui/testmain/Patience.h"

namespace {

std::int64_t Area(const QRegion& region) {
  std::int64_t area = 0;
  for (const QRect& r : region) area += std::int64_t(r.width()) * r.height();
  return area;
}

double PolygonArea(const std::vector<TPoint>& p) {
  double twice = 0;
  for (std::size_t i = 0; i < p.size(); ++i) {
    const TPoint& a = p[i];
    const TPoint& b = p[(i + 1) % p.size()];
    twice += double(a.X) * b.Y - double(b.X) * a.Y;
  }
  return std::abs(twice) / 2;
}

TEST(QRXRegion, DefaultsAndWhichSettingsNotify) {
  TQRXRegion region;
  EXPECT_EQ(region.Shape(), TQRXRegionShape::rsRoundRect);
  EXPECT_EQ(region.RoundX(), 20);
  EXPECT_EQ(region.RoundY(), 20);
  EXPECT_EQ(region.ExtPos(), TQRXExtPos::epLeftTop);
  EXPECT_EQ(region.Shadow().Style(), TQRXShadowStyle::hssNone);
  EXPECT_EQ(region.Border().Style(), TQRXRegionBorderStyle::rbSingle);
  int changes = 0;
  region.OnChange = [&](TQRXObject*) { ++changes; };
  region.SetShape(TQRXRegionShape::rsRect);
  EXPECT_EQ(changes, 1);
  region.SetRoundX(30);
  EXPECT_EQ(region.RoundX(), 30);
  EXPECT_EQ(changes, 1);
  region.SetShape(TQRXRegionShape::rsRoundRect);
  region.SetRoundX(40);
  EXPECT_EQ(changes, 3);
  region.Border().SetStyle(TQRXRegionBorderStyle::rbRaised);
  region.Shadow().SetDepth(9);
  EXPECT_EQ(changes, 5);
}

TEST(QRXRegion, PointListsStoreTheirRegionOnlyAsAPointList) {
  TQRXRegion region;
  region.SetShape(TQRXRegionShape::rsRect);
  region.Points().AddPoint({0, 0});
  EXPECT_TRUE(region.StoredRegionData().empty());
  for (const TPoint p : {TPoint{40, 0}, TPoint{40, 30}, TPoint{20, 45}, TPoint{0, 30}}) region.Points().AddPoint(p);
  region.SetShape(TQRXRegionShape::rsPointList);
  ASSERT_FALSE(region.StoredRegionData().empty());
  QRegion stored;
  ASSERT_TRUE(RegionFromData(region.StoredRegionData(), stored));
  EXPECT_NEAR(double(Area(stored)), PolygonArea({{0, 0}, {40, 0}, {40, 30}, {20, 45}, {0, 30}}), 40);

  // The form file carries the points; reading them back rebuilds the data.
  TQRXBinaryProperties properties;
  properties.Write(region);
  TQRXRegion back;
  back.SetShape(TQRXRegionShape::rsPointList);
  properties.Read(back);
  EXPECT_EQ(back.Points().Count(), 5);
  EXPECT_EQ(back.StoredRegionData(), region.StoredRegionData());
}

// Polygons become regions pixel for pixel as the host converts them, at any
// size: self-crossing, with repeated and collinear corners, with horizontal
// and vertical edges.
TEST(QRXRegionGeometry, PolygonsFillAsTheHostFillsThem) {
  const std::vector<std::vector<TPoint>> cases = {
      {{549, 512}, {1024, 7680}, {7680, 1280}, {5120, 5120}},  // crosses itself; once slow to convert
      {{0, 0}, {37, 91}, {91, 3}, {5, 60}, {88, 70}},          // a five-pointed star drawn in one stroke
      {{10, 10}, {60, 10}, {60, 40}, {10, 40}},
      {{3, 7}, {3, 7}, {50, 9}, {50, 9}, {20, 44}},
      {{0, 0}, {20, 20}, {40, 40}, {0, 40}},
      {{-30, -5}, {25, -40}, {-2, 33}, {40, 12}, {-41, 9}, {15, 47}},
      {{0, 0}, {10, 0}, {20, 0}},
      {{5, 5}, {30, 5}},
      {{0, 0}, {7, 300}, {-4, 610}, {2, 900}, {30, 450}},  // steep edges leaning both ways
      {{0, 0}, {3, 997}, {-3, 999}, {1, 400}, {-2, 17}},
      {{0, 0}, {800, 1}, {799, 40}, {-5, 41}},  // nearly flat ones
  };
  for (const std::vector<TPoint>& points : cases) {
    // The host's own conversion is fast enough at a tenth of the size.
    for (const int scale : {1, 10}) {
      std::vector<TPoint> scaled;
      QPolygon polygon;
      for (const TPoint& p : points) {
        scaled.push_back({p.X / scale, p.Y / scale});
        polygon << QPoint(p.X / scale, p.Y / scale);
      }
      if (scale == 1 && points.front().X == 549) continue;
      const QRegion ours = PolygonRegion(scaled);
      const QRegion host(polygon, Qt::OddEvenFill);
      EXPECT_TRUE((ours ^ host).isEmpty()) << "polygon of " << points.size() << " corners at 1/" << scale;
      EXPECT_EQ(ours, host);
    }
  }
}

// A stored point list spans at most 65536 pixels each way; a large
// self-crossing one converts at once and as exactly as a small one.
TEST(QRXRegionGeometry, LargeSelfCrossingPolygonsConvertExactly) {
  // An hourglass of 2n rows: row y spans n - |n - y| .. n + |n - y|.
  const int n = 30000;
  const QRegion hourglass = PolygonRegion(std::vector<TPoint>{{0, 0}, {2 * n, 0}, {0, 2 * n}, {2 * n, 2 * n}});
  std::int64_t expected = 0;
  for (int y = 0; y < 2 * n; ++y) expected += 2 * std::abs(n - y);
  EXPECT_EQ(Area(hourglass), expected);
  EXPECT_EQ(hourglass.rectCount(), 2 * n - 1);
  EXPECT_EQ(hourglass.boundingRect(), QRect(0, 0, 2 * n, 2 * n));

  // The stored point list of a form file: read, converted and stored.
  TQRXRegion region;
  region.SetShape(TQRXRegionShape::rsPointList);
  for (const TPoint p : {TPoint{-32768, -32768}, TPoint{32767, 32767}, TPoint{32767, -32768}, TPoint{-32768, 32767}})
    region.Points().AddPoint(p);
  QRegion stored;
  ASSERT_TRUE(RegionFromData(region.StoredRegionData(), stored));
  EXPECT_EQ(stored.boundingRect(), QRect(QPoint(-32768, -32767), QPoint(32766, 32766)));
  EXPECT_NEAR(double(Area(stored)), 65535.0 * 65535.0 / 2, 65535.0 * 2);
}

// A region that would need more rectangles than a region record holds is
// refused as empty instead of taking gigabytes.
TEST(QRXRegionGeometry, PolygonsTooDetailedForARegionRecordGiveNoRegion) {
  // Teeth across the whole height, closed by a diagonal: every row is a
  // band of its own holding a span per tooth.
  std::vector<TPoint> comb;
  for (int i = 0; i <= 160; ++i) comb.push_back({i * 400 - 32000, (i % 2) ? 32000 : -32000});
  comb.push_back({32000, 32767});
  EXPECT_TRUE(PolygonRegion(comb).isEmpty());
  comb.resize(20);
  comb.push_back({32000, 32767});
  const QRegion fewer = PolygonRegion(comb);
  EXPECT_GT(fewer.rectCount(), 64000 * 9);
}

// What a polygon costs follows what it gives. One too detailed for a region
// record is refused once the count passes the record, before a single
// rectangle is written (it once wrote 64 MB of them first and threw them
// away); one that fits writes each rectangle once. The point lists are
// those of hostile form files: teeth across the whole height, and a
// thousand random points.
TEST(QRXRegionGeometry, APolygonTooDetailedIsRefusedBeforeAnyRectangleIsWritten) {
  std::vector<TPoint> comb;
  for (int i = 0; i <= 160; ++i) comb.push_back({i * 400 - 32000, (i % 2) ? 32000 : -32000});
  comb.push_back({32000, 32767});
  std::vector<TPoint> random;
  std::uint32_t seed = 30;
  const auto next = [&] {
    seed = seed * 1664525u + 1013904223u;
    return int(std::int16_t(seed >> 16));
  };
  for (int i = 0; i < 1000; ++i) random.push_back({next(), next()});
  for (const auto& points : {comb, random}) {
    std::int64_t steps = 0, written = -1;
    EXPECT_TRUE(PolygonRegion(points, &steps, &written).isEmpty());
    EXPECT_EQ(written, 0);
    EXPECT_GT(steps, 0);
    EXPECT_LT(steps, 65536);
  }
  comb.resize(20);
  comb.push_back({32000, 32767});
  std::int64_t written = 0;
  const QRegion fewer = PolygonRegion(comb, nullptr, &written);
  EXPECT_EQ(written, fewer.rectCount());

  // The same list read from a form file stores the empty region's record.
  TQRXRegion region;
  region.SetShape(TQRXRegionShape::rsPointList);
  region.Points().BeginUpdate();
  for (const TPoint& p : random) region.Points().AddPoint(p);
  region.Points().EndUpdate();
  region.Points().Changed();
  QRegion stored;
  ASSERT_TRUE(RegionFromData(region.StoredRegionData(), stored));
  EXPECT_TRUE(stored.isEmpty());
  region.UpdateRegion({0, 0, 40, 40});
  EXPECT_TRUE(region.HasRegion());
  EXPECT_TRUE(region.RegionHandle().isEmpty());
}

// A point list's region is built once, when the list changes; building it
// for the control's rectangle hands out that region, equal to what its
// stored record reads back as.
TEST(QRXRegion, APointListRegionIsTheOneItsRecordHolds) {
  TQRXRegion region;
  region.SetShape(TQRXRegionShape::rsPointList);
  for (const TPoint p :
       {TPoint{-32768, -32768}, TPoint{32767, 32767}, TPoint{32767, -32768}, TPoint{-32768, 32767}})
    region.Points().AddPoint(p);
  region.UpdateRegion({0, 0, 50, 50});
  ASSERT_TRUE(region.HasRegion());
  QRegion stored;
  ASSERT_TRUE(RegionFromData(region.StoredRegionData(), stored));
  EXPECT_EQ(region.RegionHandle(), stored);
  EXPECT_EQ(region.RegionHandle().rectCount(), 131066);
  // A user region with coordinates a record refuses gives no region, as
  // its record read back would.
  TQRXRegion user;
  user.SetShape(TQRXRegionShape::rsUserRegion);
  user.StoreRegionData(QRegion(1 << 24, 0, 10, 10));
  user.UpdateRegion({0, 0, 50, 50});
  EXPECT_FALSE(user.HasRegion());
  user.StoreRegionData(QRegion(5, 5, 10, 10));
  user.UpdateRegion({0, 0, 50, 50});
  EXPECT_TRUE(user.HasRegion());
  EXPECT_EQ(user.RegionHandle(), QRegion(5, 5, 10, 10));
}

// The scan stops only where an edge starts, ends or moves to another
// pixel: a polygon's cost follows its edges and how far they lean, not how
// tall it is.
TEST(QRXRegionGeometry, TheScanStepsOverRowsWhereNothingChanges) {
  struct Case {
    const char* name;
    std::vector<TPoint> points;
    std::int64_t most_steps;
  };
  const Case cases[] = {
      {"the whole 16-bit plane", {{-32768, -32768}, {32767, -32768}, {32767, 32767}, {-32768, 32767}}, 1},
      {"a tall notched outline",
       {{0, -30000}, {50, -30000}, {50, -10}, {40, -10}, {40, 10}, {50, 10}, {50, 30000}, {0, 30000}},
       3},
      {"a tall thin diamond", {{0, -30000}, {3, 0}, {0, 30000}, {-3, 0}}, 16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::int64_t steps = 0;
    const QRegion ours = PolygonRegion(c.points, &steps);
    EXPECT_LE(steps, c.most_steps);
    QPolygon polygon;
    for (const TPoint& p : c.points) polygon << QPoint(p.X, p.Y);
    EXPECT_EQ(ours, QRegion(polygon, Qt::OddEvenFill));
  }
  // A slanted edge moves every row, and the scan stops at each.
  std::int64_t steps = 0;
  PolygonRegion(std::vector<TPoint>{{0, 0}, {500, 0}, {0, 400}}, &steps);
  EXPECT_EQ(steps, 400);
}

// A stored point list holds 16-bit points; a form file's value past them
// is refused with the point named, and the list keeps what it had, instead
// of wrapping to a point elsewhere in the plane.
TEST(QRXRegion, PointListValuesPastSixteenBitsAreRefused) {
  const auto stored = [](std::vector<std::int32_t> values) {
    std::vector<std::uint8_t> bytes;
    const auto put = [&](std::int32_t v) {
      for (int i = 0; i < 4; ++i) bytes.push_back(std::uint8_t(std::uint32_t(v) >> (8 * i)));
    };
    put(std::int32_t(values.size()));
    for (std::int32_t v : values) put(v);
    return bytes;
  };
  struct Case {
    std::vector<std::int32_t> values;
    const char* message;  // empty: read
  };
  const Case cases[] = {
      {{0, 34304, 30000, 1107296256, 30000, 34304, 0, 1107296256}, "point 0 (0, 34304)"},
      {{0, 0, 32768, 5, 9, 9}, "point 1 (32768, 5)"},
      {{0, 0, 5, 5, -32769, 0}, "point 2 (-32769, 0)"},
      {{-32768, -32768, 32767, 32767, 32767, -32768}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    TQRXRegion region;
    region.SetShape(TQRXRegionShape::rsPointList);
    region.Points().AddPoint({1, 2});
    TQRXBinaryProperties properties;
    properties.values["PointList"] = stored(c.values);
    if (*c.message == 0) {
      properties.Read(region);
      EXPECT_EQ(region.Points().Count(), 1 + int(c.values.size()) / 2);
      EXPECT_EQ(region.Points().Point(1), (TPoint{-32768, -32768}));
      continue;
    }
    try {
      properties.Read(region);
      ADD_FAILURE() << "read";
    } catch (const EReadError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
    EXPECT_EQ(region.Points().Count(), 1);
  }
}

TEST(QRXRegionGeometry, CornerTables) {
  EXPECT_EQ(StarPoints(Rect(0, 0, 100, 100)),
            (std::vector<TPoint>{{50, 0}, {65, 38}, {100, 38}, {70, 60}, {85, 100}, {50, 75}, {15, 100}, {30, 60},
                                 {0, 38}, {35, 38}}));
  const std::vector<TPoint> octagon = OctagonPoints(Rect(0, 0, 100, 90));
  EXPECT_EQ(octagon[0], (TPoint{66, 0}));
  EXPECT_EQ(octagon[1], (TPoint{33, 0}));

  TRect r = Rect(0, 0, 200, 100);
  TPoint p0, p1, p2;
  NosePoints(r, 200 / 10, TQRXExtPos::epLeftTop, 5, p0, p1, p2);
  EXPECT_EQ(r, Rect(20, 20, 200, 100));
  EXPECT_EQ(p0, (TPoint{0, 0}));
  EXPECT_EQ(p1, (TPoint{20, 25}));
  EXPECT_EQ(p2, (TPoint{20, 53}));

  TRect bubbleRect = Rect(0, 0, 120, 90);
  const std::vector<TQRXBubble> bubbles = BubbleTrail(bubbleRect, 20, TQRXRegion::kBubbleCount, TQRXExtPos::epLeftTop);
  ASSERT_EQ(bubbles.size(), 7u);
  EXPECT_EQ(bubbles[0].diameter, 0);
  EXPECT_LT(bubbles[1].diameter, bubbles[5].diameter);
}

TEST(QRXRegionGeometry, AreasMatchTheirShapesWithinOnePercent) {
  const TRect r = Rect(10, 20, 410, 320);  // 400 x 300
  struct Case {
    const char* name;
    QRegion region;
    double expected;
  };
  const Case cases[] = {
      {"ellipse", EllipseRegion(r.Left, r.Top, r.Right, r.Bottom), M_PI * 200 * 150},
      {"diamond", DiamondRegion(r), 400.0 * 300 / 2},
      {"star", StarRegion(r), PolygonArea(StarPoints(r)) - 0},
      {"octagon", OctagonRegion(r), PolygonArea(OctagonPoints(r))},
      {"comb", CombRegion(r), PolygonArea(CombPoints(r))},
      {"rounded rectangle", RoundRectRegion(r, 60, 40), 400.0 * 300 - (60.0 * 40 - M_PI * 30 * 20)},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(double(Area(c.region)), c.expected, c.expected * 0.01) << c.name;
  EXPECT_TRUE(StarRegion(r).contains(QPoint(210, 190)));
  EXPECT_FALSE(StarRegion(r).contains(QPoint(30, 300)));
  // The half round is an ellipse centred on the top edge: what shows inside
  // the rectangle is its lower half.
  TQRXRegion half;
  half.SetShape(TQRXRegionShape::rsHalfRound);
  QRegion h;
  ASSERT_TRUE(half.CreateRegion(h, r));
  EXPECT_NEAR(double(Area(h & QRegion(10, 20, 400, 300))), M_PI * 200 * 300 / 2, M_PI * 200 * 300 / 2 * 0.01);
  // Shields lie in (0, 0, W, H) whatever the rectangle's corner.
  EXPECT_GE(RoundShieldRegion(r).boundingRect().left(), 0);
  EXPECT_LE(RoundShieldRegion(r).boundingRect().left(), 5);
  EXPECT_LE(SharpShieldRegion(r).boundingRect().bottom(), 300);
  EXPECT_FALSE(RoundShieldRegion(r).contains(QPoint(200, 0)));
}

TEST(QRXRegionData, RoundTripsAndRefusesWhatDoesNotHoldTogether) {
  const QRegion region = EllipseRegion(0, 0, 50, 30) + QRegion(60, 5, 10, 10);
  const std::vector<std::uint8_t> data = RegionToData(region);
  ASSERT_EQ(data.size(), 32u + 16u * std::size_t(region.rectCount()));
  QRegion back;
  ASSERT_TRUE(RegionFromData(data, back));
  EXPECT_EQ(back, region);

  struct Case {
    const char* name;
    std::size_t at;
    std::uint8_t value;
    std::size_t cut;
  };
  const Case cases[] = {{"header size", 0, 31, 0}, {"type", 4, 2, 0},          {"count past the data", 9, 1, 0},
                        {"empty rectangle", 40, 0, 0}, {"cut short", 0, 32, 20}};
  for (const Case& c : cases) {
    std::vector<std::uint8_t> bad = data;
    bad[c.at] = c.value;
    if (c.cut) bad.resize(bad.size() - c.cut);
    QRegion untouched = QRegion(1, 1, 1, 1);
    EXPECT_FALSE(RegionFromData(bad, untouched)) << c.name;
    EXPECT_EQ(untouched, QRegion(1, 1, 1, 1)) << c.name;
  }
}

TEST(QRXRegionMask, PropertiesAndAssign) {
  TQRXRegionMask mask;
  mask.SetRegionData(RegionToData(QRegion(0, 0, 8, 8)));
  mask.BorderBmp().SetSize(8, 8);
  mask.SetCompressed(true);
  TQRXBinaryProperties properties;
  properties.Write(mask);
  EXPECT_TRUE(properties.Has("RegionData"));
  EXPECT_TRUE(properties.Has("BorderBmp"));
  EXPECT_FALSE(properties.Has("BorderUpBmp"));
  TQRXRegionMask back;
  back.SetRegionDataSize(mask.RegionDataSize());
  properties.Read(back);
  EXPECT_EQ(back.RegionData(), mask.RegionData());
  EXPECT_EQ(back.BorderBmp().Width(), 8);
  EXPECT_TRUE(back.Compressed());

  // A size claim past what the property holds is refused before allocating.
  TQRXRegionMask liar;
  liar.SetRegionDataSize(1 << 30);
  EXPECT_THROW(properties.Read(liar), EReadError);
  EXPECT_TRUE(liar.RegionData().empty());

  TQRXRegionMask copy;
  copy.Assign(&mask);
  EXPECT_EQ(copy.RegionData(), mask.RegionData());
  EXPECT_FALSE(copy.Compressed());  // not copied
  TQRXRegionMask empty;
  copy.Assign(&empty);
  EXPECT_EQ(copy.RegionDataSize(), 0);
}

TBitmap Page(int w, int h) {
  TBitmap b;
  b.SetSize(w, h);
  b.Canvas().Brush().SetColor(clWhite);
  b.Canvas().FillRect(Rect(0, 0, w, h));
  return b;
}

TEST(QRXRegionBorder, RaisedPsbRectangleEdges) {
  TQRXRegion region;
  region.SetShape(TQRXRegionShape::rsRect);
  region.Border().SetStyle(TQRXRegionBorderStyle::rbRaisedpsb);
  TBitmap page = Page(40, 30);
  page.Canvas().Brush().SetColor(clLime);
  page.Canvas().FillRect(Rect(0, 0, 40, 30));
  region.UpdateRegion(Rect(0, 0, 40, 30));
  region.PaintBorder(page.Canvas(), Rect(0, 0, 40, 30));
  TCanvas& c = page.Canvas();
  EXPECT_EQ(c.Pixel(20, 0), ColorToRGB(clBtnHighlight));
  EXPECT_EQ(c.Pixel(0, 15), ColorToRGB(clBtnHighlight));
  EXPECT_EQ(c.Pixel(20, 29), TColor(clBlack));
  EXPECT_EQ(c.Pixel(39, 15), TColor(clBlack));
  EXPECT_EQ(c.Pixel(20, 28), ColorToRGB(clBtnShadow));
  EXPECT_EQ(c.Pixel(38, 15), ColorToRGB(clBtnShadow));
  EXPECT_EQ(c.Pixel(20, 15), TColor(clLime));
}

// Where the nose joins the body the border has a gap: no line of any
// border style crosses the nose's base, and the side goes on past it.
TEST(QRXRegionBorder, NoLineCrossesTheBaseOfANose) {
  using S = TQRXRegionBorderStyle;
  using E = TQRXExtPos;
  constexpr int kW = 200, kH = 120;
  for (const TQRXRegionShape shape : {TQRXRegionShape::rsNoseRect, TQRXRegionShape::rsRoundNoseRect}) {
    for (const E pos : {E::epLeftTop, E::epTopLeft, E::epTopRight, E::epRightTop, E::epRightBottom,
                        E::epBottomRight, E::epBottomLeft, E::epLeftBottom}) {
      for (const S style :
           {S::rbRaised, S::rbLowered, S::rbSingle, S::rbSingleRaised, S::rbRaisedpsb, S::rbLoweredpsb}) {
        SCOPED_TRACE(testing::Message()
                     << "shape " << int(shape) << " corner " << int(pos) << " style " << int(style));
        TQRXRegion region;
        region.SetShape(shape);
        region.SetExtPos(pos);
        region.Border().SetStyle(style);
        region.Border().SetLightColor(clRed);
        region.Border().SetShadowColor(clBlue);
        TBitmap page = Page(kW, kH);
        region.UpdateRegion(Rect(0, 0, kW, kH));
        region.PaintBorder(page.Canvas(), Rect(0, 0, kW, kH));
        page.Canvas().SelectClipRgn(nullptr);  // the gap's clip stays after painting

        TRect body = Rect(0, 0, kW, kH);
        TPoint p0, p1, p2;
        const bool round = shape == TQRXRegionShape::rsRoundNoseRect;
        NosePoints(body, kW / 10, pos, round ? 20 : 5, p0, p1, p2);
        // One step along the base, and one into the body.
        const TPoint along{p2.X > p1.X ? 1 : p2.X < p1.X ? -1 : 0, p2.Y > p1.Y ? 1 : p2.Y < p1.Y ? -1 : 0};
        const TPoint in = along.Y == 0 ? TPoint{0, p0.Y < p1.Y ? 1 : -1} : TPoint{p0.X < p1.X ? 1 : -1, 0};
        const int length = std::abs(p2.X - p1.X) + std::abs(p2.Y - p1.Y);
        const auto at = [&](int step, int depth) {
          const int x = p1.X + along.X * step + in.X * depth, y = p1.Y + along.Y * step + in.Y * depth;
          return page.Canvas().Pixel(x, y);
        };
        int crossing = 0;
        for (int step = 0; step <= length; ++step)
          for (int depth = -2; depth <= 8; ++depth) crossing += at(step, depth) != TColor(clWhite);
        EXPECT_EQ(crossing, 0);
        // Past the gap the side has its border again.
        int border = 0;
        for (int depth = -2; depth <= 2; ++depth) border += at(length + 12, depth) != TColor(clWhite);
        EXPECT_GT(border, 0);
      }
    }
  }
}

TEST(QRXRegionBorder, PointListGetsItsOutlineEvenWithoutABorderStyle) {
  TQRXRegion region;
  region.SetShape(TQRXRegionShape::rsPointList);
  for (const TPoint p : {TPoint{5, 5}, TPoint{35, 5}, TPoint{35, 25}, TPoint{5, 25}}) region.Points().AddPoint(p);
  region.Border().SetStyle(TQRXRegionBorderStyle::rbNone);
  region.Border().SetLightColor(clRed);
  region.Border().SetShadowColor(clBlue);
  TBitmap page = Page(40, 30);
  region.PaintBorder(page.Canvas(), Rect(0, 0, 40, 30));
  // Right-going top edge light, down-going right edge shadow, left-going
  // bottom edge shadow, up-going left edge light.
  EXPECT_EQ(page.Canvas().Pixel(20, 5), TColor(clRed));
  EXPECT_EQ(page.Canvas().Pixel(35, 15), TColor(clBlue));
  EXPECT_EQ(page.Canvas().Pixel(20, 25), TColor(clBlue));
  EXPECT_EQ(page.Canvas().Pixel(5, 15), TColor(clRed));
}

// A shaped form, its shape component made as a form file would make it.
struct ShapedForm {
  std::unique_ptr<TForm> form = std::make_unique<TForm>();
  TQRXFormShape* shape = nullptr;
  explicit ShapedForm(TQRXRegionShape kind, int w = 200, int h = 150) {
    form->SetBorderStyle(bsNone);
    form->SetBounds(30, 40, w, h);
    shape = Create<TQRXFormShape>(form.get());
    form->BeginLoading();
    shape->Region().SetShape(kind);
    form->EndLoading();
  }
};

TEST(QRXFormShape, TheWindowTakesTheShapeAndItsShadow) {
  ShapedForm f(TQRXRegionShape::rsElliptic);
  EXPECT_TRUE(f.shape->Hooked());
  EXPECT_EQ(f.form->mask(), f.shape->WindowRegion());
  EXPECT_EQ(f.shape->WindowRegion(), EllipseRegion(-1, -1, 201, 151));

  f.shape->Region().Shadow().SetStyle(TQRXShadowStyle::hssSolid);
  f.shape->Region().Shadow().SetDepth(6);
  const QRegion body = EllipseRegion(-1, -1, 195, 145);
  EXPECT_EQ(f.shape->Region().RegionHandle(), body);
  EXPECT_EQ(f.form->mask(), body + body.translated(6, 6));

  // A resize rebuilds it.
  f.form->Show();
  f.form->SetBounds(30, 40, 100, 80);
  QApplication::processEvents();
  EXPECT_EQ(f.form->mask(), EllipseRegion(-1, -1, 95, 75) + EllipseRegion(-1, -1, 95, 75).translated(6, 6));

  // No stored region: a single pixel stays.
  f.shape->Region().Shadow().SetStyle(TQRXShadowStyle::hssNone);
  f.shape->Region().SetShape(TQRXRegionShape::rsUserRegion);
  EXPECT_EQ(f.form->mask(), QRegion(0, 0, 1, 1));
}

TEST(QRXFormShape, CaptionIsTakenAwayUnlessShown) {
  ShapedForm f(TQRXRegionShape::rsRect);
  f.form->SetBorderStyle(bsSingle);
  f.shape->ApplyRegion();
  EXPECT_FALSE(f.form->windowFlags().testFlag(Qt::FramelessWindowHint));
  f.shape->SetShowFormCaption(false);
  EXPECT_TRUE(f.form->windowFlags().testFlag(Qt::FramelessWindowHint));
  f.shape->SetShowFormCaption(true);
  EXPECT_FALSE(f.form->windowFlags().testFlag(Qt::FramelessWindowHint));
}

TEST(QRXFormShape, DraggedByAnEmptyPointButNotByAControl) {
  ShapedForm f(TQRXRegionShape::rsRect);
  auto* label = Create<TLabel>(f.form.get());
  label->SetParent(f.form.get());
  label->SetBounds(10, 10, 60, 20);
  label->SetCaption("Label");
  f.form->Show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(f.form.get()));
  const QPoint start = f.form->pos();
  QTest::mousePress(f.form.get(), Qt::LeftButton, {}, QPoint(150, 100));
  QTest::mouseMove(f.form.get(), QPoint(170, 110));
  QTest::mouseRelease(f.form.get(), Qt::LeftButton, {}, QPoint(170, 110));
  EXPECT_EQ(f.form->pos(), start + QPoint(20, 10));

  const QPoint before = f.form->pos();
  QTest::mousePress(label, Qt::LeftButton, {}, QPoint(5, 5));
  QTest::mouseMove(label, QPoint(25, 25));
  QTest::mouseRelease(label, Qt::LeftButton, {}, QPoint(25, 25));
  EXPECT_EQ(f.form->pos(), before);

  f.shape->SetFormDragable(false);
  QTest::mousePress(f.form.get(), Qt::LeftButton, {}, QPoint(150, 100));
  QTest::mouseMove(f.form.get(), QPoint(170, 110));
  QTest::mouseRelease(f.form.get(), Qt::LeftButton, {}, QPoint(170, 110));
  EXPECT_EQ(f.form->pos(), before);
}

TEST(QRXFormShape, BackgroundForTransparentControls) {
  ShapedForm f(TQRXRegionShape::rsBitmap);
  TBitmap& picture = f.shape->Region().Mask().BorderBmp();
  picture.SetSize(60, 40);
  picture.Canvas().Brush().SetColor(clNavy);
  picture.Canvas().FillRect(Rect(0, 0, 60, 40));
  picture.Canvas().SetPixel(25, 15, clYellow);
  f.shape->Region().Mask().SetRegionData(RegionToData(QRegion(0, 0, 60, 40)));
  // The form takes the picture's size and room for the shadow's depth,
  // whether or not the shadow shows.
  EXPECT_EQ(f.form->Width(), 60 + 6);
  EXPECT_EQ(f.form->Height(), 40 + 6);
  ASSERT_TRUE(f.shape->HasBackground());
  EXPECT_EQ(f.shape->GetBackgroundBitmap(), &picture);
  TBitmap control = Page(10, 10);
  EXPECT_TRUE(f.shape->BackgroundHook(control.Canvas(), Rect(0, 0, 10, 10), TPoint{20, 10}));
  EXPECT_EQ(control.Canvas().Pixel(5, 5), TColor(clYellow));
  EXPECT_EQ(control.Canvas().Pixel(0, 0), TColor(clNavy));

  f.shape->SetUseRgnBitmap(false);
  EXPECT_FALSE(f.shape->HasBackground());
}

// The child half of the next test: shows a red star-shaped form on an X
// server and writes which screen pixels show it.
TEST(QRXFormShape, WriteScreenForParent) {
  const QString out = qEnvironmentVariable("BURNER_SHAPE_OUT");
  if (out.isEmpty()) GTEST_SKIP() << "runs only as the child of TheXServerShowsExactlyTheMask";
  ShapedForm f(TQRXRegionShape::rsStar, 160, 120);
  f.form->SetColor(clRed);
  f.form->Show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(f.form.get()));
  // The screen once the form has painted there (its middle is red) and two
  // looks a moment apart find it alike: a busy machine brings the paint to
  // the X server late.
  const QPoint middle = f.form->mapToGlobal(QPoint(80, 60));
  QImage screen;
  const bool settled = QTest::qWaitFor(
      [&] {
        QImage now = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
        const bool same = now == screen;
        screen = std::move(now);
        return same && screen.rect().contains(middle) && (screen.pixel(middle) & 0xFFFFFF) == 0xFF0000;
      },
      kPatienceMs);
  ASSERT_TRUE(settled) << "the form never showed settled on the screen";
  QFile file(out);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  const QPoint origin = f.form->mapToGlobal(QPoint(0, 0));
  for (int y = -2; y < 124; ++y) {
    QByteArray row;
    for (int x = -2; x < 164; ++x) {
      const QPoint p = origin + QPoint(x, y);
      const bool red = screen.rect().contains(p) && (screen.pixel(p) & 0xFFFFFF) == 0xFF0000;
      row.append(red ? '#' : '.');
    }
    file.write(row + "\n");
  }
}

TEST(QRXFormShape, TheXServerShowsExactlyTheMask) {
  QTemporaryDir dir;
  const ChildRun child =
      RunUnderXvfb("QRXFormShape.WriteScreenForParent", {{"BURNER_SHAPE_OUT", dir.filePath("screen.txt")}},
                   kXvfbChildLimitMs, {}, "-screen 0 640x480x24");
  if (!child.ran) GTEST_SKIP() << "xvfb-run is not installed: the X11 check did not run";
  ASSERT_TRUE(ChildPassed(child));
  QFile file(dir.filePath("screen.txt"));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QList<QByteArray> rows = file.readAll().split('\n');
  const QRegion mask = StarRegion(Rect(-1, -1, 161, 121));
  int wrong = 0;
  for (int y = -2; y < 124; ++y)
    for (int x = -2; x < 164; ++x) {
      const QByteArray row = rows.value(y + 2);
      const bool shown = x + 2 < row.size() && row.at(x + 2) == '#';
      // The border's two-pixel line lies along the edge, so inside only the
      // pixels three away from it must show the form's colour; outside, no
      // pixel may show it.
      const bool inside = mask.contains(QPoint(x, y));
      if (shown && !inside) ++wrong;
      if (!shown && inside && mask.contains(QPoint(x - 3, y)) && mask.contains(QPoint(x + 3, y)) &&
          mask.contains(QPoint(x, y - 3)) && mask.contains(QPoint(x, y + 3)))
        ++wrong;
    }
  EXPECT_EQ(wrong, 0) << rows.join('\n').toStdString();
}

}  // namespace
