// The graph view of the colour measurement window (CChromixView): the framework's view with
// the spectrum, time and 3-D displays, and the two colour diagrams of its own: the
// chromaticity diagram (kind 0x400, xy or u'v') and the lightness diagram (kind 0x800,
// L*a*b* or L*u*v*), drawn by the XY graph module with one mark per shown frame and the
// colour of the window's current frame as text in the colour information bar.
//
// A colour view takes its settings (diagram type, observer) from the colour control's view
// data of its kind; the spectrum kinds keep the framework's. Everything runs on the
// user-interface thread.
#pragma once

#include <vector>

#include "framework/window/sovbaseview.h"
#include "modules/colour/app/control.h"
#include "modules/colour/bars/color_info_bar.h"
#include "modules/colour/common/colour_view.h"

namespace orvex::colour {

class CChromixApp;

class CChromixView : public framework::CSovBaseView {
 public:
  explicit CChromixView(QWidget* parent = nullptr);
  ~CChromixView() override;

  // Kind 0x400 creates the graph with its diagram type 0 or 1 (else 0), kind 0x800 with 2
  // or 3 (else 2); a graph of the other diagram family is made anew.
  BOOL CreateGraph(framework::CSovMesSbGraph* binding, uint16_t kind, int extra) override;
  // The colour bar for the colour kinds, the EL and light-distribution bars for the DAZU
  // kinds, the framework's bars otherwise.
  BOOL CreateInfoBar(framework::CSovMesGrpViewData* data) override;
  // The colour kinds: the diagram points, each shown frame evaluated on its own; other
  // kinds the framework's.
  BOOL SetGraphData(framework::CSovMesSbMem* pool, int group, uint16_t kind, int frame,
                    const framework::CSovMesGraphParameter& param) override;
  int UpdateData(int full) override;
  int BuildByKind() override;
  void UpdateInfoByKind() override;
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
  void OnInfoCommand(int id, int code) override;

  // The colour of one frame of a group (the window's settings and isotemperature tables).
  BOOL CalcFrameColor(framework::CSovMesSbMem* pool, tagCOLOR_RESULT* result, int group, int frame);
  // The current frame's colour for the chromaticity (lightness) view into the bar.
  BOOL UpdateColorInfo();
  BOOL UpdateLabInfo();
  // Draws the chromaticity (BuildXyGraph) or lightness diagram of the group at frame.
  BOOL BuildXyGraph(framework::CSovMesSbMem* pool, int group, int frame);
  BOOL BuildLabGraph(framework::CSovMesSbMem* pool, int group, int frame);
  // Clears the graph, applies the graph parameter and sizes the point list to the group.
  void ResetGraph(framework::CSovMesSbMem* pool, int group);

  // The colour control's view data of this view's colour kind (null for other kinds).
  CChromixGrpViewData* ColourData() const;
  CSovColorInfoBar* ColourBar() const;
  bool IsColourKind() const { return Kind() == kKindChromaticity || Kind() == kKindLightness; }
  // The diagram type the view shows (0 xy, 1 u'v', 2 L*a*b*, 3 L*u*v*) and its observer.
  int Diagram() const;
  int Observer() const;
  const std::vector<CColourDiagramPoint>& Points() const { return points_; }
  const CColourDiagramPoint& CurrentPoint() const { return current_; }
  // The graph ids of the marks of the points (-1 for a point not drawn).
  const std::vector<int>& PointIds() const { return pointIds_; }
  const tagCOLOR_RESULT& ColourResult() const { return result_; }

 private:
  CChromixApp* ColourApp() const;
  BOOL DrawPoints(framework::CSovMesSbMem* pool, int group, int frame, uint16_t kind);
  void SetPointStyle(int id, int frame);
  void DeleteAllPoints();

  tagCOLOR_RESULT result_{};
  std::vector<CColourDiagramPoint> points_;
  std::vector<int> pointIds_;
  CColourDiagramPoint current_;
  int currentId_ = -1;
  int graphFamily_ = -1;  // 0 chromaticity, 1 lightness, -1 no colour graph
};

}  // namespace orvex::colour
