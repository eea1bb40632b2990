// The LED result table of Lumivolt through the host: the install tree with the debug
// Detcore, the GPIB library and the stage driver, the simulated GS610 at 2, WT210 at 1 and
// the Q812 stage at "DEV7". A multi-measurement of five devices in LED mode fills the result
// window's table with one row per device between the standards and the four statistics;
// the cells are the texts of the set's series, the statistics those of the cell values; the
// text results saved with the run and by the host's Save As ("DispMesData.txt") hold the
// same texts. Pictures of the window, its printed page and the LED page with its text panel
// in English and Japanese.
#include <QApplication>
#include <QImage>
#include <QWidget>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <algorithm>
#include <set>

#include "host/binding.h"
#include "host/host_fixture.h"
#include "modules/dazu/lumivolt/lumivolt_tree.h"
#include "modules/colour/app/dazu_sets.h"
#include "platform/clock.h"
#include "platform/cnumber.h"
#include "platform/dialogs/message_box.h"
#include "platform/files.h"
#include "platform/gpib/backend.h"
#include "platform/gpibsim/bus.h"
#include "platform/gpibsim/q812.h"
#include "platform/gpibsim/tmc_peers.h"
#include "platform/window.h"

namespace orvex::test {
namespace {

namespace fs = std::filesystem;
using colour::CDazuDataSet;

class LumivoltTableHost : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    bus.attach(2, gs);
    bus.attach(1, wt);
    bus.attach(7, q);
    // A reading that differs per device: each level applied raises it.
    gs->setReadingFunction([this](double level, bool) { return 2.0 + 100.0 * level + 0.125 * readings++; });
  }
  void TearDown() override {
    if (app) {
      platform::pumpFor(300);
      app->CloseAll();
      QCoreApplication::sendPostedEvents();
      app.reset();
    }
    platform::setMessageBoxHandler(nullptr);
  }
  void start(bool japanese, const std::string& ini) {
    platform::setMessageBoxHandler([](HWND, const std::string&, const std::string&, unsigned) { return platform::IDOK; });
    InstallLumivoltTree(tree,
                        std::string("[Main]\r\nLanguage=") + (japanese ? "JAPANESE" : "ENGLISH") +
                            "\r\nAutoSave=TRUE\r\nColorMeasType=1\r\n"
                            "[DAZUDlg]\r\nModelNo=3\r\nMeasureMenu=3\r\nSourceMeterType=1\r\nSourceMeterPort=1\r\nStageDevName=DEV7\r\nPowerMeterNo=1\r\n"
                            "[PowerMeter]\r\nMeasureOnOff=TRUE\r\n" + ini);
    app = std::make_unique<host::COrvexApp>(ui, tree.exe());
    ASSERT_TRUE(app->InitInstance());
    m = app->settings().modules[0].hModule;
    ASSERT_NE(m, 0u);
    std::set<int> found;
    for (QWidget* w : QApplication::allWidgets())
      if (HWND key = platform::windowHandleOf(w);
          key && host::apl::DoEventAction(m, APLMOD_MODULE_NUMBER, APLEV_WINDOW_CHECK, nullptr, static_cast<int>(key), 0) > 0)
        found.insert(static_cast<int>(key));
    keys.assign(found.begin(), found.end());
    ASSERT_EQ(keys.size(), 2u);
  }
  template <typename F>
  F probeOf(const char* name) {
    return test::probe<F>(m, name);
  }
  int probe(int index, const char* name) { return probeOf<int (*)(int, const char*)>("LumivoltProbe_Int")(index, name); }
  bool set(int index, const char* name, double value) {
    return probeOf<int (*)(int, const char*, double)>("LumivoltProbe_Set")(index, name, value) == 1;
  }
  bool click(int index, int id) { return probeOf<int (*)(int, int)>("LumivoltProbe_Click")(index, id) == 1; }
  CDazuDataSet dataSet(int index) {
    const CDazuDataSet* s = probeOf<const CDazuDataSet* (*)(int)>("LumivoltProbe_DataSet")(index);
    return s ? *s : CDazuDataSet{};
  }
  int tableCount(int index, bool columns) {
    return probeOf<int (*)(int, int, int, char*, int)>("LumivoltProbe_Table")(index, -1, columns ? 0 : -1, nullptr, 0);
  }
  // A cell's text; column -1 - c is column c's title.
  std::string table(int index, int row, int column) {
    char text[512] = {};
    probeOf<int (*)(int, int, int, char*, int)>("LumivoltProbe_Table")(index, row, column, text, sizeof text);
    return text;
  }
  bool picture(int index, int page, int width, int height, const std::string& name) {
    const std::string path = tree.file(name);
    if (probeOf<int (*)(int, int, int, int, const char*)>("LumivoltProbe_Picture")(index, page, width, height, path.c_str()) != 1)
      return false;
    if (const char* dir = std::getenv("LUMIVOLT_PNG")) fs::copy_file(path, std::string(dir) + "/" + name, fs::copy_options::overwrite_existing);
    return true;
  }
  bool idle(int index) { return probe(index, "measuring") == 0 && !app->IsMeasuring(); }
  // An LED-mode run of devices at 20 mA (Multi Meas when devices > 1).
  void runLed(int devices) {
    ASSERT_TRUE(set(0, "mode", 3) && set(0, "sourceMode", 0) && set(0, "startInput", 20) && set(0, "startUnit", 1) &&
                set(0, "multiMeasure", devices > 1 ? 1 : 0) && set(0, "multiCount", devices));
    ASSERT_TRUE(click(0, 3541));
    ASSERT_TRUE(pumpUntilDone([&] { return idle(0); }, 60)) << "point " << probe(0, "point");
    platform::pumpFor(500);  // the unit's end and the auto-save
    ASSERT_EQ(probe(0, "point"), devices);
  }
  // The displayed-data text saved beside a data file ("<file>DispMesData.txt") whose name
  // begins with stem.
  std::string textResult(const std::string& stem) {
    const std::string tail = "DispMesData.txt";
    for (const auto& e : fs::recursive_directory_iterator(tree.path())) {
      const std::string name = e.path().filename().string();
      if (e.is_regular_file() && name.rfind(stem, 0) == 0 && name.size() >= tail.size() &&
          name.compare(name.size() - tail.size(), tail.size(), tail) == 0)
        return TempFolder::read(e.path().string());
    }
    return {};
  }

