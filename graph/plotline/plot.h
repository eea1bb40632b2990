// The whole state of one 2-D graph and its drawing: settings, axis ranges, series on
// borrowed arrays, cursors and marks.
//
// The picture is made in two layers. drawScreen draws frame, labels, scales, grid and
// series into an image (the cached picture of the control); drawOverlay draws cursors and
// marks over it with XOR, so that a cursor or mark that moves only repaints the pixels of
// its old and new place from the cached picture.
#pragma once

#include <QColor>
#include <QFont>
#include <QPoint>
#include <QPen>
#include <QRegion>

#include <string>
#include <vector>

#include "orvex/grpmod.h"
#include "graph/kit/scale.h"

class QImage;
class QPainter;

namespace orvex::plotline {

// The unset values of a range (graph kit).
using graphkit::kUnsetMax;
using graphkit::kUnsetMin;

struct Series {
  const double* x = nullptr;
  const double* y = nullptr;
  int n = 0;
  int id = 0;
  bool visible = true;
  bool ascending = true;
  double xMax = 0, xMin = 0, yMax = 0, yMin = 0;  // data extents
  int penStyle = GRPMOD_PS_SOLID;
  int penWidth = 1;
  COLORREF colour = RGB(127, 0, 0);

  // Re-reads the end points and the Y extremes (finite values only).
  void recalcExtents();
};

struct Cursor {
  int id = 0;
  int axis = 0;  // 0 vertical line at an X value, 1 horizontal line at a Y value
  bool visible = true;
  double position = 0.0;  // kUnsetMax: unset
  int pixel = -1;
  int drawnPixel = -1;
  RECT span{};
  double axisMax = kUnsetMax, axisMin = kUnsetMin;
  bool reversed = false;
  int seriesId = -1;
  const double* bound = nullptr;  // the bound series' x (vertical) or y (horizontal) array
  int boundCount = 0;
  int penStyle = GRPMOD_PS_SOLID;
  int penWidth = 2;
  COLORREF colour = RGB(255, 0, 0);

  bool isBound() const { return bound && boundCount >= 1; }
  double snap(double v) const;
  int valueToPixel(double v, const RECT& r) const;
  double pixelToValue(int x, int y, const RECT& r) const;
  bool hitTest(int x, int y) const;
  // The pixels its line covers when drawn at pixel p within span.
  QRect lineRect(int p) const;
  bool lineDrawable(int p) const;
};

struct Marker {
  int side = 0;
  int typeX = 0, typeY = 0;
  bool visible = true;
  int id = 0;
  double x = kUnsetMax, y = kUnsetMax;
  int drawnX = -1, drawnY = -1;  // -1: not drawn
  std::string label;
  double xMax = kUnsetMax, xMin = kUnsetMin, yMax = kUnsetMax, yMin = kUnsetMin;
  bool reverseX = false, reverseY = false;

  // The pixel of the point within p; false when it is unset or outside the ranges or p.
  bool pixelOf(const RECT& p, int* px, int* py) const;
};

class GraphPlot {
 public:
  GraphPlot();

  void reset();

  // Settings (axis codes 0 X, 1 Y already checked by the caller where needed).
  void setLabel(int which, const char* text);
  void setTitle(const char* text) { title_ = text; }
  void setUnit(int axis, const char* text);
  void setAutoScale(int axis, bool automatic) { automatic_[axis] = automatic; }
  bool autoScale(int axis) const { return automatic_[axis]; }
  void setFixedScale(int axis, double a, double b);
  // The range as drawn; false when the axis has no range (the values are written anyway).
  bool getFixedScale(int axis, double* minimum, double* maximum) const;
  bool setScaleType(int axis, int type);
  int scaleType(int axis) const { return scaleType_[axis]; }
  void reverse(int axis, bool reversed);
  void setShowScales(bool v) { showScales_ = v; }
  void setShowGrid(bool v) { showGrid_ = v; }
  void setShowLabels(bool v) { showLabels_ = v; }
  void setShowGraphs(bool v);

  // Series.
  int addSeries(const double* x, const double* y, int n);
  void deleteSeries(int id);
  void deleteAllSeries();
  void setSeriesStyle(int id, int penStyle, int width, COLORREF colour);
  int seriesCount() const { return static_cast<int>(series_.size()); }
  void recalcDataRange();

