// Text layout against the length of the text: DrawText wrapping one
// unbroken word and a text of short words, as a message box lays out its
// text, set against Qt's own wrapping of the same text (QFontMetrics'
// bounding rectangle) in the same run; and a whole message box naming a
// long name. Each runs from 1,000 to 1,048,576 characters; the complexity
// line under each family says how its time grows with the length (it should
// read N, not N^2), and the items per second stay flat when it is linear.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFontMetrics>
#include <climits>
#include <cstdlib>

#include "platform/gui/Canvas.h"
#include "platform/gui/DrawText.h"
#include "platform/gui/MessageWindow.h"

namespace {

constexpr int kWidth = 600;
constexpr unsigned kBoxFormat = DT_CALCRECT | DT_WORDBREAK | DT_EDITCONTROL | DT_EXPANDTABS | DT_NOPREFIX;

QString LongWord(int length) { return QString(length, u'n'); }

QString Words(int length) {
  const QString words = QStringLiteral("the quick brown fox jumps over a lazy dog ");
  QString text;
  text.reserve(length);
  while (text.size() < length) text += words;
  text.truncate(length);
  return text;
}

void Lengths(benchmark::internal::Benchmark* b) {
  for (int n = 1024; n <= 1 << 20; n *= 4) b->Arg(n);
  b->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);
}

void RunDrawText(benchmark::State& state, const QString& text) {
  TCanvas canvas;
  int height = 0;
  for (auto _ : state) {
    TRect r = Rect(0, 0, kWidth, 0);
    height = DrawText(canvas, text, r, kBoxFormat);
    benchmark::DoNotOptimize(height);
  }
  state.SetComplexityN(state.range(0));
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.counters["lines"] = height / std::max(1, QFontMetrics(canvas.Font().ToQFont()).height());
}

void RunQt(benchmark::State& state, const QString& text, int flags) {
  TCanvas canvas;
  const QFontMetrics fm(canvas.Font().ToQFont());
  for (auto _ : state) {
    const QRect r = fm.boundingRect(QRect(0, 0, kWidth, INT_MAX), flags, text);
    benchmark::DoNotOptimize(r);
  }
  state.SetComplexityN(state.range(0));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void DrawTextLongWord(benchmark::State& state) { RunDrawText(state, LongWord(int(state.range(0)))); }
void QtWrapLongWord(benchmark::State& state) {
  RunQt(state, LongWord(int(state.range(0))), Qt::TextWrapAnywhere);
}
void DrawTextWords(benchmark::State& state) { RunDrawText(state, Words(int(state.range(0)))); }
void QtWrapWords(benchmark::State& state) { RunQt(state, Words(int(state.range(0))), Qt::TextWordWrap); }

// A whole box (its text shortened, measured and laid out) naming a skin of
// that many letters.
void MessageBoxNamingALongName(benchmark::State& state) {
  const QString name = LongWord(int(state.range(0)));
  MessageRequest request;
  request.caption = "Skin";
  request.text = "The skin \"" + name + "\" could not be loaded:\nCannot load the skin file \"/home/user/" +
                 name + ".mskn\". File name too long\n\nThe program goes on with the default skin.";
  request.icon = MessageIcon::Warning;
  request.buttons = {mrOk};
  for (auto _ : state) {
    TMessageWindow box(request, nullptr);
    benchmark::DoNotOptimize(box.height());
  }
  state.SetComplexityN(state.range(0));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

BENCHMARK(DrawTextLongWord)->Apply(Lengths);
BENCHMARK(QtWrapLongWord)->Apply(Lengths);
BENCHMARK(DrawTextWords)->Apply(Lengths);
BENCHMARK(QtWrapWords)->Apply(Lengths);
BENCHMARK(MessageBoxNamingALongName)->Apply(Lengths);

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
