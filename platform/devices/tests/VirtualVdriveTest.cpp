// The vdrive tool, run as a user runs it.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <future>
#include <sstream>
#include <thread>

#include "platform/devices/tests/MmcTestUtil.h"
#include "platform/devices/tests/VirtualRecorderTestFixture.h"
#include "platform/gui/testmain/Patience.h"
#include "TestPaths.h"

namespace {

struct Outcome {
  int status = -1;
  std::string output;  // stdout and stderr together
};

class VdriveTest : public VirtualRecorderTestBase {
 protected:
  // `environment` goes before the command, as `env` takes it. A vdrive
  // that hangs is stopped after a while (status 124).
  Outcome Vdrive(const std::string& arguments, const std::string& environment = "") {
    const std::string tool = std::string(BurnerBinaryDir()) + "/bin/vdrive";
    const std::string command = "cd '" + dir_.string() + "' && env " + environment + " timeout " +
                                std::to_string(kChildLimitSeconds) + " '" + tool + "' " + arguments + " 2>&1";
    Outcome outcome;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return outcome;
    char buffer[4096];
    std::size_t got;
    while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) outcome.output.append(buffer, got);
    const int raw = pclose(pipe);
    outcome.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return outcome;
  }

  // The test folder's names, to show that a failure left nothing behind.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir_))
      names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }
  std::string Slurp(const std::string& name) const {
    std::ifstream in(Path(name), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  void MakeIso(const std::string& name, std::size_t blocks) {
    std::ofstream iso(Path(name), std::ios::binary);
    std::string data(blocks * 2048, 'i');
    data.back() = 'z';
    iso << data;
  }

  void SetUp() override {
    VirtualRecorderTestBase::SetUp();
    ASSERT_TRUE(std::filesystem::exists(std::string(BurnerBinaryDir()) + "/bin/vdrive"))
        << "vdrive is not built";
  }
};

TEST_F(VdriveTest, InsertShowImportExportEject) {
  Outcome insert = Vdrive("insert e.img cd-rw");
  ASSERT_EQ(insert.status, 0) << insert.output;
  Outcome show = Vdrive("show e.img");
  ASSERT_EQ(show.status, 0) << show.output;
  EXPECT_NE(show.output.find("CD-RW (profile 000Ah)"), std::string::npos) << show.output;
  EXPECT_NE(show.output.find("Status:     blank"), std::string::npos) << show.output;
  EXPECT_NE(show.output.find("Free:       359849 blocks"), std::string::npos) << show.output;

  // An image of 40 blocks with a recognisable last block.
  {
    std::ofstream iso(Path("in.iso"), std::ios::binary);
    std::string data(40 * 2048, 'x');
    data.back() = 'z';
    iso << data;
  }
  Outcome import = Vdrive("import e.img in.iso dvd+r --appendable");
  ASSERT_EQ(import.status, 0) << import.output;
  show = Vdrive("show e.img.state");  // a state file names the drive as well as its image
  EXPECT_NE(show.output.find("Status:     appendable"), std::string::npos) << show.output;
  EXPECT_NE(show.output.find("    1        1           0          40  complete"), std::string::npos)
      << show.output;
  EXPECT_NE(show.output.find("Next write: 2088"), std::string::npos) << show.output;

  // What vdrive put on the disc is what a drive reads back.
  {
    VirtualRecorderConfig config;
    config.image_path = Path("e.img");
    auto drive = VirtualRecorder::Open(config);
    mmc::Reply last = mmc::Read10(*drive, 39, 1);
    ASSERT_TRUE(last.ok());
    EXPECT_EQ(last.data[2047], 'z');
  }
  Outcome exported = Vdrive("export e.img out.iso");
  ASSERT_EQ(exported.status, 0) << exported.output;
  EXPECT_EQ(std::filesystem::file_size(Path("out.iso")), 40u * 2048);

  Outcome eject = Vdrive("eject e.img");
  ASSERT_EQ(eject.status, 0) << eject.output;
  EXPECT_NE(Vdrive("show e.img").output.find("Medium:     none"), std::string::npos);
  Outcome empty_export = Vdrive("export e.img out2.iso");
  EXPECT_EQ(empty_export.status, 1);
  EXPECT_NE(empty_export.output.find("no disc"), std::string::npos) << empty_export.output;
}

TEST_F(VdriveTest, ListsDriveMapsAndStateFiles) {
  ASSERT_EQ(Vdrive("insert f.img dvd-r").status, 0);
  {
    std::ofstream map(Path("DriveMap.ini"));
    map << "[F]\nImage=f.img\nMedium=dvd-r\n[G:]\nImage=g.img\nMedium=dvd+rw\n";
  }
  Outcome list = Vdrive("list DriveMap.ini f.img.state");
  ASSERT_EQ(list.status, 0) << list.output;
  EXPECT_NE(list.output.find("F:  DVD-R, blank"), std::string::npos) << list.output;
  EXPECT_NE(list.output.find("G:  not created yet (dvd+rw)"), std::string::npos) << list.output;
  EXPECT_NE(list.output.find("f.img.state  DVD-R, blank"), std::string::npos) << list.output;
}

// Without a drive-map file the program uses its stand-in recorder (on a
// machine without a writer); vdrive shows and handles that same drive.
TEST_F(VdriveTest, ShowsAndFillsTheStandInRecorderWithoutADriveMap) {
  for (int i = 0; i < 16; ++i) {
    if (std::filesystem::exists("/dev/sr" + std::to_string(i))) GTEST_SKIP() << "this machine has an optical drive";
  }
  const std::string env = "-u BURNER_DRIVE_MAP -u XDG_DATA_HOME HOME='" + dir_.string() + "'";
  const std::string image = dir_.string() + "/.local/share/burner/VirtualRecorder.img";
  const Outcome before = Vdrive("list", env);
  ASSERT_EQ(before.status, 0) << before.output;
  EXPECT_NE(before.output.find("D:  not created yet (DVD+RW)  " + image + "  (stand-in recorder"), std::string::npos)
      << before.output;
  const Outcome insert = Vdrive("insert D: cd-r", env);
  ASSERT_EQ(insert.status, 0) << insert.output;
  const Outcome after = Vdrive("list", env);
  EXPECT_NE(after.output.find("D:  CD-R, blank  " + image), std::string::npos) << after.output;
}

TEST_F(VdriveTest, BadInputGivesAClearErrorAndAnExitCode) {
  Outcome unknown = Vdrive("insert h.img floppy");
  EXPECT_EQ(unknown.status, 2);
  EXPECT_NE(unknown.output.find("unknown medium \"floppy\""), std::string::npos) << unknown.output;
  EXPECT_EQ(Vdrive("frobnicate").status, 2);
  EXPECT_EQ(Vdrive("show").status, 2);
  {
    std::ofstream state(Path("bad.img.state"));
    state << "version = 1\nmedium = cd-r\ncapacity = 12\n";
  }
  Outcome bad = Vdrive("show bad.img");
  EXPECT_EQ(bad.status, 1);
  EXPECT_NE(bad.output.find("does not match"), std::string::npos) << bad.output;
  Outcome pressed = Vdrive("insert p.img dvd-rom");
  EXPECT_EQ(pressed.status, 1);
  EXPECT_NE(pressed.output.find("import an image"), std::string::npos) << pressed.output;
  Outcome missing = Vdrive("import p.img nothing.iso dvd-rom");
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.output.find("Cannot open \"nothing.iso\""), std::string::npos) << missing.output;
  {
    std::ofstream iso(Path("small.iso"), std::ios::binary);
    iso << std::string(2048 * 3, 'r');
  }
  Outcome pressed_import = Vdrive("import p.img small.iso dvd-rom");
  EXPECT_EQ(pressed_import.status, 0) << pressed_import.output;
  EXPECT_NE(Vdrive("show p.img").output.find("DVD-ROM (profile 0010h)"), std::string::npos);
}

