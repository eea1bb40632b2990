// The colour data file: the golden ".COL" byte for byte, the five colour fields, views and
// group back after a load, the older record without colour fields, other tags, the
// application's codec and malformed files.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "framework/core/sbmem.h"
#include "framework/viewdata/view_data.h"
#include "modules/colour/common/colour_file.h"
#include "platform/binding.h"
#include "support/file_bytes.h"
#include "support/temp_folder.h"

namespace orvex::test {
namespace {

using namespace orvex::framework;
using orvex::colour::file::CChromixFileCodec;
using orvex::colour::file::CChromixSave;
using orvex::colour::file::CChromixSaveParameter;

const std::string kGolden = std::string(GOLDEN_DIR) + "/two_views.COL";

using GroupCountFn = int (*)();
// Stays null until pool() has loaded the library, and also if the library lacks the entry.
GroupCountFn g_groupCount = nullptr;

// Loads the library and the pool once, on the first call. The library handle is static so that the
// module stays loaded after the lambda returns, and the pool object is never deleted, so no
// destructor runs into an unloaded module at exit.
CSovMesSbMem& pool() {
  static CSovMesSbMem* p = [] {
    static auto lib = platform::Library::load(platform::moduleFolderOf(reinterpret_cast<const void*>(&pool)),
                                              "Datapool.dll");
    if (lib) {
      if (auto init = lib->entryAs<int (*)()>("Datapool_Initialize")) init();
      g_groupCount = lib->entryAs<GroupCountFn>("Datapool_GetGroupCount");
    }
    auto* b = new CSovMesSbMem;
    b->Load("Datapool.dll");
    return b;
  }();
  return *p;
}

// Answers -1 until pool() has run, so a test that compares counts has to touch the pool first.
int groupCount() { return g_groupCount ? g_groupCount() : -1; }

constexpr int kP = 4;
// Gives each kind, block and point its own number: kind 11, block 1, point 2 is 11000 + 10 + 2 +
// 0.375 = 11012.375. The fraction 0.375 is exact in binary, so the tests can compare with equality
// instead of a tolerance.
double value(int kind, int block, int point) { return kind * 1000.0 + block * 10.0 + point + 0.375; }

// Two frames of kind 10, one of 11 (the colour result block) and one reference.
int makeGroup() {
  CSovMesSbMem& p = pool();
  int id = p.CreateGroupID();
  tagGROUPINFO info{};
  info.wSampleCount = 2;
  info.wResultCount = 1;
  info.wReferenceCount = 1;
  info.wPoints = kP;
  std::strcpy(info.szTextA, "Lamp 1");
  if (!p.AllocGroup(id, &info)) return -1;
  // Only the first frame carries a result and a reference block, which matches the counts of 1
  // given to AllocGroup; the second frame passes null for both.
  for (int b = 0; b < 2; ++b) {
    double s[kP], r[kP], c[kP];
    for (int i = 0; i < kP; ++i) {
      s[i] = value(10, b, i);
      r[i] = value(12, b, i);
      c[i] = value(11, b, i);
    }
    if (p.SetBlock(id, -1, kP, s, b == 0 ? c : nullptr, b == 0 ? r : nullptr, nullptr, nullptr, nullptr, nullptr,
                   0.25 * (b + 1)) < 0)
      return -1;
  }
  // The steps are uneven on purpose of the data, 100.5, 99.5 and 200, so the axis cannot be
  // rebuilt from a start and a constant step.
  const double x[kP] = {380.0, 480.5, 580.0, 780.0};
  p.SetGroupData(id, GROUPITEM_XAXIS, x, sizeof x);
  return id;
}

// Fills the record that the golden files hold, so a changed value here changes the expected bytes.
// LampType, UseDeltaColor and RenderingType differ from the defaults 2, 0 and 1, so a field that
// was not read back shows up.
void fillRecord(CChromixSaveParameter& r, int group) {
  r.strSetting1 = "/data/colour";
  r.strSetting2 = "LED";
  r.strText1 = "colour comment";
  r.strText2 = "info";
  r.nUseDefault = 0;
  r.wDisplayMask = 0x0401;
  r.unit.nFirstUnit = 1;
  r.unit.strFirstFile = "";
  r.unit.nFirstIndex = 0;
  r.unit.nSecondUnit = -1;
  r.unit.nCalibration = 0;
  r.judge.strComment = "xy";
  r.judge.nCount = 1;
  r.judge.conditions[0].nEnabled = 1;
  r.judge.conditions[0].nType = 2;
  r.judge.conditions[0].dValue = 0.3127;
  r.LampType = -1;
  r.LampFile = "/lamps/halogen.lmp";
  r.LampReferFile = "/lamps/refer.lmp";
  r.UseDeltaColor = 1;
  r.RenderingType = 2;
  r.nGroup = group;
  r.windowSize.rect = RECT{5, 6, 605, 506};
  r.windowSize.heights = {200, 180};
  // The two kinds are the two bits of wDisplayMask: 0x0401 is 0x0400 | 1.
  for (uint16_t kind : {uint16_t(1), uint16_t(0x400)}) {
    CSovMesGrpViewData view;
    view.wKind = kind;
    view.param.strTitle = kind == 1 ? "Spectrum" : "Chromaticity";
    view.param.nUnitTypeX = 3;
    view.param.dScaleFixedMaxX = kind == 1 ? 780.0 : 0.8;
    r.AddView(&view);
  }
}

// Offsets inside a file of the record, computed from the record's parts.
struct Offsets {
  // Byte positions of the first setting string, the colour fields, the group number and the
  // group's own section, counted from the start of the file.
  size_t parameter, colour, group, section;
};
Offsets offsetsOf(CChromixSaveParameter& r) {
  CChromixSave s;
  Offsets o;
  // Eight bytes of tag and version come first, then each text behind a four-byte length. With 14
  // and 4 characters this gives 8 + 4 + 14 + 4 + 4 = 34.
  o.parameter = 8 + 4 + r.strText1.size() + 4 + r.strText2.size();
  o.colour = o.parameter + s.SizeOfString(&r.strSetting1) + s.SizeOfString(&r.strSetting2) + 8 +
             s.SizeOfMeasUnit(&r.unit) + s.SizeOfJudgeData(&r.judge);
  // The colour fields take 4 for LampType, 4 + 18 and 4 + 16 for the two file names and 8 for the
  // last two integers, 54 bytes in all.
  o.group = o.colour + 4 + 4 + r.LampFile.size() + 4 + r.LampReferFile.size() + 8;
  o.section = o.parameter + s.SizeOfSaveParameter(&r);
  return o;
}

// Members are initialised in declaration order, so the group exists before the constructor body
// writes its number into the record. The destructor gives the group back, and a test then has to
// delete only the groups it loads itself.
struct Fixture {
  int group = makeGroup();
  CChromixSaveParameter record;
  Fixture() { fillRecord(record, group); }
  ~Fixture() { pool().DeleteGroupID(group); }
  std::vector<uint8_t> compose() {
    CChromixSave s;
    std::vector<uint8_t> b;
    // EXPECT and not ASSERT, because ASSERT returns without a value and this function returns the
    // bytes.
    EXPECT_EQ(s.Compose(&record, &pool(), &b), 0);
    return b;
  }
};

TEST(ColourFile, GoldenFileByteForByte) {
  Fixture f;
  ASSERT_GT(f.group, 0);
  TempFolder dir;
  const std::string path = dir.file("golden.COL");
  CChromixSave save;
  ASSERT_EQ(save.Save(path.c_str(), &f.record, &pool()), 0);
  std::vector<uint8_t> bytes = fileBytes(path);
  const Offsets o = offsetsOf(f.record);
  tagGROUPINFO info{};
  ASSERT_TRUE(pool().GetGroupInformation(f.group, &info));
  ASSERT_EQ(bytes.size(), o.section + save.SizeOfGroupInfo(&info));
  // The tag takes four characters, version 110 the next four, and 0014 is the length of the first
  // text, "colour comment", written as decimal digits.
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 12), "COL 01100014");
  // The five colour fields sit between the judge set and the group number.
  EXPECT_EQ(intAt(bytes, o.colour), -1);
  // The length of the first lamp name; its 18 characters follow at offset 8, so the second length
  // stands at 8 + 18 = 26.
  EXPECT_EQ(intAt(bytes, o.colour + 4), 18);
  EXPECT_EQ(std::string(bytes.begin() + o.colour + 8, bytes.begin() + o.colour + 26), "/lamps/halogen.lmp");
  EXPECT_EQ(intAt(bytes, o.colour + 26), 16);
  EXPECT_EQ(intAt(bytes, o.group - 8), 1);
  EXPECT_EQ(intAt(bytes, o.group - 4), 2);
  EXPECT_EQ(intAt(bytes, o.group), f.group);
  EXPECT_EQ(intAt(bytes, o.group + 4), 5);  // window rectangle
  // The golden file holds group number 1 whatever number the data pool gave.
  putInt(bytes, o.group, 1);
  // ORVEX_WRITE_GOLDEN=1 writes the golden file anew (after a deliberate format change).
  if (std::getenv("ORVEX_WRITE_GOLDEN"))
    std::ofstream(kGolden, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  EXPECT_EQ(bytes, fileBytes(kGolden));
}

// The PL/EL build's ".PLEL": the colour layout under the tag "QUA " (golden two_views.PLEL),
// read back bit for bit; a ".COL" is of another tag there, and the other way round.
TEST(ColourFile, PlelFormTakesTheQuaTag) {
  Fixture f;
  ASSERT_GT(f.group, 0);
  TempFolder dir;
  const std::string path = dir.file("golden.PLEL");
  CChromixFileCodec codec("QUA ");
  CChromixSave save;
  // The tag has to be set before Save, since it goes into the first four bytes; the reader below
  // needs the same tag before Load.
  save.SetFileTag("QUA ");
  ASSERT_EQ(save.Save(path.c_str(), &f.record, &pool()), 0);
  std::vector<uint8_t> bytes = fileBytes(path);
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 12), "QUA 01100014");
  const Offsets o = offsetsOf(f.record);
  putInt(bytes, o.group, 1);
  EXPECT_EQ(bytes, fileBytes(std::string(GOLDEN_DIR) + "/two_views.PLEL"));
  CChromixSave reader;
  reader.SetFileTag("QUA ");
  CChromixSaveParameter back;
  ASSERT_EQ(reader.Load(path.c_str(), &back, &pool()), 0);
  EXPECT_EQ(back.GetViewCount(), f.record.GetViewCount());
  EXPECT_EQ(back.LampFile, f.record.LampFile);
  EXPECT_EQ(back.strText1, f.record.strText1);
  tagGROUPINFO loaded{};
  ASSERT_TRUE(pool().GetGroupInformation(back.nGroup, &loaded));
  EXPECT_EQ(loaded.wSampleCount, 2);
  // Point 3 of the second sample block is 10000 + 10 + 3.375 = 10013.375.
  EXPECT_EQ(pool().GetBlockDataPtr(back.nGroup, 1, 10)[3], value(10, 1, 3));
  pool().DeleteGroupID(back.nGroup);
  std::vector<uint8_t> first = fileBytes(path);
  CChromixSave colour;
  CChromixSaveParameter r;
  // A reader with the default tag refuses the file with -2, the answer for another tag, as opposed
  // to -4 for damaged contents.
  EXPECT_EQ(colour.Parse(first.data(), first.size(), "t.COL", &r, &pool()), -2);
  CChromixSave plel;
  plel.SetFileTag("QUA ");
  std::vector<uint8_t> col = fileBytes(std::string(GOLDEN_DIR) + "/two_views.COL");
  EXPECT_EQ(plel.Parse(col.data(), col.size(), "t.PLEL", &r, &pool()), -2);
}

