/*
 * Supplies a window that writes its calls into a log and an application that answers the
 * framework's hooks with values a test can set. Device notices enter through the ProcessMeasure
 * methods, which find the unit's status in the module, update the control and post a message to
 * the window. The window's proc then counts the message and, once no status names the window, ends
 * its run. Notices may arrive on worker threads, so the log and the event list each have a mutex.
 */
#include "test_app.h"

#include <QPainter>
#include <cstring>
#include <mutex>

#include "platform/cnumber.h"
#include "platform/window.h"

namespace orvex::test {

using namespace orvex::framework;

TestWindow::TestWindow(QWidget* parent) : QWidget(parent) {
  // The callback captures this, so the registration must not outlive the window; the destructor
  // removes it.
  hwnd_ = platform::registerWindow(this, [this](HWND, UINT msg, WPARAM w, LPARAM l) { return proc(msg, w, l); });
}

TestWindow::~TestWindow() { platform::unregisterWindow(hwnd_); }

void TestWindow::log(const std::string& s) {
  std::lock_guard<std::mutex> guard(lock_);
  log_ += s;
}

// Returns a copy made under the lock, so the caller can search it while another thread appends.
std::string TestWindow::Log() {
  std::lock_guard<std::mutex> guard(lock_);
  return log_;
}

void TestWindow::SetTitleText(const char* text) {
  title = text ? text : "";
  log("title:" + title + ";");
}

BOOL TestWindow::SetDisplayMask(uint16_t m) {
  mask = m;
  log(platform::strformatC("mask:%u;", m));
  return 1;
}

int TestWindow::MakeAutoFileName() {
  log("autoname;");
  return 1;
}

void TestWindow::OnMeasureStart(uint16_t type) {
  idle = 0;
  log(platform::strformatC("start:%u;", type));
}

void TestWindow::OnMeasureEnd(uint16_t type) {
  idle = 1;
  log(platform::strformatC("end:%u;", type));
}

int TestWindow::NextFileNumber() {
  log("next;");
  return ++fileNumber;
}

// Builds directory, slash, sample name and the number in at least four digits: "/d", "ab" and 7
// give "/d/ab0007". Returns the length without the terminator, or 0 if the name and its terminator
// do not fit.
int TestWindow::GetFileName(char* buffer, int size) {
  CSovBaseApp* app = GetSovBaseApp();
  CSovMesModule* m = app ? app->Module() : nullptr;
  if (!buffer || !m || !m->pSetting) return 0;
  std::string name = platform::strformatC("%s/%s%04d", m->pSetting->strSaveDirectory.c_str(),
                                          m->pSetting->strSampleName.c_str(), fileNumber);
  if (name.size() >= static_cast<size_t>(size)) return 0;
  std::memcpy(buffer, name.c_str(), name.size() + 1);
  return static_cast<int>(name.size());
}

int TestWindow::SetFileName(const char* path, int) {
  if (!path || !*path) return 0;
  log(std::string("file:") + path + ";");
  return 1;
}

int TestWindow::PrintKind(QPainter& painter, uint16_t kind, const RECT* header, const RECT& band,
                          const RECT* footer) {
  log(platform::strformatC("print:%u:%d,%d,%d,%d%s%s;", kind, band.left, band.top, band.right, band.bottom,
                           header ? ":header" : "", footer ? ":footer" : ""));
  painter.drawRect(band.left, band.top, band.right - band.left, band.bottom - band.top);
  return 1;
}

LRESULT TestWindow::proc(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_SOVMES_FRAMEREADY) {
    // While this flag is set, ProcessMeasureFrame posts no further frame message to the window.
    SetDrawing(true);
    ++frameMessages;
    log(platform::strformatC("frame:%d:%ld;", static_cast<int>(wParam), static_cast<long>(lParam)));
    SetDrawing(false);
    return 0;
  }
  if (msg == WM_SOVMES_MEASUREEND) {
    ++endMessages;
    CSovBaseApp* app = GetSovBaseApp();
    CSovMesControl* c = app ? app->FindControl(0, hwnd_) : nullptr;
    bool running = false;
    if (app && app->Module())
      for (const auto& s : app->Module()->Statuses()) running = running || s.hWnd == hwnd_;
    // Each unit posts its own end message. One that arrives while the window's other unit still
    // holds a status leaves the run open.
    if (c && !running) {
      uint16_t type = c->wMeasureState;
      c->wMeasureState = 0;
      OnMeasureEnd(type);
    }
    return 0;
  }
  return 0;
}