// Each mistake gets its own words and exit code 1, and leaves no file
// behind: a mistyped drive does not become a new one, and an import that
// cannot be done does not leave a blank disc.
TEST_F(VdriveTest, MistakesAreNamedAndLeaveNothingBehind) {
  std::filesystem::create_directory(Path("adir"));
  std::ofstream(Path("empty.iso")).close();
  std::ofstream(Path("big.iso")).close();
  std::filesystem::resize_file(Path("big.iso"), 800ull * 1024 * 1024);  // sparse
  ASSERT_EQ(::mkfifo(Path("pipe.iso").c_str(), 0600), 0);
  std::filesystem::create_symlink("loop.img.state", Path("loop.img.state"));
  const std::string no_drive = "There is no virtual drive \"typo.img\": \"typo.img.state\" does not exist";
  struct Case {
    std::string arguments;
    std::string says;
  } cases[] = {
      {"import new.img adir cd-r", "Cannot open \"adir\": Is a directory"},
      {"import new.img missing.iso cd-r", "Cannot open \"missing.iso\": No such file or directory"},
      {"import new.img empty.iso cd-r", "\"empty.iso\" is empty"},
      {"import new.img big.iso cd-r", "\"big.iso\" needs 409600 blocks; a CD-R holds 359849"},
      {"import new.img pipe.iso cd-r", "Cannot open \"pipe.iso\": Is a FIFO, not a regular file"},
      {"insert new.img dvd-rom", "import an image"},
      {"show typo.img", no_drive},
      {"eject typo.img", no_drive},
      {"close typo.img", no_drive},
      {"export typo.img out.iso", no_drive},
      {"show loop.img", "Too many levels of symbolic links"},
      {"eject loop.img", "Too many levels of symbolic links"},
      {"show loop.img.state", "\"loop.img.state\" cannot be used: Too many levels of symbolic links"},
      {"export loop.img.state out.iso",
       "\"loop.img.state\" cannot be used: Too many levels of symbolic links"},
  };
  const std::vector<std::string> before = Names();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    const Outcome outcome = Vdrive(c.arguments);
    EXPECT_EQ(outcome.status, 1) << outcome.output;
    EXPECT_NE(outcome.output.find("vdrive: "), std::string::npos) << outcome.output;
    EXPECT_NE(outcome.output.find(c.says), std::string::npos) << outcome.output;
    EXPECT_EQ(Names(), before);
  }
}

