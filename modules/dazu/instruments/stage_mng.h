// The rotation-stage manager: one set of operations in degrees over three kinds of
// controller (0: the Movedrv driver library; 1: a serial controller through the
// communications control; 2: a serial controller with single-letter commands). Not in
// use, the stage is simulated. Its calls are serialised by its own lock, except Stop,
// which any thread may call to end a wait or a move: the wait then stops the controller
// and fails. A wait also fails after 120 s without the stage coming to rest. The driver
// library keeps one link for the process: the managers of one process share it.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "orvex/movedrv.h"
#include "platform/binding.h"
#include "platform/serial/mscomm.h"
#include "platform/serial/serial_io.h"

namespace orvex::dazu {

class CStageMng {
 public:
  static constexpr uint64_t kWaitLimitMs = 120 * 1000;
  static constexpr double kDegreesPerPulse = 0.0025;

  CStageMng();
  virtual ~CStageMng();
  CStageMng(const CStageMng&) = delete;
  CStageMng& operator=(const CStageMng&) = delete;

  int LoadDriver();
  virtual int Initialize();
  virtual int Open(const char* name, serial::CMSComm* control);
  virtual int MoveAbsolute(double degrees);
  virtual int MoveRelative(double degrees);
  int MoveOrigin();
  double GetPosition();
  int SetCurrentPosition(double degrees);
  int WaitForCompletion();
  int SetSoftLimitCW(double degrees);
  int SetSoftLimitCCW(double degrees);
  int Close();
  int SetAxis(int n);
  int SetSpeed(int n);
  void PumpMessage();

  // From any thread: the running wait or move ends (0) after the controller's stop; the
  // request stands until ResetStop (moves fail at once meanwhile).
  void Stop();
  void ResetStop();
  // The pause after a move (ms); kept only while a stage is in use.
  void SetWaitTime(int ms) {
    if (inUse_) waitMs_ = ms;
  }
  int waitTime() const { return waitMs_; }

  // Where "Movedrv.dll" is looked for (default: this module's folder).
  void setDriverFolder(const std::string& folder) { driverFolder_ = folder; }
  bool opened() const { return opened_ != 0; }
  int kind() const { return kind_; }
  serial::CSerialIO& port() { return port_; }

 private:
  struct Entries;
  int SetDriverDivision(int division);
  // kind 1
  int sendCommand(const std::string& text);
  int readReply(std::string& reply);
  int waitMotion(int axis);
  int stopAll();
  // kind 2: 1 acknowledged ("OK\r\n"), 0 not, -1 failed transfer; reply gets the text.
  int exchange(const std::string& text, std::string* reply = nullptr);
  void stageFailure();
  // Gives up this manager's share of the driver's link (the last one ends it).
  void releaseLink();
  bool stopRequested() const { return stop_.load(); }
  bool waitExpired(uint64_t startMs) const;

  std::recursive_mutex lock_;
  int opened_ = 0;
  bool holdsLink_ = false;  // kind 0: shares the driver's one link
  std::atomic<int> axis_{1};  // read by Stop from any thread
  int speed_ = 5000;
  int backlash_ = 0;
  int inUse_ = 0;
  int waitMs_ = 0;
  serial::CMSComm* control_ = nullptr;
  serial::CSerialIO port_;
  double simulated_ = 0.0;
  std::atomic<int> kind_{0};
  std::unique_ptr<platform::Library> library_;
  std::unique_ptr<Entries> entries_;
  std::string driverFolder_;
  std::atomic<bool> stop_{false};
};

}  // namespace orvex::dazu
