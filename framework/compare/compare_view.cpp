/*
 * Draws the entries of one view data as curves with two or four cursors, and lists the figures
 * computed between those cursors in a table. CCompareView converts each entry's x into the shown
 * unit, hands the curves to the graph module, reads cursor positions back and stores analysis
 * results in the entries. CGridView reads these results from the same view data, so AnalyzeEntries
 * has to run before UpdateValues. Entry index, table row and name index are the same number
 * throughout. Curve and cursor ids live in the view data, where -1 means not on the graph.
 */
#include "framework/compare/compare_view.h"

#include <QFont>
#include <QFontMetrics>
#include <QInputDialog>
#include <QPainter>
#include <QResizeEvent>
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "framework/numeric/judge.h"
#include "framework/numeric/spectrum.h"
#include "framework/output/print_pieces.h"
#include "platform/cnumber.h"
#include "platform/window.h"

namespace orvex::framework {

namespace {
RECT clientRect(const QWidget* w) { return RECT{0, 0, w->width(), w->height()}; }
const char* unitSymbol(int unit) {
  const char* s = GetUnitSymbol(static_cast<UINT>(unit));
  return s ? s : "";
}
}  // namespace

// ---- CCompareView

CCompareView::CCompareView(QWidget* parent) : QWidget(parent) {
  // The graph is created on this handle, so its mouse and zoom notifications arrive in windowProc.
  hwnd_ = platform::registerWindow(this, [this](HWND, UINT m, WPARAM w, LPARAM l) { return windowProc(m, w, l); });
}

// The graph goes first because it was created on the window handle that is given up next.
CCompareView::~CCompareView() {
  DestroyGraph();
  platform::unregisterWindow(hwnd_);
}

// Needs the view data to be set. A graph made earlier with the same binding is kept and merely
// gets its settings again, so extra takes effect only when a graph is really created.
BOOL CCompareView::CreateGraph(CSovMesSbGraph* binding, WORD kind, int extra) {
  if (!binding || !vd_) return FALSE;
  if (binding != binding_ || !graph_) {
    DestroyGraph();
    binding_ = binding;
    RECT r = clientRect(this);
    graph_ = binding_->CreateGraph(hwnd_, &r, kCompareGraphId, extra);
  }
  vd_->kind = kind;
  if (!graph_) {
    binding_ = nullptr;
    return FALSE;
  }
  const CSovMesGraphParameter& p = vd_->param;
  binding_->SetZoomTracker(graph_, p.nZoomTracker);
  binding_->SetAutoScale(graph_, GRPMOD_AXIS_X, TRUE);
  binding_->SetAutoScale(graph_, GRPMOD_AXIS_Y, TRUE);
  binding_->SetLabel(graph_, GRPMOD_AXIS_X, p.strLabelX.c_str());
  binding_->SetLabel(graph_, GRPMOD_AXIS_Y, p.strLabelY.c_str());
  binding_->SetShowGraphs(graph_, TRUE);
  binding_->SetShowGrid(graph_, p.nGrid);
  binding_->SetShowScales(graph_, p.nGrid);
  binding_->SetShowLabels(graph_, p.nLabels);
  binding_->SetShowCursors(graph_, p.nCursors);
  return TRUE;
}

// ClearGraph runs while the graph still exists, so the ids kept in the view data are reset to -1
// and do not outlive it. binding_ is kept; CreateGraph makes a new graph because graph_ is 0.
int CCompareView::DestroyGraph() {
  if (binding_ && graph_) {
    ClearGraph();
    binding_->DestroyGraph(graph_);
  }
  graph_ = 0;
  return 1;
}

BOOL CCompareView::ClearGraph() {
  if (!binding_ || !graph_ || !vd_) return FALSE;
  for (auto& c : vd_->cursors) c.nID = -1;
  binding_->DeleteAllCursor(graph_);
  binding_->DeleteAllGraph(graph_);
  binding_->DeleteAllMark(graph_);
  // BuildCurrentGraph draws the entries whose curveId is -1; an id left over here would make it
  // take a deleted curve for one still shown.
  for (auto& e : vd_->entries) e->curveId = -1;
  drawX_.clear();
  drawY_.clear();
  return TRUE;
}

// Works on a copy, so the view data's own parameters keep the requested unit and labels. As a side
// effect it sets unitX_ and shiftEx_, which convertX uses for each curve, so it has to run before
// curves are added. Unit 1 stands for channel numbers and is forced for uncalibrated data.
CSovMesGraphParameter CCompareView::prepareAxes(const CSovMesGraphParameter* param) {
  CSovMesGraphParameter copy = param ? *param : vd_->param;
  int ux = 0, uy = 0, uz = 0;
  std::string lx, ly, lz;
  GetAxisInfo(vd_->kind, &ux, &uy, &uz, &lx, &ly, &lz);
  if (!vd_->calibrated) copy.nUnitTypeX = 1;
  if (copy.strLabelX.empty()) copy.strLabelX = lx;
  if (copy.strLabelY.empty()) copy.strLabelY = ly;
  if (copy.strLabelZ.empty()) copy.strLabelZ = lz;
  // The unit is tried on the first entry's x; one that does not convert shows channels.
  unitX_ = copy.nUnitTypeX;
  shiftEx_ = copy.dShiftExX;
  if (unitX_ != 1 && !vd_->entries.empty() && !vd_->entries[0]->x.empty()) {
    // ConvertXUnit works in place, so the trial is made on a copy and the entry's own x stays as
    // it was.
    std::vector<double> trial = vd_->entries[0]->x;
    if (!ConvertXUnit(trial.data(), static_cast<int>(trial.size()), static_cast<UINT>(unitX_), shiftEx_)) unitX_ = 1;
  }
  copy.nUnitTypeX = unitX_;
  return copy;
}

// Falls back to channel numbers for unit 1 and for an array that does not convert. The fallback
// overwrites the whole array, so a partly converted one is not drawn.
void CCompareView::convertX(const std::vector<double>& from, std::vector<double>& to) const {
  to = from;
  if (to.empty()) return;
  if (unitX_ == 1 || !ConvertXUnit(to.data(), static_cast<int>(to.size()), static_cast<UINT>(unitX_), shiftEx_))
    FillChannelNumbers(to.data(), static_cast<int>(to.size()));
}

// Gives null for an index out of range or a curve not converted yet; the analysis then converts
// the entry's x itself.
const std::vector<double>* CCompareView::DrawnX(int entry) const {
  if (entry < 0 || entry >= static_cast<int>(drawX_.size()) || drawX_[static_cast<size_t>(entry)].empty())
    return nullptr;
  return &drawX_[static_cast<size_t>(entry)];
}

// Draws the points x and y have in common: 1024 x values with 1000 y values give 1000 points. An
// entry without points, or one the graph refuses, keeps curveId -1 and is tried again by the next
// BuildCurrentGraph.
BOOL CCompareView::addSeries(int index) {
  CCompareData* e = vd_->GetEntry(index);
  if (!e) return FALSE;
  // The converted arrays are kept per entry, because DrawnX and GetScaleRange read them after the
  // curve has been added.
  if (drawX_.size() < vd_->entries.size()) {
    drawX_.resize(vd_->entries.size());
    drawY_.resize(vd_->entries.size());
  }
  auto& dx = drawX_[static_cast<size_t>(index)];
  auto& dy = drawY_[static_cast<size_t>(index)];
  convertX(e->x, dx);
  dy = e->y;
  int n = static_cast<int>(std::min(dx.size(), dy.size()));
  int id = n > 0 ? binding_->AddGraph(graph_, dx.data(), dy.data(), n) : -1;
  e->curveId = id < 0 ? -1 : id;
  if (id < 0) return FALSE;
  tagSOVMES_PLOT_ATTRIB s{};
  e->GetLineStyle(&s);
  binding_->SetGraphStyle(graph_, id, s.nPenStyle, s.nWidth, s.crColor);
  return TRUE;
}

// Full rebuild: clears the graph, applies the axes, then adds each entry. The cursors are attached
// to the first curve that could be added, which need not be entry 0 when that one is empty.
BOOL CCompareView::BuildEntryGraphs(const CSovMesGraphParameter* param) {
  if (!vd_ || !binding_ || !graph_) return FALSE;
  ClearGraph();
  CSovMesGraphParameter copy = prepareAxes(param);
  ApplyGraphParameter(&copy);
  bool first = true;
  for (int i = 0; i < vd_->GetEntryCount(); ++i) {
    if (!addSeries(i)) continue;
    if (!first) continue;
    first = false;
    const int series = vd_->GetEntry(i)->curveId;
    for (int c = 1; c <= cursorCount(); ++c) {
      tagSOVMES_CURSOR_ATTRIB& a = vd_->cursors[static_cast<size_t>(c)];
      // (ClearGraph took every cursor off the graph.)
      int id = binding_->AddCursor(graph_, series, GRPMOD_AXIS_X, a.dPosition);
      a.nID = id;
      if (id < 0) continue;
      binding_->SetCursorStyle(graph_, id, GRPMOD_PS_SOLID, 0, a.crColor);
      // The stored point index is applied after the position given to AddCursor, so the index has
      // the last word.
      binding_->UpdateCursorIndex(graph_, id, a.nPoint);
    }
  }
  // The cursors drew themselves over the picture of the first curve alone: the whole graph
  // is drawn again with every curve.
  binding_->SetShowGraphs(graph_, TRUE);
  return TRUE;
}

// Applies axes and labels only; the curves and cursors on the graph are neither cleared nor added.
BOOL CCompareView::BuildEntryGraphs3(const CSovMesGraphParameter* param) {
  if (!vd_ || !binding_ || !graph_) return FALSE;
  CSovMesGraphParameter copy = prepareAxes(param);
  return ApplyGraphParameter(&copy);
}

// Copies the graph's index and position of one cursor, counted from 1, into the view data. A
// cursor that is not on the graph keeps its last stored values.
void CCompareView::readCursor(int which) {
  tagSOVMES_CURSOR_ATTRIB& a = vd_->cursors[static_cast<size_t>(which)];
  if (a.nID < 0) return;
  a.nPoint = binding_->GetCursorIndex(graph_, a.nID);
  a.dPosition = binding_->GetCursorPosition(graph_, a.nID);
}

// Incremental counterpart of BuildEntryGraphs: curves already on the graph stay, and entries with
// curveId -1 are added. Afterwards the cursor state is read back into the view data. The parameter
// is not used.
BOOL CCompareView::BuildCurrentGraph(const CSovMesGraphParameter*) {
  if (!vd_ || !binding_ || !graph_) return FALSE;
  for (int i = 0; i < vd_->GetEntryCount(); ++i)
    if (vd_->GetEntry(i)->curveId == -1) addSeries(i);
  if (vd_->FourCursors()) {
    // The stored point indexes once (until a quantum-yield set is loaded again), else the
    // indexes the graph reports; each clamped to the first entry's points.
    const bool stored = vd_->nCursorPosNextUse && !vd_->nCursorPosUsed;
    const CCompareData* first = vd_->GetEntry(0);
    const int points = first ? static_cast<int>(std::min(first->x.size(), first->y.size())) : 0;
    for (int c = 1; c <= 4; ++c) {
      tagSOVMES_CURSOR_ATTRIB& a = vd_->cursors[static_cast<size_t>(c)];
      if (a.nID < 0) continue;
      // nCursorPosVal counts from 0 while the cursors count from 1, hence c - 1.
      int index = stored ? vd_->nCursorPosVal[c - 1] : binding_->GetCursorIndex(graph_, a.nID);
      // With 512 points a stored index of 600 becomes 511. Without points there is no valid range
      // to clamp to, so the index is passed on unchanged.
      if (points > 0) index = std::clamp(index, 0, points - 1);
      binding_->UpdateCursorIndex(graph_, a.nID, index);
      readCursor(c);
      // The stored indexes count as used once the fourth cursor has taken its own. If that cursor
      // is not on the graph, they remain due for the next call.
      if (stored && c == 4) vd_->nCursorPosUsed = 1;
    }
    // Cursors never placed (all at the first point) are fitted into the shown range.
    if (!stored && std::all_of(vd_->cursors.begin() + 1, vd_->cursors.begin() + 5,
                               [](const tagSOVMES_CURSOR_ATTRIB& a) { return a.nPoint == 0; }))
      FitCursors();
    return TRUE;
  }
  readCursor(1);
  readCursor(2);
  // Both cursors at point 0 is taken as never placed, so they are spread over the shown range.
  if (vd_->cursors[1].nPoint == 0 && vd_->cursors[2].nPoint == 0) FitCursors();
  binding_->SetShowGraphs(graph_, TRUE);  // the new curves are drawn
  return TRUE;
}

// A null rectangle means the whole widget.
BOOL CCompareView::UpdateGraph(const RECT* rect) {
  if (!binding_ || !graph_) return FALSE;
  return binding_->UpdateGraph(graph_, rect ? *rect : clientRect(this));
}

// Sends the display settings to the graph without changing the view data. The rebuild methods pass
// the copy from prepareAxes, whose x unit is already known to suit the first entry. nGrid switches
// the grid and the scales together.
BOOL CCompareView::ApplyGraphParameter(const CSovMesGraphParameter* p) {
  if (!p || !vd_ || !binding_ || !graph_) return FALSE;
  binding_->SetTitle(graph_, p->strTitle.c_str());
  binding_->SetShowGraphs(graph_, TRUE);
  binding_->SetShowGrid(graph_, p->nGrid);
  binding_->SetShowScales(graph_, p->nGrid);
  binding_->SetShowLabels(graph_, p->nLabels);
  binding_->SetShowCursors(graph_, p->nCursors);
  binding_->SetLabel(graph_, GRPMOD_AXIS_X, p->strLabelX.c_str());
  binding_->SetUnit(graph_, GRPMOD_AXIS_X, unitSymbol(p->nUnitTypeX));
  binding_->ReverseScale(graph_, GRPMOD_AXIS_X, p->nReverseX);
  if (p->nScaleFixedX) {
    // Automatic scaling is switched off before the limits are set, the same order as in SetScale
    // and ScrollGraph.
    binding_->SetAutoScale(graph_, GRPMOD_AXIS_X, FALSE);
    binding_->SetFixedScale(graph_, GRPMOD_AXIS_X, p->dScaleFixedMinX, p->dScaleFixedMaxX);
  } else {
    binding_->SetAutoScale(graph_, GRPMOD_AXIS_X, TRUE);
  }
  binding_->SetLabel(graph_, GRPMOD_AXIS_Y, p->strLabelY.c_str());
  binding_->SetUnit(graph_, GRPMOD_AXIS_Y, unitSymbol(p->nUnitTypeY));
  if (p->nScaleFixedY) {
    binding_->SetAutoScale(graph_, GRPMOD_AXIS_Y, FALSE);
    binding_->SetFixedScale(graph_, GRPMOD_AXIS_Y, p->dScaleFixedMinY, p->dScaleFixedMaxY);
  } else {
    binding_->SetAutoScale(graph_, GRPMOD_AXIS_Y, TRUE);
  }
  binding_->SetScaleType(graph_, GRPMOD_AXIS_Y, p->nAxisModeY);
  return TRUE;
}

// Each output pointer may be null. Kinds below 256 report the parameters as they stand; for higher
// kinds the units are derived and the labels follow from them. A higher kind in a two-cursor view
// writes nothing yet returns TRUE, so callers should initialise their variables as prepareAxes
// does.
BOOL CCompareView::GetAxisInfo(WORD kind, int* x, int* y, int* z, std::string* lx, std::string* ly,
                               std::string* lz) const {
  if (!vd_) return FALSE;
  if (kind < 256) {
    const CSovMesGraphParameter& p = vd_->param;
    if (x) *x = p.nUnitTypeX;
    if (y) *y = p.nUnitTypeY;
    if (z) *z = p.nUnitTypeZ;
    if (lx) *lx = p.strLabelX;
    if (ly) *ly = p.strLabelY;
    if (lz) *lz = p.strLabelZ;
  } else if (vd_->FourCursors() && kind < 0x300) {
    // The four-cursor time profile (its quantity code in the low byte) and 3-D view.
    const CSovMesGraphParameter& p = vd_->param;
    int ux = p.nUnitTypeX, uy = p.nUnitTypeY, uz = 12;
    if (kind < 0x200) {
      ux = 12;
      // The low byte is the quantity code: kind 0x102 passes code 2.
      uy = TwoRangeProfileYUnit(kind & 0xFF, p.nUnitTypeX, p.nUnitTypeY, p.nUnitTypeY, true);
      uz = 0;
    }
    StoreAxisInfo(ux, uy, uz, x, y, z, lx, ly, lz);
  }
  return TRUE;
}

// Looks up the label of each unit and skips null outputs; a unit without a label gives an empty
// string.
void CCompareView::StoreAxisInfo(int ux, int uy, int uz, int* x, int* y, int* z, std::string* lx, std::string* ly,
                                 std::string* lz) {
  auto label = [](int unit) {
    const char* s = GetUnitLabel(static_cast<UINT>(unit));
    return std::string(s ? s : "");
  };
  if (x) *x = ux;
  if (y) *y = uy;
  if (z) *z = uz;
  if (lx) *lx = label(ux);
  if (ly) *ly = label(uy);
  if (lz) *lz = label(uz);
}

// windowProc reads a result of 0 or more as a hit. Since 0 is also returned when there is no
// graph, that caller tests graph_ as well.
int CCompareView::HitTestCursor(int x, int y) {
  if (!binding_ || !graph_) return 0;
  return binding_->GetOnCursor(graph_, x, y);
}

// Fills each entry's analysis, or its ranges with four cursors, for the stretch between the
// cursors. Needs a view data with a nonzero kind, but no graph. The table shows the new figures
// after CGridView::UpdateValues.
BOOL CCompareView::AnalyzeEntries(const CSovMesGraphParameter* param) {
  if (!vd_ || !vd_->kind) return FALSE;
  const CSovMesGraphParameter& p = param ? *param : vd_->param;
  uint16_t request = 0;
  // Any one of the three shown peak values requests the whole peak analysis, since they come from
  // the same pass; the trough values work alike.
  if (p.nInfPeakCnt || p.nInfPeakWavLen || p.nInfPeakFWHM) request |= ANALYZE_PEAKWIDTH;
  if (p.nInfTroughCnt || p.nInfTroughWavLen || p.nInfTroughFWHM) request |= ANALYZE_TROUGHWIDTH;
  if (p.nInfWavLenAt) request |= ANALYZE_LEVEL;
  if (vd_->FourCursors()) return analyzeTwoRanges(p, request);
  int i1 = 0, i2 = 0;
  if (binding_ && graph_) {
    // The graph is asked first because nPoint is refreshed by readCursor and can lag behind a
    // cursor that has since moved on the graph.
    i1 = binding_->GetCursorIndex(graph_, vd_->cursors[1].nID);
    i2 = binding_->GetCursorIndex(graph_, vd_->cursors[2].nID);
  } else {
    i1 = vd_->cursors[1].nPoint;
    i2 = vd_->cursors[2].nPoint;
  }
  std::vector<double> converted;
  for (int i = 0; i < vd_->GetEntryCount(); ++i) {
    CCompareData* e = vd_->GetEntry(i);
    const std::vector<double>* x = DrawnX(i);
    if (!x) {
      convertX(e->x, converted);
      // x points into the shared buffer, which the next undrawn entry overwrites, so it must not
      // be kept beyond this pass of the loop.
      x = &converted;
    }
    int n = static_cast<int>(std::min(x->size(), e->y.size()));
    // The old result is wiped before the request flags are set, so values of an earlier request
    // cannot remain.
    std::memset(&e->analysis, 0, sizeof e->analysis);
    e->analysis.flags = request;
    AnalyzeRange(x->data(), e->y.data(), n, i1, i2, p.nInfWavLenVal, &e->analysis);
  }
  return TRUE;
}

// Four-cursor form of AnalyzeEntries: cursors 1 and 2 bound the first range, 3 and 4 the second.
// It writes ranges and leaves analysis alone; ComputeQuantumYields builds on these results.
BOOL CCompareView::analyzeTwoRanges(const CSovMesGraphParameter& p, uint16_t request) {
  int index[4] = {0, 0, 0, 0};
  for (int c = 0; c < 4; ++c) {
    const tagSOVMES_CURSOR_ATTRIB& a = vd_->cursors[static_cast<size_t>(c + 1)];
    index[c] = binding_ && graph_ ? binding_->GetCursorIndex(graph_, a.nID) : a.nPoint;
  }
  std::vector<double> converted;
  for (int i = 0; i < vd_->GetEntryCount(); ++i) {
    CCompareData* e = vd_->GetEntry(i);
    const std::vector<double>* x = DrawnX(i);
    if (!x) {
      convertX(e->x, converted);
      x = &converted;
    }
    const int n = static_cast<int>(std::min(x->size(), e->y.size()));
    std::memset(&e->ranges, 0, sizeof e->ranges);
    e->ranges.flags = request;
    AnalyzeTwoRanges(x->data(), e->y.data(), n, index[0], index[1], index[2], index[3], p.nInfWavLenVal, &e->ranges);
  }
  return TRUE;
}

BOOL CCompareView::SetZoomTracker(BOOL on) { return binding_ && graph_ && binding_->SetZoomTracker(graph_, on); }
BOOL CCompareView::ShowLabels(BOOL on) { return binding_ && graph_ && binding_->SetShowLabels(graph_, on); }
BOOL CCompareView::ShowCursors(BOOL on) { return binding_ && graph_ && binding_->SetShowCursors(graph_, on); }
BOOL CCompareView::ShowGrid(BOOL on) {
  if (!binding_ || !graph_) return FALSE;
  binding_->SetShowGrid(graph_, on);
  return binding_->SetShowScales(graph_, on);
}

// An axis is fixed when its flag is set and its two limits, lower one first, are given; a set flag
// with a null range means automatic. The mode is also noted in the view data, so the next
// ApplyGraphParameter keeps it.
BOOL CCompareView::SetScale(BOOL xFixed, const double* xr, BOOL yFixed, const double* yr) {
  if (!binding_ || !graph_ || !vd_) return FALSE;
  CSovMesGraphParameter& p = vd_->param;
  if (xFixed && xr) {
    binding_->SetAutoScale(graph_, GRPMOD_AXIS_X, FALSE);
    binding_->SetFixedScale(graph_, GRPMOD_AXIS_X, xr[0], xr[1]);
    p.nScaleFixedX = 1;
  } else {
    binding_->SetAutoScale(graph_, GRPMOD_AXIS_X, TRUE);
    p.nScaleFixedX = 0;
  }
  if (yFixed && yr) {
    binding_->SetAutoScale(graph_, GRPMOD_AXIS_Y, FALSE);
    binding_->SetFixedScale(graph_, GRPMOD_AXIS_Y, yr[0], yr[1]);
    p.nScaleFixedY = 1;
  } else {
    binding_->SetAutoScale(graph_, GRPMOD_AXIS_Y, TRUE);
    p.nScaleFixedY = 0;
  }
  return TRUE;
}

// For a shown range of 200 to 1000 the cursors 1 to 4 go to 480, 720, 400 and 800. Element 0 of
// the table is a filler, as cursors count from 1.
BOOL CCompareView::FitCursors() {
  if (!binding_ || !graph_ || !vd_) return FALSE;
  double lo = 0, hi = 0;
  if (!binding_->GetFixedScale(graph_, GRPMOD_AXIS_X, &lo, &hi)) return FALSE;
  // Cursors 1 and 2 at 35 % and 65 % of the shown range; cursors 3 and 4 at 25 % and 75 %.
  const double at[5] = {0, lo + 0.35 * (hi - lo), lo + 0.65 * (hi - lo), 0.75 * lo + 0.25 * hi, 0.25 * lo + 0.75 * hi};
  for (int c = 1; c <= cursorCount(); ++c) {
    tagSOVMES_CURSOR_ATTRIB& a = vd_->cursors[static_cast<size_t>(c)];
    if (a.nID < 0) continue;
    binding_->UpdateCursorPosition(graph_, a.nID, at[c]);
    // Read back at once, so the view data holds the point and position the graph settled on rather
    // than the requested one.
    readCursor(c);
  }
  return TRUE;
}

// Finds the y limits of the drawn points whose x lies in the shown range, over all curves. If no
// point lies there, mn stays at DBL_MAX, which ScrollGraph tests for.
BOOL CCompareView::GetScaleRange(double* mn, double* mx) const {
  if (!binding_ || !graph_ || !vd_ || !mn || !mx) return FALSE;
  double lo = 0, hi = 0;
  binding_->GetFixedScale(graph_, GRPMOD_AXIS_X, &lo, &hi);
  *mn = DBL_MAX;
  *mx = 0;
  for (size_t i = 0; i < drawX_.size(); ++i) {
    const auto& x = drawX_[i];
    const auto& y = drawY_[i];
    for (size_t j = 0; j < std::min(x.size(), y.size()); ++j)
      if (x[j] >= lo && x[j] <= hi) {
        *mn = std::min(*mn, y[j]);
        *mx = std::max(*mx, y[j]);
      }
  }
  return TRUE;
}

// Moves the shown range by a tenth of its width: directions 0 and 1 lower and raise x, 2 and 3 do
// so for y. An x range of 200 to 1000 becomes 280 to 1080 in direction 1. After an x step the y
// scale is fitted to the points now in view.
BOOL CCompareView::ScrollGraph(int direction) {
  if (!binding_ || !graph_ || !vd_) return FALSE;
  double x0, x1, y0, y1;
  if (!binding_->GetFixedScale(graph_, GRPMOD_AXIS_X, &x0, &x1) || !binding_->GetFixedScale(graph_, GRPMOD_AXIS_Y, &y0, &y1))
    return FALSE;
  double dx = (x1 - x0) * 0.1, dy = (y1 - y0) * 0.1;
  switch (direction) {
    case 0: x0 -= dx; x1 -= dx; break;
    case 1: x0 += dx; x1 += dx; break;
    case 2: y0 -= dy; y1 -= dy; break;
    case 3: y0 += dy; y1 += dy; break;
    default: return FALSE;
  }
  CSovMesGraphParameter& p = vd_->param;
  binding_->SetAutoScale(graph_, GRPMOD_AXIS_X, FALSE);
  binding_->SetAutoScale(graph_, GRPMOD_AXIS_Y, FALSE);
  if (direction <= 1) p.nScaleFixedX = 1;
  else p.nScaleFixedY = 1;
  binding_->SetFixedScale(graph_, GRPMOD_AXIS_X, x0, x1);
  if (direction >= 2) {
    binding_->SetFixedScale(graph_, GRPMOD_AXIS_Y, y0, y1);
  } else {
    double mn, mx;
    GetScaleRange(&mn, &mx);
    // With no point in view, x returns to the limits last stored in the parameters. Where the
    // points share a single y value, the y scale is left alone, because equal limits would span no
    // range.
    if (mn == DBL_MAX) binding_->SetFixedScale(graph_, GRPMOD_AXIS_X, p.dScaleFixedMinX, p.dScaleFixedMaxX);
    else if (mn != mx) binding_->SetFixedScale(graph_, GRPMOD_AXIS_Y, mn, mx);
  }
  // The limits now in force are stored, so a later ApplyGraphParameter and the fallback above work
  // from them.
  binding_->GetFixedScale(graph_, GRPMOD_AXIS_X, &p.dScaleFixedMinX, &p.dScaleFixedMaxX);
  binding_->GetFixedScale(graph_, GRPMOD_AXIS_Y, &p.dScaleFixedMinY, &p.dScaleFixedMaxY);
  UpdateGraph(nullptr);
  return TRUE;
}

int CCompareView::DrawLegendLine(QPainter* painter, const RECT* rect, const tagSOVMES_PLOT_ATTRIB& style,
                                 double value, const char* unit) {
  if (!painter || !rect) return 0;
  // The qualifier is needed: inside the class the plain name finds this member, which hides the
  // free function.
  return framework::DrawLegendLine(painter, PrintRect(*rect), CurvePen{style.nPenStyle, style.nWidth, style.crColor},
                                   value, unit);
}

BOOL CCompareView::PrintGraph(QPainter* painter, const RECT* rect) {
  if (!binding_ || !graph_ || !painter || !rect) return FALSE;
  // The painter's address travels as the graph module's device handle, so this must be the painter
  // the binding expects and it has to stay active during the call.
  return binding_->PrintGraph(graph_, reinterpret_cast<GRPMOD_DC>(painter), *rect);
}

void CCompareView::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  UpdateGraph(nullptr);
}

