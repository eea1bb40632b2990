// A 24XX-series source meter on a serial port: SCPI commands, each followed by its fixed
// pause and (for most) a read of the instrument's error queue whose errors are shown in
// a box. One process-wide recursive lock keeps each exchange of Configure, SetLevel,
// SetOutput, ReadValue and CheckError whole across threads; boxes are shown on the
// user-interface thread after the lock is released. Serial exchanges drop stale input
// before they write, so a late reply never answers the next command.
#pragma once

#include <string>

#include "platform/serial/serial_io.h"

namespace orvex::dazu {

class CSourceMeter24XX {
 public:
  static constexpr int kReplySize = 260;
  static constexpr int kErrorReplySize = 256;
  // ReadValue's result when the meter is in use but gave no reading.
  static constexpr int kNoReading = 1;

  CSourceMeter24XX() = default;
  ~CSourceMeter24XX();
  CSourceMeter24XX(const CSourceMeter24XX&) = delete;
  CSourceMeter24XX& operator=(const CSourceMeter24XX&) = delete;

  // 0 connected (or not in use), 1 failure.
  int Connect(const char* name);
  int Disconnect();
  int Preset();
  int SetTerminals(int rear);
  int BeeperOff(int unused);
  int SetInterlock(int on);
  int SetRemoteSense(int fourWire);
  int SetAveraging();
  int SetSourceDelay(double seconds);
  int Configure(double compliance, int voltageSource);
  int SetLevel(double level, int voltageSource);
  int SetOutput(int on);
  // which 1: the magnitude of the current (second field), else the voltage (first).
  int ReadValue(float& value, int which);
  int CheckError();

  bool connected() const { return connected_ != 0; }
  bool identified() const { return identified_ != 0; }
  bool inUse() const { return inUse_ != 0; }
  serial::CSerialIO& port() { return port_; }

 private:
  bool active() const { return inUse_ && identified_; }
  // Writes text (dropping stale input first) and pauses.
  void command(const char* text, uint32_t pauseMs);
  // command, then reads what arrived into reply (at most size - 1 bytes).
  int exchange(const char* text, uint32_t pauseMs, std::string& reply, int size);
  // The error-queue check; an error's box text goes to box.
  void checkLocked(std::string& box);
  // command + check under the lock, then the box.
  int checked(const char* text, uint32_t pauseMs);

  int connected_ = 0;
  serial::CSerialIO port_;
  int identified_ = 0;
  int inUse_ = 0;
};

}  // namespace orvex::dazu
