// The standard-LED files of a folder and the values the standard dialogs compute: the
// file reader, the folder listing, the history lines, and both live values. Plain
// functions without state.
#pragma once

#include <ctime>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orvex::dazu {

// One standard's file: lines 1 to 3 and the coefficient its last history line stores.
struct StandardLedFile {
  std::string line1, line2, line3;
  // A positive finite number read from the last line after line 3; none otherwise.
  std::optional<double> storedCoeff;
};

// The file's lines (CR LF or LF); a file of three lines or fewer stores no coefficient.
// With coefField the last line's number follows "coef" by 7 characters (or starts at its
// seventh character); without it no coefficient is read.
StandardLedFile ParseStandardLed(std::string_view text, bool coefField);
// The file read whole; nothing when it cannot be read.
std::optional<StandardLedFile> ReadStandardLed(const std::string& path, bool coefField);

// A folder setting's text as a folder: '\' and '/' separate, a trailing one is dropped.
std::string StandardFolder(std::string_view setting);
// The names of the folder's "*.txt" files (up to the first '.'), sorted; none for a
// missing folder.
std::vector<std::string> ListStandards(std::string_view folderSetting);
// The file of a standard: folder, name, ".txt".
std::string StandardPath(std::string_view folderSetting, std::string_view name);

// "%d/%02d/%02d %02d:%02d coef = %.3f" (watt: "... StandardCoeff2 = %.3f").
std::string HistoryLine(const std::tm& local, double coefficient, bool watt);
// Appends line and CR LF to an existing regular file; never creates one. False when the
// file cannot be opened for writing or the write fails.
bool AppendHistory(const std::string& path, const std::string& line);

// A number of a standard's text that may be taken: positive and finite (atof-like).
std::optional<double> PositiveNumber(std::string_view text);

// The radiant value behind the luminous value v under the spectrum's shape: the spectrum
// on the 1-nm grid, normalised at the grid point nearest 555 nm (within 360..830 nm, the
// earlier on a tie), weighted by the 1931 y-bar, a = v / (683 S), the sum of a N. 0 for
// a descending axis, a grid of fewer than two points, a zero at the reference or a
// spectrum outside 360..830 nm.
double StandardLiveValue(std::span<const double> x, std::span<const double> y, double v);

}  // namespace orvex::dazu
