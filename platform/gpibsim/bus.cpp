/*
 * Simulates a GPIB bus in memory: a call names a descriptor, the descriptor gives a primary
 * address, and the address leads to a peer that takes messages and queues replies. Write, read,
 * poll and clear follow one path: check the descriptor, count the transfer and pick a fault, let
 * the fault or the peer answer, then log the outcome. The bus lock guards the tables, and each
 * peer has its own lock for its input and output. Where both are held the bus lock is taken first,
 * and it is released while a message is delivered or a time-out runs.
 */
#include "platform/gpibsim/bus.h"

#include <algorithm>
#include <cstring>

#include "orvex/gpib.h"
#include "platform/clock.h"
#include <optional>

namespace orvex::gpibsim {

using gpib::Status;

// ---- Peer -------------------------------------------------------------------------

Peer::~Peer() = default;

// Cuts the byte stream into messages. Text with neither a line feed nor EOI stays in input_ and is
// continued by the next write: "C1" without EOI, then "2\n", gives one message "C12".
void Peer::deliver(std::string_view bytes, bool eoi) {
  std::lock_guard<std::mutex> g(lock_);
  for (char c : bytes) {
    if (c == '\n') {
      std::string text = std::move(input_);
      // A moved-from string has no specified content, so it is cleared explicitly before new bytes
      // are added.
      input_.clear();
      while (!text.empty() && text.back() == '\r') text.pop_back();
      message(text);
    } else {
      input_ += c;
    }
  }
  // After "C?\r\n" with EOI the line feed has already closed the message and input_ is empty, so
  // EOI does not produce a second, empty one.
  if (eoi && !input_.empty()) {
    std::string text = std::move(input_);
    input_.clear();
    while (!text.empty() && text.back() == '\r') text.pop_back();
    message(text);
  }
}

void Peer::clear() {
  std::lock_guard<std::mutex> g(lock_);
  input_.clear();
  output_.clear();
  cleared();
}

uint8_t Peer::pollByte() {
  std::lock_guard<std::mutex> g(lock_);
  return statusByte();
}

// Judges the write as a single text, without queueing it or touching input_, so the caller can
// still decide whether to deliver it.
Peer::Refusal Peer::refuse(std::string_view bytes, int value) {
  std::lock_guard<std::mutex> g(lock_);
  std::string text(bytes);
  while (!text.empty() && (text.back() == '\r' || text.back() == '\n')) text.pop_back();
  return refuseMessage(text, value);
}

// Collects bytes until max is reached, the queue is empty or a message ends. Parts queued with end
// false are joined with what follows, while a part with end true stops the loop, so two complete
// replies need two calls.
std::string Peer::take(size_t max, bool& end, bool& more, int eosChar) {
  std::lock_guard<std::mutex> g(lock_);
  std::string got;
  end = false;
  while (got.size() < max && !output_.empty()) {
    Out& front = output_.front();
    size_t n = std::min(max - got.size(), front.bytes.size());
    if (eosChar >= 0) {
      size_t pos = front.bytes.find(static_cast<char>(eosChar));
      // An end character beyond the room left does not count yet. With "AB\nCD" and eosChar 10,
      // max 10 takes "AB\n" and leaves "CD", while max 2 takes "AB" with end still false.
      if (pos != std::string::npos && pos < n) {
        got.append(front.bytes, 0, pos + 1);
        front.bytes.erase(0, pos + 1);
        if (front.bytes.empty()) output_.pop_front();
        end = true;
        break;
      }
    }
    got.append(front.bytes, 0, n);
    front.bytes.erase(0, n);
    if (front.bytes.empty()) {
      // The flag is copied before pop_front() destroys the entry that front refers to.
      bool e = front.end;
      output_.pop_front();
      if (e) {
        end = true;
        break;
      }
    }
  }
  // Tells the caller that bytes are still queued, so it can take again at once instead of
  // sleeping.
  more = !output_.empty();
  return got;
}

void Peer::reply(std::string bytes, bool end) {
  std::lock_guard<std::mutex> g(lock_);
  replyLocked(std::move(bytes), end);
}

void Peer::replyLocked(std::string bytes, bool end) { output_.push_back({std::move(bytes), end}); }

size_t Peer::pendingReplies() const {
  std::lock_guard<std::mutex> g(lock_);
  return output_.size();
}

std::vector<std::string> ScriptPeer::received() const {
  std::lock_guard<std::mutex> g(lock_);
  return received_;
}

// Entered with the lock held by deliver(), whose guard releases it on return, so it has to be
// locked again after the hook. The text is recorded first, so the hook already finds it in
// received().
void ScriptPeer::message(const std::string& text) {
  received_.push_back(text);
  if (hook_) {
    // The hook may queue replies through reply(), which takes the lock.
    lock_.unlock();
    hook_(*this, text);
    lock_.lock();
  }
}

// ---- Bus --------------------------------------------------------------------------

struct Bus::Impl {
  // The values here are what find() gives a device: a ten-second time-out, EOI on the last byte
  // written and no end character.
  struct Descriptor {
    bool board = false;
    int pad = 0, sad = 0, tmo = T10s, eot = 1, readdr = 0;
    int eosChar = 0, eosMode = 0;
  };
  mutable std::mutex lock;
  std::map<int, std::shared_ptr<Peer>> peers;
  std::map<std::string, int> names;  // upper-case name -> address
  std::map<int, std::vector<Fault>> faults;
  std::map<int, int> counts;
  std::map<int, Descriptor> uds;
  int nextUd = 1;
  bool autopoll = true;
  bool logging = true;
  std::vector<Transfer> log;

