// The judgement of measured frames against up to three conditions of a judge set, the
// end-point notice to the host, and the judge files (".JDG") that store a set.
//
// EvaluateJudgeConditions, FindNearestIndex and the file functions build on nothing but
// the range analysis. Judge reads the frame through anything that offers the data-pool
// binding's wrappers (JudgePool) and NotifyEndPoint calls anything that offers the
// application's HostCall (JudgeHost). Judge, EvaluateJudgeConditions and NotifyEndPoint
// run on the device worker threads; the set they read is changed only while no
// measurement runs.
#pragma once

#include <algorithm>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <string>

#include "orvex/aplmod.h"
#include "orvex/datapool.h"
#include "orvex/wintypes.h"

namespace orvex::framework {

// One judge condition.
class CSovMesJudgeCondition {
 public:
  // The quantity types the judgement tests between the cursors.
  enum : int {
    TYPE_CURSOR1 = 0,  // y at cursor 1
    TYPE_CURSOR2 = 1,  // y at cursor 2
    TYPE_PEAKCOUNTS = 3,
    TYPE_PEAKWAVELENGTH = 4,
    TYPE_PEAKWIDTH = 5,
    TYPE_AREA = 6,
    TYPE_TROUGHCOUNTS = 7,
    TYPE_TROUGHWAVELENGTH = 8,
    TYPE_TROUGHWIDTH = 9,
  };
  // Comparison cases: the quantity equals, is below or is above the value.
  enum : int { CASE_EQUAL = 0, CASE_BELOW = 1, CASE_ABOVE = 2 };
  // What the host does on a match.
  enum : int { SIGN_NONE = 0, SIGN_BEEP = 1, SIGN_MESSAGE = 2, SIGN_MESSAGEBEEP = 3, SIGN_ASKSTOP = 4 };

  virtual ~CSovMesJudgeCondition() = default;
  void Copy(const CSovMesJudgeCondition& o) { *this = o; }
  void Reset() { *this = CSovMesJudgeCondition(); }

  int nEnabled = 0;  // the condition takes part
  int nType = 0;     // the quantity tested
  int nCase = 0;     // the comparison
  int nSign = 0;     // what the host does on a match
  int nDevice = 0;   // the device unit whose frames the condition tests
  double dCursor1 = 400.0;
  double dCursor2 = 700.0;
  double dValue = 0.0;
};

// A judge set: name, comment and up to three conditions.
class CSovMesJudgeData {
 public:
  static constexpr int kMaxConditions = 3;

  virtual ~CSovMesJudgeData() = default;
  // Empty name and comment, count 3, three default conditions.
  void Reset() { *this = CSovMesJudgeData(); }
  // Name, comment, count (limited to 0 .. 3) and the first count conditions.
  void Copy(const CSovMesJudgeData& o);
  // The count as a judge file gives it: any value outside 0 .. 3 is stored as 3.
  void SetCount(int value) { nCount = value >= 0 && value <= kMaxConditions ? value : kMaxConditions; }

