/*
 * Implements the window base's title lookup and its two posts, each reaching the window through
 * the handle the derived class gives; a handle without a widget yields an empty title.
 */
#include "framework/core/window.h"

#include <QWidget>

#include "platform/window.h"

namespace orvex::framework {

std::string CSovMesWindow::GetTitleText() const {
  QWidget* w = platform::windowWidget(WindowHandle());
  return w ? w->windowTitle().toStdString() : std::string();
}

BOOL CSovMesWindow::PostFrameReady(WPARAM wParam, LPARAM lParam) {
  return platform::postMessage(WindowHandle(), WM_SOVMES_FRAMEREADY, wParam, lParam) ? 1 : 0;
}

BOOL CSovMesWindow::PostMeasureEnd(WPARAM wParam, LPARAM lParam) {
  return platform::postMessage(WindowHandle(), MeasureEndMessage(), wParam, lParam) ? 1 : 0;
}

}  // namespace orvex::framework
