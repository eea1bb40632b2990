/*
 * Puts linux-gpib behind the Backend interface. loadLinuxGpib() opens the library, hands the
 * handle to a LinuxGpib object and returns that object once bind() has found every function. Each
 * override then calls its pointer and passes the result through fetch(), which copies the calling
 * thread's status into st. The overrides do not test their pointers, so bind() must have succeeded
 * before any of them runs.
 */
#include "platform/gpib/ni_backend.h"

#include <dlfcn.h>

#include "orvex/gpib.h"

namespace orvex::gpib {
namespace {

// Its own symbols first, so that its calls never reach the functions of this library of
// the same names (sanitizer run-times refuse that flag; they load it plainly).
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr int kOpenFlags = RTLD_NOW | RTLD_LOCAL;
#else
constexpr int kOpenFlags = RTLD_NOW | RTLD_LOCAL | RTLD_DEEPBIND;
#endif

class LinuxGpib : public Backend {
 public:
  // Takes ownership of the handle, which must not be null, since the destructor closes it
  // unconditionally.
  explicit LinuxGpib(void* handle) : handle_(handle) {}
  ~LinuxGpib() override { ::dlclose(handle_); }

  // Stops at the first name that is missing and leaves the later pointers null, so an object whose
  // bind() failed can only be destroyed.
  bool bind() {
    return get(find_, "ibfind") && get(dev_, "ibdev") && get(clr_, "ibclr") && get(wrt_, "ibwrt") &&
           get(rd_, "ibrd") && get(tmo_, "ibtmo") && get(onl_, "ibonl") && get(rsp_, "ibrsp") &&
           get(ask_, "ibask") && get(config_, "ibconfig") && get(sre_, "ibsre") && get(loc_, "ibloc") &&
           get(sta_, "ThreadIbsta") && get(err_, "ThreadIberr") && get(cntl_, "ThreadIbcntl");
  }

  // The library call is an argument of fetch(), so it has finished before fetch() reads the
  // status; the other overrides rely on the same order.
  int find(const char* name, Status& st) override { return fetch(find_(name), st); }
  int dev(int board, int pad, int sad, int tmo, int eot, int eos, Status& st) override {
    return fetch(dev_(board, pad, sad, tmo, eot, eos), st);
  }
  int clr(int ud, Status& st) override { return fetch(clr_(ud), st); }
  int wrt(int ud, const void* b, long n, Status& st) override { return fetch(wrt_(ud, b, n), st); }
  int rd(int ud, void* b, long n, Status& st) override { return fetch(rd_(ud, b, n), st); }
  int tmo(int ud, int code, Status& st) override { return fetch(tmo_(ud, code), st); }
  int onl(int ud, int v, Status& st) override { return fetch(onl_(ud, v), st); }
  int rsp(int ud, char* spr, Status& st) override { return fetch(rsp_(ud, spr), st); }
  int ask(int ud, int opt, int* v, Status& st) override { return fetch(ask_(ud, opt, v), st); }
  int config(int ud, int opt, int v, Status& st) override { return fetch(config_(ud, opt, v), st); }
  int sre(int ud, int v, Status& st) override { return fetch(sre_(ud, v), st); }
  int loc(int ud, Status& st) override { return fetch(loc_(ud), st); }

 private:
  template <typename Fn>
  bool get(Fn& fn, const char* name) {
    fn = reinterpret_cast<Fn>(::dlsym(handle_, name));
    return fn != nullptr;
  }
  // Must run on the thread that made the call, because the three status functions answer per
  // thread. The library's own result passes through unchanged.
  int fetch(int result, Status& st) {
    st.sta = sta_();
    st.err = err_();
    st.cntl = cntl_();
    return result;
  }

  void* handle_;
  GPIB_FIND_PROC find_ = nullptr;
  GPIB_DEV_PROC dev_ = nullptr;
  GPIB_UD_PROC clr_ = nullptr, loc_ = nullptr;
  GPIB_WRT_PROC wrt_ = nullptr;
  GPIB_RD_PROC rd_ = nullptr;
  GPIB_UD_INT_PROC tmo_ = nullptr, onl_ = nullptr, sre_ = nullptr;
  GPIB_RSP_PROC rsp_ = nullptr;
  GPIB_ASK_PROC ask_ = nullptr;
  GPIB_CONFIG_PROC config_ = nullptr;
  GPIB_STATUS_PROC sta_ = nullptr, err_ = nullptr;
  GPIB_COUNT_PROC cntl_ = nullptr;
};

}  // namespace

std::unique_ptr<Backend> loadLinuxGpib() {
  void* handle = ::dlopen("libgpib.so.0", kOpenFlags);
  if (!handle) return nullptr;
  auto b = std::make_unique<LinuxGpib>(handle);
  // Leaving here destroys b, whose destructor closes the handle, so a partly bound library is not
  // left open.
  if (!b->bind()) return nullptr;
  return b;
}

}  // namespace orvex::gpib
