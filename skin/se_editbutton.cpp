#include "skin/se_editbutton.h"

#include <QResizeEvent>
#include <algorithm>
#include <optional>

#include "platform/gui/Canvas.h"
#include "platform/gui/Graphic.h"
#include "skin/se_drawing.h"
#include "skin/se_stream.h"

namespace {

TSeCustomControl* AsSeControl(TControl* c) { return dynamic_cast<TSeCustomControl*>(c); }
TSeGraphicControl* AsSeGraphic(TControl* c) { return dynamic_cast<TSeGraphicControl*>(c); }
TSeBlending* BlendingOf(TControl* c) {
  if (auto* s = AsSeControl(c)) return s->Blending();
  if (auto* g = AsSeGraphic(c)) return g->Blending();
  return nullptr;
}

constexpr const char* kButtonAlignNames[] = {"baLeft", "baRight"};
constexpr const char* kGlyphKindNames[] = {"gkCustom", "gkDefault", "gkEllipsis"};
// No edit is this wide; a stored width beyond it is damage, not a setting.
constexpr int kMaxButtonWidth = 4096;

TSePropertyValue BooleanValue(bool b) {
  TSePropertyValue v;
  v.kind = TSePropertyValue::kBoolean;
  v.boolean = b;
  return v;
}
TSePropertyValue IntegerValue(int i) {
  TSePropertyValue v;
  v.integer = i;
  return v;
}
TSePropertyValue StringValue(const std::string& s) {
  TSePropertyValue v;
  v.kind = TSePropertyValue::kString;
  v.text = s;
  return v;
}

// The "ButtonData" values in their stored order.
struct ButtonDataSlot {
  const char* name;
  TSePropertyValue::Kind kind;
};
constexpr ButtonDataSlot kButtonDataSlots[] = {
    {"ButtonBlend", TSePropertyValue::kBoolean},       {"ButtonBlendValue", TSePropertyValue::kInteger},
    {"ButtonCaption", TSePropertyValue::kString},      {"ButtonHint", TSePropertyValue::kString},
    {"ButtonTransparent", TSePropertyValue::kBoolean}, {"ButtonShowHint", TSePropertyValue::kBoolean},
    {"ButtonWidth", TSePropertyValue::kInteger},
};

const char* KindName(TSePropertyValue::Kind kind) {
  switch (kind) {
    case TSePropertyValue::kInteger:
      return "a number";
    case TSePropertyValue::kString:
      return "a string";
    case TSePropertyValue::kBoolean:
      return "True or False";
    default:
      return "another kind of value";
  }
}

}  // namespace

namespace se {

std::unique_ptr<TBitmap> CreateEllipsisGlyph(int buttonWidth) {
  const int length = std::max(1, buttonWidth - 6);
  auto glyph = std::make_unique<TBitmap>();
  glyph->SetSize(length, 4);
  TCanvas& canvas = glyph->Canvas();
  se::FillRectXY(canvas, 0, 0, length, 4, clWhite);
  const int gap = std::clamp((length - 6) / 2, 1, 3);
  const int x0 = ((length - 6) - 2 * gap) / 2;
  for (int x : {x0, x0 + gap + 2, x0 + 2 * gap + 4}) se::FillRectXY(canvas, x, 1, x + 2, 3, clBlack);
  glyph->SetPixelFormat(pf1bit);
  return glyph;
}

}  // namespace se

TSeCustomInplaceControlEdit::TSeCustomInplaceControlEdit(TComponent* owner) : TSeCustomEdit(owner) {}

void TSeCustomInplaceControlEdit::Init() {
  TSeCustomEdit::Init();
  control_ = CreateInplaceControl(this);
  if (control_) {
    control_->SetParent(this);
    if (auto* w = dynamic_cast<TWinControl*>(control_)) w->SetTabStop(false);
    control_->SetWidth(21);
    control_->OnClick = [this](TControl*) { ButtonClick(); };
  }
  UpdateControlBounds();
}

