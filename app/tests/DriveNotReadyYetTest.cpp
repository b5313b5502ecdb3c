// Every window that works a drive, on a drive that answers "becoming ready"
// (2/04/01) to READ DISC INFORMATION while TEST UNIT READY says ready, as a
// drive does for some seconds after a disc goes in. No window judges the
// disc from that answer: a work waits for the drive and is done once it
// answers, a check made before any work says the drive is not ready yet;
// a drive that never answers gets the same words everywhere, and nothing
// is written or erased.

#include <QDir>
#include <QGuiApplication>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

#include "app/Erase.h"
#include "app/SessionTree.h"
#include "app/Sessions.h"
#include "app/tests/DialogRig.h"
#include "platform/gui/Grids.h"
#include "platform/gui/Tray.h"
#include "recorder/tests/IsoTestSupport.h"

namespace {

using apptest::DialogRig;
using apptest::Drive;
using apptest::Press;
using isotest::Q;
using isotest::Shell;

const QString kNotReadyYet =
    "Drive E: is not ready yet: it answers \"NOT READY (LOGICAL UNIT IS IN PROCESS OF BECOMING READY)\". A "
    "drive takes some seconds to take in a disc just put in. Please try again in a few seconds.";
// The words for drive `letter`, as every window gives them.
QString NotReadyYet(char letter) {
  return QString(kNotReadyYet).replace("Drive E:", QString("Drive %1:").arg(letter));
}
const QString kWaitLine =
    " Waiting at most 30 s for drive E: to become ready (it answers \"NOT READY (LOGICAL UNIT IS IN "
    "PROCESS OF BECOMING READY)\").";

// How long a drive that never gets ready is waited for, on the program's
// clock: the one budget of a look, however many looks lie inside it, with
// room to spare for the pauses around it.
constexpr std::uint64_t kLeastWaitMs = TSCSIDevice::kDiscInfoWaitMs / 2;
constexpr std::uint64_t kMostWaitMs = TSCSIDevice::kDiscInfoWaitMs * 3 / 2;

// Watches the commands a drive made slow is sent, from Start() on: when its
// faults were gone (it answered), and a wait that outlives three budgets
// turned into a failure instead of a hang (the drive answers from then on).
class WaitWatch {
 public:
  WaitWatch(DialogRig& d, char letter) : hook_(*d.rig.hooks.at(letter)), drive_(*d.rig.recorders.at(letter)) {
    hook_.before = [this](const ScsiCommand&) {
      if (!started_) return;
      const std::uint64_t now = TheClock().TickMs();
      if (drive_.Faults().empty()) {
        if (!answered_at_) answered_at_ = now;
        return;
      }
      if (now - started_at_ > 3 * TSCSIDevice::kDiscInfoWaitMs && !endless) {
        endless = true;
        drive_.ClearFaults();
      }
    };
  }
  ~WaitWatch() { hook_.before = nullptr; }
  void Start() {
    started_ = true;
    started_at_ = TheClock().TickMs();
  }
  // Program time since Start().
  std::uint64_t Took() const { return TheClock().TickMs() - started_at_; }
  // Program time from Start() to the first command the drive was sent with
  // its faults gone; nullopt when none was.
  std::optional<std::uint64_t> AnsweredAfter() const {
    if (!answered_at_) return std::nullopt;
    return *answered_at_ - started_at_;
  }
  // The wait outlived three budgets and was ended by the watch.
  std::atomic<bool> endless = false;

