// The host of the in-process measure-module tests. It answers a module's host call-back as
// the host program answers it, over the simulated units of one device module, and it plays
// the device module's part of a run through the host's data call-back, which relays the
// frames and ends to the module as the host does (events 258, 256 and 257).
//
// How a module test uses it (the module fixtures do the first four steps):
//   ModuleHost host;                   // two units of 8 points, repeat 3; data name "/data/Run"
//   host.attach(app);                  // the module application's events
//   host.open(app, parent);            // its open record names ModuleHost::proc; asks 100, 101, 300 ...
//   keys = host.createWindows(app, 2); // window i on unit i
//   app.DoEventAction(100, APLEV_MEASURE, nullptr, key, 0);  // the host lists the run: host.startItems
//   host.frame(1, 0, spectrum);        // unit 1's frame 0 into the run's block, then event 256
//   host.end(1);                       // the device's closing notice, the end: 256 again, 257
// The device's calls may come from worker threads, one per unit, as the device module makes them.
// A stop (code 403) ends each stopped unit's run at once on the caller's thread, as the device
// module does with a run the test does not feed; a test whose units run on threads of their own
// sets stopEndsRuns = false: their next frame is refused, they end it themselves, and the stop
// waits for those ends as the host does.
//
// As the host: sample name and folder come from one data name; units are the device's
// channels 1 to units.size() with the device module's parameter answers (the count set is
// the count in use); a start is refused (-1) while anything runs, for a channel that is no
// unit, or when the device starts nothing; a single run's end writes the group's block counts
// and correction flags; a save (607) of a module file type goes to the module as event 1025,
// a load (608) as event 1026; ".bip" and ".txp" tables are the host's own: a load reads a
// table given with addTable as the host reads that file, a save is recorded and answered 1
// (written) unless tableWriteFails. Not simulated: the synchronised run's data events (402
// is listed only), the plug-in records (200, 202, 203).
#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "orvex/aplmod.h"
#include "orvex/device.h"
#include "platform/cnumber.h"
#include "platform/files.h"
#include "platform/window.h"
#include "support/pool_entries.h"

namespace orvex::test {

class ModuleHost {
  template <typename F>
  auto locked(F f) const -> decltype(f()) {
    std::lock_guard<std::mutex> guard(lock_);
    return f();
  }

 public:
  // One unit of the device module (a channel of the host's device list).
  struct Unit {
    std::string name;
    int points = 8;
    int repeat = 3;  // the repeat count in use
    int exposure = 1;
    int averaging = 1;
    int correction = SOVAPI_CORRECTION_DARK | SOVAPI_CORRECTION_SENSITIVITY | SOVAPI_CORRECTION_WAVELENGTH;
    std::string parameters = "Exposure 1 ms";  // the image parameters text (code 901)
    std::vector<double> axis;                  // the x axis written at a run's start (empty: none)
    std::vector<double> acquisition;           // one frame of a synchronous acquisition; empty: it fails
  };
  // A ".txp" or ".bip" table as the host reads it: x values, columns, header values.
  struct Table {
    std::vector<double> x;
    std::vector<std::vector<double>> columns;
    std::vector<double> headers;
  };
  struct Save {
    std::string path;
    int group = 0;
    int mask = 0;
  };
  using EventProc = std::function<int(int module, uint16_t event, void* data, int p1, int p2)>;

  ModuleHost() {
    setUnits(2);
    current().store(this);
  }
  ~ModuleHost() {
    ModuleHost* self = this;
    current().compare_exchange_strong(self, nullptr);
  }
  ModuleHost(const ModuleHost&) = delete;
  ModuleHost& operator=(const ModuleHost&) = delete;

