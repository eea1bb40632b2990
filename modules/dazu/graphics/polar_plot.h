// The polar plot of the angular distribution: relative intensity as the distance from the
// centre, the angle as the direction (0 degrees up, positive to the left), in a half or a
// full circle.
#pragma once

#include <QFont>
#include <QString>
#include <memory>
#include <mutex>
#include <vector>

#include "dc.h"
#include "orvex/wintypes.h"

namespace orvex::dazu {

class CPolarPlotData {
 public:
  virtual ~CPolarPlotData() = default;
  void AddPoint(double value, double angle);
  void SetColor(int colour);
  const std::vector<double>& values() const { return values_; }
  const std::vector<double>& angles() const { return angles_; }
  COLORREF color() const { return colour_; }

 private:
  std::vector<double> values_;
  std::vector<double> angles_;
  COLORREF colour_ = 0;
};

// The three display switches of a drawing (1 = on).
struct PolarSwitches {
  int lambertian = 0;
  int viewingAngle = 0;
  int tilt = 0;
};

class CPolarPlotGrp {
 public:
  // polarPlot360: the module's setting "PolarPlot360" (1 the full circle).
  explicit CPolarPlotGrp(int polarPlot360 = 0, bool japaneseUi = false);
  virtual ~CPolarPlotGrp();
  CPolarPlotGrp(const CPolarPlotGrp&) = delete;
  CPolarPlotGrp& operator=(const CPolarPlotGrp&) = delete;

  int SetMode(int mode);
  int SetFullScale(double fullScale);
  int AddSeries(int colour);
  int AddPoints(int series, const double* values, const double* angles, int count);
  // The arrays' own lengths: 0 and nothing added when the angles are fewer than the values.
  int AddPoints(int series, const std::vector<double>& values, const std::vector<double>& angles);
  int ClearSeries();
  void SetTitle(const char* text);
  void SetLegendName(const char* text, int index);
  int SetLegendSkipFirst(int skip);
  void SetViewingAngle(const char* name, double fullWidth, const char* unit);
  void SetTilt(const char* name, double value);
  // 1, or 0 when nothing could be drawn (no painter, empty rectangle).
  int Draw(QPainter* painter, const RECT& rect, const int* switches, bool printing = false);

  // The first result line as the drawing writes it ("" when it is not drawn).
  QString ViewingAngleLine() const;
  QString TiltLine() const;

  // State of the last drawing.
  int mode() const { return mode_; }
  double span() const { return span_; }
  double fullScale() const { return fullScale_; }
  int centreX() const { return cx_; }
  int centreY() const { return cy_; }
  double radius() const { return radius_; }
  int charHeight() const { return ch_; }
  int unit() const { return unit_; }
  int dotRadius() const { return dot_; }
  int labelsOn() const { return labelsOn_; }
  int seriesCount() const { return static_cast<int>(series_.size()); }
  const CPolarPlotData* series(int i) const { return series_[static_cast<size_t>(i)].get(); }
  // The position of a value at an angle in the last drawing's geometry.
  QPointF PointOf(double value, double angle) const;
  // The legend entries of the last drawing: series index and where its name starts.
  struct LegendEntry {
    int series;
    QPoint at;
  };
  const std::vector<LegendEntry>& legendEntries() const { return legend_; }
  // The spoke labels of the last drawing, as drawn.
  const QStringList& spokeLabels() const { return spokeLabels_; }

 private:
  void computeSizes(const RECT& r, bool printing);
  void drawGrid(Dc& dc, const RECT& r, const PolarSwitches& sw);
  void drawRadiusAxis(Dc& dc, const RECT& r);
  void drawTitle(Dc& dc, const RECT& r);
  void drawSeries(Dc& dc);
  void drawLegend(Dc& dc, const RECT& r);
  void drawResultLines(Dc& dc, const RECT& r, const PolarSwitches& sw);

  std::mutex lock_;
  QColor background_{255, 255, 255};
  QColor gridColour_{0, 0, 255};
  QColor axisColour_{0, 0, 0};
  QColor referenceColour_{0, 0, 0};
  QColor textColour_{0, 0, 0};
  double fullScale_ = 1.0;
  double span_ = 180;
  int cx_ = 0, cy_ = 0;
  double radius_ = 0;
  double angleOrigin_ = -90;
  double labelInterval_ = 10;
  double spokeStep_ = 5;
  int ringCount_ = 10;
  int ch_ = 14;
  int unit_ = 14;
  int dot_ = 3;
  int labelsOn_ = 0;
  int mode_ = 0;
  bool japanese_ = false;
  QString title_;
  QString legendNames_[10];
  std::vector<std::unique_ptr<CPolarPlotData>> series_;
  int legendSkipFirst_ = 0;
  double viewingAngle_ = -1;
  double tilt_ = -1;
  QString viewingName_, tiltName_, unitText_;
  QFont horizontal_, vertical_;
  std::vector<LegendEntry> legend_;
  QStringList spokeLabels_;
};

}  // namespace orvex::dazu
