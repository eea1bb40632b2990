// libGPIB-32.so ("GPIB-32.DLL"): the NI-488.2 calls over the backend in use (backend.h).
#include <dlfcn.h>

#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "orvex/gpib.h"
#include "platform/binding.h"
#include "platform/gpib/backend.h"
#include "platform/gpib/ni_backend.h"
#include "platform/profile.h"

// These globals hold the status of the last call published by whichever thread made it. Threads
// that work side by side read their own status through the ThreadIb functions.
int ibsta = 0;
int iberr = 0;
int ibcnt = 0;
long ibcntl = 0;

namespace orvex::gpib {
namespace {

// State shared by the whole process; lock guards the members.
struct State {
  std::mutex lock;
  Backend* installed = nullptr;
  std::unordered_map<std::thread::id, Status> perThread;
  // Set once the search for a system backend has run, whether or not it found one.
  bool resolved = false;
  // The library first: members go in reverse order, so the configured bus is deleted while
  // the code it was made by is still loaded.
  std::unique_ptr<platform::Library> simLib;  // holds the configured bus's code
  std::unique_ptr<Backend> system;            // linux-gpib, or the configured bus
};

State& state() {
  // Built on first use, so a call or an installBackend made during another file's static
  // initialisation finds it ready.
  static State s;
  return s;
}

// The configured simulated bus: [SimulatedBus] of "GPIB-32.ini" beside this library.
std::unique_ptr<Backend> configuredBus(State& s) {
  // An address of this copy of the library itself (a name of its exports may resolve to
  // another copy loaded earlier).
  std::string folder = platform::moduleFolderOf(reinterpret_cast<const void*>(&state));
  std::vector<std::string> lines = platform::profileSectionLines(folder + "GPIB-32.ini", "SimulatedBus");
  // A missing or empty section ends the search before the simulator library is loaded.
  if (lines.empty()) return nullptr;
  // Stored in the state and not in a local, because the bus created below runs code from this
  // library and must not outlive it.
  s.simLib = platform::Library::load(folder, "GpibSim.dll");
  if (!s.simLib) return nullptr;
  auto create = s.simLib->entryAs<CreateConfiguredBusProc>(kCreateConfiguredBusName);
  if (!create) return nullptr;
  std::vector<const char*> texts;
  // The pointers refer into lines, so they are valid only until this function returns.
  for (const std::string& l : lines) texts.push_back(l.c_str());
  return std::unique_ptr<Backend>(create(texts.data(), static_cast<int>(texts.size())));
}

Backend* current() {
  State& s = state();
  std::lock_guard<std::mutex> g(s.lock);
  // An installed backend wins without starting the search, so removing it later still lets the
  // first plain call look for a system backend.
  if (s.installed) return s.installed;
  if (!s.resolved) {
    // Marked before the attempt, so a failed search is not repeated on every call. The lock is
    // held throughout: other threads wait for the result, and code run by the search must not call
    // back into functions that take this lock.
    s.resolved = true;
    s.system = loadLinuxGpib();
    if (!s.system) s.system = configuredBus(s);
  }
  // The caller uses this pointer after the lock is released, so a backend must stay alive until
  // calls already running on it have returned.
  return s.system.get();
}

void publish(const Status& st) {
  State& s = state();
  std::lock_guard<std::mutex> g(s.lock);
  // The thread's own copy and the globals are written under one lock, so calls that end together
  // cannot leave globals mixed from two statuses.
  s.perThread[std::this_thread::get_id()] = st;
  ibsta = st.sta;
  iberr = st.err;
  ibcntl = st.cntl;
  ibcnt = static_cast<int>(st.cntl);
}

Status threadStatus() {
  State& s = state();
  std::lock_guard<std::mutex> g(s.lock);
  auto it = s.perThread.find(std::this_thread::get_id());
  // A thread that has made no call yet reads all zeros.
  return it == s.perThread.end() ? Status{} : it->second;
}

// Runs one call on the backend in use; without one the call fails with EDVR.
template <typename Call>
int run(int missing, Call call) {
  Status st;
  int result;
  if (Backend* b = current()) {
    result = call(*b, st);
  } else {
    st = Status{ERR, EDVR, 0};
    // The functions that return a descriptor pass -1 as missing and get it back; the others pass 0
    // and get the status word, here ERR.
    result = missing < 0 ? missing : st.sta;
  }
  // Published after the call returns and with no lock held during it, so a long transfer on one
  // thread does not block the others.
  publish(st);
  return result;
}

}  // namespace

Backend* installBackend(Backend* backend) {
  State& s = state();
  std::lock_guard<std::mutex> g(s.lock);
  Backend* previous = s.installed;
  // Does not touch the resolved system backend, which serves again once null is installed.
  s.installed = backend;
  return previous;
}

}  // namespace orvex::gpib

