/*
 * Holds the colour-specific side of a measurement control: its views, their axis units, its
 * persisted settings and its reference spectrum. CreateViewData sets up a view's default units and
 * then reads its stored settings; GetAxisInfo later works out the units in force from the view's
 * state and the DAZU context. UpdateTable copies the current frame's reference block into a buffer
 * that is read and written only under referenceLock_. CalcPoint turns one point's sample and
 * reference into a ratio.
 */
#include "modules/colour/app/control.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "framework/core/sbmem.h"
#include "framework/core/sovbaseapp.h"
#include "framework/core/utility.h"
#include "framework/numeric/judge.h"
#include "framework/numeric/spectrum.h"
#include "platform/cnumber.h"

namespace orvex::colour {
namespace {

// A code without a label gives an empty string; building a std::string from a null pointer would
// be undefined.
std::string labelOf(int code) {
  const char* label = framework::GetUnitLabel(static_cast<UINT>(code));
  return label ? label : "";
}

// A kind with a bit in its high byte is a special view; the low byte alone names a spectrum view.
bool isSpecial(uint16_t kind) { return (kind & 0xFF00) != 0; }

}  // namespace

void CMeasColUnit::Clear() {
  CMeasUnit::Clear();
  nColourValue = 0;
}

void CChromixGrpViewData::Reset() { CSovMesGrpViewData::Reset(); }

// A negative count is refused before the list is touched.
BOOL CChromixGrpViewData::ResizeList(framework::CGrpLineList& list, int count) {
  if (count < 0) return 0;
  DeleteList(list, 0);  // the records stay, emptied, their style kept
  try {
    for (int i = 0; i < count; ++i) {
      auto record = std::make_unique<framework::CGrpLineData>();
      record->Clear(1);
      list.push_back(std::move(record));
    }
  } catch (const std::bad_alloc&) {
    // Running out of memory partway drops the records already added, so the caller gets a failure
    // and not a half-filled list.
    ClearList(list);
    return 0;
  }
  return 1;
}

// The colour unit is set before Init runs, so Init finds it and keeps it. The call is qualified
// because virtual dispatch does not reach a derived class from a constructor.
CChromixControl::CChromixControl(bool dazu) : dazu_(dazu) {
  SetMeasUnit(std::make_unique<CMeasColUnit>());
  CChromixControl::Init();
}

CChromixControl::~CChromixControl() = default;

void CChromixControl::Init() {
  if (!MeasUnit()) SetMeasUnit(std::make_unique<CMeasColUnit>());
  CSovMesControl::Init();
}

// Kinds below 0x100 match on the whole low byte, larger ones on the high byte alone, so 0x0401
// finds a view stored as 0x0400. The control keeps ownership of the returned view; null means no
// match.
CChromixGrpViewData* CChromixControl::FindViewData(uint16_t kind) {
  for (auto& v : viewData) {
    bool match = kind < 0x100 ? (v->wKind & 0xFF) == kind : (v->wKind & 0xFF00) == (kind & 0xFF00);
    if (match) return v.get();
  }
  return nullptr;
}

// Returns the kind of the view now present: the existing view's own kind if one matches, or 0 when
// a DAZU kind is asked of a control without the extension.
uint16_t CChromixControl::CreateViewData(uint16_t kind, const DazuAxisContext* dazu) {
  if (!dazu_ && (kind & 0x3000)) return 0;
  if (CChromixGrpViewData* found = FindViewData(kind)) return found->wKind;
  auto v = std::make_unique<CChromixGrpViewData>();
  v->Reset();
  v->wKind = kind;
  v->m_wDiagram = static_cast<uint16_t>(m_nDiagram);
  v->m_wObserver = static_cast<uint16_t>(m_nObserverAngle);
  int x = v->param.nUnitTypeX, y = v->param.nUnitTypeY, z = v->param.nUnitTypeZ;
  // The first matching bit decides, so the order of the tests matters. Kinds that match none, such
  // as 8, keep the units left by Reset.
  if (kind & 0x100) { x = 6; y = 6; z = 0; }
  else if (kind & 0x200) { x = 3; y = 6; z = 12; }
  else if (kind & 0x400) { x = 13; y = 14; z = 0; }
  else if (kind & 0x800) { x = 19; y = 20; z = 18; }
  else if (kind & 0x1000) { x = dazu && dazu->haveSets && dazu->firstSourceMode != 0 ? 27 : 25; y = 26; z = 0; }
  else if (kind & 0x2000) { x = 42; y = 26; z = 0; }
  else if (kind & 3) { x = 3; y = 6; z = 0; }
  else if (kind & (4 | 16)) { x = 3; y = 8; z = 0; }
  v->param.nUnitTypeX = x;
  v->param.nUnitTypeY = y;
  v->param.nUnitTypeZ = z;
  v->param.strLabelX = labelOf(x);
  v->param.strLabelY = labelOf(y);
  v->param.strLabelZ = labelOf(z);
  // Spectrum views carry a list of selectable Y units, and its first entry replaces the Y unit
  // chosen above: kind 4 starts with 8 and ends with 10. The label is then fetched again to match.
  if (!isSpecial(kind)) {
    v->yUnits.clear();
    if (kind == 1 || kind == 2) v->yUnits = {6};
    else if (kind == 4 || kind == 8) v->yUnits = {10, 11, 9};
    else if (kind == 16) v->yUnits = {8};
    else v->yUnits = {0};
    v->param.nUnitTypeY = v->yUnits.front();
    v->param.strLabelY = labelOf(v->param.nUnitTypeY);
  }
  // Comes after the defaults, so that whatever is read from the settings file is not overwritten
  // by them.
  v->ReadSettingsFrom(nNumber, settingsIni());
  viewData.push_back(std::move(v));
  return kind;
}

// The control's own path wins; the application's is used only when that is empty and an
// application exists.
std::string CChromixControl::settingsIni() const {
  return iniPath.empty() && framework::GetSovBaseApp() ? framework::GetSovBaseApp()->IniPath() : iniPath;
}

int CChromixControl::SaveViewSettings() {
  const std::string ini = settingsIni();
  for (auto& v : viewData) v->WriteSettingsTo(nNumber, ini);
  return CSovMesControl::SaveViewSettings();
}

// Needs the view named by the low byte even for a special kind, and returns 0 without it. The
// outputs are also inputs: a branch that finds no rule for an item leaves the caller's value in
// place, so callers should fill them beforehand.
int CChromixControl::GetAxisInfo(uint16_t kind, int* x, int* y, int* z, std::string names[3],
                                 const DazuAxisContext* dazu) {
  CChromixGrpViewData* s = FindViewData(static_cast<uint16_t>(kind & 0xFF));
  if (!s || !x || !y || !z) return 0;
  CChromixGrpViewData* v = (kind & 0xFF00) ? FindViewData(static_cast<uint16_t>(kind & 0xFF00)) : nullptr;
  const int high = kind & 0xFF00;
  auto name = [&](int code) { return labelOf(code); };
  switch (high) {
    case 0x100: {
      // The framework's part (items 0 to 11); the colour items follow in Lumivolt alone.
      *x = 12;
      // The selected item decides whether the result is a position or a value, hence the X or the
      // Y unit. DAZU items from 14 on are offset by 15, so item 14 gives unit 29 and item 22 gives
      // 37.
      int item = s->nSelected;
      const framework::CSovBaseApp* app = framework::GetSovBaseApp();
      if (app && app->FourCursors()) *y = framework::TwoRangeProfileYUnit(item, s->XUnit(), s->YUnit(), *y, false);
      else if ((item >= 0 && item <= 3) || item == 6 || item == 7) *y = s->YUnit();
      else if (item == 4 || item == 5 || (item >= 8 && item <= 11)) *y = s->XUnit();
      else if (dazu_ && item >= 12 && item <= 22) *y = item == 12 ? 26 : item == 13 ? 27 : item + 15;
      *z = 0;
      break;
    }
    case 0x400:
      if (!v || v->m_wDiagram == 0) { *x = 13; *y = 14; }
      else if (v->m_wDiagram == 1) { *x = 19; *y = 20; }
      *z = 0;
      break;
    case 0x800:
      *x = 19; *y = 20; *z = 18;
      break;
    case 0x1000: {
      if (!dazu_ || !v) return 0;
      int item = -1;
      if (!dazu || !dazu->haveSets) {
        *x = 25;
      } else {
        // A set index above 0 uses that set's item; otherwise the first set decides, by its file
        // item if loaded from a file, else by the entry for its mode. If none applies, item stays
        // -1 and X is left unchanged.
        if (dazu->setIndex > 0) item = dazu->setELItem;
        else if (dazu->firstFromFile) item = dazu->firstELItem;
        else if (dazu->firstMode >= 0 && dazu->firstMode <= 2) item = dazu->el[dazu->firstMode];
        if (item == 0) *x = 25;
        else if (item == 1) *x = 43;
        else if (item == 2) *x = 27;
      }
      // Items 2 to 15 map to units 28 to 41 by adding 26; items without a rule of their own fall
      // back to 26.
      int d = v->m_nDazuItem;
      bool voltageSource = dazu && dazu->haveSets && dazu->firstSourceMode != 0;
      bool intensity = dazu && dazu->haveSets && dazu->firstCondition != 0;
      if (d == 1) *y = voltageSource ? 43 : 27;
      else if (d >= 2 && d <= 15) *y = d + 26;
      else if (d == 17 || d == 18) *y = 3;
      else if (d == 19) *y = 44;
      else if (d == 22) *y = intensity ? 46 : 45;
      else *y = 26;
      *z = 0;
      break;
    }
    case 0x2000: {
      if (!dazu_ || !v) return 0;
      *x = 42;
      int d = v->m_nAdItem;
      if (d >= 3 && d <= 11) *y = d + 26;
      else if (d == 17 || d == 18) *y = 3;
      else if (d == 19) *y = 44;
      else *y = 26;
      *z = 0;
      break;
    }
    default:
      // The framework's kinds: the spectrum view's own units.
      *x = s->XUnit();
      *y = s->YUnit();
      *z = s->ZUnit();
      break;
  }
  if (names) {
    names[0] = name(*x);
    names[1] = name(*y);
    names[2] = name(*z);
    // Unit 44's usual label is replaced here for both DAZU kinds when the first set has a nonzero
    // condition and a model number is present.
    if ((high == 0x1000 || high == 0x2000) && *y == 44 && dazu && dazu->modelNo != 0 && dazu->firstCondition != 0)
      names[1] = "Luminous Intensity";
  }
  return 1;
}

// CreateViewData copies both values into a new view, so they must be read before the view is made.
// Control 2 reads section MesControl_2; missing keys give 0 and 10.
void CChromixControl::ReadSettings() {
  CSovMesControl::ReadSettings();
  framework::CSovBaseApp* app = framework::GetSovBaseApp();
  const std::string& ini = iniPath.empty() && app ? app->IniPath() : iniPath;
  std::string section = platform::strformatC("%s_%d", "MesControl", nNumber);
  m_nDiagram = framework::ReadProfileInteger(section.c_str(), "GraphType", 0, ini);
  m_nObserverAngle = framework::ReadProfileInteger(section.c_str(), "Luminous", 10, ini);
}

void CChromixControl::WriteSettings() {
  CSovMesControl::WriteSettings();
  framework::CSovBaseApp* app = framework::GetSovBaseApp();
  const std::string& ini = iniPath.empty() && app ? app->IniPath() : iniPath;
  std::string section = platform::strformatC("%s_%d", "MesControl", nNumber);
  framework::WriteProfileInteger(section.c_str(), "GraphType", m_nDiagram, ini);
  framework::WriteProfileInteger(section.c_str(), "Luminous", m_nObserverAngle, ini);
}

// Any failure returns 0 before the copy, leaving the previously stored reference as it was. A
// negative current frame is read as frame 0.
BOOL CChromixControl::UpdateTable(framework::CSovMesSbMem* binding, int group) {
  if (!binding || !CSovMesControl::UpdateTable(binding, group)) return 0;
  tagGROUPINFO info{};
  if (!binding->GetGroupInformation(group, &info)) return 0;
  const double* reference = binding->GetBlockDataPtr(group, std::max(0, nCurrentFrame.load()), BLOCKKIND_REFERENCE);
  if (!reference) return 0;
  SetStoredReference(reference, info.wPoints);
  return 1;
}

// Handles item 5 only and answers -1 otherwise. A reference of magnitude 1e-6 or less gives 0
// instead of a huge quotient, and a factor of 0 means no factor: data 50 over reference 200 gives
// 0.25 with factor 0, and 0.5 with factor 2.
int CChromixControl::CalcPoint(framework::tagSOVMES_POINT_RECORD* point, int item, int) {
  if (!point || item != 5) return -1;
  double r = std::fabs(point->dReference) <= 1e-6 ? 0.0 : point->dData / point->dReference;
  point->dResult = point->dFactor == 0.0 ? r : point->dFactor * r;
  return 0;
}

// Copies the values, so the caller's block may change afterwards; a null pointer empties the
// buffer.
void CChromixControl::SetStoredReference(const double* values, size_t count) {
  std::lock_guard<std::mutex> guard(referenceLock_);
  if (values) m_aStoredReference.assign(values, values + count);
  else m_aStoredReference.clear();
}

// Returns a copy made under the lock, so the caller can use it while another thread replaces the
// original.
std::vector<double> CChromixControl::StoredReference() {
  std::lock_guard<std::mutex> guard(referenceLock_);
  return m_aStoredReference;
}

// Copies at most count values and returns how many were written, which is fewer when the stored
// reference is shorter and 0 for a null destination.
size_t CChromixControl::CopyStoredReference(double* out, size_t count) {
  std::lock_guard<std::mutex> guard(referenceLock_);
  size_t n = std::min(count, m_aStoredReference.size());
  if (out && n) std::copy(m_aStoredReference.begin(), m_aStoredReference.begin() + static_cast<long>(n), out);
  return out ? n : 0;
}

}  // namespace orvex::colour
