// The result pane of a Bandview window: the "Analyze" bar and its list, the display of the
// results with the two horizontal cursors, the information text, the 3-D slices by
// channel, the table's double click (rename, recolour) and the printed channel legend.
#include <QComboBox>
#include <QPen>
#include <optional>
#include <QPainter>
#include <QPaintDevice>
#include <algorithm>
#include <cstring>

#include "framework/compare/list_view_ex.h"
#include "framework/core/sbmem.h"
#include "framework/core/sovbaseapp.h"
#include "framework/dialogs/dialog_kit.h"
#include "framework/dialogs/small_dialogs.h"
#include "framework/numeric/spectrum.h"
#include "framework/output/print_pieces.h"
#include "framework/window/commands.h"
#include "framework/window/sovbasefrm.h"
#include "framework/window/viewdata_link.h"
#include "modules/specan/app/analyze_bar.h"
#include "modules/specan/app/app.h"
#include "modules/specan/app/control.h"
#include "modules/specan/app/strings.h"
#include "modules/specan/app/view.h"
#include "orvex/datapool.h"
#include "orvex/grpmod.h"
#include "platform/cnumber.h"
#include "platform/window.h"

namespace orvex::specan {

using namespace orvex::framework;

namespace {

// The horizontal cursors' lines of the information (the same in both languages).
constexpr const char* kHorizontalCursorText = "Cursor1 H. %9.2f\r\nCursor2 H. %9.2f\r\n\r\n";
// The framework's cursor lines end with the fourth line break.
constexpr int kCursorLines = 4;
// Indexes into viewData_->cursors, so that vector needs at least five records before either one is
// used; ensureCursorRecords sees to it.
constexpr int kHorizontal1 = 3, kHorizontal2 = 4;

// The high byte of a kind tells the form of the pane and the low byte its content: 0x0204 passes
// here, 0x0004 does not.
bool is3D(uint16_t kind) { return (kind & 0xFF00) == 0x0200; }

// At most limit bytes of text, not ending inside a UTF-8 character.
void cutAtCharacter(std::string& text, size_t limit) {
  if (text.size() <= limit) return;
  // text[limit] is the first byte that would be dropped; while it is a continuation byte, the cut
  // lies inside a character and moves back to the lead byte. With a three-byte character in bytes
  // 9 to 11 and limit 10, text[10] is a continuation and text[9] the lead, so 9 bytes stay.
  size_t n = limit;
  while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  text.resize(n);
}

}  // namespace

// Null when the pane has no bar or carries the framework's own one, so the result has to be tested
// before use.
CBandviewAnalyzeBar* CSovBandviewView::AnalyzeBar() const { return dynamic_cast<CBandviewAnalyzeBar*>(infoBar_.get()); }

// A 3-D pane ends up without a bar, a pane of kind exactly 0x0004 gets the Analyze bar, and the
// other kinds keep the framework's bar. The 0 for a missing data record or a 3-D pane means that
// no bar exists afterwards.
BOOL CSovBandviewView::CreateInfoBar(CSovMesGrpViewData* data) {
  if (!data || is3D(data->wKind)) {
    infoBar_.reset();
    return 0;
  }
  if ((data->wKind & 0xFF00) != 0 || (data->wKind & 0x00FF) != 0x0004) return CSovBaseView::CreateInfoBar(data);
  // The old bar goes before the new one is built, so the pane does not hold two of them at once.
  infoBar_.reset();
  auto forward = [this](int id, int code) { OnInfoCommand(id, code); };
  auto bar = std::make_unique<CBandviewAnalyzeBar>(SelectBandviewResourceID(211), this, forward);
  bar->FillList();
  // The kind belongs to the control, the unit to the pane; without a control the list starts at
  // transmittance.
  const uint16_t kind = control_ ? static_cast<CBandviewControl*>(control_)->resultType : kResultTransmittance;
  bar->SelectResult(kind, data->param.nUnitTypeY);
  infoBar_ = std::move(bar);
  ShowInfoBar(data->param.nInfoPanel);
  return 1;
}

// Brings the records up to five. An added record has nID -1, meaning no cursor in the graph yet,
// and that is what makes placeHorizontalCursors create one; records already there keep their
// colours.
void CSovBandviewView::ensureCursorRecords() {
  EnsureCursorRecords();
  if (viewData_->cursors.size() < 5) {
    // Records read from an older window lack the horizontal cursors: red and blue.
    viewData_->cursors.resize(5, tagSOVMES_CURSOR_ATTRIB{-1, 0, 0.0, 0});
    viewData_->cursors[kHorizontal1].crColor = RGB(255, 0, 0);
    viewData_->cursors[kHorizontal2].crColor = RGB(0, 0, 255);
  }
}

// Moves a cursor and reads its index and position back, so that the record holds what the graph
// reports and not the value asked for. The record must exist in the vector; one without a cursor
// (nID below 0) is left alone.
void CSovBandviewView::moveCursor(int record, double at) {
  tagSOVMES_CURSOR_ATTRIB& c = viewData_->cursors[static_cast<size_t>(record)];
  if (c.nID < 0) return;
  binding_->UpdateCursorPosition(graph_, c.nID, at);
  c.nPoint = binding_->GetCursorIndex(graph_, c.nID);
  c.dPosition = binding_->GetCursorPosition(graph_, c.nID);
}

// Creates the two level cursors once the main line is in the graph and its x range is wider than
// 0.0001; before that it does nothing, and the next ShowSpectrum tries again.
void CSovBandviewView::placeHorizontalCursors() {
  CGrpLineData* line = viewData_->GetLine(0);
  if (!graph_ || !binding_ || !line || line->nIndex < 0 || line->x.empty() || line->x.back() - line->x.front() <= 0.0001)
    return;
  // Has to come before the references below are taken, since growing the vector would leave them
  // dangling.
  ensureCursorRecords();
  double lo = 0.0, hi = 0.0;
  if (!binding_->GetFixedScale(graph_, GRPMOD_AXIS_Y, &lo, &hi)) return;
  const double middle = (lo + hi) / 2.0;
  bool added = false;
  for (int n : {kHorizontal1, kHorizontal2}) {
    tagSOVMES_CURSOR_ATTRIB& c = viewData_->cursors[static_cast<size_t>(n)];
    // A cursor that is already in the graph is not moved: only its record is read again, so its
    // place survives a new spectrum.
    if (c.nID >= 0) {
      c.nPoint = binding_->GetCursorIndex(graph_, c.nID);
      c.dPosition = binding_->GetCursorPosition(graph_, c.nID);
      continue;
    }
    // The middle of the scale is only a starting place. Two cursors added in one pass may share an
    // index there, which the test at the end detects and spreads.
    c.nID = binding_->AddCursor(graph_, line->nIndex, GRPMOD_AXIS_Y, middle);
    if (c.nID < 0) continue;
    binding_->SetCursorStyle(graph_, c.nID, 0, 0, c.crColor);
    moveCursor(n, middle);
    added = true;
  }
  binding_->SetShowCursors(graph_, viewData_->param.nCursors);
  const tagSOVMES_CURSOR_ATTRIB& a = viewData_->cursors[kHorizontal1];
  const tagSOVMES_CURSOR_ATTRIB& b = viewData_->cursors[kHorizontal2];
  // Both at the first point, or both just put on one place: spread over the range.
  if (a.nID >= 0 && b.nID >= 0 && a.nPoint == b.nPoint && (a.nPoint == 0 || added)) FitHorizontalCursors();
}

// Puts the cursors at two thirds and one third of the fixed y scale: with a scale from 0 to 90,
// cursor 1 goes to 60 and cursor 2 to 30. Returns 0 outside a result pane or while no line is
// drawn; a cursor not yet created is passed over by moveCursor.
BOOL CSovBandviewView::FitHorizontalCursors() {
  if (!IsResultView() || !graph_ || !binding_) return 0;
  CGrpLineData* line = viewData_->GetLine(0);
  if (!line || line->nIndex < 0) return 0;
  double lo = 0.0, hi = 0.0;
  if (!binding_->GetFixedScale(graph_, GRPMOD_AXIS_Y, &lo, &hi)) return 0;
  ensureCursorRecords();
  moveCursor(kHorizontal1, hi - (hi - lo) / 3.0);
  moveCursor(kHorizontal2, lo + (hi - lo) / 3.0);
  return 1;
}

BOOL CSovBandviewView::ShowSpectrum(CSovMesSbMem* pool, int group, int frame) {
  if (!IsResultView()) return CSovBaseView::ShowSpectrum(pool, group, frame);
  if (!CSovBaseView::ShowSpectrum(pool, group, frame)) return 0;
  // The order matters: the information text takes the level values from the cursor records, so the
  // cursors must be placed and read back first.
  placeHorizontalCursors();
  UpdateResultInfo();
  UpdateMarks();
  return 1;
}

// In a result pane a refresh of the current spectrum takes the full path of ShowSpectrum, so that
// cursors, information and marks follow the new values.
BOOL CSovBandviewView::ShowCurrentSpectrum(CSovMesSbMem* pool, int group, int frame) {
  return IsResultView() ? ShowSpectrum(pool, group, frame) : CSovBaseView::ShowCurrentSpectrum(pool, group, frame);
}

void CSovBandviewView::UpdateInfoByKind() {
  // The table pane (low byte 0x80) has no information text to renew.
  if (!viewData_ || (viewData_->wKind & 0x00FF) == 0x0080) return;
  if (IsResultView()) UpdateResultInfo();
  else CSovBaseView::UpdateInfoByKind();
}

// Both tests together let only the kind 0x0004 through; a 3-D result pane, 0x0204, gives 0.
BOOL CSovBandviewView::UpdateResultInfo() { return IsResultView() && viewData_->wKind < 0x100 ? UpdateSpectrumInfo() : 0; }

// Formats the framework's text into a work buffer, inserts the two level lines behind the cursor
// lines and only then cuts the whole to the caller's size. Working in the caller's buffer directly
// would leave no room for the insertion. Returns 0, with the buffer untouched, for a null or empty
// buffer or when the framework gives no text.
BOOL CSovBandviewView::FormatValueText(char* buffer, int size, const tagSOVMES_RANGE_ANALYSIS& r,
                                       const CSovMesGraphParameter& p) {
  if (!IsResultView() || viewData_->wKind >= 0x100) return CSovBaseView::FormatValueText(buffer, size, r, p);
  if (!buffer || size <= 0) return 0;
  std::vector<char> work(4096);
  if (!CSovBaseView::FormatValueText(work.data(), static_cast<int>(work.size()), r, p)) return 0;
  std::string text(work.data());
  size_t at = 0;
  // Each turn steps past one line break. If the text has fewer than four, the position becomes
  // npos and the level lines are put at the end.
  for (int k = 0; k < kCursorLines && at != std::string::npos; ++k) {
    at = text.find("\r\n", at);
    if (at != std::string::npos) at += 2;
  }
  if (at == std::string::npos) at = text.size();
  double h1 = 0.0, h2 = 0.0;
  // Without the fifth record both levels are printed as 0.00 instead of reading past the vector.
  if (viewData_->cursors.size() > kHorizontal2) {
    h1 = viewData_->cursors[kHorizontal1].dPosition;
    h2 = viewData_->cursors[kHorizontal2].dPosition;
  }
  text.insert(at, platform::strformatC(kHorizontalCursorText, h1, h2));
  // One byte is kept for the terminator: a size of 256 leaves at most 255 bytes of text, and a
  // buffer above 1024 still receives no more than 1023.
  cutAtCharacter(text, static_cast<size_t>(std::min(size, 1024) - 1));
  std::memcpy(buffer, text.data(), text.size());
  buffer[text.size()] = '\0';
  return 1;
}

// Takes a new choice in the Analyze list and passes other ids on to the framework. The choice goes
// through SelectResult, which changes control and pane, and afterwards the graph is laid out again
// in its present rectangle.
void CSovBandviewView::OnInfoCommand(int id, int code) {
  if (id != kAnalyzeList) return CSovBaseView::OnInfoCommand(id, code);
  CBandviewAnalyzeBar* bar = AnalyzeBar();
  if (code != kAnalyzeSelChange || !bar || !IsResultView() || !graph_ || !frame_ || !control_) return;
  auto* c = static_cast<CBandviewControl*>(control_);
  uint16_t kind = 0;
  int unit = 0;
  // Both calls may fail, and both failures lead to the same answer: nothing is redrawn and the
  // list is set back to the stored choice.
  if (!bar->GetSelection(&kind, &unit) || !SelectResult(kind, unit)) {
    // Refused (isolation without two channels): the list shows the pane's choice again.
    bar->SelectResult(c->resultType, viewData_->param.nUnitTypeY);
    return;
  }
  RECT r{0, 0, 0, 0};
  GetGraphRect(&r);
  UpdateGraph(&r);
}

// Takes the table's double click and the notifications of the Analyze list before the framework
// sees them; the low word of wParam is the control's id, the high word the notification code.
LRESULT CSovBandviewView::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == kListDoubleClick) {
    OnListDoubleClick(lParam);
    return 0;
  }
  if (msg == platform::WM_COMMAND && static_cast<int>(platform::lowWord(wParam)) == kAnalyzeList) {
    OnInfoCommand(kAnalyzeList, static_cast<int>(platform::highWord(wParam)));
    return 0;
  }
  return CSovBaseView::WindowProc(msg, wParam, lParam);
}

