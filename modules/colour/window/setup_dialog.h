// The colour setup dialog (CDlgSovMesSetupMes): the framework's settings, the colour part
// of the settings (light-source or object colour, illuminant or lamp file, colour
// difference against a reference file, colour rendering set and its reference
// illuminant) and the measurement entries of every window of the module (data and
// reference sources, calibration), with the calibration run between two detector units.
// Every edit is made on copies; RunColourSetupDialog takes them back on OK.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "framework/dialogs/setup_dlg.h"
#include "modules/colour/app/control.h"
#include "modules/colour/app/settings.h"

class QComboBox;

namespace orvex::colour {

class CSovMesFrm;

// Control ids of the colour template.
enum : int {
  IDC_COL_MEASTYPE = 3100,
  IDC_COL_ILLUMINANT = 3101,
  IDC_COL_LAMPFILE = 3102,
  IDC_COL_DELTACOLOR = 3103,
  IDC_COL_ENTRY = 3500,
  IDC_COL_USECALIBRATION = 3501,
  IDC_COL_DATA = 3502,
  IDC_COL_REFERENCE = 3503,
  IDC_COL_DATAFILE = 3504,
  IDC_COL_REFERENCEFILE = 3505,
  IDC_COL_ILLUMINANT_LABEL = 3506,
  IDC_COL_DIFFREF_LABEL = 3507,
  IDC_COL_REFERENCE_LABEL = 3508,
  IDC_COL_TIMES = 3510,
  IDC_COL_CALIBRATIONPATH = 3511,
  IDC_COL_CALIBRATIONFILE = 3512,
  IDC_COL_DIFFREF_PATH = 3513,
  IDC_COL_DIFFREF_FILE = 3514,
  IDC_COL_STARTCALIBRATION = 3515,
  IDC_COL_EQUALS = 3516,
  IDC_COL_FRACTION = 3517,
  IDC_COL_RENDERING_LABEL = 3518,
  IDC_COL_RENDERING = 3519,
  IDC_COL_RENDERINGREF = 3521,
};

// A text of the colour setup by its Japanese id, in the user-interface language.
std::string ColourSetupText(int japaneseId);

class CDlgSovMesSetupMes : public framework::CSovBaseSetupDlg,
                           public framework::CSetupEntryList<CMeasColUnit> {
 public:
  explicit CDlgSovMesSetupMes(QWidget* parent = nullptr);
  ~CDlgSovMesSetupMes() override;

  framework::CSovMesControl* SetMesControl(framework::CSovMesControl* control) override {
    control_ = control;
    return CSovBaseSetupDlg::SetMesControl(control);
  }
  void SetSettingParam(const framework::CSovMesSettingParam* param) override;
  void GetSettingParam(framework::CSovMesSettingParam* param) override;

  BOOL OnInitDialog() override;
  // Shows the light-source or the object-colour controls.
  void ShowControls();
  // The position in the device-unit list of the unit with the id, -1 when none.
  int FindUnitIndex(int id) const;

  // Handlers.
  void OnMeasTypeChanged();
  void OnDeltaColor();
  void OnLampFile();
  void OnReferFile();
  void OnEntryChanged();
  void OnSourceChanged(bool data);
  void OnSourceFile(bool data);
  void OnUseCalibration();
  void OnCalibrationFile();
  void OnStartCalibration();

  QComboBox* Combo(int id) const;
  // The control is enabled and shown.
  bool IsShown(int id) const;

  int m_nEntry = 0, m_nData = 0, m_nReference = 0;
  int m_bUseCalibration = 0;
  std::string m_strCalibrationPath;
  int m_nIlluminant = 0, m_nMeasType = -1;
  int m_bDeltaColor = 0;
  std::string m_strReferFile;
  int m_nRendering = -1, m_nRenderingRef = -1;
  std::string m_strLampFile;

 protected:
  void DoDataExchange(bool save) override;

 private:
  CMeasColUnit* current() { return EntryAt(m_nEntry); }
  void fillSource(QComboBox* box, int unit, const std::string& path, bool fullPath);
  void fillSourceLists(bool fullPath);
  void showControl(int id, bool on);
  framework::CSovMesControl* control_ = nullptr;
};

// Runs the colour setup dialog for the frame (modal is the dialog's run; none: DoModal):
// on OK the settings, every window's entry and the illuminant spectrum are taken back, and
// the frame updates its buttons and its display.
void RunColourSetupDialog(CSovMesFrm& frame, QWidget* parent,
                          const std::function<int(CDlgSovMesSetupMes&)>& modal = {});

}  // namespace orvex::colour
