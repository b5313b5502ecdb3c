// The windows' tool buttons: each wears its own drawn glyph above its
// caption, whole inside the button, on every skin's face.

#include <gtest/gtest.h>

#include <QImage>
#include <QTemporaryDir>
#include <cstdlib>
#include <set>

#include "app/AddSchedule.h"
#include "app/AppGlobals.h"
#include "app/Audio.h"
#include "app/ToolButtons.h"
#include "app/schedule.h"
#include "app/tests/AudioRig.h"
#include "app/tests/WindowRig.h"
#include "skin/se_binding_buttons.h"
#include "skin/se_engine.h"
#include "TestPaths.h"

namespace {

// Only the kinds listed here are drawn and compared with one another, so a new kind goes unchecked
// until it is added.
const TToolGlyph kGlyphs[] = {TToolGlyph::New,      TToolGlyph::Open,    TToolGlyph::Save,    TToolGlyph::Cut,
                              TToolGlyph::Copy,     TToolGlyph::Paste,   TToolGlyph::Eject,   TToolGlyph::Drive,
                              TToolGlyph::Disc,     TToolGlyph::Options, TToolGlyph::Burn,    TToolGlyph::CopyDisc,
                              TToolGlyph::Erase,    TToolGlyph::BurnIso, TToolGlyph::BuildIso, TToolGlyph::About,
                              TToolGlyph::Help,     TToolGlyph::Add,     TToolGlyph::Remove,  TToolGlyph::Clear,
                              TToolGlyph::AddFile,  TToolGlyph::RemoveFile, TToolGlyph::AddTask, TToolGlyph::EditTask,
                              TToolGlyph::DeleteTask, TToolGlyph::Run};

// The value has no alpha byte, so every pixel read is masked with 0xFFFFFF before it is compared
// with this; an RGB32 image gives its pixels back with the alpha set.
constexpr QRgb kKey = 0xFF00FF;

// Where the glyph's picture shows whole in the button's rendering (its
// top-left corner), or (-1, -1) when it shows nowhere.
QPoint GlyphPlace(const QImage& shown, const QImage& glyph) {
  // The corner moves only as far as the glyph still fits, so a glyph larger than the button is
  // never tried and counts as not shown.
  for (int top = 0; top + glyph.height() <= shown.height(); ++top)
    for (int left = 0; left + glyph.width() <= shown.width(); ++left) {
      // Key-coloured pixels match anything, since the button's face shows through there; the first
      // other pixel that differs rejects this corner and ends both inner loops.
      bool whole = true;
      for (int y = 0; y < glyph.height() && whole; ++y)
        for (int x = 0; x < glyph.width() && whole; ++x) {
          const QRgb p = glyph.pixel(x, y) & 0xFFFFFF;
          if (p != kKey) whole = (shown.pixel(left + x, top + y) & 0xFFFFFF) == p;
        }
      if (whole) return {left, top};
    }
  return {-1, -1};
}

// The button's caption lies below its glyph (`above`) or right of it, and
// inside the button: the rows (columns) past the glyph's end that hold
// another colour than their first pixel's (the face's, which may shade
// from row to row).
void ExpectGlyphAndCaption(TSeSkinSpeedButton* button, bool above) {
  SCOPED_TRACE(button->Caption().toStdString());
  // A failed ASSERT leaves this helper only, so the caller's loop still goes on to the next
  // button.
  ASSERT_FALSE(button->Glyph()->Empty());
  EXPECT_EQ(button->Layout(), above ? blGlyphTop : blGlyphLeft);
  // Both pictures are brought to the same format, so that their pixels can be compared bit for
  // bit.
  const QImage shown = button->grab().toImage().convertToFormat(QImage::Format_RGB32);
  const QImage glyph = button->Glyph()->ToQImage().convertToFormat(QImage::Format_RGB32);
  const QPoint place = GlyphPlace(shown, glyph);
  ASSERT_GE(place.y(), 0) << "the glyph is not shown whole";
  int text = 0;
  if (above) {
    // One pixel of slack covers the rounding when the spare width is odd: a 24 pixel glyph in a 45
    // pixel button has 21 to spare, and 10 or 11 at its left both pass.
    EXPECT_LE(std::abs(place.x() - (shown.width() - glyph.width()) / 2), 1) << "the glyph is not centred";
    // Each row counts once however many of its pixels differ, because of the break. With a glyph
    // 24 high placed at 4 in a button 40 high, rows 28 to 39 are looked at, and a differing pixel
    // in row 39 fails as touching the edge.
    for (int y = place.y() + glyph.height(); y < shown.height(); ++y)
      for (int x = 0; x < shown.width(); ++x)
        if ((shown.pixel(x, y) & 0xFFFFFF) != (shown.pixel(0, y) & 0xFFFFFF)) {
          ++text;
          EXPECT_LT(y, shown.height() - 1) << "the caption touches the button's edge";
          break;
        }
  } else {
    // Only a band of nine rows about the glyph's middle is searched, each pixel against row 2 of
    // its own column: a glyph 24 high placed at 3 gives a middle of 15 and rows 11 to 19. The last
    // two columns are left out.
    const int middle = place.y() + glyph.height() / 2;
    for (int x = place.x() + glyph.width(); x < shown.width() - 2; ++x)
      for (int y = middle - 4; y <= middle + 4; ++y)
        if ((shown.pixel(x, y) & 0xFFFFFF) != (shown.pixel(x, 2) & 0xFFFFFF)) {
          ++text;
          break;
        }
  }
  // The count is of rows or columns that hold text, not of pixels, so a stray line or two does not
  // pass for a caption.
  EXPECT_GE(text, 6) << "no caption beside the glyph";
}

void ExpectGlyphOverCaption(TSeSkinSpeedButton* button) { ExpectGlyphAndCaption(button, true); }

}  // namespace

