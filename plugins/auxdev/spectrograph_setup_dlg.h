// The setup dialog of the spectrograph plug-in (template 101 "Spectrograph"): grating,
// wavelength and entrance slit of the current state; the edits check what was typed when
// they lose the focus and fall back to the last good value.
#pragma once

#include <QDialog>

#include "auxdev_app.h"

class QComboBox;
class QLineEdit;

namespace orvex::auxdev {

// Control ids of template 101.
enum : int {
  kSetupWavelength = 1001,
  kSetupSlit = 1003,
  kSetupGrating = 1005,
  kSetupApply = 12321,
};

// The wavelength format of a grating number.
const char* wavelengthFormat(int grating);
// The character rule of the setup edits: an optional leading sign, then digits and dots.
bool numberCharacters(const std::string& text);

class CSpectrographSetupDlg : public QDialog {
 public:
  CSpectrographSetupDlg(CAuxdevApp& app, QWidget* parent);
  ~CSpectrographSetupDlg() override;

  HWND hwnd() const;
  void ShowParameter(const tagSPECTPARAMETER& p);
  // The grating number of the selected item; 0 when none.
  int GetSelectedGrating() const;
  // The checks run when the wavelength or the slit edit loses the focus.
  double GetWavelength();
  int GetSlitWidth();
  void OnApply();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void reject() override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void end();
  CAuxdevApp& app_;
  tagSPECTPARAMETER record_{};
  SpectState stateCopy_;
  QComboBox* grating_ = nullptr;
  QLineEdit* wavelength_ = nullptr;
  QLineEdit* slit_ = nullptr;
  bool ended_ = false;
};

}  // namespace orvex::auxdev
