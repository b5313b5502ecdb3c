// The command-line tools run as a user runs them, given FIFOs, devices,
// links, folders and unreadable files where they expect plain files. Every
// run has a time limit, so a tool that waits for ever fails its test.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tools/tests/ToolTest.h"
#include "TestPaths.h"

namespace {

using namespace tool_tests;
namespace fs = std::filesystem;
using special_files::FifoReader;
using special_files::KindOf;

// --- mkimage -------------------------------------------------------------------

class Mkimage : public ToolTest {
 protected:
  // A small source folder: two files and a subfolder.
  void MakeSource(const std::string& name) {
    fs::create_directories(Path(name + "/sub"));
    Write(name + "/alpha.txt", "alpha contents\n");
    Write(name + "/sub/beta.txt", "beta contents\n");
  }
};

// A source that is no readable folder makes no image: exit 1, the reason,
// and an image already at the target stays as it was.
TEST_F(Mkimage, MakesNoImageOfASourceItCannotRead) {
  Write("file.txt", "a file\n");
  MakeFifo("fifo");
  fs::create_directory(Path("closed"));
  fs::permissions(Path("closed"), fs::perms::none);
  fs::create_directory(Path("out"));
  fs::permissions(Path("out"), fs::perms::all);
  Write("out/old.iso", "the old image");
  OpenToUsers();
  const struct {
    std::string source;
    std::string reason;
  } cases[] = {
      {"missing", "No such file or directory"},
      {"file.txt", "Not a directory"},
      {"fifo", "Not a directory"},
      {"closed", "Permission denied"},
  };
  for (const auto& c : cases) {
    const Outcome run = Run("mkimage", {c.source, "out/old.iso"}, true);
    EXPECT_EQ(run.status, 1) << c.source << ": " << run.output;
    EXPECT_TRUE(Contains(run.output, "cannot read the source folder \"" + c.source + "\": " + c.reason))
        << run.output;
    EXPECT_EQ(ReadAll(Path("out/old.iso")), "the old image") << c.source;
  }
  EXPECT_EQ(KindOf(Path("fifo")), "fifo");
  EXPECT_EQ(fs::directory_iterator(Path("out"))->path().filename(), "old.iso");  // nothing beside it
}

// What the walk leaves out (an unreadable folder or file, a FIFO, a
// dangling link) is named with its reason, and the exit status says the
// image lacks it; the image holds the rest. A FIFO is never opened, so it
// holds nothing up.
TEST_F(Mkimage, NamesWhatItLeavesOutAndSaysSoInItsStatus) {
  MakeSource("src");
  const Outcome whole = Run("mkimage", {"src", "whole.iso"});
  EXPECT_EQ(whole.status, 0) << whole.output;
  EXPECT_TRUE(LooksLikeAnImage(ReadAll(Path("whole.iso"))));

  fs::create_directory(Path("src/closed"));
  Write("src/closed/hidden.txt", "not readable\n");
  fs::permissions(Path("src/closed"), fs::perms::none);
  Write("src/sub/secret.txt", "secret contents\n");
  fs::permissions(Path("src/sub/secret.txt"), fs::perms::none);
  MakeFifo("src/pipe");
  fs::create_symlink(Path("nowhere"), Path("src/dangling"));
  fs::create_directory(Path("out"));
  fs::permissions(Path("out"), fs::perms::all);
  OpenToUsers();
  for (const bool threaded : {false, true}) {
    SCOPED_TRACE(threaded ? "threaded" : "direct");
    std::vector<std::string> args = {"src", "out/part.iso"};
    if (threaded) args.insert(args.begin(), "--threaded");
    const Outcome run = Run("mkimage", args, true);
    EXPECT_EQ(run.status, 3) << run.output;
    EXPECT_TRUE(Contains(run.output, "src/closed")) << run.output;
    EXPECT_TRUE(Contains(run.output, "CAN'T READ FILE [Permission denied]: \"src/sub/secret.txt\""))
        << run.output;
    EXPECT_FALSE(Contains(run.output, "IN USES")) << run.output;
    EXPECT_TRUE(Contains(run.output, "src/pipe")) << run.output;
    EXPECT_TRUE(Contains(run.output, "src/dangling")) << run.output;
    EXPECT_TRUE(Contains(run.output, "the image lacks the 4 entries named above")) << run.output;
    const std::string image = ReadAll(Path("out/part.iso"));
    EXPECT_TRUE(LooksLikeAnImage(image));
    EXPECT_TRUE(Contains(image, "alpha contents"));
    EXPECT_TRUE(Contains(image, "beta contents"));
    EXPECT_FALSE(Contains(image, "SECRET.TXT")) << "the file left out has no entry";
    fs::remove(Path("out/part.iso"));
  }
  EXPECT_EQ(KindOf(Path("src/pipe")), "fifo");
}

// A disc keeps no empty folder: the walk leaves each out, as a data burn
// does, and mkimage names it (the topmost of a tree of them) while the
// image still counts as whole. A folder with something in it is never
// named so.
TEST_F(Mkimage, NamesTheEmptyFoldersItLeavesOutAndStillExitsZero) {
  const std::string empty = "mkimage: EMPTY FOLDER LEFT OUT (A DISC KEEPS NONE): ";
  MakeSource("whole");
  fs::create_directories(Path("hollow/empty"));
  fs::create_directories(Path("hollow/nest/a/b"));
  fs::create_directories(Path("hollow/kept/inner"));
  Write("hollow/kept/file.txt", "kept contents\n");
  fs::create_directories(Path("elsewhere/void"));
  fs::create_directory_symlink(Path("elsewhere/void"), Path("hollow/link"));
  const struct {
    std::string source;
    std::vector<std::string> named;  // in the order of the walk
  } cases[] = {
      {"whole", {}},
      {"whole/", {}},
      {"hollow", {"hollow/empty", "hollow/kept/inner", "hollow/link", "hollow/nest"}},
      {"hollow/", {"hollow/empty", "hollow/kept/inner", "hollow/link", "hollow/nest"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source);
    const Outcome run = Run("mkimage", {c.source, "out.iso"});
    EXPECT_EQ(run.status, 0) << run.output;
    std::string named;
    for (std::size_t at = run.output.find(empty); at != std::string::npos;
         at = run.output.find(empty, at + 1))
      named += run.output.substr(at, run.output.find('\n', at) + 1 - at);
    std::string expected;
    for (const std::string& folder : c.named) expected += empty + "\"" + folder + "\"\n";
    EXPECT_EQ(named, expected) << run.output;
    EXPECT_FALSE(Contains(run.output, "lacks")) << run.output;
    EXPECT_TRUE(LooksLikeAnImage(ReadAll(Path("out.iso"))));
    fs::remove(Path("out.iso"));
  }
}

// A boot file that cannot be read makes no image rather than one that
// cannot boot; a good one gives the boot record.
TEST_F(Mkimage, RefusesABootFileItCannotRead) {
  MakeSource("src");
  MakeFifo("boot-fifo");
  fs::create_directory(Path("boot-folder"));
  Write("empty.img", "");
  const struct {
    std::string boot;
    std::string reason;
  } cases[] = {
      {"missing.img", "No such file or directory"},
      {"boot-folder", "Is a directory"},
      {"boot-fifo", "Is a FIFO, not a regular file"},
      {"empty.img", "The file is empty"},
  };
  for (const auto& c : cases) {
    const Outcome run = Run("mkimage", {"--boot", c.boot, "src", "boot.iso"});
    EXPECT_EQ(run.status, 1) << c.boot << ": " << run.output;
    EXPECT_TRUE(Contains(run.output, "cannot use the boot file \"" + c.boot + "\": " + c.reason))
        << run.output;
    EXPECT_FALSE(fs::exists(Path("boot.iso"))) << c.boot;
  }
  EXPECT_EQ(KindOf(Path("boot-fifo")), "fifo");

  Write("boot.img", std::string(4 * kSectorSize, 'b'));
  const Outcome run = Run("mkimage", {"--boot", "boot.img", "src", "boot.iso"});
  ASSERT_EQ(run.status, 0) << run.output;
  const std::string image = ReadAll(Path("boot.iso"));
  ASSERT_TRUE(LooksLikeAnImage(image));
  EXPECT_EQ(image.compare(17 * kSectorSize + 7, 23, "EL TORITO SPECIFICATION"), 0);
}

// The image goes into a FIFO or a device as it is written; a link leads to
// what it names and stays a link. What cannot take an image fails the run
// and is left as it was. Both ways of writing an image behave the same.
TEST_F(Mkimage, WritesIntoFifosAndDevicesAndFollowsLinks) {
  MakeSource("src");
  MakeFifo("fifo");
  MakeFifo("unread");
  fs::create_directory(Path("folder"));
  fs::create_symlink(Path("fifo"), Path("to-fifo"));
  fs::create_symlink("real.iso", Path("to-file"));
  Write("real.iso", "the old image");
  const std::string full = special_files::DeviceLike(dir_.string(), "full");

  for (const std::vector<std::string>& mode :
       {std::vector<std::string>{}, std::vector<std::string>{"--threaded"}}) {
    SCOPED_TRACE(mode.empty() ? "direct" : "threaded");
    const auto args = [&](const std::string& target) {
      std::vector<std::string> all = mode;
      all.insert(all.end(), {"src", target});
      return all;
    };
    for (const std::string target : {"fifo", "to-fifo"}) {
      FifoReader reader(Path("fifo"));
      ASSERT_TRUE(reader.Opened());
      const Outcome run = Run("mkimage", args(target));
      EXPECT_EQ(run.status, 0) << target << ": " << run.output;
      const std::string& image = reader.Wait();
      EXPECT_TRUE(reader.Closed());
      EXPECT_TRUE(LooksLikeAnImage(image)) << target << ": " << image.size() << " bytes";
      EXPECT_TRUE(Contains(image, "beta contents"));
    }
    EXPECT_EQ(KindOf(Path("fifo")), "fifo");
    EXPECT_EQ(KindOf(Path("to-fifo")), "link");

    const Outcome linked = Run("mkimage", args("to-file"));
    EXPECT_EQ(linked.status, 0) << linked.output;
    EXPECT_EQ(KindOf(Path("to-file")), "link");
    EXPECT_TRUE(LooksLikeAnImage(ReadAll(Path("real.iso"))));

    struct Refused {
      std::string target;
      std::string reason;
      std::string kind;
    };
    std::vector<Refused> refused = {
        {Path("unread"), "No process is reading the FIFO", "fifo"},
        {Path("folder"), "Is a directory", "folder"},
    };
    if (!full.empty()) refused.push_back({full, "No space left on device", "character device"});
    for (const Refused& r : refused) {
      const Outcome run = Run("mkimage", args(r.target));
      EXPECT_EQ(run.status, 1) << r.target << ": " << run.output;
      EXPECT_TRUE(Contains(run.output, r.reason)) << run.output;
      EXPECT_EQ(KindOf(r.target), r.kind);
    }
  }
  // No part file is left anywhere.
  for (const auto& entry : fs::directory_iterator(dir_))
    EXPECT_FALSE(Contains(entry.path().filename().string(), ".part")) << entry.path();
}

// --- skinc ---------------------------------------------------------------------

class Skinc : public ToolTest {
 protected:
  // A copy of one of our skin sources.
  void CopySource(const std::string& name) {
    fs::copy(fs::path(BurnerSourceDir()) / "resources/skins/slate", Path(name), fs::copy_options::recursive);
  }
};

// A FIFO where the source names a picture, as the source text itself or
// as the skin file to decompile, is refused at once with what it is; it
// would otherwise hold skinc in its open for ever.
TEST_F(Skinc, RefusesAFifoForItsInputs) {
  CopySource("src");
  ASSERT_TRUE(fs::remove(Path("src/frame.png")));
  MakeFifo("src/frame.png");
  MakeFifo("text.txt");
  MakeFifo("dec.mskn");
  fs::create_directory(Path("folder.mskn"));
  const struct {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"src/skin.txt", "out.mskn"}, "Picture src/frame.png cannot be read: Is a FIFO, not a regular file"},
      {{"text.txt", "out.mskn"}, "Is a FIFO, not a regular file"},
      {{"--decompile", "dec.mskn", "out/skin.txt"}, "No skin file dec.mskn: Is a FIFO, not a regular file"},
      {{"--decompile", "folder.mskn", "out/skin.txt"}, "No skin file folder.mskn: Is a directory"},
      {{"--decompile", "missing.mskn", "out/skin.txt"},
       "No skin file missing.mskn: No such file or directory"},
  };
  for (const auto& c : cases) {
    const Outcome run = Run("skinc", c.args);
    EXPECT_EQ(run.status, 1) << c.args[0] << ": " << run.output;
    EXPECT_TRUE(Contains(run.output, c.message)) << run.output;
    EXPECT_FALSE(fs::exists(Path("out.mskn")));
    EXPECT_FALSE(fs::exists(Path("out")));
  }
  EXPECT_EQ(KindOf(Path("dec.mskn")), "fifo");
  EXPECT_EQ(KindOf(Path("src/frame.png")), "fifo");
  EXPECT_EQ(KindOf(Path("text.txt")), "fifo");
}

