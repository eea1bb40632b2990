// The demonstration measure module of the runnable tree, until the framework's first
// module takes its place: one real window per measurement window, a child of the host's
// view, that draws its spectrum through the 2-D graph module; Measure and Monitor run on
// the device's channels and Save As writes the window's group through the host. Its
// answers to the capability queries and its other settings are the values of
// frame_module.h.
#include <QFrame>
#include <QPainter>
#include <QVBoxLayout>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "frame_module.h"

#include "orvex/aplmod.h"
#include "orvex/datapool.h"
#include "orvex/grpmod.h"
#include "platform/binding.h"
#include "platform/window.h"

namespace frame_module {

// Guards the tables and windows below. It is recursive because several entry points call the host
// while holding it, and a call back into the module on the same thread would otherwise block on
// itself.
std::recursive_mutex g_lock;
// Read through operator[], so a key that is not listed, such as "startAnswer" or "focus" at the
// start, reads as 0 and is added by the reading. That makes even a look-up a change of the map, to
// be done under g_lock.
std::map<std::string, int> g_ints{{"cap768", 1}, {"cap769", 1}, {"cap770", 1}, {"cap773", 1}, {"cap774", 1},
                                  {"get1027", 1}, {"get1029", 1}, {"get1031", 1}, {"measureForReal", 1}};
std::map<std::string, std::string> g_texts{{"comment", "module comment"}, {"information", "module information"},
                                               {"filter", "Spectrum data ( *.STD )|*.STD|"}};

}  // namespace frame_module

