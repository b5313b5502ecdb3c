// A data burn cut by the program's end on a DVD+RW, blank and holding an
// earlier disc: the quit question before it, the line on stderr and the
// backup task's log line after it say what the disc holds, in the
// recorder's words for that disc, and xorriso reads the disc as they say.
// (A DVD+RW has no unfinished session: only what was held back to go last
// decides what a reader finds.)

#include <QDateTime>
#include <atomic>
#include <chrono>
#include <thread>

#include "app/ProgramEnd.h"
#include "app/QuitGuard.h"
#include "app/TaskFile.h"
#include "app/schedule.h"
#include "app/tests/DialogRig.h"
#include "app/tests/ScheduleRig.h"
#include "app/tests/WindowRig.h"
#include "platform/gui/testmain/Patience.h"
#include "platform/gui/testmain/StderrOf.h"
#include "recorder/CutBurnText.h"
#include "recorder/tests/IsoTestSupport.h"

namespace {

using apptest::WindowRig;

class CutBurnWords : public apptest::ScratchFolderTest {};

TEST_F(CutBurnWords, TheQuitQuestionTheEndsLineAndTheLogSayWhatTheDVDPlusRWHolds) {
  if (isotest::Shell("command -v xorriso >/dev/null") != 0) GTEST_SKIP() << "xorriso is not installed";
  Write("old/earlier.txt", "burned before\n");
  Write("src/docs/a.bin", isotest::Pattern(3000000, 7));
  for (const bool earlier : {false, true}) {
    SCOPED_TRACE(earlier ? "a DVD+RW holding an earlier disc" : "a blank DVD+RW");
    apptest::DialogRig d({{'E', VirtualMedium::DvdPlusRw}}, "", true);
    WindowRig& rig = d.rig;
    TForm1& main = *rig.form;
    TScheduleForm& schedule = *d.schedule;
    const QDateTime noon(QDate(2026, 3, 20), QTime(12, 0, 0));
    rig.clock.Set(Clock::TimePoint(std::chrono::seconds(noon.toSecsSinceEpoch())));
    if (earlier) d.BurnSession('E', QPath("old"), false);

    // A backup task due now, its compilation the backup folder.
    const TScheduleTask task = scheduletest::StoreBackupTask(schedule, rig, QPath("src/docs"));

    // Its burn held at its tenth block write while the user quits.
    std::atomic<int> writes{0};
    std::atomic<bool> held{false}, release{false};
    rig.hooks.at('E')->before = [&](const ScsiCommand& command) {
      if (command.opcode() != 0x2A || ++writes != 10) return;
      held = true;
      for (int i = 0; i < 6000 && !release; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    };
    schedule.Timer1Timer();
    ASSERT_TRUE(QTest::qWaitFor([&] { return held.load(); }, kPatienceMs)) << d.Log().toStdString();
    ASSERT_EQ(main.RunningWork(), TRunningWork::DataBurn);

    const QString question = QuitQuestion(CurrentQuitSituation(TQuitWay::TrayExit)).Text;
    EXPECT_TRUE(question.contains(QString::fromStdString(WhatAnAbortWouldLeave(dtDVDPlusRW, false, earlier))))
        << question.toStdString();
    EXPECT_FALSE(question.contains("unfinished session")) << question.toStdString();

    main.qcdb().Abort();
    release = true;
    const QString line = StderrOf([] { StopWorkAtEnd(); });
    rig.hooks.at('E')->before = nullptr;
    ASSERT_TRUE(d.WaitForFinish()) << d.Log().toStdString();
    const std::string log = isotest::ReadAll(TScheduleForm::LogFile().toStdString());

    const std::string holds =
        earlier ? "its earlier contents are still there and read as before, without the new files."
                : "so it holds no file system, as before the burn.";
    for (const std::string& words : {line.toStdString(), log}) {
      EXPECT_NE(words.find(holds), std::string::npos) << words;
      EXPECT_EQ(words.find("unfinished session"), std::string::npos) << words;
    }
    EXPECT_NE(log.find("Backup task not written:" + task.TaskFile), std::string::npos) << log;
    // The burn dialog's log gives the same words.
    EXPECT_TRUE(d.Log().contains(QString::fromStdString(holds))) << d.Log().toStdString();

    // As the words say: the earlier tree whole and nothing new, or nothing.
    std::string out;
    isotest::Shell("xorriso -abort_on NEVER -indev " + isotest::Q(rig.Disc('E', Path("disc.iso"))) +
                       " -find / -exec lsdl 2>&1",
                   &out);
    EXPECT_EQ(out.find("a.bin"), std::string::npos) << out;
    EXPECT_EQ(out.find("earlier.txt") != std::string::npos, earlier) << out;
    ForgetProgramEndForTests();
  }
}

}  // namespace