 private:
  burntest::HookTarget& hook_;
  VirtualRecorder& drive_;
  std::atomic<bool> started_ = false;
  std::uint64_t started_at_ = 0;
  std::optional<std::uint64_t> answered_at_;
};

class DriveNotReadyYet : public apptest::ScratchFolderTest {
 protected:
  // The burn dialog set up to copy F, holding a session of src, onto E.
  void CopyOfFOntoE(DialogRig& d) { d.CopyOfFOntoE(QPath("src")); }
  // The disc and session window as the main window's Disc opens it: its
  // lines and value labels; "(nothing)" when it did not open.
  static QString DiscWindowSeen(DialogRig& d) {
    QString seen = "(nothing)";
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
      auto* sessions = dynamic_cast<TfrmSessions*>(QApplication::activeModalWidget());
      if (!sessions) return;
      seen = sessions->lMedium->Caption() + " | " + sessions->lDiscSize->Caption() + " | " +
             sessions->lUsedSpace->Caption();
      for (int i = 0; i < sessions->lb->Items()->Count(); ++i)
        seen += "\n" + sessions->lb->Items()->Strings(i);
      sessions->SetModalResult(mrOk);
      poll.stop();
    });
    poll.start(0);
    d.rig.Click(d.rig.form->bDisc);
    return seen;
  }
  // The viewer opened on the disc's first session, `before_show_files`
  // run just before Show Files: its files; "(nothing)" when it did not open.
  static QString ViewerSeen(DialogRig& d, const std::function<void()>& before_show_files) {
    TfrmSessions sessions;
    sessions.Fill(d.rig.form->qcdb());
    sessions.Show();
    QString seen = "(nothing)";
    sessions.ShowViewer = [&](TfrmTree* tree) {
      tree->Show();
      seen.clear();
      for (int row = 1; row < tree->fl->RowCount(); ++row) seen += tree->fl->Cells(0, row) + ";";
      tree->Close();
    };
    before_show_files();
    sessions.lb->SetItemIndex(0);
    QTest::mouseClick(sessions.SpeedButton1, Qt::LeftButton, {}, sessions.SpeedButton1->rect().center());
    sessions.Close();
    return seen;
  }
  // The copy of F onto E, which E held `first.bin` of: what E holds of it
  // afterwards.
  QString CopySeen(DialogRig& d, const std::string& first) {
    Press(d.burn->btnStartBurn);
    // A copy that waited in its progress view runs to its end there.
    if (d.burn->gpbProgress->Visible()) {
      EXPECT_TRUE(d.WaitForFinish()) << d.Log().toStdString();
    }
    const std::string copied = DiscFile(d, 'E', "first.bin");
    return copied == "(a blank disc)" ? QString("(nothing)")
           : copied == first          ? QString("first.bin as on the source")
                                      : QString("first.bin, not as on the source");
  }
  // Host folder "more" holding more.bin (`more`), and image.iso made of
  // it: the image's bytes.
  std::string MakeImage(const std::string& more) {
    Write("more/more.bin", more);
    std::string out;
    EXPECT_EQ(Shell("xorriso -as mkisofs -quiet -V IMAGE -o " + Q(Path("image.iso")) + " " + Q(Path("more")) +
                        " 2>&1",
                    &out),
              0)
        << out;
    return isotest::ReadAll(Path("image.iso"));
  }
  // The burn dialog set up to burn image.iso onto E.
  void BurnIsoOntoE(DialogRig& d) {
    d.burn->Setup("BurnISO");
    d.burn->Show();
    d.burn->cmbDriveISO->SetItemIndex(0);
    d.burn->cmbDriveISO->OnChange(d.burn->cmbDriveISO);
    d.burn->edtSourceISO->SetText(QPath("image.iso"));
  }
  // Burn ISO's Start onto E: what E holds of `image` afterwards.
  QString ImageBurnSeen(DialogRig& d, const std::string& image) {
    Press(d.burn->btnStartBurn);
    // A start that waited in its progress view runs to its end there.
    if (d.burn->gpbProgress->Visible()) {
      EXPECT_TRUE(d.WaitForFinish()) << d.Log().toStdString();
    }
    if (d.rig.recorders.at('E')->Summary().tracks.empty()) return "(nothing)";
    const std::string disc = isotest::ReadAll(d.rig.Disc('E', dir_ + "/disc.iso"));
    return disc.size() >= image.size() && disc.compare(0, image.size(), image) == 0 ? "the image"
                                                                                    : "not the image";
  }
  // File `name` of the last session of the disc in drive `letter`, as
  // xorriso reads it back.
  std::string DiscFile(DialogRig& d, char letter, const std::string& name) {
    const auto summary = d.rig.recorders.at(letter)->Summary();
    if (summary.tracks.empty()) return "(a blank disc)";
    std::uint32_t start = 0;
    for (const auto& track : summary.tracks)
      if (track.session == summary.sessions) start = track.start;
    const std::string image = d.rig.Disc(letter, dir_ + "/disc.iso");
    const std::string target = dir_ + "/read-" + name;
    std::string out;
    Shell("xorriso -osirrox on -indev " + Q(image) + " -load sbsector " + std::to_string(start) +
              " -extract /" + name + " " + Q(target) + " 2>&1",
          &out);
    return isotest::ReadAll(target);
  }
};

