/*
 * Holds the measurement state of one flash window and turns table rows into results. CopySteps
 * loads a procedure's steps into the unit entries, and the unit getters read them back through
 * their measure flags. OpenTable lays out columns from the procedure's operands and hands the
 * table a callback that ends in CalcResult. UpdateTable keeps a copy of the current frame's
 * reference block under its own lock. Procedure() decides between the private settings and the
 * module's, so a change made through SetSettings reaches both the intensity axis code and the
 * results.
 */
#include "modules/flash/core/control.h"

#include <algorithm>

#include "framework/core/graph_parameter.h"
#include "framework/core/sovbaseapp.h"
#include "platform/files.h"

namespace orvex::flash {

CFlashMeasUnit::CFlashMeasUnit() { Clear(); }

void CFlashMeasUnit::Clear() {
  CMeasUnit::Clear();
  // The order is that of the entries, and the unit getters, CopySteps and SetFirstUnit depend on
  // it: 0 is Data, 1 Reference, 2 Emission, 3 Dark.
  static const char* const names[4] = {"Data", "Reference", "Emission", "Dark"};
  for (int i = 0; i < 4; ++i) {
    entries[i] = CFlashUnitEntry{};
    entries[i].strName = names[i];
  }
}

int DelayUnitTimeCode(int unit) {
  switch (unit) {
    case 0: return 24;
    case 1: return 23;
    case 2: return 22;
    case 3: return 21;
    default: return 12;
  }
}

BOOL MaxWithIndex(const double* values, int n, double* max, int* index) {
  if (!values || n <= 0) return 0;
  int best = 0;
  // The strict comparison keeps the first of several equal maxima: 2, 7, 7 gives index 1.
  for (int i = 1; i < n; ++i)
    if (values[i] > values[best]) best = i;
  if (max) *max = values[best];
  if (index) *index = best;
  return 1;
}

BOOL SplitFirstToken(std::string& text, char separator, std::string& out) {
  if (text.empty()) return 0;
  // A line feed ends a token whatever the separator is. With ';' the text "a;;b" yields "a", then
  // an empty token, then "b". After "a;" the text is empty, so no empty token follows the last
  // separator.
  size_t end = text.find_first_of(std::string{separator, '\n'});
  if (end == std::string::npos) {
    out = text;
    text.clear();
  } else {
    out = text.substr(0, end);
    text.erase(0, end + 1);
  }
  return 1;
}

CFlashControl::CFlashControl() { SetMeasUnit(std::make_unique<CFlashMeasUnit>()); }
CFlashControl::~CFlashControl() = default;

void CFlashControl::Init() {
  SetMeasUnit(std::make_unique<CFlashMeasUnit>());
  CSovMesControl::Init();
}

int CFlashControl::GetTimeUnitCode() { return DelayUnitTimeCode(nListUnit); }

namespace {
constexpr int kAxisWavelength = 3, kAxisIntensity = 6, kAxisOD = 8, kAxisOneBase = 11, kAxisTime = 12;
}  // namespace

void CFlashControl::AdjustNewViewData(uint16_t kind, framework::CSovMesGraphParameter& p) {
  // The bits are tested in this order, so a kind with both 0x100 and 0x200 set gets the time axis
  // on x and keeps its z unit.
  if (kind & 0x100) {
    p.nUnitTypeX = kAxisTime;
    p.nUnitTypeY = kAxisIntensity;
  } else if (kind & 0x200) {
    p.nUnitTypeX = kAxisWavelength;
    p.nUnitTypeY = kAxisIntensity;
    p.nUnitTypeZ = kAxisTime;
  } else if (kind == 4) {
    const CFlashProcedure* module = moduleSettings_ ? moduleSettings_->GetProcedure() : nullptr;
    p.nUnitTypeX = kAxisWavelength;
    p.nUnitTypeY = !settings_ && module && module->nFunctionType != 0 ? kAxisOD : kAxisOneBase;
  }
}

void CFlashControl::AdjustAxisInfo(uint16_t kind, int* x, int* y, int* z) {
  if (kind >= 0x100 && kind < 0x200) {
    *x = GetTimeUnitCode();
  } else if (kind >= 0x200 && kind < 0x300) {
    *z = GetTimeUnitCode();
  } else if (kind == 4) {
    const CFlashProcedure* p = Procedure();
    *y = p && (p->nFunctionType == 1 || p->nFunctionType == 2) ? kAxisOD : kAxisOneBase;
  }
}

namespace {
// Tells two cases apart: 0 when there is no unit object at all, -1 when the entry exists but is
// not measured. Callers that look for a measured unit must compare with -1, because 0 is also an
// ordinary unit number.
int entryUnit(CFlashMeasUnit* u, int i) {
  if (!u) return 0;
  return u->entries[i].bMeasFlag ? u->entries[i].nUnit : -1;
}
}  // namespace

int CFlashControl::GetDataUnit() { return entryUnit(FlashUnit(), 0); }
int CFlashControl::GetReferenceUnit() { return entryUnit(FlashUnit(), 1); }
int CFlashControl::GetEmissionUnit() { return entryUnit(FlashUnit(), 2); }
int CFlashControl::GetDarkUnit() { return entryUnit(FlashUnit(), 3); }

int CFlashControl::GetFirstMeasuredUnit() {
  if (!FlashUnit()) return 0;
  for (int u : {GetDataUnit(), GetReferenceUnit(), GetEmissionUnit(), GetDarkUnit()})
    if (u != -1) return u;
  return -1;
}

void CFlashControl::SetEmissionUnit(int unit) {
  if (FlashUnit()) FlashUnit()->entries[2].nUnit = unit;
}
void CFlashControl::SetDarkUnit(int unit) {
  if (FlashUnit()) FlashUnit()->entries[3].nUnit = unit;
}

CFlashUnitEntry* CFlashControl::GetEntry(int index) {
  return FlashUnit() && index >= 0 && index < 4 ? &FlashUnit()->entries[index] : nullptr;
}

BOOL CFlashControl::CopySteps(const CFlashProcedure* p) {
  CFlashMeasUnit* u = FlashUnit();
  if (!p || !u) return 0;
  for (int i = 0; i < 4; ++i) {
    // Procedure steps count from 1, entries from 0. An entry whose step is missing keeps what it
    // held before.
    const CFlashStep* s = p->Step(i + 1);
    if (!s) continue;
    CFlashUnitEntry& e = u->entries[i];
    e.nUnit = s->nUnit;
    e.strFilePath = s->strFilePath;
    e.nMemoryID = s->nMemoryID;
    e.wKind = s->wKind;
    e.strName = s->strDataName;
    e.bMeasFlag = s->bMeasFlag;
    e.bPauseFlag = s->bPauseFlag;
    e.bJudgeFlag = s->bJudgeFlag;
    e.bPauseShutter1 = s->bPauseShutter1;
    e.bPauseShutter2 = s->bPauseShutter2;
    e.bMeasShutter1 = s->bMeasShutter1;
    e.bMeasShutter2 = s->bMeasShutter2;
  }
  // This must follow the loop: the getters look at the measure flags just copied and pass on -1
  // for an unmeasured step.
  SetFirstUnit(GetDataUnit());
  SetSecondUnit(GetReferenceUnit());
  u->strFirstFile = u->entries[0].strFilePath;
  u->strSecondFile = u->entries[1].strFilePath;
  return 1;
}

// The old copy is released before the new one is made, so the argument must not point at this
// control's own Settings(). Null leaves no private copy, and Procedure() then falls back to the
// module's settings.
BOOL CFlashControl::SetSettings(const CFlashSettingParam* settings) {
  settings_.reset();
  if (settings) {
    settings_ = std::make_unique<CFlashSettingParam>();
    settings_->CopyFrom(*settings);
  }
  return 1;
}

BOOL CFlashControl::CreateSettings() {
  settings_ = std::make_unique<CFlashSettingParam>();
  return 1;
}

BOOL CFlashControl::DeleteSettings() {
  settings_.reset();
  return 1;
}

const CFlashProcedure* CFlashControl::Procedure() {
  if (settings_)
    if (CFlashProcedure* p = settings_->GetProcedure()) return p;
  return moduleSettings_ ? moduleSettings_->GetProcedure() : nullptr;
}

BOOL CFlashControl::SetTimeOffset(double seconds) {
  timeOffset_.store(seconds);
  return 1;
}

int CFlashControl::CalcResult(tagFLASH_ROW_RECORD* row, int code) {
  if (code != 9 || !row) return -1;
  const CFlashProcedure* p = Procedure();
  double v = 0.0;
  // Without a procedure, v stays 0 and the row still succeeds with a result of 0.
  if (p) p->EvaluateResult(std::vector<double>(row->dValues, row->dValues + 6), &v);
  // A factor of 0 means that no factor applies; it does not zero the result. A formula value of 3
  // gives 3 with factor 0 and 6 with factor 2.
  if (row->dFactor != 0.0) v *= row->dFactor;
  row->dResult = v;
  return 0;
}

BOOL CFlashControl::FindPeakDelay(framework::CSovMesSbMem* binding, int group, int kind, double* seconds, int* frame) {
  if (!binding || group < 0) return 0;
  tagGROUPINFO info{};
  if (!binding->GetGroupInformation(group, &info)) return 0;
  const double* times = binding->GetGroupDataPtr(group, GROUPITEM_BLOCKVALUES);
  if (!times) return 0;
  const int frames = binding->GetBlockCount(group, BLOCKKIND_SAMPLE);
  double best = 0.0;
  int bestFrame = -1;
  for (int i = 0; i < frames; ++i) {
    const double* y = binding->GetBlockDataPtr(group, i, kind);
    double m = 0.0;
    if (!MaxWithIndex(y, info.wPoints, &m, nullptr)) continue;
    // The test on bestFrame lets the first usable frame win even when its maximum is negative;
    // comparing with the initial 0.0 alone would pass over such series. Equal maxima keep the
    // earlier frame.
    if (bestFrame < 0 || m > best) {
      best = m;
      bestFrame = i;
    }
  }
  if (bestFrame < 0) return 0;
  // Frame times are in the list unit and the offset is in seconds, so the conversion has to come
  // before the sum.
  if (seconds) *seconds = ToSeconds(times[bestFrame], nListUnit) + TimeOffset();
  if (frame) *frame = bestFrame;
  return 1;
}

int CFlashControl::OpenTable(framework::CSovMesSbMem* binding, int group) {
  if (!binding || group < 0) return -1;
  const CFlashProcedure* p = Procedure();
  if (!p) {
    CloseTable();
    return 0;
  }
  // What each shown column is to the row calculation: -2 the factor, 0 to 5 an operand, 6
  // the result, -1 anything else.
  constexpr int kFactor = -2, kResult = 6, kOther = -1;
  std::vector<TableSource> sources{{"WaveLength", false, GROUPITEM_XAXIS, false},
                                   {"Calib", false, GROUPITEM_CALIB, false}};
  // Runs parallel to sources: each source pushed needs its role pushed too, as the loop over shown
  // columns indexes both with k.
  std::vector<int> roles{kOther, kFactor};
  int files = 0;
  for (size_t i = 0; i < p->operands.size() && i < 6; ++i) {
    const CFlashOperand& op = p->operands[i];
    // An operand without data ("None", an unknown index, a file kind the group lacks) is
    // shown as an empty column and counts 0.
    TableSource s{"", true, 0, true, true};
    switch (op.nIndex) {
      case 0: s.title = "None"; break;
      case 1: s = {"Data", true, BLOCKKIND_SAMPLE, true, true}; break;
      case 2: s = {"Reference", true, BLOCKKIND_REFERENCE, true, true}; break;
      case 3: s = {"Emission", true, BLOCKKIND_EMISSION, true, true}; break;
      case 4: s = {"Dark", true, BLOCKKIND_DARK, true, true}; break;
      case -1:
        s.title = std::string(platform::fileNamePart(op.strFilePath));
        // Extra blocks are numbered by the order of the file operands alone. The operands Data,
        // file, Reference, file use BLOCKKIND_EXTRA0 and BLOCKKIND_EXTRA0 + 1.
        if (files < 6) s.id = BLOCKKIND_EXTRA0 + files;
        ++files;
        break;
      default: break;
    }
    sources.push_back(s);
    roles.push_back(static_cast<int>(i));
  }
  sources.push_back({"Result", true, BLOCKKIND_RESULT, false});
  roles.push_back(kResult);
  // The columns the table shows: those with data and the operands.
  std::vector<int> shown;
  const int frame = nCurrentFrame;
  for (size_t k = 0; k < sources.size(); ++k)
    if (sources[k].keepEmpty || TableArray(*binding, group, frame, sources[k])) shown.push_back(roles[k]);
  // The callback holds no pointer to this control. It looks the control up by window on each call
  // and returns -1 when none is found. The shown roles are captured by value because they outlive
  // OpenTable.
  auto recalc = [shown](HWND key, double* row, int count) -> int {
    framework::CSovBaseApp* app = framework::GetSovBaseApp();
    auto* c = dynamic_cast<CFlashControl*>(app && key ? app->FindControl(0, key) : nullptr);
    // The count must equal the number of shown roles, since a value is matched to its role by
    // position only.
    if (!c || !row || count != static_cast<int>(shown.size())) return -1;
    tagFLASH_ROW_RECORD record{};
    for (int k = 0; k < count; ++k) {
      // The factor column is used only while GetUnitValue() is nonzero. Otherwise dFactor stays 0
      // from the initialisation and CalcResult leaves the value unscaled.
      if (shown[k] == kFactor && c->GetUnitValue()) record.dFactor = row[k];
      if (shown[k] >= 0 && shown[k] < 6) record.dValues[shown[k]] = row[k];
    }
    if (c->CalcResult(&record, 9) != 0) return -1;
    for (int k = 0; k < count; ++k)
      if (shown[k] == kResult) row[k] = record.dResult;
    return 0;
  };
  return OpenTableOf(binding, group, sources, recalc);
}

BOOL CFlashControl::UpdateTable(framework::CSovMesSbMem* binding, int group) {
  if (!binding || !CSovMesControl::UpdateTable(binding, group)) return 0;
  tagGROUPINFO info{};
  if (!binding->GetGroupInformation(group, &info)) return 0;
  const double* reference = binding->GetBlockDataPtr(group, nCurrentFrame, BLOCKKIND_REFERENCE);
  if (!reference) return 0;
  SetStoredReference(reference, info.wPoints);
  return 1;
}

void CFlashControl::SetStoredReference(const double* values, size_t count) {
  std::lock_guard<std::mutex> guard(referenceLock_);
  // A null pointer gives an empty range, so it clears the stored reference whatever the count.
  reference_.assign(values, values + (values ? count : 0));
}

// Returns the smaller of the requested and the stored length. With a null out nothing is copied,
// but the length is still returned.
size_t CFlashControl::CopyStoredReference(double* out, size_t count) const {
  std::lock_guard<std::mutex> guard(referenceLock_);
  const size_t n = std::min(count, reference_.size());
  if (out) std::copy_n(reference_.begin(), n, out);
  return n;
}

bool CFlashControl::HasStoredReference() const {
  std::lock_guard<std::mutex> guard(referenceLock_);
  return !reference_.empty();
}

}  // namespace orvex::flash
