// Fuzz target: Bandview's ini readers on arbitrary files (the first byte chooses): the
// switch names of [OCS], the rectangle "OCSWindowPos", and a driver's settings section
// (the dummy driver's, DUMMY-DUMMY). A name never begins with ";" and has no blanks at its
// ends; a rectangle is the default or the four numbers of the text; the driver keeps a
// channel table of 0 and 1 of its size.
#include <unistd.h>

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "modules/specan/app/helpers.h"
#include "modules/specan/switch/optical_switch.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace orvex::specan;
  if (size == 0) return 0;
  static const std::string path = "/tmp/fuzz_specan_" + std::to_string(::getpid()) + ".ini";
  const int which = data[0] % 3;
  const std::string body(reinterpret_cast<const char*>(data + 1), size - 1);
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (which == 0) out << "[OCS]\n";
    if (which == 1) out << "[MesControl_1]\nOCSWindowPos=";
    if (which == 2) out << "[DUMMY-DUMMY]\n";
    out << body;
  }
  if (which == 0) {
    std::vector<std::string> lines;
    ReadSectionLines("OCS", &lines, path.c_str());
    for (const auto& l : lines) {
      if (l.empty() || l[0] == ';') __builtin_trap();
      if (std::isspace(static_cast<unsigned char>(l.front())) || std::isspace(static_cast<unsigned char>(l.back())))
        __builtin_trap();
    }
  } else if (which == 1) {
    const RECT def{1, 2, 3, 4};
    RECT r{};
    if (!ReadProfileRect("MesControl_1", "OCSWindowPos", &def, &r, path.c_str())) __builtin_trap();
  } else {
    COpticalSwitchDummy d;
    d.Open("DUMMY");
    d.LoadSettings(path.c_str());
    ChannelTable t;
    if (!d.GetChannelTable(t) || t.size() != 32) __builtin_trap();
    for (uint32_t v : t)
      if (v > 1) __builtin_trap();
    if (d.WaitTime() < 0) __builtin_trap();
  }
  return 0;
}
