#include "modules/flash/core/control.h"

#include <algorithm>

namespace orvex::flash {

CFlashMeasUnit::CFlashMeasUnit() { Clear(); }

void CFlashMeasUnit::Clear() {
  CMeasUnit::Clear();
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
  for (int i = 1; i < n; ++i)
    if (values[i] > values[best]) best = i;
  if (max) *max = values[best];
  if (index) *index = best;
  return 1;
}

BOOL SplitFirstToken(std::string& text, char separator, std::string& out) {
  if (text.empty()) return 0;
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
  SetFirstUnit(GetDataUnit());
  SetSecondUnit(GetReferenceUnit());
  u->strFirstFile = u->entries[0].strFilePath;
  u->strSecondFile = u->entries[1].strFilePath;
  return 1;
}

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
  if (p) p->EvaluateResult(std::vector<double>(row->dValues, row->dValues + 6), &v);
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
    if (bestFrame < 0 || m > best) {
      best = m;
      bestFrame = i;
    }
  }
  if (bestFrame < 0) return 0;
  if (seconds) *seconds = ToSeconds(times[bestFrame], nListUnit) + TimeOffset();
  if (frame) *frame = bestFrame;
  return 1;
}

void CFlashControl::SetStoredReference(const double* values, size_t count) {
  std::lock_guard<std::mutex> guard(referenceLock_);
  reference_.assign(values, values + (values ? count : 0));
}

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
