// The virtual recorder's files taken as untrusted paths: inputs that are
// not regular files are refused at once (a FIFO without a writer never
// blocks). Outputs go through the program's one writer (AtomicFileTest).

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
      {"folder", "Cannot open the disc image \"" + (dir / "folder") + "\": Is a directory"},
      {"fifo", "Cannot open the disc image \"" + (dir / "fifo") + "\": Is a FIFO, not a regular file"},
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

}  // namespace
