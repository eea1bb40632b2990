/*
 * Opens measurement windows for a test module and tracks them in a map from window handle to
 * frame. A handle enters the map only after its frame was created, and leaves it when the window
 * closes itself or is destroyed here, so the destructor deletes just the frames still listed.
 */
#include "win_app.h"

#include "platform/window.h"

namespace orvex::test {

using namespace orvex::framework;

WinApp::~WinApp() {
  for (auto& f : frames_) delete f.second;
}

int WinApp::SetupCapabilities() {
  int answer = TestApp::SetupCapabilities();
  CSovMesModule* m = Module();
  m->bCanDark = canDark;
  m->bSelData = 1;
  m->bSelReference = canReference;
  m->bSelResult = selResult;
  m->bSelTime = selTime;
  m->bSel3D = sel3D;
  return answer;
}

HWND WinApp::CreateUI(int number, int, int) {
  if (!IsModuleNumber(number)) return 0;
  auto* frame = new TestFrame(platform::windowWidget(Module()->hParentWnd));
  CSovMesControl* c = AddControl(std::make_unique<CSovMesControl>(), frame);
  if (!c) {
    delete frame;
    return 0;
  }
  frame->resize(windowWidth, windowHeight);
  if (frame->Create(Module(), c, "[Test]") < 0) {
    // The control was registered before Create ran, so a failure has to undo that as well as
    // delete the frame.
    RemoveControl(c);
    delete frame;
    return 0;
  }
  frame->show();
  frames_[frame->WindowHandle()] = frame;
  return frame->WindowHandle();
}

void WinApp::WindowLeaving(CSovMesControl* control) {
  left.push_back(control->hWndKey);
  // The window goes by its own close request (deleted later by the event loop).
  frames_.erase(control->hWndKey);
}

BOOL WinApp::DestroyUI(int number, HWND key, RECT* rect) {
  if (frameworkWindows) return CSovBaseApp::DestroyUI(number, key, rect);
  if (!IsModuleNumber(number)) return 0;
  // Handles are copied first because the loop below erases map entries.
  std::vector<HWND> keys;
  if (key) keys.push_back(key);
  else
    for (auto& f : frames_) keys.push_back(f.first);
  for (HWND k : keys) {
    auto it = frames_.find(k);
    if (it == frames_.end()) continue;
    // With three windows and the second refusing, the first is already gone, the third is
    // untouched and the answer is 0.
    if (!DestroyControl(k)) return 0;  // a measuring window stays
    CSovBaseFrm* frame = it->second;
    frames_.erase(it);
    // Read before the delete; with several windows the last one's size remains.
    if (rect) *rect = RECT{0, 0, frame->width(), frame->height()};
    // A window that closes itself has told the host already and goes by itself.
    if (!frame->IsClosing()) {
      frame->NotifyDestroyWnd();
      delete frame;
    }
  }
  return 1;
}

CSovBaseFrm* WinApp::Frame(HWND key) {
  auto it = frames_.find(key);
  return it == frames_.end() ? nullptr : it->second;
}

}  // namespace orvex::test
