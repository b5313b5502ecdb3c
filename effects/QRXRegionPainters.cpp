// The border painters: a region shape's outline split into its light and
// shadow halves and drawn in the border's style, and the region's drop
// shadow.
#include <algorithm>
#include <memory>
#include <vector>

#include "effects/QRXClass.h"
#include "effects/QRXRegion.h"
#include "platform/gui/Canvas.h"

namespace {

using Style = TQRXRegionBorderStyle;

// The pen colours by the part they play in the drawing, after SchemeOf has swapped the border's
// own colours for its style.
struct Colours {
  TColor light, shadow, single;
};

// Lets Paint treat raised and lowered alike by swapping colours up front. The order of the two
// swaps matters for rbLoweredpsb, which takes both: light becomes ShadowColor, shadow becomes
// SingleColor and single becomes LightColor. rbRaisedpsb takes only the second, so its shadow is
// SingleColor and its inner line ShadowColor.
Colours SchemeOf(const TQRXRegionBorder& border) {
  Colours c{border.LightColor(), border.ShadowColor(), border.SingleColor()};
  const Style s = border.Style();
  if (s == Style::rbLowered || s == Style::rbSingleLowered || s == Style::rbLoweredpsb) std::swap(c.light, c.shadow);
  if (s == Style::rbRaisedpsb || s == Style::rbLoweredpsb) std::swap(c.single, c.shadow);
  return c;
}

void Line(TCanvas& canvas, std::initializer_list<TPoint> points, TColor colour) {
  canvas.Pen().SetColor(colour);
  canvas.Polyline(std::span<const TPoint>(points.begin(), points.size()));
}

void PolyLine(TCanvas& canvas, const std::vector<TPoint>& points, TColor colour) {
  canvas.Pen().SetColor(colour);
  canvas.Polyline(points);
}

// The callers pass from and to in counterclockwise order as seen on screen. The points need not
// lie on the ellipse: they give directions from the centre of the box, so a corner of the box
// serves as well.
void ArcOf(TCanvas& canvas, const TRect& box, TPoint from, TPoint to, TColor colour) {
  canvas.Pen().SetColor(colour);
  canvas.Arc(box.Left, box.Top, box.Right, box.Bottom, from.X, from.Y, to.X, to.Y);
}

// One shape's outline split into its light and its shadow part.
class ShapePainter {
 public:
  virtual ~ShapePainter() = default;
  // Enough for shapes whose two halves together close the outline; the others draw it in one go.
  virtual void Outline(TCanvas& canvas, const TRect& r, TColor colour) {
    Light(canvas, r, colour);
    Shadow(canvas, r, colour);
  }
  virtual void Light(TCanvas& canvas, const TRect& r, TColor colour) = 0;
  virtual void Shadow(TCanvas& canvas, const TRect& r, TColor colour) = 0;
  // The second line of the psb styles.
  virtual void Inner(TCanvas& canvas, const TRect& r, TColor colour) { Shadow(canvas, r, colour); }
  // The border pen is two pixels wide and half of it falls outside the
  // shape, so the second line moves in two pixels to lie beside the first.
  virtual void InsetFor(Style style, TRect& r) const {
    (void)style;
    r.Left += 2, r.Top += 2, r.Right -= 2, r.Bottom -= 2;
  }

