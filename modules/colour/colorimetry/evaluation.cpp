// CalcColorData: one spectrum (with its reference, ratio and illuminants) into one
// colour-result record; the standard illuminants; spectra onto the colour grids.
#include <algorithm>
#include <atomic>
#include <cmath>

#include "colorimetry.h"
#include "colour_tables.h"

namespace orvex::colour {

namespace {

// Turns caller-owned spectra into one colour record, and prepares such spectra by binning or from
// the built-in illuminant table. CalcColorData copies its inputs into zero-padded buffers, runs
// the steps that the record's want flags ask for, with later steps reusing the XYZ and uv of
// earlier ones, and stores the results at the end, apart from what the duv step writes directly.
// The 1-nm flag is the only shared state and must be set before the call it is meant for.
std::atomic<int> gUse1nm{0};

// A zero-filled copy of an input on its grid; count is the input's, at most the grid's.
template <int N>
struct Working {
  // Entries past count stay 0, so CalcDistributionTemperature, which indexes without a length,
  // still reads valid memory. The count is kept because the summing routines refuse a partial
  // grid: 90 samples are refused, not summed as if padded.
  double v[N] = {};
  int count = 0;
  explicit Working(const ColourSpectrum* in) {
    if (!in) return;
    count = int(std::min<size_t>(in->size(), N));
    std::copy_n(in->data(), count, v);
  }
};

size_t sizeOf(const ColourSpectrum* s) { return s ? s->size() : 0; }

// Light-source tristimulus values of a 5-nm spectrum, or of its 1-nm twin with the flag.
void light(int row, const Working<kGrid5nm>& s5, const Working<kGrid1nm>* s1, int use1nm,
           double xyz[3]) {
  CalcTristimulusLight(row, s5.v, s5.count, xyz, s1 ? s1->v : nullptr, s1 ? s1->count : 0,
                       use1nm);
}

}  // namespace

void SetUse1nmColorData(int use) { gUse1nm.store(use, std::memory_order_relaxed); }
int GetUse1nmColorData() { return gUse1nm.load(std::memory_order_relaxed); }

int CalcColorData(const ColourSpectrum* sample5, const ColourSpectrum* reference5,
                  const ColourSpectrum* ratio5, const ColourSpectrum* illuminant5,
                  const ColourSpectrum* standardRef5, const tagISOTEMP_TABLE* isoTable,
                  tagCOLOR_RESULT* result, const ColourSpectrum* sample1,
                  const ColourSpectrum* reference1, const ColourSpectrum* ratio1) {
  // Ratio, illuminant, standard reference and 1-nm reference are not tested here; Working cuts
  // them to the grid length instead.
  if (!result || sizeOf(sample5) > kGrid5nm || sizeOf(sample1) > kGrid1nm ||
      sizeOf(reference5) > kGrid5nm)
    return 0;
  const Working<kGrid5nm> s5(sample5), r5(reference5), q5(ratio5), i5(illuminant5),
      w5(standardRef5);
  const Working<kGrid1nm> s1(sample1), r1(reference1);
  // Read once, so all sums of one record use the same grid even if another thread changes the flag
  // meanwhile.
  const int use1nm = GetUse1nmColorData();
  tagCOLOR_RESULT& res = *result;
  const int row = res.observer == 10 ? 1 : 0;
  const bool lightSource = res.measType == 1;

  double xyz[3] = {0, 0, 0};
  if (lightSource) {
    light(row, s5, &s1, use1nm, xyz);
  } else {
    CalcTristimulusObject(row, i5.v, i5.count, q5.v, q5.count, xyz);
  }
  double xy[2] = {0, 0}, uv[2] = {0, 0}, uvp[2] = {0, 0};
  // The dominant wavelength starts from x, y, so it needs them even when wantXy is off.
  if (res.wantXy || res.wantDominant) CalcChromaticityXy(xyz, xy);
  CalcChromaticityUv(0, xyz, uv);
  if (res.wantUvPrime) CalcChromaticityUv(1, xyz, uvp);
  double dominant[4] = {0, 0, 0, 0};
  if (res.wantDominant) {
    const double white[2] = {1.0 / 3.0, 1.0 / 3.0};
    CalcDominantWavelength(row, xy, white, dominant);
  }
  double temps[2] = {0, 0};
  const bool tempsRan = res.wantDistTemp || res.wantCct;
  if (tempsRan) CalcColorTemperatures(row, s5.v, s5.count, temps, s1.v, s1.count);
  double cri[16] = {};
  if (res.wantCri)
    CalcColorRendering(row, res.dayLightType == 1, s5.v, s5.count, cri, s1.v, s1.count);
  double lab[5] = {0, 0, 0, 0, 0};
  if (res.wantLab) {
    // Lab compares illuminant times ratio with the illuminant alone, both scaled to a white of Y =
    // 100, whatever measType says.
    double object[3] = {0, 0, 0}, white[3] = {0, 0, 0};
    CalcTristimulusObject(row, i5.v, i5.count, q5.v, q5.count, object);
    CalcTristimulusNormalized(row, i5.v, i5.count, white, nullptr, 0, 0);
    CalcLabLuv(object, white, lab);
  }
  double diff[7] = {0, 0, 0, 0, 0, 0, 0};
  if (res.wantDiff) {
    if (q5.count == 0) {
      // Clearing the caller's flag also makes the final store take L to vStar from lab instead of
      // diff.
      res.wantDiff = 0;
    } else {
      double a[3] = {0, 0, 0}, b[3] = {0, 0, 0}, c[3] = {0, 0, 0}, d[3] = {0, 0, 0};
      light(row, s5, &s1, use1nm, a);
      light(row, r5, &r1, use1nm, b);
      // The illuminants have no 1-nm twin; passing the flag on would make the sum fail and leave
      // XYZ at 0.
      light(row, i5, nullptr, 0, c);
      light(row, w5, nullptr, 0, d);
      double first[5], second[5];
      CalcLabLuv(a, b, first);
      CalcLabLuv(c, d, second);
      CalcColorDifference(first, second, diff);
    }
  }
  if (res.wantDuv || res.wantCct) {
    // Without a table the duv step is skipped, and duv and cctDuv keep the values the record came
    // in with.
    if (!isoTable) {
      res.wantCct = 0;
    } else {
      const bool columns = isoTable->count >= kIsoLines;
      CalcCctDuv(uv[0], uv[1], &res.duv, res.observer, columns ? isoTable->u : nullptr,
                 columns ? isoTable->v : nullptr, columns ? isoTable->t : nullptr);
      res.cctDuv = tempsRan ? temps[1] : 0;
    }
  }

  // Clamped only now, so the chromaticities and the dominant wavelength come from the unclamped
  // sums.
  res.X = std::max(xyz[0], 0.0);
  res.Y = std::max(xyz[1], 0.0);
  res.Z = std::max(xyz[2], 0.0);
  res.x = xy[0], res.y = xy[1];
  res.u = uv[0], res.v = uv[1];
  res.uPrime = uvp[0], res.vPrime = uvp[1];
  res.dominantWavelength = dominant[0];
  res.purity = dominant[3];
  res.distTemp = temps[0];
  res.cct = temps[1];
  res.Ra = cri[0];
  std::copy_n(cri + 1, 15, res.R);
  res.dEab = diff[0];
  res.dEuv = diff[1];
  const double* five = res.wantDiff ? diff + 2 : lab;
  res.L = five[0], res.a = five[1], res.b = five[2], res.uStar = five[3], res.vStar = five[4];
  return 1;
}

bool GetStandardIlluminant(ColourSpectrum* array, int type) {
  if (!array || type < 0 || type > 6) return false;
  for (int k = 0; k < kGrid5nm; ++k) {
    // Grid index 4 is 380 nm, the table's first row; k = 85 (785 nm) gives j = 81 and so 0.
    const int j = k - 4;
    array->push_back(j >= 0 && j < kGrid81 ? tables::kStandardIlluminants[j][type] : 0.0);
  }
  return true;
}

bool RebinColourSpectrum(const double* y, const double* x, int n, int points,
                         ColourSpectrum* out) {
  if (!y || !x || !out || n < 1 || (points != kGrid5nm && points != kGrid1nm)) return false;
  if (!(x[0] <= 380) || !(x[n - 1] >= 780)) return false;
  const double step = points == kGrid5nm ? 5.0 : 1.0;
  const double firstLower = 360 - step / 2;
  std::vector<double> sum(points, 0.0);
  std::vector<int> count(points, 0);
  int start = 0;
  // Finds the last sample at or below the first bin's lower edge, 357.5 nm on the 5-nm grid;
  // earlier samples are ignored.
  for (int i = 0; i < n; ++i)
    if (x[i] <= firstLower) start = i;
  for (int i = start; i < n; ++i) {
    if (!std::isfinite(x[i])) continue;
    // Bin b holds the samples above 360 + (b - 0.5) step up to 360 + (b + 0.5) step.
    double b = std::ceil((x[i] - (360 + step / 2)) / step);
    // A start sample at 357.5 nm would get b = -1 and be dropped; it is moved into bin 0.
    if (i == start && x[i] <= firstLower) b = 0;
    if (b < 0 || b >= points) continue;
    sum[size_t(b)] += y[i];
    ++count[size_t(b)];
  }
  out->assign(points, 0.0);
  // Bins without a sample stay 0, also between widely spaced samples; nothing is interpolated.
  for (int b = 0; b < points; ++b)
    if (count[b]) (*out)[b] = sum[b] / count[b];
  return true;
}

std::string ColourRangeMessage(bool japanese) {
  return japanese ? "色の評価には 380 nm から 780 nm までのスペクトルが必要です。"
                  : "The colour evaluation needs a spectrum from 380 nm to 780 nm.";
}

}  // namespace orvex::colour
