// The ".OLE" form of the colour data file: the golden file byte for byte, the DAZU section
// back after a load, older section versions, text260 fields, damaged and oversized
// sections, the set of the window that shows the saved group, and the text results'
// share of a save.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "dazu_fake.h"
#include "dazu_pool.h"
#include "framework/viewdata/view_data.h"
#include "modules/colour/common/colour_file.h"
#include "modules/colour/common/dazu_file.h"
#include "platform/binding.h"
#include "platform/files.h"
#include "support/file_bytes.h"
#include "support/temp_folder.h"

namespace orvex::test {
namespace {

using namespace orvex::framework;
using colour::CChromixSettingParam;
using colour::file::CChromixSave;
using colour::file::CChromixSaveParameter;
using colour::file::CLumivoltFileCodec;
using colour::file::ComposeDazuDataSet;
using colour::file::ReadDazuDataSet;

const std::string kGoldenOle = std::string(GOLDEN_DIR) + "/sweep.OLE";

std::tm fixedTime() {
  std::tm t{};
  t.tm_year = 2026 - 1900;
  t.tm_mon = 11;
  t.tm_mday = 17;
  t.tm_hour = 9;
  t.tm_min = 5;
  t.tm_sec = 7;
  return t;
}

// Two equal data sets as the file sees them: every stored member, the same bytes.
void expectSameMembers(const colour::CDazuDataSet& a, const colour::CDazuDataSet& b, const CChromixSettingParam& s) {
  EXPECT_EQ(ComposeDazuDataSet(a, s), ComposeDazuDataSet(b, s));
}

struct OleFixture {
  FakeDazuSets sets;
  CChromixSettingParam settings;
  int group = makeSpectraGroup(3);
  CChromixSaveParameter record;
  std::tm when = fixedTime();
  OleFixture() {
    settings.LogNum0 = 6;
    settings.LogNum1 = 7;
    settings.LogNum2 = 2.5;
    settings.WaitTime = 3;
    colour::CDazuDataSet d = MakeSweep(0);
    d.temperature = std::string(300, 'T');  // cut to 259 bytes
    sets.Add(d);
    record.strText1 = "sweep comment";
    record.strText2 = "info";
    record.strSetting1 = "/data";
    record.strSetting2 = "OLED";
    record.wDisplayMask = 0x1001;
    record.LampType = 5;
    record.RenderingType = 1;
    record.nGroup = group;
    CSovMesGrpViewData view;
    view.wKind = 0x1000;
    record.AddView(&view);
  }
  ~OleFixture() { dazuPool().DeleteGroupID(group); }
  CChromixSave save(int set = 0) {
    CChromixSave s(&sets, set, &settings);
    s.textTime = &when;
    return s;
  }
};

TEST(DazuFile, GoldenOleByteForByte) {
  OleFixture f;
  ASSERT_GT(f.group, 0);
  TempFolder dir;
  const std::string path = dir.file("sweep.OLE");
  CChromixSave save = f.save();
  ASSERT_EQ(save.Save(path.c_str(), &f.record, &dazuPool()), 0);
  std::vector<uint8_t> bytes = fileBytes(path);
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 8), "OLE 0110");
  // The section follows the ".COL" form's three sections, which end where the plain
  // colour file ends.
  CChromixSave col;
  std::vector<uint8_t> plain;
  ASSERT_EQ(col.Compose(&f.record, &dazuPool(), &plain), 0);
  const size_t at = plain.size();
  const std::vector<uint8_t> section = ComposeDazuDataSet(f.sets.sets[0], f.settings);
  ASSERT_EQ(bytes.size(), at + section.size());
  EXPECT_TRUE(std::equal(plain.begin() + 8, plain.end(), bytes.begin() + 8));  // all but the tag
  EXPECT_EQ(intAt(bytes, at), 14);                  // section version
  EXPECT_EQ(intAt(bytes, at + 4), 3);               // planned points
  EXPECT_EQ(intAt(bytes, at + 28), 0);              // DAZU mode
  double area;
  std::memcpy(&area, bytes.data() + at + 52, 8);
  EXPECT_EQ(area, 0.04);
  EXPECT_EQ(intAt(bytes, at + 92), 6);              // row 19: LogNum0 in mode 0
  EXPECT_EQ(intAt(bytes, at + 96), 5);              // interval
  // The temperature text260: 259 bytes of the 300 and a zero byte.
  EXPECT_EQ(std::string(bytes.begin() + at + 100, bytes.begin() + at + 359), std::string(259, 'T'));
  EXPECT_EQ(bytes[at + 359], 0);
  // The group number of the golden file is 1 whatever number the data pool gave.
  CChromixSaveParameter& r = f.record;
  const size_t parameter = 8 + 4 + r.strText1.size() + 4 + r.strText2.size();
  const size_t groupAt = parameter + col.SizeOfString(&r.strSetting1) + col.SizeOfString(&r.strSetting2) + 8 +
                         col.SizeOfMeasUnit(&r.unit) + col.SizeOfJudgeData(&r.judge) + 4 + 4 + r.LampFile.size() + 4 +
                         r.LampReferFile.size() + 8;
  ASSERT_EQ(intAt(bytes, groupAt), f.group);
  putInt(bytes, groupAt, 1);
  if (std::getenv("ORVEX_WRITE_GOLDEN"))
    std::ofstream(kGoldenOle, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  EXPECT_EQ(bytes, fileBytes(kGoldenOle));
}

TEST(DazuFile, SaveThenLoadRestoresTheDataSet) {
  OleFixture f;
  TempFolder dir;
  const std::string path = dir.file("w.OLE");
  ASSERT_EQ(f.save().Save(path.c_str(), &f.record, &dazuPool()), 0);
  // The load goes into a new window's set (the last one), with other settings.
  colour::CDazuDataSet fresh;
  fresh.distributionCursor1 = {1, 2};
  fresh.distributionArea = {3};
  fresh.measuring = 1;
  f.sets.Add(fresh);
  CChromixSettingParam loaded;
  CChromixSave load(&f.sets, 1, &loaded);
  CChromixSaveParameter back;
  ASSERT_EQ(load.Load(path.c_str(), &back, &dazuPool()), 0);
  ASSERT_GT(back.nGroup, 0);
  EXPECT_TRUE(load.DazuSectionRead());
  EXPECT_EQ(load.DazuSectionVersion(), 14);
  const colour::CDazuDataSet& a = f.sets.sets[0];
  const colour::CDazuDataSet& b = f.sets.sets[1];
  expectSameMembers(a, b, f.settings);
  EXPECT_EQ(b.temperature, std::string(259, 'T'));
  for (int row = 0; row < colour::kDazuSeriesCount; ++row) EXPECT_EQ(a.series[row], b.series[row]) << row;
  EXPECT_TRUE(b.series[colour::kSeriesPlannedVoltage].empty());  // an empty series stays empty
  EXPECT_EQ(b.readingTexts, a.readingTexts);
  EXPECT_EQ(b.readingTexts.size(), 18u);
  EXPECT_EQ(std::memcmp(&a.colour, &b.colour, sizeof a.colour), 0);
  EXPECT_EQ(b.measureConditionTexts, a.measureConditionTexts);
  EXPECT_EQ(b.ledGraph, a.ledGraph);
  EXPECT_EQ(b.viewAngleTilt, a.viewAngleTilt);
  EXPECT_EQ(b.logStepLevel, 0.25);
  // Not stored: empty after a load; a loaded set is not a running sweep.
  EXPECT_TRUE(b.distributionCursor1.empty());
  EXPECT_TRUE(b.distributionArea.empty());
  EXPECT_EQ(b.measuring, 0);
  EXPECT_EQ(loaded.LogNum0, 6);  // row 19 into the settings
  EXPECT_EQ(back.LampType, 5);
  EXPECT_EQ(back.wDisplayMask, 0x1001);
  dazuPool().DeleteGroupID(back.nGroup);
}

// Sections of earlier builds: only the rows a version had are read; the rest keep their
// values.
TEST(DazuFile, OlderSectionVersionsReadTheirRows) {
  CChromixSettingParam s;
  const colour::CDazuDataSet written = MakeSweep(1);
  colour::CDazuDataSet before;  // what the target held
  before.conditionName = "kept";
  before.series[colour::kSeriesRadiantFlux] = {9.0};
  before.ledCurrentText = "kept";
  before.colour.photonSum = 11.0;
  before.colour.intensitySum = 12.0;
  before.logStepLevel = 9.5;
  struct Case {
    int version;
    bool led, condition, photon, logStep, lastSums;
  } cases[] = {
      {3, false, false, false, false, false}, {4, true, false, false, false, false},
      {7, true, true, false, false, false},   {11, true, true, false, false, false},
      {12, true, true, true, false, true},    {14, true, true, true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    std::vector<uint8_t> bytes = ComposeDazuDataSet(written, s, c.version);
    colour::CDazuDataSet target = before;
    CSovSaveCursor in{bytes.data(), bytes.data() + bytes.size()};
    int32_t v = 0;
    ASSERT_TRUE(ReadDazuDataSet(in, &target, &s, &v));
    EXPECT_EQ(v, c.version);
    EXPECT_EQ(in.left(), 0u);
    EXPECT_EQ(target.series[colour::kSeriesCurrentDensity], written.series[colour::kSeriesCurrentDensity]);
    EXPECT_EQ(target.series[colour::kSeriesPeakWavelength], written.series[colour::kSeriesPeakWavelength]);
    EXPECT_EQ(target.series[colour::kSeriesLuminous], written.series[colour::kSeriesLuminous]);
    EXPECT_EQ(target.graphItems, written.graphItems);  // rows 26 and 32
    EXPECT_EQ(target.ledCurrentText, c.led ? written.ledCurrentText : "kept");
    EXPECT_EQ(target.series[colour::kSeriesRadiantFlux],
              c.led ? written.series[colour::kSeriesRadiantFlux] : std::vector<double>{9.0});
    EXPECT_EQ(target.conditionName, c.condition ? written.conditionName : "kept");
    EXPECT_EQ(target.series[colour::kSeriesDistributionPhoton].size(),
              c.photon ? written.series[colour::kSeriesDistributionPhoton].size() : 0u);
    EXPECT_EQ(target.logStepLevel, c.logStep ? 0.25 : 9.5);
    if (c.led) {
      // 392 bytes below version 12: the two sums after them keep their values.
      EXPECT_EQ(target.colour.X, written.colour.X);
      EXPECT_EQ(target.colour.photonSum, c.lastSums ? written.colour.photonSum : 11.0);
      EXPECT_EQ(target.colour.intensitySum, c.lastSums ? written.colour.intensitySum : 12.0);
    }
  }
}

// Damaged sections: every cut, counts past the end, negative counts: the set keeps every
// member, the load itself stands; 40 reading texts keep the first 18 and the rows after.
TEST(DazuFile, DamagedSectionsChangeNothing) {
  CChromixSettingParam s;
  s.LogNum0 = 6;
  const colour::CDazuDataSet d = MakeSweep(0);
  const std::vector<uint8_t> good = ComposeDazuDataSet(d, s);
  const colour::CDazuDataSet blank;
  for (size_t cut = 0; cut < good.size(); cut += (cut < 400 ? 1 : 7)) {
    colour::CDazuDataSet target = blank;
    CChromixSettingParam t;
    CSovSaveCursor in{good.data(), good.data() + cut};
    ASSERT_FALSE(ReadDazuDataSet(in, &target, &t)) << cut;
    ASSERT_EQ(ComposeDazuDataSet(target, t), ComposeDazuDataSet(blank, t)) << cut;
    ASSERT_EQ(t.LogNum0, 0);
  }
  // The first series (current density: count 3, then 0.5, 1.25, 2.5).
  size_t firstSeries = 0;
  for (size_t i = 0; i + 12 <= good.size() && !firstSeries; ++i) {
    double v;
    std::memcpy(&v, good.data() + i + 4, 8);
    if (intAt(good, i) == 3 && v == 0.5) firstSeries = i;
  }
  ASSERT_GT(firstSeries, 0u);
  for (int32_t count : {-1, 4000000, INT_MAX}) {
    std::vector<uint8_t> bad = good;
    putInt(bad, firstSeries, count);
    colour::CDazuDataSet target = blank;
    CSovSaveCursor in{bad.data(), bad.data() + bad.size()};
    EXPECT_FALSE(ReadDazuDataSet(in, &target, &s)) << count;
    EXPECT_EQ(ComposeDazuDataSet(target, s), ComposeDazuDataSet(blank, s));
  }
  // The reading texts: find their count (18) followed by the first text.
  size_t textsAt = 0;
  for (size_t i = firstSeries; i + 4 + 9 <= good.size(); ++i)
    if (intAt(good, i) == 18 && std::memcmp(good.data() + i + 4, "R0=1.0E+00", 10) == 0) textsAt = i;
  ASSERT_GT(textsAt, 0u);
  for (int32_t count : {-5, INT_MAX, 1000000}) {
    std::vector<uint8_t> bad = good;
    putInt(bad, textsAt, count);
    colour::CDazuDataSet target = blank;
    CSovSaveCursor in{bad.data(), bad.data() + bad.size()};
    EXPECT_FALSE(ReadDazuDataSet(in, &target, &s)) << count;
  }
  // 40 texts: 22 more after the 18.
  std::vector<uint8_t> forty = good;
  putInt(forty, textsAt, 40);
  std::vector<uint8_t> extra(22 * colour::file::kText260, 'Z');
  forty.insert(forty.begin() + static_cast<long>(textsAt + 4 + 18 * colour::file::kText260), extra.begin(), extra.end());
  colour::CDazuDataSet target = blank;
  CSovSaveCursor in{forty.data(), forty.data() + forty.size()};
  ASSERT_TRUE(ReadDazuDataSet(in, &target, &s));
  EXPECT_EQ(in.left(), 0u);
  EXPECT_EQ(target.readingTexts, d.readingTexts);
  expectSameMembers(target, d, s);
}

int groupCount() {
  static auto lib = platform::Library::load(platform::moduleFolderOf(reinterpret_cast<const void*>(&groupCount)),
                                            "Datapool.dll");
  auto count = lib ? lib->entryAs<int (*)()>("Datapool_GetGroupCount") : nullptr;
  return count ? count() : -1;
}

// A file cut anywhere inside its DAZU section (at its start too), or whose section is of a
// later version, is refused whole (it once loaded with the section dropped): no group
// stays, the window's set and the settings are as they were, with a set for the window or
// without one, and the refusal says why.
TEST(DazuFile, ACutOrLaterSectionRefusesTheWholeFile) {
  OleFixture f;
  TempFolder dir;
  const std::string path = dir.file("a.OLE");
  ASSERT_EQ(f.save().Save(path.c_str(), &f.record, &dazuPool()), 0);
  const std::vector<uint8_t> bytes = fileBytes(path);
  const size_t start = bytes.size() - ComposeDazuDataSet(f.sets.sets[0], f.settings).size();
  FakeDazuSets target, none;
  target.Add(colour::CDazuDataSet{});
  CChromixSettingParam s;
  s.LogNum0 = 1;
  const std::vector<uint8_t> blank = ComposeDazuDataSet(target.sets[0], s);
  const int groups = groupCount();
  auto parse = [&](const std::vector<uint8_t>& b, size_t size, FakeDazuSets* sets, std::string* why = nullptr) {
    CChromixSave load(sets, 0, &s);
    CChromixSaveParameter back;
    const int result = load.Parse(b.data(), size, "a.OLE", &back, &dazuPool());
    if (result == 0) dazuPool().DeleteGroupID(back.nGroup);
    else EXPECT_EQ(back.nGroup, -1);
    if (why) *why = load.LoadError();
    return result;
  };
  for (size_t cut = start; cut < bytes.size(); ++cut)
    for (FakeDazuSets* sets : {&target, &none}) {
      std::string why;
      ASSERT_EQ(parse(bytes, cut, sets, &why), -4) << cut;
      ASSERT_EQ(why, "the file is cut short or damaged in its DAZU section") << cut;
    }
  std::vector<uint8_t> later = bytes;
  putInt(later, start, 9999);
  for (FakeDazuSets* sets : {&target, &none}) {
    std::string why;
    EXPECT_EQ(parse(later, later.size(), sets, &why), -4);
    EXPECT_EQ(why, "its DAZU section is of a version this program does not know");
  }
  EXPECT_EQ(target.loads, 0);
  EXPECT_EQ(ComposeDazuDataSet(target.sets[0], s), blank);
  EXPECT_EQ(s.LogNum0, 1);
  EXPECT_EQ(groupCount(), groups);
  // The whole file loads, into the set; a cut one read from disk is noted with its name.
  EXPECT_EQ(parse(bytes, bytes.size(), &target), 0);
  EXPECT_EQ(target.loads, 1);
  EXPECT_EQ(s.LogNum0, 6);
  const std::string cut = dir.write("cut.OLE", std::string(bytes.begin(), bytes.end() - 100));
  platform::clearFileRefusal();
  CChromixSave load(&target, 0, &s);
  CChromixSaveParameter back;
  EXPECT_EQ(load.Load(cut.c_str(), &back, &dazuPool()), -4);
  EXPECT_EQ(platform::lastFileRefusal(), cut + ": the file is cut short or damaged in its DAZU section");
  EXPECT_EQ(groupCount(), groups);
}

// Tags, a missing set, and the window that shows the saved group.
TEST(DazuFile, TagsAndTheSetOfTheSavedWindow) {
  OleFixture f;
  TempFolder dir;
  const std::string path = dir.file("a.OLE");
  ASSERT_EQ(f.save().Save(path.c_str(), &f.record, &dazuPool()), 0);
  std::vector<uint8_t> bytes = fileBytes(path);
  struct TagCase {
    const char* tag;
    int result;
  } tags[] = {{"OLE ", 0}, {"ole ", 0}, {"OlE ", 0}, {"ABS ", -2}, {"COL ", -2}};
  for (const TagCase& c : tags) {
    std::vector<uint8_t> b = bytes;
    std::memcpy(b.data(), c.tag, 4);
    CChromixSave load(&f.sets, 0, &f.settings);
    CChromixSaveParameter back;
    EXPECT_EQ(load.Parse(b.data(), b.size(), "t.OLE", &back, &dazuPool()), c.result) << c.tag;
    if (back.nGroup > 0) dazuPool().DeleteGroupID(back.nGroup);
  }
  // A load into no set: the set list is not touched.
  {
    FakeDazuSets none;
    CChromixSave load(&none, 0, &f.settings);
    CChromixSaveParameter back;
    EXPECT_EQ(load.Load(path.c_str(), &back, &dazuPool()), 0);
    EXPECT_FALSE(load.DazuSectionRead());
    EXPECT_EQ(none.loads, 0);
    dazuPool().DeleteGroupID(back.nGroup);
  }
  // A save without a set for its window: -4, no file, no text results.
  {
    const std::string lost = dir.file("lost.OLE");
    CChromixSave save = f.save(3);
    EXPECT_EQ(save.Save(lost.c_str(), &f.record, &dazuPool()), -4);
    EXPECT_FALSE(std::filesystem::exists(lost));
    EXPECT_FALSE(std::filesystem::exists(dir.file("lostDispMesData.txt")));
  }
  // Two windows: the codec saves the set of the window showing the group, whichever
  // window was activated last.
  colour::CDazuDataSet other = MakeSweep(1);
  other.conditionName = "Second window";
  f.sets.Add(other);
  const int otherGroup = makeSpectraGroup(1);
  std::vector<int> groupOfSet = {f.group, otherGroup};
  auto setOfGroup = [&](int g) {
    for (size_t i = 0; i < groupOfSet.size(); ++i)
      if (groupOfSet[i] == g) return static_cast<int>(i);
    return -1;
  };
  CLumivoltFileCodec codec(&f.sets, &f.settings, setOfGroup);
  for (int window : {0, 1}) {
    colour::CChromixSaveParameter r;
    r.nGroup = groupOfSet[static_cast<size_t>(window)];
    r.strComment = "w" + std::to_string(window);
    const std::string p = dir.file("win" + std::to_string(window) + ".OLE");
    ASSERT_EQ(codec.Save(p.c_str(), r, dazuPool()), 0);
    const std::vector<uint8_t> b = fileBytes(p);
    const std::vector<uint8_t> section = ComposeDazuDataSet(f.sets.sets[static_cast<size_t>(window)], f.settings);
    ASSERT_GE(b.size(), section.size());
    EXPECT_TRUE(std::equal(section.begin(), section.end(), b.end() - static_cast<long>(section.size()))) << window;
    const std::string disp = TempFolder::read(dir.file("win" + std::to_string(window) + "DispMesData.txt"));
    EXPECT_NE(disp.find(window == 0 ? "Condition A" : "Second window"), std::string::npos) << window;
    EXPECT_EQ(disp.find(window == 0 ? "Second window" : "Condition A"), std::string::npos) << window;
  }
  // A group no window shows: -4.
  colour::CChromixSaveParameter r;
  r.nGroup = otherGroup;
  groupOfSet[1] = -7;
  EXPECT_EQ(codec.Save(dir.file("none.OLE").c_str(), r, dazuPool()), -4);
  // Load through the codec: into the last set.
  colour::CChromixSaveParameter back;
  ASSERT_EQ(codec.Load(dir.file("win0.OLE").c_str(), back, dazuPool()), 0);
  EXPECT_EQ(f.sets.sets[1].conditionName, "Condition A");
  dazuPool().DeleteGroupID(back.nGroup);
  dazuPool().DeleteGroupID(otherGroup);
}

// The text results of a save: names, the LED mode's single file, and a failed text that
// answers -4 after the data file is complete.
TEST(DazuFile, TextResultsOfASave) {
  struct Case {
    int mode, measured;
    bool view;
    int result;
    bool disp, all;
  } cases[] = {
      {0, 3, true, 0, true, true},  {1, 3, true, 0, true, true},   {2, 3, true, 0, true, true},
      {3, 3, true, 0, true, false},
      // A data file written whole is saved: no text results without a measured point, the
      // displayed-data header alone without a result view (the full results beside it).
      {0, 0, true, 0, false, false}, {1, 3, false, 0, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode * 100 + c.measured * 10 + c.view);
    OleFixture f;
    f.sets.sets[0] = MakeSweep(c.mode);
    f.sets.sets[0].measuredPoints = c.measured;
    f.sets.views[0] = c.view;
    TempFolder dir;
    const std::string path = dir.file("Led01.OLE");
    EXPECT_EQ(f.save().Save(path.c_str(), &f.record, &dazuPool()), c.result);
    EXPECT_TRUE(std::filesystem::exists(path));  // the data file is complete either way
    EXPECT_EQ(std::filesystem::exists(dir.file("Led01DispMesData.txt")), c.disp);
    EXPECT_EQ(std::filesystem::exists(dir.file("Led01AllMesData.txt")), c.all);
    CChromixSave load(&f.sets, 0, &f.settings);
    CChromixSaveParameter back;
    EXPECT_EQ(load.Load(path.c_str(), &back, &dazuPool()), 0);
    EXPECT_TRUE(load.DazuSectionRead());
    dazuPool().DeleteGroupID(back.nGroup);
  }
}

}  // namespace
}  // namespace orvex::test
