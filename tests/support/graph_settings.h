// Graph settings of a view that no default has (window w, kind k), the check that a view
// found them back (every kind of "GraphSetup" key, cursor 1 placed and cursor 2 not), and
// the walk over the views of windows that keep them.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/viewdata/view_data.h"
#include "framework/window/viewdata_link.h"

namespace orvex::test {

inline void changeGraphSettings(framework::CSovMesGrpViewData& e, int w, int k) {
  framework::CSovMesGraphParameter& p = e.param;
  p.strTitle = "Title " + std::to_string(w) + "/" + std::to_string(k);
  p.strLabelX = "Pixels " + std::to_string(w);
  p.strLabelY = "Level " + std::to_string(k);
  p.nUnitTypeX = 1;
  p.nReverseX = 1;
  p.nScaleFixedX = 1;
  p.dScaleFixedMinX = 410.5 + w;
  p.dScaleFixedMaxX = 780.25 + k;
  p.nScaleFixedY = 1;
  p.dScaleFixedMinY = -2.5;
  p.dScaleFixedMaxY = 1000.0 * w + k;
  p.nNormalizeY = 1;
  p.nNormModeY = 3;
  p.nAxisModeY = 1;
  p.nLblPeakCnt = 1;
  p.nLblPeakNumMax = 4;
  p.nInfPeakCnt = 0;
  p.nInfArea = 1;
  p.nInfWavLenVal = 25;
  p.nCursorPosFix = 1;
  p.nAutoDeltaTime = 0;
  // Cursor 1 placed, cursor 2 not: the first keeps its point, the second its stored value.
  ASSERT_GE(e.cursors.size(), 3u);
  e.cursors[1].nID = 1;
  e.cursors[1].nPoint = 1 + w;
  e.cursors[2].nID = -1;
  e.cursors[2].nPoint = 4;
}

inline void expectGraphSettings(const framework::CSovMesGrpViewData& e, int w, int k) {
  const framework::CSovMesGraphParameter& p = e.param;
  SCOPED_TRACE("window " + std::to_string(w) + " kind " + std::to_string(k));
  EXPECT_EQ(p.strTitle, "Title " + std::to_string(w) + "/" + std::to_string(k));
  EXPECT_EQ(p.strLabelX, "Pixels " + std::to_string(w));
  EXPECT_EQ(p.strLabelY, "Level " + std::to_string(k));
  EXPECT_EQ(p.nUnitTypeX, 1);
  EXPECT_EQ(p.nReverseX, 1);
  EXPECT_EQ(p.nScaleFixedX, 1);
  EXPECT_DOUBLE_EQ(p.dScaleFixedMinX, 410.5 + w);
  EXPECT_DOUBLE_EQ(p.dScaleFixedMaxX, 780.25 + k);
  EXPECT_EQ(p.nScaleFixedY, 1);
  EXPECT_DOUBLE_EQ(p.dScaleFixedMinY, -2.5);
  EXPECT_DOUBLE_EQ(p.dScaleFixedMaxY, 1000.0 * w + k);
  EXPECT_EQ(p.nNormalizeY, 1);
  EXPECT_EQ(p.nNormModeY, 3);
  EXPECT_EQ(p.nAxisModeY, 1);
  EXPECT_EQ(p.nLblPeakCnt, 1);
  EXPECT_EQ(p.nLblPeakNumMax, 4);
  EXPECT_EQ(p.nInfPeakCnt, 0);
  EXPECT_EQ(p.nInfArea, 1);
  EXPECT_EQ(p.nInfWavLenVal, 25);
  EXPECT_EQ(p.nCursorPosFix, 1);
  EXPECT_EQ(p.nCursorPosVal1, 1 + w);
  EXPECT_EQ(p.nCursorPosVal2, 665);
  EXPECT_EQ(p.nAutoDeltaTime, 0);
}

// Calls fn (entry, w, kind) for the view data of the kinds that keep settings (1, 2 and 4)
// of each control, w the control's position; answers how many there were.
template <typename Fn>
int forEachKeptView(const std::vector<framework::CSovMesControl*>& controls, Fn fn) {
  int count = 0;
  for (size_t w = 0; w < controls.size(); ++w)
    for (uint16_t kind : {1, 2, 4})
      if (framework::CSovMesGrpViewData* e = framework::FindViewData(controls[w], kind)) {
        fn(*e, static_cast<int>(w), kind);
        ++count;
      }
  return count;
}

}  // namespace orvex::test
