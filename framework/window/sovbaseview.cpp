/*
 * Draws one pane's graph through a graph library binding and keeps what it shows in viewData_.
 * Block values are copied from the memory pool, processed and normalised into line and frame
 * buffers that the library was given by address, so those buffers must outlive the library graphs
 * and keep their size. CreateGraph comes first, then BuildByKind to lay out empty curves, then
 * UpdateData, which picks the refresh by wKind for each new frame, cursor move or setting. Library
 * messages enter through WindowProc, change cursor records or scales, and lead back to UpdateData.
 * Cursor records and library cursors must be kept in step.
 */
#include "framework/window/sovbaseview.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <mutex>

#include "framework/core/sovbaseapp.h"
#include "framework/core/strings.h"
#include "framework/numeric/spectrum.h"
#include "framework/window/sovbasefrm.h"
#include "orvex/grpmod.h"
#include "platform/blocks.h"
#include "platform/window.h"

namespace orvex::framework {
namespace {

constexpr UINT kGraphId = 8192;


// A kind has two parts: the low byte names the spectrum, the high byte the form of the graph.
// 0x102, for example, is a time kind whose low kind is 2, and UpdateData uses that 2 to find the
// spectrum view that supplies the cursors.
int lowKind(uint16_t kind) { return kind & 0xFF; }
bool isTimeKind(uint16_t kind) { return (kind & 0xFF00) == 0x100; }
bool is3DKind(uint16_t kind) { return (kind & 0xFF00) == 0x200; }

}  // namespace

// Registering the widget gives the graph library a handle to send its messages to. The callback
// captures this, so the registration must not outlive the view.
CSovBaseView::CSovBaseView(QWidget* parent) : QWidget(parent) {
  setFocusPolicy(Qt::ClickFocus);
  hwnd_ = platform::registerWindow(this, [this](HWND, UINT msg, WPARAM w, LPARAM l) { return WindowProc(msg, w, l); });
}

// The graph was created on hwnd_, so it is destroyed before that handle is unregistered.
CSovBaseView::~CSovBaseView() {
  DestroyGraph();
  platform::unregisterWindow(hwnd_);
}

// The pointers are kept, not owned. The other methods test them for null before use, so a view
// without a frame, module or control still works in part. pane_ is what the view passes to the
// frame to say which row it is.
void CSovBaseView::Attach(CSovBaseFrm* frame, CSovMesModule* module, CSovMesControl* control, int pane) {
  frame_ = frame;
  module_ = module;
  control_ = control;
  pane_ = pane;
}

void CSovBaseView::ZeroAnalysis() { spectrumAnalysis_ = tagSOVMES_RANGE_ANALYSIS{}; }

CSovBaseApp* CSovBaseView::App() const { return GetSovBaseApp(); }

// Accepts the kinds from 1 to 0xFF except 0x80, which BuildByKind treats as the comparison view.
// Kind 4 passes, 0x104 does not.
bool CSovBaseView::IsSpectrumKind() const {
  uint16_t k = Kind();
  return viewData_ && k < 0x100 && lowKind(k) != 0 && lowKind(k) != 0x80;
}

// Gives the fractions of the visible X range at which FitCursors puts cursors 1 and 2. Without an
// application object the result is 0 and 1, the two ends of the scale. In four-cursor mode
// FitCursors replaces both values.
std::pair<double, double> CSovBaseView::PlacementFractions() {
  CSovBaseApp* app = GetSovBaseApp();
  return app && app->IsOlderBuild() ? std::pair{0.35, 0.65} : std::pair{0.0, 1.0};
}

// The bits are tested from the lowest up and the first one set decides, so kind 6 gives the
// reference block, not the result block. The high byte plays no part: 0x104 gives the same block
// as 4. Kind 1 has none of the tested bits and falls through to the sample block.
int CSovBaseView::KindToBlock(uint16_t kind) const {
  if (kind & 2) return BLOCKKIND_REFERENCE;
  if (kind & 4) return BLOCKKIND_RESULT;
  if (kind & 8) return 13;
  if (kind & 16) return 14;
  return BLOCKKIND_SAMPLE;
}

// Calling this again with the same binding keeps the existing graph and only applies the kind and
// parameters again. A different binding destroys the old graph first, because a graph handle is
// only valid with the binding that made it.
BOOL CSovBaseView::CreateGraph(CSovMesSbGraph* binding, uint16_t kind, int extra) {
  if (!binding || !viewData_) return 0;
  if (binding != binding_) {
    DestroyGraph();
    // A widget may still have no size here, so the rectangle is kept at least one pixel wide and
    // high.
    RECT r{0, 0, std::max(1, width()), std::max(1, height())};
    graph_ = binding->CreateGraph(hwnd_, &r, kGraphId, extra);
    binding_ = binding;
  }
  viewData_->wKind = kind;
  if (!graph_) {
    // Dropping the binding makes the next call with the same one differ from binding_, so creation
    // is tried again rather than skipped.
    binding_ = nullptr;
    return 0;
  }
  const CSovMesGraphParameter& p = viewData_->param;
  binding_->SetJapanese(1);
  binding_->SetZoomTracker(graph_, p.nZoomTracker);
  binding_->SetAutoScale(graph_, GRPMOD_AXIS_X, 1);
  binding_->SetAutoScale(graph_, GRPMOD_AXIS_Y, 1);
  binding_->SetLabel(graph_, GRPMOD_AXIS_X, p.strLabelX.c_str());
  binding_->SetLabel(graph_, GRPMOD_AXIS_Y, p.strLabelY.c_str());
  binding_->SetShowGraphs(graph_, 1);
  binding_->SetShowGrid(graph_, p.nGrid);
  binding_->SetShowScales(graph_, p.nGrid);
  binding_->SetShowLabels(graph_, p.nLabels);
  binding_->SetShowCursors(graph_, p.nCursors);
  Layout();
  return 1;
}

// Both handles are cleared, so a second call, such as the destructor's after an earlier destroy,
// finds nothing to delete. The information bar goes even when there is no graph.
int CSovBaseView::DestroyGraph() {
  infoBar_.reset();
  if (graph_ && binding_) binding_->DestroyGraph(graph_);
  graph_ = 0;
  binding_ = nullptr;
  return 1;
}

// Replaces the bar with the type that suits the kind; 3D kinds have none. The old bar is destroyed
// before the new one is built, so a pointer to it taken earlier is no longer valid after this
// call.
BOOL CSovBaseView::CreateInfoBar(CSovMesGrpViewData* data) {
  if (!data || is3DKind(data->wKind)) return 0;
  int templ = SelectResourceID(isTimeKind(data->wKind) ? 207 : 205);
  // Must be read before the reset below, which would make it false in every case.
  bool hadBar = infoBar_ != nullptr;
  infoBar_.reset();
  // The first bar a view gets takes its shown or hidden state from the control's first view data.
  // A later rebuild keeps this view's own setting.
  if (!hadBar && control_)
    if (CSovMesGrpViewData* first = GetViewDataAt(control_, 0)) data->param.nInfoPanel = first->param.nInfoPanel;
  auto forward = [this](int id, int code) { OnInfoCommand(id, code); };
  if (isTimeKind(data->wKind)) infoBar_ = std::make_unique<CSovTimeInfoBar>(templ, this, forward);
  else infoBar_ = std::make_unique<CSovWaveInfoBar>(templ, this, forward);
  ShowInfoBar(data->param.nInfoPanel);
  return 1;
}

// Visibility decides how Layout splits the width, so Layout has to run after setVisible.
BOOL CSovBaseView::ShowInfoBar(BOOL show) {
  if (!infoBar_) return 0;
  infoBar_->setVisible(show != 0);
  infoBar_->setEnabled(show != 0);
  Layout();
  return 1;
}

// The bar takes a fixed width at the right edge and the graph gets the rest. With a width of 800
// and a bar of 150, the graph spans 0 to 650 and the bar starts at 650.
void CSovBaseView::Layout() {
  int w = width(), h = height();
  int bar = 0;
  // isHidden is false for a bar that was told to show while its parent is not on screen yet,
  // whereas isVisible would also be false then and the bar would get no room.
  if (infoBar_ && !infoBar_->isHidden()) {
    bar = CSovInfoBar::BarWidth();
    infoBar_->setGeometry(w - bar, 0, bar, h);
  }
  if (graph_ && binding_) binding_->UpdateGraph(graph_, RECT{0, 0, std::max(1, w - bar), std::max(1, h)});
}

void CSovBaseView::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  Layout();
}

