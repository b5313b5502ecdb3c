// Text routines, the bevel and caption objects, and the start page's
// controls: fill panel, simple label and image, painted on real widgets.

#include <gtest/gtest.h>

#include "effects/QRXClass.h"
#include "effects/QRXCtrls.h"
#include "effects/QRXPanels.h"
#include "effects/QRXText.h"
#include "platform/gui/DrawText.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Shell.h"
#include "platform/gui/testmain/Pixels.h"

namespace {

// Grabbing paints the control together with the children on it, so a test sees the same stacking a
// user would. The conversion gives the pixel checks one format, whatever format the grab produced.
QImage Render(TControl& control) { return control.grab().toImage().convertToFormat(QImage::Format_RGB32); }

// The white ground and fixed font matter to the comparisons: a second Canvas of the same size is
// the expected picture for "nothing was drawn". The negative height asks for 20-pixel characters
// rather than a 20-pixel line.
TBitmap Canvas(int w, int h) {
  TBitmap b;
  b.SetSize(w, h);
  b.Canvas().Brush().SetColor(clWhite);
  b.Canvas().FillRect(Rect(0, 0, w, h));
  b.Canvas().Font().SetName("Arial");
  b.Canvas().Font().SetHeight(-20);
  return b;
}

}  // namespace

TEST(QRXText, SunkenShadowIsThreeCopiesAtTheirOffsets) {
  TQRX3DCaption caption;
  caption.SetStyle(TQRXThreeDStyle::tdSunkenShadow);
  caption.SetShadowColor(clRed);
  caption.SetLightColor(clLime);
  TBitmap got = Canvas(80, 40);
  got.Canvas().Font().SetColor(clBlue);
  Draw3DText(got.Canvas(), "Hi", &caption, Rect(4, 4, 80, 40), DT_SINGLELINE, kQRXTextEnabled);

  // The same three copies drawn one by one with plain text output: shadow
  // at (0, 0), light at (2, 2), face at (1, 1).
  TBitmap want = Canvas(80, 40);
  // With a clear brush the text output leaves the pixels between the strokes alone. A solid one
  // would let each later copy wipe out parts of those below it.
  want.Canvas().Brush().SetStyle(bsClear);
  const struct {
    int d;
    TColor color;
  } copies[] = {{0, clRed}, {2, clLime}, {1, clBlue}};
  // The order counts because the copies overlap: the face comes last and must lie on top of the
  // shadow and the light.
  for (const auto& c : copies) {
    want.Canvas().Font().SetColor(c.color);
    // The right edge starts from 78 = 80 - 2, the width left after the largest offset, and then
    // moves with the copy. For the light, d = 2, this gives (6, 6, 80, 42).
    TRect r = Rect(4 + c.d, 4 + c.d, 78 + c.d, 40 + c.d);
    DrawText(want.Canvas(), "Hi", r, DT_SINGLELINE);
  }
  EXPECT_EQ(got.ToQImage(), want.ToQImage());
  EXPECT_EQ(got.Canvas().Font().Color(), clBlue);  // left as it was
}

TEST(QRXText, DisabledAndPlainText) {
  TQRX3DCaption caption;
  caption.SetStyle(TQRXThreeDStyle::tdRaised);
  TBitmap b = Canvas(60, 30);
  b.Canvas().Font().SetColor(clBlue);
  // The last argument lacks kQRXTextEnabled, which is what selects the disabled look.
  Draw3DText(b.Canvas(), "X", &caption, Rect(0, 0, 60, 30), DT_SINGLELINE, 0);
  // Disabled: the face is grey text, nothing in the font colour.
  const QImage img = b.ToQImage();
  int blue = 0, grey = 0;
  const uint32_t g = ColorToRGB(clGrayText);
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 60; ++x) {
      // At gives red in the high byte, so blue is 0x0000FF here, the reverse of the TColor order.
      blue += At(img, x, y) == 0x0000FF;
      // The remainder drops the alpha byte that qRgb sets, as the values from At carry none. It
      // binds tighter than the comparison, so no brackets are needed.
      grey += At(img, x, y) == qRgb(GetRValue(g), GetGValue(g), GetBValue(g)) % 0x1000000;
    }
  EXPECT_EQ(blue, 0);
  EXPECT_GT(grey, 0);
  // Nothing for empty text or an empty rectangle.
  TBitmap e = Canvas(20, 20);
  // The caption is still the raised one, so neither call may leave even a light or shadow copy
  // behind. The second rectangle has a height of 20 but no width.
  Draw3DText(e.Canvas(), "", &caption, Rect(0, 0, 20, 20), 0, kQRXTextEnabled);
  Draw3DText(e.Canvas(), "A", &caption, Rect(0, 0, 0, 20), 0, kQRXTextEnabled);
  EXPECT_EQ(e.ToQImage(), Canvas(20, 20).ToQImage());
}