TControl* TSeCustomInplaceControlEdit::CreateInplaceControl(TComponent* owner) {
  return new TSeCustomControl(owner);
}

int TSeCustomInplaceControlEdit::GetButtonHeight() const { return control_ ? control_->Height() : 0; }
int TSeCustomInplaceControlEdit::GetButtonWidth() const { return control_ ? control_->Width() : 0; }

void TSeCustomInplaceControlEdit::SetButtonWidth(int value) {
  if (!control_ || value == GetButtonWidth()) return;
  control_->SetWidth(value);
  UpdateControlBounds();
}

void TSeCustomInplaceControlEdit::SetButtonAlign(TSeButtonAlign value) {
  if (value == button_align_) return;
  button_align_ = value;
  UpdateControlBounds();
}

TRect TSeCustomInplaceControlEdit::GetEditRect() const {
  TRect r = TSeCustomEdit::GetEditRect();
  if (button_align_ == baLeft)
    r.Left += GetButtonWidth();
  else
    r.Right -= GetButtonWidth();
  return r;
}

void TSeCustomInplaceControlEdit::PaintEditBackground(const TRect& rect, TCanvas& canvas) {
  TRect r = rect;
  if (button_align_ == baRight)
    r.Right += GetButtonWidth();
  else
    r.Left -= GetButtonWidth();
  TSeCustomEdit::PaintEditBackground(r, canvas);
}

void TSeCustomInplaceControlEdit::UpdateControlBounds() {
  if (!control_) return;
  const TRect r = GetBorderClientRect();
  const int w = GetButtonWidth();
  TRect b = button_align_ == baRight ? Rect(r.Right - w, r.Top, r.Right, r.Bottom)
                                     : Rect(r.Left, r.Top, r.Left + w, r.Bottom);
  // Over the border strip too, keeping its width.
  b = se::GrowRect(b, BorderWidth());
  if (button_align_ == baRight)
    b.Left = b.Right - w;
  else
    b.Right = b.Left + w;
  control_->SetBoundsRect(b);
  Invalidate();
}

void TSeCustomInplaceControlEdit::SetBounds(int left, int top, int width, int height) {
  TSeCustomEdit::SetBounds(left, top, width, height);
  UpdateControlBounds();
}

void TSeCustomInplaceControlEdit::resizeEvent(QResizeEvent* event) {
  TSeCustomEdit::resizeEvent(event);
  UpdateControlBounds();
}

void TSeCustomInplaceControlEdit::BorderChanged() {
  TSeCustomEdit::BorderChanged();
  UpdateControlBounds();
}

void TSeCustomInplaceControlEdit::EnabledChanged() {
  TSeCustomEdit::EnabledChanged();
  if (control_) control_->SetEnabled(Enabled());
}

void TSeCustomInplaceControlEdit::ButtonClick() {
  if (OnButtonClick) OnButtonClick(this);
}

QString TSeCustomInplaceControlEdit::ButtonHint() const { return control_ ? control_->Hint() : QString(); }
void TSeCustomInplaceControlEdit::SetButtonHint(const QString& value) {
  if (control_) control_->SetHint(value);
}
bool TSeCustomInplaceControlEdit::ButtonShowHint() const { return control_ && control_->ShowHint(); }
void TSeCustomInplaceControlEdit::SetButtonShowHint(bool value) {
  if (control_) control_->SetShowHint(value);
}
bool TSeCustomInplaceControlEdit::ButtonTabStop() const {
  auto* w = dynamic_cast<TWinControl*>(control_);
  return w && w->TabStop();
}
void TSeCustomInplaceControlEdit::SetButtonTabStop(bool value) {
  if (auto* w = dynamic_cast<TWinControl*>(control_)) w->SetTabStop(value);
}
bool TSeCustomInplaceControlEdit::ButtonTransparent() const {
  if (auto* s = AsSeControl(control_)) return s->Transparent();
  if (auto* g = AsSeGraphic(control_)) return g->Transparent();
  return false;
}
void TSeCustomInplaceControlEdit::SetButtonTransparent(bool value) {
  if (auto* s = AsSeControl(control_)) s->SetTransparent(value);
  if (auto* g = AsSeGraphic(control_)) g->SetTransparent(value);
}
bool TSeCustomInplaceControlEdit::ButtonBlend() const {
  TSeBlending* b = BlendingOf(control_);
  return b && b->Enabled();
}
void TSeCustomInplaceControlEdit::SetButtonBlend(bool value) {
  if (TSeBlending* b = BlendingOf(control_); b && b->Enabled() != value) {
    b->SetEnabled(value);
    control_->Invalidate();
  }
}
int TSeCustomInplaceControlEdit::ButtonBlendValue() const {
  TSeBlending* b = BlendingOf(control_);
  return b ? b->Value() : 0;
}
void TSeCustomInplaceControlEdit::SetButtonBlendValue(int value) {
  if (TSeBlending* b = BlendingOf(control_); b && b->Value() != value) {
    b->SetValue(value);
    control_->Invalidate();
  }
}
// ---- streaming ----