// A letter of the program's drive map names a drive that is made at its
// first use. Only insert and import make it; every other command refuses
// it, as it refuses a path that names no drive, and makes nothing, not
// even the drive's folder.
TEST_F(VdriveTest, OnlyInsertAndImportMakeADriveNamedByItsLetter) {
  {
    std::ofstream map(Path("DriveMap.ini"));
    map << "[P]\nImage=discs/p.img\nMedium=cd-rw\n[Q]\nImage=discs/q.img\n";
  }
  const std::string env = "BURNER_DRIVE_MAP='" + Path("DriveMap.ini") + "'";
  const auto never_made = [&](char letter) {
    return std::string("vdrive: The virtual drive ") + letter + ": was never made: \"" + Path("discs/") +
           char(std::tolower(letter)) + ".img.state\" does not exist (vdrive insert or import makes a drive)";
  };
  struct Case {
    std::string arguments;
    char letter;
  } cases[] = {
      {"eject P:", 'P'}, {"close Q:", 'Q'}, {"eject q", 'Q'}, {"close p:", 'P'}, {"export P: out.iso", 'P'},
  };
  const std::vector<std::string> before = Names();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    const Outcome outcome = Vdrive(c.arguments, env);
    EXPECT_EQ(outcome.status, 1) << outcome.output;
    EXPECT_NE(outcome.output.find(never_made(c.letter)), std::string::npos) << outcome.output;
    EXPECT_EQ(Names(), before);
  }
  // Looking says so and makes nothing either.
  const Outcome show = Vdrive("show P:", env);
  EXPECT_EQ(show.status, 0) << show.output;
  EXPECT_NE(show.output.find("Medium:     not created yet (a blank CD-RW goes in at its first use)"),
            std::string::npos)
      << show.output;
  EXPECT_EQ(Names(), before);
  // An insert that fails leaves nothing behind, the folder it made neither.
  const Outcome pressed = Vdrive("insert P: dvd-rom", env);
  EXPECT_EQ(pressed.status, 1) << pressed.output;
  EXPECT_NE(pressed.output.find("import an image"), std::string::npos) << pressed.output;
  EXPECT_EQ(Names(), before);

  // Once made, the drive takes every command.
  const Outcome insert = Vdrive("insert P: cd-r", env);
  ASSERT_EQ(insert.status, 0) << insert.output;
  for (const char* arguments : {"eject P:", "close P:"}) {
    const Outcome outcome = Vdrive(arguments, env);
    EXPECT_EQ(outcome.status, 0) << arguments << ": " << outcome.output;
  }
  EXPECT_NE(Vdrive("show P:", env).output.find("Medium:     none"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(Path("discs/q.img.state")));
}

TEST_F(VdriveTest, AFailedImportKeepsTheDiscThatWasIn) {
  MakeIso("in.iso", 40);
  ASSERT_EQ(Vdrive("import e.img in.iso dvd+r").status, 0);
  std::ofstream(Path("empty.iso")).close();
  const Outcome failed = Vdrive("import e.img empty.iso cd-r");
  EXPECT_EQ(failed.status, 1) << failed.output;
  const Outcome show = Vdrive("show e.img");
  EXPECT_NE(show.output.find("Medium:     DVD+R (profile 001Bh)"), std::string::npos) << show.output;
  EXPECT_NE(show.output.find("    1        1           0          40  complete"), std::string::npos)
      << show.output;
}

