/*
 * Tests a spectrum against a list of conditions, maps the quantity codes of the four-cursor
 * variant and stores condition sets as text. Both public judgements hand a lambda to
 * evaluateConditions, which turns the cursors into sample indices, asks the lambda for one
 * quantity and stops at the first condition that holds. FormatFindSetupText and ParseFindSetupText
 * deal with strings alone, while WriteFindSetupFile and ReadFindSetupFile add the file access
 * around them. The parser assigns the caller's set only after the complete text has been accepted.
 */
#include "framework/numeric/judge.h"

#include <algorithm>
#include <vector>

#include "framework/numeric/cursor_analysis.h"
#include "platform/cnumber.h"
#include "platform/files.h"

namespace orvex::framework {

namespace {

// The quantity of a condition's type, or false for a type the judgement does not test.
bool quantityOf(int type, const tagSOVMES_RANGE_ANALYSIS& r, double& q) {
  switch (type) {
    case CSovMesJudgeCondition::TYPE_CURSOR1: q = r.y1; return true;
    case CSovMesJudgeCondition::TYPE_CURSOR2: q = r.y2; return true;
    case CSovMesJudgeCondition::TYPE_PEAKCOUNTS: q = r.peakY; return true;
    case CSovMesJudgeCondition::TYPE_PEAKWAVELENGTH: q = r.peakX; return true;
    case CSovMesJudgeCondition::TYPE_PEAKWIDTH: q = r.peakWidth; return true;
    case CSovMesJudgeCondition::TYPE_AREA: q = r.area; return true;
    case CSovMesJudgeCondition::TYPE_TROUGHCOUNTS: q = r.troughY; return true;
    case CSovMesJudgeCondition::TYPE_TROUGHWAVELENGTH: q = r.troughX; return true;
    case CSovMesJudgeCondition::TYPE_TROUGHWIDTH: q = r.troughWidth; return true;
    // Type 2 ends here too. The false becomes -1 in the caller's lambda and ends the whole walk,
    // so later conditions are not tested.
    default: return false;
  }
}

bool holds(int judgeCase, double quantity, double value) {
  switch (judgeCase) {
    // The comparison is exact, with no tolerance: a quantity of 1000.0000001 does not equal 1000.
    case CSovMesJudgeCondition::CASE_EQUAL: return quantity == value;
    case CSovMesJudgeCondition::CASE_BELOW: return quantity < value;
    case CSovMesJudgeCondition::CASE_ABOVE: return quantity > value;
    // An unknown case merely fails to hold, so the walk goes on to the next condition, unlike an
    // unknown type.
    default: return false;
  }
}

bool takesPart(const CSovMesJudgeCondition& c, int unit) { return c.nEnabled && c.nDevice == unit; }

}  // namespace

void CSovMesJudgeData::Copy(const CSovMesJudgeData& o) {
  strName = o.strName;
  strComment = o.strComment;
  // nCount is a public field, so it is clamped to keep the loop inside the array. Conditions from
  // nCount on keep what this set held before.
  nCount = std::clamp(o.nCount, 0, kMaxConditions);
  for (int i = 0; i < nCount; ++i) conditions[i].Copy(o.conditions[i]);
}

int FindNearestIndex(int n, const double* x, double value, double* found) {
  if (found) *found = 0.0;
  if (n <= 1 || !x) return -1;
  // The axis is extended by its own end spacing: x = 400, 401, 403 gives a = 399 and b = 405, so a
  // cursor at 404.5 still finds index 2.
  const double a = 2.0 * x[0] - x[1], b = 2.0 * x[n - 1] - x[n - 2];
  // min and max let the axis run in either direction. The negated test also turns away a NaN
  // value, for which both comparisons are false.
  if (!(value >= std::min(a, b) && value <= std::max(a, b))) return -1;
  int best = 0;
  double bestDistance = (x[0] - value) * (x[0] - value);
  for (int k = 1; k < n; ++k) {
    const double d = (x[k] - value) * (x[k] - value);
    // Squared distances order the samples as plain distances would. The strict comparison keeps
    // the earlier of two equally near samples: 401.5 between 401 and 402 picks 401.
    if (d < bestDistance) {
      best = k;
      bestDistance = d;
    }
  }
  if (found) *found = x[best];
  return best;
}

namespace {

// The walk over the conditions shared by the one-range and the two-range judgement: measure
// (index1, index2, q) answers 1 with the quantity, 0 when the range cannot be analysed (the
// condition is skipped), -1 for a type the judgement does not test (the walk ends with 0).
template <typename Measure>
int evaluateConditions(int count, const CSovMesJudgeCondition conditions[], int unit, int n, const double* x,
                       const double* y, int* sign, Measure measure) {
  if (!x || !y || !conditions || count <= 0 || unit <= 0 || n <= 1) return -1;
  // Separates "nothing to judge for this unit" (-1) from "judged, but nothing matched" (0).
  if (std::none_of(conditions, conditions + count, [unit](const auto& c) { return takesPart(c, unit); })) return -1;
  for (int i = 0; i < count; ++i) {
    const CSovMesJudgeCondition& c = conditions[i];
    if (!takesPart(c, unit)) continue;
    // The indices follow the cursors as stored; they are not put in order when cursor 1 lies above
    // cursor 2.
    const int index1 = FindNearestIndex(n, x, c.dCursor1, nullptr);
    const int index2 = FindNearestIndex(n, x, c.dCursor2, nullptr);
    if (index1 < 0 || index2 < 0) continue;
    double q = 0.0;
    const int measured = measure(c, index1, index2, q);
    if (measured == 0) continue;
    // kNoQuantity is the lowest finite double and would pass nearly every CASE_BELOW test, so it
    // has to be caught before holds sees it.
    if (measured < 0 || q == kNoQuantity) return 0;
    if (!holds(c.nCase, q, c.dValue)) continue;
    if (!sign) return 0;
    *sign = c.nSign;
    // The position counts every entry, also those that took no part: with the first disabled and
    // the second failing, a match on the third answers 3.
    return i + 1;
  }
  return 0;
}

}  // namespace

int EvaluateJudgeConditions(int count, const CSovMesJudgeCondition conditions[], int unit, int n, const double* x,
                            const double* y, int* sign) {
  return evaluateConditions(count, conditions, unit, n, x, y, sign,
                            [&](const CSovMesJudgeCondition& c, int index1, int index2, double& q) {
                              // A fresh, zeroed record for each condition, so no result of an
                              // earlier range carries over. The flags request the two widths,
                              // which quantityOf may be asked for.
                              tagSOVMES_RANGE_ANALYSIS r{};
                              r.flags = ANALYZE_PEAKWIDTH | ANALYZE_TROUGHWIDTH;
                              if (!AnalyzeRange(x, y, n, index1, index2, 100.0, &r)) return 0;
                              return quantityOf(c.nType, r, q) ? 1 : -1;
                            });
}

int EvaluateJudgeConditionsTwoRanges(int count, const CSovMesJudgeCondition conditions[], int unit, int n,
                                     const double* x, const double* y, int* sign) {
  return evaluateConditions(count, conditions, unit, n, x, y, sign,
                            [&](const CSovMesJudgeCondition& c, int index1, int index2, double& q) {
                              tagSOVMES_RANGE_RESULT r{};
                              r.flags = ANALYZE_PEAKWIDTH | ANALYZE_TROUGHWIDTH;
                              // The same index pair serves as both ranges, so the fields of range
                              // 1 hold all that is needed below.
                              if (!AnalyzeTwoRanges(x, y, n, index1, index2, index1, index2, 100.0, &r)) return 0;
                              // These codes are not the TYPE_ values: 5 is the peak y here but the
                              // peak width in quantityOf. A condition's nType therefore has a
                              // meaning only together with the judgement that reads it.
                              switch (c.nType) {
                                case 0: q = r.y1; break;
                                case 1: q = r.y2; break;
                                case 5: q = r.peak1Y; break;
                                case 6: q = r.peak1X; break;
                                case 7: q = r.peak1Width; break;
                                case 8: q = r.sum1; break;
                                case 9: q = r.trough1Y; break;
                                case 10: q = r.trough1X; break;
                                case 11: q = r.trough1Width; break;
                                default: return -1;
                              }
                              return 1;
                            });
}

int ConvertTwoRangeJudgeItem(int value, BOOL toPosition) {
  // The array index is the list position: position 2 gives code 5 and code 5 gives position 2,
  // while code 2 is absent and gives -1.
  static const int kCodes[9] = {0, 1, 5, 6, 7, 8, 9, 10, 11};
  if (!toPosition) return value >= 0 && value < 9 ? kCodes[value] : -1;
  for (int i = 0; i < 9; ++i)
    if (kCodes[i] == value) return i;
  return -1;
}

void TwoRangeProfileUnits(int code, bool cursorsThreeAndFourInTime, int* first, int* second, int* third) {
  int unit = 6;
  if (code == 6 || code == 7 || code == 10 || code == 11) unit = 3;
  else if (code > 13 || (cursorsThreeAndFourInTime && (code == 2 || code == 3))) unit = 12;
  if (first) *first = unit;
  if (second) *second = 6;
  if (third) *third = 0;
}

int TwoRangeProfileYUnit(int code, int first, int second, int current, bool keepCursorsThreeAndFour) {
  if (code < 0 || code > 13 || (keepCursorsThreeAndFour && (code == 2 || code == 3))) return current;
  // Codes above 13 have already returned, so the last test covers just 10 to 13.
  if (code == 6 || code == 7 || code >= 10) return first;
  return second;
}

std::string FormatFindSetupText(const CSovMesJudgeData& set) {
  // ParseFindSetupText finds each item by its line number, so the order of lines here and there
  // must change together. Four head lines and three for each of three conditions make 13.
  std::string text = platform::strformatC("#\r\n%s\r\n%s\r\n%d\r\n", set.strName.c_str(), set.strComment.c_str(),
                                          CSovMesJudgeData::kMaxConditions);
  // Runs over the whole array and not up to nCount, to agree with the fixed count written above.
  for (const CSovMesJudgeCondition& c : set.conditions)
    text += platform::strformatC(" %d\r\n   %d  %.15lg %.15lg\r\n   %2d %2d %.15lg  %d\r\n", c.nEnabled, c.nDevice,
                                 c.dCursor1, c.dCursor2, c.nType, c.nCase, c.dValue, c.nSign);
  return text;
}

BOOL ParseFindSetupText(const std::string& text, CSovMesJudgeData* set, std::string* why) {
  auto refuse = [why](std::string cause) {
    if (why) *why = std::move(cause);
    return 0;
  };
  if (!set) return refuse("no judge set");
  if (text.empty() || text[0] != '#') return refuse("not a judge file (it does not begin with \"#\")");
  std::vector<std::string> lines;
  for (size_t from = 0; from < text.size();) {
    // A final line break adds no empty line, since from then equals the size and the loop ends:
    // "#\r\nA\r\n" gives two lines. This keeps the count that need checks exact.
    size_t end = text.find('\n', from);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(from, end - from);
    // Dropping the carriage returns makes files with either kind of line ending read alike.
    line.erase(std::remove(line.begin(), line.end(), '\r'), line.end());
    lines.push_back(std::move(line));
    from = end + 1;
  }
  // A file cut short lacks lines: the name, the comment, the count and three lines for
  // each condition the count gives. It is refused whole; the set stays as it was.
  auto need = [&](size_t count) {
    return lines.size() >= count ? std::string()
                                 : platform::strformatC("the file is cut short (it ends after line %zu of %zu)",
                                                        lines.size(), count);
  };
  // Must come before lines[1] to lines[3] are indexed.
  if (std::string cut = need(4); !cut.empty()) return refuse(cut);
  // Work goes on in a copy, so a later refusal leaves the caller's set untouched. Conditions
  // beyond the count read keep their previous values.
  CSovMesJudgeData fresh = *set;
  // The texts end at their first NUL, as the writer's texts do.
  fresh.strName = lines[1].c_str();
  fresh.strComment = lines[2].c_str();
  int count = CSovMesJudgeData::kMaxConditions;
  platform::scanC(lines[3].c_str(), "%d", &count);
  fresh.SetCount(count);
  // The count is known only now, hence the second check: a count of 2 needs 4 + 3 * 2 = 10 lines.
  if (std::string cut = need(4 + 3 * static_cast<size_t>(fresh.nCount)); !cut.empty()) return refuse(cut);
  for (int i = 0; i < fresh.nCount; ++i) {
    // A new object each time, so a field missing from the line does not inherit the previous
    // condition's value.
    CSovMesJudgeCondition c;
    // Condition 1, the second, starts at lines[7].
    const size_t first = 4 + 3 * static_cast<size_t>(i);
    platform::scanC(lines[first].c_str(), "%d", &c.nEnabled);
    platform::scanC(lines[first + 1].c_str(), "%d %lg %lg", &c.nDevice, &c.dCursor1, &c.dCursor2);
    platform::scanC(lines[first + 2].c_str(), "%d %d %lg %d", &c.nType, &c.nCase, &c.dValue, &c.nSign);
    fresh.conditions[i] = c;
  }
  *set = fresh;
  return 1;
}

BOOL WriteFindSetupFile(const char* path, CSovMesJudgeData* set) {
  if (!path || !set) return 0;
  // The text carries all three conditions, so the caller's count is raised to match. It stays at 3
  // even when the write fails.
  set->nCount = CSovMesJudgeData::kMaxConditions;
  const std::string text = FormatFindSetupText(*set);
  return platform::replaceFileContents(path, text.data(), text.size()) ? 1 : 0;
}

BOOL ReadFindSetupFile(const char* path, CSovMesJudgeData* set) {
  if (!path || !set) return 0;
  std::string text, why;
  // The parse runs only after a successful read, so why holds the cause of whichever step failed.
  if (!platform::readRegularFile(path, text, &why, kMaxJudgeFileBytes) || !ParseFindSetupText(text, set, &why)) {
    platform::noteFileRefused(path, why);
    return 0;
  }
  return 1;
}

}  // namespace orvex::framework
