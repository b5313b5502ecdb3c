#include "skin/se_controlbar.h"

#include <QChildEvent>
#include <QCursor>
#include <QGuiApplication>
#include <QMouseEvent>
#include <algorithm>

#include "platform/gui/Painters.h"
#include "skin/se_drawing.h"

namespace {

constexpr int VK_CONTROL = 0x11;

TSeBandId IdOf(const TControl* control) { return reinterpret_cast<TSeBandId>(control); }

// A docking drag of a band's control ended over no dock site: the control
// floats where the outline was (its floating window moves there).
void FloatBand(TSeCustomControlBar* home, TControl* control, const TRect& insets, const TRect& frame) {
  if (!control) return;
  if (auto* floating = dynamic_cast<TSeFloatingBand*>(control->parentWidget())) {
    floating->move(frame.Left, frame.Top);
    return;
  }
  if (home && control->Parent() == home) new TSeFloatingBand(home, control, insets, frame);
}

}  // namespace

TSeCustomControlBar::~TSeCustomControlBar() = default;

TSeCustomControlBar::TSeCustomControlBar(TComponent* owner) : TSeCustomControl(owner), TDragClient(this) {
  SetDockSite(true);
  SetTabStop(false);
  SetBounds(Left(), Top(), 100, 50);
  bands_.BandInfo = [this](TSeBandId id, TRect& insets, int& preferred, int& rows) {
    if (TControl* control = ControlOf(id)) DoBandInfo(control, insets, preferred, rows);
  };
  bands_.BandMove = [this](TSeBandId id, TRect& rect) {
    if (TControl* control = ControlOf(id)) DoBandMove(control, rect);
  };
}

std::vector<TSeBandChild> TSeCustomControlBar::Children() const {
  std::vector<TSeBandChild> children;
  for (int i = 0; i < ControlCount(); ++i) {
    TControl* c = Controls(i);
    children.push_back({IdOf(c), c->BoundsRect(), c->Visible(), c->minimumWidth()});
  }
  return children;
}

TControl* TSeCustomControlBar::ControlOf(TSeBandId id) const {
  for (int i = 0; i < ControlCount(); ++i)
    if (IdOf(Controls(i)) == id) return Controls(i);
  return nullptr;
}

TControl* TSeCustomControlBar::DraggedControl() const { return ControlOf(bands_.DraggedControl); }

void TSeCustomControlBar::Apply(const std::vector<TSeBandChild>& children) {
  for (const auto& child : children) {
    TControl* control = ControlOf(child.Id);
    if (control && control->BoundsRect() != child.Bounds) control->SetBoundsRect(child.Bounds);
  }
}

void TSeCustomControlBar::FitHeight() {
  if (!auto_size_ || fitting_ || (Designing() && ControlCount() == 0)) return;
  fitting_ = true;
  const bool vertical = Align() == alLeft || Align() == alRight;
  const int extent = bands_.AutoSizeExtent(Children(), vertical);
  if (vertical)
    SetWidth(extent + Width() - ClientWidth());
  else
    SetHeight(extent + Height() - ClientHeight());
  fitting_ = false;
}

void TSeCustomControlBar::SetAutoSize(bool value) {
  if (value == auto_size_) return;
  auto_size_ = value;
  if (value) FitHeight();
}

void TSeCustomControlBar::AdjustBands(TControl* control) {
  bands_.GrabberSize = GetGrabberSize();
  std::vector<TSeBandChild> children = Children();
  const bool changed = bands_.AlignControls(children, IdOf(control), ClientRect());
  Apply(children);
  if (changed) Invalidate();
  FitHeight();
}

void TSeCustomControlBar::AlignControls(TRect&) { AdjustBands(nullptr); }

void TSeCustomControlBar::RebuildBands() {
  bands_.Clear();
  AdjustBands(nullptr);
}

const TSeControlBarBand* TSeCustomControlBar::BandAtPos(int x, int y) {
  bands_.Designing = Designing();
  return bands_.BandAtPos(Children(), x, y);
}

