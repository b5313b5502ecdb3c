// The text, gradient, fill, effect and shape property objects: change
// notifications, colour tables, assignment, summaries, form-file data, the
// fill itself and the 24-bit pixel operations.

#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "effects/QRXFillObject.h"
#include "effects/QRXPixelFormat.h"
#include "effects/QRXProps.h"
#include "effects/QRXShape.h"

namespace {

// Counts the notifications an object sends.
struct Counter {
  int count = 0;
  // The handler captures this counter's address, so a Counter must stay where it is, neither
  // copied nor moved, for as long as the watched object can notify. Assigning OnChange replaces an
  // earlier handler, so one object reports to one Counter at a time.
  void Watch(TQRXObject& object) {
    object.OnChange = [this](TQRXObject*) { ++count; };
  }
};

// The colour is painted first and the conversion to 24 bits comes last, so the result has three
// bytes per pixel, which Bgr's offsets rely on.
TBitmap Filled24(int w, int h, TColor color) {
  TBitmap b;
  b.SetSize(w, h);
  b.Canvas().Brush().SetColor(color);
  b.Canvas().FillRect(Rect(0, 0, w, h));
  b.SetPixelFormat(pf24bit);
  return b;
}

// Returns the bytes in memory order, blue first: a pixel of RGB(10, 100, 200) reads as {200, 100,
// 10}. It steps three bytes per pixel and checks no bounds, so it fits 24-bit bitmaps and points
// inside them.
std::array<int, 3> Bgr(const TBitmap& b, int x, int y) {
  const std::uint8_t* p = b.ScanLine(y) + x * 3;
  return {p[0], p[1], p[2]};
}

}  // namespace

TEST(QRXProps, GradientTableFollowsItsProperties) {
  TQRXGradient g;
  Counter n;
  n.Watch(g);
  EXPECT_EQ(g.ColorTable().size(), 16u);
  EXPECT_EQ(g.ColorTable().front(), clBlue);
  EXPECT_EQ(g.ColorTable().back(), clBlack);
  g.SetColorCount(16);  // the value it has: no rebuild, no notification
  EXPECT_EQ(n.count, 0);
  g.SetColorCount(40);
  EXPECT_EQ(n.count, 1);
  EXPECT_EQ(g.ColorTable().size(), 40u);
  // A refused count must leave the object as it was: after both exceptions the count is still 40.
  EXPECT_THROW(g.SetColorCount(1), EQRXRangeError);
  EXPECT_THROW(g.SetColorCount(237), EQRXRangeError);
  EXPECT_EQ(g.ColorCount(), 40);

  // List mode: an empty list gives an empty table (nothing is painted).
  g.SetColorCount(16);
  g.SetTwoColors(false);
  EXPECT_TRUE(g.ColorTable().empty());
  // Three list colours and 16 give 5 colours for the first segment and 4
  // more for the second.
  g.SetColorList({clRed, clLime, clBlue});
  // The two segments share their joint: entries 0 to 4 run from red to lime, and 5 to 8 go on to
  // blue. Counting lime once gives 5 + 4 = 9, not 10.
  ASSERT_EQ(g.ColorTable().size(), 9u);
  EXPECT_EQ(g.ColorTable()[0], clRed);
  EXPECT_EQ(g.ColorTable()[4], clLime);
  EXPECT_EQ(g.ColorTable()[8], clBlue);

  // The rebuild happens under the lock too; only the notification waits.
  const int before = n.count;
  g.BeginUpdate();
  g.SetTwoColors(true);
  EXPECT_EQ(g.ColorTable().size(), 16u);
  EXPECT_EQ(n.count, before);
  g.EndUpdate(true);
  EXPECT_EQ(n.count, before + 1);

  // The palette exists only on request. Once realized it has one entry per table colour, 16 here.
  EXPECT_EQ(g.Palette(), nullptr);
  g.SetPaletteRealize(true);
  ASSERT_NE(g.Palette(), nullptr);
  EXPECT_EQ(g.Palette()->colors.size(), 16u);
}

