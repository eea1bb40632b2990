// The view settings of a display kind: cursor and mark arrays, curve records and the
// "GraphSetup" ini round trip.
#include <gtest/gtest.h>

#include "framework/viewdata/view_data.h"
#include "support/temp_folder.h"

namespace orvex::test {
namespace {

using namespace orvex::framework;

// Exercises the stored settings and curve records of one CSovMesGrpViewData at a time, through
// direct field access and its own calls. Records are compared field by field with exact equality,
// doubles included, as the values are expected to come back unchanged. For the ini round trip,
// fillNonDefault and expectSameKeys are a pair covering the same fields, so a key added to one
// belongs in the other as well. Each ini test has its own temporary folder, and settings pass from
// the writing object to the reading one through the file alone.
bool same(const tagSOVMES_CURSOR_ATTRIB& a, const tagSOVMES_CURSOR_ATTRIB& b) {
  return a.nID == b.nID && a.nPoint == b.nPoint && a.dPosition == b.dPosition && a.crColor == b.crColor;
}

// One object runs through construction, a Reset with four cursor entries and a Reset with two. The
// steps build on each other: the values put in before one Reset are still there when the next
// begins.
TEST(ViewData, ConstructionAndReset) {
  CSovMesGrpViewData v;
  EXPECT_EQ(v.wKind, 1);
  EXPECT_EQ(v.nWord, 0xFF00);
  EXPECT_EQ(v.nIndex, -1);
  EXPECT_EQ(v.nSliceLimit, 300);
  EXPECT_EQ(v.nUpdated, 0);
  EXPECT_EQ(v.nFixedApplied, 0);
  ASSERT_EQ(v.cursors.size(), 3u);
  // Indexed like the cursor array: cyan, red, blue. The red and blue come back below when a
  // shortened array is reset.
  const COLORREF colours[3] = {RGB(0, 255, 255), RGB(255, 0, 0), RGB(0, 0, 255)};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(v.cursors[i].nID, -1);
    EXPECT_EQ(v.cursors[i].crColor, colours[i]);
  }
  EXPECT_EQ(v.style.crColor, RGB(0, 128, 0));
  EXPECT_EQ(v.style.nWidth, 1);
  EXPECT_EQ(v.param.nCursorPosVal1, 358);
  EXPECT_EQ(v.param.nCursorPosVal2, 665);

  // Reset keeps cursor entries that exist and sets everything else back.
  v.wKind = 4;
  v.nCursorDrag = 1;
  v.nWord = 0;
  v.nSelected = 3;
  v.param.strTitle = "t";
  // Every field differs from its constructed value, so a Reset that rewrote any part of an
  // existing entry would show.
  v.cursors[1] = {7, 12, 500.0, RGB(1, 2, 3)};
  tagSOVMES_CURSOR_ATTRIB extra{9, 1, 2.0, 5};
  // Index 3 equals the array's length, so the entry is appended; the length of 4 checked after
  // Reset shows that extra entries are not cut off.
  v.SetCursorAttrib(3, &extra);
  v.Reset();
  EXPECT_EQ(v.wKind, 1);
  EXPECT_EQ(v.nCursorDrag, 0);
  EXPECT_EQ(v.nWord, 0xFF00);
  EXPECT_EQ(v.nSelected, 0);
  EXPECT_TRUE(v.param.strTitle.empty());
  ASSERT_EQ(v.cursors.size(), 4u);
  EXPECT_TRUE(same(v.cursors[1], {7, 12, 500.0, RGB(1, 2, 3)}));

