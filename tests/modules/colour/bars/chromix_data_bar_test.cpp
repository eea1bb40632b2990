// The browse value of the colour data bar per display kind: the set level of the shown
// point in the EL view, its angle in the light-distribution view, the frame time otherwise,
// each with its unit and empty beyond the series.
#include <gtest/gtest.h>

#include "../common/dazu_fake.h"
#include "modules/colour/app/resource_ids.h"
#include "modules/colour/bars/chromix_data_bar.h"

namespace orvex::test {
namespace {

using namespace orvex::colour;

// (The bar is Lumivolt's: its texts are chosen by Lumivolt's table.)
TEST(ChromixDataBar, ValueAndUnitPerKind) {
  SetActiveColourProfile(&LumivoltProfile());
  CDazuDataSet current = MakeSweep(0);
  current.series[kSeriesPlannedCurrent] = {0.02, 0.05, 0.1};
  CDazuDataSet voltage = MakeSweep(1);
  voltage.series[kSeriesPlannedVoltage] = {2.5, 3.25, 4.0};
  CDazuDataSet angular = MakeSweep(2);
  angular.series[kSeriesAngle] = {-80.0, 0.0, 12.3456};
  const double times[2] = {0.25, 1.5};
  using K = CDataBarSource;
  struct Case {
    K::Kind kind;
    const CDazuDataSet* set;
    int position, japanese;
    std::string value, unit;
  } cases[] = {
      {K::kEl, &current, 1, 0, "0.020", "mA"},
      {K::kEl, &current, 3, 0, "0.100", "mA"},
      {K::kEl, &current, 4, 0, "", "mA"},  // beyond the set's points
      {K::kEl, &voltage, 2, 0, "3.250", "V"},
      {K::kEl, &voltage, 0, 1, "", "V"},
      {K::kEl, nullptr, 1, 0, "", "mA"},  // a window without its set
      {K::kLightDistribution, &angular, 3, 0, "12.346", "degree"},
      {K::kLightDistribution, &angular, 1, 1, "-80.000", "°"},
      {K::kLightDistribution, &angular, 9, 0, "", "degree"},
      {K::kTime, &current, 2, 0, "1.500", "min"},  // the frame time, whatever the set
      {K::kTime, nullptr, 1, 1, "0.250", "min"},
      {K::kTime, nullptr, 3, 0, "", "min"},
      {K::kTime, nullptr, 0, 0, "", "min"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.kind << " position " << k.position << " japanese " << k.japanese);
    SetColourLanguage(k.japanese);
    const CDataBarValue v = DataBarValue({k.kind, k.set}, k.position, times, 2, "min");
    EXPECT_EQ(v.value, k.value);
    EXPECT_EQ(v.unit, k.unit);
  }
  SetColourLanguage(0);
  SetActiveColourProfile(nullptr);
  EXPECT_EQ(DataBarValue({}, 1, nullptr, 2, "s").value, "");
}

}  // namespace
}  // namespace orvex::test
