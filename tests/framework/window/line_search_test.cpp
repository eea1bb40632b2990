// The view's peak and trough searches over a curve's x and y arrays (the searches of the
// comparison's curves): the indices in their order over ranges in either order, clamped
// to the points, equal indices and thresholds.
#include <gtest/gtest.h>

#include "framework/window/time_view.h"

namespace orvex::test {
namespace {

using namespace orvex::framework;

TEST(LineSearch, PeaksAndTroughsInTheirOrder) {
  const std::vector<double> x{0, 1, 2, 3, 4, 5, 6, 7}, y{1, 5, 2, 8, 3, 7, 0, 4};
  const struct {
    bool peaks;
    int i1, i2, max;
    double threshold;
    std::vector<int> found;
  } cases[] = {
      {true, 0, 7, 3, 0, {3, 5, 1}},     {true, 7, 0, 9, {}, {3, 5, 1, 7}}, {true, -5, 80, 9, 6, {3, 5}},
      {true, 2, 5, 9, 0, {3, 5}},        {true, 3, 3, 9, 0, {3}},           {true, 3, 3, 9, 9, {}},
      {true, 9, 9, 9, 0, {}},            {true, -1, -1, 9, 0, {}},          {true, 0, 7, 0, 0, {}},
      {false, 0, 7, 5, 9, {6, 0, 2, 4}}, {false, 0, 7, 5, 1.5, {6, 0}},     {false, 2, 5, 9, 9, {2, 4}},
      {false, 6, 6, 9, 0, {6}},          {false, 1, 1, 9, 0, {}},
  };
  for (const auto& k : cases) {
    std::vector<int> out{42};
    EXPECT_TRUE((k.peaks ? FindLinePeaks : FindLineTroughs)(x, y, out, k.max, k.i1, k.i2, k.threshold));
    EXPECT_EQ(out, k.found) << (k.peaks ? "peaks " : "troughs ") << k.i1 << ".." << k.i2 << " max " << k.max;
  }
  std::vector<int> out;
  EXPECT_FALSE(FindLinePeaks({}, y, out, 3, 0, 7, 0));
  EXPECT_FALSE(FindLineTroughs({1, 2}, {1, 2}, out, 3, 0, 1, 0));
}

}  // namespace
}  // namespace orvex::test