namespace {

using frame_module::g_ints;
using frame_module::g_lock;
using frame_module::g_texts;
tagSOVMES_OPENMODULE g_open{};
bool g_isOpen = false;
int g_nextNumber = 1;

// One measurement window with the curve it shows. A group of 0 means that it has no data-pool
// group yet, and a channel of 0 that no device channel is attached; x and y are kept at equal
// length.
struct Spectrum {
  QWidget* window = nullptr;
  HWND graph = 0;
  int number = 0;
  int group = 0;
  int channel = 0;
  std::vector<double> x, y;
};
// Keyed by window handle, which is also the id the host passes in. Map entries stay in place when
// others come or go, so a Spectrum pointer holds until its own entry is erased.
std::map<HWND, Spectrum> g_windows;

// The host command call-back, naming this module by its own instance.
int host(uint16_t code, void* data, int p1, int p2) {
  // The address of a function in this library is enough to find the library's own instance.
  HINSTANCE self = orvex::platform::instanceOf(reinterpret_cast<const void*>(&host));
  // Without a call-back the answer is 0, which measureItems reads as no points and so leaves the
  // window out.
  return g_open.hostProc ? g_open.hostProc(self, APLMOD_MODULE_NUMBER, code, data, p1, p2) : 0;
}
bool ours(int module) { return g_isOpen && module == APLMOD_MODULE_NUMBER; }

// A spectrum of two emission lines over the visible range.
void synthesise(Spectrum& s) {
  s.x.resize(401);
  s.y.resize(401);
  for (size_t i = 0; i < s.x.size(); ++i) {
    // 401 points in steps of 1 nm run from 380 to 780. The first line moves with the window number
    // to keep windows apart: window 1 has it at 470 nm, with a height of about 2000 + 100 = 2100.
    double nm = 380.0 + static_cast<double>(i);
    s.x[i] = nm;
    s.y[i] = 2000.0 * std::exp(-std::pow((nm - 450.0 - 20.0 * s.number) / 12.0, 2)) +
             1200.0 * std::exp(-std::pow((nm - 610.0) / 25.0, 2)) + 100.0;
  }
}

void plot(Spectrum& s) {
  if (!s.graph) return;
  // The old curves go first, so that plotting again replaces the picture instead of adding to it.
  GRPMOD_DeleteAllGraph(s.graph);
  GRPMOD_AddGraph(s.graph, s.x.data(), s.y.data(), static_cast<int>(s.x.size()));
  QWidget* g = orvex::platform::windowWidget(s.graph);
  QRect r = g ? g->geometry() : QRect();
  // The far edges are left + width and top + height because QRect::right() and bottom() lie one
  // pixel short of them. Without a widget the rectangle is all zeros.
  GRPMOD_UpdateGraph(s.graph, r.left(), r.top(), r.left() + r.width(), r.top() + r.height());
}

// Puts the spectrum into a data-pool group of its own (kind 10) so that the host saves it.
void store(Spectrum& s) {
  // A group once made is kept and used again by later calls.
  if (s.group <= 0) s.group = Datapool_CreateGroupID();
  tagGROUPINFO info{};
  info.wPoints = static_cast<uint16_t>(s.x.size());
  info.wSampleCount = 1;
  info.bWavelength = 1;
  if (Datapool_AllocGroup(s.group, &info) != 1) return;
  // Both arrays have the same length, so one byte count serves both: 401 points of 8 bytes are
  // 3208.
  int bytes = static_cast<int>(s.x.size() * sizeof(double));
  Datapool_SetBlockData(s.group, 0, s.y.data(), bytes, BLOCKKIND_SAMPLE);
  Datapool_SetGroupData(s.group, s.x.data(), bytes, GROUPITEM_XAXIS);
}

// The items of a measurement of every window's channel into the window's group (the groups
// made ready for the frames).
std::vector<tagSOVMES_MEASURE_ITEM> measureItems(uint16_t event) {
  std::vector<tagSOVMES_MEASURE_ITEM> items;
  for (auto& [h, s] : g_windows) {
    if (s.channel <= 0) continue;
    int points = host(OPMCMD_PARAM_CHANNEL, nullptr, s.channel, 0);
    // Monitor needs room for a single frame, which is block 0. A measurement takes the device's
    // frame count, and a count of 0 or below is raised to 1 so that the group has at least one
    // block.
    int frames = event == APLEV_MONITOR ? 1 : std::max(1, host(OPMCMD_PARAM_GETCOUNT, nullptr, s.channel, 0));
    if (points <= 0) continue;
    if (s.group <= 0) s.group = host(OPMCMD_MEMORY_CREATEGROUP, nullptr, 0, 0);
    tagGROUPINFO info{};
    info.wPoints = static_cast<uint16_t>(points);
    // The frames are booked on one side, and the other count stays 0 from the initialisation. The
    // role below must agree with this choice, and so must the block kind that showFrame reads.
    if (event == APLEV_REFERENCE) info.wReferenceCount = static_cast<uint16_t>(frames);
    else info.wSampleCount = static_cast<uint16_t>(frames);
    // The memory must exist before the item is handed over, since the frames go into this group; a
    // window whose group cannot be allocated is left out of the run.
    if (host(OPMCMD_MEMORY_ALLOCMEM, &info, s.group, 0) != 1) continue;
    tagSOVMES_MEASURE_ITEM item{};
    item.hWnd = h;
    item.unit = s.channel;
    item.group = s.group;
    item.role = event == APLEV_REFERENCE ? SOVMES_ROLE_REFERENCE : SOVMES_ROLE_SAMPLE;
    item.type = event == APLEV_MONITOR ? 2 : 1;
    items.push_back(item);
  }
  // showFrame has no event of its own to go by, so the kind of run is remembered here, before the
  // host is asked to start.
  g_ints["measuring"] = event;
  return items;
}

// A frame arrived (on the device's worker thread): the window shows it on the
// user-interface thread.
void showFrame(int channel, int frame) {
  for (auto& [h, s] : g_windows) {
    if (s.channel != channel || s.group <= 0) continue;
    tagGROUPINFO info{};
    if (Datapool_GetGroupInformation(s.group, &info) != 1 || info.wPoints == 0) return;
    int kind = g_ints["measuring"] == APLEV_REFERENCE ? BLOCKKIND_REFERENCE : BLOCKKIND_SAMPLE;
    auto* y = static_cast<const double*>(Datapool_GetBlockDataPtr(s.group, frame, kind));
    auto* x = static_cast<const double*>(Datapool_GetGroupDataPtr(s.group, GROUPITEM_XAXIS));
    if (!y) return;
    // The values are copied out of the pool here, because the drawing happens later on another
    // thread, when the pool's memory may already hold something else.
    std::vector<double> ys(y, y + info.wPoints), xs(info.wPoints);
    // Without a stored axis the points are numbered 0, 1, 2 and so on.
    for (size_t i = 0; i < xs.size(); ++i) xs[i] = x ? x[i] : static_cast<double>(i);
    HWND window = h;
    // The job is posted and not waited for: the caller holds g_lock, which the job needs too. It
    // carries the handle instead of a pointer and looks the window up again, since the window may
    // be closed before the job runs.
    orvex::platform::postToUiThread([window, xs = std::move(xs), ys = std::move(ys)]() mutable {
      std::lock_guard<std::recursive_mutex> guard(g_lock);
      auto it = g_windows.find(window);
      if (it == g_windows.end()) return;
      it->second.x = std::move(xs);
      it->second.y = std::move(ys);
      plot(it->second);
    });
    return;
  }
}

// Window numbers start at 1, so until a window has been activated, or once the focused one is
// gone, the first entry by handle stands in. Null means that there is no window. The pointer may
// be used while g_lock is held.
Spectrum* focused() {
  for (auto& [h, s] : g_windows)
    if (s.number == g_ints["focus"]) return &s;
  return g_windows.empty() ? nullptr : &g_windows.begin()->second;
}

// The size includes the closing zero. A longer text is cut and still answered with 1: "1.0" into 3
// bytes gives "1.". A null buffer or a size of 0 or below gives 0 and writes nothing.
int copyOut(const std::string& text, void* data, int size) {
  if (!data || size <= 0) return 0;
  size_t n = std::min(text.size(), static_cast<size_t>(size - 1));
  std::memcpy(data, text.data(), n);
  static_cast<char*>(data)[n] = '\0';
  return 1;
}

}  // namespace