  platform::ManualClock clock;
  platform::ScopedClock useClock{clock};
  gpibsim::Bus bus;
  gpib::ScopedBackend use{bus};
  std::shared_ptr<gpibsim::Gs610> gs = std::make_shared<gpibsim::Gs610>();
  std::shared_ptr<gpibsim::Wt210> wt = std::make_shared<gpibsim::Wt210>();
  std::shared_ptr<gpibsim::Q812> q = std::make_shared<gpibsim::Q812>();
  int readings = 0;
  InstallTree tree;
  host::HeadlessUi ui;
  std::unique_ptr<host::COrvexApp> app;
  HINSTANCE m = 0;
  std::vector<int> keys;
};

// Items: luminous flux, chromaticity, CCT, voltage, current, "---" (no column), then none.
constexpr const char* kItems =
    "[LEDGraph]\r\nLEDGraph1=0\r\nLEDGraph2=4\r\nLEDGraph3=9\r\nLEDGraph4=11\r\nLEDGraph5=12\r\nLEDGraph6=21\r\n"
    "LEDGraph7=23\r\nLEDGraph8=23\r\nLEDGraph9=23\r\nLEDGraph10=23\r\nLEDGraph11=23\r\nLEDGraph12=23\r\n"
    "LEDGraph13=23\r\nLEDGraph14=23\r\nLEDGraph15=23\r\nLEDGraph16=23\r\nLEDGraph17=23\r\nLEDGraph18=23\r\n"
    "LEDGraph19=23\r\nLEDGraph20=23\r\nLEDGraph21=0\r\nLEDGraph22=1\r\n";