  // Cursors. The operations that draw at once add the pixels to repaint to dirty.
  int addCursor(int seriesId, int axis, double position, bool placeNow, QRegion* dirty);
  void setCursorPosition(int id, double v, QRegion* dirty);
  void setCursorIndex(int id, int index, QRegion* dirty);
  bool deleteCursor(int id);
  void deleteAllCursors() { cursors_.clear(); }
  void setShowCursors(bool v);
  void setCursorStyle(int id, int penStyle, int width, COLORREF colour);
  int cursorAt(int x, int y) const;
  double cursorPosition(int id) const;
  int cursorIndex(int id) const;
  int cursorCount() const { return static_cast<int>(cursors_.size()); }
  const Cursor* cursor(int id) const;
  void dragCursor(int id, int x, int y, QRegion* dirty);

  // Marks.
  int addMark(int side, double x, double y);
  // 1 when the mark was drawn at its new place; -1 for an unknown mark.
  int moveMark(int id, double x, double y, QRegion* dirty);
  void deleteMark(int id);
  void deleteAllMarks() { marks_.clear(); }
  bool setMarkLabel(int id, const char* text);

  // Zoom to a band in client pixels; false when it does not lie wholly inside the plot.
  bool zoomToRect(const RECT& band);

  // Screen drawing: recomputes the extents, draws the picture into image (of the size of
  // the control) and places every cursor and mark for the overlay.
  void drawScreen(QImage& image);
  // Cursors and marks at their drawn places, XOR over the picture.
  void drawOverlay(QPainter& p) const;
  // Draws the whole graph into r of the painter as on paper: font scaled to r, white plot
  // area, cursors and marks in their colours. The screen layout is kept.
  void print(QPainter& p, const RECT& r);

  const RECT& plotRect() const { return plotRect_; }
  bool ascending() const { return ascending_; }
  bool flipX() const { return reverse_[0] != !ascending_; }
  // Draw the series without the column decimation (for comparison).
  void setDecimation(bool on) { decimate_ = on; }
  static QFont screenFont();
  // The height and width of the print font for a rectangle.
  static void printFontSize(const RECT& r, int* height, int* width);

 private:
  struct Range {
    double lo, hi;
    bool valid;
  };
  Range axisRange(int axis) const;
  void widenExtents(const Series& s);
  // The background as COLORREF: cursors and marks are drawn with XOR against it.
  COLORREF backgroundRef() const;
  void drawBody(QPainter& p, const RECT& r, bool printing, QImage* image);
  void drawLabels(QPainter& p, int h, int w, int maxW);
  void drawScales(QPainter& p, int h, int w);
  void drawAxisScale(QPainter& p, int axis, int h, int w);
  void drawSeries(QPainter* painter, QImage* image);
  void placeOverlay();
  void drawCursorLine(QPainter& p, const Cursor& c, bool xorMode) const;
  void drawMark(QPainter& p, const Marker& m, bool xorMode) const;
  QRect markRect(const Marker& m, int px, int py) const;
  QRect labelRect(const Marker& m, int px, int py) const;
  void placeCursor(Cursor& c, QRegion* dirty);
  void setCursorAxis(Cursor& c) const;
  Series* findSeries(int id);
  Cursor* findCursor(int id);
  Marker* findMark(int id);

  std::vector<Series> series_;
  std::vector<Cursor> cursors_;
  std::vector<Marker> marks_;
  bool automatic_[2];
  bool ascending_;
  double dataMax_[2], dataMin_[2];
  double fixedMax_[2], fixedMin_[2];
  bool showScales_, showGrid_, showLabels_;
  std::string yLabel_, title_, thirdLabel_, xLabel_;
  std::string xUnit_, yUnit_;
  RECT plotRect_{};
  int scaleType_[2];
  bool reverse_[2];
  QColor background_;
  QFont font_;  // the font of the current drawing
  bool decimate_ = true;
  std::vector<QPoint> polyPoints_;
  std::vector<int> polyRuns_;
};

QPen makePen(int style, int width, COLORREF colour);

}  // namespace orvex::plotline
