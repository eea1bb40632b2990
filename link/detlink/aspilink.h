// The link object: Detlink's transport to the detector units over the ASPI manager, and
// the detector's command set with its byte order, model and B-mode rules.
#pragma once

#include <atomic>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "orvex/aspi.h"
#include "orvex/detlink.h"
#include "platform/binding.h"

namespace orvex::detlink {

// How long the transport waits for a request to leave the pending status (longer than
// the longest exposure a unit accepts); then the command ends with SS_ERR.
inline constexpr uint32_t kCompletionTimeoutMs = 120000;

class CAspiLink {
 public:
  // Loads the ASPI manager "wnaspi32.dll" from folder (Detlink's own folder).
  explicit CAspiLink(const std::string& folder);
  virtual ~CAspiLink();
  CAspiLink(const CAspiLink&) = delete;
  CAspiLink& operator=(const CAspiLink&) = delete;

  virtual bool loadManager();
  virtual void freeManager();
  // High byte the manager's status, low byte the adapter count; 0xE400 without manager.
  virtual uint16_t querySupportInfo();
  // Hands one request block to the manager; 130 (written into the block) without one.
  virtual uint16_t send(void* srb);
  virtual uint16_t getSupportInfo() { return querySupportInfo(); }
  virtual uint16_t deviceType(uint8_t adapter, uint8_t id);

  virtual uint16_t inquiry(uint8_t adapter, uint8_t id, tagUNITINQUIRY* record, bool full);
  virtual uint16_t sendParameter(uint8_t adapter, uint8_t id, tagUNITPARAMETER* record);
  virtual uint16_t receiveParameter(uint8_t adapter, uint8_t id, tagUNITPARAMETER* record);
  virtual uint16_t acquire(uint8_t adapter, uint8_t id, tagACQUIREPARAM* record);
  virtual uint16_t read0(uint8_t adapter, uint8_t id, tagREADPARAM* record);
  virtual uint16_t read0_1(uint8_t adapter, uint8_t id, tagREADPARAM* record);
  virtual uint16_t read(uint8_t adapter, uint8_t id, tagREADPARAM* record);
  virtual uint16_t sendParameterB(uint8_t adapter, uint8_t id, tagUNITPARAMETERB* record);
  virtual uint16_t receiveParameterB(uint8_t adapter, uint8_t id, tagUNITPARAMETERB* record);
  virtual uint16_t acquireB(uint8_t adapter, uint8_t id, tagACQUIREPARAMB* record);
  virtual uint16_t read0B(uint8_t adapter, uint8_t id, tagREADPARAMB* record);
  virtual uint16_t acquireStatus(uint8_t adapter, uint8_t id, tagACQUIRESTATUS* record);
  virtual uint16_t sendCondition(uint8_t adapter, uint8_t id, tagCONDITIONPARAM* record);
  virtual uint16_t receiveCondition(uint8_t adapter, uint8_t id, tagCONDITIONPARAM* record);

  // While set for a unit, its pending commands are given up after the grace period
  // (status SS_ABORTED); may be called from any thread.
  void cancelWaits(uint8_t id, bool on) {
    if (id < 8) cancelled_[id].store(on);
  }

  int16_t model(uint8_t id) const { return id < 8 ? model_[id] : 0; }
  bool inBMode(uint8_t id) const { return id < 8 && bMode_[id] != 0; }

 private:
  // One command: fills a fresh block, sends it, waits for completion. targetStatus, when
  // given, receives the target's status byte.
  uint16_t execute(uint8_t adapter, uint8_t id, uint8_t flags, const uint8_t* cdb, uint8_t cdbLength, void* data,
                   uint32_t length, uint8_t* targetStatus = nullptr);
  bool below130(uint8_t id) const { return model(id) < DETLINK_MODEL_130; }
  uint16_t readFrame(uint8_t adapter, uint8_t id, tagREADPARAM* record, uint8_t variant);
  uint16_t sendAcquireB(uint8_t adapter, uint8_t id, uint8_t mode, const uint16_t (&values)[4]);
  // Receives a record of cdb[4] bytes and turns its big-endian words on success.
  uint16_t receiveRecord(uint8_t adapter, uint8_t id, const uint8_t (&cdb)[6], void* record,
                         std::initializer_list<size_t> words);
  uint16_t conditionTransfer(uint8_t adapter, uint8_t id, tagCONDITIONPARAM* record, uint8_t opcode, uint8_t flags);
  uint16_t sendExtension(uint8_t adapter, uint8_t id, const tagUNITPARAMETER& record);

  std::string folder_;
  std::unique_ptr<platform::Library> manager_;
  int bMode_[8] = {};
  int16_t model_[8] = {};
  // Blocks of requests that never completed: the manager may still write to them, so
  // they live as long as the link object.
  std::vector<std::unique_ptr<uint8_t[]>> abandoned_;
  bool timedOut_ = false;  // the last request was given up
  std::atomic<bool> cancelled_[8] = {};
};

// Byte-order helpers of the records (exposed for the tests of the records).
uint16_t swap16(uint16_t v);
// True when text (up to n characters or its first 0), upper-cased, contains "SOV" or "QMX".
bool isOurProduct(const char* text, size_t n);
// The model that a revision field gives: 110, 120 or 130.
int16_t modelOfRevision(const char* revision, size_t n);

}  // namespace orvex::detlink
