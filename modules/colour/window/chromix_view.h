// The graph view of the colour measurement window (CChromixView): the framework's view with
// the spectrum, time and 3-D displays, and the two colour diagrams of its own: the
// chromaticity diagram (kind 0x400, xy or u'v') and the lightness diagram (kind 0x800,
// L*a*b* or L*u*v*), drawn by the XY graph module with one mark per shown frame (in the
// PL/EL build, the chromaticity diagram one per measured unit) and the colour of the
// window's current frame as text in the colour information bar.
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
#include "modules/colour/common/dazu_items.h"

namespace orvex::colour {

class CChromixApp;

class CChromixView : public framework::CSovBaseView {
 public:
  explicit CChromixView(QWidget* parent = nullptr);
  ~CChromixView() override;

  // Kind 0x400 creates the graph with the diagram type 1 (uv) when the view data holds 1 or
  // 3, else 0 (xy); kind 0x800 with 3 (Luv) for 1 or 3, else 2 (Lab); a graph of the other
  // diagram family is made anew.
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
  // The analysis item of the position in the information bar's analysis list, read
  // against the window's DAZU data set; then UpdateData. A window without a set changes
  // nothing; a module without DAZU sets keeps the framework's analysis types.
  void SetAnalysisType(int position) override;

  // The DAZU result views (kinds 0x1000 EL, 0x2000 light distribution): the item of the
  // position in the bar's list (3561, 3593) into the view data, then UpdateData; a
  // position outside the item list or a window without a set changes nothing.
  void SelectElItem(int position);
  void SelectAdItem(int position);
  // Has the DAZU result views of the window's data set redraw.
  void RefreshDazuViews();
  // The frame marked in a DAZU view (its frame cursor); the frame's SelectFrame sets it.
  void MarkFrame(int frame);
  int MarkedFrame() const { return markedFrame_; }
  bool IsDazuKind() const { return Kind() == kKindEl || Kind() == kKindLightDistribution; }
  // The view data of a DAZU kind (null for other kinds) and the window's data set index.
  CChromixGrpViewData* DazuData() const;
  int DazuSetIndex() const;
  // The curves the DAZU view draws, from its view data's lines 0 and 1 (x and y of each, cut
  // to the shorter).
  std::vector<std::vector<double>> DazuX() const;
  std::vector<std::vector<double>> DazuY() const;

  // The EL view (kind 0x1000) and the light-distribution view (0x2000), in dazu_view.cpp.
  // Set-up, when the kind or its settings change: the graph cleared and given the graph
  // parameter with the control's axis units, two lines with the x series of the window's
  // set (the set's EL item, or the angle) in the colours of the item, graphs hidden. 1 when
  // set up; 0 for another kind or without control, view data or graph.
  BOOL UpdateELInfo();
  BOOL UpdateADInfo();
  // Data, after each frame and on every refresh: the item's series of the set on line 0
  // (and line 1 for x y), the points beyond the held spectra repeating the last held one,
  // while a run measures (latest: its latest frame, -1 otherwise) the curve ending at the
  // newest point; one cursor per view data; the axis units and names. 1 when drawn, 0
  // otherwise (a window without its set shows nothing).
  BOOL UpdateELData(int latest);
  BOOL UpdateADData(int latest);
  // The information text at the cursor-value record (point index, x, y) with the units of
  // param into buffer when it is shorter than size: 1; 0 without record or param, or for a
  // text that does not fit.
  BOOL FormatELInfo(char* buffer, int size, const framework::tagSOVMES_TIME_ANALYSIS* record,
                    const framework::CSovMesGraphParameter* param);
  BOOL FormatADInfo(char* buffer, int size, const framework::tagSOVMES_TIME_ANALYSIS* record,
                    const framework::CSovMesGraphParameter* param);
  // The values of line 0 at the cursor's point into the cursor-value record and the text
  // into the bar's information box (empty when there is nothing at the cursor). 0.
  int RefreshELInfo();
  int RefreshADInfo();
  // The graph parameter of a DAZU view (the framework default when the control asks for
  // defaults) with the control's axis units and names of the view's item.
  framework::CSovMesGraphParameter DazuParameter() const;
  // Printing: the EL and light-distribution texts at the cursor; other kinds the framework's.
  BOOL DrawInformation(QPainter* painter, const RECT& rect, uint16_t kind, int* height) override;
  // The spectrum views' cursor text: with DAZU sets, the value line of a DAZU cursor item
  // (12 to 22, 23) in place of the intensity line.
  BOOL FormatValueText2(char* buffer, int size, const framework::tagSOVMES_TIME_ANALYSIS& result,
                        const framework::CSovMesGraphParameter& param) override;

