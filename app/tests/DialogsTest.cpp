// The erase window, the drive, disc and session windows, the layout
// dialog, the tips window and the version check, driven on virtual
// recorders and a local web server.

#include <QFontInfo>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QSysInfo>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <iterator>
#include <mutex>
#include <optional>
#include <thread>

#include "app/About.h"
#include "app/Audio.h"
#include "app/AudioBurning.h"
#include "app/DiscLayout.h"
#include "app/Erase.h"
#include "app/SessionTree.h"
#include "app/Sessions.h"
#include "app/Tip.h"
#include "app/Unit2.h"
#include "app/start.h"
#include "app/tests/DialogRig.h"
#include "app/tests/EnvOverride.h"
#include "effects/QRXShapeButton.h"
#include "platform/core/IniFile.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/gui/Grids.h"
#include "platform/gui/Menus.h"
#include "recorder/tests/IsoTestSupport.h"
#include "skin/se_binding_buttons.h"
#include "skin/se_engine.h"
#include "skin/se_skinform.h"
#include "TestPaths.h"

namespace {

// The information windows are modal: what the next one shows is read as it
// comes up, and it is closed.
struct InformationShown {
  std::string drive, medium;
  void ReadWhenShown() {
    QTimer::singleShot(0, [this] {
      QWidget* modal = QApplication::activeModalWidget();
      if (auto* caps = dynamic_cast<TForm2*>(modal)) drive = caps->Label1->Caption().trimmed().toStdString();
      if (auto* sessions = dynamic_cast<TfrmSessions*>(modal)) medium = sessions->lMedium->Caption().toStdString();
      if (auto* form = dynamic_cast<TCustomForm*>(modal)) form->SetModalResult(mrOk);
    });
  }
};

namespace fs = std::filesystem;
using apptest::DialogRig;

using isotest::Q;
using isotest::Shell;

using apptest::Press;
using apptest::EnvOverride;

class Scratch : public apptest::ScratchFolderTest {};

// The information windows line their columns up in a fixed-pitch font: the
// widget that shows them must have it, not only the control's font.
bool ShowsFixedPitch(TWidgetHost* control) { return QFontInfo(control->Inner()->font()).fixedPitch(); }

// A clock whose sleeps pass at once in recorder time. Sleeps of threads
// other than the test's are paced by the test: each waits until the test
// lets one through, so a worker that polls the drive cannot run ahead of
// the test that samples its progress, however loaded the machine is.
class PacedClock final : public Clock {
 public:
  explicit PacedClock(FakeClock& fake) : fake_(fake), test_thread_(std::this_thread::get_id()) {}
  ~PacedClock() override { Open(); }
  TimePoint Now() const override { return fake_.Now(); }
  std::uint64_t TickMs() const override { return fake_.TickMs(); }
  void SleepMs(std::uint32_t ms) override {
    if (std::this_thread::get_id() != test_thread_) {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [&] { return open_ || granted_; });
      granted_ = false;
      changed_.notify_all();
    }
    fake_.SleepMs(ms);
  }
  // Lets the next sleep of another thread pass and waits a little for it to
  // be taken. A step not taken stays granted: at most one sleep passes
  // between two steps.
  void Step() {
    std::unique_lock lock(mutex_);
    granted_ = true;
    changed_.notify_all();
    changed_.wait_for(lock, std::chrono::milliseconds(20), [&] { return !granted_; });
  }
  void Open() {
    std::lock_guard lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }

 private:
  FakeClock& fake_;
  const std::thread::id test_thread_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool granted_ = false;
  bool open_ = false;
};

using EraseDiscs = Scratch;

TEST_F(EraseDiscs, QuickAndFullEraseOfRewritableDiscsShowRisingProgress) {
  struct Case {
    VirtualMedium medium;
    int method;
  } const cases[] = {{VirtualMedium::CdRw, 0}, {VirtualMedium::CdRw, 1}, {VirtualMedium::DvdRwSequential, 0},
                     {VirtualMedium::DvdRwSequential, 1}};
  Write("src/a.txt", "to be erased");
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(MediumKey(c.medium)) + (c.method == 0 ? " quick" : " full"));
    DialogRig d({{'E', c.medium}});
    d.BurnSession('E', QPath("src"), false);
    ASSERT_EQ(d.rig.recorders.at('E')->Summary().sessions, 1u);
    d.rig.recorders.at('E')->SetTimingPercent(100);
    PacedClock clock(d.rig.clock);
    ScopedClock scoped(clock);

    d.rig.Click(d.rig.form->btnErase);
    TEraseForm& e = *EraseForm();
    ASSERT_TRUE(e.isVisible());
    EXPECT_FALSE(d.rig.form->isEnabled());
    EXPECT_EQ(e.cmbSpeed->Items()->Strings(0), "Max");
    apptest::ExpectWholeDriveIds(e.cbDrives);
    e.cmbMethod->SetItemIndex(c.method);
    e.cmbMethodChange();
    EXPECT_EQ(e.labFull1->Visible(), c.method == 1);
    d.rig.dialogs.AnswerMessage(mrYes);  // all data will be lost
    d.rig.dialogs.AnswerMessage(mrOk);   // erase process done
    Press(e.btnErase);
    EXPECT_FALSE(e.btnCancel->Enabled());
    EXPECT_TRUE(e.btnAbort->Visible());
    e.Close();  // refused while erasing
    EXPECT_TRUE(e.isVisible());
    std::vector<int> seen;
    QStringList remaining;  // what Remain Time said while the bar was under way
    // The erase thread polls the drive and sleeps between polls; each of
    // its sleeps waits for one sample here. A full erase is many polls,
    // each a step here: the deadline only stops a hang, and is wide enough
    // for a sanitizer build on a busy machine (a ThreadSanitizer run beside
    // two other suites took over two minutes for one erase).
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(600);
    while (!e.btnCancel->Enabled() && std::chrono::steady_clock::now() < deadline) {
      QCoreApplication::processEvents();
      if (d.rig.form->qcdb().Erasing()) {
        d.rig.form->Timer1Timer();
        seen.push_back(e.pbprogress->Position());
        EXPECT_EQ(e.labProgress->Caption(), QString::number(seen.back()) + "%");
        if (seen.back() > 0 && seen.back() < 100) remaining << e.LabRemain->Caption();
      }
      clock.Step();
    }
    ASSERT_TRUE(e.btnCancel->Enabled()) << "the erase did not end";
    EXPECT_EQ(e.pbprogress->Position(), 100);
    EXPECT_EQ(e.labProgress->Caption(), "100%");
    EXPECT_EQ(e.btnCancel->Caption(), "&Finish");
    EXPECT_FALSE(e.btnAbort->Visible());
    ASSERT_GE(seen.size(), 2u);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_LT(seen.front(), seen.back());
    // The bar follows the drive's own count to near the end, and Remain
    // Time says something while it moves.
    std::vector<int> under_way;
    std::copy_if(seen.begin(), seen.end(), std::back_inserter(under_way), [](int p) { return p < 100; });
    ASSERT_FALSE(under_way.empty());
    EXPECT_GE(under_way.back(), 80) << "the bar stood at " << under_way.back() << "% just before the end";
    ASSERT_FALSE(remaining.isEmpty());
    EXPECT_NE(remaining.front(), "0:0:0");
    EXPECT_EQ(d.rig.recorders.at('E')->Summary().sessions, 0u);
    Press(e.btnCancel);
    EXPECT_FALSE(e.isVisible());
    EXPECT_TRUE(d.rig.form->isEnabled());
  }
}

