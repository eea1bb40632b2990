// The lists of the DAZU result views: the EL and light-distribution Analyze lists and the
// cursor-information list, their texts in both languages, their positions as codes and
// the selection with its fallback.
#include <gtest/gtest.h>

#include "modules/colour/common/colour_view.h"
#include "modules/colour/common/dazu_lists.h"

namespace orvex::test {
namespace {

using namespace orvex::colour;

// Hidden entries are dropped without leaving a gap, so an index into the result is the position
// that ElItemCode and AnalysisCode count.
std::vector<int> codesOf(const std::vector<CDazuListEntry>& list) {
  std::vector<int> codes;
  for (const CDazuListEntry& e : list)
    if (e.shown) codes.push_back(e.code);
  return codes;
}

// The even-numbered list of a pair belongs to chromaticity system 1 and leaves out 6, 7, 8 and 11.
// kL6 also gains 22, which kL5 lacks, so one filter cannot derive every even list from its
// partner.
const std::vector<int> kL1 = {19, 22, 12, 2, 13, 14, 1, 3, 4, 5, 6, 7, 8, 9, 10, 11, 17, 18};
const std::vector<int> kL2 = {19, 22, 12, 2, 13, 14, 1, 3, 4, 5, 9, 10, 17, 18};
const std::vector<int> kL3 = {19, 22, 12, 13, 14, 1, 3, 4, 5, 6, 7, 8, 9, 10, 11, 17, 18};
const std::vector<int> kL4 = {19, 22, 12, 13, 14, 1, 3, 4, 5, 9, 10, 17, 18};
const std::vector<int> kL5 = {19, 2, 1, 3, 4, 5, 6, 7, 8, 9, 10, 11, 17, 18};
const std::vector<int> kL6 = {19, 22, 2, 1, 3, 4, 5, 9, 10, 17, 18};
const std::vector<int> kL9 = {0, 1, 3, 4, 5, 6, 7, 8, 9, 10, 11, 17, 18};
const std::vector<int> kL10 = {0, 1, 3, 4, 5, 9, 10, 17, 18};
const std::vector<int> kL11 = {19, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 17, 18};
const std::vector<int> kL12 = {19, 1, 2, 3, 4, 5, 9, 10, 17, 18};
// The first code is an argument because model 0 leads with 0 and the other models with 19; the
// rest of the list is the same for both.
std::vector<int> l7(int c0) { return {c0, 1, 2, 15, 13, 3, 4, 5, 6, 7, 8, 9, 10, 11, 17, 18}; }
std::vector<int> l8(int c0) { return {c0, 1, 2, 15, 13, 3, 4, 5, 9, 10, 17, 18}; }

// Which list every mode, system, condition and model gives, its first text and fallback.
TEST(DazuLists, ElListForEverySetAndModel) {
  // The loops cover 4 x 2 x 2 x 4 = 64 sources. The expected list is decided again here,
  // independently of ElItemList, so a changed rule there has to be changed here too.
  for (int d = 0; d < 4; ++d)
    for (int a = 0; a < 2; ++a)
      for (int f = 0; f < 2; ++f)
        for (int m = 0; m < 4; ++m) {
          SCOPED_TRACE(testing::Message() << "mode " << d << " system " << a << " condition " << f << " model " << m);
          // The initialiser is positional: mode, chromaticity system, condition, voltage source,
          // model, Japanese. The voltage source stays 0 in this sweep; its effect on code 1 is
          // tested with the texts.
          CDazuListSource s{d, a, f, 0, m, false};
          std::vector<int> want;
          bool fluxAlways = false, first6 = true;
          if (d == 1 || d == 3) {
            // Modes 1 and 3 choose by model, and model 3 also by condition: mode 1, system 1,
            // model 3 gives kL4 under condition 0 but kL6 under condition 1, the list models 1 and
            // 2 have under both.
            if (m == 0) want = a ? kL2 : kL1;
            else if (m == 3 && f == 0) want = a ? kL4 : kL3;
            else want = a ? kL6 : kL5;
            // With system 1 these modes keep "Luminous Flux" for code 19 even under condition 1,
            // while code 22 still changes to "Radiant Intensity".
            fluxAlways = a != 0;
          } else {
            first6 = false;
            // Model 0 in mode 2 lacks the codes 2, 15 and 13 that it has in mode 0. For the other
            // models the condition matters only to model 3: system 0 gives l7(19) under condition
            // 0 and kL11 under condition 1.
            if (m == 0 && d == 2) want = a ? kL10 : kL9;
            else if (m == 2 || (m == 3 && f != 0)) want = a ? kL12 : kL11;
            else want = a ? l8(m ? 19 : 0) : l7(m ? 19 : 0);
          }
          const std::vector<CDazuListEntry> list = ElItemList(s);
          EXPECT_EQ(codesOf(list), want);
          // The fallback equals the first code of the expected list in all these cases, so falling
          // back lands on an entry that is shown.
          EXPECT_EQ(ElItemFallback(s), first6 ? 19 : (m ? 19 : 0));
          for (const CDazuListEntry& e : list) {
            if (e.code == 19)
              EXPECT_EQ(e.text, f && !fluxAlways ? "Luminous Intensity" : "Luminous Flux");
            if (e.code == 22) EXPECT_EQ(e.text, f ? "Radiant Intensity" : "Radiant Flux");
          }
          // Positions are the codes of the shown entries; beyond the list -1.
          for (size_t p = 0; p < want.size(); ++p)
            EXPECT_EQ(ElItemCode(static_cast<int>(p), d, m, f != 0, a != 0), want[p]);
          // ElItemCode takes position, mode, model, condition and system, a different order from
          // the source's fields. Mode and model are both int, so swapping them would still
          // compile.
          EXPECT_EQ(ElItemCode(static_cast<int>(want.size()), d, m, f != 0, a != 0), -1);
        }
}

TEST(DazuLists, TextsInBothLanguages) {
  CDazuListSource en{0, 0, 0, 0, 0, false};
  CDazuListSource ja = en;
  ja.japanese = true;
  // The texts follow the code order of l7(0), not numeric order: the fourth is code 15 and the
  // fifth code 13.
  const std::vector<std::string> english = {"Luminance", "Voltage", "Current efficiency [cd/A]",
                                            "Power efficiency [lm/W]", "EQE", "Chromaticity Coordinates x y",
                                            "Chromaticity Coordinates x", "Chromaticity Coordinates y",
                                            "Dominant Wavelength", "Excitation Purity", "Distribution Temperature",
                                            "CCT", "duv", "CRI", "Peak WL", "Peak FWHM"};
  const std::vector<std::string> japanese = {"輝度",     "電圧",     "電流効率",   "電力効率",   "外部量子効率",
                                             "色度座標 x y", "色度座標 x", "色度座標 y", "主波長",   "刺激純度",
                                             "分布温度", "相関色温度", "偏差",       "平均演色性", "Peak WL",
                                             "Peak FWHM"};
  EXPECT_EQ(SelectInList(ElItemList(en), 0).texts, english);
  EXPECT_EQ(SelectInList(ElItemList(ja), 0).texts, japanese);
  // A voltage source plots the current; the EQE lists name their own items.
  CDazuListSource eqe{1, 0, 1, 1, 0, true};
  // This source yields kL1, so the indices 0, 1, 2, 5 and 6 are the codes 19, 22, 12, 14 and 1.
  // Condition 1 turns the first two into intensities.
  EXPECT_EQ(SelectInList(ElItemList(eqe), 0).texts[0], "光度");
  EXPECT_EQ(SelectInList(ElItemList(eqe), 0).texts[1], "放射強度");
  EXPECT_EQ(SelectInList(ElItemList(eqe), 0).texts[2], "電力効率");
  EXPECT_EQ(SelectInList(ElItemList(eqe), 0).texts[5], "微分外部量子効率");
  EXPECT_EQ(SelectInList(ElItemList(eqe), 0).texts[6], "電流");
  eqe.japanese = false;
  EXPECT_EQ(SelectInList(ElItemList(eqe), 0).texts[2], "Power efficiency");
  EXPECT_EQ(SelectInList(ElItemList(eqe), 0).texts[6], "Current");
}

TEST(DazuLists, LightDistributionList) {
  const std::vector<int> full = {0, 3, 4, 5, 6, 7, 8, 9, 10, 11, 17, 18};
  CDazuListSource s{2, 0, 0, 0, 0, false};
  EXPECT_EQ(codesOf(AdItemList(s)), full);
  EXPECT_EQ(AdItemFallback(s), 0);
  // System 1 stays set for the call without a set below, which still returns 6, 7, 8 and 11: the
  // missing set outranks the system.
  s.chromaSystem = 1;
  EXPECT_EQ(codesOf(AdItemList(s)), (std::vector<int>{0, 3, 4, 5, 9, 10, 17, 18}));
  // Without any set the full list.
  EXPECT_EQ(codesOf(AdItemList(s, false)), full);
  s.model = 1;
  EXPECT_EQ(AdItemFallback(s), 19);
  EXPECT_EQ(AdItemList(s)[0].text, "Luminous Flux");
  // The condition changes the text of code 19 but not the code itself, so a stored selection
  // survives the change.
  s.condition = 1;
  s.japanese = true;
  EXPECT_EQ(AdItemList(s)[0].code, 19);
  EXPECT_EQ(AdItemList(s)[0].text, "光度");
}

TEST(DazuLists, CursorInformationList) {
  const int off[8] = {0, 0, 0, 0, 0, 0, 0, 0};
  struct Case {
    // System 1 takes out 17, 18, 19 and 22. The leading luminous entry appears in mode 0 alone:
    // code 12 for model 0, kCursorItemLuminous for a model with system 0.
    int mode, system, model;
    std::vector<int> dazu;
  } cases[] = {
      {1, 0, 0, {13, 14, 15, 16, 17, 18, 19, 20, 21, 22}},
      {2, 1, 2, {13, 14, 15, 16, 20, 21}},
      {0, 1, 1, {13, 14, 15, 16, 20, 21}},  // no luminance with a model
      {0, 1, 0, {12, 13, 14, 15, 16, 20, 21}},
      {0, 0, 0, {12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22}},
      {0, 0, 3, {kCursorItemLuminous, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.mode << " " << c.system << " " << c.model);
    std::vector<int> want = {0, 1, 2};
    want.insert(want.end(), c.dazu.begin(), c.dazu.end());
    CDazuListSource s{c.mode, c.system, 0, 0, c.model, false};
    EXPECT_EQ(codesOf(CursorItemList(s, off)), want);
    const bool offSwitches[7] = {false, false, false, false, false, false, false};
    for (size_t p = 0; p < want.size(); ++p)
      EXPECT_EQ(AnalysisCode(static_cast<int>(p), c.mode, c.model, c.system != 0, offSwitches, false), want[p]);
  }
  // The information flags open the framework's items; wavelength-at opens both.
  const int some[8] = {1, 0, 0, 1, 0, 0, 0, 1};
  CDazuListSource s{0, 0, 1, 1, 1, false};
  // Code 14 lands at index 9: three cursor entries, four opened by the flags (flag 7 adds two),
  // the luminous entry and code 13 stand before it.
  const CDazuListSelection sel = SelectInList(CursorItemList(s, some), 14);
  EXPECT_EQ(std::vector<std::string>(sel.texts.begin(), sel.texts.begin() + 9),
            (std::vector<std::string>{"Cursor1", "Cursor2", "Cursor_1and2", "Peak Counts", "Area",
                                      "Wavelength at [1]", "Wavelength at [2]", "Luminous Intensity", "Current"}));
  EXPECT_EQ(sel.texts[9], "Chromaticity Coordinates x y");
  EXPECT_EQ(sel.index, 9);
  EXPECT_TRUE(sel.matched);
  s.japanese = true;
  s.condition = 0;
  EXPECT_EQ(SelectInList(CursorItemList(s, some), 0).texts[7], "光束");
  EXPECT_EQ(SelectInList(CursorItemList(s, some), 0).texts.back(), "平均演色性");
}

TEST(DazuLists, SelectionFollowsTheCodeOrFallsBack) {
  const std::vector<CDazuListEntry> list = {{1, "a", 5}, {0, "hidden", 7}, {1, "b", 7}, {1, "c", 5}};
  EXPECT_EQ(SelectInList(list, 7).index, 1);  // the hidden entry is not counted
  EXPECT_EQ(SelectInList(list, 5).index, 0);
  // Code 5 occurs twice. The default takes the first match, and the third argument makes the last
  // one win, here "c" at index 2.
  EXPECT_EQ(SelectInList(list, 5, true).index, 2);
  const CDazuListSelection none = SelectInList(list, 16);
  EXPECT_FALSE(none.matched);
  EXPECT_EQ(none.index, 0);
  EXPECT_EQ(none.texts, (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(CodeAtPosition(list, 1), 7);
  // The list has four entries but three shown ones, so position 3 is already past the end.
  EXPECT_EQ(CodeAtPosition(list, 3), -1);
  EXPECT_EQ(CodeAtPosition(list, -1), -1);
}

}  // namespace
}  // namespace orvex::test