TEST_F(DriveNotReadyYet, EveryWindowWaitsForTheDriveOrSaysItIsNotReadyYet) {
  const std::string first = isotest::Pattern(900000, 3);
  const std::string more = isotest::Pattern(1500000, 5);
  Write("src/first.bin", first);
  const std::string image = MakeImage(more);
  ASSERT_FALSE(image.empty());

  struct Window {
    const char* name;
    std::vector<Drive> drives;
    // Its work waits for the drive (else a check before any work says the
    // words at once, and the work is done when tried again).
    bool waits;
    // The work asks whether to erase, and says when it is done.
    bool erase;
    // Its log is the burn dialog's: the wait and the words are told there.
    bool logs;
    // The words come in a box.
    bool boxed;
    // Sets the window up to the moment its work is started; E is the drive
    // worked, and holds what it should hold at that moment.
    std::function<void(DialogRig&)> prepare;
    // Starts the work (or the check).
    std::function<void(DialogRig&)> start;
    // Runs the work to its end; false when it did not end.
    std::function<bool(DialogRig&)> ended;
    // The work done reads back right.
    std::function<void(DialogRig&)> read_back;
  };
  const auto burn_dialog_finished = [](DialogRig& d) { return d.WaitForFinish(); };
  const auto erased = [](DialogRig& d) {
    return QTest::qWaitFor([&] { return d.rig.erase_view.done + d.rig.erase_view.declined > 0; }, 60000);
  };
  const auto erase_done_right = [](DialogRig& d) {
    EXPECT_EQ(d.rig.erase_view.done, 1);
    EXPECT_FALSE(d.rig.erase_view.with_error);
    EXPECT_EQ(d.rig.recorders.at('E')->Summary().sessions, 0u);
  };
  const auto cd_rw_with_a_session = [this](DialogRig& d) { d.BurnSession('E', QPath("src"), false); };
  const auto burned_more = [this, &more](DialogRig& d) {
    EXPECT_FALSE(d.Log().contains("with error")) << d.Log().toStdString();
    EXPECT_TRUE(DiscFile(d, 'E', "more.bin") == more) << "more.bin does not read back as it was";
  };
  const Window windows[] = {
      {"copy onto a blank CD-R",
       {{'E', VirtualMedium::CdR}, {'F', VirtualMedium::DvdPlusR}},
       true,
       false,
       true,
       true,
       [this](DialogRig& d) { CopyOfFOntoE(d); },
       [](DialogRig& d) { Press(d.burn->btnStartBurn); },
       burn_dialog_finished,
       [&](DialogRig& d) {
         EXPECT_FALSE(d.Log().contains("with error")) << d.Log().toStdString();
         EXPECT_EQ(d.rig.recorders.at('E')->Summary().sessions, 1u);
         EXPECT_TRUE(DiscFile(d, 'E', "first.bin") == first) << "first.bin does not read back as it was";
       }},
      {"quick erase of a CD-RW holding a session",
       {{'E', VirtualMedium::CdRw}},
       true,
       true,
       false,
       true,
       cd_rw_with_a_session,
       [](DialogRig& d) { d.rig.form->QuickErase(d.rig.form->cbDrives->Text(), "Max"); },
       erased,
       erase_done_right},
      {"full erase of a CD-RW holding a session",
       {{'E', VirtualMedium::CdRw}},
       true,
       true,
       false,
       true,
       cd_rw_with_a_session,
       [](DialogRig& d) { d.rig.form->CompleteErase(d.rig.form->cbDrives->Text(), "Max"); },
       erased,
       erase_done_right},
      {"the data window's Burn on a DVD+RW holding a session",
       {{'E', VirtualMedium::DvdPlusRw}},
       false,
       false,
       false,
       true,
       [this](DialogRig& d) {
         d.BurnSession('E', QPath("src"), false);
         d.rig.form->btnNewClick();
         d.rig.AddFromExplorer(QPath("more"));
       },
       [](DialogRig& d) { d.rig.PressBurn(); },
       [](DialogRig& d) {
         if (!d.burn->isVisible()) return false;
         d.burn->cCloseDisc->SetChecked(false);
         Press(d.burn->btnStartBurn);
         return d.WaitForFinish();
       },
       burned_more},
      {"Burn ISO onto a blank CD-R",
       {{'E', VirtualMedium::CdR}},
       true,
       false,
       true,
       true,
       [this](DialogRig& d) { BurnIsoOntoE(d); },
       [](DialogRig& d) { Press(d.burn->btnStartBurn); },
       burn_dialog_finished,
       [&](DialogRig& d) {
         EXPECT_FALSE(d.Log().contains("with error")) << d.Log().toStdString();
         ASSERT_FALSE(d.rig.recorders.at('E')->Summary().tracks.empty()) << "the disc is blank";
         const std::string disc = isotest::ReadAll(d.rig.Disc('E', dir_ + "/disc.iso"));
         ASSERT_GE(disc.size(), image.size());
         EXPECT_TRUE(disc.compare(0, image.size(), image) == 0) << "the disc does not hold the image";
       }},
      {"the data burn onto a blank CD-R",
       {{'E', VirtualMedium::CdR}},
       true,
       false,
       true,
       false,
       [this](DialogRig& d) {
         d.rig.form->btnNewClick();
         d.rig.AddFromExplorer(QPath("more"));
         d.rig.PressBurn();
       },
       [](DialogRig& d) { Press(d.burn->btnStartBurn); },
       burn_dialog_finished,
       burned_more},
  };
  // How many of the drive's answers to READ DISC INFORMATION are "becoming
  // ready" from the start on: eight looks of a wait (some seconds), or all.
  const struct {
    const char* how;
    int looks;
  } drives[] = {{"becoming ready for some seconds", 8}, {"never ready", -1}};
  // A check looks at more than the disc's information: READ TRACK
  // INFORMATION alone becoming ready is not ready either; a burn waits for
  // it (where the new session starts) as for the disc's information.
  std::vector<std::pair<const Window*, std::uint8_t>> slow_answers;
  for (const Window& w : windows) {
    slow_answers.emplace_back(&w, 0x51);
    if (!w.waits || w.logs) slow_answers.emplace_back(&w, 0x52);
  }

  for (const auto& [window, opcode] : slow_answers) {
    const Window& w = *window;
    for (const auto& how : drives) {
      SCOPED_TRACE(std::string(w.name) + ", the drive " + how.how + " to " +
                   (opcode == 0x51 ? "READ DISC INFORMATION" : "READ TRACK INFORMATION"));
      DialogRig d(w.drives);
      d.rig.form->Modified = false;
      w.prepare(d);
      VirtualRecorder& drive = *d.rig.recorders.at('E');
      const auto before = drive.Summary();
      auto& dialogs = d.rig.dialogs;
      const bool works = w.waits && how.looks > 0;
      if (works && w.erase) {
        dialogs.AnswerMessage(mrYes);  // "All Data on the CD will be lost"
        dialogs.AnswerMessage(mrOk);   // "Erase process done."
      } else if (!works && w.boxed) {
        dialogs.AnswerMessage(mrOk);  // the drive is not ready yet
      }
      drive.AddFault(burntest::BecomingReady(opcode, how.looks));
      drive.ClearCommandLog();
      const std::size_t boxes = dialogs.Calls().size();
      WaitWatch watch(d, 'E');
      watch.Start();
      w.start(d);
      if (works) {
        ASSERT_TRUE(w.ended(d)) << d.Log().toStdString();
        // The work waited until the drive answered, in its window, and no
        // longer than the budget.
        EXPECT_TRUE(drive.Faults().empty()) << "the work did not wait until the drive answered";
        ASSERT_TRUE(watch.AnsweredAfter().has_value()) << "the drive was asked nothing once it answered";
        EXPECT_LT(*watch.AnsweredAfter(), TSCSIDevice::kDiscInfoWaitMs);
        if (w.logs) {
          EXPECT_EQ(d.Log().count(kWaitLine), 1) << d.Log().toStdString();
        } else {
          EXPECT_FALSE(d.Log().contains(kWaitLine)) << "a wait in no burn went to the burn log";
        }
        if (w.erase) {
          EXPECT_EQ(d.rig.erase_view.waits.join("\n").toStdString(),
                    (kWaitLine.mid(1) + " Abort stops the wait; nothing is erased meanwhile.").toStdString());
        }
        w.read_back(d);
        continue;
      }
      // The words, at once (a check) or at the wait's end: the budget
      // spent, once.
      if (w.waits) {
        ASSERT_TRUE(w.ended(d)) << d.Log().toStdString();
        EXPECT_FALSE(watch.endless) << "the wait outlived its budget three times over";
        EXPECT_GE(watch.Took(), kLeastWaitMs);
        EXPECT_LE(watch.Took(), kMostWaitMs);
      } else {
        EXPECT_LT(watch.Took(), static_cast<std::uint64_t>(kDriveWaitStepMs)) << "a check waited";
      }
      if (w.logs) {
        EXPECT_TRUE(d.Log().contains(kNotReadyYet)) << d.Log().toStdString();
        EXPECT_TRUE(d.Log().contains("Nothing was written.")) << d.Log().toStdString();
      }
      if (w.boxed) {
        ASSERT_EQ(dialogs.Calls().size(), boxes + 1);
        EXPECT_EQ(dialogs.Calls().back().message.text.toStdString(), kNotReadyYet.toStdString());
      }
      if (w.erase) {
        EXPECT_EQ(d.rig.erase_view.declined, 1);
      }
      // Nothing written or erased.
      EXPECT_FALSE(burntest::WroteOrErased(drive));
      EXPECT_EQ(drive.Summary().sessions, before.sessions);
      EXPECT_EQ(drive.Summary().used, before.used);
      if (!w.waits && how.looks > 0) {
        // Tried again once the drive is ready, the work is done.
        drive.ClearFaults();
        w.start(d);
        ASSERT_TRUE(w.ended(d)) << d.Log().toStdString();
        w.read_back(d);
      }
    }
  }
}

