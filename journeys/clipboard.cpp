// Another program that reads the X clipboard, as a person pastes what they
// copied: prints the clipboard's text once it holds some, or fails after
// ten seconds. With --clear it takes the clipboard with nothing in it and
// ends, so that the text read next is copied after that. Journeys read a
// message box's words so, after Ctrl+C on it.
//
//   journey-clipboard [--clear]

#include <QClipboard>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QThread>
#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (argc > 1 && std::strcmp(argv[1], "--clear") == 0) {
    // Owned by this program, the text goes when it ends.
    clipboard->setText(QStringLiteral(" "));
    QCoreApplication::processEvents();
    return 0;
  }
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < 10000) {
    const QString text = clipboard->text();
    if (!text.trimmed().isEmpty()) {
      std::fputs(text.toLocal8Bit().constData(), stdout);
      return 0;
    }
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    QThread::msleep(50);
  }
  std::fputs("journey-clipboard: the clipboard holds no text\n", stderr);
  return 1;
}