using orvex::gpib::Backend;
using orvex::gpib::run;
using orvex::gpib::Status;

extern "C" {

// Each of these looks up the calling thread's last status afresh, so the values stay consistent
// until that thread makes its next call.
int ThreadIbsta(void) { return orvex::gpib::threadStatus().sta; }
int ThreadIberr(void) { return orvex::gpib::threadStatus().err; }
int ThreadIbcnt(void) { return static_cast<int>(orvex::gpib::threadStatus().cntl); }
long ThreadIbcntl(void) { return orvex::gpib::threadStatus().cntl; }

int ibfind(const char* name) {
  return run(-1, [&](Backend& b, Status& st) {
    // Tested inside run and not before it, so the EARG status is published like any other. Without
    // a backend the answer is EDVR, even for a null name.
    if (!name) {
      st = Status{ERR, EARG, 0};
      return -1;
    }
    return b.find(name, st);
  });
}
int ibfindA(const char* name) { return ibfind(name); }
int ibdev(int boardIndex, int pad, int sad, int tmo, int eot, int eos) {
  return run(-1, [&](Backend& b, Status& st) { return b.dev(boardIndex, pad, sad, tmo, eot, eos, st); });
}
int ibclr(int ud) {
  return run(0, [&](Backend& b, Status& st) { return b.clr(ud, st); });
}
int ibwrt(int ud, const void* buffer, long count) {
  return run(0, [&](Backend& b, Status& st) {
    // A null buffer is refused only when there are bytes to move; with a count of 0 the call goes
    // on to the backend.
    if (!buffer && count > 0) {
      st = Status{ERR, EARG, 0};
      return st.sta;
    }
    return b.wrt(ud, buffer, count, st);
  });
}
int ibrd(int ud, void* buffer, long count) {
  return run(0, [&](Backend& b, Status& st) {
    if (!buffer && count > 0) {
      st = Status{ERR, EARG, 0};
      return st.sta;
    }
    return b.rd(ud, buffer, count, st);
  });
}
int ibtmo(int ud, int code) {
  return run(0, [&](Backend& b, Status& st) { return b.tmo(ud, code, st); });
}
int ibonl(int ud, int online) {
  return run(0, [&](Backend& b, Status& st) { return b.onl(ud, online, st); });
}
int ibrsp(int ud, char* statusByte) {
  return run(0, [&](Backend& b, Status& st) {
    // The backend is never handed a null place for its answer; the call ends with EARG.
    if (!statusByte) {
      st = Status{ERR, EARG, 0};
      return st.sta;
    }
    return b.rsp(ud, statusByte, st);
  });
}
int ibask(int ud, int option, int* value) {
  return run(0, [&](Backend& b, Status& st) {
    if (!value) {
      st = Status{ERR, EARG, 0};
      return st.sta;
    }
    return b.ask(ud, option, value, st);
  });
}
int ibconfig(int ud, int option, int value) {
  return run(0, [&](Backend& b, Status& st) { return b.config(ud, option, value, st); });
}
int ibsre(int ud, int value) {
  return run(0, [&](Backend& b, Status& st) { return b.sre(ud, value, st); });
}
int ibloc(int ud) {
  return run(0, [&](Backend& b, Status& st) { return b.loc(ud, st); });
}

}  // extern "C"