  // Takes r by value, so the inset for the second line never reaches the caller. Light goes before
  // Shadow in each two-colour style: where the two meet the shadow wins, and RoundRectPainter
  // depends on it. The first line is drawn on the full rectangle, and only the second on the inset
  // one.
  void Paint(TCanvas& canvas, TRect r, const TQRXRegionBorder& border) {
    const Colours c = SchemeOf(border);
    switch (border.Style()) {
      case Style::rbNone:
        return;
      case Style::rbLowered:
      case Style::rbRaised:
        Light(canvas, r, c.light);
        Shadow(canvas, r, c.shadow);
        return;
      case Style::rbSingle:
        Outline(canvas, r, c.single);
        return;
      case Style::rbSingleRaised:
      case Style::rbSingleLowered:
        Outline(canvas, r, c.single);
        InsetFor(border.Style(), r);
        Light(canvas, r, c.light);
        Shadow(canvas, r, c.shadow);
        return;
      case Style::rbRaisedpsb:
      case Style::rbLoweredpsb:
        Light(canvas, r, c.light);
        Shadow(canvas, r, c.shadow);
        InsetFor(border.Style(), r);
        Inner(canvas, r, c.single);
        return;
    }
  }
};

class RectPainter : public ShapePainter {
 public:
  // Five points, the first repeated at the end, because a polyline does not close itself.
  void Outline(TCanvas& canvas, const TRect& r, TColor colour) override {
    Line(canvas, {{r.Right, r.Top}, {r.Left, r.Top}, {r.Left, r.Bottom}, {r.Right, r.Bottom}, {r.Right, r.Top}},
         colour);
  }
  void Light(TCanvas& canvas, const TRect& r, TColor colour) override {
    Line(canvas, {{r.Right, r.Top}, {r.Left, r.Top}, {r.Left, r.Bottom}}, colour);
  }
  void Shadow(TCanvas& canvas, const TRect& r, TColor colour) override {
    Line(canvas, {{r.Left, r.Bottom}, {r.Right, r.Bottom}, {r.Right, r.Top}}, colour);
  }
};

// rx and ry are the full width and height of the corner ellipses, not radii, which is why Shadow
// halves them to find where a corner ends and a straight side begins.
class RoundRectPainter : public ShapePainter {
 public:
  RoundRectPainter(int rx, int ry) : rx_(rx), ry_(ry) {}
  void Outline(TCanvas& canvas, const TRect& r, TColor colour) override {
    canvas.Pen().SetStyle(psSolid);
    canvas.Pen().SetColor(colour);
    canvas.RoundRect(r.Left, r.Top, r.Right, r.Bottom, rx_, ry_);
  }
  // Draws the whole outline in the light colour and leaves it to Shadow to paint over the bottom
  // and right. Calling it after Shadow would wipe the shadow out.
  void Light(TCanvas& canvas, const TRect& r, TColor colour) override { Outline(canvas, r, colour); }
  void Shadow(TCanvas& canvas, const TRect& r, TColor colour) override {
    // Wider than the 2 pixels PaintBorder sets, so it covers the light outline below it. The width
    // is not put back, so the second line of the psb styles, which comes through here again, is 4
    // wide too.
    canvas.Pen().SetWidth(4);
    const int hx = rx_ / 2, hy = ry_ / 2;
    ArcOf(canvas, Rect(r.Left, r.Bottom - ry_, r.Left + rx_, r.Bottom), {r.Left, r.Bottom - hy}, {r.Left + hx, r.Bottom},
          colour);
    // The straight sides lie one pixel inside the rectangle and run between the ends of the corner
    // arcs, from hx to hx along the bottom and from hy to hy up the right.
    Line(canvas, {{r.Left + hx, r.Bottom - 1}, {r.Right - hx, r.Bottom - 1}}, colour);
    ArcOf(canvas, Rect(r.Right - rx_, r.Bottom - ry_, r.Right, r.Bottom), {r.Right - hx, r.Bottom},
          {r.Right, r.Bottom - hy}, colour);
    Line(canvas, {{r.Right - 1, r.Bottom - hy}, {r.Right - 1, r.Top + hy}}, colour);
    ArcOf(canvas, Rect(r.Right - rx_, r.Top, r.Right, r.Top + ry_), {r.Right, r.Top + hy}, {r.Right - hx, r.Top},
          colour);
  }
  void InsetFor(Style style, TRect& r) const override {
    if (style == Style::rbSingleRaised || style == Style::rbSingleLowered) {
      // Takes 4 pixels off each dimension like the usual inset, but one pixel further to the left
      // and up: 0 .. 100 becomes 1 .. 97 instead of 2 .. 98.
      r.Left += 1, r.Top += 1, r.Right -= 3, r.Bottom -= 3;
      return;
    }
    ShapePainter::InsetFor(style, r);
  }