TEST(QRXText, Measuring) {
  TFont font;
  font.SetName("Arial");
  font.SetHeight(-20);
  // Nothing is drawn on this single pixel; it gives the canvas a device to measure the font on,
  // independent of the routine under test.
  QImage probe(1, 1, QImage::Format_RGB32);
  TCanvas c(&probe);
  c.SetFont(font);
  TRect blank = Rect(0, 0, 0, 0);
  // Empty text takes the room of one blank here, plus a margin of 2 pixels in each direction.
  MeasureTextTemp("", nullptr, blank, font, false, true, 0, DT_SINGLELINE);
  EXPECT_EQ(blank.Width(), c.TextWidth(" ") + 2);
  EXPECT_EQ(blank.Height(), c.TextHeight(" ") + 2);

  TQRX3DCaption deep;
  deep.SetStyle(TQRXThreeDStyle::tdRaisedShadow);
  deep.SetLightDepth(2);
  deep.SetShadowDepth(3);
  // The rectangle goes in without a size. Its left edge must survive the call, and the measured
  // width is laid out from there.
  TRect r = Rect(10, 10, 10, 10);
  MeasureTextTemp("Title", &deep, r, font, false, false, 0, DT_SINGLELINE);
  EXPECT_EQ(r.Left, 10);
  // The 5 is the light depth of 2 plus the shadow depth of 3, since the copies stick out on both
  // sides of the face. The 2 is the same margin as for the blank.
  EXPECT_EQ(r.Width(), c.TextWidth("Title") + 5 + 2);

  // Rotated by 90 degrees, width and height trade places.
  TQRXFxCaption turned;
  turned.SetAngle(90);
  TRect t;
  MeasureTextTemp("Wide text", &turned, t, font, false, false, 0, DT_SINGLELINE);
  // The height now follows the text's width. The tolerance of 2 pixels leaves room for rounding in
  // the turned extents.
  EXPECT_NEAR(t.Height(), c.TextWidth("Wide text") + 2, 2);
  EXPECT_NEAR(t.Width(), c.TextHeight("Wide text") + 2, 2);

  const TRect placed = CalcAlignedTextRect(TQRXAlignment::agBottomRight, "A", nullptr, Rect(0, 0, 200, 100),
                                           font, false, false, DT_SINGLELINE);
  // Right and bottom edges are exclusive, so equal edges mean the text sits flush in the corner.
  EXPECT_EQ(placed.Right, 200);
  EXPECT_EQ(placed.Bottom, 100);
  // One part of two is half of each channel: 255 gives 127.5, rounded up to 128, while 100 and 10
  // give 50 and 5.
  EXPECT_EQ(BlendColor(RGB(0, 0, 0), RGB(255, 100, 10), 1, 2), RGB(128, 50, 5));
}

