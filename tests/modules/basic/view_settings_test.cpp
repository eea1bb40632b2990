// The graph settings of every view of every window outlive the module: changed in each kind's
// view data, written when the module closes, found back in the windows of the next opening
// under the same window numbers, in the three basic modules.
#include "basic_fixture.h"
#include "framework/window/viewdata_link.h"
#include "support/graph_settings.h"

namespace orvex::test {
namespace {

using namespace orvex::basic;

template <typename App>
class ViewSettings : public BasicFixture<App> {};
using Apps = ::testing::Types<CAbsApp, CRefApp, CStdApp>;
TYPED_TEST_SUITE(ViewSettings, Apps);

TYPED_TEST(ViewSettings, EveryWindowsViewsKeepTheirSettingsAcrossAClose) {
  std::vector<HWND> keys = this->openWithWindows(2);
  int changed = 0;
  for (int w = 0; w < 2; ++w)
    for (uint16_t kind : {1, 2, 4})
      if (framework::CSovMesGrpViewData* e = framework::FindViewData(this->control(keys[w]), kind)) {
        changeGraphSettings(*e, w, kind);
        ++changed;
      }
  ASSERT_GE(changed, 2);
  ASSERT_EQ(this->app.CloseModule(APLMOD_MODULE_NUMBER), 1);
  const std::string ini = TempFolder::read(this->folder.file("Basic.ini"));
  EXPECT_NE(ini.find("[GraphSetup_1_01]"), std::string::npos);
  EXPECT_NE(ini.find("[GraphSetup_2_01]"), std::string::npos);
  EXPECT_NE(ini.find("[GraphSetup_1_100]"), std::string::npos);

  keys = this->openWithWindows(2);
  int found = 0;
  for (int w = 0; w < 2; ++w)
    for (uint16_t kind : {1, 2, 4})
      if (framework::CSovMesGrpViewData* e = framework::FindViewData(this->control(keys[w]), kind)) {
        expectGraphSettings(*e, w, kind);
        ++found;
      }
  EXPECT_EQ(found, changed);
}

}  // namespace
}  // namespace orvex::test
