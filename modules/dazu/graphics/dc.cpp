/*
 * Supplies the text, outline, dot, font and pixel helpers for drawing graphs with a painter. Text
 * is placed by its top-left corner, and drawTextRight and turned text go through the same
 * drawText. The helpers that change the painter's pen, brush or transform put it back, so callers
 * can mix them with their own lines. pixelOf brings real coordinates into a range that fits an int
 * before they reach the painter.
 */
#include "dc.h"

#include <QImage>
#include <QPagedPaintDevice>
#include <QPaintEngine>
#include <cmath>
#include <cstdarg>

#include "graph/kit/control_kit.h"
#include "platform/cnumber.h"

namespace orvex::dazu {

// The device can add to the caller's flag but not clear it: a PDF page prints even when false is
// passed.
Dc::Dc(QPainter& painter, bool printingAsked)
    : p(painter), printing(printingAsked || dynamic_cast<QPagedPaintDevice*>(painter.device()) != nullptr) {}

int sjisLength(const QString& text) {
  int n = 0;
  // Counts whole code points, so a character stored as a surrogate pair counts 2 and not 4. One
  // ASCII letter and one kanji give 3.
  for (char32_t c : text.toUcs4()) n += (c < 0x80 || (c >= 0xFF61 && c <= 0xFF9F)) ? 1 : 2;
  return n;
}

QRect qrect(const RECT& r) {
  if (r.right <= r.left || r.bottom <= r.top) return QRect(r.left, r.top, 0, 0);
  return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top);
}

void drawText(Dc& dc, int x, int y, const QString& text, double degrees) {
  if (text.isEmpty()) return;
  QPainter& p = dc.p;
  const QPen pen = p.pen();
  p.setPen(dc.textColor);
  // Qt places text by its baseline, so the ascent moves it down until its top lies at y.
  const int ascent = p.fontMetrics().ascent();
  if (degrees == 0) {
    p.drawText(x, y + ascent, text);
  } else {
    p.save();
    p.translate(x, y);
    // Qt turns clockwise for positive angles, hence the minus. The translation before it makes (x,
    // y) the pivot.
    p.rotate(-degrees);
    p.drawText(0, ascent, text);
    p.restore();
  }
  p.setPen(pen);
}

void drawTextRight(Dc& dc, int x, int y, const QString& text) {
  drawText(dc, x - dc.p.fontMetrics().horizontalAdvance(text), y, text);
}

void drawOutline(QPainter& p, const RECT& r) {
  const QBrush brush = p.brush();
  p.setBrush(Qt::NoBrush);
  // A one-pixel outline in Qt covers one pixel more than the rectangle's size. The -1 keeps a RECT
  // of 0..10 on pixels 0 to 9.
  p.drawRect(QRect(r.left, r.top, r.right - r.left - 1, r.bottom - r.top - 1));
  p.setBrush(brush);
}

// Filled circles of a radius around points in the painter's pen and brush. On a raster
// device without scaling one circle is painted once and copied to every point.
void drawDots(QPainter& p, const QPolygonF& points, int radius) {
  const bool raster = p.paintEngine() && p.paintEngine()->type() == QPaintEngine::Raster &&
                      p.transform().type() <= QTransform::TxTranslate;
  // Few points or large circles are painted directly, at their exact centres.
  if (!raster || points.size() < 8 || radius > 64) {
    for (const QPointF& at : points) p.drawEllipse(at, radius, radius);
    return;
  }
  // Leaves 2 pixels round the circle for the pen and smoothed edges: radius 3 gives a 10 by 10
  // image with its centre at 5.
  const int size = 2 * radius + 4;
  QImage stamp(size, size, QImage::Format_ARGB32_Premultiplied);
  stamp.fill(Qt::transparent);
  {
    QPainter sp(&stamp);
    sp.setRenderHints(p.renderHints());
    sp.setPen(p.pen());
    sp.setBrush(p.brush());
    sp.drawEllipse(QPointF(radius + 2, radius + 2), radius, radius);
  }
  // The copies land on whole pixels, so a centre's fraction is rounded away here.
  for (const QPointF& at : points) p.drawImage(QPoint(qRound(at.x()) - radius - 2, qRound(at.y()) - radius - 2), stamp);
}

QFont plainFont(int height, int weight, bool underline) {
  QFont f;
  f.setStyleHint(QFont::SansSerif);
  f.setFamilies({QStringLiteral("sans-serif")});
  f.setPixelSize(height >= 1 ? height : 12);
  f.setWeight(static_cast<QFont::Weight>(weight));
  f.setUnderline(underline);
  return f;
}

QFont gothicFont(int width, int height) {
  QFont f = plainFont(height);
  f.setFamilies({QStringLiteral("IPAGothic"), QStringLiteral("sans-serif")});
  f = graphkit::sizedFont(f, height, width, false);
  f.setFixedPitch(true);
  return f;
}

int pixelOf(double v) {
  // NaN fails this comparison and takes the lower limit. Both limits are tested before the cast,
  // since casting a double too large for an int is undefined.
  if (!(v >= -kPixelLimit)) return -kPixelLimit;
  if (v > kPixelLimit) return kPixelLimit;
  return static_cast<int>(std::floor(v + 0.5));
}

QString cformat(const char* format, ...) {
  char buffer[512];
  va_list args;
  va_start(args, format);
  platform::vformatC(buffer, sizeof buffer, format, args);
  va_end(args);
  return QString::fromUtf8(buffer);
}

}  // namespace orvex::dazu
