// The colour measurement flow over the test host: starts, refusals, frames and ends on
// worker threads, the stored reference, the result block, the comparison and the
// auto-save, the data file's load and save routing, and the DAZU sets' calls.
#include <gtest/gtest.h>

#include <cstring>
#include <atomic>
#include <chrono>
#include <thread>

#include "colour_fixture.h"
#include "modules/colour/app/lamp.h"
#include "platform/clock.h"
#include "platform/profile.h"

namespace orvex::test {
namespace {

using namespace orvex::colour;
using namespace orvex::framework;

// The values rise by 0.37 from point to point, so a shifted, swapped or repeated point shows up in
// a comparison. The first value is the base itself, which keeps expected results easy to work out.
std::vector<double> ramp(int n, double base) {
  std::vector<double> v(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) v[static_cast<size_t>(i)] = base + i * 0.37;
  return v;
}

class ChromixFlow : public ColourFixture {
 protected:
  // One unit's run as the device makes it, through the host: each frame into its block with
  // its notice; the end.
  void runUnit(int unit, int frames, double base) {
    // Frame b starts at base + b, so no two frames of a run hold the same data and a frame in the
    // wrong block is noticed.
    for (int b = 0; b < frames; ++b) EXPECT_EQ(host.frame(unit, b, ramp(points(), base + b)), 0);
    EXPECT_EQ(host.end(unit), 0);
  }
  // Taken from the first unit and used for the data of unit 2 as well, so these tests need both
  // units to have the same point count.
  int points() const { return host.units[0].points; }
  // Returns a copy as long as the group's point count, or an empty vector when the pool has no
  // such block. An empty answer therefore never equals a filled block in the checks below.
  std::vector<double> block(int group, int frame, int kind) {
    tagGROUPINFO info{};
    app.DataPool().GetGroupInformation(group, &info);
    const double* b = app.DataPool().GetBlockDataPtr(group, frame, kind);
    return b ? std::vector<double>(b, b + info.wPoints) : std::vector<double>();
  }
};

TEST_F(ChromixFlow, LightSourceRunHasOneStatusAndResultBlocks) {
  std::vector<HWND> keys = openWithWindows(1);
  CChromixControl* c = control(keys[0]);
  // First and second unit are both 1 here, which is why the status further down names no partner.
  ASSERT_EQ(c->GetSecondUnit(), 1);
  std::vector<double> stored = ramp(points(), 50);
  c->SetStoredReference(stored.data(), stored.size());
  const unsigned generation = c->nDataGeneration;
  // Events about a window carry its key in the integer argument.
  ASSERT_EQ(event(APLEV_MEASURE, nullptr, static_cast<int>(keys[0])), 0);
  EXPECT_EQ(c->nDataGeneration, generation + 1);  // an open table writes nothing back now
  ASSERT_EQ(host.startItems.size(), 1u);  // ColorMeasType 1: the sample unit alone
  EXPECT_EQ(host.startItems[0].role, kRoleData);
  tagSOVMES_DEVICE_STATUS s{};
  ASSERT_TRUE(app.Module()->GetStatus(1, &s));
  EXPECT_EQ(s.nPartner, 0);
  EXPECT_EQ(s.nFrameCount, 3);
  tagGROUPINFO info{};
  app.DataPool().GetGroupInformation(c->nGroup, &info);
  // One result block for each of the three frames.
  EXPECT_EQ(info.wResultCount, 3);
  // Frames and the end arrive on a thread other than the window's, as from a device. Window
  // messages raised there wait until the test thread calls drain.
  std::thread worker([&] {
    for (int b = 0; b < 3; ++b) EXPECT_EQ(host.frame(1, b, ramp(points(), 10 + b)), 0);
    // The device's closing notice names the frame count: nothing to show.
    EXPECT_EQ(host.data(DEVDATA_FRAME, 1, 3, nullptr), 0);
    // Frames count from 0, so 2 is the last one. The notice for frame 3 must not move it.
    EXPECT_EQ(c->nCurrentFrame, 2);
    EXPECT_EQ(host.data(DEVDATA_END, 1, 3, nullptr), 0);
  });
  // Join first, then drain: only after the worker has finished are all its messages queued, and
  // the counts below depend on every one being handled.
  worker.join();
  drain();
  EXPECT_EQ(host.refusedEvents(), "");
  for (int b = 0; b < 3; ++b) {
    std::vector<double> sample = block(c->nGroup, b, BLOCKKIND_SAMPLE), reference = block(c->nGroup, b, BLOCKKIND_REFERENCE),
                        result = block(c->nGroup, b, BLOCKKIND_RESULT);
    // With no reference unit in the run, each frame's reference block is filled from the stored
    // reference.
    EXPECT_EQ(reference, stored) << b;
    for (int i = 0; i < points(); ++i) {
      tagSOVMES_POINT_RECORD p{};
      p.dData = sample[static_cast<size_t>(i)];
      p.dReference = reference[static_cast<size_t>(i)];
      // Works the point out again through the control, with a calibration factor of 0, which
      // counts as 1. The bytes are then compared, so the block must match to the last bit, where
      // EXPECT_DOUBLE_EQ would let small rounding differences pass.
      c->CalcPoint(&p, 5, 0);
      EXPECT_EQ(std::memcmp(&p.dResult, &result[static_cast<size_t>(i)], sizeof(double)), 0) << b << ":" << i;
    }
  }
  // The host sends the last frame's event once more with the end.
  EXPECT_EQ(window(keys[0])->frameMessages, 4);
  EXPECT_EQ(window(keys[0])->unitFrames, 4);
  EXPECT_EQ(window(keys[0])->endMessages, 1);
  // The end has taken the unit's status away and put the control back to idle, so a new start
  // would be accepted.
  EXPECT_EQ(app.Module()->GetStatusCount(), 0);
  EXPECT_EQ(c->wMeasureState, 0);
  EXPECT_EQ(c->strInformation, "Exposure 1 ms");
  EXPECT_EQ(c->nFrameCount, 3);
}

// Measuring type 2 with two different units makes them partners: unit 1 supplies the sample, unit
// 2 the reference. Both units end, but the run may be saved and compared only once.
TEST_F(ChromixFlow, ObjectColourPartnersSaveAndCompareOnceAtTheSampleEnd) {
  std::vector<HWND> keys = openWithWindows(1);
  app.Settings()->ColorMeasType = 2;
  app.Settings()->bAutoSave = 1;
  CChromixControl* c = control(keys[0]);
  c->SetSecondUnit(2);
  window(keys[0])->sendToComparison = true;
  ASSERT_EQ(event(APLEV_MEASURE, nullptr, static_cast<int>(keys[0])), 0);
  ASSERT_EQ(host.startItems.size(), 2u);
  tagSOVMES_DEVICE_STATUS s1{}, s2{};
  app.Module()->GetStatus(1, &s1);
  app.Module()->GetStatus(2, &s2);
  // Each status names the other unit.
  EXPECT_EQ(s1.nPartner, 2);
  EXPECT_EQ(s2.nPartner, 1);
  EXPECT_EQ(s2.wRole, kRoleReference);
  // Both units run at the same time and either may end first, so the checks below must hold for
  // both orders. Bases 10 and 40 keep the sample and reference data apart.
  std::thread sample([&] { runUnit(1, 3, 10); });
  std::thread reference([&] { runUnit(2, 3, 40); });
  sample.join();
  reference.join();
  drain();
  EXPECT_EQ(host.refusedEvents(), "");
  // The reference kept for later runs is frame 0 of the reference block, not the last frame.
  EXPECT_EQ(c->StoredReference(), block(c->nGroup, 0, BLOCKKIND_REFERENCE));
  EXPECT_EQ(host.saves().size(), 1u);
  ASSERT_EQ(FakeComparison::log().size(), 1u);
  // The comparison gets the window's group, followed by 0 and 3; the run had three frames.
  EXPECT_EQ(FakeComparison::log()[0], std::to_string(c->nGroup) + ":0:3");
  EXPECT_EQ(app.Module()->GetStatusCount(), 0);
  // One end message for each unit, although there was a single save.
  EXPECT_EQ(window(keys[0])->endMessages, 2);
}

// The reference unit ends first; the window handles its end message while the sample
// unit's end is under way, after the sample's status is gone (here: while that end asks
// the host for the exposure text). The window then puts its control back to idle; the
// sample's end still saves the run it was.
TEST_F(ChromixFlow, PartnerEndHandledDuringTheSampleEndStillSaves) {
  std::vector<HWND> keys = openWithWindows(1);
  app.Settings()->ColorMeasType = 2;
  app.Settings()->bAutoSave = 1;
  CChromixControl* c = control(keys[0]);
  c->SetSecondUnit(2);
  window(keys[0])->sendToComparison = true;
  ASSERT_EQ(event(APLEV_MEASURE, nullptr, static_cast<int>(keys[0])), 0);
  // Sends the frames without the end, so that the test can place the two ends itself.
  auto frames = [&](int unit, double base) {
    for (int b = 0; b < 3; ++b) EXPECT_EQ(host.frame(unit, b, ramp(points(), base + b)), 0);
  };
  std::thread sample(frames, 1, 10.0), reference(frames, 2, 40.0);
  sample.join();
  reference.join();
  // Handles all frame messages now, so that the reference's end message is the next one the window
  // sees.
  drain();
  // There is no drain after this end. Its message has to stay queued until the hook below handles
  // it in the middle of the sample's end.
  ASSERT_EQ(host.end(2), 0);
  int handledAt = -1;
  // The hook runs inside the sample unit's end, when the host is asked for the exposure text. Once
  // handledAt is set it does nothing more, so the queue is drained there only once.
  host.onCall = [&](uint16_t code, void*, int, int) {
    if (code != OPMCMD_IMAGE_PARAMETERS || handledAt >= 0) return;
    drain();  // the reference's end message, on this (the window's) thread
    handledAt = window(keys[0])->endMessages;
  };
  ASSERT_EQ(host.end(1), 0);
  host.onCall = nullptr;
  drain();
  EXPECT_EQ(host.refusedEvents(), "");
  // Proves that the order under test took place: one end message had been handled before the
  // sample's end returned. Without it the checks below would say nothing about this case.
  ASSERT_EQ(handledAt, 1);
  // The save and the comparison must not depend on the control's state, which the window has
  // already set to idle by then.
  EXPECT_EQ(host.saves().size(), 1u);
  EXPECT_EQ(FakeComparison::log().size(), 1u);
  EXPECT_EQ(window(keys[0])->endMessages, 2);
  EXPECT_EQ(c->wMeasureState, 0);
}

// One unit does both jobs in turn: a reference run fills the stored reference, then a measuring
// run divides by it.
TEST_F(ChromixFlow, ReferenceThenMeasureOnOneUnitUsesTheStoredReference) {
  std::vector<HWND> keys = openWithWindows(1);
  app.Settings()->ColorMeasType = 2;
  app.Settings()->bAutoSave = 1;
  CChromixControl* c = control(keys[0]);
  window(keys[0])->sendToComparison = true;
  ASSERT_EQ(event(APLEV_REFERENCE, nullptr, static_cast<int>(keys[0])), 0);
  ASSERT_EQ(host.startItems.size(), 1u);
  // The same unit 1 is started as reference here and as data in the second run.
  EXPECT_EQ(host.startItems[0].role, kRoleReference);
  std::thread ref([&] { runUnit(1, 3, 40); });
  ref.join();
  drain();
  // Copied before the second run writes to the same group, so the later checks compare with the
  // reference run's own data.
  std::vector<double> stored = block(c->nGroup, 0, BLOCKKIND_REFERENCE);
  EXPECT_EQ(c->StoredReference(), stored);
  // A reference run has no sample to divide, so its result block holds zeros and no values left
  // from before.
  EXPECT_EQ(block(c->nGroup, 1, BLOCKKIND_RESULT), std::vector<double>(static_cast<size_t>(points()), 0.0));
  // A reference run is neither saved nor compared.
  EXPECT_TRUE(host.saves().empty());
  EXPECT_TRUE(FakeComparison::log().empty());
  ASSERT_EQ(event(APLEV_MEASURE, nullptr, static_cast<int>(keys[0])), 0);
  // Still one item after two starts: the host's list holds the latest start only.
  ASSERT_EQ(host.startItems.size(), 1u);
  EXPECT_EQ(host.startItems[0].role, kRoleData);
  std::thread run([&] { runUnit(1, 3, 10); });
  run.join();
  drain();
  // Each frame gets the stored frame 0, including frames 1 and 2, where the reference run had
  // measured other values.
  for (int b = 0; b < 3; ++b) EXPECT_EQ(block(c->nGroup, b, BLOCKKIND_REFERENCE), stored) << b;
  // Frame 2 of the sample starts at 10 + 2 = 12 and the stored reference at 40, so the first point
  // is 0.3.
  EXPECT_DOUBLE_EQ(block(c->nGroup, 2, BLOCKKIND_RESULT)[0], 12.0 / 40.0);
  EXPECT_EQ(host.refusedEvents(), "");
  EXPECT_EQ(host.saves().size(), 1u);
  EXPECT_EQ(FakeComparison::log().size(), 1u);
}

// A refused start must leave nothing behind: no unit status, the control idle with no kinds set,
// and the window told that it is idle. Otherwise the next start would be taken for a second one.
TEST_F(ChromixFlow, RefusalsStartNothing) {
  std::vector<HWND> keys = openWithWindows(1);
  CChromixControl* c = control(keys[0]);
  host.addTable("/s.txp", ramp(5, 400), {ramp(5, 1)});
  host.addTable("/r.txp", ramp(5, 400), {ramp(5, 2)});
  struct Case {
    const char* what;
    uint16_t event;
    int colorMeasType, first, second;
    bool deviceRefuses;
    int points;  // the group's point count afterwards, 0 unchecked
  } cases[] = {{"reference, light source", APLEV_REFERENCE, 1, 1, 1, false, 0},
               {"the device starts nothing", APLEV_MEASURE, 1, 1, 1, true, 0},
               {"the device starts nothing, live", APLEV_MONITOR, 2, 1, 2, true, 0},
               {"both from files", APLEV_MEASURE, 2, -1, -1, false, 5},
               {"no units", APLEV_MEASURE, 2, 0, 0, false, 0}};
  // Unit number -1 stands for data from a file, and these are the files the control then reads.
  c->MeasUnit()->strFirstFile = "/s.txp";
  c->MeasUnit()->strSecondFile = "/r.txp";
  for (const Case& k : cases) {
    // Type, units and the device's refusal are set again for every row, so the rows do not depend
    // on their order.
    app.Settings()->ColorMeasType = static_cast<int16_t>(k.colorMeasType);
    c->SetFirstUnit(k.first);
    c->SetSecondUnit(k.second);
    host.refuseStarts = k.deviceRefuses;
    EXPECT_EQ(event(k.event, nullptr, static_cast<int>(keys[0])), -1) << k.what;
    EXPECT_EQ(app.Module()->GetStatusCount(), 0) << k.what;
    EXPECT_EQ(c->wMeasureState, 0) << k.what;
    EXPECT_EQ(c->wMeasureKinds, 0) << k.what;
    EXPECT_EQ(window(keys[0])->idle, 1) << k.what;
    if (k.points) {
      tagGROUPINFO info{};
      app.DataPool().GetGroupInformation(c->nGroup, &info);
      // With both sides from files the event still answers -1, since no unit was started, but the
      // data has been loaded: five points, the first sample value being the 1.0 of /s.txp.
      EXPECT_EQ(info.wPoints, k.points) << k.what;
      EXPECT_EQ(block(c->nGroup, 0, BLOCKKIND_SAMPLE).front(), 1.0) << k.what;
    }
  }
  EXPECT_EQ(app.StartMeasurement(0, keys[0], kKindsAll, 3), 0);
  // Busy: a second start while a unit runs.
  host.refuseStarts = false;
  // The last row left both units at 0; a start needs a real unit again.
  c->SetFirstUnit(1);
  c->SetSecondUnit(1);
  ASSERT_EQ(event(APLEV_MEASURE, nullptr, static_cast<int>(keys[0])), 0);
  EXPECT_EQ(event(APLEV_MEASURE, nullptr, static_cast<int>(keys[0])), -1);
  // A measuring window is neither closed nor set up.
  EXPECT_EQ(app.DestroyUI(APLMOD_MODULE_NUMBER, keys[0], nullptr), 0);
  EXPECT_NE(app.Window(keys[0]), nullptr);
  EXPECT_EQ(app.SetupPlugIn(APLMOD_MODULE_NUMBER, keys[0]), 0);
  EXPECT_EQ(window(keys[0])->setups, 0);
  // Unit 0 does not exist, so its frame and end notices are refused.
  EXPECT_EQ(event(APLEV_MEASURE_FRAME, nullptr, 0, 0), -1);
  EXPECT_EQ(event(APLEV_MEASURE_END, nullptr, 0, 0), -1);
  EXPECT_EQ(event(APLEV_MEASURE_FRAME, nullptr, 2, 0), -1);  // no status for unit 2
  EXPECT_EQ(event(APLEV_STOP, nullptr, static_cast<int>(keys[0])), 0);
  ASSERT_EQ(host.stopItems.size(), 1u);
  // No unit sends an end in this test, so the status and the state are cleared by hand. Both have
  // to go before the control counts as idle.
  app.Module()->ClearStatus();
  c->wMeasureState = 0;
  // With nothing running, a stop is refused rather than quietly accepted.
  EXPECT_EQ(event(APLEV_STOP, nullptr, static_cast<int>(keys[0])), -1);  // idle
  EXPECT_EQ(app.SetupPlugIn(APLMOD_MODULE_NUMBER, keys[0]), 0);
  EXPECT_EQ(window(keys[0])->setups, 1);
}

// Measurement kind 4 starts with the parameters asked for earlier, without asking the units again.
TEST_F(ChromixFlow, KindsFourAndEightKeepTheLastAskedParameters) {
  std::vector<HWND> keys = openWithWindows(1);
  CChromixControl* c = control(keys[0]);
  // Changed after the window was opened. If the start asked again, the group would get 99 points
  // instead of 8.
  for (ModuleHost::Unit& u : host.units) u.points = 99;  // not asked again
  ASSERT_EQ(event(APLEV_MEASURE_KIND4, nullptr, static_cast<int>(keys[0])), 0);
  tagGROUPINFO info{};
  app.DataPool().GetGroupInformation(c->nGroup, &info);
  EXPECT_EQ(info.wPoints, 8);
  EXPECT_EQ(info.wSampleCount, 3);
  EXPECT_EQ(c->wMeasureKinds, 4);
}

// In a live run every frame goes into block 0 and replaces the one before, so the stored reference
// has to be in place there for each of them.
TEST_F(ChromixFlow, LiveSingleUnitAnnouncesEachFrame) {
  // With the manual clock the pauses take no real time; they are added up and can be checked
  // exactly.
  platform::ManualClock clock;
  platform::ScopedClock scoped(clock);
  std::vector<HWND> keys = openWithWindows(1);
  CChromixControl* c = control(keys[0]);
  std::vector<double> stored = ramp(points(), 30);
  c->SetStoredReference(stored.data(), stored.size());
  ASSERT_EQ(event(APLEV_MONITOR, nullptr, static_cast<int>(keys[0])), 0);
  std::thread live([&] {
    for (int i = 0; i < 4; ++i) EXPECT_EQ(host.frame(1, 0, ramp(points(), i)), 0);
    EXPECT_EQ(host.end(1), 0);
  });
  live.join();
  drain();
  EXPECT_EQ(host.refusedEvents(), "");
  EXPECT_EQ(window(keys[0])->unitFrames, 4);
  // Four frames, four messages. Unlike the measuring run above, the live end does not announce the
  // last frame again.
  EXPECT_EQ(window(keys[0])->frameMessages, 4);
  EXPECT_EQ(block(c->nGroup, 0, BLOCKKIND_REFERENCE), stored);  // no reference unit: the stored one
  // Each live frame is followed by a 30 ms pause, 120 ms in all.
  EXPECT_EQ(clock.sleptMs(), 4u * 30u);
  EXPECT_TRUE(host.saves().empty());  // a live run is not saved
}

// Two live units run until the host refuses their next frame. The stop has to wait for both ends,
// and neither unit may run on for long.
TEST_F(ChromixFlow, LiveTwoUnitsStopWithinTwoFrames) {
  std::vector<HWND> keys = openWithWindows(1);
  app.Settings()->ColorMeasType = 2;
  CChromixControl* c = control(keys[0]);
  c->SetSecondUnit(2);
  std::vector<double> stored = ramp(points(), 20);
  c->SetStoredReference(stored.data(), stored.size());
  ASSERT_EQ(event(APLEV_MONITOR, nullptr, static_cast<int>(keys[0])), 0);
  ASSERT_EQ(host.startItems.size(), 2u);
  // The units run on threads of their own, as the device runs them; a stop makes the host
  // refuse their next frame, and they end there.
  host.stopEndsRuns = false;
  // Atomic because the unit threads count up while the test thread reads.
  std::atomic<int> done[2] = {0, 0};
  // Each unit sends frames until one is refused and then reports its end. The base is the unit
  // number, so reference data from unit 2 can be told from the sample and from the stored
  // reference.
  auto unit = [&](int u) {
    while (host.frame(u, 0, ramp(points(), u)) == 0) ++done[u - 1];
    EXPECT_EQ(host.end(u), 0);
  };
  std::thread t1(unit, 1), t2(unit, 2);
  // Three frames of each unit (each with its real 30-ms pause): a bound in real time that a
  // loaded machine does not reach.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  // Waits for both units, since one may start later than the other. The time limit keeps a stuck
  // unit from hanging the test; the check for three frames further down then fails.
  while ((done[0] < 3 || done[1] < 3) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // The higher count just before the stop. From there each unit may finish at most two more
  // frames: with 3 and 4 done, neither may pass 6.
  int at = std::max(done[0].load(), done[1].load());
  // The stop returns once both units have ended.
  EXPECT_EQ(event(APLEV_STOP, nullptr, static_cast<int>(keys[0])), 0);
  EXPECT_EQ(host.stopItems.size(), 2u);
  // Checked before the threads are joined, so it is the stop event that waited for the ends and
  // not the joins.
  EXPECT_FALSE(host.measuring());
  t1.join();
  t2.join();
  drain();
  EXPECT_LE(done[0], at + 2);
  EXPECT_LE(done[1], at + 2);
  EXPECT_GE(done[0], 3);
  EXPECT_EQ(app.Module()->GetStatusCount(), 0);
  EXPECT_EQ(c->wMeasureState, 0);
  // The reference unit's own measurement stays in the reference block.
  EXPECT_EQ(block(c->nGroup, 0, BLOCKKIND_REFERENCE), ramp(points(), 2));
}

// The lamp reference is read while the module opens and put on its own wavelength grid, whatever
// range the file covers.
TEST_F(ChromixFlow, LampReferSpectrumComesFromItsFile) {
  std::vector<double> x, y;
  for (int nm = 300; nm <= 900; nm += 5) {
    // The value is a tenth of the wavelength, so each expected number tells which wavelength it
    // was taken from.
    x.push_back(nm);
    y.push_back(nm / 10.0);
  }
  host.addTable("/ref.txp", x, {y});
  // Has to be in the settings file before the open, which reads it.
  platform::writeProfileString(app.IniPath(), "Main", "LampReferFile", "/ref.txp");
  ASSERT_EQ(open(), APLMOD_MODULE_NUMBER);
  const auto& refer = app.Settings()->LampReferSpectrum;
  ASSERT_EQ(refer.size(), 95u);
  // 36.0 belongs to 360 nm and 83.0 to 830 nm. Over 95 points that is a step of 5 nm, so the parts
  // of the file below 360 and above 830 are dropped.
  EXPECT_DOUBLE_EQ(refer[0], 36.0);
  EXPECT_DOUBLE_EQ(refer[94], 83.0);
  EXPECT_EQ(app.Settings()->LampSpectrum.size(), 95u);  // LampType 2
  app.CloseModule(APLMOD_MODULE_NUMBER);
  platform::writeProfileString(app.IniPath(), "Main", "LampReferFile", "/missing.txp");
  ASSERT_EQ(open(), APLMOD_MODULE_NUMBER);
  // A file that cannot be found leaves the spectrum empty, but the module still opens.
  EXPECT_TRUE(app.Settings()->LampReferSpectrum.empty());
}

// Stands in for the data file format: it counts saves, notes the lamp type it was given, and
// answers a load with whatever the test has set.
struct FakeCodec : IColourFileCodec {
  int loadAnswer = 0, loadGroup = -1, saves = 0;
  int32_t lampType = 5;
  int Save(const char*, const CChromixSaveParameter& record, CSovMesSbMem&) override {
    ++saves;
    lampType = record.LampType;
    return 0;
  }
  int Load(const char*, CChromixSaveParameter& record, CSovMesSbMem& pool) override {
    record.LampType = lampType;
    record.RenderingType = 3;
    record.nGroup = -1;
    // loadGroup only switches the group on; its value is not used as an id. Below zero the record
    // keeps group -1, as when a file brings no data. Otherwise the pool hands out a new group of
    // four points and one sample.
    if (loadGroup >= 0) {
      record.nGroup = pool.CreateGroupID();
      tagGROUPINFO info{};
      info.wPoints = 4;
      info.wSampleCount = 1;
      pool.AllocGroup(record.nGroup, &info);
    }
    return loadAnswer;
  }
};

// The file's extension decides the way: the module's own types go to the codec and others are
// exported. A load changes the settings only when both the answer and the group are good.
TEST_F(ChromixFlow, DataFileRouting) {
  auto codec = std::make_shared<FakeCodec>();
  app.SetFileCodec(codec);
  std::vector<HWND> keys = openWithWindows(1);
  int group = control(keys[0])->nGroup;
  // The extension is matched without regard to case, so .COL and .col both reach the codec.
  EXPECT_EQ(event(1025, const_cast<char*>("/d/a.COL"), group), 0);
  EXPECT_EQ(event(1025, const_cast<char*>("/d/a.col"), group), 0);
  EXPECT_EQ(codec->saves, 2);
  // The codec's own value was 5; the 2 shows that the record was filled from the current settings.
  EXPECT_EQ(codec->lampType, 2);
  host.clearSaves();
  // Another type goes to the chosen path as an export, not through the host under the
  // automatic name: here nothing can be written, and the event says so.
  EXPECT_LT(event(1025, const_cast<char*>("/d/a.txt"), group), 0);
  EXPECT_EQ(codec->saves, 2);
  EXPECT_TRUE(host.saves().empty());
  // Unread records: nothing applied.
  codec->lampType = 5;
  // The codec answers 0 here but supplies no group, and the application turns that into -4. Lamp
  // type 5 and rendering type 3 from the record must not reach the settings.
  EXPECT_EQ(event(1026, const_cast<char*>("/d/a.COL"), group), -4);
  EXPECT_EQ(app.Settings()->LampType, 2);
  EXPECT_EQ(app.Settings()->RenderingType, 1);
  codec->loadAnswer = -2;
  // A codec failure is passed on with its own number, unlike the -4 above.
  EXPECT_EQ(event(1026, const_cast<char*>("/d/a.ABS"), group), -2);
  // A good load applies the colour fields and rebuilds the lamp spectrum.
  codec->loadAnswer = 0;
  // From here on the fake also supplies a group, so the next load counts as good.
  codec->loadGroup = 1;
  codec->lampType = 7;
  EXPECT_EQ(event(1026, const_cast<char*>("/d/a.COL"), group), 0);
  EXPECT_EQ(app.Settings()->LampType, 7);
  EXPECT_EQ(app.Settings()->RenderingType, 3);
  // The spectrum follows the lamp type just loaded: type 7 has none, while type 2 fills 95 points.
  EXPECT_TRUE(app.Settings()->LampSpectrum.empty());
  // The window's data now comes from a file, which -1 as the unit number stands for.
  EXPECT_EQ(control(keys[0])->GetFirstUnit(), -1);
  tagGROUPINFO info{};
  app.DataPool().GetGroupInformation(group, &info);
  // The window keeps its group id, and the four points of the loaded group are now found under it.
  EXPECT_EQ(info.wPoints, 4);
  // Only the good load updated the window; the two failed ones did not.
  EXPECT_EQ(window(keys[0])->updates, 1);
}

// The DAZU sets as the application calls them.
struct FakeSets : IDazuSets {
  // One text with every call in order, so that a single comparison checks the sequence as well as
  // the arguments. Tests clear it before each step they look at.
  std::string calls;
  CChromixApp* app = nullptr;
  int count = 0, mode = 0;
  bool measuring = false, monitoring = false, lockedInStep = false;
  int Count() override { return count; }
  bool CreateSet(int index, int m, int dialogTemplate, HWND) override {
    calls += "create:" + std::to_string(index) + ":" + std::to_string(m) + ":" + std::to_string(dialogTemplate) + ";";
    // The count grows with each set made and goes back to 0 in DeleteAll only. CloseSet leaves it
    // alone.
    ++count;
    return true;
  }
  void AttachFrame(int index, CColourWindow*) override { calls += "frame:" + std::to_string(index) + ";"; }
  void SetTitle(int index, const std::string& title, const std::string&) override {
    calls += "title:" + std::to_string(index) + ":" + title + ";";
  }
  int DialogWidth(int) override { return 500; }
  void MoveDialog(int index, int x, int y) override {
    calls += "move:" + std::to_string(index) + ":" + std::to_string(x) + "," + std::to_string(y) + ";";
  }
  void OpenResultWindow(int index, int) override { calls += "result:" + std::to_string(index) + ";"; }
  void CloseSet(int index) override { calls += "close:" + std::to_string(index) + ";"; }
  void DeleteAll() override {
    calls += "deleteAll;";
    count = 0;
  }
  void StoreControlsToSettings(int index) override { calls += "store:" + std::to_string(index) + ";"; }
  // The height is 220 - 20 = 200, the number that the settings check expects later.
  RECT ResultWindowRect(int) override { return RECT{10, 20, 110, 220}; }
  RECT DialogRect(int) override { return RECT{1, 2, 3, 4}; }
  bool FromFile(int) override { return false; }
  void RefreshAfterLoad(int, const std::string&) override {}
  int Print(int, QPainter*, const RECT&) override { return 1; }
  void UpdateViews(int index) override { calls += "views:" + std::to_string(index) + ";"; }
  int SourceMode(int) override { return 0; }
  int Mode(int) override { return mode; }
  int ELItem(int) override { return 0; }
  int Condition(int) override { return 0; }
  bool IsMeasuring(int) override { return measuring; }
  // The fixed angle used for the angular correction.
  double StageAngle(int) override { return 30.0; }
  void ProcessStep(int index) override {
    // Takes the lock flag at the moment of the call. After the step it would be too late to see
    // whether the lock was held.
    lockedInStep = app->dazuLockHeld.load();
    // Set 0 is logged without its number; other sets add theirs.
    calls += index == 0 ? std::string("step;") : "step:" + std::to_string(index) + ";";
  }
  bool IsMonitoring(int) override { return monitoring; }
  void UpdateMonitorValues(int) override { calls += "monitor;"; }
  void ResetMonitorPoint(int) override { calls += "point;"; }
  bool AbsorptionWaiting(int) override { return false; }
  void TakeSpectrum(int, int, int) override {}
};

class LumivoltFlow : public ColourFixture {
 protected:
  LumivoltFlow() : ColourFixture(LumivoltProfile()) {}
};

// One set goes with each window, by index. The calls for a set depend on their order: it is
// created before its frame, title and position are given, and its result window opens last.
TEST_F(LumivoltFlow, SetsAreMadeClosedAndSteppedInOrder) {
  auto sets = std::make_shared<FakeSets>();
  sets->app = &app;
  app.SetDazuSets(sets);
  std::vector<HWND> keys = openWithWindows(2);
  // The second dialog is moved by 10 in both directions, so it does not cover the first one
  // completely.
  EXPECT_EQ(sets->calls,
            "create:0:0:1318;frame:0;title:0:SourceMeter Control / Standard;move:0:0,0;result:0;"
            "create:1:0:1318;frame:1;title:1:SourceMeter Control / Standard;move:1:10,10;result:1;");
  EXPECT_EQ(app.m_aGroupIds.size(), 2u);
  // The second window's set index reaches its EL axis.
  DazuAxisContext axes = app.AxisContext(control(keys[1]));
  EXPECT_TRUE(axes.haveSets);
  EXPECT_EQ(axes.setIndex, 1);
  // A saved group's set is its window's, whichever window was made or activated last.
  EXPECT_EQ(app.m_nCurrentSet, 1);
  EXPECT_EQ(app.DazuSetOfGroup(control(keys[0])->nGroup), 0);
  EXPECT_EQ(app.DazuSetOfGroup(control(keys[1])->nGroup), 1);
  // No group and an unknown group both answer -1, and neither falls back to the current set.
  EXPECT_EQ(app.DazuSetOfGroup(-1), -1);
  EXPECT_EQ(app.DazuSetOfGroup(control(keys[1])->nGroup + 1000), -1);
  // The angular mode corrects the sample by the table's factor, the step runs locked.
  sets->calls.clear();
  sets->measuring = true;
  // Mode 2 is the angular mode, in which the sample is multiplied by the correction factor.
  sets->mode = 2;
  // At the stage angle of 30, halfway between 0 and 60, the factor lies halfway between 1 and 3.
  // Samples of 1.0 are therefore stored as 2.0.
  app.m_aCorrectAngles = {0, 60};
  app.m_aCorrectCoeffs = {1, 3};
  CChromixControl* c = control(keys[0]);
  app.Settings()->ColorMeasType = 1;
  ASSERT_EQ(event(APLEV_MEASURE, nullptr, static_cast<int>(keys[0])), 0);
  std::vector<double> ones(static_cast<size_t>(host.units[0].points), 1.0);
  // The frame comes from another thread, and the join has to come before the checks, which read
  // what the step wrote.
  std::thread worker([&] { EXPECT_EQ(host.frame(1, 0, ones), 0); });
  worker.join();
  EXPECT_TRUE(sets->lockedInStep);
  EXPECT_DOUBLE_EQ(app.DataPool().GetBlockDataPtr(c->nGroup, 0, BLOCKKIND_SAMPLE)[0], 2.0);
  EXPECT_EQ(sets->calls, "step;");
  EXPECT_EQ(window(keys[0])->dazuUpdates, 1);
  // The frame is all that is tested, so the status and the state are reset by hand rather than
  // through a full run.
  app.Module()->ClearStatus();
  c->wMeasureState = 0;
  // The second window's frame steps the second set.
  EXPECT_EQ(host.end(1), 0);
  drain();
  // Cleared once more after the end and its messages, so the second window starts from idle.
  app.Module()->ClearStatus();
  c->wMeasureState = 0;
  sets->calls.clear();
  CChromixControl* c1 = control(keys[1]);
  // Asked from the control, as the second window need not use unit 1.
  const int unit1 = c1->GetFirstUnit();
  ASSERT_EQ(event(APLEV_MEASURE, nullptr, static_cast<int>(keys[1])), 0);
  std::thread worker1([&] { EXPECT_EQ(host.frame(unit1, 0, ones), 0); });
  worker1.join();
  EXPECT_EQ(sets->calls, "step:1;");
  app.Module()->ClearStatus();
  c1->wMeasureState = 0;
  // The settings take the first set's controls and windows.
  sets->calls.clear();
  // Only set 0 stores its controls, although two sets are open.
  app.WriteSettings();
  EXPECT_EQ(sets->calls, "store:0;");
  EXPECT_EQ(app.Settings()->DAZUViewHeightPos, 200);
  // Closing both windows closes both sets and then deletes them all.
  sets->calls.clear();
  app.m_aPolarEntries = {1};
  // Windows close in reverse order here. While a set remains its views are updated; with the last
  // one gone, all sets are deleted instead.
  EXPECT_EQ(app.DestroyUI(APLMOD_MODULE_NUMBER, keys[1], nullptr), 1);
  EXPECT_EQ(sets->calls, "close:1;views:0;");
  EXPECT_EQ(app.DestroyUI(APLMOD_MODULE_NUMBER, keys[0], nullptr), 1);
  EXPECT_EQ(sets->calls, "close:1;views:0;close:0;deleteAll;");
}

}  // namespace
}  // namespace orvex::test

namespace orvex::test {
namespace {

TEST_F(LumivoltFlow, JapaneseSetsTakeTheJapaneseTemplateAndTitle) {
  // Both flags have to be set before the window is opened, because the dialog template and the
  // title are chosen when the set is created.
  colour::SetColourLanguage(1);
  framework::SetJapaneseLanguage(1);
  auto sets = std::make_shared<FakeSets>();
  sets->app = &app;
  app.SetDazuSets(sets);
  openWithWindows(1);
  // The Japanese dialog template is 1317, where the English one is 1318. The part of the title
  // after the slash is the same in both languages.
  EXPECT_EQ(sets->calls, "create:0:0:1317;frame:0;title:0:ソースメータ制御 / Standard;move:0:0,0;result:0;");
  char filter[64] = {};
  // This profile offers its own file type, .ole, where the other one offers .col.
  event(APLEV_FILE_FILTER, filter, sizeof filter);
  EXPECT_STREQ(filter, "SOV ELデータ形式 ( *.OLE )|*.ole|");
  // The flags outlive the test, so they are put back for the tests that expect English texts.
  colour::SetColourLanguage(0);
  framework::SetJapaneseLanguage(0);
}

}  // namespace
}  // namespace orvex::test
