// The instruments of one DAZU data set and the operations through which its dialog and run
// drive them: the source-measure unit (the 24XX on a serial port for SourceMeterType 0, else
// the GS610 over TMCTL), the WT210 power meter and the rotation stage. They hide which
// source is in use; they answer 0 for success unless noted.
//
// Threads: each call into an instrument is made under the set's instrument lock, so the UI
// thread, the worker (m_hWorker: monitor, output or stage thread) and the run's step never
// overlap on one instrument. A worker is started with StartWorker and joined by JoinWorker
// or StopAll; StopAll may be called from the UI thread while a worker moves the stage: it
// first stops the stage (a move ends at its next poll), then waits in pumpUntil.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "modules/dazu/set/dazu_data.h"
#include "platform/serial/mscomm.h"
#include "source_meter_24xx.h"
#include "stage_mng.h"
#include "tmc_instrument.h"

namespace orvex::dazu {

// The texts the instrument operations show (Japanese and English twins by id).
enum : int {
  IDS_DAZU_STAGE_FAILURE = 140,       // 141 English
  IDS_DAZU_STAGE_MOVING = 144,        // 145 English
  IDS_DAZU_POWERMETER_INIT = 2099,    // 2100 English
  IDS_DAZU_GS610_INIT = 2138,         // 2139 English
};
// The language's twin of a Japanese id (japanese selects it, else the English id + 1).
const std::string& DazuInstrumentText(int japaneseId, bool japanese);
// The WT210's averaging count of a stored index (Ep, Lin): 8, 16, 32, 64; any other index as
// it is.
int PowerMeterAveragingCount(int index);

class CDazuInstruments {
 public:
  CDazuInstruments(CDazuData& data, colour::CChromixSettingParam& settings);
  ~CDazuInstruments();
  CDazuInstruments(const CDazuInstruments&) = delete;
  CDazuInstruments& operator=(const CDazuInstruments&) = delete;

  void OpenSource();
  int CloseSource();
  int SetSourceLevel(double level);
  int SetOutput(int on);
  int ReadSource(float* value);
  int ConfigureSource();
  int ConfigureGS610();
  void OpenPowerMeter();
  int ConfigurePowerMeter();
  int ReturnStage();
  int ToggleSamplePosition();
  // The stage at its zero (or the sample-change angle) on a worker, the UI thread waiting in
  // pumpUntil; then the position check (string 140 on a wrong one). 1 when it stands where
  // it should.
  int SampleChange();
  void StopAll();

  // The stage's set-up at the dialog's start: the driver, the controller, the wait time.
  // 0 on success (or no stage in use).
  int PrepareStage();

  // The worker (m_hWorker): one at a time; false when one runs. The thread ends itself.
  bool StartWorker(std::function<void()> work);
  bool WorkerRunning() const { return workerRunning_.load(); }
  // Waits (pumping the UI) until the worker has ended, then joins it.
  void JoinWorker();

  std::recursive_mutex& instrumentLock() { return lock_; }
  CSourceMeter24XX& sourceMeter() { return sm24xx_; }
  CTmcInstrument& gs610() { return gs610_; }
  CTmcInstrument& powerMeter() { return power_; }
  CStageMng& stage() { return stage_; }
  serial::CMSComm& comm() { return comm_; }
  bool japanese() const { return japanese_; }
  void setJapanese(bool on) { japanese_ = on; }
  // The box shown (default: the instruments' box on the UI thread); tests capture it.
  using BoxShower = std::function<void(const std::string& text, const std::string& caption)>;
  void setBoxShower(BoxShower b) { box_ = std::move(b); }

 private:
  bool useGs610() const { return settings_.SourceMeterType != 0; }
  void box(int japaneseId);

  CDazuData& data_;
  colour::CChromixSettingParam& settings_;
  std::recursive_mutex lock_;
  CSourceMeter24XX sm24xx_;
  CTmcInstrument gs610_, power_;
  serial::CMSComm comm_;
  CStageMng stage_;
  std::thread worker_;
  std::atomic<bool> workerRunning_{false};
  bool japanese_ = false;
  BoxShower box_;
};

}  // namespace orvex::dazu
