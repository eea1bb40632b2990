// Chromix in an install tree with the host and the device module's simulated detector
// (debug mode, units at SCSI ids 0 and 2, the runnable tree's wavelength file of 300 to
// 900 nm), in its own colour measurement frames: a light-source run of three frames (one
// status, result blocks of CalcPoint bit for bit, the chromaticity bar's text as computed
// apart for the shown frame, the comparison's entries "1" to "3", one auto-saved ".col"
// that reads back bit for bit with its colour fields), an object-colour run on two
// partnered units, the reference and the sample of an object colour on one unit, and a
// live run of two units that ends within two frames of Stop.
#include <QAction>
#include <QApplication>
#include <QWidget>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <mutex>
#include <set>

#include "host/binding.h"
#include "host/host_fixture.h"
#include "orvex/datapool.h"
#include "support/file_dialogs.h"
#include "platform/dialogs/message_box.h"
#include "platform/files.h"
#include "platform/window.h"

namespace orvex::test {
namespace {

namespace fs = std::filesystem;

constexpr int kResult = BLOCKKIND_RESULT;

class ChromixHost : public ::testing::Test {
 protected:
  void TearDown() override {
    if (app) {
      platform::pumpFor(300);  // the last unit's end event
      app->CloseAll();
      QCoreApplication::sendPostedEvents();
      app.reset();
    }
    platform::setMessageBoxHandler(nullptr);
    std::lock_guard<std::mutex> guard(lock);
    EXPECT_TRUE(boxes.empty()) << boxes[0];
  }
  // The tree with the module's factory settings, and the host started on it.
  // name: the probe module, or the built Chromix itself.
  void start(const std::string& mainKeys, const std::string& name = "ChromixProbe") {
    platform::setMessageBoxHandler([&](HWND, const std::string& text, const std::string&, unsigned) {
      std::lock_guard<std::mutex> guard(lock);
      boxes.push_back(text);
      return platform::IDOK;
    });
    fs::copy_file(DETCORE_LIBRARY, tree.file("libDetcore.so"));
    tree.addLibrary(name == "ChromixProbe" ? CHROMIX_PROBE_DIR : ORVEX_BIN, "lib" + name + ".so");
    for (const char* lib : {"libDatapool.so", "libPlotline.so", "libPlotstack.so", "libPlotpair.so"})
      fs::create_symlink(std::string(ORVEX_BIN) + "/" + lib, tree.file(lib));
    fs::copy_file(std::string(RUNTREE_DIR) + "/Simulated.wc", tree.file("Simulated.wc"));
    // File type 2: the module's first file type (".col"), the auto-save's extension.
    tree.writeFactoryIni(
        "[About]\r\nSoftwareName=Orvex\r\n[ORVEX_DEVICE]\r\nDetector=Detcore.dll\r\n"
        "[ORVEX_APPLICATION]\r\nColor=" + name + ".dll\r\n[Main]\r\nMonitorStart=FALSE\r\nFileType=2\r\n");
    tree.write("FactoryDefault/Detcore.ini", "[DebugMode]\r\nDebug=1\r\nUse SCSI ID=0,2\r\n");
    tree.write("FactoryDefault/" + name + ".ini", "[Main]\r\nLanguage=ENGLISH\r\n" + mainKeys);
    app = std::make_unique<host::COrvexApp>(ui, tree.exe());
    ASSERT_TRUE(app->InitInstance());
    m = app->settings().modules[0].hModule;
    ASSERT_NE(m, 0u);
    std::set<int> found;
    for (QWidget* w : QApplication::allWidgets())
      if (HWND key = platform::windowHandleOf(w); key && groupOf(static_cast<int>(key)) > 0)
        found.insert(static_cast<int>(key));
    keys.assign(found.begin(), found.end());
    ASSERT_EQ(keys.size(), 2u);
  }
  int groupOf(int key) { return host::apl::DoEventAction(m, APLMOD_MODULE_NUMBER, APLEV_WINDOW_CHECK, nullptr, key, 0); }
  int event(uint16_t code, int key) { return host::apl::DoEventAction(m, APLMOD_MODULE_NUMBER, code, nullptr, key, 0); }
  int hostCall(uint16_t code, void* data, int p1, int p2) { return app->HostCommand(m, APLMOD_MODULE_NUMBER, code, data, p1, p2); }
  int probe(int key, const char* name) { return test::probe<int (*)(int, const char*)>(m, "ChromixProbe_Int")(key, name); }
  void set(int key, const char* name, int value) {
    test::probe<void (*)(int, const char*, int)>(m, "ChromixProbe_Set")(key, name, value);
  }
  std::string text(const char* entry) {
    auto fn = test::probe<int (*)(char*, int)>(m, entry);
    std::string t(4096, '\0');
    t.resize(static_cast<size_t>(std::min(fn(t.data(), static_cast<int>(t.size())), 4095)));
    return t;
  }
  std::vector<double> stored(int key) {
    auto fn = test::probe<int (*)(int, double*, int)>(m, "ChromixProbe_StoredReference");
    std::vector<double> v(static_cast<size_t>(std::max(0, fn(key, nullptr, 0))));
    fn(key, v.data(), static_cast<int>(v.size()));
    return v;
  }
  static bool waitFor(const std::function<bool()>& done) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    platform::pumpUntil([&] { return done() || std::chrono::steady_clock::now() > deadline; }, UINT32_MAX);
    return done();
  }
  // Until the host runs nothing, the module holds no status and the window's control is
  // idle, and then until more() holds (what the last unit's end does after it has left).
  ::testing::AssertionResult settled(int key, const std::function<bool()>& more = [] { return true; }) {
    if (waitFor([&] { return !app->IsMeasuring() && probe(0, "statuses") == 0 && probe(key, "idle") == 1 && more(); }))
      return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "host measuring " << app->IsMeasuring() << ", statuses "
                                         << probe(0, "statuses") << ", idle " << probe(key, "idle") << ", files "
                                         << savedFiles().size() << ", comparison entries "
                                         << probe(0, "comparisonEntries") << ", messages " << messages();
  }
  // Starts a run of the window and waits for its end.
  ::testing::AssertionResult run(uint16_t code, int key, const std::function<bool()>& more = [] { return true; }) {
    set(key, "resetCounts", 0);
    if (int answer = event(code, key); answer != 0) return ::testing::AssertionFailure() << code << " answered " << answer;
    return settled(key, more);
  }
  std::string infoText(int key, const char* which) {
    auto fn = test::probe<int (*)(int, const char*, char*, int)>(m, "ChromixProbe_InfoText");
    std::string t(8192, '\0');
    t.resize(static_cast<size_t>(std::min(fn(key, which, t.data(), static_cast<int>(t.size())), 8191)));
    return t;
  }
  std::string messages() {
    std::lock_guard<std::mutex> guard(lock);
    std::string all;
    for (const std::string& b : boxes) all += "[" + b + "]";
    return all;
  }
  int points(int group) {
    tagGROUPINFO info{};
    return Datapool_GetGroupInformation(group, &info) == 1 ? info.wPoints : -1;
  }
  std::vector<double> block(int group, int frame, int kind) {
    const int n = points(group);
    auto* b = static_cast<const double*>(Datapool_GetBlockDataPtr(group, frame, kind));
    return b && n > 0 ? std::vector<double>(b, b + n) : std::vector<double>();
  }
  // Every result value is the window's own CalcPoint of the data and reference values (and
  // some of them not 0 where asked: a reference was measured or stored).
  void expectResultsArePointResults(int key, int group, int frames, bool someNonZero) {
    const int n = points(group);
    ASSERT_GT(n, 0);
    auto calc = test::probe<int (*)(int, double, double, double, double*)>(m, "ChromixProbe_CalcPoint");
    auto* calibration = probe(key, "unitValue") ? static_cast<const double*>(Datapool_GetGroupDataPtr(group, GROUPITEM_CALIB))
                                                : nullptr;
    for (int b = 0; b < frames; ++b) {
      std::vector<double> d = block(group, b, BLOCKKIND_SAMPLE), r = block(group, b, BLOCKKIND_REFERENCE),
                          t = block(group, b, kResult);
      ASSERT_EQ(t.size(), static_cast<size_t>(n)) << b;
      int nonZero = 0;
      for (int i = 0; i < n; ++i) {
        double expected = 0;
        ASSERT_EQ(calc(key, d[i], r[i], calibration ? calibration[i] : 0.0, &expected), 0);
        ASSERT_EQ(std::memcmp(&expected, &t[i], sizeof(double)), 0) << b << ":" << i << " " << t[i] << " " << expected;
        nonZero += t[i] != 0.0;
      }
      if (someNonZero) {
        EXPECT_GT(nonZero, 0) << b;
      }
    }
  }
  std::vector<std::string> savedFiles() {
    std::vector<std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(tree.path()))
      if (e.is_regular_file() && platform::equalsNoCase(e.path().extension().string(), ".col"))
        files.push_back(e.path().string());
    return files;
  }
  // The file read back into a group of its own: every block of kinds 10 to 12 as the
  // window's, and the five colour fields as the settings'.
  void expectFileHoldsTheGroup(const std::string& path, int group, int frames) {
    auto load = test::probe<int (*)(const char*, char*, int)>(m, "ChromixProbe_LoadFile");
    char fields[2048] = {};
    const int copy = load(path.c_str(), fields, sizeof fields);
    ASSERT_GT(copy, 0) << path;
    EXPECT_EQ(std::string(fields), text("ChromixProbe_SettingFields"));
    ASSERT_EQ(points(copy), points(group));
    const int n = points(group);
    for (int kind : {int(BLOCKKIND_SAMPLE), kResult, int(BLOCKKIND_REFERENCE)}) {
      ASSERT_EQ(Datapool_GetBlockCount(copy, kind), frames) << kind;
      for (int b = 0; b < frames; ++b) {
        std::vector<double> a = block(group, b, kind), c = block(copy, b, kind);
        ASSERT_EQ(c.size(), a.size());
        EXPECT_EQ(std::memcmp(a.data(), c.data(), a.size() * sizeof(double)), 0) << kind << ":" << b;
      }
    }
    std::vector<double> x(static_cast<size_t>(n)), y(static_cast<size_t>(n));
    Datapool_GetGroupData(group, x.data(), n * static_cast<int>(sizeof(double)), GROUPITEM_XAXIS);
    Datapool_GetGroupData(copy, y.data(), n * static_cast<int>(sizeof(double)), GROUPITEM_XAXIS);
    EXPECT_EQ(x, y);
    Datapool_DeleteGroupID(copy);
  }

