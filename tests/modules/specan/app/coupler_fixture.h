// A Bandview window whose group holds channels spectra of kPoints points with data,
// reference and result blocks of their own (zeros included), every channel shown, the
// result pane on and CmpAna on; the five results by their definition.
#pragma once

#include <cmath>
#include <cstring>

#include "bandview_fixture.h"
#include "framework/window/viewdata_link.h"
#include "modules/specan/app/view.h"

namespace orvex::test {

inline double inUnit(double v, int unit) { return unit == 9 ? 10.0 * std::log10(std::max(v, 0.0001)) : 100.0 * v; }

struct CouplerView : BandviewFixture {
  void SetUp() override {
    BandviewFixture::SetUp();
    key = openWith("", true);
  }
  // channels spectra of kPoints points: data, reference and result blocks of their own,
  // zeros included; every channel switched on.
  void fill(int channels) {
    specan::CBandviewControl* c = control(key);
    auto& pool = app.DataPool();
    ASSERT_NO_FATAL_FAILURE(allocGroup(key, channels, wavelength));
    data.assign(static_cast<size_t>(channels), std::vector<double>(kPoints));
    ref = res = data;
    for (int a = 0; a < channels; ++a)
      for (int p = 0; p < kPoints; ++p) {
        data[a][p] = (p == 2 && a == 1) ? 0.0 : 0.4 * (a + 1) + 0.9 * p;
        ref[a][p] = p == 4 ? 0.0 : 2.0 + 0.1 * a + 0.5 * p;
        res[a][p] = p == 6 ? 0.0 : 0.05 * (a + 1) + 0.1 * p;
        std::memcpy(pool.GetBlockDataPtr(c->nGroup, a, BLOCKKIND_SAMPLE), data[a].data(), kPoints * sizeof(double));
        std::memcpy(pool.GetBlockDataPtr(c->nGroup, a, BLOCKKIND_REFERENCE), ref[a].data(), kPoints * sizeof(double));
        std::memcpy(pool.GetBlockDataPtr(c->nGroup, a, BLOCKKIND_RESULT), res[a].data(), kPoints * sizeof(double));
      }
    c->nFrameCount = channels;
    app.Frame(key)->SetDisplayMask(0x0004);
    app.Frame(key)->SetCmpAna(1);
  }
  specan::CSovBandviewView* resultView() {
    return dynamic_cast<specan::CSovBandviewView*>(app.Frame(key)->GetViewByKind(0x0004));
  }
  // The result by its definition, as a plain ratio.
  double expected(uint16_t kind, int a, int p) const {
    const size_t n = data.size();
    double sum = 0.0;
    for (size_t i = 0; i < n; ++i) sum += data[i][p];
    switch (kind) {
      case 4097:
      case 4099: return res[a][p];
      case 4098: return sum != 0.0 ? data[a][p] / sum : 0.0;
      case 4100: return ref[a][p] != 0.0 ? sum / ref[a][p] : sum;
      default: return data[1][p] != 0.0 ? data[0][p] / data[1][p] : 0.0;
    }
  }
  HWND key = 0;
  // Whether fill's group is wavelength-calibrated.
  bool wavelength = true;
  std::vector<std::vector<double>> data, ref, res;
};

}  // namespace orvex::test