TEST(QRXText, GlyphBesideCaption) {
  TBitmap glyph = Canvas(16, 16);
  glyph.Canvas().Brush().SetColor(clRed);
  glyph.Canvas().FillRect(Rect(0, 0, 16, 16));
  // The source holds the bitmap's address, so the glyph must stay alive until the last drawing
  // call that uses it.
  TQRXGlyphSource source{&glyph, Rect(0, 0, 16, 16)};
  TQRXButtonLayout layout;  // centred, text right of the glyph
  layout.SetSpacing(4);
  TBitmap b = Canvas(200, 60);
  const TQRXGlyphTextRects r =
      DrawGlyphText(b.Canvas(), "OK", Rect(0, 0, 200, 60), layout, nullptr, &source, kQRXTextEnabled, 0);
  EXPECT_EQ(r.glyph.Width(), 16);
  // One pixel is added to the spacing of 4, so the text starts 5 pixels after the glyph's
  // exclusive right edge. The centre check below takes 1 off the text's right edge for the same
  // reason: it wants the last pixel inside.
  EXPECT_EQ(r.text.Left, r.glyph.Right + 4 + 1);
  // The block is centred.
  EXPECT_NEAR((r.glyph.Left + r.text.Right - 1) / 2.0, 100, 1.5);
  EXPECT_EQ(At(b.ToQImage(), r.glyph.Left + 8, r.glyph.Top + 8), 0xFF0000u);

  layout.SetAlignText2Glyph(TQRXTextArrange::taBottom);
  layout.SetArrow(true);
  // This call is checked by its returned rectangles alone; the canvas still holds the picture from
  // the first call.
  const TQRXGlyphTextRects s = DrawGlyphText(b.Canvas(), "OK", Rect(0, 0, 200, 60), layout, nullptr, &source,
                                             kQRXTextEnabled, kQRXGlyphCalcOnly);
  EXPECT_GE(s.text.Top, s.glyph.Bottom + 4);
  EXPECT_EQ(s.arrow.Width(), 5);  // size 3: 2 x 3 - 1 pixels
  // The bound allows 3 pixels between text and arrow, plus the arrow's own 5.
  EXPECT_LE(s.arrow.Right, s.text.Right + 3 + 5);
}

TEST(QRXText, ButtonFaces) {
  EXPECT_FALSE(IsFlatButtonStyle(TQRXUserButtonStyle::ubsWin95));
  EXPECT_TRUE(IsFlatButtonStyle(TQRXUserButtonStyle::ubsWin98));
  EXPECT_TRUE(IsFlatButtonStyle(TQRXUserButtonStyle::ubsExplorerColored));
  EXPECT_FALSE(IsFlatButtonStyle(TQRXUserButtonStyle::ubsIntegrated));
  // Casting the counter covers the styles from 0 to ubsIntegrated, so a style added after that one
  // would need a new upper bound here.
  for (int style = 0; style <= int(TQRXUserButtonStyle::ubsIntegrated); ++style)
    for (int state : {0, 3, 4}) {
      TBitmap b = Canvas(40, 30);
      TRect r = Rect(0, 0, 40, 30);
      // The rectangle is passed by reference: the whole face goes in and the area left for the
      // contents comes back.
      DrawButtonFace(b.Canvas(), false, r, TQRXUserButtonStyle(style), state, 0, clBtnFace);
      const bool down = state != 0;
      // An up face takes 3 pixels from each side, 40 x 30 becoming (3, 3, 37, 27). A pressed face
      // keeps that 34 x 24 size but moves it one pixel right and down, so the contents seem to
      // sink.
      EXPECT_EQ(r, down ? Rect(4, 4, 38, 28) : Rect(3, 3, 37, 27)) << style << "/" << state;
    }
  // Win31: the up face in the colour, framed.
  TBitmap b = Canvas(40, 30);
  TRect r = Rect(0, 0, 40, 30);
  DrawButtonFace(b.Canvas(), false, r, TQRXUserButtonStyle::ubsWin31, 0, 0, clYellow);
  EXPECT_EQ(At(b.ToQImage(), 20, 15), 0xFFFF00u);
  EXPECT_NE(At(b.ToQImage(), 0, 15), 0xFFFF00u);
}

