// Region geometry: the built-in outlines, polygon scan conversion and the
// stored region record (see QRXRegionGeometry.h).
#include "effects/QRXRegionGeometry.h"

#include <algorithm>
#include <cmath>

namespace {

// The host's rounding: to nearest, halves to even.
int Round(double v) { return int(std::nearbyint(v)); }

void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(std::uint8_t(v >> (8 * i)));
}

std::uint32_t Get32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

// ceil(a * b / d) for d > 0, in 128 bits only where 64 could overflow.
std::int64_t CeilMulDiv(std::int64_t a, std::int64_t b, std::int64_t d) {
  std::int64_t n;
  if (!__builtin_mul_overflow(a, b, &n)) return n / d + (n % d > 0 ? 1 : 0);
  const __int128 wide = __int128(a) * b;
  return std::int64_t(wide / d + (wide % d > 0 ? 1 : 0));
}

constexpr std::size_t kRegionHeader = 32;
constexpr std::size_t kRegionRect = 16;

bool IsNorthCorner(TQRXExtPos pos) {
  return pos == TQRXExtPos::epLeftTop || pos == TQRXExtPos::epTopLeft || pos == TQRXExtPos::epTopRight ||
         pos == TQRXExtPos::epRightTop;
}

bool IsWestCorner(TQRXExtPos pos) {
  return pos == TQRXExtPos::epLeftTop || pos == TQRXExtPos::epTopLeft || pos == TQRXExtPos::epBottomLeft ||
         pos == TQRXExtPos::epLeftBottom;
}

void ShrinkAtCorner(TRect& r, int n, TQRXExtPos pos) {
  if (IsNorthCorner(pos))
    r.Top += n;
  else
    r.Bottom -= n;
  if (IsWestCorner(pos))
    r.Left += n;
  else
    r.Right -= n;
}

}  // namespace

// ---- region data ----

std::vector<std::uint8_t> RegionToData(const QRegion& region) {
  std::vector<std::uint8_t> out;
  const int count = region.rectCount();
  out.reserve(kRegionHeader + kRegionRect * std::size_t(count));
  const QRect box = region.boundingRect();
  Put32(out, kRegionHeader);
  Put32(out, 1);
  Put32(out, std::uint32_t(count));
  Put32(out, std::uint32_t(kRegionRect * std::size_t(count)));
  for (int v : {box.left(), box.top(), box.left() + box.width(), box.top() + box.height()})
    Put32(out, std::uint32_t(v));
  for (const QRect& r : region)
    for (int v : {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()})
      Put32(out, std::uint32_t(v));
  return out;
}

bool RegionFromData(std::span<const std::uint8_t> data, QRegion& region) {
  if (data.size() < kRegionHeader || std::int64_t(data.size()) > kMaxRegionData) return false;
  const std::uint32_t headerSize = Get32(data.data());
  const std::uint32_t type = Get32(data.data() + 4);
  const std::uint32_t count = Get32(data.data() + 8);
  if (headerSize != kRegionHeader || type != 1) return false;
  // The rectangles must all be there; the stored byte size is not trusted.
  if (count > (data.size() - kRegionHeader) / kRegionRect) return false;
  QRegion built;
  // Rectangles of a region record come in bands, so adding them one by one
  // stays cheap; a record out of order only costs time, never memory.
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint8_t* p = data.data() + kRegionHeader + kRegionRect * i;
    const std::int64_t left = std::int32_t(Get32(p));
    const std::int64_t top = std::int32_t(Get32(p + 4));
    const std::int64_t right = std::int32_t(Get32(p + 8));
    const std::int64_t bottom = std::int32_t(Get32(p + 12));
    if (right <= left || bottom <= top) return false;
    if (left < -kRegionCoordinateLimit || top < -kRegionCoordinateLimit || right > kRegionCoordinateLimit ||
        bottom > kRegionCoordinateLimit)
      return false;
    built += QRect(int(left), int(top), int(right - left), int(bottom - top));
  }
  region = built;
  return true;
}

// ---- builders ----

QRegion EllipseRegion(int x1, int y1, int x2, int y2) {
  const QRect box = QRect(QPoint(std::min(x1, x2), std::min(y1, y2)), QSize(std::abs(x2 - x1), std::abs(y2 - y1)));
  if (box.isEmpty()) return {};
  return QRegion(box, QRegion::Ellipse);
}

