// The standard-LED dialogs of the DAZU set: "Standard" (CLEDCalc, the luminous coefficient
// StandardCoeff) and "Standard Watt" (CLEDCalcNew, the radiant coefficient
// StandardCoeff2). Both list the standards of their folder, show the selected one's lines,
// compute a coefficient from what window 0's set measures now, and on Save append a dated
// history line to the standard's file and store the coefficient, its name and LedType.
// The live value follows message 0x853 (WM_DAZU_NEWSPECTRUM), posted by the set after
// every processed spectrum; the dialogs run on the interface thread and lock nothing but
// the set's series while they read it.
#pragma once

#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/dialogs/dialog_kit.h"
#include "modules/colour/app/settings.h"
#include "modules/dazu/dialogs/standard_led.h"

class QComboBox;
class QLabel;
class QLineEdit;

namespace orvex::dazu {

class CIVILDlg;

constexpr UINT WM_DAZU_NEWSPECTRUM = 0x853;

// What the standard dialogs read of window 0's set.
class IStandardLedHost {
 public:
  virtual ~IStandardLedHost() = default;
  // The luminous value without the standard coefficient; -1 while the set does not monitor.
  virtual double RawLuminousValue() = 0;
  // The radiant sum over the watt window of the latest spectrum.
  virtual double RadiantSum() = 0;
  virtual void SetStandardCoeff(double coefficient) = 0;
  virtual int ConditionIndex() = 0;
  // The radiant flux of the set's current point (0 past the series).
  virtual double CurrentRadiantFlux() = 0;
  // The latest spectrum and its x axis (nm); false without one.
  virtual bool LatestSpectrum(std::vector<double>& x, std::vector<double>& y) = 0;
};

// The host over a set's dialog (window 0's), found anew on every call; without a dialog the
// values are -1 or 0 and nothing is set.
std::unique_ptr<IStandardLedHost> MakeSetStandardHost(std::function<CIVILDlg*()> window0);

// What both dialogs share: the entries, their lines, the selection and the value text.
class CStandardLedDlg : public framework::CSovDialog {
 public:
  CStandardLedDlg(int templateId, bool watt, colour::CChromixSettingParam& settings, IStandardLedHost& host,
                  bool japanese, QWidget* parent);
  BOOL OnInitDialog() override;
  void OnSelchangeStandard();
  // The live value again (the 0x853 handler): 1, or 0 when the data are missing.
  virtual int OnNewSpectrum() = 0;
  virtual void OnSet() = 0;
  // The local time a Save writes (the system's unless replaced).
  std::function<std::tm()> localNow;

  const std::vector<std::string>& names() const { return names_; }
  int selection() const { return selection_; }
  const std::string& valueText() const { return valueText_; }
  HWND handle() const { return hwnd_; }

 protected:
  std::string folder() const;
  // Appends the history line for coefficient to the selected standard's file and stores
  // LedType first; false (dialog left open) when the file cannot be written.
  bool saveHistory(double coefficient);
  void showLines();
  void setValueText(double value);

  bool watt_;
  colour::CChromixSettingParam& settings_;
  IStandardLedHost& host_;
  bool japanese_;
  std::vector<std::string> names_;
  std::vector<StandardLedFile> files_;
  int selection_ = 0;
  std::string valueText_;
  QComboBox* list_ = nullptr;
  QLineEdit* certified_ = nullptr;
  QLabel* unit_ = nullptr;
  QLabel* value_ = nullptr;
  HWND hwnd_ = 0;
};

// "Standard" (template 1340): the luminous coefficient.
class CLEDCalc : public CStandardLedDlg {
 public:
  CLEDCalc(colour::CChromixSettingParam& settings, IStandardLedHost& host, bool japanese, QWidget* parent = nullptr);
  BOOL OnInitDialog() override;
  int OnNewSpectrum() override;
  void OnSet() override;
  void OnOK() override;
  // Cancel, Escape or the window's Close: StandardCoeff back to the set (undoing a Set).
  void reject() override;
  // A key pressed anywhere in the dialog: Shift+0 shows or hides the value, Shift+C
  // re-scales WattCoeff2 to it.
  void PreTranslateKey(int key, bool shift);
  const std::vector<double>& coefficients() const { return coeffs_; }
  bool valueShown() const { return shown_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  std::vector<double> coeffs_;
  bool shown_ = false;
};

// "Standard Watt" (template 1341): the radiant coefficient 2.
class CLEDCalcNew : public CStandardLedDlg {
 public:
  CLEDCalcNew(colour::CChromixSettingParam& settings, IStandardLedHost& host, bool japanese, QWidget* parent = nullptr);
  BOOL OnInitDialog() override;
  int OnNewSpectrum() override;
  void OnSet() override;
  void OnOK() override;
  double coefficient2() const { return coeff2_; }

 private:
  double coeff2_ = 1.0;
};

}  // namespace orvex::dazu