TEST(ColourFile, SaveThenLoadRestoresEveryField) {
  Fixture f;
  TempFolder dir;
  const std::string path = dir.file("w.COL");
  CChromixSave save;
  ASSERT_EQ(save.Save(path.c_str(), &f.record, &pool()), 0);
  CChromixSaveParameter back;
  ASSERT_EQ(save.Load(path.c_str(), &back, &pool()), 0);
  ASSERT_GT(back.nGroup, 0);
  // Load puts the data into a new group while the saved one still exists, so both can be compared
  // below, and the test must delete the loaded one.
  EXPECT_NE(back.nGroup, f.group);
  EXPECT_EQ(back.wVersion, 110);
  EXPECT_EQ(back.strPath, path);
  EXPECT_EQ(back.LampType, -1);
  EXPECT_EQ(back.LampFile, "/lamps/halogen.lmp");
  EXPECT_EQ(back.LampReferFile, "/lamps/refer.lmp");
  EXPECT_EQ(back.UseDeltaColor, 1);
  EXPECT_EQ(back.RenderingType, 2);
  EXPECT_EQ(back.wDisplayMask, 0x0401);
  EXPECT_EQ(back.strText1, "colour comment");
  EXPECT_EQ(back.judge.nCount, 1);
  EXPECT_EQ(back.judge.conditions[0].dValue, 0.3127);
  EXPECT_EQ(back.windowSize.heights, (std::vector<int32_t>{200, 180}));
  ASSERT_EQ(back.GetViewCount(), 2);
  EXPECT_EQ(back.views[1]->wKind, 0x400);
  EXPECT_EQ(back.views[1]->graph.strTitle, "Chromaticity");
  EXPECT_EQ(back.views[1]->graph.dScaleFixedMaxX, 0.8);
  // Every block bit for bit.
  tagGROUPINFO a{}, b{};
  ASSERT_TRUE(pool().GetGroupInformation(f.group, &a));
  ASSERT_TRUE(pool().GetGroupInformation(back.nGroup, &b));
  EXPECT_EQ(b.wSampleCount, a.wSampleCount);
  EXPECT_EQ(b.wResultCount, a.wResultCount);
  EXPECT_EQ(b.wReferenceCount, a.wReferenceCount);
  for (int kind : {10, 11, 12})
    for (int blk = 0; blk < 2; ++blk) {
      // Both buffers start at zero, and they are compared only when both reads succeed.
      double x[kP] = {}, y[kP] = {};
      const BOOL okA = pool().GetBlockData(f.group, blk, x, sizeof x, kind);
      // Kinds 11 and 12 have no second block, so the loaded group must refuse the same reads as
      // the saved one.
      const BOOL okB = pool().GetBlockData(back.nGroup, blk, y, sizeof y, kind);
      EXPECT_EQ(okA, okB) << kind << " " << blk;
      if (okA && okB) {
        EXPECT_EQ(std::memcmp(x, y, sizeof x), 0) << kind << " " << blk;
      }
    }
  // Saved again, the loaded window gives the same bytes apart from the group number and
  // the correction marks a load sets.
  back.strText1 = f.record.strText1;
  CChromixSave again;
  std::vector<uint8_t> one = f.compose(), two;
  ASSERT_EQ(again.Compose(&back, &pool(), &two), 0);
  const Offsets o = offsetsOf(f.record);
  ASSERT_EQ(one.size(), two.size());
  // The two comparisons leave out the four bytes of the group number and stop where the group's
  // section starts; from there on only the total size is checked.
  EXPECT_TRUE(std::equal(one.begin(), one.begin() + o.group, two.begin()));
  EXPECT_TRUE(std::equal(one.begin() + o.group + 4, one.begin() + o.section, two.begin() + o.group + 4));
  pool().DeleteGroupID(back.nGroup);
}