TEST_F(EraseDiscs, NoDiscAndNoAnswerLeaveTheWindowClosable) {
  DialogRig d({{'E', VirtualMedium::None}});
  TEraseForm& e = *EraseForm();
  e.Show();
  d.rig.dialogs.AnswerMessage(mrOk);
  Press(e.btnErase);
  EXPECT_TRUE(d.rig.dialogs.Calls().back().message.text.startsWith("Drive E: is not ready. Please insert a rewritable"));
  EXPECT_TRUE(e.btnErase->Visible());
  EXPECT_TRUE(e.btnCancel->Enabled());
  Press(e.btnCancel);
  EXPECT_FALSE(e.isVisible());
}

// A drive that goes on erasing its disc for an earlier run of the program
// (ended during a full erase, as a real drive goes on blanking when its
// program is gone): each way of starting work on it says what the drive
// does and how far it has come, and asks for no disc.
TEST_F(EraseDiscs, ADriveStillErasingForAnEarlierRunIsNamedWhereverWorkStarts) {
  Write("src/a.txt", "a");
  DialogRig d({{'E', VirtualMedium::CdRw}});
  TForm1& main = *d.rig.form;
  std::unique_ptr<TAudioForm> audio(CreateAudioForms());
  std::unique_ptr<TAudioBurningForm> burning(AppForms().AudioBurningForm);
  const std::shared_ptr<void> forget(nullptr, [](void*) {
    AppForms().AudioForm = nullptr;
    AppForms().AudioBurningForm = nullptr;
  });
  VirtualRecorder& drive = *d.rig.recorders.at('E');
  drive.SetTimingPercent(100);
  ScsiCommand blank;
  blank.cdb = {0xA1, 0x10};  // full blank with Immed, as the earlier run sent it
  blank.cdb_length = 12;
  ASSERT_EQ(drive.Execute(blank).status, kScsiGood);
  d.rig.clock.Advance(std::chrono::seconds(601));  // a little over half of a full blank
  const QString words =
      "Drive E: is still erasing the disc in it (50% done). Please wait until it has finished, then "
      "try again.";
  const struct {
    const char* way;
    std::function<void()> start;
    QString said;  // after the drive's words
  } ways[] = {
      {"the erase window's Erase",
       [&] {
         d.rig.Click(main.btnErase);
         d.rig.dialogs.AnswerMessage(mrOk);
         Press(EraseForm()->btnErase);
         EXPECT_TRUE(EraseForm()->btnErase->Visible());
         Press(EraseForm()->btnCancel);
       },
       ""},
      {"the burn dialog's Start",
       [&] {
         main.btnNewClick();
         d.rig.AddFromExplorer(QPath("src"));
         d.burn->Setup("Burn");
         d.burn->Show();
         d.rig.dialogs.AnswerMessage(mrCancel);
         d.rig.dialogs.AnswerMessage(mrOk);  // abort by user
         Press(d.burn->btnStartBurn);
         d.burn->Close();
       },
       " Click button Retry to look again."},
      {"the audio window's Burn",
       [&] {
         audio->cbDrives->SetItemIndex(0);
         audio->Show();
         d.rig.dialogs.AnswerMessage(mrOk);
         d.rig.Click(audio->bBurn);
         audio->Hide();
       },
       ""},
  };
  for (const auto& w : ways) {
    SCOPED_TRACE(w.way);
    const std::size_t before = d.rig.dialogs.Calls().size();
    w.start();
    const auto& calls = d.rig.dialogs.Calls();
    ASSERT_GT(calls.size(), before);
    EXPECT_EQ(calls[before].message.text.toStdString(), (words + w.said).toStdString());
  }
  EXPECT_FALSE(burning->Running());
  EXPECT_EQ(drive.Summary().status, "blanking");
  // Once the drive is done, the erase window takes the disc.
  d.rig.clock.Advance(std::chrono::seconds(600));
  d.rig.Click(main.btnErase);
  const std::size_t before = d.rig.dialogs.Calls().size();
  d.rig.dialogs.AnswerMessage(mrNo);  // all data will be lost: not now
  Press(EraseForm()->btnErase);
  ASSERT_GT(d.rig.dialogs.Calls().size(), before);
  EXPECT_EQ(d.rig.dialogs.Calls()[before].message.text, "All Data on the CD will be lost");
  Press(EraseForm()->btnCancel);
}

// The erase goes to the drive chosen in the main window (not the first),
// that disc alone is blanked, and the window opened again shows no figures
// of the last run.
TEST_F(EraseDiscs, TheChosenDriveIsErasedAndTheNextOpeningStartsAfresh) {
  Write("src/a.txt", "to be erased");
  DialogRig d({{'E', VirtualMedium::CdRw}, {'F', VirtualMedium::CdRw}});
  TForm1& main = *d.rig.form;
  for (const int drive : {0, 1}) {
    main.cbDrives->SetItemIndex(drive);
    d.BurnSession(drive == 0 ? 'E' : 'F', QPath("src"), false);
  }
  main.cbDrives->SetItemIndex(1);
  d.rig.Click(main.btnErase);
  TEraseForm& e = *EraseForm();
  ASSERT_TRUE(e.isVisible());
  EXPECT_EQ(e.cbDrives->Text().toStdString(), main.cbDrives->Text().toStdString());
  EXPECT_TRUE(e.LabElapse->Caption().isEmpty());
  d.rig.dialogs.AnswerMessage(mrYes);  // all data will be lost
  d.rig.dialogs.AnswerMessage(mrOk);   // erase process done
  Press(e.btnErase);
  ASSERT_TRUE(QTest::qWaitFor([&] { return e.btnCancel->Enabled(); }, 60000));
  EXPECT_EQ(e.btnCancel->Caption(), "&Finish");
  EXPECT_EQ(d.rig.recorders.at('F')->Summary().sessions, 0u);
  EXPECT_EQ(d.rig.recorders.at('E')->Summary().sessions, 1u);
  EXPECT_FALSE(e.LabElapse->Caption().isEmpty());
  Press(e.btnCancel);
  ASSERT_FALSE(e.isVisible());

  d.rig.Click(main.btnErase);
  EXPECT_TRUE(e.LabElapse->Caption().isEmpty()) << e.LabElapse->Caption().toStdString();
  EXPECT_TRUE(e.LabRemain->Caption().isEmpty()) << e.LabRemain->Caption().toStdString();
  EXPECT_EQ(e.pbprogress->Position(), 0);
  EXPECT_EQ(e.labProgress->Caption(), "0%");
  EXPECT_EQ(e.btnCancel->Caption(), "&Cancel");
  Press(e.btnCancel);
}