TEST(QRXBevel, ExtentsAndCoupledStyles) {
  TQRXBevel bevel;
  int notes = 0;
  bevel.OnChange = [&](TQRXObject*) { ++notes; };
  EXPECT_EQ(bevel.Extent(), 0);
  // The shadow style spans both rings: choosing it for one ring sets the other too, and moving one
  // ring away from it resets the other to none. That is why both rings are set again below before
  // the extents are measured.
  bevel.SetStyleInner(TQRXBevelStyle::bvShadow);
  EXPECT_EQ(bevel.StyleOuter(), TQRXBevelStyle::bvShadow);
  bevel.SetStyleOuter(TQRXBevelStyle::bvRaised);
  EXPECT_EQ(bevel.StyleInner(), TQRXBevelStyle::bvNone);

  bevel.SetStyleInner(TQRXBevelStyle::bvLowered);
  bevel.SetStyleOuter(TQRXBevelStyle::bvLowered);
  bevel.SetBorderWidth(2);
  // Two rings of width 1 plus the border width of 2 between them.
  EXPECT_EQ(bevel.Extent(), 4);
  bevel.SetStyleOuter(TQRXBevelStyle::bvFrameRaised);
  // A framed ring takes one pixel more than its width, so the sum is 1 + 2 + 2.
  EXPECT_EQ(bevel.Extent(), 5);

  bevel.SetMode(TQRXBevelMode::bmEdge);
  // With no sides chosen the edge itself takes no room, which leaves the inner border width of 3
  // as the whole extent. The border width of 2 set earlier does not count in this mode.
  bevel.SetBorderSides(TQRXFrameSides{});
  bevel.SetBorderInnerWidth(3);
  EXPECT_EQ(bevel.Extent(), 3);
  TBitmap b = Canvas(20, 20);
  TRect inner;
  bevel.PaintBevel(b.Canvas(), Rect(0, 0, 20, 20), inner, true);  // transparent: nothing drawn
  // The inner rectangle is worked out even when painting is skipped, so a caller can lay out its
  // contents either way.
  EXPECT_EQ(inner, Rect(3, 3, 17, 17));
  EXPECT_EQ(b.ToQImage(), Canvas(20, 20).ToQImage());

  bevel.SetMode(TQRXBevelMode::bmCustom);
  // The counter is cleared because the setters above may already have raised it.
  notes = 0;
  bevel.SetStandardStyle(TQRXBorderStyle::lsRaised);
  // The standard style has no effect on a custom bevel, so it is stored without a notification.
  // The switch to bmStandard below shows that it was kept.
  EXPECT_EQ(notes, 0);
  bevel.SetMode(TQRXBevelMode::bmStandard);
  EXPECT_EQ(bevel.Extent(), 2 + 3);
  bevel.SetMode(TQRXBevelMode::bmWindows);
  EXPECT_EQ(bevel.Extent(), 3 + 2);
  bevel.SetWindowed(true);
  // Once marked as windowed, the same mode drops from 5 pixels to none.
  EXPECT_EQ(bevel.Extent(), 0);
  EXPECT_EQ(bevel.GetSummary(), "{Windows style}");
  // A width of 51 is refused with an exception instead of being cut to a limit.
  EXPECT_THROW(bevel.SetWidthInner(51), EQRXRangeError);

  TQRXBevel copy;
  copy.Assign(&bevel);
  EXPECT_EQ(copy.Mode(), TQRXBevelMode::bmWindows);
  EXPECT_TRUE(copy.Windowed());
}

