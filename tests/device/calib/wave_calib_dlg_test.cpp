// The wavelength calibration dialog driven headless over the simulated detector: a lamp
// spectrum with lines at known channels is measured, lines are assigned and fitted, the
// linear law per grating is set up, and both files are saved and taken by the unit as a
// setup page takes them.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QLabel>
#include <QListWidget>
#include <QRadioButton>
#include <QTabBar>
#include <QTest>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "device/calib/calib_dialogs.h"
#include "device/calib/calib_graph_view.h"
#include "device/device_fixture.h"
#include "device/sov_ctrl.h"
#include "framework/kit/number_edit.h"
#include "platform/cnumber.h"
#include "platform/dialogs/file_dialog.h"
#include "platform/window.h"
#include "support/qt_app.h"

namespace {

using namespace orvex::device;
using namespace orvex::device::test;
namespace plat = orvex::platform;
using orvex::framework::CNumberEdit;

// Control ids of the dialog.
enum : int {
  kMonitor = 1022, kMeasure = 1023, kDark = 1024, kThreshold = 1039, kChannel = 1078, kManual = 1094,
  kChannelDown = 1096, kChannelUp = 1097, kPrevPeak = 1098, kNextPeak = 1099, kThresholdUp = 1104,
  kThresholdDown = 1105, kAssign = 1109, kFitting = 1110, kCancel = 1111, kSave = 1113, kUseList = 1126,
  kLightSource = 1127, kLines = 1128, kManualInput = 1129, kOrder = 1131, kAssigned = 1134, kTwoWl = 1136,
  kDispMethod = 1137, kTurret = 1139, kCentre = 1141, kCentreSet = 1143, kCh1 = 1145, kSet1 = 1147, kWl1 = 1148,
  kCh2 = 1151, kSet2 = 1153, kWl2 = 1154, kDispersion = 1157, kDispSet = 1159, kTabs = 1160, kApply = 1162,
};

const char* const kInsufficient = "Assigned number is insufficient.\nPlease assign more points.";

// The simulated detector with a lamp in front: lines of a known height at known channels
// on a flat level; with the shutter closed only the level remains.
class LampDummy : public RecordingDummy {
 public:
  struct Line {
    int channel;
    double height;
  };
  std::vector<Line> lines{{200, 30000}, {450, 12000}, {500, 20000}, {800, 25000}};
  double level = 100;
  std::atomic<int> reads{0};
  std::atomic<bool> failReads{false};