  // ---- Windows with a DAZU data set ----
  // The trend of a DAZU cursor item (12 to 23) over the frame times: the window's set's
  // series in the item's colour, as many points as both the frames and the series have
  // (the later frames lie on the last point); other items the framework's trend.
  BOOL UpdateTimeProfile(framework::CSovMesSbMem* pool, int group, int index1, int index2) override;
  // The framework's spectrum; until the view has applied its stored cursor positions, new
  // cursors go to them even when the setting does not ask for them next time.
  BOOL ShowSpectrum(framework::CSovMesSbMem* pool, int group, int frame) override;
  // The set re-evaluated from the window's stored spectra between the view's two cursors
  // (its analysis flags and level), then every set's result windows redraw. 0 without
  // the set, view data, frame, graph or two placed cursors, or when the set measures.
  BOOL ReevaluateDazu(int set);
  // The window's data set (null without one).
  const CDazuDataSet* WindowSet() const;

  // The colour of one frame of a group (the window's settings and isotemperature tables).
  BOOL CalcFrameColor(framework::CSovMesSbMem* pool, tagCOLOR_RESULT* result, int group, int frame);
  // The current frame's colour for the chromaticity (lightness) view into the bar.
  BOOL UpdateColorInfo();
  BOOL UpdateLabInfo();
  // The printed information of the chromaticity (lightness) view: the current frame's
  // colour text with its heading (view angle, colour type) into buffer when shorter than
  // size: 1; 0 for another kind, without the settings, or when the frame has no colour.
  BOOL FormatXYInfo(char* buffer, int size);
  BOOL FormatLabInfo(char* buffer, int size);
  // Draws the chromaticity (BuildXyGraph) or lightness diagram of the group at frame.
  BOOL BuildXyGraph(framework::CSovMesSbMem* pool, int group, int frame);
  // The PL/EL build's chromaticity diagram: the axis names and units of the control's axis
  // information for the chromaticity kind into the view data and onto the diagram's axes
  // (0 and 1 for xy, 4 and 5 for u'v'), then one XY line per measured unit of the window
  // (UnitLines) in place of the frame marks.
  BOOL BuildGraphLines(framework::CSovMesSbMem* pool, int group, int frame);
  // One line of the PL/EL chromaticity diagram: a device unit of the window, the block kind
  // it measures (10 the sample unit, 12 the reference unit), its graph id (-1 while not
  // drawn) and its colour point at the window's current frame (CalcUnitColor).
  struct CUnitLine {
    int unit = 0;
    int blockKind = 0;
    int id = -1;
    CColourDiagramPoint point;
  };
  // The window's measured units: the sample unit, and the reference unit when it is
  // another unit and the measurement type is not the light-source type (which measures the
  // sample unit alone). A unit no longer measured loses its line and its record.
  const std::vector<CUnitLine>& UnitLines() const { return unitLines_; }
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
  // The printed information of a colour kind (FormatXYInfo, FormatLabInfo).
  BOOL FormatDiagramInfo(uint16_t kind, char* buffer, int size);
  // The DAZU kinds' set-up, data, text and information refresh (el: the EL kind).
  BOOL SetUpDazuGraph(bool el);
  BOOL DrawDazuData(bool el, int latest);
  BOOL FormatDazuText(bool el, char* buffer, int size, const framework::tagSOVMES_TIME_ANALYSIS* record,
                      const framework::CSovMesGraphParameter* param);
  int RefreshDazuInfo(bool el);
  // Before a view redraws: ReevaluateDazu of the window's set while it does not measure.
  void ReevaluateIdleSet();

  tagCOLOR_RESULT result_{};
  std::vector<CColourDiagramPoint> points_;
  std::vector<int> pointIds_;
  CColourDiagramPoint current_;
  int currentId_ = -1;
  int graphFamily_ = -1;  // 0 chromaticity, 1 lightness, -1 no colour graph
  int dazuLines_ = 0;  // the lines of the view data the DAZU view draws (0 to 2)
  std::vector<CUnitLine> unitLines_;
  int markedFrame_ = 0;
  // The view data whose cursor the DAZU view made.
  const void* cursorOwner_ = nullptr;
};

}  // namespace orvex::colour
