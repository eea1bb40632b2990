/*
 * Draws a measurement window's colour results as points of a chromaticity or lightness diagram and
 * keeps the information bar beside them in step, while other kinds go to the base view or to the
 * DAZU functions. BuildByKind is the full path for a colour kind: ResetGraph empties the graph and
 * the stored ids, then UpdateData calculates points, draws them and refreshes the bar. UpdateData
 * alone is the incremental path and relies on the ids kept since the last reset. The points and
 * their graph ids are parallel lists indexed by frame. Diagram type and observer live in the view
 * data, so drawing, bar and text output read the same choice.
 */
#include "modules/colour/window/chromix_view.h"

#include <QComboBox>
#include <algorithm>
#include <utility>

#include "framework/core/sovbaseapp.h"
#include "framework/numeric/spectrum.h"
#include "framework/window/sovbasefrm.h"
#include "modules/colour/app/app.h"
#include "modules/colour/app/resource_ids.h"
#include "modules/colour/bars/dazu_info_bars.h"
#include "modules/colour/common/dazu_curves.h"
#include "modules/colour/common/text_results.h"
#include "modules/colour/window/colour_frame.h"
#include "modules/colour/window/window_factory.h"
#include "orvex/grpmod.h"

namespace orvex::colour {

using framework::CSovMesGraphParameter;
using framework::CSovMesGrpViewData;
using framework::CSovMesSbGraph;
using framework::CSovMesSbMem;
using framework::tagSOVMES_CURSOR_ATTRIB;

namespace {

// The value is also kept as graphFamily_, where -1 stands for every kind without a colour diagram
// and for a graph that could not be made.
int familyOf(uint16_t kind) { return kind == kKindChromaticity ? 0 : kind == kKindLightness ? 1 : -1; }

// The graph module's observer code of an observer in degrees.
int graphObserver(int degrees) { return degrees == 2 ? 0 : 1; }

// The selected position of a list of a bar (-1 without list or selection).
int listPosition(framework::CSovInfoBar* bar, int id) {
  auto* list = bar ? qobject_cast<QComboBox*>(bar->Control(id)) : nullptr;
  return list ? list->currentIndex() : -1;
}

}  // namespace

CChromixView::CChromixView(QWidget* parent) : CSovBaseView(parent) {}

CChromixView::~CChromixView() = default;

CChromixApp* CChromixView::ColourApp() const { return dynamic_cast<CChromixApp*>(App()); }

// Gives null for a kind that is not a colour kind, even when the view data has the colour type, so
// callers can use it as a test for both.
CChromixGrpViewData* CChromixView::ColourData() const {
  if (!IsColourKind()) return nullptr;
  return dynamic_cast<CChromixGrpViewData*>(viewData_);
}

CSovColorInfoBar* CChromixView::ColourBar() const { return dynamic_cast<CSovColorInfoBar*>(infoBar_.get()); }

// Keeps the stored type within the family of the view's kind: a chromaticity view holding the Luv
// type answers xy, and a lightness view holding the u'v' type answers Lab. A colour view without
// usable view data gets xy or Lab too; any other kind gets -1.
int CChromixView::Diagram() const {
  CChromixGrpViewData* d = ColourData();
  const int type = d ? d->m_wDiagram : -1;
  if (Kind() == kKindChromaticity) return type == kDiagramUvPrime ? kDiagramUvPrime : kDiagramXy;
  if (Kind() == kKindLightness) return type == kDiagramLuv ? kDiagramLuv : kDiagramLab;
  return type;
}

// Only a stored 2 gives the 2-degree observer. Any other value, and missing view data, reads as
// 10.
int CChromixView::Observer() const {
  CChromixGrpViewData* d = ColourData();
  return d && d->m_wObserver == 2 ? 2 : 10;
}

// For a colour kind the extra argument is not used: the type comes from the view data and is
// written back there, so that Diagram() agrees with the style the graph is given. Other kinds pass
// extra on to the base class unchanged.
BOOL CChromixView::CreateGraph(CSovMesSbGraph* binding, uint16_t kind, int extra) {
  const int family = familyOf(kind);
  int type = extra;
  if (family >= 0) {
    auto* d = dynamic_cast<CChromixGrpViewData*>(viewData_);
    // The second entry of either list (uv, Luv) stays the second entry: 1 and 3 give uv in
    // the chromaticity view and Luv in the lightness view, any other xy or Lab.
    const int stored = d ? d->m_wDiagram : -1;
    // For example a stored 3 (Luv) becomes 1 when the chromaticity view opens, and a stored 2
    // (Lab) becomes 0.
    const bool second = stored == 1 || stored == 3;
    type = family == 0 ? (second ? 1 : 0) : (second ? 3 : 2);
    if (d) d->m_wDiagram = static_cast<uint16_t>(type);
  }
  // The graph module keeps one diagram family per graph: another family gets a new graph.
  if (graph_ && binding == binding_ && family != graphFamily_) {
    // The ids belong to the graph being destroyed, so they are forgotten rather than deleted one
    // by one. The unit records stay, with id -1, and get a new line at the next build. A change
    // from a kind without a colour diagram (-1) to a colour kind passes here as well.
    DestroyGraph();
    pointIds_.clear();
    currentId_ = -1;
    for (CUnitLine& l : unitLines_) l.id = -1;
  }
  const BOOL made = CSovBaseView::CreateGraph(binding, kind, type);
  // A failed creation records -1, so the family never claims a colour graph that does not exist.
  graphFamily_ = made ? family : -1;
  if (made && family >= 0) binding_->SetXYGraphStyle(graph_, type, graphObserver(Observer()));
  return made;
}

BOOL CChromixView::CreateInfoBar(CSovMesGrpViewData* data) {
  // The spectrum, time and 3-D kinds keep the framework's bars.
  if (!data || data->wKind < kKindChromaticity) return CSovBaseView::CreateInfoBar(data);
  // Must be read before the reset below. Only the first bar of the view takes its panel setting
  // from the control's first view data; a bar that replaces another keeps the setting already in
  // its own view data.
  const bool hadBar = infoBar_ != nullptr;
  infoBar_.reset();
  if (!hadBar && control_)
    if (CSovMesGrpViewData* first = framework::GetViewDataAt(control_, 0)) data->param.nInfoPanel = first->param.nInfoPanel;
  // The bar reports its commands through this callback, which holds a plain pointer to the view,
  // so the bar must not call it after the view is gone.
  auto forward = [this](int id, int code) { OnInfoCommand(id, code); };
  infoBar_ = CreateColourInfoBar(data->wKind, ColourLanguage(), this, forward);
  ShowInfoBar(data->param.nInfoPanel);
  return 1;
}

// The result is input as well as output: the caller sets the observer and the requested values in
// it before the call, as FormatDiagramInfo does.
BOOL CChromixView::CalcFrameColor(CSovMesSbMem* pool, tagCOLOR_RESULT* result, int group, int frame) {
  CChromixApp* app = ColourApp();
  if (!pool || !result || !app || !app->Settings() || !app->ColourModule()) return 0;
  // The namespace is needed, since the member of the same name would otherwise hide the free
  // function.
  return colour::CalcFrameColor(*pool, *app->Settings(), app->ColourModule()->isoTable, result, group, frame);
}

// Calculates without drawing. The frames' points go to points_ and the current frame's to
// current_, which DrawPoints treats separately. It returns 0 when the group, the settings or the
// module is not available.
BOOL CChromixView::SetGraphData(CSovMesSbMem* pool, int group, uint16_t kind, int frame,
                                const CSovMesGraphParameter& param) {
  const int family = familyOf(kind);
  if (family < 0) return CSovBaseView::SetGraphData(pool, group, kind, frame, param);
  CChromixApp* app = ColourApp();
  if (!pool || !viewData_ || !app || !app->Settings() || !app->ColourModule()) return 0;
  tagGROUPINFO info{};
  if (!pool->GetGroupInformation(group, &info)) return 0;
  const int count = framework::GetMaxBlockCount(&info);
  // The list is emptied only when the number of blocks changes; otherwise the earlier points are
  // still in it when BuildDiagramPoints gets it.
  if (static_cast<int>(points_.size()) != count) points_.assign(static_cast<size_t>(std::max(0, count)), {});
  // Without an information bar: the 10-degree observer, the xy diagram, L*u*v* coordinates.
  int diagram = family == 0 ? kDiagramXy : kDiagramLuv;
  int observer = 10;
  if (infoBar_) {
    diagram = Diagram();
    observer = Observer();
  }
  // One entry per block, in the order of points_, so both are indexed by the same frame number.
  std::vector<int> flags(points_.size(), 0);
  for (size_t i = 0; i < flags.size(); ++i) flags[i] = framework::GetFrameFlags(control_, static_cast<int>(i));
  return BuildDiagramPoints(*pool, *app->Settings(), app->ColourModule()->isoTable, kind, diagram, observer, group,
                            frame, flags, &points_, &current_);
}

// The frame number only selects a line style, so BuildGraphLines can pass a unit's position
// instead: 0 for the first measured unit, 1 for the second. Without a stored style the default one
// is used, and the width is at least 1.
void CChromixView::SetPointStyle(int id, int frame) {
  if (id < 0 || !binding_ || !graph_) return;
  framework::tagSOVMES_PLOT_ATTRIB style{};
  if (!framework::GetFrameStyle(control_, frame, &style)) framework::InitLineStyle(&style);
  binding_->SetGraphStyle(graph_, id, style.nPenStyle, std::max(1, style.nWidth), style.crColor);
}

// Sizes the id list to points_ and sets each id to -1, which makes the next DrawPoints add the
// visible points again.
void CChromixView::DeleteAllPoints() {
  if (graph_ && binding_) binding_->DeleteAllGraph(graph_);
  pointIds_.assign(points_.size(), -1);
  currentId_ = -1;
}

// Adds what has no id yet and restyles what has one. New coordinates for a frame that already has
// an id are not sent to the graph, which is why a change of diagram or observer goes through
// BuildByKind and its ResetGraph.
BOOL CChromixView::DrawPoints(CSovMesSbMem* pool, int group, int frame, uint16_t kind) {
  if (!SetGraphData(pool, group, kind, frame, viewData_ ? viewData_->param : CSovMesGraphParameter{})) return 0;
  if (!graph_ || !binding_) return 0;
  pointIds_.resize(points_.size(), -1);
  // The lightness graph takes the lightness first and then the two colour coordinates; the
  // chromaticity graph takes the coordinates alone.
  auto add = [&](const CColourDiagramPoint& p) {
    return kind == kKindLightness ? binding_->AddLuvGraph(graph_, p.lightness, p.first, p.second)
                                  : binding_->AddXYGraph(graph_, p.first, p.second);
  };
  // The current point is drawn anew each time.
  if (currentId_ >= 0) binding_->DeleteGraph(graph_, currentId_);
  currentId_ = -1;
  for (size_t i = 0; i < points_.size(); ++i) {
    const int f = static_cast<int>(i);
    // The current frame is left to the block after the loop, which draws it from current_ and does
    // not ask for its visibility flag.
    if (f == frame) continue;
    int& id = pointIds_[i];
    if (framework::GetFrameFlags(control_, f) && points_[i].valid) {
      if (id < 0) id = add(points_[i]);
      SetPointStyle(id, f);
    } else {
      if (id >= 0) binding_->DeleteGraph(graph_, id);
      id = -1;
      // Only a hidden frame loses its stored point. A visible frame without a valid colour loses
      // its mark, but its record stays as calculated.
      if (!framework::GetFrameFlags(control_, f)) points_[i] = CColourDiagramPoint{};
    }
  }
  // A frame of -1, or one beyond the list, draws no current point.
  if (frame >= 0 && static_cast<size_t>(frame) < pointIds_.size()) {
    int& id = pointIds_[static_cast<size_t>(frame)];
    if (id >= 0) binding_->DeleteGraph(graph_, id);
    id = -1;
    if (current_.valid) {
      currentId_ = id = add(current_);
      SetPointStyle(id, frame);
    }
  }
  UpdateGraph(nullptr);
  return 1;
}

// The PL/EL profile draws one point per measured unit; the other profiles draw one per frame.
BOOL CChromixView::BuildXyGraph(CSovMesSbMem* pool, int group, int frame) {
  CChromixApp* app = ColourApp();
  if (app && app->Profile().plel) return BuildGraphLines(pool, group, frame);
  return DrawPoints(pool, group, frame, kKindChromaticity);
}

// Labels the axes, drops the frame marks, then brings unitLines_ into line with the units now
// measured and draws each unit's colour for the given frame.
BOOL CChromixView::BuildGraphLines(CSovMesSbMem* pool, int group, int frame) {
  if (!viewData_ || !graph_ || !binding_) return 0;
  // The axis names and units of the control's axis information for the diagram, kept in
  // the view data and shown on the diagram's axes: x and y on axes 0 and 1, u' and v' on 4
  // and 5.
  const int diagram = Diagram();
  // The unit codes for x and y are 13 and 14, those for u' and v' 19 and 20. They and their labels
  // remain in use when the control gives no axis information.
  int ux = diagram == kDiagramUvPrime ? 19 : 13, uy = diagram == kDiagramUvPrime ? 20 : 14, uz = 0;
  auto label = [](int code) {
    const char* text = framework::GetUnitLabel(static_cast<UINT>(code));
    return std::string(text ? text : "");
  };
  std::string names[3] = {label(ux), label(uy), std::string()};
  if (auto* c = dynamic_cast<CChromixControl*>(control_)) {
    int x = ux, y = uy, z = uz;
    std::string got[3];
    if (c->GetAxisInfo(kKindChromaticity, &x, &y, &z, got)) {
      ux = x;
      uy = y;
      names[0] = got[0];
      names[1] = got[1];
    }
  }
  CSovMesGraphParameter& p = viewData_->param;
  p.nUnitTypeX = ux;
  p.nUnitTypeY = uy;
  p.nUnitTypeZ = 0;
  p.strLabelX = names[0];
  p.strLabelY = names[1];
  const int axisX = diagram == kDiagramUvPrime ? 4 : 0;
  binding_->SetLabel(graph_, axisX, p.strLabelX.c_str());
  binding_->SetLabel(graph_, axisX + 1, p.strLabelY.c_str());
  // The frames' points (the current one for the information bar); the diagram draws the
  // units' lines instead of the frame marks.
  CChromixApp* app = ColourApp();
  // The axes are labelled by now, so they are right even when the build ends here for want of
  // settings, module or pool.
  if (!app || !app->Settings() || !app->ColourModule() || !pool) return 0;
  // A failure here does not end the build, because the units' colours are calculated on their own
  // below.
  SetGraphData(pool, group, kKindChromaticity, frame, p);
  for (int& id : pointIds_)
    if (id >= 0) binding_->DeleteGraph(graph_, std::exchange(id, -1));
  if (currentId_ >= 0) binding_->DeleteGraph(graph_, std::exchange(currentId_, -1));
  // The window's measured units, in the order sample, reference.
  std::vector<std::pair<int, int>> measured;  // unit, block kind
  if (control_) {
    // A unit number of 0 is left out. With units 1 and 2 the list is sample 1, reference 2; with
    // ColorMeasType 1, or with the same number twice, only the sample remains.
    const int first = control_->GetFirstUnit(), second = control_->GetSecondUnit();
    if (first != 0) measured.emplace_back(first, BLOCKKIND_SAMPLE);
    if (second != 0 && second != first && app->Settings()->ColorMeasType != 1)
      measured.emplace_back(second, BLOCKKIND_REFERENCE);
  }
  // Units no longer measured lose their line and its record.
  for (auto it = unitLines_.begin(); it != unitLines_.end();) {
    // Unit and block kind must both match, so a unit that changes from sample to reference loses
    // its old record and starts afresh. After this pass the search below needs to compare the unit
    // number only.
    const bool kept = std::any_of(measured.begin(), measured.end(),
                                  [&](const auto& m) { return m.first == it->unit && m.second == it->blockKind; });
    if (kept) {
      ++it;
      continue;
    }
    if (it->id >= 0) binding_->DeleteGraph(graph_, it->id);
    it = unitLines_.erase(it);
  }
  // Serves as the template for each unit. The calculation writes into the structure it is given,
  // so every unit works on its own copy.
  tagCOLOR_RESULT request{};
  request.observer = static_cast<uint16_t>(infoBar_ ? Observer() : 10);
  request.dayLightType = static_cast<int16_t>(app->Settings()->DayLightType);
  if (diagram == kDiagramXy) request.wantXy = 1;
  else request.wantUvPrime = 1;
  for (size_t position = 0; position < measured.size(); ++position) {
    const auto [unit, kind] = measured[position];
    auto it = std::find_if(unitLines_.begin(), unitLines_.end(), [&](const CUnitLine& l) { return l.unit == unit; });
    tagCOLOR_RESULT r = request;
    CColourDiagramPoint point;
    // A negative frame skips the calculation and leaves the point invalid, which removes the line
    // of a unit that had one.
    if (frame >= 0 && CalcUnitColor(*pool, *app->Settings(), app->ColourModule()->isoTable, &r, group, frame, kind))
      point = diagram == kDiagramXy ? CColourDiagramPoint{r.x, r.y, 0, true}
                                    : CColourDiagramPoint{r.uPrime, r.vPrime, 0, true};
    // A unit gets its line once it has a colour point.
    if (it == unitLines_.end()) {
      if (!point.valid) continue;
      it = unitLines_.insert(unitLines_.end(), CUnitLine{unit, kind, -1, {}});
    }
    // The line is deleted and added again on every build, so it follows the current frame. A known
    // unit without a colour keeps its record with id -1.
    if (it->id >= 0) binding_->DeleteGraph(graph_, it->id);
    it->id = -1;
    it->point = point;
    if (point.valid) {
      it->id = binding_->AddXYGraph(graph_, point.first, point.second);
      SetPointStyle(it->id, static_cast<int>(position));
    }
  }
  UpdateGraph(nullptr);
  return 1;
}

BOOL CChromixView::BuildLabGraph(CSovMesSbMem* pool, int group, int frame) {
  return DrawPoints(pool, group, frame, kKindLightness);
}

// Brings the graph and all lists back to an empty state for the group. The ids are dropped after
// ClearGraph and without deleting them singly, so nothing may draw with an older id afterwards.
// The unit records survive with id -1.
void CChromixView::ResetGraph(CSovMesSbMem* pool, int group) {
  ClearGraph(0);
  if (viewData_) ApplyGraphParameter(binding_, graph_, viewData_->param);
  tagGROUPINFO info{};
  // Without a pool or group information the count is 0, and the lists end up empty instead of
  // keeping points of an earlier group.
  const int count = pool && pool->GetGroupInformation(group, &info) ? framework::GetMaxBlockCount(&info) : 0;
  points_.assign(static_cast<size_t>(std::max(0, count)), {});
  pointIds_.assign(points_.size(), -1);
  currentId_ = -1;
  current_ = CColourDiagramPoint{};
  for (CUnitLine& l : unitLines_) l.id = -1;
  if (graph_ && binding_) {
    // The diagram and observer are set again after the clear, from the view data, before new
    // points are added.
    binding_->SetXYGraphStyle(graph_, Diagram(), graphObserver(Observer()));
    UpdateGraph(nullptr);
  }
}

BOOL CChromixView::UpdateColorInfo() {
  CChromixApp* app = ColourApp();
  CSovColorInfoBar* bar = ColourBar();
  if (!app || !bar || !viewData_ || !control_ || !app->Settings() || !app->ColourModule()) return 0;
  result_ = tagCOLOR_RESULT{};
  return colour::UpdateColorInfo(bar, app->DataPool(), *app->Settings(), app->ColourModule()->isoTable,
                                 control_->nGroup, control_->nCurrentFrame);
}

BOOL CChromixView::UpdateLabInfo() {
  CChromixApp* app = ColourApp();
  CSovColorInfoBar* bar = ColourBar();
  if (!app || !bar || !viewData_ || !control_ || !app->Settings() || !app->ColourModule()) return 0;
  const int diagram = Diagram();
  // Serves as the kind test too: Diagram() gives another value for a view that is not of the
  // lightness kind.
  if (diagram != kDiagramLab && diagram != kDiagramLuv) return 0;
  result_ = tagCOLOR_RESULT{};
  return colour::UpdateLabInfo(bar, app->DataPool(), *app->Settings(), app->ColourModule()->isoTable, diagram,
                               Observer(), control_->nGroup, control_->nCurrentFrame);
}

BOOL CChromixView::FormatXYInfo(char* buffer, int size) { return FormatDiagramInfo(kKindChromaticity, buffer, size); }
BOOL CChromixView::FormatLabInfo(char* buffer, int size) { return FormatDiagramInfo(kKindLightness, buffer, size); }

// Works in three steps on one structure: the request function marks the values needed,
// CalcFrameColor fills them in, and the formatter writes the text. It needs no information bar,
// since diagram and observer come from the view data.
BOOL CChromixView::FormatDiagramInfo(uint16_t kind, char* buffer, int size) {
  CChromixApp* app = ColourApp();
  // The size is checked before it becomes a size_t below, where a negative number would turn into
  // a huge buffer length.
  if (Kind() != kind || !buffer || size < 1 || !app || !control_ || !app->Settings() || !app->ColourModule()) return 0;
  const CChromixSettingParam& settings = *app->Settings();
  const int diagram = Diagram();
  tagCOLOR_RESULT r{};
  const BOOL asked = kind == kKindChromaticity ? ColorInfoRequests(diagram, Observer(), settings, &r)
                                               : LabInfoRequests(diagram, Observer(), settings, &r);
  if (!asked || !colour::CalcFrameColor(app->DataPool(), settings, app->ColourModule()->isoTable, &r,
                                        control_->nGroup, control_->nCurrentFrame))
    return 0;
  const size_t length = static_cast<size_t>(size);
  return kind == kKindChromaticity ? colour::FormatColorInfo(buffer, length, r, settings, 1)
                                   : colour::FormatLabInfo(buffer, length, r, settings, 1, diagram);
}

// The view counts as updated, and the result is 1, even when the colour graph could not be drawn,
// because the build functions' results are not passed on.
int CChromixView::UpdateData(int full) {
  if (IsDazuKind()) {
    if (!viewData_) return 0;
    // The current frame is passed only while a measurement state is set; otherwise -1 says that
    // there is no latest frame.
    const int latest = control_ && control_->wMeasureState.load() != 0 ? control_->nCurrentFrame.load() : -1;
    if (Kind() == kKindEl) {
      UpdateELData(latest);
      RefreshELInfo();
    } else {
      UpdateADData(latest);
      RefreshADInfo();
    }
    viewData_->nUpdated = 1;
    return 1;
  }
  if (!IsColourKind()) return CSovBaseView::UpdateData(full);
  CChromixApp* app = ColourApp();
  if (!app || !control_ || !viewData_) return 0;
  if (Kind() == kKindChromaticity) BuildXyGraph(&app->DataPool(), control_->nGroup, control_->nCurrentFrame);
  else BuildLabGraph(&app->DataPool(), control_->nGroup, control_->nCurrentFrame);
  UpdateInfoByKind();
  viewData_->nUpdated = 1;
  return 1;
}

// The full rebuild, used when existing points may no longer hold. The DAZU kinds set up their bar
// before the data update; the colour kinds must reset first, or DrawPoints would keep points with
// existing ids where they are.
int CChromixView::BuildByKind() {
  if (IsDazuKind()) {
    if (Kind() == kKindEl) UpdateELInfo();
    else UpdateADInfo();
    return UpdateData(1);
  }
  if (!IsColourKind()) return CSovBaseView::BuildByKind();
  CChromixApp* app = ColourApp();
  if (!app || !control_ || !viewData_) return 0;
  ResetGraph(&app->DataPool(), control_->nGroup);
  return UpdateData(1);
}

void CChromixView::UpdateInfoByKind() {
  ReevaluateIdleSet();
  if (Kind() == kKindEl) RefreshELInfo();
  else if (Kind() == kKindLightDistribution) RefreshADInfo();
  else if (Kind() == kKindChromaticity) UpdateColorInfo();
  else if (Kind() == kKindLightness) UpdateLabInfo();
  else {
    CSovBaseView::UpdateInfoByKind();
    // The sample view's range goes to the window, where the DAZU set's steps read it.
    int i1 = -1, i2 = -1;
    // The range is handed on only when AnalysedRange succeeds, so the starting values of -1 never
    // reach the window.
    double percent = 0.0;
    if (Kind() == 1 && AnalysedRange(&i1, &i2, &percent))
      if (auto* f = dynamic_cast<CSovMesFrm*>(frame_); f && f->Link()) f->Link()->SetAnalysisRange(i1, i2, percent);
  }
}

// Handles the DAZU item lists, the analysis list and the colour bar's commands in turn; whatever
// fits none of them goes to the base class.
void CChromixView::OnInfoCommand(int id, int code) {
  // The item lists of the DAZU bars and the analysis list take the list position.
  if (((id == 3561 && Kind() == kKindEl) || (id == 3593 && Kind() == kKindLightDistribution)) && code == 1) {
    const int position = listPosition(infoBar_.get(), id);
    if (position < 0) return;
    if (id == 3561) SelectElItem(position);
    else SelectAdItem(position);
    return;
  }
  // Without DAZU sets this command falls through to the base class, as 1801 is not among the
  // colour bar's ids either.
  if (id == 1801 && code == 1 && infoBar_ && ColourApp() && ColourApp()->DazuSets()) {
    const int position = listPosition(infoBar_.get(), 1801);
    if (position >= 0) SetAnalysisType(position);
    return;
  }
  CChromixGrpViewData* d = ColourData();
  CSovColorInfoBar* bar = ColourBar();
  if (!d || !bar || (id != 1900 && id != 1901 && id != 1902)) return CSovBaseView::OnInfoCommand(id, code);
  WORD diagram = 0, observer = 0;
  if (!bar->GetDiagramObserver(&diagram, &observer)) return;
  // The bar numbers its two diagrams from 0 in both views, while the stored type runs on: in the
  // lightness view a choice of 1 is stored as 3, Luv.
  const uint16_t type = Kind() == kKindChromaticity ? diagram : static_cast<uint16_t>(diagram + 2);
  // An unchanged choice ends here and spares the full rebuild, which would calculate every point
  // again.
  if (type == d->m_wDiagram && observer == d->m_wObserver) return;
  d->m_wDiagram = type;
  d->m_wObserver = observer;
  if (graph_ && binding_) binding_->SetXYGraphStyle(graph_, type, graphObserver(observer));
  BuildByKind();
}

CChromixGrpViewData* CChromixView::DazuData() const {
  if (!IsDazuKind()) return nullptr;
  return dynamic_cast<CChromixGrpViewData*>(viewData_);
}

// Gives -1 without the application, a colour control or any sets, so a caller that uses it as an
// index must check it, as RefreshDazuViews does.
int CChromixView::DazuSetIndex() const {
  CChromixApp* app = ColourApp();
  auto* c = dynamic_cast<CChromixControl*>(control_);
  if (!app || !c || !app->DazuSets()) return -1;
  return app->AxisContext(c).setIndex;
}

void CChromixView::SetAnalysisType(int position) {
  CChromixApp* app = ColourApp();
  if (!app || !app->DazuSets() || !app->Settings()) return CSovBaseView::SetAnalysisType(position);
  if (!viewData_) return;
  // Looks up the control's view data for the low byte of the kind, so a kind of 0x1001 would lead
  // to that of kind 0x01. It may be null when there is no control.
  CSovMesGrpViewData* kindView =
      control_ ? framework::FindViewData(control_, static_cast<uint16_t>(viewData_->wKind & 0xFF)) : nullptr;
  // The graph is updated only when the free function reports a change with a nonzero result.
  if (colour::SetAnalysisType(viewData_, kindView, app->DazuSets(), DazuSetIndex(), *app->Settings(), position))
    UpdateData(0);
}

void CChromixView::SelectElItem(int position) {
  CChromixApp* app = ColourApp();
  if (!app || !app->Settings() || Kind() != kKindEl) return;
  if (colour::SelectElItem(DazuData(), app->DazuSets(), DazuSetIndex(), *app->Settings(), position)) UpdateData(0);
}

void CChromixView::SelectAdItem(int position) {
  CChromixApp* app = ColourApp();
  if (!app || !app->Settings() || Kind() != kKindLightDistribution) return;
  if (colour::SelectAdItem(DazuData(), app->DazuSets(), DazuSetIndex(), *app->Settings(), position)) UpdateData(0);
}

void CChromixView::RefreshDazuViews() {
  CChromixApp* app = ColourApp();
  const int index = DazuSetIndex();
  if (!app || !app->DazuSets() || index < 0 || index >= app->DazuSets()->Count()) return;
  app->DazuSets()->UpdateViews(index);
}

// The frame is remembered first, even when there is no cursor or line to show it on yet. Cursor 0
// serves as the marker and takes its position from the x value of the first line, so a frame
// beyond that line's points leaves the marker where it is.
void CChromixView::MarkFrame(int frame) {
  if (!IsDazuKind() || frame < 0) return;
  markedFrame_ = frame;
  if (!viewData_ || viewData_->cursors.empty() || viewData_->cursors[0].nID < 0) return;
  tagSOVMES_CURSOR_ATTRIB& marker = viewData_->cursors[0];
  const framework::CGrpLineData* line = dazuLines_ > 0 ? viewData_->GetLine(0) : nullptr;
  if (!line || frame >= static_cast<int>(line->x.size())) return;
  marker.nPoint = frame;
  marker.dPosition = line->x[static_cast<size_t>(frame)];
  // The cursor record above and the graph module's own cursor hold the same index; both must
  // change together.
  if (graph_ && binding_) {
    binding_->UpdateCursorIndex(graph_, marker.nID, frame);
    UpdateGraph(nullptr);
  }
}

LRESULT CChromixView::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg != WM_GRPMOD_LBUTTONUP) return CSovBaseView::WindowProc(msg, wParam, lParam);
  // Read before the base class handles the button release, since that handling may end the drag
  // and clear the state.
  const bool dragged = viewData_ && viewData_->nCursorDrag != 0;
  CSovBaseView::WindowProc(msg, wParam, lParam);
  const uint16_t kind = Kind() & 0xFF00;
  // Only kinds whose high byte is 0x01, 0x10 or 0x20 react to the click, and the release at the
  // end of a cursor drag does not select a frame.
  if (dragged || (kind != 0x100 && kind != 0x1000 && kind != 0x2000) || !viewData_ || !frame_) return 0;
  // A click on the frame cursor of the view: its frame becomes the current one.
  const int x = static_cast<int16_t>(lParam & 0xFFFF), y = static_cast<int16_t>((lParam >> 16) & 0xFFFF);
  // The coordinates are sign-extended from 16 bits, so 0xFFFF is -1 and a release left of or above
  // the window stays negative.
  if (HitTestCursor(x, y) < 0) return 0;
  int index = -1;
  if (!GetCursor(0, nullptr, &index, nullptr) || index < 0) return 0;
  // The data bar counts from 1 and frames from 0: index 4 scrolls the bar to 5 and selects frame
  // 4.
  frame_->SetDataBarScroll(index + 1);
  frame_->SelectFrame(index);
  return 0;
}

}  // namespace orvex::colour