  std::string strName, strComment;
  int nCount = kMaxConditions;  // the conditions in use
  CSovMesJudgeCondition conditions[kMaxConditions];
};

// The value that marks a quantity as missing: it ends the judgement without a match.
constexpr double kNoQuantity = -1.7976931348623157e308;

// The index of the x nearest to value (the first of equal distances), and *found := that x
// when found is given (0 before anything else). -1 for n <= 1, a null x, or a value
// outside the range of x widened by one point step at each end (2 x[0] - x[1] and
// 2 x[n-1] - x[n-2]).
int FindNearestIndex(int n, const double* x, double value, double* found);

// Tests the spectrum against the conditions, in order; a condition takes part when it is
// enabled and its device is the unit. The first one that holds writes its sign into *sign
// and answers its 1-based position (0 without a sign pointer). A condition whose cursors
// lie outside the spectrum, or whose range cannot be analysed, is skipped. A quantity type
// the judgement does not test (2, below 0, above 9) or a missing quantity ends with 0.
// -1 for null arrays, count <= 0, unit <= 0, n <= 1 or when no enabled condition has the
// unit; 0 when none holds.
int EvaluateJudgeConditions(int count, const CSovMesJudgeCondition conditions[], int unit, int n, const double* x,
                            const double* y, int* sign);

// The same for the four-cursor build: each condition's range analysed as both ranges of
// AnalyzeTwoRanges (flags 3, level 100); the quantity by type 0 y at cursor 1, 1 y at
// cursor 2, 5 peak y, 6 peak x, 7 peak width, 8 area, 9 trough y, 10 trough x, 11 trough
// width; any other type ends the judgement with 0.
int EvaluateJudgeConditionsTwoRanges(int count, const CSovMesJudgeCondition conditions[], int unit, int n,
                                     const double* x, const double* y, int* sign);
// The four-cursor build's judge items: quantity codes 0, 1, 5 to 11 at list positions 0 to
// 8 (toPosition: code to position, else position to code); -1 for any other value.
int ConvertTwoRangeJudgeItem(int value, BOOL toPosition);
// The axis units of a new four-cursor time-profile view (display kind 0x100): the first
// unit code by quantity code (3, wavelength, for 6, 7, 10 and 11; 12, time, above 13 and,
// when cursorsThreeAndFourInTime, for 2 and 3; 6, intensity, for the others), the second 6,
// the third 0.
void TwoRangeProfileUnits(int code, bool cursorsThreeAndFourInTime, int* first, int* second, int* third);
// The y unit a four-cursor time profile reports: the first unit code for codes 6, 7 and 10
// to 13, the second for the other codes up to 13; a code above 13 (and, when
// keepCursorsThreeAndFour, the codes 2 and 3) leaves current.
int TwoRangeProfileYUnit(int code, int first, int second, int current, bool keepCursorsThreeAndFour);

// What the judgement reads of the data pool: the three wrappers of the framework's
// data-pool binding, with their signatures (a test can offer its own groups).
template <typename Pool>
concept JudgePool = requires(Pool& pool, int id, tagGROUPINFO* info) {
  { pool.GetGroupInformation(id, info) } -> std::convertible_to<BOOL>;
  { pool.GetGroupDataPtr(id, id) } -> std::convertible_to<const double*>;
  { pool.GetBlockDataPtr(id, id, id) } -> std::convertible_to<const double*>;
};

// The host's command call-back as the module's application offers it.
template <typename Host>
concept JudgeHost = requires(Host& host, uint16_t code, void* data, int value) {
  { host.HostCall(code, data, value, value) } -> std::convertible_to<int>;
};

// The frames of a group that Judge takes: the block count of the kind (reference or
// sample frames).
inline int JudgeFrameCount(const tagGROUPINFO& info, BOOL reference) {
  return reference ? info.wReferenceCount : info.wSampleCount;
}

// Judges frame `frame` of the group (a reference frame when reference is set, else a
// sample frame) against the set for the unit, over the group's x axis:
// EvaluateJudgeConditions' answer. -1 for a null pool or set, a group of 0 or less, a
// group without information, a frame outside the kind's block count or a missing axis or
// block.
template <JudgePool Pool>
int Judge(Pool* pool, int group, int frame, BOOL reference, int unit, const CSovMesJudgeData* set, int* sign,
          bool twoRanges = false) {
  if (!pool || !set || group <= 0) return -1;
  tagGROUPINFO info{};
  if (!pool->GetGroupInformation(group, &info)) return -1;
  if (frame < 0 || frame >= JudgeFrameCount(info, reference)) return -1;
  const double* x = pool->GetGroupDataPtr(group, GROUPITEM_XAXIS);
  const double* y = pool->GetBlockDataPtr(group, frame, reference ? BLOCKKIND_REFERENCE : BLOCKKIND_SAMPLE);
  const int count = std::clamp(set->nCount, 0, CSovMesJudgeData::kMaxConditions);
  return twoRanges ? EvaluateJudgeConditionsTwoRanges(count, set->conditions, unit, info.wPoints, x, y, sign)
                   : EvaluateJudgeConditions(count, set->conditions, unit, info.wPoints, x, y, sign);
}

// Sends the end-point notice (sign, unit) to the host and answers the host's answer: 1
// after a beep or message, -1 when the operator chose to stop, 0 otherwise (also without
// a host).
template <JudgeHost Host>
int NotifyEndPoint(Host* host, int sign, int unit) {
  return host ? host->HostCall(OPMCMD_EVENT_ENDPOINT, nullptr, sign, unit) : 0;
}

// The judge file's text of a set (three conditions, whatever its count).
std::string FormatFindSetupText(const CSovMesJudgeData& set);
// Reads a judge file's text into the set: 0 when it does not begin with "#" or lacks a line
// (the name, the comment, the count and three lines per condition read: a file cut short),
// the set then as it was and why (when given) saying so. The count line gives the number
// of conditions read, and the set's count; one outside 0 .. 3 reads three. Fields a line
// lacks keep the defaults of a new condition.
BOOL ParseFindSetupText(const std::string& text, CSovMesJudgeData* set, std::string* why = nullptr);

// Sets the count to 3 and writes the set's text to the path in one piece: the file is
// created, or its contents replaced safely (the old contents stay whole when the write
// fails). 0 for a null path or set, or when the write fails.
BOOL WriteFindSetupFile(const char* path, CSovMesJudgeData* set);
// The largest judge file read: the name and the comment at the 32767 characters of their
// edit fields (up to four bytes each) and the fixed lines.
constexpr size_t kMaxJudgeFileBytes = 2 * 32767 * 4 + 4096;
// Reads the file whole into the set. 0 for a null path or set, a path that is not a
// regular file of at most kMaxJudgeFileBytes or cannot be read, or a text that
// ParseFindSetupText refuses; the set then as it was and the refusal noted with its cause
// for the caller's message (platform::noteFileRefused).
BOOL ReadFindSetupFile(const char* path, CSovMesJudgeData* set);

}  // namespace orvex::framework
