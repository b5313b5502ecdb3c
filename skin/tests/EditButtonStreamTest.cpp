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
