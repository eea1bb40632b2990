/*
 * Keeps the entries of the channels being measured, in run order, plus a count of ends still being
 * handled. A run enters through start, is looked up and flagged while it lasts, and leaves by a
 * plain removal or by a ForEnd removal, which EndDelivered must balance before IsMeasuring can
 * turn false. The public methods take the lock; find and reindex expect the caller to hold it, as
 * the mutex is not recursive.
 */
#include "host/running.h"

#include <algorithm>
#include <utility>

#include "orvex/aplmod.h"
#include "orvex/datapool.h"

namespace orvex::host {

// Only the low byte counts, so 0x0102 is read as 2 and gives the reference kind; a role that
// matches no case is taken as dark.
int KindOfRole(int role) {
  switch (role & 0xFF) {
    case SOVMES_ROLE_SAMPLE: return BLOCKKIND_SAMPLE;
    case SOVMES_ROLE_REFERENCE: return BLOCKKIND_REFERENCE;
    case SOVMES_ROLE_EMISSION: return BLOCKKIND_EMISSION;
    default: return BLOCKKIND_DARK;
  }
}

bool RunningList::start(const std::vector<tagDEVICEIDTABLE>& entries, bool append) {
  std::lock_guard<std::mutex> guard(lock_);
  if (!list_.empty()) return false;
  for (const tagDEVICEIDTABLE& e : entries) {
    // A linear search, because the index is not rebuilt until the loop is done. Channels 3, 5, 3
    // give two entries without append, the last one's data at position 0, and three entries with
    // it.
    auto same = std::find_if(list_.begin(), list_.end(), [&](auto& r) { return r.nChannel == e.nChannel; });
    if (!append && same != list_.end()) *same = e;
    else list_.push_back(e);
  }
  reindex();
  return true;
}

void RunningList::reindex() {
  first_.fill(0);
  // Runs from the back so that the lowest position is written last and wins: for channels 4, 7, 4
  // slot 4 gets 3 and then 1.
  for (size_t i = list_.size(); i-- > 0;) {
    const int channel = list_[i].nChannel;
    if (channel >= 0 && channel < kIndexed) first_[static_cast<size_t>(channel)] = static_cast<int32_t>(i + 1);
  }
}

std::vector<tagDEVICEIDTABLE>::const_iterator RunningList::find(int channel) const {
  if (channel >= 0 && channel < kIndexed) {
    const int32_t at = first_[static_cast<size_t>(channel)];
    return at ? list_.begin() + (at - 1) : list_.end();
  }
  return std::find_if(list_.begin(), list_.end(), [&](auto& r) { return r.nChannel == channel; });
}

std::vector<tagDEVICEIDTABLE>::iterator RunningList::find(int channel) {
  // Goes by offset to get a mutable iterator; a miss has the list's size as offset and so stays
  // end().
  return list_.begin() + (std::as_const(*this).find(channel) - list_.cbegin());
}

std::optional<tagDEVICEIDTABLE> RunningList::FindRunning(int channel) const {
  std::lock_guard<std::mutex> guard(lock_);
  auto it = find(channel);
  if (it == list_.end()) return std::nullopt;
  return *it;
}

std::optional<tagDEVICEIDTABLE> RunningList::RunningAt(int position) const {
  std::lock_guard<std::mutex> guard(lock_);
  if (position < 0 || position >= static_cast<int>(list_.size())) return std::nullopt;
  return list_[static_cast<size_t>(position)];
}

int RunningList::GroupOf(int channel) const {
  std::lock_guard<std::mutex> guard(lock_);
  auto it = find(channel);
  return it == list_.end() ? -1 : it->nGroup;
}

bool RunningList::SharesGroup(int channel) const {
  std::lock_guard<std::mutex> guard(lock_);
  auto it = find(channel);
  if (it == list_.end()) return false;
  return std::any_of(list_.begin(), list_.end(),
                     [&](auto& r) { return r.nChannel != channel && r.nGroup == it->nGroup; });
}

bool RunningList::RemoveRunning(int channel) {
  std::lock_guard<std::mutex> guard(lock_);
  auto it = find(channel);
  if (it == list_.end()) return false;
  // Takes out only the channel's first entry; a second one from an appended run stays and is the
  // one found after the reindex.
  list_.erase(it);
  reindex();
  return true;
}

void RunningList::RemoveAllRunning() {
  std::lock_guard<std::mutex> guard(lock_);
  list_.clear();
  first_.fill(0);
}

bool RunningList::RemoveForEnd(int channel) {
  std::lock_guard<std::mutex> guard(lock_);
  auto it = find(channel);
  if (it == list_.end()) return false;
  list_.erase(it);
  reindex();
  // Counted under the same lock as the erase, so IsMeasuring cannot see the list empty before the
  // end is counted.
  ++ending_;
  return true;
}

void RunningList::RemoveAllForEnd() {
  std::lock_guard<std::mutex> guard(lock_);
  list_.clear();
  first_.fill(0);
  // One end for the whole run, however many entries it had, so a single EndDelivered settles it.
  ++ending_;
}

void RunningList::EndDelivered() {
  std::lock_guard<std::mutex> guard(lock_);
  if (ending_ > 0) --ending_;
}

bool RunningList::EndsPending() const {
  std::lock_guard<std::mutex> guard(lock_);
  return ending_ > 0;
}

bool RunningList::IsMeasuring() const {
  std::lock_guard<std::mutex> guard(lock_);
  return !list_.empty() || ending_ > 0;
}

bool RunningList::Abort(int channel) {
  std::lock_guard<std::mutex> guard(lock_);
  auto it = find(channel);
  if (it == list_.end()) return false;
  it->bAbort = 1;
  return true;
}

void RunningList::AbortSequenceAt(int position) {
  std::lock_guard<std::mutex> guard(lock_);
  if (position >= 0 && position < static_cast<int>(list_.size()) &&
      list_[static_cast<size_t>(position)].wCommand == OPMCMD_TYPE_SEQUENCE)
    list_[static_cast<size_t>(position)].bAbort = 1;
}

void RunningList::AbortAt(int position) {
  std::lock_guard<std::mutex> guard(lock_);
  if (position >= 0 && position < static_cast<int>(list_.size())) list_[static_cast<size_t>(position)].bAbort = 1;
}

std::vector<int> RunningList::Channels() const {
  std::lock_guard<std::mutex> guard(lock_);
  std::vector<int> out;
  for (auto& r : list_) out.push_back(r.nChannel);
  return out;
}

}  // namespace orvex::host
