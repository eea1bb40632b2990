// The colour comparison window: the framework's comparison window with the two colour
// kinds, 1024 (every entry a point of the xy or u'v' chromaticity diagram) and 2048 (a
// point of L*a*b* or L*u*v* with its lightness). For these kinds the graph pane draws in
// the XY graph module with the colour information bar (diagram and observer) at its right
// edge, and the grid lists the entries' colour values with three decimals.
//
// The window reads the manager's entries under the manager's lock (CColCompareMng::Lock),
// which the add of new entries takes too.
#pragma once

#include <string>
#include <vector>

#include "framework/compare/compare_frm.h"
#include "modules/colour/bars/color_info_bar.h"
#include "modules/colour/compare/colour_compare.h"

namespace orvex::colour {

// Select-bar ids of the colour kinds and the capability numbers the host is asked for them
// (CCompareHost::SupportsKind: 0 to 3 the spectral kinds, then these).
constexpr int kSelectChromaticity = 2213;
constexpr int kSelectColourSpace = 2215;
constexpr int kSupportsChromaticity = 4;
constexpr int kSupportsColourSpace = 5;
constexpr UINT kInfoBarTemplate = 209;

// One column of the colour grid: its title, width and the value of a colour result.
struct ColourGridColumn {
  std::string title;
  int width;
  double (*value)(const tagCOLOR_RESULT&, int index);
  int index;  // the special rendering index of a "CRI:R%d" column, else 0
};

// The colour grid's columns after "N o." for a layout: light source (measType 1) or object
// colour, kind 1024 or 2048, the analysis choice, the delta setting, the rendering type.
std::vector<ColourGridColumn> ColourGridColumns(int measType, WORD kind, int analysis, int useDelta,
                                                int renderingType, platform::Language language);
// The column widths of that layout, "N o." first. The light-source xy layout always lists
// fifteen special-index widths.
std::vector<int> ColourGridWidths(int measType, WORD kind, int analysis, int useDelta);

class CColCompareView : public framework::CCompareView {
 public:
  CColCompareView(QWidget* parent, platform::Language language);
  ~CColCompareView() override;

  BOOL CreateGraph(framework::CSovMesSbGraph* binding, WORD kind, int extra) override;
  int DestroyGraph() override;
  BOOL RedrawGraph(const framework::CSovMesGraphParameter* param) override;
  BOOL RedrawCursors(const framework::CSovMesGraphParameter* param) override;
  BOOL GetAxisInfo(WORD kind, int* x, int* y, int* z, std::string* lx, std::string* ly,
                   std::string* lz) const override;
  BOOL ShowInfoBar(BOOL on) override;

  virtual BOOL PrepareChromaticityGraph(const framework::CSovMesGraphParameter* param);
  virtual BOOL BuildChromaticityPoints(const framework::CSovMesGraphParameter* param);
  virtual BOOL PrepareColorSpaceGraph(const framework::CSovMesGraphParameter* param) {
    return PrepareChromaticityGraph(param);
  }
  virtual BOOL BuildColorSpacePoints(const framework::CSovMesGraphParameter* param);
  virtual BOOL SetDiagramStyle();
  virtual BOOL CreateInfoBar(UINT dialogId);
  virtual int DestroyInfoBar();
  virtual BOOL SetupInfoBar();
  virtual void LayoutPanes(int cx, int cy);
  virtual void ReadInfoBar();
  virtual void FillInfoBarChromaticity();
  virtual void FillInfoBarColorSpace();
  virtual void OnInfoChanged();

  WORD DisplayKind() const { return kind_; }
  CSovColorInfoBar* InfoBar() const { return bar_; }
  // The diagram type of the graph: 0 xy, 1 u'v', 2 L*a*b*, 3 L*u*v*.
  int DiagramType() const;
  CColCompareViewData* ColourData() const { return dynamic_cast<CColCompareViewData*>(ViewData()); }
  // The bar's commands (what WindowProc does with WM_COMMAND of 1900, 1901 and 1902).
  void OnBarCommand(int id, int code);

 protected:
  void resizeEvent(QResizeEvent* e) override;

 private:
  BOOL buildPoints(const framework::CSovMesGraphParameter* param, bool lightness);

  platform::Language language_;
  WORD kind_ = 0;
  CSovColorInfoBar* bar_ = nullptr;
};

class CColGridView : public framework::CGridView {
 public:
  CColGridView(QWidget* parent, const CChromixSettingParam* settings, platform::Language language);

  int InitColumnWidths(int kind) override;
  BOOL CreateList(int kind) override;
  BOOL ClearList() override { return CGridView::ClearList(); }
  BOOL InsertColumns() override;
  BOOL AddNewRows() override { return CGridView::AddNewRows(); }
  BOOL UpdateValues() override;
  int DisplayKind() const { return kind_; }

 private:
  bool colourKind() const { return (kind_ & (kCompareChromaticity | kCompareColourSpace)) != 0; }
  std::vector<ColourGridColumn> columns() const;

  const CChromixSettingParam* settings_;
  platform::Language language_;
  int kind_ = 0;
};

class CColCompareFrm : public framework::CCompareFrm {
 public:
  // graph: the 2-D graph module's binding (spectral kinds); xyGraph: the XY graph module's
  // (colour kinds); either may be null.
  CColCompareFrm(framework::CCompareHost* host, CColCompareMng* mng, framework::CSovMesSbGraph* graph,
                 framework::CSovMesSbGraph* xyGraph, platform::Language language);

  BOOL SetDisplayKind(WORD kind, BOOL keep) override;
  void OnInformation() override;
  void OnSelectCommand(UINT id) override;
  void UpdateGraphButtons() override;
  void UpdateDataKindButtons() override;
  virtual void SelectColorSpace() { SelectKind(kCompareColourSpace); }
  virtual void SelectChromaticity() { SelectKind(kCompareChromaticity); }
  virtual void UpdateColorView();

  CColCompareView* ColourGraphView() const { return static_cast<CColCompareView*>(GetGraphView()); }
  CColGridView* ColourGridView() const { return static_cast<CColGridView*>(GetGridView()); }
  CColCompareMng* ColourManager() const { return colourMng_; }

 protected:
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
  void CreateSelectBar() override;
  void OnCreateClient() override;

 private:
  CColCompareMng* colourMng_;
  framework::CSovMesSbGraph* xyGraph_;
};

}  // namespace orvex::colour
