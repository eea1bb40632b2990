// CBandviewSetupDlg: "Coupler Measurement Setup", the framework's setup dialog with the
// module's two groups: "Use Calibration Data" (check 3514 "Enable", the file edit 3512 and
// its browse button 3513 "...", enabled with the check) and "Auto Measurement" (check 1006
// "Enable"). It edits copies of the windows' measure units (the first carries the
// calibration switch and file) and of the module's device units.
#pragma once

#include <string>
#include <vector>

#include "framework/dialogs/setup_dlg.h"

namespace orvex::specan {

constexpr int kCalibFileEdit = 3512;
constexpr int kCalibBrowse = 3513;
constexpr int kCalibEnable = 3514;
constexpr int kAutoMeasureEnable = 1006;

class CBandviewSetupDlg : public framework::CSovBaseSetupDlg,
                          public framework::CSetupEntryList<framework::CMeasUnit> {
 public:
  explicit CBandviewSetupDlg(QWidget* parent = nullptr);

  // 0 and nothing changed when either list is empty; else both copied.
  BOOL SetUnitLists(const std::vector<framework::CMeasUnit>& units, const std::vector<framework::CDevUnit>& devices) {
    return SetEntries(units, devices);
  }
  // The dialog's measure units over the caller's, index by index; 0 for an empty list.
  BOOL GetUnitLists(std::vector<framework::CMeasUnit>& units) const { return GetEntries(units); }

  BOOL OnInitDialog() override;
  void OnCalibrationCheck();
  void OnBrowse();

  int m_bUseCalib = 0;
  std::string m_strCalibFile;
  int m_bAutoMeasure = 0;

 protected:
  void DoDataExchange(bool save) override;

 private:
  void enableFile();
};

}  // namespace orvex::specan
