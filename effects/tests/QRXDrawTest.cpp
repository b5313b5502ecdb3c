// The frame, picture and gradient routines, checked pixel by pixel against
// expectations worked out here by plain arithmetic.

#include <gtest/gtest.h>

#include <QPainter>

#include <cmath>
#include <map>
#include <set>

#include "effects/QRXDraw.h"
#include "platform/gui/testmain/Pixels.h"

namespace {

// A ground in a known colour lets a test tell untouched pixels from painted ones; callers choose a
// colour that the routine under test does not draw.
TBitmap Blank(int w, int h, TColor color = clWhite) {
  TBitmap b;
  b.SetSize(w, h);
  b.Canvas().Brush().SetColor(color);
  b.Canvas().FillRect(Rect(0, 0, w, h));
  return b;
}

// The mask removes the alpha byte that qRgb sets, so the result compares directly with the values
// from At.
QRgb Px(int r, int g, int b) { return qRgb(r, g, b) & 0xFFFFFF; }

// ColorToRGB first turns system colours such as clGrayText into real ones. The channels are then
// reordered, since a TColor keeps red in the low byte and At gives it in the high one.
QRgb Rgb(TColor c) {
  const uint32_t v = ColorToRGB(c);
  return Px(GetRValue(v), GetGValue(v), GetBValue(v));
}

}  // namespace

TEST(QRXDraw, GradientColourTable) {
  TQRXColorList list;
  // Sixteen colours make 15 steps of 255 / 15 = 17, so the blue channel runs 255, 238, 221 and so
  // on down to 0, with both end colours included.
  CalcGradientColors(clBlue, clBlack, 16, &list, true);
  ASSERT_EQ(list.size(), 16u);
  EXPECT_EQ(list.front(), TColor(0xFF0000));
  EXPECT_EQ(list.back(), TColor(0));
  // Channel i = 255 - 255 i / 15, rounded.
  for (int i = 0; i < 16; ++i)
    EXPECT_EQ(GetBValue(uint32_t(list[std::size_t(i)])), int(std::lround(255.0 - 255.0 * i / 15.0))) << i;
  // Without clearing, the first colour (the previous segment's last) is
  // left out: two colours add only the second.
  CalcGradientColors(clBlack, clRed, 2, &list, false);
  // The 16 old entries stay and one is added, so joined segments do not repeat the colour they
  // share.
  ASSERT_EQ(list.size(), 17u);
  EXPECT_EQ(list.back(), clRed);
  // One colour is the start colour; nothing for a count of 0 or no list.
  CalcGradientColors(clLime, clRed, 1, &list, true);
  EXPECT_EQ(list, TQRXColorList{clLime});
  CalcGradientColors(clLime, clRed, 0, &list, true);
  // A count of 0 returns before the list is cleared: the single lime entry survives although
  // clearing was asked for.
  EXPECT_EQ(list.size(), 1u);
  CalcGradientColors(clLime, clRed, 5, nullptr, true);
  EXPECT_EQ(CreateGradientPalette(nullptr), nullptr);
  EXPECT_EQ(CreateGradientPalette(&list)->colors, TQRXColorList{clLime});
}

