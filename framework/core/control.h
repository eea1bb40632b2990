// One measurement control per measurement window: the window's data-pool group, its units,
// display state and texts. Concrete modules derive their own controls.
//
// The data table (framework/table): OpenTable shows the group's x axis, calibration and the
// current frame's sample, reference and result blocks in a table window owned by the
// measurement window; the window's closing reads the changes back through UpdateTable.
// Only cells changed by edit, paste or recalculation are written, at full precision, and
// nothing is written when the group no longer holds what the table showed (another point
// count, other blocks, another group, a measurement started or running, or the contents
// replaced: see nDataGeneration). The application closes a control's table (with its
// write-back) before it removes the control.
//
// The device's worker threads read a control (its units, group, window) and write its
// current frame and measurement state while the user-interface thread runs; those fields
// are atomic, and a control is never deleted while it measures (CSovBaseApp::DestroyControl
// refuses).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/model.h"
#include "framework/core/window.h"

namespace orvex::framework {

class CSovMesSbMem;
class CTableFrame;
class CSovMesGraphParameter;

#pragma pack(push, 1)
// The point record of CalcPoint: two ints (0), then the factor, data, reference and result
// values; CalcPoint writes the result. A full row of the data table (x axis, calibration,
// intensity, reference, result) is laid out the same way.
struct tagSOVMES_POINT_RECORD {
  int32_t nReserved[2];
  double dFactor;
  double dData;
  double dReference;
  double dResult;
};
#pragma pack(pop)
static_assert(sizeof(tagSOVMES_POINT_RECORD) == 40);
static_assert(offsetof(tagSOVMES_POINT_RECORD, dFactor) == 8);
static_assert(offsetof(tagSOVMES_POINT_RECORD, dResult) == 32);

class CSovMesControl {
 public:
  CSovMesControl();
  virtual ~CSovMesControl();
  CSovMesControl(const CSovMesControl&) = delete;
  CSovMesControl& operator=(const CSovMesControl&) = delete;

  virtual void Init();
  virtual void UpdateViews();
  // Every view-data entry writes its "GraphSetup" settings for this control's number; 1.
  // The view settings live with the measurement window, which supplies the writer through
  // SetViewSettingsWriter; without one nothing is written.
  virtual int SaveViewSettings();
  using ViewSettingsWriter = std::function<void(CSovMesControl& control)>;
  static void SetViewSettingsWriter(ViewSettingsWriter writer);
  virtual void ReadSettings();
  virtual void WriteSettings();
  // Opens the data table of group (an open one is closed first, with its write-back): -1
  // for a null binding or a negative group; 0 without window, data bar or any column; 1
  // when the table window opened.
  virtual int OpenTable(CSovMesSbMem* binding, int group);
  // Reads the open table back into the group it was opened on (binding and group must be
  // those), then the window refreshes (RecalcAndUpdate). 1 when written; 0 without table,
  // for another binding or group, or when the group no longer holds what the table showed.
  virtual BOOL UpdateTable(CSovMesSbMem* binding, int group);
  // A column of a module's data table: a group item, or a block kind of the frame shown
  // (a kind of 0 or less: no data, the column is left out).
  struct TableSource {
    std::string title;
    bool block = false;
    int id = 0;
    bool editable = false;
    bool keepEmpty = false;  // shown as an empty column when the group lacks it
  };
  // The module's row calculation: the row's values of the columns shown, in place; 0 done.
  using TableRowCalc = std::function<int(HWND windowKey, double* rowValues, int count)>;
  // The array a column shows in group at frame; null when the group lacks it.
  static double* TableArray(CSovMesSbMem& binding, int group, int frame, const TableSource& source);
  // Closes the open table with its write-back; nothing without one.
  void CloseTable();
  // OpenTable over a module's columns (those the group lacks are left out) and its row
  // calculation; answers as OpenTable.
  int OpenTableOf(CSovMesSbMem* binding, int group, const std::vector<TableSource>& sources, TableRowCalc recalc);
  CTableFrame* TableFrame() const;
  // The module's per-point calculation (item: 5 for a full point record; type: the result
  // kind). The data table's recalculation gives each row here with its column count as
  // item and type 0. The framework's computes nothing and answers 0.
  virtual int CalcPoint(tagSOVMES_POINT_RECORD* point, int item, int type) { return 0; }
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
  // A module's own axis units: a new view-data entry's settings of kind before its stored
  // settings are read, and the units GetAxisInfo answers for kind (labels follow the codes).
  virtual void AdjustNewViewData(uint16_t kind, CSovMesGraphParameter& param) {}
  virtual void AdjustAxisInfo(uint16_t kind, int* x, int* y, int* z) {}
  // Every view-data entry of the single kinds takes the delta-lambda permission. The view
  // settings live with the window, on the user-interface thread: the permission is kept
  // here (from any thread) until the window takes it (TakeDeltaLambdaAllowed) when it
  // updates its tool bar.
  virtual void SetDeltaLambdaAllowed(bool allowed) { deltaLambdaAllowed_.store(allowed ? 1 : 0); }
  // The permission set since the last take: 1 or 0; -1 when none was set.
  int TakeDeltaLambdaAllowed() { return deltaLambdaAllowed_.exchange(-1); }
  // The frame flags come with the view settings: refused until then.
  virtual int GetFrameFlags(int frame) { return 0; }
  // Save as data of the curves of the view settings of kind (a single kind's low byte,
  // 256 a time profile, 512 a 3-D view): the user chooses the file and the curves are
  // written by its extension. 1 written, 0 cancelled, -1 nothing written. The view
  // settings live with the measurement window, which supplies the body through
  // SetSaveDataHandler; without one the save is refused (-1).
  using SaveDataHandler = std::function<int(CSovMesControl& control, uint16_t kind, int arg)>;
  static void SetSaveDataHandler(SaveDataHandler handler);
  virtual BOOL SaveDataAs(uint16_t kind, int arg = 0);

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
  // Counts the times the group's contents were replaced (a measurement started, a unit or a
  // data file set); whoever replaces them counts it. An open table writes nothing back
  // once it changed.
  std::atomic<unsigned> nDataGeneration{0};
  double dFactor = 1.0;
  std::string strFileNameText, strComment, strInformation;

 private:
  std::atomic<int> deltaLambdaAllowed_{-1};

 protected:
  // A module's control keeps its own kind of unit record (Init clears it, never replaces it).
  void SetMeasUnit(std::unique_ptr<CMeasUnit> unit) {
    if (unit) unit_ = std::move(unit);
  }

 private:
  class TableLink;
  std::unique_ptr<CMeasUnit> unit_;
  std::unique_ptr<TableLink> table_;
};

}  // namespace orvex::framework
