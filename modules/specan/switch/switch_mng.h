// COpticalSwitchMng: the switch drivers of one Bandview measurement window (owned, in the
// order added), the choice of driver for a device name ("DUMMY" the dummy driver, any
// other name an AQ3545 on the GPIB bus or nothing), the user settings file of all drivers
// and the state of the "Optical SW" window (shown flag, rectangle, the current driver).
//
// The window itself is made by the module's window code through a factory (WindowFactory);
// without one the window cannot be shown.
//
// Threads: the user-interface thread adds, removes and shows; the device's worker thread
// reaches the drivers through the per-name operations while a measurement runs. The list
// has a lock of its own, held for one look-up and the driver call that follows; each
// driver locks its own exchanges.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "modules/specan/switch/optical_switch.h"

namespace orvex::specan {

class COpticalSwitchMng;

// The "Optical SW" window as the manager reaches it.
class COpticalSwitchWindow {
 public:
  virtual ~COpticalSwitchWindow() = default;
  // Window rectangle in screen coordinates.
  virtual RECT WindowRect() const = 0;
  // Moves the window's top-left corner there (size kept), raises and shows it.
  virtual void PlaceAt(int left, int top) = 0;
  // The index of the page shown, -1 without pages.
  virtual int ShownPage() const = 0;
  // Destroys the window (it tells the manager with WindowGone).
  virtual void Destroy() = 0;
  // The window's measurement runs: its pages take no commands.
  virtual void SetMeasuring(bool on) {}
};

class COpticalSwitchMng {
 public:
  using WindowFactory = std::function<COpticalSwitchWindow*(COpticalSwitchMng& manager, HWND parent)>;
  // Set once by the module's window code.
  static void SetWindowFactory(WindowFactory factory);
  // Driver creation (tests give drivers on their own GPIB binding); null: the module's.
  static void SetGpibApi(gpib::Api* api);

  COpticalSwitchMng();
  ~COpticalSwitchMng();
  COpticalSwitchMng(const COpticalSwitchMng&) = delete;
  COpticalSwitchMng& operator=(const COpticalSwitchMng&) = delete;

  // The new driver's index, -1 when the name is in the list already or no driver accepts it.
  int AddDriver(const std::string& deviceName);
  int GetDriverCount();
  COpticalSwitch* GetDriver(int index);
  COpticalSwitch* FindDriver(const char* deviceName);
  int GetCurrentIndex();
  void SetCurrentIndex(int index);
  BOOL GetDeviceName(int index, std::string& name);
  BOOL GetChannelTableOf(const char* deviceName, ChannelTable& table);
  BOOL SetChannelOf(const char* deviceName, int channel);
  BOOL GetReferenceChannelOf(const char* deviceName, int* channel);
  BOOL LoadAll(const char* iniPath);
  BOOL SaveAll(const char* iniPath);
  BOOL ShowWindow(HWND parent);
  void CloseWindow();
  BOOL IsWindowOpen() const { return window_ != nullptr; }
  COpticalSwitchWindow* Window() const { return window_; }
  // The window tells the manager that it is gone (its rectangle first).
  void WindowGone(const RECT& rect);
  BOOL GetShowWindow() const { return showWindow_; }
  void SetShowWindow(BOOL on) { showWindow_ = on ? 1 : 0; }
  RECT* GetWindowRect(RECT* out);
  void SetWindowRect(const RECT& rect) { windowRect_ = rect; }
  void RemoveAll();

  std::string settingsPath;
  // Told when the operator closed the window (the measurement window's OCS button).
  std::function<void()> onWindowClosed;

 private:
  std::recursive_mutex lock_;
  std::vector<std::unique_ptr<COpticalSwitch>> drivers_;
  COpticalSwitchWindow* window_ = nullptr;
  RECT windowRect_{0, 0, 0, 0};
  BOOL showWindow_ = 0;
  int current_ = -1;
};

}  // namespace orvex::specan
