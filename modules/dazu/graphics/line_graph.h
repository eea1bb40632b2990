// The drawing object behind every panel of the DAZU result windows and their printouts:
// axis graphs with dots or lines (kinds 0 to 6 and 9, spectra with a level legend for
// kind 2), the chromaticity diagram with its marks (kind 7), the text list (kind 8) and
// the measurement-condition header (kind 11).
#pragma once

#include <QPen>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <vector>

#include "grp.h"

namespace orvex::dazu {

// The unset values of a mark's position and ranges.
constexpr double kMarkUnsetHigh = 2.2250738585072014e-308;  // x, y and both maxima
constexpr double kMarkUnsetLow = 1.7976931348623157e308;    // both minima

// One colour point of the chromaticity diagram, drawn as a hollow circle.
class CGraphMark {
 public:
  CGraphMark();
  void Reset();
  void Set(double x, double y);
  void SetId(int id) { id_ = id; }
  int GetId() const { return id_; }
  void SetVisible(int visible) { visible_ = visible; }
  int IsVisible() const { return visible_; }
  void SetPen(int penStyle, int width, COLORREF colour);
  // axis 0 x, 1 y.
  void SetRange(int axis, double maximum, double minimum);
  // Draws the mark in rect when its position and ranges are set and it lies within them;
  // 1 when drawn.
  int Draw(Dc& dc, const RECT& rect);
  void DrawAt(Dc& dc, int px, int py, const RECT& rect);
  double x() const { return x_; }
  double y() const { return y_; }
  const QPen& pen() const { return pen_; }

 private:
  int visible_ = 0;
  int id_ = -1;
  QPen pen_;
  double x_ = kMarkUnsetHigh, y_ = kMarkUnsetHigh;
  double xMax_ = kMarkUnsetHigh, xMin_ = kMarkUnsetLow, yMax_ = kMarkUnsetHigh, yMin_ = kMarkUnsetLow;
};

// The conditions of a measurement as the user entered them, shown by the header panel.
struct MeasureConditionRecord {
  QString productNumber;
  QString productName;
  QString measurer;
  QString place;
  QString remarks;
  QString title;
  QString date;
  double energisingTime = 0;  // seconds
};

// Maps a resource id of the colour module's two-language texts to the id of the user
// interface's language; the colour module application installs it. Without a hook 2299
// (the angle unit) stays in a Japanese UI and becomes 2300 otherwise.
using SelectColResourceHook = int (*)(int id);
void SetSelectColResourceHook(SelectColResourceHook hook);

// The texts of the legend units by resource id.
QString GraphResourceText(int id);

// The label of a chromaticity grid line of value for a grid of step: "%.2e" for steps
// below 0.001 or from 1e6, whole numbers from 10, otherwise the decimals the step needs
// (2 to 6).
QString ChromaGridLabel(double value, double step);

class CLineGraph : public CGrp {
 public:
  explicit CLineGraph(bool japaneseUi = false);
  ~CLineGraph();

  // Stores the data (borrowed) and computes the ranges: 0; 1 when data is missing (the
  // ranges held are repaired); -1 when the first series is missing with an automatic y
  // range; 2 (x) or 3 (y) when a logarithmic axis holds no value above 0 (retry linear).
  int SetData(const double* x, const double* const* y, int xCount, int pointCount, int seriesCount, int kind,
              const COLORREF* colours);
  void SetLogX(BOOL on) { xLog = on ? 1 : 0; }
  void SetLogY(BOOL on) { yLog = on ? 1 : 0; }
  void SetFixedXRange(double min, double max);
  void SetFixedYRange(double min, double max);
  void SetKind(int kind) {
    kind_ = kind;
    reserved2 = kind;
  }
  int GetKind() const { return kind_; }
  void SetSeriesCount(int count) { seriesCount_ = count; }
  void SetSeriesColors(const COLORREF* colours);
  void SetLegendValues(const double* values, int count);
  void SetLegendUnit(int unit) { legendUnit_ = unit; }
  int SetTitle(const char* title, BOOL twoColour);
  void SetTextUnderXEnd(const char* text);
  void SetTextAboveYAxis(const char* text);
  // Draws the panel into outer; printing as Dc decides.
  void Draw(QPainter& painter, const RECT& outer, bool printing = false);

