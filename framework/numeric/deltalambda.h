// The delta-lambda grid and the re-binning onto it, shared by the device module (which
// resamples every measured frame) and the measure modules (the delta-lambda command).
// Plain functions without state, safe on any thread.
#pragma once

#include <cstdint>
#include <vector>

#include "orvex/wintypes.h"

namespace orvex::framework {

// Input and output of the delta-lambda re-binning.
struct tagRESAMPLEDATA {
  uint16_t inCount;
  double* inX;  // ascending
  double* inY;
  uint16_t outCapacity;
  double* outX;  // may be null
  double* outY;
};

// Snaps start up and end down to whole multiples of step and returns the number of grid
// points from the new start to the new end (0 when the end lies below the start). A null
// pointer, a step that is not above 0, or values whose grid index does not fit an int give
// 0 and leave start and end unchanged.
int GetDeltaLambdaGrid(double* start, double* end, double step);

// Re-bins the input onto the grid of step from the first to the last input x: grid point
// j takes the average of the points within half a step of it (a point on an upper edge
// belongs to the lower bin; the first bin also takes the last point at or below its lower
// edge; a bin no point falls into takes the value of the next point; the last bin is
// closed when it holds a point). Writes the averages into outY and, when outX is given,
// new start + step k into all outCapacity values. Returns 1 when every grid bin was
// filled; 0 on a null record or array, no input, a step not above 0, an empty grid or an
// output capacity below the grid count.
BOOL ResampleDeltaLambda(tagRESAMPLEDATA* data, double step);

// The largest number of samples and grid points one re-binning takes (16-bit counts).
constexpr int kMaxResamplePoints = 65535;

// Re-bins the first min(x.size(), y.size()) samples (at most kMaxResamplePoints) onto the
// grid of step: newX and newY are resized to the grid count and filled by
// ResampleDeltaLambda, whose answer is answered. No samples, a step not above 0, an empty
// grid (one point, a descending axis) or one of more than kMaxResamplePoints points leave
// both outputs empty and answer 0.
BOOL Rebin(const std::vector<double>& x, const std::vector<double>& y, std::vector<double>& newX,
           std::vector<double>& newY, double step);

// The walk that closes bins in turn, shared by every re-binning of this library: from
// sample `first` on, in order, into at most `bins` bins whose upper edges are
// firstEdge + step * j. A sample beyond the current bin's upper edge closes that bin, and
// every further bin it passes, with the mean of the samples the bin holds (or this
// sample's value when it holds none); the sample then joins the open bin. With closeLast
// the bin still open after the last sample is closed as well when it holds a sample.
// Writes out[0 .. answer - 1]; the answer is the number of bins closed.
int FillBins(const double* x, const double* y, int n, int first, double firstEdge, double step, int bins,
             double* out, bool closeLast);

// The index the walk starts at: the last sample of the leading run whose x is not above
// limit (x ascending: the last sample at or below limit), 0 when x[0] is above it.
int LastSampleNotAbove(const double* x, int n, double limit);

}  // namespace orvex::framework