// Handles the graph's notifications. A press on a cursor sets the drag flag, moves are passed to
// onCursorDrag while it is set, and the release clears it.
LRESULT CCompareView::windowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (!vd_) return 0;
  switch (msg) {
    case WM_GRPMOD_LBUTTONDOWN: {
      // The casts to 16 bits keep the sign of each coordinate: a low word of 0xFFFE is -2, not
      // 65534.
      int x = static_cast<int16_t>(lParam & 0xFFFF), y = static_cast<int16_t>((lParam >> 16) & 0xFFFF);
      // While the zoom tracker is on, a press belongs to the zoom rectangle and starts no cursor
      // drag.
      if (!vd_->param.nZoomTracker && HitTestCursor(x, y) >= 0 && graph_) vd_->drag = 1;
      return 0;
    }
    case WM_GRPMOD_LBUTTONDBLCLK:
      if (onDoubleClick) onDoubleClick();
      return 0;
    case WM_GRPMOD_LBUTTONUP:
      vd_->drag = 0;
      return 0;
    case WM_GRPMOD_MOUSEMOVE:
      if (vd_->drag && onCursorDrag) onCursorDrag(wParam, lParam);
      return 0;
    case WM_GRPMOD_ZOOM: {
      if (!binding_ || !graph_) return 0;
      CSovMesGraphParameter& p = vd_->param;
      double a, b;
      if (binding_->GetFixedScale(graph_, GRPMOD_AXIS_X, &a, &b)) {
        // The lower limit is stored first, whichever way round the graph reports the two ends.
        p.dScaleFixedMinX = std::min(a, b);
        p.dScaleFixedMaxX = std::max(a, b);
      }
      if (binding_->GetFixedScale(graph_, GRPMOD_AXIS_Y, &a, &b)) {
        p.dScaleFixedMinY = std::min(a, b);
        p.dScaleFixedMaxY = std::max(a, b);
      }
      // Both axes count as fixed after a zoom; otherwise the next ApplyGraphParameter would return
      // them to automatic scaling.
      p.nScaleFixedX = p.nScaleFixedY = 1;
      return 0;
    }
    default:
      return 0;
  }
}

