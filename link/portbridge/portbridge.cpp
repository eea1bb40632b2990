// Portbridge: request blocks become one write of the command (and outgoing data) to the
// detector's USB driver, followed by one read of the incoming data or of a status byte.
#include "orvex/portbridge.h"

#include <cstring>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/usbdrv/usbdrv.h"

namespace orvex::portbridge {
namespace {

namespace usb = orvex::usbdrv;

// Highest interface index asked of the driver.
constexpr int kMaxInterfaces = 126;
// How long a receive may keep coming back short before the transfer counts as failed
// (longer than the longest exposure a unit accepts).
constexpr uint32_t kReceiveTimeoutMs = 120000;
// inquire() asks for this many bytes and reads the target number from the last one, index 46, so a
// shorter length would put that index outside the answer.
constexpr uint8_t kInquiryLength = 47;

// target stays -1 until inquire() gets a number below 8. A request's target is an unsigned byte,
// so -1 matches none and an unidentified device is not picked.
struct DeviceRecord {
  usb::Handle handle = usb::kInvalidHandle;
  std::string path;
  int reserved1 = 0;
  int reserved2 = 0;
  int target = -1;
};

std::vector<DeviceRecord> devices;

bool sendBytes(usb::Handle h, const std::vector<uint8_t>& bytes) {
  uint32_t written = 0;
  return usb::driver().ioControl(h, usb::kIoctlSend, bytes.data(), static_cast<uint32_t>(bytes.size()), nullptr, 0,
                                 &written) &&
         written == bytes.size();
}

// Receives exactly length bytes, repeating short receives until the time-out.
bool receiveBytes(usb::Handle h, uint8_t* out, uint32_t length) {
  const uint64_t start = platform::nowMs();
  uint32_t got = 0, pause = 1;
  while (got < length) {
    uint32_t n = 0;
    if (!usb::driver().ioControl(h, usb::kIoctlReceive, nullptr, 0, out + got, length - got, &n)) return false;
    // The count is capped at the space left, so got cannot pass length and the unsigned length -
    // got cannot wrap.
    got += n > length - got ? length - got : n;
    // Tested before the clock, so a transfer whose last bytes arrive after the time-out still
    // succeeds.
    if (got >= length) break;
    if (platform::nowMs() - start >= kReceiveTimeoutMs) return false;
    // Only an empty receive sleeps, 1 ms at first, then 2, 3 and so on up to 10; a partial one is
    // followed up at once.
    if (n == 0) {
      platform::sleepMs(pause);
      pause = pause < 10 ? pause + 1 : 10;
    }
  }
  return true;
}

// The fifth command byte announces the answer length. An answer whose last byte is 8 or more still
// returns true but leaves target unchanged.
bool inquire(DeviceRecord& record) {
  if (!sendBytes(record.handle, {0x12, 0, 0, 0, kInquiryLength, 0})) return false;
  uint8_t answer[kInquiryLength] = {};
  if (!receiveBytes(record.handle, answer, kInquiryLength)) return false;
  if (answer[46] < 8) record.target = answer[46];
  return true;
}

uint32_t finish(void* block, uint8_t status) {
  static_cast<SRB_HEADER*>(block)->status = status;
  return status;
}

// Returns 0 once the transfer is done, with SS_COMP left in the block; a failure returns the same
// code it stores there.
uint32_t execute(SRB_EXECSCSICMD* srb, const DeviceRecord& record) {
  if (SrbExecBlockCheck(srb) != SS_COMP) return finish(srb, SS_INVALID_SRB);
  // Flags of 0 count as incoming: with dataLength 40 the call reads 40 bytes, with 0 it reads
  // nothing and succeeds. Values other than 0 and SRB_DIR_IN end with the one-byte status read.
  const bool out = srb->flags != 0 && srb->flags != SRB_DIR_IN;
  std::vector<uint8_t> bytes(srb->cdb, srb->cdb + srb->cdbLength);
  if (srb->flags == SRB_DIR_OUT && srb->dataLength) {
    const auto* data = static_cast<const uint8_t*>(srb->dataPointer);
    bytes.insert(bytes.end(), data, data + srb->dataLength);
  }
  bool ok = sendBytes(record.handle, bytes);
  if (ok) {
    srb->status = SS_COMP;
    if (!out) {
      ok = receiveBytes(record.handle, static_cast<uint8_t*>(srb->dataPointer), srb->dataLength);
    } else {
      uint8_t unitStatus = 0;
      ok = receiveBytes(record.handle, &unitStatus, 1);
    }
  }
  // The results of both driver calls are ignored: the request ends as SS_ABORTED, which replaces
  // the SS_COMP set above if only the receive failed.
  if (!ok) {
    uint8_t unitStatus = 0;
    uint32_t n = 0;
    usb::driver().ioControl(record.handle, usb::kIoctlStatus, nullptr, 0, &unitStatus, 1, &n);
    usb::driver().ioControl(record.handle, usb::kIoctlReset, nullptr, 0, nullptr, 0, &n);
    return finish(srb, SS_ABORTED);
  }
  return 0;
}

}  // namespace
}  // namespace orvex::portbridge

using namespace orvex::portbridge;

extern "C" {

ORVEX_EXPORT int EndUSBDeviceControl(void) {
  for (auto& d : devices)
    if (d.handle != usb::kInvalidHandle) usb::driver().close(d.handle);
  devices.clear();
  return 0;
}

ORVEX_EXPORT int StartUSBDeviceControl(void) {
  // Closes what an earlier start opened, so that a restart neither leaks handles nor lists a
  // device twice.
  EndUSBDeviceControl();
  for (int index = 0; index <= kMaxInterfaces; ++index) {
    std::string path;
    const usb::EnumResult r = usb::driver().enumerate(index, &path);
    if (r == usb::EnumResult::NoMore) break;
    if (r != usb::EnumResult::Ok) continue;
    if (path.size() > 260) path.resize(260);
    const usb::Handle h = usb::driver().open(path);
    if (h != usb::kInvalidHandle) devices.push_back({h, path, 0, 0, -1});
  }
  if (devices.empty()) return 1;
  bool lastOk = false;
  for (auto& d : devices) lastOk = inquire(d);
  return lastOk ? 0 : 1;
}

ORVEX_EXPORT uint32_t GetASPI32SupportInfo(void) { return devices.empty() ? 0x0100 : 0x0101; }

ORVEX_EXPORT uint32_t SendASPI32Command(void* block) {
  // A null block is refused before anything is read from it.
  if (!block) return SS_INVALID_SRB;
  auto* header = static_cast<SRB_HEADER*>(block);
  const uint8_t target = static_cast<SRB_GDEVBLOCK*>(block)->target;
  const DeviceRecord* record = nullptr;
  for (const auto& d : devices)
    if (d.target == target) record = &d;  // the last one carrying the target serves
  // The lookup comes before the command check, so a bad command to an absent target yields
  // SS_NO_DEVICE, not SS_INVALID_SRB.
  if (!record) return finish(block, SS_NO_DEVICE);
  if (target >= 8 || (header->command != SC_GET_DEV_TYPE && header->command != SC_EXEC_SCSI_CMD))
    return finish(block, SS_INVALID_SRB);
  if (header->hostAdapter != 0) return finish(block, SS_NO_DEVICE);
  if (header->command == SC_GET_DEV_TYPE)
    return finish(block, record->handle != usb::kInvalidHandle ? SS_COMP : SS_NO_DEVICE);
  return execute(static_cast<SRB_EXECSCSICMD*>(block), *record);
}

}
