// The measurement procedures of one unit (single, burst, live, dark, the synchronised frame
// and the record-image snap) and the thread entries that run them on worker threads, and
// the manager of synchronised runs over several units.
#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

#include "orvex/device.h"
#include "processing.h"

namespace orvex::device {

class CDetcoreApp;
class CSovCtrl;

// One read-out at a time in the whole module, whatever unit it is for.
std::mutex& readOutMutex();

// Result of a procedure.
enum RunResult { kRunFailed = 0, kRunDone = 1 };

class CSovMeasure {
 public:
  CSovMeasure(CDetcoreApp& app, CSovCtrl& unit);

  int single();
  int burst();
  int live();
  int dark(int count, int kind);
  // One synchronised frame of head h (frame k, list position j, channel c).
  int syncFrame(int head, int frame, int position, int channel);

  // Frames delivered completely (the index of event 9).
  int framesDone() const { return framesDone_; }

 private:
  bool wantHead(int h) const { return h == 0 ? channel_[0] >= 0 : channel_[1] >= 0 && dst_[1] != nullptr; }
  int event(int ev, int channel, int index, void* io);
  int askByte(int msg);
  double askDistance();
  void prepareChannels(bool askAxes);
  void prepareBuffers(int exposures);
  // Read-out of one exposure into buf (bytesPerFrame), with the last-read mark.
  int readOne(uint16_t* buf, int lastMark);
  int acquireStart(uint16_t value);
  int acquireStop();
  // n exposures into the raw buffer from frame slot first; after each the saturation
  // message (live: always; else when saturated or with automatic exposure). 0 when a
  // command failed or a stop came before the exposures were complete (cutByStop_ tells).
  int acquire(int n, int first, bool live, int lastMarkAt = -1);
  // Averaging with dark and sensitivity, bad-pixel fill, resample or cut, normalisation
  // of the heads that have somewhere to go. False when a step failed.
  // The frame goes into the worker's own output arrays; the destinations are written only
  // when every head's output is complete, so that a stop, a cancelled or failed read or a
  // failed step leaves each destination with the last complete frame.
  bool processFrame(int exposures, int first);
  bool deliver(int h, const double* y);
  // The head's finished output into its destination (none: nothing written).
  void commit(int h);
  // The x axes of the channels as the frames' resampling makes them, written once.
  void writeXAxes();
  double frameTime(uint64_t frameStartMs);
  void storeTime(int k, double t);
  int photonFrame(int k, int frameEvent, int channel, int index, bool& stopped);
  int photonCount(int frameEvent, int channel, int index, bool& stopped);
  bool highAccuracy(bool live);
  int adjustSingleFrame(int k);
  int autoStep(const double* values, int n, int& changed);
  int askDestinations(int k, bool& stop);
  bool intervalWait(uint64_t frameStartMs, int k, bool pollDestinations);
  void endRun(bool ok, int K, bool sendEnd, int startAnswer);
  int setExposureShown(int ms);
  void waitMs(uint32_t ms);
  void waitUntil(uint64_t deadlineMs);
  int repeatCount() const;
  // Shutter open, trigger read back, event 7 and the start time; event 7's answer.
  int beginRun(bool& ok);

  CDetcoreApp& app_;
  CSovCtrl& u_;
  int channel_[2] = {-1, -1};
  int points_[2] = {0, 0};
  double* xAxis_[2] = {nullptr, nullptr};
  double* times_[2] = {nullptr, nullptr};
  double* dst_[2] = {nullptr, nullptr};
  // A destination was handed out for the head in this run: the run's closing notice is
  // owed to it, even when the last request was answered with a stop (and no pointer).
  bool hadDestination_[2] = {false, false};
  chain::OutputShape shape_;
  int pixels_ = 0, heads_ = 1, trigger_ = 1;
  bool record_ = false;
  std::vector<uint16_t> raw_;
  std::vector<double> acc_[2];
  std::vector<double> out_[2];  // each head's output of the frame in progress
  std::vector<double> averaged_;
  std::vector<uint16_t> twoFrames_;  // an external trigger's two frames, before they are summed
  const double* sensitivity_ = nullptr;
  uint64_t startMs_ = 0;
  int64_t firstFrameMs_ = -1;
  int framesDone_ = 0;
  // The last acquisition that answered 0 was cut short by a stop (the abort flag was set
  // before its exposures were complete, or before its failing command returned).
  bool cutByStop_ = false;
  int lastExposure_ = 0;
  int measureMenu_ = 0, absorption_ = 0;
};

// Thread entries: each runs its procedure and then clears the unit's busy mark.
void runSingleEntry(CDetcoreApp& app, CSovCtrl& unit);
void runBurstEntry(CDetcoreApp& app, CSovCtrl& unit);
void runLiveEntry(CDetcoreApp& app, CSovCtrl& unit);

// The list of a synchronised run: units and their unit-table entries.
class CSovMeasManager {
 public:
  virtual ~CSovMeasManager() = default;
  void Clear() { items_.clear(); }
  bool Add(CSovCtrl* unit, const tagUNITCONTTABLE* entry);
  bool empty() const { return items_.empty(); }
  std::vector<CSovCtrl*> units() const;
  // Runs the sequence: 1 after a run, 0 when the list is empty.
  int Run(CDetcoreApp& app);

 private:
  struct Item {
    CSovCtrl* unit;
    tagUNITCONTTABLE entry;
  };
  std::vector<Item> items_;
};

}  // namespace orvex::device
