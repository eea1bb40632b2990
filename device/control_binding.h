// The binding to the detector control library: SOV forwards every call to the loaded
// library under the binding's mutex; DUMMY answers from memory as a simulated detector of
// seven units with generated spectra (debug mode). CSovData is the record buffer of frames.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "orvex/detlink.h"

namespace orvex::platform {
class Library;
}

namespace orvex::device {

constexpr uint16_t kStatusDone = 1;
constexpr uint16_t kStatusMissing = 0xFFFF;

class DLL {
 public:
  DLL() = default;
  virtual ~DLL() = default;
  DLL(const DLL&) = delete;
  DLL& operator=(const DLL&) = delete;

  // Loads the library at path (unloading a loaded one first); 1 loaded, 0 failed.
  virtual int load(const char* path) = 0;
  virtual int unload() = 0;
  virtual bool loaded() const = 0;

  virtual uint16_t ScanSovUnit() = 0;
  virtual uint16_t CheckSovUnit(int index) = 0;
  virtual uint16_t Inquiry(int index, tagUNITINQUIRY* record) = 0;
  virtual uint16_t SendParameter(int index, tagUNITPARAMETER* record) = 0;
  virtual uint16_t ReceiveParameter(int index, tagUNITPARAMETER* record) = 0;
  virtual uint16_t Acquire(int index, tagACQUIREPARAM* record) = 0;
  virtual uint16_t Read0(int index, tagREADPARAM* record) = 0;
  virtual uint16_t Read0_1(int index, tagREADPARAM* record) = 0;
  virtual uint16_t Read(int index, tagREADPARAM* record) = 0;
  virtual uint16_t SendParameterB(int index, tagUNITPARAMETERB* record) = 0;
  virtual uint16_t ReceiveParameterB(int index, tagUNITPARAMETERB* record) = 0;
  virtual uint16_t AcquireStatus(int index, tagACQUIRESTATUS* record) = 0;
  virtual uint16_t StatusRead0(int index, tagREADPARAM* record) = 0;
  virtual uint16_t StartDevice() = 0;
  virtual uint16_t EndDevice() = 0;
  // Gives up (or, with cancel 0, no longer gives up) the pending commands of the unit at
  // index; taken without the binding's mutex, since another thread may hold it while it
  // waits inside a command.
  virtual uint16_t CancelSovUnit(int index, int cancel) = 0;

 protected:
  std::mutex mutex_;
};

// The real control library, bound by name from a path.
class SOV : public DLL {
 public:
  SOV();
  ~SOV() override;
  int load(const char* path) override;
  int unload() override;
  bool loaded() const override { return library_ != nullptr; }
  const std::string& loadError() const { return loadError_; }

  uint16_t ScanSovUnit() override;
  uint16_t CheckSovUnit(int index) override;
  uint16_t Inquiry(int index, tagUNITINQUIRY* record) override;
  uint16_t SendParameter(int index, tagUNITPARAMETER* record) override;
  uint16_t ReceiveParameter(int index, tagUNITPARAMETER* record) override;
  uint16_t Acquire(int index, tagACQUIREPARAM* record) override;
  uint16_t Read0(int index, tagREADPARAM* record) override;
  uint16_t Read0_1(int index, tagREADPARAM* record) override;
  uint16_t Read(int index, tagREADPARAM* record) override;
  uint16_t SendParameterB(int index, tagUNITPARAMETERB* record) override;
  uint16_t ReceiveParameterB(int index, tagUNITPARAMETERB* record) override;
  uint16_t AcquireStatus(int index, tagACQUIRESTATUS* record) override;
  uint16_t StatusRead0(int index, tagREADPARAM* record) override;
  uint16_t StartDevice() override;
  uint16_t EndDevice() override;
  uint16_t CancelSovUnit(int index, int cancel) override;

 private:
  // Looks the entry point up again and calls it under the mutex; 0xFFFF when missing.
  template <typename Fn, typename... Args>
  uint16_t call(const char* name, Args... args);

