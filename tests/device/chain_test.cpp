// Faults of a unit through the whole chain: the device module over the control library, the
// ASPI manager and the emulated detector, with a host that hands out data-pool blocks. Every
// run ends with its end event, the pool holds exactly the frames delivered, a failure is
// reported once, and the unit measures again after the module is opened anew.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

#include "device/detcore_app.h"
#include "device_fixture.h"
#include "platform/detemu/detemu.h"
#include "pool_host.h"

namespace {

using namespace orvex::device;
using namespace orvex::device::test;
namespace fs = std::filesystem;
using orvex::detemu::Fault;

const char* kFourFrames = "[Main]\r\nSovUsb=FALSE\r\n[SCSI-0]\r\nUse Repeat=TRUE\r\nRepeat=4\r\nDarkCorrection=FALSE\r\n";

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
  void runAndWait(int type) {
    int channel = 1;
    ASSERT_EQ(app->Measurement(handle, type, &channel, 1, 0), SOVAPI_MEAS_STARTED);
    for (int i = 0; i < 30000 && host.data(DEVDATA_END).empty(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    app->stopWorkers();
  }
  // The read-out commands (0x0C) seen since the log was cleared.
  std::vector<size_t> reads() const {
    std::vector<size_t> at;
    auto log = emu.log();
    for (size_t i = 0; i < log.size(); ++i)
      if (!log[i].cdb.empty() && log[i].cdb[0] == 0x0C) at.push_back(i);
    return at;
  }
  int failures() {
    int n = 0;
    for (const auto& e : host.log())
      if (e.kind == 'm' && e.code == DEVMSG_PROGRESS && e.channel == DEVMSG_PROGRESS_FAILED) ++n;
    return n;
  }
  bool filled(int block) { return *std::max_element(host.block(block), host.block(block) + 1024) > 0; }

  orvex::detemu::Session emu{1};
  PoolHost host;
  short handle = -1;
};

TEST_F(ChainTest, FaultsEndTheRunWithWhatWasDelivered) {
  // A clean single run first: where its read-outs fall among the unit's commands.
  open();
  emu.clearLog();
  runAndWait(SOVAPI_MEAS_SNAP);
  const std::vector<size_t> clean = reads();
  ASSERT_GE(clean.size(), 4u);
  const size_t warmUp = clean.size() - 4;  // reads before frame 0's (the discarded exposure)
  EXPECT_EQ(host.data(DEVDATA_END).at(0).index, 4);
  close();

  struct Case {
    const char* name;
    Fault fault;
    int frame;       // the frame whose read-out meets the fault
    int delivered;   // frames in the pool at the end
    bool reported;   // a failure message
  } cases[] = {
      {"error at frame 0", Fault::Error, 0, 0, true},
      {"error at frame 2", Fault::Error, 2, 2, true},
      {"unit gone at frame 0", Fault::Vanish, 0, 0, true},
      {"unit gone at frame 2", Fault::Vanish, 2, 2, true},
      {"no answer at frame 2", Fault::Timeout, 2, 2, true},
      // The link's rule: a read-out whose transport status is 1 holds its data, whatever the
      // target status says; the frames are kept.
      {"target status 2 from frame 0", Fault::ReadStatus2, 0, 4, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    open();
    emu.clearLog();
    // The retries of a failed frame meet the fault too: it stays from that command on.
    emu.setFault(0, c.fault, static_cast<int>(clean[warmUp + static_cast<size_t>(c.frame)]));
    runAndWait(SOVAPI_MEAS_SNAP);
    auto end = host.data(DEVDATA_END);
    ASSERT_EQ(end.size(), 1u);
    EXPECT_EQ(end[0].index, c.delivered);
    for (int b = 0; b < 4; ++b) EXPECT_EQ(filled(b), b < c.delivered) << "block " << b;
    EXPECT_EQ(failures(), c.reported ? 1 : 0);
    EXPECT_FALSE(app->unit(0) && app->unit(0)->busy());
    close();

    // The unit answers again: opened anew, the module measures all four frames.
    emu.reconnectUnit(0);
    open();
    runAndWait(SOVAPI_MEAS_SNAP);
    ASSERT_EQ(host.data(DEVDATA_END).size(), 1u);
    EXPECT_EQ(host.data(DEVDATA_END)[0].index, 4);
    EXPECT_EQ(failures(), 0);
    close();
  }
}

// A live run that meets a fault ends (with its end event and one message) instead of
// retrying for ever, and the unit measures again afterwards.
TEST_F(ChainTest, ALiveRunEndsOnAFault) {
  for (Fault fault : {Fault::Error, Fault::Timeout}) {
    SCOPED_TRACE(static_cast<int>(fault));
    open();
    emu.setFault(0, fault, 12);
    runAndWait(SOVAPI_MEAS_LIVE);
    ASSERT_EQ(host.data(DEVDATA_END).size(), 1u);
    EXPECT_EQ(failures(), 1);
    close();
    emu.setFault(0, Fault::None);
    open();
    runAndWait(SOVAPI_MEAS_SNAP);
    ASSERT_EQ(host.data(DEVDATA_END).size(), 1u);
    EXPECT_EQ(host.data(DEVDATA_END)[0].index, 4);
    close();
  }
}

}  // namespace
