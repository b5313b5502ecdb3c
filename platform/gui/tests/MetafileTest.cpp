// Metafiles: shapes land where the picture's mapping puts them in both
// formats, damaged files are refused and short records skipped, the picture
// class reads them by extension, and a rendering agrees with libwmf's but
// where we part from it on purpose (clip regions, chords, viewport records).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "platform/gui/Bitmap.h"
#include "platform/gui/Canvas.h"
#include "platform/gui/Metafile.h"
#include "platform/gui/Picture.h"
#include "platform/gui/tests/MetafileBuilder.h"
#include "platform/gui/testmain/Pixels.h"

namespace {

constexpr uint32_t kRed = 0x0000FF, kBlue = 0xFF0000, kGreen = 0x00C000;

TMetafile Load(const QByteArray& bytes) {
  TMetafile m;
  m.LoadFromBytes(bytes);
  return m;
}

// Red square in the top-left quarter, blue disc in the bottom-right one, on
// a box of 1000 units at 1000 units per inch (96 pixels).
QByteArray TwoShapesWmf() {
  WmfBuilder b;
  b.Pen(5, 0, 0).Brush(0, kRed).Brush(0, kBlue);
  b.Select(0).Select(1).Rectangle(100, 100, 500, 500);
  b.Select(2).Ellipse(600, 600, 900, 900);
  return b.File(0, 0, 1000, 1000, 1000);
}

}  // namespace

TEST(Metafile, PlaceableShapesFollowTheBoxAtAnySize) {
  const TMetafile m = Load(TwoShapesWmf());
  EXPECT_FALSE(m.Enhanced());
  EXPECT_EQ(m.Width(), 96);
  EXPECT_EQ(m.Height(), 96);
  EXPECT_EQ(m.MMWidth(), 2540);
  for (int size : {96, 200, 500}) {
    SCOPED_TRACE(size);
    const QImage image = m.Render(QSize(size, size), Qt::white);
    auto at = [&](double fx, double fy) { return At(image, int(fx * size), int(fy * size)); };
    EXPECT_EQ(at(0.3, 0.3), 0xFF0000u);  // inside the square
    EXPECT_EQ(at(0.75, 0.75), 0x0000FFu);  // centre of the disc
    EXPECT_EQ(at(0.05, 0.05), 0xFFFFFFu);
    EXPECT_EQ(at(0.61, 0.61), 0xFFFFFFu);  // outside the disc, inside its box
    EXPECT_EQ(at(0.3, 0.55), 0xFFFFFFu);
  }
}

TEST(Metafile, PlainMetafileTakesItsSizeFromItsWindow) {
  WmfBuilder b;
  b.WindowOrg(-50, -50).WindowExt(100, 100);
  b.Pen(5, 0, 0).Brush(0, kGreen).Select(0).Select(1).Rectangle(-25, -25, 25, 25);
  const TMetafile m = Load(b.File(0, 0, 0, 0, 0, 8, /*placeable=*/false));
  EXPECT_EQ(m.Width(), 100);
  const QImage image = m.Render(QSize(100, 100), Qt::white);
  EXPECT_EQ(At(image, 50, 50), 0x00C000u);
  EXPECT_EQ(At(image, 10, 50), 0xFFFFFFu);
  EXPECT_EQ(At(image, 80, 50), 0xFFFFFFu);
}

