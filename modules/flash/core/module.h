// The flash module object: the framework's module state with the comparison, the delay-time
// controller, the shutter driver and the stored state of the Delay/Shutter window; and the
// statuses by array index (the sequence events carry an index).
//
// The shutters are two output bits of a device unit (0x20 shutter 1, 0x40 shutter 2,
// active low), written through the host (OPMCMD_ACQUIRE_IODATA with mask 0x60).
#pragma once

#include <functional>
#include <memory>

#include "framework/compare/compare_module.h"
#include "modules/flash/core/control.h"
#include "modules/flash/core/delay_time.h"

namespace orvex::flash {

constexpr UINT WM_FLASH_SHUTTERSTATE = 0x701;
constexpr uint8_t kShutter1Bit = 0x20, kShutter2Bit = 0x40, kShutterMask = 0x60;
// The byte sent for two shutter states: the one's complement of their bits.
uint8_t ShutterByte(int s1, int s2);

class CShutterCtrl {
 public:
  // (unit, byte, mask) -> the host's answer (-1 refused).
  using IoWriter = std::function<int(int unit, uint8_t* byte, int mask)>;
  void SetSettings(CFlashSettingParam* s) { settings_ = s; }
  void SetWriter(IoWriter w) { writer_ = std::move(w); }
  BOOL SetWindow(HWND w) {
    window_ = w;
    return 1;
  }
  BOOL SetSelect(int index);
  BOOL SetMeasureState(int step, BOOL notify);
  BOOL SetPauseState(int step, BOOL notify);
  BOOL SetState(int step, int s1, int s2);
  int GetState(int step, int shutter, BOOL measuring);
  BOOL WriteShutters(int unit, int s1, int s2);

 private:
  const CFlashStep* step(int index);
  CFlashSettingParam* settings_ = nullptr;
  IoWriter writer_;
  HWND window_ = 0;
};

// The Delay/Shutter window as the module keeps it (its class lives in the module's windows
// library): set up, created modeless without parent, destroyed; its stored rectangle.
class CDelayWindow {
 public:
  virtual ~CDelayWindow() = default;
  virtual void SetFrame(HWND frame) = 0;
  virtual void SetDelayCtrl(CDelayTimeCtrl* ctrl) = 0;
  virtual void SetShutterCtrl(CShutterCtrl* ctrl) = 0;
  // Creates and shows the window; its handle (0 failed).
  virtual HWND Create() = 0;
  // The window's handle while it exists, else 0.
  virtual HWND Handle() const = 0;
  // Reads the controls, stores the rectangle, then destroys the window.
  virtual void Destroy() = 0;
  // Stores the rectangle first while the window exists; the stored one.
  virtual BOOL GetStoredRect(RECT* out) = 0;
  virtual void MoveTo(const RECT& screen) = 0;
  virtual void RefreshProcedures() = 0;
  // While a measurement runs the window follows the notices with its editing controls off.
  virtual void SetRunning(bool running) = 0;
  // The close box: the module's answer (set by the module).
  std::function<void()> onCloseBox;
};

class CFlashModule : public framework::CCompareModule {
 public:
  CFlashModule();
  ~CFlashModule() override;

  void Reset() override;
  BOOL CreateSettings() override;
  std::unique_ptr<framework::CSovMesSettingParam> NewSettings() override { return std::make_unique<CFlashSettingParam>(); }
  CFlashSettingParam* Settings() { return static_cast<CFlashSettingParam*>(pSetting.get()); }

  BOOL GetStatusAt(int index, framework::tagSOVMES_DEVICE_STATUS* out) { return GetStatusAtIndex(index, out); }
  BOOL SetStatusAt(int index, const framework::tagSOVMES_DEVICE_STATUS* s) { return SetStatusAtIndex(index, s); }
  BOOL AppendStatus(const framework::tagSOVMES_DEVICE_STATUS* s, BOOL check) {
    if (!s) return 0;
    return check ? AddStatus(s) : AppendStatusUnchecked(s);
  }
  BOOL RemoveStatusOfUnit(int unit) { return RemoveStatusesOfUnit(unit); }
  BOOL CopyStepsToUnit(CFlashControl* control);
  BOOL AttachSettings();
  BOOL DetachSettings();
  // The Delay/Shutter window (made by delayWindowMaker once, kept): opened for a
  // measurement window after the generator is reconnected, registered with the controller
  // and the shutter driver and moved to rcDelayDialog; closed with its position stored.
  BOOL OpenDelayWindow(HWND frame);
  BOOL CloseDelayWindow();
  void SaveDelayWindowPos();
  void MoveDelayWindow();
  BOOL IsDelayWindowOpen() const { return delayWindow_ && delayWindow_->Handle() != 0; }
  // The window while it is open, else null.
  CDelayWindow* DelayWindow() const { return IsDelayWindowOpen() ? delayWindow_.get() : nullptr; }
  std::function<std::unique_ptr<CDelayWindow>()> delayWindowMaker;

  CDelayTimeCtrl delayCtrl;
  CShutterCtrl shutterCtrl;
  RECT rcDelayDialog{0, 0, 0, 0};
  int bOpenDelayDialog = 0;
  int bCanDelay = 1;

 protected:
  std::unique_ptr<framework::CCompareMng> NewCompareMng() override;

 private:
  void closedByBox();
  std::unique_ptr<CDelayWindow> delayWindow_;
  HWND delayFrame_ = 0;
};

}  // namespace orvex::flash
