// Pictures of every panel on the screen and printed, against golden images; printing on
// a PDF page.
#include <gtest/gtest.h>

#include <QImage>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <cmath>
#include <cstdlib>
#include <functional>

#include "line_graph.h"
#include "polar_plot.h"
#include "support/qt_app.h"

namespace {

using orvex::dazu::CLineGraph;
using orvex::dazu::CPolarPlotGrp;

// Pixels may differ by this much per channel (text rasterisation), and this share of the
// pixels by more.
constexpr int kChannelTolerance = 48;
// For a picture of 640 by 420 this allows 1075 of the 268800 pixels to exceed the channel
// tolerance.
constexpr double kPixelShare = 0.004;

using Paint = std::function<void(QPainter&, const RECT&, bool printing)>;

// The panel gets the whole image as its rectangle, and the printing flag is passed on unchanged,
// so a printed layout can be checked on an ordinary image without a printer.
QImage render(int width, int height, bool printing, const Paint& paint) {
  orvex::test::qtApp();
  QImage image(width, height, QImage::Format_RGB32);
  // A new QImage has undefined pixels. The grey fill makes the picture repeatable and lets areas
  // that a panel leaves unpainted stand out from white.
  image.fill(QColor(200, 200, 200));
  QPainter p(&image);
  paint(p, RECT{0, 0, width, height}, printing);
  return image;
}

// Compares one picture with its stored PNG. The ASSERT macros leave only this function, so a
// missing or wrongly sized golden image does not stop the caller from checking its next picture.
void expectGolden(const QImage& image, const char* name) {
  const QString path = QString(GOLDEN_DIR) + name + ".png";
  // The variable counts as set whatever its value, even "0". The new picture is written before the
  // golden one is loaded, so an updating run compares the picture with itself.
  if (std::getenv("ORVEX_UPDATE_GOLDEN")) image.save(path);
  QImage golden(path);
  ASSERT_FALSE(golden.isNull()) << "missing " << path.toStdString();
  // The loop below reads rows as QRgb, which requires 32-bit pixels; a loaded PNG may come in
  // another format.
  golden = golden.convertToFormat(QImage::Format_RGB32);
  // The loop uses the width and height of the image for both pictures, so unequal sizes would read
  // beyond the golden rows.
  ASSERT_EQ(golden.size(), image.size()) << name;
  int off = 0;
  for (int y = 0; y < image.height(); ++y) {
    const QRgb* a = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    const QRgb* b = reinterpret_cast<const QRgb*>(golden.constScanLine(y));
    for (int x = 0; x < image.width(); ++x)
      if (std::abs(qRed(a[x]) - qRed(b[x])) > kChannelTolerance ||
          std::abs(qGreen(a[x]) - qGreen(b[x])) > kChannelTolerance ||
          std::abs(qBlue(a[x]) - qBlue(b[x])) > kChannelTolerance)
        ++off;
  }
  EXPECT_LE(off, static_cast<int>(kPixelShare * image.width() * image.height())) << name;
  // The actual picture is saved as soon as one pixel is off, also when the test passes within its
  // share.
  if (off) image.save(QString("/tmp/") + name + "-actual.png");
}

// The data of the axis panels: 5 series of 60 points.
struct Series {
  // Fills 12 rows, of which the callers choose how many to show. x runs from 1 to 30.5 and all y
  // are above 0, so the same data also serves logarithmic axes. The rows point into this object's
  // own y, so a copy would still point at the original.
  Series() {
    for (int i = 0; i < 60; ++i) {
      x[i] = 1 + i * 0.5;
      for (int s = 0; s < 12; ++s) y[s][i] = (s + 1) * 0.4 * std::log(1 + x[i]) + 0.02 * s * i;
    }
    for (int s = 0; s < 12; ++s) rows[s] = y[s];
    for (int s = 0; s < 12; ++s) legend[s] = 0.5 + s * 1.25;
  }
  double x[60];
  double y[12][60];
  const double* rows[12];
  double legend[12];
};

// Sets titles and then data. Log flags must be set before this call, because SetData computes the
// ranges with them; titles may be replaced after it. Only two colours are passed, and further
// series take theirs from the graph's table.
void axisGraph(CLineGraph& g, const Series& d, int kind, int series) {
  const COLORREF two[] = {RGB(255, 0, 0), RGB(0, 0, 255)};
  g.SetXTitle("Current density");
  g.SetYTitle("Luminance");
  g.SetTextUnderXEnd("mA/cm2");
  g.SetTextAboveYAxis("cd/m2");
  g.SetTitle("Luminance x Current", 0);
  g.SetAttribute(RGB(0, 128, 0));
  g.SetData(d.x, d.rows, 60, 60, series, kind, two);
}

// The returned closure builds a new graph for each painting, so no range or title carries over
// from one picture to the next. It holds setup by value and can outlive the caller's lambda.
Paint linePanel(std::function<void(CLineGraph&)> setup, bool japanese = false) {
  return [setup, japanese](QPainter& p, const RECT& r, bool printing) {
    CLineGraph g(japanese);
    setup(g);
    g.Draw(p, r, printing);
  };
}

// The series are built on first use and live until the program ends, which keeps the pointers
// handed to the graphs valid while they draw.
const Series& data() {
  static const Series s;
  return s;
}

Paint dotsPanel() {
  return linePanel([](CLineGraph& g) { axisGraph(g, data(), 0, 3); });
}
Paint legendPanel() {
  return linePanel([](CLineGraph& g) {
    g.SetLegendValues(data().legend, 12);
    g.SetLegendUnit(1);
    axisGraph(g, data(), 2, 12);
  });
}
// These panels choose their kind with SetKind and never call SetData. Zoomed to 0.28 to 0.36, the
// four corners stay in range while the last mark, at 0.45 and 0.41, falls outside it.
Paint diagramPanel(bool zoomed) {
  return linePanel([zoomed](CLineGraph& g) {
    g.SetKind(7);
    const double qx[] = {0.30, 0.34, 0.29, 0.335}, qy[] = {0.29, 0.31, 0.33, 0.35};
    g.SetRangeQuad(1, qx, qy);
    const double mx[] = {0.31, 0.3125, 0.315, 0.32, 0.45}, my[] = {0.32, 0.33, 0.335, 0.31, 0.41};
    g.SetMarks(mx, my, 5);
    g.SetSeriesCount(5);
    if (zoomed) g.SetChromaRange(1, 1, 0.28, 0.28, 0.36, 0.36);
  });
}
Paint textListPanel() {
  return linePanel([](CLineGraph& g) {
    g.SetKind(8);
    QStringList lines;
    for (int i = 0; i < 14; ++i) lines << QString("R%1: %2").arg(i + 1).arg(80 + i * 0.5, 0, 'f', 1);
    g.SetTextLines(lines, std::vector<uint16_t>(14, 0));
  });
}
// The graph is handed the record's address, so the record is static and outlives every drawing.
const orvex::dazu::MeasureConditionRecord& record() {
  static const orvex::dazu::MeasureConditionRecord r{"LX-200",  "White LED", "K. Sato",    "Lab 3",
                                                     "Batch 7", "LED test",  "2026/12/17", 12.34};
  return r;
}
Paint headerPanel() {
  return linePanel([](CLineGraph& g) {
    g.SetKind(11);
    g.SetHeaderRecord(&record());
  });
}
// Mode 0 spans -90 to 90 degrees in 37 points, other modes -180 to 180 in 73. There are four
// colours, so series must not exceed 4.
Paint polarPanel(int mode, int series, bool japanese = false) {
  return [=](QPainter& p, const RECT& r, bool printing) {
    CPolarPlotGrp g(mode, japanese);
    g.SetFullScale(100);
    const COLORREF colours[] = {RGB(255, 0, 0), RGB(0, 128, 0), RGB(0, 0, 255), RGB(128, 0, 128)};
    for (int s = 0; s < series; ++s) {
      g.AddSeries(static_cast<int>(colours[s]));
      std::vector<double> v, a;
      for (int deg = mode ? -180 : -90; deg <= (mode ? 180 : 90); deg += 5) {
        // Dividing by 360 takes the cosine of half the angle, which is not negative up to 180
        // degrees. The first series gives 100 at 0 degrees and 50 at 90; each later one has a
        // higher power and is narrower.
        v.push_back(100 * std::pow(std::cos(deg * M_PI / 360), 2 + s));
        a.push_back(deg);
      }
      // Points are addressed by a series number from 1, legend names by an index from 0.
      g.AddPoints(s + 1, v, a);
      g.SetLegendName(QString("Sample %1").arg(s + 1).toUtf8().constData(), s);
    }
    g.SetLegendSkipFirst(series > 1 ? 1 : 0);
    g.SetTitle("Angular distribution");
    g.SetViewingAngle("Viewing angle", 120, "deg");
    g.SetTilt("Tilt", 2.5);
    const int switches[] = {1, 1, 1};
    g.Draw(&p, r, switches, printing);
  };
}

TEST(Pictures, AxisPanels) {
  expectGolden(render(640, 420, false, dotsPanel()), "axis_dots");
  expectGolden(render(640, 420, false, legendPanel()), "spectra_legend");
  expectGolden(render(640, 420, false, linePanel([](CLineGraph& g) {
                        // The log flags come before axisGraph so that SetData already computes
                        // logarithmic ranges.
                        g.SetLogX(1);
                        g.SetLogY(1);
                        axisGraph(g, data(), 0, 2);
                      })),
               "log_x_y");
  expectGolden(render(640, 420, false, linePanel([](CLineGraph& g) {
                        axisGraph(g, data(), 5, 2);
                        g.SetTitle("Chromaticity x y", 1);
                        g.SetYTitle("Values x y");
                      })),
               "two_colour_titles");
  expectGolden(render(640, 420, false, linePanel([](CLineGraph& g) { axisGraph(g, data(), 0, 2); }, true)),
               "japanese_ui_titles");
}

TEST(Pictures, PolarPlots) {
  expectGolden(render(520, 470, false, polarPanel(0, 1)), "polar_half");
  expectGolden(render(520, 520, false, polarPanel(1, 1)), "polar_full");
  expectGolden(render(520, 470, false, polarPanel(0, 4)), "polar_legend");
  expectGolden(render(300, 300, false, polarPanel(0, 1)), "polar_small");
}

TEST(Pictures, DiagramTextListHeader) {
  expectGolden(render(800, 600, false, diagramPanel(false)), "diagram_default");
  expectGolden(render(800, 600, false, diagramPanel(true)), "diagram_zoomed");
  expectGolden(render(1200, 300, false, textListPanel()), "text_list");
  // The header is rendered twice at the same size, so only the printing flag can make the two
  // pictures differ.
  expectGolden(render(1200, 200, false, headerPanel()), "header_screen");
  expectGolden(render(1200, 200, true, headerPanel()), "header_printed");
}

TEST(Pictures, EveryPanelPrinted) {
  const struct {
    const char* name;
    Paint paint;
  } panels[] = {
      {"print_dots", dotsPanel()},          {"print_legend", legendPanel()}, {"print_diagram", diagramPanel(false)},
      {"print_text_list", textListPanel()}, {"print_header", headerPanel()}, {"print_polar", polarPanel(0, 4)}};
  for (const auto& panel : panels) expectGolden(render(2000, 1500, true, panel.paint), panel.name);
}

TEST(Pictures, PdfPage) {
  QTemporaryDir dir;
  const QString path = dir.filePath("page.pdf");
  {
    QPdfWriter pdf(path);
    pdf.setResolution(300);
    QPainter p(&pdf);
    // Dc recognises the PDF device by itself: printing is true although false was passed. The
    // panels below rely on this and also pass false.
    EXPECT_TRUE(orvex::dazu::Dc(p, false).printing);
    const int w = pdf.width(), h = pdf.height();
    // The page is tiled in eighths of its height: the header takes one, two rows of paired panels
    // take three each, and the dots take the last.
    headerPanel()(p, RECT{0, 0, w, h / 8}, false);
    diagramPanel(false)(p, RECT{0, h / 8, w / 2, h / 2}, false);
    legendPanel()(p, RECT{w / 2, h / 8, w, h / 2}, false);
    polarPanel(0, 4)(p, RECT{0, h / 2, w / 2, 7 * h / 8}, false);
    textListPanel()(p, RECT{w / 2, h / 2, w, 7 * h / 8}, false);
    dotsPanel()(p, RECT{0, 7 * h / 8, w, h}, false);
  }
  // The painter and the writer went out of scope above, which completes the PDF; read earlier, the
  // file could be incomplete.
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray bytes = file.readAll();
  EXPECT_TRUE(bytes.startsWith("%PDF"));
  EXPECT_GT(bytes.size(), 10000);
}

}  // namespace