// Every window that acts on a drive opens on the one chosen in the main
// window, whichever drive the recorder was set to last (the audio and erase
// windows set it to theirs).
TEST_F(EraseDiscs, WindowsThatActOnADriveOpenOnTheOneChosenInTheMainWindow) {
  DialogRig d({{'E', VirtualMedium::CdRw}, {'F', VirtualMedium::CdRw}, {'G', VirtualMedium::DvdPlusR}});
  TForm1& main = *d.rig.form;
  TQCDBurner& r = main.qcdb();
  TBurningForm& burn = *d.burn;
  ASSERT_EQ(main.cbDrives->Items()->Count(), 3);
  for (int chosen = 0; chosen < 3; ++chosen) {
    main.cbDrives->SetItemIndex(chosen);
    const std::string id = main.cbDrives->Text().toStdString();
    SCOPED_TRACE(id);
    const std::string other = main.cbDrives->Items()->Strings(chosen == 0 ? 1 : 0).toStdString();

    r.SetDeviceID(other);
    d.rig.Click(main.btnErase);
    EXPECT_EQ(EraseForm()->cbDrives->Text().toStdString(), id);
    EXPECT_EQ(r.SelectedDeviceId, id);  // the speeds listed are its own
    Press(EraseForm()->btnCancel);

    r.SetDeviceID(other);
    d.rig.Click(main.btnClone);
    EXPECT_EQ(burn.cmbDestination->Text().toStdString(), id);
    EXPECT_NE(burn.cmbSource->Text().toStdString(), id);
    burn.Close();

    r.SetDeviceID(other);
    d.rig.Click(main.btnBurnISO);
    EXPECT_EQ(burn.cmbDriveISO->Text().toStdString(), id);
    burn.Close();

    InformationShown shown;
    r.SetDeviceID(other);
    shown.ReadWhenShown();
    d.rig.Click(main.bCaps);
    EXPECT_EQ(shown.drive, id);
    r.SetDeviceID(other);
    shown.ReadWhenShown();
    d.rig.Click(main.bDisc);
    EXPECT_EQ(shown.medium, DiscTypeName(chosen == 2 ? dtDVDPlusR : dtCDRW));
  }
}

// The audio window's Drive, Disc and Erase act on the drive chosen in the
// audio window, not on the main window's nor the one the recorder was set
// to last; while the erase window is open the audio window takes no input.
TEST_F(EraseDiscs, TheAudioWindowsDriveButtonsActOnItsOwnDrive) {
  DialogRig d({{'E', VirtualMedium::CdRw}, {'F', VirtualMedium::DvdPlusR}});
  TForm1& main = *d.rig.form;
  TQCDBurner& r = main.qcdb();
  std::unique_ptr<TAudioForm> audio(CreateAudioForms());
  std::unique_ptr<TAudioBurningForm> burning(AppForms().AudioBurningForm);
  const std::shared_ptr<void> forget(nullptr, [](void*) {
    AppForms().AudioForm = nullptr;
    AppForms().AudioBurningForm = nullptr;
  });
  ASSERT_EQ(audio->cbDrives->Items()->Count(), 2);
  main.cbDrives->SetItemIndex(0);
  audio->cbDrives->SetItemIndex(1);
  const std::string mine = audio->cbDrives->Text().toStdString();
  const std::string main_drive = main.cbDrives->Text().toStdString();
  audio->Show();

  InformationShown shown;
  r.SetDeviceID(main_drive);
  shown.ReadWhenShown();
  d.rig.Click(audio->bCaps);
  EXPECT_EQ(shown.drive, mine);
  r.SetDeviceID(main_drive);
  shown.ReadWhenShown();
  d.rig.Click(audio->bDisc);
  EXPECT_EQ(shown.medium, DiscTypeName(dtDVDPlusR));

  r.SetDeviceID(main_drive);
  d.rig.Click(audio->btnErase);
  TEraseForm& e = *EraseForm();
  ASSERT_TRUE(e.isVisible());
  // Kept above the window it came from, which a window manager may raise
  // when the user clicks it, disabled as it is.
  ASSERT_NE(e.windowHandle(), nullptr);
  EXPECT_EQ(e.windowHandle()->transientParent(), audio->windowHandle());
  EXPECT_EQ(e.cbDrives->Text().toStdString(), mine);
  EXPECT_FALSE(audio->isEnabled());
  EXPECT_FALSE(main.isEnabled());
  Press(e.btnCancel);
  EXPECT_TRUE(audio->isEnabled());
  audio->Hide();
}

// A clock over the rig's whose sleeps on other threads than the test's wait
// until the test opens the gate: the erase thread stands still between two
// polls while the test acts.
class GatedClock final : public Clock {
 public:
  explicit GatedClock(FakeClock& inner) : inner_(inner) {}
  TimePoint Now() const override { return inner_.Now(); }
  std::uint64_t TickMs() const override { return inner_.TickMs(); }
  void SleepMs(std::uint32_t ms) override {
    if (std::this_thread::get_id() != test_thread_) {
      std::unique_lock<std::mutex> lock(mutex_);
      ++waiting_;
      opened_.wait(lock, [this] { return open_; });
    }
    inner_.SleepMs(ms);
  }
  bool Waiting() {
    std::lock_guard<std::mutex> lock(mutex_);
    return waiting_ > 0;
  }
  void Open() {
    std::lock_guard<std::mutex> lock(mutex_);
    open_ = true;
    opened_.notify_all();
  }

 private:
  FakeClock& inner_;
  const std::thread::id test_thread_ = std::this_thread::get_id();
  std::mutex mutex_;
  std::condition_variable opened_;
  bool open_ = false;
  int waiting_ = 0;
};

