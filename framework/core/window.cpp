#include "framework/core/window.h"

#include "platform/window.h"

namespace orvex::framework {

BOOL CSovMesWindow::PostFrameReady(WPARAM wParam, LPARAM lParam) {
  return platform::postMessage(WindowHandle(), WM_SOVMES_FRAMEREADY, wParam, lParam) ? 1 : 0;
}

BOOL CSovMesWindow::PostMeasureEnd(WPARAM wParam, LPARAM lParam) {
  return platform::postMessage(WindowHandle(), WM_SOVMES_MEASUREEND, wParam, lParam) ? 1 : 0;
}

}  // namespace orvex::framework