// ---- 3-D ----

BOOL CSovBandviewView::Show3DGraph(CSovMesSbMem* pool, int group) {
  // Draws one curve per slice, taken from the blocks of the group and placed at the depth of its
  // channel. The pane must be of a 3-D kind, and the control must also have view data for the
  // plain kind with the same low byte, otherwise 0. By the time the later checks fail the graph
  // has already been cleared.
  if (!graph_ || !binding_ || !viewData_ || !pool || !control_ || !is3D(viewData_->wKind)) return 0;
  auto* c = static_cast<CBandviewControl*>(control_);
  const uint16_t low = static_cast<uint16_t>(viewData_->wKind & 0x00FF);
  if (!FindViewData(control_, low)) return 0;
  pool_ = pool;
  sliceDepths_.clear();
  // Units and labels are altered in a copy, so the pane's stored parameters stay as they were set.
  CSovMesGraphParameter copy = viewData_->param;
  ClearGraph(0);
  ApplyAxisInfo(control_, viewData_->wKind, &copy);
  copy.nUnitTypeZ = AXISUNIT_CHANNEL;
  copy.strLabelZ = "OCS";
  tagGROUPINFO info{};
  if (!pool->GetGroupInformation(group, &info)) return 0;
  const int points = info.wPoints;
  const int frames = GetMaxBlockCount(&info);
  // The frame lines are sized before the loop, since each slice is stored in one of them.
  if (!viewData_->SetSize(0, frames) || points <= 0 || frames <= 0) return 0;
  if (!info.bWavelength) copy.nUnitTypeX = AXISUNIT_CHANNEL;
  ApplyGraphParameter(binding_, graph_, copy);
  const double* groupX = pool->GetGroupDataPtr(group, GROUPITEM_XAXIS);
  const double* times = pool->GetGroupDataPtr(group, GROUPITEM_BLOCKVALUES);
  if (!groupX) return 0;
  // When the x values cannot be converted to the unit, the points are numbered instead, so the
  // curves still get an axis.
  if (!FillXValues(stackX_, groupX, points, copy.nUnitTypeX, copy.dShiftExX)) FillChannelNumbers(stackX_.data(), points);
  ChannelTable table;
  if (!c->GetChannelTable(table)) table.clear();
  const bool results = low == 0x0004;
  const uint16_t kind = results ? c->resultType : 0;
  const int limit = std::max(1, viewData_->nSliceLimit);
  // Thins the blocks when there are more than the limit. With 25 blocks and a limit of 10 the step
  // is 25 / 11, about 2.27, and the blocks 0, 2, 4, 6, 9, 11, 13, 15, 18 and 20 are drawn; with 10
  // blocks or fewer the step is 1 and none is left out.
  const double step = frames <= limit ? 1.0 : static_cast<double>(frames) / (limit + 1);
  size_t nextChannel = 0;
  int last = -1;
  std::vector<double> slice;
  for (int s = 0; s < limit; ++s) {
    const int f = static_cast<int>(s * step);
    // Two bounds: f must be a block of the group and s a frame line of the pane.
    if (f >= frames || s >= static_cast<int>(viewData_->frames.size())) break;
    if (results) {
      if (!CalcResult(kind, pool, group, f, slice) || slice.empty()) continue;
    } else {
      const double* y = pool->GetBlockDataPtr(group, f, KindToBlock(viewData_->wKind));
      if (!y) continue;
      // The block is copied because ProcessLine changes the values in place; the pool's own data
      // must stay raw.
      slice.assign(y, y + points);
    }
    slice.resize(static_cast<size_t>(points), 0.0);
    ProcessLine(kind, copy.nUnitTypeY, copy, slice);
    // The depth: the next selected channel's number, from the one after the last slice's.
    double depth = times ? times[f] : static_cast<double>(f);
    while (nextChannel < table.size() && table[nextChannel] == 0) ++nextChannel;
    // With a table of 0, 1, 0, 1 the first two slices stand at depths 2 and 4. Once the table has
    // no further selected channel, the block's own value serves, or its index if the group has no
    // block values.
    if (nextChannel < table.size()) depth = static_cast<double>(++nextChannel);
    CGrpLineData* r = viewData_->frames[static_cast<size_t>(s)].get();
    r->y = slice;
    // Both arrays handed over belong to the pane and outlive this call, unlike the local slice.
    r->nIndex = binding_->Add3DGraph(graph_, stackX_.data(), r->y.data(), points, depth);
    if (r->nIndex >= 0) last = r->nIndex;
    sliceDepths_.push_back(depth);
  }
  // The style of frame 0 is given to the last curve that was really added; if none was, there is
  // nothing to style.
  if (last >= 0) {
    tagSOVMES_PLOT_ATTRIB style = viewData_->style;
    GetFrameStyle(control_, 0, &style);
    binding_->SetGraphStyle(graph_, last, style.nPenStyle, style.nWidth, style.crColor);
  }
  return 1;
}