  // The call-back of the module's open record: the current host answers (0 without one).
  static int proc(HINSTANCE, int module, uint16_t code, void* data, int p1, int p2) {
    ModuleHost* host = current().load();
    return host ? host->command(module, code, data, p1, p2) : 0;
  }
  // How the host reaches the module's events (AplMod_DoEventAction); without it every event
  // answers -1.
  void attach(EventProc events) { events_ = std::move(events); }
  // The same for a module application object of this process.
  template <typename App>
  void attach(App& app) {
    attach([&app](int n, uint16_t e, void* d, int p1, int p2) { return app.DoEventAction(n, e, d, p1, p2); });
  }
  // The application's open over this host, its windows under parent (the host's view).
  template <typename App>
  int open(App& app, HWND parent = 0) {
    tagSOVMES_OPENMODULE record{1, parent, &ModuleHost::proc};
    return app.OpenModule(&record);
  }
  // What the host does for an open module: a window per unit, window i given unit i. The
  // windows' keys (0 for one the module did not make).
  template <typename App>
  std::vector<HWND> createWindows(App& app, int count) {
    std::vector<HWND> keys;
    for (int i = 1; i <= count; ++i) {
      HWND key = app.CreateUI(APLMOD_MODULE_NUMBER, 0, 0);
      app.SetMesLogUnitID(APLMOD_MODULE_NUMBER, key, i);
      keys.push_back(key);
    }
    return keys;
  }

  // Units 1 to count, named "Unit 1" and on, each with the settings of like (the defaults).
  void setUnits(int count) { setUnits(count, Unit{}); }
  void setUnits(int count, const Unit& like) {
    std::vector<Unit> made;
    for (int i = 1; i <= count; ++i) {
      made.push_back(like);
      made.back().name = "Unit " + std::to_string(i);
    }
    units = std::move(made);
  }

  // The host's settings and the device.
  std::string dataName = "/data/Run";  // the folder and sample name of the data files
  std::string condition = "Standard";  // the measurement condition in use
  std::string defaultExtension = "bip";
  std::vector<Unit> units;
  // A table file the host can load: its x values, columns and (for a table of one kind with
  // frame times) header values.
  void addTable(const std::string& path, std::vector<double> x, std::vector<std::vector<double>> columns,
                std::vector<double> headers = {}) {
    tables_[path] = Table{std::move(x), std::move(columns), std::move(headers)};
  }
  bool refuseStarts = false;     // the device module starts nothing
  bool stopEndsRuns = true;      // see above
  bool tableWriteFails = false;  // the host's table writer fails (disk full)
  bool abortAtEndPoint = false;  // the operator answers the end-point question (kind 4) Yes
  // Called with every command before it is answered, on the caller's thread.
  std::function<void(uint16_t code, void* data, int p1, int p2)> onCall;

  // What the module asked: the items of its last start and stop requests.
  std::vector<tagSOVMES_MEASURE_ITEM> startItems, stopItems;
  uint16_t startCode = 0;
  // The codes asked in order ("code;"); those of 700 to 709 with their values ("code:p1:p2;").
  std::string calls() const { return locked([&] { return calls_; }); }
  std::string parameterCalls() const { return locked([&] { return params_; }); }
  void clearCalls() {
    locked([&] {
      calls_.clear();
      params_.clear();
    });
  }
  // The saves asked (607), with the path the host completed.
  std::vector<Save> saves() const { return locked([&] { return saves_; }); }
  void clearSaves() {
    locked([&] { saves_.clear(); });
  }
  // The frame and end events relayed to the module that it did not answer with 0
  // ("event:unit:index=answer;").
  std::string refusedEvents() const { return locked([&] { return refused_; }); }
  // What the host would have shown the operator, one line each.
  std::vector<std::string> messages() const { return locked([&] { return messages_; }); }
  // Values the module stored for the device module (903, 904, 905).
  int measureMenu() const { return menu_; }
  int absorption() const { return absorption_; }
  double distance() const { return distance_; }