// The windows that tell what a disc holds, on a drive that answers
// "becoming ready" to the one query each needs while TEST UNIT READY says
// ready. None says anything of the disc before the drive has described it:
// each waits and then shows what a ready drive shows, or says the drive is
// not ready yet and shows nothing of the disc; shown again once the drive
// is ready, each shows the disc. Nothing is written meanwhile.
TEST_F(DriveNotReadyYet, NoWindowDescribesADiscItsDriveHasNotDescribed) {
  const std::string first = isotest::Pattern(900000, 3);
  Write("src/first.bin", first);
  Write("src/second.txt", "second");
  Write("src/third.txt", "third");

  // What a window showed of the disc, as text; "(nothing)" when it did not
  // open or showed nothing.
  using Look = std::function<QString(DialogRig&)>;
  const Look disc_window = [this](DialogRig& d) { return DiscWindowSeen(d); };
  const auto viewer = [this](DialogRig& d, const std::function<void()>& before_show_files) {
    return ViewerSeen(d, before_show_files);
  };
  const Look copy = [this, &first](DialogRig& d) { return CopySeen(d, first); };
  // A window that asks the drive about its disc at once.
  const auto faulted_then = [](const Look& look) {
    return [look](DialogRig& d, const std::function<void()>& faulted) {
      faulted();
      return look(d);
    };
  };
  const auto a_session_on_e = [this](DialogRig& d) { d.BurnSession('E', QPath("src"), false); };
  const auto copy_of_f_onto_e = [this](DialogRig& d) { CopyOfFOntoE(d); };

  const struct Window {
    const char* name;
    std::vector<Drive> drives;
    // The drive that is slow, and the query it is slow to answer.
    char slow;
    std::uint8_t opcode;
    std::function<void(DialogRig&)> prepare;
    // Shows the window once; `faulted` makes the drive slow at the moment
    // the window first asks it about its disc.
    std::function<QString(DialogRig&, const std::function<void()>& faulted)> look;
    // The window only reads the disc: it writes nothing, and is shown
    // again once the drive is ready.
    bool reads_only;
  } windows[] = {
      {"the disc window, an appendable CD-R holding a session, READ DISC INFORMATION",
       {{'E', VirtualMedium::CdR}},
       'E',
       0x51,
       a_session_on_e,
       faulted_then(disc_window),
       true},
      {"the disc window, a DVD+RW holding a session, READ DISC INFORMATION",
       {{'E', VirtualMedium::DvdPlusRw}},
       'E',
       0x51,
       a_session_on_e,
       faulted_then(disc_window),
       true},
      {"the disc window, an appendable CD-R holding a session, READ TOC",
       {{'E', VirtualMedium::CdR}},
       'E',
       0x43,
       a_session_on_e,
       faulted_then(disc_window),
       true},
      {"the viewer, a CD-R holding a session, READ DISC INFORMATION",
       {{'E', VirtualMedium::CdR}},
       'E',
       0x51,
       a_session_on_e,
       viewer,
       true},
      {"the viewer, a DVD+RW holding a session, READ TRACK INFORMATION",
       {{'E', VirtualMedium::DvdPlusRw}},
       'E',
       0x52,
       a_session_on_e,
       viewer,
       true},
      {"the copy's source, READ DISC INFORMATION",
       {{'E', VirtualMedium::CdR}, {'F', VirtualMedium::DvdPlusR}},
       'F',
       0x51,
       copy_of_f_onto_e,
       faulted_then(copy),
       false},
      {"the copy's source, READ TRACK INFORMATION",
       {{'E', VirtualMedium::CdR}, {'F', VirtualMedium::DvdPlusR}},
       'F',
       0x52,
       copy_of_f_onto_e,
       faulted_then(copy),
       false},
      {"the copy's blank CD-R destination, READ TRACK INFORMATION",
       {{'E', VirtualMedium::CdR}, {'F', VirtualMedium::DvdPlusR}},
       'E',
       0x52,
       copy_of_f_onto_e,
       faulted_then(copy),
       false},
  };
  const struct {
    const char* how;
    int looks;
  } answers[] = {{"becoming ready for some looks", 8}, {"never ready", -1}};

  for (const Window& w : windows) {
    // What the window shows with the drive ready.
    QString ready;
    {
      DialogRig d(w.drives);
      d.rig.form->Modified = false;
      w.prepare(d);
      ready = w.look(d, [] {});
      ASSERT_NE(ready, "(nothing)") << w.name;
    }
    for (const auto& answer : answers) {
      SCOPED_TRACE(std::string(w.name) + ", the drive " + answer.how);
      DialogRig d(w.drives);
      d.rig.form->Modified = false;
      w.prepare(d);
      VirtualRecorder& slow = *d.rig.recorders.at(w.slow);
      auto& dialogs = d.rig.dialogs;
      const std::size_t boxes = dialogs.Calls().size();
      const bool waits_it_out = answer.looks > 0;
      if (!waits_it_out) dialogs.AnswerMessage(mrOk);  // the drive is not ready yet
      for (auto& [letter, drive] : d.rig.recorders) drive->ClearCommandLog();
      WaitWatch watch(d, w.slow);
      const QString seen = w.look(d, [&] {
        watch.Start();
        slow.AddFault(burntest::BecomingReady(w.opcode, answer.looks));
      });
      const std::uint64_t took = watch.Took();
      EXPECT_FALSE(watch.endless) << "the wait outlived its budget three times over";
      if (waits_it_out) {
        EXPECT_TRUE(slow.Faults().empty()) << "the window did not wait until the drive answered";
        ASSERT_TRUE(watch.AnsweredAfter().has_value()) << "the drive was asked nothing once it answered";
        EXPECT_LT(*watch.AnsweredAfter(), TSCSIDevice::kDiscInfoWaitMs);
        EXPECT_EQ(dialogs.Calls().size(), boxes);
        if (dialogs.Calls().size() > boxes)
          ADD_FAILURE() << dialogs.Calls().back().message.text.toStdString();
        EXPECT_EQ(seen.toStdString(), ready.toStdString());
        if (w.reads_only) {
          for (auto& [letter, drive] : d.rig.recorders) {
            EXPECT_FALSE(burntest::WroteOrErased(*drive)) << letter;
          }
        }
        continue;
      }
      // The budget spent, once.
      EXPECT_GE(took, kLeastWaitMs);
      EXPECT_LE(took, kMostWaitMs);
      EXPECT_EQ(dialogs.Calls().size(), boxes + 1);
      const QString told = dialogs.Calls().size() > boxes ? dialogs.Calls().back().message.text : QString();
      EXPECT_EQ(told.toStdString(), NotReadyYet(w.slow).toStdString());
      EXPECT_EQ(seen.toStdString(), "(nothing)");
      for (auto& [letter, drive] : d.rig.recorders) EXPECT_FALSE(burntest::WroteOrErased(*drive)) << letter;
      if (!w.reads_only) continue;
      // Shown again once the drive is ready: the disc as a ready drive shows it.
      slow.ClearFaults();
      EXPECT_EQ(w.look(d, [] {}).toStdString(), ready.toStdString());
    }
  }
}

