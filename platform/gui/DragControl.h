#pragma once
// Drag and drop between the program's controls, shared by every control
// that takes part (the widget hosts, the skin's own list box).
//
// A control with DragMode dmAutomatic starts a drag of itself when the left
// button, pressed on it, moves past the drag threshold; BeginDrag starts one
// the same way from code. OnStartDrag runs as the drag starts and OnEndDrag
// once it has ended, with the control that took the drop (null when none
// did). A control the drag passes over is asked through OnDragOver whether
// it takes the drop (Source is the dragged control, null for a drag from
// another program) and OnDragDrop takes it. The drag is a QDrag carrying
// kControlDragMime, so the window system's drag and drop runs it, across
// windows and with the desktop's drag cursors.
//
// DragCursor is the cursor over a control that takes the drop: crDrag
// keeps the desktop's own drag cursors; crMultiDrag and crArrow are drawn
// here (an arrow with a stack of pages, a plain arrow); other cursors show
// as crDrag.
//
// DragKind dkDock makes the drag a docking drag: OnStartDock and OnEndDock
// run in place of OnStartDrag and OnEndDrag. No control of the library is a
// dock site, so no control takes it and OnEndDock sees no target.

#include <QPoint>
#include <QPointer>
#include <functional>

#include "platform/gui/Controls.h"

class QEvent;
class QMimeData;
class QObject;
class QPixmap;

enum TDragState { dsDragEnter, dsDragLeave, dsDragMove };
enum TDragMode { dmManual, dmAutomatic };
enum TDragKind { dkDrag, dkDock };

// The mime types of a drag and of a docking drag started by a control of
// this program.
inline constexpr const char* kControlDragMime = "application/x-burner-control-drag";
inline constexpr const char* kControlDockMime = "application/x-burner-control-dock";

// The control `object` belongs to (itself or its nearest control parent).
TControl* FindControlOf(QObject* object);

// The drawn cursor for DragCursor `cursor`; null where the desktop's drag
// cursor is shown.
QPixmap DragCursorPixmap(TCursor cursor);

class TDragClient {
 public:
  explicit TDragClient(TControl* control) : control_(control) {}
  virtual ~TDragClient() = default;

  TDragMode DragMode() const { return drag_mode_; }
  void SetDragMode(TDragMode mode) { drag_mode_ = mode; }
  TCursor DragCursor() const { return drag_cursor_; }
  void SetDragCursor(TCursor cursor) { drag_cursor_ = cursor; }
  TDragKind DragKind() const { return drag_kind_; }
  void SetDragKind(TDragKind kind) { drag_kind_ = kind; }
  bool Dragging() const { return dragging_; }

  // Starts a drag of the control: at once when `immediate` (with the left
  // button down, as in a press handler), else once the mouse, its left
  // button held, has moved `threshold` pixels from where it is now (-1:
  // the desktop's drag distance).
  void BeginDrag(bool immediate, int threshold = -1);
  // Asks OnDragOver; without a handler nothing is accepted.
  bool DragOver(TControl* source, int x, int y, TDragState state);
  void DragDrop(TControl* source, int x, int y);

  std::function<void(TControl* sender, TControl* source, int x, int y, TDragState state, bool& accept)>
      OnDragOver;
  std::function<void(TControl* sender, TControl* source, int x, int y)> OnDragDrop;
  std::function<void(TControl* sender)> OnStartDrag;
  std::function<void(TControl* sender, TControl* target, int x, int y)> OnEndDrag;
  std::function<void(TControl* sender)> OnStartDock;
  std::function<void(TControl* sender, TControl* target, int x, int y)> OnEndDock;

 protected:
  // Whether a drag waits for the mouse to move far enough.
  bool DragPending() const { return pending_; }
  // BeginDrag(false, threshold) from `from` (the control's coordinates),
  // for a press the control has just seen there.
  void BeginDragFrom(const QPoint& from, int threshold = -1);
  // The control's mouse moved to `p` (its coordinates) with `buttons`
  // held: starts a pending drag once past its threshold. True when a drag
  // ran (it has ended by the time this returns).
  bool DragMouseMove(const QPoint& p, Qt::MouseButtons buttons);
  // The button went up before the drag started: no drag.
  void CancelPendingDrag() { pending_ = false; }
  // A drag-and-drop event that reached the control or a widget inside it,
  // at `p` in the control's coordinates: asks OnDragOver, or drops.
  void HandleDragEvent(QEvent* event, const QPoint& p);

  // Where the drop would land, for views that mark it.
  virtual void DragHover(int x, int y) { (void)x, (void)y; }
  virtual void DragEnded() {}
  // The data a drag of this control carries besides the control mime type.
  virtual void FillDragData(QMimeData& data) { (void)data; }
  // The object the drag is started from (the control, or the inner widget
  // of a host).
  virtual QObject* DragSource() { return control_; }

 private:
  void RunDrag();

  TControl* control_;
  TDragMode drag_mode_ = dmManual;
  TCursor drag_cursor_ = crDrag;
  TDragKind drag_kind_ = dkDrag;
  bool dragging_ = false;
  bool pending_ = false;
  QPoint pending_from_;
  int pending_threshold_ = 0;
};