TEST(QRXFillPanel, TransparencyFollowsTheFill) {
  auto form = CreateUnique<TForm>();
  form->SetBounds(0, 0, 120, 80);
  form->SetColor(clLime);
  // The form passed to Create owns the control, so the raw pointer is not deleted here. SetParent
  // is a separate step that puts the control on the form's surface.
  auto* fill = Create<TQRXFill>(form.get());
  fill->SetParent(form.get());
  fill->SetBounds(10, 10, 100, 60);
  EXPECT_TRUE(fill->IsBlank());
  EXPECT_TRUE(fill->Transparent());
  EXPECT_EQ(At(Render(*form), 50, 40), 0x00FF00u);  // nothing painted

  // Transparency is derived from the fill: changing the style is enough, and Transparent is not
  // set by hand anywhere in this test.
  fill->FillObject().SetStyle(TQRXFillStyle::sfGradient);
  EXPECT_FALSE(fill->Transparent());
  fill->FillObject().Gradient().SetColor(clRed);
  fill->FillObject().Gradient().SetEndColor(clBlue);
  QImage img = Render(*form);
  // The panel covers rows 10 to 69, as 10 + 60 - 1 = 69, so these two checks read its first and
  // last row and find the pure end colours there.
  EXPECT_EQ(At(img, 50, 10), 0xFF0000u);
  EXPECT_EQ(At(img, 50, 69), 0x0000FFu);
  EXPECT_EQ(At(img, 5, 5), 0x00FF00u);

  fill->FillObject().SetStyle(TQRXFillStyle::sfBrush);
  fill->FillObject().Brush().SetColor(clYellow);
  EXPECT_FALSE(fill->Transparent());
  EXPECT_EQ(At(Render(*form), 50, 40), 0xFFFF00u);

  fill->Caption().SetCaption("Hello");
  fill->Bevel().SetStyleOuter(TQRXBevelStyle::bvRaised);
  img = Render(*form);
  EXPECT_NE(At(img, 10, 40), 0xFFFF00u);  // the bevel
  int text = 0;
  // Row 40 crosses the middle of the panel. The bevel alone changes a column at each end, which
  // makes 2, so a higher count needs pixels from the caption.
  for (int x = 10; x < 110; ++x) text += At(img, x, 40) != 0xFFFF00u;
  EXPECT_GT(text, 2);
}

TEST(QRXSimpleLabelTest, AutoSizeTwinkleAndJump) {
  auto form = CreateUnique<TForm>();
  form->SetBounds(0, 0, 300, 100);
  auto* label = Create<TQRXSimpleLabel>(form.get());
  label->SetParent(form.get());
  // The font is edited as a copy and handed back through SetFont, which lets the label measure
  // itself anew.
  TFont font = *label->Font();
  font.SetName("Impact");
  font.SetHeight(-21);
  label->SetFont(font);
  label->Font3D().SetStyle(TQRXThreeDStyle::tdSunken);
  label->SetCaption("Start");
  QImage probe(1, 1, QImage::Format_RGB32);
  TCanvas c(&probe);
  c.SetFont(font);
  // The label sizes itself to its text: 1 pixel for the sunken copies and 2 for the measuring
  // margin. The probe must carry the same font for the sums to match.
  EXPECT_EQ(label->Width(), c.TextWidth("Start") + 1 + 2);
  EXPECT_EQ(label->Height(), c.TextHeight("Start") + 1 + 2);

  label->SetTwinkleVisible(200);
  label->SetTwinkleInVisible(600);
  label->SetTwinkle(true);
  // The timer is looked up again by its number, which shows that switching the twinkle on
  // registered an item with the application's pool.
  TQRXTimerItem* item = QRXApplication().GetTimerItem(label->TwinkleTimer());
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->Interval(), 200);
  const int shownBefore = label->TwinkleShown();
  // Ticking the pool by hand replaces waiting. Four ticks use up the visible interval of 200 and
  // no more than that, so the label has flipped once and the item now runs on the hidden interval
  // of 600.
  for (int i = 0; i < 4; ++i) QRXApplication().TimerPool().Tick();
  EXPECT_NE(int(label->TwinkleShown()), shownBefore);
  EXPECT_EQ(item->Interval(), 600);
  // Stopping happens in the hidden phase on purpose: the label must come back into view and give
  // up its timer item.
  label->SetTwinkle(false);
  EXPECT_TRUE(label->TwinkleShown());
  EXPECT_EQ(QRXApplication().GetTimerItem(label->TwinkleTimer()), nullptr);

  FakeShell shell;
  // The fake takes the shell's place for this scope, so clicks are recorded and open nothing. It
  // is declared first and therefore outlives its registration.
  ScopedService<ShellService> scoped(shell);
  label->SetJumpMode(TQRXJumpModes::jmInternet);
  EXPECT_EQ(label->Cursor(), crHandPoint);
  label->SetCaption("someone@example.org");
  // The caption doubles as the jump target. One with an @ sign gets the mailto: prefix, while the
  // web name below is passed on unchanged.
  label->Click();
  label->SetCaption("www.example.org");
  label->Click();
  ASSERT_EQ(shell.Calls().size(), 2u);
  EXPECT_EQ(shell.Calls()[0].target, "mailto:someone@example.org");
  EXPECT_EQ(shell.Calls()[1].target, "www.example.org");
  // A failed jump switches the label off: the jump mode falls back to none and the control is
  // disabled.
  shell.result = false;
  label->Click();
  EXPECT_EQ(label->JumpMode(), TQRXJumpModes::jmNone);
  EXPECT_FALSE(label->Enabled());
}

