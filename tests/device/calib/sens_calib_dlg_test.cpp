// The sensitivity calibration dialog, driven through its buttons with answered file
// dialogs and message boxes, over a simulated unit of 128 channels.
#include <gsl/gsl_interp.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <cmath>
#include <deque>
#include <filesystem>
#include <set>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>

#include "device/calib/calib_dialogs.h"
#include "device/panels/control_ids.h"
#include "device/sov_ctrl.h"
#include "device/device_fixture.h"
#include "framework/kit/number_edit.h"
#include "framework/tables/columndata.h"
#include "platform/cnumber.h"
#include "platform/dialogs/file_dialog.h"
#include "platform/profile.h"
#include "support/qt_app.h"

namespace {

using namespace orvex::device;
using namespace orvex::device::test;
namespace plat = orvex::platform;
using orvex::framework::CNumberEdit;
using Values = std::vector<double>;

constexpr int kChannels = 128;
// Channel 63, at 400 + 2.5 * 63 = 557.5 nm, is where the dialog normalises unless its field is
// changed.
constexpr int kMiddle = kChannels / 2 - 1;

double wavelengthOf(int channel) { return 400.0 + 2.5 * channel; }  // 400 .. 717.5 nm

Values unitAxis() {
  Values x(kChannels);
  for (int i = 0; i < kChannels; ++i) x[i] = wavelengthOf(i);
  return x;
}

// Values as the files of the tests hold them ("%.6f").
double sixDecimals(double v) { return std::round(v * 1e6) / 1e6; }

// A smooth lamp from 350 to 800 nm in steps of step nm.
std::vector<std::pair<double, double>> lampCurve(double from = 350, double to = 800, double step = 25) {
  std::vector<std::pair<double, double>> pairs;
  // The small margin keeps the end point in spite of rounding in the sum. The defaults give 19
  // pairs, which cover the unit's 400 to 717.5 nm on both sides.
  for (double x = from; x <= to + 1e-9; x += step)
    pairs.push_back({x, sixDecimals(50.0 + 1000.0 * std::exp(-std::pow((x - 620.0) / 160.0, 2)))});
  return pairs;
}

// A measured lamp spectrum: counts per channel.
Values sampleCounts() {
  Values y(kChannels);
  // The counts never fall below 2000 - 700 = 1300, so the divisions by them are defined. Rounding
  // to six decimals makes the values in memory equal those read back from the text file.
  for (int i = 0; i < kChannels; ++i) y[i] = sixDecimals(2000.0 + 700.0 * std::sin(i / 17.0) + 3.0 * i);
  return y;
}

// The expected coefficients, computed independently: GSL's natural cubic spline of the
// lamp at the sample's x, both curves normalised at channel at.
Values expectedCoefficients(const std::vector<std::pair<double, double>>& lamp, const Values& x, const Values& y,
                            int at) {
  Values lx, ly;
  for (auto& p : lamp) {
    lx.push_back(p.first);
    ly.push_back(p.second);
  }
  // GSL's low-level interface takes the data arrays again at each evaluation, so lx and ly must
  // stay unchanged until the loop ends. The natural cubic spline needs at least three pairs, and
  // every x must lie inside the lamp's range.
  gsl_interp* spline = gsl_interp_alloc(gsl_interp_cspline, lx.size());
  gsl_interp_init(spline, lx.data(), ly.data(), lx.size());
  gsl_interp_accel* acc = gsl_interp_accel_alloc();
  Values lampAt(x.size());
  for (size_t i = 0; i < x.size(); ++i) lampAt[i] = gsl_interp_eval(spline, lx.data(), ly.data(), x[i], acc);
  gsl_interp_accel_free(acc);
  gsl_interp_free(spline);
  Values c(x.size());
  // The result is the lamp's relative height over the sample's. A lamp at 200 against 100 at the
  // normalising channel gives 2, counts of 1000 against 2000 give 0.5, and the coefficient is 4.
  for (size_t i = 0; i < x.size(); ++i) c[i] = (lampAt[i] / lampAt[at]) / (y[i] / y[at]);
  return c;
}

std::string lampText(const std::vector<std::pair<double, double>>& pairs) {
  std::string text;
  for (auto& p : pairs) text += plat::strformatC("%.6f\t%.6f\r\n", p.first, p.second);
  return text;
}

// A ".txp" text table with one column.
std::string sampleText(const Values& x, const Values& y) {
  std::string text = "@0\t0.000000\r\n";
  for (size_t i = 0; i < x.size(); ++i) text += plat::strformatC("%.6f\t%.6f\r\n", x[i], y[i]);
  return text;
}

// Pairs of a ".sc" file.
std::vector<std::pair<double, double>> readPairs(const std::string& path) {
  // Binary mode keeps the CR LF pairs that the loop splits on. Text after the last pair is
  // ignored, so a file that lacks its final line end comes back one pair short.
  std::ifstream in(path, std::ios::binary);
  std::stringstream all;
  all << in.rdbuf();
  std::vector<std::pair<double, double>> pairs;
  std::string text = all.str(), line;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find("\r\n", start);
    if (end == std::string::npos) break;
    line = text.substr(start, end - start);
    size_t tab = line.find('\t');
    pairs.push_back({plat::toDoubleC(line.substr(0, tab).c_str()), plat::toDoubleC(line.substr(tab + 1).c_str())});
    start = end + 2;
  }
  return pairs;
}

