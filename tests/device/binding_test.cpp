/*
 * Checks three parts of the control binding in turn: SOV with no library loaded, the simulated
 * DUMMY units, and the CSovData frame store. The DUMMY tests share a fixture that replaces the
 * clock, loads the simulation and enables units 0 and 2, so unit 1 is present but disabled and
 * unit 7 does not exist. State set through SendParameter carries over to later calls: shutter and
 * exposure decide which counts Read0 delivers, and the exposure decides how far each read moves
 * the clock.
 */
#include "device/control_binding.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "platform/clock.h"

namespace {

using namespace orvex::device;

TEST(SovBinding, WithoutLibraryEveryCallAnswersMissing) {
  SOV sov;
  tagUNITINQUIRY inq{};
  tagUNITPARAMETER p{};
  tagREADPARAM r{};
  EXPECT_EQ(sov.ScanSovUnit(), kStatusMissing);
  EXPECT_EQ(sov.CheckSovUnit(0), kStatusMissing);
  EXPECT_EQ(sov.Inquiry(0, &inq), kStatusMissing);
  EXPECT_EQ(sov.SendParameter(0, &p), kStatusMissing);
  EXPECT_EQ(sov.Read0(0, &r), kStatusMissing);
  EXPECT_EQ(sov.StartDevice(), kStatusMissing);
  EXPECT_EQ(sov.load(nullptr), 0);
  // Only the given folder counts: a library of the system's search path is not taken.
  EXPECT_EQ(sov.load("/nonexistent/m.dll"), 0);
  EXPECT_EQ(sov.load("m.dll"), 0);
  EXPECT_FALSE(sov.loaded());
}

class DummyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(dummy.load("Detlink.dll"), 1);
    dummy.enableUnit(0);
    dummy.enableUnit(2);
  }
  // Members are built in this order and destroyed in reverse, so the manual clock is in force for
  // the dummy's whole life and outlives the scope that installs it.
  orvex::platform::ManualClock clock{5000};
  orvex::platform::ScopedClock use{clock};
  DUMMY dummy;
};

TEST_F(DummyTest, ScanCheckAndInquiry) {
  EXPECT_EQ(dummy.ScanSovUnit(), 2);
  EXPECT_EQ(dummy.CheckSovUnit(0), 1);
  EXPECT_EQ(dummy.CheckSovUnit(1), kStatusMissing);
  EXPECT_EQ(dummy.CheckSovUnit(7), kStatusMissing);
  tagUNITINQUIRY inq{};
  EXPECT_EQ(dummy.Inquiry(1, &inq), 1);  // disabled units still answer the inquiry
  // The explicit length limits the comparison to the leading characters, so the fields need no
  // terminator.
  EXPECT_EQ(std::string(inq.vendor, 3), "TYX");
  EXPECT_EQ(std::string(inq.product, 3), "SOV");
  EXPECT_EQ(std::string(inq.revision, 4), "1.33");
  EXPECT_EQ(inq.pixelCode, 3);
  EXPECT_EQ(inq.adConverter, 1);
  EXPECT_EQ(dummy.Inquiry(7, &inq), kStatusMissing);
  EXPECT_EQ(dummy.Inquiry(0, nullptr), kStatusMissing);
  EXPECT_EQ(dummy.Read(0, nullptr), kStatusMissing);
}

TEST_F(DummyTest, ParameterBlockThroughBothRecords) {
  tagUNITPARAMETER p{};
  ASSERT_EQ(dummy.ReceiveParameter(0, &p), 1);
  EXPECT_EQ(p.ampGain, 3);
  // The unary plus passes a copy, because the gtest macros take references and would otherwise
  // bind to the record's field itself.
  EXPECT_EQ(+p.exposureMs, 19);
  EXPECT_EQ(+p.adClock, 3);
  EXPECT_EQ(+p.setting16, 1);

  // Mask bits choose the fields; an exposure of 0 becomes 1 in the block and the record.
  tagUNITPARAMETER s{};
  s.maskA = 0x01 | 0x08;
  s.maskB = 0x01;
  s.triggerMode = 1;
  s.shutter = 1;
  s.polarity = 9;  // not flagged
  s.exposureMs = 0;
  ASSERT_EQ(dummy.SendParameter(0, &s), 1);
  EXPECT_EQ(+s.exposureMs, 1);
  ASSERT_EQ(dummy.ReceiveParameter(0, &p), 1);
  EXPECT_EQ(p.triggerMode, 1);
  EXPECT_EQ(p.shutter, 1);
  EXPECT_EQ(p.polarity, 0);
  EXPECT_EQ(+p.exposureMs, 1);

  tagUNITPARAMETERB b{};
  ASSERT_EQ(dummy.ReceiveParameterB(0, &b), 1);
  // Both records show one parameter state: the shutter set through the first record reads back as
  // 1 here.
  EXPECT_EQ(b.ioPortData, 0xC0);
  EXPECT_EQ(b.setting17, 0x40);
  EXPECT_EQ(b.shutter, 1);
  tagUNITPARAMETERB sb{};
  sb.maskA = 0x60;
  sb.maskB = 0x02;
  sb.ioPortValue = 3;
  sb.ioPortData = 0x55;
  sb.exposureMs = 0;
  ASSERT_EQ(dummy.SendParameterB(0, &sb), 1);
  EXPECT_EQ(+sb.exposureMs, 1);
  ASSERT_EQ(dummy.ReceiveParameterB(0, &b), 1);
  EXPECT_EQ(b.ioPortValue, 3);
  EXPECT_EQ(b.ioPortData, 0x55);
  EXPECT_EQ(dummy.SendParameterB(7, &sb), kStatusMissing);
}

