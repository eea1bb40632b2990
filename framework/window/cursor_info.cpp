// The cursor information of the views (the texts of the information bars) and the peak,
// trough and time marks of their graphs.
#include <algorithm>
#include <string>

#include "framework/core/sovbaseapp.h"
#include "framework/numeric/cursor_analysis.h"
#include "framework/numeric/spectrum.h"
#include "framework/window/sovbasefrm.h"
#include "framework/window/sovbaseview.h"
#include "orvex/grpmod.h"
#include "platform/cnumber.h"

namespace orvex::framework {
namespace {

using platform::strformatC;

// The whole high byte is compared, not one bit: 0x0100 to 0x01FF are time kinds, while 0x0300 is
// not, although it contains the same bit.
bool isTimeKind(uint16_t kind) { return (kind & 0xFF00) == 0x100; }
bool is3DKind(uint16_t kind) { return (kind & 0xFF00) == 0x200; }
// The time-profile types whose values are positions on the spectrum's x axis (with four
// cursors the codes 6, 7 and 10 to 13).
bool isPositionType(int type, bool fourCursors) {
  // The four-cursor codes lie two higher because two more cursor entries stand at the front of
  // that list. Peak position and width, for instance, are 4 and 5 with two cursors and 6 and 7
  // with four.
  if (fourCursors) return type == 6 || type == 7 || (type >= 10 && type <= 13);
  return type == 4 || type == 5 || (type >= 8 && type <= 11);
}

// The texts of the information: 10100-10110 are the same in both languages; 10111-10117
// have a Japanese form.
std::string infoText(int id, bool japanese) {
  // These are printf formats, so the number, order and type of the conversions must match the
  // arguments in FormatValueText and FormatValueText2. A change here needs the same change there,
  // in both language forms.
  switch (id) {
    case 10100: return "Cursor1 %9.2f\r\n        %9.2f %s\r\nCursor2 %9.2f\r\n        %9.2f %s\r\n";
    case 10101: return "Peak\r\n";
    case 10102: return "   Cnt  %8.2f\r\n";
    case 10103: return "   WL   %8.2f %s\r\n";
    case 10104: return "   FWHM %8.2f %s\r\n";
    case 10105: return "Area %11.2f\r\n";
    case 10106: return "Trough\r\n";
    case 10107: return "   Cnt  %8.2f\r\n";
    case 10108: return "   WL   %8.2f %s\r\n";
    case 10109: return "   FWHM %8.2f %s\r\n";
    // The level is printed with %d and so needs an int argument; the doubled percent sign prints a
    // single one.
    case 10110: return "Wavelength at %d %%\r\n        %8.2f %s\r\n        %8.2f %s\r\n";
    // The two forms differ in precision as well as language: 12.34567 gives 12.35 with %.4g and
    // 12.346, padded to seven characters, with %7.3f.
    case 10111: return japanese ? "Cursor     %.4g %s\r\n" : "Cursor     %7.3f %s\r\n";
    case 10112: return japanese ? "Intensity  %.4g %s\r\n" : "Intensity  %7.2f %s\r\n";
    case 10113: return japanese ? "ΔCursor1  %7.2f %s\r\n" : "Delta Cursor1  %7.2f %s\r\n";
    case 10114: return "           %7.2f %s\r\n";
    case 10115: return japanese ? "ΔCursor2  %7.2f %s\r\n" : "Delta Cursor2  %7.2f %s\r\n";
    case 10116: return "           %7.2f %s\r\n";
    case 10117: return "DeltaTime  %7.2f %s\r\n";
    default: return "";
  }
}

// Copies all of the text or none of it. The terminator needs a place too, so ten characters
// require a size of at least 11; otherwise the buffer stays as it was and the answer is 0, on
// which the callers empty it.
BOOL copyOut(const std::string& text, char* buffer, int size) {
  if (!buffer || size <= 0 || static_cast<int>(text.size()) >= size) return 0;
  std::copy(text.begin(), text.end(), buffer);
  buffer[text.size()] = '\0';
  return 1;
}

}  // namespace

// Has the same signature as FindLineTroughs, so that updateExtremeMarks can choose between the two
// with one expression; only the last flag passed on differs.
BOOL FindLinePeaks(const std::vector<double>& x, const std::vector<double>& y, std::vector<int>& out, int maxCount,
                   int index1, int index2, double threshold) {
  return FindExtremes(x, y, out, maxCount, index1, index2, threshold, true);
}

BOOL FindLineTroughs(const std::vector<double>& x, const std::vector<double>& y, std::vector<int>& out,
                     int maxCount, int index1, int index2, double threshold) {
  return FindExtremes(x, y, out, maxCount, index1, index2, threshold, false);
}

// Picks the analysis by the high byte of the kind: time profile, 3D, or else the spectrum.
void CSovBaseView::UpdateInfoByKind() {
  if (!frame_ || !control_ || !viewData_) return;
  if (isTimeKind(viewData_->wKind)) UpdateTimeMarks();
  else if (is3DKind(viewData_->wKind)) Update3DInfo();
  else UpdateSpectrumInfo();
}

// Analyses the first line between the cursors and puts the text into the information bar. Answers
// 0, leaving the bar as it was, if there are no settings, no kind or no data; otherwise it answers
// 1, even if the analysis fails, and the bar is then emptied.
BOOL CSovBaseView::UpdateSpectrumInfo() {
  if (!control_ || !viewData_ || !viewData_->wKind) return 0;
  CSovMesGraphParameter defaults;
  const CSovMesGraphParameter& p = control_->bUseDefault ? defaults : viewData_->param;
  // Only the groups of values that at least one switched-on item needs are requested from the
  // analysis.
  uint16_t mode = 0;
  if (p.nInfPeakCnt || p.nInfPeakWavLen || p.nInfPeakFWHM) mode |= ANALYZE_PEAKWIDTH;
  if (p.nInfTroughCnt || p.nInfTroughWavLen || p.nInfTroughFWHM) mode |= ANALYZE_TROUGHWIDTH;
  if (p.nInfWavLenAt) mode |= ANALYZE_LEVEL;
  // An index stays -1 if there is no graph or no such cursor. The range is bounded by entries 1
  // and 2 of the cursor list; entry 0 isn't used here.
  int i1 = -1, i2 = -1;
  if (graph_ && binding_) {
    if (viewData_->cursors.size() > 1) i1 = binding_->GetCursorIndex(graph_, viewData_->cursors[1].nID);
    if (viewData_->cursors.size() > 2) i2 = binding_->GetCursorIndex(graph_, viewData_->cursors[2].nID);
  }
  CGrpLineData* line = viewData_->GetLine(0);
  if (!line || line->y.empty()) return 0;
  // The shorter of the two vectors counts, so that no point is read without its partner.
  const int count = static_cast<int>(std::min(line->x.size(), line->y.size()));
  char buffer[1024] = "";
  if (count > 0) {
    // Keeps the cursor indices and the percentage this analysis is run with, next to its result in
    // the members.
    analysedRange_ = true;
    analysedIndex1_ = i1;
    analysedIndex2_ = i2;
    analysedPercent_ = static_cast<double>(p.nInfWavLenVal);
  }
  if (count > 0 && CursorCount() == 4) {
    // Four cursors: both ranges analysed and kept; the text is of range 1.
    int i3 = -1, i4 = -1;
    if (graph_ && binding_) {
      if (viewData_->cursors.size() > 3) i3 = binding_->GetCursorIndex(graph_, viewData_->cursors[3].nID);
      if (viewData_->cursors.size() > 4) i4 = binding_->GetCursorIndex(graph_, viewData_->cursors[4].nID);
    }
    // The old result is cleared first, so that a failed analysis doesn't leave the values of an
    // earlier one behind.
    rangeResult_ = tagSOVMES_RANGE_RESULT{};
    rangeResult_.flags = mode;
    spectrumAnalysis_ = tagSOVMES_RANGE_ANALYSIS{};
    if (AnalyzeTwoRanges(line->x.data(), line->y.data(), count, i1, i2, i3, i4, static_cast<double>(p.nInfWavLenVal),
                         &rangeResult_)) {
      spectrumAnalysis_ = FirstRangeAnalysis(rangeResult_);
      if (!FormatValueText(buffer, sizeof buffer, spectrumAnalysis_, p)) buffer[0] = '\0';
    }
  } else if (count > 0) {
    spectrumAnalysis_ = tagSOVMES_RANGE_ANALYSIS{};
    spectrumAnalysis_.flags = mode;
    if (AnalyzeRange(line->x.data(), line->y.data(), count, i1, i2, static_cast<double>(p.nInfWavLenVal),
                     &spectrumAnalysis_))
      if (!FormatValueText(buffer, sizeof buffer, spectrumAnalysis_, p)) buffer[0] = '\0';
  }
  if (infoBar_) infoBar_->SetInfoText(buffer);
  return 1;
}

// Builds the text from the items that are switched on, in a fixed order; the Peak and Trough
// headings appear if at least one of their three items is on. Answers 0 if the text doesn't fit
// the buffer.
BOOL CSovBaseView::FormatValueText(char* buffer, int size, const tagSOVMES_RANGE_ANALYSIS& r,
                                   const CSovMesGraphParameter& p) {
  int unit = p.nUnitTypeX;
  if (control_ && control_->nCurrentFrame >= 0)
    if (CSovBaseApp* app = App()) {
      tagGROUPINFO info{};
      // A group without a wavelength axis is counted in channels, whatever x unit the settings
      // name.
      if (app->DataPool().GetGroupInformation(control_->nGroup, &info) && !info.bWavelength) unit = AXISUNIT_CHANNEL;
    }
  const char* u = UnitSymbolOr(unit, "");
  auto t = [](int id) { return infoText(id, false); };
  // The format string is a temporary that lives until the end of the statement, so its pointer
  // must not be kept beyond the call.
  std::string text = strformatC(t(10100).c_str(), r.y1, r.x1, u, r.y2, r.x2, u);
  if (p.nInfPeakCnt || p.nInfPeakWavLen || p.nInfPeakFWHM) text += t(10101);
  if (p.nInfPeakCnt) text += strformatC(t(10102).c_str(), r.peakY);
  if (p.nInfPeakWavLen) text += strformatC(t(10103).c_str(), r.peakX, u);
  if (p.nInfPeakFWHM) text += strformatC(t(10104).c_str(), r.peakWidth, u);
  if (p.nInfArea) text += strformatC(t(10105).c_str(), r.area);
  if (p.nInfTroughCnt || p.nInfTroughWavLen || p.nInfTroughFWHM) text += t(10106);
  if (p.nInfTroughCnt) text += strformatC(t(10107).c_str(), r.troughY);
  if (p.nInfTroughWavLen) text += strformatC(t(10108).c_str(), r.troughX, u);
  if (p.nInfTroughFWHM) text += strformatC(t(10109).c_str(), r.troughWidth, u);
  if (p.nInfWavLenAt)
    text += strformatC(t(10110).c_str(), static_cast<int>(r.levelPercent), r.levelLeftX, u, r.levelRightX, u);
  return copyOut(text, buffer, size);
}

// value holds two pairs, 0 and 1 for the first difference and 2 and 3 for the second, each as x
// then y. The closing time line is the distance between their x values: 12.5 and 4.0 give 8.50.
BOOL CSovBaseView::FormatValueText2(char* buffer, int size, const tagSOVMES_TIME_ANALYSIS& r,
                                    const CSovMesGraphParameter& p) {
  const bool japanese = IsJapaneseLanguage() != 0;
  auto t = [japanese](int id) { return infoText(id, japanese); };
  const char* ux = UnitSymbolOr(p.nUnitTypeX, "");
  const char* uy = UnitSymbolOr(p.nUnitTypeY, "");
  std::string text = strformatC(t(10111).c_str(), r.x, ux);
  text += strformatC(t(10112).c_str(), r.y, uy);
  text += strformatC(t(10113).c_str(), r.value[0], ux);
  text += strformatC(t(10114).c_str(), r.value[1], uy);
  text += strformatC(t(10115).c_str(), r.value[2], ux);
  text += strformatC(t(10116).c_str(), r.value[3], uy);
  text += strformatC(t(10117).c_str(), r.value[2] - r.value[0], ux);
  return copyOut(text, buffer, size);
}

// Analyses the time profile, writes its text and places two marks on the graph. The answer is 0 on
// every path, so it says nothing about success.
int CSovBaseView::UpdateTimeMarks() {
  if (!viewData_ || !isTimeKind(viewData_->wKind) || !control_ || !GetViewDataAt(control_, 0)) return 0;
  CGrpLineData* line = viewData_->GetLine(0);
  if (!line) return 0;
  // Views with fewer entries are filled up so that the fixed indices below exist. An id of -1
  // means that nothing has been created on the graph yet.
  if (viewData_->cursors.size() < 3) viewData_->cursors.resize(3, tagSOVMES_CURSOR_ATTRIB{-1, 0, 0.0, 0});
  if (viewData_->timeMarks.size() < 2) viewData_->timeMarks.resize(2, tagSOVMES_CURSOR_ATTRIB{-1, 0, 0.0, 0});
  // Taken only after the resize, which may move the vector's storage.
  const tagSOVMES_CURSOR_ATTRIB* c = viewData_->cursors.data();
  // A copy, because the units are replaced below for the text alone; the stored settings must keep
  // theirs.
  CSovMesGraphParameter p;
  if (!control_->bUseDefault) p = viewData_->param;
  int ux = p.nUnitTypeX, uy = p.nUnitTypeY, uz = p.nUnitTypeZ;
  std::string nx, ny, nz;
  GetAxisInfo(control_, viewData_->wKind, &ux, &uy, &uz, &nx, &ny, &nz);
  // With these types the y values of the profile are positions on the spectrum's x axis, so for a
  // group without wavelengths the y unit becomes channels.
  if (isPositionType(viewData_->nSelected, CursorCount() == 4))
    if (CSovBaseApp* app = App()) {
      tagGROUPINFO info{};
      if (app->DataPool().GetGroupInformation(control_->nGroup, &info) && !info.bWavelength) uy = AXISUNIT_CHANNEL;
    }
  p.nUnitTypeX = ux;
  p.nUnitTypeY = uy;
  const int n = static_cast<int>(std::min(line->x.size(), line->y.size()));
  char buffer[1024] = "";
  timeAnalysis_ = tagSOVMES_TIME_ANALYSIS{};
  if (n > 0 && AnalyzeTimeProfile(line->x.data(), line->y.data(), n, c[0].nPoint, viewData_->param.nAutoDeltaTime,
                                  static_cast<double>(viewData_->param.nInfWavLenVal), c[1].nPoint, c[2].nPoint,
                                  &timeAnalysis_))
    if (!FormatValueText2(buffer, sizeof buffer, timeAnalysis_, p)) buffer[0] = '\0';
  if (infoBar_) infoBar_->SetInfoText(buffer);
  if (graph_ && binding_) {
    for (int m = 0; m < 2; ++m) {
      tagSOVMES_CURSOR_ATTRIB& mark = viewData_->timeMarks[static_cast<size_t>(m)];
      // Mark 0 uses values 0 and 1, mark 1 uses values 2 and 3.
      const double x = timeAnalysis_.value[2 * m], y = timeAnalysis_.value[2 * m + 1];
      // A mark is created once and then only moved, so repeated updates don't pile up marks on the
      // graph.
      if (mark.nID < 0) mark.nID = binding_->AddMark(graph_, GRPMOD_MARK_ABOVE, x, y);
      else binding_->UpdateMarkPosition(graph_, mark.nID, x, y);
      mark.dPosition = x;
    }
    binding_->SetShowMarks(graph_, 1);
  }
  return 0;
}

namespace {

// The marks of one kind (peaks or troughs) on the view's line 0.
void updateExtremeMarks(CSovMesSbGraph* b, HWND g, CSovMesGrpViewData* d, bool peaks) {
  // Brings the marks on the graph in line with the extremes found. Existing marks are reused in
  // order, missing ones are added and surplus ones are deleted.
  std::vector<tagSOVMES_CURSOR_ATTRIB>& marks = peaks ? d->peakMarks : d->troughMarks;
  const CSovMesGraphParameter& p = d->param;
  const bool labelY = peaks ? p.nLblPeakCnt : p.nLblTroughCnt;
  const bool labelX = peaks ? p.nLblPeakWavLen : p.nLblTroughWavLen;
  CGrpLineData* line = d->GetLine(0);
  std::vector<int> found;
  // With both labels off or no line, found stays empty, and the last loop then removes all
  // existing marks.
  if ((labelX || labelY) && line) {
    const int i1 = d->cursors.size() > 1 ? d->cursors[1].nPoint : 0;
    const int i2 = d->cursors.size() > 2 ? d->cursors[2].nPoint : 0;
    const double threshold = static_cast<double>(p.nLblThreshold);
    if (!(peaks ? FindLinePeaks : FindLineTroughs)(line->x, line->y, found, p.nLblPeakNumMax, i1, i2, threshold))
      found.clear();
    const size_t points = std::min(line->x.size(), line->y.size());
    // The indices are used directly on both vectors below, so those outside the shorter one are
    // taken out first.
    found.erase(std::remove_if(found.begin(), found.end(),
                               [points](int i) { return i < 0 || static_cast<size_t>(i) >= points; }),
                found.end());
    for (size_t k = 0; k < found.size(); ++k) {
      const double x = line->x[static_cast<size_t>(found[k])], y = line->y[static_cast<size_t>(found[k])];
      if (marks.size() <= k) marks.push_back({-1, 0, 0.0, 0});
      tagSOVMES_CURSOR_ATTRIB& m = marks[k];
      if (m.nID < 0) m.nID = b->AddMark(g, peaks ? GRPMOD_MARK_ABOVE : GRPMOD_MARK_BELOW, x, y);
      else b->UpdateMarkPosition(g, m.nID, x, y);
      m.nPoint = found[k];
      m.dPosition = x;
      // With x 532.1 and y 1200 the label reads "532.1 : 1200" if both are on, and just one of the
      // numbers otherwise.
      const std::string label = labelX && labelY ? strformatC("%g : %g", x, y)
                                : labelY         ? strformatC("%g", y)
                                                 : strformatC("%g", x);
      if (m.nID >= 0) b->SetMarkLabel(g, m.nID, label.c_str());
    }
  }
  // With three extremes found and five entries, the marks of entries 3 and 4 are deleted. The
  // entries stay in the list with id -1, so a later update creates their marks anew.
  for (size_t k = found.size(); k < marks.size(); ++k)
    if (marks[k].nID >= 0) {
      b->DeleteMark(g, marks[k].nID);
      marks[k].nID = -1;
    }
}

}  // namespace

int CSovBaseView::UpdatePeakMarks() {
  if (!viewData_ || !graph_ || !binding_) return 0;
  updateExtremeMarks(binding_, graph_, viewData_, true);
  return 1;
}

int CSovBaseView::UpdateTroughMarks() {
  if (!viewData_ || !graph_ || !binding_) return 0;
  updateExtremeMarks(binding_, graph_, viewData_, false);
  return 1;
}

}  // namespace orvex::framework
