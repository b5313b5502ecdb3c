// DrawText layout measured against the canvas's own text metrics, and the
// classic painters probed pixel by pixel.

#include <gtest/gtest.h>

#include <QFontMetrics>
#include <vector>

#include "platform/gui/Bitmap.h"
#include "platform/gui/DrawText.h"
#include "platform/gui/Painters.h"

namespace {

// A bitmap with its canvas set to black text on a clear brush, so a test can find what was drawn
// by looking for pixels that are not white. That relies on a fresh bitmap being white. Drawings
// add up on the bitmap, so tests that compare results use a Fixture for each.
struct Fixture {
  TBitmap bitmap;
  Fixture(int w = 200, int h = 100) {
    bitmap.SetSize(w, h);
    Canvas().Brush().SetStyle(bsClear);
    Canvas().Font().SetColor(clBlack);
  }
  TCanvas& Canvas() { return bitmap.Canvas(); }
  // The box around every non-white pixel.
  TRect Ink() {
    // The start values lie outside the bitmap, so the first inked pixel replaces them. With no
    // ink, Right and Bottom stay -1, which CalcRectMeasures uses as its sign of an untouched
    // bitmap. Right and Bottom are exclusive: a single pixel at x = 4 gives Left 4 and Right 5.
    TRect r{1 << 20, 1 << 20, -1, -1};
    for (int y = 0; y < bitmap.Height(); ++y)
      for (int x = 0; x < bitmap.Width(); ++x)
        if (Canvas().Pixel(x, y) != clWhite) {
          r.Left = std::min(r.Left, x), r.Top = std::min(r.Top, y);
          r.Right = std::max(r.Right, x + 1), r.Bottom = std::max(r.Bottom, y + 1);
        }
    return r;
  }
};

}  // namespace

TEST(DrawText, CalcRectMeasures) {
  Fixture f;
  TCanvas& c = f.Canvas();
  const int lh = c.TextHeight("X");
  struct Case {
    QString text;
    unsigned flags;
    int width;  // of the given rectangle
    int expectW;
    int expectH;
  };
  // The expected width is that of the widest line after wrapping, not the width offered: "aaa bbb
  // ccc" at the width of "aaa" becomes three lines. Without DT_EDITCONTROL a word too wide for the
  // line widens the rectangle instead; with it, "wide" at width 1 still puts one character on each
  // line, giving four. A line break under DT_SINGLELINE adds neither width nor height.
  const Case cases[] = {
      {"Hello", DT_CALCRECT | DT_SINGLELINE, 0, c.TextWidth("Hello"), lh},
      {"One\r\nThree", DT_CALCRECT, 0, c.TextWidth("Three"), 2 * lh},
      {"One\nTwo\rThree", DT_CALCRECT, 0, c.TextWidth("Three"), 3 * lh},
      {"One\r\nThree", DT_CALCRECT | DT_SINGLELINE, 0, c.TextWidth("OneThree"), lh},
      {"&File", DT_CALCRECT | DT_SINGLELINE, 0, c.TextWidth("File"), lh},
      {"&File", DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX, 0, c.TextWidth("&File"), lh},
      {"a && b", DT_CALCRECT | DT_SINGLELINE, 0, c.TextWidth("a & b"), lh},
      {"aaa bbb ccc", DT_CALCRECT | DT_WORDBREAK, c.TextWidth("aaa bbb"), c.TextWidth("aaa bbb"), 2 * lh},
      {"aaa bbb ccc", DT_CALCRECT | DT_WORDBREAK, c.TextWidth("aaa"), c.TextWidth("aaa"), 3 * lh},
      {"unbreakable", DT_CALCRECT | DT_WORDBREAK, 10, c.TextWidth("unbreakable"), lh},
      // An edit control breaks a word wider than the line where the line ends.
      {"unbreakable", DT_CALCRECT | DT_WORDBREAK | DT_EDITCONTROL, c.TextWidth("unbre"), c.TextWidth("unbre"),
       3 * lh},
      {"to /home/u/long/home/u/long end", DT_CALCRECT | DT_WORDBREAK | DT_EDITCONTROL,
       c.TextWidth("/home/u/long"), c.TextWidth("/home/u/long"), 4 * lh},
      {"wide", DT_CALCRECT | DT_WORDBREAK | DT_EDITCONTROL, 1, c.TextWidth("w"), 4 * lh},
      {"a\tb", DT_CALCRECT | DT_SINGLELINE | DT_EXPANDTABS, 0,
       8 * QFontMetrics(c.Font().ToQFont()).averageCharWidth() + c.TextWidth("b"), lh},
      {"a\tb", DT_CALCRECT | DT_SINGLELINE, 0, c.TextWidth("ab"), lh},
      {"", DT_CALCRECT | DT_SINGLELINE, 0, 0, 0},
  };
  for (const Case& k : cases) {
    // The origin is away from zero and the height is zero, so the check shows that Left and Top
    // are kept while Right and Bottom are set from the text.
    TRect r = Rect(5, 7, 5 + k.width, 7);
    const int h = DrawText(c, k.text, r, k.flags);
    EXPECT_EQ(r, Rect(5, 7, 5 + k.expectW, 7 + k.expectH)) << k.text.toStdString() << " flags " << k.flags;
    EXPECT_EQ(h, k.expectH) << k.text.toStdString();
  }
  // The cases share one bitmap, so a single look after the loop covers them together.
  EXPECT_EQ(f.Ink().Right, -1) << "DT_CALCRECT drew something";
}

