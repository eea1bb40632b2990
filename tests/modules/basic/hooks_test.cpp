// The frame and end hooks on the device's worker threads: data and reference on two units
// (single and monitor), the stored reference on one unit, the end step of the data role
// alone (comparison and automatic save once per run), Basix's photon counting.
#include <QPushButton>
#include <cmath>
#include <thread>

#include "basic_fixture.h"
#include "modules/basic/common/calc.h"
#include "platform/clock.h"

namespace orvex::test {
namespace {

using namespace orvex::basic;
using framework::kRoleData;
using framework::kRoleReference;

std::vector<double> dataOf(int frame) { return {0.5 + frame, 1.0, 2e-6, 3.0, 0.25}; }
std::vector<double> referenceOf(int frame) { return {1.0, 0.01 + frame, 1.0, -1.0, 1e195}; }

template <typename App>
class Hooks : public BasicFixture<App> {
 protected:
  // What the device module does for one unit on its own worker thread, through the host:
  // each frame into its block with its notice, then the end.
  void runUnit(int unit, int kind, int frames) {
    for (int k = 0; k < frames; ++k)
      if (this->host.frame(unit, this->live ? 0 : k, kind == BLOCKKIND_SAMPLE ? dataOf(k) : referenceOf(k)) != 0) break;
    // A monitor frame taken while the run is being stopped: the host answers its frame
    // notice with the stop and sends no frame event for it.
    if (this->live && this->stoppedFrame)
      if (double* b = this->host.destination(unit, 0)) {
        std::vector<double> v = kind == BLOCKKIND_SAMPLE ? dataOf(frames) : referenceOf(frames);
        std::memcpy(b, v.data(), v.size() * sizeof(double));
      }
    this->host.end(unit);
  }
  // Runs the items the host was given, one thread per unit, pumping the user-interface
  // thread meanwhile.
  void runItems(int frames) {
    std::vector<std::thread> threads;
    std::atomic<int> done{0};
    for (const tagSOVMES_MEASURE_ITEM& item : this->host.startItems)
      threads.emplace_back([&, item] {
        runUnit(item.unit, item.role == kRoleReference ? BLOCKKIND_REFERENCE : BLOCKKIND_SAMPLE, frames);
        ++done;
      });
    const size_t n = threads.size();
    EXPECT_TRUE(platform::pumpUntil([&] { return done.load() == static_cast<int>(n); }, 20000));
    for (auto& t : threads) t.join();
    this->drain();
  }
  bool live = false;
  bool stoppedFrame = false;
};

class AbsHooks : public Hooks<CAbsApp> {};

TEST_F(AbsHooks, TwoUnitSingleRunGivesTheResultBlocksBitForBit) {
  for (ModuleHost::Unit& u : host.units) u.repeat = 3;
  auto keys = openWithWindows(1);
  CBasicControl* c = control(keys[0]);
  c->SetSecondUnit(2);
  app.Module()->pSetting->bAutoSave = 1;
  auto* send = app.Frame(keys[0])->findChild<QPushButton*>();
  for (QPushButton* b : app.Frame(keys[0])->findChildren<QPushButton*>())
    if (b->text() == "Send to Comparison analysis") send = b;
  ASSERT_NE(send, nullptr);
  send->setCheckable(true);
  send->setChecked(true);
  ASSERT_EQ(event(513, nullptr, static_cast<int>(keys[0])), 0);
  ASSERT_EQ(host.startItems.size(), 2u);
  runItems(3);
  const int g = c->nGroup;
  auto& pool = app.DataPool();
  for (int k = 0; k < 3; ++k) {
    const double* d = pool.GetBlockDataPtr(g, k, 10);
    const double* r = pool.GetBlockDataPtr(g, k, 12);
    ASSERT_TRUE(d && r);
    for (int i = 0; i < 5; ++i) {
      SCOPED_TRACE(testing::Message() << "frame " << k << " point " << i);
      const double q = std::fabs(r[i]) > 1e-6 ? d[i] / r[i] : 0.0;
      EXPECT_EQ(pool.GetBlockDataPtr(g, k, 11)[i], q);
      EXPECT_EQ(pool.GetBlockDataPtr(g, k, 13)[i], std::fabs(r[i]) > 1e-6 ? 1.0 - d[i] / r[i] : 0.0);
      double a = std::fabs(d[i]) > 1e-6 && r[i] / d[i] > 0 ? std::min(100.0, std::log10(r[i] / d[i])) : 0.0;
      EXPECT_EQ(pool.GetBlockDataPtr(g, k, 14)[i], a);
    }
  }
  // Three frames: no comparison add (only single-frame runs go there); one save.
  EXPECT_EQ(app.comparisonAdds, 0);
  EXPECT_EQ(app.autoSaves, 1);
  EXPECT_EQ(host.saves().size(), 1u);
  EXPECT_EQ(app.Module()->GetStatusCount(), 0);
}

TEST_F(AbsHooks, OnlyTheDataRoleEndAddsToTheComparisonAndSaves) {
  for (ModuleHost::Unit& u : host.units) u.repeat = 1;
  auto keys = openWithWindows(1);
  CBasicControl* c = control(keys[0]);
  c->SetSecondUnit(2);
  app.Module()->pSetting->bAutoSave = 1;
  for (QPushButton* b : app.Frame(keys[0])->findChildren<QPushButton*>())
    if (b->text() == "Send to Comparison analysis") {
      b->setCheckable(true);
      b->setChecked(true);
    }
  for (int run = 1; run <= 2; ++run) {
    ASSERT_EQ(event(513, nullptr, static_cast<int>(keys[0])), 0);
    runItems(1);
    EXPECT_EQ(app.comparisonAdds, run);
    EXPECT_EQ(app.autoSaves, run);
    EXPECT_EQ(host.saves().size(), static_cast<size_t>(run));
    ASSERT_TRUE(platform::pumpUntil([&] { return c->wMeasureState == 0; }, 5000));
  }
  tagGROUPINFO info{};
  ASSERT_TRUE(app.DataPool().GetGroupInformation(app.BasicModule()->CompareGroup(), &info));
  EXPECT_EQ(info.wSampleCount, 2);  // two runs, two entries, never four
}

TEST_F(AbsHooks, ReferenceRunStoresTheReferenceAndDataFramesUseIt) {
  for (ModuleHost::Unit& u : host.units) u.repeat = 2;
  auto keys = openWithWindows(1);
  CBasicControl* c = control(keys[0]);
  ASSERT_FALSE(c->HasStoredReference());
  ASSERT_EQ(event(514, nullptr, static_cast<int>(keys[0])), 0);  // Reference
  ASSERT_EQ(host.startItems.size(), 1u);
  EXPECT_EQ(host.startItems[0].role, kRoleReference);
  runItems(2);
  ASSERT_TRUE(platform::pumpUntil([&] { return c->wMeasureState == 0; }, 5000));
  EXPECT_EQ(c->StoredReference(), referenceOf(0));
  // The data run on the same unit: every data frame's block 12 is the stored reference.
  host.startItems.clear();
  ASSERT_EQ(event(513, nullptr, static_cast<int>(keys[0])), 0);
  ASSERT_EQ(host.startItems.size(), 1u);
  EXPECT_EQ(host.startItems[0].role, kRoleData);
  runItems(2);
  for (int k = 0; k < 2; ++k) {
    const double* r = app.DataPool().GetBlockDataPtr(c->nGroup, k, 12);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(std::vector<double>(r, r + 5), referenceOf(0));
    EXPECT_EQ(app.DataPool().GetBlockDataPtr(c->nGroup, k, 11)[0], dataOf(k)[0] / referenceOf(0)[0]);
  }
}

TEST_F(AbsHooks, MonitorRunsEndWithoutAHangAndTakeTheStoredReference) {
  platform::ManualClock clock;
  platform::ScopedClock scoped(clock);
  for (ModuleHost::Unit& u : host.units) u.exposure = 10;
  live = true;
  auto keys = openWithWindows(1);
  CBasicControl* c = control(keys[0]);
  const double stored[5] = {2, 2, 2, 2, 2};
  c->SetStoredReference(stored, 5);
  // Data and reference on two units: 20 frames end, every status is gone.
  c->SetSecondUnit(2);
  ASSERT_EQ(event(512, nullptr, static_cast<int>(keys[0])), 0);
  ASSERT_EQ(host.startItems.size(), 2u);
  runItems(20);
  EXPECT_EQ(app.Module()->GetStatusCount(), 0);
  ASSERT_TRUE(platform::pumpUntil([&] { return c->wMeasureState == 0; }, 5000));
  EXPECT_GE(clock.sleptMs(), 20u * 30u);  // one pause per frame and unit, on the manual clock
  // The reference unit's end stored block 12 of the monitor frame: what that unit measured
  // last, or the stored reference the data unit put there (both write that one block).
  const std::vector<double> after = c->StoredReference();
  EXPECT_TRUE(after == referenceOf(19) || after == std::vector<double>(stored, stored + 5));
  // On one unit the frame's reference block is the stored one.
  c->SetSecondUnit(1);
  host.startItems.clear();
  ASSERT_EQ(event(512, nullptr, static_cast<int>(keys[0])), 0);
  ASSERT_EQ(host.startItems.size(), 1u);
  runItems(3);
  const double* r = app.DataPool().GetBlockDataPtr(c->nGroup, 0, 12);
  const double* t = app.DataPool().GetBlockDataPtr(c->nGroup, 0, 11);
  ASSERT_TRUE(r && t);
  EXPECT_EQ(std::vector<double>(r, r + 5), after);
  EXPECT_EQ(t[0], dataOf(2)[0] / after[0]);
  // Stopped with a frame written after the last frame event: the end computes the results
  // of the spectra the group holds.
  ASSERT_TRUE(platform::pumpUntil([&] { return c->wMeasureState == 0; }, 5000));
  stoppedFrame = true;
  host.startItems.clear();
  ASSERT_EQ(event(512, nullptr, static_cast<int>(keys[0])), 0);
  runItems(3);
  const double* d = app.DataPool().GetBlockDataPtr(c->nGroup, 0, 10);
  t = app.DataPool().GetBlockDataPtr(c->nGroup, 0, 11);
  ASSERT_TRUE(d && t);
  EXPECT_EQ(std::vector<double>(d, d + 5), dataOf(3));
  EXPECT_EQ(t[0], dataOf(3)[0] / after[0]);
}

class StdHooks : public Hooks<CStdApp> {};

TEST_F(StdHooks, PhotonsAreCountedInSingleRunsOnly) {
  for (ModuleHost::Unit& u : host.units) u.repeat = 2;
  auto keys = openWithWindows(1);
  CBasicControl* c = control(keys[0]);
  app.Module()->pSetting->bPhotonCounting = 1;
  app.Module()->pSetting->dThreshold = 1.0;
  ASSERT_EQ(event(513, nullptr, static_cast<int>(keys[0])), 0);  // no reference check
  ASSERT_EQ(host.startItems.size(), 1u);
  runItems(2);
  const double* b1 = app.DataPool().GetBlockDataPtr(c->nGroup, 1, 10);
  ASSERT_NE(b1, nullptr);
  // Frame 0 counts {0,1,0,1,0}; frame 1 adds its own {1,1,0,1,0}.
  EXPECT_EQ(std::vector<double>(b1, b1 + 5), (std::vector<double>{1, 2, 0, 2, 0}));
  ASSERT_TRUE(platform::pumpUntil([&] { return c->wMeasureState == 0; }, 5000));
  // A monitor run leaves the spectra as measured.
  platform::ManualClock clock;
  platform::ScopedClock scoped(clock);
  live = true;
  host.startItems.clear();
  ASSERT_EQ(event(512, nullptr, static_cast<int>(keys[0])), 0);
  runItems(2);
  const double* b0 = app.DataPool().GetBlockDataPtr(c->nGroup, 0, 10);
  ASSERT_NE(b0, nullptr);
  EXPECT_EQ(std::vector<double>(b0, b0 + 5), dataOf(1));
}

}  // namespace
}  // namespace orvex::test
