// The five coupler results of one channel, computed from a measurement group: 4097
// transmittance and 4099 insertion loss (the result block of the channel), 4098 coupling
// ratio (data of the channel over the sum of the data of the channels), 4100 excess loss
// (that sum over the channel's reference) and 4101 isolation (data 0 over data 1, two
// channels only). The results are plain ratios; percent, decibel and the insertion loss's
// sign are the display's (ProcessResultForDisplay).
#pragma once

#include <cstdint>
#include <vector>

#include "orvex/wintypes.h"

namespace orvex::framework {
class CSovMesSbMem;
}

namespace orvex::specan {

// channels: how many data blocks the sums take (channel + 1 while the run goes on, else the
// group's spectrum count). out is resized to the group's point count. 0 when the kind is
// none of the five or the needed blocks are missing (out then empty).
BOOL CalcResult(uint16_t kind, framework::CSovMesSbMem& pool, int group, int channel, int channels,
                std::vector<double>& out);

// The display form of a result: the framework's y processing with unit, then insertion
// loss in dB negated.
void ProcessResultForDisplay(uint16_t kind, int unit, double factor, std::vector<double>& values);

// The result spectrum of one channel (block kind 11, index channel): per point the control's
// point calculation of data and reference with the calibration factor (0 without). 1 when
// written, 0 when a block is missing.
class CBandviewControl;
BOOL CalcResultSpectrum(CBandviewControl& control, framework::CSovMesSbMem& pool, int group, int channel,
                        const std::vector<double>* calibration);

}  // namespace orvex::specan