TEST(QRXDraw, LinearGradientBandsAndEndColours) {
  // Here n is the number of colours and so the number of bands expected along the gradient.
  struct Case {
    TQRXGradientStyle style;
    int w, h, n;
    unsigned flags;
  };
  const Case cases[] = {
      {TQRXGradientStyle::gstVertical, 30, 437, 50, 0},
      {TQRXGradientStyle::gstVertical, 40, 300, 16, kQRXDrawOffscreen},
      {TQRXGradientStyle::gstHorizontal, 500, 20, 236, 0},
      {TQRXGradientStyle::gstHorizontal, 97, 10, 7, kQRXDrawOffscreen | kQRXDrawClip},
      // Few bands over a large area, and areas wider or taller than one
      // copied strip of bands.
      {TQRXGradientStyle::gstVertical, 600, 437, 8, 0},
      {TQRXGradientStyle::gstVertical, 600, 100, 50, 0},
      {TQRXGradientStyle::gstHorizontal, 700, 300, 236, 0},
  };
  for (const Case& c : cases) {
    // The trace packs two values into one number: the style times 1000 plus the band count.
    SCOPED_TRACE(int(c.style) * 1000 + c.n);
    TQRXColorList colors;
    // Red falls by 250 in all while green stays put. Even 236 colours step by 250 / 235, more than
    // 1, so no two bands share a colour and a change of pixel value marks a new band.
    CalcGradientColors(RGB(250, 10, 0), RGB(0, 10, 250), c.n, &colors, true);
    // The 10 extra pixels leave a white margin of 5 on every side, where drawing outside the
    // rectangle would show.
    TBitmap b = Blank(c.w + 10, c.h + 10);
    DrawGradient(b.Canvas(), Rect(5, 5, 5 + c.w, 5 + c.h), c.style, &colors, nullptr, c.flags, 0);
    const QImage img = b.ToQImage();
    const bool vertical = c.style == TQRXGradientStyle::gstVertical;
    const int length = vertical ? c.h : c.w;
    // Walk along the gradient: a new band starts exactly at round(i L / n).
    std::set<QRgb> seen;
    int bands = 0;
    // This value has its alpha bits set, which no pixel from At has, so the first pixel counts as
    // the start of band 0.
    QRgb previous = 0xFFFFFFFF;
    for (int k = 0; k < length; ++k) {
      // The walk follows the middle line; the two checks after it compare both outer edges with
      // that line.
      const QRgb p = vertical ? At(img, 5 + c.w / 2, 5 + k) : At(img, 5 + k, 5 + c.h / 2);
      // A band runs the whole way across.
      ASSERT_EQ(vertical ? At(img, 5 + c.w - 1, 5 + k) : At(img, 5 + k, 5 + c.h - 1), p) << k;
      ASSERT_EQ(vertical ? At(img, 5, 5 + k) : At(img, 5 + k, 5), p) << k;
      if (p != previous) {
        // With 437 rows and 50 bands a band is 8.74 rows high: band 1 starts at floor(9.24) = 9
        // and band 2 at floor(17.98) = 17. Band heights therefore differ by a pixel, but the
        // rounding errors do not add up.
        EXPECT_EQ(k, int(std::floor(double(bands) * length / c.n + 0.5))) << "band " << bands;
        ++bands;
        previous = p;
      }
      seen.insert(p);
    }
    EXPECT_EQ(bands, c.n);
    // Counting distinct colours as well as changes rules out a colour that turns up in two
    // separate places.
    EXPECT_EQ(int(seen.size()), c.n);
    // For the horizontal style the bottom left corner is read instead, so the first band is also
    // checked at its far end.
    EXPECT_EQ(vertical ? At(img, 5, 5) : At(img, 5, 5 + c.h - 1), Px(250, 10, 0));
    EXPECT_EQ(vertical ? At(img, 5 + c.w - 1, 5 + c.h - 1) : At(img, 5 + c.w - 1, 5), Px(0, 10, 250));
    // Nothing outside the rectangle.
    EXPECT_EQ(At(img, 4, 4), Px(255, 255, 255));
    // The right and bottom edges are exclusive, so this is the first pixel diagonally outside the
    // rectangle.
    EXPECT_EQ(At(img, 5 + c.w, 5 + c.h), Px(255, 255, 255));
  }
}

TEST(QRXDraw, CentredAndCornerGradients) {
  TQRXColorList colors;
  CalcGradientColors(clWhite, clBlack, 8, &colors, true);
  // The points are given for the 200 x 120 area used below, where (199, 119) is the last pixel and
  // (100, 60) the centre.
  struct Case {
    TQRXGradientStyle style;
    TPoint innermost;  // where colour 0 lies
    TPoint outermost;  // where the last colour lies
  };
  const Case cases[] = {
      {TQRXGradientStyle::gstSquare, {100, 60}, {1, 1}},
      {TQRXGradientStyle::gstElliptic, {100, 60}, {1, 1}},
      {TQRXGradientStyle::gstTopLeft, {0, 0}, {199, 119}},
      {TQRXGradientStyle::gstTopRight, {199, 0}, {0, 119}},
      {TQRXGradientStyle::gstBottomLeft, {0, 119}, {199, 0}},
      {TQRXGradientStyle::gstBottomRight, {199, 119}, {0, 0}},
      {TQRXGradientStyle::gstTopLeftDiagonal, {0, 0}, {199, 119}},
      {TQRXGradientStyle::gstTopRightDiagonal, {199, 0}, {0, 119}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.style));
    // Red is not among the greys of the gradient, so a pixel left unpainted would show up as a
    // ninth colour.
    TBitmap b = Blank(200, 120, clRed);
    DrawGradient(b.Canvas(), Rect(0, 0, 200, 120), c.style, &colors, nullptr, kQRXDrawOffscreen, 0);
    const QImage img = b.ToQImage();
    EXPECT_EQ(At(img, c.innermost.X, c.innermost.Y), Px(255, 255, 255));
    EXPECT_EQ(At(img, c.outermost.X, c.outermost.Y), Px(0, 0, 0));
    std::set<QRgb> seen;
    for (int y = 0; y < 120; ++y)
      for (int x = 0; x < 200; ++x) seen.insert(At(img, x, y));
    EXPECT_EQ(seen.size(), 8u);  // every band shows, nothing else
  }
}

