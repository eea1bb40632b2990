// The printing pieces on a page: a measurement window laid out as the application prints
// it, drawn into a picture and into a PDF file.
#include <gtest/gtest.h>

#include <QDir>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <ctime>
#include <string>
#include <vector>

#include "framework/output/print_pieces.h"
#include "support/qt_app.h"
#include "support/temp_folder.h"

namespace orvex::test {
namespace {

using namespace orvex::framework;

std::vector<FrameRow> frames(int n) {
  const COLORREF colours[] = {RGB(255, 0, 0), RGB(0, 128, 0), RGB(0, 0, 255), RGB(128, 0, 128)};
  std::vector<FrameRow> rows;
  for (int i = 0; i < n; ++i) rows.push_back({{i % 5, i % 3 == 0 ? 3 : 1, colours[i % 4]}, 0.25 * i});
  return rows;
}

// The page of one window: the date line, a band with the graph, the information and the
// list of frames, and a footer with the file information and the information text.
void drawPage(QPainter& p) {
  const QRect page = p.window();
  const int w = page.width(), h = page.height();
  const std::time_t when = 1797483600;  // a fixed moment
  DrawDateTime(&p, QRect(page.left(), page.top(), w, h / 24), when);
  const QRect band(page.left(), page.top() + h / 20, w, h / 2);
  const QRect graph(band.left(), band.top(), band.width() * 2 / 3, band.height());
  p.setPen(QPen(Qt::black, 0));
  p.drawRect(graph);
  p.setPen(QPen(Qt::red, 0));
  for (int i = 0; i < 50; ++i)
    p.drawLine(graph.left() + i * graph.width() / 50, graph.bottom() - (i * i) % graph.height(),
               graph.left() + (i + 1) * graph.width() / 50, graph.bottom() - ((i + 1) * (i + 1)) % graph.height());
  const QRect side(graph.right() + 10, band.top(), band.width() - graph.width() - 10, band.height() / 2);
  int used = 0;
  DrawInformation(&p, side, "Peak Counts = 4095.000\r\nPeak Wavelength = 545.250 nm\r\nArea = 1234.5", &used);
  DrawList(&p, QRect(side.left(), side.top() + used, side.width(), band.bottom() - side.top() - used), frames(40));
  const QRect footer(page.left(), band.bottom() + h / 20, w, h / 5);
  DrawFileInfo(&p, footer, "/data/sample_01.ABS", "Lot 7, second run");
  DrawValues(&p, footer, "Integration 100 ms, 3 averages");
}

TEST(PrintPieces, APageToAPictureAndAPdf) {
  qtApp();
  QImage page(900, 1270, QImage::Format_RGB32);
  page.fill(Qt::white);
  {
    QPainter p(&page);
    drawPage(p);
    // Each piece gives the painter back as it found it.
    const QPen pen(Qt::blue, 3);
    const QFont font(QStringLiteral("Sans"), 17);
    p.setPen(pen);
    p.setFont(font);
    const QRect nowhere(0, 1300, 10, 10);
    DrawDateTime(&p, nowhere, 0);
    DrawInformation(&p, nowhere, "x", nullptr);
    DrawList(&p, nowhere, frames(2));
    DrawFileInfo(&p, nowhere, "f", "c");
    DrawValues(&p, nowhere, "v");
    DrawLegendLine(&p, nowhere, {1, 3, 0}, 1.0, "s");
    EXPECT_EQ(p.pen(), pen);
    EXPECT_EQ(p.font(), font);
  }
  QDir().mkpath(PICTURE_DIR);
  ASSERT_TRUE(page.save(QString(PICTURE_DIR) + "/print_page.png"));
  // Ink in the date line's right part, the information, the list and the footer.
  auto ink = [&](QRect r) {
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
      for (int x = r.left(); x <= r.right(); ++x) n += page.pixel(x, y) != qRgb(255, 255, 255);
    return n;
  };
  EXPECT_GT(ink(QRect(450, 0, 450, 50)), 0);
  EXPECT_EQ(ink(QRect(0, 0, 100, 50)), 0);  // right-aligned
  EXPECT_GT(ink(QRect(610, 70, 280, 100)), 0);
  EXPECT_GT(ink(QRect(0, 760, 900, 100)), 0);

  TempFolder dir;
  const QString pdf = QString::fromStdString(dir.file("page.pdf"));
  {
    QPdfWriter writer(pdf);
    writer.setResolution(150);
    QPainter p(&writer);
    drawPage(p);
  }
  const std::string bytes = TempFolder::read(pdf.toStdString());
  EXPECT_EQ(bytes.substr(0, 5), "%PDF-");
  EXPECT_NE(bytes.find("/Type /Page"), std::string::npos);
  EXPECT_GT(bytes.size(), 2000u);
  std::filesystem::copy_file(pdf.toStdString(), std::string(PICTURE_DIR) + "/print_page.pdf",
                             std::filesystem::copy_options::overwrite_existing);
}

TEST(PrintPieces, ListStopsAtTheRowBelowTheBottom) {
  qtApp();
  QImage page(400, 400, QImage::Format_RGB32);
  QPainter p(&page);
  const int fontWidth = 400 / 136;
  const int h = QFontMetrics(PrintFont(fontWidth), &page).height();
  // Rows from top + h on; with room for 3 whole rows the fourth still comes, then none.
  const struct {
    int rows;
    int bottom;
    int lastInked;  // the last row with ink
  } cases[] = {{10, 4 * h - 1, 4}, {2, 10 * h, 2}, {0, 10 * h, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rows);
    page.fill(Qt::white);
    ASSERT_TRUE(DrawList(&p, QRect(0, 0, 400, c.bottom + 1), frames(c.rows)));
    for (int k = 1; k <= 8; ++k) {
      bool inked = false;
      for (int y = k * h; y < (k + 1) * h && !inked; ++y)
        for (int x = 0; x < 400 && !inked; ++x) inked = page.pixel(x, y) != qRgb(255, 255, 255);
      EXPECT_EQ(inked, k <= c.lastInked) << "row " << k;
    }
  }
  EXPECT_FALSE(DrawList(nullptr, QRect(), frames(1)));
  EXPECT_FALSE(DrawFileInfo(&p, QRect(0, 0, 100, 100), nullptr, "c"));
  EXPECT_FALSE(DrawFileInfo(&p, QRect(0, 0, 100, 100), "f", nullptr));
  EXPECT_FALSE(DrawValues(&p, QRect(0, 0, 100, 100), nullptr));
  EXPECT_EQ(DrawLegendLine(&p, QRect(0, 0, 100, 20), {}, 1.0, nullptr), 0);
}

TEST(PrintPieces, LegendLineSpansTheMiddleOfItsRectangle) {
  qtApp();
  QImage img(200, 40, QImage::Format_RGB32);
  img.fill(Qt::white);
  QPainter p(&img);
  DrawLegendLine(&p, QRect(0, 0, 200, 40), {0, 1, RGB(255, 0, 0)}, 12.5, "s");
  p.end();
  // Red from x = 20 to x = 100 on the middle row, nothing red left of it.
  EXPECT_EQ(img.pixel(20, 20), qRgb(255, 0, 0));
  EXPECT_EQ(img.pixel(100, 20), qRgb(255, 0, 0));
  EXPECT_EQ(img.pixel(19, 20), qRgb(255, 255, 255));
  EXPECT_EQ(img.pixel(60, 10), qRgb(255, 255, 255));
}

}  // namespace
}  // namespace orvex::test
