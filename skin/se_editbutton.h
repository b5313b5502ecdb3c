#pragma once
// Edits with a control embedded at one end, inside the edit's frame:
// TSeCustomInplaceControlEdit leaves the text line room for it and places
// it over the border strip; the edit with a push button and the spin edit
// stand on it.

#include <functional>

#include "platform/gui/Bitmap.h"
#include "skin/se_buttons.h"
#include "skin/se_edit.h"
#include "skin/se_filer.h"

enum TSeButtonAlign { baLeft, baRight };
enum TGlyphKind { gkCustom, gkDefault, gkEllipsis };

class TSeCustomInplaceControlEdit : public TSeCustomEdit {
 public:
  explicit TSeCustomInplaceControlEdit(TComponent* owner = nullptr);
  void Init() override;

  TSeButtonAlign ButtonAlign() const { return button_align_; }
  void SetButtonAlign(TSeButtonAlign value);
  int ButtonWidth() const { return GetButtonWidth(); }
  void SetButtonWidthProperty(int value) { SetButtonWidth(value); }
  QString ButtonHint() const;
  void SetButtonHint(const QString& value);
  bool ButtonShowHint() const;
  void SetButtonShowHint(bool value);
  bool ButtonTabStop() const;
  void SetButtonTabStop(bool value);
  bool ButtonTransparent() const;
  void SetButtonTransparent(bool value);
  bool ButtonBlend() const;
  void SetButtonBlend(bool value);
  int ButtonBlendValue() const;
  void SetButtonBlendValue(int value);
  QString ButtonCaption() const;
  void SetButtonCaption(const QString& value);

  // The button's settings in a component image: the published properties,
  // then "ButtonData", one list of the settings the button itself keeps
  // (blend, blend value, caption, hint, transparent, show hint, width),
  // always written and read after them, so it wins. Reading checks every
  // value first: a damaged one raises EReadError and changes nothing.
  virtual void DefineProperties(TSePropertyFiler& filer);

  // The embedded control.
  TControl* InplaceControl() const { return control_; }
  TRect GetEditRect() const override;
  void SetBounds(int left, int top, int width, int height) override;

  std::function<void(TControl*)> OnButtonClick;

 protected:
  virtual TControl* CreateInplaceControl(TComponent* owner);
  virtual int GetButtonHeight() const;
  virtual int GetButtonWidth() const;
  virtual void SetButtonWidth(int value);
  virtual bool IsButtonWidthStored() const { return ButtonWidth() != 21; }
  virtual void UpdateControlBounds();
  virtual void ButtonClick();
  void PaintEditBackground(const TRect& rect, TCanvas& canvas) override;
  void EnabledChanged() override;
  void resizeEvent(QResizeEvent* event) override;
  void BorderChanged() override;
  // The edit's name, or a description when it has none.
  std::string NameForErrors() const;

 private:
  struct ButtonSettings {
    bool Blend = false;
    int BlendValue = 0;
    std::string Caption;
    std::string Hint;
    bool Transparent = false;
    bool ShowHint = false;
    int Width = 0;
  };
  ButtonSettings CurrentButtonSettings() const;
  void ApplyButtonSettings(const ButtonSettings& settings);
  std::vector<TSePropertyValue> ButtonData(const ButtonSettings& settings) const;
  ButtonSettings ButtonSettingsFrom(const std::vector<TSePropertyValue>& data) const;
  int CheckedInteger(const std::string& name, std::int64_t value, int lo, int hi) const;
  [[noreturn]] void RefuseButtonData(const std::string& what) const;

  TControl* control_ = nullptr;
  TSeButtonAlign button_align_ = baRight;
};

// The edit with a push button: the button shows the user's glyph, a
// subclass's default glyph, or an ellipsis drawn to fit it.
class TSeCustomEditButton : public TSeCustomInplaceControlEdit {
 public:
  explicit TSeCustomEditButton(TComponent* owner = nullptr);
  ~TSeCustomEditButton() override;

  TGlyphKind GlyphKind() const { return glyph_kind_; }
  void SetGlyphKind(TGlyphKind value);
  // The button's glyph; setting one makes the kind gkCustom.
  TBitmap* Glyph() const;
  void SetGlyph(const TBitmap& value);
  int NumGlyphs() const;
  void SetNumGlyphs(int value);
  TSeCustomButton* Button() const;

  // Adds GlyphKind, the glyph ("Glyph.Data": an int32 byte count and a
  // bitmap file, only while the kind is gkCustom and there is a glyph) and
  // NumGlyphs (1..4) ahead of the inherited properties. A read checks them
  // all before anything is set, and sets them after the button's settings,
  // so that an ellipsis is drawn for the width read.
  void DefineProperties(TSePropertyFiler& filer) override;

 protected:
  TControl* CreateInplaceControl(TComponent* owner) override;
  void SetButtonWidth(int value) override;
  bool IsButtonWidthStored() const override;
  // The bitmap gkDefault shows (null: none); freeIt asks the caller to free it.
  virtual TBitmap* GetDefaultGlyph(bool& freeIt);
  void UpdateGlyph();

 private:
  int DefaultWidth() const;
  TBitmap ReadGlyphData(TStream& stream) const;
  TGlyphKind glyph_kind_ = gkCustom;
  int default_num_glyphs_ = 1;
  // Set while DefineProperties applies what it read (the component is
  // being read, as while it loads).
  bool reading_ = false;
};

namespace se {
// The glyph of an ellipsis button `buttonWidth` wide: three 2 x 2 black
// dots on white, in a bitmap max(1, width - 6) wide and 4 high.
std::unique_ptr<TBitmap> CreateEllipsisGlyph(int buttonWidth);
}  // namespace se