TEST_F(DummyTest, SimulatedReadOut) {
  std::vector<uint16_t> counts(1024, 0xFFFF);
  tagREADPARAM r{};
  // The length counts bytes, so 2048 covers the 1024 16-bit counts. The call also resets cmd0,
  // here from 5 to 0.
  r.cmd0 = 5;
  r.length = 2048;
  r.buffer = counts.data();
  // Shutter closed: noise below 200.
  ASSERT_EQ(dummy.Read0(0, &r), 1);
  EXPECT_EQ(r.cmd0, 0);
  for (uint16_t v : counts) EXPECT_LT(v, 200);

  // Shutter open, exposure 100 ms: the bump between N/2 and 3N/4, the rest below 820.
  tagUNITPARAMETER s{};
  s.maskA = 0x08;
  s.maskB = 0x03;
  s.shutter = 1;
  s.exposureMs = 100;
  dummy.SendParameter(0, &s);
  ASSERT_EQ(dummy.Read0(0, &r), 1);
  for (int i = 0; i < 1024; ++i) {
    if (i > 512 && i < 768) {
      // The sine repeats every 100 channels and grows with i: channel 550 allows about 4095 * 1 *
      // 0.55 = 2252, channel 600 allows 0. The extra 1 leaves room for rounding.
      double bound = 4095.0 * std::fabs(std::sin((i % 100) * 3.14 / 100)) * i / 1000.0;
      EXPECT_LE(counts[i], bound + 1) << i;
    } else {
      EXPECT_LT(counts[i], 820) << i;
    }
  }

  // A short buffer takes length / 2 points only.
  std::vector<uint16_t> shortBuf(20, 0xAAAA);
  // 10 bytes are 5 points, so the marker value must survive from index 5 on.
  tagREADPARAM rs{0, 0, 10, shortBuf.data()};
  ASSERT_EQ(dummy.Read0(0, &rs), 1);
  for (int i = 5; i < 20; ++i) EXPECT_EQ(shortBuf[i], 0xAAAA);
  EXPECT_EQ(dummy.Read0(9, &rs), kStatusMissing);
}

TEST_F(DummyTest, ReadOutsComeOneExposureApart) {
  std::vector<uint16_t> counts(1024);
  tagREADPARAM r{0, 0, 2048, counts.data()};
  tagACQUIREPARAM a{1, 0};
  ASSERT_EQ(dummy.Acquire(0, &a), 1);
  // The start is taken after Acquire, so only the two reads count. They advance the manual clock
  // by 2 * 19 = 38 ms without a real wait.
  uint64_t start = clock.nowMs();
  dummy.Read0(0, &r);
  dummy.Read0(0, &r);
  EXPECT_EQ(clock.nowMs() - start, 2u * 19u);  // the default exposure of 19 ms, twice
}

TEST(SovData, FramesAndArrays) {
  CSovData data;
  EXPECT_EQ(data.allocate(0, 3), 0);
  ASSERT_EQ(data.allocate(4, 3), 1);
  // Frames lie one after another in memory, 4 points apart. Frame index 3 and second index 4 are
  // just past their ranges and give null.
  EXPECT_EQ(data.frame(1, 0) - data.frame(0, 0), 4);
  EXPECT_EQ(data.frame(3, 0), nullptr);
  EXPECT_EQ(data.frame(0, 4), nullptr);
  EXPECT_EQ(data.xArray(1)[3], 3.0);
  EXPECT_EQ(data.frame(2, 3)[3], 0.0);
  data.free();
  EXPECT_EQ(data.points(), 0);
  EXPECT_EQ(data.frame(0, 0), nullptr);
}

}  // namespace
