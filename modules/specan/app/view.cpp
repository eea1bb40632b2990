/*
 * Computes what the result pane draws and fills the table pane beside it. SelectResult stores the
 * kind in the control and the unit in the pane, then has the frame redraw; SetGraphData computes
 * the channels' curves through CalcResult and ProcessLine and finally asks for a new table. The
 * table pane computes no curves: sourceView finds the pane whose lines, cursors and options it
 * reads. CreateResultList fixes the rows for one kind of source and UpdateResultList only fills
 * their cells, so the list must be built before it can be updated.
 */
#include "modules/specan/app/view.h"

#include <algorithm>

#include "framework/compare/list_view_ex.h"
#include "framework/core/sbmem.h"
#include "framework/numeric/cursor_analysis.h"
#include "platform/cnumber.h"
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

// The order is that of the Analyze list and must agree with AnalyzePosition, which holds the same
// positions as plain numbers: transmittance in decibels is 1 in both.
constexpr AnalyzeEntry kEntries[kAnalyzeEntries] = {
    {kResultTransmittance, AXISUNIT_PERCENT}, {kResultTransmittance, AXISUNIT_DECIBEL},
    {kResultCoupling, AXISUNIT_PERCENT},      {kResultCoupling, AXISUNIT_DECIBEL},
    {kResultInsertion, AXISUNIT_DECIBEL},     {kResultExcess, AXISUNIT_DECIBEL},
    {kResultIsolation, AXISUNIT_DECIBEL}};

// Gives the Japanese id of the pair; LoadBandviewString turns it into the twin of the language.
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

// The way back from kind and unit to the list position. Insertion loss, excess loss and isolation
// have one entry each, so their unit is not looked at; another kind gives -1, which SelectResult
// takes as a refusal.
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

// Position 2 gives the coupling ratio's name followed by "(%)"; a position outside the list gives
// an empty text.
std::string AnalyzeEntryText(int position) {
  AnalyzeEntry e{};
  if (!AnalyzeEntryAt(position, &e)) return {};
  return LoadBandviewString(nameId(e.kind)) + (e.unit == AXISUNIT_DECIBEL ? "(dB)" : "(%)");
}

// Only the low byte counts, so a 3-D result pane (0x0204) is a result view too.
bool CSovBandviewView::IsResultView() const { return viewData_ && (viewData_->wKind & 0x00FF) == 0x0004; }

// True as soon as one of the control's two units reports state 1 or 2; unit numbers of 0 or less
// are passed over.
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
  // While a run goes on, the sums reach only up to the channel itself: for channel 2 they take
  // blocks 0 to 2. Otherwise they take the group's whole spectrum count, so the same channel may
  // give another coupling ratio once the run has ended.
  const int channels = running() ? channel + 1 : info.wSampleCount;
  return specan::CalcResult(kind, *pool, group, channel, channels, out);
}

// Applies the pane's smoothing, derivative and unit in place; the two coefficients lose their
// fraction, so 2.9 counts as 2. Without a control the factor is 1. The sign of insertion loss is
// turned last, on the finished decibel values.
void CSovBandviewView::ProcessLine(uint16_t kind, int unit, const CSovMesGraphParameter& p, std::vector<double>& v) const {
  if (v.empty()) return;
  ProcessYValues(v.data(), static_cast<int>(v.size()), unit, p.nSmoothing, static_cast<int>(p.dSmoothingCoef), p.nDifferential,
                 static_cast<int>(p.dDifferentialCoef), control_ ? control_->dFactor : 1.0);
  if (kind == kResultInsertion && unit == AXISUNIT_DECIBEL)
    for (double& y : v) y = -y;
}

