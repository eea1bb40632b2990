// The module data file: the golden file byte for byte, every field back after a load, the
// save's path and write failures, and malformed files.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "framework/core/sbmem.h"
#include "framework/files/module_file.h"
#include "framework/viewdata/view_data.h"
#include "platform/binding.h"
#include "platform/files.h"
#include "support/bad_paths.h"
#include "support/temp_folder.h"

namespace orvex::test {
namespace {

using namespace orvex::framework;

// Tests writing and reading of the module data file against a stored golden file and a record
// filled by hand. makeGroup() puts spectra into the shared data pool, fillRecord() describes the
// window around them, and Golden composes both into bytes that the tests save, load, cut or
// damage. Offsets locates fields in those bytes so that single values can be checked or
// overwritten. A group made by a load belongs to the test, which must delete it, because several
// tests compare the pool's group count before and after.
const std::string kGolden = std::string(GOLDEN_DIR) + "/two_views.STD";

// The tag is four bytes including the trailing space. With version 110 it gives the eight header
// bytes "STD 0110".
class StdSave : public CSovSave {
 public:
  const char* GetFileTag() override { return "STD "; }
  int GetFileVersion() override { return 110; }
};
// Differs from StdSave in the tag alone, so a refusal can be put down to the tag.
class AbsSave : public CSovSave {
 public:
  const char* GetFileTag() override { return "ABS "; }
  int GetFileVersion() override { return 110; }
};

using GroupCountFn = int (*)();
// Filled in by pool(), and null until that has run for the first time.
GroupCountFn g_groupCount = nullptr;

// The data pool is the host's to initialise; here the tests do it once.
CSovMesSbMem& pool() {
  // Built on first use and kept until the process ends, so all tests work on one pool.
  static CSovMesSbMem* p = [] {
    // Static, because g_groupCount points into this library and is used long after the lambda has
    // returned.
    static auto lib = platform::Library::load(platform::moduleFolderOf(reinterpret_cast<const void*>(&pool)),
                                              "Datapool.dll");
    if (lib) {
      if (auto init = lib->entryAs<int (*)()>("Datapool_Initialize")) init();
      g_groupCount = lib->entryAs<GroupCountFn>("Datapool_GetGroupCount");
    }
    auto* b = new CSovMesSbMem;
    // Follows Datapool_Initialize, so the pool is ready before the wrapper is used.
    b->Load("Datapool.dll");
    return b;
  }();
  return *p;
}

// Gives -1 when the count function has not been found, or pool() has not run yet.
int groupCount() { return g_groupCount ? g_groupCount() : -1; }

// Points per spectrum. The expected sizes further down contain this 3 as a plain number too, so
// they change together.
constexpr int kP = 3;

// Gives each sample its own number, so swapped blocks or points show: kind 10, block 2, point 1 is
// 10021.125. The .125 is exact in binary, so comparing with == is sound.
double value(int kind, int block, int point) { return kind * 1000.0 + block * 10.0 + point + 0.125; }

// P = 3, 3 blocks of kind 10 and 1 of kind 12, the axes and frame times.
int makeGroup() {
  CSovMesSbMem& p = pool();
  int id = p.CreateGroupID();
  tagGROUPINFO info{};
  info.wSampleCount = 3;
  info.wReferenceCount = 1;
  info.wPoints = kP;
  std::strcpy(info.szTextA, "Sample A");
  std::strcpy(info.szTextD, "unit text");
  info.bDeltaLambda = 1;
  // The -1 reaches Golden::group, where the first golden test checks for a number above 0.
  if (!p.AllocGroup(id, &info)) return -1;
  for (int b = 0; b < 3; ++b) {
    double s[kP], r[kP];
    for (int i = 0; i < kP; ++i) {
      s[i] = value(10, b, i);
      r[i] = value(12, b, i);
    }
    // Index -1 adds a block at the end, so the three passes become blocks 0 to 2. The reference
    // goes in with the first one only, and the frame times are 0.5, 1.0 and 1.5.
    if (p.SetBlock(id, -1, kP, s, nullptr, b == 0 ? r : nullptr, nullptr, nullptr, nullptr, nullptr, 0.5 * (b + 1)) <
        0)
      return -1;
  }
  // The values differ from point to point, so a shifted axis is noticed after loading.
  const double calib[kP] = {1, 2, 3}, x[kP] = {500.0, 510.5, 521.0};
  p.SetGroupData(id, GROUPITEM_CALIB, calib, sizeof calib);
  p.SetGroupData(id, GROUPITEM_XAXIS, x, sizeof x);
  return id;
}

// The salt is the view's kind and makes the two views differ: kind 1 has unit 7 and cursors at 11
// and 21, kind 2 has unit 8 and cursors at 12 and 22. The title lengths stay equal, so both views
// take the same space in the file.
void fillGraph(CSovMesGraphParameter& g, int salt) {
  g.nZoomTracker = 1;
  g.nInfoPanel = 0;
  g.nLabels = 0;
  g.nGrid = 0;
  g.nCursors = 1;
  g.nDeltaLambda = 1;
  g.nScaleFixedX = 1;
  g.nScaleFixedY = 1;
  g.dScaleFixedMinX = 380.5;
  g.dScaleFixedMaxX = 780.25;
  g.dScaleFixedMinY = -1.5;
  g.dScaleFixedMaxY = 4096.0;
  g.nSmoothing = 1;
  g.dSmoothingCoef = 5.0;
  g.nDifferential = 1;
  g.dDifferentialCoef = 2.0;
  g.nAutoDeltaTime = 0;
  g.nDeltaTimeCount = 70;
  g.nInfPeakCnt = 0;
  g.nInfArea = 1;
  g.nInfWavLenVal = 25;
  g.nLblPeakCnt = 1;
  g.nLblPeakNumMax = 4;
  g.nLblThreshold = 300;
  g.strLabelX = "Wavelength";
  g.nUnitTypeX2 = 4;
  g.nUnitTypeX = 3;
  g.nReverseX = 1;
  g.dShiftExX = 532.0;
  g.strLabelY = "Intensity";
  g.nStoredY = 2;
  g.nUnitTypeY = 6 + salt;
  g.nNormalizeY = 1;
  g.nNormModeY = 3;
  g.nNormRefObj = 1;
  g.nNormVal = 100;
  g.nAxisModeY = 1;
  g.strLabelZ = salt ? "Time" : "";
  g.nUnitTypeZ = 12;
  g.strTitle = "View " + std::to_string(salt);
  g.strComment = "";
  g.nCursorPosNextUse = 1;
  g.nCursorPosFix = 1;
  g.nCursorPosVal1 = 10 + salt;
  g.nCursorPosVal2 = 20 + salt;
}

// The golden record: 2 judge conditions and 2 views.
void fillRecord(CSovSaveParameter& r, int group) {
  r.strSetting1 = "/data/spectra";
  r.strSetting2 = "Lamp";
  r.strText1 = "comment of the window";
  r.strText2 = "information\ttext";
  r.nUseDefault = 1;
  r.wDisplayMask = 0x0003;
  r.unit.nFirstUnit = 1;
  r.unit.strFirstFile = "/data/first.bip";
  r.unit.nFirstIndex = 2;
  // Above 32767, so a 16-bit field read as signed would come back as a different number.
  r.unit.wFirstValue = 0xBEEF;
  // Negative values check that the sign survives the round trip.
  r.unit.nSecondUnit = -2;
  r.unit.strSecondFile = "";
  r.unit.nSecondIndex = -1;
  r.unit.wSecondValue = 7;
  r.unit.nCalibration = 1;
  r.unit.strCalibrationFile = "cal.dat";
  r.judge.strName = "not stored";
  r.judge.strComment = "peak test";
  // Two of the three conditions are in use, and just these two take up space in the file.
  r.judge.nCount = 2;
  r.judge.conditions[0] = CSovMesJudgeCondition{};
  r.judge.conditions[0].nEnabled = 1;
  r.judge.conditions[0].nType = 3;
  r.judge.conditions[0].nCase = 2;
  r.judge.conditions[0].nSign = 4;
  r.judge.conditions[0].nDevice = 1;
  r.judge.conditions[0].dCursor1 = 450.5;
  r.judge.conditions[0].dCursor2 = 650.25;
  r.judge.conditions[0].dValue = 1234.5;
  r.judge.conditions[1].nType = 9;
  r.judge.conditions[1].dValue = -0.75;
  r.nGroup = group;
  // Left, top, right, bottom; the four numbers differ, so a swap would show.
  r.windowSize.rect = RECT{10, 20, 810, 620};
  r.windowSize.heights = {300, 250};
  r.nReserved = 0;
  for (uint16_t kind : {uint16_t(1), uint16_t(2)}) {
    CSovMesGrpViewData view;
    view.wKind = kind;
    fillGraph(view.param, kind);
    // AddView copies the view, so the local one may go out of scope.
    r.AddView(&view);
  }
}

// Owns a pool group and the composed bytes, and deletes the group at the end of the test. Each
// instance gets its group number from the pool, so that one field of the bytes may differ between
// tests.
struct Golden {
  int group = -1;
  std::vector<uint8_t> bytes;
  Golden() {
    group = makeGroup();
    CSovSaveParameter r;
    fillRecord(r, group);
    StdSave save;
    save.Compose(&r, &pool(), &bytes);
  }
  ~Golden() { pool().DeleteGroupID(group); }
};

std::vector<uint8_t> fileBytes(const std::string& path) {
  std::string s = TempFolder::read(path);
  return std::vector<uint8_t>(s.begin(), s.end());
}

// Returns the path written. Calls that use the default name in one folder replace the same m.STD,
// so load a file before writing the next.
std::string writeBytes(const TempFolder& dir, const std::vector<uint8_t>& bytes, const char* name = "m.STD") {
  return dir.write(name, std::string(bytes.begin(), bytes.end()));
}

// Copies the bytes because fields follow texts of any length and need not be aligned. The caller
// must keep at + 4 within the vector.
int32_t intAt(const std::vector<uint8_t>& b, size_t at) {
  int32_t v;
  std::memcpy(&v, b.data() + at, 4);
  return v;
}
// Overwrites in place without changing the size, so it suits fixed-size fields and not texts.
void putInt(std::vector<uint8_t>& b, size_t at, int32_t v) { std::memcpy(b.data() + at, &v, 4); }

// Offsets inside the golden file, from its record (the size operations are checked
// against the file's total size separately).
struct Offsets {
  // The first text length always sits at 8, after four tag bytes and four version digits; the
  // others depend on the record's texts.
  size_t text1Length = 8, text2Length, parameter, judgeCount, windowPanes, viewCount, group, end;
};

// Adds up the sizes in file order. For the golden record the first text has 21 bytes, so
// text2Length is 8 + 4 + 21 = 33; the second has 16, so parameter is 33 + 4 + 16 = 53.
Offsets offsetsOf(CSovSaveParameter& r) {
  StdSave s;
  Offsets o;
  o.text2Length = 8 + 4 + r.strText1.size();
  o.parameter = o.text2Length + 4 + r.strText2.size();
  o.judgeCount = o.parameter + s.SizeOfString(&r.strSetting1) + s.SizeOfString(&r.strSetting2) + 8 +
                 s.SizeOfMeasUnit(&r.unit);
  // Between the judge data and the pane count lie the group number (4 bytes) and the window
  // rectangle (16).
  o.windowPanes = o.judgeCount + s.SizeOfJudgeData(&r.judge) + 4 + 16;
  o.viewCount = o.windowPanes + 4 + 4 * r.windowSize.heights.size() + 4;
  o.group = o.parameter + s.SizeOfSaveParameter(&r);
  tagGROUPINFO info{};
  // The group section's size depends on its block counts, so the pool must still hold the group.
  pool().GetGroupInformation(r.nGroup, &info);
  o.end = o.group + s.SizeOfGroupInfo(&info);
  return o;
}

// Save() must write just what Compose() gives. The file is then compared with the stored one and
// picked apart at computed offsets, so that an error shared by writer and reader is still seen.
TEST(ModuleFile, GoldenFileByteForByte) {
  Golden g;
  ASSERT_GT(g.group, 0);
  TempFolder dir;
  const std::string path = dir.file("golden.STD");
  CSovSaveParameter r;
  fillRecord(r, g.group);
  StdSave save;
  ASSERT_EQ(save.Save(path.c_str(), &r, &pool()), 0);
  const std::vector<uint8_t> bytes = fileBytes(path);
  EXPECT_EQ(bytes, g.bytes);
  // The layout, independently of the writer: header, texts, records and group section.
  const Offsets o = offsetsOf(r);
  ASSERT_EQ(bytes.size(), o.end);
  // The golden file holds group number 1 whatever number the data pool gave.
  std::vector<uint8_t> numbered = bytes;
  // The group number follows the judge data: 4 bytes of count, 4 of length, 9 of text and 2 * 44
  // of conditions put it at judgeCount + 105.
  putInt(numbered, o.judgeCount + 8 + 9 + 88, 1);
  // ORVEX_WRITE_GOLDEN=1 writes the golden file anew (after a deliberate format change).
  if (std::getenv("ORVEX_WRITE_GOLDEN"))
    std::ofstream(kGolden, std::ios::binary)
        .write(reinterpret_cast<const char*>(numbered.data()), static_cast<std::streamsize>(numbered.size()));
  // In a run that has just rewritten the golden file this compares the file with its own source; a
  // run without the variable is the real check.
  EXPECT_EQ(numbered, fileBytes(kGolden));
  // Tag, version 0110 and the first text length 0021, all as characters. The record behind them
  // uses binary lengths instead.
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 12), "STD 01100021");
  EXPECT_EQ(std::string(bytes.begin() + 12, bytes.begin() + 33), "comment of the window");
  EXPECT_EQ(std::string(bytes.begin() + o.text2Length, bytes.begin() + o.text2Length + 4), "0016");
  EXPECT_EQ(intAt(bytes, o.parameter), 13);  // "/data/spectra"
  EXPECT_EQ(intAt(bytes, o.judgeCount), 2);
  EXPECT_EQ(intAt(bytes, o.judgeCount + 4), 9);  // "peak test"
  EXPECT_EQ(intAt(bytes, o.judgeCount + 8 + 9 + 44 + 44), g.group);
  EXPECT_EQ(intAt(bytes, o.windowPanes), 2);
  EXPECT_EQ(intAt(bytes, o.viewCount), 2);
  // Each view: 14 fixed bytes, an empty text, 268 fixed bytes and five texts.
  const size_t view1 = o.viewCount + 4;
  EXPECT_EQ(bytes[view1], 1);
  EXPECT_EQ(intAt(bytes, view1 + 6), 0);  // the reserved text
  // One view takes 14 + 4 + 268 + 14 + 13 + 8 + 10 + 4 = 335 bytes; the texts are "Wavelength",
  // "Intensity", "Time", the title and an empty comment.
  const size_t view2 = view1 + 14 + 4 + 268 + (4 + 10) + (4 + 9) + (4 + 4) + (4 + 6) + 4;
  EXPECT_EQ(bytes[view2], 2);
  EXPECT_EQ(o.group, view2 + 14 + 4 + 268 + (4 + 10) + (4 + 9) + (4 + 4) + (4 + 6) + 4);
  // Group: 556 + 8 (M + P (2 + sum of the counts)) = 556 + 8 (3 + 3 (2 + 4)).
  EXPECT_EQ(o.end - o.group, 556u + 8 * (3 + 3 * 6));
  // The samples start after the 556-byte information, two arrays of kP values and three frame
  // times: 9 doubles, so 628 bytes into the section.
  double first;
  std::memcpy(&first, bytes.data() + o.group + 556 + 8 * (kP + kP + 3), 8);
  EXPECT_EQ(first, value(10, 0, 0));
  // Kind 12 is stored after kind 10, so its last point is the last double of the file.
  double lastReference;
  std::memcpy(&lastReference, bytes.data() + o.end - 8, 8);
  EXPECT_EQ(lastReference, value(12, 0, kP - 1));
}

