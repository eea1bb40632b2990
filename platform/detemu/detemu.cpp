/*
 * Plays detectors in memory for both routes a host can take: ASPI requests go through send() to
 * complete(), USB transfers through ioControl(), and both hand the command bytes to execute(),
 * which reads or changes the unit's UnitState and returns a Result. Session creates the Emulator,
 * installs it as ASPI backend and USB driver, and reaches it through emu(). One mutex guards the
 * units, the command log and the worker list. A command is logged and counted before its fault
 * takes effect, so the log also shows commands that failed.
 */
#include "platform/detemu/detemu.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <optional>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/aspi/backend.h"
#include "platform/aspi/dispatch.h"
#include "platform/usbdrv/usbdrv.h"

namespace orvex::detemu {

namespace {

constexpr uint8_t kCheckCondition = 2;

// A unit with its test controls. seen counts the commands that arrived, and the fault applies once
// seen has reached faultAfter; both are absolute counts over the unit's life.
struct Unit {
  UnitState st;
  Fault fault = Fault::None;
  int faultAfter = 0;
  int seen = 0;
  bool open = false;              // USB: the interface is open
  std::vector<uint8_t> response;  // USB: bytes waiting to be received
};

// Outcome of one command: status goes into the SRB, targetStatus is the SCSI status byte, and in
// holds the data for the host. The defaults mean success without data.
struct Result {
  uint8_t status = SS_COMP;
  uint8_t targetStatus = 0;
  std::vector<uint8_t> in;
};

Result checkCondition() { return Result{SS_ERR, kCheckCondition, {}}; }

uint16_t be16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }
void putBe16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v >> 8);
  p[1] = static_cast<uint8_t>(v);
}

// An explicit revision wins. Model numbers other than 110 and 120 get "1.33".
std::string revisionOf(const UnitSpec& s) {
  if (!s.revision.empty()) return s.revision;
  return s.model == 110 ? "1.10" : s.model == 120 ? "1.20" : "1.33";
}

// Fixed-width text as INQUIRY uses it: padded with blanks, cut when too long, no terminator. "TYX"
// in a width of 8 gives three letters and five blanks.
void putField(uint8_t* at, size_t width, const std::string& text) {
  std::memset(at, ' ', width);
  std::memcpy(at, text.data(), std::min(width, text.size()));
}

// The 47-byte identification: 46 bytes of INQUIRY data and, for the USB bridge, the
// target number in byte 46. Model 110 firmware keeps its unit data one byte lower.
std::vector<uint8_t> inquiryData(const UnitState& u) {
  std::vector<uint8_t> d(47, 0);
  const UnitSpec& s = u.spec;
  d[0] = s.deviceType;
  d[2] = 2;
  d[3] = 2;
  // Additional length: 41 bytes follow byte 4, and 5 + 41 gives the 46 bytes of INQUIRY data. The
  // target number in byte 46 is not counted.
  d[4] = 41;
  putField(&d[8], 8, s.vendor);
  putField(&d[16], 16, s.product);
  putField(&d[32], 4, revisionOf(s));
  d[36] = s.sensorType;
  d[37] = s.pixelCode;
  const uint8_t twoHeads = s.heads == 2 ? 1 : 0;
  if (s.model == 110) {
    d[38] = twoHeads;  // moved to 39 by the library
    d[39] = 0;
    d[40] = 0;  // spectrograph flag, moved to 41
    d[41] = 1;  // range code, moved to 42
    d[43] = 0x5A;  // cleared by the library
    d[44] = 0x5A;
    d[45] = 0x5A;
  } else {
    d[38] = twoHeads;
    d[42] = 1;
    d[43] = s.adConverter;
    d[45] = 0;
  }
  d[46] = s.target;
  return d;
}

std::vector<uint8_t> receiveParameterData(const UnitState& u) {
  // Bytes 2 to 17 sit at the offsets applyParameter() reads, so a block that was sent can be
  // compared directly with the one read back.
  std::vector<uint8_t> d(20, 0);
  d[2] = u.trigger;
  d[3] = u.polarity;
  d[4] = u.setting4;
  d[5] = u.shutter;
  d[6] = u.iiSwitch;
  d[7] = u.iiGain;
  d[8] = u.ampGain;
  d[9] = u.eventTrigger;
  putBe16(&d[10], u.exposureMs);
  putBe16(&d[12], u.delay);
  putBe16(&d[14], u.adClock);
  putBe16(&d[16], u.setting16);
  d[18] = 0x12;
  d[19] = 0x34;
  return d;
}

