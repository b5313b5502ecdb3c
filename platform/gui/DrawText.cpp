// Layout and drawing of DrawText.
//
// Layout stays near-linear in the text, however long its words: where a
// line ends is first estimated from each character's own advance, added up
// once, and then settled by measuring only the line in question and a few
// of its neighbours. A text is never measured again and again from its
// start, which made one long unbroken word cost the square of its length.

#include "platform/gui/DrawText.h"

#include <QFontMetrics>
#include <QFontMetricsF>
#include <algorithm>
#include <array>
#include <unordered_map>
#include <vector>

namespace {

// Every width taken with the font goes through these, which count the
// characters measured.
thread_local qint64 measured_characters = 0;

int Advance(const QFontMetrics& fm, const QString& s) {
  measured_characters += s.size();
  return fm.horizontalAdvance(s);
}

double Advance(const QFontMetricsF& fmf, const QString& s) {
  measured_characters += s.size();
  return fmf.horizontalAdvance(s);
}

double Advance(const QFontMetricsF& fmf, QChar c) {
  ++measured_characters;
  return fmf.horizontalAdvance(c);
}

struct Line {
  QString text;
  int underline = -1;  // index into text of the accelerator, or -1
};

struct Layout {
  const QFontMetrics& fm;
  const QFontMetricsF& fmf;
  bool expandTabs;
  int tabWidth;

  // Width of a line; tabs move to the next stop (or take nothing).
  int Width(QStringView s) const {
    int x = 0;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= s.size(); ++i) {
      if (i == s.size() || s[i] == u'\t') {
        if (i > start) x += Advance(fm, s.mid(start, i - start).toString());
        if (i < s.size() && expandTabs && tabWidth > 0) x = (x / tabWidth + 1) * tabWidth;
        start = i + 1;
      }
    }
    return x;
  }
};

// The estimated width of every prefix of one text: each character's own
// advance (a tab as a whole stop), added up once. Kerning and tab stops
// make a true width differ a little, so an estimate only says where to
// look.
class PrefixWidths {
 public:
  PrefixWidths(const Layout& lay, QStringView s) : sums_(size_t(s.size()) + 1, 0.0) {
    std::array<double, 128> ascii;
    ascii.fill(-1);
    std::unordered_map<char32_t, double> other;
    const double tab = lay.expandTabs ? lay.tabWidth : 0;
    double sum = 0;
    for (qsizetype i = 0; i < s.size(); ++i) {
      const QChar c = s[i];
      double advance = 0;
      if (c == u'\t') {
        advance = tab;
      } else if (c.unicode() < 128) {
        double& known = ascii[c.unicode()];
        if (known < 0) known = Advance(lay.fmf, c);
        advance = known;
      } else if (c.isHighSurrogate() && i + 1 < s.size() && s[i + 1].isLowSurrogate()) {
        // The pair's advance goes on its first half.
        const char32_t code = QChar::surrogateToUcs4(c, s[i + 1]);
        auto found = other.find(code);
        if (found == other.end()) found = other.emplace(code, Advance(lay.fmf, s.mid(i, 2).toString())).first;
        advance = found->second;
      } else if (!c.isLowSurrogate()) {
        auto found = other.find(c.unicode());
        if (found == other.end()) found = other.emplace(c.unicode(), Advance(lay.fmf, c)).first;
        advance = found->second;
      }
      sum += std::max(0.0, advance);
      sums_[size_t(i) + 1] = sum;
    }
  }

  // The last end in [from, size] whose estimated width from `from` is at
  // most `width`.
  qsizetype EstimatedEnd(qsizetype from, int width) const {
    const double limit = sums_[size_t(from)] + width + 0.5;
    const auto it = std::upper_bound(sums_.begin() + from, sums_.end(), limit);
    return std::max<qsizetype>(from, qsizetype(it - sums_.begin()) - 1);
  }

 private:
  std::vector<double> sums_;
};

