/*
 * Reads and writes calibration text through one pair of functions: readCalibrationText loads a
 * bounded regular file into a string, and writeCalibrationText hands finished text to the
 * platform's replace routine. The value tables parse through readValueTokens, which ignores line
 * structure, while the grating and line-list readers go through readTitledLines, which checks the
 * title and the line count first. A Read builds its result in locals and moves it into the object
 * as its last step, so its failure paths return before any member is touched.
 */
#include "calib_files.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cerrno>
#include <cstring>
#include <new>
#include <string_view>

#include "platform/cnumber.h"
#include "platform/files.h"

namespace orvex::device {
namespace {

using platform::formatC;
using platform::strformatC;

void setError(std::string* error, const char* path, const std::string& what) {
  // A null path is shown as empty quotes, because building a std::string from a null pointer is
  // undefined.
  if (error) *error = std::string("\"") + (path ? path : "") + "\": " + what;
}

// A token as a number: the whole token must be a finite decimal number (surrounding blanks
// allowed); anything else, "nan", "inf", 1e400 and hexadecimal among it, marks the file as
// garbled.
bool tokenValue(std::string_view token, double& value) { return platform::parseFiniteDecimalC(token, value); }

// Splits text at TAB, CR and LF, skipping empty tokens.
std::vector<std::string_view> tokens(std::string_view text) {
  std::vector<std::string_view> out;
  size_t start = 0;
  // The loop runs one step past the last character so that the end of the text closes the final
  // token. A blank is no separator: "1 2" stays one token and then fails as a number.
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == '\t' || text[i] == '\r' || text[i] == '\n') {
      if (i > start) out.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  return out;
}

// Splits text into lines at CR LF, CR or LF; a final line end gives no further line.
std::vector<std::string_view> lines(std::string_view text) {
  std::vector<std::string_view> out;
  size_t start = 0;
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] == '\r' || text[i] == '\n') {
      out.push_back(text.substr(start, i - start));
      // CR LF is consumed as one line end. Counted as two, it would put an empty line after every
      // real one and shift the fixed positions ls[1] and ls[2] that the titled readers use. Truly
      // empty lines are kept.
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      start = ++i;
    } else {
      ++i;
    }
  }
  // Picks up a last line that has no line end.
  if (start < text.size()) out.push_back(text.substr(start));
  return out;
}

// Reads every token of a value file as a number into values.
bool readValueTokens(const char* path, std::vector<double>& values, std::string* error) {
  std::string text;
  if (!readCalibrationText(path, text, error)) return false;
  for (std::string_view token : tokens(text)) {
    double v;
    if (!tokenValue(token, v)) {
      // The token is cut to 40 characters to keep the message short when a file without separators
      // arrives as one huge token.
      setError(error, path, "\"" + std::string(token.substr(0, 40)) + "\" is not a number");
      return false;
    }
    values.push_back(v);
  }
  if (values.empty()) {
    setError(error, path, "the file holds no values");
    return false;
  }
  return true;
}

bool startsWithNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && platform::equalsNoCase(text.substr(0, prefix.size()), prefix);
}

std::string_view trimBlanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// The spelling is part of the file format: Read compares the first line with it exactly and Write
// puts it out, so a changed letter would make existing files unreadable.
const char kGratingTitle[] = "#SOV Spectroscope Grating Infomation";
const char kLineListTitle[] = "// Spectral lines for wavelength calibration //";

}  // namespace

// The lines of a file whose first line must be title and that holds at least three lines
// (title, name line, third line); text keeps the bytes the lines point into.
static bool readTitledLines(const char* path, const char* title, const char* kind, std::string& text,
                            std::vector<std::string_view>& ls, std::string* error) {
  if (!readCalibrationText(path, text, error)) return false;
  ls = lines(text);
  // The comparison is exact, so a title with different case or a trailing blank is refused.
  if (ls.empty() || ls[0] != title) {
    setError(error, path, std::string("is not ") + kind + " (first line differs)");
    return false;
  }
  if (ls.size() < 3) {
    setError(error, path, "the file is cut short (its second or third line is missing)");
    return false;
  }
  return true;
}

