// The state of one Plotstack graph and its drawing: a stack of curves (slices) that share
// one X and one Y scale, each shifted right and up by its depth in an oblique projection.
// Each slice is filled below its curve, hiding what lies behind it.
#pragma once

#include <QFont>
#include <QImage>
#include <QPolygon>
#include <QString>
#include <list>
#include <vector>

#include "graph/kit/control_kit.h"
#include "orvex/grpmod.h"
#include "polygon_fill.h"

class QPainter;

namespace orvex::plotstack {

// A curve at one depth. The arrays are borrowed from the caller and read at every paint.
struct Slice {
  const double* x = nullptr;
  const double* y = nullptr;
  double depth = 0.0;
  int id = -1;
  int count = 0;
  bool shown = true;
  int penStyle = 0, penWidth = 0;
  COLORREF penColour = 0;
};

// Ticks over a range: start, step and the count that sizes the labels.
struct Ticks {
  double start;
  double step;
  int count;
};

// A text the last drawing placed, for checks of what a picture shows.
struct DrawnText {
  enum Role { YUnit, DepthUnit, XUnit, YTitle, GraphTitle, DepthTitle, XTitle, YLabel, XLabel, DepthLabel } role;
  QString text;
};

class StackPlot {
 public:
  StackPlot();

  // Adds a slice and returns its id (the smallest unused one); -1 when a non-empty
  // slice comes without its arrays. n <= 0 gives a slice without points.
  int addSlice(const double* x, const double* y, int n, double depth);
  void deleteAll();  // every slice, and the depth range
  void clear();      // also the unit texts and titles
  void setShowSlices(bool show);
  void setShowScales(bool show);
  void setShowLabels(bool show);
  void setTitle(const QString& t) { titles_[1] = t; }
  void setLabel(int code, const QString& t);
  void setUnit(int code, const QString& t);
  void setSlicePen(int penStyle, int width, COLORREF colour);
  const std::list<Slice>& slices() const { return slices_; }
  double depthMin() const { return depthMin_; }
  double depthMax() const { return depthMax_; }

  // Draws into painter inside rect: on screen through the kept off-screen picture,
  // printing straight into the painter with a font scaled to the rectangle. A drawing
  // that starts while another one of this graph runs does nothing.
  void draw(QPainter& painter, const RECT& rect, bool printing);

  // With reduction (the default) each curve keeps, per pixel column, only the points that
  // change the picture: the fill where the curve enters and leaves each column, the stroke
  // also where it turns or stands still there; on screen the fill is then written straight
  // into the kept picture. Off, every point is drawn by the painter. Both draw the same
  // pixels.
  void setColumnReduction(bool on) { reduce_ = on; }

  static Ticks calcTicks(double a, double b, int n = 5);
  static QString labelText(double value);

  // Results of the last drawing.
  RECT frame() const { return frame_; }
  RECT front() const { return front_; }
  bool noRoomSides() const { return noRoomSides_; }
  bool noRoomAbove() const { return noRoomAbove_; }
  const std::vector<DrawnText>& drawnTexts() const { return texts_; }

 private:
  void drawScene(QPainter& p, const RECT& rect, bool printing);
  void layout(const RECT& rect);
  void axisLines(QPainter& p);
  void depthScale(QPainter& p);
  void depthTitle(QPainter& p);
  void xyScales(QPainter& p, double xMin, double xMax, double yMin, double yMax);
  void unitsAndTitles(QPainter& p, const RECT& rect);
  void drawSlices(QPainter& p, double xMin, double xMax, double yMin, double yMax);
  void ranges(double* xMin, double* xMax, double* yMin, double* yMax) const;
  QFont labelFont(int count) const;
  void text(QPainter& p, int x, int y, const QString& t, DrawnText::Role role, orvex::graphkit::HAlign h,
            orvex::graphkit::VAlign v, double degrees = 0);

  std::list<Slice> slices_;
  QImage bitmap_;
  RECT bitmapRect_{-1, -1, -1, -1};
  QFont screenFont_;
  QFont font_;  // the font of the drawing under way
  int fontHeight_ = 12;
  int cellW_ = 0, cellH_ = 0;
  bool noRoomSides_ = false, noRoomAbove_ = false;
  RECT frame_{}, front_{};
  QString units_[3];  // Y, depth, X
  bool scaleShown_[3] = {true, true, true};
  bool unitShown_[3] = {true, true, true};
  QString titles_[4];  // Y, graph, depth, X
  bool titleShown_[4] = {true, true, true, true};
  double depthMax_, depthMin_;
  double shiftRight_ = 0, shiftUp_ = 0;
  int longestDepthLabel_ = 0;
  bool drawing_ = false;
  bool reduce_ = true;
  int penStyle_ = 0, penWidth_ = 0;
  COLORREF penColour_ = 0;
  QImage* target_ = nullptr;   // the kept picture while a screen drawing runs
  QPoint targetOrigin_;        // the drawing's point at its top-left pixel
  PolygonFill fill_;
  QPolygon polygon_;           // the fill of the slice being drawn
  std::vector<QPoint> points_;  // its pixels, and its stroke when reduced
  std::vector<QPoint> line_;
  std::vector<int> columns_;  // the pixel columns of the x values of the slice being drawn
  std::vector<DrawnText> texts_;
};

}  // namespace orvex::plotstack