// Of the rising candidates first..last, the last for which `fits` holds,
// searched outwards from `guess`; the first is taken even when it does not
// fit. `fits` must hold for a prefix of the candidates only, as a line's
// width never shrinks when the line grows.
template <typename Fits>
qsizetype LastFitting(qsizetype first, qsizetype last, qsizetype guess, const Fits& fits) {
  guess = std::clamp(guess, first, last);
  qsizetype lo, hi;  // lo is taken, hi is not (hi > last: none is refused)
  if (guess > first && !fits(guess)) {
    hi = guess;
    for (qsizetype step = 1;; step *= 2) {
      lo = hi - step;
      if (lo <= first) {
        lo = first;
        break;
      }
      if (fits(lo)) break;
      hi = lo;
    }
  } else {
    lo = guess;
    for (qsizetype step = 1;; step *= 2) {
      hi = lo + step;
      if (hi > last) {
        hi = last + 1;
        break;
      }
      if (!fits(hi)) break;
      lo = hi;
    }
  }
  while (hi - lo > 1) {
    const qsizetype mid = lo + (hi - lo) / 2;
    if (fits(mid))
      lo = mid;
    else
      hi = mid;
  }
  return lo;
}

// One paragraph with its estimates, measured piecewise.
struct Measured {
  const Layout& lay;
  QStringView text;
  PrefixWidths estimate;

  Measured(const Layout& l, QStringView s) : lay(l), text(s), estimate(l, s) {}

  int Width(qsizetype from, qsizetype to) const { return lay.Width(text.mid(from, to - from)); }

  // Whether text[from, to) is no wider than `width`. A long piece is not
  // measured whole: first a prefix somewhat longer than what is estimated
  // to fit, and when that is too wide already, so is the piece.
  bool Fits(qsizetype from, qsizetype to, int width) const {
    qsizetype probe = from + std::max<qsizetype>(16, (estimate.EstimatedEnd(from, width) - from) * 5 / 4 + 8);
    while (probe < to) {
      if (text[probe - 1].isHighSurrogate()) ++probe;
      if (probe >= to) break;
      if (Width(from, probe) > width) return false;
      probe = from + 2 * (probe - from);
    }
    return Width(from, to) <= width;
  }
};

// Removes the "&" marks; returns the index of the underlined character.
int StripPrefix(QString& s, bool hide) {
  QString out;
  out.reserve(s.size());
  int underline = -1;
  for (qsizetype i = 0; i < s.size(); ++i) {
    if (s[i] == u'&' && i + 1 < s.size()) {
      ++i;
      if (s[i] != u'&' && !hide) underline = int(out.size());
      out += s[i];
    } else if (s[i] != u'&') {
      out += s[i];
    }
  }
  s = out;
  return underline;
}

// The longest head of `s` (never ending inside a surrogate pair) that
// `fits` allows, from 0 to `most` characters; 0 when none does.
template <typename Fits>
qsizetype LongestHead(const Measured& m, qsizetype most, int width, const Fits& fits) {
  const qsizetype guess = std::min(m.estimate.EstimatedEnd(0, width), most);
  qsizetype head = LastFitting(0, most, guess, fits);
  if (head > 0 && m.text[head - 1].isHighSurrogate()) --head;
  return head;
}

// Shortens `s` to fit `width` with "..." at the end.
QString EndEllipsis(const Layout& lay, const QString& s, int width) {
  const QString dots = QStringLiteral("...");
  const Measured m(lay, s);
  const int room = width - lay.Width(dots);
  const qsizetype head = LongestHead(m, s.size(), room, [&](qsizetype h) { return lay.Width(s.left(h) + dots) <= width; });
  return s.left(head) + dots;
}

