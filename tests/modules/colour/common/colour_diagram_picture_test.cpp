// The chromaticity diagram of five shown frames drawn as the colour view gives its points
// to the diagram: five separate marks (A, C, D50, D65, D75). Written to
// colour_diagram.png in the test's folder for looking at.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "framework/core/sbmem.h"
#include "modules/colour/common/colour_view.h"
#include "platform/binding.h"
#include "support/qt_app.h"
#include "xy_plot.h"

namespace orvex::test {
namespace {

using namespace orvex::colour;

// Fills a data pool group with five illuminant frames, lets BuildDiagramPoints turn them into
// points and hands the valid ones to the plot, so the test covers the whole way from pool to
// picture.
TEST(ColourDiagramPicture, FiveFramesFiveMarks) {
  qtApp();
  static auto lib = platform::Library::load(
      platform::moduleFolderOf(reinterpret_cast<const void*>(&qtApp)), "Datapool.dll");
  ASSERT_TRUE(lib);
  // The entry is optional: if the library does not export it, the test goes straight on to loading
  // the pool.
  if (auto init = lib->entryAs<int (*)()>("Datapool_Initialize")) init();
  framework::CSovMesSbMem pool;
  ASSERT_EQ(pool.Load("Datapool.dll"), 0);
  const int id = pool.CreateGroupID();
  tagGROUPINFO info{};
  info.wSampleCount = 5;
  info.wPoints = 95;
  ASSERT_TRUE(pool.AllocGroup(id, &info));
  for (int t : {0, 2, 3, 5, 6}) {
    ColourSpectrum s;
    GetStandardIlluminant(&s, t);
    ASSERT_GE(pool.SetBlock(id, -1, 95, s.data(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0.1), 0);
  }
  // The axis runs from 360 to 360 + 5 * 94 = 830 nm, matching the 95 points of each block.
  std::vector<double> x(95);
  for (int i = 0; i < 95; ++i) x[i] = 360.0 + 5 * i;
  pool.SetGroupData(id, GROUPITEM_XAXIS, x.data(), 95 * sizeof(double));
  CChromixSettingParam s;
  std::vector<CColourDiagramPoint> points(5);
  CColourDiagramPoint current;
  // Five ones flag all five frames for evaluation; the 0 before them makes frame 0 the current
  // one.
  ASSERT_TRUE(BuildDiagramPoints(pool, s, nullptr, kKindChromaticity, kDiagramXy, 2, id, 0,
                                 std::vector<int>(5, 1), &points, &current));
  orvex::plotpair::XYGraphPlot plot;
  plot.setTitle("Chromaticity (5 frames)");
  int marks = 0;
  for (const CColourDiagramPoint& p : points)
    if (p.valid && plot.addPoint(p.first, p.second) >= 0) ++marks;
  EXPECT_EQ(marks, 5);
  QImage image(360, 360, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  EXPECT_EQ(plot.draw(painter, RECT{0, 0, 360, 360}, false), 1);
  // The painter must let go of the image before the image is saved.
  painter.end();
  EXPECT_TRUE(image.save(QString::fromStdString(platform::moduleFolderOf(reinterpret_cast<const void*>(&qtApp)) +
                                                "/colour_diagram.png")));
  pool.DeleteGroupID(id);
}

}  // namespace
}  // namespace orvex::test