VirtualFault Answer(std::uint8_t opcode, std::uint8_t key, std::uint8_t asc, std::uint8_t ascq, int count) {
  return burntest::SenseAnswer(opcode, key, asc, ascq, count);
}

VirtualFault Busy(std::uint8_t opcode, int count) { return burntest::BusyAnswer(opcode, count); }

// Every reader of a disc, on a drive settling a disc just put in whose
// answers to READ DISC INFORMATION mix "becoming ready" with others: only a
// look whose every command the drive answered describes the disc. A "no
// medium" amid the settle, and BUSY for a while, are waited out and the
// disc is shown as a ready drive shows it; BUSY to the end of the wait is
// told as a drive busy with other work; NOT READY that never passes by
// itself (04/02, 04/03) is told at once in words of its own, without a
// wait. Never is a session shown empty, and nothing is written.
TEST_F(DriveNotReadyYet, EveryReaderTakesOnlyALookTheDriveAnsweredWholeForTheDisc) {
  const std::string first = isotest::Pattern(900000, 3);
  Write("src/first.bin", first);
  Write("src/second.txt", "second");
  Write("src/third.txt", "third");

  const std::string image = MakeImage(isotest::Pattern(700000, 7));
  ASSERT_FALSE(image.empty());

  const struct Reader {
    const char* name;
    std::vector<Drive> drives;
    char slow;
    // The work writes the drive read once it has read it well.
    bool writes_it;
    std::function<void(DialogRig&)> prepare;
    // Shows what the reader shows once; `faulted` gives the drive its
    // answers at the moment the reader first asks it about its disc.
    std::function<QString(DialogRig&, const std::function<void()>& faulted)> look;
  } readers[] = {
      {"the disc window",
       {{'E', VirtualMedium::CdR}},
       'E',
       false,
       [this](DialogRig& d) { d.BurnSession('E', QPath("src"), false); },
       [](DialogRig& d, const std::function<void()>& faulted) {
         faulted();
         return DiscWindowSeen(d);
       }},
      {"the viewer",
       {{'E', VirtualMedium::CdR}},
       'E',
       false,
       [this](DialogRig& d) { d.BurnSession('E', QPath("src"), false); },
       [](DialogRig& d, const std::function<void()>& faulted) { return ViewerSeen(d, faulted); }},
      {"the copy's source",
       {{'E', VirtualMedium::CdR}, {'F', VirtualMedium::DvdPlusR}},
       'F',
       false,
       [this](DialogRig& d) { CopyOfFOntoE(d); },
       [this, &first](DialogRig& d, const std::function<void()>& faulted) {
         faulted();
         return CopySeen(d, first);
       }},
      {"Burn ISO's look at a blank CD-R",
       {{'E', VirtualMedium::CdR}},
       'E',
       true,
       [this](DialogRig& d) { BurnIsoOntoE(d); },
       [this, &image](DialogRig& d, const std::function<void()>& faulted) {
         faulted();
         return ImageBurnSeen(d, image);
       }},
  };
  const QString busy_words =
      "Drive %1: is busy with other work: it answers \"BUSY\" and takes no command for its disc meanwhile. "
      "Please try again once that work has ended.";
  const QString stuck_words =
      "Drive %1: is not ready: it answers \"NOT READY (LOGICAL UNIT NOT READY, %2)\", which does not pass by "
      "itself. Please open its tray, close it again, and try again.";
  const struct Answers {
    const char* name;
    std::vector<VirtualFault> faults;
    // The words told, "%1" the drive's letter; none: the disc is shown as
    // a ready drive shows it.
    QString words;
    // How long the words take: none of a wait, a few pauses, the budget.
    enum { AtOnce, AFewPauses, TheBudget } wait;
  } answers[] = {
      {"\"no medium\" once amid \"becoming ready\"",
       {burntest::BecomingReady(0x51, 5), Answer(0x51, 0x02, 0x3A, 0x00, 1),
        burntest::BecomingReady(0x51, 5)},
       {},
       Answers::AFewPauses},
      {"BUSY for some looks", {Busy(0x51, 8)}, {}, Answers::AFewPauses},
      {"BUSY to the end", {Busy(0x51, -1)}, busy_words, Answers::TheBudget},
      {"initializing command required",
       {Answer(0x51, 0x02, 0x04, 0x02, -1)},
       stuck_words.arg("%1", "INITIALIZING CMD. REQUIRED"),
       Answers::AtOnce},
      {"manual intervention required amid \"becoming ready\"",
       {burntest::BecomingReady(0x51, 3), Answer(0x51, 0x02, 0x04, 0x03, -1)},
       stuck_words.arg("%1", "MANUAL INTERVENTION REQUIRED"),
       Answers::AFewPauses},
  };

  for (const Reader& reader : readers) {
    QString ready;
    {
      DialogRig d(reader.drives);
      d.rig.form->Modified = false;
      reader.prepare(d);
      ready = reader.look(d, [] {});
      ASSERT_NE(ready, "(nothing)") << reader.name;
    }
    for (const Answers& answer : answers) {
      SCOPED_TRACE(std::string(reader.name) + ", the drive answering " + answer.name);
      DialogRig d(reader.drives);
      d.rig.form->Modified = false;
      reader.prepare(d);
      VirtualRecorder& slow = *d.rig.recorders.at(reader.slow);
      auto& dialogs = d.rig.dialogs;
      const std::size_t boxes = dialogs.Calls().size();
      if (!answer.words.isEmpty()) dialogs.AnswerMessage(mrOk);
      for (auto& [letter, drive] : d.rig.recorders) drive->ClearCommandLog();
      WaitWatch watch(d, reader.slow);
      const QString seen = reader.look(d, [&] {
        watch.Start();
        for (const VirtualFault& fault : answer.faults) slow.AddFault(fault);
      });
      const std::uint64_t took = watch.Took();
      EXPECT_FALSE(watch.endless) << "the wait outlived its budget three times over";
      // The drive read is written nothing (the copy writes the other), but
      // by a work that read it well.
      if (!reader.writes_it || !answer.words.isEmpty()) {
        EXPECT_FALSE(burntest::WroteOrErased(slow));
      }
      if (answer.words.isEmpty()) {
        EXPECT_EQ(seen.toStdString(), ready.toStdString());
        EXPECT_EQ(dialogs.Calls().size(), boxes);
        if (dialogs.Calls().size() > boxes)
          ADD_FAILURE() << dialogs.Calls().back().message.text.toStdString();
        continue;
      }
      EXPECT_EQ(seen.toStdString(), "(nothing)");
      for (auto& [letter, drive] : d.rig.recorders) EXPECT_FALSE(burntest::WroteOrErased(*drive)) << letter;
      ASSERT_EQ(dialogs.Calls().size(), boxes + 1);
      EXPECT_EQ(dialogs.Calls().back().message.text.toStdString(),
                answer.words.arg(QChar(reader.slow)).toStdString());
      // The budget holds on the program's clock; an answer that never
      // passes is not waited for, one that asks to wait is, to the end of
      // the budget when it never stops asking.
      EXPECT_LE(took, TSCSIDevice::kDiscInfoWaitMs + kDriveWaitStepMs);
      if (answer.wait == Answers::AtOnce) {
        EXPECT_LT(took, static_cast<std::uint64_t>(kDriveWaitStepMs))
            << "an answer that never passes was waited for";
      } else if (answer.wait == Answers::TheBudget) {
        EXPECT_GE(took, kLeastWaitMs) << "a drive that asked to wait was not waited for";
      } else {
        EXPECT_LT(took, TSCSIDevice::kDiscInfoWaitMs);
      }
    }
  }
}

