// Continuing a disc: burn a session, import it, add files, burn a second
// one; peers read the exported disc and see both sessions' files in the
// second, byte for byte, and the first session as it was.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <thread>
#include <vector>

#include "recorder/tests/BurnFixture.h"
#include "recorder/xrDriveWait.h"
#include "TestPaths.h"

namespace {

using burntest::BurnRig;
using isotest::Pattern;
using isotest::Q;
using isotest::ReadAll;
using isotest::Shell;
using isotest::WriteFile;

class MultiSession : public isotest::ImageTest {
 protected:
  // xorriso's view of the session at `sector`, extracted into `out`.
  void ExtractSession(const std::string& disc, std::uint32_t sector, const std::string& out) {
    std::filesystem::remove_all(out);
    std::string text;
    ASSERT_EQ(Shell("xorriso -abort_on FAILURE -indev " + Q(disc) + " -load sbsector " + std::to_string(sector) +
                        " -osirrox on -extract / " + Q(out),
                    &text),
              0)
        << text;
    std::filesystem::permissions(out, std::filesystem::perms::owner_all, std::filesystem::perm_options::add);
    for (auto& e : std::filesystem::recursive_directory_iterator(out)) {
      std::filesystem::permissions(e.path(), std::filesystem::perms::owner_all, std::filesystem::perm_options::add);
    }
  }
};

TEST_F(MultiSession, SecondSessionHoldsBothAndPeersReadEach) {
  WriteFile(Path("one/readme.txt"), "first\n");
  WriteFile(Path("one/Folder/first.bin"), Pattern(700000, 1));
  WriteFile(Path("two/second.bin"), Pattern(500000, 2));
  WriteFile(Path("two/Folder/more.txt"), "added later\n");
  // Both sessions' trees together, as session 2 must show them.
  WriteFile(Path("both/readme.txt"), "first\n");
  WriteFile(Path("both/Folder/first.bin"), Pattern(700000, 1));
  WriteFile(Path("both/second.bin"), Pattern(500000, 2));
  WriteFile(Path("both/Folder/more.txt"), "added later\n");

  for (const auto medium : {VirtualMedium::CdR, VirtualMedium::DvdPlusR, VirtualMedium::DvdPlusRw,
                            VirtualMedium::DvdRwRestricted, VirtualMedium::DvdRam}) {
    SCOPED_TRACE(MediumKey(medium));
    const bool overwrite = SpecOf(medium).recording == RecordingKind::Overwrite;
    BurnRig rig(medium, true);
    rig.Add(Path("one"));
    DrvLib().CurrentDiscType = rig.rec->GetDiscType();
    ASSERT_EQ(rig.BurnCompilation(), "");

    rig.rec->InitCompilation(600000, 20000);
    ASSERT_TRUE(rig.rec->ImportSession(-1, nullptr));
    rig.Add(Path("two"));
    ASSERT_EQ(rig.BurnCompilation(), "");
    const std::uint32_t start = static_cast<std::uint32_t>(rig.rec->Layout().SessionStart);
    EXPECT_GT(start, 0u);
    const auto summary = rig.vrec->Summary();
    if (!overwrite) {
      EXPECT_EQ(summary.sessions, 2u);
    }

    const std::string disc = Path("disc.iso");
    rig.vrec->Save();
    std::string out;
    const std::string vdrive = std::string(BurnerBinaryDir()) + "/bin/vdrive";
    if (std::filesystem::exists(vdrive)) {
      ASSERT_EQ(Shell(Q(vdrive) + " export " + Q(rig.vrec->ImagePath()) + " " + Q(disc), &out), 0) << out;
    } else {
      rig.vrec->ExportIso(disc);
    }
    // The second session: plain ISO, Joliet and the volume descriptor.
    const std::string offset = overwrite ? "" : " -T " + std::to_string(start);
    ASSERT_EQ(Shell("isoinfo -d -i " + Q(disc) + offset, &out), 0) << out;
    EXPECT_NE(out.find("Joliet"), std::string::npos) << out;
    ASSERT_EQ(Shell("isoinfo -J -l -i " + Q(disc) + offset, &out), 0) << out;
    EXPECT_NE(out.find("first.bin"), std::string::npos) << out;
    EXPECT_NE(out.find("second.bin"), std::string::npos) << out;
    ASSERT_EQ(Shell("xorriso -indev " + Q(disc) + " -toc -load sbsector " + std::to_string(start) + " -find /", &out),
              0)
        << out;
    EXPECT_NE(out.find("'/Folder/more.txt'"), std::string::npos) << out;
    EXPECT_NE(out.find("'/Folder/first.bin'"), std::string::npos) << out;

    ExtractSession(disc, start, Path("got2"));
    ExpectSameTree(Path("both"), Path("got2"));
    if (!overwrite) {
      // Sequential media keep the first session as it was.
      ExtractSession(disc, 0, Path("got1"));
      ExpectSameTree(Path("one"), Path("got1"));
    }

    // Our own import of the second session sees everything too.
    TQCDBurner reader;
    reader.InitializeASPI(true, "");
    reader.SetDeviceID(reader.Devices.at(0));
    ASSERT_TRUE(reader.ImportSession(-1, nullptr));
    EXPECT_NE(reader.Compilation().FindChild(reader.RootDir(), "second.bin"), nullptr);
    ASSERT_NE(reader.FindDirByPath("\\FOLDER"), nullptr);
    EXPECT_NE(reader.Compilation().FindChild(reader.FindDirByPath("\\FOLDER"), "first.bin"), nullptr);
  }
}

TEST_F(MultiSession, SequentialDvdRwWithASessionIsAppendedNotFormatted) {
  WriteFile(Path("one/old.txt"), "made elsewhere\n");
  WriteFile(Path("two/new.bin"), Pattern(100000, 3));
  std::string out;
  ASSERT_EQ(Shell("xorriso -as mkisofs -quiet -J -o " + Q(Path("one.iso")) + " " + Q(Path("one")), &out), 0) << out;
  BurnRig rig(VirtualMedium::DvdRwSequential);
  rig.vrec->ImportIso(Path("one.iso"), VirtualMedium::DvdRwSequential, false);
  ASSERT_TRUE(rig.rec->ImportSession(-1, nullptr));
  rig.Add(Path("two"));
  ASSERT_EQ(rig.BurnCompilation(), "");
  const auto ops = rig.Opcodes();
  EXPECT_EQ(std::count(ops.begin(), ops.end(), 0x04), 0) << "the disc was formatted";
  EXPECT_GT(rig.rec->Layout().SessionStart, 0);
  EXPECT_EQ(rig.vrec->Summary().sessions, 2u);
  TQCDBurner reader;
  reader.InitializeASPI(true, "");
  reader.SetDeviceID(reader.Devices.at(0));
  ASSERT_TRUE(reader.ImportSession(-1, nullptr));
  TFEntry* old_file = reader.Compilation().FindChild(reader.RootDir(), "old.txt");
  ASSERT_NE(old_file, nullptr);
  std::filesystem::create_directories(Path("x"));
  ASSERT_TRUE(reader.ExtractFile(old_file, Path("x/")));
  EXPECT_EQ(ReadAll(Path("x/old.txt")), "made elsewhere\n");
  EXPECT_NE(reader.Compilation().FindChild(reader.RootDir(), "new.bin"), nullptr);
}

// A burn aborted half way leaves an unfinished session on a write-once disc
// (on DVD-R a partly written reservation, on CD-R a short track, on DVD+R an
// open track). The next burn must not continue that session: a mount reads
// the last session from its first track, which would be the aborted one.
// The new session comes after it and is the disc's last; it carries the
// files of the earlier complete session, never the aborted file. A DVD+RW
// keeps its earlier volume through the abort and goes the same way.
TEST_F(MultiSession, TheBurnAfterAnAbortedOneIsTheLastSessionWithOnlyCompleteSessionsImported) {
  WriteFile(Path("one/readme.txt"), "first\n");
  WriteFile(Path("big/aborted.bin"), Pattern(6 * 1024 * 1024, 4));
  WriteFile(Path("two/Folder/more.txt"), "added after the abort\n");
  WriteFile(Path("both/readme.txt"), "first\n");
  WriteFile(Path("both/Folder/more.txt"), "added after the abort\n");

  struct Case {
    VirtualMedium medium;
    bool earlier_session;
  };
  for (const Case c : {Case{VirtualMedium::DvdR, false}, Case{VirtualMedium::DvdR, true},
                       Case{VirtualMedium::CdR, false}, Case{VirtualMedium::CdR, true},
                       Case{VirtualMedium::DvdPlusR, false}, Case{VirtualMedium::DvdPlusR, true},
                       Case{VirtualMedium::DvdPlusRDl, true}, Case{VirtualMedium::CdRw, true},
                       Case{VirtualMedium::DvdPlusRw, true}}) {
    SCOPED_TRACE(MediumKey(c.medium) + (c.earlier_session ? " after a complete session" : " blank"));
    BurnRig rig(c.medium);
    if (c.earlier_session) {
      rig.Add(Path("one"));
      ASSERT_EQ(rig.BurnCompilation(), "");
      rig.rec->InitCompilation(600000, 20000);
    }
    rig.Add(Path("big"));
    int writes = 0;
    rig.hook->before = [&](const ScsiCommand& cmd) {
      if (cmd.opcode() == 0x2A && ++writes == 20) rig.rec->Abort();
    };
    ASSERT_EQ(rig.BurnCompilation(), "OPERATION ABORTED BY USER");
    rig.hook->before = nullptr;

    // Asked for by its number, the unfinished session gives nothing. (An
    // overwritable disc has one volume, the earlier one, all along.)
    if (SpecOf(c.medium).recording == RecordingKind::Sequential) {
      rig.rec->InitCompilation(600000, 20000);
      EXPECT_FALSE(rig.rec->ImportSession(c.earlier_session ? 2 : 1, nullptr));
      EXPECT_EQ(rig.rec->GetFileCount(), 0);
    }

    // The next task, with Import Session on, as the program runs it.
    rig.rec->InitCompilation(600000, 20000);
    EXPECT_EQ(rig.rec->ImportSession(-1, nullptr), c.earlier_session);
    EXPECT_EQ(rig.rec->Compilation().FindChild(rig.rec->RootDir(), "aborted.bin"), nullptr);
    rig.Add(Path("two"));
    ASSERT_EQ(rig.BurnCompilation(), "");

    // Where a mount looks: the first track of the last session.
    const auto summary = rig.vrec->Summary();
    std::uint32_t last_start = 0;
    bool found = false;
    for (const auto& track : summary.tracks) {
      EXPECT_EQ(track.state, "complete") << "track " << track.number;
      if (track.session == summary.sessions && !found) {
        last_start = track.start;
        found = true;
      }
    }
    ASSERT_TRUE(found);
    const std::string disc = Path("disc.iso");
    rig.vrec->ExportIso(disc);
    ExtractSession(disc, last_start, Path("got"));
    ExpectSameTree(Path(c.earlier_session ? "both" : "two"), Path("got"));
  }
}

// When the drive will not close what an aborted burn left, the next burn
// says why and writes nothing. A drive that stops answering (not ready) to
// the close's own look at the disc had no close tried: the words say that.
TEST_F(MultiSession, AnUnfinishedSessionThatCannotBeClosedStopsTheBurnBeforeItWrites) {
  WriteFile(Path("big/aborted.bin"), Pattern(4 * 1024 * 1024, 5));
  WriteFile(Path("two/new.txt"), "new\n");
  struct Case {
    const char* what;
    VirtualFault fault;
    const char* words;
  };
  VirtualFault refuse;
  refuse.kind = VirtualFault::Kind::Sense;
  refuse.opcode = 0x5B;
  refuse.key = 0x05;
  refuse.asc = 0x2C;
  refuse.count = -1;
  // The burn's own look is answered, the close's is not.
  const VirtualFault not_ready = burntest::BecomingReady(0x51, -1, 1);
  for (const Case& c : {Case{"the close refused", refuse, "THE DISC ENDS IN AN UNFINISHED SESSION THAT CANNOT BE CLOSED ["},
                        Case{"not ready at the close's look", not_ready,
                             "THE DRIVE DID NOT SAY WHAT THE DISC ENDS IN, SO THE BURN DID NOT START: THE UNFINISHED "
                             "SESSION WAS NOT CLOSED AND NOTHING WAS WRITTEN ["}}) {
    SCOPED_TRACE(c.what);
    BurnRig rig(VirtualMedium::DvdR);
    rig.Add(Path("big"));
    int writes = 0;
    rig.hook->before = [&](const ScsiCommand& cmd) {
      if (cmd.opcode() == 0x2A && ++writes == 10) rig.rec->Abort();
    };
    ASSERT_EQ(rig.BurnCompilation(), "OPERATION ABORTED BY USER");
    rig.hook->before = nullptr;

    rig.vrec->AddFault(c.fault);
    rig.vrec->ClearCommandLog();
    rig.rec->InitCompilation(600000, 20000);
    rig.Add(Path("two"));
    const std::string text = rig.BurnCompilation();
    EXPECT_EQ(text.rfind(c.words, 0), 0u) << text;
    const auto ops = rig.Opcodes();
    EXPECT_EQ(std::count(ops.begin(), ops.end(), 0x2A), 0);
    EXPECT_EQ(std::count(ops.begin(), ops.end(), 0x53), 0);
    const auto summary = rig.vrec->Summary();
    ASSERT_EQ(summary.tracks.size(), 1u);
    EXPECT_EQ(summary.tracks[0].state, "reserved");
  }
}

// A drive that answers READ DISC INFORMATION with "not ready" for a while
// after the start (it is still taking the disc in): the unfinished session
// an aborted burn left is still found and closed, and the close is told
// only once the drive says so, wherever among the queries the answers fall.
TEST_F(MultiSession, ADriveNotReadyAtTheStartStillHasTheUnfinishedSessionClosedFirst) {
  WriteFile(Path("big/aborted.bin"), Pattern(4 * 1024 * 1024, 6));
  WriteFile(Path("two/new.txt"), "after a slow start\n");
  for (const VirtualMedium medium : {VirtualMedium::CdR, VirtualMedium::DvdR}) {
    for (const std::uint32_t after : {0u, 1u, 2u, 3u, 4u, 6u}) {
      SCOPED_TRACE(MediumKey(medium) + ", " + std::to_string(after) + " answers before the drive is not ready");
      BurnRig rig(medium);
      rig.Add(Path("big"));
      int writes = 0;
      rig.hook->before = [&](const ScsiCommand& cmd) {
        if (cmd.opcode() == 0x2A && ++writes == 10) rig.rec->Abort();
      };
      ASSERT_EQ(rig.BurnCompilation(), "OPERATION ABORTED BY USER");
      rig.hook->before = nullptr;

      rig.vrec->AddFault(burntest::BecomingReady(0x51, 3, after));
      int closed_told = 0;
      std::string track_when_told;
      rig.rec->OnUnfinishedSessionClosed = [&](TQCDBurner*) {
        ++closed_told;
        track_when_told = rig.vrec->Summary().tracks.at(0).state;
      };
      rig.rec->InitCompilation(600000, 20000);
      rig.Add(Path("two"));
      EXPECT_EQ(rig.BurnCompilation(), "");
      EXPECT_EQ(closed_told, 1);
      EXPECT_EQ(track_when_told, "complete");
      const auto summary = rig.vrec->Summary();
      ASSERT_EQ(summary.tracks.size(), 2u);
      EXPECT_EQ(summary.tracks[0].state, "complete");
      EXPECT_EQ(summary.tracks[1].state, "complete");
      EXPECT_EQ(summary.sessions, 2u);
    }
  }
}

// A drive that never becomes ready to say what the disc ends in: the burn
// says so and writes nothing.
TEST_F(MultiSession, ADriveThatNeverSaysWhatTheDiscEndsInStopsTheBurnWithItsAnswer) {
  WriteFile(Path("two/new.txt"), "never written\n");
  BurnRig rig(VirtualMedium::CdR);
  rig.Add(Path("two"));
  rig.rec->Prepare(false, nullptr);
  VirtualFault refuse;
  refuse.kind = VirtualFault::Kind::Sense;
  refuse.opcode = 0x51;
  refuse.key = 0x03;
  refuse.asc = 0x31;
  refuse.count = -1;
  rig.vrec->AddFault(refuse);
  rig.vrec->ClearCommandLog();
  const std::string text = rig.Run([&] { return rig.rec->BurnCompilation(); });
  EXPECT_EQ(text.rfind("THE DRIVE DID NOT SAY WHETHER THE DISC ENDS IN AN UNFINISHED SESSION [", 0), 0u) << text;
  const auto ops = rig.Opcodes();
  EXPECT_EQ(std::count(ops.begin(), ops.end(), 0x2A), 0);
  EXPECT_EQ(std::count(ops.begin(), ops.end(), 0x5B), 0);
}

// A disc holding a session whose drive stops answering (not ready) from the
// burn's first look on: asked where the new session starts, it never says.
// The burn waits for it as every look at a disc does, then stops before it
// writes with the words every window gives a drive not ready yet, and the
// first session is there whole. On an overwritable disc the start is read from the volume
// descriptors; on a write-once disc the drive gives it.
TEST_F(MultiSession, ADriveThatNeverSaysWhereTheNewSessionStartsStopsTheBurnBeforeItWrites) {
  WriteFile(Path("one/readme.txt"), "first\n");
  WriteFile(Path("one/Folder/first.bin"), Pattern(700000, 8));
  WriteFile(Path("two/new.txt"), "never written\n");
  for (const VirtualMedium medium : {VirtualMedium::DvdPlusRw, VirtualMedium::CdR}) {
    SCOPED_TRACE(MediumKey(medium));
    BurnRig rig(medium);
    rig.Add(Path("one"));
    DrvLib().CurrentDiscType = rig.rec->GetDiscType();
    ASSERT_EQ(rig.BurnCompilation(), "");
    const auto first = rig.vrec->Summary();

    // The look for an unfinished session is answered; from then on every
    // command that reads the disc or its tracks is "becoming ready".
    for (const std::uint8_t opcode : {0x51, 0x52, 0x28})
      rig.vrec->AddFault(burntest::BecomingReady(opcode, -1, opcode == 0x51 ? 1 : 0));
    rig.vrec->ClearCommandLog();
    rig.rec->InitCompilation(600000, 20000);
    rig.Add(Path("two"));
    const std::string text = rig.BurnCompilation();
    EXPECT_EQ(
        text,
        "Drive E: is not ready yet: it answers \"NOT READY (LOGICAL UNIT IS IN PROCESS OF BECOMING READY)\". "
        "A drive takes some seconds to take in a disc just put in. Please try again in a few seconds. "
        "Nothing was written.");
    EXPECT_EQ(rig.rec->BytesWritten(), 0);
    const auto ops = rig.Opcodes();
    for (const std::uint8_t op : {0x2A, 0x53, 0x5B, 0x04}) EXPECT_EQ(std::count(ops.begin(), ops.end(), op), 0) << int{op};
    const auto after = rig.vrec->Summary();
    EXPECT_EQ(after.sessions, first.sessions);
    EXPECT_EQ(after.used, first.used);

    const std::string disc = Path("disc.iso");
    rig.vrec->ExportIso(disc);
    ExtractSession(disc, 0, Path("got"));
    ExpectSameTree(Path("one"), Path("got"));
  }
}

// A write-once disc holding a session whose drive names no next writable
// address for the track after it (the valid bit clear, the address field
// 0): the burn must not take the 0 for where the new session starts, which
// would write over the first. It stops before it writes, saying why, and
// the disc holds its first session alone.
TEST_F(MultiSession, ADriveThatNamesNoNextWritableAddressGetsNoSessionWrittenAtZero) {
  WriteFile(Path("one/readme.txt"), "first\n");
  WriteFile(Path("two/new.txt"), "never written\n");
  for (const VirtualMedium medium : {VirtualMedium::CdR, VirtualMedium::DvdR}) {
    SCOPED_TRACE(MediumKey(medium));
    BurnRig rig(medium);
    rig.Add(Path("one"));
    DrvLib().CurrentDiscType = rig.rec->GetDiscType();
    ASSERT_EQ(rig.BurnCompilation(), "");
    const auto first = rig.vrec->Summary();
    ASSERT_EQ(first.sessions, 1u);

    VirtualFault none;
    none.kind = VirtualFault::Kind::NoNextWritable;
    none.count = -1;
    rig.vrec->AddFault(none);
    rig.vrec->ClearCommandLog();
    rig.rec->InitCompilation(600000, 20000);
    rig.Add(Path("two"));
    const std::string text = rig.BurnCompilation();
    EXPECT_EQ(text, "THE DRIVE DID NOT SAY WHERE THE NEW SESSION STARTS, SO THE BURN DID NOT START: NOTHING WAS WRITTEN "
                    "[NO NEXT WRITABLE ADDRESS GIVEN FOR TRACK 2]");
    const auto ops = rig.Opcodes();
    for (const std::uint8_t op : {0x2A, 0x53, 0x5B, 0x5D}) EXPECT_EQ(std::count(ops.begin(), ops.end(), op), 0) << int{op};
    const auto after = rig.vrec->Summary();
    EXPECT_EQ(after.sessions, first.sessions);
    EXPECT_EQ(after.tracks.size(), first.tracks.size());
    EXPECT_EQ(after.used, first.used);
  }
}

// A drive that answers "becoming ready" for a while when asked where the
// new session starts (READ TRACK INFORMATION): the burn waits for it as
// the copy does and writes the session where the drive then says, after
// the first, which stays whole.
TEST_F(MultiSession, ADriveSlowToSayWhereTheNewSessionStartsIsWaitedFor) {
  WriteFile(Path("one/readme.txt"), "first\n");
  WriteFile(Path("two/new.txt"), "second\n");
  for (const VirtualMedium medium : {VirtualMedium::CdR, VirtualMedium::DvdR}) {
    SCOPED_TRACE(MediumKey(medium));
    BurnRig rig(medium);
    rig.Add(Path("one"));
    DrvLib().CurrentDiscType = rig.rec->GetDiscType();
    ASSERT_EQ(rig.BurnCompilation(), "");
    const auto first = rig.vrec->Summary();
    ASSERT_EQ(first.sessions, 1u);

    rig.vrec->AddFault(burntest::BecomingReady(0x52, 8));
    rig.rec->InitCompilation(600000, 20000);
    rig.Add(Path("two"));
    EXPECT_EQ(rig.BurnCompilation(), "");
    EXPECT_TRUE(rig.vrec->Faults().empty()) << "the burn did not wait until the drive answered";
    const auto after = rig.vrec->Summary();
    ASSERT_EQ(after.sessions, 2u);
    const std::uint32_t start = static_cast<std::uint32_t>(rig.rec->Layout().SessionStart);
    EXPECT_GE(start, first.used);
    const std::string disc = Path("disc.iso");
    rig.vrec->ExportIso(disc);
    ExtractSession(disc, 0, Path("got1"));
    ExpectSameTree(Path("one"), Path("got1"));
    ExtractSession(disc, start, Path("got2"));
    ExpectSameTree(Path("two"), Path("got2"));
  }
}

// A look at the disc keeps one budget, 30 s on the program's clock from
// its start, whatever its pauses take and whatever waits run inside it (a
// look inside a look, the disc information's own ready wait): it ends
// within it on a drive that never becomes ready, and its pauses are told
// as its own, once, with that budget.
TEST_F(MultiSession, ALookAtTheDiscKeepsOneBudgetOnTheProgramsClock) {
  const struct {
    const char* how;
    std::uint8_t opcode;
    std::function<bool(TQCDBurner&)> looks;
    // What a pause takes beyond what it was given (a loaded machine, a box
    // answered meanwhile).
    std::uint32_t late_ms;
  } cases[] = {
      {"a look inside a look", 0x51,
       [](TQCDBurner& r) {
         r.ReadDiscInfoWhenReady();
         return true;
       },
       0},
      {"pauses that take longer than given", 0x51, [](TQCDBurner& r) { return r.ReadDiscInfoBlock(); }, 900},
      {"the disc information's own ready wait inside", 0x00,
       [](TQCDBurner& r) {
         TDisc disc;
         r.GetDiscInfo(disc);
         return disc.Present;
       },
       0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    BurnRig rig(VirtualMedium::CdR);
    std::vector<TDriveWaitNote> pauses;
    rig.rec->SpendWaitPausesIn([&](const TDriveWaitNote& wait, std::uint32_t ms) {
      pauses.push_back(wait);
      rig.clock.Advance(std::chrono::milliseconds(ms + c.late_ms));
      return true;
    });
    rig.vrec->AddFault(burntest::BecomingReady(c.opcode));
    const std::uint64_t start = rig.clock.TickMs();
    EXPECT_EQ(rig.rec->LookWhenReady([&] { return c.looks(*rig.rec); }), TDriveWaitResult::Failed);
    const std::uint64_t took = rig.clock.TickMs() - start;
    EXPECT_GE(took, TSCSIDevice::kDiscInfoWaitMs);
    EXPECT_LE(took, TSCSIDevice::kDiscInfoWaitMs + kDriveWaitStepMs + c.late_ms);
    EXPECT_EQ(DriveNotReadyYetText(*rig.rec).rfind(
                  "Drive E: is not ready yet: it answers \"NOT READY (LOGICAL UNIT "
                  "IS IN PROCESS OF BECOMING READY)\".",
                  0),
              0u)
        << DriveNotReadyYetText(*rig.rec);
    ASSERT_FALSE(pauses.empty());
    for (std::size_t i = 0; i < pauses.size(); ++i) {
      EXPECT_EQ(pauses[i].LimitMs, TSCSIDevice::kDiscInfoWaitMs) << i;
      EXPECT_EQ(pauses[i].First, i == 0) << i;
    }
  }
}

// The main thread's waits for a drive not ready yet go through the pause
// set on the device for that thread: it is told what is waited for and
// the wait's limit, it spends every pause (the recorder sleeps none of
// them), and its "stop" ends the wait at once, with nothing more sent to
// the drive for it. Another thread (the write thread) sleeps its pauses.
TEST_F(MultiSession, AWaitForADriveNotReadyPausesThroughItsDeviceAndAStopEndsIt) {
  const auto not_ready = [](std::uint8_t opcode, int count) { return burntest::BecomingReady(opcode, count); };
  struct Pause {
    std::string what;
    std::uint32_t limit_ms;
    bool first;
    std::uint32_t ms;
  };
  const struct {
    const char* wait;
    std::uint8_t opcode;
    std::function<bool(TQCDBurner&)> run;  // true when the drive answered
    std::uint32_t limit_ms;
  } cases[] = {
      {"what the disc ends in", 0x51, [](TQCDBurner& r) { return r.UnfinishedSessionOrUnknown() >= 0; }, 30000},
      {"the drive's ready wait", 0x00, [](TQCDBurner& r) { return r.WaitForReady(10000, 500); }, 10000},
  };
  for (const auto& c : cases) {
    for (const int stop_at : {3, 0}) {
      SCOPED_TRACE(std::string(c.wait) + (stop_at ? ", stopped at the third pause" : ", served to its end"));
      BurnRig rig(VirtualMedium::CdR);
      std::vector<Pause> pauses;
      rig.rec->SpendWaitPausesIn([&](const TDriveWaitNote& wait, std::uint32_t ms) {
        pauses.push_back({wait.What, wait.LimitMs, wait.First, ms});
        return static_cast<int>(pauses.size()) != stop_at;
      });
      // Never ready when stopped; else ready after four answers.
      rig.vrec->AddFault(not_ready(c.opcode, stop_at ? -1 : 4));
      rig.vrec->ClearCommandLog();
      const std::uint64_t slept = rig.clock.SleepCount();
      std::size_t sent_at_stop = 0;
      rig.hook->before = [&](const ScsiCommand&) {
        if (stop_at && static_cast<int>(pauses.size()) >= stop_at && sent_at_stop == 0)
          sent_at_stop = rig.vrec->CommandLog().size();
      };
      EXPECT_EQ(c.run(*rig.rec), stop_at == 0);
      rig.hook->before = nullptr;
      ASSERT_FALSE(pauses.empty());
      if (stop_at) {
        EXPECT_EQ(pauses.size(), static_cast<std::size_t>(stop_at));
        EXPECT_EQ(sent_at_stop, 0u) << "a command went to the drive after the stop";
      }
      for (std::size_t i = 0; i < pauses.size(); ++i) {
        EXPECT_EQ(pauses[i].what, "to become ready");
        EXPECT_EQ(pauses[i].limit_ms, c.limit_ms);
        EXPECT_EQ(pauses[i].first, i == 0);
        EXPECT_GT(pauses[i].ms, 0u);
      }
      EXPECT_EQ(rig.clock.SleepCount(), slept) << "the recorder slept a pause itself";

      // On another thread the same wait sleeps and never calls the pause.
      if (stop_at) continue;
      rig.vrec->AddFault(not_ready(c.opcode, 2));
      pauses.clear();
      bool answered = false;
      std::thread([&] { answered = c.run(*rig.rec); }).join();
      EXPECT_TRUE(answered);
      EXPECT_TRUE(pauses.empty());
      EXPECT_GT(rig.clock.SleepCount(), slept);
    }
  }
}

}  // namespace
