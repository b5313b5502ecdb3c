#include "platform/devices/DriveMap.h"

#include <gtest/gtest.h>

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

#include "platform/core/Exceptions.h"
#include "platform/devices/tests/DeviceFixtures.h"

namespace {

struct Made {
  std::vector<DriveMapEntry> entries;
};

VirtualRecorderFactory FakeFactory(Made& made) {
  return [&made](const DriveMapEntry& entry) -> std::unique_ptr<ScsiTarget> {
    made.entries.push_back(entry);
    return std::make_unique<FakeTarget>();
  };
}

std::string Letters(const DriveMap& map) {
  std::string out;
  for (const auto& entry : map.Entries()) {
    out += entry.letter;
    out += entry.kind == DriveKind::Real ? "=" + std::filesystem::path(entry.device).filename().string()
                                         : "=" + std::filesystem::path(entry.image).filename().string();
    out += ' ';
  }
  return out;
}

struct MapFixture {
  MachineTree machine;
  TempDir files;
  FakeSgKernel kernel;
  Made made;

  DriveMapOptions Options() {
    DriveMapOptions options;
    options.root = machine.dir.path();
    options.map_file = files / "DriveMap.ini";
    options.data_dir = files / "data";
    return options;
  }
  std::unique_ptr<DriveMap> Build() {
    return std::make_unique<DriveMap>(Options(), kernel, FakeFactory(made));
  }
};

}  // namespace

TEST(DriveMap, RealDrivesTakeLettersInKernelOrder) {
  MapFixture f;
  f.machine.AddDrive(10, "5:0:0:0", true);
  f.machine.AddDrive(2, "3:0:1:0", false);
  f.machine.AddDrive(0, "3:0:0:0", false);
  auto map = f.Build();
  EXPECT_EQ(Letters(*map), "D=sr0 E=sr2 F=sr10 ");
  EXPECT_TRUE(map->Problems().empty());
  EXPECT_EQ(map->Find('f')->device, f.machine.dir / "dev/sr10");
  EXPECT_TRUE(map->Find('F')->writer);
  EXPECT_FALSE(map->Find('D')->writer);
  EXPECT_EQ(map->Find('C'), nullptr);

  // A writer is present: no virtual recorder is added.
  for (const auto& entry : map->Entries()) EXPECT_EQ(entry.kind, DriveKind::Real);
}

TEST(DriveMap, VirtualRecordersKeepTheirLettersAndRealDrivesFillTheRest) {
  MapFixture f;
  f.machine.AddDrive(0, "0:0:0:0", false);
  f.machine.AddDrive(1, "0:0:1:0", false);
  f.files.Write("DriveMap.ini",
                "; two recorders\n"
                "[E]\nImage=discs/e.img\nMedium=CD-RW\n\n"
                "[g:]\nImage=/abs/g.img\nState=/abs/g-state.txt\n");
  auto map = f.Build();
  EXPECT_EQ(Letters(*map), "D=sr0 E=e.img F=sr1 G=g.img ");
  EXPECT_TRUE(map->Problems().empty());
  const DriveMapEntry* e = map->Find('E');
  EXPECT_EQ(e->image, f.files / "discs/e.img");
  EXPECT_EQ(e->state, f.files / "discs/e.img.state");
  EXPECT_EQ(e->medium, "CD-RW");
  EXPECT_FALSE(e->fallback);
  EXPECT_EQ(map->Find('G')->state, "/abs/g-state.txt");
  EXPECT_EQ(map->Find('G')->medium, "DVD+RW") << "a recorder without Medium starts with a blank DVD+RW";
}

