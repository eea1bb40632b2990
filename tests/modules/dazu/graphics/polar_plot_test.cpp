// The polar plot: operations and results, sizes, geometry, labels, legend, result lines.
#include "polar_plot.h"

#include <gtest/gtest.h>

#include <cmath>

#include "recorder.h"

namespace {

using orvex::dazu::CPolarPlotGrp;

// Drives the plot through its setters and Draw, then compares return codes and the values kept
// from the last drawing with numbers worked by hand. The Plot helper does the common set-up and
// draws once in its constructor, leaving both the plot and its recorder open to inspection. Tests
// of painted output search the recorder's lists, so they depend on a completed drawing. The last
// test paints a real image instead, because it only asks that Draw returns.
TEST(PolarOperations, Results) {
  CPolarPlotGrp g;
  EXPECT_EQ(g.mode(), 0);
  EXPECT_EQ(g.span(), 180);
  // A refused mode gives 0; the accepted one widens the span from 180 to 360 degrees.
  EXPECT_EQ(g.SetMode(2), 0);
  EXPECT_EQ(g.SetMode(1), 1);
  EXPECT_EQ(g.span(), 360);
  EXPECT_EQ(CPolarPlotGrp(1).mode(), 1);
  // Zero and negative scales are refused and leave the initial 1.0 in place.
  EXPECT_EQ(g.SetFullScale(0), 0);
  EXPECT_EQ(g.SetFullScale(-2), 0);
  EXPECT_EQ(g.fullScale(), 1.0);
  EXPECT_EQ(g.SetFullScale(3), 1);
  // The result is the new series' number counted from 1, which AddPoints expects, while series()
  // counts from 0. With two series, AddPoints therefore refuses 0 and 3 below.
  EXPECT_EQ(g.AddSeries(RGB(255, 0, 0)), 1);
  EXPECT_EQ(g.AddSeries(-1), 2);
  EXPECT_EQ(g.series(1)->color(), 0u);  // negative: black
  const double v[] = {1, 2}, a[] = {0, 10};
  EXPECT_EQ(g.AddPoints(0, v, a, 2), 0);
  EXPECT_EQ(g.AddPoints(3, v, a, 2), 0);
  EXPECT_EQ(g.AddPoints(1, v, a, 2), 1);
  EXPECT_EQ(g.series(0)->values().size(), 2u);
  EXPECT_EQ(g.SetLegendSkipFirst(1), 1);
  EXPECT_EQ(g.ClearSeries(), 1);
  EXPECT_EQ(g.seriesCount(), 0);
}

// Too few angles refuse the whole call, so not even the two complete pairs are stored. Spare
// angles are ignored: 2 values with 3 angles store 2 points.
TEST(PolarOperations, ShorterAngleArrayAddsNothing) {
  CPolarPlotGrp g;
  g.AddSeries(0);
  EXPECT_EQ(g.AddPoints(1, std::vector<double>{1, 2, 3}, std::vector<double>{0, 5}), 0);
  EXPECT_TRUE(g.series(0)->values().empty());
  EXPECT_EQ(g.AddPoints(1, std::vector<double>{1, 2}, std::vector<double>{0, 5, 10}), 1);
  EXPECT_EQ(g.series(0)->values().size(), 2u);
}

struct Plot {
  Plot(int mode, RECT r, bool printing = false, const int* switches = nullptr) : g(mode) {
    g.SetFullScale(2);
    g.AddSeries(RGB(255, 0, 0));
    std::vector<double> v, a;
    // 19 points of a cosine lobe that peaks at the full scale: 2 at 0 degrees, 1 at 60, and about
    // 0 at either end.
    for (int deg = -90; deg <= 90; deg += 10) {
      v.push_back(2 * std::cos(deg * M_PI / 180));
      a.push_back(deg);
    }
    g.AddPoints(1, v, a);
    g.SetTitle("LED 1");
    g.SetViewingAngle("Viewing angle", 60, "deg");
    g.SetTilt("Tilt", -1);
    QPainter p(&device);
    result = g.Draw(&p, r, switches, printing);
  }
  CPolarPlotGrp g;
  dazutest::Recorder device;
  int result = 0;
};

// On screen the labels show at 470 but not at 300 pixels; printed, they show at a width of 2380
// but not at 2000.
TEST(PolarSizes, ByRectangleAndDevice) {
  const struct {
    RECT r;
    bool printing;
    int ch, unit, dot, labels;
  } cases[] = {{{0, 0, 470, 470}, false, 10, 10, 2, 1},
               {{0, 0, 300, 300}, false, 6, 2, 1, 0},
               {{0, 0, 2000, 1500}, true, 50, 16, 8, 0},
               {{0, 0, 2380, 1500}, true, 59, 59, 10, 1}};
  for (const auto& c : cases) {
    Plot p(0, c.r, c.printing);
    EXPECT_EQ(p.g.charHeight(), c.ch);
    EXPECT_EQ(p.g.unit(), c.unit);
    EXPECT_EQ(p.g.dotRadius(), c.dot);
    EXPECT_EQ(p.g.labelsOn(), c.labels);
  }
  // Left equals right, so the rectangle has no width and Draw reports 0, as it does for a null
  // painter.
  Plot empty(0, {10, 10, 10, 50});
  EXPECT_EQ(empty.result, 0);
  CPolarPlotGrp g;
  EXPECT_EQ(g.Draw(nullptr, {0, 0, 100, 100}, nullptr), 0);
}

TEST(PolarGeometry, CentreRadiusAndPoints) {
  Plot p(0, {0, 0, 470, 470});
  // cy = 470 - 20; cx = 58 + (470 - 58) / 2; w >= 2h fails: radius = (int)(376) / 2 - 20.
  EXPECT_EQ(p.g.centreY(), 450);
  EXPECT_EQ(p.g.centreX(), 58 + 206);
  EXPECT_DOUBLE_EQ(p.g.radius(), 188 - 20);
  // Full scale lies at 10/11 of the radius: 10 * 168 / 11 = 152.73 pixels from the centre.
  const double r10 = 10 * p.g.radius() / 11;
  // Zero degrees points up and positive angles turn to the left, so 90 is left and -90 right.
  const QPointF up = p.g.PointOf(2, 0), left = p.g.PointOf(2, 90), right = p.g.PointOf(2, -90);
  EXPECT_NEAR(up.x(), p.g.centreX(), 1e-9);
  EXPECT_NEAR(up.y(), p.g.centreY() - r10, 1e-9);
  EXPECT_NEAR(left.x(), p.g.centreX() - r10, 1e-9);
  EXPECT_NEAR(right.x(), p.g.centreX() + r10, 1e-9);
  // One ellipse per point; with null switches the Lambertian circle does not add a twentieth.
  EXPECT_EQ(p.device.rec().ellipses.size(), 19u);
}

TEST(PolarGrid, SpokeLabels) {
  Plot half(0, {0, 0, 470, 470});
  const QStringList h = half.g.spokeLabels();
  EXPECT_EQ(h.front(), "-90");
  EXPECT_EQ(h.back(), "90");
  EXPECT_EQ(h.size(), 19);
  Plot full(1, {0, 0, 600, 600});
  const QStringList f = full.g.spokeLabels();
  // -180 and 180 share one spoke, so only the positive label is kept.
  EXPECT_FALSE(f.contains("-180"));
  EXPECT_TRUE(f.contains("180"));
  EXPECT_EQ(f.count("0"), 1);
  EXPECT_EQ(f.size(), 36);  // 0 to 360 by 10 less -180
  int spokes = 0;
  // A line counts as a spoke when its first end is the centre.
  for (const auto& l : full.device.rec().lines) spokes += l.line.p1() == QPointF(full.g.centreX(), full.g.centreY());
  EXPECT_EQ(spokes, 36);  // none again at 360
}

TEST(PolarLegend, SkipFirstWithFourSeries) {
  CPolarPlotGrp g;
  for (int i = 0; i < 4; ++i) g.AddSeries(RGB(0, 0, 50 * i));
  // Names are indexed from 0 by legend entry. With the first series skipped, name 0 goes to series
  // 1, hence its colour of (0, 0, 50), and name 3 has no entry left.
  for (int i = 0; i < 4; ++i) g.SetLegendName(QString("Set %1").arg(i).toUtf8().constData(), i);
  g.SetLegendSkipFirst(1);
  dazutest::Recorder device;
  {
    QPainter p(&device);
    g.Draw(&p, {0, 0, 800, 600}, nullptr);
  }
  const auto& entries = g.legendEntries();
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].series, 1);
  EXPECT_EQ(entries[2].series, 3);
  EXPECT_EQ(entries[0].at.y(), entries[2].at.y());  // one row
  const auto* name0 = device.rec().find("Set 0");
  ASSERT_NE(name0, nullptr);
  EXPECT_EQ(name0->colour, QColor(0, 0, 50));
  EXPECT_EQ(device.rec().find("Set 3"), nullptr);
}

