#include "platform/usbdrv/usbdrv.h"

#include <atomic>

namespace orvex::usbdrv {

Driver::~Driver() = default;

namespace {

// The system driver: the detector's driver protocol is not known on this platform, so no
// interface of the class is ever present.
class SystemDriver final : public Driver {
 public:
  EnumResult enumerate(int, std::string*) override { return EnumResult::NoMore; }
  Handle open(const std::string&) override { return kInvalidHandle; }
  void close(Handle) override {}
  bool ioControl(Handle, uint32_t, const void*, uint32_t, void*, uint32_t, uint32_t* returned) override {
    if (returned) *returned = 0;
    return false;
  }
};

SystemDriver systemDriver;
std::atomic<Driver*> installed{nullptr};

}  // namespace

Driver& driver() {
  Driver* d = installed.load();
  return d ? *d : systemDriver;
}

void setDriver(Driver* replacement) { installed.store(replacement); }

}  // namespace orvex::usbdrv