// ---- CGridView

namespace {
// The order is shared by kColumnWidths and by the values array in UpdateValues, where value c
// fills column c + 1. Column 0 holds the entry name. A column moved here has to move in those
// places too.
const char* const kColumnTitles[kGridColumns] = {
    "N o.",        "Cursor1",     "Cursor2",      "Area",        "Peak Wavelength", "Peak Count",
    "Peak FWHM",   "Trough Wavelength", "Trough Count", "Trough FWHM", "Wavelength At"};
const int kColumnWidths[kGridColumns] = {35, 60, 60, 65, 100, 75, 75, 110, 85, 85, 90};
}  // namespace

namespace {
// The four-cursor set, tied in the same way to kQuantumYieldWidths and to the values array in
// updateQuantumYields.
const char* const kQuantumYieldTitles[kQuantumYieldColumns] = {
    "N o.", "Cursor1-2", "Cursor3-4", "QuantumYield", "Peak Wavelength", "Peak Count",
    "Peak FWHM", "Peak Wavelength", "Peak Count", "Peak FWHM"};
const int kQuantumYieldWidths[kQuantumYieldColumns] = {35, 180, 180, 100, 100, 75, 75, 100, 75, 75};
bool fourCursors(const CCompareViewData* vd) { return vd && vd->FourCursors(); }
}  // namespace