// The drive scan reaches eight virtual recorders: a ninth is named as left
// out, not silently missing.
TEST(DriveMap, ANinthVirtualRecorderIsNamedAsLeftOut) {
  MapFixture f;
  std::string text;
  for (char letter = 'E'; letter <= 'M'; ++letter) text += std::string("[") + letter + "]\nImage=" + letter + ".img\n\n";
  f.files.Write("DriveMap.ini", text);
  auto map = f.Build();
  ASSERT_EQ(map->Problems().size(), 1u);
  EXPECT_EQ(map->Problems()[0].rfind("M: (", 0), 0u) << map->Problems()[0];
  EXPECT_NE(map->Problems()[0].find("left out of the drive lists"), std::string::npos) << map->Problems()[0];
  EXPECT_EQ(map->AddressOf('L')->target, 7);
}

// A virtual recorder whose files cannot be used is named once, with the
// reason in the words vdrive uses, and left out of the drive lists; the
// others count as ever. A folder that is missing is no reason: it is made
// at the recorder's first use.
TEST(DriveMap, RecordersWhoseFilesCannotBeUsedAreNamedAndLeftOut) {
  struct Case {
    std::string section;  // the lines of [E]
    std::string problem;  // the one problem, reason first; empty: none, and E is listed
  };
  TempDir dir;
  dir.Write("notes.txt", "not a folder");
  ASSERT_EQ(::mkfifo((dir / "fifo.img").c_str(), 0600), 0);
  std::filesystem::create_directory(dir / "folder.img");
  const std::string left_out = "; the drive is left out of the drive lists";
  const Case cases[] = {
      {"Image=" + (dir / "fifo.img"),
       "The disc image \"" + (dir / "fifo.img") + "\" cannot be used: Is a FIFO, not a regular file"},
      {"Image=" + (dir / "notes.txt/discs/e.img"), "The disc image \"" + (dir / "notes.txt/discs/e.img") +
                                                       "\" cannot be used: \"" + (dir / "notes.txt") +
                                                       "\" is not a folder"},
      {"Image=/proc/burner/e.img",
       "The disc image \"/proc/burner/e.img\" cannot be used: Lies in the kernel's /proc file system, which "
       "keeps no files"},
      {"Image=/proc/self/status",
       "The disc image \"/proc/self/status\" cannot be used: Lies in the kernel's /proc file system, which "
       "keeps no files"},
      {"Image=" + (dir / "folder.img"),
       "The disc image \"" + (dir / "folder.img") + "\" cannot be used: Is a directory"},
      {"Image=" + (dir / "e.img") + "\nState=" + (dir / "fifo.img"),
       "The state file \"" + (dir / "fifo.img") + "\" cannot be used: Is a FIFO, not a regular file"},
      {"Image=" + (dir / "new/discs/e.img"), ""},
      {"Image=" + (dir / "e.img"), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.section);
    MapFixture f;
    f.files.Write("DriveMap.ini", "[E]\n" + c.section + "\n[F]\nImage=f.img\n");
    auto map = f.Build();
    const std::vector<std::string> expected = c.problem.empty()
                                                  ? std::vector<std::string>{}
                                                  : std::vector<std::string>{"E: " + c.problem + left_out};
    EXPECT_EQ(map->Problems(), expected);
    EXPECT_EQ(map->FindListed('E') != nullptr, c.problem.empty());
    EXPECT_NE(map->FindListed('F'), nullptr) << "a good drive beside it is listed";
    // The reason stays with the drive, for the tools that name it by letter.
    EXPECT_EQ(map->Find('E')->unusable, c.problem);
  }

  // The missing folders of a drive are made when it is first used.
  MapFixture f;
  f.files.Write("DriveMap.ini",
                "[E]\nImage=" + (dir / "new/discs/e.img") + "\nState=" + (dir / "new/states/e.state") + "\n");
  auto map = f.Build();
  std::string message;
  ASSERT_NE(map->Recorder('E', &message), nullptr) << message;
  EXPECT_TRUE(std::filesystem::is_directory(dir / "new/discs"));
  EXPECT_TRUE(std::filesystem::is_directory(dir / "new/states"));

  // The stand-in recorder too: its folder may be missing, not a file.
  MapFixture stand_in;
  DriveMapOptions options = stand_in.Options();
  options.data_dir = dir / "notes.txt/burner";
  const DriveMap fallback(options, stand_in.kernel, FakeFactory(stand_in.made));
  ASSERT_EQ(fallback.Problems().size(), 1u);
  EXPECT_EQ(fallback.Problems()[0], "D: The disc image \"" + (dir / "notes.txt/burner/VirtualRecorder.img") +
                                        "\" cannot be used: \"" + (dir / "notes.txt") + "\" is not a folder" +
                                        left_out);
}

