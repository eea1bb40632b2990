// A host for measurement tests: destinations from the data pool, every call-back recorded,
// and a rule that decides the answers.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "orvex/datapool.h"
#include "orvex/device.h"

namespace orvex::device::test {

struct PoolHost {
  struct Event {
    char kind;
    int code, channel, index;
    bool io;
    std::string text;
  };
  std::mutex mutex;
  std::vector<Event> events;
  int group = 0;
  int points = 1024;
  int blocks = 3;
  // Answer for an event (return -100 to answer as the data pool does).
  std::function<int(int code, int channel, int index, bool io)> rule;
  std::function<void(int code)> onEvent;
  // Called first at every call-back, data event ('d') or message ('m'), on the calling thread.
  std::function<void(char kind, int code, bool io)> onCall;

  static PoolHost*& current() {
    static PoolHost* h = nullptr;
    return h;
  }
  void setUp(int nBlocks, int nPoints) {
    blocks = nBlocks;
    points = nPoints;
    Datapool_Initialize();
    group = Datapool_CreateGroupID();
    tagGROUPINFO info{};
    info.wSampleCount = static_cast<uint16_t>(blocks);
    info.wPoints = static_cast<uint16_t>(points);
    ASSERT_EQ(Datapool_AllocGroup(group, &info), 1);
    current() = this;
  }
  ~PoolHost() {
    current() = nullptr;
    Datapool_Terminate();
  }
  // Forgets the run: events, answers and the pool.
  void reset() {
    events.clear();
    rule = nullptr;
    onEvent = nullptr;
    onCall = nullptr;
    Datapool_Terminate();
  }
  double* block(int k) { return static_cast<double*>(Datapool_GetBlockDataPtr(group, k, BLOCKKIND_SAMPLE)); }
  double* item(int i) { return static_cast<double*>(Datapool_GetGroupDataPtr(group, i)); }
  std::vector<Event> log() {
    std::lock_guard lock(mutex);
    return events;
  }
  // The data events of a code, in order.
  std::vector<Event> data(int code) {
    std::vector<Event> out;
    for (const Event& e : log())
      if (e.kind == 'd' && e.code == code) out.push_back(e);
    return out;
  }
  static int onData(HINSTANCE, int code, int channel, int index, void* io) {
    PoolHost& h = *current();
    if (h.onCall) h.onCall('d', code, io != nullptr);
    {
      std::lock_guard lock(h.mutex);
      h.events.push_back({'d', code, channel, index, io != nullptr, {}});
    }
    if (h.onEvent) h.onEvent(code);
    int answer = h.rule ? h.rule(code, channel, index, io != nullptr) : -100;
    if (answer != -100) return answer;
    auto** p = static_cast<double**>(io);
    switch (code) {
      case DEVDATA_FRAME:
        if (!p) return 0;
        *p = h.block(index);
        return *p ? 0 : -1;
      case DEVDATA_SYNC_FRAME:
        if (p) *p = h.block(index >> 16);
        return 0;
      case DEVDATA_XAXIS: *p = h.item(GROUPITEM_XAXIS); return 0;
      case DEVDATA_TIMES: *p = h.item(GROUPITEM_BLOCKVALUES); return 0;
      default: return 0;
    }
  }
  static int onMessage(HINSTANCE, int msg, void* buffer, int p1, int p2) {
    PoolHost& h = *current();
    if (h.onCall) h.onCall('m', msg, buffer != nullptr);
    std::string text = (msg == DEVMSG_PROGRESS || msg == DEVMSG_AUTOEXPOSURE) && buffer
                           ? std::string(static_cast<const char*>(buffer))
                           : std::string();
    std::lock_guard lock(h.mutex);
    h.events.push_back({'m', msg, p1, p2, buffer != nullptr, text});
    return 0;
  }
};

}  // namespace orvex::device::test
