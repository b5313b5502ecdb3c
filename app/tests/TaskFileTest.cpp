#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <limits>
#include <random>
#include <string>

#include "app/TaskFile.h"
#include "platform/core/AtomicFile.h"
#include "platform/core/Formats.h"

namespace {

TTaskNode Node(std::string text, std::vector<TTaskNode> children = {}) {
  return {std::move(text), std::move(children)};
}

TEST(TaskFile, TheDocumentedExampleReadsAndWritesBack) {
  const std::string line = R"(My Disc 3_7_09(C:\a.txt*1,024()#Docs(D:\Music*12,345,678()#)#)#)";
  const TTaskNode root = ParseTaskText(line + "\r\n");
  EXPECT_EQ(root.Text, "My Disc 3_7_09");
  ASSERT_EQ(root.Children.size(), 2u);
  EXPECT_EQ(root.Children[0].Text, R"(C:\a.txt*1,024)");
  EXPECT_TRUE(root.Children[0].IsEntry());
  EXPECT_EQ(root.Children[1].Text, "Docs");
  EXPECT_FALSE(root.Children[1].IsEntry());
  ASSERT_EQ(root.Children[1].Children.size(), 1u);
  EXPECT_EQ(root.Children[1].Children[0].Text, R"(D:\Music*12,345,678)");
  EXPECT_EQ(SerializeTaskNode(root), line);
  EXPECT_EQ(CompilationSize(root), 1024 + 12345678);
}

TEST(TaskFile, NamesWithParenthesesFollowTheGrammar) {
  // A ")" inside a name is harmless.
  const TTaskNode survives = Node("Disc", {Node("Best of) 2005", {Node("/music/a.mp3*10")})});
  EXPECT_EQ(SerializeTaskNode(ParseTaskText(SerializeTaskNode(survives))), SerializeTaskNode(survives));
  // "(" anywhere and ")" at the start of a name are escaped, so they survive.
  for (const char* name : {"Tracks (2005)", "Photos (2019)", ")intro", "((", "a()#b", "()[", "/x/Photos (2019)*1,024"}) {
    const TTaskNode read = ParseTaskText(SerializeTaskNode(Node("Disc (1)", {Node(name, {Node("f")})})));
    EXPECT_EQ(read.Text, "Disc (1)");
    ASSERT_EQ(read.Children.size(), 1u) << name;
    EXPECT_EQ(read.Children[0].Text, name);
    ASSERT_EQ(read.Children[0].Children.size(), 1u) << name;
    EXPECT_EQ(read.Children[0].Children[0].Text, "f");
  }
  // A file written without escapes still cuts a name at its "(".
  const TTaskNode old = ParseTaskText("Disc(Tracks (2005)()#)#)#");
  ASSERT_EQ(old.Children.size(), 1u);
  EXPECT_EQ(old.Children[0].Text, "Tracks ");
}

TEST(TaskFile, DamagedTextEndsAtTheEndOfTheText) {
  struct Case {
    const char* text;
    const char* written_back;
  } const cases[] = {
      {"", "()#"},
      {"Just a name", "Just a name()#"},
      {"Disc(Folder(", "Disc(Folder()#)#"},
      {"Disc()x)y(a()#)#", "Disc(x)y(a()#)#)#"},
      {"Disc())))", "Disc()#"},
      {"Disc(a()#)#trailing(b()#)#", "Disc(a()#)#"},
  };
  for (const Case& c : cases) EXPECT_EQ(SerializeTaskNode(ParseTaskText(c.text)), c.written_back) << c.text;
}

TEST(TaskFile, TooDeepATreeIsRefused) {
  std::string deep = "Disc";
  for (int i = 0; i <= kMaxTaskDepth; ++i) deep += "(f";
  EXPECT_THROW(ParseTaskText(deep), EReadError);
  std::string fine = "Disc";
  for (int i = 0; i < 50; ++i) fine += "(f";
  EXPECT_NO_THROW(ParseTaskText(fine));
}

// Every task file ever written reads as before; what is not one is refused
// with its name, whatever the lenient grammar would have made of it.
TEST(TaskFile, AFileIsTakenOnlyWhenItIsATaskFile) {
  const std::string example = R"(My Disc 3_7_09(C:\a.txt*1,024()#Docs(D:\Music*12,345,678()#)#)#)";
  const char* const taken[] = {
      "Disc()#",
      "()#",
      "Disc()#\r\n",
      "Disc(/a.txt*1,024()#)#\r\n\r\n  \t",
      "Disc(Tracks (2005)()#)#)#",  // written before names were escaped
      "Disc()a()#)#",               // a stray ")" is passed over
  };
  for (const char* text : taken) {
    EXPECT_EQ(SerializeTaskNode(ReadTaskFileText(text, "t.tsk")), SerializeTaskNode(ParseTaskText(text)))
        << text;
  }
  EXPECT_EQ(SerializeTaskNode(ReadTaskFileText(example + "\r\n", "t.tsk")), example);
  for (const char* name :
       {"Tracks (2005)", ")intro", "a()#b", "()[", "/x/Photos (2019)*1,024", "Café 数据"}) {
    const std::string line = SerializeTaskNode(Node("Disc (1)", {Node(name, {Node("/f*1")})}));
    EXPECT_EQ(SerializeTaskNode(ReadTaskFileText(line + "\r\n", "t.tsk")), line) << name;
  }

  std::string deep = "Disc";
  for (int i = 0; i <= kMaxTaskDepth; ++i) deep += "(f";
  for (int i = 0; i <= kMaxTaskDepth; ++i) deep += ")#";
  const std::string refused[] = {
      "",
      "\r\n",
      "Just a name",
      "Disc(Folder(",
      "Disc(a()#)#trailing(b()#)#",
      std::string("Di\0sc()#", 8),
      std::string("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR()#)#", 22),
      deep,
  };
  for (const std::string& text : refused) {
    try {
      ReadTaskFileText(text, "/home/me/garbage.tsk");
      ADD_FAILURE() << "taken: " << text.substr(0, 40);
    } catch (const ENotTaskFile& e) {
      EXPECT_EQ(e.Message().rfind("\"/home/me/garbage.tsk\" is not a task file", 0), 0) << e.Message();
    }
  }
  // Random bytes, which the grammar alone reads as a disc of made-up entries.
  std::mt19937 random(27);
  for (int round = 0; round < 300; ++round) {
    std::string bytes(1 + random() % 4096, '\0');
    for (char& c : bytes) c = static_cast<char>(random());
    EXPECT_THROW(ReadTaskFileText(bytes, "random.tsk"), ENotTaskFile) << "round " << round;
  }
}

// A name of a disc or folder is typed on one line, and the program never
// writes one holding a line break or another control character, or bytes
// that are no text: junk before a tree would otherwise become the disc's
// name (and its volume id), and a folder name would show on two lines. A
// host path may hold either, and an entry keeps it.
TEST(TaskFile, ADiscOrFolderNameTheProgramNeverWritesIsNoTaskFile) {
  const std::string junk(100000, 'X');
  struct Case {
    std::string text;
    const char* why;  // after "is not a task file: "
  } const refused[] = {
      {junk + "\r\nMy Disc(/a.txt*1()#)#\r\n", "the name of its disc holds a line break"},
      {"My\nDisc()#", "the name of its disc holds a line break"},
      {"My\rDisc()#", "the name of its disc holds a line break"},
      {"My\tDisc()#", "the name of its disc holds a control character"},
      {"My\x7f"
       "Disc()#",
       "the name of its disc holds a control character"},
      {"My*Disc\x01()#", "the name of its disc holds a control character"},
      {"My \xff\xfe Disc()#", "the name of its disc holds bytes that are no text"},
      {"Disc(Docs(Old\nPhotos(/a.txt*1()#)#)#)#", "a folder name in it holds a line break"},
      {"Disc(Bad\xc3(/a.txt*1()#)#)#", "a folder name in it holds bytes that are no text"},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.text.substr(0, 40));
    try {
      ReadTaskFileText(c.text, "/home/me/junk.tsk");
      ADD_FAILURE() << "taken";
    } catch (const ENotTaskFile& e) {
      EXPECT_EQ(e.Message(), std::string("\"/home/me/junk.tsk\" is not a task file: ") + c.why + ".");
    }
  }
  const std::string taken[] = {
      "Disc(/home/me/two\nlines.txt*1()#)#\r\n",
      "Disc(/home/me/raw\xff.txt*1()#)#\r\n",
      "Café 数据()#\r\n",
  };
  for (const std::string& text : taken) EXPECT_NO_THROW(ReadTaskFileText(text, "t.tsk")) << text;
}