extern "C" {

// The answer is the length of the whole text, here 3, even when a small buffer cut the copy.
ORVEX_EXPORT int AplMod_GetDLLVersion(char* buffer, int size) { return copyOut("1.0", buffer, size) ? 3 : -1; }
ORVEX_EXPORT int AplMod_GetDLLDate(char* buffer, int size) { return copyOut("Jan  1 2026", buffer, size) ? 11 : -1; }
ORVEX_EXPORT int AplMod_GetIniPath(char*, int) { return 0; }
ORVEX_EXPORT int AplMod_SetIniParameter(void) { return 1; }

ORVEX_EXPORT int AplMod_OpenModule(const tagSOVMES_OPENMODULE* record) {
  std::lock_guard<std::recursive_mutex> guard(g_lock);
  if (!record) return -1;
  // The record is copied, so the caller's structure is not needed after this call; host() takes
  // the call-back from the copy.
  g_open = *record;
  g_isOpen = true;
  return APLMOD_MODULE_NUMBER;
}

ORVEX_EXPORT int AplMod_CloseModule(int module) {
  std::lock_guard<std::recursive_mutex> guard(g_lock);
  if (!ours(module)) return 0;
  for (auto& [h, s] : g_windows) {
    // The graph goes before its window: its widget sits in the window's layout and would be
    // deleted along with the window.
    if (s.graph) GRPMOD_DestroyGraph(s.graph);
    delete s.window;
  }
  g_windows.clear();
  g_isOpen = false;
  g_nextNumber = 1;  // a new start numbers its windows from 1 again
  return 1;
}

ORVEX_EXPORT int AplMod_CreateUI(int module, int, int createFlag) {
  std::lock_guard<std::recursive_mutex> guard(g_lock);
  if (!ours(module)) return 0;
  QWidget* parent = orvex::platform::windowWidget(g_open.hWndParent);
  Spectrum s;
  s.number = g_nextNumber++;
  // Without a parent view the panel becomes a top-level window of its own.
  auto* panel = new QFrame(parent, parent ? Qt::Widget : Qt::Window);
  panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
  panel->setLineWidth(2);
  QPalette palette = panel->palette();
  palette.setColor(QPalette::Window, Qt::white);
  panel->setPalette(palette);
  panel->setAutoFillBackground(true);
  s.window = panel;
  s.window->setWindowTitle(QString("Spectrum %1").arg(s.number));
  // Windows are cascaded by 30 pixels and start over after eight: number 1 lies at 40,40, number 7
  // at 220,220 and number 8 at 10,10.
  s.window->setGeometry(10 + 30 * (s.number % 8), 10 + 30 * (s.number % 8), 440, 320);
  auto* layout = new QVBoxLayout(panel);
  layout->setContentsMargins(3, 3, 3, 3);
  HWND h = orvex::platform::registerWindow(s.window, [](HWND window, UINT msg, WPARAM, LPARAM) -> LRESULT {
    if (msg != orvex::platform::WM_MDIACTIVATE) return 0;
    // The view made this window the active one: it is the focused one from now on.
    std::lock_guard<std::recursive_mutex> guard(g_lock);
    auto it = g_windows.find(window);
    // The window enters g_windows at the end of CreateUI, so an activation that comes during its
    // creation finds no entry and is passed over.
    if (it == g_windows.end()) return 0;
    g_ints["focus"] = it->second.number;
    host(OPMCMD_UIEVENT_FOCUS, nullptr, it->second.channel, 0);
    return 0;
  });
  RECT r{0, 0, 420, 280};
  s.graph = GRPMOD_CreateGraph(h, &r, 1, 0);
  if (QWidget* g = orvex::platform::windowWidget(s.graph)) {
    layout->addWidget(g, 1);
    g->show();
  }
  // The window shows a made-up curve from the start; frames or an opened file replace it later.
  synthesise(s);
  plot(s);
  s.window->show();
  g_texts["created"] += std::to_string(h) + ";";
  // Entered last, when window, graph and curve are complete; s has been moved from after this
  // line.
  g_windows[h] = std::move(s);
  return static_cast<int>(h);
}

ORVEX_EXPORT int AplMod_DestroyUI(int module, int windowId, int) {
  std::lock_guard<std::recursive_mutex> guard(g_lock);
  if (!ours(module)) return 0;
  g_texts["destroyed"] += std::to_string(windowId) + ";";
  auto it = g_windows.find(static_cast<HWND>(windowId));
  if (it == g_windows.end()) return 0;
  // The same order as in AplMod_CloseModule: graph, then window, and the entry last, because both
  // are reached through it.
  if (it->second.graph) GRPMOD_DestroyGraph(it->second.graph);
  // A window of its own group (an opened file) takes the group with it.
  if (it->second.group > 0 && it->second.channel <= 0) Datapool_DeleteGroupID(it->second.group);
  delete it->second.window;
  g_windows.erase(it);
  return 1;
}

ORVEX_EXPORT int AplMod_SetMesLogUnitID(int module, int windowId, int channel) {
  std::lock_guard<std::recursive_mutex> guard(g_lock);
  auto it = g_windows.find(static_cast<HWND>(windowId));
  if (!ours(module) || it == g_windows.end()) return 0;
  // A channel above 0 lets the window take part in measurements. It also keeps AplMod_DestroyUI
  // from deleting the group with the window.
  it->second.channel = channel;
  it->second.window->setWindowTitle(QString("Spectrum %1 (channel %2)").arg(it->second.number).arg(channel));
  return 1;
}

ORVEX_EXPORT int AplMod_SetMesDataFile(int module, int windowId, const char* path) {
  std::lock_guard<std::recursive_mutex> guard(g_lock);
  auto it = g_windows.find(static_cast<HWND>(windowId));
  if (!ours(module) || !path || !*path || it == g_windows.end()) return 0;
  Spectrum& s = it->second;
  s.group = host(OPMCMD_MEMORY_CREATEGROUP, nullptr, 0, 0);
  // The host reads the file into the new group, and the curve is then fetched from the pool. The
  // call-back takes plain void data for all codes, hence the cast.
  if (host(OPMCMD_MEMORY_FROMFILE, const_cast<char*>(path), s.group, 1) != 1) return 0;
  tagGROUPINFO info{};
  Datapool_GetGroupInformation(s.group, &info);
  // Sized from the group and filled with zeros, so an item the pool cannot deliver leaves zeros in
  // the curve.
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
  // A unique_lock, because the start and stop branch has to release it before calling the host.
  std::unique_lock<std::recursive_mutex> guard(g_lock);
  if (!ours(module)) return -1;
  // The event number itself makes the key: 769 reads "cap769", and a number without an entry
  // answers 0.
  if (event >= APLEV_CAN_MEASURE && event <= APLEV_CAN_SETUP) return g_ints["cap" + std::to_string(event)];
  if (event == APLEV_MEASURE_FRAME) {
    ++g_ints["frames"];
    showFrame(p1, p2);
    return 0;
  }
  // Queries, frames and these events return before the record below, so "events" lists the
  // remaining ones without a long run of frames in between.
  if (event >= APLEV_MEASURE_END && event <= APLEV_SEQUENCE_DATA) return 0;
  g_texts["events"] += std::to_string(event) + ";";
  if (event == APLEV_MONITOR || event == APLEV_MEASURE || event == APLEV_REFERENCE || event == APLEV_STOP) {
    // Without a device (measureForReal 0) the start is only recorded. The host is called
    // without the module's lock: the device's workers send their frames meanwhile.
    if (event != APLEV_STOP && g_ints["startAnswer"] != 0) return g_ints["startAnswer"];
    if (!g_ints["measureForReal"]) return 0;
    std::vector<tagSOVMES_MEASURE_ITEM> items;
    if (event == APLEV_STOP) {
      for (auto& [h, w] : g_windows)
        if (w.channel > 0) items.push_back({h, w.channel, w.group, 0, 0});
    } else {
      items = measureItems(event);
    }
    guard.unlock();
    // From here on the code works on the local items, as g_windows may change without the lock.
    // Nothing to stop counts as done, while a start without a usable window is refused with -1.
    if (items.empty()) return event == APLEV_STOP ? 0 : -1;
    // Measure and reference share the snap code; what tells them apart is the role in the items.
    uint16_t code = event == APLEV_STOP      ? OPMCMD_TYPE_ABORT
                    : event == APLEV_MONITOR ? OPMCMD_TYPE_LIVE
                                             : OPMCMD_TYPE_SNAP;
    int answer = host(code, items.data(), static_cast<int>(items.size()), 0);
    return event == APLEV_STOP ? 0 : (answer == 0 ? 0 : -1);
  }
  // The lock is still held here, since the branch that releases it has returned in each case, so s
  // stays valid through the switch.
  Spectrum* s = focused();
  switch (event) {
    case APLEV_FILE_FILTER:
      // This answers the length of the whole filter text, unlike the text queries below, which
      // answer 1.
      return copyOut(g_texts["filter"], data, p1) ? static_cast<int>(g_texts["filter"].size()) : 0;
    case APLEV_GET_FILE_NAME:
      return g_ints["get1027"] && s ? copyOut(s->window->windowTitle().toStdString(), data, p1) : 0;
    case APLEV_GET_COMMENT: return g_ints["get1029"] ? copyOut(g_texts["comment"], data, p1) : 0;
    case APLEV_GET_INFORMATION: return g_ints["get1031"] ? copyOut(g_texts["information"], data, p1) : 0;
    case APLEV_SET_COMMENT: g_texts["savedComment"] = data ? static_cast<const char*>(data) : ""; return 0;
    case APLEV_WINDOW_CHECK: return s ? 0 : -1;
    case APLEV_SAVE_AS:
      if (!s || !data) return -1;
      if (s->group <= 0) store(*s);  // a measured window saves its group as measured
      return host(OPMCMD_MEMORY_TOFILE, data, s->group, 1) == 1 ? 0 : -1;
    case APLEV_PRINT: {
      auto* painter = static_cast<QPainter*>(data);
      if (!painter || !s) return 0;
      QRect page = painter->window();
      // The title is centred in the top tenth of the page and the graph follows down to the
      // middle: on a page 1000 high that starts at 0, the title takes 0 to 100 and the graph 100
      // to 500.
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