TControl* TSeCustomControlBar::ControlAtPos(int x, int y) {
  const TSeControlBarBand* band = BandAtPos(x, y);
  return band ? ControlOf(band->Control) : nullptr;
}

const TSeControlBarBand* TSeCustomControlBar::FindBand(TControl* control) const {
  return bands_.FindBand(IdOf(control));
}

void TSeCustomControlBar::StickControls() { bands_.StickControls(Children()); }

void TSeCustomControlBar::DoBandMove(TControl* control, TRect& rect) {
  if (OnBandMove) OnBandMove(this, control, rect);
}

void TSeCustomControlBar::DoBandPaint(TControl* control, TCanvas* canvas, TRect& rect,
                                      TBandPaintOptions& options) {
  if (OnBandPaint) OnBandPaint(this, control, canvas, rect, options);
}

void TSeCustomControlBar::DoBandInfo(TControl* control, TRect& insets, int& preferredSize, int& rowCount) {
  if (rowCount == 0) rowCount = 1;
  if (OnBandInfo) OnBandInfo(this, control, insets, preferredSize, rowCount);
}

// The drag out is the control's docking drag: it takes the mouse and the
// keys from the bar until the release (or Esc).
bool TSeCustomControlBar::DragControl(TControl* control, int x, int y, bool) {
  bool drag = true;
  if (OnBandDrag && control) OnBandDrag(this, control, drag);
  if (!drag || !control) return drag;
  const TSeControlBarBand* band = bands_.FindBand(IdOf(control));
  const TRect insets = band ? band->Insets : Rect(GetGrabberSize(), 2, 2, 2);
  // A band not being dragged yet (a double click) is held where it lies.
  if (band && bands_.DraggedControl != band->Control) bands_.GrabOffset = Point(band->X - x, band->Y - y);
  const QPoint from = mapToGlobal(QPoint(x, y));
  QPointer<TSeCustomControlBar> self(this);
  QPointer<TControl> dragged(control);
  const bool started = BeginDockDrag(
      control, {DockFrame(control, insets, x, y), Point(from.x(), from.y()),
                [self, dragged, insets](const TRect& frame) { FloatBand(self, dragged, insets, frame); }});
  if (!self || !started) return false;
  bands_.DraggedControl = 0;
  dock_dragged_ = control;
  ReleaseCapture();
  return true;
}

TControl* TSeCustomControlBar::DockDraggedControl() const {
  const TDragDockObject* drag = DockDragObject();
  return drag && dock_dragged_ && drag->Control() == dock_dragged_ ? dock_dragged_.data() : nullptr;
}

TRect TSeCustomControlBar::DockFrame(TControl* control, const TRect& insets, int x, int y) const {
  const QPoint topLeft = mapToGlobal(QPoint(x + bands_.GrabOffset.X, y + bands_.GrabOffset.Y));
  return Bounds(topLeft.x(), topLeft.y(), control->Width() + insets.Left + insets.Right,
                control->Height() + insets.Top + insets.Bottom);
}

// While a band is dragged the bar takes the keys, so Ctrl reaches it
// wherever the focus is, and after a docking drag came back as a band drag
// the mouse too: the press that began it went to another window or control.
void TSeCustomControlBar::Capture(bool mouse) {
  grabKeyboard();
  if (mouse) grabMouse();
}

void TSeCustomControlBar::ReleaseCapture() {
  if (QWidget::keyboardGrabber() == this) releaseKeyboard();
  if (QWidget::mouseGrabber() == this) releaseMouse();
}

