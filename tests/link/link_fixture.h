// Loads a private copy of Detlink (and of an ASPI manager under "wnaspi32.dll") for one
// test, so that every test starts with a fresh application object and link object.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "orvex/detlink.h"
#include "orvex/portbridge.h"
#include "platform/binding.h"
#include "platform/detemu/detemu.h"
#include "support/temp_folder.h"

namespace orvex::test {

// The deliverables' bin folder (ending in '/').
inline std::string binFolder() { return ORVEX_BIN; }

using Bytes = std::vector<uint8_t>;

class LoadedLink {
 public:
  // manager: the file of bin/ installed as libwnaspi32.so beside the copy, or empty for
  // none.
  explicit LoadedLink(const std::string& manager = "libwnaspi32.so") {
    namespace fs = std::filesystem;
    fs::copy_file(binFolder() + "libDetlink.so", folder_.file("libDetlink.so"));
    if (!manager.empty()) fs::copy_file(binFolder() + manager, folder_.file("libwnaspi32.so"));
    std::string error;
    lib_ = platform::Library::load(folder_.path() + "/", "Detlink.dll", &error);
    EXPECT_TRUE(lib_) << error;
  }
  template <typename Fn>
  Fn fn(const char* name) const {
    auto f = lib_->entryAs<Fn>(name);
    EXPECT_TRUE(f) << name;
    return f;
  }
  // The manager that Detlink loaded (the same file, so the same library).
  std::unique_ptr<platform::Library> manager() const {
    return platform::Library::load(folder_.path() + "/", "wnaspi32.dll");
  }

  uint16_t scan() const { return fn<PFN_ScanSovUnit>("ScanSovUnit")(); }
  uint16_t check(int i) const { return fn<PFN_CheckSovUnit>("CheckSovUnit")(i); }
  uint16_t inquiry(int i, tagUNITINQUIRY* r) const { return fn<PFN_Inquiry>("Inquiry")(i, r); }
  uint16_t sendParameter(int i, tagUNITPARAMETER* r) const { return fn<PFN_SendParameter>("SendParameter")(i, r); }
  uint16_t receiveParameter(int i, tagUNITPARAMETER* r) const {
    return fn<PFN_ReceiveParameter>("ReceiveParameter")(i, r);
  }
  uint16_t acquire(int i, tagACQUIREPARAM* r) const { return fn<PFN_Acquire>("Acquire")(i, r); }
  uint16_t read0(int i, tagREADPARAM* r) const { return fn<PFN_Read0>("Read0")(i, r); }
  uint16_t read0_1(int i, tagREADPARAM* r) const { return fn<PFN_Read0_1>("Read0_1")(i, r); }
  uint16_t read(int i, tagREADPARAM* r) const { return fn<PFN_Read>("Read")(i, r); }
  uint16_t sendParameterB(int i, tagUNITPARAMETERB* r) const { return fn<PFN_SendParameterB>("SendParameterB")(i, r); }
  uint16_t receiveParameterB(int i, tagUNITPARAMETERB* r) const {
    return fn<PFN_ReceiveParameterB>("ReceiveParameterB")(i, r);
  }
  uint16_t acquireB(int i, tagACQUIREPARAMB* r) const { return fn<PFN_AcquireB>("AcquireB")(i, r); }
  uint16_t read0B(int i, tagREADPARAMB* r) const { return fn<PFN_Read0B>("Read0B")(i, r); }
  uint16_t acquireStatus(int i, tagACQUIRESTATUS* r) const { return fn<PFN_AcquireStatus>("AcquireStatus")(i, r); }
  uint16_t sendCondition(int i, tagCONDITIONPARAM* r) const { return fn<PFN_SendCondition>("SendCondition")(i, r); }
  uint16_t receiveCondition(int i, tagCONDITIONPARAM* r) const {
    return fn<PFN_ReceiveCondition>("ReceiveCondition")(i, r);
  }

 private:
  TempFolder folder_;
  std::unique_ptr<platform::Library> lib_;
};

// The commands the emulated units saw, as (CDB, flags, data out) for comparisons.
struct Seen {
  Bytes cdb;
  uint8_t flags;
  Bytes dataOut;
  bool operator==(const Seen&) const = default;
};
inline std::vector<Seen> seen(const detemu::Session& emu) {
  std::vector<Seen> out;
  for (const auto& c : emu.log()) out.push_back({c.cdb, c.flags, c.dataOut});
  return out;
}
inline void PrintTo(const Seen& s, std::ostream* os) {
  *os << "{cdb";
  for (auto b : s.cdb) *os << ' ' << std::hex << int(b);
  *os << " flags " << int(s.flags) << " out";
  for (auto b : s.dataOut) *os << ' ' << std::hex << int(b);
  *os << "}";
}

}  // namespace orvex::test
