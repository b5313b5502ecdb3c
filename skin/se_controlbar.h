#pragma once
// The skin library's control bar: the container of tool bars. Every child
// lies in a band with a grabber at its left; bands form rows, and the user
// drags a band by its grabber to reorder it or move it to another row. The
// band bookkeeping is TSeControlBarBands (se_controlbar_layout); this is
// the window that feeds it the children, paints bands and takes the drags.
//
// A band dragged far outside the bar (or double-clicked, or Ctrl pressed
// during its drag) leaves it as the control's docking drag (BeginDockDrag):
// an outline follows the mouse, and released over no dock site the control
// floats in a TSeFloatingBand where it was dropped; Esc leaves it in its
// band. The bar is a dock site: a docking drag that comes over it with
// AutoDrag and AutoDock (a band brought back, a floating band, a list box
// with DragKind dkDock) puts the control in as a band at once and goes on
// as a band drag; otherwise the control goes in where it is released.

#include <QPointer>
#include <functional>

#include "platform/gui/DragControl.h"
#include "skin/se_controlbar_layout.h"
#include "skin/se_controls.h"

class TSeFloatingBand;

// The paint options of a band.
using TBandPaintOptions = unsigned;
inline constexpr TBandPaintOptions bpoGrabber = 1;
inline constexpr TBandPaintOptions bpoFrame = 2;

class TSeCustomControlBar : public TSeCustomControl, public TDragClient {
 public:
  explicit TSeCustomControlBar(TComponent* owner = nullptr);
  ~TSeCustomControlBar() override;

  bool AutoSize() const { return auto_size_; }
  void SetAutoSize(bool value);
  bool AutoDrag() const { return auto_drag_; }
  void SetAutoDrag(bool value) { auto_drag_ = value; }
  bool AutoDock() const { return auto_dock_; }
  void SetAutoDock(bool value) { auto_dock_ = value; }
  int RowSize() const { return bands_.RowSize; }
  void SetRowSize(int value) { bands_.RowSize = value; }
  bool RowSnap() const { return bands_.RowSnap; }
  void SetRowSnap(bool value) { bands_.RowSnap = value; }

  std::function<void(TControl* sender, TControl* control, TRect& insets, int& preferredSize, int& rowCount)>
      OnBandInfo;
  std::function<void(TControl* sender, TControl* control, TRect& rect)> OnBandMove;
  std::function<void(TControl* sender, TControl* control, TCanvas* canvas, TRect& rect,
                     TBandPaintOptions& options)>
      OnBandPaint;
  std::function<void(TControl* sender, TControl* control, bool& drag)> OnBandDrag;
  std::function<void(TControl* sender)> OnPaint;

  // The band under a point (first bands of visible controls), its control.
  const TSeControlBarBand* BandAtPos(int x, int y);
  TControl* ControlAtPos(int x, int y);
  const TSeControlBarBand* FindBand(TControl* control) const;
  const TSeControlBarBands& Bands() const { return bands_; }
  // Forgets every band and lays the bar out from its controls' places.
  void RebuildBands();
  // Lays the bar out; `control` is the one that moved (or null).
  void AdjustBands(TControl* control);
  TControl* DraggedControl() const;
  // The control being dragged out of the bar (its outline follows the
  // mouse), or null.
  TControl* DockDraggedControl() const;
  // Takes `control` in as a band whose top-left corner lies at `screen`;
  // false at design time.
  bool DockControl(TControl* control, const TPoint& screen);

  void DockOver(TDragDockObject& source, int x, int y, TDragState state, bool& accept) override;
  void DockDrop(TDragDockObject& source, int x, int y) override;

 protected:
  virtual void DoBandMove(TControl* control, TRect& rect);
  virtual void DoBandPaint(TControl* control, TCanvas* canvas, TRect& rect, TBandPaintOptions& options);
  // Asked to take the control out of the bar (OnBandDrag may refuse);
  // true when a drag out of the bar began.
  virtual bool DragControl(TControl* control, int x, int y, bool keepCapture);
  virtual void DoBandInfo(TControl* control, TRect& insets, int& preferredSize, int& rowCount);
  virtual void PaintBand(TCanvas* canvas, TControl* control, const TRect& rect);
  virtual void PaintBackgroundArea();
  virtual int GetGrabberSize() { return TSeControlBarBands::kGrabberSize; }
  void StickControls();

  void PaintBackground() override;
  void AlignControls(TRect& client) override;
  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
  void MouseMove(TShiftState shift, int x, int y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
  void KeyDown(int& key, TShiftState shift) override;
  bool event(QEvent* event) override;

 private:
  friend class TSeFloatingBand;
  std::vector<TSeBandChild> Children() const;
  // The band's outline on the screen with the mouse at (x, y).
  TRect DockFrame(TControl* control, const TRect& insets, int x, int y) const;
  // The bar's hold on the mouse and keys while a band is dragged.
  void Capture(bool mouse);
  void ReleaseCapture();
  TControl* ControlOf(TSeBandId id) const;
  void Apply(const std::vector<TSeBandChild>& children);
  void FitHeight();

  TSeControlBarBands bands_;
  bool auto_size_ = true;
  bool auto_drag_ = true;
  bool auto_dock_ = true;
  bool fitting_ = false;
  QPointer<TControl> dock_dragged_;
};

// A control out of its bar: a frameless tool window of the bar's form that
// holds the control inside a band's insets, the grabber at its left. A
// press on it starts the control's docking drag; released over no dock
// site the window moves there. It goes away when its control leaves it.
class TSeFloatingBand : public TSeCustomControl {
 public:
  // Takes `control` in; `frame` is the band's rectangle on the screen.
  TSeFloatingBand(TSeCustomControlBar* home, TControl* control, const TRect& insets, const TRect& frame);
  TControl* Control() const { return control_; }

 protected:
  void PaintBackground() override;
  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
  bool event(QEvent* event) override;

 private:
  QPointer<TSeCustomControlBar> home_;
  QPointer<TControl> control_;
  TRect insets_;
};