TSeCustomInplaceControlEdit::ButtonSettings TSeCustomInplaceControlEdit::CurrentButtonSettings() const {
  return {ButtonBlend(),
          ButtonBlendValue(),
          ButtonCaption().toStdString(),
          ButtonHint().toStdString(),
          ButtonTransparent(),
          ButtonShowHint(),
          ButtonWidth()};
}

void TSeCustomInplaceControlEdit::ApplyButtonSettings(const ButtonSettings& s) {
  SetButtonBlend(s.Blend);
  SetButtonBlendValue(s.BlendValue);
  SetButtonCaption(QString::fromStdString(s.Caption));
  SetButtonHint(QString::fromStdString(s.Hint));
  SetButtonTransparent(s.Transparent);
  SetButtonShowHint(s.ShowHint);
  SetButtonWidth(s.Width);
}

std::vector<TSePropertyValue> TSeCustomInplaceControlEdit::ButtonData(const ButtonSettings& s) const {
  return {BooleanValue(s.Blend), IntegerValue(s.BlendValue),  StringValue(s.Caption),
          StringValue(s.Hint),   BooleanValue(s.Transparent), BooleanValue(s.ShowHint),
          IntegerValue(s.Width)};
}

std::string TSeCustomInplaceControlEdit::NameForErrors() const {
  return Name().empty() ? std::string("an edit with a button") : Name();
}

void TSeCustomInplaceControlEdit::RefuseButtonData(const std::string& what) const {
  throw EReadError("Property ButtonData of " + NameForErrors() + " " + what);
}

int TSeCustomInplaceControlEdit::CheckedInteger(const std::string& name, std::int64_t value, int lo,
                                                int hi) const {
  if (value < lo || value > hi) {
    throw EReadError("Property " + name + " of " + NameForErrors() + " is " + std::to_string(value) +
                     "; it must lie within " + std::to_string(lo) + ".." + std::to_string(hi));
  }
  return int(value);
}

TSeCustomInplaceControlEdit::ButtonSettings TSeCustomInplaceControlEdit::ButtonSettingsFrom(
    const std::vector<TSePropertyValue>& data) const {
  constexpr std::size_t slotCount = std::size(kButtonDataSlots);
  if (data.size() != slotCount)
    RefuseButtonData("holds " + std::to_string(data.size()) + " values; it must hold " +
                     std::to_string(slotCount));
  for (std::size_t i = 0; i < slotCount; ++i)
    if (data[i].kind != kButtonDataSlots[i].kind)
      RefuseButtonData("holds a wrong value for " + std::string(kButtonDataSlots[i].name) + ": it must be " +
                       KindName(kButtonDataSlots[i].kind));
  ButtonSettings s;
  s.Blend = data[0].boolean;
  s.BlendValue = CheckedInteger("ButtonBlendValue", data[1].integer, 0, 255);
  s.Caption = data[2].text;
  s.Hint = data[3].text;
  s.Transparent = data[4].boolean;
  s.ShowHint = data[5].boolean;
  s.Width = CheckedInteger("ButtonWidth", data[6].integer, 0, kMaxButtonWidth);
  return s;
}