QRegion RoundRectRegion(const TRect& r, int roundX, int roundY) {
  const int w = r.Right - r.Left;
  const int h = r.Bottom - r.Top;
  if (w <= 0 || h <= 0) return {};
  const int rx = std::clamp(std::abs(roundX), 0, w);
  const int ry = std::clamp(std::abs(roundY), 0, h);
  if (rx < 2 || ry < 2) return QRegion(r.Left, r.Top, w, h);
  // The corner ellipses and the two bands between them.
  QRegion region(r.Left + rx / 2, r.Top, w - rx / 2 * 2, h);
  region += QRegion(r.Left, r.Top + ry / 2, w, h - ry / 2 * 2);
  region += QRegion(QRect(r.Left, r.Top, rx, ry), QRegion::Ellipse);
  region += QRegion(QRect(r.Right - rx, r.Top, rx, ry), QRegion::Ellipse);
  region += QRegion(QRect(r.Left, r.Bottom - ry, rx, ry), QRegion::Ellipse);
  region += QRegion(QRect(r.Right - rx, r.Bottom - ry, rx, ry), QRegion::Ellipse);
  return region;
}

namespace {

struct ScanEdge {
  int top, bottom;  // rows top .. bottom - 1
  std::int64_t x, dx, dy;
  std::int64_t at = 0, moves = 0;  // its crossing, kept until the row where it moves
};

// Takes the edge's crossing at row y, ceil((y - top) * dx / dy) from its
// top, and the first row after y where that changes (or its end).
void Follow(ScanEdge& e, std::int64_t y) {
  const std::int64_t k = y - e.top, run = std::abs(e.dx);
  e.at = e.x + CeilMulDiv(k, e.dx, e.dy);
  if (run >= e.dy) {
    e.moves = y + 1;
    return;
  }
  __int128 next = e.dy;
  if (e.dx > 0) {
    // ceil(k * dx / dy) passes c at the first k' with k' * dx > c * dy.
    next = __int128(e.at - e.x) * e.dy / run + 1;
  } else if (e.dx < 0) {
    // floor(k * |dx| / dy) passes f at the first k' with k' * |dx| >= (f + 1) * dy.
    next = (__int128(e.x - e.at + 1) * e.dy + run - 1) / run;
  }
  e.moves = std::int64_t(std::min<__int128>(e.top + next, e.bottom));
}

// Walks the even-odd bands of a polygon's edges (sorted by their top row)
// from top to bottom: `band(top, bottom, spans)` gets each band with its
// spans as left, right pairs, and ends the walk by returning false. The
// active edges stay in the order of their crossings, which changes only
// where edges cross, so a row costs its edges and no sort.
template <class Band>
void ScanBands(std::vector<ScanEdge>& edges, std::int64_t* steps, Band&& band) {
  std::vector<ScanEdge*> active;
  std::vector<std::int64_t> spans, row;
  std::int64_t bandTop = 0, bandBottom = 0;
  std::size_t next = 0;
  std::int64_t y = edges.front().top;
  while (next < edges.size() || !active.empty()) {
    if (active.empty()) y = edges[next].top;
    for (; next < edges.size() && edges[next].top == y; ++next) {
      Follow(edges[next], y);
      active.push_back(&edges[next]);
    }
    for (ScanEdge* e : active)
      if (e->moves <= y) Follow(*e, y);
    // Insertion sort: the order from the row before is nearly right.
    for (std::size_t i = 1; i < active.size(); ++i) {
      ScanEdge* e = active[i];
      std::size_t j = i;
      for (; j > 0 && active[j - 1]->at > e->at; --j) active[j] = active[j - 1];
      active[j] = e;
    }
    row.clear();
    for (std::size_t i = 0; i + 1 < active.size(); i += 2) {
      const std::int64_t left = active[i]->at, right = active[i + 1]->at;
      if (left >= right) continue;
      if (!row.empty() && row.back() >= left)
        row.back() = std::max(row.back(), right);
      else
        row.insert(row.end(), {left, right});
    }
    if (row != spans || y != bandBottom) {
      if (!spans.empty() && !band(bandTop, bandBottom, spans)) return;
      spans.swap(row);
      bandTop = y;
    }
    // The row's spans hold until an edge starts, ends or moves.
    std::int64_t until = next < edges.size() ? edges[next].top : INT64_MAX;
    for (const ScanEdge* e : active) until = std::min(until, e->moves);
    bandBottom = y = until;
    if (steps) ++*steps;
    std::erase_if(active, [&](const ScanEdge* e) { return e->bottom <= y; });
  }
  if (!spans.empty()) band(bandTop, bandBottom, spans);
}

}  // namespace