// Entry 0 is the reference for the others, and the ranges must have been analysed before. With
// reference values 100, 10 and 200 and an entry of 60 and 30, the yield is (30 - 10) / (100 - 60)
// * 0.5 + 0.05 = 0.30. A view data without entries is no error.
BOOL ComputeQuantumYields(CCompareViewData* vd) {
  if (!vd) return FALSE;
  CCompareData* ref = vd->GetEntry(0);
  if (!ref) return TRUE;
  ref->ranges.quantumYield = 0.0;
  const double l0 = ref->ranges.weighted1, e0 = ref->ranges.weighted2, r0 = ref->ranges.weightedAll;
  for (int i = 1; i < vd->GetEntryCount(); ++i) {
    tagSOVMES_RANGE_RESULT& r = vd->GetEntry(i)->ranges;
    const double a = l0 / r0, b = e0 / r0;
    const double qy = ((r.weighted2 - e0) / (l0 - r.weighted1)) * a + b;
    // A zero divisor, such as an entry equal to the reference in the first range, gives no finite
    // number; it is stored as NaN and shown as dashes.
    r.quantumYield = std::isfinite(qy) ? qy : std::nan("");
  }
  return TRUE;
}

// The reference row stays blank because its yield is not a result; other rows show two decimals.
std::string QuantumYieldCell(int entry, double value) {
  if (entry == 0) return {};
  if (!std::isfinite(value)) return "---";
  std::string cell;
  platform::appendFixedC(cell, value, 2);
  return cell;
}

