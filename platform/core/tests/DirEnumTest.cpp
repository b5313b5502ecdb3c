/*
 * Checks file masks, the FindFirst and FindNext search, the listing range, the recursive walk and
 * the guard that keeps the walk from going round in circles, against real folders made under the
 * temporary directory. The fixture builds one tree for each test, and its Find helper runs a whole
 * search and gathers names, records and skipped entries. The walk tests collect what the callback
 * sees and what onSkip reports, since together these account for the entries of the tree. The last
 * two tests build trees of their own, because their links lead to folders above or beside the
 * walk's root.
 */
#include "platform/core/DirEnum.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

namespace fs = std::filesystem;

namespace {

TEST(FileMask, HostRules) {
  // A mask has to cover the whole name, without regard to case, also outside ASCII. "*.*" takes
  // names with no dot, "readme.*" takes "readme" itself, and "*." takes just names with no dot.
  // Semicolons separate alternatives; blank ones are dropped, and a list with none left matches
  // everything. An invalid byte counts as one character that equals only itself. The last row has
  // many stars and no match, which would take a matcher that tries every split practically
  // forever.
  const struct {
    const char* name;
    const char* mask;
    bool matches;
  } cases[] = {
      {"a.txt", "*.*", true},
      {"README", "*.*", true},  // no dot, still every name
      {".profile", "*.*", true},
      {"README", "*", true},
      {"a.txt", "*.TXT", true},
      {"A.TXT", "a.txt", true},
      {"a.txt", "*.tx", false},
      {"a.txt", "?.txt", true},
      {"ab.txt", "?.txt", false},
      {".txt", "?.txt", false},
      {"readme", "readme.*", true},
      {"readme.md", "README.*", true},
      {"readmes", "readme.*", false},
      {"Makefile", "*.", true},
      {"a.txt", "*.", false},
      {"a.tar.gz", "*.gz", true},
      {"a.tar.gz", "*.tar", false},
      {"a.tar.gz", "a*z", true},
      {"song.mp3", "*.wav; *.MP3", true},
      {"song.ogg", "*.wav;*.mp3", false},
      {"song.mp3", ";;*.mp3;", true},
      {"anything", "", true},
      {"anything", " ; ", true},
      {"ÄRGER.txt", "ärger.*", true},
      {"Œuvre.TXT", "œuvre.txt", true},
      {"ПРИВЕТ.txt", "привет.TXT", true},
      {"ΣΟΦΙΑ", "σοφια", true},
      {"日本.txt", "??.txt", true},  // "?" is one character, not one byte
      {"\xff.txt", "?.txt", true},
      {"\xff.txt", "\xfe.txt", false},
      {"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaab", "*a*a*a*a*a*a*a*a*a*a*a*c", false},
  };
  for (const auto& c : cases) EXPECT_EQ(MatchesMask(c.name, c.mask), c.matches) << c.name << " ~ " << c.mask;
}

// A folder with every kind of entry the enumerator must handle:
//   a.txt B.TXT README Makefile song.MP3 .hidden    plain and hidden files
//   sub/deep.txt sub/loop -> .. sub/self -> .       links back up the path
//   .hiddendir/x.txt                                a hidden folder
//   linkdir -> sub   link.txt -> a.txt              links that are followed
//   fifo   devlink -> /dev/null   dangling -> nowhere   passed over
class DirEnumTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name over the X's, so the pattern must be a string it can change.
    std::string pattern = (fs::temp_directory_path() / "direnum-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    // The closing slash lets tests append names directly, and makes substr(root_.size()) give a
    // path relative to the tree.
    root_ = pattern + "/";
    for (const char* name : {"a.txt", "B.TXT", "README", "Makefile", "song.MP3", ".hidden", "sub/deep.txt",
                             ".hiddendir/x.txt"}) {
      fs::create_directories(fs::path(root_ + name).parent_path());
      // Three bytes, the size expected later for "link.txt".
      std::ofstream(root_ + name) << "abc";
    }
    // A relative link is resolved from the folder that holds it, so ".." in "sub" is the root of
    // the tree and "." is "sub" itself.
    fs::create_directory_symlink("..", root_ + "sub/loop");
    fs::create_directory_symlink(".", root_ + "sub/self");
    fs::create_directory_symlink("sub", root_ + "linkdir");
    fs::create_symlink("a.txt", root_ + "link.txt");
    fs::create_symlink("/dev/null", root_ + "devlink");
    fs::create_symlink("nowhere", root_ + "dangling");
    ASSERT_EQ(mkfifo((root_ + "fifo").c_str(), 0600), 0);
  }
  void TearDown() override { fs::remove_all(root_); }

