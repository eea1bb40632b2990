/*
 * Writes a comparison group as TAB-separated text and reads it back into the group's memory. The
 * text has a line of names, a line of titles such as "Data-1", and one line per point with
 * wavelength, calibration and the block values. The titles carry kind and entry, so ReadData finds
 * each column's block from its title and not from its position. A block that does not exist is
 * written as an empty field, which the reader skips. Numbers go through WriteFixed6 first, with
 * slower library routines for what it declines.
 */
#include "modules/flash/files/flash_compare.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/cnumber.h"

namespace orvex::flash {

using framework::CCompareFile;
using framework::CCompareSaveHeader;
using framework::CCompareSaveInfo;

namespace {

// Titles of the value columns (strings 10012 to 10022 and 10014) and their kinds.
struct Column {
  const char* title;
  int kind;
};
constexpr Column kSpectra[4] = {{"Data", 10}, {"Reference", 12}, {"Emission", 15}, {"Dark", 16}};
constexpr const char* kFileTitles[6] = {"File1", "File2", "File3", "File4", "File5", "File6"};
constexpr Column kResult = {"Result", 11};

// "%lf" of a value.
void appendValue(std::string& out, double v) {
  // Large enough for the longest double in this format: a sign, 309 digits, the point and six
  // decimals make 317 characters.
  char buffer[400];
  if (char* end = WriteFixed6(buffer, v)) {
    out.append(buffer, end);
    return;
  }
  auto r = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed, 6);
  if (r.ec == std::errc()) out.append(buffer, r.ptr);
  else platform::appendFixedC(out, v, 6);
}

// The next field of a line (the part before the next TAB; the line's end ends the last):
// false when the line is used up. SplitFirstToken's rule on a position instead of a copy.
bool nextToken(const std::string& line, size_t& pos, const char*& start, size_t& length) {
  // A TAB at the very end still yields one last empty field, which is how a missing last block is
  // kept. For "a" followed by a TAB the calls give "a", then an empty field, then false; an empty
  // line gives false at once.
  if (pos > line.size() || (pos == line.size() && (pos == 0 || line[pos - 1] != '\t'))) return false;
  size_t tab = line.find('\t', pos);
  if (tab == std::string::npos) tab = line.size();
  start = line.data() + pos;
  length = tab - pos;
  pos = tab + 1;
  return true;
}

// A field as a number: the whole field a decimal; false otherwise.
bool fieldNumber(const char* start, size_t length, double* v) {
  // The whole field must be used up, so "12x" is not taken as 12.
  auto r = std::from_chars(start, start + length, *v);
  if (r.ec == std::errc() && r.ptr == start + length) return true;
  // Signs and forms from_chars leaves to the C library ("+1", " 1").
  char* end = nullptr;
  // The field is not terminated inside the line, so the C-style parser needs a copy.
  const std::string text(start, length);
  *v = platform::parseDoubleC(text.c_str(), &end);
  return length > 0 && end == text.c_str() + text.size();
}

}  // namespace