  uint16_t Read0(int index, tagREADPARAM* r) override {
    Unit* u = unit(index);
    if (!u || !r || !r->buffer) return kStatusMissing;
    ++reads;
    if (failReads) return 4;
    auto* out = static_cast<uint16_t*>(r->buffer);
    const size_t n = r->length / 2;
    for (size_t i = 0; i < n; ++i) {
      double v = level;
      if (u->block.shutter)
        for (const Line& l : lines) v += l.height * std::exp(-0.5 * std::pow((double(i) - l.channel) / 3.0, 2));
      out[i] = static_cast<uint16_t>(std::min(std::lround(v), 65535L));
    }
    return kStatusDone;
  }
  int shutter(int index) { return unit(index)->block.shutter; }
};

// Least squares of degree d through the pairs, from the normal equations in long double
// (x centred for conditioning); the value of the fit at channel i.
struct IndependentFit {
  std::vector<long double> c;
  long double centre = 0;
  IndependentFit(const std::vector<double>& x, const std::vector<double>& y, int d) {
    for (double v : x) centre += v;
    centre /= x.size();
    const int m = d + 1;
    std::vector<std::vector<long double>> a(m, std::vector<long double>(m + 1, 0));
    for (size_t k = 0; k < x.size(); ++k) {
      const long double t = x[k] - centre;
      for (int r = 0; r < m; ++r) {
        for (int col = 0; col < m; ++col) a[r][col] += std::pow(t, (long double)(r + col));
        a[r][m] += std::pow(t, (long double)r) * y[k];
      }
    }
    for (int i = 0; i < m; ++i) {
      int p = i;
      for (int r = i + 1; r < m; ++r)
        if (std::fabs(a[r][i]) > std::fabs(a[p][i])) p = r;
      std::swap(a[i], a[p]);
      for (int r = 0; r < m; ++r) {
        if (r == i) continue;
        const long double f = a[r][i] / a[i][i];
        for (int col = i; col <= m; ++col) a[r][col] -= f * a[i][col];
      }
    }
    c.resize(m);
    for (int i = 0; i < m; ++i) c[i] = a[i][m] / a[i][i];
  }
  double at(int i) const {
    long double sum = 0, t = i - centre;
    for (size_t k = 0; k < c.size(); ++k) sum += c[k] * std::pow(t, (long double)k);
    return static_cast<double>(sum);
  }
};

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class WaveCalibTest : public DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    orvex::test::qtApp();
    plat::setFileDialogHandler([this](const plat::FileDialogRequest& r) -> std::optional<std::string> {
      requests.push_back(r);
      return answer;
    });
  }
  void TearDown() override {
    dlg.reset();
    plat::setFileDialogHandler(nullptr);
    DeviceTest::TearDown();
  }

  void writeLines(const std::string& name, const std::string& title, const std::vector<double>& nm) {
    std::string text = "// Spectral lines for wavelength calibration //\r\n// " + title + " : lamp //\r\n[" + title + " nm]\r\n";
    for (double v : nm) text += plat::strformatC("%.6g\r\n", v);
    dir.write(name, text);
  }

  // Opens simulated unit 0 (with the test spectrograph when asked) over the module ini.
  CSovCtrl& openUnit(const std::string& iniExtra = "", bool spectrograph = false, bool japanese = false) {
    if (japanese) dir.write("FactoryDefault/Detcore.ini", "[Main]\r\nLanguage=JAPANESE\r\n");
    if (spectrograph) std::filesystem::copy_file(TEST_PLUGIN, dir.file("libAuxdev.so"));
    writeIni(std::string("[DebugMode]\r\nDebug=1\r\nUse SCSI ID=0\r\n") + (spectrograph ? "SovType=50\r\n" : "") + iniExtra);
    makeApp(false);
    auto d = std::make_unique<LampDummy>();
    lamp = d.get();
    app->setBinding(std::move(d));
    info = CallbackLog::openInfo();
    EXPECT_EQ(app->OpenEx(&info, 0), 1);
    CSovCtrl* u = app->unit(0);
    EXPECT_NE(u, nullptr);
    return *u;
  }
  // The default light source: four lines, the first three at 200, 500 and 800.
  CSovCtrl& openWithLamp(bool spectrograph = false, bool japanese = false) {
    writeLines("lines.txt", "Ne", {404.656, 435.833, 546.074, 576.960});
    return openUnit("[LightSource]\r\nlines.txt\r\n", spectrograph, japanese);
  }

  CWaveCalibDlg& openDialog(CSovCtrl& u, const std::string& file = "") {
    dlg = std::make_unique<CWaveCalibDlg>(*app);
    dlg->unit = &u;
    dlg->fileName = file;
    dlg->show();
    QApplication::processEvents();
    return *dlg;
  }

  template <typename W = QWidget>
  W* ctl(int id) {
    W* w = dlg->findChild<W*>(QString::number(id));
    EXPECT_NE(w, nullptr) << "control " << id;
    return w;
  }
  CNumberEdit* edit(int id) { return ctl<CNumberEdit>(id); }
  CCalibGraphView* view() {
    auto* frame = dlg->findChild<QFrame*>(CCalibGraphView::kObjectName);
    EXPECT_NE(frame, nullptr);
    return static_cast<CCalibGraphView*>(frame);
  }
  HWND hwnd() { return plat::windowHandleOf(dlg.get()); }
  void click(int id) {
    QAbstractButton* b = ctl<QAbstractButton>(id);
    ASSERT_TRUE(b->isVisible() && b->isEnabled()) << "control " << id << " cannot be clicked";
    // Check boxes and radio buttons take clicks on their box and text only.
    const bool box = qobject_cast<QCheckBox*>(b) || qobject_cast<QRadioButton*>(b);
    QTest::mouseClick(b, Qt::LeftButton, {}, box ? QPoint(6, b->height() / 2) : b->rect().center());
  }
  // A value set from code arrives like a value typed and left.
  void set(int id, const char* text) { edit(id)->SetText(text); }
  void selectLine(int row) { ctl<QListWidget>(kLines)->setCurrentRow(row); }
  void selectEntry(int row) { ctl<QListWidget>(kAssigned)->setCurrentRow(row); }
  std::vector<std::string> entries() {
    std::vector<std::string> out;
    QListWidget* list = ctl<QListWidget>(kAssigned);
    for (int i = 0; i < list->count(); ++i) out.push_back(list->item(i)->text().toStdString());
    return out;
  }
  std::vector<double> plotX() {
    std::vector<double> x, y;
    view()->GetData(x, y);
    return x;
  }
  std::vector<double> plotY() {
    std::vector<double> x, y;
    view()->GetData(x, y);
    return y;
  }
  // Puts the channel on ch, picks line row of the list, makes the entry and assigns it.
  void assign(int ch, int row) {
    set(kChannel, std::to_string(ch).c_str());
    selectLine(row);
    click(kApply);
    selectEntry(ctl<QListWidget>(kAssigned)->count() - 1);
    click(kAssign);
  }
  // A measurement with the first two lines assigned and fitted with degree 1.
  void measureAndFitTwoLines() {
    click(kMeasure);
    assign(200, 0);
    assign(500, 1);
    set(kOrder, "1");
    click(kFitting);
  }
  void selectTab(int index) { ctl<QTabBar>(kTabs)->setCurrentIndex(index); }
  void selectTurret(int index) {
    ctl<QComboBox>(kTurret)->setCurrentIndex(index);
    plat::sendMessage(hwnd(), plat::WM_COMMAND, plat::commandWParam(kTurret, plat::CBN_SELCHANGE), 0);
  }
  // What the setup page does with the dialog's result.
  bool adopt(CSovCtrl& u) {
    if (!dlg->saved || !u.LoadCorrectionFiles(dlg->fileName.c_str(), nullptr)) return false;
    if (!dlg->valueList.values().empty()) u.SetWavelengthTable(dlg->valueList);
    return true;
  }
  // Tab 1, slot 1 (the spectrograph's current grating): centre 520, points at 300 (500 nm)
  // and 700 (600 nm), 0.25 nm per channel.
  void setUpLinearSlot1() {
    selectTab(1);
    selectTurret(1);
    set(kChannel, "520");
    EXPECT_EQ(edit(kCentre)->GetInt(), 520);  // the channel cursor feeds the first free point
    click(kCentreSet);
    set(kWl1, "500");
    set(kCh1, "300");
    click(kSet1);
    set(kWl2, "600");
    set(kCh2, "700");
    click(kSet2);
  }

  std::unique_ptr<CWaveCalibDlg> dlg;
  LampDummy* lamp = nullptr;
  tagDEVOPENINFO info{};
  std::vector<plat::FileDialogRequest> requests;
  std::optional<std::string> answer;
};

