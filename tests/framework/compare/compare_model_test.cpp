// The comparison model: the peak and trough search, the entries and the cursor attributes
// of one kind.
#include <gtest/gtest.h>

#include <vector>

#include "framework/compare/compare_data.h"
#include "platform/profile.h"
#include "support/temp_folder.h"

using namespace orvex::framework;

namespace {

// One row drives both searches: the same points, range and count, with the indices each search
// must return in order. The result is the return value expected of both.
struct SearchCase {
  const char* name;
  std::vector<double> y;
  int maxCount, index1, index2;
  double threshold;
  std::vector<int> peaks, troughs;
  BOOL result;
};

TEST(CompareData, PeakAndTroughSearchTable) {
  const std::vector<double> seven = {0, 1, 2, 3, 4, 9, 6, 5, 1, 2};  // y[7] = 5
  // For 1, 3, 2, 5, 4 the peaks come highest first, 3 (value 5) then 1 (value 3), and the troughs
  // lowest first, 0 then 2. The ends of the range can count too, as trough 4 does when four are
  // allowed. With equal indices the one point is only tested against the threshold: y[7] = 5 is a
  // peak at 0 and a trough at 6. An unplaced or outside index finds nothing but still succeeds.
  const SearchCase cases[] = {
      {"two peaks by height", {1, 3, 2, 5, 4}, 2, 0, 4, 0.0, {3, 1}, {0, 2}, TRUE},
      {"indices either way", {1, 3, 2, 5, 4}, 2, 4, 0, 0.0, {3, 1}, {0, 2}, TRUE},
      {"threshold keeps the high peak", {1, 3, 2, 5, 4}, 2, 0, 4, 4.0, {3}, {0, 2}, TRUE},
      {"rising ends", {1, 2, 3}, 5, 0, 2, 0.0, {2}, {0}, TRUE},
      {"count limited by the range", {5, 1, 5, 1, 5, 1, 5}, 9, 2, 4, 0.0, {2, 4}, {3}, TRUE},
      {"flat step counts as falling", {1, 1, 1, 1}, 3, 0, 3, 0.0, {0}, {3}, TRUE},
      {"single index reaches threshold", seven, 3, 7, 7, 0.0, {7}, {}, TRUE},
      {"single index below threshold", seven, 3, 7, 7, 6.0, {}, {7}, TRUE},
      {"both cursors unplaced", seven, 3, -1, -1, 0.0, {}, {}, TRUE},
      {"single index past the end", seven, 3, 10, 10, 0.0, {}, {}, TRUE},
      {"range clamped into the points", {1, 3, 2, 5, 4}, 4, -3, 40, 0.0, {3, 1}, {0, 2, 4}, TRUE},
      {"too few points", {1, 2}, 2, 0, 1, 0.0, {}, {}, FALSE},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CCompareData d;
    // The search wants x values as well as y but these rows do not depend on them, so a constant
    // will do; the check after the loop covers a missing x.
    d.x.assign(c.y.size(), 1.0);
    d.y = c.y;
    // The stale 99 shows that a search empties the output list first, even when it returns FALSE
    // for too few points.
    std::vector<int> out = {99};
    EXPECT_EQ(d.FindPeaks(out, c.maxCount, c.index1, c.index2, c.threshold), c.result);
    EXPECT_EQ(out, c.peaks);
    // The troughs' threshold is an upper bound: an open one for the range cases.
    double t = c.index1 == c.index2 ? c.threshold : 1e9;
    EXPECT_EQ(d.FindTroughs(out, c.maxCount, c.index1, c.index2, t), c.result);
    EXPECT_EQ(out, c.troughs);
  }
  CCompareData noX;
  noX.y = {1, 3, 2};
  std::vector<int> out;
  EXPECT_FALSE(noX.FindPeaks(out, 2, 0, 2, 0.0));
  EXPECT_TRUE(out.empty());
}

TEST(CompareData, ResetAndStyle) {
  CCompareData d;
  tagSOVMES_PLOT_ATTRIB s{};
  ASSERT_TRUE(d.GetLineStyle(&s));
  EXPECT_EQ(s.nPenStyle, 0);
  EXPECT_EQ(s.nWidth, 1);
  EXPECT_EQ(s.crColor, RGB(0, 128, 0));
  EXPECT_FALSE(d.GetLineStyle(nullptr));
  EXPECT_FALSE(d.SetLineStyle(nullptr));
  d.SetLineColor(RGB(1, 2, 3));
  d.SetFlags(5);
  d.curveId = 4;
  d.x = {1, 2};
  // The temporary vector is gone after this statement, so the entry has to hold its own copy of
  // the values.
  ASSERT_TRUE(d.SetY(std::vector<double>{3, 4, 5}.data(), 3));
  EXPECT_FALSE(d.SetY(nullptr, 3));
  EXPECT_FALSE(d.SetY(d.y.data(), 0));
  d.analysis.area = 7;
  // Reset(FALSE) drops what belongs to the curve's data (its ID, y values and analysis) and keeps
  // x, colour and flags. Reset(TRUE) also restores the default colour and flags.
  d.Reset(FALSE);
  EXPECT_EQ(d.curveId, -1);
  EXPECT_TRUE(d.y.empty());
  EXPECT_EQ(d.x.size(), 2u);  // x stays
  EXPECT_EQ(d.analysis.area, 0.0);
  EXPECT_EQ(d.GetLineColor(), RGB(1, 2, 3));
  EXPECT_EQ(d.flags(), 5);
  d.Reset(TRUE);
  EXPECT_EQ(d.GetLineColor(), RGB(0, 128, 0));
  EXPECT_EQ(d.flags(), 0);
}

TEST(CompareViewData, CursorAttributesAndLists) {
  CCompareViewData vd;
  ASSERT_EQ(vd.cursors.size(), 3u);
  EXPECT_EQ(vd.cursors[0].crColor, RGB(0, 255, 255));
  EXPECT_EQ(vd.cursors[1].crColor, RGB(255, 0, 0));
  EXPECT_EQ(vd.cursors[2].crColor, RGB(0, 0, 255));
  for (const auto& c : vd.cursors) {
    EXPECT_EQ(c.nID, -1);
    EXPECT_EQ(c.nPoint, 0);
    EXPECT_EQ(c.dPosition, 0.0);
  }
  // Filled with sevens so that each field checked below must have been overwritten: reading past
  // the end yields a default attribute, not an untouched struct.
  tagSOVMES_CURSOR_ATTRIB a{7, 7, 7.0, 7};
  vd.GetCursorAttrib(&a, 5);
  EXPECT_EQ(a.nID, -1);
  EXPECT_EQ(a.nPoint, 0);
  EXPECT_EQ(a.dPosition, 0.0);
  EXPECT_EQ(a.crColor, 0u);
  tagSOVMES_CURSOR_ATTRIB moved{3, 12, 512.5, RGB(9, 9, 9)};
  vd.SetCursorAttrib(1, &moved);
  // The index is not kept: with three cursors present, index 5 lands at index 3 and no gap is
  // filled.
  vd.SetCursorAttrib(5, &moved);  // past the end: appended
  EXPECT_EQ(vd.cursors.size(), 4u);
  vd.kind = 4;
  vd.param.nGrid = 0;
  // Kind and graph parameters return to their defaults, while the moved cursor keeps its point,
  // position and ID.
  vd.Reset();  // three or more elements: kept as they are
  EXPECT_EQ(vd.kind, 1);
  EXPECT_EQ(vd.param.nGrid, 1);
  EXPECT_EQ(vd.cursors[1].nPoint, 12);
  EXPECT_EQ(vd.cursors[1].dPosition, 512.5);
  EXPECT_EQ(vd.cursors[1].nID, 3);

  for (int which = 0; which < 3; ++which) {
    EXPECT_EQ(vd.GetListCount(which), 0);
    vd.SetListAt(which, 0, &moved);
    // The lists append in the same way: index 9 becomes index 1, so the first removal there
    // succeeds and the second finds nothing.
    vd.SetListAt(which, 9, &moved);
    EXPECT_EQ(vd.GetListCount(which), 2);
    EXPECT_TRUE(vd.RemoveListAt(which, 1));
    EXPECT_FALSE(vd.RemoveListAt(which, 1));
    vd.GetListAt(which, &a, 0);
    EXPECT_EQ(a.nPoint, 12);
  }
}

TEST(CompareViewData, EntriesAddRemoveAndClear) {
  CCompareViewData vd;
  std::vector<double> x = {1, 2, 3}, y = {4, 5, 6};
  EXPECT_FALSE(vd.AddEntry(nullptr, &y));
  EXPECT_FALSE(vd.AddEntry(&x, nullptr));
  ASSERT_TRUE(vd.AddEntry(&x, &y));
  ASSERT_TRUE(vd.AddEntry(&x, &y));
  EXPECT_EQ(vd.GetEntryCount(), 2);
  EXPECT_EQ(vd.GetEntry(2), nullptr);
  EXPECT_EQ(vd.GetEntry(-1), nullptr);
  // Unlike the cursor setter, SetEntryData does not append; index 2 with two entries is refused.
  EXPECT_FALSE(vd.SetEntryData(2, &x, &y));
  std::vector<double> y2 = {7, 8, 9};
  EXPECT_TRUE(vd.SetEntryData(1, &x, &y2));
  EXPECT_EQ(vd.GetEntry(1)->y, y2);
  // The return value is 1 even though there is no entry 9, so it does not tell whether a colour
  // was set.
  EXPECT_EQ(vd.SetEntryLineColor(9, RGB(1, 1, 1)), 1);
  vd.SetEntryLineColor(1, RGB(1, 1, 1));
  double v = -1;
  vd.GetEntry(0)->analysis.x1 = 450;
  vd.GetEntry(0)->analysis.x2 = 550;
  // The flag picks the end of the first entry's analysis range: FALSE gives x1, TRUE gives x2.
  EXPECT_TRUE(vd.GetFirstEntryValue(FALSE, &v));
  EXPECT_EQ(v, 450);
  EXPECT_TRUE(vd.GetFirstEntryValue(TRUE, &v));
  EXPECT_EQ(v, 550);

  vd.GetEntry(1)->curveId = 3;
  // With FALSE the entries stay, with their colours, but lose x as well as y, whereas an entry's
  // own Reset(FALSE) keeps x. With TRUE, further down, the list itself is emptied.
  vd.ClearDataList(&vd.entries, FALSE);
  EXPECT_EQ(vd.GetEntryCount(), 2);
  EXPECT_TRUE(vd.GetEntry(1)->x.empty());
  EXPECT_TRUE(vd.GetEntry(1)->y.empty());
  EXPECT_EQ(vd.GetEntry(1)->curveId, -1);
  EXPECT_EQ(vd.GetEntry(1)->GetLineColor(), RGB(1, 1, 1));

  EXPECT_FALSE(vd.RemoveEntry(-1));
  EXPECT_FALSE(vd.RemoveEntry(2));
  EXPECT_TRUE(vd.RemoveEntry(0));
  // The colour set on entry 1 identifies it after the removal: it has moved down to index 0.
  EXPECT_EQ(vd.GetEntry(0)->GetLineColor(), RGB(1, 1, 1));
  vd.ClearDataList(&vd.entries, TRUE);
  EXPECT_EQ(vd.GetEntryCount(), 0);
  EXPECT_FALSE(vd.GetFirstEntryValue(FALSE, &v));
}

TEST(CompareViewData, CursorInformationSettings) {
  orvex::test::TempFolder dir;
  // The section name joins the number passed to ReadSettings and the kind in hexadecimal with at
  // least two digits: kind 2 gives 02, and 1024 is 0x400. The second section sets InfArea so that
  // ignoring it can be seen.
  std::string ini = dir.write("module.ini", "[GraphSetup_1_02]\nInfArea=TRUE\nInfPeakCnt=FALSE\nInfWavLenVal=30\n"
                                            "[GraphSetup_1_400]\nInfArea=TRUE\n");
  CCompareViewData vd;
  vd.SetIniPath(ini);
  vd.kind = 2;
  EXPECT_EQ(vd.ReadSettings(1), 1);
  EXPECT_EQ(vd.param.nInfArea, 1);
  EXPECT_EQ(vd.param.nInfPeakCnt, 0);
  EXPECT_EQ(vd.param.nInfPeakWavLen, 1);  // missing: the value held
  EXPECT_EQ(vd.param.nInfWavLenVal, 30);
  vd.param.nInfTroughFWHM = 1;
  vd.WriteSettings(1);
  // Switches are stored as the words TRUE and FALSE, so the value 1 must appear in the file as
  // TRUE.
  EXPECT_EQ(orvex::platform::profileString(ini, "GraphSetup_1_02", "InfTroughFWHM", ""), "TRUE");
  CCompareViewData colour;
  colour.SetIniPath(ini);
  colour.kind = 1024;
  EXPECT_EQ(colour.ReadSettings(1), 1);
  EXPECT_EQ(colour.param.nInfArea, 0);  // colour kinds read nothing
}

}  // namespace
