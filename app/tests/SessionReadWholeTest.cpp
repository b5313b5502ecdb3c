// A disc's tree is read whole or not at all. The copy, a burn that carries
// the disc's last session on, and the session viewer each read a session
// from a drive that fails one read on its way: "becoming ready" once or
// thirty times, or an unrecovered read error, at the root folder, at a
// subfolder, at the Joliet descriptor or at READ TRACK INFORMATION. Each
// ends with every file of the disc, byte-equal under its Joliet name, or
// with nothing written and words that say what did not read.

#include <QTimer>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>

#include "app/SessionTree.h"
#include "app/Sessions.h"
#include "app/TaskFile.h"
#include "app/schedule.h"
#include "app/scheduleTasks.h"
#include "app/tests/DialogRig.h"
#include "app/tests/DiscReadBack.h"
#include "app/tests/ScheduleRig.h"
#include "platform/core/IniFile.h"
#include "platform/gui/Grids.h"
#include "recorder/tests/BurnFixture.h"

// Named: the test programs compile several test files as one.
namespace session_read_whole_test {

using apptest::DialogRig;
using apptest::FileTree;
using apptest::Press;

// Where the drive fails, and how.
struct Place {
  const char* name;
  std::uint8_t opcode;
  // The sector the fault is at, from the session's places; none for a
  // command that reads no block.
  std::function<std::optional<std::uint32_t>(const isotest::JolietPlaces&)> lba;
};
struct Answer {
  const char* name;
  std::uint8_t key, asc, ascq;
  int count;
  // The drive becomes ready: the reader is to wait and read it all.
  bool passes;
};

const Place kPlaces[] = {
    {"the root folder", 0x28, [](const isotest::JolietPlaces& p) { return std::optional(p.folders.at("")); }},
    {"a subfolder's sector", 0x28, [](const isotest::JolietPlaces& p) { return std::optional(p.folders.at("sub/")); }},
    {"the Joliet descriptor", 0x28, [](const isotest::JolietPlaces& p) { return std::optional(p.descriptor); }},
    {"READ TRACK INFORMATION", 0x52, [](const isotest::JolietPlaces&) { return std::optional<std::uint32_t>(); }},
};
const Answer kAnswers[] = {
    {"one becoming ready", 0x02, 0x04, 0x01, 1, true},
    {"thirty becoming ready", 0x02, 0x04, 0x01, 30, true},
    {"one unrecovered read error", 0x03, 0x11, 0x00, 1, false},
};

VirtualFault FaultAt(const Place& place, const Answer& answer, const isotest::JolietPlaces& places) {
  if (const auto lba = place.lba(places))
    return burntest::SenseAnswerAt(*lba, place.opcode, answer.key, answer.asc, answer.ascq, answer.count);
  return burntest::SenseAnswer(place.opcode, answer.key, answer.asc, answer.ascq, answer.count);
}

// Every message box's text the test's windows put up, one per line.
QString MessagesOf(DialogRig& d) {
  QString out;
  for (const auto& call : d.rig.dialogs.Calls())
    if (call.kind == ScriptedDialogService::Kind::Message) out += call.message.text + "\n";
  return out;
}

class SessionReadWhole : public apptest::ScratchFolderTest {
 protected:
  // The disc's files: Joliet names that the plain tree would shorten.
  void WriteSource() {
    Write("src/Alpha file.txt", "alpha");
    Write("src/a_3MB.bin", isotest::Pattern(3 * 1024 * 1024, 1));
    Write("src/Brief note.txt", "brief");
    Write("src/empty.dat", "");
    Write("src/mixed Case.TXT", "mixed");
    Write("src/sub/d_2MB.bin", isotest::Pattern(2 * 1024 * 1024, 2));
    Write("src/sub/Deeper name.txt", "deeper");
    // A folder the disc holds empty is the disc's all the same.
    std::filesystem::create_directories(Path("src/empty folder"));
  }
  // The last session of the disc in drive `letter`, as xorriso extracts it.
  FileTree LastSession(DialogRig& d, char letter, const std::string& name) {
    if (d.rig.recorders.at(letter)->Summary().tracks.empty()) return {{"(a blank disc)", ""}};
    const std::string image = d.rig.Disc(letter, Path(name + ".iso"));
    return apptest::XorrisoTree(image, apptest::LastSessionStart(*d.rig.recorders.at(letter)), Path(name));
  }
  // Drive E gets a session of src; then the folder "new" is burned with
  // Import Session on, `faulted` giving the drive its answers just before
  // the Start. The disc's last session before that burn.
  FileTree BurnNewCarryingSrcOn(DialogRig& d, const std::string& name, const std::function<void()>& faulted) {
    TForm1& main = *d.rig.form;
    d.BurnSession('E', QPath("src"), false);
    const FileTree before = LastSession(d, 'E', name);
    main.Modified = false;
    main.btnNewClick();
    d.rig.AddFromExplorer(QPath("new"));
    ProgramOptions().ImportSessionNo = -1;
    main.bBurn->Click();
    d.burn->cCloseDisc->SetChecked(false);
    faulted();
    Press(d.burn->btnStartBurn);
    return before;
  }
  isotest::JolietPlaces PlacesOf(DialogRig& d, char letter) {
    const std::string image = isotest::ReadAll(d.rig.Disc(letter, Path("places.iso")));
    return isotest::JolietPlacesOf(image, apptest::LastSessionStart(*d.rig.recorders.at(letter)));
  }
};

// The copy of F onto E: E gets the source disc whole, or stays blank with
// the reason in the log. The copy reads the source's tree twice, to size
// the copy and to read its files: the drive fails the first read or the
// second.
TEST_F(SessionReadWhole, TheCopyIsTheDiscWholeOrNothingWithTheReason) {
  WriteSource();
  const FileTree source = apptest::HostTree(Path("src"));
  int case_number = 0;
  for (const std::uint32_t reads_before : {0u, 1u})
  for (const Place& place : kPlaces) {
    for (const Answer& answer : kAnswers) {
      SCOPED_TRACE(std::string(answer.name) + " at " + place.name + (reads_before ? ", its second read" : ""));
      const std::string n = std::to_string(++case_number);
      DialogRig d({{'E', VirtualMedium::CdR}, {'F', VirtualMedium::CdR}});
      d.CopyOfFOntoE(QPath("src"));
      VirtualFault fault = FaultAt(place, answer, PlacesOf(d, 'F'));
      fault.after = reads_before;
      d.rig.recorders.at('F')->AddFault(fault);
      d.rig.dialogs.AnswerMessage(mrOk);  // a refusal's box, if one comes
      Press(d.burn->btnStartBurn);
      if (d.burn->gpbProgress->Visible()) {
        ASSERT_TRUE(d.WaitForFinish()) << d.Log().toStdString();
      }
      const QString said = d.Log() + "\n" + MessagesOf(d);
      // Whatever else: a copy written is the disc whole.
      const bool written = !d.rig.recorders.at('E')->Summary().tracks.empty();
      if (written || answer.passes) {
        EXPECT_EQ(LastSession(d, 'E', "copy" + n), source) << said.toStdString();
        EXPECT_TRUE(d.Log().contains("read whole, 7 file(s) and 2 folder(s)")) << d.Log().toStdString();
      } else {
        EXPECT_TRUE(said.contains("did not read") || said.contains("could not be read")) << said.toStdString();
      }
    }
  }
}

// A burn with Import Session on adds a folder to a disc holding a session:
// the new session holds the disc's files and the new ones, or the disc is
// left as it was with the reason in the log.
TEST_F(SessionReadWhole, ABurnCarriesTheDiscsFilesOnWholeOrWritesNothing) {
  WriteSource();
  Write("new/new file.txt", "new");
  FileTree both = apptest::HostTree(Path("src"));
  both["new file.txt"] = apptest::Digest("new");
  int case_number = 0;
  for (const VirtualMedium medium : {VirtualMedium::CdR, VirtualMedium::DvdPlusRw}) {
    for (const Place& place : kPlaces) {
      for (const Answer& answer : kAnswers) {
        SCOPED_TRACE(MediumKey(medium) + ": " + answer.name + " at " + place.name);
        const std::string n = std::to_string(++case_number);
        DialogRig d({{'E', medium}});
        const FileTree before = BurnNewCarryingSrcOn(
            d, "before" + n, [&] { d.rig.recorders.at('E')->AddFault(FaultAt(place, answer, PlacesOf(d, 'E'))); });
        ASSERT_EQ(before, apptest::HostTree(Path("src")));
        ASSERT_TRUE(d.WaitForFinish()) << d.Log().toStdString();
        const FileTree after = LastSession(d, 'E', "after" + n);
        // Whatever else: a session written carries the disc's files on.
        if (after != before || answer.passes) {
          EXPECT_EQ(after, both) << d.Log().toStdString();
          EXPECT_TRUE(d.Log().contains("Session 1 of the disc in drive E: read whole, 7 file(s) and 2 folder(s)."))
              << d.Log().toStdString();
        } else {
          EXPECT_TRUE(d.Log().contains("nothing was written")) << d.Log().toStdString();
          EXPECT_FALSE(d.Log().contains("Process done")) << d.Log().toStdString();
        }
      }
    }
  }
}

// The burn that carries the disc's session on, from a drive settling the
// disc just put in: it reads the session only from a look the drive
// answered whole ("no medium" amid "becoming ready" is no answer, BUSY
// is waited for), or it writes nothing and the log gives the words every
// window gives for that drive.
TEST_F(SessionReadWhole, ABurnCarriesTheSessionOnOnlyFromALookTheDriveAnsweredWhole) {
  WriteSource();
  Write("new/new file.txt", "new");
  FileTree both = apptest::HostTree(Path("src"));
  both["new file.txt"] = apptest::Digest("new");
  const auto answer = [](std::uint8_t key, std::uint8_t asc, std::uint8_t ascq, int count) {
    return burntest::SenseAnswer(0x51, key, asc, ascq, count);
  };
  const auto busy = [](int count) { return burntest::BusyAnswer(0x51, count); };
  const struct {
    const char* name;
    std::vector<VirtualFault> faults;
    // What the log says when nothing is written; empty: the burn carries
    // the session on.
    QString words;
  } settles[] = {
      {"\"no medium\" once amid \"becoming ready\"",
       {burntest::BecomingReady(0x51, 5), answer(0x02, 0x3A, 0x00, 1), burntest::BecomingReady(0x51, 5)},
       {}},
      {"BUSY for some looks", {busy(8)}, {}},
      {"BUSY to the end", {busy(-1)}, "Drive E: is busy with other work"},
      {"initializing command required", {answer(0x02, 0x04, 0x02, -1)}, "Drive E: is not ready: it answers"},
  };
  int case_number = 0;
  for (const auto& settle : settles) {
    SCOPED_TRACE(settle.name);
    const std::string n = std::to_string(++case_number);
    DialogRig d({{'E', VirtualMedium::CdR}});
    const FileTree before = BurnNewCarryingSrcOn(d, "settle-before" + n, [&] {
      for (const VirtualFault& fault : settle.faults) d.rig.recorders.at('E')->AddFault(fault);
    });
    ASSERT_TRUE(d.WaitForFinish()) << d.Log().toStdString();
    const FileTree after = LastSession(d, 'E', "settle-after" + n);
    if (settle.words.isEmpty()) {
      EXPECT_EQ(after, both) << d.Log().toStdString();
    } else {
      EXPECT_EQ(after, before) << d.Log().toStdString();
      EXPECT_TRUE(d.Log().contains(settle.words) && d.Log().contains("nothing was written"))
          << d.Log().toStdString();
    }
  }
}

// Show Files of the disc window: the viewer shows the session whole, or
// does not open and says what did not read.
TEST_F(SessionReadWhole, TheViewerShowsTheSessionWholeOrSaysWhatDidNotRead) {
  WriteSource();
  for (const Place& place : kPlaces) {
    for (const Answer& answer : kAnswers) {
      SCOPED_TRACE(std::string(answer.name) + " at " + place.name);
      DialogRig d({{'E', VirtualMedium::CdR}});
      d.BurnSession('E', QPath("src"), false);
      TfrmSessions sessions;
      ASSERT_EQ(sessions.Fill(d.rig.form->qcdb()), TDriveWaitResult::Done);
      sessions.Show();
      QStringList seen;
      bool opened = false;
      sessions.ShowViewer = [&](TfrmTree* tree) {
        opened = true;
        tree->Show();
        // The whole tree the viewer holds, with each file's size.
        std::function<void(TDEntry*, const QString&)> walk = [&](TDEntry* dir, const QString& path) {
          for (TFEntry* e = dir->FirstChild; e; e = e->Next) {
            const QString name = path + QString::fromStdString(e->LongName);
            if (e->Dir)
              walk(e->Dir, name + "/");
            else
              seen << name + " " + QString::number(e->IsoSize);
          }
        };
        walk(d.rig.form->qcdb().RootDir(), "");
        tree->Close();
      };
      d.rig.recorders.at('E')->AddFault(FaultAt(place, answer, PlacesOf(d, 'E')));
      d.rig.dialogs.AnswerMessage(mrOk);  // the box that says why, if one comes
      sessions.lb->SetItemIndex(0);
      QTest::mouseClick(sessions.SpeedButton1, Qt::LeftButton, {}, sessions.SpeedButton1->rect().center());
      sessions.Close();
      const QString said = MessagesOf(d);
      // Whatever else: a viewer that opened shows the session whole.
      if (opened || answer.passes) {
        seen.sort();
        EXPECT_EQ(seen.join(", ").toStdString(),
                  "Alpha file.txt 5, Brief note.txt 5, a_3MB.bin 3145728, empty.dat 0, mixed Case.TXT 5, "
                  "sub/Deeper name.txt 6, sub/d_2MB.bin 2097152")
            << said.toStdString();
      } else {
        EXPECT_TRUE(said.contains("could not be shown") && (said.contains("did not read") || said.contains("did not say")))
            << said.toStdString();
      }
    }
  }
}

// What the disc holds wrong, or a drive answers wrong, that no reader may
// take for a tree: the drive saying nothing is recorded at a descriptor
// (ILLEGAL REQUEST), a damaged record, a file in pieces, a session of
// another file system. The copy, the burn that carries the session on and
// a backup task write nothing and say why; the viewer shows what did read
// and lists what it passed over, or says why it shows nothing.
struct Flaw {
  const char* name;
  // Made on the image of the disc's session (which starts at `start`);
  // none for a drive's answer.
  std::function<void(std::string& image, std::uint32_t start, const isotest::JolietPlaces&)> records;
  // The drive's answer, at a place of the session; none for a disc made wrong.
  std::function<std::optional<VirtualFault>(std::uint32_t start, const isotest::JolietPlaces&)> answer;
  // What the words name.
  std::function<std::string(std::uint32_t start, const isotest::JolietPlaces&)> said;
  // The viewer shows the rest of the session.
  bool viewer_shows_part;
};

// Where each record (past "." and "..") of the Joliet folder at `sector`
// stands in the image, by its name.
std::map<std::string, std::size_t> JolietRecordsAt(const std::string& image, std::uint32_t sector) {
  std::map<std::string, std::size_t> records;
  const std::size_t base = std::size_t{sector} * 2048;
  for (std::size_t pos = 0; pos + 33 < 2048;) {
    const auto len = static_cast<std::uint8_t>(image[base + pos]);
    if (len == 0) break;
    const auto id_len = static_cast<std::uint8_t>(image[base + pos + 32]);
    std::string name;
    for (std::size_t i = 0; i + 1 < id_len; i += 2) name += image[base + pos + 34 + i];
    if (id_len > 1) records[name.substr(0, name.rfind(";1"))] = base + pos;
    pos += len;
  }
  return records;
}

VirtualFault IllegalRequestAt(std::uint32_t lba, std::uint8_t asc) {
  return burntest::SenseAnswerAt(lba, 0x28, 0x05, asc, 0x00, 1);
}

const Flaw kFlaws[] = {
    {"ILLEGAL REQUEST (nothing recorded) at the first descriptor",
     {},
     [](std::uint32_t start, const isotest::JolietPlaces&) {
       return std::optional(IllegalRequestAt(start + 16, 0x21));
     },
     [](std::uint32_t start, const isotest::JolietPlaces&) {
       return "olume descriptor of session 1 at sector " + std::to_string(start + 16) + " did not read";
     },
     false},
    {"ILLEGAL REQUEST (illegal mode) at the first descriptor",
     {},
     [](std::uint32_t start, const isotest::JolietPlaces&) {
       return std::optional(IllegalRequestAt(start + 16, 0x64));
     },
     [](std::uint32_t start, const isotest::JolietPlaces&) {
       return "olume descriptor of session 1 at sector " + std::to_string(start + 16) + " did not read";
     },
     false},
    {"ILLEGAL REQUEST at the Joliet descriptor",
     {},
     [](std::uint32_t, const isotest::JolietPlaces& p) {
       return std::optional(IllegalRequestAt(p.descriptor, 0x21));
     },
     [](std::uint32_t, const isotest::JolietPlaces& p) {
       return "olume descriptor of session 1 at sector " + std::to_string(p.descriptor) + " did not read";
     },
     false},
    {"a damaged record in the Joliet root",
     [](std::string& image, std::uint32_t, const isotest::JolietPlaces& p) {
       // Its identifier runs past its record; the plain tree is intact.
       image[JolietRecordsAt(image, p.folders.at("")).at("Brief note.txt") + 32] = static_cast<char>(250);
     },
     {},
     [](std::uint32_t, const isotest::JolietPlaces&) {
       return std::string("damaged directory record in the root folder of session 1");
     },
     true},
    {"a file in pieces that do not lie back to back",
     [](std::string& image, std::uint32_t, const isotest::JolietPlaces& p) {
       // "Alpha file.txt" goes on in a second record, far from the first.
       const auto records = JolietRecordsAt(image, p.folders.at(""));
       const std::size_t first = records.at("Alpha file.txt"), second = records.at("Brief note.txt");
       image[first + 25] = static_cast<char>(image[first + 25] | 0x80);
       const auto id_len = static_cast<std::uint8_t>(image[first + 32]);
       ASSERT_EQ(static_cast<std::uint8_t>(image[second + 32]), id_len);
       image.replace(second + 33, id_len, image, first + 33, id_len);
       const std::uint32_t far = isotest::LittleEndian32(image, first + 2) + 100;
       for (int i = 0; i < 4; ++i) image[second + 2 + i] = static_cast<char>(far >> (8 * i));
     },
     {},
     [](std::uint32_t, const isotest::JolietPlaces&) {
       return std::string("file \"Alpha file.txt\" in the root folder of session 1 is in pieces");
     },
     true},
    {"a session of another file system",
     [](std::string& image, std::uint32_t start, const isotest::JolietPlaces&) {
       const char* kinds[] = {"BEA01", "NSR02", "TEA01"};
       for (std::uint32_t i = 0; i < 16; ++i) {
         char* sector = &image[(std::size_t{start} + 16 + i) * 2048];
         std::memset(sector, 0, 2048);
         if (i < 3) {
           std::memcpy(sector + 1, kinds[i], 5);
           sector[6] = 1;
         }
       }
     },
     {},
     [](std::uint32_t, const isotest::JolietPlaces&) { return std::string("is of another file system"); },
     false},
};

class SessionReadWholeFlaws : public SessionReadWhole {
 protected:
  // The disc in drive `letter` made wrong as `flaw` says (the drive's
  // answer armed last, just before the reading); what it names, said.
  std::string MakeFlaw(DialogRig& d, char letter, const Flaw& flaw, const std::string& name) {
    VirtualRecorder& drive = *d.rig.recorders.at(letter);
    const std::uint32_t start = apptest::LastSessionStart(drive);
    std::string image = isotest::ReadAll(d.rig.Disc(letter, Path(name + "-sound.iso")));
    const isotest::JolietPlaces places = isotest::JolietPlacesOf(image, start);
    if (flaw.records) {
      flaw.records(image, start, places);
      isotest::WriteFile(Path(name + "-flawed.iso"), image);
      drive.ImportIso(Path(name + "-flawed.iso"), drive.Medium(), false);
    }
    if (flaw.answer)
      if (const auto fault = flaw.answer(start, places)) drive.AddFault(*fault);
    return flaw.said(start, places);
  }
  std::string DiscBytes(DialogRig& d, char letter, const std::string& name) {
    if (d.rig.recorders.at(letter)->Summary().tracks.empty()) return "(a blank disc)";
    return isotest::ReadAll(d.rig.Disc(letter, Path(name + ".iso")));
  }
};

TEST_F(SessionReadWholeFlaws, TheCopyWritesNothingAndSaysWhatItMet) {
  WriteSource();
  const FileTree source = apptest::HostTree(Path("src"));
  int case_number = 0;
  for (const Flaw& flaw : kFlaws) {
    SCOPED_TRACE(flaw.name);
    const std::string n = std::to_string(++case_number);
    DialogRig d({{'E', VirtualMedium::CdR}, {'F', VirtualMedium::CdR}});
    d.CopyOfFOntoE(QPath("src"));
    const std::string named = MakeFlaw(d, 'F', flaw, "copy" + n);
    d.rig.dialogs.AnswerMessage(mrOk);  // the refusal's box
    Press(d.burn->btnStartBurn);
    if (d.burn->gpbProgress->Visible()) {
      ASSERT_TRUE(d.WaitForFinish()) << d.Log().toStdString();
    }
    const QString said = d.Log() + "\n" + MessagesOf(d);
    // Each of these is met before anything is written; a copy written
    // all the same would at least have to be the disc whole.
    const bool written = !d.rig.recorders.at('E')->Summary().tracks.empty();
    EXPECT_FALSE(written) << said.toStdString();
    if (written) {
      EXPECT_EQ(LastSession(d, 'E', "copy" + n), source) << said.toStdString();
      continue;
    }
    EXPECT_TRUE(said.contains(QString::fromStdString(named)) && said.contains("nothing was written"))
        << named << "\n"
        << said.toStdString();
    EXPECT_FALSE(said.contains("insert", Qt::CaseInsensitive) || said.contains("read whole,"))
        << said.toStdString();
  }
}

TEST_F(SessionReadWholeFlaws, ABurnCarryingTheSessionOnWritesNothingAndSaysWhatItMet) {
  WriteSource();
  Write("new/new file.txt", "new");
  FileTree both = apptest::HostTree(Path("src"));
  both["new file.txt"] = apptest::Digest("new");
  int case_number = 0;
  for (const VirtualMedium medium : {VirtualMedium::CdR, VirtualMedium::DvdPlusRw}) {
    for (const Flaw& flaw : kFlaws) {
      SCOPED_TRACE(MediumKey(medium) + ": " + flaw.name);
      const std::string n = std::to_string(++case_number);
      DialogRig d({{'E', medium}});
      std::string named, before;
      BurnNewCarryingSrcOn(d, "before" + n, [&] {
        named = MakeFlaw(d, 'E', {flaw.name, flaw.records, {}, flaw.said, false}, "burn" + n);
        // The disc as the burn finds it; the drive's answer armed last.
        before = DiscBytes(d, 'E', "flawed" + n);
        MakeFlaw(d, 'E', {flaw.name, {}, flaw.answer, flaw.said, false}, "answer" + n);
      });
      ASSERT_TRUE(d.WaitForFinish()) << d.Log().toStdString();
      // Each of these is met before anything is written; a session written
      // all the same would at least have to carry every file of the disc on.
      const bool written = DiscBytes(d, 'E', "after" + n) != before;
      EXPECT_FALSE(written) << d.Log().toStdString();
      if (written) {
        EXPECT_EQ(LastSession(d, 'E', "after" + n), both) << d.Log().toStdString();
        continue;
      }
      EXPECT_TRUE(d.Log().contains(QString::fromStdString(named)) && d.Log().contains("nothing was written"))
          << named << "\n"
          << d.Log().toStdString();
      EXPECT_FALSE(d.Log().contains("Process done") || d.Log().contains("read whole,"))
          << d.Log().toStdString();
      // A disc of another file system: the way on is said.
      if (!flaw.answer && !flaw.viewer_shows_part) {
        EXPECT_TRUE(d.Log().contains("untick Import Session")) << d.Log().toStdString();
      }
    }
  }
}

// A nightly backup with Import Session on, over a disc the import cannot
// read whole: "not written", its Last Backup left as it was, and due again.
TEST_F(SessionReadWholeFlaws, ABackupTaskIsNotWrittenAndRunsAgain) {
  WriteSource();
  Write("new/new file.txt", "new");
  int case_number = 0;
  for (const Flaw& flaw : kFlaws) {
    SCOPED_TRACE(flaw.name);
    const std::string n = std::to_string(++case_number);
    // Import Session on for the last session, as the options window
    // confirmed it: what a task takes at its start.
    DialogRig d({{'E', VirtualMedium::CdR}}, "[Burning]\r\nImportSession=1\r\nSessionNo=-1\r\n", true);
    TScheduleForm& schedule = *d.schedule;
    d.BurnSession('E', QPath("src"), false);
    const TScheduleTask task = scheduletest::StoreBackupTask(schedule, d.rig, QPath("new"));
    const std::string named = MakeFlaw(d, 'E', flaw, "task" + n);
    const std::size_t sessions = d.rig.recorders.at('E')->Summary().sessions;
    d.rig.dialogs.AnswerMessage(mrOk);  // the task is going to start
    d.rig.dialogs.AnswerMessage(mrOk);
    schedule.Timer1Timer();
    const std::string log_file = TScheduleForm::LogFile().toStdString();
    const auto ended = [&] {
      return std::filesystem::exists(log_file) &&
             (isotest::ReadAll(log_file).find("Backup task not written") != std::string::npos ||
              isotest::ReadAll(log_file).find("Backup task done") != std::string::npos);
    };
    ASSERT_TRUE(QTest::qWaitFor(ended, 120000)) << d.Log().toStdString();
    const std::string log = isotest::ReadAll(log_file);
    EXPECT_EQ(log.find("Backup task done"), std::string::npos) << log;
    EXPECT_NE(log.find("Backup task not written:" + task.TaskFile), std::string::npos) << log;
    EXPECT_NE(log.find(named), std::string::npos) << named << "\n" << log;
    EXPECT_FALSE(TIniFile(TScheduleForm::ListFile().toStdString()).ValueExists("Nightly", "Last Backup"))
        << log;
    EXPECT_TRUE(IsTaskDue(schedule.Tasks()[0], Now())) << "the task does not run again";
    EXPECT_EQ(d.rig.recorders.at('E')->Summary().sessions, sessions);
  }
}

// The viewer shows what of a session reads, and lists in a box what it
// passed over; a session with no tree to show is not shown, in words.
TEST_F(SessionReadWholeFlaws, TheViewerShowsWhatReadAndListsWhatItPassedOver) {
  WriteSource();
  int case_number = 0;
  for (const Flaw& flaw : kFlaws) {
    SCOPED_TRACE(flaw.name);
    const std::string n = std::to_string(++case_number);
    DialogRig d({{'E', VirtualMedium::CdR}});
    d.BurnSession('E', QPath("src"), false);
    // The disc made wrong before the window reads it; the drive's answer
    // armed once it has.
    const std::string named = MakeFlaw(d, 'E', {flaw.name, flaw.records, {}, flaw.said, false}, "viewer" + n);
    TfrmSessions sessions;
    ASSERT_EQ(sessions.Fill(d.rig.form->qcdb()), TDriveWaitResult::Done);
    sessions.Show();
    QStringList seen;
    bool opened = false;
    sessions.ShowViewer = [&](TfrmTree* tree) {
      opened = true;
      std::function<void(TDEntry*, const QString&)> walk = [&](TDEntry* dir, const QString& path) {
        for (TFEntry* e = dir->FirstChild; e; e = e->Next) {
          if (e->Dir)
            walk(e->Dir, path + QString::fromStdString(e->LongName) + "/");
          else
            seen << path + QString::fromStdString(e->LongName);
        }
      };
      walk(d.rig.form->qcdb().RootDir(), "");
      tree->Close();
    };
    MakeFlaw(d, 'E', {flaw.name, {}, flaw.answer, flaw.said, false}, "viewer-answer" + n);
    d.rig.dialogs.AnswerMessage(mrOk);
    sessions.lb->SetItemIndex(0);
    QTest::mouseClick(sessions.SpeedButton1, Qt::LeftButton, {}, sessions.SpeedButton1->rect().center());
    sessions.Close();
    const QString said = MessagesOf(d);
    EXPECT_TRUE(said.contains(QString::fromStdString(named))) << named << "\n" << said.toStdString();
    EXPECT_EQ(opened, flaw.viewer_shows_part) << said.toStdString();
    if (opened) {
      EXPECT_TRUE(said.contains("did not read whole")) << said.toStdString();
      EXPECT_TRUE(seen.contains("sub/Deeper name.txt")) << seen.join(", ").toStdString();
    } else {
      EXPECT_TRUE(said.contains("could not be shown")) << said.toStdString();
    }
  }
}

}  // namespace session_read_whole_test
