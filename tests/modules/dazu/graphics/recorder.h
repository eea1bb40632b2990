// A paint device that records what is painted on it: texts with their baseline start and
// turn, lines, polylines, ellipses and filled rectangles, each with the pen colour and the
// clip in force, all in device coordinates.
#pragma once

#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QTextItem>
#include <cmath>
#include <ostream>
#include <vector>

#include "support/qt_app.h"

// Readable texts in test messages.
inline void PrintTo(const QString& s, std::ostream* os) { *os << s.toStdString(); }
// Stays outside dazutest because googletest looks PrintTo up in the argument's own namespace,
// which for Qt types is the global one.
inline void PrintTo(const QStringList& s, std::ostream* os) { *os << s.join('|').toStdString(); }

namespace dazutest {

// One text as painted; at and end are both mapped to the device, so they follow the turn.
struct Text {
  QString text;
  QPointF at;  // baseline start
  // Whole degrees, counterclockwise positive: text running upwards has 90.
  double degrees;
  QColor colour;
  QFont font;
  QPointF end;  // where the text's advance ends
};
struct Line {
  QLineF line;
  QColor colour;
  Qt::PenStyle style;
};
struct Shape {
  QPolygonF points;
  QColor colour;
};
struct Ellipse {
  QRectF box;
  QColor pen;
};

// QPainter reports state changes through updateState and then calls a draw function, which stores
// the mapped shape together with the pen last reported. Nothing here paints pixels.
class RecordEngine : public QPaintEngine {
 public:
  // Claiming every feature keeps QPainter from emulating any, so coordinates arrive before the
  // transform and each draw function has to apply transform_ itself.
  RecordEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}
  bool begin(QPaintDevice*) override { return true; }
  bool end() override { return true; }
  Type type() const override { return QPaintEngine::User; }
  // Only the parts flagged as dirty carry news; the others keep their earlier value for the draws
  // that follow.
  void updateState(const QPaintEngineState& s) override {
    if (s.state() & DirtyPen) pen_ = s.pen();
    if (s.state() & DirtyTransform) transform_ = s.transform();
    if (s.state() & DirtyFont) font_ = s.font();
  }
  // The base class requires this function; pixmaps leave no record.
  void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
  void drawLines(const QLineF* lines, int n) override {
    // The parameter hides the member of the same name, hence this->.
    for (int i = 0; i < n; ++i) this->lines.push_back({transform_.map(lines[i]), pen_.color(), pen_.style()});
  }
  void drawLines(const QLine* lines, int n) override {
    for (int i = 0; i < n; ++i) this->lines.push_back({transform_.map(QLineF(lines[i])), pen_.color(), pen_.style()});
  }
  // Open polylines and closed polygons arrive through the same call and are told apart by the mode
  // alone.
  void drawPolygon(const QPointF* points, int n, PolygonDrawMode mode) override {
    QPolygonF poly;
    for (int i = 0; i < n; ++i) poly << transform_.map(points[i]);
    (mode == PolylineMode ? polylines : polygons).push_back({poly, pen_.color()});
  }
  void drawPolygon(const QPoint* points, int n, PolygonDrawMode mode) override {
    QPolygonF poly;
    for (int i = 0; i < n; ++i) poly << transform_.map(QPointF(points[i]));
    (mode == PolylineMode ? polylines : polygons).push_back({poly, pen_.color()});
  }
  void drawEllipse(const QRectF& r) override { ellipses.push_back({transform_.mapRect(r), pen_.color()}); }
  void drawEllipse(const QRect& r) override { drawEllipse(QRectF(r)); }
  void drawRects(const QRectF* r, int n) override {
    // mapRect yields the upright bounding box, so under a turned transform the record is larger
    // than the shape.
    for (int i = 0; i < n; ++i) rects.push_back(transform_.mapRect(r[i]));
  }
  void drawRects(const QRect* r, int n) override {
    for (int i = 0; i < n; ++i) rects.push_back(transform_.mapRect(QRectF(r[i])));
  }
  void drawPath(const QPainterPath& path) override { paths.push_back(transform_.map(path)); }
  void drawTextItem(const QPointF& p, const QTextItem& item) override {
    // Qt's y axis points down, so a positive Qt rotation is clockwise and the sign is turned
    // round. For rotate(-90), m11 = 0 and m12 = -1 give 90. Rounding lets the comparison below use
    // plain equality.
    const double degrees = std::round(-std::atan2(transform_.m12(), transform_.m11()) * 180 / M_PI);
    const QPointF at = transform_.map(p), end = transform_.map(p + QPointF(item.width(), 0));
    // One text drawn in runs of several scripts comes as several items: joined again.
    if (!texts.empty() && texts.back().degrees == degrees && std::abs(texts.back().end.x() - at.x()) < 0.5 &&
        std::abs(texts.back().end.y() - at.y()) < 0.5 && texts.back().colour == pen_.color()) {
      // The joined text keeps its first start and takes the new end, so a third run can attach in
      // turn.
      texts.back().text += item.text();
      texts.back().end = end;
      return;
    }
    texts.push_back({item.text(), at, degrees, pen_.color(), item.font(), end});
  }

  // The lists grow in painting order, and nothing in the engine empties them between painters.
  std::vector<Text> texts;
  std::vector<Line> lines;
  std::vector<Shape> polylines, polygons;
  std::vector<Ellipse> ellipses;
  std::vector<QRectF> rects;
  std::vector<QPainterPath> paths;

  // Matches the whole text and returns the first hit, or null. The pointer goes into texts, so
  // further painting can invalidate it.
  const Text* find(const QString& text) const {
    for (const Text& t : texts)
      if (t.text == text) return &t;
    return nullptr;
  }
  QStringList textList() const {
    QStringList out;
    for (const Text& t : texts) out << t.text;
    return out;
  }

 private:
  QPen pen_;
  QTransform transform_;
  QFont font_;
};

class Recorder : public QPaintDevice {
 public:
  // Creates the application object before any painter asks for fonts.
  Recorder(int width = 2000, int height = 1500) : w_(width), h_(height) { orvex::test::qtApp(); }
  QPaintEngine* paintEngine() const override { return &engine_; }
  RecordEngine& rec() const { return engine_; }

 protected:
  int metric(PaintDeviceMetric m) const override {
    switch (m) {
      case PdmWidth:
        return w_;
      case PdmHeight:
        return h_;
      case PdmDpiX:
      case PdmDpiY:
      case PdmPhysicalDpiX:
      case PdmPhysicalDpiY:
        // A fixed resolution keeps font sizes in points independent of the host's screen.
        return 96;
      case PdmDepth:
        return 32;
      case PdmDevicePixelRatio:
        return 1;
      case PdmDevicePixelRatioScaled:
        return static_cast<int>(devicePixelRatioFScale());
      default:
        return 0;
    }
  }

 private:
  int w_, h_;
  // Mutable because Qt asks for the engine through a const function while painting changes it.
  mutable RecordEngine engine_;
};

}  // namespace dazutest