TEST(PolarLegend, RowsOfThreeGrowUpwards) {
  CPolarPlotGrp g;
  for (int i = 0; i < 5; ++i) g.AddSeries(0);
  dazutest::Recorder device;
  {
    QPainter p(&device);
    g.Draw(&p, {0, 0, 470, 470}, nullptr);
  }
  const auto& e = g.legendEntries();
  ASSERT_EQ(e.size(), 5u);
  const int ch = g.charHeight();
  EXPECT_EQ(e[0].at, QPoint(5 * g.unit(), static_cast<int>(g.centreY() - g.radius() - 4.5 * ch)));
  EXPECT_EQ(e[2].at.y(), e[0].at.y());
  // The fourth entry starts a new row at the same x, higher by 2 * ch - ch / 2; for ch = 10 that
  // is 15 pixels.
  EXPECT_EQ(e[3].at, QPoint(5 * g.unit(), e[0].at.y() - (2 * ch - ch / 2)));
}

TEST(PolarResultLines, TextsByLanguageAndMode) {
  const int on[] = {1, 1, 1};
  Plot english(0, {0, 0, 470, 470}, false, on);
  EXPECT_NE(english.device.rec().find("Viewing angle: 30.0 deg"), nullptr);
  EXPECT_NE(english.device.rec().find("Tilt:"), nullptr);
  CPolarPlotGrp japanese(0, true);
  japanese.SetViewingAngle("指向角", 60, "°");
  // The line shows half of the angle given, 60 as 30.0. The Japanese form adds the plus-minus
  // sign, and a value of -1 leaves the label alone.
  EXPECT_EQ(japanese.ViewingAngleLine().toStdString(), "指向角: ±30.0 °");
  japanese.SetViewingAngle("指向角", -1, "°");
  EXPECT_EQ(japanese.ViewingAngleLine().toStdString(), "指向角:");
  japanese.SetTilt("Tilt", 4.25);
  // 4.25 is exact in binary, so one decimal is a true tie; 4.2 is the half-to-even result.
  EXPECT_EQ(japanese.TiltLine().toStdString(), "Tilt: 4.2 °");
  Plot full(1, {0, 0, 470, 470}, false, on);
  // In mode 1 the tilt line is left out even though its switch is on.
  EXPECT_EQ(full.device.rec().find("Tilt:"), nullptr);
  const int off[] = {0, 0, 0};
  Plot none(0, {0, 0, 470, 470}, false, off);
  EXPECT_EQ(none.device.rec().find("Tilt:"), nullptr);
}