TEST(QRXDraw, EllipticBandsCoverTheAreasOfTheirRings) {
  struct Case {
    int w, h, n;
    unsigned flags;
  };
  const Case cases[] = {{400, 300, 6, 0}, {600, 200, 10, kQRXDrawOffscreen}, {301, 151, 4, kQRXDrawClip}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.w * 1000 + c.n);
    TQRXColorList colors;
    CalcGradientColors(RGB(0, 0, 250), RGB(250, 0, 0), c.n, &colors, true);
    TBitmap b = Blank(c.w, c.h, clLime);
    DrawGradient(b.Canvas(), Rect(0, 0, c.w, c.h), TQRXGradientStyle::gstElliptic, &colors, nullptr, c.flags, 0);
    const QImage img = b.ToQImage();
    // One pass counts the pixels of each colour, which gives the visible area of every band.
    std::map<QRgb, int> area;
    for (int y = 0; y < c.h; ++y)
      for (int x = 0; x < c.w; ++x) ++area[At(img, x, y)];
    // Ellipse i has the half-axes round(w (i + 1) / n / 1.4) and likewise
    // for h; the rings of the ellipses that fit in the area are whole.
    double inner = 0;
    // The loop leaves out the last band, which has no complete ring to measure.
    for (int i = 0; i + 1 < c.n; ++i) {
      // For 400 x 300 with 6 bands, the first ellipse has round(66.67) = 67, then 67 / 1.4 rounded
      // to 48, and for the height 50 / 1.4 rounded to 36. The order of the two roundings matters
      // to the result.
      const double a = std::round(std::round(double(c.w) * (i + 1) / c.n) / 1.4);
      const double e = std::round(std::round(double(c.h) * (i + 1) / c.n) / 1.4);
      // A band shows the area of its ellipse less that of the next smaller one, which is painted
      // over it or left out of it.
      const double ring = M_PI * a * e - inner;
      inner = M_PI * a * e;
      // Beyond this point the surface cuts the ellipse and the formula no longer holds. In the 400
      // x 300 case bands 0 to 3 are measured, since the fifth half-axis is 238 and exceeds 200.
      if (a > c.w / 2 || e > c.h / 2) break;
      // One per cent allows for the stepped edge of an ellipse made of pixels. A missing colour
      // reads as an area of 0 and fails here.
      EXPECT_NEAR(area[Rgb(colors[std::size_t(i)])], ring, ring * 0.01) << "band " << i;
    }
    // The largest ellipse reaches past the corners: no pixel keeps the lime.
    EXPECT_EQ(area.count(Rgb(clLime)), 0u);
  }
}

