/*
 * Drives an optical channel switch over GPIB, and offers a simulated one kept in memory behind the
 * same interface. The base class holds the shared state (handle, name, channel table, wait time,
 * in-use flag) and moves settings to and from an ini file through the virtual channel, wavelength
 * and model calls. For the real switch a command goes out through write, waits, comes back through
 * read and is then parsed. Open has to succeed first, because it provides the handle and fills the
 * channel table. Channels count from 0 in the code but from 1 in the instrument's commands and the
 * CH keys. The lock is recursive because locked methods call one another.
 */
#include "modules/specan/switch/optical_switch.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "platform/binding.h"
#include "platform/clock.h"
#include "platform/cnumber.h"
#include "platform/gpib/gpib_api.h"
#include "platform/profile.h"

namespace orvex::specan {

// One interface object serves every switch that was given none of its own. It is built on the
// first call, with the folder of the module that contains this function.
gpib::Api& SwitchGpibApi() {
  static gpib::Api api(platform::moduleFolderOf(reinterpret_cast<const void*>(&SwitchGpibApi)));
  return api;
}

// ---- COpticalSwitch ----

COpticalSwitch::COpticalSwitch(gpib::Api* api) : api_(api) {}
COpticalSwitch::~COpticalSwitch() = default;

gpib::Api& COpticalSwitch::api() { return api_ ? *api_ : SwitchGpibApi(); }

void COpticalSwitch::pause(int ms) {
  if (ms > 0) platform::sleepMs(static_cast<uint32_t>(ms));
}

// The view pointer is loaded once, so the null test and the call use the same value. Without a
// view nothing is shown.
void COpticalSwitch::showChannel(int channel) {
  if (COpticalSwitchView* v = view_.load()) v->ShowChannel(channel);
}

// Returns 0 and leaves out untouched while the table is empty, as it is after Close.
BOOL COpticalSwitch::GetChannelTable(ChannelTable& out) {
  std::lock_guard<std::recursive_mutex> g(lock_);
  if (channelTable_.empty()) return 0;
  out = channelTable_;
  return 1;
}

// An empty table is refused, since empty means "no table" to GetChannelTable. The length is not
// compared with ChannelCount here; loadSettings replaces a table of another length.
BOOL COpticalSwitch::SetChannelTable(const ChannelTable& in) {
  std::lock_guard<std::recursive_mutex> g(lock_);
  if (in.empty()) return 0;
  channelTable_ = in;
  return 1;
}

int COpticalSwitch::GetReferenceChannel() {
  std::lock_guard<std::recursive_mutex> g(lock_);
  return referenceChannel_;
}

void COpticalSwitch::SetReferenceChannel(int channel) {
  std::lock_guard<std::recursive_mutex> g(lock_);
  referenceChannel_ = channel;
}

// Returns -2 when the device cannot be reached and -1 when it answers but its model is still
// unknown; a derived Open does the identification. device_ is set only at the end, so a failed
// attempt leaves it at -1.
int COpticalSwitch::Open(const std::string& deviceName) {
  std::lock_guard<std::recursive_mutex> g(lock_);
  device_ = -1;
  deviceName_.clear();
  gpib::Status st;
  const int ud = api().find(deviceName.c_str(), &st);
  if (ud < 0 || (st.sta & ERR)) return -2;
  // A handle alone does not prove that an instrument is present, so a serial poll tests it. If the
  // poll fails, the handle is released before returning.
  char poll = 0;
  st = api().rsp(ud, &poll);
  pause(waitTime_);
  if (st.sta & ERR) {
    api().onl(ud, 0);
    return -2;
  }
  api().clr(ud);
  pause(waitTime_);
  int pad = 0;
  api().ask(ud, IbcPAD, &pad);
  address_ = pad;
  device_ = ud;
  deviceName_ = deviceName;
  return -1;
}

// Only the table is dropped here; releasing the handle is left to the derived class that uses it.
int COpticalSwitch::Close() {
  std::lock_guard<std::recursive_mutex> g(lock_);
  channelTable_.clear();
  return 1;
}

// The section is the model, a hyphen and the device name, for example "DUMMY-DUMMY" for the
// simulated switch. The model comes from the switch itself, so it must be open.
bool COpticalSwitch::settingsSection(const char* iniPath, std::string& section) {
  if (!iniPath || !*iniPath) return false;
  std::string model;
  // Without the model the section cannot be named.
  if (!GetModel(model)) return false;
  section = model + "-" + deviceName_;
  return true;
}

// Each value defaults to the present state, so a missing key keeps what the switch already has.
// Returns 0 only when the section cannot be named; a channel or wavelength the switch refuses
// still gives 1, but then the table and the view are left alone.
BOOL COpticalSwitch::loadSettings(const char* iniPath) {
  std::lock_guard<std::recursive_mutex> g(lock_);
  std::string section;
  if (!settingsSection(iniPath, section)) return 0;
  const std::string file = iniPath;
  // The wait time comes first because the commands sent below already pause by it.
  SetWaitTime(platform::profileInt(file, section, "WaitTime", waitTime_));
  int current = 0;
  if (!GetChannel(&current)) current = 0;
  const int channel = platform::profileInt(file, section, "ChannelSetting", current);
  const BOOL channelSet = SetChannel(channel);
  double nm = 0.0;
  if (!GetWavelength(&nm)) nm = 0.0;
  nm = platform::profileDouble(file, section, "WaveCalib", nm);
  const BOOL waveSet = channelSet ? SetWavelength(nm) : 0;
  if (channelSet && waveSet) {
    const int n = ChannelCount();
    // A table of the wrong length is rebuilt with every channel on before the keys CH1, CH2 and so
    // on are read over it.
    if (static_cast<int>(channelTable_.size()) != n) channelTable_.assign(static_cast<size_t>(n), 1);
    for (int i = 0; i < n; ++i) {
      const std::string key = platform::strformatC("CH%d", i + 1);
      channelTable_[static_cast<size_t>(i)] =
          platform::profileInt(file, section, key, static_cast<int>(channelTable_[static_cast<size_t>(i)])) != 0 ? 1 : 0;
    }
  }
  inUse_ = platform::profileInt(file, section, "Use", inUse_) != 0 ? 1 : 0;
  if (channelSet && waveSet)
    if (COpticalSwitchView* v = view_.load()) v->Refresh();
  return 1;
}

// Stops at the first value that cannot be read or written and returns 0; values written before
// that stay in the file.
BOOL COpticalSwitch::saveSettings(const char* iniPath) {
  std::lock_guard<std::recursive_mutex> g(lock_);
  std::string section;
  if (!settingsSection(iniPath, section)) return 0;
  const std::string file = iniPath;
  int channel = 0;
  if (!GetChannel(&channel) || !platform::writeProfileInt(file, section, "ChannelSetting", channel)) return 0;
  double nm = 0.0;
  if (!GetWavelength(&nm) || !platform::writeProfileDouble(file, section, "WaveCalib", nm, "%g")) return 0;
  for (size_t i = 0; i < channelTable_.size(); ++i)
    if (!platform::writeProfileInt(file, section, platform::strformatC("CH%d", static_cast<int>(i) + 1),
                                   channelTable_[i] ? 1 : 0))
      return 0;
  return platform::writeProfileInt(file, section, "Use", inUse_ ? 1 : 0) ? 1 : 0;
}

// ---- COpticalSwitchAQ3545 ----

COpticalSwitchAQ3545::COpticalSwitchAQ3545(gpib::Api* api) : COpticalSwitch(api) { hardware_ = 1; }

// After Close the handle is -1, so it is not released a second time. An interface passed to the
// constructor must outlive this object.
COpticalSwitchAQ3545::~COpticalSwitchAQ3545() {
  if (device_ != -1) api().onl(device_, 0);
}

// Accepts "C" followed by one to three digits and nothing else, and gives the channel counted from
// 0: with enough channels "C12" and "C012" both give 11, while "C", "C0" and "C1234" are refused.
// The result is written only on success, and channel may be null.
bool COpticalSwitchAQ3545::ParseChannelReply(const char* reply, int channels, int* channel) {
  if (!reply || reply[0] != 'C') return false;
  int value = 0, digits = 0;
  for (const char* p = reply + 1; *p; ++p) {
    // The limit of three digits also keeps value at 999 or less, so it cannot overflow.
    if (!std::isdigit(static_cast<unsigned char>(*p)) || ++digits > 3) return false;
    value = value * 10 + (*p - '0');
  }
  if (digits == 0 || value < 1 || value > channels) return false;
  if (channel) *channel = value - 1;
  return true;
}

// Only whole unsigned numbers pass: "W1550" gives 1550, but "W1550.5" is refused at the point.
bool COpticalSwitchAQ3545::ParseWavelengthReply(const char* reply, double* nm) {
  if (!reply || reply[0] != 'W' || !reply[1]) return false;
  double value = 0.0;
  for (const char* p = reply + 1; *p; ++p) {
    if (!std::isdigit(static_cast<unsigned char>(*p))) return false;
    value = value * 10.0 + (*p - '0');
  }
  // A very long row of digits can grow to infinity in a double.
  if (!std::isfinite(value)) return false;
  if (nm) *nm = value;
  return true;
}

// Returns the GPIB status word, or 0 without a device. The pause follows every command, so the
// switch has time before the next transfer.
int COpticalSwitchAQ3545::write(const char* text) {
  if (device_ == -1) return 0;
  std::string bytes = std::string(text) + "\r\n";
  gpib::Status st = api().wrt(device_, bytes.data(), static_cast<long>(bytes.size()));
  pause(waitTime_);
  return st.sta;
}

// Cuts the last two bytes, the line end: "C12\r\n" has a count of 5, so the string ends at index 3
// as "C12". Without a device the buffer is not touched, so callers must check that first or go
// through query.
int COpticalSwitchAQ3545::read(char* buffer, int size) {
  if (device_ == -1 || !buffer || size <= 0) return 0;
  std::memset(buffer, 0, static_cast<size_t>(size));
  gpib::Status st = api().rd(device_, buffer, size);
  // The count is held between 0 and size so that the index count - 2 stays inside the buffer.
  long count = st.cntl < 0 ? 0 : st.cntl > size ? size : st.cntl;
  // A failed read (time-out, no listener) brings no reply, whatever bytes came before.
  if ((st.sta & ERR) || count < 2) buffer[0] = '\0';
  else buffer[count - 2] = '\0';
  buffer[size - 1] = '\0';
  return st.sta;
}

// Empties the reply when there is no device, because callers pass uninitialised arrays and parse
// them straight away.
int COpticalSwitchAQ3545::query(const char* command, char* reply, int size) {
  if (device_ == -1) {
    if (reply && size > 0) reply[0] = '\0';
    return 0;
  }
  write(command);
  return read(reply, size);
}

BOOL COpticalSwitchAQ3545::GetChannel(int* channel) {
  std::lock_guard<std::recursive_mutex> g(lock_);
  char reply[kReplySize];
  query("C?", reply, kReplySize);
  return ParseChannelReply(reply, kChannels, channel) ? 1 : 0;
}

// Succeeds only when the switch itself reports the requested channel, and only then is the view
// told.
BOOL COpticalSwitchAQ3545::SetChannel(int channel) {
  std::lock_guard<std::recursive_mutex> g(lock_);
  if (device_ == -1 || channel < 0 || channel >= kChannels) return 0;
  int current = -1;
  if (!GetChannel(&current)) current = -1;
  write(platform::strformatC("C%d", channel + 1).c_str());
  // Allows 10 ms for each channel of travel: from 2 to 7 waits 50 ms. An unknown position counts
  // as -1, so going to 7 then waits 80 ms.
  pause(std::abs(current - channel) * 10);
  char reply[kReplySize];
  read(reply, kReplySize);
  int reached = -1;
  bool parsed = ParseChannelReply(reply, kChannels, &reached);
  // Asks again only while the reply cannot be parsed; a valid reply naming another channel ends
  // the loop and fails below.
  for (int i = 0; !parsed && i < kMaxRequeries; ++i) {
    pause(kRequeryPauseMs);
    query("C?", reply, kReplySize);
    parsed = ParseChannelReply(reply, kChannels, &reached);
  }
  if (!parsed || reached != channel) return 0;
  showChannel(channel);
  return 1;
}

BOOL COpticalSwitchAQ3545::NextChannel() {
  std::lock_guard<std::recursive_mutex> g(lock_);
  int current = 0;
  if (!GetChannel(&current)) return 0;
  // The remainder wraps the last channel round to 0.
  return SetChannel((current + 1) % kChannels);
}

BOOL COpticalSwitchAQ3545::PreviousChannel() {
  std::lock_guard<std::recursive_mutex> g(lock_);
  int current = 0;
  if (!GetChannel(&current)) return 0;
  return SetChannel(current <= 0 ? kChannels - 1 : current - 1);
}

BOOL COpticalSwitchAQ3545::Reset() {
  std::lock_guard<std::recursive_mutex> g(lock_);
  char reply[kReplySize];
  // The answer to the reset is read and discarded, so that the next read belongs to the channel
  // query.
  query("RESET", reply, kReplySize);
  query("C?", reply, kReplySize);
  int channel = -1;
  if (!ParseChannelReply(reply, kChannels, &channel)) return 0;
  showChannel(channel);
  return 1;
}

BOOL COpticalSwitchAQ3545::GetWavelength(double* nm) {
  std::lock_guard<std::recursive_mutex> g(lock_);
  char reply[kReplySize];
  query("W?", reply, kReplySize);
  return ParseWavelengthReply(reply, nm) ? 1 : 0;
}

BOOL COpticalSwitchAQ3545::SetWavelength(double nm) {
  std::lock_guard<std::recursive_mutex> g(lock_);
  // The range is checked before the cast, since converting a double that does not fit into int is
  // undefined. NaN and infinity are refused too.
  if (!std::isfinite(nm) || nm < -2147483648.0 || nm >= 2147483648.0) return 0;
  char reply[kReplySize];
  // The fraction is dropped, so 1550.9 is sent as "W1550". Success needs only a reply starting
  // with "W"; the value in it is not compared.
  query(platform::strformatC("W%d", static_cast<int>(std::trunc(nm))).c_str(), reply, kReplySize);
  return reply[0] == 'W' ? 1 : 0;
}

BOOL COpticalSwitchAQ3545::GetModel(std::string& model) {
  std::lock_guard<std::recursive_mutex> g(lock_);
  // This check is needed because read would leave the reply uninitialised without a device.
  if (device_ == -1) return 0;
  char reply[kReplySize];
  write("MODEL?");
  // The model query needs an extra pause between command and reply, which is why it does not go
  // through query.
  pause(kModelPauseMs);
  read(reply, kReplySize);
  if (!reply[0]) return 0;
  model = reply;
  return 1;
}

BOOL COpticalSwitchAQ3545::GetError(std::string& text) {
  std::lock_guard<std::recursive_mutex> g(lock_);
  char reply[kReplySize];
  query("ERR?", reply, kReplySize);
  if (!reply[0]) return 0;
  text = reply;
  return 1;
}

// Returns -2 when unreachable, -1 when the model is missing or different, and 1 when identified.
// After -1 the handle stays open until Close or the destructor releases it.
int COpticalSwitchAQ3545::Open(const std::string& deviceName) {
  std::lock_guard<std::recursive_mutex> g(lock_);
  identified_ = false;
  const int opened = COpticalSwitch::Open(deviceName);
  // The base returns -1 even when it reached the device, so only -2 counts as failure here.
  if (opened == -2) return -2;
  std::string model;
  if (!GetModel(model) || strcasecmp(model.c_str(), "AQ3545(01)") != 0) return -1;
  channelTable_.assign(kChannels, 1);
  char reply[kReplySize];
  query("C?", reply, kReplySize);
  inUse_ = 1;
  identified_ = true;
  return 1;
}

int COpticalSwitchAQ3545::Close() {
  std::lock_guard<std::recursive_mutex> g(lock_);
  COpticalSwitch::Close();
  if (device_ != -1) api().onl(device_, 0);
  // Marks the handle as gone, so a second Close or the destructor does not release it again.
  device_ = -1;
  deviceName_.clear();
  return 1;
}

// ---- COpticalSwitchDummy ----

COpticalSwitchDummy::COpticalSwitchDummy() : COpticalSwitch(nullptr) { hardware_ = 0; }

BOOL COpticalSwitchDummy::GetChannel(int* channel) {
  std::lock_guard<std::recursive_mutex> g(lock_);
  if (channel) *channel = channel_;
  return 1;
}

BOOL COpticalSwitchDummy::SetChannel(int channel) {
  std::lock_guard<std::recursive_mutex> g(lock_);
  channel_ = channel;
  showChannel(channel);
  return 1;
}

BOOL COpticalSwitchDummy::NextChannel() {
  std::lock_guard<std::recursive_mutex> g(lock_);
  return SetChannel((channel_ + 1) % kChannels);
}

BOOL COpticalSwitchDummy::PreviousChannel() {
  std::lock_guard<std::recursive_mutex> g(lock_);
  return SetChannel(channel_ <= 0 ? kChannels - 1 : channel_ - 1);
}

BOOL COpticalSwitchDummy::GetWavelength(double* nm) {
  std::lock_guard<std::recursive_mutex> g(lock_);
  if (nm) *nm = wavelength_;
  return 1;
}

BOOL COpticalSwitchDummy::SetWavelength(double nm) {
  std::lock_guard<std::recursive_mutex> g(lock_);
  wavelength_ = nm;
  return 1;
}

// Takes no lock because it touches no member.
BOOL COpticalSwitchDummy::GetModel(std::string& model) {
  model = "DUMMY";
  return 1;
}

BOOL COpticalSwitchDummy::GetError(std::string& text) {
  text = "OK";
  return 1;
}

// Only the name "DUMMY" is accepted. Success is 0 here but 1 for the real switch, so callers
// cannot test for a positive result alone. Each Open starts again at channel 0 and 350.0.
int COpticalSwitchDummy::Open(const std::string& deviceName) {
  std::lock_guard<std::recursive_mutex> g(lock_);
  if (deviceName != "DUMMY") return -2;
  channelTable_.assign(kChannels, 1);
  address_ = 99;
  deviceName_ = deviceName;
  wavelength_ = 350.0;
  channel_ = 0;
  inUse_ = 1;
  return 0;
}

// Empties the table only; channel and wavelength keep their values until the next successful Open.
int COpticalSwitchDummy::Close() { return COpticalSwitch::Close(); }

}  // namespace orvex::specan
