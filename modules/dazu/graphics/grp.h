// The axis model of the two-dimensional result graphs: ranges, linear or logarithmic
// ticks, label decimals, value-pixel mapping, the frame, the dotted grid with its labels
// and the x-axis title. Labels are laid out on a fixed character cell.
#pragma once

#include <QFont>
#include <QPen>
#include <QString>

#include "dc.h"
#include "orvex/wintypes.h"

namespace orvex::dazu {

// A step of about (max - min) / n: 0.1, 0.2, 0.25, 0.5 or 1 times a power of ten, the
// nearest to the quotient (a tie keeps the smaller); not above 0 for an empty range.
double NiceStep(double min, double max, int n);

class CGrp {
 public:
  CGrp();
  CGrp(const CGrp&) = delete;
  CGrp& operator=(const CGrp&) = delete;
  ~CGrp();

  virtual BOOL SetAttribute(int value);
  virtual void SetRangeLabels(BOOL on);
  virtual void SetDecimals(int xDecimals, int yDecimals);
  virtual void SetXEndDecimals(int decimals);
  virtual void SetYEndDecimals(int decimals);
  virtual int CalcXScale(double min, double max, double* first, double* last, double* step);
  virtual int CalcYScale(double min, double max, double* first, double* last, double* step);
  virtual int XToPixel(double x);
  virtual int YToPixel(double y);
  virtual double PixelToX(int px);
  virtual void DrawFrame(Dc& dc);
  virtual void DrawXAxis(Dc& dc);
  virtual void DrawYAxis(Dc& dc);
  virtual void DrawXTitle(Dc& dc, const char* caption);
  virtual void SetXTitle(const char* text);
  virtual const char* GetXTitle();
  virtual void SetYTitle(const char* text);
  virtual const char* GetYTitle();

  // The tick sequence of one axis.
  static void CalcScale(double min, double max, double* first, double* last, double* step, BOOL logarithmic);
  // The decimals (0 to 3) that tell successive tick labels apart.
  static int CalcDecimals(double first, double last, double step, BOOL logarithmic);
  // The fixed-pitch graph font of a character width and height.
  static BOOL CreateGraphFont(QFont* font, int width, int height);

  // The tick after t in a sequence of step (codes -1 and -0.5 on a logarithmic axis).
  static double NextTick(double t, double step);
  // The label text of v: mantissa and exponent for |v| >= 10000 or 0 < |v| < 0.1,
  // otherwise "%.*lf" of decimals cut to 5 characters.
  static QString ValueText(double v, int decimals);

  int reserved1 = 0;
  int reserved2 = 0;
  int xDecimals = 0;
  int yDecimals = 0;
  int xEndDecimals = -1;
  int yEndDecimals = -1;
  double xMin = 0.0;
  double xMax = 0.0;
  double xFirst = 0.0;
  double xLast = 0.0;
  double xStep = 0.0;
  double yFirst = 0.0;
  double yLast = 0.0;
  double yStep = 0.0;
  double yMin = 0.0;
  double yMax = 0.0;
  RECT plot{0, 0, 0, 0};
  int charWidth = 0;
  int charHeight = 0;
  BOOL rangeLabels = 0;
  QString xTitle;
  QString yTitle;
  int attribute = 0x8000;
  BOOL xLog = 0;
  BOOL yLog = 0;
  // Pens and brush: unset (Qt::NoPen style with no colour) until a derived graph sets them.
  bool hasFramePen = false;
  QPen framePen;
  QBrush brush;
  QPen secondPen;

 private:
  // The label text of an axis value; a value in (-1, 1) raises decimals from 0 to 1.
  QString axisText(double v, int& decimals, int endDecimals, bool rangeEnd) const;
  QByteArray xTitleBytes_, yTitleBytes_;
};

}  // namespace orvex::dazu
