// The point results of the absorbance and reflectance modules and the result blocks of one
// frame. Functions over the data pool's arrays: safe on any thread.
#pragma once

#include "framework/core/control.h"
#include "framework/core/sbmem.h"

namespace orvex::basic {

// Result types of the absorbance module.
constexpr int kTransmittance = 0;
constexpr int kAbsorption = 1;
constexpr int kAbsorbance = 2;

// The guard below which a divisor counts as zero (strict: a value of exactly 1e-6 is zero).
constexpr double kDivisorGuard = 1e-6;
// The absorbance's upper clamp (applied before the factor; there is no lower one).
constexpr double kAbsorbanceLimit = 100.0;

// Transmittance D / R, absorption 1 - D / R, absorbance log10(R / D) (clamped at 100, 0 for
// a ratio that is not positive) of one point; any other type 0. A nonzero factor scales the
// value.
double AbsPointValue(double data, double reference, double factor, int type);
// D / R (0 when |R| is 1e-6 or less), scaled by a nonzero factor.
double RefPointValue(double data, double reference, double factor);

// CalcPoint of the two modules: -1 (record untouched) unless item is 5; else the record's
// result and 0. The reflectance module ignores the type.
int CalcAbsPoint(framework::tagSOVMES_POINT_RECORD* point, int item, int type);
int CalcRefPoint(framework::tagSOVMES_POINT_RECORD* point, int item);

// The result blocks of one frame of a group: blocks 11, 13 and 14 (absorbance module) or
// block 11 (reflectance module) from blocks 10 and 12 and, with useCalibration and the
// group's item 7, the calibration factor. Nothing is computed when a block is missing or
// the group has no points. Answers 1. Calls for one group are serialised (one lock per
// group), whatever thread they come from.
int ComputeAbsFrame(framework::CSovMesSbMem& pool, int group, int frame, bool useCalibration);
int ComputeRefFrame(framework::CSovMesSbMem& pool, int group, int frame, bool useCalibration);

}  // namespace orvex::basic