TEST(Metafile, EnhancedFrameTransformAndPathsMapOntoTheTarget) {
  // 960 pixels over 254 mm: 96 per inch; the frame is one inch square.
  EmfBuilder b;
  b.Pen(1, 5, 0, 0).Brush(2, 0, kRed).Brush(3, 0, kBlue).Brush(4, 0, kGreen);
  b.Select(1).Select(2).Rectangle(10, 10, 48, 48);
  b.Select(3).Ellipse(58, 58, 86, 86);
  // Doubled by the world transform: lands at 10..30 by 60..80.
  b.Select(4).Transform(2, 0, 0, 2, 0, 0).Rectangle(5, 30, 15, 40).Transform(1, 0, 0, 1, 0, 0);
  // A filled path triangle at the top right, 16-bit points.
  b.Select(2).Record(59, {}).Polygon({{60, 5}, {90, 5}, {90, 35}}, /*small=*/true).Record(60, {});
  b.Record(62, {0, 0, 0, 0});
  const TMetafile m = Load(b.File(0, 0, 2540, 2540, 8, 960, 254));
  EXPECT_TRUE(m.Enhanced());
  EXPECT_EQ(m.Width(), 96);
  EXPECT_EQ(m.MMHeight(), 2540);
  const QImage image = m.Render(QSize(192, 192), Qt::white);
  EXPECT_EQ(At(image, 58, 58), 0xFF0000u);
  EXPECT_EQ(At(image, 144, 144), 0x0000FFu);
  EXPECT_EQ(At(image, 40, 140), 0x00C000u);
  EXPECT_EQ(At(image, 170, 30), 0xFF0000u);  // inside the triangle
  EXPECT_EQ(At(image, 130, 60), 0xFFFFFFu);  // below its diagonal
  EXPECT_EQ(At(image, 5, 5), 0xFFFFFFu);
}

TEST(Metafile, RegionsAsWideAsTheCoordinateRangeAreCutToThePicture) {
  // Region records carry 32-bit rectangles, which may span more than any
  // pixel rectangle holds; the picture is one inch at 96 pixels per inch.
  constexpr int64_t kMin = INT32_MIN, kMax = INT32_MAX;
  struct Case {
    const char* name;
    std::function<void(EmfBuilder&)> records;
    QRgb centre, corner;
  };
  const Case cases[] = {
      {"a region filled across the whole range covers the picture",
       [](EmfBuilder& b) {
         b.FillRegion(2, {{kMin, kMin, kMax, kMax}});
       },
       0xFF0000, 0xFF0000},
      {"a clip across the whole range lets the square show",
       [](EmfBuilder& b) {
         b.ClipRegion(5, {{kMin, kMin, kMax, kMax}}).Rectangle(20, 20, 76, 76);
       },
       0xFF0000, 0xFFFFFF},
      {"a clip path a billion pixels wide lets what lies inside it show",
       // Its edge runs along y = x + 60: the centre is inside, the corner not.
       [](EmfBuilder& b) {
         b.Record(59, {});
         b.Polygon({{-1000000000, -999999940}, {1000000000, 1000000060}, {1000000000, -1000000000}});
         b.Record(60, {}).Record(67, {1}).Rectangle(20, 20, 76, 76);
       },
       0xFF0000, 0xFFFFFF},
      {"a clip moved off by the range twice stays off",
       [](EmfBuilder& b) {
         b.ClipRegion(5, {{0, 0, 96, 96}}).OffsetClip(kMax, kMax).OffsetClip(kMax, kMax).OffsetClip(2, 2);
         b.Rectangle(20, 20, 76, 76);
       },
       0xFFFFFF, 0xFFFFFF},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EmfBuilder b;
    b.Pen(1, 5, 0, 0).Brush(2, 0, kRed).Select(1).Select(2);
    c.records(b);
    const QImage image = Load(b.File(0, 0, 2540, 2540, 8, 960, 254)).Render(QSize(96, 96), Qt::white);
    EXPECT_EQ(At(image, 48, 48), c.centre);
    EXPECT_EQ(At(image, 2, 93), c.corner);
  }
}