// The gradient on every kind of surface a canvas draws on must come out
// the same as through a painter held open by the caller (a widget's paint
// event), under every kind of clip, reaching past the surface or not.
TEST(QRXDraw, GradientsAgreeOnEverySurface) {
  // The order carries meaning: values up to kBitmap8 are drawn through a TBitmap and the later
  // ones through a canvas placed directly on an image.
  enum Surface { kBitmap32, kBitmap24, kBitmap8, kImageRgb32, kImageArgb32, kImageRgb24 };
  struct Case {
    TQRXGradientStyle style;
    int n;
    TRect rect;
    unsigned flags;
    bool hole;  // a clip region with a hole cut into it, set before drawing
  };
  using enum TQRXGradientStyle;
  // Several rectangles start at negative coordinates or end past the 160 x 120 surface, so the
  // routines have to cut them without shifting the bands.
  const Case cases[] = {
      {gstVertical, 236, Rect(3, 4, 150, 110), 0, false},
      {gstVertical, 7, Rect(-20, -9, 170, 90), kQRXDrawClip, false},
      {gstVertical, 40, Rect(10, 2, 200, 140), 0, true},
      {gstHorizontal, 236, Rect(-35, 5, 121, 100), 0, true},
      {gstHorizontal, 9, Rect(0, 0, 160, 120), kQRXDrawOffscreen | kQRXDrawClip, false},
      {gstElliptic, 30, Rect(4, 6, 150, 100), 0, false},
      {gstElliptic, 12, Rect(-30, 20, 130, 130), kQRXDrawClip, true},
      {gstElliptic, 5, Rect(5, 5, 150, 115), kQRXDrawOffscreen, true},
  };
  constexpr int kW = 160, kH = 120;
  // The reference picture and every surface go through this one function, so a difference in the
  // result can come from the surface alone.
  auto draw = [](TCanvas& canvas, const Case& c) {
    if (c.hole) {
      const QRegion all(0, 0, kW, kH);
      // The full area is selected first so that there is a clip region to cut the hole from. The
      // hole is 50 x 40 pixels.
      canvas.SelectClipRgn(&all);
      canvas.ExcludeClipRect(Rect(40, 30, 90, 70));
    }
    TQRXColorList colors;
    CalcGradientColors(RGB(240, 30, 5), RGB(5, 60, 230), c.n, &colors, true);
    DrawGradient(canvas, c.rect, c.style, &colors, nullptr, c.flags, 0);
    // The clip is taken off again so that it does not stay on the canvas after the drawing.
    canvas.SelectClipRgn(nullptr);
  };
  // The pure green matches the clLime ground that the bitmaps are filled with below; any other
  // colour would make the untouched parts differ.
  auto fresh = [](QImage::Format format) {
    QImage image(kW, kH, format);
    image.fill(QColor(0, 255, 0));
    return image;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.style) * 1000 + c.n);
    QImage expected = fresh(QImage::Format_RGB32);
    {
      // The inner block ends the painter's life before the image is read for comparison. The
      // canvas borrows the painter between BeginPainting and EndPainting and does not own it.
      QPainter painter(&expected);
      TCanvas canvas;
      canvas.BeginPainting(&painter);
      draw(canvas, c);
      canvas.EndPainting();
    }
    for (Surface surface : {kBitmap32, kBitmap24, kBitmap8, kImageRgb32, kImageArgb32, kImageRgb24}) {
      SCOPED_TRACE(int(surface));
      QImage got;
      if (surface <= kBitmap8) {
        TBitmap b;
        b.SetSize(kW, kH);
        // The 32-bit case sets no format and keeps the one a new bitmap has.
        if (surface == kBitmap24) b.SetPixelFormat(pf24bit);
        if (surface == kBitmap8) {
          // A palette holding every colour drawn, so none is approximated.
          b.SetPixelFormat(pf8bit);
          TQRXColorList colors;
          // The end colours and the count must be the same as in the draw function, or the palette
          // would lack some of the colours drawn.
          CalcGradientColors(RGB(240, 30, 5), RGB(5, 60, 230), c.n, &colors, true);
          // The first entries are the lime ground and white. With at most 236 gradient colours
          // this makes 238, within the 256 an 8-bit bitmap can hold.
          std::vector<TRGBQuad> palette{{0, 255, 0, 0}, {255, 255, 255, 0}};
          for (TColor color : colors) {
            const uint32_t v = ColorToRGB(color);
            // A quad is stored as blue, green, red, so the channels go in back to front.
            palette.push_back({uint8_t(GetBValue(v)), uint8_t(GetGValue(v)), uint8_t(GetRValue(v)), 0});
          }
          b.SetPalette(palette);
        }
        b.Canvas().Brush().SetColor(clLime);
        b.Canvas().FillRect(Rect(0, 0, kW, kH));
        draw(b.Canvas(), c);
        got = b.ToQImage();
      } else {
        got = fresh(surface == kImageRgb32   ? QImage::Format_RGB32
                    : surface == kImageArgb32 ? QImage::Format_ARGB32
                                              : QImage::Format_RGB888);
        // No painter is open on the image here, unlike in the reference picture, so the canvas has
        // to reach the pixels on its own.
        TCanvas canvas(&got);
        draw(canvas, c);
        // Two QImages of different formats do not compare equal, so the result is brought to the
        // format of the reference.
        got = got.convertToFormat(QImage::Format_RGB32);
      }
      ASSERT_EQ(got, expected);
    }
  }
}