#ifdef HAVE_PLOTLINE

TEST_F(WaveCalibTest, OpensWithTitleCursorsAndDefaults) {
  CSovCtrl& u = openWithLamp();
  openDialog(u);
  EXPECT_EQ(dlg->windowTitle().toStdString(), "Wavelength Calibration Detector [ ID : 0 ]");
  ASSERT_NE(view(), nullptr);
  EXPECT_NE(view()->graph(), 0u);
  EXPECT_EQ(plotX().size(), 1024u);
  EXPECT_EQ(edit(kChannel)->GetInt(), 512);
  EXPECT_EQ(edit(kOrder)->GetInt(), 2);
  EXPECT_EQ(edit(kThreshold)->GetInt(), 0);
  EXPECT_EQ(edit(kCentre)->GetInt(), 512);
  double c = -1, t = -1;
  ASSERT_TRUE(view()->GetChannelCursor(&c));
  ASSERT_TRUE(view()->GetThresholdCursor(&t));
  EXPECT_EQ(c, 512);
  EXPECT_EQ(t, 0);
  EXPECT_TRUE(ctl<QRadioButton>(kUseList)->isChecked());
  EXPECT_FALSE(edit(kManual)->isEnabled());
  EXPECT_TRUE(ctl<QRadioButton>(kTwoWl)->isChecked());
  EXPECT_EQ(ctl<QTabBar>(kTabs)->count(), 2);
  EXPECT_EQ(ctl<QTabBar>(kTabs)->tabText(0).toStdString(), "Polynominal");
  // Opening makes no entry and sends nothing to the unit but the plot's setup.
  EXPECT_TRUE(entries().empty());
  EXPECT_EQ(lamp->reads.load(), 0);
  // Enter does not close it.
  QTest::keyClick(dlg.get(), Qt::Key_Return);
  EXPECT_TRUE(dlg->isVisible());
  click(2);
  EXPECT_FALSE(dlg->isVisible());
}

TEST_F(WaveCalibTest, ThreeLinesFittedWithDegreeTwoAndSavedBecomeTheUnitsAxis) {
  CSovCtrl& u = openWithLamp();
  const std::string original = dir.file("before.wc");
  openDialog(u, original);
  click(kMeasure);
  std::vector<double> y = plotY();
  ASSERT_EQ(y.size(), 1024u);
  EXPECT_NEAR(y[200], 30100, 1);
  EXPECT_NEAR(y[0], 100, 1);
  EXPECT_EQ(lamp->shutter(0), 0);  // opened for the measurement and closed again

  // Jump from peak to peak above the threshold: the weak line at 450 is passed over.
  set(kThreshold, "15000");
  set(kChannel, "0");
  click(kNextPeak);
  EXPECT_EQ(edit(kChannel)->GetInt(), 200);
  selectLine(0);
  click(kApply);
  EXPECT_EQ(entries(), (std::vector<std::string>{"1 : 200 ch = 404.656 nm"}));
  selectEntry(0);
  click(kAssign);
  click(kNextPeak);
  EXPECT_EQ(edit(kChannel)->GetInt(), 500);
  // The entry follows the channel with the last wavelength until a line is applied.
  EXPECT_EQ(entries(), (std::vector<std::string>{"*1 : 200 ch = 404.656 nm", "2 : 500 ch = 404.656 nm"}));
  selectLine(1);
  click(kApply);
  selectEntry(1);
  click(kAssign);
  click(kNextPeak);
  EXPECT_EQ(edit(kChannel)->GetInt(), 800);
  selectLine(2);
  click(kApply);
  selectEntry(2);
  QListWidget* list = ctl<QListWidget>(kAssigned);
  emit list->itemDoubleClicked(list->item(2));  // a double-click assigns as well
  EXPECT_EQ(entries(), (std::vector<std::string>{"*1 : 200 ch = 404.656 nm", "*2 : 500 ch = 435.833 nm",
                                                 "*3 : 800 ch = 546.074 nm"}));
  EXPECT_EQ(view()->GetMarkCount(), 3);

  click(kFitting);
  const IndependentFit expected({200, 500, 800}, {404.656, 435.833, 546.074}, 2);
  const std::vector<double> x = plotX();
  ASSERT_EQ(x.size(), 1024u);
  for (int i : {0, 200, 333, 500, 800, 1023}) EXPECT_NEAR(x[i], expected.at(i), 1e-6) << i;
  EXPECT_NEAR(x[200], 404.656, 1e-6);
  // The channel cursor stands at its channel's wavelength at once.
  double at = 0;
  ASSERT_TRUE(view()->GetChannelCursorPosition(&at));
  EXPECT_NEAR(at, x[edit(kChannel)->GetInt()], 1e-6);
  EXPECT_EQ(plotY(), y);  // the counts stay, shown over wavelength
  for (const tagASSIGNLIST& m : view()->marks()) EXPECT_EQ(m.value, y[m.channel]);  // marks take their heights

  answer = dir.file("lamp.wc");
  click(kSave);
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_FALSE(requests[0].open);
  EXPECT_EQ(requests[0].defaultExtension, "WC");
  EXPECT_EQ(requests[0].fileName, original);
  EXPECT_EQ(requests[0].filter, "Wavelength Calibration file ( *.wc )|*.wc|");
  EXPECT_EQ(requests[0].flags, plat::OFN_HIDEREADONLY | plat::OFN_OVERWRITEPROMPT);
  EXPECT_EQ(dlg->saved, 1);
  EXPECT_EQ(dlg->fileName, *answer);
  std::string text;
  for (double v : x) text += plat::strformatC("%.6f\r\n", v);
  EXPECT_EQ(readFile(*answer), text);
  EXPECT_EQ(dlg->valueList.values(), x);
  EXPECT_TRUE(boxes().empty());

  ASSERT_TRUE(adopt(u));
  ASSERT_EQ(u.wavelengths().size(), 1024u);
  for (int i = 0; i < 1024; ++i) ASSERT_NEAR(u.wavelengths()[i], expected.at(i), 1e-6) << i;
}