  std::vector<std::string> boxes;
  std::mutex lock;
  InstallTree tree;
  host::HeadlessUi ui;
  std::unique_ptr<host::COrvexApp> app;
  HINSTANCE m = 0;
  std::vector<int> keys;
};

TEST_F(ChromixHost, LightSourceRunOnOneUnit) {
  ASSERT_NO_FATAL_FAILURE(start("ColorMeasType=1\r\nAutoSave=TRUE\r\nUseDeltaColor=TRUE\r\nRenderingType=2\r\n"));
  const int key = keys[0], group = groupOf(key);
  ASSERT_EQ(probe(key, "first"), 1);
  set(key, "send", 1);
  set(key, "showXy", 1);
  hostCall(OPMCMD_PARAM_SETCOUNT, nullptr, 1, 3);
  ASSERT_TRUE(run(APLEV_MEASURE, key, [&] { return savedFiles().size() == 1 && probe(0, "comparisonEntries") == 3; }));
  // The simulated unit's axis is the wavelength file's.
  ASSERT_EQ(points(group), 1024);
  const auto* x = static_cast<const double*>(Datapool_GetGroupDataPtr(group, GROUPITEM_XAXIS));
  ASSERT_NE(x, nullptr);
  EXPECT_DOUBLE_EQ(x[0], 300.0);
  EXPECT_DOUBLE_EQ(x[1023], 900.0);
  EXPECT_EQ(probe(key, "maxStatuses"), 1);
  EXPECT_EQ(probe(key, "partner"), 0);
  EXPECT_EQ(probe(key, "unitFrames"), 4);  // frames 0 to 2 and the host's repeat of the last
  EXPECT_EQ(Datapool_GetBlockCount(group, BLOCKKIND_SAMPLE), 3);
  // The chromaticity bar shows the colour of the shown frame (its lines as the edit holds
  // them: line feeds for the text's CR LF).
  std::string own = infoText(key, "own");
  std::erase(own, '\r');
  EXPECT_NE(own.find("Chromaticity Coordinates\n x : "), std::string::npos) << own;
  EXPECT_EQ(infoText(key, "bar"), own) << "shown frame " << probe(key, "shownFrame");
  // No reference: the results are the point results of a reference of 0.
  expectResultsArePointResults(key, group, 3, false);
  EXPECT_EQ(text("ChromixProbe_ComparisonNames"), "1,2,3");
  const std::vector<std::string> files = savedFiles();
  ASSERT_EQ(files.size(), 1u);
  expectFileHoldsTheGroup(files[0], group, 3);
}