// Scan conversion by the even-odd rule, pixel for pixel the host's own: an
// edge from (x1, y1) down to (x2, y2) crosses the rows y1 .. y2 - 1, each at
// the first pixel whose left side lies on or right of it, and a row's
// crossings pair up into spans. Rows with the same spans become one band.
// The scan steps from one row where an edge starts, ends or moves its
// crossing to the next, so a tall outline of upright edges costs a few
// steps and a slanted one a step per row it changes (the host's own
// conversion takes minutes for some large self-crossing polygons). The
// bands are walked twice: once to count the rectangles, stopping as soon as
// they are more than a region record holds (such a polygon gives the empty
// region, and nothing is built for it), and once to write them into storage
// of their exact size, so no rectangle is written twice.
QRegion PolygonRegion(std::span<const TPoint> points, std::int64_t* steps, std::int64_t* written) {
  if (steps) *steps = 0;
  if (written) *written = 0;
  if (points.size() < 3) return {};
  std::vector<ScanEdge> edges;
  for (std::size_t i = 0; i < points.size(); ++i) {
    TPoint a = points[i], b = points[(i + 1) % points.size()];
    if (a.Y == b.Y) continue;
    if (a.Y > b.Y) std::swap(a, b);
    edges.push_back({a.Y, b.Y, a.X, std::int64_t(b.X) - a.X, std::int64_t(b.Y) - a.Y});
  }
  if (edges.empty()) return {};
  std::stable_sort(edges.begin(), edges.end(),
                   [](const ScanEdge& a, const ScanEdge& b) { return a.top < b.top; });
  constexpr std::int64_t kMaxRects =
      (kMaxRegionData - std::int64_t(kRegionHeader)) / std::int64_t(kRegionRect);
  std::int64_t count = 0;
  std::vector<ScanEdge> walk = edges;
  ScanBands(walk, steps, [&](std::int64_t, std::int64_t, const std::vector<std::int64_t>& spans) {
    count += std::int64_t(spans.size() / 2);
    return count <= kMaxRects;
  });
  if (count > kMaxRects || count == 0) return {};
  std::vector<QRect> rects;
  rects.reserve(std::size_t(count));
  ScanBands(
      edges, nullptr, [&](std::int64_t top, std::int64_t bottom, const std::vector<std::int64_t>& spans) {
        for (std::size_t i = 0; i < spans.size(); i += 2)
          rects.emplace_back(QPoint(int(spans[i]), int(top)), QPoint(int(spans[i + 1] - 1), int(bottom - 1)));
        return true;
      });
  if (written) *written = std::int64_t(rects.size());
  QRegion region;
  region.setRects(rects.data(), int(rects.size()));
  return region;
}

std::vector<TPoint> DiamondPoints(const TRect& r) {
  const int midX = r.Left + (r.Right - r.Left) / 2;
  const int midY = r.Top + (r.Bottom - r.Top) / 2;
  return {{midX, r.Top}, {r.Left, midY}, {midX, r.Bottom}, {r.Right, midY}};
}

std::vector<TPoint> StarPoints(const TRect& r) {
  const double w = r.Right - r.Left;
  const double h = r.Bottom - r.Top;
  const int midX = r.Left + (r.Right - r.Left) / 2;
  const auto x = [&](double f) { return r.Left + Round(w * f); };
  const auto y = [&](double f) { return r.Top + Round(h * f); };
  return {{midX, r.Top},       {x(0.65), y(0.38)},  {r.Right, y(0.38)}, {x(0.7), y(0.6)},  {x(0.85), r.Bottom},
          {midX, y(0.75)},     {x(0.15), r.Bottom}, {x(0.3), y(0.6)},   {r.Left, y(0.38)}, {x(0.35), y(0.38)}};
}

