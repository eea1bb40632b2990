// CDG535Control: the DG535's text commands over one CGpibDevice. Every setting command
// is followed by the error-status query "ES"; queries are followed by a read of the reply
// whose value goes into the record through its checking setters.
//
// Results: 0 success; a positive value is the error status the instrument reported for
// the first refused command; -1 a transfer failed; -2 a null record.
//
// Busy notices (through the notifier given to setBusyNotifier): Execute sends 1 before a
// command and 0 after its status; every group and single-item operation and SingleShot
// send 1 when they start and 0 when they end; WriteDelays sends only the closing 0;
// WriteAll and ReadAll send nothing of their own.
#pragma once

#include <functional>
#include <string>

#include "plugins/delaydev/dg535_param.h"
#include "plugins/delaydev/gpib_device.h"

namespace orvex::delaydev {

// Trigger items and output items, as the item arguments number them.
enum TriggerItem { kTrigMode, kTrigRate, kTrigBurstRate, kTrigImpedance, kTrigLevel, kTrigSlope, kTrigBurstCount,
                   kTrigBurstPeriod };
enum OutputItem { kOutImpedance, kOutMode, kOutAmplitude, kOutOffset, kOutPolarity };

class CDG535Control {
 public:
  using BusyNotifier = std::function<void(int busy)>;

  CDG535Control() = default;
  virtual ~CDG535Control() = default;

  void setBusyNotifier(BusyNotifier n) { busy_ = std::move(n); }
  CGpibDevice& device() { return device_; }

  // Opens the device by name without terminator characters: 1 or 0.
  int Connect(const char* name);
  int Execute(const char* command, int* status);
  int SingleShot(tagDG535PARAM* record);

  int WriteDelays(tagDG535PARAM* record, int continueOnError, int readBackOnError);
  int ReadDelays(tagDG535PARAM* record);
  int WriteDelay(tagDG535PARAM* record, int channel);
  int ReadDelay(tagDG535PARAM* record, int channel);
  int WriteOutputs(tagDG535PARAM* record, int continueOnError, int readBackOnError);
  int ReadOutputs(tagDG535PARAM* record);
  int WriteOutputItem(tagDG535PARAM* record, int channel, int item);
  int ReadOutputItem(tagDG535PARAM* record, int channel, int item);
  int WriteTrigger(tagDG535PARAM* record, int continueOnError, int readBackOnError);
  int ReadTrigger(tagDG535PARAM* record);
  int WriteTriggerItem(tagDG535PARAM* record, int item);
  int ReadTriggerItem(tagDG535PARAM* record, int item);
  int WriteAll(tagDG535PARAM* record, int continueOnError, int readBackOnError);
  int ReadAll(tagDG535PARAM* record);

  // Applies a delay query's reply ("1,+0.000000005000") to the record.
  static void ApplyDelayReply(tagDG535PARAM& record, int channel, const char* reply);

 private:
  void busy(int b) {
    if (busy_) busy_(b);
  }
  // The setting command text of one item; empty when there is none.
  static std::string outputCommand(const tagDG535PARAM& r, int channel, int item);
  static std::string triggerCommand(const tagDG535PARAM& r, int item);
  int query(const std::string& text, char* reply, int size);
  int readOutput(tagDG535PARAM& r, int channel, int item);
  int readTrigger(tagDG535PARAM& r, int item);
  int readDelay(tagDG535PARAM& r, int channel);
  // One command of a group (algorithm of every Write group): 0 go on, else the group's result
  // (-1 also when the read-back of a refused command fails).
  template <typename ReadBack>
  int groupStep(const std::string& command, int continueOnError, int readBackOnError, ReadBack readBack);

  CGpibDevice device_;
  BusyNotifier busy_;
};

}  // namespace orvex::delaydev