 private:
  int rx_, ry_;
};

class EllipsePainter : public ShapePainter {
 public:
  explicit EllipsePainter(bool half = false) : half_(half) {}
  // For the half shape the box is doubled upwards so that r holds only the lower half of the
  // ellipse: Top 0 and Bottom 50 give a box from -50 to 50, with its centre on the top side of r.
  TRect Box(const TRect& r) const { return half_ ? Rect(r.Left, 2 * r.Top - r.Bottom, r.Right, r.Bottom) : r; }
  void Outline(TCanvas& canvas, const TRect& r, TColor colour) override {
    const TRect b = Box(r);
    canvas.Pen().SetColor(colour);
    canvas.Ellipse(b.Left, b.Top, b.Right, b.Bottom);
  }
  void Light(TCanvas& canvas, const TRect& r, TColor colour) override {
    // Light and Shadow use the same two corners in opposite order, so the arcs meet without gap or
    // overlap of range: this one runs over the top and left, Shadow along the bottom and right.
    ArcOf(canvas, Box(r), {r.Right, r.Top}, {r.Left, r.Bottom}, colour);
  }
  void Shadow(TCanvas& canvas, const TRect& r, TColor colour) override {
    ArcOf(canvas, Box(r), {r.Left, r.Bottom}, {r.Right, r.Top}, colour);
  }

 private:
  bool half_;
};

// Draws a polygon by runs of indices into the corners its point function returns, one connected
// line per run. The corners are worked out anew from the rectangle on each call, so an inset
// rectangle gives a smaller shape with the same numbering. Reordering the corners in a point
// function means rewriting the runs in PainterFor.
class PolygonPainter : public ShapePainter {
 public:
  using Points = std::vector<TPoint> (*)(const TRect&);
  PolygonPainter(Points points, std::vector<std::vector<int>> light, std::vector<std::vector<int>> shadow,
                 std::vector<std::vector<int>> inner = {}, int insetSingle = 2, int insetPsb = 2)
      : points_(points),
        light_(std::move(light)),
        shadow_(std::move(shadow)),
        inner_(std::move(inner)),
        inset_single_(insetSingle),
        inset_psb_(insetPsb) {}
  void Outline(TCanvas& canvas, const TRect& r, TColor colour) override {
    std::vector<TPoint> p = points_(r);
    p.push_back(p.front());
    PolyLine(canvas, p, colour);
  }
  void Light(TCanvas& canvas, const TRect& r, TColor colour) override { Runs(canvas, r, light_, colour); }
  void Shadow(TCanvas& canvas, const TRect& r, TColor colour) override { Runs(canvas, r, shadow_, colour); }
  void Inner(TCanvas& canvas, const TRect& r, TColor colour) override {
    // An empty inner list means the second line follows the shadow runs.
    Runs(canvas, r, inner_.empty() ? shadow_ : inner_, colour);
  }
  void InsetFor(Style style, TRect& r) const override {
    const int n = (style == Style::rbRaisedpsb || style == Style::rbLoweredpsb) ? inset_psb_ : inset_single_;
    r.Left += n, r.Top += n, r.Right -= n, r.Bottom -= n;
  }