// The rectangle is in this widget's own coordinates. Without a graph it covers the whole widget,
// with the bar's width included.
RECT* CSovBaseView::GetGraphRect(RECT* out) {
  if (!out) return out;
  int bar = infoBar_ && !infoBar_->isHidden() ? infoBar_->width() : 0;
  *out = graph_ ? RECT{0, 0, width() - bar, height()} : RECT{0, 0, width(), height()};
  return out;
}

// Unlike GetGraphRect, this gives screen coordinates. A missing or hidden bar yields an empty
// rectangle at the origin.
RECT* CSovBaseView::GetInfoBarRect(RECT* out) {
  if (!out) return out;
  if (infoBar_ && !infoBar_->isHidden()) {
    QPoint tl = infoBar_->mapToGlobal(QPoint(0, 0));
    *out = RECT{tl.x(), tl.y(), tl.x() + infoBar_->width(), tl.y() + infoBar_->height()};
  } else {
    *out = RECT{0, 0, 0, 0};
  }
  return out;
}

// Empties the graph but keeps the cursor records. Their ids become -1, which lets PlaceCursors
// create new cursors, while nPoint survives, so the new cursors can return to the same points.
BOOL CSovBaseView::ClearGraph(int) {
  if (!viewData_) return 0;
  for (auto* list : {&viewData_->cursors, &viewData_->peakMarks, &viewData_->troughMarks})
    for (auto& a : *list) a.nID = -1;
  if (graph_ && binding_) {
    binding_->DeleteAllCursor(graph_);
    binding_->DeleteAllGraph(graph_);
    binding_->DeleteAllMark(graph_);
    binding_->DeleteAllGraph(graph_);
  }
  // The library graphs were added with the addresses of these buffers, so they are deleted above
  // before the buffers are released.
  viewData_->ClearList(viewData_->lines);
  viewData_->DeleteList(viewData_->frames, 0);
  return 1;
}

BOOL CSovBaseView::ResetData() {
  if (!viewData_) return 0;
  for (auto& r : viewData_->frames) r->nIndex = -1;
  for (auto& r : viewData_->lines) r->nIndex = -1;
  if (graph_ && binding_) binding_->DeleteAllGraph(graph_);
  return 1;
}

// Writes the parameters to the graph passed in, which need not be the view's own. Whether the Z
// axis is set still depends on this view's kind. nGrid switches both the grid and the scales.
BOOL CSovBaseView::ApplyGraphParameter(CSovMesSbGraph* b, HWND g, const CSovMesGraphParameter& p) {
  if (!b || !g) return 0;
  b->SetTitle(g, p.strTitle.c_str());
  b->SetShowGraphs(g, 1);
  b->SetShowGrid(g, p.nGrid);
  b->SetShowScales(g, p.nGrid);
  b->SetShowLabels(g, p.nLabels);
  b->SetShowCursors(g, p.nCursors);
  b->SetLabel(g, GRPMOD_AXIS_X, p.strLabelX.c_str());
  b->SetUnit(g, GRPMOD_AXIS_X, UnitSymbolOr(p.nUnitTypeX, ""));
  b->ReverseScale(g, GRPMOD_AXIS_X, p.nReverseX);
  // Auto scaling is switched off before the fixed range is given. ApplyFixedScales and SetScale
  // keep the same order.
  if (p.nScaleFixedX) {
    b->SetAutoScale(g, GRPMOD_AXIS_X, 0);
    b->SetFixedScale(g, GRPMOD_AXIS_X, p.dScaleFixedMinX, p.dScaleFixedMaxX);
  } else {
    b->SetAutoScale(g, GRPMOD_AXIS_X, 1);
  }
  b->SetLabel(g, GRPMOD_AXIS_Y, p.strLabelY.c_str());
  b->SetUnit(g, GRPMOD_AXIS_Y, UnitSymbolOr(p.nUnitTypeY, ""));
  if (p.nScaleFixedY) {
    b->SetAutoScale(g, GRPMOD_AXIS_Y, 0);
    b->SetFixedScale(g, GRPMOD_AXIS_Y, p.dScaleFixedMinY, p.dScaleFixedMaxY);
  } else {
    b->SetAutoScale(g, GRPMOD_AXIS_Y, 1);
  }
  b->SetScaleType(g, GRPMOD_AXIS_Y, p.nAxisModeY);
  if (viewData_ && is3DKind(viewData_->wKind)) {
    b->SetLabel(g, GRPMOD_AXIS_Z, p.strLabelZ.c_str());
    b->SetUnit(g, GRPMOD_AXIS_Z, UnitSymbolOr(p.nUnitTypeZ, ""));
  }
  return 1;
}

// The null checks on binding and graph are left to ApplyGraphParameter. The result is 1 even when
// nothing was drawn.
int CSovBaseView::Redraw() {
  if (viewData_) ApplyGraphParameter(binding_, graph_, viewData_->param);
  return 1;
}

BOOL CSovBaseView::BuildGraphs(CSovMesSbMem* pool, int group) {
  if (!viewData_ || !graph_ || !binding_ || !pool) return 0;
  pool_ = pool;
  ClearGraph(0);
  // Units and labels worked out for this group go into a copy, so the settings stored in the view
  // data are not overwritten.
  CSovMesGraphParameter copy = viewData_->param;
  tagGROUPINFO info{};
  if (!pool->GetGroupInformation(group, &info)) return 0;
  int ux = copy.nUnitTypeX, uy = copy.nUnitTypeY, uz = copy.nUnitTypeZ;
  std::string nx, ny, nz;
  GetAxisInfo(control_, viewData_->wKind, &ux, &uy, &uz, &nx, &ny, &nz);
  // A group without wavelengths can only be shown by channel, whatever X unit was chosen.
  if (!info.bWavelength) ux = AXISUNIT_CHANNEL;
  copy.nUnitTypeX = ux;
  copy.nUnitTypeY = uy;
  copy.nUnitTypeZ = uz;
  copy.strLabelX = nx;
  copy.strLabelY = ny;
  copy.strLabelZ = nz;
  ApplyGraphParameter(binding_, graph_, copy);
  const int points = info.wPoints;
  viewData_->SetSize(1, GetMaxBlockCount(&info));
  CGrpLineData* line = viewData_->GetLine(0);
  // Both buffers get their full size before AddGraph, because the library is handed their
  // addresses. Growing them afterwards could move the memory under a graph that is still in use.
  line->x.assign(static_cast<size_t>(points), 0.0);
  FillChannelNumbers(line->x.data(), points);
  line->y.assign(static_cast<size_t>(points), 0.0);
  line->nIndex = binding_->AddGraph(graph_, line->x.data(), line->y.data(), points);
  const CSovMesGraphParameter& p = viewData_->param;
  binding_->SetUnit(graph_, GRPMOD_AXIS_X, UnitSymbolOr(ux, ""));
  binding_->SetUnit(graph_, GRPMOD_AXIS_Y, UnitSymbolOr(uy, ""));
  binding_->SetLabel(graph_, GRPMOD_AXIS_X, p.strLabelX.c_str());
  binding_->SetLabel(graph_, GRPMOD_AXIS_Y, p.strLabelY.c_str());
  // The curve holds only zeros so far, so it stays hidden until a refresh method has filled it and
  // switches the graphs on.
  binding_->SetShowGraphs(graph_, 0);
  binding_->SetShowGrid(graph_, p.nGrid);
  binding_->SetShowScales(graph_, p.nGrid);
  binding_->SetShowLabels(graph_, p.nLabels);
  binding_->SetShowCursors(graph_, p.nCursors);
  return 1;
}

