/*
 * Turns the operator's text files into tables in memory. The exposure table, the time pattern and
 * the level list are read as sections and keys through a ProfileSnapshot; the coefficient file is
 * split by hand into lines and TABs. Each read opens its file anew and no state is shared between
 * the readers. An ExposureTable has to be loaded before Lookup gives times from the file, and
 * Lookup relies on the ascending order the loading step makes.
 */
#include "aux_files.h"

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <numeric>

#include "platform/cnumber.h"
#include "platform/files.h"
#include "platform/profile.h"

namespace orvex::dazu {

namespace {

// When the working directory cannot be read, the bare name is returned, which still opens relative
// to it. The test for a trailing '/' keeps the root directory from giving "//name".
std::string workingFile(const char* name) {
  char dir[4096];
  if (!::getcwd(dir, sizeof dir)) return name;
  std::string path(dir);
  if (path.empty() || path.back() != '/') path += '/';
  return path + name;
}

bool equalsNoCase(const std::string& a, const char* b) {
  const size_t n = std::strlen(b);
  if (a.size() != n) return false;
  for (size_t i = 0; i < n; ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

}  // namespace

// ---- Exposure-time table ----

std::string ExposureTableFile() { return workingFile("ExpTimeTable.txt"); }

// The result is cleared first and filled only after the last check has passed, so a false return
// leaves no half-read section behind.
bool LoadExposureSection(const std::string& file, const char* section, ExposureSection& out) {
  out = ExposureSection{};
  const platform::ProfileSnapshot ini(file);
  const int num = ini.integer(section, "Num", 0);
  if (num <= 0) return false;
  // Entries as read, in file order; a count the file states is never allocated up front.
  std::vector<std::pair<double, int>> entries;
  for (int k = 1; k <= num; ++k) {
    const std::string number = std::to_string(k);
    const int time = ini.integer(section, "ExposureTime" + number, 0);
    if (time == 0) return false;
    // The default handed to the read marks an absent key, so a limit written as 0 is still
    // accepted as a limit.
    static const char kMissing[] = "SOV_DAZU_EXPOSURETIME";
    const std::string limit = ini.string(section, "UnderSource" + number, kMissing);
    if (limit == kMissing) return false;
    entries.emplace_back(platform::toDoubleC(limit.c_str()), time);
  }
  const int def = ini.integer(section, "Default", 0);
  if (def == 0) return false;
  // Ascending limits; of equal limits the one read last comes first.
  std::reverse(entries.begin(), entries.end());
  // The sort has to be stable to keep the reversed order among equal limits. Entries (20, a), (10,
  // b), (20, c) become (10, b), (20, c), (20, a), and Lookup then finds c for 20.
  std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& [limit, time] : entries) {
    out.limits.push_back(limit);
    out.times.push_back(time);
  }
  out.defaultTime = def;
  return true;
}

// The voltage section is cleared here because a failing "mA" section returns before it is read. A
// failing "mV" section leaves current filled, so loaded is what tells whether the table is usable.
bool ExposureTable::Load(const std::string& file) {
  loaded = false;
  voltage = ExposureSection{};
  if (!LoadExposureSection(file, "mA", current)) return false;
  if (!LoadExposureSection(file, "mV", voltage)) return false;
  loaded = true;
  return true;
}

// With limits 10 and 100 a level of 0.05 passes over 0.01 and takes the time of 100; a level of
// 0.2 gets the default. An empty section gives its defaultTime, which is 0 after clearing.
int ExposureTable::Lookup(int sourceMode, double level) const {
  const ExposureSection& s = sourceMode == 0 ? current : voltage;
  for (int k = 0; k < s.count(); ++k)
    if (s.limits[k] / 1000.0 >= level) return s.times[k];
  return s.defaultTime;
}

// ---- Time pattern ----

bool TimePatternStep::off() const { return equalsNoCase(output, "OFF"); }

// An "OFF" step without measurements still counts one point. Steps of 5 and "OFF" 0 with a loop of
// 3 plan 3 x 6 + 1 = 19 points. The loop is widened before the product so that it cannot overflow
// an int.
int64_t TimePattern::PlannedPoints() const {
  int64_t sum = 0;
  for (const TimePatternStep& s : steps) sum += s.measureNum == 0 && s.off() ? 1 : s.measureNum;
  return static_cast<int64_t>(loop) * sum + 1;
}

int ReadTimePattern(const std::string& file, TimePattern& pattern) {
  const platform::ProfileSnapshot ini(file);
  // Everything is read into a local pattern and moved out at the end, which is how a refused file
  // leaves the caller's pattern unchanged.
  TimePattern read;
  read.count = ini.integer("TimeCount", "Num", 0);
  if (read.count <= 0 || read.count > TimePattern::kMaxSteps) return 0;
  read.loop = ini.integer("TimeCount", "Loop", 0);
  if (read.loop <= 0 || read.loop > TimePattern::kMaxLoop) return 0;
  for (int i = 0; i < read.count; ++i) {
    // Sections are numbered from 0 (TimeMeasure0), unlike the exposure keys, which start at 1.
    const std::string section = "TimeMeasure" + std::to_string(i);
    TimePatternStep step;
    step.output = ini.string(section, "Output", "ON");
    step.measureNum = ini.integer(section, "MeasureNum", 0);
    if (step.measureNum < 0) return 0;
    if (step.measureNum == 0 && !step.off()) return 0;
    step.sleep = ini.integer(section, "Sleep", 0);
    if (step.sleep < 0) return 0;
    read.steps.push_back(std::move(step));
  }
  pattern = std::move(read);
  return 1;
}

// ---- Level list ----

std::vector<double> ReadLevelList(const std::string& file) {
  const platform::ProfileSnapshot ini(file);
  const int num = ini.integer("Log", "Num", 0);
  std::vector<double> levels;
  if (num <= 0 || num > kMaxLevelList) return levels;
  const std::string list = ini.string("Log", "List", "");
  size_t pos = 0;
  levels.reserve(static_cast<size_t>(num));
  for (int i = 0; i < num; ++i) {
    const size_t comma = list.find(',', pos);
    // The last field has no comma after it, so it runs to the end of the list and the position
    // returns to the first field. "1,2,3" with a Num of 5 gives 1, 2, 3, 1, 2.
    if (comma == std::string::npos) {
      levels.push_back(platform::toDoubleC(list.c_str() + pos));
      pos = 0;
    } else {
      levels.push_back(platform::toDoubleC(list.substr(pos, comma - pos).c_str()));
      pos = comma + 1;
    }
  }
  return levels;
}

// ---- Correction coefficients ----

std::string CorrectionFile() { return workingFile("CorrectCoeff.txt"); }

// Each line adds one entry to both tables, a blank line included, so they keep equal lengths and
// an index means the same pair in both.
bool ReadCorrectionCoefficients(const std::string& file, std::vector<double>& angles, std::vector<double>& coeffs) {
  angles.clear();
  coeffs.clear();
  constexpr size_t kMaxBytes = size_t{8} << 20;
  std::string text, why;
  if (!platform::readRegularFile(file, text, &why, kMaxBytes)) return false;
  size_t start = 0;
  // A line end at the very end of the text puts start at the text's size and ends the loop, so it
  // adds no extra pair.
  while (start < text.size()) {
    size_t end = text.find_first_of("\r\n", start);
    const size_t stop = end == std::string::npos ? text.size() : end;
    const char* line = text.data() + start;
    const size_t length = stop - start;
    const char* tab = static_cast<const char*>(std::memchr(line, '\t', length));
    if (tab) {
      angles.push_back(platform::toDoubleC(line, static_cast<size_t>(tab - line)));
      coeffs.push_back(platform::toDoubleC(tab + 1, length - static_cast<size_t>(tab + 1 - line)));
    } else {
      angles.push_back(platform::toDoubleC(line, length));
      coeffs.push_back(0.0);
    }
    if (end == std::string::npos) break;
    // CR LF is one line end.
    if (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ++end;
    start = end + 1;
  }
  return true;
}

}  // namespace orvex::dazu
