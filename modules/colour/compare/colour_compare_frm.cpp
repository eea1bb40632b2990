/*
 * Shows the colour comparison in a window with two panes: a diagram with an info bar, and a grid
 * with the numbers. For a colour kind the frame has the manager update the entries, gives the same
 * view data to both panes and then sets up graph, bar and grid in that order. The bar writes the
 * chosen diagram and observer into that view data and posts an update message to the frame, so
 * both panes find the choice in one place. Spectral kinds go on to the base classes. The frame
 * handles its messages and refreshes under the manager's recursive lock.
 */
#include "modules/colour/compare/colour_compare_frm.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QResizeEvent>
#include <QSplitter>

#include "framework/numeric/spectrum.h"
#include "platform/cnumber.h"
#include "platform/window.h"

namespace orvex::colour {

using framework::CSovMesGraphParameter;
using framework::CSovMesSbGraph;

namespace {

// Tests bits, so a value with either colour bit set counts. The drawing code further down compares
// with the exact constants instead.
bool isColourKind(WORD kind) { return (kind & (kCompareChromaticity | kCompareColourSpace)) != 0; }
bool japanese(platform::Language l) { return l == platform::Language::Japanese; }

// The colour module's texts of the grid titles and the bar's diagram list.
struct Twin {
  int id;
  const char* english;
  const char* japanese;
};
// Searched from the top by id, so the order has no meaning but an id must appear once. Several ids
// share one English text and differ in Japanese, as 10524 and 10526 do.
const Twin kTexts[] = {
    {10510, "Tristimulus", "三刺激値"},
    {10512, "Chromaticity Coordinates", "色度座標"},
    {10514, "Chromaticity Coordinates", "色度座標"},
    {10516, "Dominant Wavelength", "主波長"},
    {10518, "Excitation Purity", "刺激純度"},
    {10520, "Distribution Temperature", "分布温度"},
    {10522, "CCT", "相関色温度"},
    {10530, "CCT", "相関色温度"},
    {10532, "Deviation", "偏差"},
    {10524, "CRI", "平均演色評価数"},
    {10526, "CRI", "特殊演色評価数"},
    {10570, "CIELAB Color Space", "CIELAB色空間"},
    {10572, "CIELUV Color Space", "CIELUV色空間"},
    {10578, "Delta", "Δ"},
    {40001, "xy", "xy色度系"},
    {40003, "uv", "uv色度系"},
    {40005, "Lab", "Lab色度系"},
    {40007, "Luv", "Luv色度系"},
    {2213, "xy", "xy"},
    {2215, "Lab/Luv", "Lab/Luv"},
};

// An unknown id gives an empty string, not an error; a grid title built from it would begin with
// the colon.
std::string text(int id, platform::Language language) {
  for (const Twin& t : kTexts)
    if (t.id == id) return japanese(language) ? t.japanese : t.english;
  return {};
}

using Value = double (*)(const tagCOLOR_RESULT&, int);
// Makes a getter for one field. The lambda captures nothing, so it converts to the plain function
// pointer Value; the index argument is there for the special indices and is ignored here.
#define COLOUR_FIELD(f) [](const tagCOLOR_RESULT& r, int) { return r.f; }

// The second text is passed even when the format has a single %s; it is then left unused.
std::string title(const char* format, const std::string& a, const std::string& b = {}) {
  return platform::strformatC(format, a.c_str(), b.c_str());
}

}  // namespace

// Builds the columns after the number column, in display order, each with its title, width, getter
// and getter index. InsertColumns and UpdateValues both use this list, so title and value cannot
// drift apart. The early returns cut the list short for object colours. Example: xy with measType
// 1 gives 3 tristimulus, 4 chromaticity and 4 light-source columns, then the special indices: 26
// columns in all for renderingType 1, 18 for type 2 and 11 for another value.
std::vector<ColourGridColumn> ColourGridColumns(int measType, WORD kind, int analysis, int useDelta,
                                                int renderingType, platform::Language l) {
  std::vector<ColourGridColumn> c;
  // A spectral kind gets an empty list; the grid leaves those columns to its base class.
  if (!isColourKind(kind)) return c;
  const std::string T = text(10510, l);
  c.push_back({title("%s:X", T), 65, COLOUR_FIELD(X), 0});
  c.push_back({title("%s:Y", T), 65, COLOUR_FIELD(Y), 0});
  c.push_back({title("%s:Z", T), 65, COLOUR_FIELD(Z), 0});
  const bool light = measType == 1;
  const std::string C = text(analysis == 0 ? 10512 : 10514, l), D = text(10532, l);
  if (kind == kCompareChromaticity && analysis == 0) {
    c.push_back({title("%s:x", C), 70, COLOUR_FIELD(x), 0});
    c.push_back({title("%s:y", C), 70, COLOUR_FIELD(y), 0});
    c.push_back({text(10516, l), 60, COLOUR_FIELD(dominantWavelength), 0});
    c.push_back({text(10518, l), 60, COLOUR_FIELD(purity), 0});
    if (!light) return c;
    c.push_back({text(10520, l), 60, COLOUR_FIELD(distTemp), 0});
    c.push_back({text(10522, l), 75, COLOUR_FIELD(cct), 0});
    c.push_back({title("%s:duv", D), 60, COLOUR_FIELD(duv), 0});
    c.push_back({title("%s:Ra", text(10524, l)), 90, COLOUR_FIELD(Ra), 0});
    // The first special index shown: R1 to R15 for type 1, R9 to R15 for type 2. For other values
    // the start of 16 lies past the end, so the loop adds nothing.
    const int first = renderingType == 1 ? 1 : renderingType == 2 ? 9 : 16;
    // k is stored as the getter's index and counts from 1, while the array R counts from 0: the
    // column R9 reads R[8].
    for (int k = first; k <= 15; ++k)
      c.push_back({platform::strformatC("%s:R%d", text(10526, l).c_str(), k), 95,
                   [](const tagCOLOR_RESULT& r, int i) { return r.R[i - 1]; }, k});
    return c;
  }
  if (kind == kCompareChromaticity) {
    c.push_back({title("%s:u", C), 70, COLOUR_FIELD(uPrime), 0});
    c.push_back({title("%s:v", C), 70, COLOUR_FIELD(vPrime), 0});
    if (!light) return c;
    c.push_back({text(10530, l), 95, COLOUR_FIELD(cctDuv), 0});
    c.push_back({title("%s:duv", D), 60, COLOUR_FIELD(duv), 0});
    return c;
  }
  // Colour space: the object colour's lightness and its two coordinates.
  if (light) return c;
  const std::string S = text(analysis == 0 ? 10570 : 10572, l), delta = text(10578, l);
  if (analysis == 0) {
    c.push_back({title("%s:L", S), 90, COLOUR_FIELD(L), 0});
    c.push_back({title("%s:a", S), 90, COLOUR_FIELD(a), 0});
    c.push_back({title("%s:b", S), 90, COLOUR_FIELD(b), 0});
  } else {
    c.push_back({title("%s:L", S), 90, COLOUR_FIELD(L), 0});
    c.push_back({title("%s:u", S), 90, COLOUR_FIELD(uStar), 0});
    c.push_back({title("%s:v", S), 90, COLOUR_FIELD(vStar), 0});
  }
  if (!useDelta) return c;
  c.push_back({title("%s:%sL", S, delta), 95, COLOUR_FIELD(L), 0});
  if (analysis == 0) {
    c.push_back({title("%s:%sa", S, delta), 95, COLOUR_FIELD(a), 0});
    c.push_back({title("%s:%sb", S, delta), 95, COLOUR_FIELD(b), 0});
    c.push_back({title("%s:%sE", S, delta), 95, COLOUR_FIELD(dEab), 0});
  } else {
    c.push_back({title("%s:%su", S, delta), 95, COLOUR_FIELD(uStar), 0});
    c.push_back({title("%s:%sv", S, delta), 95, COLOUR_FIELD(vStar), 0});
    c.push_back({title("%s:%sE", S, delta), 95, COLOUR_FIELD(dEuv), 0});
  }
  return c;
}

// Entry 0 is the width of the number column, so column c of ColourGridColumns has its width at c +
// 1. Rendering type 1 gives the longest list, 27 widths for the light-source xy layout. A shorter
// choice still lines up, because the special indices come last and are all 95 wide.
std::vector<int> ColourGridWidths(int measType, WORD kind, int analysis, int useDelta) {
  std::vector<int> w{35};
  // The special indices always have their fifteen widths in the light-source xy layout.
  for (const ColourGridColumn& c :
       ColourGridColumns(measType, kind, analysis, useDelta, 1, platform::Language::English))
    w.push_back(c.width);
  return w;
}

// ---- CColCompareView

CColCompareView::CColCompareView(QWidget* parent, platform::Language language)
    : CCompareView(parent), language_(language) {}

// The bar's call-back captures this view, so the bar is deleted while the view is still whole and
// not later by Qt's deletion of child widgets.
CColCompareView::~CColCompareView() { DestroyInfoBar(); }

// Gives the diagram number for the graph module: 0 xy, 1 u'v', 2 L*a*b*, 3 L*u*v*. It depends on
// kind_, which must be set before the call; without view data the first diagram of the kind is
// taken.
int CColCompareView::DiagramType() const {
  CColCompareViewData* vd = ColourData();
  const int analysis = vd ? vd->wAnalysis : 0;
  if (kind_ == kCompareColourSpace) return analysis == 0 ? 2 : 3;
  return analysis;
}

// For a colour kind the argument extra is not used; the diagram number from DiagramType goes to
// the base in its place. The view data must have been set before, or nothing is created.
BOOL CColCompareView::CreateGraph(CSovMesSbGraph* binding, WORD kind, int extra) {
  if (!isColourKind(kind)) {
    // The XY graph of a colour kind goes even when no 2-D graph replaces it.
    if (isColourKind(kind_)) DestroyGraph();
    return CCompareView::CreateGraph(binding, kind, extra);
  }
  if (!ViewData()) return FALSE;
  // The present graph goes in any case: without the XY graph module no stale graph stays.
  DestroyGraph();
  // Set after DestroyGraph, which clears it, and before DiagramType, which reads it. It also stays
  // set when there is no binding, so SetupInfoBar can still show the bar and the choice still
  // works for the grid.
  kind_ = kind;
  ViewData()->kind = kind;
  if (!binding) return FALSE;
  const int diagram = DiagramType();
  const BOOL made = CCompareView::CreateGraph(binding, kind, diagram);
  kind_ = kind;  // (the base's destruction of the old graph cleared it)
  if (!made) return FALSE;
  // The style needs the new graph, and the layout then gives that graph its share of the pane
  // beside the bar.
  SetDiagramStyle();
  LayoutPanes(width(), height());
  return TRUE;
}

// Clearing kind_ sends later redraws to the base class until CreateGraph sets a kind again.
int CColCompareView::DestroyGraph() {
  CCompareView::DestroyGraph();
  kind_ = 0;
  return 1;
}

BOOL CColCompareView::SetDiagramStyle() {
  CColCompareViewData* vd = ColourData();
  if (!vd || !Binding() || !Graph()) return FALSE;
  // Observer 2, neither, is drawn in the 2-degree style, in step with the result that buildPoints
  // takes.
  return Binding()->SetXYGraphStyle(Graph(), DiagramType(), vd->wObserver == 1 ? 1 : 0);
}

BOOL CColCompareView::RedrawGraph(const CSovMesGraphParameter* param) {
  if (kind_ == kCompareChromaticity) return PrepareChromaticityGraph(param);
  if (kind_ == kCompareColourSpace) return PrepareColorSpaceGraph(param);
  return CCompareView::RedrawGraph(param);
}

BOOL CColCompareView::RedrawCursors(const CSovMesGraphParameter* param) {
  if (kind_ == kCompareChromaticity) return BuildChromaticityPoints(param);
  if (kind_ == kCompareColourSpace) return BuildColorSpacePoints(param);
  return CCompareView::RedrawCursors(param);
}

// Empties the diagram, applies the parameters to a copy and hides graphs and cursors. The points
// are added by a later RedrawCursors, whose buildPoints shows the graphs again. The result is
// FALSE on every path, so it does not tell whether the graph was prepared.
BOOL CColCompareView::PrepareChromaticityGraph(const CSovMesGraphParameter* param) {
  if (!ViewData() || !Binding() || !Graph()) return FALSE;
  ClearGraph();
  CSovMesGraphParameter copy = param ? *param : ViewData()->param;
  ApplyGraphParameter(&copy);
  Binding()->SetShowGraphs(Graph(), FALSE);
  Binding()->SetShowCursors(Graph(), FALSE);
  return FALSE;
}

// Adds a point for each colour entry that has no curve yet, then sets labels and visibility. With
// lightness set the point has three coordinates, L* and the two colour coordinates; without it,
// the two chromaticity coordinates. Entries with a curve id are passed over, so a second call adds
// the missing points without drawing the others twice.
BOOL CColCompareView::buildPoints(const CSovMesGraphParameter* param, bool lightness) {
  CColCompareViewData* vd = ColourData();
  if (!vd || !Binding() || !Graph()) return FALSE;
  // A copy, because the labels are replaced below and the stored parameters must keep their own.
  CSovMesGraphParameter copy = param ? *param : vd->param;
  int ux = 0, uy = 0, uz = 0;
  std::string lx, ly, lz;
  GetAxisInfo(kind_, &ux, &uy, &uz, &lx, &ly, &lz);
  // Empty labels come from the axes; so do the default labels of the other diagram (the
  // kind's stored X and Y would name the axes of u'v' too).
  auto isDefault = [](const std::string& l, int a, int b) {
    const char* la = framework::GetUnitLabel(static_cast<UINT>(a));
    const char* lb = framework::GetUnitLabel(static_cast<UINT>(b));
    return (la && l == la) || (lb && l == lb);
  };
  // Units 13 and 14 belong to xy, 19 and 20 to u'v', as in GetAxisInfo. After a change from xy to
  // u'v' a stored label equal to unit 13's text is replaced by that of unit 19, while a text of
  // the user's own stays.
  if (copy.strLabelX.empty() || (kind_ == kCompareChromaticity && isDefault(copy.strLabelX, 13, 19)))
    copy.strLabelX = lx;
  if (copy.strLabelY.empty() || (kind_ == kCompareChromaticity && isDefault(copy.strLabelY, 14, 20)))
    copy.strLabelY = ly;
  if (copy.strLabelZ.empty()) copy.strLabelZ = lz;
  const int analysis = vd->wAnalysis;
  for (int i = 0; i < vd->GetEntryCount(); ++i) {
    auto* e = dynamic_cast<CColCompareData*>(vd->GetEntry(i));
    // Entries of another type and entries already drawn are left alone.
    if (!e || e->curveId != -1) continue;
    // The graph draws the 2-degree result unless 10 degrees are chosen.
    const tagCOLOR_RESULT* r = e->GetColorResult(vd->wObserver == 1 ? 1 : 0);
    int id = -1;
    if (!lightness) {
      const double first = analysis == 0 ? r->x : r->uPrime, second = analysis == 0 ? r->y : r->vPrime;
      // The drawn coordinates are kept in the entry as well, in the order first, second and, for
      // the colour space, L*.
      e->point[0] = first;
      e->point[1] = second;
      id = Binding()->AddXYGraph(Graph(), first, second);
    } else {
      const double first = analysis == 0 ? r->a : r->uStar, second = analysis == 0 ? r->b : r->vStar;
      e->point[0] = first;
      e->point[1] = second;
      e->point[2] = r->L;
      id = Binding()->AddLuvGraph(Graph(), r->L, first, second);
    }
    // Every failure is stored as -1, the mark for "not drawn", so the next call tries the entry
    // again.
    e->curveId = id < 0 ? -1 : id;
    if (id < 0) continue;
    framework::tagSOVMES_PLOT_ATTRIB s{};
    e->GetLineStyle(&s);
    Binding()->SetGraphStyle(Graph(), id, s.nPenStyle, s.nWidth, s.crColor);
  }
  if (!lightness) {
    // The xy axes have the label numbers 0 and 1, the u'v' axes 4 and 5, so the numbers must
    // follow the chosen diagram.
    const int labelX = analysis == 0 ? 0 : 4, labelY = analysis == 0 ? 1 : 5;
    Binding()->SetLabel(Graph(), labelX, copy.strLabelX.c_str());
    Binding()->SetLabel(Graph(), labelY, copy.strLabelY.c_str());
  }
  // Undoes the hiding done by PrepareChromaticityGraph, now that the points are in.
  Binding()->SetShowGraphs(Graph(), TRUE);
  if (!lightness) {
    Binding()->SetShowGrid(Graph(), copy.nGrid);
    // The scales have no switch of their own and follow the grid's.
    Binding()->SetShowScales(Graph(), copy.nGrid);
    Binding()->SetShowLabels(Graph(), copy.nLabels);
    Binding()->SetShowCursors(Graph(), copy.nCursors);
  }
  UpdateGraph(nullptr);
  LayoutPanes(width(), height());
  return TRUE;
}

BOOL CColCompareView::BuildChromaticityPoints(const CSovMesGraphParameter* param) { return buildPoints(param, false); }
BOOL CColCompareView::BuildColorSpacePoints(const CSovMesGraphParameter* param) { return buildPoints(param, true); }

// Kinds below 768 are spectral and go to the base. For the chromaticity kind the units follow the
// chosen diagram, so the labels change with the bar's list. Another kind from 768 up gets unit 0
// on all axes and still returns TRUE.
BOOL CColCompareView::GetAxisInfo(WORD kind, int* x, int* y, int* z, std::string* lx, std::string* ly,
                                  std::string* lz) const {
  if (kind < 768) return CCompareView::GetAxisInfo(kind, x, y, z, lx, ly, lz);
  CColCompareViewData* vd = ColourData();
  int ux = 0, uy = 0, uz = 0;
  if (kind == kCompareChromaticity) {
    const bool uv = vd && vd->wAnalysis == 1;
    ux = uv ? 19 : 13;
    uy = uv ? 20 : 14;
  } else if (kind == kCompareColourSpace) {
    ux = 19;
    uy = 20;
    uz = 18;
  }
  StoreAxisInfo(ux, uy, uz, x, y, z, lx, ly, lz);
  return TRUE;
}

BOOL CColCompareView::ShowInfoBar(BOOL on) {
  if (!bar_) return FALSE;
  bar_->setVisible(on != 0);
  bar_->setEnabled(on != 0);
  // Showing or hiding the bar changes the width left for the graph, so the panes are laid out
  // again.
  LayoutPanes(width(), height());
  return TRUE;
}

// Replaces any present bar, so there is at most one. dialogId names the Japanese template and the
// English one follows it: 209 becomes 210. When memory runs out bar_ is null, and the other
// methods take that as a view without a bar.
BOOL CColCompareView::CreateInfoBar(UINT dialogId) {
  DestroyInfoBar();
  // The template of the interface language: 209 Japanese, 210 English.
  const int id = japanese(language_) ? static_cast<int>(dialogId) : static_cast<int>(dialogId) + 1;
  try {
    bar_ = new CSovColorInfoBar(id, this, [this](int control, int code) { OnBarCommand(control, code); });
  } catch (const std::bad_alloc&) {
    bar_ = nullptr;
    return FALSE;
  }
  if (QWidget* w = bar_->Control(3522)) w->hide();
  return TRUE;
}

int CColCompareView::DestroyInfoBar() {
  delete bar_;
  bar_ = nullptr;
  return 1;
}

// Must run after CreateGraph, which sets kind_. For a spectral kind there is nothing to set up and
// the result is TRUE. The bar's visibility comes from the stored nInfoPanel, so the user's choice
// survives the rebuilding of the bar.
BOOL CColCompareView::SetupInfoBar() {
  CColCompareViewData* vd = ColourData();
  if (!vd) return FALSE;
  if (!isColourKind(kind_)) return TRUE;
  if (!CreateInfoBar(kInfoBarTemplate)) return FALSE;
  ShowInfoBar(vd->param.nInfoPanel);
  if (kind_ == kCompareChromaticity) FillInfoBarChromaticity();
  else FillInfoBarColorSpace();
  return TRUE;
}

// Puts the bar at the right edge in full height and gives the graph the rest: with cx 800 and a
// bar of 200, the bar starts at 600 and the graph is 600 wide. If the bar is wider than the view,
// the graph's width is held at 0.
void CColCompareView::LayoutPanes(int cx, int cy) {
  // In Qt isVisible is also false while a parent is hidden, so the graph gets the whole width
  // until the window is shown.
  if (bar_ && bar_->isVisible()) {
    const int w = bar_->width();
    bar_->setGeometry(cx - w, 0, w, cy);
    cx -= w;
  }
  RECT r{0, 0, std::max(0, cx), cy};
  UpdateGraph(&r);
}

// Carries the bar's state into the view data, the reverse of fillBar. The bar's choices are stored
// nowhere else, and graph and grid read them from there.
void CColCompareView::ReadInfoBar() {
  CColCompareViewData* vd = ColourData();
  if (!vd || !bar_ || !isColourKind(kind_)) return;
  if (auto* list = qobject_cast<QComboBox*>(bar_->Control(1900))) {
    const int sel = list->currentIndex();
    // An empty list reports -1; the previous diagram is then kept.
    if (sel == 0 || sel == 1) vd->wAnalysis = static_cast<WORD>(sel);
  }
  vd->wObserver = bar_->IsChecked(1901) ? 0 : bar_->IsChecked(1902) ? 1 : 2;
}

namespace {
// Radio 1901 for observer choice 0, 1902 for 1, neither for 2.
void checkObserver(CSovColorInfoBar* bar, WORD observer) {
  for (int id : {1901, 1902}) {
    auto* b = qobject_cast<QAbstractButton*>(bar->Control(id));
    if (!b) continue;
    // Qt does not let the checked button of an exclusive group be unchecked. Exclusivity is
    // therefore lifted for the change, or observer choice 2 could not clear both buttons.
    b->setAutoExclusive(false);
    b->setChecked((id == 1901 && observer == 0) || (id == 1902 && observer == 1));
    b->setAutoExclusive(true);
  }
}

// The order of the two strings is the meaning of wAnalysis: the first is 0, the second 1.
// ReadInfoBar relies on it when it stores the list index.
void fillBar(CSovColorInfoBar* bar, const CColCompareViewData* vd, const std::string& first, const std::string& second) {
  if (!bar || !vd) return;
  bar->ResetCombo(1900);
  bar->AddComboString(1900, first.c_str());
  bar->AddComboString(1900, second.c_str());
  bar->SetCurSel(1900, vd->wAnalysis == 1 ? 1 : 0);
  checkObserver(bar, vd->wObserver);
}
}  // namespace

void CColCompareView::FillInfoBarChromaticity() {
  fillBar(bar_, ColourData(), text(40001, language_), text(40003, language_));
}

void CColCompareView::FillInfoBarColorSpace() {
  fillBar(bar_, ColourData(), text(40005, language_), text(40007, language_));
}

void CColCompareView::OnInfoChanged() {
  ReadInfoBar();
  // Posted, not sent: the bar's own handler returns before the frame reacts to the change.
  // window() is the top-level widget, so the message goes to the frame and not to this pane.
  if (HWND frame = platform::windowHandleOf(window())) platform::postMessage(frame, framework::WM_SOVMES_CMPUPDATE, 0, 0);
}

void CColCompareView::OnBarCommand(int id, int code) {
  if (((id == 1901 || id == 1902) && code == 0) || (id == 1900 && code == 1)) OnInfoChanged();
}

// Calls QWidget's handler directly, past CCompareView's, and leaves the graph's rectangle to
// LayoutPanes, which takes off the bar's width.
void CColCompareView::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  LayoutPanes(e->size().width(), e->size().height());
}