void TSeCustomControlBar::DockOver(TDragDockObject& source, int x, int y, TDragState state, bool& accept) {
  TDragClient::DockOver(source, x, y, state, accept);
  if (!auto_drag_ || !accept || state != dsDragEnter || !auto_dock_ || Designing()) return;
  QPointer<TSeCustomControlBar> self(this);
  QPointer<TControl> control(source.Control());
  source.EndDrag(true);
  if (!self || !control || control->Parent() != this) return;
  if (!(QGuiApplication::mouseButtons() & Qt::LeftButton)) return;
  // The band drag goes on from a press on the control's corner.
  bands_.DraggedControl = IdOf(control);
  Capture(true);
  const QPoint at(control->Left(), control->Top());
  QCoreApplication::postEvent(
      this, new QMouseEvent(QEvent::MouseButtonPress, at, mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                            QGuiApplication::keyboardModifiers()));
}

void TSeCustomControlBar::DockDrop(TDragDockObject& source, int x, int y) {
  DockControl(source.Control(), Point(source.DockRect().Left, source.DockRect().Top));
  if (OnDockDrop) OnDockDrop(this, source, x, y);
}

bool TSeCustomControlBar::DockControl(TControl* control, const TPoint& screen) {
  if (!control || Designing()) return false;
  const TPoint p = ScreenToClient(screen);
  // Placed before it joins, so the layout finds its row by where it lies.
  const TRect insets = Rect(GetGrabberSize(), 2, 2, 2);
  control->SetBounds(p.X + insets.Left, p.Y + insets.Top, control->Width(), control->Height());
  control->SetParent(this);
  StickControls();
  Invalidate();
  return true;
}

void TSeCustomControlBar::PaintBackgroundArea() {
  se::FillRectColor(*Canvas(), Rect(0, 0, PaintedWidth(), PaintedHeight()), Color());
}

void TSeCustomControlBar::PaintBand(TCanvas* canvas, TControl* control, const TRect& rect) {
  TBandPaintOptions options = bpoGrabber | bpoFrame;
  TRect r = rect;
  DoBandPaint(control, canvas, r, options);
  if (options & bpoFrame) {
    TRect edge = r;
    DrawEdge(*canvas, edge, BDR_RAISEDINNER, BF_RECT);
  }
  if (options & bpoGrabber) {
    for (int i = 0; i < 2; ++i) {
      const TRect g = Rect(r.Left + 3 + 3 * i, r.Top + 2, r.Left + 5 + 3 * i, r.Bottom - 3);
      se::CanvasMoveTo(*canvas, g.Left, g.Bottom);
      se::CanvasLineTo(*canvas, g.Left, g.Top, clBtnHighlight);
      se::CanvasLineTo(*canvas, g.Right, g.Top, clBtnHighlight);
      se::CanvasMoveTo(*canvas, g.Right, g.Top);
      se::CanvasLineTo(*canvas, g.Right, g.Bottom, clBtnShadow);
      se::CanvasLineTo(*canvas, g.Left - 1, g.Bottom, clBtnShadow);
    }
  }
}

void TSeCustomControlBar::PaintBackground() {
  PaintBackgroundArea();
  if (OnPaint) OnPaint(this);
  for (const auto& band : bands_.Bands()) {
    if (band->ParentBand) continue;
    TControl* control = ControlOf(band->Control);
    if (!control || !(control->Visible() || Designing())) continue;
    const TRect b = control->BoundsRect();
    const TRect r = Rect(b.Left - band->Insets.Left, b.Top - band->Insets.Top, b.Right + band->Insets.Right,
                         b.Bottom + band->Insets.Bottom);
    PaintBand(Canvas(), control, r);
  }
}

void TSeCustomControlBar::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  TSeCustomControl::MouseDown(button, shift, x, y);
  if (button != mbLeft) return;
  // The band a docking drag came back into the bar as.
  const TSeBandId held = bands_.DraggedControl;
  RebuildBands();
  const TSeControlBarBand* band = bands_.FindBand(held);
  if (!band) band = BandAtPos(x, y);
  if (!band) {
    ReleaseCapture();
    return;
  }
  TControl* control = ControlOf(band->Control);
  if ((shift & ssDouble) && !Designing() && DragControl(control, x, y, false)) return;
  if (!Designing()) Capture(false);
  bands_.DraggedControl = band->Control;
  if (bands_.LastAligned == band->Control)
    bands_.LastAligned = 0;
  else
    StickControls();
  band = bands_.FindBand(bands_.DraggedControl);
  bands_.GrabOffset = Point(band->X - x, band->Y - y);
}

