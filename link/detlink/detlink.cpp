// Detlink's application object, the unit scan and the exported entry points with their
// twins for Visual Basic callers.
#include <cstring>

#include "link/detlink/aspilink.h"
#include "orvex/detlink.h"
#include "platform/binding.h"

namespace orvex::detlink {
namespace {

// Holds the link and the result of the last scan, and stands between the exported entry points and
// the link. Each command is checked here against the scan, and the unit id is turned into the
// adapter on which that unit was found.
class CDetlinkApp {
 public:
  // The address of an exported function of this library leads to the library's own folder, which
  // is where the link looks for the manager.
  CDetlinkApp() : link_(platform::moduleFolderOf(reinterpret_cast<const void*>(&ScanSovUnit))) {}

  // Looks for one unit per id on the adapters in order and returns how many ids have one. Without
  // a working manager it returns 0 and leaves the tables as they were; scanStatus_ then makes
  // check refuse the commands.
  uint16_t scan() {
    const uint16_t info = link_.getSupportInfo();
    // From here on the value is 0 to 255, no longer -1, so even a failed scan is not repeated by
    // check. Only another call of ScanSovUnit tries again.
    scanStatus_ = info >> 8;
    const int adapters = info & 0xFF;
    if (scanStatus_ != SS_COMP) return 0;
    uint16_t count = 0;
    for (uint8_t id = 0; id < 8; ++id) {
      present_[id] = 0;
      adapter_[id] = 0;
      for (int ha = 0; ha < adapters; ++ha) {
        const auto a = static_cast<uint8_t>(ha);
        if (link_.deviceType(a, id) != SS_COMP) continue;
        tagUNITINQUIRY inquiry{};
        if (link_.inquiry(a, id, &inquiry, false) != SS_COMP) continue;
        // Stored before the product test, so that inquiry can also reach a device that is not
        // ours. If several adapters answer for an id and none has our product, the last one stays.
        adapter_[id] = a;
        if (!isOurProduct(inquiry.product, sizeof inquiry.product)) continue;
        // The full inquiry stores the model in the link. It has to come before the parameter
        // calls, because sendParameter decides by the model whether to send the extension record.
        link_.inquiry(a, id, &inquiry, true);
        tagUNITPARAMETER parameter{};
        link_.receiveParameter(a, id, &parameter);
        // The masks select shutter, gain, exposure and clock, so the unit is sent the values just
        // read from it. Bit 0x01 is not set, so a scan leaves the remembered B mode alone.
        parameter.maskA = 0x48;
        parameter.maskB = 0x33;
        link_.sendParameter(a, id, &parameter);
        present_[id] = 1;
        ++count;
        // The first adapter with one of our units wins; a second unit with the same id on a later
        // adapter is not looked at.
        break;
      }
    }
    return count;
  }

  // Scans on first use, so a caller may start with any command. A failed scan returns the
  // manager's status ahead of any complaint about the index.
  uint16_t check(int index) {
    if (scanStatus_ < 0) scan();
    if (scanStatus_ != SS_COMP) return static_cast<uint16_t>(scanStatus_);
    // The unsigned cast turns -1 into 65535, so one comparison catches negative indexes too.
    const auto id = static_cast<uint16_t>(index);
    if (id > 7) return DETLINK_INDEX_ABOVE_7;
    return present_[id] ? uint16_t{SS_COMP} : uint16_t{DETLINK_NO_UNIT};
  }

  // Makes the same checks as check except for present_, so it can ask a device that the scan did
  // not accept as ours. If nothing answered for the id, the request goes to adapter 0.
  uint16_t inquiry(int index, tagUNITINQUIRY* record) {
    if (scanStatus_ < 0) scan();
    if (scanStatus_ != SS_COMP) return static_cast<uint16_t>(scanStatus_);
    const auto id = static_cast<uint16_t>(index);
    if (id > 7) return DETLINK_INDEX_ABOVE_7;
    if (!record) return DETLINK_NULL_RECORD;
    return link_.inquiry(static_cast<uint8_t>(adapter_[id]), static_cast<uint8_t>(id), record, true);
  }

  // The checks of every unit command, then the command itself on (adapter, id, record).
  template <typename Record>
  uint16_t run(int index, Record* record, uint16_t (CAspiLink::*command)(uint8_t, uint8_t, Record*)) {
    // The unit is checked before the record, so a missing unit is reported even when the record is
    // null as well.
    const uint16_t status = check(index);
    if (status != SS_COMP) return status;
    if (!record) return DETLINK_NULL_RECORD;
    const auto id = static_cast<uint8_t>(index);
    return (link_.*command)(static_cast<uint8_t>(adapter_[id]), id, record);
  }

