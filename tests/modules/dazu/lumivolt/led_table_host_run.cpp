// Lumivolt's LED mode with Multi Meas through the host (the module built with probes, the
// debug Detcore, the simulated GS610 at 2 and WT210 at 1): the result table of five points
// shows the texts of the set's series with the standards' marks and statistics of its own
// cells; Save As writes those texts into DispMesData.txt; the printed page carries the table
// where the text panel would be; a stored LED ".OLE" opened in the host shows its own items
// and standards whatever the settings say.
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QWidget>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <set>
#include <sstream>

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
#include "platform/gpibsim/tmc_peers.h"
#include "platform/window.h"

namespace orvex::test {
namespace {

namespace fs = std::filesystem;

const std::string kStoredLed = std::string(GOLDEN_DIR) + "/led_multi.OLE";

// The table's items: luminous flux, chromaticity, voltage, current, "---", the colour
// rendering indexes; the rest of the slots empty. Voltage is judged against 4.0 ± 0.3 V.
const std::string kLedIni =
    "[LEDGraph]\r\nLEDGraph1=0\r\nLEDGraph2=4\r\nLEDGraph3=11\r\nLEDGraph4=12\r\nLEDGraph5=21\r\nLEDGraph6=7\r\n"
    "LEDGraph7=23\r\nLEDGraph8=23\r\nLEDGraph9=23\r\nLEDGraph10=23\r\nLEDGraph11=23\r\nLEDGraph12=23\r\n"
    "LEDGraph13=23\r\nLEDGraph14=23\r\nLEDGraph15=23\r\nLEDGraph16=23\r\nLEDGraph17=23\r\nLEDGraph18=23\r\n"
    "LEDGraph19=23\r\nLEDGraph20=23\r\n"
    "[MoveStage]\r\nStandardChk2=TRUE\r\nStandardBase2=4.0\r\nStandardRange2=0.3\r\n";
const int kItems[5] = {0, 4, 11, 12, 7};
const int kKinds[5] = {0, 1, 0, 0, 3};

// A cell's numbers as a reader of its own takes them: the mark dropped, blank or tab
// separated.
std::vector<double> numbers(std::string text) {
  if (text.rfind("* ", 0) == 0) text = text.substr(2);
  std::vector<double> out;
  std::istringstream in(text);
  for (std::string t; in >> t;) out.push_back(platform::parseDoubleC(t.c_str()));
  return out;
}

// The bounding box of the pixels where two pictures differ (empty when they are equal).
QRect difference(const QImage& a, const QImage& b) {
  QRect box;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x)
      if (a.pixel(x, y) != b.pixel(x, y)) box |= QRect(x, y, 1, 1);
  return box;
}

class LedTableHost : public ::testing::Test {
 protected:
  void SetUp() override {
    bus.attach(2, gs);
    bus.attach(1, wt);
    // Each reading 0.2 V above the one before, from 3.4 V.
    gs->setReadingFunction([this](double, bool) { return 3.4 + 0.2 * readings++; });
  }
  void TearDown() override {
    if (app) {
      platform::pumpFor(200);
      app->CloseAll();
      QCoreApplication::sendPostedEvents();
      app.reset();
    }
    platform::setMessageBoxHandler(nullptr);
    std::lock_guard<std::mutex> guard(lock);
    for (const std::string& b : boxes) EXPECT_EQ(b, "Please change the LED.");
  }
  void start(const std::string& ini, const std::string& dazu = "") {
    platform::setMessageBoxHandler([&](HWND, const std::string& text, const std::string&, unsigned) {
      std::lock_guard<std::mutex> guard(lock);
      boxes.push_back(text);
      return platform::IDOK;
    });
    // The EQE model: no stage.
    InstallLumivoltTree(tree, "[Main]\r\nLanguage=ENGLISH\r\nAutoSave=FALSE\r\nColorMeasType=1\r\n"
                              "[DAZUDlg]\r\nModelNo=1\r\nSourceMeterType=1\r\nSourceMeterPort=1\r\n" + dazu +
                              "PowerMeterNo=1\r\n[PowerMeter]\r\nMeasureOnOff=TRUE\r\n" + ini);
    app = std::make_unique<host::COrvexApp>(ui, tree.exe());
    ASSERT_TRUE(app->InitInstance());
    m = app->settings().modules[0].hModule;
    ASSERT_NE(m, 0u);
    std::set<int> found;
    for (QWidget* w : QApplication::allWidgets())
      if (HWND key = platform::windowHandleOf(w); key && event(APLEV_WINDOW_CHECK, static_cast<int>(key)) > 0)
        found.insert(static_cast<int>(key));
    keys.assign(found.begin(), found.end());
    ASSERT_EQ(keys.size(), 2u);
  }
  int event(uint16_t code, int key, void* data = nullptr) {
    return host::apl::DoEventAction(m, APLMOD_MODULE_NUMBER, code, data, key, 0);
  }
  template <typename F>
  F fn(const char* name) { return test::probe<F>(m, name); }
  int probe(int index, const char* name) { return fn<int (*)(int, const char*)>("LumivoltProbe_Int")(index, name); }
  bool set(int index, const char* name, double value) {
    return fn<int (*)(int, const char*, double)>("LumivoltProbe_Set")(index, name, value) == 1;
  }
  bool click(int index, int id) { return fn<int (*)(int, int)>("LumivoltProbe_Click")(index, id) == 1; }
  // The table's row count (row < 0, col < 0), column count (row < 0), column title (col
  // -1 - c for column c) or cell text.
  int tableCount(int index, bool columns) {
    return fn<int (*)(int, int, int, char*, int)>("LumivoltProbe_Table")(index, -1, columns ? 0 : -1, nullptr, 0);
  }
  std::string text(const char* probeName, int index, int a, int b) {
    auto f = fn<int (*)(int, int, int, char*, int)>(probeName);
    const int n = f(index, a, b, nullptr, 0);
    if (n < 0) return "<none>";
    std::string out(static_cast<size_t>(n) + 1, '\0');
    f(index, a, b, out.data(), n + 1);
    out.resize(static_cast<size_t>(n));
    return out;
  }
  std::string cell(int index, int row, int col) { return text("LumivoltProbe_Table", index, row, col); }
  std::string title(int index, int col) { return text("LumivoltProbe_Table", index, 0, -col - 1); }
  // The set's own text of an item at a point (row < 0: its column title).
  std::string itemText(int index, int item, int row) { return text("LumivoltProbe_ItemText", index, item, row); }
  colour::CDazuDataSet dataSet(int index) {
    const colour::CDazuDataSet* s = fn<const colour::CDazuDataSet* (*)(int)>("LumivoltProbe_DataSet")(index);
    return s ? *s : colour::CDazuDataSet{};
  }
  bool idle(int index) { return probe(index, "measuring") == 0 && !app->IsMeasuring(); }
  // The set's page printed through the host's print event into a picture of w x h.
  QImage printed(int key, int w = 2000, int h = 1500) {
    QImage page(w, h, QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter p(&page);
    p.setWindow(0, 0, w, h);
    EXPECT_EQ(event(APLEV_PRINT, key, &p), 1);
    p.end();
    return page;
  }
  // Mode 3 with Multi Meas of five devices at 20 mA on window 0, measured.
  void measureFive() {
    ASSERT_TRUE(set(0, "mode", 3) && set(0, "sourceMode", 0) && set(0, "startInput", 20) && set(0, "startUnit", 1) &&
                set(0, "multiMeasure", 1) && set(0, "multiCount", 5));
    // The LED graph dialog's OK gives the set the settings' items and standards.
    ASSERT_EQ(fn<int (*)(int)>("LumivoltProbe_LedGraphOk")(0), 1);
    ASSERT_TRUE(click(0, 3541));
    ASSERT_TRUE(pumpUntilDone([&] { return idle(0); }, 60)) << "point " << probe(0, "point");
    platform::pumpFor(200);
    ASSERT_EQ(probe(0, "point"), 5);
  }
  // The table of set index: 10 rows, "N o." and the five items' columns (the "---" slot
  // gives none), each point's cell the set's own text, the standards' row, and AVG, MAX,
  // MIN, STDEV computed here from the point cells.
  void expectTable(int index, const std::string& standard) {
    ASSERT_EQ(tableCount(index, false), 10);
    ASSERT_EQ(tableCount(index, true), 6);
    EXPECT_EQ(title(index, 0), "N o.");
    const char* rows[10] = {"Standard", "1", "2", "3", "4", "5", "AVG", "MAX", "MIN", "STDEV"};
    for (int r = 0; r < 10; ++r) EXPECT_EQ(cell(index, r, 0), rows[r]);
    for (int c = 1; c <= 5; ++c) {
      SCOPED_TRACE(c);
      const int item = kItems[c - 1];
      std::string t = itemText(index, item, -1);
      ASSERT_FALSE(t.empty());
      EXPECT_EQ(title(index, c) + "\t", t);
      EXPECT_EQ(cell(index, 0, c), item == 11 ? standard : "---");
      std::vector<std::vector<double>> values;
      for (int r = 1; r <= 5; ++r) {
        const std::string shown = cell(index, r, c);
        EXPECT_EQ(shown, itemText(index, item, r - 1)) << r;
        EXPECT_FALSE(shown.empty()) << r;
        values.push_back(numbers(shown));
      }
      const size_t n = kKinds[c - 1] == 3 ? 7 : kKinds[c - 1] == 1 ? 2 : 1;
      std::vector<double> sum(n), max(n, -INFINITY), min(n, INFINITY), dev(n);
      for (auto& v : values) {
        v.resize(n, 0.0);
        for (size_t k = 0; k < n; ++k) {
          sum[k] += v[k];
          max[k] = std::max(max[k], v[k]);
          min[k] = std::min(min[k], v[k]);
        }
      }
      for (const auto& v : values)
        for (size_t k = 0; k < n; ++k) dev[k] += (v[k] - sum[k] / 5) * (v[k] - sum[k] / 5);
      auto joined = [&](const std::vector<double>& v, const char* one, bool divide, bool root) {
        std::string s;
        for (size_t k = 0; k < n; ++k) {
          double x = divide ? v[k] / 5 : v[k];
          if (root) x = std::sqrt(x);
          if (kKinds[c - 1] == 1) s += platform::strformatC("%.3f", x) + (k + 1 < n ? " " : "");
          else if (kKinds[c - 1] == 3) s += platform::strformatC("%.2f ", x);
          else s += platform::strformatC(one, x);
        }
        return s;
      };
      EXPECT_EQ(cell(index, 6, c), joined(sum, "%.3f", true, false));
      EXPECT_EQ(cell(index, 7, c), joined(max, "%.2f", false, false));
      EXPECT_EQ(cell(index, 8, c), joined(min, "%.2f", false, false));
      EXPECT_EQ(cell(index, 9, c), joined(dev, "%.3f", true, true));
    }
  }

  platform::ManualClock clock;
  platform::ScopedClock useClock{clock};
  gpibsim::Bus bus;
  gpib::ScopedBackend use{bus};
  std::shared_ptr<gpibsim::Gs610> gs = std::make_shared<gpibsim::Gs610>();
  std::shared_ptr<gpibsim::Wt210> wt = std::make_shared<gpibsim::Wt210>();
  std::atomic<int> readings{0};
  std::vector<std::string> boxes;
  std::mutex lock;
  InstallTree tree;
  host::HeadlessUi ui;
  std::unique_ptr<host::COrvexApp> app;
  HINSTANCE m = 0;
  std::vector<int> keys;
};

TEST_F(LedTableHost, FivePointsTableSaveAsAndPrint) {
  ASSERT_NO_FATAL_FAILURE(start(kLedIni));
  ASSERT_NO_FATAL_FAILURE(measureFive());
  const colour::CDazuDataSet s = dataSet(0);
  const std::vector<double>& volts = s.series[colour::kSeriesVoltage];
  const std::vector<double>& amps = s.series[colour::kSeriesCurrent];
  ASSERT_EQ(volts.size(), 5u);
  ASSERT_EQ(amps.size(), 5u);
  ASSERT_NO_FATAL_FAILURE(expectTable(0, "4.00\xC2\xB1" "0.30"));
  // The voltage and current cells read the set's values back; a voltage outside 3.7 to 4.3 V
  // is marked, one inside is not.
  int marked = 0;
  for (int r = 1; r <= 5; ++r) {
    SCOPED_TRACE(r);
    const double v = volts[static_cast<size_t>(r - 1)];
    const std::string shown = cell(0, r, 3);
    const bool outside = !(v > 3.7 && v < 4.3);
    EXPECT_EQ(shown.rfind("* ", 0) == 0, outside) << shown;
    marked += outside ? 1 : 0;
    EXPECT_NEAR(numbers(shown)[0], v, 5e-4) << shown;
    EXPECT_NEAR(numbers(cell(0, r, 4))[0], amps[static_cast<size_t>(r - 1)], 5e-4);
  }
  EXPECT_GT(marked, 0);
  EXPECT_LT(marked, 5);
  EXPECT_EQ(title(0, 3), "Voltage V");
  EXPECT_EQ(title(0, 4), "Current mA");

  // Save As: the data file and DispMesData.txt beside it, its rows the table's cells.
  app->HostCommand(m, APLMOD_MODULE_NUMBER, OPMCMD_UIEVENT_FOCUS, nullptr, keys[0], 0);
  char comment[256] = "five LEDs";
  const std::string saved = tree.file("led.OLE");
  ASSERT_TRUE(app->SaveAsToModule(saved.c_str(), comment));
  ASSERT_TRUE(fs::exists(saved));
  const std::string disp = InstallTree::read(tree.file("ledDispMesData.txt"));
  std::string heading = "N o.\t";
  for (int c = 1; c <= 5; ++c) heading += title(0, c) + "\t";
  const size_t at = disp.find(heading + "\r\n");
  ASSERT_NE(at, std::string::npos) << disp;
  size_t line = at + heading.size() + 2;
  for (int r = 1; r <= 5; ++r) {
    std::string row = std::to_string(r) + "\t";
    for (int c = 1; c <= 5; ++c) row += cell(0, r, c) + "\t";
    row += "\r\n";
    EXPECT_EQ(disp.substr(line, row.size()), row) << r;
    line += row.size();
  }
  EXPECT_EQ(disp.substr(line, 2), "\r\n");
  if (std::getenv("ORVEX_WRITE_GOLDEN")) fs::copy_file(saved, kStoredLed, fs::copy_options::overwrite_existing);

  // The print: the table where the text panel is. A changed cell changes the page only
  // inside the part where the page without Multi Meas (the text panel) differs from it.
  const QImage page = printed(keys[0]);
  page.save(QString(IMAGE_DIR) + "/led_host_page.png");
  auto setText = fn<int (*)(int, int, int, const char*)>("LumivoltProbe_SetTableText");
  const std::string kept = cell(0, 3, 3);
  ASSERT_EQ(setText(0, 3, 3, "* 8.888"), 1);
  const QRect changed = difference(page, printed(keys[0]));
  ASSERT_EQ(setText(0, 3, 3, kept.c_str()), 1);
  ASSERT_FALSE(changed.isEmpty());
  ASSERT_TRUE(set(0, "multiMeasure", 0));
  const QRect panel = difference(page, printed(keys[0]));
  ASSERT_TRUE(set(0, "multiMeasure", 1));
  EXPECT_FALSE(panel.isEmpty());
  EXPECT_TRUE(panel.contains(changed)) << panel.x() << "," << panel.y() << " " << panel.width() << "x" << panel.height()
                                       << " / " << changed.x() << "," << changed.y();
  EXPECT_GT(changed.top(), page.height() / 4);  // below the header and the graphs' tops
  EXPECT_EQ(difference(page, printed(keys[0])), QRect());  // the same again
  // Into a PDF as the host's print to file does.
  {
    const std::string pdf = tree.file("led.pdf");
    QPdfWriter writer(QString::fromStdString(pdf));
    writer.setResolution(300);
    QPainter p(&writer);
    p.setWindow(0, 0, writer.width(), writer.height());
    EXPECT_EQ(event(APLEV_PRINT, keys[0], &p), 1);
    p.end();
    const std::string bytes = InstallTree::read(pdf);
    EXPECT_EQ(bytes.substr(0, 5), "%PDF-");
    EXPECT_GT(bytes.size(), 5000u);
  }
}

// The stored LED file (five points, its items and 4.0 ± 0.3 V) opened where the settings
// give other items and another voltage standard: its window's table shows the file's own.
TEST_F(LedTableHost, StoredLedFileShowsItsOwnItemsAndStandards) {
  ASSERT_TRUE(fs::exists(kStoredLed));
  // Multi Meas is the settings' (the file does not hold it).
  std::string other = kLedIni;
  for (auto [from, to] : {std::pair<const char*, const char*>{"LEDGraph1=0", "LEDGraph1=12"},
                          {"LEDGraph2=4", "LEDGraph2=23"}, {"LEDGraph6=7", "LEDGraph6=5"},
                          {"StandardBase2=4.0", "StandardBase2=9.0"}, {"StandardRange2=0.3", "StandardRange2=1.5"}})
    other.replace(other.find(from), std::strlen(from), to);
  ASSERT_NO_FATAL_FAILURE(start(other, "MultiMeasure=TRUE\r\nMeasureTime=5\r\n"));
  const std::string copy = tree.file("stored.OLE");
  fs::copy_file(kStoredLed, copy);
  ASSERT_TRUE(app->OpenModuleWindow(copy.c_str()));
  platform::pumpFor(300);
  ASSERT_EQ(probe(0, "sets"), 3);
  EXPECT_EQ(probe(0, "MultiMeasure"), 1);  // opening the file left the setting as it was
  EXPECT_EQ(probe(2, "fromFile"), 1);
  const colour::CDazuDataSet s = dataSet(2);
  EXPECT_EQ(s.mode, 3);
  EXPECT_EQ(s.multiMeasure, 1);
  EXPECT_EQ(s.ledJudge[2], 4.0);
  EXPECT_EQ(s.ledJudge[3], 0.3);
  ASSERT_NO_FATAL_FAILURE(expectTable(2, "4.00\xC2\xB1" "0.30"));
  // The stored voltages: 3.8 V up by 0.2 V, the two last outside the standard.
  for (int r = 1; r <= 5; ++r) {
    const double v = 3.8 + 0.2 * (r - 1);
    EXPECT_NEAR(numbers(cell(2, r, 3))[0], v, 5e-4) << r;
    EXPECT_EQ(cell(2, r, 3).rfind("* ", 0) == 0, !(v > 3.7 && v < 4.3)) << r;
  }
}

}  // namespace
}  // namespace orvex::test
