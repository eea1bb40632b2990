/*
 * Turns sample and reference spectra into transmittance, absorption, absorbance or a plain ratio,
 * point by point. The two point functions hold the formulas; the record functions apply them to a
 * single point, and the frame functions to whole blocks of the data pool, under a lock per group.
 * Divisors too near zero give 0 instead of infinity.
 */
#include "modules/basic/common/calc.h"

#include <cmath>
#include <map>
#include <memory>
#include <mutex>

namespace orvex::basic {

using framework::tagSOVMES_POINT_RECORD;

namespace {

// Judges the magnitude, so negative divisors pass; a NaN fails the comparison and counts as
// unusable.
bool usable(double v) { return std::fabs(v) > kDivisorGuard && v != 0.0; }

// One lock per group for its derived blocks: the workers of two units (data on one,
// reference on the other) end their frames of one group on threads of their own.
std::mutex& derivedBlocksLock(int group) {
  // The table lock covers only the lookup. A group's mutex is made on first use and never removed,
  // so the returned reference stays valid.
  static std::mutex tableLock;
  static std::map<int, std::unique_ptr<std::mutex>> locks;
  std::lock_guard guard(tableLock);
  std::unique_ptr<std::mutex>& lock = locks[group];
  if (!lock) lock = std::make_unique<std::mutex>();
  return *lock;
}

}  // namespace

// With d 50 and r 100, transmittance and absorption are both 0.5 and absorbance is log10(2), about
// 0.301. A factor of 0 means no factor, and an unknown type gives 0.
double AbsPointValue(double d, double r, double f, int type) {
  double v = 0.0;
  switch (type) {
    case kTransmittance: v = usable(r) ? d / r : 0.0; break;
    case kAbsorption: v = usable(r) ? 1.0 - d / r : 0.0; break;
    case kAbsorbance:
      if (usable(d)) {
        // Here d is the divisor. Opposite signs or a zero reference make q 0 or less, which has no
        // logarithm and gives 0. A sample brighter than the reference gives a negative value: d
        // 100 and r 10 yield -1.
        double q = r / d;
        v = q > 0.0 ? std::log10(q) : 0.0;
        if (v > kAbsorbanceLimit) v = kAbsorbanceLimit;
      }
      break;
    default: break;
  }
  // Applied after the limit, so a factor above 1 can lift an absorbance past kAbsorbanceLimit.
  if (f != 0.0) v *= f;
  return v;
}

double RefPointValue(double d, double r, double f) {
  double v = usable(r) ? d / r : 0.0;
  if (f != 0.0) v *= f;
  return v;
}

// Any item but 5 returns -1 and leaves the record untouched.
int CalcAbsPoint(tagSOVMES_POINT_RECORD* p, int item, int type) {
  if (!p || item != 5) return -1;
  p->dResult = AbsPointValue(p->dData, p->dReference, p->dFactor, type);
  return 0;
}

int CalcRefPoint(tagSOVMES_POINT_RECORD* p, int item) {
  if (!p || item != 5) return -1;
  p->dResult = RefPointValue(p->dData, p->dReference, p->dFactor);
  return 0;
}

// The lock is held until all three blocks are written, so two workers cannot mix their results in
// one group. The return value is 1 even when nothing was computed.
int ComputeAbsFrame(framework::CSovMesSbMem& pool, int group, int frame, bool useCalibration) {
  std::lock_guard guard(derivedBlocksLock(group));
  tagGROUPINFO info{};
  if (!pool.GetGroupInformation(group, &info)) return 1;
  const double* data = pool.GetBlockDataPtr(group, frame, BLOCKKIND_SAMPLE);
  const double* reference = pool.GetBlockDataPtr(group, frame, BLOCKKIND_REFERENCE);
  double* transmittance = pool.GetBlockDataPtr(group, frame, BLOCKKIND_RESULT);
  double* absorption = pool.GetBlockDataPtr(group, frame, 13);
  double* absorbance = pool.GetBlockDataPtr(group, frame, 14);
  const double* calibration = useCalibration ? pool.GetGroupDataPtr(group, GROUPITEM_CALIB) : nullptr;
  const int points = info.wPoints;
  // Calibration is not tested here because it is optional: without it each factor is 0, which
  // leaves the values unscaled.
  if (!data || !reference || !transmittance || !absorption || !absorbance || points == 0) return 1;
  for (int i = 0; i < points; ++i) {
    const double d = data[i], r = reference[i], f = calibration ? calibration[i] : 0.0;
    transmittance[i] = AbsPointValue(d, r, f, kTransmittance);
    absorption[i] = AbsPointValue(d, r, f, kAbsorption);
    absorbance[i] = AbsPointValue(d, r, f, kAbsorbance);
  }
  return 1;
}

// Works like ComputeAbsFrame, with one result block instead of three.
int ComputeRefFrame(framework::CSovMesSbMem& pool, int group, int frame, bool useCalibration) {
  std::lock_guard guard(derivedBlocksLock(group));
  tagGROUPINFO info{};
  if (!pool.GetGroupInformation(group, &info)) return 1;
  const double* data = pool.GetBlockDataPtr(group, frame, BLOCKKIND_SAMPLE);
  const double* reference = pool.GetBlockDataPtr(group, frame, BLOCKKIND_REFERENCE);
  double* result = pool.GetBlockDataPtr(group, frame, BLOCKKIND_RESULT);
  const double* calibration = useCalibration ? pool.GetGroupDataPtr(group, GROUPITEM_CALIB) : nullptr;
  const int points = info.wPoints;
  if (!data || !reference || !result || points == 0) return 1;
  for (int i = 0; i < points; ++i) result[i] = RefPointValue(data[i], reference[i], calibration ? calibration[i] : 0.0);
  return 1;
}

}  // namespace orvex::basic