  // The colour of series i: the caller's two, then the ten-colour table.
  COLORREF SeriesColor(int i) const;

  // Chromaticity diagram.
  void SetChromaRange(BOOL fixX, BOOL fixY, double xMin, double yMin, double xMax, double yMax);
  void SetRangeQuad(BOOL show, const double x[4], const double y[4]);
  int SetHeadMark(double x, double y);
  int SetMark(double x, double y, int n);
  int SetMarks(const double* x, const double* y, int count);
  int FirstFreeMarkId() const;
  // Deletes every mark, puts a hidden head mark back and sets the locus's extent as ranges.
  void ResetGraph();
  int MarkCount() const { return static_cast<int>(marks_.size()); }
  const CGraphMark* MarkAt(int i) const { return marks_[static_cast<size_t>(i)].get(); }

  // Text panels.
  void SetTextLines(const QStringList& lines, const std::vector<uint16_t>& flags);
  void SetHeaderRecord(const MeasureConditionRecord* record) { header_ = record; }

  // Layout results of the last drawing.
  const RECT& OuterRect() const { return outer_; }
  int PanelCharWidth() const { return panelCw_; }
  int PanelCharHeight() const { return panelCh_; }
  // The rows of the level legend that the last drawing showed.
  int LegendRowsDrawn() const { return legendRows_; }
  // Where the last text-list drawing put each line (top-left).
  const std::vector<QPoint>& TextLinePositions() const { return linePositions_; }

  // Fixed-range flags; the result view clears them when the user returns to automatic.
  int fixedX = 0;
  int fixedY = 0;

 private:
  int repairMissing();
  int xRange();
  int yRange();
  void createTextFont(Dc& dc);
  void drawSeries(Dc& dc);
  void drawLegend(Dc& dc);
  void drawYTitle(Dc& dc);
  void drawTitle(Dc& dc);
  // text at (x, y) turned by degrees; with the two-colour flag cut at its first "x".
  void drawTitleText(Dc& dc, int x, int y, const QString& text, double degrees);
  int pointWalk() const;

  // Chromaticity diagram.
  void layoutChroma(Dc& dc);
  void applyChromaRange();
  void drawChroma(Dc& dc);
  void drawSpectralLocus(Dc& dc);
  void drawRangeQuad(Dc& dc);
  void drawMarks(Dc& dc);
  void drawChromaFrame(Dc& dc);
  void drawChromaGrid(Dc& dc);
  void drawTickLabel(Dc& dc, double value, double step, int px, int py, bool xAxis);
  QPoint chromaPoint(double x, double y) const;
  CGraphMark* markForSet(int position);

  // Text panels.
  void drawTextLines(Dc& dc);
  void drawHeader(Dc& dc);

  int kind_ = 0;
  bool japanese_ = false;
  QFont panelFont_;
  QFont japaneseFont_;
  const double* x_ = nullptr;
  const double* const* y_ = nullptr;
  int xCount_ = 0;
  int pointCount_ = 0;
  RECT outer_{0, 0, 0, 0};
  int panelCw_ = 0;
  int panelCh_ = 0;
  QString textUnderXEnd_;
  QString textAboveYAxis_;
  QString title_ = QStringLiteral("Graph");
  int seriesCount_ = 0;
  COLORREF colour0_ = RGB(0, 0, 255);
  COLORREF colour1_ = RGB(0, 255, 0);
  const double* legendValues_ = nullptr;
  int legendUnit_ = 0;
  int legendCount_ = 0;
  int drawing_ = 0;
  int twoColour_ = 0;
  QString chromaYName_, chromaXName_;
  std::vector<std::unique_ptr<CGraphMark>> marks_;
  QStringList lines_;
  CGraphMark* head_ = nullptr;
  double quadX_[4] = {0, 0, 0, 0};
  double quadY_[4] = {0, 0, 0, 0};
  int showQuad_ = 0;
  double userXMin_ = 0, userYMin_ = 0, userXMax_ = 0, userYMax_ = 0;
  int fixChromaX_ = 0, fixChromaY_ = 0;
  std::vector<uint16_t> lineFlags_;
  const MeasureConditionRecord* header_ = nullptr;
  int legendRows_ = 0;
  std::vector<QPoint> linePositions_;
};

}  // namespace orvex::dazu