// ---- CColGridView

CColGridView::CColGridView(QWidget* parent, const CChromixSettingParam* settings, platform::Language language)
    : CGridView(parent), settings_(settings), language_(language) {}

// Works the columns out anew from the present settings and the chosen diagram. Without settings
// the defaults of CChromixSettingParam apply.
std::vector<ColourGridColumn> CColGridView::columns() const {
  const CChromixSettingParam fallback;
  const CChromixSettingParam& s = settings_ ? *settings_ : fallback;
  auto* vd = dynamic_cast<CColCompareViewData*>(ViewData());
  return ColourGridColumns(s.ColorMeasType, static_cast<WORD>(kind_), vd ? vd->wAnalysis : 0, s.UseDeltaColor,
                           s.RenderingType, language_);
}

// Takes the kind as an argument and not from kind_. The widths for a colour kind depend on the
// settings and the diagram too, so InsertColumns calls this again before it uses them.
int CColGridView::InitColumnWidths(int kind) {
  if (!(kind & (kCompareChromaticity | kCompareColourSpace))) return CGridView::InitColumnWidths(kind);
  const CChromixSettingParam fallback;
  const CChromixSettingParam& s = settings_ ? *settings_ : fallback;
  auto* vd = dynamic_cast<CColCompareViewData*>(ViewData());
  widths_ = ColourGridWidths(s.ColorMeasType, static_cast<WORD>(kind), vd ? vd->wAnalysis : 0, s.UseDeltaColor);
  return 1;
}