void TSeCustomControlBar::MouseMove(TShiftState shift, int x, int y) {
  TSeCustomControl::MouseMove(shift, x, y);
  TControl* control = DraggedControl();
  if (!control) return;
  bands_.DragTo(Children(), x, y);
  if (!auto_drag_ || Designing()) {
    AdjustBands(control);
    return;
  }
  TRect area = ClientRect();
  InflateRect(area, control->Height(), control->Height());
  if (PtInRect(area, Point(x, y)) || !DragControl(control, x, y, true)) AdjustBands(control);
}

void TSeCustomControlBar::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  if (bands_.DraggedControl) {
    const TSeBandId dragged = bands_.DraggedControl;
    bands_.DraggedControl = 0;
    if (bands_.LastAligned == dragged)
      bands_.LastAligned = 0;
    else
      StickControls();
  }
  if (button == mbLeft) ReleaseCapture();
  TSeCustomControl::MouseUp(button, shift, x, y);
}

void TSeCustomControlBar::KeyDown(int& key, TShiftState shift) {
  TSeCustomControl::KeyDown(key, shift);
  if (key == VK_CONTROL && !Designing() && auto_drag_ && bands_.DraggedControl) {
    const QPoint p = mapFromGlobal(QCursor::pos());
    DragControl(DraggedControl(), p.x(), p.y(), true);
  }
}

bool TSeCustomControlBar::event(QEvent* event) {
  // A bar hidden in the middle of a band drag lets go of the mouse and keys.
  if (event->type() == QEvent::Hide) ReleaseCapture();
  if (event->type() == QEvent::ChildRemoved) {
    const auto id = reinterpret_cast<TSeBandId>(static_cast<QChildEvent*>(event)->child());
    if (bands_.FindBand(id)) {
      bands_.RemoveControl(id);
      FitHeight();
      Invalidate();
    }
  }
  return TSeCustomControl::event(event);
}

// --- TSeFloatingBand ---------------------------------------------------------

TSeFloatingBand::TSeFloatingBand(TSeCustomControlBar* home, TControl* control, const TRect& insets,
                                 const TRect& frame)
    : TSeCustomControl(nullptr), home_(home), control_(control), insets_(insets) {
  SetTabStop(false);
  // A window of the bar's form: it stays with the form and goes with it.
  QWidget::setParent(home->window(), Qt::Tool | Qt::FramelessWindowHint);
  SetColor(home->Color());
  SetBounds(frame.Left, frame.Top, frame.Width(), frame.Height());
  control->SetParent(this);
  control->SetBounds(insets.Left, insets.Top, control->Width(), control->Height());
  Show();
}

void TSeFloatingBand::PaintBackground() {
  se::FillRectColor(*Canvas(), Rect(0, 0, PaintedWidth(), PaintedHeight()), Color());
  if (home_ && control_) home_->PaintBand(Canvas(), control_, Rect(0, 0, Width(), Height()));
}

void TSeFloatingBand::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  TSeCustomControl::MouseDown(button, shift, x, y);
  if (button != mbLeft || !control_) return;
  const QPoint corner = mapToGlobal(QPoint(0, 0));
  const QPoint from = mapToGlobal(QPoint(x, y));
  BeginDockDrag(control_, {Bounds(corner.x(), corner.y(), width(), height()), Point(from.x(), from.y()),
                           [home = home_, control = control_, insets = insets_](const TRect& frame) {
                             FloatBand(home, control, insets, frame);
                           }});
}

bool TSeFloatingBand::event(QEvent* event) {
  // A control being destroyed has already cleared control_ by now.
  if (event->type() == QEvent::ChildRemoved &&
      (!control_ || static_cast<QChildEvent*>(event)->child() == control_.data())) {
    control_ = nullptr;
    deleteLater();
  }
  return TSeCustomControl::event(event);
}