// Runs the dialog without user input. File dialogs take their results from a queue filled
// beforehand, and message boxes are read back through boxes(). A test normally calls makeDialog,
// writes its files into dir, chooses them and then clicks Calculate or Save.
class SensCalibTest : public DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    orvex::test::qtApp();
    // Each request is recorded before it is answered, so a test can check what was asked for even
    // when the dialog is cancelled. An empty queue and a queued nullopt both act as a cancel.
    plat::setFileDialogHandler([this](const plat::FileDialogRequest& r) -> std::optional<std::string> {
      requests.push_back(r);
      if (answers.empty()) return std::nullopt;
      auto a = answers.front();
      answers.pop_front();
      return a;
    });
  }
  void TearDown() override {
    // The dialog holds a reference to the application and a pointer to its unit, so it goes before
    // the base class tears those down. The handler captures this fixture and must not outlive it.
    dlg.reset();
    plat::setFileDialogHandler(nullptr);
    DeviceTest::TearDown();
  }

  // Opens simulated unit 0 with 128 channels and the axis wavelengthOf, in the language.
  CSovCtrl* openUnit(bool japanese = false) {
    if (japanese) dir.write("FactoryDefault/Detcore.ini", "[Main]\r\nLanguage=JAPANESE\r\n");
    std::string axis;
    for (int i = 0; i < kChannels; ++i) axis += plat::strformatC("%.6f\r\n", wavelengthOf(i));
    dir.write("axis.wc", axis);
    writeIni("[SCSI-0]\r\nDeviceName=Lamp bench\r\n");
    plat::writeProfileString(ini(), "DebugMode", "Debug", "1");
    plat::writeProfileString(ini(), "DebugMode", "Use SCSI ID", "0");
    makeApp(true);
    dummy->load("Detlink.dll");
    // Set before OpenEx so that the unit opens with the same channel count as the axis file. The
    // check on pixelCount below confirms it.
    dummy->unit(0)->inquiry.pixelCode = 0;  // 128 channels
    info = CallbackLog::openInfo();
    EXPECT_GT(app->OpenEx(&info, 0), 0);
    CSovCtrl* u = app->unit(0);
    // The ASSERT macros return without a value and cannot be used in a function that returns one,
    // hence the check followed by a null guard.
    EXPECT_NE(u, nullptr);
    if (u) {
      EXPECT_EQ(u->pixelCount(), kChannels);
    }
    return u;
  }

  // Opens the unit and shows the dialog on it. A loop has to reset dlg before calling this again,
  // because openUnit sets up the application while an earlier dialog would still refer to it.
  CSensCalibDlg& makeDialog(bool japanese = false) {
    CSovCtrl* u = openUnit(japanese);
    dlg = std::make_unique<CSensCalibDlg>(*app);
    dlg->unit = u;
    // A recognisable name, so that tests can tell whether a save replaced it or left it alone.
    dlg->sensitivityFileName = "old.sc";
    dlg->show();
    return *dlg;
  }

  template <typename T = QWidget>
  T* control(int id) {
    T* c = findControl<T>(dlg.get(), id);
    EXPECT_NE(c, nullptr) << id;
    return c;
  }
  void click(int id) { QTest::mouseClick(control<QPushButton>(id), Qt::LeftButton); }
  // Chooses the file through the button's file dialog.
  void choose(int button, const std::string& path) {
    // The answer has to be queued first, because the file dialog is asked for while the click is
    // being handled.
    answers.push_back(path);
    click(button);
  }
  void chooseFiles(const std::string& lamp, const std::string& sample) {
    choose(1167, lamp);
    choose(1169, sample);
  }
  void save(const std::optional<std::string>& path) {
    // An answer is used up only if the dialog gets as far as asking. When the save is refused
    // earlier it stays in the queue and would go to the next file dialog.
    answers.push_back(path);
    click(1174);
  }
  std::string status() { return control<QLabel>(1165)->text().toStdString(); }

  tagDEVOPENINFO info{};
  std::unique_ptr<CSensCalibDlg> dlg;
  std::deque<std::optional<std::string>> answers;
  std::vector<plat::FileDialogRequest> requests;
};

