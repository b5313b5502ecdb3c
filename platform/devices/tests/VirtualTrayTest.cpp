// The tray of the virtual recorder as a program sees it: opened and closed
// by START STOP UNIT, and told by TEST UNIT READY, REQUEST SENSE, the media
// status of GET EVENT STATUS NOTIFICATION and MECHANISM STATUS the way a
// real drive tells it.

#include <gtest/gtest.h>

#include "platform/devices/tests/MmcTestUtil.h"
#include "platform/devices/tests/VirtualRecorderTestFixture.h"

namespace {

using mmc::Sense;

// The media class of GET EVENT STATUS NOTIFICATION, polled.
mmc::Reply MediaStatus(ScsiTarget& t) {
  return mmc::RunIn(t, mmc::Cdb({0x4A, 0x01, 0, 0, 0x10, 0, 0, 0, 8, 0}), 8);
}
mmc::Reply MechanismStatus(ScsiTarget& t) {
  return mmc::RunIn(t, mmc::Cdb({0xBD, 0, 0, 0, 0, 0, 0, 0, 0, 8, 0, 0}), 8);
}

class VirtualTray : public VirtualRecorderTestBase {};

TEST_F(VirtualTray, AnOpenTrayIsReportedAsEveryDriveReportsIt) {
  struct Case {
    VirtualMedium medium;
    bool has_disc;
  } cases[] = {{VirtualMedium::CdR, true}, {VirtualMedium::DvdPlusRw, true}, {VirtualMedium::None, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.has_disc ? SpecOf(c.medium).display_name : "empty drive");
    VirtualRecorder& drive = Open(c.medium, std::string("tray-") + SpecOf(c.medium).key + ".img");
    ASSERT_TRUE(mmc::StartStop(drive, true).ok());

    EXPECT_EQ(mmc::TestUnitReady(drive).sense(), Sense(0x02, 0x3A, 0x02));
    const mmc::Reply sense = mmc::RequestSense(drive);
    ASSERT_TRUE(sense.ok());
    EXPECT_EQ(sense.data[2] & 0x0F, 0x02);
    EXPECT_EQ(sense.data[12], 0x3A);
    EXPECT_EQ(sense.data[13], 0x02);
    EXPECT_EQ(mmc::ReadCapacity(drive).sense(), Sense(0x02, 0x3A, 0x02));
    const mmc::Reply media = MediaStatus(drive);
    ASSERT_TRUE(media.ok());
    ASSERT_EQ(media.data.size(), 8u);
    EXPECT_EQ(media.data[2], 0x04);  // the media class answered
    EXPECT_EQ(media.data[5] & 0x01, 0x01) << "tray open";
    const mmc::Reply mechanism = MechanismStatus(drive);
    ASSERT_TRUE(mechanism.ok()) << std::hex << mechanism.sense();
    ASSERT_EQ(mechanism.data.size(), 8u);
    EXPECT_EQ(mechanism.data[1] & 0x10, 0x10) << "door open";
    EXPECT_EQ(mechanism.data[5], 0) << "no changer slots";

    // The open tray is kept with the drive's state.
    EXPECT_TRUE(Reopen(std::string("tray-") + SpecOf(c.medium).key + ".img").Summary().tray_open);
    VirtualRecorder& again = *recorder_;
    ASSERT_TRUE(mmc::StartStop(again, false).ok());
    if (c.has_disc) {
      // The disc that came in is reported once, then the drive is ready.
      EXPECT_EQ(mmc::TestUnitReady(again).sense(), Sense(0x06, 0x28, 0x00));
      EXPECT_TRUE(mmc::TestUnitReady(again).ok());
      const mmc::Reply arrived = MediaStatus(again);
      EXPECT_EQ(arrived.data[4] & 0x0F, 0x02) << "new media";
      EXPECT_EQ(arrived.data[5], 0x02) << "medium present, tray closed";
    } else {
      EXPECT_EQ(mmc::TestUnitReady(again).sense(), Sense(0x02, 0x3A, 0x01));
      EXPECT_EQ(MediaStatus(again).data[5], 0x00);
    }
    const mmc::Reply closed = MechanismStatus(again);
    ASSERT_TRUE(closed.ok()) << std::hex << closed.sense();
    EXPECT_EQ(closed.data[1] & 0x10, 0x00) << "door closed";
  }
}

TEST_F(VirtualTray, MechanismStatusTakesItsAllocationLength) {
  VirtualRecorder& drive = Open(VirtualMedium::CdRw);
  const mmc::Reply short_answer = mmc::RunIn(drive, mmc::Cdb({0xBD, 0, 0, 0, 0, 0, 0, 0, 0, 4, 0, 0}), 8);
  ASSERT_TRUE(short_answer.ok());
  EXPECT_EQ(short_answer.data.size(), 4u);
}

}  // namespace