  // names keeps the order of the search, while recs and skipped are looked up by name. first holds
  // what FindFirst returned, 0 or an error number; -1 means no search has run.
  struct Found {
    std::vector<std::string> names;
    std::map<std::string, TSearchRec> recs;
    std::map<std::string, SkipReason> skipped;
    int first = -1;
  };
  Found Find(const std::string& pattern, int attr, bool skipDots = false) {
    Found found;
    // The callback writes into found through a reference, so found must outlive the search, which
    // ends with FindClose below.
    FindOptions options{skipDots, [&](const std::string& path, SkipReason why) {
                          found.skipped[path.substr(root_.size())] = why;
                        }};
    TSearchRec rec;
    found.first = FindFirst(root_ + pattern, attr, rec, options);
    for (int r = found.first; r == 0; r = FindNext(rec)) {
      found.names.push_back(rec.Name);
      // A copy, because the next FindNext fills the same record again.
      found.recs[rec.Name] = rec;
    }
    FindClose(rec);
    return found;
  }

  std::string root_;
};

using Names = std::vector<std::string>;

TEST_F(DirEnumTest, ListsSortedWithAttributesAndPassesOverSpecialFiles) {
  const Found all = Find("*.*", faAnyFile);
  ASSERT_EQ(all.first, 0);
  // The order ignores case, which puts "B.TXT" between "a.txt" and "link.txt"; plain byte order
  // would put capitals first.
  EXPECT_EQ(all.names, (Names{".", "..", ".hidden", ".hiddendir", "a.txt", "B.TXT", "link.txt", "linkdir",
                              "Makefile", "README", "song.MP3", "sub"}));
  EXPECT_EQ(all.skipped, (std::map<std::string, SkipReason>{{"dangling", SkipReason::DanglingLink},
                                                            {"devlink", SkipReason::SpecialFile},
                                                            {"fifo", SkipReason::SpecialFile}}));
  // A link carries the attributes of what it leads to, and a leading dot is what makes a name
  // hidden.
  const std::map<std::string, int> attrs = {{".", faDirectory},
                                            {"..", faDirectory},
                                            {".hidden", faHidden | faArchive},
                                            {".hiddendir", faDirectory | faHidden},
                                            {"a.txt", faArchive},
                                            {"link.txt", faArchive},
                                            {"linkdir", faDirectory},
                                            {"sub", faDirectory}};
  for (const auto& [name, attr] : attrs) EXPECT_EQ(all.recs.at(name).Attr, attr) << name;
  // The size of the target: the link's own text, "a.txt", would be 5 bytes long.
  EXPECT_EQ(all.recs.at("link.txt").Size, 3);
  // The record identifies the folder behind a link, not the link. The ladder test below relies on
  // this to count folders by device and inode.
  EXPECT_EQ(all.recs.at("linkdir").Inode, all.recs.at("sub").Inode);
}

TEST_F(DirEnumTest, AttributeWordAndMasksFilter) {
  // The attribute word adds kinds of entries to the plain files and does not narrow the result to
  // them: 0 gives plain files alone, faHidden adds ".hidden" but not ".hiddendir", which needs
  // faDirectory too. The dots count as folders, so they come only with faDirectory, and skipDots
  // takes them out again.
  const struct {
    const char* pattern;
    int attr;
    bool skipDots;
    Names expected;
  } cases[] = {
      {"*.*", 0, false, {"a.txt", "B.TXT", "link.txt", "Makefile", "README", "song.MP3"}},
      {"*",
       faDirectory,
       true,
       {"a.txt", "B.TXT", "link.txt", "linkdir", "Makefile", "README", "song.MP3", "sub"}},
      {"*.*", faHidden, false, {".hidden", "a.txt", "B.TXT", "link.txt", "Makefile", "README", "song.MP3"}},
      {"*.txt;*.mp3", 0, false, {"a.txt", "B.TXT", "link.txt", "song.MP3"}},
      {"*.", faAnyFile, true, {"linkdir", "Makefile", "README", "sub"}},
      {"?.txt", faAnyFile, false, {"a.txt", "B.TXT"}},
      {"a.txt", faAnyFile, false, {"a.txt"}},    // an exact name finds that entry
      {"readme", faAnyFile, false, {"README"}},  // else the name ignoring case
      {"sub", 0, false, {}},                     // a folder needs faDirectory
      {"sub", faDirectory, false, {"sub"}},
      {"*.doc", faAnyFile, false, {}},
  };
  for (const auto& c : cases) {
    const Found found = Find(c.pattern, c.attr, c.skipDots);
    EXPECT_EQ(found.names, c.expected) << c.pattern << " attr " << c.attr;
    // A search that matches nothing gives the same ENOENT as a missing folder, so the result alone
    // does not tell the two apart.
    EXPECT_EQ(found.first, c.expected.empty() ? ENOENT : 0) << c.pattern;
  }
}