 private:
  void Runs(TCanvas& canvas, const TRect& r, const std::vector<std::vector<int>>& runs, TColor colour) {
    const std::vector<TPoint> p = points_(r);
    for (const auto& run : runs) {
      std::vector<TPoint> line;
      // Indices are not checked; each must be below the number of corners the point function
      // returns.
      for (int i : run) line.push_back(p[std::size_t(i)]);
      PolyLine(canvas, line, colour);
    }
  }
  Points points_;
  std::vector<std::vector<int>> light_, shadow_, inner_;
  int inset_single_, inset_psb_;
};

// Shields: the notch arcs along the top and the body arcs, placed at the
// rectangle's corner.
class ShieldPainter : public ShapePainter {
 public:
  explicit ShieldPainter(bool sharp) : sharp_(sharp) {}
  void Light(TCanvas& canvas, const TRect& r, TColor colour) override {
    const int w = r.Right - r.Left, h = r.Bottom - r.Top, L = r.Left, T = r.Top;
    // The notches' lower halves, from the left corner to the middle and on.
    ArcOf(canvas, Rect(L - w / 2, T - h / 5, L + w / 2, T + h / 5), {L, T + h / 5}, {L + w / 2, T}, colour);
    // This notch's ellipse is centred on the right side, so only its lower left quarter is drawn,
    // from the middle to the right side; its other half would lie beyond the shape.
    ArcOf(canvas, Rect(L + w / 2, T - h / 5, L + w / 2 + w, T + h / 5), {L + w / 2, T}, {L + w, T + h / 5}, colour);
  }
  void Shadow(TCanvas& canvas, const TRect& r, TColor colour) override {
    const int w = r.Right - r.Left, h = r.Bottom - r.Top, L = r.Left, T = r.Top;
    if (!sharp_) {
      // The same ellipse as in RoundShieldRegion, moved to the corner of r. With h = 100 it spans
      // T - 80 to T + 100, and the arc runs from the left side through the bottom to the right.
      ArcOf(canvas, Rect(L, T + h / 5 - h, L + w, T + h), {L, T}, {L + w, T}, colour);
      return;
    }
    // Must match SharpShieldRegion. The two ellipses, centred on the top corners, cross at half
    // the width, where their height is e * sqrt(3) / 2, about 0.99 h: for h = 70, e is 80 and they
    // meet near 69. That is why both arcs end at (w / 2, h).
    const int e = (8 * h) / 7;
    ArcOf(canvas, Rect(L, T - e, L + 2 * w, T + e), {L, T}, {L + w / 2, T + h}, colour);
    ArcOf(canvas, Rect(L - w, T - e, L + w, T + e), {L + w / 2, T + h}, {L + w, T}, colour);
  }

 private:
  bool sharp_;
};

// Shapes with a nose or bubbles get the painter of their body, since PaintRegionBorder has shrunk
// the rectangle to it by then. A shape without a painter gives null and no border.
std::unique_ptr<ShapePainter> PainterFor(TQRXRegionShape shape, int rx, int ry) {
  switch (shape) {
    case TQRXRegionShape::rsRect:
    case TQRXRegionShape::rsNoseRect:
    case TQRXRegionShape::rsThinkBubble:
      return std::make_unique<RectPainter>();
    case TQRXRegionShape::rsRoundRect:
    case TQRXRegionShape::rsRoundNoseRect:
    case TQRXRegionShape::rsRoundThinkBubble:
      return std::make_unique<RoundRectPainter>(rx, ry);
    case TQRXRegionShape::rsElliptic:
    case TQRXRegionShape::rsEllipticThinkBubble:
      return std::make_unique<EllipsePainter>();
    case TQRXRegionShape::rsHalfRound:
      return std::make_unique<EllipsePainter>(true);
    case TQRXRegionShape::rsDiamond:
      // Corners run top, left, bottom, right: light takes both upper edges, shadow both lower
      // ones, and the inner line of the psb styles the two right-hand ones.
      return std::make_unique<PolygonPainter>(DiamondPoints, std::vector<std::vector<int>>{{3, 0, 1}},
                                              std::vector<std::vector<int>>{{1, 2, 3}},
                                              std::vector<std::vector<int>>{{2, 3, 0}});
    case TQRXRegionShape::rsStar:
      // Each of the ten edges is in exactly one run, light or shadow. The second line is inset by
      // 2 in the single styles and by 3 in the psb styles.
      return std::make_unique<PolygonPainter>(
          StarPoints, std::vector<std::vector<int>>{{1, 2}, {3, 4}, {6, 7}, {8, 9, 0}},
          std::vector<std::vector<int>>{{0, 1}, {2, 3}, {4, 5, 6}, {7, 8}}, std::vector<std::vector<int>>{}, 2, 3);
    case TQRXRegionShape::rsOctagon:
      return std::make_unique<PolygonPainter>(OctagonPoints, std::vector<std::vector<int>>{{7, 0, 1, 2, 3}},
                                              std::vector<std::vector<int>>{{3, 4, 5, 6, 7}});
    case TQRXRegionShape::rsComb:
      return std::make_unique<PolygonPainter>(CombPoints, std::vector<std::vector<int>>{{5, 0, 1, 2}},
                                              std::vector<std::vector<int>>{{2, 3, 4, 5}});
    case TQRXRegionShape::rsRoundShield:
      return std::make_unique<ShieldPainter>(false);
    case TQRXRegionShape::rsSharpShield:
      return std::make_unique<ShieldPainter>(true);
    default:
      return nullptr;
  }
}

// Draws at the points' own coordinates; no rectangle is involved. With a single point the only
// edge is the closing one, from the point to itself.
void PaintPointList(TCanvas& canvas, TQRXRegion& region) {
  TQRXPointList& points = region.Points();
  if (points.Count() == 0) return;
  const TQRXRegionBorder& border = region.Border();
  Colours c = SchemeOf(border);
  if (border.Style() == Style::rbSingle) c.light = c.shadow = border.SingleColor();
  TColor colour = c.light;
  // A line's pixels lie in its bounding box: one that misses what may be
  // drawn is not walked (a point list's edges can be 65536 pixels long).
  const TRect clip = canvas.ClipRect();
  // The tests run in this order so that the horizontal direction wins: (0, 0) to (10, 10) is first
  // shadow for going down, then light for going right. Only upright edges are decided by Y. An
  // edge of no length keeps the colour of the one before it, so the colour is settled before the
  // edge can be skipped.
  const auto edge = [&](TPoint from, TPoint to) {
    if (to.Y > from.Y) colour = c.shadow;
    if (to.Y < from.Y) colour = c.light;
    if (to.X < from.X) colour = c.shadow;
    if (to.X > from.X) colour = c.light;
    if (std::max(from.X, to.X) < clip.Left || std::min(from.X, to.X) >= clip.Right ||
        std::max(from.Y, to.Y) < clip.Top || std::min(from.Y, to.Y) >= clip.Bottom)
      return;
    Line(canvas, {from, to}, colour);
  };
  for (int i = 1; i < points.Count(); ++i) edge(points.Point(i - 1), points.Point(i));
  edge(points.Point(points.Count() - 1), points.Point(0));
}

}  // namespace