// The tolerance is absolute for expected values up to 1 and relative above: with 1e-9, an expected
// 4 may be off by 4e-9. A size mismatch ends this helper only, and the calling test goes on.
void expectNear(const Values& actual, const Values& expected, double relative) {
  ASSERT_EQ(actual.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i)
    EXPECT_NEAR(actual[i], expected[i], relative * std::max(1.0, std::fabs(expected[i]))) << "channel " << i;
}

TEST_F(SensCalibTest, OpeningShowsTheUnitAndItsMiddleChannel) {
  makeDialog();
  EXPECT_EQ(dlg->windowTitle().toStdString(), "Sensitivity Calibration Lamp bench [ ID : 0 ]");
  EXPECT_EQ(status(), "Not corrected");
  EXPECT_EQ(control<CNumberEdit>(1176)->GetDouble(), wavelengthOf(kMiddle));
  // The channel range spans the whole unit, 0 to 127, and stays locked until the check box is
  // ticked.
  EXPECT_EQ(control<CNumberEdit>(1171)->GetInt(), 0);
  EXPECT_EQ(control<CNumberEdit>(1172)->GetInt(), kChannels - 1);
  EXPECT_FALSE(control<QCheckBox>(1170)->isChecked());
  EXPECT_FALSE(control(1171)->isEnabled());
  EXPECT_FALSE(control(1172)->isEnabled());
  QTest::mouseClick(control<QCheckBox>(1170), Qt::LeftButton);
  EXPECT_TRUE(control(1171)->isEnabled());
  EXPECT_TRUE(control(1172)->isEnabled());
  QTest::mouseClick(control<QCheckBox>(1170), Qt::LeftButton);
  EXPECT_FALSE(control(1172)->isEnabled());
  EXPECT_EQ(control<QPushButton>(1173)->text().toStdString(), "Calculate");
  EXPECT_FALSE(dlg->corrected);
  EXPECT_FALSE(dlg->saved);
}

TEST_F(SensCalibTest, JapaneseTemplate) {
  makeDialog(true);
  EXPECT_EQ(dlg->windowTitle().toStdString(), "感度校正 Lamp bench [ ID : 0 ]");
  EXPECT_EQ(status(), "未補正");
  EXPECT_EQ(control<QPushButton>(1174)->text().toStdString(), "保存");
  // Lamp and sample are both missing here, and the message names the sample.
  click(1173);  // nothing chosen yet
  ASSERT_EQ(boxes().size(), 1u);
  EXPECT_EQ(boxes()[0], "校正データを作成できません。\nサンプルデータがありません");
}