TEST(QRXDraw, GradientEdgeCases) {
  TBitmap b = Blank(50, 40);
  TQRXColorList one{clGreen};
  // A single colour has to fill the rectangle right into its corners, even in the elliptic style.
  DrawGradient(b.Canvas(), Rect(0, 0, 50, 40), TQRXGradientStyle::gstElliptic, &one, nullptr,
               kQRXDrawOffscreen, 0);
  const QImage img = b.ToQImage();
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 50; ++x) ASSERT_EQ(At(img, x, y), Rgb(clGreen)) << x << "," << y;
  // Empty list, missing list, empty rectangle: nothing at all.
  TBitmap c = Blank(20, 20);
  TQRXColorList none;
  // Calls with nothing to draw must leave the canvas alone, so all three run on the same bitmap
  // before it is checked. The last rectangle has equal left and right edges.
  DrawGradient(c.Canvas(), Rect(0, 0, 20, 20), TQRXGradientStyle::gstVertical, &none, nullptr, 0, 0);
  DrawGradient(c.Canvas(), Rect(0, 0, 20, 20), TQRXGradientStyle::gstVertical, nullptr, nullptr, 0, 0);
  DrawGradient(c.Canvas(), Rect(5, 5, 5, 20), TQRXGradientStyle::gstVertical, &one, nullptr, 0, 0);
  EXPECT_EQ(c.ToQImage(), Blank(20, 20).ToQImage());
}

TEST(QRXDraw, BevelFrames) {
  TBitmap b = Blank(20, 20);
  TRect r = Rect(0, 0, 20, 20);
  // The shadow style is not a ring this routine draws, and a width of 0 leaves nothing to draw.
  // Both calls report false and must not shrink the rectangle.
  EXPECT_FALSE(DrawBevelFrame(b.Canvas(), r, TQRXBevelStyle::bvShadow, clWhite, clBlack, 2));
  EXPECT_FALSE(DrawBevelFrame(b.Canvas(), r, TQRXBevelStyle::bvRaised, clWhite, clBlack, 0));
  EXPECT_EQ(r, Rect(0, 0, 20, 20));
  EXPECT_TRUE(DrawBevelFrame(b.Canvas(), r, TQRXBevelStyle::bvFrameRaised, clWhite, clBlack, 2));
  // The frame adds one pixel to the width of 2, so each side loses 3.
  EXPECT_EQ(r, Rect(3, 3, 17, 17));

  // A lowered ring of width 1: shadow along top and left, light along
  // bottom and right, the inside untouched.
  TBitmap c = Blank(10, 8, clBlue);
  TRect q = Rect(0, 0, 10, 8);
  // The light colour is passed before the shadow colour. Lowered puts the second one, red, at the
  // top and left.
  EXPECT_TRUE(DrawBevelFrame(c.Canvas(), q, TQRXBevelStyle::bvLowered, clYellow, clRed, 1));
  EXPECT_EQ(q, Rect(1, 1, 9, 7));
  const QImage img = c.ToQImage();
  EXPECT_EQ(At(img, 0, 0), Rgb(clRed));
  EXPECT_EQ(At(img, 5, 0), Rgb(clRed));
  // Row 6 is the last one above the bottom edge; the corner at (0, 7), where shadow and light
  // meet, is left out of the checks.
  EXPECT_EQ(At(img, 0, 6), Rgb(clRed));
  EXPECT_EQ(At(img, 9, 7), Rgb(clYellow));
  EXPECT_EQ(At(img, 5, 7), Rgb(clYellow));
  EXPECT_EQ(At(img, 9, 3), Rgb(clYellow));
  EXPECT_EQ(At(img, 4, 4), Rgb(clBlue));

  // Width 3 raised: light top-left band, shadow bottom-right band.
  TBitmap d = Blank(30, 30, clBlue);
  TRect s = Rect(0, 0, 30, 30);
  DrawBevelFrame(d.Canvas(), s, TQRXBevelStyle::bvRaised, clWhite, clBlack, 3);
  EXPECT_EQ(s, Rect(3, 3, 27, 27));
  const QImage di = d.ToQImage();
  // The bands cover pixels 0 to 2 and 27 to 29, so 1 and 28 are the middle of each.
  EXPECT_EQ(At(di, 1, 15), Rgb(clWhite));
  EXPECT_EQ(At(di, 15, 1), Rgb(clWhite));
  EXPECT_EQ(At(di, 28, 15), Rgb(clBlack));
  EXPECT_EQ(At(di, 15, 28), Rgb(clBlack));
  EXPECT_EQ(At(di, 15, 15), Rgb(clBlue));
}

