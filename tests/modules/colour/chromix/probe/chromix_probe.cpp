// Chromix as the host's tests load it: the colour application with the Chromix profile, its
// data file and its colour comparison, with a plain measurement window (a main window that
// computes its result block, counts its messages and names its files in the save folder)
// and probes through which the tests read what the module did.
#include <QMainWindow>
#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>

#include "modules/colour/app/app.h"
#include "modules/colour/common/colour_file.h"
#include "modules/colour/compare/colour_compare.h"
#include "modules/colour/compare/colour_comparison_factory.h"
#include "platform/cnumber.h"
#include "platform/window.h"

namespace {

using namespace orvex;
using namespace orvex::colour;

CChromixApp g_app(ChromixProfile());

class ProbeWindow : public QMainWindow, public CColourWindow {
 public:
  ProbeWindow(CChromixApp& app, CChromixControl& control) : app_(app), control_(control) {
    hwnd_ = platform::registerWindow(this, [this](HWND, UINT msg, WPARAM w, LPARAM l) { return proc(msg, w, l); });
  }
  ~ProbeWindow() override { platform::unregisterWindow(hwnd_); }
  HWND WindowHandle() const override { return hwnd_; }
  void ResetViews() override {}
  void SetTitleText(const char* text) override { setWindowTitle(text ? text : ""); }
  BOOL SetDisplayMask(uint16_t) override { return 1; }
  void RecalcAndUpdate() override {}
  void UpdateAllViews() override {}
  int MakeAutoFileName() override { return 1; }
  void OnMeasureStart(uint16_t) override { idle = 0; }
  void OnMeasureEnd(uint16_t) override { idle = 1; }
  int NextFileNumber() override { return ++fileNumber; }
  int GetFileName(char* buffer, int size) override {
    CChromixSettingParam* s = app_.Settings();
    if (!buffer || !s) return 0;
    std::string name = platform::strformatC("%s/%s%04d.COL", s->strSaveDirectory.c_str(), s->strSampleName.c_str(),
                                            NextFileNumber());
    if (name.size() >= static_cast<size_t>(size)) return 0;
    std::memcpy(buffer, name.c_str(), name.size() + 1);
    return static_cast<int>(name.size());
  }
  int SetFileName(const char*, int) override { return 1; }
  void OnUnitFrame(int frame, int unit, bool) override {
    // What the module holds while a frame of this window's run is handled.
    framework::CSovMesModule* m = app_.Module();
    int statuses = m->GetStatusCount();
    int seen = maxStatuses.load();
    while (statuses > seen && !maxStatuses.compare_exchange_weak(seen, statuses)) {
    }
    framework::tagSOVMES_DEVICE_STATUS s{};
    if (m->GetStatus(unit, &s) && s.wRole == framework::kRoleData) partner = s.nPartner;
    ++unitFrames;
    app_.ComputeResultFrame(&control_, frame, unit);
  }
  bool IsSendToComparison() override { return sendToComparison; }

  std::atomic<int> frameMessages{0}, endMessages{0}, unitFrames{0}, maxStatuses{0}, partner{-1};
  std::atomic<int> idle{1};
  std::atomic<bool> sendToComparison{false};
  int fileNumber = 0;

 private:
  LRESULT proc(UINT msg, WPARAM, LPARAM) {
    if (msg == framework::WM_SOVMES_FRAMEREADY) {
      SetDrawing(true);
      ++frameMessages;
      SetDrawing(false);
    } else if (msg == framework::WM_SOVMES_MEASUREEND) {
      ++endMessages;
      bool running = false;
      for (const auto& s : app_.Module()->Statuses()) running = running || s.hWnd == hwnd_;
      if (!running) {
        control_.wMeasureState = 0;
        control_.wMeasureKinds = 0;
        idle = 1;
      }
    }
    return 0;
  }
  CChromixApp& app_;
  CChromixControl& control_;
  HWND hwnd_ = 0;
};

const bool g_setup = [] {
  g_app.SetFileCodec(std::make_shared<file::CChromixFileCodec>());
  g_app.SetComparisonFactory([] { return MakeColourComparison(g_app.ColourModule()); });
  g_app.SetWindowFactory([](CChromixApp& app, CChromixControl& control, int) {
    return std::unique_ptr<CColourWindow>(std::make_unique<ProbeWindow>(app, control));
  });
  return true;
}();

ProbeWindow* probeWindow(int key) { return static_cast<ProbeWindow*>(g_app.Window(static_cast<HWND>(key))); }

CColCompareMng* comparison() {
  CChromixModule* m = g_app.ColourModule();
  auto* c = m ? static_cast<IColourComparison*>(m->pCompareMng) : nullptr;
  auto* colour = dynamic_cast<CColourComparison*>(c);
  return colour ? &colour->Manager() : nullptr;
}

int copyText(const std::string& text, char* buffer, int size) {
  if (buffer && size > 0) {
    size_t n = std::min(text.size(), static_cast<size_t>(size - 1));
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
  }
  return static_cast<int>(text.size());
}

}  // namespace

