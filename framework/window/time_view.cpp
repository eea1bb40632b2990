// The time-profile and 3-D forms of CSovBaseView and the profile's per-frame analysis.
#include <QComboBox>
#include <algorithm>
#include <cmath>
#include <mutex>

#include "framework/core/sovbaseapp.h"
#include "framework/numeric/spectrum.h"
#include "framework/window/sovbasefrm.h"
#include "framework/window/sovbaseview.h"
#include "framework/window/commands.h"
#include "orvex/grpmod.h"
#include "platform/blocks.h"

namespace orvex::framework {
namespace {

// The low byte names the kind of the source view: a wKind of 0x0203 gives 3. The time-profile and
// 3-D forms look up that view's data to take settings from it.
int lowKind(uint16_t kind) { return kind & 0xFF; }

// The index is the analysis type, so the order must match the cases of ProfileQuantity and the
// ranges in AnalysisModeOf and isPositionType. Index 5, for example, is the peak width in all of
// them.
constexpr const char* kTypeTexts[kAnalysisTypeCount] = {
    "Cursor1",       "Cursor2",           "Cursor_1and2",      "Peak Counts",     "Peak Wavelength",   "FWHM(Peak)",
    "Area",          "Trough Counts",     "Trough Wavelength", "FWHM(Trough)",    "Wavelength at [1]", "Wavelength at [2]"};

// Types whose values are positions or widths on the x axis.
bool isPositionType(int type) { return type == 4 || type == 5 || (type >= 8 && type <= 11); }
// The same of the four-cursor codes.
bool isTwoRangePositionCode(int code) { return code == 6 || code == 7 || (code >= 10 && code <= 13); }

// x converted to the display unit; false when the unit needs no conversion.
bool convertedX(const double* x, int points, int xUnit, double excitation, std::vector<double>& out) {
  // For any other unit out stays untouched and the caller goes on with the group's own x values.
  if (xUnit != AXISUNIT_ELECTRONVOLT && xUnit != AXISUNIT_WAVENUMBER && xUnit != AXISUNIT_RAMANSHIFT) return false;
  out.assign(x, x + points);
  ConvertXUnit(out.data(), points, static_cast<UINT>(xUnit), excitation);
  return true;
}

}  // namespace

const char* AnalysisTypeText(int type) { return type >= 0 && type < kAnalysisTypeCount ? kTypeTexts[type] : nullptr; }

// The result goes into the flags of the analysis record before AnalyzeRange runs. Types 0 to 2 and
// 6 read only cursor values or the area and ask for nothing extra; type 8, a trough position,
// gives 2.
uint16_t AnalysisModeOf(int type) {
  if (type >= 3 && type <= 5) return 1;
  if (type >= 7 && type <= 9) return 2;
  if (type == 10 || type == 11) return 4;
  return 0;
}

// Type 2 draws two curves but only the first comes from here, so it returns the same y1 as type 0.
// CalcProfileValues takes y2 from the record itself.
double ProfileQuantity(int type, const tagSOVMES_RANGE_ANALYSIS& r) {
  switch (type) {
    case 0: return r.y1;
    case 1: return r.y2;
    case 2: return r.y1;
    case 3: return r.peakY;
    case 4: return r.peakX;
    case 5: return r.peakWidth;
    case 6: return r.area;
    case 7: return r.troughY;
    case 8: return r.troughX;
    case 9: return r.troughWidth;
    case 10: return r.levelLeftX;
    case 11: return r.levelRightX;
    default: return 0.0;
  }
}

// The conversion works on a local copy, so the caller's x array is not changed. Positions and
// widths in the result are therefore in xUnit, while index1 and index2 stay point indexes whatever
// the unit.
BOOL AnalyzeSpectrumRange(const double* x, const double* y, int points, int index1, int index2, int xUnit,
                          double level, double excitation, tagSOVMES_RANGE_ANALYSIS* result) {
  std::vector<double> converted;
  if (x && points > 0 && convertedX(x, points, xUnit, excitation, converted))
    return AnalyzeRange(converted.data(), y, points, index1, index2, level, result);
  return AnalyzeRange(x, y, points, index1, index2, level, result);
}

// Fills values with one quantity for each of the first count frames; the arrays must hold count
// entries. A frame without data, or one whose analysis fails, gets 0.0 and the function still
// returns 1. It returns 0 only for unusable arguments or a group without information or x axis,
// and then writes nothing.
BOOL CalcProfileValues(CSovMesSbMem* pool, int group, int blockKind, int xUnit, int type, int index1, int index2,
                       int count, double level, double excitation, double* values, double* values2,
                       TimeProfileCache* cache) {
  if (!pool || type < 0 || type > 11 || !values || (type == 2 && !values2)) return 0;
  tagGROUPINFO info{};
  if (!pool->GetGroupInformation(group, &info)) return 0;
  const double* groupX = pool->GetGroupDataPtr(group, GROUPITEM_XAXIS);
  if (!groupX) return 0;
  const int points = info.wPoints;
  // The x values are converted once for every frame.
  std::vector<double> converted;
  // x may point into converted, so that vector has to live and keep its size until the loop over
  // the frames ends.
  const double* x = convertedX(groupX, points, xUnit, excitation, converted) ? converted.data() : groupX;
  const uint16_t mode = AnalysisModeOf(type);
  if (cache) {
    // Cached values answer one exact question. Moving a cursor from point 120 to 121 changes the
    // key, and every frame is analysed anew. The y unit and the display factor are not in the key
    // because they are applied after this function.
    TimeProfileCache::Key key{group, blockKind, xUnit, type, index1, index2, points, level, excitation, groupX};
    if (!(key == cache->key)) {
      cache->entries.clear();
      cache->key = key;
    }
    // The list only grows here, so the index of each frame below is inside it even when an earlier
    // call asked for fewer frames.
    if (static_cast<int>(cache->entries.size()) < count) cache->entries.resize(static_cast<size_t>(std::max(0, count)));
    cache->computed = cache->reused = 0;
  }
  // Takes five samples as a cheap fingerprint of a frame: with 1024 points they lie at 0, 512,
  // 1023 and at both cursors, where an index of -1 is clamped to 0. A change that touches none of
  // the five goes unnoticed, so the reuse test also needs volatileFrom.
  auto probes = [&](const double* y, double* out) {
    const int at[5] = {0, points / 2, points - 1, std::clamp(index1, 0, points - 1), std::clamp(index2, 0, points - 1)};
    for (int k = 0; k < 5; ++k) out[k] = points > 0 ? y[at[k]] : 0.0;
  };
  for (int i = 0; i < count; ++i) {
    values[i] = 0.0;
    if (values2) values2[i] = 0.0;
    const double* y = pool->GetBlockDataPtr(group, i, blockKind);
    if (!y) {
      // Dropping the entry makes sure the frame is analysed when its block appears later.
      if (cache) cache->entries[static_cast<size_t>(i)].valid = false;
      continue;
    }
    // A worker may be writing this block (a live frame, or a frame's corrected spectrum):
    // the frame is read whole under the block lock.
    std::lock_guard<std::mutex> whole(platform::blockLock());
    // The lock is taken anew for each frame, so a worker that wants to write waits for one frame's
    // analysis and not for the whole profile.
    double probe[5];
    if (cache) {
      probes(y, probe);
      TimeProfileCache::Entry& e = cache->entries[static_cast<size_t>(i)];
      // A value is reused only when the frame lies before volatileFrom, its block has the same
      // address and the samples agree. With volatileFrom 9, frames 0 to 8 can be reused and frame
      // 9 onwards is analysed again.
      if (e.valid && i < cache->volatileFrom && e.block == y && std::equal(probe, probe + 5, e.probe)) {
        values[i] = e.value;
        if (values2) values2[i] = e.value2;
        ++cache->reused;
        continue;
      }
    }
    tagSOVMES_RANGE_ANALYSIS r{};
    // The flags are input to AnalyzeRange, so they must be set after the record is cleared and
    // before the call.
    r.flags = mode;
    const bool ok = AnalyzeRange(x, y, points, index1, index2, level, &r) != 0;
    if (ok) {
      values[i] = ProfileQuantity(type, r);
      if (type == 2) values2[i] = r.y2;
    }
    // A failed analysis is stored as well, with the value 0.0, so it is not repeated until the
    // samples, the block or the key change or the frame counts as volatile.
    if (cache) {
      TimeProfileCache::Entry& e = cache->entries[static_cast<size_t>(i)];
      e.block = y;
      std::copy(probe, probe + 5, e.probe);
      e.value = values[i];
      e.value2 = values2 ? values2[i] : 0.0;
      e.valid = true;
      ++cache->computed;
    }
  }
  return 1;
}

// These codes are not the types of AnalysisTypeText: 0 and 1 agree, but codes 2 and 3 are cursors
// 3 and 4, which moves the rest up by two. The area is type 6 there and code 8 here, so a stored
// selection has to be read with the cursor count in mind.
const char* TwoRangeTypeText(int code) {
  static const char* const texts[kTwoRangeTypeCount] = {
      "Cursor1",      "Cursor2",           "Cursor3",           "Cursor4",          "Cursor_1and2",
      "Peak Counts",  "Peak Wavelength",   "FWHM(Peak)",        "Area",             "Trough Counts",
      "Trough Wavelength", "FWHM(Trough)", "Wavelength at [1]", "Wavelength at [2]"};
  return code >= 0 && code < kTwoRangeTypeCount ? texts[code] : nullptr;
}

uint16_t TwoRangeModeOf(int code) {
  if (code >= 5 && code <= 7) return ANALYZE_PEAKWIDTH;
  if (code >= 9 && code <= 11) return ANALYZE_TROUGHWIDTH;
  if (code == 12 || code == 13) return ANALYZE_LEVEL;
  return 0;
}

// second is written for code 4 alone. Code 0 has no case of its own and falls to the default,
// which gives y1. Peak, sum and trough come from the first range only.
double TwoRangeQuantity(int code, const tagSOVMES_RANGE_RESULT& r, double* second) {
  switch (code) {
    case 1: return r.y2;
    case 2: return r.y3;
    case 3: return r.y4;
    case 4:
      if (second) *second = r.y2;
      return r.y1;
    case 5: return r.peak1Y;
    case 6: return r.peak1X;
    case 7: return r.peak1Width;
    case 8: return r.sum1;
    case 9: return r.trough1Y;
    case 10: return r.trough1X;
    case 11: return r.trough1Width;
    case 12: return r.levelLeftX;
    case 13: return r.levelRightX;
    default: return r.y1;
  }
}

// The four-cursor counterpart of CalcProfileValues, with the same 0.0 for a frame that has no data
// or cannot be analysed. It keeps no cache, so each call analyses every frame. The x values are
// passed in the group's own unit, together with xUnit and excitation for AnalyzeProcessedRanges.
BOOL CalcProfileValuesTwoRanges(CSovMesSbMem* pool, int group, int blockKind, int xUnit, int code, const int index[4],
                                int count, double level, double excitation, double* out, double* out2) {
  if (!pool || !index || !out || (code == 4 && !out2)) return 0;
  tagGROUPINFO info{};
  if (!pool->GetGroupInformation(group, &info)) return 0;
  const double* x = pool->GetGroupDataPtr(group, GROUPITEM_XAXIS);
  if (!x) return 0;
  const int points = info.wPoints;
  for (int i = 0; i < count; ++i) {
    out[i] = 0.0;
    if (code == 4) out2[i] = 0.0;
    const double* y = pool->GetBlockDataPtr(group, i, blockKind);
    if (!y) continue;
    tagSOVMES_RANGE_RESULT r{};
    r.flags = TwoRangeModeOf(code);
    if (!AnalyzeProcessedRanges(x, y, points, index[0], index[1], index[2], index[3], xUnit, level, excitation, &r))
      continue;
    // out2 may be null for every code but 4, so its address is formed only for that code.
    out[i] = TwoRangeQuantity(code, r, code == 4 ? &out2[i] : nullptr);
  }
  return 1;
}

// The cache is made on first use, so callers need no null check.
TimeProfileCache& CSovBaseView::ProfileCache() {
  if (!profileCache_) profileCache_ = std::make_shared<TimeProfileCache>();
  return *profileCache_;
}

// Prepares an empty profile: it clears the graph, sizes the lines for the group's frames and
// resets the marks. The curves are added and shown later by UpdateTimeProfile, which is why the
// cursor indexes are not used here.
BOOL CSovBaseView::BuildTimeProfile(CSovMesSbMem* pool, int group, int, int) {
  if (!viewData_ || !graph_ || !binding_ || !pool || !control_) return 0;
  CSovMesGrpViewData* source = FindViewData(control_, static_cast<uint16_t>(lowKind(viewData_->wKind)));
  if (!source) return 0;
  pool_ = pool;
  ProfileCache().Clear();
  // Axis information is filled into this copy and applied from it, so the units and labels stored
  // with the view are not overwritten.
  CSovMesGraphParameter copy = viewData_->param;
  ClearGraph(0);
  tagGROUPINFO info{};
  if (!pool->GetGroupInformation(group, &info)) return 0;
  ApplyAxisInfo(control_, viewData_->wKind, &copy);
  ApplyGraphParameter(binding_, graph_, copy);
  const int frames = GetMaxBlockCount(&info);
  if (!viewData_->SetSize(3, 0)) return 0;
  if (viewData_->cursors.size() < 3) viewData_->cursors.resize(3, tagSOVMES_CURSOR_ATTRIB{-1, 0, 0.0, 0});
  for (int n = 0; n < 3; ++n) {
    CGrpLineData* line = viewData_->GetLine(n);
    line->x.assign(static_cast<size_t>(frames), 0.0);
    line->y.assign(static_cast<size_t>(frames), 0.0);
    for (int i = 0; i < frames; ++i) line->x[static_cast<size_t>(i)] = i;
  }
  viewData_->GetLine(0)->style.crColor = viewData_->cursors[1].crColor;
  viewData_->GetLine(1)->style.crColor = viewData_->cursors[2].crColor;
  viewData_->timeMarks.resize(std::max<size_t>(2, viewData_->timeMarks.size()));
  viewData_->timeMarks[0] = {-1, 0, 0.0, viewData_->cursors[1].crColor};
  viewData_->timeMarks[1] = {-1, 0, 0.0, viewData_->cursors[2].crColor};
  CSovMesGraphParameter& p = viewData_->param;
  p.nCursors = source->param.nCursors;
  p.nGrid = source->param.nGrid;
  p.nInfoPanel = source->param.nInfoPanel;
  p.nLabels = source->param.nLabels;
  // The graphs stay hidden until UpdateTimeProfile has put real values into the lines, since they
  // hold only zeros now.
  binding_->SetShowGraphs(graph_, 0);
  binding_->SetShowGrid(graph_, p.nGrid);
  binding_->SetShowScales(graph_, p.nGrid);
  binding_->SetShowLabels(graph_, p.nLabels);
  binding_->SetShowCursors(graph_, p.nCursors);
  return 1;
}

// Refreshes the profile in place: it finds how many frames count, copies their times, analyses
// them into the line arrays, fills the tail and shows the graph. The lines must already have been
// sized by BuildTimeProfile; if they are empty, the point count becomes 0 and the call fails.
BOOL CSovBaseView::UpdateTimeProfile(CSovMesSbMem* pool, int group, int index1, int index2) {
  if (!module_ || !viewData_ || !graph_ || !binding_ || !pool || !control_) return 0;
  CSovMesGrpViewData* source = FindViewData(control_, static_cast<uint16_t>(lowKind(viewData_->wKind)));
  if (!source) source = FindViewData(control_, 1);
  if (!source) return 0;
  pool_ = pool;
  CSovMesGraphParameter copy = viewData_->param;
  int ux = copy.nUnitTypeX, uy = copy.nUnitTypeY, uz = copy.nUnitTypeZ;
  std::string nx = copy.strLabelX, ny = copy.strLabelY, nz = copy.strLabelZ;
  GetAxisInfo(control_, viewData_->wKind, &ux, &uy, &uz, &nx, &ny, &nz);
  const int type = viewData_->nSelected;
  const int sourceUnit = source->param.nUnitTypeX;
  const int block = KindToBlock(viewData_->wKind);
  // With four cursors the codes are the two-range ones; code 4 draws cursors 1 and 2.
  const bool four = CursorCount() == 4;
  const bool dual = four ? type == 4 : type == 2;

  // The number of points: the frames the units have delivered, else the group's.
  tagSOVMES_DEVICE_STATUS s1{}, s2{};
  const bool has1 = control_->GetFirstUnit() != 0 && module_->GetStatus(control_->GetFirstUnit(), &s1);
  const bool has2 = control_->GetSecondUnit() != 0 && module_->GetStatus(control_->GetSecondUnit(), &s2);
  int f1 = has1 ? s1.nFrame : -1, f2 = has2 ? s2.nFrame : -1;
  // The first unit alone decides the count for sample blocks and the second alone for reference
  // blocks. The status of the other is zeroed too, so that it cannot make the profile look live
  // further down.
  if (block == BLOCKKIND_SAMPLE) f2 = -1, s2 = {};
  if (block == BLOCKKIND_REFERENCE) f1 = -1, s1 = {};
  const bool known1 = block != BLOCKKIND_REFERENCE && has1, known2 = block != BLOCKKIND_SAMPLE && has2;
  tagGROUPINFO info{};
  if (!pool->GetGroupInformation(group, &info)) return 0;
  const int blocks = KindBlockCount(info, block);
  int points = 0;
  // A kind that needs both units has a point only where both have delivered: 12 and 10 frames give
  // 10 points.
  if (known1 && known2) points = std::min(f1, f2);
  else if (known1) points = f1;
  else if (known2) points = f2;
  else points = GetMaxBlockCount(&info);
  CGrpLineData* l0 = viewData_->GetLine(0);
  CGrpLineData* l1 = viewData_->GetLine(1);
  CGrpLineData* l2 = viewData_->GetLine(2);
  const double* times = pool->GetGroupDataPtr(group, GROUPITEM_BLOCKVALUES);
  if (!times || !l0 || !l1 || !l2) return 0;
  // Never more points than the lines hold or the kind has blocks.
  const int size = static_cast<int>(std::min(l0->x.size(), l0->y.size()));
  const int size1 = static_cast<int>(std::min(l1->x.size(), l1->y.size()));
  points = std::min({points, size, blocks});
  if (dual) points = std::min(points, size1);
  if (points <= 0) return 0;
  const tagSOVMES_DEVICE_STATUS& st = known1 && f1 > 0 ? s1 : s2;
  const bool running = (known1 || known2) && (st.wState == kStateStarted || st.wState == kStateInFrame);
  const int current = control_->nCurrentFrame;
  const int frameCount = control_->nFrameCount;
  const int fillStart = std::max(0, running ? current : frameCount);

  const int timed = std::min(size, blocks);
  {
    // The device writes the frames' times as they come: copied under the block lock.
    std::lock_guard<std::mutex> whole(platform::blockLock());
    for (int i = 0; i < timed; ++i) l0->x[static_cast<size_t>(i)] = times[i];
    // Times beyond the current frame may not have been written yet, so they repeat the last known
    // one. With current 5, 8 points and 20 timed entries in a running measurement, entries 5 to 19
    // get times[4].
    if (current >= 1 && current <= points - 1)
      for (int i = fillStart; i < timed; ++i) l0->x[static_cast<size_t>(i)] = times[current - 1];
  }
  if (dual) std::copy(l0->x.begin(), l0->x.begin() + std::min(timed, size1), l1->x.begin());

  // The graph is given the line's own arrays and their full size, not just the measured points.
  // Later refreshes rewrite the arrays without adding the graph again, so they must not be resized
  // while it is in use, and the tail needs sensible values.
  if (l0->nIndex < 0) l0->nIndex = binding_->AddGraph(graph_, l0->x.data(), l0->y.data(), size);
  const tagSOVMES_PLOT_ATTRIB& st0 = type == 0 || dual ? l0->style : type == 1 ? l1->style : l2->style;
  if (l0->nIndex >= 0) binding_->SetGraphStyle(graph_, l0->nIndex, st0.nPenStyle, st0.nWidth, st0.crColor);
  if (l1->nIndex < 0) l1->nIndex = binding_->AddGraph(graph_, l1->x.data(), l1->y.data(), size1);
  if (dual && l1->nIndex >= 0)
    binding_->SetGraphStyle(graph_, l1->nIndex, l1->style.nPenStyle, l1->style.nWidth, l1->style.crColor);

  // Frames a running measurement may still rewrite are always analysed again.
  TimeProfileCache& cache = ProfileCache();
  bool live = false;
  for (const tagSOVMES_DEVICE_STATUS* s : {&s1, &s2})
    if (s->wType == kTypeLive && (s->wState == kStateStarted || s->wState == kStateInFrame)) live = true;
  // A run that starts rewrites every frame; during and just after a run the frames from
  // the one before the newest point of the previous refresh on may have changed.
  cache.volatileFrom = live                ? 0
                       : cache.lastRunning ? std::max(0, cache.lastPoints - 1)
                       : running           ? 0
                                           : INT32_MAX;
  const double excitation = sourceUnit == AXISUNIT_RAMANSHIFT ? source->param.dShiftExX : 0.0;
  if (four) {
    // Cursors 3 and 4 of the spectrum's view: their indexes as it placed them.
    int index[4] = {index1, index2, -1, -1};
    // Record 0 is the time marker, so record 3 is cursor 3 and goes to index[2]. A record the
    // source view does not have leaves -1.
    for (int c = 3; c <= 4; ++c)
      if (source->cursors.size() > static_cast<size_t>(c)) index[c - 1] = source->cursors[static_cast<size_t>(c)].nPoint;
    CalcProfileValuesTwoRanges(pool, group, block, sourceUnit, type, index, points,
                               static_cast<double>(viewData_->param.nInfWavLenVal), excitation, l0->y.data(),
                               dual ? l1->y.data() : nullptr);
  } else {
    CalcProfileValues(pool, group, block, sourceUnit, type, index1, index2, points,
                      static_cast<double>(viewData_->param.nInfWavLenVal), excitation, l0->y.data(),
                      dual ? l1->y.data() : nullptr, &cache);
  }
  // Stored after the analysis for the next refresh. If a run was on with 10 points, that refresh
  // sets volatileFrom to 9, unless the data is live, and frames 0 to 8 can come from the cache.
  // This also covers the first refresh after the run has ended.
  cache.lastRunning = running || live;
  cache.lastPoints = points;
  const double factor = control_->dFactor;
  // Works on the line arrays after the cache has stored the unprocessed values, so a new factor or
  // y unit takes effect without another analysis. The zeros leave smoothing and differentiation
  // off.
  ProcessYValues(l0->y.data(), points, source->param.nUnitTypeY, 0, 0, 0, 0, factor);
  if (dual) ProcessYValues(l1->y.data(), points, source->param.nUnitTypeY, 0, 0, 0, 0, factor);

  // The tail: points not measured yet lie on the last measured one.
  auto repeatLast = [points](CGrpLineData* l, int end) {
    // With 5 points and a line of 8, entries 5 to 7 become copies of entry 4, so the drawn curve
    // ends there instead of running back to zero.
    for (int i = points; i < end; ++i) {
      l->x[static_cast<size_t>(i)] = l->x[static_cast<size_t>(points - 1)];
      l->y[static_cast<size_t>(i)] = l->y[static_cast<size_t>(points - 1)];
    }
  };
  repeatLast(l0, size);
  if (dual) {
    repeatLast(l1, size1);
  } else {
    std::fill(l1->x.begin(), l1->x.end(), l0->x.front());
    std::fill(l1->y.begin(), l1->y.end(), l0->y.front());
  }

  PlaceTimeCursor(l0, points);

  // Without a wavelength axis the group's positions are channel numbers, so the y axis of a
  // position or width profile must say so.
  if ((four ? isTwoRangePositionCode(type) : isPositionType(type)) && !info.bWavelength) uy = AXISUNIT_CHANNEL;
  const CSovMesGraphParameter& sp = source->param;
  binding_->SetUnit(graph_, GRPMOD_AXIS_X, UnitSymbolOr(ux, ""));
  binding_->SetLabel(graph_, GRPMOD_AXIS_X, nx.c_str());
  binding_->SetUnit(graph_, GRPMOD_AXIS_Y, UnitSymbolOr(uy, ""));
  binding_->SetLabel(graph_, GRPMOD_AXIS_Y, ny.c_str());
  binding_->SetShowGraphs(graph_, 1);
  binding_->SetShowGrid(graph_, sp.nGrid);
  binding_->SetShowScales(graph_, sp.nGrid);
  binding_->SetShowLabels(graph_, sp.nLabels);
  binding_->SetShowCursors(graph_, sp.nCursors);
  UpdateGraph(nullptr);
  return 1;
}

void CSovBaseView::PlaceTimeCursor(CGrpLineData* l0, int points) {
  if (viewData_->cursors.size() < 3) viewData_->cursors.resize(3, tagSOVMES_CURSOR_ATTRIB{-1, 0, 0.0, 0});
  tagSOVMES_CURSOR_ATTRIB* c = viewData_->cursors.data();
  const double first = l0->x.front(), last = l0->x[static_cast<size_t>(points - 1)];
  // One frame spans no time, so the cursor waits for a refresh with later frames. For times from 0
  // to 100 it is put at 33.
  if (l0->nIndex >= 0 && c[0].nID < 0 && last - first > 0.0001) {
    // Weights that sum to 1 keep the cursor inside the measured times.
    c[0].nID = binding_->AddCursor(graph_, l0->nIndex, 0, 0.67 * first + 0.33 * last);
    if (c[0].nID >= 0) binding_->SetCursorStyle(graph_, c[0].nID, 0, 0, c[0].crColor);
    binding_->SetShowCursors(graph_, viewData_->param.nCursors);
  }
  for (int n = 0; n < 3; ++n)
    if (c[n].nID >= 0) {
      c[n].nPoint = binding_->GetCursorIndex(graph_, c[n].nID);
      c[n].dPosition = binding_->GetCursorPosition(graph_, c[n].nID);
    }
}

// Each output pointer may be null. The indexes are set to -1 first, and the x and y outputs of a
// cursor that is not found are left as they were, so callers must test the index and not the
// return value, which is 1 even when no cursor exists.
BOOL CSovBaseView::GetTimeCursors(int* timeIndex, double* timeX, double* timeY, int* index1, double* x1, double* y1,
                                  int* index2, double* x2, double* y2) {
  int* idx[3] = {timeIndex, index1, index2};
  double* xs[3] = {timeX, x1, x2};
  double* ys[3] = {timeY, y1, y2};
  for (int* i : idx)
    if (i) *i = -1;
  if (!graph_ || !binding_ || !viewData_) return 0;
  CGrpLineData* line = viewData_->GetLine(0);
  if (!line) return 1;
  const int points = static_cast<int>(std::max(line->x.size(), line->y.size()));
  for (int n = 0; n < 3 && n < static_cast<int>(viewData_->cursors.size()); ++n) {
    const tagSOVMES_CURSOR_ATTRIB& a = viewData_->cursors[static_cast<size_t>(n)];
    if (a.nID < 0) continue;
    const int i = binding_->GetCursorIndex(graph_, a.nID);
    if (i < 0 || i >= points) continue;
    if (idx[n]) *idx[n] = i;
    if (xs[n]) *xs[n] = i < static_cast<int>(line->x.size()) ? line->x[static_cast<size_t>(i)] : 0.0;
    if (ys[n]) *ys[n] = i < static_cast<int>(line->y.size()) ? line->y[static_cast<size_t>(i)] : 0.0;
  }
  return 1;
}

// The valid range depends on the cursor count, because the two sets of codes differ in length; a
// type outside it is ignored. The choice is also stored with the source view's data, so both views
// hold the same selection before the refresh.
void CSovBaseView::SetAnalysisType(int type) {
  if (!viewData_ || type < 0 || type >= (CursorCount() == 4 ? kTwoRangeTypeCount : kAnalysisTypeCount)) return;
  viewData_->nSelected = type;
  if (control_)
    if (CSovMesGrpViewData* source = FindViewData(control_, static_cast<uint16_t>(lowKind(viewData_->wKind))))
      source->nSelected = type;
  UpdateData(0);
}

void CSovBaseView::OnInfoCommand(int id, int code) {
  if (!viewData_ || !infoBar_) return;
  switch (id) {
    case 1801: {
      if (code != 1) return;
      auto* list = qobject_cast<QComboBox*>(infoBar_->Control(1801));
      if (!list || list->currentIndex() < 0) return;
      // The list may lack the quantities whose information is switched off: the entry
      // names its type, not its position.
      const int position = list->currentIndex();
      const int type = AnalysisTypeOfEntry(infoBar_.get(), position);
      // A negative answer means the entry names no type, and its position is then used as the
      // type.
      SetAnalysisType(type < 0 ? position : type);
      return;
    }
    case 1802:
      viewData_->param.nAutoDeltaTime = infoBar_->IsChecked(1802) ? 1 : 0;
      UpdateData(0);
      return;
    case 1803:
      if (code != 0x200) return;
      // This is the level in percent handed to the profile analysis, so an entry of 150 is stored
      // as 100.
      viewData_->param.nInfWavLenVal = std::clamp(infoBar_->GetInt(1803), 0, 100);
      UpdateData(0);
      return;
    default: return;
  }
}

// Rebuilds the stack from scratch: one x array shared by all curves, and a processed copy of y for
// each chosen frame. A frame without data is skipped and its record gets no curve.
BOOL CSovBaseView::Show3DGraph(CSovMesSbMem* pool, int group) {
  if (!graph_ || !binding_ || !viewData_ || !pool || !control_) return 0;
  CSovMesGrpViewData* source = FindViewData(control_, static_cast<uint16_t>(lowKind(viewData_->wKind)));
  if (!source) return 0;
  pool_ = pool;
  CSovMesGraphParameter copy = viewData_->param;
  const int block = KindToBlock(viewData_->wKind);
  ClearGraph(0);
  ApplyAxisInfo(control_, viewData_->wKind, &copy);
  tagGROUPINFO info{};
  if (!pool->GetGroupInformation(group, &info)) return 0;
  const int points = info.wPoints;
  const int frames = GetMaxBlockCount(&info);
  if (!viewData_->SetSize(0, frames) || points <= 0 || frames <= 0) return 0;
  if (!info.bWavelength) copy.nUnitTypeX = AXISUNIT_CHANNEL;
  ApplyGraphParameter(binding_, graph_, copy);
  const double* groupX = pool->GetGroupDataPtr(group, GROUPITEM_XAXIS);
  const double* times = pool->GetGroupDataPtr(group, GROUPITEM_BLOCKVALUES);
  if (!groupX || !times) return 0;
  // The x values stay with this view (the graph borrows them); the source view's own
  // curve keeps its unit.
  stackX_.assign(static_cast<size_t>(points), 0.0);
  // Channel numbers are the default, and they are filled in again if the conversion below fails,
  // because the array then already holds the group's own x values.
  FillChannelNumbers(stackX_.data(), points);
  if (copy.nUnitTypeX != AXISUNIT_CHANNEL) {
    std::copy(groupX, groupX + points, stackX_.begin());
    if (!ConvertXUnit(stackX_.data(), points, static_cast<UINT>(copy.nUnitTypeX), copy.dShiftExX))
      FillChannelNumbers(stackX_.data(), points);
  }
  const int limit = std::max(1, viewData_->nSliceLimit);
  // Spreads the slices when there are more frames than the limit: 100 frames with a limit of 9
  // give a step of 10 and frames 0, 10 and so on to 80. Dividing by limit + 1 keeps the last index
  // below the frame count.
  const double step = frames <= limit ? 1.0 : static_cast<double>(frames) / (limit + 1);
  const double factor = control_->dFactor;
  for (int s = 0; s < limit; ++s) {
    const int f = static_cast<int>(s * step);
    if (f >= frames || s >= static_cast<int>(viewData_->frames.size())) break;
    const double* y = pool->GetBlockDataPtr(group, f, block);
    if (!y) continue;
    CGrpLineData* r = viewData_->frames[static_cast<size_t>(s)].get();
    // The frame is copied into the view's own record because ProcessYValues changes the values in
    // place, and the pool's data must stay as measured.
    r->y.resize(static_cast<size_t>(points));
    platform::copyBlock(y, static_cast<size_t>(points), r->y.data());
    ProcessYValues(r->y.data(), points, copy.nUnitTypeY, copy.nSmoothing, static_cast<int>(copy.dSmoothingCoef),
                   copy.nDifferential, static_cast<int>(copy.dDifferentialCoef), factor);
    // All curves share stackX_, so it must be complete before the first curve is added and must
    // not be resized while the graph uses it.
    r->nIndex = binding_->Add3DGraph(graph_, stackX_.data(), r->y.data(), points, times[f]);
  }
  return 1;
}

}  // namespace orvex::framework
