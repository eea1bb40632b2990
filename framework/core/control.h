// One measurement control per measurement window: the window's data-pool group, its units,
// display state and texts. Concrete modules derive their own controls.
//
// The device's worker threads read a control (its units, group, window) and write its
// current frame and measurement state while the user-interface thread runs; those fields
// are atomic, and a control is never deleted while it measures (CSovBaseApp::DestroyControl
// refuses).
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/model.h"
#include "framework/core/window.h"

namespace orvex::framework {

class CSovMesSbMem;

class CSovMesControl {
 public:
  CSovMesControl();
  virtual ~CSovMesControl();
  CSovMesControl(const CSovMesControl&) = delete;
  CSovMesControl& operator=(const CSovMesControl&) = delete;

  virtual void Init();
  virtual void UpdateViews();
  virtual int SaveViewSettings() { return 1; }
  virtual void ReadSettings();
  virtual void WriteSettings();
  // The data table comes with the data-table window: refused until then.
  virtual int OpenTable(CSovMesSbMem* binding, int group) { return binding && group >= 0 ? 0 : -1; }
  virtual BOOL UpdateTable(CSovMesSbMem* binding, int group) { return 0; }
  int GetFirstUnit() const { return unit_ ? unit_->nFirstUnit : 0; }
  int GetSecondUnit() const { return unit_ ? unit_->nSecondUnit : 0; }
  void SetFirstUnit(int unit) {
    if (unit_) unit_->nFirstUnit = unit;
  }
  void SetSecondUnit(int unit) {
    if (unit_) unit_->nSecondUnit = unit;
  }
  int GetUnitValue() const { return unit_ ? unit_->nCalibration : 0; }
  void SetUnitValue(int v) {
    if (unit_) unit_->nCalibration = v;
  }
  const char* GetUnitText() const { return unit_ ? unit_->strCalibrationFile.c_str() : nullptr; }
  void SetUnitText(const char* text) {
    if (unit_) unit_->strCalibrationFile = text ? text : "";
  }
  CMeasUnit* MeasUnit() { return unit_.get(); }
  // Copies the file's blocks of kind 10 (which 1: the first unit's file) or 12 (which 2:
  // the second's) into group; 1 when everything was copied.
  virtual BOOL LoadUnitFile(CSovMesSbMem* binding, int group, uint16_t which);
  // One acquisition of each unit, out := (B / A) normalised to its maximum; 0 (out
  // unchanged) when the units differ in points, an acquisition fails or the ratio has no
  // positive maximum.
  virtual BOOL CalcUnitRatio(int unitA, int unitB, std::vector<double>& out);
  virtual int GetTimeUnitCode() { return 12; }
  // Every view-data entry of the single kinds takes the delta-lambda permission (the view
  // settings come with the graph views).
  virtual void SetDeltaLambdaAllowed(bool allowed) {}
  // The frame flags and the data export come with the view settings: refused until then.
  virtual int GetFrameFlags(int frame) { return 0; }
  virtual BOOL SaveDataAs(uint16_t kind, int arg = 0) { return 0; }

  int nNumber = 0;
  HWND hWndKey = 0;
  CSovMesWindow* pFrame = nullptr;  // borrowed
  std::string strFolder, strSampleName, strFilePath;
  std::atomic<int> nGroup{-1};
  std::atomic<uint16_t> wMeasureState{0};  // 0 idle, 1 single, 2 live
  std::atomic<uint16_t> wMeasureKinds{0};
  int bUseDefault = 0;
  uint16_t wDisplayMask = 1;
  int bDispCmpAna = 0;
  std::atomic<int> nCurrentFrame{0};
  std::atomic<int> nFrameCount{0};
  int nReserved[2] = {0, 0};
  HWND hTableWnd = 0;
  double dFactor = 1.0;
  std::string strFileNameText, strComment, strInformation;

 protected:
  // A module's control keeps its own kind of unit record (Init clears it, never replaces it).
  void SetMeasUnit(std::unique_ptr<CMeasUnit> unit) {
    if (unit) unit_ = std::move(unit);
  }

 private:
  std::unique_ptr<CMeasUnit> unit_;
};

}  // namespace orvex::framework
