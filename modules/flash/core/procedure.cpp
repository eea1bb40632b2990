/*
 * Computes with the flash settings: it builds delay lists, judges spectra, combines six operands
 * into a result and manages the list of procedures. A judgement goes from Quantity, which reduces
 * the counts to one number, to Evaluate, which compares it with one or two limits. EvaluateResult
 * chains ApplyOperator and ends with ApplyResultFunction. Unknown operators and function types
 * yield 0 instead of an error. The settings record addresses its current procedure by index, so
 * changes to the list have to keep nSelect in step.
 */
#include "modules/flash/core/procedure.h"

#include <algorithm>
#include <cmath>
#include <strings.h>

#include "framework/numeric/judge.h"

namespace orvex::flash {

double ToSeconds(double value, int unit) {
  switch (unit) {
    case 0: return value * 1e-12;
    case 1: return value * 1e-9;
    case 2: return value * 1e-6;
    case 3: return value * 1e-3;
    default: return value;
  }
}

const char* DelayUnitName(int unit) {
  static const char* const names[kDelayUnitCount] = {"ps", "ns", "us", "ms", "s"};
  return unit >= 0 && unit < kDelayUnitCount ? names[unit] : "";
}

int ParseDelayUnit(const std::string& text) {
  for (int u = 0; u < kDelayUnitCount; ++u)
    if (strcasecmp(text.c_str(), DelayUnitName(u)) == 0) return u;
  return -1;
}

std::vector<double> BuildDelayList(double start, double end, double step) {
  std::vector<double> list;
  if (step == 0.0 || !std::isfinite(start) || !std::isfinite(end) || !std::isfinite(step)) return list;
  const double q = (end - start) / step;
  // Finite inputs can still overflow here, as 1e300 divided by 1e-300 does.
  if (!std::isfinite(q)) return list;
  // From 0 to 0.3 by 0.1 the quotient comes out just below 3, and plain truncation would lose the
  // end; the added 3e-9 lifts it to 3, giving four entries. A falling list works with a negative
  // step: 5 to 1 by -2 gives 5, 3, 1.
  const double n = std::trunc(q + 1e-9 * std::max(1.0, std::fabs(q)));
  if (n < 0.0 || n + 1.0 > static_cast<double>(kMaxDelayEntries)) return list;
  const size_t count = static_cast<size_t>(n) + 1;
  list.reserve(count);
  // Each entry is computed from the start, so rounding errors do not add up along the list.
  for (size_t i = 0; i < count; ++i) list.push_back(start + step * static_cast<double>(i));
  return list;
}

const char* JudgeOperatorText(int op) {
  static const char* const texts[] = {"=", "<", ">", "<=", ">="};
  return op >= 0 && op <= 4 ? texts[op] : "";
}

int CompareJudgeValue(double x, double limit, int op) {
  switch (op) {
    case 0: return x == limit;
    case 1: return x < limit;
    case 2: return x > limit;
    case 3: return x <= limit;
    case 4: return x >= limit;
    default: return 0;
  }
}

double CSpectrumJudgeCond::Quantity(const uint16_t* counts, const double* x, int n, bool* valid) const {
  if (valid) *valid = false;
  if (!counts || !x || n <= 0) return 0.0;
  const int i1 = framework::FindNearestIndex(n, x, dCursor1, nullptr);
  const int i2 = framework::FindNearestIndex(n, x, dCursor2, nullptr);
  auto at = [&](int i) { return static_cast<double>(counts[i]); };
  switch (nJudgeType) {
    case 0: {
      if (i1 < 0 || i2 < 0) return 0.0;
      if (valid) *valid = true;
      // The cursors may stand in either order, so the range runs from the lower pixel to the
      // higher, both included.
      double best = at(std::min(i1, i2));
      for (int i = std::min(i1, i2); i <= std::max(i1, i2); ++i) best = std::max(best, at(i));
      return best;
    }
    case 1: {
      if (i1 < 0 || i2 < 0) return 0.0;
      if (valid) *valid = true;
      double sum = 0.0;
      for (int i = i1; i <= i2; ++i) sum += at(i);
      // Divides by all n points, not by the pixels summed: 101 pixels of 500 counts in a spectrum
      // of 1000 points give 50.5.
      return sum / n;
    }
    case 2:
      // Types 2 and 3 need only their own cursor; the other may lie outside the axis.
      if (i1 < 0) return 0.0;
      if (valid) *valid = true;
      return at(i1);
    case 3:
      if (i2 < 0) return 0.0;
      if (valid) *valid = true;
      return at(i2);
    default:
      if (valid) *valid = true;
      return 0.0;
  }
}

BOOL CSpectrumJudgeCond::Evaluate(const uint16_t* counts, const double* x, int n, double* out) const {
  if (!counts || !x || n <= 0) return 0;
  bool valid = false;
  const double q = Quantity(counts, x, n, &valid);
  // The quantity is handed out before validity is tested, so a failed judgement still reports its
  // number. With missing arrays or n of 0, *out is not touched.
  if (out) *out = q;
  if (!valid) return 0;
  const int pass1 = CompareJudgeValue(q, dValue1, nOperator1);
  // The second limit counts only when the first operator is > or >=, which forms a window. With >
  // 20000 and < 30000, 25000 passes and 35000 fails; with < as the first operator, dValue2 is
  // ignored.
  const int pass2 = nOperator1 == 2 || nOperator1 == 4 ? CompareJudgeValue(q, dValue2, nOperator2) : 1;
  return pass1 && pass2;
}

double ApplyOperator(double a, double b, int op) {
  switch (op) {
    case 0: return a + b;
    case 1: return a - b;
    case 2: return a * b;
    case 3: return b == 0.0 ? 0.0 : a / b;
    default: return 0.0;
  }
}

double ApplyResultFunction(int type, double x) {
  switch (type) {
    case 0: return x;
    // The floor keeps the logarithm finite, so type 1 never goes below -4 and type 2 never above
    // 4. Written with >=, the test also sends a NaN to the floor.
    case 1: return std::log10(x >= 0.0001 ? x : 0.0001);
    case 2: return -std::log10(x >= 0.0001 ? x : 0.0001);
    default: return 0.0;
  }
}

BOOL CFlashProcedure::SetDefaults() {
  bDefault = 0;
  strName.clear();
  bUserSetting = 1;
  bUseShutter = 1;
  strShutterName1 = "Laser";
  strShutterName2 = "Xe";
  nFunctionType = 0;
  bSpectrumJudge = 0;
  static const char* const names[5] = {"None", "Data", "Reference", "Emission", "Dark"};
  static const uint16_t kinds[5] = {0, 10, 12, 15, 16};
  // The position of a step matters: operand indices 1 to 4 mean the same spectra as steps 1 to 4.
  // Step 0 is the empty one and is not measured.
  steps.assign(5, CFlashStep{});
  for (size_t i = 0; i < 5; ++i) {
    steps[i].strDataName = names[i];
    steps[i].wKind = kinds[i];
    steps[i].bMeasFlag = i == 0 ? 0 : 1;
  }
  operands.assign(6, CFlashOperand{});
  // Makes the default result (x0 - x1 - x2) / (x3 - x4 - x5).
  operators = {1, 1, 1, 1, 3};
  return 1;
}

BOOL CFlashProcedure::EvaluateResult(const std::vector<double>& x, double* out) const {
  // A wrong number of values is the caller's error and returns 0 with *out untouched, whereas an
  // incomplete procedure below returns 1 with a result of 0.
  if (x.size() != 6 || !out) return 0;
  if (operators.size() < 5 || operands.size() != 6) {
    *out = 0.0;
    return 1;
  }
  const auto& o = operators;
  // With the default operators, 1000, 100, 0, 2000, 200, 0 give 900 on the left and 1800 on the
  // right, so 0.5; function type 2 turns that into about 0.301.
  const double left = ApplyOperator(ApplyOperator(x[0], x[1], o[0]), x[2], o[1]);
  const double right = ApplyOperator(ApplyOperator(x[3], x[4], o[2]), x[5], o[3]);
  *out = ApplyResultFunction(nFunctionType, ApplyOperator(left, right, o[4]));
  return 1;
}

int CFlashProcedure::FileOperandCount() const {
  return static_cast<int>(std::count_if(operands.begin(), operands.end(), [](const CFlashOperand& op) { return op.nIndex == -1; }));
}

void CFlashSettingParam::Reset() {
  CSovMesSettingParam::Reset();
  procedures.clear();
}

void CFlashSettingParam::CopyFrom(const CFlashSettingParam& o) {
  // Without this test, copying a record onto itself would clear the very list it is about to read.
  if (&o == this) return;
  Copy(o);
  procedures.clear();
  for (const auto& p : o.procedures) procedures.push_back(std::make_unique<CFlashProcedure>(*p));
  nSelect = o.nSelect;
}

BOOL CFlashSettingParam::AddProcedure(const CFlashProcedure* p) {
  if (!p) return 0;
  // The copy is made before the list grows, so p may point to a procedure of this same list. The
  // caller keeps ownership of p.
  procedures.push_back(std::make_unique<CFlashProcedure>(*p));
  return 1;
}

BOOL CFlashSettingParam::RemoveProcedure(int index) {
  CFlashProcedure* p = GetProcedureAt(index);
  if (!p || p->bDefault) return 0;
  procedures.erase(procedures.begin() + index);
  // With 2 selected, removing 1 leaves 1 selected, which is the same procedure. Removing the
  // selected one moves the selection to its predecessor; at index 0 that gives -1, for which
  // GetProcedure returns null.
  if (nSelect >= index) --nSelect;
  return 1;
}

int CFlashSettingParam::CountDefaults() const {
  return static_cast<int>(std::count_if(procedures.begin(), procedures.end(), [](const auto& p) { return p->bDefault != 0; }));
}

CFlashProcedure* CFlashSettingParam::GetDefaultAt(int n) {
  // n counts default procedures only, because && lowers it just for matching entries. With flags
  // 1, 0, 1, GetDefaultAt(1) returns the third procedure.
  for (auto& p : procedures)
    if (p->bDefault && n-- == 0) return p.get();
  return nullptr;
}

CFlashProcedure* CFlashSettingParam::GetUserAt(int n) {
  for (auto& p : procedures)
    if (!p->bDefault && n-- == 0) return p.get();
  return nullptr;
}

}  // namespace orvex::flash