TEST(QRXProps, GradientAssignSummaryAndColorList) {
  TQRXGradient a, b;
  a.SetStyle(TQRXGradientStyle::gstTopRightDiagonal);
  a.SetColor(clYellow);
  a.SetTwoColors(false);
  a.SetColorList({clRed, clGreen});
  Counter n;
  n.Watch(b);
  b.Assign(&a);
  // Several properties differ between a and b, yet the copy as a whole sends a single
  // notification.
  EXPECT_EQ(n.count, 1);
  EXPECT_EQ(b.Color(), clYellow);
  EXPECT_EQ(b.ColorList(), a.ColorList());
  EXPECT_EQ(b.ColorTable(), a.ColorTable());
  EXPECT_EQ(b.GetSummary(), "top right diag, Col: 16, mult. col mode");
  EXPECT_EQ(TQRXGradient().GetSummary(), "vertical, Col: 16, 2 col mode");

  TQRXBinaryProperties stored;
  stored.Write(a);
  ASSERT_TRUE(stored.Has("ColorList"));
  TQRXGradient c;
  // This target already holds white, which shows that reading adds red and green behind the
  // existing entries instead of replacing them.
  c.SetTwoColors(false);
  c.SetColorList({clWhite});
  stored.Read(c);  // appends, as a form reader does
  EXPECT_EQ(c.ColorList(), (TQRXColorList{clWhite, clRed, clGreen}));
  TQRXBinaryProperties none;
  TQRXGradient plain;
  // A default gradient has no list colours, so nothing is written for them and the form data stays
  // free of an empty entry.
  none.Write(plain);
  EXPECT_FALSE(none.Has("ColorList"));
}

TEST(QRXProps, CaptionsAndLayouts) {
  TQRXFxCaption fx;
  Counter n;
  n.Watch(fx);
  // 360 is accepted and stored as 0. That is the value already held, so neither this call nor the
  // next one notifies; 361 is refused, not wrapped to 1.
  fx.SetAngle(360);
  EXPECT_EQ(fx.Angle(), 0);
  fx.SetAngle(0);
  EXPECT_EQ(n.count, 0);
  EXPECT_THROW(fx.SetAngle(361), EQRXRangeError);
  fx.SetPos(12, 34);
  EXPECT_EQ(n.count, 0);
  EXPECT_EQ(fx.PosX(), 12);
  EXPECT_EQ(fx.PosY(), 34);
  // SetPos is silent, but it must not leave an update lock behind, or later changes would go
  // unreported.
  EXPECT_FALSE(fx.Updating());

  EXPECT_EQ(fx.GetSummary(), "{Disabled}");
  fx.SetAngle(45);
  // The style part is empty, hence the blank after the brace. The degree sign is spelled as its
  // two UTF-8 bytes, and the escape ends safely because the closing brace is no hex digit.
  EXPECT_EQ(fx.GetSummary(), "{ rot: 45\xC2\xB0}");
  fx.SetStyle(TQRXThreeDStyle::tdSunkenShadow);
  EXPECT_EQ(fx.GetSummary(), "{sunken shadow, rot: 45\xC2\xB0}");
  TQRX3DCaption plain;
  plain.SetStyle(TQRXThreeDStyle::tdPColorRaised);
  // A style can be set and still add no text: the result is neither a style name nor "{Disabled}".
  EXPECT_EQ(plain.GetSummary(), "{}");

  // Assigning a caption leaves the target's orientation as it was.
  TQRX3DCaption target;
  target.SetOrientation(TQRXThreeDOrientation::toBottomRight);
  fx.SetOrientation(TQRXThreeDOrientation::toTopRight);
  fx.SetLightDepth(4);
  target.Assign(&fx);
  EXPECT_EQ(target.Orientation(), TQRXThreeDOrientation::toBottomRight);
  EXPECT_EQ(target.LightDepth(), 4);
  EXPECT_EQ(target.Style(), TQRXThreeDStyle::tdSunkenShadow);
  TQRXFxCaption fx2;
  // Between two objects of the same class the angle and position are copied as well; the plain
  // caption above took over just the style and light depth checked there.
  fx2.Assign(&fx);
  EXPECT_EQ(fx2.Angle(), 45);
  EXPECT_EQ(fx2.PosX(), 12);

  TQRXButtonLayout layout, copy;
  EXPECT_EQ(layout.Alignment(), TQRXAlignment::agCenter);
  EXPECT_EQ(TQRXGlyphTextLayout().Alignment(), TQRXAlignment::agTopLeft);
  layout.SetArrow(true);
  layout.SetArrowSize(7);
  layout.SetSpacing(9);
  // The refused 11 leaves the size at 7, which the copy below confirms.
  EXPECT_THROW(layout.SetArrowSize(11), EQRXRangeError);
  Counter m;
  m.Watch(copy);
  copy.Assign(&layout);
  EXPECT_EQ(m.count, 1);
  EXPECT_TRUE(copy.Arrow());
  EXPECT_EQ(copy.ArrowSize(), 7);
  EXPECT_EQ(copy.Spacing(), 9);
}