std::vector<TPoint> OctagonPoints(const TRect& r) {
  const int a = (r.Right - r.Left) / 3;
  const int b = (r.Bottom - r.Top) / 3;
  return {{r.Left + 2 * a, r.Top},    {r.Left + a, r.Top},      {r.Left, r.Top + b},     {r.Left, r.Top + 2 * b},
          {r.Left + a, r.Bottom},     {r.Left + 2 * a, r.Bottom}, {r.Right, r.Top + 2 * b}, {r.Right, r.Top + b}};
}

std::vector<TPoint> CombPoints(const TRect& r) {
  const int q = (r.Bottom - r.Top) / 4;
  const int midX = r.Left + (r.Right - r.Left) / 2;
  return {{midX, r.Top},           {r.Left, r.Top + q},  {r.Left, r.Top + 3 * q},
          {midX, r.Bottom},        {r.Right, r.Top + 3 * q}, {r.Right, r.Top + q}};
}

QRegion DiamondRegion(const TRect& r) { return PolygonRegion(DiamondPoints(r)); }
QRegion StarRegion(const TRect& r) { return PolygonRegion(StarPoints(r)); }
QRegion OctagonRegion(const TRect& r) { return PolygonRegion(OctagonPoints(r)); }
QRegion CombRegion(const TRect& r) { return PolygonRegion(CombPoints(r)); }

namespace {

QRegion ShieldNotches(int w, int h) {
  QRegion notches = EllipseRegion(-w / 2, -h / 5, w / 2, h / 5);
  notches += EllipseRegion(w / 2, -h / 5, w / 2 + w, h / 5);
  notches += QRegion(0, -40, w, 40);
  return notches;
}

}  // namespace

QRegion RoundShieldRegion(const TRect& r) {
  const int w = r.Right - r.Left;
  const int h = r.Bottom - r.Top;
  return EllipseRegion(0, h, w, h / 5 - h) - ShieldNotches(w, h);
}

QRegion SharpShieldRegion(const TRect& r) {
  const int w = r.Right - r.Left;
  const int h = r.Bottom - r.Top;
  const int e = (8 * h) / 7;
  const QRegion lens = EllipseRegion(-w, -e, w, e) & EllipseRegion(0, -e, 2 * w, e);
  return lens - ShieldNotches(w, h);
}

void NosePoints(TRect& r, int n, TQRXExtPos pos, int offset, TPoint& p0, TPoint& p1, TPoint& p2) {
  ShrinkAtCorner(r, n, pos);
  const int d = Round(std::sqrt(2.0 * n * n));
  const int L = r.Left, T = r.Top, R = r.Right, B = r.Bottom;
  switch (pos) {
    case TQRXExtPos::epLeftTop:
      p0 = {L - n, T - n}, p1 = {L, T + offset}, p2 = {L, T + offset + d};
      break;
    case TQRXExtPos::epTopLeft:
      p0 = {L - n, T - n}, p1 = {L + offset, T}, p2 = {L + offset + d, T};
      break;
    case TQRXExtPos::epTopRight:
      p0 = {R + n, T - n}, p1 = {R - offset, T}, p2 = {R - offset - d, T};
      break;
    case TQRXExtPos::epRightTop:
      p0 = {R + n, T - n}, p1 = {R, T + offset}, p2 = {R, T + offset + d};
      break;
    case TQRXExtPos::epRightBottom:
      p0 = {R + n, B + n}, p1 = {R, B - offset}, p2 = {R, B - offset - d};
      break;
    case TQRXExtPos::epBottomRight:
      p0 = {R + n, B + n}, p1 = {R - offset, B}, p2 = {R - offset - d, B};
      break;
    case TQRXExtPos::epBottomLeft:
      p0 = {L - n, B + n}, p1 = {L + offset, B}, p2 = {L + offset + d, B};
      break;
    case TQRXExtPos::epLeftBottom:
      p0 = {L - n, B + n}, p1 = {L, B - offset}, p2 = {L, B - offset - d};
      break;
  }
}

QRegion NoseRectRegion(const TRect& r, int n, TQRXExtPos pos) {
  TRect body = r;
  TPoint p[3];
  NosePoints(body, n, pos, 5, p[0], p[1], p[2]);
  return PolygonRegion(p) + QRegion(body.Left, body.Top, body.Right - body.Left, body.Bottom - body.Top);
}