// A picture larger than a skin may hold is named as too large, with its
// size, even where the picture reader would refuse to decode it at all.
TEST_F(Skinc, SaysAPictureIsTooLarge) {
  if (std::system("command -v convert >/dev/null") != 0) GTEST_SKIP() << "imagemagick is not installed";
  CopySource("src");
  for (const std::string size : {"9000x9000", "4097x1"}) {
    ASSERT_EQ(std::system(("convert -size " + size + " xc:red PNG24:" + Q(Path("src/frame.png"))).c_str()), 0);
    const Outcome run = Run("skinc", {"src/skin.txt", "out.mskn"});
    EXPECT_EQ(run.status, 1) << run.output;
    const std::string shown = size.substr(0, size.find('x')) + " x " + size.substr(size.find('x') + 1);
    EXPECT_TRUE(Contains(run.output, "Picture src/frame.png is too large for a skin: " + shown + " pixels"))
        << run.output;
    EXPECT_FALSE(fs::exists(Path("out.mskn")));
  }
}

// A skin compiled to a link to a FIFO goes into the FIFO, byte for byte
// what a regular file gets; the link and the FIFO stay. A full device fails
// the run.
TEST_F(Skinc, WritesThroughALinkIntoAFifo) {
  CopySource("src");
  const Outcome plain = Run("skinc", {"src/skin.txt", "plain.mskn"});
  ASSERT_EQ(plain.status, 0) << plain.output;
  MakeFifo("fifo");
  fs::create_symlink(Path("fifo"), Path("link.mskn"));
  {
    FifoReader reader(Path("fifo"));
    const Outcome run = Run("skinc", {"src/skin.txt", "link.mskn"});
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(reader.Wait(), ReadAll(Path("plain.mskn")));
  }
  EXPECT_EQ(KindOf(Path("link.mskn")), "link");
  EXPECT_EQ(KindOf(Path("fifo")), "fifo");

  const std::string full = special_files::DeviceLike(dir_.string(), "full");
  if (full.empty()) GTEST_SKIP() << "no device node to write to";
  fs::create_symlink(full, Path("full.mskn"));
  const Outcome run = Run("skinc", {"src/skin.txt", "full.mskn"});
  EXPECT_EQ(run.status, 1) << run.output;
  EXPECT_TRUE(Contains(run.output, "No space left on device")) << run.output;
  EXPECT_EQ(KindOf(full), "character device");
}

