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
// DragKind dkDock makes the drag a docking drag (BeginDockDrag): it stays
// inside the program, an outline of where the control would go follows
// the mouse, and OnStartDock and OnEndDock run in place of OnStartDrag and
// OnEndDrag. A control with DockSite set takes docking drags: asked through
// GetSiteInfo whether it takes the control at all, through DockOver with
// every move over it, and DockDrop docks the control into it (by default
// the control becomes its child where the outline lies). Released over no
// site that takes it, the control stays where it is, or goes where the
// drag's starter floats it; Esc cancels the drag and leaves it in place.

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

// The mime type of a drag started by a control of this program.
inline constexpr const char* kControlDragMime = "application/x-burner-control-drag";

// The control `object` belongs to (itself or its nearest control parent).
TControl* FindControlOf(QObject* object);

// The drawn cursor for DragCursor `cursor`; null where the desktop's drag
// cursor is shown.
QPixmap DragCursorPixmap(TCursor cursor);

class TDockDragRun;

// A docking drag under way, as its dock sites see it.
class TDragDockObject {
 public:
  TControl* Control() const;
  // Where the control would lie, on the screen: the outline.
  TRect DockRect() const { return dock_rect_; }
  // The mouse, on the screen.
  TPoint DragPos() const { return drag_pos_; }
  // The dock site the mouse is over (asked through DockOver), or null.
  TControl* DragTarget() const;
  // Ends the drag: with `drop` it docks the control into the site the
  // mouse is over (DockDrop) or, over none, floats it as a release would;
  // without, the control stays where it is. OnEndDock runs either way.
  void EndDrag(bool drop);

 private:
  friend class TDockDragRun;
  explicit TDragDockObject(TDockDragRun* run) : run_(run) {}
  TDockDragRun* run_;
  TRect dock_rect_;
  TPoint drag_pos_;
};

// How a docking drag starts.
struct TDockDragStart {
  TRect Frame;  // the outline, on the screen
  TPoint From;  // the mouse, on the screen
  // Runs for a release over no site that takes the control, with the
  // outline's rectangle; without it the control stays where it is.
  std::function<void(const TRect& frame)> Float;
};

// Starts a docking drag of `control` at once (with the left button held):
// OnStartDock runs when the control is a drag client, then the outline
// follows the mouse until the release or Esc. It returns as the drag
// starts; the drag runs on in the program's event loop. A site under the
// mouse as the drag starts takes no part until the mouse has left it, so
// a drag can begin on the site the control lies in. False when another
// docking drag runs.
bool BeginDockDrag(TControl* control, TDockDragStart start);
// The docking drag under way, or null.
TDragDockObject* DockDragObject();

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
  // the desktop's drag distance). A plain drag has ended when the call
  // that starts it returns; a docking drag runs on (BeginDockDrag).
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

  // Whether docking drags dock into the control.
  bool DockSite() const { return dock_site_; }
  void SetDockSite(bool value) { dock_site_ = value; }
  // The site's side of a docking drag of `client`. GetSiteInfo: whether
  // the site takes it at all (canDock, true when asked) and where the
  // mouse must be for it (influenceRect, on the screen: the site's own
  // rectangle); a control never docks into itself or into a control
  // inside it. Then OnGetSiteInfo.
  virtual void GetSiteInfo(TControl* client, TRect& influenceRect, const TPoint& mousePos, bool& canDock);
  // Asked as the drag comes over the site (dsDragEnter), with each move
  // over it (dsDragMove) and as it goes (dsDragLeave): whether a release
  // now docks the control here (accept, true when asked). OnDockOver.
  virtual void DockOver(TDragDockObject& source, int x, int y, TDragState state, bool& accept);
  // Takes the control: it becomes the site's child where the outline
  // lies, then OnDockDrop. x, y: the mouse in the site's coordinates.
  virtual void DockDrop(TDragDockObject& source, int x, int y);

  std::function<void(TControl* sender, TControl* client, TRect& influenceRect, const TPoint& mousePos,
                     bool& canDock)>
      OnGetSiteInfo;
  std::function<void(TControl* sender, TDragDockObject& source, int x, int y, TDragState state, bool& accept)>
      OnDockOver;
  std::function<void(TControl* sender, TDragDockObject& source, int x, int y)> OnDockDrop;

 protected:
  // Whether a drag waits for the mouse to move far enough.
  bool DragPending() const { return pending_; }
  // BeginDrag(false, threshold) from `from` (the control's coordinates),
  // for a press the control has just seen there.
  void BeginDragFrom(const QPoint& from, int threshold = -1);
  // The control's mouse moved to `p` (its coordinates) with `buttons`
  // held: starts a pending drag once past its threshold. True when a drag
  // started (a plain one has ended by the time this returns; a docking
  // drag has the mouse until its release).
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
  friend class TDockDragRun;
  friend bool BeginDockDrag(TControl* control, TDockDragStart start);
  // Runs the drag; `from` is the mouse on the screen, `grip` the point of
  // the control (its coordinates) the press took.
  void RunDrag(const QPoint& from, const QPoint& grip);

  TControl* control_;
  TDragMode drag_mode_ = dmManual;
  TCursor drag_cursor_ = crDrag;
  TDragKind drag_kind_ = dkDrag;
  bool dragging_ = false;
  bool dock_site_ = false;
  bool pending_ = false;
  QPoint pending_from_;
  int pending_threshold_ = 0;
};
