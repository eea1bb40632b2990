#include "modules/specan/app/view.h"

#include <algorithm>

#include "framework/core/sbmem.h"
#include "framework/numeric/spectrum.h"
#include "framework/window/sovbasefrm.h"
#include "framework/window/viewdata_link.h"
#include "modules/specan/app/app.h"
#include "modules/specan/app/control.h"
#include "modules/specan/app/results.h"
#include "modules/specan/app/strings.h"
#include "orvex/datapool.h"

namespace orvex::specan {

using namespace orvex::framework;

namespace {

constexpr AnalyzeEntry kEntries[kAnalyzeEntries] = {
    {kResultTransmittance, AXISUNIT_PERCENT}, {kResultTransmittance, AXISUNIT_DECIBEL},
    {kResultCoupling, AXISUNIT_PERCENT},      {kResultCoupling, AXISUNIT_DECIBEL},
    {kResultInsertion, AXISUNIT_DECIBEL},     {kResultExcess, AXISUNIT_DECIBEL},
    {kResultIsolation, AXISUNIT_DECIBEL}};

int nameId(uint16_t kind) {
  switch (kind) {
    case kResultTransmittance: return 3605;
    case kResultCoupling: return 3607;
    case kResultInsertion: return 3613;
    case kResultExcess: return 3609;
    case kResultIsolation: return 3611;
    default: return 0;
  }
}

}  // namespace

bool AnalyzeEntryAt(int position, AnalyzeEntry* entry) {
  if (position < 0 || position >= kAnalyzeEntries || !entry) return false;
  *entry = kEntries[position];
  return true;
}

int AnalyzePosition(uint16_t kind, int unit) {
  switch (kind) {
    case kResultTransmittance: return unit == AXISUNIT_DECIBEL ? 1 : 0;
    case kResultCoupling: return unit == AXISUNIT_DECIBEL ? 3 : 2;
    case kResultInsertion: return 4;
    case kResultExcess: return 5;
    case kResultIsolation: return 6;
    default: return -1;
  }
}

std::string AnalyzeEntryText(int position) {
  AnalyzeEntry e{};
  if (!AnalyzeEntryAt(position, &e)) return {};
  return LoadBandviewString(nameId(e.kind)) + (e.unit == AXISUNIT_DECIBEL ? "(dB)" : "(%)");
}

bool CSovBandviewView::IsResultView() const { return viewData_ && (viewData_->wKind & 0x00FF) == 0x0004; }

bool CSovBandviewView::running() const {
  if (!module_ || !control_) return false;
  for (int unit : {control_->GetFirstUnit(), control_->GetSecondUnit()}) {
    tagSOVMES_DEVICE_STATUS s{};
    if (unit > 0 && module_->GetStatus(unit, &s) && (s.wState == 1 || s.wState == 2)) return true;
  }
  return false;
}

BOOL CSovBandviewView::CalcResult(uint16_t kind, CSovMesSbMem* pool, int group, int channel, std::vector<double>& out) {
  tagGROUPINFO info{};
  if (!pool || !pool->GetGroupInformation(group, &info)) {
    out.clear();
    return 0;
  }
  const int channels = running() ? channel + 1 : info.wSampleCount;
  return specan::CalcResult(kind, *pool, group, channel, channels, out);
}

void CSovBandviewView::ProcessLine(uint16_t kind, int unit, const CSovMesGraphParameter& p, std::vector<double>& v) const {
  if (v.empty()) return;
  ProcessYValues(v.data(), static_cast<int>(v.size()), unit, p.nSmoothing, static_cast<int>(p.dSmoothingCoef), p.nDifferential,
                 static_cast<int>(p.dDifferentialCoef), control_ ? control_->dFactor : 1.0);
  if (kind == kResultInsertion && unit == AXISUNIT_DECIBEL)
    for (double& y : v) y = -y;
}

BOOL CSovBandviewView::SetGraphData(CSovMesSbMem* pool, int group, uint16_t kind, int frame, const CSovMesGraphParameter& p) {
  if (!IsResultView() || !control_) return CSovBaseView::SetGraphData(pool, group, kind, frame, p);
  if (!viewData_ || !pool) return 0;
  tagGROUPINFO info{};
  if (!pool->GetGroupInformation(group, &info)) return 0;
  const uint16_t result = static_cast<CBandviewControl*>(control_)->resultType;
  const int count = std::min<int>(info.wSampleCount, static_cast<int>(viewData_->frames.size()));
  std::vector<double> line;
  for (int i = 0; i < count; ++i) {
    if (!CalcResult(result, pool, group, i, line) || line.empty()) continue;
    if (!GetFrameFlags(control_, i) && i != frame) continue;
    ProcessLine(result, p.nUnitTypeY, p, line);
    viewData_->frames[static_cast<size_t>(i)]->y = line;
  }
  CGrpLineData* main = viewData_->GetLine(0);
  CGrpLineData* current = viewData_->GetFrameData(frame);
  if (main && current) {
    const size_t n = std::min(main->y.size(), current->y.size());
    std::copy(current->y.begin(), current->y.begin() + static_cast<std::ptrdiff_t>(n), main->y.begin());
  }
  excessLoss_.clear();
  isolation_.clear();
  if (CalcResult(kResultExcess, pool, group, frame, excessLoss_)) ProcessLine(kResultExcess, AXISUNIT_DECIBEL, p, excessLoss_);
  if (CalcResult(kResultIsolation, pool, group, frame, isolation_)) ProcessLine(kResultIsolation, AXISUNIT_DECIBEL, p, isolation_);
  return 1;
}

bool CSovBandviewView::SelectResult(uint16_t kind, int unit) {
  if (!IsResultView() || !control_ || AnalyzePosition(kind, unit) < 0) return false;
  CBandviewApp* app = BandviewApp();
  tagGROUPINFO info{};
  const int channels = app && app->DataPool().GetGroupInformation(control_->nGroup, &info) ? info.wSampleCount : 0;
  if (kind == kResultIsolation && channels != 2) return false;
  auto* c = static_cast<CBandviewControl*>(control_);
  const bool changed = c->resultType != kind;
  viewData_->param.nUnitTypeY = unit;
  const char* label = GetUnitLabel(static_cast<UINT>(unit));
  viewData_->param.strLabelY = label ? label : "";
  c->resultType = kind;
  if (frame_) {
    if (changed) frame_->SetDisplayMask(control_->wDisplayMask);
    frame_->RefreshKindViews();
    frame_->RedrawViews();
  }
  return true;
}

}  // namespace orvex::specan