TEST(Metafile, DamagedFilesAreRefusedAndShortRecordsSkipped) {
  struct Case {
    const char* name;
    QByteArray bytes;
  };
  QByteArray badEmfSize = EmfBuilder().Rectangle(0, 0, 1, 1).File(0, 0, 100, 100);
  badEmfSize[88 + 4] = 22;  // the rectangle's size: not a multiple of four
  QByteArray emfPastEnd = EmfBuilder().Rectangle(0, 0, 1, 1).File(0, 0, 100, 100);
  emfPastEnd[88 + 5] = 0x7F;
  const Case refused[] = {
      {"record past the end", WmfBuilder().Lying(0x041B, 5000).File(0, 0, 10, 10, 96)},
      {"record shorter than its header", WmfBuilder().Lying(0x041B, 2).File(0, 0, 10, 10, 96)},
      {"empty box", WmfBuilder().Rectangle(0, 0, 1, 1).File(5, 5, 5, 9, 96)},
      {"plain metafile without a window", WmfBuilder().Rectangle(0, 0, 1, 1).File(0, 0, 0, 0, 0, 8, false)},
      {"truncated header", WmfBuilder().File(0, 0, 10, 10, 96).left(30)},
      {"emf record size", badEmfSize},
      {"emf record past the end", emfPastEnd},
      {"emf frame wider than any picture", EmfBuilder().File(-2100000000, 0, 2100000000, 100)},
      {"nothing", QByteArray()},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.name);
    TMetafile m;
    EXPECT_THROW(m.LoadFromBytes(c.bytes), EInvalidGraphic);
    EXPECT_TRUE(m.Empty());
  }

  // A polygon that claims more points than its record holds, a font whose
  // record ends early (it still takes its slot, 0) and a select of a slot
  // that does not exist draw nothing; the square after them is drawn.
  WmfBuilder b;
  b.Raw(0x0324, {30000, 1, 2});
  b.Raw(0x02FB, {10, 0, 0, 0, 400, 0});
  b.Select(4000).Pen(5, 0, 0).Brush(0, kRed).Select(1).Select(2).Rectangle(10, 10, 90, 90);
  const TMetafile m = Load(b.File(0, 0, 100, 100, 96));
  EXPECT_EQ(At(m.Render(QSize(100, 100), Qt::white), 50, 50), 0xFF0000u);
}

TEST(Metafile, PictureClassReadsBothExtensionsAndDrawsOnACanvas) {
  QTemporaryDir dir;
  const QString wmf = dir.filePath("shapes.WMF");
  const QString emf = dir.filePath("shapes.emf");
  const QByteArray wmfBytes = TwoShapesWmf();
  EmfBuilder e;
  e.Pen(1, 5, 0, 0).Brush(2, 0, kRed).Select(1).Select(2).Rectangle(0, 0, 96, 96);
  const QByteArray emfBytes = e.File(0, 0, 2540, 2540, 8, 960, 254);
  for (auto [path, bytes] : {std::pair{wmf, wmfBytes}, std::pair{emf, emfBytes}}) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  }

  TPicture picture;
  picture.LoadFromFile(wmf);
  auto* m = dynamic_cast<TMetafile*>(picture.Graphic());
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->SaveToBytes(), wmfBytes);

  TBitmap bitmap;
  bitmap.SetSize(60, 60);
  bitmap.Canvas().Brush().SetColor(clWhite);
  bitmap.Canvas().FillRect(TRect{0, 0, 60, 60});
  // Half of the picture hangs off the bitmap: what is on it is drawn.
  bitmap.Canvas().StretchDraw(TRect{-40, -40, 60, 60}, *m);
  const QImage image = bitmap.ToQImage();
  EXPECT_EQ(At(image, 0, 0), 0xFF0000u);    // picture (0.4, 0.4): the square
  EXPECT_EQ(At(image, 35, 35), 0x0000FFu);  // picture (0.75, 0.75): the disc
  EXPECT_EQ(At(image, 59, 1), 0xFFFFFFu);   // untouched: the background stays

  picture.LoadFromFile(emf);
  m = dynamic_cast<TMetafile*>(picture.Graphic());
  ASSERT_NE(m, nullptr);
  EXPECT_TRUE(m->Enhanced());
}