const char* CGridView::ColumnTitle(int column) {
  return column >= 0 && column < kGridColumns ? kColumnTitles[column] : "";
}

CGridView::CGridView(QWidget* parent) : QWidget(parent) {
  // A double click in the list arrives on this handle and starts the renaming.
  hwnd_ = platform::registerWindow(this, [this](HWND, UINT m, WPARAM, LPARAM) -> LRESULT {
    if (m == kListDoubleClick) Rename();
    return 0;
  });
  // Kept in a function member, so another dialog can take its place. It must return false on
  // cancel; Rename then leaves the entry as it is.
  renameDialog = [this](std::string& name) {
    bool ok = false;
    QString s = QInputDialog::getText(this, QString(), QString(), QLineEdit::Normal, QString::fromStdString(name), &ok);
    if (ok) name = s.toStdString();
    return ok;
  };
}

CGridView::~CGridView() {
  DestroyList();
  platform::unregisterWindow(hwnd_);
}

void CGridView::FitColumns() {
  if (list_) list_->FitColumnsToText(widths_);
}

// The view data decides between the two column sets, so it has to be set before CreateList. The
// argument is not used.
int CGridView::InitColumnWidths(int) {
  if (fourCursors(vd_)) {
    widths_.assign(kQuantumYieldWidths, kQuantumYieldWidths + kQuantumYieldColumns);
    return 1;
  }
  widths_.assign(kColumnWidths, kColumnWidths + kGridColumns);
  return 1;
}

