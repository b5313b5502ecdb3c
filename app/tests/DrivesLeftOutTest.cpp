// What the start says of the drives it leaves out of its drive lists: each
// drive whose probe failed is named once on stderr with the probe's reason;
// the drives another program holds are said in a box as well.

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/tests/WindowRig.h"

namespace {

using apptest::WindowRig;

// The lines of `text` that name a drive ("burner: X: ..."), in their order.
std::vector<std::string> DriveLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (line.size() > 10 && line.compare(0, 8, "burner: ") == 0 && line[9] == ':') lines.push_back(line);
  return lines;
}

// The letters of the drives in the main window's drive list.
std::string ListedLetters(TForm1& form) {
  std::string letters;
  for (int i = 0; i < form.cbDrives->Items()->Count(); ++i) {
    const QString id = form.cbDrives->Items()->Strings(i);
    letters += id.at(id.indexOf(',') + 1).toLatin1();
  }
  return letters;
}

// One machine holds a drive of each kind the probe fails on, beside one that
// answers: a real drive the user may not open, recorders whose state file is
// corrupt or whose interrupted change of disc cannot be finished, and one
// another program holds.
TEST(DrivesLeftOut, EachIsNamedOnceWithItsReason) {
  std::unique_ptr<VirtualRecorder> holder;  // the other program's hold on G
  std::string files, root;
  const auto lay_out = [&](WindowRig& r) {
    files = r.machine.files.path();
    root = r.machine.machine.dir.path();
    r.machine.machine.AddDrive(0, "0:0:0:0", true);
    r.machine.kernel.open_errors = {{O_RDWR, EACCES}, {O_RDONLY, EACCES}};
    r.machine.files.Write("F.img.state", "version = 2\n");
    const std::string other = files + "/other.txt";  // no file of H's
    r.machine.files.Write("H.img.state.journal", "burner commit journal 2\nremove " +
                                                     std::to_string(other.size()) + ":" + other + "\nend\n");
    VirtualRecorderConfig config;
    config.image_path = files + "/G.img";
    holder = VirtualRecorder::Open(config);
    r.dialogs.AnswerMessage(mrOk);
  };
  testing::internal::CaptureStderr();
  WindowRig rig({{'E', VirtualMedium::CdR},
                 {'F', VirtualMedium::CdR},
                 {'G', VirtualMedium::CdR},
                 {'H', VirtualMedium::CdR}},
                lay_out);
  const std::string said = testing::internal::GetCapturedStderr();

  const std::string left_out = "; the drive is left out of the drive lists";
  const struct {
    const char* kind;
    std::string line;
  } rows[] = {
      {"a device the user may not open",
       "burner: D: " + root + "/dev/sr0 cannot be opened: Permission denied" + left_out},
      {"a corrupt state file",
       "burner: F: Invalid virtual recorder state \"" + files +
           "/F.img.state\", line 1: version 2 is not supported (this program reads version 1)" + left_out},
      {"another program holds it (said as before)",
       "burner: G: The virtual recorder \"" + files +
           "/G.img.state\" is in use by another program (process " + std::to_string(::getpid()) +
           ", another copy of this one)"},
      {"an interrupted change of disc that cannot be finished",
       "burner: H: The virtual drive \"" + files +
           "/H.img.state\" was left half changed by a change of disc that was interrupted, and the change "
           "cannot be finished: The commit journal \"" + files + "/H.img.state.journal\" names \"" + files +
           "/other.txt\", which is none of the files it may remove. Remove \"" + files +
           "/H.img.state.journal\" and put a disc in again (vdrive insert or import)" + left_out},
  };
  const std::vector<std::string> lines = DriveLines(said);
  ASSERT_EQ(lines.size(), std::size(rows)) << said;
  for (std::size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i], rows[i].line) << rows[i].kind;

  EXPECT_EQ(ListedLetters(*rig.form), "E");
  // The drives left out for their files keep the files they had: the
  // program made none, no lock file either.
  for (const auto& [letter, kept] : {std::pair{'F', "F.img.state"}, std::pair{'H', "H.img.state.journal"}}) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(files)) {
      const std::string name = entry.path().filename().string();
      if (name.starts_with(std::string(1, letter) + ".")) names.push_back(name);
    }
    EXPECT_EQ(names, std::vector<std::string>{kept}) << letter;
  }
  // One box, for the drive in use alone, in its words.
  const auto& calls = rig.dialogs.Calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].message.text.toStdString(),
            "These drives are in use and are left out of the drive lists:\n\n" + rows[2].line.substr(8) +
                "\n\nClose the program that holds them, then start this one again to use them.");
}

}  // namespace
