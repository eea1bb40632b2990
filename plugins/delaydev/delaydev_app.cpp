/*
 * Runs a four-channel delay generator for the host: it opens the instrument, keeps its settings in
 * a file and in record_, and answers the host's capability and action codes. Open comes first, as
 * it makes the command layer, the record and the windows and sets the handle last. The single-item
 * writes change record_ for good only when the instrument took the value, so that it mirrors the
 * instrument. Values from the file pass through SettingsReader and the record's checking setters,
 * and a refused one leaves the value in force. ExitInstance saves and takes everything down.
 */
#include "plugins/delaydev/delaydev_app.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>

#include "platform/binding.h"
#include "platform/cnumber.h"
#include "platform/profile.h"

namespace orvex::delaydev {
namespace {

namespace plat = orvex::platform;

constexpr const char* kSection = "DELAYDEV_DLL_INITIALIZE_SECTION";
constexpr int kFailure = 1;  // the failure value of the action handler
// The find action's answer for a name it does not know.
constexpr int kNotFound = 0xFFFF;
const char kLetters[4] = {'A', 'B', 'C', 'D'};
// Outputs are numbered from 1, so entry 0 is only a filler. The names are part of the settings
// keys: changing one would cut off the values already stored under it.
const char* const kOutputNames[8] = {"", "T0", "A", "B", "AB", "C", "D", "CD"};

// While this is null, Open succeeds without windows.
DialogManagerFactory g_factory = nullptr;

HINSTANCE ownInstance() { return plat::instanceOf(reinterpret_cast<const void*>(&ownInstance)); }

// Zeroes size bytes of buffer and copies at most size - 1 characters of text.
void copyName(void* buffer, int size, const char* text) {
  // size must be at least 1, which each caller checks first. Since the last byte stays zero, a cut
  // name is still terminated: "APPLY" in 4 bytes becomes "APP".
  std::memset(buffer, 0, static_cast<size_t>(size));
  std::strncpy(static_cast<char*>(buffer), text, static_cast<size_t>(size - 1));
}

// Puts one name into a key pattern: "CHANNEL_%s_DELAY_TIME" with "A" gives CHANNEL_A_DELAY_TIME.
std::string key(const char* format, const char* part) { return plat::strformatC(format, part); }
std::string letter(int d) { return std::string(1, kLetters[d]); }

// The longest delay the five time fields hold.
constexpr double kMaxDelaySeconds = 999.999999999995;

// A line of the plug-in's own on the standard error stream (no entry point shows a box).
void report(const std::string& text) { std::fprintf(stderr, "Delaydev: %s\n", text.c_str()); }

// The numbers of one section of the settings file. A value must be a finite decimal number
// within its range; anything else is refused with a line naming the file, the section, the
// key and its text, and the value in force stays, as for a missing key.
class SettingsReader {
 public:
  SettingsReader(std::string file, std::string section) : file_(std::move(file)), section_(std::move(section)) {}

  // The key's number; false when the key is missing or empty (quietly) or holds no finite
  // number (reported, kept named).
  bool number(const std::string& k, double& v, const std::string& kept) const {
    std::string text = plat::profileString(file_, section_, k);
    if (text.empty()) return false;
    if (plat::parseFiniteDecimalC(text, v)) return true;
    refuse(k, "not a finite number", kept);
    return false;
  }
  // A whole number lo to hi into value; false (value as it was) otherwise. range: how the
  // refusal names the range (null: "outside its range").
  bool whole(const std::string& k, int& value, int lo, int hi, const char* range = nullptr) const {
    // Read as a double first, so that a fraction is refused and not cut off: with the range 0 to
    // 30, "15" is taken, while "3.5" and "31" leave value as it was.
    double v = 0;
    if (!number(k, v, std::to_string(value))) return false;
    if (v != std::floor(v)) {
      refuse(k, "not a whole number", std::to_string(value));
      return false;
    }
    // Tested before the conversion, because turning a double outside the range of int into an int
    // is undefined.
    if (v < lo || v > hi) {
      refuse(k, range ? range : "outside its range", std::to_string(value));
      return false;
    }
    value = static_cast<int>(v);
    return true;
  }
  // An integer that a checking setter takes (false: refused, the current value stays).
  template <typename Set>
  void setWhole(const std::string& k, int current, Set set) const {
    // Passes the full range of int, leaving the real limits to the setter. A number that whole()
    // refuses has already been reported, so only a refusal by the setter is reported here.
    int v = current;
    if (whole(k, v, INT_MIN, INT_MAX) && !set(v)) refuse(k, "outside its range", std::to_string(current));
  }
  // A number that a checking setter of field takes; field is put back when it refuses.
  template <typename Set>
  void setNumber(const std::string& k, double& field, Set set) const {
    // field is the member that set changes, so its value is taken before the call.
    double v = 0, current = field;
    std::string kept = plat::strformatC("%lf", current);
    if (!number(k, v, kept)) return;
    if (!set(v)) {
      field = current;  // a setter that clamps has stored its bound
      refuse(k, "outside its range", kept);
    }
  }
  // A delay in seconds, 0 to 999.999999999995, into the delay's five fields (picoseconds
  // cut to a multiple of 5).
  void setDelay(const std::string& k, tagDG535PARAM& r, int channel) const {
    double v = 0;
    std::string kept = r.delayText(channel);
    if (!number(k, v, kept)) return;
    if (v < 0.0 || v > kMaxDelaySeconds) {
      refuse(k, "outside 0 to 999.999999999995 s", kept);
      return;
    }
    // Twelve decimals reach down to one picosecond. The comparison turns a stored "-0", which
    // passes the range test, into plain 0, so that no minus sign gets into the delay text.
    r.setDelayText(channel, plat::strformatC("%.12lf", v == 0.0 ? 0.0 : v).c_str());
  }
  // Reads the text again, so that the report quotes what stands in the file.
  void refuse(const std::string& k, const char* why, const std::string& kept) const {
    std::string text = plat::profileString(file_, section_, k);
    report(plat::strformatC("%s [%s] %s=%s is refused (%s); %s is used", file_.c_str(), section_.c_str(), k.c_str(),
                            text.c_str(), why, kept.c_str()));
  }