// ---- the table's double click ----

int CSovBandviewView::channelRows() const {
  // Number of rows at the top of the table that stand for channels. A result table ends with the
  // excess loss and isolation rows, so 10 rows mean 8 channels; a table built for one of those two
  // results has no channel rows and gives 0, as does a reference table.
  if (!list_) return 0;
  if (listKind_ == 0x0001) return list_->RowCount();
  if (listKind_ == 0x0004 && listResult_ >= kResultTransmittance && listResult_ <= kResultInsertion)
    return std::max(0, list_->RowCount() - 2);
  return 0;
}

void CSovBandviewView::OnListDoubleClick(LPARAM point) {
  if (!list_ || !isTableView()) return;
  // The casts to 16 bits keep the sign, so a coordinate left of or above the pane stays negative.
  const QPoint at(static_cast<int16_t>(point & 0xFFFF), static_cast<int16_t>((point >> 16) & 0xFFFF));
  // The point arrives in the pane's coordinates, while the list looks up rows and columns in those
  // of its viewport, below the header.
  const QPoint inList = list_->viewport()->mapFrom(this, at);
  const int column = list_->columnAt(inList.x());
  int row = -1;
  if (QTreeWidgetItem* item = list_->itemAt(inList)) row = list_->indexOfTopLevelItem(item);
  // A click beside the items falls back on the first selected row.
  if (row < 0) row = list_->GetFirstSelectedRow(FALSE);
  // Rows below the channels have neither a name nor a colour of their own and are ignored.
  if (row < 0 || row >= channelRows()) return;
  if (column == 1) renameChannel(row);
  else recolourChannel(row);
}