// A tree of more entries and folders than a disc holds is refused before
// it is read whole (loading it would hold the window for minutes, and a
// task file may be 256 MiB of them); one of as many as a disc holds is read.
TEST(TaskFile, ATreeOfMoreEntriesThanADiscHoldsIsNoTaskFile) {
  const auto tree = [](std::size_t entries) {
    std::string text = "Disc(";
    for (std::size_t i = 0; i < entries; ++i) text += "/a*1()#";
    return text + ")#\r\n";
  };
  // The root is a node too.
  EXPECT_EQ(ReadTaskFileText(tree(kMaxTaskNodes - 1), "t.tsk").Children.size(), kMaxTaskNodes - 1);
  try {
    ReadTaskFileText(tree(kMaxTaskNodes), "/home/me/huge.tsk");
    ADD_FAILURE() << "taken";
  } catch (const ENotTaskFile& e) {
    EXPECT_EQ(e.Message(),
              "\"/home/me/huge.tsk\" is not a task file: it holds more than 600000 entries and "
              "folders, more than a disc holds.");
  }
}

TEST(TaskFile, FilesThatCannotBeTaskFilesAreNotRead) {
  char folder[] = "/tmp/burner-task-XXXXXX";
  ASSERT_NE(::mkdtemp(folder), nullptr);
  const std::string dir = folder;
  const std::string fifo = dir + "/pipe.tsk";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Nobody writes into the pipe: reading it would wait for ever.
  EXPECT_THROW(ReadTaskFile(fifo), ENotTaskFile);
  EXPECT_THROW(ReadTaskFile(dir), ENotTaskFile);
  EXPECT_THROW(ReadTaskFile(dir + "/missing.tsk"), EFOpenError);
  const std::string good = dir + "/good.tsk";
  WriteFileAtomically(good, "Disc(/a*1()#)#\r\n");
  EXPECT_EQ(ReadTaskFile(good).Children.size(), 1u);
  std::filesystem::remove_all(dir);
}

