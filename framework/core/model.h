// The measurement model a module keeps while it is open: the module object with its
// identity, host binding, capability flags, device units, running statuses and setting
// record, and the small records it holds. Concrete modules derive their own classes and
// override the virtual operations.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "framework/core/sovmes_types.h"
#include "framework/numeric/judge.h"
#include "orvex/aplmod.h"

class QPainter;

namespace orvex::framework {

class CSovMesSbMem;
class CSovMesSbGraph;

// One device unit as the host reported it when the module opened.
class CDevUnit {
 public:
  virtual ~CDevUnit() = default;
  void Clear() { *this = CDevUnit(); }
  void Copy(const CDevUnit& o) { *this = o; }
  int nIndex = 0;
  int nPoints = 0;  // the host's point count, kept as 16 bits
  int nCount = 0;   // the host's repeat count, kept as 16 bits
  std::string strName;
};

// The units of one window: a negative unit means that its spectrum is taken from its file.
class CMeasUnit {
 public:
  virtual ~CMeasUnit() = default;
  virtual void Clear();
  void Copy(const CMeasUnit& o) { *this = o; }
  int nFirstUnit = 0;
  std::string strFirstFile;
  int nFirstIndex = -1;
  uint16_t wFirstValue = 0;
  int nSecondUnit = 0;
  std::string strSecondFile;
  int nSecondIndex = -1;
  uint16_t wSecondValue = 0;
  int nCalibration = 0;
  std::string strCalibrationFile;
};

// The module's settings (the ini keys of section Main and the judge sections).
class CSovMesSettingParam {
 public:
  virtual ~CSovMesSettingParam() = default;
  virtual void Reset();
  void Copy(const CSovMesSettingParam& o);
  int nReserved[4] = {0, 0, 0, 0};
  int bNextClear = 0, bAutoSave = 0, bJudgement = 0, bPhotonCounting = 0, bCallBeep = 0;
  double dThreshold = 1000.0;
  std::string strSaveDirectory;
  std::string strSampleName;
  CSovMesJudgeData judge;
  int nSampleNo = 0;
  double dEquivalent = 1.0;
};

// The module object: one per module; created by the concrete module before the
// framework's OpenModule and deleted by the application.
//
// The status array is shared by the user-interface thread (the start and the stop) and the
// device's worker threads (the hooks): every status operation takes the one status lock
// for that operation alone; none is held while a hook waits.
class CSovMesModule {
 public:
  CSovMesModule();
  virtual ~CSovMesModule();
  CSovMesModule(const CSovMesModule&) = delete;
  CSovMesModule& operator=(const CSovMesModule&) = delete;

  virtual int GetStatusCount();
  virtual BOOL GetStatus(int unit, tagSOVMES_DEVICE_STATUS* out);
  virtual BOOL SetStatus(int unit, const tagSOVMES_DEVICE_STATUS* status);
  virtual BOOL AddStatus(const tagSOVMES_DEVICE_STATUS* status);
  virtual BOOL RemoveStatus(int unit);
  virtual void ClearStatus();
  virtual CDevUnit* GetDevUnit(int unit);
  virtual void Reset();
  virtual BOOL CreateSettings();
  // The comparison. Its manager and window live in the comparison's own library, whose
  // module class (CCompareModule) overrides these; a module object without it has no
  // comparison and every one of them refuses (0, no window).
  virtual BOOL AddToComparison(int group, int arg);
  virtual int SaveComparison(const std::string& path);
  virtual BOOL LoadComparison(const std::string& path);
  // The data-pool group of the comparison's manager; -1 without one.
  virtual int ComparisonGroup() const { return -1; }
  virtual BOOL CreateCompareMng(CSovMesSbMem* binding);
  virtual int DeleteCompareMng();
  // Shows the comparison window: an open one is brought to the front, else it is made as
  // a pop-up owned by hostWindow with the title and the language given, and recorded in
  // hCompareWnd. 0 when there is none and none could be made.
  virtual BOOL OpenCompareWindow(HWND hostWindow, CSovMesSbGraph* graph, const std::string& title, BOOL japanese);
  // The open comparison window draws its printed page; 0 without one.
  virtual BOOL PrintCompareWindow(QPainter* painter, const RECT* rect);
  // The multiplier of the comparison's y processing (the settings' "Equivalent").
  virtual void SetCompareFactor(double factor) {}
  // The delta-lambda re-binning of one spectrum onto the grid of step (the numerics'
  // Rebin: the smaller of the two lengths, at most 65535 samples).
  virtual BOOL Rebin(const std::vector<double>& x, const std::vector<double>& y, std::vector<double>& newX,
                     std::vector<double>& newY, double step);

  // The statuses in array order (one lock for the copy).
  std::vector<tagSOVMES_DEVICE_STATUS> Statuses();
  // The statuses by array index, each under the status lock: a copy of index (0 outside
  // the array or for a null record), overwriting it, appending without the unit check,
  // and removing every status of a unit (1).
  BOOL GetStatusAtIndex(int index, tagSOVMES_DEVICE_STATUS* out);
  BOOL SetStatusAtIndex(int index, const tagSOVMES_DEVICE_STATUS* status);
  BOOL AppendStatusUnchecked(const tagSOVMES_DEVICE_STATUS* status);
  BOOL RemoveStatusesOfUnit(int unit);
  // Sets the state word of a unit's status; false when none.
  BOOL SetStatusState(int unit, uint16_t state);
  int IsCallBeep() const { return pSetting ? pSetting->bCallBeep : 0; }
  // Settings created on demand by a module's own class: the framework makes the base.
  virtual std::unique_ptr<CSovMesSettingParam> NewSettings() { return std::make_unique<CSovMesSettingParam>(); }

  int nModuleNumber = 0;
  HINSTANCE hModuleInstance = 0;
  std::string strText[3];
  HINSTANCE hHostInstance = 0;
  HWND hParentWnd = 0;
  OPMCMDPROC hostProc = nullptr;
  void* pCompareMng = nullptr;  // the comparison's manager (a CCompareMng), null without one
  HWND hCompareWnd = 0;
  int nControlCounter = 0;
  int bCanMeasure = 0, bCanMonitor = 0, bCanReference = 0, bCanDark = 0, bCanSetup = 0;
  int bDataLoaded = 0;
  int bOpen = 0;
  int bSelData = 0, bSelReference = 0, bSelResult = 0, bSelAbsorbance = 0, bSelTime = 0, bSel3D = 0;
  std::unique_ptr<CSovMesSettingParam> pSetting;
  int nUnitCount = 0;
  std::vector<std::unique_ptr<CDevUnit>> units;  // position i holds unit i; 0 is a placeholder

 private:
  std::mutex statusLock_;
  std::vector<tagSOVMES_DEVICE_STATUS> statuses_;
};

// Labels of the cursor-information list.
class CSovUtility {
 public:
  static constexpr int kLabelCount = 12;
  // Copies the label of key into buffer (bounded) and answers buffer; null outside the table.
  static char* GetLabel(int key, char* buffer, int length);
};

}  // namespace orvex::framework