namespace {

// Our rendering of a metafile beside libwmf's, at the size libwmf chose.
struct LibwmfComparison {
  QImage ours, theirs;
  // The share of pixels that differ outside the text boxes. The two round
  // coordinates and pen widths differently, so an edge may fall up to two
  // pixels apart; everything else must agree. A pixel counts as differing
  // when no pixel within two of it in the other picture is close in every
  // channel (checked both ways).
  double differing = 1;
  std::vector<QRect> text;  // the text boxes in output pixels
};

bool Close(QRgb a, QRgb b, int within = 40) {
  return std::abs(qRed(a) - qRed(b)) <= within && std::abs(qGreen(a) - qGreen(b)) <= within &&
         std::abs(qBlue(a) - qBlue(b)) <= within;
}

// Text boxes (shares of the picture's width and height) are left out of
// the pixel count: the two set type with their own font engines.
// METAFILE_DUMP=prefix saves both pictures.
LibwmfComparison CompareWithLibwmf(const QByteArray& wmf, const QString& name,
                                   const std::vector<QRectF>& text = {}) {
  LibwmfComparison c;
  const QString wmf2gd = QStandardPaths::findExecutable("wmf2gd");
  EXPECT_FALSE(wmf2gd.isEmpty()) << "wmf2gd (libwmf-bin) is installed by scripts/bootstrap";
  QTemporaryDir dir;
  const QString in = dir.filePath(name + ".wmf"), out = dir.filePath(name + ".png");
  {
    QFile f(in);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(wmf);
  }
  QProcess p;
  p.start(wmf2gd, {"-t", "png", "-o", out, in});
  EXPECT_TRUE(p.waitForFinished(60000));
  EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
  c.theirs = QImage(out).convertToFormat(QImage::Format_RGB32);
  EXPECT_FALSE(c.theirs.isNull());
  if (c.theirs.isNull()) return c;
  c.ours = Load(wmf).Render(c.theirs.size(), Qt::white).convertToFormat(QImage::Format_RGB32);
  if (qEnvironmentVariableIsSet("METAFILE_DUMP")) {
    c.ours.save(qEnvironmentVariable("METAFILE_DUMP") + name + "-ours.png");
    c.theirs.save(qEnvironmentVariable("METAFILE_DUMP") + name + "-theirs.png");
  }
  auto near = [](const QImage& from, const QImage& in, int x, int y) {
    for (int yy = std::max(0, y - 2); yy <= std::min(in.height() - 1, y + 2); ++yy)
      for (int xx = std::max(0, x - 2); xx <= std::min(in.width() - 1, x + 2); ++xx)
        if (Close(from.pixel(x, y), in.pixel(xx, yy))) return true;
    return false;
  };
  EXPECT_EQ(c.ours.size(), c.theirs.size());
  if (c.ours.size() != c.theirs.size()) return c;
  for (const QRectF& box : text) {
    const QTransform scale = QTransform::fromScale(c.ours.width(), c.ours.height());
    c.text.push_back(scale.mapRect(box).toAlignedRect());
  }
  int differing = 0, counted = 0;
  for (int y = 0; y < c.ours.height(); ++y)
    for (int x = 0; x < c.ours.width(); ++x) {
      if (std::any_of(c.text.begin(), c.text.end(), [&](const QRect& r) { return r.contains(x, y); }))
        continue;
      ++counted;
      if (!near(c.ours, c.theirs, x, y) || !near(c.theirs, c.ours, x, y)) ++differing;
    }
  c.differing = double(differing) / std::max(1, counted);
  return c;
}

// The bounding box of the pixels close to `colour` inside `box`.
QRect InkOf(const QImage& image, const QRect& box, QRgb colour) {
  QRect ink;
  for (int y = box.top(); y <= box.bottom(); ++y)
    for (int x = box.left(); x <= box.right(); ++x)
      if (Close(image.pixel(x, y), colour, 60)) ink |= QRect(x, y, 1, 1);
  return ink;
}

}  // namespace