BOOL CColGridView::CreateList(int kind) {
  // The kind is known before the base sets the widths for it.
  kind_ = kind;
  return CGridView::CreateList(kind);
}

BOOL CColGridView::InsertColumns() {
  if (!colourKind()) return CGridView::InsertColumns();
  framework::CListViewEx* list = List();
  if (!list) return FALSE;
  // The widths follow the present settings and choice.
  InitColumnWidths(kind_);
  const std::vector<ColourGridColumn> cols = columns();
  // 95 is the fallback should there be fewer widths than columns.
  auto width = [&](size_t c) { return c < widths_.size() ? widths_[c] : 95; };
  list->InsertColumn(0, framework::CGridView::ColumnTitle(0), width(0));
  for (size_t c = 0; c < cols.size(); ++c) list->InsertColumn(static_cast<int>(c + 1), cols[c].title, width(c + 1));
  return TRUE;
}

// Writes the chosen observer's results into the rows with three decimals. The columns are worked
// out again here, so the settings and the diagram must be those of the last InsertColumns, or
// values would land under other titles.
BOOL CColGridView::UpdateValues() {
  if (!colourKind()) return CGridView::UpdateValues();
  auto* vd = dynamic_cast<CColCompareViewData*>(ViewData());
  if (!vd) return FALSE;
  framework::CListViewEx* list = List();
  if (!list) return TRUE;
  const std::vector<ColourGridColumn> cols = columns();
  std::string cell;
  // Entries can be more than rows after an add; those without a row are left until AddNewRows has
  // made one, which UpdateColorView calls first.
  for (int i = 0; i < vd->GetEntryCount() && i < list->RowCount(); ++i) {
    // Null for observer choice 2. The grid then goes blank while the graph still draws the
    // 2-degree points.
    const tagCOLOR_RESULT* r = vd->GetEntryColor(i);
    for (size_t c = 0; c < cols.size(); ++c) {
      cell.clear();
      // A row without a result of the chosen observer stays without values.
      if (r) platform::appendFixedC(cell, cols[c].value(*r, cols[c].index), 3);
      list->SetItemText(i, static_cast<int>(c + 1), cell);
    }
  }
  return TRUE;
}