TEST(PolarGrid, LambertianCircleTouchesCentreAndFullScale) {
  const int on[] = {1, 0, 0};
  Plot p(0, {0, 0, 470, 470}, false, on);
  // r = d * cos(angle) is a circle of diameter d through the centre, so its box is d wide and its
  // bottom edge sits at centreY. The point dots are far too small to match.
  const double d = 10 * p.g.radius() / 11;
  bool found = false;
  for (const auto& e : p.device.rec().ellipses)
    if (std::fabs(e.box.width() - d) < 1e-6 && std::fabs(e.box.bottom() - p.g.centreY()) < 1e-6) found = true;
  EXPECT_TRUE(found);
}

TEST(PolarDraw, HostileValuesEnd) {
  CPolarPlotGrp g(1);
  g.AddSeries(0);
  // Paired by index with the angles below, each point has at least one coordinate that is not
  // finite or is huge.
  const double v[] = {NAN, 1e300, -1e300, INFINITY, 1};
  const double a[] = {0, NAN, 1e300, 45, INFINITY};
  g.AddPoints(1, v, a, 5);
  for (RECT r : {RECT{0, 0, 1, 1}, RECT{0, 0, 20, 20}, RECT{0, 0, 5000, 10}, RECT{0, 0, 300, 300}}) {
    QImage image(100, 100, QImage::Format_RGB32);
    QPainter p(&image);
    g.Draw(&p, r, nullptr);
  }
  SUCCEED();
}

}  // namespace
