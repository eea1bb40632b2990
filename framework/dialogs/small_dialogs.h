// The small dialogs of the measurement and comparison windows: the curve style (Plot
// Options), the filter coefficients (Filter Setup), the delta-lambda step and the
// comparison entry's name.
#pragma once

#include <string>

#include "framework/dialogs/dialog_kit.h"
#include "framework/kit/number_edit.h"
#include "framework/viewdata/view_data.h"

namespace orvex::framework {

enum : int {
  IDD_ATTRIBUTE = 107,
  IDC_LINE_STYLE = 1300,
  IDC_LINE_WIDTH = 1301,
  IDC_CHANGE_COLOR = 1302,
  IDD_DO_PARAM = 109,
  IDC_SMOOTH_COEF = 1400,
  IDC_DIFF_COEF = 1401,
  IDD_DELTA_LAMBDA = 111,
  IDC_DELTA_LAMBDA = 3004,
  IDD_UPDATE_NAME = 10015,
  IDC_DATA_NAME = 10005,
};

class CSovBaseAttributeDlg : public CSovDialog {
 public:
  explicit CSovBaseAttributeDlg(QWidget* parent = nullptr);
  // The curve style of a view's curve (the flag is left alone).
  // Style position: the pen style when 1-4, else 0; width position (solid pens only): 2
  // above 6, 1 above 2, else 0. The colour is copied and the changed flag cleared.
  void SetAttribute(const tagSOVMES_PLOT_ATTRIB* style);
  // Width 1, 3 or 7 by the width position; pen style by the style position; the colour
  // only when Change Color chose one.
  void GetAttribute(tagSOVMES_PLOT_ATTRIB* style) const;

  int m_nStyle = 0, m_nWidth = 0;
  COLORREF m_crColor = 0;
  int m_bColorChanged = 0;

  void OnStyleChange();
  void OnWidthChange();
  void OnChangeColor();

 protected:
  void DoDataExchange(bool save) override;
};

class CSovBaseDoParamDlg : public CSovDialog {
 public:
  explicit CSovBaseDoParamDlg(QWidget* parent = nullptr);
  double m_dSmoothCoef = 0.0, m_dDiffCoef = 0.0;

 protected:
  void DoDataExchange(bool save) override;
};

class CDeltaLambdaDlg : public CSovDialog {
 public:
  explicit CDeltaLambdaDlg(QWidget* parent = nullptr);
  // Decimals, the range minimum..maximum with the step 0.001.
  BOOL OnInitDialog() override;
  CNumberEdit& Edit() { return *edit_; }
  double m_dMin = 1.0, m_dMax = 65535.0;

 private:
  CNumberEdit* edit_;
};

class CUpCmpDataNameDlg : public CSovDialog {
 public:
  explicit CUpCmpDataNameDlg(QWidget* parent = nullptr);
  std::string m_strName;

 protected:
  void DoDataExchange(bool save) override;
};

}  // namespace orvex::framework
