// Portlink: the detector control library over the USB bridge. The device module loads it
// in place of Detlink when its ini turns USB on. It carries Detlink's entry points by
// running a Detlink from the sub-folder "Portlink" of its own folder, where the USB bridge
// stands in for the ASPI manager; StartDevice opens the USB units first.
#include <memory>
#include <mutex>
#include <string>

#include "orvex/detlink.h"
#include "orvex/portbridge.h"
#include "platform/binding.h"

namespace {

namespace plat = orvex::platform;

constexpr uint16_t kMissing = 0xFFFF;

struct Libraries {
  std::mutex mutex;
  std::unique_ptr<plat::Library> bridge;   // the USB bridge, under the manager's name
  std::unique_ptr<plat::Library> detlink;  // Detlink over that bridge
};

Libraries& libs() {
  static Libraries l;
  return l;
}

std::string ownFolder() { return plat::moduleFolderOf(reinterpret_cast<const void*>(&libs)) + "Portlink/"; }

template <typename Fn, typename... Args>
uint16_t forward(const char* name, Args... args) {
  Fn fn = nullptr;
  {
    std::lock_guard lock(libs().mutex);
    if (libs().detlink) fn = libs().detlink->entryAs<Fn>(name);
  }
  return fn ? fn(args...) : kMissing;
}

}  // namespace

extern "C" {

// 0 when the USB units are open and the control library is ready, 1 otherwise.
ORVEX_EXPORT uint16_t StartDevice(void) {
  std::lock_guard lock(libs().mutex);
  const std::string folder = ownFolder();
  if (!libs().bridge) libs().bridge = plat::Library::load(folder, "wnaspi32.dll");
  auto start = libs().bridge ? libs().bridge->entryAs<PFN_StartUSBDeviceControl>("StartUSBDeviceControl") : nullptr;
  if (!start || start() != 0) return 1;
  // Loaded after the units are open, so its first scan sees them.
  if (!libs().detlink) libs().detlink = plat::Library::load(folder, "Detlink.dll");
  return libs().detlink ? 0 : 1;
}

ORVEX_EXPORT uint16_t EndDevice(void) {
  std::lock_guard lock(libs().mutex);
  auto end = libs().bridge ? libs().bridge->entryAs<PFN_EndUSBDeviceControl>("EndUSBDeviceControl") : nullptr;
  return end ? static_cast<uint16_t>(end()) : kMissing;
}

ORVEX_EXPORT uint16_t ScanSovUnit(void) { return forward<PFN_ScanSovUnit>("ScanSovUnit"); }
ORVEX_EXPORT uint16_t CheckSovUnit(int i) { return forward<PFN_CheckSovUnit>("CheckSovUnit", i); }
ORVEX_EXPORT uint16_t Inquiry(int i, tagUNITINQUIRY* r) { return forward<PFN_Inquiry>("Inquiry", i, r); }
ORVEX_EXPORT uint16_t SendParameter(int i, tagUNITPARAMETER* r) {
  return forward<PFN_SendParameter>("SendParameter", i, r);
}
ORVEX_EXPORT uint16_t ReceiveParameter(int i, tagUNITPARAMETER* r) {
  return forward<PFN_ReceiveParameter>("ReceiveParameter", i, r);
}
ORVEX_EXPORT uint16_t Acquire(int i, tagACQUIREPARAM* r) { return forward<PFN_Acquire>("Acquire", i, r); }
ORVEX_EXPORT uint16_t Read0(int i, tagREADPARAM* r) { return forward<PFN_Read0>("Read0", i, r); }
ORVEX_EXPORT uint16_t Read0_1(int i, tagREADPARAM* r) { return forward<PFN_Read0_1>("Read0_1", i, r); }
ORVEX_EXPORT uint16_t Read(int i, tagREADPARAM* r) { return forward<PFN_Read>("Read", i, r); }
// The read-out of the current frame, as Read0 takes it.
ORVEX_EXPORT uint16_t StatusRead0(int i, tagREADPARAM* r) { return forward<PFN_Read0>("Read0", i, r); }
ORVEX_EXPORT uint16_t SendParameterB(int i, tagUNITPARAMETERB* r) {
  return forward<PFN_SendParameterB>("SendParameterB", i, r);
}
ORVEX_EXPORT uint16_t ReceiveParameterB(int i, tagUNITPARAMETERB* r) {
  return forward<PFN_ReceiveParameterB>("ReceiveParameterB", i, r);
}
ORVEX_EXPORT uint16_t AcquireB(int i, tagACQUIREPARAMB* r) { return forward<PFN_AcquireB>("AcquireB", i, r); }
ORVEX_EXPORT uint16_t Read0B(int i, tagREADPARAMB* r) { return forward<PFN_Read0B>("Read0B", i, r); }
ORVEX_EXPORT uint16_t AcquireStatus(int i, tagACQUIRESTATUS* r) {
  return forward<PFN_AcquireStatus>("AcquireStatus", i, r);
}
ORVEX_EXPORT uint16_t SendCondition(int i, tagCONDITIONPARAM* r) {
  return forward<PFN_SendCondition>("SendCondition", i, r);
}
ORVEX_EXPORT uint16_t ReceiveCondition(int i, tagCONDITIONPARAM* r) {
  return forward<PFN_ReceiveCondition>("ReceiveCondition", i, r);
}

}  // extern "C"
