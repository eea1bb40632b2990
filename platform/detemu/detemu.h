// The emulated detector: units of models 110, 120 and 130 with one or two heads, on
// several ASPI host adapters and targets or on the USB driver, answering the detector's
// command set byte for byte, with injectable faults. For tests only; nothing here talks
// to hardware, and no deliverable links it.
//
// How a test uses it: create a Session (it installs the emulator for the process as the
// ASPI manager's backend and as the USB driver, and removes it again at the end of its
// scope), add units, then load Detlink (or a module on top of it). While a session lives,
// libwnaspi32.so answers GetASPI32SupportInfo and SendASPI32Command from the emulated
// units instead of /dev/sg*, and the USB driver
// (platform/usbdrv) lists the units added with usb = true, so Portbridge reaches them.
//
//   orvex::detemu::Session emu(2);                           // two host adapters
//   emu.addUnit({.adapter = 0, .target = 0, .heads = 2});    // model 130, two heads
//   emu.addUnit({.adapter = 1, .target = 2, .model = 120});  // model 120, one head
//   ScanSovUnit();                                            // Detlink now finds 2 units
//
// Detlink scans once, on its first call, and again on every ScanSovUnit: add the units
// before the first call or scan again. One session at a time; link with OrvexDetEmu.
// For the USB path, load Portbridge and call its StartUSBDeviceControl while the session
// lives (the USB units then answer on adapter 0 with the targets they were given).
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "orvex/aspi.h"
#include "platform/export.h"

namespace orvex::detemu {

struct UnitSpec {
  uint8_t adapter = 0;      // ASPI host adapter (ignored for USB units)
  uint8_t target = 0;       // SCSI identifier (a USB unit reports it in its INQUIRY)
  int model = 130;          // 110, 120 or 130: chooses the revision text
  int heads = 1;            // 1 or 2
  bool usb = false;         // on the USB driver instead of an ASPI adapter
  std::string vendor = "TYX";
  std::string product = "SOV-N";  // padded with blanks to 16
  std::string revision{};         // empty: "1.10", "1.20" or "1.33" by model
  uint8_t sensorType = 0;
  uint8_t pixelCode = 3;    // 0 to 3: 128 to 1024 pixels
  uint8_t adConverter = 1;  // 0 12 bits, else 16 bits
  uint8_t deviceType = 3;   // peripheral device type (processor)
};

enum class Fault {
  None,
  Error,    // commands end with status 4 (SS_ERR) and target status 2 (check condition)
  Vanish,   // the unit is gone: ASPI requests give 130, USB transfers fail
  Timeout,  // requests never complete: the SRB stays pending, USB receives stay empty
  ReadStatus2  // read-outs complete with status 1 and target status 2
};

// One command as the unit saw it.
struct Command {
  uint8_t adapter = 0;
  uint8_t target = 0;
  uint8_t flags = 0;            // SRB flags (0 for USB)
  uint32_t dataLength = 0;      // SRB data length (USB: bytes asked for by the CDB)
  std::vector<uint8_t> cdb;
  std::vector<uint8_t> dataOut;
};

// What a unit holds, for tests to look at.
struct UnitState {
  UnitSpec spec;
  bool present = true;
  uint8_t trigger = 0, polarity = 0, setting4 = 0, shutter = 0, iiSwitch = 0, iiGain = 0, ampGain = 3,
          eventTrigger = 0;
  uint16_t exposureMs = 19, delay = 0, adClock = 3, setting16 = 1;
  uint8_t bSetting2 = 0;
  uint16_t bSetting3 = 0, bSetting5 = 0;
  uint8_t ioPortValue = 0, ioPortData = 0xC0, bSetting15 = 0, bSetting16 = 0, bSetting17 = 0x40;
  uint8_t acquireMode = 0;
  uint16_t acquireValue = 0;
  uint16_t acquired = 0;  // acquisitions started
  std::vector<uint8_t> conditions[256];
};

class ORVEX_PLATFORM_API Session {
 public:
  // Installs the emulator with adapterCount ASPI host adapters.
  explicit Session(int adapterCount = 1);
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Adds a unit; returns its number for the calls below.
  int addUnit(const UnitSpec& spec);
  // The unit leaves the bus (as Fault::Vanish from now on).
  void removeUnit(int unit);
  // A removed or vanished unit is back on the bus, without fault.
  void reconnectUnit(int unit);
  // Injects a fault from the given command on (0: the next command the unit sees).
  void setFault(int unit, Fault fault, int afterCommands = 0);
  // The support information answered (status << 8 | adapters); default 0x0100 | count.
  void setSupportInfo(uint16_t value);
  // ASPI requests return pending at once and complete on another thread.
  void setAsync(bool async);

  UnitState state(int unit) const;
  std::vector<Command> log() const;  // every command seen, oldest first
  void clearLog();
  // The 16-bit value the unit sends for pixel i of head h (one frame of raw counts).
  static uint16_t pixelValue(const UnitState& unit, int head, int pixel);
};

}  // namespace orvex::detemu