TEST(ColourFile, TagsAndOlderRecord) {
  Fixture f;
  std::vector<uint8_t> bytes = f.compose();
  const Offsets o = offsetsOf(f.record);
  // Letter case in the tag does not matter, but all four characters count: "COLX" is refused
  // although its first three fit.
  struct Case {
    const char* tag;
    int result;
  } cases[] = {{"COL ", 0}, {"col ", 0}, {"CoL ", 0}, {"ABS ", -2}, {"OLE ", -2}, {"COLX", -2}};
  for (const Case& c : cases) {
    std::vector<uint8_t> b = bytes;
    std::memcpy(b.data(), c.tag, 4);
    CChromixSave s;
    CChromixSaveParameter r;
    EXPECT_EQ(s.Parse(b.data(), b.size(), "t.COL", &r, &pool()), c.result) << c.tag;
    // Only a successful Parse leaves a group to delete; after a refusal nGroup is still -1.
    if (c.result == 0) pool().DeleteGroupID(r.nGroup);
    else EXPECT_EQ(r.nGroup, -1) << c.tag;
  }
  // Version 100: no header texts and the framework's record; the colour fields keep their
  // defaults.
  std::vector<uint8_t> old(bytes.begin(), bytes.begin() + 8);
  // Overwrites just the four version digits after the tag, turning 0110 into 0100.
  std::memcpy(old.data() + 4, "0100", 4);
  // Copying from o.parameter skips the 26 bytes of header texts, and the next insert resumes at
  // the group number and so skips the 54 bytes of colour fields. The old file is 80 bytes shorter.
  old.insert(old.end(), bytes.begin() + o.parameter, bytes.begin() + o.colour);
  old.insert(old.end(), bytes.begin() + o.group, bytes.end());
  CChromixSave s;
  CChromixSaveParameter r;
  ASSERT_EQ(s.Parse(old.data(), old.size(), "old.COL", &r, &pool()), 0);
  EXPECT_EQ(r.wVersion, 100);
  EXPECT_EQ(r.LampType, 2);
  EXPECT_EQ(r.LampFile, "");
  EXPECT_EQ(r.UseDeltaColor, 0);
  EXPECT_EQ(r.RenderingType, 1);
  EXPECT_EQ(r.GetViewCount(), 2);
  EXPECT_EQ(r.strText1, "");
  pool().DeleteGroupID(r.nGroup);
}