TEST(DrawText, AlignmentPlacesTheText) {
  const TRect box = Rect(10, 10, 190, 90);
  struct Case {
    unsigned flags;
    const char* name;
  };
  const Case cases[] = {
      {DT_SINGLELINE, "left top"},
      {DT_SINGLELINE | DT_CENTER | DT_VCENTER, "centre"},
      {DT_SINGLELINE | DT_RIGHT | DT_BOTTOM, "right bottom"},
  };
  for (const Case& k : cases) {
    // A new bitmap for each case, since the cell filled by the one before would widen the ink box.
    Fixture f;
    TCanvas& c = f.Canvas();
    c.Brush().SetColor(clYellow);  // opaque: the cell of the line is filled
    TRect r = box;
    const int ret = DrawText(c, "Wide", r, k.flags);
    const int w = c.TextWidth("Wide"), h = c.TextHeight("Wide");
    int x = box.Left, y = box.Top;
    // In the table DT_CENTER comes with DT_VCENTER and DT_RIGHT with DT_BOTTOM, so one flag
    // decides both axes here. A case with just one of a pair would need this split. Halves round
    // down: a text 31 wide in the box of 180 starts at 10 + 149 / 2 = 84.
    if (k.flags & DT_CENTER) x = box.Left + (box.Width() - w) / 2, y = box.Top + (box.Height() - h) / 2;
    if (k.flags & DT_RIGHT) x = box.Right - w, y = box.Bottom - h;
    EXPECT_EQ(f.Ink(), Bounds(x, y, w, h)) << k.name;
    EXPECT_EQ(ret, (k.flags & (DT_VCENTER | DT_BOTTOM)) ? y - box.Top + h : h) << k.name;
  }
}

TEST(DrawText, ClipsUnlessNoClip) {
  for (bool noClip : {false, true}) {
    Fixture f;
    // Ten pixels are far too narrow for eight capitals, so the text must run past x = 20 unless it
    // is clipped there.
    TRect r = Rect(10, 10, 20, 30);
    DrawText(f.Canvas(), "MMMMMMMM", r, DT_SINGLELINE | (noClip ? DT_NOCLIP : 0));
    if (noClip)
      EXPECT_GT(f.Ink().Right, 20);
    else
      EXPECT_LE(f.Ink().Right, 20);
  }
}

