// The graph settings of every view of every window outlive the module: changed in each kind's
// view data, written when the module closes, found back in the windows of the next opening
// under the same window numbers, in the three basic modules.
#include "basic_fixture.h"
#include "support/graph_settings.h"

namespace orvex::test {
namespace {

using namespace orvex::basic;

template <typename App>
class ViewSettings : public BasicFixture<App> {};
using Apps = ::testing::Types<CAbsApp, CRefApp, CStdApp>;
TYPED_TEST_SUITE(ViewSettings, Apps);

TYPED_TEST(ViewSettings, EveryWindowsViewsKeepTheirSettingsAcrossAClose) {
  auto controls = [this](const std::vector<HWND>& keys) {
    return std::vector<framework::CSovMesControl*>{this->control(keys[0]), this->control(keys[1])};
  };
  const int changed = forEachKeptView(controls(this->openWithWindows(2)), changeGraphSettings);
  ASSERT_GE(changed, 2);
  ASSERT_EQ(this->app.CloseModule(APLMOD_MODULE_NUMBER), 1);
  const std::string ini = TempFolder::read(this->folder.file("Basic.ini"));
  EXPECT_NE(ini.find("[GraphSetup_1_01]"), std::string::npos);
  EXPECT_NE(ini.find("[GraphSetup_2_01]"), std::string::npos);
  EXPECT_NE(ini.find("[GraphSetup_1_100]"), std::string::npos);
  EXPECT_EQ(forEachKeptView(controls(this->openWithWindows(2)), expectGraphSettings), changed);
}

}  // namespace
}  // namespace orvex::test
