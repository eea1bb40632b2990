// The colour information bar: diagram and observer both ways, the chromaticity text of a
// light-source frame, no text for another diagram or an object-colour frame without its
// reference, and the bar drawn to color_info_bar.png for looking at.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QImage>
#include <QPainter>

#include "colorimetry.h"
#include "modules/colour/bars/color_info_bar.h"
#include "modules/colour/app/resource_ids.h"
#include "platform/binding.h"
#include "support/data_pool.h"
#include "support/qt_app.h"

namespace orvex::test {
namespace {

using namespace orvex::colour;

framework::CSovMesSbMem& pool() { return test::LoadedDataPool(); }

int illuminantGroup(int type) {
  const int id = pool().CreateGroupID();
  tagGROUPINFO info{};
  info.wSampleCount = 1;
  info.wPoints = 95;
  if (!pool().AllocGroup(id, &info)) return -1;
  ColourSpectrum s;
  GetStandardIlluminant(&s, type);
  pool().SetBlock(id, -1, 95, s.data(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0.1);
  std::vector<double> x(95);
  for (int i = 0; i < 95; ++i) x[i] = 360.0 + 5 * i;
  pool().SetGroupData(id, GROUPITEM_XAXIS, x.data(), 95 * sizeof(double));
  return id;
}

std::unique_ptr<CSovColorInfoBar> makeBar() {
  qtApp();
  auto bar = std::make_unique<CSovColorInfoBar>(210, nullptr, [](int, int) {});
  bar->AddComboString(1900, "x y");
  bar->AddComboString(1900, "u' v'");
  return bar;
}

TEST(ColorInfoBar, DiagramAndObserver) {
  auto bar = makeBar();
  WORD d = 9, o = 9;
  struct Case {
    WORD diagram, observer;
    BOOL set;
  } cases[] = {{0, 2, 1}, {1, 10, 1}, {0, 10, 1}, {2, 2, 0}, {1, 5, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(bar->SetDiagramObserver(c.diagram, c.observer), c.set) << c.diagram << " " << c.observer;
    if (!c.set) continue;
    ASSERT_TRUE(bar->GetDiagramObserver(&d, &o));
    EXPECT_EQ(d, c.diagram);
    EXPECT_EQ(o, c.observer);
  }
  // No observer checked: the diagram is written, the answer FALSE.
  auto fresh = makeBar();
  fresh->SetCurSel(1900, 1);
  d = 9;
  EXPECT_FALSE(fresh->GetDiagramObserver(&d, &o));
  EXPECT_EQ(d, 1);
  fresh->SetCurSel(1900, 2);  // no selection
  EXPECT_FALSE(fresh->GetDiagramObserver(&d, &o));
}

TEST(ColorInfoBar, TextOfTheFrame) {
  SetColourLanguage(0);
  auto bar = makeBar();
  const int g = illuminantGroup(0);
  CChromixSettingParam s;
  s.ColorMeasType = 1;
  GetStandardIlluminant(&s.LampSpectrum, 5);
  ASSERT_TRUE(bar->SetDiagramObserver(0, 2));
  ASSERT_TRUE(UpdateColorInfo(bar.get(), pool(), s, nullptr, g, 0));
  char text[8192];
  ASSERT_TRUE(bar->GetInfoText(text, sizeof text));
  EXPECT_EQ(std::string(text).rfind("Tristimulus Values\n X : ", 0), 0u) << text;
  EXPECT_NE(std::string(text).find("CRI\n Ra  "), std::string::npos);
  // Object colour without reference: no text, the bar unchanged.
  s.ColorMeasType = 2;
  EXPECT_FALSE(UpdateColorInfo(bar.get(), pool(), s, nullptr, g, 0));
  char again[8192];
  ASSERT_TRUE(bar->GetInfoText(again, sizeof again));
  EXPECT_STREQ(again, text);
  // u'v' of a light source with its colour temperature.
  s.ColorMeasType = 1;
  ASSERT_TRUE(bar->SetDiagramObserver(1, 10));
  ASSERT_TRUE(UpdateColorInfo(bar.get(), pool(), s, nullptr, g, 0));
  ASSERT_TRUE(bar->GetInfoText(text, sizeof text));
  EXPECT_NE(std::string(text).find("CCT\n Tcp "), std::string::npos);
  // The lightness text.
  ASSERT_TRUE(UpdateLabInfo(bar.get(), pool(), s, nullptr, 2, 2, g, 0));
  ASSERT_TRUE(bar->GetInfoText(text, sizeof text));
  EXPECT_NE(std::string(text).find("CIELAB Color Space\n L : "), std::string::npos);
  EXPECT_FALSE(UpdateLabInfo(bar.get(), pool(), s, nullptr, 1, 2, g, 0));
  // Picture.
  ASSERT_TRUE(bar->SetDiagramObserver(0, 2));
  UpdateColorInfo(bar.get(), pool(), s, nullptr, g, 0);
  bar->resize(180, 520);
  QImage image(bar->size(), QImage::Format_RGB32);
  image.fill(Qt::white);
  bar->render(&image);
  EXPECT_TRUE(image.save(QString::fromStdString(platform::moduleFolderOf(reinterpret_cast<const void*>(&pool)) +
                                                "/color_info_bar.png")));
  pool().DeleteGroupID(g);
}

}  // namespace
}  // namespace orvex::test