// A drive that answers TEST UNIT READY with NOT READY that never passes by
// itself (04/02 initializing command required, 04/03 manual intervention
// required) holds its disc: every window that asks it first whether it is
// ready says so in the words every window gives for that answer (take the
// disc in again), and none asks for a disc. Nothing is written or erased.
TEST_F(DriveNotReadyYet, ADriveThatMustTakeItsDiscInAgainIsToldSoAndNoDiscIsAskedFor) {
  Write("src/first.txt", "first");
  const QString stuck_words =
      "Drive E: is not ready: it answers \"NOT READY (LOGICAL UNIT NOT READY, %1)\", which does not pass by "
      "itself. Please open its tray, close it again, and try again.";
  const struct Said {
    const char* name;
    std::uint8_t ascq;
  } answers[] = {{"INITIALIZING CMD. REQUIRED", 0x02}, {"MANUAL INTERVENTION REQUIRED", 0x03}};
  const struct Window {
    const char* name;
    // The boxes it puts up are answered as the queue says.
    std::vector<int> answers;
    // Opens the window, the drive still ready.
    std::function<void(DialogRig&)> open;
    // Asks the drive.
    std::function<void(DialogRig&)> start;
    // What its first box adds to the words.
    QString after_words;
  } windows[] = {
      {"the disc window",
       {mrOk},
       [](DialogRig&) {},
       [](DialogRig& d) { d.rig.Click(d.rig.form->bDisc); },
       ""},
      {"the erase window's Erase",
       {mrOk},
       [](DialogRig& d) { OpenEraseWindow(d.rig.form->cbDrives->Text(), d.rig.form); },
       [](DialogRig&) {
         TEraseForm* erase = EraseForm();
         Press(erase->btnErase);
         EXPECT_TRUE(erase->btnErase->Visible()) << "the erase window did not stay ready for a new choice";
         erase->Close();
       },
       ""},
      {"the data burn's Start",
       {mrCancel, mrOk},
       [this](DialogRig& d) {
         d.rig.form->btnNewClick();
         d.rig.AddFromExplorer(QPath("src"));
         d.rig.PressBurn();
         EXPECT_TRUE(QTest::qWaitFor([&] { return d.burn->isVisible(); }, 10000))
             << "the burn dialog did not open";
       },
       [](DialogRig& d) { Press(d.burn->btnStartBurn); },
       " Click button Retry to look again."},
      {"Burn ISO's Start",
       {mrCancel, mrOk},
       [this](DialogRig& d) {
         ASSERT_FALSE(MakeImage(isotest::Pattern(70000, 9)).empty());
         BurnIsoOntoE(d);
       },
       [](DialogRig& d) { Press(d.burn->btnStartBurn); },
       " Click button Retry to look again."},
  };
  for (const Window& w : windows) {
    for (const Said& answer : answers) {
      SCOPED_TRACE(std::string(w.name) + ", TEST UNIT READY answering " + answer.name);
      DialogRig d({{'E', VirtualMedium::CdRw}});
      d.rig.form->Modified = false;
      d.BurnSession('E', QPath("src"), false);
      VirtualRecorder& drive = *d.rig.recorders.at('E');
      const auto before = drive.Summary();
      auto& dialogs = d.rig.dialogs;
      w.open(d);
      for (const int reply : w.answers) dialogs.AnswerMessage(reply);
      const std::size_t boxes = dialogs.Calls().size();
      drive.AddFault(Answer(0x00, 0x02, 0x04, answer.ascq, -1));
      drive.ClearCommandLog();
      w.start(d);
      drive.ClearFaults();
      ASSERT_GT(dialogs.Calls().size(), boxes);
      EXPECT_EQ(dialogs.Calls()[boxes].message.text.toStdString(),
                (stuck_words.arg(answer.name) + w.after_words).toStdString());
      for (std::size_t i = boxes; i < dialogs.Calls().size(); ++i)
        EXPECT_FALSE(dialogs.Calls()[i].message.text.contains("insert", Qt::CaseInsensitive))
            << dialogs.Calls()[i].message.text.toStdString();
      EXPECT_FALSE(burntest::WroteOrErased(drive));
      EXPECT_EQ(drive.Summary().sessions, before.sessions);
      EXPECT_FALSE(drive.Summary().tray_open) << "the disc was put out of a drive that holds it";
    }
  }
}

