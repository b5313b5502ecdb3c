// Reading earlier sessions back: the import of a disc's directory tree into
// the compilation and the extraction of single files, on discs made by
// peers, by this program and by hand (damaged and hostile ones included).

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>

#include "recorder/tests/BurnFixture.h"

namespace {

using burntest::BurnRig;
using isotest::Pattern;
using isotest::Q;
using isotest::ReadAll;
using isotest::Shell;
using isotest::WriteFile;

class SessionImport : public isotest::ImageTest {};

TFEntry* Child(TQCDBurner& rec, const std::string& dir_path, const std::string& name) {
  TDEntry* dir = rec.FindDirByPath(dir_path);
  return dir ? rec.Compilation().FindChild(dir, name) : nullptr;
}

// A directory record.
std::string Record(const std::string& id, std::uint32_t extent, std::uint32_t size, std::uint8_t flags,
                   std::size_t system_use = 0) {
  std::string r(33 + id.size() + ((id.size() % 2 == 0) ? 1 : 0) + system_use, '\0');
  r[0] = static_cast<char>(r.size());
  for (int i = 0; i < 4; ++i) {
    r[2 + i] = static_cast<char>(extent >> (8 * i));
    r[10 + i] = static_cast<char>(size >> (8 * i));
  }
  const std::uint8_t date[7] = {120, 5, 17, 10, 30, 0, 0};
  std::memcpy(&r[18], date, 7);
  r[25] = static_cast<char>(flags);
  r[32] = static_cast<char>(id.size());
  std::memcpy(&r[33], id.data(), id.size());
  return r;
}

// A small ISO-only image laid out by hand: root at 20, two folders, a file
// in two extents and the traps a hostile disc sets.
std::string HandMadeImage() {
  std::string image(40 * 2048, '\0');
  auto sector = [&](int n) { return &image[static_cast<std::size_t>(n) * 2048]; };
  char* pvd = sector(16);
  pvd[0] = 1;
  std::memcpy(pvd + 1, "CD001", 5);
  pvd[6] = 1;
  for (int i = 0; i < 4; ++i) pvd[80 + i] = static_cast<char>(40 >> (8 * i));
  const std::string root = Record(std::string(1, '\0'), 20, 2048, 2);
  std::memcpy(pvd + 156, root.data(), 34);
  char* term = sector(17);
  term[0] = static_cast<char>(0xFF);
  std::memcpy(term + 1, "CD001", 5);

  std::string dir = Record(std::string(1, '\0'), 20, 2048, 2) + Record(std::string(1, '\1'), 20, 2048, 2);
  dir += Record("BIG.DAT;1", 30, 2048, 0x80) + Record("BIG.DAT;1", 31, 100, 0);
  dir += Record("RR.TXT;1", 33, 5, 0, 40);  // system-use bytes after the name
  dir += Record("SUB", 22, 2048, 2);
  dir += Record("LOOP", 20, 2048, 2);  // leads back to the root
  dir += Record("NOEXT.;1", 34, 3, 0);
  std::memcpy(sector(20), dir.data(), dir.size());
  std::string sub = Record(std::string(1, '\0'), 22, 2048, 2) + Record(std::string(1, '\1'), 20, 2048, 2);
  sub += Record("OK.TXT;1", 35, 4, 0);
  std::string bad = Record("BAD.TXT;1", 36, 4, 0);
  bad[32] = static_cast<char>(200);  // identifier longer than its record
  sub += bad + Record("LOST.TXT;1", 37, 4, 0);
  std::memcpy(sector(22), sub.data(), sub.size());
  std::memset(sector(30), 'A', 2048);
  std::memset(sector(31), 'B', 100);
  std::memcpy(sector(33), "rock!", 5);
  std::memcpy(sector(34), "abc", 3);
  std::memcpy(sector(35), "fine", 4);
  return image;
}

TEST_F(SessionImport, HandMadeDiscWithTrapsImportsWhatIsSound) {
  WriteFile(Path("hand.iso"), HandMadeImage());
  BurnRig rig(VirtualMedium::CdR);
  rig.vrec->ImportIso(Path("hand.iso"), VirtualMedium::CdR, false);
  // Read as the viewer reads: what is sound is shown, the rest listed.
  rig.rec->ImportWhole = false;
  ASSERT_TRUE(rig.rec->ImportSession(-1, nullptr));

  const TFEntry* big = Child(*rig.rec, "\\", "BIG.DAT");
  ASSERT_NE(big, nullptr);
  EXPECT_TRUE(big->Imported);
  EXPECT_EQ(big->IsoAddress, 30);
  EXPECT_EQ(big->IsoSize, 2148);
  ASSERT_NE(Child(*rig.rec, "\\", "RR.TXT"), nullptr);
  EXPECT_EQ(Child(*rig.rec, "\\", "RR.TXT")->IsoSize, 5);
  EXPECT_NE(Child(*rig.rec, "\\", "NOEXT"), nullptr);
  EXPECT_NE(Child(*rig.rec, "\\SUB", "OK.TXT"), nullptr);
  EXPECT_EQ(Child(*rig.rec, "\\SUB", "BAD.TXT"), nullptr);
  // A damaged record ends its sector: what follows it cannot be trusted.
  EXPECT_EQ(Child(*rig.rec, "\\SUB", "LOST.TXT"), nullptr);
  // The loop is a folder that is read once: it stays empty.
  ASSERT_NE(rig.rec->FindDirByPath("\\LOOP"), nullptr);
  EXPECT_EQ(rig.rec->FindDirByPath("\\LOOP")->FirstChild, nullptr);
  const auto& skipped = rig.rec->ImportSkipped();
  auto mentions = [&](const std::string& text) {
    return std::any_of(skipped.begin(), skipped.end(), [&](const std::string& s) { return s.find(text) != std::string::npos; });
  };
  EXPECT_TRUE(mentions("the folder /LOOP of session 1 is reached twice"))
      << ::testing::PrintToString(skipped);
  EXPECT_TRUE(mentions("a damaged directory record in the folder /SUB of session 1"))
      << ::testing::PrintToString(skipped);
  EXPECT_EQ(rig.rec->ImportProblem(), "");

  // Extraction: the two extents back to back give the file.
  std::filesystem::create_directories(Path("out"));
  EXPECT_TRUE(rig.rec->ExtractFile(Child(*rig.rec, "\\", "BIG.DAT"), Path("out/")))
      << ::testing::PrintToString(rig.debug);
  EXPECT_TRUE(ReadAll(Path("out/BIG.DAT")) == std::string(2048, 'A') + std::string(100, 'B'));
}

// A session read to carry it on or to copy it is read whole: anything the
// import would pass over, and a descriptor set that ends before its
// terminator, leaves the target as it was and names what it met.
TEST_F(SessionImport, WhatAWholeReadWouldPassOverIsNoTree) {
  // A sound disc: root at 20 with A.TXT and the folder SUB (at 22) that
  // holds OK.TXT; the volume ends at sector 40.
  const auto sound = [] {
    std::string image(40 * 2048, '\0');
    char* pvd = &image[16 * 2048];
    pvd[0] = 1;
    std::memcpy(pvd + 1, "CD001", 5);
    pvd[6] = 1;
    for (int i = 0; i < 4; ++i) pvd[80 + i] = static_cast<char>(40 >> (8 * i));
    std::memcpy(pvd + 156, Record(std::string(1, '\0'), 20, 2048, 2).data(), 34);
    image[17 * 2048] = static_cast<char>(255);
    std::memcpy(&image[17 * 2048 + 1], "CD001", 5);
    std::memcpy(&image[33 * 2048], "alpha", 5);
    std::memcpy(&image[35 * 2048], "ok", 2);
    return image;
  };
  const auto dots = [](std::uint32_t self) {
    return Record(std::string(1, '\0'), self, 2048, 2) + Record(std::string(1, '\1'), 20, 2048, 2);
  };
  const auto put = [](std::string& image, int sector, const std::string& records) {
    std::memcpy(&image[static_cast<std::size_t>(sector) * 2048], records.data(), records.size());
  };
  const auto sub_record = [](std::uint32_t size) { return Record("SUB", 22, size, 2); };
  struct Case {
    const char* name;
    std::function<void(std::string&)> change;
    std::optional<std::uint32_t> illegal_at;  // one ILLEGAL REQUEST there
    std::string said;                         // empty: the disc reads whole
  };
  const Case cases[] = {
      {"sound", [](std::string&) {}, {}, ""},
      {"a damaged record",
       [&](std::string& image) {
         std::string bad = Record("OK.TXT;1", 35, 2, 0);
         bad[32] = static_cast<char>(200);
         put(image, 22, dots(22) + bad);
       },
       {},
       "a damaged directory record in the folder /SUB of session 1 (sector 22)"},
      {"a file in pieces",
       [&](std::string& image) {
         put(image, 20,
             dots(20) + Record("A.TXT;1", 33, 5, 0) + sub_record(2048) + Record("P.DAT;1", 30, 2048, 0x80) +
                 Record("P.DAT;1", 32, 100, 0));
       },
       {},
       "the file \"P.DAT\" in the root folder of session 1 is in pieces that do not lie back to back"},
      {"a folder reached twice",
       [&](std::string& image) {
         put(image, 20,
             dots(20) + Record("A.TXT;1", 33, 5, 0) + sub_record(2048) + Record("LOOP", 20, 2048, 2));
       },
       {},
       "the folder /LOOP of session 1 is reached twice"},
      {"a folder beyond its volume",
       [&](std::string& image) {
         put(image, 20, dots(20) + Record("A.TXT;1", 33, 5, 0) + sub_record(4000000000u));
       },
       {},
       "the folder /SUB of session 1 is said to take 4000000000 bytes from sector 22, beyond the end of its "
       "volume"},
      {"a name no folder holds",
       [&](std::string& image) {
         put(image, 20,
             dots(20) + Record("A.TXT;1", 33, 5, 0) + sub_record(2048) + Record("X/Y;1", 34, 1, 0));
       },
       {},
       "a record with a name no folder can hold in the root folder of session 1"},
      {"another file system",
       [](std::string& image) {
         std::memset(&image[16 * 2048], 0, 2048);
         std::memcpy(&image[16 * 2048 + 1], "BEA01", 5);
       },
       {},
       "session 1 is of another file system (it holds no ISO 9660 volume)"},
      {"no terminator",
       [](std::string& image) { std::memset(&image[17 * 2048], 0, 2048); },
       {},
       "the volume descriptors of session 1 end at sector 17 without their terminator"},
      {"ILLEGAL REQUEST at the first descriptor", [](std::string&) {}, 16u,
       "the volume descriptor of session 1 at sector 16 did not read: the drive says nothing is recorded "
       "there"},
      {"ILLEGAL REQUEST at the terminator", [](std::string&) {}, 17u,
       "the volume descriptor of session 1 at sector 17 did not read: the drive says nothing is recorded "
       "there"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string image = sound();
    put(image, 20, dots(20) + Record("A.TXT;1", 33, 5, 0) + sub_record(2048));
    put(image, 22, dots(22) + Record("OK.TXT;1", 35, 2, 0));
    c.change(image);
    WriteFile(Path("case.iso"), image);
    BurnRig rig(VirtualMedium::CdR);
    rig.vrec->ImportIso(Path("case.iso"), VirtualMedium::CdR, false);
    if (c.illegal_at) rig.vrec->AddFault(burntest::SenseAnswerAt(*c.illegal_at, 0x28, 0x05, 0x21, 0x00, 1));
    const bool read = rig.rec->ImportSession(-1, nullptr);
    if (c.said.empty()) {
      EXPECT_TRUE(read) << rig.rec->ImportProblem();
      EXPECT_EQ(rig.rec->ImportedFiles(), 2);
      EXPECT_NE(Child(*rig.rec, "\\SUB", "OK.TXT"), nullptr);
      continue;
    }
    EXPECT_FALSE(read);
    EXPECT_NE(rig.rec->ImportProblem().find(c.said), std::string::npos) << rig.rec->ImportProblem();
    EXPECT_EQ(rig.rec->GetFileCount(), 0);
    EXPECT_EQ(rig.rec->ImportedSession(), 0);
  }
  // A long read asks its caller at each folder sector: a caller that says
  // stop gets no tree, and the wait says Stopped.
  {
    std::string image = sound();
    put(image, 20, dots(20) + Record("A.TXT;1", 33, 5, 0) + sub_record(2048));
    put(image, 22, dots(22) + Record("OK.TXT;1", 35, 2, 0));
    WriteFile(Path("stopped.iso"), image);
    BurnRig rig(VirtualMedium::CdR);
    rig.vrec->ImportIso(Path("stopped.iso"), VirtualMedium::CdR, false);
    int asked = 0;
    rig.rec->KeepImporting = [&] { return ++asked < 2; };
    EXPECT_EQ(rig.rec->ImportSessionWhenReady(-1, nullptr), TDriveWaitResult::Stopped);
    EXPECT_EQ(asked, 2);
    EXPECT_TRUE(rig.rec->ImportStopped());
    EXPECT_EQ(rig.rec->GetFileCount(), 0);
    EXPECT_EQ(rig.rec->ImportedSession(), 0);
  }
  // A disc formatted and never written holds no session to read: that is
  // no failure to read one.
  BurnRig blank(VirtualMedium::DvdPlusRw);
  EXPECT_FALSE(blank.rec->ImportSession(-1, nullptr));
  EXPECT_EQ(blank.rec->ImportProblem(), "");
}

TEST_F(SessionImport, PeerDiscsWithAndWithoutJoliet) {
  WriteFile(Path("src/Read Me.txt"), "hello");
  WriteFile(Path("src/Deep/Down/data.bin"), Pattern(5000, 1));
  WriteFile(Path("src/a"), "x");
  struct Case {
    const char* options;
    const char* readme;
    const char* single;
    const char* deep;
  } cases[] = {
      {"-J -R", "Read Me.txt", "a", "\\DEEP\\DOWN"},
      {"-R", "READ_ME.TXT", "A", "\\DEEP\\DOWN"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.options);
    std::string out;
    ASSERT_EQ(Shell("xorriso -as mkisofs " + std::string(c.options) + " -o " + Q(Path("peer.iso")) + " " +
                        Q(Path("src")),
                    &out),
              0)
        << out;
    BurnRig rig(VirtualMedium::DvdPlusR);
    rig.vrec->ImportIso(Path("peer.iso"), VirtualMedium::DvdPlusR, false);
    ASSERT_TRUE(rig.rec->ImportSession(5, nullptr));  // beyond the last: the last
    EXPECT_NE(std::find(rig.debug.begin(), rig.debug.end(), "1 >>> IMPORTING SESSION # 1"), rig.debug.end());
    TFEntry* readme = Child(*rig.rec, "\\", c.readme);
    ASSERT_NE(readme, nullptr) << ::testing::PrintToString(rig.rec->ImportSkipped());
    EXPECT_EQ(readme->IsoSize, 5);
    // A one-letter name loses its version like any other.
    EXPECT_NE(Child(*rig.rec, "\\", c.single), nullptr);
    ASSERT_NE(rig.rec->FindDirByPath(c.deep), nullptr);
    TFEntry* data = rig.rec->FindDirByPath(c.deep)->FirstChild;
    ASSERT_NE(data, nullptr);
    EXPECT_TRUE(rig.rec->ImportSkipped().empty()) << ::testing::PrintToString(rig.rec->ImportSkipped());

    // Importing again merges: nothing is added twice.
    const int files = rig.rec->GetFileCount();
    ASSERT_TRUE(rig.rec->ImportSession(1, nullptr));
    EXPECT_EQ(rig.rec->GetFileCount(), files);

    rig.vrec->ClearCommandLog();
    std::filesystem::remove_all(Path("x"));
    std::filesystem::create_directories(Path("x"));
    ASSERT_TRUE(rig.rec->ExtractFile(data, Path("x/")));
    EXPECT_TRUE(ReadAll(Path("x/") + data->LongName) == Pattern(5000, 1));
  }
}

TEST_F(SessionImport, OwnLongNamesSurviveAndExtractionIsCareful) {
  // Names as long as one Joliet record holds, and a file of 100000 bytes.
  const std::string long_name = std::string(104, 'n') + ".txt";
  WriteFile(Path("src/" + long_name), "long");
  WriteFile(Path("src/big.bin"), Pattern(100000, 7));
  WriteFile(Path("src/plain/empty.bin"), "");
  auto maker = std::make_unique<TQCDBurner>();
  ASSERT_GT(maker->AddDir("\\", Path("src"), "*.*", 0xFF, true, false, false), 0);
  ASSERT_EQ(Build(*maker, Path("own.iso"), true), "");

  BurnRig rig(VirtualMedium::CdR);
  rig.vrec->ImportIso(Path("own.iso"), VirtualMedium::CdR, false);
  ASSERT_TRUE(rig.rec->ImportSession(-1, nullptr));
  EXPECT_NE(Child(*rig.rec, "\\", long_name), nullptr) << ::testing::PrintToString(rig.rec->ImportSkipped());
  TFEntry* big = Child(*rig.rec, "\\", "big.bin");
  ASSERT_NE(big, nullptr);

  rig.vrec->ClearCommandLog();
  // A folder that does not exist is not made.
  EXPECT_FALSE(rig.rec->ExtractFile(big, Path("x/big.bin")));
  std::filesystem::create_directories(Path("x"));
  ASSERT_TRUE(rig.rec->ExtractFile(big, Path("x/big.bin")));
  EXPECT_TRUE(ReadAll(Path("x/big.bin")) == Pattern(100000, 7));
  std::vector<std::uint16_t> counts;
  for (const auto& c : rig.vrec->CommandLog()) {
    if (c.opcode() == 0x28) counts.push_back(static_cast<std::uint16_t>((c.cdb[7] << 8) | c.cdb[8]));
  }
  EXPECT_EQ(counts, (std::vector<std::uint16_t>{31, 18}));

  // An empty file (written at extent 0) is on the disc all the same: it
  // comes back as an empty file, without a read.
  TFEntry* empty = Child(*rig.rec, "\\plain", "empty.bin");
  ASSERT_NE(empty, nullptr);
  EXPECT_TRUE(empty->Imported);
  EXPECT_EQ(empty->IsoSize, 0);
  rig.vrec->ClearCommandLog();
  ASSERT_TRUE(rig.rec->ExtractFile(empty, Path("x/")));
  struct stat empty_stat;
  ASSERT_EQ(::lstat(Path("x/empty.bin").c_str(), &empty_stat), 0);
  EXPECT_TRUE(S_ISREG(empty_stat.st_mode));
  EXPECT_EQ(empty_stat.st_size, 0);
  EXPECT_TRUE(rig.vrec->CommandLog().empty());

  // An existing file stays unless overwriting was asked for.
  WriteFile(Path("x/big.bin"), "mine");
  EXPECT_FALSE(rig.rec->ExtractFile(big, Path("x/big.bin")));
  EXPECT_EQ(ReadAll(Path("x/big.bin")), "mine");
  EXPECT_TRUE(rig.rec->ExtractFile(big, Path("x/big.bin"), true));
  EXPECT_TRUE(ReadAll(Path("x/big.bin")) == Pattern(100000, 7));

  // A read failure is reported and leaves no file behind.
  VirtualFault fault;
  fault.kind = VirtualFault::Kind::Sense;
  fault.opcode = 0x28;
  fault.key = 0x03;
  fault.asc = 0x11;
  fault.count = 1;
  fault.after = 1;
  rig.vrec->AddFault(fault);
  EXPECT_FALSE(rig.rec->ExtractFile(big, Path("x/again.bin")));
  struct stat st;
  EXPECT_NE(::lstat(Path("x/again.bin").c_str(), &st), 0);
  EXPECT_NE(::lstat(Path("x/again.bin.part").c_str(), &st), 0);
  EXPECT_TRUE(std::any_of(rig.debug.begin(), rig.debug.end(),
                          [](const std::string& l) { return l.find("CAN'T READ SECTOR") != std::string::npos; }));

  // Names from the disc are made safe before they reach the host.
  big->LongName = "../evil\x01name";
  ASSERT_TRUE(rig.rec->ExtractFile(big, Path("x/")));
  EXPECT_TRUE(ReadAll(Path("x/.._evil_name")) == Pattern(100000, 7));
  EXPECT_EQ(SafeFileName(".."), "_..");
  EXPECT_EQ(SafeFileName("a/b\\c"), "a_b_c");

  // A file added from the host beside the imported ones is not on the disc:
  // it is refused without a read and without a file.
  WriteFile(Path("host.txt"), "mine");
  ASSERT_GT(rig.rec->AddFile("\\", Path("host.txt"), false), 0);
  TFEntry* host = Child(*rig.rec, "\\", "host.txt");
  ASSERT_NE(host, nullptr);
  ASSERT_FALSE(host->Imported);
  rig.vrec->ClearCommandLog();
  rig.debug.clear();
  EXPECT_FALSE(rig.rec->ExtractFile(host, Path("x/")));
  EXPECT_NE(::lstat(Path("x/host.txt").c_str(), &st), 0);
  EXPECT_TRUE(rig.vrec->CommandLog().empty());
  EXPECT_EQ(
      rig.debug,
      (std::vector<std::string>{"4 >>> CAN'T EXTRACT FILE host.txt: IT IS NOT ON THE DISC BUT ADDED FROM \"" +
                                Path("host.txt") + "\""}));
}

// An image file holds every byte its tree points at: the files of an
// imported session lie on the disc, so both builds refuse a compilation
// holding them and leave no file; empty ones point at nothing and stay.
TEST_F(SessionImport, AnImageFileTakesNoFileOfADisc) {
  WriteFile(Path("old/big.bin"), Pattern(300000, 3));
  WriteFile(Path("old/sub/small.txt"), "on the disc");
  WriteFile(Path("old/sub/empty.bin"), "");
  auto maker = std::make_unique<TQCDBurner>();
  ASSERT_GT(maker->AddDir("\\", Path("old"), "*.*", 0xFF, true, false, false), 0);
  ASSERT_EQ(Build(*maker, Path("old.iso"), true), "");
  WriteFile(Path("new/added.txt"), "added");

  BurnRig rig(VirtualMedium::DvdPlusR);
  rig.vrec->ImportIso(Path("old.iso"), VirtualMedium::DvdPlusR, true);
  for (const bool direct : {true, false}) {
    SCOPED_TRACE(direct ? "direct" : "threaded");
    rig.rec->InitCompilation(65535, 8191);
    ASSERT_TRUE(rig.rec->ImportSession(-1, nullptr));
    rig.Add(Path("new"));
    const std::string target = Path("with-disc.iso");
    EXPECT_EQ(rig.Run([&] { return rig.rec->CreateImageFile(target, direct) != 0; }),
              "AN IMAGE FILE CAN'T HOLD FILES THAT LIE ON A DISC (2 OF AN IMPORTED SESSION)");
    EXPECT_FALSE(std::filesystem::exists(target));
  }
  // The disc's folders and its empty file hold no data: the image is whole.
  rig.rec->InitCompilation(65535, 8191);
  ASSERT_TRUE(rig.rec->ImportSession(-1, nullptr));
  TDEntry* sub = rig.rec->FindDirByPath("\\sub");
  ASSERT_NE(sub, nullptr);
  TFEntry* small = rig.rec->Compilation().FindChild(sub, "small.txt");
  rig.rec->RemoveEntry(sub, small);
  TDEntry* root = rig.rec->RootDir();
  TFEntry* big = rig.rec->Compilation().FindChild(root, "big.bin");
  rig.rec->RemoveEntry(root, big);
  rig.Add(Path("new"));
  EXPECT_EQ(rig.Run([&] { return rig.rec->CreateImageFile(Path("whole.iso"), true) != 0; }), "");
  std::string out;
  ASSERT_EQ(Shell("xorriso -osirrox on -indev " + Q(Path("whole.iso")) + " -extract / " + Q(Path("whole")) +
                      " 2>&1",
                  &out),
            0)
      << out;
  EXPECT_EQ(ReadAll(Path("whole/added.txt")), "added");
  EXPECT_TRUE(std::filesystem::exists(Path("whole/sub/empty.bin")));
}

TEST_F(SessionImport, NoSessionNoTrackNoDescriptor) {
  {
    // One drive machine at a time: the transport is the program's one.
    BurnRig blank(VirtualMedium::CdR);
    EXPECT_FALSE(blank.rec->ImportSession(-1, nullptr));
    EXPECT_FALSE(blank.rec->ImportSession(0, nullptr));
  }

  WriteFile(Path("zeros.iso"), std::string(64 * 2048, '\0'));
  BurnRig rig(VirtualMedium::DvdPlusR);
  rig.vrec->ImportIso(Path("zeros.iso"), VirtualMedium::DvdPlusR, false);
  EXPECT_FALSE(rig.rec->ImportSession(1, nullptr));
  EXPECT_NE(std::find(rig.debug.begin(), rig.debug.end(), "4 >>> ERROR IMPORTING SESSION 1 (ISO IMAGE NOT FOUND)"),
            rig.debug.end());
  // Zeros are a session never written to, not one that did not read.
  EXPECT_EQ(rig.rec->ImportProblem(), "");
  EXPECT_EQ(rig.rec->GetFileCount(), 0);
}

// A session's tree reads whole or is no tree: a read the drive fails on its
// way leaves the target as it was, with what did not read in words; a
// drive that asks to wait is waited for and the whole tree read again.
TEST_F(SessionImport, ATreeThatDoesNotReadWholeIsNoTree) {
  WriteFile(Path("src/Read Me.txt"), "hello");
  WriteFile(Path("src/sub/Deep file.bin"), Pattern(5000, 1));
  WriteFile(Path("src/sub/more.txt"), "more");
  std::string out;
  ASSERT_EQ(Shell("xorriso -as mkisofs -J -R -o " + Q(Path("peer.iso")) + " " + Q(Path("src")) + " 2>&1", &out), 0)
      << out;
  const isotest::JolietPlaces places = isotest::JolietPlacesOf(ReadAll(Path("peer.iso")), 0);
  ASSERT_EQ(places.folders.count("sub/"), 1u);
  WriteFile(Path("keep.txt"), "the user's own");

  const auto fault_at = [](std::uint8_t opcode, std::optional<std::uint32_t> lba, std::uint8_t key,
                           std::uint8_t asc, std::uint8_t ascq, int count) {
    return lba ? burntest::SenseAnswerAt(*lba, opcode, key, asc, ascq, count)
               : burntest::SenseAnswer(opcode, key, asc, ascq, count);
  };
  const struct {
    const char* where;
    std::uint8_t opcode;
    std::optional<std::uint32_t> lba;
    std::string said;  // what the words name
  } places_read[] = {
      {"disc information", 0x51, {}, "the drive did not say what the disc holds: MEDIUM ERROR"},
      {"track information", 0x52, {}, "the drive did not say where session 1 starts: MEDIUM ERROR"},
      {"Joliet descriptor", 0x28, places.descriptor,
       ("the volume descriptor of session 1 at sector " + std::to_string(places.descriptor) +
        " did not read: MEDIUM ERROR")},
      {"root folder", 0x28, places.folders.at(""), "the root folder of session 1 (sector "},
      {"subfolder", 0x28, places.folders.at("sub/"), "the folder /sub of session 1 (sector "},
  };
  for (const auto& place : places_read) {
    SCOPED_TRACE(place.where);
    BurnRig rig(VirtualMedium::CdR);
    rig.vrec->ImportIso(Path("peer.iso"), VirtualMedium::CdR, false);
    ASSERT_GT(rig.rec->AddFile("\\", Path("keep.txt"), false), 0);

    // Unreadable: no tree, the target as it was.
    rig.vrec->AddFault(fault_at(place.opcode, place.lba, 0x03, 0x11, 0x00, 1));
    EXPECT_EQ(rig.rec->ImportSessionWhenReady(-1, nullptr), TDriveWaitResult::Failed);
    EXPECT_NE(rig.rec->ImportProblem().find(place.said), std::string::npos) << rig.rec->ImportProblem();
    EXPECT_EQ(rig.rec->ImportedSession(), 0);
    EXPECT_EQ(rig.rec->GetFileCount(), 1);
    EXPECT_NE(Child(*rig.rec, "\\", "keep.txt"), nullptr);
    EXPECT_EQ(rig.rec->FindDirByPath("\\sub"), nullptr);

    // Becoming ready a few times: waited for, then read whole once, with
    // its Joliet names.
    rig.vrec->AddFault(fault_at(place.opcode, place.lba, 0x02, 0x04, 0x01, 3));
    EXPECT_EQ(rig.rec->ImportSessionWhenReady(-1, nullptr), TDriveWaitResult::Done) << rig.rec->ImportProblem();
    EXPECT_TRUE(rig.vrec->Faults().empty());
    EXPECT_EQ(rig.rec->ImportProblem(), "");
    EXPECT_EQ(rig.rec->ImportedSession(), 1);
    EXPECT_EQ(rig.rec->ImportedFiles(), 3);
    EXPECT_EQ(rig.rec->ImportedFolders(), 1);
    EXPECT_EQ(rig.rec->GetFileCount(), 5);  // keep.txt, three files and the folder's entry
    EXPECT_NE(Child(*rig.rec, "\\", "Read Me.txt"), nullptr);
    EXPECT_NE(Child(*rig.rec, "\\sub", "Deep file.bin"), nullptr);
    EXPECT_NE(Child(*rig.rec, "\\", "keep.txt"), nullptr);

    // Never ready: the wait gives up within its budget, and what the last
    // look read is no tree either.
    rig.rec->InitCompilation(65535, 8191);
    rig.vrec->AddFault(fault_at(place.opcode, place.lba, 0x02, 0x04, 0x01, -1));
    EXPECT_EQ(rig.rec->ImportSessionWhenReady(-1, nullptr), TDriveWaitResult::Failed);
    EXPECT_NE(rig.rec->ImportProblem().find("BECOMING READY"), std::string::npos) << rig.rec->ImportProblem();
    EXPECT_EQ(rig.rec->GetFileCount(), 0);
    rig.vrec->ClearFaults();
  }
}

}  // namespace