std::vector<uint8_t> receiveParameterBData(const UnitState& u) {
  std::vector<uint8_t> d(18, 0);
  d[2] = u.bSetting2;
  putBe16(&d[3], u.bSetting3);
  putBe16(&d[5], u.bSetting5);
  d[7] = u.ioPortValue;
  d[8] = u.ioPortData;
  d[9] = u.shutter;
  d[10] = u.ampGain;
  putBe16(&d[11], u.exposureMs);
  putBe16(&d[13], u.adClock);
  d[15] = u.bSetting15;
  d[16] = u.bSetting16;
  d[17] = u.bSetting17;
  return d;
}

// Bit i of p[0] selects the byte at p[2 + i], and bits 2i and 2i + 1 of p[1] select the word at
// p[10 + 2i]; either bit of the pair is enough. With p[0] = 0x08 and p[1] = 0x0C, the shutter is
// taken from p[5] and the delay from p[12] and p[13]. Unselected settings keep their values. Needs
// 18 bytes.
void applyParameter(UnitState& u, const uint8_t* p) {
  const uint8_t a = p[0], b = p[1];
  uint8_t* bytes[8] = {&u.trigger, &u.polarity, &u.setting4, &u.shutter,
                       &u.iiSwitch, &u.iiGain, &u.ampGain, &u.eventTrigger};
  for (int i = 0; i < 8; ++i)
    if (a & (1 << i)) *bytes[i] = p[2 + i];
  uint16_t* words[4] = {&u.exposureMs, &u.delay, &u.adClock, &u.setting16};
  for (int i = 0; i < 4; ++i)
    if (b & (3 << (2 * i))) *words[i] = be16(&p[10 + 2 * i]);
}

// The mask bits follow the byte offsets: bit 0 of p[0] stands for p[2], bit 7 for p[9], bit 0 of
// p[1] for p[10]. A word spans two bits and is taken whole if either is set. Shutter, gain,
// exposure and clock are the same fields applyParameter() writes, so the later command wins. Needs
// 15 bytes.
void applyParameterB(UnitState& u, const uint8_t* p) {
  const uint8_t a = p[0], b = p[1];
  if (a & 0x01) u.bSetting2 = p[2];
  if (a & 0x06) u.bSetting3 = be16(&p[3]);
  if (a & 0x18) u.bSetting5 = be16(&p[5]);
  if (a & 0x20) u.ioPortValue = p[7];
  if (a & 0x40) u.ioPortData = p[8];
  if (a & 0x80) u.shutter = p[9];
  if (b & 0x01) u.ampGain = p[10];
  if (b & 0x06) u.exposureMs = be16(&p[11]);
  if (b & 0x18) u.adClock = be16(&p[13]);
}

// One frame: interleaved per pixel over the heads, 16-bit little-endian, or 32-bit
// little-endian values for the B read-out.
std::vector<uint8_t> frameData(const UnitState& u, bool wide) {
  // Codes above 3 count as 3. Code 3 gives 128 << 3 = 1024 pixels, so a two-head frame takes 4096
  // bytes, or 8192 when wide.
  const int pixels = 128 << std::min<int>(u.spec.pixelCode, 3);
  const int heads = u.spec.heads == 2 ? 2 : 1;
  const size_t width = wide ? 4 : 2;
  std::vector<uint8_t> d(static_cast<size_t>(pixels) * heads * width, 0);
  size_t at = 0;
  for (int i = 0; i < pixels; ++i)
    for (int h = 0; h < heads; ++h) {
      const uint16_t v = Session::pixelValue(u, h, i);
      d[at] = static_cast<uint8_t>(v);
      d[at + 1] = static_cast<uint8_t>(v >> 8);
      if (wide) {
        d[at + 2] = 0xA5;  // high half: not part of the counts
        d[at + 3] = 0x5A;
      }
      at += width;
    }
  return d;
}