 private:
  std::string file_;
  std::string section_;
};

}  // namespace

// Must be called before Open for the plug-in to have windows.
void setDialogManagerFactory(DialogManagerFactory factory) { g_factory = factory; }

// The file name is joined on directly, so the folder must end with its separator.
CDelaydevApp::CDelaydevApp(const std::string& profileFolder) : profile_(profileFolder + "Delaydev.INI") {}

CDelaydevApp::~CDelaydevApp() = default;

// ---- open, close, windows --------------------------------------------------------

int CDelaydevApp::DEV_OpenEx(const tagDEVOPENINFO* info) {
  // Answers the handle, or 0 on failure. While one is open, a further call returns the same handle
  // without contacting the instrument or looking at the new window or callback.
  if (!info) return 0;
  if (handle_ > 0) return handle_;
  if (Open(info->hWnd) != 0) return 0;
  // Copied only after success, so a failed open does not replace the stored callback. Busy reports
  // sent during Open do not reach this caller's callback yet.
  std::memcpy(&openInfo_, info, sizeof openInfo_);
  return handle_;
}

// Only checks the handle. The instrument, the record and the windows stay until ExitInstance, so
// the next DEV_OpenEx gets the same handle at once.
int CDelaydevApp::DEV_CloseEx(int handle) const { return matches(handle) ? 0 : -1; }

HWND CDelaydevApp::DEV_SetupPlugIn(int handle) {
  if (!matches(handle) || !dialogs_) return 0;
  return dialogs_->showSetupWindow(hostWindow_);
}

HWND CDelaydevApp::DEV_CreateUI(int handle) {
  if (!matches(handle) || !dialogs_) return 0;
  return dialogs_->showDelayWindow(hostWindow_);
}

// Ends the setup window and leaves the delay window alone. The answer is -1 when there are no
// windows or none could be ended.
int CDelaydevApp::DEV_DestroyUI(int handle) {
  if (!matches(handle)) return 0;
  if (!dialogs_ || !dialogs_->endSetupWindow()) return -1;
  return 0;
}

// Answers 0 when open and -1 otherwise. The order matters: the pauses are set before the
// instrument is contacted, the record is filled before the windows get it, and the handle is set
// once nothing can fail any more.
int CDelaydevApp::Open(HWND hostWindow) {
  if (!hostWindow) return -1;
  hostWindow_ = hostWindow;
  // What a failed open puts back: the pauses, the default references and the record, so
  // that it leaves nothing half set up (the command layer goes, as the next open makes one).
  const int sendSleep = CGpibDevice::sendSleepMs(), enterSleep = CGpibDevice::enterSleepMs();
  const int miscSleep = miscSleepMs_;
  const tagDG535PARAM references = tagDG535PARAM::defaults();
  const bool hadRecord = record_ != nullptr;
  const tagDG535PARAM recordBefore = hadRecord ? *record_ : references;
  auto fail = [&](const std::string& why) {
    report("not opened: " + why);
    control_.reset();
    // An existing record is overwritten in place, not replaced, because windows made by an earlier
    // open were given a reference to it.
    if (hadRecord) *record_ = recordBefore;
    else record_.reset();
    tagDG535PARAM scratch = references;
    // Loading settings can change the default references through setReference. Setting the saved
    // ones on a throwaway record puts those defaults back without touching record_.
    for (int d = 0; d < 4; ++d) scratch.setReference(delayChannelOf(d), references.refChannel[d]);
    CGpibDevice::setSendSleepMs(sendSleep);
    CGpibDevice::setEnterSleepMs(enterSleep);
    miscSleepMs_ = miscSleep;
    return -1;
  };

  // A command layer left by an earlier success is used again; after a failed open there is none,
  // and a new one is made.
  if (!control_) {
    control_ = std::make_unique<CDG535Control>();
    control_->setBusyNotifier([this](int busy) { NotifyBusy(busy); });
  }
  SettingsReader ini(profile_, kSection);
  // Pauses 0 to 1000 ms; a value outside (negative included) keeps the one in force.
  const std::string sleepRange = plat::strformatC("outside 0 to %d ms", CGpibDevice::kMaxSleepMs);
  // whole() leaves current untouched when the key is missing or refused, so the result is either
  // the file's value or the pause already in force. A stored 1500 is reported, and the old pause
  // stays.
  auto sleep = [&](const char* name, int current) {
    ini.whole(name, current, 0, CGpibDevice::kMaxSleepMs, sleepRange.c_str());
    return current;
  };
  CGpibDevice::setSendSleepMs(sleep("DG535_SEND_SLEEP", CGpibDevice::sendSleepMs()));
  CGpibDevice::setEnterSleepMs(sleep("DG535_ENTER_SLEEP", CGpibDevice::enterSleepMs()));
  miscSleepMs_ = sleep("DG535_MISC_SLEEP", miscSleepMs_);
  int address = 15;
  // The address serves only to form the handle below; Connect finds the instrument by its device
  // name.
  ini.whole("DG535_GPIB_ADDRESS", address, 0, 30, "not a primary address 0 to 30");
  std::string name = plat::profileString(profile_, kSection, "DG535_GPIB_DeviceName", "DEV15");
  // The default above covers a missing key; this covers a key that is there but empty.
  if (name.empty()) name = "DEV15";

  if (!control_->Connect(name.c_str())) return fail("no DG535 answers as \"" + name + "\"");
  if (!record_) record_ = std::make_unique<tagDG535PARAM>(tagDG535PARAM::defaults());

  // The first exchanges with the instrument must go through: one that stopped answering
  // (or answers without END) leaves neither a handle nor a settings file holding half a state.
  int initialize = 1;
  // Not 0, which is also the value for a missing key: the instrument's present settings are read
  // and become the file's. 0: the file's settings are sent to the instrument. The first open thus
  // adopts what the instrument holds, and later ones restore what was saved.
  ini.whole("DELAYDEV_DO_INITIALIZE", initialize, INT_MIN, INT_MAX);
  if (initialize != 0) {
    // Only a negative result stops the open, here and for WriteAll below; a positive one lets it
    // go on.
    if (control_->ReadAll(record_.get()) < 0)
      return fail("the DG535 \"" + name + "\" stopped answering while its settings were read");
    SaveSettings();
    // Cleared after the settings are saved, so that a 0 in the file means there is a saved state
    // to send.
    plat::writeProfileInt(profile_, kSection, "DELAYDEV_DO_INITIALIZE", 0);
  } else {
    LoadSettings();
    if (control_->WriteAll(record_.get(), 1, 1) < 0)
      return fail("the DG535 \"" + name + "\" stopped answering while the settings of " + profile_ +
                  " were sent");
  }

  // The windows are made once and kept for later opens. If they cannot be created, the manager is
  // dropped again, so that the next open makes a new one.
  if (!dialogs_ && g_factory) {
    dialogs_ = g_factory(*this, *record_);
    if (!dialogs_) return fail("the plug-in's windows could not be made");
    if (!dialogs_->create(hostWindow_)) {
      dialogs_.reset();
      return fail("the plug-in's windows could not be made");
    }
  }
  if (dialogs_) {
    // A delay row without a key counts as visible.
    int flags[4];
    for (int d = 0; d < 4; ++d)
      flags[d] = plat::profileInt(profile_, kSection, key("DELAYDEV_DELAY_%s_VISIBLE", letter(d).c_str()), 1);
    dialogs_->setRowFlags(flags);
    // A position counts only when both coordinates are present; with one missing, the window is
    // left where it is.
    auto position = [&](const char* kx, const char* ky, auto set) {
      std::string x = plat::profileString(profile_, kSection, kx), y = plat::profileString(profile_, kSection, ky);
      if (!x.empty() && !y.empty()) set(plat::toIntC(x.c_str()), plat::toIntC(y.c_str()));
    };
    position("DELAYDEV_SETUPDIALOG_POS_X", "DELAYDEV_SETUPDIALOG_POS_Y",
             [&](int x, int y) { dialogs_->setDelayWindowPosition(x, y); });
    position("DELAYDEV_DETAILSETUPDIALOG_POS_X", "DELAYDEV_DETAILSETUPDIALOG_POS_Y",
             [&](int x, int y) { dialogs_->setSetupWindowPosition(x, y); });
  }
  // One more than the address, so that address 0 still gives a handle above 0, which DEV_OpenEx
  // takes as "open": 0 gives 1, 15 gives 16 and 30 gives 31.
  handle_ = static_cast<int16_t>(address + 1);
  return 0;
}

// The settings and window positions are saved while their objects still exist. The windows go
// before the record they refer to.
void CDelaydevApp::ExitInstance() {
  if (record_) SaveSettings();
  if (dialogs_) {
    int flags[4];
    dialogs_->rowFlags(flags);
    for (int d = 0; d < 4; ++d)
      plat::writeProfileInt(profile_, kSection, key("DELAYDEV_DELAY_%s_VISIBLE", letter(d).c_str()), flags[d]);
    int x = 0, y = 0;
    // When no position is reported, the two keys keep what an earlier run stored.
    if (dialogs_->delayWindowPosition(x, y)) {
      plat::writeProfileInt(profile_, kSection, "DELAYDEV_SETUPDIALOG_POS_X", x);
      plat::writeProfileInt(profile_, kSection, "DELAYDEV_SETUPDIALOG_POS_Y", y);
    }
    if (dialogs_->setupWindowPosition(x, y)) {
      plat::writeProfileInt(profile_, kSection, "DELAYDEV_DETAILSETUPDIALOG_POS_X", x);
      plat::writeProfileInt(profile_, kSection, "DELAYDEV_DETAILSETUPDIALOG_POS_Y", y);
    }
    dialogs_->destroy();
    dialogs_.reset();
  }
  control_.reset();
  record_.reset();
}

// ---- operations -------------------------------------------------------------------

int CDelaydevApp::WriteDelay(tagDG535PARAM* record, int channel) {
  // Answers -2 for a null record and -1 when nothing is open, else the command layer's result. On
  // success only this channel's delay is copied into record_; whatever else the caller's record
  // holds stays out of it.
  if (!record) return -2;
  if (!control_ || !record_) return -1;
  int r = control_->WriteDelay(record, channel);
  if (r == 0) record_->setDelayText(channel, record->delayText(channel).c_str());
  return r;
}

// Takes an index 0 to 3 for the delays A to D; any other answers 1. The new text goes into record_
// itself, as that is the record sent, so a copy is taken first and put back when the write does
// not answer 0.
int CDelaydevApp::ApplyDelayText(int delayIndex, const char* secondsText) {
  if (delayIndex < 0 || delayIndex > 3) return 1;
  if (!control_ || !record_) return -1;
  int channel = delayChannelOf(delayIndex);
  tagDG535PARAM copy = *record_;
  record_->setDelayText(channel, secondsText);
  int r = control_->WriteDelay(record_.get(), channel);
  if (r != 0) record_->copyFrom(copy);
  return r;
}

// Fills the caller's record from the instrument; record_ is not updated.
int CDelaydevApp::ReadDelay(tagDG535PARAM* record, int channel) {
  if (!record) return -2;
  return control_ ? control_->ReadDelay(record, channel) : -1;
}

int CDelaydevApp::WriteOutputItem(tagDG535PARAM* record, int channel, int item) {
  if (!record) return -2;
  if (!control_ || !record_) return -1;
  int r = control_->WriteOutputItem(record, channel, item);
  // Only the item just sent is copied, so that other changes in the caller's record, which the
  // instrument has not seen, stay out of record_. The channel test keeps the index within the
  // seven outputs.
  if (r == 0 && channel >= 1 && channel <= 7) {
    switch (item) {
      case kOutImpedance: record_->outImpedance[channel] = record->outImpedance[channel]; break;
      case kOutMode: record_->outMode[channel] = record->outMode[channel]; break;
      case kOutAmplitude: record_->outAmplitude[channel] = record->outAmplitude[channel]; break;
      case kOutOffset: record_->outOffset[channel] = record->outOffset[channel]; break;
      case kOutPolarity: record_->outPolarity[channel] = record->outPolarity[channel]; break;
    }
  }
  return r;
}

int CDelaydevApp::WriteTriggerItem(tagDG535PARAM* record, int item) {
  if (!record) return -2;
  if (!control_ || !record_) return -1;
  int r = control_->WriteTriggerItem(record, item);
  // As for the outputs, only the item that was sent is taken over. rate[0] holds the internal rate
  // and rate[1] the burst rate.
  if (r == 0) {
    switch (item) {
      case kTrigMode: record_->triggerMode = record->triggerMode; break;
      case kTrigRate: record_->rate[0] = record->rate[0]; break;
      case kTrigBurstRate: record_->rate[1] = record->rate[1]; break;
      case kTrigImpedance: record_->inputImpedance = record->inputImpedance; break;
      case kTrigLevel: record_->level = record->level; break;
      case kTrigSlope: record_->slope = record->slope; break;
      case kTrigBurstCount: record_->burstCount = record->burstCount; break;
      case kTrigBurstPeriod: record_->burstPeriod = record->burstPeriod; break;
    }
  }
  return r;
}

// Sends the delays of the caller's record but does not take them into record_, unlike WriteDelay.
int CDelaydevApp::WriteDelays(tagDG535PARAM* record) {
  if (!record) return -2;
  return control_ ? control_->WriteDelays(record, 0, 0) : -1;
}

int CDelaydevApp::ReadDelays(tagDG535PARAM* record) {
  if (!record) return -2;
  return control_ ? control_->ReadDelays(record) : -1;
}

int CDelaydevApp::WriteAll(tagDG535PARAM* record) {
  if (!record) return -2;
  return control_ ? control_->WriteAll(record, 0, 0) : -1;
}

// Here -2 means that nothing is open, where the write methods answer -1.
int CDelaydevApp::SingleShot() {
  if (!control_) return -2;
  return control_->SingleShot(record_.get());
}

void CDelaydevApp::RefreshWindows() {
  if (dialogs_) dialogs_->refresh(false);
}

void CDelaydevApp::RefreshDelayWindow() {
  if (dialogs_) dialogs_->refresh(true);
}

void CDelaydevApp::NotifyBusy(int busy) {
  if (!openInfo_.msgProc) return;
  // The callback gets the address of this local, which is valid only during the call, so it must
  // not keep the pointer.
  int value = busy;
  openInfo_.msgProc(ownInstance(), DEVMSG_BUSY, &value, 0, 0);
}

// ---- settings ---------------------------------------------------------------------

void CDelaydevApp::SaveSettings() {
  // Needs a record; both callers make sure of that. Each key written here must be spelt as in
  // LoadSettings, or the stored value would not be found again.
  tagDG535PARAM& r = *record_;
  auto putInt = [&](const std::string& k, int v) { plat::writeProfileInt(profile_, kSection, k, v); };
  auto putDouble = [&](const std::string& k, double v, const char* f) {
    plat::writeProfileDouble(profile_, kSection, k, v, f);
  };
  // Twelve decimals keep single picoseconds; the default six of "%lf" would cut a delay to
  // microseconds.
  for (int d = 0; d < 4; ++d)
    putDouble(key("CHANNEL_%s_DELAY_TIME", letter(d).c_str()), r.delaySeconds(delayChannelOf(d)), "%.12lf");
  for (int d = 0; d < 4; ++d) {
    putInt(key("CHANNEL_%s_DELAY_REF_CHANNEL", letter(d).c_str()), r.refChannel[d]);
    putInt(key("CHANNEL_%s_DELAY_REF_SIGN", letter(d).c_str()), r.sign[d]);
  }
  for (int c = 1; c <= 7; ++c) {
    const char* n = kOutputNames[c];
    putInt(key("CHANNEL_%s_OUTPUT_TERMINATION_IMPEDANCE", n), r.outImpedance[c]);
    putInt(key("CHANNEL_%s_OUTPUT_MODE", n), r.outMode[c]);
    putDouble(key("CHANNEL_%s_OUTPUT_AMPLITUDE", n), r.outAmplitude[c], "%lf");
    putDouble(key("CHANNEL_%s_OUTPUT_OFFSET", n), r.outOffset[c], "%lf");
    putInt(key("CHANNEL_%s_OUTPUT_POLARITY", n), r.outPolarity[c]);
  }
  // LoadSettings uses this very spelling, so both must be changed together, and files already
  // written would then lose their trigger mode.
  putInt("TRRIGER_MODE", r.triggerMode);
  putDouble("TRIGGER_INTERNAL_RATE", r.rate[0], "%lf");
  putDouble("TRIGGER_BURST_RATE", r.rate[1], "%lf");
  putInt("TRIGGER_BURST_COUNT", r.burstCount);
  putInt("TRIGGER_BURST_PERIOD", r.burstPeriod);
  putInt("TRIGGER_INPUT_IMPEDANCE", r.inputImpedance);
  putDouble("TRIGGER_EXTERNAL_LEVEL", r.level, "%lf");
  putInt("TRIGGER_EXTERNAL_SLOPE", r.slope);
}

// Changes only the record and sends nothing; Open follows it with WriteAll. A missing or refused
// key leaves the record's value, so a partly filled file still gives a complete record.
void CDelaydevApp::LoadSettings() {
  tagDG535PARAM& r = *record_;
  SettingsReader ini(profile_, kSection);
  for (int d = 0; d < 4; ++d) ini.setDelay(key("CHANNEL_%s_DELAY_TIME", letter(d).c_str()), r, delayChannelOf(d));
  for (int d = 0; d < 4; ++d) {
    int ch = delayChannelOf(d);
    ini.setWhole(key("CHANNEL_%s_DELAY_REF_CHANNEL", letter(d).c_str()), r.refChannel[d],
                 [&](int v) { return r.setReference(ch, v); });
    ini.setWhole(key("CHANNEL_%s_DELAY_REF_SIGN", letter(d).c_str()), r.sign[d],
                 [&](int v) { return r.setSign(ch, v); });
  }
  for (int c = 1; c <= 7; ++c) {
    const char* n = kOutputNames[c];
    ini.setWhole(key("CHANNEL_%s_OUTPUT_TERMINATION_IMPEDANCE", n), r.outImpedance[c],
                 [&](int v) { return r.setOutImpedance(c, v); });
    ini.setWhole(key("CHANNEL_%s_OUTPUT_MODE", n), r.outMode[c], [&](int v) { return r.setOutMode(c, v); });
    ini.setNumber(key("CHANNEL_%s_OUTPUT_AMPLITUDE", n), r.outAmplitude[c],
                  [&](double v) { return r.setOutAmplitude(c, v); });
    ini.setNumber(key("CHANNEL_%s_OUTPUT_OFFSET", n), r.outOffset[c], [&](double v) { return r.setOutOffset(c, v); });
    ini.setWhole(key("CHANNEL_%s_OUTPUT_POLARITY", n), r.outPolarity[c],
                 [&](int v) { return r.setOutPolarity(c, v); });
  }
  ini.setWhole("TRRIGER_MODE", r.triggerMode, [&](int v) { return r.setTriggerMode(v); });
  ini.setNumber("TRIGGER_INTERNAL_RATE", r.rate[0], [&](double v) { return r.setRate(0, v); });
  ini.setNumber("TRIGGER_BURST_RATE", r.rate[1], [&](double v) { return r.setRate(1, v); });
  ini.setWhole("TRIGGER_BURST_COUNT", r.burstCount, [&](int v) { return r.setBurstCount(v); });
  ini.setWhole("TRIGGER_BURST_PERIOD", r.burstPeriod, [&](int v) { return r.setBurstPeriod(v); });
  ini.setWhole("TRIGGER_INPUT_IMPEDANCE", r.inputImpedance, [&](int v) { return r.setInputImpedance(v); });
  ini.setNumber("TRIGGER_EXTERNAL_LEVEL", r.level, [&](double v) { return r.setLevel(v); });
  ini.setWhole("TRIGGER_EXTERNAL_SLOPE", r.slope, [&](int v) { return r.setSlope(v); });
}

// Answers 1 when the instrument took the set, else 0. The section's values go straight into
// record_, so a copy is kept for going back.
int CDelaydevApp::LoadDelaySet(const char* section) {
  if (!record_ || !control_) return 0;
  tagDG535PARAM& r = *record_;
  tagDG535PARAM copy = r;
  tagDG535PARAM zeros = tagDG535PARAM::defaults();
  SettingsReader ini(profile_, section);
  for (int d = 0; d < 4; ++d) {
    int ch = delayChannelOf(d);
    ini.setDelay(key("DELAY_%s_TIME", letter(d).c_str()), r, ch);
    ini.setWhole(key("DELAY_%s_REF_CHANNEL", letter(d).c_str()), r.refChannel[d],
                 [&](int v) { return r.setReference(ch, v); });
    ini.setWhole(key("DELAY_%s_REF_SIGN", letter(d).c_str()), r.sign[d], [&](int v) { return r.setSign(ch, v); });
  }
  // The default record is sent first, so that the new delays and references start from a known
  // state and do not build on the previous set.
  control_->WriteDelays(&zeros, 0, 0);
  int result = control_->WriteDelays(&r, 0, 0);
  // On a positive result the former record is restored and sent again by the same two steps; the
  // answer is still 0.
  if (result > 0) {
    r.copyFrom(copy);
    control_->WriteDelays(&zeros, 0, 0);
    control_->WriteDelays(&r, 0, 0);
  }
  return result == 0 ? 1 : 0;
}

// Writes the keys that LoadDelaySet reads, with twelve decimals so that picoseconds survive.
// Without a record it does nothing.
void CDelaydevApp::SaveDelaySet(const char* section) {
  if (!record_) return;
  const tagDG535PARAM& r = *record_;
  for (int d = 0; d < 4; ++d) {
    std::string l = letter(d);
    plat::writeProfileDouble(profile_, section, key("DELAY_%s_TIME", l.c_str()), r.delaySeconds(delayChannelOf(d)),
                             "%.12lf");
    plat::writeProfileInt(profile_, section, key("DELAY_%s_REF_CHANNEL", l.c_str()), r.refChannel[d]);
    plat::writeProfileInt(profile_, section, key("DELAY_%s_REF_SIGN", l.c_str()), r.sign[d]);
  }
}

// ---- capabilities -------------------------------------------------------------------

int CDelaydevApp::setValue(int channel, const double* seconds) {
  // Works on a scratch record, so that record_ changes only through WriteDelay and only on
  // success. 1.5e-6 s becomes the text "0.000001500000".
  tagDG535PARAM scratch = tagDG535PARAM::defaults();
  scratch.setDelayText(channel, plat::strformatC("%.12lf", *seconds).c_str());
  int r = WriteDelay(&scratch, channel);
  // Done after a failure too, which brings the windows back to the delay still in record_.
  RefreshWindows();
  // A delay the instrument refused or never heard is reported, so that the caller does
  // not take it as set.
  return r == 0 ? 0 : 9;
}

// Asks the instrument itself, not record_.
int CDelaydevApp::getValue(int channel, double* seconds) {
  tagDG535PARAM scratch = tagDG535PARAM::defaults();
  if (ReadDelay(&scratch, channel) != 0) return 9;  // nothing read: the caller's value stays
  *seconds = scratch.delaySeconds(channel);
  return 0;
}

// Answers 0 when done, 4 for a delay index above 3, 5 for an unknown code, 8 for a missing pointer
// or buffer and 9 when the instrument or a set failed. Code and index count by their low 16 bits,
// so an index of -1 becomes 65535 and is refused.
int CDelaydevApp::CapabilityHandler(int codeArg, int indexArg, void* ptr, int arg) {
  unsigned code = static_cast<unsigned>(codeArg) & 0xFFFF;
  unsigned index = static_cast<unsigned>(indexArg) & 0xFFFF;
  bool badIndex = index > 3;
  // The 0 for a bad index is only a placeholder: each case that uses channel tests badIndex first.
  int channel = badIndex ? 0 : delayChannelOf(static_cast<int>(index));
  switch (code) {
    case PICAP_COUNT:
      if (!ptr) return 8;
      *static_cast<int*>(ptr) = 4;
      return 0;
    case PICAP_NAME: {
      if (!ptr || arg <= 0) return 8;  // no buffer to write into
      if (badIndex) return 4;
      static const char* const names[4] = {"Channel A Delay", "Channel B Delay", "Channel C Delay",
                                           "Channel D Delay"};
      copyName(ptr, arg, names[index]);
      return 0;
    }
    case PICAP_TYPE:
      if (badIndex) return 4;
      if (!ptr) return 8;
      *static_cast<int*>(ptr) = 2;
      return 0;
    case PICAP_RANGE: {
      if (badIndex) return 4;
      if (!ptr) return 8;
      double* range = static_cast<double*>(ptr);
      range[0] = 0.0;
      // This is 999 in each of the five fields, from seconds down to picoseconds: 999.999999999999
      // s. The third value is the step, 5 ps.
      range[1] = 999.0 * (1.0 + 1e-3 + 1e-6 + 1e-9 + 1e-12);
      range[2] = 5e-12;
      return 0;
    }
    case PICAP_GETVALUE:
      if (!ptr) return 8;
      if (badIndex) return 4;
      return getValue(channel, static_cast<double*>(ptr));
    case 8:
      if (!ptr) return 8;
      *static_cast<int*>(ptr) = 9;
      return 0;
    case PICAP_SETVALUE:
      if (arg == 0) {
        if (!ptr) return 8;
        if (badIndex) return 4;
        return setValue(channel, static_cast<const double*>(ptr));
      }
      // Here ptr names a settings section and index selects load or save, not a delay, so badIndex
      // is not tested. Another index is accepted without effect.
      if (arg == 1) {
        if (!ptr) return 8;
        const char* section = static_cast<const char*>(ptr);
        if (index == PICAP_LOADSET) {
          if (!LoadDelaySet(section)) return 9;
          // Only after a successful load, when record_ holds the new delays to show.
          RefreshDelayWindow();
          return 0;
        }
        if (index == PICAP_SAVESET) SaveDelaySet(section);
        return 0;
      }
      return 0;
    case 2: case 4: case 5: case 9: case 11: case 12: case 16:
      return 1;
  }
  return 5;
}

// ---- actions ------------------------------------------------------------------------

int CDelaydevApp::execute(const char* text) {
  // Takes "APPLY(index,s,ms,us,ns,ps)" with index 0 to 3. "APPLY(0,1,2,3,4,5)" becomes
  // "001.002003004005", that is 1.002003004005 s on delay A.
  if (std::strncmp(text, "APPLY", 5) == 0) {
    const char* open = std::strchr(text, '(');
    if (!open) return kFailure;
    const char* p = open + 1;
    std::string index;
    while (*p && *p != ',') index += *p++;
    std::string fields[5];
    if (*p == ',') {
      ++p;
      int f = 0;
      for (; *p && *p != ')'; ++p) {
        if (*p == ',') {
          // Stops at a further comma after five fields, before f could index past the array.
          if (++f == 5) break;
        } else {
          fields[f] += *p;
        }
      }
    }
    int values[5];
    for (int f = 0; f < 5; ++f) {
      values[f] = plat::toIntC(fields[f].c_str());
      // A field must fit its three digits; anything else would be read as other units.
      if (values[f] < 0 || values[f] > 999) return kFailure;
    }
    // Each field is filled with zeros to three digits, because its place in the text gives its
    // unit: 5 us must read "000.000005000000".
    std::string seconds = plat::strformatC("%03d.%03d%03d%03d%03d", values[0], values[1], values[2], values[3],
                                           values[4]);
    return ApplyDelayText(plat::toIntC(index.c_str()), seconds.c_str()) == 0 ? 0 : kFailure;
  }
  if (std::strncmp(text, "SingleShot", 10) == 0) {
    // 12 is the ten letters and the two characters of "()". Only the length is tested, so a text
    // with an argument is refused.
    if (std::strlen(text) != 12) return kFailure;
    return SingleShot() == 0 ? 0 : kFailure;
  }
  return kFailure;
}

// Describes and runs two actions: 0 is APPLY with six parameters, 1 is SingleShot with none.
// lenOrPacked is a plain buffer length for most names but holds two values for PIACT_VALUENAME.
int CDelaydevApp::ActionHandler(int codeArg, int actionArg, int paramArg, int lenOrPacked, void* ptr) {
  int code = codeArg & 0xFFFF;
  int action = actionArg & 0xFFFF;
  int param = paramArg & 0xFFFF;
  switch (code) {
    case PIACT_COUNT: return 2;
    case PIACT_NAME:
      if (lenOrPacked <= 0 || !ptr || action > 1) return kFailure;
      copyName(ptr, lenOrPacked, action == 0 ? "APPLY" : "SingleShot");
      return 0;
    // The delay channel and five time fields, in the order in which execute reads them.
    case PIACT_PARAMCOUNT: return action == 0 ? 6 : 0;
    case PIACT_PARAMNAME: {
      if (action != 0 || lenOrPacked <= 0 || !ptr) return kFailure;
      static const char* const names[6] = {"Channel", "Delay Time (S)", "Delay Time (M)", "Delay Time (U)",
                                           "Delay Time (N)", "Delay Time (P)"};
      // A parameter number above 5 gives an empty name and still answers 0.
      copyName(ptr, lenOrPacked, param <= 5 ? names[param] : "");
      return 0;
    }
    case PIACT_PARAMTYPE: return action == 0 && param == 0 ? 3 : 1;
    // Only the channel is picked from a list, with one choice for each of the four delays.
    case PIACT_VALUECOUNT: return action == 0 && param == 0 ? 4 : 0;
    case PIACT_VALUENAME: {
      if (action != 0 || param != 0) return kFailure;
      // The low byte is the buffer length and the next one the choice: 0x0214 means 20 bytes and
      // choice 2, "Channel C". A length is therefore at most 255.
      int length = lenOrPacked & 0xFF;
      int choice = (lenOrPacked >> 8) & 0xFF;
      if (length == 0 || !ptr || choice > 3) return kFailure;
      static const char* const names[4] = {"Channel A", "Channel B", "Channel C", "Channel D"};
      copyName(ptr, length, names[choice]);
      return 0;
    }
    case PIACT_RANGE: {
      if (action != 0 || param == 0 || param > 5 || !ptr) return kFailure;
      int* range = static_cast<int*>(ptr);
      range[0] = 0;
      // The last field, picoseconds, moves in steps of 5 and ends at 995; the other four take each
      // whole number up to 999. The channel has no range, as its values are listed by name.
      range[1] = param == 5 ? 995 : 999;
      range[2] = param == 5 ? 5 : 1;
      return 0;
    }
    case PIACT_DEFAULT:
      if (param > 5 || !ptr) return kFailure;
      *static_cast<int*>(ptr) = 0;
      return 0;
    case PIACT_FIND: return ptr && std::strcmp(static_cast<const char*>(ptr), "APPLY") == 0 ? 0 : kNotFound;
    case PIACT_EXECUTE: return ptr ? execute(static_cast<const char*>(ptr)) : kFailure;
    case PIACT_NOP: return 0;
    case PIACT_REFRESH: RefreshWindows(); return 0;
  }
  return kFailure;
}

}  // namespace orvex::delaydev