TEST(QRXFill, DefaultsNotificationsAndTransparency) {
  TQRXFillObject fill;
  TQRXShapeFill shapeFill;
  EXPECT_EQ(fill.Style(), TQRXFillStyle::sfNone);
  EXPECT_EQ(shapeFill.Style(), TQRXFillStyle::sfBrush);
  EXPECT_TRUE(fill.IsTransparent());
  TBitmap canvas = Filled24(10, 10, clWhite);
  canvas.SetPixelFormat(pf32bit);
  EXPECT_FALSE(fill.DoFill(canvas.Canvas(), Rect(0, 0, 10, 10), clRed));

  Counter n;
  n.Watch(fill);
  // Alignment and offsets show only for an untiled bitmap.
  fill.SetStyle(TQRXFillStyle::sfGradient);
  // The style change itself may notify, so the count starts afresh to measure just the two setters
  // that follow. They store their values without a notification, as the OffsetX check shows.
  n.count = 0;
  fill.SetAlignment(TQRXAlignment::agCenter);
  fill.SetOffsetX(5);
  EXPECT_EQ(n.count, 0);
  EXPECT_EQ(fill.OffsetX(), 5);
  fill.SetStyle(TQRXFillStyle::sfBitmap);
  fill.SetTileMode(TQRXTileMode::tmNone);
  n.count = 0;
  fill.SetOffsetX(6);
  EXPECT_EQ(n.count, 1);
  // Nested changes reach the owner: the gradient's colour, the brush, the
  // bitmap (also before the style selects it).
  n.count = 0;
  // The current style is sfBitmap, so the gradient and the brush report their changes although
  // neither is the fill in use.
  fill.Gradient().SetEndColor(clRed);
  fill.Brush().SetColor(clGreen);
  fill.Bitmap().Assign(Filled24(4, 4, clRed));
  EXPECT_EQ(n.count, 3);

  struct Case {
    TQRXFillStyle style;
    TQRXTileMode tile;
    bool inner;
    bool transparent;
  };
  // Transparent means that part of the rectangle may stay unpainted. A centred bitmap leaves a
  // margin, unless foFillInner has that filled too; a stretched one covers everything.
  const Case cases[] = {
      {TQRXFillStyle::sfBitmap, TQRXTileMode::tmStretch, false, false},
      {TQRXFillStyle::sfBitmap, TQRXTileMode::tmCenter, false, true},
      {TQRXFillStyle::sfBitmap, TQRXTileMode::tmCenter, true, false},
      {TQRXFillStyle::sfGradient, TQRXTileMode::tmNone, false, false},
      {TQRXFillStyle::sfBrushBitmap, TQRXTileMode::tmNone, false, false},
      {TQRXFillStyle::sfBrush, TQRXTileMode::tmNone, false, false},
  };
  // One fill object serves all cases, so each pass sets style, tile mode and options anew; a
  // setting left out would carry over from the case before.
  for (const Case& c : cases) {
    fill.SetStyle(c.style);
    fill.SetTileMode(c.tile);
    fill.SetOptions(c.inner ? TQRXFillOptions{TQRXFillOption::foFillInner} : TQRXFillOptions{});
    EXPECT_EQ(fill.IsTransparent(), c.transparent) << int(c.style) << "/" << int(c.tile);
  }
  // The last case left the style at sfBrush. A cross hatch has gaps between its lines, so the same
  // style now counts as transparent.
  fill.Brush().SetStyle(bsCross);
  EXPECT_TRUE(fill.IsTransparent());
  EXPECT_EQ(fill.GetSummary(), "{Brush}");
}

