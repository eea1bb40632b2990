// The colour rendering index: reference illuminant of the source's correlated colour
// temperature, fifteen test-colour samples, von Kries adaptation in the CIE 1960 uv
// diagram and differences in CIE 1964 U*V*W*.
#include <cmath>

#include "colorimetry.h"
#include "colour_tables.h"

namespace orvex::colour {

namespace {

// Rates a 5-nm spectrum by how far fifteen test colours shift between it and a reference
// illuminant of the same colour temperature. CalcColorRendering checks the input and calls
// renderingIndices, which finds the temperature, builds the reference, reduces both lights to
// their white points and then compares the samples one by one. Results gather in a local array, so
// a refusal halfway never leaves partial indices with the caller.
double orOne(double d) { return d == 0 ? 1.0 : d; }

struct WhiteCd {
  double u, v, c, d;
};

bool whiteOf(int row, const double* s, WhiteCd* w) {
  double xyz[3], uv[2];
  if (!CalcTristimulusLight(row, s, kGrid5nm, xyz, nullptr, 0, 0)) return false;
  CalcChromaticityUv(0, xyz, uv);
  w->u = uv[0];
  w->v = uv[1];
  const double vd = orOne(uv[1]);
  // Only the chromaticity enters c and d, so the scale of the spectrum does not matter.
  w->c = (4 - uv[0] - 10 * uv[1]) / vd;
  w->d = (1.708 * uv[1] + 0.404 - 1.481 * uv[0]) / vd;
  return true;
}

bool renderingIndices(int row, int planckBelow5000, const double* s5, double result[16]) {
  double t = 0;
  // Beyond 25000 K CalcDaylightSpd returns 0, which would leave no reference to compare with.
  if (CalcCctFromSpectrum(row, s5, kGrid5nm, &t, nullptr, 0) == kCctClamped || t > 25000)
    return false;
  double sr[kGrid5nm];
  ColourRenderingReference(t, planckBelow5000, sr);
  WhiteCd r, w;
  if (!whiteOf(row, sr, &r) || !whiteOf(row, s5, &w)) return false;
  double sample[kGrid81];
  for (int i = 0; i < 15; ++i) {
    for (int j = 0; j < kGrid81; ++j) sample[j] = tables::kTestSamples[j][i];
    double xr[3], xk[3], uvr[2], uvk[2];
    CalcTristimulusSample81(row, sr, kGrid5nm, sample, xr);
    CalcTristimulusSample81(row, s5, kGrid5nm, sample, xk);
    // The negated comparisons also refuse NaN sums, which would otherwise spread into Ra.
    if (!(xr[0] + xr[1] + xr[2] > 0) || !(xk[0] + xk[1] + xk[2] > 0) || !(xr[1] > 0) ||
        !(xk[1] > 0))
      return false;
    CalcChromaticityUv(0, xr, uvr);
    CalcChromaticityUv(0, xk, uvk);
    const double vk = orOne(uvk[1]);
    const double cki = (4 - uvk[0] - 10 * uvk[1]) / vk;
    const double dki = (1.708 * uvk[1] + 0.404 - 1.481 * uvk[0]) / vk;
    // The adaptation carries the source's white onto the reference's: a sample with the source
    // white's own chromaticity gets c = r.c and d = r.d. That is why both differences below are
    // taken from r.u and r.v.
    const double c = cki * r.c / orOne(w.c);
    const double d = dki * r.d / orOne(w.d);
    const double D = orOne(16.518 + 1.481 * c - d);
    const double uk = (10.872 + 0.404 * c - 4 * d) / D;
    const double vka = 5.52 / D;
    const double wr = 25 * std::cbrt(xr[1]) - 17, wk = 25 * std::cbrt(xk[1]) - 17;
    const double ur = 13 * wr * (uvr[0] - r.u), vr = 13 * wr * (uvr[1] - r.v);
    const double ukk = 13 * wk * (uk - r.u), vkk = 13 * wk * (vka - r.v);
    const double de = std::sqrt((ur - ukk) * (ur - ukk) + (vr - vkk) * (vr - vkk) +
                                (wr - wk) * (wr - wk));
    // A difference of 5 gives 77. Large differences give negative indices, which are not clamped.
    result[1 + i] = 100 - 4.6 * de;
  }
  double sum = 0;
  // Only the first eight samples enter Ra; R9 to R15 are reported on their own.
  for (int i = 1; i <= 8; ++i) sum += result[i];
  result[0] = sum * 0.125;
  return true;
}

}  // namespace

void ColourRenderingReference(double kelvin, int planckBelow5000, double out[kGrid5nm]) {
  for (int k = 0; k < kGrid5nm; ++k) out[k] = 0;
  const bool daylight = kelvin >= 5000 || (kelvin >= 4600 && !planckBelow5000);
  const double k = 100.0 / PlanckRadiance(1, 560, kelvin);
  for (int j = 0; j < kGrid81; ++j) {
    const double nm = 380 + 5 * j;
    out[j + 4] = daylight ? CalcDaylightSpd(nm, kelvin) : PlanckRadiance(k, nm, kelvin);
  }
}

bool CalcColorRendering(int row, int planckBelow5000, const double* s5, int n5,
                        double result[16], const double* s1, int n1) {
  if (!result) return false;
  double r[16] = {};
  const bool ok = s5 && n5 == kGrid5nm && renderingIndices(row, planckBelow5000, s5, r);
  for (int i = 0; i < 16; ++i) result[i] = ok ? r[i] : 0;
  return ok;
}

}  // namespace orvex::colour