TEST(QRXNImageTest, TransparentColourShowsThePanel) {
  auto form = CreateUnique<TForm>();
  form->SetBounds(0, 0, 120, 80);
  auto* fill = Create<TQRXFill>(form.get());
  fill->SetParent(form.get());
  fill->SetBounds(0, 0, 120, 80);
  fill->FillObject().SetStyle(TQRXFillStyle::sfBrush);
  fill->FillObject().Brush().SetColor(clNavy);
  auto* image = Create<TQRXNImage>(form.get());
  image->SetParent(form.get());
  image->SetBounds(10, 10, 40, 20);
  TBitmap bar = Canvas(40, 20);
  bar.Canvas().Brush().SetColor(clRed);
  // Just the left half is painted; the right half keeps the white ground of Canvas and becomes the
  // transparent part.
  bar.Canvas().FillRect(Rect(0, 0, 20, 20));
  image->SetBitmap(bar);
  image->TransparentStyle().SetColor(clWhite);
  image->TransparentStyle().SetMode(TQRXTransparentMode::tpRBTranspColor);
  const QImage img = Render(*form);
  // The image starts at (10, 10), so x = 15 is its column 5 in the red half, and x = 40 below is
  // its column 30 in the white half.
  EXPECT_EQ(At(img, 15, 15), 0xFF0000u);
  EXPECT_EQ(At(img, 40, 15), 0x000080u);  // white of the bar: the panel shows

  auto* empty = Create<TQRXNImage>(form.get());
  empty->SetParent(form.get());
  empty->Bevel().SetStyleOuter(TQRXBevelStyle::bvRaised);
  empty->SetStyle(TQRXBitmapStyle::sbAutosize);
  // The grab is made for its effect on the size; the picture is thrown away.
  Render(*form);
  // Without a bitmap, autosize falls back to 20 pixels, plus one bevel pixel at each end.
  EXPECT_EQ(empty->Width(), 20 + 2);
  EXPECT_EQ(empty->Height(), 20 + 2);
}