TEST(QRXFill, PaintsEachStyle) {
  TBitmap picture = Filled24(4, 4, clRed);
  picture.SetPixelFormat(pf32bit);
  // Each call paints a 16 x 16 area, pixels 2 to 17, on a fresh white page, so a white pixel
  // afterwards is one the fill did not touch. Blue is the back colour. The clip check makes sure
  // that the fill removes any clipping it sets for itself.
  auto paint = [&](TQRXFillObject& fill) {
    TBitmap target;
    target.SetSize(20, 20);
    target.Canvas().Brush().SetColor(clWhite);
    target.Canvas().FillRect(Rect(0, 0, 20, 20));
    const bool painted = fill.FillRect(target.Canvas(), Rect(2, 2, 18, 18), 0, clBlue);
    EXPECT_FALSE(target.Canvas().HasClipRegion());
    return std::pair{painted, target.ToQImage()};
  };
  // Pixels are masked with white's value before comparing, which drops the alpha byte of a QRgb.
  const QRgb white = 0xFFFFFF, red = 0xFF0000, blue = 0x0000FF, green = 0x00FF00;

  TQRXFillObject brush;
  brush.SetStyle(TQRXFillStyle::sfBrush);
  brush.Brush().SetColor(clLime);
  auto [p1, i1] = paint(brush);
  EXPECT_TRUE(p1);
  EXPECT_EQ(i1.pixel(2, 2) & white, green);
  EXPECT_EQ(i1.pixel(17, 17) & white, green);
  EXPECT_EQ(i1.pixel(18, 18) & white, white);

  // Untiled, aligned bottom-right and moved by the offsets; the rest filled
  // with the back colour.
  TQRXFillObject placed;
  placed.SetStyle(TQRXFillStyle::sfBitmap);
  placed.SetTileMode(TQRXTileMode::tmNone);
  placed.SetBitmap(picture);
  placed.SetAlignment(TQRXAlignment::agBottomRight);
  // Aligned bottom-right, the 4 x 4 picture would cover columns and rows 14 to 17. The offset of
  // -1 moves it to columns 13 to 16, so (13, 14) is red and (17, 17) shows the back colour.
  placed.SetOffsetX(-1);
  auto [p2, i2] = paint(placed);
  EXPECT_TRUE(p2);
  EXPECT_EQ(i2.pixel(13, 14) & white, red);
  EXPECT_EQ(i2.pixel(16, 17) & white, red);
  EXPECT_EQ(i2.pixel(17, 17) & white, blue);
  EXPECT_EQ(i2.pixel(2, 2) & white, blue);

  // An empty bitmap paints the back colour only and answers False.
  TQRXFillObject empty;
  empty.SetStyle(TQRXFillStyle::sfBitmap);
  auto [p3, i3] = paint(empty);
  EXPECT_FALSE(p3);
  EXPECT_EQ(i3.pixel(10, 10) & white, blue);

  // Tiles stop at the rectangle.
  TQRXFillObject tiled;
  tiled.SetStyle(TQRXFillStyle::sfBitmap);
  tiled.SetBitmap(picture);
  auto [p4, i4] = paint(tiled);
  // Sixteen pixels hold exactly four tiles of 4, so column 18 is where a fifth would begin.
  EXPECT_EQ(i4.pixel(17, 17) & white, red);
  EXPECT_EQ(i4.pixel(18, 10) & white, white);

  TQRXFillObject gradient;
  gradient.SetStyle(TQRXFillStyle::sfGradient);
  gradient.Gradient().SetColor(clRed);
  gradient.Gradient().SetEndColor(clBlue);
  auto [p5, i5] = paint(gradient);
  // A gradient runs vertically by default. Its first row has the pure start colour and its last
  // row, 17, the pure end colour.
  EXPECT_EQ(i5.pixel(9, 2) & white, red);
  EXPECT_EQ(i5.pixel(9, 17) & white, blue);
  EXPECT_EQ(i5.pixel(9, 18) & white, white);
}