TEST_F(DirEnumTest, FailuresComeBackAsErrors) {
  TSearchRec rec;
  EXPECT_EQ(FindFirst(root_ + "missing/*.*", faAnyFile, rec), ENOENT);
  EXPECT_EQ(FindFirst(root_ + "a.txt/*.*", faAnyFile, rec), ENOTDIR);
  EXPECT_EQ(FindFirst("", faAnyFile, rec), ENOENT);
  EXPECT_EQ(FindNext(rec), ENOENT) << "a failed search has nothing next";
}

TEST_F(DirEnumTest, RootFolderHasNoDots) {
  TSearchRec rec;
  for (int r = FindFirst("/*", faAnyFile, rec); r == 0; r = FindNext(rec)) {
    EXPECT_NE(rec.Name, ".");
    EXPECT_NE(rec.Name, "..");
  }
}

TEST_F(DirEnumTest, SizesAndTimesAre64Bit) {
  const std::string big = root_ + "big.iso";
  // 5 GiB is 5368709120 bytes, more than 32 bits can hold; cut to 32 bits it would read as
  // 1073741824.
  const std::int64_t size = 5LL << 30;
  {
    const int fd = open(big.c_str(), O_CREAT | O_WRONLY, 0600);
    ASSERT_GE(fd, 0);
    // Sets the length without writing any data, so the test does not have to write 5 GiB.
    ASSERT_EQ(ftruncate(fd, size), 0);
    // 2100-01-01, past the 32-bit time limit, with nanoseconds.
    const timespec times[2] = {{4102444800, 123456789}, {4102444800, 123456789}};
    // Sets both the access and the modification time, so the check below holds only where the file
    // system stores years past 2038 and nanoseconds.
    ASSERT_EQ(futimens(fd, times), 0);
    close(fd);
  }
  const Found found = Find("big.iso", faAnyFile);
  ASSERT_EQ(found.names, Names{"big.iso"});
  const TSearchRec& rec = found.recs.at("big.iso");
  EXPECT_EQ(rec.Size, size);
  EXPECT_EQ(rec.Time.time_since_epoch(),
            std::chrono::seconds(4102444800) + std::chrono::nanoseconds(123456789));
}

TEST_F(DirEnumTest, ListingRange) {
  Names names;
  for (const TSearchRec& rec : DirectoryListing(root_ + "sub", "*.*", faAnyFile)) names.push_back(rec.Name);
  // The range leaves out "." and ".." even with faAnyFile. The two links are listed like other
  // folders, as a plain listing does not go into them and so has no loop to avoid.
  EXPECT_EQ(names, (Names{"deep.txt", "loop", "self"}));

  DirectoryListing missing(root_ + "nothing-here");
  // The constructor does not fail on a missing folder: the error is kept for the caller to ask,
  // and the range is empty. A loop that never asks cannot tell this from an empty folder.
  EXPECT_EQ(missing.Error(), ENOENT);
  EXPECT_EQ(missing.begin(), missing.end());
}

