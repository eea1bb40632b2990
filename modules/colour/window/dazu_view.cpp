// The colour view's DAZU kinds: the EL view (0x1000) draws an item of the window's data set
// over its EL x item, the light-distribution view (0x2000) over the stage angle; both show
// the values at their cursor in the bar's information box and on the printed page. Also
// the spectrum views' cursor text of the DAZU cursor items, and the printed information of
// every colour kind.
#include <QPainter>
#include <algorithm>
#include <string>
#include <vector>

#include "framework/core/sovbaseapp.h"
#include "framework/numeric/cursor_analysis.h"
#include "framework/numeric/spectrum.h"
#include "framework/output/print_pieces.h"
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
using framework::CSovMesGraphParameter;
using framework::CSovMesSbMem;
using framework::tagSOVMES_CURSOR_ATTRIB;
using framework::tagSOVMES_TIME_ANALYSIS;

namespace {

// The texts the view builds are made in buffers of these sizes.
constexpr int kInformationMax = 16384;
constexpr int kInfoBoxMax = 1024;
// The DAZU curves are drawn two pixels wide.
constexpr int kDazuLineWidth = 2;

uint16_t dazuKind(bool el) { return el ? kKindEl : kKindLightDistribution; }

// The graphs shown or not, and the grid with the scales, the labels and the cursors as the
// parameter has them.
void showGraph(framework::CSovMesSbGraph* binding, HWND graph, const CSovMesGraphParameter& p, BOOL graphs) {
  binding->SetShowGraphs(graph, graphs);
  binding->SetShowGrid(graph, p.nGrid);
  binding->SetShowScales(graph, p.nGrid);
  binding->SetShowLabels(graph, p.nLabels);
  binding->SetShowCursors(graph, p.nCursors);
}

}  // namespace

std::vector<std::vector<double>> CChromixView::DazuX() const {
  std::vector<std::vector<double>> out;
  for (int i = 0; viewData_ && i < dazuLines_; ++i)
    if (const CGrpLineData* l = viewData_->GetLine(i)) out.emplace_back(l->x.begin(), l->x.begin() + std::min(l->x.size(), l->y.size()));
  return out;
}

std::vector<std::vector<double>> CChromixView::DazuY() const {
  std::vector<std::vector<double>> out;
  for (int i = 0; viewData_ && i < dazuLines_; ++i)
    if (const CGrpLineData* l = viewData_->GetLine(i)) out.emplace_back(l->y.begin(), l->y.begin() + std::min(l->x.size(), l->y.size()));
  return out;
}

CSovMesGraphParameter CChromixView::DazuParameter() const {
  CSovMesGraphParameter p;
  if (viewData_ && !(control_ && control_->bUseDefault)) p = viewData_->param;
  auto* c = dynamic_cast<CChromixControl*>(control_);
  CChromixApp* app = ColourApp();
  if (!c || !app) return p;
  int x = p.nUnitTypeX, y = p.nUnitTypeY, z = p.nUnitTypeZ;
  std::string names[3];
  const DazuAxisContext context = app->AxisContext(c);
  if (c->GetAxisInfo(Kind(), &x, &y, &z, names, &context)) {
    p.nUnitTypeX = x;
    p.nUnitTypeY = y;
    p.nUnitTypeZ = z;
    p.strLabelX = names[0];
    p.strLabelY = names[1];
    p.strLabelZ = names[2];
  }
  return p;
}

BOOL CChromixView::UpdateELInfo() { return SetUpDazuGraph(true); }
BOOL CChromixView::UpdateADInfo() { return SetUpDazuGraph(false); }
BOOL CChromixView::UpdateELData(int latest) { return Kind() == kKindEl ? DrawDazuData(true, latest) : 0; }
BOOL CChromixView::UpdateADData(int latest) {
  return Kind() == kKindLightDistribution ? DrawDazuData(false, latest) : 0;
}

