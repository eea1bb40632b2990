// The flash module's settings record and procedure model: delay units, the delay settings
// of a procedure, the spectrum judge condition, steps, operands, procedures and the
// settings record that holds the list with its current procedure (Select).
//
// Ownership: the settings record owns its procedures; a procedure owns its steps and
// operands; every copy is deep.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/model.h"

namespace orvex::flash {


// Delay units: 0 "ps", 1 "ns", 2 "us", 3 "ms", 4 "s".
constexpr int kDelayUnitCount = 5;
// The value in seconds: ps ×1e-12, ns ×1e-9, us ×1e-6, ms ×1e-3, any other unit unchanged.
double ToSeconds(double value, int unit);
// The unit's name; empty for a unit outside 0 to 4.
const char* DelayUnitName(int unit);
// The unit of a name compared without regard to case; -1 for none of the five.
int ParseDelayUnit(const std::string& text);

// The largest delay list (its counts travel as 16-bit words).
constexpr size_t kMaxDelayEntries = 65535;
// The entries start + step × i for i = 0 … n with n = (end − start) / step truncated toward
// zero, a reachable end kept against rounding (1e-9 of the quotient, at least 1e-9); empty
// for a step of 0, an end below the start, a value that is not finite, or more than
// kMaxDelayEntries entries.
std::vector<double> BuildDelayList(double start, double end, double step);

class CDelaySettings {
 public:
  void CopyFrom(const CDelaySettings& o) { *this = o; }
  int nCurrentIndex = 0;
  double dCurrentDelay = 0.0;
  double dStart = 0.0, dEnd = 0.0, dStep = 1.0;
  int nStartUnit = 1, nEndUnit = 1, nStepUnit = 1;
  int nChannel = 0;
  double dGateWidth = 1.0;
  int nGateWidthUnit = 1;
  int nGateChannel = 1;
  int bUseTimeTable = 0;
  std::string strTimeTablePath;
  int nListUnit = 1;
  double dTimeZero = 0.0;  // seconds
};

// Compare operators: 0 "=", 1 "<", 2 ">", 3 "<=", 4 ">=".
const char* JudgeOperatorText(int op);
// x against limit by the operator; 0 for an operator above 4.
int CompareJudgeValue(double x, double limit, int op);

class CSpectrumJudgeCond {
 public:
  // The judged quantity of raw counts over x: type 0 the greatest count between the cursors'
  // pixels, 1 the sum of the counts from the first cursor's pixel to the second's divided by
  // n, 2 the count at cursor 1, 3 at cursor 2; 0 for another type. *valid (when given)
  // is false when a cursor has no pixel (outside the x axis).
  double Quantity(const uint16_t* counts, const double* x, int n, bool* valid = nullptr) const;
  // 1 pass, 0 fail; *out := the quantity. A cursor without pixel fails (quantity 0).
  BOOL Evaluate(const uint16_t* counts, const double* x, int n, double* out) const;

  int nAutoJudge = 0;
  double dCursor1 = 300.0, dCursor2 = 700.0;
  int nOperator1 = 0, nOperator2 = 1;
  double dValue1 = 20000.0, dValue2 = 30000.0;
  int nJudgeType = 0;
};

class CFlashStep {
 public:
  int nUnit = 0;
  std::string strFilePath;
  int nMemoryID = -1;
  uint16_t wKind = 0;
  std::string strDataName = "none";
  int bMeasFlag = 0, bPauseFlag = 0, bJudgeFlag = 0;
  int bPauseShutter1 = 0, bPauseShutter2 = 0;
  int bMeasShutter1 = 0, bMeasShutter2 = 0;
  CSpectrumJudgeCond judge;
};

class CFlashOperand {
 public:
  int nIndex = 0;  // 0 none, 1 Data, 2 Reference, 3 Emission, 4 Dark, -1 a spectrum file
  std::string strFilePath;
};

// a o b: 0 +, 1 −, 2 ×, 3 / (0 when b is 0), any other 0.
double ApplyOperator(double a, double b, int op);
// 0 x; 1 log10(x) with x below 0.0001 taken as 0.0001; 2 its negative; any other 0.
double ApplyResultFunction(int type, double x);

class CFlashProcedure {
 public:
  // Five steps (0 None, 1 Data, 2 Reference, 3 Emission, 4 Dark; kinds 0, 10, 12, 15, 16),
  // six empty operands, operators 1, 1, 1, 1, 3 and the default texts and flags. 1.
  BOOL SetDefaults();
  void CopyFrom(const CFlashProcedure& o) { *this = o; }
  // f(((x0 o1 x1) o2 x2) o5 ((x3 o3 x4) o4 x5)); 0 unless values holds six values.
  // A procedure with fewer than five operators or another count than six operands gives 0
  // (result 0).
  BOOL EvaluateResult(const std::vector<double>& values, double* out) const;
  CFlashStep* Step(int index) {
    return index >= 0 && static_cast<size_t>(index) < steps.size() ? &steps[static_cast<size_t>(index)] : nullptr;
  }
  const CFlashStep* Step(int index) const { return const_cast<CFlashProcedure*>(this)->Step(index); }
  // The number of operands with index -1 (the file operands).
  int FileOperandCount() const;

  int bDefault = 0;
  std::string strName;
  int bUserSetting = 0, bUseShutter = 0;
  std::string strShutterName1, strShutterName2;
  int nFunctionType = 0;
  CDelaySettings delay;
  int bSpectrumJudge = 0;
  std::vector<CFlashStep> steps;
  std::vector<CFlashOperand> operands;
  std::vector<int> operators;
};

class CFlashSettingParam : public framework::CSovMesSettingParam {
 public:
  // The framework's reset; every procedure is deleted.
  void Reset() override;
  void CopyFrom(const CFlashSettingParam& o);
  CFlashProcedure* GetProcedure() { return GetProcedureAt(nSelect); }
  CFlashProcedure* GetProcedureAt(int index) {
    return index >= 0 && static_cast<size_t>(index) < procedures.size() ? procedures[static_cast<size_t>(index)].get()
                                                                         : nullptr;
  }
  // Appends a deep copy; 0 for none.
  BOOL AddProcedure(const CFlashProcedure* p);
  // 0 outside the list or for a default procedure; otherwise removed, Select decremented
  // when it was at or after the index.
  BOOL RemoveProcedure(int index);
  int CountDefaults() const;
  CFlashProcedure* GetDefaultAt(int n);
  CFlashProcedure* GetUserAt(int n);

  std::vector<std::unique_ptr<CFlashProcedure>> procedures;
  int nSelect = 0;
};

}  // namespace orvex::flash