TEST(DrawText, EllipsesShortenWhatDoesNotFit) {
  Fixture f;
  TCanvas& c = f.Canvas();
  // The width is taken from a shortened form, so the full text cannot fit but a cut one with its
  // dots can. Ink beyond "Some long" shows that the text was not merely cut off early.
  const int width = c.TextWidth("Some long...");
  TRect r = Rect(0, 0, width, 20);
  DrawText(c, "Some long text that does not fit", r, DT_SINGLELINE | DT_END_ELLIPSIS);
  const TRect ink = f.Ink();
  EXPECT_LE(ink.Right, width);
  EXPECT_GT(ink.Right, c.TextWidth("Some long"));

  // The path keeps its file name: what is drawn equals drawing the
  // shortened text directly.
  const QString path = "C:\\Program Files\\Burner\\Skins\\Default.mskn";
  // Exactly the width of the expected result: one character more of the folder part would not fit,
  // and one fewer would make the pictures differ.
  const int pw = c.TextWidth("C:\\Prog...\\Default.mskn");
  Fixture a, b;
  TRect ra = Rect(0, 0, pw, 20), rb = Rect(0, 0, pw, 20);
  DrawText(a.Canvas(), path, ra, DT_SINGLELINE | DT_PATH_ELLIPSIS | DT_NOPREFIX);
  DrawText(b.Canvas(), "C:\\Prog...\\Default.mskn", rb, DT_SINGLELINE | DT_NOPREFIX);
  EXPECT_EQ(a.bitmap.ToQImage(), b.bitmap.ToQImage());
}

TEST(DrawText, AcceleratorIsUnderlined) {
  Fixture a, b;
  TRect ra = Rect(0, 0, 100, 20), rb = Rect(0, 0, 100, 20);
  DrawText(a.Canvas(), "&File", ra, DT_SINGLELINE);
  // DT_HIDEPREFIX still takes the "&" out of the text but leaves the underline off, so both
  // pictures hold the same letters in the same places.
  DrawText(b.Canvas(), "&File", rb, DT_SINGLELINE | DT_HIDEPREFIX);
  const QImage ua = a.bitmap.ToQImage(), ub = b.bitmap.ToQImage();
  // Must stop the test here: with equal pictures the loop below would find no differing pixel and
  // pass without checking anything.
  ASSERT_NE(ua, ub);
  // The difference is a horizontal bar under the "F" only.
  const int fw = a.Canvas().TextWidth("F");
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 100; ++x)
      if (ua.pixel(x, y) != ub.pixel(x, y)) {
        EXPECT_LT(x, fw);
        EXPECT_GT(y, a.Canvas().TextHeight("F") / 2);
      }
}

