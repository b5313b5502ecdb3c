#include "platform/core/AtomicFile.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "platform/core/Exceptions.h"
#include "platform/core/tests/NonRegularFiles.h"

namespace {

namespace fs = std::filesystem;
using special_files::FifoReader;
using special_files::KindOf;

class AtomicFileTest : public testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/burner-atomic-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  // Names in the folder other than the given one: leftovers of a write.
  int OtherEntries(const std::string& except) const {
    int n = 0;
    for (const auto& entry : fs::directory_iterator(dir_))
      if (entry.path().filename() != except) ++n;
    return n;
  }

  std::string dir_;
};

const std::string kOld = "old contents\r\nsecond line\r\n";
const std::string kNew(100000, 'n');

TEST_F(AtomicFileTest, WritesReplacesAndKeepsPermissions) {
  const std::string path = Path("a.ini");
  WriteFileAtomically(path, kOld);
  EXPECT_EQ(ReadWholeFile(path), kOld);
  chmod(path.c_str(), 0640);
  WriteFileAtomically(path, kNew);
  EXPECT_EQ(ReadWholeFile(path), kNew);
  struct stat info;
  ASSERT_EQ(stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0640u);
  WriteFileAtomically(path, "");
  EXPECT_EQ(ReadWholeFile(path), "");
  EXPECT_EQ(OtherEntries("a.ini"), 0);

  // A new file gets what the umask allows, like any created file.
  const mode_t mask = umask(027);
  WriteFileAtomically(Path("new.ini"), "x");
  umask(mask);
  ASSERT_EQ(stat(Path("new.ini").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0640u);
}

TEST_F(AtomicFileTest, ReplacesTheTargetOfALinkAndKeepsTheLink) {
  const std::string target = Path("real.ini"), link = Path("link.ini");
  WriteFileAtomically(target, kOld);
  fs::create_symlink(target, link);
  WriteFileAtomically(link, "through the link");
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(ReadWholeFile(target), "through the link");
}

// A failure at any stage (as a full disk would cause) leaves the old file
// and no temporary file.
TEST_F(AtomicFileTest, FailureAtEveryStageLeavesTheOldFile) {
  const std::string path = Path("a.ini");
  WriteFileAtomically(path, kOld);
  for (auto stage : {AtomicWriteStage::TemporaryCreated, AtomicWriteStage::HalfWritten,
                     AtomicWriteStage::Written, AtomicWriteStage::Flushed}) {
    ScopedAtomicWriteFault fault([stage](AtomicWriteStage now, const std::string&) {
      if (now == stage) throw EWriteError("disk full");
    });
    EXPECT_THROW(WriteFileAtomically(path, kNew), EWriteError);
    EXPECT_EQ(ReadWholeFile(path), kOld);
    EXPECT_EQ(OtherEntries("a.ini"), 0) << static_cast<int>(stage);
  }
}

// The process dies in the middle of writing the new contents: the file still
// holds the old ones, whole.
TEST_F(AtomicFileTest, KillDuringWriteLeavesTheOldFileWhole) {
  const std::string path = Path("a.ini");
  WriteFileAtomically(path, kOld);
  for (auto stage : {AtomicWriteStage::HalfWritten, AtomicWriteStage::Flushed}) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ScopedAtomicWriteFault fault([stage](AtomicWriteStage now, const std::string& temporary) {
        // Prove the temporary file really holds part of the new data.
        if (now == stage && fs::file_size(temporary) > 0) kill(getpid(), SIGKILL);
      });
      try {
        WriteFileAtomically(path, kNew);
      } catch (...) {
      }
      _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGKILL);
    EXPECT_EQ(ReadWholeFile(path), kOld);
  }
  // The dead writer's temporary files stay behind, and the next write still works.
  EXPECT_EQ(OtherEntries("a.ini"), 2);
  WriteFileAtomically(path, kNew);
  EXPECT_EQ(ReadWholeFile(path), kNew);
}

// SIGINT, SIGTERM or SIGHUP in the middle of a write ends the program as
// before, and takes the temporary file with it.
TEST_F(AtomicFileTest, AnEndingSignalRemovesTheTemporaryFile) {
  const std::string path = Path("a.ini");
  WriteFileAtomically(path, kOld);
  for (const int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ScopedAtomicWriteFault fault([signal_number](AtomicWriteStage now, const std::string& temporary) {
        if (now == AtomicWriteStage::HalfWritten && fs::file_size(temporary) > 0) kill(getpid(), signal_number);
      });
      try {
        WriteFileAtomically(path, kNew);
      } catch (...) {
      }
      _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << signal_number;
    EXPECT_EQ(WTERMSIG(status), signal_number);
    EXPECT_EQ(ReadWholeFile(path), kOld);
    EXPECT_EQ(OtherEntries("a.ini"), 0) << signal_number;
  }
}

TEST_F(AtomicFileTest, ErrorsNameTheFileAndTheReason) {
  try {
    WriteFileAtomically(Path("missing/a.ini"), "x");
    FAIL() << "no exception";
  } catch (const EFCreateError& e) {
    EXPECT_NE(std::string(e.what()).find("missing/a.ini"), std::string::npos);
    EXPECT_NE(std::string(e.what()).find("No such file or directory"), std::string::npos);
  }
  EXPECT_THROW(ReadWholeFile(Path("none")), EFOpenError);
  EXPECT_THROW(ReadWholeFile(dir_), EReadError);
}