// Runs one command on a unit. dataOut holds what the host sent after the command bytes.
Result execute(UnitState& u, const uint8_t* cdb, size_t cdbLength, const std::vector<uint8_t>& dataOut) {
  // The cases below read up to cdb[5] without a check of their own; those that need a 10-byte
  // command test for it.
  if (cdbLength < 6) return checkCondition();
  const bool model130 = u.spec.model >= 130;
  auto expectOut = [&](size_t n) { return dataOut.size() == n; };
  Result r;
  switch (cdb[0]) {
    case 0x12:
      r.in = inquiryData(u);
      // The host's allocation length can shorten the reply but not lengthen it: 36 drops the tail,
      // and the target number in byte 46 arrives only if at least 47 bytes are asked for.
      r.in.resize(std::min<size_t>(r.in.size(), cdb[4]));
      return r;
    case 0x05:
      if (cdb[1] == 0) {
        // The length must match exactly, because applyParameter() reads up to p[17] with no check.
        // A refused command changes no setting.
        if (!expectOut(18)) return checkCondition();
        applyParameter(u, dataOut.data());
      } else {
        if (!model130 || !expectOut(15)) return checkCondition();
        applyParameterB(u, dataOut.data());
      }
      return r;
    case 0x06:
      if (cdb[1] != 0 && !model130) return checkCondition();
      r.in = cdb[1] == 0 ? receiveParameterData(u) : receiveParameterBData(u);
      return r;
    case 0x09:
      if (!dataOut.empty()) return checkCondition();
      // The place of the mode byte depends on the model: up to 110 it is cdb[4] and there is no
      // value; later models put it in cdb[3], followed by a big-endian value.
      if (u.spec.model <= 110) {
        u.acquireMode = cdb[4];
        u.acquireValue = 0;
      } else {
        u.acquireMode = cdb[3];
        u.acquireValue = be16(&cdb[4]);
      }
      ++u.acquired;
      return r;
    case 0x27:
      if (!model130 || cdbLength < 10 || !dataOut.empty()) return checkCondition();
      u.acquireMode = cdb[1];
      u.acquireValue = be16(&cdb[2]);
      ++u.acquired;
      return r;
    case 0x0C:
      if (cdb[1] == 1 && !model130) return checkCondition();
      r.in = frameData(u, cdb[1] == 1);
      return r;
    case 0x26:
      if (cdbLength < 10) return checkCondition();
      r.in = frameData(u, false);
      return r;
    case 0x0D:
      if (!model130) return checkCondition();
      r.in.assign(7, 0);
      r.in[0] = 1;
      putBe16(&r.in[1], u.acquired);
      putBe16(&r.in[3], u.exposureMs);
      putBe16(&r.in[5], 0x0102);
      return r;
    case 0x0E: {
      if (!model130) return checkCondition();
      // cdb[3] and cdb[4] give the length and cdb[5] chooses one of 256 slots. The data sent must
      // have just that length, and it replaces the slot's former content.
      const size_t n = be16(&cdb[3]);
      if (!expectOut(n)) return checkCondition();
      u.conditions[cdb[5]] = dataOut;
      return r;
    }
    case 0x0F: {
      if (!model130) return checkCondition();
      r.in = u.conditions[cdb[5]];
      // The reply has the length asked for, whatever was stored: 10 stored bytes read with a
      // length of 16 come back followed by 6 zeros. The slot itself is not changed, as r.in is a
      // copy.
      r.in.resize(be16(&cdb[3]), 0);
      return r;
    }
    default:
      return checkCondition();
  }
}

// The CDB length of a command, by its group code.
size_t cdbLengthOf(uint8_t opcode) { return (opcode >> 5) == 0 ? 6 : (opcode >> 5) <= 2 ? 10 : 12; }

// Data-in commands of the set (the USB unit answers them with data, others with one
// status byte).
bool isDataIn(uint8_t opcode) {
  switch (opcode) {
    case 0x12: case 0x06: case 0x0C: case 0x26: case 0x0D: case 0x0F:
      return true;
    default:
      return false;
  }
}

class Emulator;
// Set while a Session lives, null otherwise.
std::atomic<Emulator*> current{nullptr};

// One object serves as both USB driver and ASPI backend, so the two routes share units, log and
// faults. nextFault(), scsiUnit() and usbUnit() expect the caller to hold the mutex, which is not
// recursive; the interface methods must not be called with it held.
class Emulator final : public usbdrv::Driver, public aspi::Backend {
 public:
  explicit Emulator(int adapters) : support_(static_cast<uint16_t>(0x0100 | (adapters & 0xFF))) {}
  ~Emulator() override { joinWorkers(); }

