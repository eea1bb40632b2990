// The colour comparison: entries of every kind with their names, the colours of both
// observers on a 1-nm axis, the u'v' colour temperature of a light source, groups without
// the correction flags, frames sent from a measurement and adds from a worker thread.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "framework/core/sbmem.h"
#include "modules/colour/app/module.h"
#include "modules/colour/app/profile.h"
#include "modules/colour/compare/colour_compare.h"
#include "platform/binding.h"
#include "platform/window.h"
#include "support/compare_files.h"
#include "support/data_pool.h"
#include "support/qt_app.h"

namespace orvex::test {
namespace {

using namespace orvex::colour;
using framework::CSovMesSbMem;

CSovMesSbMem& pool() { return LoadedDataPool(); }

constexpr int kP = 501;  // 350 to 850 nm at 1 nm

// One frame per illuminant type, the illuminant as data on the 1-nm axis; reference 1 and
// result = data.
int makeGroup(const std::vector<int>& types, bool flags = true) {
  CSovMesSbMem& p = pool();
  int id = p.CreateGroupID();
  tagGROUPINFO info{};
  info.wSampleCount = info.wReferenceCount = info.wResultCount = static_cast<uint16_t>(types.size());
  info.wPoints = kP;
  info.bDark = info.bSensitivity = flags ? 1 : 0;
  if (!p.AllocGroup(id, &info)) return -1;
  for (int t : types) {
    ColourSpectrum s5;
    GetStandardIlluminant(&s5, t);
    std::vector<double> s(kP), ones(kP, 1.0);
    for (int i = 0; i < kP; ++i) {
      const double nm = 350.0 + i;
      const double at = (nm - 360.0) / 5.0;
      const int k = static_cast<int>(std::floor(at));
      if (k < 0 || k >= 94) continue;
      s[i] = s5[k] + (s5[k + 1] - s5[k]) * (at - k);
    }
    if (p.SetBlock(id, -1, kP, s.data(), s.data(), ones.data(), nullptr, nullptr, nullptr, nullptr, 0.1) < 0) return -1;
  }
  std::vector<double> x(kP);
  for (int i = 0; i < kP; ++i) x[i] = 350.0 + i;
  p.SetGroupData(id, GROUPITEM_XAXIS, x.data(), kP * sizeof(double));
  return id;
}

struct Comparison {
  CChromixSettingParam settings;
  CColCompareMng mng;
  Comparison(bool oneNm = true) {
    settings.ColorMeasType = 1;
    settings.ColorTableNew = oneNm;
    GetStandardIlluminant(&settings.LampSpectrum, 5);
    mng.SetColourSource(&settings, nullptr);
    EXPECT_TRUE(mng.Init(&pool()));
  }
  CColCompareViewData* colour(WORD kind) { return dynamic_cast<CColCompareViewData*>(mng.FindViewData(kind)); }
};

TEST(ColourCompare, EntriesOfEveryKindWithTheirColours) {
  qtApp();
  Comparison c;
  const int g = makeGroup({0, 5, 2});
  ASSERT_GT(g, 0);
  ASSERT_TRUE(c.mng.AddGroupFrames(g, 0, 3));
  EXPECT_EQ(c.mng.Names(), (std::vector<std::string>{"1", "2", "3"}));
  for (WORD kind : {WORD(1), WORD(2), WORD(4), kCompareChromaticity, kCompareColourSpace})
    EXPECT_EQ(c.mng.FindViewData(kind)->GetEntryCount(), 3) << kind;
  CColCompareViewData* xy = c.colour(kCompareChromaticity);
  ASSERT_TRUE(xy);
  struct Expect {
    int entry;
    double x, y;
  } expects[] = {{0, 0.4476, 0.4074}, {1, 0.3127, 0.3290}, {2, 0.3101, 0.3162}};
  for (const Expect& e : expects) {
    tagCOLOR_RESULT* r = xy->GetEntryColor(e.entry);
    ASSERT_TRUE(r);
    EXPECT_NEAR(r->x, e.x, 1e-3) << e.entry;
    EXPECT_NEAR(r->y, e.y, 1e-3) << e.entry;
    EXPECT_GT(r->Ra, 0) << e.entry;
    EXPECT_GT(r->distTemp, 0) << e.entry;
  }
  // The 10-degree result differs from the 2-degree one.
  xy->wObserver = 1;
  EXPECT_NE(xy->GetEntryColor(0)->x, 0.0);
  EXPECT_NE(xy->GetEntryColor(0)->x, dynamic_cast<CColCompareData*>(xy->GetEntry(0))->GetColorResult(0)->x);
  xy->wObserver = 2;
  EXPECT_EQ(xy->GetEntryColor(0), nullptr);
  xy->wObserver = 0;
  // u'v' of a light source: a colour temperature besides duv.
  xy->wAnalysis = 1;
  c.mng.UpdateAll(1, 0);
  tagCOLOR_RESULT* a = xy->GetEntryColor(0);
  EXPECT_EQ(a->wantUvPrime, 1);
  EXPECT_EQ(a->wantCct, 1);
  EXPECT_NEAR(a->cctDuv, 2856, 30);
  EXPECT_NEAR(xy->GetEntryColor(1)->cctDuv, 6504, 60);
  // Deleting an entry removes it from the colour kinds too.
  c.mng.DeleteEntry(1);
  EXPECT_EQ(xy->GetEntryCount(), 2);
  EXPECT_EQ(c.colour(kCompareColourSpace)->GetEntryCount(), 2);
  pool().DeleteGroupID(g);
}

TEST(ColourCompare, ObjectColourAndGroupsWithoutCorrections) {
  qtApp();
  {
    Comparison c;
    c.settings.ColorMeasType = 2;
    const int g = makeGroup({5});
    ASSERT_TRUE(c.mng.AddGroupFrames(g, 0, 1));
    tagCOLOR_RESULT* r = c.colour(kCompareChromaticity)->GetEntryColor(0);
    EXPECT_EQ(r->wantDistTemp, 0);
    EXPECT_EQ(r->wantCri, 0);
    EXPECT_GT(r->dominantWavelength + r->purity, 0);
    pool().DeleteGroupID(g);
  }
  Comparison c;
  const int g = makeGroup({0}, false);
  ASSERT_TRUE(c.mng.AddGroupFrames(g, 0, 1));
  tagCOLOR_RESULT* r = c.colour(kCompareChromaticity)->GetEntryColor(0);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->wantXy, 1);
  EXPECT_EQ(r->x, 0.0);
  EXPECT_EQ(r->X, 0.0);
  EXPECT_EQ(c.colour(kCompareColourSpace)->GetEntryCount(), 1);
  pool().DeleteGroupID(g);
}

TEST(ColourCompare, SentFramesAndFile) {
  qtApp();
  Comparison c;
  const int g = makeGroup({0, 2, 3, 5, 6});
  ASSERT_TRUE(c.mng.AddGroupFrames(g, 0, 5));
  EXPECT_EQ(c.mng.Names(), (std::vector<std::string>{"1", "2", "3", "4", "5"}));
  // One frame by its index.
  ASSERT_TRUE(c.mng.AddGroupFrames(g, 3, 1));
  EXPECT_EQ(c.mng.Names().back(), "6");
  EXPECT_EQ(c.colour(kCompareChromaticity)->GetEntryColor(5)->x, c.colour(kCompareChromaticity)->GetEntryColor(3)->x);
  EXPECT_FALSE(c.mng.AddGroupFrames(g, 0, 0));
  EXPECT_FALSE(c.mng.AddGroupFrames(99999, 0, 1));
  // The file keeps the spectra; the colours come back with the rebuild.
  std::string text;
  ASSERT_TRUE(c.mng.SaveText(text));
  EXPECT_EQ(text.rfind("COL\r\n1.00\r\n", 0), 0u);
  Comparison d;
  ASSERT_TRUE(d.mng.LoadText(text));
  d.mng.UpdateAll(1, 0);
  EXPECT_EQ(d.colour(kCompareChromaticity)->GetEntryCount(), 6);
  EXPECT_NEAR(d.colour(kCompareChromaticity)->GetEntryColor(0)->x, 0.4476, 1e-3);
  pool().DeleteGroupID(g);
}

// The colour comparison's LoadFile: paths that are no comparison file and its file cut at
// every line end are refused, the comparison unchanged.
// The module gives its comparison the settings' Equivalent as the factor of every spectrum,
// as the measurement window scales them.
TEST(ColourCompare, TheModulesFactorScalesTheSpectra) {
  qtApp();
  const int g = makeGroup({5});
  for (double factor : {1.0, 2.0, 0.5}) {
    CChromixModule m(ChromixProfile());
    m.pSetting = m.NewSettings();
    m.SetComparisonFactory([&m] { return std::make_unique<CColourComparison>(&m); });
    ASSERT_TRUE(m.CreateCompareMng(&pool()));
    m.SetCompareFactor(factor);
    ASSERT_TRUE(m.AddFramesToComparison(g, 0, 1));
    auto& mng = static_cast<CColourComparison*>(m.Comparison())->Manager();
    const framework::CCompareData* e = mng.FindViewData(1)->GetEntry(0);
    ASSERT_NE(e, nullptr);
    const double* s = pool().GetBlockDataPtr(g, 0, BLOCKKIND_SAMPLE);
    ASSERT_EQ(e->y.size(), static_cast<size_t>(kP));
    for (int i : {0, 200, 450}) EXPECT_DOUBLE_EQ(e->y[static_cast<size_t>(i)], s[i] * factor) << factor << " " << i;
  }
  pool().DeleteGroupID(g);
}

TEST(ColourCompare, PathsAndCutFilesAreRefused) {
  qtApp();
  Comparison c;
  const int g = makeGroup({5});
  ASSERT_TRUE(c.mng.AddGroupFrames(g, 0, 1));
  std::string text;
  ASSERT_TRUE(c.mng.SaveText(text));
  expectCompareFilesRefused(c.mng, text);
  pool().DeleteGroupID(g);
}

TEST(ColourCompare, AddsFromAWorkerWhileTheWindowReads) {
  qtApp();
  Comparison c(false);
  const int g = makeGroup({5});
  std::atomic<bool> done{false};
  std::thread worker([&] {
    for (int i = 0; i < 200; ++i) c.mng.AddGroupFrames(g, 0, 1);
    done = true;
  });
  // The window's redraws: read the entries under the manager's lock.
  int reads = 0;
  platform::pumpUntil(
      [&] {
        std::lock_guard<std::recursive_mutex> hold(c.mng.Lock());
        auto* vd = c.colour(kCompareChromaticity);
        for (int i = 0; i < vd->GetEntryCount(); ++i) (void)vd->GetEntryColor(i)->x;
        ++reads;
        return done.load();
      },
      60000);
  worker.join();
  EXPECT_TRUE(done);
  EXPECT_EQ(c.colour(kCompareChromaticity)->GetEntryCount(), 200);
  EXPECT_EQ(c.mng.FindViewData(1)->GetEntryCount(), 200);
  EXPECT_EQ(c.mng.Names().back(), "200");
  pool().DeleteGroupID(g);
}

}  // namespace
}  // namespace orvex::test