// text is assigned only after all checks have passed; on failure the caller's string keeps its old
// content.
bool readCalibrationText(const char* path, std::string& text, std::string* error) {
  if (!path || !*path) {
    if (error) *error = "no file name given";
    return false;
  }
  std::string why;
  int fd = orvex::platform::openRegularFile(path, &why);
  // The start of the reason text is what tells a directory or device from other open failures, so
  // this string must match the wording openRegularFile uses.
  if (fd < 0 && why.rfind("not a regular file", 0) == 0) {
    setError(error, path, "is not a file");
    return false;
  }
  FILE* f = fd < 0 ? nullptr : fdopen(fd, "rb");
  if (!f) {
    // When fdopen fails the descriptor still belongs to this function and must be closed here.
    // After it succeeds, fclose closes both.
    if (fd >= 0) ::close(fd);
    setError(error, path, "cannot be opened (" + why + ")");
    return false;
  }
  struct stat st {};
  // The type and size are taken from the open descriptor, not from the path, so they belong to the
  // very file that is read below.
  if (fstat(fileno(f), &st) != 0 || !S_ISREG(st.st_mode)) {
    fclose(f);
    setError(error, path, "is not a file");
    return false;
  }
  // Checked before the buffer is sized, so the limit also bounds the memory requested. A file of
  // exactly 8388608 bytes still passes.
  if (static_cast<size_t>(st.st_size) > kMaxCalibrationFileBytes) {
    fclose(f);
    setError(error, path, strformatC("is too large (%lld bytes, at most %zu)", static_cast<long long>(st.st_size),
                                     kMaxCalibrationFileBytes));
    return false;
  }
  std::string data;
  try {
    data.resize(static_cast<size_t>(st.st_size));
  } catch (const std::bad_alloc&) {
    fclose(f);
    setError(error, path, "no memory for the file");
    return false;
  }
  // An empty file is not an error here and gives empty text. readValueTokens and readTitledLines
  // then refuse it, while CBadPixelData::Read takes it as two empty lists.
  size_t got = data.empty() ? 0 : fread(data.data(), 1, data.size(), f);
  // A file that grows while it is read is taken as too large, not silently cut.
  bool more = fgetc(f) != EOF;
  // The error flag has to be fetched before fclose, which ends the stream's life.
  bool failed = ferror(f) != 0;
  fclose(f);
  // A file that shrank after fstat gives fewer bytes than its recorded size and is refused here
  // too.
  if (failed || got != data.size()) {
    setError(error, path, "could not be read");
    return false;
  }
  if (more) {
    setError(error, path, "changed while it was read");
    return false;
  }
  text = std::move(data);
  return true;
}

int writeCalibrationText(const char* path, const std::string& text) {
  if (!path || !*path) return kWriteNoPath;
  // Written beside the target and renamed over it, so the old file survives a failed write.
  if (text.empty() || !platform::replaceFileContents(path, text.data(), text.size())) return kWriteFailed;
  return kWriteOk;
}

// ---- CCalibArray

bool CCalibArray::MakeIndex(int count) {
  // A count of zero or less is refused and the present axis stays.
  if (count <= 0) return false;
  values_.resize(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) values_[static_cast<size_t>(i)] = i;
  return true;
}

bool CCalibArray::Set(const std::vector<double>& values) {
  values_ = values;
  return true;
}

// out is overwritten even when the axis is empty; the result tells whether it holds anything.
bool CCalibArray::Get(std::vector<double>& out) const {
  out = values_;
  return !values_.empty();
}

bool CCalibArray::Read(const char* path, std::string* error) {
  std::vector<double> values;
  if (!readValueTokens(path, values, error)) return false;
  values_ = std::move(values);
  return true;
}

int CCalibArray::Write(const char* path) const {
  if (!path) return kWriteNoPath;
  if (values_.empty()) return kWriteNothing;
  std::string text;
  // The longest finite double needs 309 digits before the point; with sign, point, six decimals,
  // CR LF and terminator that is 320 bytes, which fits. Values are rounded to six decimals, so
  // 0.0000001 is stored as 0.000000.
  char line[400];
  for (double v : values_) {
    formatC(line, sizeof line, "%.6f\r\n", v);
    text += line;
  }
  return writeCalibrationText(path, text);
}

// ---- CCalibPairArray

bool CCalibPairArray::MakeIndex(int count) {
  // Clearing comes first, so a count of zero or less leaves an empty table and still returns true,
  // unlike CCalibArray::MakeIndex.
  x_.clear();
  y_.clear();
  for (int i = 0; i < count; ++i) {
    x_.push_back(i);
    y_.push_back(1.0);
  }
  return true;
}