// ---- CColCompareFrm

CColCompareFrm::CColCompareFrm(framework::CCompareHost* host, CColCompareMng* mng, CSovMesSbGraph* graph,
                               CSovMesSbGraph* xyGraph, platform::Language language)
    : CCompareFrm(host, mng, graph, language, Deferred{}), colourMng_(mng), xyGraph_(xyGraph) {
  // Called here and not by the base constructor, which gets Deferred for that: during base
  // construction a virtual call would not reach this class's OnCreateClient, and colourMng_ would
  // not be set yet.
  CreateClient();
}

// The grid takes the settings pointer that the manager holds at this moment, so SetColourSource
// has to come before the window is created; with a null pointer the grid uses default settings.
void CColCompareFrm::OnCreateClient() {
  InstallPanes(new CColCompareView(nullptr, Language()),
               new CColGridView(nullptr, colourMng_ ? colourMng_->ColourSettings() : nullptr, Language()));
}

// Offers the colour kinds the host supports, or both when there is no host. Gaps and buttons are
// added one after the other and so must follow the order of the slot list.
void CColCompareFrm::CreateSelectBar() {
  const bool chromaticity = !host_ || host_->SupportsKind(kSupportsChromaticity);
  const bool colourSpace = !host_ || host_->SupportsKind(kSupportsColourSpace);
  if (colourMng_ && colourMng_->FourCursors()) {
    // The PL/EL build's six: Data, an empty entry, XY, an empty entry, Lab/Luv and the last
    // empty button.
    CreateSelectBarSlots({2201, 0, kSelectChromaticity, 0, kSelectColourSpace, 2100}, 0x1);
    AddSelectGap();
    if (chromaticity) AddSelectButton(kSelectChromaticity, text(kSelectChromaticity, Language()));
    AddSelectGap();
    if (colourSpace) AddSelectButton(kSelectColourSpace, text(kSelectColourSpace, Language()));
    return;
  }
  // Nine slots: the four spectral kinds, two empty entries, the two colour kinds and the
  // last empty button.
  CreateSelectBarSlots({2201, 2203, 2205, 2207, 0, 0, kSelectChromaticity, kSelectColourSpace, 2100});
  AddSelectGap();
  AddSelectGap();
  if (chromaticity) AddSelectButton(kSelectChromaticity, text(kSelectChromaticity, Language()));
  if (colourSpace) AddSelectButton(kSelectColourSpace, text(kSelectColourSpace, Language()));
}

