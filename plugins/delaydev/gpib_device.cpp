/*
 * Talks to one instrument through the shared GPIB binding. Except for the lookup by name, library
 * calls report through store(), which keeps the status word in one process-wide variable that ok()
 * judges. A result therefore has to be taken before another call, on this or another device,
 * replaces it. Opening finds the descriptor, polls the instrument, then sets automatic polling and
 * the timeout. Writes end in writeBytes and reads in readChunks, which add the pauses.
 */
#include "plugins/delaydev/gpib_device.h"

#include <cstring>

#include "platform/binding.h"
#include "platform/clock.h"

namespace orvex::delaydev {
namespace {

int g_lastStatus = 0;
int g_sendSleep = 30;
int g_enterSleep = 10;

int bounded(int ms) { return ms < 0 ? 0 : ms > CGpibDevice::kMaxSleepMs ? CGpibDevice::kMaxSleepMs : ms; }

void pause(int ms) {
  if (ms > 0) platform::sleepMs(static_cast<uint32_t>(ms));
}

}  // namespace

gpib::Api& gpibApi() {
  // Built on the first call and kept until the process ends. This function's own address
  // identifies the module whose folder is used, so it is the plug-in's and not the host program's.
  static gpib::Api api(platform::moduleFolderOf(reinterpret_cast<const void*>(&gpibApi)));
  return api;
}

int CGpibDevice::lastStatus() { return g_lastStatus; }
int CGpibDevice::sendSleepMs() { return g_sendSleep; }
int CGpibDevice::enterSleepMs() { return g_enterSleep; }
void CGpibDevice::setSendSleepMs(int ms) { g_sendSleep = bounded(ms); }
void CGpibDevice::setEnterSleepMs(int ms) { g_enterSleep = bounded(ms); }

CGpibDevice::CGpibDevice() = default;
CGpibDevice::~CGpibDevice() = default;

int CGpibDevice::ok() const { return (g_lastStatus & ERR) ? 0 : 1; }

int CGpibDevice::store(const gpib::Status& st) {
  g_lastStatus = st.sta;
  return ok();
}

int CGpibDevice::Open(const char* name, int terminatorMode, int busControl) {
  // A missing name returns before the modes are stored, leaving the object as it was.
  if (!name || !*name) return 0;
  busControl_ = busControl;
  terminatorMode_ = terminatorMode;
  return OpenByName(name);
}

int CGpibDevice::OpenByName(const char* name) {
  // The lookup's status is not stored, so after a failed lookup lastStatus() is 0 and the failure
  // shows in the return value and opened().
  g_lastStatus = 0;
  gpib::Status st;
  descriptor_ = gpibApi().find(name, &st);
  if (descriptor_ < 0) {
    opened_ = 0;
    return 0;
  }
  // A descriptor only proves that the name is configured; the serial poll shows whether the
  // instrument responds.
  char poll = 0;
  if (!store(gpibApi().rsp(descriptor_, &poll))) {
    opened_ = 0;
    return 0;
  }
  opened_ = 1;
  name_ = name;
  // The results of these two calls do not affect the answer: the device counts as open once the
  // poll succeeded.
  SetAutoPoll(1);
  SetTimeout(T10s);
  return 1;
}

int CGpibDevice::Close() {
  if (descriptor_ != 0) store(gpibApi().clr(descriptor_));
  descriptor_ = 0;
  return 1;
}

// Without bus control, this and RemoteEnable report success and send nothing.
int CGpibDevice::Clear() { return busControl_ ? store(gpibApi().clr(descriptor_)) : 1; }
int CGpibDevice::RemoteEnable() { return busControl_ ? store(gpibApi().sre(descriptor_, 1)) : 1; }
int CGpibDevice::SetOnline(int v) { return store(gpibApi().onl(descriptor_, v)); }
int CGpibDevice::GoToLocal() { return store(gpibApi().loc(descriptor_)); }
int CGpibDevice::SetTimeout(int code) { return store(gpibApi().tmo(descriptor_, code)); }
int CGpibDevice::SerialPoll(char* statusByte) { return store(gpibApi().rsp(descriptor_, statusByte)); }

int CGpibDevice::SerialPollAndPause(char* statusByte) {
  int r = SerialPoll(statusByte);
  pause(g_sendSleep);
  return r;
}

int CGpibDevice::SetReaddressing(int v) { return store(gpibApi().config(descriptor_, IbcREADDR, v)); }

void CGpibDevice::Wait(double seconds) {
  uint64_t start = platform::nowMs();
  // Zero, negative and NaN times give no wait, which also keeps the conversion to unsigned
  // defined; 0.25 gives 250 ms.
  uint64_t span = seconds > 0 ? static_cast<uint64_t>(seconds * 1000.0) : 0;
  while (platform::nowMs() - start < span) platform::sleepMs(1);
}

int CGpibDevice::writeBytes(const std::string& text) {
  std::string out = text;
  if (terminatorMode_ == kCarriageReturn) out += '\r';
  else if (terminatorMode_ != kNoTerminator) out += "\r\n";
  // With a pause on both sides, two writes in a row are at least two send sleeps apart, 60 ms by
  // default.
  pause(g_sendSleep);
  store(gpibApi().wrt(descriptor_, out.data(), static_cast<long>(out.size())));
  pause(g_sendSleep);
  return ok();
}

int CGpibDevice::Write(const char* text) {
  if (!text) return 0;
  // The longest text is 511 characters without terminator, 510 with CR and 509 with CR LF.
  size_t terminators = terminatorMode_ == kNoTerminator ? 0 : terminatorMode_ == kCarriageReturn ? 1 : 2;
  // The text, its terminators and a closing zero must fit the write buffer.
  if (std::strlen(text) + terminators + 1 > static_cast<size_t>(kWriteBuffer)) {
    // Sets the error bit by hand so that lastStatus() agrees with the refusal, although no library
    // call was made.
    g_lastStatus = ERR;
    return 0;
  }
  return writeBytes(text);
}

int CGpibDevice::Write(const std::string& text) { return writeBytes(text); }

// Reads 514-byte chunks until ERR, END or a short chunk; append takes each chunk's text.
template <typename Append>
int CGpibDevice::readChunks(Append append) {
  size_t t = terminatorMode_ == kCarriageReturn || terminatorMode_ == kCrLf ? static_cast<size_t>(terminatorMode_) : 0;
  char chunk[kChunk + 1];
  for (;;) {
    // The buffer has one byte more than a read can fill, so the cleared last byte ends the text
    // for strlen even after a full chunk.
    std::memset(chunk, 0, sizeof chunk);
    gpib::Status st = gpibApi().rd(descriptor_, chunk, kChunk);
    store(st);
    if (st.sta & ERR) break;
    size_t len = std::strlen(chunk);
    if (!append(chunk, len)) break;
    if (st.sta & END) break;
    if (len < 2) break;
    if (len <= t) break;
  }
  pause(g_enterSleep);
  return ok();
}

int CGpibDevice::Read(char* buffer, int size) {
  if (!buffer || size <= 0) return 0;
  std::memset(buffer, 0, static_cast<size_t>(size));
  size_t have = 0;
  return readChunks([&](const char* chunk, size_t len) {
    // One byte stays reserved for the closing zero. Text beyond the buffer is still read but
    // dropped, so it does not turn up in the next read: size 5 keeps 4 characters.
    size_t room = static_cast<size_t>(size) - 1 - have;
    size_t n = len < room ? len : room;
    std::memcpy(buffer + have, chunk, n);
    have += n;
    return true;
  });
}

int CGpibDevice::Read(std::string& text) {
  text.clear();
  size_t t = terminatorMode_ == kCarriageReturn || terminatorMode_ == kCrLf ? static_cast<size_t>(terminatorMode_) : 0;
  return readChunks([&](const char* chunk, size_t len) {
    text.append(chunk, len);
    // Ends the reading while the text holds no more than its terminators could fill. Terminators
    // that arrive stay in the text.
    return text.size() > t;
  });
}

int CGpibDevice::SetAutoPoll(int on) {
  // Automatic polling belongs to the interface board, so the device's board is asked for first,
  // and a change affects every device on that board.
  int board = 0;
  store(gpibApi().ask(descriptor_, IbaBNA, &board));
  pause(g_sendSleep);
  if (!ok()) return 0;
  int current = 0;
  store(gpibApi().ask(board, IbaAUTOPOLL, &current));
  pause(g_sendSleep);
  if (!ok()) return 0;
  if ((current != 0) == (on != 0)) return 1;
  store(gpibApi().config(board, IbcAUTOPOLL, on));
  pause(g_sendSleep);
  return ok();
}

}  // namespace orvex::delaydev