// Shortens a path to fit `width`: "...", then the last part, is kept, and as
// much of the start as fits goes before it.
QString PathEllipsis(const Layout& lay, const QString& s, int width) {
  const qsizetype cut = std::max(s.lastIndexOf(u'\\'), s.lastIndexOf(u'/'));
  if (cut < 0) return EndEllipsis(lay, s, width);
  const QString tail = s.mid(cut);
  const QString dots = QStringLiteral("...");
  const QString dotsTail = dots + tail;
  const Measured tailOnly(lay, dotsTail);
  if (!tailOnly.Fits(0, dotsTail.size(), width)) return EndEllipsis(lay, dotsTail, width);
  const Measured m(lay, QStringView(s).left(cut));
  const int room = width - lay.Width(dots + tail);
  const qsizetype head =
      LongestHead(m, cut, room, [&](qsizetype h) { return lay.Width(s.left(h) + dots + tail) <= width; });
  return s.left(head) + dots + tail;
}

// A piece of a paragraph: where a wrapped line starts and how long it is.
struct Span {
  qsizetype start = 0;
  qsizetype length = 0;
};

// Word-wraps one paragraph into lines no wider than `width` where the
// words allow it; with `break_words`, a word wider than a line is broken
// where the line ends, as an edit control does.
void Wrap(const Layout& lay, const QString& para, int width, bool break_words, std::vector<Span>& out) {
  if (para.isEmpty()) {
    out.push_back({0, 0});
    return;
  }
  const Measured m(lay, para);
  const qsizetype n = para.size();
  // Where a line may end: after each word (and at the very start, before
  // blanks that open the paragraph).
  std::vector<qsizetype> ends;
  for (qsizetype i = 0; i <= n; ++i)
    if ((i == n || para[i] == u' ') && (i == 0 || para[i - 1] != u' ')) ends.push_back(i);
  qsizetype pos = 0;
  while (pos < n) {
    const qsizetype first = qsizetype(std::lower_bound(ends.begin(), ends.end(), pos) - ends.begin());
    const qsizetype last = qsizetype(ends.size()) - 1;
    const qsizetype estimated = m.estimate.EstimatedEnd(pos, width);
    const qsizetype guess =
        qsizetype(std::upper_bound(ends.begin(), ends.end(), estimated) - ends.begin()) - 1;
    // The first word stays on the line even when it is wider.
    qsizetype lineEnd = ends[size_t(LastFitting(first, last, guess, [&](qsizetype k) {
      return m.Fits(pos, ends[size_t(k)], width);
    }))];
    if (break_words && !m.Fits(pos, lineEnd, width)) {
      const qsizetype fit = LastFitting(pos + 1, lineEnd, estimated, [&](qsizetype e) { return m.Fits(pos, e, width); });
      qsizetype low = fit - pos;
      if (low < lineEnd - pos && para[fit - 1].isHighSurrogate()) low += low > 1 ? -1 : 1;
      lineEnd = pos + low;
    }
    out.push_back({pos, lineEnd - pos});
    pos = lineEnd;
    while (pos < n && para[pos] == u' ') ++pos;
  }
}

}  // namespace

qint64 DrawTextMeasuredCharacters() { return measured_characters; }

