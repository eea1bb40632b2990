// A DAZU run of one data set: the start of a level sweep or time series (the level plan, the
// first level, the spectrometer's exposure, count and interval), the step of every arriving
// frame (the point's values from its spectrum and readings, the next level, the end) and the
// stop. It drives the set's instruments and reaches the framework through IDazuRunHost, so
// the dialog, the module and the tests bind their own.
//
// Threads: Start and Stop run on the user-interface thread, Step on the device's worker
// thread under the caller's step lock. Stop sets the stop flag first, then takes the step
// lock (a step already running finishes its point and applies no further level) and only
// then switches the output off, so a stopped run never leaves the output on.
#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "modules/dazu/set/dazu_data.h"
#include "modules/dazu/set/dazu_instruments.h"
#include "modules/dazu/set/power_meter.h"

namespace orvex::dazu {

// ---- Level plans ----
// Points of a Linear sweep from start to end by step: the quotient taken whole when within
// 1e-9 of a whole number (else its integer part), plus 1; 0 when step <= 0 or end <= start.
int LinearPointCount(double start, double end, double step);
// Level k of a Linear sweep: start + k x step, exactly 0 at k = -start/step.
double LinearLevel(double start, double step, int k);
// Points of an angular scan: end >= start, 0.002 <= step <= 15 and start/step whole (within
// 1e-9); 0 otherwise.
int AngularPointCount(double start, double end, double step);
// Log point i of n from start to end (both > 0).
double LogLevel(double start, double end, int points, int i);

// What a run needs of the framework and the dialog's window.
class IDazuRunHost {
 public:
  virtual ~IDazuRunHost() = default;
  virtual void SetExposure(int ms) = 0;
  virtual void SetShutter(int open) {}
  // The repeat count as the spectrometer took it.
  virtual int SetCount(int points) = 0;
  // Non-zero when the interval can be set.
  virtual int CheckInterval() { return 1; }
  virtual void SetInterval(int seconds) = 0;
  virtual int StartMeasurement() = 0;
  virtual void StopMeasurement() = 0;
  virtual void Dark(int count) = 0;
  virtual void PostUpdate() {}
  virtual void Box(const std::string& text, const std::string& caption) = 0;
  // The run has ended (RestoreControls(1) and message 2129 of the dialog).
  virtual void RunEnded() {}
  // Fixed pauses (the replaceable clock by default).
  virtual void Pause(int ms);
};

class CDazuRun {
 public:
  CDazuRun(CDazuData& data, CDazuInstruments& instruments, colour::CChromixSettingParam& settings,
           IDazuRunHost& host)
      : data_(data), inst_(instruments), settings_(settings), host_(host) {}

  // The start of a level sweep or time series in modes 0 and 1 from the data set's members
  // (the dialog's values read before). 0 when the run has started; else the start has
  // ended (its box shown) and the set is idle.
  int Start();
  // One frame's step (the point m_nPoint, whose level was applied last); the caller holds
  // stepLock().
  void Step();
  // The operator's stop: no further level, output off, the framework measurement stopped.
  // pump is called while the step lock is busy (the UI answers the step's calls).
  void Stop(const std::function<void()>& pump = {});
  std::mutex& stepLock() { return stepLock_; }
  // The power meter's reply into the set's readings (m_aReading, m_tsElapsed); false when it
  // gave none (the readings then all empty).
  bool ReadPowerMeter();
  const PowerMeterReadings& readings() const { return readings_; }
  // value / the point's electrical power (item 2 with WattMeasure, else V x mA / 1000); 0
  // without a power.
  double CalcPowerEfficiency(double value) const;
  bool japanese = false;

 private:
  bool applyLevel(bool first);
  bool readPoint(int i);
  void fail();
  void finish();
  void storePlanned(int i);
  void outputOff();
  std::string text(const char* english, const char* japanese) const;

  CDazuData& data_;
  CDazuInstruments& inst_;
  colour::CChromixSettingParam& settings_;
  IDazuRunHost& host_;
  std::mutex stepLock_;
  int exposure_ = 0;  // the exposure in use, ms
  PowerMeterReadings readings_;
};

}  // namespace orvex::dazu