BOOL CSovBaseView::SetGraphData(CSovMesSbMem* pool, int group, uint16_t kind, int frame,
                                const CSovMesGraphParameter& p) {
  if (!viewData_ || !pool) return 0;
  tagGROUPINFO info{};
  if (!pool->GetGroupInformation(group, &info)) return 0;
  const int points = info.wPoints;
  const int count = GetMaxBlockCount(&info);
  const int block = KindToBlock(kind);
  // Cursor indices kept across rebuilds may lie beyond a group that has fewer points now.
  auto clampIndex = [&](int i) { return std::clamp(i, 0, std::max(0, points - 1)); };
  const int c1 = clampIndex(viewData_->cursors.size() > 1 ? viewData_->cursors[1].nPoint : 0);
  const int c2 = clampIndex(viewData_->cursors.size() > 2 ? viewData_->cursors[2].nPoint : 0);
  // With four cursors NormModeY 5 and 6 normalise at cursors 3 and 4.
  const bool four = CursorCount() == 4;
  const int c3 = clampIndex(four && viewData_->cursors.size() > 3 ? viewData_->cursors[3].nPoint : 0);
  const int c4 = clampIndex(four && viewData_->cursors.size() > 4 ? viewData_->cursors[4].nPoint : 0);
  const int frames = std::min(count, static_cast<int>(viewData_->frames.size()));
  // Holds the point index of the peak or trough found in each frame. It stays -1 where the mode
  // does not search for one.
  std::vector<int> extreme(static_cast<size_t>(std::max(0, frames)), -1);
  int largestAt = -1;
  double largest = 0.0;
  const double factor = control_ ? control_->dFactor : 1.0;
  work_.resize(static_cast<size_t>(points));
  for (int i = 0; i < frames; ++i) {
    const double* y = pool->GetBlockDataPtr(group, i, block);
    if (!y) return 0;
    // A worker may be writing the next live frame into this block: copy it whole.
    platform::copyBlock(y, static_cast<size_t>(points), work_.data());
    ProcessYValues(work_.data(), points, p.nUnitTypeY, p.nSmoothing, static_cast<int>(p.dSmoothingCoef), p.nDifferential,
                   static_cast<int>(p.dDifferentialCoef), factor);
    if (p.nNormalizeY && points > 0) {
      int mode = p.nNormModeY;
      if (mode == 0 || mode == 1) {
        int last = c2 < c1 ? c1 : c2;
        int at = c1;
        // Looks for the highest value in mode 0 and the lowest in mode 1. The comparison is
        // strict, so the first of several equal values is kept: with c1 = 2, c2 = 5 and values 3,
        // 7, 7, 1 at points 2 to 5, mode 0 picks point 3.
        for (int k = c1; k <= last; ++k)
          if (mode == 0 ? work_[static_cast<size_t>(k)] > work_[static_cast<size_t>(at)]
                        : work_[static_cast<size_t>(k)] < work_[static_cast<size_t>(at)])
            at = k;
        extreme[static_cast<size_t>(i)] = at;
      } else if (mode == 2) {
        int at = static_cast<int>(std::max_element(work_.begin(), work_.end()) - work_.begin());
        // Remembers where the highest peak of the whole set lies, and that one point then serves
        // for every frame. If frame 0 peaks with 5 at point 10 and frame 1 with 8 at point 12,
        // both are normalised at point 12.
        if (largestAt < 0 || work_[static_cast<size_t>(at)] > largest) {
          largest = work_[static_cast<size_t>(at)];
          largestAt = at;
        }
        extreme[static_cast<size_t>(i)] = at;
      }
    }
    // Values are stored for flagged frames and for the current one. The others are still processed
    // above, because their peaks count in the search of mode 2.
    if (GetFrameFlags(control_, i) || i == frame) viewData_->frames[static_cast<size_t>(i)]->y = work_;
  }
  // Modes 5 and 6 refer to cursors 3 and 4, so with two cursors they leave the values as they are.
  if (p.nNormalizeY && p.nNormModeY <= (four ? 6 : 4)) {
    int previous = 0;
    for (int i = 0; i < frames; ++i) {
      int at = -1;
      switch (p.nNormModeY) {
        case 2: at = largestAt; break;
        case 3: at = c1; break;
        case 4: at = c2; break;
        case 5: at = c3; break;
        case 6: at = c4; break;
        // Modes 0 and 1 end up here. Reference object 0 uses the frame's own extreme, 1 uses that
        // of the current frame for the whole set, and any other value repeats the point used for
        // the frame before, starting with point 0.
        default:
          if (p.nNormRefObj == 0) at = extreme[static_cast<size_t>(i)];
          else if (p.nNormRefObj == 1) at = frame >= 0 && frame < frames ? extreme[static_cast<size_t>(frame)] : -1;
          else at = previous;
          break;
      }
      previous = at;
      CGrpLineData* r = viewData_->frames[static_cast<size_t>(i)].get();
      // A frame without a reference point inside its values stays as it is.
      if (at >= 0 && at < static_cast<int>(r->y.size()))
        NormalizeAt(r->y.data(), static_cast<int>(r->y.size()), at, static_cast<double>(p.nNormVal));
    }
  }
  CGrpLineData* line = viewData_->GetLine(0);
  CGrpLineData* current = viewData_->GetFrameData(frame);
  if (line && current) {
    size_t n = std::min({line->y.size(), current->y.size(), static_cast<size_t>(points)});
    std::copy(current->y.begin(), current->y.begin() + static_cast<std::ptrdiff_t>(n), line->y.begin());
  }
  return 1;
}

// Turns the group's X values into the wanted unit. On false the buffer holds the group's own
// values if a conversion failed, and the caller has to change the unit it displays. Calling it
// with an unchanged point count leaves the buffer at its address.
bool CSovBaseView::FillXValues(std::vector<double>& x, const double* groupX, int points, int unit, double excitation) {
  x.resize(static_cast<size_t>(points));
  std::copy(groupX, groupX + points, x.begin());
  if (unit == AXISUNIT_CHANNEL) return FillChannelNumbers(x.data(), points) != 0;
  if (ConvertXUnit(x.data(), points, static_cast<UINT>(unit), excitation)) return true;
  // A failed conversion may have changed part of the buffer, so the group's values are copied in
  // again.
  std::copy(groupX, groupX + points, x.begin());
  return false;
}

// Counts the cursors that belong to a spectrum, numbered from 1. Record 0 is not included; it is
// the cursor of a time graph. Without an application object the count is 2.
int CSovBaseView::CursorCount() const {
  CSovBaseApp* app = App();
  return app && app->FourCursors() ? 4 : 2;
}

// Makes sure there is one record more than there are cursors, 3 or 5, because record 0 is kept for
// the time graph. Records that exist are kept. The resize may move the vector, so a pointer into
// it must be taken after this call. The caller checks viewData_.
void CSovBaseView::EnsureCursorRecords() {
  if (CursorCount() == 4) {
    // The four-cursor records: cursors 1 and 2 (range 1) red, cursors 3 and 4 (range 2) blue.
    if (viewData_->cursors.size() < 5) {
      // An id of -1 marks a cursor that the library does not have yet; the code tests for it
      // before each use of an id.
      viewData_->cursors.resize(5, tagSOVMES_CURSOR_ATTRIB{-1, 0, 0.0, 0});
      const COLORREF colours[4] = {RGB(255, 0, 0), RGB(255, 0, 0), RGB(0, 0, 255), RGB(0, 0, 255)};
      for (int n = 1; n <= 4; ++n) viewData_->cursors[static_cast<size_t>(n)].crColor = colours[n - 1];
    }
  } else if (viewData_->cursors.size() < 3) {
    viewData_->cursors.resize(3);
  }
}