// Switches the window to another kind. For a colour kind keep is passed inverted, as UpdateAll's
// flag for updating all entries. The lock is held throughout, so an add cannot change the entries
// between the update and the drawing.
BOOL CColCompareFrm::SetDisplayKind(WORD kind, BOOL keep) {
  if (!isColourKind(kind)) {
    if (!colourMng_) return CCompareFrm::SetDisplayKind(kind, keep);
    std::lock_guard<std::recursive_mutex> hold(colourMng_->Lock());
    return CCompareFrm::SetDisplayKind(kind, keep);
  }
  if (!colourMng_) return FALSE;
  std::lock_guard<std::recursive_mutex> hold(colourMng_->Lock());
  colourMng_->SetDisplayKind(kind);
  CColCompareView* view = ColourGraphView();
  CColGridView* grid = ColourGridView();
  // The old points go before the update and before the view data is exchanged.
  view->ClearGraph();
  colourMng_->UpdateAll(!keep, GetSelectedRow(TRUE));
  framework::CCompareViewData* vd = colourMng_->FindViewData(kind);
  // Both panes need the view data first: CreateGraph refuses to work without it, and the grid's
  // columns depend on its wAnalysis.
  view->SetViewData(vd);
  grid->SetViewData(vd);
  if (vd) {
    // The colour kinds draw in the XY graph module.
    view->CreateGraph(xyGraph_, kind, 0);
    // Comes after CreateGraph, because the bar is chosen by the kind_ set there. The result of
    // CreateGraph is not asked for, so the grid below is filled even without a diagram.
    view->SetupInfoBar();
  }
  grid->CreateList(kind);
  UpdateGraphView();
  UpdateColorView();
  EqualizePanes();
  return TRUE;
}

