// The pieces with which the application prints a measurement window: each draws on the
// painter of the page into the rectangle the page layout gives it. Every text piece uses
// its own fixed-pitch font (a face that shows Japanese text) and a solid black cosmetic
// pen, and leaves the painter's pen and font as it found them.
#pragma once

#include <ctime>
#include <string>
#include <vector>

#include <QRect>

#include "orvex/wintypes.h"

class QPainter;
class QFont;

namespace orvex::framework {

// The pen of a curve: style 0 solid, 1 dash, 2 dot, 3 dash-dot, 4 dash-dot-dot, 5 none;
// width in device pixels (0 and 1 the thinnest); colour 0x00BBGGRR.
struct CurvePen {
  int penStyle = 0;
  int width = 1;
  COLORREF colour = 0;
};

// One row of the list of frames: the frame's curve pen and time (seconds).
struct FrameRow {
  CurvePen pen;
  double time = 0.0;
};

// The rectangle of a page layout (right and bottom exclusive) as the pieces take it.
inline QRect PrintRect(const RECT& r) { return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top); }

// The font of the pieces: fixed pitch, character height twice width (pixels).
QFont PrintFont(int width);

// The local date and time as the C library's asctime writes it, right-aligned with word
// breaks; font width half the smaller side of the rectangle. FALSE without a painter.
BOOL DrawDateTime(QPainter* painter, const QRect& rect, std::time_t time);
// "  Information\r\n\r\n" and the information text, left-aligned with word breaks; font
// width the smaller side over 30. The height of the drawn text goes to height (when
// given). FALSE without a painter.
BOOL DrawInformation(QPainter* painter, const QRect& rect, const std::string& information, int* height);
// The list of frames: row k (from 1) from top + k h to top + (k + 1) h, h the font height,
// until a row reaches below the rectangle's bottom (that row is still drawn), each a
// legend line with the frame's time and "s"; font width the smaller of the device's
// width and height in pixels over 136. FALSE without a painter.
BOOL DrawList(QPainter* painter, const QRect& rect, const std::vector<FrameRow>& rows);
// A line in the curve's pen from 0.1 to 0.5 of the width at the vertical middle, then
// "%.3f%s" (or format) of value and unit right-aligned between the line's end and the right
// edge. 0.
int DrawLegendLine(QPainter* painter, const QRect& rect, const CurvePen& pen, double value, const char* unit,
                   const char* format = "%.3f%s");
// "FileName=%s" in the first line and "Comment=%s" in the second, one font height each
// from the top; the list's font. FALSE when a text or the painter is missing.
BOOL DrawFileInfo(QPainter* painter, const QRect& rect, const char* fileName, const char* comment);
// The text from two font heights below the top, with word breaks; the list's font, made
// smaller for a text that would reach below the rectangle. FALSE without a painter or text.
BOOL DrawValues(QPainter* painter, const QRect& rect, const char* text);
// The height the file lines and the text take at width in the list's font; 0 without a
// painter or text.
int ValuesHeight(QPainter* painter, int width, const char* text);

}  // namespace orvex::framework