TestApp::TestApp(FrameworkBuild build) : CSovBaseApp(build) {
  strVersion = "1.0.0.1";
  strDate = "Dec 17 2026";
  SetDataFileExt(".STD");
}

TestApp::~TestApp() {
  // The map owns the windows; DestroyUI erases each entry it deletes, so none is deleted twice.
  for (auto& w : windows_) delete w.second;
}

// The switches are copied into the module here, so a test must set canReference and the others
// before this runs.
int TestApp::SetupCapabilities() {
  CSovMesModule* m = Module();
  m->bCanMeasure = 1;
  m->bCanMonitor = canMonitor;
  m->bCanReference = canReference;
  m->bCanDark = 0;
  m->bCanSetup = 1;
  m->bSel3D = with3D;
  return setupAnswer;
}

void TestApp::PrepareGroupInfo(tagGROUPINFO* info, int count) {
  info->wSampleCount = static_cast<uint16_t>(count);
  if (Module()->bCanReference) info->wReferenceCount = static_cast<uint16_t>(count);
}

HWND TestApp::CreateUI(int number, int, int) {
  if (!IsModuleNumber(number)) return 0;
  auto* window = new TestWindow(platform::windowWidget(Module()->hParentWnd));
  CSovMesControl* c = AddControl(makeControl ? makeControl() : std::make_unique<CSovMesControl>(), window);
  if (!c) {
    // Without a control the window never enters windows_, so it has to be deleted here.
    delete window;
    return 0;
  }
  windows_[window->WindowHandle()] = window;
  return window->WindowHandle();
}

BOOL TestApp::DestroyUI(int number, HWND key, RECT* rect) {
  if (!IsModuleNumber(number)) return 0;
  // The keys are collected first because the loop erases from windows_. With key 0, a measuring
  // window ends the loop with 0, and the windows before it are already gone.
  std::vector<HWND> keys;
  if (key) keys.push_back(key);
  else
    for (auto& w : windows_) keys.push_back(w.first);
  for (HWND k : keys) {
    // The control goes before its window, since closing an open table writes back while the window
    // still exists.
    if (!DestroyControl(k)) return 0;  // a measuring window stays
    auto it = windows_.find(k);
    if (it == windows_.end()) continue;
    if (rect) *rect = RECT{0, 0, it->second->width(), it->second->height()};
    HostCall(OPMCMD_UIEVENT_DESTROYWND, rect, static_cast<int>(k), 0);
    delete it->second;
    windows_.erase(it);
  }
  return 1;
}

TestWindow* TestApp::Window(HWND key) {
  auto it = windows_.find(key);
  return it == windows_.end() ? nullptr : it->second;
}

int TestApp::GetFileFilter(char* buffer, int length, int) {
  const char* filter = "SOV Standard type ( *.STD )|*.std|";
  if (!buffer || length <= static_cast<int>(std::strlen(filter))) return 0;
  std::strcpy(buffer, filter);
  return static_cast<int>(std::strlen(filter));
}

void TestApp::event(int code, int unit, int p2) {
  std::lock_guard<std::mutex> guard(eventsLock_);
  // A trailing "w" marks an event that came in off the UI thread.
  events_ += platform::strformatC("%d:%d:%d%s;", code, unit, p2, platform::isUiThread() ? "" : "w");
}

std::string TestApp::Events() {
  std::lock_guard<std::mutex> guard(eventsLock_);
  return events_;
}