  // Read-outs and condition transfers also need the buffer their record names.
  template <typename Record>
  uint16_t runTransfer(int index, Record* record, uint16_t (CAspiLink::*command)(uint8_t, uint8_t, Record*)) {
    // A null buffer is accepted when the length is 0, since no data moves then. Otherwise the
    // result of check still comes first, in the same order as in run.
    if (record && record->length && !record->buffer) {
      const uint16_t status = check(index);
      return status != SS_COMP ? status : static_cast<uint16_t>(DETLINK_NULL_RECORD);
    }
    return run(index, record, command);
  }

  void cancelWaits(uint8_t id, bool on) { link_.cancelWaits(id, on); }

 private:
  CAspiLink link_;
  // -1 until the first scan, then the manager's status from that scan.
  int scanStatus_ = -1;
  int present_[8] = {};
  // Indexed by unit id like present_. An entry of 0 can mean adapter 0 or that no adapter
  // answered; present_ tells whether there is a unit.
  uint16_t adapter_[8] = {};
};

// A static inside the function is built on the first call, so the object exists even for a call
// made before the reference below is initialised.
CDetlinkApp& app() {
  static CDetlinkApp instance;
  return instance;
}

// Constructed when the library is loaded, so that the manager is loaded then too.
[[maybe_unused]] CDetlinkApp& loaded = app();

// Twin helpers: copy an aligned record into its packed form and back on status 1.
template <typename Packed, typename Aligned, typename In, typename Out, typename Call>
uint16_t twin(Aligned* aligned, In toPacked, Out toAligned, Call call, bool copyBack) {
  // A null record is passed on rather than refused here, so the entry point makes its own checks
  // in its usual order and both twins return the same status.
  if (!aligned) return call(static_cast<Packed*>(nullptr));
  Packed packed{};
  toPacked(*aligned, packed);
  const uint16_t status = call(&packed);
  // After a failure the caller's record keeps its contents, even if the packed copy was partly
  // filled.
  if (copyBack && status == SS_COMP) toAligned(packed, *aligned);
  return status;
}

// The values are listed in the order in which the packed record declares its fields. A field added
// to either record must be added at the same place in both functions.
void toPackedB(const tagVBUNITPARAMETERB& a, tagUNITPARAMETERB& p) {
  p = {a.maskA, a.maskB, a.setting2, a.setting3, a.setting5, a.ioPortValue, a.ioPortData, a.shutter, a.ampGain,
       a.exposureMs, a.adClock, a.setting15, a.setting16, a.setting17};
}
void toAlignedB(const tagUNITPARAMETERB& p, tagVBUNITPARAMETERB& a) {
  a = {p.maskA, p.maskB, p.setting2, p.setting3, p.setting5, p.ioPortValue, p.ioPortData, p.shutter, p.ampGain,
       p.exposureMs, p.adClock, p.setting15, p.setting16, p.setting17};
}

// Twins whose records already have the packed layout: a copy in, a copy back on 1.
template <typename Record>
uint16_t sameLayoutTwin(int index, Record* record, uint16_t (*entry)(int, Record*)) {
  // The copy still matters although the layouts are equal: the entry point works on the copy, so a
  // failed command leaves the caller's record untouched.
  auto copy = [](const Record& from, Record& to) { to = from; };
  return twin<Record>(record, copy, copy, [&](Record* p) { return entry(index, p); }, true);
}

uint16_t parameterBTwin(int index, tagVBUNITPARAMETERB* record, uint16_t (*entry)(int, tagUNITPARAMETERB*)) {
  return twin<tagUNITPARAMETERB>(record, toPackedB, toAlignedB, [&](tagUNITPARAMETERB* p) { return entry(index, p); },
                                 true);
}

// Builds the read record from two command bytes and the loose arguments. The pixel data goes
// straight into the caller's buffer; only the small record is temporary. A null command is passed
// on as a null record.
uint16_t vbRead(int index, const uint8_t* command, int length, void* buffer,
                uint16_t (*entry)(int, tagREADPARAM*)) {
  if (!command) return entry(index, nullptr);
  tagREADPARAM r{command[0], command[1], static_cast<uint32_t>(length), buffer};
  return entry(index, &r);
}

// The code arrives by pointer and a single byte is read from it. As in vbRead, a null pointer
// becomes a null record, and the data moves directly to or from the caller's buffer.
uint16_t vbCondition(int index, const uint8_t* code, uint16_t length, void* buffer,
                     uint16_t (*entry)(int, tagCONDITIONPARAM*)) {
  if (!code) return entry(index, nullptr);
  tagCONDITIONPARAM c{*code, length, buffer};
  return entry(index, &c);
}

}  // namespace
}  // namespace orvex::detlink