TEST(TaskFile, SizesCountOnlyTheDigitsOfTheSizeText) {
  constexpr std::int64_t kLargest = std::numeric_limits<std::int64_t>::max();
  struct Case {
    const char* text;
    std::int64_t bytes;
  } const cases[] = {
      {"/a*1,024", 1024},
      {"/a*1.024", 1024},
      {"/a*", 0},
      {"/a*n/a", 1},
      {"Folder", 0},
      {"/odd*name*5", 5},
      {"/take1*part2*3", 3},  // a "*" in the path: its digits are no part of the size
      {"/star*", 0},
      {"/big*5,368,709,120", 5368709120LL},
      // Beyond 64 bits: held at the largest, which no disc holds.
      {"/huge*1234567890123456789012", kLargest},
      {"/edge*9,223,372,036,854,775,807", kLargest},
      {"/over*9,223,372,036,854,775,808", kLargest},
  };
  for (const Case& c : cases) EXPECT_EQ(CompilationSize(Node(c.text)), c.bytes) << c.text;
  EXPECT_EQ(CompilationSize(Node("Disc", {Node("/a*1,000"), Node("F", {Node("/b*24"), Node("/c*")})})), 1024);
  // Ten entries whose sizes fit but whose total does not: the total is held
  // at the largest, never wrapped round to a negative size.
  TTaskNode ten = Node("Disc");
  for (int i = 0; i < 10; ++i)
    ten.Children.push_back(Node("/e" + std::to_string(i) + "*999,999,999,999,999,999"));
  EXPECT_EQ(CompilationSize(ten), kLargest);
  ten.Children.resize(2);
  EXPECT_EQ(CompilationSize(ten), 1999999999999999998LL);
}

