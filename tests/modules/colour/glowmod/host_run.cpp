// Glowmod in an install tree with the host and the device module's simulated detector
// (debug mode, units at SCSI ids 0 and 2, the runnable tree's wavelength file of 300 to
// 900 nm): two sample runs compared (no reference run in the light-source build), the quantum-yield set written by
// 2304 (its table the runs' blocks, its quantum yield an independent computation from the
// table at the set's cursors), 4096 clearing the comparison, 524 loading the set again,
// and the auto-saved ".PLEL".
#include <QApplication>
#include <QWidget>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <mutex>
#include <algorithm>
#include <set>
#include <sstream>

#include "host/binding.h"
#include "host/host_fixture.h"
#include "orvex/datapool.h"
#include "platform/dialogs/file_dialog.h"
#include "platform/dialogs/message_box.h"
#include "platform/files.h"
#include "platform/window.h"

namespace orvex::test {
namespace {

namespace fs = std::filesystem;

// A quantum-yield set as written: its counts, cursor positions, names and table.
struct QuaSet {
  int entries = 0, points = 0;
  double cursor[4] = {0, 0, 0, 0};
  std::vector<std::string> names;  // the title line's, with their quantum yields
  std::vector<double> x;
  std::vector<std::vector<double>> y;
};

std::vector<std::string> fields(const std::string& line) {
  std::vector<std::string> out;
  std::string f;
  std::istringstream in(line);
  while (std::getline(in, f, '\t')) out.push_back(f);
  return out;
}

bool readSet(const std::string& path, QuaSet& s) {
  std::istringstream in(InstallTree::read(path));
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) {
    if (!l.empty() && l.back() == '\r') l.pop_back();
    lines.push_back(l);
  }
  if (lines.size() < 5) return false;
  const std::vector<std::string> head = fields(lines[2]);
  if (head.size() < 10) return false;
  s.entries = std::atoi(head[0].c_str());
  s.points = std::atoi(head[1].c_str());
  for (int c = 0; c < 4; ++c) s.cursor[c] = std::strtod(head[static_cast<size_t>(6 + c)].c_str(), nullptr);
  if (s.entries < 1 || lines.size() != static_cast<size_t>(5 + s.points)) return false;
  const std::vector<std::string> titles = fields(lines[4]);
  s.names.assign(titles.begin() + 1, titles.end());
  s.y.assign(static_cast<size_t>(s.entries), {});
  for (int j = 0; j < s.points; ++j) {
    const std::vector<std::string> v = fields(lines[static_cast<size_t>(5 + j)]);
    if (v.size() != static_cast<size_t>(s.entries + 1)) return false;
    s.x.push_back(std::strtod(v[0].c_str(), nullptr));
    for (int i = 0; i < s.entries; ++i) s.y[static_cast<size_t>(i)].push_back(std::strtod(v[static_cast<size_t>(i + 1)].c_str(), nullptr));
  }
  return true;
}

int nearest(const std::vector<double>& x, double at) {
  int best = 0;
  for (int i = 1; i < static_cast<int>(x.size()); ++i)
    if (std::fabs(x[static_cast<size_t>(i)] - at) < std::fabs(x[static_cast<size_t>(best)] - at)) best = i;
  return best;
}

// The photon-weighted sum of a .. b.
double weighted(const std::vector<double>& x, const std::vector<double>& y, int a, int b) {
  if (a > b) std::swap(a, b);
  const int n = static_cast<int>(x.size());
  double sum = 0;
  for (int i = a; i <= b; ++i) {
    const size_t k = static_cast<size_t>(i);
    double w = 0;
    if (a == b) w = i + 1 < n ? std::fabs(x[k + 1] - x[k]) : std::fabs(x[k] - x[k - 1]);
    else if (i == a) w = std::fabs(x[k + 1] - x[k]);
    else if (i == b) w = std::fabs(x[k] - x[k - 1]);
    else w = (std::fabs(x[k] - x[k - 1]) + std::fabs(x[k + 1] - x[k])) / 2;
    sum += x[k] * y[k] * w;
  }
  return sum;
}

// The quantum yield of entry i of the set, computed from its table at its cursors.
double quantumYield(const QuaSet& s, int i) {
  int c[4];
  for (int k = 0; k < 4; ++k) c[k] = nearest(s.x, s.cursor[k]);
  const auto& e0 = s.y[0];
  const auto& e = s.y[static_cast<size_t>(i)];
  const double l0 = weighted(s.x, e0, c[0], c[1]), el0 = weighted(s.x, e0, c[2], c[3]),
               r0 = weighted(s.x, e0, 0, s.points - 1);
  const double l = weighted(s.x, e, c[0], c[1]), el = weighted(s.x, e, c[2], c[3]);
  return ((el - el0) / (l0 - l)) * (l0 / r0) + el0 / r0;
}

double namedYield(const std::string& name) {
  const size_t at = name.find("(QY=");
  return at == std::string::npos ? NAN : std::strtod(name.c_str() + at + 4, nullptr);
}

class GlowmodHost : public ::testing::Test {
 protected:
  void TearDown() override {
    if (app) {
      platform::pumpFor(300);
      app->CloseAll();
      QCoreApplication::sendPostedEvents();
      app.reset();
    }
    platform::setMessageBoxHandler(nullptr);
    platform::setFileDialogHandler(nullptr);
    std::lock_guard<std::mutex> guard(lock);
    EXPECT_TRUE(boxes.empty()) << boxes[0];
  }
  void start(const std::string& mainKeys) {
    platform::setMessageBoxHandler([&](HWND, const std::string& text, const std::string&, unsigned) {
      std::lock_guard<std::mutex> guard(lock);
      boxes.push_back(text);
      return platform::IDOK;
    });
    fs::copy_file(DETCORE_LIBRARY, tree.file("libDetcore.so"));
    tree.addLibrary(ORVEX_BIN, "libGlowmod.so");
    for (const char* lib : {"libDatapool.so", "libPlotline.so", "libPlotstack.so", "libPlotpair.so"})
      fs::create_symlink(std::string(ORVEX_BIN) + "/" + lib, tree.file(lib));
    fs::copy_file(std::string(RUNTREE_DIR) + "/Simulated.wc", tree.file("Simulated.wc"));
    // File type 2: the module's first file type (".PLEL"), the auto-save's extension.
    tree.writeFactoryIni(
        "[About]\r\nSoftwareName=Orvex\r\n[ORVEX_DEVICE]\r\nDetector=Detcore.dll\r\n"
        "[ORVEX_APPLICATION]\r\nPL/EL=Glowmod.dll\r\n[Main]\r\nMonitorStart=FALSE\r\nFileType=2\r\n");
    tree.write("FactoryDefault/Detcore.ini", "[DebugMode]\r\nDebug=1\r\nUse SCSI ID=0,2\r\n");
    tree.write("FactoryDefault/Glowmod.ini", "[Main]\r\nLanguage=ENGLISH\r\n" + mainKeys);
    app = std::make_unique<host::COrvexApp>(ui, tree.exe());
    ASSERT_TRUE(app->InitInstance());
    m = app->settings().modules[0].hModule;
    ASSERT_NE(m, 0u);
    std::set<int> found;
    for (QWidget* w : QApplication::allWidgets())
      if (HWND key = platform::windowHandleOf(w); key && groupOf(static_cast<int>(key)) > 0)
        found.insert(static_cast<int>(key));
    keys.assign(found.begin(), found.end());
    ASSERT_FALSE(keys.empty());
  }
  int groupOf(int key) { return host::apl::DoEventAction(m, APLMOD_MODULE_NUMBER, APLEV_WINDOW_CHECK, nullptr, key, 0); }
  int event(uint16_t code, int key, void* data = nullptr) {
    return host::apl::DoEventAction(m, APLMOD_MODULE_NUMBER, code, data, key, 0);
  }
  int hostCall(uint16_t code, void* data, int p1, int p2) { return app->HostCommand(m, APLMOD_MODULE_NUMBER, code, data, p1, p2); }
  static bool waitFor(const std::function<bool()>& done) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    platform::pumpUntil([&] { return done() || std::chrono::steady_clock::now() > deadline; }, UINT32_MAX);
    return done();
  }
  ::testing::AssertionResult run(uint16_t code, int key, int group, int frames) {
    if (int answer = event(code, key); answer != 0) return ::testing::AssertionFailure() << code << " answered " << answer;
    if (!waitFor([&] { return !app->IsMeasuring() && Datapool_GetBlockCount(group, BLOCKKIND_SAMPLE) == frames; }))
      return ::testing::AssertionFailure() << "blocks " << Datapool_GetBlockCount(group, BLOCKKIND_SAMPLE);
    platform::pumpFor(800);  // the unit's end event reaches the module after the host's list
    return ::testing::AssertionSuccess();
  }
  std::vector<double> block(int group, int frame, int kind) {
    tagGROUPINFO info{};
    if (Datapool_GetGroupInformation(group, &info) != 1) return {};
    auto* b = static_cast<const double*>(Datapool_GetBlockDataPtr(group, frame, kind));
    return b ? std::vector<double>(b, b + info.wPoints) : std::vector<double>();
  }
  std::vector<std::string> files(const char* extension) {
    std::vector<std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(tree.path()))
      if (e.is_regular_file() && platform::equalsNoCase(e.path().extension().string(), extension))
        out.push_back(e.path().string());
    return out;
  }

  std::vector<std::string> boxes;
  std::mutex lock;
  InstallTree tree;
  host::HeadlessUi ui;
  std::unique_ptr<host::COrvexApp> app;
  HINSTANCE m = 0;
  std::vector<int> keys;
};