BOOL CChromixView::SetUpDazuGraph(bool el) {
  if (!control_ || !viewData_ || !binding_ || !graph_ || Kind() != dazuKind(el)) return 0;
  const CSovMesGraphParameter p = DazuParameter();
  ClearGraph(1);
  dazuLines_ = 0;
  ApplyGraphParameter(binding_, graph_, p);
  viewData_->SetSize(2, 0);
  const CDazuDataSet* set = WindowSet();
  CChromixGrpViewData* d = DazuData();
  if (set && d && set->measuredPoints > 0) {
    const int code = el ? d->m_nDazuItem : d->m_nAdItem;
    const std::vector<double>& xs = set->series[static_cast<size_t>(DazuXSeries(*set, el))];
    const size_t points = static_cast<size_t>(set->measuredPoints);
    const size_t n = std::min(xs.size(), points);
    for (int i = 0; i < 2; ++i)
      if (CGrpLineData* l = viewData_->GetLine(i)) {
        l->x.assign(xs.begin(), xs.begin() + static_cast<std::ptrdiff_t>(n));
        l->y.assign(points, 0.0);
        l->style.crColor = DazuLineColour(code + i);
        l->style.nWidth = kDazuLineWidth;
      }
  }
  // Hidden until the data are drawn.
  showGraph(binding_, graph_, p, 0);
  return 1;
}

BOOL CChromixView::DrawDazuData(bool el, int latest) {
  if (!viewData_) return 0;
  // The cursor stays where the graph has it (the user may have dragged it there).
  if (graph_ && binding_ && cursorOwner_ == viewData_ && !viewData_->cursors.empty() &&
      viewData_->cursors[0].nID >= 0) {
    const int at = binding_->GetCursorIndex(graph_, viewData_->cursors[0].nID);
    if (at >= 0) markedFrame_ = at;
  }
  if (graph_ && binding_) {
    binding_->DeleteAllGraph(graph_);
    binding_->DeleteAllCursor(graph_);
  }
  dazuLines_ = 0;
  if (viewData_->cursors.empty()) viewData_->cursors.resize(1, tagSOVMES_CURSOR_ATTRIB{-1, 0, 0.0, 0});
  viewData_->cursors[0].nID = -1;
  if (viewData_->lines.size() < 2) viewData_->SetSize(2, 0);
  for (auto& l : viewData_->lines) l->nIndex = -1;
  CChromixApp* app = ColourApp();
  CChromixGrpViewData* d = DazuData();
  const CDazuDataSet* set = WindowSet();
  const int code = d ? (el ? d->m_nDazuItem : d->m_nAdItem) : 0;
  // Points from the spectra the group holds; a run's latest frame ends the curve.
  const int spectra = control_ ? control_->nFrameCount.load() : 0;
  CDazuCurves curves;
  if (!d || !set || !BuildDazuCurves(*set, el, code, spectra, latest, &curves)) {
    // A window without its set, or a set without points, shows nothing.
    for (auto& l : viewData_->lines) {
      l->x.clear();
      l->y.clear();
    }
    if (graph_ && binding_) UpdateGraph(nullptr);
    return 0;
  }
  CGrpLineData* lines[2] = {viewData_->GetLine(0), viewData_->GetLine(1)};
  for (int i = 0; i < 2; ++i) {
    lines[i]->x = curves.x;
    lines[i]->style.crColor = DazuLineColour(code + i);
    lines[i]->style.nWidth = kDazuLineWidth;
  }
  // A code without series keeps the values its lines had.
  if (!curves.unchanged)
    for (size_t i = 0; i < curves.y.size() && i < 2; ++i) lines[i]->y = curves.y[i];
  const int drawn = code == 3 ? 2 : 1;
  if (!graph_ || !binding_) {
    dazuLines_ = drawn;
    return 1;
  }
  for (int i = 0; i < drawn; ++i) {
    CGrpLineData* l = lines[i];
    const size_t n = std::min(l->x.size(), l->y.size());
    if (n == 0) break;
    // Each line ends at the shorter of its x and y.
    l->nIndex = binding_->AddGraph(graph_, l->x.data(), l->y.data(), static_cast<int>(n));
    if (l->nIndex >= 0)
      binding_->SetGraphStyle(graph_, l->nIndex, l->style.nPenStyle, l->style.nWidth, l->style.crColor);
    dazuLines_ = i + 1;
  }
  // One cursor per view data: made at the first update with a usable x range, then kept at
  // its point (the frame selection moves it).
  if (dazuLines_ > 0 && lines[0]->nIndex >= 0) {
    tagSOVMES_CURSOR_ATTRIB& marker = viewData_->cursors[0];
    const size_t n = std::min(lines[0]->x.size(), lines[0]->y.size());
    const std::vector<double> x(lines[0]->x.begin(), lines[0]->x.begin() + static_cast<std::ptrdiff_t>(n));
    double start = 0;
    if (cursorOwner_ != viewData_) {
      if (DazuCursorStart(x, &start)) {
        marker.nID = binding_->AddCursor(graph_, lines[0]->nIndex, GRPMOD_AXIS_X, start);
        if (marker.nID >= 0) {
          cursorOwner_ = viewData_;
          markedFrame_ = std::clamp(binding_->GetCursorIndex(graph_, marker.nID), 0, static_cast<int>(n) - 1);
        }
      }
    } else {
      markedFrame_ = std::clamp(markedFrame_, 0, static_cast<int>(n) - 1);
      marker.nID = binding_->AddCursor(graph_, lines[0]->nIndex, GRPMOD_AXIS_X, x[static_cast<size_t>(markedFrame_)]);
      if (marker.nID >= 0) binding_->UpdateCursorIndex(graph_, marker.nID, markedFrame_);
    }
    if (marker.nID >= 0) {
      binding_->SetCursorStyle(graph_, marker.nID, 0, 1, marker.crColor);
      marker.nPoint = markedFrame_;
      marker.dPosition = x[static_cast<size_t>(markedFrame_)];
    }
  }
  // The axes: the control's units and names of the item; code 19 with a model in lumen or
  // candela, the divided light distribution without unit.
  const CSovMesGraphParameter p = DazuParameter();
  const CChromixSettingParam* s = app ? app->Settings() : nullptr;
  const std::string yUnit = DazuGraphYUnit(el, code, framework::UnitSymbolOr(p.nUnitTypeY, ""),
                                           set->luminousIntensity, s ? s->ModelNo : 0, set->mode, s && s->DivByCos != 0);
  binding_->SetUnit(graph_, GRPMOD_AXIS_X, framework::UnitSymbolOr(p.nUnitTypeX, ""));
  binding_->SetLabel(graph_, GRPMOD_AXIS_X, p.strLabelX.c_str());
  binding_->SetUnit(graph_, GRPMOD_AXIS_Y, yUnit.c_str());
  binding_->SetLabel(graph_, GRPMOD_AXIS_Y, p.strLabelY.c_str());
  showGraph(binding_, graph_, p, 1);
  UpdateGraph(nullptr);
  return 1;
}