// The image's blend takes its fill picture from an image list: at strength
// 0 the control shows the list's item instead of its own bitmap, follows
// the item when the list changes, and lets it go with the list.
TEST(QRXNImageTest, BlendPictureComesFromTheImageList) {
  auto form = CreateUnique<TForm>();
  form->SetBounds(0, 0, 60, 40);
  auto* image = Create<TQRXNImage>(form.get());
  image->SetParent(form.get());
  image->SetBounds(0, 0, 40, 20);
  TBitmap black = Canvas(40, 20);
  black.Canvas().Brush().SetColor(clBlack);
  black.Canvas().FillRect(Rect(0, 0, 40, 20));
  image->SetBitmap(black);
  TQRXAlphaObject& blend = image->BackFX().AlphaBlend();
  blend.SetStrength(0);
  blend.FillObject().SetStyle(TQRXFillStyle::sfBitmapList);

  // Owned elsewhere: only the free notification tells the image of its end.
  auto owned = CreateUnique<TQRXBitmapList>();
  TQRXBitmapList* list = owned.get();
  TBitmap halves = Canvas(40, 20);
  halves.Canvas().Brush().SetColor(clRed);
  halves.Canvas().FillRect(Rect(0, 0, 20, 20));
  halves.Canvas().Brush().SetColor(clBlue);
  halves.Canvas().FillRect(Rect(20, 0, 40, 20));
  // Add returns the new item's index, which goes straight into Items.
  list->Items(list->Add())->SetBitmap(halves);
  blend.SetImageList(list);
  QImage img = Render(*form);
  EXPECT_EQ(At(img, 5, 10), 0xFF0000u);
  EXPECT_EQ(At(img, 35, 10), 0x0000FFu);

  TBitmap green = Canvas(40, 20);
  green.Canvas().Brush().SetColor(clLime);
  green.Canvas().FillRect(Rect(0, 0, 40, 20));
  // Neither the blend nor the image is touched here; the change must reach them through the list.
  list->Items(0)->SetBitmap(green);
  EXPECT_EQ(At(Render(*form), 5, 10), 0x00FF00u);

  // An item the list lacks: the fill has no picture and gives its white.
  blend.SetListIndex(1);
  EXPECT_EQ(At(Render(*form), 5, 10), 0xFFFFFFu);
  // A missing index does not detach the list, so going back to 0 brings the green picture back.
  blend.SetListIndex(0);
  EXPECT_EQ(At(Render(*form), 35, 10), 0x00FF00u);

  // The control's own reference to the same list comes and goes: the blend
  // still hears of the list's end.
  image->SetImageList(list);
  image->SetImageList(nullptr);
  // From here on the raw pointer in list dangles and must not be used.
  owned.reset();
  EXPECT_EQ(blend.ImageList(), nullptr);
  EXPECT_TRUE(blend.FillObject().ListBitmap().Empty());
  img = Render(*form);
  // The result is the same white as for the missing item. The image's own black bitmap stays
  // hidden because the strength is still 0.
  EXPECT_EQ(At(img, 5, 10), 0xFFFFFFu);
  EXPECT_EQ(At(img, 35, 10), 0xFFFFFFu);
}

namespace {

// A windowed library control that can offer a background of its own and
// shows what the protected hooks did.
class Windowed : public TQRXCustomControl {
 public:
  using TQRXCustomControl::TQRXCustomControl;
  // Null stands for "nothing to offer" and must agree with HasBackground below, so both test the
  // same bitmap.
  TBitmap* GetBackgroundBitmap() override { return background.Empty() ? nullptr : &background; }
  bool HasBackground() const override { return !background.Empty(); }
  void DoLeave() override { ++leaves; }
  // The three forwarding methods let a test fire the protected hooks directly, without real focus
  // or mouse events.
  void Enter() { DoEnter(); }
  void Exit() { DoExit(); }
  void MouseOut() { MouseExit(); }

  TBitmap background;
  int leaves = 0;
};

}  // namespace

