// Faults of a unit through the whole chain: the device module over the control library, the
// ASPI manager and the emulated detector, with a host that hands out data-pool blocks. Every
// fault (error, unit gone, no answer, target status 2), at the first frame and at a later one,
// of single and live runs, alone and with a stop during it: the run ends with its end event,
// the pool holds exactly the frames delivered, a failure is reported once (and only when the
// unit failed), and the unit measures again after the module is opened anew.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "device/detcore_app.h"
#include "device_fixture.h"
#include "platform/clock.h"
#include "platform/detemu/detemu.h"
#include "pool_host.h"

namespace {

using namespace orvex::device;
using namespace orvex::device::test;
namespace fs = std::filesystem;
namespace plat = orvex::platform;
using orvex::detemu::Fault;

const char* kFourFrames = "[Main]\r\nSovUsb=FALSE\r\n[SCSI-0]\r\nUse Repeat=TRUE\r\nRepeat=4\r\nDarkCorrection=FALSE\r\n";

// A manual clock (sleeps move it at once) that the test can hold still: while held, sleeps
// take no time and do not move it, so a wait for a unit that never answers lasts until the
// test lets the clock go.
class HoldableClock : public plat::Clock {
 public:
  uint64_t nowMs() override { return now_.load(); }
  void sleepMs(uint32_t ms) override {
    if (!held_) now_ += ms;
    std::this_thread::yield();
  }
  void hold(bool on) { held_ = on; }

 private:
  std::atomic<uint64_t> now_{1000};
  std::atomic<bool> held_{false};
};

// Waits in real time until done() (the test's clock only moves with the worker's pauses, so
// a bound on it would run out early on a busy machine).
bool waitFor(const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!done() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(std::chrono::microseconds(200));
  return done();
}

enum class Mode { Single, Live };
// How the host stops the run: not at all, by SOVAPI_PARAM_STOP, or by answering 1 to a
// destination request.
enum class StopBy { None, Call, Answer };

class ChainTest : public DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    emu.addUnit({.adapter = 0, .target = 0});
    fs::copy_file(DETLINK_LIBRARY, dir.file("libDetlink.so"));
    fs::copy_file(ASPI_MANAGER_LIBRARY, dir.file("libwnaspi32.so"));
    writeIni(kFourFrames);
  }
  void TearDown() override {
    testClock.hold(false);
    close();
    DeviceTest::TearDown();
  }
  void open() {
    makeApp(false);
    host.setUp(4, 1024);
    tagDEVOPENINFO info{};
    info.size = sizeof info;
    info.msgProc = &PoolHost::onMessage;
    info.dataProc = &PoolHost::onData;
    handle = app->OpenEx(&info, 0);
    ASSERT_GT(handle, 0);
  }
  void close() {
    if (!app) return;
    app->stopWorkers();
    app->CloseEx(handle);
    app.reset();
    host.reset();
  }
  void start(Mode mode) {
    int channel = 1;
    ASSERT_EQ(app->Measurement(handle, mode == Mode::Live ? SOVAPI_MEAS_LIVE : SOVAPI_MEAS_SNAP, &channel, 1, 0),
              SOVAPI_MEAS_STARTED);
  }
  bool ended() { return !host.data(DEVDATA_END).empty(); }
  void finish() {
    EXPECT_TRUE(waitFor([&] { return ended(); })) << "no end event";
    app->stopWorkers();
  }
  // Ends a live run by answering 1 to its destination request number n (from 0); no stop for
  // a single run.
  void stopAtRequest(int n) {
    requests = 0;
    host.rule = [this, n](int code, int, int, bool io) {
      return code == DEVDATA_FRAME && io && requests++ == n ? 1 : -100;
    };
  }
  // The read-out commands (0x0C) seen since the log was cleared.
  std::vector<size_t> reads() const {
    std::vector<size_t> at;
    auto log = emu.log();
    for (size_t i = 0; i < log.size(); ++i)
      if (!log[i].cdb.empty() && log[i].cdb[0] == 0x0C) at.push_back(i);
    return at;
  }
  // The failure messages of the run.
  std::vector<std::string> failures() {
    std::vector<std::string> out;
    for (const auto& e : host.log())
      if (e.kind == 'm' && e.code == DEVMSG_PROGRESS && e.channel == DEVMSG_PROGRESS_FAILED) out.push_back(e.text);
    return out;
  }
  // The frame-done notices (event 8 without destination), in order.
  std::vector<int> notices() {
    std::vector<int> out;
    for (const auto& e : host.data(DEVDATA_FRAME))
      if (!e.io) out.push_back(e.index);
    return out;
  }
  bool filled(int block) { return *std::max_element(host.block(block), host.block(block) + 1024) != 0; }
  // Opened anew on a unit that answers again, the module measures all four frames.
  void measuresAgain() {
    close();
    emu.reconnectUnit(0);
    open();
    start(Mode::Single);
    finish();
    ASSERT_EQ(host.data(DEVDATA_END).size(), 1u);
    EXPECT_EQ(host.data(DEVDATA_END)[0].index, 4);
    for (int b = 0; b < 4; ++b) EXPECT_TRUE(filled(b)) << "block " << b;
    EXPECT_TRUE(failures().empty());
    close();
  }

  orvex::detemu::Session emu{1};
  PoolHost host;
  HoldableClock testClock;
  plat::ScopedClock useHoldable{testClock};
  std::atomic<int> requests{0};
  short handle = -1;
};

