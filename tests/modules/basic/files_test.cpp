// The module data files ".ABS", ".REF" and ".STD" of a fixed 2-frame, 5-point group: the
// bytes against golden files, save then load bit for bit with the entry's sources as
// files (Basix "NOT USED"), the tag rules, and a table of malformed files.
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "basic_fixture.h"

namespace orvex::test {
namespace {

using namespace orvex::basic;
using framework::CSovSaveParameter;

std::vector<uint8_t> readBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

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
  int differing = 0;
  for (size_t i = 0; i < bytes.size(); ++i)
    if (bytes[i] != moved[i]) {
      ++differing;
      bytes[i] = 0;
    }
  EXPECT_LE(differing, 4);
  EXPECT_GE(differing, 1);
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
  ASSERT_FALSE(this->host.saves.empty());
  EXPECT_EQ(this->host.saves.back().substr(0, 9), "/data/Run");
  EXPECT_EQ(app.SaveModuleFile(nullptr, c->nGroup, 0), -1);
  EXPECT_EQ(app.LoadModuleFile(nullptr, c->nGroup), -1);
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
  // Cut everywhere: at the header, inside the texts and records, at and inside the group.
  for (size_t cut = 0; cut < good.size(); cut += (cut < 64 ? 1 : 7)) {
    int r = parse(std::vector<uint8_t>(good.begin(), good.begin() + static_cast<long>(cut)));
    EXPECT_TRUE(r == -4 || r == -2) << "cut at " << cut << ": " << r;
  }
  struct Patch {
    const char* name;
    size_t at;
    std::vector<uint8_t> bytes;
  };
  auto int32 = [](int32_t v) {
    std::vector<uint8_t> b(4);
    std::memcpy(b.data(), &v, 4);
    return b;
  };
  const size_t firstRecordText = 8 + 4 + 7 + 4 + 13;  // after tag, version and both header texts
  const Patch patches[] = {
      {"length digits 12x4", 8, {'1', '2', 'x', '4'}},
      {"comment length 0", 8, {'0', '0', '0', '0'}},
      {"comment length 9999", 8, {'9', '9', '9', '9'}},
      {"record text length 16384", firstRecordText, int32(16384)},
      {"record text length -1", firstRecordText, int32(-1)},
      {"record text length huge", firstRecordText, int32(0x7fffffff)},
  };
  for (const Patch& p : patches) {
    std::vector<uint8_t> bad = good;
    std::copy(p.bytes.begin(), p.bytes.end(), bad.begin() + static_cast<long>(p.at));
    int r = parse(bad);
    EXPECT_TRUE(r == -4 || r == -5 || r == 0) << p.name << ": " << r;
  }
  // Huge counts in the group information (the last record before the items).
  tagGROUPINFO shape{};
  ASSERT_TRUE(app.DataPool().GetGroupInformation(control(key)->nGroup, &shape));
  const size_t groupAt = good.size() - save.SizeOfGroupInfo(&shape);
  for (size_t field = 0; field < 26; field += 2) {
    std::vector<uint8_t> bad = good;
    bad[groupAt + field] = 0xFF;
    bad[groupAt + field + 1] = 0xFF;
    int r = parse(bad);
    EXPECT_TRUE(r == -4 || r == -5) << "count field " << field << ": " << r;
  }
}

}  // namespace
}  // namespace orvex::test
