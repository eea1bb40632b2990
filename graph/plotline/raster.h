// Drawing one series as a clipped polyline: the mapping of values to pixels, the segment
// classification against the plot area, a column decimation that leaves the drawn pixels
// unchanged, and a direct line rasteriser for thin solid pens on 32-bit images.
#pragma once

#include <cstdint>
#include <vector>

#include "orvex/grpmod.h"

class QImage;
class QPainter;
class QPoint;

namespace orvex::plotline {

// How the values of one series become pixels (Q is the plot rectangle narrowed by one
// pixel on the left and the right).
struct SeriesMapping {
  RECT q{};
  int typeX = GRPMOD_SCALE_LINEAR;
  int typeY = GRPMOD_SCALE_LINEAR;
  double sx = 0.0, sy = 0.0;  // pixels per transformed unit
  double ox = 0.0, oy = 0.0;  // transformed origin of X (minimum or maximum) and Y (minimum)
  bool descending = false;
  bool reverseX = false;
  bool reverseY = false;
};

struct PixelPoint {
  int x, y;
};

// The pixel of one value pair; false when a value is NaN.
bool mapPoint(const SeriesMapping& m, double x, double y, PixelPoint* out);

// Receives the segments that a series draws (from a to b, both ends drawn).
class SegmentSink {
 public:
  virtual ~SegmentSink() = default;
  virtual void segment(PixelPoint a, PixelPoint b) = 0;
};

// Classifies the segment from prev to cur against q and hands what is drawn to sink.
void clipSegment(const RECT& q, PixelPoint prev, PixelPoint cur, SegmentSink& sink);

// Maps n points and draws their polyline into sink. With decimate, consecutive points on
// one pixel column are reduced to the first, lowest, highest and last of them, which
// draws the same pixels. A NaN value breaks the line.
void drawPolyline(const SeriesMapping& m, const double* x, const double* y, int n, bool decimate,
                  SegmentSink& sink);

// Writes 1-pixel lines of one colour straight into a 32-bit image, clipped to it.
class ImageLineSink : public SegmentSink {
 public:
  ImageLineSink(QImage& image, uint32_t argb);
  void segment(PixelPoint a, PixelPoint b) override;

 private:
  void plot(int x, int y) {
    if (static_cast<unsigned>(x) < static_cast<unsigned>(w_) && static_cast<unsigned>(y) < static_cast<unsigned>(h_))
      reinterpret_cast<uint32_t*>(bits_ + static_cast<intptr_t>(y) * stride_)[x] = colour_;
  }
  uint8_t* bits_;
  intptr_t stride_;
  int w_, h_;
  uint32_t colour_;
};

// Collects segments into connected runs and draws them as polylines with a painter's
// current pen, so that dash patterns run on along the curve.
class PainterLineSink : public SegmentSink {
 public:
  PainterLineSink(std::vector<QPoint>& points, std::vector<int>& runs);
  void segment(PixelPoint a, PixelPoint b) override;
  void flush(QPainter& p);

 private:
  std::vector<QPoint>& points_;
  std::vector<int>& runs_;  // index of the first point of each run
};

}  // namespace orvex::plotline