// The disc window and the viewer wait in no window of work: each puts up a
// box of its own for the wait, which names the drive and the budget, and
// whose Abort (or Escape) stops the wait at once. Nothing of the disc is
// shown then and nothing more is asked of the drive; the box is gone from
// the screen with the wait, and no burn log gets a line of it. The box
// blocks no window: the tray's stand-in takes a click meanwhile (the way
// to the quit question). Its Abort stops that wait alone: the next wait
// for the drive outside any work is not stopped by it.
TEST_F(DriveNotReadyYet, AWaitOutsideAnyWorkShowsItsOwnBoxWhoseAbortStopsIt) {
  Write("src/first.txt", "first");
  const QString text =
      "Waiting at most 30 s for drive E: to become ready (it answers \"NOT READY (LOGICAL UNIT IS IN PROCESS OF "
      "BECOMING READY)\"). Abort stops the wait; nothing of the disc is shown meanwhile.";
  // Opens the disc window from the main window (modal, as the user has
  // it); `in_it` runs in it. True when it showed.
  const auto disc_window = [](DialogRig& d, const std::function<void(TfrmSessions&)>& in_it) {
    bool shown = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
      auto* sessions = dynamic_cast<TfrmSessions*>(QApplication::activeModalWidget());
      if (!sessions) return;
      poll.stop();
      shown = true;
      in_it(*sessions);
      sessions->SetModalResult(mrOk);
    });
    poll.start(0);
    d.rig.Click(d.rig.form->bDisc);
    return shown;
  };
  // The viewer opened in the disc window on its first session, the drive
  // made slow just before; true when it showed.
  const auto viewer = [&disc_window](DialogRig& d, VirtualRecorder& drive, const VirtualFault& slow) {
    bool shown = false;
    disc_window(d, [&](TfrmSessions& sessions) {
      sessions.ShowViewer = [&](TfrmTree* tree) {
        shown = true;
        tree->Close();
      };
      drive.AddFault(slow);
      sessions.lb->SetItemIndex(0);
      QTest::mouseClick(sessions.SpeedButton1, Qt::LeftButton, {}, sessions.SpeedButton1->rect().center());
    });
    return shown;
  };
  // A wait box on the screen.
  const auto box_on_screen = [] {
    const QWidgetList windows = QApplication::topLevelWidgets();
    return std::any_of(windows.begin(), windows.end(),
                       [](QWidget* w) { return dynamic_cast<TDriveWaitBox*>(w) && w->isVisible(); });
  };
  enum class End { Abort, Escape, Ready };

  for (const bool viewer_window : {false, true}) {
    for (const End end : {End::Abort, End::Escape, End::Ready}) {
      const bool aborted = end != End::Ready;
      SCOPED_TRACE(std::string(viewer_window ? "the viewer" : "the disc window") +
                   (end == End::Abort    ? ", Abort pressed"
                    : end == End::Escape ? ", Escape pressed"
                                         : ", the drive ready after some looks"));
      DialogRig d({{'E', VirtualMedium::CdR}});
      d.rig.form->Modified = false;
      d.BurnSession('E', QPath("src"), false);
      TForm1& main = *d.rig.form;
      VirtualRecorder& drive = *d.rig.recorders.at('E');
      const std::size_t boxes = d.rig.dialogs.Calls().size();
      const QString log = d.Log();
      // The tray's stand-in, as a desktop without a tray has it.
      const QWidgetList before = QApplication::topLevelWidgets();
      const std::unique_ptr<TrayIcon> tray = MakeFallbackTrayIcon();
      tray->SetHint("burner");
      tray->SetVisible(true);
      QWidget* stand_in = nullptr;
      for (QWidget* w : QApplication::topLevelWidgets())
        if (!before.contains(w)) stand_in = w;
      ASSERT_NE(stand_in, nullptr);
      int tray_clicks = 0;
      tray->OnEvent = [&](TrayEvent event, QPoint) { tray_clicks += event == TrayEvent::Click; };
      QString box_said;
      std::size_t commands_at_abort = 0;
      QTimer watch;
      QObject::connect(&watch, &QTimer::timeout, [&] {
        TDriveWaitBox* box = main.DriveWaitBox();
        if (!box || !box->isVisible() || !box_said.isEmpty()) return;
        box_said = box->lText->Caption();
        // The tray takes its click while the box stands (the disc window,
        // modal itself, blocks it while it stands: the viewer's box is
        // not what blocks it then).
        if (!viewer_window) {
          QTest::mouseClick(stand_in->windowHandle(), Qt::LeftButton, {}, stand_in->rect().center());
          EXPECT_EQ(tray_clicks, 1) << "the tray took no click while the box stood";
        }
        if (!aborted) return;
        commands_at_abort = drive.CommandLog().size();
        if (end == End::Abort)
          QTest::mouseClick(box->btnAbort, Qt::LeftButton, {}, box->btnAbort->rect().center());
        else
          QTest::keyClick(box, Qt::Key_Escape);
      });
      watch.start(0);
      drive.ClearCommandLog();
      const VirtualFault slow = burntest::BecomingReady(0x51, aborted ? -1 : 8);
      bool shown = false;
      if (viewer_window) {
        shown = viewer(d, drive, slow);
      } else {
        drive.AddFault(slow);
        shown = disc_window(d, [](TfrmSessions&) {});
      }
      watch.stop();
      EXPECT_EQ(box_said.toStdString(), text.toStdString());
      EXPECT_EQ(main.DriveWaitBox(), nullptr) << "the box outlived its wait";
      EXPECT_FALSE(box_on_screen()) << "the box stands on the screen after its wait";
      EXPECT_EQ(d.Log().toStdString(), log.toStdString()) << "a wait in no burn went to the burn log";
      EXPECT_EQ(shown, !aborted);
      EXPECT_EQ(d.rig.dialogs.Calls().size(), boxes);
      if (d.rig.dialogs.Calls().size() > boxes)
        ADD_FAILURE() << d.rig.dialogs.Calls().back().message.text.toStdString();
      if (aborted) {
        EXPECT_EQ(drive.CommandLog().size(), commands_at_abort) << "the drive was asked more after the Abort";
        EXPECT_FALSE(drive.Faults().empty());
      }
      EXPECT_FALSE(burntest::WroteOrErased(drive));
      // The next wait for the drive, outside any work (a check's), waits
      // until the drive answers.
      drive.ClearFaults();
      drive.AddFault(burntest::BecomingReady(0x51, 2));
      EXPECT_TRUE(main.qcdb().WaitForReady(3000, 500)) << "an earlier box's Abort stopped the next wait";
      EXPECT_TRUE(drive.Faults().empty());
    }
  }
}

