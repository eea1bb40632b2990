// The module data files ".ABS", ".REF" and ".STD" of a fixed 2-frame, 5-point group: the
// bytes against golden files, save then load bit for bit with the entry's sources as
// files (Basix "NOT USED"), the tag rules, and a table of malformed files.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "basic_fixture.h"
#include "support/module_file_layout.h"

namespace orvex::test {
namespace {

using namespace orvex::basic;
using framework::CSovSaveParameter;

template <typename App>
class DataFiles : public BasicFixture<App> {
 protected:
  // The fixed group: 2 frames, 5 points, every kind the module keeps.
  HWND makeWindow() {
    auto keys = this->openWithWindows(1);
    framework::CSovMesControl* c = this->control(keys[0]);
    auto& pool = this->app.DataPool();
    tagGROUPINFO info{};
    info.wPoints = 5;
    this->app.PrepareGroupInfo(&info, 2);
    info.bDark = 1;
    info.bWavelength = 1;
    std::strcpy(info.szTextA, "fixed");
    pool.ClearGroup(c->nGroup);
    EXPECT_TRUE(pool.AllocGroup(c->nGroup, &info));
    const double x[5] = {400.0, 400.5, 401.0, 401.5, 402.0};
    const double cal[5] = {1.0, 0.5, 0.25, 0.125, 1.0 / 3.0};
    pool.SetGroupData(c->nGroup, GROUPITEM_XAXIS, x, sizeof x);
    pool.SetGroupData(c->nGroup, GROUPITEM_CALIB, cal, sizeof cal);
    for (int kind : {10, 11, 12, 13, 14})
      for (int f = 0; f < 2; ++f)
        if (double* b = pool.GetBlockDataPtr(c->nGroup, f, kind))
          for (int i = 0; i < 5; ++i) b[i] = kind * 1000.0 + f * 100.0 + i + 0.1;
    c->strComment = "comment";
    c->strInformation = "Exposure 1 ms";
    c->MeasUnit()->strCalibrationFile = "/data/cal.txp";
    c->MeasUnit()->nCalibration = 1;
    return keys[0];
  }
  std::vector<uint8_t> compose(int group) {
    CSovParameterHolder holder;
    EXPECT_TRUE(this->app.FillSaveParameter(&holder.record, group));
    holder.record.windowSize.rect = RECT{10, 20, 610, 500};
    holder.record.windowSize.heights.assign(holder.record.windowSize.heights.size(), 120);
    CBasicSave save(this->app.Profile());
    std::vector<uint8_t> bytes;
    EXPECT_EQ(save.Compose(&holder.record, &this->app.DataPool(), &bytes), 0);
    return bytes;
  }
  struct CSovParameterHolder {
    CSovSaveParameter record;
  };
  std::string goldenPath() const {
    return std::string(BASIC_GOLDEN_DIR) + "fixed_2x5" + this->app.Profile().extension;
  }
};

using Apps = ::testing::Types<CAbsApp, CRefApp, CStdApp>;
TYPED_TEST_SUITE(DataFiles, Apps);

TYPED_TEST(DataFiles, BytesMatchTheGoldenFile) {
  HWND key = this->makeWindow();
  std::vector<uint8_t> bytes = this->compose(this->control(key)->nGroup);
  ASSERT_FALSE(bytes.empty());
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 8), std::string(this->app.Profile().fileTag) + "0110");
  // The file names the window's group, whose number the data pool hands out: the same
  // window on another group tells where, and the golden file holds 0 there.
  framework::CSovMesControl* c = this->control(key);
  const int first = c->nGroup;
  const int other = this->app.DataPool().CreateGroupID();
  ASSERT_TRUE(this->app.DataPool().CopyGroup(first, other));
  c->nGroup = other;
  std::vector<uint8_t> moved = this->compose(other);
  c->nGroup = first;
  ASSERT_EQ(moved.size(), bytes.size());
  // The group number field holds the number whole, as wide as it is (the pool's numbers
  // grow with every group a program makes).
  size_t field = 0;
  for (const auto& [name, at] : walkLayout(bytes).marks)
    if (name == "group number") field = at;
  ASSERT_GT(field, 0u);
  int32_t stored = 0;
  std::memcpy(&stored, bytes.data() + field, 4);
  EXPECT_EQ(stored, first);
  int differing = 0;
  for (size_t i = 0; i < bytes.size(); ++i)
    if (bytes[i] != moved[i]) {
      ++differing;
      EXPECT_TRUE(i >= field && i < field + 4) << "byte " << i;
    }
  EXPECT_LE(differing, 4);
  EXPECT_GE(differing, 1);
  std::fill_n(bytes.begin() + static_cast<long>(field), 4, uint8_t{0});
  if (std::getenv("ORVEX_WRITE_GOLDEN")) {
    std::ofstream(this->goldenPath(), std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                              static_cast<std::streamsize>(bytes.size()));
  }
  EXPECT_EQ(bytes, readBytes(this->goldenPath()));
}

