// The install tree of the Lumivolt host runs: the debug Detcore, the module built with
// probes, the stage driver, the GPIB and graph libraries, the runnable tree's wavelength
// file, the host's factory settings naming them and the module's own (moduleIni).
#pragma once

#include <filesystem>
#include <string>

#include "host/host_fixture.h"

namespace orvex::test {

inline void InstallLumivoltTree(const InstallTree& tree, const std::string& moduleIni) {
  namespace fs = std::filesystem;
  fs::copy_file(DETCORE_LIBRARY, tree.file("libDetcore.so"));
  tree.addLibrary(LUMIVOLT_PROBE_DIR, "libLumivoltProbe.so");
  tree.addLibrary(ORVEX_BIN, "libMovedrv.so");
  // Linked, not copied: the GPIB library the module and the stage driver load is the one
  // the test program installed its bus in.
  for (const char* lib : {"libGPIB-32.so", "libDatapool.so", "libPlotline.so", "libPlotstack.so", "libPlotpair.so"})
    fs::create_symlink(std::string(ORVEX_BIN) + "/" + lib, tree.file(lib));
  fs::copy_file(std::string(RUNTREE_DIR) + "/Simulated.wc", tree.file("Simulated.wc"));
  // File type 2: the module's first file type (".OLE"), the auto-save's extension.
  tree.writeFactoryIni(
      "[About]\r\nSoftwareName=Orvex\r\n[ORVEX_DEVICE]\r\nDetector=Detcore.dll\r\n"
      "[ORVEX_APPLICATION]\r\nLED=LumivoltProbe.dll\r\n[Main]\r\nMonitorStart=FALSE\r\nFileType=2\r\n");
  tree.write("FactoryDefault/Detcore.ini", "[DebugMode]\r\nDebug=1\r\nUse SCSI ID=0,2\r\n");
  tree.write("FactoryDefault/LumivoltProbe.ini", moduleIni);
}

}  // namespace orvex::test