BOOL CSovBandviewView::SetGraphData(CSovMesSbMem* pool, int group, uint16_t kind, int frame, const CSovMesGraphParameter& p) {
  // The other panes draw the framework's data, but the table may take its figures from them, so it
  // is refreshed on this path as well.
  if (!IsResultView() || !control_) {
    const BOOL r = CSovBaseView::SetGraphData(pool, group, kind, frame, p);
    refreshTable();
    return r;
  }
  if (!viewData_ || !pool) return 0;
  tagGROUPINFO info{};
  if (!pool->GetGroupInformation(group, &info)) return 0;
  const uint16_t result = static_cast<CBandviewControl*>(control_)->resultType;
  // Neither more channels than the group holds nor more than the pane has frame lines.
  const int count = std::min<int>(info.wSampleCount, static_cast<int>(viewData_->frames.size()));
  std::vector<double> line;
  for (int i = 0; i < count; ++i) {
    if (!CalcResult(result, pool, group, i, line) || line.empty()) continue;
    // A channel that is switched off is skipped unless it is the current one; its line keeps the
    // values it had.
    if (!GetFrameFlags(control_, i) && i != frame) continue;
    ProcessLine(result, p.nUnitTypeY, p, line);
    viewData_->frames[static_cast<size_t>(i)]->y = line;
  }
  CGrpLineData* main = viewData_->GetLine(0);
  CGrpLineData* current = viewData_->GetFrameData(frame);
  if (main && current) {
    // The main line keeps its length and takes only the part both have: with 1024 points against
    // 512, the first 512 are replaced.
    const size_t n = std::min(main->y.size(), current->y.size());
    std::copy(current->y.begin(), current->y.begin() + static_cast<std::ptrdiff_t>(n), main->y.begin());
  }
  // Emptied first, since an empty vector is the table's sign for "no value". Both results belong
  // to the current channel and are always in decibels, whatever unit the pane shows; isolation
  // stays empty unless the group has two channels.
  excessLoss_.clear();
  isolation_.clear();
  if (CalcResult(kResultExcess, pool, group, frame, excessLoss_)) ProcessLine(kResultExcess, AXISUNIT_DECIBEL, p, excessLoss_);
  if (CalcResult(kResultIsolation, pool, group, frame, isolation_)) ProcessLine(kResultIsolation, AXISUNIT_DECIBEL, p, isolation_);
  refreshTable();
  return 1;
}

// Makes kind and unit the pane's choice. All checks come before the first change, so after false
// the old choice is still whole.
bool CSovBandviewView::SelectResult(uint16_t kind, int unit) {
  if (!IsResultView() || !control_ || AnalyzePosition(kind, unit) < 0) return false;
  CBandviewApp* app = BandviewApp();
  tagGROUPINFO info{};
  // A group that cannot be read counts as having no channels, which rules out isolation but still
  // allows the other results.
  const int channels = app && app->DataPool().GetGroupInformation(control_->nGroup, &info) ? info.wSampleCount : 0;
  if (kind == kResultIsolation && channels != 2) return false;
  auto* c = static_cast<CBandviewControl*>(control_);
  // A new kind or unit lays the panes out again, so that the table's row labels name it.
  const bool changed = c->resultType != kind || viewData_->param.nUnitTypeY != unit;
  viewData_->param.nUnitTypeY = unit;
  const char* label = GetUnitLabel(static_cast<UINT>(unit));
  viewData_->param.strLabelY = label ? label : "";
  // Kind, unit and label are stored before the frame is called, because the panes read them while
  // they are laid out and redrawn.
  c->resultType = kind;
  if (frame_) {
    if (changed) frame_->SetDisplayMask(control_->wDisplayMask);
    frame_->RefreshKindViews();
    frame_->RedrawViews();
  }
  return true;
}

}  // namespace orvex::specan

// ---- the table pane ----

