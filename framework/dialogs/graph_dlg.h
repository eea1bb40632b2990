// The "Graph Setup" dialog of a spectrum view: title and comment, the x axis (label,
// unit, Raman excitation, reversal, fixed range), the y axis (label, unit, normalisation,
// fixed range, axis mode), peak labelling, the information bar's quantities, the cursor
// options and the window's "Use default" switch. Modules may derive from it.
#pragma once

#include <string>
#include <vector>

#include "framework/core/graph_parameter.h"
#include "framework/dialogs/dialog_kit.h"
#include "framework/kit/number_edit.h"
#include "framework/viewdata/view_data.h"

namespace orvex::framework {

class CSovMesControl;

enum : int {
  IDD_GRAPH = 105,
  IDC_GRAPH_USEDEFAULT = 1201,
  IDC_GRAPH_NEXTTIME = 1202,
  IDC_GRAPH_TITLE = 1203,
  IDC_GRAPH_COMMENT = 1204,
  IDC_GRAPH_XGROUP = 1205,
  IDC_GRAPH_XLABEL = 1207,
  IDC_GRAPH_XUNIT = 1209,
  IDC_GRAPH_EXCITATION = 1210,
  IDC_GRAPH_EXCITATION_LABEL = 1211,
  IDC_GRAPH_REVERSE = 1212,
  IDC_GRAPH_XFIXED = 1213,
  IDC_GRAPH_XMIN = 1214,
  IDC_GRAPH_XMIN_UNIT = 1215,
  IDC_GRAPH_XMAX = 1216,
  IDC_GRAPH_XMAX_UNIT = 1217,
  IDC_GRAPH_YGROUP = 1218,
  IDC_GRAPH_YLABEL = 1220,
  IDC_GRAPH_YUNIT = 1222,
  IDC_GRAPH_NORMALIZE = 1223,
  IDC_GRAPH_NORMMODE = 1224,
  IDC_GRAPH_NORMOF = 1225,
  IDC_GRAPH_NORMREF = 1226,
  IDC_GRAPH_NORMTO = 1227,
  IDC_GRAPH_NORMVAL = 1228,
  IDC_GRAPH_YFIXED = 1229,
  IDC_GRAPH_YMIN = 1230,
  IDC_GRAPH_YMAX = 1231,
  IDC_GRAPH_AXISMODE = 1233,
  IDC_GRAPH_LBL_PEAKCNT = 1235,
  IDC_GRAPH_LBL_PEAKWL = 1236,
  IDC_GRAPH_LBL_TROUGHWL = 1237,
  IDC_GRAPH_LBL_TROUGHCNT = 1238,
  IDC_GRAPH_PEAKS = 1240,
  IDC_GRAPH_PEAKS_SPIN = 1241,
  IDC_GRAPH_FILTER = 1243,
  IDC_GRAPH_FILTER_SPIN = 1244,
  IDC_GRAPH_THRESHOLD = 1246,
  IDC_GRAPH_THRESHOLD_SPIN = 1247,
  IDC_GRAPH_INF_FIRST = 1249,  // 1249-1256: the eight information switches
  IDC_GRAPH_INF_WAVLENAT = 1256,
  IDC_GRAPH_INF_PERCENT = 1257,
  IDC_GRAPH_CURSOR_NEXTUSE = 3011,
  IDC_GRAPH_CURSOR_FIX = 3012,
};

// The controls that "Use default" disables.
extern const std::vector<int> kGraphSetupControls;

class CSovBaseGraphDlg : public CSovDialog {
 public:
  explicit CSovBaseGraphDlg(QWidget* parent = nullptr);
  ~CSovBaseGraphDlg() override;

  virtual void SetMesControl(CSovMesControl* control) { control_ = control; }
  // Hooks for derived dialogs; nothing in the base.
  virtual void SetModuleParam(void*) {}
  virtual int GetModuleState() { return 0; }
  virtual void LoadModuleParam(void*) {}
  virtual void SaveModuleParam(void*) {}
  virtual BOOL SetUseDefault(BOOL use) { return m_bUseDefault = use ? 1 : 0; }
  virtual BOOL GetUseDefault() { return m_bUseDefault; }
  virtual BOOL GetNextTimeUse() { return m_bNextTimeUse; }
  virtual void LoadFromViewData(const CSovMesGraphParameter* p);
  virtual void SaveToViewData(CSovMesGraphParameter* p);
  // The same on the graph parameters of a display kind's view settings.
  void LoadFromViewData(const CSovMesGrpViewData* data) {
    if (data) LoadFromViewData(&data->param);
  }
  void SaveToViewData(CSovMesGrpViewData* data) {
    if (data) SaveToViewData(&data->param);
  }
  // Copies count x values (wavelengths) and keeps the group's point count; FALSE (no
  // values kept) for no values or when memory runs out.
  virtual BOOL FillScaleValues(const double* x, int count, int points);

  BOOL OnInitDialog() override;
  void OnUseDefault();
  void OnXUnitChange();
  void OnYUnitChange();
  void OnNormModeChange();
  void OnBounds();
  // The dependent enablings (normalisation, excitation, ranges, percentage).
  void ApplyEnabling();

  const std::vector<int>& XUnitList() const { return listX_; }
  const std::vector<double>& WorkingScale() const { return work_; }
  CNumberEdit& MinXEdit() { return *minX_; }
  CNumberEdit& MaxXEdit() { return *maxX_; }

  // The dialog's copies.
  int m_bUseDefault = 0, m_bNextTimeUse = 0;
  std::string m_strTitle, m_strComment, m_strLabelX, m_strLabelY;
  int m_nUnitX = 0, m_nUnitY = 0, m_bReverseX = 0, m_bFixedX = 0, m_bNormalize = 0, m_nNormMode = 0, m_nNormRef = 0,
      m_bFixedY = 0, m_nAxisMode = 0;
  double m_dShiftEx = 0, m_dMinX = 0, m_dMaxX = 0, m_dNormVal = 0, m_dMinY = 0, m_dMaxY = 0;
  int m_bLblPeakCnt = 0, m_bLblPeakWavLen = 0, m_bLblTroughCnt = 0, m_bLblTroughWavLen = 0, m_nLblPeakNumMax = 0,
      m_nLblFilterCoef = 0, m_nLblThreshold = 0;
  int m_bInf[8] = {}, m_nInfWavLenVal = 0;
  int m_bCursorPosNextUse = 0, m_bCursorPosFix = 0;

 protected:
  void DoDataExchange(bool save) override;

 private:
  int unitCodeX(int position) const;
  void fillWorking(int code);
  void fillReferenceCombo();
  void showRangeUnit();

  CSovMesControl* control_ = nullptr;
  std::vector<int> listX_{1, 2, 3, 4, 5}, listY_{6};
  std::vector<double> scale_, work_;
  int points_ = 0;
  int shownUnitX_ = -1;  // the x-unit position the working copy is in
  CNumberEdit* minX_;
  CNumberEdit* maxX_;
};

}  // namespace orvex::framework