// Inputs that are FIFOs are refused at once; before, open() waited for a
// writer that never came (the test's time-out would end the wait with 124).
TEST_F(VdriveTest, FifosGivenAsInputsAreRefusedWithoutWaiting) {
  ASSERT_EQ(Vdrive("insert f.img cd-r").status, 0);
  std::filesystem::remove(Path("f.img"));
  ASSERT_EQ(::mkfifo(Path("f.img").c_str(), 0600), 0);
  ASSERT_EQ(Vdrive("insert g.img cd-r").status, 0);
  std::filesystem::remove(Path("g.img.state"));
  ASSERT_EQ(::mkfifo(Path("g.img.state").c_str(), 0600), 0);
  struct Case {
    std::string arguments;
    std::string says;
  } cases[] = {
      {"show f.img", "The disc image \"f.img\" cannot be used: Is a FIFO, not a regular file"},
      {"export f.img out.iso", "The disc image \"f.img\" cannot be used: Is a FIFO, not a regular file"},
      {"show f.img.state", "The disc image \"f.img\" cannot be used: Is a FIFO, not a regular file"},
      {"show g.img", "The state file \"g.img.state\" cannot be used: Is a FIFO, not a regular file"},
      {"export g.img out.iso",
       "The state file \"g.img.state\" cannot be used: Is a FIFO, not a regular file"},
      {"show g.img.state", "\"g.img.state\" cannot be used: Is a FIFO, not a regular file"},
  };
  const std::vector<std::string> before = Names();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    const Outcome outcome = Vdrive(c.arguments);
    EXPECT_EQ(outcome.status, 1) << outcome.output;
    EXPECT_NE(outcome.output.find(c.says), std::string::npos) << outcome.output;
    EXPECT_EQ(Names(), before);
  }
}

// An export goes where its path leads: through a link to the file it
// names, and through a FIFO to whoever reads it, which stays a FIFO.
TEST_F(VdriveTest, ExportFollowsLinksAndWritesThroughFifos) {
  MakeIso("in.iso", 3);
  ASSERT_EQ(Vdrive("import e.img in.iso cd-r").status, 0);
  std::ofstream(Path("target.iso")) << "old";
  std::filesystem::create_symlink("target.iso", Path("link.iso"));
  const Outcome linked = Vdrive("export e.img link.iso");
  ASSERT_EQ(linked.status, 0) << linked.output;
  EXPECT_TRUE(std::filesystem::is_symlink(Path("link.iso")));
  EXPECT_EQ(Slurp("target.iso"), Slurp("in.iso"));

  ASSERT_EQ(::mkfifo(Path("pipe").c_str(), 0600), 0);
  const Outcome unread = Vdrive("export e.img pipe");
  EXPECT_EQ(unread.status, 1);
  EXPECT_NE(unread.output.find("Cannot create \"pipe\": No process is reading the FIFO"), std::string::npos)
      << unread.output;
  auto reader = std::async(std::launch::async, [&] { return Slurp("pipe"); });
  Outcome through;
  for (int attempt = 0; attempt < 100; ++attempt) {  // until the reader has the FIFO open
    through = Vdrive("export e.img pipe");
    if (through.status == 0) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_EQ(through.status, 0) << through.output;
  EXPECT_EQ(reader.get(), Slurp("in.iso"));
  EXPECT_TRUE(std::filesystem::is_fifo(Path("pipe")));
}

// A tray left open (the program ejects after a burn) is closed from the
// command line, with the disc still in it.
TEST_F(VdriveTest, CloseShutsAnOpenTray) {
  const Outcome help = Vdrive("--help");
  EXPECT_NE(help.output.find("  close DRIVE "), std::string::npos) << help.output;
  ASSERT_EQ(Vdrive("insert e.img cd-r").status, 0);
  Reopen("e.img").OpenTray();
  recorder_.reset();
  EXPECT_NE(Vdrive("show e.img").output.find("Tray:       open"), std::string::npos);
  const Outcome closed = Vdrive("close e.img");
  ASSERT_EQ(closed.status, 0) << closed.output;
  EXPECT_NE(closed.output.find("Closed the tray of e.img"), std::string::npos) << closed.output;
  const Outcome show = Vdrive("show e.img");
  EXPECT_NE(show.output.find("Tray:       closed"), std::string::npos) << show.output;
  EXPECT_NE(show.output.find("Status:     blank"), std::string::npos) << show.output;
  // The drive takes commands again: the disc is there.
  EXPECT_TRUE(mmc::TestUnitReady(Reopen("e.img")).ok());
}

}  // namespace
