// The graph settings of the colour windows' spectrum views outlive the module: changed in
// each kind's view data, written when the module closes, found back in the windows of the
// next opening.
#include "colour_window_fixture.h"
#include "support/graph_settings.h"

namespace orvex::test {
namespace {

class ColourViewSettings : public ColourWindowFixture {};

TEST_F(ColourViewSettings, EveryWindowsViewsKeepTheirSettingsAcrossAClose) {
  auto controls = [this](const std::vector<HWND>& keys) {
    return std::vector<framework::CSovMesControl*>{control(keys[0]), control(keys[1])};
  };
  const int changed = forEachKeptView(controls(openWithWindows(2)), changeGraphSettings);
  ASSERT_GE(changed, 2);
  ASSERT_EQ(app.CloseModule(APLMOD_MODULE_NUMBER), 1);
  const std::string ini = TempFolder::read(folder.file("Colour.ini"));
  EXPECT_NE(ini.find("[GraphSetup_1_01]"), std::string::npos);
  EXPECT_NE(ini.find("[GraphSetup_2_01]"), std::string::npos);
  EXPECT_EQ(forEachKeptView(controls(openWithWindows(2)), expectGraphSettings), changed);
}

}  // namespace
}  // namespace orvex::test
