// Bandview's files: the ".SPA" module data file of a fixed 3-channel, 5-point window against
// its golden file, written and read back into another window (position, splitter heights,
// texts, view settings, every block bit for bit), the extension rules, another tag, a table
// of malformed files (each a defined code, the window unchanged); the ".spt" result tables of
// 3 channels in percent and 2 channels in decibel against their golden files; and the
// channel colours of spectra beyond the 32-entry colour table.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include <QSplitter>

#include "bandview_fixture.h"
#include "framework/window/viewdata_link.h"
#include "modules/specan/app/files.h"
#include "support/module_file_layout.h"

namespace orvex::test {
namespace {

using framework::CSovSaveParameter;

constexpr int kFilePoints = 5;

std::string goldenPath(const std::string& name) { return std::string(SPECAN_GOLDEN_DIR) + name; }

// Compares with the golden file (rewritten when ORVEX_WRITE_GOLDEN is set).
void expectGolden(const std::vector<uint8_t>& bytes, const std::string& name) {
  if (std::getenv("ORVEX_WRITE_GOLDEN"))
    std::ofstream(goldenPath(name), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  EXPECT_EQ(bytes, readBytes(goldenPath(name))) << name;
}

std::vector<uint8_t> bytesOf(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

struct BandviewFiles : BandviewFixture {
  void SetUp() override {
    BandviewFixture::SetUp();
    key = openWith("", true);
  }
  // The window's group: channels data, result, reference blocks of 5 points with values of
  // their own; x axis and calibration item; texts.
  void fill(HWND window, int channels, double firstResult = -1.0) {
    specan::CBandviewControl* c = control(window);
    auto& pool = app.DataPool();
    tagGROUPINFO info{};
    info.wPoints = kFilePoints;
    app.PrepareGroupInfo(&info, channels);
    info.bWavelength = 1;
    std::strcpy(info.szTextA, "coupler");
    pool.ClearGroup(c->nGroup);
    ASSERT_TRUE(pool.AllocGroup(c->nGroup, &info));
    const double x[kFilePoints] = {1540.0, 1545.0, 1550.0, 1555.0, 1560.0};
    const double cal[kFilePoints] = {1.0, 0.5, 0.25, 0.125, 1.0 / 3.0};
    pool.SetGroupData(c->nGroup, GROUPITEM_XAXIS, x, sizeof x);
    pool.SetGroupData(c->nGroup, GROUPITEM_CALIB, cal, sizeof cal);
    for (int kind : {10, 11, 12, 13})
      for (int f = 0; f < channels; ++f)
        if (double* b = pool.GetBlockDataPtr(c->nGroup, f, kind))
          for (int i = 0; i < kFilePoints; ++i) b[i] = kind * 10.0 + f + 0.1 * i + 0.01;
    if (firstResult >= 0)
      for (int f = 0; f < channels; ++f)
        for (int i = 0; i < kFilePoints; ++i) pool.GetBlockDataPtr(c->nGroup, f, 11)[i] = f == 0 ? firstResult : 0.25;
    c->strComment = "coupler under test";
    c->strInformation = "Exposure 10 ms";
  }
  std::vector<uint8_t> compose(HWND window) {
    CSovSaveParameter record;
    EXPECT_TRUE(app.GetSaveParameter(&record, control(window)->nGroup));
    record.windowSize.rect = RECT{10, 20, 610, 500};
    record.windowSize.heights.assign(record.windowSize.heights.size(), 120);
    specan::CBandviewSave save;
    std::vector<uint8_t> bytes;
    EXPECT_EQ(save.Compose(&record, &app.DataPool(), &bytes), 0);
    return bytes;
  }
  // What a failed load must leave alone.
  struct Snapshot {
    std::vector<uint8_t> info;
    std::vector<double> blocks;
    std::string comment;
    uint16_t mask;
    QRect geometry;
    bool operator==(const Snapshot&) const = default;
  };
  Snapshot snapshot(HWND window) {
    specan::CBandviewControl* c = control(window);
    Snapshot s;
    tagGROUPINFO info{};
    app.DataPool().GetGroupInformation(c->nGroup, &info);
    s.info.assign(reinterpret_cast<uint8_t*>(&info), reinterpret_cast<uint8_t*>(&info) + offsetof(tagGROUPINFO, bDark));
    for (int kind : {10, 11, 12})
      for (int f = 0; f < info.wSampleCount; ++f)
        if (const double* b = app.DataPool().GetBlockDataPtr(c->nGroup, f, kind)) s.blocks.insert(s.blocks.end(), b, b + info.wPoints);
    s.comment = c->strComment;
    s.mask = c->wDisplayMask;
    s.geometry = app.Frame(window)->geometry();
    return s;
  }
  HWND key = 0;
};

TEST_F(BandviewFiles, ModuleFileBytesMatchTheGoldenFile) {
  fill(key, 3);
  std::vector<uint8_t> bytes = compose(key);
  ASSERT_GT(bytes.size(), 8u);
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 8), "SPAN0110");
  const FileLayout layout = walkLayout(bytes);
  ASSERT_EQ(layout.end, bytes.size());
  // The group number (handed out by the data pool) is 0 in the golden file.
  for (const auto& [name, at] : layout.marks)
    if (name == "group number") std::fill_n(bytes.begin() + static_cast<long>(at), 4, uint8_t{0});
  expectGolden(bytes, "fixed_3x5.SPA");
}

TEST_F(BandviewFiles, WrittenAndReadBackIntoAnotherWindow) {
  fill(key, 3);
  specan::CBandviewControl* c = control(key);
  specan::CBandviewFrm* f = app.Frame(key);
  f->setGeometry(30, 40, 700, 520);
  QList<int> sizes = f->Splitter()->sizes();
  for (int i = 0; i < sizes.size(); ++i) sizes[i] = 60 + 10 * i;
  f->Splitter()->setSizes(sizes);
  sizes = f->Splitter()->sizes();
  framework::CSovMesGrpViewData* view = framework::FindViewData(c, 0x0004);
  ASSERT_NE(view, nullptr);
  view->param.nUnitTypeY = 9;
  view->param.strTitle = "coupler title";
  const std::string path = folder.file("saved.SpA");
  ASSERT_EQ(app.WriteModuleFile(path.c_str(), c->nGroup), 0);
  EXPECT_EQ(TempFolder::read(path).substr(0, 8), "SPAN0110");

  HWND second = app.CreateUI(APLMOD_MODULE_NUMBER, 0, 1);
  specan::CBandviewControl* d = control(second);
  ASSERT_NE(d, nullptr);
  ASSERT_EQ(app.ReadModuleFile(path.c_str(), d->nGroup), 0);
  specan::CBandviewFrm* g = app.Frame(second);
  EXPECT_EQ(g->geometry(), f->geometry());
  EXPECT_EQ(g->Splitter()->sizes(), sizes);
  EXPECT_EQ(d->strComment, "coupler under test");
  EXPECT_EQ(d->strInformation, "Exposure 10 ms");
  EXPECT_EQ(d->strFilePath, path);
  framework::CSovMesGrpViewData* loaded = framework::FindViewData(d, 0x0004);
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->param.nUnitTypeY, 9);
  EXPECT_EQ(loaded->param.strTitle, "coupler title");
  auto& pool = app.DataPool();
  tagGROUPINFO a{}, b{};
  ASSERT_TRUE(pool.GetGroupInformation(c->nGroup, &a));
  ASSERT_TRUE(pool.GetGroupInformation(d->nGroup, &b));
  EXPECT_EQ(std::memcmp(&a, &b, offsetof(tagGROUPINFO, bDark)), 0);
  for (int item : {GROUPITEM_XAXIS, GROUPITEM_CALIB})
    EXPECT_EQ(std::memcmp(pool.GetGroupDataPtr(c->nGroup, item), pool.GetGroupDataPtr(d->nGroup, item), 40), 0);
  for (int kind : {10, 11, 12, 13})
    for (int i = 0; i < 3; ++i) {
      const double* x = pool.GetBlockDataPtr(c->nGroup, i, kind);
      const double* y = pool.GetBlockDataPtr(d->nGroup, i, kind);
      ASSERT_TRUE(x && y) << kind;
      EXPECT_EQ(std::memcmp(x, y, 40), 0) << kind;
    }
  EXPECT_EQ(app.WriteModuleFile(nullptr, c->nGroup), -1);
  EXPECT_EQ(app.ReadModuleFile(nullptr, c->nGroup), -1);
}

TEST_F(BandviewFiles, ExtensionsTagsAndMissingItems) {
  fill(key, 3);
  const int group = control(key)->nGroup;
  struct Case {
    const char* name;
    const char* start;  // of the file written; null: the framework's save (nothing here)
  };
  const Case cases[] = {{"a.SPA", "SPAN0110"}, {"a.spa", "SPAN0110"}, {"a.SpA", "SPAN0110"},
                        {"a.spt", "Wave\t"},   {"a.SPT", nullptr},     {"a.Spt", nullptr}};
  for (const Case& k : cases) {
    host.clearSaves();
    const std::string path = folder.file(k.name);
    app.WriteModuleFile(path.c_str(), group);
    if (k.start) {
      EXPECT_EQ(TempFolder::read(path).substr(0, std::strlen(k.start)), k.start) << k.name;
      EXPECT_TRUE(host.saves().empty()) << k.name;
    } else {
      EXPECT_FALSE(host.saves().empty()) << k.name;
    }
  }
  // Another tag: -2 and the window as it was.
  std::string other = TempFolder::read(folder.file("a.SPA"));
  other.replace(0, 4, "ABS ");
  folder.write("other.SPA", other);
  const Snapshot before = snapshot(key);
  EXPECT_EQ(app.ReadModuleFile(folder.file("other.SPA").c_str(), group), -2);
  EXPECT_TRUE(snapshot(key) == before);
  // No path or no group: -1.
  EXPECT_EQ(app.WriteResultTable(nullptr, group), -1);
  EXPECT_EQ(app.WriteResultTable(folder.file("none.spt").c_str(), 987654), -1);
  // A table that cannot be written: -1.
  EXPECT_EQ(app.WriteResultTable((folder.file("no-such-folder") + "/t.spt").c_str(), group), -1);
}

TEST_F(BandviewFiles, MalformedModuleFilesGiveACodeAndLeaveTheWindow) {
  fill(key, 3);
  const int group = control(key)->nGroup;
  const std::string goodPath = folder.file("good.SPA");
  ASSERT_EQ(app.WriteModuleFile(goodPath.c_str(), group), 0);
  const std::string goodText = TempFolder::read(goodPath);
  const std::vector<uint8_t> good = bytesOf(goodText);
  const FileLayout layout = walkLayout(good);
  ASSERT_EQ(layout.end, good.size());
  auto at = [&](const std::string& name) {
    for (const auto& [n, offset] : layout.marks)
      if (n == name) return offset;
    ADD_FAILURE() << "no " << name;
    return size_t{0};
  };
  // Loads into a second window; what the window holds is compared before and after.
  HWND second = app.CreateUI(APLMOD_MODULE_NUMBER, 0, 1);
  ASSERT_NE(control(second), nullptr);
  const int into = control(second)->nGroup;
  const Snapshot before = snapshot(second);
  auto load = [&](const std::vector<uint8_t>& bytes) {
    folder.write("bad.SPA", std::string(bytes.begin(), bytes.end()));
    return app.ReadModuleFile(folder.file("bad.SPA").c_str(), into);
  };
  // Cut at every section boundary, one byte after it, inside every part of the group and
  // one byte short of the end.
  std::vector<size_t> cuts{good.size() - 1, 0, 4};
  for (size_t k = 0; k < layout.marks.size(); ++k) {
    const size_t from = layout.marks[k].second;
    const size_t to = k + 1 < layout.marks.size() ? layout.marks[k + 1].second : layout.end;
    cuts.push_back(from);
    cuts.push_back(from + 1);
    if (from >= at("group information")) cuts.push_back((from + to) / 2);
  }
  for (size_t cut : cuts) {
    const int r = load(std::vector<uint8_t>(good.begin(), good.begin() + static_cast<long>(cut)));
    EXPECT_LT(r, 0) << "cut at " << cut;
    EXPECT_TRUE(snapshot(second) == before) << "cut at " << cut;
  }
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
    size_t offset;
    std::vector<uint8_t> bytes;
    int result;
  };
  const Patch patches[] = {
      {"header length 9999 past the end", "header text 2", 0, digits("9999"), -4},
      {"header length 0000", "header text 1", 0, digits("0000"), -4},
      {"record text length huge", "settings text 1", 0, int32(0x7fffffff), -4},
      {"record text length past the end", "view reserved text", 0, int32(static_cast<int32_t>(good.size())), -4},
      {"judge conditions huge", "judge set", 0, int32(0x7fffffff), -4},
      {"pane count huge", "window size", 16, int32(0x7fffffff), -4},
      {"view count huge", "view count", 0, int32(0x7fffffff), -4},
      // One view more: the reader takes the group's first bytes for it and the rest for a
      // group that cannot be put into the window.
      {"view count one more", "view count", 0, int32(static_cast<int32_t>(layout.views + 1)), -10},
      {"points 0", "group information", offsetof(tagGROUPINFO, wPoints), word(0), -4},
      {"points huge", "group information", offsetof(tagGROUPINFO, wPoints), word(0xFFFF), -4},
      {"data blocks huge", "group information", offsetof(tagGROUPINFO, wSampleCount), word(0xFFFF), -4},
      {"reference blocks huge", "group information", offsetof(tagGROUPINFO, wReferenceCount), word(0xFFFF), -4},
      // No data blocks is a group without channels (the rest of the file is not read): it
      // loads, and the window then holds no spectra.
      {"data blocks 0", "group information", offsetof(tagGROUPINFO, wSampleCount), word(0), 0},
  };
  for (const Patch& p : patches) {
    std::vector<uint8_t> bad = good;
    const size_t where = at(p.field) + p.offset;
    ASSERT_LE(where + p.bytes.size(), bad.size()) << p.name;
    std::copy(p.bytes.begin(), p.bytes.end(), bad.begin() + static_cast<long>(where));
    EXPECT_EQ(load(bad), p.result) << p.name;
    if (p.result != 0) EXPECT_TRUE(snapshot(second) == before) << p.name;
  }
  // A rectangle or pane heights no screen has (found by fuzzing: the size overflowed): the
  // file loads, the window keeps its place and size.
  {
    std::vector<uint8_t> bad = good;
    const std::vector<uint8_t> rect[] = {int32(INT32_MIN + 10), int32(0), int32(610), int32(INT32_MAX)};
    for (int k = 0; k < 4; ++k) std::copy(rect[k].begin(), rect[k].end(), bad.begin() + static_cast<long>(at("window size") + 4 * k));
    const std::vector<uint8_t> huge = int32(INT32_MAX);
    std::copy(huge.begin(), huge.end(), bad.begin() + static_cast<long>(at("window size") + 20));
    const QRect place = app.Frame(second)->geometry();
    EXPECT_EQ(load(bad), 0);
    EXPECT_EQ(app.Frame(second)->geometry(), place);
  }
  // Fewer view records than the window has views: the record cannot be applied (-10)
  // and nothing changes.
  ASSERT_EQ(load(good), 0);
  const Snapshot loaded = snapshot(second);
  {
    CSovSaveParameter record;
    ASSERT_TRUE(app.GetSaveParameter(&record, group));
    ASSERT_GT(record.GetViewCount(), 1);
    record.RemoveView(record.GetViewCount() - 1);
    specan::CBandviewSave save;
    std::vector<uint8_t> bytes;
    ASSERT_EQ(save.Compose(&record, &app.DataPool(), &bytes), 0);
    EXPECT_EQ(load(bytes), -10);
    EXPECT_TRUE(snapshot(second) == loaded);
  }
}