// Brings both panes up to date without rebuilding them. Points come first, then the analysis of
// the entries; in the grid the rows must exist before the values are written, and the columns are
// fitted to the finished texts.
void CColCompareFrm::UpdateColorView() {
  if (!colourMng_) return;
  std::lock_guard<std::recursive_mutex> hold(colourMng_->Lock());
  CSovMesGraphParameter* p = kindParam();
  ColourGraphView()->RedrawCursors(p);
  ColourGraphView()->AnalyzeEntries(p);
  ColourGridView()->AddNewRows();
  ColourGridView()->UpdateValues();
  ColourGridView()->FitColumns();
}

// Flips the flag in the kind's parameters as well as on the screen, and keeps the tool button in
// step with it. Without parameters nothing happens.
void CColCompareFrm::OnInformation() {
  CSovMesGraphParameter* p = kindParam();
  if (!p) return;
  p->nInfoPanel = p->nInfoPanel ? 0 : 1;
  ColourGraphView()->ShowInfoBar(p->nInfoPanel);
  CheckToolButton(2003, p->nInfoPanel);
}

void CColCompareFrm::OnSelectCommand(UINT id) {
  switch (id) {
    case 2213: case 2214: SelectChromaticity(); break;
    case 2215: case 2216: SelectColorSpace(); break;
    default: CCompareFrm::OnSelectCommand(id); break;
  }
}

