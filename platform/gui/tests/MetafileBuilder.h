#pragma once
// Writes metafile record streams for tests: a placeable Windows metafile
// or an enhanced metafile, record by record, with the sizes and headers
// filled in at the end.

#include <QByteArray>
#include <QString>
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <vector>

class WmfBuilder {
 public:
  // Parameters are 16-bit words in the record's own order.
  WmfBuilder& Record(uint16_t function, std::initializer_list<int> words) {
    std::vector<uint16_t> w;
    for (int v : words) w.push_back(uint16_t(v));
    return Raw(function, w);
  }
  WmfBuilder& Raw(uint16_t function, const std::vector<uint16_t>& words) {
    Put32(records_, uint32_t(3 + words.size()));
    Put16(records_, function);
    for (uint16_t w : words) Put16(records_, w);
    largest_ = std::max(largest_, uint32_t(3 + words.size()));
    return *this;
  }
  // A record whose size field says `words` whatever follows.
  WmfBuilder& Lying(uint16_t function, uint32_t words) {
    Put32(records_, words);
    Put16(records_, function);
    return *this;
  }
  static std::vector<uint16_t> Color(uint32_t bgr) { return {uint16_t(bgr & 0xFFFF), uint16_t(bgr >> 16)}; }

  WmfBuilder& Pen(int style, int width, uint32_t bgr) {
    return Raw(0x02FA, {uint16_t(style), uint16_t(width), 0, uint16_t(bgr & 0xFFFF), uint16_t(bgr >> 16)});
  }
  WmfBuilder& Brush(int style, uint32_t bgr, int hatch = 0) {
    return Raw(0x02FC, {uint16_t(style), uint16_t(bgr & 0xFFFF), uint16_t(bgr >> 16), uint16_t(hatch)});
  }
  WmfBuilder& Select(int index) { return Record(0x012D, {index}); }
  WmfBuilder& Rectangle(int l, int t, int r, int b) { return Record(0x041B, {b, r, t, l}); }
  WmfBuilder& Ellipse(int l, int t, int r, int b) { return Record(0x0418, {b, r, t, l}); }
  using Points = std::initializer_list<std::pair<int, int>>;
  WmfBuilder& Polygon(Points points) { return PointRecord(0x0324, points); }
  WmfBuilder& Polyline(Points points) { return PointRecord(0x0325, points); }
  // A count and the points, x before y.
  WmfBuilder& PointRecord(uint16_t function, Points points) {
    std::vector<uint16_t> w{uint16_t(points.size())};
    for (auto [x, y] : points) {
      w.push_back(uint16_t(x));
      w.push_back(uint16_t(y));
    }
    return Raw(function, w);
  }
  WmfBuilder& MoveTo(int x, int y) { return Record(0x0214, {y, x}); }
  WmfBuilder& LineTo(int x, int y) { return Record(0x0213, {y, x}); }
  // A font of `height` logical units (negative: the em, positive: the cell).
  WmfBuilder& Font(int height, const char* face, int weight = 400, int escapement = 0) {
    std::vector<uint8_t> b;
    for (int v : {height, 0, escapement, escapement, weight}) Put16(b, uint16_t(v));
    for (int i = 0; i < 8; ++i) b.push_back(0);  // italic ... pitch and family
    for (const char* c = face; *c; ++c) b.push_back(uint8_t(*c));
    b.push_back(0);
    return Bytes(0x02FB, b);
  }
  WmfBuilder& TextColor(uint32_t bgr) { return Raw(0x0209, Color(bgr)); }
  WmfBuilder& BkMode(int mode) { return Record(0x0102, {mode, 0}); }
  WmfBuilder& TextOut(int x, int y, const char* text) {
    std::vector<uint8_t> b;
    const size_t n = std::strlen(text);
    Put16(b, uint16_t(n));
    b.insert(b.end(), text, text + n);
    if (n & 1) b.push_back(0);
    Put16(b, uint16_t(y));
    Put16(b, uint16_t(x));
    return Bytes(0x0521, b);
  }
  // A bottom-up 24-bit picture stretched over the destination (SRCCOPY).
  // `bgr(x, y)` gives each pixel, y counted from the top.
  template <class Pixel>
  WmfBuilder& StretchDib(int x, int y, int w, int h, int width, int height, Pixel bgr) {
    std::vector<uint8_t> b;
    Put32(b, 0x00CC0020);
    Put16(b, 0);  // colours are RGB
    for (int v : {height, width, 0, 0, h, w, y, x}) Put16(b, uint16_t(v));
    for (uint32_t v : {40u, uint32_t(width), uint32_t(height)}) Put32(b, v);
    Put16(b, 1);
    Put16(b, 24);
    for (int i = 0; i < 6; ++i) Put32(b, 0);
    for (int row = height - 1; row >= 0; --row) {
      size_t bytes = 0;
      for (int col = 0; col < width; ++col, bytes += 3) {
        const uint32_t c = bgr(col, row);
        b.push_back(uint8_t(c >> 16));
        b.push_back(uint8_t(c >> 8));
        b.push_back(uint8_t(c));
      }
      for (; bytes % 4; ++bytes) b.push_back(0);
    }
    return Bytes(0x0F43, b);
  }
  // A record of raw parameter bytes, padded to whole words.
  WmfBuilder& Bytes(uint16_t function, std::vector<uint8_t> b) {
    if (b.size() & 1) b.push_back(0);
    std::vector<uint16_t> w;
    for (size_t i = 0; i < b.size(); i += 2) w.push_back(uint16_t(b[i] | b[i + 1] << 8));
    return Raw(function, w);
  }
  WmfBuilder& WindowOrg(int x, int y) { return Record(0x020B, {y, x}); }
  WmfBuilder& WindowExt(int x, int y) { return Record(0x020C, {y, x}); }
  WmfBuilder& ViewportOrg(int x, int y) { return Record(0x020D, {y, x}); }
  WmfBuilder& ViewportExt(int x, int y) { return Record(0x020E, {y, x}); }
  WmfBuilder& MapMode(int mode) { return Record(0x0103, {mode}); }
  // A pie or a chord of the ellipse in the box, from the ray through the
  // start point counterclockwise to the ray through the end point.
  WmfBuilder& Pie(int l, int t, int r, int b, int xs, int ys, int xe, int ye) {
    return Record(0x081A, {ye, xe, ys, xs, b, r, t, l});
  }
  WmfBuilder& Chord(int l, int t, int r, int b, int xs, int ys, int xe, int ye) {
    return Record(0x0830, {ye, xe, ys, xs, b, r, t, l});
  }
  // A region object of scans, each a band from `top` to `bottom` holding
  // the spans from left to right.
  struct Scan {
    int top, bottom;
    std::vector<std::pair<int, int>> spans;
  };
  WmfBuilder& Region(const std::vector<Scan>& scans) {
    int l = INT16_MAX, t = INT16_MAX, r = INT16_MIN, b = INT16_MIN;
    std::vector<uint16_t> body;
    for (const Scan& scan : scans) {
      const auto count = uint16_t(2 * scan.spans.size());
      body.insert(body.end(), {count, uint16_t(scan.top), uint16_t(scan.bottom)});
      for (auto [left, right] : scan.spans) {
        body.insert(body.end(), {uint16_t(left), uint16_t(right)});
        l = std::min(l, left);
        r = std::max(r, right);
      }
      body.push_back(count);
      t = std::min(t, scan.top);
      b = std::max(b, scan.bottom);
    }
    // Next in chain, type 6, object count, size in bytes, scans, largest
    // scan, bounds; then the scans.
    std::vector<uint16_t> w{0, 6, 0, 0, 0, uint16_t(scans.size()), 0, uint16_t(l), uint16_t(t), uint16_t(r),
                            uint16_t(b)};
    w.insert(w.end(), body.begin(), body.end());
    w[4] = uint16_t(2 * w.size());
    return Raw(0x06FF, w);
  }
  WmfBuilder& SelectClipRegion(int index) { return Record(0x012C, {index}); }

