// The backend hook of the ASPI manager stand-in (libwnaspi32.so). The manager answers its
// two entry points from the backend that the process has installed, and from the Linux
// SCSI generic devices while none is. A process installs one the way it installs a
// message-box handler: the emulated detector (platform/detemu) installs itself for the
// life of its session.
#pragma once

#include <cstdint>

#include "platform/export.h"

namespace orvex::aspi {

class ORVEX_PLATFORM_API Backend {
 public:
  virtual ~Backend();
  // GetASPI32SupportInfo: status << 8 | host adapter count.
  virtual uint32_t supportInfo() = 0;
  // SendASPI32Command with a request block (null allowed: the backend refuses it).
  virtual uint32_t sendCommand(void* srb) = 0;
};

// The installed backend; null while none is.
ORVEX_PLATFORM_API Backend* installedBackend();
// Installs a backend for the whole process; null goes back to the SCSI generic devices.
// The caller keeps it alive while installed and does not swap it while a request runs.
ORVEX_PLATFORM_API void setBackend(Backend* backend);

}  // namespace orvex::aspi
