// The state of one Plotpair graph and its drawing: the chromaticity diagrams (xy, u'v')
// with the spectral locus, and the lightness diagrams with their lightness box.
#pragma once

#include <QFont>
#include <QImage>
#include <QPen>
#include <QRect>
#include <QString>
#include <list>
#include <vector>

#include "orvex/grpmod.h"

class QPainter;

namespace orvex::plotpair {

// Diagram types and observers (the values of GRPMOD_SetXYGraphStyle and the fourth
// argument of GRPMOD_CreateGraph).
enum : int { kStyleXy = 0, kStyleUv = 1, kStyleLxy = 2, kStyleLuv = 3 };
enum : int { kObserver2 = 0, kObserver10 = 1 };
// Axis codes.
enum : int { kAxisX = 0, kAxisY = 1, kAxisL = 3, kAxisU = 4, kAxisV = 5, kAxisLx = 6, kAxisLy = 7 };
// The axes an axis code addresses.
enum class Axis { Horizontal = 0, Vertical = 1, Lightness = 2, None = -1 };

// The axis a code addresses in a diagram type, None when the code is invalid there.
Axis axisFromCode(int diagram, int code);
bool isLightnessFamily(int diagram);

struct Entry {
  int kind = 0;  // 0 chromaticity point (circle), 1 lightness entry (square)
  bool visible = true;
  int id = 0;
  QPen pen{QColor(0, 0, 0), 1};
  double h = 0.0, v = 0.0;  // a lightness entry holds 0.0 and its lightness
};

// A text the last drawing placed, for checks of what a picture shows.
struct DrawnText {
  enum Role { Title, HLabel, VLabel, LLabel, HUnit, VUnit, LUnit, HTick, VTick, LTick } role;
  QString text;
};

class XYGraphPlot {
 public:
  XYGraphPlot() { reset(); }
  void reset();

  // Entries.
  int addPoint(double h, double v);                    // -1 outside types 0 and 1
  int addLightnessPair(double l, double h, double v);  // -1 outside types 2 and 3
  void deleteEntry(int id);                            // and id+1 in types 2 and 3
  void deleteAll();
  bool setEntryPen(int id, int penStyle, int width, COLORREF colour);
  void setAllVisible(bool show);
  int nextFreeId() const;
  const std::list<Entry>& entries() const { return entries_; }

  // Diagram type and observer; false when the family switch is refused.
  bool setDiagram(int diagram, int observer);
  void setInitialDiagram(int diagram);
  int diagram() const { return diagram_; }
  int observer() const { return observer_; }

  void setTitle(const QString& t) { title_ = t; }
  bool setLabel(int code, const QString& t);
  bool setUnit(int code, const QString& t);
  void setShowGrid(bool on) { showGrid_ = on; }
  void setShowLabels(bool on) { showLabels_ = on; }
  void setShowScales(bool on) { showScales_ = on; }

  void mark() { dirty_ = true; }
  bool marked() const { return dirty_; }

  // Draws into painter inside rect; printing draws straight into it with the print font,
  // the screen form through the cached picture. Returns 0 when no picture can be made.
  int draw(QPainter& painter, const RECT& rect, bool printing);
  // The print font's height and average width for a rectangle (0 keeps the screen size).
  static void printFontSize(const RECT& rect, int* height, int* width);

  // Results of the last drawing.
  RECT plotRect() const { return plot_; }
  RECT boxRect() const { return box_; }
  double scaleMin(Axis a) const;
  double scaleMax(Axis a) const;
  const std::vector<DrawnText>& drawnTexts() const { return texts_; }
  // Layout only: the plot and lightness-box rectangles for rect with font metrics h, w.
  void calcPlotRect(const RECT& rect, int h, int w);
  void recalcRange();

  // Tick step for a range and tick count; 0 or less gives no ticks.
  static double calcTickStep(double min, double max, int count);
  static QString tickText(double value, double step);

 private:
  void drawScene(QPainter& p, const RECT& rect, bool printing);
  void drawAxisTicks(QPainter& p, Axis axis, const RECT& r, bool grid, DrawnText::Role role);
  void drawLocus(QPainter& p);
  void drawEntry(QPainter& p, const Entry& e, const RECT& r, double hMin, double hMax, double vMin, double vMax,
                 int radius);
  void text(QPainter& p, int x, int y, const QString& t, DrawnText::Role role);
  int add(int kind, double h, double v);

  std::list<Entry> entries_;
  int diagram_ = 0;
  int observer_ = 0;
  double hMax_ = 0, hMin_ = 0, vMax_ = 0, vMin_ = 0, lMax_ = 0, lMin_ = 0;
  int ticks_[3] = {5, 5, 5};
  bool showGrid_ = true;
  QString vLabel_, title_, hLabel_, lLabel_;
  bool showLabels_ = true;
  QString hUnit_, vUnit_, lUnit_;
  bool showScales_ = true;
  RECT plot_{}, box_{};
  QColor plotBrush_, frameColour_;
  QFont screenFont_;
  QImage cache_;
  RECT cacheRect_{-1, -1, -1, -1};
  bool dirty_ = true;
  int fontH_ = 0, fontW_ = 0;
  std::vector<DrawnText> texts_;
};

}  // namespace orvex::plotpair
