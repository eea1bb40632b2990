// The flash data file ".GTE": the golden file byte for byte with the offsets inside the
// delay and judge records, every field back after a load, a lower-case tag, no procedures,
// and malformed files (every cut, bad counts, versions, text lengths, Select and the
// spectrum-judge flag out of their lists).
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "modules/flash/files/flash_file.h"
#include "platform/binding.h"
#include "support/data_pool.h"
#include "support/file_bytes.h"
#include "support/temp_folder.h"

namespace orvex::flash {
namespace {

using framework::CSovMesSbMem;
using test::fileBytes;
using test::intAt;
using test::putInt;

// The golden file holds group number 1, so bytes made in a run must be patched at that field
// before they are compared with it.
const std::string kGolden = std::string(FLASH_GOLDEN_DIR) + "two_procedures.GTE";

CSovMesSbMem& pool() { return test::LoadedDataPool(); }

// Counts the data pool's groups through the Datapool library found beside this test's own binary,
// loaded once and kept in the static. It gives -1 when the library or its entry is missing, so a
// caller must check for a count of at least 0 before comparing two counts.
int groupCount() {
  static auto lib = platform::Library::load(platform::moduleFolderOf(reinterpret_cast<const void*>(&groupCount)),
                                            "Datapool.dll");
  auto fn = lib ? lib->entryAs<int (*)()>("Datapool_GetGroupCount") : nullptr;
  return fn ? fn() : -1;
}

// A different value for each kind, frame and point used here: the points add at most 511.5, under
// the 2000 between frames, and the frames at most 4000, under the 100000 between kinds.
// valueAt(12, 2, 1023) is 1204511.625. All are multiples of 1/8, exact in a double, so the tests
// can compare with EXPECT_EQ.
double valueAt(int kind, int frame, int point) { return kind * 100000.0 + frame * 2000.0 + point * 0.5 + 0.125; }

constexpr int kP = 1024;
constexpr int kFrames = 3;
const int kKinds[] = {10, 11, 12, 15, 16, 100, 101};

// 3 frames × 1024 points in kinds 10, 11, 12, 15, 16, 100 and 101, the axes and frame times.
int makeGroup() {
  CSovMesSbMem& p = pool();
  const int id = p.CreateGroupID();
  tagGROUPINFO info{};
  // The five counts here and the two extra counts below give frames to the seven kinds of kKinds;
  // a kind without frames would have no block to fill.
  info.wSampleCount = info.wResultCount = info.wReferenceCount = info.wEmissionCount = info.wDarkCount = kFrames;
  info.wExtraCount[0] = info.wExtraCount[1] = kFrames;
  info.wPoints = kP;
  std::strcpy(info.szTextA, "Flash");
  if (!p.AllocGroup(id, &info)) return -1;
  for (int kind : kKinds)
    for (int f = 0; f < kFrames; ++f) {
      double* b = p.GetBlockDataPtr(id, f, kind);
      if (!b) return -1;
      for (int i = 0; i < kP; ++i) b[i] = valueAt(kind, f, i);
    }
  std::vector<double> calib(kP), x(kP);
  for (int i = 0; i < kP; ++i) {
    // Steps of 1/4096 here and 25/64 below are exact in binary, so the axis bytes in the golden
    // file don't depend on rounding.
    calib[i] = 1.0 + i / 4096.0;
    x[i] = 300.0 + i * 0.390625;
  }
  // The last argument is a length in bytes: 1024 doubles of 8 bytes.
  p.SetGroupData(id, GROUPITEM_CALIB, calib.data(), kP * 8);
  p.SetGroupData(id, GROUPITEM_XAXIS, x.data(), kP * 8);
  if (double* t = p.GetGroupDataPtr(id, GROUPITEM_BLOCKVALUES))
    for (int f = 0; f < kFrames; ++f) t[f] = 10.0 * f;
  return id;
}

// The procedure with the default flag set. It comes first in the record, so its written size
// decides where the second one starts.
CFlashProcedure firstProcedure() {
  CFlashProcedure p;
  p.SetDefaults();
  p.bDefault = 1;
  p.strName = "Default Meas1";
  p.delay.dStart = 0;
  p.delay.dEnd = 40;
  p.delay.dStep = 10;
  p.delay.dTimeZero = 1.5e-6;
  return p;
}

// Two file operands and a time table; judge values everywhere in the Data step.
CFlashProcedure secondProcedure() {
  // Neighbouring fields mostly get different values, so that two fields swapped in the file show
  // up in the offset checks. The lengths of the strings set here also move every later offset;
  // offsetsOf takes them from the record, but the golden test has some of them as plain numbers.
  CFlashProcedure p;
  p.SetDefaults();
  p.strName = "Files";
  p.bUserSetting = 1;
  p.bUseShutter = 1;
  p.strShutterName1 = "Xe";
  p.strShutterName2 = "Probe";
  p.nFunctionType = 2;
  p.bSpectrumJudge = 1;
  CDelaySettings& d = p.delay;
  d.nCurrentIndex = 2;
  d.dCurrentDelay = 20.0;
  d.dStart = -5.0;
  d.dEnd = 95.0;
  d.dStep = 2.5;
  d.nStartUnit = 0;
  d.nEndUnit = 2;
  d.nStepUnit = 3;
  d.nChannel = 2;
  d.dGateWidth = 7.25;
  d.nGateWidthUnit = 2;
  d.nGateChannel = 3;
  d.bUseTimeTable = 1;
  d.strTimeTablePath = "/data/times.txt";
  d.nListUnit = 0;
  d.dTimeZero = 2.0e-9;
  // Step 1 is the Data step, the one whose judge record offsetsOf locates.
  CFlashStep& s = p.steps[1];
  s.nUnit = 2;
  s.strFilePath = "/data/dark.bip";
  s.nMemoryID = 7;
  s.bPauseFlag = 1;
  s.bJudgeFlag = 1;
  s.bPauseShutter1 = 1;
  s.bMeasShutter2 = 1;
  s.judge.nAutoJudge = 1;
  s.judge.dCursor1 = 410.5;
  s.judge.dCursor2 = 620.25;
  s.judge.nOperator1 = 4;
  s.judge.nOperator2 = 3;
  s.judge.dValue1 = 1000.0;
  s.judge.dValue2 = 60000.0;
  s.judge.nJudgeType = 1;
  // An index of -1 goes with an operand that comes from a file; the path beside it names the file.
  p.operands[1].nIndex = -1;
  p.operands[1].strFilePath = "/data/lamp.bip";
  p.operands[4].nIndex = -1;
  p.operands[4].strFilePath = "/data/white.bip";
  p.operators = {0, 1, 2, 3, 3};
  return p;
}

// Fills every part of the record the tests look at. The procedures are appended, so calling this
// twice on one record would leave four. The record owns its own copies of both.
void fillRecord(CFlashSaveParameter& r, int group) {
  r.strSetting1 = "/data/flash";
  r.strSetting2 = "Sample";
  r.strText1 = "flash comment";
  r.strText2 = "two procedures";
  r.nUseDefault = 1;
  r.wDisplayMask = 0x0101;
  r.unit.nFirstUnit = 1;
  r.unit.nSecondUnit = 2;
  r.nGroup = group;
  // The two heights count in the file's length: the golden test steps back over 4 * 2 bytes for
  // them to reach the group number.
  r.windowSize.rect = RECT{10, 20, 610, 520};
  r.windowSize.heights = {240, 200};
  r.dTimeOffset = 1.5e-6;
  r.nSelect = 1;
  r.procedures.push_back(std::make_unique<CFlashProcedure>(firstProcedure()));
  r.procedures.push_back(std::make_unique<CFlashProcedure>(secondProcedure()));
}

// Where the flash block and the second procedure's records start.
struct Offsets {
  // Byte positions from the start of the file. judge is the judge record inside step 1, and
  // operands is the first operand, just after the 4-byte operand count.
  size_t block, second, delay, steps, judge, operands;
};
// Works out the positions from the record's string lengths and the writer's size constants,
// without reading the file, so the checks on the bytes are independent of what was written. It
// must get the same record the file was composed from.
Offsets offsetsOf(CFlashSaveParameter& r) {
  CFlashSave s;
  Offsets o{};
  // Tag and version take 8 bytes, then each text follows a length of 4 digits. The qualified call
  // gives the framework's part alone; CFlashSave's own SizeOfSaveParameter also counts the flash
  // block and would put this offset past it.
  o.block = 8 + 4 + r.strText1.size() + 4 + r.strText2.size() + s.framework::CSovSave::SizeOfSaveParameter(&r);
  if (r.procedures.size() < 2) return o;  // the block's start only
  // The 16 bytes are the time offset (8), Select (4) and the procedure count (4).
  o.second = o.block + 16 + s.SizeOfProcedure(r.procedures[0].get());
  const CFlashProcedure& p = *r.procedures[1];
  // With the name "Files" and the shutters "Xe" and "Probe" this is 40 bytes past the start of the
  // procedure: 28 fixed and 12 of text.
  o.delay = o.second + 4 + 4 + p.strName.size() + 8 + 4 + p.strShutterName1.size() + 4 + p.strShutterName2.size() + 4;
  // For the 15-character path this is delay + 88 + 15 + 8 = delay + 111.
  o.steps = o.delay + CFlashSave::kDelayRecordBytes + p.delay.strTimeTablePath.size() + 8;  // judge flag, count
  // Step 1 (Data) after step 0; its judge condition after its own fields.
  const CFlashStep& s0 = p.steps[0];
  const size_t step1 = o.steps + CFlashSave::kMinStepBytes + s0.strFilePath.size() + s0.strDataName.size();
  const CFlashStep& s1 = p.steps[1];
  // The judge record ends its step, after the step's two strings, so its start is the step's whole
  // length less the 48 bytes of the record.
  o.judge = step1 + CFlashSave::kMinStepBytes - CFlashSave::kJudgeRecordBytes + s1.strFilePath.size() +
            s1.strDataName.size();
  o.operands = o.steps;
  for (const CFlashStep& st : p.steps) o.operands += CFlashSave::kMinStepBytes + st.strFilePath.size() + st.strDataName.size();
  o.operands += 4;  // the operand count
  return o;
}

// Copies the bytes, since a double in the file can start at an address that isn't a multiple of 8.
// The caller must make sure that 8 bytes follow at; nothing is checked here.
double doubleAt(const std::vector<uint8_t>& b, size_t at) {
  double v;
  std::memcpy(&v, b.data() + at, 8);
  return v;
}

// A filled record over a group of its own in the shared data pool. The group is made by the member
// initialiser, before the constructor's body hands its number to the record, and is deleted at the
// end even when an ASSERT leaves the test early.
struct Fixture {
  int group = makeGroup();
  CFlashSaveParameter record;
  Fixture() { fillRecord(record, group); }
  ~Fixture() { pool().DeleteGroupID(group); }
  // A failed Compose is reported but doesn't stop the test; the bytes come back as they are.
  std::vector<uint8_t> compose() {
    CFlashSave s;
    std::vector<uint8_t> b;
    EXPECT_EQ(s.Compose(&record, &pool(), &b), 0);
    return b;
  }
};

// Checks single fields at computed offsets first, so a format change fails with a named position,
// and only then the whole file against the golden one.
TEST(FlashDataFile, GoldenFileByteForByte) {
  Fixture f;
  ASSERT_GT(f.group, 0);
  test::TempFolder dir;
  const std::string path = dir.file("golden.GTE");
  CFlashSave save;
  ASSERT_EQ(save.Save(path.c_str(), &f.record, &pool()), 0);
  std::vector<uint8_t> bytes = fileBytes(path);
  const Offsets o = offsetsOf(f.record);
  // Tag "GTE ", version "0110", then "0013", the length of "flash comment" in decimal digits.
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 12), "GTE 01100013");
  // The flash block: time offset, Select, count.
  EXPECT_EQ(doubleAt(bytes, o.block), 1.5e-6);
  EXPECT_EQ(intAt(bytes, o.block + 8), 1);
  EXPECT_EQ(intAt(bytes, o.block + 12), 2);
  EXPECT_EQ(intAt(bytes, o.second), 0);  // default flag
  // The length of the name "Files", not the number of steps.
  EXPECT_EQ(intAt(bytes, o.second + 4), 5);
  // The 88-byte delay record.
  const size_t d = o.delay;
  EXPECT_EQ(intAt(bytes, d + 0), 2);
  EXPECT_EQ(doubleAt(bytes, d + 4), 20.0);
  EXPECT_EQ(doubleAt(bytes, d + 12), -5.0);
  EXPECT_EQ(doubleAt(bytes, d + 20), 95.0);
  EXPECT_EQ(doubleAt(bytes, d + 28), 2.5);
  EXPECT_EQ(intAt(bytes, d + 36), 0);
  EXPECT_EQ(intAt(bytes, d + 40), 2);
  EXPECT_EQ(intAt(bytes, d + 44), 3);
  EXPECT_EQ(intAt(bytes, d + 48), 2);
  EXPECT_EQ(doubleAt(bytes, d + 52), 7.25);
  EXPECT_EQ(intAt(bytes, d + 60), 2);
  EXPECT_EQ(intAt(bytes, d + 64), 3);
  EXPECT_EQ(intAt(bytes, d + 68), 1);
  // The path's length; its 15 characters follow at once and push the rest of the record back. The
  // 88 bytes are the 76 before the text and the 12 after it, so the list unit is at 76 + 15 = 91.
  EXPECT_EQ(intAt(bytes, d + 72), 15);
  EXPECT_EQ(std::string(bytes.begin() + d + 76, bytes.begin() + d + 91), "/data/times.txt");
  EXPECT_EQ(intAt(bytes, d + 91), 0);
  EXPECT_EQ(doubleAt(bytes, d + 95), 2.0e-9);
  EXPECT_EQ(intAt(bytes, d + 103), 1);  // spectrum judge
  EXPECT_EQ(intAt(bytes, d + 107), 5);  // steps
  // The 48-byte judge record of the Data step, after its int16 kind among the fields.
  const size_t j = o.judge;
  EXPECT_EQ(intAt(bytes, j + 0), 1);
  EXPECT_EQ(doubleAt(bytes, j + 4), 410.5);
  EXPECT_EQ(doubleAt(bytes, j + 12), 620.25);
  EXPECT_EQ(intAt(bytes, j + 20), 4);
  EXPECT_EQ(intAt(bytes, j + 24), 3);
  EXPECT_EQ(doubleAt(bytes, j + 28), 1000.0);
  EXPECT_EQ(doubleAt(bytes, j + 36), 60000.0);
  EXPECT_EQ(intAt(bytes, j + 44), 1);
  EXPECT_EQ(intAt(bytes, j - 4), 1);  // measure shutter 2 just before it
  EXPECT_EQ(intAt(bytes, o.operands - 4), 6);
  // The first operand takes 8 bytes here, which puts the second one's index at + 8.
  EXPECT_EQ(intAt(bytes, o.operands + 8), -1);  // the second operand is a file
  // The group section after the block.
  tagGROUPINFO info{};
  ASSERT_TRUE(pool().GetGroupInformation(f.group, &info));
  CFlashSave sizes;
  // The header is 8 + 4 + 13 + 4 + 14 = 43 bytes, with 13 and 14 the lengths of the two texts.
  // Equality shows that nothing is written beyond what the size methods count.
  ASSERT_EQ(bytes.size(), 8 + 4 + 13 + 4 + 14 + sizes.SizeOfSaveParameter(&f.record) + sizes.SizeOfGroupInfo(&info));
  // The golden file holds group number 1 whatever number the data pool gave.
  const size_t groupField = o.block - (4 + 16 + 4 + 4 * 2 + 4 + 4) -
                            [&] {
                              size_t v = 0;
                              for (const auto& view : f.record.views) v += sizes.SizeOfViewParameter(view.get());
                              return v;
                            }();
  // Checked before the patch below; at a wrong offset the patch would overwrite some other field.
  ASSERT_EQ(intAt(bytes, groupField), f.group);
  putInt(bytes, groupField, 1);
  // ORVEX_WRITE_GOLDEN=1 writes the golden file anew (after a deliberate format change).
  if (std::getenv("ORVEX_WRITE_GOLDEN"))
    std::ofstream(kGolden, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // In a run that has just written the golden file this compares the file with itself, so only a
  // run without the variable tests anything.
  EXPECT_EQ(bytes, fileBytes(kGolden));
  // The fuzz seed: the same record over a group of one frame of four points.
  if (std::getenv("ORVEX_WRITE_GOLDEN")) {
    // No extra counts are set, so this group has no frames of kinds 100 and 101. The record points
    // to it only while the seed is composed and goes back to the fixture's group afterwards.
    const int small = pool().CreateGroupID();
    tagGROUPINFO one{};
    one.wSampleCount = one.wResultCount = one.wReferenceCount = one.wEmissionCount = one.wDarkCount = 1;
    one.wPoints = 4;
    ASSERT_TRUE(pool().AllocGroup(small, &one));
    f.record.nGroup = small;
    std::vector<uint8_t> seed;
    ASSERT_EQ(save.Compose(&f.record, &pool(), &seed), 0);
    std::ofstream(std::string(FLASH_GOLDEN_DIR) + "../fuzz/seeds/fuzz_flash_gte/two_procedures.GTE", std::ios::binary)
        .write(reinterpret_cast<const char*>(seed.data()), static_cast<std::streamsize>(seed.size()));
    pool().DeleteGroupID(small);
    f.record.nGroup = f.group;
  }
}

// Compares two procedures by their written bytes, which covers each field the format stores
// without a list to keep up to date here. The direct comparisons after it name the field when a
// string or the operators differ. An ASSERT in here ends only this function, not the calling test.
void expectSameProcedure(const CFlashProcedure& a, const CFlashProcedure& b) {
  CFlashSave s;
  framework::CSovSaveBuffer ba(s.SizeOfProcedure(&a)), bb(s.SizeOfProcedure(&b));
  ASSERT_TRUE(s.WriteProcedure(ba, &a));
  ASSERT_TRUE(s.WriteProcedure(bb, &b));
  // The buffer was made with SizeOfProcedure's result, so a full buffer shows that the size and
  // the writer agree.
  ASSERT_EQ(ba.size(), ba.capacity());
  EXPECT_EQ(std::vector<uint8_t>(ba.data(), ba.data() + ba.size()), std::vector<uint8_t>(bb.data(), bb.data() + bb.size()));
  EXPECT_EQ(a.strName, b.strName);
  EXPECT_EQ(a.delay.strTimeTablePath, b.delay.strTimeTablePath);
  EXPECT_EQ(a.operators, b.operators);
}

TEST(FlashDataFile, LoadRestoresEveryField) {
  Fixture f;
  test::TempFolder dir;
  const std::string path = dir.file("round.GTE");
  CFlashSave save;
  ASSERT_EQ(save.Save(path.c_str(), &f.record, &pool()), 0);
  CFlashSaveParameter back;
  ASSERT_EQ(save.Load(path.c_str(), &back, &pool()), 0);
  ASSERT_GT(back.nGroup, 0);
  // Load makes a new group rather than filling the saved number's, which is still in use here; the
  // test has to delete it.
  EXPECT_NE(back.nGroup, f.group);
  // The header's "0110" read as a decimal number.
  EXPECT_EQ(back.wVersion, 110);
  EXPECT_EQ(back.strText1, "flash comment");
  EXPECT_EQ(back.strText2, "two procedures");
  EXPECT_EQ(back.dTimeOffset, 1.5e-6);
  EXPECT_EQ(back.nSelect, 1);
  ASSERT_EQ(back.procedures.size(), 2u);
  expectSameProcedure(*back.procedures[0], *f.record.procedures[0]);
  expectSameProcedure(*back.procedures[1], *f.record.procedures[1]);
  EXPECT_EQ(back.windowSize.heights, f.record.windowSize.heights);
  for (int kind : {10, 11, 12, 15, 16})
    for (int fr = 0; fr < kFrames; ++fr) {
      const double* b = pool().GetBlockDataPtr(back.nGroup, fr, kind);
      ASSERT_NE(b, nullptr) << kind;
      // The last point of each block is enough to show a shifted or shortened one, as valueAt
      // differs for each kind, frame and point.
      EXPECT_EQ(b[kP - 1], valueAt(kind, fr, kP - 1)) << kind << " " << fr;
    }
  // The deep copies go both ways.
  std::vector<std::unique_ptr<CFlashProcedure>> list;
  back.GetProcedures(&list);
  ASSERT_EQ(list.size(), 2u);
  CFlashSaveParameter other;
  other.SetProcedures(&list);
  // Emptying the list destroys its procedures, so the path read below must come from a copy that
  // SetProcedures made.
  list.clear();
  ASSERT_EQ(other.procedures.size(), 2u);
  EXPECT_EQ(other.procedures[1]->operands[4].strFilePath, "/data/white.bip");
  // The framework's reset leaves the procedures alone.
  other.Reset();
  EXPECT_EQ(other.procedures.size(), 2u);
  pool().DeleteGroupID(back.nGroup);
}

TEST(FlashDataFile, LowerCaseTagAndNoProcedures) {
  Fixture f;
  f.record.procedures.clear();
  f.record.nSelect = 0;
  std::vector<uint8_t> bytes = f.compose();
  // With no procedures only the block's start is set; the other offsets stay 0 and must not be
  // used.
  const Offsets o = offsetsOf(f.record);
  EXPECT_EQ(intAt(bytes, o.block + 12), 0);
  std::memcpy(bytes.data(), "gte ", 4);
  CFlashSave s;
  CFlashSaveParameter back;
  // A procedure put in beforehand shows that Parse replaces the list instead of adding to it.
  back.procedures.push_back(std::make_unique<CFlashProcedure>());
  ASSERT_EQ(s.Parse(bytes.data(), bytes.size(), "lower.gte", &back, &pool()), 0);
  EXPECT_TRUE(back.procedures.empty());
  EXPECT_GT(back.nGroup, 0);
  pool().DeleteGroupID(back.nGroup);
  std::memcpy(bytes.data(), "STD ", 4);
  // An unknown tag gives -2, unlike the -4 of damaged contents.
  EXPECT_EQ(s.Parse(bytes.data(), bytes.size(), "other.gte", &back, &pool()), -2);
}

TEST(FlashDataFile, MalformedFilesNeverLoad) {
  Fixture f;
  const std::vector<uint8_t> bytes = f.compose();
  const Offsets o = offsetsOf(f.record);
  // Compared again after the failing loads, to show that none of them leaves a group behind in the
  // pool.
  const int before = groupCount();
  ASSERT_GE(before, 0);
  // Every cut at a field boundary of the header and the flash block, every 4 bytes, and a
  // few inside the group section.
  for (size_t cut = 0; cut < bytes.size(); cut += (cut < o.operands + 200 ? 1 : 4093)) {
    // A new record for each cut, so nothing carries over from the one before. The first cut is 0
    // bytes, an empty file, and the whole length is never reached, so each of them must fail.
    CFlashSave s;
    CFlashSaveParameter r;
    ASSERT_EQ(s.Parse(bytes.data(), cut, "cut.GTE", &r, &pool()), -4) << cut;
    ASSERT_EQ(r.nGroup, -1) << cut;
    ASSERT_TRUE(r.procedures.empty()) << cut;  // also when cut in the group section
  }
  // One 32-bit field overwritten in an otherwise good file. The step count is at delay + 107: 88
  // bytes of record, 15 of path and 4 of judge flag. The counts cover a negative one, one past
  // 65535 and the largest int32, which could overflow a size computed from it.
  struct Case {
    const char* what;
    size_t at;
    int32_t v;
  } cases[] = {
      {"procedure count -1", o.block + 12, -1},
      {"procedure count 65536", o.block + 12, 65536},
      {"procedure count 2^31 - 1", o.block + 12, 0x7FFFFFFF},
      {"step count -1", o.delay + 92 + 15, -1},
      {"step count 65536", o.delay + 92 + 15, 65536},
      {"step count 2^31 - 1", o.delay + 92 + 15, 0x7FFFFFFF},
      {"operand count 2^31 - 1", o.operands - 4, 0x7FFFFFFF},
      {"operand count -1", o.operands - 4, -1},
      {"time-table path past the end", o.delay + 72, 1 << 30},
      {"negative time-table path", o.delay + 72, -1},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> b = bytes;
    putInt(b, c.at, c.v);
    CFlashSave s;
    CFlashSaveParameter r;
    EXPECT_EQ(s.Parse(b.data(), b.size(), "bad.GTE", &r, &pool()), -4) << c.what;
    EXPECT_EQ(r.nGroup, -1) << c.what;
    EXPECT_TRUE(r.procedures.empty()) << c.what;
  }
  // Versions and a header text length that are not numbers of this format.
  struct Text {
    // Four characters put over the header at the given offset: 4 is the version, 8 the length of
    // the first text. "0111", one above the version written, is a well-formed number and gives -2,
    // while the others give -4.
    const char* what;
    size_t at;
    const char* text;
    int result;
  } texts[] = {
      {"version 0109", 4, "0109", -4},
      {"version 01x0", 4, "01x0", -4},
      {"version 0000", 4, "0000", -4},
      {"version 0111", 4, "0111", -2},
      {"text length 99a9", 8, "99a9", -4},
  };
  for (const Text& t : texts) {
    std::vector<uint8_t> b = bytes;
    std::memcpy(b.data() + t.at, t.text, 4);
    CFlashSave s;
    CFlashSaveParameter r;
    EXPECT_EQ(s.Parse(b.data(), b.size(), "bad.GTE", &r, &pool()), t.result) << t.what;
    EXPECT_EQ(r.nGroup, -1) << t.what;
    EXPECT_TRUE(r.procedures.empty()) << t.what;
  }
  EXPECT_EQ(groupCount(), before);
  // Select and the spectrum-judge flag outside their lists read as 0.
  std::vector<uint8_t> b = bytes;
  putInt(b, o.block + 8, 7);
  // delay + 103, the flag just after the record and its path. Unlike a bad count, a bad value here
  // moves nothing that follows, and the file still loads.
  putInt(b, o.delay + 88 + 15, 9);
  CFlashSave s;
  CFlashSaveParameter r;
  ASSERT_EQ(s.Parse(b.data(), b.size(), "lists.GTE", &r, &pool()), 0);
  EXPECT_EQ(r.nSelect, 0);
  ASSERT_EQ(r.procedures.size(), 2u);
  EXPECT_EQ(r.procedures[1]->bSpectrumJudge, 0);
  // Each successful Parse leaves a group that belongs to the caller; without this the count at the
  // end would not match.
  pool().DeleteGroupID(r.nGroup);
  putInt(b, o.block + 8, -1);
  ASSERT_EQ(s.Parse(b.data(), b.size(), "lists.GTE", &r, &pool()), 0);
  EXPECT_EQ(r.nSelect, 0);
  pool().DeleteGroupID(r.nGroup);
  EXPECT_EQ(groupCount(), before);
}

}  // namespace
}  // namespace orvex::flash