// Spectra beyond the 32 entries of the colour table take the default colour; an edit there
// changes that spectrum's line only. A 40-channel file shown with CmpAna and a 40-frame run
// without switch with CmpAna on.
TEST_F(BandviewFiles, FortyChannelsBeyondTheColourTable) {
  fill(key, 40);
  specan::CBandviewControl* c = control(key);
  c->graphColours[31] = RGB(1, 2, 3);
  const std::string path = folder.file("forty.SPA");
  ASSERT_EQ(app.WriteModuleFile(path.c_str(), c->nGroup), 0);
  HWND second = app.CreateUI(APLMOD_MODULE_NUMBER, 0, 1);
  specan::CBandviewControl* d = control(second);
  d->graphColours = c->graphColours;
  ASSERT_EQ(app.ReadModuleFile(path.c_str(), d->nGroup), 0);
  const auto table = d->graphColours;
  app.Frame(second)->SetCmpAna(1);
  framework::CSovMesGrpViewData* data = framework::FindViewData(d, 1);
  ASSERT_NE(data, nullptr);
  ASSERT_NE(data->GetFrameData(39), nullptr);
  EXPECT_EQ(data->GetFrameData(31)->style.crColor, RGB(1, 2, 3));
  for (int i : {32, 35, 39}) EXPECT_EQ(data->GetFrameData(i)->style.crColor, RGB(0, 128, 0)) << i;
  EXPECT_EQ(d->ChannelColour(32), RGB(0, 128, 0));
  EXPECT_EQ(d->ChannelColour(-1), RGB(0, 128, 0));
  d->SetChannelColourAt(33, RGB(9, 9, 9));
  d->SetChannelColourAt(40, RGB(9, 9, 9));
  EXPECT_EQ(d->graphColours, table);
  EXPECT_EQ(d->ChannelColour(33), RGB(0, 128, 0));
  d->SetChannelColourAt(2, RGB(9, 9, 9));
  EXPECT_EQ(d->ChannelColour(2), RGB(9, 9, 9));

  // A run of 40 frames without switch, CmpAna on.
  c->bDispCmpAna = 1;
  storeReference(key);
  host.units[0].repeat = 40;
  ASSERT_EQ(event(APLEV_MEASURE, nullptr, static_cast<int>(key)), 0);
  for (int i = 0; i < 40; ++i) host.frame(1, i, spectrum(i));
  host.end(1);
  drain();
  data = framework::FindViewData(c, 1);
  ASSERT_NE(data, nullptr);
  ASSERT_NE(data->GetFrameData(39), nullptr);
  EXPECT_EQ(data->GetFrameData(39)->style.crColor, RGB(0, 128, 0));
  EXPECT_EQ(data->GetFrameData(31)->style.crColor, RGB(1, 2, 3));
}