TEST(DriveMap, WithoutAWriterOneVirtualRecorderStandsIn) {
  MapFixture f;
  f.machine.AddDrive(0, "0:0:0:0", false);
  auto map = f.Build();
  EXPECT_EQ(Letters(*map), "D=sr0 E=VirtualRecorder.img ");
  const DriveMapEntry* e = map->Find('E');
  EXPECT_TRUE(e->fallback);
  EXPECT_EQ(e->medium, "DVD+RW");
  EXPECT_EQ(e->image, f.files / "data/VirtualRecorder.img");
  EXPECT_EQ(e->state, f.files / "data/VirtualRecorder.img.state");

  // The recorder is made at the first command, once, with its folder;
  // every opener shares it.
  int error = 0;
  std::string message;
  auto first = map->Open('E', true, &error, &message);
  auto second = map->Open('e', false, &error, &message);
  ASSERT_TRUE(first && second) << message;
  EXPECT_TRUE(f.made.entries.empty()) << "opening alone loads nothing";
  ScsiCommand tur;
  tur.cdb_length = 6;
  first->Execute(tur);
  EXPECT_EQ(second->Execute(tur).sense_key(), 5);
  EXPECT_EQ(f.made.entries.size(), 1u);
  EXPECT_TRUE(std::filesystem::is_directory(f.files / "data"));
  auto* recorder = dynamic_cast<FakeTarget*>(map->Recorder('E', nullptr).get());
  ASSERT_NE(recorder, nullptr);
  EXPECT_EQ(recorder->seen.size(), 2u);

  // No drives at all: the recorder is D:.
  MapFixture empty;
  auto lone = empty.Build();
  EXPECT_EQ(Letters(*lone), "D=VirtualRecorder.img ");

  // The file names a recorder: no stand-in.
  MapFixture named;
  named.files.Write("DriveMap.ini", "[K]\nImage=k.img\n");
  EXPECT_EQ(Letters(*named.Build()), "K=k.img ");
}

TEST(DriveMap, ScansDevWhenThereIsNoSysfs) {
  MapFixture f;
  f.machine.dir.Write("dev/sr1", "");
  f.machine.dir.Write("dev/sr0", "");
  f.machine.dir.Write("dev/sda", "");
  f.machine.dir.Write("dev/srx", "");
  auto map = f.Build();
  EXPECT_EQ(Letters(*map), "D=sr0 E=sr1 F=VirtualRecorder.img ");
  EXPECT_FALSE(map->Find('D')->kernel_address);
}