// Five frames of the simulated unit, all shown: five points of their own in the diagram.
TEST_F(ChromixHost, FiveShownFramesGiveFiveDistinctXyPoints) {
  ASSERT_NO_FATAL_FAILURE(start("ColorMeasType=1\r\n"));
  const int key = keys[0], group = groupOf(key);
  set(key, "showXy", 1);
  hostCall(OPMCMD_PARAM_SETCOUNT, nullptr, 1, 5);
  ASSERT_TRUE(run(APLEV_MEASURE, key, [&] { return Datapool_GetBlockCount(group, BLOCKKIND_SAMPLE) == 5; }));
  set(key, "showAll", 1);
  EXPECT_EQ(probe(key, "distinctXyPoints"), 5);
}

TEST_F(ChromixHost, ObjectColourOnTwoPartneredUnits) {
  ASSERT_NO_FATAL_FAILURE(start("ColorMeasType=2\r\nAutoSave=TRUE\r\n"));
  const int key = keys[0], group = groupOf(key);
  set(key, "second", 2);
  set(key, "send", 1);
  hostCall(OPMCMD_PARAM_SETCOUNT, nullptr, 1, 3);
  hostCall(OPMCMD_PARAM_SETCOUNT, nullptr, 2, 3);
  ASSERT_TRUE(run(APLEV_MEASURE, key, [&] { return savedFiles().size() == 1 && probe(0, "comparisonEntries") == 3; }));
  EXPECT_EQ(probe(key, "maxStatuses"), 2);
  EXPECT_EQ(probe(key, "partner"), 2);  // the sample unit's last frame names its reference unit
  ASSERT_EQ(Datapool_GetBlockCount(group, BLOCKKIND_REFERENCE), 3);
  EXPECT_EQ(stored(key), block(group, 0, BLOCKKIND_REFERENCE));
  expectResultsArePointResults(key, group, 3, true);
  EXPECT_EQ(probe(0, "comparisonEntries"), 3);
  const std::vector<std::string> files = savedFiles();
  ASSERT_EQ(files.size(), 1u);
  expectFileHoldsTheGroup(files[0], group, 3);
}