BOOL CChromixView::FormatELInfo(char* buffer, int size, const tagSOVMES_TIME_ANALYSIS* record,
                                const CSovMesGraphParameter* param) {
  return FormatDazuText(true, buffer, size, record, param);
}

BOOL CChromixView::FormatADInfo(char* buffer, int size, const tagSOVMES_TIME_ANALYSIS* record,
                                const CSovMesGraphParameter* param) {
  return FormatDazuText(false, buffer, size, record, param);
}

BOOL CChromixView::FormatDazuText(bool el, char* buffer, int size, const tagSOVMES_TIME_ANALYSIS* record,
                                  const CSovMesGraphParameter* param) {
  CChromixGrpViewData* d = DazuData();
  if (!record || !param || !d || Kind() != dazuKind(el)) return 0;
  CChromixApp* app = ColourApp();
  const CChromixSettingParam* s = app ? app->Settings() : nullptr;
  CDazuInfoSource info;
  info.el = el;
  info.code = el ? d->m_nDazuItem : d->m_nAdItem;
  info.x = record->x;
  info.y = record->y;
  // The x y item's second value: line 1 at the cursor's point.
  const CGrpLineData* second = viewData_->GetLine(1);
  if (second && record->index >= 0 && static_cast<size_t>(record->index) < second->y.size())
    info.y1 = second->y[static_cast<size_t>(record->index)];
  info.xUnit = framework::UnitSymbolOr(param->nUnitTypeX, "");
  info.yUnit = framework::UnitSymbolOr(param->nUnitTypeY, "");
  info.model = s ? s->ModelNo : 0;
  info.divByCos = s && s->DivByCos != 0;
  info.observer = d->m_wObserver == 2 ? 2 : 10;
  info.japanese = ColourLanguage() == 1;
  if (const CDazuDataSet* set = WindowSet()) {
    info.condition = set->luminousIntensity;
    info.chromaSystem = set->reducedItems;
    info.sourceMode = set->voltageSource;
    info.mode = set->mode;
  }
  if (!buffer || size < 1) return 0;
  return FormatDazuInfo(buffer, static_cast<size_t>(size), info);
}

int CChromixView::RefreshELInfo() { return Kind() == kKindEl ? RefreshDazuInfo(true) : 0; }
int CChromixView::RefreshADInfo() { return Kind() == kKindLightDistribution ? RefreshDazuInfo(false) : 0; }