void TSeCustomInplaceControlEdit::DefineProperties(TSePropertyFiler& filer) {
  ButtonSettings s = CurrentButtonSettings();
  TSeButtonAlign align = button_align_;
  bool tabStop = ButtonTabStop();
  filer.Enum("ButtonAlign", align, kButtonAlignNames);
  filer.Boolean("ButtonBlend", s.Blend);
  if (int v = s.BlendValue; filer.Integer("ButtonBlendValue", v))
    s.BlendValue = CheckedInteger("ButtonBlendValue", v, 0, 255);
  filer.Text("ButtonCaption", s.Caption);
  filer.Text("ButtonHint", s.Hint);
  filer.Boolean("ButtonTransparent", s.Transparent);
  filer.Boolean("ButtonTabStop", tabStop);
  filer.Boolean("ButtonShowHint", s.ShowHint);
  if (filer.Reading() || IsButtonWidthStored())
    if (int v = s.Width; filer.Integer("ButtonWidth", v))
      s.Width = CheckedInteger("ButtonWidth", v, 0, kMaxButtonWidth);
  std::vector<TSePropertyValue> data = ButtonData(s);
  if (filer.List("ButtonData", data)) s = ButtonSettingsFrom(data);
  if (!filer.Reading()) return;
  SetButtonAlign(align);
  SetButtonTabStop(tabStop);
  ApplyButtonSettings(s);
}

QString TSeCustomInplaceControlEdit::ButtonCaption() const {
  return control_ ? control_->Caption() : QString();
}
void TSeCustomInplaceControlEdit::SetButtonCaption(const QString& value) {
  if (control_ && control_->Caption() != value) control_->SetCaption(value);
}

// ---- the edit with a push button ----

TSeCustomEditButton::TSeCustomEditButton(TComponent* owner) : TSeCustomInplaceControlEdit(owner) {}

TSeCustomEditButton::~TSeCustomEditButton() {
  if (TControl* c = InplaceControl()) c->OnClick = nullptr;
}

TControl* TSeCustomEditButton::CreateInplaceControl(TComponent* owner) {
  return Create<TSeCustomButton>(owner);
}

TSeCustomButton* TSeCustomEditButton::Button() const {
  return dynamic_cast<TSeCustomButton*>(InplaceControl());
}

TBitmap* TSeCustomEditButton::Glyph() const { return Button() ? Button()->Glyph() : nullptr; }

void TSeCustomEditButton::SetGlyph(const TBitmap& value) {
  if (!Button()) return;
  Button()->SetGlyph(value);
  glyph_kind_ = gkCustom;
}

int TSeCustomEditButton::NumGlyphs() const { return Button() ? Button()->NumGlyphs() : 1; }

void TSeCustomEditButton::SetNumGlyphs(int value) {
  if (!Button()) return;
  if (glyph_kind_ == gkEllipsis) value = 1;
  if (glyph_kind_ == gkDefault) value = default_num_glyphs_;
  Button()->SetNumGlyphs(value);
}

TBitmap* TSeCustomEditButton::GetDefaultGlyph(bool& freeIt) {
  freeIt = false;
  return nullptr;
}

void TSeCustomEditButton::UpdateGlyph() {
  TSeCustomButton* button = Button();
  if (!button) return;
  switch (glyph_kind_) {
    case gkCustom:
      break;
    case gkDefault: {
      bool freeIt = false;
      TBitmap* glyph = GetDefaultGlyph(freeIt);
      button->SetGlyph(glyph ? *glyph : TBitmap());
      button->SetNumGlyphs(default_num_glyphs_);
      if (freeIt) delete glyph;
      break;
    }
    case gkEllipsis: {
      const std::unique_ptr<TBitmap> glyph = se::CreateEllipsisGlyph(ButtonWidth());
      button->SetGlyph(*glyph);
      button->SetNumGlyphs(1);
      break;
    }
  }
}