TYPED_TEST(DataFiles, SaveThenLoadGivesBlocksAndAxesBitForBit) {
  auto& app = this->app;
  HWND key = this->makeWindow();
  framework::CSovMesControl* c = this->control(key);
  const std::string path = this->folder.file(std::string("saved") + app.Profile().extension);
  ASSERT_EQ(app.SaveModuleFile(path.c_str(), c->nGroup, 0), 0);
  // The same group through a second window.
  HWND second = app.CreateUI(APLMOD_MODULE_NUMBER, 0, 1);
  framework::CSovMesControl* d = this->control(second);
  ASSERT_NE(d, nullptr);
  ASSERT_EQ(app.LoadModuleFile(path.c_str(), d->nGroup), 0);
  auto& pool = app.DataPool();
  tagGROUPINFO a{}, b{};
  ASSERT_TRUE(pool.GetGroupInformation(c->nGroup, &a));
  ASSERT_TRUE(pool.GetGroupInformation(d->nGroup, &b));
  // Counts, points and texts (offsets 0 to 284) and the four correction flags.
  // Counts, points and texts; a loaded group carries the loader's own correction flags.
  for (size_t i = 0; i < offsetof(tagGROUPINFO, bDark); ++i)
    ASSERT_EQ(reinterpret_cast<const uint8_t*>(&a)[i], reinterpret_cast<const uint8_t*>(&b)[i]) << "byte " << i;
  for (int item : {GROUPITEM_XAXIS, GROUPITEM_CALIB})
    EXPECT_EQ(std::memcmp(pool.GetGroupDataPtr(c->nGroup, item), pool.GetGroupDataPtr(d->nGroup, item), 40), 0);
  for (int kind : {10, 11, 12, 13, 14})
    for (int f = 0; f < 2; ++f) {
      const double* x = pool.GetBlockDataPtr(c->nGroup, f, kind);
      const double* y = pool.GetBlockDataPtr(d->nGroup, f, kind);
      ASSERT_EQ(x == nullptr, y == nullptr) << kind;
      if (x) EXPECT_EQ(std::memcmp(x, y, 40), 0) << kind;
    }
  const int source = app.Profile().kind == BasicKind::Standard ? 0 : -1;
  EXPECT_EQ(d->GetFirstUnit(), source);
  EXPECT_EQ(d->GetSecondUnit(), source);
  EXPECT_EQ(d->MeasUnit()->strCalibrationFile, "/data/cal.txp");
  EXPECT_EQ(d->strComment, "comment");
  EXPECT_EQ(d->strInformation, "Exposure 1 ms");
  // Another extension goes to the host's formats.
  const std::string bip = this->folder.file("saved.bip");
  app.SaveModuleFile(bip.c_str(), c->nGroup, 0);
  ASSERT_FALSE(this->host.saves().empty());
  EXPECT_EQ(this->host.saves().back().path.substr(0, 9), "/data/Run");
  EXPECT_EQ(app.SaveModuleFile(nullptr, c->nGroup, 0), -1);
  EXPECT_EQ(app.LoadModuleFile(nullptr, c->nGroup), -1);
}