// --- vdrive export ---------------------------------------------------------------

// An exported disc goes into a FIFO as it is read; what cannot take it fails
// the export and is left as it was.
TEST_F(ToolTest, VdriveExportWritesIntoAFifo) {
  std::string data(40 * kSectorSize, 'x');
  data.back() = 'z';
  Write("in.iso", data);
  const Outcome insert = Run("vdrive", {"insert", "e.img", "cd-rw"});
  ASSERT_EQ(insert.status, 0) << insert.output;
  const Outcome import = Run("vdrive", {"import", "e.img", "in.iso", "dvd+r"});
  ASSERT_EQ(import.status, 0) << import.output;

  MakeFifo("fifo");
  fs::create_symlink(Path("fifo"), Path("link.iso"));
  {
    FifoReader reader(Path("fifo"));
    const Outcome run = Run("vdrive", {"export", "e.img", "link.iso"});
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(reader.Wait(), data);
  }
  EXPECT_EQ(KindOf(Path("link.iso")), "link");
  EXPECT_EQ(KindOf(Path("fifo")), "fifo");

  MakeFifo("unread");
  std::vector<std::pair<std::string, std::string>> refused = {{Path("unread"), "fifo"}};
  const std::string full = special_files::DeviceLike(dir_.string(), "full");
  if (!full.empty()) refused.emplace_back(full, "character device");
  for (const auto& [target, kind] : refused) {
    const Outcome run = Run("vdrive", {"export", "e.img", target});
    EXPECT_NE(run.status, 0) << target << ": " << run.output;
    EXPECT_NE(run.status, kTimedOut) << target;
    EXPECT_TRUE(Contains(run.output, target)) << run.output;
    EXPECT_EQ(KindOf(target), kind);
  }
}

