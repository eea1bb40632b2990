// The flash setup dialogs: the Flash Setup dialog of a measurement window (the framework's
// setup items, the procedures with their steps, result formula and judge condition, and
// the calibration data) working on private copies until OK, and the Measurement Procedure
// dialog its Add... button opens. The four rows show steps 4, 2, 3 and 1.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "framework/dialogs/setup_dlg.h"
#include "modules/flash/core/control.h"
#include "modules/flash/core/procedure.h"

namespace orvex::flash {

class CSovMesFrm;

// The step each row shows.
constexpr int kRowSteps[4] = {4, 2, 3, 1};
constexpr int kOperandCombos[6] = {3402, 3403, 3408, 3578, 3410, 3412};
constexpr int kOperandBrowse[6] = {3404, 3405, 3409, 3579, 3411, 3413};
constexpr char kOperandFilter[] = "SOV Binary format (*.bip)|*.bip|SOV Text format (*.txp)|*.txp||";

// The position of unit id in the device-unit list, -1 when absent; and back (-1 outside).
int UnitPosition(const std::vector<framework::CDevUnit>& units, int unitId);
int UnitIdAt(const std::vector<framework::CDevUnit>& units, int position);
// The name of the entry with that unit id; null when none has it.
const std::string* UnitName(const std::vector<framework::CDevUnit>& units, int unitId);

// The procedure rows and the operation formula both dialogs share (controls by id, the
// remembered operand file paths).
class CProcedureRows {
 public:
  void Build(framework::CSovDialog* dialog, QGridLayout* steps, QGridLayout* formula);
  void FillUnits(const std::vector<framework::CDevUnit>& units);
  void ShowSteps(const CFlashProcedure& p, const std::vector<framework::CDevUnit>& units, bool firstUnit);
  void StoreSteps(CFlashProcedure& p, const std::vector<framework::CDevUnit>& units);
  void FillOperands(const CFlashProcedure& p);
  void StoreFormula(CFlashProcedure& p);
  void ShowOperators(const CFlashProcedure& p);
  // The "..." of operand k: the dialog, then on OK the file entry replaced; true chosen.
  bool BrowseOperand(int k, const CFlashProcedure& p);
  std::array<std::string, 6> paths;

 private:
  framework::CSovDialog* d_ = nullptr;
};

class CProcedureDlg : public framework::CSovDialog {
 public:
  explicit CProcedureDlg(QWidget* parent);
  void SetUnits(const std::vector<framework::CDevUnit>& units) { units_ = units; }
  BOOL GetProcedure(CFlashProcedure* out) const;
  void OnOK() override;
  void OnOperandFile(int k);
  void StoreProcedure();
  const CFlashProcedure& Procedure() const { return procedure_; }

 protected:
  BOOL OnInitDialog() override;

 private:
  CFlashProcedure procedure_;
  std::vector<framework::CDevUnit> units_;
  CProcedureRows rows_;
};

class CFlashSetupDlg : public framework::CSovBaseSetupDlg {
 public:
  explicit CFlashSetupDlg(QWidget* parent);
  framework::CSovMesControl* SetMesControl(framework::CSovMesControl* c) override {
    control_ = c;
    return CSovBaseSetupDlg::SetMesControl(c);
  }
  BOOL SetUnits(const std::vector<CFlashMeasUnit>& measUnits, const std::vector<framework::CDevUnit>& units);
  BOOL GetUnits(std::vector<CFlashMeasUnit*>& out) const;
  BOOL SetSettings(const CFlashSettingParam& settings);
  BOOL GetSettings(CFlashSettingParam& settings);
  int CurrentIndex() const { return current_; }
  const CFlashSettingParam& Private() const { return settings_; }
  const std::vector<CFlashMeasUnit>& MeasUnits() const { return measUnits_; }

  void FillProcedures(int select);
  void FillOperands(int index);
  void ShowProcedure(int index);
  void StoreProcedure();
  void RefreshAll();
  void UpdateEnabling();
  void OnSelectProcedure();
  void OnOperandFile(int k);
  void OnUseCalibration();
  void OnCalibrationFile();
  void OnStartCalibration();
  void OnAdd();
  void OnDelete();
  void OnJudgeStep();
  void OnOK() override;
  // Answers the Measurement Procedure dialog of Add... (tests): the procedure, or nothing for
  // Cancel; none: the dialog is shown.
  std::function<std::optional<CFlashProcedure>(CProcedureDlg&)> procedureAsker;

 protected:
  BOOL OnInitDialog() override;
  void DoDataExchange(bool save) override;
  void keyPressEvent(QKeyEvent* e) override;

 private:
  void showJudge(const CFlashProcedure& p);
  void storeJudge(CFlashProcedure& p);
  int message(int id, unsigned flags, const std::string& a = {}, const std::string& b = {});

  framework::CSovMesControl* control_ = nullptr;
  std::vector<CFlashMeasUnit> measUnits_;
  std::vector<framework::CDevUnit> units_;
  CFlashSettingParam settings_;
  int current_ = 0;
  int judgeStep_ = -1;
  CProcedureRows rows_;
  int useCalibration_ = 0;
  std::string calibrationPath_;
};

// The Setup dialog of a measurement window (the window's RunSetupDialog): filled from the
// control, every window's measure-unit object, the device units and the settings; on OK
// the settings, the Delay/Shutter window's procedures, the units, the chosen procedure and
// its steps and the measure bar. 1 OK, 0 cancelled or not shown.
int RunFlashSetupDialog(CSovMesFrm& frame, QWidget* parent,
                        const std::function<void(CFlashSetupDlg&)>& answer = {});

}  // namespace orvex::flash
