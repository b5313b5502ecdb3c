#pragma once
// TWidgetHost: the base of the standard controls that show a Qt widget (an
// edit, a button, a view) inside the control. The inner widget fills the
// control and takes its focus. Its mouse and key events reach the host's
// events (OnMouseDown, OnClick, OnKeyDown, ...) after the widget has acted
// on a press, so a handler already sees the new selection or caret; a key
// handler that zeroes the key keeps it from the widget, as on the host.
//
// Drag and drop is the library's (DragControl.h): OnDragOver decides
// whether a drop is accepted, OnDragDrop takes it, and DragMode dmAutomatic
// starts a drag of the control itself when the mouse moves with the left
// button held. Drops on the inner widget or a view's viewport count as
// drops on the host.
//
// Scrolling controls answer WM_VSCROLL / WM_HSCROLL (code in the low word,
// thumb position in the high word) and report their scroll bars through
// ScrollInfo, for overlay scroll bars drawn by a skin.

#include <QPointer>
#include <cstdint>
#include <functional>

#include "platform/gui/Controls.h"
#include "platform/gui/DragControl.h"
#include "platform/gui/Forms.h"

class QAbstractScrollArea;
class QMimeData;
class TPopupMenu;

enum TScrollBarKind { sbHorizontal, sbVertical };
// A control's border: bsNone or bsSingle (the form's styles, as on the host).
using TBorderStyle = TFormBorderStyle;

constexpr unsigned WM_HSCROLL = 0x0114;
constexpr unsigned WM_VSCROLL = 0x0115;
enum : int {
  SB_LINEUP = 0,
  SB_LINELEFT = 0,
  SB_LINEDOWN = 1,
  SB_LINERIGHT = 1,
  SB_PAGEUP = 2,
  SB_PAGELEFT = 2,
  SB_PAGEDOWN = 3,
  SB_PAGERIGHT = 3,
  SB_THUMBPOSITION = 4,
  SB_THUMBTRACK = 5,
  SB_TOP = 6,
  SB_LEFT = 6,
  SB_BOTTOM = 7,
  SB_RIGHT = 7,
  SB_ENDSCROLL = 8
};

// One scroll bar of a control: range, page and position, and where the bar
// stands in the control's own coordinates.
struct TScrollInfo {
  bool Visible = false;
  int Min = 0;
  int Max = 0;
  int PageSize = 0;
  int Position = 0;
  TRect BarRect;
};

class TWidgetHost : public TWinControl, public TDragClient {
  Q_OBJECT

 public:
  explicit TWidgetHost(TComponent* owner = nullptr);
  ~TWidgetHost() override;

  QWidget* Inner() const { return inner_; }

  // The popup shown by a right click (null for none); the control does not
  // own it and forgets it when it is freed.
  TPopupMenu* PopupMenu() const { return popup_menu_; }
  void SetPopupMenu(TPopupMenu* menu);

  TBorderStyle BorderStyle() const { return border_style_; }
  void SetBorderStyle(TBorderStyle style);

  // False when the control has no scroll bars at all.
  bool ScrollInfo(TScrollBarKind kind, TScrollInfo& info) const;

  std::function<void(TControl* sender, TPoint mouse, bool& handled)> OnContextPopup;

 protected:
  // Makes `inner` the widget shown; `area` is its scrolling part (views,
  // edits), whose viewport receives mouse and drop events.
  void SetInner(QWidget* inner, QAbstractScrollArea* area = nullptr);
  // Whether a click on the inner widget is a host click (buttons raise
  // their own from the widget's clicked signal).
  void SetForwardClicks(bool forward) { forward_clicks_ = forward; }
  QObject* DragSource() override;
  void Dispatch(TMessage& message) override;
  void Notification(TComponent* component, TOperation operation) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void FontChanged() override;
  void ColorChanged() override;
  void EnabledChanged() override;
  QAbstractScrollArea* ScrollArea() const { return area_; }

 private:
  bool FilterMouse(QObject* watched, QEvent* event);
  bool FilterKey(QEvent* event);
  bool FilterDrag(QEvent* event);
  void ApplyInnerPalette();

  QWidget* inner_ = nullptr;
  QAbstractScrollArea* area_ = nullptr;
  TPopupMenu* popup_menu_ = nullptr;
  TBorderStyle border_style_ = bsSingle;
  bool forward_clicks_ = true;
  bool pressed_ = false;
  QEvent* forwarding_ = nullptr;
  // The last key event the inner widget's filter raised the key events for:
  // the same event reaching the host afterwards (the inner widget left it
  // unused) must not raise them again. The time stamp tells a new event at
  // the same address apart.
  const QKeyEvent* filtered_key_ = nullptr;
  quint64 filtered_key_time_ = 0;
};