  // Called after the outcome is known, so the log is in order of completion. Calls refused for a
  // bad descriptor or argument return earlier and leave no entry.
  void record(int address, Transfer::Kind kind, std::string bytes, const Status& st) {
    if (logging) log.push_back({address, kind, std::move(bytes), st.sta, st.err});
  }
  // Null for the board as well as for unknown numbers, which is why clear, write, read and poll on
  // descriptor 0 fail with EARG.
  Descriptor* device(int ud) {
    auto it = uds.find(ud);
    return it == uds.end() || it->second.board ? nullptr : &it->second;
  }
  Descriptor* any(int ud) {
    auto it = uds.find(ud);
    return it == uds.end() ? nullptr : &it->second;
  }
  // Counts one transfer to address and answers the fault that covers it, if any.
  std::optional<Fault> countTransfer(int address) {
    // Counts from the first transfer to the address, not from the moment a fault is added, and
    // goes on without a peer or with logging off.
    int n = ++counts[address];
    for (const Fault& f : faults[address]) {
      // With fromCall 3 and calls 2, transfers 3 and 4 are covered. The first fault in the list
      // that covers the transfer wins.
      if (n >= f.fromCall && (f.calls < 0 || n < f.fromCall + f.calls)) return f;
    }
    return std::nullopt;
  }
  std::shared_ptr<Peer> peer(int address) {
    auto it = peers.find(address);
    return it == peers.end() ? nullptr : it->second;
  }
  // Board descriptors are the board indexes (only board 0 here); devices count from 1.
  static Descriptor boardDescriptor() {
    Descriptor d;
    d.board = true;
    return d;
  }
  // Numbers are not reused after a device goes offline, so an old descriptor cannot reach a newer
  // device.
  int newUd(const Descriptor& d) {
    int ud = nextUd++;
    uds[ud] = d;
    return ud;
  }
};

namespace {

constexpr int kWaitStepMs = 10;
constexpr long kNoTimeoutMs = 1000L * 1000;  // TNONE waits this long at most

long timeoutMs(int code) { return code == TNONE ? kNoTimeoutMs : gpibTimeoutMs(code); }

// Rereads the platform clock after each sleep and shortens the last step to what is left: 25 ms is
// slept as 10, 10 and 5.
void waitOnClock(long ms) {
  uint64_t start = platform::nowMs();
  while (static_cast<long>(platform::nowMs() - start) < ms) {
    long left = ms - static_cast<long>(platform::nowMs() - start);
    platform::sleepMs(static_cast<uint32_t>(std::min<long>(left, kWaitStepMs)));
  }
}

int fail(Status& st, int err, int extra = 0, long count = 0) {
  st = Status{ERR | CMPL | extra, err, count};
  return st.sta;
}

int ok(Status& st, long count = 0, int extra = 0) {
  st = Status{CMPL | extra, 0, count};
  return st.sta;
}

// A transfer that a missing peer or an injected fault answers: no listener (ENOL), or silence
// until the time-out, waited without the bus lock. False when the peer is to be asked.
bool answeredByFault(std::unique_lock<std::mutex>& g, const std::shared_ptr<Peer>& p, const std::optional<Fault>& f,
                     long waitMs, Status& st) {
  if (!p || (f && f->kind == FaultKind::NoListener)) {
    fail(st, ENOL);
    return true;
  }
  if (f && f->kind == FaultKind::Timeout) {
    // The caller's guard is opened for the wait and closed again, so other threads can change the
    // tables meanwhile. Callers therefore copy what they need from the descriptor first and hold
    // the peer by shared pointer.
    g.unlock();
    waitOnClock(waitMs);
    g.lock();
    fail(st, EABO, TIMO);
    return true;
  }
  return false;
}

std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
  return s;
}

}  // namespace