// A FIFO or a device cannot be replaced: the bytes go into it, and a link to
// one stays a link. Nothing of the write is left beside it.
TEST_F(AtomicFileTest, WritesIntoAFifoOrADeviceInPlace) {
  special_files::HangGuard guard(60);
  ASSERT_EQ(mkfifo(Path("fifo").c_str(), 0600), 0);
  {
    FifoReader reader(Path("fifo"));
    ASSERT_TRUE(reader.Opened());
    WriteFileAtomically(Path("fifo"), kNew);
    EXPECT_EQ(reader.Wait(), kNew);
  }
  EXPECT_EQ(KindOf(Path("fifo")), "fifo");

  fs::create_symlink(Path("fifo"), Path("link"));
  {
    FifoReader reader(Path("fifo"));
    WriteFileAtomically(Path("link"), "through the link");
    EXPECT_EQ(reader.Wait(), "through the link");
  }
  EXPECT_EQ(KindOf(Path("link")), "link");
  EXPECT_EQ(KindOf(Path("fifo")), "fifo");
  EXPECT_EQ(OtherEntries("fifo"), 1);  // the link

  const std::string null = special_files::DeviceLike(dir_, "null");
  if (null.empty()) GTEST_SKIP() << "no device node to write to";
  WriteFileAtomically(null, kNew);
  EXPECT_EQ(KindOf(null), "character device");
}

// What cannot take the bytes is refused with the reason, promptly, and left
// as it was.
TEST_F(AtomicFileTest, RefusesWhatCannotTakeAFile) {
  special_files::HangGuard guard(60);
  ASSERT_EQ(mkfifo(Path("unread").c_str(), 0600), 0);
  fs::create_directory(Path("folder"));
  const int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(listener, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string socket_path = Path("socket");
  ASSERT_LT(socket_path.size(), sizeof address.sun_path);
  socket_path.copy(address.sun_path, socket_path.size());
  ASSERT_EQ(bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  const std::string full = special_files::DeviceLike(dir_, "full");
  fs::create_symlink("loop-b", Path("loop-a"));
  fs::create_symlink("loop-a", Path("loop-b"));

  struct Case {
    std::string path;
    std::string kind;
    std::string reason;
  };
  std::vector<Case> cases = {
      {Path("unread"), "fifo", "No process is reading the FIFO"},
      {Path("folder"), "folder", "Is a directory"},
      {socket_path, "socket", "Is a socket"},
      {Path("loop-a"), "link", "Too many levels of symbolic links"},
  };
  if (!full.empty()) cases.push_back({full, "character device", "No space left on device"});
  for (const Case& c : cases) {
    try {
      WriteFileAtomically(c.path, kNew);
      ADD_FAILURE() << c.path << " took the bytes";
    } catch (const Exception& e) {
      EXPECT_NE(std::string(e.what()).find(c.path), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
    }
    EXPECT_EQ(KindOf(c.path), c.kind) << c.path;
  }
  EXPECT_EQ(KindOf(Path("loop-b")), "link");
  close(listener);
  // Nothing left beside them: only what the test made is in the folder.
  const int made = 5 + (full.rfind(dir_, 0) == 0 ? 1 : 0);
  EXPECT_EQ(OtherEntries(""), made);
}

// A reader that goes away in the middle makes the write fail; it does not
// end the program with SIGPIPE.
TEST_F(AtomicFileTest, AReaderGoneFailsTheWriteNotTheProgram) {
  special_files::HangGuard guard(60);
  ASSERT_EQ(mkfifo(Path("fifo").c_str(), 0600), 0);
  const int reader = open(Path("fifo").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  ScopedAtomicWriteFault leave([reader](AtomicWriteStage stage, const std::string&) {
    if (stage == AtomicWriteStage::TemporaryCreated) close(reader);
  });
  try {
    WriteFileAtomically(Path("fifo"), kNew);
    ADD_FAILURE() << "the write went through";
  } catch (const EWriteError& e) {
    EXPECT_NE(std::string(e.what()).find("Broken pipe"), std::string::npos) << e.what();
  }
  sigset_t pending;
  sigpending(&pending);
  EXPECT_FALSE(sigismember(&pending, SIGPIPE));
  EXPECT_EQ(KindOf(Path("fifo")), "fifo");
}

// Reading never waits on a FIFO and never reads a device without end.
TEST_F(AtomicFileTest, ReadsOnlyRegularFiles) {
  special_files::HangGuard guard(60);
  ASSERT_EQ(mkfifo(Path("fifo").c_str(), 0600), 0);
  fs::create_symlink(Path("fifo"), Path("link"));
  const std::string cases[][2] = {
      {Path("fifo"), "Is a FIFO"},
      {Path("link"), "Is a FIFO"},
      {"/dev/zero", "Is a device"},
      {dir_, "Is a directory"},
  };
  for (const auto& [path, reason] : cases) {
    try {
      ReadWholeFile(path);
      ADD_FAILURE() << path << " was read";
    } catch (const EReadError& e) {
      EXPECT_NE(std::string(e.what()).find(reason), std::string::npos) << e.what();
    }
  }
}

}  // namespace
