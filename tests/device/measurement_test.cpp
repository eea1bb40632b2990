// Measurements on the simulated detector through the call-backs, with a host whose data
// call-back hands out data-pool blocks and items: event order, frame times, stopping,
// failures, dark, the synchronised sequence and the record-image interface.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "device_fixture.h"
#include "orvex/datapool.h"
#include "pool_host.h"

namespace {

using namespace orvex::device;
using namespace orvex::device::test;

// A simulator whose read-outs start failing after a number of reads.
class FaultyDummy : public RecordingDummy {
 public:
  uint16_t Read0(int index, tagREADPARAM* r) override {
    if (failAfter >= 0 && reads++ >= failAfter) return 4;
    return RecordingDummy::Read0(index, r);
  }
  std::atomic<int> failAfter{-1};
  std::atomic<int> reads{0};
};

class MeasureTest : public DeviceTest {
 protected:
  // Opens the simulated units with the pool host's call-backs.
  short open(const std::string& ids, const std::string& extra = "", int blocks = 3,
             const std::function<void(DUMMY&)>& prepare = {}) {
    writeIni("[DebugMode]\r\nDebug=1\r\nUse SCSI ID=" + ids + "\r\n" + extra);
    makeApp(false);
    auto d = std::make_unique<FaultyDummy>();
    faulty = d.get();
    if (prepare) {
      d->load("Detlink.dll");
      prepare(*d);
    }
    app->setBinding(std::move(d));
    host.setUp(blocks, 1024);
    tagDEVOPENINFO info{};
    info.size = sizeof info;
    info.msgProc = &PoolHost::onMessage;
    info.dataProc = &PoolHost::onData;
    handle = app->OpenEx(&info, 0);
    return handle;
  }
  // Waits in real time (the manual clock only moves with the worker's own pauses).
  void waitIdle() {
    for (int i = 0; i < 20000; ++i) {
      bool busy = false;
      for (int id = 0; id < CDetcoreApp::kSlots; ++id)
        if (app->unit(id) && app->unit(id)->busy()) busy = true;
      if (!busy) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    app->stopWorkers();
  }
  short run(int type, std::vector<int> channels, int extra = 0) {
    return app->Measurement(handle, type, channels.data(), static_cast<int>(channels.size()), extra);
  }
  void TearDown() override {
    if (app) app->stopWorkers();
    DeviceTest::TearDown();
  }
  PoolHost host;
  FaultyDummy* faulty = nullptr;
  short handle = -1;
};

const char* kRepeat3 = "[SCSI-0]\r\nUse Repeat=TRUE\r\nRepeat=3\r\nUse Interval=TRUE\r\nInterval=2\r\n"
                       "ExposureTime=100ms\r\nDarkCorrection=FALSE\r\n";

TEST_F(MeasureTest, SingleRepeatWithIntervalFillsBlocksAtTheirTimes) {
  ASSERT_EQ(open("0", kRepeat3), 1);
  ASSERT_EQ(run(SOVAPI_MEAS_SNAP, {1}), SOVAPI_MEAS_STARTED);
  waitIdle();
  const double* t = host.item(GROUPITEM_BLOCKVALUES);
  EXPECT_NEAR(t[0], 0.0, 0.05);
  EXPECT_NEAR(t[1], 2.0, 0.05);
  EXPECT_NEAR(t[2], 4.0, 0.05);
  for (int k = 0; k < 3; ++k) {
    const double* b = host.block(k);
    EXPECT_GT(*std::max_element(b, b + 1024), 0) << k;
  }
  EXPECT_EQ(host.item(GROUPITEM_XAXIS)[1023], 1023);
  // 7 and the axes first; per frame a request and a notice; the final notice and 9.
  std::vector<int> order;
  for (const auto& e : host.log())
    if (e.kind == 'd' && !(e.code == DEVDATA_FRAME && e.io && e.index >= 0 && !order.empty() &&
                           order.back() == DEVDATA_FRAME * 10 + 1))
      order.push_back(e.code * 10 + (e.io ? 1 : 0));
  ASSERT_GE(order.size(), 4u);
  EXPECT_EQ(order[0], 401);
  EXPECT_EQ(order[1], 411);
  EXPECT_EQ(order[2], 70);
  auto notices = host.data(DEVDATA_FRAME);
  std::vector<int> done;
  for (const auto& e : notices)
    if (!e.io) done.push_back(e.index);
  EXPECT_EQ(done, (std::vector<int>{0, 1, 2, 3}));
  auto end = host.data(DEVDATA_END);
  ASSERT_EQ(end.size(), 1u);
  EXPECT_EQ(end[0].index, 3);
  EXPECT_FALSE(app->unit(0)->busy());
}

TEST_F(MeasureTest, StopsTakeEffectAtTheNextFrame) {
  struct Case {
    const char* name;
    int stopIndex;  // answer 1 to this destination request of a frame
    int stopNth;    // ... the nth time it is asked
    int frames;     // index of the last notice and of event 9
    bool closing;   // the run ends 8 (reference, K) 8 (null, K) 9 (K)
  } cases[] = {
      {"frame 1", 1, 1, 1, true},
      {"during the interval wait", 0, 2, 1, false},
      {"before frame 0", 0, 1, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(open("0", kRepeat3), 1);
    std::atomic<int> asked{0};
    host.rule = [&](int code, int, int index, bool io) {
      if (code == DEVDATA_FRAME && io && index == c.stopIndex && ++asked == c.stopNth) return 1;
      return -100;
    };
    ASSERT_EQ(run(SOVAPI_MEAS_SNAP, {1}), SOVAPI_MEAS_STARTED);
    waitIdle();
    auto end = host.data(DEVDATA_END);
    ASSERT_EQ(end.size(), 1u);
    EXPECT_EQ(end[0].index, c.frames);
    // No frame after the stop was delivered.
    for (const auto& e : host.data(DEVDATA_FRAME))
      if (!e.io && e.index != c.frames) {
        EXPECT_LT(e.index, c.frames);
      }
    // The run ends with the stopped request, the closing notice owed to a channel that was
    // handed destinations, and event 9: 8 (reference, K) 8 (null, K) 9 (K).
    if (c.closing) {
      std::vector<PoolHost::Event> tail;
      for (const auto& e : host.log())
        if (e.kind == 'd' && (e.code == DEVDATA_FRAME || e.code == DEVDATA_END)) tail.push_back(e);
      ASSERT_GE(tail.size(), 3u);
      tail.erase(tail.begin(), tail.end() - 3);
      EXPECT_TRUE(tail[0].code == DEVDATA_FRAME && tail[0].io && tail[0].index == c.frames);
      EXPECT_TRUE(tail[1].code == DEVDATA_FRAME && !tail[1].io && tail[1].index == c.frames);
      EXPECT_TRUE(tail[2].code == DEVDATA_END && tail[2].index == c.frames);
    }
    app->CloseEx(handle);
    host.reset();
  }
}

TEST_F(MeasureTest, BurstWithTheInternalTriggerTimesFramesByExposure) {
  ASSERT_EQ(open("0", "[SCSI-0]\r\nBurst=TRUE\r\nUse Averaging=TRUE\r\nAveraging=2\r\nUse Repeat=TRUE\r\n"
                      "Repeat=5\r\nExposureTime=10ms\r\nDarkCorrection=FALSE\r\n",
                 5),
            1);
  ASSERT_EQ(run(SOVAPI_MEAS_SNAP, {1}), SOVAPI_MEAS_STARTED);
  waitIdle();
  const double* t = host.item(GROUPITEM_BLOCKVALUES);
  for (int k = 0; k < 5; ++k) EXPECT_NEAR(t[k], 0.02 * k, 1e-12) << k;
  for (int k = 0; k < 5; ++k) EXPECT_GT(*std::max_element(host.block(k), host.block(k) + 1024), 0) << k;
  auto end = host.data(DEVDATA_END);
  ASSERT_EQ(end.size(), 1u);
  EXPECT_EQ(end[0].index, 5);
}

TEST_F(MeasureTest, SecondHeadGetsOnlyTheFinalNoticeWhenStartIsAnswered) {
  ASSERT_EQ(open("0", "[SCSI-0]\r\nUse Repeat=TRUE\r\nRepeat=2\r\nDarkCorrection=FALSE\r\n", 2,
                 [](DUMMY& d) { d.unit(0)->inquiry.headFlag1 = 1; }),
            1);
  host.rule = [](int code, int, int, bool) { return code == DEVDATA_START ? 3 : -100; };
  ASSERT_EQ(run(SOVAPI_MEAS_SNAP, {1, 2}), SOVAPI_MEAS_STARTED);
  waitIdle();
  std::vector<int> a, b;
  for (const auto& e : host.data(DEVDATA_FRAME))
    if (!e.io) (e.channel == 1 ? a : b).push_back(e.index);
  EXPECT_EQ(a, (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(b, (std::vector<int>{2}));
  EXPECT_EQ(host.data(DEVDATA_END).size(), 2u);
}

TEST_F(MeasureTest, DarkOfAnExternalUnitRunsInternalAndDoubles) {
  ASSERT_EQ(open("0", "[SCSI-0]\r\nTrigger=External\r\nDarkMeasureUseInternal=TRUE\r\nExternalMessageHide=TRUE\r\n"),
            1);
  ASSERT_EQ(app->unit(0)->setting().trigger, kTriggerExternal);
  faulty->sent.clear();
  ASSERT_EQ(run(SOVAPI_MEAS_DARK, {1}, 0), SOVAPI_MEAS_STARTED);
  std::vector<int> triggers;  // trigger records sent: byte 2 of the record
  for (const auto& r : faulty->sent)
    if (r.bytes[0] == 0x81) triggers.push_back(r.bytes[2]);
  EXPECT_EQ(triggers, (std::vector<int>{0, 1}));  // Internal for the dark, External after
  EXPECT_EQ(app->unit(0)->setting().trigger, kTriggerExternal);
  const auto& d = app->unit(0)->darkArray(0);
  double peak = *std::max_element(d.begin(), d.begin() + 1024);
  EXPECT_GT(peak, 200);  // doubled noise of the closed shutter
  EXPECT_LT(peak, 400);
}

TEST_F(MeasureTest, FailingUnitEndsTheRunWithItsStatus) {
  ASSERT_EQ(open("0", kRepeat3), 1);
  // The warm-up exposure and frame 0 read; every read after that fails.
  faulty->failAfter = 2;
  ASSERT_EQ(run(SOVAPI_MEAS_SNAP, {1}), SOVAPI_MEAS_STARTED);
  waitIdle();
  auto end = host.data(DEVDATA_END);
  ASSERT_EQ(end.size(), 1u);
  EXPECT_EQ(end[0].index, 1);  // one frame delivered
  // Reported once, as a failure naming the channel (not as a progress line).
  int reported = 0;
  for (const auto& e : host.log())
    if (e.kind == 'm' && e.code == DEVMSG_PROGRESS) {
      EXPECT_EQ(e.channel, DEVMSG_PROGRESS_FAILED);  // p1
      EXPECT_EQ(e.text, "Measurement failed (status 4).\nChannel: 1");
      ++reported;
    }
  EXPECT_EQ(reported, 1);
  const double* b1 = host.block(1);
  EXPECT_EQ(*std::max_element(b1, b1 + 1024), 0);  // the pool keeps the frame untouched
  EXPECT_FALSE(app->unit(0)->busy());
}

// A repeat count beyond what the count parameter (a short) carries is held at 32767 at
// load: the host reads that count, sizes the group's frame times by it, and a single run
// takes exactly that many frames (it took 65535, writing frame times beyond the array).
TEST_F(MeasureTest, ARepeatBeyondTheCountParameterRunsTheCountTheHostReads) {
  ASSERT_EQ(open("0", "[SCSI-0]\r\nUse Repeat=TRUE\r\nRepeat=65535\r\nExposureTime=1ms\r\nDarkCorrection=FALSE\r\n", 1),
            1);
  const int count = app->Parameter(handle, SOVAPI_PARAM_COUNT, 1, nullptr, 0, 1);
  ASSERT_EQ(count, 32767);
  // The group as the host makes it for that count; one point a block, since the frames go to
  // the device's own arrays (no destinations, no x axis): only the frame times are the host's.
  tagGROUPINFO info{};
  info.wSampleCount = static_cast<uint16_t>(count);
  info.wPoints = 1;
  ASSERT_EQ(Datapool_AllocGroup(host.group, &info), 1);
  host.rule = [](int code, int, int, bool io) { return (code == DEVDATA_FRAME && io) || code == DEVDATA_XAXIS ? 3 : -100; };
  ASSERT_EQ(run(SOVAPI_MEAS_SNAP, {1}), SOVAPI_MEAS_STARTED);
  for (int i = 0; i < 600000 && app->unit(0)->busy(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  waitIdle();
  const auto requests = host.data(DEVDATA_FRAME);
  ASSERT_EQ(requests.size(), static_cast<size_t>(count));  // a request per frame (no destination: no notice)
  EXPECT_EQ(requests.back().index, count - 1);
  auto end = host.data(DEVDATA_END);
  ASSERT_EQ(end.size(), 1u);
  EXPECT_EQ(end[0].index, count);
}

TEST_F(MeasureTest, LiveRewritesBlockZeroUntilStopped) {
  ASSERT_EQ(open("0", "[SCSI-0]\r\nExposureTime=50ms\r\n", 1), 1);
  std::atomic<int> notices{0};
  host.rule = [&](int code, int, int index, bool io) {
    if (code == DEVDATA_FRAME && !io) ++notices;
    if (code == DEVDATA_FRAME && io && notices >= 5) return 1;
    return -100;
  };
  ASSERT_EQ(run(SOVAPI_MEAS_LIVE, {1}), SOVAPI_MEAS_STARTED);
  waitIdle();
  EXPECT_EQ(notices.load(), 5);
  for (const auto& e : host.data(DEVDATA_FRAME)) EXPECT_EQ(e.index, 0);
  const double* b = host.block(0);
  EXPECT_GT(*std::max_element(b, b + 1024), 0);
  auto end = host.data(DEVDATA_END);
  ASSERT_EQ(end.size(), 1u);
  EXPECT_EQ(end[0].index, 0);
}

TEST_F(MeasureTest, LiveRestartsWithANewDarkWhileAutomaticExposureChangesTheTime) {
  ASSERT_EQ(open("0", "[SCSI-0]\r\nAutoGainMonitor=TRUE\r\nDarkCorrection=TRUE\r\nExposureTime=19ms\r\n", 1), 1);
  std::atomic<int> notices{0};
  host.rule = [&](int code, int, int, bool io) {
    if (code == DEVDATA_FRAME && !io) ++notices;
    if (code == DEVDATA_FRAME && io && notices >= 8) return 1;
    return -100;
  };
  ASSERT_EQ(run(SOVAPI_MEAS_LIVE, {1}), SOVAPI_MEAS_STARTED);
  waitIdle();
  EXPECT_GE(host.data(DEVDATA_XAXIS).size(), 2u);  // at least one restart
  EXPECT_EQ(host.data(DEVDATA_END).size(), 1u);    // but one end for the host
  const auto& d = app->unit(0)->darkArray(0);
  EXPECT_GT(*std::max_element(d.begin(), d.begin() + 1024), 0);
  int t = app->unit(0)->setting().exposure;
  EXPECT_NE(t, 19);
  EXPECT_GT(t, 0);
  // The last message 61 of the run is 0 with "0".
  std::string lastText;
  int lastP1 = -1;
  for (const auto& e : host.log())
    if (e.kind == 'm' && e.code == DEVMSG_AUTOEXPOSURE) {
      lastText = e.text;
      lastP1 = e.channel;
    }
  EXPECT_EQ(lastText, "0");
  EXPECT_EQ(lastP1, 0);
}

TEST_F(MeasureTest, PhotonCountingNoticesEachCountedExposure) {
  ASSERT_EQ(open("0", "[SCSI-0]\r\nUse PhotonCounting=TRUE\r\nThreshold=1\r\nUse Averaging=TRUE\r\nAveraging=3\r\n"
                      "DarkCorrection=FALSE\r\n",
                 1),
            1);
  ASSERT_EQ(run(SOVAPI_MEAS_SNAP, {1}), SOVAPI_MEAS_STARTED);
  waitIdle();
  std::vector<int> done;
  for (const auto& e : host.data(DEVDATA_FRAME))
    if (!e.io) done.push_back(e.index);
  EXPECT_EQ(done, (std::vector<int>{0, 0, 0, 0, 1}));  // three counted, the frame, the end
  const double* b = host.block(0);
  EXPECT_EQ(*std::max_element(b, b + 1024), 3);  // a count per exposure at most
}

TEST_F(MeasureTest, DarkFillsTheDarkArrays) {
  ASSERT_EQ(open("0", "[SCSI-0]\r\nUse Averaging=TRUE\r\nAveraging=4\r\n"), 1);
  ASSERT_EQ(run(SOVAPI_MEAS_DARK, {1}, 0), SOVAPI_MEAS_STARTED);
  const auto& d = app->unit(0)->darkArray(0);
  double peak = *std::max_element(d.begin(), d.begin() + 1024);
  EXPECT_GT(peak, 0);
  EXPECT_LT(peak, 200);  // the closed shutter's noise
  // A failing read ends the dark with failure.
  faulty->failAfter = 0;
  faulty->reads = 0;
  EXPECT_EQ(run(SOVAPI_MEAS_DARK, {1}, 0), SOVAPI_MEAS_NOT_STARTED);
}

// A module that asks for a dark (and a new interval) in a frame's notice, on the unit's own
// worker: the dark is taken there and the next frame keeps its new interval; asked from
// another thread while the unit runs, it is refused.
TEST_F(MeasureTest, ADarkAskedFromTheRunsOwnFrameEventIsTaken) {
  ASSERT_EQ(open("0", kRepeat3), 1);
  std::atomic<int> ownAnswer{-2}, otherAnswer{-2};
  host.rule = [&](int code, int, int index, bool io) {
    if (code == DEVDATA_FRAME && !io && index == 0) {
      ownAnswer = run(SOVAPI_MEAS_DARK, {1}, 0);
      app->Parameter(handle, SOVAPI_PARAM_INTERVAL, 0, nullptr, 3, 1);
      std::thread other([&] { otherAnswer = run(SOVAPI_MEAS_DARK, {1}, 0); });
      other.join();
    }
    return -100;
  };
  const auto& d = app->unit(0)->darkArray(0);
  EXPECT_EQ(*std::max_element(d.begin(), d.begin() + 1024), 0.0);  // no dark yet
  ASSERT_EQ(run(SOVAPI_MEAS_SNAP, {1}), SOVAPI_MEAS_STARTED);
  waitIdle();
  EXPECT_EQ(ownAnswer.load(), SOVAPI_MEAS_STARTED);
  EXPECT_EQ(otherAnswer.load(), SOVAPI_MEAS_NOT_STARTED);
  EXPECT_GT(*std::max_element(d.begin(), d.begin() + 1024), 0.0);  // measured in the run
  const double* t = host.item(GROUPITEM_BLOCKVALUES);
  EXPECT_NEAR(t[1], 3.0, 0.05);
  EXPECT_NEAR(t[2], 6.0, 0.05);
  // Idle again: a dark from anywhere is taken.
  EXPECT_EQ(run(SOVAPI_MEAS_DARK, {1}, 0), SOVAPI_MEAS_STARTED);
}

TEST_F(MeasureTest, SequenceOfTwoUnitsInLockStep) {
  ASSERT_EQ(open("0,2", "[SCSI-0]\r\nUse Repeat=TRUE\r\nRepeat=2\r\n", 2), 5);
  std::atomic<int> busyAtStart{0};
  host.onEvent = [&](int code) {
    if (code == DEVDATA_SYNC_START) busyAtStart = app->unit(0)->busy() + app->unit(2)->busy();
  };
  ASSERT_EQ(run(SOVAPI_MEAS_SEQUENCE, {1, 2}), SOVAPI_MEAS_STARTED);
  waitIdle();
  EXPECT_EQ(busyAtStart.load(), 2);
  std::vector<std::string> order;
  for (const auto& e : host.log())
    if (e.kind == 'd') order.push_back(std::to_string(e.code) + (e.io ? "+" : "") + ":" + std::to_string(e.channel));
  std::vector<std::string> frame = {"40+:1", "44+:1", "43:1", "46+:0", "44:1", "40+:2", "44+:2", "43:2", "46+:0", "44:2",
                                    "8:1"};
  std::vector<std::string> expected = {"42:1"};
  expected.insert(expected.end(), frame.begin(), frame.end());
  expected.insert(expected.end(), frame.begin(), frame.end());
  expected.push_back("45:1");
  EXPECT_EQ(order, expected);
  EXPECT_EQ(host.data(DEVDATA_SYNC_END)[0].index, 2);
  EXPECT_EQ(host.data(DEVDATA_SYNC_STEP)[3].index, 1 << 16 | 1);
  const double* b = host.block(1);
  EXPECT_GT(*std::max_element(b, b + 1024), 0);
}

TEST_F(MeasureTest, SequenceStopsOnTheHostsAnswers) {
  struct Case {
    int code, answer, endIndex, judged;
  } cases[] = {
      {DEVDATA_SYNC_STEP, 1, 1, 3},  // step of channel 2 in frame 1
      {DEVDATA_JUDGE, 2, 0, 5},      // JudgeRepeatCount 5
  };
  for (const Case& c : cases) {
    ASSERT_EQ(open("0,2", "[SCSI-0]\r\nUse Repeat=TRUE\r\nRepeat=2\r\n", 2), 5);
    host.rule = [&](int code, int channel, int index, bool) {
      if (code != c.code) return -100;
      if (code == DEVDATA_JUDGE) return c.answer;
      return channel == 2 && (index >> 16) == 1 ? c.answer : 0;
    };
    ASSERT_EQ(run(SOVAPI_MEAS_SEQUENCE, {1, 2}), SOVAPI_MEAS_STARTED);
    waitIdle();
    auto end = host.data(DEVDATA_SYNC_END);
    ASSERT_EQ(end.size(), 1u);
    EXPECT_EQ(end[0].index, c.endIndex);
    EXPECT_EQ(host.data(DEVDATA_JUDGE).size(), static_cast<size_t>(c.judged));
    EXPECT_FALSE(app->unit(0)->busy());
    app->CloseEx(handle);
    host.reset();
  }
}

TEST_F(MeasureTest, RecordImageRun) {
  ASSERT_EQ(open("0,1"), 3);
  EXPECT_EQ(app->PreProcessRecordImage(handle, 2, false, 1000, 3), -1);  // not the point count
  EXPECT_FALSE(app->unit(1)->recordImage());
  ASSERT_EQ(app->PreProcessRecordImage(handle, 1, false, 1024, 3), 0);
  EXPECT_TRUE(app->unit(0)->recordImage());
  ASSERT_EQ(app->Snap(handle, 1, false), 0);
  EXPECT_FALSE(app->unit(0)->recordImage());
  EXPECT_TRUE(host.data(DEVDATA_XAXIS).empty());  // the store's axes serve
  std::vector<double> image(3 * 1024 + 8, -1.0);
  RECT all{-5, -5, 10000, 10000};
  ASSERT_EQ(app->RecordImageFrame(image.data(), handle, 1, false, &all), 0);
  for (int k = 0; k < 3; ++k) EXPECT_GT(*std::max_element(&image[k * 1024], &image[(k + 1) * 1024]), 0) << k;
  EXPECT_EQ(image[3 * 1024], -1.0);  // nothing past rows x points
  RECT part{10, 1, 12, 3};
  double two[5] = {0, 0, 0, 0, -7};
  ASSERT_EQ(app->RecordImageFrame(two, handle, 1, false, &part), 0);
  EXPECT_EQ(two[0], image[1024 + 10]);
  EXPECT_EQ(two[3], image[2048 + 11]);
  EXPECT_EQ(two[4], -7);
  EXPECT_EQ(app->RecordImageFrame(nullptr, handle, 1, false, &all), -1);
  EXPECT_EQ(app->PostProcessRecordImage(handle, 1, false), 0);

  // The unit's settings text (code 1): whole, or cut and terminated within the buffer.
  char text[4096];
  ASSERT_EQ(app->Parameter(handle, SOVAPI_PARAM_IMAGE_PARAMETERS, 1, text, sizeof text, 1), 1);
  EXPECT_EQ(std::string(text).rfind("[SCSI-0]", 0), 0u);
  EXPECT_NE(std::string(text).find("[SCSI DeviceName]"), std::string::npos);
  char small[16];
  memset(small, 'x', sizeof small);
  ASSERT_EQ(app->Parameter(handle, SOVAPI_PARAM_IMAGE_PARAMETERS, 1, small, sizeof small, 1), 1);
  EXPECT_EQ(std::string(small), std::string(text, 15));
}

TEST_F(MeasureTest, AutoExposureOfSingleFramesSettles) {
  ASSERT_EQ(open("0", "[SCSI-0]\r\nAutoGainMeasure=TRUE\r\nExposureTime=5000ms\r\nDarkCorrection=FALSE\r\n", 1), 1);
  ASSERT_EQ(run(SOVAPI_MEAS_SNAP, {1}), SOVAPI_MEAS_STARTED);
  waitIdle();
  std::vector<std::string> passes;
  for (const auto& e : host.log())
    if (e.kind == 'm' && e.code == DEVMSG_AUTOEXPOSURE) passes.push_back(e.text + "/" + std::to_string(e.channel));
  ASSERT_GE(passes.size(), 2u);
  // The run ends with message 61, 0 and the time in force; no pass ever sent 0 ms.
  int last = std::stoi(passes.back());
  EXPECT_EQ(last, app->unit(0)->setting().exposure);
  EXPECT_GT(last, 0);
  for (const auto& p : passes) EXPECT_NE(p.rfind("0/", 0), 0u) << p;
  const double* b = host.block(0);
  double peak = *std::max_element(b, b + 1024);
  EXPECT_GT(peak, 0);
}

}  // namespace