  // A short array is extended to three: new ids -1, the reset colours, points kept.
  v.cursors.resize(2);
  // Entry 1 survives the resize and still holds id 7 from above. With fewer than three entries
  // Reset gives this old entry a new id and colour too, and leaves its point at 44.
  v.cursors[1].nPoint = 44;
  v.Reset();
  ASSERT_EQ(v.cursors.size(), 3u);
  EXPECT_EQ(v.cursors[1].nID, -1);
  EXPECT_EQ(v.cursors[1].nPoint, 44);
  EXPECT_EQ(v.cursors[1].crColor, RGB(255, 0, 0));
  EXPECT_EQ(v.cursors[2].crColor, RGB(0, 0, 255));
}

// The cursor array and the three mark arrays share their rules.
struct MarkOps {
  const char* name;
  // Plain function pointers suffice because the lambdas in the table capture nothing; the view
  // data is handed in with each call.
  int (*count)(CSovMesGrpViewData&);
  tagSOVMES_CURSOR_ATTRIB* (*get)(CSovMesGrpViewData&, tagSOVMES_CURSOR_ATTRIB*, int);
  int (*set)(CSovMesGrpViewData&, int, const tagSOVMES_CURSOR_ATTRIB*);
  BOOL (*remove)(CSovMesGrpViewData&, int);
};

// The table holds the three mark arrays, which start empty. The cursor array starts with three
// entries, so it is checked separately after the loop.
TEST(ViewData, CursorAndMarkArrays) {
  const MarkOps table[] = {
      {"time", [](CSovMesGrpViewData& v) { return v.GetTimeMarkCount(); },
       [](CSovMesGrpViewData& v, tagSOVMES_CURSOR_ATTRIB* o, int i) { return v.GetTimeMark(o, i); },
       [](CSovMesGrpViewData& v, int i, const tagSOVMES_CURSOR_ATTRIB* a) { return v.SetTimeMark(i, a); },
       [](CSovMesGrpViewData& v, int i) { return v.RemoveTimeMark(i); }},
      {"peak", [](CSovMesGrpViewData& v) { return v.GetPeakMarkCount(); },
       [](CSovMesGrpViewData& v, tagSOVMES_CURSOR_ATTRIB* o, int i) { return v.GetPeakMark(o, i); },
       [](CSovMesGrpViewData& v, int i, const tagSOVMES_CURSOR_ATTRIB* a) { return v.SetPeakMark(i, a); },
       [](CSovMesGrpViewData& v, int i) { return v.RemovePeakMark(i); }},
      {"trough", [](CSovMesGrpViewData& v) { return v.GetTroughMarkCount(); },
       [](CSovMesGrpViewData& v, tagSOVMES_CURSOR_ATTRIB* o, int i) { return v.GetTroughMark(o, i); },
       [](CSovMesGrpViewData& v, int i, const tagSOVMES_CURSOR_ATTRIB* a) { return v.SetTroughMark(i, a); },
       [](CSovMesGrpViewData& v, int i) { return v.RemoveTroughMark(i); }},
  };
  for (const MarkOps& ops : table) {
    SCOPED_TRACE(ops.name);
    // A fresh object for each row keeps the count at 0 and stops marks of one kind from hiding a
    // mix-up with another.
    CSovMesGrpViewData v;
    EXPECT_EQ(ops.count(v), 0);
    tagSOVMES_CURSOR_ATTRIB a{1, 10, 400.5, RGB(9, 9, 9)}, b{2, 20, 600.25, RGB(8, 8, 8)}, out{};
    EXPECT_EQ(ops.set(v, 5, &a), 1);  // beyond the end: appended as entry 0
    EXPECT_EQ(ops.set(v, 1, &b), 1);
    EXPECT_EQ(ops.count(v), 2);
    EXPECT_TRUE(same(*ops.get(v, &out, 0), a));
    EXPECT_TRUE(same(*ops.get(v, &out, 1), b));
    // Index 2 equals the count and -1 lies below the array. Both answer a record that can be read,
    // with id -1 as the sign for "none", so a caller tests the id and not the pointer.
    EXPECT_TRUE(same(*ops.get(v, &out, 2), {-1, 0, 0.0, 0}));
    EXPECT_TRUE(same(*ops.get(v, &out, -1), {-1, 0, 0.0, 0}));
    // The two ends differ: an index that is too large appends, a negative one is refused with 0
    // and leaves the count at 2.
    EXPECT_EQ(ops.set(v, -1, &a), 0);
    EXPECT_EQ(ops.count(v), 2);
    EXPECT_FALSE(ops.remove(v, 2));
    EXPECT_FALSE(ops.remove(v, -1));
    // Removal closes the gap, so b moves from index 1 to index 0. An index kept from before a
    // removal may name another mark.
    EXPECT_TRUE(ops.remove(v, 0));
    EXPECT_EQ(ops.count(v), 1);
    EXPECT_TRUE(same(*ops.get(v, &out, 0), b));
  }

  CSovMesGrpViewData v;
  tagSOVMES_CURSOR_ATTRIB a{4, 5, 6.0, 7}, out{};
  // Index 5 on a three-entry array appends one fourth entry.
  EXPECT_EQ(v.SetCursorAttrib(5, &a), 1);
  ASSERT_EQ(v.cursors.size(), 4u);
  EXPECT_TRUE(same(v.cursors[3], a));
  // Index 7 gives the empty record.
  out = {1, 1, 1.0, 1};
  // The ones written to out just before would be seen here if a missing entry left the caller's
  // record as it was and returned it.
  EXPECT_TRUE(same(*v.GetCursorAttrib(&out, 7), {-1, 0, 0.0, 0}));
  EXPECT_EQ(v.SetCursorAttrib(0, &a), 1);
  EXPECT_TRUE(same(*v.GetCursorAttrib(&out, 0), a));
}

// Follows the frame records through resizing, removal and clearing. Pointer comparisons tell
// whether a record was kept in place or replaced.
TEST(ViewData, CurveRecords) {
  CSovMesGrpViewData v;
  EXPECT_FALSE(v.SetSize(-1, 2));
  EXPECT_FALSE(v.SetSize(1, -2));
  // The first number sizes lines and the second sizes frames, so valid indices are 0 to 1 and 0 to
  // 2.
  ASSERT_TRUE(v.SetSize(2, 3));
  ASSERT_EQ(v.lines.size(), 2u);
  ASSERT_EQ(v.frames.size(), 3u);
  EXPECT_EQ(v.GetLine(2), nullptr);
  EXPECT_EQ(v.GetFrameData(-1), nullptr);
  CGrpLineData* f1 = v.GetFrameData(1);
  ASSERT_NE(f1, nullptr);
  EXPECT_EQ(f1->nIndex, -1);
  EXPECT_EQ(f1->style.crColor, RGB(0, 128, 0));

  // The same length keeps the records and their styles and flags, only the values go.
  f1->x = {1, 2};
  f1->y = {3, 4};
  f1->nIndex = 5;
  f1->nFrameFlags = 1;
  f1->style.crColor = RGB(1, 1, 1);
  ASSERT_TRUE(v.SetSize(2, 3));
  // The same address means the record was reused. A pointer from GetFrameData therefore survives a
  // SetSize with unchanged counts.
  EXPECT_EQ(v.GetFrameData(1), f1);
  EXPECT_TRUE(f1->x.empty());
  EXPECT_TRUE(f1->y.empty());
  EXPECT_EQ(f1->nIndex, -1);
  EXPECT_EQ(f1->nFrameFlags, 1);
  EXPECT_EQ(f1->style.crColor, RGB(1, 1, 1));

  // Another length makes fresh records.
  ASSERT_TRUE(v.SetSize(1, 4));
  EXPECT_EQ(v.frames.size(), 4u);
  // Frame 1 existed before the change from three to four frames, yet its flag and colour are back
  // at the defaults. f1 must not be used from here on; the record is fetched again.
  EXPECT_EQ(v.GetFrameData(1)->nFrameFlags, 0);
  EXPECT_EQ(v.GetFrameData(1)->style.crColor, RGB(0, 128, 0));

  EXPECT_FALSE(v.RemoveFrame(-1));
  EXPECT_FALSE(v.RemoveFrame(4));
  CGrpLineData* f3 = v.GetFrameData(3);
  EXPECT_TRUE(v.RemoveFrame(2));
  // The record behind the removed one moves down from index 3 to 2 but keeps its address, so f3
  // stays usable while its index changes.
  EXPECT_EQ(v.GetFrameData(2), f3);

  v.DeleteList(v.frames, 1);
  EXPECT_TRUE(v.frames.empty());

  // A record's clear: values always, style and flags with all.
  CGrpLineData line;
  line.x = {1};
  line.y = {2};
  line.dValue[1] = 3;
  line.nIndex = 2;
  line.nFrameFlags = 1;
  line.style.nWidth = 4;
  line.Clear(0);
  EXPECT_TRUE(line.x.empty() && line.y.empty());
  // dValue counts as a value, so it goes even with argument 0, just like the points and nIndex.
  EXPECT_EQ(line.dValue[1], 0.0);
  EXPECT_EQ(line.nIndex, -1);
  EXPECT_EQ(line.nFrameFlags, 1);
  EXPECT_EQ(line.style.nWidth, 4);
  line.Clear(1);
  EXPECT_EQ(line.nFrameFlags, 0);
  EXPECT_EQ(line.style.nWidth, 1);

  std::vector<double> none, some(4, 9.0);
  // An empty vector is answered with false; otherwise each element is overwritten by its own
  // position, so four nines become 0, 1, 2, 3.
  EXPECT_FALSE(FillWithIndex(none));
  EXPECT_TRUE(FillWithIndex(some));
  EXPECT_EQ(some, (std::vector<double>{0, 1, 2, 3}));
}

// The salt goes into the title, the Y unit and both cursor positions. With salt 2 these are "Title
// 2", 12, 102 and 902, so a section read for the wrong kind is noticed.
void fillNonDefault(CSovMesGraphParameter& p, int salt) {
  p.strTitle = "Title " + std::to_string(salt);
  p.strComment = "a comment";
  p.strLabelX = "Wavelength";
  p.nUnitTypeX = 4;
  p.nReverseX = 1;
  p.dShiftExX = 532.5;
  p.nScaleFixedX = 1;
  // The doubles here need at most six significant digits, 380.25 for example five, so they pass
  // through "%g" unchanged and can be compared exactly.
  p.dScaleFixedMinX = 380.25;
  p.dScaleFixedMaxX = 780.5;
  p.strLabelY = "Intensity";
  p.nUnitTypeY = 10 + salt;
  p.nNormalizeY = 1;
  p.nNormModeY = 3;
  p.nNormRefObj = 1;
  p.nNormVal = 100;
  p.nScaleFixedY = 1;
  p.dScaleFixedMinY = -0.5;
  p.dScaleFixedMaxY = 65535;
  p.nAxisModeY = 2;
  p.nLblPeakCnt = p.nLblPeakWavLen = p.nLblTroughCnt = p.nLblTroughWavLen = 1;
  p.nLblPeakNumMax = 5;
  p.nLblFilterCoef = 3;
  p.nLblThreshold = 200;
  p.nInfPeakCnt = p.nInfPeakWavLen = p.nInfPeakFWHM = 0;
  p.nInfArea = p.nInfTroughCnt = p.nInfTroughWavLen = p.nInfTroughFWHM = p.nInfWavLenAt = 1;
  p.nInfWavLenVal = 80;
  p.nCursorPosNextUse = 1;
  p.nCursorPosFix = 1;
  p.nCursorPosVal1 = 100 + salt;
  p.nCursorPosVal2 = 900 + salt;
  p.nAutoDeltaTime = 0;
}

// Plain equality is enough for the doubles as long as fillNonDefault keeps to values that "%g"
// writes in full.
void expectSameKeys(const CSovMesGraphParameter& a, const CSovMesGraphParameter& b) {
  EXPECT_EQ(a.strTitle, b.strTitle);
  EXPECT_EQ(a.strComment, b.strComment);
  EXPECT_EQ(a.strLabelX, b.strLabelX);
  EXPECT_EQ(a.nUnitTypeX, b.nUnitTypeX);
  EXPECT_EQ(a.nReverseX, b.nReverseX);
  EXPECT_EQ(a.dShiftExX, b.dShiftExX);
  EXPECT_EQ(a.nScaleFixedX, b.nScaleFixedX);
  EXPECT_EQ(a.dScaleFixedMinX, b.dScaleFixedMinX);
  EXPECT_EQ(a.dScaleFixedMaxX, b.dScaleFixedMaxX);
  EXPECT_EQ(a.strLabelY, b.strLabelY);
  EXPECT_EQ(a.nUnitTypeY, b.nUnitTypeY);
  EXPECT_EQ(a.nNormalizeY, b.nNormalizeY);
  EXPECT_EQ(a.nNormModeY, b.nNormModeY);
  EXPECT_EQ(a.nNormRefObj, b.nNormRefObj);
  EXPECT_EQ(a.nNormVal, b.nNormVal);
  EXPECT_EQ(a.nScaleFixedY, b.nScaleFixedY);
  EXPECT_EQ(a.dScaleFixedMinY, b.dScaleFixedMinY);
  EXPECT_EQ(a.dScaleFixedMaxY, b.dScaleFixedMaxY);
  EXPECT_EQ(a.nAxisModeY, b.nAxisModeY);
  EXPECT_EQ(a.nLblPeakCnt, b.nLblPeakCnt);
  EXPECT_EQ(a.nLblPeakWavLen, b.nLblPeakWavLen);
  EXPECT_EQ(a.nLblTroughCnt, b.nLblTroughCnt);
  EXPECT_EQ(a.nLblTroughWavLen, b.nLblTroughWavLen);
  EXPECT_EQ(a.nLblPeakNumMax, b.nLblPeakNumMax);
  EXPECT_EQ(a.nLblFilterCoef, b.nLblFilterCoef);
  EXPECT_EQ(a.nLblThreshold, b.nLblThreshold);
  EXPECT_EQ(a.nInfPeakCnt, b.nInfPeakCnt);
  EXPECT_EQ(a.nInfPeakWavLen, b.nInfPeakWavLen);
  EXPECT_EQ(a.nInfPeakFWHM, b.nInfPeakFWHM);
  EXPECT_EQ(a.nInfArea, b.nInfArea);
  EXPECT_EQ(a.nInfTroughCnt, b.nInfTroughCnt);
  EXPECT_EQ(a.nInfTroughWavLen, b.nInfTroughWavLen);
  EXPECT_EQ(a.nInfTroughFWHM, b.nInfTroughFWHM);
  EXPECT_EQ(a.nInfWavLenAt, b.nInfWavLenAt);
  EXPECT_EQ(a.nInfWavLenVal, b.nInfWavLenVal);
  EXPECT_EQ(a.nCursorPosNextUse, b.nCursorPosNextUse);
  EXPECT_EQ(a.nCursorPosFix, b.nCursorPosFix);
  EXPECT_EQ(a.nCursorPosVal1, b.nCursorPosVal1);
  EXPECT_EQ(a.nCursorPosVal2, b.nCursorPosVal2);
  EXPECT_EQ(a.nAutoDeltaTime, b.nAutoDeltaTime);
}

// Writes three kinds into one file and reads each back into a new object. The first argument and
// the kind form the section name: 3 and kind 4 give GraphSetup_3_04.
TEST(ViewData, GraphSetupRoundTripForTheSingleKinds) {
  TempFolder folder;
  const std::string ini = folder.file("Module.ini");
  for (uint16_t kind : {uint16_t(1), uint16_t(2), uint16_t(4)}) {
    SCOPED_TRACE(kind);
    CSovMesGrpViewData out;
    out.wKind = kind;
    fillNonDefault(out.param, kind);
    // No cursor of this object has been placed, so the two positions set in param are what reaches
    // the file.
    EXPECT_EQ(out.WriteSettingsTo(3, ini), 1);
    CSovMesGrpViewData in;
    in.wKind = kind;
    EXPECT_EQ(in.ReadSettingsFrom(3, ini), 1);
    expectSameKeys(in.param, out.param);
  }
  const std::string text = TempFolder::read(ini);
  for (const char* section : {"[GraphSetup_3_01]", "[GraphSetup_3_02]", "[GraphSetup_3_04]", "[GraphSetup_3_100]"})
    EXPECT_NE(text.find(section), std::string::npos) << section;
  EXPECT_NE(text.find("Title=Title 2"), std::string::npos);
  EXPECT_NE(text.find("ReverseX=TRUE"), std::string::npos);
  EXPECT_NE(text.find("InfPeakCnt=FALSE"), std::string::npos);
  EXPECT_NE(text.find("ScaleFixedMaxY=65535"), std::string::npos);
  EXPECT_NE(text.find("AutoDeltaTime=0"), std::string::npos);
  // AutoDeltaTime lives in the time section only.
  size_t first = text.find("AutoDeltaTime");
  // The search resumes one character past the first hit. Three objects were written, yet the key
  // may stand in the file just once, as they share the section GraphSetup_3_100.
  EXPECT_EQ(text.find("AutoDeltaTime", first + 1), std::string::npos);
  // Doubles are written with "%g": six significant digits.
  CSovMesGrpViewData precise;
  // Nine digits go in and 1234.57 comes out: rounding happens on writing, so the number read back
  // is not the one that was set.
  precise.param.dScaleFixedMinX = 1234.56789;
  precise.WriteSettingsTo(0, ini);
  CSovMesGrpViewData back;
  back.ReadSettingsFrom(0, ini);
  EXPECT_EQ(back.param.dScaleFixedMinX, 1234.57);
}

TEST(ViewData, GraphSetupDefaultsAndKindsWithoutSettings) {
  TempFolder folder;
  const std::string ini = folder.file("Module.ini");
  // Missing keys keep what the settings hold (here the unit codes a control gave).
  CSovMesGrpViewData v;
  v.wKind = 4;
  v.param.nUnitTypeY = 10;
  v.param.nUnitTypeX = 3;
  // Nothing has been written to this file yet; reading still answers 1 and leaves the unit codes
  // set above and the constructed values in place.
  ASSERT_EQ(v.ReadSettingsFrom(0, ini), 1);
  EXPECT_EQ(v.param.nUnitTypeY, 10);
  EXPECT_EQ(v.param.nCursorPosVal1, 358);
  EXPECT_EQ(v.param.nCursorPosVal2, 665);
  EXPECT_EQ(v.param.nInfWavLenVal, 50);
  EXPECT_EQ(v.param.nAutoDeltaTime, 1);

  // Kinds of 0x100 and above or with a low byte above 4 keep nothing in the ini.
  for (uint16_t kind : {uint16_t(8), uint16_t(0x10), uint16_t(0x80), uint16_t(0x100), uint16_t(0x200),
                        uint16_t(0x101), uint16_t(0x400)}) {
    SCOPED_TRACE(kind);
    CSovMesGrpViewData k;
    k.wKind = kind;
    fillNonDefault(k.param, 0);
    // The answer is 1 although the file stays empty, so the return value does not tell whether
    // anything was stored. Kind 0x101 shows that both limits count: its low byte 1 would pass, but
    // the kind is not below 0x100.
    EXPECT_EQ(k.WriteSettingsTo(0, ini), 1);
    EXPECT_EQ(TempFolder::read(ini), "");
    EXPECT_EQ(k.ReadSettingsFrom(0, ini), 1);
    EXPECT_EQ(k.param.strTitle, "Title 0");
  }
}

// A placed cursor's point takes the place of the position held in param when settings are written.
// Cursor entries 1 and 2 feed nCursorPosVal1 and nCursorPosVal2; entry 0 has no part in it.
TEST(ViewData, GraphSetupKeepsTheLastCursorPositions) {
  TempFolder folder;
  const std::string ini = folder.file("Module.ini");
  CSovMesGrpViewData first;
  first.param.nCursorPosVal1 = 11;
  first.param.nCursorPosVal2 = 22;
  first.WriteSettingsTo(1, ini);

  // Cursor 1 placed at point 40; cursor 2 never placed (id -1); a placed cursor with a
  // negative point leaves its value too.
  CSovMesGrpViewData v;
  v.ReadSettingsFrom(1, ini);
  EXPECT_EQ(v.param.nCursorPosVal1, 11);
  EXPECT_EQ(v.param.nCursorPosVal2, 22);
  v.cursors[1] = {3, 40, 500.0, 0};
  // The point 70 would be a valid position, but the id -1 marks the cursor as not placed, so the
  // 22 read from the file is written again.
  v.cursors[2] = {-1, 70, 600.0, 0};
  v.WriteSettingsTo(1, ini);
  CSovMesGrpViewData back;
  back.ReadSettingsFrom(1, ini);
  EXPECT_EQ(back.param.nCursorPosVal1, 40);
  EXPECT_EQ(back.param.nCursorPosVal2, 22);
  // Now the id is valid and the point is not: the 40 of the previous write stays, while cursor 2
  // replaces 22 by 77.
  v.cursors[1] = {3, -1, 500.0, 0};
  v.cursors[2] = {4, 77, 600.0, 0};
  v.WriteSettingsTo(1, ini);
  back.ReadSettingsFrom(1, ini);
  EXPECT_EQ(back.param.nCursorPosVal1, 40);
  EXPECT_EQ(back.param.nCursorPosVal2, 77);
}

}  // namespace
}  // namespace orvex::test
