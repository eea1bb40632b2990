// The hand-made text files a DAZU run reads: the exposure-time table ("ExpTimeTable.txt" in
// the working directory), the time pattern (".tpf"), the level list ("Log Setting File") and
// the angle correction coefficients ("CorrectCoeff.txt" in the working directory). Each
// reader is a plain function over a path; a file that cannot be used leaves its result in
// the "not usable" state it documents and never allocates by a count the file states: the
// entries grow as they are read.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace orvex::dazu {

// ---- Exposure-time table ----

struct ExposureSection {
  std::vector<double> limits;  // mA or mV, ascending
  std::vector<int> times;      // exposure time of each limit
  int defaultTime = 0;         // above the last limit
  int count() const { return static_cast<int>(limits.size()); }
};

struct ExposureTable {
  ExposureSection current;  // [mA]
  ExposureSection voltage;  // [mV]
  bool loaded = false;

  // Reads both sections of the file: true only when both are usable (loaded set). A
  // section is unusable for a Num of 0 or less, a missing or zero ExposureTime<k>, a missing
  // UnderSource<k> or a missing or zero Default.
  bool Load(const std::string& file);
  // The exposure for a level in A (sourceMode 0, [mA]) or V (other, [mV]): the first entry
  // whose limit / 1000 is at or above the level, else the section's default.
  int Lookup(int sourceMode, double level) const;
};
// The table's file: ExpTimeTable.txt in the working directory.
std::string ExposureTableFile();
// One section (false with the section cleared when unusable).
bool LoadExposureSection(const std::string& file, const char* section, ExposureSection& out);

// ---- Time pattern ----

struct TimePatternStep {
  std::string output = "ON";  // "ON" or "OFF"
  int measureNum = 0;
  int sleep = 0;  // seconds
  bool off() const;
};

struct TimePattern {
  static constexpr int kMaxSteps = 30000;
  static constexpr int kMaxLoop = 30000;
  int count = 0, loop = 0;
  std::vector<TimePatternStep> steps;
  // Loop x (sum of MeasureNum + steps "OFF" with MeasureNum 0) + 1, in 64 bits.
  int64_t PlannedPoints() const;
};

// Reads a pattern: 1 when usable, 0 otherwise (pattern then unchanged). Unusable: Num or
// Loop of 0 or less or above 30000, a MeasureNum or Sleep below 0, a step with MeasureNum
// 0 whose Output is not "OFF" (any case).
int ReadTimePattern(const std::string& file, TimePattern& pattern);

// ---- Level list ----

constexpr int kMaxLevelList = 10000;
// Num levels from the commas of List; a list shorter than Num repeats from its first field,
// a field that is no number gives 0. Empty for a missing file or key, a Num of 0 or less or
// above kMaxLevelList.
std::vector<double> ReadLevelList(const std::string& file);

// ---- Correction coefficients ----

// The coefficient file: CorrectCoeff.txt in the working directory.
std::string CorrectionFile();
// Both tables emptied, then one pair per line (LF, CR LF or CR ends a line): the text
// before the first TAB the angle, after it the coefficient; a line without a TAB gives
// (the line as a number, 0). A missing or unreadable file (or one above 8 MiB) leaves both
// empty; false then.
bool ReadCorrectionCoefficients(const std::string& file, std::vector<double>& angles, std::vector<double>& coeffs);

}  // namespace orvex::dazu