  // The host's running list: a unit has a listed run; anything runs or still ends.
  bool running(int unit) const {
    return locked([&] { return find(unit) != nullptr; });
  }
  bool measuring() const {
    return locked([&] { return !list_.empty() || ending_ > 0; });
  }

  // The data call-back of the device open record, answered as the host answers it.
  int data(int event, int channel, int index, void* io) {
    switch (event) {
      case DEVDATA_START: {
        auto e = entry(channel);
        if (e) moduleEvent(e->module, APLEV_MEASURE_BEGIN, nullptr, channel, 0);
        return 3;
      }
      case DEVDATA_FRAME: return frameEvent(channel, index, static_cast<double**>(io));
      case DEVDATA_END: return endEvent(channel, index);
      case DEVDATA_XAXIS:
      case DEVDATA_TIMES: {
        auto e = entry(channel);
        if (!e) return 3;
        if (io)
          *static_cast<void**>(io) =
              Pool().GetGroupDataPtr(e->group, event == DEVDATA_XAXIS ? GROUPITEM_XAXIS : GROUPITEM_BLOCKVALUES);
        if (event == DEVDATA_TIMES) writeGroupFlags(e->group, channel, 0, false);
        return 0;
      }
      default: return 3;
    }
  }

  // The device module's part of a run of a unit, through the data call-back. The first call
  // of a run sends what the device sends before its first frame (the start of a single run,
  // the x axis request, written from the unit's axis, and the frame-times request).
  // The frame's destination block: null when the host gives none (stopped, not running).
  double* destination(int unit, int frame) {
    begin(unit);
    double* block = nullptr;
    if (data(DEVDATA_FRAME, unit, frame, &block) != 0) return nullptr;
    return block;
  }
  // The frame-done notice: 0 go on, 1 stop (the module refused the frame or the run was
  // stopped), 3 not running.
  int frameDone(int unit, int frame) {
    begin(unit);
    int answer = data(DEVDATA_FRAME, unit, frame, nullptr);
    if (answer == 0)
      locked([&] {
        if (Entry* e = find(unit)) e->frames = std::max(e->frames, frame + 1);
      });
    return answer;
  }
  // A whole frame: its destination filled with values (as many as fit), then the notice.
  int frame(int unit, int frame, const std::vector<double>& values) {
    begin(unit);
    double* block = nullptr;
    int answer = data(DEVDATA_FRAME, unit, frame, &block);
    if (answer != 0) return answer;
    if (block) std::copy_n(values.begin(), std::min<size_t>(values.size(), static_cast<size_t>(pointsOf(unit))), block);
    return frameDone(unit, frame);
  }
  // The end of the unit's run as the device sends it: for a single run the closing notice
  // of the frames done and the end with their number, for a live run the end with 0. The
  // host's answer: 0, or 3 when the unit has no listed run.
  int end(int unit) {
    auto e = entry(unit);
    if (!e) return 3;
    if (e->command == OPMCMD_TYPE_LIVE) return data(DEVDATA_END, unit, 0, nullptr);
    if (e->hadBlock) data(DEVDATA_FRAME, unit, e->frames, nullptr);
    return data(DEVDATA_END, unit, e->frames, nullptr);
  }

 private:
  struct Entry {
    int module = 0;
    int channel = 0;
    int group = 0;
    int role = 0;
    uint16_t command = 0;
    bool abort = false;
    bool begun = false;     // the device's start steps are done
    bool hadBlock = false;  // a destination was handed out
    int frames = 0;         // frames done
  };

