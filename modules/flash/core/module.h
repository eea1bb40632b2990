// The flash module object: the framework's module state with the comparison, the delay-time
// controller, the shutter driver and the stored state of the Delay/Shutter window; and the
// statuses by array index (the sequence events carry an index).
//
// The shutters are two output bits of a device unit (0x20 shutter 1, 0x40 shutter 2,
// active low), written through the host (OPMCMD_ACQUIRE_IODATA with mask 0x60).
#pragma once

#include <functional>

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
  // The Delay/Shutter window comes with its own work; its stored state is kept here.
  BOOL IsDelayWindowOpen() const { return delayWindow_ != 0; }

  CDelayTimeCtrl delayCtrl;
  CShutterCtrl shutterCtrl;
  RECT rcDelayDialog{0, 0, 0, 0};
  int bOpenDelayDialog = 0;
  int bCanDelay = 1;

 protected:
  std::unique_ptr<framework::CCompareMng> NewCompareMng() override;

 private:
  HWND delayWindow_ = 0;
};

}  // namespace orvex::flash