TEST(DriveMap, BadSectionsAreReportedAndLeftOut) {
  struct Case {
    std::string text;
    const char* problem;  // empty: none expected
    const char* letters;
  };
  const Case cases[] = {
      {"[E]\nImage=e.img\n", "", "E=e.img "},
      {"[E]\n", "line 1: drive E: has no Image", "D=VirtualRecorder.img "},
      {"[C]\nImage=c.img\n[E]\nImage=e.img\n", "line 1: [C] is not a drive letter", "E=e.img "},
      {"[EE]\nImage=x\n", "[EE] is not a drive letter", "D=VirtualRecorder.img "},
      {"[E]\nImage=a.img\n[E]\nImage=b.img\n", "line 3: drive E: is named twice", "E=a.img "},
      {"Image=a.img\n[E]\nImage=e.img\n", "line 1: a value before the first", "E=e.img "},
      {"[E]\nImage=e.img\nSpeed=4\n", "line 3: unknown key \"Speed\"", "E=e.img "},
      {"[E]\nImage e.img\n", "line 2: expected Key=Value", "D=VirtualRecorder.img "},
      {"[E\nImage=e.img\n", "line 1: section header without", "D=VirtualRecorder.img "},
      {"[E]\nImage=e.img\nState=e.img\n", "one file as image and state", "D=VirtualRecorder.img "},
      {"[E]\nImage=e.img\nMedium=\n", "unknown medium \"\"", "D=VirtualRecorder.img "},
      {"[E]\nImage=e.img\nMedium=DVD+RW+\n", "line 3: unknown medium \"DVD+RW+\"", "D=VirtualRecorder.img "},
      {"[E]\nImage=e.img\nMedium=dvd+r dl\n", "", "E=e.img "},
      {std::string(3, '\0') + "\xff\xfe[\n", "expected Key=Value", "D=VirtualRecorder.img "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    MapFixture f;
    f.files.Write("DriveMap.ini", c.text);
    auto map = f.Build();
    EXPECT_EQ(Letters(*map), c.letters);
    if (*c.problem) {
      const auto& problems = map->Problems();
      const auto named = std::find_if(problems.begin(), problems.end(), [&](const std::string& problem) {
        return problem.find(c.problem) != std::string::npos;
      });
      ASSERT_NE(named, problems.end()) << (problems.empty() ? "no problem" : problems[0]);
      EXPECT_NE(named->find("DriveMap.ini"), std::string::npos);
    } else {
      EXPECT_TRUE(map->Problems().empty());
    }
  }
}

// A section's missing Image shows only at its end, yet it is named in its
// place among the other lines' problems.
TEST(DriveMap, ProblemsComeInTheOrderOfTheirLines) {
  const std::string text =
      "[D]\nImage=d.img\nSpeed=4\n"          // 1-3
      "[E]\nMedium=bogus\nImage=e.img\n"     // 4-6
      "[F]\n; no image\n"                    // 7-8
      "[G]\nImage=g.img\nno equals sign\n";  // 9-11
  const DriveMapFile file = ParseDriveMapFile(text, "/maps", "map.ini");
  const std::vector<std::string> expected = {
      "map.ini, line 3: unknown key \"Speed\"",
      "map.ini, line 5: unknown medium \"bogus\"; it is left out",
      "map.ini, line 7: drive F: has no Image; it is left out",
      "map.ini, line 11: expected Key=Value or [Letter]",
  };
  EXPECT_EQ(file.problems, expected);
  ASSERT_EQ(file.recorders.size(), 2u);
  EXPECT_EQ(file.recorders[0].letter, 'D');
  EXPECT_EQ(file.recorders[1].letter, 'G');
}

TEST(DriveMap, AddressesRenumberHostsAndPlaceVirtualRecorders) {
  MapFixture f;
  f.machine.AddDrive(0, "12:0:0:0", false);
  f.machine.AddDrive(1, "3:0:2:0", false);
  f.files.Write("DriveMap.ini", "[H]\nImage=h.img\n[G]\nImage=g.img\n");
  auto map = f.Build();
  ASSERT_EQ(Letters(*map), "D=sr0 E=sr1 G=g.img H=h.img ");
  auto expect = [&](char letter, int host, int target) {
    SCOPED_TRACE(letter);
    const auto address = map->AddressOf(letter);
    ASSERT_TRUE(address);
    EXPECT_EQ(address->host, host);
    EXPECT_EQ(address->target, target);
    EXPECT_EQ(address->lun, 0);
  };
  expect('D', 1, 0);  // host 12 -> 1: after host 3
  expect('E', 0, 2);
  expect('G', 2, 0);  // virtual recorders: one adapter after the real ones
  expect('H', 2, 1);
  EXPECT_FALSE(map->AddressOf('Z'));

  // An opened drive is asked for its address (GET_IDLUN); a host the map had
  // not seen is numbered after the virtual adapter.
  f.kernel.idlun = std::make_pair(std::uint32_t{(40u << 24) | 5u}, std::uint32_t{0});
  int error = 0;
  auto opened = map->Open('D', true, &error, nullptr);
  ASSERT_TRUE(opened);
  const auto address = map->AddressOf('D', opened.get());
  ASSERT_TRUE(address);
  EXPECT_EQ(address->host, 3);
  EXPECT_EQ(address->target, 5);
}

TEST(DriveMap, HostsBeyondTenGetNoAddress) {
  MapFixture f;
  for (int i = 0; i < 11; ++i) f.machine.AddDrive(i, std::to_string(20 + i) + ":0:0:0", i == 0);
  auto map = f.Build();
  ASSERT_EQ(map->Entries().size(), 11u);
  ASSERT_TRUE(map->AddressOf('M'));
  EXPECT_EQ(map->AddressOf('M')->host, 9);
  EXPECT_FALSE(map->AddressOf('N')) << "a two-digit adapter number would misread as another drive";
}

// Every file and folder under `root`, as paths relative to it, sorted.
std::vector<std::string> Tree(const std::string& root) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
    names.push_back(std::filesystem::relative(entry.path(), root).string());
  std::sort(names.begin(), names.end());
  return names;
}

