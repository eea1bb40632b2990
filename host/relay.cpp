// The host's side of the device protocol: the message call-back (state reports and the
// stored values) and the data call-back (the data-pool arrays of every frame, the start
// and end of each channel's run), relayed to the measure module that started the run.
#include <algorithm>
#include <cstring>

#include "host/app.h"
#include "host/binding.h"
#include "host/strings.h"
#include "orvex/datapool.h"
#include "platform/cnumber.h"
#include "platform/window.h"

namespace orvex::host {

// The call-back carries no pointer to the host, so the application is looked up through
// instance(). Without one the answer is 0, the same as OnDeviceMessage gives for every message.
int COrvexApp::DeviceMessageProc(HINSTANCE, int msg, void* buffer, int p1, int p2) {
  COrvexApp* app = instance();
  return app ? app->OnDeviceMessage(msg, buffer, p1, p2) : 0;
}

// Without an application the answer is 3, which OnDeviceData also gives for an event it does not
// know or a channel that has no group.
int COrvexApp::DeviceDataProc(HINSTANCE, int event, int channel, int index, void* io) {
  COrvexApp* app = instance();
  return app ? app->OnDeviceData(event, channel, index, io) : 3;
}

int COrvexApp::runningEvent(const std::optional<tagDEVICEIDTABLE>& entry, uint16_t event, void* data, int p1,
                            int p2) {
  // A missing entry answers -1, so a caller that tests for a negative result treats it like a
  // module's refusal.
  if (!entry) return -1;
  return apl::DoEventAction(entry->hModule, entry->nModule, event, data, p1, p2);
}

// Keeps the lists of saturated and adjusting units under stateLock_ and posts a snapshot to the
// window when a list has changed. A nonzero on enters the unit, zero takes it out; a repeated
// report returns early, so unit 2 reported saturated twice gives one post.
void COrvexApp::stateReport(int msg, const char* text, int on, int unit) {
  std::lock_guard<std::mutex> guard(stateLock_);
  if (msg == DEVMSG_SATURATION) {
    auto it = std::find(saturated_.begin(), saturated_.end(), unit);
    if (on && it != saturated_.end()) return;
    if (on) saturated_.push_back(unit);
    else if (it != saturated_.end()) saturated_.erase(it);
    else return;
    // The list is copied into the closure while the lock is held, so the window code needs no lock
    // and sees the state as of this report.
    postToUi([this, units = saturated_] { ui_.showSaturation(units); });
    return;
  }
  auto it = std::find_if(adjusting_.begin(), adjusting_.end(), [&](auto& u) { return u.first == unit; });
  if (on && it != adjusting_.end()) return;  // a listed unit keeps its first text
  if (on) {
    // The device module's text is at most one 100-byte buffer.
    std::string value = text ? std::string(text, strnlen(text, DEVMSG_TEXT_SIZE)) : std::string();
    // With the text "12.5", an auto-exposure report becomes "ExposureTime: 12.5 ms" and any other
    // report "Progress Time: 12.5".
    adjusting_.push_back({unit, msg == DEVMSG_AUTOEXPOSURE ? "ExposureTime: " + value + " ms" : "Progress Time: " + value});
    // One heading serves all the listed units: the unit entered last decides it, and a removal
    // leaves it as it was.
    adjustingHeading_ = Text(msg == DEVMSG_AUTOEXPOSURE ? IDS_ADJUSTING_EXPOSURE : IDS_HIGH_QUALITY);
  } else if (it != adjusting_.end()) {
    adjusting_.erase(it);
  } else {
    return;
  }
  // Rebuilt after a removal too; when the last unit has gone, the window is sent an empty list.
  std::vector<std::string> lines;
  for (auto& u : adjusting_) lines.push_back(u.second);
  postToUi([this, heading = adjustingHeading_, lines = std::move(lines), caption = settings_.softwareName] {
    ui_.showExposure(heading, lines, caption);
  });
}

int COrvexApp::OnDeviceMessage(int msg, void* buffer, int p1, int p2) {
  switch (msg) {
    case DEVMSG_SATURATION:
    case DEVMSG_AUTOEXPOSURE:
    case DEVMSG_PROGRESS:
      // Tested before stateReport, which would otherwise take this value of p1 as an on or off
      // state.
      if (p1 == DEVMSG_PROGRESS_FAILED) {
        // A failed run: an error box for the operator (the text names the channel).
        std::string text = buffer ? std::string(static_cast<const char*>(buffer),
                                                strnlen(static_cast<const char*>(buffer), DEVMSG_TEXT_SIZE))
                                  : std::string();
        // The text is captured as a copy because the box may open after this call has returned,
        // when the caller's buffer may be gone.
        postToUi([this, text, caption = settings_.softwareName] {
          ui_.messageBox(text, caption, MB_OK | MB_ICONEXCLAMATION);
        });
        break;
      }
      stateReport(msg, static_cast<const char*>(buffer), p1, p2);
      break;
    case DEVMSG_MEASUREMENU:
    case DEVMSG_ABSORPTION:
      if (buffer) {
        std::lock_guard<std::mutex> guard(storedLock_);
        *static_cast<uint8_t*>(buffer) = static_cast<uint8_t>((msg == DEVMSG_MEASUREMENU ? measureMenu_ : absorption_) & 0xFF);
      }
      break;
    case DEVMSG_DISTANCE:
      if (buffer) {
        // All 255 bytes are copied out whatever the length of the number, so the caller's buffer
        // must have that size. The zero fill keeps stray stack bytes out of the rest.
        char text[255] = {};
        {
          std::lock_guard<std::mutex> guard(storedLock_);
          platform::formatC(text, sizeof text, "%f", distance_);
        }
        std::memcpy(buffer, text, sizeof text);
      }
      break;
    default: break;
  }
  return 0;
}

// Reads the group information, changes it and writes it back, so fields not touched here, such as
// wPoints, keep their values.
void COrvexApp::writeGroupFlags(int group, int channel, int frames, bool setCounts) {
  tagTOOL_PARAM* d = activeDevice();
  if (!d) return;
  int word = dev::Parameter(d->hModule, d->nHandle, SOVAPI_PARAM_CORRECTION, 1, nullptr, 0, channel);
  tagGROUPINFO info{};
  if (Datapool_GetGroupInformation(group, &info) != 1) return;
  info.bDark = (word & SOVAPI_CORRECTION_DARK) ? 1 : 0;
  info.bSensitivity = (word & SOVAPI_CORRECTION_SENSITIVITY) ? 1 : 0;
  info.bDeltaLambda = (word & SOVAPI_CORRECTION_DELTALAMBDA) ? 1 : 0;
  info.bWavelength = (word & SOVAPI_CORRECTION_WAVELENGTH) ? 1 : 0;
  if (setCounts) {
    // A count of 0 marks a kind the group has no blocks for and stays 0. With 10 sample blocks, no
    // dark blocks and 7 frames delivered, the counts become 7 and 0.
    for (uint16_t* count : {&info.wSampleCount, &info.wResultCount, &info.wReferenceCount, &info.wResult2Count,
                            &info.wResult3Count, &info.wEmissionCount, &info.wDarkCount})
      if (*count) *count = static_cast<uint16_t>(frames);
  }
  Datapool_SetGroupInformation(group, &info);
}

// The closures capture this, so fn runs only if alive_ still exists when the UI thread reaches it.
void COrvexApp::postToUi(std::function<void()> fn) {
  platform::postToUiThread([alive = std::weak_ptr<const bool>(alive_), fn = std::move(fn)] {
    if (!alive.expired()) fn();
  });
}

void COrvexApp::endOfRun() {
  // Another run may still be going on; its saturation display must stay and the window must not be
  // told that measuring is over.
  if (running_.IsMeasuring()) return;
  // The saturation a run reported ends with it: the window closes with the measurement.
  {
    std::lock_guard<std::mutex> guard(stateLock_);
    if (!saturated_.empty()) {
      saturated_.clear();
      postToUi([this] { ui_.showSaturation({}); });
    }
  }
  postToUi([this] { ui_.measurementIdle(); });
}

// Serves two calls: with io the device asks where to put a frame, without it the device reports
// that frame as done. The answer is 0 to go on, 1 to stop and -1 when the pool has no block for
// the frame.
int COrvexApp::frameEvent(const std::optional<tagDEVICEIDTABLE>& entry, int channel, int frame, void** io,
                          uint16_t doneEvent, int doneIndex) {
  if (!entry) return 0;
  // Checked ahead of both uses, so an aborted run gets no further buffer and its module no further
  // frame event.
  if (entry->bAbort) {
    if (io) *io = nullptr;
    return 1;
  }
  if (io) {
    *io = Datapool_GetBlockDataPtr(entry->nGroup, frame, KindOfRole(entry->wRole));
    return *io ? 0 : -1;
  }
  if (runningEvent(entry, doneEvent, nullptr, entry->nChannel, doneIndex) < 0) {
    // A negative channel stands for a table position, coded as -1 - position so that position 0
    // stays distinct from channel 0: position 3 arrives as -4 and decodes to 3.
    if (channel < 0) running_.AbortAt(-1 - channel);
    else running_.Abort(channel);
    return 1;
  }
  return 0;
}

int COrvexApp::OnDeviceData(int event, int channel, int index, void* io) {
  switch (event) {
    case DEVDATA_START:
      runningEvent(running_.FindRunning(channel), APLEV_MEASURE_BEGIN, nullptr, channel, 0);
      return 3;
    case DEVDATA_FRAME: {
      // One look-up a frame event: the channel's entry gives its group too.
      std::optional<tagDEVICEIDTABLE> entry = running_.FindRunning(channel);
      if (!entry || entry->nGroup == -1) return 3;
      return frameEvent(entry, channel, index, static_cast<void**>(io), APLEV_MEASURE_FRAME, index);
    }
    case DEVDATA_END: {
      if (running_.GroupOf(channel) == -1 || !activeDevice()) return 3;
      // The entry and the sharing are read before RemoveForEnd takes the channel off the table;
      // the events below work from this copy.
      std::optional<tagDEVICEIDTABLE> entry = running_.FindRunning(channel);
      bool shared = running_.SharesGroup(channel);
      const bool listed = running_.RemoveForEnd(channel);
      // The index is the number of frames, so after 5 frames the module is told of frame 4, the
      // last one.
      if (index > 0) runningEvent(entry, APLEV_MEASURE_FRAME, nullptr, channel, index - 1);
      // A single run's end carries the number of frames it delivered (a live run's is always
      // 0): one that delivered none leaves its group with no blocks, not with allocated
      // blocks of zeros that would be saved as if measured.
      const bool single = entry && entry->wCommand != OPMCMD_TYPE_LIVE;
      // Written before the end event, so the module finds the final counts in the group. A group
      // shared with another channel is left alone.
      if (!shared && entry && (index > 0 || single)) writeGroupFlags(entry->nGroup, channel, index, true);
      runningEvent(entry, APLEV_MEASURE_END, nullptr, channel, index);
      if (listed) running_.EndDelivered();
      endOfRun();
      return 0;
    }
    case DEVDATA_XAXIS:
    case DEVDATA_TIMES: {
      int group = running_.GroupOf(channel);
      if (group == -1) return 3;
      if (io)
        *static_cast<void**>(io) = Datapool_GetGroupDataPtr(group, event == DEVDATA_XAXIS ? GROUPITEM_XAXIS
                                                                                           : GROUPITEM_BLOCKVALUES);
      // Refreshes the correction flags; the block counts stay as allocated.
      if (event == DEVDATA_TIMES) writeGroupFlags(group, channel, 0, false);
      return 0;
    }
    case DEVDATA_SYNC_START:
      runningEvent(running_.FindRunning(channel), APLEV_SEQUENCE_BEGIN, nullptr, channel, 0);
      return 3;
    case DEVDATA_SYNC_STEP: {
      if (running_.GroupOf(channel) == -1 || !activeDevice()) return 3;
      // The low 16 bits hold the table position, while the module receives the whole index.
      int position = index & 0xFFFF;
      std::optional<tagDEVICEIDTABLE> entry = running_.RunningAt(position);
      if (runningEvent(entry, APLEV_SEQUENCE_STEP, nullptr, channel, index) < 0) {
        running_.AbortAt(position);
        return 1;
      }
      // Looked up again because the first entry is a copy made before the module ran and would not
      // show an abort set during the step.
      entry = running_.RunningAt(position);
      return entry && entry->bAbort ? 1 : 0;
    }
    case DEVDATA_SYNC_FRAME: {
      const int position = index & 0xFFFF;
      // For index 0x00050002 the position is 2 and the frame 5, and frameEvent receives -3 as its
      // channel.
      return frameEvent(running_.RunningAt(position), -1 - position, (index >> 16) & 0xFFFF, static_cast<void**>(io),
                        APLEV_SEQUENCE_FRAME, index);
    }
    case DEVDATA_SYNC_END: {
      if (running_.GroupOf(channel) == -1 || !activeDevice()) return 3;
      std::optional<tagDEVICEIDTABLE> entry = running_.FindRunning(channel);
      bool shared = running_.SharesGroup(channel);
      // Takes out the entries of the whole sequence at once, so the entry and the sharing must be
      // read first.
      running_.RemoveAllForEnd();
      // An index of 0 sets the counts to zero, while a negative one leaves the group information
      // untouched.
      if (!shared && entry && index >= 0) writeGroupFlags(entry->nGroup, channel, index, true);
      runningEvent(entry, APLEV_SEQUENCE_END, nullptr, channel, index);
      running_.EndDelivered();
      endOfRun();
      return 0;
    }
    case DEVDATA_JUDGE: {
      if (!io) return 3;
      // The module works on a local copy, so a change it makes to the structure's fields does not
      // reach the device's own.
      tagRAWFRAME copy;
      std::memcpy(&copy, io, sizeof copy);
      // Any answer but 0 becomes 2, including the -1 for a position without an entry.
      return runningEvent(running_.RunningAt(index), APLEV_SEQUENCE_DATA, &copy, channel, index) == 0 ? 0 : 2;
    }
    default: return 3;
  }
}

}  // namespace orvex::host
