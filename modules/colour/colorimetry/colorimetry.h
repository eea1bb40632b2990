// The colorimetry of the colour module: tristimulus values and colour spaces, colour
// temperatures, duv and dominant wavelength, the colour rendering index, and CalcColorData,
// which turns one measured spectrum into one colour-result record.
//
// Spectra are on one of two grids: the 5-nm grid (95 points, index k is 360 + 5k nm) and
// the 1-nm grid (471 points, index k is 360 + k nm). The built-in standard-illuminant and
// test-sample tables use 81 points from 380 to 780 nm (index j is 380 + 5j nm). Every
// routine is a plain function over caller-owned arrays; the only state is the module-wide
// 1-nm flag of SetUse1nmColorData.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace orvex::colour {

constexpr int kGrid5nm = 95;
constexpr int kGrid1nm = 471;
constexpr int kGrid81 = 81;
constexpr int kIsoLines = 65;
constexpr int kLocusPoints = 321;

// Code of the colour-temperature search when the answer was clamped to its range.
constexpr int kCctClamped = -201;

// The colour-result record: 408 bytes, little-endian, natural alignment (stored whole in
// the colour data file and the colour comparison, so every offset is fixed).
struct tagCOLOR_RESULT {
  int16_t measType;      // 1 light-source colour, any other value object colour
  uint16_t observer;     // 10: the 1964 10-degree observer, any other value 2 degrees
  int16_t dayLightType;  // 1: Planckian reference below 5000 K; else daylight from 4600 K
  uint16_t reserved0;
  double X, Y, Z;        // tristimulus values, stored clamped to 0 or more
  int32_t wantXy;
  int32_t reserved1;
  double x, y;           // CIE 1931 chromaticity
  int32_t wantUv;        // not read: u and v are always computed
  int32_t reserved2;
  double u, v;           // CIE 1960 UCS
  int32_t wantUvPrime;
  int32_t reserved3;
  double uPrime, vPrime;  // CIE 1976 UCS
  int32_t wantDominant;
  int32_t reserved4;
  double dominantWavelength;  // nm; the complementary wavelength for purple colours
  double purity;              // excitation purity, percent
  int32_t wantDistTemp;
  int32_t reserved5;
  double distTemp;  // distribution temperature, K
  double cct;       // correlated colour temperature, K
  int32_t wantCri;
  int32_t reserved6;
  double Ra;
  double R[15];  // R1 to R15
  int32_t wantLab;
  int32_t reserved7;
  double L, a, b, uStar, vStar;  // the differences instead while wantDiff is in force
  int32_t wantDiff;
  int32_t reserved8;
  double dEab, dEuv;
  int32_t wantCct;
  int32_t reserved9;
  double cctDuv;  // copy of cct written by the duv step
  int32_t wantDuv;
  int32_t reserved10;
  double duv;           // signed distance from the Planckian locus (CIE 1960 uv)
  double photonSum;     // not touched here (the DAZU extension's sums)
  double intensitySum;  // not touched here
};

// An isotemperature table for the duv step: three columns (u, v, t) and their count. A null
// column, or any column when count is below 65, selects the built-in column.
struct tagISOTEMP_TABLE {
  const double* u;
  const double* v;
  const double* t;
  int count;
};

// ---- Tristimulus values and colour spaces (observer row 0: 2 degrees, 1: 10 degrees) ----

// Light source: sums of S times the colour-matching functions over the 95 points (or over
// the 471 points of s1 when use1nm is set). 0 without touching xyz when s5 is null or n5 is
// not 95; with use1nm set and s1 missing or n1 not 471: 0 with xyz cleared.
bool CalcTristimulusLight(int row, const double* s5, int n5, double xyz[3], const double* s1,
                          int n1, int use1nm);
// As CalcTristimulusLight, scaled to Y = 100 (not scaled when Y is 0 or less).
bool CalcTristimulusNormalized(int row, const double* s5, int n5, double xyz[3],
                               const double* s1, int n1, int use1nm);
// Object colour: illuminant times spectral ratio, scaled so that a perfect white has Y 100.
bool CalcTristimulusObject(int row, const double* illuminant, int nIlluminant,
                           const double* ratio, int nRatio, double xyz[3]);
// As CalcTristimulusObject over 380 to 780 nm, the reflectance given on the 81-point grid.
bool CalcTristimulusSample81(int row, const double* illuminant, int nIlluminant,
                             const double* reflectance81, double xyz[3]);