// The user drags cursors inside the library, so the records lag behind until this is called.
// ShowSpectrum calls it before SetGraphData, which reads nPoint to find the normalisation points.
// The callers have checked the view data, graph and binding.
void CSovBaseView::ReadCursorsBack() {
  for (int n = 1; n <= CursorCount(); ++n) {
    if (static_cast<int>(viewData_->cursors.size()) <= n) continue;
    tagSOVMES_CURSOR_ATTRIB& a = viewData_->cursors[static_cast<size_t>(n)];
    if (a.nID < 0) continue;
    a.nPoint = binding_->GetCursorIndex(graph_, a.nID);
    a.dPosition = binding_->GetCursorPosition(graph_, a.nID);
  }
}

// The fixed range comes from the stored parameters, so a range that OnZoomDone or ScrollGraph
// saved there is applied again at the next refresh.
void CSovBaseView::ApplyFixedScales(const CSovMesGraphParameter& p) {
  if (p.nScaleFixedX) {
    binding_->SetAutoScale(graph_, GRPMOD_AXIS_X, 0);
    binding_->SetFixedScale(graph_, GRPMOD_AXIS_X, p.dScaleFixedMinX, p.dScaleFixedMaxX);
  } else {
    binding_->SetAutoScale(graph_, GRPMOD_AXIS_X, 1);
  }
  if (p.nScaleFixedY) {
    binding_->SetAutoScale(graph_, GRPMOD_AXIS_Y, 0);
    binding_->SetFixedScale(graph_, GRPMOD_AXIS_Y, p.dScaleFixedMinY, p.dScaleFixedMaxY);
  } else {
    binding_->SetAutoScale(graph_, GRPMOD_AXIS_Y, 1);
  }
}

// The stored positions are used once per view data. PlaceCursors then sets nFixedApplied, so later
// rebuilds follow the points where the user left the cursors.
bool CSovBaseView::UseStoredCursors() const {
  return (viewData_->param.nCursorPosNextUse || storedCursorsFirst_) && !viewData_->nFixedApplied;
}

// Creates cursors 1 and 2 if neither exists yet, otherwise leaves them alone. With applyFixAfter,
// cursors that are set as fixed are pushed back to their recorded points while a drag is going on.
void CSovBaseView::PlaceCursors(bool applyFixAfter) {
  if (CursorCount() == 4) return PlaceFourCursors(applyFixAfter);
  CGrpLineData* line = viewData_->GetLine(0);
  if (viewData_->cursors.size() < 3) viewData_->cursors.resize(3);
  tagSOVMES_CURSOR_ATTRIB* c = viewData_->cursors.data();
  const CSovMesGraphParameter& p = viewData_->param;
  // The last X value must exceed the first by more than 0.0001, so an axis that is flat or falls
  // gets no cursors here.
  if (line && line->nIndex >= 0 && c[1].nID < 0 && c[2].nID < 0 && !line->x.empty() &&
      line->x.back() - line->x.front() > 0.0001) {
    const double first = line->x.front(), last = line->x.back();
    // The default places lie a third and two thirds along the spectrum. With X from 400 to 700
    // they are 268 + 231 = 499 and 132 + 469 = 601.
    double pos1 = 0.67 * first + 0.33 * last;
    double pos2 = 0.33 * first + 0.67 * last;
    if (UseStoredCursors()) {
      // The stored value is a point index. It also lands in pos1 as a number, but
      // UpdateCursorIndex below then moves the cursor to the point itself, provided that the index
      // lies inside the spectrum.
      pos1 = c[1].nPoint = p.nCursorPosVal1;
      pos2 = c[2].nPoint = p.nCursorPosVal2;
      viewData_->nFixedApplied = 1;
    }
    const int points = static_cast<int>(line->x.size());
    for (int n : {1, 2}) {
      c[n].nID = binding_->AddCursor(graph_, line->nIndex, 0, n == 1 ? pos1 : pos2);
      if (c[n].nID < 0) continue;
      binding_->SetCursorStyle(graph_, c[n].nID, 0, 0, c[n].crColor);
      // A record with a valid index wins over the position given to AddCursor. This is how cursors
      // return to their points after ClearGraph has dropped their ids.
      if (c[n].nPoint >= 0 && c[n].nPoint < points) binding_->UpdateCursorIndex(graph_, c[n].nID, c[n].nPoint);
    }
    binding_->SetShowCursors(graph_, p.nCursors);
    ReadCursorsBack();
    // Both cursors at point 0 means that no useful index was recorded, so they are spread over the
    // visible scale.
    if (c[1].nID >= 0 && c[2].nID >= 0 && c[1].nPoint == 0 && c[2].nPoint == 0) FitCursors();
  }
  if (applyFixAfter && p.nCursorPosFix && viewData_->nCursorDrag)
    for (int n : {1, 2})
      if (c[n].nID >= 0) binding_->UpdateCursorIndex(graph_, c[n].nID, c[n].nPoint);
}

// The four-cursor form of PlaceCursors, with the same steps. Nothing is created unless all four
// cursors are missing, so a partly built set is left as it is.
void CSovBaseView::PlaceFourCursors(bool applyFixAfter) {
  CGrpLineData* line = viewData_->GetLine(0);
  EnsureCursorRecords();
  // Taken after EnsureCursorRecords, whose resize can move the records.
  tagSOVMES_CURSOR_ATTRIB* c = viewData_->cursors.data();
  const CSovMesGraphParameter& p = viewData_->param;
  const bool none = c[1].nID < 0 && c[2].nID < 0 && c[3].nID < 0 && c[4].nID < 0;
  if (line && line->nIndex >= 0 && none && !line->x.empty() && line->x.back() - line->x.front() > 0.0001) {
    // With X from 400 to 700 the defaults are 491 and 609 for cursors 1 and 2, and 475 and 625 for
    // cursors 3 and 4, so the second pair encloses the first.
    const double first = line->x.front(), last = line->x.back();
    // (The weights of cursors 1 and 2 add up to 0.98 and 1.02.)
    double pos[5] = {0, 0.33 * last + 0.65 * first, 0.67 * last + 0.35 * first, 0.25 * last + 0.75 * first,
                     0.75 * last + 0.25 * first};
    const int points = static_cast<int>(line->x.size());
    if (UseStoredCursors()) {
      // The stored point indexes once per view (cursors 3 and 4 keep their defaults), each
      // clamped to the spectrum.
      const int stored[5] = {0, p.nCursorPosVal1, p.nCursorPosVal2, kCursorPosVal3, kCursorPosVal4};
      // With 512 points a stored index of 900 becomes 511, so the index test below always passes
      // for stored values.
      for (int n = 1; n <= 4; ++n) pos[n] = c[n].nPoint = std::clamp(stored[n], 0, points - 1);
      viewData_->nFixedApplied = 1;
    }
    for (int n = 1; n <= 4; ++n) {
      c[n].nID = binding_->AddCursor(graph_, line->nIndex, 0, pos[n]);
      if (c[n].nID < 0) continue;
      binding_->SetCursorStyle(graph_, c[n].nID, 0, 0, c[n].crColor);
      if (c[n].nPoint >= 0 && c[n].nPoint < points) binding_->UpdateCursorIndex(graph_, c[n].nID, c[n].nPoint);
    }
    binding_->SetShowCursors(graph_, p.nCursors);
    ReadCursorsBack();
    if (c[1].nID >= 0 && c[1].nPoint == 0 && c[2].nPoint == 0 && c[3].nPoint == 0 && c[4].nPoint == 0) FitCursors();
  }
  if (applyFixAfter && p.nCursorPosFix && viewData_->nCursorDrag)
    for (int n = 1; n <= 4; ++n)
      if (c[n].nID >= 0) binding_->UpdateCursorIndex(graph_, c[n].nID, c[n].nPoint);
}