extern "C" {

// Of the window key: "frameMessages", "endMessages", "unitFrames", "maxStatuses" (the most
// statuses the module held while a frame was handled), "partner" (the partner unit of the
// status of the last sample frame), "idle", "measuring" (the control's measurement state), "group",
// "first", "second" (units), "unitValue" (the calibration is applied). Of the module (key 0): "statuses", "comparisonEntries".
ORVEX_EXPORT int ChromixProbe_Int(int key, const char* name) {
  std::string n = name ? name : "";
  CChromixModule* m = g_app.ColourModule();
  if (n == "statuses") return m ? m->GetStatusCount() : -1;
  if (n == "comparisonEntries") {
    CColCompareMng* mng = comparison();
    return mng ? static_cast<int>(mng->Names().size()) : -1;
  }
  ProbeWindow* w = probeWindow(key);
  CChromixControl* c = g_app.ColourControl(static_cast<HWND>(key));
  if (!w || !c) return -99999;
  if (n == "frameMessages") return w->frameMessages;
  if (n == "endMessages") return w->endMessages;
  if (n == "unitFrames") return w->unitFrames;
  if (n == "maxStatuses") return w->maxStatuses;
  if (n == "partner") return w->partner;
  if (n == "idle") return w->idle;
  if (n == "measuring") return c->wMeasureState;
  if (n == "group") return c->nGroup;
  if (n == "first") return c->GetFirstUnit();
  if (n == "second") return c->GetSecondUnit();
  if (n == "unitValue") return c->GetUnitValue();
  return -99999;
}

// "send" (Send to Comparison on or off), "first", "second" (units), "resetCounts".
ORVEX_EXPORT void ChromixProbe_Set(int key, const char* name, int value) {
  std::string n = name ? name : "";
  ProbeWindow* w = probeWindow(key);
  CChromixControl* c = g_app.ColourControl(static_cast<HWND>(key));
  if (!w || !c) return;
  if (n == "send") w->sendToComparison = value != 0;
  if (n == "first") c->SetFirstUnit(value);
  if (n == "second") c->SetSecondUnit(value);
  if (n == "resetCounts") w->frameMessages = w->endMessages = w->unitFrames = w->maxStatuses = 0, w->partner = -1;
}

// The comparison's entry names joined by ",".
ORVEX_EXPORT int ChromixProbe_ComparisonNames(char* buffer, int size) {
  CColCompareMng* mng = comparison();
  std::string text;
  if (mng)
    for (const std::string& name : mng->Names()) text += (text.empty() ? "" : ",") + name;
  return copyText(text, buffer, size);
}

// The window's stored reference: its length; up to size values into out.
ORVEX_EXPORT int ChromixProbe_StoredReference(int key, double* out, int size) {
  CChromixControl* c = g_app.ColourControl(static_cast<HWND>(key));
  if (!c) return -1;
  std::vector<double> stored = c->StoredReference();
  if (out) std::copy_n(stored.begin(), std::min<size_t>(stored.size(), static_cast<size_t>(size)), out);
  return static_cast<int>(stored.size());
}

// The window control's point result (item 5) of a data and a reference value.
ORVEX_EXPORT int ChromixProbe_CalcPoint(int key, double data, double reference, double factor, double* result) {
  CChromixControl* c = g_app.ColourControl(static_cast<HWND>(key));
  if (!c || !result) return -1;
  framework::tagSOVMES_POINT_RECORD p{};
  p.dData = data;
  p.dReference = reference;
  p.dFactor = factor;
  int rc = c->CalcPoint(&p, 5, 0);
  *result = p.dResult;
  return rc;
}

// Reads a colour data file into a new group of the data pool through the module's codec:
// the group (negative: the codec's answer, or -4 when its records were not read); the
// five colour fields as "LampType|LampFile|LampReferFile|UseDeltaColor|RenderingType".
ORVEX_EXPORT int ChromixProbe_LoadFile(const char* path, char* fields, int size) {
  file::CChromixFileCodec codec;
  CChromixSaveParameter record;
  int rc = codec.Load(path, record, g_app.DataPool());
  if (rc != 0) return rc < 0 ? rc : -rc;
  if (record.nGroup < 0) return -4;
  copyText(platform::strformatC("%d|%s|%s|%d|%d", record.LampType, record.LampFile.c_str(),
                                record.LampReferFile.c_str(), record.UseDeltaColor, record.RenderingType),
           fields, size);
  return record.nGroup;
}

// The module's colour settings' five colour fields, as ChromixProbe_LoadFile gives them.
ORVEX_EXPORT int ChromixProbe_SettingFields(char* fields, int size) {
  CChromixSettingParam* s = g_app.Settings();
  if (!s) return -1;
  return copyText(platform::strformatC("%d|%s|%s|%d|%d", s->LampType, s->LampFile.c_str(), s->LampReferFile.c_str(),
                                       s->UseDeltaColor, s->RenderingType),
                  fields, size);
}

}  // extern "C"
