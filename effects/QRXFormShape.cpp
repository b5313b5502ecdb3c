// TQRXFormShape: a form's window shaped by its region, its background and
// border painted along the shape, and the form dragged by its client area.
#include "effects/QRXFormShape.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QWidget>
#include <QWindow>

#include "effects/QRXClass.h"
#include "platform/gui/Canvas.h"
#include "platform/gui/Forms.h"

TQRXFormShape::TQRXFormShape(TComponent* owner)
    : TQRXWndProcComponent(owner),
      region_(std::make_unique<TQRXBorderRegion>(owner)),
      fill_object_(std::make_unique<TQRXFillObject>()),
      background_(std::make_unique<TBitmap>()),
      change_link_(std::make_unique<TQRXChangeLink>()) {
  if (Designing() && CheckOneInstance<TQRXFormShape>(owner)) throw QRXEOneInstError("TQRXFormShape", 0);
  const auto changed = [this](TQRXObject*) { GetChange(this); };
  region_->OnChange = changed;
  fill_object_->SetStyle(TQRXFillStyle::sfNone);
  fill_object_->OnChange = changed;
  change_link_->OnChange = [this](TComponent*) { GetChange(this); };
}

TQRXFormShape::~TQRXFormShape() {
  RemoveHook();
  change_link_->OnChange = nullptr;
  change_link_.reset();
  fill_object_->OnChange = nullptr;
  region_->OnChange = nullptr;
  region_->SetOwner(nullptr);
}

void TQRXFormShape::SetShowFormCaption(bool value) {
  if (value == show_form_caption_) return;
  show_form_caption_ = value;
  ApplyRegion();
}

void TQRXFormShape::SetUseRgnBitmap(bool value) {
  if (value == use_rgn_bitmap_) return;
  use_rgn_bitmap_ = value;
  GetChange(this);
}

void TQRXFormShape::SetImageList(TQRXCustomImageList* value) {
  if (image_list_) image_list_->UnregisterChanges(change_link_.get());
  image_list_ = value;
  if (image_list_) {
    image_list_->RegisterChanges(change_link_.get());
    FreeNotification(image_list_);
  }
  GetChange(this);
}

void TQRXFormShape::Notification(TComponent* component, TOperation operation) {
  TQRXWndProcComponent::Notification(component, operation);
  if (operation == TOperation::opRemove && component == image_list_) image_list_ = nullptr;
}

void TQRXFormShape::GetChange(TComponent* sender) {
  TQRXWndProcComponent::GetChange(sender);
  ApplyRegion();
}

void TQRXFormShape::Loaded() {
  TQRXWndProcComponent::Loaded();
  if (Enabled()) ApplyRegion();
}

void TQRXFormShape::DefineProperties(TQRXFiler& filer) {
  TQRXWndProcComponent::DefineProperties(filer);
  filer.DefineBinaryProperty(
      "Internal",
      [this](TStream& s) {
        const std::int32_t n = ReadStreamInteger(s);
        if (n < 0 || n > 64 || n > s.Size() - s.Position()) throw EReadError("Internal: invalid list reference");
        std::string ref(std::size_t(n), '\0');
        s.ReadBuffer(ref.data(), n);
        SetImageList(dynamic_cast<TQRXCustomImageList*>(ReadGlobalListRef(ref)));
      },
      [this](TStream& s) {
        const std::string ref = WriteGlobalListRef(image_list_);
        WriteStreamInteger(s, std::int32_t(ref.size()));
        s.WriteBuffer(ref.data(), std::int64_t(ref.size()));
      },
      image_list_ && IsGlobalImageList(image_list_));
}

// The form's window is the client area: the window manager's frame and
// title bar lie outside it, so the frame sizes of the shape are 0 and the
// caption strip is the window manager's, shown or taken away as a whole.
void TQRXFormShape::ApplyRegion() {
  auto* form = dynamic_cast<TCustomForm*>(Owner());
  if (Loading() || !form || Destroying()) return;
  const bool minimized = form->isMinimized();
  TQRXBorderRegion& region = *region_;
  const int depth = region.Shadow().Depth();
  if (!minimized && region.Shape() == TQRXRegionShape::rsBitmap) {
    TBitmap& picture = region.Mask().BorderBmp();
    form->SetBounds(form->Left(), form->Top(), picture.Width() + depth, picture.Height() + depth);
  }
  if (minimized) return;
  TRect r = Rect(0, 0, form->Width(), form->Height());
  r.Left -= 1, r.Top -= 1, r.Right += 1, r.Bottom += 1;
  region.UpdateRegion(r);
  // Without a shape the window keeps a single pixel, so it stays a window.
  QRegion window = region.HasRegion() ? region.RegionHandle() : QRegion(0, 0, 1, 1);
  if (region.Shadow().Style() != TQRXShadowStyle::hssNone) window += window.translated(depth, depth);
  window_region_ = window;
  if (Designing()) return;
  const bool caption = show_form_caption_ && form->BorderStyle() != bsNone;
  // The window manager draws the caption: taking it away makes the window
  // frameless (the other decoration flags would bring a frame back), and
  // showing it again restores the flags the form had.
  const bool frameless = form->windowFlags().testFlag(Qt::FramelessWindowHint);
  if (form->BorderStyle() != bsNone && frameless == caption) {
    const bool visible = form->isVisible();
    if (!caption) {
      saved_flags_ = form->windowFlags();
      form->setWindowFlags(Qt::Window | Qt::FramelessWindowHint |
                           (saved_flags_ & Qt::WindowStaysOnTopHint));
    } else {
      form->setWindowFlags(saved_flags_ ? saved_flags_ : (form->windowFlags() & ~Qt::FramelessWindowHint));
    }
    if (visible) form->show();
  }
  form->clearMask();
  form->setMask(window);
  form->update();
}