// The board exists from the start, so descriptor 0 works without a find() for "GPIB0".
Bus::Bus() : impl_(std::make_unique<Impl>()) { impl_->uds[0] = Impl::boardDescriptor(); }
Bus::~Bus() = default;

// A transfer in progress holds its own shared pointer, so replacing or removing a peer does not
// destroy it in mid-call.
void Bus::attach(int address, std::shared_ptr<Peer> peer) {
  std::lock_guard<std::mutex> g(impl_->lock);
  if (peer) impl_->peers[address] = std::move(peer);
  else impl_->peers.erase(address);
}

void Bus::nameDevice(const std::string& name, int address) {
  std::lock_guard<std::mutex> g(impl_->lock);
  impl_->names[upper(name)] = address;
}

void Bus::addFault(int address, const Fault& fault) {
  std::lock_guard<std::mutex> g(impl_->lock);
  impl_->faults[address].push_back(fault);
}

// The transfer count stays, so a fault added afterwards must allow for the transfers already made.
void Bus::clearFaults(int address) {
  std::lock_guard<std::mutex> g(impl_->lock);
  impl_->faults.erase(address);
}

void Bus::setAutopoll(bool on) {
  std::lock_guard<std::mutex> g(impl_->lock);
  impl_->autopoll = on;
}

bool Bus::autopoll() const {
  std::lock_guard<std::mutex> g(impl_->lock);
  return impl_->autopoll;
}

std::vector<Transfer> Bus::log() const {
  std::lock_guard<std::mutex> g(impl_->lock);
  return impl_->log;
}

std::vector<std::string> Bus::sent(int address) const {
  std::lock_guard<std::mutex> g(impl_->lock);
  std::vector<std::string> out;
  for (const Transfer& t : impl_->log)
    if (t.address == address && t.kind == Transfer::Write) out.push_back(t.bytes);
  return out;
}

void Bus::clearLog() {
  std::lock_guard<std::mutex> g(impl_->lock);
  impl_->log.clear();
}

void Bus::setLogging(bool on) {
  std::lock_guard<std::mutex> g(impl_->lock);
  impl_->logging = on;
}

int Bus::transfers(int address) const {
  std::lock_guard<std::mutex> g(impl_->lock);
  auto it = impl_->counts.find(address);
  return it == impl_->counts.end() ? 0 : it->second;
}

