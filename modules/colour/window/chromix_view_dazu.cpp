// The spectrum and time views of a window with a DAZU data set: the trend of the DAZU
// cursor items, the stored cursor positions at the first display of a spectrum, and the
// re-evaluation of the set from the stored spectra before a view redraws.
#include <algorithm>

#include "framework/core/sovbaseapp.h"
#include "framework/numeric/cursor_analysis.h"
#include "framework/numeric/spectrum.h"
#include "framework/window/viewdata_link.h"
#include "modules/colour/app/app.h"
#include "modules/colour/app/resource_ids.h"
#include "modules/colour/common/dazu_curves.h"
#include "modules/colour/common/dazu_lists.h"
#include "modules/colour/common/dazu_reevaluate.h"
#include "modules/colour/common/dazu_trend.h"
#include "modules/colour/window/chromix_view.h"
#include "orvex/grpmod.h"

namespace orvex::colour {

using framework::CGrpLineData;
using framework::CSovMesSbMem;

namespace {

std::string unitSymbol(int code) {
  const char* s = framework::GetUnitSymbol(static_cast<UINT>(code));
  return s ? s : "";
}

}  // namespace

const CDazuDataSet* CChromixView::WindowSet() const {
  CChromixApp* app = ColourApp();
  IDazuSets* sets = app ? app->DazuSets() : nullptr;
  const int index = DazuSetIndex();
  return sets && index >= 0 && index < sets->Count() ? sets->DataSet(index) : nullptr;
}

BOOL CChromixView::UpdateTimeProfile(CSovMesSbMem* pool, int group, int index1, int index2) {
  CChromixApp* app = ColourApp();
  if (!app || !app->DazuSets() || !viewData_ || !IsDazuCursorItem(viewData_->nSelected))
    return CSovBaseView::UpdateTimeProfile(pool, group, index1, index2);
  const CDazuDataSet* set = WindowSet();
  CGrpLineData* l0 = viewData_->GetLine(0);
  CGrpLineData* l1 = viewData_->GetLine(1);
  tagGROUPINFO info{};
  if (!set || !graph_ || !binding_ || !pool || !control_ || !l0 || !l1 || !pool->GetGroupInformation(group, &info))
    return 0;
  const double* times = pool->GetGroupDataPtr(group, GROUPITEM_BLOCKVALUES);
  const int size = static_cast<int>(std::min(l0->x.size(), l0->y.size()));
  const int size1 = static_cast<int>(std::min(l1->x.size(), l1->y.size()));
  if (!times) return 0;
  // The frame times as x; the series as far as both the frames and the series go.
  const int code = viewData_->nSelected;
  const CDazuTrend trend = BuildDazuTrend(*set, code, std::min(framework::GetMaxBlockCount(&info), size));
  const bool pair = trend.y.size() > 1;
  const int points = static_cast<int>(std::min<size_t>(trend.points(), static_cast<size_t>(pair ? std::min(size, size1) : size)));
  if (points <= 0) return 0;
  auto fill = [&](CGrpLineData* l, const std::vector<double>& y, int end) {
    for (int i = 0; i < end; ++i) {
      const size_t at = static_cast<size_t>(std::min(i, points - 1));  // unmeasured frames lie on the last point
      l->x[static_cast<size_t>(i)] = times[at];
      l->y[static_cast<size_t>(i)] = y[at];
    }
  };
  fill(l0, trend.y[0], size);
  if (pair) {
    fill(l1, trend.y[1], size1);
  } else {
    std::fill(l1->x.begin(), l1->x.end(), l0->x.front());
    std::fill(l1->y.begin(), l1->y.end(), l0->y.front());
  }
  if (l0->nIndex < 0) l0->nIndex = binding_->AddGraph(graph_, l0->x.data(), l0->y.data(), size);
  if (l1->nIndex < 0) l1->nIndex = binding_->AddGraph(graph_, l1->x.data(), l1->y.data(), size1);
  if (l0->nIndex >= 0)
    binding_->SetGraphStyle(graph_, l0->nIndex, 0, std::max(1, l0->style.nWidth), DazuLineColour(trend.colours[0]));
  if (pair && l1->nIndex >= 0)
    binding_->SetGraphStyle(graph_, l1->nIndex, 0, std::max(1, l1->style.nWidth), DazuLineColour(trend.colours[1]));

  // The time cursor as the framework's trend places it.
  PlaceTimeCursor(l0, points);

  // Axes: the time of the kind, the item's list text.
  int ux = viewData_->param.nUnitTypeX, uy = viewData_->param.nUnitTypeY, uz = viewData_->param.nUnitTypeZ;
  std::string nx = viewData_->param.strLabelX, ny, nz;
  framework::GetAxisInfo(control_, viewData_->wKind, &ux, &uy, &uz, &nx, &ny, &nz);
  const int model = app->Settings() ? app->Settings()->ModelNo : 0;
  const int noFlags[8] = {0, 0, 0, 0, 0, 0, 0, 0};
  for (const CDazuListEntry& e : CursorItemList(ListSourceOf(*set, model, ColourLanguage() == 1), noFlags))
    if (e.code == code) ny = e.text;
  binding_->SetUnit(graph_, GRPMOD_AXIS_X, unitSymbol(ux).c_str());
  binding_->SetLabel(graph_, GRPMOD_AXIS_X, nx.c_str());
  binding_->SetUnit(graph_, GRPMOD_AXIS_Y, "");
  binding_->SetLabel(graph_, GRPMOD_AXIS_Y, ny.c_str());
  binding_->SetShowGraphs(graph_, 1);
  binding_->SetShowCursors(graph_, viewData_->param.nCursors);
  UpdateGraph(nullptr);
  return 1;
}

BOOL CChromixView::ShowSpectrum(CSovMesSbMem* pool, int group, int frame) {
  CChromixApp* app = ColourApp();
  if (!app || !app->Profile().dazu || !viewData_ || viewData_->nFixedApplied)
    return CSovBaseView::ShowSpectrum(pool, group, frame);
  // Until the view has applied its stored cursor positions, new cursors go there whether
  // or not the setting asks for them next time.
  framework::CSovMesGrpViewData* data = viewData_;
  const int nextUse = data->param.nCursorPosNextUse;
  data->param.nCursorPosNextUse = 1;
  const BOOL shown = CSovBaseView::ShowSpectrum(pool, group, frame);
  data->param.nCursorPosNextUse = nextUse;
  return shown;
}

BOOL CChromixView::ReevaluateDazu(int set) {
  CChromixApp* app = ColourApp();
  IDazuSets* sets = app ? app->DazuSets() : nullptr;
  if (!sets || set < 0 || set >= sets->Count() || !viewData_ || !frame_ || !control_ || !graph_ || !binding_) return 0;
  if (viewData_->cursors.size() < 3) return 0;
  const int index1 = binding_->GetCursorIndex(graph_, viewData_->cursors[1].nID);
  const int index2 = binding_->GetCursorIndex(graph_, viewData_->cursors[2].nID);
  if (index1 < 0 || index2 < 0) return 0;
  const framework::CSovMesGraphParameter& p = viewData_->param;
  uint16_t flags = 0;
  if (p.nInfPeakCnt || p.nInfPeakWavLen || p.nInfPeakFWHM) flags |= framework::ANALYZE_PEAKWIDTH;
  if (p.nInfTroughCnt || p.nInfTroughWavLen || p.nInfTroughFWHM) flags |= framework::ANALYZE_TROUGHWIDTH;
  if (p.nInfWavLenAt) flags |= framework::ANALYZE_LEVEL;
  const std::vector<CDazuPointAnalysis> points = AnalyseStoredSpectra(
      app->DataPool(), control_->nGroup, index1, index2, static_cast<double>(p.nInfWavLenVal), flags);
  if (!sets->Reevaluate(set, points)) return 0;
  // Every set's result windows redraw (their curves read the sets; a closed set has none).
  for (int i = 0; i < sets->Count(); ++i) sets->UpdateViews(i);
  return 1;
}

void CChromixView::ReevaluateIdleSet() {
  CChromixApp* app = ColourApp();
  IDazuSets* sets = app ? app->DazuSets() : nullptr;
  const int index = sets ? DazuSetIndex() : -1;
  if (index >= 0 && index < sets->Count() && !sets->IsMeasuring(index)) ReevaluateDazu(index);
}

}  // namespace orvex::colour