BOOL CSovBaseView::ShowSpectrum(CSovMesSbMem* pool, int group, int frame) {
  if (!viewData_ || !graph_ || !binding_ || !pool) return 0;
  pool_ = pool;
  CSovMesGraphParameter copy = viewData_->param;
  tagGROUPINFO info{};
  if (!pool->GetGroupInformation(group, &info)) return 0;
  const int points = info.wPoints;
  const int count = GetMaxBlockCount(&info);
  ApplyAxisInfo(control_, viewData_->wKind, &copy);
  CGrpLineData* line = viewData_->GetLine(0);
  const double* groupX = pool->GetGroupDataPtr(group, GROUPITEM_XAXIS);
  if (!line || static_cast<int>(line->x.size()) != points || !groupX) return 0;
  int xUnit = frame >= 0 && !info.bWavelength ? AXISUNIT_CHANNEL : copy.nUnitTypeX;
  // If the unit cannot be computed, the axis falls back to channel numbers, and xUnit is changed
  // with it so that the unit on the axis matches the values.
  if (!FillXValues(line->x, groupX, points, xUnit, copy.dShiftExX)) {
    xUnit = AXISUNIT_CHANNEL;
    FillChannelNumbers(line->x.data(), points);
  }
  EnsureCursorRecords();
  tagSOVMES_CURSOR_ATTRIB* c = viewData_->cursors.data();
  // Fixed cursors are put back to their recorded points during a drag; otherwise the records take
  // over what the library shows. Either way they agree before SetGraphData uses them as reference
  // points.
  if (viewData_->param.nCursorPosFix && viewData_->nCursorDrag) {
    for (int n = 1; n <= CursorCount(); ++n)
      if (c[n].nID >= 0) binding_->UpdateCursorIndex(graph_, c[n].nID, c[n].nPoint);
  } else {
    ReadCursorsBack();
  }
  SetGraphData(pool, group, viewData_->wKind, frame, copy);
  if (!FillXValues(line->x, groupX, points, xUnit, copy.dShiftExX)) FillChannelNumbers(line->x.data(), points);
  tagSOVMES_PLOT_ATTRIB style = viewData_->style;
  GetFrameStyle(control_, frame, &style);
  binding_->SetGraphStyle(graph_, line->nIndex, style.nPenStyle, style.nWidth, style.crColor);
  const int frames = std::min(count, static_cast<int>(viewData_->frames.size()));
  for (int i = 0; i < frames; ++i) {
    CGrpLineData* r = viewData_->frames[static_cast<size_t>(i)].get();
    if (GetFrameFlags(control_, i)) {
      if (r->nIndex < 0 && !r->y.empty())
        r->nIndex = binding_->AddGraph(graph_, line->x.data(), r->y.data(),
                                       static_cast<int>(std::min(r->y.size(), line->x.size())));
      tagSOVMES_PLOT_ATTRIB fs = r->style;
      GetFrameStyle(control_, i, &fs);
      if (r->nIndex >= 0) binding_->SetGraphStyle(graph_, r->nIndex, fs.nPenStyle, fs.nWidth, fs.crColor);
    } else if (r->nIndex >= 0) {
      // The graph leaves the library before its buffers are cleared, and index -1 lets the frame
      // be added again if its flag comes back.
      binding_->DeleteGraph(graph_, r->nIndex);
      r->nIndex = -1;
      r->x.clear();
      r->y.clear();
    }
  }
  const CSovMesGraphParameter& p = viewData_->param;
  binding_->SetUnit(graph_, GRPMOD_AXIS_X, UnitSymbolOr(xUnit, ""));
  binding_->SetLabel(graph_, GRPMOD_AXIS_X, copy.strLabelX.c_str());
  binding_->SetUnit(graph_, GRPMOD_AXIS_Y, UnitSymbolOr(copy.nUnitTypeY, ""));
  binding_->SetLabel(graph_, GRPMOD_AXIS_Y, copy.strLabelY.c_str());
  binding_->SetShowGraphs(graph_, 1);
  binding_->SetShowGrid(graph_, p.nGrid);
  binding_->SetShowScales(graph_, p.nGrid);
  binding_->SetShowLabels(graph_, p.nLabels);
  binding_->SetShowCursors(graph_, p.nCursors);
  binding_->SetScaleType(graph_, GRPMOD_AXIS_Y, p.nAxisModeY);
  binding_->ReverseScale(graph_, GRPMOD_AXIS_X, p.nReverseX);
  ApplyFixedScales(p);
  // The graph is updated before the cursors are placed, because FitCursors, which PlaceCursors may
  // call, reads the X scale back from the library.
  UpdateGraph(nullptr);
  PlaceCursors(false);
  UpdateInfoByKind();
  UpdateMarks();
  return 1;
}

BOOL CSovBaseView::ShowCurrentSpectrum(CSovMesSbMem* pool, int group, int frame) {
  if (!viewData_ || !graph_ || !binding_ || !pool) return 0;
  pool_ = pool;
  tagGROUPINFO info{};
  if (!pool->GetGroupInformation(group, &info)) return 0;
  const int points = info.wPoints;
  CGrpLineData* line = viewData_->GetLine(0);
  const double* groupX = pool->GetGroupDataPtr(group, GROUPITEM_XAXIS);
  // A negative frame leaves y null, so the test below ends the method before anything is drawn.
  const double* y = frame >= 0 ? pool->GetBlockDataPtr(group, frame, KindToBlock(viewData_->wKind)) : nullptr;
  if (frame >= GetMaxBlockCount(&info) || !line || static_cast<int>(line->x.size()) != points || !groupX || !y)
    return 0;
  const CSovMesGraphParameter& p = viewData_->param;
  int ux = p.nUnitTypeX, uy = p.nUnitTypeY, uz = p.nUnitTypeZ;
  std::string nx = p.strLabelX, ny, nz;
  GetAxisInfo(control_, viewData_->wKind, &ux, &uy, &uz, &nx, &ny, &nz);
  int xUnit = frame >= 0 && !info.bWavelength ? AXISUNIT_CHANNEL : ux;
  line->y.resize(static_cast<size_t>(points));
  // A worker may be writing this block (a live frame, or a frame's corrected spectrum):
  // copy it whole.
  platform::copyBlock(y, static_cast<size_t>(points), line->y.data());
  ProcessYValues(line->y.data(), points, uy, p.nSmoothing, static_cast<int>(p.dSmoothingCoef), p.nDifferential,
                 static_cast<int>(p.dDifferentialCoef), control_ ? control_->dFactor : 1.0);
  if (!FillXValues(line->x, groupX, points, xUnit, p.dShiftExX)) xUnit = AXISUNIT_CHANNEL;
  binding_->SetGraphStyle(graph_, line->nIndex, line->style.nPenStyle, line->style.nWidth, line->style.crColor);
  binding_->SetShowGraphs(graph_, 1);
  binding_->SetShowGrid(graph_, p.nGrid);
  binding_->SetShowScales(graph_, p.nGrid);
  binding_->SetShowLabels(graph_, p.nLabels);
  binding_->SetShowCursors(graph_, p.nCursors);
  binding_->SetUnit(graph_, GRPMOD_AXIS_X, UnitSymbolOr(xUnit, ""));
  binding_->SetLabel(graph_, GRPMOD_AXIS_X, nx.c_str());
  binding_->SetScaleType(graph_, GRPMOD_AXIS_Y, p.nAxisModeY);
  binding_->ReverseScale(graph_, GRPMOD_AXIS_X, p.nReverseX);
  ApplyFixedScales(p);
  UpdateGraph(nullptr);
  PlaceCursors(true);
  UpdateMarks();
  return 1;
}

int CSovBaseView::UpdateMarks() {
  UpdatePeakMarks();
  UpdateTroughMarks();
  return 1;
}