TEST(Metafile, RenderingAgreesWithLibwmf) {
  WmfBuilder b;
  b.WindowOrg(0, 0).WindowExt(400, 300);
  b.Pen(0, 6, 0x000000).Brush(0, 0x00A0FF).Brush(0, 0x804000).Pen(0, 1, 0x0000C0).Brush(0, 0xFFFFFF);
  // A frame over the whole box, so that both renderers fit the same area.
  b.Select(3).Select(4).Rectangle(0, 0, 400, 300);
  b.Select(0).Select(1).Rectangle(20, 20, 180, 140);
  // No ellipse here: libwmf's PNG output leaves ellipses unfilled (its SVG
  // output fills them); our ellipses are checked by the tests above.
  // The pentagon is cut by a clipping rectangle; the restored state lifts
  // it (the triangle lies wholly outside it). libwmf's PNG output draws
  // rounded rectangles square, so there are none here.
  b.Record(0x001E, {}).Record(0x0416, {200, 400, 0, 200});
  b.Select(3).Select(2).Polygon({{290, 40}, {380, 110}, {350, 280}, {230, 280}, {200, 110}});
  b.Record(0x0127, {0xFFFF}).Select(3).Select(2);
  b.Polygon({{30, 280}, {120, 160}, {190, 280}});
  b.Record(0x0214, {200, 20}).Record(0x0213, {20, 380});  // a line across the top right
  // At most 0.2% of the pixels may differ.
  EXPECT_LE(CompareWithLibwmf(b.File(0, 0, 400, 300, 96), "scene").differing, 0.002);
}

// A picture as programs write them: shapes, lines of every kind, text and a
// bitmap, with the viewport records of the device it was made on (the
// player maps the box onto the target whatever they say).
TEST(Metafile, LinesShapesTextAndABitmapAgreeWithLibwmf) {
  constexpr uint32_t kTextColour = 0x800000;
  WmfBuilder b;
  b.Record(0x0103, {8}).WindowOrg(0, 0).WindowExt(400, 300).Record(0x020D, {0, 0}).Record(0x020E, {75, 100});
  b.BkMode(1);
  b.Pen(0, 6, 0x000000).Brush(0, 0x00A0FF).Pen(0, 1, 0x0000C0).Brush(1, 0).Font(-28, "Helvetica", 700);
  b.Pen(1, 12, 0x008000);  // dashed, but wider than a unit: drawn solid
  b.Select(2).Select(3).Rectangle(0, 0, 400, 300);
  b.Select(0).Select(1).Rectangle(20, 20, 180, 120);
  b.Select(4).TextColor(kTextColour).TextOut(30, 140, "Burner");
  // Four flat quarters, so that a flipped or misplaced picture shows.
  b.StretchDib(290, 190, 80, 80, 64, 64, [](int x, int y) -> uint32_t {
    return x < 32 ? (y < 32 ? 0x0000FF : 0x00C000) : (y < 32 ? 0xFF0000 : 0x00FFFF);
  });
  b.Select(2).MoveTo(200, 20).LineTo(380, 170);
  b.Polyline({{30, 280}, {120, 200}, {200, 280}});
  b.Record(0x0817, {60, 390, 60, 230, 120, 390, 0, 230});  // an arc under the line
  b.Select(5).MoveTo(20, 286).LineTo(380, 286);
  const LibwmfComparison c =
      CompareWithLibwmf(b.File(0, 0, 400, 300, 96), "drawing", {QRectF(10 / 400.0, 125 / 300.0, 0.5, 0.2)});
  EXPECT_LE(c.differing, 0.002);
  // The word: in its colour, where libwmf sets it and as large.
  const QRgb colour = qRgb(kTextColour & 0xFF, (kTextColour >> 8) & 0xFF, kTextColour >> 16);
  const QRect ours = InkOf(c.ours, c.text.at(0), colour), theirs = InkOf(c.theirs, c.text.at(0), colour);
  ASSERT_FALSE(ours.isEmpty());
  ASSERT_FALSE(theirs.isEmpty());
  EXPECT_LE(std::abs(ours.left() - theirs.left()), 3);
  EXPECT_LE(std::abs(ours.top() - theirs.top()), 5);
  EXPECT_LE(std::abs(ours.bottom() - theirs.bottom()), 5);
  EXPECT_LE(std::abs(ours.width() - theirs.width()), theirs.width() / 8);
}

