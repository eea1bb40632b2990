// The ASPI manager in place of "wnaspi32.dll": an installed emulated detector answers
// when a test has one (platform/detemu), else the Linux SCSI generic devices.
#include "orvex/aspi.h"
#include "platform/aspi/sgbackend.h"
#include "platform/detemu/detemu.h"

extern "C" {

ORVEX_EXPORT uint32_t GetASPI32SupportInfo(void) {
  return orvex::detemu::installed() ? orvex::detemu::supportInfo() : orvex::aspi::sgSupportInfo();
}

ORVEX_EXPORT uint32_t SendASPI32Command(void* srb) {
  return orvex::detemu::installed() ? orvex::detemu::sendCommand(srb) : orvex::aspi::sgSendCommand(srb);
}

}