  static std::atomic<ModuleHost*>& current() {
    static std::atomic<ModuleHost*> host{nullptr};
    return host;
  }
  Entry* find(int channel) {
    auto it = std::find_if(list_.begin(), list_.end(), [&](const Entry& e) { return e.channel == channel; });
    return it == list_.end() ? nullptr : &*it;
  }
  const Entry* find(int channel) const { return const_cast<ModuleHost*>(this)->find(channel); }
  std::optional<Entry> entry(int channel) const {
    return locked([&]() -> std::optional<Entry> {
      const Entry* e = find(channel);
      return e ? std::optional<Entry>(*e) : std::nullopt;
    });
  }
  Unit* unitOf(int channel) {
    return channel >= 1 && channel <= static_cast<int>(units.size()) ? &units[static_cast<size_t>(channel - 1)] : nullptr;
  }
  int pointsOf(int channel) {
    Unit* u = unitOf(channel);
    return u ? u->points : 0;
  }
  void message(std::string text) {
    locked([&] { messages_.push_back(std::move(text)); });
  }
  int moduleEvent(int module, uint16_t event, void* data, int p1, int p2) {
    const int answer = events_ ? events_(module, event, data, p1, p2) : -1;
    if ((event == APLEV_MEASURE_FRAME || event == APLEV_MEASURE_END) && answer != 0)
      locked([&] { refused_ += std::to_string(event) + ":" + std::to_string(p1) + ":" + std::to_string(p2) + "=" +
                                std::to_string(answer) + ";"; });
    return answer;
  }
  static int kindOfRole(int role) {
    switch (role & 0xFF) {
      case SOVMES_ROLE_SAMPLE: return BLOCKKIND_SAMPLE;
      case SOVMES_ROLE_REFERENCE: return BLOCKKIND_REFERENCE;
      case SOVMES_ROLE_EMISSION: return BLOCKKIND_EMISSION;
      default: return BLOCKKIND_DARK;
    }
  }
  // The block count fields of kinds 10 to 16, in kind order.
  static constexpr uint16_t tagGROUPINFO::*kCounts[7] = {
      &tagGROUPINFO::wSampleCount,  &tagGROUPINFO::wResultCount,   &tagGROUPINFO::wReferenceCount,
      &tagGROUPINFO::wResult2Count, &tagGROUPINFO::wResult3Count, &tagGROUPINFO::wEmissionCount,
      &tagGROUPINFO::wDarkCount};
  static bool hostTable(const std::string& path) {
    std::string name(platform::fileNamePart(path));
    size_t dot = name.rfind('.');
    std::string ext = dot == std::string::npos ? std::string() : name.substr(dot);
    return platform::equalsNoCase(ext, ".bip") || platform::equalsNoCase(ext, ".txp");
  }
  static int copyText(const std::string& text, void* data, int size) {
    if (!data || size <= 0 || text.size() >= static_cast<size_t>(size)) return -1;
    std::memcpy(data, text.c_str(), text.size() + 1);
    return static_cast<int>(text.size());
  }

  void begin(int unit) {
    std::optional<Entry> e;
    {
      std::lock_guard<std::mutex> guard(lock_);
      Entry* listed = find(unit);
      if (!listed || listed->begun) return;
      listed->begun = true;
      e = *listed;
    }
    if (e->command != OPMCMD_TYPE_LIVE) data(DEVDATA_START, unit, 0, nullptr);
    double* x = nullptr;
    if (data(DEVDATA_XAXIS, unit, 0, &x) == 0 && x)
      if (Unit* u = unitOf(unit))
        std::copy_n(u->axis.begin(), std::min<size_t>(u->axis.size(), static_cast<size_t>(u->points)), x);
    double* times = nullptr;
    data(DEVDATA_TIMES, unit, 0, &times);
  }

  int frameEvent(int channel, int frame, double** io) {
    std::optional<Entry> e;
    {
      std::lock_guard<std::mutex> guard(lock_);
      Entry* listed = find(channel);
      if (!listed) return 3;
      if (listed->abort) {
        if (io) *io = nullptr;
        return 1;
      }
      if (io) {
        *io = static_cast<double*>(Pool().GetBlockDataPtr(listed->group, frame, kindOfRole(listed->role)));
        if (*io) listed->hadBlock = true;
        return *io ? 0 : -1;
      }
      e = *listed;
    }
    if (moduleEvent(e->module, APLEV_MEASURE_FRAME, nullptr, channel, frame) < 0) {
      locked([&] {
        if (Entry* listed = find(channel)) listed->abort = true;
      });
      return 1;
    }
    return 0;
  }

