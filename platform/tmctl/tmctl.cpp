/*
 * Translates TMC calls into GPIB library calls and their status into TMC_ codes. A connection id
 * is the GPIB descriptor itself; a map shared by the whole process records which ids are open and
 * the terminator each one sends. TmcInitialize adds the entry, the other calls look it up first,
 * and TmcFinish removes it. The map's lock is released before bus traffic, so a slow device does
 * not hold up calls on another.
 */
#include "platform/tmctl/tmctl.h"

#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include "orvex/gpib.h"
#include "platform/binding.h"
#include "platform/gpib/gpib_api.h"

namespace orvex::tmctl {
namespace {

struct Connection {
  std::string terminator = "\n";
};

struct Layer {
  gpib::Api api{platform::moduleFolderOf(reinterpret_cast<const void*>(&TmcInitialize))};
  std::mutex lock;
  std::map<int, Connection> open;  // by GPIB descriptor
};

// Built on first use, so the GPIB binding is not set up until a call needs it.
Layer& layer() {
  static Layer l;
  return l;
}

bool failed(const gpib::Status& st) { return (st.sta & ERR) != 0; }

int codeOf(const gpib::Status& st, int otherwise) {
  // The time-out is tested first, so it wins over whatever error code comes with it; an aborted
  // transfer (EABO) counts as one too.
  if (st.sta & TIMO || st.err == EABO) return TMC_TIMEOUT;
  if (st.err == ENOL || st.err == EBUS) return TMC_CONNECT;
  if (st.err == EDVR) return TMC_NOTFOUND;
  return otherwise;
}

// The connection's send terminator, or false when the id is not open.
bool terminatorOf(int id, std::string& terminator) {
  Layer& l = layer();
  std::lock_guard<std::mutex> g(l.lock);
  auto it = l.open.find(id);
  if (it == l.open.end()) return false;
  terminator = it->second.terminator;
  return true;
}

bool isOpen(int id) {
  std::string unused;
  return terminatorOf(id, unused);
}

}  // namespace

int timeoutCodeFor(int tenthsOfSecond) {
  if (tenthsOfSecond <= 0) return TNONE;
  long ms = static_cast<long>(tenthsOfSecond) * 100;
  // Takes the first code that is long enough: 20 means 2000 ms, too long for T1s, so T3s is
  // returned. The search relies on the codes rising with their duration.
  for (int code = T10us; code <= T1000s; ++code)
    if (gpibTimeoutMs(code) >= ms) return code;
  return T1000s;
}

int TmcInitialize(int wire, const char* address, int* id) {
  if (wire != TM_GPIB || !address || !id) return TMC_PARAMETER;
  char* end = nullptr;
  long pad = std::strtol(address, &end, 10);
  // The whole text must be a number: "" and "2x" are both refused.
  if (end == address || *end != '\0' || pad < 0 || pad > 30) return TMC_PARAMETER;
  Layer& l = layer();
  gpib::Status st;
  int ud = l.api.dev(0, static_cast<int>(pad), 0, T10s, 1, 0, &st);
  if (ud < 0) return codeOf(st, TMC_NOTFOUND);
  std::lock_guard<std::mutex> g(l.lock);
  // Overwrites any entry left under the same descriptor, so a new connection starts with LF and
  // not with an earlier one's terminator.
  l.open[ud] = Connection{};
  *id = ud;
  return TMC_OK;
}

int TmcSetTerm(int id, int eos, int eot) {
  static const char* const kTerminators[] = {"\r\n", "\r", "\n", ""};
  if (!isOpen(id)) return TMC_NOTOPEN;
  if (eos < 0 || eos > 3) return TMC_PARAMETER;
  Layer& l = layer();
  // For CR+LF the read ends at LF, the last of the two. With eos 3 the character is still set, but
  // IbcEOSrd is off and only EOI ends a read.
  int eosChar = eos == 1 ? '\r' : '\n';
  if (failed(l.api.config(id, IbcEOT, eot ? 1 : 0)) || failed(l.api.config(id, IbcEOSchar, eosChar)) ||
      failed(l.api.config(id, IbcEOSrd, eos == 3 ? 0 : 1)))
    return TMC_PARAMETER;
  // Stored only after all three settings were accepted, so a refused call leaves the send
  // terminator as it was.
  std::lock_guard<std::mutex> g(l.lock);
  l.open[id].terminator = kTerminators[eos];
  return TMC_OK;
}

int TmcSetTimeout(int id, int tenthsOfSecond) {
  if (!isOpen(id)) return TMC_NOTOPEN;
  if (tenthsOfSecond < 0) return TMC_PARAMETER;
  return failed(layer().api.tmo(id, timeoutCodeFor(tenthsOfSecond))) ? TMC_PARAMETER : TMC_OK;
}

int TmcSetRen(int id, int on) {
  if (!isOpen(id)) return TMC_NOTOPEN;
  gpib::Status st = layer().api.sre(id, on ? 1 : 0);
  return failed(st) ? codeOf(st, TMC_CONNECT) : TMC_OK;
}

int TmcSend(int id, const char* text) {
  std::string terminator;
  if (!terminatorOf(id, terminator)) return TMC_NOTOPEN;
  if (!text) return TMC_PARAMETER;
  std::string bytes = std::string(text) + terminator;
  gpib::Status st = layer().api.wrt(id, bytes.data(), static_cast<long>(bytes.size()));
  return failed(st) ? codeOf(st, TMC_SEND) : TMC_OK;
}

int TmcReceive(int id, char* buffer, int size, int* received) {
  if (!isOpen(id)) return TMC_NOTOPEN;
  if (!buffer || size < 1 || !received) return TMC_PARAMETER;
  Layer& l = layer();
  *received = 0;
  gpib::Status st = l.api.rd(id, buffer, size);
  if (failed(st)) return codeOf(st, TMC_RECEIVE);
  *received = static_cast<int>(st.cntl);
  // A reply longer than the buffer: the rest is read and dropped.
  while (!(st.sta & END)) {
    // A 1000-byte reply into a 100-byte buffer leaves 900, dropped in reads of 256, 256, 256 and
    // 132; the last one carries END.
    char rest[256];
    st = l.api.rd(id, rest, sizeof rest);
    if (failed(st)) return codeOf(st, TMC_RECEIVE);
  }
  return TMC_OK;
}

int TmcFinish(int id) {
  Layer& l = layer();
  {
    std::lock_guard<std::mutex> g(l.lock);
    // The entry goes before the device is taken offline, so of two calls finishing the same id
    // only one reaches onl, and a descriptor handed out again is not erased by mistake.
    if (!l.open.erase(id)) return TMC_NOTOPEN;
  }
  gpib::Status st = l.api.onl(id, 0);
  return failed(st) ? codeOf(st, TMC_CONNECT) : TMC_OK;
}

}  // namespace orvex::tmctl
