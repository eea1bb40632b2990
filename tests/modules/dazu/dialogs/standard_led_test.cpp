// The standard-LED files, the live values and the two standard dialogs over a fake set.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QImage>
#include <QPixmap>
#include <QPushButton>
#include <cstdlib>
#include <cmath>
#include <filesystem>
#include <optional>

#include "colour_tables.h"
#include "modules/dazu/dialogs/led_calc.h"
#include "platform/cnumber.h"
#include "platform/window.h"
#include "support/qt_app.h"
#include "support/temp_folder.h"

namespace orvex::dazu {
namespace {

using test::TempFolder;

// ---- The file reader ----

struct FileCase {
  // The name appears only in the failure trace; the text goes to the parser byte for byte.
  const char* name;
  std::string text;
  std::string line1, line2, line3;
  // An empty value means the parser must give no coefficient, which differs from giving 0 or 1.
  std::optional<double> stored;
};

// Every text is parsed twice, first with the coefficient wanted and then without. The first three
// lines are plain text whatever they hold, and the coefficient comes from the last line, provided
// there is one after those three.
TEST(StandardLedFile, GoodAndMalformedFiles) {
  const std::string longLine(1 << 20, '7');
  // Where a line lacks "coef", the number is read from index 6, so "abcdef3.25" gives 3.25 while
  // "abc" is too short. An empty last line still counts as the last one, which hides the "coef =
  // 2" before it. The binary case passes its length, 21, because building the string from a bare
  // literal would stop at the first zero byte; the zero bytes after 1.5 must not spoil the number.
  const FileCase cases[] = {
      {"empty", "", "", "", "", std::nullopt},
      {"three lines keep 1.0", "12.5\r\nLED A\r\nlot 7\r\n", "12.5", "LED A", "lot 7", std::nullopt},
      {"history CR LF", "12.5\r\nA\r\nB\r\n2011/04/05 09:07 coef = 1.234\r\n", "12.5", "A", "B", 1.234},
      {"history LF, last line counts", "1\nA\nB\nx coef = 9\n2011/04/05 09:07 coef = 2.5\n", "1", "A", "B", 2.5},
      {"no coef: from the seventh character", "1\nA\nB\nabcdef3.25\n", "1", "A", "B", 3.25},
      {"empty last line", "1\nA\nB\ncoef = 2\n\n", "1", "A", "B", std::nullopt},
      {"non-numeric coefficient", "1\nA\nB\n2011/04/05 09:07 coef = abc\n", "1", "A", "B", std::nullopt},
      {"zero coefficient", "1\nA\nB\n2011/04/05 09:07 coef = 0.000\n", "1", "A", "B", std::nullopt},
      {"negative coefficient", "1\nA\nB\n2011/04/05 09:07 coef = -2\n", "1", "A", "B", std::nullopt},
      {"infinite coefficient", "1\nA\nB\ncoef = 1e999\n", "1", "A", "B", std::nullopt},
      {"coef at the line's end", "1\nA\nB\nxx coef\n", "1", "A", "B", std::nullopt},
      {"short last line", "1\nA\nB\nabc\n", "1", "A", "B", std::nullopt},
      {"two lines", "5\nonly\n", "5", "only", "", std::nullopt},
      {"1 MB line", longLine + "\nA\nB\n", longLine, "A", "B", std::nullopt},
      {"1 MB history line", "1\nA\nB\ncoef = 4" + longLine + "\n", "1", "A", "B", std::nullopt},
      {"binary bytes", std::string("\x01\xff\0z\n\0\nB\ncoef = 1.5\0", 21), std::string("\x01\xff\0z", 4),
       std::string("\0", 1), "B", 1.5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto f = ParseStandardLed(c.text, true);
    EXPECT_EQ(f.line1, c.line1);
    EXPECT_EQ(f.line2, c.line2);
    EXPECT_EQ(f.line3, c.line3);
    // The assertion ends the whole test on a mismatch, so the dereference in the next check is
    // reached only when both sides hold a value.
    ASSERT_EQ(f.storedCoeff.has_value(), c.stored.has_value());
    if (c.stored) EXPECT_DOUBLE_EQ(*f.storedCoeff, *c.stored);
    // The watt file keeps no coefficient.
    EXPECT_FALSE(ParseStandardLed(c.text, false).storedCoeff);
  }
}

// Covers the way from folder to file: listing names, building a path from a name, reading, and
// appending history. A listed name is cut at its first dot, so it need not lead back to the file
// it came from.
TEST(StandardLedFile, FolderListingAndUnreadableFiles) {
  TempFolder t;
  t.write("B.txt", "1\nx\ny\n");
  // Listed as "A", although the path built from "A" is A.txt, which does not exist here. The read
  // and append checks below depend on that gap.
  t.write("A.B.txt", "2\nx\ny\n");
  t.write("note.dat", "");
  // A directory with the right extension must be left out of the list and must fail to read or
  // append.
  std::filesystem::create_directories(t.file("dir.txt"));
  // Trailing '\' or '/' separates; a missing folder lists nothing.
  for (const std::string& folder : {t.path() + "\\", t.path() + "/", t.path()})
    EXPECT_EQ(ListStandards(folder), (std::vector<std::string>{"A", "B"}));
  EXPECT_TRUE(ListStandards(t.file("missing") + "\\").empty());
  // The folder already ends in a separator here and has none in the next call; both forms must
  // give a usable path.
  EXPECT_EQ(StandardPath(t.path() + "\\", "A"), t.file("A.txt"));
  EXPECT_FALSE(ReadStandardLed(StandardPath(t.path(), "A"), true));
  EXPECT_FALSE(ReadStandardLed(t.file("dir.txt"), true));
  EXPECT_TRUE(ReadStandardLed(StandardPath(t.path(), "B"), true));
  // The history is appended to a file that exists, never to a new one.
  EXPECT_FALSE(AppendHistory(t.file("A.txt"), "x"));
  // The failed append must not have created the file as a side effect, which opening a file for
  // appending normally does.
  EXPECT_FALSE(std::filesystem::exists(t.file("A.txt")));
  EXPECT_FALSE(AppendHistory(t.file("dir.txt"), "x"));
  std::tm when{};
  // std::tm counts years from 1900 and months from 0, so 111 and 3 mean April 2011.
  when.tm_year = 111, when.tm_mon = 3, when.tm_mday = 5, when.tm_hour = 9, when.tm_min = 7;
  EXPECT_EQ(HistoryLine(when, 1.234, false), "2011/04/05 09:07 coef = 1.234");
  // The flag selects the label, and the value is written with three decimals, so 1.2345678 becomes
  // 1.235.
  EXPECT_EQ(HistoryLine(when, 1.2345678, true), "2011/04/05 09:07 StandardCoeff2 = 1.235");
  // The round trip ties writer and reader together: a change to the line format must still leave
  // the number readable. Exact equality holds because 1.234 fits in three decimals and parses to
  // the same double as the literal.
  EXPECT_EQ(*ParseStandardLed("1\nA\nB\n" + HistoryLine(when, 1.234, false) + "\r\n", true).storedCoeff, 1.234);
}

// ---- The live value ----

double YBar(double x) {
  // Interpolates linearly in a table with one row per 5 nm from 360 nm.
  const auto& t = colour::tables::kCmf5nm[0];
  // The cap at 93 keeps k + 1 at 94 or less, the row for 830 nm. At x = 830 the quotient is 94, is
  // cut to 93, and the fraction becomes 5 / 5, giving row 94 exactly. For 557 nm, k is 39 and the
  // fraction is 2 / 5.
  const int k = std::min(static_cast<int>((x - 360.0) / 5.0), 93);
  return t[k].y + (t[k + 1].y - t[k].y) * (x - (360.0 + 5.0 * k)) / 5.0;
}

// The value over a spectrum already on whole nanometres (1 to 1 on the grid).
double OwnValue(const std::vector<double>& x, const std::vector<double>& y, double v) {
  // Finds the sample within 360 to 830 nm that lies nearest to 555 nm. With no sample in that
  // range ref stays 0, which does no harm: both sums stay 0 and the result is 0.
  size_t ref = 0;
  for (size_t k = 0; k < x.size(); ++k)
    if (x[k] >= 360 && x[k] <= 830 && std::fabs(x[k] - 555) < std::fabs(x[ref] - 555)) ref = k;
  // Must come before the sums, which divide by this value.
  if (y[ref] == 0) return 0;
  double s = 0, n = 0;
  for (size_t k = 0; k < x.size(); ++k)
    if (x[k] >= 360 && x[k] <= 830) {
      // Both sums are divided by the same reference value, so it cancels in n / s. The choice of
      // reference therefore affects the result, apart from rounding, only when its value is zero.
      s += YBar(x[k]) * y[k] / y[ref];
      n += y[k] / y[ref];
    }
  // s is 0 when no sample fell into the range; the test avoids dividing by it.
  return s == 0 ? 0 : v / (683 * s) * n;
}

// First a flat spectrum with fractional ends, checked against a sum written out here, then several
// shapes checked against OwnValue. The shapes use whole nanometres because OwnValue does no
// resampling.
TEST(StandardLiveValue, AgainstItsOwnComputation) {
  // 380.4 to 779.6 nm: the grid is 381 to 779 nm, 399 points.
  std::vector<double> x{380.4}, y{1.0};
  for (int w = 381; w <= 779; ++w) x.push_back(w), y.push_back(1.0);
  x.push_back(779.6), y.push_back(1.0);
  double s = 0;
  for (int w = 381; w <= 779; ++w) s += YBar(w);
  // With every ordinate 1 the unweighted sum is just the number of grid points, hence the factor
  // 399.
  EXPECT_NEAR(StandardLiveValue(x, y, 2.0), 2.0 / (683 * s) * 399, 1e-12);

  struct Case {
    const char* name;
    int from, to;
    // A plain function pointer is enough because the lambdas in the table capture nothing.
    double (*shape)(double);
  };
  // The bell runs past both limits, so samples outside 360 to 830 nm have to be dropped. The 555
  // nm start puts the reference on the first sample, and the last shape has its only zero exactly
  // at the reference, which makes the whole result 0.
  const Case cases[] = {
      {"a bell", 350, 850, [](double w) { return std::exp(-(w - 540) * (w - 540) / 800.0); }},
      {"starting at 555 nm", 555, 700, [](double w) { return 1.0 + (w - 555) / 10.0; }},
      {"wholly above 830 nm", 835, 900, [](double) { return 1.0; }},
      {"wholly below 360 nm", 300, 355, [](double) { return 1.0; }},
      {"zero at the reference", 500, 600, [](double w) { return w == 555 ? 0.0 : 1.0; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<double> cx, cy;
    for (int w = c.from; w <= c.to; ++w) cx.push_back(w), cy.push_back(c.shape(w));
    const double mine = StandardLiveValue(cx, cy, 3.0);
    // The tolerance is relative for results above 1 and an absolute 1e-9 below, so expected zeros
    // can be compared too.
    EXPECT_NEAR(mine, OwnValue(cx, cy, 3.0), 1e-9 * std::max(1.0, std::fabs(mine)));
  }
  // Exact zeros are checked apart from the loop, since there both computations could be wrong in
  // the same way.
  std::vector<double> above{835, 900}, below{300, 355}, flat{1, 1};
  EXPECT_EQ(StandardLiveValue(above, flat, 3.0), 0.0);
  EXPECT_EQ(StandardLiveValue(below, flat, 3.0), 0.0);
}

// Each axis must return exactly 0 instead of failing: wrong order, no whole nanometre between the
// ends, a single point, no points, NaN, and a span of two billion nanometres.
TEST(StandardLiveValue, AxesWithoutAGridGiveZero) {
  const std::vector<double> y{1, 1, 1};
  EXPECT_EQ(StandardLiveValue(std::vector<double>{600, 550, 500}, y, 1.0), 0.0);  // descending
  EXPECT_EQ(StandardLiveValue(std::vector<double>{555.1, 555.5, 555.9}, y, 1.0), 0.0);  // under 1 nm
  EXPECT_EQ(StandardLiveValue(std::vector<double>{555.5}, std::vector<double>{1}, 1.0), 0.0);
  EXPECT_EQ(StandardLiveValue(std::vector<double>{}, std::vector<double>{}, 1.0), 0.0);
  EXPECT_EQ(StandardLiveValue(std::vector<double>{NAN, 500, 600}, y, 1.0), 0.0);
  EXPECT_EQ(StandardLiveValue(std::vector<double>{0, 1e9, 2e9}, y, 1.0), 0.0);
}

// ---- The dialogs ----

struct FakeHost : IStandardLedHost {
  // A raw value of -1 means that nothing is being measured, and OnSet must then do nothing.
  double raw = -1, radiant = 0, flux = 0;
  int condition = 0;
  std::vector<double> x, y;
  // Keeps each coefficient handed to the host in call order, so a test can check the last one or
  // that none was sent.
  std::vector<double> coefficients;
  double RawLuminousValue() override { return raw; }
  double RadiantSum() override { return radiant; }
  void SetStandardCoeff(double c) override { coefficients.push_back(c); }
  int ConditionIndex() override { return condition; }
  double CurrentRadiantFlux() override { return flux; }
  bool LatestSpectrum(std::vector<double>& ox, std::vector<double>& oy) override {
    // An empty x plays a host without a spectrum; the output vectors are left as they were.
    if (x.empty()) return false;
    ox = x, oy = y;
    return true;
  }
};

// Gives each test its own folder, settings and host. Tests change the host's fields directly
// between calls to simulate new measurements.
struct StandardFixture : ::testing::Test {
  void SetUp() override {
    // Qt requires the application object to exist before the first widget is built.
    test::qtApp();
    // Both settings name the same folder, written with different separators, so files written
    // through t serve both dialogs.
    settings.StandardFolderPath = t.path() + "\\";
    settings.StandardFolderPath2 = t.path() + "/";
    for (int w = 500; w <= 600; ++w) host.x.push_back(w), host.y.push_back(1.0);
  }
  template <typename D>
  void open(D& d) {
    // A fixed clock makes the history lines predictable, so saved files can be compared byte for
    // byte.
    d.localNow = [] {
      std::tm when{};
      when.tm_year = 111, when.tm_mon = 3, when.tm_mday = 5, when.tm_hour = 9, when.tm_min = 7;
      return when;
    };
    d.show();
  }
  // Looks for a label first, then an edit field. "?" marks a control that was not found and keeps
  // it distinct from an empty text.
  static QString text(QWidget& d, int id) {
    if (auto* l = framework::findControl<QLabel>(&d, id)) return l->text();
    if (auto* e = framework::findControl<QLineEdit>(&d, id)) return e->text();
    return "?";
  }
  static void select(QWidget& d, int index) {
    auto* c = framework::findControl<QComboBox>(&d, 3677);
    c->setCurrentIndex(index);
    // Qt emits activated only for a user's choice, not for setCurrentIndex, so the signal is sent
    // by hand to run whatever listens to it.
    emit c->activated(index);
  }
  TempFolder t;
  colour::CChromixSettingParam settings;
  FakeHost host;
};

// Follows one certified file from listing through Set, Cancel and Save to a fresh dialog that
// reads the saved coefficient back.
TEST_F(StandardFixture, StandardListsSetsSavesAndCancels) {
  const std::string a = t.write("A.txt", "10\r\nLine two\r\nLine three\r\n");
  t.write("B.txt", "4\nb2\nb3\n2011/01/01 00:00 coef = 0.500\n");
  settings.LedType = 99;  // clamped to the list
  settings.Condition = 2;
  CLEDCalc d(settings, host, false);
  open(d);
  EXPECT_EQ(d.names(), (std::vector<std::string>{"None", "A", "B"}));
  EXPECT_EQ(d.selection(), 2);
  // One entry per name: "None" and A, which has no history, start at 1.0, and B takes 0.5 from its
  // last line.
  EXPECT_EQ(d.coefficients(), (std::vector<double>{1.0, 1.0, 0.5}));
  EXPECT_EQ(text(d, 3680), "4");
  EXPECT_EQ(text(d, 3684), "b2");
  EXPECT_EQ(text(d, 3688), "cd");
  EXPECT_EQ(text(d, 3761), "");  // hidden until Shift+0

  select(d, 1);
  EXPECT_EQ(text(d, 3685), "Line three");
  d.OnSet();  // not monitoring: the raw value is -1
  EXPECT_TRUE(host.coefficients.empty());
  host.raw = 2.0;
  d.OnSet();
  // The certified 10 divided by the raw 2.0.
  EXPECT_EQ(d.coefficients()[1], 5.0);
  EXPECT_EQ(host.coefficients, std::vector<double>{5.0});
  // Cancel gives the stored coefficient back.
  settings.StandardCoeff = 0.75;
  d.OnCancel();
  EXPECT_EQ(host.coefficients.back(), 0.75);

  // Two Saves append two lines.
  for (int run = 0; run < 2; ++run) {
    CLEDCalc again(settings, host, false);
    open(again);
    select(again, 1);
    again.OnSet();
    again.OnOK();
    EXPECT_EQ(again.result(), QDialog::Accepted);
  }
  EXPECT_EQ(TempFolder::read(a), TempFolder::read(DAZU_DIALOGS_GOLDEN_DIR "standard_two_saves.txt"));
  EXPECT_EQ(settings.StandardCoeff, 5.0);
  EXPECT_EQ(settings.StandardCoeffName, "A");
  EXPECT_EQ(settings.LedType, 1);
  // Nothing is set in this dialog; the 5.0 can only come from the file's history.
  CLEDCalc reread(settings, host, false);
  open(reread);
  EXPECT_EQ(reread.coefficients()[1], 5.0);
}

// Covers the unit for each condition, a certified text that is no number, the "None" entry, and a
// file that vanishes before Save.
TEST_F(StandardFixture, StandardEdgeCases) {
  t.write("A.txt", "not a number\nx\ny\n");
  t.write("C.txt", "8\nx\ny\n");
  struct UnitCase {
    int condition;
    const char* unit;
  };
  // Conditions 0 and 1 give lumen, while 2 and the higher value 5 give candela.
  for (const UnitCase& c : {UnitCase{0, "lm"}, UnitCase{1, "lm"}, UnitCase{2, "cd"}, UnitCase{5, "cd"}}) {
    settings.Condition = c.condition;
    CLEDCalc d(settings, host, true);
    open(d);
    EXPECT_EQ(text(d, 3688).toStdString(), c.unit);
  }
  CLEDCalc d(settings, host, false);
  open(d);
  host.raw = 2.0;
  // A certified value that is no number is not taken.
  select(d, 1);
  d.OnSet();
  EXPECT_EQ(d.coefficients()[1], 1.0);
  EXPECT_TRUE(host.coefficients.empty());
  // "None" Set gives 1.0; its Save writes no file and stores 1.0 and "None".
  select(d, 0);
  d.OnSet();
  EXPECT_EQ(host.coefficients, std::vector<double>{1.0});
  // A value other than 1.0 is put in first, so the check after Save proves that it was
  // overwritten.
  settings.StandardCoeff = 3;
  d.OnOK();
  EXPECT_EQ(settings.StandardCoeff, 1.0);
  EXPECT_EQ(settings.StandardCoeffName, "None");
  EXPECT_EQ(settings.LedType, 0);

  // A file gone before Save keeps the dialog open; LedType is written, no file made.
  CLEDCalc gone(settings, host, false);
  open(gone);
  select(gone, 2);
  // Removed only after the dialog has read it, so the failure happens at the append during Save.
  std::filesystem::remove(t.file("C.txt"));
  gone.OnOK();
  EXPECT_EQ(settings.LedType, 2);
  // Still the name from the earlier Save: a failed append must leave the stored name alone.
  EXPECT_EQ(settings.StandardCoeffName, "None");
  EXPECT_TRUE(gone.isVisible());
  EXPECT_FALSE(std::filesystem::exists(t.file("C.txt")));
}

// Checks how the live value follows the host's messages, then the key handling, whose second
// argument is the state of Shift.
TEST_F(StandardFixture, StandardLiveValueAndServiceKeys) {
  host.raw = 2.0;
  CLEDCalc d(settings, host, false);
  open(d);
  const double expected = StandardLiveValue(host.x, host.y, 2.0);
  EXPECT_EQ(d.valueText(), platform::strformatC("%.6f", expected));
  // The set's message: 1, and 0 without a spectrum (the value unchanged).
  host.raw = 4.0;
  EXPECT_EQ(platform::sendMessage(d.handle(), WM_DAZU_NEWSPECTRUM, 0, 0), 1);
  const std::string four = d.valueText();
  // The value is proportional to the raw value, so going from 2.0 to 4.0 with the same spectrum
  // doubles it.
  EXPECT_EQ(four, platform::strformatC("%.6f", 2 * expected));
  const auto keep = host.x;
  host.x.clear();
  EXPECT_EQ(platform::sendMessage(d.handle(), WM_DAZU_NEWSPECTRUM, 0, 0), 0);
  EXPECT_EQ(d.valueText(), four);
  host.x = keep;

  // Shift+C does nothing while hidden, nor without a radiant flux above 0.
  settings.WattCoeff2 = 2.0;
  d.PreTranslateKey(Qt::Key_C, true);
  EXPECT_EQ(settings.WattCoeff2, 2.0);
  // Shift+0 toggles the display; the second press at the end of the test hides it again.
  d.PreTranslateKey(Qt::Key_0, true);
  EXPECT_TRUE(d.valueShown());
  EXPECT_EQ(text(d, 3761).toStdString(), four);
  for (double flux : {0.0, -1.0}) {
    host.flux = flux;
    d.PreTranslateKey(Qt::Key_C, true);
    EXPECT_EQ(settings.WattCoeff2, 2.0);
  }
  host.flux = 0.5;
  d.PreTranslateKey(Qt::Key_C, false);
  EXPECT_EQ(settings.WattCoeff2, 2.0);
  d.PreTranslateKey(Qt::Key_C, true);
  // The new coefficient is the shown value divided by the flux, times the old coefficient. The
  // expectation parses the six-decimal text, so the rounding of the display is part of the result.
  EXPECT_DOUBLE_EQ(settings.WattCoeff2, platform::parseDoubleC(four.c_str()) / 0.5 * 2.0);
  d.PreTranslateKey(Qt::Key_0, true);
  EXPECT_EQ(text(d, 3761), "");
}

// The watt dialog works on StandardCoeff2 and also scales its value by StandardCoeff. The test
// covers the divisor for each condition, then a list whose first file cannot be read, then a full
// Set and Save.
TEST_F(StandardFixture, WattValueSetAndSaveAfterAnUnreadableFile) {
  // "A.B.txt" lists A, whose A.txt does not exist: the reading stops there, the rest runs.
  t.write("A.B.txt", "1\nx\ny\n");
  const std::string b = t.write("B.txt", "6\nb2\nb3\n");
  settings.StandardCoeff2 = 2.0;
  settings.StandardCoeff = 1.5;
  settings.WattCoeff2 = 1.0;
  settings.LedType = 2;
  // Conditions 3 to 7 pick these five divisors in order, so 3 gives 4 and 7 gives 8.
  settings.Custom = {4, 5, 6, 7, 8};
  host.radiant = 0.01;
  struct DivisorCase {
    int condition;
    double divisor;
  };
  // The undivided value is 0.01 x 1.5 x 2 = 0.03. Condition 1 divides it by 0.001 and shows 30,
  // condition 3 divides by 4 and shows 0.0075, and 9, past the custom entries, falls back to
  // 0.001.
  for (const DivisorCase& c : {DivisorCase{0, 1}, DivisorCase{1, 0.001}, DivisorCase{2, 0.01}, DivisorCase{3, 4},
                               DivisorCase{7, 8}, DivisorCase{9, 0.001}}) {
    host.condition = c.condition;
    CLEDCalcNew d(settings, host, false);
    open(d);
    EXPECT_EQ(d.coefficient2(), 2.0);
    EXPECT_EQ(d.valueText(), platform::strformatC("%.6f", 0.01 * 1.5 * 2.0 / c.divisor));
    // Unlike the other dialog, this one shows the value at once, without Shift+0.
    EXPECT_EQ(text(d, 3761).toStdString(), d.valueText());
    EXPECT_EQ(text(d, 3688), "W");
  }
  host.condition = 0;
  CLEDCalcNew d(settings, host, false);
  open(d);
  EXPECT_EQ(d.names(), (std::vector<std::string>{"None", "A", "B"}));
  EXPECT_EQ(text(d, 3680), "");  // B was not read
  select(d, 1);
  d.OnSet();  // A's certified value was never read
  EXPECT_EQ(d.coefficient2(), 2.0);
  d.OnOK();
  EXPECT_FALSE(d.isVisible() && d.result() == QDialog::Accepted);
  EXPECT_EQ(settings.StandardCoeff2, 2.0);
  select(d, 0);
  d.OnOK();  // "None": the current coefficient 2 stored
  EXPECT_EQ(settings.StandardCoeff2, 2.0);
  EXPECT_EQ(settings.StandardCoeffName, "None");

  // Without this file the list is "None", B, so index 1 now means B and its lines are read.
  std::filesystem::remove(t.file("A.B.txt"));
  settings.LedType = 1;
  CLEDCalcNew w(settings, host, true);
  open(w);
  EXPECT_EQ(text(w, 3684), "b2");
  host.radiant = 0.0;
  // The host's new sum reaches the dialog only through this call, so it has to come before Set.
  w.OnNewSpectrum();
  w.OnSet();  // a zero value keeps coefficient 2
  EXPECT_EQ(w.coefficient2(), 2.0);
  host.radiant = 0.01;
  w.OnNewSpectrum();
  w.OnSet();  // 6 x 2 / 0.03
  EXPECT_DOUBLE_EQ(w.coefficient2(), 6.0 * 2.0 / 0.03);
  w.OnOK();
  EXPECT_DOUBLE_EQ(settings.StandardCoeff2, 400.0);
  // The appended line ends in CR LF, while the file's own LF endings stay untouched.
  EXPECT_EQ(TempFolder::read(b), "6\nb2\nb3\n2011/04/05 09:07 StandardCoeff2 = 400.000\r\n");
}

// Both dialogs in both languages, drawn; DAZU_DIALOGS_PNG=<folder> keeps the pictures.
TEST_F(StandardFixture, PicturesInBothLanguages) {
  t.write("LED-01.txt", "12.34\nRed standard LED\nCertified 2011-03\n");
  settings.LedType = 1;
  host.raw = 2.0;
  for (bool japanese : {false, true}) {
    CLEDCalc a(settings, host, japanese);
    CLEDCalcNew b(settings, host, japanese);
    open(a);
    open(b);
    // Shows the hidden value so that it appears in the picture.
    a.PreTranslateKey(Qt::Key_0, true);
    const auto* set = framework::findControl<QPushButton>(&a, 3682);
    const auto* save = framework::findControl<QPushButton>(&b, framework::IDC_OK);
    EXPECT_EQ(set->text().toStdString(), japanese ? "設定" : "Set");
    EXPECT_EQ(save->text().toStdString(), japanese ? "保存" : "Save");
    const QImage pa = a.grab().toImage(), pb = b.grab().toImage();
    EXPECT_GT(pa.width(), 100);
    // Pictures are written only when the variable is set; the folder must already exist, since
    // saving an image creates none.
    if (const char* dir = std::getenv("DAZU_DIALOGS_PNG")) {
      const std::string suffix = japanese ? "_ja.png" : ".png";
      pa.save(QString::fromStdString(std::string(dir) + "/standard" + suffix));
      pb.save(QString::fromStdString(std::string(dir) + "/standard_watt" + suffix));
    }
  }
}

}  // namespace
}  // namespace orvex::dazu