  mutable std::mutex mutex;
  std::vector<Unit> units;
  std::vector<Command> log;
  // The low byte is the adapter count, which sendExec() also uses as its limit: 0x0102 accepts
  // adapters 0 and 1. Changing the support information therefore changes which requests are
  // accepted.
  uint16_t support_;
  bool async = false;

  // The fault in force for a unit's next command (and count the command).
  Fault nextFault(Unit& u) {
    // An absent unit acts as vanished whatever fault is set. The count is compared before it goes
    // up, so faultAfter equal to seen hits this very command.
    const Fault f = !u.st.present ? Fault::Vanish : (u.seen >= u.faultAfter ? u.fault : Fault::None);
    ++u.seen;
    if (f == Fault::Vanish && !u.st.spec.usb) u.st.present = false;
    return f;
  }

  Unit* scsiUnit(uint8_t adapter, uint8_t target) {
    for (auto& u : units)
      if (!u.st.spec.usb && u.st.spec.adapter == adapter && u.st.spec.target == target) return &u;
    return nullptr;
  }

  // The ASPI manager's backend while the session lives.
  uint32_t supportInfo() override {
    std::lock_guard lock(mutex);
    return support_;
  }
  uint32_t sendCommand(void* srb) override { return send(srb); }

  uint32_t send(void* block) {
    return aspi::dispatchRequest(
        block,
        [this](const SRB_GDEVBLOCK& srb) -> std::optional<uint8_t> {
          // Locked inside the callback rather than around the dispatch, since sendExec() leads to
          // complete(), which takes the same mutex itself.
          std::lock_guard lock(mutex);
          Unit* u = scsiUnit(srb.hostAdapter, srb.target);
          if (!u || !u->st.present || srb.lun != 0) return std::nullopt;
          return u->st.spec.deviceType;
        },
        [this](SRB_EXECSCSICMD* srb) { return sendExec(srb); });
  }

  uint32_t sendExec(SRB_EXECSCSICMD* srb) {
    if (srb->hostAdapter >= (support_ & 0xFF) || srb->target > 7) {
      srb->status = SS_NO_DEVICE;
      return SS_NO_DEVICE;
    }
    if (!async) {
      complete(srb);
      return std::atomic_ref<uint8_t>(srb->status).load();
    }
    std::lock_guard lock(mutex);
    // The thread keeps the bare pointer, so the SRB and its data buffer must live until the
    // request completes. Several pending requests may complete in any order, as their threads
    // compete for the mutex.
    workers_.emplace_back([this, srb] { complete(srb); });
    return SS_PENDING;
  }

  void complete(SRB_EXECSCSICMD* srb) {
    std::lock_guard lock(mutex);
    // The host may poll this byte from another thread. On the normal path it is stored last, so
    // whoever sees the final status also sees the data, sense bytes and target status.
    std::atomic_ref<uint8_t> status(srb->status);
    Unit* u = scsiUnit(srb->hostAdapter, srb->target);
    if (!u) {
      status.store(SS_NO_DEVICE);
      return;
    }
    Command c{srb->hostAdapter, srb->target, srb->flags, srb->dataLength,
              std::vector<uint8_t>(srb->cdb, srb->cdb + srb->cdbLength), {}};
    if (srb->flags == SRB_DIR_OUT && srb->dataLength)
      c.dataOut.assign(static_cast<uint8_t*>(srb->dataPointer),
                       static_cast<uint8_t*>(srb->dataPointer) + srb->dataLength);
    log.push_back(c);
    const Fault f = nextFault(*u);
    if (f == Fault::Vanish) {
      status.store(SS_NO_DEVICE);
      return;
    }
    if (f == Fault::Timeout) return;  // stays pending
    Result r = f == Fault::Error ? checkCondition() : execute(u->st, srb->cdb, srb->cdbLength, c.dataOut);
    // Only the target status changes here: the request still completes with SS_COMP and its frame
    // is copied, so a host that checks the SRB status alone misses the fault.
    if (f == Fault::ReadStatus2 && srb->cdb[0] == 0x0C) r.targetStatus = kCheckCondition;
    if (r.status == SS_COMP && srb->flags != SRB_DIR_OUT && srb->dataLength)
      std::memcpy(srb->dataPointer, r.in.data(), std::min<size_t>(r.in.size(), srb->dataLength));
    // Fixed-format sense data with sense key 5, illegal request.
    if (r.status != SS_COMP) std::memset(srb->sense, 0, sizeof srb->sense), srb->sense[0] = 0x70, srb->sense[2] = 5;
    srb->targetStatus = r.targetStatus;
    status.store(r.status);
  }

