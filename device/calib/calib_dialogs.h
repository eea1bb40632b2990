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
  // Read by the opener after exec(). A file is adopted only once it was written: saved is
  // set and fileName names it. The opener then re-reads the unit's correction files with
  // fileName as wavelength file (CSovCtrl::LoadCorrectionFiles) and, when that succeeds,
  // copies valueList into the unit's axis unless it is empty.
  int saved = 0;
  // The axis of the last saved file: after a ".wc" save the fitted axis that was written;
  // after a ".spc" save the axis the unit builds from that file for its current grating
  // and wavelength, or empty when it builds none (an empty list means: keep the axis that
  // re-reading the file gave).
  CCalibArray valueList;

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