// A recorder that does not open when the program first uses it is left out
// of its drive lists, and the attempt leaves no file and no folder behind:
// no lock file, no image, no state, not the folders made for them.
TEST(DriveMap, ARecorderThatDoesNotOpenLeavesNoFileBehind) {
  struct Case {
    const char* kind;
    std::string section;                                     // after "[E]\nImage=discs/e.img\n"
    std::vector<std::pair<std::string, std::string>> files;  // laid out first
    std::string says;
  };
  const Case cases[] = {
      {"a state file from a newer version",
       "",
       {{"discs/e.img.state", "version = 2\n"}},
       "version 2 is not supported"},
      {"a damaged state file",
       "",
       {{"discs/e.img.state", "version = 1\nmedium = cd-r\ncapacity = 12\n"}},
       "does not match"},
      {"a state file in another folder, its image's folder missing",
       "State=states/e.state\n",
       {{"states/e.state", "version = 2\n"}},
       "version 2 is not supported"},
      {"a change of disc that cannot be finished",
       "",
       {{"discs/e.img.state.journal", "burner commit journal 2\nremove 9:/etc/motd\nend\n"}},
       "cannot be finished"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    TempDir dir;
    dir.Write("DriveMap.ini", "[E]\nImage=discs/e.img\n" + c.section);
    for (const auto& [name, text] : c.files) dir.Write(name, text);
    MachineTree machine;  // no real drive
    DriveMapOptions options;
    options.root = machine.dir.path();
    options.map_file = dir / "DriveMap.ini";
    FakeSgKernel kernel;
    DriveMap map(options, kernel, DefaultVirtualRecorderFactory());
    ASSERT_NE(map.FindListed('E'), nullptr) << "its files are of a kind a drive can use";
    const std::vector<std::string> before = Tree(dir.path());
    for (int attempt = 0; attempt < 2; ++attempt) {  // the program's scans ask again
      std::string message;
      EXPECT_EQ(map.Recorder('E', &message), nullptr);
      EXPECT_NE(message.find(c.says), std::string::npos) << message;
      EXPECT_EQ(Tree(dir.path()), before);
    }
  }
}

TEST(DriveMap, OpenErrorsAreReported) {
  MapFixture f;
  f.machine.AddDrive(0, "0:0:0:0", false);
  f.kernel.open_errors[O_RDWR] = EACCES;
  auto map = std::make_unique<DriveMap>(f.Options(), f.kernel,
                                        [](const DriveMapEntry&) -> std::unique_ptr<ScsiTarget> {
                                          throw EConvertError("state file is corrupt at line 3");
                                        });
  int error = 0;
  std::string message;
  EXPECT_FALSE(map->Open('D', true, &error, &message));
  EXPECT_EQ(error, EACCES);
  EXPECT_EQ(message, f.machine.dir / "dev/sr0" + " cannot be opened: Permission denied");
  EXPECT_TRUE(map->Open('D', false, &error, &message)) << "read-only still opens";

  auto recorder = map->Open('E', true, &error, &message);
  ASSERT_TRUE(recorder);
  ScsiCommand tur;
  tur.cdb_length = 6;
  const ScsiResult result = recorder->Execute(tur);
  EXPECT_FALSE(result.delivered);
  EXPECT_NE(result.host_error.find("E: state file is corrupt at line 3"), std::string::npos)
      << result.host_error;
  EXPECT_FALSE(map->Open('Q', true, &error, &message));
  EXPECT_EQ(error, ENOENT);
}

namespace {

// A named group other than root's that this process is not in, or none.
std::optional<gid_t> GroupNotOurs() {
  std::vector<gid_t> ours(static_cast<std::size_t>(std::max(::getgroups(0, nullptr), 0)));
  ours.resize(static_cast<std::size_t>(std::max(::getgroups(static_cast<int>(ours.size()), ours.data()), 0)));
  ours.push_back(::getegid());
  const auto usable = [&](const group* g) {
    return g && g->gr_gid != 0 && std::find(ours.begin(), ours.end(), g->gr_gid) == ours.end();
  };
  if (const group* cdrom = ::getgrnam("cdrom"); usable(cdrom)) return cdrom->gr_gid;
  std::optional<gid_t> found;
  ::setgrent();
  while (const group* g = ::getgrent()) {
    if (usable(g)) {
      found = g->gr_gid;
      break;
    }
  }
  ::endgrent();
  return found;
}

}  // namespace

// A device the user may not open says so with the device's path; where the
// device's group may use it and the user is not in that group, the refusal
// says which group to join. Giving the fixture's device a group the test
// is not in takes root.
TEST(DriveMap, ARefusedDeviceNamesTheGroupToJoin) {
  const std::optional<gid_t> other = GroupNotOurs();
  if (!other) GTEST_SKIP() << "this machine has no named group the test is not in";
  const group* named = ::getgrgid(*other);
  ASSERT_NE(named, nullptr);
  const std::string name = named->gr_name;
  const std::string hint = " (join the group \"" + name + "\" that owns it: sudo usermod -aG " + name +
                           " $USER, then log out and in again)";
  const struct {
    const char* what;
    gid_t group;
    mode_t mode;
    int error;
    std::string reason;
  } cases[] = {
      {"a group the user is in", ::getegid(), 0660, EACCES, "Permission denied"},
      {"a group the user is not in", *other, 0660, EACCES, "Permission denied" + hint},
      {"read-only for that group", *other, 0640, EACCES, "Permission denied" + hint},
      {"a refusal but no group access", *other, 0600, EACCES, "Permission denied"},
      {"no permission refusal", *other, 0660, EBUSY, "Device or resource busy"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    MapFixture f;
    f.machine.AddDrive(0, "0:0:0:0", true);
    const std::string device = f.machine.dir / "dev/sr0";
    if (::chown(device.c_str(), static_cast<uid_t>(-1), c.group) != 0)
      GTEST_SKIP() << "the fixture's device cannot be given another group: " << std::strerror(errno);
    ASSERT_EQ(::chmod(device.c_str(), c.mode), 0) << std::strerror(errno);
    f.kernel.open_errors[O_RDWR] = c.error;
    auto map = f.Build();
    int error = 0;
    std::string message;
    EXPECT_FALSE(map->Open('D', true, &error, &message));
    EXPECT_EQ(message, device + " cannot be opened: " + c.reason);
  }
}
