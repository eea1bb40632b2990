// Chromix as the host's tests load it: the colour application with the Chromix profile, its
// data file, its colour measurement windows and its colour comparison, and probes through
// which the tests read what the module did. The window object is the colour module's own,
// only noting what the module holds while it handles a frame.
#include <QPushButton>
#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <set>

#include "colorimetry.h"
#include "modules/colour/app/app.h"
#include "modules/colour/bars/color_info_bar.h"
#include "modules/colour/common/colour_file.h"
#include "modules/colour/common/colour_view.h"
#include "modules/colour/compare/colour_compare.h"
#include "modules/colour/compare/colour_comparison_factory.h"
#include "modules/colour/window/window_factory.h"
#include "framework/window/viewdata_link.h"
#include "platform/cnumber.h"
#include "platform/window.h"

namespace {

using namespace orvex;
using namespace orvex::colour;

CChromixApp g_app(ChromixProfile());

class ProbeFrameWindow : public CColourFrameWindow {
 public:
  ProbeFrameWindow(CChromixApp& app, CChromixControl& control, CSovMesFrm* frame)
      : CColourFrameWindow(app, control, frame), app_(app) {}
  void OnUnitFrame(int frame, int unit, bool reference) override {
    // What the module holds while a frame of this window's run is handled.
    framework::CSovMesModule* m = app_.Module();
    int statuses = m->GetStatusCount();
    int seen = maxStatuses.load();
    while (statuses > seen && !maxStatuses.compare_exchange_weak(seen, statuses)) {
    }
    framework::tagSOVMES_DEVICE_STATUS s{};
    if (m->GetStatus(unit, &s) && s.wRole == framework::kRoleData) {
      partner = s.nPartner;
      ++sampleFrames;
    }
    ++unitFrames;
    CColourFrameWindow::OnUnitFrame(frame, unit, reference);
  }

  std::atomic<int> unitFrames{0}, sampleFrames{0}, maxStatuses{0}, partner{-1};

