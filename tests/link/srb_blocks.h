// Request blocks as a caller of the ASPI entry points fills them.
#pragma once

#include <algorithm>
#include <initializer_list>

#include "orvex/aspi.h"

namespace orvex::test {

// Fields not set here are zero, so a status found after sending was written by the manager.
inline SRB_GDEVBLOCK deviceTypeBlock(uint8_t adapter, uint8_t target) {
  SRB_GDEVBLOCK b{};
  b.command = SC_GET_DEV_TYPE;
  b.hostAdapter = adapter;
  b.target = target;
  return b;
}

// The command length follows from the list, which must fit into the block's cdb array. The data
// pointer is borrowed: the buffer has to live until the request has completed.
inline SRB_EXECSCSICMD execBlock(uint8_t adapter, uint8_t target, uint8_t flags, std::initializer_list<uint8_t> cdb,
                                 void* data, uint32_t length) {
  SRB_EXECSCSICMD b{};
  b.command = SC_EXEC_SCSI_CMD;
  b.hostAdapter = adapter;
  b.flags = flags;
  b.target = target;
  b.dataLength = length;
  b.dataPointer = data;
  b.senseLength = SENSE_LEN;
  b.cdbLength = static_cast<uint8_t>(cdb.size());
  std::copy(cdb.begin(), cdb.end(), b.cdb);
  return b;
}

}  // namespace orvex::test