void TQRXFormShape::PaintBackground(TCanvas* canvas) {
  auto* form = dynamic_cast<TCustomForm*>(Owner());
  if (!form) return;
  if (!canvas) {
    // The form's canvas exists only while it paints: paint then.
    form->update();
    return;
  }
  const TRect r = Rect(0, 0, form->ClientWidth(), form->ClientHeight());
  TQRXBorderRegion& region = *region_;
  if (!use_rgn_bitmap_ || region.Shape() != TQRXRegionShape::rsBitmap) {
    if (fill_object_->Style() != TQRXFillStyle::sfNone) {
      background_->SetSize(r.Right, r.Bottom);
      if (fill_object_->Style() == TQRXFillStyle::sfBitmapList && image_list_ &&
          image_list_->IsValid(list_index_, image_index_))
        image_list_->GetBitmap(list_index_, image_index_, fill_object_->ListBitmap());
      fill_object_->DoFill(background_->Canvas(), r, 0xFFFFFF);
      if (!Designing()) canvas->Draw(0, 0, *background_);
    }
  } else if (!Designing()) {
    canvas->Draw(0, 0, region.Mask().BorderBmp());
  } else {
    QRegion stored;
    if (RegionFromData(region.Mask().RegionData(), stored)) {
      // A one-pixel frame along the stored region.
      const QRegion inner = stored & stored.translated(1, 0) & stored.translated(-1, 0) & stored.translated(0, 1) &
                            stored.translated(0, -1);
      const QRegion frame = (stored - inner).translated(0, -canvas->ClipRect().Top);
      for (const QRect& q : frame) canvas->FillRect(Rect(q.left(), q.top(), q.right() + 1, q.bottom() + 1));
    }
  }
  region.PaintBorder(*canvas, r);
}

bool TQRXFormShape::HasBackground() const {
  if (use_rgn_bitmap_ && region_->Shape() == TQRXRegionShape::rsBitmap) return true;
  return fill_object_->Style() != TQRXFillStyle::sfNone && !Designing();
}

TBitmap* TQRXFormShape::GetBackgroundBitmap() {
  if (use_rgn_bitmap_ && region_->Shape() == TQRXRegionShape::rsBitmap) return &region_->Mask().BorderBmp();
  if (fill_object_->Style() != TQRXFillStyle::sfNone) return background_.get();
  return nullptr;
}

bool TQRXFormShape::BackgroundHook(TCanvas& canvas, const TRect& r, const TPoint& offset) {
  if (!HasBackground()) return false;
  TBitmap* background = GetBackgroundBitmap();
  if (!background) return false;
  const TRect source = Rect(offset.X, offset.Y, offset.X + (r.Right - r.Left), offset.Y + (r.Bottom - r.Top));
  canvas.CopyRect(r, background->Canvas(), source);
  return true;
}

bool TQRXFormShape::WndProc(QEvent* event) {
  auto* form = dynamic_cast<TCustomForm*>(Owner());
  if (!form) return false;
  switch (event->type()) {
    case QEvent::MouseButtonPress: {
      // A press on the form itself (controls get their own) grabs the
      // window, as its caption would.
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (!form_dragable_ || mouse->button() != Qt::LeftButton) return false;
      QWindow* window = form->windowHandle();
      if (window && window->startSystemMove()) return true;
      dragging_ = true;
      drag_offset_ = mouse->globalPosition().toPoint() - form->pos();
      return true;
    }
    case QEvent::MouseMove:
      if (!dragging_) return false;
      form->move(static_cast<QMouseEvent*>(event)->globalPosition().toPoint() - drag_offset_);
      return true;
    case QEvent::MouseButtonRelease:
      if (!dragging_) return false;
      dragging_ = false;
      return true;
    case QEvent::Resize:
      ApplyRegion();
      return false;
    case QEvent::Paint: {
      if (painting_) return false;
      painting_ = true;
      const bool formFirst = fill_object_->Style() == TQRXFillStyle::sfNone &&
                             region_->Shape() != TQRXRegionShape::rsBitmap;
      // The form paints first when there is nothing of ours beneath it; our
      // fill or picture goes under the form's own painting otherwise.
      if (formFirst) QCoreApplication::sendEvent(form, event);
      {
        QPainter painter(form);
        TCanvas canvas;
        canvas.BeginPainting(&painter);
        PaintBackground(&canvas);
        canvas.EndPainting();
      }
      if (!formFirst) QCoreApplication::sendEvent(form, event);
      painting_ = false;
      return true;
    }
    default:
      return TQRXWndProcComponent::WndProc(event);
  }
}