TEST_F(BandviewFiles, ResultTablesMatchTheirGoldenFiles) {
  // Three channels in percent: 17 fields, isolation "-".
  fill(key, 3);
  specan::CBandviewControl* c = control(key);
  framework::FindViewData(c, 0x0004)->param.nUnitTypeY = 10;
  ASSERT_EQ(app.WriteModuleFile(folder.file("three.spt").c_str(), c->nGroup), 0);
  const std::string three = TempFolder::read(folder.file("three.spt"));
  expectGolden(bytesOf(three), "three_channels_percent.spt");
  size_t lines = 0;
  for (size_t at = 0, next; (next = three.find("\r\n", at)) != std::string::npos; at = next + 2, ++lines) {
    const std::string line = three.substr(at, next - at);
    EXPECT_EQ(std::count(line.begin(), line.end(), '\t'), 16) << line;
    if (lines > 0) EXPECT_NE(line.find("\t-\t"), std::string::npos) << line;
  }
  EXPECT_EQ(lines, 1u + kFilePoints);
  EXPECT_EQ(three.substr(0, three.find("\r\n")),
            "Wave\tTransmittance1\tTransmittance2\tTransmittance3\tCouppling Ratio1\tCouppling Ratio2\tCouppling Ratio3\t"
            "Insertion Loss1\tInsertion Loss2\tInsertion Loss3\tExcess Loss\tISO\tData1\tData2\tData3\tReference\t"
            "Calibration");
  // Two channels in decibel: a transmittance of 0.5 is -3.010300, its insertion loss
  // 3.010300; the isolation is there.
  fill(key, 2, 0.5);
  framework::FindViewData(c, 0x0004)->param.nUnitTypeY = 9;
  ASSERT_EQ(app.WriteModuleFile(folder.file("two.spt").c_str(), c->nGroup), 0);
  const std::string two = TempFolder::read(folder.file("two.spt"));
  expectGolden(bytesOf(two), "two_channels_decibel.spt");
  const std::string second = two.substr(two.find("\r\n") + 2, two.find("\r\n", two.find("\r\n") + 2) - two.find("\r\n") - 2);
  EXPECT_EQ(second.substr(0, std::strlen("1540.000000\t-3.010300\t")), "1540.000000\t-3.010300\t") << second;
  EXPECT_NE(second.find("\t3.010300\t"), std::string::npos) << second;
  EXPECT_EQ(second.find("\t-\t"), std::string::npos) << second;
  // In percent the same transmittance is 50.000000.
  framework::FindViewData(c, 0x0004)->param.nUnitTypeY = 10;
  ASSERT_EQ(app.WriteResultTable(folder.file("two_percent.spt").c_str(), c->nGroup), 0);
  const std::string pct = TempFolder::read(folder.file("two_percent.spt"));
  EXPECT_NE(pct.find("\r\n1540.000000\t50.000000\t"), std::string::npos);
}

}  // namespace
}  // namespace orvex::test
