/*
 * Draws the graphs of one result set on screen and on paper, and builds the window that holds
 * them. A frame creates the view of the current set and, in modes 1 and 3, a table below it in a
 * splitter. For a drawing the view copies the set's data with Refresh, loads the graph settings,
 * fills its graphs, works out the rectangles and draws the panels. The set-up has to precede the
 * layout, because the code of graph 1 decides how wide that graph is. Views of one document share
 * its log-axis flags, which a double click changes before it asks for a repaint.
 */
#include "civil_view.h"

#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <algorithm>
#include <cmath>
#include <limits>

#include "modules/dazu/results/dazu_results.h"
#include "modules/dazu/results/result_texts.h"

namespace orvex::dazu {

using namespace colour;

void CIVILDoc::UpdateAllViews(int hint) {
  // The loop walks a copy, so a change to the list during an update does not disturb it. The copy
  // holds plain pointers, so no view may be deleted while the loop runs.
  const std::vector<CIVILView*> copy = views;
  for (CIVILView* v : copy) v->OnUpdate(hint);
}

// ---- Layout ----

CPanelRects ScreenLayout(const RECT& base, int mode, int graph1Code) {
  // Mode 3 stacks a header, two graphs side by side and a text area; other modes give four graphs
  // a quarter each. For an area of 800 by 600 at the origin, mode 3 puts the header down to 120,
  // the graphs from 121 to 375 and the text from 376 on. OnLButtonDblClk works out the same graph
  // areas by itself, so a change here has to be made there too.
  const int L = base.left, T = base.top, R = base.right, B = base.bottom;
  CPanelRects r;
  if (mode == 3) {
    r.header = RECT{L, T, R, (B - T) / 5};
    const int top = T + (B - T) / 5 + 1, bottom = B / 2 + (B - T) / 8;
    r.graph[0] = RECT{L, top, R / 2, bottom};
    r.graph[1] = RECT{R / 2 + 1, top, R, bottom};
    r.text = RECT{L, bottom + 1, R, B};
    return r;
  }
  // With a light distribution in graph 1 this rectangle takes the whole width and overlaps the one
  // of graph 2, which drawPanels then leaves out.
  r.graph[0] = RECT{L, T, IsLightDistributionCode(graph1Code) ? R : R / 2, B / 2};
  r.graph[1] = RECT{R / 2 + 1, T, R, B / 2};
  r.graph[2] = RECT{L, B / 2 + 1, R / 2, B};
  r.graph[3] = RECT{R / 2 + 1, B / 2 + 1, R, B};
  return r;
}

// On paper the text area comes before the graphs, and each graph starts 3 units further in. For a
// page of 1000 by 1400 at the origin, mode 3 ends the header at 280, runs the text from 311 to 994
// and starts the graphs at 995.
CPanelRects PaperLayout(const RECT& page, int mode, int graph1Code) {
  const int L = page.left, T = page.top, R = page.right, B = page.bottom;
  const int L2 = L + 3;
  CPanelRects r;
  if (mode == 3) {
    r.header = RECT{L, T, R, (B - T) / 5};
    r.text = RECT{L, static_cast<int>((B - T) / 4.5 + T), R, B / 2 + (B - T) / 5 + 14};
    const int top = (B - T) / 5 + B / 2 + 15;
    r.graph[0] = RECT{L2, top, R / 2, B};
    r.graph[1] = RECT{R / 2 + 3, top, R, B};
    return r;
  }
  r.graph[0] = RECT{L2, T, IsLightDistributionCode(graph1Code) ? R : R / 2, B / 2};
  r.graph[1] = RECT{R / 2 + 3, T, R, B / 2};
  r.graph[2] = RECT{L2, B / 2 + 1, R / 2, B};
  r.graph[3] = RECT{R / 2 + 3, B / 2 + 1, R, B};
  return r;
}

// ---- CIVILView ----

CIVILView::CIVILView(CDazuResults& results, CIVILDoc* doc, QWidget* parent)
    : QWidget(parent), results_(results), doc_(doc) {
  // The lookup finds a set by its index when it is asked, so the view stores no pointer to
  // measurement data. It captures results by reference, so results must outlive the view.
  SetJapanese(results.japanese());
  SetLookup([&results](int index) { return results.Data(index); });
  for (auto& g : m_graph) g = std::make_unique<CLineGraph>(results.japanese());
  const CChromixSettingParam* s = results.Settings();
  m_polar = std::make_unique<CPolarPlotGrp>(s ? s->PolarPlot360 : 0, results.japanese());
  if (doc_) doc_->views.push_back(this);
  setAttribute(Qt::WA_OpaquePaintEvent, false);
  setMinimumSize(0, 0);
}

CIVILView::~CIVILView() {
  // This has to come before the view leaves the document's list, because OnDestroy asks the
  // document for its first view. The document is used again below, so it must outlive the view.
  OnDestroy();
  if (doc_) {
    auto& v = doc_->views;
    v.erase(std::remove(v.begin(), v.end(), this), v.end());
  }
}

void CIVILView::OnUpdate(int hint) {
  // The hint is the index of the set to show. It is stored even if that set has no data; OnDraw
  // then draws nothing.
  m_nIndex = hint;
  if (CDazuData* d = results_.Data(hint)) {
    if (d->m_nMode == 3)
      SetupLedGraphs();
    else
      SetupGraphs();
  }
  update();
}

void CIVILView::OnActivateView() {
  const auto& views = results_.m_aDAZUView;
  const auto it = std::find(views.begin(), views.end(), this);
  // Positions in m_aDAZUView are set indices. A view without an entry there leaves the current
  // result as it is.
  if (it != views.end()) results_.m_nCurrentResult = static_cast<int>(it - views.begin());
}

void CIVILView::OnDestroy() {
  // The destructor calls this method too, so the flag keeps an earlier call from being followed by
  // a second retirement of the document.
  if (destroyed_) return;
  destroyed_ = true;
  auto& views = results_.m_aDAZUView;
  // A view that has no entry of its own still finds its set through the first view of its
  // document.
  CIVILView* first = doc_ ? doc_->FirstView() : this;
  const auto it = std::find(views.begin(), views.end(), first);
  if (it == views.end()) return;
  const int pos = static_cast<int>(it - views.begin());
  results_.m_nCurrentResult = pos;
  // The slot is emptied and not erased: the list is indexed by set, and erasing would shift all
  // later sets down by one.
  if (*it == this) *it = nullptr;
  if (!doc_ || doc_->m_bClosedByDialog) return;
  // Closed another way: the document entry goes, and the measurement window is closed.
  results_.RetireDoc(pos);
  if (results_.closeMeasurementWindow && results_.Data(pos)) results_.closeMeasurementWindow(pos);
  // The lowest set that still has a document becomes the current result: with sets 1 and 3 left,
  // that is 1.
  for (size_t i = 0; i < results_.m_aDAZUDoc.size(); ++i)
    if (results_.m_aDAZUDoc[i]) {
      results_.m_nCurrentResult = static_cast<int>(i);
      break;
    }
}

void CIVILView::LoadGraphSettings() {
  CChromixSettingParam* s = results_.Settings();
  const CSeriesSource& src = source();
  // Set 0 of a live measurement follows the module's settings, so a change there shows at the next
  // set-up; a set read from a file, or with another index, uses the members that the results keep
  // for it. Mode 3 loads with index 2 and takes over two graphs, the other modes four. A mode
  // outside 0 to 3 leaves m_settings unchanged.
  if (m_nIndex == 0 && !src.fromFile && s) {
    const int mode = src.mode;
    const int from = mode == 3 ? 2 : mode;
    const int graphs = mode == 3 ? 2 : 4;
    if (from < 0 || from > 2) return;
    CGraphMembers all;
    all.LoadAll(*s, from);
    for (int g = 0; g < graphs; ++g) {
      const size_t i = static_cast<size_t>(g);
      m_settings.m_nXItem[i] = all.m_nXItem[i];
      m_settings.m_nYItem[i] = all.m_nYItem[i];
      m_settings.m_bFixedX[i] = all.m_bFixedX[i];
      m_settings.m_bFixedY[i] = all.m_bFixedY[i];
      m_settings.m_dMinX[i] = all.m_dMinX[i];
      m_settings.m_dMaxX[i] = all.m_dMaxX[i];
      m_settings.m_dMinY[i] = all.m_dMinY[i];
      m_settings.m_dMaxY[i] = all.m_dMaxY[i];
    }
    m_settings.m_bLambertianCircle = s->LambertianCircle;
    m_settings.m_bViewingAngle = s->View;
    m_settings.m_bTilt = s->Tile;
    return;
  }
  m_settings = results_.GraphMembers(m_nIndex);
}

void CIVILView::SetupGraphs() {
  if (!Refresh(true)) return;
  const CSeriesSource& s = source();
  // Set 0 decides about the log flags, whichever set this view shows. Its state is copied under
  // the lock, and the lock is released before the slower graph work begins.
  if (CDazuData* d0 = results_.Data(0)) {
    int points = 0, measuring = 0, stored = 0;
    {
      std::lock_guard<std::mutex> g(d0->lock());
      points = d0->m_nPoint;
      measuring = d0->m_bMeasuring;
      stored = d0->m_bLevelsStored;
    }
    // The log flags are preset at the first set-up and, while a run has fewer than two points, at
    // every set-up. From the second point on they are left alone, so a log axis switched by double
    // click survives the following updates.
    if (!m_bGraphsReady || (points < 2 && measuring)) {
      m_bGraphsReady = 1;
      if (measuring && doc_) {
        doc_->m_bLogX.fill(stored ? 1 : 0);
        doc_->m_bLogY.fill(stored ? 1 : 0);
      }
    }
  }
  LoadGraphSettings();
  const int kind1 = GetXAxisKind(m_settings.m_nXItem[0]);
  m_nGraph1Code = GetYSeriesCode(m_settings.m_nYItem[0], kind1, true);
  // The polar plot takes the place of graphs 1 and 2, so the line graphs then start at index 2.
  int first = 0;
  if (IsLightDistributionCode(m_nGraph1Code)) {
    // FillPolarPlot only adds series, so without this the curves of the previous set-up would stay
    // and pile up.
    m_polar->ClearSeries();
    const int code = m_nGraph1Code;
    const bool jp = japanese();
    std::string title;
    GetYAxisTitle(code, &title);
    m_polar->SetTitle(title.c_str());
    // Codes 16, 20 and 21 each have a peak angle and a half width of their own. The other
    // distributions keep -1 for both, and drawPanels switches their viewing angle and tilt off.
    double peak = -1, width = -1;
    if (code == 16) {
      peak = s.peakAngle;
      width = s.halfWidth;
    } else if (code == 20) {
      peak = s.peakAngleCurs1;
      width = s.halfWidthCurs1;
    } else if (code == 21) {
      peak = s.peakAngleArea;
      width = s.halfWidthArea;
    }
    m_polar->SetViewingAngle(ResultText(10534, jp).c_str(), width, ResultText(2299, jp).c_str());
    m_polar->SetTilt(ResultText(2064, jp).c_str(), peak);
    FillPolarPlot(code);
    first = 2;
  }
  for (int n = first; n < 4; ++n) {
    const int kind = GetXAxisKind(m_settings.m_nXItem[static_cast<size_t>(n)]);
    setupLineGraph(n, kind, GetYSeriesCode(m_settings.m_nYItem[static_cast<size_t>(n)], kind, n == 0));
  }
}

void CIVILView::setupLineGraph(int n, int xKind, int code) {
  CLineGraph& g = *m_graph[static_cast<size_t>(n)];
  const CSeriesSource& s = source();
  std::string xt, yt, gt;
  GetXAxisTitle(xKind, &xt);
  GetYAxisTitle(code, &yt);
  GetGraphTitle(code, &gt, xKind);
  g.SetXTitle(xt.c_str());
  g.SetYTitle(yt.c_str());
  g.SetTitle(gt.c_str(), code == 3);
  g.SetAttribute(0x8000);
  std::vector<const double*> ys;
  GetYData(code, ys);
  const int xCount = GetXCount(xKind);
  const int yCount = GetYCount(code);
  // The curve count is held to the pointers that GetYData delivered, so the loop below cannot
  // index past ys.
  const int curves = std::min<int>(GetCurveCount(xKind, code), static_cast<int>(ys.size()));
  COLORREF colours[2] = {0, 0};
  GetCurveColors(code, colours);
  // The legend values.
  const std::vector<double>* legend = &s.series[kSeriesVoltage];
  // The order of the tests matters: time behaviour wins over mode 2, and mode 2 over the source
  // mode. The unit number has to change together with the series, since it labels these values: a
  // sweep with source mode 0 shows current density with unit 0, and voltage with unit 1 is what
  // remains.
  int unit = 1;
  if (s.timeBehavior) {
    legend = &s.series[kSeriesTime];
    unit = 2;
  } else if (s.mode == 2) {
    legend = &s.series[kSeriesAngle];
    unit = 3;
  } else if (s.sourceMode == 0) {
    legend = &s.series[kSeriesCurrentDensity];
    unit = 0;
  }
  if (m_settings.m_bFixedX[static_cast<size_t>(n)])
    g.SetFixedXRange(m_settings.m_dMinX[static_cast<size_t>(n)], m_settings.m_dMaxX[static_cast<size_t>(n)]);
  else
    g.fixedX = 0;
  if (m_settings.m_bFixedY[static_cast<size_t>(n)])
    g.SetFixedYRange(m_settings.m_dMinY[static_cast<size_t>(n)], m_settings.m_dMaxY[static_cast<size_t>(n)]);
  else
    g.fixedY = 0;
  // Titles and ranges are already new here, but the buffers in lent stay untouched, so pointers
  // handed to the graph earlier remain valid.
  if (curves < 1) return;  // the graph keeps what it had
  // The graph's own copies: every curve holds at least the point count (NaN is skipped).
  Lent& l = lent[static_cast<size_t>(n)];
  const double* px = GetXData(xKind);
  l.x.assign(px, px ? px + xCount : px);
  // The list of curves gets its final size before any pointer is taken, and each curve is resized
  // before its data() is read. Growing either later could move the values and leave l.pointers
  // dangling.
  l.y.assign(static_cast<size_t>(curves), {});
  l.pointers.assign(static_cast<size_t>(curves), nullptr);
  // Only values that have an x are copied, and the rest is filled up: with 5 x values and 8 y
  // values a curve takes 5 and gets 3 NaN. With fewer y than x values nothing is added, and count
  // tells the graph where to stop.
  const int count = std::min(xCount, yCount);
  for (int c = 0; c < curves; ++c) {
    const double* y = ys[static_cast<size_t>(c)];
    if (!y) continue;
    auto& v = l.y[static_cast<size_t>(c)];
    v.assign(y, y + count);
    v.resize(static_cast<size_t>(std::max(yCount, 0)), std::numeric_limits<double>::quiet_NaN());
    l.pointers[static_cast<size_t>(c)] = v.data();
  }
  // legend points into the view's copy of the source, which a later Refresh can replace, so the
  // graph gets values held in lent instead.
  l.legend = *legend;
  g.SetLegendValues(l.legend.data(), static_cast<int>(l.legend.size()));
  g.SetLegendUnit(unit);
  if (doc_) {
    g.SetLogX(doc_->m_bLogX[static_cast<size_t>(n)]);
    g.SetLogY(doc_->m_bLogY[static_cast<size_t>(n)]);
  }
  g.SetData(l.x.empty() ? nullptr : l.x.data(), l.pointers.data(), static_cast<int>(l.x.size()), count, curves, xKind,
            colours);
}

void CIVILView::FillPolarPlot(int code) {
  const CSeriesSource& s = source();
  // Turns a distribution code into its displayed curve. A code not listed gives null, and the
  // callers then add no curve.
  auto displayed = [](const CSeriesSource& src, int c) -> const std::vector<double>* {
    switch (c) {
      case 16: return &src.extra[kDistLumDisp];
      case 20: return &src.extra[kDistCurs1Disp];
      case 21: return &src.extra[kDistAreaDisp];
      case 24: return &src.extra[kDistPhotonDisp];
      case 25: return &src.extra[kDistEnergyDisp];
      default: return nullptr;
    }
  };
  const std::vector<double>* curve = displayed(s, code);
  const std::vector<double>& angles = s.extra[kAngleDisp];
  // The full scale of every fill: the 0-degree value, else the largest value; 1 without
  // the Lambertian reference.
  double scale = 1.0;
  if (s.lambertianLumen && curve) {
    const size_t n = std::min(curve->size(), angles.size());
    double atZero = 0, largest = 0;
    bool zero = false;
    for (size_t i = 0; i < n; ++i) {
      const double v = (*curve)[i];
      if (!std::isfinite(v)) continue;
      // If 0 degrees occurs more than once, the largest of its values counts. With 95 at -10, 100
      // at 0 and 102 at 10 degrees the scale is 100; without the value at 0 it would be 102. A
      // zero or negative value at 0 degrees also falls back to the largest, so the scale stays
      // above zero.
      if (angles[i] == 0.0 && (!zero || v > atZero)) {
        atZero = v;
        zero = true;
      }
      largest = std::max(largest, v);
    }
    scale = zero && atZero > 0 ? atZero : largest > 0 ? largest : 1.0;
  }
  m_polar->SetFullScale(scale);
  if (curve && !angles.empty()) {
    const int series = m_polar->AddSeries(static_cast<int>(RGB(255, 0, 0)));
    const int n = static_cast<int>(std::min(curve->size(), angles.size()));
    m_polar->AddPoints(series, curve->data(), angles.data(), n);
  }
  // Only the view of set 0 shows the curves collected from other sets; that is why adding and
  // clearing entries refresh document 0.
  if (m_nIndex != 0) return;
  const std::vector<CPolarEntry> entries = results_.PolarEntries();
  for (size_t i = 0; i < entries.size(); ++i) {
    const CPolarEntry& e = entries[i];
    CDazuData* d = results_.Data(e.index);
    if (!d) continue;  // its window has closed
    // v and a refer into this copy, so it has to live until AddPoints has run.
    const CSeriesSource other = TakeSource(*d, false);
    const std::vector<double>* v = displayed(other, e.code);
    const std::vector<double>& a = other.extra[kAngleDisp];
    if (!v) continue;
    // An entry keeps the point count it was added with: one added at 37 points shows 37 at most,
    // even if its set has grown since. If the set has shrunk, the shorter length applies.
    const int n = static_cast<int>(std::min({v->size(), a.size(), static_cast<size_t>(std::max(e.count, 0))}));
    // The colour follows the position in the entry list, so the other curves keep theirs when an
    // entry is skipped because its window has closed.
    const int series = m_polar->AddSeries(static_cast<int>(CurveColor(static_cast<int>(i))));
    m_polar->SetLegendName(e.label.c_str(), series - 1);
    m_polar->AddPoints(series, v->data(), a.data(), n);
  }
}

void CIVILView::SetupLedGraphs() {
  CDazuData* d = results_.Data(m_nIndex);
  if (!d || !Refresh(true)) return;
  const CSeriesSource& s = source();
  // The reset of a multi-measurement's tables at a run's start.
  if (s.multiMeasure) {
    CDazuData* d0 = results_.Data(0);
    int points = 0, measuring = 0, logSweep = 0;
    if (d0) {
      std::lock_guard<std::mutex> g(d0->lock());
      points = d0->m_nPoint;
      measuring = d0->m_bMeasuring;
      logSweep = d0->m_bLevelsStored;
    }
    // Works like the preset in SetupGraphs, with a flag of its own. OnDraw sets that flag
    // beforehand, so a repaint presets the axes only while a run has fewer than two points.
    if (!m_bLedReset || (measuring && points < 2)) {
      m_bLedReset = 1;
      if (measuring && doc_) {
        doc_->m_bLogX.fill(logSweep ? 1 : 0);
        doc_->m_bLogY.fill(logSweep ? 1 : 0);
      }
    }
  }
  // The settings copy: the module's for set 0 of a measuring window, else the set's own.
  const CChromixSettingParam* st = results_.Settings();
  int monitoring = 0, measuring = 0, point = 0;
  double latestX = 0, latestY = 0;
  {
    // State, latest colour and settings are read under one lock, so they belong together. The
    // series in s were copied earlier by Refresh, so point can already be ahead of them.
    std::lock_guard<std::mutex> g(d->lock());
    monitoring = d->m_bMonitoring;
    measuring = d->m_bMeasuring;
    point = d->m_nPoint;
    latestX = d->m_colorResult.x;
    latestY = d->m_colorResult.y;
    if (m_nIndex == 0 && !d->m_bFromFile && st) {
      for (size_t i = 0; i < 22; ++i) m_led.items[i] = st->LEDGraph[i];
      m_led.spectrum[0] = {st->LEDGraphFixedX1, st->LEDGraphFixedY1, st->LEDGraphMinX1, st->LEDGraphMaxX1,
                           st->LEDGraphMinY1, st->LEDGraphMaxY1};
      m_led.spectrum[1] = {st->LEDGraphFixedX2, st->LEDGraphFixedY2, st->LEDGraphMinX2, st->LEDGraphMaxX2,
                           st->LEDGraphMinY2, st->LEDGraphMaxY2};
      m_led.xy[0] = {st->LEDPlotpairFixedX1, st->LEDPlotpairFixedY1, st->LEDPlotpairMinX1, st->LEDPlotpairMaxX1,
                     st->LEDPlotpairMinY1, st->LEDPlotpairMaxY1};
      m_led.xy[1] = {st->LEDPlotpairFixedX2, st->LEDPlotpairFixedY2, st->LEDPlotpairMinX2, st->LEDPlotpairMaxX2,
                     st->LEDPlotpairMinY2, st->LEDPlotpairMaxY2};
      m_led.chromaStandard = st->LEDPlotpairFixed;
      for (size_t i = 0; i < 4; ++i) {
        m_led.cornerX[i] = st->LEDGraphStandardX[i];
        m_led.cornerY[i] = st->LEDGraphStandardY[i];
      }
    } else {
      for (size_t i = 0; i < 22; ++i) m_led.items[i] = d->set.ledGraph[i];
      m_led.spectrum = d->set.ledSpectrumRange;
      m_led.xy = d->set.ledXyRange;
      m_led.chromaStandard = d->set.chromaStandard;
      for (size_t i = 0; i < 4; ++i) {
        // The set keeps its corners as x and y in turn: corner 2 is found at positions 4 and 5.
        m_led.cornerX[i] = d->set.chromaCorners[2 * i];
        m_led.cornerY[i] = d->set.chromaCorners[2 * i + 1];
      }
    }
  }
  // The header: the set's measure condition.
  if (CIVILDlg* dlg = results_.sets().Dialog(m_nIndex)) {
    // Without a dialog for this set the header keeps the record it had.
    const CHeadMeasDlg& h = dlg->headMeasDlg();
    auto q = [](const std::string& t) { return QString::fromStdString(t); };
    m_header = MeasureConditionRecord{q(h.productNumber), q(h.productName), q(h.measurer), q(h.place),
                                      q(h.remarks),       q(h.title),       q(h.date),     h.energizingTime};
  }
  m_graph[4]->SetKind(11);
  // The graph gets the address of a member, so the record stays in place for later drawings.
  m_graph[4]->SetHeaderRecord(&m_header);
  COLORREF colours[2] = {0, 0};
  GetCurveColors(-1, colours);
  for (int n = 0; n < 2; ++n) {
    CLineGraph& g = *m_graph[static_cast<size_t>(n)];
    Lent& l = lent[static_cast<size_t>(n)];
    // Items 20 and 21 choose the kind of graphs 1 and 2: 1 means the chromaticity diagram, other
    // values the spectra. Items 0 to 19 belong to the text panel.
    if (m_led.items[static_cast<size_t>(20 + n)] == 1) {
      // The chromaticity diagram with the standard's quadrilateral and the points' marks.
      g.SetKind(7);
      g.SetSeriesColors(colours);
      g.SetRangeQuad(m_led.chromaStandard, m_led.cornerX.data(), m_led.cornerY.data());
      const colour::CDazuPanelRange& r = m_led.xy[static_cast<size_t>(n)];
      g.SetChromaRange(r.fixedX, r.fixedY, r.minX, r.minY, r.maxX, r.maxY);
      const std::vector<double>& x = s.series[kSeriesChromaX];
      const std::vector<double>& y = s.series[kSeriesChromaY];
      // There are three cases: monitoring alone shows one mark at the latest colour, a set at rest
      // gets the marks of all its points at once, and a running measurement only adds the mark of
      // its newest point.
      if (monitoring && !measuring) {
        g.SetSeriesCount(1);
        g.SetHeadMark(latestX, latestY);
      } else if (!measuring) {
        g.SetSeriesCount(GetCurveCount(7, 0));
        l.x = x;
        // This branch sets no legend values, so the legend buffer carries the y values of the
        // marks.
        l.legend = y;
        g.SetMarks(l.x.data(), l.legend.data(), static_cast<int>(std::min(x.size(), y.size())));
      } else if (point >= 1 && static_cast<int>(x.size()) >= point && static_cast<int>(y.size()) >= point) {
        g.SetSeriesCount(point);
        g.SetMark(x[static_cast<size_t>(point - 1)], y[static_cast<size_t>(point - 1)], point - 1);
      }
      continue;
    }
    // The spectra.
    std::string xt, yt, gt;
    GetXAxisTitle(9, &xt);
    GetYAxisTitle(-1, &yt);
    GetGraphTitle(-1, &gt, 9);
    g.SetXTitle(xt.c_str());
    g.SetYTitle(yt.c_str());
    g.SetTitle(gt.c_str(), FALSE);
    g.SetAttribute(0x8000);
    std::vector<const double*> ys;
    GetYData(-1, ys);
    const int xCount = GetXCount(9), yCount = GetYCount(-1);
    int curves = std::min<int>(GetCurveCount(9, -1), static_cast<int>(ys.size()));
    // Outside a multi-measurement just the first spectrum is shown.
    if (!s.multiMeasure) curves = std::min(curves, 1);
    const double* px = GetXData(9);
    l.x.assign(px, px ? px + xCount : px);
    // The spectra copied for this set-up become the graph's own (the copy is not read again).
    l.y.swap(src_.spectra);
    // The swap left the graph's previous curves in src_, and they are dropped here.
    src_.spectra.clear();
    l.y.resize(static_cast<size_t>(std::max(curves, 0)));
    l.pointers.assign(static_cast<size_t>(std::max(curves, 0)), nullptr);
    for (size_t c = 0; c < l.y.size(); ++c) {
      // A spectrum shorter than the y count is filled up with NaN, a longer one is cut, so every
      // pointer covers yCount values.
      l.y[c].resize(static_cast<size_t>(std::max(yCount, 0)), std::numeric_limits<double>::quiet_NaN());
      l.pointers[c] = l.y[c].data();
    }
    l.legend = s.series[s.sourceMode == 0 ? kSeriesCurrentDensity : kSeriesVoltage];
    g.SetSeriesColors(colours);
    g.SetLegendValues(l.legend.data(), static_cast<int>(l.legend.size()));
    g.SetLegendUnit(0);
    const colour::CDazuPanelRange& r = m_led.spectrum[static_cast<size_t>(n)];
    if (r.fixedX) {
      g.SetFixedXRange(r.minX, r.maxX);
      if (r.fixedY) {
        g.SetFixedYRange(r.minY, r.maxY);
      } else if (!l.pointers.empty() && l.pointers[0]) {
        // y over the first spectrum's points strictly inside the x range.
        double top = 10, bottom = 0;
        // Only the first spectrum decides. The limits start at 0 and 10, so a peak of 4 still
        // gives 0 to 10.5, while a peak of 20 gives 0 to 21.
        const size_t m = std::min(l.x.size(), l.y[0].size());
        for (size_t i = 0; i < m; ++i)
          if (l.x[i] > r.minX && l.x[i] < r.maxX && std::isfinite(l.y[0][i])) {
            top = std::max(top, l.y[0][i]);
            bottom = std::min(bottom, l.y[0][i]);
          }
        g.SetFixedYRange(bottom * 0.95, top * 1.05);
      } else {
        // Without a spectrum the axis gets the range that the starting limits above would give.
        g.SetFixedYRange(0, 10.5);
      }
    } else {
      g.fixedX = 0;
      if (r.fixedY)
        g.SetFixedYRange(r.minY, r.maxY);
      else
        g.fixedY = 0;
    }
    if (doc_) {
      g.SetLogX(doc_->m_bLogX[static_cast<size_t>(n)]);
      g.SetLogY(doc_->m_bLogY[static_cast<size_t>(n)]);
    }
    g.SetData(l.x.empty() ? nullptr : l.x.data(), l.pointers.data(), static_cast<int>(l.x.size()), yCount, curves, 9,
              colours);
  }
  // The text panel: every selected item's line (items 4, 6, 7 and 17 add their own).
  m_graph[2]->SetKind(8);
  // The list has to be empty before the loop, because FormatItemText can add lines to it by
  // itself.
  m_aLines.clear();
  m_nLineCount = 0;
  if (!source().multiMeasure) {
    for (size_t i = 0; i < 20; ++i) {
      const int item = m_led.items[i];
      if (item < 0 || item > 21) continue;
      std::string text;
      FormatItemText(item, text);
      // The test follows the call on purpose: these items have their lines added during
      // FormatItemText, and adding text as well would show them twice.
      if (item == 6 || item == 7 || item == 17 || text.empty()) continue;
      m_aLines.push_back(text);
      ++m_nLineCount;
    }
  }
  QStringList lines;
  for (const std::string& l : m_aLines) lines << QString::fromStdString(l);
  m_graph[2]->SetTextLines(lines, {});
}

RECT CIVILView::ParentClientRect() const {
  // Inside a splitter the parent is the splitter, so the size covers both panes. The layout is
  // computed for the whole window, and the table simply covers the text area.
  const QWidget* p = parentWidget() ? parentWidget() : this;
  return RECT{0, 0, p->width(), p->height()};
}

CIVILView::ClickResult CIVILView::OnLButtonDblClk(QPoint point) {
  ClickResult r;
  if (!doc_) return r;
  // The press before a double click has already run OnActivateView, so the current result normally
  // belongs to this view.
  m_nIndex = results_.m_nCurrentResult;
  if (!Refresh(false)) return r;
  LoadGraphSettings();
  const int kind1 = GetXAxisKind(m_settings.m_nXItem[0]);
  m_nGraph1Code = GetYSeriesCode(m_settings.m_nYItem[0], kind1, true);
  const RECT c = ParentClientRect();
  const int L = c.left, T = c.top, W = c.right, H = c.bottom;
  // These are the sensitive margins of each graph: a band of a fifteenth of the height at the
  // bottom for the x axis and a strip of an eighth of the width at the left for the y axis. At 800
  // by 600 that is 40 and 100.
  const int band = (H - T) / 15, strip = (W - L) / 8;
  const int mode = source().mode;
  const bool dist = IsLightDistributionCode(m_nGraph1Code);
  struct Area {
    int l, t, r, b;
  };
  std::vector<Area> graphs;
  if (mode == 3) {
    const int top = T + (H - T) / 5 + 1, bottom = H / 2 + (H - T) / 8;
    graphs = {{L, top, W / 2, bottom}, {W / 2 + 1, top, W, bottom}, {L, bottom + 1, W, H}};
  } else {
    graphs = {{L, T, dist ? W : W / 2, H / 2}, {W / 2 + 1, T, W, H / 2}, {L, H / 2 + 1, W / 2, H}, {W / 2 + 1, H / 2 + 1, W, H}};
  }
  const int x = point.x(), y = point.y();
  auto graphSettings = [&] {
    r.what = Click::GraphSettings;
    if (results_.openGraphSettings) results_.openGraphSettings(m_nIndex);
  };
  auto toggle = [&](int g, bool yAxis) {
    r.graph = g + 1;
    r.what = yAxis ? Click::LogY : Click::LogX;
    auto& flags = yAxis ? doc_->m_bLogY : doc_->m_bLogX;
    // The flag lives in the document, so its other views follow it too. The graph takes it over at
    // the next set-up, which the repaint at the end brings about.
    flags[static_cast<size_t>(g)] = flags[static_cast<size_t>(g)] ? 0 : 1;
  };
  bool done = false;
  // The header and the top tenth of the graphs open the measure condition. At a height of 600 the
  // graphs run from 121 to 375, so this applies to y below 146. For a set from a file the click is
  // reported but nothing is opened.
  if (mode == 3 && y < graphs[0].t + (graphs[0].b - graphs[0].t) / 10) {
    r.what = Click::MeasureCondition;
    if (!source().fromFile && results_.openMeasureCondition) results_.openMeasureCondition(m_nIndex);
    done = true;
  }
  for (size_t g = 0; g < graphs.size() && !done; ++g) {
    const Area& a = graphs[g];
    const bool rows = y >= a.t && y <= a.b, cols = x >= a.l && x <= a.r;
    // Only graphs 1 and 2 give way to the settings while graph 1 is the polar plot.
    const bool settings = dist && g < 2;
    // The strip is tested before the band, so the bottom left corner, where both overlap, switches
    // the y axis. The loop ends at the first hit.
    if (x >= a.l && x <= a.l + strip && rows) {
      if (settings) graphSettings();
      else toggle(static_cast<int>(g), true);
      done = true;
    } else if (y >= a.b - band && y <= a.b && cols) {
      if (settings) graphSettings();
      else toggle(static_cast<int>(g), false);
      done = true;
    }
  }
  if (!done) {
    if (mode == 3) {
      r.what = Click::LedGraphDialog;
      OpenLedGraphDialog();
    } else {
      graphSettings();
    }
  }
  update();
  return r;
}

int CIVILView::ContextMenuAt(QPoint point) const {
  if (!IsLightDistributionCode(m_nGraph1Code)) return 0;
  // Uses the rectangles of the last screen drawing. DrawToDC keeps its paper layout in a local
  // variable, so printing does not move this area.
  const RECT& g = m_rects.graph[0];
  if (!(point.x() > g.left && point.x() < g.right && point.y() > g.top && point.y() < g.bottom)) return 0;
  return results_.m_nCurrentResult == 0 ? 218 : 217;
}

void CIVILView::OpenLedGraphDialog() {
  if (results_.openLedGraphDialog) results_.openLedGraphDialog(m_nIndex);
}

void CIVILView::OnClearPolarPlot() {
  results_.ClearPolarEntries();
  // The added curves are drawn only in set 0, so refreshing its document is enough.
  if (CIVILDoc* d = results_.Doc(0); d && d->FirstView()) d->UpdateAllViews(0);
}

bool CIVILView::OnAddPolarPlot() {
  bool added = false;
  const int index = results_.m_nCurrentResult;
  CDazuData* d = index != 0 ? results_.Data(index) : nullptr;
  // Set 0 cannot be added to its own plot, and the list takes at most 10 entries.
  if (d && results_.PolarEntries().size() < 10) {
    // A catalogue of its own reads the current result, so the set and settings this view has
    // loaded stay unchanged.
    CSeriesCatalogue cat;
    cat.SetLookup([this](int i) { return results_.Data(i); });
    cat.SetDataIndex(index);
    const CSeriesSource& s = cat.source();
    const int points = static_cast<int>(s.extra[kAngleDisp].size());
    CGraphMembers m = results_.GraphMembers(index);
    const int code = cat.GetYSeriesCode(m.m_nYItem[0], 4, true);
    const char* word = code == 16 ? "Intensity" : code == 20 ? "CURS1" : code == 21 ? "AREA" : code == 24 ? "PHOTON"
                       : code == 25                                                        ? "ENERGY"
                                                                                           : nullptr;
    // A distribution without points, or a code without a word here, adds nothing. The label joins
    // the set's name and the word, such as "A Intensity" for a set named "A".
    if (points > 0 && word) {
      std::string name;
      if (CIVILFrm* f = results_.Frame(index)) name = f->property("setName").toString().toStdString();
      added = results_.AddPolarEntry(CPolarEntry{index, code, points, name + " " + word});
    }
  }
  if (CIVILDoc* doc0 = results_.Doc(0)) doc0->UpdateAllViews(0);
  return added;
}

// ---- Drawing ----

void CIVILView::drawPanels(QPainter& painter, const CPanelRects& rects, bool printing) {
  const CSeriesSource& s = source();
  painter.save();
  painter.setPen(QPen(Qt::black));
  painter.setBrush(Qt::NoBrush);
  if (m_nGraph1Code == 16 || m_nGraph1Code == 20 || m_nGraph1Code == 21) {
    const int sw[3] = {m_settings.m_bLambertianCircle, m_settings.m_bViewingAngle, m_settings.m_bTilt};
    m_polar->Draw(&painter, rects.graph[0], sw, printing);
  } else if (m_nGraph1Code == 24 || m_nGraph1Code == 25) {
    // The order of the switches is Lambertian circle, viewing angle, tilt. These two codes have no
    // peak angle or half width, so only the circle is on.
    const int sw[3] = {1, 0, 0};
    m_polar->Draw(&painter, rects.graph[0], sw, printing);
  } else {
    if (s.mode == 3) m_graph[4]->Draw(painter, rects.header, printing);
    m_graph[0]->Draw(painter, rects.graph[0], printing);
    m_graph[1]->Draw(painter, rects.graph[1], printing);
  }
  if (s.mode == 3) {
    // The text panel; a multi-measurement shows its result table instead (on paper the
    // table prints itself into the text area).
    if (!s.multiMeasure) m_graph[2]->Draw(painter, rects.text, printing);
    else if (printing) {
      // The list can be shorter than the index or hold null, as a table exists only for windows
      // built with a splitter.
      auto& tables = results_.m_aDAZUGridView;
      if (static_cast<size_t>(m_nIndex) < tables.size() && tables[static_cast<size_t>(m_nIndex)])
        tables[static_cast<size_t>(m_nIndex)]->Print(&painter, &rects.text);
    }
  } else {
    m_graph[2]->Draw(painter, rects.graph[2], printing);
    m_graph[3]->Draw(painter, rects.graph[3], printing);
  }
  painter.restore();
}

void CIVILView::OnDraw(QPainter& painter) {
  if (m_nIndex < 0 || !results_.Data(m_nIndex)) return;
  m_rcClient = ParentClientRect();
  // A repaint must not count as the first set-up, or it would preset the log axes of a running
  // multi-measurement again and undo a double click.
  m_bLedReset = 1;
  if (results_.Data(m_nIndex)->m_nMode == 3)
    SetupLedGraphs();
  else
    SetupGraphs();
  m_rects = ScreenLayout(m_rcClient, source().mode, m_nGraph1Code);
  drawPanels(painter, m_rects, false);
}

int CIVILView::DrawToDC(QPainter& painter, const RECT& page, int index) {
  m_nIndex = index;
  if (!results_.Data(index)) return 0;
  // Printing counts as a first set-up, so during a running measurement the log flags go back to
  // their preset. The view also stays on the printed index afterwards.
  m_bGraphsReady = 0;
  m_bLedReset = 0;
  if (results_.Data(index)->m_nMode == 3)
    SetupLedGraphs();
  else
    SetupGraphs();
  const CPanelRects rects = PaperLayout(page, source().mode, m_nGraph1Code);
  drawPanels(painter, rects, true);
  return 1;
}

void CIVILView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), Qt::white);
  OnDraw(p);
}

