// The painter's aliased winding fill of a polygon with whole-pixel vertices, done straight
// into a 32-bit image for the polygons of the waterfall's slices: every edge sampled at the
// pixel rows' centres in 16.16 fixed point as the raster engine samples it, and each row
// filled from crossing to crossing where the winding count is not 0. The same pixels as
// QPainter::drawPolygon with Qt::WindingFill, no pen and an opaque brush on an unclipped,
// untransformed image.
#pragma once

#include <QPoint>
#include <QRgb>
#include <cstdint>
#include <vector>

class QImage;

namespace orvex::plotstack {

class PolygonFill {
 public:
  // Fills the polygon of n points (the last point joins the first; a point p is the image's
  // pixel p - origin) with an opaque colour. Only polygons whose points run left to right (x
  // never decreasing), whose closing edge is level, and whose points all lie inside the
  // image's columns and within 16384 pixels of its rows are filled here: for any other (and
  // for n < 6, which the painter may draw as a rectangle) the answer is false and nothing is
  // drawn.
  bool fill(QImage& image, const QPoint* points, int n, QPoint origin, QRgb colour);

 private:
  struct Edge {
    int64_t x;      // crossing at row top, 16.16, with the half-pixel offset of the sampling
    int64_t slope;  // per row, 16.16
    int top, bottom;
    int winding;
  };
  struct Crossing {
    int x;
    int winding;
  };
  std::vector<Edge> edges_;
  std::vector<int> rowStart_, rowCursor_;
  std::vector<Crossing> crossings_;
};

}  // namespace orvex::plotstack