// Abort cannot stop a full erase, and says so; the window then closes and
// another drive is chosen while the erase runs on. The erase still watches
// its own drive: its end comes when that disc is blank, not at the first
// look at the drive chosen since.
TEST_F(EraseDiscs, AnErasePastAbortWatchesItsOwnDriveToTheEnd) {
  Write("src/a.txt", "to be erased");
  DialogRig d({{'E', VirtualMedium::CdRw}, {'F', VirtualMedium::CdRw}});
  TForm1& main = *d.rig.form;
  main.cbDrives->SetItemIndex(1);
  d.BurnSession('F', QPath("src"), false);
  d.rig.recorders.at('F')->SetTimingPercent(100);
  d.rig.Click(main.btnErase);
  TEraseForm& e = *EraseForm();
  e.cmbMethod->SetItemIndex(1);
  GatedClock gate(d.rig.clock);
  std::optional<ScopedClock> gated(std::in_place, gate);
  d.rig.dialogs.AnswerMessage(mrYes);  // all data will be lost
  Press(e.btnErase);
  ASSERT_TRUE(e.btnAbort->Visible());
  ASSERT_TRUE(QTest::qWaitFor([&] { return gate.Waiting(); }, 10000));

  d.rig.dialogs.AnswerMessage(mrOk);
  Press(e.btnAbort);
  EXPECT_TRUE(d.rig.dialogs.Calls().back().message.text.startsWith("A drive cannot stop an erase once it has begun: drive F:"))
      << d.rig.dialogs.Calls().back().message.text.toStdString();
  Press(e.btnCancel);
  EXPECT_FALSE(e.isVisible());
  EXPECT_TRUE(main.isEnabled());
  main.cbDrives->SetItemIndex(0);
  ASSERT_EQ(main.qcdb().SelectedDeviceId, main.cbDrives->Text().toStdString());

  // An erase of E meanwhile is refused with the drive still blanking named,
  // and leaves the window as it was before Erase, E untouched.
  std::atomic<int> blanks_to_e{0};
  d.rig.hooks.at('E')->before = [&](const ScsiCommand& command) {
    if (command.opcode() == 0xA1) ++blanks_to_e;
  };
  d.rig.Click(main.btnErase);
  ASSERT_TRUE(e.isVisible());
  ASSERT_TRUE(e.cbDrives->Text().contains(",E:")) << e.cbDrives->Text().toStdString();
  main.Timer1Timer();  // F's erase ticks on: its figures are not E's
  EXPECT_EQ(e.labProgress->Caption(), "0%");
  EXPECT_EQ(e.LabElapse->Caption(), "");
  EXPECT_EQ(e.LabRemain->Caption(), "");
  d.rig.dialogs.AnswerMessage(mrOk);
  Press(e.btnErase);
  EXPECT_EQ(d.rig.dialogs.Calls().back().message.text,
            "Drive F: is still being erased. One disc is erased at a time: please erase the disc in drive E: once "
            "that erase has ended.");
  EXPECT_TRUE(e.btnErase->Visible());
  EXPECT_FALSE(e.btnAbort->Visible());
  EXPECT_TRUE(e.btnCancel->Enabled());
  EXPECT_EQ(e.btnCancel->Caption(), "&Cancel");
  for (TSeSkinComboBox* list : {e.cbDrives, e.cmbMethod, e.cmbSpeed}) EXPECT_TRUE(list->Enabled());
  Press(e.btnCancel);
  EXPECT_FALSE(e.isVisible());
  d.rig.hooks.at('E')->before = nullptr;
  EXPECT_EQ(blanks_to_e.load(), 0);

  d.rig.dialogs.AnswerMessage(mrOk);  // erase process done
  gate.Open();
  const auto done = [&] {
    const auto& calls = d.rig.dialogs.Calls();
    return std::any_of(calls.begin(), calls.end(),
                       [](const auto& c) { return c.message.text.startsWith("Erase process done"); });
  };
  ASSERT_TRUE(QTest::qWaitFor(done, 60000));
  const VirtualDiscSummary f = d.rig.recorders.at('F')->Summary();
  EXPECT_EQ(f.status, "blank");
  EXPECT_EQ(f.sessions, 0u);
  EXPECT_EQ(d.rig.dialogs.Calls().back().message.text, "Erase process done.");
  EXPECT_TRUE(main.isEnabled());
}

TEST_F(EraseDiscs, TheWindowGoesWithTheMainWindowThatOwnsIt) {
  DialogRig d({{'E', VirtualMedium::CdRw}});
  QPointer<TEraseForm> e = EraseForm();
  e->Show();
  ASSERT_EQ(d.rig.form->EraseView, e.data());
  // A part of the main window that asks for it as it goes, as the erase
  // window does.
  struct Witness : TComponent {
    using TComponent::TComponent;
    ~Witness() override { *seen = AppForms().Form1; }
    TForm1** seen = nullptr;
  };
  TForm1* seen = d.rig.form;
  Create<Witness>(d.rig.form)->seen = &seen;
  delete d.rig.form;
  d.rig.form = nullptr;
  EXPECT_TRUE(e.isNull());
  EXPECT_EQ(seen, nullptr);
}

using InformationDialogs = Scratch;

TEST_F(InformationDialogs, CapabilitiesShowTheDrivesLastSetWithoutACommand) {
  DialogRig d({{'E', VirtualMedium::DvdPlusR}});
  TQCDBurner& r = d.rig.form->qcdb();
  const std::size_t commands = d.rig.recorders.at('E')->CommandLog().size();
  TForm2 caps;
  caps.ShowDrive(r);
  EXPECT_EQ(d.rig.recorders.at('E')->CommandLog().size(), commands);
  EXPECT_EQ(caps.Label1->Caption(), "  " + QString::fromStdString(r.SelectedDeviceId));
  EXPECT_TRUE(caps.Label2->Caption().startsWith("Max Write Speed   :  "));
  EXPECT_EQ(caps.WriteDVDPR->Checked(), (r.Capabilities & capWriteDVDPR) != 0);
  EXPECT_EQ(caps.UnderrunProtection->Checked(), (r.Capabilities & capUnderrunProtection) != 0);
  EXPECT_EQ(caps.ReadDVD->Checked(), (r.Capabilities & (1u << 3)) != 0);
  EXPECT_FALSE(caps.Panel2->Enabled());
}