// Reads cursors 1 and 2 live from the library. Any output pointer may be null. The result is 1
// even when a cursor is missing; its index is then -1 and its values are 0, so callers have to
// test the index, as UpdateData does.
BOOL CSovBaseView::GetCursors(int* index1, double* x1, double* y1, int* index2, double* x2, double* y2) {
  if (!viewData_ || !graph_ || !binding_) return 0;
  CGrpLineData* line = viewData_->GetLine(0);
  int* idx[2] = {index1, index2};
  double* xs[2] = {x1, x2};
  double* ys[2] = {y1, y2};
  for (int n = 0; n < 2; ++n) {
    if (idx[n]) *idx[n] = -1;
    if (xs[n]) *xs[n] = 0.0;
    if (ys[n]) *ys[n] = 0.0;
    if (!line || static_cast<int>(viewData_->cursors.size()) <= n + 1) continue;
    const tagSOVMES_CURSOR_ATTRIB& a = viewData_->cursors[static_cast<size_t>(n + 1)];
    if (a.nID < 0) continue;
    int i = binding_->GetCursorIndex(graph_, a.nID);
    int points = static_cast<int>(std::max(line->x.size(), line->y.size()));
    if (i < 0 || i >= points) continue;
    if (idx[n]) *idx[n] = i;
    if (xs[n]) *xs[n] = i < static_cast<int>(line->x.size()) ? line->x[static_cast<size_t>(i)] : 0.0;
    if (ys[n]) *ys[n] = i < static_cast<int>(line->y.size()) ? line->y[static_cast<size_t>(i)] : 0.0;
  }
  return 1;
}

// Takes a record number, so 0 is the time graph's cursor. While the cursor exists, the library's
// values are returned, which may be newer than the record; otherwise the recorded ones are.
BOOL CSovBaseView::GetCursor(int n, int* id, int* index, double* x) {
  if (!viewData_ || n < 0 || n >= static_cast<int>(viewData_->cursors.size())) return 0;
  const tagSOVMES_CURSOR_ATTRIB& a = viewData_->cursors[static_cast<size_t>(n)];
  if (id) *id = a.nID;
  if (index) *index = graph_ && binding_ && a.nID >= 0 ? binding_->GetCursorIndex(graph_, a.nID) : a.nPoint;
  if (x) *x = graph_ && binding_ && a.nID >= 0 ? binding_->GetCursorPosition(graph_, a.nID) : a.dPosition;
  return 1;
}

// Without a graph this returns 0, which OnDragMessage would take for a hit, so a caller has to
// test the graph first.
int CSovBaseView::HitTestCursor(int x, int y) { return graph_ && binding_ ? binding_->GetOnCursor(graph_, x, y) : 0; }

BOOL CSovBaseView::UpdateGraph(const RECT* rect) {
  if (!graph_ || !binding_) return 0;
  RECT r{};
  if (rect) r = *rect;
  else GetGraphRect(&r);
  return binding_->UpdateGraph(graph_, r);
}

BOOL CSovBaseView::SetZoomTracker(BOOL on) { return graph_ && binding_ ? binding_->SetZoomTracker(graph_, on) : 0; }
BOOL CSovBaseView::ShowLabels(BOOL show) { return graph_ && binding_ ? binding_->SetShowLabels(graph_, show) : 0; }
BOOL CSovBaseView::ShowGrid(BOOL show) {
  if (!graph_ || !binding_) return 0;
  binding_->SetShowGrid(graph_, show);
  return binding_->SetShowScales(graph_, show);
}
BOOL CSovBaseView::ShowCursors(BOOL show) { return graph_ && binding_ ? binding_->SetShowCursors(graph_, show) : 0; }

// Sets each axis separately. Asking for a fixed scale without giving a range switches that axis
// back to auto scaling.
BOOL CSovBaseView::SetScale(BOOL fixX, const double* xRange, BOOL fixY, const double* yRange) {
  if (!viewData_ || !graph_ || !binding_) return 0;
  CSovMesGraphParameter& p = viewData_->param;
  if (fixX && xRange) {
    binding_->SetAutoScale(graph_, GRPMOD_AXIS_X, 0);
    binding_->SetFixedScale(graph_, GRPMOD_AXIS_X, xRange[0], xRange[1]);
    p.nScaleFixedX = 1;
  } else {
    binding_->SetAutoScale(graph_, GRPMOD_AXIS_X, 1);
    p.nScaleFixedX = 0;
  }
  if (fixY && yRange) {
    binding_->SetAutoScale(graph_, GRPMOD_AXIS_Y, 0);
    binding_->SetFixedScale(graph_, GRPMOD_AXIS_Y, yRange[0], yRange[1]);
    p.nScaleFixedY = 1;
  } else {
    binding_->SetAutoScale(graph_, GRPMOD_AXIS_Y, 1);
    p.nScaleFixedY = 0;
  }
  return 1;
}

// Spreads the cursors over the X range now visible. In four-cursor mode with a scale from 400 to
// 700, cursors 1 and 2 go to 505 and 595, and cursors 3 and 4 to 475 and 625. Cursors that were
// not created are skipped.
BOOL CSovBaseView::FitCursors() {
  if (!viewData_ || !graph_ || !binding_ || is3DKind(viewData_->wKind)) return 0;
  double lo = 0, hi = 0;
  if (!binding_->GetFixedScale(graph_, GRPMOD_AXIS_X, &lo, &hi)) return 0;
  EnsureCursorRecords();
  auto [a, b] = PlacementFractions();
  if (CursorCount() == 4) a = 0.35, b = 0.65;
  const double first = lo + a * (hi - lo), second = lo + b * (hi - lo);
  // The index and position are read back after the move, so the record holds what the library made
  // of the requested place.
  auto move = [&](int n, double at) {
    tagSOVMES_CURSOR_ATTRIB& c = viewData_->cursors[static_cast<size_t>(n)];
    if (c.nID < 0) return;
    binding_->UpdateCursorPosition(graph_, c.nID, at);
    c.nPoint = binding_->GetCursorIndex(graph_, c.nID);
    c.dPosition = binding_->GetCursorPosition(graph_, c.nID);
  };
  // A kind such as 0x102 passes both this test and the time test below, so it can move spectrum
  // cursors as well as cursor 0.
  if (lowKind(viewData_->wKind)) {
    move(1, first);
    move(2, second);
    if (CursorCount() == 4) {
      // Cursors 3 and 4 at 25 % and 75 %, outside the span of cursors 1 and 2.
      move(3, 0.75 * lo + 0.25 * hi);
      move(4, 0.25 * lo + 0.75 * hi);
    }
  }
  if (isTimeKind(viewData_->wKind)) move(0, first);
  return 1;
}

BOOL CSovBaseView::GetScaleRange(double* minimum, double* maximum) {
  if (!graph_ || !binding_ || !viewData_ || !control_) return 0;
  double lo = 0, hi = 0;
  if (!binding_->GetFixedScale(graph_, GRPMOD_AXIS_X, &lo, &hi)) return 0;
  // A scale may come back with its larger end first; the range test below needs it in rising
  // order.
  if (lo > hi) std::swap(lo, hi);
  double mn = DBL_MAX, mx = -DBL_MAX;
  for (int n : {0, 1}) {
    CGrpLineData* line = viewData_->GetLine(n);
    if (!line) continue;
    size_t k = std::min(line->x.size(), line->y.size());
    for (size_t i = 0; i < k; ++i)
      if (line->x[i] >= lo && line->x[i] <= hi) {
        mn = std::min(mn, line->y[i]);
        mx = std::max(mx, line->y[i]);
      }
  }
  if (minimum) *minimum = mn;
  if (maximum) *maximum = mx;
  return 1;
}