TEST_F(GlowmodHost, TwoRunsComparedSavedClearedAndLoaded) {
  ASSERT_NO_FATAL_FAILURE(start("ColorMeasType=1\r\nAutoSave=TRUE\r\n"));
  const int key = keys[0], group = groupOf(key);
  hostCall(OPMCMD_PARAM_SETCOUNT, nullptr, 1, 1);
  // The light-source build measures no reference: two sample runs, entries 0 and 1.
  EXPECT_EQ(event(APLEV_REFERENCE, key), -1);
  ASSERT_TRUE(run(APLEV_MEASURE, key, group, 1));
  const std::vector<double> first = block(group, 0, BLOCKKIND_SAMPLE);
  ASSERT_EQ(first.size(), 1024u);
  ASSERT_TRUE(run(APLEV_MEASURE, key, group, 1));
  const std::vector<double> second = block(group, 0, BLOCKKIND_SAMPLE);
  // The comparison window opened from the host's menu fits the four cursors.
  ASSERT_EQ(event(APLEV_OPEN_COMPARISON, key), 0);
  platform::pumpFor(500);

  // 2304: the set of both entries, their blocks to 6 decimals.
  const std::string path = tree.file("set.QUA");
  ASSERT_EQ(event(2304, key, const_cast<char*>(path.c_str())), 0);
  QuaSet set;
  ASSERT_TRUE(readSet(path, set)) << InstallTree::read(path).substr(0, 300);
  ASSERT_EQ(set.entries, 2);
  ASSERT_EQ(set.points, 1024);
  EXPECT_DOUBLE_EQ(set.x.front(), 300.0);
  EXPECT_DOUBLE_EQ(set.x.back(), 900.0);
  for (int j = 0; j < 1024; ++j) {
    EXPECT_NEAR(set.y[0][static_cast<size_t>(j)], first[static_cast<size_t>(j)], 5e-7) << j;
    EXPECT_NEAR(set.y[1][static_cast<size_t>(j)], second[static_cast<size_t>(j)], 5e-7) << j;
  }
  // The four cursors as fitted: 35 and 65 %, 25 and 75 % of the axis.
  const double fitted[4] = {510.0, 690.0, 450.0, 750.0};
  for (int c = 0; c < 4; ++c) EXPECT_NEAR(set.cursor[c], fitted[c], 1.0) << c;
  ASSERT_EQ(set.names.size(), 2u);
  EXPECT_EQ(set.names[0].find("(QY="), std::string::npos) << set.names[0];
  const double qy = quantumYield(set, 1);
  ASSERT_TRUE(std::isfinite(qy));
  EXPECT_NEAR(namedYield(set.names[1]), qy, 1e-6 + 1e-9 * std::fabs(qy)) << set.names[1];

  // 4096 clears the comparison; a set is then refused.
  EXPECT_EQ(event(4096, key), 0);
  EXPECT_EQ(event(2304, key, const_cast<char*>(tree.file("none.QUA").c_str())), -1);
  EXPECT_FALSE(fs::exists(tree.file("none.QUA")));

  // 524 loads the set again (its dialog answered with the path): the same table and
  // quantum yield.
  platform::setFileDialogHandler([&](const platform::FileDialogRequest&) { return std::optional<std::string>(path); });
  ASSERT_EQ(event(524, key), 0);
  const std::string again = tree.file("again.QUA");
  ASSERT_EQ(event(2304, key, const_cast<char*>(again.c_str())), 0);
  QuaSet reloaded;
  ASSERT_TRUE(readSet(again, reloaded));
  EXPECT_EQ(reloaded.y, set.y);
  ASSERT_EQ(reloaded.names.size(), 2u);
  EXPECT_NEAR(namedYield(reloaded.names[1]), namedYield(set.names[1]), 1e-6);

  // The auto-save wrote each run as a ".PLEL".
  std::vector<std::string> saved = files(".PLEL");
  ASSERT_EQ(saved.size(), 2u);
  std::sort(saved.begin(), saved.end());
  for (const std::string& f : saved) EXPECT_EQ(InstallTree::read(f).substr(0, 8), "QUA 0110") << f;
  // Reopened (1026) into the window's group, each gives back its run bit for bit.
  const std::vector<double> axis = [&] {
    tagGROUPINFO info{};
    Datapool_GetGroupInformation(group, &info);
    auto* x = static_cast<const double*>(Datapool_GetGroupDataPtr(group, GROUPITEM_XAXIS));
    return x ? std::vector<double>(x, x + info.wPoints) : std::vector<double>();
  }();
  const std::vector<double>* runs[2] = {&first, &second};
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(saved[static_cast<size_t>(i)]);
    ASSERT_EQ(event(APLEV_LOAD_MODULE_FILE, group, const_cast<char*>(saved[static_cast<size_t>(i)].c_str())), 0);
    EXPECT_EQ(block(group, 0, BLOCKKIND_SAMPLE), *runs[i]);
    tagGROUPINFO info{};
    ASSERT_EQ(Datapool_GetGroupInformation(group, &info), 1);
    auto* x = static_cast<const double*>(Datapool_GetGroupDataPtr(group, GROUPITEM_XAXIS));
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(std::vector<double>(x, x + info.wPoints), axis);
  }
}

}  // namespace
}  // namespace orvex::test
