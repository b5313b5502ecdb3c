// The virtual recorder's files taken as untrusted paths: inputs that are
// not regular files are refused at once (a FIFO without a writer never
// blocks), and an output goes where its path really leads.

#include "platform/devices/VirtualFiles.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>
#include <thread>

#include "platform/core/Exceptions.h"
#include "platform/devices/tests/DeviceFixtures.h"

namespace {

namespace fs = std::filesystem;

const FileRole kImage{"the disc image", "a disc image"};

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The names of a folder, to show that nothing was left behind.
std::vector<std::string> Names(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

std::string Refusal(const std::function<void()>& action) {
  try {
    action();
  } catch (const Exception& error) {
    return error.Message();
  }
  return "(accepted)";
}

TEST(VirtualFiles, InputsThatAreNoRegularFilesAreRefusedAtOnceWithWhatTheyAre) {
  TempDir dir;
  fs::create_directory(dir / "folder");
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  fs::create_symlink(dir / "loop-b", dir / "loop-a");
  fs::create_symlink(dir / "loop-a", dir / "loop-b");
  dir.Write("file.img", "data");
  fs::create_symlink(dir / "file.img", dir / "link.img");
  struct Case {
    std::string name;
    std::string refusal;  // empty: opens
  } cases[] = {
      {"folder", "\"" + (dir / "folder") + "\" is a folder, not a disc image"},
      {"fifo", "\"" + (dir / "fifo") + "\" is a FIFO, not a disc image"},
      {"loop-a",
       "Cannot open the disc image \"" + (dir / "loop-a") + "\": Too many levels of symbolic links"},
      {"missing", "Cannot open the disc image \"" + (dir / "missing") + "\": No such file or directory"},
      {"file.img", ""},
      {"link.img", ""},
  };
  for (const Case& c : cases) {
    for (const bool writable : {false, true}) {
      SCOPED_TRACE(c.name + (writable ? " (read-write)" : " (read-only)"));
      // A FIFO's open must not wait for a writer: the test would hang here.
      auto opened = std::async(std::launch::async, [&] {
        return Refusal([&] { ::close(OpenRegularFile(dir / c.name, writable, kImage)); });
      });
      ASSERT_EQ(opened.wait_for(std::chrono::seconds(10)), std::future_status::ready) << "open() blocked";
      EXPECT_EQ(opened.get(), c.refusal.empty() ? "(accepted)" : c.refusal);
    }
  }
  EXPECT_EQ(Refusal([&] { ReadRegularFile(dir / "file.img", 3, kImage); }),
            "\"" + (dir / "file.img") + "\" is too large to be a disc image");
  EXPECT_EQ(ReadRegularFile(dir / "link.img", 4, kImage), "data");
  EXPECT_FALSE(PathExists(dir / "missing", kImage));
  EXPECT_TRUE(PathExists(dir / "fifo", kImage));
  EXPECT_EQ(Refusal([&] { PathExists(dir / "loop-a", kImage); }),
            "Cannot open the disc image \"" + (dir / "loop-a") + "\": Too many levels of symbolic links");
}

void WriteOutput(const std::string& path, const std::string& bytes) {
  OutputFile out(path);
  out.Write(bytes.data(), bytes.size());
  out.Commit();
}

TEST(VirtualFiles, AnOutputReplacesRegularFilesAndFollowsLinksToThem) {
  TempDir dir;
  dir.Write("old.iso", "old");
  ::chmod((dir / "old.iso").c_str(), 0640);
  dir.Write("target.iso", "old");
  fs::create_symlink("target.iso", dir / "link.iso");
  fs::create_directory(dir / "sub");
  fs::create_symlink("sub/later.iso", dir / "dangling.iso");

  WriteOutput(dir / "new.iso", "one");
  WriteOutput(dir / "old.iso", "two");
  WriteOutput(dir / "link.iso", "three");
  WriteOutput(dir / "dangling.iso", "four");
  EXPECT_EQ(Slurp(dir / "new.iso"), "one");
  EXPECT_EQ(Slurp(dir / "old.iso"), "two");
  EXPECT_EQ(fs::status(dir / "old.iso").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_TRUE(fs::is_symlink(dir / "link.iso")) << "the link stays a link";
  EXPECT_EQ(Slurp(dir / "target.iso"), "three");
  EXPECT_TRUE(fs::is_symlink(dir / "dangling.iso"));
  EXPECT_EQ(Slurp(dir / "sub/later.iso"), "four");
  EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{"dangling.iso", "link.iso", "new.iso", "old.iso",
                                                         "sub", "target.iso"}));
}

TEST(VirtualFiles, AnOutputIsWrittenThroughFifosAndDevicesAndRefusesTheRest) {
  TempDir dir;
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  fs::create_symlink(dir / "fifo", dir / "fifo-link");
  fs::create_directory(dir / "folder");

  // A FIFO someone reads gets the bytes and stays a FIFO.
  for (const char* name : {"fifo", "fifo-link"}) {
    SCOPED_TRACE(name);
    auto reader = std::async(std::launch::async, [&] { return Slurp(dir / "fifo"); });
    // Opening for writing fails until the reader is there; wait for it.
    std::string refusal;
    for (int i = 0; i < 500; ++i) {
      refusal = Refusal([&] { WriteOutput(dir / name, "through"); });
      if (refusal == "(accepted)") break;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(refusal, "(accepted)");
    EXPECT_EQ(reader.get(), "through");
    EXPECT_TRUE(fs::is_fifo(dir / "fifo"));
  }
  // Nobody reads: refused at once instead of waiting.
  EXPECT_EQ(Refusal([&] { WriteOutput(dir / "fifo", "x"); }),
            "Cannot write \"" + (dir / "fifo") + "\": it is a FIFO that no program reads");
  EXPECT_EQ(Refusal([&] { WriteOutput(dir / "folder", "x"); }),
            "Cannot write \"" + (dir / "folder") + "\": it is a folder");
  EXPECT_EQ(Refusal([&] { WriteOutput("/dev/null", "x"); }), "(accepted)");
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
  EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{"fifo", "fifo-link", "folder"}));

  // An output given up before its commit leaves nothing.
  {
    OutputFile out(dir / "given-up.iso");
    out.Write("half", 4);
  }
  EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{"fifo", "fifo-link", "folder"}));
}

}  // namespace
