// The calibration dialogs a unit's setup page runs modally: the wavelength calibration
// (lines of a lamp or a linear law per grating, saved as ".wc" or ".spc") and the
// sensitivity calibration (a lamp file and a measured sample, saved as ".sc").
#pragma once

#include <QDialog>
#include <string>

#include "device/calib_files.h"
#include "orvex/wintypes.h"

namespace orvex::device {

class CDetcoreApp;
class CSovCtrl;

class CWaveCalibDlg : public QDialog {
 public:
  explicit CWaveCalibDlg(CDetcoreApp& app, QWidget* parent = nullptr);
  ~CWaveCalibDlg() override;

  // Set by the opener before exec().
  CSovCtrl* unit = nullptr;
  std::string fileName;  // the unit's wavelength file; the last saved path afterwards
  // Read by the opener after exec().
  int saved = 0;
  CCalibArray valueList;  // the axis saved from the polynomial tab

 private:
  struct Impl;
  Impl* impl_;
};

class CSensCalibDlg : public QDialog {
 public:
  explicit CSensCalibDlg(CDetcoreApp& app, QWidget* parent = nullptr);
  ~CSensCalibDlg() override;

  // Set by the opener before exec().
  CSovCtrl* unit = nullptr;
  std::string sensitivityFileName;  // the unit's file; the chosen path after a save
  // Read by the opener after exec().
  BOOL corrected = FALSE;
  BOOL saved = FALSE;
  CCalibPairArray resultTable;

 private:
  struct Impl;
  Impl* impl_;
};

}  // namespace orvex::device