void CIVILView::mouseDoubleClickEvent(QMouseEvent* event) {
  OnLButtonDblClk(event->position().toPoint());
  QWidget::mouseDoubleClickEvent(event);
}

void CIVILView::mousePressEvent(QMouseEvent* event) {
  OnActivateView();
  QWidget::mousePressEvent(event);
}

void CIVILView::contextMenuEvent(QContextMenuEvent* event) {
  const int menu = ContextMenuAt(event->pos());
  if (menu && results_.trackMenu) results_.trackMenu(*this, event->globalPos(), menu);
}

// ---- CIVILFrm ----

CIVILFrm::CIVILFrm(CDazuResults& results, QWidget* owner)
    : QWidget(owner, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowMinMaxButtonsHint),
      results_(results) {
  // Closed by the desktop (it has no close box), the window goes as a destroyed one does.
  setAttribute(Qt::WA_DeleteOnClose);
}

CIVILFrm::~CIVILFrm() = default;

bool CIVILFrm::OnCreateClient() {
  m_nIndex = results_.m_nCurrentSet;
  CDazuData* d = results_.Data(m_nIndex);
  if (!d) return false;
  CIVILDoc* doc = results_.Doc(m_nIndex);
  auto& views = results_.m_aDAZUView;
  // The list is indexed by set, so it grows up to this index, with null for sets that have no view
  // yet.
  if (views.size() <= static_cast<size_t>(m_nIndex)) views.resize(static_cast<size_t>(m_nIndex) + 1, nullptr);
  int mode = 0;
  {
    std::lock_guard<std::mutex> g(d->lock());
    mode = d->m_nMode;
  }
  if (mode != 1 && mode != 3) {
    // The other modes have no table, so the view fills the frame and table_ is not set; FillTable
    // and ResizePanes then find nothing to do.
    view_ = new CIVILView(results_, doc, this);
    view_->setGeometry(0, 0, width(), height());
    views[static_cast<size_t>(m_nIndex)] = view_;
    return true;
  }
  splitter_ = new QSplitter(Qt::Vertical, this);
  // ResizePanes gives the table a height of 0 when there is no multi-measurement, which the
  // splitter allows only for collapsible panes.
  splitter_->setChildrenCollapsible(true);
  // A frame without a usable size yet gets 300 for the missing measure: a height of 1 halves to 0
  // and becomes 300.
  const int w = width() < 1 ? 300 : width(), h = height() / 2 < 1 ? 300 : height() / 2;
  splitter_->setGeometry(0, 0, width(), height());
  view_ = new CIVILView(results_, doc, splitter_);
  table_ = new CIVILGridView(results_, splitter_);
  view_->resize(w, h);
  table_->resize(w, h);
  splitter_->addWidget(view_);
  splitter_->addWidget(table_);
  views[static_cast<size_t>(m_nIndex)] = view_;
  auto& tables = results_.m_aDAZUGridView;
  if (tables.size() <= static_cast<size_t>(m_nIndex)) tables.resize(static_cast<size_t>(m_nIndex) + 1, nullptr);
  tables[static_cast<size_t>(m_nIndex)] = table_;
  results_.m_nCurrentResult = m_nIndex;
  return true;
}

