// The simulated GPIB bus: peers registered by primary address on board 0 ("GPIB0"),
// answering the NI-488.2 calls of libGPIB-32.so the way a real bus does, with a log of
// every call and injectable faults. It serves the tests and the debug mode of the
// runnable tree (section [SimulatedBus] of "GPIB-32.ini"), so that the system runs
// without instruments.
//
//   orvex::gpibsim::Bus bus;
//   auto dg = std::make_shared<orvex::gpibsim::Dg535>();
//   bus.attach(15, dg);                          // "DEV15" finds it
//   orvex::gpib::ScopedBackend use(bus);         // libGPIB-32.so now talks to this bus
//
// Names: "GPIB0" is the board; "DEVn" (n 1 to 30) the device at primary address n unless
// nameDevice gave the name to another address. Reads wait for a peer's reply up to the
// descriptor's time-out on the platform clock (platform/clock.h), so a ManualClock makes
// time-outs instant. All calls are safe from any thread.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/export.h"
#include "platform/gpib/backend.h"

namespace orvex::gpibsim {

// An instrument on the bus. The bus hands it what the controller wrote; it answers by
// queueing replies, which the controller's reads take in order.
class ORVEX_PLATFORM_API Peer {
 public:
  virtual ~Peer();

  // Called by the bus (under the peer's lock).
  void deliver(std::string_view bytes, bool eoi);
  void clear();
  uint8_t pollByte();
  // What the error-status fault does to a message.
  enum class Refusal { Deliver, Refused, BusError };
  // Deliver: the message is not affected (a query); Refused: the peer refused it itself
  // (for example through its error-status register); BusError: the bus fails the write.
  Refusal refuse(std::string_view bytes, int value);
  // Takes up to max bytes of the pending reply; end when they close a message.
  std::string take(size_t max, bool& end, bool& more, int eosChar);

  // Queues a reply (end: the last byte carries EOI).
  void reply(std::string bytes, bool end = true);
  size_t pendingReplies() const;

 protected:
  // One whole message: bytes up to EOI or a line feed, without the CR/LF at its end.
  virtual void message(const std::string& text) = 0;
  virtual void cleared() {}
  virtual uint8_t statusByte() { return 0; }
  virtual Refusal refuseMessage(const std::string& text, int value) { return Refusal::BusError; }
  void replyLocked(std::string bytes, bool end = true);
  // Drops the replies not yet read (a new query interrupts an unread one).
  void discardRepliesLocked() { output_.clear(); }
  mutable std::mutex lock_;

 private:
  struct Out {
    std::string bytes;
    bool end;
  };
  std::string input_;
  std::deque<Out> output_;
};

// A peer whose messages go to a hook (which may queue replies).
class ORVEX_PLATFORM_API ScriptPeer : public Peer {
 public:
  using Hook = std::function<void(ScriptPeer& self, const std::string& text)>;
  explicit ScriptPeer(Hook hook = {}) : hook_(std::move(hook)) {}
  // Messages received so far.
  std::vector<std::string> received() const;

 protected:
  void message(const std::string& text) override;
  void cleared() override { ++clears_; }

 private:
  Hook hook_;
  std::vector<std::string> received_;
  int clears_ = 0;
};

enum class FaultKind {
  NoListener,   // transfers and polls fail with ENOL
  Timeout,      // transfers and polls fail with TIMO and EABO after the time-out
  ErrorStatus,  // the peer refuses messages (its error status), or the bus fails them with EBUS
  NoEnd         // replies come without END: a read gets the bytes, then TIMO
};

struct Fault {
  FaultKind kind = FaultKind::NoListener;
  int fromCall = 1;  // the first transfer (write, read, poll, clear) to the address that fails, from 1
  int calls = -1;    // how many transfers fail; -1 every one from then on
  int value = 5;     // ErrorStatus: the status the peer reports
};

// One call as the bus saw it.
struct Transfer {
  enum Kind : char { Write = 'W', Read = 'R', Clear = 'C', Poll = 'P', Config = 'K', Online = 'O' };
  int address = -1;  // primary address, -1 for the board
  Kind kind = Write;
  std::string bytes;  // written or answered bytes; "option=value" for Config
  int sta = 0;
  int err = 0;
};

class ORVEX_PLATFORM_API Bus : public gpib::Backend {
 public:
  Bus();
  ~Bus() override;

  // Registers a peer at a primary address (0-30), replacing any there; null removes it.
  void attach(int address, std::shared_ptr<Peer> peer);
  // ibfind(name) gives the device at address.
  void nameDevice(const std::string& name, int address);
  // Faults of one address, checked in the order added.
  void addFault(int address, const Fault& fault);
  void clearFaults(int address);
  // Board 0's automatic serial polling (on by default).
  void setAutopoll(bool on);
  bool autopoll() const;

  std::vector<Transfer> log() const;
  // The texts written to an address, in order.
  std::vector<std::string> sent(int address) const;
  void clearLog();
  void setLogging(bool on);
  // Transfers to an address so far (what Fault::fromCall counts).
  int transfers(int address) const;

  // gpib::Backend
  int find(const char* name, gpib::Status& st) override;
  int dev(int boardIndex, int pad, int sad, int tmo, int eot, int eos, gpib::Status& st) override;
  int clr(int ud, gpib::Status& st) override;
  int wrt(int ud, const void* buffer, long count, gpib::Status& st) override;
  int rd(int ud, void* buffer, long count, gpib::Status& st) override;
  int tmo(int ud, int code, gpib::Status& st) override;
  int onl(int ud, int online, gpib::Status& st) override;
  int rsp(int ud, char* statusByte, gpib::Status& st) override;
  int ask(int ud, int option, int* value, gpib::Status& st) override;
  int config(int ud, int option, int value, gpib::Status& st) override;
  int sre(int ud, int value, gpib::Status& st) override;
  int loc(int ud, gpib::Status& st) override;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace orvex::gpibsim