TEST(ColourFile, MalformedFilesNeverLoad) {
  Fixture f;
  const std::vector<uint8_t> bytes = f.compose();
  const Offsets o = offsetsOf(f.record);
  // Taken after the fixture has made its group, so that group is part of both counts, and equality
  // at the end means that no failed parse left a group behind.
  const int before = groupCount();
  // Every cut of the file.
  for (size_t cut = 0; cut < bytes.size(); ++cut) {
    CChromixSave s;
    CChromixSaveParameter r;
    // The buffer stays whole and only the length shrinks, from an empty file up to one byte short
    // of the full size; each length must answer -4.
    const int result = s.Parse(bytes.data(), cut, "cut.COL", &r, &pool());
    ASSERT_EQ(result, -4) << cut;
    ASSERT_EQ(r.nGroup, -1) << cut;
  }
  // Each case overwrites one length field: o.colour + 4 holds the 18 of the first lamp name,
  // o.colour + 26 the 16 of the second. The largest int would overflow if the reader added it to a
  // position in int arithmetic.
  struct Case {
    const char* what;
    size_t at;
    int32_t v;
  } cases[] = {
      {"lamp file past the end", o.colour + 4, 1 << 30},
      {"negative lamp file", o.colour + 4, -1},
      {"refer file past the end", o.colour + 26, 0x7FFFFFFF},
  };
  for (Case c : cases) {
    std::vector<uint8_t> b = bytes;
    putInt(b, c.at, c.v);
    CChromixSave s;
    CChromixSaveParameter r;
    EXPECT_EQ(s.Parse(b.data(), b.size(), "bad.COL", &r, &pool()), -4) << c.what;
    EXPECT_EQ(r.nGroup, -1) << c.what;
  }
  // The view count (after the group number, the window size and the reserved int).
  const size_t viewCount = o.group + 4 + 16 + 4 + 4 * 2 + 4;
  // Confirms that the computed offset, 36 bytes after o.group, really is the view count before it
  // is overwritten; otherwise the cases below would damage some other field.
  ASSERT_EQ(intAt(bytes, viewCount), 2);
  // The value 3 is just one more than the file holds; the others are negative or far beyond the
  // file's size.
  for (int32_t n : {-1, 3, 100000, 0x7FFFFFFF}) {
    std::vector<uint8_t> b = bytes;
    putInt(b, viewCount, n);
    CChromixSave s;
    CChromixSaveParameter r;
    EXPECT_EQ(s.Parse(b.data(), b.size(), "bad.COL", &r, &pool()), -4) << n;
    EXPECT_EQ(r.nGroup, -1) << n;
  }
  EXPECT_EQ(groupCount(), before);
}

