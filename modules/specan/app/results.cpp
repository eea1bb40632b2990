/*
 * Turns the raw blocks of a measurement group into coupler results and their display form.
 * CalcResultSpectrum fills a channel's result block from its data and reference; CalcResult reads
 * that block for transmittance and insertion loss, so these two depend on it having been filled,
 * while the other kinds are worked out from data and reference on each call.
 * ProcessResultForDisplay then changes a computed vector in place, so it must be applied only once
 * to the same values.
 */
#include "modules/specan/app/results.h"

#include <algorithm>

#include "framework/core/control.h"
#include "framework/core/sbmem.h"
#include "framework/numeric/spectrum.h"
#include "modules/specan/app/control.h"
#include "orvex/datapool.h"

namespace orvex::specan {
namespace {

// Sum of the data blocks 0 .. channels - 1, stopping at the first missing one.
std::vector<double> dataSum(framework::CSovMesSbMem& pool, int group, int channels, size_t n) {
  // A missing block is no failure: with four channels asked for and block 2 missing, the sum of
  // blocks 0 and 1 is returned.
  std::vector<double> sum(n, 0.0);
  for (int i = 0; i < channels; ++i) {
    const double* b = pool.GetBlockDataPtr(group, i, BLOCKKIND_SAMPLE);
    if (!b) break;
    for (size_t p = 0; p < n; ++p) sum[p] += b[p];
  }
  return sum;
}

}  // namespace

BOOL CalcResult(uint16_t kind, framework::CSovMesSbMem& pool, int group, int channel, int channels,
                std::vector<double>& out) {
  out.clear();
  if (kind < kResultTransmittance || kind > kResultIsolation) return 0;
  tagGROUPINFO info{};
  if (!pool.GetGroupInformation(group, &info)) return 0;
  const size_t n = info.wPoints;
  switch (kind) {
    case kResultTransmittance:
    case kResultInsertion: {
      const double* r = pool.GetBlockDataPtr(group, channel, BLOCKKIND_RESULT);
      if (!r) return 0;
      out.assign(r, r + n);
      return 1;
    }
    case kResultCoupling: {
      std::vector<double> sum = dataSum(pool, group, channels, n);
      const double* d = pool.GetBlockDataPtr(group, channel, BLOCKKIND_SAMPLE);
      if (!d) return 0;
      out.resize(n);
      // Data of 30 and 10 give channel 0 a ratio of 30 / 40 = 0.75. A point where the sum is zero
      // gives 0 instead of a division by zero.
      for (size_t p = 0; p < n; ++p) out[p] = sum[p] != 0.0 ? d[p] / sum[p] : 0.0;
      return 1;
    }
    case kResultExcess: {
      std::vector<double> sum = dataSum(pool, group, channels, n);
      const double* r = pool.GetBlockDataPtr(group, channel, BLOCKKIND_REFERENCE);
      if (!r) return 0;
      out.resize(n);
      // Where the reference is zero the sum is kept undivided.
      for (size_t p = 0; p < n; ++p) out[p] = r[p] != 0.0 ? sum[p] / r[p] : sum[p];
      return 1;
    }
    case kResultIsolation: {
      // Isolation compares blocks 0 and 1 whichever channel was asked for, so it has a meaning
      // only with exactly two.
      if (info.wSampleCount != 2) return 0;
      const double* d0 = pool.GetBlockDataPtr(group, 0, BLOCKKIND_SAMPLE);
      const double* d1 = pool.GetBlockDataPtr(group, 1, BLOCKKIND_SAMPLE);
      if (!d0 || !d1) return 0;
      out.resize(n);
      for (size_t p = 0; p < n; ++p) out[p] = d1[p] != 0.0 ? d0[p] / d1[p] : 0.0;
      return 1;
    }
    default: return 0;
  }
}

void ProcessResultForDisplay(uint16_t kind, int unit, double factor, std::vector<double>& values) {
  if (values.empty()) return;
  framework::ProcessYValues(values.data(), static_cast<int>(values.size()), unit, 0, 0, 0, 0, factor);
  // The sign is changed after the conversion to decibels, so a value of -3 is shown as a loss of
  // 3.
  if (kind == kResultInsertion && unit == 9)
    for (double& v : values) v = -v;
}

BOOL CalcResultSpectrum(CBandviewControl& control, framework::CSovMesSbMem& pool, int group, int channel,
                        const std::vector<double>* calibration) {
  tagGROUPINFO info{};
  if (!pool.GetGroupInformation(group, &info)) return 0;
  const double* d = pool.GetBlockDataPtr(group, channel, BLOCKKIND_SAMPLE);
  const double* r = pool.GetBlockDataPtr(group, channel, BLOCKKIND_REFERENCE);
  double* out = pool.GetBlockDataPtr(group, channel, BLOCKKIND_RESULT);
  if (!d || !r || !out) return 0;
  const size_t n = info.wPoints;
  // A calibration with fewer values than points is left out altogether, not used for part of the
  // spectrum.
  const bool calibrated = calibration && calibration->size() >= n;
  for (size_t p = 0; p < n; ++p) {
    framework::tagSOVMES_POINT_RECORD point{};
    point.dFactor = calibrated ? (*calibration)[p] : 0.0;
    point.dData = d[p];
    point.dReference = r[p];
    // A point the control cannot calculate keeps the value the result block had before.
    if (control.CalcPoint(&point, 5, 0) > 0) out[p] = point.dResult;
  }
  return 1;
}

}  // namespace orvex::specan