  // The file: placeable header with the box and units per inch (none when
  // `placeable` is false), the metafile header, the records, the end record.
  QByteArray File(int left, int top, int right, int bottom, int inch, int objects = 8, bool placeable = true) const {
    std::vector<uint8_t> out;
    if (placeable) {
      Put32(out, 0x9AC6CDD7);
      Put16(out, 0);
      for (int v : {left, top, right, bottom}) Put16(out, uint16_t(v));
      Put16(out, uint16_t(inch));
      Put32(out, 0);
      uint16_t sum = 0;
      for (size_t i = 0; i < 20; i += 2) sum ^= uint16_t(out[i] | (out[i + 1] << 8));
      Put16(out, sum);
    }
    std::vector<uint8_t> body = records_;
    Put32(body, 3);  // end record
    Put16(body, 0);
    Put16(out, 1);
    Put16(out, 9);
    Put16(out, 0x0300);
    Put32(out, uint32_t(9 + body.size() / 2));
    Put16(out, uint16_t(objects));
    Put32(out, largest_);
    Put16(out, 0);
    out.insert(out.end(), body.begin(), body.end());
    return QByteArray(reinterpret_cast<const char*>(out.data()), qsizetype(out.size()));
  }

  static void Put16(std::vector<uint8_t>& v, uint16_t x) {
    v.push_back(uint8_t(x));
    v.push_back(uint8_t(x >> 8));
  }
  static void Put32(std::vector<uint8_t>& v, uint32_t x) {
    Put16(v, uint16_t(x));
    Put16(v, uint16_t(x >> 16));
  }

 private:
  std::vector<uint8_t> records_;
  uint32_t largest_ = 3;
};