// A file of a later version (9999) is refused whole: the window's group, comment and
// sources stay as they were, and the refusal names the file and why (for the host's
// message).
TYPED_TEST(DataFiles, ALaterVersionIsRefusedAndChangesNothing) {
  auto& app = this->app;
  HWND key = this->makeWindow();
  framework::CSovMesControl* c = this->control(key);
  const std::string path = this->folder.file(std::string("later") + app.Profile().extension);
  ASSERT_EQ(app.SaveModuleFile(path.c_str(), c->nGroup, 0), 0);
  std::string bytes = TempFolder::read(path);
  bytes.replace(4, 4, "9999");
  this->folder.write(std::string("later") + app.Profile().extension, bytes);
  tagGROUPINFO before{}, after{};
  ASSERT_TRUE(app.DataPool().GetGroupInformation(c->nGroup, &before));
  const std::vector<double> x(app.DataPool().GetGroupDataPtr(c->nGroup, GROUPITEM_XAXIS),
                              app.DataPool().GetGroupDataPtr(c->nGroup, GROUPITEM_XAXIS) + 5);
  c->strComment = "kept";
  platform::clearFileRefusal();
  EXPECT_EQ(app.LoadModuleFile(path.c_str(), c->nGroup), -2);
  EXPECT_EQ(platform::lastFileRefusal(), path + ": version 9999 is not known (this program reads up to 110)");
  ASSERT_TRUE(app.DataPool().GetGroupInformation(c->nGroup, &after));
  EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);
  EXPECT_EQ(std::memcmp(app.DataPool().GetGroupDataPtr(c->nGroup, GROUPITEM_XAXIS), x.data(), 40), 0);
  EXPECT_EQ(c->strComment, "kept");
}

class AbsFiles : public DataFiles<CAbsApp> {};

