#include "platform/gui/Tray.h"

#include <QCursor>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWidget>

namespace {

class SystemTrayIcon final : public TrayIcon {
 public:
  SystemTrayIcon() {
    QObject::connect(&icon_, &QSystemTrayIcon::activated, [this](QSystemTrayIcon::ActivationReason reason) {
      if (!OnEvent) return;
      switch (reason) {
        case QSystemTrayIcon::Trigger:
          OnEvent(TrayEvent::Click, QCursor::pos());
          break;
        case QSystemTrayIcon::DoubleClick:
          OnEvent(TrayEvent::DoubleClick, QCursor::pos());
          break;
        case QSystemTrayIcon::Context:
          OnEvent(TrayEvent::RightClick, QCursor::pos());
          break;
        case QSystemTrayIcon::MiddleClick:
          OnEvent(TrayEvent::MiddleClick, QCursor::pos());
          break;
        default:
          break;
      }
    });
  }
  void SetIcon(const QIcon& icon) override { icon_.setIcon(icon); }
  void SetHint(const QString& hint) override { icon_.setToolTip(hint); }
  QString Hint() const override { return icon_.toolTip(); }
  void SetMenu(QMenu* menu) override { icon_.setContextMenu(menu); }
  void SetVisible(bool visible) override { icon_.setVisible(visible); }
  bool Visible() const override { return icon_.isVisible(); }
  void ShowMessage(const QString& title, const QString& text) override { icon_.showMessage(title, text); }

 private:
  QSystemTrayIcon icon_;
};

// The window that stands in for the tray: the icon and the hint, clicks as
// on a tray icon, the menu on a right click. It keeps to the screen's
// bottom-right corner, where a tray would be, and stays out of the way of
// the windows the user works in: it is not kept above them.
class FallbackWindow final : public QWidget {
 public:
  explicit FallbackWindow(TrayIcon* owner)
      : QWidget(nullptr, Qt::Tool | Qt::WindowTitleHint), owner_(owner) {
    auto* layout = new QHBoxLayout(this);
    icon_ = new QLabel(this);
    text_ = new QLabel(this);
    layout->addWidget(icon_);
    layout->addWidget(text_);
    icon_->setFixedSize(32, 32);
    setToolTip("Double-click to open");
    // It is the tray: its clicks are taken while a work waits for its drive
    // (the program's input filter lets through what carries this mark), so
    // its menu's Exit reaches the quit question then too.
    setProperty("burnerTakesInputWhileWorkWaits", true);
    // A window manager may tell the frame's size without moving or sizing
    // the window: for a while after it is shown, the window looks again
    // whether it still lies in the corner, frame and all.
    settle_.setInterval(100);
    QObject::connect(&settle_, &QTimer::timeout, this, [this] {
      if (--settle_checks_ <= 0) settle_.stop();
      if (!InCorner()) PlaceInCorner();
    });
  }
  void SetIcon(const QIcon& icon) {
    icon_->setPixmap(icon.pixmap(32, 32));
    setWindowIcon(icon);
  }
  void SetHint(const QString& hint) {
    text_->setText(hint);
    setWindowTitle(hint);
    // A window manager's title bar holds the title beside the window's
    // icon and buttons: the window is wide enough for the title in a bold
    // caption font and that room, so that the title is not cut short.
    QFont caption = font();
    caption.setBold(true);
    setMinimumWidth(QFontMetrics(caption).horizontalAdvance(hint) + kTitleBarRoom);
    adjustSize();
    PlaceInCorner();
    if (isVisible()) Settle();
  }
  // Into the bottom-right corner of the screen's free area, frame and all.
  void PlaceInCorner() {
    const QRect free = FreeArea();
    if (free.isEmpty()) return;
    placed_size_ = frameGeometry().size().expandedTo(size());
    move(free.right() + 1 - placed_size_.width(), free.bottom() + 1 - placed_size_.height());
  }
  QString HintText() const { return text_->text(); }
  QPointer<QMenu> menu;

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override {
    const QPoint at = event->globalPosition().toPoint();
    if (event->button() == Qt::LeftButton) Fire(TrayEvent::Click, at);
    if (event->button() == Qt::MiddleButton) Fire(TrayEvent::MiddleClick, at);
    if (event->button() == Qt::RightButton) {
      Fire(TrayEvent::RightClick, at);
      if (menu) menu->popup(at);
    }
  }
  void mouseDoubleClickEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton) Fire(TrayEvent::DoubleClick, event->globalPosition().toPoint());
  }
  // A window manager tells the frame's size only once the window is up:
  // the window goes back into the corner when it learns it.
  bool event(QEvent* event) override {
    const QEvent::Type type = event->type();
    if ((type == QEvent::Move || type == QEvent::Resize) && isVisible() &&
        frameGeometry().size().expandedTo(size()) != placed_size_)
      QTimer::singleShot(0, this, [this] { PlaceInCorner(); });
    if (type == QEvent::Show) Settle();
    return QWidget::event(event);
  }
  // Closing the stand-in would leave the program unreachable: it minimises.
  void closeEvent(QCloseEvent* event) override {
    event->ignore();
    showMinimized();
  }

 private:
  // Room in a title bar beside the title: the icon, three buttons and the
  // gaps between them, as window managers draw them at their usual sizes.
  static constexpr int kTitleBarRoom = 112;
  static constexpr int kSettleChecks = 30;

  void Fire(TrayEvent event, QPoint at) {
    if (owner_->OnEvent) owner_->OnEvent(event, at);
  }
  void Settle() {
    settle_checks_ = kSettleChecks;
    settle_.start();
  }
  QRect FreeArea() const {
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
  }
  bool InCorner() const {
    const QRect frame = frameGeometry();
    return frame.size() == placed_size_ && frame.bottomRight() == FreeArea().bottomRight();
  }
  TrayIcon* owner_;
  QLabel* icon_;
  QLabel* text_;
  QSize placed_size_;
  QTimer settle_;
  int settle_checks_ = 0;
};

class FallbackTrayIcon final : public TrayIcon {
 public:
  FallbackTrayIcon() : window_(std::make_unique<FallbackWindow>(this)) {}
  void SetIcon(const QIcon& icon) override { window_->SetIcon(icon); }
  void SetHint(const QString& hint) override { window_->SetHint(hint); }
  QString Hint() const override { return window_->HintText(); }
  void SetMenu(QMenu* menu) override { window_->menu = menu; }
  void SetVisible(bool visible) override {
    if (visible && !window_->isVisible()) window_->PlaceInCorner();
    window_->setVisible(visible);
  }
  bool Visible() const override { return window_->isVisible(); }
  void ShowMessage(const QString& title, const QString& text) override {
    window_->setToolTip(title + "\n" + text);
    window_->raise();
  }

 private:
  std::unique_ptr<FallbackWindow> window_;
};

}  // namespace

std::unique_ptr<TrayIcon> MakeFallbackTrayIcon() { return std::make_unique<FallbackTrayIcon>(); }

std::unique_ptr<TrayIcon> QtTrayFactory::Make() {
  if (QSystemTrayIcon::isSystemTrayAvailable()) return std::make_unique<SystemTrayIcon>();
  return MakeFallbackTrayIcon();
}

std::unique_ptr<TrayIcon> FakeTrayFactory::Make() {
  auto icon = std::make_unique<FakeTrayIcon>();
  made.push_back(icon.get());
  return icon;
}