  void joinWorkers() {
    std::vector<std::thread> done;
    {
      std::lock_guard lock(mutex);
      // Taken out under the lock but joined after it is released: a worker needs the mutex in
      // complete(), and joining while holding it would deadlock.
      done.swap(workers_);
    }
    for (auto& t : done) t.join();
  }

  // USB driver: one interface per unit added with usb = true, in the order added.
  Unit* usbUnit(usbdrv::Handle h) {
    // A handle is the unit's position plus 1, which keeps 0 invalid. Units are marked absent
    // rather than erased, so positions, handles and paths keep their meaning.
    if (h < 1 || static_cast<size_t>(h) > units.size()) return nullptr;
    Unit& u = units[h - 1];
    return u.st.spec.usb && u.open ? &u : nullptr;
  }

  usbdrv::EnumResult enumerate(int index, std::string* path) override {
    std::lock_guard lock(mutex);
    int n = 0;
    for (size_t i = 0; i < units.size(); ++i) {
      if (!units[i].st.spec.usb || !units[i].st.present) continue;
      // index counts the USB units present, while the path carries the position in units. With an
      // ASPI unit added first and two USB units after it, index 0 gives number 2.
      if (n++ == index) {
        *path = "\\\\?\\usb#detemu#" + std::to_string(i + 1) + "#" + usbdrv::kInterfaceClass;
        return usbdrv::EnumResult::Ok;
      }
    }
    return usbdrv::EnumResult::NoMore;
  }

  usbdrv::Handle open(const std::string& path) override {
    std::lock_guard lock(mutex);
    const std::string prefix = "\\\\?\\usb#detemu#";
    if (path.rfind(prefix, 0) != 0) return usbdrv::kInvalidHandle;
    // Reading stops at the "#" after the number. Text without digits gives 0, which the range
    // check refuses.
    const size_t i = std::strtoul(path.c_str() + prefix.size(), nullptr, 10);
    if (i < 1 || i > units.size() || !units[i - 1].st.spec.usb || !units[i - 1].st.present)
      return usbdrv::kInvalidHandle;
    units[i - 1].open = true;
    units[i - 1].response.clear();
    return static_cast<usbdrv::Handle>(i);
  }

  void close(usbdrv::Handle h) override {
    std::lock_guard lock(mutex);
    if (Unit* u = usbUnit(h)) u->open = false;
  }

  bool ioControl(usbdrv::Handle h, uint32_t code, const void* in, uint32_t inLength, void* out,
                 uint32_t outLength, uint32_t* returned) override {
    std::lock_guard lock(mutex);
    if (returned) *returned = 0;
    Unit* u = usbUnit(h);
    if (!u || !u->st.present) return false;
    switch (code) {
      case usbdrv::kIoctlSend: {
        if (!in || inLength == 0) return false;
        const auto* bytes = static_cast<const uint8_t*>(in);
        // The transfer carries command and data in one piece, split by the opcode's group. 24
        // bytes starting with 0x05 become a 6-byte command and 18 bytes of parameters.
        const size_t cdbLength = std::min<size_t>(cdbLengthOf(bytes[0]), inLength);
        Command c{0, u->st.spec.target, 0, 0, std::vector<uint8_t>(bytes, bytes + cdbLength),
                  std::vector<uint8_t>(bytes + cdbLength, bytes + inLength)};
        log.push_back(c);
        const Fault f = nextFault(*u);
        // Each new command drops what the host left unread of the previous answer.
        u->response.clear();
        if (f == Fault::Vanish) {
          u->st.present = false;  // gone between the command and its answer
        } else if (f == Fault::Timeout) {
          // nothing will come back
        } else {
          Result r = f == Fault::Error ? checkCondition() : execute(u->st, bytes, cdbLength, c.dataOut);
          // A failed data-in command leaves nothing to receive, whereas a failed command of the
          // other kind answers with its target status, 2.
          if (isDataIn(bytes[0]))
            u->response = r.status == SS_COMP ? r.in : std::vector<uint8_t>{};
          else
            u->response.assign(1, r.targetStatus);
        }
        if (returned) *returned = inLength;
        return true;
      }
      case usbdrv::kIoctlReceive: {
        const size_t n = std::min<size_t>(outLength, u->response.size());
        if (n && !out) return false;
        if (n) std::memcpy(out, u->response.data(), n);
        // Bytes handed over leave the queue, so a long frame can be fetched in several receives.
        // An empty queue still succeeds, with 0 bytes returned.
        u->response.erase(u->response.begin(), u->response.begin() + static_cast<long>(n));
        if (returned) *returned = static_cast<uint32_t>(n);
        return true;
      }
      case usbdrv::kIoctlStatus:
        if (!out || outLength < 1) return false;
        *static_cast<uint8_t*>(out) = 0;
        if (returned) *returned = 1;
        return true;
      case usbdrv::kIoctlReset:
        u->response.clear();
        return true;
      default:
        return false;
    }
  }

