/*
 * Drives the source-measure unit, the power meter and the rotation stage of one data set, choosing
 * between the two kinds of source at each call through useGs610(). Source and power-meter calls
 * hold the recursive lock_, so one may call another on the same thread, while ReturnStage and the
 * sample change don't take it. What has been achieved is kept in flags of data_, such as
 * m_bSourceOpen and m_bStageReady, which later calls and the run read. Longer work goes to a
 * single worker thread, and StopAll ends it before it switches off and closes the instruments.
 */
#include "dazu_instruments.h"

#include <cmath>
#include <map>

#include "instrument_settings.h"
#include "platform/window.h"

namespace orvex::dazu {

using colour::CChromixSettingParam;

int PowerMeterAveragingCount(int index) {
  switch (index) {
    case 0: return 8;
    case 1: return 16;
    case 2: return 32;
    case 3: return 64;
    // An index outside 0 to 3 is taken as the count itself: index 2 gives 32, a stored 10 gives
    // 10.
    default: return index;
  }
}

const std::string& DazuInstrumentText(int id, bool japanese) {
  static const std::map<int, std::string> texts = {
      {140, "ステージの制御に失敗しました。\n 暗箱の蓋を閉じてから、ソフトウェアとステージコントローラを再起動してください。"},
      {141, "Stage control failure. \n Close the lid of dark box and then restart the software and the stage controller."},
      {144, "回転ステージが移動中です。暗箱の蓋を開けないでください。"},
      {145, "The rotating stage is moving. Do not open the lid of the dark box."},
      {2099, "パワーメータの初期化に失敗しました。"},
      {2100, "Power Meter initialize error"},
      {2138, "GS610の初期化に失敗しました。"},
      {2139, "GS610 initialize error"},
  };
  static const std::string empty;
  // The English twin has the next id, so 140 with japanese false finds 141. An id without an entry
  // gives the static empty string, so the returned reference is valid in either case.
  auto it = texts.find(japanese ? id : id + 1);
  return it == texts.end() ? empty : it->second;
}

CDazuInstruments::CDazuInstruments(CDazuData& data, CChromixSettingParam& settings)
    : data_(data), settings_(settings) {
  japanese_ = instrumentSettings().Japanese != 0;
}

CDazuInstruments::~CDazuInstruments() {
  // A std::thread destroyed while joinable ends the program, hence the join. The stage is stopped
  // first so that a move doesn't hold it up.
  stage_.Stop();
  if (worker_.joinable()) worker_.join();
}

void CDazuInstruments::box(int id) {
  const std::string& text = DazuInstrumentText(id, japanese_);
  if (box_) box_(text, "Error");
  else showInstrumentBox(text, "Error");
}

// ---- Source ----

void CDazuInstruments::OpenSource() {
  // The outcome is told only by m_bSourceOpen. It is set to 1 here but not cleared on failure, so
  // callers come with it at 0 and test it afterwards.
  std::lock_guard<std::recursive_mutex> g(lock_);
  if (useGs610()) {
    // The source counts as open only once it is connected (or not in use) and configured.
    const bool connected = gs610_.Connect(settings_.ResourceName2.c_str(), 1) == 0;
    if (!connected) {
      box(IDS_DAZU_GS610_INIT);
      return;
    }
    if (ConfigureGS610() != 0) {
      box(IDS_DAZU_GS610_INIT);
      return;
    }
    data_.m_bSourceOpen = 1;
    return;
  }
  if (sm24xx_.Connect(settings_.ResourceName.c_str()) == 0) {
    sm24xx_.Preset();
    sm24xx_.SetTerminals(settings_.Terminals == 1 ? 1 : 0);
    sm24xx_.BeeperOff(settings_.Beep);
    sm24xx_.SetInterlock(settings_.InterLock);
    data_.m_bSourceOpen = 1;
  }
  sm24xx_.SetRemoteSense(settings_.FourWire);
  sm24xx_.SetAveraging();
  sm24xx_.SetSourceDelay(0.0);
}

int CDazuInstruments::CloseSource() {
  std::lock_guard<std::recursive_mutex> g(lock_);
  // m_bSourceOpen is left as it is; StopAll clears it after this call.
  return useGs610() ? gs610_.Finish() : sm24xx_.Disconnect();
}

int CDazuInstruments::SetSourceLevel(double level) {
  std::lock_guard<std::recursive_mutex> g(lock_);
  const int voltage = data_.m_nSourceMode == 1 ? 1 : 0;
  if (!useGs610()) return sm24xx_.SetLevel(level, voltage);
  // In SourceMode 2 the levels come from the sweep that ConfigureSource sets up, so there is no
  // single level to send and 0 reports success.
  if (settings_.SourceMode == 2) return 0;
  return gs610_.SetLevel(level, voltage);
}

int CDazuInstruments::SetOutput(int on) {
  std::lock_guard<std::recursive_mutex> g(lock_);
  if (!useGs610()) return sm24xx_.SetOutput(on);
  return gs610_.SetOutput(on, on && settings_.SourceMode == 2 ? 1 : 0);
}

int CDazuInstruments::ReadSource(float* value) {
  // The value read is the quantity that isn't sourced: the run takes it as amperes from a voltage
  // source and as volts from a current source.
  if (!value) return -1;
  std::lock_guard<std::recursive_mutex> g(lock_);
  if (!useGs610()) return sm24xx_.ReadValue(*value, data_.m_nSourceMode == 1 ? 1 : 0);
  return gs610_.ReadValue(*value);
}

int CDazuInstruments::ConfigureSource() {
  std::lock_guard<std::recursive_mutex> g(lock_);
  const int voltage = data_.m_nSourceMode == 1 ? 1 : 0;
  if (!useGs610()) return sm24xx_.Configure(data_.m_dCompliance, voltage);
  if (settings_.SourceMode != 2) {
    // A voltage source limits its current, a current source its voltage.
    return gs610_.SetProtection(data_.m_dCompliance, voltage);
  }
  // ScaleByUnitPrefix changes its argument, so a copy is scaled; m_dPulseValue stays as typed and
  // a second call doesn't scale it twice.
  double amplitude = data_.m_dPulseValue;
  ScaleByUnitPrefix(amplitude, data_.m_nPulseUnit);
  return gs610_.SetupBipolarSweep(data_.m_dCompliance, voltage, amplitude);
}

int CDazuInstruments::ConfigureGS610() {
  std::lock_guard<std::recursive_mutex> g(lock_);
  int r;
  // The first command that fails ends the set-up and its code is returned, which OpenSource turns
  // into a box.
  if ((r = gs610_.SetRemoteSense(settings_.FourWire)) != 0) return r;
  if ((r = gs610_.SetSourceShape(settings_.SourceMode)) != 0) return r;
  if (settings_.SourceMode != 2) {
    if ((r = gs610_.SetProtection(settings_.ComplianceLimitCurrent, 1)) != 0) return r;
    if ((r = gs610_.SetProtection(settings_.ComplianceLimitVoltage, 0)) != 0) return r;
  }
  SourceTiming t;
  if (settings_.SourceMode == 0) {
    // The DC timing goes to this set's own GS610 (the same instrument by address).
    if (settings_.MeasureOnOff) {
      r = gs610_.SetTiming(t, 2);
    } else {
      t.sourceDelay = 1e-6;
      t.senseDelay = 1e-6;
      t.timerPeriod = 0.001;
      r = gs610_.SetTiming(t, 1);
    }
  } else {
    t.sourceDelay = settings_.SourceDelay;
    t.senseDelay = settings_.SourceMeasureDelay;
    // In SourceMode 2 two timer periods fill one Period: a Period of 0.02 gives a timer of 0.01.
    t.timerPeriod = settings_.SourceMode == 2 ? settings_.Period / 2.0 : settings_.Period;
    t.pulseWidth = settings_.PulsWidth;
    r = gs610_.SetTiming(t, 0);
  }
  if (r != 0) return r;
  return gs610_.SetMeasureState(settings_.MeasureOnOff);
}

// ---- Power meter ----

void CDazuInstruments::OpenPowerMeter() {
  std::lock_guard<std::recursive_mutex> g(lock_);
  if (power_.Connect(settings_.PowerMeterNo.c_str(), 0) != 0) box(IDS_DAZU_POWERMETER_INIT);
  ConfigurePowerMeter();
}

int CDazuInstruments::ConfigurePowerMeter() {
  std::lock_guard<std::recursive_mutex> g(lock_);
  int r = power_.SetPowerMeterMode(settings_.IvMode);
  if (r != 0) return r;
  r = power_.SetAveraging(settings_.Averaging);
  if (r != 0 || !settings_.Averaging) return r;
  // AveragingMethod 0 takes its count from Lin, any other from Ep. With method 1 and Ep 2 the
  // meter gets type 1 and a count of 32.
  const int exponential = settings_.AveragingMethod != 0 ? 1 : 0;
  return power_.SetAveragingType(exponential, PowerMeterAveragingCount(exponential ? settings_.Ep : settings_.Lin));
}

// ---- Stage ----

int CDazuInstruments::PrepareStage() {
  std::lock_guard<std::recursive_mutex> g(lock_);
  if (!settings_.UseStageController) return 0;
  if (!stage_.LoadDriver()) return -1;
  if (stage_.Open(settings_.StageDevName.c_str(), &comm_) != 0) return 1;
  stage_.SetWaitTime(settings_.StageControllerType == 2 ? 5000 : 3000);
  return stage_.Initialize();
}

int CDazuInstruments::ReturnStage() {
  // Answers 1 for success and 0 for failure, unlike the source calls. Once m_bStageReady is set,
  // the search for the origin is skipped and the stage just moves to 0.
  if (data_.m_bStageReady) return stage_.MoveAbsolute(0.0) ? 1 : 0;
  if (!stage_.MoveOrigin()) return 0;
  // Controller type 2 has its zero 90 degrees further on: a StageZero of 1.5 moves to 91.5, and
  // that place then becomes position 0.
  const double zero = settings_.StageZero + (settings_.StageControllerType == 2 ? 90.0 : 0.0);
  if (!stage_.MoveAbsolute(zero)) return 0;
  stage_.SetCurrentPosition(0.0);
  stage_.SetSoftLimitCW(settings_.SoftLimitCW);
  if (!stage_.SetSoftLimitCCW(settings_.SoftLimitCCW)) return 0;
  data_.m_bStageReady = 1;
  return 1;
}

int CDazuInstruments::ToggleSamplePosition() {
  int last;
  if (data_.m_bSampleOut) {
    last = ReturnStage();
  } else {
    last = ReturnStage();
    if (last) last = stage_.MoveAbsolute(settings_.InitialAngle) ? 1 : 0;
  }
  // The side changes only after a successful move. The return value is 1 even after a failed one,
  // so SampleChange checks the position itself.
  if (last) data_.m_bSampleOut = data_.m_bSampleOut ? 0 : 1;
  return 1;
}

int CDazuInstruments::SampleChange() {
  if (!StartWorker([this] { ToggleSamplePosition(); })) return 0;
  JoinWorker();
  const double at = stage_.GetPosition();
  // Compared as float, so that a difference in the last digits of a double doesn't count as a
  // wrong position.
  const bool wrong = data_.m_bSampleOut ? static_cast<float>(at) != static_cast<float>(settings_.InitialAngle)
                                        : at != 0.0;
  if (wrong) {
    box(IDS_DAZU_STAGE_FAILURE);
    return 0;
  }
  return 1;
}

// ---- Worker ----

bool CDazuInstruments::StartWorker(std::function<void()> work) {
  // The exchange tests and claims the slot in one step, so of two callers at once only one starts
  // a thread.
  if (workerRunning_.exchange(true)) return false;
  // An ended thread is still joinable until joined, and assigning over a joinable std::thread ends
  // the program.
  if (worker_.joinable()) worker_.join();
  worker_ = std::thread([this, work = std::move(work)] {
    work();
    // The last action of the thread: the dialog sees it ended.
    workerRunning_ = false;
  });
  return true;
}

void CDazuInstruments::JoinWorker() {
  // Slices of 100 ms keep the UI answering the worker's cross-thread calls.
  while (workerRunning_.load()) platform::pumpUntil([this] { return !workerRunning_.load(); }, 100);
  if (worker_.joinable()) worker_.join();
}

void CDazuInstruments::StopAll() {
  if (data_.m_bFromFile) {
    data_.m_bClosed = 1;
    return;
  }
  // A stage move on the worker ends at its next poll.
  stage_.Stop();
  if (data_.m_bMonitoring || data_.m_bMeasuring || data_.m_bOutputOn || workerRunning_) {
    // Set before the wait, because the run's loops test it. lock_ isn't held yet, since the worker
    // may need it to finish.
    data_.m_bStop = 1;
    JoinWorker();
  }
  // ReturnStage below has to move again. Cleared before the join, the request could be missed by
  // the move it was meant to end.
  stage_.ResetStop();
  std::lock_guard<std::recursive_mutex> g(lock_);
  if (data_.m_bOutputOn) {
    SetOutput(0);
    data_.m_bOutputOn = 0;
  }
  if (data_.m_bSourceOpen) {
    if (!useGs610()) sm24xx_.SetTerminals(0);
    CloseSource();
    data_.m_bSourceOpen = 0;
  }
  if (settings_.UseStageController) {
    stage_.WaitForCompletion();
    ReturnStage();
    stage_.Close();
  }
  power_.Finish();
  data_.m_bClosed = 1;
}

}  // namespace orvex::dazu