// The windowed base: transparency where the parent paints underneath, the
// frame that stands for the non-client area, and the client area inside it.
TEST(QRXCustomControlTest, TransparencyAndFrame) {
  auto form = CreateUnique<TForm>();
  form->SetBounds(0, 0, 160, 80);
  form->SetColor(clLime);
  auto* control = Create<Windowed>(form.get());
  control->SetParent(form.get());
  control->SetBounds(10, 10, 100, 40);
  control->SetColor(clRed);
  EXPECT_EQ(At(Render(*form), 50, 30), 0xFF0000u);

  // Transparent without a background to show: the own colour stays, until
  // the parent is asked to paint under the control.
  control->SetTransparent(true);
  EXPECT_EQ(At(Render(*form), 50, 30), 0xFF0000u);
  control->SetTransparencyMode(TQRXTransparencyMode::trParentPaints);
  EXPECT_EQ(At(Render(*form), 50, 30), 0x00FF00u);
  // Switching transparency off wins over the mode, which is still trParentPaints at this point.
  control->SetTransparent(false);
  EXPECT_EQ(At(Render(*form), 50, 30), 0xFF0000u);
  control->SetTransparencyMode(TQRXTransparencyMode::trBackground);

  auto* child = Create<TQRXCustomControl>(form.get());
  child->SetParent(control);
  child->SetBounds(0, 0, 10, 10);
  EXPECT_EQ(control->ClientRect(), Rect(0, 0, 100, 40));
  struct Case {
    bool ctl3d;
    int frame;
  };
  for (const Case& c : {Case{true, 4}, Case{false, 1}}) {
    control->SetCtl3D(c.ctl3d);
    control->SetBorderStyle(bsSingle);
    EXPECT_EQ(control->FrameWidth(), c.frame);
    // The frame is taken off on both sides: 4 pixels leave 92 x 32, 1 pixel leaves 98 x 38. The
    // origin stays at (0, 0) because client coordinates start inside the frame.
    EXPECT_EQ(control->ClientRect(), Rect(0, 0, 100 - 2 * c.frame, 40 - 2 * c.frame));
    EXPECT_EQ(child->x(), c.frame);  // Left 0 is the client area's edge
    // Here the control itself is grabbed, so the coordinates are its own and column 0 is the
    // frame's outer edge.
    const QImage img = Render(*control);
    EXPECT_EQ(At(img, 0, 20), ColorToRGB(clWindowFrame) & 0xFFFFFF) << c.ctl3d;
    EXPECT_EQ(At(img, c.frame, 20), 0xFF0000u) << c.ctl3d;
    // Removing the border must move the child back, and it also gives the next case an unframed
    // start.
    control->SetBorderStyle(bsNone);
    EXPECT_EQ(child->x(), 0);
  }
}

// Focus, the leave handling, the background palette and the lists.
TEST(QRXCustomControlTest, FocusPaletteAndLists) {
  auto form = CreateUnique<TForm>();
  auto* parent = Create<Windowed>(form.get());
  parent->SetParent(form.get());
  auto* control = Create<Windowed>(form.get());
  control->SetParent(parent);

  control->MouseOut();
  EXPECT_EQ(control->leaves, 1);
  control->Enter();
  EXPECT_TRUE(control->HoldsFocus());
  control->MouseOut();  // the focus keeps the control's look
  EXPECT_EQ(control->leaves, 1);
  control->Exit();
  EXPECT_FALSE(control->HoldsFocus());

  // Neither the control nor its parent has a background yet, so there is no palette to find.
  EXPECT_EQ(control->GetBackgroundPalette(), nullptr);
  parent->background.SetSize(4, 4);
  parent->background.SetPixelFormat(pf8bit);
  // The quads are ordered blue, green, red, so the first entry is red and the second blue.
  parent->background.SetPalette({TRGBQuad{0, 0, 255, 0}, TRGBQuad{255, 0, 0, 0}});
  TQRXPaletteHandle palette = control->GetBackgroundPalette();
  ASSERT_NE(palette, nullptr);
  EXPECT_EQ(palette->colors, (std::vector<TColor>{clRed, clBlue}));
  // The control's own bitmap now takes precedence over the parent's. It was given no palette, so
  // the answer is null again.
  control->background.SetSize(2, 2);  // a background of its own
  EXPECT_EQ(control->GetBackgroundPalette(), nullptr);

  auto list = CreateUnique<TQRXBitmapList>();
  auto other = CreateUnique<TQRXBitmapList>();
  // Two different lists are used, one for the control and one for its blend, so each reference has
  // to be cleared by the end of its own list.
  control->SetImageList(list.get());
  control->BackFX().AlphaBlend().SetImageList(other.get());
  list.reset();
  other.reset();
  EXPECT_EQ(control->ImageList(), nullptr);
  EXPECT_EQ(control->BackFX().AlphaBlend().ImageList(), nullptr);
}