int CChromixView::RefreshDazuInfo(bool el) {
  if (!control_ || !viewData_ || viewData_->cursors.empty()) return 0;
  const CGrpLineData* line = viewData_->GetLine(0);
  if (!line) return 0;
  const CSovMesGraphParameter p = DazuParameter();
  char text[kInfoBoxMax] = {};
  const size_t n = dazuLines_ > 0 ? std::min(line->x.size(), line->y.size()) : 0;
  if (n > 0) {
    timeAnalysis_ = tagSOVMES_TIME_ANALYSIS{};
    const int at = viewData_->cursors[0].nPoint;
    if (at >= 0 && static_cast<size_t>(at) < n) {
      timeAnalysis_.index = at;
      timeAnalysis_.x = line->x[static_cast<size_t>(at)];
      timeAnalysis_.y = line->y[static_cast<size_t>(at)];
      if (!FormatDazuText(el, text, sizeof text, &timeAnalysis_, &p)) text[0] = '\0';
    }
  }
  if (infoBar_) infoBar_->SetInfoText(text);
  return 0;
}

BOOL CChromixView::DrawInformation(QPainter* painter, const RECT& rect, uint16_t kind, int* height) {
  const bool own = (IsDazuKind() || IsColourKind()) && (kind & 0xFF00) == Kind();
  if (!own) return CSovBaseView::DrawInformation(painter, rect, kind, height);
  if (height) *height = 0;
  if (!painter) return 0;
  std::vector<char> text(kInformationMax, '\0');
  BOOL made = 0;
  if (Kind() == kKindChromaticity) {
    made = FormatXYInfo(text.data(), kInformationMax);
  } else if (Kind() == kKindLightness) {
    made = FormatLabInfo(text.data(), kInformationMax);
  } else if (dazuLines_ > 0) {  // a DAZU view with nothing drawn has no text
    const CSovMesGraphParameter p = DazuParameter();
    made = FormatDazuText(Kind() == kKindEl, text.data(), kInformationMax, &timeAnalysis_, &p);
  }
  if (!made) return 0;
  return framework::DrawInformation(painter, framework::PrintRect(rect), text.data(), height);
}

BOOL CChromixView::FormatValueText2(char* buffer, int size, const tagSOVMES_TIME_ANALYSIS& result,
                                    const CSovMesGraphParameter& param) {
  CChromixApp* app = ColourApp();
  const int code = viewData_ ? viewData_->nSelected : 0;
  if (!app || !app->DazuSets() || !viewData_ || (Kind() & 0xFF00) != 0x100 || code < 12 || code > 23)
    return CSovBaseView::FormatValueText2(buffer, size, result, param);
  // The framework's text with the item's line in place of its second (intensity) line.
  std::vector<char> base(kInformationMax, '\0');
  if (!CSovBaseView::FormatValueText2(base.data(), kInformationMax, result, param)) return 0;
  std::string text(base.data());
  const size_t first = text.find("\r\n");
  const size_t second = first == std::string::npos ? first : text.find("\r\n", first + 2);
  if (second == std::string::npos) return 0;
  const CDazuDataSet* set = WindowSet();
  double y1 = 0;
  const CGrpLineData* line1 = viewData_->GetLine(1);
  if (line1 && result.index >= 0 && static_cast<size_t>(result.index) < line1->y.size())
    y1 = line1->y[static_cast<size_t>(result.index)];
  const std::string line = DazuCursorValueLine(code, result.y, y1, framework::UnitSymbolOr(param.nUnitTypeY, ""),
                                               set ? set->voltageSource : 0, set ? set->luminousIntensity : 0);
  text.replace(first + 2, second - first, line);
  if (!buffer || size < 1 || text.size() >= static_cast<size_t>(size)) return 0;
  std::copy(text.begin(), text.end(), buffer);
  buffer[text.size()] = '\0';
  return 1;
}

// ---- The spectrum and time views of a window with a DAZU data set: the trend of the DAZU
// cursor items, the stored cursor positions at the first display of a spectrum, and the
// re-evaluation of the set from the stored spectra before a view redraws.

const CDazuDataSet* CChromixView::WindowSet() const {
  CChromixApp* app = ColourApp();
  IDazuSets* sets = app ? app->DazuSets() : nullptr;
  return DataSetAt(sets, DazuSetIndex());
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
  binding_->SetUnit(graph_, GRPMOD_AXIS_X, framework::UnitSymbolOr(ux, ""));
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
  // The graph parameters stay as they are: a worker's save may be copying them.
  storedCursorsFirst_ = true;
  const BOOL shown = CSovBaseView::ShowSpectrum(pool, group, frame);
  storedCursorsFirst_ = false;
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