// The disc window standing while a work runs on the recorder (a backup's
// burn that fell due meanwhile): Show Files reads nothing into the
// compilation that work writes from, and says why.
TEST_F(DriveNotReadyYet, ShowFilesReadsNoSessionWhileAWorkRuns) {
  Write("src/first.txt", "first");
  DialogRig d({{'E', VirtualMedium::CdR}});
  d.rig.form->Modified = false;
  d.BurnSession('E', QPath("src"), false);
  TForm1& main = *d.rig.form;
  TQCDBurner& r = main.qcdb();
  VirtualRecorder& drive = *d.rig.recorders.at('E');
  TfrmSessions sessions;
  ASSERT_EQ(sessions.Fill(r), TDriveWaitResult::Done);
  sessions.Show();
  bool viewed = false;
  sessions.ShowViewer = [&](TfrmTree* tree) {
    viewed = true;
    tree->Close();
  };
  // What the work writes: a compilation of its own.
  r.InitCompilation(65535, 8191);
  ASSERT_NE(r.CreateDir("\\", "WORK"), nullptr);
  const std::size_t entries = r.Compilation().Files().size();
  drive.ClearCommandLog();
  auto& dialogs = d.rig.dialogs;
  const std::size_t boxes = dialogs.Calls().size();
  dialogs.AnswerMessage(mrOk);
  {
    const TForm1::TWorkScope burning(&main, TRunningWork::DataBurn);
    sessions.lb->SetItemIndex(0);
    QTest::mouseClick(sessions.SpeedButton1, Qt::LeftButton, {}, sessions.SpeedButton1->rect().center());
  }
  sessions.Close();
  EXPECT_FALSE(viewed);
  ASSERT_EQ(dialogs.Calls().size(), boxes + 1);
  EXPECT_EQ(
      dialogs.Calls().back().message.text.toStdString(),
      "The files of the session cannot be shown now: a data burn is running, and its files are read from "
      "the same place the session would be read into. Please try again once it has ended.");
  EXPECT_EQ(r.Compilation().Files().size(), entries) << "the work's compilation was changed";
  EXPECT_TRUE(drive.CommandLog().empty()) << "the drive was asked for the session";
}

}  // namespace