// The coefficients of a lamp and a sample in either table form equal GSL's, in memory and
// in the saved file.
TEST_F(SensCalibTest, CoefficientsMatchAnIndependentSpline) {
  struct Case {
    const char* sampleFile;
  } cases[] = {{"sample.txp"}, {"sample.bip"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sampleFile);
    // The counts of boxes and requests checked below are per case, so whatever the previous case
    // left is dropped.
    CallbackLog::get().clear();
    requests.clear();
    makeDialog();
    const auto lamp = lampCurve();
    dir.write("lamp.lmp", lampText(lamp));
    Values x = unitAxis(), y = sampleCounts();
    if (std::string(c.sampleFile) == "sample.txp") {
      dir.write(c.sampleFile, sampleText(x, y));
    } else {
      orvex::framework::CColumnData table;
      // Saved through the framework's own table class, which returns 0 on success.
      table.AddColumn(0.0, &x, &y);
      ASSERT_EQ(table.SaveFile(dir.file(c.sampleFile).c_str()), 0);
      for (double& v : x) v = static_cast<float>(v);  // the binary form holds floats
      for (double& v : y) v = static_cast<float>(v);
    }
    chooseFiles(dir.file("lamp.lmp"), dir.file(c.sampleFile));
    EXPECT_EQ(control<QLineEdit>(1166)->text().toStdString(), dir.file("lamp.lmp"));
    EXPECT_EQ(control<QLineEdit>(1168)->text().toStdString(), dir.file(c.sampleFile));

    click(1173);
    EXPECT_TRUE(boxes().empty());
    EXPECT_EQ(status(), "Corrected");
    EXPECT_TRUE(dlg->corrected);
    EXPECT_FALSE(dlg->saved);
    // x and y already hold what the sample file can represent. For the binary form that means
    // values narrowed to float, without which the 1e-9 comparison would fail on the lost digits.
    const Values expected = expectedCoefficients(lamp, x, y, kMiddle);
    expectNear(dlg->resultTable.x(), x, 1e-12);
    expectNear(dlg->resultTable.y(), expected, 1e-9);
    // Both quotients are 1 at the normalising channel, so the coefficient is 1 whatever the data.
    EXPECT_DOUBLE_EQ(dlg->resultTable.y()[kMiddle], 1.0);

    save(dir.file("unit.sc"));
    EXPECT_TRUE(dlg->saved);
    EXPECT_EQ(dlg->sensitivityFileName, dir.file("unit.sc"));
    auto pairs = readPairs(dir.file("unit.sc"));
    ASSERT_EQ(pairs.size(), size_t(kChannels));
    for (int i = 0; i < kChannels; ++i) {
      // Six decimals in the file mean a rounding error of up to 5e-7, and the bound adds a little
      // slack.
      EXPECT_NEAR(pairs[i].first, x[i], 5.1e-7);
      EXPECT_NEAR(pairs[i].second, expected[i], 5.1e-7) << i;
    }

    // The file dialogs asked for.
    ASSERT_EQ(requests.size(), 3u);
    // The requests come in the order of the clicks: lamp, sample, save.
    EXPECT_TRUE(requests[0].open);
    EXPECT_EQ(requests[0].defaultExtension, "LMP");
    EXPECT_EQ(requests[0].filter, "Lamp File ( *.lmp )|*.lmp|");
    EXPECT_EQ(requests[0].flags, plat::OFN_HIDEREADONLY | plat::OFN_OVERWRITEPROMPT);
    EXPECT_EQ(requests[1].defaultExtension, "TXP");
    EXPECT_EQ(requests[1].filter, "Sample File ( *.txp, *.bip )|*.txp;*.bip|");
    EXPECT_FALSE(requests[2].open);
    EXPECT_EQ(requests[2].defaultExtension, "SC");
    // The save dialog starts with an empty name although the dialog was opened with old.sc.
    EXPECT_EQ(requests[2].fileName, "");
    EXPECT_EQ(requests[2].filter, "Sensitivity Correction file ( *.sc )|*.sc|");
    dlg.reset();
  }
}