// Replaces any earlier list by an empty one and chooses the widths; the columns and rows come from
// InsertColumns and AddNewRows.
BOOL CGridView::CreateList(int kind) {
  DestroyList();
  list_ = new CListViewEx(this);
  list_->setObjectName(QString::number(kGridListId));
  list_->setGeometry(0, 0, width(), height());
  InitColumnWidths(kind);
  list_->show();
  return TRUE;
}

BOOL CGridView::ClearList() {
  if (!list_) return FALSE;
  // The row colours are dropped from the last row up, so removing one cannot shift the index of
  // those still to come.
  for (int r = list_->RowCount() - 1; r >= 0; --r) list_->RemoveRowTextColor(r);
  list_->DeleteAllRows();
  list_->DeleteAllColumns();
  return TRUE;
}

BOOL CGridView::InsertColumns() {
  if (!list_) return FALSE;
  if (fourCursors(vd_)) {
    for (int c = 0; c < kQuantumYieldColumns; ++c)
      list_->InsertColumn(c, kQuantumYieldTitles[c],
                          c < static_cast<int>(widths_.size()) ? widths_[static_cast<size_t>(c)] : 75);
    return TRUE;
  }
  for (int c = 0; c < kGridColumns; ++c)
    list_->InsertColumn(c, kColumnTitles[c], c < static_cast<int>(widths_.size()) ? widths_[static_cast<size_t>(c)] : 60);
  return TRUE;
}

