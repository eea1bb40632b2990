// The colour module's measurement control (one per measurement window), its measure-unit
// record and its per-view graph settings.
//
// Threads: the stored reference spectrum is written by the user-interface thread (the
// table update) and by the device's worker threads (the end of a reference unit) and read
// by the worker threads (the frames of a window without a reference unit): every access
// goes through one lock, so a copy never sees a half-replaced spectrum.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "framework/core/control.h"
#include "framework/viewdata/view_data.h"

namespace orvex::colour {

class CMeasColUnit : public framework::CMeasUnit {
 public:
  void Clear() override;
  void Copy(const CMeasColUnit& o) { *this = o; }
  int32_t nColourValue = 0;  // kept for the setup dialog
};

// The graph settings of one view of a window: the framework's view settings and the
// colour views' diagram, observer and DAZU item choices.
class CChromixGrpViewData : public framework::CSovMesGrpViewData {
 public:
  // The framework's reset alone; the colour members keep their values.
  void Reset() override;
  // Empties every curve already in the list (its style kept) and appends count cleared
  // ones; 0 for a negative count.
  BOOL ResizeList(framework::CGrpLineList& list, int count) override;

  // Axis units and names live in the graph parameter (unit types and labels X, Y, Z).
  int XUnit() const { return param.nUnitTypeX; }
  int YUnit() const { return param.nUnitTypeY; }
  int ZUnit() const { return param.nUnitTypeZ; }
  std::vector<int> yUnits;  // the y units a spectrum kind offers
  int bCorrectionMark = 0;
  // Colour members.
  uint16_t m_wObserver = 10;
  uint16_t m_wDiagram = 0;
  int32_t m_nDazuItem = 0;
  int32_t m_nAdItem = 0;
};

// What the control asks of the DAZU extension for the axes of the EL and light-distribution
// kinds (answered by the application).
struct DazuAxisContext {
  bool haveSets = false;
  int setIndex = -1;     // this window's set, -1 when not found
  int firstSourceMode = 0, firstMode = 0, firstCondition = 0, firstFromFile = 0, firstELItem = 0;
  int setELItem = 0;     // the EL item of this window's set (index above 0)
  int modelNo = 0;
  int el[3] = {0, 0, 0};  // the settings' EL1 to EL3
};

class CChromixControl : public framework::CSovMesControl {
 public:
  explicit CChromixControl(bool dazu);
  ~CChromixControl() override;

  void Init() override;
  // The kind of the view data found or made; 0 for a kind this deliverable lacks.
  uint16_t CreateViewData(uint16_t kind, const DazuAxisContext* dazu = nullptr);
  CChromixGrpViewData* FindViewData(uint16_t kind);
  // Axis units and names of a display kind; 0 without view data of its spectrum kind (or,
  // for the EL and light-distribution kinds, of that kind).
  int GetAxisInfo(uint16_t kind, int* x, int* y, int* z, std::string names[3], const DazuAxisContext* dazu = nullptr);
  void ReadSettings() override;
  void WriteSettings() override;
  // The control's own view data write their settings, then the window's (which hold what the
  // spectrum, time and 3-D views show, so they are the ones kept for those kinds).
  int SaveViewSettings() override;
  BOOL UpdateTable(framework::CSovMesSbMem* binding, int group) override;
  // Item 5 (a full point record: calibration as the factor, sample, reference): sample /
  // reference (0 when |reference| <= 1e-6), times the calibration when it is not 0; answers
  // 0. Any other item -1, the record unchanged. The data table's recalculation calls it too.
  int CalcPoint(framework::tagSOVMES_POINT_RECORD* point, int item, int type) override;

  // The stored reference, under its lock.
  void SetStoredReference(const double* values, size_t count);
  std::vector<double> StoredReference();
  // Copies at most count values of the stored reference into out; the number copied.
  size_t CopyStoredReference(double* out, size_t count);

  int m_nDiagram = 0;
  int m_nObserverAngle = 10;
  std::vector<std::unique_ptr<CChromixGrpViewData>> viewData;
  std::string iniPath;  // the module ini

 private:
  // The ini of the view settings: the control's, else the module's.
  std::string settingsIni() const;
  bool dazu_;
  std::mutex referenceLock_;
  std::vector<double> m_aStoredReference;
};

}  // namespace orvex::colour
