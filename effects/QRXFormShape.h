#pragma once
// Shaped windows. A TQRXFormShape on a form gives the form's window a
// non-rectangular outline (the window's mask: X11 and the offscreen
// platform both honour it) from its TQRXRegion, paints the form's
// background and a three-dimensional border along the shape, and lets the
// user drag the form by any empty point of its client area.

#include <QPoint>
#include <QRegion>
#include <memory>

#include "effects/QRXCont.h"
#include "effects/QRXFillObject.h"
#include "effects/QRXRegion.h"
#include "effects/QRXWndProcComponent.h"
#include "platform/gui/Bitmap.h"
#include "platform/gui/Geometry.h"

class TCanvas;

class TQRXFormShape : public TQRXWndProcComponent {
 public:
  explicit TQRXFormShape(TComponent* owner = nullptr);
  ~TQRXFormShape() override;

  TQRXBorderRegion& Region() { return *region_; }
  void SetRegion(const TQRXRegion& value) { region_->Assign(&value); }
  bool ShowFormCaption() const { return show_form_caption_; }
  void SetShowFormCaption(bool value);
  bool FormDragable() const { return form_dragable_; }
  void SetFormDragable(bool value) { form_dragable_ = value; }
  bool UseRgnBitmap() const { return use_rgn_bitmap_; }
  void SetUseRgnBitmap(bool value);
  TQRXFillObject& FillObject() { return *fill_object_; }
  void SetFillObject(const TQRXFillObject& value) { fill_object_->Assign(&value); }
  TQRXCustomImageList* ImageList() const { return image_list_; }
  void SetImageList(TQRXCustomImageList* value);
  int ListIndex() const { return list_index_; }
  void SetListIndex(int value) { list_index_ = value; }
  int ImageIndex() const { return image_index_; }
  void SetImageIndex(int value) { image_index_ = value; }

  // Builds the window's shape from Region and gives it to the form.
  void ApplyRegion();
  // The shape last given to the form's window (in window coordinates).
  const QRegion& WindowRegion() const { return window_region_; }
  // Background and border on the canvas (the form's own when null).
  void PaintBackground(TCanvas* canvas);
  bool HasBackground() const;
  TBitmap* GetBackgroundBitmap();
  // Copies the part of the background behind a control at `offset` into r
  // of its canvas; false when there is no background.
  bool BackgroundHook(TCanvas& canvas, const TRect& r, const TPoint& offset);

  void GetChange(TComponent* sender) override;
  void DefineProperties(TQRXFiler& filer) override;

 protected:
  bool WndProc(QEvent* event) override;
  void Loaded() override;
  void Notification(TComponent* component, TOperation operation) override;

 private:
  std::unique_ptr<TQRXBorderRegion> region_;
  std::unique_ptr<TQRXFillObject> fill_object_;
  std::unique_ptr<TBitmap> background_;
  std::unique_ptr<TQRXChangeLink> change_link_;
  TQRXCustomImageList* image_list_ = nullptr;
  QRegion window_region_;
  int list_index_ = 0;
  int image_index_ = 0;
  bool show_form_caption_ = true;
  bool form_dragable_ = true;
  bool use_rgn_bitmap_ = true;
  bool painting_ = false;
  // Dragging by hand where the window system cannot move the window.
  bool dragging_ = false;
  QPoint drag_offset_;
  // The form's window flags while its caption is taken away.
  Qt::WindowFlags saved_flags_;
};