TEST(ColourFile, CodecCarriesTheApplicationRecord) {
  Fixture f;
  // The prefix colour:: selects the application's record; the bare name is the file record through
  // the using declaration above.
  colour::CChromixSaveParameter app;
  CChromixFileCodec::FromFile(f.record, &app);
  // Set after FromFile, so it exists only in the application record. The file must still equal the
  // fixture's bytes, which shows that this value is not stored.
  app.unit.nColourValue = 7;
  TempFolder dir;
  const std::string path = dir.file("a.COL");
  CChromixFileCodec codec;
  ASSERT_EQ(codec.Save(path.c_str(), app, pool()), 0);
  // The same bytes as the file record it came from: kinds and graph records of its views too.
  EXPECT_EQ(fileBytes(path), f.compose());
  CChromixSaveParameter expected;
  // Converts the application record back to a file record and composes it directly, so the codec's
  // Save is checked against its own two steps as well.
  CChromixFileCodec::ToFile(app, &expected);
  std::vector<uint8_t> composed;
  ASSERT_EQ(CChromixSave().Compose(&expected, &pool(), &composed), 0);
  EXPECT_EQ(fileBytes(path), composed);
  colour::CChromixSaveParameter back;
  ASSERT_EQ(codec.Load(path.c_str(), back, pool()), 0);
  ASSERT_GT(back.nGroup, 0);
  EXPECT_EQ(back.LampFile, app.LampFile);
  EXPECT_EQ(back.LampReferFile, app.LampReferFile);
  EXPECT_EQ(back.LampType, -1);
  EXPECT_EQ(back.UseDeltaColor, 1);
  EXPECT_EQ(back.RenderingType, 2);
  // The file record's strSetting1 and strSetting2 arrive under these names in the application
  // record.
  EXPECT_EQ(back.strSaveDirectory, "/data/colour");
  EXPECT_EQ(back.strSampleName, "LED");
  EXPECT_EQ(back.paneHeights, (std::vector<int>{200, 180}));
  ASSERT_EQ(back.views.size(), 2u);
  EXPECT_EQ(back.views[1].wKind, 0x400);
  EXPECT_EQ(back.views[1].graph.strTitle, "Chromaticity");
  EXPECT_EQ(back.views[1].graph.dScaleFixedMaxX, 0.8);
  EXPECT_EQ(back.views[0].graph.strTitle, "Spectrum");
  pool().DeleteGroupID(back.nGroup);
  // A file of another module answers -2 and no group.
  std::vector<uint8_t> b = fileBytes(path);
  // Only the tag changes; the rest of the file stays valid, so the -2 can come from the tag alone.
  std::memcpy(b.data(), "ABS ", 4);
  const std::string other = dir.write("b.COL", std::string(b.begin(), b.end()));
  colour::CChromixSaveParameter none;
  EXPECT_EQ(codec.Load(other.c_str(), none, pool()), -2);
  EXPECT_EQ(none.nGroup, -1);
}

}  // namespace
}  // namespace orvex::test
