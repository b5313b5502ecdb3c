// Cue sheets beside APE files: whatever the text, the length read from it is
// none or a playing time ("mm:ss", seconds under a minute) that the track
// list reads back as the same number of seconds.

#include <QByteArray>
#include <QRegularExpression>
#include <QString>
#include <cstdint>
#include <cstdlib>

#include "app/Audio.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QString length =
      CueSheetLength(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
  if (length.isEmpty()) return 0;
  static const QRegularExpression form("^(\\d{2,}):([0-5]\\d)$");
  const QRegularExpressionMatch m = form.match(length);
  if (!m.hasMatch()) std::abort();
  const int minutes = m.captured(1).toInt();
  if (minutes > kMaxLengthMinutes) std::abort();
  if (LengthTextSeconds(length) != minutes * 60 + m.captured(2).toInt()) std::abort();
  return 0;
}
