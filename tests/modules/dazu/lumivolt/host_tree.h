// Lumivolt's host tests: the install tree (lumivolt_tree.h: the debug Detcore with units at
// SCSI ids 0 and 2, the module built with its probes, the GPIB, pool and graph libraries,
// the stage driver, the wavelength file) and the keys of the module's measurement windows
// once the host has started.
#pragma once

#include <QApplication>
#include <QWidget>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "host/binding.h"
#include "host/host_fixture.h"
#include "lumivolt_tree.h"
#include "platform/window.h"

namespace orvex::test {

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
