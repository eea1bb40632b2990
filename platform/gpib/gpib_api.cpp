/*
 * Binds the GPIB library at run time and forwards calls through function pointers looked up by
 * name. The call methods first go through calls(), which loads the library and fills the pointer
 * table once, then check their own pointer and turn the result into a Status. status() reads the
 * table without loading it, so it must follow calls(). A null pointer in the table leads to a
 * constant failure status instead of a call.
 */
#include "platform/gpib/gpib_api.h"

#include <dlfcn.h>

#include <type_traits>

namespace orvex::gpib {

struct Api::Calls {
  GPIB_FIND_PROC find = nullptr;
  GPIB_DEV_PROC dev = nullptr;
  GPIB_UD_PROC clr = nullptr, loc = nullptr;
  GPIB_WRT_PROC wrt = nullptr;
  GPIB_RD_PROC rd = nullptr;
  GPIB_UD_INT_PROC tmo = nullptr, onl = nullptr, sre = nullptr;
  GPIB_RSP_PROC rsp = nullptr;
  GPIB_ASK_PROC ask = nullptr;
  GPIB_CONFIG_PROC config = nullptr;
  GPIB_STATUS_PROC sta = nullptr, err = nullptr;
  GPIB_COUNT_PROC cntl = nullptr;
};

Api::Api(std::string folder) : folder_(std::move(folder)), calls_(std::make_unique<Calls>()) {}
Api::~Api() {
  // Gives back the reference that dlopen took in calls(); RTLD_NOLOAD raises the library's count
  // too, although it loads nothing.
  if (loaded_) ::dlclose(loaded_);
}

Api::Calls& Api::calls() {
  // Concurrent first callers wait here until the table is filled. A failed search also counts as
  // done, so this object does not pick up a library that turns up later.
  std::call_once(once_, [this] {
    lib_ = platform::Library::load(folder_, "GPIB-32.DLL");
    if (!lib_) loaded_ = ::dlopen(platform::libraryFileName("GPIB-32.DLL").c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (!lib_ && !loaded_) return;
    auto entry = [this](const char* name) { return lib_ ? lib_->entry(name) : ::dlsym(loaded_, name); };
    Calls& c = *calls_;
    // decltype(fn) is a reference type; the reference is stripped to get the pointer type the cast
    // needs.
    auto bind = [&](auto& fn, const char* name) { fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(entry(name)); };
    bind(c.find, "ibfindA");
    if (!c.find) bind(c.find, "ibfind");
    bind(c.dev, "ibdev");
    bind(c.clr, "ibclr");
    bind(c.loc, "ibloc");
    bind(c.wrt, "ibwrt");
    bind(c.rd, "ibrd");
    bind(c.tmo, "ibtmo");
    bind(c.onl, "ibonl");
    bind(c.sre, "ibsre");
    bind(c.rsp, "ibrsp");
    bind(c.ask, "ibask");
    bind(c.config, "ibconfig");
    bind(c.sta, "ThreadIbsta");
    bind(c.err, "ThreadIberr");
    bind(c.cntl, "ThreadIbcntl");
  });
  return *calls_;
}

bool Api::available() {
  calls();
  return lib_ != nullptr || loaded_ != nullptr;
}

// The thread's status after a call that returned sta (the word alone when the library
// keeps no per-thread status).
Status Api::status(int sta) const {
  const Calls& c = *calls_;
  // Error and count are read on the calling thread right after its call, before another call there
  // can replace them. Without ThreadIbsta the sta passed in stands.
  Status st{sta, c.err ? c.err() : 0, c.cntl ? c.cntl() : 0};
  if (c.sta) st.sta = c.sta();
  return st;
}

namespace {
constexpr Status kMissing{ERR, EDVR, 0};
}

int Api::find(const char* name, Status* st) {
  Calls& c = calls();
  if (!c.find) {
    if (st) *st = kMissing;
    return -1;
  }
  int ud = c.find(name);
  // The library returns a descriptor here, not a status word, so status() gets a stand-by word: -1
  // gives ERR, 3 gives 0.
  if (st) *st = status(ud < 0 ? ERR : 0);
  return ud;
}

int Api::dev(int boardIndex, int pad, int sad, int tmo, int eot, int eos, Status* st) {
  Calls& c = calls();
  if (!c.dev) {
    if (st) *st = kMissing;
    return -1;
  }
  int ud = c.dev(boardIndex, pad, sad, tmo, eot, eos);
  if (st) *st = status(ud < 0 ? ERR : 0);
  return ud;
}

// Forms the whole body of a method: it declares c and returns on both paths, so nothing can follow
// it.
#define ORVEX_GPIB_CALL(fn, ...)          \
  Calls& c = calls();                     \
  if (!c.fn) return kMissing;             \
  return status(c.fn(__VA_ARGS__))

Status Api::clr(int ud) { ORVEX_GPIB_CALL(clr, ud); }
Status Api::wrt(int ud, const void* buffer, long count) { ORVEX_GPIB_CALL(wrt, ud, buffer, count); }
Status Api::rd(int ud, void* buffer, long count) { ORVEX_GPIB_CALL(rd, ud, buffer, count); }
Status Api::tmo(int ud, int code) { ORVEX_GPIB_CALL(tmo, ud, code); }
Status Api::onl(int ud, int online) { ORVEX_GPIB_CALL(onl, ud, online); }
Status Api::rsp(int ud, char* statusByte) { ORVEX_GPIB_CALL(rsp, ud, statusByte); }
Status Api::ask(int ud, int option, int* value) { ORVEX_GPIB_CALL(ask, ud, option, value); }
Status Api::config(int ud, int option, int value) { ORVEX_GPIB_CALL(config, ud, option, value); }
Status Api::sre(int ud, int value) { ORVEX_GPIB_CALL(sre, ud, value); }
Status Api::loc(int ud) { ORVEX_GPIB_CALL(loc, ud); }

#undef ORVEX_GPIB_CALL

}  // namespace orvex::gpib
