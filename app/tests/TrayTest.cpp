// The tray as the user meets it: the Eject buttons open it and close it
// again, as a drive's own button does, and with the tray open every
// operation says so instead of failing on something else (the disc seeming
// too small, an empty information window).

#include <gtest/gtest.h>

#include <QTest>

#include "app/Audio.h"
#include "app/AudioBurning.h"
#include "app/Erase.h"
#include "app/Sessions.h"
#include "app/tests/AudioRig.h"
#include "app/tests/DialogRig.h"

namespace {

using apptest::DialogRig;
using apptest::Press;

class Tray : public apptest::ScratchFolderTest {};

const QString kTrayOpenHere =
    "The tray of drive E: is open. The Eject button closes it; put a disc in first if there is none.";

TEST_F(Tray, TheEjectButtonsOpenTheTrayAndCloseItAgain) {
  apptest::AudioRig a;
  VirtualRecorder& drive = *a.dialogs.rig.recorders.at('E');
  a.audio->Show();
  struct Case {
    const char* window;
    QWidget* button;
  } const cases[] = {{"main window", a.dialogs.rig.form->bEject}, {"audio window", a.audio->bEject}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.window);
    ASSERT_FALSE(drive.Summary().tray_open);
    QTest::mouseClick(c.button, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(drive.Summary().tray_open);
    QTest::mouseClick(c.button, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_FALSE(drive.Summary().tray_open);
    EXPECT_EQ(drive.Summary().medium, VirtualMedium::CdR) << "the disc came back in";
  }
  EXPECT_TRUE(a.dialogs.rig.dialogs.Calls().empty());
}

TEST_F(Tray, WithTheTrayOpenEveryOperationSaysSo) {
  Write("src/a.txt", "a");
  DialogRig d({{'E', VirtualMedium::CdRw}});
  TForm1& main = *d.rig.form;
  auto& dialogs = d.rig.dialogs;
  d.rig.recorders.at('E')->OpenTray();
  main.btnNewClick();
  d.rig.AddFromExplorer(QPath("src"));

  // The data burn, the disc information and the erase of the main window.
  dialogs.AnswerMessage(mrOk);
  main.bBurn->Click();
  EXPECT_EQ(dialogs.Calls().back().message.text, kTrayOpenHere);
  EXPECT_FALSE(d.burn->isVisible());
  dialogs.AnswerMessage(mrOk);
  main.bDisc->Click();
  EXPECT_EQ(dialogs.Calls().back().message.text, kTrayOpenHere);
  dialogs.AnswerMessage(mrOk);
  main.QuickErase(main.cbDrives->Text(), "Max");
  EXPECT_EQ(dialogs.Calls().back().message.text, kTrayOpenHere);
  EXPECT_EQ(d.rig.erase_view.declined, 1);

  // The erase window.
  main.Modified = false;
  d.rig.Click(main.btnErase);
  TEraseForm& e = *EraseForm();
  ASSERT_TRUE(e.isVisible());
  dialogs.AnswerMessage(mrOk);
  Press(e.btnErase);
  EXPECT_EQ(dialogs.Calls().back().message.text, "The tray of drive E: is open.");
  EXPECT_TRUE(e.btnErase->Visible());
  Press(e.btnCancel);

  // The burn dialog (burning an image, copying a disc): Retry closes the
  // tray, as the Eject button is out of reach behind the dialog.
  TBurningForm& b = *d.burn;
  b.Setup("BurnISO");
  b.Show();
  b.edtSourceISO->SetText(QPath("missing.iso"));
  dialogs.AnswerMessage(mrRetry);
  dialogs.AnswerMessage(mrOk);  // the image does not exist
  const std::size_t before = dialogs.Calls().size();
  Press(b.btnStartBurn);
  ASSERT_EQ(dialogs.Calls().size(), before + 2);
  EXPECT_EQ(dialogs.Calls()[before].message.text,
            "The tray of drive E: is open. Put a writable disc in it, then click button Retry to close it.");
  EXPECT_FALSE(d.rig.recorders.at('E')->Summary().tray_open);
  EXPECT_EQ(dialogs.Calls().back().message.text, "The source .ISO file you enter does not exist.");
  b.Close();
}

// With the auto-eject off, the burn dialog's Eject & Done ejects the disc
// (the main window's Eject, which it once called, now closes an open tray).
TEST_F(Tray, EjectAndDoneEjectsADiscTheBurnLeftIn) {
  Write("src/a.txt", "a");
  DialogRig d({{'E', VirtualMedium::DvdPlusRw}});
  d.rig.options.EjectDone = false;
  TForm1& main = *d.rig.form;
  main.btnNewClick();
  d.rig.AddFromExplorer(QPath("src"));
  main.bBurn->Click();
  d.burn->cEject->SetChecked(false);
  Press(d.burn->btnStartBurn);
  ASSERT_TRUE(d.WaitForFinish()) << d.Log().toStdString();
  ASSERT_FALSE(d.rig.recorders.at('E')->Summary().tray_open);
  Press(d.burn->btnEject);
  EXPECT_TRUE(d.rig.recorders.at('E')->Summary().tray_open);
  EXPECT_FALSE(d.burn->isVisible());
}

TEST_F(Tray, AnAudioBurnWithTheTrayOpenDoesNotStart) {
  apptest::AudioRig a;
  a.dialogs.rig.recorders.at('E')->OpenTray();
  TListItem* row = a.audio->clbox->Items()->Add();
  row->SetCaption("/music/track1.wav");
  row->SubItems()->Add("3:00");
  a.audio->Show();
  a.Dialogs().AnswerMessage(mrOk);
  QTest::mouseClick(a.audio->bBurn, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_EQ(a.Dialogs().Calls().back().message.text, kTrayOpenHere);
  EXPECT_FALSE(a.burning->isVisible());
  EXPECT_FALSE(a.burning->Running());
}

}  // namespace