// A FIFO given as an image to import, as a drive's disc image or as its
// state file is refused at once: each would hold vdrive in an open or a
// read for ever.
TEST_F(ToolTest, VdriveRefusesFifosAsItsInputs) {
  const Outcome insert = Run("vdrive", {"insert", "e.img", "cd-rw"});
  ASSERT_EQ(insert.status, 0) << insert.output;
  MakeFifo("in.iso");
  MakeFifo("fifo.img");
  MakeFifo("f.img.state");
  const struct {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"import", "e.img", "in.iso", "dvd+r"}, "Cannot open \"in.iso\": Is a FIFO, not a regular file"},
      {{"show", "fifo.img"}, "The disc image \"fifo.img\" cannot be used: Is a FIFO, not a regular file"},
      {{"insert", "fifo.img", "cd-r"}, "The disc image \"fifo.img\" cannot be used: Is a FIFO"},
      {{"show", "f.img"}, "The state file \"f.img.state\" cannot be used: Is a FIFO, not a regular file"},
      {{"show", "f.img.state"}, "\"f.img.state\" cannot be used: Is a FIFO"},
  };
  for (const auto& c : cases) {
    const Outcome run = Run("vdrive", c.args);
    EXPECT_EQ(run.status, 1) << c.args[0] << " " << c.args[1] << ": " << run.output;
    EXPECT_TRUE(Contains(run.output, c.message)) << run.output;
  }
  for (const std::string fifo : {"in.iso", "fifo.img", "f.img.state"}) EXPECT_EQ(KindOf(Path(fifo)), "fifo");
}