// Moves the visible range by a tenth of its width: 0 and 1 shift X down and up, 2 and 3 do the
// same for Y. An X range of 400 to 700 becomes 430 to 730 with direction 1. After an X step, Y is
// fitted to the points now in view.
BOOL CSovBaseView::ScrollGraph(int direction) {
  if (!viewData_ || !graph_ || !binding_ || !control_ || is3DKind(viewData_->wKind)) return 0;
  if (direction < 0 || direction > 3) return 0;
  double x0, x1, y0, y1;
  if (!binding_->GetFixedScale(graph_, GRPMOD_AXIS_X, &x0, &x1) || !binding_->GetFixedScale(graph_, GRPMOD_AXIS_Y, &y0, &y1))
    return 0;
  binding_->SetAutoScale(graph_, GRPMOD_AXIS_X, 0);
  binding_->SetAutoScale(graph_, GRPMOD_AXIS_Y, 0);
  CSovMesGraphParameter& p = viewData_->param;
  const double dx = (x1 - x0) * 0.1, dy = (y1 - y0) * 0.1;
  if (direction == 0) x0 -= dx, x1 -= dx;
  if (direction == 1) x0 += dx, x1 += dx;
  if (direction == 2) y0 -= dy, y1 -= dy;
  if (direction == 3) y0 += dy, y1 += dy;
  // Must be set before GetScaleRange below, which asks the library for the X range to search.
  binding_->SetFixedScale(graph_, GRPMOD_AXIS_X, x0, x1);
  if (direction >= 2) {
    binding_->SetFixedScale(graph_, GRPMOD_AXIS_Y, y0, y1);
    p.nScaleFixedY = 1;
  } else {
    double mn, mx;
    if (GetScaleRange(&mn, &mx)) {
      // With no points in the new range, X goes back to the range stored in the parameters. When
      // the visible values are all equal, Y is left alone, since a range without height could not
      // be drawn.
      if (mn == DBL_MAX) binding_->SetFixedScale(graph_, GRPMOD_AXIS_X, p.dScaleFixedMinX, p.dScaleFixedMaxX);
      else if (mn != mx) binding_->SetFixedScale(graph_, GRPMOD_AXIS_Y, mn, mx);
    }
    p.nScaleFixedX = 1;
  }
  // The ranges are read back into the parameters, so ApplyFixedScales repeats them at the next
  // refresh for an axis whose fixed flag is set.
  binding_->GetFixedScale(graph_, GRPMOD_AXIS_X, &p.dScaleFixedMinX, &p.dScaleFixedMaxX);
  binding_->GetFixedScale(graph_, GRPMOD_AXIS_Y, &p.dScaleFixedMinY, &p.dScaleFixedMaxY);
  UpdateGraph(nullptr);
  return 1;
}

void CSovBaseView::SetInfoValue(int percent) {
  if (!viewData_) return;
  if (viewData_->param.nInfWavLenVal != percent) {
    viewData_->param.nInfWavLenVal = percent;
    UpdateData(0);
  }
}

// Refreshes the view from the application's data pool by the method that suits its kind. Time
// kinds depend on the cursors of a spectrum view, so that view's records must be up to date first.
// Kinds 0, 0x80 and those from 0x400 up return 1 without any work here.
int CSovBaseView::UpdateData(int) {
  CSovBaseApp* app = App();
  if (!app || !control_ || !viewData_) return 0;
  CSovMesSbMem* pool = &app->DataPool();
  const int group = control_->nGroup;
  const uint16_t kind = viewData_->wKind;
  if (isTimeKind(kind)) {
    // Kind 0x102 looks for the view data of kind 2 and falls back to kind 1 if there is none. The
    // points of its cursors 1 and 2 are handed to the time profile.
    CSovMesGrpViewData* source = FindViewData(control_, static_cast<uint16_t>(lowKind(kind)));
    if (!source) source = FindViewData(control_, 1);
    if (!source || source->cursors.size() < 3) return 0;
    int index1 = source->cursors[1].nPoint, index2 = source->cursors[2].nPoint;
    // Cursors that share an index but not their positions were not read back yet.
    if (index1 == index2 && source->cursors[1].dPosition != source->cursors[2].dPosition && frame_)
      if (CSovBaseView* spectrum = frame_->GetViewByKind(source->wKind); spectrum && spectrum != this) {
        int i1 = -1, i2 = -1;
        if (spectrum->GetCursors(&i1, nullptr, nullptr, &i2, nullptr, nullptr) && i1 >= 0 && i2 >= 0)
          index1 = i1, index2 = i2;
      }
    UpdateTimeProfile(pool, group, index1, index2);
  } else if (is3DKind(kind)) {
    Update3DGraph(pool, group);
  } else if (lowKind(kind) == 0 || lowKind(kind) == 0x80 || kind >= 0x400) {
    return 1;
  } else {
    bool running = false;
    // One unit that is started or inside a frame is enough to choose the short live refresh. A
    // unit number of 0 is skipped.
    if (module_)
      for (int unit : {control_->GetFirstUnit(), control_->GetSecondUnit()}) {
        tagSOVMES_DEVICE_STATUS s{};
        if (unit != 0 && module_->GetStatus(unit, &s) && (s.wState == kStateStarted || s.wState == kStateInFrame))
          running = true;
      }
    if (running) ShowCurrentSpectrum(pool, group, control_->nCurrentFrame);
    else ShowSpectrum(pool, group, control_->nCurrentFrame);
  }
  if (graph_ && binding_) binding_->SetTitle(graph_, viewData_->param.strTitle.c_str());
  UpdateInfoByKind();
  viewData_->nUpdated = 1;
  return 1;
}

// Picks the building method by kind, as UpdateData picks the refresh. The time and 3D tests come
// first, because a kind such as 0x101 also has a low byte that is not 0 and would otherwise be
// built as a spectrum.
int CSovBaseView::BuildByKind() {
  CSovBaseApp* app = App();
  if (!app || !control_ || !viewData_) return 0;
  CSovMesSbMem* pool = &app->DataPool();
  const uint16_t kind = viewData_->wKind;
  if (isTimeKind(kind)) {
    CSovMesGrpViewData* source = FindViewData(control_, static_cast<uint16_t>(lowKind(kind)));
    if (!source) source = FindViewData(control_, 1);
    if (!source) return 0;
    return BuildTimeProfile(pool, control_->nGroup, source->cursors.size() > 1 ? source->cursors[1].nPoint : 0,
                            source->cursors.size() > 2 ? source->cursors[2].nPoint : 0);
  }
  if (is3DKind(kind)) return Show3DGraph(pool, control_->nGroup);
  if (lowKind(kind) == 0x80) return BuildCompareView();
  if (lowKind(kind) != 0 && kind < 0x400) return BuildGraphs(pool, control_->nGroup);
  return 0;
}

BOOL CSovBaseView::CopyFirstValue(int which) {
  if (!viewData_) return 0;
  CGrpLineData* l0 = viewData_->GetLine(0);
  CGrpLineData* l1 = viewData_->GetLine(1);
  if (!l0 || !l1) return 0;
  if (which == 0 && !l0->y.empty()) std::fill(l1->y.begin(), l1->y.end(), l0->y.front());
  if (which == 1 && !l1->y.empty()) std::fill(l0->y.begin(), l0->y.end(), l1->y.front());
  return 1;
}

// Moves a spectrum cursor by a number of points and refreshes what depends on it. It applies to
// kinds 1, 2 and 4 and does nothing while the cursors are set as fixed. With all, the other
// spectrum views of this frame get the same point index.
void CSovBaseView::MoveCursor(int n, int delta, BOOL all) {
  if (!viewData_ || !graph_ || !binding_) return;
  const uint16_t kind = viewData_->wKind;
  if (kind != 1 && kind != 2 && kind != 4) return;
  if (viewData_->param.nCursorPosFix || n < 0 || n >= static_cast<int>(viewData_->cursors.size())) return;
  tagSOVMES_CURSOR_ATTRIB& a = viewData_->cursors[static_cast<size_t>(n)];
  CGrpLineData* line = viewData_->GetLine(0);
  if (a.nID < 0 || !line || line->x.empty()) return;
  // The index stays inside the spectrum: with 512 points, a step of 10 from point 508 ends at 511.
  const int index = std::clamp(a.nPoint + delta, 0, static_cast<int>(line->x.size()) - 1);
  binding_->UpdateCursorIndex(graph_, a.nID, index);
  a.nPoint = index;
  a.dPosition = binding_->GetCursorPosition(graph_, a.nID);
  UpdateData(0);
  if (!frame_) return;
  // The time view takes its points from this view's cursor records, so it is refreshed after they
  // have changed.
  if (CSovBaseView* time = frame_->GetViewByKind(0x100); time && time != this) time->UpdateData(0);
  if (!all) return;
  for (int i = 0; i < frame_->GetViewCount(); ++i) {
    CSovBaseView* v = frame_->GetView(i);
    CSovMesGrpViewData* d = v ? v->ViewData() : nullptr;
    if (!d || v == this || d->wKind == kind || (d->wKind != 1 && d->wKind != 2 && d->wKind != 4)) continue;
    if (d->param.nCursorPosFix || static_cast<int>(d->cursors.size()) <= n || d->cursors[static_cast<size_t>(n)].nID < 0)
      continue;
    if (v->graph_ && v->binding_) v->binding_->UpdateCursorIndex(v->graph_, d->cursors[static_cast<size_t>(n)].nID, index);
    // The record is changed before the refresh, and also when that view has no graph, so a graph
    // made later starts from the same point.
    d->cursors[static_cast<size_t>(n)].nPoint = index;
    v->UpdateData(0);
  }
}