TEST_F(SensCalibTest, ALampFileOfThreePairsIsEnough) {
  makeDialog();
  // Three pairs are the fewest a natural cubic spline accepts, and 390 to 720 nm still encloses
  // the unit's axis.
  const std::vector<std::pair<double, double>> lamp = {{390, 10}, {560, 40}, {720, 25}};
  dir.write("three.lmp", lampText(lamp));
  dir.write("s.txp", sampleText(unitAxis(), sampleCounts()));
  chooseFiles(dir.file("three.lmp"), dir.file("s.txp"));
  click(1173);
  EXPECT_TRUE(boxes().empty());
  expectNear(dlg->resultTable.y(), expectedCoefficients(lamp, unitAxis(), sampleCounts(), kMiddle), 1e-9);
  // The previous lamp's name (without its folder) is offered when choosing again.
  choose(1167, dir.file("three.lmp"));
  EXPECT_EQ(requests.back().fileName, "three.lmp");
}

TEST_F(SensCalibTest, TheNormaliseFieldChoosesTheNormalisingChannel) {
  makeDialog();
  const auto lamp = lampCurve();
  dir.write("lamp.lmp", lampText(lamp));
  dir.write("s.txp", sampleText(unitAxis(), sampleCounts()));
  chooseFiles(dir.file("lamp.lmp"), dir.file("s.txp"));
  // The field gets 425.4 nm, which is no channel's exact wavelength. It lies between channel 10 at
  // 425 nm and channel 11 at 427.5 nm, and channel 10 is expected.
  control<CNumberEdit>(1176)->SetText(plat::strformatC("%.3f", wavelengthOf(10) + 0.4).c_str());
  click(1173);
  EXPECT_TRUE(boxes().empty());
  expectNear(dlg->resultTable.y(), expectedCoefficients(lamp, unitAxis(), sampleCounts(), 10), 1e-9);
  EXPECT_DOUBLE_EQ(dlg->resultTable.y()[10], 1.0);
}

// Every input the computation cannot use gives the one message and changes nothing.
TEST_F(SensCalibTest, UnusableInputIsRefused) {
  const Values axis = unitAxis(), counts = sampleCounts();
  // Each variant breaks one condition: short127 has one channel fewer than the unit, channels runs
  // from 0 to 127 and so lies outside a lamp of 350 to 800 nm, and zeroAtMiddle puts a 0 where the
  // sample is normalised.
  Values channels(kChannels), short127(axis.begin(), axis.end() - 1), zeroAtMiddle = counts;
  for (int i = 0; i < kChannels; ++i) channels[i] = i;
  zeroAtMiddle[kMiddle] = 0;
  struct Case {
    const char* what;
    std::string lamp;    // lamp file text, empty: none chosen
    std::string sample;  // sample file text, empty: none chosen
  } cases[] = {
      {"another unit's channel count", lampText(lampCurve()),
       sampleText(short127, Values(counts.begin(), counts.end() - 1))},
      {"a sample in channels against a lamp in nm", lampText(lampCurve()), sampleText(channels, counts)},
      {"a lamp that starts above the sample", lampText(lampCurve(450)), sampleText(axis, counts)},
      {"a lamp that ends below the sample", lampText(lampCurve(350, 700)), sampleText(axis, counts)},
      {"a lamp of two pairs", lampText({{300, 1}, {800, 2}}), sampleText(axis, counts)},
      {"a sample of 0 at the normalising channel", lampText(lampCurve()), sampleText(axis, zeroAtMiddle)},
      {"no lamp", "", sampleText(axis, counts)},
      {"no sample", lampText(lampCurve()), ""},
  };
  // Collects the distinct messages over all cases, to show that the cause depends on the input.
  std::set<std::string> causes;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CallbackLog::get().clear();
    answers.clear();  // the refused save leaves its answer unasked
    makeDialog();
    if (!c.lamp.empty()) {
      dir.write("l.lmp", c.lamp);
      choose(1167, dir.file("l.lmp"));
    }
    if (!c.sample.empty()) {
      dir.write("s.txp", c.sample);
      choose(1169, dir.file("s.txp"));
    }
    click(1173);
    // Save runs the same computation as Calculate and is refused before it asks for a file, so the
    // same message appears a second time.
    save(dir.file("never.sc"));
    // The text, then the cause on its own line.
    const std::vector<std::string> shown = boxes();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0], shown[1]);
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test. The next check demands more than 10 further bytes, so a message without a cause fails.
    EXPECT_EQ(shown[0].rfind("Can not make a calibration data.\n", 0), 0u) << shown[0];
    EXPECT_GT(shown[0].size(), std::string("Can not make a calibration data.\n").size() + 10) << shown[0];
    causes.insert(shown[0]);
    EXPECT_EQ(status(), "Not corrected");
    EXPECT_FALSE(dlg->corrected);
    EXPECT_FALSE(dlg->saved);
    EXPECT_TRUE(dlg->resultTable.y().empty());
    EXPECT_EQ(dlg->sensitivityFileName, "old.sc");
    EXPECT_FALSE(std::filesystem::exists(dir.file("never.sc")));
    dlg.reset();
  }
  // The causes tell the kinds of input apart.
  EXPECT_GE(causes.size(), 5u);
}

