// The result list on the printed page.
#include <QFontMetrics>
#include <QPaintDevice>
#include <QPainter>
#include <algorithm>

#include "framework/compare/list_view_ex.h"
#include "framework/output/print_pieces.h"
#include "modules/specan/app/view.h"

namespace orvex::specan {

using namespace orvex::framework;

namespace {

QColor colourOf(COLORREF c) {
  return QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF), static_cast<int>((c >> 16) & 0xFF));
}

// Saves the painter's pen and font and puts them back at the end.
class PainterState {
 public:
  explicit PainterState(QPainter* painter) : painter_(painter) { painter_->save(); }
  ~PainterState() { painter_->restore(); }
  PainterState(const PainterState&) = delete;
  PainterState& operator=(const PainterState&) = delete;

 private:
  QPainter* painter_;
};

}  // namespace

BOOL CSovBandviewView::PrintResultList(QPainter* painter, const RECT& rect) {
  if (!painter || !list_) return 0;
  const int columns = list_->ColumnCount();
  const int width = rect.right - rect.left;
  if (columns < 2 || width <= 0) return 0;
  PainterState state(painter);
  // The font: the smaller side of the device over 116 wide, twice as high, fixed pitch.
  const QPaintDevice* device = painter->device();
  const int pixels = device ? std::min(device->width(), device->height()) : 0;
  painter->setFont(PrintFont(std::max(1, pixels / 116)));
  QPen pen(Qt::black);
  pen.setWidth(0);
  painter->setPen(pen);
  painter->setBrush(Qt::NoBrush);
  // Column 0 five units wide, column 1 one, every further column four.
  const int unit = std::max(1, width / (4 * columns - 2));
  std::vector<int> left(static_cast<size_t>(columns) + 1, rect.left);
  for (int c = 0; c < columns; ++c)
    left[static_cast<size_t>(c) + 1] = left[static_cast<size_t>(c)] + (c == 0 ? 5 : c == 1 ? 1 : 4) * unit;
  // The line height: the height of the text "0" in that font.
  const int h = std::max(1, QFontMetrics(painter->font(), painter->device()).size(0, QStringLiteral("0")).height());
  int top = rect.top;
  for (int c = 0; c < columns; ++c) {
    const QRect cell(left[static_cast<size_t>(c)], top, left[static_cast<size_t>(c) + 1] - left[static_cast<size_t>(c)], 2 * h);
    painter->drawRect(cell);
    painter->drawText(cell, Qt::AlignCenter | Qt::TextWordWrap, QString::fromStdString(list_->ColumnTitle(c)));
  }
  top += 2 * h;
  const int pad = std::max(1, unit / 8);
  for (int row = 0; row < list_->RowCount(); ++row) {
    if (top + h > rect.bottom) break;
    for (int c = 0; c < columns; ++c) {
      const QRect cell(left[static_cast<size_t>(c)] + pad, top,
                       left[static_cast<size_t>(c) + 1] - left[static_cast<size_t>(c)] - pad, h);
      QPen text(c == 0 ? QColor(0, 0, 0) : colourOf(list_->GetRowTextColor(row)));
      text.setWidth(0);
      painter->setPen(text);
      painter->drawText(cell, Qt::AlignLeft | Qt::AlignVCenter, QString::fromStdString(list_->ItemText(row, c)));
    }
    top += h;
  }
  return 1;
}

}  // namespace orvex::specan
