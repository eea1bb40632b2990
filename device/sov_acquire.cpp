// Raw acquisition and read-out for the calibration dialogs.
#include "sov_ctrl.h"

#include <algorithm>
#include <cstring>

#include "detcore_app.h"

namespace orvex::device {

// Without a binding the status is kStatusMissing, which is recorded as the owner's last error like
// a status from the unit.
int CSovCtrl::sendAcquire(uint8_t start, uint16_t value) {
  tagACQUIREPARAM a{start, value};
  uint16_t status = binding_ ? binding_->Acquire(scsiId_, &a) : kStatusMissing;
  if (status != kStatusDone) owner_->setLastError(status);
  return status == kStatusDone ? 1 : 0;
}

int CSovCtrl::readOut(void* target, uint8_t frames, bool last, uint32_t bytes) {
  tagREADPARAM r{};
  r.cmd0 = frames;
  r.cmd1 = last ? 1 : 0;
  r.length = bytes;
  r.buffer = target;
  uint16_t status = binding_ ? binding_->Read0(scsiId_, &r) : kStatusMissing;
  if (status != kStatusDone) owner_->setLastError(status);
  return status == kStatusDone ? 1 : 0;
}

int CSovCtrl::StartAcquisition(int frames) {
  // The frame count is sent for the internal trigger alone, limited to what 16 bits hold (70000
  // becomes 65535); other triggers send 0.
  return sendAcquire(1, static_cast<uint16_t>(setting_.trigger == kTriggerInternal ? std::clamp(frames, 1, 65535) : 0));
}

int CSovCtrl::StopAcquisition() { return sendAcquire(0, 0); }

int CSovCtrl::ReadRawFrame(uint16_t* buffer, bool last) {
  if (!buffer) return 0;
  const size_t bytes = static_cast<size_t>(bytesPerFrame());
  // Held over both the clearing and the transfer, so another holder of this mutex cannot come
  // between them. The buffer must have room for bytesPerFrame() bytes.
  std::lock_guard lock(readOutMutex());
  std::memset(buffer, 0, bytes);
  return readOut(buffer, static_cast<uint8_t>(heads()), last, static_cast<uint32_t>(bytes));
}

// mean is replaced only on full success; on a failure the caller's old values stay.
int CSovCtrl::AcquireRawAverage(int frames, std::vector<double>& mean) {
  if (frames < 1 || busy() || scsiId_ < 0) return 0;
  const size_t n = static_cast<size_t>(pixelCount());
  std::vector<uint16_t> frame(static_cast<size_t>(bytesPerFrame()) / 2, 0);
  std::vector<double> sum(n, 0.0);
  int ok = StartAcquisition(frames);
  for (int k = 0; ok && k < frames; ++k) {
    // The flag is true for the final frame: with 4 frames, at k = 3.
    ok = ReadRawFrame(frame.data(), k == frames - 1);
    if (ok)
      for (size_t i = 0; i < n; ++i) sum[i] += frame[i];
  }
  // The acquisition is stopped whatever happened before.
  if (!StopAcquisition()) ok = 0;
  if (!ok) return 0;
  for (double& v : sum) v /= frames;
  mean = std::move(sum);
  return 1;
}

// Refused while the unit is busy or has no id, before a measurement object is created.
int CSovCtrl::MeasureDark(int count) {
  if (busy() || scsiId_ < 0) return 0;
  return CSovMeasure(*owner_, *this).dark(count, 0) == kRunDone ? 1 : 0;
}

}  // namespace orvex::device