// Where our playback parts from libwmf's PNG output on purpose: a selected
// clip region cuts what is drawn after it (libwmf draws through it), and a
// chord is the part of the ellipse between its arc and the line joining
// the arc's ends (libwmf fills the triangle of the centre and the two
// ends instead).
TEST(Metafile, AClipRegionCutsAPieAndAChordAndAChordEndsAtItsLine) {
  WmfBuilder b;
  b.Pen(5, 0, 0).Brush(0, kRed).Brush(0, kBlue);
  // Slot 3: the whole picture but for two notches along the top, one over
  // each shape.
  b.Region({{0, 60, {{0, 120}, {160, 340}}}, {60, 300, {{0, 400}}}}).SelectClipRegion(3);
  b.Select(0).Select(1).Pie(20, 20, 180, 180, 180, 100, 100, 20);  // the top right quarter
  b.Select(2).Chord(220, 20, 380, 180, 380, 100, 300, 20);         // from three to twelve o'clock
  const QImage image = Load(b.File(0, 0, 400, 300, 96)).Render(QSize(400, 300), Qt::white);
  const struct {
    const char* what;
    int x, y;
    QRgb colour;
  } points[] = {
      {"pie, below the notch", 140, 70, 0xFF0000},
      {"pie, in the notch", 140, 40, 0xFFFFFF},
      {"pie's circle, left of the centre", 60, 60, 0xFFFFFF},
      {"pie's circle, below the centre", 130, 130, 0xFFFFFF},
      {"chord, left of the notch", 330, 40, 0x0000FF},
      {"chord, in the notch", 350, 45, 0xFFFFFF},
      {"chord, below the notch", 365, 65, 0x0000FF},
      {"chord's circle, on the centre's side of its line", 320, 80, 0xFFFFFF},
  };
  for (const auto& p : points) EXPECT_EQ(At(image, p.x, p.y), p.colour) << p.what;
}

// A file's own viewport records are passed over: the player maps the
// picture's box onto the target. This file turns itself upside down
// through its viewport (origin at the bottom, a negative height); it is
// drawn the right way up at the size asked for, placeable or plain.
TEST(Metafile, ViewportRecordsThatFlipThePictureArePassedOver) {
  for (bool placeable : {true, false}) {
    SCOPED_TRACE(placeable ? "placeable" : "plain");
    WmfBuilder b;
    b.MapMode(8).WindowOrg(0, 0).WindowExt(400, 300).ViewportOrg(0, 300).ViewportExt(400, -300);
    b.Pen(5, 0, 0).Brush(0, kRed).Brush(0, kBlue);
    b.Select(0).Select(1).Rectangle(0, 0, 200, 100);  // top left
    b.Select(2).Rectangle(300, 200, 400, 300);        // bottom right
    const TMetafile m = Load(b.File(0, 0, 400, 300, 96, 8, placeable));
    EXPECT_EQ(m.Width(), 400);
    EXPECT_EQ(m.Height(), 300);
    const QImage image = m.Render(QSize(200, 150), Qt::white);
    EXPECT_EQ(At(image, 50, 25), 0xFF0000u);
    EXPECT_EQ(At(image, 175, 140), 0x0000FFu);
    EXPECT_EQ(At(image, 50, 125), 0xFFFFFFu);  // where a flip would put the red
    EXPECT_EQ(At(image, 175, 10), 0xFFFFFFu);  // and the blue
  }
}
