// The small spectrum chart of the flash module: a plot area with a y axis on the left and
// an x axis at the bottom, evenly spaced ticks with grid lines or tick marks, labels, four
// corner texts (the bottom-left one never drawn) and line series over borrowed arrays.
// CSpectrumChartWnd hosts it, paints it through an off-screen pixmap rebuilt only after a
// size change, and passes mouse input on to a parent window in screen coordinates.
//
// Points whose x or y is not finite are left out of the ranges and the lines.
#pragma once

#include <QColor>
#include <QFont>
#include <QPixmap>
#include <QRect>
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "orvex/wintypes.h"

class QPainter;

namespace orvex::flash {

// The mouse messages passed to the parent and their key flags (the system's values).
constexpr UINT kChartMouseMove = 0x0200, kChartLButtonDown = 0x0201, kChartLButtonUp = 0x0202,
               kChartLButtonDblClk = 0x0203;
constexpr WPARAM kChartKeyLButton = 0x01, kChartKeyRButton = 0x02, kChartKeyShift = 0x04, kChartKeyControl = 0x08,
                 kChartKeyMButton = 0x10;

// Pen styles of a series (as the drawing calls name them).
constexpr int kPenSolid = 0;
constexpr int kPenDash = 1;
constexpr int kPenDot = 2;

// The step rule: ticks for [a, b] aimed at n + 1 intervals. *first the first tick, *step
// the step (see ChartTicks).
void ChartTickStep(double a, double b, int n, double* first, double* step);
// The tick values below the maximum: first + k·step for k = 0, 1, … while below b (at most
// 1000 of them).
std::vector<double> ChartTicks(double a, double b, int n = 5);
// "%lf" of the value without trailing zeros and without a trailing point.
std::string ChartTickLabel(double v);
// The ladder of steps 0.1, 0.2, 0.25, 0.5 × 10^k: the step of index i (0 → 0.1 × 10^e0).
double ChartLadderStep(int index);

struct CSpectrumSeries {
  int id = 0;
  const std::vector<double>* x = nullptr;  // borrowed
  const std::vector<double>* y = nullptr;  // borrowed
  int count = 0;
  int visible = 1;
  QColor colour = QColor(255, 0, 0);
  int penStyle = kPenSolid;
  double minX = 0, maxX = 0, minY = 0, maxY = 0;  // over the finite points
  bool hasPoints = false;
  // The last drawing's ranges, scales and offsets.
  double rangeMinX = 0, rangeMaxX = 0, rangeMinY = 0, rangeMaxY = 0;
  double scaleX = 0, scaleY = 0;
  int offsetX = 0, offsetY = 0;
};

class CSpectrumChart {
 public:
  CSpectrumChart();
  ~CSpectrumChart() = default;

  // A series over the caller's arrays (kept, never copied): the smallest id not in use;
  // count negative (or beyond the arrays) → the smaller array length.
  int AddSeries(const std::vector<double>* x, const std::vector<double>* y, int count);
  BOOL SetSeriesStyle(int id, int penStyle, QColor colour);
  void SetFixedRangeFlags(int value, int direction);
  void SetCornerText(const std::string& text, int corner);
  // Axis 0 the y axis, 3 the x axis; style 0 dotted line, 1 dashed line, 2 tick mark.
  void SetGridStyle(int axis, int style);
  void ShowCornerTexts(BOOL topLeft, BOOL topRight, BOOL bottomRight);
  // The whole drawing onto painter's device for a client rectangle at (0, 0): after a size
  // change straight to the device (the off-screen pixmap then made anew); at the same size
  // from the pixmap, drawn into it again only when the chart changed since.
  void Draw(QPainter& painter, const QRect& client);
  // The caller changed the borrowed arrays' values: the next drawing draws them again.
  void Invalidate() { dirty_ = true; }

  // The automatic range in one direction (0 x, 1 y): over the visible series' finite
  // points; 0 … 0 without any; equal ends widened by 1 each way.
  void AutoRange(int direction, double* min, double* max) const;
  const CSpectrumSeries* Series(int id) const;
  int SeriesCount() const { return static_cast<int>(series_.size()); }
  QRect PlotRect() const { return plot_; }
  bool HasOffscreen() const { return !pixmap_.isNull(); }
  // How many drawings went straight to the device (a size change), into the pixmap, and
  // how many paints copied the pixmap as it was.
  int directDrawings = 0, offscreenDrawings = 0, copiedPaints = 0;

  std::string cornerTexts[4];
  BOOL cornerShown[3] = {1, 1, 1};
  QColor background;
  int gridStyleY = 2, gridStyleX = 2;
  int marginLeft = 10, marginTop = 2, marginRight = 10, marginBottom = 3;

 private:
  void layout(QPainter& p, const QRect& client);
  void drawAxes(QPainter& p, const QRect& client);
  void drawSeries(QPainter& p);
  void drawTo(QPainter& p, const QRect& client);

  std::vector<std::unique_ptr<CSpectrumSeries>> series_;
  int autoRange_ = 1;
  int fixedX_[2] = {0, 0}, fixedY_[2] = {0, 0};
  QPixmap pixmap_;
  QFont font_;
  int cw_ = 0, ch_ = 0;
  QRect lastClient_{-1, -1, 0, 0};
  bool haveLast_ = false;
  bool dirty_ = true;  // the pixmap does not hold the present drawing
  QRect plot_;
};

// The chart's window in a dialog's static's place.
class CSpectrumChartWnd : public QWidget {
 public:
  explicit CSpectrumChartWnd(QWidget* parent = nullptr);
  CSpectrumChart& Chart() { return chart_; }
  int AddSeries(const std::vector<double>* x, const std::vector<double>* y, int count);
  BOOL SetSeriesStyle(int id, int penStyle, QColor colour) { return chart_.SetSeriesStyle(id, penStyle, colour); }
  void SetFixedRangeFlags(int value, int direction) { chart_.SetFixedRangeFlags(value, direction); }
  void SetCornerText(const std::string& text, int corner) { chart_.SetCornerText(text, corner); }
  void SetGridStyle(int axis, int style) { chart_.SetGridStyle(axis, style); }
  void ShowCornerTexts(BOOL tl, BOOL tr, BOOL br) { chart_.ShowCornerTexts(tl, tr, br); }
  // The window mouse messages go to (WM_LBUTTONDOWN, WM_LBUTTONUP, WM_MOUSEMOVE,
  // WM_LBUTTONDBLCLK with the key flags and the screen position in lParam); none: no one.
  void SetNotifyTarget(HWND parent) { notify_ = parent; }
  bool HoldsCapture() const { return captured_; }

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;

 private:
  void notify(UINT message, QMouseEvent* e);
  CSpectrumChart chart_;
  HWND notify_ = 0;
  bool captured_ = false;
};

}  // namespace orvex::flash