TEST_F(AbsFiles, TagsAndMalformedFiles) {
  HWND key = makeWindow();
  std::vector<uint8_t> good = compose(control(key)->nGroup);
  CBasicSave save(app.Profile());
  auto parse = [&](std::vector<uint8_t> bytes) {
    CSovSaveParameter record;
    // An exact-size heap copy: a read past its end is caught by the address sanitizer.
    std::unique_ptr<uint8_t[]> copy(new uint8_t[bytes.size() ? bytes.size() : 1]);
    if (!bytes.empty()) std::memcpy(copy.get(), bytes.data(), bytes.size());
    int r = save.Parse(copy.get(), bytes.size(), "/x.ABS", &record, &app.DataPool());
    if (r == 0) app.DataPool().DeleteGroupID(record.nGroup);
    else EXPECT_EQ(record.nGroup, -1);
    return r;
  };
  ASSERT_EQ(parse(good), 0);
  std::vector<uint8_t> lower = good;
  std::memcpy(lower.data(), "abs ", 4);
  EXPECT_EQ(parse(lower), 0);
  std::vector<uint8_t> other = good;
  std::memcpy(other.data(), "REF ", 4);
  EXPECT_EQ(parse(other), -2);
  // The golden file's layout, walked field by field: where each section and record
  // begins. The walk ends exactly at the end of the file.
  const FileLayout layout = walkLayout(good);
  ASSERT_EQ(layout.end, good.size());
  auto at = [&](const std::string& name) {
    for (const auto& [n, offset] : layout.marks)
      if (n == name) return offset;
    ADD_FAILURE() << "no " << name;
    return size_t{0};
  };
  // Cut at every section and record boundary, one byte after it, inside every part of the
  // group section and one byte short of the end: the read stops with -4 and leaves no
  // group. (The parse works on an exact-size heap copy: the sanitizer build catches a
  // read past its end.)
  std::vector<size_t> cuts{good.size() - 1};
  for (size_t k = 0; k < layout.marks.size(); ++k) {
    const size_t from = layout.marks[k].second;
    const size_t to = k + 1 < layout.marks.size() ? layout.marks[k + 1].second : layout.end;
    cuts.push_back(from);
    cuts.push_back(from + 1);
    if (from >= at("group information")) cuts.push_back((from + to) / 2);
  }
  for (size_t cut : cuts) {
    ASSERT_LT(cut, good.size());
    EXPECT_EQ(parse(std::vector<uint8_t>(good.begin(), good.begin() + static_cast<long>(cut))), -4) << "cut at " << cut;
  }
  // Damaged fields: each answers its own code; none reads past the end.
  auto int32 = [](int32_t v) {
    std::vector<uint8_t> b(4);
    std::memcpy(b.data(), &v, 4);
    return b;
  };
  auto word = [](uint16_t v) { return std::vector<uint8_t>{static_cast<uint8_t>(v & 0xFF), static_cast<uint8_t>(v >> 8)}; };
  auto digits = [](const char* d) { return std::vector<uint8_t>(d, d + 4); };
  struct Patch {
    const char* name;
    std::string field;
    size_t offset;  // bytes after the field's start
    std::vector<uint8_t> bytes;
    int result;
  };
  const Patch patches[] = {
      // Header lengths that are not 1 to 16383 in four digits give an empty text whose
      // bytes are not skipped: the records then start inside the text and fail.
      {"header length digits 12x4", "header text 1", 0, digits("12x4"), -4},
      {"header length 0000", "header text 1", 0, digits("0000"), -4},
      {"header length 9999 past the end", "header text 2", 0, digits("9999"), -4},
      {"header length one short", "header text 1", 0, digits("0006"), -4},
      // Record texts: 0 and negative lengths are empty texts, 16384 is longer than what
      // is left of the file.
      {"record text length 0", "settings text 1", 0, int32(0), -4},
      {"record text length -1", "calibration file", 0, int32(-1), -4},
      {"record text length 16384", "settings text 1", 0, int32(16384), -4},
      {"record text length huge", "view reserved text", 0, int32(0x7fffffff), -4},
      // Counts beyond the slots or the bytes that follow.
      {"judge conditions 4", "judge set", 0, int32(4), -4},
      {"judge conditions huge", "judge set", 0, int32(0x7fffffff), -4},
      {"judge conditions negative", "judge set", 0, int32(-1), -4},
      {"pane count huge", "window size", 16, int32(0x7fffffff), -4},
      {"pane count negative", "window size", 16, int32(-2), -4},
      {"view count huge", "view count", 0, int32(0x7fffffff), -4},
      {"view count one more", "view count", 0, int32(static_cast<int32_t>(layout.views + 1)), -4},
      // Too few views: the reader takes the view records' bytes for the group section,
      // which here happens to describe a small whole group.
      {"view count 0", "view count", 0, int32(0), 0},
      {"points huge", "group information", offsetof(tagGROUPINFO, wPoints), word(0xFFFF), -4},
      {"sample blocks huge", "group information", offsetof(tagGROUPINFO, wSampleCount), word(0xFFFF), -4},
      {"dark blocks huge", "group information", offsetof(tagGROUPINFO, wDarkCount), word(0xFFFF), -4},
      {"extra blocks above the frames", "group information", offsetof(tagGROUPINFO, wExtraCount), word(3), -4},
      {"points 0", "group information", offsetof(tagGROUPINFO, wPoints), word(0), -4},
  };
  for (const Patch& p : patches) {
    std::vector<uint8_t> bad = good;
    const size_t where = at(p.field) + p.offset;
    ASSERT_LE(where + p.bytes.size(), bad.size()) << p.name;
    std::copy(p.bytes.begin(), p.bytes.end(), bad.begin() + static_cast<long>(where));
    EXPECT_EQ(parse(bad), p.result) << p.name;
  }
  // A record text of exactly 16384 bytes that are there is read whole.
  {
    std::vector<uint8_t> longer(good.begin(), good.begin() + static_cast<long>(at("settings text 1")));
    const std::vector<uint8_t> length = int32(16384);
    longer.insert(longer.end(), length.begin(), length.end());
    longer.insert(longer.end(), 16384, 'x');
    int32_t old = 0;
    std::memcpy(&old, good.data() + at("settings text 1"), 4);
    longer.insert(longer.end(), good.begin() + static_cast<long>(at("settings text 1") + 4 + static_cast<size_t>(old)),
                  good.end());
    CSovSaveParameter record;
    ASSERT_EQ(save.Parse(longer.data(), longer.size(), "/x.ABS", &record, &app.DataPool()), 0);
    EXPECT_EQ(record.strSetting1, std::string(16384, 'x'));
    EXPECT_GT(record.nGroup, 0);
    app.DataPool().DeleteGroupID(record.nGroup);
  }
}

}  // namespace
}  // namespace orvex::test