TEST(QRXDraw, ShadowFrameAndBorderExtents) {
  TBitmap b = Blank(20, 20, clBlue);
  TRect r = Rect(0, 0, 20, 20);
  DrawShadowFrame(b.Canvas(), r, clWhite, clBlack, clRed, 3, 1, false);
  // The shadow takes 3 pixels at the right and bottom, which leaves 17, and the frame of width 1
  // then takes one from each side: (1, 1, 16, 16).
  EXPECT_EQ(r, Rect(1, 1, 16, 16));
  const QImage img = b.ToQImage();
  // The shadow strip covers columns 17 to 19. Its ends at the top right and bottom left stay free
  // of shadow, which makes the frame look raised off the ground.
  EXPECT_EQ(At(img, 18, 10), Rgb(clBlack));  // shadow at the right
  EXPECT_EQ(At(img, 10, 18), Rgb(clBlack));  // and at the bottom
  EXPECT_EQ(At(img, 18, 1), Rgb(clRed));     // corner squares in the border colour
  EXPECT_EQ(At(img, 1, 18), Rgb(clRed));
  EXPECT_EQ(At(img, 0, 0), Rgb(clWhite));  // the inner frame
  EXPECT_EQ(At(img, 8, 8), Rgb(clBlue));

  EXPECT_EQ(BorderStyleExtent(TQRXBorderStyle::lsNone), 0);
  EXPECT_EQ(BorderStyleExtent(TQRXBorderStyle::lsSingleLowered), 1);
  EXPECT_EQ(BorderStyleExtent(TQRXBorderStyle::lsDoubleRaised), 2);
  // Each standard border takes exactly its extent from every side, except
  // the two whose second ring covers two sides only.
  for (int s = 0; s <= int(TQRXBorderStyle::lsDoubleLowered); ++s) {
    const auto style = TQRXBorderStyle(s);
    TBitmap e = Blank(20, 20);
    TRect q = Rect(0, 0, 20, 20);
    EXPECT_TRUE(DrawEdgeFrame(e.Canvas(), q, style, 0));
    // A style with an extent of 2 turns the 20 x 20 rectangle into (2, 2, 18, 18). The extent must
    // match what is drawn, since bevels reserve their room by it.
    const int k = BorderStyleExtent(style);
    // The styles skipped here, lsSingle among them, are still drawn and must still report success;
    // just their remaining rectangle goes unchecked.
    if (style == TQRXBorderStyle::lsRaisedspb || style == TQRXBorderStyle::lsLoweredspb ||
        style == TQRXBorderStyle::lsSingle)
      continue;
    EXPECT_EQ(q, Rect(k, k, 20 - k, 20 - k)) << s;
  }
}

TEST(QRXDraw, Arrows) {
  TBitmap b = Blank(20, 20);
  // A size of 4 gives a first row of 2 x 4 - 1 = 7 pixels.
  DrawArrow(b.Canvas(), 2, 2, 4, clBlack, true, true);
  const QImage img = b.ToQImage();
  // Rows of 7, 5, 3 and 1 pixels, each one further in.
  const int widths[] = {7, 5, 3, 1};
  for (int row = 0; row < 4; ++row)
    for (int x = 0; x < 20; ++x) {
      // Row 1, for example, runs from x = 3 up to but not including 8, which is 5 pixels. Pixels
      // outside are checked too, so a stray one fails.
      const bool inside = x >= 2 + row && x < 2 + row + widths[row];
      EXPECT_EQ(At(img, x, 2 + row) == 0, inside) << x << "," << row;
    }
  TBitmap none = Blank(20, 20);
  // Sizes 16 and 1 both lie outside the range the routine draws, and it then leaves the canvas
  // untouched.
  DrawArrow(none.Canvas(), 2, 2, 16, clBlack, true, true);
  DrawArrow(none.Canvas(), 2, 2, 1, clBlack, false, true);
  EXPECT_EQ(none.ToQImage(), Blank(20, 20).ToQImage());
  // Disabled: the highlight copy one pixel down and right shows below the
  // grey one.
  TBitmap d = Blank(20, 20, clBlack);
  DrawArrow(d.Canvas(), 2, 2, 3, clBlack, false, false);
  const QImage di = d.ToQImage();
  // With size 3 the tip is at 2 + 3 div 2 = 3.
  EXPECT_EQ(At(di, 3, 2), Rgb(clGrayText));  // up arrow's tip at x + size div 2
  EXPECT_EQ(At(di, 4, 3), Rgb(clGrayText));
  // The grey arrow ends in row 4, so row 5 belongs to the shifted copy alone.
  EXPECT_EQ(At(di, 6, 5), Rgb(clHighlightText));
}

