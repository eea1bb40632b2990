// Planckian radiator, CIE daylight, distribution and correlated colour temperature, duv,
// dominant wavelength and excitation purity.
#include <cmath>

#include "colorimetry.h"
#include "colour_tables.h"

namespace orvex::colour {

namespace {

// The angle constants of the hue computation, to ten digits.
constexpr double kPi = 3.141592654;
// The four angle constants are exact multiples of one another in these digits, so kPi converts to
// exactly half a turn; change them together.
constexpr double kTwoPi = 6.283185308;
constexpr double kHalfPi = 1.570796327;
constexpr double kThreeHalfPi = 4.712388981;

constexpr double kSecondRadiationConstant = 1.4388e7;  // nm K

// Any row but 1 means the 2-degree observer, which keeps the table index in range.
int rowOf(int row) { return row == 1 ? 1 : 0; }

double orOne(double d) { return d == 0 ? 1.0 : d; }

// Hue angle in radians of a locus point as seen from the white.
double hueOf(int row, int point, const double white[2]) {
  const auto& p = tables::kLocus[rowOf(row)][point];
  double a[2];
  CalcHueAngle(p.x - white[0], p.y - white[1], a);
  return a[1];
}

}  // namespace

// The first radiation constant is left out, so values are relative; callers set k to 100 over the
// radiance at 560 nm to normalise.
double PlanckRadiance(double k, double nm, double kelvin) {
  return k * std::pow(nm, -5.0) / (std::exp(kSecondRadiationConstant / (nm * kelvin)) - 1.0);
}

double CalcDaylightSpd(double nm, double kelvin) {
  const double t = kelvin;
  double xd;
  if (t >= 4000 && t <= 7000) {
    // The last constant is rounded to single precision before widening, so a plain double literal
    // would shift the result slightly. For 5000 K, xd is about 0.3457 and yd below about 0.3587.
    xd = -4.607e9 / (t * t * t) + 2.9678e6 / (t * t) + 99.11 / t + double(0.244063f);
  } else if (t > 7000 && t <= 25000) {
    xd = -2.0064e9 / (t * t * t) + 1.9018e6 / (t * t) + 247.48 / t + 0.23704;
  } else {
    return 0;
  }
  const double yd = -3.0 * xd * xd + 2.87 * xd - 0.275;
  const double m = 0.0241 + 0.2562 * xd - 0.7341 * yd;
  const double m1 = (-1.3515 - 1.7703 * xd + 5.9114 * yd) / m;
  const double m2 = (0.03 - 31.4424 * xd + 30.0717 * yd) / m;
  int r;
  if (!(nm >= 302.5)) {
    r = 0;
  } else if (nm >= 827.5) {
    r = 106;
  } else {
    // Picks the nearest 5-nm row without interpolating: 303 nm gives floor(5.5 / 5) = 1, the 305
    // nm row. Wavelengths outside the table use its end rows.
    r = int(std::floor((nm - 297.5) / 5.0));
    if (r > 106) r = 106;
  }
  const auto& s = tables::kDaylight[r];
  return s.s0 + m1 * s.s1 + m2 * s.s2;
}

// Zero on the isotemperature line, which crosses the locus at a right angle. The sign tells the
// side: positive means a lower temperature than the line's, so a higher line number.
double IsoLineOffset(int row, int line, double u, double v) {
  const int o = rowOf(row);
  return (u - tables::kIsoU[o][line]) - (v - tables::kIsoV[o][line]) * tables::kIsoT[o][line];
}

double IsoLineDistance(int row, int line, double u, double v) {
  const double t = tables::kIsoT[rowOf(row)][line];
  // Scaling to the perpendicular distance keeps the sign but makes neighbouring lines with
  // different slopes comparable for interpolation.
  return IsoLineOffset(row, line, u, v) / std::sqrt(1 + t * t);
}

double IsoLineTemperature(int line) { return 1e6 / (10.0 * line); }

int CalcCctFromUv(int row, double u, double v, double* kelvin) {
  if (!(IsoLineOffset(row, 0, u, v) > 0)) {
    *kelvin = 100000;
    return kCctClamped;
  }
  if (!(IsoLineOffset(row, kIsoLines - 1, u, v) < 0)) {
    *kelvin = 1562.5;
    return kCctClamped;
  }
  // Steps of 16, 8, 4, 2 and 1 keep i within 1 to 63, so no table access runs past either end.
  int i = 32, step = 16;
  for (;;) {
    const double d = IsoLineOffset(row, i, u, v);
    if (d > 0) {
      i += step;
    } else if (d < 0) {
      i -= step;
    } else {
      *kelvin = IsoLineTemperature(i);
      return 0;
    }
    if (step < 2) break;
    step /= 2;
  }
  // The last move has not been tested yet, so its sign decides whether the point lies before or
  // after line i.
  const double d = IsoLineOffset(row, i, u, v);
  if (d == 0) {
    *kelvin = IsoLineTemperature(i);
    return 0;
  }
  if (d < 0) --i;
  const double e = IsoLineDistance(row, i, u, v);
  const double f = IsoLineDistance(row, i + 1, u, v);
  // Interpolates in mired, where the lines are evenly spaced. With i = 20, e = 0.001 and f =
  // -0.003 this is 202.5 mired, about 4938 K.
  const double mired = 10.0 * (i + e / orOne(e - f));
  if (mired != 0) {
    *kelvin = 1e6 / mired;
    return 0;
  }
  *kelvin = 100000;
  return kCctClamped;
}

int CalcCctFromSpectrum(int row, const double* s5, int n5, double* kelvin, const double* s1,
                        int n1) {
  double xyz[3] = {0, 0, 0}, uv[2];
  // The flag is passed as 0, so the temperature comes from the 5-nm sums. If the sum is refused,
  // xyz stays 0 and the search still runs on u = v = 0.
  CalcTristimulusLight(row, s5, n5, xyz, s1, n1, 0);
  CalcChromaticityUv(0, xyz, uv);
  return CalcCctFromUv(row, uv[0], uv[1], kelvin);
}

// Fits ln(S460 / S660) = alpha + beta / T through Planckian radiators at t1 and t2, then solves
// for T. A source whose log ratio equals l[0] leaves d = beta / t1 and so returns 2798.88 K.
void CalcDistributionTemperature(const double* s5, double* kelvin) {
  constexpr double t1 = 2798.88, t2 = 2913.12;
  double l[2];
  const double ts[2] = {t1, t2};
  for (int n = 0; n < 2; ++n) {
    const double k = 100.0 / PlanckRadiance(1, 560, ts[n]);
    double r = PlanckRadiance(k, 460, ts[n]) / PlanckRadiance(k, 660, ts[n]);
    if (!(r > 0)) r = 1;
    l[n] = std::log(r);
  }
  // 8153473.3056 is t1 * t2 and 114.24 is t2 - t1; they must follow any change of the two
  // temperatures.
  const double beta = (l[1] - l[0]) * 8153473.3056 / -114.24;
  const double alpha = (t2 * l[1] - t1 * l[0]) / 114.24;
  // Indices 20 and 60 are 460 and 660 nm, so s5 must hold at least 61 values. Readings that are
  // not positive become 1 to keep the logarithm finite.
  double s460 = s5 ? s5[20] : 0, s660 = s5 ? s5[60] : 0;
  if (!(s460 > 0)) s460 = 1;
  if (!(s660 > 0)) s660 = 1;
  const double d = std::log(s460 / s660) - alpha;
  *kelvin = d == 0 ? 0 : beta / d;
}

int CalcColorTemperatures(int row, const double* s5, int n5, double temps[2], const double* s1,
                          int n1) {
  CalcCctFromSpectrum(row, s5, n5, &temps[1], s1, n1);
  CalcDistributionTemperature(s5, &temps[0]);
  return 1;
}

bool CalcCctDuv(double u, double v, double* duv, int observer, const double* uColumn,
                const double* vColumn, const double* tColumn) {
  int o;
  if (observer == 2) {
    o = 0;
  } else if (observer == 10) {
    o = 1;
  } else {
    return false;
  }
  const double* uc = uColumn ? uColumn : tables::kIsoU[o];
  const double* vc = vColumn ? vColumn : tables::kIsoV[o];
  const double* tc = tColumn ? tColumn : tables::kIsoT[o];
  auto distance = [&](int i) {
    // The sign is opposite to IsoLineDistance: negative until the scan passes the point.
    return ((uc[i] - u) - (vc[i] - v) * tc[i]) / std::sqrt(1 + tc[i] * tc[i]);
  };
  int i = 1;
  double di = distance(1);
  while (!(di >= 0) && i < kIsoLines - 1) di = distance(++i);
  if (i == 1) return false;
  const double dp = distance(i - 1);
  // Fraction of the way from line i - 1 to line i: dp = -0.001 and di = 0.003 give 0.25.
  const double g = di == dp ? 0 : dp / (dp - di);
  auto parabola = [&](const double* c) {
    // The curve meets c[i - 2], c[i - 1] and c[i] at g = -1, 0 and 1, following the bend of the
    // locus better than a straight chord.
    return c[i - 1] + g * ((c[i] - c[i - 2]) / 2 + g * ((c[i] + c[i - 2]) / 2 - c[i - 1]));
  };
  const double up = parabola(uc), vp = parabola(vc);
  const double d = std::sqrt((u - up) * (u - up) + (v - vp) * (v - vp));
  *duv = v < vp ? -d : d;
  return true;
}

void CalcHueAngle(double dx, double dy, double angle[2]) {
  double r;
  // The axes are handled first so that dy / dx never divides by zero; a zero vector gets angle 0.
  if (dy == 0) {
    r = dx >= 0 ? 0 : kPi;
  } else if (dx == 0) {
    r = dy > 0 ? kHalfPi : kThreeHalfPi;
  } else {
    const double a = std::atan(std::fabs(dy / dx));
    if (dx > 0 && dy > 0) {
      r = a;
    } else if (dx < 0 && dy > 0) {
      r = kPi - a;
    } else if (dx < 0) {
      // For dx = dy = -1, a is 45 degrees and the result 225.
      r = kPi + a;
    } else {
      r = kTwoPi - a;
    }
  }
  angle[0] = r * 360 / kTwoPi;
  angle[1] = r;
}

void InterpolateDominantWavelength(int previous, double hue, double huePrevious, double hueNext,
                                   double out[4]) {
  // Writes only out[0]. With previous = 199 and hues 1.50 and 1.40 around 1.43, the fraction is
  // 0.7 and the wavelength 579.7 nm.
  out[0] = 380 + previous + (hue - huePrevious) / orOne(hueNext - huePrevious);
}

void CalcLocusIntersection(int segmentEnd, int row, const double colour[2],
                           const double white[2], double out[4]) {
  const auto& locus = tables::kLocus[rowOf(row)];
  const auto& p1 = segmentEnd < 0 ? locus[0] : locus[segmentEnd - 1];
  const auto& p2 = segmentEnd < 0 ? locus[kLocusPoints - 1] : locus[segmentEnd];
  const double m = (p2.y - p1.y) / orOne(p2.x - p1.x);
  // Works in coordinates centred on the white, where the segment is y = m x + C.
  const double C = (p1.y - white[1]) - m * (p1.x - white[0]);
  const double A = colour[0] - white[0], B = colour[1] - white[1];
  double xi, yi;
  if (A == 0) {
    // The colour lies straight above or below the white: the vertical line x = 0.
    xi = 0;
    yi = C;
  } else {
    const double s = B / A;
    const double c = B - A * s;
    xi = (C - c) / orOne(s - m);
    yi = c + s * xi;
  }
  out[1] = white[0] + xi;
  out[2] = white[1] + yi;
  // Purity is the colour's distance from the white over the intersection's: 0.12 against 0.30
  // gives 40 percent.
  out[3] = 100 * std::sqrt(A * A + B * B) / orOne(std::sqrt(xi * xi + yi * yi));
}

void CalcDominantWavelength(int row, const double colour[2], const double white[2],
                            double out[4]) {
  double a[2];
  CalcHueAngle(colour[0] - white[0], colour[1] - white[1], a);
  double hp = a[1];
  const double h380 = hueOf(row, 0, white);
  const double h700 = hueOf(row, kLocusPoints - 1, white);
  // Hue falls from 380 nm on and passes through 0 shortly before the red end, so the gap between
  // the two end hues belongs to the purple line.
  if (h380 < hp && hp < h700) {
    // Purple: the complementary wavelength, the purity against the purple line.
    const double hc = hp - kPi;
    for (int i = 0; i < kLocusPoints; ++i) {
      const double hi = hueOf(row, i, white);
      if (hc >= hi) {
        // A stop at the first point has no segment before it: it counts as point 0.
        const double hprev = i > 0 ? hueOf(row, i - 1, white) : hi;
        InterpolateDominantWavelength(i > 0 ? i - 1 : 0, hc, hprev, hi, out);
        CalcLocusIntersection(-1, row, colour, white, out);
        return;
      }
    }
    return;
  }
  if (hp <= h380) {
    for (int i = 0; i < kLocusPoints; ++i) {
      double hi = hueOf(row, i, white);
      // Stops at the first locus point past the colour's hue, or at the wrap below 0, which a hue
      // of exactly 0 needs because no angle is smaller.
      if (hi > kThreeHalfPi || (0 < hp && hp <= h380 && hi < hp)) {
        if (i == 0) return;
        const double hprev = hueOf(row, i - 1, white);
        // Brings the wrapped hue below 0, so that the interpolation runs across a small step and
        // not nearly a full turn.
        if (hi > kThreeHalfPi) hi -= kTwoPi;
        if (hp > kThreeHalfPi) hp -= kTwoPi;
        InterpolateDominantWavelength(i - 1, hp, hprev, hi, out);
        CalcLocusIntersection(i, row, colour, white, out);
        return;
      }
    }
    return;
  }
  for (int i = 0; i < kLocusPoints; ++i) {
    const double hi = hueOf(row, i, white);
    if (h700 <= hi && hi <= hp) {
      if (i == 0) return;
      double hprev = hueOf(row, i - 1, white);
      // Here the previous point may lie before the wrap; a full turn is added to put it above hi.
      if (hprev < kThreeHalfPi) hprev += kTwoPi;
      if (hp < kThreeHalfPi) hp += kTwoPi;
      InterpolateDominantWavelength(i - 1, hp, hprev, hi, out);
      CalcLocusIntersection(i, row, colour, white, out);
      return;
    }
  }
}

}  // namespace orvex::colour
