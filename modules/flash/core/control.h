// The measurement control of a flash window: the framework's control with four step
// entries (Data, Reference, Emission, Dark), a private copy of the module settings, the
// stored reference spectrum and the window's time offset; the per-pixel result (code 9),
// the delay-time axis code and the search for the delay at which a series peaks.
//
// The framework's first and second units are kept equal to the Data and Reference
// entries' units (-1 when the entry is not measured), so the framework's plain runs and
// look-ups by unit see them.
//
// Threads: the entries and the settings copy change on the user-interface thread while no
// run is going (a start copies them before the host command); the worker thread reads
// them during the run. The stored reference has a lock of its own.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "framework/core/control.h"
#include "framework/core/sbmem.h"
#include "modules/flash/core/procedure.h"

namespace orvex::flash {

class CFlashUnitEntry {
 public:
  int nUnit = 0;
  std::string strFilePath;
  int nMemoryID = -1;
  uint16_t wKind = 0;
  int bPauseFlag = 0, bJudgeFlag = 0;
  int bPauseShutter1 = 0, bPauseShutter2 = 0;
  std::string strName;
  int bMeasShutter1 = 0, bMeasShutter2 = 0;
  int bMeasFlag = 0;
};

class CFlashMeasUnit : public framework::CMeasUnit {
 public:
  CFlashMeasUnit();
  void Clear() override;
  CFlashUnitEntry entries[4];
};

#pragma pack(push, 1)
// The data-table row of the result: two ints, the factor, the six operand values, the result.
struct tagFLASH_ROW_RECORD {
  int32_t nReserved[2];
  double dFactor;
  double dValues[6];
  double dResult;
};
#pragma pack(pop)
static_assert(sizeof(tagFLASH_ROW_RECORD) == 72);
static_assert(offsetof(tagFLASH_ROW_RECORD, dValues) == 16);
static_assert(offsetof(tagFLASH_ROW_RECORD, dResult) == 64);

// Delay unit → axis time code: 0 → 24 (ps), 1 → 23, 2 → 22, 3 → 21, any other → 12 (s).
int DelayUnitTimeCode(int unit);
// 0 for no values; else the greatest value and the index of its first occurrence; 1.
BOOL MaxWithIndex(const double* values, int n, double* max, int* index);
// 0 for an empty text; else the part before the first separator or line feed goes to out
// and leaves text with that one character; 1.
BOOL SplitFirstToken(std::string& text, char separator, std::string& out);

class CFlashControl : public framework::CSovMesControl {
 public:
  CFlashControl();
  ~CFlashControl() override;

  void Init() override;
  int GetTimeUnitCode() override;

  CFlashMeasUnit* FlashUnit() { return static_cast<CFlashMeasUnit*>(MeasUnit()); }
  // The entry's unit when its measure flag is set, -1 otherwise.
  int GetDataUnit();
  int GetReferenceUnit();
  int GetEmissionUnit();
  int GetDarkUnit();
  int GetFirstMeasuredUnit();
  void SetEmissionUnit(int unit);
  void SetDarkUnit(int unit);
  CFlashUnitEntry* GetEntry(int index);
  // Steps 1 to 4 of the procedure into the entries 0 to 3 (and the framework's first and
  // second units); 0 without procedure.
  BOOL CopySteps(const CFlashProcedure* procedure);

  BOOL SetSettings(const CFlashSettingParam* settings);
  BOOL CreateSettings();
  BOOL DeleteSettings();
  CFlashSettingParam* Settings() { return settings_.get(); }
  // The procedure the control computes with: its settings copy's current one, else the
  // module's (set by the module).
  const CFlashProcedure* Procedure();
  void SetModuleSettings(CFlashSettingParam* settings) { moduleSettings_ = settings; }

  BOOL SetTimeOffset(double seconds);
  double TimeOffset() const { return timeOffset_.load(); }

  // Code 9: the record's result := the formula of the six values, times the factor when
  // that is not 0; 0. Another code -1.
  int CalcResult(tagFLASH_ROW_RECORD* row, int code);
  // Frame with the greatest maximum of the blocks of kind: seconds := its frame time (list
  // unit) in seconds + the time offset; 0 without group information or frame times.
  BOOL FindPeakDelay(framework::CSovMesSbMem* binding, int group, int kind, double* seconds, int* frame);

  // The stored reference.
  void SetStoredReference(const double* values, size_t count);
  size_t CopyStoredReference(double* out, size_t count) const;
  bool HasStoredReference() const;

  // The list unit of the delays in force (set by the module when a run starts).
  int nListUnit = 1;

 private:
  std::unique_ptr<CFlashSettingParam> settings_;
  CFlashSettingParam* moduleSettings_ = nullptr;
  std::atomic<double> timeOffset_{-1.0};
  mutable std::mutex referenceLock_;
  std::vector<double> reference_;
};

}  // namespace orvex::flash