TEST_F(ChromixHost, ObjectColourReferenceThenSampleOnOneUnit) {
  ASSERT_NO_FATAL_FAILURE(start("ColorMeasType=2\r\n"));
  const int key = keys[0], group = groupOf(key);
  ASSERT_EQ(probe(key, "second"), probe(key, "first"));
  hostCall(OPMCMD_PARAM_SETCOUNT, nullptr, 1, 3);
  // Without a stored reference the results are 0.
  ASSERT_TRUE(run(APLEV_MEASURE, key));
  for (int b = 0; b < 3; ++b) EXPECT_EQ(block(group, b, kResult), std::vector<double>(1024, 0.0)) << b;
  ASSERT_TRUE(run(APLEV_REFERENCE, key));
  const std::vector<double> reference = stored(key);
  ASSERT_EQ(reference.size(), 1024u);
  EXPECT_EQ(reference, block(group, 0, BLOCKKIND_REFERENCE));
  ASSERT_TRUE(run(APLEV_MEASURE, key));
  for (int b = 0; b < 3; ++b) EXPECT_EQ(block(group, b, BLOCKKIND_REFERENCE), reference) << b;
  expectResultsArePointResults(key, group, 3, true);
}

TEST_F(ChromixHost, LiveTwoUnitsStopWithinTwoFrames) {
  ASSERT_NO_FATAL_FAILURE(start("ColorMeasType=2\r\n"));
  const int key = keys[0];
  set(key, "second", 2);
  ASSERT_EQ(event(APLEV_MONITOR, key), 0);
  ASSERT_TRUE(waitFor([&] { return probe(key, "sampleFrames") >= 3; }));
  EXPECT_EQ(probe(key, "maxStatuses"), 2);
  const int atStop = probe(key, "sampleFrames");
  event(APLEV_STOP, key);
  ASSERT_TRUE(settled(key));
  EXPECT_LE(probe(key, "sampleFrames") - atStop, 2);
}