// Writes the value with six decimals using integers only and returns the position behind the last
// character; no terminating zero is added. At most 20 characters are written. Null means nothing
// was written and the caller must format the value another way.
char* WriteFixed6(char* out, double value) {
  // The negated comparison also turns away NaN. The limit keeps the millionths below 1e18, so they
  // fit in 64 bits.
  if (!(std::fabs(value) < 1e12) || value == 0.0) return nullptr;
  // |value| = m * 2^-shift exactly; below 1e12 (< 2^40) shift is at least 13.
  const uint64_t bits = std::bit_cast<uint64_t>(value);
  const int exponent = static_cast<int>((bits >> 52) & 0x7FF);
  if (exponent == 0) return nullptr;  // subnormal
  // Adds the leading 1 that a normal double does not store.
  const uint64_t m = (bits & ((uint64_t{1} << 52) - 1)) | (uint64_t{1} << 52);
  const int shift = 1075 - exponent;
  // Keeps the shifts below inside 128 bits; extremely small values are left to the caller.
  if (shift < 1 || shift > 120) return nullptr;
  // The value in millionths, rounded: m * 10^6 < 2^73.
  const unsigned __int128 scaled = static_cast<unsigned __int128>(m) * 1000000u;
  uint64_t q = static_cast<uint64_t>(scaled >> shift);
  const unsigned __int128 rest = scaled & ((static_cast<unsigned __int128>(1) << shift) - 1);
  const unsigned __int128 half = static_cast<unsigned __int128>(1) << (shift - 1);
  // Rounds to nearest, and an exact tie to the even digit: 0.0078125 is 7812.5 millionths and
  // becomes 0.007812, while 0.0234375 is 23437.5 and becomes 0.023438.
  if (rest > half || (rest == half && (q & 1))) ++q;
  char* p = out;
  if (value < 0) *p++ = '-';
  uint64_t whole = q / 1000000;
  uint32_t fraction = static_cast<uint32_t>(q % 1000000);
  char digits[20];
  int n = 0;
  // Digits come out lowest first and are then copied in reverse. The loop runs at least once, so
  // values below 1 get their leading 0.
  do {
    digits[n++] = static_cast<char>('0' + whole % 10);
    whole /= 10;
  } while (whole);
  while (n) *p++ = digits[--n];
  *p++ = '.';
  // Filled from the right so that leading zeros stay: a fraction of 5 becomes 000005.
  for (int k = 5; k >= 0; --k) {
    p[k] = static_cast<char>('0' + fraction % 10);
    fraction /= 10;
  }
  return p + 6;
}

// Gives every kind the same count, narrowed to 16 bits.
void CFlashCompareMng::SetGroupCounts(tagGROUPINFO* info, int n) const {
  if (!info) return;
  const auto c = static_cast<uint16_t>(n);
  info->wSampleCount = info->wResultCount = info->wReferenceCount = c;
  info->wEmissionCount = info->wDarkCount = c;
  for (uint16_t& e : info->wExtraCount) e = c;
}

BOOL CFlashCompareMng::WriteData(CCompareFile& f, const CCompareSaveHeader& h, const CCompareSaveInfo& info) {
  framework::CSovMesSbMem* pool = DataPool();
  tagGROUPINFO gi{};
  if (!pool || !pool->GetGroupInformation(info.group, &gi)) return FALSE;
  const double* x = pool->GetGroupDataPtr(info.group, GROUPITEM_XAXIS);
  const double* calib = pool->GetGroupDataPtr(info.group, GROUPITEM_CALIB);
  if (!x || !calib) return FALSE;
  const int n = h.blockCount, p = h.pointCount;
  // Each of the n entries needs a name, as the first line is built from them.
  if (n < 0 || static_cast<int>(h.names.size()) < n) return FALSE;
  // The columns: (kind, count of that kind's blocks) in the order written.
  std::vector<std::pair<std::string, int>> groups;  // title, kind
  for (const Column& c : kSpectra) groups.emplace_back(c.title, c.kind);
  // File columns appear only for kinds the group holds; File1 to File6 are kinds 100 to 105.
  for (int k = 0; k < 6; ++k)
    if (gi.wExtraCount[k] != 0) groups.emplace_back(kFileTitles[k], 100 + k);
  groups.emplace_back(kResult.title, kResult.kind);
  std::vector<const double*> blocks;
  for (const auto& g : groups) {
    const int count = pool->GetBlockCount(info.group, g.second);
    // A kind with fewer than n blocks is filled up with nulls, so every group keeps n columns and
    // the values stay under their titles.
    for (int e = 0; e < n; ++e) blocks.push_back(e < count ? pool->GetBlockDataPtr(info.group, e, g.second) : nullptr);
  }
  // Reserves about 12 characters per value to avoid repeated growth: 1000 points with ten block
  // columns ask for 144000 plus 4096.
  f.Reserve(f.Text().size() + static_cast<size_t>(p) * (2 + blocks.size()) * 12 + 4096);
  // This TAB and the one before the first name leave two empty fields above Wavelength and
  // Calibration. The names then repeat for each group: with A and B the line goes on A, B, A, B.
  std::string line = "\t";
  for (size_t g = 0; g < groups.size(); ++g)
    for (int e = 0; e < n; ++e) {
      line += '\t';
      line += h.names[static_cast<size_t>(e)];
    }
  f.WriteLine(line);
  line = "Wavelength\tCalibration";
  for (const auto& g : groups)
    for (int e = 1; e <= n; ++e) line += platform::strformatC("\t%s%c%d", g.first.c_str(), '-', e);
  f.WriteLine(line);
  for (int j = 0; j < p; ++j) {
    line.clear();
    appendValue(line, x[j]);
    line += '\t';
    appendValue(line, calib[j]);
    for (const double* b : blocks) {
      line += '\t';
      if (b) appendValue(line, b[j]);
    }
    f.WriteLine(line);
  }
  return TRUE;
}

