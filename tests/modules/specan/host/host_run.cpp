// Bandview in an install tree with the host and the device module's simulated detector
// (SCSI 0 and 2: two windows), its switch an AQ3545 at DEV5 on the simulated bus this test
// installs in the GPIB library (or the dummy driver, or none): the host's Reference and
// Measure commands, automatic and manual, what goes over the bus, the operator's prompts,
// and a stuck switch that stops the run with its message; the window's bars clicked as an
// operator does, the CmpAna table against the measured blocks, and the printed page.
#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QMainWindow>
#include <QPainter>
#include <QPdfWriter>
#include <QPushButton>
#include <QTreeWidget>
#include <cmath>
#include <fstream>
#include <sstream>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <mutex>

#include "host/binding.h"
#include "host/host_fixture.h"
#include "orvex/datapool.h"
#include "platform/dialogs/file_dialog.h"
#include "platform/dialogs/message_box.h"
#include "platform/gpib/backend.h"
#include "platform/gpibsim/aq3545.h"
#include "platform/gpibsim/bus.h"
#include "platform/window.h"

namespace orvex::test {
namespace {

using Texts = std::vector<std::string>;

class BandviewHost : public ::testing::Test {
 protected:
  void SetUp() override {
    bus.attach(5, peer);
    bus.setLogging(true);
    platform::setMessageBoxHandler([&](HWND, const std::string& text, const std::string&, unsigned style) {
      std::lock_guard<std::mutex> g(boxesLock);
      boxes.push_back(text);
      return (style & 0x0F) == platform::MB_YESNO && answerYes ? platform::IDYES : platform::IDOK;
    });
  }
  // The tree with the module's ini (its [OCS] and switch settings), then the host's start.
  void start(const std::string& moduleIni) {
    std::filesystem::copy_file(DETCORE_LIBRARY, tree.file("libDetcore.so"));
    tree.addLibrary(ORVEX_BIN, "libBandview.so");
    for (const char* lib : {"libDatapool.so", "libPlotline.so", "libPlotstack.so", "libGPIB-32.so"})
      std::filesystem::create_symlink(std::string(ORVEX_BIN) + "/" + lib, tree.file(lib));
    tree.writeFactoryIni(
        "[About]\r\nSoftwareName=Orvex\r\n[ORVEX_DEVICE]\r\nDetector=Detcore.dll\r\n"
        "[ORVEX_APPLICATION]\r\nSpectrumAnalyzer=Bandview.dll\r\n[Main]\r\nMonitorStart=FALSE\r\nFileType=1\r\n");
    tree.write("FactoryDefault/Detcore.ini", "[Main]\r\nShutterSleep=0\r\n[DebugMode]\r\nDebug=1\r\nUse SCSI ID=0,2\r\n");
    tree.write("FactoryDefault/Bandview.ini", moduleIni);
    app = std::make_unique<host::COrvexApp>(ui, tree.exe());
    ASSERT_TRUE(app->InitInstance());
    m = app->settings().modules[0].hModule;
    ASSERT_NE(m, 0u);
    for (QWidget* w : QApplication::allWidgets())
      if (qobject_cast<QMainWindow*>(w))
        if (HWND key = platform::windowHandleOf(w); key && groupOf(static_cast<int>(key)) > 0)
          keys.push_back(static_cast<int>(key));
    std::sort(keys.begin(), keys.end());
    ASSERT_EQ(keys.size(), 2u);
  }
  void TearDown() override {
    if (app) {
      if (app->IsMeasuring()) {
        event(APLEV_STOP, 0);
        waitIdle();
      }
      app->CloseAll();
      QCoreApplication::sendPostedEvents();
      app.reset();
    }
    platform::setMessageBoxHandler(nullptr);
    platform::setFileDialogHandler({});
  }
  // The module's ini: the mode, the switches and their settings file selecting channels.
  std::string moduleIni(bool automatic, const std::string& switches, const std::vector<int>& channels = {}) {
    auto table = [&](int count) {
      std::string t;
      for (int i = 0; i < count; ++i)
        t += "CH" + std::to_string(i + 1) + "=" +
             (std::find(channels.begin(), channels.end(), i) != channels.end() ? "1" : "0") + "\r\n";
      return t + "Use=1\r\n";
    };
    std::string settings = "[AQ3545(01)-DEV5]\r\nChannelSetting=0\r\nWaveCalib=1310\r\n" + table(16);
    // The dummy switch keeps all its channels unless channels are given.
    if (!channels.empty()) settings += "[DUMMY-DUMMY]\r\nChannelSetting=0\r\n" + table(32);
    const std::string path = tree.write("switches.ini", settings);
    return "[Main]\r\nLanguage=ENGLISH\r\nAutoMeasure=" + std::string(automatic ? "TRUE" : "FALSE") + "\r\n[OCS]\r\n" +
           switches + "\r\n[OCS Setting]\r\nDEV5=" + path + "\r\nDUMMY=" + path + "\r\n";
  }
  int groupOf(int key) { return host::apl::DoEventAction(m, APLMOD_MODULE_NUMBER, APLEV_WINDOW_CHECK, nullptr, key, 0); }
  int event(uint16_t code, int p1) { return host::apl::DoEventAction(m, APLMOD_MODULE_NUMBER, code, nullptr, p1, 0); }
  int hostCall(uint16_t code, void* data, int p1, int p2) { return app->HostCommand(m, APLMOD_MODULE_NUMBER, code, data, p1, p2); }
  static bool waitFor(const std::function<bool()>& done) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    platform::pumpUntil([&] { return done() || std::chrono::steady_clock::now() > deadline; }, UINT32_MAX);
    return done();
  }
  bool waitIdle() {
    const bool idle = waitFor([&] { return !app->IsMeasuring(); });
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    return idle;
  }
  Texts sent() {
    Texts out;
    for (auto s : bus.sent(5)) {
      while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
      out.push_back(s);
    }
    return out;
  }
  Texts moves() {
    Texts out;
    for (const auto& s : sent())
      if (s.size() > 1 && s[0] == 'C' && s != "C?") out.push_back(s);
    return out;
  }
  Texts prompts() {
    std::lock_guard<std::mutex> g(boxesLock);
    Texts out;
    const std::string p = "Please connect the fiber of No. ";
    for (const auto& b : boxes)
      if (b.rfind(p, 0) == 0) out.push_back(b.substr(p.size(), b.find('.', p.size()) - p.size()));
    return out;
  }
  std::string lastBox() {
    std::lock_guard<std::mutex> g(boxesLock);
    return boxes.empty() ? std::string() : boxes.back();
  }
  int samples(int key) {
    tagGROUPINFO info{};
    return Datapool_GetGroupInformation(groupOf(key), &info) == 1 ? info.wSampleCount : -1;
  }

