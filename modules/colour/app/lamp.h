// The lamp spectra of the colour evaluation: the illuminant (LampSpectrum) from a built-in
// standard illuminant or a lamp file, and the colour-difference standard
// (LampReferSpectrum) from a spectrum file. Both sit on the colour grid of 95 points
// (360-830 nm at 5 nm) by wavelength: a spectrum is re-binned to 5 nm and each re-binned
// point goes to the grid point of its wavelength; grid points the spectrum does not reach
// are 0.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "modules/colour/app/settings.h"

namespace orvex::colour {

constexpr int kColourGridPoints = 95;
constexpr double kColourGridStart = 360.0;
constexpr double kColourGridStep = 5.0;

// Re-bins (x ascending, nm) to 5 nm and places the values on the 95 grid points; false
// (out empty) without samples.
bool PlaceOnColourGrid(const std::vector<double>& x, const std::vector<double>& y, std::vector<double>& out);

// The largest lamp file read: 65535 pairs (the most a re-binned spectrum holds) of up to
// 128 characters each.
constexpr size_t kMaxLampFileBytes = size_t{8} << 20;

// A lamp file: numbers separated by tabs, blanks, carriage returns or line feeds, taken
// alternately as wavelength and value. False (both arrays empty, why saying so and the
// refusal noted for a message, platform::noteFileRefused) when the file is not a regular
// file of at most kMaxLampFileBytes, cannot be read, holds a number that is not finite
// ("nan", "inf", beyond the range of a double) or holds no pair.
bool ReadLampFile(const std::string& path, std::vector<double>& x, std::vector<double>& y, std::string* why = nullptr);

// LampSpectrum from LampType and LampFile: -1 the lamp file, 0-6 the standard illuminant
// of that column, any other type empty. A lamp file that is refused leaves LampSpectrum
// empty and is said on the standard error stream. 0 only without a record.
int BuildLampSpectrum(CChromixSettingParam* settings);

}  // namespace orvex::colour