  std::unique_ptr<platform::Library> library_;
  std::string loadError_;
  // Looked up at load, so that a cancel needs neither the mutex nor the library object.
  std::atomic<PFN_CancelSovUnit> cancel_{nullptr};
};

#pragma pack(push, 1)
// The parameter block of a simulated unit.
struct DummyParameterBlock {
  uint8_t trigger;       // 0
  uint8_t polarity;      // 1
  uint8_t setting2;      // 2
  uint8_t shutter;       // 3: 0 closed
  uint8_t iiSwitch;      // 4
  uint8_t iiGain;        // 5
  uint8_t ampGain;       // 6
  uint8_t eventTrigger;  // 7
  uint16_t exposureMs;   // 8
  uint16_t delay;        // 10
  uint16_t adClock;      // 12
  uint16_t setting14;    // 14
  uint8_t setting16;     // 16
  uint8_t setting17;     // 17
  uint16_t setting18;    // 18
  uint16_t setting20;    // 20
  uint8_t ioPortValue;   // 22
  uint8_t ioPortData;    // 23
  uint8_t setting24[3];  // 24
  uint8_t pad27;
};
#pragma pack(pop)
static_assert(sizeof(DummyParameterBlock) == 28);

// The simulated detector of debug mode: units 0 to 6.
class DUMMY : public DLL {
 public:
  static constexpr int kUnits = 7;
  struct Unit {
    tagUNITINQUIRY inquiry{};
    DummyParameterBlock block{};
    tagACQUIREPARAM acquire{};
    uint32_t startTick = 0;
    int enabled = 0;
  };

  int load(const char* path) override;
  int unload() override;
  bool loaded() const override { return opened_; }

  // The device module's debug settings: which units answer, which has a spectrograph.
  void clearUnits();
  bool enableUnit(int id);
  void setSpectrograph(int id, bool attached);
  Unit* unit(int id) { return id >= 0 && id < kUnits ? &units_[id] : nullptr; }

  uint16_t ScanSovUnit() override;
  uint16_t CheckSovUnit(int index) override;
  uint16_t Inquiry(int index, tagUNITINQUIRY* record) override;
  uint16_t SendParameter(int index, tagUNITPARAMETER* record) override;
  uint16_t ReceiveParameter(int index, tagUNITPARAMETER* record) override;
  uint16_t Acquire(int index, tagACQUIREPARAM* record) override;
  uint16_t Read0(int index, tagREADPARAM* record) override;
  uint16_t Read0_1(int index, tagREADPARAM* record) override { return Read0(index, record); }
  uint16_t Read(int, tagREADPARAM*) override { return kStatusMissing; }
  uint16_t SendParameterB(int index, tagUNITPARAMETERB* record) override;
  uint16_t ReceiveParameterB(int index, tagUNITPARAMETERB* record) override;
  uint16_t AcquireStatus(int index, tagACQUIRESTATUS* record) override;
  uint16_t StatusRead0(int index, tagREADPARAM* record) override { return Read0(index, record); }
  uint16_t StartDevice() override { return 1; }
  uint16_t EndDevice() override { return 1; }
  uint16_t CancelSovUnit(int, int) override { return kStatusDone; }  // answers at once, never waits

 private:
  bool opened_ = false;
  Unit units_[kUnits];
};

// Record buffer of frames: four sets of data (points x frames), x and a third array.
class CSovData {
 public:
  static constexpr int kSets = 4;
  int allocate(int points, int frames);
  void free();
  double* frame(int frame, int set);
  double* xArray(int set);
  double* thirdArray(int set);
  int points() const { return points_; }
  int frames() const { return frames_; }

 private:
  struct Set {
    std::vector<double> data, x, third;
  };
  int points_ = 0;
  int frames_ = 0;
  Set sets_[kSets];
};

}  // namespace orvex::device