TEST(TaskFile, EveryPathTheHostAllowsRoundTrips) {
  // Names hold every character the format uses: "*" between path and size,
  // "(" before children, ")#" after them.
  struct Case {
    const char* path;
    std::int64_t size;
  } const cases[] = {
      {"/home/u/take*2.wav", 1024},
      {"/home/u/*", 7},
      {"/home/u/a*1,024*", 0},
      {"*", 5},
      {"/home/u/Tracks (2005)", 12345678},
      {")lead/a", 3},
      {"/home/u/a)#b()#", 42},
      {"/home/u/()[ and ()]", 1},
      {"/home/u/#1", 0},
      {"/home/u/line\nbreak\r", 9},
      {"/home/u/\xC3\xA9t\xC3\xA9 *(1)*", 5368709120LL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const std::string entry = TaskEntryText(c.path, TaskSizeText(c.size));
    const TTaskNode root = Node("Disc", {Node("Docs", {Node(entry)}), Node(entry)});
    const TTaskNode back = ReadTaskFileText(SerializeTaskNode(root) + "\r\n", "t.tsk");
    ASSERT_EQ(back.Children.size(), 2u);
    ASSERT_EQ(back.Children[0].Children.size(), 1u);
    for (const TTaskNode* node : {&back.Children[0].Children[0], &back.Children[1]}) {
      EXPECT_TRUE(node->IsEntry());
      const std::optional<TTaskEntry> split = SplitTaskEntry(node->Text);
      ASSERT_TRUE(split);
      EXPECT_EQ(split->Source, c.path);
      EXPECT_EQ(split->SizeText, TaskSizeText(c.size));
    }
    EXPECT_EQ(back.Children[0].Text, "Docs");
    EXPECT_EQ(CompilationSize(back), 2 * c.size);
  }
  EXPECT_FALSE(SplitTaskEntry("Folder"));
}

// A task's sources that went are taken out of its tree wherever they lie,
// in tree order; folders of the disc stay, and what is left is counted.
TEST(TaskFile, GoneEntriesAreTakenOutInTreeOrder) {
  TTaskNode root = Node("Disc", {Node("/gone/a*1"), Node("Docs", {Node("/kept/b*2"), Node("/gone/c (1)*3")}),
                                 Node("/kept/d*4")});
  const auto gone = [](const std::string& source) { return source.rfind("/gone/", 0) == 0; };
  EXPECT_EQ(TakeOutEntries(root, gone), (std::vector<std::string>{"/gone/a", "/gone/c (1)"}));
  EXPECT_EQ(SerializeTaskNode(root), "Disc(Docs(/kept/b*2()#)#/kept/d*4()#)#");
  EXPECT_EQ(CountEntries(root), 2u);
  EXPECT_TRUE(TakeOutEntries(root, gone).empty());
  TakeOutEntries(root, [](const std::string&) { return true; });
  EXPECT_EQ(CountEntries(root), 0u);
  EXPECT_EQ(root.Children.size(), 1u) << "the folder Docs stays";
}

TEST(TaskFile, SizeTextAndCapacityBar) {
  EXPECT_EQ(TaskSizeText(0), "");
  EXPECT_EQ(TaskSizeText(1024), "1,024");
  EXPECT_EQ(TaskSizeText(12345678), "12,345,678");
  {
    FormatSettings german;
    german.ThousandSeparator = ".";
    german.DecimalSeparator = ",";
    ScopedFormatSettings scoped(german);
    EXPECT_EQ(TaskSizeText(1024), "1.024");
  }
  struct Case {
    std::int64_t bytes, megabytes, width;
  } const cases[] = {
      {0, 0, 0},
      {1048576 / 2, 0, 0},               // half a megabyte rounds to the even 0
      {1048576 * 3 / 2, 2, 0},           // 1.5 MB rounds to 2
      {5250LL * 1048576, 5250, 969},     // the end of the scale
      {700LL * 1048576, 700, 129},       // 129.2
      {10500LL * 1048576, 10500, 1938},  // nothing limits the width
      // but a window's size: the bar fills its row
      {std::numeric_limits<std::int64_t>::max(), 8796093022208LL, 32767},
  };
  for (const Case& c : cases) {
    const TCapacityBar bar = CapacityBarFor(c.bytes);
    EXPECT_EQ(bar.Megabytes, c.megabytes) << c.bytes;
    EXPECT_EQ(bar.Width, c.width) << c.bytes;
    EXPECT_EQ(bar.Hint, std::to_string(c.megabytes) + " MB");
  }
}

}  // namespace
