// The unit's parameter commands and the spectrograph plug-in's commands.
#include "sov_ctrl.h"

#include <cstring>

#include "detcore_app.h"
#include "platform/clock.h"

namespace orvex::device {
namespace {

namespace plat = orvex::platform;

// The trigger type of a received record: byte 2 and the event flag of byte 9.
int triggerOfRecord(const tagUNITPARAMETER& r) {
  // Mode 1 stands for two types, and the event flag tells them apart.
  if (r.triggerMode == 0) return kTriggerInternal;
  if (r.triggerMode == 1) return r.eventTrigger ? kTriggerEvent : kTriggerExternal;
  return kTriggerOpening;
}

void fillTrigger(tagUNITPARAMETER& r, int type) {
  // The reverse of triggerOfRecord: external gives mode 1 with flag 0, event mode 1 with flag 1,
  // opening mode 2 with flag 0.
  r.triggerMode = type == kTriggerInternal ? 0 : type == kTriggerOpening ? 2 : 1;
  r.eventTrigger = type == kTriggerEvent ? 1 : 0;
}

}  // namespace

// The record goes out by address and is not const, because callers such as SetAmpGain and SendAll
// read its fields again after the call.
int CSovCtrl::send(tagUNITPARAMETER& record) {
  uint16_t status = binding_ ? binding_->SendParameter(scsiId_, &record) : kStatusMissing;
  if (status != kStatusDone) {
    owner_->setLastError(status);
    return 0;
  }
  return 1;
}

void CSovCtrl::takeTrigger(const tagUNITPARAMETER& r) {
  // triggerOfRecord would report any mode above 2 as opening, so such a record is ignored here and
  // the stored trigger stays.
  if (r.triggerMode <= 2) setting_.trigger = static_cast<uint8_t>(triggerOfRecord(r));
}

// The stored trigger changes only after the unit has accepted the command, so a failed call leaves
// the old type in place.
int CSovCtrl::SetTrigger(int type) {
  if (type < kTriggerInternal || type > kTriggerOpening) return 0;
  tagUNITPARAMETER r{};
  r.maskA = 0x81;
  fillTrigger(r, type);
  if (!send(r)) return 0;
  setting_.trigger = static_cast<uint8_t>(type);
  return 1;
}

int CSovCtrl::receive(tagUNITPARAMETER& record) {
  uint16_t status = binding_ ? binding_->ReceiveParameter(scsiId_, &record) : kStatusMissing;
  if (status != kStatusDone) {
    owner_->setLastError(status);
    return 0;
  }
  return 1;
}

// Returns -1 on failure because 0 or more could be mistaken for a trigger type; the stored trigger
// is then left as it was.
int CSovCtrl::ReadTrigger() {
  tagUNITPARAMETER r{};
  if (!receive(r)) return -1;
  setting_.trigger = static_cast<uint8_t>(triggerOfRecord(r));
  return setting_.trigger;
}

// Sends one field, chosen by a member pointer, with the mask that selects it; the rest of the
// record is zero. returned, when given, receives the field as it stands after the call, which may
// differ from value.
int CSovCtrl::sendByte(uint8_t maskA, uint8_t tagUNITPARAMETER::*field, uint8_t value, uint8_t* returned) {
  tagUNITPARAMETER r{};
  r.maskA = maskA;
  r.*field = value;
  if (!send(r)) return 0;
  if (returned) *returned = r.*field;
  return 1;
}

int CSovCtrl::SetPolarity(int value) {
  if (!sendByte(0x02, &tagUNITPARAMETER::polarity, static_cast<uint8_t>(value))) return 0;
  setting_.polarity = static_cast<uint8_t>(value);
  return 1;
}

int CSovCtrl::SetShutter(bool open) {
  if (!sendByte(0x08, &tagUNITPARAMETER::shutter, open ? 1 : 0)) return 0;
  // The wait comes before the state is stored and the owner told, so whoever reacts to
  // shutterChanged does so after the shutter's settling time. A failed send skips all three.
  plat::sleepMs(shutterSleep_);
  setting_.shutter = open ? 1 : 0;
  owner_->shutterChanged(scsiId_, open);
  return 1;
}

int CSovCtrl::SetIISwitch(bool on) {
  // The test for an intensifier comes first, so a unit without one is sent nothing and no error is
  // recorded.
  if (!hasImageIntensifier() || !sendByte(0x10, &tagUNITPARAMETER::iiSwitch, on ? 1 : 0)) return 0;
  setting_.iiSwitch = on ? 1 : 0;
  return 1;
}

int CSovCtrl::SetIIGain(int value) {
  if (!hasImageIntensifier() || !sendByte(0x20, &tagUNITPARAMETER::iiGain, static_cast<uint8_t>(value))) return 0;
  setting_.iiGain = static_cast<uint8_t>(value);
  return 1;
}

int CSovCtrl::SetAmpGain(int value) {
  uint8_t returned = 0;
  if (!sendByte(0x40, &tagUNITPARAMETER::ampGain, static_cast<uint8_t>(value), &returned)) return 0;
  // Stores what the record holds after the call, not the value asked for.
  setting_.ampGain = returned;
  return 1;
}

int CSovCtrl::SetExposure(int ms) {
  tagUNITPARAMETER r{};
  r.maskB = 0x03;
  r.exposureMs = static_cast<uint16_t>(ms);
  int ok = send(r);
  // Taken from the record even when the send failed; the result is 1 only if the command succeeded
  // and the exposure still equals the one requested.
  setting_.exposure = r.exposureMs;
  return ok && r.exposureMs == static_cast<uint16_t>(ms) ? 1 : 0;
}

int CSovCtrl::SetDelay(int value) {
  tagUNITPARAMETER r{};
  r.maskB = 0x0C;
  r.delay = static_cast<uint16_t>(value);
  if (!send(r)) return 0;
  setting_.delay = static_cast<uint16_t>(value);
  return 1;
}

// Gives 0 when the unit cannot be read, and does not touch the stored exposure.
int CSovCtrl::ReadExposure() {
  tagUNITPARAMETER r{};
  return receive(r) ? r.exposureMs : 0;
}

int CSovCtrl::WriteIOData(uint8_t data, int value) {
  tagUNITPARAMETERB r{};
  r.maskA = 0x60;
  r.ioPortValue = static_cast<uint8_t>(value | 1);
  // Bit 0 belongs to the image intensifier, so the caller's bit is replaced by its state, and the
  // line above forces bit 0 of value on. With the intensifier in use and on, data 0x06 goes out as
  // 0x07; with it off, 0x07 goes out as 0x06.
  r.ioPortData = static_cast<uint8_t>((data & ~1u) | (setting_.useII && setting_.iiSwitch ? 1u : 0u));
  uint16_t status = binding_ ? binding_->SendParameterB(scsiId_, &r) : kStatusMissing;
  if (status != kStatusDone) {
    owner_->setLastError(status);
    return 0;
  }
  // Gives the port its configured time before the caller goes on.
  plat::sleepMs(setting_.ioDataWait);
  return 1;
}

// Changes just the stored setting; nothing is sent to the unit.
int CSovCtrl::SetInterval(int seconds) {
  setting_.interval = static_cast<uint16_t>(seconds);
  return 1;
}

int CSovCtrl::SetUseInterval(int on) {
  setting_.useInterval = on ? 1 : 0;
  return 1;
}

namespace {

// A plug-in command that sets the fields of flag; the flag goes out as a 16-bit value.
tagSPECTPARAMETER spectCommand(uint16_t flag) {
  tagSPECTPARAMETER p{};
  // Copies the flag over the first two bytes of the zeroed record, so callers set their field
  // afterwards.
  memcpy(&p, &flag, sizeof flag);
  return p;
}

}  // namespace

int CSovCtrl::SetGrating(int grating) {
  if (grating == setting_.grating) return 1;
  owner_->enableControlPanel(false);
  tagSPECTPARAMETER p = spectCommand(SPECT_FLAG_GRATING);
  p.grating = grating;
  tagSPECTPARAMETER now{};
  // The values are read back rather than assumed, and the wavelength is taken along with the
  // grating. If either call fails, both settings keep their old values. The control panel is
  // disabled meanwhile and enabled again on both paths.
  if (spectrograph_.Send(&p) == 0 && spectrograph_.GetCurrent(&now) == 0) {
    setting_.spectWavelength = now.wavelength;
    setting_.grating = static_cast<uint8_t>(now.grating);
  }
  owner_->enableControlPanel(true);
  return 1;
}

int CSovCtrl::SetMode(int mode) {
  if (mode == setting_.spectMode) return 1;
  owner_->enableControlPanel(false);
  tagSPECTPARAMETER p = spectCommand(SPECT_FLAG_MODE);
  p.mode = mode;
  tagSPECTPARAMETER now{};
  // As in SetGrating, the mode stored is the one the plug-in reports after the command.
  if (spectrograph_.Send(&p) == 0 && spectrograph_.GetCurrent(&now) == 0)
    setting_.spectMode = static_cast<uint8_t>(now.mode);
  owner_->enableControlPanel(true);
  return 1;
}

// Only sends the command; the stored spectWavelength is not updated here.
int CSovCtrl::SetWavelength(double nm) {
  tagSPECTPARAMETER p = spectCommand(SPECT_FLAG_WAVELENGTH);
  p.wavelength = nm;
  return spectrograph_.Send(&p) == 0 ? 1 : 0;
}

int CSovCtrl::SetEntranceSlit(int um) {
  tagSPECTPARAMETER p = spectCommand(SPECT_FLAG_ENTRANCE_SLIT);
  p.entranceSlit = um;
  return spectrograph_.Send(&p) == 0 ? 1 : 0;
}

int CSovCtrl::SendAll() {
  tagUNITPARAMETER r{};
  // 0xB7 is 0x37 with bit 0x80 added, a bit that SetTrigger also sends; it is left out for the
  // internal trigger.
  r.maskA = setting_.trigger == kTriggerInternal ? 0x37 : 0xB7;
  r.maskB = 0x3F;
  fillTrigger(r, setting_.trigger);
  r.polarity = setting_.polarity;
  r.shutter = setting_.shutter ? 1 : 0;
  r.iiSwitch = setting_.iiSwitch ? 1 : 0;
  r.iiGain = setting_.iiGain;
  r.ampGain = static_cast<uint8_t>(setting_.ampGain);
  r.exposureMs = setting_.exposure;
  r.delay = setting_.delay;
  r.adClock = setting_.adClock;
  if (!send(r)) return 0;
  // These three are taken back from the record, so the settings follow any value changed during
  // the call.
  setting_.exposure = r.exposureMs;
  setting_.delay = r.delay;
  setting_.adClock = r.adClock;
  return 1;
}

}  // namespace orvex::device