void TestApp::ClearEvents() {
  std::lock_guard<std::mutex> guard(eventsLock_);
  events_.clear();
}

int TestApp::ProcessMeasureBegin(int unit, int p2) {
  event(APLEV_MEASURE_BEGIN, unit, p2);
  return 0;
}

int TestApp::ProcessMeasureFrame(int unit, int frame) {
  event(APLEV_MEASURE_FRAME, unit, frame);
  CSovMesModule* m = Module();
  tagSOVMES_DEVICE_STATUS s{};
  if (!m->GetStatus(unit, &s)) return frameAnswer;  // another's run: left alone
  // The last frame comes twice, and the device's closing notice names the frame count.
  if (frame < s.nFrame || (s.wType == kTypeSingle && frame >= s.nFrameCount)) return frameAnswer;
  m->SetStatusState(unit, kStateInFrame);
  CSovMesControl* c = FindControl(0, s.hWnd);  // a unit may serve two windows
  // Counting changes the block and builds on the frame before it, so it must come after the repeat
  // check and before the window is told to draw.
  if (m->pSetting && m->pSetting->bPhotonCounting)
    CountPhotons(s.nGroup, frame, s.wRole == kRoleReference, m->pSetting->dThreshold);
  if (c) c->nCurrentFrame = frame;
  s.nFrame = frame + 1;
  s.wState = s.wType == kTypeLive ? kStateLiveDone : kStateStarted;
  m->SetStatus(unit, &s);
  // A window that is still drawing misses this message only; the frame stays current in the
  // control.
  if (c && c->pFrame && !c->pFrame->IsDrawing())
    c->pFrame->PostFrameReady(static_cast<WPARAM>(frame), UnitParam(s.wRole == kRoleReference, unit));
  return frameAnswer;
}

int TestApp::ProcessMeasureEnd(int unit, int count) {
  event(APLEV_MEASURE_END, unit, count);
  CSovMesModule* m = Module();
  tagSOVMES_DEVICE_STATUS s{};
  if (!m->GetStatus(unit, &s)) return 0;
  CSovMesControl* c = FindControl(0, s.hWnd);  // a unit may serve two windows
  if (c) {
    std::vector<char> text(16384, '\0');
    HostCall(OPMCMD_IMAGE_PARAMETERS, text.data(), static_cast<int>(text.size()), unit);
    // Ends the text even if the host fills the whole buffer.
    text.back() = '\0';
    static std::mutex windowEndLock;  // the two units of a window end on threads of their own
    std::lock_guard guard(windowEndLock);
    c->strInformation = text.data();
    c->nFrameCount = count;
  }
  // The status goes before the message is posted; otherwise the window could still find this unit
  // running and leave the run open. The local copy s keeps the window and group for the steps
  // below.
  m->RemoveStatus(unit);
  if (c && c->pFrame) c->pFrame->PostMeasureEnd(static_cast<WPARAM>(count), UnitParam(s.wRole == kRoleReference, unit));
  // The window's last unit to end saves it, once both units have written their frames.
  bool last = true;
  for (const auto& other : m->Statuses()) last = last && other.hWnd != s.hWnd;
  // Two units ending at the same time may both see themselves as last; the exchange hands the
  // nonzero kinds to one of them, so the group is saved once.
  if (c && last && m->pSetting && m->pSetting->bAutoSave && c->wMeasureKinds.exchange(0) != 0) {
    SaveDataFileByGroup(s.nGroup);
    ++autoSaves;
  }
  return 0;
}

int TestApp::GetLoadState(HWND key) {
  event(APLEV_LOAD_STATE, static_cast<int>(key), 0);
  return CSovBaseApp::GetLoadState(key);
}

int TestApp::ProcessSequenceData(int p1, void* data, int p2) {
  event(APLEV_SEQUENCE_DATA, p1, p2);
  return data ? 0 : -1;
}

}  // namespace orvex::test
