// The time-profile and 3-D forms of a measurement view: the per-frame quantities of a
// time profile (CalcProfileValues over the frames of a group, AnalyzeSpectrumRange for one
// spectrum in the display unit), the names of the analysis types and the profile cache,
// and the peak and trough searches over a view's curve.
//
// User-interface thread only, like the views.
#pragma once

#include <cstdint>
#include <vector>

#include "framework/core/sbmem.h"
#include "framework/numeric/cursor_analysis.h"

namespace orvex::framework {

// The quantities a time profile can plot (the time information bar's list).
constexpr int kAnalysisTypeCount = 12;
// The list text of an analysis type; null outside 0..11.
const char* AnalysisTypeText(int type);
// The analysis mode of a type: 1 for 3-5, 2 for 7-9, 4 for 10 and 11, else 0.
uint16_t AnalysisModeOf(int type);
// The quantity of a type taken from a range analysis (type 2: the value at cursor 1).
double ProfileQuantity(int type, const tagSOVMES_RANGE_ANALYSIS& r);

// The four-cursor build's quantities (codes 0 to 13): "Cursor1" to "Cursor4", "Cursor_1and2"
// (two lines), then the framework's peak, area, trough and level quantities of range 1.
constexpr int kTwoRangeTypeCount = 14;
// The list text of a code; null outside 0..13.
const char* TwoRangeTypeText(int code);
// The analysis flags a code needs: 1 for 5-7, 2 for 9-11, 4 for 12-13, else 0.
uint16_t TwoRangeModeOf(int code);
// The quantity of a code from a two-range result (code 4: y at cursor 1, and y at cursor 2
// into second when given; any code outside 0..13: y at cursor 1).
double TwoRangeQuantity(int code, const tagSOVMES_RANGE_RESULT& r, double* second = nullptr);
// The time profile of the four-cursor build: for each of the first count spectra of the
// group's blocks of blockKind the quantity of code over AnalyzeProcessedRanges with the four
// indices; a missing block or a failed analysis gives 0 (out2 too for code 4). FALSE
// without out (or out2 for code 4), without group information or x axis.
BOOL CalcProfileValuesTwoRanges(CSovMesSbMem* pool, int group, int blockKind, int xUnit, int code, const int index[4],
                                int count, double level, double excitation, double* out, double* out2);

// The values of every frame of a time profile, kept between refreshes. A frame's value is
// reused while its block, the analysis (range, type, level, unit, excitation, point
// count) and a few probe values of its block are those of the last computation; frames
// at or beyond `volatileFrom` are always computed again (the frames a running
// measurement may still rewrite).
struct TimeProfileCache {
  struct Entry {
    const double* block = nullptr;
    double probe[5] = {0, 0, 0, 0, 0};
    double value = 0.0, value2 = 0.0;
    bool valid = false;
  };
  struct Key {
    int group = -1, kind = 0, unit = 0, type = -1, index1 = 0, index2 = 0, points = 0;
    double level = 0.0, excitation = 0.0;
    const double* x = nullptr;
    bool operator==(const Key&) const = default;
  };
  void Clear() {
    entries.clear();
    key = Key{};
    lastRunning = false;
    lastPoints = 0;
  }
  Key key;
  std::vector<Entry> entries;
  int volatileFrom = INT32_MAX;
  // The state of the previous refresh: a measurement under way, its number of points.
  bool lastRunning = false;
  int lastPoints = 0;
  // Counters for the tests: analyses run and values reused by the last CalcProfileValues.
  int computed = 0, reused = 0;
};

// The per-frame quantity of analysis type `type` for frames 0..count-1 of the group's
// blocks of `blockKind` into values (and values2 for type 2, the value at cursor 2). A
// frame without a block gives 0. FALSE for a type above 11, without values (or values2
// for type 2), without group information or x values; else TRUE. Both outputs must hold
// count values. With a cache, unchanged frames are not analysed again.
BOOL CalcProfileValues(CSovMesSbMem* pool, int group, int blockKind, int xUnit, int type, int index1, int index2,
                       int count, double level, double excitation, double* values, double* values2,
                       TimeProfileCache* cache = nullptr);

// AnalyzeRange in the display unit: x converted to electron volts (unit 2), wavenumbers (4)
// or the shift against the excitation (5) first; the other units use x as it is.
BOOL AnalyzeSpectrumRange(const double* x, const double* y, int points, int index1, int index2, int xUnit,
                          double level, double excitation, tagSOVMES_RANGE_ANALYSIS* result);

// The peak search of the comparison's curves over x and y arrays: peak indices between
// index1 and index2 (either order), at most maxCount, highest first, none below the
// threshold; equal indices give that index when it lies on the points and reaches the
// threshold. FALSE without x values or with fewer than 3 points. FindLineTroughs is the
// mirror image (lowest first, none above the threshold).
BOOL FindLinePeaks(const std::vector<double>& x, const std::vector<double>& y, std::vector<int>& out, int maxCount,
                   int index1, int index2, double threshold);
BOOL FindLineTroughs(const std::vector<double>& x, const std::vector<double>& y, std::vector<int>& out,
                     int maxCount, int index1, int index2, double threshold);

}  // namespace orvex::framework
