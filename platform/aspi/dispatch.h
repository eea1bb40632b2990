// What every ASPI manager does with a request block before it reaches a device: refuse a
// null or unknown block, answer a get-device-type request, and check an execute block.
#pragma once

#include <optional>

#include "orvex/aspi.h"

namespace orvex::aspi {

// deviceType(const SRB_GDEVBLOCK&) -> std::optional<uint8_t>: the peripheral type of the
// device at the block's address, none when nobody is there. execute(SRB_EXECSCSICMD*) ->
// uint32_t runs a checked execute block.
template <typename DeviceType, typename Execute>
uint32_t dispatchRequest(void* block, DeviceType deviceType, Execute execute) {
  if (!block) return SS_INVALID_SRB;
  auto* header = static_cast<SRB_HEADER*>(block);
  if (header->command == SC_GET_DEV_TYPE) {
    auto* srb = static_cast<SRB_GDEVBLOCK*>(block);
    const std::optional<uint8_t> type = deviceType(*srb);
    srb->deviceType = type.value_or(0x1F);
    srb->status = type ? SS_COMP : SS_NO_DEVICE;
    return srb->status;
  }
  if (header->command != SC_EXEC_SCSI_CMD) {
    header->status = SS_INVALID_SRB;
    return SS_INVALID_SRB;
  }
  auto* srb = static_cast<SRB_EXECSCSICMD*>(block);
  if (SrbExecBlockCheck(srb) != SS_COMP) {
    srb->status = SS_INVALID_SRB;
    return SS_INVALID_SRB;
  }
  return execute(srb);
}

}  // namespace orvex::aspi