// Writes both graphs with the module's own writer and compares the bytes, which covers each stored
// field without listing them.
void expectSameGraph(const CSovMesGraphParameter& a, const CSovMesGraphParameter& b) {
  CSovSaveGraphParameter x, y;
  x.CopyFrom(&a);
  y.CopyFrom(&b);
  StdSave s;
  CSovSaveBuffer bx(s.SizeOfGraphParameter(&x)), by(s.SizeOfGraphParameter(&y));
  ASSERT_TRUE(s.WriteGraphParameter(bx, &x, nullptr));
  ASSERT_TRUE(s.WriteGraphParameter(by, &y, nullptr));
  EXPECT_EQ(std::vector<uint8_t>(bx.data(), bx.data() + bx.size()), std::vector<uint8_t>(by.data(), by.data() + by.size()));
  // A field that the writer leaves out would be equal in both buffers, so a few are compared
  // directly as well.
  EXPECT_EQ(a.strTitle, b.strTitle);
  EXPECT_EQ(a.nCursorPosVal2, b.nCursorPosVal2);
  EXPECT_EQ(a.dScaleFixedMaxY, b.dScaleFixedMaxY);
  EXPECT_EQ(a.strLabelZ, b.strLabelZ);
}

// Loads the golden bytes and compares with a second record filled the same way, then looks into
// the new pool group, and at last composes again to close the circle.
TEST(ModuleFile, LoadGivesBackEveryField) {
  const int before = groupCount();
  Golden g;
  TempFolder dir;
  const std::string path = writeBytes(dir, g.bytes);
  CSovSaveParameter want;
  fillRecord(want, g.group);
  CSovSaveParameter r;
  StdSave load;
  ASSERT_EQ(load.Load(path.c_str(), &r, &pool()), 0);
  EXPECT_EQ(r.wVersion, 110);
  EXPECT_EQ(r.strPath, path);
  EXPECT_EQ(r.strText1, want.strText1);
  EXPECT_EQ(r.strText2, want.strText2);
  EXPECT_EQ(r.strSetting1, want.strSetting1);
  EXPECT_EQ(r.strSetting2, want.strSetting2);
  EXPECT_EQ(r.nUseDefault, 1);
  EXPECT_EQ(r.wDisplayMask, 0x0003);
  EXPECT_EQ(r.unit.nFirstUnit, 1);
  EXPECT_EQ(r.unit.strFirstFile, want.unit.strFirstFile);
  EXPECT_EQ(r.unit.nFirstIndex, 2);
  EXPECT_EQ(r.unit.wFirstValue, 0xBEEF);
  EXPECT_EQ(r.unit.nSecondUnit, -2);
  EXPECT_EQ(r.unit.strSecondFile, "");
  EXPECT_EQ(r.unit.nSecondIndex, -1);
  EXPECT_EQ(r.unit.wSecondValue, 7);
  EXPECT_EQ(r.unit.nCalibration, 1);
  EXPECT_EQ(r.unit.strCalibrationFile, "cal.dat");
  EXPECT_EQ(r.judge.nCount, 2);
  EXPECT_EQ(r.judge.strComment, "peak test");
  EXPECT_EQ(r.judge.strName, "");  // the set's name is not stored
  // The file holds two conditions, so the third has nothing to be compared with.
  for (int i = 0; i < 2; ++i) {
    const CSovMesJudgeCondition &a = r.judge.conditions[i], &b = want.judge.conditions[i];
    EXPECT_EQ(a.nEnabled, b.nEnabled);
    EXPECT_EQ(a.nType, b.nType);
    EXPECT_EQ(a.nCase, b.nCase);
    EXPECT_EQ(a.nSign, b.nSign);
    EXPECT_EQ(a.nDevice, b.nDevice);
    EXPECT_EQ(a.dCursor1, b.dCursor1);
    EXPECT_EQ(a.dCursor2, b.dCursor2);
    EXPECT_EQ(a.dValue, b.dValue);
  }
  EXPECT_EQ(r.windowSize.rect.left, 10);
  EXPECT_EQ(r.windowSize.rect.bottom, 620);
  EXPECT_EQ(r.windowSize.heights, (std::vector<int32_t>{300, 250}));
  ASSERT_EQ(r.GetViewCount(), 2);
  for (int v = 0; v < 2; ++v) {
    CSovMesGrpViewData view, expected;
    ASSERT_TRUE(r.CopyViewTo(v, &view));
    ASSERT_TRUE(want.CopyViewTo(v, &expected));
    EXPECT_EQ(view.wKind, v + 1);
    expectSameGraph(view.param, expected.param);
    // The reserved fields keep their reset values.
    EXPECT_EQ(r.views[v]->graph.dReservedX2, 1000.0);
  }

  // The group: a new one with every block, axis and frame time, and the correction flags.
  ASSERT_GT(r.nGroup, 0);
  // The number in the file is not reused; the load creates a group of its own.
  EXPECT_NE(r.nGroup, g.group);
  EXPECT_EQ(groupCount(), before + 2);
  tagGROUPINFO info{};
  ASSERT_TRUE(pool().GetGroupInformation(r.nGroup, &info));
  EXPECT_EQ(info.wSampleCount, 3);
  EXPECT_EQ(info.wReferenceCount, 1);
  EXPECT_EQ(info.wPoints, kP);
  EXPECT_STREQ(info.szTextA, "Sample A");
  EXPECT_STREQ(info.szTextD, "unit text");
  // The golden group was made with these three flags at 0, so the ones seen here come from the
  // load.
  EXPECT_EQ(info.bDark, 1);
  EXPECT_EQ(info.bSensitivity, 1);
  EXPECT_EQ(info.bWavelength, 1);
  EXPECT_EQ(info.bDeltaLambda, 1);  // kept as stored
  // Reads the integer at byte 304 of the information, one of the four that are patched into the
  // expected bytes below.
  EXPECT_EQ(intAt(std::vector<uint8_t>(reinterpret_cast<uint8_t*>(&info), reinterpret_cast<uint8_t*>(&info) + 556), 304),
            1);
  for (int b = 0; b < 3; ++b) {
    const double* s = pool().GetBlockDataPtr(r.nGroup, b, 10);
    ASSERT_NE(s, nullptr);
    for (int i = 0; i < kP; ++i) EXPECT_EQ(s[i], value(10, b, i));
    EXPECT_EQ(pool().GetGroupDataPtr(r.nGroup, GROUPITEM_BLOCKVALUES)[b], 0.5 * (b + 1));
  }
  const double* ref = pool().GetBlockDataPtr(r.nGroup, 0, 12);
  ASSERT_NE(ref, nullptr);
  EXPECT_EQ(ref[2], value(12, 0, 2));
  // Just one block of kind 12 was stored, so block 1 has none.
  EXPECT_EQ(pool().GetBlockDataPtr(r.nGroup, 1, 12), nullptr);
  EXPECT_EQ(pool().GetGroupDataPtr(r.nGroup, GROUPITEM_XAXIS)[1], 510.5);
  EXPECT_EQ(pool().GetGroupDataPtr(r.nGroup, GROUPITEM_CALIB)[2], 3.0);

  // Saved again from the loaded group, the file is the same but for the group number.
  std::vector<uint8_t> again;
  // The record is filled afresh and takes just the group from the load, so a difference in the
  // bytes points to the group section.
  CSovSaveParameter copy;
  fillRecord(copy, r.nGroup);
  ASSERT_EQ(load.Compose(&copy, &pool(), &again), 0);
  // Deleted after Compose(), which reads the samples from the pool.
  pool().DeleteGroupID(r.nGroup);
  ASSERT_EQ(again.size(), g.bytes.size());
  const Offsets o = offsetsOf(want);
  const size_t groupField = o.judgeCount + 8 + 9 + 88;
  // Puts the old group number back, since the two groups necessarily have different ones.
  putInt(again, groupField, g.group);
  // The loaded group carries the correction flags that Load sets.
  std::vector<uint8_t> expected = g.bytes;
  for (size_t at : {284u, 288u, 296u, 304u}) putInt(expected, o.group + at, 1);
  EXPECT_EQ(again, expected);
}

