// The main thread asks the drive about its disc while a burn writes to it,
// as a window's timer may: each question waits for the write in flight,
// gets the drive's own answer, and the burn goes on as it would alone.

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "recorder/tests/BurnFixture.h"

namespace {

using burntest::BurnRig;
using isotest::Pattern;
using isotest::WriteFile;

class BurnPoll : public isotest::ImageTest {};

TEST_F(BurnPoll, TheMainThreadsQuestionsDuringABurnGetTheirOwnAnswers) {
  WriteFile(Path("src/a.bin"), Pattern(6000000, 7));
  WriteFile(Path("src/sub/b.txt"), "second file");
  BurnRig rig(VirtualMedium::DvdPlusR);
  rig.Add(Path("src"));
  TQCDBurner& r = *rig.rec;

  // Every eighth WRITE(10), while it is with the drive, leaves the main
  // thread a question to ask; the main thread runs it as soon as it can.
  std::atomic<int> writes{0}, asked{0};
  std::vector<std::string> answers;
  rig.hook->before = [&](const ScsiCommand& command) {
    if (command.opcode() != 0x2A || ++writes % 8 != 0) return;
    ++asked;
    rig.dispatcher.Post([&] {
      const TMediumState state = r.GetMediumState();
      std::string answer = state == TMediumState::Ready ? "ready" : "not ready";
      answer += " [" + r.LastError() + "] " + DiscTypeName(r.GetDiscType());
      answers.push_back(answer);
    });
  };
  const std::string text = rig.BurnCompilation();
  rig.hook->before = nullptr;
  rig.dispatcher.RunPending();

  EXPECT_EQ(text, "");
  ASSERT_GE(asked, 10);
  EXPECT_EQ(answers, std::vector<std::string>(static_cast<std::size_t>(asked.load()), "ready [] DVD+R"));
  const std::string image = Path("disc.iso");
  rig.vrec->ExportIso(image);
  CheckWithPeers(image, Path("src"));
}

}  // namespace