// Left and right move cursor 1, up and down cursor 2. The first press moves one point; while
// keyRepeat_ stays set, further calls move ten. Ctrl carries the move over to the other spectrum
// views.
void CSovBaseView::KeyDown(int key, bool ctrl) {
  const int step = keyRepeat_ ? 10 : 1;
  switch (key) {
    case Qt::Key_Left: MoveCursor(1, -step, ctrl); break;
    case Qt::Key_Right: MoveCursor(1, step, ctrl); break;
    case Qt::Key_Up: MoveCursor(2, -step, ctrl); break;
    case Qt::Key_Down: MoveCursor(2, step, ctrl); break;
    default: break;
  }
  keyRepeat_ = true;
}

void CSovBaseView::keyPressEvent(QKeyEvent* e) {
  KeyDown(e->key(), e->modifiers() & Qt::ControlModifier);
  QWidget::keyPressEvent(e);
}

void CSovBaseView::keyReleaseEvent(QKeyEvent* e) {
  // A held key can produce release events that belong to the auto-repeat. They are ignored,
  // because otherwise each repeat would start again with a step of one point.
  if (!e->isAutoRepeat()) KeyUp();
  QWidget::keyReleaseEvent(e);
}

void CSovBaseView::focusInEvent(QFocusEvent* e) {
  QWidget::focusInEvent(e);
  if (frame_) frame_->SetFocusedRow(pane_);
}

void CSovBaseView::mouseDoubleClickEvent(QMouseEvent* e) {
  if (frame_) frame_->GraphSetupDialog(pane_, nullptr);
  QWidget::mouseDoubleClickEvent(e);
}

// The ids are those that OnCommand handles, so the two have to be changed together. An entry with
// id 0 and no text separates the groups.
std::vector<std::pair<int, std::string>> CSovBaseView::MenuItems() {
  const bool japanese = SelectResourceID(215) == 215;
  return {{40003, "Copy to Clip Board as data"},
          {40004, "Copy to Clip Board as image"},
          {0, ""},
          {40005, "Save to file as data"},
          {40006, "Save to file as image"},
          {0, ""},
          {40007, japanese ? "比較解析へ送る" : "Send to Comparison analysis"},
          {40008, "Delete"}};
}

void CSovBaseView::contextMenuEvent(QContextMenuEvent* e) {
  QMenu menu(this);
  FillViewMenu(&menu, SelectResourceID(215) == 215);
  // exec returns null when the menu is closed without a choice. The chosen action carries its
  // command id as data.
  if (QAction* chosen = menu.exec(e->globalPos())) OnCommand(chosen->data().toInt());
}

BOOL CSovBaseView::OnCommand(int id) {
  switch (id) {
    case 40003: return CopyDataToClipboard();
    case 40004: return CopyImageToClipboard();
    case 40005: return SaveDataToFile();
    case 40006: return SaveImageToFile();
    case 40007: {
      CSovBaseApp* app = App();
      return app && control_ ? app->AddToComparison(control_, control_->nCurrentFrame) : 0;
    }
    case 40008: return OnFrameCommand();
    default: return 0;
  }
}

// Follows a cursor drag through nCursorDrag: set when the button goes down on a cursor, tested
// while the mouse moves, cleared on release. The coordinates are read as signed 16-bit values, so
// 0xFFFF is -1, a place just left of the graph.
void CSovBaseView::OnDragMessage(UINT msg, LPARAM lParam) {
  if (!viewData_) return;
  const int x = static_cast<int16_t>(lParam & 0xFFFF), y = static_cast<int16_t>((lParam >> 16) & 0xFFFF);
  if (msg == WM_GRPMOD_LBUTTONDOWN) {
    // In zoom mode a drag marks out a range, so it must not count as a cursor drag.
    if (!viewData_->param.nZoomTracker && graph_ && HitTestCursor(x, y) >= 0) viewData_->nCursorDrag = 1;
    return;
  }
  if (msg == WM_GRPMOD_MOUSEMOVE) {
    if (!viewData_->nCursorDrag) return;
    UpdateData(0);
    // A spectrum passes the drag on to the dependent views at once. A time view refreshes just
    // itself and selects its frame when the button is released.
    if (isTimeKind(viewData_->wKind) || !frame_) return;
    for (uint16_t k : {uint16_t(0x100), uint16_t(0x1000), uint16_t(0x2000)})
      if (CSovBaseView* v = frame_->GetViewByKind(k); v && v != this) v->UpdateData(0);
    return;
  }
  if (msg == WM_GRPMOD_LBUTTONUP) {
    bool was = viewData_->nCursorDrag != 0;
    // Cleared before SelectFrame is called, because ShowSpectrum and PlaceCursors treat fixed
    // cursors differently while a drag is going on.
    viewData_->nCursorDrag = 0;
    if (was && isTimeKind(viewData_->wKind) && frame_ && !viewData_->cursors.empty()) {
      int index = 0;
      GetCursor(0, nullptr, &index, nullptr);
      // The scroll bar counts from 1 and the frames from 0: a cursor at point 41 sets the bar to
      // 42 and selects frame 41.
      frame_->SetDataBarScroll(index + 1);
      frame_->SelectFrame(index);
    }
  }
}

// Saves the zoomed ranges and marks both axes as fixed, so the next refresh keeps the zoom and
// does not return to auto scaling. Each pair is stored in rising order, even if the scale came
// back reversed.
void CSovBaseView::OnZoomDone() {
  if (!viewData_ || !graph_ || !binding_) return;
  CSovMesGraphParameter& p = viewData_->param;
  double a, b, c, d;
  if (binding_->GetFixedScale(graph_, GRPMOD_AXIS_X, &a, &b)) {
    p.dScaleFixedMinX = std::min(a, b);
    p.dScaleFixedMaxX = std::max(a, b);
  }
  if (binding_->GetFixedScale(graph_, GRPMOD_AXIS_Y, &c, &d)) {
    p.dScaleFixedMinY = std::min(c, d);
    p.dScaleFixedMaxY = std::max(c, d);
  }
  p.nScaleFixedX = p.nScaleFixedY = 1;
}

// Receives the messages sent to hwnd_. Library mouse and zoom messages are handled here, apart
// from the Qt events of the widget itself. For a command, the low word of wParam is the control or
// menu id and the high word the notification code, which is passed on for the bar's controls.
LRESULT CSovBaseView::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_GRPMOD_LBUTTONDOWN:
    case WM_GRPMOD_LBUTTONUP:
    case WM_GRPMOD_MOUSEMOVE: OnDragMessage(msg, lParam); return 0;
    case WM_GRPMOD_LBUTTONDBLCLK:
      if (frame_) frame_->GraphSetupDialog(pane_, nullptr);
      return 0;
    case WM_GRPMOD_ZOOM: OnZoomDone(); return 0;
    case platform::WM_COMMAND: {
      const int id = static_cast<int>(platform::lowWord(wParam));
      // The time information bar's controls.
      if (id >= 1801 && id <= 1803) {
        OnInfoCommand(id, static_cast<int>(platform::highWord(wParam)));
        return 0;
      }
      return OnCommand(id);
    }
    default: return 0;
  }
}

}  // namespace orvex::framework
