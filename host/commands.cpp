// The measurement codes of the host command call-back: start, stop, the synchronous
// acquisition and the end-point signal.
#include <chrono>
#include <cstring>

#include "host/app.h"
#include "host/binding.h"
#include "host/strings.h"
#include "host/util.h"
#include "platform/clock.h"
#include "platform/window.h"

namespace orvex::host {

int COrvexApp::ModalMessage(const std::string& text, UINT style) {
  if (platform::isUiThread()) return ui_.messageBox(text, settings_.softwareName, style);
  // A worker waits while the user-interface thread shows the box.
  int answer = IDCANCEL;
  platform::callOnUiThread([&] { answer = ui_.messageBox(text, settings_.softwareName, style); });
  return answer;
}

int COrvexApp::StartMeasurement(HINSTANCE module, int moduleNumber, uint16_t code,
                                const tagSOVMES_MEASURE_ITEM* items, int count) {
  if (!items || count <= 0) return -1;
  std::vector<tagDEVICEIDTABLE> entries(static_cast<size_t>(count));
  std::vector<int> channels(static_cast<size_t>(count));
  tagTOOL_PARAM* device = nullptr;
  for (int i = 0; i < count; ++i) {
    tagDEVICEIDTABLE& e = entries[static_cast<size_t>(i)];
    e.hModule = module;
    e.nModule = moduleNumber;
    e.nChannel = items[i].unit;
    e.nGroup = items[i].group;
    e.wRole = static_cast<uint16_t>(items[i].role & 0xFF);
    e.wCommand = code;
    // Every channel must be one of a device entry before anything is listed.
    tagTOOL_PARAM* d = deviceOfChannel(e.nChannel);
    if (!d) return -1;
    device = d;
    channels[static_cast<size_t>(i)] = e.nChannel;
  }
  if (!running_.start(entries, code == OPMCMD_TYPE_SEQUENCE)) return -1;
  int type = code == OPMCMD_TYPE_LIVE ? SOVAPI_MEAS_LIVE : code == OPMCMD_TYPE_SNAP ? SOVAPI_MEAS_SNAP : SOVAPI_MEAS_SEQUENCE;
  int result = dev::Measurement(device->hModule, device->nHandle, type, channels.data(), count, entries[0].nGroup);
  // The device module answers -1 for a start it made; 0 started nothing, so no end event
  // will ever take the entries out again.
  if (static_cast<short>(result) == SOVAPI_MEAS_NOT_STARTED) {
    running_.RemoveAllRunning();
    return -1;
  }
  return 0;
}

int COrvexApp::StopMeasurement(const tagSOVMES_MEASURE_ITEM* items, int count) {
  if (!items || count <= 0) return 0;
  for (int i = 0; i < count; ++i) running_.Abort(items[i].unit);
  for (int i = 0; i < count; ++i) running_.AbortSequenceAt(i);
  // The marks stop a run at its next frame; the device module is also told at once, so that
  // a command waiting for a unit that no longer answers is given up instead of waited out.
  for (int i = 0; i < count; ++i)
    if (running_.HasChannel(items[i].unit))
      if (tagTOOL_PARAM* d = deviceOfChannel(items[i].unit))
        dev::Parameter(d->hModule, d->nHandle, SOVAPI_PARAM_STOP, 0, nullptr, 0, items[i].unit);
  const uint64_t deadline = platform::nowMs() + kStopWaitMs;
  // A channel that has left the list may still have its end in the module's hands: that
  // wait ends when its time has passed on the platform clock and in real time both (a
  // replaced clock that others' pauses move ahead does not cut the module's end short).
  const auto realDeadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStopWaitMs);
  int i = 0;
  while (i < count) {
    if (!running_.HasChannel(items[i].unit)) {
      if (!running_.EndsPending()) ++i;
      else if (platform::nowMs() >= deadline && std::chrono::steady_clock::now() >= realDeadline) break;
    } else if (platform::nowMs() >= deadline) {
      std::string names;
      for (int k = i; k < count; ++k)
        if (running_.HasChannel(items[k].unit))
          names += (names.empty() ? "" : ", ") + std::to_string(items[k].unit);
      message(IDS_STOP_TIMEOUT, MB_OK | MB_ICONEXCLAMATION, names);
      break;
    }
    PumpFor(100);
  }
  return 0;
}

int COrvexApp::AcquireMeasurement(double* destination, int frames, int channel) {
  tagTOOL_PARAM* d = deviceOfChannel(channel);
  if (!d) return 0;
  int saved = dev::Parameter(d->hModule, d->nHandle, SOVAPI_PARAM_COUNT, 1, nullptr, 0, channel);
  int points = dev::Parameter(d->hModule, d->nHandle, SOVAPI_PARAM_CHANNEL, 1, nullptr, 0, channel);
  if (points <= 0) return 0;
  int r = dev::PreProcessRecordImage(d->hModule, d->nHandle, channel, points, frames);
  if (r == 0) r = dev::Snap(d->hModule, d->nHandle, channel);
  if (r == 0) {
    RECT region{0, 0, points, frames};
    r = dev::RecordImageFrame(d->hModule, destination, d->nHandle, channel, &region);
  }
  dev::Parameter(d->hModule, d->nHandle, SOVAPI_PARAM_COUNT, 0, nullptr, saved, channel);
  return r;
}

int COrvexApp::EndPoint(int kind) {
  switch (kind) {
    case 1: Beep(-1, 3200, 100); return 1;
    case 2:
    case 3:
      if (kind == 3) Beep(-1, 3200, 100);
      // Refused (and not shown) while the previous one is still open.
      ui_.messageBoxOnThread(Text(IDS_FULFILLED), settings_.softwareName,
                             MB_OK | MB_ICONEXCLAMATION | MB_SETFOREGROUND);
      return 1;
    case 4:
      return ModalMessage(Text(IDS_FULFILLED) + "\r\n" + Text(IDS_ABORT_QUESTION), MB_YESNO | MB_ICONEXCLAMATION) ==
                     IDYES
                 ? -1
                 : 0;
    default: return 0;
  }
}

}  // namespace orvex::host
