// The output commands of a graph view's pop-up menu (copy and save as data or as a
// picture, delete), and the control's save as data of the window's curves.
#include <QPainter>

#include "framework/core/sovbaseapp.h"
#include "framework/window/sovbasefrm.h"
#include "framework/window/sovbaseview.h"
#include "framework/window/viewdata_link.h"

namespace orvex::framework {
namespace {

// The curves of view settings: line 0, and line 1 for a time profile of the paired cursors'
// item (type 2; code 4, "Cursor_1and2", with four cursors).
std::vector<OutputCurve> curvesOf(const CSovMesGrpViewData* data) {
  std::vector<OutputCurve> curves;
  if (!data || data->lines.empty() || !data->lines[0]) return curves;
  curves.push_back({&data->lines[0]->x, &data->lines[0]->y});
  const CSovBaseApp* app = GetSovBaseApp();
  const int paired = app && app->FourCursors() ? 4 : 2;
  if ((data->wKind & 0xFF00) == 0x0100 && data->nSelected == paired && data->lines.size() > 1 && data->lines[1])
    curves.push_back({&data->lines[1]->x, &data->lines[1]->y});
  return curves;
}

// The control's save as data: the curves of its settings of kind.
int SaveControlCurves(CSovMesControl& control, uint16_t kind, int) {
  CSovMesGrpViewData* data = FindViewData(&control, kind);
  std::vector<OutputCurve> curves = curvesOf(data);
  if (curves.empty()) return -1;
  CSovBaseApp* app = GetSovBaseApp();
  const HWND owner = control.pFrame ? control.pFrame->WindowHandle() : 0;
  CColumnData::FreeSpaceQuery space = app && app->IsOlderBuild() ? &TableFreeSpace : nullptr;
  return SaveCurvesAs(owner, curves, IsJapaneseLanguage() != 0, space);
}

// The measurement window gives the control its save as data.
const bool installed = [] {
  CSovMesControl::SetSaveDataHandler(&SaveControlCurves);
  return true;
}();

}  // namespace

std::vector<OutputCurve> CSovBaseView::OutputCurves() { return curvesOf(viewData_); }

QImage CSovBaseView::ViewPicture() {
  if (!graph_ || !binding_) return {};
  char text[kPictureInfoTextMax + 1] = {};
  if (infoBar_) infoBar_->GetInfoText(text, sizeof text);
  CSovMesSbGraph* binding = binding_;
  const HWND graph = graph_;
  return ComposeViewPicture(
      size(),
      [binding, graph](QPainter& painter, const QRect& area) {
        binding->PrintGraph(graph, reinterpret_cast<GRPMOD_DC>(&painter),
                            RECT{area.left(), area.top(), area.right() + 1, area.bottom() + 1});
      },
      text);
}

BOOL CSovBaseView::CopyDataToClipboard() { return CopyCurvesToClipboard(OutputCurves()); }

int CSovBaseView::CopyImageToClipboard() {
  CopyPictureToClipboard(ViewPicture());
  return 1;
}

BOOL CSovBaseView::SaveDataToFile() {
  if (!viewData_ || !control_) return 0;
  return ReportCurveSave(hwnd_, control_->SaveDataAs(SaveDataKind(viewData_->wKind), 0), IsJapaneseLanguage() != 0);
}

BOOL CSovBaseView::SaveImageToFile() {
  return SavePictureToFile(hwnd_, [this] { return ViewPicture(); }, IsJapaneseLanguage() != 0);
}

int CSovBaseView::OnFrameCommand() {
  if (frame_) frame_->KillData();
  return 1;
}

}  // namespace orvex::framework
