// The graph settings of the colour windows' spectrum views outlive the module: changed in
// each kind's view data, written when the module closes, found back in the windows of the
// next opening.
#include "colour_window_fixture.h"
#include "framework/window/viewdata_link.h"
#include "support/graph_settings.h"

namespace orvex::test {
namespace {

class ColourViewSettings : public ColourWindowFixture {};

TEST_F(ColourViewSettings, EveryWindowsViewsKeepTheirSettingsAcrossAClose) {
  std::vector<HWND> keys = openWithWindows(2);
  int changed = 0;
  for (int w = 0; w < 2; ++w)
    for (uint16_t kind : {1, 2, 4})
      if (framework::CSovMesGrpViewData* e = framework::FindViewData(control(keys[w]), kind)) {
        changeGraphSettings(*e, w, kind);
        ++changed;
      }
  ASSERT_GE(changed, 2);
  ASSERT_EQ(app.CloseModule(APLMOD_MODULE_NUMBER), 1);
  const std::string ini = TempFolder::read(folder.file("Colour.ini"));
  EXPECT_NE(ini.find("[GraphSetup_1_01]"), std::string::npos);
  EXPECT_NE(ini.find("[GraphSetup_2_01]"), std::string::npos);

  keys = openWithWindows(2);
  int found = 0;
  for (int w = 0; w < 2; ++w)
    for (uint16_t kind : {1, 2, 4})
      if (framework::CSovMesGrpViewData* e = framework::FindViewData(control(keys[w]), kind)) {
        expectGraphSettings(*e, w, kind);
        ++found;
      }
  EXPECT_EQ(found, changed);
}

}  // namespace
}  // namespace orvex::test