// --- gui-preview -----------------------------------------------------------------

// A skin in the Skins folder that the loader refuses is reported by name
// with the loader's reason, and gui-preview ends with status 1 instead of
// aborting.
TEST_F(ToolTest, GuiPreviewReportsASkinItCannotLoad) {
  // gui-preview finds Skins/ beside its own executable: a link to it in a
  // folder of the test's, or a copy where no link can be made.
  fs::create_directories(Path("bin/Skins"));
  std::error_code error;
  fs::create_hard_link(bin_ + "/gui-preview", Path("bin/gui-preview"), error);
  if (error) fs::copy_file(bin_ + "/gui-preview", Path("bin/gui-preview"));
  Write("bin/Skins/Broken.mskn", "this is no skin file");

  const Outcome list = Run("", {"--list"}, false, Path("bin/gui-preview"));
  ASSERT_EQ(list.status, 0) << list.output;
  for (const std::string window : {"skin-sheet-Broken", "main-window-Broken"}) {
    ASSERT_TRUE(Contains(list.output, window + "\n")) << list.output;
    const Outcome run = Run("", {window, "--output", Path(window + ".png")}, false, Path("bin/gui-preview"));
    EXPECT_EQ(run.status, 1) << window << ": " << run.output;
    EXPECT_TRUE(Contains(run.output, "gui-preview: cannot show \"" + window + "\"")) << run.output;
    EXPECT_TRUE(Contains(run.output, "Broken.mskn")) << run.output;
    EXPECT_FALSE(fs::exists(Path(window + ".png")));
  }
}

// The picture goes where --output leads as every file of the program does:
// a full device or a FIFO no process reads fails the run with the reason
// (before, /dev/full passed for saved and the FIFO held the run for ever).
TEST_F(ToolTest, GuiPreviewSaysWhenThePictureCannotBeWritten) {
  MakeFifo("nobody-reads.png");
  const struct {
    std::string output;
    std::string reason;
  } cases[] = {
      {"/dev/full", "No space left on device"},
      {Path("nobody-reads.png"), "No process is reading the FIFO"},
  };
  for (const auto& c : cases) {
    const Outcome run = Run("gui-preview", {"about", "--output", c.output});
    EXPECT_EQ(run.status, 1) << c.output << ": " << run.output;
    EXPECT_TRUE(Contains(run.output, "gui-preview: could not save " + c.output)) << run.output;
    EXPECT_TRUE(Contains(run.output, c.reason)) << run.output;
  }
  EXPECT_EQ(KindOf(Path("nobody-reads.png")), "fifo");
}

}  // namespace
