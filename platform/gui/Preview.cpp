#include "platform/gui/Preview.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QTextStream>
#include <exception>
#include <map>

#include "platform/core/AtomicFile.h"
#include "platform/gui/Application.h"
#include "platform/gui/Forms.h"

namespace {

std::map<QString, PreviewFactory>& Registry() {
  static std::map<QString, PreviewFactory> windows;
  return windows;
}

void Settle(int ms) {
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

}  // namespace

const char* const kPreviewUsage =
    "usage: gui-preview WINDOW [--output FILE] [--screen]\n"
    "       gui-preview --list\n"
    "\n"
    "Shows the window WINDOW, lets it paint and saves a PNG of it.\n"
    "\n"
    "  --output FILE  the PNG to write (default: WINDOW.png)\n"
    "  --screen       save what the display shows, not the window's own rendering\n"
    "  --list         name every window it can show\n"
    "  -h, --help     print this and exit\n"
    "\n"
    "It needs a display, or QT_QPA_PLATFORM=offscreen; scripts/screenshot runs it\n"
    "under Xvfb. Exits 0 when the PNG is written, 1 when it is not, 2 for a bad\n"
    "command line.\n";

void RegisterPreviewWindow(const QString& name, PreviewFactory factory) {
  Registry()[name] = std::move(factory);
}

QStringList PreviewWindowNames() {
  QStringList names;
  for (auto& [name, factory] : Registry()) names << name;
  return names;
}

int RunPreview(const QStringList& arguments) {
  QTextStream err(stderr);
  QTextStream out(stdout);
  QString window, output;
  bool screen = false;
  for (qsizetype i = 0; i < arguments.size(); ++i) {
    const QString& a = arguments[i];
    if (a == "--list") {
      for (const QString& name : PreviewWindowNames()) out << name << "\n";
      return 0;
    } else if (a == "--output" && i + 1 < arguments.size()) {
      output = arguments[++i];
    } else if (a == "--screen") {
      screen = true;
    } else if (a.startsWith("--")) {
      err << "gui-preview: unknown option " << a << "\n\n" << kPreviewUsage;
      return 2;
    } else {
      window = a;
    }
  }
  if (window.isEmpty()) {
    err << kPreviewUsage;
    return 2;
  }
  auto it = Registry().find(window);
  if (it == Registry().end()) {
    err << "gui-preview: no window named \"" << window << "\"; --list shows them\n";
    return 2;
  }
  if (output.isEmpty()) output = window + ".png";
  std::unique_ptr<TCustomForm> form;
  try {
    form = it->second();
  } catch (const std::exception& e) {
    // A skin in the Skins folder the loader refuses, most often.
    err << "gui-preview: cannot show \"" << window << "\": " << QString::fromUtf8(e.what()) << "\n";
    return 1;
  }
  form->SetPosition(poDesigned);
  form->move(0, 0);
  form->Show();
  form->raise();
  Settle(300);
  QImage image;
  if (screen && form->screen()) {
    // What the display server shows, not what the widget believes it drew.
    const QRect area = form->frameGeometry();
    image = form->screen()->grabWindow(0, area.x(), area.y(), area.width(), area.height()).toImage();
  } else {
    image = form->grab().toImage();
  }
  // Written as every file of the program is: a FIFO with no reader or a
  // full device fails the run instead of hanging or passing for saved.
  QByteArray png;
  QBuffer buffer(&png);
  if (image.isNull() || !buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG")) {
    err << "gui-preview: could not save " << output << "\n";
    return 1;
  }
  try {
    WriteFileAtomically(output.toStdString(), std::string_view(png.constData(), std::size_t(png.size())));
  } catch (const std::exception& e) {
    err << "gui-preview: could not save " << output << ": " << e.what() << "\n";
    return 1;
  }
  out << output << " " << image.width() << "x" << image.height() << "\n";
  return 0;
}