  int endEvent(int channel, int frames) {
    Entry e;
    bool shared = false;
    {
      std::lock_guard<std::mutex> guard(lock_);
      Entry* listed = find(channel);
      if (!listed) return 3;
      e = *listed;
      shared = std::any_of(list_.begin(), list_.end(),
                           [&](const Entry& other) { return other.channel != channel && other.group == e.group; });
      list_.erase(list_.begin() + (listed - list_.data()));
      ++ending_;
    }
    if (frames > 0) moduleEvent(e.module, APLEV_MEASURE_FRAME, nullptr, channel, frames - 1);
    // A single run's end carries the frames it delivered; its group keeps as many blocks.
    const bool single = e.command != OPMCMD_TYPE_LIVE;
    if (!shared && (frames > 0 || single)) writeGroupFlags(e.group, channel, frames, true);
    moduleEvent(e.module, APLEV_MEASURE_END, nullptr, channel, frames);
    locked([&] { --ending_; });
    return 0;
  }

  void writeGroupFlags(int group, int channel, int frames, bool setCounts) {
    Unit* u = unitOf(channel);
    const int word = u ? u->correction : -1;
    tagGROUPINFO info{};
    if (Pool().GetGroupInformation(group, &info) != 1) return;
    info.bDark = (word & SOVAPI_CORRECTION_DARK) ? 1 : 0;
    info.bSensitivity = (word & SOVAPI_CORRECTION_SENSITIVITY) ? 1 : 0;
    info.bDeltaLambda = (word & SOVAPI_CORRECTION_DELTALAMBDA) ? 1 : 0;
    info.bWavelength = (word & SOVAPI_CORRECTION_WAVELENGTH) ? 1 : 0;
    if (setCounts)
      for (auto count : kCounts)
        if (info.*count) info.*count = static_cast<uint16_t>(frames);
    Pool().SetGroupInformation(group, &info);
  }

  int start(int module, uint16_t code, const tagSOVMES_MEASURE_ITEM* items, int count) {
    startCode = code;
    startItems.assign(items, items + std::max(0, items ? count : 0));
    if (!items || count <= 0) return -1;
    std::vector<Entry> entries;
    for (int i = 0; i < count; ++i) {
      if (!unitOf(items[i].unit)) return -1;
      Entry e;
      e.module = module;
      e.channel = items[i].unit;
      e.group = items[i].group;
      e.role = items[i].role & 0xFF;
      e.command = code;
      // A live or single run lists a channel once, with its last item.
      auto same = std::find_if(entries.begin(), entries.end(), [&](const Entry& o) { return o.channel == e.channel; });
      if (code != OPMCMD_TYPE_SEQUENCE && same != entries.end()) *same = e;
      else entries.push_back(e);
    }
    std::lock_guard<std::mutex> guard(lock_);
    if (!list_.empty() || refuseStarts) return -1;
    list_ = std::move(entries);
    return 0;
  }

  int stop(const tagSOVMES_MEASURE_ITEM* items, int count) {
    stopItems.assign(items, items + std::max(0, items ? count : 0));
    if (!items || count <= 0) return 0;
    std::vector<int> stopped;
    locked([&] {
      for (int i = 0; i < count; ++i)
        if (Entry* e = find(items[i].unit)) {
          e->abort = true;
          stopped.push_back(items[i].unit);
        }
    });
    if (stopEndsRuns)
      for (int unit : stopped) end(unit);
    // The host waits for the ends, handled by the module, for at most 30 s.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    auto left = [&] {
      return locked([&] {
        bool any = ending_ > 0;
        for (int i = 0; i < count; ++i) any = any || find(items[i].unit);
        return any;
      });
    };
    while (left()) {
      if (std::chrono::steady_clock::now() >= deadline) {
        message("stop: a unit did not stop");
        break;
      }
      platform::pumpFor(5);
    }
    return 0;
  }