TEST_F(WaveCalibTest, FourLinesGiveTheLeastSquaresPolynomial) {
  CSovCtrl& u = openWithLamp();
  openDialog(u);
  click(kMeasure);
  assign(200, 0);
  assign(450, 1);
  assign(500, 2);
  assign(800, 3);
  EXPECT_EQ(view()->GetMarkCount(), 4);
  click(kFitting);
  const IndependentFit expected({200, 450, 500, 800}, {404.656, 435.833, 546.074, 576.960}, 2);
  const std::vector<double> x = plotX();
  for (int i = 0; i < 1024; i += 31) EXPECT_NEAR(x[i], expected.at(i), 1e-6) << i;
  // Degree 3 through the same four points.
  set(kOrder, "3");
  click(kMeasure);
  click(kFitting);
  const IndependentFit cubic({200, 450, 500, 800}, {404.656, 435.833, 546.074, 576.960}, 3);
  for (int i : {200, 450, 500, 800}) EXPECT_NEAR(plotX()[i], cubic.at(i), 1e-6) << i;
}

TEST_F(WaveCalibTest, DegreeTwoWithTwoEntriesNeitherFitsNorSaves) {
  CSovCtrl& u = openWithLamp();
  openDialog(u, "orig.wc");
  click(kMeasure);
  assign(200, 0);
  assign(500, 1);
  const std::vector<double> before = plotX();
  click(kFitting);
  EXPECT_EQ(plotX(), before);
  answer = dir.file("x.wc");
  click(kSave);
  EXPECT_TRUE(requests.empty());
  EXPECT_EQ(boxes(), (std::vector<std::string>{kInsufficient}));
  EXPECT_EQ(dlg->saved, 0);
  EXPECT_EQ(dlg->fileName, "orig.wc");
  EXPECT_FALSE(std::filesystem::exists(*answer));
  // Degree 1 does.
  set(kOrder, "1");
  click(kFitting);
  EXPECT_NEAR(plotX()[200], 404.656, 1e-9);
  EXPECT_NEAR(plotX()[500], 435.833, 1e-9);
}

TEST_F(WaveCalibTest, AssigningTogglesAndRefusesASecondEntryOnAChannel) {
  CSovCtrl& u = openWithLamp();
  openDialog(u);
  click(kMeasure);
  assign(200, 0);
  // A second line on channel 200 stays pending.
  selectLine(1);
  click(kApply);
  selectEntry(1);
  click(kAssign);
  EXPECT_EQ(entries(), (std::vector<std::string>{"*1 : 200 ch = 404.656 nm", "2 : 200 ch = 435.833 nm"}));
  EXPECT_EQ(view()->GetMarkCount(), 1);
  // Releasing the assigned entry removes the pending one first and keeps its place.
  selectEntry(0);
  click(kAssign);
  EXPECT_EQ(entries(), (std::vector<std::string>{"1 : 200 ch = 404.656 nm"}));
  EXPECT_EQ(view()->GetMarkCount(), 0);
  // Only one pending entry: applying again replaces it.
  set(kChannel, "500");
  EXPECT_EQ(entries(), (std::vector<std::string>{"1 : 500 ch = 404.656 nm"}));
  ctl<QListWidget>(kLines)->clearSelection();
  click(kApply);  // no line selected: 0 nm
  EXPECT_EQ(entries(), (std::vector<std::string>{"1 : 500 ch = 0 nm"}));
  // Manual input.
  click(kManualInput);
  EXPECT_TRUE(edit(kManual)->isEnabled());
  EXPECT_FALSE(ctl<QListWidget>(kLines)->isEnabled());
  set(kManual, "612.5");  // leaving the field applies it
  EXPECT_EQ(entries(), (std::vector<std::string>{"1 : 500 ch = 612.5 nm"}));
  // Cancel does nothing.
  click(kCancel);
  EXPECT_TRUE(dlg->isVisible());
  EXPECT_EQ(entries().size(), 1u);
}

