/*
 * Carries out unit commands in two ways: SOV forwards them to functions looked up by name in a
 * loaded library, and DUMMY answers them from simulated units held in memory. SOV needs a
 * successful load first; until then its commands return kStatusMissing. In DUMMY both forms of
 * parameter record work on one block per unit, and the shutter and exposure stored there decide
 * what Read0 produces and how long it waits. CSovData is separate storage for frames, with an x
 * array and a third array per set.
 */
#include "control_binding.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include "device/numeric/numeric.h"
#include "platform/binding.h"
#include "platform/clock.h"
#include "platform/files.h"

namespace orvex::device {

// ---- SOV

SOV::SOV() = default;
SOV::~SOV() { unload(); }

// A null path is refused before anything changes. With any other path the old library is dropped
// first, so a failed load leaves none loaded and the reason in loadError_.
int SOV::load(const char* path) {
  if (!path) return 0;
  std::lock_guard lock(mutex_);
  library_.reset();
  std::string p(path);
  std::string folder(platform::folderPart(p));
  std::string name(platform::fileNamePart(p));
  loadError_.clear();
  cancel_.store(nullptr);
  library_ = platform::Library::load(folder, name, &loadError_);
  // The cancel entry is looked up once here and kept apart, so that CancelSovUnit needs neither
  // the library object nor the mutex.
  if (library_) cancel_.store(library_->entryAs<PFN_CancelSovUnit>("CancelSovUnit"));
  return library_ ? 1 : 0;
}

int SOV::unload() {
  std::lock_guard lock(mutex_);
  // The pointer is cleared before the library goes, so a cancel that begins after this step finds
  // null instead of an address in an unloaded library.
  cancel_.store(nullptr);
  library_.reset();
  return 1;
}

// Runs one library function by name. The mutex stays held until that function returns, so calls
// run one at a time and unload waits for the one in progress. The compiler cannot check that name
// and Fn belong together; a wrong pair would call the function with the wrong signature.
template <typename Fn, typename... Args>
uint16_t SOV::call(const char* name, Args... args) {
  std::lock_guard lock(mutex_);
  if (!library_) return kStatusMissing;
  Fn fn = library_->entryAs<Fn>(name);
  if (!fn) return kStatusMissing;
  return static_cast<uint16_t>(fn(args...));
}

uint16_t SOV::ScanSovUnit() { return call<PFN_ScanSovUnit>("ScanSovUnit"); }
uint16_t SOV::CheckSovUnit(int index) { return call<PFN_CheckSovUnit>("CheckSovUnit", index); }
uint16_t SOV::Inquiry(int index, tagUNITINQUIRY* r) { return call<PFN_Inquiry>("Inquiry", index, r); }
uint16_t SOV::SendParameter(int index, tagUNITPARAMETER* r) {
  return call<PFN_SendParameter>("SendParameter", index, r);
}
uint16_t SOV::ReceiveParameter(int index, tagUNITPARAMETER* r) {
  return call<PFN_ReceiveParameter>("ReceiveParameter", index, r);
}
uint16_t SOV::Acquire(int index, tagACQUIREPARAM* r) { return call<PFN_Acquire>("Acquire", index, r); }
uint16_t SOV::Read0(int index, tagREADPARAM* r) { return call<PFN_Read0>("Read0", index, r); }
uint16_t SOV::Read0_1(int index, tagREADPARAM* r) { return call<PFN_Read0_1>("Read0_1", index, r); }
uint16_t SOV::Read(int index, tagREADPARAM* r) { return call<PFN_Read>("Read", index, r); }
uint16_t SOV::SendParameterB(int index, tagUNITPARAMETERB* r) {
  return call<PFN_SendParameterB>("SendParameterB", index, r);
}
uint16_t SOV::ReceiveParameterB(int index, tagUNITPARAMETERB* r) {
  return call<PFN_ReceiveParameterB>("ReceiveParameterB", index, r);
}
uint16_t SOV::AcquireStatus(int index, tagACQUIRESTATUS* r) {
  return call<PFN_AcquireStatus>("AcquireStatus", index, r);
}
uint16_t SOV::StatusRead0(int index, tagREADPARAM* r) { return call<PFN_StatusRead0>("StatusRead0", index, r); }
uint16_t SOV::StartDevice() { return call<PFN_StartDevice>("StartDevice"); }
uint16_t SOV::EndDevice() { return call<PFN_EndDevice>("EndDevice"); }
// Does not take the mutex on purpose: call() holds it for the whole of a running command, so a
// cancel that waited for it would only arrive after the command had ended.
uint16_t SOV::CancelSovUnit(int index, int cancel) {
  PFN_CancelSovUnit fn = cancel_.load();
  return fn ? fn(index, cancel) : kStatusMissing;
}

// ---- DUMMY

namespace {
// The simulated shutter clicks: a short high tone whenever it moves.
void beepOnShutterChange(uint8_t before, uint8_t after) {
  if (before != after) PlayBeep(-1, 3200, 100);
}
}  // namespace

int DUMMY::load(const char* path) {
  if (!path) return 0;
  opened_ = true;
  for (Unit& u : units_) {
    // The enabled flag is carried over the reset, so units chosen with enableUnit before load stay
    // chosen.
    int enabled = u.enabled;
    u = Unit{};
    u.enabled = enabled;
    memcpy(u.inquiry.vendor, "TYX", 3);
    memcpy(u.inquiry.product, "SOV", 3);
    memcpy(u.inquiry.revision, "1.33", 4);
    // Code 3 selects 1024 pixels in Read0.
    u.inquiry.pixelCode = 3;
    u.inquiry.adConverter = 1;
    u.block.ampGain = 3;
    u.block.exposureMs = 19;
    u.block.adClock = 3;
    u.block.setting14 = 1;
    u.block.ioPortData = 0xC0;
    u.block.setting24[2] = 0x40;
  }
  return 1;
}

int DUMMY::unload() {
  opened_ = false;
  return 1;
}

void DUMMY::clearUnits() {
  for (Unit& u : units_) u.enabled = 0;
}

bool DUMMY::enableUnit(int id) {
  Unit* u = unit(id);
  if (!u) return false;
  u->enabled = 1;
  return true;
}

void DUMMY::setSpectrograph(int id, bool attached) {
  if (Unit* u = unit(id)) u->inquiry.spectrograph = attached ? 1 : 0;
}

uint16_t DUMMY::ScanSovUnit() {
  uint16_t n = 0;
  for (const Unit& u : units_) n += u.enabled ? 1 : 0;
  return n;
}

// Only this check and the scan look at enabled; the other commands also answer for a unit that is
// not enabled.
uint16_t DUMMY::CheckSovUnit(int index) {
  Unit* u = unit(index);
  return u && u->enabled ? kStatusDone : kStatusMissing;
}

uint16_t DUMMY::Inquiry(int index, tagUNITINQUIRY* record) {
  Unit* u = unit(index);
  if (!u || !record) return kStatusMissing;
  *record = u->inquiry;
  return kStatusDone;
}

uint16_t DUMMY::SendParameter(int index, tagUNITPARAMETER* r) {
  std::lock_guard lock(mutex_);  // the UI thread's exchanges meet the worker's
  Unit* u = unit(index);
  if (!u || !r) return kStatusMissing;
  DummyParameterBlock& b = u->block;
  const uint8_t a = r->maskA, m = r->maskB;
  // Taken before the byte copy below, which can overwrite the shutter.
  const uint8_t shutterBefore = b.shutter;
  uint8_t* bytes = reinterpret_cast<uint8_t*>(&b);
  const uint8_t* src = reinterpret_cast<const uint8_t*>(r);
  // Bit k of maskA copies record byte 2 + k to block byte k: mask 0x05 copies record bytes 2 and 4
  // to block bytes 0 and 2. The first eight block bytes must therefore keep the order of the
  // record's bytes 2 to 9.
  for (int bit = 0; bit < 8; ++bit)
    if (a & (1u << bit)) bytes[bit] = src[2 + bit];
  // Either bit of a pair is enough to select the field.
  if (m & 0x03) {
    // An exposure of 0 becomes 1 in the caller's record as well, so the caller sees the value in
    // use.
    if (r->exposureMs == 0) r->exposureMs = 1;
    b.exposureMs = r->exposureMs;
  }
  if (m & 0x0C) b.delay = r->delay;
  if (m & 0x30) b.adClock = r->adClock;
  if (m & 0xC0) b.setting14 = r->setting16;
  beepOnShutterChange(shutterBefore, b.shutter);
  return kStatusDone;
}

uint16_t DUMMY::ReceiveParameter(int index, tagUNITPARAMETER* r) {
  std::lock_guard lock(mutex_);  // the UI thread's exchanges meet the worker's
  Unit* u = unit(index);
  if (!u || !r) return kStatusMissing;
  const DummyParameterBlock& b = u->block;
  // The reverse of the masked copy in SendParameter, but with no regard to the masks: all eight
  // bytes are returned.
  memcpy(reinterpret_cast<uint8_t*>(r) + 2, &b, 8);
  r->exposureMs = b.exposureMs;
  r->delay = b.delay;
  r->adClock = b.adClock;
  // The field names differ between record and block; SendParameter uses the same pairing, so the
  // two must change together.
  r->setting16 = b.setting14;
  r->received[0] = b.setting16;
  r->received[1] = b.setting24[0];
  return kStatusDone;
}

uint16_t DUMMY::Acquire(int index, tagACQUIREPARAM* r) {
  std::lock_guard lock(mutex_);  // the UI thread's exchanges meet the worker's
  Unit* u = unit(index);
  if (!u || !r) return kStatusMissing;
  u->acquire = *r;
  // A non-zero count sets the start from which Read0 reckons its due time. A zero count leaves
  // startTick alone.
  if (r->count != 0)
    u->startTick = platform::tickCount();
  else
    u->acquire.value = 0;
  return kStatusDone;
}

uint16_t DUMMY::Read0(int index, tagREADPARAM* r) {
  Unit* u = unit(index);
  if (!u || !r) return kStatusMissing;
  r->cmd0 = 0;
  r->cmd1 = 0;
  // Clears the whole buffer, so whatever lies beyond the simulated pixels reads as zero.
  if (r->buffer && r->length) memset(r->buffer, 0, r->length);
  static const int kPixels[4] = {128, 256, 512, 1024};
  const int n = kPixels[u->inquiry.pixelCode & 3];
  // length is in bytes and a pixel takes two: 1000 bytes hold 500 points even when the unit has
  // 1024.
  const int points = r->buffer ? std::min<int>(n, static_cast<int>(r->length / 2)) : 0;
  bool open;
  double exposure;
  uint32_t due;
  {
    // The settings are copied out under the lock, so neither the loop nor the wait below holds up
    // a parameter exchange.
    std::lock_guard lock(mutex_);
    open = u->block.shutter != 0;
    exposure = u->block.exposureMs;
    due = u->startTick + u->block.exposureMs;
  }
  uint16_t* out = static_cast<uint16_t*>(r->buffer);
  for (int i = 0; i < points; ++i) {
    int rnd = rand() & 0x7FFF;
    // With the shutter open the noise grows with exposure: at 19 ms it reaches at most 4095 * 19 /
    // 100, about 778. With it closed the range is 0 to 999, cut to a fifth below.
    double value = open ? (rnd % 4096) * exposure / 100.0 : rnd % 1000;
    // For 1024 pixels the raised band covers pixels 513 to 767, with a hump repeating every 100
    // pixels. The factor 3.14 stays just under pi, so the sine does not go negative.
    if (open && n * 0.5 < i && i < n * 0.75)
      value *= std::sin((i % 100) * 3.14 / 100) * i / 1000.0;
    else
      value *= 0.2;
    // Converting a double above 65535 to uint16_t would be undefined, so long exposures saturate
    // here.
    if (value > 65535) value = 65535;
    out[i] = static_cast<uint16_t>(value);
  }
  // Successive read-outs come one exposure time apart (the wait outside the lock).
  int32_t wait = static_cast<int32_t>(due - platform::tickCount());
  // The signed difference stays right when the tick counter wraps: due 5 and now 0xFFFFFFFB give
  // 10 ms. A due time already past gives a negative value and no wait.
  if (wait > 0) platform::sleepMs(static_cast<uint32_t>(wait));
  std::lock_guard lock(mutex_);
  // The next start is the due time, not the present time, so small delays do not add up: start
  // 1000 with 20 ms exposure gives 1020, then 1040.
  u->startTick = due;
  return kStatusDone;
}

// This record is copied field by field under its own mask bits, unlike the byte copy in
// SendParameter. Both write the same block, so a value set through one is seen through the other.
uint16_t DUMMY::SendParameterB(int index, tagUNITPARAMETERB* r) {
  std::lock_guard lock(mutex_);  // the UI thread's exchanges meet the worker's
  Unit* u = unit(index);
  if (!u || !r) return kStatusMissing;
  DummyParameterBlock& b = u->block;
  const uint8_t a = r->maskA, m = r->maskB;
  if (a & 0x01) b.setting17 = r->setting2;
  if (a & 0x06) b.setting18 = r->setting3;
  if (a & 0x18) b.setting20 = r->setting5;
  if (a & 0x20) b.ioPortValue = r->ioPortValue;
  if (a & 0x40) b.ioPortData = r->ioPortData;
  const uint8_t shutterBefore = b.shutter;
  if (a & 0x80) b.shutter = r->shutter;
  if (m & 0x01) b.ampGain = r->ampGain;
  if (m & 0x06) {
    if (r->exposureMs == 0) r->exposureMs = 1;
    b.exposureMs = r->exposureMs;
  }
  if (m & 0x18) b.adClock = r->adClock;
  // The record's setting15 to setting17 are the three bytes of setting24, and ReceiveParameterB
  // maps them back the same way.
  if (m & 0x20) b.setting24[0] = r->setting15;
  if (m & 0x40) b.setting24[1] = r->setting16;
  if (m & 0x80) b.setting24[2] = r->setting17;
  beepOnShutterChange(shutterBefore, b.shutter);
  return kStatusDone;
}

uint16_t DUMMY::ReceiveParameterB(int index, tagUNITPARAMETERB* r) {
  std::lock_guard lock(mutex_);  // the UI thread's exchanges meet the worker's
  Unit* u = unit(index);
  if (!u || !r) return kStatusMissing;
  const DummyParameterBlock& b = u->block;
  r->setting2 = b.setting17;
  r->setting3 = b.setting18;
  r->setting5 = b.setting20;
  r->ioPortValue = b.ioPortValue;
  r->ioPortData = b.ioPortData;
  r->shutter = b.shutter;
  r->ampGain = b.ampGain;
  r->exposureMs = b.exposureMs;
  r->adClock = b.adClock;
  r->setting15 = b.setting24[0];
  r->setting16 = b.setting24[1];
  r->setting17 = b.setting24[2];
  return kStatusDone;
}

// Only checks the arguments; the record is left as the caller passed it.
uint16_t DUMMY::AcquireStatus(int index, tagACQUIRESTATUS* r) {
  return unit(index) && r ? kStatusDone : kStatusMissing;
}

// ---- CSovData

int CSovData::allocate(int points, int frames) {
  // Bad sizes are refused before the old buffers are released, so they survive such a call.
  if (points <= 0 || frames <= 0) return 0;
  free();
  for (Set& s : sets_) {
    try {
      s.data.assign(static_cast<size_t>(points) * static_cast<size_t>(frames), 0.0);
      s.x.resize(static_cast<size_t>(points));
      for (int i = 0; i < points; ++i) s.x[static_cast<size_t>(i)] = i;
      s.third.assign(static_cast<size_t>(points), 0.0);
    } catch (const std::bad_alloc&) {
      // Drops the sets already built, so a shortage of memory leaves the object empty rather than
      // half allocated.
      free();
      return 0;
    }
  }
  // Set only after all sets exist.
  points_ = points;
  frames_ = frames;
  return 1;
}

void CSovData::free() {
  // Assigning a fresh Set gives the memory back, which clearing the vectors would not do.
  for (Set& s : sets_) s = Set{};
  points_ = frames_ = 0;
}

double* CSovData::frame(int frame, int set) {
  if (set < 0 || set >= kSets || frame < 0 || frame >= frames_ || sets_[set].data.empty()) return nullptr;
  // Frames lie back to back: with 1024 points, frame 2 starts at element 2048. The product is
  // formed in size_t because it could overflow an int. The pointer is good only until the next
  // allocate or free.
  return sets_[set].data.data() + static_cast<size_t>(frame) * static_cast<size_t>(points_);
}

double* CSovData::xArray(int set) {
  if (set < 0 || set >= kSets || sets_[set].x.empty()) return nullptr;
  return sets_[set].x.data();
}

double* CSovData::thirdArray(int set) {
  if (set < 0 || set >= kSets || sets_[set].third.empty()) return nullptr;
  return sets_[set].third.data();
}

}  // namespace orvex::device