// Where lines end, measured plainly: each line grown a word (or, inside a
// word wider than the line, a character) at a time and measured whole.
// Slow, and therefore only for short texts; the layout must end its lines
// at the same places however it finds them.
std::vector<QString> PlainWrap(TCanvas& c, const QString& para, int width, bool break_words) {
  // Uses the canvas's own font, so that the widths found here can be compared with those DrawText
  // works with.
  const QFontMetrics fm(c.Font().ToQFont());
  // The same stop distance that CalcRectMeasures expects for "a\tb".
  const int tab = 8 * fm.averageCharWidth();
  // Tabs as DrawText expands them: each moves to the next stop.
  auto width_of = [&](const QString& s) {
    int x = 0;
    qsizetype start = 0;
    // Runs one step past the last character, so that the piece after the last tab is measured too.
    // The size test has to come before s[i] is read.
    for (qsizetype i = 0; i <= s.size(); ++i)
      if (i == s.size() || s[i] == u'\t') {
        x += fm.horizontalAdvance(s.mid(start, i - start));
        // Moves on even from a position exactly on a stop. With stops 56 apart, 60 goes to 112,
        // and so does 56.
        if (i < s.size()) x = (x / tab + 1) * tab;
        start = i + 1;
      }
    return x;
  };
  std::vector<QString> lines;
  qsizetype pos = 0;
  while (pos < para.size()) {
    // Here last is the end of the last word taken into the line, and -1 while there is none. The
    // first word is therefore taken without measuring, however wide, and the outer loop always
    // moves on.
    qsizetype end = pos, last = -1;
    while (end < para.size()) {
      qsizetype word_end = end;
      while (word_end < para.size() && para[word_end] != u' ') ++word_end;
      // Measured up to the end of the word, so blanks after it never push it to the next line.
      // Blanks between words do count.
      if (last >= 0 && width_of(para.mid(pos, word_end - pos)) > width) break;
      last = end = word_end;
      while (end < para.size() && para[end] == u' ') ++end;
    }
    // When words may break, a line too wide loses characters from its end but keeps at least one,
    // or pos would stand still. If the cut falls inside a surrogate pair, the whole pair goes to
    // the next line, unless it is all the line holds; then the second half is taken back in.
    qsizetype line_end = last;
    if (break_words) {
      while (line_end - pos > 1 && width_of(para.mid(pos, line_end - pos)) > width) --line_end;
      // A pair of surrogates stays whole.
      if (line_end < last && para[line_end - 1].isHighSurrogate()) line_end += line_end - pos > 1 ? -1 : 1;
    }
    lines.push_back(para.mid(pos, line_end - pos));
    // Blanks at a break belong to neither line. Blanks at the very start of the text are not
    // skipped, so they take up room in the first line.
    pos = line_end;
    while (pos < para.size() && para[pos] == u' ') ++pos;
  }
  return lines;
}