// Appends rows for entries beyond the present row count and leaves existing rows alone. After an
// entry has been removed or the comparison replaced, the list must be cleared first, or rows and
// entries no longer match. Without a manager, rows are numbered from 1.
BOOL CGridView::AddNewRows() {
  if (!vd_ || !list_) return FALSE;
  for (int i = list_->RowCount(); i < vd_->GetEntryCount(); ++i) {
    list_->InsertRow(i, mng_ ? mng_->GetName(i) : std::to_string(i + 1));
    list_->AddRowTextColor(vd_->GetEntry(i)->GetLineColor(), i == 0);
  }
  return TRUE;
}

BOOL CGridView::updateQuantumYields() {
  // Done before the list is tested, so the yields are stored in the entries even when no table
  // exists.
  ComputeQuantumYields(vd_);
  if (!list_) return TRUE;
  // Uncalibrated data is labelled with unit 1, the channel numbers that prepareAxes forces for it.
  const int unit = vd_->calibrated ? vd_->param.nUnitTypeX : 1;
  if (const CCompareData* first = vd_->GetEntry(0)) {
    const tagSOVMES_RANGE_RESULT& r = first->ranges;
    list_->SetColumnTitle(1, platform::strformatC("%s: %.*lf - %.*lf(%s)", kQuantumYieldTitles[1], 2, r.x1, 2, r.x2,
                                                  unitSymbol(unit)));
    list_->SetColumnTitle(2, platform::strformatC("%s: %.*lf - %.*lf(%s)", kQuantumYieldTitles[2], 2, r.x3, 2, r.x4,
                                                  unitSymbol(unit)));
  }
  std::string cell;
  // Both counts bound the loop, as entries may have been added for which AddNewRows has not yet
  // made a row.
  for (int i = 0; i < vd_->GetEntryCount() && i < list_->RowCount(); ++i) {
    const tagSOVMES_RANGE_RESULT& r = vd_->GetEntry(i)->ranges;
    const double values[9] = {r.weighted1, r.weighted2,  r.quantumYield, r.peak1X,    r.peak1Y,
                              r.peak1Width, r.peak2X,    r.peak2Y,       r.peak2Width};
    for (int c = 0; c < 9; ++c) {
      // The yield has its own format: blank for the reference and dashes for a value that is not
      // finite.
      if (c == 2) {
        cell = QuantumYieldCell(i, values[c]);
      } else {
        cell.clear();
        platform::appendFixedC(cell, values[c], 2);
      }
      list_->SetItemText(i, c + 1, cell);
    }
  }
  return TRUE;
}

// Rewrites the cells of existing rows from the stored analysis and puts the cursor positions into
// the titles of columns 1 and 2. It neither analyses nor adds rows, so AnalyzeEntries and
// AddNewRows come first.
BOOL CGridView::UpdateValues() {
  if (!vd_) return FALSE;
  if (fourCursors(vd_)) return updateQuantumYields();
  if (!list_) return TRUE;
  const int unit = vd_->calibrated ? vd_->param.nUnitTypeX : 1;
  double x1 = 0, x2 = 0;
  // The titles change only when both cursor values can be had from the first entry; otherwise they
  // keep their former text.
  if (vd_->GetFirstEntryValue(FALSE, &x1) && vd_->GetFirstEntryValue(TRUE, &x2)) {
    list_->SetColumnTitle(1, platform::strformatC("%s: %.*lf(%s)", kColumnTitles[1], 2, x1, unitSymbol(unit)));
    list_->SetColumnTitle(2, platform::strformatC("%s: %.*lf(%s)", kColumnTitles[2], 2, x2, unitSymbol(unit)));
  }
  std::string cell;
  for (int i = 0; i < vd_->GetEntryCount() && i < list_->RowCount(); ++i) {
    const tagSOVMES_RANGE_ANALYSIS& a = vd_->GetEntry(i)->analysis;
    // Column 10: the first wavelength at the level of the level analysis.
    const double values[10] = {a.y1,          a.y2,      a.area,        a.peakX,     a.peakY,
                               a.peakWidth,   a.troughX, a.troughY,     a.troughWidth, a.levelLeftX};
    for (int c = 0; c < 10; ++c) {
      cell.clear();
      platform::appendFixedC(cell, values[c], 2);
      list_->SetItemText(i, c + 1, cell);
    }
  }
  return TRUE;
}