// The group must already exist with its blocks and room for pointCount points, as nothing is
// created here. Values go straight into the pool while the rows are read, so a FALSE after the
// titles can leave part of them replaced.
BOOL CFlashCompareMng::ReadData(CCompareFile& f, CCompareSaveHeader& h, const CCompareSaveInfo& info) {
  framework::CSovMesSbMem* pool = DataPool();
  if (!pool) return FALSE;
  double* x = pool->GetGroupDataPtr(info.group, GROUPITEM_XAXIS);
  double* calib = pool->GetGroupDataPtr(info.group, GROUPITEM_CALIB);
  if (!x || !calib) return FALSE;
  const int n = h.blockCount, p = h.pointCount;
  std::string line;
  const char* start = nullptr;
  size_t length = 0, pos = 0;
  // Line 1: two empty fields, then the first n names.
  if (!f.ReadLine(line)) return FALSE;
  for (int k = 0; k < 2; ++k)
    if (!nextToken(line, pos, start, length)) return FALSE;
  std::vector<std::string> names;
  // Only the first n names are read; the rest of the line repeats them for the other groups.
  for (int e = 0; e < n; ++e) {
    if (!nextToken(line, pos, start, length)) return FALSE;
    names.emplace_back(start, length);
  }
  // Line 2: the titles give the columns' kinds and entries.
  if (!f.ReadLine(line)) return FALSE;
  pos = 0;
  for (int k = 0; k < 2; ++k)
    if (!nextToken(line, pos, start, length)) return FALSE;
  std::vector<double*> columns;
  while (nextToken(line, pos, start, length)) {
    const std::string title(start, length);
    // "Reference-2" splits into the name Reference and entry 2, which is block index 1.
    const size_t dash = title.rfind('-');
    if (dash == std::string::npos) return FALSE;
    const std::string name = title.substr(0, dash);
    int entry = 0;
    auto r = std::from_chars(title.data() + dash + 1, title.data() + title.size(), entry);
    // The number must fill the rest of the title and lie within 1 to n, so the index passed to the
    // pool below stays in range.
    if (r.ec != std::errc() || r.ptr != title.data() + title.size() || entry < 1 || entry > n) return FALSE;
    int kind = -1;
    for (const Column& c : kSpectra)
      if (name == c.title) kind = c.kind;
    for (int k = 0; k < 6; ++k)
      if (name == kFileTitles[k]) kind = 100 + k;
    if (name == kResult.title) kind = kResult.kind;
    if (kind < 0) return FALSE;
    double* b = pool->GetBlockDataPtr(info.group, entry - 1, kind);
    if (!b) return FALSE;
    columns.push_back(b);
  }
  // P lines, each with every field.
  for (int j = 0; j < p; ++j) {
    if (!f.ReadLine(line)) return FALSE;
    pos = 0;
    double v = 0.0;
    if (!nextToken(line, pos, start, length) || !fieldNumber(start, length, &v)) return FALSE;
    x[j] = v;
    if (!nextToken(line, pos, start, length) || !fieldNumber(start, length, &v)) return FALSE;
    calib[j] = v;
    for (double* b : columns) {
      if (!nextToken(line, pos, start, length)) return FALSE;
      // The block keeps the value it had at this point; the field itself must still be present.
      if (length == 0) continue;  // a missing block
      if (!fieldNumber(start, length, &v)) return FALSE;
      b[j] = v;
    }
  }
  // The names are handed over only after every row was read, so a failed read leaves the header's
  // names unchanged.
  h.names = std::move(names);
  return TRUE;
}

}  // namespace orvex::flash