TEST(DrawText, WrapsWhereAPlainLayoutWould) {
  QString words;
  // Word lengths run 1, 8, 2, 9 and so on through 1 to 13, and two blanks follow each fifth word,
  // so that breaks fall in varied places.
  for (int i = 0; i < 60; ++i) words += QString(1 + (i * 7) % 13, QChar(u'a' + i % 26)) + (i % 5 ? " " : "  ");
  QString emoji;
  // Each round adds three UTF-16 units, a letter and a surrogate pair, so a cut counted in units
  // can land inside a pair.
  for (int i = 0; i < 40; ++i) emoji += QString::fromUcs4(U"x\U0001F600");
  struct Case {
    const char* name;
    QString text;
    int width;
    bool break_words;
  };
  const Case cases[] = {
      {"one long word", QString(700, u'W'), 150, true},
      {"one long word, kept whole", QString(300, u'i') + " tail", 150, false},
      {"words", words, 170, true},
      {"words, narrow", words, 40, true},
      {"blanks before the first word", "    " + words, 120, true},
      {"tabs", "a\tbb\tccc " + words.left(120) + "\tz", 130, true},
      {"a long word among words", words.left(80) + QString(400, u'm') + " " + words.right(80), 140, true},
      {"surrogate pairs", emoji, 90, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const unsigned flags = DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX | (k.break_words ? DT_EDITCONTROL : 0);
    // Forty pixels wider than the layout, so that part of what sticks out of a line is seen in the
    // comparison as well.
    Fixture wrapped(k.width + 40, 1200), plain(k.width + 40, 1200);
    TRect measured = Rect(0, 0, k.width, 0);
    const int height = DrawText(wrapped.Canvas(), k.text, measured, flags | DT_CALCRECT);
    // A fresh rectangle, because DT_CALCRECT has changed the measured one.
    TRect r = Rect(0, 0, k.width, 1200);
    DrawText(wrapped.Canvas(), k.text, r, flags | DT_NOCLIP);
    const std::vector<QString> lines = PlainWrap(plain.Canvas(), k.text, k.width, k.break_words);
    const int line_height = plain.Canvas().TextHeight("X");
    EXPECT_EQ(height, int(lines.size()) * line_height);
    for (size_t i = 0; i < lines.size(); ++i) {
      TRect line = Rect(0, int(i) * line_height, k.width, int(i + 1) * line_height);
      // Each line gets its own row, without wrapping. An empty line draws nothing but still takes
      // up its height.
      DrawText(plain.Canvas(), lines[i], line, DT_SINGLELINE | DT_EXPANDTABS | DT_NOPREFIX | DT_NOCLIP);
    }
    // Comparing pictures also catches a break at the wrong place when the number of lines happens
    // to agree.
    EXPECT_EQ(wrapped.bitmap.ToQImage(), plain.bitmap.ToQImage());
  }
}

// The characters a layout measures, per character of its text, must not
// grow with the text: measuring ever longer pieces of one long word or
// line costs the square of its length (seconds for a long name in a
// message box). Counted, not timed, so that a slow machine cannot fail it
// and a fast one cannot hide it.
TEST(DrawText, MeasuresAboutAsManyCharactersAsItLaysOut) {
  const auto long_word = [](int n) { return QString(n, u'n'); };
  const auto words = [](int n) {
    QString text;
    while (text.size() < n) text += "the quick brown fox jumps over a lazy dog ";
    return text.left(n);
  };
  const auto long_path = [](int n) { return "/home/" + QString(n, u'd') + "/Default.mskn"; };
  struct Case {
    const char* name;
    // A plain function pointer, which is why the lambdas capture nothing and are written with a +
    // in the table.
    QString (*text)(int);
    unsigned flags;
  };
  const Case cases[] = {
      {"a long word broken where lines end", +long_word, DT_WORDBREAK | DT_EDITCONTROL},
      {"a long word kept whole", +long_word, DT_WORDBREAK},
      {"words", +words, DT_WORDBREAK},
      {"one line shortened at its end", +words, DT_SINGLELINE | DT_END_ELLIPSIS},
      {"a path shortened before its file name", +long_path, DT_SINGLELINE | DT_PATH_ELLIPSIS},
  };
  Fixture f;
  const auto per_character = [&](const Case& k, int n) {
    const QString text = k.text(n);
    TRect r = Rect(0, 0, 150, 0);
    // The counter is a running total, so the share of one call is the difference around it.
    const qint64 before = DrawTextMeasuredCharacters();
    DrawText(f.Canvas(), text, r, k.flags | DT_CALCRECT | DT_NOPREFIX);
    // Divided by the real length, since a path is 19 characters longer than the n asked for.
    return double(DrawTextMeasuredCharacters() - before) / double(text.size());
  };
  for (const Case& k : cases) {
    // If the short text costs 3 characters measured per character, the long one must stay under 6;
    // a square cost would bring it to about 48.
    const double shorter = per_character(k, 1024), longer = per_character(k, 16384);
    EXPECT_GT(shorter, 0) << k.name << ": nothing was measured";
    // Sixteen times the text: a layout that measures the square of it
    // measures sixteen times as much per character.
    EXPECT_LT(longer, 2 * shorter) << k.name << ": " << shorter << " characters measured per character of "
                                   << "1,024, " << longer << " of 16,384";
  }
}

TEST(Painters, DrawEdgeRings) {
  TBitmap b;
  b.SetSize(10, 10);
  TCanvas& c = b.Canvas();
  TRect r = Rect(0, 0, 10, 10);
  // The raised edge is two rings of one pixel each, so BF_ADJUST takes two pixels off every side,
  // and BF_MIDDLE fills what is left.
  EXPECT_TRUE(DrawEdge(c, r, EDGE_RAISED, BF_RECT | BF_ADJUST | BF_MIDDLE));
  EXPECT_EQ(r, Rect(2, 2, 8, 8));
  struct Probe {
    int x, y;
    TColor color;
  };
  // The corners where a light and a dark side meet, such as 9,0 and 0,9, tell which side is drawn
  // over the other: the dark one wins in both rings.
  const Probe probes[] = {
      {0, 0, cl3DLight},    {5, 0, cl3DLight},    {0, 5, cl3DLight},      {9, 0, cl3DDkShadow},
      {0, 9, cl3DDkShadow}, {9, 9, cl3DDkShadow}, {1, 1, clBtnHighlight}, {8, 1, clBtnShadow},
      {1, 8, clBtnShadow},  {5, 5, clBtnFace},    {8, 5, clBtnShadow},
  };
  for (const Probe& p : probes)
    EXPECT_EQ(ColorToRGB(c.Pixel(p.x, p.y)), ColorToRGB(p.color)) << p.x << "," << p.y;

  TRect s = Rect(0, 0, 10, 10);
  // Drawn over the raised edge from above, so the old dark pixel at 9,9 proves that the sides not
  // asked for were left alone.
  DrawEdge(c, s, BDR_SUNKENOUTER, BF_TOP | BF_LEFT);
  EXPECT_EQ(s, Rect(0, 0, 10, 10));  // no BF_ADJUST
  EXPECT_EQ(ColorToRGB(c.Pixel(4, 0)), ColorToRGB(clBtnShadow));
  EXPECT_EQ(ColorToRGB(c.Pixel(9, 9)), ColorToRGB(cl3DDkShadow));  // bottom and right untouched
}

TEST(Painters, FrameControlsDrawTheirStates) {
  struct Case {
    unsigned type, state;
  };
  const Case cases[] = {
      {DFC_BUTTON, DFCS_BUTTONPUSH},
      {DFC_BUTTON, DFCS_BUTTONPUSH | DFCS_PUSHED},
      {DFC_BUTTON, DFCS_BUTTONCHECK},
      {DFC_BUTTON, DFCS_BUTTONCHECK | DFCS_CHECKED},
      {DFC_BUTTON, DFCS_BUTTONRADIO},
      {DFC_BUTTON, DFCS_BUTTONRADIO | DFCS_CHECKED},
      {DFC_SCROLL, DFCS_SCROLLUP},
      {DFC_SCROLL, DFCS_SCROLLDOWN},
      {DFC_SCROLL, DFCS_SCROLLLEFT},
      {DFC_SCROLL, DFCS_SCROLLRIGHT},
      {DFC_SCROLL, DFCS_SCROLLDOWN | DFCS_INACTIVE},
      {DFC_CAPTION, DFCS_CAPTIONCLOSE},
      {DFC_CAPTION, DFCS_CAPTIONMIN},
      {DFC_CAPTION, DFCS_CAPTIONMAX},
      {DFC_CAPTION, DFCS_CAPTIONRESTORE},
      {DFC_CAPTION, DFCS_CAPTIONHELP},
  };
  std::vector<QImage> seen;
  for (const Case& k : cases) {
    TBitmap b;
    b.SetSize(16, 16);
    TRect r = Rect(0, 0, 16, 16);
    EXPECT_TRUE(DrawFrameControl(b.Canvas(), r, k.type, k.state)) << k.type << " " << k.state;
    const QImage img = b.ToQImage();
    // Each picture is compared with those before it, so the 16 states make 120 pairs. The equal
    // bitmap size matters, since images of different sizes would differ anyway.
    for (const QImage& other : seen)
      EXPECT_NE(img, other) << "two states look the same: " << k.type << " " << k.state;
    seen.push_back(img);
  }
  // A check mark sits inside the box and in the text colour.
  TBitmap b;
  // An odd size gives the box a true middle pixel at 6,6, which the check mark has to cross.
  b.SetSize(13, 13);
  TRect r = Rect(0, 0, 13, 13);
  DrawFrameControl(b.Canvas(), r, DFC_BUTTON, DFCS_BUTTONCHECK | DFCS_CHECKED);
  EXPECT_EQ(b.Canvas().Pixel(6, 6), clBlack);
  EXPECT_EQ(ColorToRGB(b.Canvas().Pixel(0, 0)), ColorToRGB(clBtnShadow));
  TRect bad = Rect(0, 0, 13, 13);
  // A control type that is not known must be reported by the result.
  EXPECT_FALSE(DrawFrameControl(b.Canvas(), bad, 99, 0));
}