int Bus::find(const char* name, Status& st) {
  std::lock_guard<std::mutex> g(impl_->lock);
  std::string n = upper(name);
  if (n == "GPIB0") {
    // Opening the board again puts its descriptor back to the defaults, dropping an earlier
    // time-out or end-character setting. Automatic polling is kept outside the descriptor and
    // stays.
    impl_->uds[0] = impl_->boardDescriptor();
    ok(st);
    return 0;
  }
  int address = -1;
  // Given names come first, so "DEV5" can be moved to another address. Otherwise one or two digits
  // are read as the address: "DEV07" gives 7, while "DEV0" and "DEV31" end in EDVR.
  if (auto it = impl_->names.find(n); it != impl_->names.end()) {
    address = it->second;
  } else if (n.size() > 3 && n.compare(0, 3, "DEV") == 0 &&
             n.find_first_not_of("0123456789", 3) == std::string::npos && n.size() <= 5) {
    int a = std::stoi(n.substr(3));
    if (a >= 1 && a <= 30) address = a;
  }
  if (address < 0) {
    fail(st, EDVR);
    return -1;
  }
  Impl::Descriptor d;
  d.pad = address;
  ok(st);
  return impl_->newUd(d);
}

int Bus::dev(int boardIndex, int pad, int sad, int tmoCode, int eot, int eos, Status& st) {
  std::lock_guard<std::mutex> g(impl_->lock);
  // The secondary address may be 0 for none or 0x60 to 0x7E. It is stored for ask(), but peers are
  // looked up by primary address alone.
  if (boardIndex != 0 || pad < 0 || pad > 30 || (sad != 0 && (sad < 0x60 || sad > 0x7E)) || tmoCode < 0 ||
      tmoCode > T1000s) {
    fail(st, EARG);
    return -1;
  }
  Impl::Descriptor d;
  d.pad = pad;
  d.sad = sad;
  d.tmo = tmoCode;
  d.eot = eot ? 1 : 0;
  // eos packs the character in its low byte and the mode bits above: REOS | 0x0A gives eosChar 10
  // and eosMode REOS.
  d.eosChar = eos & 0xFF;
  d.eosMode = eos & (REOS | XEOS | BIN);
  ok(st);
  return impl_->newUd(d);
}

int Bus::clr(int ud, Status& st) {
  std::unique_lock<std::mutex> g(impl_->lock);
  Impl::Descriptor* d = impl_->device(ud);
  if (!d) return fail(st, EARG);
  int address = d->pad;
  std::optional<Fault> f = impl_->countTransfer(address);
  std::shared_ptr<Peer> p = impl_->peer(address);
  // NoListener is the one fault kind that affects a clear; under the others the clear goes
  // through, yet it still counts as a transfer.
  if (!p || (f && f->kind == FaultKind::NoListener)) {
    fail(st, ENOL);
  } else {
    p->clear();
    ok(st);
  }
  impl_->record(address, Transfer::Clear, {}, st);
  return st.sta;
}

int Bus::wrt(int ud, const void* buffer, long count, Status& st) {
  std::unique_lock<std::mutex> g(impl_->lock);
  Impl::Descriptor* d = impl_->device(ud);
  if (!d || count < 0) return fail(st, EARG);
  int address = d->pad;
  long waitMs = timeoutMs(d->tmo);
  bool eoi = d->eot != 0;
  // With XEOS a last byte equal to the end character carries EOI even when eot is 0; an end
  // character earlier in the buffer has no effect here.
  if (d->eosMode & XEOS) eoi = eoi || (count > 0 && static_cast<const char*>(buffer)[count - 1] == d->eosChar);
  std::string bytes(static_cast<const char*>(buffer), static_cast<size_t>(count));
  std::optional<Fault> f = impl_->countTransfer(address);
  std::shared_ptr<Peer> p = impl_->peer(address);
  if (!answeredByFault(g, p, f, waitMs, st)) {
    // Only ErrorStatus asks the peer. Its three outcomes are a failed write with EBUS, a write
    // that succeeds on the bus but is never delivered (Refused), and a normal delivery.
    Peer::Refusal r = f && f->kind == FaultKind::ErrorStatus ? p->refuse(bytes, f->value) : Peer::Refusal::Deliver;
    if (r == Peer::Refusal::BusError) {
      fail(st, EBUS);
    } else {
      if (r == Peer::Refusal::Deliver) {
        // The peer runs without the bus lock, so that peers on other addresses go on.
        g.unlock();
        p->deliver(bytes, eoi);
        g.lock();
      }
      ok(st, count);
    }
  }
  // Failed and refused writes are logged with their bytes too, so sent() lists them as well.
  impl_->record(address, Transfer::Write, std::move(bytes), st);
  return st.sta;
}

