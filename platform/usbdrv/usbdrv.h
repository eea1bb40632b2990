// The detector's USB driver, as Portbridge sees it: device interfaces of one class that
// are enumerated, opened and driven with four buffered control codes.
//
// On Linux the real driver's protocol is not known, so the system driver reports no
// device interface at all. A replacement (the emulated detector of platform/detemu) is
// installed with setDriver for the life of a test.
#pragma once

#include <cstdint>
#include <string>

#include "platform/export.h"

namespace orvex::usbdrv {

// Device-interface class of the detector's USB units.
inline constexpr const char* kInterfaceClass = "{725DD0A8-1947-4764-9495-6F60B0E5E3DF}";

// Control codes. SEND: input = bytes to send, returned = count written. RECEIVE: output =
// receive buffer, returned = count read. STATUS: output = 1 byte, the unit's status after a
// failed transfer. RESET: no buffers, resets the unit's pipes.
inline constexpr uint32_t kIoctlSend = 0x8000000C;
inline constexpr uint32_t kIoctlReceive = 0x80000010;
inline constexpr uint32_t kIoctlStatus = 0x80000020;
inline constexpr uint32_t kIoctlReset = 0x80000024;

using Handle = intptr_t;
inline constexpr Handle kInvalidHandle = -1;

enum class EnumResult { Ok, NoMore, Failed };

class ORVEX_PLATFORM_API Driver {
 public:
  virtual ~Driver();
  // The device path of interface number index of the class.
  virtual EnumResult enumerate(int index, std::string* path) = 0;
  // Opens an interface for reading and writing; kInvalidHandle when it cannot be opened.
  virtual Handle open(const std::string& path) = 0;
  virtual void close(Handle handle) = 0;
  // One control request; false when the driver fails it.
  virtual bool ioControl(Handle handle, uint32_t code, const void* in, uint32_t inLength, void* out,
                         uint32_t outLength, uint32_t* returned) = 0;
};

// The driver in use: the installed replacement, else the system driver.
ORVEX_PLATFORM_API Driver& driver();
// Installs a replacement for the whole process; null restores the system driver. The
// caller keeps it alive while installed and does not swap it while a request runs.
ORVEX_PLATFORM_API void setDriver(Driver* replacement);

}  // namespace orvex::usbdrv