  int acquire(double* destination, int frames, int channel) {
    Unit* u = unitOf(channel);
    if (!u || u->points <= 0) return 0;
    if (u->acquisition.empty() || !destination) return -1;
    const size_t n = std::min<size_t>(u->acquisition.size(), static_cast<size_t>(u->points));
    for (int f = 0; f < std::max(frames, 1); ++f)
      std::copy_n(u->acquisition.begin(), n, destination + static_cast<size_t>(f) * static_cast<size_t>(u->points));
    return 0;
  }

  int saveFile(int module, const char* path, int group, int mask) {
    if (!path || !*path) return 0;
    std::string name = path;
    if (std::string(platform::fileNamePart(name)).find('.') == std::string::npos) {
      name += "." + defaultExtension;
      if (platform::isFile(name)) message("replace " + name + "? (answered Yes)");
    }
    locked([&] { saves_.push_back(Save{name, group, mask}); });
    if (!hostTable(name)) {
      int answer = moduleEvent(module, APLEV_SAVE_MODULE_FILE, const_cast<char*>(name.c_str()), group, mask);
      if (answer == 0) return 1;
      message("save failed: " + name + ": the measure module answered " + std::to_string(answer));
      return 0;
    }
    if (tableWriteFails) {
      message("save failed: " + name);
      return 0;
    }
    return 1;
  }

  int loadFile(int module, const char* path, int group, int mask) {
    if (!path || !*path) return 0;
    if (!hostTable(path)) {
      if (moduleEvent(module, APLEV_LOAD_MODULE_FILE, const_cast<char*>(path), group, 0) == 0) return 1;
      message("Error!.  [ LoadFromFile ]");
      return 0;
    }
    auto it = tables_.find(path);
    if (it == tables_.end()) return 0;
    const Table& t = it->second;
    if (t.x.empty() || t.x.size() > 0xFFFF) return 0;
    // The kinds of the columns: with header values every column is a frame of the one kind
    // the mask names; without, the kinds the mask names when it names two or more, else the
    // fixed order, as far as the columns go.
    static constexpr int kinds[7] = {BLOCKKIND_SAMPLE,  BLOCKKIND_REFERENCE, BLOCKKIND_RESULT, BLOCKKIND_RESULT2,
                                     BLOCKKIND_RESULT3, BLOCKKIND_EMISSION,  BLOCKKIND_DARK};
    std::vector<int> columnKinds;
    if (t.headers.empty()) {
      for (int b = 0; b < 7; ++b)
        if (mask & (1 << b)) columnKinds.push_back(kinds[b]);
      if (columnKinds.size() < 2) columnKinds.assign(std::begin(kinds), std::end(kinds));
      size_t n = 0;
      while (n < columnKinds.size() && n < t.columns.size() && !t.columns[n].empty()) ++n;
      columnKinds.resize(n);
    } else {
      for (int b = 0; b < 7; ++b)
        if (mask == (1 << b)) columnKinds.assign(std::min<size_t>(t.headers.size(), 0xFFFF), kinds[b]);
    }
    if (columnKinds.empty()) return 0;
    for (size_t k = 0; k < columnKinds.size() && k < t.columns.size(); ++k)
      if (t.columns[k].size() != t.x.size()) {
        message("ragged table: " + std::string(path));
        return 0;
      }
    bool channels = t.x[0] == 0.0 || t.x[0] == 1.0;
    for (size_t i = 1; i < t.x.size(); ++i) channels = channels && t.x[i] == t.x[i - 1] + 1.0;
    tagGROUPINFO info{};
    info.wPoints = static_cast<uint16_t>(t.x.size());
    info.bDark = 1;
    info.bSensitivity = 1;
    info.bWavelength = channels ? 0 : 1;
    for (int kind : columnKinds) ++(info.*kCounts[kind - BLOCKKIND_SAMPLE]);
    if (Pool().AllocGroup(group, &info) != 1) return 0;
    const int bytes = static_cast<int>(t.x.size() * sizeof(double));
    Pool().SetGroupData(group, t.x.data(), bytes, GROUPITEM_XAXIS);
    if (!t.headers.empty())
      Pool().SetGroupData(group, t.headers.data(), static_cast<int>(columnKinds.size() * sizeof(double)),
                          GROUPITEM_BLOCKVALUES);
    for (size_t k = 0; k < columnKinds.size() && k < t.columns.size(); ++k)
      if (Pool().SetBlockData(group, -1, t.columns[k].data(), bytes, columnKinds[k]) < 0) return 0;
    return 1;
  }