TEST_F(ChainTest, FaultsEndTheRunWithWhatWasDelivered) {
  // Clean runs first: where the read-outs of each frame fall among the unit's commands.
  open();
  emu.clearLog();
  start(Mode::Single);
  finish();
  const std::vector<size_t> singleReads = reads();
  ASSERT_GE(singleReads.size(), 4u);
  const size_t warmUp = singleReads.size() - 4;  // reads before frame 0's (the discarded exposure)
  EXPECT_EQ(host.data(DEVDATA_END).at(0).index, 4);
  close();
  open();
  emu.clearLog();
  stopAtRequest(6);
  start(Mode::Live);
  finish();
  ASSERT_EQ(notices().size(), 6u);
  const std::vector<size_t> liveReads = reads();
  ASSERT_EQ(liveReads.size() % 6, 0u);
  const size_t liveReadsPerFrame = liveReads.size() / 6;
  close();

  // What a run ends with: the frames delivered and the status its failure message names
  // (0: no failure message).
  struct End {
    int delivered;
    int status;
  };
  struct Case {
    const char* name;
    Mode mode;
    Fault fault;
    int frame;    // the frame whose first read-out meets the fault (it stays from then on)
    End alone;    // a live run that goes on is ended by the host at request frame + 3
    End stopped;  // a stop during the fault (by call or by answer)
  } cases[] = {
      // A command that fails ends the run; its retries meet the fault too. A stop after the
      // failure does not hide it.
      {"single, error at frame 0", Mode::Single, Fault::Error, 0, {0, 4}, {0, 4}},
      {"single, error at frame 2", Mode::Single, Fault::Error, 2, {2, 4}, {2, 4}},
      {"single, unit gone at frame 0", Mode::Single, Fault::Vanish, 0, {0, 130}, {0, 130}},
      {"single, unit gone at frame 2", Mode::Single, Fault::Vanish, 2, {2, 130}, {2, 130}},
      {"live, error at frame 0", Mode::Live, Fault::Error, 0, {0, 4}, {0, 4}},
      {"live, error at frame 2", Mode::Live, Fault::Error, 2, {2, 4}, {2, 4}},
      {"live, unit gone at frame 0", Mode::Live, Fault::Vanish, 0, {0, 130}, {0, 130}},
      {"live, unit gone at frame 2", Mode::Live, Fault::Vanish, 2, {2, 130}, {2, 130}},
      // No answer: the link gives the command up after its completion time-out; a stop
      // while it waits gives it up at once, and the run ends as a stopped one.
      {"single, no answer at frame 0", Mode::Single, Fault::Timeout, 0, {0, 4}, {0, 0}},
      {"single, no answer at frame 2", Mode::Single, Fault::Timeout, 2, {2, 4}, {2, 0}},
      {"live, no answer at frame 0", Mode::Live, Fault::Timeout, 0, {0, 4}, {0, 0}},
      {"live, no answer at frame 2", Mode::Live, Fault::Timeout, 2, {2, 4}, {2, 0}},
      // The link's rule: Read0 answers the transport's status alone, and a read-out whose
      // transport status is 1 holds its data whatever the target status says. The frames
      // are kept and the run goes on; a stop after the frame ends it there.
      {"single, target status 2 from frame 0", Mode::Single, Fault::ReadStatus2, 0, {4, 0}, {1, 0}},
      {"single, target status 2 from frame 2", Mode::Single, Fault::ReadStatus2, 2, {4, 0}, {3, 0}},
      {"live, target status 2 from frame 0", Mode::Live, Fault::ReadStatus2, 0, {3, 0}, {1, 0}},
      {"live, target status 2 from frame 2", Mode::Live, Fault::ReadStatus2, 2, {5, 0}, {3, 0}},
  };
  for (const Case& c : cases) {
    for (StopBy by : {StopBy::None, StopBy::Call, StopBy::Answer}) {
      const bool waits = c.fault == Fault::Timeout;
      // A stop by answer needs a destination request after the fault: a single run's
      // retry or next frame (a live run that meets a failure asks for none).
      if (by == StopBy::Answer && (waits || c.mode == Mode::Live)) continue;
      const bool stop = by != StopBy::None;
      SCOPED_TRACE(std::string(c.name) + (by == StopBy::Call     ? ", stopped during the fault"
                                          : by == StopBy::Answer ? ", stopped by the next destination request"
                                                                 : ""));
      const End want = stop ? c.stopped : c.alone;
      const size_t at = c.mode == Mode::Single ? singleReads[warmUp + static_cast<size_t>(c.frame)]
                                               : liveReads[liveReadsPerFrame * static_cast<size_t>(c.frame)];
      open();
      emu.clearLog();
      emu.setFault(0, c.fault, static_cast<int>(at));
      if (c.mode == Mode::Live) stopAtRequest(c.frame + 3);
      // The host's stop (SOVAPI_PARAM_STOP for the run's channel), as the operator gives it.
      auto stopRun = [this] { return app->Parameter(handle, SOVAPI_PARAM_STOP, 0, nullptr, 0, 1); };
      auto faultSeen = [&] { return emu.log().size() > at; };
      std::atomic<bool> stopSent{false};
      int destinations = 0;
      if (by == StopBy::Call && waits) {
        // The clock stands still from the fault frame's destination request on, so the link
        // still waits for the pending command when the stop comes from this thread.
        host.onCall = [&](char kind, int code, bool io) {
          if (kind == 'd' && code == DEVDATA_FRAME && io && destinations++ == c.frame) testClock.hold(true);
        };
      } else if (by == StopBy::Call) {
        // Right after the fault frame: at the first call-back once the unit has seen the
        // faulty command, on the worker as a host's handler runs.
        host.onCall = [&](char, int, bool) {
          if (!stopSent && faultSeen() && !stopSent.exchange(true)) {
            EXPECT_EQ(stopRun(), 1);
          }
        };
      } else if (by == StopBy::Answer) {
        host.rule = [&](int code, int, int, bool io) {
          return code == DEVDATA_FRAME && io && faultSeen() && !stopSent.exchange(true) ? 1 : -100;
        };
      }
      // Block 0 as each frame-done notice finds it: the frame just delivered.
      std::vector<double> lastDelivered;
      auto inner = host.rule;
      host.rule = [&, inner](int code, int channel, int index, bool io) {
        if (code == DEVDATA_FRAME && !io && index == 0) lastDelivered.assign(host.block(0), host.block(0) + 1024);
        return inner ? inner(code, channel, index, io) : -100;
      };
      start(c.mode);
      uint64_t stoppedAt = 0;
      if (by == StopBy::Call && waits) {
        const bool pending = waitFor(faultSeen);
        const bool running = !ended();
        stoppedAt = testClock.nowMs();
        const short answer = stopRun();
        testClock.hold(false);
        ASSERT_TRUE(pending && running) << "the faulty command was not reached";
        EXPECT_EQ(answer, 1);
        stopSent = true;
      }
      finish();
      if (stop) {
        EXPECT_TRUE(stopSent.load());
        // Given up at once, not after a completion time-out.
        if (waits) {
          EXPECT_LT(testClock.nowMs() - stoppedAt, 2000u);
        }
      }
      auto end = host.data(DEVDATA_END);
      ASSERT_EQ(end.size(), 1u);
      EXPECT_FALSE(app->unit(0) && app->unit(0)->busy());
      std::vector<int> done = notices();
      if (c.mode == Mode::Single) {
        EXPECT_EQ(end[0].index, want.delivered);
        // A notice per frame delivered, then the closing one with the count.
        std::vector<int> expected;
        for (int k = 0; k <= want.delivered; ++k) expected.push_back(k);
        EXPECT_EQ(done, expected);
        for (int b = 0; b < 4; ++b) EXPECT_EQ(filled(b), b < want.delivered) << "block " << b;
      } else {
        // Every live frame goes to block 0; a frame that failed or was stopped leaves it as
        // it was, so it holds the last frame delivered (it was cleared for the failed one).
        EXPECT_EQ(end[0].index, 0);
        EXPECT_EQ(done, std::vector<int>(static_cast<size_t>(want.delivered), 0));
        EXPECT_EQ(filled(0), want.delivered > 0);
        if (want.delivered > 0) {
          EXPECT_EQ(std::vector<double>(host.block(0), host.block(0) + 1024), lastDelivered);
        }
        for (int b = 1; b < 4; ++b) EXPECT_FALSE(filled(b)) << "block " << b;
      }
      std::vector<std::string> failed = failures();
      if (want.status == 0) {
        EXPECT_TRUE(failed.empty()) << failed.front();
      } else {
        EXPECT_EQ(failed.size(), 1u);
        if (!failed.empty()) {
          EXPECT_EQ(failed[0], "Measurement failed (status " + std::to_string(want.status) + ").\nChannel: 1");
        }
      }
      measuresAgain();
    }
  }
}

// A module that measures again as soon as a run has ended: the start arrives while the
// ended run's worker is still delivering its end notice, and waits for it instead of being
// refused because the unit is still marked busy.
TEST_F(ChainTest, AStartOnTheEndNoticeWaitsForTheEndingWorker) {
  open();
  std::atomic<int> ends{0};
  std::atomic<bool> starting{false};
  host.onEvent = [&](int code) {
    if (code != DEVDATA_END || ends++ != 0) return;
    // Held inside the end notice until the new start is under way, and a little longer, so
    // that the start meets the unit still busy with this run.
    while (!starting) std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  };
  start(Mode::Single);
  ASSERT_TRUE(waitFor([&] { return ends == 1; }));
  int channel = 1;
  starting = true;
  EXPECT_EQ(app->Measurement(handle, SOVAPI_MEAS_SNAP, &channel, 1, 0), SOVAPI_MEAS_STARTED);
  EXPECT_TRUE(waitFor([&] { return ends == 2; }));
  app->stopWorkers();
  EXPECT_EQ(host.data(DEVDATA_END).size(), 2u);
  EXPECT_TRUE(failures().empty());
}

}  // namespace