void TSeCustomEditButton::SetGlyphKind(TGlyphKind value) {
  if (value == glyph_kind_) return;
  glyph_kind_ = value;
  // A glyph the old kind made is no glyph of the user's: a component being
  // read gets its own from the image, if it has one.
  if (value == gkCustom && (Loading() || reading_) && Button()) Button()->SetGlyph(TBitmap());
  UpdateGlyph();
  if (value == gkDefault && Glyph() && !Glyph()->Empty())
    SetButtonWidth(std::max(DefaultWidth(), ButtonWidth()));
}

int TSeCustomEditButton::DefaultWidth() const {
  const TBitmap* glyph = Glyph();
  if (!glyph) return 21;
  const int n = NumGlyphs();
  return n > 0 ? glyph->Width() / n + 6 : glyph->Width() + 6;
}

void TSeCustomEditButton::SetButtonWidth(int value) {
  TControl* button = InplaceControl();
  if (!button || value == ButtonWidth()) return;
  // Too wide for the edit: ignored.
  if (value >= ClientWidth()) return;
  button->SetVisible(value >= 2);
  button->SetWidth(value);
  UpdateGlyph();
  UpdateControlBounds();
}

bool TSeCustomEditButton::IsButtonWidthStored() const {
  if (glyph_kind_ == gkDefault && Glyph() && !Glyph()->Empty())
    return ButtonWidth() != std::max(DefaultWidth(), 21);
  return ButtonWidth() != 21;
}

// ---- the glyph in a component image ----

namespace {

// "Glyph.Data": the byte count of a bitmap file, then the file.
void WriteGlyphData(TStream& stream, const TBitmap& glyph) {
  const QByteArray file = glyph.SaveToBytes();
  se::WriteInt32(stream, std::int32_t(file.size()));
  stream.WriteBuffer(file.constData(), file.size());
}

}  // namespace

TBitmap TSeCustomEditButton::ReadGlyphData(TStream& stream) const {
  unsigned char count[4];
  if (stream.Read(count, 4) != 4)
    throw EReadError("Property Glyph.Data of " + NameForErrors() + " holds no byte count");
  const std::int64_t size =
      std::int64_t(std::uint32_t(count[0] | count[1] << 8 | count[2] << 16 | count[3] << 24));
  const std::int64_t left = se::RemainingBytes(stream);
  if (size > left)
    throw EReadError("Property Glyph.Data of " + NameForErrors() + " announces " + std::to_string(size) +
                     " bytes and holds " + std::to_string(left));
  QByteArray file(qsizetype(size), Qt::Uninitialized);
  stream.ReadBuffer(file.data(), size);
  TBitmap glyph;
  try {
    glyph.LoadFromBytes(file);
  } catch (const EInvalidGraphic& e) {
    throw EReadError("Property Glyph.Data of " + NameForErrors() + " is no bitmap: " + e.Message());
  }
  return glyph;
}

void TSeCustomEditButton::DefineProperties(TSePropertyFiler& filer) {
  TGlyphKind kind = glyph_kind_;
  int numGlyphs = NumGlyphs();
  std::optional<TBitmap> glyph;
  filer.Enum("GlyphKind", kind, kGlyphKindNames);
  if (filer.Reading())
    filer.Binary("Glyph.Data", {}, [&](TStream& stream) { glyph = ReadGlyphData(stream); });
  else if (glyph_kind_ == gkCustom && Glyph() && !Glyph()->Empty())
    filer.Binary("Glyph.Data", [&](TStream& stream) { WriteGlyphData(stream, *Glyph()); }, {});
  filer.Bounded("NumGlyphs", numGlyphs, 1, 4);
  TSeCustomInplaceControlEdit::DefineProperties(filer);
  if (!filer.Reading()) return;
  {
    struct ReadingScope {
      bool& flag;
      ~ReadingScope() { flag = false; }
    } scope{reading_};
    reading_ = true;
    SetGlyphKind(kind);
  }
  if (glyph) SetGlyph(*glyph);
  SetNumGlyphs(numGlyphs);
}
