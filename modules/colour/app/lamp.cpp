/*
 * Fills the settings' lamp spectrum from a lamp file or a numbered standard illuminant. File text
 * becomes wavelength and value pairs, which are sorted, re-binned to the colour grid's step and
 * copied into its slots; an illuminant skips that path. A file that is refused leaves the spectrum
 * empty, and the build still answers 1.
 */
#include "modules/colour/app/lamp.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numeric>

#include "colorimetry.h"
#include "framework/numeric/deltalambda.h"
#include "platform/cnumber.h"
#include "platform/files.h"

namespace orvex::colour {

// Clears out before reading the inputs, so out must be neither of them. Grid points without input
// stay 0, and true comes back even if no point hit the grid.
bool PlaceOnColourGrid(const std::vector<double>& xIn, const std::vector<double>& yIn, std::vector<double>& out) {
  out.clear();
  size_t n = std::min(xIn.size(), yIn.size());
  if (n == 0) return false;
  // Ascending wavelengths for the re-binning.
  std::vector<size_t> order(n);
  std::iota(order.begin(), order.end(), size_t{0});
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return xIn[a] < xIn[b]; });
  std::vector<double> x(n), y(n);
  for (size_t i = 0; i < n; ++i) {
    x[i] = xIn[order[i]];
    y[i] = yIn[order[i]];
  }
  std::vector<double> nx, ny;
  if (n == 1) {
    nx = x;
    ny = y;
  } else {
    framework::Rebin(x, y, nx, ny, kColourGridStep);
  }
  out.assign(kColourGridPoints, 0.0);
  for (size_t i = 0; i < nx.size() && i < ny.size(); ++i) {
    double k = (nx[i] - kColourGridStart) / kColourGridStep;
    long index = std::lround(k);
    // Tolerates rounding in the division: k = 2.9999999 lands in slot 3, while k = 3.5 lies
    // between slots and is dropped.
    if (std::fabs(k - static_cast<double>(index)) > 1e-6 || index < 0 || index >= kColourGridPoints) continue;
    out[static_cast<size_t>(index)] = ny[i];
  }
  return true;
}

bool ReadLampFile(const std::string& path, std::vector<double>& x, std::vector<double>& y, std::string* why) {
  x.clear();
  y.clear();
  // Discards pairs already read, so a refused file never yields half a spectrum.
  auto refuse = [&](const std::string& cause) {
    x.clear();
    y.clear();
    if (why) *why = cause;
    platform::noteFileRefused(path, cause);
    return false;
  };
  std::string text, cause;
  if (!platform::readRegularFile(platform::resolveNoCase(path), text, &cause, kMaxLampFileBytes)) return refuse(cause);
  bool wavelength = true;
  double pending = 0.0;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find_first_of("\t\r\n ", at);
    if (end == std::string::npos) end = text.size();
    // Adjacent separators such as CR LF give an empty token, which must not flip the
    // wavelength/value turn.
    if (end > at) {
      const std::string token = text.substr(at, end - at);
      const double v = platform::parseDoubleC(token.c_str());
      if (!std::isfinite(v)) return refuse("\"" + token + "\" is not a finite number");
      if (wavelength) {
        pending = v;
      } else {
        x.push_back(pending);
        y.push_back(v);
      }
      wavelength = !wavelength;
    }
    at = end + 1;
  }
  // A trailing wavelength without a value is ignored: "400 1 410" gives one pair.
  if (x.empty()) return refuse("the file holds no pair of values");
  return true;
}

int BuildLampSpectrum(CChromixSettingParam* s) {
  if (!s) return 0;
  s->LampSpectrum.clear();
  if (s->LampType == -1) {
    std::vector<double> x, y;
    std::string why;
    if (ReadLampFile(s->LampFile, x, y, &why)) PlaceOnColourGrid(x, y, s->LampSpectrum);
    else if (!s->LampFile.empty()) std::fprintf(stderr, "Lamp file %s: %s; no lamp spectrum\n", s->LampFile.c_str(), why.c_str());
  } else if (s->LampType >= 0 && s->LampType <= 6) {
    GetStandardIlluminant(&s->LampSpectrum, s->LampType);
  }
  return 1;
}

}  // namespace orvex::colour
