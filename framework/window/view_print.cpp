// The printed page of a measurement window: each shown kind's view draws its band (the
// graph, and beside it the information text and the list of frames when the view shows
// its information panel), the first view printed the date line and the last kind's view
// the footer with the file information and the window's information text.
#include <QPainter>
#include <algorithm>
#include <ctime>
#include <vector>

#include "framework/core/sovbaseapp.h"
#include "framework/output/print_pieces.h"
#include "framework/window/sovbasefrm.h"
#include "framework/window/sovbaseview.h"

namespace orvex::framework {
namespace {

CurvePen penOf(const tagSOVMES_PLOT_ATTRIB& style) { return CurvePen{style.nPenStyle, style.nWidth, style.crColor}; }

// The information text of the last analysis is built in a buffer of this size.
constexpr int kPrintInformationMax = 16384;

}  // namespace

BOOL CSovBaseView::DrawInformation(QPainter* painter, const RECT& rect, uint16_t kind, int* height) {
  if (height) *height = 0;
  if (!painter) return 0;
  if ((kind & 0xFF00) == 0x200) return 1;
  std::vector<char> buffer(kPrintInformationMax, '\0');
  if (viewData_) {
    const CSovMesGraphParameter& p = viewData_->param;
    BOOL made = (kind & 0xFF00) == 0x100 ? FormatValueText2(buffer.data(), kPrintInformationMax, timeAnalysis_, p)
                : (kind & 0xFF00) == 0    ? FormatValueText(buffer.data(), kPrintInformationMax, spectrumAnalysis_, p)
                                          : 0;
    if (!made) buffer[0] = '\0';
  }
  return framework::DrawInformation(painter, PrintRect(rect), buffer.data(), height);
}

BOOL CSovBaseView::DrawList(QPainter* painter, const RECT& rect, uint16_t kind) {
  if (!painter) return 0;
  if (!(kind & 0x00FF) || !control_ || !viewData_) return 1;
  CSovBaseApp* app = App();
  if (!app) return 1;
  const int group = control_->nGroup;
  tagGROUPINFO info{};
  const double* times = app->DataPool().GetGroupDataPtr(group, 9);
  if (!times || !app->DataPool().GetGroupInformation(group, &info)) return 1;
  const int count = GetMaxBlockCount(&info);
  const int current = control_->nCurrentFrame;
  const CGrpLineData* line0 = viewData_->GetLine(0);
  std::vector<FrameRow> rows;
  for (int i = 0; i < count; ++i) {
    const CGrpLineData* f =
        i < static_cast<int>(viewData_->frames.size()) ? viewData_->frames[static_cast<size_t>(i)].get() : nullptr;
    if (f && f->nFrameFlags) rows.push_back({penOf(f->style), times[i]});
    else if (i == current) rows.push_back({line0 ? penOf(line0->style) : CurvePen{}, times[i]});
  }
  return framework::DrawList(painter, PrintRect(rect), rows);
}

BOOL CSovBaseView::DrawDateTime(QPainter* painter, const RECT& rect, std::time_t time) {
  return framework::DrawDateTime(painter, PrintRect(rect), time);
}

BOOL CSovBaseView::DrawFileInfo(QPainter* painter, const RECT& rect, const char* name, const char* comment) {
  return framework::DrawFileInfo(painter, PrintRect(rect), name, comment);
}

BOOL CSovBaseView::DrawValues(QPainter* painter, const RECT& rect, const char* text) {
  return framework::DrawValues(painter, PrintRect(rect), text);
}

BOOL CSovBaseView::PrintGraph(QPainter* painter, const RECT& rect) {
  if (!painter || !binding_ || !graph_) return 0;
  return binding_->PrintGraph(graph_, reinterpret_cast<GRPMOD_DC>(painter), rect);
}

int CSovBaseFrm::PrintFooterHeight(QPainter& painter, int width) {
  if (!control_) return 0;
  return ValuesHeight(&painter, width, JoinTextLines(control_->strInformation).c_str());
}

CSovBaseView* CSovBaseFrm::PrintedView(uint16_t kind) {
  if (!control_) return nullptr;
  for (CSovBaseView* v : views_) {
    const CSovMesGrpViewData* d = v->ViewData();
    if (!d) continue;
    // A spectrum kind prints its own view, a special kind the view of that kind.
    if ((kind & 0xFF00) ? (d->wKind & 0xFF00 & kind) != 0 : d->wKind == kind) return v;
  }
  return nullptr;
}

int CSovBaseFrm::PrintKind(QPainter& painter, uint16_t kind, const RECT* header, const RECT& band,
                           const RECT* footer) {
  CSovBaseView* view = PrintedView(kind);
  if (!view) return 0;
  if (header) view->DrawDateTime(&painter, *header, std::time(nullptr));
  PrintBand(*view, painter, kind, band);
  if (footer && control_) {
    if (!control_->strFileNameText.empty())
      view->DrawFileInfo(&painter, *footer, control_->strFileNameText.c_str(), control_->strComment.c_str());
    const std::string information = JoinTextLines(control_->strInformation);
    view->DrawValues(&painter, *footer, information.c_str());
  }
  return 1;
}

void CSovBaseFrm::PrintBand(CSovBaseView& view, QPainter& painter, uint16_t kind, const RECT& band) {
  // The band runs from x 5 to W - 10; the information and the list take its right fifth
  // (to W - 15) when the view shows its information panel.
  const int right = band.right;
  int graphRight = right;
  const CSovMesGrpViewData* d = view.ViewData();
  if (d && d->param.nInfoPanel) {
    graphRight = 4 * right / 5;
    int used = 0;
    view.DrawInformation(&painter, RECT{graphRight, band.top, right - 5, band.bottom}, kind, &used);
    view.DrawList(&painter, RECT{graphRight, band.top + used + 5, right - 5, band.bottom}, kind);
  }
  view.PrintGraph(&painter, RECT{band.left, band.top, graphRight, band.bottom});
}

}  // namespace orvex::framework
