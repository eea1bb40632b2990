// The arithmetic of the wavelength calibration dialog: peaks of a measured spectrum, the
// jump from the channel cursor to the next peak above a threshold, the texts of the
// assigned list and of the turret list, and the fitted polynomial.
#pragma once

#include <string>
#include <vector>

namespace orvex::device::wavecalib {

// Channels where y stops rising: a flat top counts at its first point, a maximum at the
// last value never counts; fewer than 3 values have none.
std::vector<int> FindPeaks(const std::vector<double>& y);

// The position in peaks of the last peak at or below channel; -1 when there is none.
int ReferencePeak(const std::vector<int>& peaks, int channel);

// The channel of the nearest peak strictly left (direction < 0) or right (direction > 0)
// of channel whose y is at or above threshold; -1 when there is none.
int JumpToPeak(const std::vector<double>& y, int channel, double threshold, int direction);

// An entry of the assigned list: "%d : %d ch = %g nm", or "%d : %d ch =" without a
// wavelength; assigned entries are prefixed "*".
std::string EntryText(int position, int channel, bool hasWavelength, double wavelength, bool assigned);

// The turret list text of a grating: its name cut after the first "g", "/", the groove
// text.
std::string TurretText(const std::string& gratingName, const std::string& grooveText);

// c0 + c1 i + ... + cd i^d, the powers of i by repeated squaring.
double EvaluatePolynomial(const std::vector<double>& coefficients, int i);

}  // namespace orvex::device::wavecalib