// The name is stored under the row's index, the same index CreateResultList uses when it builds
// the rows again. A row beyond kChannelSlots has no place in channelNames, so only its cell
// changes.
void CSovBandviewView::renameChannel(int row) {
  auto* c = static_cast<CBandviewControl*>(control_);
  CUpCmpDataNameDlg dlg(this);
  dlg.m_strName = list_->ItemText(row, 1);
  if (RunCommandDialog(dlg) != IDC_OK) return;
  list_->SetItemText(row, 1, dlg.m_strName);
  if (row < kChannelSlots) c->channelNames[static_cast<size_t>(row)] = dlg.m_strName;
}

void CSovBandviewView::recolourChannel(int row) {
  auto* c = static_cast<CBandviewControl*>(control_);
  uint16_t kind = 0;
  CSovBandviewView* source = sourceView(&kind);
  CGrpLineData* line = source ? source->viewData_->GetFrameData(row) : nullptr;
  // The dialog opens with the colour now drawn; without a source pane or line it takes the
  // channel's stored colour.
  const COLORREF before = line ? line->style.crColor : c->ChannelColour(row);
  const std::optional<COLORREF> chosen = chooseColor(this, before);
  if (!chosen) return;
  // Goes through the control's view data until an index gives none, so that the panes agree on the
  // colour.
  for (int i = 0;; ++i) {
    CSovMesGrpViewData* d = GetViewDataAt(control_, i);
    if (!d) break;
    if (CGrpLineData* r = d->GetFrameData(row)) r->style.crColor = *chosen;
    if (CGrpLineData* main = d->GetLine(0)) main->style.crColor = *chosen;
  }
  // Stored in the control as well, since the lines of the panes are only the drawn copies; the
  // refresh then comes last to show it.
  c->SetChannelColourAt(row, *chosen);
  if (frame_) frame_->RefreshKindViews();
}

