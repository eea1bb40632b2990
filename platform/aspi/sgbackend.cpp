/*
 * Runs ASPI requests on Linux SCSI generic devices. A scan of the /dev/sg nodes fills a device
 * table that both entry points share under one mutex. A support query rebuilds the table, while a
 * command scans only if no scan has happened yet. The command then goes through the common
 * dispatcher, which uses a table lookup for type requests and SG_IO for execute blocks.
 */
#include "platform/aspi/sgbackend.h"

#include <fcntl.h>
#include <glob.h>
#include <scsi/sg.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <utility>

#include "orvex/aspi.h"
#include "platform/aspi/dispatch.h"

namespace orvex::aspi {

namespace {

// Kernel time-out of one command: longer than the longest exposure a unit accepts.
constexpr unsigned kCommandTimeoutMs = 100000;

std::mutex devicesMutex;
std::vector<SgDevice> devices;
bool scanned = false;

// The result points into the table, so it is valid only until the next rescan; the mutex must stay
// held while it is used.
const SgDevice* find(uint8_t adapter, uint8_t target, uint8_t lun) {
  for (const auto& d : devices)
    if (d.adapter == adapter && d.id == target && d.lun == lun) return &d;
  return nullptr;
}

void rescan() {
  devices = scanSgDevices();
  scanned = true;
}

}  // namespace

// Distinct (host, channel) pairs are sorted, and a device's adapter is the position of its pair:
// pairs (2,0), (0,0), (2,0) give adapters 1, 0, 1 and a count of 2.
int assignAdapters(std::vector<SgDevice>& list) {
  std::vector<std::pair<int, int>> buses;
  for (const auto& d : list) buses.emplace_back(d.host, d.channel);
  std::sort(buses.begin(), buses.end());
  buses.erase(std::unique(buses.begin(), buses.end()), buses.end());
  for (auto& d : list)
    d.adapter = static_cast<int>(std::lower_bound(buses.begin(), buses.end(), std::make_pair(d.host, d.channel)) -
                                 buses.begin());
  return static_cast<int>(buses.size());
}

std::vector<SgDevice> scanSgDevices() {
  std::vector<SgDevice> list;
  glob_t g{};
  if (glob("/dev/sg[0-9]*", 0, nullptr, &g) == 0) {
    for (size_t i = 0; i < g.gl_pathc; ++i) {
      // O_NONBLOCK keeps the scan from waiting on a device that another process has opened
      // exclusively.
      const int fd = ::open(g.gl_pathv[i], O_RDONLY | O_NONBLOCK | O_CLOEXEC);
      if (fd < 0) continue;
      sg_scsi_id id{};
      if (ioctl(fd, SG_GET_SCSI_ID, &id) == 0)
        list.push_back({g.gl_pathv[i], id.host_no, id.channel, id.scsi_id, id.lun, id.scsi_type, 0});
      ::close(fd);
    }
  }
  globfree(&g);
  assignAdapters(list);
  return list;
}

uint32_t sgSupportInfo() {
  std::lock_guard lock(devicesMutex);
  rescan();
  int adapters = 0;
  for (const auto& d : devices) adapters = std::max(adapters, d.adapter + 1);
  // Adapter numbers have no gaps, so the highest plus one is the count. It must fit the low byte,
  // hence the cap at 255; two adapters give 0x0102.
  return 0x0100u | static_cast<uint32_t>(std::min(adapters, 255));
}

// Runs one checked execute block on its sg device with SG_IO.
uint32_t execute(SRB_EXECSCSICMD* srb) {
  const SgDevice* d = find(srb->hostAdapter, srb->target, srb->lun);
  const int fd = d ? ::open(d->path.c_str(), O_RDWR | O_CLOEXEC) : -1;
  // An address without a device and a node that cannot be opened for reading and writing both end
  // as no device.
  if (fd < 0) {
    srb->status = SS_NO_DEVICE;
    return SS_NO_DEVICE;
  }
  sg_io_hdr_t io{};
  io.interface_id = 'S';
  io.cmd_len = srb->cdbLength;
  io.cmdp = srb->cdb;
  io.dxfer_len = srb->dataLength;
  io.dxferp = srb->dataPointer;
  // Flags 0 leave the direction to the command: the buffer is offered both ways.
  io.dxfer_direction = srb->dataLength == 0            ? SG_DXFER_NONE
                       : srb->flags == SRB_DIR_IN ? SG_DXFER_FROM_DEV
                       : srb->flags == SRB_DIR_OUT ? SG_DXFER_TO_DEV
                                                   : SG_DXFER_TO_FROM_DEV;
  uint8_t sense[SRB_SENSE_MAX] = {};
  io.mx_sb_len = std::min<uint8_t>(srb->senseLength, SRB_SENSE_MAX);
  io.sbp = sense;
  io.timeout = kCommandTimeoutMs;
  const int rc = ioctl(fd, SG_IO, &io);
  ::close(fd);
  if (rc < 0) {
    srb->status = SS_ERR;
    return SS_ERR;
  }
  std::memcpy(srb->sense, sense, io.sb_len_wr < SRB_SENSE_MAX ? io.sb_len_wr : SRB_SENSE_MAX);
  srb->targetStatus = io.status;
  srb->hostStatus = static_cast<uint8_t>(io.host_status);
  // A successful ioctl only means the request was carried out; the info bits tell whether the
  // command itself ended without error.
  srb->status = (io.info & SG_INFO_OK_MASK) == SG_INFO_OK ? SS_COMP : SS_ERR;
  return srb->status;
}


uint32_t sgSendCommand(void* block) {
  std::lock_guard lock(devicesMutex);
  if (!scanned) rescan();
  return dispatchRequest(
      block,
      [](const SRB_GDEVBLOCK& srb) -> std::optional<uint8_t> {
        const SgDevice* d = find(srb.hostAdapter, srb.target, srb.lun);
        if (!d) return std::nullopt;
        return static_cast<uint8_t>(d->type);
      },
      execute);
}

}  // namespace orvex::aspi
