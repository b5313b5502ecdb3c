// The edit with a button in a component image: its button settings come
// back equal through the binary and the text form, the same whether the
// image holds the published properties, "ButtonData" or both, and a
// damaged "ButtonData" is refused by name without touching the edit.

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>

#include "platform/gui/Forms.h"
#include "skin/se_editbutton.h"
#include "skin/se_filer.h"

namespace {

struct Settings {
  TSeButtonAlign align = baRight;
  bool blend = false;
  int blendValue = 0;
  QString caption;
  QString hint;
  bool transparent = false;
  bool tabStop = false;
  bool showHint = false;
  int width = 0;
  friend bool operator==(const Settings&, const Settings&) = default;
  friend std::ostream& operator<<(std::ostream& out, const Settings& s) {
    return out << "{align " << s.align << ", blend " << s.blend << "/" << s.blendValue << ", caption '"
               << s.caption.toStdString() << "', hint '" << s.hint.toStdString() << "', transparent "
               << s.transparent << ", tab stop " << s.tabStop << ", show hint " << s.showHint << ", width "
               << s.width << "}";
  }
};

Settings SettingsOf(const TSeCustomEditButton& e) {
  return {e.ButtonAlign(),       e.ButtonBlend(),   e.ButtonBlendValue(), e.ButtonCaption(), e.ButtonHint(),
          e.ButtonTransparent(), e.ButtonTabStop(), e.ButtonShowHint(),   e.ButtonWidth()};
}

// Every setting away from a new edit's.
const Settings kChanged{baLeft, true, 77, QString::fromUtf8("Wähle…"), "Pick a folder", true, true, true, 30};

class EditButtonStream : public ::testing::Test {
 protected:
  void SetUp() override { form->SetBounds(0, 0, 300, 100); }

  TSeCustomEditButton* NewEdit() {
    auto* edit = Create<TSeCustomEditButton>(form.get());
    edit->SetParent(form.get());
    edit->SetBounds(10, 10, 150, 21);
    return edit;
  }
  TSeCustomEditButton* EditWith(const Settings& s) {
    TSeCustomEditButton* e = NewEdit();
    e->SetButtonAlign(s.align);
    e->SetButtonBlend(s.blend);
    e->SetButtonBlendValue(s.blendValue);
    e->SetButtonCaption(s.caption);
    e->SetButtonHint(s.hint);
    e->SetButtonTransparent(s.transparent);
    e->SetButtonTabStop(s.tabStop);
    e->SetButtonShowHint(s.showHint);
    e->SetButtonWidthProperty(s.width);
    EXPECT_EQ(SettingsOf(*e), s);
    return e;
  }
  static TSeComponentImage ImageOf(TSeCustomEditButton& edit) {
    TSeComponentImage image;
    image.className = "TSeCustomEditButton";
    image.name = "Edit1";
    TSePropertyWriter writer(image);
    edit.DefineProperties(writer);
    return image;
  }
  static void ReadInto(TSeCustomEditButton& edit, const TSeComponentImage& image) {
    TSePropertyReader reader(image);
    edit.DefineProperties(reader);
    reader.CheckAllUsed(image.className);
  }

  std::unique_ptr<TForm> form = CreateUnique<TForm>();
};

TSePropertyValue* Find(TSeComponentImage& image, const std::string& name) {
  for (auto& [n, v] : image.properties)
    if (n == name) return &v;
  return nullptr;
}

void Drop(TSeComponentImage& image, const std::vector<std::string>& names) {
  std::erase_if(image.properties, [&](const auto& p) { return std::ranges::count(names, p.first) > 0; });
}

}  // namespace

TEST_F(EditButtonStream, SettingsComeBackThroughBothForms) {
  TSeComponentImage image = ImageOf(*EditWith(kChanged));
  // ButtonData is written last, as one list of the button's own settings.
  ASSERT_FALSE(image.properties.empty());
  EXPECT_EQ(image.properties.back().first, "ButtonData");
  EXPECT_EQ(image.properties.back().second.kind, TSePropertyValue::kList);
  EXPECT_EQ(image.properties.back().second.items.size(), 7u);

  const std::string bytes = se::WriteComponentImage(image);
  TSeCustomEditButton* fromBinary = NewEdit();
  ReadInto(*fromBinary, se::ReadComponentImage(bytes));
  EXPECT_EQ(SettingsOf(*fromBinary), kChanged);

  const std::string text = se::ComponentImageToText(image);
  EXPECT_NE(text.find("ButtonData = (\n"), std::string::npos) << text;
  TSeCustomEditButton* fromText = NewEdit();
  ReadInto(*fromText, se::ComponentImageFromText(text));
  EXPECT_EQ(SettingsOf(*fromText), kChanged);
  EXPECT_EQ(se::ComponentImageFromText(text), image);
}

