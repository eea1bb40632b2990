/*
 * Keeps the per-control lists of view settings in one process-wide registry and answers lookups by
 * kind or by position. CreateViewData fills an entry with the units of its kind, lets the control
 * adjust them, reads the stored settings and only then adds it to the list. GetAxisInfo derives
 * the units of time-profile and 3-D forms from the entry of the spectrum kind. One mutex guards
 * the registry, while the settings themselves are read and changed outside it.
 */
#include "framework/window/viewdata_link.h"

#include <map>
#include <mutex>
#include <new>

#include "framework/core/sovbaseapp.h"
#include "framework/numeric/judge.h"
#include "framework/numeric/spectrum.h"

namespace orvex::framework {
namespace {

struct Registry {
  std::mutex lock;
  // The unique_ptr keeps an entry at the same address when its vector grows, so pointers handed
  // out stay good until the control's entries are released.
  std::map<const CSovMesControl*, std::vector<std::unique_ptr<CSovMesGrpViewData>>> entries;
};
// Never destroyed (a frame may release its view data while a module's statics go), and kept
// in the library's own storage rather than on the heap, so a module that is unloaded leaves
// no allocation behind.
Registry& registry() {
  alignas(Registry) static unsigned char storage[sizeof(Registry)];
  static Registry* r = new (storage) Registry;
  return *r;
}
// Creates an empty list for an unknown control, so even a lookup changes the map; the caller must
// hold the lock.
std::vector<std::unique_ptr<CSovMesGrpViewData>>& listOf(const CSovMesControl* c) {
  return registry().entries[c];
}
// True for exactly one set bit: 0x100 & 0xFF is 0, but 0x101 & 0x100 leaves 0x100, so a combined
// kind fails.
bool oneBit(unsigned v) { return v && !(v & (v - 1)); }

}  // namespace

CSovMesGrpViewData* FindViewData(CSovMesControl* control, uint16_t kind) {
  if (!control || !oneBit(kind)) return nullptr;
  std::lock_guard<std::mutex> guard(registry().lock);
  for (auto& e : listOf(control)) {
    // An entry above 0xFF is matched by its high byte alone: wKind 0x0101 answers to 0x0100 and
    // not to 1.
    unsigned k = e->wKind < 0x100 ? (e->wKind & 0xFF) : (e->wKind & 0xFF00);
    if (k == kind) return e.get();
  }
  return nullptr;
}

CSovMesGrpViewData* GetViewDataAt(CSovMesControl* control, int index) {
  if (!control) return nullptr;
  std::lock_guard<std::mutex> guard(registry().lock);
  auto& list = listOf(control);
  return index >= 0 && index < static_cast<int>(list.size()) ? list[static_cast<size_t>(index)].get() : nullptr;
}

uint16_t CreateViewData(CSovMesControl* control, uint16_t kind) {
  if (!control) return 0;
  // The lock is not recursive, so this lookup has to finish before the lock is taken below. An
  // existing entry is returned with its settings untouched.
  if (CSovMesGrpViewData* e = FindViewData(control, kind)) return e->wKind;
  auto e = std::make_unique<CSovMesGrpViewData>();
  e->wKind = kind;
  CSovMesGraphParameter& p = e->param;
  if (kind & 0x100) {
    p.nUnitTypeX = 6;
    p.nUnitTypeY = 6;
    p.nUnitTypeZ = 0;
  } else if (kind & 0x200) {
    p.nUnitTypeX = 3;
    p.nUnitTypeY = 6;
    p.nUnitTypeZ = 12;
  } else if (kind & 0x3) {
    p.nUnitTypeX = 3;
    p.nUnitTypeY = 6;
    p.nUnitTypeZ = 0;
  } else if (kind & 0x14) {
    p.nUnitTypeX = 3;
    p.nUnitTypeY = 8;
    p.nUnitTypeZ = 0;
  }
  // The y units the graph setup offers for a single kind; the first is the kind's.
  if (kind < 0x100) {
    if (kind == 1 || kind == 2) p.listB = {6};
    else if (kind == 4 || kind == 8) p.listB = {10, 11, 9};
    else if (kind == 16) p.listB = {8};
    else p.listB = {0};
    // Replaces the y unit set above: kind 4 got 8 there and ends with 10, the first of its list.
    p.nUnitTypeY = p.listB[0];
  }
  auto label = [](int u) {
    const char* text = GetUnitLabel(static_cast<UINT>(u));
    return std::string(text ? text : "");
  };
  // Must come before the labels, which are looked up from the units the control leaves here.
  control->AdjustNewViewData(kind, p);
  p.strLabelX = label(p.nUnitTypeX);
  p.strLabelY = label(p.nUnitTypeY);
  p.strLabelZ = label(p.nUnitTypeZ);
  e->ReadSettings(control->nNumber);
  std::lock_guard<std::mutex> guard(registry().lock);
  listOf(control).push_back(std::move(e));
  return kind;
}

BOOL GetAxisInfo(CSovMesControl* control, uint16_t kind, int* x, int* y, int* z, std::string* xName,
                 std::string* yName, std::string* zName) {
  // The low byte names the spectrum entry, so 0x101 reads entry 1; a kind without a low byte finds
  // nothing and gives 0.
  CSovMesGrpViewData* e = FindViewData(control, static_cast<uint16_t>(kind & 0xFF));
  if (!e) return 0;
  const CSovMesGraphParameter& p = e->param;
  int ux = p.nUnitTypeX, uy = p.nUnitTypeY, uz = p.nUnitTypeZ;
  if (kind >= 0x100 && kind < 0x200) {
    // With two cursors, quantities 4, 5 and 8 to 11 are plotted in the spectrum's x unit:
    // nUnitTypeX 3 and quantity 8 give x unit 12 and y unit 3.
    int q = e->nSelected;
    ux = 12;
    const CSovBaseApp* app = GetSovBaseApp();
    if (app && app->FourCursors()) uy = TwoRangeProfileYUnit(q, p.nUnitTypeX, p.nUnitTypeY, uy, false);
    else if (q == 4 || q == 5 || (q >= 8 && q <= 11)) uy = p.nUnitTypeX;
    uz = 0;
  } else if (kind >= 0x200 && kind < 0x300) {
    uz = 12;
  } else if (kind >= 0x300) {
    // Succeeds without writing any output, so callers must have filled them beforehand.
    return 1;
  }
  control->AdjustAxisInfo(kind, &ux, &uy, &uz);
  if (x) *x = ux;
  if (y) *y = uy;
  if (z) *z = uz;
  auto label = [](int u) { const char* s = GetUnitLabel(static_cast<UINT>(u)); return std::string(s ? s : ""); };
  if (xName) *xName = label(ux);
  if (yName) *yName = label(uy);
  if (zName) *zName = label(uz);
  return 1;
}

// The units are copied before any output is written, so param may be the entry's own settings.
void ApplyAxisInfo(CSovMesControl* control, uint16_t kind, CSovMesGraphParameter* param) {
  GetAxisInfo(control, kind, &param->nUnitTypeX, &param->nUnitTypeY, &param->nUnitTypeZ, &param->strLabelX,
              &param->strLabelY, &param->strLabelZ);
}

// The lowest kind holding a record for the frame decides; SetFrameFlags writes to every entry that
// has one, which keeps them alike.
int GetFrameFlags(CSovMesControl* control, int frame) {
  if (!control || frame < 0 || frame >= control->nFrameCount) return 0;
  for (unsigned kind = 1; kind <= 0x8000; kind <<= 1)
    if (CSovMesGrpViewData* e = FindViewData(control, static_cast<uint16_t>(kind)))
      if (CGrpLineData* r = e->GetFrameData(frame)) return r->nFrameFlags;
  return 0;
}

void SetFrameFlags(CSovMesControl* control, int frame, int value) {
  for (int i = 0;; ++i) {
    CSovMesGrpViewData* e = GetViewDataAt(control, i);
    if (!e) return;
    if (CGrpLineData* r = e->GetFrameData(frame)) r->nFrameFlags = value;
  }
}

// On a return of 0 the caller's style is left as it was.
BOOL GetFrameStyle(CSovMesControl* control, int frame, tagSOVMES_PLOT_ATTRIB* style) {
  if (!style) return 0;
  for (unsigned kind = 1; kind <= 0x8000; kind <<= 1)
    if (CSovMesGrpViewData* e = FindViewData(control, static_cast<uint16_t>(kind)))
      if (CGrpLineData* r = e->GetFrameData(frame)) {
        *style = r->style;
        return 1;
      }
  return 0;
}

namespace {

// Each entry of the control writes its settings for the control's number.
void WriteViewSettings(CSovMesControl& control) {
  // The pointers are collected under the lock and the writing is done after it is released, so
  // WriteSettings may itself look up view data without a deadlock.
  std::vector<CSovMesGrpViewData*> entries;
  {
    std::lock_guard<std::mutex> guard(registry().lock);
    // Uses find rather than listOf, so a control without entries does not gain an empty list.
    auto found = registry().entries.find(&control);
    if (found == registry().entries.end()) return;
    for (auto& e : found->second) entries.push_back(e.get());
  }
  for (CSovMesGrpViewData* e : entries) e->WriteSettings(control.nNumber);
}

const bool installed = [] {
  CSovMesControl::SetViewSettingsWriter(&WriteViewSettings);
  return true;
}();

}  // namespace

// Destroys the entries, so pointers from FindViewData or GetViewDataAt must not be used
// afterwards. An unknown control is ignored.
void ReleaseViewData(CSovMesControl* control) {
  std::lock_guard<std::mutex> guard(registry().lock);
  registry().entries.erase(control);
}

}  // namespace orvex::framework