TEST_F(DirEnumTest, WalkFollowsLinksButNeverLoops) {
  std::map<std::string, SkipReason> skipped;
  Names visited;
  WalkOptions options;
  options.onSkip = [&](const std::string& path, SkipReason why) { skipped[path.substr(root_.size())] = why; };
  // Skipped entries do not count as failures; the walk still returns 0.
  ASSERT_EQ(WalkDirectory(root_, options,
                          [&](const std::string& path, const TSearchRec&) {
                            visited.push_back(path.substr(root_.size()));
                            return WalkAction::Continue;
                          }),
            0);
  // "linkdir" leads to "sub", which the walk goes through where it stands.
  EXPECT_EQ(visited, (Names{".hidden", ".hiddendir", ".hiddendir/x.txt", "a.txt", "B.TXT", "link.txt",
                            "Makefile", "README", "song.MP3", "sub", "sub/deep.txt"}));
  // Loop means the link leads to a folder the walk is inside at that moment: "sub/loop" to the
  // root, "sub/self" to "sub". "linkdir" sorts before "sub", so "sub" is not yet on the path, but
  // it belongs to the tree and the link is therefore Again.
  EXPECT_EQ(skipped, (std::map<std::string, SkipReason>{{"dangling", SkipReason::DanglingLink},
                                                        {"devlink", SkipReason::SpecialFile},
                                                        {"fifo", SkipReason::SpecialFile},
                                                        {"linkdir", SkipReason::Again},
                                                        {"sub/loop", SkipReason::Loop},
                                                        {"sub/self", SkipReason::Loop}}));
}

TEST_F(DirEnumTest, WalkMasksHiddenSkipAndStop) {
  WalkOptions options;
  options.masks = "*.txt";
  // With faHidden cleared, ".hiddendir" is neither reported nor entered, so "x.txt" inside it
  // stays out although it fits the mask.
  options.attr = faAnyFile & ~faHidden;
  Names visited;
  WalkDirectory(root_, options, [&](const std::string& path, const TSearchRec&) {
    visited.push_back(path.substr(root_.size()));
    return path.ends_with(".hiddendir") ? WalkAction::SkipFolder : WalkAction::Continue;
  });
  // Masks choose files, not folders: "sub" does not fit "*.txt" but is still reported and entered,
  // or "sub/deep.txt" could not be found.
  EXPECT_EQ(visited, (Names{"a.txt", "B.TXT", "link.txt", "sub", "sub/deep.txt"}));

  int seen = 0;
  WalkDirectory(root_, {}, [&](const std::string&, const TSearchRec&) {
    return ++seen == 2 ? WalkAction::Stop : WalkAction::Continue;
  });
  // Exactly two calls: after Stop the callback is not called again, neither for the rest of the
  // folder nor for those above it.
  EXPECT_EQ(seen, 2);

  EXPECT_EQ(WalkDirectory(root_ + "missing", {}, [](auto&, auto&) { return WalkAction::Continue; }), ENOENT);
  EXPECT_EQ(WalkDirectory(root_ + "a.txt", {}, [](auto&, auto&) { return WalkAction::Continue; }), ENOTDIR);
}

