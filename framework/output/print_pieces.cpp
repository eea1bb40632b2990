/*
 * Draws the text and line pieces of a printed page with a caller's QPainter. The text pieces set
 * their pen and font through a scoped guard, while the legend line keeps the caller's font and
 * swaps the pen itself. Font sizes come from the target rectangle or from the device's pixel size,
 * and the list, the file lines and the values share the latter. The values text starts two
 * list-font lines down, which is the room the file lines take in the same rectangle.
 */
#include "framework/output/print_pieces.h"

#include <QFont>
#include <QFontMetrics>
#include <QPaintDevice>
#include <QPainter>
#include <QPen>
#include <algorithm>

#include "platform/cnumber.h"

namespace orvex::framework {
namespace {

// Saves the painter's pen and font and puts them back when the piece ends.
class PieceState {
 public:
  // The old pen and font are captured in the initialiser list, before the body replaces them. Pen
  // width 0 is Qt's cosmetic pen, one pixel wide under any painter transformation.
  PieceState(QPainter* painter, int fontWidth) : painter_(painter), pen_(painter->pen()), font_(painter->font()) {
    QPen pen(Qt::black);
    pen.setWidth(0);
    pen.setStyle(Qt::SolidLine);
    painter->setPen(pen);
    painter->setFont(PrintFont(fontWidth));
  }
  ~PieceState() {
    painter_->setPen(pen_);
    painter_->setFont(font_);
  }
  // A copy would restore the painter a second time, possibly over a later piece's settings.
  PieceState(const PieceState&) = delete;
  PieceState& operator=(const PieceState&) = delete;

