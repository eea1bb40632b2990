// A measure module for the host's window tests and for running the host from the build
// folder: one real window per measurement window, a child of the host's view, that draws
// its spectrum through the 2-D graph module; capability answers and every other event are
// kept for the tests (probes TestModule_*).
#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>
#include <QWidget>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "orvex/aplmod.h"
#include "orvex/datapool.h"
#include "orvex/grpmod.h"
#include "platform/window.h"

namespace {

// Keeps one record for each measurement window, keyed by the handle that the host receives as the
// window id. Opening the module stores the host's record, whose callback and parent window the
// later calls depend on, so it must come before windows are created. Curve data comes from the
// synthetic generator or a file, rests in the record's x and y, and goes on to the graph or
// through the data pool to disk. The exported calls that touch this state hold one recursive lock,
// so a host callback that re-enters on the same thread can take it again.
std::recursive_mutex g_lock;
// Answers looked up by name at each event: "cap" plus the event number for capabilities, "get"
// plus a number as a switch for text queries. A name with no entry reads as 0 and is then
// inserted, which is how "focus" and "startAnswer" begin.
std::map<std::string, int> g_ints{{"cap768", 1}, {"cap769", 1}, {"cap770", 1}, {"cap773", 1}, {"cap774", 1},
                                  {"get1027", 1}, {"get1029", 1}, {"get1031", 1}};
std::map<std::string, std::string> g_texts{{"comment", "module comment"}, {"information", "module information"}};
tagSOVMES_OPENMODULE g_open{};
bool g_isOpen = false;
// Not reset when the module closes, so windows opened after a reopen continue the numbering.
int g_nextNumber = 1;

// Holds plain pointers and handles without a destructor: erasing a record frees neither window nor
// graph, so both are destroyed by hand first. A group of 0 means no data-pool group has been
// assigned yet.
struct Spectrum {
  QWidget* window = nullptr;
  HWND graph = 0;
  int number = 0;
  int group = 0;
  std::vector<double> x, y;
};
std::map<HWND, Spectrum> g_windows;

// Without a callback the answer is 0, which callers that test for 1 treat as failure.
int host(uint16_t code, void* data, int p1, int p2) {
  return g_open.hostProc ? g_open.hostProc(0, APLMOD_MODULE_NUMBER, code, data, p1, p2) : 0;
}
bool ours(int module) { return g_isOpen && module == APLMOD_MODULE_NUMBER; }

// A spectrum of two emission lines over the visible range.
void synthesise(Spectrum& s) {
  // 401 points in steps of 1 nm cover 380 to 780 nm, both ends included.
  s.x.resize(401);
  s.y.resize(401);
  for (size_t i = 0; i < s.x.size(); ++i) {
    double nm = 380.0 + static_cast<double>(i);
    s.x[i] = nm;
    // The first peak moves with the window number, to 470 nm for window 1 and 490 nm for window 2,
    // so curves of different windows can be told apart. The second peak stays at 610 nm, and both
    // stand on a base of 100.
    s.y[i] = 2000.0 * std::exp(-std::pow((nm - 450.0 - 20.0 * s.number) / 12.0, 2)) +
             1200.0 * std::exp(-std::pow((nm - 610.0) / 25.0, 2)) + 100.0;
  }
}

void plot(Spectrum& s) {
  if (!s.graph) return;
  GRPMOD_DeleteAllGraph(s.graph);
  GRPMOD_AddGraph(s.graph, s.x.data(), s.y.data(), static_cast<int>(s.x.size()));
  GRPMOD_UpdateGraph(s.graph, 0, 0, 0, 0);
}

// Puts the spectrum into a data-pool group of its own (kind 10) so that the host saves it.
void store(Spectrum& s) {
  // The group is created once and reused, so repeated saves of a window keep the same id.
  if (s.group <= 0) s.group = Datapool_CreateGroupID();
  tagGROUPINFO info{};
  info.wPoints = static_cast<uint16_t>(s.x.size());
  info.wSampleCount = 1;
  info.bWavelength = 1;
  if (Datapool_AllocGroup(s.group, &info) != 1) return;
  int bytes = static_cast<int>(s.x.size() * sizeof(double));
  Datapool_SetBlockData(s.group, 0, s.y.data(), bytes, BLOCKKIND_SAMPLE);
  Datapool_SetGroupData(s.group, s.x.data(), bytes, GROUPITEM_XAXIS);
}

// Window numbers start at 1, so the initial "focus" of 0 matches none and the window with the
// lowest handle is taken. The result is null only when there are no windows.
Spectrum* focused() {
  for (auto& [h, s] : g_windows)
    if (s.number == g_ints["focus"]) return &s;
  return g_windows.empty() ? nullptr : &g_windows.begin()->second;
}

// Cuts the text to leave room for the terminator: "module" into 4 bytes gives "mod". A cut copy
// still counts as success; only a missing buffer or a size below 1 answers 0.
int copyOut(const std::string& text, void* data, int size) {
  if (!data || size <= 0) return 0;
  size_t n = std::min(text.size(), static_cast<size_t>(size - 1));
  std::memcpy(data, text.data(), n);
  static_cast<char*>(data)[n] = '\0';
  return 1;
}

}  // namespace

