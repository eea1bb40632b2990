// The host's running list: one entry per channel being measured, shared by the
// user-interface thread (starts, stops, queries) and the device module's worker threads
// (look-ups and removals). Every operation takes the list's lock once and sees it whole;
// entries are handed out as copies, never as pointers into the list. The first entry of
// each channel is found through an index that every change of the list's order rebuilds.
#pragma once

#include <array>
#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

#include "orvex/wintypes.h"

namespace orvex::host {

struct tagDEVICEIDTABLE {
  HINSTANCE hModule = 0;  // the measure module that asked
  int32_t nModule = 0;    // its module number
  int32_t nChannel = 0;
  int32_t nGroup = 0;
  uint16_t wRole = 0;     // 1 sample, 2 reference, 3 emission, other dark
  uint16_t wCommand = 0;  // 400, 401 or 402
  int32_t bAbort = 0;
};

// The block kind a role writes: 10 sample, 12 reference, 15 emission, 16 dark.
int KindOfRole(int role);

class RunningList {
 public:
  // Puts the entries into an empty list, in order; for live and single runs an entry
  // replaces an earlier one of its channel, for the synchronised run all are appended.
  // False (list unchanged) when the list is not empty.
  bool start(const std::vector<tagDEVICEIDTABLE>& entries, bool append);
  std::optional<tagDEVICEIDTABLE> FindRunning(int channel) const;
  std::optional<tagDEVICEIDTABLE> RunningAt(int position) const;
  int GroupOf(int channel) const;
  bool SharesGroup(int channel) const;
  bool RemoveRunning(int channel);
  void RemoveAllRunning();
  // The end of a channel (or of a synchronised run): its entries leave the list, and the
  // run still counts as measuring until EndDelivered says that the module has handled
  // the end event, so that nobody sees the system idle before the module's end step.
  bool RemoveForEnd(int channel);
  void RemoveAllForEnd();
  void EndDelivered();
  // An end removed from the list is still being handled by its module.
  bool EndsPending() const;
  bool IsMeasuring() const;
  bool HasChannel(int channel) const { return FindRunning(channel).has_value(); }
  // Sets the abort flag of the first entry of the channel; false without one.
  bool Abort(int channel);
  // Sets the abort flag of the entry at a position when it belongs to a synchronised run.
  void AbortSequenceAt(int position);
  // Sets the abort flag of the entry at a position.
  void AbortAt(int position);
  // Channels still listed, in list order.
  std::vector<int> Channels() const;

 private:
  std::vector<tagDEVICEIDTABLE>::const_iterator find(int channel) const;
  std::vector<tagDEVICEIDTABLE>::iterator find(int channel);
  void reindex();
  mutable std::mutex lock_;
  std::vector<tagDEVICEIDTABLE> list_;
  // Position + 1 of the first entry of each channel below kIndexed, 0 for none; other
  // channels are searched for.
  static constexpr int kIndexed = 64;
  std::array<int32_t, kIndexed> first_{};
  int ending_ = 0;  // ends removed from the list whose end event is still being handled
};

}  // namespace orvex::host