  QWidget* window(int key) { return platform::windowWidget(static_cast<HWND>(key)); }
  QPushButton* button(int key, const char* text) {
    for (QPushButton* b : window(key)->findChildren<QPushButton*>())
      if (b->text() == QString::fromUtf8(text)) return b;
    return nullptr;
  }
  QTreeWidget* table(int key) {
    for (QTreeWidget* t : window(key)->findChildren<QTreeWidget*>("5000"))
      if (t->isVisible()) return t;
    return nullptr;
  }
  static std::string cell(QTreeWidget* t, int row, int column) {
    QTreeWidgetItem* item = t->topLevelItem(row);
    return item ? item->text(column).toStdString() : std::string("(none)");
  }
  // Result and CmpAna pressed as an operator does: the table of the result kind.
  QTreeWidget* showTable(int key) {
    QPushButton* result = button(key, "Result");
    QPushButton* cmp = button(key, "CmpAna");
    if (!result || !cmp) return nullptr;
    if (!result->isChecked()) result->click();
    if (!cmp->isChecked()) cmp->click();
    QCoreApplication::processEvents();
    return table(key);
  }
  QComboBox* analyzeList(int key) {
    for (QWidget* bar : window(key)->findChildren<QWidget*>("211"))
      if (bar->isVisible())
        if (auto* list = bar->findChild<QComboBox*>()) return list;
    return nullptr;
  }
  // The table's cells against the group's blocks for each of the seven "Analyze" entries,
  // chosen in the result pane's list as an operator does. The result blocks are data /
  // reference (0 for a reference of at most 1e-6), times the calibration factor of the point
  // where one is given and not 0. Cells at the cursors' points, "%.2f": transmittance x 100 or
  // 10 log10 (1e-4 floor); coupling ratio the channel's share of the data sum, the same two
  // ways; insertion loss the negated transmittance in dB; excess loss (the current channel)
  // the data sum over its reference in dB; isolation d0 / d1 in dB with two channels, else
  // "-" and the list refuses it.
  void expectTableOfBlocks(int key, int channels, const std::vector<std::vector<double>>& calib = {}) {
    ASSERT_NE(showTable(key), nullptr);
    const int group = groupOf(key);
    tagGROUPINFO info{};
    ASSERT_EQ(Datapool_GetGroupInformation(group, &info), 1);
    ASSERT_EQ(info.wSampleCount, channels);
    const int points = info.wPoints;
    const auto* x = static_cast<const double*>(Datapool_GetGroupDataPtr(group, GROUPITEM_XAXIS));
    ASSERT_NE(x, nullptr);
    auto block = [&](int index, int kind) { return static_cast<const double*>(Datapool_GetBlockDataPtr(group, index, kind)); };
    auto decibel = [](double v) { return 10.0 * std::log10(std::max(v, 0.0001)); };
    auto fixed2 = [](double v) {
      char b[64];
      std::snprintf(b, sizeof b, "%.2f", v);
      return std::string(b);
    };
    for (int a = 0; a < channels; ++a) {
      const double* data = block(a, BLOCKKIND_SAMPLE);
      const double* ref = block(a, BLOCKKIND_REFERENCE);
      const double* res = block(a, BLOCKKIND_RESULT);
      ASSERT_TRUE(data && ref && res) << a;
      for (int p = 0; p < points; ++p) {
        double t = std::fabs(ref[p]) <= 1e-6 ? 0.0 : data[p] / ref[p];
        if (!calib.empty() && calib[static_cast<size_t>(a)][static_cast<size_t>(p)] != 0.0)
          t *= calib[static_cast<size_t>(a)][static_cast<size_t>(p)];
        ASSERT_EQ(res[p], t) << a << " " << p;
      }
    }
    auto sumAt = [&](int p) {
      double sum = 0.0;
      for (int a = 0; a < channels; ++a) sum += block(a, BLOCKKIND_SAMPLE)[p];
      return sum;
    };
    auto channelValue = [&](int position, int a, int p) {
      const double res = block(a, BLOCKKIND_RESULT)[p];
      const double sum = sumAt(p);
      const double share = sum != 0.0 ? block(a, BLOCKKIND_SAMPLE)[p] / sum : 0.0;
      switch (position) {
        case 0: return 100.0 * res;
        case 1: return decibel(res);
        case 2: return 100.0 * share;
        case 3: return decibel(share);
        default: return -decibel(res);
      }
    };
    const char* labels[5] = {"Transmittance(%)", "Transmittance(dB)", "Couppling Ratio(%)", "Couppling Ratio(dB)",
                             "Insertion Loss(dB)"};
    QComboBox* list = analyzeList(key);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count(), 7);
    EXPECT_EQ(list->currentIndex(), 0);
    for (int position : {0, 1, 2, 3, 4, 5, 6}) {
      const int before = list->currentIndex();
      list->setCurrentIndex(position);
      emit list->activated(position);
      QCoreApplication::processEvents();
      if (position == 6 && channels != 2) {
        EXPECT_EQ(list->currentIndex(), before);  // isolation refused
        continue;
      }
      QTreeWidget* t = table(key);
      ASSERT_NE(t, nullptr);
      const int rows = position < 5 ? channels : 0;
      ASSERT_EQ(t->topLevelItemCount(), rows + 2) << position;
      // The cursors' points from the column titles "Cursor1: %.2lf(nm)".
      int at[2] = {-1, -1};
      for (int k = 0; k < 2; ++k) {
        const std::string title = t->headerItem()->text(2 + k).toStdString();
        const double where = std::strtod(title.c_str() + title.find(':') + 1, nullptr);
        double best = 1e300;
        for (int p = 0; p < points; ++p)
          if (std::fabs(x[p] - where) < best) best = std::fabs(x[p] - where), at[k] = p;
        ASSERT_GE(at[k], 0) << title;
      }
      if (rows) EXPECT_EQ(cell(t, 0, 0), labels[position]);
      for (int a = 0; a < rows; ++a)
        for (int k = 0; k < 2; ++k)
          EXPECT_EQ(cell(t, a, 2 + k), fixed2(channelValue(position, a, at[k]))) << position << " " << a << " " << k;
      const int current = channels - 1;
      for (int k = 0; k < 2; ++k) {
        const int p = at[k];
        const double ref = block(current, BLOCKKIND_REFERENCE)[p];
        EXPECT_EQ(cell(t, rows, 2 + k), fixed2(decibel(ref != 0.0 ? sumAt(p) / ref : sumAt(p)))) << position << " " << k;
        const double d1 = block(1, BLOCKKIND_SAMPLE)[p];
        EXPECT_EQ(cell(t, rows + 1, 2 + k),
                  channels == 2 ? fixed2(decibel(d1 != 0.0 ? block(0, BLOCKKIND_SAMPLE)[p] / d1 : 0.0)) : "-")
            << position << " " << k;
      }
      EXPECT_EQ(cell(t, rows, 0), "Excess Loss(dB)");
      EXPECT_EQ(cell(t, rows + 1, 0), "ISO(dB)");
    }
    // Back to the transmittance in %.
    list->setCurrentIndex(0);
    emit list->activated(0);
    QCoreApplication::processEvents();
  }

