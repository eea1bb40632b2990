// What stands behind the calls of libGPIB-32.so (include/orvex/gpib.h): a backend answers
// each NI-488.2 call with its result and the status word, error code and byte count of
// that call. The library picks one at every call: the backend installed by the process
// (a test's or a tool's simulated bus), else linux-gpib, else the simulated bus that
// "GPIB-32.ini" configures, else none.
#pragma once

#include <cstdint>

#include "platform/export.h"

namespace orvex::gpib {

struct Status {
  int sta = 0;    // status word (ERR, TIMO, END, CMPL ...)
  int err = 0;    // error code, meaningful with ERR
  long cntl = 0;  // bytes moved by the call
};

// One bus with its own descriptors. Each call fills st; the result is the descriptor
// (find, dev: -1 on failure) or the status word.
class Backend {
 public:
  virtual ~Backend() = default;
  virtual int find(const char* name, Status& st) = 0;
  virtual int dev(int boardIndex, int pad, int sad, int tmo, int eot, int eos, Status& st) = 0;
  virtual int clr(int ud, Status& st) = 0;
  virtual int wrt(int ud, const void* buffer, long count, Status& st) = 0;
  virtual int rd(int ud, void* buffer, long count, Status& st) = 0;
  virtual int tmo(int ud, int code, Status& st) = 0;
  virtual int onl(int ud, int online, Status& st) = 0;
  virtual int rsp(int ud, char* statusByte, Status& st) = 0;
  virtual int ask(int ud, int option, int* value, Status& st) = 0;
  virtual int config(int ud, int option, int value, Status& st) = 0;
  virtual int sre(int ud, int value, Status& st) = 0;
  virtual int loc(int ud, Status& st) = 0;
};

// Installs a backend for the whole process (null removes it); the caller keeps it alive
// while installed. Returns the one installed before.
ORVEX_PLATFORM_API Backend* installBackend(Backend* backend);

// Installs a backend for the lifetime of the object and restores the previous one.
class ScopedBackend {
 public:
  explicit ScopedBackend(Backend& b) : previous_(installBackend(&b)) {}
  ~ScopedBackend() { installBackend(previous_); }
  ScopedBackend(const ScopedBackend&) = delete;
  ScopedBackend& operator=(const ScopedBackend&) = delete;

 private:
  Backend* previous_;
};

// Factory exported by the simulated-bus library (libGpibSim.so) for the configured
// debug bus: the peers of the section lines "name=kind,address". Null when none fits.
using CreateConfiguredBusProc = Backend* (*)(const char* const* lines, int count);
constexpr const char* kCreateConfiguredBusName = "GpibSim_CreateConfiguredBus";

}  // namespace orvex::gpib