int Bus::rd(int ud, void* buffer, long count, Status& st) {
  std::unique_lock<std::mutex> g(impl_->lock);
  Impl::Descriptor* d = impl_->device(ud);
  if (!d || count < 0) return fail(st, EARG);
  int address = d->pad;
  long waitMs = timeoutMs(d->tmo);
  int eosChar = (d->eosMode & REOS) ? d->eosChar : -1;
  std::optional<Fault> f = impl_->countTransfer(address);
  std::shared_ptr<Peer> p = impl_->peer(address);
  std::string got;
  if (!answeredByFault(g, p, f, waitMs, st)) {
    bool noEnd = f && f->kind == FaultKind::NoEnd;
    // From here on d must not be used: onl() on another thread may erase the descriptor while the
    // lock is open.
    g.unlock();
    bool end = false, more = false;
    uint64_t start = platform::nowMs();
    for (;;) {
      got += p->take(static_cast<size_t>(count) - got.size(), end, more, eosChar);
      // Under NoEnd a finished reply does not stop the read, so the loop goes on into later
      // replies until the buffer is full or the time-out passes.
      if (end && !noEnd) break;
      if (got.size() >= static_cast<size_t>(count)) break;
      if (more) continue;
      long waited = static_cast<long>(platform::nowMs() - start);
      if (waited >= waitMs) break;
      // Sleeps in steps of at most 10 ms, so a reply queued by another thread is noticed well
      // before a long time-out ends.
      platform::sleepMs(static_cast<uint32_t>(std::min<long>(waitMs - waited, kWaitStepMs)));
    }
    g.lock();
    long n = static_cast<long>(got.size());
    // END is tested before the count: a 5-byte reply read with count 5 reports END, while count 3
    // succeeds without END and leaves 2 bytes for the next read.
    if (end && !noEnd) ok(st, n, END);
    else if (n >= count) ok(st, n);
    else fail(st, EABO, TIMO, n);
    // Bytes that came before a time-out are handed over too, with their number in the status
    // count.
    if (n > 0) std::memcpy(buffer, got.data(), got.size());
  }
  impl_->record(address, Transfer::Read, std::move(got), st);
  return st.sta;
}

int Bus::tmo(int ud, int code, Status& st) {
  std::lock_guard<std::mutex> g(impl_->lock);
  Impl::Descriptor* d = impl_->any(ud);
  if (!d || code < TNONE || code > T1000s) return fail(st, EARG);
  d->tmo = code;
  return ok(st);
}

int Bus::onl(int ud, int online, Status& st) {
  std::lock_guard<std::mutex> g(impl_->lock);
  Impl::Descriptor* d = impl_->any(ud);
  if (!d) return fail(st, EARG);
  // Read before the erase below, which leaves d dangling. The board's descriptor is never erased,
  // and a nonzero online changes nothing but the log.
  int address = d->board ? -1 : d->pad;
  if (!online && !d->board) impl_->uds.erase(ud);
  ok(st);
  impl_->record(address, Transfer::Online, online ? "1" : "0", st);
  return st.sta;
}