TEST(ToolGlyphs, EachIsItsOwnPictureOnTheKeyColour) {
  std::set<QByteArray> seen;
  for (TToolGlyph kind : kGlyphs) {
    SCOPED_TRACE(static_cast<int>(kind));
    const QImage glyph = ToolGlyphBitmap(kind).ToQImage().convertToFormat(QImage::Format_RGB32);
    // The size is settled first, as the pixel reads and limits below are worked out from it.
    ASSERT_EQ(glyph.size(), QSize(kToolGlyphSize, kToolGlyphSize));
    // The speed button leaves out the bottom-left pixel's colour.
    EXPECT_EQ(glyph.pixel(0, glyph.height() - 1) & 0xFFFFFF, kKey);
    int drawn = 0;
    for (int y = 0; y < glyph.height(); ++y)
      for (int x = 0; x < glyph.width(); ++x) drawn += (glyph.pixel(x, y) & 0xFFFFFF) != kKey;
    // The limits are whole-number divisions: a picture of 24 by 24 has 576 pixels, so from 97 to
    // 517 of them must be drawn.
    EXPECT_GT(drawn, glyph.width() * glyph.height() / 6) << "hardly a picture";
    EXPECT_LT(drawn, glyph.width() * glyph.height() * 9 / 10) << "a block, not a picture";
    // The set keeps its own copy of the pixel bytes, and insert reports false when an equal
    // picture is already there. RGB32 takes four bytes a pixel, so no row padding gets into the
    // comparison.
    EXPECT_TRUE(seen.insert(QByteArray(reinterpret_cast<const char*>(glyph.constBits()), glyph.sizeInBytes())).second)
        << "the same picture as another tool's";
  }
}

TEST(ToolGlyphs, MainWindowButtonsShowThemAboveTheirCaptions) {
  apptest::WindowRig rig({{'E', VirtualMedium::DvdPlusR}});
  TForm1& f = *rig.form;
  for (const char* skin : {"", "slate"}) {
    SCOPED_TRACE(skin);
    // The same window goes through both rounds, so the second also checks that buttons already
    // drawn follow a change of skin.
    f.SeSkinEngine1->SetSkinFile(*skin ? std::string(BurnerBinaryDir()) + "/bin/Skins/" + skin + ".mskn" : "");
    for (TSeSkinSpeedButton* b : {f.btnNew, f.btnOpen, f.btnSave, f.btnCut, f.btnCopy, f.btnPaste, f.bEject, f.bCaps,
                                  f.bDisc, f.bAdvance, f.bBurn, f.btnClone, f.btnErase, f.btnBurnISO, f.btnBuildISO,
                                  f.btnAbout, f.btnHelp})
      ExpectGlyphOverCaption(b);
  }
}

TEST(ToolGlyphs, AudioWindowButtonsShowThemAboveTheirCaptions) {
  apptest::AudioRig audio;
  TAudioForm& a = *audio.audio;
  for (TSeSkinSpeedButton* b : {a.btnNew, a.btnOpen, a.btnSave, a.btnAdd, a.btnRemove, a.btnClear, a.bEject, a.bCaps,
                                a.bDisc, a.bBurn, a.btnClone, a.btnErase, a.bAdvance, a.btnAbout, a.btnHelp})
    ExpectGlyphOverCaption(b);
}

TEST(ToolGlyphs, ScheduleWindowAndTaskEditorButtonsShowThem) {
  QTemporaryDir folder;
  // These strings are shared by the whole program, so they are copied before being pointed at the
  // temporary folder and put back at the end; later tests would otherwise use a folder that has
  // been deleted.
  const TAppStrings strings = AppStrings();
  AppStrings().UseSingleFolder(folder.path());
  // The windows follow the program's engine; without a main window it is a
  // standalone one.
  std::unique_ptr<TSeSkinEngine> engine(Create<TSeSkinEngine>(nullptr));
  // The engine is set before either window is made, so that they find it as they are created.
  AppForms().StandaloneSkinEngine = engine.get();
  std::unique_ptr<TScheduleForm> schedule(Create<TScheduleForm>(nullptr));
  // With the timer off, no tick can start the schedule's own work during the checks.
  schedule->Timer1->SetEnabled(false);
  std::unique_ptr<TAddScheduleForm> editor(Create<TAddScheduleForm>(nullptr));
  for (const char* skin : {"", "slate"}) {
    SCOPED_TRACE(skin);
    engine->SetSkinFile(*skin ? std::string(BurnerBinaryDir()) + "/bin/Skins/" + skin + ".mskn" : "");
    for (TSeSkinSpeedButton* b : {schedule->btnAdd, schedule->btnEdit, schedule->btnDelete, schedule->btnClear,
                                  schedule->btnRun, schedule->btnOption})
      ExpectGlyphOverCaption(b);
    // The editor's buttons carry their captions at the right of the glyph, so the column search is
    // used for them.
    for (TSeSkinSpeedButton* b : {editor->btnAddFile, editor->btnRemoveFile, editor->btnClearFile,
                                  editor->btnAddTrack, editor->btnRemoveTrack, editor->btnClearTrack})
      ExpectGlyphAndCaption(b, false);
  }
  // The windows go first, while the engine they follow still exists; then the shared pointer is
  // cleared, before the engine itself is deleted at the end of the test.
  editor.reset();
  schedule.reset();
  AppForms().StandaloneSkinEngine = nullptr;
  AppStrings() = strings;
}
