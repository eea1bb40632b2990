/*
 * Moves a comparison's spectra between TAB-separated text lines and the arrays of the data pool.
 * Each writer checks the group first, then emits the names, the titles and one line per point; its
 * reader takes the lines in the same order and stops with FALSE at the first one it cannot store
 * whole. appendKind and takeKind do the work for one kind of block, so writer and reader must list
 * the kinds in the same order. The reflectance manager leaves its section to the framework and
 * checks the names line before reading.
 */
#include "modules/basic/common/compare.h"

#include <cstdlib>

#include "platform/cnumber.h"

namespace orvex::basic {

using framework::CCompareFile;
using framework::CCompareSaveHeader;
using framework::CCompareSaveInfo;

// A line with t TABs gives t + 1 fields. An empty line therefore gives one empty field, and the
// result is never an empty vector.
std::vector<std::string> SplitFields(const std::string& line) {
  std::vector<std::string> out;
  size_t start = 0;
  for (;;) {
    size_t tab = line.find('\t', start);
    if (tab == std::string::npos) {
      out.push_back(line.substr(start));
      return out;
    }
    out.push_back(line.substr(start, tab - start));
    start = tab + 1;
  }
}

namespace {

// "%lf" prints six decimals, so 0.12345678 is written as 0.123457 and comes back rounded.
void appendValue(std::string& line, double v) { line += platform::strformatC("%lf", v); }

// Values of n blocks of one kind at point j; a block the pool does not give ends them.
void appendKind(std::string& line, framework::CSovMesSbMem* pool, int group, int kind, int n, int j, bool last) {
  // With last set, the TAB stands before every value but the first, so three values take two TABs
  // and the line ends on a number. Otherwise a TAB follows each value and the next kind can be
  // appended directly.
  for (int k = 0; k < n; ++k) {
    const double* b = pool->GetBlockDataPtr(group, k, kind);
    if (!b) return;
    if (last && k > 0) line += '\t';
    appendValue(line, b[j]);
    if (!last) line += '\t';
  }
}

// Reads n fields from fields[at..] into the blocks of kind at point j; false when a field
// or block is missing (the rest of the kind is skipped). at moves past the kind's n fields.
bool takeKind(const std::vector<std::string>& fields, size_t& at, framework::CSovMesSbMem* pool, int group,
              int kind, int n, int j) {
  bool ok = true;
  // After a failure the loop runs on only to move at, so the next kind still starts at its own
  // fields. With n = 2 and at = 2, at ends at 4 whether or not the values were stored.
  for (int k = 0; k < n; ++k, ++at) {
    if (!ok) continue;
    double* b = pool->GetBlockDataPtr(group, k, kind);
    if (at >= fields.size() || !b) {
      ok = false;
      continue;
    }
    b[j] = platform::parseDoubleC(fields[at].c_str());
  }
  return ok;
}

// index must be 0 to 4. The words stand in the column order of the file, which WriteData follows
// with its list of kinds.
const char* absWord(int index) {
  static const char* const words[5] = {"Data", "Reference", "Transmittance", "Absorption", "Absorbance"};
  return words[index];
}

}  // namespace

CAbsCompareMng::CAbsCompareMng() {
  type_ = "ABS";
  version_ = "1.00";
}

CAbsCompareMng::~CAbsCompareMng() = default;

void CAbsCompareMng::SetGroupCounts(tagGROUPINFO* info, int n) const {
  if (!info) return;
  const auto c = static_cast<uint16_t>(n);
  info->wSampleCount = info->wResultCount = info->wReferenceCount = info->wResult2Count = info->wResult3Count = c;
}

BOOL CAbsCompareMng::WriteData(CCompareFile& f, const CCompareSaveHeader& header, const CCompareSaveInfo& info) {
  framework::CSovMesSbMem* pool = DataPool();
  tagGROUPINFO gi{};
  if (!pool || info.group == -1 || !pool->GetGroupInformation(info.group, &gi)) return FALSE;
  const double* x = pool->GetGroupDataPtr(info.group, GROUPITEM_XAXIS);
  const double* calib = pool->GetGroupDataPtr(info.group, GROUPITEM_CALIB);
  if (!x || !calib) return FALSE;
  // The names decide how many columns are written, so a group with another number of samples is
  // refused before the first line goes out.
  const int n = static_cast<int>(header.names.size());
  if (gi.wSampleCount != n) return FALSE;
  std::string line = "\t\t";
  // Four rounds end each name with a TAB; the fifth is written apart so that the line ends on a
  // name. The two leading TABs leave the x axis and calibration columns without a name.
  for (int rep = 0; rep < 4; ++rep)
    for (const std::string& name : header.names) line += name + "\t";
  for (int k = 0; k < n; ++k) line += (k ? "\t" : "") + header.names[static_cast<size_t>(k)];
  f.WriteLine(line);
  line = "Wavelength\tCalibration\t";
  for (int w = 0; w < 4; ++w)
    for (int k = 1; k <= n; ++k) line += platform::strformatC("%s%c%d\t", absWord(w), '-', k);
  for (int k = 1; k <= n; ++k) line += platform::strformatC("%s%s%c%d", k > 1 ? "\t" : "", absWord(4), '-', k);
  f.WriteLine(line);
  for (int j = 0; j < gi.wPoints; ++j) {
    line.clear();
    appendValue(line, x[j]);
    line += '\t';
    appendValue(line, calib[j]);
    line += '\t';
    // The order 10, 12, 11, 13, 14 matches the titles Data, Reference, Transmittance, Absorption,
    // Absorbance. Changing it here means changing absWord's use and ReadData with it.
    for (int kind : {10, 12, 11, 13}) appendKind(line, pool, info.group, kind, n, j, false);
    appendKind(line, pool, info.group, 14, n, j, true);
    f.WriteLine(line);
  }
  return TRUE;
}

BOOL CAbsCompareMng::ReadData(CCompareFile& f, CCompareSaveHeader& header, const CCompareSaveInfo& info) {
  framework::CSovMesSbMem* pool = DataPool();
  if (!pool) return FALSE;
  double* x = pool->GetGroupDataPtr(info.group, GROUPITEM_XAXIS);
  double* calib = pool->GetGroupDataPtr(info.group, GROUPITEM_CALIB);
  if (!x || !calib) return FALSE;
  const int n = header.blockCount, p = header.pointCount;
  std::string line;
  if (!f.ReadLine(line)) return FALSE;
  std::vector<std::string> fields = SplitFields(line);
  // The writer's names line holds 2 + 5n fields; a shorter one lost names.
  if (fields.size() < static_cast<size_t>(2 + 5 * n)) return FALSE;
  // The five rounds of names are alike, so the first n after the two empty fields are enough. For
  // n = 2 these are fields 2 and 3 of at least 12.
  header.names.assign(fields.begin() + 2, fields.begin() + 2 + n);
  // The titles line is read only to get past it; the columns are recognised by position.
  if (!f.ReadLine(line)) return FALSE;
  for (int j = 0; j < p; ++j) {
    if (!f.ReadLine(line)) return FALSE;
    fields = SplitFields(line);
    bool ok = fields.size() >= 2;
    if (fields.size() >= 1) x[j] = platform::parseDoubleC(fields[0].c_str());
    if (fields.size() >= 2) calib[j] = platform::parseDoubleC(fields[1].c_str());
    size_t at = 2;
    // takeKind stands before "&& ok" so that it runs for every kind, even after an earlier one
    // failed. The other way round, the short circuit would skip the remaining kinds of the line.
    // Values stored before the FALSE stay in the pool.
    for (int kind : {10, 12, 11, 13, 14}) ok = takeKind(fields, at, pool, info.group, kind, n, j) && ok;
    if (!ok) return FALSE;
  }
  return TRUE;
}

CRefCompareMng::CRefCompareMng() {
  type_ = "REF";
  version_ = "1.00";
}

void CRefCompareMng::SetGroupCounts(tagGROUPINFO* info, int n) const {
  if (!info) return;
  const auto c = static_cast<uint16_t>(n);
  info->wSampleCount = info->wResultCount = info->wReferenceCount = c;
}

BOOL CRefCompareMng::WriteData(CCompareFile& f, const CCompareSaveHeader& header, const CCompareSaveInfo& info) {
  return WriteSpectrumSection(f, header, info);
}

BOOL CRefCompareMng::ReadData(CCompareFile& f, CCompareSaveHeader& header, const CCompareSaveInfo& info) {
  // The names line holds 2 + 3n fields; one that lost a name is refused before reading.
  CCompareFile ahead = f;
  std::string line;
  // With blockCount 2 the line needs 8 fields. The check reads from the copy, and the section
  // reader is then given f itself.
  if (!ahead.ReadLine(line) || SplitFields(line).size() < static_cast<size_t>(2 + 3 * header.blockCount)) return FALSE;
  return ReadSpectrumSection(f, header, info);
}

CStdCompareMng::CStdCompareMng() {
  type_ = "STD";
  version_ = "1.00";
}

BOOL CStdCompareMng::WriteData(CCompareFile& f, const CCompareSaveHeader& header, const CCompareSaveInfo& info) {
  framework::CSovMesSbMem* pool = DataPool();
  tagGROUPINFO gi{};
  if (!pool || info.group == -1 || !pool->GetGroupInformation(info.group, &gi)) return FALSE;
  const double* x = pool->GetGroupDataPtr(info.group, GROUPITEM_XAXIS);
  if (!x) return FALSE;
  const int n = static_cast<int>(header.names.size());
  if (gi.wSampleCount != n) return FALSE;
  std::string line = "\t";
  // The TAB goes before every name but the first, so n names after the leading TAB make exactly 1
  // + n fields, the number ReadData asks for.
  for (int k = 0; k < n; ++k) line += (k ? "\t" : "") + header.names[static_cast<size_t>(k)];
  f.WriteLine(line);
  line = "Wavelength\t";
  for (int k = 1; k <= n; ++k) line += platform::strformatC("%s%s%c%d", k > 1 ? "\t" : "", "Data", '-', k);
  f.WriteLine(line);
  for (int j = 0; j < gi.wPoints; ++j) {
    line.clear();
    appendValue(line, x[j]);
    line += '\t';
    appendKind(line, pool, info.group, 10, n, j, true);
    f.WriteLine(line);
  }
  return TRUE;
}

BOOL CStdCompareMng::ReadData(CCompareFile& f, CCompareSaveHeader& header, const CCompareSaveInfo& info) {
  framework::CSovMesSbMem* pool = DataPool();
  if (!pool) return FALSE;
  double* x = pool->GetGroupDataPtr(info.group, GROUPITEM_XAXIS);
  if (!x) return FALSE;
  const int n = header.blockCount, p = header.pointCount;
  std::string line;
  if (!f.ReadLine(line)) return FALSE;
  std::vector<std::string> fields = SplitFields(line);
  // One empty field stands above the x axis, hence 1 + n: three blocks need at least four fields,
  // and the names start at field 1.
  if (fields.size() < static_cast<size_t>(1 + n)) return FALSE;
  header.names.assign(fields.begin() + 1, fields.begin() + 1 + n);
  if (!f.ReadLine(line)) return FALSE;
  for (int j = 0; j < p; ++j) {
    if (!f.ReadLine(line)) return FALSE;
    fields = SplitFields(line);
    if (fields.empty()) return FALSE;
    x[j] = platform::parseDoubleC(fields[0].c_str());
    size_t at = 1;
    // There is only one kind, so the first missing value ends the reading at once. The x value of
    // that point has already been stored by then.
    if (!takeKind(fields, at, pool, info.group, 10, n, j)) return FALSE;
  }
  return TRUE;
}

}  // namespace orvex::basic