 private:
  CChromixApp& app_;
};

const bool g_setup = [] {
  g_app.SetFileCodec(std::make_shared<file::CChromixFileCodec>());
  g_app.SetComparisonFactory([] { return MakeColourComparison(g_app.ColourModule()); });
  // The colour module's window factory, with the probe's window object.
  g_app.SetWindowFactory([](CChromixApp& app, CChromixControl& control, int) -> std::unique_ptr<CColourWindow> {
    CChromixModule* m = app.ColourModule();
    if (!m) return nullptr;
    QWidget* parent = platform::windowWidget(m->hParentWnd);
    auto* frame = new CSovMesFrm(parent, app);
    if (parent) frame->resize(static_cast<int>(parent->width() * 0.6), static_cast<int>(parent->height() * 0.8));
    else frame->resize(640, 480);
    return std::make_unique<ProbeFrameWindow>(app, control, frame);
  });
  return true;
}();

ProbeFrameWindow* probeWindow(int key) {
  return dynamic_cast<ProbeFrameWindow*>(g_app.Window(static_cast<HWND>(key)));
}

// The information bar of the window's chromaticity view.
CSovColorInfoBar* chromaticityBar(int key) {
  ProbeFrameWindow* w = probeWindow(key);
  auto* v = w && w->Frame() ? dynamic_cast<CChromixView*>(w->Frame()->GetViewByKind(kKindChromaticity)) : nullptr;
  return v ? v->ColourBar() : nullptr;
}

// The light-source text of the window's shown frame, computed here from its sample block:
// the requests of the bar's diagram and observer, the spectrum on the 5-nm grid, the
// colour data of the lamp spectrum and the observer's isotemperature table.
std::string ownColourText(int key) {
  CChromixControl* c = g_app.ColourControl(static_cast<HWND>(key));
  CSovColorInfoBar* bar = chromaticityBar(key);
  CChromixSettingParam* s = g_app.Settings();
  CChromixModule* m = g_app.ColourModule();
  WORD diagram = 0, observer = 0;
  if (!c || !bar || !s || !m || !bar->GetDiagramObserver(&diagram, &observer)) return "(no bar)";
  tagCOLOR_RESULT r{};
  if (!ColorInfoRequests(diagram, observer, *s, &r)) return "(no requests)";
  framework::CSovMesSbMem& pool = g_app.DataPool();
  tagGROUPINFO info{};
  if (!pool.GetGroupInformation(c->nGroup, &info)) return "(no group)";
  const int n = info.wPoints;
  std::vector<double> x(static_cast<size_t>(n));
  pool.GetGroupData(c->nGroup, x.data(), n * static_cast<int>(sizeof(double)), GROUPITEM_XAXIS);
  const double* y = pool.GetBlockDataPtr(c->nGroup, c->nCurrentFrame, BLOCKKIND_SAMPLE);
  ColourSpectrum s5;
  if (!y || !RebinColourSpectrum(y, x.data(), n, kGrid5nm, &s5)) return "(no spectrum)";
  const std::vector<double>* cols = m->isoTable[r.observer == 10 ? 1 : 0];
  tagISOTEMP_TABLE table{cols[0].data(), cols[1].data(), cols[2].data(), static_cast<int>(cols[0].size())};
  const ColourSpectrum lamp = s->LampSpectrum;
  if (!CalcColorData(&s5, nullptr, nullptr, &lamp, nullptr, &table, &r, nullptr, nullptr, nullptr))
    return "(no colour)";
  std::vector<char> text(8192);
  if (!FormatColorInfo(text.data(), text.size(), r, *s, 0)) return "(no text)";
  return text.data();
}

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

// Of the window key: "unitFrames", "sampleFrames" (frames of the sample unit),
// "maxStatuses" (the most statuses the module held while a frame was handled), "partner"
// (the partner unit of the status of the last sample frame), "idle" (the control's
// measurement state and kinds are 0), "group", "first", "second" (units), "unitValue" (the
// calibration is applied), "shownFrame", "distinctXyPoints" (the valid points of the
// chromaticity view that differ). Of the module (key 0): "statuses",
// "comparisonEntries".
ORVEX_EXPORT int ChromixProbe_Int(int key, const char* name) {
  std::string n = name ? name : "";
  CChromixModule* m = g_app.ColourModule();
  if (n == "statuses") return m ? m->GetStatusCount() : -1;
  if (n == "comparisonEntries") {
    CColCompareMng* mng = comparison();
    return mng ? static_cast<int>(mng->Names().size()) : -1;
  }
  ProbeFrameWindow* w = probeWindow(key);
  CChromixControl* c = g_app.ColourControl(static_cast<HWND>(key));
  if (!w || !c) return -99999;
  if (n == "unitFrames") return w->unitFrames;
  if (n == "sampleFrames") return w->sampleFrames;
  if (n == "maxStatuses") return w->maxStatuses;
  if (n == "partner") return w->partner;
  if (n == "idle") return c->wMeasureState == 0 && c->wMeasureKinds == 0 ? 1 : 0;
  if (n == "group") return c->nGroup;
  if (n == "first") return c->GetFirstUnit();
  if (n == "second") return c->GetSecondUnit();
  if (n == "unitValue") return c->GetUnitValue();
  if (n == "shownFrame") return c->nCurrentFrame;
  if (n == "distinctXyPoints") {
    CChromixView* xy = w->Frame() ? dynamic_cast<CChromixView*>(w->Frame()->GetViewByKind(kKindChromaticity)) : nullptr;
    if (!xy) return -1;
    std::set<std::pair<double, double>> distinct;
    for (const CColourDiagramPoint& p : xy->Points())
      if (p.valid) distinct.insert({p.first, p.second});
    return static_cast<int>(distinct.size());
  }
  return -99999;
}

// "send" (the data bar's Send to Comparison button on or off), "first", "second" (units),
// "showXy" (the chromaticity view shown), "showAll" (every frame shown or not, the
// chromaticity view updated), "resetCounts".
ORVEX_EXPORT void ChromixProbe_Set(int key, const char* name, int value) {
  std::string n = name ? name : "";
  ProbeFrameWindow* w = probeWindow(key);
  CChromixControl* c = g_app.ColourControl(static_cast<HWND>(key));
  if (!w || !c) return;
  if (n == "send" && w->Frame() && w->Frame()->DataBar())
    if (auto* button = qobject_cast<QPushButton*>(w->Frame()->DataBar()->Control(3010))) button->setChecked(value != 0);
  if (n == "first") c->SetFirstUnit(value);
  if (n == "second") c->SetSecondUnit(value);
  if (n == "showXy" && w->Frame() && !w->Frame()->GetViewByKind(kKindChromaticity)) w->Frame()->ToggleXyView();
  if (n == "showAll" && w->Frame()) {
    for (int f = 0; f < c->nFrameCount; ++f) framework::SetFrameFlags(c, f, value);
    if (framework::CSovBaseView* xy = w->Frame()->GetViewByKind(kKindChromaticity)) xy->UpdateData(0);
  }
  if (n == "resetCounts") w->unitFrames = w->sampleFrames = w->maxStatuses = 0, w->partner = -1;
}

// The window's chromaticity information text as its bar shows it ("bar"), and as computed
// here for the shown frame ("own").
ORVEX_EXPORT int ChromixProbe_InfoText(int key, const char* which, char* buffer, int size) {
  std::string text;
  if (std::string(which ? which : "") == "own") {
    text = ownColourText(key);
  } else if (CSovColorInfoBar* bar = chromaticityBar(key)) {
    std::vector<char> shown(8192, '\0');
    if (bar->GetInfoText(shown.data(), static_cast<int>(shown.size()))) text = shown.data();
  } else {
    text = "(no bar)";
  }
  return copyText(text, buffer, size);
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