TEST_F(WaveCalibTest, PeakJumpsStopAtTheEnds) {
  CSovCtrl& u = openWithLamp();
  openDialog(u);
  click(kMeasure);
  set(kChannel, "900");  // right of the last peak
  click(kNextPeak);
  EXPECT_EQ(edit(kChannel)->GetInt(), 900);
  click(kPrevPeak);
  EXPECT_EQ(edit(kChannel)->GetInt(), 800);
  set(kChannel, "100");  // left of the first peak
  click(kPrevPeak);
  EXPECT_EQ(edit(kChannel)->GetInt(), 100);
  // Between two peaks the previous one is the nearest on the left.
  set(kChannel, "600");
  click(kPrevPeak);
  EXPECT_EQ(edit(kChannel)->GetInt(), 500);
  // Step buttons and limits.
  set(kChannel, "0");
  click(kChannelDown);
  EXPECT_EQ(edit(kChannel)->GetInt(), 0);
  click(kChannelUp);
  EXPECT_EQ(edit(kChannel)->GetInt(), 1);
  click(kThresholdDown);
  EXPECT_EQ(edit(kThreshold)->GetInt(), 0);
  click(kThresholdUp);
  click(kThresholdUp);
  EXPECT_EQ(edit(kThreshold)->GetInt(), 2);
  // Typed and left: the cursor follows.
  QTest::keyClicks(edit(kChannel), "7");
  QFocusEvent out(QEvent::FocusOut);
  QApplication::sendEvent(edit(kChannel), &out);
  double c = 0;
  view()->GetChannelCursor(&c);
  EXPECT_EQ(edit(kChannel)->GetInt(), 17);
  EXPECT_EQ(c, 17);
}

TEST_F(WaveCalibTest, DraggingFollowsTheCursorsBetweenPressAndRelease) {
  CSovCtrl& u = openWithLamp();
  openDialog(u);
  click(kMeasure);
  view()->SetChannelCursor(300);  // as the graph module moves it under the mouse
  plat::sendMessage(hwnd(), WM_GRPMOD_MOUSEMOVE, 0, 0);
  EXPECT_EQ(edit(kChannel)->GetInt(), 512);  // not dragging
  plat::sendMessage(view()->handle(), WM_GRPMOD_LBUTTONDOWN, GRPMOD_MK_LBUTTON, 0);  // through the view
  plat::sendMessage(view()->handle(), WM_GRPMOD_MOUSEMOVE, GRPMOD_MK_LBUTTON, 0);
  EXPECT_EQ(edit(kChannel)->GetInt(), 300);
  plat::sendMessage(view()->handle(), WM_GRPMOD_LBUTTONUP, 0, 0);
  view()->SetChannelCursor(310);
  plat::sendMessage(view()->handle(), WM_GRPMOD_MOUSEMOVE, 0, 0);
  EXPECT_EQ(edit(kChannel)->GetInt(), 300);
}

TEST_F(WaveCalibTest, TheChannelCursorStaysOnItsChannelOverAFittedAxis) {
  CSovCtrl& u = openWithLamp();
  openDialog(u);
  measureAndFitTwoLines();
  set(kChannel, "321");
  double c = 0;
  ASSERT_TRUE(view()->GetChannelCursor(&c));
  EXPECT_EQ(c, 321);
  plat::sendMessage(hwnd(), WM_GRPMOD_LBUTTONDOWN, GRPMOD_MK_LBUTTON, 0);
  plat::sendMessage(hwnd(), WM_GRPMOD_MOUSEMOVE, GRPMOD_MK_LBUTTON, 0);
  EXPECT_EQ(edit(kChannel)->GetInt(), 321);
}

TEST_F(WaveCalibTest, LightSourcesThatDoNotReadAreLeftOut) {
  writeLines("lines.txt", "Ne", {404.656, 435.833});
  writeLines("sub/more.txt", "Ar", {696.543, 706.722, 738.398});
  dir.write("bad.txt", "// Spectral lines //\r\n// X : y //\r\n[X nm]\r\n1\r\n");
  CSovCtrl& u = openUnit(std::string("[LightSource]\r\nlines.txt\r\nmissing.txt\r\nbad.txt\r\n") + DEVICE_FIXTURES +
                         "/golden_lines.txt\r\nsub\\more.txt\r\n");
  openDialog(u);
  QComboBox* combo = ctl<QComboBox>(kLightSource);
  ASSERT_EQ(combo->count(), 3);
  EXPECT_EQ(combo->itemText(0).toStdString(), "Ne");
  EXPECT_EQ(combo->itemText(1).toStdString(), "Hg");
  EXPECT_EQ(combo->itemText(2).toStdString(), "Ar");
  EXPECT_TRUE(boxes().empty());
  QListWidget* lines = ctl<QListWidget>(kLines);
  ASSERT_EQ(lines->count(), 2);
  EXPECT_EQ(lines->item(0)->text().toStdString(), "404.656 nm");
  combo->setCurrentIndex(1);
  plat::sendMessage(hwnd(), plat::WM_COMMAND, plat::commandWParam(kLightSource, plat::CBN_SELCHANGE), 0);
  ASSERT_EQ(lines->count(), 3);
  EXPECT_EQ(lines->item(0)->text().toStdString(), "253.652 nm");
  combo->setCurrentIndex(2);
  plat::sendMessage(hwnd(), plat::WM_COMMAND, plat::commandWParam(kLightSource, plat::CBN_SELCHANGE), 0);
  EXPECT_EQ(lines->item(2)->text().toStdString(), "738.398 nm");
}

TEST_F(WaveCalibTest, AnEmptyLightSourceListSaysWhereItIsRead) {
  for (const char* section : {"", "[LightSource]\r\nmissing.txt\r\n"}) {
    SCOPED_TRACE(section);
    CSovCtrl& u = openUnit(section);
    openDialog(u);
    QComboBox* combo = ctl<QComboBox>(kLightSource);
    EXPECT_EQ(combo->count(), 0);
    const std::string hint = combo->placeholderText().toStdString();
    EXPECT_NE(hint.find("[LightSource]"), std::string::npos) << hint;
    EXPECT_NE(hint.find(app->iniPath()), std::string::npos) << hint;
    EXPECT_NE(hint.find(app->folder()), std::string::npos) << hint;
    dlg.reset();
  }
}