// The speeds are the drive's for the disc it holds, told as multiples of
// that disc's base speed: a CD's 176.4 KB/s, a DVD's 1385 KB/s; without a
// disc, KB/s alone.
TEST_F(InformationDialogs, SpeedsCountInTheBaseOfTheDiscTheyWereGivenFor) {
  struct Case {
    VirtualMedium medium;
    const char* write;
  } const cases[] = {
      {VirtualMedium::CdRw, "4,234 KB/s (24X)"},
      {VirtualMedium::CdR, "8,467 KB/s (48X)"},
      {VirtualMedium::DvdPlusR, "22,160 KB/s (16.0X)"},
      {VirtualMedium::None, "8,467 KB/s"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(MediumKey(c.medium));
    DialogRig d({{'E', c.medium}});
    TForm2 caps;
    caps.ShowDrive(d.rig.form->qcdb());
    EXPECT_EQ(caps.Label2->Caption(), QString("Max Write Speed   :  ") + c.write);
  }
}

// The session window's disc size or used space for `blocks`.
QString UsedText(std::uint64_t blocks) {
  return QString::fromStdString(FormatFloat("0.00", blocks / 512.0)) + " MB";
}

TEST(SessionFigures, SizesRoundHalfToEvenAndNeverCut) {
  EXPECT_EQ(SessionSizeText(200 * 512), " 200 MB");
  EXPECT_EQ(SessionSizeText(256), "   0 MB");    // 0.5 MB rounds to even
  EXPECT_EQ(SessionSizeText(768), "   2 MB");    // 1.5 MB rounds to even
  EXPECT_EQ(SessionSizeText(10000 * 512), "10000 MB");
}

TEST_F(InformationDialogs, SessionsMatchThePeersAndTheViewerImportsThePickedSession) {
  Write("one/first.txt", "first session");
  Write("two/second.bin", isotest::Pattern(200000, 5));
  DialogRig d({{'E', VirtualMedium::DvdPlusR}});
  d.BurnSession('E', QPath("one"), false);
  d.BurnSession('E', QPath("two"), true);
  ASSERT_EQ(d.rig.recorders.at('E')->Summary().sessions, 2u);

  TfrmSessions sessions;
  sessions.Fill(d.rig.form->qcdb());
  const QStringList lines = sessions.lb->Items()->ToQStringList();
  ASSERT_EQ(lines.size(), 3) << lines.join("\n").toStdString();
  EXPECT_TRUE(lines[0].startsWith("  001      000:02:00  ")) << lines[0].toStdString();
  EXPECT_TRUE(lines[1].startsWith("  002      ")) << lines[1].toStdString();
  EXPECT_TRUE(lines[2].startsWith(" Free      ")) << lines[2].toStdString();
  EXPECT_TRUE(ShowsFixedPitch(sessions.lb));
  EXPECT_EQ(sessions.lMedium->Caption(), QString::fromStdString(DiscTypeName(dtDVDPlusR)));
  EXPECT_TRUE(sessions.lDiscSize->Caption().endsWith(" MB"));
  EXPECT_EQ(sessions.lUsedSpace->Caption(), UsedText(d.rig.recorders.at('E')->Summary().used));

  // The second line imports session 2, which holds both files.
  std::vector<std::string> names;
  sessions.ShowViewer = [&](TfrmTree* viewer) {
    viewer->Show();
    EXPECT_TRUE(ShowsFixedPitch(viewer->fl));
    for (int row = 1; row < viewer->fl->RowCount(); ++row) names.push_back(viewer->fl->Cells(0, row).toStdString());
    // Extract all into a folder of the user's choice; a hostile name on
    // the disc stays inside it.
    auto* entry = static_cast<TFEntry*>(viewer->fl->Objects(1, 2));
    ASSERT_NE(entry, nullptr);
    const std::string real_name = entry->LongName;
    entry->LongName = "../../escaped.bin";
    d.rig.dialogs.AnswerFolder(QPath("out"));
    fs::create_directories(dir_ + "/out");
    viewer->MsgClick();
    EXPECT_FALSE(fs::exists(dir_ + "/escaped.bin"));
    EXPECT_FALSE(fs::exists(dir_ + "/../escaped.bin"));
    entry->LongName = real_name;
    // A file that is there already is replaced only when the user says so.
    d.rig.dialogs.AnswerFolder(QPath("out"));
    d.rig.dialogs.AnswerMessage(mrNo);
    d.rig.dialogs.AnswerMessage(mrNo);
    viewer->MsgClick();
    viewer->Close();
  };
  sessions.lb->SetItemIndex(1);
  sessions.SpeedButton1Click();
  EXPECT_EQ(names, (std::vector<std::string>{" 1 first.txt", " 2 second.bin"}));
  EXPECT_EQ(isotest::ReadAll(dir_ + "/out/first.txt"), "first session");
  EXPECT_EQ(isotest::ReadAll(dir_ + "/out/.._.._escaped.bin").size() +
                isotest::ReadAll(dir_ + "/out/escaped.bin").size() + isotest::ReadAll(dir_ + "/out/_.._escaped.bin").size(),
            200000u)
      << [&] {
           std::string list;
           for (auto& f : fs::directory_iterator(dir_ + "/out")) list += f.path().filename().string() + " ";
           return list;
         }();

  // Nothing selected, and the Free line: nothing is imported.
  d.rig.dialogs.AnswerMessage(mrOk);
  sessions.lb->SetItemIndex(-1);
  sessions.SpeedButton1Click();
  EXPECT_EQ(d.rig.dialogs.Calls().back().message.text, "Select session from list");
  int opened = 0;
  sessions.ShowViewer = [&](TfrmTree*) { ++opened; };
  sessions.lb->SetItemIndex(2);
  sessions.SpeedButton1Click();
  EXPECT_EQ(opened, 0);
  // The first line imports the first session alone.
  names.clear();
  sessions.ShowViewer = [&](TfrmTree* viewer) {
    viewer->Show();
    for (int row = 1; row < viewer->fl->RowCount(); ++row) names.push_back(viewer->fl->Cells(0, row).toStdString());
    // One file extracted by double click, byte for byte.
    viewer->fl->SetRow(1);
    d.rig.dialogs.AnswerInput(QPath("single.txt"));
    viewer->Extract1Click();
    viewer->Close();
  };
  sessions.lb->SetItemIndex(0);
  sessions.SpeedButton1Click();
  EXPECT_EQ(names, (std::vector<std::string>{" 1 first.txt"}));
  EXPECT_EQ(isotest::ReadAll(dir_ + "/single.txt"), "first session");

  // The peers read the same disc: session starts (the window shows them
  // with the 150-frame offset) and the recorded size.
  auto frames = [](const QString& msf) {
    const QStringList parts = msf.split(':');
    return (parts[0].toInt() * 60 + parts[1].toInt()) * 75 + parts[2].toInt() - 150;
  };
  const int start1 = frames(lines[0].mid(11, 9)), start2 = frames(lines[1].mid(11, 9));
  const int lead_out = frames(lines[2].mid(11, 9));
  const std::string preload = std::string(BurnerBinaryDir()) + "/bin/burner-preload.so";
  if (!fs::exists(preload)) GTEST_SKIP() << preload << " is not built";
  std::string device;
  for (int n = 0; device.empty(); ++n)
    if (!fs::exists("/dev/sr" + std::to_string(n))) device = "/dev/sr" + std::to_string(n);
  const std::string files = d.rig.machine.files.path();
  // The program lets go of its drives first, as it does when it ends.
  d.burn.reset();
  d.options.reset();
  delete d.rig.form;
  d.rig.form = nullptr;
  AppForms().Form1 = nullptr;
  ShutdownASPI();
  d.rig.machine.scoped.reset();
  d.rig.machine.host.reset();
  const std::string client = "cd " + Q(files) + " && BURNER_DRIVE_MAP=" + Q(files + "/DriveMap.ini") +
                             " BURNER_PRELOAD_DEVICES=" + device + "=E XDG_DATA_HOME=" + Q(files + "/data") +
                             " LD_PRELOAD=" + Q(preload) + " timeout 300 ";
  std::string toc, cap;
  ASSERT_EQ(Shell(client + "xorriso -indev " + device + " -toc 2>&1", &toc), 0) << toc;
  ASSERT_EQ(Shell(client + "sg_readcap " + device + " 2>&1", &cap), 0) << cap;
  const QRegularExpression session("ISO session\\s*:\\s*(\\d+)\\s*,\\s*(\\d+)\\s*,");
  std::vector<int> starts;
  for (auto it = session.globalMatch(QString::fromStdString(toc)); it.hasNext();) starts.push_back(it.next().captured(2).toInt());
  EXPECT_EQ(starts, (std::vector<int>{start1, start2})) << toc;
  const QRegularExpressionMatch blocks =
      QRegularExpression("Number of logical blocks=(\\d+)").match(QString::fromStdString(cap));
  ASSERT_TRUE(blocks.hasMatch()) << cap;
  EXPECT_EQ(blocks.captured(1).toInt(), lead_out) << cap << lines[2].toStdString();
}

// The used space is what the disc's sessions take, as the drive's own
// account (vdrive) has it: not the next writable address, which counts the
// next session's lead-in, on discs written in sessions; the volume on
// overwritable ones, whose one track spans the disc; all of a pressed disc.
// The disc size is the medium's, closed or not; a pressed disc's is what
// it holds.
TEST_F(InformationDialogs, DiscSizeAndUsedSpaceAreWhatTheDiscHoldsAndWhatTheSessionsTake) {
  Write("one/first.bin", isotest::Pattern(300000, 1));
  std::string out;
  ASSERT_EQ(
      isotest::Shell("xorriso -as mkisofs -J -o " + Q(dir_ + "/small.iso") + " " + Q(dir_ + "/one") + " 2>&1",
                     &out),
      0)
      << out;
  struct Case {
    VirtualMedium medium;
    bool closed;
  } const cases[] = {
      {VirtualMedium::CdRw, false},  {VirtualMedium::CdRw, true},      {VirtualMedium::DvdPlusR, false},
      {VirtualMedium::DvdR, true},   {VirtualMedium::DvdPlusRw, true}, {VirtualMedium::DvdRwRestricted, true},
      {VirtualMedium::DvdRam, true}, {VirtualMedium::CdRom, true},     {VirtualMedium::DvdRom, true},
      {VirtualMedium::DvdPlusR, true}, {VirtualMedium::DvdR, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(MediumKey(c.medium) + (c.closed ? " closed" : " appendable"));
    DialogRig d({{'E', VirtualMedium::CdR}});
    d.rig.recorders.at('E')->ImportIso(dir_ + "/small.iso", c.medium, c.closed);
    TfrmSessions sessions;
    sessions.Fill(d.rig.form->qcdb());
    const auto summary = d.rig.recorders.at('E')->Summary();
    EXPECT_EQ(sessions.lUsedSpace->Caption(), UsedText(summary.used));
    EXPECT_EQ(sessions.lDiscSize->Caption(), UsedText(summary.capacity));
  }
}

// Without a disc to show, the list says why (no disc, or the tray is
// open), and Show Files does nothing.
TEST_F(InformationDialogs, NoDiscIsNamedInTheListAndShowFilesDoesNothing) {
  struct Case {
    VirtualMedium medium;
    bool tray_open;
    QString line;
  } const cases[] = {
      {VirtualMedium::None, false, "     There is no disc in drive E:. Please insert a disc and try again."},
      {VirtualMedium::CdR, true, "     The tray of drive E: is open."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line.toStdString());
    DialogRig d({{'E', c.medium}});
    if (c.tray_open) d.rig.recorders.at('E')->OpenTray();
    TfrmSessions sessions;
    sessions.Fill(d.rig.form->qcdb());
    EXPECT_EQ(sessions.lb->Items()->ToQStringList(), QStringList{c.line});
    EXPECT_TRUE(sessions.lMedium->Caption().isEmpty());
    sessions.lb->SetItemIndex(0);
    int opened = 0;
    sessions.ShowViewer = [&](TfrmTree*) { ++opened; };
    sessions.SpeedButton1Click();
    EXPECT_EQ(opened, 0);
  }
}

TEST_F(InformationDialogs, TheLayoutDialogTakesFilesAndFoldersOut) {
  Write("src/keep.txt", "keep");
  Write("src/drop.txt", "drop");
  Write("src/folder/inner.txt", "inner");
  Write("src/empty/.keep", "");
  fs::remove(dir_ + "/src/empty/.keep");
  DialogRig d({{'E', VirtualMedium::DvdPlusR}});
  TForm1& main = *d.rig.form;
  int shown = 0;
  main.ShowLayout = [&] {
    ++shown;
    TfrmDiscLayout layout;
    layout.SetRecorder(&main.qcdb());
    layout.Show();
    EXPECT_EQ(layout.fl->Cells(2, 0), "    Date & Time ");
    EXPECT_TRUE(ShowsFixedPitch(layout.fl));
    // The cells lie on the window colour, wherever the font came from.
    EXPECT_EQ(layout.fl->Inner()->palette().color(QPalette::Base), ColorToQColor(clWindow));
    auto row_of = [&](const QString& name) {
      for (int row = 1; row < layout.fl->RowCount(); ++row)
        if (layout.fl->Cells(0, row) == name) return row;
      return -1;
    };
    ASSERT_GT(row_of("drop.txt"), 0);
    EXPECT_TRUE(QRegularExpression("^\\d\\d-\\d\\d-\\d{4} \\d\\d:\\d\\d:\\d\\d$")
                    .match(layout.fl->Cells(2, row_of("drop.txt")))
                    .hasMatch())
        << layout.fl->Cells(2, row_of("drop.txt")).toStdString();
    auto press_delete = [](QWidget* w) {
      QTest::keyClick(w->focusProxy() ? w->focusProxy() : w, Qt::Key_Delete);
    };
    // Del in the grid takes the file out.
    layout.fl->SetRow(row_of("drop.txt"));
    press_delete(layout.fl);
    EXPECT_EQ(row_of("drop.txt"), -1);
    // A folder row is refused in the grid; the tree removes it.
    d.rig.dialogs.AnswerMessage(mrOk);
    layout.fl->SetRow(row_of("folder"));
    layout.MenuItem1Click();
    EXPECT_GT(row_of("folder"), 0);
    for (TTreeNode* n = layout.tvDir->Items()->GetFirstNode()->GetFirstChild(); n; n = n->GetNextSibling())
      if (n->Text() == "folder") layout.tvDir->SetSelected(n);
    press_delete(layout.tvDir);
    EXPECT_EQ(row_of("folder"), -1);
    // Delete on the root only rebuilds.
    layout.Delete1Click();
    EXPECT_GT(row_of("keep.txt"), 0);
    layout.Close();
  };
  ProgramOptions().ShowFiles = true;
  main.btnNewClick();
  d.rig.AddFromExplorer(QPath("src"), {"keep.txt", "drop.txt", "folder"});
  main.bBurn->Click();
  Press(d.burn->btnStartBurn);
  ASSERT_TRUE(d.WaitForFinish()) << d.Log().toStdString();
  EXPECT_EQ(shown, 1);
  const std::string image = d.rig.Disc('E', dir_ + "/disc.iso");
  std::string out;
  Shell("xorriso -indev " + Q(image) + " -find / 2>/dev/null", &out);
  EXPECT_NE(out.find("/keep.txt"), std::string::npos) << out;
  EXPECT_EQ(out.find("/drop.txt"), std::string::npos) << out;
  EXPECT_EQ(out.find("/folder"), std::string::npos) << out;
}

// --- The program's skin

// Each dialog draws from the program's one skin engine: its frame with the
// caption buttons it is given and its controls; a bold title stays bold
// under the skin's font; without a skin all of it is plain again.
TEST(SkinnedDialogs, FramesAndControlsFollowTheProgramsSkin) {
  DialogRig d({{'E', VirtualMedium::DvdPlusR}});
  TSeSkinEngine* engine = AppSkinEngine();
  ASSERT_NE(engine, nullptr);
  const auto tips = CreateUnique<TTipForm>();
  const auto about = CreateUnique<TAboutForm>();
  TEraseForm* erase = EraseForm();
  const TBurningForm& b = *d.burn;
  struct Case {
    const char* window;
    TSeSkinForm* frame;
    TSeBorderIcons icons;
    std::vector<const TSeSkinBinding*> controls;
  } const cases[] = {
      {"burn dialog",
       b.SeSkinForm1,
       kbiClose | kbiMinimize,
       {&b.btnStartBurn->Binding(), &b.cbspeed->Binding(), &b.edtISO->Binding(), &b.edtLabel->Binding(),
        &b.rdbCustom->Binding(), &b.cCloseDisc->Binding(), &b.gpbOption->Binding(), &b.LabLabel->Binding(),
        &b.pcd->Binding(), &b.sbxIcon->Binding()}},
      {"erase window",
       erase->SeSkinForm1,
       kbiClose,
       {&erase->cmbMethod->Binding(), &erase->pbprogress->Binding(), &erase->btnErase->Binding(),
        &erase->Label1->Binding()}},
      {"tips", tips->SeSkinForm1, kbiClose, {&tips->memo1->Binding(), &tips->chkTip->Binding(), &tips->Label1->Binding()}},
      {"about box", about->SeSkinForm1, kbiClose, {&about->btnOK->Binding(), &about->labVersion->Binding()}},
  };
  engine->SetSkinFile(std::string(BurnerBinaryDir()) + "/bin/Skins/devoir.mskn");
  ASSERT_GT(engine->Source().Count(), 0);
  for (const Case& c : cases) {
    ASSERT_NE(c.frame, nullptr) << c.window;
    EXPECT_TRUE(c.frame->UseSkin()) << c.window;
    EXPECT_EQ(c.frame->SkinEngine(), engine) << c.window;
    EXPECT_EQ(c.frame->BorderIcons(), c.icons) << c.window;
    EXPECT_EQ(c.frame->SkinObject(), "Form") << c.window;
    for (std::size_t i = 0; i < c.controls.size(); ++i) EXPECT_TRUE(c.controls[i]->UseSkin()) << c.window << " " << i;
  }
  EXPECT_TRUE(tips->Label1->Font()->Style() & fsBold);
  apptest::ExpectWholeDriveIds(erase->cbDrives);
  engine->SetSkinFile("");
  for (const Case& c : cases) {
    EXPECT_FALSE(c.frame->UseSkin()) << c.window;
    for (const TSeSkinBinding* control : c.controls) EXPECT_FALSE(control->UseSkin()) << c.window;
  }
}

// --- Tips and about box

// At start the tips come once the start page shows, modal to the page:
// a click on it does nothing until they are closed. They belong to the
// page, so a window manager keeps them above it.
TEST(Tips, AtStartTheyComeModalToTheStartPage) {
  DialogRig d({{'E', VirtualMedium::DvdPlusR}});
  d.Write("Tips.ini", std::string("[Count]\r\nValue=1\r\n[1]\r\nTitle=Only tip\r\nContent=Its text\r\n"));
  d.options->chkTip->SetChecked(true);
  TStartForm& page = *d.rig.start;
  ShowTipsAtStart();
  page.Show();
  TTipForm* tips = nullptr;
  ASSERT_TRUE(QTest::qWaitFor([&] {
    tips = page.findChild<TTipForm*>();
    return tips && tips->isVisible();
  }));
  EXPECT_EQ(tips->Label1->Caption(), "Only tip");
  EXPECT_EQ(tips->parentWidget(), &page);
  EXPECT_TRUE(tips->isWindow());
  EXPECT_EQ(QApplication::activeModalWidget(), tips);
  // Through the page's window, where the window system's clicks arrive.
  auto click_help = [&] {
    QTest::mouseClick(page.windowHandle(), Qt::LeftButton, {},
                      page.btnHelp->mapTo(&page, page.btnHelp->rect().center()));
  };
  click_help();
  EXPECT_TRUE(d.rig.shell.Calls().empty());
  Press(tips->btnOK);
  EXPECT_FALSE(tips->isVisible());
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  click_help();
  EXPECT_EQ(d.rig.shell.Calls().size(), 1u);
}

TEST(Tips, ATipFromTheFileAndTheDefaultsForMissingKeys) {
  DialogRig d({{'E', VirtualMedium::DvdPlusR}});
  SeededRandom random(7);
  ScopedRandom scoped(random);
  d.Write("Tips.ini", std::string("[Count]\r\nValue=1\r\n[1]\r\nTitle=Only tip\r\nContent=Its text\r\n"));
  TTipForm tips;
  tips.Show();
  EXPECT_EQ(tips.Label1->Caption(), "Only tip");
  EXPECT_EQ(tips.memo1->Text(), "Its text");
  tips.Close();
  d.Write("Tips.ini", std::string("[Count]\r\nValue=2\r\n"));
  tips.Show();
  EXPECT_EQ(tips.Label1->Caption(), "No title available.");
  EXPECT_EQ(tips.memo1->Text(), "No content available.");
  // "Never show" turns the option off and is saved when the window closes.
  tips.chkTip->SetChecked(true);
  EXPECT_FALSE(d.options->chkTip->Checked());
  tips.Close();
  EXPECT_TRUE(d.Read("Option.ini").contains("Display Tips=0\r\n"));
  // Without a file the design text stays and nothing is asked.
  QFile::remove(d.Path("Tips.ini"));
  tips.Show();
  EXPECT_EQ(tips.Label1->Caption(), "No title available.");
  tips.Close();
}

TEST(Tips, TheShippedFileHasEveryTip) {
  const TIniFile ini(std::string(BurnerSourceDir()) + "/resources/Tips.ini");
  const int count = ini.ReadInteger("Count", "Value", 0);
  ASSERT_GT(count, 0);
  for (int i = 1; i <= count; ++i) {
    EXPECT_FALSE(ini.ReadString(std::to_string(i), "Title", "").empty()) << i;
    EXPECT_FALSE(ini.ReadString(std::to_string(i), "Content", "").empty()) << i;
  }
}

TEST(About, VersionAndNotice) {
  AppStrings().ProductVersion = "1.8";
  TAboutForm about;
  about.Init();
  EXPECT_EQ(about.labVersion->Caption(), "Version 1.8");
  EXPECT_EQ(about.Label2->Caption(), RunningOnText());
  EXPECT_FALSE(about.Label2->Caption().contains("Windows"));
  EXPECT_TRUE(about.labCompany->Caption().contains(AppStrings().CompanyName));
}

TEST(About, NamesTheDesktopAndSystemItRunsOn) {
  const QString system = QSysInfo::prettyProductName();
  {
    EnvOverride desktop("XDG_CURRENT_DESKTOP", "XFCE:Other");
    EXPECT_EQ(RunningOnText(), "XFCE on " + system);
  }
  EnvOverride none("XDG_CURRENT_DESKTOP", QByteArray());
  EXPECT_EQ(RunningOnText(), system);
}

// --- Version check against a web server of the test's own

class UpdateServer {
 public:
  UpdateServer() {
    EXPECT_TRUE(server_.listen(QHostAddress::LocalHost));
    QObject::connect(&server_, &QTcpServer::newConnection, [this] {
      while (QTcpSocket* socket = server_.nextPendingConnection()) {
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
          request_ += socket->readAll();
          if (!request_.contains("\r\n\r\n") || silent) return;
          socket->write("HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\nContent-Length: " +
                        QByteArray::number(body.size()) + "\r\n\r\n" + body);
          socket->disconnectFromHost();
        });
      }
    });
  }
  QString Url() const { return QString("http://127.0.0.1:%1/").arg(server_.serverPort()); }
  QByteArray body;
  bool silent = false;
  QByteArray request_;

 private:
  QTcpServer server_;
};

