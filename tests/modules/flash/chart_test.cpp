// The spectrum chart: the step rule against a search over the ladder, the step's edge
// cases, tick labels, ranges (flat, without points, non-finite x), the layout rules, the
// off-screen pixmap, mouse messages at the parent in screen coordinates, and drawings at
// 400×300 against stored pictures.
#include <gtest/gtest.h>

#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <random>
#include <vector>

#include "modules/flash/chart/spectrum_chart.h"
#include "platform/window.h"
#include "support/qt_app.h"

namespace orvex::flash {
namespace {

// The tick functions are checked as plain arithmetic, then a chart painting into a pixmap, a chart
// window fed with synthetic mouse events, and finally whole pictures. The random trials here
// compare ChartTickStep with a brute-force search, so the expected step comes from a second method
// and not from stored numbers. The range test reuses one chart, whose drawing counters add up from
// call to call, so its Draw calls must stay in order. The mouse and picture tests build fresh
// objects and depend on no earlier test.
TEST(SpectrumChart, StepRuleMatchesASearchOverTheLadder) {
  std::mt19937_64 rng(51);
  std::uniform_real_distribution<double> exponent(-9.0, 9.0), unit(-1.0, 1.0);
  for (int trial = 0; trial < 1000; ++trial) {
    const double span = std::pow(10.0, exponent(rng));
    double a = unit(rng) * span * 3;
    // Doubles near 1e9 lie about 1.2e-7 apart, so a span such as 1e-9 vanishes in a + span and b
    // equals a. These trials reach the fallback for steps too small to move the value.
    if (trial % 10 == 0) a = 1e9 * (trial % 20 == 0 ? 1 : -1) + unit(rng);  // a tiny span on a large value
    const double b = a + span;
    double first = 0, step = 0;
    ChartTickStep(a, b, 5, &first, &step);
    // The best ladder step: the interval count nearest to 6.
    double best = std::numeric_limits<double>::infinity();
    // For 0 to 1000, a step of 200 gives 5 intervals, 1 away from 6, while 100 would give 10,
    // which is 4 away. The distance is kept instead of the step, so two equally good rungs are
    // both accepted below.
    for (int i = -60; i <= 60; ++i) best = std::min(best, std::fabs((b - a) / ChartLadderStep(i) - 6.0));
    int ea = 0, es = 0;
    std::frexp(a, &ea);
    // A range that touches zero skips the size check against a, because its step is expected to
    // come from the ladder even when a is large beside it.
    const bool containsZero = a <= 0 && b >= 0;
    double ladder = step;
    bool negligible = false;
    if (!containsZero) {
      // The step the walk chose, unless it was negligible against a.
      for (int i = -60; i <= 60; ++i) {
        std::frexp(ChartLadderStep(i), &es);
        // The exact comparison works because the same expression is evaluated again with the same
        // inputs. An exponent gap of 21 or more means that the step is below 2^-20 of a, about a
        // millionth.
        if (std::fabs((b - a) / ChartLadderStep(i) - 6.0) == best && ea - es >= 21) negligible = true;
      }
    }
    if (negligible) {
      EXPECT_EQ(first, a) << a << " " << b;
      EXPECT_EQ(step, std::max({std::fabs(a), std::fabs(b), 1.0})) << a << " " << b;
      continue;
    }
    EXPECT_NEAR(std::fabs((b - a) / ladder - 6.0), best, 1e-9 * std::max(1.0, best)) << a << " " << b;
    // Together with the next check this puts the first tick within one step of a: at or after a,
    // give or take rounding, with the tick before it already outside the range.
    EXPECT_GE(first, a - 1e-9 * std::fabs(step)) << a << " " << b;
    EXPECT_LT(first - step, a) << a << " " << b;
    EXPECT_LE(ChartTicks(a, b).size(), 10u);
  }
}

TEST(SpectrumChart, StepEdgesAndLabels) {
  double first = 0, step = 0;
  struct Case {
    double a, b, first, step;
  } cases[] = {
      {0, 1000, 0, 200},  {-1, 1, -1, 0.5},  {5, 5, 5, 5},     {3, -2, 3, 3},
      {0, 0.7, 0, 0.1},   {100, 101, 100, 0.2}, {-7, -2, -7, 1}, {1e9, 1e9 + 1e-3, 1e9, 1e9 + 1e-3},
      {0, 2.5, 0, 0.5},
  };
  // Flat, reversed and negligible ranges share one fallback: start at a and step by the largest of
  // |a|, |b| and 1. So 3 to -2 gives 3 and 3. For 1e9 to 1e9 + 1e-3 the exponents are 30 for a and
  // -12 for the step 0.0002, a gap of 42, so the step becomes b itself.
  for (const Case& c : cases) {
    ChartTickStep(c.a, c.b, 5, &first, &step);
    EXPECT_DOUBLE_EQ(first, c.first) << c.a << " " << c.b;
    EXPECT_DOUBLE_EQ(step, c.step) << c.a << " " << c.b;
  }
  // The upper end gets no tick even when it is an exact multiple of the step: 1000 is left out
  // here, and 1 in the next range.
  EXPECT_EQ(ChartTicks(0, 1000), (std::vector<double>{0, 200, 400, 600, 800}));
  EXPECT_EQ(ChartTicks(-1, 1), (std::vector<double>{-1, -0.5, 0, 0.5}));
  EXPECT_TRUE(ChartTicks(std::nan(""), 1).empty());
  // An infinite end must not keep the tick loop running, so one tick at most is accepted.
  EXPECT_TRUE(ChartTicks(0, std::numeric_limits<double>::infinity()).size() <= 1u);
  const std::pair<double, const char*> labels[] = {{2.5, "2.5"}, {100, "100"}, {-0.25, "-0.25"}, {1e-7, "0"},
                                                   {0, "0"},     {-1, "-1"},    {1234.5678, "1234.5678"}};
  for (const auto& [v, text] : labels) EXPECT_EQ(ChartTickLabel(v), text) << v;
}

TEST(SpectrumChart, RangesSeriesAndNonFinitePoints) {
  test::qtApp();
  CSpectrumChart chart;
  double lo = 0, hi = 0;
  chart.AutoRange(0, &lo, &hi);
  EXPECT_EQ(lo, -1);
  EXPECT_EQ(hi, 1);
  // The NaN and the infinity must be passed over, not end the scan: 430 stands after the NaN and
  // is still expected as the upper end.
  const std::vector<double> x = {400, 410, std::nan(""), 430, std::numeric_limits<double>::infinity()};
  const std::vector<double> flat = {7, 7, 7, 7, 7};
  EXPECT_EQ(chart.AddSeries(&x, &flat, -1), 0);
  chart.AutoRange(0, &lo, &hi);
  EXPECT_EQ(lo, 400);
  EXPECT_EQ(hi, 430);
  chart.AutoRange(1, &lo, &hi);
  EXPECT_EQ(lo, 6);  // flat: c - 1 … c + 1
  EXPECT_EQ(hi, 8);
  const std::vector<double> none;
  // The third argument asks for a number of points and is cut to what the vectors hold: 3 becomes
  // 0 here, and 99 becomes 5 below. With -1 the first series above takes its points without a
  // stated number.
  EXPECT_EQ(chart.AddSeries(&none, &none, 3), 1);
  EXPECT_EQ(chart.Series(1)->count, 0);
  EXPECT_EQ(chart.AddSeries(&x, &flat, 99), 2);
  EXPECT_EQ(chart.Series(2)->count, 5);
  EXPECT_EQ(chart.SetSeriesStyle(1, kPenDash, Qt::blue), 1);
  EXPECT_EQ(chart.SetSeriesStyle(7, kPenDash, Qt::blue), 0);
  // A drawing with non-finite points ends, and the tick walk stays bounded.
  QPixmap pm(400, 300);
  QPainter p(&pm);
  // The first drawing at a size goes straight to the painter. The second at that size fills the
  // pixmap, and the third copies it. A changed corner text makes the pixmap stale, and a new size
  // starts again with a direct drawing.
  chart.Draw(p, QRect(0, 0, 400, 300));
  EXPECT_EQ(chart.directDrawings, 1);
  chart.Draw(p, QRect(0, 0, 400, 300));
  EXPECT_EQ(chart.offscreenDrawings, 1);
  chart.Draw(p, QRect(0, 0, 400, 300));  // unchanged: the pixmap copied as it is
  EXPECT_EQ(chart.offscreenDrawings, 1);
  EXPECT_EQ(chart.copiedPaints, 1);
  chart.SetCornerText("count", 0);
  chart.Draw(p, QRect(0, 0, 400, 300));
  EXPECT_EQ(chart.offscreenDrawings, 2);
  chart.Draw(p, QRect(0, 0, 300, 300));
  EXPECT_EQ(chart.directDrawings, 2);
  // A narrow window: the plot 3 pixels inside the edges.
  chart.Draw(p, QRect(0, 0, 100, 300));
  EXPECT_EQ(chart.PlotRect().left(), 3);
  // QRect::right() is the last column inside the rectangle, so 1 is added to get the edge: 100 - 3
  // = 97.
  EXPECT_EQ(chart.PlotRect().right() + 1, 97);
  chart.Draw(p, QRect(0, 0, 400, 50));
  EXPECT_EQ(chart.PlotRect().top(), 3);
}

struct Recorder {
  std::vector<std::tuple<UINT, WPARAM, LPARAM>> got;
};

TEST(SpectrumChart, MouseReachesTheParentInScreenCoordinates) {
  test::qtApp();
  QWidget parent;
  parent.resize(300, 200);
  Recorder rec;
  HWND key = platform::registerWindow(&parent, [&rec](HWND, UINT m, WPARAM w, LPARAM l) {
    rec.got.emplace_back(m, w, l);
    return LRESULT(0);
  });
  auto* wnd = new CSpectrumChartWnd(&parent);
  wnd->setGeometry(10, 20, 200, 100);
  wnd->SetNotifyTarget(key);
  // The screen point doesn't follow from the window's position at (10, 20), so the expected
  // messages can match only if the global position of the event is used.
  const QPointF local(5, 6), screen(1005, 706);
  // sendEvent delivers before it returns, so the recorder is up to date after each call. The
  // buttons argument is the state after the event, which is why a release passes NoButton and its
  // message carries the Shift flag alone.
  auto send = [&](QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons buttons, QPointF at, QPointF global) {
    QMouseEvent e(type, at, global, button, buttons, Qt::ShiftModifier);
    QCoreApplication::sendEvent(wnd, &e);
  };
  send(QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, local, screen);
  EXPECT_TRUE(wnd->HoldsCapture());
  send(QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, local, screen);  // held: not again
  send(QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, QPointF(7, 8), QPointF(1007, 708));
  send(QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, local, screen);
  send(QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, local, screen);  // not held: nothing
  // A double click is reported but takes no capture, otherwise the press that follows would be
  // swallowed like the repeated one above. The move outside then drops the capture without a
  // message, so eight events leave five messages.
  send(QEvent::MouseButtonDblClick, Qt::LeftButton, Qt::LeftButton, local, screen);
  send(QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, local, screen);
  send(QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, QPointF(-50, 8), QPointF(950, 708));  // outside
  EXPECT_FALSE(wnd->HoldsCapture());
  // The y coordinate sits in the high 16 bits and x in the low 16, as in Windows mouse messages.
  const LPARAM at = (706 << 16) | 1005;
  ASSERT_EQ(rec.got.size(), 5u);
  EXPECT_EQ(rec.got[0], std::make_tuple(kChartLButtonDown, kChartKeyLButton | kChartKeyShift, at));
  EXPECT_EQ(rec.got[1], std::make_tuple(kChartMouseMove, kChartKeyLButton | kChartKeyShift, LPARAM((708 << 16) | 1007)));
  EXPECT_EQ(rec.got[2], std::make_tuple(kChartLButtonUp, kChartKeyShift, at));
  EXPECT_EQ(rec.got[3], std::make_tuple(kChartLButtonDblClk, kChartKeyLButton | kChartKeyShift, at));
  EXPECT_EQ(rec.got[4], std::make_tuple(kChartLButtonDown, kChartKeyLButton | kChartKeyShift, at));
  platform::unregisterWindow(key);
}

// The fraction of pixels that differ by more than a little from the stored picture.
double differingFraction(const QImage& a, const QImage& b) {
  // Pictures of different sizes count as wholly different, which also keeps the loop from reading
  // outside b.
  if (a.size() != b.size()) return 1.0;
  long differ = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      const QColor p = a.pixelColor(x, y), q = b.pixelColor(x, y);
      // The three channel differences are summed: 16 in each gives 48 and still passes, 17 in each
      // gives 51 and counts.
      if (std::abs(p.red() - q.red()) + std::abs(p.green() - q.green()) + std::abs(p.blue() - q.blue()) > 48) ++differ;
    }
  return static_cast<double>(differ) / (a.width() * a.height());
}

TEST(SpectrumChart, DrawingsMatchTheStoredPictures) {
  test::qtApp();
  std::vector<double> x(1024), y(1024), flat(1024, 300.0);
  for (int i = 0; i < 1024; ++i) {
    x[i] = 300.0 + i * 0.390625;
    y[i] = 1000.0 + 20000.0 * std::exp(-std::pow((x[i] - 520.0) / 40.0, 2)) + 3000.0 * std::sin(i / 30.0);
  }
  const std::vector<double> none;
  struct Case {
    const char* name;
    const std::vector<double>* y;
    int width;
    bool series;
  } cases[] = {{"chart_spectrum", &y, 400, true}, {"chart_none", nullptr, 400, false},
               {"chart_flat", &flat, 400, true},  {"chart_no_points", &none, 400, true},
               {"chart_narrow", &y, 150, true}};
  for (const Case& c : cases) {
    CSpectrumChart chart;
    if (c.series) {
      // The case without points passes the empty vector for x as well, so both vectors have the
      // same length.
      const int id = chart.AddSeries(c.y == &none ? &none : &x, c.y, -1);
      chart.SetSeriesStyle(id, kPenSolid, QColor(0, 0, 255));
    }
    chart.SetGridStyle(0, 0);
    chart.SetGridStyle(3, 0);
    chart.SetCornerText("count", 0);
    chart.SetCornerText("nm", 3);
    chart.ShowCornerTexts(1, 0, 1);
    // A new QImage holds undefined pixels, so the result is repeatable only if Draw paints the
    // whole rectangle.
    QImage image(c.width, 300, QImage::Format_RGB32);
    {
      // The inner scope ends the painter before the image is saved and compared.
      QPainter p(&image);
      chart.Draw(p, QRect(0, 0, c.width, 300));
    }
    image.save(QString(IMAGE_DIR) + "/" + c.name + ".png");
    const QString golden = QString(FLASH_GOLDEN_DIR) + c.name + ".png";
    // With the variable set, the stored picture is replaced first and the comparison below runs
    // against this same drawing. The copy saved above is written in either case, so a failing
    // picture can be looked at.
    if (std::getenv("ORVEX_WRITE_GOLDEN")) image.save(golden);
    QImage stored(golden);
    ASSERT_FALSE(stored.isNull()) << c.name;
    // Under 1 percent means fewer than 1200 of the 120000 pixels at width 400, and fewer than 450
    // at width 150.
    EXPECT_LT(differingFraction(image.convertToFormat(QImage::Format_RGB32), stored.convertToFormat(QImage::Format_RGB32)),
              0.01)
        << c.name;
  }
}

}  // namespace
}  // namespace orvex::flash
