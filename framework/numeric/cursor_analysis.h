// The quantities between two cursors of a spectrum (values at the cursors, peak and trough
// with their widths at half height, the area, the wavelengths at a level of the peak) and
// of a time profile. Pure functions on caller-owned arrays, safe on any thread.
#pragma once

#include <cstdint>
#include <vector>

#include "orvex/wintypes.h"

namespace orvex::framework {

// Parts of the range analysis the caller asks for (request flags of the result).
enum : uint16_t {
  ANALYZE_PEAKWIDTH = 0x0001,
  ANALYZE_TROUGHWIDTH = 0x0002,
  ANALYZE_LEVEL = 0x0004,
};

// The tolerance of the level comparisons.
constexpr double kLevelTolerance = 1e-06;

// Result of AnalyzeRange; the fields of a part not asked for stay 0.
struct tagSOVMES_RANGE_ANALYSIS {
  uint16_t flags;  // set by the caller and kept
  double x1, y1, x2, y2;  // at cursor 1 and cursor 2
  double area;  // plain sum of y from the lower to the higher cursor index
  int32_t minIndex, maxIndex;  // of the whole spectrum
  double minX, minY, maxX, maxY;
  int32_t peakIndex;  // maximum between the cursors
  double peakX, peakY;
  int32_t troughIndex;  // minimum between the cursors
  double troughX, troughY;
  double peakWidth, peakHalfWidth, peakLeft, peakRight;
  double troughWidth, troughHalfWidth, troughLeft, troughRight;
  double levelPercent, levelLeftX, levelLeftY, levelRightX, levelRightY;
};

// Result of AnalyzePeak and AnalyzeTrough.
struct tagSOVMES_PEAK_WIDTH {
  double width;  // 0 unless both crossings were found
  double left, right;  // half-height crossings, 0 when not found
  double area;  // sum of y over the range
};

// Result of AnalyzeTimeProfile.
struct tagSOVMES_TIME_ANALYSIS {
  int32_t index;  // the index asked
  int32_t maxIndex;
  double x, y;  // at the index asked
  double maxX, maxY;
  // Level mode: x at the maximum, the maximum, the level crossing's x, the level.
  // Otherwise x and y at the first and at the second extra index (0 outside the profile).
  double value[4];
};

// Analyses the spectrum between the point indices index1 and index2 (in either order) for
// the parts the result's flags ask for; percent gives the level of the level wavelengths
// (limited to 100). An index below 0 stands for the first (index1) or the last (index2)
// point. 0 with the result untouched when n <= 0 or y or the result is null; 0 with the
// result cleared (flags kept) when x is null or both indices are 0 or less, or both n-1 or
// more. A level wavelength walks from the range maximum: the first point not above the
// level gives its x, or the crossing between it and its neighbour towards the maximum when
// it lies below the level; none found gives 0 on the left and the last x on the right.
BOOL AnalyzeRange(const double* x, const double* y, int n, int index1, int index2, double percent,
                  tagSOVMES_RANGE_ANALYSIS* result);

// Result of AnalyzeTwoRanges: range 1 between cursors 1 and 2, range 2 between cursors 3
// and 4. The weighted sums are photon-weighted areas: the sum of x * y * w over the range,
// w the point's width (half the distance to both neighbours inside the range; the distance
// to the one neighbour inside at either end; a one-point range takes the distance to the
// next point, or to the previous point at the spectrum's last point; a single point 0).
struct tagSOVMES_RANGE_RESULT {
  uint16_t flags;  // set by the caller and kept on success
  double x1, y1, x2, y2, x3, y3, x4, y4;  // at cursors 1 to 4
  double sum1, sum2;  // plain sums of y over range 1 and range 2
  double weighted1, weighted2, weightedAll;  // range 1, range 2, the whole spectrum
  int32_t minIndex, maxIndex;  // of the whole spectrum
  double minX, minY, maxX, maxY;
  int32_t peak1Index;  // highest point of range 1
  double peak1X, peak1Y;
  double peak2X, peak2Y;  // highest point of range 2
  int32_t trough1Index;  // lowest point of range 1
  double trough1X, trough1Y;
  double peak1Width, peak1HalfWidth, peak1Left, peak1Right;
  double peak2Width, peak2HalfWidth, peak2Left, peak2Right;
  double trough1Width, trough1HalfWidth, trough1Left, trough1Right;
  double levelPercent, levelLeftX, levelLeftY, levelRightX, levelRightY;
  double quantumYield;  // written by the quantum-yield table, not by the analysis
};

// Analyses the spectrum over range 1 (index1 .. index2) and range 2 (index3 .. index4),
// each in either order, for the parts the result's flags ask for (ANALYZE_PEAKWIDTH: the
// peak widths of both ranges; ANALYZE_TROUGHWIDTH: the trough width of range 1;
// ANALYZE_LEVEL: the level wavelengths around the peak of range 1 at percent, at most
// 100). index1 below 0 stands for the first point, index2 below 0 for the last; every
// index is then limited to the points. 0 with the result all zero (flags too) when x, y
// or the result is missing, n < 1, no index is above 0 or none is below n - 1.
BOOL AnalyzeTwoRanges(const double* x, const double* y, int n, int index1, int index2, int index3, int index4,
                      double percent, tagSOVMES_RANGE_RESULT* result);

// Range 1 of a two-range result as a one-range record (its area the plain sum of range 1).
tagSOVMES_RANGE_ANALYSIS FirstRangeAnalysis(const tagSOVMES_RANGE_RESULT& r);

// AnalyzeTwoRanges on a copy of x converted to the axis unit xUnit first
// (AXISUNIT_ELECTRONVOLT, AXISUNIT_WAVENUMBER, AXISUNIT_RAMANSHIFT from excitation; any
// other unit leaves x as it is).
BOOL AnalyzeProcessedRanges(const double* x, const double* y, int n, int index1, int index2, int index3,
                            int index4, int xUnit, double percent, double excitation, tagSOVMES_RANGE_RESULT* result);

// Width at half height of the first maximum (AnalyzeTrough: minimum) between the indices:
// walking away from the extreme, the first point beyond the half level gives the crossing
// on the line through it and its neighbour towards the extreme (its own x when that
// neighbour is missing); a point at the half level gives its own x. A crossing not found
// stays 0, and the width is then 0. 0 (record cleared) for null arrays, nx <= 0, nx != ny
// or a range without points.
BOOL AnalyzePeak(const double* x, int nx, const double* y, int ny, int index1, int index2,
                 tagSOVMES_PEAK_WIDTH* record);
BOOL AnalyzeTrough(const double* x, int nx, const double* y, int ny, int index1, int index2,
                   tagSOVMES_PEAK_WIDTH* record);

// x where the line through (x1, y1) and (x2, y2) reaches level; 0 when x1 = x2 or the
// line is flat.
double InterpolateCrossing(double x1, double y1, double x2, double y2, double level);

// Values of a time profile: at the index asked and at the first maximum, and either the
// level crossing right of the maximum (levelMode; the last x when there is none) or the
// points extra1 and extra2. 0 unless x, y and the result are given, n > 0 and index lies
// in 0 .. n-1; the result is cleared.
BOOL AnalyzeTimeProfile(const double* x, const double* y, int n, int index, BOOL levelMode, double percent,
                        int extra1, int extra2, tagSOVMES_TIME_ANALYSIS* result);

// The peak search of a curve (the comparison's curves and the views' line 0): the indices
// of y between index1 and index2 (either order, clamped to the points) where the curve
// turns down, highest first, at most maxCount and none below the threshold; the two ends
// count when the curve falls away from them (a flat step falls). Equal indices give that
// index when it lies on the points and reaches the threshold, else nothing. With peaks
// false, the mirror image: troughs, lowest first, none above the threshold. out is
// cleared; 0 without x values or with fewer than 3 points (unless the indices are equal).
BOOL FindExtremes(const std::vector<double>& x, const std::vector<double>& y, std::vector<int>& out, int maxCount,
                  int index1, int index2, double threshold, bool peaks);

}  // namespace orvex::framework
