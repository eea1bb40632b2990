// Spectrum processing on caller-owned arrays of doubles: the axis-unit table, y-value
// processing (normalising, decibel, percent, smoothing, differences, scaling), x-unit
// conversion, re-binning onto the 5-nm and 1-nm colour grids, the nearest-sample search
// and the text-field splitter. Plain functions without state, safe on any thread; they
// work in place unless an output array is named.
//
// Unless stated otherwise every function answers 0 for a null array or a count of 0 or
// less and then leaves the arrays unchanged, and 1 on success.
#pragma once

#include <string>

#include "framework/numeric/deltalambda.h"
#include "orvex/wintypes.h"

namespace orvex::framework {

// Axis unit codes: indices into the axis-unit table.
enum : UINT {
  AXISUNIT_NONE = 0,
  AXISUNIT_CHANNEL = 1,
  AXISUNIT_ELECTRONVOLT = 2,
  AXISUNIT_WAVELENGTH = 3,
  AXISUNIT_WAVENUMBER = 4,
  AXISUNIT_RAMANSHIFT = 5,
  AXISUNIT_INTENSITY = 6,
  AXISUNIT_DECIBEL = 9,
  AXISUNIT_PERCENT = 10,
  AXISUNIT_LAST = 47
};

// The quantity label and the unit symbol of an axis unit code; null above AXISUNIT_LAST
// (callers show "").
const char* GetUnitLabel(UINT index);
const char* GetUnitSymbol(UINT index);
// The unit symbol of a code, fallback for a code without one (negative or past the table).
const char* UnitSymbolOr(int unit, const char* fallback);
// A module whose axis-unit table is shorter (the PL/EL build's 25 entries, 0 to 24) limits
// both look-ups to its first count entries, for the module's copy of the framework.
void SetUnitTableSize(UINT count);

// Multiplies every y by value / y[index] (by 0 when y[index] is 0); 0 also for an index
// outside 0 .. n-1.
BOOL NormalizeAt(double* y, int n, int index, double value);

// The index of the v nearest to value (the first of equal distances) and that v; no order
// of v is assumed. index and found may be null.
BOOL FindClosestSample(const double* v, int n, double value, int* index, double* found);

// The floor below which a value counts as that floor for the decibel scale.
constexpr double kDecibelFloor = 0.0001;
// y := 10 log10(max(y, kDecibelFloor)).
BOOL ToDecibel(double* y, int n);

// Moving average of width values: with c = (width - 1) / 2 the value at k (c .. c+n-width)
// becomes the mean of the width values from k - c on; the values below c take the one at c,
// those above c + n - width the one there. 0 when width <= 1 or n < width, or when its
// work array cannot be had.
BOOL SmoothMovingAverage(double* y, int n, int width);

// Negative forward difference, times times: y[i] := y[i] - y[i+1], then y[n-1] := y[n-2].
// 0 when n < 2, times < 1 or times > n.
BOOL Differentiate(double* y, int n, int times);

// y := factor y. A count of 0 answers 1 (y may then be null).
BOOL ScaleValues(double* y, int n, double factor);

// The display processing of a spectrum: yUnit AXISUNIT_DECIBEL takes ToDecibel,
// AXISUNIT_PERCENT multiplies by 100; then the moving average (when smooth), the
// differences (when derive) and the factor (when not 1). Answers 1 for any valid array,
// whatever the smoothing and the differences answered.
BOOL ProcessYValues(double* y, int n, int yUnit, BOOL smooth, int width, BOOL derive, int times, double factor);

// Wavelengths in nm to wavenumbers in cm-1: x := 1e7 / x, or the Raman shift
// 1e7 / excitation - 1e7 / x when excitation is not 0. Answers 0 at the first x equal to 0,
// with the values before it converted.
BOOL ConvertToWavenumber(double* x, int n, double excitation);
// *x := 1240 / *x (wavelength in nm to photon energy in eV); 0 stays 0. 0 for a null x.
BOOL WavelengthToElectronVolt(double* x);
BOOL ConvertToElectronVolt(double* x, int n);
// x[i] := i.
BOOL FillChannelNumbers(double* x, int n);
// Converts wavelengths to the axis unit: AXISUNIT_CHANNEL, AXISUNIT_ELECTRONVOLT,
// AXISUNIT_WAVELENGTH (unchanged), AXISUNIT_WAVENUMBER, AXISUNIT_RAMANSHIFT (from
// excitation); any other unit answers 0 and changes nothing.
BOOL ConvertXUnit(double* x, int n, UINT unit, double excitation);

// The colour grids: 95 values from 360 to 830 nm in 5-nm steps, 471 in 1-nm steps.
constexpr int kBins5nm = 95;
constexpr int kBins1nm = 471;

// Means of y over the bins of the colour grid (bin i holds the samples up to its upper
// edge 362.5 + 5 i, or 360.5 + i; the first bin also takes the last sample at or below its
// lower edge; a sample closes every bin it passes, and a bin that holds none takes the
// value of the sample that closes it). A bin is closed only by a sample beyond its upper
// edge. x ascending. Answers 1 when every bin was closed; 0 also when the spectrum does
// not cover the grid (x[0] above 357.5 or 359.5, x[n-1] below 832.5 or 830.5).
BOOL RebinSpectrum5nm(double* out95, const double* y, const double* x, int n);
BOOL RebinSpectrum1nm(double* out471, const double* y, const double* x, int n);
// The same onto 1-nm bins from the first sample on: upper edges floor(x[0]) + 0.5 + i.
// Answers the number of bins closed, at most n (out holds n values); the bin still open
// after the last sample is dropped.
int RebinSpectrum1nmFromStart(double* out, const double* y, const double* x, int n);

// Cuts the first field off the line: field becomes the text up to the first separator or
// line feed, and that text and the character after it leave the line. 0 for an empty line.
BOOL CutField(std::string& line, char separator, std::string& field);

}  // namespace orvex::framework