TEST_F(WaveCalibTest, MonitorDarkAveragingAndFailedReads) {
  CSovCtrl& u = openWithLamp();
  u.setting().useAveraging = 1;
  u.setting().averaging = 3;
  u.setting().exposure = 60000;  // the monitor's own timer stays out of the way
  openDialog(u);
  // Monitor: the shutter opens, every tick measures, clearing closes it again.
  click(kMonitor);
  EXPECT_EQ(lamp->shutter(0), 1);
  const int before = lamp->reads;
  plat::sendMessage(hwnd(), plat::WM_TIMER, 4096, 0);
  EXPECT_EQ(lamp->reads - before, 3);
  EXPECT_NEAR(plotY()[800], 25100, 1);
  click(kMonitor);
  EXPECT_EQ(lamp->shutter(0), 0);
  plat::sendMessage(hwnd(), plat::WM_TIMER, 4096, 0);
  EXPECT_EQ(lamp->reads - before, 3);
  // Dark: taken with the shutter closed and subtracted from later measurements.
  click(kDark);
  EXPECT_EQ(lamp->shutter(0), 0);
  click(kMeasure);
  EXPECT_NEAR(plotY()[0], 0, 1e-9);
  EXPECT_NEAR(plotY()[200], 30000, 1);
  // A failed read leaves the plot as it was.
  const std::vector<double> shown = plotY();
  lamp->failReads = true;
  click(kMeasure);
  EXPECT_EQ(plotY(), shown);
  EXPECT_EQ(lamp->shutter(0), 0);
  lamp->failReads = false;
  // A unit that measures for the host is left alone.
  u.setBusy(true);
  const int reads = lamp->reads;
  click(kMeasure);
  click(kDark);
  EXPECT_EQ(lamp->reads, reads);
  u.setBusy(false);
  // Closing while monitoring stops it and closes the shutter.
  click(kMonitor);
  EXPECT_EQ(lamp->shutter(0), 1);
  click(2);
  EXPECT_EQ(lamp->shutter(0), 0);
  EXPECT_FALSE(ctl<QCheckBox>(kMonitor)->isChecked());
}

TEST_F(WaveCalibTest, TabsShowTheirControls) {
  CSovCtrl& u = openWithLamp();
  openDialog(u);
  EXPECT_FALSE(ctl(kAssigned)->isHidden());
  EXPECT_TRUE(ctl(kCentre)->isHidden());
  selectTab(1);
  EXPECT_TRUE(ctl(kAssigned)->isHidden());
  EXPECT_TRUE(ctl(kApply)->isHidden());
  EXPECT_FALSE(ctl(kCentre)->isHidden());
  EXPECT_TRUE(edit(kWl1)->isEnabled());
  EXPECT_FALSE(edit(kDispersion)->isEnabled());
  click(kDispMethod);
  EXPECT_FALSE(edit(kWl1)->isEnabled());
  EXPECT_TRUE(edit(kDispersion)->isEnabled());
  click(kTwoWl);
  selectTab(0);
  EXPECT_FALSE(ctl(kAssigned)->isHidden());
  EXPECT_TRUE(ctl(kDispersion)->isHidden());
  // The spectral lines serve both tabs.
  EXPECT_FALSE(ctl(kLines)->isHidden());
}

TEST_F(WaveCalibTest, TwoPointsOnOneChannelGiveNoDispersion) {
  CSovCtrl& u = openWithLamp();
  openDialog(u);
  selectTab(1);
  click(kCentreSet);
  EXPECT_FALSE(edit(kCentre)->isEnabled());
  set(kWl1, "500");
  set(kCh1, "300");
  click(kSet1);
  EXPECT_TRUE(ctl<QCheckBox>(kSet1)->isChecked());
  EXPECT_FALSE(edit(kCh1)->isEnabled());
  set(kWl2, "600");
  set(kCh2, "300");
  click(kSet2);  // refused: point 1 is set on the same channel
  EXPECT_FALSE(ctl<QCheckBox>(kSet2)->isChecked());
  EXPECT_TRUE(edit(kCh2)->isEnabled());
  EXPECT_EQ(edit(kDispersion)->GetDouble(), 0);
  EXPECT_FALSE(ctl<QCheckBox>(kDispSet)->isChecked());
  set(kCh2, "700");
  click(kSet2);
  EXPECT_TRUE(ctl<QCheckBox>(kSet2)->isChecked());
  EXPECT_DOUBLE_EQ(edit(kDispersion)->GetDouble(), 0.25);
  EXPECT_TRUE(ctl<QCheckBox>(kDispSet)->isChecked());
  // Clicking a set point releases it.
  click(kSet1);
  EXPECT_FALSE(ctl<QCheckBox>(kSet1)->isChecked());
  EXPECT_TRUE(edit(kCh1)->isEnabled());
  // A line double-clicked on this tab goes to the first free point with its wavelength.
  set(kChannel, "250");
  EXPECT_EQ(edit(kCh1)->GetInt(), 250);
  QListWidget* lines = ctl<QListWidget>(kLines);
  lines->setCurrentRow(1);
  plat::sendMessage(hwnd(), plat::WM_COMMAND, plat::commandWParam(kLines, plat::LBN_DBLCLK), 0);
  EXPECT_DOUBLE_EQ(edit(kWl1)->GetDouble(), 435.833);
}

