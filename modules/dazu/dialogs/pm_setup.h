// The instrument assignment of the DAZU sets and the power meter's settings:
// - CPMCtrl "SourceMeter Setup" (template 1336/10021): which instrument applies the source
//   and measures current, voltage and power, the temperature instruments, the three
//   display quantities, the start wait and method, a comment; its "setup" buttons open the
//   source meter's set-up dialog or "PowerMeter Setting".
// - CPMSettingDlg "PowerMeter Setting" (template 1344/10024): the WT210's mode and averaging,
//   sent at once to window 0's WT210 on OK.
// Both store into the colour/DAZU settings ([PowerMeter]); they act on window 0's instruments.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/dialogs/dialog_kit.h"
#include "modules/colour/app/settings.h"

class QPlainTextEdit;

namespace orvex::dazu {

class CIVILDlg;

// What the set-up dialogs reach of window 0 and its instruments.
class ISetupInstruments {
 public:
  virtual ~ISetupInstruments() = default;
  // Window 0 exists.
  virtual bool HasWindow() = 0;
  // Window 0's DAZU dialog connects its source meter (GS610 or 24XX), or its WT210 and
  // sends the mode and averaging settings.
  virtual void ConnectSourceMeter() = 0;
  virtual void ConnectPowerMeter() = 0;
  // On window 0's WT210 connection: the mode, averaging on or off, and while averaging its
  // form and count (nothing on a connection that is no power meter's).
  virtual void SendPowerMeterSettings(int mode, int averaging, int exponential, int count) = 0;
};

// Over a set's dialog, found anew on each call; the instruments are called under the set's
// instrument lock.
std::unique_ptr<ISetupInstruments> MakeSetSetupInstruments(std::function<CIVILDlg*()> window0);

// What CPMCtrl reads of the DAZU dialog that opens it.
struct SetupWindowState {
  int mode = 0;            // measurement mode: 0 luminous, 1 EQE, 2 angular, 3 LED
  bool intensity = false;  // radiant intensity (else radiant flux) is shown
};

// The display quantities: the WT210's items with "W(Watt)", the radiant quantity and the
// luminous unit inserted at 2, 3 and 4.
std::vector<std::string> PowerMeterDisplayItems(const SetupWindowState& window,
                                                const colour::CChromixSettingParam& settings, bool japanese);
// The stored comment shown (every backslash-n a line break), and the shown one stored.
std::string CommentToText(const std::string& stored);
std::string CommentFromText(const std::string& shown);

class CPMSettingDlg : public framework::CSovDialog {
 public:
  CPMSettingDlg(colour::CChromixSettingParam& settings, ISetupInstruments& instruments, bool japanese,
                QWidget* parent = nullptr);
  // The averaging count of an index: 8, 16, 32, 64, any other index as it is.
  static int AveragingCount(int index);
  BOOL OnInitDialog() override;
  void OnOK() override;
  // A spin (3710 the exponential count, 3709 the linear one) stepped by delta (up > 0).
  void OnDeltaPos(int spinId, int delta);
  int ep() const { return ep_; }
  int lin() const { return lin_; }

 private:
  void showCounts();
  colour::CChromixSettingParam& settings_;
  ISetupInstruments& instruments_;
  int ep_ = 0, lin_ = 0;
};

class CPMCtrl : public framework::CSovDialog {
 public:
  CPMCtrl(colour::CChromixSettingParam& settings, ISetupInstruments& instruments, SetupWindowState window,
          bool japanese, QWidget* parent = nullptr);
  BOOL OnInitDialog() override;
  void OnOK() override;
  // A choice in 3652 "Current Volt Add"; in 3653, 3659 or 3656 (the measuring instruments).
  void OnSelchangeCurrentAdd();
  void OnSelchangeMeasure(int combo);
  // A "setup" button: 3665, 3666, 3668 or 3670.
  void OnSetupButton(int button);
  // The source meter's set-up dialog (the GS610's or the 24XX's), run modally; unbound
  // (the opener binds it): nothing opens.
  std::function<int(QWidget* parent)> sourceMeterSetup;
  // The power meter's: "PowerMeter Setting" over the same settings and instruments unless
  // replaced.
  std::function<int(QWidget* parent)> powerMeterSetup;
  // The refusal box (the desktop's unless replaced).
  std::function<void(const std::string& text)> box;
  bool japanese() const { return japanese_; }

 protected:
  // The start wait keeps the number keys of the set-up dialogs (AcceptsNumberKey).
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  int sel(int combo) const;
  void setSel(int combo, int index);
  void updateEnabling();
  bool manual() const { return window_.mode == 3; }
  colour::CChromixSettingParam& settings_;
  ISetupInstruments& instruments_;
  SetupWindowState window_;
  bool japanese_;
  QPlainTextEdit* comment_ = nullptr;
};

}  // namespace orvex::dazu