// Zeros give finite coefficients: a lamp of 0 at the normalising channel gives 0
// everywhere; a sample of 0 at one channel gives 0 at that channel only.
TEST_F(SensCalibTest, ZerosGiveFiniteCoefficients) {
  makeDialog();
  // The spline through zeros is 0 at every channel, so the plain formula would give 0 / 0 here.
  // The dialog must answer with 0 instead.
  dir.write("dark.lmp", lampText({{350, 0}, {500, 0}, {650, 0}, {800, 0}}));
  Values counts = sampleCounts();
  counts[20] = 0;
  dir.write("s.txp", sampleText(unitAxis(), counts));
  chooseFiles(dir.file("dark.lmp"), dir.file("s.txp"));
  click(1173);
  EXPECT_TRUE(boxes().empty());
  EXPECT_EQ(dlg->resultTable.y(), Values(kChannels, 0.0));

  const auto lamp = lampCurve();
  dir.write("lamp.lmp", lampText(lamp));
  // Only the lamp is chosen again. The sample with its 0 at channel 20 stays in use from the first
  // half.
  choose(1167, dir.file("lamp.lmp"));
  click(1173);
  EXPECT_TRUE(boxes().empty());
  Values expected = expectedCoefficients(lamp, unitAxis(), counts, kMiddle);
  // The helper divides by the zero count and yields infinity at this channel, so the dialog's
  // defined answer is put in its place.
  expected[20] = 0;
  expectNear(dlg->resultTable.y(), expected, 1e-9);
  for (double c : dlg->resultTable.y()) EXPECT_TRUE(std::isfinite(c));
}

TEST_F(SensCalibTest, SavingTwiceKeepsTheSecondPath) {
  makeDialog();
  dir.write("lamp.lmp", lampText(lampCurve()));
  dir.write("s.txp", sampleText(unitAxis(), sampleCounts()));
  chooseFiles(dir.file("lamp.lmp"), dir.file("s.txp"));
  // Calculate is not clicked: Save computes the table itself when needed.
  save(dir.file("first.sc"));
  save(dir.file("second.sc"));
  EXPECT_TRUE(std::filesystem::exists(dir.file("first.sc")));
  EXPECT_TRUE(std::filesystem::exists(dir.file("second.sc")));
  EXPECT_EQ(readPairs(dir.file("first.sc")), readPairs(dir.file("second.sc")));
  EXPECT_EQ(dlg->sensitivityFileName, dir.file("second.sc"));
  EXPECT_TRUE(dlg->saved);
  EXPECT_TRUE(boxes().empty());

  // Cancelling the file dialog keeps the saved flag and the file name.
  save(std::nullopt);
  EXPECT_TRUE(dlg->saved);
  EXPECT_EQ(dlg->sensitivityFileName, dir.file("second.sc"));
}