TEST_F(EditButtonStream, PublishedPropertiesButtonDataOrBothGiveTheSameButton) {
  const TSeComponentImage full = ImageOf(*EditWith(kChanged));
  const std::vector<std::string> inButtonData = {"ButtonBlend", "ButtonBlendValue",  "ButtonCaption",
                                                 "ButtonHint",  "ButtonTransparent", "ButtonShowHint",
                                                 "ButtonWidth"};
  struct Case {
    const char* holds;
    std::vector<std::string> dropped;
  };
  const Case cases[] = {
      {"both", {}},
      {"only the published properties", {"ButtonData"}},
      {"only ButtonData", inButtonData},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.holds);
    TSeComponentImage image = full;
    Drop(image, c.dropped);
    TSeCustomEditButton* edit = NewEdit();
    ReadInto(*edit, se::ReadComponentImage(se::WriteComponentImage(image)));
    EXPECT_EQ(SettingsOf(*edit), kChanged);
  }

  // ButtonData is read after the published properties: it wins.
  TSeComponentImage image = full;
  Find(image, "ButtonCaption")->text = "Published";
  Find(image, "ButtonData")->items[2].text = "Listed";
  TSeCustomEditButton* edit = NewEdit();
  ReadInto(*edit, image);
  EXPECT_EQ(edit->ButtonCaption(), "Listed");
}