class EmfBuilder {
 public:
  // Parameters are 32-bit values in the record's own order.
  EmfBuilder& Record(uint32_t type, std::initializer_list<int64_t> values) {
    std::vector<uint8_t> params;
    for (int64_t v : values) WmfBuilder::Put32(params, uint32_t(v));
    return Raw(type, params);
  }
  EmfBuilder& Raw(uint32_t type, const std::vector<uint8_t>& params) {
    WmfBuilder::Put32(records_, type);
    WmfBuilder::Put32(records_, uint32_t(8 + params.size()));
    records_.insert(records_.end(), params.begin(), params.end());
    ++count_;
    return *this;
  }
  EmfBuilder& Pen(int slot, int style, int width, uint32_t bgr) { return Record(38, {slot, style, width, 0, bgr}); }
  EmfBuilder& Brush(int slot, int style, uint32_t bgr, int hatch = 0) { return Record(39, {slot, style, bgr, hatch}); }
  EmfBuilder& Select(int64_t slot) { return Record(37, {slot}); }
  EmfBuilder& Rectangle(int l, int t, int r, int b) { return Record(43, {l, t, r, b}); }
  EmfBuilder& Ellipse(int l, int t, int r, int b) { return Record(42, {l, t, r, b}); }
  EmfBuilder& Polygon(std::initializer_list<std::pair<int, int>> points, bool small = false) {
    std::vector<uint8_t> p;
    for (int i = 0; i < 4; ++i) WmfBuilder::Put32(p, 0);  // bounds
    WmfBuilder::Put32(p, uint32_t(points.size()));
    for (auto [x, y] : points) {
      if (small) {
        WmfBuilder::Put16(p, uint16_t(x));
        WmfBuilder::Put16(p, uint16_t(y));
      } else {
        WmfBuilder::Put32(p, uint32_t(x));
        WmfBuilder::Put32(p, uint32_t(y));
      }
    }
    return Raw(small ? 86 : 3, p);
  }
  // Region records: the region's rectangles as left, top, right, bottom.
  using RegionRects = std::initializer_list<std::array<int64_t, 4>>;
  EmfBuilder& FillRegion(int brushSlot, RegionRects rects) {
    const std::vector<uint8_t> region = RegionData(rects);
    std::vector<uint8_t> p;
    for (int i = 0; i < 4; ++i) WmfBuilder::Put32(p, 0);  // bounds
    WmfBuilder::Put32(p, uint32_t(region.size()));
    WmfBuilder::Put32(p, uint32_t(brushSlot));
    p.insert(p.end(), region.begin(), region.end());
    return Raw(71, p);
  }
  EmfBuilder& ClipRegion(int mode, RegionRects rects) {
    const std::vector<uint8_t> region = RegionData(rects);
    std::vector<uint8_t> p;
    WmfBuilder::Put32(p, uint32_t(region.size()));
    WmfBuilder::Put32(p, uint32_t(mode));
    p.insert(p.end(), region.begin(), region.end());
    return Raw(75, p);
  }
  EmfBuilder& OffsetClip(int64_t dx, int64_t dy) { return Record(26, {dx, dy}); }
  static std::vector<uint8_t> RegionData(RegionRects rects) {
    std::vector<uint8_t> out;
    for (uint32_t v : {32u, 1u, uint32_t(rects.size()), uint32_t(16 * rects.size()), 0u, 0u, 0u, 0u})
      WmfBuilder::Put32(out, v);
    for (const auto& r : rects)
      for (int64_t v : r) WmfBuilder::Put32(out, uint32_t(v));
    return out;
  }
  EmfBuilder& Transform(float m11, float m12, float m21, float m22, float dx, float dy) {
    std::vector<uint8_t> p;
    for (float f : {m11, m12, m21, m22, dx, dy}) {
      uint32_t bits;
      std::memcpy(&bits, &f, 4);
      WmfBuilder::Put32(p, bits);
    }
    return Raw(35, p);
  }

  // The file: a header whose frame is `frame` (hundredths of a millimetre)
  // on a reference device of `devicePx` pixels over `deviceMm` millimetres.
  QByteArray File(int left, int top, int right, int bottom, int handles = 8, int devicePx = 1000,
                  int deviceMm = 264) const {
    std::vector<uint8_t> head;
    WmfBuilder::Put32(head, 1);
    WmfBuilder::Put32(head, 88);
    for (int i = 0; i < 4; ++i) WmfBuilder::Put32(head, 0);  // bounds
    for (int v : {left, top, right, bottom}) WmfBuilder::Put32(head, uint32_t(v));
    WmfBuilder::Put32(head, 0x464D4520);
    WmfBuilder::Put32(head, 0x10000);
    WmfBuilder::Put32(head, uint32_t(88 + records_.size() + 20));
    WmfBuilder::Put32(head, uint32_t(count_ + 2));
    WmfBuilder::Put16(head, uint16_t(handles));
    WmfBuilder::Put16(head, 0);
    WmfBuilder::Put32(head, 0);
    WmfBuilder::Put32(head, 0);
    WmfBuilder::Put32(head, 0);
    for (int v : {devicePx, devicePx, deviceMm, deviceMm}) WmfBuilder::Put32(head, uint32_t(v));
    std::vector<uint8_t> out = head;
    out.insert(out.end(), records_.begin(), records_.end());
    for (uint32_t v : {14u, 20u, 0u, 0u, 20u}) WmfBuilder::Put32(out, v);  // end of file
    return QByteArray(reinterpret_cast<const char*>(out.data()), qsizetype(out.size()));
  }

 private:
  std::vector<uint8_t> records_;
  int count_ = 0;
};