TEST(QRXPixels, Operations) {
  struct Grey {
    TColor color;
    int grey;
  };
  // The values agree with weights of 30, 59 and 11 percent, rounded down: 76.5 gives 76, 150.45
  // gives 150 and 28.05 gives 28.
  for (const Grey& g : {Grey{clRed, 76}, Grey{clLime, 150}, Grey{clBlue, 28}}) {
    TBitmap b = Filled24(3, 2, g.color);
    // Source and target are the same bitmap here and in the calls below, so the operations must
    // work in place.
    GrayScaleBitmap(b, Rect(0, 0, 3, 2), b, Point(0, 0));
    EXPECT_EQ(Bgr(b, 2, 1), (std::array<int, 3>{g.grey, g.grey, g.grey}));
  }
  TBitmap b = Filled24(3, 1, RGB(10, 100, 200));
  ChangeBrightness(b, Rect(0, 0, 3, 1), b, Point(0, 0), 0);
  EXPECT_EQ(Bgr(b, 0, 0), (std::array<int, 3>{200, 100, 10}));
  ChangeBrightness(b, Rect(0, 0, 3, 1), b, Point(0, 0), 255);
  EXPECT_EQ(Bgr(b, 1, 0), (std::array<int, 3>{255, 255, 255}));
  ChangeBrightness(b, Rect(0, 0, 3, 1), b, Point(0, 0), -255);
  EXPECT_EQ(Bgr(b, 2, 0), (std::array<int, 3>{0, 0, 0}));
  InvertBitmap(b, Rect(0, 0, 3, 1), b, Point(0, 0));
  EXPECT_EQ(Bgr(b, 2, 0), (std::array<int, 3>{255, 255, 255}));

  // Flips over rows wider than any fixed buffer would hold (12000 pixels,
  // 36000 bytes), and a rectangle that leaves the bitmap is cut, not read
  // past its edge.
  TBitmap wide = Filled24(12000, 3, clWhite);
  // Two marks at opposite corners: the blue byte of the first pixel in row 0, and the red byte of
  // the last pixel in row 2.
  wide.ScanLine(0)[0] = 7;
  wide.ScanLine(2)[3 * 11999 + 2] = 9;
  FlipBitmapTopBottom(wide, Rect(0, 0, 12000, 3), wide, Point(0, 0));
  EXPECT_EQ(wide.ScanLine(2)[0], 7);
  EXPECT_EQ(wide.ScanLine(0)[3 * 11999 + 2], 9);
  // Whole pixels are mirrored, not bytes: 7 remains a blue byte, now in pixel 11999, and 9 remains
  // a red byte, now in pixel 0.
  FlipBitmapLeftRight(wide, Rect(0, 0, 12000, 3), wide, Point(0, 0));
  EXPECT_EQ(wide.ScanLine(2)[3 * 11999], 7);
  EXPECT_EQ(wide.ScanLine(0)[2], 9);
  FlipBitmapTopBottom(wide, Rect(-50, -50, 20000, 20000), wide, Point(0, 0));
  // From column 11990 only ten pixels fit, and from row 2 only one row. Target pixel 11999
  // therefore comes from source pixel 9 of row 0, and row 1 stays white.
  InvertBitmap(wide, Rect(0, 0, 100, 3), wide, Point(11990, 2));
  EXPECT_EQ(wide.ScanLine(2)[3 * 11999], 0);  // white of row 0, inverted
  EXPECT_EQ(wide.ScanLine(1)[3 * 11999], 255);

  TBitmap s1 = Filled24(4, 4, RGB(0, 100, 255)), s2 = Filled24(4, 4, clWhite), t = Filled24(4, 4, clBlack);
  AlphaBlendBitmaps(s1, s2, Rect(0, 0, 4, 4), Point(0, 0), t, 0.6f, Point(0, 0));
  // 0.6 of the colour plus 0.4 of white.
  EXPECT_EQ(Bgr(t, 3, 3), (std::array<int, 3>{255, 162, 102}));
  TBitmap eight;
  eight.SetSize(4, 4);
  eight.SetPixelFormat(pf8bit);
  // A plain EXPECT_THROW would not look at the text, which has to say which of the three bitmaps
  // has the wrong format.
  try {
    AlphaBlendBitmaps(s1, s2, Rect(0, 0, 4, 4), Point(0, 0), eight, 0.5f, Point(0, 0));
    FAIL();
  } catch (const EQRXWrongPixelFormat& e) {
    EXPECT_STREQ(e.what(), "Wrong PixelFormat in Target bitmap!");
  }
}