int CGridView::GetSelectedItem(BOOL visibleOnly) const { return list_ ? list_->GetFirstSelectedRow(visibleOnly) : -1; }

int CGridView::GetSelection(BOOL visibleOnly, int* flags, int count) const {
  if (!list_) return -1;
  return list_->GetSelectionFlags(visibleOnly, flags, count);
}

// Draws the border with the caller's pen, then the text in its own colour, starting a quarter of
// the height down. save and restore keep that colour from the next border.
BOOL CGridView::DrawCell(QPainter* p, const QRect& r, const std::string& text, COLORREF colour) {
  if (!p) return FALSE;
  p->drawRect(r);
  QRect t = r.adjusted(0, r.height() / 4, 0, r.height() / 4);
  p->save();
  // A COLORREF holds red in its lowest byte, so 0x0000FF is red and 0xFF0000 blue.
  p->setPen(QColor(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF));
  p->drawText(t, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, QString::fromStdString(text));
  p->restore();
  return TRUE;
}

// Measures the columns, shrinking the font until they fit, then draws the title row and the value
// rows. Without a list only the standard titles are printed.
BOOL CGridView::Print(QPainter* p, const RECT* rect) {
  if (!p || !rect) return FALSE;
  const int columns = list_ ? std::max(1, list_->ColumnCount()) : kGridColumns;
  const int rows = list_ ? list_->RowCount() : 0;
  const int horz = p->device() ? p->device()->width() : 600, vert = p->device() ? p->device()->height() : 800;
  auto title = [&](int c) { return QString::fromStdString(list_ ? list_->ColumnTitle(c) : kColumnTitles[c]); };
  const int rw = std::max(1, static_cast<int>(rect->right - rect->left));
  // Each column as wide as its widest value or title word (titles wrap at their blanks);
  // the widths fill the rectangle, and a font too large for that is made smaller.
  int fw = std::max(1, std::min(horz, vert) / (9 * columns));
  std::vector<int> need(static_cast<size_t>(columns));
  QFont font = p->font();
  for (;;) {
    // fw is half the font's pixel size. On a 600 by 800 device with 11 columns it starts at 600 /
    // 99 = 6, a 12-pixel font.
    font.setPixelSize(2 * fw);
    const QFontMetrics m(font, p->device());
    int total = 0;
    for (int c = 0; c < columns; ++c) {
      int widest = 0;
      for (const QString& word : title(c).split(' ', Qt::SkipEmptyParts)) widest = std::max(widest, m.horizontalAdvance(word));
      for (int r = 0; r < rows; ++r)
        widest = std::max(widest, m.horizontalAdvance(QString::fromStdString(list_->ItemText(r, c))));
      need[static_cast<size_t>(c)] = widest + m.averageCharWidth() + 2;
      total += need[static_cast<size_t>(c)];
    }
    // At fw 1 the widths are accepted even if they exceed the rectangle, which ends the search.
    if (total <= rw || fw == 1) {
      // The room left is shared in proportion to the widths.
      const double scale = total > 0 ? static_cast<double>(rw) / total : 1.0;
      int left = 0;
      for (int c = 0; c < columns; ++c) {
        // The last column takes what remains, so rounding leaves no gap at the right edge. With
        // 500 to fill and a total need of 400, a column needing 40 gets 50.
        const int w = c == columns - 1 ? rw - left : static_cast<int>(need[static_cast<size_t>(c)] * std::max(1.0, scale));
        need[static_cast<size_t>(c)] = std::max(1, w);
        left += need[static_cast<size_t>(c)];
      }
      break;
    }
    // Whole-number division lowers any fw above 1 by at least one (6, 5, 4, 3, 2, 1), so the loop
    // always ends.
    fw = std::max(1, fw * 9 / 10);
  }
  p->save();
  p->setFont(font);
  p->setPen(QPen(Qt::black, 0));
  const int h = QFontMetrics(font, p->device()).height();
  int top = rect->top;
  int x = rect->left;
  for (int c = 0; c < columns; ++c) {
    DrawCell(p, QRect(x, top, need[static_cast<size_t>(c)], 4 * h), title(c).toStdString(), 0);
    x += need[static_cast<size_t>(c)];
  }
  top += 4 * h;
  for (int r = 0; r < rows; ++r) {
    // A row that would cross the lower edge is left out together with those after it; no second
    // page is started.
    if (top + 2 * h > rect->bottom) break;
    x = rect->left;
    for (int c = 0; c < columns; ++c) {
      DrawCell(p, QRect(x, top, need[static_cast<size_t>(c)], 2 * h), list_->ItemText(r, c), list_->GetRowTextColor(r));
      x += need[static_cast<size_t>(c)];
    }
    top += 2 * h;
  }
  p->restore();
  return TRUE;
}

// The pointer is cleared because the other methods test it to learn whether a list exists.
int CGridView::DestroyList() {
  delete list_;
  list_ = nullptr;
  return 1;
}

void CGridView::Rename() {
  if (!list_ || !mng_) return;
  int row = list_->GetFirstSelectedRow(FALSE);
  if (row < 0 || row >= list_->RowCount()) return;
  std::string name = mng_->GetName(row);
  if (!renameDialog || !renameDialog(name)) return;
  mng_->SetName(row, name);
  // The name is read back from the manager, since SetName replaces tabs and line ends by blanks
  // and the cell should show what was stored.
  list_->SetItemText(row, 0, mng_->GetName(row));
  FitColumns();
}

void CGridView::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  if (list_) list_->setGeometry(0, 0, width(), height());
}

}  // namespace orvex::framework