  int command(int module, uint16_t code, void* data, int p1, int p2) {
    locked([&] {
      calls_ += std::to_string(code) + ";";
      if (code >= OPMCMD_PARAM_CHANNEL && code <= OPMCMD_PARAM_CHECKINTERVAL)
        params_ += std::to_string(code) + ":" + std::to_string(p1) + ":" + std::to_string(p2) + ";";
    });
    if (onCall) onCall(code, data, p1, p2);
    Unit* u = nullptr;
    switch (code) {
      case OPMCMD_FILE_SAMPLENAME: {
        std::string name(platform::fileNamePart(dataName));
        size_t dot = name.rfind('.');
        return copyText(dot == std::string::npos ? name : name.substr(0, dot), data, p1);
      }
      case OPMCMD_FILE_DEFAULTDIR: return copyText(std::string(platform::folderPart(dataName)), data, p1);
      case OPMCMD_PLUGIN_COUNT:
      case OPMCMD_DEVICE_COUNT: return static_cast<int>(units.size());
      case OPMCMD_DEVICE_NAME:  // the name when it fits, else 0
        return (u = unitOf(p2)) ? std::max(0, copyText(u->name, data, p1)) : 0;
      case OPMCMD_TYPE_LIVE:
      case OPMCMD_TYPE_SNAP:
      case OPMCMD_TYPE_SEQUENCE: return start(module, code, static_cast<const tagSOVMES_MEASURE_ITEM*>(data), p1);
      case OPMCMD_TYPE_ABORT: return stop(static_cast<const tagSOVMES_MEASURE_ITEM*>(data), p1);
      case OPMCMD_ACQUIRE_MEASUREMENT: return acquire(static_cast<double*>(data), p1, p2);
      case OPMCMD_EVENT_ENDPOINT:
        switch (p1) {
          case 1: return 1;
          case 2:
          case 3: message("end point fulfilled"); return 1;
          case 4: message("end point fulfilled: abort?"); return abortAtEndPoint ? -1 : 0;
          default: return 0;
        }
      case OPMCMD_UIEVENT_DARKMES: return refuseStarts ? SOVAPI_MEAS_NOT_STARTED : SOVAPI_MEAS_STARTED;
      case OPMCMD_MEMORY_COUNT: return Pool().GetGroupCount();
      case OPMCMD_MEMORY_GROUPID: return Pool().GetGroupIDFromIndex(p1);
      case OPMCMD_MEMORY_CREATEGROUP: return Pool().CreateGroupID();
      case OPMCMD_MEMORY_DELETEGROUP: return Pool().DeleteGroupID(p1);
      case OPMCMD_MEMORY_ALLOCMEM: return Pool().AllocGroup(p1, static_cast<const tagGROUPINFO*>(data));
      case OPMCMD_MEMORY_DELETEMEM: return Pool().ClearGroup(p1);
      case OPMCMD_MEMORY_DELETEONE: return Pool().DeleteBlockData(p1, p2);
      case OPMCMD_MEMORY_TOFILE: return saveFile(module, static_cast<const char*>(data), p1, p2);
      case OPMCMD_MEMORY_FROMFILE: return loadFile(module, static_cast<const char*>(data), p1, p2);
      case OPMCMD_MEMORY_FILEFILTER:
        if (data && p1 > 0) {
          std::string filters;
          for (const char* type : {"SOV Binary format ( *.bip )|*.bip|", "SOV Text format ( *.txp )|*.txp|"})
            if (filters.size() + std::strlen(type) < static_cast<size_t>(p1)) filters += type;
          std::memset(data, 0, static_cast<size_t>(p1));
          std::memcpy(data, filters.data(), filters.size());
        }
        return 1;
      // The device module's parameters of a unit (16-bit answers); 0 for a channel that is no unit.
      case OPMCMD_PARAM_CHANNEL: return (u = unitOf(p1)) ? static_cast<short>(u->points) : 0;
      case OPMCMD_PARAM_GETCOUNT: return (u = unitOf(p1)) ? static_cast<short>(u->repeat) : 0;
      case OPMCMD_PARAM_SETCOUNT:
        if (!(u = unitOf(p1))) return 0;
        if (p2 > 0) u->repeat = std::min(p2, 65535);
        return static_cast<short>(u->repeat);
      case OPMCMD_PARAM_GETEXPOTIME: return (u = unitOf(p1)) ? static_cast<short>(u->exposure) : 0;
      case OPMCMD_PARAM_SETEXPOTIME:
        if (!(u = unitOf(p1))) return 0;
        u->exposure = static_cast<uint16_t>(p2);
        return u->exposure == p2 ? 1 : 0;
      case OPMCMD_PARAM_GETAVERAGE: return (u = unitOf(p1)) ? static_cast<short>(u->averaging) : 0;
      case OPMCMD_PARAM_SETAVERAGE:
        if (!(u = unitOf(p1)) || p2 <= 0) return 0;
        u->averaging = std::min(p2, 65535);
        return 1;
      case OPMCMD_PARAM_SETSHUTTER:
      case OPMCMD_PARAM_SETINTERVAL:
      case OPMCMD_PARAM_CHECKINTERVAL: return unitOf(p1) ? 1 : 0;
      case OPMCMD_IMAGE_PARAMETERS:
        if (!data || !p1 || !(u = unitOf(p2)) || p1 <= 0) return 0;
        std::memset(data, 0, static_cast<size_t>(p1));
        if (u->parameters.empty()) return 0;
        std::memcpy(data, u->parameters.data(), std::min(u->parameters.size(), static_cast<size_t>(p1) - 1));
        return 1;
      case OPMCMD_MEAS_CONDITION:
        if (data && p1) {
          char name[255] = {};
          std::memcpy(name, condition.data(), std::min<size_t>(condition.size(), 254));
          std::memcpy(data, name, sizeof name);
        }
        return 0;
      case OPMCMD_MEASURE_MENU: menu_ = p1; return 0;
      case OPMCMD_ABSORPTION: absorption_ = p1; return 0;
      case OPMCMD_MEASURE_DISTANCE:
        if (data) distance_ = platform::toDoubleC(static_cast<const char*>(data));
        return 0;
      default: return 0;  // 200, 202, 203, 501, 800, 802, 900 and unknown codes
    }
  }

  mutable std::mutex lock_;
  std::map<std::string, Table> tables_;
  EventProc events_;
  std::vector<Entry> list_;
  int ending_ = 0;  // ends taken off the list whose end event the module still handles
  std::string calls_, params_, refused_;
  std::vector<Save> saves_;
  std::vector<std::string> messages_;
  std::atomic<int> menu_{0}, absorption_{0};
  std::atomic<double> distance_{0.0};
};

}  // namespace orvex::test