 private:
  std::vector<std::thread> workers_;
};

// Valid only while a Session lives; there is no null check.
Emulator& emu() { return *current.load(); }

}  // namespace

Session::Session(int adapterCount) {
  auto* e = new Emulator(adapterCount);
  current.store(e);
  usbdrv::setDriver(e);
  aspi::setBackend(e);
}

Session::~Session() {
  // Backend and driver are taken out before the delete, whose destructor then waits for the
  // workers still completing requests.
  Emulator* e = current.exchange(nullptr);
  aspi::setBackend(nullptr);
  usbdrv::setDriver(nullptr);
  delete e;
}

int Session::addUnit(const UnitSpec& spec) {
  std::lock_guard lock(emu().mutex);
  Unit u;
  u.st.spec = spec;
  emu().units.push_back(std::move(u));
  // The unit's position, used as its number from now on; a USB unit's path and handle carry this
  // number plus 1.
  return static_cast<int>(emu().units.size()) - 1;
}

void Session::removeUnit(int unit) {
  std::lock_guard lock(emu().mutex);
  emu().units.at(unit).st.present = false;
}

void Session::reconnectUnit(int unit) {
  std::lock_guard lock(emu().mutex);
  Unit& u = emu().units.at(unit);
  u.st.present = true;
  // Without this a vanished unit would vanish again on its next command. Settings, stored
  // conditions and the command count are kept.
  u.fault = Fault::None;
}

void Session::setFault(int unit, Fault fault, int afterCommands) {
  std::lock_guard lock(emu().mutex);
  Unit& u = emu().units.at(unit);
  u.fault = fault;
  // Relative to the commands already seen: after 5 commands, afterCommands = 2 lets two more
  // through and strikes the third.
  u.faultAfter = u.seen + afterCommands;
}

void Session::setSupportInfo(uint16_t value) {
  std::lock_guard lock(emu().mutex);
  emu().support_ = value;
}

void Session::setAsync(bool async) {
  // Requests still under way finish before the mode changes. This must come before the lock, which
  // joinWorkers() takes itself.
  emu().joinWorkers();
  std::lock_guard lock(emu().mutex);
  emu().async = async;
}

UnitState Session::state(int unit) const {
  std::lock_guard lock(emu().mutex);
  // A copy, so later commands do not alter it. An unknown unit number throws std::out_of_range.
  return emu().units.at(unit).st;
}

std::vector<Command> Session::log() const {
  std::lock_guard lock(emu().mutex);
  return emu().log;
}

void Session::clearLog() {
  std::lock_guard lock(emu().mutex);
  emu().log.clear();
}

// With shutter 0 the exposure has no effect: pixel 20 of head 1 gives 100 + 4 + 50 = 154.
// Otherwise it adds to the count: with 19 ms the same pixel gives 1000 + 20 + 100 + 19 = 1139. The
// sum is capped at 65535 so that long exposures saturate instead of wrapping.
uint16_t Session::pixelValue(const UnitState& unit, int head, int pixel) {
  if (!unit.shutter) return static_cast<uint16_t>(100 + pixel % 16 + 50 * head);
  const uint32_t v = 1000u + static_cast<uint32_t>(pixel) + 100u * static_cast<uint32_t>(head) + unit.exposureMs;
  return static_cast<uint16_t>(std::min<uint32_t>(v, 65535));
}

}  // namespace orvex::detemu