TEST(QRXDraw, StyledBitmapPlacement) {
  // The single blue pixel marks the top left corner of each copy, so the placement can be read
  // from the picture.
  TBitmap tile = Blank(10, 10, clRed);
  tile.Canvas().Brush().SetColor(clBlue);
  tile.Canvas().FillRect(Rect(0, 0, 1, 1));
  const TRect src = Rect(0, 0, 10, 10);
  struct Case {
    unsigned flags;
    TRect drawn;
  };
  // The destination is 30 x 40 at (5, 5). Centring adds (30 - 10) / 2 = 10 and (40 - 10) / 2 = 15.
  // Fitting and keeping the width both give 30 x 30, while keeping the height gives 40 x 40 and
  // runs past the right edge at 35. For tiles the first copy is reported.
  const Case cases[] = {
      {0, Rect(5, 5, 15, 15)},
      {kQRXDrawCenter, Rect(15, 20, 25, 30)},
      {kQRXDrawStretch, Rect(5, 5, 35, 45)},
      {kQRXDrawStretch | kQRXDrawFit, Rect(5, 5, 35, 35)},
      {kQRXDrawStretch | kQRXDrawKeepWidth, Rect(5, 5, 35, 35)},
      {kQRXDrawStretch | kQRXDrawKeepHeight, Rect(5, 5, 45, 45)},
      {kQRXDrawTile, Rect(5, 5, 15, 15)},
  };
  for (const Case& c : cases) {
    TBitmap b = Blank(60, 60);
    TRect drawn;
    DrawBitmapStyled(b.Canvas(), Rect(5, 5, 35, 45), tile.Canvas(), src, c.flags, clNone, nullptr, nullptr,
                     nullptr, &drawn);
    EXPECT_EQ(drawn, c.drawn) << c.flags;
    const QImage img = b.ToQImage();
    // The corner stays blue when the tile is enlarged too, because the marked pixel is stretched
    // with it.
    EXPECT_EQ(At(img, drawn.Left, drawn.Top), Px(0, 0, 255)) << c.flags;
  }
  // A 10 x 10 tile in 25 x 25 is copied 4 x 4 times: beyond the destination
  // without the clip flag, cut at its edge with it.
  TBitmap open = Blank(60, 60), clipped = Blank(60, 60);
  DrawBitmapClipped(open.Canvas(), Rect(0, 0, 25, 25), tile.Canvas(), src, kQRXDrawTile, 0, clNone, nullptr,
                    nullptr);
  DrawBitmapClipped(clipped.Canvas(), Rect(0, 0, 25, 25), tile.Canvas(), src, kQRXDrawTile | kQRXDrawClip, 0,
                    clNone, nullptr, nullptr);
  const QImage o = open.ToQImage(), c = clipped.ToQImage();
  int openCorners = 0;
  // The grid tests 5 x 5 possible corners, one more each way than expected, so a fifth row or
  // column of tiles would raise the count above 16.
  for (int r = 0; r < 5; ++r)
    for (int col = 0; col < 5; ++col) openCorners += At(o, col * 10, r * 10) == Px(0, 0, 255);
  EXPECT_EQ(openCorners, 16);
  // This is the last pixel of the fourth tile in both directions, 4 x 10 - 1.
  EXPECT_EQ(At(o, 39, 39), Px(255, 0, 0));
  EXPECT_EQ(At(c, 24, 24), Px(255, 0, 0));
  EXPECT_EQ(At(c, 25, 25), Px(255, 255, 255));
  EXPECT_EQ(At(c, 30, 0), Px(255, 255, 255));
  // The clip set for the drawing must be gone afterwards, or later output on the same canvas would
  // be cut.
  EXPECT_FALSE(clipped.Canvas().HasClipRegion());
}

