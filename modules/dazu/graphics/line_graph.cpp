/*
 * Works out axis ranges from measurement arrays and paints the resulting panel through a QPainter.
 * SetData keeps the caller's pointers and leaves the ranges in the members inherited from CGrp; a
 * later Draw turns these into ticks, a character cell and the plot rectangle, on which the series,
 * legend, axes and titles are placed. The logarithmic and fixed-range settings steer the range
 * search, so they must be set before SetData. The borrowed arrays must stay alive as long as Draw
 * can be called. Kinds 7, 8 and 11 leave this path and use their own drawing methods.
 */
#include "line_graph.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "graph/kit/control_kit.h"

namespace orvex::dazu {

using graphkit::colorFromRef;
using graphkit::truncToInt;

namespace {

const COLORREF kSeriesTable[10] = {RGB(0, 0, 255), RGB(0, 255, 0), RGB(128, 128, 0), RGB(255, 0, 255), RGB(255, 0, 0),
                                   RGB(0, 0, 128), RGB(0, 128, 0), RGB(0, 128, 128), RGB(128, 0, 128), RGB(128, 0, 0)};

// Shared by all graphs of the process; null selects the built-in language rule in drawLegend.
SelectColResourceHook g_selectColResource = nullptr;

// Indexed by legendUnit_, so the order is part of the SetLegendUnit interface.
constexpr int kLegendUnitIds[4] = {2307, 2311, 2313, 2299};
constexpr int kLegendRowsMax = 10;

// The margin rule: the range widens in both directions whatever the signs.
void widen(double& min, double& max) {
  // The factor depends on the sign so that the end moves outwards: 10..20 becomes 9.5..21, and
  // -10..-5 becomes -10.5..-4.75. An end at 0 stays 0, which is why callers treat 0..0 separately.
  min *= min > 0 ? 0.95 : 1.05;
  max *= max > 0 ? 1.05 : 0.95;
}

// Decade rounding; an exact power of ten would give an empty range, so its maximum goes
// one decade up.
void decadeRound(double& min, double& max) {
  min = std::pow(10.0, std::floor(std::log10(min)));
  max = std::pow(10.0, std::ceil(std::log10(max)));
  // Both ends must be above 0 for the logarithm. A single value 50 gives 10..100; a single value
  // 100 rounds to 100 both ways and becomes 100..1000.
  if (max <= min) max = 10 * min;
}

// The smallest and largest finite value of the arrays over count points; with onlyPositive
// only the values above 0 count. False when no value counts.
template <class Each>
bool scanRange(Each each, bool onlyPositive, double& min, double& max) {
  // The start values are inverted so that the first counted value replaces both. They remain in
  // place when nothing counts, so callers must look at the result before using min and max.
  min = DBL_MAX;
  max = -DBL_MAX;
  bool any = false;
  each([&](double v) {
    if (!std::isfinite(v) || (onlyPositive && !(v > 0))) return;
    min = std::min(min, v);
    max = std::max(max, v);
    any = true;
  });
  return any;
}

void setRange(double& min, double& max, double lo, double hi) {
  min = lo;
  max = hi;
}

// The repair of a range held when data is missing.
void repairHeld(BOOL logarithmic, double& min, double& max) {
  // Zero has no logarithm, so a logarithmic range touching it falls back to one decade. The last
  // test below therefore acts on linear ranges only, where one end at 0 is enough: 0..5 becomes
  // -10..10.
  if (logarithmic && (min == 0 || max == 0)) setRange(min, max, 1, 10);
  if (min == max) widen(min, max);
  if (min == 0 || max == 0) setRange(min, max, -10, 10);
}

}  // namespace

void SetSelectColResourceHook(SelectColResourceHook hook) { g_selectColResource = hook; }

QString GraphResourceText(int id) {
  switch (id) {
    case 2307:
      return QStringLiteral("mA/cm2");
    case 2311:
      return QStringLiteral("V");
    case 2313:
      return QStringLiteral("s");
    case 2299:
      return QStringLiteral("°");
    case 2300:
      return QStringLiteral("degree");
    default:
      return QString();
  }
}

CLineGraph::CLineGraph(bool japaneseUi) : japanese_(japaneseUi) {
  hasFramePen = true;
  framePen = QPen(windowTextColor(), 2, Qt::SolidLine);
  brush = QBrush(windowColor());
  secondPen = QPen(windowTextColor(), 0, Qt::DotLine);
  secondPen.setCosmetic(true);
  // Gives the new graph a non-empty x range and its head mark; Draw returns at once while xMin
  // equals xMax.
  ResetGraph();
}

CLineGraph::~CLineGraph() = default;

void CLineGraph::ResetGraph() {
  marks_.clear();
  marks_.push_back(std::make_unique<CGraphMark>());
  // marks_ owns the head mark and head_ only points to it. The mark is held by unique_ptr, so its
  // address survives growth of the vector, but clearing marks_ requires setting head_ again.
  head_ = marks_.front().get();
  xMin = 0.00386;
  xMax = 0.73342;
  yMin = 0.00496;
  yMax = 0.8338;
}

COLORREF CLineGraph::SeriesColor(int i) const {
  if (i == 0) return colour0_;
  if (i == 1) return colour1_;
  // Indices 0 and 1 are the caller's colours only on the first round: series 10 wraps to table
  // entry 0, whatever colour0_ holds. The unsigned cast keeps the index within the table for a
  // negative i too.
  return kSeriesTable[static_cast<unsigned>(i) % 10];
}

void CLineGraph::SetFixedXRange(double min, double max) {
  xMin = min;
  xMax = max;
  // The flag makes SetData keep these limits instead of searching the data; it holds until fixedX
  // is cleared from outside.
  fixedX = 1;
}

void CLineGraph::SetFixedYRange(double min, double max) {
  yMin = min;
  yMax = max;
  fixedY = 1;
}

void CLineGraph::SetSeriesColors(const COLORREF* colours) {
  // Null keeps the present colours, which lets SetData be called without any; otherwise two
  // entries are read.
  if (!colours) return;
  colour0_ = colours[0];
  colour1_ = colours[1];
}

void CLineGraph::SetLegendValues(const double* values, int count) {
  // The values are borrowed and read again at each legend drawing. A null pointer or negative
  // count gives a count of 0, which hides the legend.
  legendValues_ = values;
  legendCount_ = values ? std::max(count, 0) : 0;
}

int CLineGraph::SetTitle(const char* title, BOOL twoColour) {
  if (!title) return 0;
  title_ = QString::fromUtf8(title);
  twoColour_ = twoColour ? 1 : 0;
  return 1;
}

void CLineGraph::SetTextUnderXEnd(const char* text) { textUnderXEnd_ = text ? QString::fromUtf8(text) : QString(); }
void CLineGraph::SetTextAboveYAxis(const char* text) { textAboveYAxis_ = text ? QString::fromUtf8(text) : QString(); }

int CLineGraph::SetData(const double* x, const double* const* y, int xCount, int pointCount, int seriesCount, int kind,
                        const COLORREF* colours) {
  SetKind(kind);
  seriesCount_ = seriesCount;
  x_ = x;
  y_ = y;
  xCount_ = xCount;
  pointCount_ = pointCount;
  SetSeriesColors(colours);
  if (!x || !y || xCount <= 0 || pointCount <= 0 || seriesCount <= 0) return repairMissing();
  // The x range comes first, and its failure code ends the call with the y range still as it was.
  if (int r = xRange()) return r;
  return yRange();
}

int CLineGraph::repairMissing() {
  repairHeld(xLog, xMin, xMax);
  repairHeld(yLog, yMin, yMax);
  return 1;
}

int CLineGraph::xRange() {
  auto eachX = [this](auto fn) {
    for (int i = 0; i < xCount_; ++i) fn(x_[i]);
  };
  double lo = 0, hi = 0;
  if (!fixedX) {
    if (!xLog) {
      if (!scanRange(eachX, false, lo, hi)) lo = hi = 0;
      // The linear x range is the exact extent of the data, without the margin that yRange adds.
      setRange(xMin, xMax, lo, hi);
      if (xMin == 0 && xMax == 0)
        setRange(xMin, xMax, -10, 10);
      else if (xMin == xMax)
        widen(xMin, xMax);
    } else {
      if (!scanRange(eachX, true, lo, hi)) {
        setRange(xMin, xMax, 1, 10);
        return 2;
      }
      setRange(xMin, xMax, lo, hi);
      if (xMin == xMax) decadeRound(xMin, xMax);
    }
    return 0;
  }
  if (!xLog) {
    if (xMin == 0 && xMax == 0)
      setRange(xMin, xMax, -10, 10);
    else if (xMin == xMax)
      widen(xMin, xMax);
    return 0;
  }
  // On a fixed logarithmic axis a minimum of 0 stands for "take the smallest positive value"; the
  // fixed maximum is kept.
  if (xMin == 0) {
    if (!scanRange(eachX, true, lo, hi)) {
      setRange(xMin, xMax, 1, 10);
      return 2;
    }
    xMin = lo;
  }
  if (xMin == 0 && xMax == 0)
    setRange(xMin, xMax, 1, 10);
  else if (xMin == xMax)
    widen(xMin, xMax);
  return 0;
}

int CLineGraph::yRange() {
  auto eachY = [this](auto fn) {
    for (int i = 0; i < seriesCount_; ++i)
      if (const double* s = y_[i])
        for (int j = 0; j < pointCount_; ++j) fn(s[j]);
  };
  double lo = 0, hi = 0;
  if (!fixedY) {
    if (!y_[0]) return -1;
    if (yLog) {
      if (!scanRange(eachY, true, lo, hi)) {
        setRange(yMin, yMax, 1, 10);
        return 3;
      }
      setRange(yMin, yMax, lo * 0.95, hi * 1.05);
      if (yMin == yMax) decadeRound(yMin, yMax);
    } else {
      if (!scanRange(eachY, false, lo, hi)) lo = hi = 0;
      setRange(yMin, yMax, lo, hi);
      // Widening comes before the zero test because it leaves 0..0 unchanged; data of nothing but
      // zeros thus ends at -10..10.
      widen(yMin, yMax);
      if (yMin == 0 && yMax == 0) setRange(yMin, yMax, -10, 10);
    }
    return 0;
  }
  if (yLog) {
    if (yMin == 0) {
      if (!scanRange(eachY, true, lo, hi)) {
        setRange(yMin, yMax, 1, 10);
        return 3;
      }
      yMin = lo;
    }
    if (yMin == 0 && yMax == 0) setRange(yMin, yMax, 1, 10);
    return 0;
  }
  if (yMin == yMax) widen(yMin, yMax);
  if (yMin == 0 && yMax == 0) setRange(yMin, yMax, -10, 10);
  return 0;
}

void CLineGraph::createTextFont(Dc& dc) {
  const int width = outer_.right - outer_.left;
  // Kinds 8, 10 and 11 get a smaller cell. For a width of 1000 the base is 588 and the cell 11 by
  // 22, against 20 by 40 for the other kinds; when printing, the panel cell is 588 / 55 = 10 wide.
  const int base = (kind_ == 8 || kind_ == 10 || kind_ == 11) ? truncToInt(width / 1.7) : width;
  charWidth = base / 50;
  charHeight = 2 * charWidth;
  panelCw_ = dc.printing ? base / 55 : charWidth;
  panelCh_ = 2 * panelCw_;
  panelFont_ = plainFont(panelCh_);
  dc.p.setFont(panelFont_);
  dc.p.setBackgroundMode(Qt::TransparentMode);
}

// The arrays may differ in length; the shorter one bounds the drawing so that neither is read past
// its end.
int CLineGraph::pointWalk() const { return std::min(xCount_, pointCount_); }

void CLineGraph::Draw(QPainter& painter, const RECT& outer, bool printing) {
  outer_ = outer;
  // The range test applies to the text panels too, although they have no axes. drawing_ stops a
  // nested call from drawing into a panel already in progress.
  if (xMax == xMin || drawing_) return;
  drawing_ = 1;
  painter.save();
  Dc dc(painter, printing);
  legendRows_ = 0;
  if (kind_ != 7 && kind_ != 8 && kind_ != 10) {
    CalcXScale(xMin, xMax, &xFirst, &xLast, &xStep);
    CalcYScale(yMin, yMax, &yFirst, &yLast, &yStep);
  }
  createTextFont(dc);
  if (japanese_) {
    if (dc.printing) {
      // Must follow createTextFont, which sets the same members: a Japanese printout takes its
      // cell from the full panel width, even for the kinds with a reduced base.
      charWidth = (outer.right - outer.left) / 50;
      charHeight = 2 * charWidth;
    }
    CreateGraphFont(&japaneseFont_, charWidth, charHeight);
  }
  const QRect outerRect = qrect(outer);
  painter.setClipRect(outerRect);
  painter.fillRect(outerRect, windowColor());
  if (kind_ == 7) {
    drawChroma(dc);
  } else if (kind_ == 8) {
    drawTextLines(dc);
  } else if (kind_ == 11) {
    drawHeader(dc);
  } else {
    if (kind_ == 9) {
      plot = outer;
    } else {
      // The margins are counted in panel cells, so createTextFont must have run. For an outer
      // rectangle of 1000 by 700 and a cell of 20 by 40, the plot spans 180..940 across and
      // 80..560 down.
      plot = makeRect(outer.left + 9 * panelCw_, outer.top + 2 * panelCh_, outer.right - 3 * panelCw_,
                      outer.bottom - truncToInt(3.5 * panelCh_));
    }
    DrawFrame(dc);
    // Series and legend are clipped to the plot. The clip goes back to the whole panel before the
    // axes, because their labels and titles lie outside the plot.
    painter.setClipRect(qrect(plot));
    if (x_ && y_) drawSeries(dc);
    if (kind_ == 2) drawLegend(dc);
    painter.setClipRect(outerRect);
    DrawXAxis(dc);
    const QByteArray under = textUnderXEnd_.toUtf8();
    DrawXTitle(dc, under.constData());
    DrawYAxis(dc);
    drawYTitle(dc);
    drawTitle(dc);
  }
  painter.restore();
  drawing_ = 0;
}

void CLineGraph::drawSeries(Dc& dc) {
  QPainter& p = dc.p;
  const int n = pointWalk();
  const bool lines = kind_ == 2 || kind_ == 9;
  const int radius = truncToInt((outer_.right - outer_.left) / 118.8);
  QPolygonF points;
  for (int i = 0; i < seriesCount_; ++i) {
    const double* ys = y_[i];
    if (!ys) continue;
    const QColor colour = colorFromRef(SeriesColor(i));
    QPen pen(colour, 1);
    pen.setCosmetic(true);
    p.setPen(pen);
    p.setBrush(colour);
    points.clear();
    for (int j = 0; j < n; ++j) {
      double xv = x_[j], yv = ys[j];
      // A value without a logarithm is drawn at 1 instead of being dropped. NaN fails the
      // comparison as well, so it lands at 1 on a logarithmic axis but is skipped on a linear one.
      if (xLog && !(xv > 0)) xv = 1;
      if (yLog && !(yv > 0)) yv = 1;
      if (!std::isfinite(xv) || !std::isfinite(yv)) continue;
      const int px = XToPixel(xv), py = YToPixel(yv);
      // A pixel of -1 counts as no position. In a line graph the neighbours of a skipped point are
      // joined directly, without a gap.
      if (px == -1 || py == -1) continue;
      points << QPointF(clampPixel(px), clampPixel(py));
    }
    if (lines) {
      if (points.size() > 1) p.drawPolyline(points);
    } else {
      // On the screen the box (x-2, y-2, x+3, y+3), when printing a circle of the radius.
      drawDots(p, points, dc.printing ? radius : 2);
    }
  }
  p.setBrush(Qt::NoBrush);
}

void CLineGraph::drawLegend(Dc& dc) {
  QPainter& p = dc.p;
  const int cw = charWidth, ch = charHeight;
  const int unitIndex = legendUnit_ >= 0 && legendUnit_ < 4 ? legendUnit_ : -1;
  int unitId = unitIndex >= 0 ? kLegendUnitIds[unitIndex] : 0;
  // Only the angle unit depends on the language; the hook, when installed, overrides the japanese_
  // setting.
  if (unitId == 2299) unitId = g_selectColResource ? g_selectColResource(2299) : (japanese_ ? 2299 : 2300);
  const QString unit = QStringLiteral("[") + GraphResourceText(unitId) + QStringLiteral("]");
  if (legendCount_ < 2 || !legendValues_) return;
  const int n = std::min(legendCount_, kLegendRowsMax);
  QStringList texts;
  int longest = sjisLength(unit);
  for (int k = 0; k < n; ++k) {
    texts << cformat("%.2f", legendValues_[k]);
    longest = std::max(longest, sjisLength(texts.back()));
  }
  // The text column is as wide as the longest label or the unit. With plot.right 940, a cell width
  // of 20 and 8 characters, g is 939 - 160 - 5 = 774.
  const int g = (plot.right - 1) - cw * longest - 5;
  if (g < plot.left) return;
  // The legend is shown whole or not at all: n rows plus the unit row must fit. On an early return
  // legendRows_ keeps the 0 that Draw set.
  if (plot.top + ch + (ch + 1) * n + 3 > plot.bottom) return;
  int y = plot.top;
  for (int k = 0; k < n; ++k) {
    y = plot.top + 2 + (ch + 1) * k;
    drawText(dc, g + 1, y, texts[k]);
    QPen pen(colorFromRef(SeriesColor(k)), 0);
    pen.setCosmetic(true);
    p.setPen(pen);
    // The colour key fills the rest of the row at half height; row k shares SeriesColor(k) with
    // series k.
    p.drawLine(g + 2 + cw * sjisLength(texts[k]), y + ch / 2, plot.right - 1, y + ch / 2);
  }
  drawText(dc, g + 1, y + ch + 1, unit);
  legendRows_ = n;
}

void CLineGraph::drawTitleText(Dc& dc, int x, int y, const QString& text, double degrees) {
  const int cut = text.indexOf(QLatin1Char('x'));
  if (!twoColour_ || cut < 0) {
    drawText(dc, x, y, text, degrees);
    return;
  }
  QPainter& p = dc.p;
  p.save();
  p.translate(x, y);
  p.rotate(-degrees);
  Dc local(p, dc.printing);
  local.textColor = dc.textColor;
  // The character before the "x" is dropped because a gap of one panel cell replaces it: "CIE x"
  // gives "CIE", gap, "x". The text after the "x" is not used; a "y" in the second colour always
  // follows.
  const QString before = text.left(std::max(cut - 1, 0));
  int at = 0;
  drawText(local, at, 0, before);
  at += p.fontMetrics().horizontalAdvance(before) + panelCw_;
  local.textColor = colorFromRef(colour0_);
  drawText(local, at, 0, QStringLiteral("x"));
  at += p.fontMetrics().horizontalAdvance(QStringLiteral("x")) + panelCw_;
  local.textColor = colorFromRef(colour1_);
  drawText(local, at, 0, QStringLiteral("y"));
  p.restore();
}

void CLineGraph::drawYTitle(Dc& dc) {
  if (yTitle.isEmpty()) return;
  const int cw = charWidth, ch = charHeight;
  // Estimates the width of the tick labels so that the title clears them; 0 is measured with one
  // decimal.
  auto estimate = [this](double v) { return sjisLength(ValueText(v, v == 0 ? 1 : yDecimals)); };
  const int longest = std::max(estimate(yFirst), estimate(yLast));
  const int x = plot.left - truncToInt(1.5 * ch) - cw * longest;
  // The text runs upwards from y, so it starts half its length below the plot's middle. With a
  // plot of 80..560, a cell width of 20 and 6 characters, y is 560 + 60 - 240 = 380, and the title
  // spans 380 to 260 around 320.
  const int y = plot.bottom + cw * sjisLength(yTitle) / 2 - (plot.bottom - plot.top) / 2;
  drawTitleText(dc, x, y, yTitle, 90);
}

void CLineGraph::drawTitle(Dc& dc) {
  // Starts its estimated length to the left of the plot, so that it ends at the y axis.
  drawText(dc, plot.left - sjisLength(textAboveYAxis_) * charWidth, plot.top - charHeight, textAboveYAxis_);
  const QFont previous = dc.p.font();
  if (japanese_) dc.p.setFont(japaneseFont_);
  drawTitleText(dc, plot.left + truncToInt((plot.right - plot.left) / 8.1), plot.top - panelCh_, title_, 0);
  dc.p.setFont(previous);
}

}  // namespace orvex::dazu
