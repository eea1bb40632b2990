// The install tree of Lumivolt's host tests: the debug Detcore (units at SCSI ids 0 and 2),
// the module built with its probes, the GPIB library, the data pool and graph modules linked
// from this build, the stage driver and the runnable tree's wavelength file; and the keys
// of the module's measurement windows once the host has started.
#pragma once

#include <QApplication>
#include <QWidget>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "host/binding.h"
#include "host/host_fixture.h"
#include "platform/window.h"

namespace orvex::test {

// moduleIni: the module's factory settings file.
inline void installLumivolt(InstallTree& tree, const std::string& moduleIni) {
  namespace fs = std::filesystem;
  fs::copy_file(DETCORE_LIBRARY, tree.file("libDetcore.so"));
  tree.addLibrary(LUMIVOLT_PROBE_DIR, "libLumivoltProbe.so");
  tree.addLibrary(ORVEX_BIN, "libMovedrv.so");
  // Linked, not copied: the GPIB library the module and the stage driver load is the one
  // this program installed its bus in.
  for (const char* lib : {"libGPIB-32.so", "libDatapool.so", "libPlotline.so", "libPlotstack.so", "libPlotpair.so"})
    fs::create_symlink(std::string(ORVEX_BIN) + "/" + lib, tree.file(lib));
  fs::copy_file(std::string(RUNTREE_DIR) + "/Simulated.wc", tree.file("Simulated.wc"));
  tree.writeFactoryIni(
      "[About]\r\nSoftwareName=Orvex\r\n[ORVEX_DEVICE]\r\nDetector=Detcore.dll\r\n"
      "[ORVEX_APPLICATION]\r\nLED=LumivoltProbe.dll\r\n[Main]\r\nMonitorStart=FALSE\r\nFileType=2\r\n");
  tree.write("FactoryDefault/Detcore.ini", "[DebugMode]\r\nDebug=1\r\nUse SCSI ID=0,2\r\n");
  tree.write("FactoryDefault/LumivoltProbe.ini", moduleIni);
}

// The keys of the windows module m gives a group to, in order.
inline std::vector<int> lumivoltWindowKeys(HINSTANCE m) {
  std::set<int> found;
  for (QWidget* w : QApplication::allWidgets())
    if (HWND key = platform::windowHandleOf(w);
        key && host::apl::DoEventAction(m, APLMOD_MODULE_NUMBER, APLEV_WINDOW_CHECK, nullptr, static_cast<int>(key), 0) > 0)
      found.insert(static_cast<int>(key));
  return std::vector<int>(found.begin(), found.end());
}

}  // namespace orvex::test
