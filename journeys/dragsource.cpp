// A stand-in for another program's file manager: a window that starts an X
// drag of the files named on its command line (as text/uri-list) when the
// mouse is pressed on it and moved. Journeys drag from it onto the burner.
//
//   journey-dragsource FILE...

#include <QApplication>
#include <QDrag>
#include <QFileInfo>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>

namespace {

class DragSource final : public QLabel {
 public:
  explicit DragSource(const QList<QUrl>& urls) : urls_(urls) {
    QStringList names;
    for (const QUrl& url : urls) names << url.fileName();
    setText("Drag me: " + names.join(", "));
    setAlignment(Qt::AlignCenter);
    setWindowTitle("Journey drag source");
    setStyleSheet("background: #ffe9a8; font-size: 14px;");
  }

 protected:
  void mousePressEvent(QMouseEvent* event) override { press_ = event->position().toPoint(); }

  void mouseMoveEvent(QMouseEvent* event) override {
    if (!(event->buttons() & Qt::LeftButton)) return;
    if ((event->position().toPoint() - press_).manhattanLength() < QApplication::startDragDistance()) return;
    auto* data = new QMimeData;
    data->setUrls(urls_);
    auto* drag = new QDrag(this);
    drag->setMimeData(data);
    // What the target under the pointer last answered, for a journey that
    // lets go only once the target takes the drop: a slow target answers late.
    connect(drag, &QDrag::actionChanged, this, [](Qt::DropAction answered) {
      std::printf("target %s\n", answered == Qt::IgnoreAction ? "refuses" : "accepts");
      std::fflush(stdout);
    });
    const Qt::DropAction action = drag->exec(Qt::CopyAction);
    // The journey reads the outcome from here: whether the target took it.
    std::printf("drop %s\n", action == Qt::IgnoreAction ? "refused" : "accepted");
    std::fflush(stdout);
  }

 private:
  QList<QUrl> urls_;
  QPoint press_;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QList<QUrl> urls;
  for (int i = 1; i < argc; ++i) urls << QUrl::fromLocalFile(QFileInfo(QString::fromLocal8Bit(argv[i])).absoluteFilePath());
  DragSource source(urls);
  source.resize(360, 120);
  source.move(20, 820);
  source.show();
  return app.exec();
}