TEST(VersionCheck, NewerSameOlderGarbageAndTimeOut) {
  UpdateServer server;
  ScriptedDialogService dialogs;
  ScopedDialogService scoped_dialogs(dialogs);
  FakeShell shell;
  ScopedService<ShellService> scoped_shell(shell);
  AppStrings() = TAppStrings{};
  AppStrings().ProductURL = server.Url();
  AppStrings().ProductVersion = "1.8";
  // The user's regional settings use a decimal comma: the site's point
  // still reads.
  FormatSettings comma = TheFormatSettings();
  comma.DecimalSeparator = ",";
  ScopedFormatSettings scoped_format(comma);

  struct Case {
    QByteArray body;
    bool silent;
    QString text;
  } const cases[] = {
      {"1.9", false,
       "The latest version of " + AppStrings().ProductName + " is 1.9\n\rDo you want to download it now?"},
      {"1.8\r\n", false, "The current version is the latest version."},
      {"1.805", false, "The current version is the latest version."},
      {"1.7", false, "The current version is the latest version."},
      {"<html>not found</html>", false, kMenuCheckFailure},
      {"1,9", false, kMenuCheckFailure},
      {"", true, kMenuCheckFailure},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body.toStdString());
    server.body = c.body;
    server.silent = c.silent;
    server.request_.clear();
    dialogs.AnswerMessage(mrYes);
    CheckLatestVersion(kMenuCheckFailure, 1500);
    ASSERT_FALSE(dialogs.Calls().empty());
    EXPECT_EQ(dialogs.Calls().back().message.text, c.text);
    EXPECT_EQ(dialogs.Calls().back().message.caption, "Information");
    EXPECT_TRUE(server.request_.startsWith("GET /update.txt ")) << server.request_.toStdString();
  }
  // Yes on the newer version opened the download address, once.
  ASSERT_EQ(shell.Calls().size(), 1u);
  EXPECT_EQ(shell.Calls()[0].target, AppStrings().DownloadURL);

  // No server at all: the start page's own text.
  AppStrings().ProductURL = "http://127.0.0.1:1/";
  dialogs.AnswerMessage(mrOk);
  CheckLatestVersion(kStartCheckFailure, 1500);
  EXPECT_EQ(dialogs.Calls().back().message.text, kStartCheckFailure);
  AppStrings() = TAppStrings{};
}

TEST(VersionCheck, NumbersReadTheSameInEveryRegion) {
  EXPECT_EQ(ParseVersionNumber("1.8"), 1.8);
  EXPECT_EQ(ParseVersionNumber(" 2.05\n"), 2.05);
  EXPECT_EQ(ParseVersionNumber("3"), 3.0);
  for (const char* bad : {"", "1,8", "1.8.1", "v1.8", "1e3", "-1", "nan"}) EXPECT_FALSE(ParseVersionNumber(bad)) << bad;
}

}  // namespace