void CColCompareFrm::UpdateGraphButtons() {
  // The info bar exists for the colour kinds alone, so its button is disabled for the spectral
  // ones.
  EnableToolButton(2003, colourMng_ && isColourKind(colourMng_->DisplayKind()));
  CCompareFrm::UpdateGraphButtons();
}

void CColCompareFrm::UpdateDataKindButtons() {
  if (colourMng_) {
    // Both buttons are set from the manager's kind each time, so leaving a colour kind also clears
    // its button.
    CheckSelectButton(kSelectChromaticity, colourMng_->DisplayKind() == kCompareChromaticity);
    CheckSelectButton(kSelectColourSpace, colourMng_->DisplayKind() == kCompareColourSpace);
  }
  CCompareFrm::UpdateDataKindButtons();
}

LRESULT CColCompareFrm::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  // Every reading of the entries (cursor moves, updates, commands) under the manager's lock.
  if (!colourMng_) return CCompareFrm::WindowProc(msg, wParam, lParam);
  // The mutex has to be recursive: SetDisplayKind and UpdateColorView lock it again when a message
  // leads to them, and a plain mutex would block the thread on itself.
  std::lock_guard<std::recursive_mutex> hold(colourMng_->Lock());
  return CCompareFrm::WindowProc(msg, wParam, lParam);
}

}  // namespace orvex::colour
