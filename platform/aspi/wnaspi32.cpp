// The ASPI manager in place of "wnaspi32.dll": the backend the process has installed
// answers (see backend.h), else the Linux SCSI generic devices.
#include "orvex/aspi.h"
#include "platform/aspi/backend.h"
#include "platform/aspi/sgbackend.h"

extern "C" {

ORVEX_EXPORT uint32_t GetASPI32SupportInfo(void) {
  orvex::aspi::Backend* backend = orvex::aspi::installedBackend();
  return backend ? backend->supportInfo() : orvex::aspi::sgSupportInfo();
}

ORVEX_EXPORT uint32_t SendASPI32Command(void* srb) {
  orvex::aspi::Backend* backend = orvex::aspi::installedBackend();
  return backend ? backend->sendCommand(srb) : orvex::aspi::sgSendCommand(srb);
}

}
