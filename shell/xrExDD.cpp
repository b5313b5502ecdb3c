#include "shell/xrExDD.h"

#include <QChildEvent>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QObject>
#include <QUrl>
#include <QWidget>
#include <algorithm>

#include "platform/gui/Application.h"
#include "platform/gui/Controls.h"

namespace {

// The files are read, never moved: a drop is a copy whenever the drag
// offers one, so no source removes what it dragged here.
void AcceptAsCopy(QDropEvent* drop) {
  if (drop->possibleActions() & Qt::CopyAction) {
    drop->setDropAction(Qt::CopyAction);
    drop->accept();
  } else {
    drop->acceptProposedAction();
  }
}

// Sees the drag and drop events of the hooked widgets before they do, and
// hooks the widgets added to them.
class DropFilter final : public QObject {
 public:
  explicit DropFilter(TExDragDrop* target) : target_(target) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    switch (event->type()) {
      case QEvent::ChildAdded: {
        QObject* child = static_cast<QChildEvent*>(event)->child();
        if (child->isWidgetType()) target_->HookWidgets(static_cast<QWidget*>(child));
        break;
      }
      case QEvent::DragEnter:
      case QEvent::DragMove: {
        auto* drag = static_cast<QDropEvent*>(event);
        if (!TExDragDrop::AcceptsData(drag->mimeData())) break;
        AcceptAsCopy(drag);
        return true;
      }
      case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        if (!TExDragDrop::AcceptsData(drop->mimeData())) break;
        AcceptAsCopy(drop);
        target_->HandleDropFiles(drop->mimeData());
        return true;
      }
      default:
        break;
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  TExDragDrop* target_;
};

}  // namespace

TExDragDrop::TExDragDrop(TComponent* owner) : TComponent(owner) {}

TExDragDrop::~TExDragDrop() { Unhook(); }

bool TExDragDrop::AcceptsData(const QMimeData* data) {
  if (!data || !data->hasUrls()) return false;
  for (const QUrl& url : data->urls()) {
    if (url.isLocalFile()) return true;
  }
  return false;
}

void TExDragDrop::HookWidgets(QWidget* widget) {
  if (!filter_ || !widget) return;
  const bool hooked = std::any_of(hooked_.begin(), hooked_.end(),
                                  [widget](const QPointer<QWidget>& w) { return w == widget; });
  if (!hooked) {
    widget->installEventFilter(filter_.get());
    hooked_.emplace_back(widget);
  }
  for (QWidget* child : widget->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) HookWidgets(child);
}

void TExDragDrop::Unhook() {
  if (!control_) return;
  for (const QPointer<QWidget>& widget : hooked_)
    if (widget) widget->removeEventFilter(filter_.get());
  hooked_.clear();
  control_->setAcceptDrops(accepted_drops_before_);
  RemoveFreeNotification(control_);
  control_ = nullptr;
  filter_.reset();
}

void TExDragDrop::SetControl(TWinControl* control) {
  if (control == control_) return;
  Unhook();
  if (!control) return;
  control_ = control;
  FreeNotification(control_);
  filter_ = std::make_unique<DropFilter>(this);
  accepted_drops_before_ = control_->acceptDrops();
  control_->setAcceptDrops(true);
  HookWidgets(control_);
}

void TExDragDrop::Notification(TComponent* component, TOperation operation) {
  TComponent::Notification(component, operation);
  if (operation == TOperation::opRemove && component == control_) {
    // The control is going, and the widgets inside it with it: there is
    // nothing left to unhook.
    control_ = nullptr;
    hooked_.clear();
    filter_.reset();
  }
}

void TExDragDrop::HandleDropFiles(const QMimeData* data) {
  items_.clear();
  if (data) {
    for (const QUrl& url : data->urls()) {
      if (url.isLocalFile()) items_.push_back(url.toLocalFile());
    }
  }
  const int count = static_cast<int>(items_.size());
  if (OnDropped) CallGuarded(this, [&] { OnDropped(this, count); });
}
