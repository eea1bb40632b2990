/*
 * Translates between a tagDG535PARAM record and the text commands of a DG535 delay generator.
 * Writes format a field of the record and go through Execute, which follows each command with ES
 * to fetch the instrument's error status. Reads go through query and store the parsed reply in the
 * record by its setters. The group operations walk delays, outputs or trigger settings over these
 * single steps, and WriteAll and ReadAll chain the groups in that order. Connect opens the device_
 * that they all share, and busy(1) and busy(0) bracket the traffic.
 */
#include "plugins/delaydev/dg535_control.h"

#include <cstring>

#include "platform/cnumber.h"

namespace orvex::delaydev {
namespace {

constexpr int kReply = 512;
constexpr int kModeReply = 256;
constexpr int kOutputs = 7;

// Group passes leave polarity out for outputs 4 and 7, so a full pass over the outputs takes 7 x 5
// - 2 = 33 steps.
bool hasPolarityInGroup(int channel) { return channel != 4 && channel != 7; }

int toInt(const char* t) { return platform::toIntC(t); }
double toDouble(const char* t) { return platform::toDoubleC(t); }

}  // namespace

int CDG535Control::Connect(const char* name) { return device_.Open(name, CGpibDevice::kNoTerminator, 1); }

// Two results come back separately: the return value tells whether the transfers worked, and
// *status tells whether the instrument accepted the command. A refused command therefore still
// returns 0, and a caller that needs the verdict must look at status. On -1 *status is left
// untouched, which is why callers set it to 0 first; a null status discards the verdict.
int CDG535Control::Execute(const char* command, int* status) {
  busy(1);
  char reply[kReply];
  if (!device_.Write(command) || !device_.Write("ES") || !device_.Read(reply, kReply)) {
    busy(0);
    return -1;
  }
  if (status) *status = toInt(reply);
  busy(0);
  return 0;
}

// Sends a question and takes its answer without an ES exchange, so only transfer failures show up
// here. It does not signal busy; the caller does that around it.
int CDG535Control::query(const std::string& text, char* reply, int size) {
  if (!device_.Write(text.c_str()) || !device_.Read(reply, size)) return -1;
  return 0;
}

// Fires once in trigger mode 2 and then puts the earlier mode back. With mode 0 in force the
// traffic is TM, TM 2, SS, TM 0; with mode 2 already set the first switch is skipped. The record
// is only tested for null, neither read nor changed. No ES follows, so 0 means that the transfers
// went through, not that the instrument accepted them.
int CDG535Control::SingleShot(tagDG535PARAM* record) {
  if (!record) return -2;
  busy(1);
  char reply[kModeReply];
  if (query("TM", reply, kModeReply) != 0) {
    busy(0);
    return -1;
  }
  int mode = toInt(reply);
  if (mode != 2 && !device_.Write(platform::strformatC("TM %d", 2).c_str())) {
    busy(0);
    return -1;
  }
  int fired = device_.Write("SS");
  // Sent even when SS failed, so that a failed shot does not by itself leave the instrument in
  // mode 2.
  int restored = device_.Write(platform::strformatC("TM %d", mode).c_str());
  busy(0);
  return fired && restored ? 0 : -1;
}

// Splits a delay reply by position: one character of reference, one separator, an optional sign,
// then the time as text. "2,-0.5" gives reference 2, sign 0 and text "0.5"; "2,0.5" has no sign
// character and counts as positive, sign 1. The time stays text, so its digits are stored as
// received.
void CDG535Control::ApplyDelayReply(tagDG535PARAM& record, int channel, const char* reply) {
  char ref[2] = {reply[0], 0};
  record.setReference(channel, toInt(ref));
  const char* time = reply;
  // Testing the first two characters before the third keeps the look at reply[2] from running past
  // the end of a short reply.
  if (reply[0] && reply[1] && reply[2] == '-') {
    record.setSign(channel, 0);
    time = reply + 3;
  } else if (reply[0] && reply[1] && reply[2] == '+') {
    record.setSign(channel, 1);
    time = reply + 3;
  } else {
    record.setSign(channel, 1);
    // A reply of fewer than two characters has no time part; this points at its terminator, which
    // yields an empty delay text.
    time = reply[0] && reply[1] ? reply + 2 : reply + std::strlen(reply);
  }
  record.setDelayText(channel, time);
}

int CDG535Control::readDelay(tagDG535PARAM& r, int channel) {
  char reply[kReply];
  if (query(platform::strformatC("DT %d", channel), reply, kReply) != 0) return -1;
  ApplyDelayReply(r, channel, reply);
  return 0;
}

// The channel goes straight into the record's arrays and an unknown item yields an empty string,
// so callers check both ranges first.
std::string CDG535Control::outputCommand(const tagDG535PARAM& r, int c, int item) {
  switch (item) {
    case kOutImpedance: return platform::strformatC("TZ %d,%d", c, r.outImpedance[c]);
    case kOutMode: return platform::strformatC("OM %d,%d", c, r.outMode[c]);
    case kOutAmplitude: return platform::strformatC("OA %d,%lf", c, r.outAmplitude[c]);
    case kOutOffset: return platform::strformatC("OO %d,%lf", c, r.outOffset[c]);
    case kOutPolarity: return platform::strformatC("OP %d,%d", c, r.outPolarity[c]);
  }
  return {};
}

// Items that share a mnemonic differ in the first argument: TR 0 and TR 1 carry the two rates, and
// TZ 0 addresses the input where outputCommand uses TZ with an output number.
std::string CDG535Control::triggerCommand(const tagDG535PARAM& r, int item) {
  switch (item) {
    case kTrigMode: return platform::strformatC("TM %d", r.triggerMode);
    case kTrigRate: return platform::strformatC("TR %d,%lf", 0, r.rate[0]);
    case kTrigBurstRate: return platform::strformatC("TR %d,%lf", 1, r.rate[1]);
    case kTrigImpedance: return platform::strformatC("TZ 0,%d", r.inputImpedance);
    case kTrigLevel: return platform::strformatC("TL %lf", r.level);
    case kTrigSlope: return platform::strformatC("TS %d", r.slope);
    case kTrigBurstCount: return platform::strformatC("BC %d", r.burstCount);
    case kTrigBurstPeriod: return platform::strformatC("BP %d", r.burstPeriod);
  }
  return {};
}

int CDG535Control::readOutput(tagDG535PARAM& r, int c, int item) {
  // Indexed directly by item, so the entries must stay in the order of the item constants, and
  // item must be checked before the call.
  static const char* const queries[] = {"TZ %d", "OM %d", "OA %d", "OO %d", "OP %d"};
  char reply[kReply];
  if (query(platform::strformatC(queries[item], c), reply, kReply) != 0) return -1;
  switch (item) {
    case kOutImpedance: r.setOutImpedance(c, toInt(reply)); break;
    case kOutMode: r.setOutMode(c, toInt(reply)); break;
    case kOutAmplitude: r.setOutAmplitude(c, toDouble(reply)); break;
    case kOutOffset: r.setOutOffset(c, toDouble(reply)); break;
    case kOutPolarity: r.setOutPolarity(c, toInt(reply)); break;
  }
  return 0;
}

int CDG535Control::readTrigger(tagDG535PARAM& r, int item) {
  // Same rule as in readOutput: the position in this table is the item constant, and a new item
  // needs its entry here, its case below and its case in triggerCommand.
  static const char* const queries[] = {"TM", "TR 0", "TR 1", "TZ 0", "TL", "TS", "BC", "BP"};
  char reply[kReply];
  if (query(queries[item], reply, kReply) != 0) return -1;
  switch (item) {
    case kTrigMode: r.setTriggerMode(toInt(reply)); break;
    case kTrigRate: r.setRate(0, toDouble(reply)); break;
    case kTrigBurstRate: r.setRate(1, toDouble(reply)); break;
    case kTrigImpedance: r.setInputImpedance(toInt(reply)); break;
    case kTrigLevel: r.setLevel(toDouble(reply)); break;
    case kTrigSlope: r.setSlope(toInt(reply)); break;
    case kTrigBurstCount: r.setBurstCount(toInt(reply)); break;
    case kTrigBurstPeriod: r.setBurstPeriod(toInt(reply)); break;
  }
  return 0;
}

// One write inside a group, where a nonzero result ends the caller's loop. If the instrument
// answers status 4, readBackOnError first reloads that field, replacing the refused value in the
// record with the one in force. Then 4 is returned, or 0 when continueOnError is set, so in that
// mode refusals are not reported to the caller. A failed transfer ends the group whatever the
// flags are.
template <typename ReadBack>
int CDG535Control::groupStep(const std::string& command, int continueOnError, int readBackOnError, ReadBack readBack) {
  int status = 0;
  if (Execute(command.c_str(), &status) == -1) return -1;
  if (status != 0) {
    // A read-back that gets no answer is a failed transfer like any other.
    if (readBackOnError && readBack() != 0) return -1;
    if (!continueOnError) return status;
  }
  return 0;
}

// Stops at the first nonzero step; delays already sent stay in force in the instrument.
int CDG535Control::WriteDelays(tagDG535PARAM* record, int continueOnError, int readBackOnError) {
  if (!record) return -2;
  int result = 0;
  for (int d = 0; d < 4 && result == 0; ++d) {
    int ch = delayChannelOf(d);
    std::string cmd = platform::strformatC("DT %d,%d,%s", ch, record->refChannel[d], record->delayText(ch).c_str());
    result = groupStep(cmd, continueOnError, readBackOnError, [&] { return readDelay(*record, ch); });
  }
  busy(0);
  return result;
}

// A failure part way leaves the delays read so far in the record and the remaining ones as they
// were.
int CDG535Control::ReadDelays(tagDG535PARAM* record) {
  if (!record) return -2;
  busy(1);
  int result = 0;
  for (int d = 0; d < 4 && result == 0; ++d) result = readDelay(*record, delayChannelOf(d));
  busy(0);
  return result;
}

// A channel without a delay returns 0 with no traffic. The stored sign flag becomes a character
// ahead of the text: reference 1, sign 0 and text "0.5" end the command with "1,-0.5".
int CDG535Control::WriteDelay(tagDG535PARAM* record, int channel) {
  if (!record) return -2;
  int d = delayIndexOf(channel);
  if (d < 0) return 0;
  busy(1);
  std::string cmd = platform::strformatC("DT %d,%d,%c%s", channel, record->refChannel[d], record->sign[d] ? '+' : '-',
                                         record->delayText(channel).c_str());
  int status = 0;
  int result = Execute(cmd.c_str(), &status);
  busy(0);
  // Folds both results into one: a failed transfer gives -1, otherwise the instrument's status,
  // with 0 for accepted.
  return result == 0 ? status : result;
}

int CDG535Control::ReadDelay(tagDG535PARAM* record, int channel) {
  if (!record) return -2;
  if (delayIndexOf(channel) < 0) return 0;
  busy(1);
  int result = readDelay(*record, channel);
  busy(0);
  return result;
}

int CDG535Control::WriteOutputs(tagDG535PARAM* record, int continueOnError, int readBackOnError) {
  if (!record) return -2;
  busy(1);
  int result = 0;
  for (int c = 1; c <= kOutputs && result == 0; ++c) {
    for (int item = kOutImpedance; item <= kOutPolarity && result == 0; ++item) {
      if (item == kOutPolarity && !hasPolarityInGroup(c)) continue;
      result = groupStep(outputCommand(*record, c, item), continueOnError, readBackOnError,
                         [&] { return readOutput(*record, c, item); });
    }
  }
  busy(0);
  return result;
}

int CDG535Control::ReadOutputs(tagDG535PARAM* record) {
  if (!record) return -2;
  busy(1);
  int result = 0;
  for (int c = 1; c <= kOutputs && result == 0; ++c) {
    for (int item = kOutImpedance; item <= kOutPolarity && result == 0; ++item) {
      if (item == kOutPolarity && !hasPolarityInGroup(c)) continue;
      result = readOutput(*record, c, item);
    }
  }
  busy(0);
  return result;
}

// Unlike the group writes, a refusal here does not reload the field: the record keeps the refused
// value until the caller reads the item back.
int CDG535Control::WriteOutputItem(tagDG535PARAM* record, int channel, int item) {
  if (!record) return -2;
  if (channel < 1 || channel > kOutputs || item < kOutImpedance || item > kOutPolarity) return 0;
  busy(1);
  int status = 0;
  int result = Execute(outputCommand(*record, channel, item).c_str(), &status);
  busy(0);
  return result == 0 ? status : result;
}

int CDG535Control::ReadOutputItem(tagDG535PARAM* record, int channel, int item) {
  if (!record) return -2;
  if (channel < 1 || channel > kOutputs || item < kOutImpedance || item > kOutPolarity) return 0;
  if (item == kOutPolarity && !hasPolarityInGroup(channel)) return 0;
  busy(1);
  int result = readOutput(*record, channel, item);
  busy(0);
  return result;
}

int CDG535Control::WriteTrigger(tagDG535PARAM* record, int continueOnError, int readBackOnError) {
  if (!record) return -2;
  busy(1);
  int result = 0;
  // Relies on the trigger constants being consecutive from kTrigMode to kTrigBurstPeriod.
  for (int item = kTrigMode; item <= kTrigBurstPeriod && result == 0; ++item)
    result = groupStep(triggerCommand(*record, item), continueOnError, readBackOnError,
                       [&] { return readTrigger(*record, item); });
  busy(0);
  return result;
}

int CDG535Control::ReadTrigger(tagDG535PARAM* record) {
  if (!record) return -2;
  busy(1);
  int result = 0;
  for (int item = kTrigMode; item <= kTrigBurstPeriod && result == 0; ++item) result = readTrigger(*record, item);
  busy(0);
  return result;
}

int CDG535Control::WriteTriggerItem(tagDG535PARAM* record, int item) {
  if (!record) return -2;
  if (item < kTrigMode || item > kTrigBurstPeriod) return 0;
  busy(1);
  int status = 0;
  int result = Execute(triggerCommand(*record, item).c_str(), &status);
  busy(0);
  return result == 0 ? status : result;
}

int CDG535Control::ReadTriggerItem(tagDG535PARAM* record, int item) {
  if (!record) return -2;
  if (item < kTrigMode || item > kTrigBurstPeriod) return 0;
  busy(1);
  int result = readTrigger(*record, item);
  busy(0);
  return result;
}

// A negative result ends the sequence even with continueOnError, since the later groups would use
// the same failed link. Groups already written are not rolled back.
int CDG535Control::WriteAll(tagDG535PARAM* record, int continueOnError, int readBackOnError) {
  if (!record) return -2;
  int (CDG535Control::*groups[])(tagDG535PARAM*, int, int) = {&CDG535Control::WriteDelays,
                                                              &CDG535Control::WriteOutputs,
                                                              &CDG535Control::WriteTrigger};
  for (auto group : groups) {
    int r = (this->*group)(record, continueOnError, readBackOnError);
    if (r < 0 || (r > 0 && !continueOnError)) return r;
  }
  return 0;
}

// The first failing group ends the read, so after a nonzero result the record can mix fresh and
// earlier values.
int CDG535Control::ReadAll(tagDG535PARAM* record) {
  if (!record) return -2;
  int r = ReadDelays(record);
  if (r == 0) r = ReadOutputs(record);
  if (r == 0) r = ReadTrigger(record);
  return r;
}

}  // namespace orvex::delaydev