// ---- the printed legend ----

BOOL CSovBandviewView::DrawList(QPainter* painter, const RECT& rect, uint16_t kind) {
  // Returns 0 only without a painter; when there is nothing to list it returns 1, so printing goes
  // on.
  if (!painter) return 0;
  if (!(kind & 0x00FF) || !control_ || !viewData_) return 1;
  CSovBaseApp* app = App();
  tagGROUPINFO info{};
  if (!app || !app->DataPool().GetGroupInformation(control_->nGroup, &info)) return 1;
  auto* c = static_cast<CBandviewControl*>(control_);
  const int count = GetMaxBlockCount(&info);
  const int current = control_->nCurrentFrame;
  const CGrpLineData* main = viewData_->GetLine(0);
  QPaintDevice* device = painter->device();
  // The font follows the device's shorter side: 4760 pixels give a width of 35. It is never below
  // 1, even on a very small device.
  const int fontWidth = device ? std::max(1, std::min(device->width(), device->height()) / 136) : 1;
  painter->save();
  painter->setFont(PrintFont(fontWidth));
  painter->setPen(QPen(Qt::black, 0));
  const int h = QFontMetrics(painter->font(), device).height();
  const QRect area = PrintRect(rect);
  int top = area.top();
  for (int i = 0; i < count; ++i) {
    const CGrpLineData* f =
        i < static_cast<int>(viewData_->frames.size()) ? viewData_->frames[static_cast<size_t>(i)].get() : nullptr;
    // A block is listed when its frame is switched on; the current block is listed even if it is
    // not, with the style of the main line.
    const CGrpLineData* shown = f && f->nFrameFlags ? f : (i == current ? main : nullptr);
    if (!shown) continue;
    top += h;
    // Stops at the first line that would not fit whole. With a height of 20 in an area from 0 to
    // 99, entries start at 20, 40, 60 and 80, and the next one ends the loop. Leaving by break
    // still reaches restore, which must match the save above.
    if (top + h > area.bottom() + 1) break;
    const int channel = c->GetNthChannel(i);
    // Channels are numbered from 1 on paper; a block without a selected channel shows its own
    // position instead.
    const double number = channel >= 0 ? channel + 1 : i + 1;
    const CurvePen pen{shown->style.nPenStyle, shown->style.nWidth, shown->style.crColor};
    DrawLegendLine(painter, QRect(QPoint(area.left(), top), QPoint(area.right(), top + h - 1)), pen, number, "ch",
                   "%.0f%s");
  }
  painter->restore();
  return 1;
}

}  // namespace orvex::specan
