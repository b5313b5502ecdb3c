// Golden pictures of the scroll bar and track bar in each of their states
// (normal, pressed parts, dragged thumb, disabled), compared pixel for
// pixel. BURNER_WRITE_GOLDEN=1 writes them anew after a deliberate change;
// look at the PNG before committing it.

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QTest>
#include <cstdlib>
#include <functional>
#include <memory>

#include "platform/gui/Forms.h"
#include "skin/se_scrollbar.h"
#include "skin/se_trackbar.h"
#include "TestPaths.h"

namespace {

// The path hangs on the source directory, so pictures are read from and written to the source tree
// whatever the working directory is.
QString GoldenImagePath(const char* name) {
  return QString(BurnerSourceDir()) + "/skin/tests/golden/" + name + ".png";
}

// With the environment variable set, the picture is saved and nothing is compared, so such a run
// passes whenever the save succeeds. Otherwise the saved picture must match in size and then in
// each pixel; the count of differing pixels in the failure message tells a stray edge from a
// wholly changed look.
void ExpectGolden(const QImage& actual, const char* name) {
  const QString path = GoldenImagePath(name);
  if (std::getenv("BURNER_WRITE_GOLDEN")) {
    ASSERT_TRUE(actual.save(path)) << path.toStdString();
    return;
  }
  QImage expected(path);
  ASSERT_FALSE(expected.isNull()) << "missing " << path.toStdString() << " (BURNER_WRITE_GOLDEN=1 makes it)";
  // A PNG may load in another pixel format. Both sides in RGB32 report full alpha, so the
  // comparison below sees colours alone.
  expected = expected.convertToFormat(QImage::Format_RGB32);
  // Must come before the loop, which reads both images at the coordinates of the actual one.
  ASSERT_EQ(actual.size(), expected.size()) << name;
  int differing = 0;
  for (int y = 0; y < actual.height(); ++y)
    for (int x = 0; x < actual.width(); ++x)
      if (actual.pixel(x, y) != expected.pixel(x, y)) ++differing;
  EXPECT_EQ(differing, 0) << name;
}

// One control on its own form, put into a state, photographed.
template <class Control>
QImage Shot(int width, int height, const std::function<void(Control*)>& setup,
            const std::function<void(Control*)>& act) {
  auto form = CreateUnique<TForm>();
  form->SetBounds(0, 0, width + 20, height + 20);
  auto* control = Create<Control>(form.get());
  control->SetParent(form.get());
  control->SetBounds(10, 10, width, height);
  // The setup runs on a control not yet shown, the act on an exposed one, so that its mouse
  // presses meet a control already laid out on screen.
  setup(control);
  form->Show();
  // A null image adds just the 2-pixel gap in Stack, so the sheet comes out too short and the size
  // check fails.
  if (!QTest::qWaitForWindowExposed(form.get())) return {};
  if (act) act(control);
  // The acts that press the mouse don't release it, so the grab catches the button still down.
  return control->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// Puts the shots under each other, 2 pixels apart. Six bars of 160x18 and one of 18x90 give a
// sheet 160 wide and 6 * 20 + 92 = 212 high.
QImage Stack(const std::vector<QImage>& shots) {
  int w = 0;
  int h = 0;
  for (const QImage& s : shots) w = std::max(w, s.width()), h += s.height() + 2;
  QImage all(w, h, QImage::Format_RGB32);
  // A new QImage holds undefined pixels; unfilled, the gaps and the space beside narrow shots
  // would differ from run to run.
  all.fill(Qt::white);
  QPainter painter(&all);
  int y = 0;
  for (const QImage& s : shots) {
    painter.drawImage(0, y, s);
    y += s.height() + 2;
  }
  return all;
}

TEST(Golden, ScrollBarStates) {
  auto setup = [](TSeCustomScrollBar* bar) {
    bar->SetPosition(30);
    bar->SetLargeChange(10);
  };
  using Act = std::function<void(TSeCustomScrollBar*)>;
  const Act acts[] = {
      nullptr,
      [](TSeCustomScrollBar* bar) { QTest::mousePress(bar, Qt::LeftButton, {}, QPoint(5, 9)); },
      [](TSeCustomScrollBar* bar) { QTest::mousePress(bar, Qt::LeftButton, {}, QPoint(bar->Width() - 5, 9)); },
      [](TSeCustomScrollBar* bar) { QTest::mousePress(bar, Qt::LeftButton, {}, QPoint(140, 9)); },
      [](TSeCustomScrollBar* bar) {
        // The thumb's place follows from position and size, so it is asked for at the time of the
        // press.
        const TRect thumb = bar->GetThumbRect();
        QTest::mousePress(bar, Qt::LeftButton, {}, QPoint(thumb.Left + 2, 9));
      },
      [](TSeCustomScrollBar* bar) { bar->SetEnabled(false); },
  };
  std::vector<QImage> shots;
  for (const Act& act : acts) shots.push_back(Shot<TSeCustomScrollBar>(160, 18, setup, act));
  shots.push_back(Shot<TSeCustomScrollBar>(18, 90, [](TSeCustomScrollBar* bar) {
    bar->SetKind(sbVertical);
    bar->SetPageSize(30);
    bar->SetPosition(40);
  }, nullptr));
  ExpectGolden(Stack(shots), "scrollbar");
}

TEST(Golden, TrackBarStates) {
  using Setup = std::function<void(TSeCustomTrackBar*)>;
  const Setup setups[] = {
      [](TSeCustomTrackBar*) {},
      [](TSeCustomTrackBar* bar) {
        bar->SetTickMarks(tmTopLeft);
        bar->SetIntervalHighlightType(htLowInterval);
      },
      [](TSeCustomTrackBar* bar) { bar->SetTickMarks(tmBoth); },
      [](TSeCustomTrackBar* bar) { bar->SetEnabled(false); },
  };
  std::vector<QImage> shots;
  for (const Setup& setup : setups) shots.push_back(Shot<TSeCustomTrackBar>(150, 45, setup, nullptr));
  shots.push_back(Shot<TSeCustomTrackBar>(150, 45, [](TSeCustomTrackBar*) {}, [](TSeCustomTrackBar* bar) {
    // Pressing at the pixel of the current position takes hold of the thumb, wherever the default
    // position puts it.
    const int pixel = bar->Geometry().PixelFromPosition(bar->Position());
    QTest::mousePress(bar, Qt::LeftButton, {}, QPoint(pixel, 15));
  }));
  ExpectGolden(Stack(shots), "trackbar");
}

}  // namespace
