// Tristimulus values, chromaticities, L*a*b*, L*u*v* and colour differences.
#include <cmath>

#include "colorimetry.h"
#include "colour_tables.h"

namespace orvex::colour {

namespace {

using tables::kCmf1nm;
using tables::kCmf5nm;

// Any row but 1 selects the 2-degree observer, so a stray value cannot index outside the tables.
int rowOf(int row) { return row == 1 ? 1 : 0; }

// Guards denominators: with all tristimulus values 0, the chromaticities come out as 0 instead of
// NaN.
double nonZero(double d) { return d == 0 ? 1.0 : d; }

// Sums of s times the 5-nm colour-matching functions over the 95 grid points.
void sumLight(int row, const double* s, double xyz[3]) {
  // The sums are not multiplied by the wavelength step, so the same spectrum gives about five
  // times larger values on the 1-nm grid. Compare absolute values only within one grid.
  double X = 0, Y = 0, Z = 0;
  const auto& t = kCmf5nm[rowOf(row)];
  for (int k = 0; k < kGrid5nm; ++k) {
    X += s[k] * t[k].x;
    Y += s[k] * t[k].y;
    Z += s[k] * t[k].z;
  }
  xyz[0] = X, xyz[1] = Y, xyz[2] = Z;
}

// k * sum of S(j) R(j) times the functions over 5-nm grid indices [first, last), with
// k = 100 / sum S(j) y(j) (1 when that sum is 0 or less); reflectance index j - offset.
void sumObject(int row, const double* s, const double* r, int first, int last, int offset,
               double xyz[3]) {
  double X = 0, Y = 0, Z = 0, N = 0;
  const auto& t = kCmf5nm[rowOf(row)];
  for (int k = first; k < last; ++k) {
    // The offset maps a grid index to the reflectance's own index: with offset 4, k = 4 (380 nm)
    // reads r[0].
    const double sr = s[k] * r[k - offset];
    X += sr * t[k].x;
    Y += sr * t[k].y;
    Z += sr * t[k].z;
    // N runs over the same range as the other sums, so a reflectance of 1 throughout gives exactly
    // Y = 100 up to rounding, even on the shorter range.
    N += s[k] * t[k].y;
  }
  const double f = N > 0 ? 100.0 / N : 1.0;
  xyz[0] = f * X, xyz[1] = f * Y, xyz[2] = f * Z;
}

}  // namespace

bool CalcTristimulusLight(int row, const double* s5, int n5, double xyz[3], const double* s1,
                          int n1, int use1nm) {
  if (!s5 || n5 != kGrid5nm || !xyz) return false;
  xyz[0] = xyz[1] = xyz[2] = 0;
  if (!use1nm) {
    sumLight(row, s5, xyz);
    return true;
  }
  // The 5-nm spectrum is required even here, as the first check applies in both modes.
  if (!s1 || n1 != kGrid1nm) return false;
  double X = 0, Y = 0, Z = 0;
  const auto& t = kCmf1nm[rowOf(row)];
  for (int k = 0; k < kGrid1nm; ++k) {
    X += s1[k] * double(t[k].x);
    Y += s1[k] * double(t[k].y);
    Z += s1[k] * double(t[k].z);
  }
  xyz[0] = X, xyz[1] = Y, xyz[2] = Z;
  return true;
}

bool CalcTristimulusNormalized(int row, const double* s5, int n5, double xyz[3],
                               const double* s1, int n1, int use1nm) {
  if (!CalcTristimulusLight(row, s5, n5, xyz, s1, n1, use1nm)) return false;
  // A common factor for all three values leaves the chromaticity unchanged.
  const double f = xyz[1] > 0 ? 100.0 / xyz[1] : 1.0;
  for (int i = 0; i < 3; ++i) xyz[i] *= f;
  return true;
}

bool CalcTristimulusObject(int row, const double* illuminant, int nIlluminant,
                           const double* ratio, int nRatio, double xyz[3]) {
  if (!illuminant || !ratio || !xyz || nIlluminant != kGrid5nm || nRatio != kGrid5nm)
    return false;
  sumObject(row, illuminant, ratio, 0, kGrid5nm, 0, xyz);
  return true;
}

bool CalcTristimulusSample81(int row, const double* illuminant, int nIlluminant,
                             const double* reflectance81, double xyz[3]) {
  if (!illuminant || !reflectance81 || !xyz || nIlluminant != kGrid5nm) return false;
  // Indices 4 to 84 are 380 to 780 nm; illuminant values outside them count neither in the sums
  // nor in the scale.
  sumObject(row, illuminant, reflectance81, 4, 4 + kGrid81, 4, xyz);
  return true;
}

void CalcChromaticityXy(const double xyz[3], double xy[2]) {
  const double d = nonZero(xyz[0] + xyz[1] + xyz[2]);
  xy[0] = xyz[0] / d;
  xy[1] = xyz[1] / d;
}

void CalcChromaticityUv(int kind, const double xyz[3], double uv[2]) {
  const double d = nonZero(xyz[0] + 15 * xyz[1] + 3 * xyz[2]);
  uv[0] = 4 * xyz[0] / d;
  // Only the second coordinate differs between the kinds. X = Y = Z = 100 gives d = 1900, u =
  // 0.2105 and v = 0.3158, or 0.4737 for kind 1.
  uv[1] = (kind == 1 ? 9 : 6) * xyz[1] / d;
}

void CalcLabLuv(const double xyz[3], const double white[3], double lab[5]) {
  double w[3];
  // A zero white component is replaced only for the ratios; the white's u', v' below still come
  // from the values as given.
  for (int i = 0; i < 3; ++i) w[i] = white[i] == 0 ? 100.0 : white[i];
  const double xr = xyz[0] / w[0], yr = xyz[1] / w[1], zr = xyz[2] / w[2];
  // The straight branch takes over near black, where the cube root is too steep, and also handles
  // negative ratios.
  auto f = [](double t) { return t > 0.008856 ? std::cbrt(t) : 7.787 * t + 16.0 / 116.0; };
  // Both branches give about 8.0 at the threshold, so L has no visible jump there; change the
  // constants together.
  const double L = yr > 0.008856 ? 116 * std::cbrt(yr) - 16 : 903.29 * yr;
  lab[0] = L;
  lab[1] = 500 * (f(xr) - f(yr));
  lab[2] = 200 * (f(yr) - f(zr));
  double c[2], cw[2];
  CalcChromaticityUv(1, xyz, c);
  CalcChromaticityUv(1, white, cw);
  lab[3] = 13 * L * (c[0] - cw[0]);
  lab[4] = 13 * L * (c[1] - cw[1]);
}

void CalcColorDifference(const double a[5], const double b[5], double diff[7]) {
  for (int i = 0; i < 7; ++i) diff[i] = 0;
  // Fills diff[2] to diff[6] in the order L, a, b, u, v, which the two distances below and
  // CalcColorData index by position.
  for (int i = 0; i < 5; ++i) diff[2 + i] = a[i] - b[i];
  const double dL = diff[2];
  // dL = 3, da = 4 and db = 0 give 5. The lightness difference enters both distances.
  diff[0] = std::sqrt(dL * dL + diff[3] * diff[3] + diff[4] * diff[4]);
  diff[1] = std::sqrt(dL * dL + diff[5] * diff[5] + diff[6] * diff[6]);
}

}  // namespace orvex::colour