// NosePoints and BubbleTrail shrink the local r to the body, so they must run before the painter
// at the end draws it. The areas they cut out of the clip region are not given back here.
void PaintRegionBorder(TCanvas& canvas, TRect r, TQRXRegion& region) {
  const TQRXRegionShape shape = region.Shape();
  const TQRXRegionBorder& border = region.Border();
  if (shape == TQRXRegionShape::rsBitmap || shape == TQRXRegionShape::rsUserRegion) return;
  if (shape == TQRXRegionShape::rsPointList) {
    PaintPointList(canvas, region);
    return;
  }
  const int w = r.Right - r.Left;
  if (shape == TQRXRegionShape::rsNoseRect || shape == TQRXRegionShape::rsRoundNoseRect) {
    const bool round = shape == TQRXRegionShape::rsRoundNoseRect;
    TPoint p0, p1, p2;
    // The 5 is the offset NoseRectRegion uses, and NoseOffset the one of RoundNoseRectRegion; a
    // different value would put the gap beside the nose.
    NosePoints(r, w / 10, region.ExtPos(), round ? NoseOffset(region.ExtPos(), region.RoundX(), region.RoundY()) : 5,
               p0, p1, p2);
    // A gap in the border where the nose joins the body. Across the side it
    // reaches as deep as any line of the border: the second line of the
    // two-line styles lies up to 3 pixels in and is drawn up to 4 wide.
    const int widen = round ? 4 : 2;
    constexpr int kBorderDepth = 3 + 4;
    const int across = widen + kBorderDepth;
    const bool horizontal = p1.Y == p2.Y;
    const int reachX = horizontal ? widen : across, reachY = horizontal ? across : widen;
    // For a plain nose at epTopLeft of a 100 wide rectangle at (0, 0), n is 10 and the base runs
    // from (15, 10) to (29, 10), so the gap is 13 .. 31 across and 1 .. 19 down.
    canvas.ExcludeClipRect(Rect(std::min(p1.X, p2.X) - reachX, std::min(p1.Y, p2.Y) - reachY,
                                std::max(p1.X, p2.X) + reachX, std::max(p1.Y, p2.Y) + reachY));
  }
  if (shape == TQRXRegionShape::rsThinkBubble || shape == TQRXRegionShape::rsRoundThinkBubble ||
      shape == TQRXRegionShape::rsEllipticThinkBubble) {
    const std::vector<TQRXBubble> bubbles = BubbleTrail(r, w / 6, TQRXRegion::kBubbleCount, region.ExtPos());
    EllipsePainter circle;
    // Leaves out the last bubble, as BubbleTrailRegion does, so that border and region agree. The
    // first has diameter 0 and falls to the radius test.
    for (std::size_t i = 0; i + 1 < bubbles.size(); ++i) {
      const int radius = bubbles[i].diameter / 2;
      if (radius <= 0) continue;
      const TRect box = Rect(bubbles[i].x - radius, bubbles[i].y - radius, bubbles[i].x + radius, bubbles[i].y + radius);
      circle.Paint(canvas, box, border);
      // Cut out once drawn, so that neither the next, larger bubble nor the body's border runs
      // through this one.
      canvas.ExcludeClipRect(box);
    }
  }
  if (auto painter = PainterFor(shape, region.RoundX(), region.RoundY())) painter->Paint(canvas, r, border);
}

