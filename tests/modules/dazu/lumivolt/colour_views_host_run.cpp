// The colour window's views of a Lumivolt sweep through the host: the EL view and the time
// view, open before the run, follow it point by point (each point's update message); after
// it the EL view's Analyze list is the luminous model's, its curve the sweep's levels and
// the GS610's readings as the test computes them, its box the values at the cursor; the
// time view trends the set's CCT over the frame times; the page printed to a PDF carries
// the information block. "Send to Comparison analysis" (the bar's 3009) gives the
// comparison the run's spectra.
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <cstdio>
#include <cstdlib>
#include <map>

#include "lumivolt_host_fixture.h"

namespace orvex::test {
namespace {

using namespace orvex::test::lumivolt;
using colour::CDazuDataSet;

class LumivoltColourHost : public LumivoltHost {
 protected:
  // What the set's EL view (kind 0x1000) shows: see LumivoltProbe_DazuView.
  int elView(const char* what, char* text, int size, double* values, int max) {
    auto fn = test::probe<int (*)(int, int, const char*, char*, int, double*, int)>(m, "LumivoltProbe_DazuView");
    return fn(0, 0x1000, what, text, size, values, max);
  }
  int elPoints() { return elView("x", nullptr, 0, nullptr, 0); }
  // Line 0 of set 0's time view after choosing cursor item code (-1: as it is).
  int trend(int code, std::vector<double>* x = nullptr, std::vector<double>* y = nullptr) {
    auto fn = test::probe<int (*)(int, int, double*, double*, int)>(m, "LumivoltProbe_TimeView");
    const int n = fn(0, code, nullptr, nullptr, 0);
    if (n > 0 && x && y) {
      x->assign(static_cast<size_t>(n), 0.0);
      y->assign(static_cast<size_t>(n), 0.0);
      fn(0, -1, x->data(), y->data(), n);
    }
    return n;
  }
  std::vector<double> frameTimes(int group, int n) {
    auto* t = static_cast<const double*>(Datapool_GetGroupDataPtr(group, GROUPITEM_BLOCKVALUES));
    return t ? std::vector<double>(t, t + n) : std::vector<double>();
  }
  // The page print draws into an image (kept as pages[name] and name + ".png" in
  // ORVEX_PICTURES or the tree) and into a PDF (name + ".pdf"), each print answering 1; the
  // PDF's text where the system has a reader for it, else "".
  std::string printed(const std::string& name, const std::function<int(QPainter&)>& print) {
    const char* dir = std::getenv("ORVEX_PICTURES");
    const std::string base = (dir ? std::string(dir) : tree.file("")) + "/" + name;
    QImage page(2100, 2970, QImage::Format_RGB32);
    page.fill(Qt::white);
    {
      QPainter painter(&page);
      painter.setWindow(0, 0, page.width(), page.height());
      EXPECT_EQ(print(painter), 1) << name;
    }
    EXPECT_TRUE(page.save(QString::fromStdString(base + ".png")));
    pages[name] = page;
    {
      QPdfWriter pdf(QString::fromStdString(base + ".pdf"));
      pdf.setResolution(300);
      QPainter painter(&pdf);
      painter.setWindow(0, 0, pdf.width(), pdf.height());
      EXPECT_EQ(print(painter), 1) << name;
    }
    EXPECT_GT(fs::file_size(base + ".pdf"), 1000u);
    if (std::system("command -v pdftotext >/dev/null 2>&1") != 0) return "";
    EXPECT_EQ(std::system(("pdftotext -layout '" + base + ".pdf' '" + base + ".txt'").c_str()), 0);
    return InstallTree::read(base + ".txt");
  }
  // The host's print command (sent to its main window while a window's Print asks the host
  // to print) prints into printingInto as the host's print job does: the focused window's
  // page through the print event.
  void SetUp() override {
    LumivoltHost::SetUp();
    auto print = [this](HWND, UINT msg, WPARAM w, LPARAM) -> LRESULT {
      if (msg == platform::WM_COMMAND && w == 57607 && printingInto)
        printResult = event(APLEV_PRINT, keys[0], printingInto);
      return 0;
    };
    platform::registerWindow(platform::windowObject(ui.mainWindow()), print);
  }
  QPainter* printingInto = nullptr;
  int printResult = 0;
  std::map<std::string, QImage> pages;
  bool run(int index) {
    if (!click(index, 3541)) return false;
    const bool done = waitFor([&] { return idle(index); });
    platform::pumpFor(300);
    return done;
  }
};

// The twelve framework items are codes 0 to 11; CCT is cursor item 20.
constexpr int kCursorItemCct = 20;

TEST_F(LumivoltColourHost, TheElAndTimeViewsFollowASweepAndPrint) {
  ASSERT_NO_FATAL_FAILURE(start());
  const int group = groupOf(keys[0]);
  ASSERT_GT(group, 0);
  // The EL view open before the run, on the voltage item.
  char text[4096] = {};
  ASSERT_GT(elView("list", text, sizeof text, nullptr, 0), 0);
  double item = 1;
  ASSERT_EQ(elView("item", nullptr, 0, &item, 1), 1);
  EXPECT_EQ(elPoints(), 0);

  // 1 to 20 mA by 1; the step reading the level of point 10 is held: the view shows the
  // points stored by then, redrawn by each point's update message.
  ASSERT_TRUE(prepareSweep(0, 1, 20, 1));
  armHold(10e-3);
  ASSERT_TRUE(click(0, 3541));
  ASSERT_TRUE(waitFor([&] { return isHeld() || idle(0); }, 20));
  ASSERT_TRUE(isHeld());
  EXPECT_TRUE(waitFor([&] { return elPoints() >= 8; }, 20)) << elPoints();
  const int shownWhileHeld = elPoints();
  EXPECT_LT(shownWhileHeld, 20);
  EXPECT_LE(shownWhileHeld, probe(0, "point") + 1);
  std::vector<double> heldX(20), heldY(20);
  ASSERT_EQ(elView("x", nullptr, 0, heldX.data(), 20), shownWhileHeld);
  ASSERT_EQ(elView("y", nullptr, 0, heldY.data(), 20), shownWhileHeld);
  release();
  ASSERT_TRUE(waitFor([&] { return idle(0); })) << "point " << probe(0, "point");
  platform::pumpFor(500);
  ASSERT_EQ(probe(0, "point"), 20);

  // The luminous model's list of the first chromaticity system.
  ASSERT_GT(elView("list", text, sizeof text, nullptr, 0), 0);
  EXPECT_EQ(std::string(text),
            "Luminance\nVoltage\nCurrent efficiency [cd/A]\nPower efficiency [lm/W]\nEQE\n"
            "Chromaticity Coordinates x y\nChromaticity Coordinates x\nChromaticity Coordinates y\n"
            "Dominant Wavelength\nExcitation Purity\nDistribution Temperature\nCCT\nduv\nCRI\nPeak WL\n"
            "Peak FWHM\n");
  // The curve: the current density of each level on 0.04 cm2 against the GS610's reading.
  std::vector<double> x(20), y(20);
  ASSERT_EQ(elView("x", nullptr, 0, x.data(), 20), 20);
  ASSERT_EQ(elView("y", nullptr, 0, y.data(), 20), 20);
  for (int i = 0; i < 20; ++i) {
    const double mA = 1.0 + i;
    EXPECT_NEAR(x[static_cast<size_t>(i)], mA / 0.04, 1e-9) << i;
    EXPECT_NEAR(y[static_cast<size_t>(i)], deviceVoltage(mA / 1000, false), 1e-4) << i;
  }
  // While held: the points stored by then, each drawn at its own x or, for the point being
  // measured, at the x of the one before it. The view follows the run through posted
  // updates, so on a loaded machine it may have been drawn while the device thread was
  // between a step's y and x values: then more of the last points repeat an earlier x.
  ASSERT_GE(shownWhileHeld, 2);
  size_t own = 0;  // the points drawn at their own x
  while (own < static_cast<size_t>(shownWhileHeld) && heldX[own] == x[own]) ++own;
  ASSERT_GE(own, 1u);
  for (int i = 0; i < shownWhileHeld; ++i) {
    const size_t k = static_cast<size_t>(i);
    EXPECT_EQ(heldX[k], x[std::min(k, own - 1)]) << i;
    EXPECT_EQ(heldY[k], y[k]) << i;
  }
  const int cursor = elView("cursor", nullptr, 0, nullptr, 0);
  ASSERT_GE(cursor, 0);
  ASSERT_LT(cursor, 20);
  size_t at = static_cast<size_t>(cursor);
  ASSERT_GT(elView("info", text, sizeof text, nullptr, 0), 0);
  EXPECT_EQ(std::string(text), platform::strformatC("Cursor     %.4g mA/cm2\nVoltage  %.4g V\n", x[at], y[at]));

  // The time view (in the EL view's pane) on the cursor item CCT: the set's CCT over the
  // frame times.
  const CDazuDataSet set = dataSet(0);
  const std::vector<double>& cct = set.series[colour::kSeriesCct];
  ASSERT_EQ(cct.size(), 20u);
  for (double k : cct) EXPECT_GT(k, 1000.0);
  std::vector<double> tx, ty;
  ASSERT_EQ(trend(kCursorItemCct, &tx, &ty), 20);
  EXPECT_EQ(ty, cct);
  EXPECT_EQ(tx, frameTimes(group, 20));

  // The EL view again; the window's Print asks the host to print: the host's print job
  // draws the window's page, the EL band with its information block. The host's own print
  // job draws the set's DAZU result.
  const int again = elView("cursor", nullptr, 0, nullptr, 0);
  ASSERT_GE(again, 0);
  at = static_cast<size_t>(again);
  const std::string window = printed("lumivolt_el_printed", [&](QPainter& p) {
    printingInto = &p;
    const int clicked = test::probe<int (*)(int, int)>(m, "LumivoltProbe_FrameCommand")(0, 2019);
    printingInto = nullptr;
    return clicked == 1 ? printResult : -1;
  });
  const std::string result =
      printed("lumivolt_result_printed", [&](QPainter& p) { return event(APLEV_PRINT, keys[0], &p); });
  EXPECT_TRUE(pages["lumivolt_el_printed"] != pages["lumivolt_result_printed"]);
  if (!window.empty()) {
    EXPECT_NE(window.find(platform::strformatC("%.4g V", y[at])), std::string::npos) << window;
    EXPECT_NE(window.find("Information"), std::string::npos) << window;
    EXPECT_EQ(result.find("Information"), std::string::npos) << result;
  }
}

// Without "Send to Comparison analysis" a run gives the comparison nothing; with it (the
// bar's 3009) the comparison takes the run's spectra.
TEST_F(LumivoltColourHost, SendToComparisonGivesTheComparisonTheSpectra) {
  ASSERT_NO_FATAL_FAILURE(start());
  const int group = groupOf(keys[0]);
  const int comparison = test::probe<int (*)()>(m, "LumivoltProbe_ComparisonGroup")();
  ASSERT_GT(comparison, 0);
  ASSERT_NE(comparison, group);
  ASSERT_TRUE(prepareSweep(0, 0, 4, 2));
  ASSERT_TRUE(run(0));
  EXPECT_EQ(Datapool_GetBlockCount(comparison, BLOCKKIND_SAMPLE), 0);

  ASSERT_EQ(test::probe<int (*)(int, int)>(m, "LumivoltProbe_BarClick")(0, 3009), 1);
  ASSERT_TRUE(prepareSweep(0, 1, 3, 1));
  ASSERT_TRUE(run(0));
  ASSERT_EQ(probe(0, "point"), 3);
  ASSERT_EQ(Datapool_GetBlockCount(group, BLOCKKIND_SAMPLE), 3);
  ASSERT_EQ(Datapool_GetBlockCount(comparison, BLOCKKIND_SAMPLE), 3);
  for (int k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    const std::vector<double> measured = block(group, k, BLOCKKIND_SAMPLE);
    ASSERT_FALSE(measured.empty());
    EXPECT_EQ(block(comparison, k, BLOCKKIND_SAMPLE), measured);
  }
}

}  // namespace
}  // namespace orvex::test
