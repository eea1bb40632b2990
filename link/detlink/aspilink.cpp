/*
 * Turns the detector's commands into SCSI command blocks, runs them through the ASPI manager and
 * converts the records between host and unit byte order. The command methods build a CDB and go
 * through execute, which sends one block and polls its status until it completes or is given up.
 * The model and the B mode are remembered per unit id and steer the later commands, so a full
 * inquiry has to come first: until then the model is 0 and the B commands are refused. Multi-byte
 * values travel high byte first, both in CDBs and in records.
 */
#include "link/detlink/aspilink.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstring>
#include <new>

#include "platform/clock.h"

namespace orvex::detlink {

namespace {

// The value stands for B mode only in the caller's records. sendParameter puts 0 in its place
// before the record goes to the unit, and receiveParameter puts it back.
constexpr uint8_t kTriggerOpening = DETLINK_TRIGGER_OPENING;

// The field up to n characters or its first 0, upper-cased.
std::string upperField(const char* text, size_t n) {
  std::string s(text, strnlen(text, n));
  for (auto& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Exchanges the two bytes at each offset in place, so the same call serves both directions. The
// bytes F4 01 (500 in the host) become 01 F4 for the unit. The record must reach at least one byte
// past the largest offset.
void swapWords(void* record, std::initializer_list<size_t> offsets) {
  auto* bytes = static_cast<uint8_t*>(record);
  for (size_t at : offsets) std::swap(bytes[at], bytes[at + 1]);
}

// Byte offsets of the 16-bit fields in the packed records. They are tied to the record layouts: a
// field that moves or changes size needs its offset changed here too. Odd offsets are fine,
// because the swap works on bytes.
constexpr std::initializer_list<size_t> kParameterWords = {10, 12, 14, 16};
constexpr std::initializer_list<size_t> kParameterBWords = {3, 5, 11, 13};
constexpr std::initializer_list<size_t> kAcquireStatusWords = {1, 3, 5};

}  // namespace

// The shift to the left happens in int, and the cast drops what passes bit 15: 0x1234 gives
// 0x3412.
uint16_t swap16(uint16_t v) { return static_cast<uint16_t>(v >> 8 | v << 8); }

bool isOurProduct(const char* text, size_t n) {
  const std::string s = upperField(text, n);
  return s.find("SOV") != std::string::npos || s.find("QMX") != std::string::npos;
}

// The text is matched anywhere in the field and "1.1" is tried first, so "1.10" gives 110 and
// "1.25" gives 120. A revision with neither text, even an empty one, counts as 130, which opens
// the B commands for that unit.
int16_t modelOfRevision(const char* revision, size_t n) {
  const std::string s = upperField(revision, n);
  if (s.find("1.1") != std::string::npos) return DETLINK_MODEL_110;
  if (s.find("1.2") != std::string::npos) return DETLINK_MODEL_120;
  return DETLINK_MODEL_130;
}

// A failed load is not reported here. The object stays usable, and its requests then end with
// SS_NO_DEVICE from send. As a virtual call in a constructor, this runs CAspiLink's own
// loadManager even when a derived class overrides it.
CAspiLink::CAspiLink(const std::string& folder) : folder_(folder) { loadManager(); }

// The manager handle is given up before the members are destroyed, so the blocks in abandoned_
// outlive it.
CAspiLink::~CAspiLink() { freeManager(); }

bool CAspiLink::loadManager() {
  manager_ = platform::Library::load(folder_, "wnaspi32.dll");
  return manager_ != nullptr;
}

void CAspiLink::freeManager() { manager_.reset(); }

uint16_t CAspiLink::querySupportInfo() {
  auto fn = manager_ ? manager_->entryAs<PFN_GetASPI32SupportInfo>("GetASPI32SupportInfo") : nullptr;
  // The failure status goes in the high byte with an adapter count of 0, the same form as a real
  // answer, so callers need no separate test for a missing manager.
  return fn ? static_cast<uint16_t>(fn()) : static_cast<uint16_t>(SS_FAILED_INIT << 8);
}

uint16_t CAspiLink::send(void* srb) {
  auto fn = manager_ ? manager_->entryAs<PFN_SendASPI32Command>("SendASPI32Command") : nullptr;
  if (!fn) {
    // The status is written into the block as well because execute ignores the return value and
    // polls the block. Left at pending, it would be waited on until the timeout.
    static_cast<SRB_HEADER*>(srb)->status = SS_NO_DEVICE;
    return SS_NO_DEVICE;
  }
  return static_cast<uint16_t>(fn(srb));
}

uint16_t CAspiLink::deviceType(uint8_t adapter, uint8_t id) {
  SRB_GDEVBLOCK srb{};
  srb.command = SC_GET_DEV_TYPE;
  srb.hostAdapter = adapter;
  srb.target = id;
  send(&srb);
  // A get-device-type request completes within the call.
  return srb.status;
}

// Returns the final status of the block, SS_ERR when no block can be allocated or the timeout
// passes, or SS_ABORTED after a cancel. The CDB must fit the block's cdb field; the callers pass 6
// or 10 bytes. The data buffer is handed over directly, not copied.
uint16_t CAspiLink::execute(uint8_t adapter, uint8_t id, uint8_t flags, const uint8_t* cdb, uint8_t cdbLength,
                            void* data, uint32_t length, uint8_t* targetStatus) {
  // The block lives on the heap: if the manager never completes it, the block is kept, so
  // a late completion never writes into freed memory.
  std::unique_ptr<uint8_t[]> block(new (std::nothrow) uint8_t[sizeof(SRB_EXECSCSICMD)]());
  if (!block) return SS_ERR;
  auto* srb = reinterpret_cast<SRB_EXECSCSICMD*>(block.get());
  srb->command = SC_EXEC_SCSI_CMD;
  srb->hostAdapter = adapter;
  srb->flags = flags;
  srb->target = id;
  srb->dataLength = length;
  // A command without a data phase passes length 0 and gets a null pointer, whatever data holds.
  srb->dataPointer = length ? data : nullptr;
  srb->senseLength = SENSE_LEN;
  srb->cdbLength = cdbLength;
  std::memcpy(srb->cdb, cdb, cdbLength);

  // Reset for each command, so that readFrame can tell afterwards whether its scratch buffer may
  // still be in use.
  timedOut_ = false;
  send(srb);
  // The manager changes the status while this loop runs, so it is read atomically and not from a
  // value the compiler has kept.
  std::atomic_ref<uint8_t> status(srb->status);
  const uint64_t start = platform::nowMs();
  bool cancelSeen = false;
  uint64_t cancelledAt = 0;
  uint32_t pause = 0;
  while (status.load() == SS_PENDING) {
    const uint64_t now = platform::nowMs();
    if (now - start >= kCompletionTimeoutMs) {
      // Moving the pointer leaves the block at its address, so the manager's pointer to it stays
      // valid.
      abandoned_.push_back(std::move(block));
      timedOut_ = true;
      return SS_ERR;
    }
    // A stopped run does not wait for a unit that no longer answers.
    if (id < 8 && cancelled_[id].load()) {
      if (!cancelSeen) {
        cancelSeen = true;
        // The grace period starts when this loop first sees the flag, not when the flag was set. A
        // command that completes within it still returns its real status.
        cancelledAt = now;
      } else if (now - cancelledAt >= DETLINK_CANCEL_GRACE_MS) {
        abandoned_.push_back(std::move(block));
        timedOut_ = true;
        return SS_ABORTED;
      }
    }
    // The pauses grow 0, 1, 2 up to 10 ms: short commands return quickly, and long exposures do
    // not keep the processor busy.
    platform::sleepMs(pause);
    pause = std::min<uint32_t>(pause + 1, 10);
  }
  const uint8_t result = status.load();
  if (targetStatus) *targetStatus = srb->targetStatus;
  return result;
}

// The short form asks for 36 bytes, the full form for 46, so the record must have room for 46 when
// full is set. Only the full form on one of our products stores the unit's model.
uint16_t CAspiLink::inquiry(uint8_t adapter, uint8_t id, tagUNITINQUIRY* record, bool full) {
  const uint8_t length = full ? 46 : 36;
  const uint8_t cdb[6] = {0x12, 0, 0, 0, length, 0};
  const uint16_t status = execute(adapter, id, 0, cdb, 6, record, length);
  if (status != SS_COMP) return status;
  auto* bytes = reinterpret_cast<uint8_t*>(record);
  // Spaces in bytes 8 to 35 become 0, so a text field there ends at its first space.
  std::replace(bytes + 8, bytes + 36, uint8_t{' '}, uint8_t{0});
  if (!isOurProduct(record->product, sizeof record->product)) return status;
  if (full && id < 8) {
    model_[id] = modelOfRevision(record->revision, sizeof record->revision);
    if (model_[id] == DETLINK_MODEL_110) {
      // For model 110, the bytes 38 to 41 move up by one to 39 to 42, and 38 and 43 to 45 are
      // cleared. memmove is needed because the two ranges overlap.
      std::memmove(bytes + 39, bytes + 38, 4);
      bytes[38] = bytes[43] = bytes[44] = bytes[45] = 0;
    }
  }
  return status;
}

// Translates the parameter masks into those of the B record and sends its first 15 bytes. The
// masks 0x48 and 0x33 give 0x80 and 0x1F, which selects all four values. Exposure and clock need
// both bits of their pair; one bit alone selects nothing.
uint16_t CAspiLink::sendExtension(uint8_t adapter, uint8_t id, const tagUNITPARAMETER& p) {
  tagUNITPARAMETERB ext{};
  if (p.maskA & 0x08) {
    ext.maskA |= 0x80;
    ext.shutter = p.shutter;
  }
  if (p.maskA & 0x40) {
    ext.maskB |= 0x01;
    ext.ampGain = p.ampGain;
  }
  if ((p.maskB & 0x03) == 0x03) {
    ext.maskB |= 0x06;
    ext.exposureMs = p.exposureMs;
  }
  if ((p.maskB & 0x30) == 0x30) {
    ext.maskB |= 0x18;
    ext.adClock = p.adClock;
  }
  swapWords(&ext, kParameterBWords);
  const uint8_t cdb[6] = {0x05, 0x01, 0, 0, 0x0F, 0};
  return execute(adapter, id, SRB_DIR_OUT, cdb, 6, &ext, 15);
}

// On success the caller's record is overwritten with what the unit reports back. From model 130
// on, shutter, gain, exposure and clock go ahead in an extension record, and a failure there ends
// the call before the main record is sent.
uint16_t CAspiLink::sendParameter(uint8_t adapter, uint8_t id, tagUNITPARAMETER* record) {
  if (id >= 8) return SS_NO_DEVICE;
  if (model_[id] >= DETLINK_MODEL_130 && ((record->maskA & 0x48) || (record->maskB & 0x33))) {
    const uint16_t status = sendExtension(adapter, id, *record);
    if (status != SS_COMP) return status;
  }
  // The unit gets its own byte order from a copy; the caller's record stays as it is.
  tagUNITPARAMETER wire = *record;
  swapWords(&wire, kParameterWords);
  const uint8_t cdb[6] = {0x05, 0, 0, 0, 0x12, 0};
  uint16_t status;
  if (record->triggerMode == kTriggerOpening) {
    wire.triggerMode = 0;
    status = execute(adapter, id, SRB_DIR_OUT, cdb, 6, &wire, 18);
    // The unit is sent trigger mode 0, so B mode is remembered only here. It changes only when
    // mask bit 0x01 selects the trigger mode, and it must be up to date before receiveParameter
    // below reads it.
    if (record->maskA & 0x01) bMode_[id] = 1;
  } else {
    if (record->maskA & 0x01) bMode_[id] = 0;
    status = execute(adapter, id, SRB_DIR_OUT, cdb, 6, &wire, 18);
  }
  if (status != SS_COMP) return status;
  return receiveParameter(adapter, id, record);
}

// The length comes from cdb[4], so the record must have room for that many bytes. After a failure
// the words are left unswapped.
uint16_t CAspiLink::receiveRecord(uint8_t adapter, uint8_t id, const uint8_t (&cdb)[6], void* record,
                                  std::initializer_list<size_t> words) {
  const uint16_t status = execute(adapter, id, SRB_DIR_IN, cdb, 6, record, cdb[4]);
  if (status == SS_COMP) swapWords(record, words);
  return status;
}

uint16_t CAspiLink::receiveParameter(uint8_t adapter, uint8_t id, tagUNITPARAMETER* record) {
  const uint16_t status = receiveRecord(adapter, id, {0x06, 0, 0, 0, 0x14, 0}, record, kParameterWords);
  if (status == SS_COMP && inBMode(id)) record->triggerMode = kTriggerOpening;
  return status;
}

uint16_t CAspiLink::acquire(uint8_t adapter, uint8_t id, tagACQUIREPARAM* record) {
  if (inBMode(id)) {
    // In B mode count becomes the mode and value becomes value1; acquireB then works out the mode
    // byte that is sent.
    tagACQUIREPARAMB b{record->count, record->value, 0, 1, 1};
    return acquireB(adapter, id, &b);
  }
  uint8_t cdb[6] = {0x09, 0, 0, 0, 0, 0};
  // Up to model 110, and for a unit whose model is not known yet, only the count is sent, in byte
  // 4. Later models take the count in byte 3 and the value in bytes 4 and 5, high byte first.
  if (model(id) <= DETLINK_MODEL_110) {
    cdb[4] = record->count;
  } else {
    cdb[3] = record->count;
    cdb[4] = static_cast<uint8_t>(record->value >> 8);
    cdb[5] = static_cast<uint8_t>(record->value);
  }
  return execute(adapter, id, SRB_DIR_OUT, cdb, 6, nullptr, 0);
}

uint16_t CAspiLink::readFrame(uint8_t adapter, uint8_t id, tagREADPARAM* record, uint8_t variant) {
  if (inBMode(id)) {
    // The B read-out sends 32-bit values; the caller gets their low 16 bits.
    const uint64_t wide = 2ull * record->length;
    // The doubled length must still fit the 32-bit length field; 0x80000000 is the first length
    // refused.
    if (wide > UINT32_MAX) return SS_ERR;
    std::unique_ptr<uint8_t[]> scratch(new (std::nothrow) uint8_t[wide ? wide : 1]);
    if (!scratch) return SS_ERR;
    tagREADPARAMB b{1, record->cmd0, record->cmd1, static_cast<uint32_t>(wide), scratch.get()};
    const uint16_t combined = read0B(adapter, id, &b);
    if (timedOut_) abandoned_.push_back(std::move(scratch));  // the manager may still fill it
    // Success is the low byte (the transport's status) being 1; the target status in the
    // high byte is reported by Read0_1 only.
    if ((combined & 0xFF) == SS_COMP) {
      auto* out = static_cast<uint8_t*>(record->buffer);
      const uint8_t* wideValues = static_cast<const uint8_t*>(b.buffer);
      // Each 4-byte value keeps its first two bytes, the low half. For a length of 6, 12 bytes are
      // read and bytes 0, 1, 4, 5, 8 and 9 reach the caller.
      for (uint32_t i = 0; i < record->length / 2; ++i) {
        out[2 * i] = wideValues[4 * i];
        out[2 * i + 1] = wideValues[4 * i + 1];
      }
    }
    if (combined == SS_INVALID_CMD) return combined;
    return variant == 2 ? combined : static_cast<uint16_t>(combined & 0xFF);
  }
  // Below model 130 the variant byte stays 0, so Read0_1 acts like Read0 there and returns the
  // transport status alone. From 130 on, target status 8 with transport status 1 gives 0x0801.
  const bool model130 = !below130(id);
  const uint8_t cdb[6] = {0x0C, static_cast<uint8_t>(model130 ? variant : 0), 0, 0, record->cmd0, record->cmd1};
  uint8_t targetStatus = 0;
  const uint16_t status = execute(adapter, id, SRB_DIR_IN, cdb, 6, record->buffer, record->length, &targetStatus);
  if (variant == 2 && model130) return static_cast<uint16_t>(targetStatus << 8 | status);
  return status;
}

uint16_t CAspiLink::read0(uint8_t adapter, uint8_t id, tagREADPARAM* record) { return readFrame(adapter, id, record, 0); }

uint16_t CAspiLink::read0_1(uint8_t adapter, uint8_t id, tagREADPARAM* record) {
  return readFrame(adapter, id, record, 2);
}

uint16_t CAspiLink::read(uint8_t adapter, uint8_t id, tagREADPARAM* record) {
  if (inBMode(id)) return DETLINK_READ_IN_B_MODE;
  const uint16_t value = static_cast<uint16_t>(record->cmd0 | record->cmd1 << 8);
  // Byte 7 is 1 for model 110 only. cmd1 is the high byte and goes first, the reverse of the order
  // that readFrame uses for its two command bytes.
  const uint8_t cdb[10] = {0x26, 0, 0, 0, 0, 0, 0, static_cast<uint8_t>(model(id) == DETLINK_MODEL_110 ? 1 : 0),
                           static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
  return execute(adapter, id, SRB_DIR_IN, cdb, 10, record->buffer, record->length);
}

// Sends 15 bytes from a swapped copy, then reads 18 back into the caller's record, so the last
// three bytes are only ever received.
uint16_t CAspiLink::sendParameterB(uint8_t adapter, uint8_t id, tagUNITPARAMETERB* record) {
  if (below130(id)) return SS_INVALID_CMD;
  tagUNITPARAMETERB wire = *record;
  swapWords(&wire, kParameterBWords);
  const uint8_t cdb[6] = {0x05, 0x01, 0, 0, 0x0F, 0};
  const uint16_t status = execute(adapter, id, SRB_DIR_OUT, cdb, 6, &wire, 15);
  if (status != SS_COMP) return status;
  return receiveParameterB(adapter, id, record);
}

uint16_t CAspiLink::receiveParameterB(uint8_t adapter, uint8_t id, tagUNITPARAMETERB* record) {
  if (below130(id)) return SS_INVALID_CMD;
  return receiveRecord(adapter, id, {0x06, 0x01, 0, 0, 0x12, 0}, record, kParameterBWords);
}

// Places the four values in bytes 2 to 9, high byte first: 0x0102 as the first value gives 01 02
// in bytes 2 and 3.
uint16_t CAspiLink::sendAcquireB(uint8_t adapter, uint8_t id, uint8_t mode, const uint16_t (&v)[4]) {
  uint8_t cdb[10] = {0x27, mode};
  for (int i = 0; i < 4; ++i) {
    cdb[2 + 2 * i] = static_cast<uint8_t>(v[i] >> 8);
    cdb[3 + 2 * i] = static_cast<uint8_t>(v[i]);
  }
  return execute(adapter, id, SRB_DIR_OUT, cdb, 10, nullptr, 0);
}

uint16_t CAspiLink::acquireB(uint8_t adapter, uint8_t id, tagACQUIREPARAMB* record) {
  if (below130(id)) return SS_INVALID_CMD;
  if (!inBMode(id)) return sendAcquireB(adapter, id, record->mode, {record->value1, record->value2, record->value3, record->value4});
  tagUNITPARAMETER current{};
  const uint16_t status = receiveParameter(adapter, id, &current);
  if (status != SS_COMP) return status;
  // Mode 0 gives 7 and any other mode 6, plus 8 when the unit's polarity is not 0, so the byte is
  // 6, 7, 14 or 15. The polarity is read from the unit each time, at the cost of one extra
  // command. Only value1 of the caller's values is used.
  const uint8_t mode = static_cast<uint8_t>((record->mode == 0 ? 1 : 0) + 6 + (current.polarity != 0 ? 8 : 0));
  return sendAcquireB(adapter, id, mode, {record->value1, 0, 1, 1});
}

uint16_t CAspiLink::read0B(uint8_t adapter, uint8_t id, tagREADPARAMB* record) {
  if (below130(id)) return SS_INVALID_CMD;
  const uint8_t cdb[6] = {0x0C, 0x01, 0, 0, record->cmd1, record->cmd2};
  uint8_t targetStatus = 0;
  const uint16_t status = execute(adapter, id, SRB_DIR_IN, cdb, 6, record->buffer, record->length, &targetStatus);
  // The target status takes the high byte, so the result equals SS_COMP only when the target
  // status is 0 as well.
  return static_cast<uint16_t>(targetStatus << 8 | status);
}

uint16_t CAspiLink::acquireStatus(uint8_t adapter, uint8_t id, tagACQUIRESTATUS* record) {
  if (below130(id)) return SS_INVALID_CMD;
  return receiveRecord(adapter, id, {0x0D, 0, 0, 0, 0x07, 0}, record, kAcquireStatusWords);
}

// Shared by both directions; the opcode and the flags must agree on the direction. The length goes
// in bytes 3 and 4, high byte first, and the code in byte 5.
uint16_t CAspiLink::conditionTransfer(uint8_t adapter, uint8_t id, tagCONDITIONPARAM* record, uint8_t opcode,
                                      uint8_t flags) {
  if (below130(id)) return SS_INVALID_CMD;
  const uint8_t cdb[6] = {opcode, 0, 0, static_cast<uint8_t>(record->length >> 8), static_cast<uint8_t>(record->length),
                          record->code};
  return execute(adapter, id, flags, cdb, 6, record->buffer, record->length);
}

uint16_t CAspiLink::sendCondition(uint8_t adapter, uint8_t id, tagCONDITIONPARAM* record) {
  return conditionTransfer(adapter, id, record, 0x0E, SRB_DIR_OUT);
}

uint16_t CAspiLink::receiveCondition(uint8_t adapter, uint8_t id, tagCONDITIONPARAM* record) {
  return conditionTransfer(adapter, id, record, 0x0F, SRB_DIR_IN);
}

}  // namespace orvex::detlink