 private:
  QPainter* painter_;
  QPen pen_;
  QFont font_;
};

// Text as Qt draws it: CR LF become line breaks.
QString textOf(const std::string& text) {
  QString s = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  return s;
}

// The list's font width: the smaller of the device's width and height in pixels over 136.
int listFontWidth(QPainter* painter) {
  const QPaintDevice* device = painter->device();
  const int pixels = device ? std::min(device->width(), device->height()) : 0;
  // A device of 2480 by 3508 pixels gives 2480 / 136 = 18, hence a 36-pixel font. A missing device
  // gives 0, raised to 1.
  return std::max(1, pixels / 136);
}

Qt::PenStyle qtPenStyle(int style) {
  switch (style) {
    case 1:
      return Qt::DashLine;
    case 2:
      return Qt::DotLine;
    case 3:
      return Qt::DashDotLine;
    case 4:
      return Qt::DashDotDotLine;
    case 5:
      return Qt::NoPen;
    default:
      return Qt::SolidLine;
  }
}

// Text wraps at the rectangle's width but may run on below its bottom edge without being clipped.
constexpr int kUnbounded = Qt::TextWordWrap | Qt::TextDontClip;

}  // namespace

QFont PrintFont(int width) {
  QFont font(QStringLiteral("Monospace"));
  font.setStyleHint(QFont::TypeWriter);
  font.setFixedPitch(true);
  // Qt accepts only pixel sizes above 0, so a width of 0 from a tiny rectangle becomes size 1.
  font.setPixelSize(std::max(1, 2 * width));
  return font;
}

BOOL DrawDateTime(QPainter* painter, const QRect& rect, std::time_t time) {
  if (!painter) return FALSE;
  PieceState state(painter, std::min(rect.width(), rect.height()) / 2);
  std::tm local{};
  localtime_r(&time, &local);
  char text[64] = {};
  asctime_r(&local, text);
  // trimmed() drops the line feed that asctime_r puts at the end, which would otherwise add an
  // empty line.
  painter->drawText(rect, Qt::AlignRight | Qt::AlignTop | kUnbounded, QString::fromLatin1(text).trimmed());
  return TRUE;
}

BOOL DrawInformation(QPainter* painter, const QRect& rect, const std::string& information, int* height) {
  if (!painter) return FALSE;
  PieceState state(painter, std::min(rect.width(), rect.height()) / 30);
  QRect drawn;
  painter->drawText(rect, Qt::AlignLeft | Qt::AlignTop | kUnbounded, textOf("  Information\r\n\r\n" + information),
                    &drawn);
  if (height) *height = drawn.height();
  return TRUE;
}

int DrawLegendLine(QPainter* painter, const QRect& rect, const CurvePen& pen, double value, const char* unit,
                   const char* format) {
  if (!painter) return 0;
  const QPen old = painter->pen();
  const int x0 = rect.left() + static_cast<int>(0.1 * rect.width());
  const int x1 = rect.left() + static_cast<int>(0.5 * rect.width());
  const int y = rect.top() + rect.height() / 2;
  // The lowest byte is red: 0x000000FF draws pure red.
  QPen line(QColor(static_cast<int>(pen.colour & 0xFF), static_cast<int>((pen.colour >> 8) & 0xFF),
                   static_cast<int>((pen.colour >> 16) & 0xFF)));
  line.setStyle(qtPenStyle(pen.penStyle));
  line.setWidth(pen.width <= 1 ? 0 : pen.width);
  painter->setPen(line);
  painter->drawLine(x0, y, x1, y);
  // Restored before the text is drawn, so the value appears in the caller's pen colour and not in
  // the curve's.
  painter->setPen(old);
  const std::string text = platform::strformatC(format ? format : "%.3f%s", value, unit ? unit : "");
  painter->drawText(QRect(QPoint(x1, rect.top()), rect.bottomRight()), Qt::AlignRight | Qt::AlignVCenter,
                    QString::fromUtf8(text.c_str()));
  return 0;
}

BOOL DrawList(QPainter* painter, const QRect& rect, const std::vector<FrameRow>& rows) {
  if (!painter) return FALSE;
  PieceState state(painter, listFontWidth(painter));
  const int h = QFontMetrics(painter->font(), painter->device()).height();
  for (size_t k = 1; k <= rows.size(); ++k) {
    // k starts at 1, which leaves one empty line height above the first row.
    const int top = rect.top() + static_cast<int>(k) * h;
    // QRect's two-point form includes both corners, so top + h - 1 makes the row exactly h high.
    DrawLegendLine(painter, QRect(QPoint(rect.left(), top), QPoint(rect.right(), top + h - 1)), rows[k - 1].pen,
                   rows[k - 1].time, "s");
    if (top + h > rect.bottom() + 1) break;  // the row that reaches below is the last
  }
  return TRUE;
}

BOOL DrawFileInfo(QPainter* painter, const QRect& rect, const char* fileName, const char* comment) {
  if (!painter || !fileName || !comment) return FALSE;
  PieceState state(painter, listFontWidth(painter));
  const int h = QFontMetrics(painter->font(), painter->device()).height();
  painter->drawText(QRect(rect.left(), rect.top(), rect.width(), h), Qt::AlignLeft | Qt::AlignTop | kUnbounded,
                    QStringLiteral("FileName=") + QString::fromUtf8(fileName));
  painter->drawText(QRect(rect.left(), rect.top() + h, rect.width(), h), Qt::AlignLeft | Qt::AlignTop | kUnbounded,
                    QStringLiteral("Comment=") + QString::fromUtf8(comment));
  return TRUE;
}

namespace {
// The height of the values text drawn rect-wide in the list's font of the given width.
int valuesTextHeight(QPainter* painter, int fontWidth, int width, const QString& text) {
  const QFontMetrics m(PrintFont(fontWidth), painter->device());
  // The height of 1 << 24 serves as no practical limit, so the wrapped text alone determines the
  // result.
  return m.boundingRect(QRect(0, 0, std::max(1, width), 1 << 24), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text)
      .height();
}
}  // namespace

int ValuesHeight(QPainter* painter, int width, const char* text) {
  if (!painter || !text) return 0;
  const int fontWidth = listFontWidth(painter);
  const int h = QFontMetrics(PrintFont(fontWidth), painter->device()).height();
  // The two extra lines match the offset at which DrawValues starts its text. The text is measured
  // at the full list font, without the shrinking DrawValues may apply.
  return 2 * h + valuesTextHeight(painter, fontWidth, width, textOf(text));
}

BOOL DrawValues(QPainter* painter, const QRect& rect, const char* text) {
  if (!painter || !text) return FALSE;
  const QString values = textOf(text);
  // Measured in the unshrunk list font, so the text's start stays below the file lines however
  // small its own font becomes.
  const int h = QFontMetrics(PrintFont(listFontWidth(painter)), painter->device()).height();
  // A text longer than the room below the file lines is drawn smaller until it fits.
  const int room = rect.height() - 2 * h;
  int fontWidth = listFontWidth(painter);
  // Integer division makes each step smaller, 18, 16, 14, 12 and so on down to 1, so the loop
  // ends. At width 1 the text is drawn even if it is still too high.
  while (fontWidth > 1 && valuesTextHeight(painter, fontWidth, rect.width(), values) > room)
    fontWidth = fontWidth * 9 / 10;
  PieceState state(painter, fontWidth);
  painter->drawText(QRect(QPoint(rect.left(), rect.top() + 2 * h), rect.bottomRight()),
                    Qt::AlignLeft | Qt::AlignTop | kUnbounded, values);
  return TRUE;
}

}  // namespace orvex::framework
