// The source meters' set-up dialogs: "Setup 24XX" (CSMSetup, template 1338) for the 24XX on
// its serial port and "Setup GS610" (CSMGS610, template 10029) for the GS610 over TMCTL.
// Each shows the set-up it keeps in the colour settings (the GS610's read back from the
// instrument), stores what the user confirms and sends it at once to window 0's source
// meter under that set's instrument lock. They run on the interface thread.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "framework/dialogs/dialog_kit.h"
#include "modules/colour/app/settings.h"

class QRadioButton;

namespace orvex::dazu {

class CDazuSets;
class CIVILDlg;
class CSourceMeter24XX;
class CTmcInstrument;

// What the set-up dialogs reach of window 0's set.
class ISourceSetupHost {
 public:
  virtual ~ISourceSetupHost() = default;
  // 1 when the set sources voltage (its source kind), else 0.
  virtual int VoltageSource() = 0;
  // The "Pulse ±" amplitude: the set's pulse level (3855) scaled by its unit (3857).
  virtual double PulseAmplitude() = 0;
  // Runs f on the set's GS610 or 24XX under its instrument lock; false without a set.
  virtual bool WithGs610(const std::function<void(CTmcInstrument&)>& f) = 0;
  virtual bool With24xx(const std::function<void(CSourceMeter24XX&)>& f) = 0;
};

// The host over a set's dialog (window 0's), found anew on every call; without a dialog
// nothing is sent and the set counts as a current source with no amplitude.
std::unique_ptr<ISourceSetupHost> MakeSetSourceHost(std::function<CIVILDlg*()> window0);

// The key filter of the number edits (keys as their virtual-key codes): digits of the main
// keys or the number pad, backspace, tab, clear, return, codes 16 to 31 and 33 to 47;
// with pointAllowed also the decimal point of the main keys or the number pad.
bool AcceptsNumberKey(int virtualKey, bool pointAllowed);
// The virtual-key code of a key press (0 for a key without one here).
int VirtualKeyOf(int qtKey, bool keypad);

// The dialogs' messages and texts in the language (Japanese when japanese).
enum class SourceText { SamplingError, SourceDelayError };
std::string SourceSetupText(SourceText text, bool japanese);

// "Setup 24XX": 3661 Input, 3663 compliance current (A), 3664 compliance voltage (V),
// 3662 Terminal.
class CSMSetup : public framework::CSovDialog {
 public:
  CSMSetup(colour::CChromixSettingParam& settings, ISourceSetupHost& host, bool japanese, QWidget* parent = nullptr);
  BOOL OnInitDialog() override;
  void OnOK() override;

 protected:
  void DoDataExchange(bool save) override;

 private:
  colour::CChromixSettingParam& settings_;
  ISourceSetupHost& host_;
  int fourWire_ = 0, terminals_ = 0;
  double current_ = 0.0, voltage_ = 0.0;
};

// "Setup GS610": 3661 Input, 3663/3664 compliance limits, 3845 Source Mode, 3846 ON and
// 3847 OFF (measure), 3848 source delay, 3849 measure delay, 3850 frequency, 3851 duty
// cycle, 3852 period and 3854 pulse width (read-only).
class CSMGS610 : public framework::CSovDialog {
 public:
  CSMGS610(colour::CChromixSettingParam& settings, ISourceSetupHost& host, bool japanese, QWidget* parent = nullptr);
  BOOL OnInitDialog() override;
  void OnOK() override;
  // The enabling of a source mode (0 DC, 1 Pulse, 2 Pulse ±) as chosen in 3845.
  void OnSourceMode(int mode);
  // True when the instrument answered every query of the opening.
  bool readBack() const { return readBack_; }
  // The validation box (the desktop's, stop icon, unless replaced).
  std::function<void(const std::string& text, const std::string& caption)> box;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool readInstrument();
  void showValues();
  colour::CChromixSettingParam& settings_;
  ISourceSetupHost& host_;
  bool japanese_;
  bool readBack_ = false;
  // The timing shown: delays, the full period and the pulse width (seconds).
  double sourceDelay_ = 0.0, measureDelay_ = 0.0, period_ = 0.0, pulseWidth_ = 0.0;
  QRadioButton* on_ = nullptr;
  QRadioButton* off_ = nullptr;
};

// The source meter's dialog of the settings (CSMGS610 when SourceMeterType is nonzero,
// else CSMSetup), run modally: IDC_OK or IDC_CANCEL.
int RunSourceSetup(colour::CChromixSettingParam& settings, ISourceSetupHost& host, bool japanese,
                   QWidget* parent = nullptr);

// Binds the sets' source set-up opener to RunSourceSetup over window 0's set.
void BindSourceSetup(CDazuSets& sets);

}  // namespace orvex::dazu