TEST_F(SensCalibTest, CancellingTheFirstSaveStillHandsOverTheTable) {
  makeDialog();
  dir.write("lamp.lmp", lampText(lampCurve()));
  dir.write("s.txp", sampleText(unitAxis(), sampleCounts()));
  chooseFiles(dir.file("lamp.lmp"), dir.file("s.txp"));
  save(std::nullopt);
  EXPECT_TRUE(dlg->corrected);
  // The flag turns true although no file was written. It tells the opener that a table is ready,
  // while the file name stays the one it came with.
  EXPECT_TRUE(dlg->saved);
  EXPECT_EQ(dlg->sensitivityFileName, "old.sc");
  EXPECT_EQ(dlg->resultTable.y().size(), size_t(kChannels));
}

// A file that cannot be written is reported and the Save changes nothing.
TEST_F(SensCalibTest, AFailedWriteIsReportedAndNotAdopted) {
  makeDialog();
  dir.write("lamp.lmp", lampText(lampCurve()));
  dir.write("s.txp", sampleText(unitAxis(), sampleCounts()));
  chooseFiles(dir.file("lamp.lmp"), dir.file("s.txp"));
  // The parent folder does not exist, so the file cannot be created.
  const std::string unwritable = dir.file("no such folder/unit.sc");

  save(unwritable);
  ASSERT_EQ(boxes().size(), 1u);
  EXPECT_EQ(boxes()[0], "Can not write the file.\n" + unwritable);
  EXPECT_FALSE(dlg->saved);
  // Unlike a cancelled file dialog, a failed write also leaves the computed table behind: neither
  // flag is set and the result stays empty.
  EXPECT_FALSE(dlg->corrected);
  EXPECT_TRUE(dlg->resultTable.y().empty());
  EXPECT_EQ(dlg->sensitivityFileName, "old.sc");
  EXPECT_EQ(status(), "Not corrected");

  // After a good save, a failing one keeps the saved file's name and table.
  CallbackLog::get().clear();
  save(dir.file("good.sc"));
  const Values good = dlg->resultTable.y();
  // A flat sample would give different coefficients from the first one, so an unchanged result
  // table proves that the failed save adopted nothing.
  dir.write("s.txp", sampleText(unitAxis(), Values(kChannels, 5.0)));
  choose(1169, dir.file("s.txp"));
  save(unwritable);
  EXPECT_EQ(boxes().size(), 1u);
  EXPECT_TRUE(dlg->saved);
  EXPECT_EQ(dlg->sensitivityFileName, dir.file("good.sc"));
  EXPECT_EQ(dlg->resultTable.y(), good);
}

TEST_F(SensCalibTest, RenderBothLanguages) {
  // English has to come first: openUnit writes the Japanese language setting into the folder and
  // does not take it out again.
  for (bool japanese : {false, true}) {
    makeDialog(japanese);
    dir.write("lamp.lmp", lampText(lampCurve()));
    dir.write("s.txp", sampleText(unitAxis(), sampleCounts()));
    chooseFiles(dir.file("lamp.lmp"), dir.file("s.txp"));
    click(1173);
    // Lets pending layout and paint events finish before the picture is taken.
    QCoreApplication::processEvents();
    // Only the writing of the picture is checked, not its content. The images are there to be
    // looked at.
    EXPECT_TRUE(dlg->grab().save(japanese ? "/tmp/sens_calib_ja.png" : "/tmp/sens_calib_en.png"));
    dlg.reset();
    // The application goes after the dialog that refers to it, and the next pass builds a new one
    // that reads the other language.
    app.reset();
  }
}

}  // namespace