TEST_F(DirEnumTest, FolderThatCannotBeListedIsReported) {
  ASSERT_EQ(chmod((root_ + "sub").c_str(), 0), 0);
  // mkdtemp makes the folder with mode 0700, so the child, once it has given up root, could not
  // even list the root of the tree.
  ASSERT_EQ(chmod(root_.c_str(), 0755), 0);
  // Root lists every folder, so the walk runs as an ordinary user in a child,
  // which writes what the walk said: its result, then why "sub" and
  // "linkdir" (a link to it, which the walk never follows) were left out.
  int said[2];
  ASSERT_EQ(pipe(said), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(said[0]);
    // Setting the real, effective and saved ids together leaves no way back to root. A test run by
    // an ordinary user needs no change. The child leaves through _exit so that it does not run the
    // exit handlers or flush the output buffers copied from the test program.
    if (geteuid() == 0 && setresuid(65534, 65534, 65534) != 0) _exit(10);
    std::map<std::string, SkipReason> skipped;
    WalkOptions options;
    options.masks = "*.txt";
    options.onSkip = [&](const std::string& path, SkipReason why) { skipped[path.substr(root_.size())] = why; };
    const int result = WalkDirectory(root_, options, [](auto&, auto&) { return WalkAction::Continue; });
    // Turns the reason into words, so that a mismatch in the parent shows what happened. It looks
    // for the name first, as skipped[name] alone would add an entry.
    const auto why = [&](const std::string& name) -> std::string {
      if (!skipped.count(name)) return "listed";
      if (skipped[name] == SkipReason::Again) return "a link into the tree";
      return skipped[name] == SkipReason::Unreadable ? "unreadable" : "skipped otherwise";
    };
    const std::string text = std::to_string(result) + ", sub " + why("sub") + ", linkdir " + why("linkdir");
    if (write(said[1], text.data(), text.size()) != ssize_t(text.size())) _exit(11);
    _exit(0);
  }
  // The parent has to close its own writing end, or the read loop below would never see the end of
  // the pipe.
  close(said[1]);
  std::string text;
  char buffer[256];
  for (ssize_t n; (n = read(said[0], buffer, sizeof buffer)) > 0;) text.append(buffer, size_t(n));
  close(said[0]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // Put back before the status check, which may leave the test early: TearDown must be able to
  // list "sub" to remove it.
  chmod((root_ + "sub").c_str(), 0755);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child ended with status " << status;
  // The 0 shows that a folder that cannot be listed is reported through onSkip and does not make
  // the walk fail.
  EXPECT_EQ(text, "0, sub unreadable, linkdir a link into the tree");
}

TEST(FolderPathGuard, RefusesAFolderOnThePathOrEnteredBefore) {
  using Step = FolderPathGuard::Step;
  // Enter takes a device and an inode, and Leave drops the last folder entered. The refused third
  // call must put nothing on the path. The two Leave calls then remove (2,10) and (1,11), so
  // (1,11) is Again; had the refusal been put on the path, (1,11) would still be there and give
  // Cycle.
  FolderPathGuard guard;
  EXPECT_EQ(guard.Enter(1, 10), Step::Entered);
  EXPECT_EQ(guard.Enter(1, 11), Step::Entered);
  EXPECT_EQ(guard.Enter(1, 10), Step::Cycle);
  EXPECT_EQ(guard.Enter(2, 10), Step::Entered) << "same inode on another device is another folder";
  guard.Leave();
  guard.Leave();
  EXPECT_EQ(guard.Enter(1, 11), Step::Again) << "a folder left is not walked a second time";
  EXPECT_EQ(guard.Enter(1, 12), Step::Entered);
  // The four are (1,10), (1,11), (2,10) and (1,12): refusals are not counted, and leaving a folder
  // does not lower the count.
  EXPECT_EQ(guard.FoldersEntered(), 4u);
}

// A link to a folder that holds the walk's root, or holds a folder reached
// through a link, leads back over the tree: the walk names it a Loop. A
// link elsewhere is followed the first time it is met, and named Again
// after.
TEST(FolderPathGuard, FoldersHoldingTheRootOrALinkedFolderAreOnThePath) {
  std::string pattern = (fs::temp_directory_path() / "direnum-up-XXXXXX").string();
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  const std::string top = pattern;
  for (const char* file : {"/tree/a.txt", "/tree/deep/b.txt", "/outside/c.txt", "/elsewhere/d.txt"}) {
    fs::create_directories(fs::path(top + file).parent_path());
    std::ofstream(top + file) << "abc";
  }
  fs::create_directory_symlink(top, top + "/tree/deep/up");                  // the tree's parent
  fs::create_directory_symlink("/", top + "/tree/root");                     // the top of everything
  fs::create_directory_symlink(top + "/outside", top + "/tree/out");         // followed
  fs::create_directory_symlink(top + "/outside", top + "/tree/deep/out2");   // followed again
  fs::create_directory_symlink(top, top + "/outside/back");                  // holds the tree: a cycle
  fs::create_directory_symlink(top + "/elsewhere", top + "/outside/away");   // followed
  fs::create_directory_symlink(top + "/outside", top + "/elsewhere/round");  // holds where it came from

  std::map<std::string, SkipReason> skipped;
  Names visited;
  WalkOptions options;
  // top has no closing slash, so the names here start with "/tree".
  options.onSkip = [&](const std::string& path, SkipReason why) { skipped[path.substr(top.size())] = why; };
  ASSERT_EQ(WalkDirectory(top + "/tree", options,
                          [&](const std::string& path, const TSearchRec& rec) {
                            if (!(rec.Attr & faDirectory)) visited.push_back(path.substr(top.size()));
                            return WalkAction::Continue;
                          }),
            0);
  // Sorted by bytes, so the comparison below does not depend on the order of the walk.
  std::sort(visited.begin(), visited.end());
  EXPECT_EQ(visited, (Names{"/tree/a.txt", "/tree/deep/b.txt", "/tree/deep/out2/away/d.txt",
                            "/tree/deep/out2/c.txt"}));
  // "deep" comes before "out", so "/outside" is first entered as "deep/out2", and "/tree/out" is
  // Again by the time it is met. Inside, "back" leads to a folder that holds the tree, and
  // "away/round" leads to "/outside" while the walk is still in it, so both are Loop.
  EXPECT_EQ(skipped, (std::map<std::string, SkipReason>{{"/tree/deep/out2/away/round", SkipReason::Loop},
                                                        {"/tree/deep/out2/back", SkipReason::Loop},
                                                        {"/tree/deep/up", SkipReason::Loop},
                                                        {"/tree/out", SkipReason::Again},
                                                        {"/tree/root", SkipReason::Loop}}));
  // remove_all deletes a link and not what it leads to, which matters here because "/tree/root"
  // points at the top of the file system.
  fs::remove_all(top);
}

// Kernel folders link across each other by the thousand, with no link to a
// parent among them: two ladders of folders, one in the tree and one
// outside it, where every rung links twice to the next. Followed as
// copies, the links would bring 2^12 paths to the last rung of each; the
// walk goes through each folder once and counts each file once, the bytes
// the two ladders really hold.
TEST(FolderPathGuard, AWalkGoesThroughEachFolderOnceHoweverManyLinksLeadThere) {
  std::string pattern = (fs::temp_directory_path() / "direnum-ladder-XXXXXX").string();
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  const std::string top = pattern;
  constexpr int kRungs = 12;
  std::int64_t real_bytes = 0;
  std::set<std::string> real_folders;
  for (const char* ladder : {"/tree/d", "/shared/s"}) {
    for (int i = 0; i < kRungs; ++i) {
      const std::string rung = top + ladder + std::to_string(i);
      fs::create_directories(rung);
      real_folders.insert(rung);
      // Rung i holds i + 1 bytes, so one ladder adds up to 1 + 2 + ... + 12 = 78 and both to 156.
      // Different sizes make a missed or repeated rung show in the sum.
      std::ofstream(rung + "/f.txt") << std::string(i + 1, 'x');
      real_bytes += i + 1;
      if (i + 1 < kRungs) {
        // For the first ladder this gives "../d1" in "d0", which resolves to the next rung beside
        // it. The last rung gets no links, so no path leads back.
        const std::string next = "../" + fs::path(ladder).filename().string() + std::to_string(i + 1);
        fs::create_directory_symlink(next, rung + "/n1");
        fs::create_directory_symlink(next, rung + "/n2");
      }
    }
  }
  fs::create_directory_symlink(top + "/shared/s0", top + "/tree/out1");
  fs::create_directory_symlink(top + "/shared/s0", top + "/tree/out2");

  std::int64_t bytes = 0;
  std::map<std::pair<std::uint64_t, std::uint64_t>, int> walked;
  int skipped_again = 0;
  WalkOptions options;
  options.onSkip = [&](const std::string&, SkipReason why) { skipped_again += why == SkipReason::Again; };
  ASSERT_EQ(WalkDirectory(top + "/tree", options,
                          [&](const std::string&, const TSearchRec& rec) {
                            // Counted by device and inode, not by path, because the outside rungs
                            // are reached under names such as "out1/n1/n1". The root of the walk
                            // is not passed to the callback, so "/tree" is not among the 24
                            // folders expected.
                            if (rec.Attr & faDirectory)
                              ++walked[{rec.Device, rec.Inode}];
                            else
                              bytes += rec.Size;
                            return WalkAction::Continue;
                          }),
            0);
  EXPECT_EQ(bytes, real_bytes);
  EXPECT_EQ(walked.size(), real_folders.size());
  for (const auto& [folder, times] : walked) EXPECT_EQ(times, 1);
  // Both links of each rung in the tree (its folders are walked where they
  // stand), the second link of each rung outside, and the second way out.
  EXPECT_EQ(skipped_again, 2 * (kRungs - 1) + (kRungs - 1) + 1);
  fs::remove_all(top);
}

}  // namespace
