// The re-evaluation of a window's DAZU data set from its stored spectra: each sample
// spectrum of the window's group analysed between the spectrum view's two cursor points,
// for the data set to take as the values of its points.
#pragma once

#include <cstdint>
#include <vector>

#include "framework/core/sbmem.h"
#include "modules/colour/app/dazu_sets.h"

namespace orvex::colour {

// The range analysis (the view's analysis flags, level in percent) of the sample spectrum
// of every frame of the group that has one, between point indices index1 and index2: one
// entry per such frame, its point the frame. Empty when an index is negative or the group
// has no information or x axis.
std::vector<CDazuPointAnalysis> AnalyseStoredSpectra(framework::CSovMesSbMem& pool, int group, int index1, int index2,
                                                     double level, uint16_t flags);

}  // namespace orvex::colour
