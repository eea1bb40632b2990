// The ASPI manager's backend on Linux SCSI generic devices (/dev/sg*, SG_IO).
//
// Host adapters are the kernel's (host, channel) pairs that carry an sg device, numbered
// from 0 in ascending order; the target and LUN are the kernel's SCSI id and LUN.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace orvex::aspi {

struct SgDevice {
  std::string path;  // /dev/sgN
  int host = 0, channel = 0, id = 0, lun = 0;
  int type = 0;     // peripheral device type
  int adapter = 0;  // ASPI adapter number, set by assignAdapters
};

// Numbers the adapters of a device list; returns their count.
int assignAdapters(std::vector<SgDevice>& devices);

// The sg devices present now (each with its adapter number).
std::vector<SgDevice> scanSgDevices();

// GetASPI32SupportInfo and SendASPI32Command over the sg devices.
uint32_t sgSupportInfo();
uint32_t sgSendCommand(void* srb);

}  // namespace orvex::aspi