namespace orvex::specan {

namespace {

// The table's own texts.
const char* tableText(int id) {
  switch (id) {
    case 10200: return "ch";
    case 10201: return "Cursor1";
    case 10202: return "Cursor2";
    case 10203: return "Peak Wavelength";
    case 10204: return "Peak Counts";
    case 10205: return "Peak FWHM";
    default: return "";
  }
}

// Excess loss and isolation give 0: they have fixed rows in a result table and so need no channel
// rows.
int resultTitleId(uint16_t kind) {
  switch (kind) {
    case kResultTransmittance: return 40101;
    case kResultCoupling: return 40103;
    case kResultInsertion: return 40109;
    default: return 0;
  }
}

std::string symbolOf(int unit) {
  const char* s = GetUnitSymbol(static_cast<UINT>(unit));
  return s ? s : "";
}

}  // namespace

bool CSovBandviewView::isTableView() const { return viewData_ && (viewData_->wKind & 0x00FF) == 0x0080; }

// The pointer is cleared with the list, because other methods test it to learn whether a table
// exists, and this one may run twice in a row.
void CSovBandviewView::destroyList() {
  delete list_;
  list_ = nullptr;
}

BOOL CSovBandviewView::CreateGraph(CSovMesSbGraph* binding, uint16_t kind, int extra) {
  destroyList();
  return CSovBaseView::CreateGraph(binding, kind, extra);
}

int CSovBandviewView::DestroyGraph() {
  destroyList();
  return CSovBaseView::DestroyGraph();
}

void CSovBandviewView::resizeEvent(QResizeEvent* e) {
  CSovBaseView::resizeEvent(e);
  if (list_ && isTableView()) list_->setGeometry(0, 0, width(), height());
}

// Called from the panes with curves, never acting in the table pane itself, and only while the
// comparison table is switched on. The table may not exist yet; then nothing happens.
void CSovBandviewView::refreshTable() {
  if (control_ && control_->bDispCmpAna && frame_ && !isTableView())
    if (auto* table = dynamic_cast<CSovBandviewView*>(frame_->GetViewByKind(0x0080))) table->UpdateResultList();
}

// Panes other than the table have nothing to build here and report success.
int CSovBandviewView::BuildCompareView() { return isTableView() ? CreateResultList() : 1; }

int CSovBandviewView::ShowCompareView() { return isTableView() ? UpdateResultList() : 1; }

// Finds the pane the table reads, in the order results, data, reference: a display mask of 0x0005
// gives the result pane. The first kind in the mask decides; if its pane is missing or has no view
// data the answer is null, without trying the next kind, and kind stays 0.
CSovBandviewView* CSovBandviewView::sourceView(uint16_t* kind) const {
  *kind = 0;
  if (!frame_ || !control_) return nullptr;
  for (uint16_t k : {uint16_t{0x0004}, uint16_t{0x0001}, uint16_t{0x0002}})
    if (control_->wDisplayMask & k) {
      auto* v = dynamic_cast<CSovBandviewView*>(frame_->GetViewByKind(k));
      if (!v || !v->viewData_) return nullptr;
      *kind = k;
      return v;
    }
  return nullptr;
}

std::string CSovBandviewView::xSymbol(const CSovBandviewView& source) const {
  int unit = source.viewData_->param.nUnitTypeX;
  if (CBandviewApp* app = BandviewApp(); app && control_ && control_->nCurrentFrame >= 0) {
    tagGROUPINFO info{};
    // A group without wavelengths is counted in channels, so the columns say so whatever x unit
    // the source pane has.
    if (app->DataPool().GetGroupInformation(control_->nGroup, &info) && !info.bWavelength) return "Ch.";
  }
  return symbolOf(unit);
}

// Builds columns and rows for the present source: one row per selected channel for data, a single
// row for the reference, and for results the channel rows followed by excess loss and isolation.
BOOL CSovBandviewView::CreateResultList() {
  destroyList();
  uint16_t kind = 0;
  CSovBandviewView* source = sourceView(&kind);
  // The old list is already gone here, so without a source the pane stays without a table.
  if (!source) return 0;
  auto* c = static_cast<CBandviewControl*>(control_);
  list_ = new CListViewEx(this);
  list_->setObjectName("5000");
  list_->SetFirstColumnBlack(1);
  // Remembered with the rows: UpdateResultList refuses a source of another kind, and the row
  // arithmetic depends on the result the list was built for.
  listKind_ = kind;
  listResult_ = c->resultType;
  const std::string x = xSymbol(*source);
  const auto& cursors = source->viewData_->cursors;
  // The table uses records 1 and 2; a record that does not exist counts as position 0.
  const double x1 = cursors.size() > 1 ? cursors[1].dPosition : 0.0, x2 = cursors.size() > 2 ? cursors[2].dPosition : 0.0;
  list_->InsertColumn(0, "", 125);
  list_->InsertColumn(1, tableText(10200), 30);
  list_->InsertColumn(2, platform::strformatC("%s: %.0lf(%s)", tableText(10201), x1, x.c_str()), 120);
  list_->InsertColumn(3, platform::strformatC("%s: %.0lf(%s)", tableText(10202), x2, x.c_str()), 120);
  list_->InsertColumn(4, tableText(10204), 80);
  list_->InsertColumn(5, platform::strformatC("%s(%s)", tableText(10203), x.c_str()), 125);
  list_->InsertColumn(6, platform::strformatC("%s(%s)", tableText(10205), x.c_str()), 100);
  const std::string y = symbolOf(source->viewData_->param.nUnitTypeY);
  int row = 0;
  auto channelRows = [&](const std::string& label) {
    // j is the place among the selected channels, channel the number it leads to. With the
    // channels 2 and 5 selected, unnamed rows read "3" and "6".
    const int n = c->CountSelectedChannels();
    for (int j = 0; j < n; ++j) {
      const int channel = c->GetNthChannel(j);
      if (channel < 0) continue;
      // The conditional yields a string of its own, which the reference keeps alive for this turn;
      // places from kChannelSlots on count as unnamed.
      const std::string& name = j < kChannelSlots ? c->channelNames[static_cast<size_t>(j)] : std::string();
      // Only the very first row carries the label, so it stands as a heading for the rows below
      // it.
      list_->InsertRow(row, row == 0 ? label : "");
      list_->SetItemText(row, 1, name.empty() ? platform::strformatC("%d", channel + 1) : name);
      list_->AddRowTextColor(RGB(0, 0, 0), 0);
      ++row;
    }
  };
  if (kind == 0x0001) channelRows(platform::strformatC("%s(%s)", LoadBandviewString(40201).c_str(), y.c_str()));
  if (kind == 0x0002) {
    list_->InsertRow(row++, platform::strformatC("%s(%s)", LoadBandviewString(40203).c_str(), y.c_str()));
    list_->AddRowTextColor(RGB(0, 0, 0), 0);
  }
  if (kind == 0x0004) {
    if (const int id = resultTitleId(listResult_))
      channelRows(platform::strformatC("%s(%s)", LoadBandviewString(id).c_str(), y.c_str()));
    // These two must stay the last rows, in this order: UpdateResultList fills them after the
    // channels, and channelRows subtracts them from the row count.
    for (int id : {40105, 40107}) {
      list_->InsertRow(row++, LoadBandviewString(id) + "(dB)");
      list_->AddRowTextColor(RGB(0, 0, 0), 0);
    }
  }
  list_->setGeometry(0, 0, width(), height());
  list_->show();
  return UpdateResultList();
}

// Fills the cells from the source pane's present lines and cursors. Returns 0 without touching the
// list when there is no table or no source, or when the source is of another kind than the rows
// were built for.
BOOL CSovBandviewView::UpdateResultList() {
  uint16_t kind = 0;
  CSovBandviewView* source = sourceView(&kind);
  if (!list_ || !source || kind != listKind_) return 0;
  auto* c = static_cast<CBandviewControl*>(control_);
  const CSovMesGraphParameter& p = source->viewData_->param;
  const std::string x = xSymbol(*source);
  const auto& cursors = source->viewData_->cursors;
  const int i1 = cursors.size() > 1 ? cursors[1].nPoint : 0, i2 = cursors.size() > 2 ? cursors[2].nPoint : 0;
  const double x1 = cursors.size() > 1 ? cursors[1].dPosition : 0.0, x2 = cursors.size() > 2 ? cursors[2].dPosition : 0.0;
  // The cursor positions are part of the titles, so these are written again on each update.
  list_->SetColumnTitle(2, platform::strformatC("%s: %.2lf(%s)", tableText(10201), x1, x.c_str()));
  list_->SetColumnTitle(3, platform::strformatC("%s: %.2lf(%s)", tableText(10202), x2, x.c_str()));
  uint16_t mode = 0;
  // One of the three peak options is enough to ask for the peak analysis, which serves them all;
  // the same goes for the troughs.
  if (p.nInfPeakCnt || p.nInfPeakWavLen || p.nInfPeakFWHM) mode |= ANALYZE_PEAKWIDTH;
  if (p.nInfTroughCnt || p.nInfTroughWavLen || p.nInfTroughFWHM) mode |= ANALYZE_TROUGHWIDTH;
  if (p.nInfWavLenAt) mode |= ANALYZE_LEVEL;
  CGrpLineData* main = source->viewData_->GetLine(0);
  const std::vector<double> noX;
  const std::vector<double>& xs = main ? main->x : noX;
  auto analyse = [&](const std::vector<double>& y, tagSOVMES_RANGE_ANALYSIS* r) {
    // Only points that have both x and y are analysed. Without a main line there are no x values,
    // n is 0 and the analysis counts as failed.
    const int n = static_cast<int>(std::min(xs.size(), y.size()));
    *r = tagSOVMES_RANGE_ANALYSIS{};
    r->flags = mode;
    return n > 0 && AnalyzeRange(xs.data(), y.data(), n, i1, i2, static_cast<double>(p.nInfWavLenVal), r);
  };
  auto fill = [&](int row, const CGrpLineData* line) {
    // Cleared before anything else, so a line that is hidden or cannot be analysed leaves no old
    // figures behind.
    for (int col = 2; col <= 6; ++col) list_->SetItemText(row, col, "");
    tagSOVMES_RANGE_ANALYSIS r{};
    if (!line || line->y.empty() || !analyse(line->y, &r)) return;
    list_->SetRowTextColor(row, line->style.crColor);
    list_->SetItemText(row, 2, platform::strformatC("%.2lf", r.y1));
    list_->SetItemText(row, 3, platform::strformatC("%.2lf", r.y2));
    if (p.nInfPeakCnt) list_->SetItemText(row, 4, platform::strformatC("%.2lf", r.peakY));
    if (p.nInfPeakWavLen) list_->SetItemText(row, 5, platform::strformatC("%.2lf", r.peakX));
    if (p.nInfPeakFWHM) list_->SetItemText(row, 6, platform::strformatC("%.2lf", r.peakWidth));
  };
  int row = 0;
  const bool channels = kind == 0x0001 || (kind == 0x0004 && resultTitleId(listResult_) != 0);
  if (channels) {
    // A result table's last two rows are not channels: 10 rows leave 8 to fill here.
    const int rows = list_->RowCount() - (kind == 0x0004 ? 2 : 0);
    for (int i = 0; i < rows; ++i, ++row) {
      const CGrpLineData* line = source->viewData_->GetFrameData(i);
      // Row i shows frame i. A frame that is neither switched on nor current is passed as null,
      // which blanks its cells.
      fill(row, line && (GetFrameFlags(control_, i) || i == control_->nCurrentFrame) ? line : nullptr);
    }
  }
  // The reference has a single row, taken from the main line.
  if (kind == 0x0002) fill(row++, main);
  if (kind == 0x0004) {
    // row now stands behind the channel rows, and the order of the two vectors must match the
    // labels set in CreateResultList. These rows show only the values at the two cursors, or "-"
    // when the result is empty or cannot be analysed.
    for (const std::vector<double>* values : {&source->excessLoss_, &source->isolation_}) {
      tagSOVMES_RANGE_ANALYSIS r{};
      if (values->empty() || !analyse(*values, &r)) {
        list_->SetItemText(row, 2, "-");
        list_->SetItemText(row, 3, "-");
      } else {
        list_->SetItemText(row, 2, platform::strformatC("%.2lf", r.y1));
        list_->SetItemText(row, 3, platform::strformatC("%.2lf", r.y2));
      }
      ++row;
    }
  }
  (void)c;
  return 1;
}

}  // namespace orvex::specan
