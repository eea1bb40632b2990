// The item choices of the EL and light-distribution views and the analysis item, read from
// the window's own DAZU data set.
#include <gtest/gtest.h>

#include "dazu_fake.h"
#include "modules/colour/common/dazu_items.h"

namespace orvex::test {
namespace {

using colour::CChromixGrpViewData;
using colour::CChromixSettingParam;

TEST(DazuItems, ElAndLightDistributionItemsFromTheWindowsSet) {
  FakeDazuSets sets;
  colour::CDazuDataSet luminous = MakeSweep(0), eqe = MakeSweep(1);
  eqe.reducedItems = 1;
  sets.Add(luminous);
  sets.Add(eqe);
  CChromixSettingParam s;
  struct Case {
    int set, model, position;
    bool el;
    bool changed;
    int code;
  } cases[] = {
      // Mode 0, model 0: 0 luminance, 1 voltage, 2 current efficiency, 15 power efficiency.
      {0, 0, 0, true, true, 0},  {0, 0, 3, true, true, 15}, {0, 1, 0, true, true, 19},
      // Mode 1, model 3 without the luminous-intensity flag, reduced items: 6, 7, 8 and 11 out.
      {1, 3, 0, true, true, 19}, {1, 3, 9, true, true, 9},  {1, 3, 12, true, true, 18},
      {1, 3, 14, true, false, 0},  // beyond the list: nothing changes
      {0, 0, 1, false, true, 3},  {0, 2, 0, false, true, 19}, {1, 0, 6, false, true, 17},
      {2, 0, 0, true, false, 0},  {-1, 0, 0, false, false, 0},  // no set for the window
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(&c - cases));
    s.ModelNo = c.model;
    CChromixGrpViewData view;
    view.m_nDazuItem = view.m_nAdItem = -5;
    const bool changed = c.el ? colour::SelectElItem(&view, &sets, c.set, s, c.position)
                              : colour::SelectAdItem(&view, &sets, c.set, s, c.position);
    EXPECT_EQ(changed, c.changed);
    EXPECT_EQ(c.el ? view.m_nDazuItem : view.m_nAdItem, c.changed ? c.code : -5);
    EXPECT_EQ(c.el ? view.m_nAdItem : view.m_nDazuItem, -5);
  }
  EXPECT_FALSE(colour::SelectElItem(nullptr, &sets, 0, s, 0));
}

TEST(DazuItems, AnalysisTypeOfTheViewAndItsKind) {
  FakeDazuSets sets;
  colour::CDazuDataSet m0 = MakeSweep(0), m1 = MakeSweep(1);
  m0.reducedItems = m1.reducedItems = 1;
  sets.Add(m0);
  sets.Add(m1);
  const CChromixSettingParam settings;  // ModelNo 0
  // Every information switch off, the reduced-items flag set.
  struct Case {
    int set, position, code;
  } cases[] = {{0, 3, 12}, {0, 5, 14}, {1, 3, 13}, {1, 5, 15}, {1, 9, 0}, {0, 0, 0}, {0, 8, 20}};
  for (const Case& c : cases) {
    framework::CSovMesGrpViewData view, kind;
    kind.param.nInfPeakCnt = kind.param.nInfPeakWavLen = kind.param.nInfPeakFWHM = kind.param.nInfArea = 0;
    kind.param.nInfTroughCnt = kind.param.nInfTroughWavLen = kind.param.nInfTroughFWHM = kind.param.nInfWavLenAt = 0;
    view.nSelected = kind.nSelected = -1;
    ASSERT_TRUE(colour::SetAnalysisType(&view, &kind, &sets, c.set, settings, c.position));
    EXPECT_EQ(view.nSelected, c.code) << c.set << ":" << c.position;
    EXPECT_EQ(kind.nSelected, c.code);
  }
  // The switches of the kind's view data open the framework's entries.
  framework::CSovMesGrpViewData view, kind;
  kind.param.nInfPeakCnt = 1;
  kind.param.nInfWavLenAt = 1;
  kind.param.nInfPeakWavLen = kind.param.nInfPeakFWHM = kind.param.nInfArea = 0;
  kind.param.nInfTroughCnt = kind.param.nInfTroughWavLen = kind.param.nInfTroughFWHM = 0;
  ASSERT_TRUE(colour::SetAnalysisType(&view, &kind, &sets, 0, settings, 3));
  EXPECT_EQ(view.nSelected, 3);
  ASSERT_TRUE(colour::SetAnalysisType(&view, &kind, &sets, 0, settings, 5));
  EXPECT_EQ(view.nSelected, 11);
  // A window the set list does not hold changes nothing.
  view.nSelected = 7;
  EXPECT_FALSE(colour::SetAnalysisType(&view, &kind, &sets, 4, settings, 0));
  EXPECT_EQ(view.nSelected, 7);
}

}  // namespace
}  // namespace orvex::test