// The tag is compared without regard to case, and a version number selects the layout to be read.
TEST(ModuleFile, TagsAndVersions) {
  Golden g;
  TempFolder dir;
  StdSave std_;
  AbsSave abs;
  // Another letter case loads; another module's tag does not.
  std::vector<uint8_t> lower = g.bytes;
  std::memcpy(lower.data(), "sTd ", 4);
  CSovSaveParameter r;
  ASSERT_EQ(std_.Load(writeBytes(dir, lower).c_str(), &r, &pool()), 0);
  pool().DeleteGroupID(r.nGroup);
  CSovSaveParameter other;
  // The file itself is whole, so -2 means the wrong kind of file, as opposed to -4 for one that
  // cannot be read.
  EXPECT_EQ(abs.Load(writeBytes(dir, g.bytes).c_str(), &other, &pool()), -2);

  // A version below 110 has no header texts: the record follows the eight header bytes.
  CSovSaveParameter want;
  fillRecord(want, g.group);
  const Offsets o = offsetsOf(want);
  // Builds the older layout from the golden bytes: the eight header bytes are kept, the version is
  // changed to 0109, and the two texts up to the record are left out.
  std::vector<uint8_t> old(g.bytes.begin(), g.bytes.begin() + 8);
  std::memcpy(old.data() + 4, "0109", 4);
  old.insert(old.end(), g.bytes.begin() + o.parameter, g.bytes.end());
  CSovSaveParameter r109;
  ASSERT_EQ(std_.Load(writeBytes(dir, old).c_str(), &r109, &pool()), 0);
  EXPECT_EQ(r109.wVersion, 109);
  EXPECT_EQ(r109.strText1, "");
  EXPECT_EQ(r109.strSetting2, "Lamp");
  EXPECT_EQ(r109.GetViewCount(), 2);
  pool().DeleteGroupID(r109.nGroup);
}

