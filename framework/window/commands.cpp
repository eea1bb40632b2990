// The commands of the measurement window's tool bar, the graph setup of a view and the
// analysis list of the time view.
#include "framework/window/commands.h"

#include <QComboBox>
#include <algorithm>
#include <vector>

#include "framework/core/sovbaseapp.h"
#include "framework/core/strings.h"
#include "framework/dialogs/graph_dlg.h"
#include "framework/dialogs/small_dialogs.h"
#include "framework/numeric/deltalambda.h"
#include "framework/window/info_bar.h"
#include "framework/window/time_view.h"
#include "framework/window/sovbasefrm.h"
#include "framework/window/viewdata_link.h"
#include "platform/blocks.h"
#include "platform/dialogs/message_box.h"

namespace orvex::framework {
namespace {

// The runner sits in a static inside a function, so it is constructed on first use.
// SetDialogRunner and RunCommandDialog share this one object, and it stays empty until a runner is
// set.
DialogRunner& runner() {
  static DialogRunner r;
  return r;
}

// Control ids in the time view's information bar: the analysis list, the automatic check box and
// the percent field.
constexpr int kAnalysisList = 1801;
constexpr int kAutoCheck = 1802;
constexpr int kPercentField = 1803;
// Block kinds as the data pool numbers them. Their order is also the order of the seven source
// arguments of SetBlock in OnDeltaLambda, so the two must change together.
constexpr int kMainKinds[7] = {10, 11, 12, 13, 14, 15, 16};

// Single kinds looked at for a switch's state, and every kind that may have settings.
constexpr unsigned kLastSingleKind = 0x0080;
constexpr unsigned kLastKind = 0x8000;

// Visits the settings of the single-bit kinds 1, 2, 4 and so on up to last, skipping kinds that
// have none: 0x0080 gives eight lookups, 0x8000 sixteen. The counter is unsigned and not uint16_t
// because the step after 0x8000 must reach 0x10000 to end the loop; in 16 bits it would wrap to 0
// and never exceed last.
template <typename Fn>
void forEachKindData(CSovMesControl* control, unsigned last, Fn fn) {
  for (unsigned kind = 1; kind <= last; kind <<= 1)
    if (CSovMesGrpViewData* d = FindViewData(control, static_cast<uint16_t>(kind))) fn(d);
}

// Removes the frame-curve records of the settings from the front and clears the first line
// record with its style.
void dropFrameCurves(CSovMesGrpViewData* d) {
  // The loop ends only when RemoveFrame answers zero, that is, once there is nothing left to take
  // from the front.
  while (d->RemoveFrame(0)) {
  }
  d->frames.clear();
  if (CGrpLineData* line = d->GetLine(0)) line->Clear(TRUE);
}

}  // namespace

void SetDialogRunner(DialogRunner r) { runner() = std::move(r); }

// An empty std::function tests as false, which selects DoModal; calling it while empty would
// throw.
int RunCommandDialog(CSovDialog& dialog) { return runner() ? runner()(dialog) : dialog.DoModal(); }

// The item data comes first because the list is shortened when items are switched off, so a
// position alone doesn't give the type. Data is accepted up to the four-cursor codes, which run
// further than the two-cursor types. An entry without usable data is matched by its text instead.
int AnalysisTypeOfEntry(CSovInfoBar* bar, int position) {
  auto* combo = bar ? qobject_cast<QComboBox*>(bar->Control(kAnalysisList)) : nullptr;
  if (!combo || position < 0 || position >= combo->count()) return -1;
  bool ok = false;
  const int data = combo->itemData(position).toInt(&ok);
  if (ok && data >= 0 && data < kTwoRangeTypeCount) return data;
  const std::string text = combo->itemText(position).toStdString();
  for (int t = 0; t < kAnalysisTypeCount; ++t)
    if (const char* name = AnalysisTypeText(t); name && text == name) return t;
  return -1;
}

// Flips one flag for the whole window and answers the new value. The flag counts as on if at least
// one of the first eight kinds has it, so a mixed state is first switched off everywhere: with the
// grid on in one of three kinds, next is 0 and all three end at 0; the next click sets all three
// to 1. A null apply or a button of 0 skips that step.
int CSovBaseFrm::SwitchFlag(int CSovMesGraphParameter::*flag, int button, BOOL (CSovBaseView::*apply)(BOOL)) {
  if (!control_) return 0;
  bool on = false;
  for (unsigned kind = 1; kind <= kLastSingleKind && !on; kind <<= 1)
    if (CSovMesGrpViewData* d = FindViewData(control_, static_cast<uint16_t>(kind))) on = d->param.*flag != 0;
  const int next = on ? 0 : 1;
  // The new value goes to all sixteen single kinds, also those above 0x0080 that were not looked
  // at, so that the time and 3D settings follow the spectrum ones.
  forEachKindData(control_, kLastKind, [&](CSovMesGrpViewData* d) { d->param.*flag = next; });
  // Settings exist for kinds that aren't displayed too, but only the views whose bit is in the
  // display mask are told at once.
  if (apply)
    for (unsigned bit = 1; bit <= kLastKind; bit <<= 1)
      if (control_->wDisplayMask & bit)
        if (CSovBaseView* v = GetViewByKind(static_cast<uint16_t>(bit))) (v->*apply)(next);
  if (button) CheckToolButton(button, next);
  return next;
}

void CSovBaseFrm::OnZoom() { SwitchFlag(&CSovMesGraphParameter::nZoomTracker, 2001, &CSovBaseView::SetZoomTracker); }

// Works directly on the displayed views and not through SwitchFlag, so neither the zoom flag nor
// its button is toggled here.
void CSovBaseFrm::OnUnzoom() {
  if (!control_) return;
  for (unsigned bit = 1; bit <= kLastKind; bit <<= 1)
    if (control_->wDisplayMask & bit)
      if (CSovBaseView* v = GetViewByKind(static_cast<uint16_t>(bit))) v->SetScale(0, nullptr, 0, nullptr);
}

void CSovBaseFrm::OnPrint() {
  if (control_) CallHost(OPMCMD_PRINT, nullptr, static_cast<int>(WindowHandle()), 0);
}

void CSovBaseFrm::OnInformation() {
  SwitchFlag(&CSovMesGraphParameter::nInfoPanel, 2003, &CSovBaseView::ShowInfoBar);
}
void CSovBaseFrm::OnShowLabel() { SwitchFlag(&CSovMesGraphParameter::nLabels, 2004, &CSovBaseView::ShowLabels); }
void CSovBaseFrm::OnShowGrid() { SwitchFlag(&CSovMesGraphParameter::nGrid, 2005, &CSovBaseView::ShowGrid); }
void CSovBaseFrm::OnShowCursor() { SwitchFlag(&CSovMesGraphParameter::nCursors, 2006, &CSovBaseView::ShowCursors); }

void CSovBaseFrm::OnFitCursor() {
  if (!control_) return;
  for (unsigned bit = 1; bit <= kLastKind; bit <<= 1)
    if (control_->wDisplayMask & bit)
      if (CSovBaseView* v = GetViewByKind(static_cast<uint16_t>(bit))) v->FitCursors();
  RefreshKindViews();
}

// Toggles the flags of the current frame: zero becomes 1, and every other value becomes 0. The
// button is updated last because it has to reflect the flags just written.
void CSovBaseFrm::OnChooseData() {
  if (!control_) return;
  const int frame = control_->nCurrentFrame;
  SetFrameFlags(control_, frame, GetFrameFlags(control_, frame) == 0 ? 1 : 0);
  RefreshKindViews();
  UpdateChooseButton();
}

// There is no view method to apply, hence the null argument; the change reaches the graphs through
// the refresh, which must therefore follow the switch.
void CSovBaseFrm::OnSmoothing() {
  if (!control_) return;
  SwitchFlag(&CSovMesGraphParameter::nSmoothing, 2016, nullptr);
  RefreshKindViews();
}

void CSovBaseFrm::OnDifferentiation() {
  if (!control_) return;
  SwitchFlag(&CSovMesGraphParameter::nDifferential, 2017, nullptr);
  RefreshKindViews();
}

// Deletes the current frame from the group after asking. The guards come before the question, so
// the user isn't asked about something that can't be done. The curves of all kinds are dropped
// before the block goes, and the final refresh runs whether or not the pool deleted the block.
void CSovBaseFrm::OnKillData() {
  CSovBaseApp* app = App();
  if (!control_ || !app) return;
  // The data table shows the frame, and a measurement writes into the group.
  if (control_->TableFrame() || control_->wMeasureState != 0) return;
  const int group = control_->nGroup;
  const int frame = control_->nCurrentFrame;
  const int count = control_->nFrameCount;
  if (group < 0 || frame < 0 || frame >= count) return;
  if (platform::messageBox(WindowHandle(), LoadFrameworkString(IDS_ERASE_CURRENT), app->TitleText(),
                           platform::MB_YESNO | platform::MB_ICONQUESTION) != platform::IDYES)
    return;
  control_->UpdateViews();
  forEachKindData(control_, kLastKind, dropFrameCurves);
  // The counters move only if the pool really deleted the block. Deleting frame 4 of 5 leaves a
  // count of 4 and steps the current frame back to 3; deleting frame 1 of 5 keeps the index at 1.
  // After the only frame has gone, the count is 0 and the current frame is -1.
  if (app->DataPool().DeleteBlockData(group, frame)) {
    control_->nFrameCount = count - 1;
    if (control_->nCurrentFrame >= control_->nFrameCount) control_->nCurrentFrame = control_->nFrameCount - 1;
    ++control_->nDataGeneration;
  }
  UpdateAllViews();
  RefreshKindViews();
  ResetDataBar();
}

// The style shown in the dialog is that of the current frame in kind 0x0001. On OK it is given to
// the same frame and to the first line in each kind that has them, so that the kinds look alike.
void CSovBaseFrm::OnPlotOptions() {
  if (!control_) return;
  CSovMesGrpViewData* data = FindViewData(control_, 0x0001);
  const int frame = control_->nCurrentFrame;
  CGrpLineData* record = data ? data->GetFrameData(frame) : nullptr;
  if (!record) return;
  CSovBaseAttributeDlg dlg(this);
  dlg.SetAttribute(&record->style);
  if (RunCommandDialog(dlg) != IDC_OK) return;
  // A local copy is needed because the loop below overwrites the record it came from. Starting
  // from the record's own style also keeps whatever GetAttribute may leave unset.
  tagSOVMES_PLOT_ATTRIB style = record->style;
  dlg.GetAttribute(&style);
  forEachKindData(control_, kLastKind, [&](CSovMesGrpViewData* d) {
    if (CGrpLineData* r = d->GetFrameData(frame)) r->style = style;
    if (CGrpLineData* line = d->GetLine(0)) line->style = style;
  });
  RefreshKindViews();
}

// Both coefficients are read from kind 0x0001 but written to all single kinds, which keeps the
// kinds in step. Cancelling leaves the settings unchanged.
void CSovBaseFrm::OnParameters() {
  if (!control_) return;
  CSovMesGrpViewData* data = FindViewData(control_, 0x0001);
  if (!data) return;
  CSovBaseDoParamDlg dlg(this);
  dlg.m_dSmoothCoef = data->param.dSmoothingCoef;
  dlg.m_dDiffCoef = data->param.dDifferentialCoef;
  if (RunCommandDialog(dlg) != IDC_OK) return;
  forEachKindData(control_, kLastKind, [&](CSovMesGrpViewData* d) {
    d->param.dSmoothingCoef = dlg.m_dSmoothCoef;
    d->param.dDifferentialCoef = dlg.m_dDiffCoef;
  });
  RefreshKindViews();
}

// Re-bins the group to an even step. The result is built in a new group, and the window switches
// over only when all of it has succeeded; until then the old group stays current and unchanged, so
// a failure merely discards the new one.
void CSovBaseFrm::OnDeltaLambda() {
  CSovBaseApp* app = App();
  if (!control_ || !app) return;
  // The device's worker writes into the group while a measurement runs.
  if (control_->wMeasureState != 0) return;
  CSovMesSbMem& pool = app->DataPool();
  const int group = control_->nGroup;
  tagGROUPINFO info{};
  if (group < 0 || !pool.GetGroupInformation(group, &info)) return;
  const int n = info.wPoints;
  if (n < 2) return;
  std::vector<double> x(static_cast<size_t>(n));
  if (!pool.GetGroupData(group, x.data(), static_cast<int>(x.size() * sizeof(double)), GROUPITEM_XAXIS)) return;
  const double first = x.front(), last = x.back();
  // Written as a negation so that a NaN at either end is refused as well as an equal or falling
  // axis.
  if (!(last > first)) return;
  // The finest step offered is the mean point spacing, but not below 1. An axis from 200 to 1000
  // with 1001 points has a spacing of about 0.8, so the minimum is 1.0; the maximum is a third of
  // the span, about 266.7.
  const double s0 = std::max((last - first) / n, 1.0);

  CDeltaLambdaDlg dlg(this);
  dlg.m_dMin = s0;
  dlg.m_dMax = (last - first) / 3.0;
  dlg.Edit().SetRange(dlg.m_dMin, dlg.m_dMax, 0.001);
  dlg.Edit().SetDouble(s0);
  if (RunCommandDialog(dlg) != IDC_OK) return;
  const double step = dlg.Edit().GetDouble();
  double start = first, end = last;
  // Start and end are passed by pointer and may come back adjusted to the grid, so start and not
  // first is used if the axis has to be computed below. The limit on m also bounds the buffers and
  // the 16-bit point count.
  const int m = GetDeltaLambdaGrid(&start, &end, step);
  if (m < 2 || m > kMaxResamplePoints) return;

  int frames = 0;
  // The kinds may hold different numbers of blocks; the largest number decides how many frames are
  // built.
  for (int kind : kMainKinds) frames = std::max(frames, KindBlockCount(info, kind));
  std::vector<double> times(static_cast<size_t>(frames));
  if (frames > 0) pool.GetGroupData(group, times.data(), static_cast<int>(times.size() * sizeof(double)), GROUPITEM_BLOCKVALUES);

  const int target = pool.CreateGroupID();
  if (target < 0) return;
  tagGROUPINFO next = info;
  // The seven kinds keep their counts (the blocks are appended in turn); the further kinds
  // are not re-binned and are not carried over.
  std::fill(std::begin(next.wExtraCount), std::end(next.wExtraCount), uint16_t{0});
  next.wPoints = static_cast<uint16_t>(m);
  next.bDeltaLambda = 1;
  bool ok = pool.AllocGroup(target, &next) != 0;

  // newX is shared because the same axis and step give the same grid for each block. The binned
  // values need seven separate buffers, since the pointers in sources must stay valid until
  // SetBlock takes the whole frame.
  std::vector<double> y(static_cast<size_t>(n)), newX;
  std::vector<std::vector<double>> binned(7);
  for (int i = 0; ok && i < frames; ++i) {
    const double* sources[7] = {};
    for (int k = 0; ok && k < 7; ++k) {
      // A kind that has run out of blocks passes a null source. If kind 10 has five blocks and
      // kind 12 has one, frame 0 carries both and frames 1 to 4 carry only kind 10.
      if (KindBlockCount(info, kMainKinds[k]) <= i) continue;
      const double* block = pool.GetBlockDataPtr(group, i, kMainKinds[k]);
      // The group information promised this block, so its absence ends the whole conversion and
      // avoids a new group with gaps.
      if (!block) {
        ok = false;
        break;
      }
      platform::copyBlock(block, static_cast<size_t>(n), y.data());
      // The size is compared with m because SetBlock is told that each source has m points; a
      // shorter buffer would be read past its end.
      ok = RebinBlock(x, y, newX, binned[static_cast<size_t>(k)], step) && static_cast<int>(newX.size()) == m;
      sources[k] = binned[static_cast<size_t>(k)].data();
    }
    // The frame is stored with a value of 0.0 for now. The real block values are written for all
    // frames together after the loop.
    if (ok)
      ok = pool.SetBlock(target, -1, m, sources[0], sources[1], sources[2], sources[3], sources[4], sources[5],
                         sources[6], 0.0) >= 0;
  }
  if (ok && frames > 0 && newX.empty()) ok = false;
  if (ok && newX.empty()) {
    // A group without frames still gets its new axis.
    newX.resize(static_cast<size_t>(m));
    // Each point is computed from the start and not by adding the step repeatedly, which would let
    // rounding errors build up. Start 200 and step 2.5 give 200, 202.5, 205 and so on.
    for (int j = 0; j < m; ++j) newX[static_cast<size_t>(j)] = start + step * j;
  }
  if (ok) ok = pool.SetGroupData(target, GROUPITEM_XAXIS, newX.data(), static_cast<int>(newX.size() * sizeof(double)));
  if (ok && frames > 0)
    ok = pool.SetGroupData(target, GROUPITEM_BLOCKVALUES, times.data(), static_cast<int>(times.size() * sizeof(double)));
  if (!ok) {
    pool.DeleteGroupID(target);
    return;
  }
  // From here on nothing can fail. The curves still hold the old points, so they are dropped from
  // each settings record by position until the list ends, before the old group is deleted and the
  // window points to the new one.
  control_->UpdateViews();
  for (int i = 0;; ++i) {
    CSovMesGrpViewData* d = GetViewDataAt(control_, i);
    if (!d) break;
    dropFrameCurves(d);
  }
  pool.DeleteGroupID(group);
  control_->nGroup = target;
  ++control_->nDataGeneration;
  UpdateAllViews();
  RefreshKindViews();
  ResetDataBar();
  UpdateChooseButton();
}

// A module attached to the frame does the re-binning in place of the built-in Rebin; both fill
// newX and newY.
BOOL CSovBaseFrm::RebinBlock(const std::vector<double>& x, const std::vector<double>& y, std::vector<double>& newX,
                             std::vector<double>& newY, double step) {
  return module_ ? module_->Rebin(x, y, newX, newY, step) : Rebin(x, y, newX, newY, step);
}

// Only spectrum kinds are accepted; kinds from 0x100 up, the time and 3D views, return at once.
// The dialog works on its own copy of the settings, which goes back into the view data only after
// OK.
void CSovBaseFrm::GraphSetupDialog(int view, QWidget* parent) {
  CSovBaseApp* app = App();
  CSovBaseView* v = GetView(view);
  CSovMesGrpViewData* data = v ? v->ViewData() : nullptr;
  if (!control_ || !app || !data || data->wKind >= 0x100) return;
  CSovBaseGraphDlg dlg(parent ? parent : this);
  CSovMesSbMem& pool = app->DataPool();
  tagGROUPINFO info{};
  const bool haveInfo = pool.GetGroupInformation(control_->nGroup, &info) != 0;
  dlg.SetMesControl(control_);
  dlg.SetUseDefault(control_->bUseDefault);
  dlg.LoadFromViewData(data);
  // The scale values are taken from the data only if the group has at least one block of this
  // kind. The group's axis is preferred; the x values of the first line stand in when it can't be
  // read.
  if (haveInfo && KindBlockCount(info, v->KindToBlock(data->wKind)) > 0) {
    const int points = info.wPoints;
    std::vector<double> x(static_cast<size_t>(points));
    if (points > 0 &&
        pool.GetGroupData(control_->nGroup, x.data(), static_cast<int>(x.size() * sizeof(double)), GROUPITEM_XAXIS))
      dlg.FillScaleValues(x.data(), points, points);
    else if (CGrpLineData* line = data->GetLine(0); line && !line->x.empty())
      dlg.FillScaleValues(line->x.data(), static_cast<int>(line->x.size()), points);
  }
  if (RunCommandDialog(dlg) != IDC_OK) return;
  control_->bUseDefault = dlg.GetUseDefault() ? 1 : 0;
  dlg.SaveToViewData(data);
  UpdateMeasureButtons();
  RefreshKindViews();
  // Holds only if the time view is the sole one in the high byte: 0x0103 shifts to 1 and passes,
  // 0x0301 shifts to 3 and doesn't.
  if ((control_->wDisplayMask >> 8) == 0x01) UpdateCursorInfo();
}

// Rebuilds the analysis list of the time view from the settings of the spectrum kind in the low
// byte of the mask: with 0x0102 the view is 0x0100 and the settings are those of 0x0002. Answers 0
// if the view or those settings are missing, and 1 otherwise, even if there is no list to fill.
BOOL CSovBaseFrm::UpdateCursorInfo() {
  if (!control_ || !(control_->wDisplayMask & 0x0100)) return 0;
  CSovBaseView* time = GetViewByKind(0x0100);
  CSovMesGrpViewData* kindData = FindViewData(control_, static_cast<uint16_t>(control_->wDisplayMask & 0x00FF));
  if (!time || !kindData) return 0;
  const CSovMesGraphParameter defaults;
  const CSovMesGraphParameter& p = control_->bUseDefault ? defaults : kindData->param;
  CSovInfoBar* bar = time->InfoBar();
  auto* combo = bar ? qobject_cast<QComboBox*>(bar->Control(kAnalysisList)) : nullptr;
  if (!combo) return 1;
  bar->ResetCombo(kAnalysisList);
  // Indexed by analysis type. The first three entries are always listed, the others follow their
  // information switch, and the last two share one switch because they are the left and right
  // position of the same level.
  const int shown[kAnalysisTypeCount] = {1,
                                         1,
                                         1,
                                         p.nInfPeakCnt,
                                         p.nInfPeakWavLen,
                                         p.nInfPeakFWHM,
                                         p.nInfArea,
                                         p.nInfTroughCnt,
                                         p.nInfTroughWavLen,
                                         p.nInfTroughFWHM,
                                         p.nInfWavLenAt,
                                         p.nInfWavLenAt};
  char label[64];
  if (time->CursorCount() == 4) {
    // The four-cursor codes 0 .. 13: the cursors and their first pair always, the rest as
    // the information items are switched on.
    const int four[kTwoRangeTypeCount] = {1, 1, 1, 1, 1,
                                          p.nInfPeakCnt, p.nInfPeakWavLen, p.nInfPeakFWHM, p.nInfArea,
                                          p.nInfTroughCnt, p.nInfTroughWavLen, p.nInfTroughFWHM,
                                          p.nInfWavLenAt, p.nInfWavLenAt};
    for (int code = 0; code < kTwoRangeTypeCount; ++code) {
      if (!four[code]) continue;
      const int entry = bar->AddComboString(kAnalysisList, TwoRangeTypeText(code));
      // The code travels with the entry because skipped items shift the positions;
      // AnalysisTypeOfEntry reads it back.
      if (entry >= 0) combo->setItemData(entry, code);
    }
  } else {
    for (int type = 0; type < kAnalysisTypeCount; ++type) {
      if (!shown[type] || !CSovUtility::GetLabel(type, label, sizeof label)) continue;
      const int entry = bar->AddComboString(kAnalysisList, label);
      if (entry >= 0) combo->setItemData(entry, type);
    }
  }
  bar->SetCheck(kAutoCheck, p.nAutoDeltaTime);
  bar->SetInt(kPercentField, p.nInfWavLenVal);
  // The stored type is selected. A type that is switched off gives the entry at its
  // position in the shortened list (the last one when beyond it); the time view's
  // selection follows the entry, so that it analyses what the list shows.
  CSovMesGrpViewData* timeData = time->ViewData();
  const int stored = timeData ? timeData->nSelected : 0;
  int position = -1;
  for (int i = 0; i < combo->count(); ++i)
    if (combo->itemData(i).toInt() == stored) position = i;
  // For example, with the types 0, 1, 2 and 8 listed and a stored type of 5, no entry matches, the
  // position is clamped from 5 to 3, and type 8 is selected.
  if (position < 0) position = std::clamp(stored, 0, combo->count() - 1);
  bar->SetCurSel(kAnalysisList, position);
  if (position >= 0) {
    // The type is read back from the entry and stored in both records, so the time view and the
    // spectrum kind agree on what is analysed.
    const int type = AnalysisTypeOfEntry(bar, position);
    if (timeData) timeData->nSelected = type;
    kindData->nSelected = type;
  }
  return 1;
}

}  // namespace orvex::framework