TEST(QRXDraw, BitmapTransparency) {
  // A red square with a white border; white is the transparent colour.
  TBitmap pic = Blank(8, 8, clWhite);
  pic.Canvas().Brush().SetColor(clRed);
  pic.Canvas().FillRect(Rect(2, 2, 6, 6));
  pic.SetTransparentColor(clWhite);

  TBitmap keyed = Blank(8, 8, clBlue);
  // The meaning of the last colour depends on the flag. Here it is the colour to leave out, so the
  // blue ground shows through.
  DrawBitmapPalette(keyed.Canvas(), Rect(0, 0, 8, 8), pic, kQRXDrawMaskColor, 0, clWhite);
  TBitmap brush = Blank(8, 8, clBlue);
  // With the brush flag the colour to replace comes from the bitmap itself, set to white above,
  // and lime is what goes in its place.
  DrawBitmapPalette(brush.Canvas(), Rect(0, 0, 8, 8), pic, kQRXDrawBrushCopy, 0, clLime);
  TBitmap mask, image;
  // The pair splits the picture for a masked copy: the mask is white where the ground stays and
  // black under the square, and the image is black wherever the mask is white. Combining ground
  // and mask, then adding the image, leaves blue outside and red inside.
  MakeMaskPair(pic, mask, image, clWhite);
  TBitmap masked = Blank(8, 8, clBlue);
  DrawBitmapStyled(masked.Canvas(), Rect(0, 0, 8, 8), image.Canvas(), Rect(0, 0, 8, 8), kQRXDrawMaskCanvas,
                   clNone, nullptr, nullptr, &mask.Canvas());
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      const bool inside = x >= 2 && x < 6 && y >= 2 && y < 6;
      const QRgb red = Px(255, 0, 0);
      EXPECT_EQ(At(keyed.ToQImage(), x, y), inside ? red : Px(0, 0, 255));
      EXPECT_EQ(At(brush.ToQImage(), x, y), inside ? red : Px(0, 255, 0));
      EXPECT_EQ(At(masked.ToQImage(), x, y), inside ? red : Px(0, 0, 255));
      EXPECT_EQ(At(mask.ToQImage(), x, y), inside ? 0u : 0xFFFFFFu);
      EXPECT_EQ(At(image.ToQImage(), x, y), inside ? red : 0u);
    }
}

TEST(QRXDraw, DisabledGlyphTones) {
  // Background at (0, 0). Brightnesses 765, 0, 540, 300 average 401.25, so
  // the thresholds are 751, 451 and 251.
  TBitmap glyph = Blank(5, 1, clFuchsia);
  glyph.Canvas().SetPixel(1, 0, RGB(255, 255, 255));
  glyph.Canvas().SetPixel(2, 0, RGB(0, 0, 0));
  glyph.Canvas().SetPixel(3, 0, RGB(180, 180, 180));
  glyph.Canvas().SetPixel(4, 0, RGB(100, 100, 100));
  TBitmap out;
  // The background pixel does not enter the average; its brightness of 510 would raise it to 423.
  // Above 751 a pixel turns white, as 765 does. The 540 lies above 451 and becomes the highlight,
  // the 300 lies above 251 and becomes the shadow, and 0 turns black.
  MakeDisabledGlyph(out, glyph);
  const QImage img = out.ToQImage();
  EXPECT_EQ(At(img, 0, 0), Rgb(clFuchsia));
  EXPECT_EQ(At(img, 1, 0), Px(255, 255, 255));
  EXPECT_EQ(At(img, 2, 0), Px(0, 0, 0));
  EXPECT_EQ(At(img, 3, 0), Rgb(clBtnHighlight));
  EXPECT_EQ(At(img, 4, 0), Rgb(clBtnShadow));
}

TEST(QRXDraw, AlignRect) {
  // The sizes leave odd remainders on purpose: 31 - 10 = 21 and 21 - 6 = 15. Halved and cut they
  // give 10 and 7, so the centre is at (110, 207) and the spare pixel falls to the right and
  // bottom.
  const TRect inner = Rect(0, 0, 10, 6), outer = Rect(100, 200, 131, 221);
  struct Case {
    TQRXAlignment a;
    int x, y;
  };
  const Case cases[] = {{TQRXAlignment::agTopLeft, 100, 200},    {TQRXAlignment::agTopCenter, 110, 200},
                        {TQRXAlignment::agTopRight, 121, 200},   {TQRXAlignment::agCenterLeft, 100, 207},
                        {TQRXAlignment::agCenter, 110, 207},     {TQRXAlignment::agCenterRight, 121, 207},
                        {TQRXAlignment::agBottomLeft, 100, 215}, {TQRXAlignment::agBottomCenter, 110, 215},
                        {TQRXAlignment::agBottomRight, 121, 215}};
  // Bounds takes a position and a size, so each case also checks that the inner rectangle keeps
  // its 10 x 6.
  for (const Case& c : cases) EXPECT_EQ(AlignRect(c.a, inner, outer), Bounds(c.x, c.y, 10, 6)) << int(c.a);
}