// Paths that are no module data file and files of a later version are refused at once with
// their cause, noted for the caller's message with the file; nothing is left in the pool.
TEST(ModuleFile, PathsThatAreNotFilesAndLaterVersionsAreRefused) {
  Golden g;
  TempFolder dir;
  StdSave load;
  // Counted after the golden group exists, so any increase at the end is a group left by a refused
  // load.
  const int before = groupCount();
  struct Case {
    std::string kind, path;
    int result;
    std::string cause;
  };
  std::vector<Case> cases;
  for (const BadPath& bad : badPaths(dir, "x.STD"))
    cases.push_back({bad.kind, bad.path, -4, badPathReason(bad, CSovSave::kMaxFileBytes)});
  // One version far above 110 and one just above it, to catch a limit that is off by one. The
  // cause shows the number without its leading zero: "0111" becomes 111.
  for (const char* version : {"9999", "0111"}) {
    std::vector<uint8_t> later = g.bytes;
    std::memcpy(later.data() + 4, version, 4);
    cases.push_back({std::string("version ") + version, writeBytes(dir, later, version), -2,
                     "version " + std::to_string(std::stoi(version)) + " is not known (this program reads up to 110)"});
  }
  cases.push_back({"empty", dir.write("empty.STD", ""), -4, "the file is empty"});
  // Eight bytes less is one double, so the cut falls in the group's samples and the cause names
  // the data section.
  std::vector<uint8_t> cut(g.bytes.begin(), g.bytes.end() - 8);
  cases.push_back({"cut", writeBytes(dir, cut, "cut.STD"), -4, "the file is cut short or damaged in its data section"});
  std::vector<uint8_t> other = g.bytes;
  std::memcpy(other.data(), "ABS ", 4);
  cases.push_back({"other tag", writeBytes(dir, other, "other.STD"), -2, "not a \"STD \" file"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    // The note outlives a load, so it is cleared to keep one case from passing on the note of the
    // last.
    platform::clearFileRefusal();
    CSovSaveParameter r;
    EXPECT_EQ(load.Load(c.path.c_str(), &r, &pool()), c.result);
    // A fresh record has group 1, so the load must have set -1 itself.
    EXPECT_EQ(r.nGroup, -1);
    EXPECT_EQ(load.LoadError(), c.cause);
    EXPECT_EQ(platform::lastFileRefusal(), c.path + ": " + c.cause);
  }
  EXPECT_EQ(groupCount(), before);
  // The version this build writes loads, and leaves nothing noted.
  platform::clearFileRefusal();
  CSovSaveParameter r;
  ASSERT_EQ(load.Load(writeBytes(dir, g.bytes).c_str(), &r, &pool()), 0);
  EXPECT_EQ(load.LoadError(), "");
  EXPECT_EQ(platform::lastFileRefusal(), "");
  pool().DeleteGroupID(r.nGroup);
}

// Goes through the result codes: -1 for a null argument, -2 for a group the pool does not know, -3
// for an unacceptable path and -4 for a failed write.
TEST(ModuleFile, SaveResults) {
  Golden g;
  TempFolder dir;
  StdSave save;
  CSovSaveParameter r;
  fillRecord(r, g.group);
  const std::string path = dir.file("a.STD");
  EXPECT_EQ(save.Save(nullptr, &r, &pool()), -1);
  EXPECT_EQ(save.Save(path.c_str(), nullptr, &pool()), -1);
  EXPECT_EQ(save.Save(path.c_str(), &r, nullptr), -1);
  CSovSaveParameter none;
  fillRecord(none, 987654);
  EXPECT_EQ(save.Save(path.c_str(), &none, &pool()), -2);
  // A bare name, a relative path, two server forms and an empty path; all are turned down for
  // their form, before the disk is touched.
  for (const char* bad : {"a.STD", "relative/a.STD", "\\\\server\\share\\a.STD", "//server/share/", ""}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(save.Save(bad, &r, &pool()), -3);
  }
  // An absolute path that ends in a slash names no file.
  EXPECT_EQ(save.Save((dir.path() + "/").c_str(), &r, &pool()), -3);
  EXPECT_FALSE(platform::isFile(path));
  // The form is right but the folder does not exist, so this counts as a write failure and not as
  // a bad path.
  EXPECT_EQ(save.Save(dir.file("no/such/folder/a.STD").c_str(), &r, &pool()), -4);
  // The older build checks the free space first (there is room here).
  save.bCheckFreeSpace = true;
  EXPECT_EQ(save.Save(path.c_str(), &r, &pool()), 0);
  EXPECT_EQ(fileBytes(path), g.bytes);
}

// A save that breaks off must leave the previous file whole and nothing else in the folder.
TEST(ModuleFile, FailedWriteLeavesTheOldFile) {
  Golden g;
  TempFolder dir;
  const std::string path = dir.write("a.STD", "the old file");
  StdSave save;
  CSovSaveParameter r;
  fillRecord(r, g.group);
  // The file-size limit cuts the write short, as a full disk would.
  struct rlimit saved {};
  ::getrlimit(RLIMIT_FSIZE, &saved);
  // Going over the limit raises SIGXFSZ, which ends the process by default; when it is ignored,
  // the write returns an error instead.
  auto previous = ::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = saved;
  // Less than the group section alone needs (724 bytes), so the write is sure to hit the limit.
  // Just the soft limit is lowered, so it can be raised again afterwards.
  small.rlim_cur = 512;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  // Kept in a variable so that the limit and signal are restored before any check can write a
  // message.
  const int result = save.Save(path.c_str(), &r, &pool());
  ::setrlimit(RLIMIT_FSIZE, &saved);
  ::signal(SIGXFSZ, previous);
  EXPECT_EQ(result, -4);
  EXPECT_EQ(TempFolder::read(path), "the old file");
  int files = 0;
  for (auto& e : std::filesystem::directory_iterator(dir.path())) files += e.is_regular_file();
  EXPECT_EQ(files, 1);  // no temporary file left beside it
}

// The header gives a text's length in four digits, so longer texts are cut to 9999 bytes or to the
// last whole character below that.
TEST(ModuleFile, LongInformationTextIsCutToItsFourDigits) {
  const int group = makeGroup();
  TempFolder dir;
  StdSave save;
  CSovSaveParameter r;
  fillRecord(r, group);
  // 12000 bytes: two-byte characters, so 9999 would split one.
  std::string text;
  // 6000 characters of two bytes each. The limit 9999 falls inside a character, so 9998 bytes
  // remain, which is 4999 characters.
  for (int i = 0; i < 6000; ++i) text += "\xC3\xA9";
  r.strText2 = text;
  r.strText1 = std::string(16383, 'c');
  const std::string path = dir.file("long.STD");
  ASSERT_EQ(save.Save(path.c_str(), &r, &pool()), 0);
  const std::vector<uint8_t> bytes = fileBytes(path);
  EXPECT_EQ(std::string(bytes.begin() + 8, bytes.begin() + 12), "9999");
  // The second length comes right after the first text: 12 + 9999 = 10011.
  EXPECT_EQ(std::string(bytes.begin() + 12 + 9999, bytes.begin() + 12 + 9999 + 4), "9998");
  CSovSaveParameter back;
  ASSERT_EQ(save.Load(path.c_str(), &back, &pool()), 0);
  EXPECT_EQ(back.strText1, std::string(9999, 'c'));
  EXPECT_EQ(back.strText2, text.substr(0, 9998));
  // A field behind both long texts, so it is right only if the reader has stayed in step.
  EXPECT_EQ(back.strSetting2, "Lamp");
  // The text has 5 bytes and the limit of 4 falls inside the three-byte character, so all of it is
  // dropped and 2 bytes remain.
  EXPECT_EQ(CSovSave::CutText("ab\xE3\x81\x82", 4), "ab");
  EXPECT_EQ(CSovSave::CutText("abc", 4), "abc");
  pool().DeleteGroupID(back.nGroup);
  pool().DeleteGroupID(group);
}

// Damages the golden bytes in one place at a time. A refused file must give its result code, leave
// the record's group at -1 and add no group to the pool.
TEST(ModuleFile, MalformedFiles) {
  Golden g;
  TempFolder dir;
  StdSave load;
  CSovSaveParameter want;
  fillRecord(want, g.group);
  const Offsets o = offsetsOf(want);
  const int before = groupCount();
  // Parses from memory and deletes the group of a successful load, so the count at the end shows
  // leaks of failed loads alone.
  auto loadBytes = [&](const std::vector<uint8_t>& bytes, int* group = nullptr) {
    CSovSaveParameter r;
    const int result = load.Parse(bytes.data(), bytes.size(), "m.STD", &r, &pool());
    if (group) *group = r.nGroup;
    if (result == 0) pool().DeleteGroupID(r.nGroup);
    return result;
  };

  // Every truncation fails as a read failure, creates no group and leaves the group -1.
  for (size_t n = 0; n < g.bytes.size(); ++n) {
    std::vector<uint8_t> cut(g.bytes.begin(), g.bytes.begin() + n);
    // Starts at a value other than -1, so the check cannot pass on an untouched variable.
    int group = 0;
    ASSERT_EQ(loadBytes(cut, &group), -4) << "cut at " << n;
    ASSERT_EQ(group, -1) << "cut at " << n;
  }
  EXPECT_EQ(groupCount(), before);

  struct Case {
    const char* name;
    // Works on a fresh copy of the golden bytes, so the cases do not affect each other and may
    // change the length.
    std::function<void(std::vector<uint8_t>&)> damage;
    int result;
  };
  const Case cases[] = {
      // A length of five digits, as a text of 12000 bytes once came out: out of step.
      {"length 12000",
       [&](std::vector<uint8_t>& b) {
         // The reader takes four digits, so it sees 1200 and leaves the fifth as text. After 1200
         // bytes it is still among the x characters and looks for the next length there.
         std::vector<uint8_t> t(b.begin(), b.begin() + 8);
         const char* head = "12000";
         t.insert(t.end(), head, head + 5);
         t.insert(t.end(), 12000, 'x');
         t.insert(t.end(), b.begin() + o.text2Length, b.end());
         b = t;
       },
       -4},
      {"non-digit length of a text that is there", [&](std::vector<uint8_t>& b) { std::memcpy(&b[8], "00x1", 4); }, -4},
      {"judge count 4", [&](std::vector<uint8_t>& b) { putInt(b, o.judgeCount, 4); }, -4},
      {"judge count -1", [&](std::vector<uint8_t>& b) { putInt(b, o.judgeCount, -1); }, -4},
      {"huge pane count", [&](std::vector<uint8_t>& b) { putInt(b, o.windowPanes, 0x7FFFFFFF); }, -4},
      {"negative pane count", [&](std::vector<uint8_t>& b) { putInt(b, o.windowPanes, -3); }, -4},
      {"huge view count", [&](std::vector<uint8_t>& b) { putInt(b, o.viewCount, 1 << 30); }, -4},
      {"record text past the end", [&](std::vector<uint8_t>& b) { putInt(b, o.parameter, 0x7FFFFFF0); }, -4},
      {"points x counts past the end",
       [&](std::vector<uint8_t>& b) {
         // With six arrays per point, 8 * (3 + 60000 * 6) = 2880024 bytes would be needed, far
         // more than the file has.
         uint16_t points = 60000;
         std::memcpy(&b[o.group + 26], &points, 2);
       },
       -4},
      {"block count past the end",
       [&](std::vector<uint8_t>& b) {
         // Blocks of three doubles take 24 bytes, so 65535 of them would need 1572840.
         uint16_t count = 65535;
         std::memcpy(&b[o.group + 12], &count, 2);
       },
       -4},
      {"count of an unstored kind above the frames",
       [&](std::vector<uint8_t>& b) {
         // This kind has no samples in the file, so its count cannot run past the end; the number
         // of frames is the limit that refuses it.
         uint16_t count = 4;  // kind 100, with 3 frames in the file
         std::memcpy(&b[o.group + 14], &count, 2);
       },
       -4},
      {"count of an unstored kind within the frames",
       [&](std::vector<uint8_t>& b) {
         // Equal to the number of frames and so still allowed.
         uint16_t count = 3;
         std::memcpy(&b[o.group + 24], &count, 2);
       },
       0},
      {"version 0109 on a file with header texts", [&](std::vector<uint8_t>& b) { std::memcpy(&b[4], "0109", 4); }, -4},
      {"tag of another module", [&](std::vector<uint8_t>& b) { std::memcpy(&b[0], "ABS ", 4); }, -2},
      {"tag in other letters", [&](std::vector<uint8_t>& b) { std::memcpy(&b[0], "std ", 4); }, 0},
      {"trailing bytes", [&](std::vector<uint8_t>& b) { b.insert(b.end(), 5, 0); }, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> bytes = g.bytes;
    c.damage(bytes);
    int group = 0;
    EXPECT_EQ(loadBytes(bytes, &group), c.result);
    if (c.result != 0) {
      EXPECT_EQ(group, -1);
    }
  }
  EXPECT_EQ(groupCount(), before);

  // Four characters that are not digits make an empty text whose bytes are not skipped: a
  // file whose first text is empty still loads.
  CSovSaveParameter r;
  fillRecord(r, g.group);
  r.strText1.clear();
  std::vector<uint8_t> empty;
  ASSERT_EQ(load.Compose(&r, &pool(), &empty), 0);
  EXPECT_EQ(std::string(empty.begin() + 8, empty.begin() + 12), "0000");
  // No text bytes follow here, so reading goes on correctly at byte 12. In the case "00x1" above,
  // the 21 bytes of the text are still there and put the reader out of step.
  std::memcpy(&empty[8], "ab- ", 4);
  CSovSaveParameter back;
  EXPECT_EQ(load.Parse(empty.data(), empty.size(), "m.STD", &back, &pool()), 0);
  EXPECT_EQ(back.strText1, "");
  EXPECT_EQ(back.strText2, r.strText2);
  pool().DeleteGroupID(back.nGroup);

  // Files that cannot be read.
  CSovSaveParameter none;
  EXPECT_EQ(load.Load(dir.file("missing.STD").c_str(), &none, &pool()), -4);
  EXPECT_EQ(none.nGroup, -1);
  EXPECT_EQ(load.Load(dir.write("empty.STD", "").c_str(), &none, &pool()), -4);
  EXPECT_EQ(load.Load(nullptr, &none, &pool()), -1);
  // The arguments are checked before the path is tried, so the result is -1 and not -4.
  EXPECT_EQ(load.Load("x", nullptr, &pool()), -1);
  EXPECT_EQ(load.Load("x", &none, nullptr), -1);
}

// Saves and loads through a pool that answers null for array pointers, so both directions must
// copy. The bytes have to be the same as with pointers.
TEST(ModuleFile, PoolWithoutPointersIsCopiedThrough) {
  Golden g;
  CSovMesSbMem noPointers;
  // This library forwards to the same real pool, so the golden group is known to it under the same
  // number.
  ASSERT_EQ(noPointers.Load("DatapoolNoPtr.dll"), 0);
  ASSERT_EQ(noPointers.GetBlockDataPtr(g.group, 0, 10), nullptr);
  StdSave save;
  CSovSaveParameter r;
  fillRecord(r, g.group);
  std::vector<uint8_t> bytes;
  ASSERT_EQ(save.Compose(&r, &noPointers, &bytes), 0);
  EXPECT_EQ(bytes, g.bytes);

  CSovSaveParameter back;
  ASSERT_EQ(save.Parse(bytes.data(), bytes.size(), "m.STD", &back, &noPointers), 0);
  // Read back through pool(), which does give pointers; both wrappers see the one set of groups.
  EXPECT_EQ(pool().GetGroupDataPtr(back.nGroup, GROUPITEM_XAXIS)[2], 521.0);
  EXPECT_EQ(pool().GetGroupDataPtr(back.nGroup, GROUPITEM_BLOCKVALUES)[2], 1.5);
  EXPECT_EQ(pool().GetBlockDataPtr(back.nGroup, 2, 10)[1], value(10, 2, 1));

  pool().DeleteGroupID(back.nGroup);
}

// Covers the record types without a pool: defaults, the list of views, Reset() and the size
// functions that the writer relies on.
TEST(ModuleFile, Records) {
  CSovSaveParameter p;
  EXPECT_EQ(p.nGroup, 1);
  EXPECT_EQ(p.judge.nCount, 3);
  CSovMesGrpViewData view;
  view.wKind = 4;
  view.param.strTitle = "t";
  EXPECT_EQ(p.AddView(nullptr), -1);
  EXPECT_EQ(p.AddView(&view), 0);
  EXPECT_EQ(p.AddView(&view), 1);
  // Changed after both views were added; the first still has "t" below, so each holds its own
  // copy.
  view.param.strTitle = "u";
  EXPECT_TRUE(p.CopyViewFrom(1, &view));
  EXPECT_FALSE(p.CopyViewFrom(2, &view));
  CSovMesGrpViewData out;
  EXPECT_TRUE(p.CopyViewTo(0, &out));
  EXPECT_EQ(out.wKind, 4);
  EXPECT_EQ(out.param.strTitle, "t");
  EXPECT_FALSE(p.CopyViewTo(-1, &out));
  // The result tells success and not how many are left: view 0 goes and the other moves down,
  // after which index 1 is out of range, gives 0 and removes nothing.
  EXPECT_EQ(p.RemoveView(0), 1);
  EXPECT_EQ(p.RemoveView(1), 0);
  EXPECT_EQ(p.views[0]->graph.strTitle, "u");
  p.strPath = "kept";
  p.strText1 = "kept";
  // Empties the views but leaves the path and the window's text alone.
  p.Reset();
  EXPECT_EQ(p.GetViewCount(), 0);
  EXPECT_EQ(p.strPath, "kept");
  EXPECT_EQ(p.strText1, "kept");

  // A fresh graph record holds the record's own defaults.
  CSovSaveGraphParameter g;
  EXPECT_EQ(g.nCursors, 0);
  EXPECT_EQ(g.dSmoothingCoef, 1.0);
  EXPECT_EQ(g.nUnitTypeX2, 0);
  EXPECT_EQ(g.dReservedX2, 1000.0);
  EXPECT_EQ(g.nCursorPosVal1, 358);
  StdSave s;
  // An empty text still takes its 4-byte length, so the five of them add 20 bytes to the fixed
  // 268.
  EXPECT_EQ(s.SizeOfGraphParameter(&g), 268u + 5 * 4);
  EXPECT_EQ(s.SizeOfGraphParameter(nullptr), 0u);
  CSovWindowSize w;
  w.heights = {1, 2, 3};
  // The rectangle, the count and three heights of 4 bytes each: 32 in all.
  EXPECT_EQ(s.SizeOfWindowSize(&w), 16u + 4 + 12);
  CSovMesJudgeData j;
  j.nCount = 2;
  j.strComment = "ab";
  // The count, a length with two characters, and two conditions of 44 bytes: 98 in all. The set's
  // name adds nothing.
  EXPECT_EQ(s.SizeOfJudgeData(&j), 4u + 6 + 88);
  CMeasUnit u;
  EXPECT_EQ(s.SizeOfMeasUnit(&u), 24u + 12);
  CSovSaveViewParameter v;
  // The 288 bytes of an empty graph plus 18 of the view's own, 306 in all.
  EXPECT_EQ(s.SizeOfViewParameter(&v), 14u + 4 + 268 + 20);
}

}  // namespace
}  // namespace orvex::test