TEST_F(EditButtonStream, ADamagedButtonDataIsRefusedAndChangesNothing) {
  const TSeComponentImage good = ImageOf(*EditWith(kChanged));
  struct Case {
    const char* damage;
    std::function<void(TSePropertyValue&)> spoil;
    const char* message;
  };
  const Case cases[] = {
      {"two values short", [](TSePropertyValue& v) { v.items.resize(5); }, "holds 5 values; it must hold 7"},
      {"one value too many", [](TSePropertyValue& v) { v.items.push_back(v.items[0]); },
       "holds 8 values; it must hold 7"},
      {"empty", [](TSePropertyValue& v) { v.items.clear(); }, "holds 0 values"},
      {"a number for the caption", [](TSePropertyValue& v) { v.items[2] = TSePropertyValue{}; },
       "wrong value for ButtonCaption"},
      {"a string for the width",
       [](TSePropertyValue& v) {
         v.items[6].kind = TSePropertyValue::kString;
         v.items[6].text = "30";
       },
       "wrong value for ButtonWidth"},
      {"a negative width", [](TSePropertyValue& v) { v.items[6].integer = -3; },
       "ButtonWidth of Edit1 is -3"},
      {"a blend value past 255", [](TSePropertyValue& v) { v.items[1].integer = 300; },
       "ButtonBlendValue of Edit1 is 300"},
      {"not a list",
       [](TSePropertyValue& v) {
         v = TSePropertyValue{};
         v.integer = 7;
       },
       "Invalid value of property ButtonData"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.damage);
    TSeComponentImage image = good;
    // Published values that differ from the edit's, to show they are not
    // applied either when ButtonData is refused.
    Find(image, "ButtonHint")->text = "Published hint";
    c.spoil(*Find(image, "ButtonData"));
    std::unique_ptr<TSeCustomEditButton> edit(NewEdit());
    edit->SetName("Edit1");
    const Settings before = SettingsOf(*edit);
    try {
      ReadInto(*edit, se::ReadComponentImage(se::WriteComponentImage(image)));
      ADD_FAILURE() << "read without an error";
    } catch (const EReadError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
    EXPECT_EQ(SettingsOf(*edit), before);
  }
}

TEST_F(EditButtonStream, ACutImageIsRefusedInsideTheList) {
  const std::string bytes = se::WriteComponentImage(ImageOf(*EditWith(kChanged)));
  const std::size_t list = bytes.find("ButtonData") + std::string("ButtonData").size();
  ASSERT_EQ(bytes[list], char(1));  // the list's start
  // Cut before the list ends: inside a value, and right before its end.
  const std::size_t endOfList = bytes.size() - 3;  // list end, end of properties, no components
  ASSERT_EQ(bytes[endOfList], char(0));
  for (std::size_t cut : {list + 1, list + 5, endOfList}) {
    SCOPED_TRACE(cut);
    EXPECT_THROW(se::ReadComponentImage(std::string_view(bytes).substr(0, cut)), EReadError);
  }
  // A list inside a list is no ButtonData and no image of ours.
  std::string nested = bytes;
  nested.insert(list + 1, std::string("\x01\x00", 2));
  EXPECT_THROW(se::ReadComponentImage(nested), EReadError);
  EXPECT_THROW(se::ComponentImageFromText("object E: TSeCustomEditButton\n  ButtonData = ((True))\nend\n"),
               EReadError);
  EXPECT_THROW(se::ComponentImageFromText("object E: TSeCustomEditButton\n  ButtonData = (True\nend\n"),
               EReadError);
}

namespace {

// A two-image strip, different in each image, so that a wrong glyph or a
// lost image count shows.
TBitmap TwoImageStrip() {
  TBitmap strip;
  strip.SetSize(24, 10);
  strip.Canvas().Brush().SetColor(clRed);
  strip.Canvas().FillRect(Rect(0, 0, 12, 10));
  strip.Canvas().Brush().SetColor(clGreen);
  strip.Canvas().FillRect(Rect(12, 0, 24, 10));
  strip.Canvas().SetPixel(3, 4, clBlue);
  return strip;
}

struct GlyphState {
  TGlyphKind kind;
  QByteArray glyph;  // the bitmap file, empty for no glyph
  int numGlyphs;
  friend bool operator==(const GlyphState&, const GlyphState&) = default;
  friend std::ostream& operator<<(std::ostream& out, const GlyphState& g) {
    return out << "{kind " << g.kind << ", glyph " << g.glyph.size() << " bytes, images " << g.numGlyphs
               << "}";
  }
};

GlyphState GlyphOf(const TSeCustomEditButton& e) {
  const TBitmap* glyph = e.Glyph();
  return {e.GlyphKind(), glyph && !glyph->Empty() ? glyph->SaveToBytes() : QByteArray(), e.NumGlyphs()};
}

}  // namespace

// GlyphKind, the glyph and its image count come back through both forms;
// the glyph travels only with the custom kind.
TEST_F(EditButtonStream, GlyphKindGlyphAndImageCountComeBack) {
  TSeCustomEditButton* custom = NewEdit();
  custom->SetGlyph(TwoImageStrip());
  custom->SetNumGlyphs(2);
  const GlyphState customState = GlyphOf(*custom);
  ASSERT_EQ(customState, (GlyphState{gkCustom, TwoImageStrip().SaveToBytes(), 2}));

  TSeCustomEditButton* ellipsis = NewEdit();
  ellipsis->SetButtonWidthProperty(27);
  ellipsis->SetGlyphKind(gkEllipsis);
  const GlyphState ellipsisState = GlyphOf(*ellipsis);
  ASSERT_EQ(ellipsis->Glyph()->Width(), 21);

  struct Case {
    const char* what;
    TSeCustomEditButton* from;
    GlyphState expected;
    bool glyphWritten;
  };
  for (const Case& c :
       {Case{"custom", custom, customState, true}, Case{"ellipsis", ellipsis, ellipsisState, false}}) {
    SCOPED_TRACE(c.what);
    const TSeComponentImage image = ImageOf(*c.from);
    ASSERT_NE(Find(const_cast<TSeComponentImage&>(image), "GlyphKind"), nullptr);
    EXPECT_EQ(Find(const_cast<TSeComponentImage&>(image), "Glyph.Data") != nullptr, c.glyphWritten);
    EXPECT_EQ(image.properties.back().first, "ButtonData");
    for (const TSeComponentImage& again : {se::ReadComponentImage(se::WriteComponentImage(image)),
                                           se::ComponentImageFromText(se::ComponentImageToText(image))}) {
      // Read into an edit showing something else, so that nothing passes by chance.
      TSeCustomEditButton* edit = NewEdit();
      TBitmap other;
      other.SetSize(5, 5);
      edit->SetGlyph(other);
      edit->SetNumGlyphs(3);
      ReadInto(*edit, again);
      EXPECT_EQ(GlyphOf(*edit), c.expected);
      EXPECT_EQ(edit->ButtonWidth(), c.from->ButtonWidth());
    }
  }
}

// A kind switched to gkCustom while the edit is read drops the glyph the old
// kind made; the glyph in the image, if any, comes after. The same switch
// in code keeps the glyph, as the user's.
TEST_F(EditButtonStream, SwitchingToCustomWhileReadingClearsTheGlyph) {
  TSeCustomEditButton* plain = NewEdit();  // custom, no glyph
  const TSeComponentImage noGlyph = ImageOf(*plain);
  TSeCustomEditButton* withGlyph = NewEdit();
  withGlyph->SetGlyph(TwoImageStrip());
  withGlyph->SetNumGlyphs(2);
  const TSeComponentImage strip = ImageOf(*withGlyph);

  auto ellipsisEdit = [&] {
    TSeCustomEditButton* e = NewEdit();
    e->SetGlyphKind(gkEllipsis);
    EXPECT_FALSE(e->Glyph()->Empty());
    return e;
  };
  TSeCustomEditButton* read = ellipsisEdit();
  ReadInto(*read, noGlyph);
  EXPECT_EQ(GlyphOf(*read), (GlyphState{gkCustom, {}, 1}));

  read = ellipsisEdit();
  ReadInto(*read, strip);
  EXPECT_EQ(GlyphOf(*read), (GlyphState{gkCustom, TwoImageStrip().SaveToBytes(), 2}));

  // While the edit loads, a setter call is a read as well.
  TSeCustomEditButton* loading = ellipsisEdit();
  loading->BeginLoading();
  loading->SetGlyphKind(gkCustom);
  EXPECT_TRUE(loading->Glyph()->Empty());
  loading->EndLoading();

  TSeCustomEditButton* inCode = ellipsisEdit();
  const QByteArray dots = inCode->Glyph()->SaveToBytes();
  inCode->SetGlyphKind(gkCustom);
  EXPECT_EQ(inCode->Glyph()->SaveToBytes(), dots);
}

// A damaged glyph part is refused by name and the edit keeps its glyph and
// its button settings.
TEST_F(EditButtonStream, ADamagedGlyphIsRefusedAndChangesNothing) {
  TSeCustomEditButton* source = EditWith(kChanged);
  source->SetGlyph(TwoImageStrip());
  source->SetNumGlyphs(2);
  const TSeComponentImage good = ImageOf(*source);
  auto binary = [](const std::string& bytes) {
    TSePropertyValue v;
    v.kind = TSePropertyValue::kBinary;
    v.text = bytes;
    return v;
  };
  struct Case {
    const char* damage;
    std::function<void(TSeComponentImage&)> spoil;
    const char* message;
  };
  const Case cases[] = {
      {"no byte count", [&](TSeComponentImage& i) { *Find(i, "Glyph.Data") = binary("\x05"); },
       "holds no byte count"},
      {"a count past the end",
       [&](TSeComponentImage& i) {
         *Find(i, "Glyph.Data") = binary(std::string("\x40\x00\x00\x00", 4) + "BM");
       },
       "announces 64 bytes and holds 2"},
      {"no bitmap",
       [&](TSeComponentImage& i) {
         *Find(i, "Glyph.Data") = binary(std::string("\x04\x00\x00\x00", 4) + "JUNK");
       },
       "Glyph.Data of Edit1 is no bitmap"},
      {"bytes after the bitmap", [&](TSeComponentImage& i) { Find(i, "Glyph.Data")->text += "xx"; },
       "has bytes left over"},
      {"five images", [&](TSeComponentImage& i) { Find(i, "NumGlyphs")->integer = 5; }, "NumGlyphs"},
      {"an unknown kind", [&](TSeComponentImage& i) { Find(i, "GlyphKind")->text = "gkSparkle"; },
       "GlyphKind"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.damage);
    TSeComponentImage image = good;
    c.spoil(image);
    std::unique_ptr<TSeCustomEditButton> edit(NewEdit());
    edit->SetName("Edit1");
    edit->SetGlyphKind(gkEllipsis);
    const GlyphState glyphBefore = GlyphOf(*edit);
    const Settings before = SettingsOf(*edit);
    try {
      ReadInto(*edit, image);
      ADD_FAILURE() << "read without an error";
    } catch (const EReadError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
    EXPECT_EQ(GlyphOf(*edit), glyphBefore);
    EXPECT_EQ(SettingsOf(*edit), before);
  }
}
