// The debug bus of "GPIB-32.ini": section lines "name=kind,address" (kind DG535, Q812, GS610, WT210 or AQ3545,
// address 1-30), for example "DEV15=DG535,15". Lines that do not fit are left out; a second
// line for an address that a line before it holds is left out with a line on the standard
// error stream naming both.
#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include "orvex/wintypes.h"
#include "platform/files.h"
#include "platform/gpibsim/aq3545.h"
#include "platform/gpibsim/bus.h"
#include "platform/gpibsim/dg535.h"
#include "platform/gpibsim/q812.h"
#include "platform/gpibsim/tmc_peers.h"
#include "platform/profile.h"

using orvex::gpibsim::Bus;

extern "C" ORVEX_EXPORT orvex::gpib::Backend* GpibSim_CreateConfiguredBus(const char* const* lines, int count) {
  auto bus = std::make_unique<Bus>();
  bus->setLogging(false);
  int peers = 0;
  std::map<int, std::string> held;  // address -> the line that holds it
  for (int i = 0; i < count; ++i) {
    std::string line = lines[i] ? lines[i] : "";
    size_t eq = line.find('='), comma = line.find(',', eq == std::string::npos ? 0 : eq);
    if (eq == std::string::npos || eq == 0 || comma == std::string::npos) continue;
    std::string name = line.substr(0, eq);
    std::string kind = line.substr(eq + 1, comma - eq - 1);
    while (!kind.empty() && kind.back() == ' ') kind.pop_back();
    while (!kind.empty() && kind.front() == ' ') kind.erase(0, 1);
    int address = orvex::platform::profileTextToInt(line.substr(comma + 1));
    if (address < 1 || address > 30) continue;
    std::shared_ptr<orvex::gpibsim::Peer> peer;
    if (orvex::platform::equalsNoCase(kind, "DG535")) peer = std::make_shared<orvex::gpibsim::Dg535>();
    else if (orvex::platform::equalsNoCase(kind, "Q812")) peer = std::make_shared<orvex::gpibsim::Q812>();
    else if (orvex::platform::equalsNoCase(kind, "GS610")) peer = std::make_shared<orvex::gpibsim::Gs610>();
    else if (orvex::platform::equalsNoCase(kind, "WT210")) peer = std::make_shared<orvex::gpibsim::Wt210>();
    else if (orvex::platform::equalsNoCase(kind, "AQ3545")) peer = std::make_shared<orvex::gpibsim::Aq3545>();
    if (!peer) continue;
    if (auto first = held.find(address); first != held.end()) {
      std::fprintf(stderr, "GPIB-32.ini [SimulatedBus]: \"%s\" is left out: address %d is \"%s\"'s\n",
                   line.c_str(), address, first->second.c_str());
      continue;
    }
    held.emplace(address, line);
    bus->attach(address, std::move(peer));
    bus->nameDevice(name, address);
    ++peers;
  }
  return peers ? bus.release() : nullptr;
}