  void runAndCheckTable(bool automatic, const std::vector<int>& selected, const std::string& switches = "DEV5") {
    ASSERT_NO_FATAL_FAILURE(start(moduleIni(automatic, switches, selected)));
    const int key = keys[0];
    ASSERT_EQ(event(APLEV_REFERENCE, key), 0);
    ASSERT_TRUE(waitIdle());
    ASSERT_EQ(event(APLEV_MEASURE, key), 0) << lastBox();
    ASSERT_TRUE(waitIdle());
    const int channels = static_cast<int>(selected.size());
    ASSERT_NO_FATAL_FAILURE(expectTableOfBlocks(key, channels));
    QTreeWidget* t = table(key);
    for (int a = 0; a < channels; ++a) EXPECT_EQ(cell(t, a, 1), std::to_string(selected[static_cast<size_t>(a)] + 1));
    // The page: the data, result and table bands.
    QImage page(2000, 1500, QImage::Format_RGB32);
    page.fill(Qt::white);
    {
      QPainter painter(&page);
      painter.setWindow(0, 0, 2000, 1500);
      EXPECT_EQ(host::apl::DoEventAction(m, APLMOD_MODULE_NUMBER, APLEV_PRINT, &painter, key, 0), 1);
    }
    int inkedRows = 0;
    for (int y = 0; y < page.height(); y += 10)
      for (int x = 0; x < page.width(); ++x)
        if ((page.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF) {
          ++inkedRows;
          break;
        }
    EXPECT_GT(inkedRows, 40);
    const char* dir = std::getenv("ORVEX_PICTURES");
    const std::string base = (dir ? std::string(dir) : tree.file("")) + "/bandview_host_" + std::to_string(channels);
    EXPECT_TRUE(page.save(QString::fromStdString(base + ".png")));
    QPdfWriter pdf(QString::fromStdString(base + ".pdf"));
    pdf.setResolution(300);
    QPainter painter(&pdf);
    painter.setWindow(0, 0, pdf.width(), pdf.height());
    EXPECT_EQ(host::apl::DoEventAction(m, APLMOD_MODULE_NUMBER, APLEV_PRINT, &painter, key, 0), 1);
  }

  gpibsim::Bus bus;
  gpib::ScopedBackend use{bus};
  std::shared_ptr<gpibsim::Aq3545> peer = std::make_shared<gpibsim::Aq3545>();
  std::mutex boxesLock;
  std::vector<std::string> boxes;
  bool answerYes = false;  // Yes for a Yes/No box (else its OK, which is neither)
  InstallTree tree;
  host::HeadlessUi ui;
  std::unique_ptr<host::COrvexApp> app;
  HINSTANCE m = 0;
  std::vector<int> keys;
};

TEST_F(BandviewHost, AutomaticRunOverTheAq3545AfterAReferenceRun) {
  ASSERT_NO_FATAL_FAILURE(start(moduleIni(true, "DEV5", {0, 2, 5})));
  // Opening asked the model, polled, cleared and asked the channel (once per window).
  std::string kinds;
  for (const auto& t : bus.log())
    if (t.address == 5) kinds += static_cast<char>(t.kind);
  EXPECT_EQ(kinds.substr(0, 2), "PC");
  Texts opened = sent();
  ASSERT_GE(opened.size(), 2u);
  EXPECT_EQ(opened[0], "MODEL?");
  EXPECT_EQ(opened[1], "C?");
  const int key = keys[0];
  EXPECT_EQ(event(APLEV_MEASURE, key), -1);  // no reference yet
  EXPECT_EQ(lastBox(), "Please get a reference data first.");
  ASSERT_EQ(event(APLEV_REFERENCE, key), 0);
  ASSERT_TRUE(waitIdle());
  bus.clearLog();
  ASSERT_EQ(event(APLEV_MEASURE, key), 0) << lastBox();
  ASSERT_TRUE(waitIdle());
  EXPECT_EQ(moves(), (Texts{"C1", "C3", "C6"}));
  EXPECT_EQ(samples(key), 3);
  EXPECT_TRUE(prompts().empty());
  EXPECT_EQ(peer->channel(), 6);
}

TEST_F(BandviewHost, ManualRunPromptsEveryChannelOfTheSwitch) {
  ASSERT_NO_FATAL_FAILURE(start(moduleIni(false, "DEV5", {0, 2, 5})));
  const int key = keys[1];
  ASSERT_EQ(event(APLEV_REFERENCE, key), 0);
  ASSERT_TRUE(waitIdle());
  bus.clearLog();
  ASSERT_EQ(event(APLEV_MEASURE, key), 0) << lastBox();
  ASSERT_TRUE(waitIdle());
  EXPECT_EQ(prompts(), (Texts{"1", "3", "6"}));
  EXPECT_EQ(moves(), (Texts{"C1", "C3", "C6"}));
  EXPECT_EQ(samples(key), 3);
}

TEST_F(BandviewHost, DummySwitchOnBothWindowsSendsNothing) {
  ASSERT_NO_FATAL_FAILURE(start(moduleIni(true, "DUMMY")));
  EXPECT_TRUE(bus.log().empty());
  for (int key : keys) {
    ASSERT_EQ(event(APLEV_REFERENCE, key), 0);
    ASSERT_TRUE(waitIdle());
    ASSERT_EQ(event(APLEV_MEASURE, key), 0) << lastBox();
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(samples(key), 32);  // every channel of the dummy switch
  }
  EXPECT_TRUE(bus.log().empty());
}

TEST_F(BandviewHost, WithoutSwitchAThreeFrameRunPromptsOneToThree) {
  ASSERT_NO_FATAL_FAILURE(start(moduleIni(false, "")));
  const int key = keys[0];
  ASSERT_EQ(event(APLEV_REFERENCE, key), 0);
  ASSERT_TRUE(waitIdle());
  hostCall(OPMCMD_PARAM_SETCOUNT, nullptr, 1, 3);
  ASSERT_EQ(event(APLEV_MEASURE, key), 0) << lastBox();
  ASSERT_TRUE(waitIdle());
  EXPECT_EQ(prompts(), (Texts{"1", "2", "3"}));
  EXPECT_EQ(samples(key), 3);
}

TEST_F(BandviewHost, StuckSwitchStopsTheRunWithItsMessageAndKeepsTheFirstFrame) {
  ASSERT_NO_FATAL_FAILURE(start(moduleIni(true, "DEV5", {0, 2, 5})));
  const int key = keys[0];
  ASSERT_EQ(event(APLEV_REFERENCE, key), 0);
  ASSERT_TRUE(waitIdle());
  peer->setChannel(1);
  peer->setStuck(true);
  ASSERT_EQ(event(APLEV_MEASURE, key), 0) << lastBox();  // already at channel 1
  ASSERT_TRUE(waitIdle());
  EXPECT_EQ(lastBox(), "The optical switch could not be moved to channel No. 3.");
  EXPECT_EQ(samples(key), 1);
  // The window, its table and the result table hold the channel measured before: the table
  // lists the three selected channels, values only for the first.
  QTreeWidget* t = showTable(key);
  ASSERT_NE(t, nullptr);
  ASSERT_EQ(t->topLevelItemCount(), 5);
  EXPECT_EQ(cell(t, 0, 1), "1");
  EXPECT_NE(cell(t, 0, 2), "");
  for (int row : {1, 2})
    for (int column = 2; column < 7; ++column) EXPECT_EQ(cell(t, row, column), "") << row << " " << column;
  const std::string spt = tree.file("stuck.spt");
  ASSERT_EQ(host::apl::DoEventAction(m, APLMOD_MODULE_NUMBER, APLEV_SAVE_MODULE_FILE, const_cast<char*>(spt.c_str()),
                                     groupOf(key), 0),
            0);
  std::ifstream in(spt, std::ios::binary);
  std::string header;
  ASSERT_TRUE(std::getline(in, header));
  EXPECT_EQ(std::count(header.begin(), header.end(), '\t') + 1, 5 + 4 * 1);  // one channel's fields
  EXPECT_NE(header.find("Transmittance1\t"), std::string::npos);
  EXPECT_EQ(header.find("Transmittance2"), std::string::npos);
}

// Over the AQ3545 with three channels (automatic) and two (manual): the CmpAna table the
// operator opens equals the measured blocks; the page printed through the print event to an
// image of 2000 x 1500 and to a PDF.
TEST_F(BandviewHost, CmpAnaTableOfThreeChannelsAndThePrintedPage) {
  ASSERT_NO_FATAL_FAILURE(runAndCheckTable(true, {0, 2, 5}));
}

TEST_F(BandviewHost, CmpAnaTableOfTwoChannelsWithIsolation) {
  ASSERT_NO_FATAL_FAILURE(runAndCheckTable(false, {1, 4}));
}

// The same over the dummy switch: three channels in automatic mode, two with prompts.
TEST_F(BandviewHost, CmpAnaTablesOverTheDummySwitch) {
  ASSERT_NO_FATAL_FAILURE(runAndCheckTable(true, {0, 1, 7}, "DUMMY"));
  EXPECT_TRUE(prompts().empty());
}

TEST_F(BandviewHost, CmpAnaTableOverTheDummySwitchWithPrompts) {
  ASSERT_NO_FATAL_FAILURE(runAndCheckTable(false, {3, 30}, "DUMMY"));
  EXPECT_EQ(prompts(), (Texts{"4", "31"}));
  EXPECT_TRUE(bus.log().empty());
}

// The calibration through the window's Calibration button over the AQ3545 (three channels):
// its factors are the stored spectra of the calibration; saved, they are in use, and the next
// run's results and CmpAna table carry them.
TEST_F(BandviewHost, CalibrationThroughTheWindowThenARunWithItsFactors) {
  ASSERT_NO_FATAL_FAILURE(start(moduleIni(true, "DEV5", {0, 2, 5})));
  const int key = keys[0];
  const std::string saved = tree.file("coupler.txp");
  platform::setFileDialogHandler([&](const platform::FileDialogRequest& r) -> std::optional<std::string> {
    EXPECT_FALSE(r.open);
    EXPECT_EQ(r.defaultExtension, "TXP");
    return saved;
  });
  answerYes = true;
  bus.clearLog();
  QPushButton* calibration = button(key, "Calibration");
  ASSERT_NE(calibration, nullptr);
  calibration->click();
  QCoreApplication::processEvents();
  EXPECT_FALSE(calibration->isChecked());
  ASSERT_EQ(samples(key), 3) << lastBox();
  EXPECT_TRUE(std::filesystem::exists(saved));
  // The factors: the calibration's blocks.
  const int group = groupOf(key);
  tagGROUPINFO info{};
  ASSERT_EQ(Datapool_GetGroupInformation(group, &info), 1);
  std::vector<std::vector<double>> calib;
  for (int a = 0; a < 3; ++a) {
    const auto* block = static_cast<const double*>(Datapool_GetBlockDataPtr(group, a, BLOCKKIND_SAMPLE));
    ASSERT_NE(block, nullptr);
    calib.emplace_back(block, block + info.wPoints);
  }
  // Factors that change the results (neither 0 nor 1 at some points).
  int changing = 0;
  for (const auto& column : calib)
    for (double v : column) changing += v != 0.0 && v != 1.0 ? 1 : 0;
  EXPECT_GT(changing, info.wPoints);
  // The reference channel first, then each selected channel.
  const Texts moved = moves();
  ASSERT_GE(moved.size(), 3u);
  EXPECT_EQ(Texts(moved.end() - 3, moved.end()), (Texts{"C1", "C3", "C6"}));
  answerYes = false;
  ASSERT_EQ(event(APLEV_REFERENCE, key), 0);
  ASSERT_TRUE(waitIdle());
  ASSERT_EQ(event(APLEV_MEASURE, key), 0) << lastBox();
  ASSERT_TRUE(waitIdle());
  ASSERT_NO_FATAL_FAILURE(expectTableOfBlocks(key, 3, calib));
}

}  // namespace
}  // namespace orvex::test