// The two lengths are not compared here; Write uses the shorter one and drops the surplus.
bool CCalibPairArray::Set(const std::vector<double>& x, const std::vector<double>& y) {
  x_ = x;
  y_ = y;
  return true;
}

bool CCalibPairArray::Get(std::vector<double>& x, std::vector<double>& y) const {
  x = x_;
  y = y_;
  return !x_.empty() && !y_.empty();
}

bool CCalibPairArray::Read(const char* path, std::string* error) {
  std::vector<double> values;
  if (!readValueTokens(path, values, error)) return false;
  if (values.size() % 2 != 0) {
    setError(error, path, "the last value has no partner (the file is cut short)");
    return false;
  }
  std::vector<double> x, y;
  x.reserve(values.size() / 2);
  y.reserve(values.size() / 2);
  // Values pair up by position alone, whatever the line breaks: 1, 2, 3, 4 gives x 1, 3 and y 2,
  // 4.
  for (size_t i = 0; i < values.size(); i += 2) {
    x.push_back(values[i]);
    y.push_back(values[i + 1]);
  }
  x_ = std::move(x);
  y_ = std::move(y);
  return true;
}

int CCalibPairArray::Write(const char* path) const {
  if (!path) return kWriteNoPath;
  size_t n = std::min(x_.size(), y_.size());
  if (n == 0) return kWriteNothing;
  std::string text;
  // Room for two of the longest numbers, a TAB, CR LF and the terminator, 638 bytes together.
  char line[800];
  for (size_t i = 0; i < n; ++i) {
    formatC(line, sizeof line, "%.6f\t%.6f\r\n", x_[i], y_[i]);
    text += line;
  }
  return writeCalibrationText(path, text);
}

// ---- CBadPixelData

bool CBadPixelData::GetList(int head, std::vector<double>& out) const {
  if (head == 1) {
    out = firstHead_;
    return true;
  }
  if (head == 2) {
    out = secondHead_;
    return true;
  }
  return false;
}

bool CBadPixelData::Read(const char* path, std::string* error) {
  std::string text;
  if (!readCalibrationText(path, text, error)) return false;
  std::vector<double> lists[2];
  int headers = 0;
  for (std::string_view token : tokens(text)) {
    // Only the beginning of the token is compared. The sections are told apart by their order, and
    // a number inside the header is not looked at.
    if (startsWithNoCase(token, "[SENSOR")) {
      if (++headers > 2) {
        setError(error, path, "more than two [SENSOR] sections");
        return false;
      }
      continue;
    }
    double v;
    if (!tokenValue(token, v)) {
      setError(error, path, "\"" + std::string(token.substr(0, 40)) + "\" is not a channel number");
      return false;
    }
    // Values before the first header, or in a file without headers, go to the first head.
    // "[SENSOR1]", 5, 9, "[SENSOR2]", 7 gives the lists 5, 9 and 7.
    lists[headers == 2 ? 1 : 0].push_back(v);
  }
  firstHead_ = std::move(lists[0]);
  secondHead_ = std::move(lists[1]);
  return true;
}

// ---- CGratingInfo

void CGratingInfo::Clear() {
  pluginName.clear();
  gratingText.clear();
  for (auto& e : entries) e = tagGRATINGENTRY{};
}

bool CGratingInfo::SetEntry(int index, int used, const char* name, double dispersion, int centreChannel) {
  if (index < 0 || index >= kEntries) return false;
  entries[index].used = used;
  entries[index].name = name ? name : "";
  entries[index].dispersion = dispersion;
  entries[index].centreChannel = centreChannel;
  return true;
}

bool CGratingInfo::BuildAxis(int index, double centreWavelength, int channels, std::vector<double>& out) const {
  if (index < 0 || index >= kEntries) return false;
  const tagGRATINGENTRY& e = entries[index];
  // An unused entry or a centre channel outside these bounds is refused before anything is
  // appended, so out is unchanged on failure.
  if (!e.used || channels < e.centreChannel || e.centreChannel < 0) return false;
  const int c = e.centreChannel;
  const double d = e.dispersion;
  // With centre channel 2, dispersion 0.5, wavelength 500 and 4 channels the axis is 499, 499.5,
  // 500, 500.5. Multiplying from the centre, rather than adding step by step, keeps rounding
  // errors from piling up.
  for (int i = 0; i < c; ++i) out.push_back(centreWavelength - (c - i) * d);
  out.push_back(centreWavelength);
  for (int i = c + 1; i < channels; ++i) out.push_back(centreWavelength + (i - c) * d);
  return true;
}

