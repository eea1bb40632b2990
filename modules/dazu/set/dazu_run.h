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
  // Message 2131 to the standard-LED dialogs that exist (the start of every step).
  virtual void NotifyStandardLed() {}
  // The stage-moving window shown (true) or closed.
  virtual void ShowMoving(bool show) {}
  // An angular run has ended (message 2132).
  virtual void AngularEnded() {}
  // text in an OK/Cancel box with an information icon and no caption: true for OK.
  virtual bool Confirm(const std::string& text) { return false; }
  // A display of the dialog (its control id) shows text.
  virtual void ShowText(int control, const std::string& text) {}
  // The measured data differ from what was saved (the application's unsaved flag).
  virtual void DataUnsaved() {}
  // A run starts: the absorption correction is told (OPMCMD_ABSORPTION).
  virtual void Absorption() {}
  // Points per spectrum of the window's data-pool group; 0 when unknown.
  virtual int GroupPoints() { return 0; }
  // The absorption dialog's correction (an empty one first filled with points values 1.0)
  // and its use flag, copied under the dialog's lock; false without the dialog.
  virtual bool AbsorptionCopy(int points, std::vector<double>& correction, int& apply) { return false; }
  // An LED-mode device was measured: today's date and the energising time (s) into the
  // measure condition.
  virtual void LedMeasured(double energizingSeconds) {}
  // The delayed start's countdown: seconds left (0 when it ends).
  virtual void Countdown(int secondsLeft) {}
  // The live measurement of monitoring (non-zero when it started).
  virtual int StartLiveMeasurement() { return StartMeasurement(); }
  // The frame's Monitor button (2103) released.
  virtual void ReleaseMonitorButton() {}
};

class CDazuRun {
 public:
  CDazuRun(CDazuData& data, CDazuInstruments& instruments, colour::CChromixSettingParam& settings,
           IDazuRunHost& host)
      : data_(data), inst_(instruments), settings_(settings), host_(host) {}

  // The start of a run from the data set's members (the dialog's values read before): a
  // level sweep or time series (with or without a time pattern) in modes 0 and 1, an
  // angular scan in mode 2, one spectrum per device in mode 3. 0 when the run has started;
  // else the start has ended (its box shown) and the set is idle.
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
  int startLed();
  void startExposure(bool tableLoaded);
  void stepLed();
  // The delayed start: WaitTime pauses of 1000 ms, ending early on a stop.
  void countdown();
  // Moves the stage to angle (the moving window shown meanwhile): 1 there, 0 placed beside
  // it (message 140 shown), -1 failed.
  int moveStage(double angle);
  // fn (a stage move) on the set's worker when called on the UI thread; its answer.
  int onWorker(const std::function<int()>& fn);
  void advancePattern();
  void endAngular();
  void fillAbsorption();
  // The level (or angle) and the reading of the point in the displays; a step with the power
  // meter shows its voltage in place of the level.
  void showLevel(bool step);
  void storePeak(int i);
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
  // The time pattern of the run (pattern_ false without one): its step, the loops done and
  // the measurements done in the step.
  bool pattern_ = false;
  int patternStep_ = 0, patternLoops_ = 0, patternDone_ = 0;
  PowerMeterReadings readings_;
};

}  // namespace orvex::dazu