TEST_P(LumivoltTableHost, AMultiMeasurementFillsTheTableAndItsTextResult) {
  const bool japanese = GetParam();
  ASSERT_NO_FATAL_FAILURE(start(japanese, kItems));
  ASSERT_NO_FATAL_FAILURE(runLed(5));
  ASSERT_EQ(probeOf<int (*)(int, const char*)>("LumivoltProbe_Result")(0, "open"), 1);
  ASSERT_EQ(tableCount(0, false), 10);
  ASSERT_EQ(tableCount(0, true), 6);  // "N o." and five items
  EXPECT_EQ(table(0, 0, -1), "N o.");
  EXPECT_EQ(table(0, 0, -5), japanese ? "電圧 V" : "Voltage V");
  EXPECT_EQ(table(0, 0, -6), japanese ? "電流 mA" : "Current mA");
  EXPECT_EQ(table(0, 0, 0), japanese ? "規格値" : "Standard");
  // The cells: the set's series in the items' formats (no standard is checked).
  const CDazuDataSet s = dataSet(0);
  auto series = [&](colour::DazuSeries c) { return s.series[static_cast<size_t>(c)]; };
  ASSERT_EQ(series(colour::kSeriesLuminous).size(), 5u);
  std::vector<std::vector<std::string>> cells(5);
  for (size_t k = 0; k < 5; ++k) {
    cells[k] = {platform::strformatC("%.3f", series(colour::kSeriesLuminous)[k]),
                platform::strformatC("%.3f\t%.3f", series(colour::kSeriesChromaX)[k], series(colour::kSeriesChromaY)[k]),
                platform::strformatC("%.1f", series(colour::kSeriesCct)[k]),
                platform::strformatC("%.2f", series(colour::kSeriesVoltage)[k]),
                platform::strformatC("%.2f", series(colour::kSeriesCurrent)[k])};
    EXPECT_EQ(table(0, static_cast<int>(k) + 1, 0), std::to_string(k + 1));
    for (int c = 0; c < 5; ++c) EXPECT_EQ(table(0, static_cast<int>(k) + 1, c + 1), cells[k][static_cast<size_t>(c)]) << k << "," << c;
  }
  // The devices' readings differ, so the voltage's statistics are not those of one value.
  EXPECT_NE(cells[0][3], cells[4][3]);
  // The statistics of the cell values, computed here.
  for (int c : {0, 2, 3, 4}) {
    std::vector<double> v;
    for (size_t k = 0; k < 5; ++k) v.push_back(platform::parseDoubleC(cells[k][static_cast<size_t>(c)].c_str()));
    double sum = 0, dev = 0;
    for (double x : v) sum += x;
    for (double x : v) dev += (x - sum / 5) * (x - sum / 5);
    SCOPED_TRACE(c);
    EXPECT_EQ(table(0, 6, c + 1), platform::strformatC("%.3f", sum / 5));
    EXPECT_EQ(table(0, 7, c + 1), platform::strformatC("%.2f", *std::max_element(v.begin(), v.end())));
    EXPECT_EQ(table(0, 8, c + 1), platform::strformatC("%.2f", *std::min_element(v.begin(), v.end())));
    EXPECT_EQ(table(0, 9, c + 1), platform::strformatC("%.3f", std::sqrt(dev / 5)));
  }
  // The text results saved with the run and by the host's Save As: the same titles and
  // cells.
  app->HostCommand(m, APLMOD_MODULE_NUMBER, OPMCMD_UIEVENT_FOCUS, nullptr, keys[0], 0);
  char comment[] = "five devices";
  ASSERT_TRUE(app->SaveAsToModule(tree.file("LedTable.OLE").c_str(), comment));
  for (const char* stem : {"Sample", "LedTable"}) {
    SCOPED_TRACE(stem);
    const std::string text = textResult(stem);
    ASSERT_FALSE(text.empty());
    std::string titles = "N o.\t";
    for (int c = 1; c < 6; ++c) titles += table(0, 0, -c - 1) + "\t";
    EXPECT_NE(text.find(titles + "\r\n"), std::string::npos) << text;
    for (size_t k = 0; k < 5; ++k) {
      std::string line = std::to_string(k + 1) + "\t";
      for (const std::string& cell : cells[k]) line += cell + "\t";
      EXPECT_NE(text.find("\r\n" + line + "\r\n"), std::string::npos) << line;
    }
  }
  const char* lang = japanese ? "ja" : "en";
  EXPECT_TRUE(picture(0, 0, 1400, 900, std::string("led_table_window_") + lang + ".png"));
  EXPECT_TRUE(picture(0, 1, 2000, 1500, std::string("led_table_page_") + lang + ".png"));
  // One device without Multi Meas: the LED page with its text panel, the table empty.
  ASSERT_NO_FATAL_FAILURE(runLed(1));
  EXPECT_EQ(tableCount(0, false), 0);
  EXPECT_TRUE(picture(0, 1, 2000, 1500, std::string("led_panel_page_") + lang + ".png"));
}

INSTANTIATE_TEST_SUITE_P(Languages, LumivoltTableHost, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "Japanese" : "English"; });

}  // namespace
}  // namespace orvex::test