void CalcChromaticityXy(const double xyz[3], double xy[2]);
// kind 0: CIE 1960 u, v; kind 1: CIE 1976 u', v'.
void CalcChromaticityUv(int kind, const double xyz[3], double uv[2]);
// L*, a*, b*, u*, v* of a colour against a white.
void CalcLabLuv(const double xyz[3], const double white[3], double lab[5]);
// dE*ab, dE*uv, dL*, da*, db*, du*, dv* of record a minus record b.
void CalcColorDifference(const double a[5], const double b[5], double diff[7]);

// ---- Colour temperature and dominant wavelength ----

double PlanckRadiance(double k, double nm, double kelvin);
// CIE daylight of a correlated colour temperature (0 outside 4000 to 25000 K).
double CalcDaylightSpd(double nm, double kelvin);
double IsoLineOffset(int row, int line, double u, double v);
double IsoLineDistance(int row, int line, double u, double v);
double IsoLineTemperature(int line);
// 0, or kCctClamped when the answer is held at 100000 K or 1562.5 K.
int CalcCctFromUv(int row, double u, double v, double* kelvin);
int CalcCctFromSpectrum(int row, const double* s5, int n5, double* kelvin, const double* s1,
                        int n1);
void CalcDistributionTemperature(const double* s5, double* kelvin);
// temps[0] distribution temperature, temps[1] correlated colour temperature; always 1.
int CalcColorTemperatures(int row, const double* s5, int n5, double temps[2], const double* s1,
                          int n1);
// observer 2 or 10; a null column selects the built-in one. False without output when the
// point lies beyond the first line or for another observer.
bool CalcCctDuv(double u, double v, double* duv, int observer, const double* uColumn,
                const double* vColumn, const double* tColumn);
// out: wavelength (nm), intersection x, intersection y, purity (percent). Nothing is
// written when no locus segment is found.
void CalcDominantWavelength(int row, const double colour[2], const double white[2],
                            double out[4]);
// angle[0] degrees, angle[1] radians, counter-clockwise from the +x axis.
void CalcHueAngle(double dx, double dy, double angle[2]);
// segmentEnd i: the locus segment from point i - 1 to point i; -1: the purple line.
void CalcLocusIntersection(int segmentEnd, int row, const double colour[2],
                           const double white[2], double out[4]);
void InterpolateDominantWavelength(int previous, double hue, double huePrevious, double hueNext,
                                   double out[4]);

// ---- Colour rendering index ----

// result: Ra, then R1 to R15. planckBelow5000 set: the reference is the Planckian radiator
// below 5000 K, else CIE daylight from 4600 K up. False (and all 16 values 0) when refused.
bool CalcColorRendering(int row, int planckBelow5000, const double* s5, int n5,
                        double result[16], const double* s1, int n1);
// The reference illuminant of a colour temperature on the 5-nm grid, 0 outside 380 to
// 780 nm: CIE daylight from 5000 K (from 4600 K when planckBelow5000 is 0), else the
// Planckian radiator normalised to 100 at 560 nm.
void ColourRenderingReference(double kelvin, int planckBelow5000, double out[kGrid5nm]);

// ---- Colour evaluation ----

using ColourSpectrum = std::vector<double>;

// The module-wide 1-nm flag: light-source sums of the sample and the reference over the
// 1-nm grid.
void SetUse1nmColorData(int use);
int GetUse1nmColorData();

// Fills result from the spectra (null counts as empty). 0 with the record untouched when
// result is null, sample5 or reference5 holds more than 95 points or sample1 more than 471.
int CalcColorData(const ColourSpectrum* sample5, const ColourSpectrum* reference5,
                  const ColourSpectrum* ratio5, const ColourSpectrum* illuminant5,
                  const ColourSpectrum* standardRef5, const tagISOTEMP_TABLE* isoTable,
                  tagCOLOR_RESULT* result, const ColourSpectrum* sample1,
                  const ColourSpectrum* reference1, const ColourSpectrum* ratio1);

// Appends the 95 values of standard illuminant type 0 to 6 (A, B, C, D50, D55, D65, D75) on
// the 5-nm grid, 0 outside 380 to 780 nm. Any other type appends nothing and answers false.
bool GetStandardIlluminant(ColourSpectrum* array, int type);

// ---- Spectra onto the colour grids ----

// Bins a measured spectrum (x ascending, nm) onto the 5-nm grid (points 95) or the 1-nm grid
// (points 471): each grid point gets the mean of the samples within half a step of it,
// the last sample at or below the first bin's lower edge joining the first bin; grid
// points outside the spectrum's range are 0. Refused (false, out unchanged) unless the
// spectrum reaches from 380 nm or below to 780 nm or above.
bool RebinColourSpectrum(const double* y, const double* x, int n, int points,
                         ColourSpectrum* out);
// The message for a spectrum that RebinColourSpectrum refuses.
std::string ColourRangeMessage(bool japanese);

}  // namespace orvex::colour
