/*
 * Turns stage operations in degrees into driver library calls for kind 0, or into text commands
 * over a serial port for the other kinds. LoadDriver has to run first, because it caches whether a
 * stage is in use and which kind it is; Open then makes the link and ends in Initialize, which
 * prepares the axis. Serial moves send their command and then poll in WaitForCompletion until the
 * stage rests, a stop is requested or the time limit passes. The lock is recursive, so locked
 * operations can call each other, while Stop reaches a running move only through atomics. Moves
 * answer 1 for success and 0 for failure, whereas Open and Initialize use nonzero values as error
 * codes.
 */
#include "stage_mng.h"

#include <cmath>
#include <cstring>
#include <map>
#include <vector>

#include "instrument_settings.h"
#include "platform/clock.h"
#include "platform/cnumber.h"
#include "platform/dialogs/message_box.h"
#include "platform/window.h"

namespace orvex::dazu {

namespace {
// Time a kind-2 controller gets between a command and the single read of its reply; it also
// separates the setup commands.
constexpr uint32_t kExchangePauseMs = 200;
constexpr uint32_t kPollPauseMs = 20;
constexpr uint32_t kOpenPauseMs = 100;
constexpr uint64_t kReplyLimitMs = 2000;
constexpr uint32_t kReplySpinMs = 10;  // between looks at the input while a reply comes
// Includes the closing zero, so exchange reads at most 259 bytes.
constexpr int kReplySize = 260;

const char* text(const char* japanese, const char* english) {
  return instrumentSettings().Japanese ? japanese : english;
}

// The driver library holds one link to one controller for the whole process (a second
// Q812_Initialize fails): the managers of one process (a dialog per measurement window)
// share it. The first opens the link, the last to close ends it. Counted per library.
std::mutex driverLinksLock;
// The key is the address of the library's Q812_Initialize, which is the same for managers that
// loaded the same library; the value is the number of managers holding its link.
std::map<const void*, int> driverLinks;
}  // namespace

// Filled by name in LoadDriver. A pointer stays null until then, so calls go through callEntry or
// test the pointer first.
struct CStageMng::Entries {
  Q812_INITIALIZE_PROC Initialize = nullptr;
  Q812_UNINITIALIZE_PROC Uninitialize = nullptr;
  Q812_AXIS_INT_PROC SetDriverDivision = nullptr;
  Q812_AXIS_DOUBLE_PROC SetCurrentPos = nullptr;
  Q812_GETPOS_PROC GetCurrentPos = nullptr;
  Q812_AXIS_DOUBLE_PROC AbsoluteMove = nullptr;
  Q812_AXIS_DOUBLE_PROC RelativeMove = nullptr;
  Q812_AXIS_INT_PROC SetStageSpeed = nullptr;
  Q812_GETSPEED_PROC GetStageSpeed = nullptr;
  Q812_AXIS_PROC MoveToLimitCW = nullptr;
  Q812_AXIS_PROC MoveToLimitCCW = nullptr;
  Q812_AXIS_PROC MoveToCenterPos = nullptr;
  Q812_AXIS_INT_PROC Stop = nullptr;
  Q812_AXIS_DOUBLE_PROC SetBacklashCount = nullptr;
  Q812_AXIS_DOUBLE_PROC SetStandardResolution = nullptr;
  Q812_INTERFACECLEAR_PROC InterfaceClear = nullptr;
  Q812_AXIS_PROC OriginMove = nullptr;
  Q812_AXIS_DOUBLE_PROC SoftLimitCW = nullptr;
  Q812_AXIS_DOUBLE_PROC SoftLimitCCW = nullptr;
  Q812_AXIS_PROC WaitForCompleted = nullptr;
};

// A missing entry point fails its operation instead of being called.
template <typename Fn, typename... Args>
static int callEntry(Fn fn, Args... args) {
  // Callers treat 0 from the driver as failure, so an absent function looks to them like a call
  // that failed.
  return fn ? fn(args...) : 0;
}

// The callEntry instance is not called here: its address merely lies inside this module, which
// lets moduleFolderOf find the folder.
CStageMng::CStageMng()
    : entries_(std::make_unique<Entries>()),
      driverFolder_(platform::moduleFolderOf(reinterpret_cast<const void*>(&callEntry<Q812_AXIS_PROC, int>))) {}

// The link has to end while the library is still loaded, since Uninitialize points into its code.
// Close does not give up the share on every path, so releaseLink follows; it does nothing if the
// share is already gone.
CStageMng::~CStageMng() {
  Close();
  releaseLink();
  if (library_) {
    entries_->Initialize = nullptr;
    entries_->Uninitialize = nullptr;
    library_.reset();
  }
}

// Answers 1 also when there is nothing to load: stage not in use, a serial kind, or a library
// loaded earlier. The in-use flag and the kind are copies, so a changed setting takes effect only
// at the next call.
int CStageMng::LoadDriver() {
  std::lock_guard<std::recursive_mutex> g(lock_);
  const InstrumentSettings& s = instrumentSettings();
  inUse_ = s.UseStageController != 0;
  kind_ = s.StageControllerType.load();
  if (!inUse_ || kind_ != 0 || library_) return 1;
  library_ = platform::Library::load(driverFolder_, "Movedrv.dll");
  if (!library_) return 0;
  Entries& e = *entries_;
  // The pointer type is deduced from the member being filled, so each entry is cast to its own
  // signature without naming it again.
  auto bind = [&](auto& fn, const char* name) { fn = library_->entryAs<std::remove_reference_t<decltype(fn)>>(name); };
  bind(e.Initialize, "Q812_Initialize");
  bind(e.Uninitialize, "Q812_Uninitialize");
  bind(e.SetDriverDivision, "Q812_SetDriverDivision");
  bind(e.SetCurrentPos, "Q812_SetCurrentPos");
  bind(e.GetCurrentPos, "Q812_GetCurrentPos");
  bind(e.AbsoluteMove, "Q812_AbsoluteMove");
  bind(e.RelativeMove, "Q812_RelativeMove");
  bind(e.SetStageSpeed, "Q812_SetStageSpeed");
  bind(e.GetStageSpeed, "Q812_GetStageSpeed");
  bind(e.MoveToLimitCW, "Q812_MoveToLimitCW");
  bind(e.MoveToLimitCCW, "Q812_MoveToLimitCCW");
  bind(e.MoveToCenterPos, "Q812_MoveToCenterPos");
  bind(e.Stop, "Q812_Stop");
  bind(e.SetBacklashCount, "Q812_SetBacklashCount");
  bind(e.SetStandardResolution, "Q812_SetStandardResolution");
  bind(e.InterfaceClear, "Q812_InterfaceClear");
  bind(e.OriginMove, "Q812_OriginMove");
  bind(e.SoftLimitCW, "Q812_SoftLimitCW");
  bind(e.SoftLimitCCW, "Q812_SoftLimitCCW");
  bind(e.WaitForCompleted, "Q812_WaitForCompleted");
  return 1;
}

// Takes no lock, because a move holds lock_ until it ends and Stop would then wait for the very
// move it has to end. For the serial kinds the flag is all that is set; their polling loops see it
// and send the stop command themselves.
void CStageMng::Stop() {
  stop_ = true;
  // The driver's own wait or blocking move ends on its stop (safe from any thread).
  if (kind_ == 0 && entries_->Stop) entries_->Stop(axis_.load(), 0);
}

// Open clears the flag too, so a request does not outlive a reopening.
void CStageMng::ResetStop() { stop_ = false; }

// The holdsLink_ flag makes a repeated call harmless: a manager can give back only its own share.
// With two holders the first release takes the count from 2 to 1 and leaves the link alone, the
// second takes it to 0 and calls Uninitialize.
void CStageMng::releaseLink() {
  if (!holdsLink_) return;
  holdsLink_ = false;
  std::lock_guard<std::mutex> links(driverLinksLock);
  int& holders = driverLinks[reinterpret_cast<const void*>(entries_->Initialize)];
  if (holders > 0 && --holders == 0) callEntry(entries_->Uninitialize);
}

bool CStageMng::waitExpired(uint64_t startMs) const { return platform::nowMs() - startMs >= kWaitLimitMs; }

void CStageMng::stageFailure() {
  showInstrumentBox(text("ステージの制御に失敗しました。\n 暗箱のふたを閉めてから、ソフトウェアとステージコントローラを再起動してください。",
                         "Stage control failure. \n Close the lid of dark box and then restart the software and the "
                         "stage controller."),
                    "Error", platform::MB_ICONEXCLAMATION);
}

// ---- kind 1 ------------------------------------------------------------------------

int CStageMng::sendCommand(const std::string& t) {
  // An absent or closed port fails the command before anything is sent. The carriage return added
  // below ends a command, and readReply looks for the same character at the end of a reply.
  if (!control_ || !control_->GetPortOpen()) return 0;
  control_->GetInput();  // a late reply of an earlier exchange is dropped
  return control_->SetOutput(t + "\r") ? 1 : 0;
}

// Collects the reply in pieces until it ends in a carriage return, which stays in the text. A
// success therefore means at least one character, and GetPosition relies on that when it removes
// the last one. Without the ending the read fails after two seconds, leaving the partial text in
// reply.
int CStageMng::readReply(std::string& reply) {
  reply.clear();
  uint64_t start = platform::nowMs();
  for (;;) {
    if (control_ && control_->GetInBufferCount() > 0) reply += control_->GetInput();
    if (!reply.empty() && reply.back() == '\r') return 1;
    if (platform::nowMs() - start >= kReplyLimitMs) return 0;
    platform::sleepMs(kReplySpinMs);
  }
}

// The "Motionall?" reply is read as a bit field with one bit per axis. Axis 3 gives the mask 1 <<
// 2 = 4, while axis 0 gives 255 and so waits for eight axes together. A reply of 4 keeps both of
// these waits going, but not a wait for axis 1, whose mask is 1.
int CStageMng::waitMotion(int axis) {
  int mask = axis == 0 ? 255 : 1 << (axis - 1);
  std::string reply;
  uint64_t start = platform::nowMs();
  for (;;) {
    if (!sendCommand("Motionall?") || !readReply(reply)) return 0;
    if ((platform::parseLongC(reply.c_str()) & mask) == 0) break;
    if (stopRequested() || waitExpired(start)) {
      // The stop is sent without waiting for the stage to come to rest, so a 0 from here does not
      // mean that it stands still.
      sendCommand("stop 0");
      return 0;
    }
    PumpMessage();
    platform::sleepMs(kPollPauseMs);
  }
  // Rest alone is not success: three queries in a row must each answer 0, and one other answer
  // fails the whole wait. The absolute and origin moves react by sending their command again.
  for (int i = 0; i < 3; ++i) {
    if (!sendCommand("DISCONtinue?") || !readReply(reply)) return 0;
    if (platform::parseLongC(reply.c_str()) != 0) return 0;
  }
  return 1;
}

// Tries twice before the user sees the failure box. It calls waitMotion directly because Open uses
// it while opened_ is still 0, when WaitForCompletion would answer 1 without asking the
// controller.
int CStageMng::stopAll() {
  for (int attempt = 0; attempt < 2; ++attempt) {
    sendCommand("stop 0");
    if (waitMotion(0)) return 1;
  }
  stageFailure();
  return 0;
}

// ---- kind 2 ------------------------------------------------------------------------

int CStageMng::exchange(const std::string& t, std::string* replyOut) {
  port_.Flush();  // a late reply of an earlier exchange is dropped
  if (!port_.Write(t.c_str())) return -1;
  // There is one fixed pause and one read, not a polling loop, so an exchange that gets this far
  // takes at least 200 ms. A round of the kind-2 wait therefore takes at least 220 ms.
  platform::sleepMs(kExchangePauseMs);
  char buffer[kReplySize] = {};
  if (port_.Read(buffer, kReplySize - 1) != 1) return -1;
  std::string reply = buffer;
  if (replyOut) *replyOut = reply;
  // Status and position replies also give 0 here although the transfer worked. Callers that want
  // the text must test for a negative result, not for 1.
  return reply == "OK\r\n" ? 1 : 0;
}

// ---- operations ----------------------------------------------------------------------

int CStageMng::Open(const char* name, serial::CMSComm* control) {
  // Answers 0 when ready or not in use; 1 without a name, without a kind-1 control or when the
  // time-outs cannot be set; 2 when the link fails or the device is not the expected one; 10 when
  // the stage cannot be stopped; otherwise the code from Initialize.
  std::lock_guard<std::recursive_mutex> g(lock_);
  if (!inUse_) return 0;
  if (!name) return 1;
  stop_ = false;
  Entries& e = *entries_;
  if (kind_ == 0) {
    // A manager that already holds its share skips the counting, so opening twice still needs only
    // one release.
    if (!holdsLink_) {
      std::lock_guard<std::mutex> links(driverLinksLock);
      int& holders = driverLinks[reinterpret_cast<const void*>(e.Initialize)];
      // Another manager's link is not ended by this one's failure.
      if (holders == 0 && !callEntry(e.Initialize, name)) {
        callEntry(e.Uninitialize);
        return 2;
      }
      ++holders;
      holdsLink_ = true;
    }
    opened_ = 1;
    return Initialize();
  }
  // The number follows a three-letter prefix: "COM12" gives 12. A name of three characters or
  // fewer gives port 0.
  int portNumber = std::strlen(name) > 3 ? static_cast<int>(platform::parseLongC(name + 3)) : 0;
  if (kind_ == 1) {
    control_ = control;
    if (!control_) return 1;
    control_->SetCommPort(static_cast<short>(portNumber));
    control_->SetRTSEnable(true);
    control_->SetPortOpen(true);
    if (!sendCommand("*IDN?")) {
      showInstrumentBox(text("RS-232C通信に失敗しました。終了します。", "RS-232C communication failed. Ending."),
                        "Error", platform::MB_ICONEXCLAMATION);
      Close();
      return 2;
    }
    std::string reply;
    if (!readReply(reply)) {
      showInstrumentBox(platform::strformatC(
                            text("ポート%dにコントローラが接続されていないか、ケーブルが違います。",
                                 "No controller is connected to port %d, or the cable is wrong."),
                            portNumber),
                        "Error", platform::MB_ICONEXCLAMATION);
      Close();
      return 2;
    }
    // Only the first nine characters are compared, so whatever follows them in the identification
    // is accepted.
    if (reply.compare(0, 9, "SURUGA,DS") != 0) {
      showInstrumentBox(platform::strformatC(
                            text("ポート%dに対象のコントローラシリーズ以外の機器が接続されています。",
                                 "Port %d has a device other than the expected controller series."),
                            portNumber),
                        "Error", platform::MB_ICONEXCLAMATION);
      Close();
      return 2;
    }
    // A motion still running from earlier has to end before Initialize declares the present
    // position to be zero. On failure opened_ stays 0, which lets Close shut the port.
    if (!stopAll()) return 10;
    opened_ = 1;
    return Initialize();
  }
  port_.Open(portNumber);
  platform::sleepMs(kOpenPauseMs);
  port_.SetupPort(9600, 8, 0, 0, 0, 0);
  port_.SetTerminator("\r\n");
  if (!port_.SetTimeouts(1000)) return 1;
  // Must be set before Initialize, whose WaitForCompletion answers 1 without asking the controller
  // while opened_ is 0.
  opened_ = 1;
  return Initialize();
}

int CStageMng::SetDriverDivision(int division) {
  // A division above 15 is refused without reaching the driver, and the 0 reads as a failed call.
  if (division > 15) return 0;
  return callEntry(entries_->SetDriverDivision, axis_.load(), division);
}

// Takes the axis from the settings again, replacing one chosen through SetAxis. For kinds 0 and 1
// it also makes the present position the zero from which later absolute moves count. Each failing
// driver step has its own code, so the caller can tell which one it was.
int CStageMng::Initialize() {
  std::lock_guard<std::recursive_mutex> g(lock_);
  if (!inUse_) return 0;
  axis_ = instrumentSettings().StageAxis.load();
  Entries& e = *entries_;
  if (kind_ == 0) {
    if (!callEntry(e.SetStandardResolution, axis_.load(), 0.004)) return 3;
    if (!SetDriverDivision(1)) return 8;
    if (!callEntry(e.SetStageSpeed, axis_.load(), speed_)) return 4;
    if (!callEntry(e.SetBacklashCount, axis_.load(), backlash_ * 0.5)) return 5;
    if (!callEntry(e.SetCurrentPos, axis_.load(), 0.0)) return 7;
    return 0;
  }
  if (kind_ == 1) {
    sendCommand(platform::strformatC("Axi%d:memsw0 %d", axis_.load(), 4));
    sendCommand(platform::strformatC("Axi%d:unit %d", axis_.load(), 3));
    // The width of 9 pads the number with a blank: 0.004 is sent as " 0.004000".
    sendCommand(platform::strformatC("Axi%d:standard %9f", axis_.load(), 0.004));
    sendCommand(platform::strformatC("Axi%d:Position 0", axis_.load()));
    return 0;
  }
  if (!WaitForCompletion()) return 0;
  int r;
  if (kind_ == 2) {
    if ((r = exchange("S:12")) < 0) return 0;
    if (r == 0) return 8;
    platform::sleepMs(kExchangePauseMs);
  }
  // With the default speed of 5000 this sends "D:1S100F5000R200".
  if ((r = exchange(platform::strformatC("D:1S100F%dR200", speed_))) < 0) return 0;
  if (r == 0) return 8;
  platform::sleepMs(kExchangePauseMs);
  return 0;
}

// Without a stage in use the target is just remembered, and GetPosition reports it back. Infinite
// or undefined angles are refused, since they have no pulse count and would put no usable number
// into a command.
int CStageMng::MoveAbsolute(double degrees) {
  std::lock_guard<std::recursive_mutex> g(lock_);
  if (!inUse_) {
    simulated_ = degrees;
    return 1;
  }
  if (stopRequested() || !std::isfinite(degrees)) return 0;
  if (kind_ == 0) return callEntry(entries_->AbsoluteMove, axis_.load(), degrees);
  if (kind_ == 1) {
    WaitForCompletion();
    sendCommand(platform::strformatC("FSpeed%d %d", 1, speed_));
    sendCommand(platform::strformatC("LSpeed%d %d", 1, 300));
    sendCommand(platform::strformatC("Rate%d %d", 1, 300));
    sendCommand(platform::strformatC("Srate%d %d", 1, 100));
    std::string move = platform::strformatC("Axi%d:Selsp %d:goabs %f", axis_.load(), 1, degrees);
    // Repeating is possible because the target is absolute: a second "goabs" leads to the same
    // angle. MoveRelative sends its command once, since a repeat could add the distance again.
    for (int attempt = 0; attempt < 2; ++attempt) {
      sendCommand(move);
      if (WaitForCompletion()) return 1;
      if (stopRequested()) return 0;
    }
    stageFailure();
    return 0;
  }
  // The nearest pulse: truncation would put many tenth-degree angles one pulse short.
  long long pulses = std::llround(degrees / kDegreesPerPulse);
  // The sign is written apart from the digits: 30 degrees are 12000 pulses and give "A:1+P12000",
  // -30 degrees give "A:1-P12000". Zero takes the second form, "A:1-P0".
  std::string move = pulses > 0 ? platform::strformatC("A:1+P%lld", pulses) : platform::strformatC("A:1-P%lld", -pulses);
  if (exchange(move) != 1 || exchange("G:") != 1) return 0;
  if (WaitForCompletion()) return 1;
  // A move ended by a stop request is no fault of the stage, so it fails without the box.
  if (!stopRequested()) stageFailure();
  return 0;
}

int CStageMng::MoveRelative(double degrees) {
  std::lock_guard<std::recursive_mutex> g(lock_);
  if (!inUse_) return 1;
  if (stopRequested() || !std::isfinite(degrees)) return 0;
  if (kind_ == 0) return callEntry(entries_->RelativeMove, axis_.load(), degrees);
  if (kind_ == 1) {
    // An earlier motion must have ended properly, because the distance counts from wherever the
    // stage stands.
    if (!WaitForCompletion()) return 0;
    sendCommand(platform::strformatC("FSpeed%d %d", 1, speed_));
    sendCommand(platform::strformatC("Axi%d:Selsp %d:go %f", axis_.load(), 1, degrees));
    return WaitForCompletion() ? 1 : 0;
  }
  return 0;  // kind 2 has no relative move
}

int CStageMng::MoveOrigin() {
  std::lock_guard<std::recursive_mutex> g(lock_);
  if (!inUse_) return 1;
  if (stopRequested()) return 0;
  if (kind_ == 0) {
    if (!callEntry(entries_->OriginMove, axis_.load())) return 0;
    // The position is zeroed only after the origin move succeeded, so degrees then count from the
    // origin.
    return callEntry(entries_->SetCurrentPos, axis_.load(), 0.0) ? 1 : 0;
  }
  if (kind_ == 1) {
    WaitForCompletion();
    sendCommand(platform::strformatC("FSpeed%d %d", 1, speed_));
    std::string home = platform::strformatC("Axi%d:Selsp %d:go org", axis_.load(), 1);
    for (int attempt = 0; attempt < 2; ++attempt) {
      sendCommand(home);
      if (WaitForCompletion()) return 1;
      if (stopRequested()) return 0;
    }
    stageFailure();
    return 0;
  }
  if (exchange(platform::strformatC("D:1S100F%dR200", speed_)) != 1) return 0;
  platform::sleepMs(kExchangePauseMs);
  if (exchange("H:1") != 1) return 0;
  if (WaitForCompletion()) return 1;
  if (!stopRequested()) stageFailure();
  return 0;
}

// A failed serial query gives 0.0, which a caller cannot tell from a stage standing at zero.
double CStageMng::GetPosition() {
  std::lock_guard<std::recursive_mutex> g(lock_);
  if (!inUse_) return simulated_;
  if (kind_ == 0) {
    double position = 0.0;
    callEntry(entries_->GetCurrentPos, axis_.load(), &position);
    return position;
  }
  if (kind_ == 1) {
    std::string reply;
    if (!sendCommand(platform::strformatC("Axi%d:Position?", axis_.load())) || !readReply(reply)) return 0.0;
    reply.pop_back();
    return platform::parseDoubleC(reply.c_str());
  }
  std::string reply;
  if (exchange("Q:", &reply) < 0) return 0.0;
  // The position is the first comma-separated field, in pulses, with its sign handled apart. A
  // reply starting "-4000," gives the field "4000", then -4000 * 0.0025 = -10 degrees. Without a
  // comma the whole remaining text is parsed.
  bool negative = !reply.empty() && reply[0] == '-';
  std::string field = reply.substr(negative ? 1 : 0);
  field = field.substr(0, field.find(','));
  double pulses = platform::parseDoubleC(field.c_str());
  return (negative ? -pulses : pulses) * kDegreesPerPulse;
}

int CStageMng::SetCurrentPosition(double degrees) {
  std::lock_guard<std::recursive_mutex> g(lock_);
  if (!inUse_) return 1;
  if (kind_ == 0) return callEntry(entries_->SetCurrentPos, axis_.load(), degrees) ? 1 : 0;
  if (kind_ == 1) {
    sendCommand(platform::strformatC("Axi%d:Position %d", axis_.load(), static_cast<int>(degrees)));
    return 1;
  }
  return exchange("R:1") == 1 ? 1 : 0;
}

// With no open stage there is nothing to wait for, which counts as success. Kind 1 waits for all
// axes in the mask, not just the selected one.
int CStageMng::WaitForCompletion() {
  std::lock_guard<std::recursive_mutex> g(lock_);
  if (!inUse_ || !opened_) return 1;
  if (kind_ == 0) return callEntry(entries_->WaitForCompleted, axis_.load());
  if (kind_ == 1) return waitMotion(0);
  uint64_t start = platform::nowMs();
  for (;;) {
    std::string reply;
    if (exchange("!:", &reply) < 0) return 0;
    // Only this exact reply ends the wait with success; other text counts as still moving.
    if (reply == "R\r\n") return 1;
    if (stopRequested() || waitExpired(start)) {
      exchange("L:1");
      return 0;
    }
    platform::sleepMs(kPollPauseMs);
  }
}

int CStageMng::SetSoftLimitCW(double degrees) {
  std::lock_guard<std::recursive_mutex> g(lock_);
  // Soft limits exist only for the driver library. The other kinds report success and set nothing,
  // so a caller cannot count on the limit there.
  if (!inUse_ || kind_ != 0) return 1;
  return callEntry(entries_->SoftLimitCW, axis_.load(), degrees) ? 1 : 0;
}

int CStageMng::SetSoftLimitCCW(double degrees) {
  std::lock_guard<std::recursive_mutex> g(lock_);
  if (!inUse_ || kind_ != 0) return 1;
  return callEntry(entries_->SoftLimitCCW, axis_.load(), degrees) ? 1 : 0;
}

int CStageMng::Close() {
  std::lock_guard<std::recursive_mutex> g(lock_);
  if (!opened_) {
    // A kind-1 control opened by a failed Open is closed again.
    if (control_ && kind_ == 1) {
      control_->SetPortOpen(false);
      control_ = nullptr;
    }
    return 1;
  }
  // The live setting is read beside the copy made by LoadDriver. While both say the stage is in
  // use, only the share of the driver link is given up and a serial port stays open.
  if (instrumentSettings().UseStageController != 0 && inUse_) {
    if (kind_ == 0) releaseLink();
    return 1;
  }
  if (kind_ == 1) {
    if (control_) {
      sendCommand("STOP 0");
      control_->SetPortOpen(false);
      control_ = nullptr;
    }
    return 1;
  }
  return exchange("L:1") == 1 ? 1 : 0;
}

int CStageMng::SetAxis(int n) {
  std::lock_guard<std::recursive_mutex> g(lock_);
  // Holds until the next Initialize, which reads the axis from the settings.
  if (inUse_) axis_ = n;
  return 1;
}

int CStageMng::SetSpeed(int n) {
  std::lock_guard<std::recursive_mutex> g(lock_);
  // When the new speed reaches the controller depends on the kind: kind 1 sends it with the next
  // move, kind 2 with the next origin move or Initialize, and kind 0 only with the next
  // Initialize.
  if (inUse_) speed_ = n;
  return 1;
}

void CStageMng::PumpMessage() {
  // Keeps windows alive during a long wait on the UI thread. A handler run from here can call back
  // into this manager, because the recursive lock lets the same thread in again.
  if (platform::isUiThread()) platform::pumpFor(0);
}

}  // namespace orvex::dazu