int NoseOffset(TQRXExtPos pos, int roundX, int roundY) {
  const bool vertical = pos == TQRXExtPos::epLeftTop || pos == TQRXExtPos::epRightTop ||
                        pos == TQRXExtPos::epRightBottom || pos == TQRXExtPos::epLeftBottom;
  return vertical ? roundY : roundX;
}

QRegion RoundNoseRectRegion(const TRect& r, int n, int roundX, int roundY, TQRXExtPos pos) {
  TRect body = r;
  TPoint p[3];
  NosePoints(body, n, pos, NoseOffset(pos, roundX, roundY), p[0], p[1], p[2]);
  return PolygonRegion(p) + RoundRectRegion(body, roundX, roundY);
}

std::vector<TQRXBubble> BubbleTrail(TRect& r, int n, int count, TQRXExtPos pos) {
  ShrinkAtCorner(r, n, pos);
  std::vector<TQRXBubble> bubbles;
  if (count < 1) return bubbles;
  const int k = count + 1;
  const double s = (n * 2 * M_PI / 4) / count / count;
  const double step = 90.0 / k;
  constexpr double c = 1.57;
  const int L = r.Left, T = r.Top, R = r.Right, B = r.Bottom;
  for (int i = 0; i <= count + 2; ++i) {
    const double a = i * step * M_PI / 180;
    TQRXBubble b;
    b.diameter = Round(i * s);
    const auto N = [n](double f) { return Round(f * n); };
    switch (pos) {
      case TQRXExtPos::epLeftTop:
        b.x = L - N(std::cos(a)), b.y = (T - n) + N(std::sin(a));
        break;
      case TQRXExtPos::epTopLeft:
        b.x = (L - n) + N(std::cos(c - a)), b.y = T - N(std::sin(c - a));
        break;
      case TQRXExtPos::epTopRight:
        b.x = (R + n) - N(std::cos(c - a)), b.y = T - N(std::sin(c + a));
        break;
      case TQRXExtPos::epRightTop:
        b.x = R + N(std::cos(a)), b.y = (T - n) + N(std::sin(a));
        break;
      case TQRXExtPos::epRightBottom:
        b.x = R + N(std::cos(a)), b.y = (B + n) - N(std::sin(a));
        break;
      case TQRXExtPos::epBottomRight:
        b.x = (R + n) - N(std::cos(c - a)), b.y = B + N(std::sin(c - a));
        break;
      case TQRXExtPos::epBottomLeft:
        b.x = (L - n) + N(std::cos(c - a)), b.y = B + N(std::sin(c - a));
        break;
      case TQRXExtPos::epLeftBottom:
        b.x = L - N(std::cos(a)), b.y = (B + n) - N(std::sin(a));
        break;
    }
    bubbles.push_back(b);
  }
  return bubbles;
}

QRegion BubbleTrailRegion(TRect& r, int n, int count, TQRXExtPos pos) {
  // Starts empty: a seed pixel at (0, 0) would show as a stray dot in the
  // window's corner.
  QRegion region;
  const std::vector<TQRXBubble> bubbles = BubbleTrail(r, n, count, pos);
  for (std::size_t i = 0; i + 1 < bubbles.size(); ++i) {
    const TQRXBubble& b = bubbles[i];
    const int radius = b.diameter / 2;
    region += EllipseRegion(b.x - radius, b.y - radius, b.x + radius, b.y + radius);
  }
  return region;
}

QRegion ThinkBubbleRegion(const TRect& r, int n, int count, TQRXExtPos pos) {
  TRect body = r;
  const QRegion trail = BubbleTrailRegion(body, n, count, pos);
  return trail + QRegion(body.Left, body.Top, std::max(0, body.Right - body.Left), std::max(0, body.Bottom - body.Top));
}

QRegion EllipticThinkBubbleRegion(const TRect& r, int n, int count, TQRXExtPos pos) {
  TRect body = r;
  const QRegion trail = BubbleTrailRegion(body, n, count, pos);
  return trail + EllipseRegion(body.Left, body.Top, body.Right, body.Bottom);
}

QRegion RoundThinkBubbleRegion(const TRect& r, int n, int count, TQRXExtPos pos, int roundX, int roundY) {
  TRect body = r;
  const QRegion trail = BubbleTrailRegion(body, n, count, pos);
  return trail + RoundRectRegion(body, roundX, roundY);
}