using orvex::detlink::app;
using orvex::detlink::CAspiLink;

extern "C" {

// Scans anew on every call, unlike the other entry points, which scan only when none has been done
// yet.
ORVEX_EXPORT uint16_t ScanSovUnit(void) { return app().scan(); }
ORVEX_EXPORT uint16_t CheckSovUnit(int index) { return app().check(index); }
ORVEX_EXPORT uint16_t Inquiry(int index, tagUNITINQUIRY* record) { return app().inquiry(index, record); }
// On success the record comes back holding the values the unit reports, which can differ from
// those passed in.
ORVEX_EXPORT uint16_t SendParameter(int index, tagUNITPARAMETER* record) {
  return app().run(index, record, &CAspiLink::sendParameter);
}
ORVEX_EXPORT uint16_t ReceiveParameter(int index, tagUNITPARAMETER* record) {
  return app().run(index, record, &CAspiLink::receiveParameter);
}
ORVEX_EXPORT uint16_t Acquire(int index, tagACQUIREPARAM* record) { return app().run(index, record, &CAspiLink::acquire); }
ORVEX_EXPORT uint16_t CancelSovUnit(int index, int cancel) {
  // No scan and no check: this may run while another thread waits inside a command.
  if (index < 0 || index > 7) return DETLINK_INDEX_ABOVE_7;
  // The flag stays set until a call with cancel 0 clears it. Until then, later commands to this
  // unit are also given up once the grace period passes.
  app().cancelWaits(static_cast<uint8_t>(index), cancel != 0);
  return SS_COMP;
}
// The read-outs and condition transfers go through runTransfer, which also checks the buffer. The
// commands that carry only a record use run.
ORVEX_EXPORT uint16_t Read0(int index, tagREADPARAM* record) { return app().runTransfer(index, record, &CAspiLink::read0); }
ORVEX_EXPORT uint16_t Read0_1(int index, tagREADPARAM* record) {
  return app().runTransfer(index, record, &CAspiLink::read0_1);
}
ORVEX_EXPORT uint16_t Read(int index, tagREADPARAM* record) { return app().runTransfer(index, record, &CAspiLink::read); }
ORVEX_EXPORT uint16_t SendParameterB(int index, tagUNITPARAMETERB* record) {
  return app().run(index, record, &CAspiLink::sendParameterB);
}
ORVEX_EXPORT uint16_t ReceiveParameterB(int index, tagUNITPARAMETERB* record) {
  return app().run(index, record, &CAspiLink::receiveParameterB);
}
ORVEX_EXPORT uint16_t AcquireB(int index, tagACQUIREPARAMB* record) {
  return app().run(index, record, &CAspiLink::acquireB);
}
ORVEX_EXPORT uint16_t Read0B(int index, tagREADPARAMB* record) {
  return app().runTransfer(index, record, &CAspiLink::read0B);
}
ORVEX_EXPORT uint16_t AcquireStatus(int index, tagACQUIRESTATUS* record) {
  return app().run(index, record, &CAspiLink::acquireStatus);
}
ORVEX_EXPORT uint16_t SendCondition(int index, tagCONDITIONPARAM* record) {
  return app().runTransfer(index, record, &CAspiLink::sendCondition);
}
ORVEX_EXPORT uint16_t ReceiveCondition(int index, tagCONDITIONPARAM* record) {
  return app().runTransfer(index, record, &CAspiLink::receiveCondition);
}

ORVEX_EXPORT uint16_t VBScanSovUnit(void) { return ScanSovUnit(); }
ORVEX_EXPORT uint16_t VBCheckSovUnit(int index) { return CheckSovUnit(index); }

ORVEX_EXPORT uint16_t VBInquiry(int index, tagUNITINQUIRY* record) {
  return orvex::detlink::sameLayoutTwin(index, record, Inquiry);
}
ORVEX_EXPORT uint16_t VBSendParameter(int index, tagUNITPARAMETER* record) {
  return orvex::detlink::sameLayoutTwin(index, record, SendParameter);
}
ORVEX_EXPORT uint16_t VBReceiveParameter(int index, tagUNITPARAMETER* record) {
  return orvex::detlink::sameLayoutTwin(index, record, ReceiveParameter);
}
// Nothing is copied back, because an acquire only hands values to the unit. The empty function
// fills the place that twin requires.
ORVEX_EXPORT uint16_t VBAcquire(int index, tagVBACQUIREPARAM* record) {
  using orvex::detlink::twin;
  return twin<tagACQUIREPARAM>(
      record, [](const tagVBACQUIREPARAM& a, tagACQUIREPARAM& p) { p = {a.count, a.value}; },
      [](const tagACQUIREPARAM&, tagVBACQUIREPARAM&) {}, [&](tagACQUIREPARAM* p) { return Acquire(index, p); },
      false);
}
ORVEX_EXPORT uint16_t VBRead0(int index, const uint8_t* command, int length, void* buffer) {
  return orvex::detlink::vbRead(index, command, length, buffer, Read0);
}
ORVEX_EXPORT uint16_t VBRead0_1(int index, const uint8_t* command, int length, void* buffer) {
  return orvex::detlink::vbRead(index, command, length, buffer, Read0_1);
}
ORVEX_EXPORT uint16_t VBRead(int index, const uint16_t* value, int length, void* buffer) {
  if (!value) return Read(index, nullptr);
  // The low byte becomes cmd0 and the high byte cmd1, which CAspiLink::read joins again: 0x0102 is
  // split into 02 and 01 and goes out as 01 02.
  tagREADPARAM r{static_cast<uint8_t>(*value), static_cast<uint8_t>(*value >> 8), static_cast<uint32_t>(length),
                 buffer};
  return Read(index, &r);
}
// The record is copied back on success, so the caller sees the settings as the unit reports them
// after the send.
ORVEX_EXPORT uint16_t VBSendParameterB(int index, tagVBUNITPARAMETERB* record) {
  return orvex::detlink::parameterBTwin(index, record, SendParameterB);
}
ORVEX_EXPORT uint16_t VBReceiveParameterB(int index, tagVBUNITPARAMETERB* record) {
  return orvex::detlink::parameterBTwin(index, record, ReceiveParameterB);
}
// Like VBAcquire, it copies the values in and brings nothing back.
ORVEX_EXPORT uint16_t VBAcquireB(int index, tagVBACQUIREPARAMB* record) {
  using orvex::detlink::twin;
  return twin<tagACQUIREPARAMB>(
      record,
      [](const tagVBACQUIREPARAMB& a, tagACQUIREPARAMB& p) { p = {a.mode, a.value1, a.value2, a.value3, a.value4}; },
      [](const tagACQUIREPARAMB&, tagVBACQUIREPARAMB&) {}, [&](tagACQUIREPARAMB* p) { return AcquireB(index, p); },
      false);
}
ORVEX_EXPORT uint16_t VBRead0B(int index, const uint8_t* command, int length, void* buffer) {
  if (!command) return Read0B(index, nullptr);
  // Takes three command bytes where the other read-outs take two, so the caller's array must hold
  // at least three.
  tagREADPARAMB r{command[0], command[1], command[2], static_cast<uint32_t>(length), buffer};
  return Read0B(index, &r);
}
// The packed record has no gap between the state byte and the words that follow it, so the answer
// is received there and copied field by field to the aligned record.
ORVEX_EXPORT uint16_t VBAcquireStatus(int index, tagVBACQUIRESTATUS* record) {
  using orvex::detlink::twin;
  return twin<tagACQUIRESTATUS>(
      record, [](const tagVBACQUIRESTATUS& a, tagACQUIRESTATUS& p) { p = {a.state, a.value1, a.value2, a.value3}; },
      [](const tagACQUIRESTATUS& p, tagVBACQUIRESTATUS& a) { a = {p.state, p.value1, p.value2, p.value3}; },
      [&](tagACQUIRESTATUS* p) { return AcquireStatus(index, p); }, true);
}
ORVEX_EXPORT uint16_t VBSendCondition(int index, const uint8_t* code, uint16_t length, void* buffer) {
  return orvex::detlink::vbCondition(index, code, length, buffer, SendCondition);
}
ORVEX_EXPORT uint16_t VBReceiveCondition(int index, const uint8_t* code, uint16_t length, void* buffer) {
  return orvex::detlink::vbCondition(index, code, length, buffer, ReceiveCondition);
}

}