bool CGratingInfo::Read(const char* path, std::string* error) {
  std::string text;
  std::vector<std::string_view> ls;
  if (!readTitledLines(path, kGratingTitle, "a grating information file", text, ls, error)) return false;
  if (!startsWithNoCase(ls[1], "DLL\t")) {
    setError(error, path, "the second line does not begin with \"DLL\" and a TAB");
    return false;
  }
  CGratingInfo info;
  info.pluginName = std::string(ls[1].substr(4));
  {
    std::string_view l = ls[2];
    size_t first = l.find(',');
    // The text between the first and second comma is kept: "No.1,abc,xyz" gives "abc". Without a
    // second comma the rest of the line is taken, and without a first one the text stays empty.
    if (first != std::string_view::npos) {
      std::string_view rest = l.substr(first + 1);
      info.gratingText = std::string(rest.substr(0, rest.find(',')));
    }
  }
  // Entries fill up in file order from index 0, and an empty line takes up no entry. Reading stops
  // once all are filled, so later lines are not even checked.
  int next = 0;
  for (size_t i = 3; i < ls.size() && next < kEntries; ++i) {
    std::string_view l = ls[i];
    if (l.empty()) continue;
    std::string_view fields[4];
    int n = 0;
    // Splits at the first three commas only. Further commas stay in the fourth field, which then
    // fails the number check.
    while (n < 3) {
      size_t comma = l.find(',');
      if (comma == std::string_view::npos) break;
      fields[n++] = l.substr(0, comma);
      l = l.substr(comma + 1);
    }
    fields[n++] = l;
    double dispersion;
    double centre;
    // The centre channel is checked as a double before it becomes an int.
    if (n < 4 || !tokenValue(fields[2], dispersion) || !tokenValue(fields[3], centre) || centre < INT_MIN ||
        centre > INT_MAX || centre != std::trunc(centre)) {
      // i counts from 0, while the message counts lines from 1.
      setError(error, path, strformatC("grating line %zu is not \"No.1,name,dispersion,centre channel\"", i + 1));
      return false;
    }
    info.entries[next++] = tagGRATINGENTRY{1, std::string(fields[1]), dispersion, static_cast<int>(centre)};
  }
  *this = std::move(info);
  return true;
}

int CGratingInfo::Write(const char* path) const {
  if (!path) return kWriteNoPath;
  std::string text = std::string(kGratingTitle) + "\r\n";
  text += "DLL\t" + pluginName + "\r\n";
  text += "No.1," + gratingText + "\r\n";
  for (const auto& e : entries) {
    if (!e.used) continue;
    // The dispersion keeps six significant digits, so 0.12345678 is written as 0.123457.
    text += strformatC("No.1,%s,%.6g,%d\r\n", e.name.c_str(), e.dispersion, e.centreChannel);
  }
  return writeCalibrationText(path, text);
}

// ---- CIntensityLineData

void CIntensityLineData::Clear() {
  description.clear();
  name.clear();
  wavelengths.clear();
}

bool CIntensityLineData::Read(const char* path, std::string* error) {
  std::string text;
  std::vector<std::string_view> ls;
  if (!readTitledLines(path, kLineListTitle, "a spectral-line list", text, ls, error)) return false;
  CIntensityLineData data;
  {
    std::string line(ls[1]);
    // No scanned field can be longer than the line itself, so a buffer of that size plus a
    // terminator holds it.
    std::string a(line.size() + 1, '\0'), b(line.size() + 1, '\0');
    int got = platform::scanC(line.c_str(), "// %s : %s //", a.data(), b.data());
    // Going through c_str() ends the string at the scanned terminator; copying the whole buffer
    // would bring its zero padding along.
    if (got >= 1) data.name = std::string(trimBlanks(a.c_str()));
    if (got >= 2) data.description = std::string(trimBlanks(b.c_str()));
  }
  // Starts at the fourth line. The third must exist, but its content is not read.
  for (size_t i = 3; i < ls.size(); ++i) {
    double v = 0.0;
    // A blank line is no error and adds 0.0, so wavelengths[k] always comes from the line with
    // index k + 3.
    if (!trimBlanks(ls[i]).empty() && !tokenValue(trimBlanks(ls[i]), v)) {
      setError(error, path, strformatC("line %zu is not a wavelength", i + 1));
      return false;
    }
    data.wavelengths.push_back(v);
  }
  *this = std::move(data);
  return true;
}

}  // namespace orvex::device