TEST_F(WaveCalibTest, TurretSlotsKeepTheirInputs) {
  CSovCtrl& u = openWithLamp(true);
  openDialog(u);
  QComboBox* turret = ctl<QComboBox>(kTurret);
  ASSERT_EQ(turret->count(), 2);
  EXPECT_EQ(turret->itemText(0).toStdString(), "600 g/");
  EXPECT_EQ(turret->itemText(1).toStdString(), "1200 g/");
  EXPECT_EQ(turret->currentIndex(), 1);  // the unit's grating 2
  selectTab(1);
  set(kWl1, "480.5");
  set(kCh1, "123");
  click(kSet1);
  selectTurret(1);
  EXPECT_EQ(edit(kCh1)->GetInt(), 0);
  EXPECT_FALSE(ctl<QCheckBox>(kSet1)->isChecked());
  EXPECT_TRUE(edit(kCh1)->isEnabled());
  set(kCh1, "77");
  selectTurret(0);
  EXPECT_EQ(edit(kCh1)->GetInt(), 123);
  EXPECT_DOUBLE_EQ(edit(kWl1)->GetDouble(), 480.5);
  EXPECT_TRUE(ctl<QCheckBox>(kSet1)->isChecked());
  EXPECT_FALSE(edit(kCh1)->isEnabled());
  selectTurret(1);
  EXPECT_EQ(edit(kCh1)->GetInt(), 77);
}

TEST_F(WaveCalibTest, LinearSaveWritesAllThreeGratingEntries) {
  CSovCtrl& u = openWithLamp(true);
  openDialog(u);
  setUpLinearSlot1();
  EXPECT_DOUBLE_EQ(edit(kDispersion)->GetDouble(), 0.25);
  answer = dir.file("law.spc");
  click(kSave);
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].defaultExtension, "SPC");
  EXPECT_EQ(requests[0].fileName, "");
  EXPECT_EQ(requests[0].filter, "Wavelength Calibration file ( *.spc )|*.spc|");
  EXPECT_EQ(requests[0].flags, plat::OFN_HIDEREADONLY | plat::OFN_OVERWRITEPROMPT);
  EXPECT_EQ(readFile(*answer),
            "#SOV Spectroscope Grating Infomation\r\nDLL\t\r\nNo.1,\r\n"
            "No.1,g/,0,512\r\nNo.1, g/,0.25,520\r\nNo.1,,0,0\r\n");
  EXPECT_EQ(dlg->saved, 1);
  EXPECT_EQ(dlg->fileName, *answer);
  EXPECT_TRUE(boxes().empty());
}

TEST_F(WaveCalibTest, AGratingFileSavedAfterAnAxisLeavesTheUnitWithItsLinearAxis) {
  CSovCtrl& u = openWithLamp(true);
  openDialog(u);
  measureAndFitTwoLines();
  answer = dir.file("lamp.wc");
  click(kSave);
  ASSERT_EQ(dlg->saved, 1);
  ASSERT_EQ(dlg->valueList.values().size(), 1024u);
  // Now the linear law, saved from its own tab: the fitted list must not follow it.
  setUpLinearSlot1();
  answer = dir.file("law.spc");
  click(kSave);
  ASSERT_EQ(dlg->fileName, *answer);
  ASSERT_TRUE(adopt(u));
  ASSERT_EQ(u.wavelengths().size(), 1024u);
  for (int i : {0, 300, 520, 700, 1023}) EXPECT_NEAR(u.wavelengths()[i], 546.1 + (i - 520) * 0.25, 1e-9) << i;
  EXPECT_EQ(dlg->valueList.values(), u.wavelengths());
}

TEST_F(WaveCalibTest, LinearSaveNeedsTheCentreAndTheMethodsPoints) {
  CSovCtrl& u = openWithLamp();
  openDialog(u);
  selectTab(1);
  answer = dir.file("law.spc");
  click(kSave);  // nothing set
  click(kCentreSet);
  click(kSave);  // the two points missing
  click(kDispMethod);
  click(kSave);  // the dispersion missing
  EXPECT_EQ(boxes(), (std::vector<std::string>(3, kInsufficient)));
  EXPECT_TRUE(requests.empty());
  set(kDispersion, "0.5");
  click(kDispSet);
  click(kSave);
  EXPECT_EQ(requests.size(), 1u);
  EXPECT_EQ(dlg->saved, 1);
  // Without a spectrograph no axis comes of it: the list says so by being empty.
  EXPECT_TRUE(dlg->valueList.values().empty());
  EXPECT_NE(readFile(*answer).find("No.1,,0.5,512\r\n"), std::string::npos);
}

