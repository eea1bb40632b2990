// CalcColorData with every request set: targets 50 us on the 5-nm grid and 150 us with the
// 1-nm flag (light-source and difference sums over 471 points).
#include <benchmark/benchmark.h>

#include <cmath>

#include "colorimetry.h"

namespace {

using namespace orvex::colour;

struct Inputs {
  ColourSpectrum sample5, reference5, ratio5, illuminant5, standard5, sample1, reference1;
  Inputs() {
    GetStandardIlluminant(&illuminant5, 5);
    GetStandardIlluminant(&standard5, 0);
    for (int k = 0; k < kGrid5nm; ++k) {
      const double nm = 360 + 5 * k;
      // A warm white LED-like source: a blue peak and a broad phosphor band.
      sample5.push_back(40 * std::exp(-std::pow((nm - 450) / 12, 2)) +
                        60 * std::exp(-std::pow((nm - 580) / 60, 2)));
      reference5.push_back(100);
      ratio5.push_back(0.2 + 0.6 * k / kGrid5nm);
    }
    for (int k = 0; k < kGrid1nm; ++k) {
      const double nm = 360 + k;
      sample1.push_back(40 * std::exp(-std::pow((nm - 450) / 12, 2)) +
                        60 * std::exp(-std::pow((nm - 580) / 60, 2)));
      reference1.push_back(100);
    }
  }
};

void evaluate(benchmark::State& state, int use1nm) {
  const Inputs in;
  const tagISOTEMP_TABLE table{nullptr, nullptr, nullptr, 0};
  SetUse1nmColorData(use1nm);
  for (auto _ : state) {
    tagCOLOR_RESULT r{};
    r.measType = 1;
    r.observer = 2;
    r.dayLightType = 1;
    r.wantXy = r.wantUv = r.wantUvPrime = r.wantDominant = r.wantDistTemp = r.wantCri = 1;
    r.wantLab = r.wantDiff = r.wantCct = r.wantDuv = 1;
    benchmark::DoNotOptimize(CalcColorData(&in.sample5, &in.reference5, &in.ratio5,
                                           &in.illuminant5, &in.standard5, &table, &r,
                                           &in.sample1, &in.reference1, nullptr));
    benchmark::DoNotOptimize(r);
  }
  SetUse1nmColorData(0);
}

void BM_CalcColorData5nm(benchmark::State& state) { evaluate(state, 0); }
void BM_CalcColorData1nm(benchmark::State& state) { evaluate(state, 1); }

BENCHMARK(BM_CalcColorData5nm)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CalcColorData1nm)->Unit(benchmark::kMicrosecond);

}  // namespace
