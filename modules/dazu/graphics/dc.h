// The drawing surface of the result graphics: a painter, whether it prints, and the text
// colour that labels take (lines take the painter's pen). Lengths in the layout rules are
// counted as the byte length of the text in the Japanese code page.
#pragma once

#include <QColor>
#include <QFont>
#include <QPainter>
#include <QPolygonF>
#include <QRect>
#include <QString>

#include "orvex/wintypes.h"

namespace orvex::dazu {

// COLOR_WINDOW and COLOR_WINDOWTEXT of the graphics.
inline QColor windowColor() { return QColor(255, 255, 255); }
inline QColor windowTextColor() { return QColor(0, 0, 0); }

struct Dc {
  // printing is also true when the painter paints on a printer or a PDF page.
  Dc(QPainter& painter, bool printing);
  QPainter& p;
  bool printing;
  QColor textColor = windowTextColor();
};

// Text length in bytes of the Japanese code page: ASCII and half-width katakana 1, others 2.
int sjisLength(const QString& text);

// A Qt rectangle of a RECT (right and bottom one past the last pixel); an inverted RECT
// gives an empty rectangle.
QRect qrect(const RECT& r);
inline RECT makeRect(int l, int t, int r, int b) { return RECT{l, t, r, b}; }

// text with its top-left corner at (x, y) in the text colour; turned counter-clockwise by
// degrees about that corner when degrees is not 0.
void drawText(Dc& dc, int x, int y, const QString& text, double degrees = 0);
// text with its top-right corner at (x, y).
void drawTextRight(Dc& dc, int x, int y, const QString& text);
// The outline of r (Rectangle of a hollow brush) in the current pen.
void drawOutline(QPainter& p, const RECT& r);

// Filled circles of a radius around centres in the painter's pen and brush. On a raster
// device without scaling one circle is painted once and copied to every centre.
void drawDots(QPainter& p, const QPolygonF& centres, int radius);

// A font of a pixel height (a face-less font: the default sans); weight and underline
// as given. A height below 1 keeps 12 pixels.
QFont plainFont(int height, int weight = 400, bool underline = false);
// The fixed-pitch gothic face of the graphs at a pixel height and character width.
QFont gothicFont(int width, int height);

// Pixel coordinates far outside any device are kept within +-2^22, where the painter and
// the layout arithmetic stay exact.
constexpr int kPixelLimit = 1 << 22;
inline int clampPixel(int v) { return v < -kPixelLimit ? -kPixelLimit : v > kPixelLimit ? kPixelLimit : v; }
// A pixel of a real coordinate: rounded half up, clamped; NaN gives -2^22.
int pixelOf(double v);

// printf-style formatting in the C locale.
QString cformat(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace orvex::dazu