TEST(QRXEffects, AlphaAndBufferedEffects) {
  TQRXAlphaObject alpha;
  EXPECT_EQ(alpha.GetSummary(), "{Disabled}");
  TBitmap picture = Filled24(6, 5, RGB(0, 50, 250));
  alpha.Apply(picture);  // sfNone: nothing
  EXPECT_EQ(Bgr(picture, 0, 0), (std::array<int, 3>{250, 50, 0}));
  alpha.FillObject().SetStyle(TQRXFillStyle::sfBrush);
  alpha.FillObject().Brush().SetColor(clWhite);
  EXPECT_EQ(alpha.GetSummary(), "{Enabled (brush), strength: 0.600}");
  alpha.Apply(picture);
  // The strength weighs the picture, not the fill: 0.6 * 250 + 0.4 * 255 = 252, 0.6 * 50 + 102 =
  // 132, and 0 + 102 = 102.
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 6; ++x) ASSERT_EQ(Bgr(picture, x, y), (std::array<int, 3>{252, 132, 102}));

  TQRXBitmapEffectObject fx;
  Counter n;
  n.Watch(fx);
  EXPECT_EQ(fx.GetSummary(), "{Disabled}");
  fx.SetInvert(true);
  fx.SetBuffered(true);
  fx.SetFlipHorizontal(true);
  // Buffering is switched on as well but does not appear in the summary.
  EXPECT_EQ(fx.GetSummary(), "{FH,INV}");
  TBitmap a = Filled24(2, 2, clBlack);
  fx.Apply(a);
  EXPECT_EQ(Bgr(a, 0, 0), (std::array<int, 3>{255, 255, 255}));
  EXPECT_TRUE(fx.BufferValid());
  // A second call with no change draws the buffer: the new picture is not
  // processed.
  TBitmap b = Filled24(2, 2, clRed);
  fx.Apply(b);
  EXPECT_EQ(Bgr(b, 0, 0), (std::array<int, 3>{255, 255, 255}));
  // Any change, also deep inside the blend, processes anew.
  fx.AlphaBlend().FillObject().Brush().SetColor(clGray);
  EXPECT_FALSE(fx.BufferValid());
  TBitmap c = Filled24(2, 2, clRed);
  fx.Apply(c);
  // Red is {0, 0, 255} in memory order and inverts to {255, 255, 0}. The blend's fill is still
  // sfNone, so its new grey brush discards the buffer without colouring the result.
  EXPECT_EQ(Bgr(c, 0, 0), (std::array<int, 3>{255, 255, 0}));
  EXPECT_GE(n.count, 4);
  EXPECT_THROW(fx.SetBrightness(256), EQRXRangeError);
}