extern "C" {

ORVEX_EXPORT int TestModule_Int(const char* name) {
  std::lock_guard<std::recursive_mutex> guard(g_lock);
  return g_ints[name];
}
ORVEX_EXPORT void TestModule_SetInt(const char* name, int v) {
  std::lock_guard<std::recursive_mutex> guard(g_lock);
  g_ints[name] = v;
}
// The pointer leads into the stored string, so use it before that text is next changed.
ORVEX_EXPORT const char* TestModule_Text(const char* name) {
  std::lock_guard<std::recursive_mutex> guard(g_lock);
  return g_texts[name].c_str();
}
ORVEX_EXPORT void TestModule_SetText(const char* name, const char* text) {
  std::lock_guard<std::recursive_mutex> guard(g_lock);
  g_texts[name] = text ? text : "";
}

// Success answers the full text length, 3 here and 11 for the date below.
ORVEX_EXPORT int AplMod_GetDLLVersion(char* buffer, int size) { return copyOut("1.0", buffer, size) ? 3 : -1; }
ORVEX_EXPORT int AplMod_GetDLLDate(char* buffer, int size) { return copyOut("Jan  1 2026", buffer, size) ? 11 : -1; }
ORVEX_EXPORT int AplMod_GetIniPath(char*, int) { return 0; }
ORVEX_EXPORT int AplMod_SetIniParameter(void) { return 1; }

// The record is copied, so the later calls read this copy. A null record leaves the previous state
// as it was.
ORVEX_EXPORT int AplMod_OpenModule(const tagSOVMES_OPENMODULE* record) {
  std::lock_guard<std::recursive_mutex> guard(g_lock);
  if (!record) return -1;
  g_open = *record;
  g_isOpen = true;
  return APLMOD_MODULE_NUMBER;
}

ORVEX_EXPORT int AplMod_CloseModule(int module) {
  std::lock_guard<std::recursive_mutex> guard(g_lock);
  if (!ours(module)) return 0;
  // The graph goes before its window, because its widget sits in the window's layout and would be
  // deleted along with it.
  for (auto& [h, s] : g_windows) {
    if (s.graph) GRPMOD_DestroyGraph(s.graph);
    delete s.window;
  }
  g_windows.clear();
  g_isOpen = false;
  return 1;
}

ORVEX_EXPORT int AplMod_CreateUI(int module, int, int createFlag) {
  std::lock_guard<std::recursive_mutex> guard(g_lock);
  if (!ours(module)) return 0;
  QWidget* parent = orvex::platform::windowWidget(g_open.hWndParent);
  Spectrum s;
  s.number = g_nextNumber++;
  auto* panel = new QFrame(parent, parent ? Qt::Widget : Qt::Window);
  panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
  panel->setLineWidth(2);
  QPalette palette = panel->palette();
  palette.setColor(QPalette::Window, Qt::white);
  panel->setPalette(palette);
  panel->setAutoFillBackground(true);
  s.window = panel;
  s.window->setWindowTitle(QString("Spectrum %1").arg(s.number));
  // The offset wraps after eight windows: number 1 opens at 40, number 7 at 220 and number 8 back
  // at 10.
  s.window->setGeometry(10 + 30 * (s.number % 8), 10 + 30 * (s.number % 8), 440, 320);
  auto* layout = new QVBoxLayout(panel);
  layout->setContentsMargins(3, 3, 3, 3);
  auto* title = new QLabel(s.window->windowTitle(), panel);
  title->setObjectName("title");
  title->setStyleSheet("background: #204a87; color: white; padding: 2px; font-weight: bold;");
  layout->addWidget(title);
  // Later title changes, by channel or loaded file, reach the label through this connection alone.
  QObject::connect(panel, &QWidget::windowTitleChanged, title, &QLabel::setText);
  // The window is registered before the graph is created, since the graph needs its handle as
  // parent.
  HWND h = orvex::platform::registerWindow(s.window, [](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return 0; });
  RECT r{0, 0, 420, 280};
  s.graph = GRPMOD_CreateGraph(h, &r, 1, 0);
  if (QWidget* g = orvex::platform::windowWidget(s.graph)) {
    layout->addWidget(g, 1);
    g->show();
  }
  synthesise(s);
  plot(s);
  s.window->show();
  g_texts["created"] += std::to_string(h) + ";";
  g_windows[h] = std::move(s);
  return static_cast<int>(h);
}

ORVEX_EXPORT int AplMod_DestroyUI(int module, int windowId, int) {
  std::lock_guard<std::recursive_mutex> guard(g_lock);
  if (!ours(module)) return 0;
  // Logged before the lookup, so requests for unknown windows are recorded too.
  g_texts["destroyed"] += std::to_string(windowId) + ";";
  auto it = g_windows.find(static_cast<HWND>(windowId));
  if (it == g_windows.end()) return 0;
  if (it->second.graph) GRPMOD_DestroyGraph(it->second.graph);
  delete it->second.window;
  g_windows.erase(it);
  return 1;
}

ORVEX_EXPORT int AplMod_SetMesLogUnitID(int module, int windowId, int channel) {
  std::lock_guard<std::recursive_mutex> guard(g_lock);
  auto it = g_windows.find(static_cast<HWND>(windowId));
  if (!ours(module) || it == g_windows.end()) return 0;
  it->second.window->setWindowTitle(QString("Spectrum %1 (channel %2)").arg(it->second.number).arg(channel));
  return 1;
}

ORVEX_EXPORT int AplMod_SetMesDataFile(int module, int windowId, const char* path) {
  std::lock_guard<std::recursive_mutex> guard(g_lock);
  auto it = g_windows.find(static_cast<HWND>(windowId));
  if (!ours(module) || !path || !*path || it == g_windows.end()) return 0;
  Spectrum& s = it->second;
  s.group = host(OPMCMD_MEMORY_CREATEGROUP, nullptr, 0, 0);
  // On failure the old curve and title stay in place.
  if (host(OPMCMD_MEMORY_FROMFILE, const_cast<char*>(path), s.group, 1) != 1) return 0;
  tagGROUPINFO info{};
  Datapool_GetGroupInformation(s.group, &info);
  // Both buffers take the file's point count before the pool copies into them by byte size.
  s.x.assign(info.wPoints, 0.0);
  s.y.assign(info.wPoints, 0.0);
  int bytes = static_cast<int>(info.wPoints * sizeof(double));
  Datapool_GetGroupData(s.group, s.x.data(), bytes, GROUPITEM_XAXIS);
  Datapool_GetBlockData(s.group, 0, s.y.data(), bytes, BLOCKKIND_SAMPLE);
  s.window->setWindowTitle(QString::fromUtf8(path).section('/', -1));
  plot(s);
  return 1;
}

ORVEX_EXPORT int AplMod_SetupPlugIn(int module, int) { return ours(module) ? 1 : 0; }

ORVEX_EXPORT int AplMod_DoEventAction(int module, uint16_t event, void* data, int p1, int p2) {
  std::lock_guard<std::recursive_mutex> guard(g_lock);
  if (!ours(module)) return -1;
  // Answered before the log line, so capability questions never appear in "events".
  if (event >= APLEV_CAN_MEASURE && event <= APLEV_CAN_SETUP) return g_ints["cap" + std::to_string(event)];
  g_texts["events"] += std::to_string(event) + ";";
  Spectrum* s = focused();
  switch (event) {
    case APLEV_MONITOR:
    case APLEV_MEASURE:
    case APLEV_REFERENCE:
      if (s) {
        // A start event replaces whatever the window held, including data loaded from a file.
        synthesise(*s);
        plot(*s);
      }
      return g_ints["startAnswer"];
    case APLEV_STOP: return 0;
    // p1 is the buffer size, and 30 is the length of the filter text.
    case APLEV_FILE_FILTER: return copyOut("Spectrum data ( *.STD )|*.STD|", data, p1) ? 30 : 0;
    case APLEV_GET_FILE_NAME:
      return g_ints["get1027"] && s ? copyOut(s->window->windowTitle().toStdString(), data, p1) : 0;
    case APLEV_GET_COMMENT: return g_ints["get1029"] ? copyOut(g_texts["comment"], data, p1) : 0;
    case APLEV_GET_INFORMATION: return g_ints["get1031"] ? copyOut(g_texts["information"], data, p1) : 0;
    case APLEV_SET_COMMENT: g_texts["savedComment"] = data ? static_cast<const char*>(data) : ""; return 0;
    case APLEV_WINDOW_CHECK: return s ? 0 : -1;
    case APLEV_SAVE_AS:
      if (!s || !data) return -1;
      // The curve must be in the pool first, because the host writes the file from the group id.
      // Success is 0 here, not 1.
      store(*s);
      return host(OPMCMD_MEMORY_TOFILE, data, s->group, 1) == 1 ? 0 : -1;
    case APLEV_PRINT: {
      auto* painter = static_cast<QPainter*>(data);
      if (!painter || !s) return 0;
      QRect page = painter->window();
      // On a page 1000 units high the title is centred in the top 100, and the graph runs from 100
      // to 500 below the top.
      painter->drawText(page.adjusted(0, 0, 0, -page.height() * 9 / 10), Qt::AlignCenter,
                        s->window->windowTitle());
      GRPMOD_PrintGraph(s->graph, reinterpret_cast<GRPMOD_DC>(painter), page.left(), page.top() + page.height() / 10,
                        page.right(), page.top() + page.height() / 2);
      return 1;
    }
    default: return -1;
  }
}

}  // extern "C"