// File > Save and Load Comparison analysis through the host on the colour comparison: the
// ".cmp" dialog, the entries of a run saved; a later run's entries replaced by the load;
// the file saved again the same; a damaged file refused with its name, the entries kept.
TEST_F(ChromixHost, TheColourComparisonIsSavedAndLoadedThroughTheFileMenu) {
  ASSERT_NO_FATAL_FAILURE(start("ColorMeasType=1\r\n"));
  const int key = keys[0];
  set(key, "send", 1);
  hostCall(OPMCMD_UIEVENT_FOCUS, nullptr, key, 0);
  hostCall(OPMCMD_PARAM_SETCOUNT, nullptr, 1, 2);
  ASSERT_TRUE(run(APLEV_MEASURE, key, [&] { return probe(0, "comparisonEntries") == 2; }));
  AnsweredFileDialogs dialogs;
  std::vector<platform::FileDialogRequest>& asked = dialogs.asked;
  std::optional<std::string>& answer = dialogs.answer;
  const std::string first = tree.file("colour.cmp"), again = tree.file("again.cmp");
  answer = first;
  ASSERT_TRUE(app->SaveComparison(""));
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_FALSE(asked[0].open);
  EXPECT_TRUE(IsComparisonFileDialog(asked[0]));
  const std::string saved = InstallTree::read(first);
  ASSERT_FALSE(saved.empty());
  ASSERT_TRUE(run(APLEV_MEASURE, key, [&] { return probe(0, "comparisonEntries") == 4; }));
  ASSERT_TRUE(app->LoadComparison(""));
  EXPECT_TRUE(asked.back().open);
  EXPECT_TRUE(IsComparisonFileDialog(asked.back()));
  EXPECT_EQ(text("ChromixProbe_ComparisonNames"), "1,2");
  answer = again;
  ASSERT_TRUE(app->SaveComparison(""));
  EXPECT_EQ(InstallTree::read(again), saved);
  answer = tree.write("cut.cmp", saved.substr(0, saved.size() / 2));
  EXPECT_FALSE(app->LoadComparison(""));
  EXPECT_EQ(text("ChromixProbe_ComparisonNames"), "1,2");
  std::lock_guard<std::mutex> guard(lock);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].find("cut.cmp"), std::string::npos) << boxes[0];
  boxes.clear();
}

// The built module itself (no probes): two colour frames, a run of three frames on unit 1
// with its result blocks and its Delta lambda button enabled, the windows titled by their
// units or the module ("[Chromix]", never the framework's placeholder), and refusals of a second
// start while it runs.
TEST_F(ChromixHost, TheBuiltModuleOpensItsFramesAndMeasures) {
  ASSERT_NO_FATAL_FAILURE(start("ColorMeasType=1\r\n", "Chromix"));
  const int key = keys[0], group = groupOf(key);
  // Each window is titled by its unit, or by the module's own name.
  for (int k : keys) {
    const std::string title = platform::windowWidget(static_cast<HWND>(k))->windowTitle().toStdString();
    EXPECT_FALSE(title.empty());
    EXPECT_EQ(title.find("SovXXX"), std::string::npos) << title;
  }
  hostCall(OPMCMD_PARAM_SETCOUNT, nullptr, 1, 3);
  ASSERT_EQ(event(APLEV_MEASURE, key), 0);
  EXPECT_EQ(event(APLEV_MEASURE, key), -1);  // busy
  ASSERT_TRUE(waitFor([&] { return !app->IsMeasuring() && Datapool_GetBlockCount(group, BLOCKKIND_SAMPLE) == 3; }));
  platform::pumpFor(500);  // the unit's end event reaches the module after the host's list
  ASSERT_EQ(points(group), 1024);
  for (int b = 0; b < 3; ++b) EXPECT_EQ(block(group, b, kResult).size(), 1024u) << b;
  EXPECT_GE(event(APLEV_WINDOW_CHECK, key), 1);
  // The group was not re-binned by the device: the window's Delta lambda button is enabled.
  QAction* deltaLambda = nullptr;
  for (QAction* a : platform::windowWidget(static_cast<HWND>(key))->findChildren<QAction*>())
    if (a->data().toInt() == 2015) deltaLambda = a;
  ASSERT_NE(deltaLambda, nullptr);
  EXPECT_TRUE(deltaLambda->isEnabled());
}

}  // namespace
}  // namespace orvex::test