int CIVILFrm::OnCreate() {
  if (!OnCreateClient()) return -1;
  CDazuData* d = results_.Data(m_nIndex);
  const int mode = d ? d->m_nMode : 0;
  if (mode == 1 || mode == 3) UpdateResultWindow();
  return 0;
}

BOOL CIVILFrm::UpdateResultWindow(int) {
  auto& tables = results_.m_aDAZUGridView;
  // An index without a slot is a failure, while an empty slot below counts as success with nothing
  // to fill.
  if (tables.empty() || static_cast<size_t>(m_nIndex) >= tables.size()) return FALSE;
  CIVILGridView* t = tables[static_cast<size_t>(m_nIndex)];
  if (!t) return TRUE;
  t->m_nIndex = m_nIndex;
  FillTable();
  ResizePanes();
  return TRUE;
}

void CIVILFrm::FillTable() {
  if (!table_) return;
  table_->m_nIndex = m_nIndex;
  // The order matters: the list has to exist before it is cleared, and columns and rows before
  // UpdateValues writes into them.
  table_->CreateList(1);
  table_->ClearList();
  table_->InsertColumns();
  table_->AddNewRows();
  table_->UpdateValues();
}

void CIVILFrm::ResizePanes() {
  if (!splitter_) return;
  CDazuData* d = results_.Data(m_nIndex);
  const auto [top, bottom] = RowHeights(splitter_->height(), d && d->m_bMultiMeasure);
  splitter_->setSizes({top, bottom});
}

std::pair<int, int> CIVILFrm::RowHeights(int h, bool multiMeasure) {
  // Without a multi-measurement the graphs take the whole height and the table is closed.
  if (!multiMeasure) return {std::max(h, 0), 0};
  // This is the height at which ScreenLayout ends the graphs in mode 3, so the table covers just
  // the text area: 800 gives 500 for the graphs and 300 for the table. Both parts stay at 1 or
  // more, so neither pane collapses.
  const int top = h / 2 + h / 8;
  return {std::max(top, 1), std::max(h - top, 1)};
}

void CIVILFrm::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (splitter_) {
    // The splitter is not in a Qt layout, so it has to be fitted by hand before its height is
    // divided.
    splitter_->setGeometry(0, 0, width(), height());
    ResizePanes();
  } else if (view_) {
    view_->setGeometry(0, 0, width(), height());
  }
}

}  // namespace orvex::dazu