TEST_F(WaveCalibTest, AFileThatCannotBeWrittenIsNotAdopted) {
  CSovCtrl& u = openWithLamp();
  openDialog(u, "orig.wc");
  measureAndFitTwoLines();
  answer = dir.file("no/such/folder/lamp.wc");
  click(kSave);
  EXPECT_EQ(boxes(), (std::vector<std::string>{kInsufficient}));
  EXPECT_EQ(dlg->saved, 0);
  EXPECT_EQ(dlg->fileName, "orig.wc");
  EXPECT_TRUE(dlg->valueList.values().empty());
  // A good save, then a failing one: the first stays what the opener takes.
  answer = dir.file("good.wc");
  click(kSave);
  ASSERT_EQ(dlg->saved, 1);
  const std::vector<double> saved = dlg->valueList.values();
  click(kMeasure);  // the plot shows channels again
  answer = dir.file("no/such/folder/again.wc");
  click(kSave);
  EXPECT_EQ(dlg->fileName, dir.file("good.wc"));
  EXPECT_EQ(dlg->valueList.values(), saved);
  // Cancelling the file dialog does nothing.
  answer.reset();
  const size_t shown = boxes().size();
  click(kSave);
  EXPECT_EQ(boxes().size(), shown);
  EXPECT_EQ(dlg->fileName, dir.file("good.wc"));
  // The same for a grating file.
  selectTab(1);
  click(kCentreSet);
  click(kDispMethod);
  set(kDispersion, "0.5");
  click(kDispSet);
  answer = dir.file("no/such/folder/law.spc");
  click(kSave);
  EXPECT_EQ(boxes().size(), shown + 1);
  EXPECT_EQ(dlg->fileName, dir.file("good.wc"));
  EXPECT_EQ(dlg->valueList.values(), saved);
}

// The dialog in both languages and on both tabs, with a measured spectrum and marks.
TEST_F(WaveCalibTest, RendersInBothLanguages) {
  for (bool japanese : {false, true}) {
    SCOPED_TRACE(japanese ? "Japanese" : "English");
    CSovCtrl& u = openWithLamp(true, japanese);
    openDialog(u);
    dlg->resize(dlg->sizeHint());
    click(kMeasure);
    assign(200, 0);
    assign(500, 1);
    assign(800, 2);
    set(kThreshold, "15000");
    set(kChannel, "500");
    QApplication::processEvents();
    const char* lang = japanese ? "ja" : "en";
    QImage tab0 = dlg->grab().toImage();
    EXPECT_FALSE(tab0.isNull());
    tab0.save(QString("/tmp/wave_calib_%1_tab0.png").arg(lang));
    selectTab(1);
    QApplication::processEvents();
    dlg->grab().save(QString("/tmp/wave_calib_%1_tab1.png").arg(lang));
    if (japanese) {
      EXPECT_EQ(ctl<QTabBar>(kTabs)->tabText(1).toStdString(), "線形");
      answer.reset();
      selectTab(0);
      set(kOrder, "5");
      click(kSave);
      EXPECT_EQ(boxes().back(), "割り当て数が不足しています。\nさらにポイントを割り当ててください。");
    }
    dlg.reset();
    app.reset();
    std::filesystem::remove(dir.file("libAuxdev.so"));
  }
}

#endif  // HAVE_PLOTLINE

// Re-reading the correction files for a calibration: nothing is taken unless every named
// file reads and the axis covers the unit's pixels.
TEST_F(WaveCalibTest, ReloadTakesOnlyWholeTables) {
  CSovCtrl& u = openUnit();
  const std::vector<double> before = u.wavelengths();
  ASSERT_EQ(before.size(), 1024u);
  std::string shortAxis;
  for (int i = 0; i < 10; ++i) shortAxis += plat::strformatC("%.6f\r\n", 400.0 + i);
  dir.write("short.wc", shortAxis);
  dir.write("bad.spc", "#SOV Spectroscope Grating Information\r\n");
  std::string error;
  EXPECT_EQ(u.LoadCorrectionFiles(dir.file("short.wc").c_str(), nullptr, &error), 0);
  EXPECT_NE(error.find("10 values"), std::string::npos) << error;
  EXPECT_EQ(u.LoadCorrectionFiles(dir.file("bad.spc").c_str(), nullptr), 0);
  EXPECT_EQ(u.LoadCorrectionFiles(dir.file("missing.wc").c_str(), nullptr), 0);
  EXPECT_EQ(u.wavelengths(), before);
  // A good axis with a sensitivity file that does not read: neither is taken.
  std::string axis;
  for (int i = 0; i < 1024; ++i) axis += plat::strformatC("%.6f\r\n", 300.0 + 0.5 * i);
  dir.write("good.wc", axis);
  EXPECT_EQ(u.LoadCorrectionFiles(dir.file("good.wc").c_str(), dir.file("missing.sc").c_str()), 0);
  EXPECT_EQ(u.wavelengths(), before);
  EXPECT_EQ(u.LoadCorrectionFiles(dir.file("good.wc").c_str(), ""), 1);
  EXPECT_DOUBLE_EQ(u.wavelengths()[1023], 300.0 + 0.5 * 1023);
  // Nothing named: nothing changes.
  EXPECT_EQ(u.LoadCorrectionFiles(nullptr, nullptr), 1);
  EXPECT_DOUBLE_EQ(u.wavelengths()[1023], 300.0 + 0.5 * 1023);
  EXPECT_STREQ(u.setting().wavelengthFile, "");  // the names are the opener's to change
}

// Without its graph module the dialog still runs: nothing is plotted and the polynomial
// tab has nothing to save.
TEST_F(WaveCalibTest, WithoutAPlotNothingIsSavedFromThePolynomialTab) {
  CCalibGraphView lone;
  EXPECT_FALSE(lone.SetData({0, 1}, {0, 1}));
  std::vector<double> x, y;
  EXPECT_FALSE(lone.GetData(x, y));
  double c = 0;
  lone.SetChannelCursor(3);
  EXPECT_FALSE(lone.GetChannelCursor(&c));
  tagASSIGNLIST mark;
  EXPECT_FALSE(lone.AddMark(mark));
  EXPECT_FALSE(lone.RemoveMark(0));
  EXPECT_EQ(lone.GetMarkCount(), 0);
}

}  // namespace