// Takes the shadow's depth off r for the caller, so the border that follows fits the shape without
// its shadow. This happens even when the shadow turns out empty, but not for hssNone.
void TQRXRegion::PaintShadow(TCanvas& canvas, TRect& r) {
  if (shadow_->Style() == TQRXShadowStyle::hssNone) return;
  const int depth = shadow_->Depth();
  r.Right -= depth;
  r.Bottom -= depth;
  // Only the part of the moved region that sticks out from under the shape, so the shape's own
  // pixels are left alone.
  const QRegion shadow = region_.translated(depth, depth) - region_;
  if (shadow.isEmpty()) return;
  const bool hadClip = canvas.HasClipRegion();
  const QRegion oldClip = canvas.ClipRegion();
  const QRegion clip = hadClip ? (oldClip & shadow) : shadow;
  canvas.SelectClipRgn(&clip);
  const QRect box = shadow.boundingRect();
  // Built from left + width because QRect's right() and bottom() are inclusive, while a TRect's
  // are not.
  const TRect area = Rect(box.left(), box.top(), box.left() + box.width(), box.top() + box.height());
  if (shadow_->Style() == TQRXShadowStyle::hssSolid) {
    canvas.Brush().SetStyle(bsSolid);
    canvas.Brush().SetColor(shadow_->Color());
    canvas.FillRect(area);
  } else {
    // Tracing: the pattern masks what is there, darkening every other pixel.
    TBitmap pattern;
    pattern.SetSize(area.Right - area.Left, area.Bottom - area.Top);
    pattern.Canvas().Brush().SetBitmap(&QRXApplication().GetPatternBitmap(shadow_->Color()));
    // Shifts the pattern by the area's position so that it lines up with the canvas origin, not
    // with the corner of the shadow.
    pattern.Canvas().SetBrushOrigin({-area.Left, -area.Top});
    pattern.Canvas().FillRect(Rect(0, 0, pattern.Width(), pattern.Height()));
    pattern.Canvas().Brush().SetBitmap(nullptr);
    const TCopyMode mode = canvas.CopyMode();
    // Source and destination are ANDed: white pattern pixels leave the canvas as it is, black ones
    // turn it black. The clip region keeps the copy, which covers the whole bounding box, to the
    // shadow's shape.
    canvas.SetCopyMode(cmSrcAnd);
    canvas.CopyRect(area, pattern.Canvas(), Rect(0, 0, pattern.Width(), pattern.Height()));
    canvas.SetCopyMode(mode);
  }
  canvas.SelectClipRgn(hadClip ? &oldClip : nullptr);
  // The solid shadow left a filling brush behind; with it the ellipses and rounded rectangles of
  // the border would be filled in.
  canvas.Brush().SetStyle(bsClear);
  canvas.Pen().SetMode(pmCopy);
  canvas.Pen().SetStyle(psSolid);
}

// The clear brush keeps closed outlines hollow, and the insets of the second lines count on the
// pen width of 2. The shadow comes first because it shrinks r to the rectangle the border is drawn
// on.
void TQRXRegion::PaintBorder(TCanvas& canvas, TRect r) {
  canvas.Brush().SetStyle(bsClear);
  canvas.Pen().SetWidth(2);
  PaintShadow(canvas, r);
  PaintRegionBorder(canvas, r, *this);
}
