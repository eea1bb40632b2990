#include "modules/basic/common/calc.h"

#include <cmath>

namespace orvex::basic {

using framework::tagSOVMES_POINT_RECORD;

namespace {

bool usable(double v) { return std::fabs(v) > kDivisorGuard && v != 0.0; }

}  // namespace

double AbsPointValue(double d, double r, double f, int type) {
  double v = 0.0;
  switch (type) {
    case kTransmittance: v = usable(r) ? d / r : 0.0; break;
    case kAbsorption: v = usable(r) ? 1.0 - d / r : 0.0; break;
    case kAbsorbance:
      if (usable(d)) {
        double q = r / d;
        v = q > 0.0 ? std::log10(q) : 0.0;
        if (v > kAbsorbanceLimit) v = kAbsorbanceLimit;
      }
      break;
    default: break;
  }
  if (f != 0.0) v *= f;
  return v;
}

double RefPointValue(double d, double r, double f) {
  double v = usable(r) ? d / r : 0.0;
  if (f != 0.0) v *= f;
  return v;
}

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

int ComputeAbsFrame(framework::CSovMesSbMem& pool, int group, int frame, bool useCalibration) {
  tagGROUPINFO info{};
  if (!pool.GetGroupInformation(group, &info)) return 1;
  const double* data = pool.GetBlockDataPtr(group, frame, BLOCKKIND_SAMPLE);
  const double* reference = pool.GetBlockDataPtr(group, frame, BLOCKKIND_REFERENCE);
  double* transmittance = pool.GetBlockDataPtr(group, frame, BLOCKKIND_RESULT);
  double* absorption = pool.GetBlockDataPtr(group, frame, 13);
  double* absorbance = pool.GetBlockDataPtr(group, frame, 14);
  const double* calibration = useCalibration ? pool.GetGroupDataPtr(group, GROUPITEM_CALIB) : nullptr;
  const int points = info.wPoints;
  if (!data || !reference || !transmittance || !absorption || !absorbance || points == 0) return 1;
  for (int i = 0; i < points; ++i) {
    const double d = data[i], r = reference[i], f = calibration ? calibration[i] : 0.0;
    transmittance[i] = AbsPointValue(d, r, f, kTransmittance);
    absorption[i] = AbsPointValue(d, r, f, kAbsorption);
    absorbance[i] = AbsPointValue(d, r, f, kAbsorbance);
  }
  return 1;
}

int ComputeRefFrame(framework::CSovMesSbMem& pool, int group, int frame, bool useCalibration) {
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