int DrawText(TCanvas& canvas, const QString& source, TRect& rect, unsigned format) {
  const QFont font = canvas.Font().ToQFont();
  const QFontMetrics fm(font);
  const QFontMetricsF fmf(font);
  const Layout lay{fm, fmf, (format & DT_EXPANDTABS) != 0, 8 * fm.averageCharWidth()};
  const int lineHeight = fm.height();
  const bool single = format & DT_SINGLELINE;

  QString text = source;
  int underline = -1;
  if (!(format & DT_NOPREFIX)) underline = StripPrefix(text, format & DT_HIDEPREFIX);

  if (text.isEmpty()) {
    if (format & DT_CALCRECT) {
      rect.Right = rect.Left;
      rect.Bottom = rect.Top;
    }
    return 0;
  }

  // Paragraphs, then lines; the accelerator's index follows the text.
  std::vector<Line> lines;
  {
    std::vector<QString> paras;
    std::vector<int> paraStart;
    if (single) {
      QString one = text;
      one.remove(u'\r');
      one.remove(u'\n');
      // An accelerator after removed line breaks moves left with the text.
      if (underline >= 0) {
        int removed = 0;
        for (int i = 0; i < underline && i < text.size(); ++i)
          if (text[i] == u'\r' || text[i] == u'\n') ++removed;
        underline -= removed;
      }
      paras.push_back(one);
      paraStart.push_back(0);
    } else {
      qsizetype start = 0;
      for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == u'\r' || text[i] == u'\n') {
          paras.push_back(text.mid(start, i - start));
          paraStart.push_back(int(start));
          if (i < text.size() && text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
          start = i + 1;
        }
      }
    }
    for (size_t p = 0; p < paras.size(); ++p) {
      std::vector<Span> wrapped;
      if ((format & DT_WORDBREAK) && !single)
        Wrap(lay, paras[p], rect.Width(), (format & DT_EDITCONTROL) != 0, wrapped);
      else
        wrapped.push_back({0, paras[p].size()});
      for (const Span& w : wrapped) {
        Line line{paras[p].mid(w.start, w.length), -1};
        const int u = underline - paraStart[p] - int(w.start);
        if (underline >= 0 && u >= 0 && u < w.length) line.underline = u;
        lines.push_back(std::move(line));
      }
    }
  }

  // Ellipses shorten lines that do not fit.
  if (format & (DT_END_ELLIPSIS | DT_PATH_ELLIPSIS | DT_WORD_ELLIPSIS)) {
    for (Line& line : lines) {
      if (lay.Width(line.text) <= rect.Width()) continue;
      const QString before = line.text;
      line.text = (format & DT_PATH_ELLIPSIS) ? PathEllipsis(lay, line.text, rect.Width())
                                              : EndEllipsis(lay, line.text, rect.Width());
      if (line.underline >= 0 &&
          (line.underline >= line.text.size() - 3 || !before.startsWith(line.text.left(line.underline + 1))))
        line.underline = -1;
    }
  }

  int width = 0;
  for (const Line& line : lines) width = std::max(width, lay.Width(line.text));
  const int height = lineHeight * int(lines.size());

  if (format & DT_CALCRECT) {
    rect.Right = rect.Left + width;
    rect.Bottom = rect.Top + height;
    return height;
  }

  int y = rect.Top;
  if (single && (format & DT_VCENTER)) y = rect.Top + (rect.Height() - lineHeight) / 2;
  if (single && (format & DT_BOTTOM)) y = rect.Bottom - lineHeight;
  const TRect clip = rect;
  const TRect* clipPtr = (format & DT_NOCLIP) ? nullptr : &clip;
  const int top = y;
  for (const Line& line : lines) {
    const int lineWidth = lay.Width(line.text);
    int x = rect.Left;
    if (format & DT_CENTER) x = rect.Left + (rect.Width() - lineWidth) / 2;
    if (format & DT_RIGHT) x = rect.Right - lineWidth;
    // Draw the tab-separated pieces at their stops.
    int pieceX = 0;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= line.text.size(); ++i) {
      if (i < line.text.size() && line.text[i] != u'\t') continue;
      const QString piece = line.text.mid(start, i - start);
      const int u = line.underline - int(start);
      canvas.TextRun(x + pieceX, y, piece, clipPtr, (u >= 0 && u < piece.size()) ? u : -1, 1);
      pieceX += Advance(fm, piece);
      if (i < line.text.size() && lay.expandTabs && lay.tabWidth > 0)
        pieceX = (pieceX / lay.tabWidth + 1) * lay.tabWidth;
      start = i + 1;
    }
    y += lineHeight;
  }
  if (single && (format & (DT_VCENTER | DT_BOTTOM))) return top - rect.Top + height;
  return height;
}
