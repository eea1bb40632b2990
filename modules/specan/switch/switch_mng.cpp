/*
 * Keeps the switch drivers in the order added and passes calls to them by index or device name,
 * under one recursive lock so that an operation can call GetDriver or FindDriver while already
 * holding it. The switch window is held by a plain pointer: ShowWindow makes it through the
 * registered factory, and it leaves through CloseWindow, started here, or WindowGone, started by
 * the window. Both ways out store the rectangle, so the next window opens at the same place.
 */
#include "modules/specan/switch/switch_mng.h"

#include <strings.h>

namespace orvex::specan {
namespace {

COpticalSwitchMng::WindowFactory& windowFactory() {
  static COpticalSwitchMng::WindowFactory f;
  return f;
}

gpib::Api*& driverApi() {
  static gpib::Api* api = nullptr;
  return api;
}

}  // namespace

void COpticalSwitchMng::SetWindowFactory(WindowFactory factory) { windowFactory() = std::move(factory); }
void COpticalSwitchMng::SetGpibApi(gpib::Api* api) { driverApi() = api; }

COpticalSwitchMng::COpticalSwitchMng() = default;
COpticalSwitchMng::~COpticalSwitchMng() { RemoveAll(); }

// The dummy driver is tried first because it needs no hardware and refuses other names than
// "DUMMY". Only a negative result of Open means refusal, so the dummy's 0 and the AQ3545's 1 both
// pass. The new driver becomes current: the third one added returns 2 and sets current_ to 2.
int COpticalSwitchMng::AddDriver(const std::string& deviceName) {
  std::lock_guard<std::recursive_mutex> g(lock_);
  for (auto& d : drivers_)
    if (d->DeviceName() == deviceName) return -1;
  std::unique_ptr<COpticalSwitch> driver = std::make_unique<COpticalSwitchDummy>();
  if (driver->Open(deviceName) < 0) {
    driver = std::make_unique<COpticalSwitchAQ3545>(driverApi());
    if (driver->Open(deviceName) < 0) return -1;  // the destructor takes a found device off line
  }
  drivers_.push_back(std::move(driver));
  current_ = static_cast<int>(drivers_.size()) - 1;
  return current_;
}

int COpticalSwitchMng::GetDriverCount() {
  std::lock_guard<std::recursive_mutex> g(lock_);
  return static_cast<int>(drivers_.size());
}

COpticalSwitch* COpticalSwitchMng::GetDriver(int index) {
  std::lock_guard<std::recursive_mutex> g(lock_);
  return index >= 0 && index < static_cast<int>(drivers_.size()) ? drivers_[static_cast<size_t>(index)].get() : nullptr;
}

// Ignores letter case, unlike the duplicate check in AddDriver, and gives the first match in the
// order added. The list keeps ownership, so the pointer is good only until RemoveAll.
COpticalSwitch* COpticalSwitchMng::FindDriver(const char* deviceName) {
  if (!deviceName) return nullptr;
  std::lock_guard<std::recursive_mutex> g(lock_);
  for (auto& d : drivers_)
    if (strcasecmp(d->DeviceName().c_str(), deviceName) == 0) return d.get();
  return nullptr;
}

int COpticalSwitchMng::GetCurrentIndex() {
  std::lock_guard<std::recursive_mutex> g(lock_);
  // An open window decides: its shown page is copied into current_, so the choice outlives the
  // window. An index outside the list, such as -1 without pages, leaves current_ as it was.
  if (window_) {
    const int shown = window_->ShownPage();
    if (shown >= 0 && shown < static_cast<int>(drivers_.size())) current_ = shown;
  }
  return current_;
}

void COpticalSwitchMng::SetCurrentIndex(int index) {
  std::lock_guard<std::recursive_mutex> g(lock_);
  if (index >= 0 && index < static_cast<int>(drivers_.size())) current_ = index;
}

BOOL COpticalSwitchMng::GetDeviceName(int index, std::string& name) {
  std::lock_guard<std::recursive_mutex> g(lock_);
  COpticalSwitch* d = GetDriver(index);
  if (!d) return 0;
  name = d->DeviceName();
  return name.empty() ? 0 : 1;
}

BOOL COpticalSwitchMng::GetChannelTableOf(const char* deviceName, ChannelTable& table) {
  std::lock_guard<std::recursive_mutex> g(lock_);
  COpticalSwitch* d = FindDriver(deviceName);
  return d ? d->GetChannelTable(table) : 0;
}

BOOL COpticalSwitchMng::SetChannelOf(const char* deviceName, int channel) {
  std::lock_guard<std::recursive_mutex> g(lock_);
  COpticalSwitch* d = FindDriver(deviceName);
  return d ? d->SetChannel(channel) : 0;
}

BOOL COpticalSwitchMng::GetReferenceChannelOf(const char* deviceName, int* channel) {
  std::lock_guard<std::recursive_mutex> g(lock_);
  COpticalSwitch* d = FindDriver(deviceName);
  if (!d) return 0;
  if (channel) *channel = d->GetReferenceChannel();
  return 1;
}

BOOL COpticalSwitchMng::LoadAll(const char* iniPath) {
  if (!iniPath || !*iniPath) return 0;
  std::lock_guard<std::recursive_mutex> g(lock_);
  // Stops at the first driver that fails; those before it keep what they have loaded. With no
  // drivers the result is 1.
  for (auto& d : drivers_)
    if (!d->LoadSettings(iniPath)) return 0;
  return 1;
}

BOOL COpticalSwitchMng::SaveAll(const char* iniPath) {
  if (!iniPath || !*iniPath) return 0;
  std::lock_guard<std::recursive_mutex> g(lock_);
  for (auto& d : drivers_)
    if (!d->SaveSettings(iniPath)) return 0;
  return 1;
}

BOOL COpticalSwitchMng::ShowWindow(HWND parent) {
  if (GetDriverCount() == 0) return 0;
  if (!window_) {
    if (!windowFactory()) return 0;
    window_ = windowFactory()(*this, parent);
  }
  if (!window_) return 0;
  window_->PlaceAt(windowRect_.left, windowRect_.top);
  return 1;
}

void COpticalSwitchMng::CloseWindow() {
  if (!window_) return;
  windowRect_ = window_->WindowRect();
  COpticalSwitchWindow* w = window_;
  // Cleared before Destroy so that a WindowGone call from there would return at once. A close by
  // the manager thus keeps showWindow_ and does not call onWindowClosed.
  window_ = nullptr;
  w->Destroy();
}

void COpticalSwitchMng::WindowGone(const RECT& rect) {
  if (!window_) return;
  windowRect_ = rect;
  window_ = nullptr;
  showWindow_ = 0;
  if (onWindowClosed) onWindowClosed();
}

RECT* COpticalSwitchMng::GetWindowRect(RECT* out) {
  if (window_) windowRect_ = window_->WindowRect();
  if (out) *out = windowRect_;
  return out;
}

void COpticalSwitchMng::RemoveAll() {
  // The window goes first because its pages still call their drivers while they detach.
  CloseWindow();
  std::lock_guard<std::recursive_mutex> g(lock_);
  for (auto& d : drivers_) {
    d->SetView(nullptr);
    d->Close();
  }
  drivers_.clear();
  current_ = -1;
}

}  // namespace orvex::specan
