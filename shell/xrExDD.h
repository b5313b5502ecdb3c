#pragma once
// TExDragDrop: makes a control accept files dropped on it from a file
// manager (or from the explorer controls) and reports them in Items through
// OnDropped. Only local files count; other dropped URLs are left out.
//
// The window system hands a drop to the widget under the pointer that takes
// drops: in a view that is its viewport or the view itself (over the header
// or the frame), never the control around them. So the target watches the
// control and every widget inside it, those made later included, and takes
// a drag of files wherever in the control it lands, ahead of the control's
// own drag handling. Drags that carry no files stay the control's business
// (a list's rows dragged to a new place).

#include <QPointer>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

#include "platform/gui/Component.h"

class QMimeData;
class QObject;
class QWidget;
class TWinControl;

class TExDragDrop : public TComponent {
 public:
  explicit TExDragDrop(TComponent* owner = nullptr);
  ~TExDragDrop() override;

  // The paths of the last drop, in the order the drag gave them.
  const QStringList& Items() const { return items_; }
  TWinControl* Control() const { return control_; }
  // Hooks the control for drops (and unhooks the previous one); null unhooks.
  void SetControl(TWinControl* control);

  std::function<void(TComponent* sender, int items_count)> OnDropped;

  // Whether a drag carries files this target takes.
  static bool AcceptsData(const QMimeData* data);
  // Takes the files of a drop: fills Items and fires OnDropped.
  void HandleDropFiles(const QMimeData* data);

  // Watches `widget` and the widgets inside it (a widget added to the
  // control after SetControl comes here).
  void HookWidgets(QWidget* widget);

 protected:
  void Notification(TComponent* component, TOperation operation) override;

 private:
  void Unhook();

  QStringList items_;
  TWinControl* control_ = nullptr;
  bool accepted_drops_before_ = false;
  std::unique_ptr<QObject> filter_;
  std::vector<QPointer<QWidget>> hooked_;
};