int Bus::rsp(int ud, char* statusByte, Status& st) {
  std::unique_lock<std::mutex> g(impl_->lock);
  Impl::Descriptor* d = impl_->device(ud);
  if (!d) return fail(st, EARG);
  int address = d->pad;
  long waitMs = timeoutMs(d->tmo);
  std::optional<Fault> f = impl_->countTransfer(address);
  std::shared_ptr<Peer> p = impl_->peer(address);
  std::string byte;
  // When a fault answers, *statusByte is left untouched and the log entry has no byte.
  if (!answeredByFault(g, p, f, waitMs, st)) {
    *statusByte = static_cast<char>(p->pollByte());
    byte.assign(1, *statusByte);
    ok(st, 1);
  }
  impl_->record(address, Transfer::Poll, std::move(byte), st);
  return st.sta;
}

int Bus::ask(int ud, int option, int* value, Status& st) {
  std::lock_guard<std::mutex> g(impl_->lock);
  Impl::Descriptor* d = impl_->any(ud);
  if (!d) return fail(st, EARG);
  switch (option) {
    case IbaPAD: *value = d->board ? 0 : d->pad; break;
    case IbaSAD: *value = d->sad; break;
    case IbaTMO: *value = d->tmo; break;
    case IbaEOT: *value = d->eot; break;
    case IbaREADDR: *value = d->readdr; break;
    case IbaEOSrd: *value = (d->eosMode & REOS) ? 1 : 0; break;
    case IbaEOSwrt: *value = (d->eosMode & XEOS) ? 1 : 0; break;
    case IbaEOScmp: *value = (d->eosMode & BIN) ? 1 : 0; break;
    case IbaEOSchar: *value = d->eosChar; break;
    case IbaAUTOPOLL:
      // Automatic polling belongs to the board, so a device descriptor gets ECAP here and in
      // config().
      if (!d->board) return fail(st, ECAP);
      *value = impl_->autopoll ? 1 : 0;
      break;
    case IbaBNA:
      if (d->board) return fail(st, EARG);
      *value = 0;
      break;
    default: return fail(st, ECAP);
  }
  return ok(st);
}

int Bus::config(int ud, int option, int value, Status& st) {
  std::lock_guard<std::mutex> g(impl_->lock);
  Impl::Descriptor* d = impl_->any(ud);
  if (!d) return fail(st, EARG);
  // Sets or clears one mode bit and leaves the other two, so the end-character options can be
  // changed in any order.
  auto flag = [&](int bit) { d->eosMode = value ? (d->eosMode | bit) : (d->eosMode & ~bit); };
  switch (option) {
    case IbcTMO:
      if (value < TNONE || value > T1000s) return fail(st, EARG);
      d->tmo = value;
      break;
    case IbcEOT: d->eot = value ? 1 : 0; break;
    case IbcREADDR: d->readdr = value ? 1 : 0; break;
    case IbcEOSrd: flag(REOS); break;
    case IbcEOSwrt: flag(XEOS); break;
    case IbcEOScmp: flag(BIN); break;
    case IbcEOSchar: d->eosChar = value & 0xFF; break;
    case IbcAUTOPOLL:
      if (!d->board) return fail(st, ECAP);
      impl_->autopoll = value != 0;
      break;
    default: return fail(st, ECAP);
  }
  ok(st);
  impl_->record(d->board ? -1 : d->pad, Transfer::Config,
                std::to_string(option) + "=" + std::to_string(value), st);
  return st.sta;
}

// Checks the descriptor and nothing more: no peer is told, no transfer is counted and no log entry
// is made. loc() does the same.
int Bus::sre(int ud, int value, Status& st) {
  std::lock_guard<std::mutex> g(impl_->lock);
  return impl_->any(ud) ? ok(st) : fail(st, EARG);
}

int Bus::loc(int ud, Status& st) {
  std::lock_guard<std::mutex> g(impl_->lock);
  return impl_->any(ud) ? ok(st) : fail(st, EARG);
}

}  // namespace orvex::gpibsim