// The blend's image-list reference: a library-wide list is kept in the
// form file as "Internal", a copy hears the list as the original does, and
// a list that goes before the object is never read again.
TEST(QRXEffects, AlphaImageListReference) {
  TQRXAlphaObject alpha;
  Counter n;
  n.Watch(alpha);
  TQRXBitmapList& global = GlobalContainer().BitmapList();
  alpha.SetImageList(&global);
  EXPECT_EQ(n.count, 1);
  TQRXBinaryProperties props;
  props.Write(alpha);
  ASSERT_TRUE(props.Has("Internal"));
  TQRXAlphaObject read;
  // Reading turns the "Internal" entry back into a reference to the global list itself, not to a
  // copy of it.
  props.Read(read);
  EXPECT_EQ(read.ImageList(), &global);
  alpha.SetImageList(nullptr);

  auto list = CreateUnique<TQRXBitmapList>();
  list->Items(list->Add())->SetBitmap(Filled24(3, 2, clRed));
  alpha.SetImageList(list.get());
  TQRXBinaryProperties none;
  none.Write(alpha);
  EXPECT_FALSE(none.Has("Internal"));  // an ordinary component reference
  EXPECT_EQ(alpha.FillObject().ListBitmap().Width(), 3);

  TQRXAlphaObject copy;
  copy.Assign(&alpha);
  EXPECT_EQ(copy.ImageList(), list.get());
  // Nobody calls UpdateListBitmap here: a change to the list's item must reach the original and
  // the copy by itself, so both widths go from 3 to 5.
  list->Items(0)->SetBitmap(Filled24(5, 2, clRed));
  EXPECT_EQ(alpha.FillObject().ListBitmap().Width(), 5);
  EXPECT_EQ(copy.FillObject().ListBitmap().Width(), 5);

  // The list's end reaches both through their links: neither hands out
  // the freed list.
  list.reset();
  EXPECT_EQ(alpha.ImageList(), nullptr);
  EXPECT_EQ(copy.ImageList(), nullptr);
  // With the list gone, an explicit update must cope with the null reference and leave an empty
  // bitmap, not the old picture.
  copy.UpdateListBitmap();
  EXPECT_TRUE(copy.FillObject().ListBitmap().Empty());
}

TEST(QRXShapeProps, DefaultsSummariesAndChain) {
  TQRXShape shape;
  EXPECT_EQ(shape.Shape(), TQRXShapeType::stRectangle);
  EXPECT_EQ(shape.RoundPercent(), 33);
  EXPECT_EQ(shape.Bevel().Width(), 2);
  EXPECT_EQ(shape.Shadow().Depth(), 6);
  Counter n;
  n.Watch(shape);
  shape.Shadow().SetDepth(3);
  shape.Bevel().SetColor(33023);
  shape.Brush().SetColor(clBtnFace);
  // Shadow, bevel and brush are nested objects, and a change to each reaches the shape's own
  // handler once.
  EXPECT_EQ(n.count, 3);
  EXPECT_EQ(shape.Shadow().GetSummary(), "{solid, 3}");
  EXPECT_EQ(shape.Bevel().GetSummary(), "{Normal}");
  EXPECT_THROW(shape.Shadow().SetDepth(41), EQRXRangeError);
  EXPECT_THROW(shape.Bevel().SetWidth(51), EQRXRangeError);
  EXPECT_THROW(shape.SetRoundPercent(101), EQRXRangeError);
  TQRXShadow none;
  none.SetStyle(TQRXShadowStyle::hssNone);
  EXPECT_EQ(none.GetSummary(), "{Disabled}");
  // The setter copies the values, depth included: the 3 set earlier gives way to the default 6 of
  // the assigned shadow, even though its style draws none.
  shape.SetShadow(none);
  EXPECT_EQ(shape.Shadow().Style(), TQRXShadowStyle::hssNone);
  EXPECT_EQ(shape.Shadow().Depth(), 6);
}
